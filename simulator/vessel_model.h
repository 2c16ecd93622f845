#pragma once

// The vessel model: how throttles, rudder, current, wind and the yaw setting become speed through water, speed
// and course over ground and rate of turn; the apparent wind; the angle wraps; the track's next-point rules and
// the "ControlData.txt" watcher. Plain functions over plain values, so the main window's motion pass only
// gathers the frames' values, calls these and writes the results back.

#include <filesystem>
#include <functional>
#include <string>

namespace tidewell {

// Angles wrapped by fmod, so a huge angle costs no more than a small one. A value that is not finite gives NaN;
// callers keep their previous value then (see TVesselState::SetTrueHeading).
double WrapTo2Pi(double Angle);   // [0, 2 pi)
double WrapToPi(double Angle);    // [-pi, pi)

// Yaw setting choices of "EditYAWSetting".
enum TYawSetting { ysAutomatic = 0, ysManual = 1, ysNoCurrentOrWind = 2 };

// What one model step reads. Angles in radians, speeds in m/s. A disabled frame is passed as 0 (current
// direction, wind speed and direction).
struct TVesselModelInput {
  double TrueHeading = 0;
  double PowerEngine1 = 0;        // speed / slider maximum, negative in reverse, 0 in neutral
  double PowerEngineStbd = 0;
  bool DualEngine = false;
  double VesselMaxSpeed = 0;      // "EditVesselMaxSpeed"
  double Rudder = 0;
  int YawSetting = ysAutomatic;
  double Yaw = 0;                 // "DataSourceYaw" (read for settings 1 and 2)
  double CurrentSpeed = 0;
  double CurrentDirection = 0;
  double WindSpeed = 0;
  double WindDirection = 0;       // where the wind comes from
  double DriftCoefficient = 0;    // percent
};

struct TVesselMotion {
  double SOW = 0;   // signed: negative in reverse
  double SOG = 0;   // never negative
  double COG = 0;   // [0, 2 pi)
  double ROT = 0;
  bool YawSet = false;  // setting 0: Yaw holds heading - COG in [-pi, pi)
  double Yaw = 0;
};

// One model step (UpdateSpeedAndCourse).
TVesselMotion UpdateSpeedAndCourse(const TVesselModelInput& in);

struct TApparentWind {
  double AWS = 0;
  double AWA = 0;  // [-pi, pi), relative to the bow
};
// Apparent wind from the true wind (speed, direction it comes from), SOG, COG and heading. False when a value
// is not finite (the frames then stay as they are).
bool ApparentWind(double WindSpeed, double WindDirection, double SOG, double COG, double TrueHeading,
                  TApparentWind& out);

// Latitude and longitude in degrees from the frames' radians: the latitude wrapped to [-pi, pi) and folded into
// [-pi/2, pi/2], the longitude wrapped to [-pi, pi).
void FramePositionToDegrees(double LatitudeRad, double LongitudeRad, double& LatDeg, double& LonDeg);

// The position Distance metres along Course (radians) from (LatDeg, LonDeg), in degrees, with the longitude
// wrapped to [-180, 180): a vessel that crosses the date line comes out on its other side, never at 181 E.
// False (nothing stored) when the result is not finite.
bool MovedPosition(double LatDeg, double LonDeg, double Course, double Distance, double& Lat, double& Lon);

// Track following's indexes. CurTrackDir true = moving towards lower indexes ("TR" checked); Reverse is
// "CBReverse". FirstPoint <= LastPoint < PointCount (TTrackFollower keeps them so). NextTrackIndex may flip
// CurTrackDir; with at least two points it always gives an index from FirstPoint to LastPoint: with Reverse the
// vessel turns round at either end, also when it stands on that end already.
struct TTrackIndexes {
  int PointCount = 0;
  int FirstPoint = 0;  // "EditFirstTrackPoint"
  int LastPoint = 0;   // "EditLastTrackPoint"
  bool Reverse = false;
};
int CurrentTrackIndex(const TTrackIndexes& t, int CurTrackPoint);
int NextTrackIndex(const TTrackIndexes& t, int CurTrackPoint, bool& CurTrackDir);

// The model state the main window keeps between passes, with the heading setter that refuses values that are
// not finite (a bad "ControlData.txt" line must not poison the model).
struct TVesselState {
  double TrueHeading = 0;
  TVesselMotion Motion;
  double Altitude = 0;
  // Stores the heading wrapped to [0, 2 pi); false (nothing stored) when it is not finite.
  bool SetTrueHeading(double value);
};

// "ControlData.txt" in a folder: applied once for every change of its file time, never while the file is not
// newer than the time the watcher was made with (the program start).
class TControlDataFile {
 public:
  using TApplyLine = std::function<void(const std::string& line)>;
  // Folder: where the file is looked for (the current folder in the program); Start: its start time.
  TControlDataFile(std::filesystem::path Folder, std::filesystem::file_time_type Start, TApplyLine Apply);
  // Reads and applies the file when its time is later than the last applied (or the start). True when applied.
  bool ReadControlDataFile();

 private:
  std::filesystem::path FFile;
  std::filesystem::file_time_type ControlDataOldDateTime;
  TApplyLine FApply;
};

}  // namespace tidewell
