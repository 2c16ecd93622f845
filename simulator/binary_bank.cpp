#include "simulator/binary_bank.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "definitions/n2k_message_out.h"
#include "messages/data_sources.h"
#include "node/frame_pgn_options.h"
#include "node/n2k_pgn_options_list.h"

namespace tidewell {

namespace {

// A channel as the bank sends it: "NA" (3) is the field's not-available code, which a plain number 3 is not
// (above On the encoder writes its out-of-range code, 2, which reads as "Err").
class TBinaryChannelDataSource : public TSimulatorValueDataSource {
 public:
  using TSimulatorValueDataSource::TSimulatorValueDataSource;
  double GetValue() const override {
    const double v = TSimulatorValueDataSource::GetValue();
    return std::round(v) >= 3 ? N2kDoubleNA : v;
  }
};

}  // namespace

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
  EditMode.SetChoices("0=Status;1=Relay;2=Control;3=Control all");
  EditMode.SetValueAsText("1");
  for (int i = 0; i < ChannelCount; ++i) {
    TFrameSimulatorRadioButtonValue& c = Channels[static_cast<size_t>(i)];
    char item[16], caption[8];
    std::snprintf(item, sizeof item, "Status%.2d", i + 1);
    std::snprintf(caption, sizeof caption, "%2d:", i + 1);
    c.SetItem(item);
    c.SetCaption(caption);
    c.SetIniSection("Controls");
    c.SetDataType(DT_Number);
    c.SetChoices("0=Off;1=On;2=Err;3=NA");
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
  return cells;
}

void TFrameBinaryBank::SetName(const std::string& Value) {
  FName = Value;
  PrefixValueFrameSaveNames(Frames(), Value);
}

void TFrameBinaryBank::CreateBinaryStatusBank(TFramePGNOptions* Row) {
  FPGN = Row;
  if (!Row) return;
  auto out = std::make_unique<TN2kMessageOut>(Row->GetPGN(), 0);
  out->SetDataSource(1, std::make_shared<TSimulatorValueDataSource>(&DataSourceInstance));
  for (int i = 0; i < ChannelCount; ++i)
    out->SetDataSource(FieldIndex(i), std::make_shared<TBinaryChannelDataSource>(&Channels[static_cast<size_t>(i)]));
  Row->SetMessageOut(std::move(out));
}

TBinaryBankMode TFrameBinaryBank::ControlMode() const {
  const double v = std::round(EditMode.GetValue());
  return v >= 0 && v <= 3 ? static_cast<TBinaryBankMode>(static_cast<int>(v)) : bbm_Status;
}

void TFrameBinaryBank::Init() {
  EditMode.AddOnChange(this, "EditModeChange", [this](TFrameSimulatorValue*, double) { ApplyMode(); });
  ApplyMode();
  for (auto& c : Channels)
    c.AddOnChange(this, "DataSourceBinaryControlChange",
                  [this](TFrameSimulatorValue* Sender, double) { ChannelChanged(Sender); });
}

void TFrameBinaryBank::ApplyMode() {
  const TBinaryBankMode mode = ControlMode();
  if (mode != bbm_Status && mode != bbm_Relay) return;  // the control modes command a bank elsewhere
  for (auto& c : Channels) {
    c.SetWritable(mode == bbm_Relay && c.GetValue() <= 1);
    c.SetReadOnly(false);
    c.SetRangeMax(1);
  }
}

void TFrameBinaryBank::ChannelChanged(TFrameSimulatorValue* Channel) {
  const TBinaryBankMode mode = ControlMode();
  if (mode != bbm_Status && mode != bbm_Relay) return;
  if (mode == bbm_Relay && Channel) Channel->SetWritable(Channel->GetValue() <= 1);
  // The new status goes out now, under the rows' lock as the sender sends; not once the rows are gone.
  TN2kPGNOptionsList* rows = N2kPGNOptionsList();
  if (!FPGN || !rows) return;
  rows->PGNsLock();
  FPGN->SendMessage(uint8_t{255});
  rows->PGNsRelease();
}

}  // namespace tidewell
