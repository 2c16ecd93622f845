#include "messages/message_clock.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tidewell {

namespace {

// The clock started on one process clock: its stopwatch and the UTC time read from that clock at the start.
struct TMessageClockState {
  explicit TMessageClockState(const IClock& clock)
      : On(&clock), Clock(0.0, clock), Start(UnixMillisecondsToDateTime(FloorMilliseconds(clock.UtcMicroseconds()))) {}

  static int64_t FloorMilliseconds(int64_t us) { return us / 1000 - (us % 1000 < 0 ? 1 : 0); }

  const IClock* On;
  TPerfStopWatch Clock;
  TDateTime Start;
};

std::atomic<const TMessageClockState*> gState{nullptr};
std::mutex gStartLock;

// Every clock started, kept until the process ends: a reader on another thread may still hold an earlier one.
// Never destroyed, so a reading after main (a static object's) still finds its clock.
std::vector<std::unique_ptr<const TMessageClockState>>& Started() {
  static auto* started = new std::vector<std::unique_ptr<const TMessageClockState>>();
  return *started;
}

const TMessageClockState& StartOn(const IClock& clock) {
  std::lock_guard lock(gStartLock);
  const TMessageClockState* s = gState.load(std::memory_order_acquire);
  if (s && s->On == &clock) return *s;
  Started().push_back(std::make_unique<const TMessageClockState>(clock));
  s = Started().back().get();
  gState.store(s, std::memory_order_release);
  return *s;
}

// The clock running on the process clock in force. The program starts it once and never changes the process
// clock; a test that installs a fake process clock gets a message clock on it from its next reading, and one
// on the system clock again once the fake is removed, so the message clock never reads a fake that is gone.
const TMessageClockState& State() {
  const IClock& clock = ProcessClock();
  const TMessageClockState* s = gState.load(std::memory_order_acquire);
  if (s && s->On == &clock) return *s;
  return StartOn(clock);
}

}  // namespace

void InitMessageClock() {
  State();
}

const TPerfStopWatch& MessageClock() {
  return State().Clock;
}

TDateTime MessageClockStart() {
  return State().Start;
}

TDateTime MessageClockNow() {
  const TMessageClockState& s = State();
  return s.Clock.Elapsed() / 86400.0 + s.Start;
}

double MessageClockElapsed() {
  return State().Clock.Elapsed();
}

}  // namespace tidewell
