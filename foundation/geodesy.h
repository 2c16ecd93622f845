#pragma once

// Geodesy helpers: degree texts, the Gauss-Krüger grid projection, great-circle navigation on a sphere and
// the compass deviation table.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// A position in degrees: x longitude (east positive), y latitude (north positive); z and os are carried along.
struct TRealDegPoint {
  double x = 0;
  double y = 0;
  double z = 0;
  std::string os;
};

// A grid position in kilometres: x easting, y northing.
struct TRealGRPoint {
  double x = 0;
  double y = 0;
};

// An angle in degrees as [-]dd.mm'ss: whole degrees, '.', whole minutes, '\'', seconds, each at least two
// digits, rounded to 1/100 arc second (half to even). With Decimals > 0 the seconds get up to that many
// fraction digits, cut and not rounded: DegToText(0, 60.5) is "60.30'00", DegToText(2, 10.50430555556) is
// "10.30'15.5".
std::string DegToText(int Decimals, double Value);
// Latitude, ",  ", longitude, both without decimals.
std::string DegPointToText(const TRealDegPoint& point);

// The degree-point text function the program shows positions with; set by InitGeodesy.
using TDegPointToText = std::string (*)(const TRealDegPoint&);
extern TDegPointToText DegPointToTextHook;

// Gauss-Krüger (transverse Mercator, scale 1, no false northing) on the International ellipsoid.
class TGaussGruger {
 public:
  TGaussGruger();
  virtual ~TGaussGruger() = default;

  // Degrees to kilometres for the central meridian T0 in degrees (FT0Section without one).
  TRealGRPoint p_xy(const TRealDegPoint& Point, double T0) const;
  TRealGRPoint p_xy(const TRealDegPoint& Point) const { return p_xy(Point, FT0Section); }
  // Kilometres back to degrees.
  TRealDegPoint xy_p(const TRealGRPoint& GridPoint, double T0) const;
  TRealDegPoint xy_p(const TRealGRPoint& GridPoint) const { return xy_p(GridPoint, FT0Section); }

  double FT0Section;  // default central meridian, degrees
  double GR_BIAS;     // false easting, km

 protected:
  double C;                              // polar radius of curvature, m
  double A1;                             // rectifying radius, m
  double EP2;                            // second eccentricity squared
  double kt, ktsin2t, ktsin4t, ktsin6t;  // meridian arc series, m
  double ksin2b, ksin4b, ksin6b;         // footpoint latitude series
};

// The same on the WGS84 ellipsoid.
class TGaussGrugerWGS84 : public TGaussGruger {
 public:
  TGaussGrugerWGS84();
};

// Builds the process-wide projection objects and sets DegPointToTextHook; later calls do nothing.
void InitGeodesy();
// The process-wide projections (InitGeodesy first; throws std::logic_error before).
const TGaussGruger& GaussGruger();
const TGaussGrugerWGS84& GaussGrugerWGS84();

// Great circle on a sphere of radius 6,371,000 m; positions in degrees.
double GreatCircleDistance(double Lat1, double Lon1, double Lat2, double Lon2);  // metres
// Radians in [0, 2 pi): due west is 3 pi / 2.
double InitialBearing(double Lat1, double Lon1, double Lat2, double Lon2);
// The point Distance metres from (Lat1, Lon1) along Bearing (radians); the longitude is not wrapped.
void DestinationPoint(double Lat1, double Lon1, double Bearing, double Distance, double& Lat2, double& Lon2);

// The angle in radians brought into [0, 2 pi); a value that is not finite gives NaN.
double WrapAngle(double Angle);

// One row of the deviation table, radians.
struct tDeviation {
  double Angle = 0;
  double Deviation = 0;
};

// The compass deviation table read from "Deviations.json":
//   {"ValueUnit": "deg", "FirstAngle": 0, "AngleStep": 90, "Deviations": [1.5, -0.5, ...]}
// Row i is at FirstAngle + i * AngleStep; angles and deviations are in ValueUnit (an angle unit, "rad" when
// missing). Deviations between rows are interpolated, across north from the last row to the first.
class TDeviationTable {
 public:
  // Replaces the table from the file (a relative name is taken in Dir). Anything missing or malformed
  // leaves no table. Raises std::invalid_argument "Invalid characters in path" for a name with a NUL.
  void Load(const std::string& FileName, const std::filesystem::path& Dir);
  // The deviation in radians for a heading in radians; WrapAngle(Default) without a table.
  double GetDeviation(double Heading, double Default);

  std::vector<tDeviation> DeviationTable;
  bool Loaded = false;
  double LastHeading = 0;  // the last heading answered, and its deviation
  double LastDeviation = 0;

 private:
  void Clear();
};

// The process-wide table used by the vessel model.
TDeviationTable& Deviations();
void LoadDeviations(const std::string& FileName, const std::filesystem::path& Dir);
double GetDeviation(double Heading, double Default);

}  // namespace tidewell
