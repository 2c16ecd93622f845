#pragma once

#include "platform/clock.h"

#include <atomic>
#include <cmath>
#include <cstdint>

namespace tidewell::test {

// A clock that moves only when the test says so. The counter runs at 1 GHz (one count per nanosecond);
// Advance moves the counter and the wall clock together, SetUtc moves the wall clock alone.
// Readings are atomic, so threads under test may read while the test advances it.
class FakeClock final : public IClock {
 public:
  static constexpr int64_t kFrequency = 1'000'000'000;

  // Starts at counter 0 and the wall-clock time 2024-05-01 12:00:00 UTC.
  FakeClock() = default;

  int64_t Counter() const override { return counter_.load(); }
  int64_t CounterFrequency() const override { return kFrequency; }
  int64_t UtcMicroseconds() const override { return utcMicroseconds_.load(); }

  void Advance(double seconds) { AdvanceNs(static_cast<int64_t>(std::llround(seconds * 1e9))); }
  void AdvanceNs(int64_t ns) {
    counter_ += ns;
    utcMicroseconds_ += ns / 1000;
  }
  // Sets the counter to an absolute count (seconds * kFrequency), leaving the wall clock.
  void SetCounter(int64_t counts) { counter_ = counts; }
  void SetUtcMicroseconds(int64_t us) { utcMicroseconds_ = us; }

 private:
  std::atomic<int64_t> counter_{0};
  std::atomic<int64_t> utcMicroseconds_{1714564800LL * 1000000};
};

// Installs a clock as the process clock for the life of this object, then restores the system clock.
class ScopedProcessClock {
 public:
  explicit ScopedProcessClock(const IClock& clock) { SetProcessClock(&clock); }
  ~ScopedProcessClock() { SetProcessClock(nullptr); }
  ScopedProcessClock(const ScopedProcessClock&) = delete;
  ScopedProcessClock& operator=(const ScopedProcessClock&) = delete;
};

}  // namespace tidewell::test
