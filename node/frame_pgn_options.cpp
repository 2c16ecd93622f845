/*
 * Keeps a periodically sent row consistent between the values being edited, the fields the sender
 * reads and the message waiting to go out. Edits enter through ApplyEdits and the setters; a
 * setter that leaves field and edit different tells the owner, and ApplyOption carries the field
 * back into the edit. For sending, BuildMessageToSend prepares a message once it is due, then
 * SendBuildedMessage sends a copy and moves FNextSend on. While FNextSend is zero or less there is
 * no schedule yet, and an unforced pass sends nothing and only sets a time.
 */
#include "node/frame_pgn_options.h"

#include "foundation/text_helpers.h"
#include "messages/n2k_node_services.h"
#include "messages/safe_names.h"
#include "node/n2k_simulator_device.h"
#include "node/n2k_simulator_devices.h"
#include "node/send_schedule.h"

#include <cmath>

namespace tidewell {

std::mutex& PGNFrameLock() {
  static std::mutex lock;
  return lock;
}

std::string MakePGNFrameName(const std::string& ADescription) {
  const std::string head = ADescription.substr(0, ADescription.find('('));
  return "Frame_" + MakeSafeName(TrimText(head), SafeNameAll);
}

namespace {
// A whole number within Min..Max (never NaN).
bool WholeIn(double v, double Min, double Max) {
  // NaN fails the comparisons, so the casts to uint8_t in ApplyEdits see only whole numbers in
  // range; 3.5 is refused too.
  return v >= Min && v <= Max && v == std::floor(v);
}
}  // namespace

TFramePGNOptions::TFramePGNOptions() {
  // Drawn once for both fields, so a later negative offset returns the row to this same phase.
  const double offset = NextSendOffset();
  FSendOffset = offset;
  FDefSendOffset = offset;
}

TFramePGNOptions::~TFramePGNOptions() {
  // A device must never keep a row that is gone.
  if (TN2kSimulatorDevice* device = FDevice.load()) device->RemovePGNHandler(this);
}

std::unique_ptr<TFramePGNOptions> TFramePGNOptions::Create2(const std::string& ADescription, uint8_t ASource,
                                                            uint8_t APriority, PGN64 APGN, double ASendDelay,
                                                            TFramePGNBuildMessage AOnBuildMessage,
                                                            TFramePGNOptionChanged AFramePGNOptionChanged) {
  auto row = std::make_unique<TFramePGNOptions>();
  row->FDefPriority = APriority;
  row->FDefSendDelay = ASendDelay;
  row->FName = MakePGNFrameName(ADescription);
  row->FDescription = ADescription;
  row->FPGN64 = APGN;
  row->FOnBuildMessage = std::move(AOnBuildMessage);
  row->FOnOptionChange = std::move(AFramePGNOptionChanged);
  row->Edits.SendDelay = ASendDelay;
  row->Edits.Source = ASource;
  row->Edits.Priority = APriority;
  // Comes last because the setters use the defaults and may call the callback. Edits.SendOffset is
  // still -1 here, so the constructor's offset stays and is copied into the edit.
  row->ApplyEdits();
  return row;
}

void TFramePGNOptions::ApplyEdits() {
  // An edit out of range keeps the field as it is; the set below then finds the edit different and has the
  // owner show the value in use.
  const double source = Edits.Source, priority = Edits.Priority, delay = Edits.SendDelay, offset = Edits.SendOffset;
  // Handing the current source back changes no link, but still lets SetSource compare it with the
  // edit: 300 typed over 5 keeps 5 and notifies.
  SetSource(WholeIn(source, 0, PGNRowMaxSource) ? static_cast<uint8_t>(source) : FSource.load());
  SetPriority(WholeIn(priority, 0, PGNRowMaxPriority) ? static_cast<uint8_t>(priority) : FPriority.load());
  if (delay <= PGNRowMaxSendDelay)  // (a negative period gives the default one)
    SetSendDelay(delay);
  else
    NotifyChange(TPGNOptionChange::PGNoc_SendPeriod);
  // NaN fails both tests and ends in the notice. A negative offset is answered by writing the edit
  // directly, with no notice.
  if (offset >= 0 && offset <= PGNRowMaxSendOffset)
    SetSendOffset(offset);
  else if (offset < 0)
    Edits.SendOffset = FSendOffset.load();
  else
    NotifyChange(TPGNOptionChange::PGNoc_SendOffset);
  // The count is tested under the lock, so a bus value cannot arrive between the test and the
  // store and be overwritten by the older edit.
  std::lock_guard g(FOptionalLock);
  if (FOptionalUnshown == 0) FOptional = Edits.Optional.load();
}

void TFramePGNOptions::ApplyOption(TPGNOptionChange Change) {
  switch (Change) {
    case TPGNOptionChange::PGNoc_Source:
      Edits.Source = FSource.load();
      break;
    case TPGNOptionChange::PGNoc_Priority:
      Edits.Priority = FPriority.load();
      break;
    case TPGNOptionChange::PGNoc_SendPeriod:
      Edits.SendDelay = FSendDelay.load();
      break;
    case TPGNOptionChange::PGNoc_SendOffset:
      Edits.SendOffset = FSendOffset.load();
      break;
  }
  if (OnOptionApplied) OnOptionApplied(Change);
}

void TFramePGNOptions::ResetPriorityAndDelay() {
  // The edits are written before the setters run, so the setters find no difference and send no
  // notice.
  Edits.SendDelay = FDefSendDelay;
  Edits.Priority = FDefPriority.load();
  SetSendDelay(FDefSendDelay);
  SetPriority(FDefPriority);
}

void TFramePGNOptions::UseOptional(const std::string& AName, const std::string& AHint, double val, double min,
                                   double max, int32_t desim) {
  FOptionalEdit = {true, "Edit" + MakeSafeName(AName, 7), AHint, min, max, desim};
  std::lock_guard g(FOptionalLock);
  FOptional = val;
  Edits.Optional = val;
}

bool TFramePGNOptions::GetOptionalRange(double& Min, double& Max) const {
  // Equal limits mean no range; Min and Max are then left untouched.
  if (!FOptionalEdit.Used || FOptionalEdit.Min == FOptionalEdit.Max) return false;
  Min = FOptionalEdit.Min;
  Max = FOptionalEdit.Max;
  return true;
}

// With a range of 0 to 10 and no decimals, 11 and 2.5 are refused and 7 is taken; with one decimal
// 2.5 passes.
bool TFramePGNOptions::AcceptsOptionalValue(double val) const {
  if (!std::isfinite(val)) return false;
  if (!FOptionalEdit.Used) return true;
  double min = 0, max = 0;
  if (GetOptionalRange(min, max) && (val < min || val > max)) return false;
  return FOptionalEdit.Desim != 0 || val == std::floor(val);
}

void TFramePGNOptions::SetOptionalValue(double val) {
  if (!AcceptsOptionalValue(val)) return;
  // The notice runs with this lock held, so it must not call SetOptionalValue or
  // OptionalValueShown itself: the mutex is not recursive and the thread would block.
  std::lock_guard g(FOptionalLock);
  FOptional = val;
  Edits.Optional = val;
  if (FOnOptionalValueSet) {
    ++FOptionalUnshown;
    FOnOptionalValueSet();
  }
}

void TFramePGNOptions::SetOnOptionalValueSet(std::function<void()> val) {
  std::lock_guard g(FOptionalLock);
  FOnOptionalValueSet = std::move(val);
  FOptionalUnshown = 0;
}

void TFramePGNOptions::OptionalValueShown() {
  std::lock_guard g(FOptionalLock);
  // An answer to a notice already forgotten finds zero here; a negative count would stop
  // ApplyEdits from taking the optional value.
  if (FOptionalUnshown > 0) --FOptionalUnshown;
}

void* TFramePGNOptions::LinkObject(int32_t Index) const {
  return Index >= 0 && static_cast<size_t>(Index) < FLinkObjects.size() ? FLinkObjects[static_cast<size_t>(Index)]
                                                                        : nullptr;
}

void TFramePGNOptions::NotifyChange(TPGNOptionChange Change) {
  if (FOnOptionChange) FOnOptionChange(*this, Change);
}

void TFramePGNOptions::SetSource(uint8_t val) {
  // The exchange stores and compares in one step, so an unchanged address causes no relinking.
  if (FSource.exchange(val) != val) {
    if (TN2kSimulatorDevices* devices = N2kSimulatorDevices()) devices->LinkPGNHandlerToDeviceBySource(val, this);
  }
  if (Edits.Source != static_cast<double>(val)) NotifyChange(TPGNOptionChange::PGNoc_Source);
}

void TFramePGNOptions::SetPriority(uint8_t val) {
  FPriority = val;
  if (Edits.Priority != static_cast<double>(val)) NotifyChange(TPGNOptionChange::PGNoc_Priority);
}

void TFramePGNOptions::SetSendDelay(double val) {
  // Zero is kept and means no periodic sending; a negative period or NaN selects the default.
  FSendDelay = val >= 0 ? val : FDefSendDelay;
  // Drops the old due time, so the next pass lays a schedule with the new period before anything
  // is sent.
  FNextSend = -1;
  if (Edits.SendDelay != FSendDelay.load()) NotifyChange(TPGNOptionChange::PGNoc_SendPeriod);
}

void TFramePGNOptions::SetSendOffset(double val) {
  FSendOffset = val >= 0 ? val : FDefSendOffset;
  FNextSend = -1;
  if (Edits.SendOffset != FSendOffset.load()) NotifyChange(TPGNOptionChange::PGNoc_SendOffset);
}

bool TFramePGNOptions::HasPreparedMessage() const {
  std::lock_guard g(PGNFrameLock());
  return FMessageToSend != nullptr;
}

double TFramePGNOptions::InitNextSend(double Elapsed) {
  const double p = FSendDelay;
  FNextSend = p > 0 ? NextSlot(Elapsed, p, FSendOffset) : Elapsed + 1000;
  return FNextSend;
}

double TFramePGNOptions::SetNextSend(bool UseTime, double Elapsed) {
  if (UseTime) FNextSend = Elapsed;
  const double p = FSendDelay;
  if (p <= 0) return Elapsed + 1000;
  // Counts from the previous due time, so lateness does not add up: due at 10 with period 1 and
  // served at 10.3, the next is 11, not 11.3. If that has passed too, the missed times are skipped
  // rather than sent in a burst.
  FNextSend = AddPeriod(FNextSend, p);
  if (Elapsed > FNextSend) InitNextSend(Elapsed);
  return FNextSend;
}

bool TFramePGNOptions::DeviceAllowsSending() const {
  TN2kSimulatorDevice* device = FDevice.load();
  return device == nullptr || (device->Enabled() && device->ReadyToSend());
}

IRawMessagePtr TFramePGNOptions::BuildMessage(uint8_t Destination) const {
  IRawMessagePtr msg;
  if (FSource > PGNRowMaxSource) return msg;
  // MessageOut takes precedence over the callback; the result stays empty when neither fills it.
  if (MessageOut)
    msg = MessageOut->GetMessage(FSource, Destination, FPriority);
  else if (FOnBuildMessage)
    FOnBuildMessage(const_cast<TFramePGNOptions&>(*this), FSource, msg, FPGN64, FPriority, Destination);
  return msg;
}

void TFramePGNOptions::SetMessageToSend(IRawMessagePtr msg) {
  std::lock_guard g(PGNFrameLock());
  FMessageToSend = std::move(msg);
  FUpdateMessageTosend = false;
}

bool TFramePGNOptions::BuildMessageToSend(double Elapsed) {
  if (!FPGNEnabled || FSendDelay <= 0 || FNextSend <= 0 || !DeviceAllowsSending()) {
    // SendBuildedMessage does not check the enable box or the device, so a message left here would
    // still go out.
    SetMessageToSend(nullptr);
    return false;
  }
  bool needed;
  {
    // The lock ends before the build, because SetMessageToSend takes the same mutex.
    std::lock_guard g(PGNFrameLock());
    needed = !FMessageToSend || FUpdateMessageTosend;
  }
  // A build that gives nothing leaves nothing to send: the message prepared for the last due time was built
  // from values (a source, a satellite sky) that may no longer hold.
  if (needed && FNextSend <= Elapsed) SetMessageToSend(BuildMessage(255));
  // True means a message is held, not that it is due: the last one stays after sending until the
  // next due time replaces it.
  return HasPreparedMessage();
}

double TFramePGNOptions::SendBuildedMessage(double Elapsed) {
  const double due = FSendDelay == 0 ? Elapsed + 1000 : FNextSend.load();
  if (due > Elapsed) return due;
  if (FNextSend > 0) {
    IRawMessagePtr copy;
    {
      std::lock_guard g(PGNFrameLock());
      // A copy is sent after the lock is released, and the flag makes the next due time build
      // afresh.
      if (FMessageToSend) copy = FMessageToSend->CopyMessage();
      FUpdateMessageTosend = true;
    }
    if (copy) SendN2kMessage(copy);
  }
  // The schedule moves on even when no message was there to send.
  return SetNextSend(false, Elapsed);
}

double TFramePGNOptions::SendMessage(bool Force, double Elapsed) {
  if (Force) {
    SendMessage(uint8_t{255});
    return FNextSend;
  }
  if (FNextSend > Elapsed) return FNextSend;
  if (FNextSend > 0) SendMessage(uint8_t{255});
  return SetNextSend(false, Elapsed);
}

// Builds its own message and leaves the prepared one and FNextSend alone, so answering a request
// does not disturb the periodic sending.
void TFramePGNOptions::SendMessage(uint8_t Destination) {
  if (!FPGNEnabled || !DeviceAllowsSending()) return;
  if (IRawMessagePtr msg = BuildMessage(Destination)) SendN2kMessage(msg);
}

}  // namespace tidewell
