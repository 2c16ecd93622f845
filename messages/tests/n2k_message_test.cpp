// The NMEA 2000 message as bytes: building, receiving, reading, framing, copying, log lines and the ISO request.

#include "messages/n2k_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "messages/message_registry.h"
#include "messages/message_text.h"
#include "messages/n2k_node_services.h"
#include "messages/tests/n2k_test_support.h"
#include "testsupport/gateway_frames.h"

namespace tidewell {
namespace {

using test::Bytes;
using test::Hex;
using test::kT0;
using test::Received;
using test::Spaced;
using test::TConstTestSource;

// Sets the command byte for one test and puts 0x93 back.
class ScopedCommandByte {
 public:
  explicit ScopedCommandByte(uint8_t b) { N2kMsgCommandByte = b; }
  ~ScopedCommandByte() { N2kMsgCommandByte = ActisenseN2kMsgReceived; }
};

class N2kMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 1.234 s after the message clock started: built 0x93 messages carry the device stamp D2 04 00 00.
    test::MessageTestClock().SetCounter(1'234'000'000);
  }
};

std::string BodyOf(const TN2kMessage& m) {
  return Spaced(m.Body());
}

// ---------------------------------------------------------------------------------------------------------
// Building

TEST_F(N2kMessageTest, HeadingBodyInBothLayouts) {
  {
    ScopedCommandByte cmd(0x93);
    TN2kMessage m;
    m.StartMsg(10, 255, 2, 127250);
    m.Add2ByteUDouble(1.0, 0.0001);
    m.EndMsg();
    EXPECT_EQ(BodyOf(m), "93 0D 02 12 F1 01 FF 0A D2 04 00 00 02 10 27");
    EXPECT_EQ(m.SourceTimeStamp(), 1234);
    EXPECT_TRUE(m.Ready());
    EXPECT_TRUE(m.SimulatorMessage());
    EXPECT_EQ(m.Source(), 10);
  }
  {
    ScopedCommandByte cmd(0x94);
    TN2kMessage m;
    m.StartMsg(10, 255, 2, 127250);
    m.Add2ByteUDouble(1.0, 0.0001);
    m.EndMsg();
    EXPECT_EQ(BodyOf(m), "94 08 02 12 F1 01 FF 02 10 27");
    EXPECT_EQ(m.Source(), 255);
    EXPECT_EQ(m.SourceTimeStamp(), 0);
    // Every 0x10 of the body doubled; body and checksum add up to 0.
    EXPECT_EQ(Spaced(m.GetAsActisense()), "10 02 94 08 02 12 F1 01 FF 02 10 10 27 26 10 03");
  }
}

TEST_F(N2kMessageTest, FrameEscapesAChecksumOf0x10) {
  ScopedCommandByte cmd(0x94);
  // The data bytes 00 4D make the body sum to 0xF0 modulo 256, so the checksum is 0x10.
  TN2kMessage m;
  m.StartMsg(10, 255, 2, 127250);
  m.AddByte(0x00);
  m.AddByte(0x4D);
  m.EndMsg();
  const Bytes frame = m.GetAsActisense();
  EXPECT_EQ(Spaced(std::span(frame).last(4)), "10 10 10 03");
  int bad = 0;
  const auto bodies = test::Unframe(frame, &bad);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(Spaced(bodies[0]), BodyOf(m));
}

TEST_F(N2kMessageTest, PriorityByteIsWrittenWithItsFlags) {
  ScopedCommandByte cmd(0x93);
  struct Case {
    int32_t priority;
    TN2kMsgOptionsSet options;
    bool forceSingle;
    uint8_t byte;
  } cases[] = {
      {3, {}, false, 0x03},
      {0x82, {}, false, 0x82},  // flags given with the priority pass through
      {2, TN2kMsgOptions::tN2kmo_ForceSingleFrame, false, 0x82},
      {2, {}, true, 0x82},
      {2, TN2kMsgOptions::tN2kmo_useTP, false, 0x42},
  };
  for (const Case& c : cases) {
    TN2kMessage m;
    m.SetForceAsSingleFrame(c.forceSingle);
    m.StartMsg(1, 255, c.priority, 127250, c.options);
    m.EndMsg();
    EXPECT_EQ(m.Body()[2], c.byte) << c.priority;
    EXPECT_EQ(m.Priority(), c.byte & 7);
  }
  TN2kMessage tp;
  tp.StartMsg(1, 255, 6, 126996, true);
  EXPECT_TRUE(tp.IsTPMsg());
}

TEST_F(N2kMessageTest, RawCANFrame) {
  ScopedCommandByte cmd(0x93);
  TN2kMessage m;
  m.StartMsg(0x09F10D0A);
  m.AddByte(1);
  m.EndMsg();
  EXPECT_EQ(m.Body()[2], 0x20);
  EXPECT_EQ(Spaced(m.Body().subspan(3, 4)), "0A 0D F1 09");
  EXPECT_TRUE(m.IsRawCAN());
  EXPECT_EQ(m.PGN(), 127245u);
  EXPECT_EQ(m.Priority(), 2);
  EXPECT_EQ(m.Source(), 10);
  EXPECT_EQ(m.Destination(), 255);
  EXPECT_EQ(m.CANId(), 0x09F10D0Au);
  EXPECT_EQ(m.GetMsgType(), "CAN");
  EXPECT_EQ(m.GetMessage(), "0x09f10d0a");
  EXPECT_EQ(m.GetMsgID(), "N2k out0x0201F10D");
}

TEST(N2kCANId, Decoding) {
  struct Case {
    uint32_t id;
    uint8_t priority;
    uint32_t pgn;
    uint8_t destination;
    uint8_t source;
  } cases[] = {
      {0x0CEA0A14, 3, 59904, 10, 20},    // PDU1: PF 234 carries a destination
      {0x0DEA0A14, 3, 125440, 10, 20},   // data page 1
      {0x09F10D0A, 2, 127245, 255, 10},  // PDU2: broadcast
      {0x1DEF0000, 7, 126720, 0, 0},     // extended data page bit is not part of the PGN
      {0x19F80101, 6, 129025, 255, 1},
  };
  for (const Case& c : cases) {
    uint8_t priority, destination, source;
    uint32_t pgn;
    DecodeCANId(c.id, priority, pgn, destination, source);
    EXPECT_EQ(priority, c.priority) << std::hex << c.id;
    EXPECT_EQ(pgn, c.pgn) << std::hex << c.id;
    EXPECT_EQ(destination, c.destination) << std::hex << c.id;
    EXPECT_EQ(source, c.source) << std::hex << c.id;
  }
}

TEST_F(N2kMessageTest, TypedWriters) {
  ScopedCommandByte cmd(0x94);
  struct Case {
    const char* what;
    void (*write)(TN2kMessage&);
    const char* bytes;
  } cases[] = {
      {"AddByte n/a", [](TN2kMessage& m) { m.AddByte(5, false); }, "FF"},
      {"Add1ByteInt", [](TN2kMessage& m) { m.Add1ByteInt(-2); }, "FE"},
      {"Add1ByteInt n/a", [](TN2kMessage& m) { m.Add1ByteInt(-2, false); }, "7F"},
      {"Add2ByteInt", [](TN2kMessage& m) { m.Add2ByteInt(-2); }, "FE FF"},
      {"Add2ByteInt n/a", [](TN2kMessage& m) { m.Add2ByteInt(1, false); }, "FF 7F"},
      {"Add2ByteUInt n/a", [](TN2kMessage& m) { m.Add2ByteUInt(1, false); }, "FF FF"},
      {"Add3ByteInt", [](TN2kMessage& m) { m.Add3ByteInt(-1); }, "FF FF FF"},
      {"Add3ByteInt n/a", [](TN2kMessage& m) { m.Add3ByteInt(12345, false); }, "FF FF 7F"},
      {"Add3ByteUInt", [](TN2kMessage& m) { m.Add3ByteUInt(129025); }, "01 F8 01"},
      {"Add4ByteInt n/a", [](TN2kMessage& m) { m.Add4ByteInt(0, false); }, "FF FF FF 7F"},
      {"Add4ByteUInt", [](TN2kMessage& m) { m.Add4ByteUInt(0x01020304); }, "04 03 02 01"},
      {"Add8ByteUInt n/a", [](TN2kMessage& m) { m.Add8ByteUInt(0, false); }, "FF FF FF FF FF FF FF FF"},
      {"Add1ByteDouble", [](TN2kMessage& m) { m.Add1ByteDouble(-12.5, 0.5); }, "E7"},
      {"Add1ByteDouble too big", [](TN2kMessage& m) { m.Add1ByteDouble(200, 1); }, "7E"},
      {"Add1ByteDouble half even", [](TN2kMessage& m) { m.Add1ByteDouble(2.5, 1); }, "02"},
      {"Add1ByteDouble n/a", [](TN2kMessage& m) { m.Add1ByteDouble(1, 1, false); }, "7F"},
      // The edges: 127 is above the highest value (126) and is out of range, not the not-available code; the
      // lowest value -128 is a value, anything rounding from below it is out of range.
      {"Add1ByteDouble 127", [](TN2kMessage& m) { m.Add1ByteDouble(127, 1); }, "7E"},
      {"Add1ByteDouble lowest", [](TN2kMessage& m) { m.Add1ByteDouble(-128, 1); }, "80"},
      {"Add1ByteDouble below lowest", [](TN2kMessage& m) { m.Add1ByteDouble(-128.4, 1); }, "7E"},
      {"Add1ByteUDouble", [](TN2kMessage& m) { m.Add1ByteUDouble(100, 0.5); }, "C8"},
      {"Add1ByteUDouble n/a", [](TN2kMessage& m) { m.Add1ByteUDouble(1, 1, false); }, "FF"},
      {"Add2ByteDouble", [](TN2kMessage& m) { m.Add2ByteDouble(-1, 0.001); }, "18 FC"},
      {"Add2ByteDouble n/a", [](TN2kMessage& m) { m.Add2ByteDouble(1, 1, false); }, "FF 7F"},
      {"Add2ByteUDouble", [](TN2kMessage& m) { m.Add2ByteUDouble(1.0, 0.0001); }, "10 27"},
      {"Add2ByteUDouble negative", [](TN2kMessage& m) { m.Add2ByteUDouble(-1, 1); }, "FE FF"},
      {"Add2ByteUDouble NaN", [](TN2kMessage& m) { m.Add2ByteUDouble(std::nan(""), 1); }, "FE FF"},
      {"Add3ByteDouble", [](TN2kMessage& m) { m.Add3ByteDouble(-1, 1); }, "FF FF FF"},
      {"Add3ByteDouble too big", [](TN2kMessage& m) { m.Add3ByteDouble(1e9, 1); }, "FE FF 7F"},
      {"Add3ByteDouble lowest", [](TN2kMessage& m) { m.Add3ByteDouble(-8388608, 1); }, "00 00 80"},
      {"Add3ByteDouble below lowest", [](TN2kMessage& m) { m.Add3ByteDouble(-8388608.4, 1); }, "FE FF 7F"},
      {"Add3ByteDouble 0x7FFFFF", [](TN2kMessage& m) { m.Add3ByteDouble(8388607, 1); }, "FE FF 7F"},
      {"Add3ByteUDouble too big", [](TN2kMessage& m) { m.Add3ByteUDouble(1e9, 1); }, "FE FF FF"},
      {"Add4ByteDouble", [](TN2kMessage& m) { m.Add4ByteDouble(60.5, 1e-7); }, "40 91 0F 24"},
      {"Add4ByteDouble too small", [](TN2kMessage& m) { m.Add4ByteDouble(-1e10, 1); }, "FE FF FF 7F"},
      {"Add4ByteUDouble", [](TN2kMessage& m) { m.Add4ByteUDouble(3600, 0.001); }, "80 EE 36 00"},
      {"Add8ByteDouble", [](TN2kMessage& m) { m.Add8ByteDouble(-1, 1e-16); }, "00 00 3F 90 0D 79 DC FF"},
      {"Add8ByteDouble too big", [](TN2kMessage& m) { m.Add8ByteDouble(1e300, 1); }, "FE FF FF FF FF FF FF 7F"},
      {"Add8ByteDouble n/a", [](TN2kMessage& m) { m.Add8ByteDouble(1, 1, false); }, "FF FF FF FF FF FF FF 7F"},
  };
  for (const Case& c : cases) {
    TN2kMessage m;
    m.StartMsg(1, 255, 2, 127250);
    c.write(m);
    m.EndMsg();
    EXPECT_EQ(Spaced(m.Data()), c.bytes) << c.what;
    EXPECT_EQ(m.MsgBitLen(), m.GetMsgLen() * 8) << c.what;
  }
}

TEST_F(N2kMessageTest, SetByteRewritesOnlyDataBytes) {
  TN2kMessage m;
  m.StartMsg(1, 255, 2, 127250);
  m.AddByte(1);
  m.AddByte(2);
  m.SetByte(1, 9);
  m.SetByte(0, 0, false);
  m.SetByte(2, 7);   // not yet data: nothing
  m.SetByte(-1, 7);  // before the data: nothing
  m.EndMsg();
  EXPECT_EQ(Spaced(m.Data()), "FF 09");
  EXPECT_EQ(m.Body()[12], 2);  // the header is untouched
}

TEST_F(N2kMessageTest, TextWritersEncodeWholeCharacters) {
  struct Case {
    const char* what;
    bool var;
    std::string text;
    int32_t maxLen;
    const char* bytes;
  } cases[] = {
      {"fixed", false, "AB", 4, "41 42 FF FF"},
      {"fixed cut", false, "ABCDEF", 3, "41 42 43"},
      {"fixed Latin-1 letter is one byte", false, "\xC3\xA9t\xC3\xA9", 4, "E9 74 E9 FF"},
      {"fixed character outside Latin-1", false,
       "\xE2\x82\xAC"
       "1",
       3, "3F 31 FF"},
      {"fixed pair of surrogates is one character", false, "\xF0\x9F\x98\x80Z", 3, "3F 5A FF"},
      {"var single byte", true, "AB", 10, "04 01 41 42"},
      {"var cut", true, "ABCDE", 3, "05 01 41 42 43"},
      {"var empty", true, "", 10, "02 01"},
      {"var UTF-16", true,
       "\xE2\x82\xAC"
       "A",
       10, "06 00 AC 20 41 00"},
      // MaxLen 5 allows 2 UTF-16 bytes: one whole unit, never half of the second.
      {"var UTF-16 cut on a unit", true,
       "\xE2\x82\xAC"
       "A",
       7, "04 00 AC 20"},
      // A limit that ends between the two halves of a surrogate pair drops the pair.
      {"var UTF-16 pair not split", true, "A\xF0\x9F\x98\x80", 8, "04 00 41 00"},
      {"var UTF-16 pair kept whole", true, "A\xF0\x9F\x98\x80", 12, "08 00 41 00 3D D8 00 DE"},
  };
  for (const Case& c : cases) {
    TN2kMessage m;
    m.StartMsg(1, 255, 2, 126996);
    if (c.var)
      m.AddVarStr(c.text, c.maxLen);
    else
      m.AddStr(c.text, c.maxLen);
    m.EndMsg();
    EXPECT_EQ(Spaced(m.Data()), c.bytes) << c.what;
  }
}

TEST_F(N2kMessageTest, LongVariableTextKeepsALengthByteThatFits) {
  TN2kMessage m;
  m.StartMsg(1, 255, 2, 126996);
  m.AddVarStr(std::string(300, 'x'), 1000);
  m.EndMsg();
  const auto data = m.Data();
  ASSERT_FALSE(data.empty());
  // The text is cut to the room the body has left: 257 bytes in all.
  EXPECT_EQ(data.size(), 244u);
  EXPECT_EQ(data[0], data.size());
  int32_t index = 0;
  EXPECT_EQ(m.GetVarStrInc(index), std::string(data.size() - 2, 'x'));
  EXPECT_EQ(index, static_cast<int32_t>(data.size()));
}

TEST_F(N2kMessageTest, WritersNeverPassTheBodyRoom) {
  TN2kMessage small("N2k out", 16);
  small.StartMsg(1, 255, 2, 127250);  // 13 bytes of 16
  small.Add2ByteUInt(0x1234);
  small.Add2ByteUInt(0x5678);  // would reach byte 17: not written
  small.AddByte(0xAB);
  small.AddStr("ABCD", 4);  // not written as a whole
  small.EndMsg();
  EXPECT_EQ(Spaced(small.Data()), "34 12 AB");
  EXPECT_EQ(small.Body()[12], 3);

  // No body grows past what its one-byte length can tell.
  TN2kMessage big("N2k out", 1000);
  big.StartMsg(1, 255, 2, 126996);
  for (int i = 0; i < 400; ++i) big.AddByte(static_cast<uint8_t>(i));
  big.EndMsg();
  EXPECT_EQ(big.GetMsgLen(), TN2kMessage::MaxBodyLen);
  EXPECT_EQ(big.Body()[1], TN2kMessage::MaxBodyLen - 2);
}

TEST_F(N2kMessageTest, DataLengthFollowsTheMessageNotALaterCommandByte) {
  // The GUI thread may switch the command byte while the sender builds a message.
  ScopedCommandByte cmd(0x93);
  TN2kMessage m;
  m.StartMsg(1, 255, 2, 127250);
  m.AddByte(7);
  N2kMsgCommandByte = 0x94;
  m.EndMsg();
  EXPECT_EQ(m.Body()[12], 1);
  EXPECT_EQ(m.Body()[1], 12);
}

TEST_F(N2kMessageTest, FieldDataWrittenByBitsStaysInTheMessage) {
  TN2kMessage m;
  m.StartMsg(1, 255, 2, 127250);
  TConstTestSource heading(1.0);
  m.AddFieldData(WriteBufRawUInt16, 0.0001, 16, &heading);
  m.AddFieldData(nullptr, 1, 8, nullptr);           // no writer: the bits are skipped, and still part of the data
  m.AddFieldData(WriteBufRawUInt8, 1, 8, nullptr);  // no source: not available
  m.EndMsg();
  EXPECT_EQ(Spaced(m.Data()), "10 27 00 FF");
  EXPECT_EQ(m.Body()[12], 4);
}

TEST_F(N2kMessageTest, GatewayCommand) {
  TN2kMessage m;
  m.StartNGTMsg();
  m.AddByte(0x11);
  m.AddByte(0x02);
  m.EndMsg();
  EXPECT_EQ(BodyOf(m), "A1 02 11 02");
  EXPECT_EQ(m.Protocol(), 0xA1);
  EXPECT_EQ(m.GetMessage(), "BEM");
  EXPECT_EQ(m.GetSender(), "");
  EXPECT_EQ(m.GetPriority(), "");
  EXPECT_EQ(m.PGN(), 0u);
  EXPECT_EQ(m.GetRawString(), "");
  EXPECT_EQ(m.GetData(), "1102");
}

TEST_F(N2kMessageTest, DataTextIsEveryByteAsTwoUpperCaseDigits) {
  // Every byte value, in two messages (a message holds at most 223 data bytes), against the printf form.
  for (const auto& [from, to] : {std::pair{0, 200}, std::pair{200, 256}}) {
    TN2kMessage m;
    m.StartMsg(10, 255, 2, 126720, true);
    std::string expected;
    for (int b = from; b < to; ++b) {
      m.AddByte(static_cast<uint8_t>(b));
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02X", b);
      expected += pair;
    }
    m.EndMsg();
    EXPECT_EQ(m.GetData(), expected) << from;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Receiving

TEST_F(N2kMessageTest, Received0x93TakesItsTimeFromTheDevice) {
  const Bytes body = Hex("93 0F 02 12 F1 01 FF 0A 10 27 00 00 04 10 27 00 00");
  TSourceTimeOffset offset;
  const TDateTime arrival = kT0;
  auto m = CreateReceivedN2kMessage("N2k in", offset, arrival, body, static_cast<int32_t>(body.size()));
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->Ready());
  EXPECT_EQ(m->SourceTimeStamp(), 10000);
  EXPECT_EQ(m->GetUTCTimeStamp(), arrival);  // the first message defines the offset
  EXPECT_EQ(m->PGN(), 127250u);
  EXPECT_EQ(m->Source(), 10);
  EXPECT_EQ(m->Destination(), 255);
  EXPECT_EQ(m->MsgDataLen(), 4);
  EXPECT_FALSE(m->SimulatorMessage());

  // 100 ms later by the device clock, arriving 150 ms later: the smoothed time lies between.
  const Bytes next = Hex("93 0F 02 12 F1 01 FF 0A 74 27 00 00 04 10 27 00 00");
  auto m2 =
      CreateReceivedN2kMessage("N2k in", offset, arrival + test::Sec(0.150), next, static_cast<int32_t>(next.size()));
  ASSERT_TRUE(m2);
  const double ms = (m2->GetUTCTimeStamp() - arrival) * 86400000.0;
  EXPECT_GT(ms, 100);
  EXPECT_LE(ms, 150);
}

TEST_F(N2kMessageTest, Received0x94TakesItsArrivalTime) {
  auto m = Received(Hex("94 08 03 12 F1 01 23 02 10 27"), kT0 + test::Sec(3));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Source(), 255);
  EXPECT_EQ(m->Destination(), 0x23);
  EXPECT_EQ(m->Priority(), 3);
  EXPECT_EQ(m->GetUTCTimeStamp(), kT0 + test::Sec(3));
  EXPECT_EQ(m->SourceTimeStamp(), 0);
}

TEST_F(N2kMessageTest, BodiesTooShortForTheirLayoutAreRefusedAndCounted) {
  const std::vector<Bytes> bad = {
      {},
      Hex("93"),
      Hex("93 0B 02 12 F1 01 FF 0A 10 27 00 00"),  // 12 bytes: the data-length byte is missing
      Hex("93 06 02 12 F1 01 FF 0A"),
      Hex("94 05 02 12 F1 01 FF"),  // 7 bytes
  };
  for (const Bytes& body : bad) {
    const uint64_t before = RejectedGatewayBodies();
    EXPECT_FALSE(Received(body)) << Spaced(body);
    EXPECT_EQ(RejectedGatewayBodies(), before + 1) << Spaced(body);
  }
  // A length larger than the bytes given is cut to them.
  TSourceTimeOffset offset;
  const Bytes shortBody = Hex("94 06 02 12 F1 01");
  EXPECT_FALSE(CreateReceivedN2kMessage("x", offset, kT0, shortBody, 200));
  // The smallest bodies of each layout are messages.
  EXPECT_TRUE(Received(Hex("93 0B 02 12 F1 01 FF 0A 10 27 00 00 00")));
  EXPECT_TRUE(Received(Hex("94 06 02 12 F1 01 FF 00")));
}

// A received body is a message only when its log line loads again: a 0x94 body holds up to 249 data bytes, a
// message read from a log line (in the layout of the command byte, 0x93 at start) 244.
TEST_F(N2kMessageTest, BodiesLongerThanALogLineGivesBackAreRefused) {
  for (const uint8_t command : {ActisenseN2kMsgReceived, ActisenseN2kMsgSend}) {
    const size_t header = command == ActisenseN2kMsgReceived ? 13 : 8;
    for (size_t data = 240; header + data <= TN2kMessage::MaxBodyLen; ++data) {
      Bytes body(header + data, 0x5A);
      body[0] = command;
      body[1] = static_cast<uint8_t>(body.size() - 2);
      body[2] = 2;
      body[3] = 0x00, body[4] = 0xF1, body[5] = 0x01;  // 126720, a fast packet's PGN
      body[6] = 0xFF;
      body[header - 1] = static_cast<uint8_t>(data);
      SCOPED_TRACE(Spaced(Bytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(header))));
      const uint64_t before = RejectedGatewayBodies();
      const TN2kMessagePtr m = Received(body);
      if (data > 244) {
        EXPECT_FALSE(m) << data << " data bytes";
        EXPECT_EQ(RejectedGatewayBodies(), before + 1);
        continue;
      }
      ASSERT_TRUE(m) << data << " data bytes";
      const std::string line = m->GetRawString();
      const IRawMessagePtr back = ParseN2kLine("N2k in", kT0, line.substr(line.find("Pri")));
      ASSERT_TRUE(back) << data << " data bytes: " << line.substr(0, 120);
      EXPECT_EQ(std::static_pointer_cast<TN2kMessage>(back)->MsgDataLen(), static_cast<int32_t>(data));
    }
  }
}

TEST_F(N2kMessageTest, ShortBodiesGivenToTheConstructorAreReadSafely) {
  // Directly constructed, a short body is kept as bytes and every reader stays inside them.
  for (const Bytes& body : {Hex("93 0B 02 12 F1 01 FF 0A"), Hex("93"), Hex("94 05 02")}) {
    TSourceTimeOffset offset;
    TN2kMessage m("N2k in", offset, kT0, body, static_cast<int32_t>(body.size()));
    EXPECT_FALSE(m.Ready()) << Spaced(body);
    EXPECT_EQ(m.SourceTimeStamp(), 0);
    EXPECT_EQ(m.GetUTCTimeStamp(), kT0);
    (void)m.Source();
    (void)m.PGN();
    (void)m.GetMsgID();
    (void)m.GetData();
    (void)m.GetRawString();
    std::vector<std::string> lines;
    m.GetParsedData(&lines);
    std::string html;
    m.GetAsHtml(&html);
  }
}

TEST_F(N2kMessageTest, HostileDataLengthIsCutToTheBody) {
  // The data-length byte claims 255 bytes; only the 2 present are shown or logged.
  auto m = Received(Hex("93 0D 02 12 F1 01 FF 0A 00 00 00 00 FF 10 27"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetData(), "1027");
  EXPECT_THAT(m->GetRawString(), ::testing::EndsWith("Len:255; Data:1027"));
  EXPECT_EQ(m->MsgDataLen(), 2);
}

TEST_F(N2kMessageTest, ReadersGiveAllOnesBeyondTheData) {
  auto m = Received(Hex("94 0A 02 12 F1 01 FF 04 01 02 03 04"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetByte(3), 0x04);
  EXPECT_EQ(m->GetByte(4), 0xFF);
  EXPECT_EQ(m->GetByte(-1), 0xFF);
  EXPECT_EQ(m->Get2ByteUInt(2), 0x0403);
  EXPECT_EQ(m->Get2ByteUInt(3), 0xFFFF);
  EXPECT_EQ(m->Get3ByteUInt(1), 0x040302u);
  EXPECT_EQ(m->Get3ByteUInt(2), 0xFFFFFFFFu);  // two bytes left
  EXPECT_EQ(m->Get4ByteUInt(0), 0x04030201u);
  EXPECT_EQ(m->Get4ByteUInt(1), 0xFFFFFFFFu);
  EXPECT_EQ(m->GetUInt64(0), N2kUInt64NA);
  int32_t index = 2;
  EXPECT_EQ(m->GetVarStrInc(index), "");  // fewer than three bytes left
  EXPECT_EQ(index, 2);
  index = 1;
  EXPECT_EQ(m->GetFixedStrInc(index, 10), "\x02\x03\x04");
  EXPECT_EQ(index, 11);
}

TEST_F(N2kMessageTest, VariableTextReadBack) {
  TN2kMessage m;
  m.StartMsg(1, 255, 2, 126998);
  m.AddVarStr("Tidewell", 30);
  m.AddVarStr("\xE2\x82\xAC", 30);
  m.AddByte(0x55);
  m.EndMsg();
  int32_t index = 0;
  EXPECT_EQ(m.GetVarStrInc(index), "Tidewell");
  EXPECT_EQ(index, 10);
  EXPECT_EQ(m.GetVarStrInc(index), "\xE2\x82\xAC");
  EXPECT_EQ(m.GetByte(index), 0x55);
}

// A text needs at least three data bytes from where it starts: two left, even an empty text's length and
// encoding bytes (02 01), give no text and leave the index; three give the text and move past it.
TEST_F(N2kMessageTest, VariableTextNeedsThreeBytesLeft) {
  TN2kMessage m;
  m.StartMsg(1, 255, 2, 126998);
  m.AddByte(0xAA);
  m.AddByte(0x03);
  m.AddByte(0x01);
  m.AddByte('A');
  m.EndMsg();
  int32_t index = 1;
  EXPECT_EQ(m.GetVarStrInc(index), "A");
  EXPECT_EQ(index, 4);

  TN2kMessage two;
  two.StartMsg(1, 255, 2, 126998);
  two.AddByte(0xAA);
  two.AddByte(0x02);
  two.AddByte(0x01);
  two.EndMsg();
  index = 1;
  EXPECT_EQ(two.GetVarStrInc(index), "");
  EXPECT_EQ(index, 1);
}

TEST(N2kSourceTime, Smoothing) {
  const TDateTime ms = 1.0 / 86400000.0;
  TSourceTimeOffset t;
  // First message: its arrival time; the offset is arrival + 1 ms - device time.
  EXPECT_EQ(SmoothSourceTime(t, kT0, 5000), kT0);
  EXPECT_NEAR(t.Offset, kT0 + (1 - 5000) * ms, 1e-10);
  EXPECT_EQ(t.LastReceiveTime, kT0);
  // A message whose device time says it is later than it arrived is put at its arrival.
  const TDateTime late = SmoothSourceTime(t, kT0 + 10 * ms, 5100);
  EXPECT_LE(late, kT0 + 10 * ms);
  // Never before the last message sent on the port, plus 2 ms.
  t.LastSentTime = kT0 + 500 * ms;
  const TDateTime afterSend = SmoothSourceTime(t, kT0 + 600 * ms, 5200);
  EXPECT_GE(afterSend, kT0 + 502 * ms - 1e-10);
  EXPECT_LE(afterSend, kT0 + 600 * ms);
  EXPECT_EQ(t.LastReceiveTime, afterSend);
  // A fixed offset is not smoothed (a reference more than a second off is let go, see below).
  TSourceTimeOffset f;
  f.Offset = kT0 - 1000 * ms;
  f.FixedOffset = true;
  EXPECT_NEAR(SmoothSourceTime(f, kT0 + 5000 * ms, 5600), kT0 + 4600 * ms, 1e-10);
  EXPECT_EQ(f.Offset, kT0 - 1000 * ms);
}

// A received 0x93 body from source 10 whose device clock reads ms milliseconds.
Bytes Body93At(uint32_t ms) {
  const std::string b = test::GatewayBody93(2, 127250, 255, 10, ms, std::string(8, '\xFF'));
  return Bytes(b.begin(), b.end());
}

// 100 messages 100 ms apart, then the device clock starts again at Second. Returns the seconds by which the
// worst message of the 200 is dated before its arrival; none may be dated after it, none before the one before.
double WorstLag(TSourceTimeOffset& off, uint32_t First, uint32_t Second, const char* What) {
  double worst = 0;
  TDateTime previous = 0;
  for (int k = 0; k < 200; ++k) {
    const TDateTime arrival = kT0 + k * 100 / 86400000.0;
    const uint32_t dev = k < 100 ? First + k * 100u : Second + (k - 100) * 100u;
    const Bytes body = Body93At(dev);
    auto m = CreateReceivedN2kMessage("N2k in", off, arrival, body, int32_t(body.size()));
    if (!m) {
      ADD_FAILURE() << What << ": message " << k << " refused";
      return 1e9;
    }
    const TDateTime t = m->GetUTCTimeStamp();
    EXPECT_LE(t, arrival) << What << ": message " << k << " dated after its arrival";
    EXPECT_GE(t, previous) << What << ": message " << k << " dated before the one received before it";
    previous = t;
    worst = std::max(worst, (arrival - t) * 86400.0);
  }
  return worst;
}

TEST(N2kSourceTime, AJumpOfTheDeviceClockDoesNotDateMessagesEarlier) {
  struct {
    const char* What;
    uint32_t First, Second;
    bool Fixed;
  } cases[] = {
      {"gateway restarted after 10 h", 36000000u, 0u, false},
      {"millisecond counter wrapped", 0xFFFFFFFFu - 9950u, 0u, false},
      {"restart after a short time", 5000u, 0u, false},
      {"box with a fixed time reference restarted after 10 h", 36000000u, 0u, true},
      {"box with a fixed time reference wrapped", 0xFFFFFFFFu - 9950u, 0u, true},
  };
  for (const auto& c : cases) {
    TSourceTimeOffset off;
    if (c.Fixed) {
      // The box said when its clock read 0 (plus the 5 ms its handler adds).
      off.Offset = kT0 - c.First / 86400000.0 - 5 / 86400000.0;
      off.FixedOffset = true;
    }
    EXPECT_LT(WorstLag(off, c.First, c.Second, c.What), 1.0) << c.What;
    // The reference the box gave belongs to the clock before the jump: it is let go.
    EXPECT_FALSE(off.FixedOffset) << c.What;
  }
}

TEST(N2kSourceTime, AfterAJumpTheMessageIsDatedAtItsArrivalAndNotBeforeTheLastSend) {
  const TDateTime ms = 1.0 / 86400000.0;
  TSourceTimeOffset t;
  SmoothSourceTime(t, kT0, 36000000);
  SmoothSourceTime(t, kT0 + 100 * ms, 36000100);
  // A request went out 30 ms before the first message of the restarted gateway arrived.
  t.LastSentTime = kT0 + 170 * ms;
  EXPECT_EQ(SmoothSourceTime(t, kT0 + 200 * ms, 40), kT0 + 200 * ms);
  // The offset starts again from this message, as for the first one.
  EXPECT_NEAR(t.Offset, kT0 + (200 + 1 - 40) * ms, 1e-10);
  EXPECT_EQ(t.LastReceiveTime, kT0 + 200 * ms);
  // The next message is smoothed from there again.
  const TDateTime next = SmoothSourceTime(t, kT0 + 310 * ms, 140);
  EXPECT_GE(next, kT0 + 300 * ms - 1e-10);
  EXPECT_LE(next, kT0 + 310 * ms);
}

TEST(N2kSourceTime, DifferencesBelowASecondKeepTheSmoothing) {
  const TDateTime ms = 1.0 / 86400000.0;
  // A message held up 600 ms on its way keeps most of its device time.
  TSourceTimeOffset t;
  SmoothSourceTime(t, kT0, 5000);
  const TDateTime before = t.Offset;
  const TDateTime late = SmoothSourceTime(t, kT0 + 700 * ms, 5100);
  const TDateTime expectedOffset = 0.2 * (kT0 + (700 + 1 - 5100) * ms) + 0.8 * before;
  EXPECT_NEAR(t.Offset, expectedOffset, 1e-10);
  EXPECT_NEAR(late, expectedOffset + 5100 * ms, 1e-10);
  EXPECT_LT(late, kT0 + 300 * ms);
  // A fixed reference 600 ms behind the arrivals is kept.
  TSourceTimeOffset f;
  f.Offset = kT0 - 3600 * ms;
  f.FixedOffset = true;
  EXPECT_NEAR(SmoothSourceTime(f, kT0 + 5000 * ms, 8000), kT0 + 4400 * ms, 1e-10);
  EXPECT_EQ(f.Offset, kT0 - 3600 * ms);
  EXPECT_TRUE(f.FixedOffset);
}

// A device clock set back by less than a restart shows (a gateway that restarted a moment after its start, or
// was set back): no message is dated before the one received before it, nor after its arrival.
TEST(N2kSourceTime, ASmallBackwardJumpKeepsMessagesInOrder) {
  for (const bool fixed : {false, true}) {
    for (const uint32_t jump : {20u, 300u, 1000u, 1200u, 1300u, 5000u}) {
      TSourceTimeOffset off;
      uint32_t dev = 100000;
      if (fixed) {
        off.Offset = kT0 - dev / 86400000.0 - 5 / 86400000.0;
        off.FixedOffset = true;
      }
      TDateTime previous = 0;
      for (int k = 0; k < 60; ++k, dev += 100) {
        if (k == 30) dev -= jump;
        const TDateTime arrival = kT0 + k * 100 / 86400000.0;
        const Bytes body = Body93At(dev);
        auto m = CreateReceivedN2kMessage("N2k in", off, arrival, body, int32_t(body.size()));
        ASSERT_TRUE(m);
        EXPECT_GE(m->GetUTCTimeStamp(), previous)
            << jump << " ms back" << (fixed ? ", fixed reference" : "") << ", message " << k << " is "
            << (previous - m->GetUTCTimeStamp()) * 86400.0 << " s before the one before it";
        EXPECT_LE(m->GetUTCTimeStamp(), arrival) << jump << " ms back, message " << k;
        previous = m->GetUTCTimeStamp();
      }
    }
  }
}

// The offset starts again only when smoothing would date a message more than a second before its arrival: a
// message held up 1.2 s on its way (a fifth of it goes into the offset, so 0.96 s before its arrival) keeps
// its device time; one held up 1.3 s (1.04 s) is dated at its arrival.
TEST(N2kSourceTime, TheOffsetStartsAgainOnlyBeyondASecond) {
  const TDateTime ms = 1.0 / 86400000.0;
  struct {
    double delayMs;
    bool restarts;
  } cases[] = {{1200, false}, {1300, true}};
  for (const auto& c : cases) {
    TSourceTimeOffset t;
    SmoothSourceTime(t, kT0, 5000);
    const TDateTime before = t.Offset;
    const TDateTime arrival = kT0 + (100 + c.delayMs) * ms;
    const TDateTime result = SmoothSourceTime(t, arrival, 5100);
    if (c.restarts) {
      EXPECT_EQ(result, arrival) << c.delayMs;
      EXPECT_NEAR(t.Offset, arrival + (1 - 5100) * ms, 1e-10) << c.delayMs;
    } else {
      const TDateTime smoothed = 0.2 * (arrival + (1 - 5100) * ms) + 0.8 * before;
      EXPECT_NEAR(t.Offset, smoothed, 1e-10) << c.delayMs;
      EXPECT_NEAR(result, smoothed + 5100 * ms, 1e-10) << c.delayMs;
      EXPECT_LT(result, arrival - 900 * ms) << c.delayMs;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Texts

TEST_F(N2kMessageTest, ColumnTextsAndMessageID) {
  auto m = Received(Hex("93 0E 06 00 EA 00 0A 05 00 00 00 00 03 14 F0 01"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetMsgType(), "NMEA2000");
  EXPECT_EQ(m->GetSender(), "  5");
  EXPECT_EQ(m->GetDestination(), " 10");
  EXPECT_EQ(m->GetPriority(), "6");
  EXPECT_EQ(m->GetMessage(), " 59904");
  EXPECT_EQ(m->GetData(), "14F001");
  // Without definitions the identity field counts as 0.
  EXPECT_EQ(m->GetMsgID(), "N2k in0EA00050A0000");
  EXPECT_EQ(m->GetTitle(), "NMEA2000 message");
}

TEST_F(N2kMessageTest, ProprietaryIdentity) {
  // 130820, manufacturer code 1851 with industry group 4: 0x9B3B... data bytes 3B 9F.
  auto m = Received(Hex("94 09 07 04 FF 01 FF 03 3B 9F 01"));
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->IsProprietaryMessage());
  EXPECT_EQ(m->GetProprietaryID(), 0x9F3B);
  EXPECT_EQ(m->GetPGNKey(), (uint64_t{0x9F3B} << 32) | 130820);
  auto standard = Received(Hex("94 0A 02 12 F1 01 FF 02 3B 9F"));
  EXPECT_EQ(standard->GetProprietaryID(), 0);
  EXPECT_EQ(standard->GetPGNKey(), 127250u);
}

// ---------------------------------------------------------------------------------------------------------
// Log lines

TEST_F(N2kMessageTest, LogLineRoundTrip) {
  ScopedCommandByte cmd(0x93);
  struct Case {
    const char* body;
  } cases[] = {
      {"93 0F 02 12 F1 01 FF 0A 00 00 00 00 04 01 02 10 27"},
      {"93 0B 86 00 EE 00 FF 1E 00 00 00 00 00"},                          // flags in the priority byte survive
      {"93 13 22 0A 0D F1 09 00 00 00 00 00 08 01 02 03 04 05 06 07 08"},  // a raw CAN frame
  };
  for (const Case& c : cases) {
    auto m = Received(Hex(c.body));
    ASSERT_TRUE(m) << c.body;
    const std::string line = m->GetRawString();
    const size_t payload = line.find("; Pri");
    ASSERT_NE(payload, std::string::npos) << line;
    EXPECT_EQ(line.substr(0, payload), "N2k in;       2024-05-01T12:00:00.000Z");
    auto back = std::dynamic_pointer_cast<TN2kMessage>(ParseN2kLine("N2k in", kT0, line.substr(payload + 2)));
    ASSERT_TRUE(back) << line;
    EXPECT_EQ(back->Body()[2], m->Body()[2]) << line;
    EXPECT_EQ(back->PGN(), m->PGN()) << line;
    EXPECT_EQ(back->Source(), m->Source()) << line;
    EXPECT_EQ(back->Destination(), m->Destination()) << line;
    EXPECT_EQ(back->Priority(), m->Priority()) << line;
    EXPECT_EQ(Spaced(back->Data()), Spaced(m->Data())) << line;
    EXPECT_EQ(back->GetSource(), "N2k in");
    EXPECT_EQ(back->GetUTCTimeStamp(), kT0);
    EXPECT_TRUE(back->SimulatorMessage());
  }
}

TEST_F(N2kMessageTest, LogLineText) {
  auto m = Received(Hex("93 0D 02 12 F1 01 FF 0A 00 00 00 00 02 10 27"));
  EXPECT_EQ(m->GetRawString(),
            "N2k in;       2024-05-01T12:00:00.000Z; Pri:2; PGN:127250; Source: 10; Dest: 255; Len:  2; Data:1027");
  auto m94 = Received(Hex("94 08 02 12 F1 01 FF 02 10 27"));
  EXPECT_THAT(m94->GetRawString(),
              ::testing::EndsWith("; Pri:2; PGN:127250; Source:255; Dest: 255; Len:  2; Data:1027"));
}

TEST_F(N2kMessageTest, LogLinesThatAreNotMessages) {
  for (const char* payload : {"pri:2; PGN:127250; Source: 10; Dest: 255; Len: 2; Data:1027",
                              "Pri:2; Source: 10; Dest: 255; Len: 2; Data:1027", "Pri:2; PGN:abc; Data:10",
                              "Pri:2; PGN:0; Data:10", "", "Pri"}) {
    EXPECT_FALSE(ParseN2kLine("x", kT0, payload)) << payload;
  }
  // Defaults for missing or unreadable items; an unreadable pair is 0.
  auto m = std::dynamic_pointer_cast<TN2kMessage>(ParseN2kLine("x", kT0, "Pri:x; PGN: 130306;Data:01zz03"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Priority(), 7);
  EXPECT_EQ(m->Source(), 255);
  EXPECT_EQ(m->Destination(), 255);
  EXPECT_EQ(Spaced(m->Data()), "01 00 03");
}

TEST_F(N2kMessageTest, EveryReceivedMessageLoadsBackFromItsLogLine) {
  // Received 0x93 bodies: 127250 from 10 to 255, eight data bytes, with the priority byte and data-length byte
  // of each case. The log line loads back with the same header and data.
  struct Case {
    uint8_t priorityByte;
    uint8_t dataLengthByte;
  };
  for (const Case c :
       {Case{0x02, 8}, Case{0x02, 9}, Case{0x02, 200}, Case{0x0A, 8}, Case{0x12, 8}, Case{0xDF, 8}, Case{0x1F, 3}}) {
    std::vector<uint8_t> body = {
        0x93, 0x13, c.priorityByte, 0x12, 0xF1, 0x01, 0xFF, 0x0A, 0, 0, 0, 0, c.dataLengthByte, 1, 2, 3, 4, 5, 6, 7, 8};
    TSourceTimeOffset offset{};
    auto in = CreateReceivedN2kMessage("N2k in", offset, kT0, body, static_cast<int32_t>(body.size()));
    ASSERT_TRUE(in);
    const std::string line = in->GetRawString();
    auto back = std::dynamic_pointer_cast<TN2kMessage>(ParseN2kLine("N2k in", kT0, line.substr(line.find("Pri"))));
    ASSERT_TRUE(back) << line;
    EXPECT_EQ(back->GetData(), in->GetData()) << line;
    // Priority byte (flags included), PGN and addresses as the reloaded message writes them again.
    const auto header = [](const std::string& l) { return l.substr(l.find("Pri"), l.find("Len") - l.find("Pri")); };
    EXPECT_EQ(header(back->GetRawString()), header(line));
    EXPECT_EQ(back->PGN(), 127250u) << line;
    EXPECT_EQ(back->Source(), 10) << line;
    EXPECT_EQ(back->Destination(), 255) << line;
  }
}

TEST_F(N2kMessageTest, LogLineNumbersAreDecimalOnly) {
  // Hexadecimal forms do not read: each item takes its default.
  struct Case {
    const char* payload;
    int priority, source, destination;
  };
  for (const Case c : {Case{"Pri:$2; PGN:127250; Source:$0A; Dest: 0x0B; Data:01", 7, 255, 255},
                       Case{"Pri:0x3; PGN:127250; Source:0x0A; Dest: $0B; Data:01", 7, 255, 255},
                       Case{"Pri:3; PGN:127250; Source: 10; Dest: 11; Data:01", 3, 10, 11}}) {
    auto m = std::dynamic_pointer_cast<TN2kMessage>(ParseN2kLine("x", kT0, c.payload));
    ASSERT_TRUE(m) << c.payload;
    EXPECT_EQ(m->Priority(), c.priority) << c.payload;
    EXPECT_EQ(m->Source(), c.source) << c.payload;
    EXPECT_EQ(m->Destination(), c.destination) << c.payload;
  }
  for (const char* payload : {"Pri:2; PGN:0x1F201; Data:01", "Pri:2; PGN:$1F201; Data:01"})
    EXPECT_FALSE(ParseN2kLine("x", kT0, payload)) << payload;
}

TEST_F(N2kMessageTest, LogLinesTheWriterNeverWritesAreUnreadable) {
  // Each would load as another message than the one it shows.
  for (const char* payload : {
           "Pri:2; PGN:16904466; Source: 10; Dest: 255; Len:  2; Data:1027",  // 127250 in its low three bytes
           "Pri:2; PGN:262144; Source: 10; Dest: 255; Len:  2; Data:1027",    // 19 bits
           "Pri:2; PGN:999999; Source: 10; Dest: 255; Len:  2; Data:1027",
           "Pri:2; PGN:-5; Source: 10; Dest: 255; Len:  2; Data:1027",
           "Pri:2; PGN:127250; Source: 300; Dest: 255; Len:  2; Data:1027",
           "Pri:2; PGN:127250; Source: -1; Dest: 255; Len:  2; Data:1027",
           "Pri:2; PGN:127250; Source: 10; Dest: -1; Len:  2; Data:1027",
           "Pri:2; PGN:127250; Source: 10; Dest: 256; Len:  2; Data:1027",
           "Pri:99; PGN:127250; Source: 10; Dest: 255; Len:  2; Data:1027",  // raw CAN flag with TP flag
           "Pri:-1; PGN:127250; Source: 10; Dest: 255; Len:  2; Data:1027",
           "Pri:256; PGN:127250; Source: 10; Dest: 255; Len:  2; Data:1027",
           "Pri:160; PGN:127250; Source: 10; Dest: 255; Len:  2; Data:1027",  // raw CAN with single-frame
           "Pri:34; PGN:16777216; Source: 0; Dest: 9; Len:  2; Data:1027",    // over a CAN id's three bytes
       }) {
    EXPECT_FALSE(ParseN2kLine("x", kT0, payload)) << payload;
  }
  const std::string tooLong = "Pri:2; PGN:126208; Source: 10; Dest: 255; Data:" + std::string(2 * 245, '0');
  EXPECT_FALSE(ParseN2kLine("x", kT0, tooLong));
  // What the writer writes still reads: the internal gap report, every flag combination it makes, a line
  // without Len: or with one that differs from the data (the data makes the message), the longest body.
  for (const char* payload : {
           "Pri:2; PGN:1000000; Source: 35; Dest: 255; Len:  7; Data:05F801020301FF",
           "Pri:198; PGN:127250; Source: 10; Dest: 255; Len:  2; Data:1027",
           "Pri:34; PGN:16777215; Source:  0; Dest: 255; Len:  0; Data:",
           "Pri:0; PGN:262143; Source: 10; Dest:   0; Data:1027",
           "Pri:10; PGN:127250; Source: 10; Dest: 255; Len:  2; Data:1027",
           "Pri:2; PGN:127250; Source: 10; Dest: 255; Len:  3; Data:1027",
           "Pri:2; PGN:127250; Source: 10; Dest: 255; Len:  x; Data:1027",
       }) {
    EXPECT_TRUE(ParseN2kLine("x", kT0, payload)) << payload;
  }
  EXPECT_TRUE(ParseN2kLine("x", kT0, "Pri:2; PGN:126208; Source: 10; Dest: 255; Data:" + std::string(2 * 244, '0')));
}

TEST_F(N2kMessageTest, CANIdLogLines) {
  auto m = std::dynamic_pointer_cast<TN2kMessage>(ParseN2kMsgLine("OpenSkipper", kT0, "0CEA0A1414f001"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->PGN(), 59904u);
  EXPECT_EQ(m->Destination(), 10);
  EXPECT_EQ(m->Source(), 20);
  EXPECT_EQ(m->Priority(), 3);
  EXPECT_EQ(Spaced(m->Data()), "14 F0 01");
  EXPECT_EQ(m->GetSource(), "OpenSkipper");
  for (const char* bad : {"00000000AABB", "0CEA0A1", "", "0CEA0A1X14"})
    EXPECT_FALSE(ParseN2kMsgLine("x", kT0, bad)) << bad;
}

// Every identifier's line that loads makes a message whose native log line loads again as the same message; the
// identifiers of PGN 0 (no native line carries it) do not load.
TEST_F(N2kMessageTest, CANIdLogLinesThatLoadWriteNativeLinesThatLoad) {
  int refused = 0;
  for (uint32_t top = 0; top < 32; ++top) {  // priority, extended data page and data page bits
    for (uint32_t pf = 0; pf < 256; ++pf) {
      const uint32_t id = top << 24 | pf << 16 | 0x0A14;
      const std::string text = FormatText("%.8X", unsigned{id}) + "0102FF";
      const IRawMessagePtr m = ParseN2kMsgLine("OpenSkipper", kT0, text);
      if (!m) {
        ++refused;
        EXPECT_EQ(id & 0x01FF0000, 0u) << text << " is refused although it has a PGN";
        continue;
      }
      const std::string line = m->GetRawString();
      const size_t payload = line.find("; Pri");
      ASSERT_NE(payload, std::string::npos) << line;
      const IRawMessagePtr back = ParseN2kLine("OpenSkipper", kT0, line.substr(payload + 2));
      ASSERT_TRUE(back) << text << " loads, its line does not: " << line;
      EXPECT_EQ(back->GetRawString(), line) << text;
    }
  }
  EXPECT_EQ(refused, 16);
}

TEST_F(N2kMessageTest, CreatorsAreRegistered) {
  InitN2kMessages();
  InitN2kMessages();  // a second call changes nothing
  ASSERT_TRUE(MessageCreators().count("N2kMsg"));
  ASSERT_TRUE(TextMessageCreators().count("N2k"));
  EXPECT_TRUE(MessageCreators().at("N2kMsg")("x", kT0, "0CEA0A1414F001"));
  EXPECT_TRUE(TextMessageCreators().at("N2k")("x", kT0, "Pri:6; PGN:59904; Source: 20; Dest:  10; Data:14F001"));
}

// ---------------------------------------------------------------------------------------------------------
// Copies

TEST_F(N2kMessageTest, CopiesKeepBodyAndDeviceStampTogether) {
  auto original = Received(Hex("93 0F 02 12 F1 01 FF 0A 10 27 00 00 02 10 27"));
  ASSERT_TRUE(original);
  test::MessageTestClock().Advance(5);
  auto copy = std::dynamic_pointer_cast<TN2kMessage>(original->CopyMessage());
  ASSERT_TRUE(copy);
  EXPECT_EQ(BodyOf(*copy), BodyOf(*original));
  EXPECT_EQ(copy->SourceTimeStamp(), 10000);
  EXPECT_EQ(copy->SourceTimeStamp(), copy->Body()[8] | copy->Body()[9] << 8);
  EXPECT_EQ(copy->GetID(), -1);
  EXPECT_TRUE(copy->Ready());
  EXPECT_EQ(copy->NMEA2000HeaderLen(), 13);
  auto copyOfCopy = std::dynamic_pointer_cast<TN2kMessage>(copy->CopyMessage());
  ASSERT_TRUE(copyOfCopy);
  EXPECT_EQ(BodyOf(*copyOfCopy), BodyOf(*original));
  EXPECT_EQ(copyOfCopy->SourceTimeStamp(), copy->SourceTimeStamp());

  // A built message: its stamp is the one in its bytes, in the copy too.
  TN2kMessage built;
  built.StartMsg(1, 255, 2, 127250);
  built.EndMsg();
  auto builtCopy = std::dynamic_pointer_cast<TN2kMessage>(built.CopyMessage());
  EXPECT_EQ(builtCopy->SourceTimeStamp(), built.SourceTimeStamp());
  EXPECT_EQ(BodyOf(*builtCopy), BodyOf(built));
  EXPECT_TRUE(builtCopy->SimulatorMessage());
}

// ---------------------------------------------------------------------------------------------------------
// ISO request and the send road

class RecordingSender : public IN2kMessageSender {
 public:
  void SendN2kMessage(const IRawMessagePtr& Msg) override { Sent.push_back(Msg); }
  std::vector<IRawMessagePtr> Sent;
};

TEST_F(N2kMessageTest, ISORequestGoesThroughTheInstalledSender) {
  SendISORequest(100, 255, 126996);  // nothing installed: nothing happens
  RecordingSender sender;
  SetN2kMessageSender(&sender);
  SendISORequest(100, 23, 126996);
  SetN2kMessageSender(nullptr);
  ASSERT_EQ(sender.Sent.size(), 1u);
  auto m = std::dynamic_pointer_cast<TN2kMessage>(sender.Sent[0]);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->PGN(), 59904u);
  EXPECT_EQ(m->Priority(), 6);
  EXPECT_EQ(m->Source(), 100);
  EXPECT_EQ(m->Destination(), 23);
  EXPECT_EQ(Spaced(m->Data()), "14 F0 01");
  EXPECT_EQ(m->GetSource(), "N2k out");
}

TEST(N2kPGNList, UniqueRefusesRepeats) {
  TPGNList list;
  EXPECT_EQ(list.Add(127250), 0);
  EXPECT_EQ(list.Add(127250), 1);
  TPGNList unique;
  unique.Unique = true;
  EXPECT_EQ(unique.Add(127250), 0);
  EXPECT_EQ(unique.Add(129025), 1);
  EXPECT_EQ(unique.Add(127250), -1);
  EXPECT_EQ(unique.Count(), 2);
}

}  // namespace
}  // namespace tidewell
