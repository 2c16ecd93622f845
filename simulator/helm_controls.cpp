/*
 * Keeps two signed throttle positions, an altitude and an elevator position in step with the
 * engines and the value cells. User moves and engine speed changes go through MoveThrottle, which
 * clamps the value, carries the other throttle along when locked, writes the engine and runs the
 * speed-change callback. The engine handlers drop calls that carry this object as sender, so its
 * own writes do not come back as new moves. ShowEngineSpeeds goes the other way and only updates
 * the positions. The altitude is read from its bound cell first, and AltitudeStep moves it by
 * speed and elevator.
 */
#include "simulator/helm_controls.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/data_types.h"
#include "simulator/engine_frame.h"
#include "simulator/n2k_message_handlers.h"
#include "simulator/parameter_menu.h"

namespace tidewell {

// The handlers capture this object's address, so it must stay in place for as long as the engines
// can call them.
THelmControls::THelmControls(TFrameEngine& Port, TFrameEngine& Stbd, TThrottleControls& Switches,
                             TN2kMessageHandlers& Handlers)
    : FPortEngine(Port), FStbdEngine(Stbd), FSwitches(Switches), FHandlers(Handlers) {
  // An engine speed set elsewhere (its own frame, the bus) moves its throttle, which then acts as if moved.
  FPortEngine.OnEngineSpeedChange = [this](const void* Sender) { EngineSpeedChanged(true, Sender); };
  FStbdEngine.OnEngineSpeedChange = [this](const void* Sender) { EngineSpeedChanged(false, Sender); };
  FPort = FPortEngine.EngineSignedSpeed();
  FStbd = FStbdEngine.EngineSignedSpeed();
}

void THelmControls::Bind(TFrameSimulatorValue* Rudder, TFrameSimulatorValue* Altitude,
                         std::function<void()> SpeedChange) {
  FRudder = Rudder;
  FAltitudeCell = Altitude;
  FSpeedChange = std::move(SpeedChange);
}

double THelmControls::Clamp(double Value) const {
  // std::clamp would let NaN through, so a non-finite value becomes 0.
  if (!std::isfinite(Value)) return 0;
  return std::clamp(Value, -FMaxSpeed, FMaxSpeed);
}

void THelmControls::SetMaxEngineSpeed(double MaxSpeed) {
  // A negative maximum would give Clamp a lower bound above its upper one, which std::clamp does
  // not allow.
  if (!std::isfinite(MaxSpeed) || MaxSpeed < 0) return;
  FMaxSpeed = MaxSpeed;
  FPort = Clamp(FPort);
  FStbd = Clamp(FStbd);
  Changed();
}

bool THelmControls::LockThrottleChecked() const {
  return FSwitches.LockThrottleChecked;
}

void THelmControls::SetLockThrottleChecked(bool Value) {
  // Two engines driven by the bus cannot be locked.
  FSwitches.LockThrottleChecked = Value && FSwitches.LockThrottleEnabled;
}

void THelmControls::SetDualEngine(bool Value) {
  FDualEngine = Value;
  StbdGearRule();
  Changed();
}

void THelmControls::StbdGearRule() {
  // The starboard gear is the automatic gear's only while that engine is simulated; a gear from the bus is never
  // the user's.
  FStbdEngine.DataSourceGear.SetReadOnly(FHandlers.IsMessageHandler(&FStbdEngine.DataSourceGear) ||
                                         (FDualEngine && FStbdEngine.AutoGear()));
}

// The other throttle moves by the distance this one really travelled after clamping. With port
// 1000 to 1500 and starboard at 800, starboard goes to 1300; at its own limit it stops and the
// difference between them shrinks.
void THelmControls::MoveThrottle(bool Port, double Value) {
  double& own = Port ? FPort : FStbd;
  const double old = own;
  own = Clamp(Value);
  // The lock moves the other throttle only while it is the user's: one that listens follows the bus alone.
  if (FLockArmed && FSwitches.LockThrottleChecked && FDualEngine && !ThrottleListens(!Port)) {
    // Disarmed for the nested call, which would otherwise move the first throttle again.
    FLockArmed = false;
    MoveThrottle(!Port, (Port ? FStbd : FPort) - (old - own));
    FLockArmed = true;
  }
  (Port ? FPortEngine : FStbdEngine).SetSignedEngineSpeed(this, own);
  if (FSpeedChange) FSpeedChange();
}

void THelmControls::SetPortThrottle(double Value) {
  MoveThrottle(true, Value);
  Changed();
}

void THelmControls::SetStbdThrottle(double Value) {
  MoveThrottle(false, Value);
  Changed();
}

void THelmControls::EngineSpeedChanged(bool Port, const void* Sender) {
  if (Sender == this) return;
  TFrameEngine& e = Port ? FPortEngine : FStbdEngine;
  if ((Port ? FPort : FStbd) == e.EngineSignedSpeed()) return;
  MoveThrottle(Port, e.EngineSignedSpeed());
  Changed();
}

bool THelmControls::ThrottleListens(bool Port) const {
  return FHandlers.IsMessageHandler(&(Port ? FPortEngine : FStbdEngine).DataSourceSpeed);
}

void THelmControls::CenterThrottle() {
  // With the lock armed, port 1000 and starboard 800 would not both end at 0: zeroing port takes
  // starboard to -200, and zeroing that pushes port to 200.
  const bool armed = FLockArmed;
  FLockArmed = false;
  if (!ThrottleListens(true)) MoveThrottle(true, 0);
  if (FDualEngine && !ThrottleListens(false)) MoveThrottle(false, 0);
  FLockArmed = armed;
  Changed();
}

// Unlike CenterThrottle, this also zeroes starboard when dual engine is off.
void THelmControls::StopThrottles() {
  const bool armed = FLockArmed;
  FLockArmed = false;
  if (!ThrottleListens(true)) MoveThrottle(true, 0);
  if (!ThrottleListens(false)) MoveThrottle(false, 0);
  FLockArmed = armed;
  Changed();
}

void THelmControls::ShowEngineSpeeds() {
  bool changed = false;
  for (auto [engine, throttle] : {std::pair{&FPortEngine, &FPort}, std::pair{&FStbdEngine, &FStbd}}) {
    const double speed = engine->DataSourceSpeed.GetValue();
    if (!std::isfinite(speed)) continue;
    const int gear = static_cast<int>(engine->DataSourceGear.AsInteger());
    // The speed's own sign is ignored. Reverse and forward decide the side, and any other gear
    // keeps the throttle's present side: 1200 with the throttle at -300 shows as -1200.
    const double sign = gear == N2kTG_Reverse ? -1 : gear == N2kTG_Forward ? 1 : (*throttle < 0 ? -1 : 1);
    const double shown = Clamp(sign * std::fabs(speed));
    if (shown != *throttle) {
      *throttle = shown;
      changed = true;
    }
  }
  if (changed) Changed();
}

void THelmControls::CenterRudder() {
  if (FRudder && !FRudder->ReadOnly()) FRudder->SetValue(0);
}

void THelmControls::SetAutoGearPort(bool Value) {
  FPortEngine.SetAutoGear(Value);
}

void THelmControls::SetAutoGearStbd(bool Value) {
  FStbdEngine.SetAutoGear(Value);
  // Must follow SetAutoGear, whose new state the rule reads.
  StbdGearRule();
}

void THelmControls::SetAltitudeMax(double Value) {
  if (!std::isfinite(Value)) return;
  // The bar's positions are whole numbers: its top is at most the largest it holds.
  FAltitudeMax = std::clamp(std::round(Value), FAltitudeMin, static_cast<double>(std::numeric_limits<int>::max()));
  Changed();
}

double THelmControls::Altitude() const {
  // The cell may have been edited (the user, "ControlData.txt"): its value is the altitude.
  if (FAltitudeCell && std::isfinite(FAltitudeCell->GetValue())) return FAltitudeCell->GetValue();
  return FAltitude;
}

int THelmControls::AltitudePosition() const {
  // The bar runs upside down: with limits 0 and 10000, altitude 2500 is position 7500. An altitude
  // outside the limits only pins the bar; the cell keeps its value.
  const double p = FAltitudeMax + FAltitudeMin - std::round(Altitude());
  return static_cast<int>(std::clamp(p, FAltitudeMin, FAltitudeMax));
}

void THelmControls::SetAltitude(double x) {
  if (!std::isfinite(x)) return;
  FAltitude = x;
  if (FAltitudeCell) FAltitudeCell->SetValue(x);
}

void THelmControls::AltitudePositionChanged(int Position) {
  SetAltitude(FAltitudeMax + FAltitudeMin - Position);
}

void THelmControls::SetElevatorRange(int Degrees) {
  FElevatorRange = std::max(0, Degrees);
  // Narrowing the range pulls the elevator in: position 25 becomes 10 when the range drops to 10.
  FElevatorPosition = std::clamp(FElevatorPosition, -FElevatorRange, FElevatorRange);
  Changed();
}

void THelmControls::SetElevatorPosition(int Position) {
  FElevatorPosition = std::clamp(Position, -FElevatorRange, FElevatorRange);
  Changed();
}

void THelmControls::AltitudeStep(double SOW, double dt, double ChangeRate, double MaxAltitude) {
  if (FElevatorPosition == 0) return;
  const double v = ChangeRate * (ConvMpsToKnots(std::fabs(SOW)) * Elevator()) * dt;
  const double next = Altitude() + v;
  // A step that would reach or pass a limit is dropped whole, not shortened: from 99.5 with a
  // maximum of 100, a step of 1 leaves 99.5.
  if (std::isfinite(next) && next < MaxAltitude && next > FAltitudeMin) SetAltitude(next);
}

}  // namespace tidewell
