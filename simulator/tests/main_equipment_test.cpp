#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "foundation/geodesy.h"
#include "foundation/tests/settings_sandbox.h"
#include "messages/data_source_registry.h"
#include "messages/message_clock.h"
#include "messages/n2k_message.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "node/n2k_message_sender.h"
#include "node/n2k_simulator_device.h"
#include "simulator/equipment_frames.h"
#include "simulator/satellites.h"
#include "simulator/sgp4.h"
#include "simulator/simulator_value_frame.h"
#include "simulator/tests/canboat_plain.h"
#include "simulator/tests/capturing_sender.h"
#include "simulator/tests/engine_on_ptys.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/form_main_engine.h"
#include "simulator/tests/test_options.h"
#include "testsupport/gateway_frames.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

class MainEquipmentTest : public test::EngineOnPtysTest {
 protected:
  // Each named row sends once to everyone, as an answer to a request does; what went out, in order.
  // A row sent from its own source leaves its device, which must then not keep it either.
  static void LeaveDevice(TFramePGNOptions* row) {
    if (TN2kSimulatorDevice* device = row->Device()) device->RemovePGNHandler(row);
    row->SetDevice(nullptr);
  }
  static std::vector<std::shared_ptr<TN2kMessage>> SendOnce(TSimulatorMain& m, std::initializer_list<const char*> names) {
    test::CapturingSender sender;
    for (const char* name : names) {
      TFramePGNOptions* row = Row(m, name);
      EXPECT_NE(row, nullptr) << name;
      if (!row) continue;
      LeaveDevice(row);
      row->SetPGNEnabled(true);
      row->SendMessage(uint8_t{255});
    }
    return sender.Take();
  }
};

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


// The variation's date cell counts days from 1970-01-01; the age of service goes out as that day.
TEST_F(MainEquipmentTest, VariationRowSendsTheCellsDateAsDaysSince1970) {
  TSimulatorMain m(options, {}, dir.Path(), false);
  TFrameSimulatorValue& cell = m.Frames["VariationDate"];
  const struct {
    double days;
    bool enabled;
    const char* date;  // as canboatjs prints it; none: not available
  } cases[] = {{20000, true, "2024.10.04"}, {20803, true, "2026.12.16"}, {20803, false, nullptr}};
  std::vector<std::shared_ptr<TN2kMessage>> sent;
  for (const auto& c : cases) {
    cell.SetValue(c.days);
    cell.SetEnabledExt(c.enabled);
    const auto once = SendOnce(m, {"Variation"});
    ASSERT_EQ(once.size(), 1u);
    const auto b = test::DataOf(once[0]);
    ASSERT_GE(b.size(), 4u);
    EXPECT_EQ(b[2] | b[3] << 8, c.enabled ? static_cast<int>(c.days) : 0xFFFF) << c.days;
    sent.push_back(once[0]);
  }
  TW_SKIP_WITHOUT_CANBOAT();
  const auto decoded = test::CanboatDecode(sent, dir);
  ASSERT_EQ(decoded.size(), std::size(cases)) << decoded.dump();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& age = decoded[i]["fields"]["ageOfService"];
    if (cases[i].date) EXPECT_EQ(age, cases[i].date) << decoded[i].dump();
    else EXPECT_TRUE(age.is_null()) << decoded[i].dump();
  }
}

namespace {

constexpr double kDegToRad = std::numbers::pi / 180;

// Five satellites above the horizon in the process's satellite model; the model's list is emptied again at the
// end of the test.
struct TSkyForTest {
  TSkyForTest() {
    std::vector<std::shared_ptr<TSatellite>> list;
    for (int i = 1; i <= 5; ++i) {
      auto s = std::make_shared<TSatellite>(
          Satellites(), std::make_unique<TSGPSatellite>("GPS (PRN " + std::to_string(i) + ")", "", ""),
          TSatelliteType::TST_GPS);
      s->SetLookAngles(i * 60 * kDegToRad, (10 + i * 12) * kDegToRad, 20200);
      list.push_back(s);
    }
    Satellites().SetSatellitesForTest(list);
  }
  // The model is process-wide: it forgets this sky and the message built from it (asked for another source, it
  // drops the one it holds), so that a later test's satellites row stays silent.
  ~TSkyForTest() {
    Satellites().SetSatellitesForTest({});
    TN2kMessagePtr dropped;
    Satellites().GetSatsInViewMessage(255, dropped);
  }
  // The model's next update, prepared for the source the row last asked for.
  void Update() { Satellites().BuildSatsInViewMessage(); }
};

// The sender thread's passes over one row every 50 ms from t0 to t1: the sources of the 129540 messages sent.
std::vector<int> DriveSatsRow(TFramePGNOptions& row, test::CapturingSender& sender, double t0, double t1) {
  for (double t = t0; t < t1; t += 0.05) {
    row.BuildMessageToSend(t);
    row.SendBuildedMessage(t);
  }
  std::vector<int> sources;
  for (const auto& m : sender.Take())
    if (m->PGN() == 129540) sources.push_back(m->Source());
  return sources;
}

}  // namespace

// The satellite model prepares its message for one source; once the row moves to another, nothing goes out
// until the model's next update has built one for the new source.
TEST_F(MainEquipmentTest, ASourceChangeSendsNothingFromTheOldSource) {
  TSimulatorMain m(options, {}, dir.Path(), false);
  TFramePGNOptions* row = Row(m, "GNSS sats in view");
  ASSERT_NE(row, nullptr);
  LeaveDevice(row);
  row->SetPGNEnabled(true);
  ASSERT_EQ(row->Source(), 100);
  TSkyForTest sky;
  TN2kMessagePtr asked;
  Satellites().GetSatsInViewMessage(100, asked);
  sky.Update();

  test::CapturingSender sender;
  row->SetSendOffset(0);  // due at every whole second, however many rows this process made before
  row->InitNextSend(0);
  const std::vector<int> before = DriveSatsRow(*row, sender, 0, 3);
  EXPECT_EQ(before, std::vector<int>(before.size(), 100));
  ASSERT_GE(before.size(), 2u);

  row->SetSource(110);
  const std::vector<int> waiting = DriveSatsRow(*row, sender, 3, 6);
  EXPECT_TRUE(waiting.empty()) << waiting.size() << " sent, the first from " << waiting.front();

  sky.Update();
  const std::vector<int> after = DriveSatsRow(*row, sender, 6, 9);
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after, std::vector<int>(after.size(), 110));
}

// The priority the user gives the satellites row is the one its messages carry on the wire.
TEST_F(MainEquipmentTest, TheSatellitesRowGoesOutAtTheRowsPriority) {
  TW_SKIP_WITHOUT_CANBOAT();
  TSimulatorMain m(options, {}, dir.Path(), true);
  test::TickRows(m.Rows(), {"GNSS sats in view"});
  TFramePGNOptions* row = Row(m, "GNSS sats in view");
  ASSERT_NE(row, nullptr);
  row->Edits.Priority = 3;
  row->ApplyEdits();
  ASSERT_EQ(row->Priority(), 3);
  TSkyForTest sky;
  TN2kMessagePtr asked;
  Satellites().GetSatsInViewMessage(row->Source(), asked);
  sky.Update();

  ASSERT_TRUE(m.ActionRunExecute(true, 0));
  size_t parsed = 0;
  int seen = 0;
  const std::string capture = n2k.ReadMasterUntil(
      [&](const std::string& all) {
        const test::GatewayFrames g = test::ParseGatewayFrames(std::string_view(all).substr(parsed));
        parsed = all.size() - g.Rest.size();
        for (const std::string& b : g.Bodies)
          if (b.size() > 5 && b.compare(3, 3, std::string("\x04\xFA\x01", 3)) == 0) ++seen;
        return seen >= 2;
      },
      15s);
  EXPECT_FALSE(m.ActionRunExecute(false, 1));
  ASSERT_GE(seen, 2);
  std::string error;
  const auto text = test::CanboatDecodeCaptureText(capture, *test::FindPeerModules(), error);
  ASSERT_TRUE(text) << error;
  const auto decoded = nlohmann::json::parse(*text);
  int read = 0;
  for (const auto& d : decoded)
    if (d.value("pgn", 0) == 129540) {
      ++read;
      EXPECT_EQ(d["prio"], 3) << d.dump();
      EXPECT_EQ(d["src"], row->Source()) << d.dump();
      EXPECT_EQ(d["fields"]["satsInView"], 5) << d.dump();
    }
  EXPECT_GE(read, 2);
}

// One AC line told two ways: the input status (127503) and the phase's power message (127744) read the same real
// power, and the input status's reactive power and power factor agree with it.
TEST_F(MainEquipmentTest, PhaseARealPowerReadsTheSameInTheInputStatusAndThePowerMessage) {
  TW_SKIP_WITHOUT_CANBOAT();
  TSimulatorMain m(options, {}, dir.Path(), false);
  const struct {
    double volts, amps;
  } cases[] = {{230, 10}, {120, 16.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volts);
    m.AC1.Lines[0].DataSourceVoltage.SetValue(c.volts);
    m.AC1.Lines[0].DataSourceCurrent.SetValue(c.amps);
    const auto decoded = test::CanboatDecode(SendOnce(m, {"AC input status", "AC Phase A power"}), dir);
    ASSERT_EQ(decoded.size(), 2u) << decoded.dump();
    const auto& line = decoded[0]["fields"]["list"][0];
    const auto& power = decoded[1]["fields"];
    ASSERT_TRUE(line["realPower"].is_number() && power["power"].is_number()) << decoded.dump();
    EXPECT_EQ(line["realPower"], power["power"]) << decoded.dump();
    const double apparent = c.volts * c.amps;
    const double p = line["realPower"].get<double>(), q = line["reactivePower"].get<double>();
    const double pf = line["powerFactor"].get<double>();
    EXPECT_NEAR(p, apparent * pf, 1) << decoded.dump();
    EXPECT_NEAR(p * p + q * q, apparent * apparent, 2 * apparent) << decoded.dump();
  }
}

// The power factor of a line whose voltage or current is not available is not available either, as its real and
// reactive power are: the signed byte's not-available code, which a reader does not take for -0.01.
TEST_F(MainEquipmentTest, APowerFactorWithoutVoltageOrCurrentGoesAsNotAvailable) {
  TW_SKIP_WITHOUT_CANBOAT();
  TSimulatorMain m(options, {}, dir.Path(), false);
  m.AC1.Lines[0].SetLineEnabled(true);
  m.AC1.Lines[0].DataSourceVoltage.SetValue(230);
  m.AC1.Lines[0].DataSourceCurrent.SetValue(10);
  std::vector<std::shared_ptr<TN2kMessage>> sent;
  for (TFrameSimulatorValue* off : {&m.AC1.Lines[0].DataSourceVoltage, &m.AC1.Lines[0].DataSourceCurrent}) {
    off->SetEnabledExt(false);
    for (const auto& s : SendOnce(m, {"AC input status"})) sent.push_back(s);
    off->SetEnabledExt(true);
  }
  const auto decoded = test::CanboatDecode(sent, dir);
  ASSERT_EQ(decoded.size(), 2u) << decoded.dump();
  for (const auto& d : decoded) {
    const auto& line = d["fields"]["list"][0];
    EXPECT_TRUE(line["realPower"].is_null()) << line.dump();
    EXPECT_TRUE(line["reactivePower"].is_null()) << line.dump();
    EXPECT_TRUE(line["powerFactor"].is_null()) << line.dump();
  }
}

// The windlass's run state switched off: the direction the control and operating messages tell is not available
// (the 2-bit code 3), and so are the values that follow from the run state: the speed control, the line speed and
// the motor current. With the cell on they tell the run state.
TEST_F(MainEquipmentTest, ARunStateSwitchedOffGoesAsNotAvailable) {
  TW_SKIP_WITHOUT_CANBOAT();
  TSimulatorMain m(options, {}, dir.Path(), false);
  TFrameSimulatorValue& run = m.Frames["Windlass1Run"];
  const struct {
    int run;
    bool on;
    nlohmann::json direction, speedControl, lineSpeed, motorCurrent;
  } cases[] = {
      {1, true, 1, 50, 1.7, 50},       {2, true, 2, 50, 1.35, 93},       {0, true, 0, 0, 0, 0},
      {1, false, 3, nullptr, nullptr, nullptr}, {2, false, 3, nullptr, nullptr, nullptr},
      {0, false, 3, nullptr, nullptr, nullptr},
  };
  std::vector<std::shared_ptr<TN2kMessage>> sent;
  for (const auto& c : cases) {
    run.SetValue(c.run);
    run.SetEnabledExt(c.on);
    for (const auto& s :
         SendOnce(m, {"Windlass control status", "Windlass operating status", "Windlass monitoring status"}))
      sent.push_back(s);
  }
  run.SetEnabledExt(true);
  const auto decoded = test::CanboatDecode(sent, dir);
  ASSERT_EQ(decoded.size(), 3 * std::size(cases)) << decoded.dump();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(std::to_string(c.run) + (c.on ? " on" : " off"));
    const auto& control = decoded[3 * i]["fields"];
    const auto& operating = decoded[3 * i + 1]["fields"];
    const auto& monitoring = decoded[3 * i + 2]["fields"];
    EXPECT_EQ(control["windlassDirectionControl"], c.direction) << control.dump();
    EXPECT_EQ(control["speedControl"], c.speedControl) << control.dump();
    // 128777 carries the run state in the same two bits.
    EXPECT_EQ(operating["windlassDirectionControl"], c.direction) << operating.dump();
    EXPECT_EQ(operating["windlassLineSpeed"], c.lineSpeed) << operating.dump();
    EXPECT_EQ(monitoring["motorCurrent"], c.motorCurrent) << monitoring.dump();
  }
}

// The engine and AC rows carry the frames they tell about as linked objects (the input status all three lines),
// and the two heading rows of one PGN their fixed options.
TEST_F(MainEquipmentTest, EngineAndACRowsCarryTheirFramesAsLinkedObjects) {
  TSimulatorMain m(options, {}, dir.Path(), false);
  const struct {
    const char* row;
    std::vector<const void*> frames;
  } cases[] = {
      {"Main/port engine rapid", {&m.Engine1}},
      {"Main/port engine dynamic", {&m.Engine1}},
      {"Main/port transm. param.", {&m.Engine1}},
      {"Stbd rapid", {&m.Engine2}},
      {"Stbd dynamic", {&m.Engine2}},
      {"Stbd transm. param.", {&m.Engine2}},
      {"Generator 1 rapid", {&m.Generator1}},
      {"Generator 2 dynamic", {&m.Generator2}},
      {"Eng. room temp.", {&m.Engine1}},
      {"Eng. room temp ext.", {&m.Engine1}},
      {"AC Phase A power", {&m.AC1.Lines[0]}},
      {"AC Phase B voltage", {&m.AC1.Lines[1]}},
      {"AC Phase C power", {&m.AC1.Lines[2]}},
      {"AC input status", {&m.AC1.Lines[0], &m.AC1.Lines[1], &m.AC1.Lines[2]}},
      {"Depth", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    TFramePGNOptions* row = Row(m, c.row);
    ASSERT_NE(row, nullptr);
    for (size_t i = 0; i < c.frames.size(); ++i) EXPECT_EQ(row->LinkObject(static_cast<int32_t>(i)), c.frames[i]) << i;
    EXPECT_EQ(row->LinkObject(static_cast<int32_t>(c.frames.size())), nullptr);
  }
  ASSERT_NE(Row(m, "Heading rapid"), nullptr);
  ASSERT_NE(Row(m, "Heading rapid magnetig"), nullptr);
  EXPECT_EQ(Row(m, "Heading rapid")->FixedOption(), 0);
  EXPECT_EQ(Row(m, "Heading rapid magnetig")->FixedOption(), 1);
}

// A cell marked not available goes out as not available in every message that carries it, and only that field.
TEST_F(MainEquipmentTest, ACellSwitchedOffGoesAsNotAvailable) {
  TW_SKIP_WITHOUT_CANBOAT();
  TSimulatorMain m(options, {}, dir.Path(), false);
  const struct {
    const char* what;
    TFrameSimulatorValue* cell;
    std::vector<const char*> rows;
    const char* field;  // JSON pointer into each row's decoded fields
    const char* other;  // a field of the same rows that stays available, if they share one
  } cases[] = {
      {"frequency", &m.AC1.Lines[0].DataSourceFrequency, {"AC input status"}, "/list/0/frequency", "/list/0/voltage"},
      {"breaker size", &m.AC1.Lines[0].DataSourceBreakerSize, {"AC input status"}, "/list/0/breakerSize",
       "/list/0/current"},
      {"AC instance", &m.AC1.DataSourceInstance, {"AC input status"}, "/instance", "/list/0/voltage"},
      {"AC instance", &m.AC1.DataSourceInstance, {"AC Phase A power", "AC Phase A voltage"}, "/connectionNumber",
       nullptr},
      {"windlass instance",
       &m.Frames["Windlass1Instance"],
       {"Windlass control status", "Windlass operating status", "Windlass monitoring status"},
       "/windlassId",
       "/sid"},
  };
  // Every case's rows with its cell on, then off; decoded at once.
  std::vector<std::shared_ptr<TN2kMessage>> sent;
  for (const auto& c : cases)
    for (bool on : {true, false}) {
      c.cell->SetEnabledExt(on);
      for (const char* name : c.rows)
        for (const auto& s : SendOnce(m, {name})) sent.push_back(s);
    }
  const auto decoded = test::CanboatDecode(sent, dir);
  size_t next = 0;
  for (const auto& c : cases)
    for (bool on : {true, false})
      for (size_t k = 0; k < c.rows.size(); ++k) {
        SCOPED_TRACE(std::string(c.what) + (on ? " on, " : " off, ") + c.rows[k]);
        ASSERT_LT(next, decoded.size()) << decoded.dump();
        const auto& fields = decoded[next++]["fields"];
        EXPECT_EQ(fields[nlohmann::json::json_pointer(c.field)].is_null(), !on) << fields.dump();
        if (c.other) EXPECT_FALSE(fields[nlohmann::json::json_pointer(c.other)].is_null()) << fields.dump();
      }
  EXPECT_EQ(next, decoded.size());
}

// The three windlass messages share one sequence number: the control and operating messages carry it as it is,
// the monitoring message carries it and then moves it on.
TEST_F(MainEquipmentTest, WindlassControlAndOperatingCarryTheSequenceMonitoringMovesIt) {
  TW_SKIP_WITHOUT_CANBOAT();
  TSimulatorMain m(options, {}, dir.Path(), false);
  const auto sent = SendOnce(m, {"Windlass control status", "Windlass operating status", "Windlass control status",
                                 "Windlass operating status", "Windlass monitoring status", "Windlass operating status",
                                 "Windlass control status", "Windlass monitoring status", "Windlass control status"});
  const auto decoded = test::CanboatDecode(sent, dir);
  ASSERT_EQ(decoded.size(), 9u) << decoded.dump();
  std::vector<int> sids;
  for (const auto& d : decoded) sids.push_back(d["fields"]["sid"].get<int>());
  EXPECT_EQ(sids, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 2}));
}
}  // namespace
}  // namespace tidewell
