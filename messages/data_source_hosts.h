#pragma once

// What the data sources need of the objects that hold the values behind them: a value frame of the main window
// and a sendable PGN row of the options window. Both live in higher layers and implement these interfaces; a row
// outlives every source that points to it, a frame detaches the registered source over it when it goes.

#include <cstdint>
#include <string>

#include "foundation/data_types.h"

namespace tidewell {

// A value control of the main window: one value in the SI unit of its quantity kind.
class IValueFrame {
 public:
  // Ends the registrations the frame made (data_source_registry.h): its LinkID is free again and the source the
  // registry handed out for it gives no value from now on, so nothing that kept that source reads a frame that
  // is gone. Whoever reads the frame on another thread (the NMEA 2000 sender) must have stopped before.
  virtual ~IValueFrame();

  // The frame's persisted item name; it serves as the frame's LinkID.
  virtual std::string GetItem() const = 0;
  // The value now, in SI units. May be read from any thread.
  virtual double GetValue() const = 0;
  virtual TDataTypes GetDataType() const = 0;
  // The value is sent; when false the message builder writes not available.
  virtual bool GetEnabledExt() const = 0;
  // The value may be changed from outside.
  virtual bool GetWritable() const = 0;
  // Min and Max of the frame's range; true exactly when they differ.
  virtual bool GetRange(double& Min, double& Max) const = 0;
  // False when not writable or outside the range; else stores the value (no change listeners) and true.
  virtual bool CheckSetValue(double val) = 0;
  // The text read in the frame's display unit with the user's number format, then CheckSetValue.
  virtual bool CheckSetStrValue(const std::string& val) = 0;
  // Stores a new value and calls the frame's change listeners.
  virtual void SetValue(double val) = 0;
};

// A sendable PGN row of the options window.
class IPGNRowOptions {
 public:
  virtual ~IPGNRowOptions() = default;

  // The row's 64-bit PGN key (PGN in the low half, the proprietary filter in the high half).
  virtual uint64_t GetPGN() const = 0;
  // The row's title, such as "Heading rapid".
  virtual std::string GetDescription() const = 0;
  // The row's optional value as last set. Read and written from any thread.
  virtual double GetOptionalValue() const = 0;
  // Stores val, when the row takes it (AcceptsOptionalValue), as the row's optional value.
  virtual void SetOptionalValue(double val) = 0;
  // Min and Max of the optional value; true exactly when the row limits it (its edit's range).
  virtual bool GetOptionalRange(double& /*Min*/, double& /*Max*/) const { return false; }
  // The row takes val as its optional value: a number its edit can hold.
  virtual bool AcceptsOptionalValue(double /*val*/) const { return true; }
};

}  // namespace tidewell
