// The simulated devices on a real pseudo-terminal, as Run starts them: forced claims from every device before
// anything else, answers to requests a gateway delivers, and (with the npm peers) what canboatjs reads of it
// all and how the devices react to claims and requests that canboatjs encoded.

#include "messages/message_clock.h"
#include "messages/n2k_message.h"
#include "node/io_wiring.h"
#include "node/n2k_message_sender.h"
#include "node/n2k_pgn_options_list.h"
#include "node/n2k_simulator_devices.h"
#include "node/receive_dispatch.h"
#include "node/receive_dispatcher.h"
#include "node/send_schedule.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FrameGatewayBody;
using test::FromHex;
using test::GatewayBody93;
using test::GatewayPeer;
using test::PtyPair;
using test::ToHex;
using test::WaitUntil;

// The six devices a new installation starts with.
std::string SixDevices() {
  // Sources run upwards from 100 in list order, and the claim test relies on that: it expects the
  // first six frames from 100, 101 and so on to 105. The canboatjs test also needs 106 to be free
  // for the device that loses its address.
  struct {
    int source;
    const char* model;
    int unique, cls, function;
  } rows[] = {{100, "GPS", 2097150, 60, 145},        {101, "Log", 2097149, 60, 135},
              {102, "Wind meter", 2097148, 85, 130}, {103, "outside environmental", 2097147, 85, 160},
              {104, "engine", 2097146, 50, 160},     {105, "fluid level", 2097145, 75, 150}};
  std::string xml = "<Devices>";
  for (const auto& r : rows) {
    // The unique number is written twice, as UniqueNumber for the NAME and as ModelSerialCode for
    // the product information, so device 102 must report the serial text "2097148". Changing an
    // attribute here also changes the bytes and decoded fields the tests compare.
    xml += "<Device Source=\"" + std::to_string(r.source) +
           "\" DefaultPriority=\"6\" RespondToRequests=\"1\" UseAddressClaiming=\"1\" SendDeviceInfo=\"0\" "
           "SendConfigurationInfo=\"0\" SendHeartbeat=\"1\"><DeviceInformation><UniqueNumber Value=\"" +
           std::to_string(r.unique) + "\"/><DeviceFunction Value=\"" + std::to_string(r.function) +
           "\"/><DeviceClass Value=\"" + std::to_string(r.cls) +
           "\"/><IndustryGroup Value=\"4\"/><ManufacturerCode Value=\"2045\"/></DeviceInformation>"
           "<ProductInformation><ModelSerialCode Value=\"" +
           std::to_string(r.unique) + "\"/><ProductCode Value=\"666\"/><ModelID Value=\"Tidewell " + r.model +
           "\"/><SWCode Value=\"1.17.1.312\"/><ModelVersion Value=\"1.17.0.0\"/><LoadEquivalency Value=\"1\"/>"
           "<N2kVersion Value=\"2100\"/><CertificationLevel Value=\"2\"/></ProductInformation></Device>";
  }
  return xml + "</Devices>";
}

// One message body without its framing and checksum. Byte 0 is the command, 1 the length, 2 the
// priority, 3 to 5 the PGN, 6 the destination, 7 the source, 8 to 11 the time stamp, 12 the data
// length, and the data starts at 13. The accessors index without checking, so the body must hold
// at least 13 bytes.
struct Body {
  std::string bytes;
  uint32_t PGN() const {
    // The PGN is stored low byte first: 00 EE 00 gives 0xEE00, which is 60928. The casts matter
    // where char is signed, because EE would otherwise extend to a negative int and spoil the
    // upper bits.
    return static_cast<uint8_t>(bytes[3]) | static_cast<uint8_t>(bytes[4]) << 8 | static_cast<uint8_t>(bytes[5]) << 16;
  }
  int Destination() const { return static_cast<uint8_t>(bytes[6]); }
  int Source() const { return static_cast<uint8_t>(bytes[7]); }
  size_t DataLen() const { return static_cast<uint8_t>(bytes[12]); }
  // The frame with the device time stamp replaced, for comparing whole frames.
  std::string FrameAtTime(uint32_t ms) const {
    // Works on a copy, so the recorded body keeps its real time stamp. The time goes in low byte
    // first: 16 becomes 10 00 00 00, and framing then doubles the 10, which is why the expected
    // claim frame shows 10 10 00 00 00.
    std::string b = bytes;
    for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<char>(ms >> (8 * i));
    return FrameGatewayBody(b);
  }
};

class DevicesOnTheWire : public ::testing::Test {
 protected:
  // The handlers must exist before the port is taken from their wiring, and the device list must
  // be parsed before it is installed. Nothing is sent on purpose here, so a test can still add
  // rows or change devices before it calls Run.
  void SetUp() override {
    InitMessageClock();
    ResetSendOffsetCounter();
    CreateProtocolHandlers();
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    std::string error;
    TComSendThread& port = *ProtocolWiring()->N2kComThread;
    ASSERT_TRUE(port.SetPortSettings(pty.SlavePath(), 230400, error)) << error;
    ASSERT_TRUE(port.Initialize(error)) << error;
    // Makes outgoing messages use the received-message layout, 93 in the expected frame. That
    // layout carries a source and a time stamp, which Body reads and the tests need to tell the
    // devices apart.
    N2kMsgCommandByte = ActisenseN2kMsgReceived;
    ASSERT_TRUE(doc.load_string(SixDevices().c_str()));
    devices = std::make_unique<TN2kSimulatorDevices>(doc.first_child());
    // The global gets a plain pointer while the fixture keeps ownership, so it has to be cleared
    // before the devices are destroyed. The same holds for the rows.
    InstallN2kSimulatorDevices(devices.get());
    SetN2kPGNOptionsList(&rows);
    // The program's receive dispatcher hands network management to the simulated devices.
    InitReceiveDispatcher();
  }
  // The sender goes first, while the port, devices and rows it works with still exist. The global
  // pointers are cleared next, and the devices are freed last so that no global is left pointing
  // at them.
  void TearDown() override {
    sender.reset();
    FreeProtocolHandlers();
    SetReceivedN2kMessageDispatcher(nullptr);
    InstallN2kSimulatorDevices(nullptr);
    SetN2kPGNOptionsList(nullptr);
    devices.reset();
    RunActive = false;
  }
  // What Run does: devices may send, every device claims at once, the sender starts sending.
  void Run() {
    // The order matters: claims are started before the sender exists, so an enabled row cannot get
    // ahead of them. Rows and device settings that should count from the first message must be in
    // place before this call.
    RunActive = true;
    devices->StartAddressClaim(true);
    sender = std::make_unique<TNMEA2000MessageSender>();
    sender->SetSendPaused(false);
  }
  // Reads until the condition over every body so far holds or the deadline passes.
  bool ReadUntil(const std::function<bool(const std::vector<Body>&)>& done, std::chrono::milliseconds deadline) {
    // Uses real time, not the message clock. The deadline is looked at after the condition, so the
    // condition is tested at least once, possibly on an empty list, and a last read can run a
    // little past the deadline.
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      // Asks for one frame more than are already known, so the call waits for something new but
      // gives up after 50 ms. The result holds the frames from the start again, hence the list is
      // rebuilt instead of appended to.
      const auto raw = peer.ReadFrames(bodies.size() + 1, 50ms);
      bodies.clear();
      for (const auto& b : raw) bodies.push_back({b});
      if (done(bodies)) return true;
      if (std::chrono::steady_clock::now() > end) return false;
    }
  }
  // A negative source counts the PGN from any device. The comparison adds 1 or 0 for each body.
  static size_t Count(const std::vector<Body>& all, uint32_t pgn, int source = -1) {
    size_t n = 0;
    for (const auto& b : all) n += b.PGN() == pgn && (source < 0 || b.Source() == source);
    return n;
  }
  // Polls until all six original addresses are ready in the same pass. Call it before a test moves
  // a device away from 100 to 105, since it looks devices up by those addresses.
  bool AllReady() {
    return WaitUntil(
        [&] {
          for (int s = 100; s <= 105; ++s)
            if (!devices->IsDeviceReady(static_cast<uint8_t>(s))) return false;
          return true;
        },
        5s);
  }

  // The peer is built from the pseudo-terminal, so this member has to be declared before it.
  PtyPair pty;
  GatewayPeer peer{pty};
  pugi::xml_document doc;
  TN2kPGNOptionsList rows;
  std::unique_ptr<TN2kSimulatorDevices> devices;
  std::unique_ptr<TNMEA2000MessageSender> sender;
  // Holds the frames since the start of the test, not just those since the last wait. A later wait
  // must therefore look for a PGN, source or count that earlier frames have not already satisfied.
  std::vector<Body> bodies;
};

TEST_F(DevicesOnTheWire, EveryDeviceClaimsBeforeAnythingElse) {
  // A ticked row of device 100 that would send at once if the claims did not hold it back.
  TFramePGNOptions* row =
      rows.AddN2kPGNOptions("Heading", 100, 2, 127250, 0.05,
                            [](TFramePGNOptions&, uint8_t src, IRawMessagePtr& msg, PGN64 p, uint8_t pri, uint8_t dst) {
                              // Builds a minimal message with a single data byte; the test cares
                              // about when it goes out, not what it says.
                              auto m = std::make_shared<TN2kMessage>();
                              m->StartMsg(src, dst, pri, static_cast<int32_t>(p));
                              m->AddByte(1);
                              m->EndMsg();
                              msg = m;
                            });
  // Enabled before Run, so the row is already due when sending starts and really competes with the
  // claims.
  row->SetPGNEnabled(true);
  Run();
  ASSERT_TRUE(ReadUntil([](const std::vector<Body>& b) { return b.size() >= 6; }, 2s)) << bodies.size();
  // Checks the order as well as the content: frame i must be the broadcast claim of device 100 +
  // i, so a row or heartbeat slipping in between fails here.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(bodies[static_cast<size_t>(i)].PGN(), 60928u) << i;
    EXPECT_EQ(bodies[static_cast<size_t>(i)].Source(), 100 + i);
    EXPECT_EQ(bodies[static_cast<size_t>(i)].Destination(), 255);
  }
  // After the time stamp and the length 08 comes the NAME, low byte first. FE FF BF FF packs
  // unique number 0x1FFFFE in the low 21 bits with manufacturer 2045 above it, 00 is the instance,
  // 91 is function 145, 78 is class 60 shifted left by one, and C0 is the address-capable bit with
  // industry group 4. 67 is the checksum.
  EXPECT_EQ(ToHex(bodies[0].FrameAtTime(16)),
            "10 02 93 13 06 00 EE 00 FF 64 10 10 00 00 00 08 FE FF BF FF 00 91 78 C0 67 10 03");
  // Then the row, once its device settled.
  ASSERT_TRUE(ReadUntil([](const std::vector<Body>& b) { return Count(b, 127250) >= 2; }, 5s));
}

TEST_F(DevicesOnTheWire, ARequestFromTheBusIsAnsweredToTheRequester) {
  Run();
  ASSERT_TRUE(ReadUntil([](const std::vector<Body>& b) { return b.size() >= 6; }, 2s));
  ASSERT_TRUE(AllReady());
  // A complete raw frame: priority 06, PGN 00 EA 00 (59904), destination 66 (102), source 23 (35),
  // time zero, then three data bytes 14 F0 01, which ask for 0x1F014, or 126996. DE is the
  // checksum.
  ASSERT_TRUE(peer.SendRaw(FromHex("10 02 93 0E 06 00 EA 00 66 23 00 00 00 00 03 14 F0 01 DE 10 03")));
  ASSERT_TRUE(ReadUntil([](const std::vector<Body>& b) { return Count(b, 126996) >= 1; }, 5s));
  // The wait above guarantees at least one such body, so these checks cannot pass by finding
  // nothing.
  for (const auto& b : bodies) {
    if (b.PGN() != 126996) continue;
    EXPECT_EQ(b.Source(), 102);
    EXPECT_EQ(b.Destination(), 35);
    // Two 2-byte numbers, four 32-byte texts and two single bytes make 134. The model text
    // therefore starts 4 bytes into the data, at body offset 17.
    EXPECT_EQ(b.DataLen(), 134u);
    EXPECT_EQ(b.bytes.substr(13, 4), FromHex("34 08 9A 02")) << "database version 2100, product code 666";
    EXPECT_EQ(b.bytes.substr(17, 19), "Tidewell Wind meter");
  }
}

TEST_F(DevicesOnTheWire, GroupFunctionsAndCommandedAddressesFromTheBus) {
  Run();
  ASSERT_TRUE(ReadUntil([](const std::vector<Body>& b) { return b.size() >= 6; }, 2s));
  ASSERT_TRUE(AllReady());
  // A group-function request for product information with a pair (product code 666), 35 to 102.
  ASSERT_TRUE(peer.SendFrame(
      GatewayBody93(3, 126208, 102, 35, 1000, FromHex("00 14 F0 01 FF FF FF FF FF FF 01 02 9A 02"))));
  // In the request, 00 is the function, 14 F0 01 the PGN, the six FF leave interval and offset
  // unspecified, 01 is the number of pairs, and 02 with 9A 02 asks that field 2 equal 666. As it
  // matches, the product information itself comes back.
  ASSERT_TRUE(ReadUntil([](const std::vector<Body>& b) { return Count(b, 126996, 102) >= 1; }, 5s));
  // With a wrong product code: the acknowledgement.
  ASSERT_TRUE(peer.SendFrame(
      GatewayBody93(3, 126208, 102, 35, 1000, FromHex("00 14 F0 01 FF FF FF FF FF FF 01 02 9B 02"))));
  // Waits for a different PGN than before, because the product information from the first request
  // is still in the list. 9B 02 is 667, which the device does not have.
  ASSERT_TRUE(ReadUntil([](const std::vector<Body>& b) { return Count(b, 126208, 102) >= 1; }, 5s));
  for (const auto& b : bodies) {
    if (b.PGN() == 126208 && b.Source() == 102) {
      // 02 marks an acknowledgement, 14 F0 01 repeats the PGN, 00 holds both general error codes,
      // and 01 is the parameter count. In F3 the low half is code 3 for the one pair and the high
      // half is filler.
      EXPECT_EQ(ToHex(b.bytes.substr(13)), "02 14 F0 01 00 01 F3");
    }
  }

  // A commanded address with its nine data bytes (it came in several frames on the bus): 103 moves to 120.
  const uint64_t name = devices->DeviceBySource(103)->GetNAME();
  // The NAME goes low byte first, followed by the new address as the ninth byte. The message is
  // broadcast, so the NAME is what picks out device 103.
  std::string data;
  for (int i = 0; i < 8; ++i) data += static_cast<char>(name >> (8 * i));
  data += static_cast<char>(120);
  ASSERT_TRUE(peer.SendFrame(GatewayBody93(6, 65240, 255, 35, 1000, data)));
  ASSERT_TRUE(WaitUntil([&] { return devices->DeviceBySource(120) != nullptr; }, 5s));
  // The device has moved and was not duplicated: its old address must be empty. The claim awaited
  // next shows that it also announced the new address on the wire.
  EXPECT_EQ(devices->DeviceBySource(103), nullptr);
  ASSERT_TRUE(ReadUntil([](const std::vector<Body>& b) { return Count(b, 60928, 120) >= 1; }, 5s));
}

// canboatjs encodes what the peer sends (the payloads; the gateway header is ours, since canboatjs frames carry
// no source) and decodes everything the port sent.
TEST_F(DevicesOnTheWire, CanboatReadsTheDevicesAndTheirAnswers) {
  const auto modules = test::FindPeerModules();
  if (!modules) TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns are not installed";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";
  test::TempDir dir;
  // Runs a script through the shell, so each path is quoted. The result is the status from
  // std::system, 0 on success, and the scripts take the module folder, the input file and the
  // output file in that order.
  auto runNode = [&](const char* script, const std::vector<fs::path>& args) {
    std::string command = test::NodeCommand() + ' ' + test::ShellQuoted(test::SourceDir() / "node/tests" / script);
    for (const auto& a : args) command += ' ' + test::ShellQuoted(a);
    return std::system(command.c_str());
  };
  // Sent by the peer: requests to 102 and a claim at 105 with a NAME below the device's.
  const nlohmann::json toEncode = nlohmann::json::parse(R"([
    {"pgn": 59904, "fields": {"pgn": 126996}},
    {"pgn": 59904, "fields": {"pgn": 126998}},
    {"pgn": 59904, "fields": {"pgn": 126464}},
    {"pgn": 59904, "fields": {"pgn": 127250}},
    {"pgn": 60928, "fields": {"uniqueNumber": 5, "manufacturerCode": 100, "deviceInstanceLower": 0,
      "deviceInstanceUpper": 0, "deviceFunction": 130, "deviceClass": 25, "systemInstance": 0,
      "industryGroup": 4, "arbitraryAddressCapable": 1}}])");
  const fs::path encodeIn = dir.Write("encode.json", toEncode.dump());
  ASSERT_EQ(runNode("canboat_encode.js", {*modules, encodeIn, dir / "encoded.json"}), 0);
  // The payloads are hex strings in the order of the input: 0 to 3 are the requests and 4 is the
  // claim. The sends below pick them by index.
  const auto payloads = nlohmann::json::parse(test::TempDir::Read(dir / "encoded.json"));
  ASSERT_EQ(payloads.size(), 5u);

  // Both settings are made before Run. The short period lets a heartbeat arrive well within the
  // final 10 s wait, and the text "Mast" is looked for later in the configuration information of
  // 102.
  devices->DeviceBySource(100)->SetSendHeartbeatPeriod(0.5);
  devices->DeviceBySource(102)->InstallationDescription2 = "Mast";
  Run();
  ASSERT_TRUE(ReadUntil([](const std::vector<Body>& b) { return b.size() >= 6; }, 2s));
  ASSERT_TRUE(AllReady());
  // The requests for 126996, 126998 and 126464 get information back. No row provides 127250 in
  // this test, so that request must draw a refusal on PGN 59392.
  for (size_t i = 0; i < 4; ++i)
    ASSERT_TRUE(peer.SendFrame(GatewayBody93(6, 59904, 102, 35, 1000, FromHex(payloads[i].get<std::string>()))));
  // The lower NAME wins an address. Both share the top byte, so the class decides: 25 is below the
  // 75 of device 105, which must give way and claim 106.
  ASSERT_TRUE(peer.SendFrame(GatewayBody93(6, 60928, 255, 105, 1000, FromHex(payloads[4].get<std::string>()))));
  // Group functions to 101, each answered with an acknowledgement: a request for product information whose pair
  // (product code 667) does not match; one that asks a rate (1000 ms) it does not take; a command setting the
  // device instance lower to 2 and trying the unique number (not settable).
  ASSERT_TRUE(peer.SendFrame(
      GatewayBody93(3, 126208, 101, 35, 1000, FromHex("00 14 F0 01 FF FF FF FF FF FF 01 02 9B 02"))));
  ASSERT_TRUE(peer.SendFrame(
      GatewayBody93(3, 126208, 101, 35, 1000, FromHex("00 14 F0 01 E8 03 00 00 FF FF 00"))));
  // 01 is a command for PGN 60928 and F8 leaves the priority alone. Two pairs follow: field 3 gets
  // 02, and field 1, the unique number, gets the three bytes 01 02 03.
  ASSERT_TRUE(
      peer.SendFrame(GatewayBody93(3, 126208, 101, 35, 1000, FromHex("01 00 EE 00 F8 02 03 02 01 01 02 03"))));
  ASSERT_TRUE(ReadUntil(
      [](const std::vector<Body>& b) {
        // Replies from different devices may interleave, so the test waits for the whole set at
        // once. Two 126464 messages are the transmit and receive lists, and the second claim from
        // 101 is the one sent after its instance changed.
        return Count(b, 126996) && Count(b, 126998) && Count(b, 126464) >= 2 && Count(b, 59392) &&
               Count(b, 60928, 106) && Count(b, 126993, 100) && Count(b, 126208, 101) >= 3 &&
               Count(b, 60928, 101) >= 2;
      },
      10s));
  // Sending is shut down before the capture is saved, so the file is not taken while more frames
  // are being written. The devices stay alive, because later checks read their values.
  sender.reset();
  FreeProtocolHandlers();

  const fs::path capture = dir.Write("capture.bin", peer.Received());
  ASSERT_EQ(runNode("canboat_actisense_decode.js", {*modules, capture, dir / "decoded.json"}), 0);
  const auto decoded = nlohmann::json::parse(test::TempDir::Read(dir / "decoded.json"));
  // Returns the first match, so it cannot be used for a later repeat of the same PGN and source.
  // If there is none it records a failure and returns empty fields, letting expectFields report
  // what is missing.
  auto find = [&](int pgn, int src) -> nlohmann::json {
    for (const auto& d : decoded)
      if (d.value("pgn", 0) == pgn && d.value("src", -1) == src) return d;
    ADD_FAILURE() << "no " << pgn << " from " << src << " in " << decoded.dump();
    return nlohmann::json::object({{"fields", nlohmann::json::object()}});
  };
  // Compares just the named fields and ignores extra ones. Floating-point values such as 2.1 get a
  // small tolerance, others must be equal. A missing field leaves this helper but not the test.
  auto expectFields = [](const nlohmann::json& d, const nlohmann::json& expected) {
    for (const auto& [name, value] : expected.items()) {
      ASSERT_TRUE(d["fields"].contains(name)) << name << " missing in " << d.dump();
      if (value.is_number_float())
        EXPECT_NEAR(d["fields"][name].get<double>(), value.get<double>(), 1e-9) << name;
      else
        EXPECT_EQ(d["fields"][name], value) << name << " in " << d.dump();
    }
  };
  // A frame that canboatjs could not decode ends the test here, before the field checks give less
  // direct messages.
  for (const auto& d : decoded) ASSERT_FALSE(d.contains("error")) << d.dump();
  if (std::getenv("TW_DUMP")) std::cerr << decoded.dump(1) << "\n";

  // canboatjs reads the unique number 0x1FFFFE of device 100 as a reserved value; the others carry theirs.
  expectFields(find(60928, 100), {{"manufacturerCode", 2045},
                                  {"deviceInstanceLower", 0},
                                  {"deviceInstanceUpper", 0},
                                  {"deviceFunction", 145},
                                  {"deviceClass", 60},
                                  {"systemInstance", 0},
                                  {"industryGroup", 4},
                                  {"arbitraryAddressCapable", 1}});
  expectFields(find(60928, 103), {{"uniqueNumber", 2097147}, {"deviceClass", 85}, {"deviceFunction", 160}});
  const auto moved = find(60928, 106);
  expectFields(moved, {{"uniqueNumber", 2097145}, {"deviceClass", 75}, {"deviceFunction", 150}});
  // The unique number ties the claim seen on the wire to the device now held at 106.
  EXPECT_EQ(devices->DeviceBySource(106)->UniqueNumber(), 2097145u) << "the device that lost moved on";

  const auto product = find(126996, 102);
  EXPECT_EQ(product["dst"], 35);
  expectFields(product, {{"nmea2000Version", 2.1},
                         {"productCode", 666},
                         {"modelId", "Tidewell Wind meter"},
                         {"softwareVersionCode", "1.17.1.312"},
                         {"modelVersion", "1.17.0.0"},
                         {"modelSerialCode", "2097148"},
                         {"certificationLevel", 2},
                         {"loadEquivalency", 1}});
  const auto config = find(126998, 102);
  EXPECT_EQ(config["dst"], 35);
  expectFields(config, {{"installationDescription1", "Tidewell device"},
                        {"installationDescription2", "Mast"},
                        {"manufacturerInformation", devices->DeviceBySource(102)->ManufacturerInformation}});

  // Both lists carry the same PGN and source, so they are collected in order of arrival: function
  // code 0, the transmitted PGNs, must come before 1, the received ones.
  std::vector<nlohmann::json> lists;
  for (const auto& d : decoded)
    if (d.value("pgn", 0) == 126464 && d.value("src", -1) == 102) lists.push_back(d);
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0]["fields"]["functionCode"], 0);
  EXPECT_EQ(lists[1]["fields"]["functionCode"], 1);
  std::vector<int> transmitted;
  for (const auto& e : lists[0]["fields"]["list"]) transmitted.push_back(e["pgn"].get<int>());
  // The comparison includes the order. 126993, 126996 and 126998 appear here but not among the
  // received PGNs, while 65240, the commanded address, appears just there.
  EXPECT_EQ(transmitted, (std::vector<int>{59392, 59904, 60160, 60416, 60928, 126208, 126464, 126993, 126996, 126998}));
  std::vector<int> received;
  for (const auto& e : lists[1]["fields"]["list"]) received.push_back(e["pgn"].get<int>());
  EXPECT_EQ(received, (std::vector<int>{59392, 59904, 60160, 60416, 60928, 65240, 126208}));

  const auto nak = find(59392, 102);
  EXPECT_EQ(nak["dst"], 35);
  // Control 1 is a negative acknowledgement, and the PGN field names the request that was refused.
  expectFields(nak, {{"control", 1}, {"pgn", 127250}});

  // The acknowledgements as canboatjs reads them: error codes in their halves, one parameter code per pair.
  std::vector<nlohmann::json> acks;
  // Overwritten by each claim from 101, so it ends up as the newest one. The first claim still
  // carries instance 0 and would fail the check for 2.
  nlohmann::json lastClaim101;
  for (const auto& d : decoded) {
    if (d.value("pgn", 0) == 126208 && d.value("src", -1) == 101) acks.push_back(d);
    if (d.value("pgn", 0) == 60928 && d.value("src", -1) == 101) lastClaim101 = d;
  }
  // The acknowledgements are matched by position, so they must arrive in the order the three group
  // functions were sent.
  ASSERT_EQ(acks.size(), 3u);
  for (const auto& a : acks) {
    EXPECT_EQ(a["dst"], 35);
    EXPECT_EQ(a["prio"], 3);
    EXPECT_EQ(a["fields"]["functionCode"], "Acknowledge") << a.dump();
  }
  const auto codes = [](const nlohmann::json& a) {
    std::vector<int> list;
    for (const auto& p : a["fields"]["list"]) list.push_back(p["parameter"].get<int>());
    return list;
  };
  expectFields(acks[0], {{"pgn", 126996}, {"pgnErrorCode", 0}, {"transmissionIntervalPriorityErrorCode", 0},
                         {"numberOfParameters", 1}});
  EXPECT_EQ(codes(acks[0]), std::vector<int>{3}) << "the product code does not match";
  // The rejected 1000 ms rate shows in the interval code, while the PGN code stays 0. The request
  // had no pairs, so no parameter codes follow.
  expectFields(acks[1], {{"pgn", 126996}, {"pgnErrorCode", 0}, {"transmissionIntervalPriorityErrorCode", 1},
                         {"numberOfParameters", 0}});
  expectFields(acks[2], {{"pgn", 60928}, {"pgnErrorCode", 0}, {"transmissionIntervalPriorityErrorCode", 0},
                         {"numberOfParameters", 2}});
  EXPECT_EQ(codes(acks[2]), (std::vector<int>{0, 5})) << "instance set, unique number not settable";
  // Instance 2 shows that the command was carried out although its other pair was refused; class
  // and function are unchanged.
  expectFields(lastClaim101, {{"deviceInstanceLower", 2}, {"deviceClass", 60}, {"deviceFunction", 135}});

  // This is the first heartbeat of device 100, so its sequence counter is still 0.
  const auto heartbeat = find(126993, 100);
  expectFields(heartbeat, {{"sequenceCounter", 0}});
  // The interval goes in 1 ms units (500 for 0.5 s); canboatjs reads the field in 10 ms units, so it shows 5 s.
  EXPECT_EQ(heartbeat["fields"]["dataTransmitOffset"], "00:00:05") << heartbeat.dump();
}

}  // namespace
}  // namespace tidewell
