/*
 * Measures recorded tracks and finds the reader that can load one from a file. Points are added
 * first; ResolveDistDirSpeeds then works through neighbouring pairs and leaves the total length
 * and top speed for the getters, so points added later do not count in those until it runs again.
 * Loading goes through one process-wide registry, to which the free functions at the end forward,
 * and the first handler that returns a track wins.
 */
#include "foundation/track.h"

#include "foundation/number_text.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <system_error>

namespace tidewell {

namespace {

constexpr double kTrackEarthRadius = 6367000.0;
constexpr double kSecondsPerDay = 86400.0;

}  // namespace

double TrackDistance(double lat1, double lon1, double lat2, double lon2) {
  constexpr double rad = std::numbers::pi / 180.0;
  lat1 *= rad;
  lon1 *= rad;
  lat2 *= rad;
  lon2 *= rad;
  double sLat = std::sin((lat2 - lat1) / 2), sLon = std::sin((lon2 - lon1) / 2);
  double a = sLat * sLat + std::cos(lat1) * std::cos(lat2) * sLon * sLon;
  double c = std::sqrt(a);
  // Rounding can lift the root just above 1 for points on opposite sides of the sphere, where asin
  // would give NaN. One degree of latitude comes to about 111,125 m.
  if (c > 1) c = 1;
  return 2 * std::asin(c) * kTrackEarthRadius;
}

double TTrack::GetStartTime() const {
  return Points.empty() ? 0 : Points.front()->GetTime();
}

double TTrack::GetEndTime() const {
  return Points.empty() ? 0 : Points.back()->GetTime();
}

double TTrack::GetTrackTime() const {
  return std::fabs(GetEndTime() - GetStartTime()) * kSecondsPerDay;
}

double TTrack::GetAvgSpeed() const {
  double t = GetTrackTime();
  return t > 0 ? GetTotalLength() / t : 0;
}

void TTrack::AddPoint(std::unique_ptr<TTrackPoint> point) {
  // A null point is dropped, which lets the other methods dereference the entries of Points
  // unchecked.
  if (point) Points.push_back(std::move(point));
}

TTrackPoint& TTrack::GetPoint(int index) {
  if (index < 0) throw std::out_of_range("List index out of bounds (" + FormatInt(index) + ")");
  return index < GetCount() ? *Points[static_cast<size_t>(index)] : DummyPoint;
}

double TTrack::TimeDiff(int ip1, int ip2) {
  (void)ip1;
  return GetPoint(ip2).TimeDiff;
}

void TTrack::ResolveDistDirSpeeds() {
  GetPoint(0).Dist = 0;
  FTotalLength = 0;
  FMaxSpeed = 0;
  for (size_t i = 1; i < Points.size(); ++i) {
    TTrackPoint& prev = *Points[i - 1];
    TTrackPoint& cur = *Points[i];
    cur.Dist = TrackDistance(prev.Lat, prev.Lon, cur.Lat, cur.Lon);
    // Times are in days, so a gap of 0.001 is 86.4 s. Unless both points have a time, the gap
    // follows from the speed, 100 m at 5 m/s giving 20 s; without a speed either, TimeDiff keeps
    // the value it had.
    if (prev.GetTime() > 0 && cur.GetTime() > 0) {
      cur.TimeDiff = (cur.GetTime() - prev.GetTime()) * kSecondsPerDay;
    } else if (cur.Speed > 0) {
      cur.TimeDiff = cur.Dist / cur.Speed;
    }
    // The negated test also catches an unset speed. 300 m in 60 s gives 5 m/s and is kept, while
    // 300 m in 20 s gives 15 m/s and is put back to 0.
    if (!(cur.Speed > 0) && cur.Dist > 50 && cur.Dist < 1000 && cur.TimeDiff > 5) {
      cur.Speed = cur.Dist / cur.TimeDiff;
      // A jump faster than 10 m/s between close points is taken as a glitch, not as speed.
      if (cur.Speed > 10.0) cur.Speed = 0;
    }
    if (cur.Speed > FMaxSpeed) FMaxSpeed = cur.Speed;
    FTotalLength += cur.Dist;
    if (!IsValueSet(prev.Speed) && cur.TimeDiff > 0) cur.Speed = cur.Dist / cur.TimeDiff;
  }
  // The first point has no predecessor to measure from, so it borrows from the second.
  if (Points.size() >= 2) {
    Points[0]->TimeDiff = Points[1]->TimeDiff;
    if (!IsValueSet(Points[0]->Speed)) Points[0]->Speed = Points[1]->Speed;
  }
}

std::string TTrackHandlers::FileFilter() const {
  std::string filter;
  for (const auto& h : handlers_) {
    if (!filter.empty()) filter += '|';
    filter += h.FileFilterName + "|" + h.FileFilter;
  }
  return filter;
}

ITrackPtr TTrackHandlers::ReadTrackFile(const std::string& Path, const std::string& Name,
                                        const TTrackProgress& LoadProgress) const {
  // With the error code, a check that fails does not throw but counts as no file.
  std::error_code ec;
  if (handlers_.empty() || !std::filesystem::exists(Path, ec)) return nullptr;
  for (const auto& h : handlers_) {
    // Calling an empty std::function would throw, so a handler without a reader is passed over.
    if (!h.TrackReaderFunction) continue;
    if (ITrackPtr track = h.TrackReaderFunction(Path, Name, LoadProgress)) return track;
  }
  return nullptr;
}

bool TTrackHandlers::ListTracksInFile(const std::string& Path, std::vector<std::string>& TrackList,
                                      int PreferredHandler, bool PreloadTracks,
                                      const TTrackProgress& LoadProgress) const {
  auto ask = [&](const TTrackHandler& h) {
    return h.TrackListFunction && h.TrackListFunction(Path, TrackList, PreloadTracks, LoadProgress);
  };
  // A preferred handler that declines is asked once more in the loop below.
  if (PreferredHandler >= 0 && PreferredHandler < Count() && ask(handlers_[static_cast<size_t>(PreferredHandler)]))
    return true;
  for (const auto& h : handlers_) {
    if (ask(h)) return true;
  }
  return false;
}

TTrackHandlers& TrackHandlers() {
  // Built on first use, so handlers can register from static initialisers in any order.
  static TTrackHandlers handlers;
  return handlers;
}

void RegisterTrackHandler(TTrackHandler handler) {
  TrackHandlers().Register(std::move(handler));
}

std::string TrackFileFilter() {
  return TrackHandlers().FileFilter();
}

ITrackPtr ReadTrackFile(const std::string& Path, const std::string& Name, const TTrackProgress& LoadProgress) {
  return TrackHandlers().ReadTrackFile(Path, Name, LoadProgress);
}

bool ListTracksInFile(const std::string& Path, std::vector<std::string>& TrackList, int PreferredHandler,
                      bool PreloadTracks, const TTrackProgress& LoadProgress) {
  return TrackHandlers().ListTracksInFile(Path, TrackList, PreferredHandler, PreloadTracks, LoadProgress);
}

}  // namespace tidewell
