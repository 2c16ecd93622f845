// The smooth progress bar's value model: clamping, the fifteenth-of-the-distance step, events per tick,
// stepping from the target, and the glow and marquee band positions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "graphics/controls/smooth_progress_model.h"

namespace tidewell {
namespace {

TEST(SmoothProgressStep, MovesAFifteenthOrSettlesWithinTheMargin) {
  double s = 0;
  EXPECT_TRUE(SmoothProgressStep(s, 100));
  EXPECT_DOUBLE_EQ(s, 100.0 / 15);
  EXPECT_TRUE(SmoothProgressStep(s, 100));
  EXPECT_DOUBLE_EQ(s, 100.0 / 15 + (100 - 100.0 / 15) / 15);
  s = 100 - 0.5e-6;
  EXPECT_FALSE(SmoothProgressStep(s, 100));
  EXPECT_EQ(s, 100);
  s = 100 - 2e-6;  // a fifteenth is below the margin: moves by the margin
  EXPECT_TRUE(SmoothProgressStep(s, 100));
  EXPECT_NEAR(s, 100 - 1e-6, 1e-12);
  s = 80;
  EXPECT_TRUE(SmoothProgressStep(s, 50));  // downwards too
  EXPECT_DOUBLE_EQ(s, 80 - 2);
}

TEST(SmoothProgressModel, AnimatedJumpReportsEveryTickAndEndsExactly) {
  TVgSmoothProgressModel m;
  std::vector<double> seen;
  m.OnPositionChanged = [&](double v) { seen.push_back(v); };
  m.SetPosition(100);
  EXPECT_EQ(m.Position(), 0);
  EXPECT_EQ(m.NextPosition(), 100);
  EXPECT_TRUE(seen.empty());
  int ticks = 0;
  while (ticks < 1000 && (seen.empty() || seen.back() != 100)) {
    m.Tick(0);
    ++ticks;
  }
  ASSERT_GE(seen.size(), 2u);
  EXPECT_DOUBLE_EQ(seen[0], 100.0 / 15);
  EXPECT_DOUBLE_EQ(seen[1], 100.0 / 15 + (100 - 100.0 / 15) / 15);
  EXPECT_EQ(seen.size(), static_cast<size_t>(ticks));  // one event per tick
  EXPECT_EQ(seen.back(), 100);
  EXPECT_NEAR(ticks, 240, 15);
  EXPECT_FALSE(m.AnimationInProgress());
  m.Tick(0);
  EXPECT_EQ(seen.size(), static_cast<size_t>(ticks));  // at rest: no more events
}

TEST(SmoothProgressModel, WithoutAnimationClampsAtOnce) {
  TVgSmoothProgressModel m;
  m.SetProgressAnimation(false);
  std::vector<double> seen;
  m.OnPositionChanged = [&](double v) { seen.push_back(v); };
  m.SetPosition(150);
  EXPECT_EQ(m.Position(), 100);
  EXPECT_EQ(m.NextPosition(), 100);
  EXPECT_EQ(seen, std::vector<double>{100});
  m.SetPosition(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(m.Position(), 0);
  m.SetMinimum(50);
  m.SetMaximum(20);  // minimum above maximum: every position is the maximum
  for (double x : {-5.0, 30.0, 60.0, 200.0}) {
    m.SetPosition(x);
    EXPECT_EQ(m.Position(), 20) << x;
  }
}

TEST(SmoothProgressModel, NewValueWhileMovingJumps) {
  TVgSmoothProgressModel m;
  m.SetPosition(50);
  m.Tick(0);
  m.Tick(0);
  ASSERT_TRUE(m.AnimationInProgress());
  m.SetPosition(80);
  EXPECT_EQ(m.Position(), 80);
}

TEST(SmoothProgressModel, NextStepsFromTheTarget) {
  TVgSmoothProgressModel m;
  m.Next();
  m.Next();
  EXPECT_EQ(m.NextPosition(), 20);
  m.Previous(5);
  EXPECT_EQ(m.NextPosition(), 15);
}

TEST(SmoothProgressModel, LoweringMaximumAnimatesDown) {
  TVgSmoothProgressModel m;
  m.SetProgressAnimation(false);
  m.SetPosition(80);
  m.SetProgressAnimation(true);
  m.SetMaximum(40);
  EXPECT_EQ(m.Position(), 80);
  EXPECT_EQ(m.NextPosition(), 40);
  m.Tick(0);
  EXPECT_LT(m.Position(), 80);
  EXPECT_GT(m.Position(), 40);
  for (int i = 0; i < 400; ++i) m.Tick(0);
  EXPECT_EQ(m.Position(), 40);
}

TEST(SmoothProgressModel, GlowRestsThenSweeps) {
  TVgSmoothProgressModel m;
  m.SetProgressAnimation(false);
  m.SetPosition(50);
  EXPECT_EQ(m.GlowPos(), -40);  // the first pass
  for (int i = 0; i < 150; ++i) m.Tick(200);
  EXPECT_EQ(m.GlowPos(), -40);  // resting: 150 ticks
  m.Tick(200);
  EXPECT_EQ(m.GlowPos(), -37);  // then 3 px a tick
  // Across the 200 px fill in 80 ticks (from -37 past 200); a few more leave room for a wrong restart to show.
  for (int i = 0; i < 100 && m.GlowPos() <= 200 && m.GlowPos() > -50; ++i) m.Tick(200);
  EXPECT_EQ(m.GlowPos(), -60);  // later passes start further out
  EXPECT_EQ(m.GlowCount(), 0);
  // At the minimum nothing glows.
  TVgSmoothProgressModel z;
  EXPECT_FALSE(z.Tick(200));
  EXPECT_EQ(z.GlowCount(), 0);
}

// A shown value copied in from another bar (Assign) stays put: the bar's own target is unchanged, but nothing
// is pending, so the ticks neither slide it back nor report a change.
TEST(SmoothProgressModel, CopiedShownValueStaysWithNothingPending) {
  TVgSmoothProgressModel m;
  int reports = 0;
  m.OnPositionChanged = [&](double) { ++reports; };
  m.SetShownPosition(50);
  EXPECT_EQ(m.Position(), 50);
  EXPECT_EQ(m.NextPosition(), 0);
  EXPECT_FALSE(m.AnimationInProgress());
  for (int i = 0; i < 20; ++i) m.Tick(100);
  EXPECT_EQ(m.Position(), 50);
  EXPECT_EQ(reports, 0);
  // A value set afterwards starts from where the bar is at rest.
  m.SetPosition(30);
  m.Tick(100);
  EXPECT_NEAR(m.Position(), 30.0 / 15, 1e-9);
}

// The glow is measured against the filled part after this tick moved the value: a band just past the new,
// shorter fill starts its next pass although it was still inside the fill painted before.
TEST(SmoothProgressModel, GlowMeasuresTheFillAfterTheMove) {
  TVgSmoothProgressModel m;
  auto extent = [](double position) { return 2 * position; };  // a 200 px bar, 0..100
  m.SetProgressAnimation(false);
  m.SetPosition(100);
  m.SetProgressAnimation(true);
  while (m.GlowPos() < 185) m.Tick(extent);
  ASSERT_EQ(m.GlowPos(), 185);
  m.SetPosition(0);  // from rest: the next tick moves to 100 - 100/15, a fill of 186.7 px
  m.Tick(extent);
  EXPECT_NEAR(m.Position(), 100 - 100.0 / 15, 1e-9);
  EXPECT_EQ(m.GlowPos(), -60) << "188 px is past the 186.7 px fill";
  EXPECT_EQ(m.GlowCount(), 0);
}

// While animating, the bar counts as moving until the shown value is within 0.001 of the target.
TEST(SmoothProgressModel, AnimationRunsUntilWithinAThousandth) {
  TVgSmoothProgressModel m;
  m.SetPosition(100);
  int between = 0;  // ticks left at a distance the last thousandth does not yet cover
  for (int i = 0; i < 1000 && m.Position() != 100; ++i) {
    m.Tick(0);
    const double left = 100 - m.Position();
    EXPECT_EQ(m.AnimationInProgress(), left >= 0.001) << left;
    if (left >= 0.001 && left < 0.01) ++between;
  }
  EXPECT_GT(between, 0);
  EXPECT_FALSE(m.AnimationInProgress());
}

// A new bound beyond the value moves the target; the shown value follows at once without animation and by
// ticks with it. A maximum that compares with nothing (NaN) is not above the value either.
TEST(SmoothProgressModel, NewBoundsBeyondTheValueMoveTheTarget) {
  const struct {
    const char* name;
    bool animate;
    double minimum, maximum;  // set in this order, NaN: left alone
    double target, shownAtOnce;
  } cases[] = {
      {"minimum raised, no animation", false, 70, NAN, 70, 70},
      {"minimum raised, animated", true, 70, NAN, 70, 50},
      {"minimum below", true, 20, NAN, 50, 50},
      {"maximum lowered, no animation", false, NAN, 30, 30, 30},
      {"maximum lowered, animated", true, NAN, 30, 30, 50},
      {"maximum above", false, NAN, 60, 50, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TVgSmoothProgressModel m;
    m.SetProgressAnimation(false);
    m.SetPosition(50);
    m.SetProgressAnimation(c.animate);
    int reports = 0;
    m.OnPositionChanged = [&](double) { ++reports; };
    if (!std::isnan(c.minimum)) m.SetMinimum(c.minimum);
    if (!std::isnan(c.maximum)) m.SetMaximum(c.maximum);
    EXPECT_EQ(m.NextPosition(), c.target);
    EXPECT_EQ(m.Position(), c.shownAtOnce);
    EXPECT_EQ(reports, 0);
    if (c.animate && c.target != 50) {
      m.Tick(0);
      EXPECT_DOUBLE_EQ(m.Position(), 50 + (c.target - 50) / 15);
    }
  }
  TVgSmoothProgressModel m;
  m.SetProgressAnimation(false);
  m.SetPosition(50);
  m.SetMaximum(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(m.NextPosition()));
}

// A bound set while the value moves holds the value the bar is moving to: a target beyond the new bound is
// brought to it, and a target within it stays, wherever the shown value stands on its way. The bar comes to
// rest on that target.
TEST(SmoothProgressModel, ABoundSetWhileMovingHoldsTheTarget) {
  const struct {
    const char* name;
    double target;            // moving there from 50
    double minimum, maximum;  // set in this order, NaN: left alone
    double newTarget;
  } cases[] = {
      {"minimum raised above the target", 30, 40, NAN, 40},
      {"minimum raised above the shown value only", 90, 70, NAN, 90},
      {"maximum lowered below the target", 90, NAN, 70, 70},
      {"maximum lowered below the shown value only", 30, NAN, 40, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TVgSmoothProgressModel m;
    m.SetProgressAnimation(false);
    m.SetPosition(50);
    m.SetProgressAnimation(true);
    m.SetPosition(c.target);
    ASSERT_TRUE(m.AnimationInProgress());
    if (!std::isnan(c.minimum)) m.SetMinimum(c.minimum);
    if (!std::isnan(c.maximum)) m.SetMaximum(c.maximum);
    EXPECT_EQ(m.NextPosition(), c.newTarget);
    EXPECT_EQ(m.Position(), 50);
    for (int i = 0; i < 1000 && m.AnimationInProgress(); ++i) m.Tick(0);
    EXPECT_NEAR(m.Position(), c.newTarget, 0.001);
  }
}

// The band re-enters once it has gone past the far edge by twice its size, not when it reaches that point: on a
// 544 px bar with a 60 px band it stands at 664 for one tick.
TEST(SmoothProgressModel, MarqueeLeavesPastTwiceItsSize) {
  TVgSmoothProgressModel m;
  double highest = -1000;
  int atEdge = 0;
  for (int i = 0; i < 300; ++i) {
    m.MarqueeTick(544, 60);
    highest = std::max(highest, m.GlowPos());
    if (m.GlowPos() == 664) ++atEdge;
  }
  EXPECT_EQ(highest, 664);
  EXPECT_GE(atEdge, 2);  // each pass
}

TEST(SmoothProgressModel, MarqueeReentersFromTwiceItsSize) {
  TVgSmoothProgressModel m;
  int n = 0;
  while (m.GlowPos() != -120 && n < 1000) {
    m.MarqueeTick(544, 60);
    ++n;
  }
  EXPECT_EQ(m.GlowPos(), -120);
  EXPECT_GT(n, (544 + 120 + 40) / 8 - 1);
}

}  // namespace
}  // namespace tidewell
