#pragma once

// The kinds of data source: the time of day and the date from the UTC clock, constants, enumeration constants,
// the difference and the product of two sources, the value of a main-window value frame and the optional value of
// a sendable PGN row. The registry of named sources is in messages/data_source_registry.h.
//
// A source's value is one double read whole; sources over other sources keep them by shared ownership, and the
// value frame or PGN row of a source is only pointed to (it outlives the source, or a frame detaches it). No operation raises for missing
// data: a missing side, frame or row gives N2kDoubleNA, an empty or "NA" description, or false.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/date_time.h"
#include "messages/data_source.h"
#include "messages/data_source_hosts.h"
#include "messages/n2k_enum_descriptions.h"

namespace tidewell {

// Seconds since 00:00 of the current UTC day, in millisecond steps (12:00:00.500 gives 43200.5).
class TTimeDataSource : public TDataSource {
 public:
  explicit TTimeDataSource(std::string ALinkID);
  double GetValue() const override;
  TDataTypes DataType() const override;
};

// Whole days between AOffset and now (UTC): the absolute difference in whole milliseconds divided by a day and
// truncated, so 2024-01-01 counts 19723 days from 1970-01-01.
class TDateDataSource : public TDataSource {
 public:
  TDateDataSource(std::string ALinkID, TDateTime AOffset);
  double GetValue() const override;
  TDataTypes DataType() const override;

 protected:
  const TDateTime FOffset;
};

// Whole days from 1970-01-01 to the value of ADate taken as a date-time, or to now without ADate. A date source
// without a value (N2kDoubleNA, NaN, infinite) gives N2kDoubleNA.
class TN2kDateDataSource : public TDataSource {
 public:
  TN2kDateDataSource(std::string ALinkID, IDataSourcePtr ADate);
  double GetValue() const override;
  TDataTypes DataType() const override;

 protected:
  const IDataSourcePtr FDate;
  const TDateTime FOffset;
};

// A constant of a quantity kind; it has no LinkID and accepts no value.
class TConstDataSource : public TDataSource {
 public:
  TConstDataSource(double AValue, TDataTypes ADataType);
  double GetValue() const override;
  TDataTypes DataType() const override;
  // "Constant: NA" for N2kDoubleNA; else "Constant: " and the value in the selected display unit with its unit.
  std::string GetRefDescription() const override;

 protected:
  const double FValue;
  const TDataTypes FDataType;
};

// A constant number that is a key of an enumeration (not owned; it outlives the source).
class TConstEnumDataSource : public TConstDataSource {
 public:
  TConstEnumDataSource(double AValue, const TN2kEnumDescriptions* AEnums);
  // "Constant: " and the enumeration's text of the value rounded half to even ("unknown" for a missing key);
  // without an enumeration as the plain constant.
  std::string GetRefDescription() const override;

 protected:
  const TN2kEnumDescriptions* FEnums;
};

// Two sources combined; writes go to the side chosen by AWritableDS: 0 the left, 1 the right, any other value
// neither.
class TBinaryFunctionDataSource : public TDataSource {
 public:
  TBinaryFunctionDataSource(IDataSourcePtr ALeft, IDataSourcePtr ARight, uint8_t AWritableDS);

  // The right side's kind when it takes the writes, else the left side's (DT_Number without that side).
  TDataTypes DataType() const override;
  bool IsWritable() const override;
  void SetValue(double val) override;
  bool CheckSetValue(double val) override;
  bool GetRange(double& Min, double& Max) const override;
  // Both sides enabled (the right one is not asked when the left one is not); false for a missing side.
  bool GetEnabledExt() const override;

 protected:
  // The side that takes writes, nullptr for neither.
  IDataSource* WritableSide() const;

  const IDataSourcePtr FLeft;
  const IDataSourcePtr FRight;
  const uint8_t FWritableDS;
};

// Left minus right; N2kDoubleNA when either side is N2kDoubleNA or missing. A write goes unchanged to the chosen
// side.
class TSubtractDataSource : public TBinaryFunctionDataSource {
 public:
  using TBinaryFunctionDataSource::TBinaryFunctionDataSource;
  double GetValue() const override;
  // The sides' descriptions joined with " - "; "NA" when a side is missing.
  std::string GetRefDescription() const override;
};

// Left times right; N2kDoubleNA when either side is N2kDoubleNA or missing. Read-only, DT_Number.
class TMultiplicationDataSource : public TDataSource {
 public:
  TMultiplicationDataSource(IDataSourcePtr ALeft, IDataSourcePtr ARight);
  double GetValue() const override;
  bool GetEnabledExt() const override;
  // The sides' descriptions joined with " * "; "NA" when a side is missing.
  std::string GetRefDescription() const override;

 protected:
  const IDataSourcePtr FLeft;
  const IDataSourcePtr FRight;
};

// The value of a main-window value frame; its LinkID is the frame's item name.
class TSimulatorValueDataSource : public TDataSource {
 public:
  // nullptr gives a source without value. The frame outlives the source, or detaches it when it goes (the
  // registry does so for the source it holds).
  explicit TSimulatorValueDataSource(IValueFrame* ASimulatorValue);

  double GetValue() const override;
  TDataTypes DataType() const override;
  bool IsWritable() const override;
  void SetValue(double val) override;
  bool CheckSetValue(double val) override;
  bool CheckSetStrValue(const std::string& val) override;
  bool GetRange(double& Min, double& Max) const override;
  bool GetEnabledExt() const override;
  // The frame's item name now (the one stored at creation without a frame).
  std::string GetLinkID() const override;

  IValueFrame* SimulatorValue() const { return FSimulatorValue.load(std::memory_order_acquire); }
  // The frame is going: from now on the source is one without a frame (its LinkID the one stored at creation).
  void DetachFrame() { FSimulatorValue.store(nullptr, std::memory_order_release); }

 private:
  std::atomic<IValueFrame*> FSimulatorValue;
};

// The optional value of a sendable PGN row; writable within the row's range (its edit's). Without a row:
// N2kDoubleNA, an empty description and nothing accepted.
class TFramePGNOptionsOptionalValueDataSource : public TDataSource {
 public:
  // The row must outlive the source.
  explicit TFramePGNOptionsOptionalValueDataSource(IPGNRowOptions* AFramePGNOptions);

  double GetValue() const override;
  bool IsWritable() const override;
  void SetValue(double val) override;
  // False for a value the row does not take (outside its range, or not whole where its edit shows no decimals).
  bool CheckSetValue(double val) override;
  // The row's range when it has one.
  bool GetRange(double& Min, double& Max) const override;
  // "Source: \"PGN 127250, Heading rapid\" option value" (a proprietary key as PGN/manufacturer code).
  std::string GetRefDescription() const override;

 protected:
  IPGNRowOptions* const FFramePGNOptions;
};

}  // namespace tidewell
