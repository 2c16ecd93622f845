/*
 * Drives the vessel on the chart from target to target, in equal steps planned when a target
 * arrives. Targets from the chart come back through its OnNewLatLon callback into SetNewTarget,
 * which plans the move, and MovementTick carries it out and reports each step. On the random page,
 * the end of a move or the position timer draws the next target, which takes the same way through
 * the chart. The timers are only flags here; their owner has to call the ticks while the flags are
 * set.
 */
#include "simulator/at_anchor_simulation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tidewell {

namespace {

constexpr double kSimulationPi = std::numbers::pi;
constexpr double kDeg = 180 / kSimulationPi;

}  // namespace

TAtAnchorSimulation::TAtAnchorSimulation(TAtAnchorGeometry& Chart, TAnchorRandom& Random)
    : FChart(Chart), FRandom(Random) {
  // The callback holds this object's address, so the chart must not report a position after the
  // simulation is destroyed.
  FChart.OnNewLatLon = [this](double lat, double lon, bool clicked) { SetNewTarget(lat, lon, clicked); };
}

void TAtAnchorSimulation::Report() {
  if (OnVesselMoved) OnVesselMoved(FChart.VesselLatitude() * kDeg, FChart.VesselLongitude() * kDeg, FChart.VesselHeading());
}

void TAtAnchorSimulation::FaceAnchor() {
  FHeading = FChart.DirectionToAnchor();
  FChart.SetVesselHeading(FHeading);
  Report();
}

void TAtAnchorSimulation::Show(double AnchorLat, double AnchorLon) {
  FChart.SetAnchorLatLon(AnchorLat, AnchorLon);
  // True as well when no anchor is set. SetAnchorLatLon places the anchor towards Dir + pi, so
  // passing the heading less pi puts it straight ahead.
  if (FChart.IsVesselOutside())
    FChart.SetAnchorLatLon(FChart.VesselLatitude(), FChart.VesselLongitude(), 15, FChart.VesselHeading() - kSimulationPi);
  FCalculatePosTimer = false;
  FRandomPage = false;
  FHeadingOffset = 0;
  FaceAnchor();
  SetAlarmRadius(Settings.AlarmRadius);
}

void TAtAnchorSimulation::Hide() {
  // A move under way keeps its step count but does not resume: only a new target sets
  // FMovementTimer again.
  FMovementTimer = FCalculatePosTimer = FAvgPointTimer = false;
}

void TAtAnchorSimulation::SetAlarmRadius(double Metres) {
  // Written as a negated comparison so that NaN also becomes the minimum.
  if (!(Metres >= MinAlarmRadius)) Metres = MinAlarmRadius;
  Settings.AlarmRadius = Metres;
  FChart.SetAlarmRadius(Metres);
}

void TAtAnchorSimulation::SetNewTarget(double Lat, double Lon, bool Clicked) {
  const double b = AnchorBearing(FChart.AnchorLongitude(), FChart.AnchorLatitude(), Lon, Lat);
  if (Clicked && FRandomPage) {
    // The click becomes the new average point of the random moves.
    Settings.RandomDirectionAverage = WrapTwoPi(std::round((b - kSimulationPi) * 10) / 10);
    // The click becomes the middle of the distance band: at 60 m with a variation of 50 the
    // minimum becomes 35, and targets fall between 35 and 85 m. At 20 m the result of -5 is raised
    // to 4.
    const double d = AnchorDistance(FChart.AnchorLongitude(), FChart.AnchorLatitude(), Lon, Lat);
    Settings.RandomDistanceMin =
        std::clamp(std::round((d - Settings.RandomDistanceVariation / 2) * 10) / 10, DistanceMinLower, DistanceMinUpper);
  }
  // MovementTick lets FHeading run past a full turn; reading the chart's wrapped heading keeps the
  // difference small enough for the single-turn correction in PlanAnchorMove.
  FHeading = FChart.VesselHeading();
  // b is the bearing from the target to the anchor, so the bow faces the anchor on arrival, apart
  // from the offset.
  FHeadingGoal = b + FHeadingOffset;
  const TAnchorMove m = PlanAnchorMove(FChart.VesselLatitude(), FChart.VesselLongitude(), FHeading, Lat, Lon,
                                       FHeadingGoal, Settings.MoveSpeed);
  // A target nearer than about half a step changes nothing, and a move already under way goes on.
  if (m.Steps <= 0) return;
  VesselMoveSteps = m.Steps;
  VesselLatMoveStep = m.LatStep;
  VesselLonMoveStep = m.LonStep;
  FHeadingStep = m.HeadingStep;
  FMovementTimer = true;
}

void TAtAnchorSimulation::MovementTick() {
  if (!FMovementTimer || VesselMoveSteps <= 0) {
    FMovementTimer = false;
    return;
  }
  FHeading += FHeadingStep;
  FChart.SetVesselLatLon(FChart.VesselLatitude() + VesselLatMoveStep, FChart.VesselLongitude() + VesselLonMoveStep);
  FChart.SetVesselHeading(FHeading);
  Report();
  if (--VesselMoveSteps > 0) return;
  FMovementTimer = false;
  // A finished move leads straight to the next random target, without waiting for the position
  // timer.
  if (FRandomPage) CalculatePosTick();
}

void TAtAnchorSimulation::CalculatePosTick() {
  FCalculatePosTimer = false;
  const TAnchorRandomTarget t =
      RandomAnchorTarget(FRandom, Settings.RandomDistanceMin, Settings.RandomDistanceVariation,
                         Settings.RandomDirectionAverage, Settings.RandomDirectionVariation, Settings.RandomHeadingVariation);
  // Has to be stored before the chart is called: SetVesselDirDist reaches SetNewTarget within the
  // same call, and that reads the offset.
  FHeadingOffset = t.HeadingOffset;
  FChart.SetVesselDirDist(t.Direction, t.Distance);
  FCalculatePosTimer = true;
}

void TAtAnchorSimulation::NewAvgPointTick() {
  const TAnchorAveragePoint p = NewAnchorAveragePoint(FRandom, Settings.AlarmRadius, Settings.RandomDistanceVariation);
  double lat = 0, lon = 0;
  OffsetLatLonDirDist(FChart.AnchorLongitude(), FChart.AnchorLatitude(), p.Direction, p.Distance, lat, lon);
  // Passed as clicked so that, on the random page, the point also becomes the new average; the
  // vessel sets off towards it at once.
  SetNewTarget(lat, lon, true);
}

void TAtAnchorSimulation::SetRandomPage(bool Random) {
  FRandomPage = Random;
  if (!Random) {
    FCalculatePosTimer = FAvgPointTimer = false;
    // Otherwise later manual targets would keep the last random offset from facing the anchor.
    FHeadingOffset = 0;
    FaceAnchor();
    return;
  }
  FCalculatePosTimer = true;
  SetAvgPointPeriod(Settings.RandomAvgPointGenerationPeriod);
  FAvgPointTimer = Settings.RandomAvgPointGeneration;
}

void TAtAnchorSimulation::SetAvgPointGeneration(bool Enabled) {
  Settings.RandomAvgPointGeneration = Enabled;
  FAvgPointTimer = Enabled;
}

void TAtAnchorSimulation::SetAvgPointPeriod(int Minutes) {
  Settings.RandomAvgPointGenerationPeriod = Minutes;
  // The interval never falls below one minute, so 0 gives 60000 ms, while the setting keeps the
  // number as given.
  FAvgPointIntervalMs = std::max(60000, Minutes * 60000);
}

}  // namespace tidewell
