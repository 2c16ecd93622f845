// The satellite model: PRNs, signal levels, masks, dilutions of precision, the PRN tables and PGN 129540.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "definitions/n2k_enum_tables.h"
#include "definitions/nmea0183_definitions.h"
#include "matrix/matrix_library.h"
#include "simulator/satellites.h"
#include "simulator/tests/test_angles.h"

namespace tidewell {
namespace satellites_test {
namespace {

using test::kPi;
using test::kDeg;

// Shared ground for the tests that follow. Each test builds its own TSatelliteModel, while the
// library setup, the PRN tables and the model behind Satellites() belong to the process, so
// changes to those outlast a test.
class SatelliteModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitMatrixLibrary();
    BuildNMEA0183Definitions();
    FillEnumDescriptions();
    RegisterSimulatorResources();
  }
  // The cache path names no existing file, so a model sees only what a test loads or places, not
  // what the machine happens to hold.
  TSatelliteSources NoSources() {
    TSatelliteSources s;
    s.CacheFile = "/nonexistent/gps-ops.txt";
    return s;
  }
  // Makes a satellite without orbital lines, placed purely by its look angles. Angles are in
  // degrees and the range in kilometres, whereas GetDistance answers in metres: 20200 becomes
  // 20200000. The caller must still hand it to the model if the message should include it.
  std::shared_ptr<TSatellite> Sat(TSatelliteModel& m, const std::string& title, double azDeg, double elDeg,
                                  double rangeKm = 20200) {
    auto s = std::make_shared<TSatellite>(m, std::make_unique<TSGPSatellite>(title, "", ""), TSatelliteType::TST_GPS);
    s->SetLookAngles(azDeg * kDeg, elDeg * kDeg, rangeKm);
    return s;
  }
};

// A number counts only after the letters PRN, so "NAVSTAR 43" gives 0. Non-digits between the
// digits are skipped, which is why "PRN 1a2" gives 12.
TEST_F(SatelliteModel, PRNFromTitle) {
  const struct {
    const char* title;
    int prn;
  } cases[] = {{"GPS BIIR-2 (PRN 13)", 13},
               {"GPS BIIF-1  (PRN 25)", 25},
               {"NAVSTAR 43", 0},
               {"GPS (PRN)", 0},
               {"PRN 1a2", 12},
               {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(PRNFromTitle(c.title), c.prn) << c.title;
}

TEST_F(SatelliteModel, SignalLevelsAndMasks) {
  EXPECT_NEAR(SatelliteSNR(0), 31.38, 1e-12);
  EXPECT_NEAR(SatelliteSNR(90), 48.615, 1e-9);
  TSatelliteModel m(NoSources());
  m.SetSatelliteSNRMask(40);
  m.SetSatelliteElevationMask(5 * kDeg);
  // The signal level passes 40 between 15.5 and 16.5 degrees. Both satellites clear the 5 degree
  // elevation mask, so the signal mask alone decides: status 1 is tracked, 2 is used.
  auto low = Sat(m, "A (PRN 1)", 0, 15.5);
  auto high = Sat(m, "B (PRN 2)", 0, 16.5);
  EXPECT_EQ(low->GetStatus(), 1);
  EXPECT_FALSE(low->GetIsUsed());
  EXPECT_EQ(high->GetStatus(), 2);
  EXPECT_TRUE(high->GetIsUsed());
  EXPECT_NEAR(high->GetDistance(), 20200000, 1e-6);
  // The residual is the cosine of the elevation times half a thousandth of the distance in metres,
  // about 9684 here, so it shrinks towards the zenith.
  EXPECT_NEAR(high->GetRangeResidual(), std::cos(16.5 * kDeg) * 20200000 / 2000, 1e-6);
  // The elevation mask also holds back a strong satellite below it.
  m.SetSatelliteSNRMask(0);
  m.SetSatelliteElevationMask(20 * kDeg);
  EXPECT_EQ(high->GetStatus(), 1);
  // Clamping of the masks.
  m.SetSatelliteSNRMask(60);
  EXPECT_EQ(m.SNRMask(), 50);
  // NaN compares false with both limits, so a plain range check would let it through; it has to
  // end as 0.
  m.SetSatelliteSNRMask(std::nan(""));
  EXPECT_EQ(m.SNRMask(), 0);
  m.SetSatelliteElevationMask(2.0);
  EXPECT_NEAR(m.ElevationMask(), kPi / 2, 1e-12);
  m.SetSatelliteElevationMask(-0.1);
  EXPECT_EQ(m.ElevationMask(), 0);
  // The display pass resets a mask beyond 1 rad to 10 degrees.
  EXPECT_NEAR(ApplySatelliteDisplaySettings(1, 70 * kDeg, 0), 10 * kDeg, 1e-12);
  // ApplySatelliteDisplaySettings works on the process-wide model, not on m, so the value has to
  // be put back below. 70 degrees is 1.22 rad and gets reset; 30 degrees is 0.52 rad and stays.
  EXPECT_NEAR(Satellites().ElevationMask(), 10 * kDeg, 1e-12);
  EXPECT_NEAR(ApplySatelliteDisplaySettings(1, 30 * kDeg, 0), 30 * kDeg, 1e-12);
  // The program's model as it starts, for the tests after this one in the process.
  ApplySatelliteDisplaySettings(1, 10 * kDeg, 0);
  // Update periods.
  EXPECT_EQ(EffectiveUpdatePeriod(0.1), 0.25);
  // Zero is exempt from the 0.25 minimum that raises 0.1.
  EXPECT_EQ(EffectiveUpdatePeriod(0), 0);
  EXPECT_EQ(EffectiveUpdatePeriod(2), 2);
}

// Line-of-sight vector (inertial) of a satellite at az/el from the observer (geodetic lat, sidereal theta).
vector Direction(const TGeodetic& o, double az, double el) {
  // East, north and up parts of a unit vector, with azimuth counted from north towards east.
  const double e = std::cos(el) * std::sin(az), n = std::cos(el) * std::cos(az), u = std::sin(el);
  const double sl = std::sin(o.lat), cl = std::cos(o.lat), st = std::sin(o.theta), ct = std::cos(o.theta);
  // Rotates east, north, up into the inertial axes. At latitude 0 and theta 0, up becomes x, east
  // becomes y and north becomes z.
  return {-st * e - sl * ct * n + cl * ct * u, ct * e - sl * st * n + cl * st * u, cl * n + sl * u, 0};
}

// (G^T G)^-1 diagonal for rows (e, n, u, -1), by Gauss-Jordan, independent of the matrix library.
std::array<double, 4> CovarianceDiagonal(const std::vector<std::array<double, 4>>& rows) {
  // The left half collects G^T G and the right half starts as the identity. Once the left half is
  // reduced to the identity, the right half holds the inverse. The rows must have rank four, or a
  // pivot becomes zero.
  double a[4][8] = {};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j)
      for (const auto& r : rows) a[i][j] += r[i] * r[j];
    a[i][4 + i] = 1;
  }
  for (int c = 0; c < 4; ++c) {
    // Takes the largest remaining entry of the column as pivot, which avoids dividing by a zero or
    // tiny diagonal value.
    int p = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    std::swap(a[c], a[p]);
    // Copied first, because the loop overwrites a[c][c] while the rest of the row still needs the
    // old value. The factor f below is copied for the same reason.
    const double d = a[c][c];
    for (double& v : a[c]) v /= d;
    for (int r = 0; r < 4; ++r)
      if (r != c) {
        const double f = a[r][c];
        for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
      }
  }
  return {a[0][4], a[1][5], a[2][6], a[3][7]};
}

TEST_F(SatelliteModel, DilutionsOfPrecisionInTheLocalFrame) {
  TSatelliteModel m(NoSources());
  TGeodetic obs;
  SetObserver(obs, 46000.25, 0, 24.9, 60.2);
  vector opos, ovel;
  // Direction reads the latitude and theta from obs, so the observer has to be complete before the
  // sky is laid out.
  ObserverPosVel(obs, opos, ovel, DateTimeToJulian(46000.25));
  const std::pair<double, double> sky[] = {{10, 80}, {100, 30}, {200, 45}, {300, 20}, {45, 15}, {250, 60}};
  std::vector<vector> positions;
  std::vector<std::array<double, 4>> rows;
  for (const auto& [az, el] : sky) {
    const vector d = Direction(obs, az * kDeg, el * kDeg);
    // Every satellite is put 20000 along its line of sight. Dilution depends on direction only, so
    // the expected rows need no range; their last column, -1, stands for the receiver clock.
    positions.push_back({opos.x + 20000 * d.x, opos.y + 20000 * d.y, opos.z + 20000 * d.z, 0});
    rows.push_back({std::cos(el * kDeg) * std::sin(az * kDeg), std::cos(el * kDeg) * std::cos(az * kDeg),
                    std::sin(el * kDeg), -1});
  }
  m.CalcDOPs(positions, opos, obs);
  const auto q = CovarianceDiagonal(rows);
  double h, v, t, p, g;
  m.GetSatelliteDOPs(h, v, t, p, g);
  EXPECT_NEAR(h, std::sqrt(q[0] + q[1]), 1e-9);
  EXPECT_NEAR(v, std::sqrt(q[2]), 1e-9);
  EXPECT_NEAR(t, std::sqrt(q[3]), 1e-9);
  EXPECT_NEAR(p, std::sqrt(q[0] + q[1] + q[2]), 1e-9);
  EXPECT_NEAR(g, std::sqrt(p * p + t * t), 1e-12);
  EXPECT_LT(h, v);  // in the inertial frame at 60 degrees north the split would be different

  // Two and three satellites: no dilution (three give a singular matrix).
  for (size_t n : {0u, 2u, 3u}) {
    m.CalcDOPs(std::vector<vector>(positions.begin(), positions.begin() + n), opos, obs);
    m.GetSatelliteDOPs(h, v, t, p, g);
    SCOPED_TRACE(n);
    EXPECT_EQ(h, 328);
    EXPECT_EQ(v, 328);
    EXPECT_EQ(t, 328);
    EXPECT_EQ(p, 328);
    // The geometric value is still combined from the other two: 328 times the square root of 2 is
    // 463.86.
    EXPECT_NEAR(g, 463.9, 0.05);
  }
  // Collinear satellites: singular too.
  m.CalcDOPs({positions[0], positions[0], positions[0], positions[0]}, opos, obs);
  m.GetSatelliteDOPs(h, v, t, p, g);
  // Four satellites are enough by count, but identical directions leave the matrix singular, so
  // counting alone would not catch this case.
  EXPECT_EQ(p, 328);
}

// One 12-byte satellite record in raw wire units: angles in 0.0001 rad, signal in 0.01 steps,
// residual in 0.00001 steps.
struct Entry {
  int prn;
  int16_t el;
  uint16_t az;
  int16_t snr;
  int32_t residual;
  uint8_t status;
};

std::vector<Entry> Decode(const TN2kMessage& msg, int& count) {
  const auto d = msg.Data();
  EXPECT_GE(d.size(), 3u);
  EXPECT_EQ(d[0], 0xFF);
  EXPECT_EQ(d[1], 0xFC);
  count = d[2];
  std::vector<Entry> out;
  // Reads whole records only; leftover bytes are reported by the remainder check after the loop.
  // The count byte goes back to the caller to compare with the records found.
  for (size_t i = 3; i + 12 <= d.size(); i += 12) {
    Entry e;
    e.prn = d[i];
    // The bytes are joined low byte first as an int, and the cast to 16 bits brings the sign back:
    // FF FF is 65535 and becomes -1.
    e.el = static_cast<int16_t>(d[i + 1] | d[i + 2] << 8);
    e.az = static_cast<uint16_t>(d[i + 3] | d[i + 4] << 8);
    e.snr = static_cast<int16_t>(d[i + 5] | d[i + 6] << 8);
    e.residual =
        static_cast<int32_t>(d[i + 7] | d[i + 8] << 8 | d[i + 9] << 16 | static_cast<uint32_t>(d[i + 10]) << 24);
    e.status = d[i + 11];
    out.push_back(e);
  }
  EXPECT_EQ((d.size() - 3) % 12, 0u);
  return out;
}

TEST_F(SatelliteModel, SatsInViewMessage) {
  TSatelliteModel m(NoSources());
  m.SetSatelliteElevationMask(15 * kDeg);
  m.SetSatelliteSNRMask(0);
  std::vector<std::shared_ptr<TSatellite>> list;
  // PRNs run downwards from 22, so the list arrives unsorted. For example, i = 20 gives PRN 3 at
  // 80 degrees, i = 3 gives PRN 20 at 12 degrees, and the last two lie at -5.
  for (int i = 1; i <= 22; ++i)
    list.push_back(Sat(m, "GPS (PRN " + std::to_string(23 - i) + ")", i * 15, i <= 20 ? 4 * i : -5));
  m.SetSatellitesForTest(list);
  TN2kMessagePtr msg;
  EXPECT_FALSE(m.GetSatsInViewMessage(0, msg));  // nothing built yet
  m.BuildSatsInViewMessage();
  ASSERT_TRUE(m.GetSatsInViewMessage(0, msg));
  EXPECT_EQ(msg->PGN(), 129540u);
  EXPECT_EQ(msg->Priority(), 6);
  EXPECT_EQ(msg->Destination(), 255);
  int count = 0;
  const auto entries = Decode(*msg, count);
  // Twenty satellites are above the horizon, but 3 + 18 * 12 = 219 bytes, and a nineteenth record
  // would exceed the 223 bytes of a fast packet. The in-view count is not cut.
  EXPECT_EQ(count, 18);
  ASSERT_EQ(entries.size(), 18u);
  EXPECT_EQ(m.GetSatellitesInViewCount(), 20);
  // In PRN order: PRNs 1 and 2 are below the horizon; PRN 3 is the satellite at 80 degrees, azimuth 300.
  EXPECT_EQ(entries[0].prn, 3);
  EXPECT_EQ(entries[0].el, static_cast<int16_t>(std::lround(80 * kDeg / 1e-4)));
  // 300 degrees is 52360 on the wire, which fits an unsigned 16-bit field but not a signed one.
  EXPECT_EQ(entries[0].az, static_cast<uint16_t>(std::lround(300 * kDeg / 1e-4)));
  EXPECT_EQ(entries[0].snr, static_cast<int16_t>(std::lround(SatelliteSNR(80) / 0.01)));
  EXPECT_EQ(entries[0].residual, static_cast<int32_t>(std::lround(std::cos(80 * kDeg) * 20200000 / 2000 / 1e-5)));
  // The status sits in the low four bits, and the high four are all set.
  EXPECT_EQ(entries[0].status, 0xF2);
  // PRN 20 is at 12 degrees: below the elevation mask, tracked.
  const auto it = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.prn == 20; });
  ASSERT_NE(it, entries.end());
  EXPECT_EQ(it->status, 0xF1);
  EXPECT_EQ(m.GetSatellitesUsedCount(), 17);  // 16 to 80 degrees

  // A new source: no message until the next build, which is for that source.
  EXPECT_FALSE(m.GetSatsInViewMessage(7, msg));
  // Asking again does not help: only a build makes the message for a newly requested source.
  EXPECT_FALSE(m.GetSatsInViewMessage(7, msg));
  m.BuildSatsInViewMessage();
  ASSERT_TRUE(m.GetSatsInViewMessage(7, msg));
  EXPECT_EQ(msg->Source(), 7);
}

TEST_F(SatelliteModel, LoadsSetsSortsThemAndNamesThePRNs) {
  TSatelliteModel m(NoSources());
  // PRN 77 comes before 76 to show the sorting, and the last set lacks its second line. These
  // numbers lie outside the built-in 1 to 31, so names from other loads do not interfere.
  const std::vector<std::string> lines = {"GPS BIIR-99 (PRN 77)",
                                          "1 90077U          26340.00000000  .00000000  00000-0  00000-0 0  9990",
                                          "2 90077  55.0000  15.0000 0050000   0.0000   0.0000  2.00563000    10",
                                          "GPS BIIR-98 (PRN 76)",
                                          "1 90076U          26340.00000000  .00000000  00000-0  00000-0 0  9990",
                                          "2 90076  55.0000  75.0000 0050000   0.0000   0.0000  2.00563000    10",
                                          "GPS BIIR-97 (PRN 75)",
                                          "1 90075U          26340.00000000  .00000000  00000-0  00000-0 0  9990"};
  m.LoadTLEData(lines);
  const auto sats = m.Satellites();
  ASSERT_EQ(sats.size(), 2u);  // the incomplete triple is left out
  EXPECT_EQ(sats[0]->GetN2kPRN(), 76);
  EXPECT_EQ(sats[1]->GetN2kPRN(), 77);
  EXPECT_EQ(N2kSatellitePRNs->Description(77), "GPS BIIR-99 (PRN 77)");
  EXPECT_EQ(NMEA0183SatellitePRNs->Description("76"), "GPS BIIR-98 (PRN 76)");
  // A second load with other names keeps the first names.
  std::vector<std::string> again = lines;
  again[0] = "OTHER (PRN 77)";
  m.LoadTLEData(again);
  EXPECT_EQ(N2kSatellitePRNs->Description(77), "GPS BIIR-99 (PRN 77)");
}

TEST_F(SatelliteModel, BuiltInConstellationGivesASky) {
  TSatelliteModel m(NoSources());
  ASSERT_TRUE(m.LoadTLEFromResource());
  const auto sats = m.Satellites();
  ASSERT_EQ(sats.size(), 31u);
  for (size_t i = 0; i < sats.size(); ++i) EXPECT_EQ(sats[i]->GetN2kPRN(), i + 1);
  // Order matters: observer and mask first, then positions for a time, then the build that the
  // counts and dilutions are read after.
  m.SetSatelliteObserver(24.9, 60.2);
  m.SetSatelliteElevationMask(5 * kDeg);
  m.UpdateSatellitePositions(46363.5);  // 2026-12-07 12:00 UTC
  m.BuildSatsInViewMessage();
  EXPECT_GE(m.GetSatellitesInViewCount(), 6);
  EXPECT_GE(m.GetSatellitesUsedCount(), 4);
  double h, v, t, p, g;
  m.GetSatelliteDOPs(h, v, t, p, g);
  EXPECT_GT(h, 0.5);
  EXPECT_LT(h, 5);
  EXPECT_LT(p, 10);
  for (const auto& s : sats) {
    // A GPS orbit has a radius near 26560 km, so the distance runs from about 20200 km overhead to
    // 32900 km behind the Earth; the limits leave room for eccentricity.
    EXPECT_GT(s->GetDistance(), 19000e3) << s->GetName();
    EXPECT_LT(s->GetDistance(), 33500e3) << s->GetName();
    if (s->GetVisible()) {
      EXPECT_GT(s->GetElevation(), 0);
    }
  }
}

TEST_F(SatelliteModel, ASetThatCannotBePropagatedIsLeftOut) {
  TSatelliteModel m(NoSources());
  m.LoadTLEFromResource();
  // Eccentricity 0.9999999 with a mean motion of zero describes no usable orbit. PRN 99 sorts
  // last, so back() finds it below.
  m.LoadTLEData({"BROKEN (PRN 99)", "1 90099U          26340.00000000  .00000000  00000-0  00000-0 0  9990",
                 "2 90099  55.0000  15.0000 9999999   0.0000   0.0000  0.00000000    10"});
  m.SetSatelliteObserver(24.9, 60.2);
  m.UpdateSatellitePositions(46363.5);
  m.BuildSatsInViewMessage();
  const auto sats = m.Satellites();
  ASSERT_EQ(sats.back()->GetN2kPRN(), 99);
  EXPECT_FALSE(sats.back()->GetVisible());
  EXPECT_FALSE(sats.back()->GetIsUsed());
  double h, v, t, p, g;
  m.GetSatelliteDOPs(h, v, t, p, g);
  // One failed set must not spread NaN into the dilutions computed from the others.
  for (double d : {h, v, t, p, g}) EXPECT_TRUE(std::isfinite(d));
  TN2kMessagePtr msg;
  ASSERT_TRUE(m.GetSatsInViewMessage(0, msg));
  int count = 0;
  for (const auto& e : Decode(*msg, count)) EXPECT_NE(e.prn, 99);
}

}  // namespace
}  // namespace satellites_test
}  // namespace tidewell
