/*
 * Checks that the system clock moves forward and stays near std::chrono's wall clock, and that a
 * scoped object swaps the process-wide clock for a fake until its scope ends.
 */
#include "platform/clock.h"

#include "testsupport/fake_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tidewell {
namespace {

TEST(Clock, SystemClockCountsForwardAndReadsTheWallClock) {
  const IClock& c = SystemClock();
  EXPECT_GE(c.CounterFrequency(), 1000);
  const int64_t a = c.Counter();
  EXPECT_GE(c.Counter(), a);
  const int64_t wall =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  EXPECT_LT(std::abs(c.UtcMicroseconds() - wall), 60LL * 1000000);
}

TEST(Clock, ProcessClockCanBeReplacedAndRestored) {
  EXPECT_EQ(&ProcessClock(), &SystemClock());
  {
    // Declared before installed, so it is destroyed only after the swap is undone.
    test::FakeClock fake;
    test::ScopedProcessClock installed(fake);
    EXPECT_EQ(&ProcessClock(), &fake);
    fake.Advance(1.5);
    // Advance takes seconds, the counter nanoseconds: 1.5 gives 1,500,000,000.
    EXPECT_EQ(ProcessClock().Counter(), 1'500'000'000);
    EXPECT_EQ(ProcessClock().UtcMicroseconds(), 1714564800LL * 1000000 + 1'500'000);
  }
  EXPECT_EQ(&ProcessClock(), &SystemClock());
}

}  // namespace
}  // namespace tidewell
