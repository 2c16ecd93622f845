#pragma once

// The options' serial port list and the probing of its boards for simulator boxes, as plain code: the
// options window shows the list in its port drop-downs and forwards the main window's probe answers here.
//
// The list's entry 0 is "(null)" (no port). A board whose USB serial number is a key of the option set's
// SimulatorSnos is a box port: its friendly name and description read "Tidewell, sno:<box serial>".
// GUI thread only.

#include "node/com_ports.h"

#include <functional>
#include <string>
#include <string_view>

namespace tidewell {

class TOptionSet;

// Probe callback of the main window: true when a probe of that port was started.
using TCommTestCB = std::function<bool(const std::string& Port)>;

class TOptionsPorts {
 public:
  explicit TOptionsPorts(TOptionSet& Options);

  // How the list is read and its availability refreshed (tests give their own); by default sysfs.
  std::function<void(TComPortList&)> ReadPorts;
  std::function<void(TComPortList&)> UpdateAvailability;
  // Called when the drop-downs must be filled again (a probe found a box).
  std::function<void()> OnPortsRefill;

  const TComPortList& ComPorts() const { return FComPorts; }
  TComPortList& ComPorts() { return FComPorts; }
  bool PortsChanged() const { return FPortsChanged; }
  void SetPortsChanged(bool value) { FPortsChanged = value; }
  const TCommTestCB& CommTestCB() const { return FCommTestCB; }
  void SetCommTestCB(TCommTestCB cb) { FCommTestCB = std::move(cb); }
  int32_t CommTestIndex() const { return FCommTestIndex; }

  // Not changed: availability only. Changed: reads the list, marks box ports, refreshes availability,
  // inserts "(null)", restarts probing from the first entry.
  void EnumCommPorts();
  // Restart: from entry 0; else the next entry. Calls CommTestCB for the first available "Teensy 3.2" or
  // "Teensy 4.0" board from there until one probe starts.
  void StartPortTest(bool Restart);
  void SetPortIsNotSimulator(const std::string& Port);
  void SetPortSimulatorSno(const std::string& Port, const std::string& Sno);
  // OK: a pending answer ends the probing.
  void EndProbing() { FCommTestIndex = static_cast<int32_t>(FComPorts.size()); }
  bool IsSimulatorPort(const std::string& Port) const;

  // The entries a port drop-down offers ("(null)" and every available port), and the index among them of the
  // port name (the last match from index 1 on; 0 for an empty name; -1 when absent).
  std::vector<const TComPortEntry*> DropDownEntries() const;
  static int32_t DropDownIndexOf(const std::vector<const TComPortEntry*>& Entries, const std::string& PortName);

 private:
  void MarkBoxPort(TComPortEntry& Entry, const std::string& Sno);

  TOptionSet& FOptions;
  TComPortList FComPorts;
  TCommTestCB FCommTestCB;
  int32_t FCommTestIndex = 0;
  bool FPortsChanged = true;
};

// Port choices of the NMEA 2000 drop-down (the window's handlers call these with the chosen entry's text;
// "(null)" empties the port). An entry holding "Tidewell" selects start byte "0x93", then one holding
// "Actisense NGT" selects "0x94". Returns whether "Show Actisense NGT-1 messages" is shown.
bool ChooseNMEA2000Port(TOptionSet& Options, const std::string& EntryText, const std::string& BaudText);
// NMEA 0183: the port name of the entry (empty for "(null)") and the baud text.
void ChooseNMEA0183Port(TOptionSet& Options, const std::string& PortName, const std::string& BaudText);

}  // namespace tidewell
