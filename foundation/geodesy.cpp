/*
 * Turns positions into text, grid coordinates, distances and bearings, and looks up compass
 * deviations. Trigonometry runs in radians while positions come in and go out in degrees, so
 * functions scale by kRad at their edges; bearings and deviations stay in radians. The projection
 * objects, the text hook and the deviation table are shared by the whole process. InitGeodesy has
 * to run before the projections or the hook are used, whereas the deviation lookup works without a
 * loaded table and then answers with the caller's default.
 */
#include "foundation/geodesy.h"

#include <nlohmann/json.hpp>

#include "foundation/data_types.h"
#include "foundation/json_values.h"
#include "foundation/number_text.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace tidewell {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kEarthRadius = 6371000.0;
// Headings closer than this (about 0.05 degrees) share one deviation.
constexpr double kDeviationCacheWidth = 0.000873;

std::string TwoDigits(int64_t v) {
  return FormatInt(v, 2);
}

}  // namespace

// Null until InitGeodesy runs, so nothing may call through it earlier.
TDegPointToText DegPointToTextHook = nullptr;

std::string DegToText(int Decimals, double Value) {
  std::string text;
  // The sign is written before rounding, so a tiny negative angle such as -0.0000001 still gives
  // "-00.00'00". NaN fails every comparison and needs its own test to get the minus sign.
  if (Value < 0 || std::isnan(Value)) {
    text.push_back('-');
    Value = -Value;
  }
  // Hundredths of an arc second; 64 bits, so no value overflows.
  int64_t n = RoundToInt64(Value * 360000.0);
  int64_t degrees = n / 360000;
  // n / 6000 counts whole minutes over the entire angle: 60.5 degrees is n = 21780000, which gives
  // 3630 minutes, and 3630 % 60 leaves 30.
  int64_t minutes = (n / 6000) % 60;
  double seconds = static_cast<double>(n % 6000) / 100.0;
  double whole = std::trunc(seconds);
  text.append(TwoDigits(degrees)).append(".").append(TwoDigits(minutes)).append("'");
  text.append(TwoDigits(static_cast<int64_t>(whole)));
  double fraction = seconds - whole;
  if (Decimals > 0 && fraction != 0) {
    std::string f = FormatGeneral(fraction);
    size_t dot = f.find('.');
    if (dot != std::string::npos && f.find('E') == std::string::npos) {
      // The extra character is the dot itself: with Decimals 1 a fraction of 0.25 adds ".2". Text
      // with an exponent is left out above because the digits after its dot belong to the
      // mantissa, not to the seconds.
      text += f.substr(dot, static_cast<size_t>(Decimals) + 1);
    }
  }
  return text;
}

std::string DegPointToText(const TRealDegPoint& point) {
  return DegToText(0, point.y) + ",  " + DegToText(0, point.x);
}

// ---- Gauss-Krüger ----

TGaussGruger::TGaussGruger()
    : FT0Section(27.0),
      GR_BIAS(500.0),
      C(6399936.608108),
      A1(6367654.50006),
      EP2(0.006768170197224251),
      kt(6367654.50031895),
      ktsin2t(-16107.03468),
      ktsin4t(16.97621),
      ktsin6t(-0.02227),
      ksin2b(0.0025295069153725043),
      ksin4b(3.7324005680238897e-06),
      ksin6b(7.543313027119493e-09) {}

// The base constructor has already run, so FT0Section and GR_BIAS keep 27 and 500. All ten
// ellipsoid constants are replaced together, since p_xy and xy_p are shared and mix them in one
// calculation.
TGaussGrugerWGS84::TGaussGrugerWGS84() {
  C = 6399593.6259;
  A1 = 6367449.1458;
  EP2 = 0.006739496776;
  kt = 6367449.1458;
  ktsin2t = -16038.5087;
  ktsin4t = 16.8326;
  ktsin6t = -0.022;
  ksin2b = 0.002518826597;
  ksin4b = 3.70095e-06;
  ksin6b = 7.448e-09;
}

// Expands the projection in powers of l, the longitude difference from T0: odd powers up to the
// fifth for the easting, even ones up to the fourth for the northing. The cut-off terms grow with
// l, so accuracy falls away from the central meridian. On the meridian l is 0, the easting is
// exactly GR_BIAS and the northing is the meridian arc g.
TRealGRPoint TGaussGruger::p_xy(const TRealDegPoint& Point, double T0) const {
  // Longitudes counted from 0 to 360 are accepted too: 350 becomes -10.
  double lon = Point.x > 180 ? Point.x - 360 : Point.x;
  double phi = Point.y * kRad;
  double l = (lon - T0) * kRad;
  double s = std::sin(phi), c = std::cos(phi);
  double s2 = s * s, c2 = c * c;
  double g = kt * phi + ktsin2t * std::sin(2 * phi) + ktsin4t * std::sin(4 * phi) + ktsin6t * std::sin(6 * phi);
  double v2 = 1 + EP2 * c2;
  double n = C / std::sqrt(v2);
  double l2 = l * l;
  double easting = n * c * l + n / 6 * c * (v2 * c2 - s2) * l * l2 +
                   n / 120 * c * (5 * c2 * c2 - 18 * c2 * s2 + s2 * s2) * l * l2 * l2;
  double northing = g + n / 2 * s * c * l2 + n / 24 * s * c * (c2 * v2 * (4 * v2 + 1) - s2) * l2 * l2;
  return TRealGRPoint{easting / 1000 + GR_BIAS, northing / 1000};
}

// Inverts p_xy by first finding the footpoint latitude, the one whose meridian arc equals the
// northing, and then correcting it by a series in the easting. T0 must be the meridian used for
// p_xy, because the grid point does not record it.
TRealDegPoint TGaussGruger::xy_p(const TRealGRPoint& GridPoint, double T0) const {
  double sigma = GridPoint.y * 1000 / A1;
  double phiF = sigma + ksin2b * std::sin(2 * sigma) + ksin4b * std::sin(4 * sigma) + ksin6b * std::sin(6 * sigma);
  double tf = std::tan(phiF), tf2 = tf * tf;
  double cf = std::cos(phiF);
  double v2 = 1 + EP2 * cf * cf;
  double n = C / std::sqrt(v2);
  // The distance from the central meridian as a fraction of the curvature radius n. At 0 both
  // corrections vanish and the result is phiF and T0.
  double y = (GridPoint.x - GR_BIAS) * 1000 / n;
  double g = y * y;
  double lat = phiF - (1 - (v2 * (9 - 4 * v2) + 3 * tf2 * (4 - 3 * v2)) * g / 12) * tf * v2 * g / 2;
  double dLon =
      y / cf * ((1 - g / 6 * (v2 + 2 * tf2)) + (24 * tf2 * tf2 + 6 * v2 - 1 + 4 * tf2 * (2 * v2 + 5)) * g * g / 120);
  // z and os keep their defaults, as a grid point has no place for them.
  TRealDegPoint p;
  p.y = lat / kRad;
  p.x = T0 + dLon / kRad;
  return p;
}

namespace {

struct Projections {
  std::unique_ptr<TGaussGruger> international;
  std::unique_ptr<TGaussGrugerWGS84> wgs84;
};

Projections& ProcessProjections() {
  static Projections p;
  return p;
}

}  // namespace

// Existing objects are left alone, so references handed out earlier stay valid. The hook is
// assigned on every call, which replaces a function set there in between.
void InitGeodesy() {
  Projections& p = ProcessProjections();
  if (!p.international) p.international = std::make_unique<TGaussGruger>();
  if (!p.wgs84) p.wgs84 = std::make_unique<TGaussGrugerWGS84>();
  DegPointToTextHook = DegPointToText;
}

const TGaussGruger& GaussGruger() {
  if (!ProcessProjections().international) throw std::logic_error("InitGeodesy has not run");
  return *ProcessProjections().international;
}

const TGaussGrugerWGS84& GaussGrugerWGS84() {
  if (!ProcessProjections().wgs84) throw std::logic_error("InitGeodesy has not run");
  return *ProcessProjections().wgs84;
}

// ---- great circle ----

double GreatCircleDistance(double Lat1, double Lon1, double Lat2, double Lon2) {
  double phi1 = Lat1 * kRad, phi2 = Lat2 * kRad;
  // The longitude difference needs no wrapping because its half-angle sine is squared: 358 degrees
  // apart gives the same value as 2 degrees.
  double sLat = std::sin((phi2 - phi1) / 2), sLon = std::sin((Lon2 - Lon1) * kRad / 2);
  double a = sLat * sLat + std::cos(phi1) * std::cos(phi2) * sLon * sLon;
  return 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a)) * kEarthRadius;
}

double InitialBearing(double Lat1, double Lon1, double Lat2, double Lon2) {
  double phi1 = Lat1 * kRad, phi2 = Lat2 * kRad, dLon = (Lon2 - Lon1) * kRad;
  double theta = std::atan2(std::sin(dLon) * std::cos(phi2),
                            std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLon));
  // atan2 answers in [-pi, pi], so a westerly course comes out negative: -pi / 2 becomes 3 pi / 2.
  if (theta < 0) theta += kTwoPi;
  // A tiny negative angle plus 2 pi rounds to 2 pi itself, which is north.
  return theta >= kTwoPi ? 0 : theta;
}

// The start is passed by value, so a caller may receive the result in the variables that held it.
// The longitude formula uses the new latitude phi2, which therefore has to be computed first.
void DestinationPoint(double Lat1, double Lon1, double Bearing, double Distance, double& Lat2, double& Lon2) {
  double delta = Distance / kEarthRadius;
  double phi1 = Lat1 * kRad;
  double phi2 = std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(Bearing));
  double lambda2 = Lon1 * kRad + std::atan2(std::sin(Bearing) * std::sin(delta) * std::cos(phi1),
                                            std::cos(delta) - std::sin(phi1) * std::sin(phi2));
  Lat2 = phi2 / kRad;
  Lon2 = lambda2 / kRad;
}

double WrapAngle(double Angle) {
  if (!std::isfinite(Angle)) return std::nan("");
  // fmod is exact, so angles within a turn or two come out as repeated adding or subtracting would give them,
  // and a huge angle (a missing value of -1e9) costs no more than a small one.
  double a = std::fmod(Angle, kTwoPi);
  // fmod keeps the sign of its first argument: -450 degrees leaves -90, which becomes 270 here.
  if (a < 0) a += kTwoPi;
  return a >= kTwoPi ? 0 : a;
}

// ---- deviation ----

namespace {}  // namespace

// LastHeading and LastDeviation may stay stale, since GetDeviation tests Loaded before it looks at
// them and Load sets them anew.
void TDeviationTable::Clear() {
  DeviationTable.clear();
  Loaded = false;
}

void TDeviationTable::Load(const std::string& FileName, const std::filesystem::path& Dir) {
  // Clearing first means that each early return below, and the exception too, leaves an empty
  // table and not the previous one.
  Clear();
  if (FileName.find('\0') != std::string::npos || Dir.native().find('\0') != std::string::npos)
    throw std::invalid_argument("Invalid characters in path");
  std::filesystem::path path(FileName);
  if (path.is_relative()) path = Dir / path;

  std::optional<TJSONValue> json = LoadJSONFile(path);
  if (!json || !json->is_object()) return;
  const TUnitConversion* unit = DataTypeTables().AngleUnits.GetUnitConversion(GetJSONStr(&*json, "ValueUnit", "rad"));
  if (!unit) return;

  double first = WrapAngle(unit->InvConversion(GetJSONFloat(&*json, "FirstAngle", -1e9)));
  double step = WrapAngle(unit->InvConversion(GetJSONFloat(&*json, "AngleStep", -1e9)));
  // With a step of 0 all rows would share one angle and there would be nothing to interpolate
  // between.
  if (step == 0) return;
  const TJSONValue* devs = GetJSONArray(&*json, "Deviations");
  // An empty list is no table: there is no row to interpolate from.
  if (!devs || devs->empty()) return;

  DeviationTable.resize(devs->size());
  double angle = first;
  double value = 0;
  for (size_t i = 0; i < devs->size(); ++i) {
    const auto& d = (*devs)[i];
    // An entry that is not a number repeats the one before it, or 0 at the start: [1.5, null,
    // -0.5] is read as 1.5, 1.5, -0.5.
    if (d.is_number()) value = d.get<double>();
    DeviationTable[i].Angle = angle;
    DeviationTable[i].Deviation = unit->InvConversion(value);
    angle += step;
  }
  // Primes the cache with the first row; otherwise a heading close to the last one asked of the
  // former table would get that table's deviation.
  LastHeading = DeviationTable[0].Angle;
  LastDeviation = DeviationTable[0].Deviation;
  Loaded = true;
}

double TDeviationTable::GetDeviation(double Heading, double Default) {
  if (!Loaded || DeviationTable.empty()) return WrapAngle(Default);
  // A single row holds for every heading.
  if (DeviationTable.size() == 1) return DeviationTable[0].Deviation;
  double h = WrapAngle(Heading);
  // The difference is not taken across north, so 359.99 and 0.01 degrees miss the cache and are
  // merely computed again.
  if (std::fabs(LastHeading - h) < kDeviationCacheWidth) return LastDeviation;
  size_t count = DeviationTable.size();
  // The rows run on from the first one without wrapping (350, 370, ... degrees for a table that starts before
  // north), so the heading is compared in the same turn: one in [first, first + 2 pi).
  const double first = DeviationTable[0].Angle;
  const double turn = first + WrapAngle(h - first);
  size_t i = 0;
  while (i < count && DeviationTable[i].Angle < turn) ++i;
  size_t j;
  // No row at or beyond the heading, or only the first one, means the gap from the last row to the
  // first. With rows at 0, 90, 180 and 270 degrees, 315 finds none: j is 3, i is 0, the span of
  // -270 becomes 90 and the offset is 45, halfway between the two deviations.
  if (i == count || i == 0) {
    i = 0;
    j = count - 1;
  } else {
    j = i - 1;
  }
  const tDeviation& a = DeviationTable[j];
  const tDeviation& b = DeviationTable[i];
  double span = b.Angle - a.Angle;
  if (span < 0) span += kTwoPi;
  double offset = turn - a.Angle;
  if (offset < 0) offset += kTwoPi;
  // Rows a full turn apart (a table that lists both 0 and 360 degrees) stand for the same heading.
  double deviation = span == 0 ? b.Deviation : offset / span * (b.Deviation - a.Deviation) + a.Deviation;
  LastHeading = h;
  LastDeviation = deviation;
  return deviation;
}

TDeviationTable& Deviations() {
  static TDeviationTable table;
  return table;
}

void LoadDeviations(const std::string& FileName, const std::filesystem::path& Dir) {
  Deviations().Load(FileName, Dir);
}

double GetDeviation(double Heading, double Default) {
  return Deviations().GetDeviation(Heading, Default);
}

}  // namespace tidewell
