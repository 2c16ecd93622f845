/*
 * Works out which track point comes next and how far and in what direction it lies. The setters
 * only store; the range is clamped anew on each query, so the track and the indexes may be set in
 * either order. Distance, bearing and the text line all go through the looking path, which leaves
 * the direction alone.
 */
#include "simulator/track_follower.h"

#include <algorithm>
#include <cmath>

#include "foundation/geodesy.h"
#include "foundation/number_text.h"

namespace tidewell {

void TTrackFollower::SetIndexes(int FirstPoint, int LastPoint, bool Reverse) {
  FFirstPoint = FirstPoint;
  FLastPoint = LastPoint;
  FReverse = Reverse;
}

void TTrackFollower::SetTrack(ITrackPtr Track) {
  FTrack = std::move(Track);
}

bool TTrackFollower::Usable() const {
  return FTrack && FTrack->GetCount() >= 2;
}

TTrackIndexes TTrackFollower::Indexes() const {
  TTrackIndexes t;
  t.PointCount = FTrack ? FTrack->GetCount() : 0;
  // Indexes past the track's end would read points with nothing set; no last point chosen (0) is the track's
  // last point.
  t.LastPoint = t.PointCount > 0 ? (FLastPoint <= 0 ? t.PointCount - 1 : std::min(FLastPoint, t.PointCount - 1)) : 0;
  // Needs the clamped last point: with 5 points, a first of 9 and a last of 3 give the range 3..3.
  t.FirstPoint = std::min(std::max(FFirstPoint, 0), t.LastPoint);
  t.Reverse = FReverse;
  return t;
}

int TTrackFollower::NextIndex() {
  // May flip CurTrackDir but leaves CurTrackPoint as it was; the caller has to store the returned
  // index to advance.
  return NextTrackIndex(Indexes(), CurTrackPoint, CurTrackDir);
}

const TTrackPoint* TTrackFollower::CurrentPoint() const {
  return Usable() ? &FTrack->GetPoint(CurrentIndex()) : nullptr;
}

int TTrackFollower::PeekNextIndex() const {
  // Looking must not turn the direction: only advancing does.
  bool dir = CurTrackDir;
  return NextTrackIndex(Indexes(), CurTrackPoint, dir);
}

const TTrackPoint* TTrackFollower::NextPoint() const {
  return Usable() ? &FTrack->GetPoint(PeekNextIndex()) : nullptr;
}

double TTrackFollower::DistanceToNext(double LatDeg, double LonDeg) const {
  const TTrackPoint* p = NextPoint();
  // A point without coordinates counts as no point.
  if (!p || !IsValueSet(p->Lat) || !IsValueSet(p->Lon)) return 1000;
  return GreatCircleDistance(LatDeg, LonDeg, p->Lat, p->Lon);
}

double TTrackFollower::BearingToNext(double LatDeg, double LonDeg, double Heading) const {
  const TTrackPoint* p = NextPoint();
  if (!p || !IsValueSet(p->Lat) || !IsValueSet(p->Lon)) return Heading;
  return InitialBearing(LatDeg, LonDeg, p->Lat, p->Lon);
}

std::string TTrackFollower::Info(double LatDeg, double LonDeg) const {
  if (!FollowTrack) return {};
  // Metres to nautical miles; the 1000 m fallback shows as 0.540.
  return "Next point: " + std::to_string(PeekNextIndex()) +
         ", dist: " + FormatFixed(DistanceToNext(LatDeg, LonDeg) / 1852, 3, 1, UserFormatSettings()) + " nm";
}

}  // namespace tidewell
