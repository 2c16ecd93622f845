#include "foundation/geodesy.h"

#include "foundation/data_types.h"
#include "foundation/number_text.h"
#include "foundation/tests/shell.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

namespace tidewell {
namespace geodesy_test {
namespace {

using test::TempDir;
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = std::numbers::pi / 180;

TEST(DegToText, Layout) {
  struct Case {
    int decimals;
    double value;
    const char* text;
  };
  for (auto c : {
           Case{0, 60.5, "60.30'00"}, Case{0, -1.25, "-01.15'00"}, Case{2, -0.5, "-00.30'00"},
           Case{0, 59.9999999, "60.00'00"},  // rounding to 1/100 s carries into minutes and degrees
           Case{2, 10.50430555556, "10.30'15.5"}, Case{2, 10.504444444444, "10.30'16"},  // 16.00 s: no fraction to show
           // Cut, not rounded: 58.44 - 58 is 0.439999999999998 in floating point.
           Case{2, 25.0 + 1.0 / 60 + 58.44 / 3600, "25.01'58.43"},
           Case{1, 25.0 + 1.0 / 60 + 58.44 / 3600, "25.01'58.4"},
           Case{5, 25.0 + 1.0 / 60 + 58.44 / 3600, "25.01'58.43999"},
           Case{9, 25.0 + 1.0 / 60 + 2.5 / 3600, "25.01'02.5"}, Case{0, 123.999, "123.59'56"}, Case{0, 0, "00.00'00"},
           Case{2, 7000.5, "7000.30'00"},  // beyond what 32 bits of hundredths hold
       }) {
    EXPECT_EQ(DegToText(c.decimals, c.value), c.text) << c.value << " with " << c.decimals;
  }
  TRealDegPoint p;
  p.y = 60.5;
  p.x = -24.75;
  EXPECT_EQ(DegPointToText(p), "60.30'00,  -24.45'00");
  InitGeodesy();
  ASSERT_NE(DegPointToTextHook, nullptr);
  EXPECT_EQ(DegPointToTextHook(p), DegPointToText(p));
}

struct GridCase {
  double lon, lat;
};

// cs2cs's answer for the points, one "x y" pair per point.
std::vector<std::pair<double, double>> Cs2cs(const std::string& from, const std::string& to,
                                             const std::vector<std::pair<double, double>>& points) {
  TempDir dir;
  std::string input;
  for (auto [a, b] : points)
    input += FormatGeneral(a, DotFormatSettings(), 17) + " " + FormatGeneral(b, DotFormatSettings(), 17) + "\n";
  auto file = dir.Write("points.txt", input);
  std::string out = test::RunTool("cs2cs -f %.12f " + from + " +to " + to + " < " + test::Quoted(file.string()));
  std::istringstream lines(out);
  std::vector<std::pair<double, double>> result;
  std::string x, y, z;
  while (lines >> x >> y >> z) {
    double a = 0, b = 0;
    EXPECT_TRUE(TryStrToFloat(x, a) && TryStrToFloat(y, b)) << x << " " << y;
    result.emplace_back(a, b);
  }
  EXPECT_EQ(result.size(), points.size()) << out;
  return result;
}

TEST(GaussGruger, AgreesWithProjWithinAMillimetre) {
  if (!test::HaveTool("cs2cs")) TW_PEER_MISSING() << "PROJ's cs2cs is not installed (Debian package proj-bin)";
  InitGeodesy();
  struct Ellipsoid {
    const TGaussGruger* projection;
    const char* ellps;
  };
  const std::vector<GridCase> points = {{27, 60},      {25.5, 60.17}, {28.4, 61.5},  {26.1, 65.01}, {27.9, 69.9},
                                        {27.3, 0.001}, {26.2, -33.9}, {28.5, 45.25}, {25.6, 55.5}};
  for (auto e : {Ellipsoid{&GaussGruger(), "intl"}, Ellipsoid{&GaussGrugerWGS84(), "WGS84"}}) {
    SCOPED_TRACE(e.ellps);
    std::string geo = std::string("+proj=longlat +ellps=") + e.ellps;
    std::string grid = std::string("+proj=tmerc +lat_0=0 +lon_0=27 +k=1 +x_0=500000 +y_0=0 +ellps=") + e.ellps;
    std::vector<std::pair<double, double>> in;
    for (auto p : points) in.emplace_back(p.lon, p.lat);
    auto expected = Cs2cs(geo, grid, in);
    ASSERT_EQ(expected.size(), points.size());
    std::vector<std::pair<double, double>> gridIn;
    for (size_t i = 0; i < points.size(); ++i) {
      TRealDegPoint p;
      p.x = points[i].lon;
      p.y = points[i].lat;
      TRealGRPoint g = e.projection->p_xy(p);
      EXPECT_NEAR(g.x * 1000, expected[i].first, 1e-3) << p.y << " " << p.x;
      EXPECT_NEAR(g.y * 1000, expected[i].second, 1e-3) << p.y << " " << p.x;
      gridIn.push_back(expected[i]);
    }
    auto back = Cs2cs(grid, geo, gridIn);
    ASSERT_EQ(back.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      TRealGRPoint g{gridIn[i].first / 1000, gridIn[i].second / 1000};
      TRealDegPoint p = e.projection->xy_p(g);
      // Degrees to metres on the ground.
      double north = (p.y - back[i].second) * kDeg * 6.37e6;
      double east = (p.x - back[i].first) * kDeg * 6.37e6 * std::cos(p.y * kDeg);
      EXPECT_LT(std::hypot(north, east), 1e-3) << back[i].second << " " << back[i].first;
    }
  }
}

TEST(GaussGruger, OtherCentralMeridiansAndLongitudesPast180) {
  TGaussGruger gk;
  TRealDegPoint p;
  p.x = 21.5;
  p.y = 62;
  TRealGRPoint a = gk.p_xy(p, 21);
  TRealDegPoint shifted = p;
  shifted.x = 27.5;
  TRealGRPoint b = gk.p_xy(shifted);
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  TRealDegPoint back = gk.xy_p(a, 21);
  EXPECT_NEAR(back.x, 21.5, 1e-8);
  EXPECT_NEAR(back.y, 62, 1e-8);

  TRealDegPoint east, west;
  east.x = 359.0;
  west.x = -1.0;
  east.y = west.y = 10;
  EXPECT_NEAR(gk.p_xy(east, 0).x, gk.p_xy(west, 0).x, 1e-9);
}

TEST(GreatCircle, DistanceBearingAndDestination) {
  EXPECT_EQ(GreatCircleDistance(60.1, 24.9, 60.1, 24.9), 0);
  // One degree of latitude on the 6,371 km sphere.
  EXPECT_NEAR(GreatCircleDistance(0, 0, 1, 0), 6371000.0 * kDeg, 1e-6);
  // Against the angle between the two points' unit vectors.
  auto unit = [](double lat, double lon) {
    return std::array<double, 3>{std::cos(lat * kDeg) * std::cos(lon * kDeg),
                                 std::cos(lat * kDeg) * std::sin(lon * kDeg), std::sin(lat * kDeg)};
  };
  struct Pair {
    double lat1, lon1, lat2, lon2;
  };
  for (auto p : {Pair{60, 25, 59, 26}, Pair{-33.9, 18.4, 51.5, -0.1}, Pair{10, 170, -10, -170}, Pair{0, 0, 0, 90}}) {
    auto a = unit(p.lat1, p.lon1), b = unit(p.lat2, p.lon2);
    double angle = std::acos(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
    EXPECT_NEAR(GreatCircleDistance(p.lat1, p.lon1, p.lat2, p.lon2), angle * 6371000.0, 1e-3)
        << p.lat1 << " " << p.lat2;
  }
  struct Case {
    double lat2, lon2, bearing;
  };
  for (auto c : {Case{1, 0, 0}, Case{0, 1, kPi / 2}, Case{-1, 0, kPi}, Case{0, -1, 3 * kPi / 2}}) {
    double b = InitialBearing(0, 0, c.lat2, c.lon2);
    EXPECT_NEAR(b, c.bearing, 1e-12) << c.lat2 << " " << c.lon2;
    EXPECT_GE(b, 0);
    EXPECT_LT(b, 2 * kPi);
  }
  double lat2, lon2;
  DestinationPoint(60, 25, 3 * kPi / 4, 10000, lat2, lon2);
  EXPECT_NEAR(GreatCircleDistance(60, 25, lat2, lon2), 10000, 1e-6);
  EXPECT_NEAR(InitialBearing(60, 25, lat2, lon2), 3 * kPi / 4, 1e-6);
  DestinationPoint(0, 179.9, kPi / 2, 50000, lat2, lon2);
  EXPECT_GT(lon2, 180);  // not wrapped
}

TEST(WrapAngle, BringsAnglesIntoOneTurn) {
  struct Case {
    double in, out;
  };
  for (auto c : {Case{0, 0}, Case{1, 1}, Case{-kPi / 2, 3 * kPi / 2}, Case{2 * kPi, 0}, Case{5 * kPi, kPi},
                 Case{-4 * kPi - 1, 2 * kPi - 1}, Case{-1e-300, 0}}) {
    EXPECT_NEAR(WrapAngle(c.in), c.out, 1e-12) << c.in;
  }
  EXPECT_TRUE(std::isnan(WrapAngle(std::nan(""))));
  EXPECT_TRUE(std::isnan(WrapAngle(INFINITY)));
}

TEST(WrapAngle, AMissingValueIsWrappedAtOnce) {
  // -1e9, the value of a missing deviation member, is 1.6e8 turns; adding 2 pi that often also piles up
  // rounding errors, so the exact answer shows the wrapping was done in one step.
  double a = WrapAngle(-1e9);
  EXPECT_GE(a, 0);
  EXPECT_LT(a, 2 * kPi);
  EXPECT_NEAR(std::cos(a), std::cos(-1e9), 1e-6);
  EXPECT_NEAR(std::sin(a), std::sin(-1e9), 1e-6);
}

class DeviationFile : public ::testing::Test {
 protected:
  // The unit names of the file are those of the angle quantity.
  static void SetUpTestSuite() { InitDataTypes(DotFormatSettings()); }
  TDeviationTable Load(const std::string& json) {
    dir_.Write("Deviations.json", json);
    TDeviationTable t;
    t.Load("Deviations.json", dir_.Path());
    return t;
  }
  TempDir dir_;
};

TEST_F(DeviationFile, InterpolatesBetweenRowsAndAcrossNorth) {
  auto t = Load(R"({"ValueUnit": "deg", "FirstAngle": 0, "AngleStep": 90, "Deviations": [2, 4, -2, 0]})");
  ASSERT_TRUE(t.Loaded);
  ASSERT_EQ(t.DeviationTable.size(), 4u);
  EXPECT_NEAR(t.DeviationTable[3].Angle, 270 * kDeg, 1e-9);
  struct Case {
    double heading, deviation;  // degrees
  };
  for (auto c : {Case{45, 3}, Case{90, 4}, Case{135, 1}, Case{300, 2.0 / 3}, Case{315, 1}, Case{-45, 1},
                 Case{360 + 45, 3}, Case{10, 2 + 2.0 / 9}}) {
    EXPECT_NEAR(t.GetDeviation(c.heading * kDeg, 0) / kDeg, c.deviation, 1e-6) << c.heading;
  }
}

// A table that starts east of north: a heading before its first row or past its last one lies on the step from
// the last row back to the first, across north.
TEST_F(DeviationFile, HeadingsBeforeTheFirstRowUseTheStepFromTheLastRow) {
  auto t = Load(R"({"ValueUnit": "deg", "FirstAngle": 10, "AngleStep": 90, "Deviations": [2, 4, -2, 0]})");
  ASSERT_TRUE(t.Loaded);
  struct Case {
    double heading, deviation;  // degrees
  };
  for (auto c : {Case{5, 85.0 / 90 * 2}, Case{0, 80.0 / 90 * 2}, Case{350, 70.0 / 90 * 2}, Case{10, 2}, Case{55, 3},
                 Case{280, 0}}) {
    EXPECT_NEAR(t.GetDeviation(c.heading * kDeg, 0) / kDeg, c.deviation, 1e-6) << c.heading;
  }
}

// A table that starts before north (350, or -10 written as such) has rows past 360 degrees: a heading lies
// between the two rows around it, never extrapolated from the last row.
TEST_F(DeviationFile, ATableStartingBeforeNorthInterpolatesBetweenTheRowsAroundTheHeading) {
  for (const char* first : {"350", "-10"}) {
    SCOPED_TRACE(first);
    // 18 rows 20 degrees apart: 350, 10, 30, ..., 330; row k deviates k degrees.
    std::string devs;
    for (int k = 0; k < 18; ++k) devs += (k ? "," : "") + std::to_string(k);
    auto t = Load(std::string(R"({"ValueUnit": "deg", "FirstAngle": )") + first +
                  R"(, "AngleStep": 20, "Deviations": [)" + devs + "]}");
    ASSERT_EQ(t.DeviationTable.size(), 18u);
    struct Case {
      double heading, deviation;
    };
    for (const Case c : {Case{0, 0.5}, Case{100, 5.5}, Case{200, 10.5}, Case{330, 17}, Case{340, 8.5},
                         Case{355, 0.25}}) {
      t.GetDeviation(3.0, 0);  // move the cache away
      EXPECT_NEAR(t.GetDeviation(c.heading * kDeg, 0) / kDeg, c.deviation, 1e-6) << c.heading;
    }
  }
}

// Wherever a full circle of rows starts, a heading lies between the rows around it; between the last row and the
// first it lies on the step across that gap, which for a table starting east of north is before the first row.
TEST_F(DeviationFile, AFullCircleOfRowsFromAnyStart) {
  // 18 rows 20 degrees apart; row k deviates k degrees.
  std::string devs;
  for (int k = 0; k < 18; ++k) devs += (k ? "," : "") + std::to_string(k);
  struct Case {
    const char* first;
    double heading, deviation;  // degrees
  };
  for (const Case c : {
           // rows 0, 20, ..., 340
           Case{"0", 0, 0}, Case{"0", 10, 0.5}, Case{"0", 100, 5}, Case{"0", 330, 16.5}, Case{"0", 350, 8.5},
           // rows 30, 50, ..., 350, 370 (10 degrees, the last row)
           Case{"30", 30, 0}, Case{"30", 40, 0.5}, Case{"30", 355, 16.25}, Case{"30", 0, 16.5},
           Case{"30", 10, 17}, Case{"30", 20, 8.5}, Case{"30", 25, 4.25},
           // rows 350, 370, ..., 690 (330 degrees): the one first row written either way
           Case{"350", 350, 0}, Case{"350", 10, 1}, Case{"-10", 5, 0.75}, Case{"-10", 345, 4.25},
       }) {
    auto t = Load(std::string(R"({"ValueUnit": "deg", "FirstAngle": )") + c.first +
                  R"(, "AngleStep": 20, "Deviations": [)" + devs + "]}");
    ASSERT_EQ(t.DeviationTable.size(), 18u) << c.first;
    t.GetDeviation(3.0, 0);  // move the cache away
    EXPECT_NEAR(t.GetDeviation(c.heading * kDeg, 0) / kDeg, c.deviation, 1e-6)
        << "first row " << c.first << ", heading " << c.heading;
  }
}

// Rows that do not go round the whole circle: a heading in the part they leave out lies on the step from the
// last row back to the first, across north where the table starts before it.
TEST_F(DeviationFile, ATableShortOfAFullCircleBridgesTheGapFromItsLastRowToItsFirst) {
  struct Case {
    const char* first;
    double heading, deviation;  // degrees
  };
  for (const Case c : {
           // rows 30 (2), 120 (4), 210 (-2): the gap from 210 over north to 30 is 180 degrees
           Case{"30", 75, 3}, Case{"30", 300, 0}, Case{"30", 0, -2 + 150.0 / 180 * 4}, Case{"30", 20, 2 - 10.0 / 180 * 4},
           // rows 350 (2), 80 (4), 170 (-2): the gap from 170 to 350
           Case{"350", 0, 2 + 10.0 / 90 * 2}, Case{"350", 125, 1}, Case{"350", 260, 0}, Case{"350", 340, 2 - 10.0 / 180 * 4},
           Case{"-10", 0, 2 + 10.0 / 90 * 2}, Case{"-10", 260, 0},
       }) {
    auto t = Load(std::string(R"({"ValueUnit": "deg", "FirstAngle": )") + c.first +
                  R"(, "AngleStep": 90, "Deviations": [2, 4, -2]})");
    ASSERT_EQ(t.DeviationTable.size(), 3u) << c.first;
    t.GetDeviation(3.0, 0);  // move the cache away
    EXPECT_NEAR(t.GetDeviation(c.heading * kDeg, 0) / kDeg, c.deviation, 1e-6)
        << "first row " << c.first << ", heading " << c.heading;
  }
}

TEST_F(DeviationFile, ARowAtNorthAndAgainAt360Degrees) {
  auto t = Load(R"({"ValueUnit": "deg", "FirstAngle": 0, "AngleStep": 90, "Deviations": [1, 2, 3, 4, 1]})");
  ASSERT_TRUE(t.Loaded);
  t.GetDeviation(kPi, 0);  // move the cache away from north
  double north = t.GetDeviation(0, 0);
  EXPECT_FALSE(std::isnan(north));
  EXPECT_NEAR(north, 1 * kDeg, 1e-12);
}

TEST_F(DeviationFile, UnitsStartAndStrings) {
  auto rad = Load(R"({"FirstAngle": 0.5, "AngleStep": "1.5", "Deviations": [0.01, 0.02]})");
  ASSERT_TRUE(rad.Loaded);
  EXPECT_NEAR(rad.DeviationTable[1].Angle, 2.0, 1e-12);
  EXPECT_NEAR(rad.DeviationTable[1].Deviation, 0.02, 1e-12);
  // Angles past a full turn are kept as they accumulate, not wrapped.
  auto deg = Load(R"({"ValueUnit": "°", "FirstAngle": 350, "AngleStep": 20, "Deviations": [1, 2]})");
  ASSERT_TRUE(deg.Loaded);
  EXPECT_NEAR(deg.DeviationTable[1].Angle, 370 * kDeg, 1e-9);
  // A value that is not a number repeats the one before it (0 before the first).
  auto holes = Load(R"({"ValueUnit": "deg", "FirstAngle": 0, "AngleStep": 45, "Deviations": ["x", 3, null, "4"]})");
  ASSERT_TRUE(holes.Loaded);
  std::vector<double> got;
  for (auto& r : holes.DeviationTable) got.push_back(r.Deviation / kDeg);
  EXPECT_NEAR(got[0], 0, 1e-9);
  EXPECT_NEAR(got[1], 3, 1e-9);
  EXPECT_NEAR(got[2], 3, 1e-9);
  EXPECT_NEAR(got[3], 3, 1e-9);
}

TEST_F(DeviationFile, WhatLeavesNoTable) {
  for (const char* json : {
           R"({"ValueUnit": "deg", "FirstAngle": 0, "AngleStep": 0, "Deviations": [1, 2]})",
           R"({"ValueUnit": "deg", "FirstAngle": 0, "AngleStep": 90})",
           R"({"ValueUnit": "deg", "FirstAngle": 0, "AngleStep": 90, "Deviations": 5})",
           R"({"ValueUnit": "deg", "FirstAngle": 0, "AngleStep": 90, "Deviations": []})",
           R"({"ValueUnit": "grad", "FirstAngle": 0, "AngleStep": 90, "Deviations": [1]})",
           R"([1, 2, 3])",
           R"({"ValueUnit": "deg", "FirstAngle": 0, "AngleStep": 90, "Deviations": [1, 2)",
           "",
       }) {
    auto t = Load(json);
    EXPECT_FALSE(t.Loaded) << json;
    EXPECT_TRUE(t.DeviationTable.empty()) << json;
    EXPECT_NEAR(t.GetDeviation(1.0, 0.25), 0.25, 1e-12) << json;
    EXPECT_NEAR(t.GetDeviation(1.0, -0.25), 2 * kPi - 0.25, 1e-12) << json;  // the default, wrapped
  }
  TDeviationTable missing;
  missing.Load("NoSuchFile.json", dir_.Path());
  EXPECT_FALSE(missing.Loaded);
}

TEST_F(DeviationFile, AMissingStepCountsAsMinusOneBillion) {
  // Without "AngleStep" the step is -1e9 radians wrapped into one turn.
  auto t = Load(R"({"ValueUnit": "rad", "FirstAngle": 0, "Deviations": [1, 2]})");
  ASSERT_TRUE(t.Loaded);
  EXPECT_NEAR(t.DeviationTable[1].Angle, WrapAngle(-1e9), 1e-12);
}

TEST_F(DeviationFile, OneRowAndTheCache) {
  auto one = Load(R"({"ValueUnit": "deg", "FirstAngle": 10, "AngleStep": 10, "Deviations": [3]})");
  for (double h : {0.0, 1.0, 4.0}) EXPECT_NEAR(one.GetDeviation(h, 0), 3 * kDeg, 1e-12);

  auto t = Load(R"({"ValueUnit": "deg", "FirstAngle": 0, "AngleStep": 90, "Deviations": [2, 4, -2, 0]})");
  double first = t.GetDeviation(45 * kDeg, 0);
  t.DeviationTable[1].Deviation = 0;                        // the table changes...
  EXPECT_EQ(t.GetDeviation(45 * kDeg + 0.0008, 0), first);  // ...but a heading this close keeps the answer
  EXPECT_NE(t.GetDeviation(45 * kDeg + 0.001, 0), first);
}

TEST_F(DeviationFile, RelativeNamesAndBadPaths) {
  dir_.Write("sub/Deviations.json", R"({"ValueUnit": "deg", "FirstAngle": 0, "AngleStep": 90, "Deviations": [1, 2]})");
  TDeviationTable t;
  t.Load("sub/Deviations.json", dir_.Path());
  EXPECT_TRUE(t.Loaded);
  t.Load((dir_.Path() / "sub" / "Deviations.json").string(), "/nowhere");
  EXPECT_TRUE(t.Loaded);
  try {
    t.Load(std::string("bad\0name.json", 13), dir_.Path());
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid characters in path");
  }
  EXPECT_FALSE(t.Loaded);  // cleared first

  LoadDeviations("sub/Deviations.json", dir_.Path());
  EXPECT_NEAR(GetDeviation(45 * kDeg, 0), 1.5 * kDeg, 1e-9);
  LoadDeviations("missing.json", dir_.Path());
  EXPECT_NEAR(GetDeviation(45 * kDeg, 0.5), 0.5, 1e-12);
}

}  // namespace
}  // namespace geodesy_test
}  // namespace tidewell
