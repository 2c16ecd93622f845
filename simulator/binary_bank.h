#pragma once

// A bank of 28 two-state switch channels on NMEA 2000 (the engine of the binary bank frame). As a status bank it
// sends its channels with the output row it is handed (127501); as a relay bank its channels may also be
// switched from outside while they are Off or On. A changed channel goes out at once, not at the next period.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "simulator/simulator_choice_value_frame.h"

namespace tidewell {

class TFramePGNOptions;

enum TBinaryBankMode { bbm_Status = 0, bbm_Relay = 1, bbm_Control = 2, bbm_ControlAll = 3 };

class TFrameBinaryBank {
 public:
  static constexpr int ChannelCount = 28;

  TFrameBinaryBank();
  TFrameBinaryBank(const TFrameBinaryBank&) = delete;
  TFrameBinaryBank& operator=(const TFrameBinaryBank&) = delete;

  TFrameSimulatorValue DataSourceInstance;  // "Bank instance"
  TFrameSimulatorDropDownValue EditMode;    // "0=Status;1=Relay;2=Control;3=Control all"
  // Channels 1 .. 28 ("DataSourceStatus01" ..): 0 "Off", 1 "On", 2 "Err", 3 "NA".
  std::array<TFrameSimulatorRadioButtonValue, ChannelCount> Channels;

  // The instance, the mode and the 28 channels.
  std::vector<TFrameSimulatorValue*> Frames();
  // Every cell persists as Name + "." + its item ("BinaryBank1.Status01"), which is also its LinkID.
  void SetName(const std::string& Value);
  const std::string& Name() const { return FName; }
  // The row that sends this bank's status: its message is the instance (field 1) and the 28 channels (fields 2
  // to 29), each read from its cell when the row sends.
  void CreateBinaryStatusBank(TFramePGNOptions* Row);
  TFramePGNOptions* PGN() const { return FPGN; }
  // After the persisted values are loaded: the mode applied and the channels' change listeners added.
  void Init();
  TBinaryBankMode ControlMode() const;
  // The field of a channel (0 .. 27) in 127501 and 127502: channel number + 1.
  static uint16_t FieldIndex(int Channel) { return static_cast<uint16_t>(Channel + 2); }

 private:
  void ApplyMode();
  void ChannelChanged(TFrameSimulatorValue* Channel);

  std::string FName;
  TFramePGNOptions* FPGN = nullptr;
};

}  // namespace tidewell
