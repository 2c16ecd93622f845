// The at-anchor geometry: alarm circle, anchor placement, bearings and distances (checked against Python's
// haversine), the move planner and the random draws.

#include "simulator/at_anchor_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>

#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "simulator/tests/test_angles.h"

namespace tidewell {
namespace {

using test::kPi;
using test::kDeg;
// The geometry works in radians, so degrees are converted here once. At this latitude a degree of
// longitude is about half as long as one of latitude, so swapped or unscaled axes show up in the
// distances.
const double kLat = 60.15 * kDeg, kLon = 24.95 * kDeg;

TEST(AtAnchorGeometry, TheAlarmCircleAndItsLimit) {
  TAtAnchorGeometry g;
  EXPECT_TRUE(g.IsVesselOutside()) << "no anchor yet";
  EXPECT_FALSE(g.IsAnchorPositionSet());
  g.SetAlarmRadius(50);
  // The radius in use is the set alarm radius plus 15 %: 50 * 1.15 = 57.5.
  EXPECT_DOUBLE_EQ(g.Radius(), 57.5);
  ASSERT_TRUE(g.SetAnchorLatLon(kLat, kLon));
  struct Case {
    double metres;
    bool outside;
  } cases[] = {{0, false}, {60, false}, {60.37, false}, {61, true}, {500, true}};
  for (const auto& c : cases) {
    // The vessel moves along the meridian only, where metres divided by the earth radius is
    // exactly the latitude change in radians. The cases 60.37 and 61 bracket the limit, 57.5 *
    // 1.05 = 60.375.
    g.SetVesselLatLon(kLat + c.metres / AnchorEarthRadius, kLon);
    EXPECT_NEAR(g.DistanceToAnchor(), c.metres, 1e-6);
    EXPECT_EQ(g.IsVesselOutside(), c.outside) << c.metres << " m (limit 60.375 m)";
  }
  EXPECT_FALSE(g.SetAnchorLatLon(kLat, kLon)) << "the same anchor again does not repaint";
  EXPECT_FALSE(g.SetVesselLatLon(g.VesselLatitude(), g.VesselLongitude()));
}

TEST(AtAnchorGeometry, BearingsToTheAnchor) {
  TAtAnchorGeometry g;
  g.SetAnchorLatLon(kLat, kLon);
  // The offsets place the vessel relative to the anchor, but the bearing is the one from the
  // vessel: 20 m north of the anchor, the anchor lies at 180.
  struct Case {
    double north, east, bearingDeg;
  } cases[] = {{20, 0, 180}, {-20, 0, 0}, {0, 20, 270}, {0, -20, 90}, {10, 10, 225}};
  for (const auto& c : cases) {
    double lat = 0, lon = 0;
    // Longitude goes in before latitude, while the results come out latitude first.
    OffsetLatLon(kLon, kLat, c.north, c.east, lat, lon);
    g.SetVesselLatLon(lat, lon);
    char text[32];
    // Rounding to whole degrees also checks the wrap: a bearing just under 360 would print as 360
    // and fail the case that expects 0.
    std::snprintf(text, sizeof text, "%.0f \xC2\xB0", g.DirectionToAnchor() / kDeg);
    EXPECT_EQ(std::string(text), std::to_string(static_cast<int>(c.bearingDeg)) + " \xC2\xB0")
        << c.north << " N " << c.east << " E";
    EXPECT_NEAR(AnchorBearing(kLon, kLat, lon, lat) / kDeg, c.bearingDeg, 0.01);
  }
}

TEST(AtAnchorGeometry, TheAnchorIsDroppedAheadOfTheVessel) {
  // First show: 15 m ahead, the vessel turned to face it.
  for (const double headingDeg : {0.0, 45.0, 200.0, 359.0}) {
    TAtAnchorGeometry g;
    const double h = headingDeg * kDeg;
    g.SetVesselLatLon(kLat, kLon);
    g.SetVesselHeading(h);
    // The direction argument is the reverse of where the anchor lands: heading 45 passes -135 and
    // the anchor ends up at bearing 45 from the vessel.
    g.SetAnchorLatLon(kLat, kLon, 15, h - kPi);
    EXPECT_NEAR(g.DistanceToAnchor(), 15, 1e-3) << headingDeg;
    // The remainder folds the difference into -pi..pi, so a bearing just below 360 still counts as
    // close to heading 0.
    EXPECT_NEAR(std::remainder(g.DirectionToAnchor() - h, 2 * kPi), 0, 1e-4) << headingDeg;
    TAtAnchorGeometry n;
    n.SetVesselLatLon(kLat, kLon);
    n.SetAnchorLatLon(kLat, kLon, -15, h - kPi);
    EXPECT_DOUBLE_EQ(n.AnchorLatitude(), g.AnchorLatitude()) << "a negative distance acts as its absolute value";
  }
}

TEST(AtAnchorGeometry, WrapTwoPi) {
  EXPECT_DOUBLE_EQ(WrapTwoPi(-kPi / 2), 1.5 * kPi);
  EXPECT_DOUBLE_EQ(WrapTwoPi(5 * kPi), kPi);
  // The range is half open: a full turn gives 0, never 2 pi. Huge values must still land inside
  // it, and infinity and NaN give 0.
  EXPECT_EQ(WrapTwoPi(2 * kPi), 0);
  EXPECT_GE(WrapTwoPi(1e300), 0);
  EXPECT_LT(WrapTwoPi(1e300), 2 * kPi);
  EXPECT_EQ(WrapTwoPi(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(WrapTwoPi(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(AtAnchorGeometry, AClickFortyMetresAwayAtEightKnots) {
  double lat = 0, lon = 0;
  OffsetLatLon(kLon, kLat, 40, 0, lat, lon);
  const double speed = 8 * 1852.0 / 3600;  // 4.1156 m/s
  const TAnchorMove m = PlanAnchorMove(kLat, kLon, 350 * kDeg, lat, lon, 10 * kDeg, speed);
  // 40 m at 4.1156 m/s takes 9.72 s, so 97 steps means about ten steps a second.
  EXPECT_EQ(m.Steps, 97);
  EXPECT_NEAR(m.HeadingStep * m.Steps / kDeg, 20, 1e-9) << "the shorter side, through north";
  // The steps add up to the whole offset, so the vessel ends on the target with no remainder to
  // correct.
  EXPECT_NEAR(m.LatStep * m.Steps, lat - kLat, 1e-15);
  const TAnchorMove back = PlanAnchorMove(kLat, kLon, 10 * kDeg, lat, lon, 350 * kDeg, speed);
  EXPECT_NEAR(back.HeadingStep * back.Steps / kDeg, -20, 1e-9);
  EXPECT_EQ(PlanAnchorMove(kLat, kLon, 0, lat, lon, 0, 0).Steps, 0) << "move speed 0 moves nothing";
  EXPECT_EQ(PlanAnchorMove(kLat, kLon, 0, kLat, kLon, 0, speed).Steps, 0) << "already there";
}

TEST(AtAnchorGeometry, ChartAndClicks) {
  TAtAnchorGeometry g;
  g.SetAnchorLatLon(kLat, kLon);
  g.SetAlarmRadius(50);
  g.Resize(300, 300, 15);
  // Half the 300 pixel side less the border of 15 leaves 135 pixels for 57.5 m, about 2.35 pixels
  // per metre.
  EXPECT_DOUBLE_EQ(g.Scale(), (150.0 - 15) / 57.5);
  EXPECT_EQ(g.ChartToScreen(0, 0), (TChartPoint{150, 150}));
  double gotLat = 0, gotLon = 0;
  bool clicked = false;
  g.OnNewLatLon = [&](double la, double lo, bool c) {
    gotLat = la;
    gotLon = lo;
    clicked = c;
  };
  const TChartPoint p = g.ChartToScreen(20, 30);
  g.Click(p.X, p.Y);
  EXPECT_TRUE(clicked);
  // One pixel covers about 0.43 m, so the position read back from a click can only be this close
  // to the 30 m north that was asked for.
  EXPECT_NEAR((gotLat - kLat) * AnchorEarthRadius, 30, 0.3);
  // The new position arrives through the same callback as a click, with the flag false to tell the
  // two apart. The direction is counted from the anchor.
  g.SetVesselDirDist(kPi / 2, 25);
  EXPECT_FALSE(clicked);
  EXPECT_NEAR(AnchorDistance(kLon, kLat, gotLon, gotLat), 25, 1e-3);
  EXPECT_NEAR(AnchorBearing(gotLon, gotLat, kLon, kLat) / kDeg, 90, 0.01) << "east of the anchor";
  // The vessel's bow, 13 m ahead at heading 90: east of the vessel.
  g.SetVesselLatLon(kLat, kLon);
  // The vessel now sits on the anchor, so both conversions share one origin and only the turn by
  // the heading is compared.
  g.SetVesselHeading(kPi / 2);
  EXPECT_EQ(g.VesselToScreen(13, 0), g.ChartToScreen(13, 0));
}

TEST(AtAnchorGeometry, RandomDrawsAndTheirTargets) {
  TAnchorRandom a(7), b(7);
  for (int i = 0; i < 1000; ++i) {
    const double r = a.Draw();
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 0.999);
    EXPECT_NEAR(r * 1000, std::round(r * 1000), 1e-9);
  }
  // Two generators with the same seed give the same sequence, so d replays the raw draws behind
  // c's results. The draws must be taken in the same order: distance, direction, heading offset.
  TAnchorRandom c(11), d(11);
  const TAnchorRandomTarget t = RandomAnchorTarget(c, 20, 50, 70, 40, 40);
  const double r1 = d.Draw(), r2 = d.Draw(), r3 = d.Draw();
  EXPECT_DOUBLE_EQ(t.Distance, r1 * 50 + 20);
  EXPECT_DOUBLE_EQ(t.Direction, r2 * 40 + 70 - 20);
  EXPECT_DOUBLE_EQ(t.HeadingOffset, r3 * 40 - 20);
  // c continues after its first three draws, as d does. Here the first draw sets the distance,
  // from 20 to just under 46, and the second the direction.
  const TAnchorAveragePoint p = NewAnchorAveragePoint(c, 50, 40);
  const double s1 = d.Draw(), s2 = d.Draw();
  EXPECT_DOUBLE_EQ(p.Direction, s2 * 2 * kPi);
  EXPECT_DOUBLE_EQ(p.Distance, s1 * (50 - 4 - 20) + 20);
}

TEST(AtAnchorGeometry, DistancesAndBearingsAgreeWithPython) {
  const std::string python = test::PythonWith("math");
  if (python.empty()) TW_PEER_MISSING() << "python3 is not installed";
  struct P {
    double lat1, lon1, lat2, lon2;
  } pts[] = {{60.15, 24.95, 60.1504, 24.9512}, {-33.9, 151.2, -33.9002, 151.1995}, {0, 0, 0.0003, -0.0004},
             {89.9, 10, 89.9001, 170}};
  std::string script = "import math\nR=6371000.0\n";
  script += "def d(la1,lo1,la2,lo2):\n a=math.sin((la2-la1)/2)**2+math.cos(la1)*math.cos(la2)*math.sin((lo2-lo1)/2)**2\n"
            " return 2*R*math.atan2(math.sqrt(a),math.sqrt(1-a))\n";
  script += "def b(la1,lo1,la2,lo2):\n y=math.sin(lo2-lo1)*math.cos(la2)\n"
            " x=math.cos(la1)*math.sin(la2)-math.sin(la1)*math.cos(la2)*math.cos(lo2-lo1)\n"
            " return math.degrees(math.atan2(y,x))%360\n";
  for (const auto& p : pts) {
    char line[256];
    // The doubled percent signs leave single ones for Python's own formatting. The distance gets
    // point 1 first, the bearing point 2 first. The longest line here is about 230 characters;
    // text beyond 255 would be cut off.
    std::snprintf(line, sizeof line, "print('%%.6f %%.6f' %% (d(%s), b(%s)))\n",
                  ("math.radians(" + std::to_string(p.lat1) + "),math.radians(" + std::to_string(p.lon1) +
                   "),math.radians(" + std::to_string(p.lat2) + "),math.radians(" + std::to_string(p.lon2) + ")")
                      .c_str(),
                  ("math.radians(" + std::to_string(p.lat2) + "),math.radians(" + std::to_string(p.lon2) +
                   "),math.radians(" + std::to_string(p.lat1) + "),math.radians(" + std::to_string(p.lon1) + ")")
                      .c_str());
    script += line;
  }
  // The shell receives the script inside double quotes, so the script itself may use only single
  // quotes and no dollar signs or backticks.
  const std::string cmd = python + " -c \"" + script + "\"";
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[1024];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  std::istringstream in(out);
  for (const auto& p : pts) {
    double dist = -1, bearing = -1;
    // If Python could not run or printed too little, the read fails here and the test stops,
    // showing the output it got.
    ASSERT_TRUE(in >> dist >> bearing) << out;
    const double la1 = p.lat1 * kDeg, lo1 = p.lon1 * kDeg, la2 = p.lat2 * kDeg, lo2 = p.lon2 * kDeg;
    EXPECT_NEAR(AnchorDistance(lo1, la1, lo2, la2), dist, 1e-5);
    // From point 2 to point 1.
    EXPECT_NEAR(AnchorBearing(lo1, la1, lo2, la2) / kDeg, bearing, 1e-5);
  }
}

}  // namespace
}  // namespace tidewell
