#pragma once

// What the simulator's main road reads from the options: a small read-only view, so the Run sequence and the
// sentence sets do not depend on how the options window keeps its values. TIniProgramOptions reads the items
// straight from a settings file (section "FormOptions-Params", item = control name without its "Edit"/"CB"
// prefix); the options window's option set provides the same view once it exists.

#include <filesystem>
#include <string>

#include "simulator/nmea0183_output.h"

namespace tidewell {

class IProgramOptions {
 public:
  virtual ~IProgramOptions() = default;
  virtual std::string NMEA0183Port() const = 0;      // "NMEA0183Port"
  virtual std::string NMEA0183BaudRate() const = 0;  // "NMEA0183BaudRate" (text, as the edit holds it)
  virtual std::string NMEA2000Port() const = 0;      // "NMEA2000Port"
  virtual std::string NMEA2000BaudRate() const = 0;  // "NMEA2000BaudRate"
  virtual uint8_t ActisenseStartByte() const = 0;    // the command byte of the gateway framing
  virtual bool IsActisenseN2kPort() const = 0;       // the NMEA 2000 port is a gateway
  virtual std::string NMEA0183MsgTermination() const = 0;  // "CR-LF", "CR", "LF" or ""
  virtual bool UDPListenNMEA0183() const = 0;
  virtual bool UDPListenNMEA2000() const = 0;
  virtual int UDPListenPort() const = 0;
  virtual bool DeviceListActive() const = 0;
  virtual int DeviceListRequestSource() const = 0;
  virtual int RunStartDelay() const = 0;             // ms, 0 = none
  virtual TNMEA0183OutputOptions NMEA0183Output() const = 0;
  virtual double VesselMaxSpeed() const = 0;     // m/s
  virtual double DriftCoefficient() const = 0;   // percent
  virtual bool DualEngineSimulation() const = 0;
  // Whether the output row of that name is ticked for sending.
  virtual bool RowEnabled(const std::string& RowName) const = 0;
};

// The options read from a settings file.
class TIniProgramOptions : public IProgramOptions {
 public:
  explicit TIniProgramOptions(std::filesystem::path File) : FFile(std::move(File)) {}
  std::string NMEA0183Port() const override { return Str("NMEA0183Port", ""); }
  std::string NMEA0183BaudRate() const override { return Str("NMEA0183BaudRate", "4800"); }
  std::string NMEA2000Port() const override { return Str("NMEA2000Port", ""); }
  std::string NMEA2000BaudRate() const override { return Str("NMEA2000BaudRate", "115200"); }
  uint8_t ActisenseStartByte() const override;
  bool IsActisenseN2kPort() const override { return Bool("ActisenseN2kPort", false); }
  std::string NMEA0183MsgTermination() const override { return Str("NMEA0183MsgTermination", "CR-LF"); }
  bool UDPListenNMEA0183() const override { return Bool("UDPListenNMEA0183", false); }
  bool UDPListenNMEA2000() const override { return Bool("UDPListenNMEA2000", false); }
  int UDPListenPort() const override { return Int("UDPListenPort", 10110); }
  bool DeviceListActive() const override { return Bool("DeviceListActive", false); }
  int DeviceListRequestSource() const override { return Int("DeviceListRequestSource", 255); }
  int RunStartDelay() const override { return Int("RunStartDelay", 0); }
  TNMEA0183OutputOptions NMEA0183Output() const override;
  double VesselMaxSpeed() const override { return Num("VesselMaxSpeed", 10 * 1852.0 / 3600); }
  double DriftCoefficient() const override { return Num("DriftCoefficient", 0); }
  bool DualEngineSimulation() const override { return Bool("DualEngineSimulation", false); }
  // Stand-in until the option set keeps the rows: section "PGNs", item = the row's name, "1" ticks it.
  bool RowEnabled(const std::string& RowName) const override;

 private:
  double Num(const char* item, double def) const;
  std::string Str(const char* item, const char* def) const;
  bool Bool(const char* item, bool def) const;
  int Int(const char* item, int def) const;
  std::filesystem::path FFile;
};

// The characters of a terminator option text: "CR-LF", "CR", "LF"; anything else is none.
std::string NMEA0183TerminationChars(const std::string& Option);

// The command line's switches: "-options FILE" and "-RunStartDelay MS" (case-sensitive; a switch in the last
// position is ignored; a delay that is not a number is 0, one from 1 to 99 becomes 100).
struct TCommandLine {
  std::string OptionsFileName;
  int RunStartDelay = 0;
};
TCommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace tidewell
