// Gateway command and response messages: names, descriptions, columns, the page and the index-to-PGN table.

#include "messages/actisense_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "messages/n2k_message.h"
#include "messages/tests/n2k_test_support.h"

namespace tidewell {
namespace {

using test::Bytes;
using test::Hex;
using test::kT0;
using ::testing::HasSubstr;
using ::testing::Not;

// The factory gets the real byte count as the length argument, so a length byte that disagrees
// with the body can be detected. The result can be empty, so a test that expects a message asserts
// it before dereferencing.
std::shared_ptr<TActisenseMessage> Gateway(const Bytes& body) {
  return CreateActisenseMessage("N2k in", kT0, body, static_cast<int32_t>(body.size()));
}

// A 0xA0 body: the 11-byte prefix (data index, serial number 0x123456) and the command part.
Bytes Response(uint8_t code, uint8_t dataIndex, const Bytes& part) {
  // The prefix after the code is one byte of data index, two unknown bytes, the serial number low
  // byte first (56 34 12 for 0x123456) and five bytes of padding. The command part therefore
  // starts at body offset 14.
  Bytes body = {0xA0, 0, code, dataIndex, 0x00, 0x00, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0};
  for (const uint8_t b : part) body.push_back(b);
  // The length byte counts what follows it, so the 0xA0 byte and the length byte itself are taken
  // off. It is filled in last because it depends on the part: an empty part gives 14 - 2 = 12.
  body[1] = static_cast<uint8_t>(body.size() - 2);
  return body;
}

// A command has no prefix: its part follows the code directly, so Command(0x11, {1}) is A1 02 11
// 01.
Bytes Command(uint8_t code, const Bytes& part) {
  Bytes body = {0xA1, 0, code};
  for (const uint8_t b : part) body.push_back(b);
  body[1] = static_cast<uint8_t>(body.size() - 2);
  return body;
}

std::string Page(const TActisenseMessage& m) {
  std::string html;
  m.GetAsHtml(&html);
  return html;
}

TEST(ActisenseMessage, Columns) {
  // Length 2 covers the code 0x40 and one data byte. DataLen leaves the code out and gives 1,
  // while the data text keeps it and gives "4000".
  auto m = Gateway(Hex("A0 02 40 00"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Cmd(), 0x40);
  EXPECT_EQ(m->DataLen(), 1);
  EXPECT_EQ(m->GetData(), "4000");
  EXPECT_EQ(m->GetMsgID(), "4000");
  EXPECT_EQ(m->GetRawString(), "4000");
  EXPECT_EQ(m->GetMessage(), "$40");
  EXPECT_EQ(m->GetSender(), "NGT-1");
  EXPECT_EQ(m->GetDestination(), "sw");
  EXPECT_EQ(m->GetPriority(), "");
  EXPECT_EQ(m->GetMsgType(), "Actisense");
  EXPECT_EQ(m->GetTitle(), "Actisense NGT-1 data");
  EXPECT_EQ(m->GetDescription(), "NGT-1 supported PGN list");
  // Here the length 1 covers the code alone, so no data bytes remain. With A1 in place of A0 the
  // sender and destination change sides.
  auto c = Gateway(Hex("A1 01 11"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetSender(), "sw");
  EXPECT_EQ(c->GetDestination(), "NGT-1");
  EXPECT_EQ(c->GetTitle(), "Actisense NGT-1 command");
  EXPECT_EQ(c->GetDescription(), "request NGT-1 operation mode");
  EXPECT_EQ(c->DataLen(), 0);
  // A gateway message makes no copies.
  EXPECT_EQ(m->CopyMessage(), nullptr);
}

TEST(ActisenseMessage, NamesAndDescriptions) {
  // The name depends on the first byte (A0 or A1), the code and, for some codes, the part. For
  // 0x4C the first part byte chooses tx (1) or rx (0). For 0x46 and 0x47 the part is a PGN of four
  // bytes, low byte first, then the enable flag: 01 F8 01 00 01 is 0x1F801 = 129025, enabled. A
  // PGN cut short shows as 4294967295, a 32-bit value with all bits set.
  struct Case {
    Bytes body;
    const char* name;
    const char* description;
  } cases[] = {
      {Command(0x4C, {1}), "command tx defaults", "command NGT-1 tx defaults"},
      {Command(0x4C, {0}), "command rx defaults", "command NGT-1 rx defaults"},
      {Response(0x4C, 0, {1}), "tx defaults applied", "NGT-1 tx defaults applied"},
      {Response(0x46, 0, Hex("01 F8 01 00 01")), "enable rx PGN 129025", "NGT-1 enable rx PGN"},
      {Response(0x46, 0, Hex("01 F8 01 00 00")), "disable rx PGN 129025", "NGT-1 disable rx PGN"},
      {Response(0x47, 0, Hex("12 F1 01 00 01")), "enable tx PGN 127250", "NGT-1 enable tx PGN"},
      {Command(0x47, Hex("12 F1 01 00 01")), "enable tx PGN 127250", "enable NGT-1 tx PGN"},
      {Command(0x46, Hex("12 F1 01 00 00")), "disable rx PGN 127250", "disable NGT-1 rx PGN"},
      {Response(0xF2, 0, {}), "NGT-1 heartbeat", "NGT-1 heartbeat"},
      {Command(0xF2, {}), "NGT-1 heartbeat", "NGT-1 heartbeat"},
      {Response(0x99, 0, {}), "??", "NGT-1 ??"},
      {Command(0x99, {}), "??", "??"},
      {Response(0x4B, 0, {}), "PGN enable lists response", "NGT-1 activate PGN enable lists response"},
      {Command(0x45, {}), "request manufacturer information", "request NGT-1 manuf. information"},
      // A flag or PGN beyond the body reads as disabled and not available.
      {Response(0x46, 0, Hex("01 F8")), "disable rx PGN 4294967295", "NGT-1 disable rx PGN"},
  };
  for (const Case& c : cases) {
    auto m = Gateway(c.body);
    // An assertion, not an expectation, because the next checks dereference the message.
    ASSERT_TRUE(m) << test::Spaced(c.body);
    EXPECT_EQ(m->GetCommandName(), c.name) << test::Spaced(c.body);
    EXPECT_EQ(m->GetDescription(), c.description) << test::Spaced(c.body);
  }
}

TEST(ActisenseMessage, BodiesThatAreNoGatewayFramesAreRefusedAndCounted) {
  // The refused bodies are an empty one, one without a length byte, one that ends before its code,
  // one whose length 0 leaves no room for a code, and two whose length announces more than
  // follows: 5 where two bytes are left, and 255 where one is.
  for (const Bytes& body : {Bytes{}, Hex("A0"), Hex("A0 02"), Hex("A0 00 40"), Hex("A0 05 40 00"), Hex("A1 FF 11")}) {
    // The counter belongs to the process and earlier bodies have already raised it, so each body
    // is measured against the count just before it.
    const uint64_t before = RejectedGatewayBodies();
    EXPECT_FALSE(Gateway(body)) << test::Spaced(body);
    EXPECT_EQ(RejectedGatewayBodies(), before + 1) << test::Spaced(body);
  }
  // Constructed directly, a short body still reads only its own bytes.
  const Bytes shortBody = Hex("A0 30 4F 01");
  // The constructor skips the factory's check. The length byte announces 0x30 = 48 bytes but only
  // two follow it, so the data length has to come from the four bytes given: 4 - 3 = 1. The list
  // page then finds no complete entry and shows a count of 0.
  TActisenseMessage m("x", kT0, shortBody, 4);
  EXPECT_EQ(m.DataLen(), 1);
  EXPECT_EQ(m.GetData(), "4F01");
  EXPECT_THAT(Page(m), HasSubstr("Supported PGNs (0)"));
}

// The receive handler passes only A0 and A1 bodies on, but a message built from any other command byte must not
// claim to come from the gateway or the PC.
TEST(ActisenseMessage, AnOtherCommandByteNamesNeitherSide) {
  const Bytes body = {0xA2, 0x02, 0x10, 0x00};
  TActisenseMessage m("N2k in", kT0, body, 4);
  EXPECT_EQ(m.GetTitle(), "?\?");
  EXPECT_EQ(m.GetSender(), "?\?");
  EXPECT_EQ(m.GetDestination(), "?\?");
  EXPECT_EQ(m.GetCommandName(), "request hw info");
  EXPECT_EQ(m.GetDescription(), "request NGT-1 hw info");
  const std::string html = Page(m);
  // The backslash keeps the two question marks apart. Followed by "<" they would form a trigraph,
  // which a compiler with trigraphs enabled turns into "{".
  EXPECT_THAT(html, HasSubstr("<h2>?\?</h2>"));
  EXPECT_THAT(html, Not(HasSubstr("Data type:")));
  EXPECT_THAT(html, Not(HasSubstr("Command:")));
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"b\"></td><td><table></table></table></body></html>"));
}

TEST(ActisenseMessage, PageHeadAndHexRows) {
  Bytes part;
  // Nine bytes after the 11-byte prefix make 20 data bytes, enough to run over one hex row of 16.
  for (int i = 0; i < 9; ++i) part.push_back(static_cast<uint8_t>(0xB0 + i));
  auto m = Gateway(Response(0x10, 0, part));  // 20 data bytes
  ASSERT_TRUE(m);
  EXPECT_EQ(m->DataLen(), 20);
  const std::string html = Page(*m);
  // A full row holds 16 bytes as two groups of eight, with a blank after each group. The prefix
  // fills the first group and three bytes of the second, so B0 to B4 complete the row and the last
  // four bytes, B5 to B8, go to a second row without a trailing blank.
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"b\">Data type:</td><td>hw info</td></tr>"
                              "<tr><td class=\"b\">Data length:</td><td>20</td></tr>"
                              "<tr><td class=\"b\">Data<td class=\"hex\">0000005634120000 000000B0B1B2B3B4 </td></tr>"
                              "<tr><td class=\"b\"><td class=\"hex\">B5B6B7B8</td></tr>"));
  // This is the prefix decoded: the bytes 56 34 12 read as 0x123456 = 1193046, and the five zero
  // bytes after them are shown as padding.
  EXPECT_THAT(html,
              HasSubstr("<tr><td class=\"b\"></td><td><table><tr><td class=\"rl b\">Data index?:</td><td>(00 )"
                        "</td></tr><tr><td class=\"rl b\">Unknown:</td><td>00 00 </td></tr><tr><td class=\"rl "
                        "b\">Sno:</td><td>1193046</td></tr><tr><td class=\"rl b\">Padding:</td><td>00 00 00 00 00 "
                        "</td></tr></table></table></body></html>"));
  // The temporary message lives until the end of the full expression, and Page returns its own
  // string, so nothing here refers to the message afterwards.
  const std::string command = Page(*Gateway(Command(0x11, {1})));
  EXPECT_THAT(command, HasSubstr("<tr><td class=\"b\">Command:</td><td>request operation mode</td></tr>"));
  EXPECT_THAT(command, HasSubstr("<tr><td class=\"rl b\">Transmit:</td><td>normal </td></tr>"));
  // Without a data byte the same code carries no mode, so the row has to be absent rather than
  // show a default.
  EXPECT_THAT(Page(*Gateway(Command(0x11, {}))), Not(HasSubstr("Transmit:")));
  EXPECT_THAT(Page(*Gateway(Command(0x47, Hex("12 F1 01 00 00")))),
              HasSubstr("<tr><td class=\"rl b\">PGN:</td><td>127250</td></tr><tr><td class=\"rl b\">Command:</td><td>"
                        "0=disable</td></tr>"));
}

TEST(ActisenseMessage, ResponseDetails) {
  // For code 0x41 the data index chooses the content: 1 gives numbers, low byte first (34 12 is
  // 0x1234 = 4660), 2 the model ID and 5 the serial code. Texts stop at a 00 or FF byte and are
  // escaped for HTML. In the 0x43 text the leading 06 counts all six bytes, itself included, which
  // leaves "ABCD".
  struct Case {
    // The 0x42 body packs several values into shared bits. After its first byte, 05 00 40 4D is
    // 0x4D400005: the low 21 bits are the unique ID 5 and the upper 11 bits the manufacturer 618.
    // The device class is 0x28 shifted right by one, 20. In 0xE0 the low four bits are the system
    // instance 0 and the next three the industry group 6.
    Bytes body;
    std::vector<const char*> rows;
  } cases[] = {
      {Response(0x11, 0, {2}), {"<td class=\"rl b\">Transmit:</td><td>receive all</td>"}},
      {Response(0x41, 1, Hex("05 00 34 12 02 03")),
       {"Database version:</td><td>5</td>", "Product code:</td><td>4660</td>", "Certification level:</td><td>2</td>",
        "Load equivalency:</td><td>3</td>"}},
      {Response(0x41, 2, Hex("4E 47 54 2D 31 00 41 42")), {"Model ID:</td><td>NGT-1</td>"}},
      {Response(0x41, 5, Hex("3C 62 3E FF")), {"Model serial code:</td><td>&lt;b&gt;</td>"}},
      {Response(0x42, 0, Hex("00 05 00 40 4D 00 82 28 E0 2B")),
       {"Unique ID:</td><td>5</td>", "Manufacturer code:</td><td>618</td>", "Device instance:</td><td>0</td>",
        "Device function:</td><td>130</td>", "Device class:</td><td>20</td>", "System instance:</td><td>0</td>",
        "Industry group:</td><td>6</td>", "Source:</td><td>43</td>"}},
      {Response(0x43, 0, Hex("06 01 41 42 43 44")), {"Installation description 1:</td><td>ABCD</td>"}},
      {Response(0x46, 0, Hex("01 F8 01 00 01")), {"PGN:</td><td>129025</td>", "Status:</td><td>1=enable</td>"}},
      {Response(0x4F, 2, Hex("00 00 00 00 00 00 00 00")), {"<td class=\"rl b\">Unknown:</td><td>...</td>"}},
  };
  for (const Case& c : cases) {
    const std::string html = Page(*Gateway(c.body));
    // Each row is looked for on its own, so neither the order of the rows nor further rows matter
    // here.
    for (const char* row : c.rows) EXPECT_THAT(html, HasSubstr(row)) << test::Spaced(c.body);
  }
}

// The index table is the process's and never shrinks (500 entries in a fresh process): the test puts back the
// entries it teaches, and the size it finds is its starting point.
TEST(ActisenseMessage, PGNListsAndTheIndexTable) {
  const int32_t size = PGNIndexTableSize();
  EXPECT_GE(size, 500);
  // The destructor puts the entries back when the test body is left, so a repeated run in the same
  // process again finds index 5 unknown, as the checks below require.
  struct TEntriesBack {
    std::vector<std::pair<int32_t, int32_t>> Entries;
    ~TEntriesBack() {
      // An unknown entry was read as -1 and goes back as 4294967295, the same 32-bit pattern.
      for (const auto& [index, pgn] : Entries) SetIndexedPGN(index, static_cast<uint32_t>(pgn));
    }
  } back;
  // The entries have to be read before anything below teaches the table. Index 600 may still lie
  // beyond the table, where reading gives -1.
  for (const int32_t index : {5, 6, 600}) back.Entries.emplace_back(index, GetIndexedPGN(index));
  EXPECT_EQ(GetIndexedPGN(5), -1);
  EXPECT_EQ(GetIndexedPGN(500), -1);
  EXPECT_EQ(GetIndexedPGN(-1), -1);

  // A receive list before any supported-PGN list: every PGN unknown.
  const Bytes header8 = Hex("01 00 00 00 00 00 00 00");  // SID and seven unknown bytes
  // A receive entry is two bytes, the index and a value shown beside it: 05 01 and 06 00.
  Bytes rx = header8;
  for (const uint8_t b : {0x05, 0x01, 0x06, 0x00}) rx.push_back(b);
  std::string html = Page(*Gateway(Response(0x4E, 1, rx)));
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"rl pl20 pr20\">(05, 01)</td><td class=\"rt pr20\">5</td><td "
                              "class=\"rt pr20\">1</td><td class=\"rt pr20\">unknown</td></tr>"));

  // The supported-PGN list teaches the table: index 5 is 127250, index 6 is 126993.
  Bytes list = header8;
  // The list starts with its start index 05 and count 03. Each entry is then an index and a
  // three-byte PGN, low byte first: 05 12 F1 01 is index 5 with 0x1F112 = 127250, and 06 11 F0 01
  // is index 6 with 0x1F011 = 126993.
  for (const uint8_t b : {0x05, 0x03, 0x05, 0x12, 0xF1, 0x01, 0x06, 0x11, 0xF0, 0x01}) list.push_back(b);
  // A third entry is announced but the body ends inside it: it is not read.
  list.push_back(0x07);
  list.push_back(0x12);
  html = Page(*Gateway(Response(0x40, 1, list)));
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"rl b\">PGN start index:</td><td>(05) 5</td></tr>"
                              "<tr><td class=\"rl b\">PGN count:</td><td>(03) 3</td></tr>"
                              "<tr><td class=\"rl b\">Supported PGNs</td><td></td></tr>"
                              "<tr><td colspan=\"2\"><table><tr class=\"b\"><td class=\"rl pl20 pr20\">Raw</td><td "
                              "class=\"rt pr20\">Index</td><td class=\"rt pr20\">PGN</td></tr>"
                              "<tr><td class=\"rl pl20 pr20\">&nbsp;&nbsp;(05, 01f112)</td><td class=\"rt pr20\">5</td>"
                              "<td class=\"rt pr20\">127250</td></tr>"));
  // Only complete entries reach the table: index 7 had one of its three PGN bytes, so it stays
  // unknown.
  EXPECT_EQ(GetIndexedPGN(5), 127250);
  EXPECT_EQ(GetIndexedPGN(6), 126993);
  EXPECT_EQ(GetIndexedPGN(7), -1);

  // The same receive bytes as before now show PGNs, because the indexes can be resolved through
  // the table.
  html = Page(*Gateway(Response(0x4E, 1, rx)));
  EXPECT_THAT(html, HasSubstr("<td class=\"rt pr20\">127250</td></tr>"));
  EXPECT_THAT(html, HasSubstr("<td class=\"rt pr20\">126993</td></tr>"));

  // Transmit list: the period is shown in ms, counted in 10 ms except for the heartbeat (126993).
  Bytes tx = header8;
  // A transmit entry is four bytes: the index, a value with a column of its own and a 16-bit
  // period, low byte first. 64 00 is 100, shown as 1000 ms for index 5 but as 100 ms for index 6,
  // the heartbeat. FF FF shows as NA. The lone 09 starts a fourth entry that is incomplete, so the
  // count stays 3.
  for (const uint8_t b : {0x05, 0x02, 0x64, 0x00, 0x06, 0x07, 0x64, 0x00, 0x08, 0x03, 0xFF, 0xFF, 0x09})
    tx.push_back(b);
  html = Page(*Gateway(Response(0x4F, 1, tx)));
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"rl b\">Supported PGNs (3)</td><td></td></tr>"));
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"rl pl20 pr20\">(05, 02, 0064)</td><td class=\"rt pr20\">5</td><td "
                              "class=\"rt pr20\">2</td><td class=\"rt pr20\">1000</td><td class=\"rt pr20\">127250</td>"
                              "</tr>"));
  EXPECT_THAT(html, HasSubstr("<td class=\"rt pr20\">100</td><td class=\"rt pr20\">126993</td></tr>"));
  EXPECT_THAT(html, HasSubstr("<td class=\"rt pr20\">NA</td><td class=\"rt pr20\">unknown</td></tr>"));

  // The table grows, never shrinks.
  SetIndexedPGN(600, 129029);
  // Storing at index 600 grows the table to 610 entries, ten more than the index. The maximum
  // allows for a table that was already larger when the test began.
  EXPECT_EQ(PGNIndexTableSize(), std::max(size, 610));
  EnsurePGNIndexTable(10);
  EXPECT_EQ(PGNIndexTableSize(), std::max(size, 610));
  EXPECT_EQ(GetIndexedPGN(600), 129029);
}

}  // namespace
}  // namespace tidewell
