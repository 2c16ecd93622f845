#include "foundation/perf_stop_watch.h"

#include "testsupport/fake_clock.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using test::FakeClock;

TEST(PerfStopWatch, StartsAtTheGivenElapsedTime) {
  FakeClock clock;
  clock.Advance(100);  // the counter's origin is not the stopwatch's
  TPerfStopWatch sw(5.0, clock);
  EXPECT_EQ(sw.Elapsed(), 5.0);
  clock.Advance(0.25);
  EXPECT_EQ(sw.Elapsed(), 5.25);
  sw.Reset(1.0);
  EXPECT_EQ(sw.Elapsed(), 1.0);
}

TEST(PerfStopWatch, HasElapsedIsStrict) {
  FakeClock clock;
  TPerfStopWatch sw(0, clock);
  clock.Advance(1.5);
  EXPECT_FALSE(sw.HasElapsed(1.5));
  clock.AdvanceNs(1);
  EXPECT_TRUE(sw.HasElapsed(1.5));
}

TEST(PerfStopWatch, PeriodicTriggerKeepsItsPhaseAndSkipsMissedPeriods) {
  FakeClock clock;
  TPerfStopWatch sw(0, clock);
  double due = 0;
  // Each step: move the clock to this many seconds since construction, then expect the trigger and due time.
  struct Step {
    double at;
    bool fires;
    double dueAfter;
  };
  const Step steps[] = {
      {3.4, true, 4.0},                     // first call catches up to the next multiple after now
      {3.9, false, 4.0},                    // not yet
      {6.7, true, 7.0},                     // 4, 5 and 6 were missed: skipped, not made up
      {6.9, false, 7.0}, {8.0, true, 9.0},  // exactly on a multiple moves on to the next one
  };
  for (const Step& s : steps) {
    clock.SetCounter(static_cast<int64_t>(s.at * FakeClock::kFrequency));
    EXPECT_EQ(sw.HasElapsedIncPeriod(due, 1.0), s.fires) << "at " << s.at;
    EXPECT_DOUBLE_EQ(due, s.dueAfter) << "at " << s.at;
  }
}

TEST(PerfStopWatch, PeriodicTriggerIgnoresReset) {
  FakeClock clock;
  TPerfStopWatch sw(0, clock);
  clock.Advance(2.5);
  sw.Reset(100);  // Elapsed jumps, the construction-based scale does not
  double due = 0;
  EXPECT_TRUE(sw.HasElapsedIncPeriod(due, 0.5));
  EXPECT_DOUBLE_EQ(due, 3.0);
  EXPECT_FALSE(sw.HasElapsedIncPeriod(due, 0.5));
}

TEST(PerfStopWatch, PeriodicTriggerWithoutAPositivePeriodFiresOncePerClockStep) {
  FakeClock clock;
  TPerfStopWatch sw(0, clock);
  clock.Advance(1);
  for (double period : {0.0, -1.0}) {
    double due = 0;
    EXPECT_TRUE(sw.HasElapsedIncPeriod(due, period));
    EXPECT_EQ(due, sw.PerfSeconds());
    EXPECT_FALSE(sw.HasElapsedIncPeriod(due, period));
    clock.AdvanceNs(1);
    EXPECT_TRUE(sw.HasElapsedIncPeriod(due, period));
  }
}

TEST(PerfStopWatch, ScheduleFallsDueOnceAndStaysDueUntilDisabled) {
  FakeClock clock;
  TPerfStopWatch sw(3.0, clock);
  EXPECT_TRUE(sw.IsScheduleDisabled());
  EXPECT_FALSE(sw.IsTime());
  clock.Advance(10);
  EXPECT_FALSE(sw.IsTime());  // disabled schedules never fall due

  sw.ScheduleFromNow(0.5);
  EXPECT_EQ(sw.Elapsed(), 0.0);  // arming restarts Elapsed
  EXPECT_FALSE(sw.IsScheduleDisabled());
  clock.Advance(0.5);
  EXPECT_FALSE(sw.IsTime());
  clock.AdvanceNs(1);
  EXPECT_TRUE(sw.IsTime());
  clock.Advance(60);
  EXPECT_TRUE(sw.IsTime());

  sw.DisableSchedule();
  EXPECT_FALSE(sw.IsTime());
  EXPECT_TRUE(sw.IsScheduleDisabled());
}

TEST(PerfStopWatch, ScheduleArmedForTheMomentOfConstructionIsArmed) {
  // 0 is the "no schedule" marker; arming for exactly PerfSeconds 0 must not read as disabled.
  FakeClock clock;
  TPerfStopWatch sw(0, clock);
  sw.ScheduleFromNow(0);
  EXPECT_FALSE(sw.IsScheduleDisabled());
  EXPECT_FALSE(sw.IsTime());
  clock.AdvanceNs(1);
  EXPECT_TRUE(sw.IsTime());
}

TEST(PerfStopWatch, UsesTheProcessClockByDefault) {
  FakeClock clock;
  test::ScopedProcessClock installed(clock);
  TPerfStopWatch sw;
  clock.Advance(2);
  EXPECT_EQ(sw.Elapsed(), 2.0);
}

}  // namespace
}  // namespace tidewell
