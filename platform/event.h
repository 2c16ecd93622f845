#pragma once

// A manual-reset event: once set it stays set, waking every waiter, until someone resets it. It sits on an
// eventfd so that a thread can wait for events and for file descriptors (a serial line, a socket) in one
// poll, and wait for several events at once with the first in a given order winning.

#include <span>
#include <string>

namespace tidewell {

class TEvent {
 public:
  // Created non-signalled unless told otherwise. The name only tells events apart in diagnostics.
  explicit TEvent(std::string AName = {}, bool InitialState = false);
  ~TEvent();
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // Waits until the event is set or the time-out passes (a negative time-out waits for ever); true when set.
  bool Wait(int TimeoutMs) const;

  // Readable (POLLIN) exactly while the event is set; for polling together with other descriptors.
  int Fd() const { return FFd; }
  const std::string& Name() const { return FName; }

 private:
  int FFd = -1;
  std::string FName;
};

// Waits until one of the events is set or the time-out passes (negative: for ever). Returns the index of the
// first set event in the order given, -1 on a time-out. Events are not reset.
int WaitForAny(std::span<TEvent* const> Events, int TimeoutMs);

}  // namespace tidewell
