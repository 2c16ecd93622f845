// The independent check of the gateway log loader: canboatjs's own Actisense reader and decoder read the same
// ".ebl" file, and must find as many messages of each PGN as our store holds, with the same field values.

#include "node/ebl_log.h"

#include "node/tests/n2k_node_test_support.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// Builds one log of gateway frames in memory, writes it to a file and has two independent decoders
// read it: LoadEBL into a message store, and canboatjs through a node script that writes JSON. The
// messages are compared first as counts per PGN and then one by one in file order, so both sides
// must keep that order. The values change from step to step, so that a shifted or repeated message
// shows up as a wrong value.
std::string Frame(const TN2kMessage& m) {
  const auto body = m.Body();
  return test::FrameGatewayBody(std::string(reinterpret_cast<const char*>(body.data()), body.size()));
}

std::shared_ptr<TN2kMessage> Start(uint8_t source, uint8_t priority, uint32_t pgn) {
  auto m = std::make_shared<TN2kMessage>("N2k in");
  m->StartMsg(source, 255, priority, static_cast<int32_t>(pgn));
  return m;
}

// A log of gateway frames of four PGNs with changing values (DLEs among them).
std::string MakeLog() {
  // The 400 steps give 400 headings, 200 winds (even steps), 80 positions (every fifth) and 8
  // product messages (every fiftieth).
  std::string log;
  for (int i = 0; i < 400; ++i) {
    auto heading = Start(static_cast<uint8_t>(10 + i % 3), 2, 127250);
    // SIDs 253 and 254 are read differently by the two decoders (a number here, "not available" there).
    heading->AddByte(static_cast<uint8_t>(i % 250));
    // The last step gives 0.0157 * 399 = 6.264 rad, just under a full turn and within what two
    // bytes hold at 0.0001.
    heading->Add2ByteUDouble(0.0157 * i, 0.0001);
    heading->Add2ByteDouble(0, 0.0001, false);
    heading->Add2ByteDouble(-0.05, 0.0001);
    heading->AddByte(0xFC);
    heading->EndMsg();
    log += Frame(*heading);
    if (i % 2 == 0) {
      auto wind = Start(16, 2, 130306);
      wind->AddByte(static_cast<uint8_t>(i % 250));
      wind->Add2ByteUDouble(0.25 * (i % 80), 0.01);
      wind->Add2ByteUDouble(0.0161 * (i % 390), 0.0001);
      wind->AddByte(0xFA);
      wind->Add2ByteUInt(0xFFFF);
      wind->EndMsg();
      log += Frame(*wind);
    }
    if (i % 5 == 0) {
      auto position = Start(16, 2, 129025);
      position->Add4ByteDouble(60.1 + i * 1e-4, 1e-7);
      position->Add4ByteDouble(-24.9 - i * 1e-4, 1e-7);
      position->EndMsg();
      log += Frame(*position);
    }
    if (i % 50 == 0) {
      auto product = Start(16, 6, 126996);
      product->Add2ByteUInt(2100);
      // Up to step 250 the high byte is 0x10, the DLE value, which framing has to double; step 50
      // gives 0x1032.
      product->Add2ByteUInt(static_cast<uint16_t>(0x1000 + i));
      product->AddStr("Model " + std::to_string(i), 32);
      product->AddStr("1.0." + std::to_string(i), 32);
      product->AddStr("A", 32);
      product->AddStr("0042", 32);
      product->AddByte(1);
      product->AddByte(16);
      product->EndMsg();
      log += Frame(*product);
    }
  }
  return log;
}

TEST(EBLCanboatCheck, CanboatFindsTheSameMessagesAndValuesInTheSameFile) {
  test::InitN2kTables();
  const auto modules = test::FindPeerModules();
  if (!modules) TW_PEER_MISSING() << "npm peers @canboat/canboatjs not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";

  test::TempDir dir;
  const fs::path file = dir.Write("log.ebl", MakeLog());
  TRawMessages store{100000};
  LoadEBL(file.string(), store, nullptr);

  const fs::path output = dir / "decoded.json";
  std::string command = test::NodeCommand();
  // The order matters: script, module folder, log to read, JSON to write. Each is quoted, since
  // the command passes through a shell.
  for (const fs::path& a : {test::SourceDir() / "node/tests/canboat_actisense_decode.js", *modules, file, output})
    command += ' ' + test::ShellQuoted(a);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto decoded = nlohmann::json::parse(test::TempDir::Read(output));

  std::map<int, int> ours, theirs;
  std::vector<TN2kMessagePtr> messages;
  for (int64_t i = 0; i < store.Total(); ++i) {
    auto m = std::dynamic_pointer_cast<TN2kMessage>(store.GetMessage(i));
    ASSERT_TRUE(m);
    messages.push_back(m);
    ++ours[static_cast<int>(m->PGN())];
  }
  // An entry without a PGN is counted under 0, where it makes the two maps differ instead of
  // vanishing.
  for (const auto& d : decoded) ++theirs[d.value("pgn", 0)];
  EXPECT_EQ(ours, theirs);
  // Keeps two equally empty results from passing as agreement.
  EXPECT_EQ(ours[127250], 400);
  // Stops the test on a difference, because the loop below uses one index for both lists.
  ASSERT_EQ(messages.size(), decoded.size());

  // Field by field, in file order.
  // Our values are in SI units: positions in radians where canboatjs gives degrees.
  constexpr double Deg = 180 / M_PI;
  // Pairs our field number with the canboatjs field name. Our value is multiplied by scale before
  // the comparison; whole numbers must match exactly, and positions may differ by 1e-7 degrees,
  // one step of their stored resolution.
  struct Field {
    uint32_t pgn;
    uint32_t ours;
    const char* theirs;
    double scale;
    double tolerance;
  } const fields[] = {
      {127250, 1, "sid", 1, 0},
      {127250, 2, "heading", 1, 1e-9},
      {127250, 4, "variation", 1, 1e-9},
      {130306, 2, "windSpeed", 1, 1e-9},
      {130306, 3, "windAngle", 1, 1e-9},
      {129025, 1, "latitude", Deg, 1e-7},
      {129025, 2, "longitude", Deg, 1e-7},
      {126996, 2, "productCode", 1, 0},
      {126996, 8, "loadEquivalency", 1, 0},
  };
  size_t compared = 0;
  for (size_t i = 0; i < messages.size(); ++i) {
    const TN2kMessage& m = *messages[i];
    const auto& d = decoded[i];
    ASSERT_EQ(d["pgn"], m.PGN()) << i;
    EXPECT_EQ(d["src"], m.Source()) << i;
    for (const auto& f : fields) {
      if (f.pgn != m.PGN()) continue;
      // Must come before the lookup: indexing a constant JSON object with a key it lacks is
      // undefined.
      ASSERT_TRUE(d["fields"].contains(f.theirs)) << d.dump();
      // What canboatjs reports as null must be "not available" on our side too, and it counts as a
      // comparison.
      if (d["fields"][f.theirs].is_null()) {
        EXPECT_EQ(m.GetFieldValue(f.ours), N2kDoubleNA) << f.pgn << " " << f.theirs << " #" << i;
        ++compared;
        continue;
      }
      ASSERT_TRUE(d["fields"][f.theirs].is_number()) << d.dump();
      EXPECT_NEAR(m.GetFieldValue(f.ours) * f.scale, d["fields"][f.theirs].get<double>(), f.tolerance)
          << f.pgn << " " << f.theirs << " #" << i;
      ++compared;
    }
    if (m.PGN() == 126996) {
      EXPECT_EQ(m.GetFieldAsStr(3), d["fields"]["modelId"].get<std::string>());
      EXPECT_EQ(m.GetFieldAsStr(4), d["fields"]["softwareVersionCode"].get<std::string>());
    }
  }
  // With every field present the sum is 400 * 3 + 200 * 2 + 80 * 2 + 8 * 2 = 1776. The limit
  // catches a run in which the PGN filter skipped most fields.
  EXPECT_GT(compared, 1500u);
}

}  // namespace
}  // namespace tidewell
