#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "foundation/geodesy.h"
#include "foundation/tests/settings_sandbox.h"
#include "messages/data_source_registry.h"
#include "messages/message_clock.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "node/n2k_message_sender.h"
#include "simulator/tests/engine_on_ptys.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/form_main_engine.h"
#include "simulator/tests/test_options.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

using MainEquipmentTest = test::EngineOnPtysTest;

TEST_F(MainEquipmentTest, ThrusterReadySendsItsStatusRowsAtOnceAndTheMotionPassRunsTheEquipment) {
  TSimulatorMain m(options, {}, dir.Path(), true);
  test::TickRows(m.Rows(), {"Thruster 1 control status", "Thruster 1 motor status"});
  TFramePGNOptions* control = Row(m, "Thruster 1 control status");
  TFramePGNOptions* motor = Row(m, "Thruster 1 motor status");
  ASSERT_TRUE(control && motor);
  EXPECT_EQ(control->SendDelay(), 5);
  ASSERT_TRUE(m.ActionRunExecute(true, 0));
  // Once the devices have claimed their addresses the sender is paused: whatever reaches the wire then is the
  // rows' own immediate send.
  n2k.ReadMasterUntil(
      [](const std::string& s) { return s.find(std::string("\x00\xEE\x00", 3)) != std::string::npos; }, 10s);
  n2k.ReadMasterUntil([](const std::string&) { return false; }, 1s);
  m.Sender()->SetSendPaused(true);
  n2k.ReadMasterUntil([](const std::string&) { return false; }, 300ms);

  m.Frames["Thruster1PowerEnable"].SetValue(1);
  EXPECT_FALSE(m.Frames["Thruster1DirectionControl"].ReadOnly());
  m.Frames["Thruster1DirectionControl"].SetValue(3);  // Starboard
  m.Frames["Thruster1Speed"].SetValue(50);
  m.MotionPass(0.01);
  EXPECT_EQ(control->SendDelay(), 0.5);
  EXPECT_EQ(motor->SendDelay(), 0.5);
  // 128006 and 128008 in the gateway's frames.
  const std::string bytes = n2k.ReadMasterUntil(
      [](const std::string& s) {
        return s.find(std::string("\x06\xF4\x01", 3)) != std::string::npos &&
               s.find(std::string("\x08\xF4\x01", 3)) != std::string::npos;
      },
      10s);
  EXPECT_NE(bytes.find(std::string("\x06\xF4\x01", 3)), std::string::npos);
  EXPECT_NE(bytes.find(std::string("\x08\xF4\x01", 3)), std::string::npos);
  // The 24 V thruster of 6 kW at half speed draws 125 A; it warms up and counts its run time.
  EXPECT_NEAR(m.Frames["Thruster1Current"].GetValue(), 125, 1e-9);
  EXPECT_GT(m.Frames["Thruster1Temperature"].GetValue(), 293.15);
  EXPECT_NEAR(m.Frames["Thruster1RunTime"].GetValue(), 0.01, 1e-12);

  // Power off: speed and direction to 0 and locked; the next pass rests the rows at 5 s.
  m.Frames["Thruster1PowerEnable"].SetValue(0);
  EXPECT_EQ(m.Frames["Thruster1Speed"].GetValue(), 0);
  EXPECT_TRUE(m.Frames["Thruster1DirectionControl"].ReadOnly());
  m.MotionPass(0.01);
  EXPECT_EQ(control->SendDelay(), 5);
  EXPECT_EQ(motor->SendDelay(), 5);

  // The windlass runs from its run cell: paying out at 1.7 m/s with its three rows at 0.5 s, up to the rode
  // slider's 200 m; outside Run it is held at Stop.
  TFramePGNOptions* windlass = Row(m, "Windlass control status");
  ASSERT_NE(windlass, nullptr);
  m.Frames["Windlass1RodeCount"].SetValue(10);
  m.Frames["Windlass1Run"].SetValue(1);
  m.MotionPass(1);
  EXPECT_NEAR(m.Frames["Windlass1RodeCount"].GetValue(), 11.7, 1e-9);
  EXPECT_EQ(windlass->SendDelay(), 0.5);
  EXPECT_NEAR(m.Equipment.WindlassRunTime.load(), 1, 1e-9);
  for (int i = 0; i < 200; ++i) m.MotionPass(1);
  EXPECT_EQ(m.Frames["Windlass1RodeCount"].GetValue(), 200);
  EXPECT_EQ(m.Frames["Windlass1Run"].GetValue(), 0);
  m.MotionPass(0.01);
  EXPECT_EQ(windlass->SendDelay(), 5);
  EXPECT_FALSE(m.ActionRunExecute(false, 1));
  m.Frames["Windlass1Run"].SetValue(2);
  m.MotionPass(1);
  EXPECT_EQ(m.Frames["Windlass1RodeCount"].GetValue(), 200);
  EXPECT_EQ(m.Frames["Windlass1Run"].GetValue(), 0);

  // Time-based tanks: "Water left" at 0.1 m3 loses 5 l a minute; the start battery (battery 2) discharges
  // below 800 rpm.
  m.Equipment.RunTanksBatteries = true;
  m.Tanks[2].DataSourceLevel.SetValue(0.1);
  m.Batteries[1].DataSourceVoltage.SetValue(12);
  m.MotionPass(60);
  EXPECT_NEAR(m.Tanks[2].DataSourceLevel.GetValue(), 0.095, 1e-9);
  EXPECT_NEAR(m.Batteries[1].DataSourceVoltage.GetValue(), 11.8, 1e-9);
}

}  // namespace
}  // namespace tidewell
