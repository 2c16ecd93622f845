#pragma once

// A stopwatch in seconds with a one-shot schedule and a fixed-phase periodic trigger. Every thread and
// periodic task keeps its own; reading it costs one counter reading and one division.

#include "platform/clock.h"

#include <cstdint>

namespace tidewell {

class TPerfStopWatch {
 public:
  // Starts at `elapsed` seconds with the schedule disabled, on the process clock (or the given one).
  explicit TPerfStopWatch(double elapsed = 0.0);
  TPerfStopWatch(double elapsed, const IClock& clock);

  // Restarts so that Elapsed returns `elapsed` now.
  void Reset(double elapsed = 0.0) { Start = PerfSeconds() - elapsed; }
  double Elapsed() const { return PerfSeconds() - Start; }
  // Elapsed is strictly greater than elapsedTime.
  bool HasElapsed(double elapsedTime) const { return Elapsed() > elapsedTime; }
  // A fixed-phase periodic trigger on the seconds since construction (Reset does not move it): when
  // elapsedTime lies before now, it moves to the first whole multiple of period after now (missed periods are
  // skipped, not made up) and the result is true; otherwise false and elapsedTime stays. A period that is not
  // above 0 makes the due time now, so the trigger fires once each time the clock has moved on.
  bool HasElapsedIncPeriod(double& elapsedTime, double period) const;

  // Restarts Elapsed from 0 and arms the schedule `fromNow` seconds ahead.
  void ScheduleFromNow(double fromNow);
  void DisableSchedule() { ScheduleTime = 0; }
  bool IsScheduleDisabled() const { return ScheduleTime == 0; }
  // False while the schedule is disabled; once due it stays true until disabled or armed again.
  bool IsTime() const { return !IsScheduleDisabled() && PerfSeconds() > ScheduleTime; }

  // Seconds since construction on the stopwatch's own scale.
  double PerfSeconds() const {
    return static_cast<double>(Clock->Counter() - PerfStart) / static_cast<double>(PerfFreq);
  }

 private:
  double Start = 0;         // PerfSeconds at which Elapsed is 0
  double ScheduleTime = 0;  // due time on the PerfSeconds scale; exactly 0: no schedule
  int64_t PerfStart = 0;    // counter reading at construction
  int64_t PerfFreq = 1;     // counts per second
  const IClock* Clock;
};

}  // namespace tidewell
