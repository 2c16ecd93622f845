/*
 * Turns the two text lines of an element set into a TSGPSatellite, keeps time as Julian dates, and
 * turns a propagated state into what an observer on the ground sees. The constructor cuts fields
 * by column, converts them to radians and minutes, and picks the model through ideep. After
 * propagation, ScaleSatState must bring the state to km and km/s before LookAngles subtracts the
 * observer's position, which is in km. Satellite and observer share one sidereal angle,
 * GmstOfJulian, so both are in the same non-rotating frame.
 */
#include "simulator/sgp4.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace tidewell {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double twopi = 2 * pi;
constexpr double deg2rad = pi / 180.0;

// Columns first..last (1-based, both included) of a line, blanks turned into '0'; missing columns are blanks.
std::string Field(std::string_view line, size_t first, size_t last) {
  // The result has last - first + 1 characters however short the line is, so a cut-off line gives
  // zeros instead of a read past its end.
  std::string out;
  for (size_t c = first; c <= last; ++c) {
    const char ch = c <= line.size() ? line[c - 1] : ' ';
    out.push_back(ch == ' ' ? '0' : ch);
  }
  return out;
}

double RealField(std::string_view line, size_t first, size_t last) {
  const std::string f = Field(line, first, last);
  const char* b = f.data();
  const char* e = b + f.size();
  // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over by hand.
  if (b != e && *b == '+') ++b;
  double v = 0;
  const auto r = std::from_chars(b, e, v, std::chars_format::fixed);
  // The whole field has to convert: "12.5x" gives 0, not 12.5, because r.ptr stops before the end.
  // The fixed format also stops at an exponent letter.
  if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return 0;
  return v;
}

int IntField(std::string_view line, size_t first, size_t last) {
  const std::string f = Field(line, first, last);
  const char* b = f.data();
  const char* e = b + f.size();
  if (b != e && *b == '+') ++b;
  int v = 0;
  const auto r = std::from_chars(b, e, v);
  if (r.ec != std::errc() || r.ptr != e) return 0;
  return v;
}

double Power10(int exponent) {
  return std::exp(exponent * std::log(10.0));
}

}  // namespace

double Xke() {
  return std::sqrt(3600.0 * ge / (xkmper * xkmper * xkmper));
}
double Qoms2t() {
  return std::pow((120.0 - 78.0) / xkmper, 4);
}

void Magnitude(vector& v) {
  v.w = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TSGPSatellite::TSGPSatellite(std::string AName, std::string_view Line1, std::string_view Line2)
    : Name(std::move(AName)) {
  catnr = Field(Line1, 3, 7);
  // The epoch is a two-digit year and a day of the year (yyddd.dddddddd). A value of 100000 or more (digits where
  // the point belongs) or below 0 names no day: taken as it stands, it would put the epoch millions of years away,
  // and the deep-space integrator would step there half a day at a time. It reads as a field that does not convert.
  epoch = RealField(Line1, 19, 32);
  if (!(epoch >= 0 && epoch < 100000)) epoch = 0;
  xndt2o = RealField(Line1, 34, 43);
  // The decimal point is implied before the five digits, hence 1e-5; the power of ten sits in its
  // own two columns and is applied further down. For bstar, " 12345-3" gives 0.12345 and then
  // 0.00012345.
  xndd6o = RealField(Line1, 45, 50) * 1e-5;
  const int iexp = IntField(Line1, 51, 52);
  bstar = RealField(Line1, 54, 59) * 1e-5;
  const int ibexp = IntField(Line1, 60, 61);
  int set = IntField(Line1, 66, 68);
  // A minus sign in the field would otherwise reach the three-digit format, so a negative number
  // becomes "000".
  if (set < 0) set = 0;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", set % 1000);
  elset = buf;
  xincl = RealField(Line2, 9, 16);
  xnodeo = RealField(Line2, 18, 25);
  eo = RealField(Line2, 27, 33) * 1e-7;
  omegao = RealField(Line2, 35, 42);
  xmo = RealField(Line2, 44, 51);
  xno = RealField(Line2, 53, 63);

  xndd6o *= Power10(iexp);
  bstar *= Power10(ibexp);
  xnodeo *= deg2rad;
  omegao *= deg2rad;
  xmo *= deg2rad;
  xincl *= deg2rad;
  // Turns revolutions per day squared into radians per minute squared. The mean motion has one day
  // less in its unit, so it is multiplied back by xmnpda, and xndd6o has one more, so it is
  // divided again. 15 revolutions per day become about 0.06545 rad/min.
  const double temp = twopi / xmnpda / xmnpda;
  xno = xno * temp * xmnpda;
  xndt2o *= temp;
  xndd6o = xndd6o * temp / xmnpda;
  julian_epoch = TleEpochToJulian(epoch);
  iflag = 1;

  // Period of the un-Kozai'd mean motion decides between the near-earth and the deep-space model.
  ideep = 0;
  // A mean motion of 0, also the result of an unreadable field, skips the division and leaves
  // ideep at 0; InitCommon then rejects the set.
  if (xno > 0) {
    const double a1 = std::pow(Xke() / xno, 2.0 / 3.0);
    const double ci = std::cos(xincl);
    const double t = 1.5 * ck2 * (3 * ci * ci - 1) / std::pow(1 - eo * eo, 1.5);
    const double d1 = t / (a1 * a1);
    const double a0 = a1 * (1 - d1 * (1.0 / 3.0 + d1 * (1 + 134.0 / 81.0 * d1)));
    const double d0 = t / (a0 * a0);
    const double n = xno / (1 + d0);
    // 225 minutes is 6.4 revolutions per day. The test uses the recovered n, not xno, so a set
    // close to the limit can fall on the other side of it than its printed value suggests.
    if (twopi / n >= 225.0) ideep = 1;
  }
}

// Letters, blanks, points and plus signs count 0, and text after column 69 is ignored. A digit sum
// of 47 needs a 7 in column 69. The constructor does not call this, so a caller that wants the
// check makes it separately.
bool ElementSetChecksumsValid(std::string_view Line1, std::string_view Line2) {
  const auto ok = [](std::string_view l, char first) {
    if (l.size() < 69 || l[0] != first || l[1] != ' ') return false;
    int sum = 0;
    for (size_t i = 0; i < 68; ++i) {
      const char c = l[i];
      if (c >= '0' && c <= '9') sum += c - '0';
      if (c == '-') sum += 1;
    }
    return l[68] >= '0' && l[68] <= '9' && sum % 10 == l[68] - '0';
  };
  return ok(Line1, '1') && ok(Line2, '2');
}

double Modulus(double arg1, double arg2) {
  double r = std::fmod(arg1, arg2);
  if (r < 0) r += arg2;
  // A tiny negative remainder plus arg2 can round to arg2 itself; this brings it back to 0 and
  // keeps the upper bound excluded. Modulus(-90, 360) takes the line before and gives 270.
  if (r >= arg2) r -= arg2;
  return r;
}

double Fmod2p(double x) {
  return Modulus(x, twopi);
}

double AcTan(double sinx, double cosx) {
  if (cosx == 0) return sinx > 0 ? pi / 2 : 3 * pi / 2;
  if (cosx > 0) return std::atan(sinx / cosx);
  // atan covers only the right half plane, so pi moves the angle to the left half. Results run
  // from -pi/2 to 3pi/2 and are not reduced to 0..2pi.
  return pi + std::atan(sinx / cosx);
}

// The result is the midnight before 1 January, so adding a day of the year that starts at 1 gives
// the date. For 2000, a is 19 and b is -13, giving 2451543.5; day 1 is then 2451544.5.
double JulianDateOfYear(double year) {
  const double y = year - 1;
  const double a = std::floor(y / 100);
  const double b = 2 - a + std::floor(a / 4);
  return std::floor(365.25 * y) + 428 + 1720994.5 + b;
}

double TleEpochToJulian(double epoch) {
  double year = std::floor(epoch / 1000);
  const double day = (epoch / 1000 - year) * 1000;
  // Two-digit years 57 to 99 fall in 1957 to 1999, and 00 to 56 in 2000 to 2056. 24001.5 is noon
  // on 1 January 2024.
  year = year < 57 ? year + 2000 : year + 1900;
  return JulianDateOfYear(year) + day;
}

double DateTimeToJulian(double dateTime) {
  // Civil date of the date-time value (days since 1899-12-30; 25569 days before 1970-01-01).
  const double whole = std::floor(dateTime);
  // The arithmetic below counts years from March, so a leap day comes last. For 25569, z is
  // 719468, era 4, yoe 369, doy0 306 and mp 10, which gives day 1 of month 1; the January
  // correction then lifts 1969 to 1970.
  int64_t z = static_cast<int64_t>(whole) - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  const int64_t doy0 = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy0 + 2) / 153;
  const int64_t d = doy0 - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int64_t dayOfYear = d;
  for (int i = 0; i < m - 1; ++i) dayOfYear += kMonthDays[i];
  if (leap && m > 2) ++dayOfYear;
  // Time of day in whole seconds.
  const int64_t secs = static_cast<int64_t>(std::floor((dateTime - whole) * 86400.0 + 1e-6));
  const double hours = static_cast<double>(secs / 3600);
  const double minutes = static_cast<double>((secs / 60) % 60);
  const double seconds = static_cast<double>(secs % 60);
  return static_cast<double>(dayOfYear) + JulianDateOfYear(static_cast<double>(y)) +
         (((seconds / 60 + minutes) / 60 + hours) / 24);
}

double GmstOfJulian(double jd) {
  // Julian days begin at noon, so half a day is added to get the fraction since midnight. The
  // polynomial is evaluated at midnight, and the elapsed part is added at the sidereal rate.
  const double ut = Modulus(jd + 0.5, 1.0);
  const double tu = (jd - ut - 2451545.0) / 36525;
  double gmst = 24110.54841 + tu * (8640184.812866 + tu * (0.093104 - tu * 6.2e-6));
  gmst = Modulus(gmst + secday * omega_E * ut, secday);
  return twopi * gmst / secday;
}

double ThetaG(double epoch, double& ds50) {
  const double jd = TleEpochToJulian(epoch);
  const double ut = Modulus(jd + 0.5, 1.0);
  ds50 = jd - ut - 2433281.5 + ut;
  return GmstOfJulian(jd);
}

// Works in place, so it may be called only once per propagated state; a second call would scale
// again. The magnitudes come last because w still holds the old units.
void ScaleSatState(vector& Pos, vector& Vel) {
  Pos.x *= xkmper;
  Pos.y *= xkmper;
  Pos.z *= xkmper;
  Vel.x *= xkmper / 60;
  Vel.y *= xkmper / 60;
  Vel.z *= xkmper / 60;
  Magnitude(Pos);
  Magnitude(Vel);
}

void SetObserver(TGeodetic& Observer, double Time, double AltitudeM, double LongitudeDeg, double LatitudeDeg) {
  Observer.lat = LatitudeDeg * deg2rad;
  Observer.lon = Modulus(LongitudeDeg, 360.0) * deg2rad;
  Observer.alt = AltitudeM / 1000;
  Observer.theta = Modulus(GmstOfJulian(DateTimeToJulian(Time)) + Observer.lon, twopi);
}

void ObserverPosVel(TGeodetic& Observer, vector& Pos, vector& Vel, double JulianDate) {
  constexpr double f = earth_flattening;
  Observer.theta = Modulus(GmstOfJulian(JulianDate) + Observer.lon, twopi);
  const double sl = std::sin(Observer.lat);
  // Scales the radius for the ellipsoid. At the equator c is 1; at the pole sea level comes out at
  // xkmper * (1 - f), about 6356.75 km.
  const double c = 1 / std::sqrt(1 + f * (f - 2) * sl * sl);
  const double sq = (1 - f) * (1 - f) * c;
  const double achcp = (xkmper * c + Observer.alt) * std::cos(Observer.lat);
  Pos.x = achcp * std::cos(Observer.theta);
  Pos.y = achcp * std::sin(Observer.theta);
  Pos.z = (xkmper * sq + Observer.alt) * sl;
  // The ground turns with the earth about the z axis, about 0.465 km/s at the equator. LookAngles
  // needs this for a range rate relative to the observer.
  Vel.x = -earth_rotation_rate * Pos.y;
  Vel.y = earth_rotation_rate * Pos.x;
  Vel.z = 0;
  Magnitude(Pos);
  Magnitude(Vel);
}

double RefractionDegrees(double h) {
  // The formula is singular at h + 10.3 / (h + 5.11) = 0 (near -5.11 degrees) and meaningless below the
  // horizon, where it could lift a satellite that is well below it into view.
  if (!(h > -1.0)) return 0;
  // At h = 0 this gives about 0.48 degrees.
  return (1.02 / std::tan((h + 10.3 / (h + 5.11)) * deg2rad)) / 60.0;
}

void LookAngles(const vector& Pos, const vector& Vel, TGeodetic& Observer, vector& Result, double JulianDate,
                bool& SatVisible) {
  vector obsPos, obsVel;
  ObserverPosVel(Observer, obsPos, obsVel, JulianDate);
  vector range{Pos.x - obsPos.x, Pos.y - obsPos.y, Pos.z - obsPos.z, 0};
  const vector rgvel{Vel.x - obsVel.x, Vel.y - obsVel.y, Vel.z - obsVel.z, 0};
  Magnitude(range);
  const double sin_lat = std::sin(Observer.lat), cos_lat = std::cos(Observer.lat);
  const double sin_theta = std::sin(Observer.theta), cos_theta = std::cos(Observer.theta);
  // Rotates the range vector into the observer's south, east and zenith directions, using the
  // theta that ObserverPosVel has just set for this date.
  const double top_s = sin_lat * cos_theta * range.x + sin_lat * sin_theta * range.y - cos_lat * range.z;
  const double top_e = -sin_theta * range.x + cos_theta * range.y;
  const double top_z = cos_lat * cos_theta * range.x + cos_lat * sin_theta * range.y + sin_lat * range.z;
  double az = std::atan(-top_e / top_s);
  // South and east both 1 give -45 degrees and then 135, the south-east. South and east both -1
  // give -45 and then 315, the north-west.
  if (top_s > 0) az += pi;
  if (az < 0) az += twopi;
  if (std::isnan(az)) az = 0;  // exactly overhead: any azimuth
  const double q = range.w > 0 ? top_z / range.w : 1.0;
  // Rounding can push q slightly past 1 or -1, where asin has no value.
  const double el = q >= 1 ? pi / 2 : (q <= -1 ? -pi / 2 : std::asin(q));
  Result.x = az;
  Result.y = el;
  Result.z = range.w;
  // The velocity along the line of sight: positive while the satellite moves away.
  Result.w = range.w > 0 ? (range.x * rgvel.x + range.y * rgvel.y + range.z * rgvel.z) / range.w : 0;
  const double h = el / deg2rad;
  const double raised = (h + RefractionDegrees(h)) * deg2rad;
  // A satellite at -0.5 degrees is raised by about 0.56 and counts as visible. Otherwise the
  // unrefracted elevation is returned.
  if (raised >= 0) {
    Result.y = raised;
    SatVisible = true;
  } else {
    Result.y = el;
    SatVisible = false;
  }
}

}  // namespace tidewell
