/*
 * Computes a vessel's motion from throttle, rudder, yaw, current and wind, and adds the helpers
 * around it: apparent wind, position wrapping, track indexes and a watcher for a control file.
 * Directions run clockwise from north, so sine gives the east part, cosine the north part, and
 * atan2 takes east first. The motion step keeps no state; what lasts between calls is the stored
 * heading and the watcher's last file time.
 */
#include "simulator/vessel_model.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <system_error>

#include "foundation/geodesy.h"

namespace tidewell {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
}  // namespace

double WrapTo2Pi(double Angle) {
  return WrapAngle(Angle);
}

double WrapToPi(double Angle) {
  double a = WrapAngle(Angle + kPi);  // NaN stays NaN
  return a - kPi;
}

TVesselMotion UpdateSpeedAndCourse(const TVesselModelInput& in) {
  TVesselMotion m;
  // Two engines count by their mean: 0.8 and 0.4 at a maximum of 10 m/s give 6 m/s.
  const double P = (in.DualEngine ? (in.PowerEngine1 + in.PowerEngineStbd) / 2 : in.PowerEngine1) * in.VesselMaxSpeed;
  m.COG = in.TrueHeading;
  m.SOG = P;
  m.SOW = P;
  // Uses the signed speed before any wind drift, so the same rudder turns the other way in
  // reverse.
  m.ROT = 0.1 * in.Rudder * m.SOW;
  if (in.YawSetting == ysAutomatic || in.YawSetting == ysManual) {
    double cx = 0, cy = 0;
    // At 0.05 m/s or less the current is ignored, cx and cy stay 0 and SOG keeps the sign of P.
    if (in.CurrentSpeed > 0.05) {
      cx = std::sin(in.CurrentDirection) * in.CurrentSpeed;
      cy = std::cos(in.CurrentDirection) * in.CurrentSpeed;
      const double hx = std::sin(in.TrueHeading) * P + cx;
      const double hy = std::cos(in.TrueHeading) * P + cy;
      // Heading 0 at 3 m/s with a 4 m/s current setting east gives hx 4 and hy 3, so SOG is 5 and
      // COG about 0.93 rad.
      m.SOG = std::sqrt(hx * hx + hy * hy);
      m.COG = std::atan2(hx, hy);
    }
    if (in.YawSetting == ysManual) m.COG -= in.Yaw;
    const double k = in.DriftCoefficient;
    const double ws = in.WindSpeed;
    if (k > 0 && ws > 0.05) {
      // Wind is given by where it comes from; half a turn gives where it pushes.
      const double w = in.WindDirection - kPi;
      const double wx = std::sin(w) * ws, wy = std::cos(w) * ws;
      // The coefficient is a percentage: 10 m/s of wind at 5 adds 0.5 m/s of drift.
      const double gx = wx * k / 100 + std::sin(m.COG) * m.SOG;
      const double gy = wy * k / 100 + std::cos(m.COG) * m.SOG;
      m.COG = std::atan2(gx, gy);
      m.SOG = std::sqrt(gx * gx + gy * gy);
      const double sx = (wx - cx) * k / 100 + std::sin(in.TrueHeading) * P;
      const double sy = (wy - cy) * k / 100 + std::cos(in.TrueHeading) * P;
      m.SOW = std::sqrt(sx * sx + sy * sy);
    }
    if (in.YawSetting == ysAutomatic) {
      m.YawSet = true;
      m.Yaw = WrapToPi(in.TrueHeading - m.COG);
    }
  } else {
    // Any other setting leaves out current and wind; only the entered yaw shifts the course.
    m.COG -= in.Yaw;
  }
  // SOG can be negative only if neither vector sum ran, as both end in a square root. Then -2 m/s
  // on course 0 becomes 2 m/s on course pi.
  if (m.SOG < 0) {
    m.SOG = -m.SOG;
    m.COG -= kPi;
  }
  m.COG = WrapTo2Pi(m.COG);
  // The divisor is at least 1, so opposed engines can turn a vessel at rest: 1 and -1 add 0.8.
  if (in.DualEngine) m.ROT += (in.PowerEngine1 - in.PowerEngineStbd) * 0.4 / std::max(std::fabs(m.SOW), 1.0);
  return m;
}

bool ApparentWind(double ws, double wd, double SOG, double COG, double TrueHeading, TApparentWind& out) {
  // The north part comes out negated, and subtracting atan2 from pi below undoes that. A 5 m/s
  // north wind met at 5 m/s northward gives 10 m/s from dead ahead.
  const double ex = ws * std::sin(kPi - wd) - SOG * std::sin(kTwoPi - COG);
  const double ny = ws * std::cos(kPi - wd) - SOG * std::cos(kTwoPi - COG);
  const double aws = std::sqrt(ex * ex + ny * ny);
  const double awa = WrapToPi(kPi - std::atan2(ex, ny) - TrueHeading);
  if (!std::isfinite(aws) || !std::isfinite(awa)) return false;
  out.AWS = aws;
  out.AWA = awa;
  return true;
}

void FramePositionToDegrees(double LatitudeRad, double LongitudeRad, double& LatDeg, double& LonDeg) {
  double lat = WrapToPi(LatitudeRad);
  // Folds angles past a pole back: 100 degrees becomes 80, and -100 becomes -80.
  if (lat > kPi / 2) lat = kPi - lat;
  else if (lat < -kPi / 2) lat = -lat - kPi;
  LatDeg = lat * 180 / kPi;
  LonDeg = WrapToPi(LongitudeRad) * 180 / kPi;
}

bool MovedPosition(double LatDeg, double LonDeg, double Course, double Distance, double& Lat, double& Lon) {
  // Works on locals so that the caller's values stay untouched on failure.
  double lat = LatDeg, lon = LonDeg;
  DestinationPoint(LatDeg, LonDeg, Course, Distance, lat, lon);
  if (!std::isfinite(lat) || !std::isfinite(lon)) return false;
  // Only a longitude outside the range goes through the wrap, so one inside keeps every bit.
  if (lon < -180 || lon >= 180) {
    lon = WrapToPi(lon * kPi / 180) * 180 / kPi;
    if (lon >= 180) lon -= 360;  // rounding at the very end of the turn
  }
  Lat = lat;
  Lon = lon;
  return true;
}

int CurrentTrackIndex(const TTrackIndexes& t, int CurTrackPoint) {
  // The upper bound is applied first, so FirstPoint wins if the two ever conflict.
  if (CurTrackPoint > t.LastPoint) CurTrackPoint = t.LastPoint;
  if (CurTrackPoint < t.FirstPoint) CurTrackPoint = t.FirstPoint;
  return CurTrackPoint;
}

int NextTrackIndex(const TTrackIndexes& t, int CurTrackPoint, bool& CurTrackDir) {
  if (t.PointCount < 2) return 0;
  const int cur = CurrentTrackIndex(t, CurTrackPoint);
  // With Reverse and points 0 to 4, index 3 gives 4 and flips the direction, so the next call
  // gives 3. Going down mirrors this: 1 gives 0 and flips, then 0 gives 1.
  if (!CurTrackDir) {
    if (cur + 1 < t.LastPoint) return cur + 1;
    if (t.Reverse) {
      // Turning at the last point: on to it while short of it, back from it once there (never past it: a
      // vessel put on the last point, or turned round by hand, would otherwise head for a point that is not
      // there).
      CurTrackDir = !CurTrackDir;
      return cur < t.LastPoint ? cur + 1 : std::max(cur - 1, t.FirstPoint);
    }
    return t.FirstPoint;
  }
  if (cur - 1 > t.FirstPoint) return cur - 1;
  if (t.Reverse) {
    CurTrackDir = !CurTrackDir;
    return cur > t.FirstPoint ? cur - 1 : std::min(cur + 1, t.LastPoint);
  }
  return t.LastPoint;
}

bool TVesselState::SetTrueHeading(double value) {
  const double h = WrapTo2Pi(value);
  if (!std::isfinite(h)) return false;
  TrueHeading = h;
  return true;
}

TControlDataFile::TControlDataFile(std::filesystem::path Folder, std::filesystem::file_time_type Start,
                                   TApplyLine Apply)
    : FFile(std::move(Folder) / "ControlData.txt"), ControlDataOldDateTime(Start), FApply(std::move(Apply)) {}

bool TControlDataFile::ReadControlDataFile() {
  std::error_code ec;
  // last_write_time follows links.
  const auto time = std::filesystem::last_write_time(FFile, ec);
  // A missing file sets ec instead of throwing, and counts as nothing new.
  if (ec || time <= ControlDataOldDateTime) return false;
  // Set before the lines are applied, so a callback that calls this method again does not reapply
  // the same file.
  ControlDataOldDateTime = time;
  std::ifstream in(FFile, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // Binary mode keeps the carriage return of CRLF files, so it is dropped here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (FApply) FApply(line);
  }
  return true;
}

}  // namespace tidewell
