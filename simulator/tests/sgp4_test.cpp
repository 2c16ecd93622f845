// Element-set reading, the published verification vectors of both models, time and look angles.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <memory>
#include <numbers>
#include <sstream>
#include <thread>

#include "simulator/sgp4.h"
#include "testsupport/temp_dir.h"
#include "simulator/tests/test_angles.h"

namespace tidewell {
namespace {

using test::kPi;
using test::kDeg;

// A line of 69 columns with text placed at 1-based columns.
std::string Line(char first, std::initializer_list<std::pair<int, std::string>> fields) {
  std::string l(69, ' ');
  l[0] = first;
  for (const auto& [col, text] : fields) l.replace(col - 1, text.size(), text);
  return l;
}

const std::string kLine1 = "1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    8";
const std::string kLine2 = "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518  105";

TEST(ElementSet, ReadsTheFixedColumnsAndUnits) {
  TSGPSatellite s("SGP4 TEST", kLine1, kLine2);
  EXPECT_EQ(s.Name, "SGP4 TEST");
  EXPECT_EQ(s.catnr, "88888");
  EXPECT_DOUBLE_EQ(s.epoch, 80275.98708465);
  EXPECT_NEAR(s.xincl, 72.8435 * kDeg, 1e-12);
  EXPECT_NEAR(s.xnodeo, 115.9689 * kDeg, 1e-12);
  EXPECT_NEAR(s.eo, 0.0086731, 1e-12);
  EXPECT_NEAR(s.omegao, 52.6988 * kDeg, 1e-12);
  EXPECT_NEAR(s.xmo, 110.5714 * kDeg, 1e-12);
  EXPECT_NEAR(s.xno, 16.05824518 * 2 * kPi / 1440, 1e-15);
  EXPECT_NEAR(s.xndt2o, 0.00073094 * 2 * kPi / 1440 / 1440, 1e-18);
  EXPECT_NEAR(s.xndd6o, 0.13844e-3 * 2 * kPi / 1440 / 1440 / 1440, 1e-20);
  EXPECT_NEAR(s.bstar, 0.66816e-4, 1e-16);
  EXPECT_EQ(s.iflag, 1);
  EXPECT_EQ(s.ideep, 0);
}

TEST(ElementSet, EdgeCases) {
  // Two-digit years: 56 is 2056, 57 is 1957.
  EXPECT_NEAR(TSGPSatellite("", Line('1', {{19, "56001.00000000"}}), Line('2', {})).julian_epoch,
              JulianDateOfYear(2056) + 1, 1e-9);
  EXPECT_NEAR(TSGPSatellite("", Line('1', {{19, "57001.00000000"}}), Line('2', {})).julian_epoch,
              JulianDateOfYear(1957) + 1, 1e-9);
  EXPECT_DOUBLE_EQ(TleEpochToJulian(1.0), 2451544.5);  // epoch 00001.0
  EXPECT_DOUBLE_EQ(TleEpochToJulian(57001.0), 2435839.5);
  // The drag term with its exponent.
  EXPECT_NEAR(TSGPSatellite("", Line('1', {{54, " 12345-3"}}), Line('2', {})).bstar, 0.12345e-3, 1e-18);
  EXPECT_NEAR(TSGPSatellite("", Line('1', {{54, "-12345-3"}}), Line('2', {})).bstar, -0.12345e-3, 1e-18);
  // Deep space from a period of 225 minutes on.
  EXPECT_EQ(TSGPSatellite("", Line('1', {}), Line('2', {{9, " 55.0000"}, {27, "0050000"}, {53, " 2.00563000"}})).ideep,
            1);
  EXPECT_EQ(TSGPSatellite("", Line('1', {}), Line('2', {{9, " 55.0000"}, {53, "15.50000000"}})).ideep, 0);
  // Fields of blanks, and a field that does not convert, read as 0; the set number has three digits.
  TSGPSatellite blank("", Line('1', {{66, "  7"}}), Line('2', {{9, "12x.4   "}}));
  EXPECT_EQ(blank.epoch, 0);
  EXPECT_EQ(blank.bstar, 0);
  EXPECT_EQ(blank.eo, 0);
  EXPECT_EQ(blank.xincl, 0);
  EXPECT_EQ(blank.elset, "007");
  // Short lines: missing columns are blanks.
  TSGPSatellite shortLines("x", "1 1", "2");
  EXPECT_EQ(shortLines.xno, 0);
  EXPECT_EQ(shortLines.ideep, 0);
}

// What the catalogue number and epoch columns read as: blanks are zeros in every field, and an epoch that names
// no day of any year (digits where the point belongs, or a sign) reads as a field that does not convert.
TEST(ElementSet, CatalogueNumberAndEpochAsWritten) {
  struct Case {
    const char* what;
    std::string line1;
    const char* catnr;
    double epoch;
  };
  const Case cases[] = {
      {"a number and epoch as published", Line('1', {{3, "24876"}, {19, "25349.50000000"}}), "24876", 25349.5},
      {"a number with leading blanks", Line('1', {{3, "  123"}, {19, "25349.50000000"}}), "00123", 25349.5},
      {"a number of blanks", Line('1', {{19, "25349.50000000"}}), "00000", 25349.5},
      {"the last day of a year", Line('1', {{3, "1"}, {19, "99366.99999999"}}), "10000", 99366.99999999},
      {"fourteen digits and no point", Line('1', {{3, "24876"}, {19, "99999999999999"}}), "24876", 0},
      {"a negative epoch", Line('1', {{3, "24876"}, {19, "-25349.5000000"}}), "24876", 0},
  };
  for (const Case& c : cases) {
    const TSGPSatellite s("", c.line1, Line('2', {}));
    EXPECT_EQ(s.catnr, c.catnr) << c.what;
    EXPECT_DOUBLE_EQ(s.epoch, c.epoch) << c.what;
    EXPECT_DOUBLE_EQ(s.julian_epoch, TleEpochToJulian(c.epoch)) << c.what;
  }
}

TEST(ElementSet, Checksums) {
  EXPECT_FALSE(ElementSetChecksumsValid(kLine1, kLine2));  // the report's sets carry none
  const std::string l1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
  const std::string l2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
  EXPECT_TRUE(ElementSetChecksumsValid(l1, l2));
  std::string bad = l2;
  bad[20] = '5';
  EXPECT_FALSE(ElementSetChecksumsValid(l1, bad));
  EXPECT_FALSE(ElementSetChecksumsValid("<html>", "</html>"));
}

struct Expected {
  double t;
  double r[3];
  double v[3];
  bool hasV;
};

TEST(Propagation, PublishedVerificationVectors) {
  std::ifstream in(test::TestDataDir() / "sgp4_verification.txt");
  ASSERT_TRUE(in) << "fixture missing";
  std::string line;
  std::vector<std::string> pending;
  int sets = 0, points = 0;
  std::unique_ptr<TSGPSatellite> sat;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (!line.starts_with("1 ") && !line.starts_with("2 ") &&
        (line[0] < '0' || line[0] > '9' || line.find("TEST") != std::string::npos)) {
      pending = {line};
      continue;
    }
    if (pending.size() == 1 && line.starts_with("1 ")) {
      pending.push_back(line);
      continue;
    }
    if (pending.size() == 2 && line.starts_with("2 ")) {
      sat = std::make_unique<TSGPSatellite>(pending[0], pending[1], line);
      pending.clear();
      ++sets;
      continue;
    }
    ASSERT_TRUE(sat);
    std::istringstream row(line);
    Expected e{};
    row >> e.t >> e.r[0] >> e.r[1] >> e.r[2];
    e.hasV = static_cast<bool>(row >> e.v[0] >> e.v[1] >> e.v[2]);
    vector pos, vel;
    sat->iflag = 1;
    ASSERT_TRUE(PropagateSince(*sat, pos, vel, e.t)) << sat->Name << " t=" << e.t;
    ScaleSatState(pos, vel);
    SCOPED_TRACE(sat->Name + " t=" + std::to_string(e.t));
    EXPECT_NEAR(pos.x, e.r[0], 0.1);
    EXPECT_NEAR(pos.y, e.r[1], 0.1);
    EXPECT_NEAR(pos.z, e.r[2], 0.1);
    if (e.hasV) {
      EXPECT_NEAR(vel.x, e.v[0], 1e-4);
      EXPECT_NEAR(vel.y, e.v[1], 1e-4);
      EXPECT_NEAR(vel.z, e.v[2], 1e-4);
    }
    ++points;
  }
  EXPECT_EQ(sets, 2);
  EXPECT_EQ(points, 10);
}

TEST(Propagation, ModelChoiceAndUnpropagatableSets) {
  TSGPSatellite near("SGP4 TEST", kLine1, kLine2);
  EXPECT_EQ(near.ideep, 0);
  TSGPSatellite deep("SDP4 TEST", "1 11801U          80230.29629788  .01431103  00000-0  14311-1       8",
                     "2 11801  46.7916 230.4354 7318036  47.4722  10.4117  2.28537848     6");
  EXPECT_EQ(deep.ideep, 1);
  // No mean motion, and an orbit whose drag has brought it down: no state, NaN marks it.
  vector pos, vel;
  TSGPSatellite none("none", Line('1', {}), Line('2', {}));
  EXPECT_FALSE(PropagateSince(none, pos, vel, 0));
  EXPECT_TRUE(std::isnan(pos.x));
  TSGPSatellite decayed("decayed", Line('1', {{19, "80275.98708465"}, {54, " 99999 0"}}),
                        Line('2', {{9, " 72.8435"}, {27, "0086731"}, {53, "16.05824518"}}));
  EXPECT_FALSE(PropagateSince(decayed, pos, vel, 1e5));
  EXPECT_TRUE(std::isnan(pos.x));
}

// A one-day (resonant) orbit, whose integrator steps from the epoch, is propagated near its epoch; asked for a time
// ages away it fails and returns, rather than stepping there half a day at a time. Run aside, so that a propagation
// that never returns shows as a failure.
TEST(Propagation, AResonantOrbitFarFromItsEpochFailsAndReturns) {
  const std::string l1 = Line('1', {{3, "99999"}, {19, "25349.50000000"}});
  const std::string l2 = "2 99999   0.0500  90.0000 0002000  90.0000 270.0000  1.00270000    00";
  const double epoch = TSGPSatellite("GEO", l1, l2).julian_epoch;
  struct Case {
    const char* what;
    double julianDate;
    bool propagated;
  };
  const Case cases[] = {
      {"a day after the epoch", epoch + 1, true},
      {"thirty days before it", epoch - 30, true},
      {"a million million days after it", epoch + 1e12, false},
      {"a million million days before it", epoch - 1e12, false},
  };
  for (const Case& c : cases) {
    auto sat = std::make_shared<TSGPSatellite>("GEO", l1, l2);
    ASSERT_EQ(sat->ideep, 1);
    auto done = std::make_shared<std::promise<std::pair<bool, double>>>();
    auto result = done->get_future();
    std::thread([sat, done, jd = c.julianDate] {
      vector pos, vel;
      const bool ok = PropagateSatellite(*sat, pos, vel, jd);
      ScaleSatState(pos, vel);
      done->set_value({ok, pos.w});
    }).detach();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready) << c.what << ": never returned";
    const auto [ok, radius] = result.get();
    EXPECT_EQ(ok, c.propagated) << c.what;
    if (c.propagated) {
      EXPECT_NEAR(radius, 42164, 100) << c.what << ": on the geostationary ring";
    }
  }
}

TEST(Time, JulianDatesAndSiderealAngle) {
  EXPECT_NEAR(GmstOfJulian(2451545.0) / kDeg, 280.46061837, 1e-6);
  // 2000-01-01 12:00:00 is the date-time value 36526.5; milliseconds are dropped.
  EXPECT_DOUBLE_EQ(DateTimeToJulian(36526.5), 2451545.0);
  EXPECT_DOUBLE_EQ(DateTimeToJulian(36526.5 + 0.9 / 86400), 2451545.0);
  EXPECT_NEAR(DateTimeToJulian(36526.5 + 61.0 / 86400), 2451545.0 + 61.0 / 86400, 1e-9);
  // Leap day: 2024-03-01 (value 45352) is day 61 of 2024.
  EXPECT_DOUBLE_EQ(DateTimeToJulian(45352.0), JulianDateOfYear(2024) + 61);
  EXPECT_DOUBLE_EQ(DateTimeToJulian(45351.0), JulianDateOfYear(2024) + 60);
  EXPECT_DOUBLE_EQ(Modulus(-1, 360), 359);
  EXPECT_DOUBLE_EQ(AcTan(1, 0), kPi / 2);
  EXPECT_DOUBLE_EQ(AcTan(-1, 0), 3 * kPi / 2);
  EXPECT_DOUBLE_EQ(AcTan(0, -1), kPi);
}

TEST(LookAngles, ZenithHorizonAndRefraction) {
  const double jd = 2451545.0;
  TGeodetic obs;
  SetObserver(obs, 36526.5, 0, 10, 50);
  vector opos, ovel;
  ObserverPosVel(obs, opos, ovel, jd);
  // Straight up from the observer, 20000 km out along the ellipsoid normal.
  const double n[3] = {std::cos(obs.lat) * std::cos(obs.theta), std::cos(obs.lat) * std::sin(obs.theta),
                       std::sin(obs.lat)};
  vector sat{opos.x + 20000 * n[0], opos.y + 20000 * n[1], opos.z + 20000 * n[2], 0};
  vector vel{};
  vector look;
  bool visible = false;
  LookAngles(sat, vel, obs, look, jd, visible);
  EXPECT_TRUE(visible);
  EXPECT_NEAR(look.y, kPi / 2, 1e-5);
  EXPECT_NEAR(look.z, 20000, 1e-6);
  // Refraction at the horizon, and none where its formula would misbehave.
  EXPECT_NEAR(RefractionDegrees(0), 0.48, 0.01);
  EXPECT_EQ(RefractionDegrees(-1.5), 0);
  EXPECT_EQ(RefractionDegrees(-5.11), 0);
  // Due east along the local horizon, slightly below it: not visible, elevation not lifted.
  const double east[3] = {-std::sin(obs.theta), std::cos(obs.theta), 0};
  const double down = -0.03;  // radians below the horizon (about -1.7 degrees)
  vector low{opos.x + 20000 * (std::cos(down) * east[0] + std::sin(down) * n[0]),
             opos.y + 20000 * (std::cos(down) * east[1] + std::sin(down) * n[1]),
             opos.z + 20000 * (std::cos(down) * east[2] + std::sin(down) * n[2]), 0};
  LookAngles(low, vel, obs, look, jd, visible);
  EXPECT_FALSE(visible);
  EXPECT_NEAR(look.y, down, 1e-9);
  EXPECT_NEAR(look.x, kPi / 2, 1e-9);
}

}  // namespace
}  // namespace tidewell
