/*
 * Runs a serial port from a dedicated thread while other threads queue bytes, change settings or
 * close it. Items pass from AddItem through the queue and PopItem to WriteCurrent; received bytes
 * pass from ReadAvailable to the callback. InitLock covers the port and its settings, DataLock the
 * queue and rates, and code needing both takes InitLock first. Every open and close changes
 * FGeneration, by which the port thread recognises results and half-written items of an earlier
 * connection. The events wake it from its waits when there is work, a changed port or a request to
 * end.
 */
#include "node/com_send_thread.h"

#include "platform/thread_priority.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace tidewell {

namespace {

constexpr size_t ReadBufferSize = 2000;
constexpr int LoopTimeoutMs = 250;
// While a reopen is pending, the thread checks this often whether ReopenInterval has passed, so an
// attempt starts at most about this long after it is due.
constexpr int ClosedPollMs = 100;

std::atomic<uint32_t> NextThreadNumber{1};

std::string EventName(const char* prefix, uint32_t number) {
  return std::string(prefix) + std::to_string(number);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TDataBuffer

TDataBuffer::TDataBuffer() : Random(std::random_device{}()) {}

void TDataBuffer::Add(std::unique_ptr<TSendData> Item) {
  DropWhenFull();
  DataBuffer.push_back(std::move(Item));
}

bool TDataBuffer::Get(std::unique_ptr<TSendData>& Item) {
  if (DataBuffer.empty()) return false;
  Item = std::move(DataBuffer.front());
  DataBuffer.pop_front();
  return true;
}

// With the default MaxCount of 500, an add at 500 items drops nothing and leaves 501. The next add
// finds 501, removes one of positions 0 to 165 and ends at 501 again. A MaxCount below 3 gives no
// third to choose from, so the front item goes.
void TDataBuffer::DropWhenFull() {
  if (Count() <= MaxCount) return;
  const int32_t oldest = MaxCount / 3;
  if (oldest <= 0) {
    DataBuffer.pop_front();
    return;
  }
  std::uniform_int_distribution<int32_t> pick(0, oldest - 1);
  DataBuffer.erase(DataBuffer.begin() + pick(Random));
}

// ---------------------------------------------------------------------------------------------------------
// TComSendThread

TComSendThread::TComSendThread()
    : FThreadNumber(NextThreadNumber++),
      TerminateEvent(EventName("Event_Terminate_", FThreadNumber)),
      NewItemEvent(EventName("Event_ComSend_", FThreadNumber)),
      WaitOverlappedEvent(EventName("Event_ComWait_", FThreadNumber)),
      ReadBuffer(ReadBufferSize) {}

// The thread uses the members of this object, so it has to be joined before they are destroyed.
TComSendThread::~TComSendThread() {
  Release();
  TerminateAndWaitEnd();
}

std::string TComSendThread::PortName() const {
  std::lock_guard lock(InitLock);
  return FPortName;
}

int32_t TComSendThread::BaudRate() const {
  std::lock_guard lock(InitLock);
  return FBaudRate;
}

std::string TComSendThread::LastError() const {
  std::lock_guard lock(InitLock);
  return FLastError;
}

// False also while a failed port waits to be reopened.
bool TComSendThread::IsComOpen() const {
  std::lock_guard lock(InitLock);
  return FPort.IsOpen();
}

// The caller holds InitLock. TerminateAndWaitEnd sets FTerminated under the same lock, so no
// thread can start after termination was requested.
void TComSendThread::StartThreadLocked() {
  if (FStarted || FTerminated) return;
  FStarted = true;
  FThread = std::thread([this] { Execute(); });
}

bool TComSendThread::Initialize(std::string& ErrorMsg) {
  std::lock_guard lock(InitLock);
  return InitializeLocked(ErrorMsg);
}

bool TComSendThread::InitializeLocked(std::string& ErrorMsg) {
  // A pending reopen is cancelled too, so a failure below leaves the port closed with no retries.
  // Only a port that has opened once is reopened automatically.
  if (FPort.IsOpen() || FReopenWanted) ReleaseLocked();
  if (FPortName.empty()) return false;
  std::string text;
  const TSerialOpenResult r = FPort.Open(FPortName, FBaudRate, text);
  bool ok = r == TSerialOpenResult::Ok;
  if (r == TSerialOpenResult::OpenFailed) ErrorMsg = text;
  if (r == TSerialOpenResult::SettingsFailed) ErrorMsg = "Failed to set com port state. System reports: " + text;
  if (ok) {
    ++FGeneration;
    FReopenWanted = true;
    FLastError.clear();
    FTotalSend = 0;
    FTotalRead = 0;
    // Wakes a thread sleeping in its closed-port wait, so it serves the new port without waiting
    // out ClosedPollMs.
    WaitOverlappedEvent.Set();
  }
  StartThreadLocked();
  return ok;
}

void TComSendThread::Release() {
  std::lock_guard lock(InitLock);
  ReleaseLocked();
}

void TComSendThread::ReleaseLocked() {
  ClearQueue();
  FPort.Close();
  ++FGeneration;
  FReopenWanted = false;
  FLastError.clear();
  // Catches an item whose AddItem passed its open check before this lock was taken and reached the
  // queue after the first clear. It also wakes the port thread now that the port's state has
  // changed.
  ClearQueue();
}

bool TComSendThread::SetPortSettings(const std::string& APortName, int32_t ABaudRate, std::string& ErrorMsg) {
  ErrorMsg.clear();
  std::lock_guard lock(InitLock);
  if (APortName == FPortName && ABaudRate == FBaudRate) return true;
  // A port waiting to be reopened after a failure counts as open: it is reopened with the new settings.
  const bool wasOpen = FPort.IsOpen() || FReopenWanted;
  ReleaseLocked();
  FPortName = APortName;
  FBaudRate = ABaudRate;
  const bool ok = wasOpen ? InitializeLocked(ErrorMsg) : true;
  if (ok) {
    std::lock_guard data(DataLock);
    Watch.Reset();
  }
  return ok;
}

void TComSendThread::AddItem(std::string_view Text) {
  AddItem(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Text.data()), Text.size()));
}

void TComSendThread::AddItem(std::span<const uint8_t> Bytes) {
  if (Bytes.empty()) return;
  {
    std::lock_guard lock(InitLock);
    if (!FPort.IsOpen()) return;
  }
  {
    std::lock_guard data(DataLock);
    DataBuffer.Add(Bytes);
  }
  // Set once the lock is free: the woken port thread takes the item under that lock, and woken while the caller
  // (the GUI thread's send pass) still held it, it only went back to sleep until the caller woke it once more.
  // PopItem resets the event before it takes, so an item is never left without a set event.
  NewItemEvent.Set();
}

void TComSendThread::AddItem(std::span<const uint8_t> Bytes, size_t Len) {
  AddItem(Bytes.first(std::min(Len, Bytes.size())));
}

int32_t TComSendThread::BufferedItems() const {
  std::lock_guard data(DataLock);
  return DataBuffer.Count();
}

bool TComSendThread::OutputQueueFull() const {
  std::lock_guard data(DataLock);
  // Exactly MaxCount items is not yet full: with the default limit this turns true at 501.
  return DataBuffer.Count() > DataBuffer.MaxCount;
}

void TComSendThread::GetStatistics(TComStats& AComStats) const {
  std::lock_guard data(DataLock);
  AComStats = ComStats;
}

// Takes DataLock itself, so it must not be called with that lock held; holding InitLock is fine.
void TComSendThread::ClearQueue() {
  std::lock_guard data(DataLock);
  DataBuffer.Clear();
  WaitOverlappedEvent.Set();
}

int32_t TComSendThread::TerminateAndWaitEnd() {
  {
    std::lock_guard lock(InitLock);
    FTerminated = true;
  }
  TerminateEvent.Set();
  ClearQueue();
  if (!FStarted) return 0;
  // The join happens with no lock held, because the port thread needs both locks to finish its
  // pass. A call from the port thread itself, such as from the receive callback, skips the join,
  // since a thread cannot join itself.
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
  return 0;
}

std::unique_ptr<TSendData> TComSendThread::PopItem() {
  std::lock_guard data(DataLock);
  // Reset before taking, so that an item queued after this point sets the event again.
  NewItemEvent.Reset();
  std::unique_ptr<TSendData> item;
  if (DataBuffer.Get(item)) {
    // The rates count an item when it is taken from the queue, whereas FTotalSend counts bytes the
    // port has accepted.
    BytesSent += static_cast<int64_t>(item->Size());
    ++MsgSent;
  }
  return item;
}

void TComSendThread::ResetStatistics() {
  std::lock_guard data(DataLock);
  Watch.Reset();
  ComStats = {};
  BytesSent = MsgSent = BytesReceived = MsgReceived = 0;
}

void TComSendThread::UpdateStatistics() {
  std::lock_guard data(DataLock);
  const double elapsed = Watch.Elapsed();
  // The window closes on the first pass after one second, so dividing by the real elapsed time
  // matters: 3000 bytes in 1.25 s give 2400 per second.
  if (!(elapsed > 1.0)) return;
  Watch.Reset();
  ComStats.BytesSendPerSec = static_cast<double>(BytesSent) / elapsed;
  ComStats.MessagesSendPerSec = static_cast<double>(MsgSent) / elapsed;
  ComStats.BytesReceivedPerSec = static_cast<double>(BytesReceived) / elapsed;
  ComStats.MessagesReceivedPerSec = static_cast<double>(MsgReceived) / elapsed;
  BytesSent = MsgSent = BytesReceived = MsgReceived = 0;
}

// Runs on the port thread without InitLock held. FReopenWanted stays true, which is what makes
// Execute call TryReopen later.
void TComSendThread::PortFailed(uint64_t Generation, const std::string& Text) {
  {
    std::lock_guard lock(InitLock);
    if (Generation != FGeneration) return;  // closed or reopened meanwhile: not this port's failure
    FPort.Close();
    ++FGeneration;
    FLastError = Text;
    FNextReopen = SteadyClock::now() + ReopenInterval;
    // Items queued for the failed line would go out late or to another device: drop them.
    ClearQueue();
  }
  FCurrent.reset();
  FCurrentOffset = 0;
}

void TComSendThread::TryReopen() {
  std::lock_guard lock(InitLock);
  if (!FReopenWanted || FPort.IsOpen() || SteadyClock::now() < FNextReopen) return;
  std::string text;
  if (FPort.Open(FPortName, FBaudRate, text) == TSerialOpenResult::Ok) {
    ++FGeneration;
    FLastError.clear();
    FTotalSend = 0;
    FTotalRead = 0;
  } else {
    FLastError = "Reopening " + FPortName + " failed: " + text;
    FNextReopen = SteadyClock::now() + ReopenInterval;
  }
}

// After a hang-up, bytes still waiting are delivered first; only a read of 0 bytes then counts as
// the failure. The lock is released before the callback runs, so the callback may call methods
// that take it, such as AddItem.
void TComSendThread::ReadAvailable(uint64_t Generation, bool HangUpSeen) {
  for (;;) {
    ssize_t n = 0;
    std::string error;
    std::string name;
    {
      std::lock_guard lock(InitLock);
      if (Generation != FGeneration || !FPort.IsOpen()) return;
      n = FPort.Read(ReadBuffer, error);
      // A non-empty name marks the failure below. This works because an open port has a non-empty
      // name.
      if (n < 0 || (n == 0 && HangUpSeen)) name = FPortName;
    }
    if (n == 0 && HangUpSeen) error = std::strerror(EIO);
    if (!name.empty()) {
      // A hung-up line stays readable for ever; closing it is what keeps this thread from spinning.
      PortFailed(Generation, "Reading from " + name + " failed: " + error);
      return;
    }
    if (n == 0) return;
    FTotalRead += n;
    int32_t count = 0;
    if (FOnReceive) {
      try {
        FOnReceive(ReadBuffer, static_cast<uint32_t>(n), count);
      } catch (...) {
        // A decoder that throws loses that read, not the port.
      }
    }
    {
      std::lock_guard data(DataLock);
      BytesReceived += n;
      MsgReceived += count;
    }
    // A short read means the line was emptied, and poll reports later bytes. A full buffer of 2000
    // bytes may have left more behind, so it reads again.
    if (static_cast<size_t>(n) < ReadBuffer.size()) return;
  }
}

// Writes may be partial: if 60 of 100 bytes are accepted, the offset becomes 60 and the next write
// starts there. The lock is taken anew for each write, so the port can be closed in between, which
// the generation check detects.
void TComSendThread::WriteCurrent(uint64_t Generation) {
  while (FCurrent && FCurrentOffset < FCurrent->Size()) {
    ssize_t n = 0;
    std::string error;
    std::string name;
    {
      std::lock_guard lock(InitLock);
      if (Generation != FGeneration || !FPort.IsOpen()) return;
      n = FPort.Write(FCurrent->Bytes().subspan(FCurrentOffset), error);
      if (n < 0) name = FPortName;
    }
    if (n < 0) {
      PortFailed(Generation, "Writing to " + name + " failed: " + error);
      return;
    }
    if (n == 0) return;  // the line is full: wait until it takes more
    FCurrentOffset += static_cast<size_t>(n);
    FTotalSend += n;
  }
}

void TComSendThread::Execute() {
  SetCurrentThreadPriority(TThreadPriority::TimeCritical);
  // A value FGeneration does not start with, so the first pass resets the statistics.
  uint64_t seenGeneration = ~uint64_t{0};
  while (!FTerminated) {
    bool open = false;
    bool reopenWanted = false;
    uint64_t generation = 0;
    int fd = -1;
    {
      std::lock_guard lock(InitLock);
      open = FPort.IsOpen();
      reopenWanted = FReopenWanted;
      generation = FGeneration;
      fd = FPort.Fd();
    }
    if (generation != seenGeneration) {
      // Opened, closed or reopened: a half-written item belongs to the line that is gone.
      seenGeneration = generation;
      FCurrent.reset();
      FCurrentOffset = 0;
      ResetStatistics();
    }

    if (!open) {
      if (reopenWanted) TryReopen();
      TEvent* const events[] = {&TerminateEvent, &WaitOverlappedEvent};
      const int which = WaitForAny(events, ClosedPollMs);
      // The reset precedes the next look at the port's state, so a change made after it sets the
      // event again and is not missed.
      if (which == 1) WaitOverlappedEvent.Reset();
      continue;
    }

    if (!FCurrent || FCurrentOffset >= FCurrent->Size()) {
      FCurrent = PopItem();
      FCurrentOffset = 0;
      if (FCurrent) WriteCurrent(generation);
    }
    const bool writing = FCurrent && FCurrentOffset < FCurrent->Size();

    // POLLOUT is requested only with bytes left to write; an idle line is nearly always writable
    // and would make poll return at once on every pass.
    pollfd fds[4] = {{TerminateEvent.Fd(), POLLIN, 0},
                     {NewItemEvent.Fd(), POLLIN, 0},
                     {WaitOverlappedEvent.Fd(), POLLIN, 0},
                     {fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0}};
    // A finished item with more waiting: go round at once.
    const bool more = !writing && BufferedItems() > 0;
    // The timeout lets the statistics window close even when there is no traffic.
    const int r = poll(fds, 4, more ? 0 : LoopTimeoutMs);
    if (r < 0 && errno != EINTR) continue;
    if (fds[0].revents & POLLIN) break;
    if (fds[2].revents & POLLIN) WaitOverlappedEvent.Reset();
    const short portEvents = fds[3].revents;
    // The port may have been closed or reopened since fd was read. ReadAvailable and WriteCurrent
    // compare the generation under InitLock, so old poll results do not touch a newer connection.
    if (portEvents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))
      ReadAvailable(generation, (portEvents & (POLLHUP | POLLERR)) != 0);
    // A read failure just before may have cleared FCurrent; WriteCurrent then does nothing.
    if ((portEvents & POLLOUT) && writing) WriteCurrent(generation);
    UpdateStatistics();
  }
}

std::span<const std::string_view> BaudRateTexts() {
  return TSerialPort::BaudRateTexts();
}

// Only an exact table entry counts: "1200" gives 1200, while "01200" or "1200 " gives 4800, the
// rate a new port object also starts with.
int32_t BaudRateFromText(std::string_view Text) {
  for (std::string_view rate : BaudRateTexts())
    if (rate == Text) {
      int32_t value = 0;
      std::from_chars(rate.data(), rate.data() + rate.size(), value);
      return value;
    }
  return 4800;
}

}  // namespace tidewell
