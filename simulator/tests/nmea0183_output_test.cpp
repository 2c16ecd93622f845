#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "simulator/nmea0183_output.h"
#include "testsupport/scoped_env.h"
#include "simulator/tests/test_angles.h"

namespace tidewell {
namespace nmea0183_output_test {
namespace {

using test::kPi;
double Deg(double d) { return d * kPi / 180; }
// The sentence up to and with the '*' before the checksum.
std::string Body(const std::string& s) { return s.substr(0, s.find('*') + 1); }

// 2024-01-31 12:34:56.780 UTC
constexpr int64_t kUtc = 1706704496LL * 1000000 + 780000;

class NMEA0183OutputTest : public ::testing::Test {
 protected:
  NMEA0183OutputTest() : out("NMEA0183", [this](const std::shared_ptr<TNMEA0183Msg>& m) { sent.push_back(m->GetMsg()); }) {
    v.UtcMicroseconds = kUtc;
    v.TrueHeading = Deg(45);
    v.Deviation.Value = Deg(2);
    v.Variation.Value = Deg(7.1);
    v.CompassHeading.Value = Deg(45 - 2 - 7.1);
    v.LatitudeDeg = 60.5;
    v.LongitudeDeg = 24.9;
    v.SOG = 5;
    v.COG = Deg(45);
    v.GNSSMethod.Value = 1;
  }
  // Only the named sentence on.
  static TNMEA0183OutputOptions Only(bool TNMEA0183OutputOptions::*flag) {
    TNMEA0183OutputOptions o;
    o.SendHDG = o.SendHDT = o.SendRMC = o.SendVHW = o.SendRPM = o.SendMWD = o.SendMWV = o.SendMWVR = false;
    o.*flag = true;
    return o;
  }
  std::vector<std::string> sent;
  TNMEA0183Output out;
  TNMEA0183OutputValues v;
};

TEST_F(NMEA0183OutputTest, HeadingSentenceWithAndWithoutDeviation) {
  out.SendNMEA0183RapidMessages(v, Only(&TNMEA0183OutputOptions::SendHDG));
  v.Deviation.Enabled = false;
  out.SendNMEA0183RapidMessages(v, Only(&TNMEA0183OutputOptions::SendHDG));
  v.Deviation.Enabled = true;
  v.Deviation.Value = Deg(-2);
  v.CompassHeading.Enabled = false;
  out.SendNMEA0183RapidMessages(v, Only(&TNMEA0183OutputOptions::SendHDT));
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], "$HCHDG,35.9,2.0,E,7.1,E*79");
  EXPECT_EQ(sent[1], "$HCHDG,35.9,,,7.1,E*10");
  EXPECT_EQ(Body(sent[2]), "$HCHDT,45.0,T*");
}

TEST_F(NMEA0183OutputTest, RmcWithModeLetterAndSouthernLatitude) {
  v.SOG = 9.7 * 1852 / 3600;
  out.SendNMEA0183Messages(v, Only(&TNMEA0183OutputOptions::SendRMC));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "$GPRMC,123456.78,A,6030.00000,N,02454.00000,E,9.7,45.0,310124,007.1,E,A*03");
  sent.clear();
  struct {
    double method;
    bool enabled;
    std::string tail;  // what follows the variation
  } modes[] = {{2, true, ",E,D*"}, {0, true, ",E,N*"}, {8, true, ",E,S*"}, {9, true, ",E*"}, {-1, true, ",E*"}, {2, false, ",E*"}};
  for (const auto& c : modes) {
    v.GNSSMethod = {c.method, c.enabled};
    sent.clear();
    out.SendNMEA0183Messages(v, Only(&TNMEA0183OutputOptions::SendRMC));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find(c.tail), std::string::npos) << sent[0] << " for " << c.method;
  }
  v.LatitudeDeg = -0.5;
  v.LongitudeDeg = -0.25;
  sent.clear();
  out.SendNMEA0183Messages(v, Only(&TNMEA0183OutputOptions::SendGLL));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Body(sent[0]), "$GPGLL,0030.00000,S,00015.00000,W,123456.78,A*");
}

TEST_F(NMEA0183OutputTest, TimeIsHundredthsZeroPadded) {
  EXPECT_EQ(NMEA0183TimeText(kUtc), "123456.78");
  EXPECT_EQ(NMEA0183TimeText(kUtc - 780000 + 5000), "123456.00");  // 5 ms
  EXPECT_EQ(NMEA0183TimeText(kUtc - 780000 + 50000), "123456.05");
  EXPECT_EQ(NMEA0183DateText(kUtc), "310124");
}

TEST_F(NMEA0183OutputTest, ZdaWritesZoneMinutes) {
  test::ScopedEnv tz("TZ", "Asia/Kolkata");
  tzset();
  v.LocalOffsetSeconds = LocalOffsetAt(kUtc);
  EXPECT_EQ(v.LocalOffsetSeconds, 5 * 3600 + 1800);
  out.SendNMEA0183Messages(v, Only(&TNMEA0183OutputOptions::SendZDA));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Body(sent[0]), "$GPZDA,123456.78,31,01,2024,05,30*");
  v.LocalOffsetSeconds = -(3 * 3600 + 1800);
  sent.clear();
  out.SendNMEA0183Messages(v, Only(&TNMEA0183OutputOptions::SendZDA));
  EXPECT_NE(sent[0].find(",2024,-03,-30*"), std::string::npos) << sent[0];
}

// A half-hour zone with summer time: the zone fields follow the offset in force at the sentence's instant,
// across the spring change too.
TEST_F(NMEA0183OutputTest, ZdaZoneFieldsInStJohns) {
  test::ScopedTimeZone zone("America/St_Johns");
  constexpr int64_t kChange = 1710048600LL * 1000000;  // 2024-03-10 05:30 UTC, clocks go forward
  const struct {
    int64_t utc;
    int offset;
    const char* tail;
  } cases[] = {
      {kUtc, -(3 * 3600 + 1800), ",2024,-03,-30*"},
      {kChange - 1, -(3 * 3600 + 1800), ",2024,-03,-30*"},
      {kChange, -(2 * 3600 + 1800), ",2024,-02,-30*"},
      {1719835200LL * 1000000, -(2 * 3600 + 1800), ",2024,-02,-30*"},  // 2024-07-01 12:00 UTC
  };
  for (const auto& c : cases) {
    v.UtcMicroseconds = c.utc;
    v.LocalOffsetSeconds = LocalOffsetAt(c.utc);
    EXPECT_EQ(v.LocalOffsetSeconds, c.offset) << c.utc;
    sent.clear();
    out.SendNMEA0183Messages(v, Only(&TNMEA0183OutputOptions::SendZDA));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find(c.tail), std::string::npos) << sent[0];
  }
}

TEST_F(NMEA0183OutputTest, MagneticValuesSubtractOnlyVariation) {
  v.COG = Deg(100);
  v.SOG = 1852.0 / 3600;  // 1 knot
  v.SOW = {1852.0 / 3600, true};
  out.SendNMEA0183Messages(v, Only(&TNMEA0183OutputOptions::SendVTG));
  out.SendNMEA0183Messages(v, Only(&TNMEA0183OutputOptions::SendVHW));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(Body(sent[0]), "$GPVTG,100.0,T,92.9,M,1.0,N,1.9,K*");
  EXPECT_EQ(Body(sent[1]), "$VWVHW,45.0,T,37.9,M,1.0,N,1.9,K*");
}

TEST_F(NMEA0183OutputTest, BwrSendsBearingToTheNextPoint) {
  v.TrackSet = true;
  v.FollowTrack = true;
  v.NextPointLatDeg = 60.5;
  v.NextPointLonDeg = 25;
  v.BearingToNextPoint = Deg(80);
  v.DistToNextTrackPointRemaining = 1852 * 2.5;
  v.NextPointIndex = 7;
  out.SendNMEA0183Messages(v, Only(&TNMEA0183OutputOptions::SendBWR));
  v.FollowTrack = false;
  out.SendNMEA0183Messages(v, Only(&TNMEA0183OutputOptions::SendBWR));
  v.TrackSet = false;
  out.SendNMEA0183Messages(v, Only(&TNMEA0183OutputOptions::SendBWR));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(Body(sent[0]), "$GPBWR,123456.78,6030.00000,N,02500.00000,E,80.0,T,72.9,M,2.5,N,0007*");
  EXPECT_EQ(Body(sent[1]), "$GPBWR,123456.78,,,,,,T,,M,,N,*");
}

TEST_F(NMEA0183OutputTest, WindSentencesAlternateWhenBothAreOn) {
  TNMEA0183OutputOptions o = Only(&TNMEA0183OutputOptions::SendMWV);
  o.SendMWVR = true;
  v.WindDirection.Value = Deg(30);
  v.WindSpeed.Value = 10;
  v.AWA.Value = Deg(-20);
  v.AWS.Value = 12;
  std::string kinds;
  for (int i = 0; i < 4; ++i) {
    sent.clear();
    out.SendNMEA0183Messages(v, o);
    ASSERT_EQ(sent.size(), 1u);
    kinds += Body(sent[0]);
    kinds += "|";
  }
  // The true sentence's angle is off the bow: wind from 30 degrees on a heading of 45 is 345 degrees.
  EXPECT_EQ(kinds,
            "$WIMWV,345.0,T,10.0,M,A*|$WIMWV,340.0,R,12.0,M,A*|$WIMWV,345.0,T,10.0,M,A*|$WIMWV,340.0,R,12.0,M,A*|");
  o.SendMWV = false;
  sent.clear();
  out.SendNMEA0183Messages(v, o);
  out.SendNMEA0183Messages(v, o);
  EXPECT_EQ(Body(sent[0]), "$WIMWV,340.0,R,12.0,M,A*");
  EXPECT_EQ(Body(sent[1]), "$WIMWV,340.0,R,12.0,M,A*");
}

// MWV "T" is the angle off the bow, MWD the direction: one wind, two sentences that agree with the heading.
TEST_F(NMEA0183OutputTest, TrueWindAngleIsOffTheBowAndTheDirectionGoesInMwd) {
  TNMEA0183OutputOptions o = Only(&TNMEA0183OutputOptions::SendMWV);
  o.SendMWD = true;
  v.Variation.Value = Deg(5);
  v.WindSpeed.Value = 10;
  const struct {
    double heading, direction;
    const char* mwv;
    const char* mwd;
  } cases[] = {{158, 247, "$WIMWV,89.0,T,10.0,M,A*", "$WIMWD,247.0,T,242.0,M,19.4,N,10.0,M*"},
               {247, 158, "$WIMWV,271.0,T,10.0,M,A*", "$WIMWD,158.0,T,153.0,M,19.4,N,10.0,M*"},
               {350, 10, "$WIMWV,20.0,T,10.0,M,A*", "$WIMWD,10.0,T,5.0,M,19.4,N,10.0,M*"},
               {90, 90, "$WIMWV,0.0,T,10.0,M,A*", "$WIMWD,90.0,T,85.0,M,19.4,N,10.0,M*"}};
  for (const auto& c : cases) {
    sent.clear();
    v.TrueHeading = Deg(c.heading);
    v.WindDirection.Value = Deg(c.direction);
    out.SendNMEA0183Messages(v, o);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Body(sent[0]), c.mwd) << c.heading << " " << c.direction;
    EXPECT_EQ(Body(sent[1]), c.mwv) << c.heading << " " << c.direction;
  }
  // A wind cell that does not send leaves the angle out, whatever the heading.
  sent.clear();
  v.WindDirection.Enabled = false;
  out.SendNMEA0183Messages(v, Only(&TNMEA0183OutputOptions::SendMWV));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Body(sent[0]), "$WIMWV,,,10.0,M,A*");
}

TEST_F(NMEA0183OutputTest, OtherSentencesOfTheSecondSet) {
  v.Engine1RPM = 1234.6;
  v.Rudder.Value = Deg(-5);
  v.WaterTemperature.Value = 273.15 + 12.34;
  v.Depth.Value = 10;
  v.DepthOffset.Value = -1.1;
  v.ROT.Value = Deg(1);  // per second
  v.AWA.Value = Deg(-20);
  v.AWS.Value = 10;
  v.NumberOfSatellites = 7;
  v.HDOP = {1.25, true};
  v.Altitude = {3, false};
  TNMEA0183OutputOptions o = Only(&TNMEA0183OutputOptions::SendRPM);
  o.SendRSA = o.SendMTW = o.SendDPT = o.SendVWR = o.SendROT = o.SendGGA = true;
  out.SendNMEA0183Messages(v, o);
  std::vector<std::string> heads;
  for (const auto& s : sent) heads.push_back(s.substr(0, s.find('*')));
  EXPECT_EQ(heads, (std::vector<std::string>{
                       "$GPGGA,123456.78,6030.00000,N,02454.00000,E,1,07,1.2,,M,15.5,M,2.0,0000",
                       "$VWRPM,E,1,1235,50,A",
                       "$GPRSA,-5.0,A,,V",
                       "$SDMTW,12.3,C",
                       "$SDDPT,11.1,-1.1",  // below the transducer, as PGN 128267
                       "$WIVWR,20.0,L,19.4,N,10.0,M,36.0,K",
                       "$GPROT,60.0,A",
                   }));
}

TEST_F(NMEA0183OutputTest, SourceTextFollowsTheOutputPort) {
  std::vector<std::string> sources;
  TNMEA0183Output shared("N2k", [&](const std::shared_ptr<TNMEA0183Msg>& m) { sources.push_back(m->GetSource()); });
  shared.SendNMEA0183RapidMessages(v, TNMEA0183OutputOptions{});
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0], "N2k out");
}

TEST(NMEA0183SendScheduleTest, RapidSetKeepsItsPhaseWhenATickIsLate) {
  TNMEA0183SendSchedule s;
  s.Start(0);
  std::vector<double> sends;
  // 1 ms ticks; the tick due at 0.3 s comes 37 ms late.
  for (int ms = 0; ms <= 1000; ++ms) {
    const double now = ms / 1000.0;
    if (ms >= 300 && ms < 337) continue;
    if (s.RapidDue(now, 0.1)) sends.push_back(now);
  }
  ASSERT_EQ(sends.size(), 10u);
  EXPECT_NEAR(sends[1], 0.2, 1e-6);
  EXPECT_NEAR(sends[2], 0.337, 1e-6);  // the late one
  EXPECT_NEAR(sends[3], 0.4, 1e-6);  // back on the phase
  EXPECT_NEAR(sends[9], 1.0, 1e-6);
}

// A timer that sleeps until NextDue (woken on the next whole millisecond, sometimes later) sends every rapid set
// on its 100 ms phase and every second set, and wakes about eleven times a second instead of a thousand.
TEST(NMEA0183SendScheduleTest, WakingOnlyWhenDueKeepsThePhase) {
  TNMEA0183SendSchedule s;
  s.Start(0);
  std::vector<double> rapid, second;
  int wakeUps = 0;
  double now = 0;
  while (now < 10) {
    ++wakeUps;
    if (s.RapidDue(now, 0.1)) rapid.push_back(now);
    if (s.SecondDue(now)) second.push_back(now);
    const double due = s.NextDue(0.1);
    ASSERT_GT(due, now);
    // The next whole millisecond at or after the due time; every seventh wake-up 23 ms late.
    now = std::ceil(due * 1000 - 1e-6) / 1000 + (wakeUps % 7 == 0 ? 0.023 : 0);
  }
  ASSERT_GE(rapid.size(), 99u);
  EXPECT_NEAR((rapid.back() - rapid.front()) / static_cast<double>(rapid.size() - 1), 0.1, 1e-3);
  // Every send on time or late by the injected delay only, never drifting.
  for (size_t i = 0; i < rapid.size(); ++i) {
    const double off = rapid[i] - std::round(rapid[i] * 10) / 10;
    EXPECT_TRUE(std::fabs(off) < 1e-6 || std::fabs(off - 0.023) < 1e-6) << rapid[i];
  }
  EXPECT_EQ(second.size(), 9u);
  EXPECT_LT(wakeUps, 120);
}

// The rapid period lowered while running (2 s to 50 ms, 1.9 s into the period), a tick very late (a 2 s stall at
// 100 ms) or both: one set at once, then the sets on the old phase at the new period, never one set for every
// period that "passed" (at 4800 baud such a burst holds back every other sentence for seconds).
TEST(NMEA0183SendScheduleTest, RapidSetCatchesUpWithoutBurst) {
  struct {
    const char* name;
    double firstDelay, firstDue;  // the set sent at firstDue at the first delay
    double from, to, delay;       // then 1 ms ticks from `from` to `to` at `delay`
    std::vector<double> sends;
  } cases[] = {
      {"period lowered", 2.0, 2.0, 3.9, 4.2, 0.05, {3.9, 3.95, 4.0, 4.05, 4.1, 4.15, 4.2}},
      {"period lowered off its phase", 2.0, 2.0, 3.9, 4.1, 0.07, {3.9, 3.96, 4.03, 4.1}},
      {"stall", 0.1, 0.1, 2.137, 2.5, 0.1, {2.137, 2.2, 2.3, 2.4, 2.5}},
      {"stall of exactly whole periods", 0.1, 0.1, 2.1, 2.4, 0.1, {2.1, 2.2, 2.3, 2.4}},
  };
  for (const auto& c : cases) {
    TNMEA0183SendSchedule s;
    s.Start(0);
    ASSERT_TRUE(s.RapidDue(c.firstDue, c.firstDelay)) << c.name;
    std::vector<double> sends;
    for (int ms = static_cast<int>(std::lround(c.from * 1000)); ms <= std::lround(c.to * 1000); ++ms)
      if (s.RapidDue(ms / 1000.0, c.delay)) sends.push_back(ms / 1000.0);
    EXPECT_EQ(sends.size(), c.sends.size()) << c.name << ": " << ::testing::PrintToString(sends);
    if (sends.size() == c.sends.size())
      for (size_t i = 0; i < sends.size(); ++i) EXPECT_NEAR(sends[i], c.sends[i], 1e-6) << c.name << " #" << i;
  }
}

TEST(NMEA0183SendScheduleTest, SecondTickCatchesUpWithoutBurst) {
  TNMEA0183SendSchedule s;
  s.Start(0);
  EXPECT_FALSE(s.SecondDue(0.5));
  EXPECT_TRUE(s.SecondDue(1.0));
  EXPECT_FALSE(s.SecondDue(1.5));
  EXPECT_TRUE(s.SecondDue(5.2));   // long stall: once
  EXPECT_FALSE(s.SecondDue(5.3));
  EXPECT_TRUE(s.SecondDue(6.2));
}

}  // namespace
}  // namespace nmea0183_output_test
}  // namespace tidewell
