/*
 * Talks to the box through port threads in small JSON commands and turns the replies into box
 * state and hook calls. TestComPort and SendBoxInfoRequest both queue the GetInfo command and set
 * FTestingComThread, which later tells WMCommandResponse whose command handler to read. A
 * non-empty FComTesting marks a probe in progress, so HandleBoxInfo can tell a probe's answer from
 * a scheduled one. A probe is reported from there or from TimerTestComTimer, and both clear
 * FComTesting first. HandleBoxInfo also sets SimulatorBoxPresent, which the CAN settings and run
 * start commands require.
 */
#include "simulator/simulator_box.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "foundation/date_time.h"
#include "node/com_send_thread.h"
#include "node/command_handler.h"
#include "node/io_wiring.h"
#include "node/option_set.h"

namespace tidewell {

namespace {

// dump() adds the surrounding quotes and escapes quotes and backslashes inside, so the result can
// stand in a command as a JSON string.
std::string Quoted(const std::string& text) {
  return TJSONValue(text).dump();
}

}  // namespace

// An empty result makes HandleBoxInfo skip the version comparison for that type.
const char* TSimulatorBox::ExpectedFirmware(int32_t Type) {
  return Type == 10 || Type == 24 ? "1.6.2" : "";
}

std::string TSimulatorBox::InfoCommand() {
  return R"({"cmd":"GetInfo"})";
}

std::string TSimulatorBox::TimeReferenceCommand(const std::string& Time) {
  return R"({"cmd":"SetMsgRefTime", "Time":)" + Quoted(Time) + "}";
}

std::string TSimulatorBox::CANSettingsCommand(bool RawCAN, int32_t Baudrate) {
  return std::string(R"({"cmd":"CANSettings", "RawCAN":)") + (RawCAN ? "1" : "0") +
         ",\"Baudrate\":" + std::to_string(Baudrate) + "}";
}

std::string TSimulatorBox::PortSettingsCommand(int32_t Baudrate) {
  return R"({"cmd":"PortSettings","Port":"NMEA0183","Baudrate":)" + std::to_string(Baudrate) + "}";
}

// The widths are minimums, filled with zeros: type 10, number 123 and batch 4567 give
// "01000123004567". Larger numbers lengthen the text.
std::string TSimulatorBox::BoxSerialText(int32_t Type, int32_t Sno, int32_t Batch) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.3d%.5d%.6d", static_cast<int>(Type), static_cast<int>(Sno),
                static_cast<int>(Batch));
  return buf;
}

std::string TSimulatorBox::CaptionBoxInfo() const {
  if (FBoxSno.empty()) return {};
  return ", Box sno:" + FBoxSno + " fw:" + FFwVersion.GetAsString();
}

bool TSimulatorBox::TestComPort(const std::string& Port) {
  TProtocolWiring* w = ProtocolWiring();
  if (Port.empty() || !w) return false;
  if (Port != w->N2kComThread->PortName()) {
    FTestingComThread = w->TestComThread.get();
    FTestingComThread->Release();
  } else {
    FTestingComThread = w->N2kComThread.get();
  }
  // A port in use is never probed: nothing is sent on it.
  if (FTestingComThread->IsComOpen()) return false;
  std::string error;
  if (!FTestingComThread->SetPortSettings(Port, ProbeBaudRate, error) || !FTestingComThread->Initialize(error))
    return false;
  // Set only after the port was initialized, so a failed attempt does not start a probe.
  FComTesting = Port;
  ResetCommandTimer();
  FTestingComThread->AddItem(InfoCommand());
  if (FHooks.TimerTestCom) FHooks.TimerTestCom(true);
  return true;
}

void TSimulatorBox::ReleaseProbedPort() {
  TProtocolWiring* w = ProtocolWiring();
  if (!w || !FTestingComThread) return;
  const bool running = FHooks.IsRunning && FHooks.IsRunning();
  // While Run is on, the NMEA 2000 port is needed beyond the probe, so its thread is kept.
  if (FTestingComThread == w->N2kComThread.get() && running) return;
  FTestingComThread->Release();
}

void TSimulatorBox::TimerTestComTimer() {
  if (FHooks.TimerTestCom) FHooks.TimerTestCom(false);
  if (!Probing()) return;
  ReleaseProbedPort();
  // The probe is over before the options window hears of it: its answer may start the next probe.
  const std::string port = std::move(FComTesting);
  // A moved-from string has no guaranteed content; the clear is what makes Probing() false.
  FComTesting.clear();
  if (port == FOptions.NMEA2000Port()) {
    FBoxSno.clear();
    if (FHooks.UpdateCaption) FHooks.UpdateCaption();
  }
  if (FHooks.SetPortIsNotSimulator) FHooks.SetPortIsNotSimulator(port);
}

void TSimulatorBox::WMCommandResponse() {
  TProtocolWiring* w = ProtocolWiring();
  if (!w) return;
  for (;;) {
    // Chosen again on every turn, because a hook called from HandleBoxInfo may start another probe
    // and change FTestingComThread.
    TCommandHandler* handler = FTestingComThread == w->N2kComThread.get() || !FTestingComThread
                                   ? w->BoxCommandHandler.get()
                                   : w->TestCommandHandler.get();
    std::string text;
    if (!handler || !handler->GetResponse(text)) return;
    // Text that is no JSON object is line noise, not the box's answer: it neither ends a probe nor frees the
    // probed port before the answer behind it has arrived.
    TJSONValue reply = TJSONValue::parse(text, nullptr, false);
    if (!reply.is_object()) continue;
    if (Probing()) {
      if (FHooks.TimerTestCom) FHooks.TimerTestCom(false);
      // Released before HandleBoxInfo runs: its hooks may probe again, and TestComPort refuses a
      // port that is still open.
      ReleaseProbedPort();
    }
    const std::string cmdr = GetJSONStr(&reply, "cmdr", "");
    if (cmdr == "GetInfo") {
      HandleBoxInfo(reply);
    } else if (cmdr == "SetMsgRefTimeOK") {
      if (w->N2kPortN2kHandler) w->N2kPortN2kHandler->SetSourceTimeFixedOffset(GetJSONStr(&reply, "Time", ""));
    }
  }
}

void TSimulatorBox::HandleBoxInfo(const TJSONValue& Reply) {
  const int32_t type = GetJSONObjectInt(&Reply, "Serial", "Type", 0);
  const int32_t sno = GetJSONObjectInt(&Reply, "Serial", "Sno", 0);
  const int32_t batch = GetJSONObjectInt(&Reply, "Serial", "Batch", 0);
  const TVersion oldVersion = FFwVersion;
  FFwVersion.SetAsString(GetJSONObjectStr(&Reply, "Serial", "FwVersion", ""));
  FBoardSno = GetJSONObjectStr(&Reply, "Serial", "TeensySno", "0");
  const std::string port = FComTesting;
  // Missing fields read as 0, so a reply without a serial number or batch counts as no box. A
  // probe of a port other than the NMEA 2000 one leaves the known box untouched here.
  if (sno <= 0 || batch <= 0) {
    if (!Probing() || port == FOptions.NMEA2000Port()) {
      FBoxSno.clear();
      FBoxDeviceType = 0;
      if (FHooks.UpdateCaption) FHooks.UpdateCaption();
    }
    if (Probing()) {
      FComTesting.clear();
      if (FHooks.SetPortIsNotSimulator) FHooks.SetPortIsNotSimulator(port);
    }
    return;
  }
  const std::string serial = BoxSerialText(type, sno, batch);
  if (!Probing() || port == FOptions.NMEA2000Port() || port == FOptions.NMEA0183Port()) {
    // Must precede SendCANSettings, which sends nothing while this is false.
    SimulatorBoxPresent = true;
    if (FHooks.ConfigureBoxDevices) FHooks.ConfigureBoxDevices();
    SendCANSettings();
    // Compared before FBoxSno is overwritten, so repeated replies from the same box do not refresh
    // the caption.
    const bool changed = serial != FBoxSno || !FFwVersion.IsSame(oldVersion);
    FBoxSno = serial;
    FBoxDeviceType = type;
    if (changed && FHooks.UpdateCaption) FHooks.UpdateCaption();
  }
  if (!Probing()) {
    // The request already set the next time: sent at 100 s as a first try it set 110, and this
    // reply makes it 710. Clearing the count allows the short retries again.
    FNextInfoRequestSend += 600;
    FNextInfoTryCount = 0;
    const std::string expected = ExpectedFirmware(type);
    // Posted until the offer was made: the handler of the notice marks it (a second notice then asks nothing).
    if (!FFwUpdateRequested && !expected.empty() && FFwVersion.IsOlder(expected) && FHooks.NewerFirmware)
      FHooks.NewerFirmware();
    return;
  }
  FComTesting.clear();
  if (FHooks.SetPortSimulatorSno) FHooks.SetPortSimulatorSno(port, serial);
}

void TSimulatorBox::SendBoxInfoRequest(double now) {
  if (!(now > FNextInfoRequestSend || now == 0)) return;
  ++FNextInfoTryCount;
  // Without replies, requests fall due at 0, just after 10 and just after 20 s, then 3600 s later.
  // The schedule moves on before the checks below, so an attempt they stop still counts as a try.
  FNextInfoRequestSend = now + (FNextInfoTryCount <= 2 ? 10 : 3600);
  TProtocolWiring* w = ProtocolWiring();
  if (!w || CommandTimerElapsed() <= 2 || !w->N2kComThread->IsComOpen()) return;
  if (!FHooks.IsRunning || !FHooks.IsRunning()) return;
  // Makes WMCommandResponse read the reply from BoxCommandHandler, even if the last probe used the
  // test thread.
  FTestingComThread = w->N2kComThread.get();
  ResetCommandTimer();
  w->N2kComThread->AddItem(InfoCommand());
}

void TSimulatorBox::SendCANSettings() {
  TProtocolWiring* w = ProtocolWiring();
  if (!w || !w->N2kComThread->IsComOpen() || !SimulatorBoxPresent || FFwVersion.IsOlder("1.5")) return;
  w->N2kComThread->AddItem(CANSettingsCommand(FOptions.Bool("RawCAN"), FOptions.CANBusBaudrate()));
}

void TSimulatorBox::SendRunStartCommands() {
  TProtocolWiring* w = ProtocolWiring();
  if (!w || !w->N2kComThread->IsComOpen() || !SimulatorBoxPresent) return;
  w->N2kComThread->AddItem(TimeReferenceCommand(DateToISO8601(UtcNow(), true)));
  SendCANSettings();
}

// With the schedule at zero, any later positive time is due at once. CAN settings and run start
// commands stay unsent until SimulatorBoxPresent is set again.
void TSimulatorBox::ForgetBox() {
  ResetSchedule();
  SimulatorBoxPresent = false;
}

}  // namespace tidewell
