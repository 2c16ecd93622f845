/*
 * Turns one set of simulated vessel values into NMEA 0183 sentences and keeps the times at which
 * they fall due. The heading sentences go out through the rapid method and the other sentences
 * through the second one; each is opened by Start, filled field by field in sentence order and
 * closed by Finish, which hands it to the send callback. The schedule knows nothing of the output:
 * its caller starts it, asks with a clock in seconds whether a set is due, and then sends. Between
 * calls the output remembers which wind sentence went last, and the schedule its two reference
 * times.
 */
#include "simulator/nmea0183_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "foundation/data_types.h"
#include "foundation/date_time.h"
#include "foundation/number_text.h"
#include "messages/nmea0183_text.h"
#include "simulator/vessel_model.h"

namespace tidewell {

namespace {

std::string One(double v) {
  return FormatFloatPattern("0.0", v, NMEA0183FormatSettings());
}
// Wraps before converting, so -pi/2 gives 270. The comparison turns a result that reaches 360
// through rounding into 0.
double Deg360(double rad) {
  double d = ConvRadToDeg(WrapTo2Pi(rad));
  return d >= 360 ? 0 : d;
}
// "E" for 0 and above, "W" below.
const char* EastWest(double v) {
  return v >= 0 ? "E" : "W";
}

std::tm UtcTm(int64_t us) {
  // Floor, not truncation, so that a time before 1970 falls in the second that contains it: -1
  // microsecond belongs to 23:59:59, not to 00:00:00.
  std::time_t t = static_cast<std::time_t>(std::floor(us / 1e6));
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

}  // namespace

std::string NMEA0183TimeText(int64_t UtcMicroseconds) {
  const std::tm tm = UtcTm(UtcMicroseconds);
  int64_t us = UtcMicroseconds % 1000000;
  // The remainder takes the sign of the dividend. Adding a second matches the floor in UtcTm: -1
  // becomes 999999 and the text ends in 59.99.
  if (us < 0) us += 1000000;
  char buf[64];
  // Hundredths are cut, not rounded, so 999999 microseconds give 99 and the field cannot grow to
  // 100.
  std::snprintf(buf, sizeof buf, "%02d%02d%02d.%02d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(us / 10000));
  return buf;
}

std::string NMEA0183DateText(int64_t UtcMicroseconds) {
  const std::tm tm = UtcTm(UtcMicroseconds);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100);
  return buf;
}

int LocalOffsetAt(int64_t UtcMicroseconds) {
  const auto ms = static_cast<int64_t>(std::floor(static_cast<double>(UtcMicroseconds) / 1000.0));
  return LocalOffsetSecondsAt(UnixMillisecondsToDateTime(ms));
}

TNMEA0183Output::TNMEA0183Output(std::string Source, TSend Send) : FSend(std::move(Send)) {
  SetSource(std::move(Source));
}

// Each sentence gets its own shared message, so a receiver may hold on to it while the next one is
// built.
std::shared_ptr<TNMEA0183Msg> TNMEA0183Output::Start(std::string_view id) const {
  auto m = std::make_shared<TNMEA0183Msg>(FSource);
  m->StartMsg(id);
  return m;
}

// The message must be ended before it is handed over. With an empty callback it is built and
// dropped.
void TNMEA0183Output::Finish(const std::shared_ptr<TNMEA0183Msg>& m) const {
  m->EndMsg();
  if (FSend) FSend(m);
}

void TNMEA0183Output::SendNMEA0183RapidMessages(const TNMEA0183OutputValues& v, const TNMEA0183OutputOptions& o) {
  if (o.SendHDG) {
    auto m = Start("HCHDG");
    m->AddNMEA0183Data(One(Deg360(v.CompassHeading.Value)), v.CompassHeading.Enabled);
    // The letter carries the sign and the number its magnitude: -0.05 rad goes out as 2.9 and W.
    m->AddNMEA0183Data2(One(std::fabs(ConvRadToDeg(v.Deviation.Value))), EastWest(v.Deviation.Value), v.Deviation.Enabled);
    m->AddNMEA0183Data2(One(std::fabs(ConvRadToDeg(v.Variation.Value))), EastWest(v.Variation.Value), v.Variation.Enabled);
    Finish(m);
  }
  if (o.SendHDT) {
    auto m = Start("HCHDT");
    m->AddNMEA0183Data2(One(Deg360(v.TrueHeading)), "T", v.TrueHeadingFrame.Enabled);
    Finish(m);
  }
}

void TNMEA0183Output::SendNMEA0183Messages(const TNMEA0183OutputValues& v, const TNMEA0183OutputOptions& o) {
  // Formatted once, so the sentences of one call agree on the time.
  const std::string time = NMEA0183TimeText(v.UtcMicroseconds);
  const std::string date = NMEA0183DateText(v.UtcMicroseconds);
  const double variationDeg = ConvRadToDeg(v.Variation.Value);

  if (o.SendBWR && v.TrackSet) {
    // The bearing and distance to the next track point; the unit letters stay while not following.
    const bool on = v.FollowTrack;
    auto m = Start("GPBWR");
    m->AddNMEA0183Data(time);
    m->AddLatitude(v.NextPointLatDeg, on);
    m->AddLongitude(v.NextPointLonDeg, on);
    m->AddNMEA0183Data2(One(Deg360(v.BearingToNextPoint)), "T", on, ",T");
    // Variation is positive to the east and is subtracted; the wrap comes after: 10 degrees true
    // with 15 east gives 355.0.
    m->AddNMEA0183Data2(One(Deg360(v.BearingToNextPoint - v.Variation.Value)), "M", on, ",M");
    m->AddNMEA0183Data2(One(v.DistToNextTrackPointRemaining / 1852), "N", on, ",N");
    char id[16];
    std::snprintf(id, sizeof id, "%04u", static_cast<unsigned>(v.NextPointIndex));
    m->AddNMEA0183Data(id, on);
    Finish(m);
  }
  if (o.SendGLL) {
    auto m = Start("GPGLL");
    m->AddLatitude(v.LatitudeDeg);
    m->AddLongitude(v.LongitudeDeg);
    m->AddNMEA0183Data(time);
    m->AddNMEA0183Data("A");
    Finish(m);
  }
  if (o.SendRMC) {
    auto m = Start("GPRMC");
    m->AddNMEA0183Data(time);
    m->AddNMEA0183Data("A");
    m->AddLatitude(v.LatitudeDeg);
    m->AddLongitude(v.LongitudeDeg);
    m->AddNMEA0183Data(One(ConvMpsToKnots(v.SOG)));
    m->AddNMEA0183Data(One(Deg360(v.COG)));
    m->AddNMEA0183Data(date);
    m->AddAngle(variationDeg);
    // The mode letter only for a method that has one (0 to 8).
    static constexpr const char* kModes[] = {"N", "A", "D", "P", "R", "F", "E", "M", "S"};
    // The range is checked before the cast so that the index stays inside kModes. Otherwise no
    // field is added at all, not an empty one.
    if (v.GNSSMethod.Enabled && v.GNSSMethod.Value >= 0 && v.GNSSMethod.Value < 9)
      m->AddNMEA0183Data(kModes[static_cast<int>(v.GNSSMethod.Value)]);
    Finish(m);
  }
  if (o.SendGGA) {
    auto m = Start("GPGGA");
    m->AddNMEA0183Data(time);
    m->AddLatitude(v.LatitudeDeg);
    m->AddLongitude(v.LongitudeDeg);
    m->AddNMEA0183Data(FormatInt(static_cast<int64_t>(v.GNSSMethod.Value)), v.GNSSMethod.Enabled);
    char sats[16];
    std::snprintf(sats, sizeof sats, "%2.2d", static_cast<int>(v.NumberOfSatellites));
    m->AddNMEA0183Data(sats);
    m->AddNMEA0183Data(One(v.HDOP.Value), v.HDOP.Enabled);
    m->AddNMEA0183Data(One(v.Altitude.Value), v.Altitude.Enabled);
    m->AddNMEA0183Data("M");
    m->AddNMEA0183Data("15.5");
    m->AddNMEA0183Data("M");
    m->AddNMEA0183Data("2.0");
    m->AddNMEA0183Data("0000");
    Finish(m);
  }
  if (o.SendVTG) {
    auto m = Start("GPVTG");
    m->AddNMEA0183Data2(One(Deg360(v.COG)), "T", v.COGFrame.Enabled);
    // Magnetic course is true course less variation; deviation belongs to one compass, not to the course.
    m->AddNMEA0183Data2(One(Deg360(v.COG - v.Variation.Value)), "M", v.COGFrame.Enabled);
    m->AddNMEA0183Data2(One(ConvMpsToKnots(v.SOG)), "N", v.SOGFrame.Enabled);
    m->AddNMEA0183Data2(One(v.SOG * 3.6), "K", v.SOGFrame.Enabled);
    Finish(m);
  }
  if (o.SendZDA) {
    const std::tm tm = UtcTm(v.UtcMicroseconds);
    auto m = Start("GPZDA");
    m->AddNMEA0183Data(time);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d", tm.tm_mday);
    m->AddNMEA0183Data(buf);
    std::snprintf(buf, sizeof buf, "%02d", tm.tm_mon + 1);
    m->AddNMEA0183Data(buf);
    std::snprintf(buf, sizeof buf, "%04d", tm.tm_year + 1900);
    m->AddNMEA0183Data(buf);
    const int off = v.LocalOffsetSeconds;
    // Division truncates towards zero: -12600 s gives -03 and -30. For -1800 s the hours are 00
    // and only the minutes carry the sign.
    const int hours = off / 3600;
    const int minutes = (off % 3600) / 60;  // the same sign as the hours
    std::snprintf(buf, sizeof buf, "%2.2d", hours);
    m->AddNMEA0183Data(buf);
    std::snprintf(buf, sizeof buf, "%2.2d", minutes);
    m->AddNMEA0183Data(buf);
    Finish(m);
  }
  if (o.SendVHW) {
    auto m = Start("VWVHW");
    m->AddNMEA0183Data2(One(Deg360(v.TrueHeading)), "T", v.TrueHeadingFrame.Enabled);
    m->AddNMEA0183Data2(One(Deg360(v.TrueHeading - v.Variation.Value)), "M", v.TrueHeadingFrame.Enabled);
    m->AddNMEA0183Data2(One(ConvMpsToKnots(v.SOW.Value)), "N", v.SOW.Enabled);
    m->AddNMEA0183Data2(One(v.SOW.Value * 3.6), "K", v.SOW.Enabled);
    Finish(m);
  }
  if (o.SendRPM) {
    auto m = Start("VWRPM");
    m->AddNMEA0183Data("E");
    m->AddNMEA0183Data("1");
    m->AddNMEA0183Data(FormatInt(RoundToInt64(v.Engine1RPM)));
    m->AddNMEA0183Data("50");
    m->AddNMEA0183Data("A");
    Finish(m);
  }
  if (o.SendRSA) {
    auto m = Start("GPRSA");
    // The rudder angle keeps its sign and is not wrapped: -0.1 rad gives -5.7. The empty field
    // after it holds the second rudder's place.
    m->AddNMEA0183Data2(One(ConvRadToDeg(v.Rudder.Value)), "A", v.Rudder.Enabled);
    m->AddNMEA0183Data("");
    m->AddNMEA0183Data("V");
    Finish(m);
  }
  if (o.SendMTW) {
    auto m = Start("SDMTW");
    m->AddNMEA0183Data2(One(v.WaterTemperature.Value - 273.15), "C", v.WaterTemperature.Enabled);
    Finish(m);
  }
  if (o.SendDPT) {
    // What PGN 128267 says: the depth below the transducer and the offset to the reference, so that a reader on
    // either bus adds them up to the same depth.
    auto m = Start("SDDPT");
    m->AddNMEA0183Data(One(v.Depth.Value - v.DepthOffset.Value), v.Depth.Enabled);
    m->AddNMEA0183Data(One(v.DepthOffset.Value), v.DepthOffset.Enabled);
    Finish(m);
  }
  if (o.SendMWD) {
    auto m = Start("WIMWD");
    m->AddNMEA0183Data2(One(Deg360(v.WindDirection.Value)), "T", v.WindDirection.Enabled);
    m->AddNMEA0183Data2(One(Deg360(v.WindDirection.Value - v.Variation.Value)), "M", v.WindDirection.Enabled);
    m->AddNMEA0183Data2(One(ConvMpsToKnots(v.WindSpeed.Value)), "N", v.WindSpeed.Enabled);
    // After a speed M stands for metres per second; after a direction, as above, for magnetic.
    m->AddNMEA0183Data2(One(v.WindSpeed.Value), "M", v.WindSpeed.Enabled);
    Finish(m);
  }
  // With both wind sentences on, one goes per call and MWVSwitch picks the other for the next, so
  // each goes every second call. With only one on, the switch is overruled and that one goes on
  // every call.
  if (o.SendMWV && (!MWVSwitch || !o.SendMWVR)) {
    // "T" is the true wind angle off the bow (the direction the wind comes from less the true heading); the
    // direction itself goes in MWD.
    auto m = Start("WIMWV");
    // Wind from 30 degrees on a heading of 90 gives -60, sent as 300.0.
    m->AddNMEA0183Data2(One(Deg360(v.WindDirection.Value - v.TrueHeading)), "T", v.WindDirection.Enabled);
    m->AddNMEA0183Data2(One(v.WindSpeed.Value), "M", v.WindSpeed.Enabled);
    m->AddNMEA0183Data("A");
    Finish(m);
    MWVSwitch = true;
  } else if (o.SendMWVR && (MWVSwitch || !o.SendMWV)) {
    auto m = Start("WIMWV");
    m->AddNMEA0183Data2(One(Deg360(v.AWA.Value)), "R", v.AWA.Enabled);
    m->AddNMEA0183Data2(One(v.AWS.Value), "M", v.AWS.Enabled);
    m->AddNMEA0183Data("A");
    Finish(m);
    MWVSwitch = false;
  }
  if (o.SendVWR) {
    auto m = Start("WIVWR");
    // Needs an angle signed about the bow, negative to port: -pi/4 gives 45.0 and L. Zero counts
    // as L.
    m->AddNMEA0183Data2(One(std::fabs(ConvRadToDeg(v.AWA.Value))), v.AWA.Value <= 0 ? "L" : "R", v.AWA.Enabled);
    m->AddNMEA0183Data2(One(v.AWS.Value * 3.6 / 1.852), "N", v.AWS.Enabled);
    m->AddNMEA0183Data2(One(v.AWS.Value), "M", v.AWS.Enabled);
    m->AddNMEA0183Data2(One(v.AWS.Value * 3.6), "K", v.AWS.Enabled);
    Finish(m);
  }
  if (o.SendROT) {
    auto m = Start("GPROT");
    // Radians per second to degrees per minute: 0.01 gives 34.4.
    m->AddNMEA0183Data2(One(ConvRadToDeg(v.ROT.Value * 60)), "A", v.ROT.Enabled);
    Finish(m);
  }
}

// Must run before the due checks, which measure from these two times.
void TNMEA0183SendSchedule::Start(double now) {
  FRapidStart = now;
  FNextSend = now + 1;
}

// A true answer also moves the reference time on, so ask once per send.
bool TNMEA0183SendSchedule::RapidDue(double now, double delay) {
  const double elapsed = now - FRapidStart;
  // A nanosecond of slack keeps rounding of the watch's seconds from pushing a send to the next tick.
  if (elapsed + 1e-9 < delay) return false;
  // Restart at the surplus so a late tick does not shift the phase. A whole period or more late (a stall, the
  // period lowered while running) the set goes once and the phase is kept modulo the period: catching up every
  // period that passed would send a burst that holds back every other sentence on a slow line.
  const double surplus = elapsed - delay;
  // With a start of 0 and a delay of 0.1, a call at 0.35 has a surplus of 0.25, drops two whole
  // periods and restarts at 0.30, so the next is due at 0.40. A delay of 0 must not reach the
  // division.
  const double periods = delay > 0 ? std::floor((surplus + 1e-9) / delay) : 0;
  // The surplus can be slightly negative because of the slack; the maximum keeps the start from
  // passing now.
  FRapidStart = now - std::max(0.0, surplus - periods * delay);
  return true;
}

// The earlier of the two due times, possibly already past. It changes nothing; pass the delay that
// RapidDue gets.
double TNMEA0183SendSchedule::NextDue(double delay) const {
  return std::min(FRapidStart + delay, FNextSend);
}

bool TNMEA0183SendSchedule::SecondDue(double now) {
  if (now + 1e-9 < FNextSend) return false;
  FNextSend += 1;
  // A small delay keeps the phase: due at 5, asked at 5.2, next at 6. Asked at 7.3, the missed
  // seconds are dropped and the phase moves, next at 8.3.
  if (FNextSend <= now) FNextSend = now + 1;
  return true;
}

}  // namespace tidewell
