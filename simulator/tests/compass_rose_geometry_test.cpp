// The compass card's geometry: scale, rounding of the heading, where the arms and letters land.

#include "simulator/compass_rose_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tidewell {
namespace {

// Each step starts from the degree the step before left behind, so the order of the table matters.
// The -1 stands for no heading taken yet. 359.6 is kept as 360 and not folded to 0, which is why
// 0.4 still counts as another degree and redraws.
TEST(CompassRoseGeometry, RedrawsOnlyForAnotherWholeDegree) {
  TCompassRoseGeometry g;
  EXPECT_EQ(g.Rotation(), -1);
  struct Step {
    double heading;
    bool redraw;
    double shown;
  } steps[] = {{359.6, true, 360}, {0.4, true, 0},   {10.4, true, 10}, {10.2, false, 10},
               {10.5, false, 10},  {11.5, true, 12}, {12.4, false, 12}};
  for (const auto& s : steps) {
    EXPECT_EQ(g.SetRotation(s.heading), s.redraw) << s.heading;
    EXPECT_EQ(g.Rotation(), s.shown) << s.heading << " (halves go to even)";
  }
  // A heading that is not finite asks for no redraw and leaves the stored 12 as it was.
  EXPECT_FALSE(g.SetRotation(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(g.SetRotation(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(g.Rotation(), 12);
}

TEST(CompassRoseGeometry, TheTwoHundredPixelCard) {
  TCompassRoseGeometry g;
  g.Resize(200, 200);
  EXPECT_DOUBLE_EQ(g.Scale(), 0.9);
  g.SetRotation(0);
  EXPECT_EQ(g.FixedToScreen({0, 100}), (TScreenPoint{100, 10})) << "outer circle radius 90 px";
  // The north arm's tip: 28 x 1.8 x 0.9 = 45.36 px above the centre.
  EXPECT_EQ(g.CardToScreen(g.RoseBlack()[0][1]), (TScreenPoint{100, 55}));
  g.SetRotation(90);
  // At 90 the card has turned a quarter anticlockwise: E, 80 units out, lands 80 x 0.9 = 72 px
  // above the centre, at 100 - 72 = 28.
  EXPECT_EQ(g.CardToScreen({80, 0}), (TScreenPoint{100, 28})) << "E at the top";
  EXPECT_EQ(g.CardToScreen(g.RoseBlack()[0][1]), (TScreenPoint{55, 100})) << "north arm to the left";
  g.SetRotation(180);
  EXPECT_EQ(g.CardToScreen({0, -80}), (TScreenPoint{100, 28})) << "S at the top";
}

TEST(CompassRoseGeometry, TheRoseKeepsItsProportionsAtEverySize) {
  for (const int size : {100, 200, 400, 800, 1600}) {
    TCompassRoseGeometry g;
    g.Resize(size, size);
    g.SetRotation(0);
    const TScreenPoint tip = g.CardToScreen(g.RoseBlack()[0][1]);
    const double arm = size / 2.0 - tip.Y;
    const double radius = size / 2.0 - g.FixedToScreen({0, 100}).Y;
    // 28 x 1.8 / 100 = 0.504 whatever the scale; the tolerance takes up the rounding of both
    // points to whole pixels.
    EXPECT_NEAR(arm / radius, 0.504, 0.02) << size << " px";
  }
}

TEST(CompassRoseGeometry, QuadrantsAreTheNorthOneTurned) {
  // Neither size nor heading is set: the rose is held in card units with Y upward, two entries to
  // a quadrant.
  TCompassRoseGeometry g;
  // East's long arm points east, south's south, west's west.
  const TRosePoint east = g.RoseBlack()[2][1], south = g.RoseBlack()[4][1], west = g.RoseBlack()[6][1];
  EXPECT_NEAR(east.X, 28 * 1.8, 1e-9);
  EXPECT_NEAR(east.Y, 0, 1e-9);
  EXPECT_NEAR(south.Y, -28 * 1.8, 1e-9);
  EXPECT_NEAR(west.X, -28 * 1.8, 1e-9);
}

}  // namespace
}  // namespace tidewell
