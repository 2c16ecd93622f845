#pragma once

// A data source: a small shared object that answers what the current value of one quantity is, may accept a
// new value, and carries an enabled flag, a quantity kind and a range. The field writers of the PGN
// definitions read the values to send through it; the data-source kinds and their registry derive from
// TDataSource.
//
// Values are doubles in the SI unit of the source's quantity kind; N2kDoubleNA (-1e9) is the value of a
// source that cannot deliver one. A value is read and written whole, without a lock.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/data_types.h"

namespace tidewell {

class IDataSource {
 public:
  virtual ~IDataSource() = default;

  virtual void SetValue(double val) = 0;
  virtual double GetValue() const = 0;
  virtual int32_t GetAsInteger() const = 0;
  // False makes a writer send the field as not available.
  virtual bool GetEnabledExt() const = 0;
  virtual void SetEnabledExt(bool val) = 0;
  virtual std::string GetLinkID() const = 0;
  virtual std::string GetRefDescription() const = 0;
  virtual bool IsWritable() const = 0;
  // True when the source has a range of its own; Min and Max are set either way.
  virtual bool GetRange(double& Min, double& Max) const = 0;
  // True when the value was accepted.
  virtual bool CheckSetValue(double val) = 0;
  // True when the text was accepted.
  virtual bool CheckSetStrValue(const std::string& val) = 0;
  virtual TDataTypes DataType() const = 0;
};

using IDataSourcePtr = std::shared_ptr<IDataSource>;

// The base every data-source kind derives from: a read-only, always enabled number named by its LinkID.
// Creating one registers nothing.
class TDataSource : public IDataSource {
 public:
  explicit TDataSource(std::string ALinkID = {}) : FLinkID(std::move(ALinkID)) {}

  virtual void SetCaption(const std::string& ACaption);
  // Empty.
  virtual std::string GetCaption() const;

  // Does nothing.
  void SetValue(double val) override;
  double GetValue() const override = 0;
  // GetValue rounded half to even and saturated to the 32-bit range (2.5 gives 2, 3.5 gives 4; NaN gives 0).
  int32_t GetAsInteger() const override;
  // True.
  bool GetEnabledExt() const override;
  // Does nothing.
  void SetEnabledExt(bool val) override;
  std::string GetLinkID() const override;
  // "Source: " followed by the LinkID.
  std::string GetRefDescription() const override;
  // False.
  bool IsWritable() const override;
  // No range of its own: Min the smallest positive normal double, Max the largest double, result false.
  bool GetRange(double& Min, double& Max) const override;
  // False: the base accepts nothing.
  bool CheckSetValue(double val) override;
  bool CheckSetStrValue(const std::string& val) override;
  // DT_Number.
  TDataTypes DataType() const override;

 protected:
  std::string FLinkID;
};

}  // namespace tidewell
