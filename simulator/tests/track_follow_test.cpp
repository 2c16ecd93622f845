// Following a track: the next point and its distance, the information line, and the main engine steering the
// vessel along the points (the course pointing at the next point also with a current, points passed as the
// vessel reaches them, the points' depth applied, the position given back to the cells when following stops).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "foundation/geodesy.h"
#include "foundation/tests/settings_sandbox.h"
#include "node/io_wiring.h"
#include "simulator/form_main_engine.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "simulator/track_follower.h"
#include "simulator/vessel_model.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"
#include "simulator/tests/test_angles.h"

namespace tidewell {
namespace track_follow_test {
namespace {

using test::kPi;

// Points 200 m apart going north, then east; the second point carries a depth.
ITrackPtr MakeTrack(std::initializer_list<std::pair<double, double>> points) {
  auto t = std::make_shared<TTrack>();
  int i = 0;
  for (auto [lat, lon] : points) {
    auto p = std::make_unique<TTrackPoint>();
    p->Lat = lat;
    p->Lon = lon;
    if (i++ == 1) p->Depth = 7.5;
    t->AddPoint(std::move(p));
  }
  t->ResolveDistDirSpeeds();
  return t;
}

const double kStep = 200.0 / 6371000 * 180 / kPi;  // 200 m of latitude in degrees

TEST(TrackFollowerTest, NextPointDistanceAndInformation) {
  TTrackFollower f;
  // No track: nothing to follow, 1000 m, the heading given.
  EXPECT_FALSE(f.Usable());
  EXPECT_DOUBLE_EQ(f.DistanceToNext(60, 25), 1000);
  EXPECT_DOUBLE_EQ(f.BearingToNext(60, 25, 1.25), 1.25);
  f.SetTrack(MakeTrack({{60, 25}}));
  EXPECT_FALSE(f.Usable());
  EXPECT_EQ(f.NextIndex(), 0);
  f.SetTrack(MakeTrack({{60, 25}, {60 + kStep, 25}, {60 + kStep, 25.01}}));
  f.SetIndexes(0, 0, true);  // no last point chosen: the track's last
  EXPECT_TRUE(f.Usable());
  EXPECT_EQ(f.NextIndex(), 1);
  EXPECT_NEAR(f.DistanceToNext(60, 25), 200, 0.01);
  EXPECT_NEAR(f.BearingToNext(60, 25, 0), 0, 1e-9);
  // Looking at the next point never turns the direction; at the end "Reverse" turns it on advancing.
  f.CurTrackPoint = 2;
  ASSERT_NE(f.NextPoint(), nullptr);
  EXPECT_FALSE(f.CurTrackDir);
  EXPECT_EQ(f.NextIndex(), 1);  // turning at the last point: back towards the one before it
  EXPECT_TRUE(f.CurTrackDir);
  // The information line only while following.
  f.CurTrackPoint = 0;
  f.CurTrackDir = false;
  EXPECT_EQ(f.Info(60, 25), "");
  f.FollowTrack = true;
  // 200 m is 0.108 nm, with the user's decimal separator.
  const std::string info = f.Info(60, 25);
  EXPECT_EQ(info.substr(0, 22), "Next point: 1, dist: 0") << info;
  EXPECT_EQ(info.substr(23), "108 nm") << info;
}

// What a main engine that follows tracks needs around it: sandboxed settings, the two ports on pseudo-terminals,
// one engine that gives 5 m/s at full speed. Options set before the engine is made.
struct FollowingEngineSetUp {
  FollowingEngineSetUp() {
    test::InitSimulatorTestTables();
    options.Ports(n0183.SlavePath(), n2k.SlavePath());
    options.SetBool("DualEngineSimulation", false);
    options.SetDouble("VesselMaxSpeed", 5);
    CreateProtocolHandlers();
  }
  bool Ok() const { return n2k.Ok() && n0183.Ok(); }
  // The engine's options taken and its engine full ahead: 5 m/s.
  static void FullAhead(TSimulatorMain& m) {
    m.ApplyOptions();
    m.Engine1.SetAutoGear(true);
    m.Engine1.SetSignedEngineSpeed(m.Engine1.DataSourceSpeed.SliderMax());
  }

  test::SettingsSandbox box;
  test::PtyPair n2k, n0183;
  test::TestOptions options;
  test::TempDir dir;
};

TEST(TrackFollowerTest, TheEngineSteersAlongThePoints) {
  FollowingEngineSetUp set;
  ASSERT_TRUE(set.Ok());
  {
    TSimulatorMain m(set.options, {}, set.dir.Path(), false);
    FollowingEngineSetUp::FullAhead(m);
    // A current setting north: on the leg going east the heading must lean south against it.
    m.Frames["CurrentSpeed"].SetValue(1);
    m.Frames["CurrentDirection"].SetValue(0);
    m.SetYawSetting(ysAutomatic);
    m.Frames["Latitude"].SetValue(59 * kPi / 180);
    m.Frames["Longitude"].SetValue(24 * kPi / 180);

    const ITrackPtr track = MakeTrack({{60, 25}, {60 + kStep, 25}, {60 + kStep, 25.004}, {60 + 2 * kStep, 25.004}});
    EXPECT_TRUE(m.TrackChanged(track));
    m.TrackFollower().UseTrackValues = true;
    m.TrackFollower().FollowTrackMultiplier = 1;
    m.ActionFollowTrackExecute(true);
    // At the current point, heading for the next, its depth applied.
    EXPECT_NEAR(m.LatitudeDeg(), 60, 1e-12);
    EXPECT_NEAR(m.LongitudeDeg(), 25, 1e-12);
    EXPECT_NEAR(m.Frames["Latitude"].GetValue(), 60 * kPi / 180, 1e-12);
    EXPECT_NEAR(m.Frames["TrueHeading"].GetValue(), 0, 1e-9);
    EXPECT_DOUBLE_EQ(m.Frames["Depth"].GetValue(), 7.5);
    EXPECT_NEAR(m.TrackFollower().DistToNextTrackPointRemaining, 200, 0.01);

    ASSERT_TRUE(m.ActionRunExecute(true, 0));
    // 50 s on (about 250 m, the first leg with the current): past the second point, the course over ground points
    // at the third, the heading leans against the current.
    for (int i = 0; i < 500; ++i) m.MotionPass(0.1);
    EXPECT_GE(m.TrackFollower().CurTrackPoint, 1);
    const TTrackPoint* next = m.TrackFollower().NextPoint();
    ASSERT_NE(next, nullptr);
    const double bearing = InitialBearing(m.LatitudeDeg(), m.LongitudeDeg(), next->Lat, next->Lon);
    EXPECT_NEAR(m.State().Motion.COG, bearing, 1e-6);
    EXPECT_NEAR(m.Frames["COG"].GetValue(), bearing, 1e-6);
    EXPECT_GT(std::fabs(m.State().TrueHeading - bearing), 0.05);  // the drift angle
    // The compass heading follows the heading the track gives.
    EXPECT_NEAR(m.Frames["CompassHeading"].GetValue(),
                WrapTo2Pi(m.State().TrueHeading - m.Frames["Deviation"].GetValue() - m.Frames["Variation"].GetValue()),
                1e-12);
    // The vessel stays on the track: within a metre or two of the leg between its points.
    const TTrackPoint* cur = m.TrackFollower().CurrentPoint();
    ASSERT_NE(cur, nullptr);
    const double along = GreatCircleDistance(cur->Lat, cur->Lon, m.LatitudeDeg(), m.LongitudeDeg());
    const double leg = GreatCircleDistance(cur->Lat, cur->Lon, next->Lat, next->Lon);
    EXPECT_NEAR(along + GreatCircleDistance(m.LatitudeDeg(), m.LongitudeDeg(), next->Lat, next->Lon), leg, 2);
    // The information line names the next point.
    EXPECT_EQ(m.TrackInfo().rfind("Next point: ", 0), 0u);

    // Points closer together than one step are passed in one pass, without hanging on points at one place.
    const ITrackPtr crowded = MakeTrack({{60, 25}, {60, 25}, {60, 25}, {60, 25}});
    EXPECT_TRUE(m.TrackChanged(crowded));
    EXPECT_EQ(m.TrackFollower().CurTrackPoint, 0);  // another track starts at the first point
    m.ActionFollowTrackExecute(true);
    m.MotionPass(0.1);

    // Following off: the position is the cells' again; no track: nothing to follow.
    m.ActionFollowTrackExecute(false);
    EXPECT_FALSE(m.TrackFollower().FollowTrack);
    EXPECT_NEAR(m.LatitudeDeg(), m.Frames["Latitude"].GetValue() * 180 / kPi, 1e-9);
    EXPECT_FALSE(m.TrackChanged(nullptr));
    m.ActionFollowTrackExecute(true);
    EXPECT_FALSE(m.TrackFollower().FollowTrack);
    EXPECT_EQ(m.TrackInfo(), "");
    m.ActionRunExecute(false, 30);
    m.Shutdown();
  }
}

// With "Reverse" the vessel goes back and forth along a short track, turning at both ends, also when it starts on
// the last point facing past it: every point it heads for is one of the track's, and it never leaves the track.
TEST(TrackTurnAround, TheEngineTurnsAtBothEndsAndStaysOnTheTrack) {
  FollowingEngineSetUp set;
  ASSERT_TRUE(set.Ok());
  set.options.SetBool("Reverse", true);
  {
    TSimulatorMain m(set.options, {}, set.dir.Path(), false);
    FollowingEngineSetUp::FullAhead(m);
    m.Frames["CurrentSpeed"].SetValue(0);
    m.Frames["WindSpeed"].SetValue(0);
    m.Frames["Latitude"].SetValue(60 * kPi / 180);
    m.Frames["Longitude"].SetValue(25 * kPi / 180);
    // Three points 200 m apart going north.
    const ITrackPtr track = MakeTrack({{60, 25}, {60 + kStep, 25}, {60 + 2 * kStep, 25}});
    ASSERT_TRUE(m.TrackChanged(track));
    TTrackFollower& f = m.TrackFollower();
    f.FollowTrackMultiplier = 4;  // 20 m a pass of 1 s
    f.CurTrackPoint = 2;
    f.CurTrackDir = false;  // on the last point, facing past it
    m.ActionFollowTrackExecute(true);
    EXPECT_EQ(f.PeekNextIndex(), 1) << "it heads back along the track";
    EXPECT_NEAR(f.DistToNextTrackPointRemaining, 200, 0.01);
    ASSERT_TRUE(m.ActionRunExecute(true, 0));

    std::vector<int> visited{f.CurTrackPoint};
    for (int pass = 0; pass < 200 && visited.size() < 8; ++pass) {
      m.MotionPass(1);
      const int next = f.PeekNextIndex();
      ASSERT_GE(next, 0) << "pass " << pass;
      ASSERT_LT(next, 3) << "pass " << pass;
      ASSERT_NE(f.NextPoint(), nullptr);
      EXPECT_TRUE(IsValueSet(f.NextPoint()->Lat)) << "pass " << pass;
      // On the track: between its ends (one step of slack), on its meridian.
      EXPECT_GE(m.LatitudeDeg(), 60 - kStep / 10) << "pass " << pass;
      EXPECT_LE(m.LatitudeDeg(), 60 + 2.1 * kStep) << "pass " << pass;
      EXPECT_NEAR(m.LongitudeDeg(), 25, 1e-6) << "pass " << pass;
      if (f.CurTrackPoint != visited.back()) visited.push_back(f.CurTrackPoint);
    }
    EXPECT_EQ(visited, (std::vector<int>{2, 1, 0, 1, 2, 1, 0, 1}));
    m.ActionRunExecute(false, 300);
    m.Shutdown();
  }
}

}  // namespace
}  // namespace track_follow_test
}  // namespace tidewell
