/*
 * Pins how manual-reset events behave, polled on one thread and waited for across two. WaitForAny
 * gives the index of a set event in the caller's list, or -1 when the time runs out.
 */
#include "platform/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tidewell {
namespace {

TEST(Event, StaysSetUntilReset) {
  TEvent e("Event_Test_1");
  EXPECT_EQ(e.Name(), "Event_Test_1");
  EXPECT_FALSE(e.IsSet());
  EXPECT_FALSE(e.Wait(0));
  e.Set();
  e.Set();
  // Manual reset: every wait sees it until someone resets it, however often it was set.
  EXPECT_TRUE(e.Wait(0));
  EXPECT_TRUE(e.Wait(0));
  EXPECT_TRUE(e.IsSet());
  e.Reset();
  EXPECT_FALSE(e.IsSet());
  TEvent initiallySet("", true);
  EXPECT_TRUE(initiallySet.IsSet());
}

TEST(Event, WaitForAnyReportsTheFirstSetEventInTheOrderGiven) {
  TEvent a, b, c;
  TEvent* const list[] = {&a, &b, &c};
  EXPECT_EQ(WaitForAny(list, 0), -1);
  c.Set();
  b.Set();
  // List order decides, not the order of setting: c was set first, but b stands before it.
  EXPECT_EQ(WaitForAny(list, 0), 1);
  a.Set();
  EXPECT_EQ(WaitForAny(list, 0), 0);
  a.Reset();
  b.Reset();
  EXPECT_EQ(WaitForAny(list, 0), 2);
}

TEST(Event, WakesAWaiterOnAnotherThread) {
  TEvent stop, go;
  // Starts at -2, which is neither an index nor the time-out's -1.
  std::atomic<int> woke{-2};
  std::thread waiter([&] {
    TEvent* const list[] = {&stop, &go};
    // The limit of ten seconds turns a lost wake-up into a failed test instead of a hang.
    woke = WaitForAny(list, 10000);
  });
  go.Set();
  waiter.join();
  EXPECT_EQ(woke.load(), 1);
}

TEST(Event, ATimedOutWaitReturnsMinusOne) {
  TEvent e;
  TEvent* const list[] = {&e};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForAny(list, 30), -1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

}  // namespace
}  // namespace tidewell
