// The list of devices on the bus, on the fake clock: what enters it, which requests go out and when, the
// device page, and readers on other threads while the receive thread fills and the window clears it.

#include "node/n2k_devices.h"

#include "node/tests/n2k_node_test_support.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <chrono>
#include <regex>
#include <thread>

namespace tidewell {
namespace {

using test::RequestTexts;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Two distinct NAMEs. Tests that need several devices add small numbers to NameN, which changes
// only its lowest bits, the unique number.
constexpr uint64_t NameN = 0x80123456789ABCDEULL;
constexpr uint64_t NameM = 0x80FEDCBA98765432ULL;

// Each test gets its own list and sender, but the clock is a reference to a shared one, so tests
// step it forward relative to where it stands and do not rely on an absolute time.
class N2kDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override { test::InitN2kTables(); }

  // Switches the list on and lets the start gate pass; the request to all devices is taken away.
  void Start() {
    // The 1.6 s step is counted from switching on, so SetRunning must come before it. The message
    // from 200 then opens the list, and checking the request here also empties the recorder, which
    // lets a test compare exact lists afterwards.
    list.SetRunning(true);
    clock.Advance(1.6);
    list.Update(*test::AnyMessage(200));
    EXPECT_THAT(RequestTexts(sender.Take()), ElementsAre("251>255:60928"));
  }
  // Requests read as source>destination:PGN. Taking them empties the recorder, so each call
  // reports just what was sent since the last one.
  std::vector<std::string> Sent() { return RequestTexts(sender.Take()); }

  // Members are destroyed in reverse order, so the list goes before the sender that records its
  // requests.
  test::FakeClock& clock = test::MessageTestClock();
  test::RecordingSender sender;
  TN2kDevices list;
};

// After switching on, the list ignores messages for a while: a claim at 1.0 s is dropped, one at
// 1.6 s is taken in. A claim dropped this way is lost, which is why the first accepted message
// brings a request to all devices to claim again.
TEST_F(N2kDevicesTest, NothingIsTakenInBeforeRunThenTheFirstMessageAfterTheGateAsksEveryone) {
  list.Update(*test::AddressClaim(10, NameN));
  EXPECT_EQ(list.GetDeviceCount(0, 100), 0);
  list.SetRunning(true);
  clock.Advance(1.0);
  list.Update(*test::AddressClaim(10, NameN));
  EXPECT_EQ(list.GetDeviceCount(0, 100), 0);
  EXPECT_TRUE(Sent().empty());
  clock.Advance(0.6);
  list.Update(*test::AddressClaim(10, NameN));
  EXPECT_TRUE(list.Running());
  EXPECT_EQ(list.GetDeviceCount(0, 100), 1);
  // One message can bring two requests, in this order: the claim request to everyone, then the
  // product information request to the device just added.
  EXPECT_THAT(Sent(), ElementsAre("251>255:60928", "251>10:126996"));
  // Switched off and on again: the next message switches running on at once; the request to all goes out
  // again once 3000 ms have passed since the last one.
  list.SetRunning(false);
  // This step puts the last request to everyone more than 3000 ms back, so its interval cannot
  // hold the new one up.
  clock.Advance(3.1);
  list.SetRunning(true);
  clock.Advance(1.6);
  list.Update(*test::AnyMessage(200));
  // Device 10 was asked more than 3 s ago, yet a message from 200 brings no request to 10.
  EXPECT_THAT(Sent(), ElementsAre("251>255:60928"));
}

// The requests are driven by messages taken in, so each step of the clock is followed by a message
// from device 10.
TEST_F(N2kDevicesTest, ANewDeviceIsAskedForProductInformationEvery3000MsTenTimesThenForItsPGNList) {
  Start();
  list.Update(*test::AddressClaim(10, NameN));
  ASSERT_EQ(list.GetDeviceCount(0, 100), 1);
  EXPECT_EQ(list.GetDevice(0)->Source(), 10);
  EXPECT_THAT(Sent(), ElementsAre("251>10:126996"));
  clock.Advance(1.0);
  list.Update(*test::AnyMessage(10));
  EXPECT_TRUE(Sent().empty());
  // 1.0 + 2.01 = 3.01 s after the first request, just over the interval.
  clock.Advance(2.01);
  list.Update(*test::AnyMessage(10));
  EXPECT_THAT(Sent(), ElementsAre("251>10:126996"));
  // Eight more requests, then the entry gives up and the PGN list is asked instead.
  int productRequests = 2;
  // Eight more product requests and one for the PGN list need nine rounds; twenty leave room, and
  // the end of the loop means the list never moved on.
  for (int i = 0; i < 20; ++i) {
    clock.Advance(3.01);
    list.Update(*test::AnyMessage(10));
    for (const auto& s : Sent()) {
      if (s == "251>10:126996") ++productRequests;
      if (s == "251>10:126464") {
        // Checked at the first PGN list request, so both too few and too many product requests
        // before it fail the test.
        EXPECT_EQ(productRequests, 10);
        return;
      }
    }
  }
  FAIL() << "no request for the PGN list";
}

// The three requests follow one another as 126996, 126464 and 126998. An answer releases the next
// one without waiting for the 3000 ms, which pace repeats of the same question.
TEST_F(N2kDevicesTest, AnAnswerFillsTheProductFieldsAndTheNextMessageBringsTheNextRequestAtOnce) {
  Start();
  list.Update(*test::AddressClaim(10, NameN));
  // Throws away the first product request, so the checks below see only what the answer brings.
  Sent();
  clock.Advance(0.5);
  test::ProductInfo p;
  p.modelID = "Depth 3000";
  p.productCode = 1234;
  list.Update(*test::ProductInformation(10, p));
  // This pointer is kept over the later updates and shows their results, so the entry is changed
  // in place rather than replaced.
  auto d = list.GetDevice(0);
  EXPECT_EQ(d->ModelID(), "Depth 3000");
  EXPECT_EQ(d->ProductCode(), 1234u);
  // Version, serial code and load equivalency are the defaults of the test's ProductInfo; just the
  // model and the product code were set above.
  EXPECT_EQ(d->N2kVersion(), 2100u);
  EXPECT_EQ(d->ModelSerialCode(), "123");
  EXPECT_EQ(d->LoadEquivalency(), 2u);
  // The request list moves on: the PGN list is due at once, with this very answer.
  EXPECT_THAT(Sent(), ElementsAre("251>10:126464"));
  clock.Advance(0.1);
  // The second argument 0 marks the transmit list. That half alone is enough for the next request
  // to go out; no receive list is sent here.
  list.Update(*test::PGNList(10, 0, {127250, 129025}));
  EXPECT_THAT(d->TransmitMessages(), ElementsAre(127250u, 129025u));
  EXPECT_THAT(Sent(), ElementsAre("251>10:126998"));
  list.Update(*test::ConfigurationInformation(10, "bow", "", "call us"));
  EXPECT_EQ(d->InstallationDescription1(), "bow");
  EXPECT_EQ(d->ManufacturerInformation(), "call us");
  // With nothing left to ask the result holds no value at all, rather than an empty list.
  EXPECT_FALSE(d->PendingInfoRequests().has_value());
  // Longer than the repeat interval, so silence here means that the asking is over and not just
  // waiting.
  clock.Advance(5);
  list.Update(*test::AnyMessage(10));
  EXPECT_TRUE(Sent().empty());
}

// The arguments after the two addresses are the control value, the group function and the PGN
// refused. Control 1 with group function 0 leaves all three requests pending; with 255 it strikes
// out just the PGN named, even though that one is not first in line.
TEST_F(N2kDevicesTest, ANegativeAcknowledgementEndsTheAskingOnlyWithGroupFunction255) {
  Start();
  list.Update(*test::AddressClaim(10, NameN));
  auto d = list.GetDevice(0);
  list.Update(*test::IsoAcknowledgement(10, 251, 1, 0, 126464));
  EXPECT_EQ(d->PendingInfoRequests(), (std::vector<uint32_t>{126996, 126464, 126998}));
  list.Update(*test::IsoAcknowledgement(10, 251, 1, 255, 126464));
  EXPECT_EQ(d->PendingInfoRequests(), (std::vector<uint32_t>{126996, 126998}));
  // Access denied (2) ends it as well; an acknowledgement (0) does not.
  list.Update(*test::IsoAcknowledgement(10, 251, 0, 255, 126998));
  list.Update(*test::IsoAcknowledgement(10, 251, 2, 255, 126996));
  EXPECT_EQ(d->PendingInfoRequests(), (std::vector<uint32_t>{126998}));
}

// Positions are what GetDevice and the update callback work with, so an entry must not shift when
// its address changes.
TEST_F(N2kDevicesTest, DevicesKeepTheirPositionsWhenTheyMoveOrLoseTheirAddress) {
  Start();
  list.Update(*test::AddressClaim(10, NameN));
  // The same NAME from another address moves the entry. No second one appears, and address 10
  // becomes free.
  list.Update(*test::AddressClaim(11, NameN));
  EXPECT_EQ(list.GetDeviceBySource(10), nullptr);
  EXPECT_EQ(list.GetDeviceBySource(11), list.GetDevice(0));
  EXPECT_EQ(list.GetDevice(0)->Source(), 11);
  // Address 10 is free by now, so this claim takes nothing from the first device and adds an entry
  // at position 1.
  list.Update(*test::AddressClaim(10, NameM));
  EXPECT_EQ(list.GetDeviceCount(0, 100), 2);
  EXPECT_EQ(list.GetDevice(1)->GetNAME(), NameM);
  EXPECT_EQ(list.DeviceByName(NameM), list.GetDevice(1));
  // Another NAME at 11 takes the address: the first device stays in the list without an address.
  list.Update(*test::AddressClaim(11, 0x8000000000000077ULL));
  EXPECT_EQ(list.GetDevice(0)->Source(), 255);
  EXPECT_EQ(list.GetDevice(0)->GetNAME(), NameN);
  // The newcomer goes to the end of the list, not to the place of the device it pushed out.
  EXPECT_EQ(list.GetDevice(2)->Source(), 11);
  // It comes back by its NAME, at its old position.
  list.Update(*test::AddressClaim(12, NameN));
  EXPECT_EQ(list.GetDeviceBySource(12), list.GetDevice(0));
  EXPECT_EQ(list.GetDeviceCount(0, 100), 3);
}

// Times from switching on: at 1.6 s just the request to everyone, at 2.5 s the first one to 30, at
// 3.5 s nothing, as only 1.0 s has passed, and at 5.6 s, 3.1 s after the first, the second.
TEST_F(N2kDevicesTest, AnAddressThatNeverClaimedIsAskedForItsClaimAtMostOncePer3000Ms) {
  list.SetRunning(true);
  clock.Advance(1.6);
  list.Update(*test::AnyMessage(30));
  EXPECT_THAT(Sent(), ElementsAre("251>255:60928"));
  clock.Advance(0.9);  // 2.5 s after the start
  list.Update(*test::AnyMessage(30));
  EXPECT_THAT(Sent(), ElementsAre("251>30:60928"));
  clock.Advance(1.0);
  list.Update(*test::AnyMessage(30));
  EXPECT_TRUE(Sent().empty());
  clock.Advance(2.1);
  list.Update(*test::AnyMessage(30));
  EXPECT_THAT(Sent(), ElementsAre("251>30:60928"));
  // Messages alone make no entry; a device enters the list with its claim.
  EXPECT_EQ(list.GetDeviceCount(0, 100), 0);
  // 255 means no address, so there is nobody to ask for a claim.
  list.Update(*test::AnyMessage(255));
  EXPECT_TRUE(Sent().empty());
}

// Two request sources with special meaning: 255 keeps the list silent, 254 limits it to requests
// for address claims. Both still take claims in.
TEST_F(N2kDevicesTest, RequestSource255SendsNothingAndClaimsStillFillTheList254OnlyAsksForClaims) {
  list.SetRequestSource(255);
  list.SetRunning(true);
  clock.Advance(1.6);
  for (int i = 0; i < 5; ++i) {
    // Address and NAME both change with each round. With one NAME for all, the same device would
    // move from address to address and the count would stay at 1.
    list.Update(*test::AddressClaim(static_cast<uint8_t>(10 + i), NameN + static_cast<uint64_t>(i)));
    list.Update(*test::AnyMessage(40));
    // Steps longer than the interval, so pacing cannot be the reason why nothing is sent.
    clock.Advance(3.1);
  }
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(list.GetDeviceCount(0, 100), 5);

  // A second list on the same clock; the fixture's recorder catches its requests as well.
  TN2kDevices other;
  other.SetRequestSource(254);
  other.SetRunning(true);
  clock.Advance(1.6);
  other.Update(*test::AddressClaim(10, NameN));
  clock.Advance(3.1);
  other.Update(*test::AnyMessage(10));
  other.Update(*test::AnyMessage(41));
  // Device 10 claimed and sent a message after the interval, yet no 126996 goes to it. Address 41,
  // which has not claimed, is asked for its claim.
  EXPECT_THAT(Sent(), ElementsAre("254>255:60928", "254>41:60928"));
}

// Before sending, the list asks whether the device at its request source is ready, and holds
// requests back while the answer is no.
TEST_F(N2kDevicesTest, RequestsWaitWhileTheSimulatedDeviceAtTheRequestSourceIsNotReady) {
  test::NetworkDouble network;
  network.notReady = 251;
  list.SetRunning(true);
  clock.Advance(1.6);
  list.Update(*test::AddressClaim(10, NameN));
  EXPECT_TRUE(Sent().empty());
  // Shows that the question was really put, so the silence above comes from the answer and not
  // from some other hold-up.
  EXPECT_GT(network.readyQuestions.load(), 0);
  network.notReady = -1;
  clock.Advance(0.1);
  list.Update(*test::AnyMessage(10));
  // The blocked attempt did not start the 3000 ms interval: the request goes out 0.1 s later, at
  // the next message.
  EXPECT_THAT(Sent(), ElementsAre("251>10:126996"));
  // An installed readiness callback answers instead of the simulated devices.
  list.SetRequestSourceReady([](uint8_t) { return false; });
  // Makes the next product request due, so only the callback can be what stops it.
  clock.Advance(3.1);
  list.Update(*test::AnyMessage(10));
  EXPECT_TRUE(Sent().empty());
}

// The start position is passed by reference, and with the flag set a negative value is written
// back as 0. Without the flag it is left at -3.
TEST_F(N2kDevicesTest, GetDevicesClampsANegativeStart) {
  Start();
  // Seven devices at 20 to 26, with consecutive NAMEs, fill positions 0 to 6.
  for (uint8_t i = 0; i < 7; ++i) list.Update(*test::AddressClaim(static_cast<uint8_t>(20 + i), NameN + i));
  std::vector<TN2kBusDevicePtr> got;
  int64_t start = -3;
  list.GetDevices(start, 5, true, &got);
  EXPECT_EQ(start, 0);
  ASSERT_EQ(got.size(), 5u);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], list.GetDevice(static_cast<int64_t>(i)));
  start = -3;
  list.GetDevices(start, 5, false, &got);
  EXPECT_EQ(start, -3);
  start = 5;
  list.GetDevices(start, 5, true, &got);
  // From position 5 only 5 and 6 are left. The vector held five devices after the first call, so
  // the result replaces old contents instead of being added to them.
  EXPECT_EQ(got.size(), 2u);
  // The count is limited the same way: at most five from position 5, of which two exist.
  EXPECT_EQ(list.GetDeviceCount(5, 5), 2);
  int64_t min = -1, max = -1;
  list.GetViewMinMax(min, max);
  EXPECT_EQ(min, 0);
  // The maximum is the number of devices, one past the last position 6.
  EXPECT_EQ(max, 7);
  // The output vector may be null; the call must cope with it.
  list.GetDevices(start, 5, true, nullptr);
  list.Clear();
  EXPECT_EQ(list.GetDeviceCount(0, 5), 0);
  // Clear must empty the lookup by address together with the positions, or this would still find a
  // device that is no longer listed.
  EXPECT_EQ(list.GetDeviceBySource(20), nullptr);
}

// NAME 0 identifies nobody, so such devices are told apart by address, and a lookup by NAME 0
// finds nothing.
TEST_F(N2kDevicesTest, ClaimsWithNAME0MakeOneDevicePerAddressAndUpdatesNameExistingPositions) {
  Start();
  std::vector<std::pair<uint8_t, uint32_t>> updates;
  // Installed before the claims on purpose: the expected updates below hold just the two ordinary
  // messages, which shows that claims do not call it.
  list.SetOnItemUpdate([&](const TN2kBusDevicePtr& d, uint32_t index) { updates.emplace_back(d->Source(), index); });
  // The repeated claims must find the entry through address 10; matching by NAME alone would add
  // five.
  for (int i = 0; i < 5; ++i) list.Update(*test::AddressClaim(10, 0));
  EXPECT_EQ(list.GetDeviceCount(0, 100), 1);
  EXPECT_EQ(list.DeviceByName(0), nullptr);
  list.Update(*test::AddressClaim(11, NameN));
  list.Update(*test::AddressClaim(10, NameM));  // takes address 10 from the NAME-0 device
  list.Update(*test::AddressClaim(10, 0));      // and it takes it back
  // The NAME-0 device at 0, NameN at 1 and NameM at 2. Taking the address back reuses position 0
  // and adds no fourth entry.
  EXPECT_EQ(list.GetDeviceCount(0, 100), 3);
  EXPECT_EQ(list.GetDeviceBySource(10), list.GetDevice(0));
  list.Update(*test::AnyMessage(10));
  list.Update(*test::AnyMessage(11));
  EXPECT_THAT(updates, ElementsAre(std::make_pair(uint8_t{10}, 0u), std::make_pair(uint8_t{11}, 1u)));
  // A device cleared away while its message is taken in is not announced with a position that is gone.
  list.SetOnItemUpdate([&](const TN2kBusDevicePtr& d, uint32_t index) {
    updates.emplace_back(d->Source(), index);
    EXPECT_EQ(list.GetDevice(index), d);
  });
  list.Clear();
  list.Update(*test::AnyMessage(10));
  // With the list empty, a message from 10 belongs to no entry and the callback is not called, so
  // the two earlier updates remain the only ones.
  EXPECT_EQ(updates.size(), 2u);
}

// The wall clock is set one hour forward, then two hours back, while only 1.0 s really passes each
// time. Pacing by wall clock would send too early after the first jump and hold the request back
// after the second.
TEST_F(N2kDevicesTest, RequestPacingFollowsTheMonotonicCounterNotTheWallClock) {
  Start();
  list.Update(*test::AddressClaim(10, NameN));
  EXPECT_THAT(Sent(), ElementsAre("251>10:126996"));
  for (const int64_t jump : {3600LL, -7200LL}) {
    // The clock takes microseconds, so the jump in seconds is multiplied by 1000000.
    clock.SetUtcMicroseconds(clock.UtcMicroseconds() + jump * 1000000);
    clock.Advance(1.0);
    list.Update(*test::AnyMessage(10));
    EXPECT_TRUE(Sent().empty()) << jump;
  }
  // 1.0 + 1.0 + 1.1 = 3.1 s on the counter since the first request, so the repeat is due.
  clock.Advance(1.1);
  list.Update(*test::AnyMessage(10));
  EXPECT_THAT(Sent(), ElementsAre("251>10:126996"));
}

TEST_F(N2kDevicesTest, TheLastMessageTimeIsTheMessagesLocalTimeStamp) {
  Start();
  list.Update(*test::AddressClaim(10, NameN));
  EXPECT_EQ(list.GetDevice(0)->LastMessageTime(), 0);  // a claim does not count
  // Kept in a variable so that its own time stamp can be compared with what the device reports.
  auto m = test::AnyMessage(10);
  list.Update(*m);
  EXPECT_EQ(list.GetDevice(0)->LastMessageTime(), m->GetTimeStamp());
  EXPECT_EQ(list.GetDevice(0)->GetLocalTimeString(), FormatDateTime("hh:nn:ss.zzz", m->GetTimeStamp()));
}

// ---- The page

std::string PageOf(const TN2kBusDevice& d) {
  std::string page;
  d.GetAsHtml(page);
  return page;
}

TEST_F(N2kDevicesTest, ThePageHasTheHeadAndTheRowsInTheirFixedForm) {
  Start();
  // A manufacturer code the table does not list; class 25 (network device), function 130 (PC gateway).
  uint64_t unlisted = 2047;
  while (ManufacturerCodes->HasKey(unlisted)) --unlisted;
  // Builds the NAME from its fields: unique number 77 in the low 21 bits, manufacturer from bit
  // 21, function from bit 40, class from bit 49, industry group 4 from bit 60, and the top bit
  // set. The manufacturer field has 11 bits, so the search from 2047 downwards stays within it.
  const uint64_t name =
      (uint64_t{1} << 63) | (uint64_t{4} << 60) | (uint64_t{25} << 49) | (uint64_t{130} << 40) | (unlisted << 21) | 77;
  list.Update(*test::AddressClaim(10, name));
  test::ProductInfo p;
  p.loadEquivalency = 2;
  list.Update(*test::ProductInformation(10, p));
  list.Update(*test::PGNList(10, 0, {127250, 0x1F000}));
  const std::string page = PageOf(*list.GetDevice(0));
  // Searching backwards from position 0 can match only at the very start, so this compares the
  // beginning of the page.
  EXPECT_EQ(
      page.rfind("<!DOCTYPE HTML><html lang=\"en\"><head><title>Message info</title><style>body { font-size : 80%; }"
                 ".hex { font-family: \"Courier New\", Courier, monospace;}.rt {text-align: right;}"
                 ".csAll {column-span: all;}.vmt {vertical-align: middle;}.b {font-weight: bold;}"
                 "td {vertical-align: text-top;}.topic { font-size : 120%; }.i { padding-left: 10px; }</style>"
                 "</head><body><h2>NMEA 2000 device</h2><table><tr><td class=\"b\">Source:</td><td>10</td></tr>",
                 0),
      0u)
      << page;
  // One unit of load equivalency counts as 50 mA, so 2 units show as 100 mA.
  EXPECT_THAT(page, HasSubstr("<tr><td class=\"b i\">Load equivalency:</td><td>2, 100 mA</td></tr>"));
  EXPECT_THAT(page, HasSubstr("<tr><td class=\"b i\">Manufacturer:</td><td>unknown</td></tr>"));
  EXPECT_THAT(page,
              HasSubstr("<tr><td class=\"b i\">Manufacturer code:</td><td>" + std::to_string(unlisted) + "</td></tr>"));
  EXPECT_THAT(page, HasSubstr("<tr><td class=\"b i\">Unique number:</td><td>77</td></tr>"));
  EXPECT_THAT(page, HasSubstr("<tr><td class=\"b topic\" colspan=2>Transmit messages</td></tr>"
                              "<tr><td class=\"b i\">127250</td><td>"));
  // 0x1F000 from the PGN list, shown in decimal. Like 127250 it gets a row of its own.
  EXPECT_THAT(page, HasSubstr("<tr><td class=\"b i\">126976</td><td>"));
  // No receive list was sent, so its heading stands with no PGN row below it.
  EXPECT_THAT(page,
              HasSubstr("<tr><td class=\"b\"></td><td></td></tr><tr><td class=\"b topic\" colspan=2>"
                        "Receive messages</td></tr><tr><td class=\"b\"></td><td></td></tr></table></body></html>"));
  // The closing tags are 8 + 7 + 7 = 22 characters long, so nothing may follow them.
  EXPECT_EQ(page.substr(page.size() - 22), "</table></body></html>");
}

// A device that has only claimed its address has no product information yet: its product numbers read as not
// known, while a product code of 0 that the device did send reads as 0.
TEST_F(N2kDevicesTest, ProductNumbersAreEmptyUntilTheDeviceAnswers) {
  Start();
  list.Update(*test::AddressClaim(10, NameN));
  // Builds the whole row, closing tags included. An expected empty value therefore matches only an
  // empty cell and not one that merely starts the same way.
  const auto row = [](const std::string& label, const std::string& value) {
    return "<tr><td class=\"b i\">" + label + "</td><td>" + value + "</td></tr>";
  };
  std::string page = PageOf(*list.GetDevice(0));
  EXPECT_THAT(page, HasSubstr(row("Product code:", "")));
  EXPECT_THAT(page, HasSubstr(row("NMEA certification level:", "")));
  EXPECT_THAT(page, HasSubstr(row("Load equivalency:", "")));
  test::ProductInfo p;
  p.productCode = 0;
  p.certificationLevel = 0;
  p.loadEquivalency = 0;
  list.Update(*test::ProductInformation(10, p));
  page = PageOf(*list.GetDevice(0));
  EXPECT_THAT(page, HasSubstr(row("Product code:", "0")));
  EXPECT_THAT(page, HasSubstr(row("NMEA certification level:", "0")));
  // A load of 0 that was sent also gets its current, 0 mA, while the unknown load above leaves the
  // whole cell empty.
  EXPECT_THAT(page, HasSubstr(row("Load equivalency:", "0, 0 mA")));
}

// Python's own HTML parser reads the page: well formed, and every cell is the device's field as text.
TEST_F(N2kDevicesTest, PythonReadsThePageWithBusTextsAsText) {
  const std::string python = test::PythonWith("html.parser");
  if (python.empty()) TW_PEER_MISSING() << "no python3 with html.parser";
  Start();
  list.Update(*test::AddressClaim(10, NameN));
  test::ProductInfo p;
  p.modelID = "<b>&\"x";
  p.swCode = "a<b";
  list.Update(*test::ProductInformation(10, p));
  list.Update(*test::ConfigurationInformation(10, "</td></tr><script>", "d2 & more", "'quoted' \"info\""));
  test::TempDir dir;
  const auto file = dir.Path() / "page.html";
  {
    // The braces close the file, and so write it out, before Python opens it. Binary mode keeps
    // the bytes of the page unchanged.
    std::ofstream out(file, std::ios::binary);
    out << PageOf(*list.GetDevice(0));
  }
  const auto script = dir.Path() / "read.py";
  {
    std::ofstream out(script);
    // The script keeps a stack of open tags, so a wrong closing tag or one left open counts as an
    // error, as does any script or b element. Otherwise it prints each table row with its cells
    // joined by a bar.
    out << R"PY(
import sys
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []; self.rows = []; self.cell = None; self.cells = []; self.bad = []
    def handle_starttag(self, tag, attrs):
        if tag in ('br', 'meta', '!doctype'): return
        self.stack.append(tag)
        if tag == 'td': self.cell = ''
        if tag == 'tr': self.cells = []
        if tag in ('script', 'b'): self.bad.append(tag)
    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag: self.bad.append('/' + tag); return
        self.stack.pop()
        if tag == 'td': self.cells.append(self.cell); self.cell = None
        if tag == 'tr': self.rows.append(self.cells)
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read()); p.close()
if p.stack or p.bad: print('BAD', p.stack, p.bad); sys.exit(1)
for r in p.rows: print('|'.join(r))
)PY";
  }
  // Error output is merged in, so a Python traceback also lands in the text shown on failure.
  const std::string cmd = python + " " + script.string() + " " + file.string() + " 2>&1";
  FILE* f = popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  // Waits for Python to end. A status other than 0 covers both the script's own exit(1) and an
  // exception.
  ASSERT_EQ(pclose(f), 0) << out;
  // The line break before the label and after the value pins the whole row, so extra text in the
  // cell would not match.
  EXPECT_THAT(out, HasSubstr("\nModel ID:|<b>&\"x\n"));
  EXPECT_THAT(out, HasSubstr("\nSoftware version code:|a<b\n"));
  EXPECT_THAT(out, HasSubstr("\nInstallation description 1:|</td></tr><script>\n"));
  EXPECT_THAT(out, HasSubstr("\nInstallation description 2:|d2 & more\n"));
  EXPECT_THAT(out, HasSubstr("\nManufacturer information:|'quoted' \"info\"\n"));
  // This is the first row of the table and the first line printed, so no line break comes before
  // it.
  EXPECT_THAT(out, HasSubstr("Source:|10\n"));
  // 666 is not set in this test; it is the default product code of the test's ProductInfo.
  EXPECT_THAT(out, HasSubstr("\nProduct code:|666\n"));
  EXPECT_THAT(out, HasSubstr("\nLoad equivalency:|2, 100 mA\n"));
}

// Clear, Update and page reads from three threads at once: a device a reader holds stays valid after the list
// dropped it, and its texts are read whole, never while they are replaced (a torn read shows as a text the
// receiver never sent).
TEST_F(N2kDevicesTest, ClearUpdateAndPageReadsRunAtOnce) {
  Start();
  std::atomic<bool> stop{false};
  // Address and NAME both follow i % 5, so each NAME stays at one address and no device is pushed
  // to 255. That is what lets the reader insist on sources 10 to 14. The numbers in the texts
  // change each round, so fields are really overwritten.
  std::thread receiver([&] {
    for (int i = 0; !stop.load(); ++i) {
      const auto source = static_cast<uint8_t>(10 + i % 5);
      list.Update(*test::AddressClaim(source, NameN + static_cast<uint64_t>(i % 5)));
      test::ProductInfo p;
      p.modelID = "model " + std::to_string(i);
      list.Update(*test::ProductInformation(source, p));
      list.Update(*test::ConfigurationInformation(source, "d " + std::to_string(i), "", ""));
      // Transmit and receive lists alternate. The third PGN changes each time, so a list is
      // replaced by a different one while the readers copy it.
      list.Update(*test::PGNList(source, static_cast<uint8_t>(i % 2), {127250, 127251, static_cast<uint32_t>(i)}));
    }
  });
  std::thread clearer([&] {
    while (!stop.load()) {
      list.Clear();
      std::this_thread::yield();
    }
  });
  // Both texts may be empty, because a reader can meet a device after its claim and before its
  // answers.
  const std::regex model("(model [0-9]+)?"), description("(d [0-9]+)?");
  size_t pages = 0, failures = 0;
  // Counts each failure but reports just the first six, so a broken build does not flood the
  // output. Only the main thread calls it, so a plain counter is enough. It does not end the test,
  // which would leave the threads unjoined.
  const auto check = [&](bool ok, const std::string& what) {
    if (ok || failures++ > 5) return;
    ADD_FAILURE() << what;
  };
  // Until enough rounds ran with devices present, so that the reads really met the writes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Runs at least 3000 rounds and until 100 pages were read, but no longer than the 20 s deadline.
  for (int i = 0; (i < 3000 || pages < 100) && std::chrono::steady_clock::now() < deadline; ++i) {
    std::vector<TN2kBusDevicePtr> devices;
    int64_t start = 0;
    list.GetDevices(start, 10, true, &devices);
    for (const auto& d : devices) {
      std::string page;
      d->GetAsHtml(page);
      pages += page.size() > 0;
      check(d->Source() >= 10 && d->Source() <= 14, "source " + std::to_string(d->Source()));
      const std::string id = d->ModelID();
      check(std::regex_match(id, model), "model ID \"" + id + "\"");
      // The list is copied once and then checked, so all conditions below look at the same state.
      // Reading it anew for each one could mix two lists.
      const std::vector<uint32_t> tx = d->TransmitMessages();
      // Either no list has arrived yet or it is complete: three PGNs with the two fixed ones
      // first.
      check(tx.empty() || (tx.size() == 3 && tx[0] == 127250 && tx[1] == 127251),
            "a transmit list of " + std::to_string(tx.size()) + " PGNs");
    }
    // The lookup by address runs against Clear as well; null is a normal result here.
    if (auto d = list.GetDeviceBySource(12)) {
      const std::string text = d->InstallationDescription1();
      check(std::regex_match(text, description), "installation description \"" + text + "\"");
    }
  }
  // Both threads must be told to stop and be joined before the locals they refer to go away;
  // destroying a thread that is still joinable would end the program.
  stop = true;
  receiver.join();
  clearer.join();
  // If the deadline cut the loop short with too few pages, the test fails instead of passing
  // without having tested anything.
  EXPECT_GE(pages, 100u) << "the reads never met a device";
  EXPECT_EQ(failures, 0u);
}

}  // namespace
}  // namespace tidewell
