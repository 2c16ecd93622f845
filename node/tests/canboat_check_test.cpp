// The independent check of what the program puts on a gateway port: the bytes captured at the far end of a
// pseudo-terminal are read by canboatjs's own Actisense reader and decoder, which must find the PGNs,
// addresses and field values that were sent.

#include "messages/n2k_message.h"
#include "node/io_wiring.h"
#include "node/tests/canboat_capture.h"
#include "testsupport/peer_skip.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using test::GatewayPeer;
using test::PtyPair;

// Opens a message with its header. The caller adds the fields in wire order, closes it with EndMsg
// and then sends it, since the message is not complete before that.
TN2kMessagePtr Start(uint8_t source, uint8_t destination, uint8_t priority, uint32_t pgn) {
  auto m = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  m->StartMsg(source, destination, priority, pgn);
  return m;
}

// Sends five messages and then checks the decoded ones by position, so the tables below must
// follow the order of sending: heading 0, wind 1, position 2, product information 3, ISO request
// 4.
TEST(CanboatCheck, CanboatReadsWhatTheGatewayPortSends) {
  const auto modules = test::FindPeerModules();
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";

  // canboatjs reads the received-message layout, the one a simulator box port uses.
  PtyPair pty;
  std::string error;
  ASSERT_TRUE(test::OpenCanboatGatewayPort(pty, error)) << error;

  // The raw values are the numbers divided by their resolution: 1.2345 / 0.0001 = 12345 and -0.05
  // / 0.0001 = -500. The false marks the deviation as not available, which must come back as null.
  // In 0xFC the low two bits are the reference 0 and the six reserved bits are ones.
  auto heading = Start(100, 255, 2, 127250);
  heading->AddByte(1);
  heading->Add2ByteUDouble(1.2345, 0.0001);
  heading->Add2ByteDouble(0, 0.0001, false);
  heading->Add2ByteDouble(-0.05, 0.0001);
  heading->AddByte(0xFC);
  heading->EndMsg();
  SendN2kMessage(heading);

  // In 0xFA the low three bits hold the reference 2 and the upper five are ones. The closing
  // 0xFFFF fills the reserved bytes up to 8.
  auto wind = Start(101, 255, 2, 130306);
  wind->AddByte(0);
  wind->Add2ByteUDouble(5.5, 0.01);
  wind->Add2ByteUDouble(0.7854, 0.0001);
  wind->AddByte(0xFA);
  wind->Add2ByteUInt(0xFFFF);
  wind->EndMsg();
  SendN2kMessage(wind);

  // At 1e-7 degrees a step, the latitude is stored as 601234560 and the longitude as -249876540,
  // which also checks a negative 32-bit value.
  auto position = Start(102, 255, 2, 129025);
  position->Add4ByteDouble(60.123456, 1e-7);
  position->Add4ByteDouble(-24.987654, 1e-7);
  position->EndMsg();
  SendN2kMessage(position);

  // A fast packet of 134 bytes with DLEs inside, which the frame doubles.
  auto product = Start(100, 255, 6, 126996);
  // 2100 is read back as version 2.1. The length adds up as 2 + 2 + 4 x 32 + 1 + 1 = 134.
  product->Add2ByteUInt(2100);
  // Both bytes of 0x1010 are DLE (0x10), and so is the load equivalency of 16 in the last byte.
  product->Add2ByteUInt(0x1010);
  product->AddStr("Tidewell Sim", 32);
  product->AddStr("1.0.0", 32);
  product->AddStr("A", 32);
  product->AddStr("0042", 32);
  product->AddByte(1);
  product->AddByte(16);
  product->EndMsg();
  SendN2kMessage(product);

  // The one message here with a destination other than 255, so the address byte is checked as
  // well.
  SendISORequest(100, 35, 60928);

  GatewayPeer peer(pty);
  // Waits for all five frames before the handlers are freed; the capture is decoded after that.
  ASSERT_EQ(peer.ReadFrames(5).size(), 5u);
  FreeProtocolHandlers();

  const auto decodedOr = test::CanboatDecodeCapture(peer.Received(), *modules, error);
  ASSERT_TRUE(decodedOr) << error;
  const nlohmann::json& decoded = *decodedOr;
  ASSERT_EQ(decoded.size(), 5u) << decoded.dump();

  struct Header {
    int pgn, src, dst, prio;
  } headers[] = {
      {127250, 100, 255, 2}, {130306, 101, 255, 2}, {129025, 102, 255, 2}, {126996, 100, 255, 6}, {59904, 100, 35, 6}};
  for (size_t i = 0; i < 5; ++i) {
    const auto& d = decoded[i];
    ASSERT_FALSE(d.contains("error")) << d.dump();
    EXPECT_EQ(d["pgn"], headers[i].pgn) << d.dump();
    EXPECT_EQ(d["src"], headers[i].src) << d.dump();
    EXPECT_EQ(d["dst"], headers[i].dst) << d.dump();
    EXPECT_EQ(d["prio"], headers[i].prio) << d.dump();
  }
  // Whole numbers must match exactly. The 1e-9 for the others is far below the finest step sent,
  // 1e-7, so a raw value off by one would still fail.
  struct Number {
    size_t message;
    const char* field;
    double value;
    double tolerance;
  } numbers[] = {
      {0, "sid", 1, 0},
      {0, "heading", 1.2345, 1e-9},
      {0, "variation", -0.05, 1e-9},
      {0, "reference", 0, 0},
      {1, "windSpeed", 5.5, 1e-9},
      {1, "windAngle", 0.7854, 1e-9},
      {1, "reference", 2, 0},
      {2, "latitude", 60.123456, 1e-9},
      {2, "longitude", -24.987654, 1e-9},
      {3, "nmea2000Version", 2.1, 1e-9},
      {3, "productCode", 0x1010, 0},
      {3, "certificationLevel", 1, 0},
      {3, "loadEquivalency", 16, 0},
      {4, "pgn", 60928, 0},
  };
  for (const auto& n : numbers) {
    const auto& f = decoded[n.message]["fields"];
    // Checked before the value is read: f is const, where indexing a missing key is not allowed,
    // and get<double> throws on a null.
    ASSERT_TRUE(f.contains(n.field) && f[n.field].is_number()) << n.field << " in " << f.dump();
    EXPECT_NEAR(f[n.field].get<double>(), n.value, n.tolerance) << n.field;
  }
  EXPECT_TRUE(decoded[0]["fields"]["deviation"].is_null());
  struct Text {
    const char* field;
    const char* value;
  } texts[] = {{"modelId", "Tidewell Sim"},
               {"softwareVersionCode", "1.0.0"},
               {"modelVersion", "A"},
               {"modelSerialCode", "0042"}};
  // The texts were sent in fields 32 bytes wide, so equality also shows that the padding is gone
  // after decoding.
  for (const auto& t : texts) EXPECT_EQ(decoded[3]["fields"][t.field], t.value) << decoded[3].dump();
}

}  // namespace
}  // namespace tidewell
