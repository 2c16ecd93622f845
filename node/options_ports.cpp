/*
 * Keeps the serial port list up to date and finds out which boards are simulator boxes by probing
 * one port at a time. EnumCommPorts rebuilds the list and begins the probing; StartPortTest hands
 * a port to the callback and leaves FCommTestIndex on it. The answer comes back through
 * SetPortIsNotSimulator or SetPortSimulatorSno, which both move on to the next board, so the chain
 * waits where it is until one of them is called. The free functions at the end turn a drop-down
 * choice into option texts.
 */
#include "node/options_ports.h"

#include "node/option_set.h"

namespace tidewell {

TOptionsPorts::TOptionsPorts(TOptionSet& Options) : FOptions(Options) {
  ReadPorts = [](TComPortList& list) { ReadComPortsFromRegistry(list); };
  UpdateAvailability = [](TComPortList& list) { UpdateComPortsAvailability(list); };
}

void TOptionsPorts::MarkBoxPort(TComPortEntry& Entry, const std::string& Sno) {
  Entry.Port->FriendlyName = "Tidewell, sno:" + Sno;
  Entry.Port->Description = Entry.Port->FriendlyName;
  // The text carries the friendly name, so choosing a marked entry is what lets ChooseNMEA2000Port
  // find "Tidewell" in it.
  Entry.Text = Entry.Port->PortName + " - " + Entry.Port->FriendlyName;
}

void TOptionsPorts::EnumCommPorts() {
  if (!FPortsChanged) {
    // The list already holds the "(null)" entry here, so the callback has to accept an entry whose
    // Port is null.
    if (UpdateAvailability) UpdateAvailability(FComPorts);
    return;
  }
  FComPorts.clear();
  if (ReadPorts) ReadPorts(FComPorts);
  const TSimulatorSnos snos = FOptions.SimulatorSnos();
  for (TComPortEntry& e : FComPorts)
    if (e.Port && !e.Port->Sno.empty())
      if (const std::string* box = FindSimulatorSno(snos, e.Port->Sno)) MarkBoxPort(e, *box);
  if (UpdateAvailability) UpdateAvailability(FComPorts);
  FComPorts.insert(FComPorts.begin(), TComPortEntry{"(null)", nullptr});
  StartPortTest(true);
  FPortsChanged = false;
}

void TOptionsPorts::StartPortTest(bool Restart) {
  if (Restart)
    FCommTestIndex = 0;
  else
    ++FCommTestIndex;
  if (!FCommTestCB) return;
  // After EndProbing on 5 entries the index is 5; a late answer makes it 6 and the loop does not
  // run, so no new probe starts.
  for (; FCommTestIndex >= 0 && FCommTestIndex < static_cast<int32_t>(FComPorts.size()); ++FCommTestIndex) {
    const TComPort* port = FComPorts[static_cast<size_t>(FCommTestIndex)].Port.get();
    if (!port || !port->Available || (port->Model != "Teensy 3.2" && port->Model != "Teensy 4.0")) continue;
    if (FCommTestCB(port->PortName)) return;
  }
}

void TOptionsPorts::SetPortIsNotSimulator(const std::string&) {
  StartPortTest(false);
}

void TOptionsPorts::SetPortSimulatorSno(const std::string& Port, const std::string& Sno) {
  int index = -1;
  if (FindComPortByName(FComPorts, Port, index) && index >= 0) {
    TComPortEntry& e = FComPorts[static_cast<size_t>(index)];
    MarkBoxPort(e, Sno);
    // The box serial is stored under the board's USB serial, so the next rebuild marks the port
    // without waiting for a probe.
    FOptions.AddSimulatorSno(e.Port->Sno, Sno);
    if (OnPortsRefill) OnPortsRefill();
  }
  StartPortTest(false);
}

bool TOptionsPorts::IsSimulatorPort(const std::string& Port) const {
  int index = -1;
  const TComPort* port = FindComPortByName(FComPorts, Port, index);
  if (!port || port->Sno.empty()) return false;
  return FindSimulatorSno(FOptions.SimulatorSnos(), port->Sno) != nullptr;
}

std::vector<const TComPortEntry*> TOptionsPorts::DropDownEntries() const {
  // The pointers lead into FComPorts and are good only until EnumCommPorts next rebuilds the list.
  std::vector<const TComPortEntry*> entries;
  for (const TComPortEntry& e : FComPorts)
    if (!e.Port || e.Port->Available) entries.push_back(&e);
  return entries;
}

int32_t TOptionsPorts::DropDownIndexOf(const std::vector<const TComPortEntry*>& Entries, const std::string& PortName) {
  if (PortName.empty()) return Entries.empty() ? -1 : 0;
  int32_t found = -1;
  for (size_t i = 1; i < Entries.size(); ++i)
    if (Entries[i]->Port && Entries[i]->Port->PortName == PortName) found = static_cast<int32_t>(i);
  return found;
}

bool ChooseNMEA2000Port(TOptionSet& Options, const std::string& EntryText, const std::string& BaudText) {
  if (EntryText == "(null)") {
    Options.SetText("NMEA2000Port", "");
  } else {
    Options.SetText("NMEA2000Port", EntryText);
    Options.SetText("NMEA2000BaudRate", BaudText);
    if (EntryText.find("Tidewell") != std::string::npos) Options.SetText("ActisenseStartByte", "0x93");
  }
  // Asked only after the port text is written, since the answer is about the port now set.
  const bool ngt = Options.IsActisenseN2kPort();
  if (ngt && EntryText != "(null)") Options.SetText("ActisenseStartByte", "0x94");
  return ngt;
}

void ChooseNMEA0183Port(TOptionSet& Options, const std::string& PortName, const std::string& BaudText) {
  Options.SetText("NMEA0183Port", PortName);
  if (!PortName.empty()) Options.SetText("NMEA0183BaudRate", BaudText);
}

}  // namespace tidewell
