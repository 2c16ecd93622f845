#pragma once

// The joystick that steers the rudder and the port throttle: the first Linux joystick device (/dev/input/js*),
// its events read from a file descriptor the main window watches, the position smoothed as the moves arrive
// (0.2 x new + 0.8 x old) and mapped onto the two controls' slider ranges.

#include <cstdint>
#include <functional>
#include <string>

namespace tidewell {

// Where the smoothed position puts the rudder: (slider max - min) x (X - centre) / (max X - min X), with the
// centre (max X + min X) div 2. An empty range leaves the rudder at 0.
double JoystickRudder(int X, int MinX, int MaxX, double SliderMin, double SliderMax);
// The port throttle: 2 x ((centre Y - Y) x R div (max Y - min Y)) in 32-bit integers, R the slider's range
// rounded to an integer, divisions toward zero. An empty range gives 0.
int32_t JoystickThrottle(int Y, int MinY, int MaxY, double SliderMin, double SliderMax);

class TJoystick {
 public:
  TJoystick() = default;
  ~TJoystick();
  TJoystick(const TJoystick&) = delete;
  TJoystick& operator=(const TJoystick&) = delete;

  // Opens the first joystick among the device paths "<Prefix>0" ... "<Prefix>15" that can be read; false (and
  // no device) when there is none. The ranges are those of the Linux joystick interface (-32767 ... 32767).
  bool Open(const std::string& Prefix = "/dev/input/js");
  // The number of the device Open found (-1 when none, or opened from a descriptor).
  int DeviceNumber() const { return FDeviceNumber; }
  // Reads events from an already open descriptor (taken over; tests hand one end of a socket pair).
  void OpenFd(int Fd);
  void Close();
  bool IsOpen() const { return FFd >= 0; }
  int Fd() const { return FFd; }

  // Reads what is waiting; true when an axis 0 (X) or 1 (Y) moved: the smoothed position is then updated with
  // the latest raw values. Initial-state events set the position without smoothing.
  // A device that is gone (unplugged, or the feeding end closed) is closed.
  bool ReadEvents();

  int MinX() const { return -32767; }
  int MaxX() const { return 32767; }
  int MinY() const { return -32767; }
  int MaxY() const { return 32767; }
  double X() const { return FX; }
  double Y() const { return FY; }
  // The smoothed position rounded to integers (halves to even), as handed to the controls.
  int RoundedX() const;
  int RoundedY() const;
  // One move to (X, Y), smoothed.
  void Move(int X, int Y);

 private:
  int FFd = -1;
  int FDeviceNumber = -1;
  double FX = 0, FY = 0;
  int FRawX = 0, FRawY = 0;
};

class TFrameSimulatorSliderValue;

// The port throttle as the joystick sees it: its range (the control's minimum and maximum) and its setter.
struct TJoystickThrottleTarget {
  std::function<double()> SliderMin;
  std::function<double()> SliderMax;
  std::function<void(int32_t Value)> SetValue;
};

// The joystick steering the rudder cell and the port throttle. Inactive until Run first starts
// (InitJoystick); from then on every move drives both, also after Run stops.
class TJoystickSteering {
 public:
  TJoystickSteering(TFrameSimulatorSliderValue& Rudder, TJoystickThrottleTarget Throttle);

  // At each start of Run: the first joystick is opened again and its current position taken; false when there
  // is none (JoystickID -1, nothing moves).
  bool InitJoystick(const std::string& Prefix = "/dev/input/js");
  // The same over a descriptor already open (tests feed js_event records through a pipe).
  void InitJoystickFd(int Fd);
  // The descriptor has events: they are read, and a move is smoothed and applied.
  void ReadJoystick();
  // Moves the rudder and the port throttle to the joystick position (X, Y).
  void ApplyJoystickPosition(int X, int Y);

  // The device number opened (0 ... 15), -1 when none.
  int JoystickID() const { return FJoystickID; }
  TJoystick& Joystick() { return FJoystick; }

 private:
  TFrameSimulatorSliderValue& FRudder;
  TJoystickThrottleTarget FThrottle;
  TJoystick FJoystick;
  int FJoystickID = -1;
};

}  // namespace tidewell
