// Playing a recorded store onto the NMEA 2000 port, read at the far end of a pseudo-terminal: every message goes
// out as the program's own sends do on that port (a gateway takes the send layout without source and time, a
// simulator box the layout with them), whatever layout it was recorded in, and the program's own notes (the
// fast-packet gap report) never reach the wire.

#include "node/playback.h"

#include "node/ebl_log.h"
#include "node/io_wiring.h"
#include "node/tests/canboat_capture.h"
#include "node/tests/n2k_node_test_support.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>

namespace tidewell {
namespace playback_port_test {
namespace {

using namespace std::chrono_literals;
using test::FromHex;
using test::GatewayBody93;
using test::GatewayPeer;
using test::PtyPair;
using test::WaitUntil;
using ::testing::ElementsAreArray;

std::string Hex(std::string_view bytes) {
  std::string out;
  char b[4];
  for (const char c : bytes) {
    std::snprintf(b, sizeof b, "%02X", static_cast<unsigned>(static_cast<uint8_t>(c)));
    out += b;
  }
  return out;
}

// A body the peer received, read by its own layout: "priority PGN source>destination data", the source "-" in
// the layout without one, a raw CAN frame as "raw CAN id data"; "bad" for a body that is neither layout or
// whose data length byte disagrees with its data.
std::string Seen(const std::string& b) {
  auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(b[i])); };
  if (b.size() < 8 || (u(0) != 0x93 && u(0) != 0x94)) return "bad " + Hex(b);
  const bool withSource = u(0) == 0x93;
  const size_t header = withSource ? 13 : 8;
  if (b.size() < header || u(1) != b.size() - 2 || u(header - 1) != b.size() - header) return "bad " + Hex(b);
  const std::string data = Hex(b.substr(header));
  char text[64];
  if (u(2) & 0x20) {
    std::snprintf(text, sizeof text, "raw %08X ", u(3) | u(4) << 8 | u(5) << 16 | u(6) << 24);
    return text + data;
  }
  const std::string source = withSource ? std::to_string(u(7)) : "-";
  std::snprintf(text, sizeof text, "%u %u %s>%u ", u(2), u(3) | u(4) << 8 | u(5) << 16, source.c_str(), u(6));
  return text + data;
}

const std::string HeadingData = FromHex("01 39 30 FF 7F 0C FE FC");
const std::string WindData = FromHex("00 26 02 AE 1E FA FF FF");
const std::string SystemTimeData = FromHex("FF F0 10 4A 00 00 00 00");
// 20 bytes: three CAN frames.
const std::string ProductPayload = FromHex("34 08 D2 04 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50");
const uint32_t ProductCanId = test::CanId(6, 126996, 33);

struct PortCase {
  const char* name;
  uint8_t commandByte;
  std::vector<std::string> expected;
};

class PlaybackPortTest : public ::testing::TestWithParam<PortCase> {
 protected:
  void SetUp() override {
    test::InitN2kTables();
    ASSERT_TRUE(test::OpenCanboatGatewayPort(pty, error)) << error;
    N2kMsgCommandByte = GetParam().commandByte;
  }
  void TearDown() override {
    playback.Stop();
    playback.SetMessages(nullptr);
    RunActive = false;
    FreeProtocolHandlers();
    N2kMsgCommandByte = ActisenseN2kMsgReceived;
  }

  // What a user plays: a gateway log from the bus (a fast packet among its messages lost a frame, so its
  // frames stay raw beside the program's gap report), and a message the program itself had sent to a gateway
  // and recorded.
  void LoadRecording() {
    const auto frames = test::FastPacketFrames(4, ProductPayload);
    ASSERT_EQ(frames.size(), 3u);
    std::string log;
    log += test::FrameGatewayBody(GatewayBody93(2, 127250, 255, 35, 100, HeadingData));
    log += test::FrameGatewayBody(GatewayBody93(6, 59904, 17, 35, 101, FromHex("00 EE 00")));
    log += test::FrameGatewayBody(test::RawCanBody(ProductCanId, 102, frames[0]));
    log += test::FrameGatewayBody(test::RawCanBody(ProductCanId, 103, frames[2]));
    log += test::FrameGatewayBody(GatewayBody93(2, 130306, 255, 36, 104, WindData));
    LoadEBLFile(dir.Write("recorded.ebl", log).string(), store, nullptr);
    const std::string sent = test::GatewayBody94(3, 126992, 255, SystemTimeData);
    TSourceTimeOffset offset;
    store.AddMessage(std::make_shared<TN2kMessage>(
        "N2k out", offset, UtcNow(), std::span(reinterpret_cast<const uint8_t*>(sent.data()), sent.size()),
        static_cast<int32_t>(sent.size())));
  }

  test::FakeClock& clock = test::MessageTestClock();
  test::TempDir dir;
  PtyPair pty;
  std::string error;
  TRawMessages store{100};
  TPlayback playback{2ms};
};

TEST_P(PlaybackPortTest, EachRecordedMessageGoesOutInThePortsSendLayoutAndNoInternalOne) {
  LoadRecording();
  ASSERT_TRUE(WaitUntil([&] { return store.Count() == 7; })) << store.Count();
  const PortCase& c = GetParam();
  RunActive = true;
  playback.SetMessages(&store);
  playback.Play();
  clock.Advance(1);
  ASSERT_TRUE(WaitUntil([&] { return !playback.Playing(); }));
  GatewayPeer peer(pty);
  // Every frame sent (the port writes on its own thread, late on a busy machine), then a little longer, to show
  // that nothing else follows.
  peer.ReadFrames(c.expected.size());
  const std::vector<std::string> bodies = peer.ReadFrames(c.expected.size() + 1, 300ms);
  std::vector<std::string> seen;
  for (const auto& b : bodies) seen.push_back(Seen(b));
  EXPECT_THAT(seen, ElementsAreArray(c.expected));
  const auto parsed = test::ParseGatewayFrames(peer.Received());
  EXPECT_EQ(parsed.BadChecksums + parsed.FramingErrors, 0);

  if (c.commandByte != ActisenseN2kMsgReceived) return;
  // canboatjs reads the box's layout: the messages it decodes are the recorded ones.
  const auto modules = test::FindPeerModules();
  if (!modules) TW_PEER_MISSING() << "npm peers @canboat/canboatjs not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";
  std::string messages;
  for (const auto& b : bodies)
    if (b.size() > 2 && (static_cast<uint8_t>(b[2]) & 0x20) == 0) messages += test::FrameGatewayBody(b);
  const auto decoded = test::CanboatDecodeCapture(messages, *modules, error);
  ASSERT_TRUE(decoded) << error;
  std::vector<std::string> headers;
  for (const auto& d : *decoded) {
    ASSERT_FALSE(d.contains("error")) << d.dump();
    headers.push_back(std::to_string(d["prio"].get<int>()) + " " + std::to_string(d["pgn"].get<int>()) + " " +
                      std::to_string(d["src"].get<int>()) + ">" + std::to_string(d["dst"].get<int>()));
  }
  EXPECT_THAT(headers, ElementsAreArray({"2 127250 35>255", "6 59904 35>17", "2 130306 36>255", "3 126992 255>255"}));
  EXPECT_NEAR((*decoded)[2]["fields"]["windSpeed"].get<double>(), 5.5, 1e-9) << (*decoded)[2].dump();
}

std::string Raw(uint32_t id, const std::string& data) {
  char text[16];
  std::snprintf(text, sizeof text, "raw %08X ", id);
  return text + Hex(data);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, PlaybackPortTest,
    ::testing::Values(PortCase{"Gateway",
                               ActisenseN2kMsgSend,
                               {"2 127250 ->255 " + Hex(HeadingData), "6 59904 ->17 00EE00",
                                Raw(ProductCanId, test::FastPacketFrames(4, ProductPayload)[0]),
                                Raw(ProductCanId, test::FastPacketFrames(4, ProductPayload)[2]),
                                "2 130306 ->255 " + Hex(WindData), "3 126992 ->255 " + Hex(SystemTimeData)}},
                      PortCase{"SimulatorBox",
                               ActisenseN2kMsgReceived,
                               {"2 127250 35>255 " + Hex(HeadingData), "6 59904 35>17 00EE00",
                                Raw(ProductCanId, test::FastPacketFrames(4, ProductPayload)[0]),
                                Raw(ProductCanId, test::FastPacketFrames(4, ProductPayload)[2]),
                                "2 130306 36>255 " + Hex(WindData), "3 126992 255>255 " + Hex(SystemTimeData)}}),
    [](const ::testing::TestParamInfo<PortCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace playback_port_test
}  // namespace tidewell
