#include "simulator/simulator_run.h"

#include <cstdio>
#include <memory>

#include "messages/n2k_message.h"
#include "messages/nmea0183_text.h"
#include "node/com_send_thread.h"
#include "node/io_wiring.h"
#include "node/n2k_devices.h"
#include "node/option_set.h"
#include "simulator/simulator_box.h"

namespace tidewell {

std::string PortFailureText(const std::string& Kind, const std::string& Port, const std::string& Error) {
  if (Port.empty()) return Kind + " port: no port is chosen in the options";
  return Kind + " port \"" + Port + "\": " + (Error.empty() ? std::string("could not be opened") : Error);
}

void TSimulatorRun::ApplyPortSettings() {
  TProtocolWiring* w = ProtocolWiring();
  if (!w) return;
  std::string e1, e2;
  const bool same = FOptions.NMEA0183Port() == FOptions.NMEA2000Port();
  if (!same) {
    w->NMEA0183SendThread = w->NMEA0183ComThread.get();
    if (!w->NMEA0183ComThread->SetPortSettings(FOptions.NMEA0183Port(), FOptions.NMEA0183BaudRate(), e1) &&
        FHooks.MessageBox)
      FHooks.MessageBox("Failed to open COM port", PortFailureText("NMEA 0183", FOptions.NMEA0183Port(), e1));
  } else {
    w->NMEA0183SendThread = w->N2kComThread.get();
  }
  ShowPortStatus(true, w->NMEA0183SendThread.load()->IsComOpen(), e1);
  if (w->N2kComThread->PortName() != FOptions.NMEA2000Port() && FHooks.BoxPortChanged) FHooks.BoxPortChanged();
  if (!w->N2kComThread->SetPortSettings(FOptions.NMEA2000Port(), FOptions.NMEA2000BaudRate(), e2) && FHooks.MessageBox)
    FHooks.MessageBox("Failed to open COM port", PortFailureText("NMEA 2000", FOptions.NMEA2000Port(), e2));
  ShowPortStatus(false, w->N2kComThread->IsComOpen(), e2);
}

void TSimulatorRun::SetPortSettingsQuietly() {
  TProtocolWiring* w = ProtocolWiring();
  if (!w) return;
  std::string ignored;
  w->NMEA0183ComThread->SetPortSettings(FOptions.NMEA0183Port(), FOptions.NMEA0183BaudRate(), ignored);
  w->N2kComThread->SetPortSettings(FOptions.NMEA2000Port(), FOptions.NMEA2000BaudRate(), ignored);
  w->NMEA0183SendThread = FOptions.NMEA0183Port() == FOptions.NMEA2000Port() ? w->N2kComThread.get()
                                                                             : w->NMEA0183ComThread.get();
}

bool TSimulatorRun::OpenPorts(bool Open) {
  TProtocolWiring* w = ProtocolWiring();
  if (!w) return false;
  std::string e1, e2;
  bool ok = false;
  if (!Open) {
    if (TComSendThread* t = w->NMEA0183SendThread.load()) t->Release();
    w->N2kComThread->Release();
  } else {
    ApplyPortSettings();
    const bool same = FOptions.NMEA0183Port() == FOptions.NMEA2000Port();
    bool a = false;
    if (!same) {
      w->NMEA0183SendThread = w->NMEA0183ComThread.get();
      a = w->NMEA0183ComThread->Initialize(e1);
    } else {
      w->NMEA0183SendThread = w->N2kComThread.get();
    }
    // The NMEA 2000 port is always opened.
    const bool b = w->N2kComThread->Initialize(e2);
    // The UDP listener counts as much as a port: a user without serial equipment runs to listen on UDP. A port
    // chosen that opens nothing is no Run; with no port chosen at all nothing failed, and the vessel moves.
    std::string udpError;
    const bool udp = StartUdpListener(udpError);
    const bool serial = (!same && a) || b;
    ok = serial || udp || NoPortChosen();
    FToldListenerFailure.clear();
    if (!ok) {
      // Each part that failed, by name, with the reason: two failures must not read as one.
      // The listener is named only when the options asked for it: a listener left off did not fail.
      if (FHooks.MessageBox)
        FHooks.MessageBox("Failed to open communication port",
                          NothingOpenText(e1, e2, ListenWanted() ? udpError : std::string()));
    } else {
      // Run goes on on the listener alone: the serial ports chosen that did not open are told all the same, as
      // when nothing opens (a port not chosen did not fail).
      if (!serial && !NoPortChosen() && FHooks.MessageBox)
        FHooks.MessageBox("Failed to open communication port",
                          NothingOpenText(e1, e2, std::string()) + "\nRun goes on listening on UDP port " +
                              std::to_string(w->UDPPortHandlers->ListenerPort()) + ".");
      // Run goes on on a serial port; a listener asked for that did not start must not pass unnoticed.
      TellListenerFailure(udp, udpError);
    }
  }
  TComSendThread* t = w->NMEA0183SendThread.load();
  ShowPortStatus(true, t && t->IsComOpen(), e1);
  ShowPortStatus(false, w->N2kComThread->IsComOpen(), e2);
  return ok;
}

bool TSimulatorRun::NoPortChosen() const {
  return FOptions.NMEA0183Port().empty() && FOptions.NMEA2000Port().empty();
}

bool TSimulatorRun::ListenWanted() const {
  const TUdpListenSettings udp = FOptions.UdpListenSettings();
  return udp.NMEA0183 || udp.NMEA2000;
}

bool TSimulatorRun::Listening(std::string& Error) const {
  Error.clear();
  if (!ListenWanted()) {
    Error = "UDP: listening is off in the options";
    return false;
  }
  TProtocolWiring* w = ProtocolWiring();
  if (w && w->UDPPortHandlers && w->UDPPortHandlers->ListenerActive()) return true;
  const uint16_t port = w && w->UDPPortHandlers ? w->UDPPortHandlers->Port() : 0;
  const std::string reason = w && w->UDPPortHandlers ? w->UDPPortHandlers->ListenerError() : "";
  Error = "UDP listen port " + std::to_string(port) + ": " + (reason.empty() ? "could not be opened" : reason);
  return false;
}

bool TSimulatorRun::StartUdpListener(std::string& Error) const {
  if (ListenWanted()) ApplyHandlerSwitches(true);
  return Listening(Error);
}

void TSimulatorRun::TellListenerFailure(bool Listening, const std::string& Error) {
  if (Listening || !ListenWanted()) {
    FToldListenerFailure.clear();
    return;
  }
  if (Error == FToldListenerFailure) return;
  FToldListenerFailure = Error;
  if (FHooks.MessageBox)
    FHooks.MessageBox("Failed to open communication port", Error + "\nRun goes on without listening on UDP.");
}

std::string TSimulatorRun::NothingOpenText(const std::string& Error0183, const std::string& ErrorN2k,
                                           const std::string& UdpError) const {
  std::string text;
  if (FOptions.NMEA0183Port() == FOptions.NMEA2000Port())
    text = PortFailureText("NMEA 0183 and NMEA 2000", FOptions.NMEA2000Port(), ErrorN2k);
  else
    text = PortFailureText("NMEA 0183", FOptions.NMEA0183Port(), Error0183) + "\n" +
           PortFailureText("NMEA 2000", FOptions.NMEA2000Port(), ErrorN2k);
  return UdpError.empty() ? text : text + "\n" + UdpError;
}

void TSimulatorRun::OptionsApplied() {
  ApplyHandlerSwitches(FRunning);
  ShowUdpStatus();
  if (!FRunning) return;
  std::string udpError;
  const bool udp = Listening(udpError);
  TProtocolWiring* w = ProtocolWiring();
  const TComSendThread* out = w ? w->NMEA0183SendThread.load() : nullptr;
  const bool serial = w && ((out && out->IsComOpen()) || w->N2kComThread->IsComOpen());
  if (udp || serial || NoPortChosen()) {
    TellListenerFailure(udp, udpError);
    return;
  }
  // Nothing is left to run on: Run stops rather than stay ticked with nothing running. The listener is named when
  // the options ask for it or it listened in this Run (turning it off is then why Run stops).
  const bool listened = FUdpListenedPort[0] || FUdpListenedPort[1];
  const std::string text =
      "Nothing is open to run on any more:\n" +
      NothingOpenText(FShown[1].Error, FShown[0].Error, ListenWanted() || listened ? udpError : std::string());
  if (FHooks.StopRun) {
    FHooks.StopRun("Run stopped", text);
  } else {
    ActionRunExecute(false);
    if (FHooks.MessageBox) FHooks.MessageBox("Run stopped", text);
  }
}

std::string TSimulatorRun::UdpStatusText(bool Nmea0183) const {
  const TUdpListenSettings udp = FOptions.UdpListenSettings();
  const bool wanted = Nmea0183 ? udp.NMEA0183 : udp.NMEA2000;
  if (FRunning && wanted) {
    std::string error;
    if (!Listening(error)) return error;
    TProtocolWiring* w = ProtocolWiring();
    const uint16_t port = w && w->UDPPortHandlers ? w->UDPPortHandlers->ListenerPort() : 0;
    return "UDP port " + std::to_string(port) + ": listening for " + (Nmea0183 ? "NMEA 0183" : "NMEA 2000");
  }
  const uint16_t was = FUdpListenedPort[Nmea0183 ? 1 : 0];
  return was ? "UDP port " + std::to_string(was) + ": listening stopped" : std::string();
}

void TSimulatorRun::ShowUdpStatus() {
  TProtocolWiring* w = ProtocolWiring();
  const bool active = w && w->UDPPortHandlers && w->UDPPortHandlers->ListenerActive();
  for (const bool nmea0183 : {true, false}) {
    const std::string text = UdpStatusText(nmea0183);
    std::string& shown = FUdpShown[nmea0183 ? 1 : 0];
    if (text == shown) continue;
    shown = text;
    if (FHooks.ShowUdpStatus) FHooks.ShowUdpStatus(nmea0183, text);
  }
  // Remembered after the texts, so that a listener that stopped is told on the port it listened on.
  const TUdpListenSettings udp = FOptions.UdpListenSettings();
  if (FRunning && active)
    for (const bool nmea0183 : {true, false})
      if (nmea0183 ? udp.NMEA0183 : udp.NMEA2000)
        FUdpListenedPort[nmea0183 ? 1 : 0] = w->UDPPortHandlers->ListenerPort();
}

void TSimulatorRun::ShowPortStatus(bool Nmea0183, bool Open, const std::string& Error) {
  FShown[Nmea0183 ? 1 : 0] = {true, Open, Error};
  if (FHooks.ShowPortStatus) FHooks.ShowPortStatus(Nmea0183, Open, Error);
}

void TSimulatorRun::PortHealth(const TComSendThread& Thread, bool& Open, std::string& Error) {
  Open = Thread.IsComOpen();
  Error = Thread.LastError();
  if (Error.empty() && Open && Thread.OutputQueueFull())
    Error = "Output queue full: " + Thread.PortName() + " does not take the data (messages are dropped)";
}

void TSimulatorRun::ReportPortHealth() {
  TProtocolWiring* w = ProtocolWiring();
  if (!w) return;
  const auto report = [this](bool Nmea0183, const TComSendThread* Thread) {
    if (!Thread) return;
    bool open = false;
    std::string error;
    PortHealth(*Thread, open, error);
    const TShownStatus& shown = FShown[Nmea0183 ? 1 : 0];
    // A row is rewritten only when the port's state changed: an opening error shown at Run stays until then.
    if (shown.Known && shown.Open == open && (shown.Error == error || (error.empty() && !open))) return;
    ShowPortStatus(Nmea0183, open, error);
  };
  TComSendThread* out = w->NMEA0183SendThread.load();
  // One shared line has one state: its NMEA 0183 row follows the NMEA 2000 thread.
  report(true, out);
  report(false, w->N2kComThread.get());
  ShowUdpStatus();
}

void TSimulatorRun::SendGatewaySetup() {
  TProtocolWiring* w = ProtocolWiring();
  if (!w || !w->N2kComThread->IsComOpen()) return;
  auto m = std::make_shared<TN2kMessage>("N2k out", 300);
  m->StartNGTMsg();
  m->AddByte(0x11);
  m->AddByte(0x02);
  m->AddByte(0x00);
  m->EndMsg();
  SendN2kMessage(m);
}

bool TSimulatorRun::ActionRunExecute(bool Checked) {
  if (FHooks.SetSendPaused) FHooks.SetSendPaused(true);
  const bool ok = OpenPorts(Checked);
  if (TN2kDevices* d = N2kDevices()) d->SetRunning(ok);
  RunActive = ok;
  ApplyHandlerSwitches(ok);
  TProtocolWiring* w = ProtocolWiring();
  FRunning = ok;
  // A new Run tells only what it listens for: a listening stopped in an earlier Run is no longer news.
  if (Checked) FUdpListenedPort[0] = FUdpListenedPort[1] = 0;
  ShowUdpStatus();
  if (!ok) {
    if (FHooks.RunChanged) FHooks.RunChanged(false);
    return false;
  }
  SetNMEA0183MsgTermination(FOptions.NMEA0183MsgTermination());
  if (w && w->N2kComThread->IsComOpen()) {
    N2kMsgCommandByte = FOptions.ActisenseStartByte();
    if (FOptions.IsActisenseN2kPort()) SendGatewaySetup();
    if (FHooks.BoxRunStart) FHooks.BoxRunStart();
    if (FHooks.StartAddressClaim) FHooks.StartAddressClaim();
    if (FHooks.SetSendPaused) FHooks.SetSendPaused(false);
  }
  if (FHooks.EnumCommPorts) FHooks.EnumCommPorts();
  SendBoxPortSettings();
  if (FHooks.RunChanged) FHooks.RunChanged(true);
  return true;
}

void TSimulatorRun::SendBoxPortSettings() const {
  TProtocolWiring* w = ProtocolWiring();
  TComSendThread* out = w ? w->NMEA0183SendThread.load() : nullptr;
  if (!out || !out->IsComOpen() || !FHooks.IsSimulatorPort || !FHooks.IsSimulatorPort(out->PortName())) return;
  out->AddItem(TSimulatorBox::PortSettingsCommand(FOptions.NMEA0183BaudRate()));
}

void TSimulatorRun::ApplyHandlerSwitches(bool Running) const {
  TProtocolWiring* w = ProtocolWiring();
  if (!w) return;
  if (w->N2kPortNMEA0183Protocol) w->N2kPortNMEA0183Protocol->SetEnabled(true);
  if (w->N2kPortN2kProtocol) w->N2kPortN2kProtocol->SetEnabled(true);
  const TUdpListenSettings udp = FOptions.UdpListenSettings();
  if (w->UDPNMEA0183Protocol) w->UDPNMEA0183Protocol->SetEnabled(udp.NMEA0183);
  if (w->UDPN2kProtocol) w->UDPN2kProtocol->SetEnabled(udp.NMEA2000);
  if (w->UDPPortHandlers) {
    TUDPProtocolHandlers& set = *w->UDPPortHandlers;
    // A port the options cannot mean (a hand-edited file) leaves the listener where it was.
    const uint16_t port = udp.Port > 0 && udp.Port <= 65535 ? static_cast<uint16_t>(udp.Port) : set.Port();
    // What is received on UDP says on which port it came.
    const std::string ext = " (" + std::to_string(port) + ")";
    TNMEA0183Handler* sentences = w->UDPNMEA0183Handler.get();
    TNMEA2000Handler* n2k = w->UDPN2kHandler.get();
    if (port != set.Port() || (sentences && sentences->SourceExt() != ext) || (n2k && n2k->SourceExt() != ext)) {
      // The listener stops first, so no datagram is being read while the texts change.
      if (set.Enabled()) set.SetEnabled(false);
      if (sentences) sentences->SetSourceExt(ext);
      if (n2k) n2k->SetSourceExt(ext);
      set.SetPort(port);
    }
    const bool on = Running && (udp.NMEA0183 || udp.NMEA2000);
    // A listener that could not start tries again (its port may be free by now).
    if (on != set.Enabled() || (on && !set.ListenerActive())) set.SetEnabled(on);
  }
}

std::string TSimulatorRun::PortInfo(bool Nmea0183) const {
  const std::string option = Nmea0183 ? FOptions.NMEA0183Port() : FOptions.NMEA2000Port();
  if (option.empty()) return "Null COM port selected (no data output).";
  TProtocolWiring* w = ProtocolWiring();
  const TComSendThread* t = !w ? nullptr : Nmea0183 ? w->NMEA0183SendThread.load() : w->N2kComThread.get();
  if (!t) return option;
  return t->PortName() + ", " + std::to_string(t->BaudRate()) + ", 8, N, 1";
}

std::string TSimulatorRun::CommStatusText(const TComSendThread& Thread) {
  TComStats s;
  Thread.GetStatistics(s);
  char buf[160];
  std::snprintf(buf, sizeof buf, "Msg buffer: %d, tx/rx: %4.0f/%4.0f B/s, %3.0f/%3.0f msg/s",
                static_cast<int>(Thread.BufferedItems()), s.BytesSendPerSec, s.BytesReceivedPerSec,
                s.MessagesSendPerSec, s.MessagesReceivedPerSec);
  return buf;
}

}  // namespace tidewell
