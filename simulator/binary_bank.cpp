/*
 * Simulates a bank of switch channels on an NMEA 2000 network, either as the bank itself or as a
 * panel that commands a remote one. As the bank it sends its status through a PGN row and, in
 * Relay mode, obeys switch commands; in the control modes it mirrors the remote bank's status and
 * sends a command when a channel is changed. Init applies the mode and attaches the handlers,
 * after which edits arrive in ChannelChanged and received messages in HandleMessage. FBankLock
 * guards the switching of channel flags and the two watches that time requests and status.
 */
#include "simulator/binary_bank.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "definitions/n2k_message_out.h"
#include "messages/data_sources.h"
#include "messages/n2k_message.h"
#include "messages/n2k_node_services.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "node/n2k_pgn_options_list.h"
#include "node/n2k_simulator_device.h"

namespace tidewell {

namespace {

constexpr uint32_t kBankStatusPGN = 127501;
constexpr uint32_t kSwitchBankControlPGN = 127502;
constexpr uint32_t kGroupFunctionPGN = 126208;
constexpr uint32_t kISORequestPGN = 59904;
constexpr int32_t kCommandBuffer = 300;

// A channel as the bank sends it: "NA" (3) is the field's not-available code, which a plain number 3 is not
// (above On the encoder writes its out-of-range code, 2, which reads as "Err").
class TBinaryChannelDataSource : public TSimulatorValueDataSource {
 public:
  using TSimulatorValueDataSource::TSimulatorValueDataSource;
  double GetValue() const override {
    const double v = TSimulatorValueDataSource::GetValue();
    // Rounding serves only the test: 2.6 counts as NA, while 2.4 is passed on unrounded.
    return std::round(v) >= 3 ? N2kDoubleNA : v;
  }
};

// A channel's value as two bits: 0 .. 3 (anything else, NaN included, is 3: no change / not available).
uint8_t ChannelBits(double Value) {
  const double v = std::round(Value);
  // The range is checked before the cast because converting a double that does not fit the target
  // type is undefined. -0.4 rounds to zero and counts as Off, while 3.6 rounds to 4 and becomes 3.
  return v >= 0 && v <= 3 ? static_cast<uint8_t>(v) : 3;
}

uint8_t ByteOf(double Value, uint8_t Default) {
  const double v = std::round(Value);
  // NaN fails both comparisons, so an unreadable number gives the default as well.
  return v >= 0 && v <= 255 ? static_cast<uint8_t>(v) : Default;
}

}  // namespace

std::array<uint8_t, TFrameBinaryBank::ChannelCount> UnpackBankStates(std::span<const uint8_t> Data) {
  std::array<uint8_t, TFrameBinaryBank::ChannelCount> states;
  for (int i = 0; i < TFrameBinaryBank::ChannelCount; ++i) {
    // The first byte holds the instance, so the channels start at bit 8, four to a byte. Index 5
    // has bit 18: byte 2, shifted right by 2. Channels beyond the end of short data read as 3, not
    // available.
    const size_t bit = 8 + 2 * static_cast<size_t>(i);
    states[static_cast<size_t>(i)] =
        bit / 8 < Data.size() ? static_cast<uint8_t>((Data[bit / 8] >> (bit % 8)) & 0x03) : uint8_t{3};
  }
  return states;
}

TFrameBinaryBank::TFrameBinaryBank() {
  DataSourceInstance.SetCaption("Bank instance");
  DataSourceInstance.SetItem("Instance");
  DataSourceInstance.SetIniSection("Controls");
  DataSourceInstance.SetDataType(DT_Number);
  DataSourceInstance.ViewProperties().SetDesim(0);
  DataSourceInstance.SetValueAsText("1");
  EditMode.SetCaption("Mode");
  EditMode.SetItem("Mode");
  EditMode.SetIniSection("Controls");
  EditMode.SetDataType(DT_Number);
  // The numbers are the values of TBinaryBankMode, to which ControlMode casts them; the two must
  // stay in step.
  EditMode.SetChoices("0=Status;1=Relay;2=Control;3=Control all");
  EditMode.SetValueAsText("1");
  EditDestination.SetCaption("Destination");
  EditDestination.SetItem("Destination");
  EditDestination.SetIniSection("Controls");
  EditDestination.SetDataType(DT_Number);
  EditDestination.ViewProperties().SetDesim(0);
  // 255 addresses everybody, and HandleMessage then accepts messages from every source.
  EditDestination.SetValueAsText("255");
  EditCommandPGN.SetCaption("Command PGN");
  EditCommandPGN.SetItem("CommandPGN");
  EditCommandPGN.SetIniSection("Controls");
  EditCommandPGN.SetDataType(DT_Number);
  // ChannelChanged tests for 1 and ApplyDestination forces 0, so these numbers are part of the
  // logic.
  EditCommandPGN.SetChoices("0=127502;1=126208");
  EditCommandPGN.SetValueAsText("0");
  EditBankStatusTimeout.SetCaption("Timeout");
  EditBankStatusTimeout.SetItem("BankStatusTimeout");
  EditBankStatusTimeout.SetIniSection("Controls");
  EditBankStatusTimeout.SetDataType(DT_Time);
  EditBankStatusTimeout.ViewProperties().SetValueUnit("s");
  // 0 turns the timeout off: the last known states then stay however old they are.
  EditBankStatusTimeout.SetValueAsText("0");
  EditBankStatusRequestPeriod.SetCaption("Request period");
  EditBankStatusRequestPeriod.SetItem("BankStatusRequestPeriod");
  EditBankStatusRequestPeriod.SetIniSection("Controls");
  EditBankStatusRequestPeriod.SetDataType(DT_Time);
  EditBankStatusRequestPeriod.ViewProperties().SetValueUnit("s");
  EditBankStatusRequestPeriod.SetValueAsText("5");
  for (int i = 0; i < ChannelCount; ++i) {
    TFrameSimulatorRadioButtonValue& c = Channels[static_cast<size_t>(i)];
    char item[24], caption[16];
    // Two digits with a leading zero, so the first channel is "Status01"; the caption is padded
    // with a space instead.
    std::snprintf(item, sizeof item, "Status%.2d", i + 1);
    std::snprintf(caption, sizeof caption, "%2d:", i + 1);
    c.SetItem(item);
    c.SetCaption(caption);
    c.SetIniSection("Controls");
    c.SetDataType(DT_Number);
    c.SetChoices("0=Off;1=On;2=Err;3=NA");
    // The range is narrower than the choices on purpose: a received Err or NA must not overwrite a
    // channel of a simulated bank. The control modes widen it to 3.
    c.SetRange(0, 1);
    // Channels 6 and up start not available and cannot be switched from outside.
    if (i >= 5) {
      c.SetValue(3);
      c.SetWritable(false);
    }
  }
}

std::vector<TFrameSimulatorValue*> TFrameBinaryBank::Frames() {
  std::vector<TFrameSimulatorValue*> cells{&DataSourceInstance, &EditMode};
  for (auto& c : Channels) cells.push_back(&c);
  for (TFrameSimulatorValue* c : {static_cast<TFrameSimulatorValue*>(&EditDestination),
                                  static_cast<TFrameSimulatorValue*>(&EditCommandPGN), &EditBankStatusTimeout,
                                  &EditBankStatusRequestPeriod})
    cells.push_back(c);
  return cells;
}

void TFrameBinaryBank::SetName(const std::string& Value) {
  FName = Value;
  PrefixValueFrameSaveNames(Frames(), Value);
}

void TFrameBinaryBank::CreateBinaryStatusBank(TFramePGNOptions* Row) {
  // A null row is stored too and detaches the bank: no status goes out, and the command builders
  // return nothing.
  FPGN = Row;
  if (!Row) return;
  auto out = std::make_unique<TN2kMessageOut>(Row->GetPGN(), 0);
  // Field 1 is the instance and FieldIndex gives each channel's field. The sources are built on
  // the addresses of this bank's cells, so the bank must stay in place while the row uses the
  // message.
  out->SetDataSource(1, std::make_shared<TSimulatorValueDataSource>(&DataSourceInstance));
  for (int i = 0; i < ChannelCount; ++i)
    out->SetDataSource(FieldIndex(i), std::make_shared<TBinaryChannelDataSource>(&Channels[static_cast<size_t>(i)]));
  Row->SetMessageOut(std::move(out));
}

TBinaryBankMode TFrameBinaryBank::ControlMode() const {
  const double v = std::round(EditMode.GetValue());
  // A value outside 0 .. 3, NaN included, falls back to Status, the mode that ignores received
  // messages.
  return v >= 0 && v <= 3 ? static_cast<TBinaryBankMode>(static_cast<int>(v)) : bbm_Status;
}

uint8_t TFrameBinaryBank::Destination() const {
  return ByteOf(EditDestination.GetValue(), 255);
}

uint8_t TFrameBinaryBank::Instance() const {
  return ByteOf(DataSourceInstance.GetValue(), 0);
}

void TFrameBinaryBank::Init() {
  EditMode.AddOnChange(this, "EditModeChange",
                       [this](TFrameSimulatorValue*, double Old) { ApplyMode(static_cast<int>(std::round(Old))); });
  EditDestination.AddOnChange(this, "EditDestinationChange", [this](TFrameSimulatorValue*, double) { ApplyDestination(); });
  // -1 matches no mode, so a bank that starts in a control mode is treated as having just entered
  // it. The channel handlers are attached only afterwards, so this first setting of the channels
  // cannot reach ChannelChanged and send commands.
  ApplyMode(-1);
  ApplyDestination();
  for (auto& c : Channels)
    c.AddOnChange(this, "DataSourceBinaryControlChange",
                  [this](TFrameSimulatorValue* Sender, double) { ChannelChanged(Sender); });
}

void TFrameBinaryBank::SetActive(bool Value) {
  FActive = Value;
  // Status is passed as the previous mode, so in a control mode every call forgets the known
  // states and asks for them again.
  ApplyMode(bbm_Status);
}

void TFrameBinaryBank::ApplyMode(int PreviousMode) {
  const TBinaryBankMode mode = ControlMode();
  const bool control = IsControlMode(mode);
  if (!control) {
    std::lock_guard lock(FBankLock);
    for (auto& c : Channels) {
      // Only a relay can be switched from outside, and only its channels that are Off or On; one
      // set to Err or NA stays locked.
      c.SetWritable(mode == bbm_Relay && c.GetValue() <= 1);
      c.SetReadOnly(false);
      c.SetRangeMax(1);
    }
  } else if (mode != PreviousMode) {
    // Changing between Control and Control all also counts as a new mode: the states are cleared
    // and requested afresh.
    SetAllNA();
    {
      // The lock is held for the reset alone, since SetAllNA before it and RequestBankStatus after
      // it take the same lock themselves. The reset gives the remote bank a full timeout in which
      // to answer.
      std::lock_guard lock(FBankLock);
      WatchTimeOut.Reset();
    }
    RequestBankStatus();
  }
  if (OnModeApplied) OnModeApplied(control);
}

void TFrameBinaryBank::ApplyDestination() {
  // A broadcast command can only be 127502: the group function is never sent to everybody.
  if (Destination() == 255) {
    EditCommandPGN.SetValue(0);
    EditCommandPGN.SetReadOnly(true);
  } else {
    EditCommandPGN.SetReadOnly(false);
  }
}

void TFrameBinaryBank::SetAllNA() {
  // With unknown states, Control locks the channels against the user until a status arrives, while
  // Control all still lets them be commanded.
  const bool readOnly = ControlMode() == bbm_Control;
  std::lock_guard lock(FBankLock);
  for (auto& c : Channels) {
    // The channel is opened for this one write and closed again after it. The range must grow
    // first, because a channel coming from Status or Relay mode has a maximum of 1, below the 3
    // written here.
    c.SetWritable(true);
    c.SetRangeMax(3);
    c.CheckSetValue(3);
    c.SetReadOnly(readOnly);
    c.SetWritable(false);
  }
}

void TFrameBinaryBank::TimerCommandTimeoutTimer() {
  if (!IsControlMode(ControlMode())) return;
  const double period = EditBankStatusRequestPeriod.GetValue();
  // RequestBankStatus restarts this age, so with a period of 5 s the bank is asked at the first
  // tick after more than 5 s, whether or not it answered.
  if (RequestAge() > period) RequestBankStatus();
  const double timeout = EditBankStatusTimeout.GetValue();
  // The status age is not reset here, so the channels are set to NA again at each tick until a
  // matching status arrives.
  if (timeout > 0 && StatusAge() > timeout) SetAllNA();
}

double TFrameBinaryBank::StatusAge() const {
  // The watches are reset under this lock, so they are read under it too; a caller must not
  // already hold it.
  std::lock_guard lock(FBankLock);
  return WatchTimeOut.Elapsed();
}

double TFrameBinaryBank::RequestAge() const {
  std::lock_guard lock(FBankLock);
  return WatchRequest.Elapsed();
}

void TFrameBinaryBank::ChannelChanged(TFrameSimulatorValue* Channel) {
  const TBinaryBankMode mode = ControlMode();
  if (IsControlMode(mode)) {
    if (!FActive || !Channel) return;
    // The handler gets only a pointer to the cell, so the channel number is found by comparing
    // addresses. A cell that is not one of the channels sends nothing.
    const auto it = std::find_if(Channels.begin(), Channels.end(),
                                 [&](const TFrameSimulatorRadioButtonValue& c) { return &c == Channel; });
    if (it == Channels.end()) return;
    const int channel = static_cast<int>(it - Channels.begin());
    if (std::round(EditCommandPGN.GetValue()) == 1)
      SendGroupCommand(channel);
    else
      SendSwitchBankControl(channel);
    return;
  }
  if (mode == bbm_Relay && Channel) {
    std::lock_guard lock(FBankLock);
    // Setting a relay's channel to Err or NA by hand locks it against outside commands; setting it
    // back to Off or On opens it again.
    Channel->SetWritable(Channel->GetValue() <= 1);
  }
  // The new status goes out now, under the rows' lock as the sender sends; not once the rows are gone.
  TN2kPGNOptionsList* rows = N2kPGNOptionsList();
  if (!FPGN || !rows) return;
  // The bank lock has been released by now. HandleMessage likewise takes the rows' lock only after
  // leaving the bank lock; keep them apart, since nesting them in different orders could deadlock.
  rows->PGNsLock();
  FPGN->SendMessage(uint8_t{255});
  rows->PGNsRelease();
}

uint64_t TFrameBinaryBank::PackBankStates(int Channel) const {
  uint64_t bits = 0;
  for (int i = 0; i < ChannelCount; ++i) {
    // A negative Channel packs the whole bank; otherwise the other channels get 3, no change, so a
    // command touches one switch only. With index 2 On and the rest 3, the lowest byte is 0xDF.
    const uint8_t v = Channel < 0 || i == Channel ? ChannelBits(Channels[static_cast<size_t>(i)].GetValue()) : 3;
    bits |= static_cast<uint64_t>(v) << (2 * i);
  }
  return bits;
}

bool TFrameBinaryBank::RowSendsFromAnAddress() const {
  // Also stands in for the null check: the builders use FPGN without testing it again once this
  // has returned true.
  return FPGN && FPGN->Source() <= PGNRowMaxSource;
}

IRawMessagePtr TFrameBinaryBank::BuildSwitchBankControl(int Channel) const {
  if (!RowSendsFromAnAddress() || Channel < 0 || Channel >= ChannelCount) return nullptr;
  auto msg = std::make_shared<TN2kMessage>("N2k out", kCommandBuffer);
  msg->StartMsg(FPGN->Source(), Destination(), 3, static_cast<int32_t>(kSwitchBankControlPGN));
  const uint64_t bits = PackBankStates(Channel);
  msg->AddByte(Instance());
  // The lowest byte goes first, so the channels lie just as UnpackBankStates reads them. With the
  // instance this makes eight bytes, the payload of one CAN frame.
  for (int i = 0; i < 7; ++i) msg->AddByte(static_cast<uint8_t>(bits >> (8 * i)));
  msg->EndMsg();
  return msg;
}

IRawMessagePtr TFrameBinaryBank::BuildGroupCommand(int Channel) const {
  const uint8_t destination = Destination();
  // The command needs a single addressee, so 255 and the two values below it are refused here as
  // well, whatever EditCommandPGN says.
  if (!RowSendsFromAnAddress() || Channel < 0 || Channel >= ChannelCount || destination > 252) return nullptr;
  auto msg = std::make_shared<TN2kMessage>("N2k out", kCommandBuffer);
  msg->StartMsg(FPGN->Source(), destination, 3, static_cast<int32_t>(kGroupFunctionPGN));
  msg->AddByte(1);  // command
  // The command names the status PGN, 127501, whose fields it sets, and not the switch control
  // PGN.
  msg->Add3ByteUInt(kBankStatusPGN);
  msg->AddByte(0xF8);  // priority 8: leave it; the reserved bits set
  msg->AddByte(2);     // two pairs
  msg->AddByte(1);     // field 1: the instance
  msg->AddByte(Instance());
  // This field number must be the one CreateBinaryStatusBank uses for the channel, or the receiver
  // would switch another one.
  msg->AddByte(static_cast<uint8_t>(FieldIndex(Channel)));
  msg->AddByte(ChannelBits(Channels[static_cast<size_t>(Channel)].GetValue()));
  msg->EndMsg();
  return msg;
}

IRawMessagePtr TFrameBinaryBank::BuildBankStatusRequest() const {
  // A period of 0.1 s or less turns requests off; the negated comparison does the same for NaN.
  // Nothing is requested either while RunActive is false.
  if (!RunActive.load() || !RowSendsFromAnAddress() || !(EditBankStatusRequestPeriod.GetValue() > 0.1)) return nullptr;
  // A row whose device is switched off must stay silent; a row without a device may still send.
  if (const TN2kSimulatorDevice* device = FPGN->Device(); device && !device->Enabled()) return nullptr;
  auto msg = std::make_shared<TN2kMessage>("N2k out", kCommandBuffer);
  msg->StartMsg(FPGN->Source(), Destination(), 6, static_cast<int32_t>(kISORequestPGN));
  msg->Add3ByteUInt(kBankStatusPGN);
  msg->EndMsg();
  return msg;
}

void TFrameBinaryBank::SendSwitchBankControl(int Channel) {
  // An empty result, such as from a bank without a row, is dropped without a message to the user.
  if (IRawMessagePtr msg = BuildSwitchBankControl(Channel)) SendN2kMessage(msg);
}

void TFrameBinaryBank::SendGroupCommand(int Channel) {
  if (IRawMessagePtr msg = BuildGroupCommand(Channel)) SendN2kMessage(msg);
}

void TFrameBinaryBank::RequestBankStatus() {
  {
    std::lock_guard lock(FBankLock);
    // Restarted even when no request can be built, so that the timer waits a full period before it
    // tries again. The lock is released before the message is sent.
    WatchRequest.Reset();
  }
  if (IRawMessagePtr msg = BuildBankStatusRequest()) SendN2kMessage(msg);
}

void TFrameBinaryBank::HandleMessage(const IRawMessagePtr& Msg) {
  if (!FActive.load()) return;
  const TBinaryBankMode mode = ControlMode();
  const bool control = IsControlMode(mode);
  // In Status mode the bank only reports, so nothing received can change it.
  if (!control && mode != bbm_Relay) return;
  const auto* n2k = dynamic_cast<const TN2kMessage*>(Msg.get());
  // Covers an empty pointer as well as a message of another kind.
  if (!n2k) return;
  const uint32_t pgn = n2k->PGN();
  // The two roles listen to opposite sides: a controller to the bank's status, 127501, and a relay
  // to switch commands, 127502.
  if (pgn != (control ? kBankStatusPGN : kSwitchBankControlPGN)) return;
  const std::span<const uint8_t> data = n2k->Data();
  if (data.empty() || data[0] != Instance()) return;
  const uint8_t destination = Destination();
  // Destination filters incoming messages too: with 35 set, only messages sent by address 35
  // count, for a relay as for a controller.
  if (destination != 255 && n2k->Source() != destination) return;
  const auto states = UnpackBankStates(data);
  // Values and flags switch under the bank lock; the changed channels are shown after it, so the lock is held
  // only for the switching.
  std::array<bool, ChannelCount> changed{};
  {
    std::lock_guard lock(FBankLock);
    for (size_t i = 0; i < Channels.size(); ++i) {
      TFrameSimulatorRadioButtonValue& c = Channels[i];
      if (control) {
        // Opened only for this store, since in the control modes the channels are otherwise kept
        // closed to changes from outside.
        c.SetWritable(true);
        c.CheckStoreValue(states[i], changed[i]);
        // A channel the bank reports as Err or NA cannot be commanded.
        c.SetReadOnly(mode == bbm_Control && states[i] > 1);
        c.SetWritable(false);
      } else {
        // Range 0 .. 1 and writable only while Off or On: Err and NA (no change) leave the channel as it is.
        c.CheckStoreValue(states[i], changed[i]);
      }
    }
    // Only a status that passed all the checks above restarts the timeout, so messages from other
    // banks cannot keep old states alive.
    if (control) WatchTimeOut.Reset();
  }
  for (size_t i = 0; i < Channels.size(); ++i)
    if (changed[i]) Channels[i].UpdateViewValue(tvvuImmediate);
  // From here on only a relay is concerned, and one whose status row is disabled does not answer.
  if (control || !FPGN || !FPGN->PGNEnabled()) return;
  // The new status goes out at the sender's next pass: the row's next send becomes 1 s of the sender's clock, a
  // time long past. (Taken as the start of a period, 1 s would put it one period later, which for a long period
  // still lies ahead.)
  if (TN2kPGNOptionsList* rows = N2kPGNOptionsList()) {
    // Only schedules the status, unlike ChannelChanged, which sends it itself. This happens even
    // if no channel changed, so a command that asks for the present state still gets a status in
    // return.
    rows->PGNsLock();
    FPGN->SetNextSend(true, 1 - FPGN->SendDelay());
    rows->PGNsRelease();
  }
}

}  // namespace tidewell
