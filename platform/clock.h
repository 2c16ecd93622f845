#pragma once

// The program's two clocks behind one small interface, so that everything timed (stopwatches, the
// message clock, UTC stamps) can run on a fake clock in tests instead of sleeping.

#include <cstdint>

namespace tidewell {

class IClock {
 public:
  virtual ~IClock() = default;
  // A monotonic counter that never jumps with the wall clock, and its fixed frequency in counts per second.
  virtual int64_t Counter() const = 0;
  virtual int64_t CounterFrequency() const = 0;
  // The system's wall-clock time in UTC, microseconds since 1970-01-01 00:00:00 UTC.
  virtual int64_t UtcMicroseconds() const = 0;
};

// std::chrono::steady_clock for the counter and std::chrono::system_clock for the wall clock.
const IClock& SystemClock();

// The clock the process uses: SystemClock unless a test installed another one with SetProcessClock.
// Objects that keep a clock (stopwatches) take it when they are created.
const IClock& ProcessClock();
// Installs a clock for the whole process (nullptr restores SystemClock). The caller keeps it alive while
// it is installed and while objects created under it live.
void SetProcessClock(const IClock* clock);

}  // namespace tidewell
