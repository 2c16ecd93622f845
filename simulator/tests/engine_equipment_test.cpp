/*
 * Checks the value frames behind the engine, AC, tank, battery, DC and charger panels without a
 * window or a bus. A test builds a frame, writes its cells as a user or a loaded file would, and
 * reads back what the listeners, or an explicit pass such as UpdateEngine or FollowPercentage,
 * made of them. Values are held in SI units, whatever unit the panel displays. The data type,
 * enumeration and value frame tables are shared by the whole suite and must be built before the
 * first frame.
 */
#include <gtest/gtest.h>

#include "definitions/n2k_enum_tables.h"
#include "foundation/data_types.h"
#include "messages/data_sources.h"
#include "simulator/engine_frame.h"
#include "simulator/equipment_frames.h"

namespace tidewell {
namespace {

class EngineEquipmentTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite; the tests then share the tables and build their
  // own frames.
  static void SetUpTestSuite() {
    InitDataTypes(DotFormatSettings());
    // The charger's drop-downs take their choices from the enumeration tables, which the program builds first.
    FillEnumDescriptions();
    InitValueFrames();
  }
};

TEST_F(EngineEquipmentTest, EngineStartValuesComeFromCommaTextsInDisplayUnits) {
  TFrameEngine e;
  // The gear cell holds the index of the choice: 0 forward, 1 neutral, 2 reverse.
  EXPECT_EQ(e.DataSourceGear.GetValue(), 1);
  EXPECT_EQ(e.Gear(), N2kTG_Neutral);
  EXPECT_NEAR(e.DataSourceOilPressure.GetValue(), 3.5e5, 1e-6);  // "3,5" Bar
  EXPECT_NEAR(e.DataSourceOilTemperature.GetValue(), 25.4 + 273.15, 1e-9);
  // Litres an hour become cubic metres a second: 10.5 x 0.001 / 3600 is about 2.92e-6.
  EXPECT_NEAR(e.DataSourceFuelRate.GetValue(), 10.5 * 0.001 / 3600, 1e-15);  // "10,5" l/h
  EXPECT_NEAR(e.DataSourceFuelPressure.GetValue(), 0.219e5, 1e-6);
  // Speed is in revolutions a second, so the slider ends at 50 x 60 = 3000 rpm.
  EXPECT_EQ(e.DataSourceSpeed.SliderMax(), 50);
  // The range is that of a bit mask: 16 status bits give 65535, the transmission's 5 bits give 31.
  EXPECT_EQ(e.DataSourceDiscreteStatus1.RangeMax(), 65535);
  EXPECT_EQ(e.DataSourceDiscreteStatus2.Items().size(), 16u);
  EXPECT_EQ(e.DataSourceDiscreteStatus2.Items()[8].Text, " Sensor malfunction");
  EXPECT_EQ(e.DataSourceTransmissionDiscreteStatus.RangeMax(), 31);
}

TEST_F(EngineEquipmentTest, InitTakesGearAndSpeedFromLoadedCells) {
  TFrameEngine e;
  e.SetEngineSettings("Engine1", 0);
  // Loading persisted values does not run the listeners.
  e.DataSourceGear.SetLoading(true);
  // With loading set, the write changes the cell but not the engine's gear, so Init has to pick it
  // up from the cell.
  e.DataSourceGear.SetValue(0);
  e.DataSourceGear.SetLoading(false);
  e.DataSourceSpeed.SetValue(25);
  e.Init(false);
  EXPECT_EQ(e.Gear(), N2kTG_Forward);
  // Power is the signed speed as a share of the slider's maximum, here 25 / 50 = 0.5.
  EXPECT_NEAR(e.Power(), 25 / e.DataSourceSpeed.SliderMax(), 1e-12);
  EXPECT_NEAR(e.EngineSignedSpeed(), 25, 1e-12);
}

TEST_F(EngineEquipmentTest, SetEngineSettingsPrefixesItemsAndSelectsTheInstance) {
  TFrameEngine e;
  // The name becomes the prefix of each item, while the instance becomes the tag and the ID in the
  // filters that select this engine's incoming messages.
  e.SetEngineSettings("Engine2", 1);
  EXPECT_EQ(e.Tag(), 1);
  EXPECT_EQ(e.DataSourceSpeed.GetItem(), "Engine2.Speed");
  EXPECT_EQ(e.DataSourceTransmissionDiscreteStatus.GetItem(), "Engine2.TransmissionDiscreteStatus");
  EXPECT_EQ(e.DataSourceSpeed.ExtendedData(),
            "{\"NMEA2000in\":{\"Field\":2,\"Filter\":{\"Type\":\"NMEA2000\", \"PGN\":\"127488\", \"ID\":1}}}");
  EXPECT_EQ(e.DataSourceGear.ExtendedData(),
            "{\"NMEA2000in\":{\"Field\":2,\"Filter\":{\"Type\":\"NMEA2000\", \"PGN\":\"127493\", \"ID\":1}}}");
  TSimulatorValueDataSource source(&e.DataSourceOilPressure);
  EXPECT_EQ(source.GetLinkID(), "Engine2.OilPressure");

  TFrameEngine noGearbox;
  // The gearbox is switched off before the settings are applied, because the gear's filter is
  // built from both: it gets ID 255 in place of instance 2, while the speed's filter keeps the 2.
  noGearbox.SetHasTransmission(false);
  noGearbox.SetEngineSettings("Engine3", 2);
  EXPECT_NE(noGearbox.DataSourceSpeed.ExtendedData().find("\"ID\":2}"), std::string::npos);
  EXPECT_NE(noGearbox.DataSourceGear.ExtendedData().find("\"ID\":255}"), std::string::npos);
  EXPECT_FALSE(noGearbox.DataSourceTrim.GetEnabledExt());
  EXPECT_EQ(noGearbox.DataSourceGearOilPressure.IniName(), "-");
}

// The threshold is exclusive on both sides: -11 selects reverse and 10.5 forward, but exactly -10
// and 10 stay in neutral. The speed cell holds the magnitude and the gear carries the sign.
TEST_F(EngineEquipmentTest, AutomaticGearFollowsTheSignedSpeedAtTenRevolutionsPerSecond) {
  TFrameEngine e;
  e.SetEngineSettings("Engine", 0);
  e.SetAutoGear(true);
  EXPECT_TRUE(e.DataSourceGear.ReadOnly());
  int changes = 0;
  e.OnEngineSpeedChange = [&](const void*) { ++changes; };

  e.SetSignedEngineSpeed(-11);
  EXPECT_EQ(e.Gear(), N2kTG_Reverse);
  EXPECT_EQ(e.DataSourceGear.GetValue(), 2);
  EXPECT_EQ(e.EngineSignedSpeed(), -11);
  EXPECT_EQ(e.EngineSpeed(), 11);
  // One signed speed may notify more than once, as it can change both gear and speed, so only a
  // lower bound is checked.
  EXPECT_GE(changes, 1);

  e.SetSignedEngineSpeed(-10);
  EXPECT_EQ(e.Gear(), N2kTG_Neutral);
  e.SetSignedEngineSpeed(10);
  EXPECT_EQ(e.Gear(), N2kTG_Neutral);
  e.SetSignedEngineSpeed(10.5);
  EXPECT_EQ(e.Gear(), N2kTG_Forward);
  EXPECT_EQ(e.EngineSignedSpeed(), 10.5);
  EXPECT_DOUBLE_EQ(e.Power(), 10.5 / 50);

  // The user's speed entry keeps the sign of the gear.
  e.SetAutoGear(false);
  // Changing the gear alone turns the standing 10.5 into -10.5; the speed cell is not written.
  e.DataSourceGear.SetValue(N2kTG_Reverse);
  EXPECT_EQ(e.Gear(), N2kTG_Reverse);
  EXPECT_EQ(e.EngineSignedSpeed(), -10.5);
  e.DataSourceSpeed.SetValue(20);
  EXPECT_EQ(e.EngineSignedSpeed(), -20);
  EXPECT_DOUBLE_EQ(e.Power(), -20.0 / 50);
  // Neutral takes the power to 0 although the speed cell still holds 20.
  e.DataSourceGear.SetValue(N2kTG_Neutral);
  EXPECT_EQ(e.Power(), 0);
}

TEST_F(EngineEquipmentTest, DerivedValuesFollowTheLinearModel) {
  TFrameEngine e;
  e.SetEngineSettings("Engine", 0);
  // The argument switches the derived mode on, which locks the derived cells. The oil temperature
  // is not among them: it moves step by step from its present value, so it stays open to the user.
  e.Init(true);
  for (TFrameSimulatorValue* f : e.ReadOnlyDerivedFrames()) EXPECT_TRUE(f->ReadOnly());
  EXPECT_FALSE(e.DataSourceOilTemperature.ReadOnly());

  e.DataSourceGear.SetValue(N2kTG_Neutral);
  // In neutral, even full speed gives only a load of 10 and a torque of 5, while the oil pressure
  // still reaches its maximum of 370000 Pa.
  e.DataSourceSpeed.SetValue(e.DataSourceSpeed.SliderMax());
  const double hoursBefore = e.DataSourceTotalHours.GetValue();
  e.UpdateEngine(1.0);
  EXPECT_DOUBLE_EQ(e.DataSourceOilPressure.GetValue(), 370000);
  EXPECT_DOUBLE_EQ(e.DataSourceFuelRate.GetValue(), 4.17e-6);
  EXPECT_DOUBLE_EQ(e.DataSourceLoad.GetValue(), 10);
  EXPECT_DOUBLE_EQ(e.DataSourceTorque.GetValue(), 5);
  // The engine's clock runs 30 times as fast as the pass: 1.0 s adds 30 s to the total.
  EXPECT_DOUBLE_EQ(e.DataSourceTotalHours.GetValue(), hoursBefore + 30);

  // A quarter of the way above the idle speed, in forward gear.
  const double s = 10 + 0.25 * 40;
  e.DataSourceGear.SetValue(N2kTG_Forward);
  e.DataSourceSpeed.SetValue(s);
  // Even a pass of 0.01 s gives the full values, because they depend on the speed and not on
  // elapsed time. With s = 20, a = (20 - 10) / 40 = 0.25, so the load is 15 + 85 x 0.25 = 36.25.
  e.UpdateEngine(0.01);
  const double a = (s - 10.0) / (50 - 10.0);
  EXPECT_DOUBLE_EQ(e.DataSourceBoostPressure.GetValue(), 96000 + (150000 - 96000) * a);
  EXPECT_DOUBLE_EQ(e.DataSourceAlternatorVoltage.GetValue(), 12.5 + 2.5 * a);
  EXPECT_DOUBLE_EQ(e.DataSourceCoolantPressure.GetValue(), 82000 + 48000 * a);
  EXPECT_DOUBLE_EQ(e.DataSourceLoad.GetValue(), 15 + 85 * a);
  EXPECT_DOUBLE_EQ(e.DataSourceTorque.GetValue(), 10 + 90 * a);
}

TEST_F(EngineEquipmentTest, StoppedEngineZeroesDerivedValuesAndCools) {
  TFrameEngine e;
  e.Init(true);
  e.DataSourceSpeed.SetValue(10);  // 600 rpm: stopped
  e.DataSourceOilTemperature.SetValue(350);
  e.DataSourceRoomTemperature.SetValue(350);
  e.UpdateEngine(2.0);
  for (TFrameSimulatorValue* f : e.ReadOnlyDerivedFrames()) EXPECT_EQ(f->GetValue(), 0) << f->GetItem();
  // Cooling is elapsed time x 30 x the rate of that temperature: 2.0 x 30 x 0.0027 = 0.162 K for
  // the oil, while the room loses 0.192 K.
  EXPECT_DOUBLE_EQ(e.DataSourceOilTemperature.GetValue(), 350 - 2.0 * 30 * 0.0027);
  EXPECT_DOUBLE_EQ(e.DataSourceRoomTemperature.GetValue(), 350 - 2.0 * 30 * 0.0032);
  e.DataSourceTemperature.SetValue(292.15);
  e.UpdateEngine(1.0);
  EXPECT_EQ(e.DataSourceTemperature.GetValue(), 292.15) << "no cooling below the minimum temperature";

  // Running: a temperature below its target heats up by its own speed.
  e.DataSourceGear.SetValue(N2kTG_Forward);
  e.DataSourceSpeed.SetValue(50);
  e.DataSourceTemperature.SetValue(300);
  e.UpdateEngine(1.0);
  // Heating uses the same factor of 30 with a rate of its own: 300 + 30 x 0.15 = 304.5 K.
  EXPECT_DOUBLE_EQ(e.DataSourceTemperature.GetValue(), 300 + 30 * 0.15);
}

TEST_F(EngineEquipmentTest, SwitchingDerivedModeOffRestoresTheUsersValues) {
  TFrameEngine e;
  e.Init(false);
  // These two stand for the user's own entries, which the derived mode covers up and has to give
  // back.
  e.DataSourceOilPressure.SetValue(123456);
  e.DataSourceLoad.SetValue(42);
  e.SetDependOnRPM(true);
  e.DataSourceSpeed.SetValue(40);
  e.UpdateEngine(1);
  EXPECT_NE(e.DataSourceOilPressure.GetValue(), 123456);
  // RestoreValues gives the user's values back without leaving the mode, so the next pass may
  // derive over them again. The second restore, on switching off, must still find 123456 and not a
  // derived value.
  e.RestoreValues();
  EXPECT_EQ(e.DataSourceOilPressure.GetValue(), 123456);
  e.UpdateEngine(1);
  e.SetDependOnRPM(false);
  EXPECT_EQ(e.DataSourceOilPressure.GetValue(), 123456);
  EXPECT_EQ(e.DataSourceLoad.GetValue(), 42);
  EXPECT_FALSE(e.DataSourceLoad.ReadOnly());
  const double load = e.DataSourceLoad.GetValue();
  e.UpdateEngine(1);
  EXPECT_EQ(e.DataSourceLoad.GetValue(), load) << "nothing is derived while the mode is off";
}

TEST_F(EngineEquipmentTest, UntickedACLineSendsNotAvailableAndLeavesTheOthers) {
  TFrameAC ac;
  ac.Init();
  EXPECT_TRUE(ac.Lines[0].LineEnabled());
  ac.Lines[1].SetLineEnabled(true);
  ac.Lines[2].SetLineEnabled(true);
  ac.Lines[1].SetLineEnabled(false);
  for (int line = 0; line < 3; ++line)
    for (TFrameSimulatorValue* f : ac.Lines[line].Frames()) {
      TSimulatorValueDataSource source(f);
      EXPECT_EQ(source.GetEnabledExt(), line != 1) << f->GetItem();
    }
  // Item names count lines from 1 while the array counts from 0. A line that is switched off keeps
  // its values.
  EXPECT_EQ(ac.Lines[1].DataSourceVoltage.GetItem(), "Line2.Voltage");
  EXPECT_EQ(ac.Lines[1].DataSourceVoltage.GetValue(), 220);
  EXPECT_NEAR(ac.Lines[1].DataSourceCurrent.GetValue(), 1.6, 1e-12);
  ac.SetName("AC");
  EXPECT_EQ(ac.Lines[2].DataSourceBreakerSize.GetItem(), "AC.Line3.BreakerSize");
}

TEST_F(EngineEquipmentTest, TankLevelPercentageAndCapacityFollowEachOther) {
  TFrameTank tank;
  tank.SetName("Tank1");
  EXPECT_EQ(tank.DataSourceLevelPercentage.GetItem(), "Tank1.LevelPercentage");
  EXPECT_NEAR(tank.DataSourceCapacity.GetValue(), 0.4, 1e-15);  // "400" l
  EXPECT_EQ(tank.DataSourceLevelPercentage.GetValue(), 50);
  // Init works out the level from the percentage and the capacity, 50 % of 0.4 = 0.2 cubic metres,
  // and ends the level's slider at the capacity.
  tank.Init();
  EXPECT_NEAR(tank.DataSourceLevel.GetValue(), 0.2, 1e-15);
  EXPECT_NEAR(tank.DataSourceLevel.SliderMax(), 0.4, 1e-15);

  tank.DataSourceLevel.SetValue(0.1);
  EXPECT_NEAR(tank.DataSourceLevelPercentage.GetValue(), 25, 1e-9);
  tank.DataSourceLevelPercentage.SetValue(75);  // written from outside
  EXPECT_NEAR(tank.DataSourceLevel.GetValue(), 0.3, 1e-12);
  // A new capacity keeps the level and recomputes the percentage: 0.3 / 0.6 = 50 %.
  tank.DataSourceCapacity.SetValue(0.6);
  EXPECT_NEAR(tank.DataSourceLevelPercentage.GetValue(), 50, 1e-9);
  EXPECT_NEAR(tank.DataSourceLevel.SliderMax(), 0.6, 1e-15);

  // With capacity 0 there is nothing to divide by: the percentage stays, later level changes leave
  // it alone, and the level's upper limit falls back to the default of its data type.
  tank.DataSourceCapacity.SetValue(0);
  EXPECT_NEAR(tank.DataSourceLevelPercentage.GetValue(), 50, 1e-9) << "capacity 0 keeps the percentage";
  double lo, hi;
  tank.DataSourceLevel.GetLimits(lo, hi);
  EXPECT_EQ(hi, GetDataTypeDefinition(DT_TankCapacity)->GetDefaultMax());
  tank.DataSourceLevel.SetValue(0.05);
  EXPECT_NEAR(tank.DataSourceLevelPercentage.GetValue(), 50, 1e-9);
}

// A percentage written the guarded way (a control-data line, a group-function command through the data source),
// which runs no listener, moves the level at the next pass all the same; the level a user moves stays the user's.
TEST_F(EngineEquipmentTest, APercentageWrittenWithoutListenersMovesTheLevelAtTheNextPass) {
  TFrameTank tank;
  tank.SetName("Tank1");
  tank.Init();
  EXPECT_FALSE(tank.FollowPercentage()) << "nothing written yet";
  TSimulatorValueDataSource source(&tank.DataSourceLevelPercentage);
  ASSERT_TRUE(source.CheckSetValue(80));
  EXPECT_NEAR(tank.DataSourceLevel.GetValue(), 0.2, 1e-12) << "no listener ran";
  EXPECT_TRUE(tank.FollowPercentage());
  // The pass catches up with the written percentage: 80 % of 0.4 = 0.32.
  EXPECT_NEAR(tank.DataSourceLevel.GetValue(), 0.32, 1e-12);
  EXPECT_FALSE(tank.FollowPercentage()) << "once";
  // The level's listener writes 25 % itself. That must not look like a percentage from outside, or
  // the next pass would move the level again.
  tank.DataSourceLevel.SetValue(0.1);
  EXPECT_NEAR(tank.DataSourceLevelPercentage.GetValue(), 25, 1e-9);
  EXPECT_FALSE(tank.FollowPercentage()) << "the user's level stays";
  EXPECT_NEAR(tank.DataSourceLevel.GetValue(), 0.1, 1e-12);
  tank.DataSourceLevelPercentage.SetValue(60);  // with its listeners: the level moves at once
  EXPECT_NEAR(tank.DataSourceLevel.GetValue(), 0.24, 1e-12);
  EXPECT_FALSE(tank.FollowPercentage());
}

TEST_F(EngineEquipmentTest, BatteryTitleAndStartValues) {
  TFrameBattery b;
  EXPECT_NEAR(b.DataSourceVoltage.GetValue(), 12.7, 1e-12);
  EXPECT_NEAR(b.DataSourceCurrent.GetValue(), 1.6, 1e-12);
  EXPECT_NEAR(b.DataSourceTemperature.GetValue(), 25.4 + 273.15, 1e-9);
  // The title replaces just one of the two words. A label without that word, such as "Accu", is
  // left as it is.
  b.LabelBattery = "Battery Battery";
  b.SetBattTitle("House");
  EXPECT_EQ(b.LabelBattery, "House Battery");
  b.LabelBattery = "Accu";
  b.SetBattTitle("House");
  EXPECT_EQ(b.LabelBattery, "Accu");
  b.SetName("Battery2");
  EXPECT_EQ(b.DataSourceVoltage.GetItem(), "Battery2.Voltage");

  TFrameDC dc;
  EXPECT_EQ(dc.DataSourceTimeRemaining.GetValue(), 6710);
  EXPECT_NEAR(dc.DataSourceRippleVoltage.GetValue(), 0.04, 1e-15);
  TFrameCharger charger;
  // The cell holds the enumeration's value, so it is turned back into a list index: the second
  // choice is preselected.
  EXPECT_EQ(charger.DataSourceOperatingState.IndexForValue(charger.DataSourceOperatingState.GetValue()), 1);
  EXPECT_EQ(charger.DataSourceEnabled.GetValue(), 1);
}

}  // namespace
}  // namespace tidewell
