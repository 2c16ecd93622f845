// The independent check of what the alert handler and the "Any message" text send: the bytes at the far end of
// a pseudo-terminal are read by canboatjs's Actisense reader and decoder (canboat_actisense_decode.js).

#include "messages/n2k_message.h"
#include "node/alert_windows.h"
#include "node/group_function_commands.h"
#include "node/io_wiring.h"
#include "node/n2k_any_message.h"
#include "node/tests/alert_test_support.h"
#include "node/tests/canboat_capture.h"
#include "node/tests/n2k_node_test_support.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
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

// Gives an alert from source 35 whose 28 bytes are written out by hand, so the expected values
// further down can be read off them. Multi-byte fields are low byte first: 0x34, 0x12 is alert id
// 0x1234, and 8 down to 1 is the NAME 0x0102030405060708. The first byte packs two fields, type 2
// in the low half and category 1 in the high half; 0x21 packs trigger 1 and threshold 2 the same
// way.
TN2kMessagePtr SampleAlert() {
  auto m = std::make_shared<TN2kMessage>("test", 300);
  m->StartMsg(35, 255, 2, static_cast<int32_t>(N2kPGNAlert));
  const uint8_t data[] = {0x12, 5, 6, 0x34, 0x12, 8, 7, 6, 5, 4, 3, 2, 1, 3, 4, 7, 0x18,
                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x21, 9, 2};
  for (uint8_t b : data) m->AddByte(b);
  m->EndMsg();
  return m;
}

// Sends two messages built from one alert and two typed as text through the port, then compares
// what canboatjs makes of them. The decoded messages are picked by index, so the order of the
// sends has to match the headers table and the field checks.
TEST(AlertAnyMessageCanboat, CanboatDecodesWhatWeSend) {
  test::InitN2kTables();
  const auto modules = test::FindPeerModules();
  // modules is dereferenced when the capture is decoded, so a missing package has to be dealt with
  // before that.
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";

  PtyPair pty;
  std::string error;
  ASSERT_TRUE(test::OpenCanboatGatewayPort(pty, error)) << error;

  const TN2kMessagePtr alert = SampleAlert();
  // 50 becomes the response's source address and the 64-bit value its acknowledging NAME; both are
  // looked for again after decoding.
  SendN2kMessage(BuildAlertResponse(*alert, 50, 0xA0A1A2A3A4A5A6A7ull, TAlertCommand::TemporarySilence));
  SendN2kMessage(BuildAlertTextRequest(*alert, 50));
  // One block holds both ways to type a message: a header line followed by a data line, and a
  // single line with a raw identifier. 18EAFFFE splits into priority 6, PGN 0xEA00 (59904),
  // destination 0xFF (255) and source 0xFE (254), which is the last row of headers.
  const auto typed = ParseAnyMessageBlock(
      SplitAnyMessageLines("pgn:127250, source:13, pri:2\n01 39 30 FF 7F FF 7F FC\nid:18EAFFFE 00 EE 00\n"), 0, {});
  ASSERT_EQ(typed.size(), 2u);
  for (const auto& t : typed) SendN2kMessage(BuildAnyMessage(t, false));

  GatewayPeer peer(pty);
  // A gateway frame holds a whole message however long it is: the alert response exceeds the eight
  // data bytes of one CAN frame, yet four sends must give exactly four frames.
  ASSERT_EQ(peer.ReadFrames(4).size(), 4u);
  FreeProtocolHandlers();

  const auto decodedOr = test::CanboatDecodeCapture(peer.Received(), *modules, error);
  ASSERT_TRUE(decodedOr) << error;
  const nlohmann::json& decoded = *decodedOr;
  ASSERT_EQ(decoded.size(), 4u) << decoded.dump();
  struct Header {
    int pgn, src, dst, prio;
  } headers[] = {{126984, 50, 255, 2}, {126208, 50, 35, 3}, {127250, 13, 22, 2}, {59904, 254, 255, 6}};
  for (size_t i = 0; i < 4; ++i) {
    const auto& d = decoded[i];
    // This stops the test instead of going on, because reading an absent key of a const JSON
    // object is undefined in nlohmann::json.
    ASSERT_FALSE(d.contains("error")) << d.dump();
    EXPECT_EQ(d["pgn"], headers[i].pgn) << d.dump();
    EXPECT_EQ(d["src"], headers[i].src) << d.dump();
    EXPECT_EQ(d["dst"], headers[i].dst) << d.dump();
    EXPECT_EQ(d["prio"], headers[i].prio) << d.dump();
  }
  // The NAMEs come back as doubles; the small fields are exact.
  const auto& response = decoded[0]["fields"];
  // The alert's own identity must come back unchanged in the response; only responseCommand is
  // new, with 1 for TemporarySilence.
  const std::pair<const char*, int> responseFields[] = {
      {"alertType", 2},          {"alertCategory", 1},       {"alertSystem", 5},
      {"alertSubSystem", 6},     {"alertId", 0x1234},        {"dataSourceInstance", 3},
      {"dataSourceIndexSource", 4}, {"alertOccurrenceNumber", 7}, {"responseCommand", 1}};
  for (const auto& [name, value] : responseFields) EXPECT_EQ(response[name], value) << name << response.dump();
  // A double has 53 significant bits, so a 64-bit NAME is rounded. Near this value neighbouring
  // doubles lie 16 apart, and near the acknowledging NAME below 2048 apart, so 1e4 covers the
  // rounding of both.
  EXPECT_NEAR(response["dataSourceNetworkIdName"].get<double>(), static_cast<double>(0x0102030405060708ull), 1e4);
  EXPECT_NEAR(response["acknowledgeSourceNetworkIdName"].get<double>(), static_cast<double>(0xA0A1A2A3A4A5A6A7ull),
              1e4);

  const auto& request = decoded[1]["fields"];
  EXPECT_EQ(request["functionCode"], "Request");
  EXPECT_EQ(request["pgn"], 126985);
  // No interval or offset was asked for, and canboatjs reports such fields as null.
  EXPECT_TRUE(request["transmissionInterval"].is_null());
  EXPECT_TRUE(request["transmissionIntervalOffset"].is_null());
  // The count is asserted first because the loop indexes the list without a bounds check.
  ASSERT_EQ(request["numberOfParameters"], 8);
  // The pairs carry the alert's identity from field 2 (category) to field 9 (occurrence number),
  // so entry i belongs to parameter i + 2. Parameter 6 is the NAME, which the loop skips and the
  // check after it compares with a tolerance; entry 4 of this array is therefore never compared.
  const int pairValues[] = {1, 5, 6, 0x1234, 0, 3, 4, 7};
  for (int i = 0; i < 8; ++i) {
    const auto& pair = request["list"][static_cast<size_t>(i)];
    EXPECT_EQ(pair["parameter"], i + 2) << pair.dump();
    if (i + 2 != 6) {
      EXPECT_EQ(pair["value"], pairValues[i]) << pair.dump();
    }
  }
  EXPECT_NEAR(request["list"][4]["value"].get<double>(), static_cast<double>(0x0102030405060708ull), 1e4);

  // Bytes 39 30 are 0x3039 = 12345 in steps of 0.0001 rad, which gives 1.2345.
  EXPECT_NEAR(decoded[2]["fields"]["heading"].get<double>(), 1.2345, 1e-9);
  EXPECT_EQ(decoded[2]["fields"]["sid"], 1);
  // The typed data 00 EE 00, low byte first, is 0x00EE00 = 60928, the PGN being requested.
  EXPECT_EQ(decoded[3]["fields"]["pgn"], 60928);
}

// An alert and its alert text as canboatjs builds them: the window takes the text and the location, and the
// text of a later alert text replaces them (a description of any length puts the location where it ends).
TEST(AlertAnyMessageCanboat, AnAlertTextCanboatBuildsReachesTheWindow) {
  test::InitN2kTables();
  const auto modules = test::FindPeerModules();
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";
  // A source NAME a JSON number holds exactly.
  const nlohmann::json identity = {
      {"alertType", 2},          {"alertCategory", 1},         {"alertSystem", 5},
      {"alertSubSystem", 6},     {"alertId", 0x1234},          {"dataSourceNetworkIdName", 0x10101010101070ull},
      {"dataSourceInstance", 3}, {"dataSourceIndexSource", 4}, {"alertOccurrenceNumber", 7}};
  nlohmann::json alert = identity;
  alert.update({{"temporarySilenceStatus", 0},
                {"acknowledgeStatus", 0},
                {"escalationStatus", 0},
                {"temporarySilenceSupport", 1},
                {"acknowledgeSupport", 1},
                {"escalationSupport", 0},
                {"acknowledgeSourceNetworkIdName", 0},
                {"triggerCondition", 1},
                {"thresholdStatus", 2},
                {"alertPriority", 9},
                {"alertState", 2}});
  const auto text = [&](const char* description, const char* location) {
    nlohmann::json t = identity;
    t.update({{"languageId", 0}, {"alertTextDescription", description}, {"alertLocationTextDescription", location}});
    return nlohmann::json{{"pgn", 126985}, {"fields", t}};
  };
  // The payloads come back in this order: the alert, then the two texts. "Fire" is six characters
  // shorter than "Bilge high", so the second location starts earlier in the data and a fixed
  // offset would misread it.
  const nlohmann::json messages = {
      {{"pgn", 126983}, {"fields", alert}}, text("Bilge high", "Engine room"), text("Fire", "Galley, port side")};
  std::string error;
  const auto payloads = test::CanboatEncodePayloads(messages, *modules, error);
  ASSERT_TRUE(payloads) << error;
  ASSERT_EQ(payloads->size(), 3u);
  // Wraps an encoded payload as a received message. The cast keeps bytes of 0x80 and above from
  // turning negative where char is signed.
  const auto message = [&](uint32_t pgn, const std::string& data) {
    auto m = std::make_shared<TN2kMessage>("test", 300);
    m->StartMsg(35, 255, 2, static_cast<int32_t>(pgn));
    for (const char c : data) m->AddByte(static_cast<uint8_t>(c));
    m->EndMsg();
    return m;
  };
  TAlertWindowState window(message(126983, (*payloads)[0]));
  ASSERT_TRUE(window.HandleAlertText(*message(126985, (*payloads)[1])));
  test::FakeNode node;
  TAlertWindowState::TUpdate u = window.Update(node);
  EXPECT_EQ(u.Text, "Bilge high");
  EXPECT_EQ(u.Location, "Engine room");
  // Both parts differ from the first text, so a description or location left over from it would
  // show up in the next update.
  ASSERT_TRUE(window.HandleAlertText(*message(126985, (*payloads)[2])));
  u = window.Update(node);
  EXPECT_EQ(u.Text, "Fire");
  EXPECT_EQ(u.Location, "Galley, port side");
}

// canboatjs's own reading of 29-bit identifiers agrees with the "id:" split around the PDU1/PDU2 boundary.
TEST(AlertAnyMessageCanboat, CanboatSplitsIdsAsWeDo) {
  const auto modules = test::FindPeerModules();
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";
  // The pairs around the boundary differ in the PDU format byte. 0x0CEF1020 has 0xEF, so 0x10 is
  // the destination and the PGN is 0xEF00; 0x0CF01020 has 0xF0, so 0x10 belongs to the PGN,
  // 0xF010. 0x03EF0000 and 0x1FFFFFFF are the two with bit 25 set.
  const uint32_t ids[] = {0x18EAFFFE, 0x09F80102, 0x0CEF1020, 0x0CF01020, 0x1DEFFF05, 0x1DF00A05,
                          0x03EF0000, 0x1CEFAB01, 0x19ED1664, 0x0DF80503, 0x1FFFFFFF, 0x00000000};
  test::TempDir dir;
  // Node puts itself and the script in argv[0] and argv[1], so the module path is argv[2] and the
  // identifiers start at argv[3]. The results go to a file because std::system returns only a
  // status. Dumping the path as JSON gives a quoted and escaped JavaScript string.
  std::string script = "const c=require(process.argv[2]);const out=[];"
                       "for(const a of process.argv.slice(3))out.push(c.parseCanId(parseInt(a,16)));"
                       "require('fs').writeFileSync(" + nlohmann::json((dir / "ids.json").string()).dump() +
                       ",JSON.stringify(out));";
  const fs::path js = dir.Write("split.js", script);
  std::string command = test::NodeCommand() + " " + test::ShellQuoted(js) + " " +
                        test::ShellQuoted(*modules / "@canboat/canboatjs/dist/canId.js");
  for (uint32_t id : ids) {
    // A space, eight hex digits and the terminator take 10 of the 16 bytes.
    char hex[16];
    std::snprintf(hex, sizeof hex, " %08X", id);
    command += hex;
  }
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto theirs = nlohmann::json::parse(test::TempDir::Read(dir / "ids.json"));
  ASSERT_EQ(theirs.size(), std::size(ids));
  for (size_t i = 0; i < std::size(ids); ++i) {
    const TAnyMessageId ours = SplitAnyMessageId(ids[i]);
    const auto& t = theirs[i];
    SCOPED_TRACE(t.dump());
    EXPECT_EQ(t["prio"], ours.Priority);
    EXPECT_EQ(t["src"], ours.Source);
    EXPECT_EQ(t["dst"], ours.Destination);
    // Known difference: with the extended data page bit (25) set, canboatjs drops it from the PGN, the "id:"
    // split keeps bits 8-25 as written.
    if (ids[i] & (1u << 25)) {
      // Identifier bit 25 is PGN bit 17. For 0x03EF0000 our PGN is 0x3EF00 and canboatjs gives
      // 0x1EF00, so the mask removes that bit from ours; the next check makes sure it was there.
      EXPECT_EQ(t["pgn"], ours.PGN & 0x1FFFF);
      EXPECT_EQ(ours.PGN & 0x20000, 0x20000u);
    } else {
      EXPECT_EQ(t["pgn"], ours.PGN);
    }
  }
}

// What the commands window sends: a group function request and command with pairs from the definitions and by
// hand, the commanded address and an ISO request.
TEST(AlertAnyMessageCanboat, CanboatDecodesTheCommandsWindowsMessages) {
  test::InitN2kTables();
  const auto modules = test::FindPeerModules();
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";

  PtyPair pty;
  std::string error;
  ASSERT_TRUE(test::OpenCanboatGatewayPort(pty, error)) << error;

  // This pair takes its layout from the PGN definition, so Value is in the field's own unit and
  // 12.34 must come back as 12.34. The instance pair further down has no Header: it states its
  // width in Bytes, and its 7 is sent as it stands.
  TGroupFunctionPair speed;
  speed.Header = FindPGNHeaderByKey(128259);
  speed.Field = 2;
  speed.Value = 12.34;
  TGroupFunctionRequest r;
  r.PGN = 128259;
  r.Destination = 35;
  r.Interval = TGFChoice::UseValue;
  r.IntervalMs = 2000;
  r.Offset = TGFChoice::UseValue;
  r.OffsetMs = 500;
  SendN2kMessage(BuildGroupFunctionRequest(r, {speed}));
  TGroupFunctionPair instance;
  instance.Field = 1;
  instance.Bytes = 1;
  instance.Value = 7;
  TGroupFunctionCommand c;
  c.PGN = 128259;
  c.Priority = TGFChoice::UseValue;
  c.PriorityValue = 3;
  SendN2kMessage(BuildGroupFunctionCommand(c, {instance}));
  TN2kNameFields name;
  name.IndustryGroup = 4;
  name.DeviceFunction = 130;
  name.ManufacturerCode = 2046;
  name.UniqueNumber = 1;
  name.DeviceClass = 75;
  // 30 is the new address given to the device with this NAME. Each part of the NAME has a
  // different value, so two swapped fields would be noticed.
  SendN2kMessage(BuildCommandedAddress(100, name, 30, false));
  SendN2kMessage(BuildIsoRequest(100, 255, 126996));

  GatewayPeer peer(pty);
  ASSERT_EQ(peer.ReadFrames(4).size(), 4u);
  FreeProtocolHandlers();

  const auto decodedOr = test::CanboatDecodeCapture(peer.Received(), *modules, error);
  ASSERT_TRUE(decodedOr) << error;
  const nlohmann::json& decoded = *decodedOr;
  ASSERT_EQ(decoded.size(), 4u) << decoded.dump();
  SCOPED_TRACE(decoded.dump());
  for (const auto& d : decoded) ASSERT_FALSE(d.contains("error")) << d.dump();

  const auto& request = decoded[0]["fields"];
  EXPECT_EQ(decoded[0]["dst"], 35) << decoded[0].dump();
  EXPECT_EQ(request["functionCode"], "Request");
  EXPECT_EQ(request["pgn"], 128259);
  // Durations come back as clock texts.
  EXPECT_EQ(request["transmissionInterval"], "00:00:02");
  EXPECT_EQ(request["transmissionIntervalOffset"], "00:00:00.50000");
  ASSERT_EQ(request["numberOfParameters"], 1);
  EXPECT_EQ(request["list"][0]["parameter"], 2);
  EXPECT_NEAR(request["list"][0]["value"].get<double>(), 12.34, 1e-9) << request.dump();

  const auto& command_ = decoded[1]["fields"];
  EXPECT_EQ(command_["functionCode"], "Command");
  EXPECT_EQ(command_["pgn"], 128259);
  EXPECT_EQ(command_["priority"], 3) << command_.dump();
  ASSERT_EQ(command_["numberOfParameters"], 1);
  EXPECT_EQ(command_["list"][0]["parameter"], 1);
  EXPECT_EQ(command_["list"][0]["value"], 7);

  const auto& address = decoded[2]["fields"];
  EXPECT_EQ(decoded[2]["pgn"], 65240);
  EXPECT_EQ(address["uniqueNumber"], 1) << address.dump();
  EXPECT_EQ(address["deviceClass"], 75);
  EXPECT_EQ(address["deviceFunction"], 130);
  EXPECT_EQ(address["industryCode"], 4);
  EXPECT_EQ(address["manufacturerCode"], 2046);
  EXPECT_EQ(address["newSourceAddress"], 30);

  // 59904 is the request's own PGN, while the field inside names the PGN asked for, 126996.
  EXPECT_EQ(decoded[3]["pgn"], 59904);
  EXPECT_EQ(decoded[3]["fields"]["pgn"], 126996);
}

}  // namespace
}  // namespace tidewell
