/*
 * Converts between latitude and longitude, metres east and north of the anchor and chart pixels,
 * and plans the simulated moves and random targets. The class keeps the vessel's offset from the
 * anchor as cached metres, recomputed when either position changes, and a pixel scale, recomputed
 * when the chart's size or the alarm radius changes. Distance, bearing and drawing read these
 * cached values. Input on the chart never moves the vessel here: it is reported through
 * OnNewLatLon, and the receiver moves the vessel by calling the position setters.
 */
#include "simulator/at_anchor_geometry.h"

#include "foundation/geodesy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tidewell {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double R = AnchorEarthRadius;

// Under the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
int RoundEvenAnchor(double v) {
  return static_cast<int>(std::nearbyint(v));
}

}  // namespace

double WrapTwoPi(double Angle) {
  // The chart has no "no heading": a value that is not finite draws as north.
  const double a = WrapAngle(Angle);
  return std::isnan(a) ? 0 : a;
}

double AnchorDistance(double Lon1, double Lat1, double Lon2, double Lat2) {
  const double s1 = std::sin((Lat2 - Lat1) / 2), s2 = std::sin((Lon2 - Lon1) / 2);
  // a is the square of half the chord on a unit sphere; the atan2 below turns it into half the
  // central angle, hence the factor 2 * R.
  const double a = s1 * s1 + std::cos(Lat1) * std::cos(Lat2) * s2 * s2;
  return 2 * R * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

double AnchorBearing(double Lon1, double Lat1, double Lon2, double Lat2) {
  // The difference runs from point 2 to point 1, the reverse of the parameter order. With point 1
  // due north of point 2, y is 0 and x is positive, so the bearing is 0.
  const double dLon = Lon1 - Lon2;
  const double y = std::sin(dLon) * std::cos(Lat1);
  const double x = std::cos(Lat2) * std::sin(Lat1) - std::sin(Lat2) * std::cos(Lat1) * std::cos(dLon);
  return WrapTwoPi(std::atan2(y, x));
}

void OffsetLatLon(double Lon, double Lat, double North, double East, double& OutLat, double& OutLon) {
  OutLat = Lat + North / R;
  // Meridians close up with the cosine of the latitude: at 60 degrees, 100 m east changes the
  // longitude by twice the angle that 100 m north changes the latitude. The formula fails at the
  // poles, where the cosine reaches 0.
  OutLon = Lon + East / (R * std::cos(Lat));
}

void OffsetLatLonDirDist(double Lon, double Lat, double Dir, double Dist, double& OutLat, double& OutLon) {
  OffsetLatLon(Lon, Lat, std::cos(Dir - kPi) * Dist, std::sin(Dir - kPi) * Dist, OutLat, OutLon);
}

TAtAnchorGeometry::TAtAnchorGeometry() {
  SetVesselHeading(45);
}

bool TAtAnchorGeometry::SetAlarmRadius(double Metres) {
  if (!std::isfinite(Metres)) return false;
  FAlarmRadius = Metres;
  // The drawn radius leaves a margin outside the alarm circle: 50 m gives 57.5 m. The scale
  // depends on it, so Resize runs again with the size already stored.
  FRadius = 1.15 * Metres;
  Resize(FWidth, FHeight, FLetterHeight);
  return true;
}

bool TAtAnchorGeometry::SetAnchorLatLon(double Lat, double Lon, double Dist, double Dir) {
  double lat = Lat, lon = Lon;
  // The vessel lies Dist from the anchor in the direction Dir: the anchor is Dist away towards Dir + pi.
  if (Dist != 0) OffsetLatLonDirDist(Lon, Lat, Dir, std::fabs(Dist), lat, lon);
  // The comparison is made after the offset is applied, so a repeated call that lands on the same
  // anchor reports no change.
  if (lat == FAnchorLatitude && lon == FAnchorLongitude) return false;
  FAnchorLatitude = lat;
  FAnchorLongitude = lon;
  UpdateVesselXY();
  return true;
}

bool TAtAnchorGeometry::SetVesselLatLon(double Lat, double Lon) {
  if (Lat == FVesselLatitude && Lon == FVesselLongitude) return false;
  FVesselLatitude = Lat;
  FVesselLongitude = Lon;
  UpdateVesselXY();
  return true;
}

bool TAtAnchorGeometry::SetVesselHeading(double Heading) {
  FVesselHeading = WrapTwoPi(Heading);
  sinRot = std::sin(2 * kPi - FVesselHeading);
  cosRot = std::cos(2 * kPi - FVesselHeading);
  return true;
}

void TAtAnchorGeometry::SetVesselDxDy(double North, double East) const {
  if (!OnNewLatLon) return;
  double lat = 0, lon = 0;
  OffsetLatLon(FAnchorLongitude, FAnchorLatitude, North, East, lat, lon);
  OnNewLatLon(lat, lon, false);
}

void TAtAnchorGeometry::SetVesselDirDist(double Dir, double Dist) const {
  SetVesselDxDy(std::cos(Dir) * Dist, std::sin(Dir) * Dist);
}

bool TAtAnchorGeometry::IsAnchorPositionSet() const {
  // The initial latitude of -1000 lies outside this range and so means "no anchor"; NaN fails both
  // comparisons too.
  return FAnchorLatitude >= -kPi / 2 && FAnchorLatitude <= kPi / 2;
}

bool TAtAnchorGeometry::IsVesselOutside() const {
  // The limit is 1.05 times the drawn radius, not the alarm radius: an alarm radius of 50 m gives
  // 57.5 m, and so a limit of 60.375 m.
  return !IsAnchorPositionSet() || DistanceToAnchor() > 1.05 * FRadius;
}

double TAtAnchorGeometry::DistanceToAnchor() const {
  return std::sqrt(FVesselX * FVesselX + FVesselY * FVesselY);
}

double TAtAnchorGeometry::DirectionToAnchor() const {
  // atan2 measures counter-clockwise from east, while a bearing runs clockwise from north. For a
  // vessel 100 m north of the anchor it gives pi / 2, so the result is pi, south.
  return WrapTwoPi(3 * kPi / 2 - std::atan2(FVesselY, FVesselX));
}

void TAtAnchorGeometry::Resize(int Width, int Height, int LetterHeight) {
  FWidth = Width;
  FHeight = Height;
  FLetterHeight = LetterHeight;
  FCenterX = Width / 2.0;
  FCenterY = Height / 2.0;
  const double room = std::min(Width / 2.0 - LetterHeight, Height / 2.0 - LetterHeight);
  // A chart of 400 by 300 with a letter height of 20 has 130 pixels of room, about 2.26 pixels per
  // metre at a radius of 57.5. The fallback of 1 keeps Click from dividing by zero.
  FScale = FRadius > 0 && room > 0 ? room / FRadius : 1;
}

TChartPoint TAtAnchorGeometry::ChartToScreen(double East, double North) const {
  return {RoundEvenAnchor(FCenterX + FScale * East), RoundEvenAnchor(FCenterY - FScale * North)};
}

TChartPoint TAtAnchorGeometry::VesselToScreen(double Ahead, double Port) const {
  const double h = FVesselHeading;
  // Ahead points along (sin h, cos h) in east and north, port along (-cos h, sin h): at heading 0,
  // 10 m to port is 10 m west.
  return ChartToScreen(FVesselX + Ahead * std::sin(h) - Port * std::cos(h),
                       FVesselY + Ahead * std::cos(h) + Port * std::sin(h));
}

void TAtAnchorGeometry::Click(int X, int Y) const {
  if (!OnNewLatLon) return;
  double lat = 0, lon = 0;
  // Inverts ChartToScreen; screen Y grows downwards, so a pixel above the centre gives a positive
  // north.
  OffsetLatLon(FAnchorLongitude, FAnchorLatitude, -(Y - FCenterY) / FScale, (X - FCenterX) / FScale, lat, lon);
  OnNewLatLon(lat, lon, true);
}

void TAtAnchorGeometry::UpdateVesselXY() {
  // Uses the cosine of the anchor's latitude, as OffsetLatLon does from the anchor, so an offset
  // in metres turned into a position comes back as the same metres.
  FVesselX = (FVesselLongitude - FAnchorLongitude) * std::cos(FAnchorLatitude) * R;
  FVesselY = (FVesselLatitude - FAnchorLatitude) * R;
}

TAnchorMove PlanAnchorMove(double VesselLat, double VesselLon, double VesselHeading, double TargetLat,
                           double TargetLon, double HeadingGoal, double Speed) {
  TAnchorMove m;
  // Set before the early returns, so that a plan without steps still carries the current heading.
  m.Heading = VesselHeading;
  if (!(Speed > 0)) return m;
  const double d = AnchorDistance(VesselLon, VesselLat, TargetLon, TargetLat);
  // Counts ticks of 100 ms: 100 m at 4 m/s takes 25 s, or 250 steps. The check below also keeps
  // the count within an int.
  const double steps = std::nearbyint(d / Speed * 1000 / 100);
  if (!(steps > 0) || steps > 1e9) return m;
  m.Steps = static_cast<int>(steps);
  m.LatStep = (TargetLat - VesselLat) / m.Steps;
  m.LonStep = (TargetLon - VesselLon) / m.Steps;
  double diff = HeadingGoal - VesselHeading;
  // One turn is added or removed, which suffices while the difference stays within 3 pi: from 350
  // to 10 degrees, -340 becomes +20.
  if (diff > kPi) diff -= 2 * kPi;
  else if (diff < -kPi) diff += 2 * kPi;
  m.HeadingStep = diff / m.Steps;
  return m;
}

TAnchorRandomTarget RandomAnchorTarget(TAnchorRandom& Random, double DistanceMin, double DistanceVariation,
                                       double DirectionAverage, double DirectionVariation, double HeadingVariation) {
  const double r1 = Random.Draw(), r2 = Random.Draw(), r3 = Random.Draw();
  TAnchorRandomTarget t;
  t.Distance = r1 * DistanceVariation + DistanceMin;
  // The band is centred on the average: 70 with a variation of 40 gives 50 up to just under 90.
  t.Direction = r2 * DirectionVariation + DirectionAverage - DirectionVariation / 2;
  t.HeadingOffset = r3 * HeadingVariation - HeadingVariation / 2;
  return t;
}

TAnchorAveragePoint NewAnchorAveragePoint(TAnchorRandom& Random, double AlarmRadius, double DistanceVariation) {
  const double r1 = Random.Draw(), r2 = Random.Draw();
  const double v = DistanceVariation;
  // With an alarm radius of 50 and a variation of 50, the distance runs from 25 to just under 45
  // m.
  return {r2 * 2 * kPi, r1 * (AlarmRadius - v / 10 - v / 2) + v / 2};
}

}  // namespace tidewell
