// The equipment panels on the wire, read by canboatjs, an independent decoder, as the panels show them:
// - with "Engine values depend on RPM" on, the main window's motion pass derives the engine values from the speed,
//   and the engine rows (127488 rapid, 127489 dynamic, 127493 transmission) carry them, each for its instance;
// - a tank's level (the volume the user moves) goes out as a percentage of its capacity;
// - the DC source's, the charger's and the tanks' drop-downs send the code of the text the user picked.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "messages/n2k_message.h"
#include "node/frame_pgn_options.h"
#include "simulator/equipment_frames.h"
#include "simulator/form_main_engine.h"
#include "simulator/tests/canboat_plain.h"
#include "simulator/tests/engine_on_ptys.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"

namespace tidewell {
namespace equipment_wire_test {
namespace {

using EquipmentWire = test::EngineOnPtysTest;

using test::CanboatDecode;

TEST_F(EquipmentWire, DerivedEngineValuesGoOutAsThePanelShowsThemAndCanboatReadsThem) {
  TW_SKIP_WITHOUT_CANBOAT();

  TSimulatorMain m(options, {}, dir.Path(), true);
  TFrameEngine& port = m.Engine1;
  TFrameEngine& stbd = m.Engine2;
  port.Init(true);
  stbd.Init(false);
  // Port: full speed ahead. Starboard: the user's own values, not derived.
  port.DataSourceGear.SetValue(N2kTG_Forward);
  port.DataSourceSpeed.SetValue(port.DataSourceSpeed.SliderMax());
  stbd.DataSourceOilPressure.SetValue(250000);
  const double hours = port.DataSourceTotalHours.GetValue();
  m.MotionPass(1.0);

  // What each row builds, as the sender would send it now.
  struct Built {
    const char* Row;
    uint32_t Pgn;
  };
  const Built rows[] = {{"Main/port engine rapid", 127488},
                        {"Main/port engine dynamic", 127489},
                        {"Main/port transm. param.", 127493},
                        {"Stbd dynamic", 127489}};
  std::vector<IRawMessagePtr> built;
  for (const Built& b : rows) {
    TFramePGNOptions* row = Row(m, b.Row);
    ASSERT_NE(row, nullptr) << b.Row;
    built.push_back(row->GetMessageOut()->GetMessage(row->Source(), 255, 2));
    ASSERT_NE(built.back(), nullptr) << b.Row;
  }
  const auto decoded = CanboatDecode(built, dir);
  ASSERT_EQ(decoded.size(), std::size(rows)) << decoded.dump();
  SCOPED_TRACE(decoded.dump());
  for (size_t i = 0; i < std::size(rows); ++i) {
    ASSERT_FALSE(decoded[i].contains("error"));
    EXPECT_EQ(decoded[i]["pgn"], rows[i].Pgn);
  }

  const auto& rapid = decoded[0]["fields"];
  EXPECT_EQ(rapid["instance"], 0);
  EXPECT_NEAR(rapid["speed"].get<double>(), 3000, 0.25) << "50 revolutions a second";
  EXPECT_NEAR(rapid["boostPressure"].get<double>(), 150000, 100);

  // Full speed: every derived value at its maximum, the hours 30 seconds on for a second run.
  const auto& dynamic = decoded[1]["fields"];
  EXPECT_EQ(dynamic["instance"], 0);
  EXPECT_NEAR(dynamic["oilPressure"].get<double>(), 370000, 100);
  EXPECT_NEAR(dynamic["alternatorPotential"].get<double>(), 15.0, 0.01);
  EXPECT_NEAR(dynamic["fuelRate"].get<double>(), 4.17e-6 * 3600 * 1000, 0.1) << "litres an hour";
  EXPECT_NEAR(dynamic["coolantPressure"].get<double>(), 130000, 100);
  EXPECT_NEAR(dynamic["fuelPressure"].get<double>(), 276000, 1000);
  EXPECT_EQ(dynamic["engineLoad"], 100);
  EXPECT_EQ(dynamic["engineTorque"], 100);
  const int seconds = static_cast<int>(hours) + 30;
  char hoursText[32];
  std::snprintf(hoursText, sizeof hoursText, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  EXPECT_EQ(dynamic["totalEngineHours"], hoursText);
  // The temperatures rose one step toward their targets.
  EXPECT_NEAR(dynamic["oilTemperature"].get<double>(), port.DataSourceOilTemperature.GetValue(), 0.1);
  EXPECT_GT(port.DataSourceOilTemperature.GetValue(), 25.4 + 273.15);

  const auto& transmission = decoded[2]["fields"];
  EXPECT_EQ(transmission["instance"], 0);
  EXPECT_EQ(transmission["transmissionGear"], 0) << "forward";
  EXPECT_NEAR(transmission["oilPressure"].get<double>(), 370000, 100);
  EXPECT_NEAR(transmission["oilTemperature"].get<double>(), port.DataSourceGearOilTemperature.GetValue(), 0.1);

  const auto& other = decoded[3]["fields"];
  EXPECT_EQ(other["instance"], 1);
  EXPECT_NEAR(other["oilPressure"].get<double>(), 250000, 100) << "the starboard engine keeps its user's value";
}

TEST_F(EquipmentWire, ATanksLevelGoesOutAsAShareOfItsCapacityAndAShareWrittenMovesTheLevel) {
  TW_SKIP_WITHOUT_CANBOAT();

  TSimulatorMain m(options, {}, dir.Path(), true);
  TFrameTank& tank = m.Tanks[2];  // "Water left"
  tank.DataSourceCapacity.SetValue(0.4);
  m.SettingsLoaded();
  EXPECT_NEAR(tank.DataSourceLevel.GetValue(), 0.2, 1e-12) << "50 % of 400 l";
  EXPECT_NEAR(tank.DataSourceLevel.SliderMax(), 0.4, 1e-12);
  TFramePGNOptions* row = Row(m, "Water left");
  ASSERT_NE(row, nullptr);
  std::vector<IRawMessagePtr> built;
  const auto build = [&] { built.push_back(row->GetMessageOut()->GetMessage(row->Source(), 255, 6)); };
  build();
  // The user moves the level to 100 l.
  tank.DataSourceLevel.SetValue(0.1);
  build();
  // A share written from outside moves the level.
  tank.DataSourceLevelPercentage.SetValue(80);
  EXPECT_NEAR(tank.DataSourceLevel.GetValue(), 0.32, 1e-12);
  build();
  // A capacity of 0 leaves the share as it was; the slider falls back to the kind's own range.
  tank.DataSourceCapacity.SetValue(0);
  EXPECT_NEAR(tank.DataSourceLevelPercentage.GetValue(), 80, 1e-9);
  EXPECT_EQ(tank.DataSourceLevel.SliderMax(), 0);

  const auto decoded = CanboatDecode(built, dir);
  ASSERT_EQ(decoded.size(), 3u) << decoded.dump();
  SCOPED_TRACE(decoded.dump());
  const double shares[] = {50, 25, 80};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_FALSE(decoded[i].contains("error"));
    EXPECT_EQ(decoded[i]["pgn"], 127505);
    const auto& f = decoded[i]["fields"];
    EXPECT_EQ(f["instance"], 2);
    EXPECT_EQ(f["type"], 1) << "water";
    EXPECT_NEAR(f["level"].get<double>(), shares[i], 0.01);
    EXPECT_NEAR(f["capacity"].get<double>(), 400, 0.1) << "litres";
  }
}

// The DC source's, the charger's and the tanks' drop-downs show the window's own texts, each over the code the
// field carries, and canboatjs reads that code from what the row sends.
TEST_F(EquipmentWire, TheEquipmentDropDownsShowTheirOwnTextsAndSendTheirCodes) {
  TSimulatorMain m(options, {}, dir.Path(), true);
  struct Case {
    std::string Row;
    TFrameSimulatorChoiceValue* Cell;
    const char* Field;
    std::string Shown;  // what the list shows, code=text
  };
  const Case cases[] = {
      {"DC status", &m.DC1.DataSourceType, "dcType",
       "0=Battery;1=Alternator;2=Converter;3=Solar cell;4=Wind generator"},
      {"Charger status", &m.Charger1.DataSourceOperatingState, "operatingState",
       "0=Not charging;1=Bulk;2=Absorption;3=Overcharge;4=Equalise;5=Float;6=No Float;7=Constant VI;8=Disabled;"
       "9=Fault"},
      {"Charger status", &m.Charger1.DataSourceChargeMode, "chargeMode",
       "0=Standalone mode;1=Primary mode;2=Secondary mode;3=Echo mode"},
      {MainTankRoles()[0].Title, &m.Tanks[0].DataSourceType, "type",
       "0=Fuel;1=Water;2=Gray water;3=Live well;4=Oil;5=Black water;6=Fuel (gasoline);14=Error;15=NA"},
      {MainTankRoles()[7].Title, &m.Tanks[7].DataSourceType, "type",
       "0=Fuel;1=Water;2=Gray water;3=Live well;4=Oil;5=Black water;6=Fuel (gasoline);14=Error;15=NA"},
  };
  std::vector<IRawMessagePtr> built;
  struct Sent {
    const Case* From;
    int64_t Code;
  };
  std::vector<Sent> sent;
  for (const Case& c : cases) {
    std::string shown;
    for (const TChoiceItem& item : c.Cell->Items())
      shown += (shown.empty() ? "" : ";") + std::to_string(item.Value) + "=" + item.Text;
    EXPECT_EQ(shown, c.Shown) << c.Cell->GetItem();
    TFramePGNOptions* row = Row(m, c.Row);
    ASSERT_NE(row, nullptr) << c.Row;
    for (const TChoiceItem& item : c.Cell->Items()) {
      c.Cell->SetValue(static_cast<double>(item.Value));
      built.push_back(row->GetMessageOut()->GetMessage(row->Source(), 255, 6));
      ASSERT_NE(built.back(), nullptr) << c.Row;
      sent.push_back({&c, item.Value});
    }
  }

  TW_SKIP_WITHOUT_CANBOAT();
  const auto decoded = CanboatDecode(built, dir);
  ASSERT_EQ(decoded.size(), sent.size()) << decoded.dump();
  for (size_t i = 0; i < sent.size(); ++i) {
    const Case& c = *sent[i].From;
    SCOPED_TRACE(c.Cell->GetItem() + " set to " + std::to_string(sent[i].Code) + ": " + decoded[i].dump());
    ASSERT_FALSE(decoded[i].contains("error"));
    EXPECT_EQ(decoded[i]["fields"][c.Field], sent[i].Code);
  }
}

}  // namespace
}  // namespace equipment_wire_test
}  // namespace tidewell
