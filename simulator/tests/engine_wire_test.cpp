// The engine panel on the wire: with "Engine values depend on RPM" on, the main window's motion pass derives the
// engine values from the speed, and the engine rows (127488 rapid, 127489 dynamic, 127493 transmission) carry them;
// canboatjs, an independent decoder, reads what the rows build as the panel shows it. Each engine row selects its
// engine by its instance.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "messages/n2k_message.h"
#include "node/frame_pgn_options.h"
#include "simulator/form_main_engine.h"
#include "simulator/tests/engine_on_ptys.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"

namespace tidewell {
namespace engine_wire_test {
namespace {

using EngineWire = test::EngineOnPtysTest;

// One plain canboat line of a built message.
std::string PlainLine(const IRawMessagePtr& msg) {
  const auto n2k = std::dynamic_pointer_cast<TN2kMessage>(msg);
  if (!n2k) return {};
  const auto data = n2k->Data();
  char head[96];
  std::snprintf(head, sizeof head, "2026-12-15T04:00:00.000Z,%u,%u,%u,%u,%zu", unsigned(n2k->Priority()),
                unsigned(n2k->PGN()), unsigned(n2k->Source()), unsigned(n2k->Destination()), data.size());
  std::string line = head;
  for (uint8_t x : data) {
    char hex[4];
    std::snprintf(hex, sizeof hex, ",%02x", x);
    line += hex;
  }
  return line + "\n";
}

TEST_F(EngineWire, DerivedEngineValuesGoOutAsThePanelShowsThemAndCanboatReadsThem) {
  const auto modules = test::FindPeerModules();
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";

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
  std::string text;
  for (const Built& b : rows) {
    TFramePGNOptions* row = Row(m, b.Row);
    ASSERT_NE(row, nullptr) << b.Row;
    const IRawMessagePtr msg = row->GetMessageOut()->GetMessage(row->Source(), 255, 2);
    ASSERT_NE(msg, nullptr) << b.Row;
    text += PlainLine(msg);
  }
  const auto input = dir.Write("engine.txt", text);
  const auto output = dir.Path() / "engine.json";
  std::string command = test::NodeCommand();
  for (const std::filesystem::path& argument :
       {test::SourceDir() / "simulator/tests/canboat_decode_plain.js", *modules, input, output}) {
    command += ' ';
    command += test::ShellQuoted(argument);
  }
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto decoded = nlohmann::json::parse(test::TempDir::Read(output));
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

}  // namespace
}  // namespace engine_wire_test
}  // namespace tidewell
