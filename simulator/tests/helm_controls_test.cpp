// The helm: throttles moving their engines, the lock moving the other throttle, the listening rules keeping a
// throttle and the lock still, centring, and the altitude bar with its elevator.

#include <gtest/gtest.h>

#include <cmath>

#include "simulator/engine_frame.h"
#include "simulator/helm_controls.h"
#include "simulator/n2k_message_handlers.h"
#include "simulator/parameter_menu.h"
#include "simulator/tests/sim_test_tables.h"

namespace tidewell {
namespace {

class HelmControlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::InitSimulatorTestTables(); }
  void SetUp() override {
    port.SetHasTransmission(true);
    port.SetEngineSettings("Engine1", 0);
    stbd.SetHasTransmission(true);
    stbd.SetEngineSettings("Engine2", 1);
    for (TFrameEngine* e : {&port, &stbd}) {
      e->SetMaxEngineSpeed(50);
      e->SetAutoGear(true);
    }
    helm.Bind(&rudder, &altitude, [this] { ++speedChanges; });
    helm.SetMaxEngineSpeed(50);
    helm.SetDualEngine(true);
    helm.SetAltitudeMax(30000);
    helm.SetElevatorRange(20);
  }
  void TearDown() override {
    handlers.RemoveMessageHandler(&port.DataSourceSpeed);
    handlers.RemoveMessageHandler(&stbd.DataSourceSpeed);
  }
  TN2kMessageHandlers handlers;
  TFrameEngine port, stbd;
  TParameterMenu menu{handlers, port, stbd};
  THelmControls helm{port, stbd, menu.Throttles, handlers};
  TFrameSimulatorValue rudder, altitude;
  int speedChanges = 0;
};

TEST_F(HelmControlsTest, ThrottleDrivesItsEngineAndTheLockMovesTheOther) {
  struct Case {
    const char* what;
    bool armed, checked, dual;
    double portTo;
    double stbdExpected;  // starting from port 0, starboard 5
  } cases[] = {
      {"locked: the same step", true, true, true, 20, 25},
      {"locked: clamped at full ahead", true, true, true, 48, 50},
      {"locked astern", true, true, true, -10, -5},
      {"lock not yet armed (before the first show)", false, true, true, 20, 5},
      {"lock not checked", true, false, true, 20, 5},
      {"single engine: no lock", true, true, false, 20, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    helm.ArmLock(false);
    helm.SetDualEngine(true);
    helm.SetLockThrottleChecked(false);
    helm.SetPortThrottle(0);
    helm.SetStbdThrottle(5);
    helm.ArmLock(c.armed);
    helm.SetLockThrottleChecked(c.checked);
    helm.SetDualEngine(c.dual);
    speedChanges = 0;
    helm.SetPortThrottle(c.portTo);
    EXPECT_DOUBLE_EQ(helm.PortThrottle(), c.portTo);
    EXPECT_DOUBLE_EQ(helm.StbdThrottle(), c.stbdExpected);
    // The engines run at the throttles' signed speeds; the automatic gear follows the sign.
    EXPECT_DOUBLE_EQ(port.EngineSignedSpeed(), c.portTo);
    EXPECT_DOUBLE_EQ(stbd.EngineSignedSpeed(), c.stbdExpected);
    EXPECT_DOUBLE_EQ(port.DataSourceSpeed.GetValue(), std::fabs(c.portTo));
    EXPECT_EQ(port.Gear(), c.portTo < -10 ? N2kTG_Reverse : c.portTo <= 10 ? N2kTG_Neutral : N2kTG_Forward);
    EXPECT_GE(speedChanges, 1);  // the model step ran
  }
  // A throttle never leaves its slider, a value that is no number stops it.
  helm.SetPortThrottle(1e9);
  EXPECT_DOUBLE_EQ(helm.PortThrottle(), 50);
  helm.SetPortThrottle(NAN);
  EXPECT_DOUBLE_EQ(helm.PortThrottle(), 0);
}

TEST_F(HelmControlsTest, EngineSpeedSetElsewhereMovesItsThrottle) {
  helm.ArmLock(true);
  helm.SetLockThrottleChecked(true);
  int changes = 0;
  helm.OnChange = [&] { ++changes; };
  // The engine frame's own speed edit (gear forward): the throttle shows it, and the lock moves the other.
  port.DataSourceSpeed.SetValue(30);
  EXPECT_DOUBLE_EQ(helm.PortThrottle(), 30);
  EXPECT_DOUBLE_EQ(helm.StbdThrottle(), 30);
  EXPECT_GT(changes, 0);
}

TEST_F(HelmControlsTest, CellsWrittenWithoutListenersShowOnTheThrottles) {
  helm.ArmLock(true);
  helm.SetLockThrottleChecked(true);
  helm.SetPortThrottle(20);
  helm.SetStbdThrottle(20);
  int changes = 0;
  helm.OnChange = [&] { ++changes; };
  // A control-data line stores the cells without their listeners.
  bool stored = false;
  ASSERT_TRUE(port.DataSourceSpeed.CheckStoreValue(45, stored));
  ASSERT_TRUE(port.DataSourceGear.CheckStoreValue(N2kTG_Reverse, stored));
  EXPECT_DOUBLE_EQ(helm.PortThrottle(), 20);
  helm.ShowEngineSpeeds();
  EXPECT_DOUBLE_EQ(helm.PortThrottle(), -45);
  EXPECT_DOUBLE_EQ(helm.StbdThrottle(), 20);  // the lock moves nothing here
  EXPECT_EQ(changes, 1);
  helm.ShowEngineSpeeds();
  EXPECT_EQ(changes, 1);  // nothing new: the window is not told again
}

TEST_F(HelmControlsTest, ListeningKeepsTheLockOffAndCentringSkipsAListeningEngine) {
  helm.ArmLock(true);
  helm.SetPortThrottle(20);
  helm.SetStbdThrottle(30);
  helm.SetLockThrottleChecked(true);
  // Both engine speeds listen: the lock is off and cannot be checked again.
  ASSERT_TRUE(menu.ActionListenNMEA2000Execute(nullptr, TParameterControlKind::PortThrottle));
  ASSERT_TRUE(menu.ActionListenNMEA2000Execute(nullptr, TParameterControlKind::StbdThrottle));
  EXPECT_FALSE(helm.LockThrottleChecked());
  helm.SetLockThrottleChecked(true);
  EXPECT_FALSE(helm.LockThrottleChecked());
  EXPECT_TRUE(menu.Throttles.PortThrottleReadOnly);
  // Centring leaves the listening port engine alone; the starboard one stops once it no longer listens.
  ASSERT_FALSE(menu.ActionListenNMEA2000Execute(nullptr, TParameterControlKind::StbdThrottle));
  helm.CenterThrottle();
  EXPECT_DOUBLE_EQ(helm.PortThrottle(), 20);
  EXPECT_DOUBLE_EQ(helm.StbdThrottle(), 0);
  EXPECT_DOUBLE_EQ(stbd.EngineSignedSpeed(), 0);
  // Both to zero for the at-anchor window, the lock held off, except the listening port engine.
  helm.SetStbdThrottle(30);
  helm.SetLockThrottleChecked(true);
  helm.StopThrottles();
  EXPECT_DOUBLE_EQ(helm.PortThrottle(), 20);
  EXPECT_DOUBLE_EQ(helm.StbdThrottle(), 0);
}

TEST_F(HelmControlsTest, TheStarboardAutomaticGearHoldsTheGearOnlyWithTwoEngines) {
  helm.SetAutoGearStbd(true);
  EXPECT_TRUE(stbd.DataSourceGear.ReadOnly());
  helm.SetDualEngine(false);
  EXPECT_FALSE(stbd.DataSourceGear.ReadOnly());
  helm.SetDualEngine(true);
  helm.SetAutoGearStbd(false);
  EXPECT_FALSE(stbd.DataSourceGear.ReadOnly());
  // A gear from the bus stays read-only whatever the switches.
  ASSERT_TRUE(menu.ActionListenNMEA2000Execute(&stbd.DataSourceGear, TParameterControlKind::Value));
  helm.SetDualEngine(false);
  EXPECT_TRUE(stbd.DataSourceGear.ReadOnly());
  handlers.RemoveMessageHandler(&stbd.DataSourceGear);
}

TEST_F(HelmControlsTest, CentringTheRudderRespectsReadOnly) {
  rudder.SetValue(0.3);
  rudder.SetReadOnly(true);
  helm.CenterRudder();
  EXPECT_DOUBLE_EQ(rudder.GetValue(), 0.3);
  rudder.SetReadOnly(false);
  helm.CenterRudder();
  EXPECT_DOUBLE_EQ(rudder.GetValue(), 0);
}

TEST_F(HelmControlsTest, AltitudeBarGrowsUpwardsAndTheElevatorClimbs) {
  // The bar's position is max + min - altitude.
  helm.SetAltitude(1000);
  EXPECT_DOUBLE_EQ(altitude.GetValue(), 1000);
  EXPECT_EQ(helm.AltitudePosition(), 30000 - 10 - 1000);
  helm.AltitudePositionChanged(30000 - 10 - 250);
  EXPECT_DOUBLE_EQ(altitude.GetValue(), 250);
  // An altitude typed into the cell is where the bar and the climb start.
  altitude.SetValue(400);
  EXPECT_EQ(helm.AltitudePosition(), 30000 - 10 - 400);
  // The elevator shows minus the bar's position and is kept within its range.
  helm.SetElevatorPosition(-10);
  EXPECT_DOUBLE_EQ(helm.Elevator(), 10);
  helm.SetElevatorPosition(-99);
  EXPECT_EQ(helm.ElevatorPosition(), -20);
  helm.SetElevatorPosition(-10);
  // 10 knots through water, elevator 10, rate 0.005, one second: 0.5 m up.
  const double tenKnots = 10 * 1852.0 / 3600;
  helm.AltitudeStep(tenKnots, 1, 0.005, 30000);
  EXPECT_NEAR(altitude.GetValue(), 400.5, 1e-9);
  // Astern counts by its magnitude; nose down descends.
  helm.SetElevatorPosition(10);
  helm.AltitudeStep(-tenKnots, 2, 0.005, 30000);
  EXPECT_NEAR(altitude.GetValue(), 399.5, 1e-9);
  // Never to or above the maximum, never to or below the bar's minimum.
  altitude.SetValue(-9.8);
  helm.AltitudeStep(tenKnots, 1, 0.005, 30000);
  EXPECT_DOUBLE_EQ(altitude.GetValue(), -9.8);
  helm.SetElevatorPosition(-10);
  altitude.SetValue(999.8);
  helm.AltitudeStep(tenKnots, 1, 0.005, 1000);
  EXPECT_DOUBLE_EQ(altitude.GetValue(), 999.8);
  // The options' maximum is the bar's maximum, rounded.
  helm.SetAltitudeMax(1234.6);
  EXPECT_DOUBLE_EQ(helm.AltitudeMax(), 1235);
}

}  // namespace
}  // namespace tidewell
