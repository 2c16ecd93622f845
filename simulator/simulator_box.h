#pragma once

// The simulator box behind the NMEA 2000 port: the small JSON commands it is driven with, its replies (taken on
// the GUI thread after a port thread announced them), its identity, the information schedule while Run is on,
// and the probing of a port for a box on behalf of the options window. No Qt: the window gives a one-shot
// 500 ms timer, the caption and the options window's answers through the hooks.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/json_values.h"
#include "foundation/version.h"

namespace tidewell {

class TComSendThread;
class TOptionSet;

struct TBoxHooks {
  // The options window learns that a probed port has no box, or the box serial behind it.
  std::function<void(const std::string& Port)> SetPortIsNotSimulator;
  std::function<void(const std::string& Port, const std::string& Sno)> SetPortSimulatorSno;
  // The box state changed: the caption shows CaptionBoxInfo again.
  std::function<void()> UpdateCaption;
  // The probe time-out: started (true) or stopped (false); when it fires the window calls TimerTestComTimer.
  std::function<void(bool Start)> TimerTestCom;
  // Run is on.
  std::function<bool()> IsRunning;
  // Tells the box which sources it serves.
  std::function<void()> ConfigureBoxDevices;
  // The box runs firmware older than the program expects (message 1126; posted with every such reply until
  // the offer was made, SetFwUpdateRequested).
  std::function<void()> NewerFirmware;
};

class TSimulatorBox {
 public:
  static constexpr int32_t ProbeBaudRate = 230400;

  TSimulatorBox(const TOptionSet& Options, TBoxHooks Hooks) : FOptions(Options), FHooks(std::move(Hooks)) {}

  // ---- commands (JSON text, members in the order the box expects)
  static std::string InfoCommand();
  // Time: the local time now as ISO 8601 with milliseconds and offset.
  static std::string TimeReferenceCommand(const std::string& Time);
  static std::string CANSettingsCommand(bool RawCAN, int32_t Baudrate);
  static std::string PortSettingsCommand(int32_t Baudrate);
  // "%.3d%.5d%.6d" of type, serial number and batch.
  static std::string BoxSerialText(int32_t Type, int32_t Sno, int32_t Batch);
  // The firmware the program carries for a box type ("1.6.2" for 10 and 24); empty for other types.
  static const char* ExpectedFirmware(int32_t Type);

  // Probes the port for a box: false for an empty name, or when the port cannot be opened or is open already
  // (nothing is sent then); else the information command goes out and the 500 ms time-out starts.
  bool TestComPort(const std::string& Port);
  // No reply within the time-out: the probed port has no box.
  void TimerTestComTimer();
  // Message 1129: takes every waiting reply and acts on it.
  void WMCommandResponse();
  void HandleBoxInfo(const TJSONValue& Reply);
  // The information schedule (now: seconds of the send watch; 0 asks at once): at Run start, 10 s and 20 s
  // later, then hourly; a good reply moves it 600 s on.
  void SendBoxInfoRequest(double now);
  void ResetSchedule() {
    FNextInfoRequestSend = 0;
    FNextInfoTryCount = 0;
  }
  // The CAN settings command, when the NMEA 2000 port is open and a box of firmware 1.5 or later is present.
  void SendCANSettings();
  // At Run start on a box: the time reference, then the CAN settings.
  void SendRunStartCommands();
  // The NMEA 2000 port's name changed: no box is known there any more.
  void ForgetBox();

  // ", Box sno:<sno> fw:<version>", empty while no box is known.
  std::string CaptionBoxInfo() const;
  const std::string& BoxSno() const { return FBoxSno; }
  int32_t BoxDeviceType() const { return FBoxDeviceType; }
  const TVersion& FwVersion() const { return FFwVersion; }
  const std::string& BoardSno() const { return FBoardSno; }
  const std::string& ComTesting() const { return FComTesting; }
  double NextInfoRequestSend() const { return FNextInfoRequestSend; }
  int32_t NextInfoTryCount() const { return FNextInfoTryCount; }
  // The firmware update was offered in this run of the program (never cleared).
  bool FwUpdateRequested() const { return FFwUpdateRequested; }
  void SetFwUpdateRequested() { FFwUpdateRequested = true; }

 private:
  void ReleaseProbedPort();
  bool Probing() const { return !FComTesting.empty(); }

  const TOptionSet& FOptions;
  TBoxHooks FHooks;
  std::string FBoxSno;
  int32_t FBoxDeviceType = 0;
  TVersion FFwVersion;
  std::string FBoardSno;
  double FNextInfoRequestSend = 0;
  int32_t FNextInfoTryCount = 0;
  std::string FComTesting;
  TComSendThread* FTestingComThread = nullptr;
  bool FFwUpdateRequested = false;
};

}  // namespace tidewell
