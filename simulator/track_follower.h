#pragma once

// Following a track: the current and next point of the track the options chose, the distance and bearing from
// the vessel to the next point, the values a point carries (depth, speed) and the information line the main
// window shows. The vessel itself is moved by the main window's engine (TSimulatorMain), which owns one of these.

#include <string>

#include "foundation/track.h"
#include "simulator/vessel_model.h"

namespace tidewell {

class TTrackFollower {
 public:
  // The options' first and last points and "Reverse" (the point count comes from the track).
  void SetIndexes(int FirstPoint, int LastPoint, bool Reverse);
  void SetTrack(ITrackPtr Track);
  const ITrackPtr& Track() const { return FTrack; }
  // A track of at least two points.
  bool Usable() const;

  // "EditCurTrackPoint" and "CBCurTrackDir" (true: towards lower indexes).
  int CurTrackPoint = 0;
  bool CurTrackDir = false;
  bool UseTrackValues = false;
  // "EditFollowTrackMultiplier": the vessel moves this much faster than its speed along the track.
  double FollowTrackMultiplier = 2.5;
  bool FollowTrack = false;
  double DistToNextTrackPointRemaining = 0;

  int CurrentIndex() const { return CurrentTrackIndex(Indexes(), CurTrackPoint); }
  // The next index (0 without a usable track); at an end with "Reverse" the direction turns.
  int NextIndex();
  // The same without turning the direction (looking only).
  int PeekNextIndex() const;
  // The points (nullptr without a usable track).
  const TTrackPoint* CurrentPoint() const;
  const TTrackPoint* NextPoint() const;
  // From the vessel (degrees) to the next point: metres (1000 without a usable track) and the initial bearing
  // (radians; Heading without a usable track).
  double DistanceToNext(double LatDeg, double LonDeg) const;
  double BearingToNext(double LatDeg, double LonDeg, double Heading) const;
  // "Next point: N, dist: D nm" with three decimals in the user's number format; empty while not following.
  std::string Info(double LatDeg, double LonDeg) const;

 private:
  TTrackIndexes Indexes() const;

  ITrackPtr FTrack;
  int FFirstPoint = 0, FLastPoint = 0;
  bool FReverse = false;
};

}  // namespace tidewell
