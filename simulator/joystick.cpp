/*
 * Turns Linux joystick events into rudder and port throttle settings. ReadJoystick drains the
 * descriptor through ReadEvents, which smooths the latest raw axis values once, and on a move
 * hands the rounded position to ApplyJoystickPosition, where the two mapping functions scale it to
 * the slider ranges. Both Init calls consume the events already waiting, so the starting position
 * is taken over without moving a control.
 */
#include "simulator/joystick.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "simulator/simulator_slider_value_frame.h"

namespace tidewell {

double JoystickRudder(int X, int MinX, int MaxX, double SliderMin, double SliderMax) {
  if (MaxX == MinX) return 0;
  const int cx = (MaxX + MinX) / 2;
  // The result is an offset from 0: with limits of -45 and 45, X = 32767 gives 90 x 32767 / 65534
  // = 45.
  return (SliderMax - SliderMin) * static_cast<double>(X - cx) / static_cast<double>(MaxX - MinX);
}

int32_t JoystickThrottle(int Y, int MinY, int MaxY, double SliderMin, double SliderMax) {
  if (MaxY == MinY) return 0;
  const int32_t cy = (MaxY + MinY) / 2;
  const auto r = static_cast<int32_t>(std::nearbyint(SliderMax - SliderMin));
  // 32-bit arithmetic as the controls expect it: the product wraps like the integer it is.
  const auto product = static_cast<int32_t>(static_cast<uint32_t>(cy - Y) * static_cast<uint32_t>(r));
  // A range of 100 with Y = -32767 gives 2 x (3276700 / 65534) = 100, so half deflection already
  // yields 50; the result is even.
  return 2 * (product / (MaxY - MinY));
}

TJoystick::~TJoystick() { Close(); }

bool TJoystick::Open(const std::string& Prefix) {
  Close();
  for (int i = 0; i < 16; ++i) {
    // Non-blocking, because ReadEvents reads until nothing is waiting.
    const int fd = ::open((Prefix + std::to_string(i)).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    OpenFd(fd);
    // Set after OpenFd, whose Close resets the number to -1.
    FDeviceNumber = i;
    return true;
  }
  return false;
}

void TJoystick::OpenFd(int Fd) {
  Close();
  FFd = Fd;
  FX = FY = 0;
  FRawX = FRawY = 0;
}

void TJoystick::Close() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FDeviceNumber = -1;
}

bool TJoystick::ReadEvents() {
  if (FFd < 0) return false;
  bool moved = false, initial = false;
  js_event e{};
  bool gone = false;
  for (;;) {
    const ssize_t n = ::read(FFd, &e, sizeof e);
    if (n < 0 && errno == EINTR) continue;
    // The device was unplugged (an error other than "nothing waiting") or the feeding end closed.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) gone = true;
    if (n != static_cast<ssize_t>(sizeof e)) break;
    if ((e.type & ~JS_EVENT_INIT) != JS_EVENT_AXIS || e.number > 1) continue;
    (e.number == 0 ? FRawX : FRawY) = e.value;
    if (e.type & JS_EVENT_INIT) initial = true;
    else moved = true;
  }
  // Closed only after the loop, so moves read before the device went are still applied.
  if (gone) Close();
  if (initial && !moved) {
    // The device's state when opened: the position as it is.
    FX = FRawX;
    FY = FRawY;
    return false;
  }
  // However many events were waiting, the position takes one smoothing step.
  if (moved) Move(FRawX, FRawY);
  return moved;
}

void TJoystick::Move(int X, int Y) {
  // Starting at 0, repeated moves to 1000 give 200, 360, 488.
  FX = 0.2 * X + 0.8 * FX;
  FY = 0.2 * Y + 0.8 * FY;
}

int TJoystick::RoundedX() const { return static_cast<int>(std::nearbyint(FX)); }
int TJoystick::RoundedY() const { return static_cast<int>(std::nearbyint(FY)); }

TJoystickSteering::TJoystickSteering(TFrameSimulatorSliderValue& Rudder, TJoystickThrottleTarget Throttle)
    : FRudder(Rudder), FThrottle(std::move(Throttle)) {}

bool TJoystickSteering::InitJoystick(const std::string& Prefix) {
  if (!FJoystick.Open(Prefix)) {
    FJoystickID = -1;
    return false;
  }
  FJoystickID = FJoystick.DeviceNumber();
  // The device tells its state first: that is the position now.
  FJoystick.ReadEvents();
  return true;
}

void TJoystickSteering::InitJoystickFd(int Fd) {
  FJoystick.OpenFd(Fd);
  FJoystickID = 0;
  FJoystick.ReadEvents();
}

void TJoystickSteering::ReadJoystick() {
  if (FJoystick.ReadEvents()) ApplyJoystickPosition(FJoystick.RoundedX(), FJoystick.RoundedY());
}

void TJoystickSteering::ApplyJoystickPosition(int X, int Y) {
  double lower = 0, upper = 0;
  FRudder.GetLimits(lower, upper);
  FRudder.SetValue(JoystickRudder(X, FJoystick.MinX(), FJoystick.MaxX(), lower, upper));
  // All three callbacks must be set, otherwise only the rudder moves.
  if (FThrottle.SetValue && FThrottle.SliderMin && FThrottle.SliderMax)
    FThrottle.SetValue(JoystickThrottle(Y, FJoystick.MinY(), FJoystick.MaxY(), FThrottle.SliderMin(),
                                        FThrottle.SliderMax()));
}

}  // namespace tidewell
