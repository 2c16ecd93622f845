/*
 * Owns the sendable rows and ties them to the simulated devices, which hold plain pointers to
 * them. Changes reported by rows are queued under the row-list lock and announced through a
 * callback, then applied one at a time by ApplyNextOptionChange. Linking and unlinking touch both
 * the device's handler list and the row, so those paths take SimulatorDevicesLock before the
 * row-list lock. The installed list is published through an atomic pointer that does not own it.
 */
#include "node/n2k_pgn_options_list.h"

#include "node/n2k_simulator_device.h"
#include "node/n2k_simulator_devices.h"

#include <algorithm>
#include <atomic>

namespace tidewell {

namespace {
std::atomic<TN2kPGNOptionsList*> gList{nullptr};
}

void SetN2kPGNOptionsList(TN2kPGNOptionsList* List) {
  gList = List;
}
TN2kPGNOptionsList* N2kPGNOptionsList() {
  return gList.load();
}

TN2kPGNOptionsList::TN2kPGNOptionsList() = default;

TN2kPGNOptionsList::~TN2kPGNOptionsList() {
  // A list that is not the installed one leaves the installed pointer alone.
  if (gList.load() == this) gList = nullptr;
  std::lock_guard d(SimulatorDevicesLock());
  std::lock_guard g(FDataLock);
  // The rows are freed after this body ends, so the devices must drop their plain pointers first.
  for (auto& row : FN2kPGNs)
    if (TN2kSimulatorDevice* device = row->Device()) device->RemovePGNHandler(row.get());
}

TFramePGNOptions* TN2kPGNOptionsList::AddN2kPGNOptions(const std::string& ADescription, int64_t ASource,
                                                       int64_t APriority, int64_t APGN, double ASendDelay,
                                                       TFramePGNBuildMessage ABuildMessage) {
  // Made (and linked to its device) before the list lock is taken: linking takes SimulatorDevicesLock.
  auto row = TFramePGNOptions::Create2(
      ADescription, static_cast<uint8_t>(ASource), static_cast<uint8_t>(APriority), static_cast<PGN64>(APGN),
      ASendDelay, std::move(ABuildMessage),
      [this](TFramePGNOptions& caller, TPGNOptionChange change) { QueuePGNOptionChange(caller, change); });
  TFramePGNOptions* result = row.get();
  std::lock_guard g(FDataLock);
  FN2kPGNs.push_back(std::move(row));
  return result;
}

TFramePGNOptions* TN2kPGNOptionsList::AppendN2kPGNOptions(std::unique_ptr<TFramePGNOptions> Row) {
  if (!Row) return nullptr;
  Row->SetOnOptionChange(
      [this](TFramePGNOptions& caller, TPGNOptionChange change) { QueuePGNOptionChange(caller, change); });
  TFramePGNOptions* result = Row.get();
  std::lock_guard g(FDataLock);
  // Membership in FUserRows is what later lets RemoveN2kPGNOptions take the row out; rows from
  // AddN2kPGNOptions never enter it.
  FUserRows.insert(result);
  FN2kPGNs.push_back(std::move(Row));
  return result;
}

bool TN2kPGNOptionsList::IsUserRow(const TFramePGNOptions* Row) const {
  std::lock_guard g(FDataLock);
  return Row && FUserRows.contains(Row);
}

bool TN2kPGNOptionsList::RemoveN2kPGNOptions(TFramePGNOptions* Row) {
  // Declared outside the locked block so that the row's destructor runs after both locks are
  // released.
  std::unique_ptr<TFramePGNOptions> removed;
  {
    std::lock_guard d(SimulatorDevicesLock());
    std::lock_guard g(FDataLock);
    // Row is looked up by address before it is dereferenced, so a pointer to a row no longer
    // listed is turned away without being read.
    if (!Row || !FUserRows.contains(Row)) return false;
    auto it = std::find_if(FN2kPGNs.begin(), FN2kPGNs.end(), [Row](const auto& r) { return r.get() == Row; });
    if (it == FN2kPGNs.end()) return false;
    if (TN2kSimulatorDevice* device = Row->Device()) device->RemovePGNHandler(Row);
    Row->SetDevice(nullptr);
    removed = std::move(*it);
    FN2kPGNs.erase(it);
    FUserRows.erase(Row);
    // Queued changes hold plain row pointers; one left behind would make ApplyNextOptionChange
    // call into a freed row.
    std::erase_if(FNotifications, [Row](const auto& n) { return n.FCaller == Row; });
  }
  // Freed outside the locks.
  return true;
}

int32_t TN2kPGNOptionsList::N2kPGNOptionsCount() const {
  std::lock_guard g(FDataLock);
  return static_cast<int32_t>(FN2kPGNs.size());
}

TFramePGNOptions* TN2kPGNOptionsList::N2kPGNOptions(int32_t i) const {
  // The lock is recursive, so a caller already holding DataLock, such as the sender, can call
  // this. To keep using the returned row while rows may be removed, the caller has to hold the
  // lock itself.
  std::lock_guard g(FDataLock);
  return i >= 0 && static_cast<size_t>(i) < FN2kPGNs.size() ? FN2kPGNs[static_cast<size_t>(i)].get() : nullptr;
}

void TN2kPGNOptionsList::QueuePGNOptionChange(TFramePGNOptions& ACaller, TPGNOptionChange AChangedOption) {
  {
    std::lock_guard g(FDataLock);
    FNotifications.push_back({&ACaller, AChangedOption});
  }
  // FCallbackLock is not recursive: a callback that queues another change or replaces itself from
  // inside the call would lock it twice.
  std::lock_guard c(FCallbackLock);
  if (FOnOptionChangeQueued) FOnOptionChangeQueued();
}

void TN2kPGNOptionsList::SetOnOptionChangeQueued(std::function<void()> Callback) {
  std::lock_guard c(FCallbackLock);
  FOnOptionChangeQueued = std::move(Callback);
}

bool TN2kPGNOptionsList::ApplyNextOptionChange() {
  std::lock_guard g(FDataLock);
  if (FNotifications.empty()) return false;
  const TPGNOptionChangeNotification n = FNotifications.front();
  FNotifications.pop_front();
  // Applied while the list lock is still held, so the row cannot be removed between leaving the
  // queue and this call.
  n.FCaller->ApplyOption(n.FChangedOption);
  return true;
}

size_t TN2kPGNOptionsList::PendingOptionChanges() const {
  std::lock_guard g(FDataLock);
  return FNotifications.size();
}

void TN2kPGNOptionsList::NotifySourceChanged() {
  std::lock_guard c(FCallbackLock);
  if (FOnSourceChanged) FOnSourceChanged();
}

void TN2kPGNOptionsList::SetOnSourceChanged(std::function<void()> Callback) {
  std::lock_guard c(FCallbackLock);
  FOnSourceChanged = std::move(Callback);
}

void TN2kPGNOptionsList::LinkRowsOfSource(TN2kSimulatorDevice* Device) {
  TN2kSimulatorDevices* devices = N2kSimulatorDevices();
  if (!Device || !devices) return;
  std::lock_guard d(SimulatorDevicesLock());
  std::lock_guard g(FDataLock);
  for (auto& row : FN2kPGNs)
    if (row->Source() == Device->Source()) devices->LinkPGNHandlerToDevice(Device, row.get());
}

void TN2kPGNOptionsList::UnlinkRowsOfDevice(TN2kSimulatorDevice* Device) {
  if (!Device) return;
  std::lock_guard d(SimulatorDevicesLock());
  std::lock_guard g(FDataLock);
  for (auto& row : FN2kPGNs)
    if (row->Device() == Device) {
      // Both directions of the link go together; otherwise the device would keep listing the row,
      // or the row would point at a device about to vanish.
      Device->RemovePGNHandler(row.get());
      row->SetDevice(nullptr);
    }
}

void TN2kPGNOptionsList::ApplyAllEdits() {
  TN2kSimulatorDevices* devices = N2kSimulatorDevices();
  std::lock_guard d(SimulatorDevicesLock());
  std::lock_guard g(FDataLock);
  for (auto& row : FN2kPGNs) {
    // Edits come first so that the link below uses the source the row has after them.
    row->ApplyEdits();
    if (devices) devices->LinkPGNHandlerToDeviceBySource(row->Source(), row.get());
  }
}

}  // namespace tidewell
