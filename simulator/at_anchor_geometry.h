#pragma once

// The geometry of a vessel swinging at anchor: anchor and vessel positions (radians), the vessel's offset in
// metres east and north of the anchor by a flat-earth approximation, the alarm circle, the chart's scale and
// the moves of the at-anchor simulation. Earth is a sphere of 6,371,000 m. Qt-free: the graphic and the window
// in simulator/ui draw and time what this computes.

#include <cstdint>
#include <functional>
#include <random>

namespace tidewell {

inline constexpr double AnchorEarthRadius = 6371000.0;

// The angle in [0, 2pi); a non-finite angle gives 0.
double WrapTwoPi(double Angle);
// Haversine distance in metres between two points (radians).
double AnchorDistance(double Lon1, double Lat1, double Lon2, double Lat2);
// The initial great-circle bearing from point 2 to point 1, in [0, 2pi).
double AnchorBearing(double Lon1, double Lat1, double Lon2, double Lat2);
// The point North and East metres from (Lat, Lon).
void OffsetLatLon(double Lon, double Lat, double North, double East, double& OutLat, double& OutLon);
// The point Dist metres from (Lat, Lon) in the direction opposite to Dir.
void OffsetLatLonDirDist(double Lon, double Lat, double Dir, double Dist, double& OutLat, double& OutLon);

struct TChartPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TChartPoint&, const TChartPoint&) = default;
};

// A new vessel target (radians); Clicked when the user chose it on the chart.
using TAtAnchorLatLon = std::function<void(double Lat, double Lon, bool Clicked)>;

class TAtAnchorGeometry {
 public:
  TAtAnchorGeometry();

  // Each setter returns true when something drawn changed (the control repaints).
  bool SetAlarmRadius(double Metres);
  // The anchor at (Lat, Lon), or Dist metres from it in the direction Dir + pi (the absolute Dist).
  bool SetAnchorLatLon(double Lat, double Lon, double Dist = 0, double Dir = 0);
  bool SetVesselLatLon(double Lat, double Lon);
  bool SetVesselHeading(double Heading);
  // Reports (not clicked) the point North/East metres from the anchor; the vessel itself does not move.
  void SetVesselDxDy(double North, double East) const;
  // Dir is a bearing from the anchor.
  void SetVesselDirDist(double Dir, double Dist) const;

  bool IsAnchorPositionSet() const;
  bool IsVesselOutside() const;
  double DistanceToAnchor() const;
  // Bearing from the vessel to the anchor, [0, 2pi).
  double DirectionToAnchor() const;

  // The chart's scale for a client size and the height of the letter "N".
  void Resize(int Width, int Height, int LetterHeight);
  TChartPoint ChartToScreen(double East, double North) const;
  // A point of the vessel's frame: Ahead metres forward, Port metres to port.
  TChartPoint VesselToScreen(double Ahead, double Port) const;
  // Reports (clicked) the chart position under a pixel.
  void Click(int X, int Y) const;

  double AlarmRadius() const { return FAlarmRadius; }
  double Radius() const { return FRadius; }
  double Scale() const { return FScale; }
  double AnchorLatitude() const { return FAnchorLatitude; }
  double AnchorLongitude() const { return FAnchorLongitude; }
  double VesselLatitude() const { return FVesselLatitude; }
  double VesselLongitude() const { return FVesselLongitude; }
  double VesselHeading() const { return FVesselHeading; }
  double VesselX() const { return FVesselX; }
  double VesselY() const { return FVesselY; }

  TAtAnchorLatLon OnNewLatLon;

 private:
  void UpdateVesselXY();

  double FCenterX = 0, FCenterY = 0;
  double FScale = 1;
  double FRadius = 57.5;
  double FAlarmRadius = 50;
  double sinRot = 0, cosRot = 1;
  double FVesselX = 0, FVesselY = 0;
  double FAnchorLatitude = -1000, FAnchorLongitude = -1000;
  double FVesselLatitude = 0, FVesselLongitude = 0, FVesselHeading = 0;
  int FWidth = 0, FHeight = 0, FLetterHeight = 0;
};

// A planned move of the vessel to a target in steps of 100 ms.
struct TAnchorMove {
  int Steps = 0;                         // 0: no move
  double LatStep = 0, LonStep = 0;       // radians per step
  double Heading = 0, HeadingStep = 0;   // radians
};

// Plans the move from the vessel to the target at Speed m/s, the bow turning on the shorter side to HeadingGoal.
TAnchorMove PlanAnchorMove(double VesselLat, double VesselLon, double VesselHeading, double TargetLat,
                           double TargetLon, double HeadingGoal, double Speed);

// The random draws of the simulation: uniform in {0, 0.001, ..., 0.999}.
class TAnchorRandom {
 public:
  explicit TAnchorRandom(uint32_t Seed = std::random_device{}()) : FGen(Seed) {}
  double Draw() { return static_cast<double>(std::uniform_int_distribution<int>(0, 999)(FGen)) / 1000.0; }

 private:
  std::mt19937 FGen;
};

// The next random target around the average point: three draws give the distance from the anchor, the
// direction from it and the heading's offset from facing the anchor (degrees in, radians where the window's
// sliders hold radians: the caller keeps one unit throughout).
struct TAnchorRandomTarget {
  double Direction = 0, Distance = 0, HeadingOffset = 0;
};
TAnchorRandomTarget RandomAnchorTarget(TAnchorRandom& Random, double DistanceMin, double DistanceVariation,
                                       double DirectionAverage, double DirectionVariation, double HeadingVariation);
// A new average point: a direction (radians, drawn over the whole circle) and a distance from the anchor that
// keeps a target inside the alarm radius.
struct TAnchorAveragePoint {
  double Direction = 0, Distance = 0;
};
TAnchorAveragePoint NewAnchorAveragePoint(TAnchorRandom& Random, double AlarmRadius, double DistanceVariation);

}  // namespace tidewell
