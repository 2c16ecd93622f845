/*
 * Keeps one process-wide dispatcher and calls it under a shared lock, so replacing it waits for a
 * dispatch running on another thread.
 */
#include "node/receive_dispatch.h"

namespace tidewell {

namespace {

// Guarded by ReceiveDispatchLock.
TReceivedN2kMessageDispatcher& Dispatcher() {
  static TReceivedN2kMessageDispatcher dispatcher;
  return dispatcher;
}

}  // namespace

std::recursive_mutex& ReceiveDispatchLock() {
  // Recursive, because a dispatcher may take this lock again on the same thread.
  static std::recursive_mutex lock;
  return lock;
}

void SetReceivedN2kMessageDispatcher(TReceivedN2kMessageDispatcher ADispatcher) {
  std::lock_guard lock(ReceiveDispatchLock());
  Dispatcher() = std::move(ADispatcher);
}

void DispatchReceivedN2kMessage(const IRawMessagePtr& Msg, bool ListenOnly) {
  std::lock_guard lock(ReceiveDispatchLock());
  if (Dispatcher()) Dispatcher()(Msg, ListenOnly);
}

}  // namespace tidewell
