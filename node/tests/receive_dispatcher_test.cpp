// The receive dispatcher: which traffic reaches the simulated devices and the alert windows, that the bus
// device list hears every message, and that the handler sets of the wiring dispatch as they are meant to
// (answering, listen-only, not at all), one reaction at a time.

#include "node/receive_dispatcher.h"

#include "messages/actisense_message.h"
#include "node/io_wiring.h"
#include "node/n2k_devices.h"
#include "node/receive_dispatch.h"
#include "node/tests/n2k_node_test_support.h"
#include "testsupport/node_harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace tidewell {
namespace {

using test::FrameGatewayBody;
using test::FromHex;
using test::GatewayBody93;
using test::WaitUntil;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A received gateway frame from source to destination.
std::string Frame(uint32_t pgn, uint8_t source, uint8_t destination, const std::string& data) {
  // The body helper takes the destination before the source, the reverse of this function's own
  // parameters; swapping them here would make each test's sender its receiver.
  return FrameGatewayBody(GatewayBody93(6, pgn, destination, source, 1000, data));
}

// Writes the 64-bit name low byte first, the order it has in a claim's data: 0x8000000000001234
// becomes 34 12 00 00 00 00 00 80.
std::string ClaimData(uint64_t name) {
  std::string s;
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(name >> (8 * i)));
  return s;
}

class ReceiveDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::InitN2kTables();
    InstallN2kDevices(&devices);
    devices.SetRequestSource(255);  // the list asks nothing here; it only learns
    devices.SetRunning(true);
    clock.Advance(1.6);
    SetN2kAlertHook([this](const TN2kMessage& m) { alerts.push_back(m.PGN()); });
  }
  // The hook captures this fixture and the installed list is one of its members, so both must be
  // unhooked before the fixture is destroyed. The dispatcher is cleared here too, for derived
  // fixtures that install one.
  void TearDown() override {
    SetN2kAlertHook(nullptr);
    SetReceivedN2kMessageDispatcher(nullptr);
    InstallN2kDevices(nullptr);
  }

  test::FakeClock& clock = test::MessageTestClock();
  test::NetworkDouble network;
  TN2kDevices devices;
  std::vector<uint32_t> alerts;
};

TEST_F(ReceiveDispatcherTest, NetworkManagementGoesToTheDevicesAlertsToTheHookAndEverythingToTheList) {
  // This claim puts source 35 in the list, so GetDevice(0) is valid in the loop below. The loop
  // repeats the same name from the same source, which is why the count is still 1 at the end.
  HandleReceivedN2kMessage(test::AddressClaim(35, 0x8000000000001234ULL), false);
  const struct {
    uint32_t pgn;
    const char* reaction;  // nullptr: no reaction of the devices
    bool alert;
  } cases[] = {
      {59904, "request from 35", false}, {60928, "claim from 35", false}, {65240, "commanded from 35", false},
      {126208, "group from 35", false},  {126983, nullptr, true},         {126985, nullptr, true},
      {127250, nullptr, false},          {59392, nullptr, false},         {126996, nullptr, false},
  };
  for (const auto& c : cases) {
    for (const bool listenOnly : {false, true}) {
      SCOPED_TRACE(std::to_string(c.pgn) + (listenOnly ? " listen-only" : " answering"));
      // The network's call log grows over all runs, so each run looks only at the calls added
      // after this point.
      const size_t before = network.Calls().size();
      alerts.clear();
      // Zeroing the time makes the later comparison prove that this run's message set it, not an
      // earlier one.
      devices.GetDevice(0)->SetLastMessageTime(0);
      auto m = c.pgn == 60928 ? test::AddressClaim(35, 0x8000000000001234ULL) : test::AnyMessage(35, c.pgn);
      HandleReceivedN2kMessage(m, listenOnly);
      const auto calls = network.Calls();
      if (c.reaction && !listenOnly)
        EXPECT_THAT(std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end()),
                    ElementsAre(c.reaction));
      else
        EXPECT_EQ(calls.size(), before);
      // The alert column holds for answering mode only: 126983 gives one alert when answering and
      // none when listen-only.
      EXPECT_EQ(alerts.size(), c.alert && !listenOnly ? 1u : 0u);
      // The list heard it either way (a claim does not set the time).
      if (c.pgn != 60928) {
        EXPECT_EQ(devices.GetDevice(0)->LastMessageTime(), m->GetTimeStamp());
      }
    }
  }
  EXPECT_EQ(devices.GetDeviceCount(0, 10), 1);
}

TEST_F(ReceiveDispatcherTest, WithoutAlertHookOrDevicesNothingHappensAndGatewayCommandsAreIgnored) {
  SetN2kAlertHook(nullptr);
  HandleReceivedN2kMessage(test::AnyMessage(35, 126983), false);
  SetN2kSimulatorNetwork(nullptr);
  HandleReceivedN2kMessage(test::IsoRequest(35, 100, 126996), false);
  // The network goes back in before the check, so that a reaction to the messages further down
  // would be recorded as well.
  SetN2kSimulatorNetwork(&network);
  EXPECT_THAT(network.Calls(), IsEmpty());

  const auto body = FromHex("A0 03 11 02 00");
  IRawMessagePtr command =
      CreateActisenseMessage("N2k in", test::kT0, std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()),
                             static_cast<int32_t>(body.size()));
  // Without this check a body that could not be parsed would be a null pointer, and the call below
  // would merely repeat the null case after it.
  ASSERT_TRUE(command);
  HandleReceivedN2kMessage(command, false);
  HandleReceivedN2kMessage(nullptr, false);
  EXPECT_THAT(network.Calls(), IsEmpty());
  // Messages from source 35 were dispatched, but none was an address claim, so no device was
  // listed.
  EXPECT_EQ(devices.GetDeviceCount(0, 10), 0);
}

// The handler sets of the wiring, fed as their port threads feed them.
class WiredDispatchTest : public ReceiveDispatcherTest {
 protected:
  void SetUp() override {
    ReceiveDispatcherTest::SetUp();
    CreateProtocolHandlers(owner.Executor());
    w = ProtocolWiring();
    InitReceiveDispatcher();
    for (TNMEA2000Handler* h : {w->N2kPortN2kHandler.get(), w->NMEA0183PortN2kHandler.get(), w->UDPN2kHandler.get()})
      h->SetOnReceiveMsg([this](const IRawMessagePtr&) { ++delivered; });
  }
  // The handlers go first: their callbacks count into this fixture, and the base class then takes
  // away the hooks and the device list.
  void TearDown() override {
    FreeProtocolHandlers();
    ReceiveDispatcherTest::TearDown();
  }
  static void Feed(TProtocolHandlers& set, const std::string& bytes) {
    int32_t n = 0;
    set.HandleData(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                   static_cast<uint32_t>(bytes.size()), n);
  }
  static void Feed(TNMEA2000Handler& h, const std::string& bytes) {
    const std::span data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    int32_t i = 0, n = 0;
    while (i < static_cast<int32_t>(bytes.size())) {
      const int32_t before = i;
      h.HandleData(data, static_cast<uint32_t>(bytes.size()), i, n);
      // When a call consumes nothing, the byte is skipped by hand; otherwise the loop would never
      // end.
      if (i == before) ++i;
    }
  }

  test::OwnerThreadQueue owner;
  TProtocolWiring* w = nullptr;
  std::atomic<int> delivered{0};
};

TEST_F(WiredDispatchTest, ARequestOnTheNMEA0183PortIsNotAnsweredButItsSenderIsListed) {
  Feed(*w->NMEA0183PortHandlers,
       Frame(60928, 35, 255, ClaimData(0x8000000000001234ULL)) + Frame(59904, 35, 100, FromHex("14 F0 01")));
  // An empty call list proves something only once the messages are through. The claim does not set
  // the time, so a nonzero time shows that the list heard the request behind it. The request's
  // data 14 F0 01 is PGN 126996 (0x01F014), low byte first.
  ASSERT_TRUE(WaitUntil([&] { return delivered == 2; }));
  ASSERT_TRUE(WaitUntil([&] { return devices.GetDeviceBySource(35) && devices.GetDevice(0)->LastMessageTime() != 0; }));
  EXPECT_THAT(network.Calls(), IsEmpty());
  // The same on the NMEA 2000 port is answered.
  Feed(*w->N2kPortHandlers, Frame(59904, 35, 100, FromHex("14 F0 01")));
  EXPECT_TRUE(WaitUntil([&] { return network.Calls().size() == 1; }));
  EXPECT_THAT(network.Calls(), ElementsAre("request from 35"));
}

TEST_F(WiredDispatchTest, UDPTrafficNeverReachesTheDispatcher) {
  Feed(*w->UDPN2kHandler,
       Frame(60928, 36, 255, ClaimData(0x8000000000005678ULL)) + Frame(59904, 36, 100, FromHex("14 F0 01")));
  ASSERT_TRUE(WaitUntil([&] { return delivered == 2; }));
  // Delivery and dispatch run on the same thread one after the other; one more message through the NMEA
  // 2000 port shows the dispatcher is idle by now.
  Feed(*w->N2kPortHandlers, Frame(127250, 37, 255, FromHex("01 39 30 FF 7F 0C FE FC")));
  ASSERT_TRUE(WaitUntil([&] { return delivered == 3; }));
  std::lock_guard settle(ReceiveDispatchLock());
  EXPECT_THAT(network.Calls(), IsEmpty());
  EXPECT_EQ(devices.GetDeviceBySource(36), nullptr);
}

TEST_F(WiredDispatchTest, TwoHandlersFedAtOnceAreAnsweredOneAfterTheOther) {
  // A reaction that takes a millisecond gives two handlers time to overlap if nothing kept them
  // apart.
  network.reactionTime = std::chrono::milliseconds(1);
  TNMEA2000Handler second("N2k", false);
  std::string a, b;
  for (int i = 0; i < 30; ++i) {
    a += Frame(59904, 40, 100, FromHex("14 F0 01"));
    b += Frame(59904, 41, 100, FromHex("14 F0 01"));
  }
  std::thread t1([&] { Feed(*w->N2kPortHandlers, a); });
  std::thread t2([&] { Feed(second, b); });
  t1.join();
  t2.join();
  // Joining the threads shows only that the bytes were fed, so the test waits for all 2 x 30
  // requests before it reads the highest number of calls inside at once.
  ASSERT_TRUE(WaitUntil([&] { return network.Calls().size() == 60; })) << network.Calls().size();
  EXPECT_EQ(network.maxInside.load(), 1);
}

TEST_F(WiredDispatchTest, ACommandedAddressOf9BytesReachesTheDevicesWhole) {
  // The first eight bytes are the name 0x80123456789ABCDE, low byte first, and the ninth is the
  // new address, 0x64 = 100. Data cut to the eight bytes of a single CAN frame would lose that
  // address, hence the length check.
  Feed(*w->N2kPortHandlers, Frame(65240, 35, 100, FromHex("DE BC 9A 78 56 34 12 80 64")));
  ASSERT_TRUE(WaitUntil([&] { return network.Calls().size() == 1; }));
  EXPECT_THAT(network.Calls(), ElementsAre("commanded from 35"));
  EXPECT_THAT(network.DataLengths(), ElementsAre(9));
}

}  // namespace
}  // namespace tidewell
