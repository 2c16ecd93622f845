#pragma once

// Every sendable PGN row of the program, in creation order, with the row-list lock the sender thread walks
// them under, the queue that carries option changes made by other threads back to the rows' edits, and the
// notice that a simulated device took a new address. The options window owns one and shows it.
//
// Lock order: the receive-dispatch lock, SimulatorDevicesLock, then PGNsLock, then PGNFrameLock; the callback lock
// is last (a callback only posts a notice). Every path here that needs both device and row locks takes
// SimulatorDevicesLock first.

#include "node/frame_pgn_options.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace tidewell {

class TN2kSimulatorDevice;

class TN2kPGNOptionsList {
 public:
  TN2kPGNOptionsList();
  ~TN2kPGNOptionsList();
  TN2kPGNOptionsList(const TN2kPGNOptionsList&) = delete;
  TN2kPGNOptionsList& operator=(const TN2kPGNOptionsList&) = delete;

  // A new row of the program's own (TFramePGNOptions::Create2 with QueuePGNOptionChange as its option-change
  // callback) appended to the list. The program keeps pointers to its rows (the sentences, the equipment, the
  // binary banks): such a row stays as long as the list. GUI thread.
  TFramePGNOptions* AddN2kPGNOptions(const std::string& ADescription, int64_t ASource, int64_t APriority, int64_t APGN,
                                     double ASendDelay, TFramePGNBuildMessage ABuildMessage);
  // Appends a row the user made (the user PGN row editor) with QueuePGNOptionChange as its option-change
  // callback. GUI thread.
  TFramePGNOptions* AppendN2kPGNOptions(std::unique_ptr<TFramePGNOptions> Row);
  // A row the user made, which the user may edit and remove; false for the program's own rows and for rows not
  // in the list.
  bool IsUserRow(const TFramePGNOptions* Row) const;
  // Takes a user row out of the list and off its device, and frees it; false (nothing changes) for the
  // program's own rows and rows not in the list. GUI thread.
  bool RemoveN2kPGNOptions(TFramePGNOptions* Row);
  int32_t N2kPGNOptionsCount() const;
  // The i-th row; null outside 0 .. count - 1.
  TFramePGNOptions* N2kPGNOptions(int32_t i) const;

  // The row-list lock: held by the sender while it visits a row, by the devices while they move rows.
  void PGNsLock() { FDataLock.lock(); }
  void PGNsRelease() { FDataLock.unlock(); }
  std::recursive_mutex& DataLock() { return FDataLock; }

  // Any thread: queues the change and calls OnOptionChangeQueued (the window posts itself a notice).
  void QueuePGNOptionChange(TFramePGNOptions& ACaller, TPGNOptionChange AChangedOption);
  // Setting a callback (nullptr to clear it, as a window does when it goes) waits for a call in progress.
  void SetOnOptionChangeQueued(std::function<void()> Callback);
  // GUI thread: the oldest queued change applied to its row's edit; false when none waits.
  bool ApplyNextOptionChange();
  size_t PendingOptionChanges() const;

  // Any thread: a simulated device took a new address; calls OnSourceChanged (the window refreshes later).
  void NotifySourceChanged();
  void SetOnSourceChanged(std::function<void()> Callback);

  // Every row whose source is the device's gets linked to it (a device added to the set).
  void LinkRowsOfSource(TN2kSimulatorDevice* Device);
  // Every row linked to the device loses the link (a device about to be removed).
  void UnlinkRowsOfDevice(TN2kSimulatorDevice* Device);
  // Every row applies its edits and is linked to the device at its source (OK of the options window, and
  // after the rows' settings were loaded).
  void ApplyAllEdits();

 private:
  struct TPGNOptionChangeNotification {
    TFramePGNOptions* FCaller;
    TPGNOptionChange FChangedOption;
  };

  mutable std::recursive_mutex FDataLock;
  // Held while a callback runs or is replaced: receive threads call them, the window's thread clears them.
  std::mutex FCallbackLock;
  std::function<void()> FOnOptionChangeQueued;
  std::function<void()> FOnSourceChanged;
  std::vector<std::unique_ptr<TFramePGNOptions>> FN2kPGNs;
  std::unordered_set<const TFramePGNOptions*> FUserRows;
  std::deque<TPGNOptionChangeNotification> FNotifications;
};

// The program's row list (null while none is installed). The object outlives its installation.
void SetN2kPGNOptionsList(TN2kPGNOptionsList* List);
TN2kPGNOptionsList* N2kPGNOptionsList();

}  // namespace tidewell
