#pragma once
// NORAD two-line element sets and their propagation with the SGP4 (near-earth) and SDP4 (deep-space)
// models of Spacetrack Report No. 3, WGS-72 constants, and the look angles from an observer on the WGS-72
// ellipsoid. Distances inside the models are earth radii and times minutes; ScaleSatState turns a state
// into km and km/s.
#include <cstdint>
#include <string>
#include <string_view>

namespace tidewell {

// WGS-72 and model constants.
inline constexpr double xkmper = 6378.135;  // earth radius, km
inline constexpr double ae = 1.0;           // distance unit: earth radii
inline constexpr double ge = 398600.8;      // km^3/s^2
inline constexpr double ck2 = 5.413079e-4;  // J2 / 2
inline constexpr double ck4 = 6.209887e-7;
inline constexpr double xj3 = -2.53881e-6;
inline constexpr double xmnpda = 1440.0;  // minutes per day
inline constexpr double secday = 86400.0;
inline constexpr double omega_E = 1.00273790934;             // sidereal days per solar day
inline constexpr double earth_rotation_rate = 7.2921158e-5;  // rad/s
inline constexpr double earth_flattening = 1.0 / 298.26;
double Xke();     // sqrt(3600 ge / xkmper^3), per minute
double Qoms2t();  // ((120 - 78) / xkmper)^4

// x, y, z and, once computed, the magnitude in w.
struct vector {
  double x = 0, y = 0, z = 0, w = 0;
};
void Magnitude(vector& v);

// One element set.
class TSGPSatellite {
 public:
  // Reads the two data lines at their fixed columns; a blank in a field reads as the digit 0 and a field
  // that does not convert reads as 0. The title line becomes Name unchanged.
  TSGPSatellite(std::string AName, std::string_view Line1, std::string_view Line2);

  std::string Name;
  double epoch = 0;  // yyddd.dddddddd as written
  std::string catnr;
  std::string elset;
  double xmo = 0, xnodeo = 0, omegao = 0, eo = 0, xincl = 0;  // radians, eccentricity
  double xno = 0;                                             // rad/min
  double xndt2o = 0;                                          // rad/min^2
  double xndd6o = 0;                                          // rad/min^3
  double bstar = 0;                                           // per earth radius
  double julian_epoch = 0;
  int32_t iflag = 1;  // 1: the next call initialises the propagator afresh
  int32_t ideep = 0;  // 1: SDP4
};

// True when both data lines carry a valid modulo-10 checksum in column 69 (digits count their value, '-'
// counts 1) and start with "1 " and "2 ".
bool ElementSetChecksumsValid(std::string_view Line1, std::string_view Line2);

// Modulo that yields a value from 0 up to the divisor.
double Modulus(double arg1, double arg2);
double Fmod2p(double x);
// The models' two-argument arc tangent: pi/2 or 3pi/2 for a zero cosine, pi added for a negative cosine.
double AcTan(double sinx, double cosx);

// Time: Julian dates. Day 0 of year Y is J0(Y).
double JulianDateOfYear(double year);
double TleEpochToJulian(double epoch);
// Date-time value: days since 1899-12-30 (the program's TDateTime), whole seconds only.
double DateTimeToJulian(double dateTime);
// Greenwich mean sidereal angle, radians.
double GmstOfJulian(double jd);
// The same from an element-set epoch; ds50 receives the days since 1950 January 0.0.
double ThetaG(double epoch, double& ds50);

// Propagates to JulianDate: Pos in earth radii, Vel in earth radii per minute. Returns false (and NaN in
// the state) when the elements cannot be propagated: eccentricity out of range, a decayed orbit.
bool PropagateSatellite(TSGPSatellite& Satellite, vector& Pos, vector& Vel, double JulianDate);
// The same at tsince minutes from the epoch.
bool PropagateSince(TSGPSatellite& Satellite, vector& Pos, vector& Vel, double tsince);
// To km and km/s, with both magnitudes.
void ScaleSatState(vector& Pos, vector& Vel);

struct TGeodetic {
  double lat = 0, lon = 0, alt = 0, theta = 0;  // radians, radians, km, radians
};
// Time is a date-time value (see DateTimeToJulian).
void SetObserver(TGeodetic& Observer, double Time, double AltitudeM, double LongitudeDeg, double LatitudeDeg);
void ObserverPosVel(TGeodetic& Observer, vector& Pos, vector& Vel, double JulianDate);
// Result: azimuth, elevation (radians), range (km), range rate (km/s). SatVisible: the refracted elevation
// is 0 or more. Refraction is applied only above -1 degree, where its formula holds.
void LookAngles(const vector& Pos, const vector& Vel, TGeodetic& Observer, vector& Result, double JulianDate,
                bool& SatVisible);
// The raise of the elevation by refraction, degrees, for an elevation h in degrees (0 at or below -1).
double RefractionDegrees(double h);

}  // namespace tidewell
