// The "Any message" text: header keys, the identifier split, the data pieces, the block at the caret, and the
// messages built from them.

#include "node/n2k_any_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell {
namespace {

using Bytes = std::vector<uint8_t>;

// With the default caret of 0 the text must open with its header line. Keys the text leaves out
// come from a fresh TAnyMessageDefaults, which the table below shows as source 100, destination 22
// and priority 6.
std::vector<TAnyMessage> Parse(const std::string& text, int caret = 0) {
  return ParseAnyMessageBlock(SplitAnyMessageLines(text), caret, TAnyMessageDefaults{});
}

// The cases are filled by position, so the order of these fields must match the rows of the table:
// source, destination, priority, then PGN, frame flag and data.
struct OneCase {
  const char* name;
  const char* text;
  int source, dest, pri;
  uint32_t pgn;
  bool singleFrame;
  Bytes data;
};

// Each row is one text that must give exactly one message. For id:18EAFFFE the top bits give
// priority 6, the PDU format EA is below F0, so the next byte FF is the destination, the PGN is
// 0xEA00 = 59904 and the source is FE = 254. The decimal id 418054142 is the same number. In the
// data, an empty or unreadable piece still takes its place as a 0 byte, so the bytes after it keep
// their positions, while a trailing comma adds nothing.
TEST(AnyMessage, HeaderAndDataTable) {
  const OneCase cases[] = {
      {"pgn with source, defaults", "pgn:127250, source:13\n01 02 03", 13, 22, 6, 127250, false, {1, 2, 3}},
      {"all keys", "pgn:127250, source:13, dest:22, pri:2, frame:1\n01 02 03", 13, 22, 2, 127250, true, {1, 2, 3}},
      {"keys in any order, upper case", "FRAME:0; PRI:3; PGN:0x1F112 SOURCE:$0D", 13, 22, 3, 127250, false, {}},
      {"id PDU1 to broadcast", "id:18EAFFFE\n00 EE 00", 254, 255, 6, 59904, false, {0, 0xEE, 0}},
      {"id PDU2", "id:09F80102", 2, 255, 2, 129025, false, {}},
      {"id with 0x and data on the header line", "id:0x18EA0564 00,EE,00", 0x64, 5, 6, 59904, false, {0, 0xEE, 0}},
      {"empty piece and non-hex piece", "pgn:60928\n12,,13 zz $ff 0x1ff", 100, 22, 6, 60928, false, {0x12, 0, 0x13, 0, 0xFF, 0xFF}},
      {"blanks around separators are one cut", "pgn:60928\n01 , 02 ;03  04,", 100, 22, 6, 60928, false, {1, 2, 3, 4}},
      {"comment dropped", "pgn:60928 // pgn:1 source:9\n01 // 02", 100, 22, 6, 60928, false, {1}},
      {"unreadable source keeps default", "pgn:60928 source:x1 dest: 7", 100, 7, 6, 60928, false, {}},
      {"all-digit id is decimal", "id:418054142", 254, 255, 6, 59904, false, {}},
  };
  for (const OneCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto msgs = Parse(c.text);
    // Stops this test at a wrong count, because the next line indexes the first element.
    ASSERT_EQ(msgs.size(), 1u);
    const TAnyMessage& m = msgs[0];
    EXPECT_FALSE(m.RawCAN);
    EXPECT_EQ(m.Source, c.source);
    EXPECT_EQ(m.Destination, c.dest);
    EXPECT_EQ(m.Priority, c.pri);
    EXPECT_EQ(m.PGN, c.pgn);
    EXPECT_EQ(m.SingleFrame, c.singleFrame);
    EXPECT_EQ(m.Data, c.data);
  }
}

// A canid header yields a raw message that carries the id whole, not split into priority, PGN and
// addresses.
TEST(AnyMessage, KeysCountOnlyAtWordStart) {
  // "canid:" holds "id:" but is not an "id:" header; "xpgn:" is no key.
  auto raw = Parse("canid:0x0DF80503 01 02");
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_TRUE(raw[0].RawCAN);
  EXPECT_EQ(raw[0].CANId, 0x0DF80503u);
  EXPECT_EQ(raw[0].Data, (Bytes{1, 2}));

  // A text without a recognised header gives no message. A negative id or PGN is refused as a
  // whole, unlike the unreadable source in the table above, which falls back to its default.
  EXPECT_TRUE(Parse("xpgn:60928 01").empty());
  EXPECT_TRUE(Parse("id:-5 01").empty());
  EXPECT_TRUE(Parse("pgn:-1 01").empty());
}

// The PDU format byte decides what the next byte means. In 0x18EF2301 it is EF, so 23 is the
// destination and the PGN ends in 00. In 0x18F0FF01 it is F0, so FF becomes the low byte of PGN
// 0xF0FF and the destination is 255. The data page bit of 0x19EF2301 lifts the PGN to 0x1EF00 and
// leaves the priority at 6.
TEST(AnyMessage, SplitAroundPdu1Pdu2Boundary) {
  struct {
    uint32_t id;
    uint8_t pri, dest, src;
    uint32_t pgn;
  } cases[] = {
      {0x18EFFF01, 6, 0xFF, 0x01, 0xEF00},   // PF 0xEF: last PDU1, destination in PS
      {0x18EF2301, 6, 0x23, 0x01, 0xEF00},
      {0x18F00001, 6, 0xFF, 0x01, 0xF000},   // PF 0xF0: first PDU2
      {0x18F0FF01, 6, 0xFF, 0x01, 0xF0FF},
      {0x19EF2301, 6, 0x23, 0x01, 0x1EF00},  // data page
      {0x09F80102, 2, 0xFF, 0x02, 129025},
      {0x1CEE00FE, 7, 0x00, 0xFE, 60928},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const TAnyMessageId s = SplitAnyMessageId(c.id);
    EXPECT_EQ(s.Priority, c.pri);
    EXPECT_EQ(s.Destination, c.dest);
    EXPECT_EQ(s.Source, c.src);
    EXPECT_EQ(s.PGN, c.pgn);
  }
}

TEST(AnyMessage, BlockAtCaret) {
  const std::string text =
      "// Send Product information\n"   // 0
      "pgn:126996, source:13\n"          // 1
      "01 02\n"                          // 2
      "frame:1, id:18EAFFFE 00 EE 00\n"  // 3
      "\n"                               // 4
      "pgn:59904 dest:5\n"               // 5
      "00 EE 00\n";                      // 6
  // Line numbers count from 0, as marked beside the text, and comment and empty lines keep their
  // numbers.
  const auto lines = SplitAnyMessageLines(text);
  // The caret on a data line of the first block sends the whole block: two messages, only the second single
  // frame.
  auto a = ParseAnyMessageBlock(lines, 2, {});
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].PGN, 126996u);
  EXPECT_FALSE(a[0].SingleFrame);
  EXPECT_EQ(a[1].PGN, 59904u);
  EXPECT_TRUE(a[1].SingleFrame);
  // From the second header the block starts there.
  auto b = ParseAnyMessageBlock(lines, 3, {});
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].PGN, 59904u);
  // A comment line or an empty line above without a header: nothing.
  EXPECT_TRUE(ParseAnyMessageBlock(lines, 0, {}).empty());
  EXPECT_TRUE(ParseAnyMessageBlock(lines, 4, {}).empty());
  // A caret past the last line gives an empty result instead of an access out of range.
  EXPECT_TRUE(ParseAnyMessageBlock(lines, 99, {}).empty());
  auto c = ParseAnyMessageBlock(lines, 6, {});
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].Destination, 5);

  EXPECT_EQ(AnyMessageBlockLines(lines, 2), (std::pair<int, int>{1, 3}));
  EXPECT_EQ(AnyMessageBlockLines(lines, 6), (std::pair<int, int>{5, 6}));
  EXPECT_FALSE(AnyMessageBlockLines(lines, 4));
  // CR LF line ends read the same.
  EXPECT_EQ(ParseAnyMessageBlock(SplitAnyMessageLines("pgn:60928\r\n01 02\r\n"), 1, {}).at(0).Data, (Bytes{1, 2}));
}

TEST(AnyMessage, BuiltMessages) {
  TAnyMessage m;
  m.Source = 13;
  m.Destination = 22;
  m.Priority = 2;
  m.PGN = 127250;
  m.SingleFrame = true;
  m.Data = {1, 2, 3};
  // The second argument selects a TP message, as the second build below shows.
  auto msg = BuildAnyMessage(m, false);
  ASSERT_TRUE(msg->Ready());
  EXPECT_EQ(msg->Source(), 13);
  EXPECT_EQ(msg->Priority(), 2);
  EXPECT_EQ(msg->PGN(), 127250u);
  EXPECT_NE(msg->Body()[2] & 0x80, 0);  // the single-frame flag of the header
  EXPECT_EQ(Bytes(msg->Data().begin(), msg->Data().end()), (Bytes{1, 2, 3}));

  // Clearing the flag must clear the header bit too, with the rest of the message fields left as
  // they were.
  m.SingleFrame = false;
  auto tp = BuildAnyMessage(m, true);
  EXPECT_EQ(tp->Body()[2] & 0x80, 0);
  EXPECT_TRUE(tp->IsTPMsg());

  // For a raw message the id and the data are enough; the other fields stay at their defaults.
  TAnyMessage raw;
  raw.RawCAN = true;
  raw.CANId = 0x0DF80503;
  raw.Data = {0xAA, 0xBB};
  auto r = BuildAnyMessage(raw, false);
  EXPECT_TRUE(r->IsRawCAN());
  EXPECT_EQ(r->CANId(), 0x0DF80503u);
  EXPECT_EQ(Bytes(r->Data().begin(), r->Data().end()), (Bytes{0xAA, 0xBB}));
}

// Zero stays zero instead of being raised to the minimum. Other values below 50 become 50, and
// fractions are cut off, so 120.7 gives 120.
TEST(AnyMessage, PeriodInterval) {
  EXPECT_EQ(AnyMessageTimerInterval(0), 0);
  EXPECT_EQ(AnyMessageTimerInterval(20), 50);
  EXPECT_EQ(AnyMessageTimerInterval(49.9), 50);
  EXPECT_EQ(AnyMessageTimerInterval(120.7), 120);
}

// A key already in the line has just its digit replaced, keeping its spelling, blanks and place.
// Without one, "frame:1, " or "frame:0, " goes in after the leading blanks, so an indented line
// stays indented. Text in a comment and words such as xframe are not taken for the key.
TEST(AnyMessage, SingleFrameKeyWrittenIntoTheHeaderLine) {
  const struct {
    const char* line;
    bool single;
    const char* written;
  } cases[] = {
      {"pgn:127250, source:13", true, "frame:1, pgn:127250, source:13"},
      {"  id:18EAFFFE 00 EE 00", false, "  frame:0, id:18EAFFFE 00 EE 00"},
      {"Frame:  1, pgn:127250", true, "Frame:  1, pgn:127250"},
      {"pgn:127250, frame:1 // frame:1 here is a comment", false, "pgn:127250, frame:0 // frame:1 here is a comment"},
      {"pgn:127250, source:13, frame:0", true, "pgn:127250, source:13, frame:1"},
      {"pgn:127250 xframe:1", true, "frame:1, pgn:127250 xframe:1"},
  };
  for (const auto& c : cases) {
    const std::string written = SetAnyMessageLineSingleFrame(c.line, c.single);
    EXPECT_EQ(written, c.written) << c.line;
    // Reading the written line back must give the value that was set, so writer and reader agree
    // on what counts as the key.
    EXPECT_EQ(AnyMessageLineSingleFrame(written), c.single) << written;
  }
  EXPECT_FALSE(AnyMessageLineSingleFrame("pgn:127250 // frame:1"));
}

}  // namespace
}  // namespace tidewell
