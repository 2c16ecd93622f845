// A simulated device's identity, settings, XML form and the messages it builds about itself; its network
// management (readiness, claims, requests, heartbeat, PGN lists, periodic information) on the fake clock.

#include "node/n2k_simulator_device.h"

#include "node/frame_pgn_options.h"
#include "node/tests/sim_test_support.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

namespace tidewell {
namespace {

using simtest::OfPGN;
using simtest::Received;
using simtest::ReceivedRequest;

std::string Hex(const TN2kMessage& m) {
  return simtest::HexOf(m.Data());
}

TEST(SimulatedDeviceIdentity, DefaultsAndTheirNameAndClaimBytes) {
  TN2kSimulatorDevice d;
  EXPECT_EQ(d.Source(), 100);
  EXPECT_EQ(d.DefaultPriority(), 6);
  EXPECT_TRUE(d.Enabled());
  EXPECT_FALSE(d.RespondToRequests());
  EXPECT_TRUE(d.SendDeviceInfo());
  EXPECT_EQ(d.SendDeviceInfoPeriod(), 2.0);
  EXPECT_EQ(d.ModelSerialCode, "555555");
  EXPECT_EQ(d.N2kVersion, 1300);
  // The unique number fills the low 21 bits and the manufacturer code starts at bit 21. In the
  // upper half the function 130 starts at bit 8, the class 25 at bit 17, and the top byte holds
  // industry group 4 (0x40) with the highest bit set (0x80), which gives 0xC0.
  const uint64_t expected =
      555555ull + 2045ull * (1ull << 21) + ((130ull << 8) + (25ull << 17) + ((4ull * 16 + 0x80) << 24)) * (1ull << 32);
  EXPECT_EQ(d.GetNAME(), expected);
  EXPECT_EQ(d.GetNAME(), 0xC0328200FFA87A23ull);
  TN2kMessage claim;
  d.InitIsoAddressClaimMsg(claim);
  EXPECT_EQ(claim.PGN(), 60928u);
  EXPECT_EQ(claim.Destination(), 255);
  EXPECT_EQ(claim.Priority(), 6);
  // The same number as above, lowest byte first.
  EXPECT_EQ(Hex(claim), "23 7A A8 FF 00 82 32 C0");
}

TEST(SimulatedDeviceIdentity, ClaimBytesPackEveryFieldAtItsPlace) {
  // The values fill fields that share bytes with patterns that would show a wrong shift. Byte 2
  // holds the top 5 bits of the unique number (0x1A) and the low 3 of the manufacturer code (5 <<
  // 5 = 0xA0), together BA. Byte 4 is 0x13 << 3 | 5 = 9D, byte 6 is the class shifted left by one,
  // AA, and byte 7 is 0x80 | 6 << 4 | 0xA = EA.
  TN2kNameFields f;
  f.UniqueNumber = 0x1ABCDE;
  f.ManufacturerCode = 0x5A5;
  f.DeviceInstanceLower = 5;
  f.DeviceInstanceUpper = 0x13;
  f.DeviceFunction = 0xC3;
  f.DeviceClass = 0x55;
  f.SystemInstance = 0xA;
  f.IndustryGroup = 6;
  uint8_t b[8];
  NAMEPack(f, b);
  EXPECT_EQ(simtest::HexOf(b), "DE BC BA B4 9D C3 AA EA");
  // The claim carries the NAME as a little-endian number, and both directions agree.
  uint64_t fromBytes = 0;
  // Going from byte 7 down to 0 leaves b[0] in the lowest eight bits.
  for (int i = 7; i >= 0; --i) fromBytes = (fromBytes << 8) | b[i];
  EXPECT_EQ(fromBytes, BuildNAME(f));
  const TN2kNameFields back = SplitNAME(fromBytes);
  EXPECT_EQ(back.UniqueNumber, f.UniqueNumber);
  EXPECT_EQ(back.ManufacturerCode, f.ManufacturerCode);
  EXPECT_EQ(back.DeviceInstanceLower, f.DeviceInstanceLower);
  EXPECT_EQ(back.DeviceInstanceUpper, f.DeviceInstanceUpper);
  EXPECT_EQ(back.DeviceFunction, f.DeviceFunction);
  EXPECT_EQ(back.DeviceClass, f.DeviceClass);
  EXPECT_EQ(back.SystemInstance, f.SystemInstance);
  EXPECT_EQ(back.IndustryGroup, f.IndustryGroup);
}

// A changed NAME field changes the NAME at once: the claim, the arbitration and look-ups by NAME agree.
TEST(SimulatedDeviceIdentity, EveryNameFieldChangeRenewsTheName) {
  TN2kSimulatorDevice d;
  const uint64_t before = d.GetNAME();
  d.SetUniqueNumber(42);
  EXPECT_NE(d.GetNAME(), before);
  // The mask covers the 21 bits of the unique number.
  EXPECT_EQ(d.GetNAME() & 0x1FFFFF, 42u);
  d.SetDeviceClass(60);
  EXPECT_EQ(SplitNAME(d.GetNAME()).DeviceClass, 60);
  TN2kMessage claim;
  d.InitIsoAddressClaimMsg(claim);
  EXPECT_EQ(claim.GetUInt64(0), d.GetNAME());

  // BuildNAME sets the highest bit, which is clear in this number. The NAME must therefore be kept
  // as given and not rebuilt from its fields, though the fields still follow it: the low 21 bits
  // are 0x0BCDEF.
  d.SetNAME(0x1234567890ABCDEFull);
  EXPECT_EQ(d.GetNAME(), 0x1234567890ABCDEFull);
  EXPECT_EQ(d.UniqueNumber(), 0x0BCDEFu);
  // A NAME of 0 is a value, not "not yet computed".
  d.SetNAME(0);
  EXPECT_EQ(d.GetNAME(), 0u);
  // A field changed after a NAME was set as a number has the NAME built afresh from the fields.
  d.SetSystemInstance(3);
  EXPECT_EQ(d.GetNAME(), BuildNAME(d.NameFields()));
}

TEST(SimulatedDeviceXml, MissingItemsKeepTheirDefaults) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<Device Source=\"7\"/>"));
  TN2kSimulatorDevice d(doc.first_child());
  // Compared with a default device, so that this test need not repeat the values.
  TN2kSimulatorDevice defaults;
  EXPECT_EQ(d.Source(), 7);
  EXPECT_EQ(d.GetNAME(), defaults.GetNAME());
  EXPECT_EQ(d.ModelSerialCode, "555555");
  EXPECT_EQ(d.ModelID, defaults.ModelID);
  EXPECT_EQ(d.InstallationDescription1, "Tidewell device");
  EXPECT_TRUE(d.Enabled());
  EXPECT_TRUE(d.SendDeviceInfo());

  pugi::xml_document doc2;
  ASSERT_TRUE(
      doc2.load_string("<Device><DeviceInformation><UniqueNumber Value=\"123\"/><DeviceClass "
                       "Value=\"x\"/></DeviceInformation></Device>"));
  TN2kSimulatorDevice d2(doc2.first_child());
  // Without a serial code of its own in the XML, the device takes the unique number as its serial
  // text.
  EXPECT_EQ(d2.ModelSerialCode, "123");
  EXPECT_EQ(d2.UniqueNumber(), 123u);
  EXPECT_EQ(d2.DeviceClass(), 25) << "a value that does not parse keeps the default";

  // Numbers that name no address or priority read as the defaults too.
  for (const char* xml : {R"(<Device Source="300" DefaultPriority="12"/>)", R"(<Device Source="-1" DefaultPriority="-3"/>)"}) {
    // Cut down to uint8_t, 300 would become address 44 and -1 would become 255, the broadcast
    // address. Priorities have 3 bits, so 12 and -3 do not fit either.
    pugi::xml_document doc3;
    ASSERT_TRUE(doc3.load_string(xml));
    TN2kSimulatorDevice d3(doc3.first_child());
    EXPECT_EQ(d3.Source(), 100) << xml;
    EXPECT_EQ(d3.DefaultPriority(), 6) << xml;
  }
}

TEST(SimulatedDeviceXml, WrittenSettingsReadBackUnchanged) {
  TN2kSimulatorDevice d;
  d.SetSource(42);
  d.SetDefaultPriority(3);
  // Enabled and SendDeviceInfo are on by default, so they are switched off here; otherwise a
  // setting lost in the XML would go unnoticed.
  d.SetEnabled(false);
  d.SetRespondToRequests(true);
  d.SetUseAddressClaiming(true);
  d.SetSendDeviceInfo(false);
  d.SetSendConfigurationInfo(true);
  d.SetSendHeartbeat(true);
  d.SetSendDeviceInfoPeriod(2.5);
  // The numbers fit their bits in the NAME, for example 1234567 in 21 and 1851 in 11, so the
  // comparison of the two NAMEs below covers all the fields.
  TN2kNameFields f{1234567, 1851, 5, 17, 145, 60, 9, 4};
  d.SetNameFields(f);
  d.ModelSerialCode = "SN-9";
  d.ProductCode = 4321;
  // Characters with a meaning in XML have to survive escaping and reading back, as do the umlauts
  // further down.
  d.ModelID = "Model <&> \"x\"";
  d.SWCode = "1.2";
  d.ModelVersion = "3.4";
  d.LoadEquivalency = 5;
  d.N2kVersion = 2100;
  d.CertificationLevel = 1;
  d.ManufacturerInformation = "Maker";
  d.InstallationDescription1 = "Mast top";
  d.InstallationDescription2 = "Äöü";

  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("Device");
  // An attribute that the device does not know must still be there after writing.
  node.append_attribute("Other") = "kept";
  d.GetDeviceXml(node);
  d.GetDeviceXml(node);  // overwritten in place, not appended twice
  EXPECT_EQ(std::distance(node.children("DeviceInformation").begin(), node.children("DeviceInformation").end()), 1);
  EXPECT_STREQ(node.attribute("Other").value(), "kept");

  TN2kSimulatorDevice r(node);
  EXPECT_EQ(r.Source(), 42);
  EXPECT_EQ(r.DefaultPriority(), 3);
  EXPECT_FALSE(r.Enabled());
  EXPECT_TRUE(r.RespondToRequests());
  EXPECT_TRUE(r.UseAddressClaiming());
  EXPECT_FALSE(r.SendDeviceInfo());
  EXPECT_TRUE(r.SendConfigurationInfo());
  EXPECT_TRUE(r.SendHeartbeat());
  EXPECT_EQ(r.SendDeviceInfoPeriod(), 2.5);
  EXPECT_EQ(r.GetNAME(), d.GetNAME());
  // The stored serial code wins over the one taken from the unique number, which would read
  // "1234567".
  EXPECT_EQ(r.ModelSerialCode, "SN-9");
  EXPECT_EQ(r.ProductCode, 4321);
  EXPECT_EQ(r.ModelID, d.ModelID);
  EXPECT_EQ(r.SWCode, "1.2");
  EXPECT_EQ(r.ModelVersion, "3.4");
  EXPECT_EQ(r.LoadEquivalency, 5);
  EXPECT_EQ(r.N2kVersion, 2100);
  EXPECT_EQ(r.CertificationLevel, 1);
  EXPECT_EQ(r.ManufacturerInformation, "Maker");
  EXPECT_EQ(r.InstallationDescription1, "Mast top");
  EXPECT_EQ(r.InstallationDescription2, "Äöü");
}

TEST(SimulatedDeviceInformation, ProductInformationIs134BytesOfFixedTexts) {
  TN2kSimulatorDevice d;
  // Eight characters too long: the text must be cut at 32 and not push the fields after it out of
  // place.
  d.ModelID = std::string(40, 'M');
  d.SWCode = "1.17";
  d.ModelVersion = "abcde";
  d.ModelSerialCode = "SN";
  TN2kMessage m;
  d.InitProductInformationMsg(m, 35, false);
  ASSERT_EQ(m.MsgDataLen(), 134);
  EXPECT_EQ(m.PGN(), 126996u);
  EXPECT_EQ(m.Destination(), 35);
  EXPECT_EQ(m.Get2ByteUInt(0), 1300);
  EXPECT_EQ(m.Get2ByteUInt(2), 666);
  int32_t i = 4;
  EXPECT_EQ(m.GetFixedStrInc(i, 32).size(), 32u);
  const auto data = m.Data();
  // The texts start at 4, 36, 68 and 100. Byte 35 is the last of the model ID, still an M since
  // the cut text fills its field completely.
  EXPECT_EQ(data[4 + 31], 'M');
  // "abcde" and 27 bytes of 0xFF
  EXPECT_EQ(data[68], 'a');
  EXPECT_EQ(data[72], 'e');
  for (int k = 73; k < 100; ++k) EXPECT_EQ(data[static_cast<size_t>(k)], 0xFF) << k;
  // The two single bytes after the last text, certification level and load equivalency, at their
  // defaults.
  EXPECT_EQ(data[132], 2);
  EXPECT_EQ(data[133], 1);
}

// Each text has two header bytes; the three together stay within 223 bytes whatever their encoding.
TEST(SimulatedDeviceInformation, ConfigurationInformationStaysWithin223Bytes) {
  struct Case {
    // Three headers of 2 bytes leave 223 - 6 = 217 bytes for text. The manufacturer information is
    // served first, then description 1, then description 2: 200 x leave 17 of the 30 y and nothing
    // for z. The 216 bytes of UTF-16 leave one byte, enough for the "a" of "abc".
    std::string mi, id1, id2;
    int expectMi, expectId1, expectId2;  // stored text bytes
  } cases[] = {
      {std::string(300, 'x'), "a", "b", 217, 0, 0},
      {"Maker", "Mast", "Top", 5, 4, 3},
      {std::string(200, 'x'), std::string(30, 'y'), "z", 200, 17, 0},
      // "Ω" needs UTF-16: 2 bytes a character; 150 of them take 216 of the 217 bytes (whole characters)
      {[] {
         std::string s;
         for (int i = 0; i < 150; ++i) s += "Ω";
         return s;
       }(),
       "abc", "", 216, 1, 0},
  };
  for (const auto& c : cases) {
    TN2kSimulatorDevice d;
    d.ManufacturerInformation = c.mi;
    d.InstallationDescription1 = c.id1;
    d.InstallationDescription2 = c.id2;
    TN2kMessage m;
    d.InitConfigurationInformationMsg(m, 255, false);
    EXPECT_LE(m.MsgDataLen(), 223);
    const auto data = m.Data();
    // order on the wire: installation description 1, 2, manufacturer information
    size_t at = 0;
    // The order on the wire differs from the order in which the space is given out.
    const int expect[3] = {c.expectId1, c.expectId2, c.expectMi};
    for (int k = 0; k < 3; ++k) {
      ASSERT_LT(at, data.size());
      // The first byte of a text is its length including the two header bytes, so an empty text
      // still has a length of 2, and adding the byte to `at` leads to the next text.
      EXPECT_EQ(data[at] - 2, expect[k]) << "text " << k << " of case " << c.mi.substr(0, 5);
      at += data[at];
    }
    // The three lengths must account for the whole message, with nothing left behind the last
    // text.
    EXPECT_EQ(at, data.size());
  }
}

class SimulatedDeviceNetwork : public simtest::SimFixture {};

TEST_F(SimulatedDeviceNetwork, NothingIsSentBeforeRun) {
  // Everything below would send in a running program; this flag alone has to keep both the direct
  // calls and those through the set silent.
  RunActive = false;
  auto d = MakeDevice(100, 1);
  d->SetSendHeartbeat(true);
  d->StartAddressClaim(true);
  d->SendIsoAddressClaim(true);
  d->SendProductInformation(255, false);
  d->SendHeartbeatMessage(255);
  d->SendPGNList(255, 255, false);
  d->SendISOAcknowledgment(1, 1, 127250);
  TN2kSimulatorDevices set;
  set.AddDevice(d);
  set.HandleIsoRequest(*ReceivedRequest(35, 255, 126996));
  set.HandleIsoRequest(*ReceivedRequest(35, 100, 60928));
  // Moves well past the wait after a claim, so that wait cannot be the reason for the silence of
  // the periodic calls.
  clock.Advance(10);
  set.InitPeriodicDeviceInfo(0);
  set.SendPeriodicDeviceInfo(100);
  EXPECT_EQ(sender.Count(), 0u);
  EXPECT_FALSE(d->ReadyToSend());
}

TEST_F(SimulatedDeviceNetwork, AClaimingDeviceWaitsMoreThan026SecondsAfterItsClaim) {
  auto d = MakeDevice(100, 1);
  d->StartAddressClaim(true);
  auto sent = sender.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].PGN, 60928u);
  EXPECT_EQ(sent[0].Source, 100);
  // Refused, not put off: after the third attempt exactly one message is there, so the first two
  // were dropped and a caller has to try again.
  d->SendProductInformation(255, false);
  clock.Advance(0.26);
  d->SendProductInformation(255, false);
  EXPECT_EQ(sender.Count(), 0u) << "exactly 0.26 s is not enough";
  // The wait must be exceeded, not just reached, so the smallest step beyond it is enough.
  clock.Advance(0.0001);
  d->SendProductInformation(255, false);
  EXPECT_EQ(sender.Count(), 1u);

  auto plain = MakeDevice(101, 2);
  plain->SetUseAddressClaiming(false);
  plain->StartAddressClaim(true);
  EXPECT_EQ(sender.Take().size(), 1u) << "only the product information before; no claim without claiming";
  plain->SendHeartbeatMessage(255);
  EXPECT_EQ(sender.Count(), 1u) << "a device without claiming may send at once";
}

TEST_F(SimulatedDeviceNetwork, HeartbeatCarriesThePeriodAndCountsTo252) {
  auto d = MakeDevice(100, 1);
  d->SetUseAddressClaiming(false);
  d->SendHeartbeatMessage(255);
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].PGN, 126993u);
  EXPECT_EQ(s[0].Priority, 7);
  // The first two bytes are the period in milliseconds, low byte first: 0xEA60 = 60000, the
  // default of 60 s. The third is the sequence number, starting at 0.
  EXPECT_EQ(s[0].Data, "60 EA 00 FF FF FF FF FF");
  // 252 further heartbeats carry the numbers 1 to 252, after which the counter is back at 0.
  for (int i = 1; i < 253; ++i) d->SendHeartbeatMessage(255);
  s = sender.Take();
  // Each byte takes three characters in the hex text, so position 6 is the third byte.
  EXPECT_EQ(s.back().Data.substr(6, 2), "FC") << "252 is the last value";
  EXPECT_EQ(d->HeartbeatSequence(), 0);
  d->SetSendHeartbeatPeriod(100000);
  d->SendHeartbeatMessage(255);
  // 100000 s is far more than 16 bits of milliseconds can hold, so the field stops at 0xFFFE;
  // 0xFFFF would mean "not available".
  EXPECT_EQ(sender.Take()[0].Data.substr(0, 8), "FE FF 00");
}

TEST_F(SimulatedDeviceNetwork, PGNListsAreAscendingUniqueAndSplitPast74) {
  auto d = MakeDevice(100, 1);
  d->SetUseAddressClaiming(false);
  TN2kSimulatorDevices set;
  InstallN2kSimulatorDevices(&set);
  set.AddDevice(d);
  std::vector<std::unique_ptr<TFramePGNOptions>> rows;
  auto add = [&](uint32_t pgn, bool ticked) {
    rows.push_back(TFramePGNOptions::Create2("Row", 100, 2, pgn, 1.0, nullptr, nullptr));
    rows.back()->SetPGNEnabled(ticked);
  };
  // The repeated PGN must be listed once and the unticked one not at all; adding 127250 before
  // 127245 checks the sorting.
  add(127250, true);
  add(127250, true);
  add(127245, true);
  add(130306, false);
  // The selector 255 asks for both lists, which go out as two messages, transmit list first.
  // Further down, 0 asks for the transmit list alone.
  d->SendPGNList(35, 255, false);
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].Destination, 35);
  // After the list code come three bytes a PGN, low byte first: 0D F1 01 is 0x1F10D = 127245. Ten
  // PGNs belong to the device itself, and the rows add 127245 and 127250.
  EXPECT_EQ(s[0].Data,
            "00 00 E8 00 00 EA 00 00 EB 00 00 EC 00 00 EE 00 00 ED 01 00 EE 01 11 F0 01 14 F0 01 16 F0 01 0D F1 01 12 "
            "F1 01");
  // The receive list does not depend on the rows. It includes D8 FE 00 = 65240, the commanded
  // address, which is not in the transmit list.
  EXPECT_EQ(s[1].Data, "01 00 E8 00 00 EA 00 00 EB 00 00 EC 00 00 EE 00 D8 FE 00 00 ED 01");

  // 80 more ticked rows: 92 PGNs go as 74 and 18, each message within 223 bytes, ascending across both.
  for (uint32_t i = 0; i < 80; ++i) add(130000 + i, true);
  d->SendPGNList(35, 0, false);
  s = sender.Take();
  ASSERT_EQ(s.size(), 2u);
  // 74 PGNs make 1 + 222 = 223 bytes, and a 75th would go beyond that. The 92 are the ten of the
  // device, the two from before and the 80 new ones.
  EXPECT_EQ(s[0].Len, 1 + 74 * 3u);
  EXPECT_EQ(s[1].Len, 1 + 18 * 3u);
  EXPECT_EQ(s[1].Data.substr(0, 2), "00");
  const auto pgns = d->TransmitPGNs();
  EXPECT_EQ(pgns.size(), 92u);
  // With greater_equal the search stops at the first neighbours that are equal or descending, so
  // reaching the end proves both order and uniqueness.
  EXPECT_TRUE(std::adjacent_find(pgns.begin(), pgns.end(), std::greater_equal<>()) == pgns.end());
}

TEST_F(SimulatedDeviceNetwork, PeriodicInformationFollowsItsOwnOffsets) {
  // Send offsets are handed out from a shared counter, so it has to be reset before the device is
  // made; otherwise earlier tests would shift the times expected below.
  ResetSendOffsetCounter();
  auto d = MakeDevice(100, 1);  // offsets: product 0.000, claim 0.001, configuration 0.002, heartbeat 0.003
  d->SetUseAddressClaiming(false);
  d->SetSendDeviceInfo(true);
  d->SetSendDeviceInfoPeriod(2);
  TN2kSimulatorDevices set;
  set.AddDevice(d);
  // The next multiple of 2 s after 10.5 is 12, and the product information has offset 0. This call
  // only schedules and returns the earliest time due.
  EXPECT_DOUBLE_EQ(set.InitPeriodicDeviceInfo(10.5), 12.0);
  EXPECT_EQ(sender.Count(), 0u);
  std::vector<std::string> seen;
  // Steps of half a millisecond are finer than the 1 ms between offsets, so each message shows up
  // at a time of its own.
  for (double t = 10.5; t < 16.5; t += 0.0005) {
    const size_t before = sender.Count();
    set.SendPeriodicDeviceInfo(t);
    // Peek leaves the messages in place, so `before` marks where the new ones of this step begin.
    auto all = sender.Peek();
    for (size_t i = before; i < all.size(); ++i)
      seen.push_back(std::to_string(all[i].PGN) + "@" + std::to_string(t).substr(0, 6));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"126996@12.000", "60928@12.001", "126996@14.000", "60928@14.001",
                                            "126996@16.000", "60928@16.001"}));
  d->SetSendDeviceInfo(false);
  // Time 30 is well past the next slot at 18, so the messages would be due if the setting were
  // still on. The six counted are those of the loop above.
  set.SendPeriodicDeviceInfo(30);
  EXPECT_EQ(sender.Count(), 6u) << "nothing periodic without SendDeviceInfo";
}

}  // namespace
}  // namespace tidewell
