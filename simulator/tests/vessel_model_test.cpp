#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "simulator/vessel_model.h"
#include "testsupport/temp_dir.h"
#include "simulator/tests/test_angles.h"

namespace tidewell {
namespace vessel_model_test {
namespace {

using test::kPi;
double Deg(double d) { return d * kPi / 180; }
double ToDeg(double r) { return r * 180 / kPi; }

TEST(VesselModelTest, YawSettingTwoIgnoresCurrentAndWind) {
  TVesselModelInput in;
  in.TrueHeading = Deg(30);
  in.PowerEngine1 = 0.5;
  in.VesselMaxSpeed = 6;
  in.YawSetting = ysNoCurrentOrWind;
  in.Yaw = Deg(5);
  in.CurrentSpeed = 2;
  in.CurrentDirection = Deg(90);
  in.WindSpeed = 10;
  in.DriftCoefficient = 10;
  in.Rudder = Deg(10);
  const TVesselMotion m = UpdateSpeedAndCourse(in);
  EXPECT_DOUBLE_EQ(m.SOG, 3);
  EXPECT_DOUBLE_EQ(m.SOW, 3);
  EXPECT_NEAR(ToDeg(m.COG), 25, 1e-9);
  EXPECT_NEAR(m.ROT, 0.1 * Deg(10) * 3, 1e-12);
  EXPECT_FALSE(m.YawSet);
}

TEST(VesselModelTest, CurrentAddsToTheEngineSpeed) {
  TVesselModelInput in;
  in.PowerEngine1 = 1;
  in.VesselMaxSpeed = 3;
  in.CurrentSpeed = 1;
  in.CurrentDirection = Deg(90);
  const TVesselMotion m = UpdateSpeedAndCourse(in);
  EXPECT_NEAR(m.SOG, std::sqrt(10.0), 1e-12);
  EXPECT_NEAR(ToDeg(m.COG), 18.4349488, 1e-6);
  EXPECT_DOUBLE_EQ(m.SOW, 3);
  ASSERT_TRUE(m.YawSet);  // setting 0 writes the yaw
  EXPECT_NEAR(ToDeg(m.Yaw), -18.4349488, 1e-6);
}

TEST(VesselModelTest, WindDriftTurnsCourseAndChangesSpeedThroughWater) {
  TVesselModelInput in;
  in.TrueHeading = Deg(90);
  in.PowerEngine1 = 1;
  in.VesselMaxSpeed = 2;
  in.WindSpeed = 10;
  in.WindDirection = 0;
  in.DriftCoefficient = 10;
  const TVesselMotion m = UpdateSpeedAndCourse(in);
  EXPECT_NEAR(ToDeg(m.COG), 116.5650512, 1e-6);
  EXPECT_NEAR(m.SOG, std::sqrt(5.0), 1e-12);
  EXPECT_NEAR(m.SOW, std::sqrt(5.0), 1e-12);
}

TEST(VesselModelTest, ReverseGivesNegativeSowAndTurnsCourse) {
  TVesselModelInput in;
  in.TrueHeading = Deg(10);
  in.PowerEngine1 = -0.5;
  in.VesselMaxSpeed = 4;
  const TVesselMotion m = UpdateSpeedAndCourse(in);
  EXPECT_DOUBLE_EQ(m.SOW, -2);
  EXPECT_DOUBLE_EQ(m.SOG, 2);
  EXPECT_NEAR(ToDeg(m.COG), 190, 1e-9);
}

TEST(VesselModelTest, DualEngineUsesMeanPowerAndTurnsOnDifference) {
  TVesselModelInput in;
  in.DualEngine = true;
  in.PowerEngine1 = 1;
  in.PowerEngineStbd = 0.5;
  in.VesselMaxSpeed = 4;
  in.YawSetting = ysNoCurrentOrWind;
  const TVesselMotion m = UpdateSpeedAndCourse(in);
  EXPECT_DOUBLE_EQ(m.SOW, 3);
  EXPECT_NEAR(m.ROT, 0.5 * 0.4 / 3, 1e-12);
}

TEST(VesselModelTest, ApparentWindOfHeadWindAddsBoatSpeed) {
  TApparentWind aw;
  ASSERT_TRUE(ApparentWind(10, 0, 5, 0, 0, aw));
  EXPECT_NEAR(aw.AWS, 15, 1e-9);
  EXPECT_NEAR(aw.AWA, 0, 1e-9);
  // Wind from the beam while stopped: 90 degrees to starboard.
  ASSERT_TRUE(ApparentWind(10, Deg(90), 0, 0, 0, aw));
  EXPECT_NEAR(aw.AWS, 10, 1e-9);
  EXPECT_NEAR(ToDeg(aw.AWA), 90, 1e-9);
  const double before = aw.AWA;
  EXPECT_FALSE(ApparentWind(NAN, 0, 5, 0, 0, aw));
  EXPECT_EQ(aw.AWA, before);
}

TEST(VesselModelTest, WrapsUseFmodAndRefuseValuesThatAreNotFinite) {
  EXPECT_NEAR(WrapTo2Pi(-0.5), 2 * kPi - 0.5, 1e-12);
  EXPECT_NEAR(WrapToPi(Deg(270)), Deg(-90), 1e-12);
  EXPECT_NEAR(WrapToPi(Deg(180)), Deg(-180), 1e-12);
  // A huge value from a control-data line must come back at once, not spin a loop.
  const double w = WrapTo2Pi(1e20);
  EXPECT_GE(w, 0);
  EXPECT_LT(w, 2 * kPi);
  TVesselState s;
  EXPECT_TRUE(s.SetTrueHeading(Deg(370)));
  EXPECT_NEAR(ToDeg(s.TrueHeading), 10, 1e-9);
  EXPECT_FALSE(s.SetTrueHeading(INFINITY));
  EXPECT_FALSE(s.SetTrueHeading(NAN));
  EXPECT_NEAR(ToDeg(s.TrueHeading), 10, 1e-9);
}

TEST(VesselModelTest, FramePositionFoldsLatitude) {
  double lat = 0, lon = 0;
  FramePositionToDegrees(Deg(100), Deg(190), lat, lon);
  EXPECT_NEAR(lat, 80, 1e-9);
  EXPECT_NEAR(lon, -170, 1e-9);
  FramePositionToDegrees(Deg(-100), Deg(-10), lat, lon);
  EXPECT_NEAR(lat, -80, 1e-9);
  EXPECT_NEAR(lon, -10, 1e-9);
}

TEST(VesselModelTest, MovedPositionCrossesTheDateLineAndRefusesWhatIsNotFinite) {
  struct Case {
    double lat, lon, course, distance;
    bool moves;  // false: no position, nothing stored
  } cases[] = {
      {0, 179.9999, Deg(90), 100, true},
      {0, -179.9999, Deg(270), 100, true},
      {10, 30, Deg(90), 1000, true},
      {89.9, 0, Deg(0), 50000, true},
      // A runaway speed moves the vessel round the globe many times: still a position.
      {0, 0, Deg(90), 4e25, true},
      {0, 0, Deg(90), INFINITY, false},
      {0, 0, NAN, 10, false},
  };
  for (const Case& c : cases) {
    double lat = 1, lon = 2;
    const bool ok = MovedPosition(c.lat, c.lon, c.course, c.distance, lat, lon);
    ASSERT_EQ(ok, c.moves) << c.lon << " " << c.distance;
    if (!ok) {
      EXPECT_EQ(lat, 1);
      EXPECT_EQ(lon, 2);
      continue;
    }
    EXPECT_GE(lon, -180) << c.lon << " " << c.distance;
    EXPECT_LT(lon, 180) << c.lon << " " << c.distance;
    EXPECT_LE(std::fabs(lat), 90) << c.lat << " " << c.distance;
  }
  // Eastwards over the line: just west of it, as far from it as the step went past it.
  double lat = 0, lon = 0;
  ASSERT_TRUE(MovedPosition(0, 179.9999, Deg(90), 100, lat, lon));
  const double step = ToDeg(100 / 6371000.0);
  EXPECT_NEAR(lon, -180 + (step - 0.0001), 1e-6);
  // Westwards the other way round; a step due north keeps its longitude.
  ASSERT_TRUE(MovedPosition(0, -179.9999, Deg(270), 100, lat, lon));
  EXPECT_NEAR(lon, 180 - (step - 0.0001), 1e-6);
  ASSERT_TRUE(MovedPosition(0, 10, Deg(0), 100, lat, lon));
  EXPECT_DOUBLE_EQ(lon, 10);
}

TEST(VesselModelTest, NextTrackIndexRules) {
  struct Case {
    int count, first, last;
    bool reverse;
    int cur;
    bool dirIn;
    int next;
    bool dirOut;
  } cases[] = {
      {1, 0, 0, false, 0, false, 0, false},     // one point cannot be followed
      {5, 0, 4, false, 1, false, 2, false},     // forward
      {5, 0, 4, false, 3, false, 0, false},     // point before the last jumps to the first
      {5, 0, 4, true, 3, false, 4, true},       // reverse turns around at the last point
      {5, 0, 4, false, 3, true, 2, true},       // backward
      {5, 0, 4, false, 1, true, 4, true},       // backward, no reverse: to the last
      {5, 0, 4, true, 1, true, 0, false},       // backward with reverse turns around
      {5, 1, 3, false, 9, false, 1, false},     // current clamped to the last point
      // Standing on an end already, facing past it: reverse turns back from it, never past it.
      {5, 0, 4, true, 4, false, 3, true},       // on the last point going forward
      {5, 0, 4, true, 0, true, 1, false},       // on the first point going backward
      {5, 1, 3, true, 3, false, 2, true},       // the options' last point
      {5, 1, 3, true, 9, false, 2, true},       // beyond it: clamped, then turned
      {5, 1, 3, true, 0, true, 2, false},       // before the options' first point
      {2, 0, 1, true, 1, false, 0, true},       // two points: back and forth
      {2, 0, 1, true, 0, true, 1, false},
      {5, 2, 2, true, 2, false, 2, true},       // a range of one point stays on it
      {5, 0, 4, false, 4, false, 0, false},     // no reverse: from the last point to the first
      {5, 0, 4, false, 0, true, 4, true},       // and backward from the first to the last
  };
  for (const Case& c : cases) {
    TTrackIndexes t{c.count, c.first, c.last, c.reverse};
    bool dir = c.dirIn;
    EXPECT_EQ(NextTrackIndex(t, c.cur, dir), c.next) << c.count << " " << c.first << ".." << c.last << " "
                                                     << c.reverse << " " << c.cur << " " << c.dirIn;
    EXPECT_EQ(dir, c.dirOut) << c.cur;
  }
  // Every range of every short track, from every point (and from outside the range), both ways, with and
  // without reverse: the next point lies in the range, and only reverse turns the direction.
  for (int count = 2; count <= 5; ++count)
    for (int first = 0; first < count; ++first)
      for (int last = first; last < count; ++last)
        for (bool reverse : {false, true})
          for (int cur = -1; cur <= count; ++cur)
            for (bool dirIn : {false, true}) {
              TTrackIndexes t{count, first, last, reverse};
              bool dir = dirIn;
              const int next = NextTrackIndex(t, cur, dir);
              EXPECT_GE(next, first) << count << " " << first << ".." << last << " " << reverse << " " << cur;
              EXPECT_LE(next, last) << count << " " << first << ".." << last << " " << reverse << " " << cur;
              if (!reverse) {
                EXPECT_EQ(dir, dirIn);
              }
            }
}

TEST(VesselModelTest, ControlDataAppliedOncePerChangeNeverWhenOlderThanStart) {
  test::TempDir dir;
  const auto file = dir.Write("ControlData.txt", "Rudder=0.1\r\nHeading=\"x\"\n");
  const auto fileTime = std::filesystem::last_write_time(file);
  std::vector<std::string> lines;
  // Start after the file: never applied.
  TControlDataFile later(dir.Path(), fileTime + std::chrono::seconds(5), [&](const std::string& l) { lines.push_back(l); });
  EXPECT_FALSE(later.ReadControlDataFile());
  EXPECT_TRUE(lines.empty());

  TControlDataFile w(dir.Path(), fileTime - std::chrono::seconds(5), [&](const std::string& l) { lines.push_back(l); });
  EXPECT_TRUE(w.ReadControlDataFile());
  EXPECT_EQ(lines, (std::vector<std::string>{"Rudder=0.1", "Heading=\"x\""}));
  EXPECT_FALSE(w.ReadControlDataFile());  // same time: once
  EXPECT_EQ(lines.size(), 2u);
  std::filesystem::last_write_time(file, fileTime + std::chrono::seconds(10));  // touched
  EXPECT_TRUE(w.ReadControlDataFile());
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_EQ(test::TempDir::Read(file), "Rudder=0.1\r\nHeading=\"x\"\n");  // the file is not changed
}

}  // namespace
}  // namespace vessel_model_test
}  // namespace tidewell
