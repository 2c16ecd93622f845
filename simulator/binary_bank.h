#pragma once

// A bank of 28 two-state switch channels on NMEA 2000 (the engine of the binary bank frame), in one of four
// modes:
// - Status: the bank sends its channels with the output row it is handed (127501); a changed channel goes out
//   at once, not at the next period.
// - Relay: as Status, and switch commands (127502) from other devices switch the channels that are Off or On.
// - Control, Control all: the channels show a bank elsewhere on the bus, follow its status (127501), command it
//   (127502 or the group function 126208) when the user switches a channel, and ask for its status (59904) at
//   the request period. Without a status for longer than the time-out every channel reads NA again.
//
// Threads: HandleMessage runs on the receive threads while the GUI thread changes the mode, switches channels
// and runs the 500 ms timer. One bank lock covers the writability, read-only and range switches and the
// received updates (and the two stopwatches); the channel values themselves are atomic and redraw through the
// value frames' queue. Nothing is sent while the bank lock is held.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "foundation/perf_stop_watch.h"
#include "messages/raw_message.h"
#include "simulator/simulator_choice_value_frame.h"

namespace tidewell {

class TFramePGNOptions;
class TN2kMessage;

enum TBinaryBankMode { bbm_Status = 0, bbm_Relay = 1, bbm_Control = 2, bbm_ControlAll = 3 };

class TFrameBinaryBank {
 public:
  static constexpr int ChannelCount = 28;
  // The status timer's period.
  static constexpr int CommandTimeoutIntervalMs = 500;

  TFrameBinaryBank();
  TFrameBinaryBank(const TFrameBinaryBank&) = delete;
  TFrameBinaryBank& operator=(const TFrameBinaryBank&) = delete;

  TFrameSimulatorValue DataSourceInstance;  // "Bank instance"
  TFrameSimulatorDropDownValue EditMode;    // "0=Status;1=Relay;2=Control;3=Control all"
  // Channels 1 .. 28 ("DataSourceStatus01" ..): 0 "Off", 1 "On", 2 "Err", 3 "NA".
  std::array<TFrameSimulatorRadioButtonValue, ChannelCount> Channels;
  // The control modes' settings (the bottom panel).
  TFrameSimulatorValue EditDestination;              // "Destination", 255 = broadcast
  TFrameSimulatorDropDownValue EditCommandPGN;       // "0=127502;1=126208"
  TFrameSimulatorValue EditBankStatusTimeout;        // s, 0 = no time-out
  TFrameSimulatorValue EditBankStatusRequestPeriod;  // s, 0 = no request

  // The instance, the mode, the 28 channels and the control settings.
  std::vector<TFrameSimulatorValue*> Frames();
  // Every cell persists as Name + "." + its item ("BinaryBank1.Status01"), which is also its LinkID.
  void SetName(const std::string& Value);
  const std::string& Name() const { return FName; }
  // The row that sends this bank's status: its message is the instance (field 1) and the 28 channels (fields 2
  // to 29), each read from its cell when the row sends. Its source is the source of every command and request.
  void CreateBinaryStatusBank(TFramePGNOptions* Row);
  TFramePGNOptions* PGN() const { return FPGN; }
  // After the persisted values are loaded: the mode and the destination rule applied, the listeners added.
  void Init();
  TBinaryBankMode ControlMode() const;
  static bool IsControlMode(TBinaryBankMode Mode) { return Mode == bbm_Control || Mode == bbm_ControlAll; }
  // The field of a channel (0 .. 27) in 127501 and 127502: channel number + 1.
  static uint16_t FieldIndex(int Channel) { return static_cast<uint16_t>(Channel + 2); }

  // Run started (true) or stopped: the mode is applied again as if coming from Status, so entering Run in a
  // control mode resets the channels and asks for the bank's status.
  void SetActive(bool Value);
  bool Active() const { return FActive.load(); }
  // The mode was applied: the window shows the control settings and runs the 500 ms timer exactly in the
  // control modes (GUI thread).
  std::function<void(bool ControlMode)> OnModeApplied;
  // The 500 ms timer (control modes): the status request when the request period passed, and every channel
  // back to NA while no status came for longer than the time-out.
  void TimerCommandTimeoutTimer();

  // Receive threads: a message from the bus. While active: in the control modes a 127501 of the bank followed,
  // in relay mode a 127502 for this bank (its instance; from the destination unless that is 255).
  void HandleMessage(const IRawMessagePtr& Msg);

  // The 56 channel bits of 127501 and 127502, channel 1 lowest: with Channel -1 every channel's value, else the
  // channel's value and 3 (no change) for every other channel.
  uint64_t PackBankStates(int Channel = -1) const;
  // The commands and the request (sent with SendN2kMessage; built alone for tests), from the row's source.
  // Null when the rules say nothing goes out: no row, a row whose source is no sender's address (254 or 255, as
  // when its device could not claim one: the row itself then sends nothing either), a channel outside 0 .. 27,
  // 126208 to 253 .. 255, a request while not running, with a period of 0.1 s or less or from a disabled
  // device.
  IRawMessagePtr BuildSwitchBankControl(int Channel) const;
  IRawMessagePtr BuildGroupCommand(int Channel) const;
  IRawMessagePtr BuildBankStatusRequest() const;
  void SendSwitchBankControl(int Channel);
  void SendGroupCommand(int Channel);
  // Restarts the request stopwatch, then sends the request when the rules allow it.
  void RequestBankStatus();

  // The stopwatches, on the process clock (tests move it).
  double StatusAge() const;
  double RequestAge() const;

 private:
  void ApplyMode(int PreviousMode);
  // The bank has a row, and the row's source is an address a sender may use.
  bool RowSendsFromAnAddress() const;
  void ApplyDestination();
  // Every channel NA; read-only in Control (not in Control all). Caller holds no bank lock.
  void SetAllNA();
  void ChannelChanged(TFrameSimulatorValue* Channel);
  uint8_t Destination() const;
  uint8_t Instance() const;

  std::string FName;
  TFramePGNOptions* FPGN = nullptr;
  std::atomic<bool> FActive{false};
  mutable std::mutex FBankLock;  // channel switches, received updates, both stopwatches
  TPerfStopWatch WatchTimeOut;
  TPerfStopWatch WatchRequest;
};

// The channel values of a 127501 or 127502 body (instance in byte 0, channel n in bits 8 + 2(n-1) of the
// little-endian data); channels beyond the data read 3.
std::array<uint8_t, TFrameBinaryBank::ChannelCount> UnpackBankStates(std::span<const uint8_t> Data);

}  // namespace tidewell
