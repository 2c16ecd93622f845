#include "foundation/perf_stop_watch.h"

#include <cmath>

namespace tidewell {

TPerfStopWatch::TPerfStopWatch(double elapsed) : TPerfStopWatch(elapsed, ProcessClock()) {}

TPerfStopWatch::TPerfStopWatch(double elapsed, const IClock& clock) : Clock(&clock) {
  PerfStart = Clock->Counter();
  const int64_t freq = Clock->CounterFrequency();
  PerfFreq = freq > 0 ? freq : 1;
  Reset(elapsed);
  DisableSchedule();
}

bool TPerfStopWatch::HasElapsedIncPeriod(double& elapsedTime, double period) const {
  const double now = PerfSeconds();
  if (!(elapsedTime < now) && !std::isnan(elapsedTime)) return false;
  elapsedTime = period > 0 ? period * (std::trunc(now / period) + 1) : now;
  return true;
}

void TPerfStopWatch::ScheduleFromNow(double fromNow) {
  Reset(0);
  ScheduleTime = PerfSeconds() + fromNow;
  // 0 stands for "no schedule"; a schedule armed for exactly that moment must still count as armed.
  if (ScheduleTime == 0) ScheduleTime = std::nextafter(0.0, 1.0);
}

}  // namespace tidewell
