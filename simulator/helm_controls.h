#pragma once

// The helm of the main window: the port and starboard throttles with the lock that moves them together, the
// automatic gears, the centring of throttles and rudder, and the altitude bar with its elevator. This is the
// logic over the engines and cells; the window's widgets show its state and pass the user's moves to it (GUI
// thread).
//
// A throttle's value is its engine's signed speed (rev/s): positive ahead, negative astern. Its slider runs from
// full ahead (+maximum engine speed) to full astern (-maximum engine speed).

#include <functional>

namespace tidewell {

class TFrameEngine;
class TFrameSimulatorValue;
class TN2kMessageHandlers;
struct TThrottleControls;

class THelmControls {
 public:
  // Switches: the listening rules' throttle switches (read-only throttles, lock checked and enabled, automatic
  // gears enabled), which this class keeps and the window shows.
  THelmControls(TFrameEngine& Port, TFrameEngine& Stbd, TThrottleControls& Switches, TN2kMessageHandlers& Handlers);
  THelmControls(const THelmControls&) = delete;
  THelmControls& operator=(const THelmControls&) = delete;

  // The rudder and altitude cells, and the model step a throttle move runs (SBSpeedChange).
  void Bind(TFrameSimulatorValue* Rudder, TFrameSimulatorValue* Altitude, std::function<void()> SpeedChange);

  // Throttles.
  void SetMaxEngineSpeed(double MaxSpeed);
  double MaxEngineSpeed() const { return FMaxSpeed; }
  double PortThrottle() const { return FPort; }
  double StbdThrottle() const { return FStbd; }
  // A throttle moved (the user, the joystick): clamped to the slider; with the lock armed, checked and shown
  // (dual-engine simulation) the other throttle moves by the same amount; the engine takes the value as its
  // signed speed and the model step runs. The lock leaves a listening throttle where the bus put it.
  void SetPortThrottle(double Value);
  void SetStbdThrottle(double Value);
  // The starboard throttle and the lock are shown with dual-engine simulation only.
  void SetDualEngine(bool Value);
  bool DualEngine() const { return FDualEngine; }
  // "Lock throttles" as the user checked it (the listening rules may clear it and disable the box).
  void SetLockThrottleChecked(bool Value);
  bool LockThrottleChecked() const;
  // The lock acts from the first show on (FLockThrottle).
  void ArmLock(bool Value) { FLockArmed = Value; }
  // "Center throttle": both throttles to 0, except one whose engine speed listens to the bus; the lock does not act.
  void CenterThrottle();
  // "Center rudder": rudder 0 unless it is read-only.
  void CenterRudder();
  // The automatic gear boxes.
  void SetAutoGearPort(bool Value);
  void SetAutoGearStbd(bool Value);
  // Both throttles to 0 with the lock held off (the at-anchor simulation takes over), except one whose engine
  // speed listens to the bus.
  void StopThrottles();
  // Whether that throttle's engine speed listens to the bus: then nothing but the bus moves it.
  bool ThrottleListens(bool Port) const;
  // The display pass: a speed or gear written straight into an engine's cells (a control-data line, a value from
  // the bus) reaches no listener; the throttles take what the cells say, without moving anything else.
  void ShowEngineSpeeds();

  // Altitude: a bar that grows upwards from AltitudeMin to AltitudeMax (the bar's position is max + min -
  // altitude) and the elevator (whole degrees, -ElevatorRange .. +ElevatorRange; the elevator angle shown is
  // minus the bar's position).
  double AltitudeMin() const { return FAltitudeMin; }
  double AltitudeMax() const { return FAltitudeMax; }
  void SetAltitudeMax(double Value);
  double Altitude() const;
  int AltitudePosition() const;
  // The altitude cell and the bar take x (m); the bar is shown again by the window's display pass, not here (the
  // motion pass climbs every 10 ms).
  void SetAltitude(double x);
  // The bar moved by the user.
  void AltitudePositionChanged(int Position);
  int ElevatorRange() const { return FElevatorRange; }
  void SetElevatorRange(int Degrees);
  int ElevatorPosition() const { return FElevatorPosition; }
  void SetElevatorPosition(int Position);
  double Elevator() const { return -FElevatorPosition; }
  // The motion pass's altitude step: climbs with the elevator at ChangeRate x speed through water (knots) x
  // elevator per second, kept below MaxAltitude and above the bar's minimum.
  void AltitudeStep(double SOW, double dt, double ChangeRate, double MaxAltitude);

  // The window looks again (throttle positions and ranges, altitude range, elevator).
  std::function<void()> OnChange;

 private:
  double Clamp(double Value) const;
  void StbdGearRule();
  void MoveThrottle(bool Port, double Value);
  void EngineSpeedChanged(bool Port, const void* Sender);
  void Changed() const {
    if (OnChange) OnChange();
  }

  TFrameEngine& FPortEngine;
  TFrameEngine& FStbdEngine;
  TThrottleControls& FSwitches;
  TN2kMessageHandlers& FHandlers;
  TFrameSimulatorValue* FRudder = nullptr;
  TFrameSimulatorValue* FAltitudeCell = nullptr;
  std::function<void()> FSpeedChange;
  double FMaxSpeed = 50;
  double FPort = 0, FStbd = 0;
  bool FDualEngine = true;
  bool FLockArmed = false;
  double FAltitudeMin = -10, FAltitudeMax = 30000, FAltitude = 0;
  int FElevatorRange = 20, FElevatorPosition = 0;
};

}  // namespace tidewell
