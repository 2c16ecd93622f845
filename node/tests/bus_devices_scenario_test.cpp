// The bus device list end to end: a peer at the far end of a pseudo-terminal plays three remote devices
// whose payloads canboatjs encodes (claims, product information as raw CAN fast-packet frames, PGN lists,
// configuration information); the list fills through the NMEA 2000 port, the receive handler and the
// dispatcher, and its ISO requests, captured at the far end, are read back by canboatjs.

#include "node/io_wiring.h"
#include "node/n2k_devices.h"
#include "node/receive_dispatch.h"
#include "node/receive_dispatcher.h"
#include "node/tests/n2k_node_test_support.h"
#include "testsupport/node_harness.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using test::FrameGatewayBody;
using test::FromHex;
using test::GatewayBody93;
using test::GatewayPeer;
using test::PtyPair;
using test::WaitUntil;
using ::testing::HasSubstr;

// One row is both the input the encoder gets and the result the test expects. Further values come
// from src: for source 40 the product code is 700 + 40 = 740 and the serial is "S-40".
struct RemoteDevice {
  uint8_t src;
  uint32_t uniqueNumber;
  std::string modelId;
  std::vector<uint32_t> transmit;
  std::vector<uint32_t> receive;
  std::string description2;
};

// The row order matters: claims go out in this order, payloads are picked by row index, and
// GetDevice(i) is later compared with row i. The names hold <, >, & and quotes so that HTML
// escaping has something to do, and the last row covers an empty description.
const RemoteDevice Remotes[] = {
    {40, 1040, "Depth <3000>", {127250, 129025}, {59904, 60928, 126208}, "x&y"},
    {41, 1041, "Wind \"pro\"", {130306}, {59904}, "mast"},
    {42, 1042, "GPS & more", {129025, 129026, 129029}, {60928, 126464}, ""},
};

// Runs a canboatjs script of the test folder: node <script> <modules> <args...>.
bool RunPeer(const fs::path& modules, const std::string& script, const std::vector<fs::path>& args) {
  // The script and every path are shell-quoted because std::system passes the line to a shell,
  // which would split a path with a space. The modules folder comes first, as the scripts take it
  // before their own arguments.
  std::string command = test::NodeCommand() + ' ' + test::ShellQuoted(test::SourceDir() / "node/tests" / script) + ' ' +
                        test::ShellQuoted(modules);
  for (const auto& a : args) command += ' ' + test::ShellQuoted(a);
  // A status of 0 means the script ran and exited with 0; a node that could not be started gives
  // another value and counts as a failure too.
  return std::system(command.c_str()) == 0;
}

// The ISO requests among the frames the port sent, as "source>destination:PGN".
std::vector<std::string> Requests(const std::vector<std::string>& bodies) {
  std::vector<std::string> out;
  for (const auto& b : bodies) {
    // char may be signed, so without the cast a byte such as 0xEE would sign-extend and spoil the
    // numbers put together below.
    auto u = [&](size_t i) { return static_cast<uint8_t>(b[i]); };
    // The length test stands first because bytes up to index 15 are read. The message's PGN lies
    // low byte first in bytes 3 to 5, the destination in 6 and the source in 7. The data starts at
    // 13 and holds the requested PGN, also low byte first: 00 EE 00 is 60928.
    if (b.size() < 16 || u(0) != 0x93 || (u(3) | u(4) << 8 | u(5) << 16) != 59904) continue;
    out.push_back(std::to_string(u(7)) + ">" + std::to_string(u(6)) + ":" +
                  std::to_string(u(13) | u(14) << 8 | u(15) << 16));
  }
  return out;
}

// Runs in stages that depend on one another: claims, product information, PGN lists,
// configuration. The peer answers after the matching requests have arrived, so the counts 4, 7 and
// 10 are running totals: one broadcast request for claims, then three more requests per stage.
TEST(BusDevicesScenario, ThreeRemoteDevicesFillTheListThroughTheGatewayPort) {
  test::InitN2kTables();
  const auto modules = test::FindPeerModules();
  if (!modules) TW_PEER_MISSING() << "npm peers @canboat/canboatjs not installed (scripts/install-test-peers.sh)";
  if (!test::HaveNode()) TW_PEER_MISSING() << "node is not installed";

  // The payloads, encoded by canboatjs.
  test::TempDir dir;
  // The encoder's output is read back by position, so the array must keep the order of Remotes.
  nlohmann::json input = nlohmann::json::array();
  for (const auto& r : Remotes)
    input.push_back({{"src", r.src},
                     {"uniqueNumber", r.uniqueNumber},
                     {"manufacturerCode", 229},
                     {"productCode", 700 + r.src},
                     {"modelId", r.modelId},
                     {"softwareVersionCode", "1.2"},
                     {"modelVersion", "B"},
                     {"modelSerialCode", "S-" + std::to_string(r.src)},
                     {"loadEquivalency", 3},
                     {"transmit", r.transmit},
                     {"receive", r.receive},
                     {"description1", "bow"},
                     {"description2", r.description2},
                     {"information", "call"}});
  const fs::path devicesFile = dir.Write("devices.json", input.dump());
  ASSERT_TRUE(RunPeer(*modules, "canboat_encode_devices.js", {devicesFile, dir / "payloads.json"}));
  const auto payloads = nlohmann::json::parse(test::TempDir::Read(dir / "payloads.json"));
  ASSERT_EQ(payloads.size(), 3u);
  // Gives one payload of device i as raw bytes; what is the key the encoder script wrote it under,
  // in hex.
  auto payload = [&](size_t i, const char* what) { return FromHex(payloads[i][what].get<std::string>()); };

  test::FakeClock& clock = test::MessageTestClock();
  CreateProtocolHandlers();
  TProtocolWiring* w = ProtocolWiring();
  // Makes the port write its frames in the received-message layout, which Requests and the
  // canboatjs reader both look for. It has to be set before the first request goes out.
  N2kMsgCommandByte = ActisenseN2kMsgReceived;
  PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  std::string error;
  ASSERT_TRUE(w->N2kComThread->SetPortSettings(pty.SlavePath(), 230400, error)) << error;
  ASSERT_TRUE(w->N2kComThread->Initialize(error)) << error;
  TN2kDevices devices;
  // The installed list is a local of this test, so it is taken out again with a null pointer at
  // the end.
  InstallN2kDevices(&devices);
  InitReceiveDispatcher();
  devices.SetRunning(true);
  clock.Advance(1.6);
  GatewayPeer peer(pty);

  for (size_t i = 0; i < 3; ++i)
    ASSERT_TRUE(peer.SendFrame(GatewayBody93(6, 60928, 255, Remotes[i].src, 100, payload(i, "claim"))));
  // The bytes pass through the port before the list sees them, so the test polls for the three
  // devices instead of checking at once.
  ASSERT_TRUE(WaitUntil([&] { return devices.GetDeviceCount(0, 10) == 3; }));
  // The broadcast request for claims plus one product information request for each of the three
  // devices.
  ASSERT_EQ(Requests(peer.ReadFrames(4)).size(), 4u);

  // Product information as the CAN frames of a fast packet, then the PGN list and the configuration, each
  // sent once its request arrived.
  for (size_t i = 0; i < 3; ++i) {
    // The frames of one fast packet share a sequence number, by which the receiver joins them. A
    // 134-byte payload takes 20 frames: 6 bytes in the first, up to 7 in each later one.
    uint8_t sequence = static_cast<uint8_t>(i + 1);
    for (const auto& f : test::FastPacketFrames(sequence, payload(i, "product")))
      ASSERT_TRUE(peer.SendFrame(test::RawCanBody(test::CanId(6, 126996, Remotes[i].src), 200, f)));
  }
  // The four earlier frames are counted again, so seven means that three PGN list requests were
  // added.
  ASSERT_EQ(Requests(peer.ReadFrames(7)).size(), 7u);
  for (size_t i = 0; i < 3; ++i)
    ASSERT_TRUE(peer.SendFrame(GatewayBody93(6, 126464, 255, Remotes[i].src, 300, payload(i, "list"))));
  // Three configuration requests bring the total to ten.
  ASSERT_EQ(Requests(peer.ReadFrames(10)).size(), 10u);
  // The list of what each device receives follows the one of what it transmits; it ends no asking.
  for (size_t i = 0; i < 3; ++i)
    ASSERT_TRUE(peer.SendFrame(GatewayBody93(6, 126464, 255, Remotes[i].src, 350, payload(i, "receiveList"))));
  for (size_t i = 0; i < 3; ++i)
    ASSERT_TRUE(peer.SendFrame(GatewayBody93(6, 126998, 255, Remotes[i].src, 400, payload(i, "config"))));
  // A device without pending requests has had its product information, PGN list and configuration
  // taken in. The null check covers a source the list does not know.
  ASSERT_TRUE(WaitUntil([&] {
    for (const auto& r : Remotes) {
      auto d = devices.GetDeviceBySource(r.src);
      if (!d || d->PendingInfoRequests().has_value()) return false;
    }
    return true;
  }));
  // The wait above says nothing about the receive lists, since they end no asking, so they need
  // their own. The devices can be used without a null check here because that wait has already
  // found them.
  EXPECT_TRUE(WaitUntil(
      [&] {
        for (const auto& r : Remotes)
          if (devices.GetDeviceBySource(r.src)->ReceiveMessages().empty()) return false;
        return true;
      },
      std::chrono::seconds(5)))
      << "a receive list was not taken in";

  for (size_t i = 0; i < 3; ++i) {
    const RemoteDevice& r = Remotes[i];
    SCOPED_TRACE(std::to_string(r.src));
    auto d = devices.GetDevice(static_cast<int64_t>(i));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Source(), r.src);
    EXPECT_EQ(d->UniqueNumber(), r.uniqueNumber);
    EXPECT_EQ(d->ManufacturerCode(), 229u);
    // Class 25 and function 130 are not in the JSON input; they come from the claim the encoder
    // script builds.
    EXPECT_EQ(d->DeviceClass(), 25u);
    EXPECT_EQ(d->DeviceFunction(), 130u);
    EXPECT_EQ(d->ModelID(), r.modelId);
    EXPECT_EQ(d->ProductCode(), 700u + r.src);
    EXPECT_EQ(d->ModelSerialCode(), "S-" + std::to_string(r.src));
    EXPECT_EQ(d->LoadEquivalency(), 3u);
    EXPECT_EQ(d->TransmitMessages(), r.transmit);
    EXPECT_EQ(d->ReceiveMessages(), r.receive);
    EXPECT_EQ(d->InstallationDescription1(), "bow");
    EXPECT_EQ(d->InstallationDescription2(), r.description2);
    EXPECT_EQ(d->ManufacturerInformation(), "call");
  }
  std::string page;
  // Device 0 is the one named "Depth <3000>", so the page must show its angle brackets as
  // entities. Its load equivalency of 3 is shown with the current as well: 3 x 50 mA = 150 mA.
  devices.GetDevice(0)->GetAsHtml(page);
  EXPECT_THAT(page, HasSubstr("<td>Depth &lt;3000&gt;</td>"));
  EXPECT_THAT(page, HasSubstr("<td>3, 150 mA</td>"));
  EXPECT_THAT(page, HasSubstr("Transmit messages</td></tr><tr><td class=\"b i\">127250</td><td>"));
  EXPECT_THAT(page, HasSubstr("Receive messages</td></tr><tr><td class=\"b i\">59904</td><td>"));

  // canboatjs reads the list's requests at the far end.
  const auto bodies = peer.ReadFrames(10);
  // Taken in sending order and left unsorted, to be compared with what canboatjs reads.
  const auto requests = Requests(bodies);
  // Taken down from the feeding end: the handlers first, then the dispatcher they feed, then the
  // list it fills.
  FreeProtocolHandlers();
  SetReceivedN2kMessageDispatcher(nullptr);
  InstallN2kDevices(nullptr);

  const fs::path capture = dir.Write("capture.bin", peer.Received());
  ASSERT_TRUE(RunPeer(*modules, "canboat_actisense_decode.js", {capture, dir / "decoded.json"}));
  const auto decoded = nlohmann::json::parse(test::TempDir::Read(dir / "decoded.json"));
  // Requests skips frames that are not ISO requests while the decoder reports every message, so a
  // stray frame on the port would make the counts differ.
  ASSERT_EQ(decoded.size(), requests.size()) << decoded.dump();
  std::vector<std::string> peerRequests;
  for (const auto& d : decoded) {
    ASSERT_EQ(d["pgn"], 59904) << d.dump();
    EXPECT_EQ(d["prio"], 6);
    peerRequests.push_back(std::to_string(d["src"].get<int>()) + ">" + std::to_string(d["dst"].get<int>()) + ":" +
                           std::to_string(d["fields"]["pgn"].get<int>()));
  }
  // Compared before sorting, so the order on the wire is checked too.
  EXPECT_EQ(peerRequests, requests);
  // The order among the three devices is not part of the expectation. The sort is by text, which
  // puts "251>255" before "251>40".
  std::sort(peerRequests.begin(), peerRequests.end());
  EXPECT_EQ(peerRequests, (std::vector<std::string>{"251>255:60928", "251>40:126464", "251>40:126996", "251>40:126998",
                                                    "251>41:126464", "251>41:126996", "251>41:126998", "251>42:126464",
                                                    "251>42:126996", "251>42:126998"}));
}

}  // namespace
}  // namespace tidewell
