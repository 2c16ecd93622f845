/*
 * Implements the clock interface on std::chrono and keeps one atomic process-wide pointer, where
 * null stands for the system clock.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>

namespace tidewell {

namespace {

class TSystemClock final : public IClock {
 public:
  int64_t Counter() const override { return std::chrono::steady_clock::now().time_since_epoch().count(); }
  int64_t CounterFrequency() const override {
    using P = std::chrono::steady_clock::period;
    // Counts per second are the inverse of the tick period: a period of 1/1000000000 s gives
    // 1000000000.
    return static_cast<int64_t>(P::den / P::num);
  }
  int64_t UtcMicroseconds() const override {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

// Constant-initialised: no work happens before main.
constinit TSystemClock gSystemClock;
constinit std::atomic<const IClock*> gProcessClock{nullptr};

}  // namespace

const IClock& SystemClock() {
  return gSystemClock;
}

const IClock& ProcessClock() {
  const IClock* c = gProcessClock.load(std::memory_order_acquire);
  return c ? *c : gSystemClock;
}

void SetProcessClock(const IClock* clock) {
  // Release pairs with the acquire load in ProcessClock, so a thread that sees the pointer also
  // sees the clock fully built.
  gProcessClock.store(clock, std::memory_order_release);
}

}  // namespace tidewell
