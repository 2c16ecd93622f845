/*
 * Checks the windlass, thruster, tank and start battery models by writing input cells, running a
 * pass of a chosen length and reading the output cells back. The fixture owns every cell and hands
 * the simulation pointers to them, while two callbacks replace the table of send periods and
 * record what the simulation asks of it. No test waits on a real clock: time is only the dt passed
 * to Step or to a single Update method. Expected values therefore follow from rate times dt, with
 * thresholds and limits set on the boundary where behaviour changes.
 */
#include "simulator/equipment_simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "foundation/data_types.h"
#include "messages/data_sources.h"

namespace tidewell {
namespace {

using R = TEquipmentRow;

class EquipmentSimulationTest : public ::testing::Test {
 protected:
  // Runs once before the first fixture object is constructed, so the data types and value frames
  // are set up before the cells, which are fixture members, come into being.
  static void SetUpTestSuite() {
    InitDataTypes(DotFormatSettings());
    InitValueFrames();
  }

  void SetUp() override {
    auto& c = Sim.Cells;
    c.DieselLeft = &DieselLeft;
    c.DieselRight = &DieselRight;
    c.WaterLeft = &WaterLeft;
    c.WaterRight = &WaterRight;
    c.StartBatteryVoltage = &Battery;
    c.Engine1Speed = &EngineSpeed;
    c.WindlassRun = &Run;
    c.RodeCount = &Rode;
    c.Depth = &Depth;
    c.ThrusterType = &Type;
    c.ThrusterDirectionControl = &Direction;
    c.ThrusterPowerEnable = &PowerEnable;
    c.ThrusterSpeed = &Speed;
    c.ThrusterPower = &Power;
    c.ThrusterCurrent = &Current;
    c.ThrusterTemperature = &Temperature;
    c.ThrusterRunTime = &RunTime;
    // These five rows are the whole send table here. Periods.at throws for a row that is not in
    // the map, so asking for the period of another row fails the test.
    for (R r : {R::WindlassControlStatus, R::WindlassOperatingStatus, R::WindlassMonitoringStatus,
                R::ThrusterControlStatus, R::ThrusterMotorStatus})
      Periods[r] = 5;
    Sim.Rows.Period = [this](R r) { return Periods.at(r); };
    // Every period change is stored, but only a change with now set is added to SentNow. Tests can
    // so tell "sent at once" from "period changed", and in which order.
    Sim.Rows.SetPeriod = [this](R r, double p, bool now) {
      Periods[r] = p;
      if (now) SentNow.push_back(r);
    };
    // Several expectations rest on these starting values: 6000 is the numerator in the current
    // test, 293.15 K is the 20 °C floor for cooling, and the depth of 10 gives the rode limits 25
    // and 12.5.
    Power.SetValue(6000);
    Temperature.SetValue(293.15);
    Depth.SetValue(10);
  }

  // Runs passes of dt seconds (the fake clock) until Done or the time limit; returns the time run.
  template <class F>
  double RunUntil(double dt, double Limit, F Done, bool Running = true) {
    // Done is asked before each pass, so the result counts completed passes only. If Done never
    // holds, the result is the first sum of dt that reaches Limit. Repeated addition rounds, hence
    // the tolerances in the callers.
    double t = 0;
    while (t < Limit && !Done()) {
      Sim.Step(dt, Running);
      t += dt;
    }
    return t;
  }

  TEquipmentSimulation Sim;
  TFrameSimulatorValue DieselLeft, DieselRight, WaterLeft, WaterRight, Battery, EngineSpeed;
  TFrameSimulatorValue Run, Rode, Depth;
  TFrameSimulatorValue Type, Direction, PowerEnable, Speed, Power, Current, Temperature, RunTime;
  std::map<R, double> Periods;
  std::vector<R> SentNow;
};

// ---- Windlass

TEST_F(EquipmentSimulationTest, WindlassPaysOutToTheRodeMaximumInAbout118SecondsAndStops) {
  Run.SetValue(1);
  Sim.Step(0.01, true);
  // Starting sends the three rows at once and then every 0.5 s.
  EXPECT_EQ(SentNow, (std::vector<R>{R::WindlassControlStatus, R::WindlassOperatingStatus,
                                     R::WindlassMonitoringStatus}));
  EXPECT_EQ(Periods[R::WindlassMonitoringStatus], 0.5);
  // The pass made above is not in t, which is therefore 0.01 s short of the whole run; the
  // tolerance of 0.05 covers it.
  const double t = RunUntil(0.01, 200, [&] { return Run.GetValue() == 0; });
  EXPECT_NEAR(t, 200 / 1.7, 0.05);
  EXPECT_EQ(Rode.GetValue(), 200);
  EXPECT_NEAR(Sim.WindlassRunTime.load(), 200 / 1.7, 0.05);
  // The pass that stops the windlass leaves the fast period in place; only the next pass, which
  // finds it at rest, restores 5 s.
  EXPECT_EQ(Periods[R::WindlassControlStatus], 0.5);
  // The first pass at rest brings the rows back to 5 s, without sending at once.
  Sim.Step(0.01, true);
  for (R r : {R::WindlassControlStatus, R::WindlassOperatingStatus, R::WindlassMonitoringStatus})
    EXPECT_EQ(Periods[r], 5);
  EXPECT_EQ(SentNow.size(), 3u);
  EXPECT_EQ(Rode.GetValue(), 200);
}

TEST_F(EquipmentSimulationTest, WindlassHaulingBelowZeroStopsAtZero) {
  Rode.SetValue(1);
  Run.SetValue(2);
  const double t = RunUntil(0.1, 10, [&] { return Run.GetValue() == 0; });
  EXPECT_NEAR(t, 0.8, 1e-9);  // 1 m at 1.35 m/s: the eighth pass goes below 0
  // Seven passes leave 0.055 m out and the eighth would give -0.08 m, so the exact 0 shows that
  // the rode is clamped.
  EXPECT_EQ(Rode.GetValue(), 0);
}

TEST_F(EquipmentSimulationTest, WindlassStopsJustAfterTheMultipleOfDepth) {
  Sim.Windlass.StopOnRodeMultipleOfDepth = true;
  Sim.Windlass.RodeDepthMultiple = 2.5;
  Run.SetValue(1);
  RunUntil(0.01, 200, [&] { return Run.GetValue() == 0; });
  // The limit is 2.5 * 10 = 25 m. The windlass stops on the pass that crosses it, so the overshoot
  // is at most one pass, 0.017 m.
  EXPECT_GT(Rode.GetValue(), 25);
  EXPECT_LE(Rode.GetValue(), 25 + 0.01 * 1.7 + 1e-9);
}

TEST_F(EquipmentSimulationTest, WindlassOpensTheAtAnchorSimulationOnceTheChainIsAtTheBottom) {
  Sim.Windlass.OpenAnchorSimulation = true;
  // Added to the depth, not multiplied by it: 10 + 2.5 = 12.5 m of rode.
  Sim.Windlass.ChainOnBottom = 2.5;
  bool shown = false;
  double openedAt = -1;
  Sim.IsAtAnchorShown = [&] { return shown; };
  Sim.OpenAtAnchorSimulation = [&] {
    // Fails if the window is opened again while it is already shown.
    EXPECT_FALSE(shown);
    shown = true;
    openedAt = Rode.GetValue();
  };
  Run.SetValue(1);
  // Done is never true, so all 20 s run and about 34 m goes out, leaving many passes after the
  // opening in which a second one would show.
  RunUntil(0.01, 20, [] { return false; });
  EXPECT_GT(openedAt, 12.5);
  EXPECT_LE(openedAt, 12.5 + 0.02);
}

TEST_F(EquipmentSimulationTest, OnlyRunMovesTheWindlass) {
  Rode.SetValue(10);
  Run.SetValue(1);
  Sim.Step(1, false);
  EXPECT_EQ(Run.GetValue(), 0);
  EXPECT_EQ(Rode.GetValue(), 10);
  EXPECT_TRUE(SentNow.empty());
}

// ---- Thruster

TEST_F(EquipmentSimulationTest, ThrusterReadySendsItsRowsAtOnceAndOffSlowsThemAgain) {
  PowerEnable.SetValue(1);
  Direction.SetValue(1);
  // Running is false throughout this test: unlike the windlass, the thruster works without Run.
  Sim.Step(0.01, false);
  EXPECT_EQ(SentNow, (std::vector<R>{R::ThrusterControlStatus, R::ThrusterMotorStatus}));
  EXPECT_EQ(Periods[R::ThrusterMotorStatus], 0.5);
  // Ready holds the speed at 0, read-only; Port makes it writable.
  EXPECT_TRUE(Speed.ReadOnly());
  Direction.SetValue(2);
  Sim.Step(0.01, false);
  EXPECT_FALSE(Speed.ReadOnly());
  EXPECT_EQ(SentNow.size(), 2u);
  Speed.SetValue(50);
  Sim.Step(2, false);
  // Exactly the 2 s of the last pass: the two earlier passes, at speed 0, added no run time.
  EXPECT_NEAR(RunTime.GetValue(), 2, 1e-12);
  Direction.SetValue(0);
  Sim.Step(0.01, false);
  EXPECT_EQ(Periods[R::ThrusterControlStatus], 5);
  EXPECT_EQ(Periods[R::ThrusterMotorStatus], 5);
  EXPECT_EQ(Speed.GetValue(), 0);
  EXPECT_TRUE(Speed.ReadOnly());
}

TEST_F(EquipmentSimulationTest, ThrusterTemperatureRisesWithSpeedSlowerWhenHotAndCoolsToRoomTemperature) {
  // The rate is chosen by the temperature before the pass, so 413.15 K still gains the full 2.5 K
  // and ends above the limit.
  struct Case {
    double Start, Speed, Dt, Expected;
  } cases[] = {
      {300, 100, 1, 302.5},           // dt * 2.5 * s / 100
      {300, 40, 2, 302},              // 2 * 2.5 * 40 / 100
      {413.15, 100, 1, 415.65},       // at the limit still the fast rate
      {420, 100, 2, 420.1},           // above it dt / 20
      {300, 0, 10, 299},              // idle: -dt / 10
      {293.2, 0, 10, 293.15},         // never below 20 °C
  };
  Direction.SetValue(2);
  for (const Case& c : cases) {
    Temperature.SetValue(c.Start);
    Speed.SetValue(c.Speed);
    Sim.UpdateThruster(c.Dt);
    EXPECT_NEAR(Temperature.GetValue(), c.Expected, 1e-9) << c.Start << " K at " << c.Speed << " %";
  }
}

TEST_F(EquipmentSimulationTest, ThrusterCurrentIsPowerOverTheSupplyVoltageAndNoneForHydraulic) {
  // For example, type 0 gives 6000 / 12 / 2 = 250 and type 1 half of that.
  struct Case {
    int Type;
    double Expected;
  } cases[] = {{0, 6000.0 / 12 / 2}, {1, 6000.0 / 24 / 2}, {2, 6000.0 / 48 / 2}, {3, 6000.0 / 24 / 2}, {4, 0}, {7, 0}};
  Direction.SetValue(3);
  Speed.SetValue(50);
  for (const Case& c : cases) {
    Type.SetValue(c.Type);
    Sim.UpdateThruster(0.01);
    EXPECT_NEAR(Current.GetValue(), c.Expected, 1e-9) << "type " << c.Type;
  }
}

TEST_F(EquipmentSimulationTest, ThrusterPowerOffZeroesAndLocksSpeedAndDirection) {
  PowerEnable.SetValue(1);
  // The fixture connects no change handler to the cell, so each write to PowerEnable is followed
  // by this call.
  Sim.ThrusterPowerEnableChange();
  EXPECT_FALSE(Direction.ReadOnly());
  Direction.SetValue(2);
  Speed.SetValue(70);
  PowerEnable.SetValue(0);
  Sim.ThrusterPowerEnableChange();
  EXPECT_EQ(Speed.GetValue(), 0);
  EXPECT_EQ(Direction.GetValue(), 0);
  EXPECT_TRUE(Speed.ReadOnly());
  EXPECT_TRUE(Direction.ReadOnly());
  PowerEnable.SetValue(1);
  Sim.ThrusterPowerEnableChange();
  EXPECT_FALSE(Direction.ReadOnly());
}

// ---- Tanks and start battery

TEST_F(EquipmentSimulationTest, WaterIsTakenFromTheLeftTankThenTheRightDownToTheirThresholds) {
  Sim.RunTanksBatteries = true;
  const double perMinute = 0.005;
  // A pass of 60 s asks for 0.005. With 0.022 on the left only 0.002 is available above the
  // threshold of 0.02, and the shortfall is not taken from the right tank in the same pass.
  struct Case {
    double Left, Right, ExpectedLeft, ExpectedRight;
  } cases[] = {
      {0.1, 0.1, 0.1 - perMinute, 0.1},
      {0.02, 0.1, 0.02, 0.1 - perMinute},       // exactly at its threshold: the right tank gives
      {0.022, 0.1, 0.02, 0.1},                   // the left stops at its threshold
      {0.02, 0.003, 0.02, 0.001},                // and so does the right
      {0.02, 0.001, 0.02, 0.001},                // nothing below the thresholds
  };
  for (const Case& c : cases) {
    WaterLeft.SetValue(c.Left);
    WaterRight.SetValue(c.Right);
    Sim.UpdateTanksAndBattery(60);
    EXPECT_NEAR(WaterLeft.GetValue(), c.ExpectedLeft, 1e-12) << c.Left << " / " << c.Right;
    EXPECT_NEAR(WaterRight.GetValue(), c.ExpectedRight, 1e-12) << c.Left << " / " << c.Right;
  }
}

TEST_F(EquipmentSimulationTest, DieselFollowsEngineSpeedFromTheRightTankThenTheLeft) {
  Sim.RunTanksBatteries = true;
  EngineSpeed.SetValue(30);  // rev/s
  // About 1.18e-5 for 10 s, which is why the comparisons below need a tolerance as small as 1e-15.
  const double q = std::sqrt(50.0) * 10 * 30 / 3000 / 60000;
  struct Case {
    double Left, Right, ExpectedLeft, ExpectedRight;
  } cases[] = {
      {0.1, 0.1, 0.1, 0.1 - q},
      {0.1, 0.015, 0.1 - q, 0.015},
      {0.02, 0.015, 0.02, 0.015},
  };
  for (const Case& c : cases) {
    DieselLeft.SetValue(c.Left);
    DieselRight.SetValue(c.Right);
    Sim.UpdateTanksAndBattery(10);
    EXPECT_NEAR(DieselLeft.GetValue(), c.ExpectedLeft, 1e-15);
    EXPECT_NEAR(DieselRight.GetValue(), c.ExpectedRight, 1e-15);
  }
  EngineSpeed.SetValue(0);
  // Refilled above its threshold, so that only the engine standing still can keep the level
  // unchanged.
  DieselRight.SetValue(0.1);
  Sim.UpdateTanksAndBattery(10);
  EXPECT_EQ(DieselRight.GetValue(), 0.1);
}

TEST_F(EquipmentSimulationTest, StartBatteryChargesFrom800RpmAndOnlyBetween8And14_4Volts) {
  Sim.RunTanksBatteries = true;
  // One minute moves the voltage by 0.2 V, up or down. The first row sits exactly on 800 rpm, so
  // the charging limit is inclusive.
  struct Case {
    double RevPerSecond, Volts, Expected;
  } cases[] = {
      {800.0 / 60, 12, 12.2},    // 800 rpm charges
      {13, 12, 11.8},            // 780 rpm does not
      {0, 12, 11.8},
      {800.0 / 60, 14.4, 14.4},  // at the limits nothing changes
      {0, 8, 8},
  };
  for (const Case& c : cases) {
    EngineSpeed.SetValue(c.RevPerSecond);
    Battery.SetValue(c.Volts);
    Sim.UpdateTanksAndBattery(60);
    EXPECT_NEAR(Battery.GetValue(), c.Expected, 1e-12) << c.RevPerSecond << " rev/s at " << c.Volts << " V";
  }
}

TEST_F(EquipmentSimulationTest, TanksAndBatteryStayPutUnlessTimeBased) {
  // RunTanksBatteries keeps its default here. With it on, this level would drop to 0.095 in the
  // same pass, so the test also pins the default as off.
  WaterLeft.SetValue(0.1);
  Battery.SetValue(12);
  Sim.UpdateTanksAndBattery(60);
  EXPECT_EQ(WaterLeft.GetValue(), 0.1);
  EXPECT_EQ(Battery.GetValue(), 12);
}

}  // namespace
}  // namespace tidewell
