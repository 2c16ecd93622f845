/*
 * Matches received alert messages to open alert windows by identity and queues those no window
 * claims until the GUI thread makes windows for them. A window state keeps the latest alert and
 * its texts; its update compares the status with the one shown last and asks the sender for the
 * text after a change. The list lock is taken before a window's lock, never the other way round.
 * Messages are sent and windows created with neither lock held. Handler address 255 turns
 * dispatching off.
 */
#include "node/alert_windows.h"

#include "messages/n2k_node_services.h"
#include "node/n2k_simulator_device.h"
#include "node/n2k_simulator_devices.h"

#include <algorithm>

namespace tidewell {
namespace {

bool IsN2kOf(const TN2kMessage& Msg, uint32_t PGN) { return Msg.Ready() && !Msg.IsRawCAN() && Msg.PGN() == PGN; }

// Null when the copy turns out not to be a TN2kMessage.
TN2kMessagePtr CopyOf(const TN2kMessage& Msg) {
  std::shared_ptr<TRawMessage> copy;
  Msg.CopyTo(copy);
  return std::dynamic_pointer_cast<TN2kMessage>(copy);
}

// A status field of Bits bits; all bits set (not available) reads 255.
uint8_t StatusField(const TN2kMessage& Msg, uint32_t Field, unsigned Bits) {
  // With Bits = 4 the mask is 15: a raw 15 becomes 255, a raw 3 stays 3. Bits must stay below 32
  // for the shift to be defined.
  const uint32_t mask = (uint32_t{1} << Bits) - 1;
  const uint32_t v = Msg.GetFieldAsMaskedUint(Field, 0) & mask;
  return v == mask ? 255 : static_cast<uint8_t>(v);
}

// Unlike StatusField this keeps the raw bits, so a value echoed to the sender is not remapped.
uint8_t ByteField(const TN2kMessage& Msg, uint32_t Field) {
  return static_cast<uint8_t>(Msg.GetFieldAsMaskedUint(Field, 0) & 0xFF);
}

class TNodeAlertHandler : public IAlertHandlerNode {
 public:
  uint8_t HandlerSource() const override {
    const TN2kSimulatorDevices* d = N2kSimulatorDevices();
    return d ? d->AlertHandlerSource() : 255;
  }
  bool IsDeviceEnabled(uint8_t Source) const override {
    const TN2kSimulatorDevices* d = N2kSimulatorDevices();
    return d && d->IsDeviceEnabled(Source);
  }
  uint64_t DeviceName(uint8_t Source) const override {
    const TN2kSimulatorDevices* d = N2kSimulatorDevices();
    auto dev = d ? d->DeviceBySource(Source) : nullptr;
    return dev ? dev->GetNAME() : ~uint64_t{0};
  }
  // Addresses 254 (null) and 255 (global) belong to no single device, so they are refused before
  // the lookup.
  bool DeviceMaySend(uint8_t Source) const override {
    const TN2kSimulatorDevices* d = N2kSimulatorDevices();
    if (!d || Source >= 254) return false;
    auto dev = d->DeviceBySource(Source);
    return dev && d->IsDeviceEnabled(Source) && dev->ReadyToSend();
  }
  void Send(const TN2kMessagePtr& Msg) override { SendN2kMessage(Msg); }
};

}  // namespace

// Threshold status and state are not compared either, so an alert that changes state still finds
// its window.
bool IsSameAlert(const TN2kMessage& A, const TN2kMessage& B) {
  for (uint32_t f = 2; f <= 9; ++f)
    if (!A.CompareField(B, f, false)) return false;
  return true;
}

TAlertStatus ReadAlertStatus(const TN2kMessage& Alert) {
  // Type and threshold status are 4 bits wide, the state 8.
  return {StatusField(Alert, 1, 4), StatusField(Alert, 19, 4), StatusField(Alert, 21, 8)};
}

std::string ComposedAlertText(const TN2kMessage& Alert) {
  return Alert.GetFieldAsStr(5) + " " + Alert.GetFieldAsStr(2) + " " + Alert.GetFieldAsStr(1) + " from " +
         Alert.GetFieldAsStr(3) + "/" + Alert.GetFieldAsStr(4);
}

std::string AlertDescription(const TN2kMessage& Alert) {
  std::string s;
  for (uint32_t f = 1; f <= 9; ++f) {
    if (f > 1) s += ", ";
    s += Alert.GetFieldAsStr(f);
  }
  return s;
}

TN2kMessagePtr BuildAlertResponse(const TN2kMessage& Alert, uint8_t HandlerSource, uint64_t AckName,
                                  TAlertCommand Command) {
  auto m = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  m->StartMsg(HandlerSource, 255, 2, N2kPGNAlertResponse);
  // Two 4-bit fields share this byte, field 1 in the low half: field 1 = 2 and field 2 = 5 give
  // 0x52. The cast drops what the shift moves past bit 7.
  m->AddByte(static_cast<uint8_t>((ByteField(Alert, 1) & 0x0F) | (ByteField(Alert, 2) << 4)));
  m->AddByte(ByteField(Alert, 3));
  m->AddByte(ByteField(Alert, 4));
  m->Add2ByteUInt(static_cast<uint16_t>(Alert.GetFieldAsMaskedUint(5, 0) & 0xFFFF));
  m->Add8ByteUInt(Alert.GetFieldAsUint64(6));
  m->AddByte(ByteField(Alert, 7));
  m->AddByte(ByteField(Alert, 8));
  m->AddByte(ByteField(Alert, 9));
  m->Add8ByteUInt(AckName);
  // The command takes the low two bits and the six above are set: Acknowledge gives 0xFC,
  // TemporarySilence 0xFD.
  m->AddByte(static_cast<uint8_t>((static_cast<uint8_t>(Command) & 3) | 0xFC));
  m->EndMsg();
  return m;
}

TN2kMessagePtr BuildAlertTextRequest(const TN2kMessage& Alert, uint8_t Source) {
  auto m = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  m->StartMsg(Source, Alert.Source(), 3, N2kPGNGroupFunction);
  // Function code 0 makes the group function a request; the interval and offset below, all bits
  // set, ask for no particular timing.
  m->AddByte(0);
  m->Add3ByteUInt(N2kPGNAlertText);
  m->Add4ByteUInt(0xFFFFFFFF);
  m->Add2ByteUInt(0xFFFF);
  // The number of pairs, which must equal the passes of the loop below (fields 2 to 9).
  m->AddByte(8);
  for (uint32_t f = 2; f <= 9; ++f) {
    // A pair is the field number and then the value in that field's own width, without padding:
    // two bytes for field 5, eight for field 6, one for the others. The eight pairs take 24 bytes.
    m->AddByte(static_cast<uint8_t>(f));
    if (f == 5) m->Add2ByteUInt(static_cast<uint16_t>(Alert.GetFieldAsMaskedUint(5, 0) & 0xFFFF));
    else if (f == 6) m->Add8ByteUInt(Alert.GetFieldAsUint64(6));
    else m->AddByte(ByteField(Alert, f));
  }
  m->EndMsg();
  return m;
}

IAlertHandlerNode& NodeAlertHandler() {
  static TNodeAlertHandler handler;
  return handler;
}

// ---- TAlertWindowState

TAlertWindowState::TAlertWindowState(TN2kMessagePtr Alert) {
  // Anything but a 126983 leaves the state without an alert, and it stays so, since HandleAlert
  // needs one to compare with.
  if (Alert && IsN2kOf(*Alert, N2kPGNAlert)) FAlert = std::move(Alert);
}

bool TAlertWindowState::HandleAlert(const TN2kMessage& Msg) {
  if (!IsN2kOf(Msg, N2kPGNAlert)) return false;
  std::lock_guard g(FLock);
  if (!FAlert || !IsSameAlert(*FAlert, Msg)) return false;
  // The pointer is replaced and the old message left untouched, so whoever got it from Alert() can
  // go on reading it without the lock.
  FAlert = CopyOf(Msg);
  return FAlert != nullptr;
}

bool TAlertWindowState::HandleAlertText(const TN2kMessage& Msg) {
  if (!IsN2kOf(Msg, N2kPGNAlertText)) return false;
  std::lock_guard g(FLock);
  if (!FAlert || !IsSameAlert(*FAlert, Msg)) return false;
  // Read through the PGN definition: the two texts follow the fixed fields 1 to 10, the location after the
  // description, at whatever length the description has.
  FText = Msg.GetFieldAsStr(11);
  FLocation = Msg.GetFieldAsStr(12);
  return true;
}

TAlertWindowState::TUpdate TAlertWindowState::Update(IAlertHandlerNode& Node) {
  TUpdate u;
  TN2kMessagePtr request;
  {
    std::lock_guard g(FLock);
    if (!FAlert) return u;
    u.HasAlert = true;
    u.Status = ReadAlertStatus(*FAlert);
    // Both comparisons need the status shown before, so they come ahead of the assignment to
    // FShown.
    u.StateChanged = u.Status.State != FShown.State;
    u.StatusChanged = !(u.Status == FShown);
    if (u.StatusChanged) {
      // A text already received is kept; the composed one only fills the gap until HandleAlertText
      // overwrites it.
      if (FText.empty()) FText = ComposedAlertText(*FAlert);
      FShown = u.Status;
      FRequestPending = true;
    }
    // The request goes out from the handler's own address, never from an address some other device holds.
    // While that device may not send yet, the request waits for a later update instead of being lost.
    const uint8_t src = Node.HandlerSource();
    if (FRequestPending && src != 255 && Node.DeviceMaySend(src)) {
      request = BuildAlertTextRequest(*FAlert, src);
      // Several status changes while the device could not send end in one request.
      FRequestPending = false;
    }
    u.Text = FText;
    u.Location = FLocation;
    u.AutoCloseMs = (u.Status.State == 0 || u.Status.State == 1) ? 10000 : 40000;
  }
  // Sent after the lock is released, so a Send that leads back into this state does not block on
  // its own mutex.
  if (request) Node.Send(request);
  return u;
}

bool TAlertWindowState::ShowAgain(const TUpdate& U, bool Visible, double NowSeconds) const {
  std::lock_guard g(FLock);
  if (!U.HasAlert || FHiddenPermanently || Visible) return false;
  // NowSeconds must come from the clock given to HideTemporary. Hidden at 100, the window returns
  // after 130, or earlier on a state change; the initial -1e300 lets a window that was never
  // hidden pass at once.
  return NowSeconds - FHiddenAt > 30.0 || U.StateChanged;
}

bool TAlertWindowState::Respond(IAlertHandlerNode& Node, TAlertCommand Command) {
  TN2kMessagePtr alert = Alert();
  if (!alert) return false;
  const uint8_t src = Node.HandlerSource();
  Node.Send(BuildAlertResponse(*alert, src, Node.DeviceName(src), Command));
  return true;
}

TN2kMessagePtr TAlertWindowState::Alert() const {
  std::lock_guard g(FLock);
  return FAlert;
}

std::string TAlertWindowState::Description() const {
  TN2kMessagePtr a = Alert();
  return a ? AlertDescription(*a) : std::string{};
}

// ---- TAlertWindowList

void TAlertWindowList::SetNewAlertCallback(std::function<void()> Callback) {
  std::lock_guard g(FLock);
  FCallback = std::move(Callback);
}

void TAlertWindowList::DispatchReceivedAlert(const TN2kMessage& Msg) {
  if (FNode.HandlerSource() == 255 || !IsN2kOf(Msg, N2kPGNAlert)) return;
  std::function<void()> callback;
  {
    std::lock_guard g(FLock);
    // HandleAlert and PostUpdate run under the list lock, so neither may call back into the list.
    for (const auto& w : FWindows) {
      if (w->State().HandleAlert(Msg)) {
        w->PostUpdate();
        return;
      }
    }
    if (TN2kMessagePtr copy = CopyOf(Msg)) FPending.push_back(std::move(copy));
    // Copied under the lock and called after it, so the callback may use the list.
    callback = FCallback;
  }
  if (callback) callback();
}

// A text that no open window matches is dropped, even if its alert is still queued; the window
// made later requests it through Update.
void TAlertWindowList::DispatchReceivedAlertText(const TN2kMessage& Msg) {
  if (FNode.HandlerSource() == 255 || !IsN2kOf(Msg, N2kPGNAlertText)) return;
  std::lock_guard g(FLock);
  for (const auto& w : FWindows) {
    if (w->State().HandleAlertText(Msg)) {
      w->PostUpdate();
      return;
    }
  }
}

// Repeated while alerts remain: the oldest is taken; with alert handling off or the handler device disabled the
// pass ends (that alert is dropped, the rest stay); an open window may take it; else a new window is made and
// put at the front.
void TAlertWindowList::CreatePendingAlertWindows(
    const std::function<std::shared_ptr<IAlertWindow>(TN2kMessagePtr)>& Create) {
  for (;;) {
    TN2kMessagePtr alert;
    {
      std::lock_guard g(FLock);
      if (FPending.empty()) return;
      alert = FPending.front();
      FPending.pop_front();
    }
    const uint8_t src = FNode.HandlerSource();
    if (src == 255 || !FNode.IsDeviceEnabled(src)) return;
    {
      // The queue can hold the same alert twice: the first makes a window, the second then updates
      // it here.
      std::lock_guard g(FLock);
      bool taken = false;
      for (const auto& w : FWindows) {
        if (w->State().HandleAlert(*alert)) {
          w->PostUpdate();
          taken = true;
          break;
        }
      }
      if (taken) continue;
    }
    // Create runs unlocked. A repeat of this alert arriving meanwhile finds no window, is queued,
    // and is met by a later pass of this loop.
    std::shared_ptr<IAlertWindow> w = Create(alert);
    // Without a window the alert is dropped, and the next one gets its turn.
    if (!w) continue;
    std::lock_guard g(FLock);
    FWindows.insert(FWindows.begin(), std::move(w));
  }
}

bool TAlertWindowList::HasAlertWindows() const {
  std::lock_guard g(FLock);
  return !FWindows.empty();
}

size_t TAlertWindowList::PendingCount() const {
  std::lock_guard g(FLock);
  return FPending.size();
}

// A copy, so callers can walk it without the lock, and its windows stay alive even if removed
// meanwhile.
std::vector<std::shared_ptr<IAlertWindow>> TAlertWindowList::Windows() const {
  std::lock_guard g(FLock);
  return FWindows;
}

void TAlertWindowList::Remove(const IAlertWindow* Window) {
  std::lock_guard g(FLock);
  // The list may hold the last reference, so a window's destructor can run under the lock and must
  // not call the list.
  std::erase_if(FWindows, [Window](const auto& w) { return w.get() == Window; });
}

// The pointer is only compared, never followed, so it may belong to a window already freed.
bool TAlertWindowList::Contains(const IAlertWindow* Window) const {
  std::lock_guard g(FLock);
  return std::any_of(FWindows.begin(), FWindows.end(), [Window](const auto& w) { return w.get() == Window; });
}

}  // namespace tidewell
