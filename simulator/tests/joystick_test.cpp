// The joystick: events read from a descriptor (a pipe standing in for /dev/input/js0), the smoothing of the
// moves, and the mapping onto the rudder and the port throttle.

#include "simulator/joystick.h"

#include "foundation/data_types.h"
#include "foundation/date_time.h"
#include "simulator/simulator_slider_value_frame.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/joystick.h>
#include <unistd.h>

#include <vector>

namespace tidewell {
namespace {

class JoystickEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    joy.OpenFd(fds[0]);
  }
  void TearDown() override { ::close(fds[1]); }
  void Send(uint8_t type, uint8_t axis, int16_t value) {
    js_event e{};
    e.type = type;
    e.number = axis;
    e.value = value;
    ASSERT_EQ(::write(fds[1], &e, sizeof e), static_cast<ssize_t>(sizeof e));
  }
  int fds[2] = {-1, -1};
  TJoystick joy;
};

TEST_F(JoystickEvents, StartsWhereTheDeviceIsAndSmoothsEachMove) {
  Send(JS_EVENT_AXIS | JS_EVENT_INIT, 0, 0);
  Send(JS_EVENT_AXIS | JS_EVENT_INIT, 1, 0);
  Send(JS_EVENT_BUTTON | JS_EVENT_INIT, 0, 1);
  EXPECT_FALSE(joy.ReadEvents());
  EXPECT_EQ(joy.X(), 0);
  // At rest at the centre the rudder stays 0.
  EXPECT_EQ(JoystickRudder(joy.RoundedX(), joy.MinX(), joy.MaxX(), -30, 30), 0);
  // One move to the right end moves the smoothed X a fifth of the way.
  Send(JS_EVENT_AXIS, 0, 32767);
  EXPECT_TRUE(joy.ReadEvents());
  EXPECT_DOUBLE_EQ(joy.X(), 0.2 * 32767);
  EXPECT_EQ(joy.RoundedX(), 6553);  // 6553.4
  // Buttons and other axes move nothing.
  Send(JS_EVENT_BUTTON, 0, 0);
  Send(JS_EVENT_AXIS, 2, 100);
  EXPECT_FALSE(joy.ReadEvents());
  EXPECT_FALSE(joy.ReadEvents());  // nothing waiting
}

TEST(Joystick, MappingOntoTheControls) {
  // Rudder -30 ... 30 over -32767 ... 32767.
  EXPECT_DOUBLE_EQ(JoystickRudder(32767, -32767, 32767, -30, 30), 30.0);
  EXPECT_DOUBLE_EQ(JoystickRudder(-32767, -32767, 32767, -30, 30), -30.0);
  EXPECT_DOUBLE_EQ(JoystickRudder(6553, -32767, 32767, -30, 30), 60.0 * 6553 / 65534);
  // Throttle: stick forward (Y negative) is ahead; integer divisions toward zero.
  const struct {
    int y;
    int32_t throttle;
  } cases[] = {{0, 0}, {-32767, 2 * (32767 * 200 / 65534)}, {32767, -2 * (32767 * 200 / 65534)}, {-100, 0}, {-400, 2}};
  for (const auto& c : cases) EXPECT_EQ(JoystickThrottle(c.y, -32767, 32767, -100, 100), c.throttle) << c.y;
  // An empty range moves nothing.
  EXPECT_EQ(JoystickRudder(5, 3, 3, -30, 30), 0);
  EXPECT_EQ(JoystickThrottle(5, 3, 3, -100, 100), 0);
  // A device range that is not centred on 0.
  EXPECT_EQ(JoystickThrottle(0, 0, 65535, 0, 100), 2 * (32767 * 100 / 65535));
}

TEST(Joystick, NoDeviceWhenNoneCanBeOpened) {
  TJoystick joy;
  EXPECT_FALSE(joy.Open("/nonexistent/js"));
  EXPECT_FALSE(joy.IsOpen());
  EXPECT_FALSE(joy.ReadEvents());
}


// The steering: the rudder cell and the port throttle moved by the joystick's events.
class JoystickSteering : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitDataTypes(DotFormatSettings());
    InitValueFrames();
  }
  void SetUp() override {
    ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    rudder.SetSliderMin(-0.5);
    rudder.SetSliderMax(0.5);
    rudder.SetValue(0.25);
  }
  void TearDown() override { ::close(fds[1]); }
  void Send(uint8_t type, uint8_t axis, int16_t value) {
    js_event e{};
    e.type = type;
    e.number = axis;
    e.value = value;
    ASSERT_EQ(::write(fds[1], &e, sizeof e), static_cast<ssize_t>(sizeof e));
  }
  int fds[2] = {-1, -1};
  TFrameSimulatorSliderValue rudder;
  std::vector<int32_t> throttle;
  TJoystickSteering steering{rudder, {[] { return -3000.0; }, [] { return 3000.0; },
                                      [this](int32_t v) { throttle.push_back(v); }}};
};

TEST_F(JoystickSteering, NothingMovesBeforeRunStartsNorWithoutADevice) {
  EXPECT_EQ(steering.JoystickID(), -1);
  steering.ReadJoystick();
  EXPECT_DOUBLE_EQ(rudder.GetValue(), 0.25);
  EXPECT_FALSE(steering.InitJoystick("/nonexistent/js"));
  EXPECT_EQ(steering.JoystickID(), -1);
  EXPECT_TRUE(throttle.empty());
}

TEST_F(JoystickSteering, RestAtTheCentreKeepsTheRudderAtZero) {
  Send(JS_EVENT_AXIS | JS_EVENT_INIT, 0, 0);
  Send(JS_EVENT_AXIS | JS_EVENT_INIT, 1, 0);
  steering.InitJoystickFd(fds[0]);
  EXPECT_EQ(steering.JoystickID(), 0);
  // The initial state is the position, not a move.
  EXPECT_DOUBLE_EQ(rudder.GetValue(), 0.25);
  Send(JS_EVENT_AXIS, 0, 0);
  steering.ReadJoystick();
  EXPECT_EQ(rudder.GetValue(), 0.0);
  ASSERT_EQ(throttle.size(), 1u);
  EXPECT_EQ(throttle.back(), 0);
}

TEST_F(JoystickSteering, OneMoveToTheRightEndGoesAFifthOfTheWay) {
  Send(JS_EVENT_AXIS | JS_EVENT_INIT, 0, 0);
  Send(JS_EVENT_AXIS | JS_EVENT_INIT, 1, 0);
  steering.InitJoystickFd(fds[0]);
  Send(JS_EVENT_AXIS, 0, 32767);
  steering.ReadJoystick();
  EXPECT_DOUBLE_EQ(steering.Joystick().X(), 0.2 * 32767);
  // X rounded to 6553; rudder range 1.0 over 65534.
  EXPECT_DOUBLE_EQ(rudder.GetValue(), 1.0 * 6553 / 65534);
  // Stick forward: the smoothed Y goes a fifth too, the throttle from it in integers.
  Send(JS_EVENT_AXIS, 1, -32767);
  steering.ReadJoystick();
  EXPECT_EQ(steering.Joystick().RoundedY(), -6553);
  EXPECT_EQ(throttle.back(), 2 * (6553 * 6000 / 65534));
  // The position applied directly goes through unsmoothed.
  steering.ApplyJoystickPosition(-32767, 32767);
  EXPECT_DOUBLE_EQ(rudder.GetValue(), -1.0 * 32767 / 65534);
  EXPECT_EQ(throttle.back(), -2 * (32767 * 6000 / 65534));
}

TEST_F(JoystickSteering, DeviceGoneIsClosedAndMovesNothing) {
  Send(JS_EVENT_AXIS | JS_EVENT_INIT, 0, 0);
  steering.InitJoystickFd(fds[0]);
  Send(JS_EVENT_AXIS, 0, 32767);
  ::close(fds[1]);
  fds[1] = ::open("/dev/null", O_WRONLY);  // TearDown closes something
  // The last move still counts; then the end of the stream closes the device.
  steering.ReadJoystick();
  EXPECT_GT(rudder.GetValue(), 0);
  EXPECT_FALSE(steering.Joystick().IsOpen());
  const double kept = rudder.GetValue();
  steering.ReadJoystick();
  EXPECT_EQ(rudder.GetValue(), kept);
}

}  // namespace
}  // namespace tidewell
