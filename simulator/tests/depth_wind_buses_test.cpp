// One boat, two buses: the depth and the true wind the engine puts on the NMEA 0183 port (DPT, MWV "T", MWD)
// and on the NMEA 2000 port (PGN 128267, 130306 true, 127250) tell a reader on either bus the same thing.
// pynmea2 reads the sentences and canboatjs the messages, each from the far end of its pseudo-terminal.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "foundation/tests/settings_sandbox.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "simulator/form_main_engine.h"
#include "simulator/tests/pynmea2_script.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"
#include "simulator/tests/test_angles.h"

namespace tidewell {
namespace depth_wind_buses_test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

using test::kPi;
double Deg(double d) {
  return d * kPi / 180;
}
double ToDeg(double r) {
  return r * 180 / kPi;
}
// a - b in degrees, wrapped to [-180, 180).
double AngleDiff(double a, double b) {
  return std::remainder(a - b, 360.0);
}

// Every sentence of the capture as pynmea2 reads it (checksums checked): type and the fields the test needs.
const std::string kReadSentences = test::Pynmea2Script(R"(    t = m.sentence_type
    if t == 'DPT':
        out.append({'type': t, 'depth': float(m.depth), 'offset': float(m.offset)})
    elif t == 'MWV':
        out.append({'type': t, 'angle': float(m.wind_angle), 'reference': m.reference, 'speed': float(m.wind_speed),
                    'units': m.wind_speed_units, 'status': m.status})
    elif t == 'MWD':
        out.append({'type': t, 'direction': float(m.direction_true), 'speed': float(m.wind_speed_meters)})
)");

class DepthAndWindOnBothBuses : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::InitSimulatorTestTables(); }
  void SetUp() override {
    ASSERT_TRUE(n2k.Ok() && n0183.Ok());
    options.Ports(n0183.SlavePath(), n2k.SlavePath());
    // Only the sentences under test, every second.
    for (const char* s : {"SendHDG", "SendRMC", "SendVHW", "SendRPM", "SendMWVR"}) options.SetBool(s, false);
    for (const char* s : {"SendDPT", "SendMWD", "SendMWV"}) options.SetBool(s, true);
    CreateProtocolHandlers();
  }

  // The last of each kind of sentence pynmea2 read from `text`.
  json ReadSentences(const std::string& text, const std::string& name) {
    const auto capture = dir.Write(name + ".txt", text);
    const auto script = dir.Write("read_sentences.py", kReadSentences);
    const std::string command = python + " " + test::ShellQuoted(script) + " " + test::ShellQuoted(capture) + " > " +
                                test::ShellQuoted(dir / (name + ".json"));
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    json last = json::object();
    for (const auto& s : json::parse(test::TempDir::Read(dir / (name + ".json")))) {
      EXPECT_NE(s["type"], "error") << s.dump();
      last[s["type"].get<std::string>()] = s;
    }
    return last;
  }

  // The fields of the last message of each PGN canboatjs decoded from `bytes` (the true wind under 130306).
  json ReadMessages(const std::string& bytes, const std::string& name) {
    const auto capture = dir.Write(name + ".bin", bytes);
    const auto output = dir.Path() / (name + ".json");
    std::string command = test::NodeCommand();
    for (const std::filesystem::path& argument :
         {test::SourceDir() / "node/tests/canboat_actisense_decode.js", *modules, capture, output}) {
      command += ' ';
      command += test::ShellQuoted(argument);
    }
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    json last = json::object();
    for (const auto& d : json::parse(test::TempDir::Read(output))) {
      if (!d.contains("pgn")) continue;
      const uint32_t pgn = d["pgn"].get<uint32_t>();
      if (pgn == 130306 && d["fields"]["reference"] != 0) continue;  // the apparent wind
      if (pgn == 127250 && d["fields"]["reference"] != 0) continue;  // the magnetic heading
      last[std::to_string(pgn)] = d["fields"];
    }
    return last;
  }

  test::SettingsSandbox box;
  test::PtyPair n2k, n0183;
  test::TestOptions options;
  test::TempDir dir;
  std::string python;
  std::optional<std::filesystem::path> modules;
};

TEST_F(DepthAndWindOnBothBuses, ReadersOnEitherBusSeeOneDepthAndOneWind) {
  python = test::PythonWith("pynmea2");
  if (python.empty()) TW_PEER_MISSING() << "python3-nmea2 is not installed (scripts/install-deps.sh --test)";
  modules = test::FindPeerModules();
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";

  TSimulatorMain m(options, {}, dir.Path(), true);
  m.ApplyOptions();
  test::TickRows(m.Rows(), {"Depth", "True wind", "Heading rapid"});
  TFramePGNOptions* depthRow = nullptr;
  for (TFramePGNOptions* row : m.Rows())
    if (row->GetDescription() == "Depth") depthRow = row;
  ASSERT_NE(depthRow, nullptr);
  EXPECT_DOUBLE_EQ(depthRow->GetOptionalValue(), -1.1) << "the default reference: transducer 1.1 m above the keel";
  // Heading 158, the wind from 247: 89 degrees off the starboard bow.
  m.Frames["Depth"].SetValue(10);
  m.Frames["TrueHeading"].SetValue(Deg(158));
  m.Frames["WindDirection"].SetValue(Deg(247));
  m.Frames["WindSpeed"].SetValue(10);
  m.MotionPass(0.01);
  ASSERT_TRUE(m.ActionRunExecute(true, 0));

  // Each reference in turn: the keel's (the default) and the surface's.
  double now = 0;
  for (const double reference : {-1.1, 0.4}) {
    SCOPED_TRACE("reference " + std::to_string(reference));
    // The second reference on a row the user renamed ("Edit PGN"): the sentences still take its offset.
    if (reference > 0) depthRow->SetDescription("Depth under the keel");
    depthRow->SetOptionalValue(reference);
    // What the sender wrote before the change and nobody read yet is not this reference's: on a busy machine a few
    // seconds of it may wait in the terminal.
    n2k.ReadMasterUntil([](const std::string&) { return false; }, 0s);
    const std::string tag = reference < 0 ? "keel" : "surface";
    // Three seconds of sentences (the second's set each second), read at the far end.
    std::string sentences;
    for (int i = 0; i < 3; ++i) {
      m.SendPass(now += 1);
      sentences += n0183.ReadMasterUntil(
          [](const std::string& s) {
            const size_t mwv = s.rfind("$WIMWV");
            return mwv != std::string::npos && s.find("\r\n", mwv) != std::string::npos;
          },
          10s);
    }
    // The depth row sends once a second. The line may still hold depths sent with the former reference while
    // the readers above worked (many on a busy machine): read until two carry the new one (the offset, int16
    // in mm, at data bytes 5 and 6), so the last depth read is surely of the new reference.
    const auto offsetMm = static_cast<int16_t>(std::lround(reference * 1000));
    size_t depthFrames = 0;
    const std::string messages = n2k.ReadMasterUntil(
        [&](const std::string& all) {
          depthFrames = 0;
          for (const std::string& b : test::ParseGatewayFrames(all).Bodies)
            if (b.size() >= 20 && static_cast<uint8_t>(b[3]) == 0x0B && static_cast<uint8_t>(b[4]) == 0xF5 &&
                static_cast<uint8_t>(b[5]) == 0x01 &&
                static_cast<int16_t>(static_cast<uint8_t>(b[18]) | static_cast<uint8_t>(b[19]) << 8) == offsetMm)
              ++depthFrames;
          return depthFrames >= 2;
        },
        20s);
    ASSERT_GE(depthFrames, 2u);

    const json s = ReadSentences(sentences, tag);
    const json n = ReadMessages(messages, tag);
    ASSERT_TRUE(s.contains("DPT") && s.contains("MWV") && s.contains("MWD")) << s.dump();
    ASSERT_TRUE(n.contains("128267") && n.contains("130306") && n.contains("127250")) << n.dump();

    // Depth: below the transducer and the offset alike on both buses; the depth at the reference is the cell's.
    const json& dpt = s["DPT"];
    const json& pgn = n["128267"];
    EXPECT_NEAR(dpt["depth"].get<double>(), 10 - reference, 0.05) << dpt.dump();
    EXPECT_NEAR(dpt["offset"].get<double>(), reference, 0.05) << dpt.dump();
    EXPECT_NEAR(pgn["depth"].get<double>(), dpt["depth"].get<double>(), 0.05) << pgn.dump() << dpt.dump();
    EXPECT_NEAR(pgn["offset"].get<double>(), dpt["offset"].get<double>(), 0.05) << pgn.dump() << dpt.dump();
    EXPECT_NEAR(dpt["depth"].get<double>() + dpt["offset"].get<double>(), 10, 0.05);
    EXPECT_NEAR(pgn["depth"].get<double>() + pgn["offset"].get<double>(), 10, 0.01);

    // Wind: MWV "T" is off the bow, MWD the direction; the true wind message's direction less the heading
    // message's heading is the same angle.
    const json& mwv = s["MWV"];
    EXPECT_EQ(mwv["reference"], "T");
    EXPECT_EQ(mwv["status"], "A");
    EXPECT_NEAR(mwv["angle"].get<double>(), 89, 0.05) << mwv.dump();
    EXPECT_NEAR(mwv["speed"].get<double>(), 10, 0.05);
    EXPECT_EQ(mwv["units"], "M");
    EXPECT_NEAR(s["MWD"]["direction"].get<double>(), 247, 0.05) << s["MWD"].dump();
    const double windDirection = ToDeg(n["130306"]["windAngle"].get<double>());
    const double heading = ToDeg(n["127250"]["heading"].get<double>());
    EXPECT_NEAR(windDirection, 247, 0.01) << n["130306"].dump();
    EXPECT_NEAR(AngleDiff(windDirection - heading, mwv["angle"].get<double>()), 0, 0.1)
        << n["130306"].dump() << n["127250"].dump();
  }
  EXPECT_FALSE(m.ActionRunExecute(false, now + 1));
  m.Shutdown();
}

}  // namespace
}  // namespace depth_wind_buses_test
}  // namespace tidewell
