// The at-anchor simulation's logic: first show, moves to clicked points, the random planner and average
// points, page changes; the main window receives every step.

#include "simulator/at_anchor_simulation.h"
#include "simulator/tests/test_angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace tidewell {
namespace at_anchor_simulation_test {
namespace {

using test::kPi;
using test::kDeg;
const double kLat = 60.15 * kDeg, kLon = 24.95 * kDeg;

struct Move {
  double lat, lon, heading;
};

class AtAnchorSimulation : public ::testing::Test {
 protected:
  AtAnchorSimulation() : sim(chart, random) {
    sim.OnVesselMoved = [this](double la, double lo, double h) { moves.push_back({la, lo, h}); };
    chart.SetVesselLatLon(kLat, kLon);
    chart.SetVesselHeading(30 * kDeg);
  }
  TAtAnchorGeometry chart;
  TAnchorRandom random{42};
  TAtAnchorSimulation sim;
  std::vector<Move> moves;
};

TEST_F(AtAnchorSimulation, FirstShowDropsTheAnchorAheadAndFacesIt) {
  sim.Show(-1000, -1000);
  EXPECT_TRUE(chart.IsAnchorPositionSet());
  EXPECT_NEAR(chart.DistanceToAnchor(), 15, 1e-3);
  EXPECT_NEAR(chart.VesselHeading() / kDeg, 30, 1e-3) << "the anchor lies ahead: facing it keeps the heading";
  ASSERT_FALSE(moves.empty());
  EXPECT_NEAR(moves.back().heading / kDeg, 30, 1e-3) << "the main window turns too";
  EXPECT_NEAR(moves.back().lat, 60.15, 1e-12);
  EXPECT_FALSE(sim.RandomPage());

  // A persisted anchor close enough is kept.
  TAtAnchorGeometry other;
  other.SetVesselLatLon(kLat, kLon);
  TAtAnchorSimulation second(other, random);
  second.Show(kLat + 20 / AnchorEarthRadius, kLon);
  EXPECT_NEAR(other.DistanceToAnchor(), 20, 1e-6);
  EXPECT_NEAR(other.VesselHeading(), 0, 1e-9) << "faces north to its anchor";
}

TEST_F(AtAnchorSimulation, AClickFortyMetresAwayMovesInNinetySevenSteps) {
  sim.Show(-1000, -1000);
  moves.clear();
  double lat = 0, lon = 0;
  // 40 m from the vessel: straight south of it.
  OffsetLatLon(kLon, kLat, -40, 0, lat, lon);
  sim.SetNewTarget(lat, lon, true);
  EXPECT_TRUE(sim.MovementTimer());
  EXPECT_EQ(sim.StepsLeft(), 97);
  while (sim.MovementTimer()) sim.MovementTick();
  EXPECT_EQ(moves.size(), 97u);
  EXPECT_NEAR(chart.VesselLatitude(), lat, 1e-12);
  // It ends facing the anchor (the bearing from the target to the anchor).
  const double expected = AnchorBearing(chart.AnchorLongitude(), chart.AnchorLatitude(), lon, lat);
  EXPECT_NEAR(std::remainder(chart.VesselHeading() - expected, 2 * kPi), 0, 1e-9);
  // Each step turns by less than the half circle spread over the steps: the shorter side.
  for (size_t i = 1; i < moves.size(); ++i)
    EXPECT_LT(std::fabs(std::remainder(moves[i].heading - moves[i - 1].heading, 2 * kPi)), kPi / 97 + 1e-9);

  sim.Settings.MoveSpeed = 0;
  sim.SetNewTarget(kLat, kLon, true);
  EXPECT_FALSE(sim.MovementTimer()) << "move speed 0 moves nothing";
}

TEST_F(AtAnchorSimulation, RadiusBelowTwentyBecomesTwenty) {
  sim.Show(-1000, -1000);
  sim.SetAlarmRadius(10);
  EXPECT_EQ(chart.AlarmRadius(), 20);
  EXPECT_EQ(sim.Settings.AlarmRadius, 20);
}

TEST_F(AtAnchorSimulation, TheRandomPage) {
  sim.Show(-1000, -1000);
  sim.SetAvgPointPeriod(1);
  sim.SetRandomPage(true);
  EXPECT_TRUE(sim.CalculatePosTimer());
  EXPECT_TRUE(sim.AvgPointTimer());
  EXPECT_EQ(sim.AvgPointIntervalMs(), 60000) << "a new average point every 60 s";

  // A random target is planned and moved to; after the move the next one is planned at once.
  TAnchorRandom mirror(42);
  sim.CalculatePosTick();
  const double r1 = mirror.Draw(), r2 = mirror.Draw(), r3 = mirror.Draw();
  (void)r1;
  (void)r2;
  EXPECT_NEAR(sim.HeadingOffset(), r3 * 40 * kDeg - 20 * kDeg, 1e-12);
  EXPECT_TRUE(sim.MovementTimer());
  int ticks = 0;
  while (sim.MovementTimer() && ticks < 10000) {
    sim.MovementTick();
    ++ticks;
  }
  EXPECT_LE(chart.DistanceToAnchor(), sim.Settings.RandomDistanceMin + sim.Settings.RandomDistanceVariation + 1);

  // A click on the random page sets the average point: direction to 0.1 rad, distance less half the variation.
  double lat = 0, lon = 0;
  OffsetLatLon(chart.AnchorLongitude(), chart.AnchorLatitude(), 0, 45, lat, lon);  // 45 m east
  sim.SetNewTarget(lat, lon, true);
  EXPECT_NEAR(sim.Settings.RandomDirectionAverage, std::round(kPi / 2 * 10) / 10, 1e-9);
  EXPECT_NEAR(sim.Settings.RandomDistanceMin, 20, 1e-9);

  sim.NewAvgPointTick();
  EXPECT_TRUE(sim.MovementTimer());

  sim.SetRandomPage(false);
  EXPECT_FALSE(sim.CalculatePosTimer());
  EXPECT_FALSE(sim.AvgPointTimer());
  EXPECT_EQ(sim.HeadingOffset(), 0);
  EXPECT_NEAR(chart.VesselHeading(), chart.DirectionToAnchor(), 1e-12) << "\"Manual\" faces the anchor";
  sim.Hide();
  EXPECT_FALSE(sim.MovementTimer());
}

}  // namespace
}  // namespace at_anchor_simulation_test
}  // namespace tidewell
