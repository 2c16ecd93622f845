// Every ticked row of the output table reaches the far end of the NMEA 2000 pseudo-terminal from its own
// source, again and again, while Run is on; canboatjs then reads the built rows with the cells' values.
// The spacing of the rows is a benchmark figure (bench/program_output), not asserted here.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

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
#include "simulator/tests/sim_test_tables.h"
#include "simulator/form_main_engine.h"
#include "simulator/n2k_output_table.h"
#include "simulator/tests/test_options.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;
// PGN, source, and the byte that tells rows of one PGN and source apart.
using RowKey = std::tuple<uint32_t, int, int>;

int Discriminator(uint32_t pgn, const std::string& d) {
  auto at = [&](size_t i) { return i < d.size() ? static_cast<uint8_t>(d[i]) : -1; };
  switch (pgn) {
    case 127250: return at(7) & 0x03;
    case 130306: return at(5) & 0x07;
    case 127488: case 127489: case 127493: case 127508: case 127501: return at(0);
    case 127505: return at(0) & 0x0F;
    case 130312: case 130316: return at(1);
    default: return 0;
  }
}

// The same byte as the table says the row writes it.
int ExpectedDiscriminator(const TN2kOutputRowEntry& e, int bankNumber) {
  switch (e.PGN) {
    case 127250: return e.FixedOption;
    case 130306: return e.Builder == TN2kRowBuilder::ApparentWind ? 2 : 0;
    case 127488: case 127489: case 127493: return static_cast<int>(e.Bindings[0].Value);
    case 127501: return bankNumber;
    case 127508: case 127505: case 130312: case 130316: return static_cast<int>(e.Optional.Initial);
    default: return 0;
  }
}

class OutputRowsWireTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::InitSimulatorTestTables();
  }
  void SetUp() override {
    ASSERT_TRUE(n2k.Ok() && n0183.Ok());
    options.Ports(n0183.SlavePath(), n2k.SlavePath());
    CreateProtocolHandlers();
  }
  test::SettingsSandbox box;
  test::PtyPair n2k, n0183;
  test::TestOptions options;
  test::TempDir dir;
};

TEST_F(OutputRowsWireTest, EveryTickedRowArrivesRepeatedlyFromItsSourceAndCanboatReadsTheCells) {
  TSimulatorMain m(options, {}, dir.Path(), true);
  // Control-data lines reach the equipment cells by their LinkIDs.
  ApplyDataSourceValue("BinaryBank2.Instance=2");
  ApplyDataSourceValue("AC1.Line1.Voltage=230");
  EXPECT_EQ(m.BinaryBank2.DataSourceInstance.GetValue(), 2);
  m.AC1.Lines[1].SetLineEnabled(true);  // phases A and B
  m.Frames["Windlass1Instance"].SetValue(3);
  m.Frames["Windlass1RodeCount"].SetValue(12.5);
  for (TFramePGNOptions* row : m.Rows()) row->SetPGNEnabled(true);

  // What each row must look like on the wire. The satellites row waits for the satellite model, which this
  // engine does not run.
  const std::vector<TN2kOutputRowEntry> entries = N2kOutputRows();
  ASSERT_EQ(entries.size(), m.Rows().size());
  std::map<RowKey, std::string> expected;
  int bank = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].Builder == TN2kRowBuilder::SatsInView) continue;
    if (entries[i].Builder == TN2kRowBuilder::BinaryBank) ++bank;
    const RowKey key{entries[i].PGN, m.Rows()[i]->Source(), ExpectedDiscriminator(entries[i], bank)};
    EXPECT_TRUE(expected.emplace(key, entries[i].Name).second) << entries[i].Name << " looks like another row";
  }
  ASSERT_EQ(expected.size(), 76u);

  ASSERT_TRUE(m.ActionRunExecute(true, 0));
  std::map<RowKey, int> seen;
  std::set<std::string> strangers;
  size_t parsed = 0;
  auto allSeenTwice = [&] {
    for (const auto& [key, name] : expected)
      if (seen[key] < 2) return false;
    return true;
  };
  // The slowest row sends every 10 s after its phase offset.
  const std::string capture = n2k.ReadMasterUntil(
      [&](const std::string& all) {
        const test::GatewayFrames g = test::ParseGatewayFrames(std::string_view(all).substr(parsed));
        parsed = all.size() - g.Rest.size();
        for (const std::string& b : g.Bodies) {
          if (b.size() < 13 || static_cast<uint8_t>(b[0]) != 0x93) continue;
          const uint32_t pgn = static_cast<uint8_t>(b[3]) | static_cast<uint8_t>(b[4]) << 8 |
                               static_cast<uint8_t>(b[5]) << 16;
          if (pgn == 60928 || pgn == 126996 || pgn == 126993 || pgn == 126464 || pgn == 59904) continue;
          const RowKey key{pgn, static_cast<uint8_t>(b[7]), Discriminator(pgn, b.substr(13))};
          if (expected.count(key)) ++seen[key];
          else strangers.insert(std::to_string(pgn) + " from " + std::to_string(std::get<1>(key)));
        }
        return allSeenTwice();
      },
      45s);
  EXPECT_FALSE(m.ActionRunExecute(false, 1));
  for (const auto& [key, name] : expected)
    EXPECT_GE(seen[key], 2) << name << " (" << std::get<0>(key) << " from " << std::get<1>(key) << ")";
  EXPECT_TRUE(strangers.empty()) << *strangers.begin();

  // canboatjs reads the built rows with what the cells hold.
  const auto modules = test::FindPeerModules();
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";
  const auto file = dir.Write("capture.bin", capture);
  const auto output = dir.Path() / "decoded.json";
  std::string command = test::NodeCommand();
  for (const std::filesystem::path& argument :
       {test::SourceDir() / "node/tests/canboat_actisense_decode.js", *modules, file, output}) {
    command += ' ';
    command += test::ShellQuoted(argument);
  }
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto decoded = nlohmann::json::parse(test::TempDir::Read(output));
  std::map<uint32_t, std::vector<nlohmann::json>> byPgn;
  for (const auto& d : decoded)
    if (d.contains("pgn")) byPgn[d["pgn"].get<uint32_t>()].push_back(d["fields"]);
  for (uint32_t pgn : {129284u, 127503u, 128776u, 128777u, 128778u, 127501u, 127744u, 127747u})
    ASSERT_FALSE(byPgn[pgn].empty()) << pgn;

  const auto& nav = byPgn[129284].back();
  EXPECT_NEAR(nav["destinationLatitude"].get<double>(), 60.6, 1e-6) << nav.dump();
  EXPECT_NEAR(nav["destinationLongitude"].get<double>(), 25, 1e-6) << nav.dump();
  EXPECT_NEAR(nav["distanceToWaypoint"].get<double>(),
              GreatCircleDistance(m.LatitudeDeg(), m.LongitudeDeg(), 60.6, 25), 1.0)
      << nav.dump();

  const auto& ac = byPgn[127503].back();
  EXPECT_EQ(ac["numberOfLines"], 2) << ac.dump();
  EXPECT_EQ(byPgn[127744].back()["connectionNumber"], m.AC1.DataSourceInstance.AsInteger()) << byPgn[127744].back();
  EXPECT_NEAR(byPgn[127747].back()["acVoltageLineToNeutral"].get<double>(), 230, 1e-9) << byPgn[127747].back();
  EXPECT_NEAR(byPgn[127747].back()["acVoltageLineToLine"].get<double>(), 230 * 1.73, 1) << byPgn[127747].back();

  const auto& op = byPgn[128777].back();
  EXPECT_EQ(op["windlassId"], 3) << op.dump();
  EXPECT_NEAR(op["rodeCounterValue"].get<double>(), 12.5, 1e-9) << op.dump();
  // The three windlass messages share one sequence that moves on after each monitoring message.
  std::set<int> sids;
  for (const auto& f : byPgn[128778]) sids.insert(f["sid"].get<int>());
  EXPECT_EQ(sids.size(), byPgn[128778].size());

  std::set<int> banks;
  for (const auto& f : byPgn[127501]) banks.insert(f["instance"].get<int>());
  EXPECT_EQ(banks, (std::set<int>{1, 2}));
}

}  // namespace
}  // namespace tidewell
