#pragma once

// The at-anchor simulation: moves the vessel around its anchor to points the user clicks ("Manual") or to
// random points that swing around an average position ("Random"), in steps of 100 ms. Qt-free: the window
// owns the timers and calls the ticks; the vessel's new position and heading go to the main window through
// OnVesselMoved, so everything sent on the wires follows.

#include <functional>

#include "foundation/data_types.h"
#include "simulator/at_anchor_geometry.h"

namespace tidewell {

struct TAtAnchorSettings {
  double AlarmRadius = 50;                // m, at least 20
  double MoveSpeed = ConvKnotsToMps(8);   // m/s
  double RandomDistanceMin = 20;          // m, 4 .. 500
  double RandomDistanceVariation = 50;    // m
  double RandomDirectionAverage = ConvDegToRad(70);  // radians
  double RandomDirectionVariation = ConvDegToRad(40);
  double RandomHeadingVariation = ConvDegToRad(40);
  bool RandomAvgPointGeneration = true;
  int RandomAvgPointGenerationPeriod = 5;  // minutes, 1 .. 60
};

class TAtAnchorSimulation {
 public:
  static constexpr int MovementIntervalMs = 100;
  static constexpr int CalculatePosIntervalMs = 2000;
  static constexpr double MinAlarmRadius = 20;
  static constexpr double DistanceMinLower = 4, DistanceMinUpper = 500;

  TAtAnchorSimulation(TAtAnchorGeometry& Chart, TAnchorRandom& Random);

  // The vessel's position in degrees and its true heading in radians, after each step of a move and when the
  // vessel turns to face the anchor.
  std::function<void(double LatDeg, double LonDeg, double HeadingRad)> OnVesselMoved;

  TAtAnchorSettings Settings;

  // Showing the window: the persisted anchor (radians, -1000 when none) is set; a vessel outside the alarm
  // area drops the anchor 15 m ahead; the vessel faces the anchor; the "Manual" page. Returns the anchor to
  // persist.
  void Show(double AnchorLat, double AnchorLon);
  // Hiding stops every timer.
  void Hide();
  // Below 20 m becomes 20 m.
  void SetAlarmRadius(double Metres);
  // A target from a click (Clicked) or from the random planner.
  void SetNewTarget(double Lat, double Lon, bool Clicked);

  // Timer ticks.
  void MovementTick();
  void CalculatePosTick();
  void NewAvgPointTick();

  void SetRandomPage(bool Random);
  void SetAvgPointGeneration(bool Enabled);
  void SetAvgPointPeriod(int Minutes);

  bool RandomPage() const { return FRandomPage; }
  bool MovementTimer() const { return FMovementTimer; }
  bool CalculatePosTimer() const { return FCalculatePosTimer; }
  bool AvgPointTimer() const { return FAvgPointTimer; }
  int AvgPointIntervalMs() const { return FAvgPointIntervalMs; }
  int StepsLeft() const { return VesselMoveSteps; }
  double Heading() const { return FHeading; }
  double HeadingOffset() const { return FHeadingOffset; }

 private:
  void FaceAnchor();
  void Report();

  TAtAnchorGeometry& FChart;
  TAnchorRandom& FRandom;
  bool FRandomPage = false;
  bool FMovementTimer = false, FCalculatePosTimer = false, FAvgPointTimer = false;
  int FAvgPointIntervalMs = 300000;
  int VesselMoveSteps = 0;
  double VesselLatMoveStep = 0, VesselLonMoveStep = 0;
  double FHeading = 0, FHeadingStep = 0, FHeadingOffset = 0, FHeadingGoal = 0;
};

}  // namespace tidewell
