// The NMEA 2000 message through its definition (a fake one here): field access, parsed lines, CSV fields, the
// HTML page, the device names, the one-time lookup of the definition, and the NMEA 2000 find rule.

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "messages/n2k_message.h"
#include "messages/n2k_message_find.h"
#include "messages/n2k_node_services.h"
#include "messages/tests/n2k_test_support.h"

namespace tidewell {
namespace {

using test::Bytes;
using test::Hex;
using test::kT0;
using test::Received;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// ---------------------------------------------------------------------------------------------------------
// A fake database: one definition per PGN, its fields given by the test.

struct FakeField {
  // The tests fill this struct by position, as in {5, {0x05}, "after", ...}, so the order of the
  // members must stay. A member left out keeps its default, which for the value is the library's
  // "not available" mark.
  double Value = N2kDoubleNA;
  std::vector<uint8_t> Raw;
  // A '|' in this text stands for a line break; GetFieldParsedData replaces it with the separator
  // its caller asks for.
  std::string Parsed;
  std::string Html;
  // Makes the three text getters (CSV value, parsed text, HTML) throw an error that names the
  // field number. The numeric and raw getters still answer.
  bool Throws = false;
};

struct FakeDefinitionData {
  std::string Description = "fake";
  std::string FriendlyName = "Fake name";
  // The two identifier defaults describe a definition with no identity field. The value of all
  // ones then shows up in the message ID as FFFFFFFF.
  uint8_t SourceIdentifierField = 0xFF;
  uint32_t SourceIdentifierValue = 0xFFFFFFFF;
  // Stored from index 0 but asked for by field number from 1: field 2 is Fields[1].
  std::vector<FakeField> Fields;
};

// The function-local static is built on first use. The map is handed out by reference so that a
// test can add, replace or erase definitions directly; SetUp empties it before each test.
std::map<uint32_t, FakeDefinitionData>& FakeDatabase() {
  static std::map<uint32_t, FakeDefinitionData> db;
  return db;
}
// Atomic because the threading test may reach the finder from several threads. SetUp does not
// reset the counters, so a test sets them to 0 itself just before the step it measures.
std::atomic<int> FinderCalls{0};
std::atomic<int> Copies{0};

// Holds its own copy of the data, so a later change in FakeDatabase does not reach a definition
// that was already handed out. The body is kept as a bare pointer: it is not read here and serves
// to show which message's bytes the definition was bound to.
class FakeDefinition : public IN2kMsgDefinition {
 public:
  FakeDefinition(const FakeDefinitionData& d, const std::vector<uint8_t>* body) : D(d), Body(body) {}

  const std::string& GetDescription() const override { return D.Description; }
  uint8_t GetSourceIdentifierField1() const override { return D.SourceIdentifierField; }
  uint32_t GetFieldCount() const override { return static_cast<uint32_t>(D.Fields.size()); }
  double GetFieldValue(uint32_t i) const override { return Field(i).Value; }
  // The "not available" mark is translated before the cast, since converting a double outside the
  // range of uint32_t is undefined. Other values lose their fraction: 1.0 gives 1.
  uint32_t GetFieldAsUint(uint32_t i) const override {
    const double v = Field(i).Value;
    return v == N2kDoubleNA ? N2kUInt32NA : static_cast<uint32_t>(v);
  }
  uint32_t GetFieldAsMaskedUint(uint32_t i) const override { return GetFieldAsUint(i); }
  uint64_t GetFieldAsUint64(uint32_t i) const override { return GetFieldAsUint(i); }
  uint8_t GetFieldByteLen(uint32_t i) const override { return static_cast<uint8_t>(Field(i).Raw.size()); }
  std::vector<uint8_t> GetFieldRawData(uint32_t i) const override { return Field(i).Raw; }
  std::string GetFieldAsStr(uint32_t i) const override { return Field(i).Parsed; }
  std::string GetAsValueStr(uint32_t i, const TFormatSettings&) const override {
    const FakeField& f = Field(i);
    if (f.Throws) throw std::runtime_error("bad field " + std::to_string(i));
    return FormatGeneral(f.Value);
  }
  uint32_t GetSourceIdentifier1Value() const override { return D.SourceIdentifierValue; }
  std::string GetFriendlyName() const override { return D.FriendlyName; }
  // Each pass searches from the start of the text again, so NewLine must not contain a '|' itself
  // or the loop would not end. A field marked Throws fails before any text is made.
  std::string GetFieldParsedData(uint32_t i, const std::string& NewLine, bool) const override {
    const FakeField& f = Field(i);
    if (f.Throws) throw std::runtime_error("bad field " + std::to_string(i));
    std::string text = f.Parsed;
    for (size_t p = text.find('|'); p != std::string::npos; p = text.find('|')) text.replace(p, 1, NewLine);
    return text;
  }
  std::string GetFieldAsHtml(uint32_t i, bool) const override {
    const FakeField& f = Field(i);
    if (f.Throws) throw std::runtime_error("bad field " + std::to_string(i));
    return f.Html;
  }
  // Binds the copy to the body of the new message instead of the old one, and counts the call so
  // that a test can tell a copied definition from one looked up again.
  std::unique_ptr<IN2kMsgDefinition> CopyFor(const std::vector<uint8_t>& body) const override {
    ++Copies;
    return std::make_unique<FakeDefinition>(D, &body);
  }

  FakeDefinitionData D;
  const std::vector<uint8_t>* Body;

 private:
  // Turns the field number, counted from 1, into an index. Field 0 and numbers past the end give
  // an empty field whose value is not available; it is static, so the returned reference stays
  // valid.
  const FakeField& Field(uint32_t i) const {
    static const FakeField none;
    return i >= 1 && i <= D.Fields.size() ? D.Fields[i - 1] : none;
  }
};

// Counts the call before searching, so a lookup that finds nothing is counted too. An unknown PGN
// gives nullptr, which the message takes as having no definition.
std::unique_ptr<IN2kMsgDefinition> FakeFinder(const TN2kDefinitionRequest& r) {
  ++FinderCalls;
  const auto it = FakeDatabase().find(r.PGN);
  if (it == FakeDatabase().end()) return nullptr;
  return std::make_unique<FakeDefinition>(it->second, r.Body);
}

// The definition finder and the two device lists are global to the program, so the fixture sets
// the finder before each test and takes all three away afterwards.
class N2kMessageViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::MessageTestClock();
    FakeDatabase().clear();
    SetN2kDefinitionFinder(FakeFinder);
  }
  // Device lists are installed by address and live on the stack of the test that uses them. They
  // are gone by the time this runs, and clearing the pointers keeps the next test from reaching
  // them.
  void TearDown() override {
    SetN2kDefinitionFinder(nullptr);
    SetN2kDevices(nullptr);
    SetN2kSimulatorDevices(nullptr);
  }
};

// A heading message (127250) received from source 10 with the given data.
TN2kMessagePtr Heading(const std::string& data = "00 10 27 FF 7F FF 7F FD") {
  const Bytes d = Hex(data);
  // The PGN stands low byte first: 12 F1 01 is 0x1F112, or 127250. FF is the destination, 0A the
  // source, and the four zero bytes after it are the timestamp. The second byte is a placeholder
  // for the length.
  Bytes body = Hex("93 00 02 12 F1 01 FF 0A 00 00 00 00");
  // Counts what follows the length byte: priority, three PGN bytes, destination, source, four
  // timestamp bytes and the data length make 11, plus the data. Eight data bytes give 19 (0x13).
  // The result must fit in one byte, which limits the data to 244 bytes.
  body[1] = static_cast<uint8_t>(11 + d.size());
  body.push_back(static_cast<uint8_t>(d.size()));
  body.insert(body.end(), d.begin(), d.end());
  return Received(body);
}

// Field 1 is a plain one-line field; field 2 has a '|' in its parsed text, so the views have a
// continuation line to write.
FakeDefinitionData HeadingDefinition() {
  FakeDefinitionData d;
  d.Description = "Vessel Heading";
  d.FriendlyName = "Heading";
  d.Fields = {
      {0, {0x00}, "SID: 0", "<td>SID</td><td>0</td>"},
      {1.0, {0x10, 0x27}, "heading: 57.3 deg|  (1 rad)", "<td>heading</td><td>57.3</td>"},
  };
  return d;
}

// ---------------------------------------------------------------------------------------------------------
// Without a definition

TEST_F(N2kMessageViewsTest, WithoutDefinitionTheFieldsAreNotAvailable) {
  // This body starts with 94, a form that carries no source address and no timestamp. The byte 0A
  // is the destination, and the source is therefore reported as 255 below.
  auto m = Received(Hex("94 07 02 12 F1 01 0A 01 AB"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->ResolvePGNHeader(), nullptr);
  EXPECT_EQ(m->GetFieldCount(), 0u);
  EXPECT_EQ(m->GetFieldValue(1), N2kDoubleNA);
  EXPECT_EQ(m->GetFieldAsUint(1), N2kUInt32NA);
  EXPECT_EQ(m->GetFieldAsUint64(1), N2kUInt64NA);
  // For a masked field, "not available" is all ones within the given width: 4 bits give 0xF.
  EXPECT_EQ(m->GetFieldAsMaskedUint(1, 4), 0xFu);
  EXPECT_EQ(m->GetFieldByteLen(1), 0);
  EXPECT_TRUE(m->GetFieldRawData(1).empty());
  EXPECT_EQ(m->GetFieldAsStr(1), "");
  EXPECT_EQ(m->GetSourceIdentifierField1(), 0);
  EXPECT_EQ(m->GetDescription(), "");

  std::vector<std::string> lines;
  m->GetParsedData(&lines);
  EXPECT_THAT(lines, ElementsAre("NMEA2000 message", "\tSource interface:\tN2k in", "\tMessage Date:\t2024-05-01",
                                 "\tMessage Time:\t12:00:00.000", "\tPGN:\t127250 (0x1F112)", "\tSource:\t255",
                                 "\tDestination:\t10", "", "\tData length:\t1", "\tData:\tAB", "",
                                 "\tfield information has not yet been added to application database"));

  std::string html;
  m->GetAsHtml(&html);
  EXPECT_THAT(html, HasSubstr("<tr><td  colspan=\"2\">field information has not yet been added to application "
                              "database</td></tr></table></body></html>"));
  EXPECT_THAT(html, HasSubstr("<h2>NMEA2000 message</h2>"));
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"b\">PGN:</td><td>127250 (0x1F112)</td></tr>"));
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"b\">Type:</td><td>single frame</td></tr>"));
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"b\">Data<td class=\"hex\">AB</td></tr>"));
  EXPECT_THAT(html, Not(HasSubstr("Description:")));

  std::vector<std::string> fields;
  m->GetFieldsData(&fields, DotFormatSettings());
  // Seven fixed columns are written whether or not a definition exists; the description column is
  // simply empty here. With the two-field heading definition the same call gives nine.
  EXPECT_EQ(fields.size(), 7u);
}

TEST_F(N2kMessageViewsTest, DataLinesOfSixteenBytes) {
  auto m = Heading("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10");
  std::vector<std::string> lines;
  m->GetParsedData(&lines);
  const auto data = std::find(lines.begin(), lines.end(), "\tData length:\t17");
  ASSERT_NE(data, lines.end());
  // The first row ends in a blank because a seventeenth byte follows. A blank is written ahead of
  // each line break, and the HTML row below keeps it as well.
  EXPECT_EQ(*(data + 1), "\tData:\t0001020304050607 08090A0B0C0D0E0F ");
  EXPECT_EQ(*(data + 2), "\t\t10");
  EXPECT_EQ(*(data + 3), "");

  std::string html;
  m->GetAsHtml(&html);
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"b\">Data<td class=\"hex\">0001020304050607 08090A0B0C0D0E0F </td></tr>"
                              "<tr><td class=\"b\"><td class=\"hex\">10</td></tr>"));
  // Seventeen bytes would not fit in one CAN frame, yet the type stays "single frame": it does not
  // follow from the length of the data.
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"b\">Type:</td><td>single frame</td></tr>"));
}

TEST_F(N2kMessageViewsTest, DataDumpRowsAtEveryLength) {
  // The rule the dump follows, written plainly: 16 bytes a row, a blank before the ninth byte of a row and
  // before each line break.
  const auto expectedRows = [](const Bytes& d) {
    // Starting with one row already in place makes empty data come out as the bare data line.
    std::vector<std::string> rows{"\tData:\t"};
    for (size_t i = 0; i < d.size(); ++i) {
      // The check on i > 0 keeps the first byte on the first row. Byte 16 closes that row with a
      // blank and opens the next; byte 24 falls into the other branch and gets the blank in the
      // middle. With exactly 16 bytes no row is closed, so no blank trails.
      if (i > 0 && i % 16 == 0) {
        rows.back() += ' ';
        rows.push_back("\t\t");
      } else if (i % 16 == 8) {
        rows.back() += ' ';
      }
      rows.back() += BytesToHex(std::span<const uint8_t>(&d[i], 1));
    }
    return rows;
  };
  // Every length that matters for the rows, then every byte value (16 messages of 16 bytes, 17 of 15).
  std::vector<Bytes> messages;
  // The lengths sit on and next to the points where the layout changes (8, 16, 24, 32 bytes). The
  // last one, 223, is the most a fast packet can carry.
  for (const size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 24u, 25u, 31u, 32u, 33u, 48u, 100u, 223u}) {
    Bytes d(length);
    // 37 is odd, so the values do not repeat within 256 bytes (5, 42, 79, ...), and a byte printed
    // in the wrong place shows up as a difference.
    for (size_t i = 0; i < length; ++i) d[i] = static_cast<uint8_t>(i * 37 + 5);
    messages.push_back(d);
  }
  // Rows of 16 put each byte value in one fixed column, while messages of 15 shift the values to
  // other columns. The bound at 256 cuts the last 15-byte message down to the single byte 255.
  for (const size_t length : {16u, 15u}) {
    for (size_t first = 0; first < 256; first += length) {
      Bytes d;
      for (size_t b = first; b < first + length && b < 256; ++b) d.push_back(static_cast<uint8_t>(b));
      messages.push_back(d);
    }
  }
  for (const Bytes& d : messages) {
    const size_t length = d.size();
    std::string text;
    for (const uint8_t b : d) text += BytesToHex(std::span<const uint8_t>(&b, 1)) + " ";
    auto m = Heading(text);
    ASSERT_TRUE(m) << length;
    std::vector<std::string> lines;
    m->GetParsedData(&lines);
    const auto at = std::find(lines.begin(), lines.end(), "\tData length:\t" + std::to_string(length));
    ASSERT_NE(at, lines.end()) << length;
    const std::vector<std::string> rows = expectedRows(d);
    // The length line, the rows and the closing empty line must all be there before the ranges
    // below are formed; otherwise the iterators would run past the end of the list.
    ASSERT_GE(static_cast<size_t>(lines.end() - at), rows.size() + 2) << length;
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 1 + static_cast<std::ptrdiff_t>(rows.size())), rows) << length;
    EXPECT_EQ(*(at + 1 + static_cast<std::ptrdiff_t>(rows.size())), "") << length;
  }
}

TEST_F(N2kMessageViewsTest, NoDataGivesTheBareDataLine) {
  // The data length byte is 0, so the message ends right after it.
  auto m = Received(Hex("94 06 02 12 F1 01 0A 00"));
  std::vector<std::string> lines;
  m->GetParsedData(&lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "\tData:\t"), lines.end());
}

// ---------------------------------------------------------------------------------------------------------
// With a definition

TEST_F(N2kMessageViewsTest, FieldsThroughTheDefinition) {
  // The definition has to be in place before the message is first asked about its fields, because
  // the message keeps the result of its one lookup.
  FakeDatabase()[127250] = HeadingDefinition();
  auto m = Heading();
  EXPECT_EQ(m->GetFieldCount(), 2u);
  EXPECT_EQ(m->GetFieldValue(2), 1.0);
  EXPECT_EQ(m->GetFieldAsUint(2), 1u);
  EXPECT_EQ(m->GetFieldAsStr(1), "SID: 0");
  EXPECT_EQ(m->GetDescription(), "Vessel Heading");
  EXPECT_EQ(m->GetFieldByteLen(2), 2);

  std::vector<std::string> lines;
  m->GetParsedData(&lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "\tDescription:\tHeading"), lines.end());
  // A field's continuation lines each become a line.
  const auto field2 = std::find(lines.begin(), lines.end(), "\tField  2:\theading: 57.3 deg");
  ASSERT_NE(field2, lines.end());
  // Two of the four blanks come from the continuation line itself, the other two from the field's
  // text after the '|'.
  EXPECT_EQ(*(field2 + 1), "\t\t    (1 rad)");
  EXPECT_EQ(*(field2 - 1), "\tField  1:\tSID: 0");

  std::vector<std::string> fields;
  m->GetFieldsData(&fields, DotFormatSettings());
  // After the interface come the time, then source 10, destination 255 and priority 2. The time is
  // left open with a wildcard. The last two columns are the field values, formatted by the
  // definition's GetAsValueStr.
  EXPECT_THAT(fields, ElementsAre("N2k in", ::testing::_, "10", "255", "2", "127250", "Vessel Heading", "0", "1"));

  std::string html;
  m->GetAsHtml(&html);
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"b\">Description:</td><td>Heading</td></tr>"));
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"b\">Fields:</td><td><table><tr><td class=\"rt b\">1:</td><td>SID</td>"
                              "<td>0</td></tr><tr><td class=\"rt b\">2:</td><td>heading</td><td>57.3</td></tr>"
                              "</table></table></body></html>"));
}

TEST_F(N2kMessageViewsTest, FieldLines) {
  auto m = Heading();
  std::vector<std::string> lines;
  // No definition is registered here: the line is built from the arguments alone. The last
  // argument selects the continuation form, which drops the field number.
  m->AddFieldLine("text", 3, lines, false);
  m->AddFieldLine("more", 3, lines, true);
  EXPECT_THAT(lines, ElementsAre("\tField  3:\ttext", "\t\t  more"));
}

TEST_F(N2kMessageViewsTest, AFieldThatFailsIsReportedInTheViews) {
  FakeDefinitionData d = HeadingDefinition();
  // The failing field gets a good one behind it, so the test also shows that the views stop at the
  // first failure instead of skipping over it.
  d.Fields.push_back({0, {}, "", "", true});
  d.Fields.push_back({5, {0x05}, "after", "<td>after</td>"});
  FakeDatabase()[127250] = d;
  auto m = Heading();

  std::vector<std::string> lines;
  m->GetParsedData(&lines);
  // The error is the last line, so field 4 was not written.
  EXPECT_EQ(lines.back(), "\terror \"bad field 3\" on parsing field data.");
  // The field before it keeps its continuation line.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "\tField  2:\theading: 57.3 deg");
  EXPECT_EQ(lines[lines.size() - 2], "\t\t    (1 rad)");

  std::vector<std::string> fields;
  m->GetFieldsData(&fields, DotFormatSettings());
  EXPECT_EQ(fields.size(), 9u);  // the two fields read before the failing one stay

  std::string html;
  m->GetAsHtml(&html);
  // The partly written field table is taken back and the error shown in its place.
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"b\">Fields:</td><td><tr><td  colspan=\"2\">error \"bad field 3\" on "
                              "parsing field data.</td></tr></table></body></html>"));
  EXPECT_THAT(html, Not(HasSubstr("<td>heading</td>")));
}

// A message class of its own that adds a line after the description and one before the field lines.
class N2kViewsOwnPartsMessage : public TN2kMessage {
 public:
  // The number is taken after the base class has added its line and before this one is added, so
  // it tells how many lines the list held at that moment. That makes visible which list the caller
  // passed in.
  void AddParsedDescription(std::vector<std::string>& Strings) const override {
    TN2kMessage::AddParsedDescription(Strings);
    Strings.push_back("\tOwn: description " + std::to_string(Strings.size()));
  }
  // Writes its own line first, so it lands ahead of the empty line with which the base class
  // starts the field block.
  void AddParsedFields(std::vector<std::string>& Strings) const override {
    Strings.push_back("\tOwn: fields");
    TN2kMessage::AddParsedFields(Strings);
  }
};

// The heading message's bytes written into Target.
void N2kViewsFillHeading(TN2kMessage& Target) {
  Target.StartMsg(10, 255, 2, 127250);
  Target.AddByte(0);
  // At a resolution of 0.0001 the value 1.0 is stored as 10000, or 0x2710, which gives the bytes
  // 10 27 used in Heading.
  Target.Add2ByteUDouble(1.0, 1e-4);
  // The message must be closed here: until then it does not look for its definition, and the views
  // would show no fields.
  Target.EndMsg();
}

TEST_F(N2kMessageViewsTest, ASubclassWritesItsOwnDescriptionAndFieldLines) {
  FakeDatabase()[127250] = HeadingDefinition();
  TN2kMessage plain;
  N2kViewsOwnPartsMessage own;
  // Both messages get the same bytes, so the lines of the plain one, with two lines inserted, are
  // what the subclass must produce.
  N2kViewsFillHeading(plain);
  N2kViewsFillHeading(own);

  std::vector<std::string> expected;
  plain.GetParsedData(&expected);
  const auto description = std::find(expected.begin(), expected.end(), "\tDescription:\tHeading");
  ASSERT_NE(description, expected.end());
  // The override sees the list written so far.
  const size_t count = static_cast<size_t>(description - expected.begin()) + 1;
  expected.insert(description + 1, "\tOwn: description " + std::to_string(count));
  // Searched for after the insertion above, since inserting into a vector invalidates the
  // iterators behind that point.
  const auto field1 = std::find(expected.begin(), expected.end(), "\tField  1:\tSID: 0");
  ASSERT_NE(field1, expected.end());
  ASSERT_EQ(*(field1 - 1), "");
  // The step back by one puts the line ahead of the empty line that was just checked.
  expected.insert(field1 - 1, "\tOwn: fields");

  // The list starts with a line of its own to show that GetParsedData appends and does not clear
  // what it is given.
  std::vector<std::string> lines{"before"};
  own.GetParsedData(&lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "before");
  lines.erase(lines.begin());
  // The description's count includes the line that stood in the list before.
  expected[count] = "\tOwn: description " + std::to_string(count + 1);
  EXPECT_EQ(lines, expected);

  // The views' buffer shows the same lines (there the override is given an empty list).
  expected[count] = "\tOwn: description 1";
  TParsedLines buffer;
  own.AppendParsedLines(buffer);
  std::vector<std::string> viewed;
  buffer.AppendTo(viewed);
  EXPECT_EQ(viewed, expected);
}

TEST_F(N2kMessageViewsTest, MessageIDCarriesTheIdentityField) {
  FakeDefinitionData engine;
  engine.SourceIdentifierField = 1;
  engine.SourceIdentifierValue = 1;
  FakeDatabase()[127488] = engine;
  auto m = Received(Hex("93 13 02 00 F2 01 FF 0C 00 00 00 00 08 01 20 4E FF FF FF FF FF"));
  // After the interface name come the PGN (1F200), the source (0C), the destination (FF) and the
  // identity value, which is padded to four digits here.
  EXPECT_EQ(m->GetMsgID(), "N2k in1F2000CFF0001");
  EXPECT_EQ(m->GetSourceIdentifierField1(), 1);
  // A definition without identity field gives all ones, printed in full.
  FakeDatabase()[127250] = HeadingDefinition();
  EXPECT_EQ(Heading()->GetMsgID(), "N2k in1F1120AFFFFFFFFFF");
}

TEST_F(N2kMessageViewsTest, SameTypeFromSameSender) {
  FakeDefinitionData engine;
  engine.SourceIdentifierField = 1;
  engine.SourceIdentifierValue = 1;
  FakeDatabase()[127488] = engine;
  auto a = Received(Hex("93 13 02 00 F2 01 FF 0C 00 00 00 00 08 01 20 4E FF FF FF FF FF"));
  // Differs from the first message in one data byte, outside its identity. The third message has
  // the same data but comes from source 0D instead of 0C.
  auto b = Received(Hex("93 13 02 00 F2 01 FF 0C 00 00 00 00 08 01 30 4E FF FF FF FF FF"));
  auto otherSender = Received(Hex("93 13 02 00 F2 01 FF 0D 00 00 00 00 08 01 20 4E FF FF FF FF FF"));
  EXPECT_TRUE(a->IsSameTypeFromSameSender(*b));
  EXPECT_FALSE(a->IsSameTypeFromSameSender(*otherSender));
  test::TTestMessage notN2k("x", kT0, {});
  EXPECT_FALSE(a->IsSameTypeFromSameSender(notN2k));
  // Without definitions the proprietary IDs decide.
  auto p1 = Received(Hex("94 09 07 04 FF 01 FF 03 3B 9F 01"));
  auto p2 = Received(Hex("94 09 07 04 FF 01 FF 03 3B 9F 02"));
  auto p3 = Received(Hex("94 09 07 04 FF 01 FF 03 27 99 01"));
  EXPECT_TRUE(p1->IsSameTypeFromSameSender(*p2));
  EXPECT_FALSE(p1->IsSameTypeFromSameSender(*p3));
}

TEST_F(N2kMessageViewsTest, DefinitionIsLookedUpOnceWhateverTheThreads) {
  FakeDatabase()[127250] = HeadingDefinition();
  // A race may not show in a single run, so each round repeats it with a new message that has not
  // looked up its definition yet.
  for (int round = 0; round < 20; ++round) {
    auto m = Heading();
    FinderCalls = 0;
    std::atomic<bool> go{false};
    // Sized before the threads start: each one writes its own element, so no lock is needed and
    // nothing is moved in memory.
    std::vector<const IN2kMsgDefinition*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
      // The index is captured by value because the loop goes on changing it while the threads run.
      // They wait on the flag so that their first access happens as close together as possible.
      threads.emplace_back([&, t] {
        while (!go.load()) std::this_thread::yield();
        seen[t] = m->ResolvePGNHeader();
        (void)m->GetFieldValue(2);
      });
    }
    go = true;
    // The results may be read only after the join, which also makes the writes of the threads
    // visible here.
    for (auto& t : threads) t.join();
    EXPECT_EQ(FinderCalls.load(), 1);
    for (const IN2kMsgDefinition* d : seen) EXPECT_EQ(d, seen[0]);
    EXPECT_NE(seen[0], nullptr);
  }
  // A message without definition is not looked up again either.
  auto unknown = Received(Hex("94 07 02 00 00 01 0A 01 AB"));
  FinderCalls = 0;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(unknown->GetFieldCount(), 0u);
  EXPECT_EQ(FinderCalls.load(), 1);
}

TEST_F(N2kMessageViewsTest, AMessageFindsItsDefinitionOnlyOnceComplete) {
  FakeDatabase()[127250] = HeadingDefinition();
  TN2kMessage m;
  m.StartMsg(10, 255, 2, 127250);
  m.AddByte(0);
  FinderCalls = 0;
  // The question comes too early, while the message is still being built. It must not be recorded
  // as "no definition", or the same question after EndMsg would fail as well.
  EXPECT_EQ(m.GetFieldCount(), 0u);
  EXPECT_EQ(FinderCalls.load(), 0);
  m.Add2ByteUDouble(1.0, 0.0001);
  m.EndMsg();
  EXPECT_EQ(m.GetFieldCount(), 2u);
  EXPECT_EQ(FinderCalls.load(), 1);
}

TEST_F(N2kMessageViewsTest, CopyCarriesTheDefinitionOverItsOwnBytes) {
  FakeDatabase()[127250] = HeadingDefinition();
  auto m = Heading();
  ASSERT_TRUE(m->ResolvePGNHeader());
  // Reset after the original has resolved its definition, so the counters cover the copying alone.
  Copies = 0;
  FinderCalls = 0;
  auto copy = std::dynamic_pointer_cast<TN2kMessage>(m->CopyMessage());
  ASSERT_TRUE(copy);
  const auto* d = dynamic_cast<const FakeDefinition*>(copy->ResolvePGNHeader());
  ASSERT_TRUE(d);
  EXPECT_EQ(Copies.load(), 1);
  EXPECT_EQ(FinderCalls.load(), 0);
  // The definition must read the copy's own bytes. Bound to the original's, it would be left with
  // a dangling pointer once that message is destroyed.
  EXPECT_EQ(d->Body, &copy->GetRawData());
  EXPECT_EQ(copy->GetFieldValue(2), 1.0);
}

TEST_F(N2kMessageViewsTest, CompareFieldAndData) {
  FakeDefinitionData d = HeadingDefinition();
  FakeDatabase()[127250] = d;
  auto a = Heading();
  auto b = Heading();
  // This comparison also makes both messages fetch their definitions, so the database change below
  // affects the third message and not these two.
  EXPECT_TRUE(a->CompareField(*b, 2, false));
  d.Fields[1].Raw = {0x11, 0x27, 0x00};
  d.Fields[1].Value = N2kDoubleNA;
  FakeDatabase()[127250] = d;
  auto c = Heading();
  EXPECT_FALSE(a->CompareField(*c, 2, false));
  EXPECT_TRUE(a->CompareField(*c, 2, true));  // the other's value is not available
  // The tolerance works in one direction: a missing value in the argument is accepted, a missing
  // value in the message that is asked is not.
  EXPECT_FALSE(c->CompareField(*a, 2, true));

  // The data compared from each message's own header.
  auto m93 = Received(Hex("93 0F 02 12 F1 01 FF 0A 00 00 00 00 04 01 02 03 04"));
  auto m94 = Received(Hex("94 0A 02 12 F1 01 FF 04 01 02 03 04"));
  auto m94b = Received(Hex("94 0A 02 12 F1 01 FF 04 01 02 09 04"));
  // Start and length count data bytes, of which there are four. An empty range is equal as long as
  // its start lies within the data: {3, 0} passes and {4, 0} does not. A range past the end or a
  // negative number gives false rather than an error.
  struct Case {
    int32_t start, len;
    bool equal;
  } cases[] = {{0, 4, true},  {0, 2, true},  {3, 1, true},   {3, 0, true},
               {4, 0, false}, {0, 5, false}, {-1, 2, false}, {2, -1, false}};
  for (const Case& c : cases) EXPECT_EQ(m93->RawCompareData(*m94, c.start, c.len), c.equal) << c.start << "," << c.len;
  // The two differ in the third data byte (03 against 09), which the four-byte range covers and
  // the two-byte range does not.
  EXPECT_FALSE(m93->RawCompareData(*m94b, 0, 4));
  EXPECT_TRUE(m93->RawCompareData(*m94b, 0, 2));
}

// ---------------------------------------------------------------------------------------------------------
// The HTML page

class FakeDevice : public IN2kDevice {
 public:
  explicit FakeDevice(std::string name) : Name(std::move(name)) {}
  std::string GetManufacturerName() const override { return Name; }
  std::string Name;
};

class FakeDeviceList : public IN2kDeviceList {
 public:
  // An address with no device gives nullptr, and the source row then shows the bare number.
  IN2kDevicePtr DeviceBySource(uint8_t Source) const override {
    const auto it = Devices.find(Source);
    return it == Devices.end() ? nullptr : it->second;
  }
  std::map<uint8_t, IN2kDevicePtr> Devices;
};

TEST_F(N2kMessageViewsTest, SourceRowNamesTheDeviceAtThatAddress) {
  // Both lists have a device at address 10 under different names, so the text shows which list was
  // asked.
  FakeDeviceList bus;
  bus.Devices[10] = std::make_shared<FakeDevice>("Garmin");
  FakeDeviceList simulated;
  simulated.Devices[10] = std::make_shared<FakeDevice>("Tidewell");
  const auto sourceRow = [](const TN2kMessage& m) {
    std::string html;
    m.GetAsHtml(&html);
    // The marker is 16 characters long, which is the offset used to reach the text behind it. If
    // the row is missing the result is empty, which matches none of the expected texts.
    const size_t p = html.find("Source:</td><td>");
    return p == std::string::npos ? std::string() : html.substr(p + 16, html.find("</td>", p + 16) - p - 16);
  };
  auto received = Heading();
  // Built in the program instead of received from the bus, so its address is looked up among the
  // simulated devices.
  TN2kMessage built;
  built.StartMsg(10, 255, 2, 127250);
  built.EndMsg();

  EXPECT_EQ(sourceRow(*received), "10");  // no lists installed
  SetN2kDevices(&bus);
  SetN2kSimulatorDevices(&simulated);
  EXPECT_EQ(sourceRow(*received), "10 (Garmin)");
  EXPECT_EQ(sourceRow(built), "10 (simulator: Tidewell)");
  // Names are text, not markup.
  bus.Devices[10] = std::make_shared<FakeDevice>("B&G");
  EXPECT_EQ(sourceRow(*received), "10 (B&amp;G)");
  bus.Devices.clear();
  EXPECT_EQ(sourceRow(*received), "10");
}

TEST_F(N2kMessageViewsTest, TypeRowAndFastPacketFrames) {
  FakeDatabase()[129029] = FakeDefinitionData{};
  // The third byte of the body decides between the forms: 02 is an ordinary message, 42 has the
  // bit for the transport protocol set and 22 the bit for a single frame. Between the first two
  // rows only the PGN differs (127250 and 129029).
  struct Case {
    const char* body;
    const char* type;
  } cases[] = {
      {"94 07 02 12 F1 01 FF 01 00", "single frame"},
      {"94 07 02 05 F8 01 FF 01 00", "fastpacket"},
      {"94 07 42 05 F8 01 FF 01 00", "transport protocol (TP)"},
      {"93 0D 22 0A 05 F8 19 00 00 00 00 00 02 41 2B", "fastpacket frame"},
  };
  for (const Case& c : cases) {
    std::string html;
    Received(Hex(c.body))->GetAsHtml(&html);
    EXPECT_THAT(html, HasSubstr(std::string("<tr><td class=\"b\">Type:</td><td>") + c.type + "</td></tr>")) << c.body;
  }
  // The first frame of a fast packet: sequence 2, index 0, 43 bytes in all.
  std::string html;
  // The CAN id is stored low byte first: 0A 05 F8 19 reads as 0x19F8050A, which holds PGN 0x1F805
  // (129029) and source 10. In the data, 40 splits into sequence 2 (upper three bits) and index 0
  // (lower five), and 2B is 43.
  auto frame = Received(Hex("93 0D 22 0A 05 F8 19 00 00 00 00 00 02 40 2B"));
  frame->GetAsHtml(&html);
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"b\">CAN id:</td><td> (0x19F8050A)</td></tr>"));
  EXPECT_THAT(html, HasSubstr("<tr><td class=\"b\">Frame info:</td><td><table><tr><td>packet sequence:</td><td>2</td>"
                              "<td></td></tr><tr><td>frame index:</td><td>0</td><td></td></tr><tr><td>data "
                              "length:</td><td>43</td><td>bytes</td></tr></table><tr><td  colspan=\"2\">  Fast packet "
                              "frame can not be parsed alone!</td></tr>"));
  EXPECT_EQ(frame->GetTitle(), "CAN message");
}

// ---------------------------------------------------------------------------------------------------------
// The find rule

pugi::xml_document FilterDoc(const std::string& attributes) {
  // Returns the whole document and not just its node, because pugixml nodes are handles into the
  // document and are useless once it is destroyed.
  pugi::xml_document doc;
  doc.load_string(("<Filter Type=\"NMEA2000\" " + attributes + "/>").c_str());
  return doc;
}

TEST_F(N2kMessageViewsTest, FindRuleFromXmlAndJson) {
  // A criterion is switched on by the presence of its value, and an explicit Use attribute of 0
  // turns it off while the value is kept. A Use attribute of 1 without a valid address has no
  // effect.
  struct Case {
    const char* attributes;
    int32_t pgn, mfg;
    bool usePGN;
    int32_t id;
    bool useID;
    uint8_t source;
    bool useSource;
    uint8_t destination;
    bool useDestination;
  } cases[] = {
      {"", 0, 0, false, 0, false, 0, false, 0, false},
      {"PGN=\"127250\"", 127250, 0, true, 0, false, 0, false, 0, false},
      {"PGN=\"127250\" UsePGN=\"0\" ID=\"3\"", 127250, 0, false, 3, true, 0, false, 0, false},
      {"PGN=\"127250\" MfgCode=\"137\"", 127250, 0, true, 0, false, 0, false, 0, false},
      {"PGN=\"130820\" MfgCode=\"137\"", 130820, 137, true, 0, false, 0, false, 0, false},
      {"Source=\"10\" Destination=\"255\"", 0, 0, false, 0, false, 10, true, 255, true},
      {"Source=\"10\" UseSource=\"0\"", 0, 0, false, 0, false, 10, false, 0, false},
      // An address outside 0 to 255 is no address: that criterion stays off (not a rule on address 0).
      {"Source=\"300\"", 0, 0, false, 0, false, 0, false, 0, false},
      {"Source=\"300\" UseSource=\"1\"", 0, 0, false, 0, false, 0, false, 0, false},
      {"Destination=\"-5\" UseDestination=\"1\"", 0, 0, false, 0, false, 0, false, 0, false},
      {"UseSource=\"1\"", 0, 0, false, 0, false, 0, false, 0, false},
      {"Source=\"0\"", 0, 0, false, 0, false, 0, true, 0, false},
  };
  for (const Case& c : cases) {
    const pugi::xml_document doc = FilterDoc(c.attributes);
    auto rule = std::dynamic_pointer_cast<TN2kMessageFind>(CreateN2kFindFromXml(doc.first_child()));
    ASSERT_TRUE(rule) << c.attributes;
    // The same keys as JSON members.
    TJSONValue json = TJSONValue::object();
    // The remaining members are copied as strings, so the JSON reader is also tested on numbers
    // given as text.
    json["Type"] = "NMEA2000";
    for (const pugi::xml_attribute& a : doc.first_child().attributes())
      if (std::string(a.name()) != "Type") json[a.name()] = a.value();
    auto jsonRule = std::dynamic_pointer_cast<TN2kMessageFind>(CreateN2kFindFromJSON(json));
    ASSERT_TRUE(jsonRule) << c.attributes;
    for (const auto& r : {rule, jsonRule}) {
      EXPECT_EQ(r->GetPGN(), c.pgn) << c.attributes;
      EXPECT_EQ(r->GetMfgCode(), c.mfg) << c.attributes;
      EXPECT_EQ(r->GetUsePGN(), c.usePGN) << c.attributes;
      EXPECT_EQ(r->GetInstance(), c.id) << c.attributes;
      EXPECT_EQ(r->GetUseInstance(), c.useID) << c.attributes;
      EXPECT_EQ(r->GetSource(), c.source) << c.attributes;
      EXPECT_EQ(r->GetUseSource(), c.useSource) << c.attributes;
      EXPECT_EQ(r->GetDestination(), c.destination) << c.attributes;
      EXPECT_EQ(r->GetUseDestination(), c.useDestination) << c.attributes;
    }
  }
  const pugi::xml_document other = [] {
    pugi::xml_document doc;
    doc.load_string("<Filter Type=\"NMEA0183\" PGN=\"127250\"/>");
    return doc;
  }();
  // A filter of another type gives no rule at all, even though its PGN would be valid.
  EXPECT_FALSE(CreateN2kFindFromXml(other.first_child()));
  EXPECT_FALSE(CreateN2kFindFromJSON(TJSONValue{{"Type", "NMEA0183"}, {"PGN", 127250}}));
}

TEST_F(N2kMessageViewsTest, FindRuleWrittenAndReadBack) {
  TN2kMessageFind rule(Hex("10 27"), 130820, 137, true, 2, true, 10, true, 0, false);
  EXPECT_EQ(rule.GetFilterType(), "NMEA2000");
  // The upper half is the word a proprietary message starts with: 137 (0x089) in the low 11 bits,
  // the two reserved bits set and industry code 4 on top, together 0x9889. The lower half is the
  // PGN.
  EXPECT_EQ(rule.GetPGNKey(), (uint64_t{0x9889} << 32) | 130820);
  EXPECT_EQ(rule.GetDescription(), "NMEA2000, PGN:130820, mfg code:137, instance/ID:2, source:10");
  pugi::xml_document doc;
  auto node = doc.append_child("Filter");
  rule.GetXml(node);
  auto back = std::dynamic_pointer_cast<TN2kMessageFind>(CreateN2kFindFromXml(node));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetDescription(), rule.GetDescription());
  EXPECT_EQ(back->FindData(), rule.FindData());
  // A criterion that is switched off is still written, with its value and its switch, so reading
  // it back does not turn it on.
  EXPECT_EQ(std::string(node.attribute("Destination").value()), "0");
  EXPECT_EQ(std::string(node.attribute("UseDestination").value()), "0");

  // The manufacturer code is kept only for a proprietary PGN.
  TN2kMessageFind standard({}, 127250, 137, true, 0, false, 0, false, 0, false);
  EXPECT_EQ(standard.GetMfgCode(), 0);
  pugi::xml_document doc2;
  standard.GetXml(doc2.append_child("Filter"));
  EXPECT_FALSE(doc2.first_child().attribute("MfgCode"));

  auto copy = std::dynamic_pointer_cast<TN2kMessageFind>(rule.Clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetDescription(), rule.GetDescription());
  EXPECT_EQ(copy->GetInstance(), 2);
}

TEST_F(N2kMessageViewsTest, FindRuleMatching) {
  FakeDefinitionData engine;
  engine.SourceIdentifierField = 1;
  engine.SourceIdentifierValue = 1;
  FakeDatabase()[127488] = engine;
  FakeDefinitionData proprietary;
  // The manufacturer code is taken from the definition's field, so the fake has to supply 137
  // there for the manufacturer rules to match.
  proprietary.Fields = {{137, {}, "", ""}};
  FakeDatabase()[130820] = proprietary;
  // Both messages come from source 12, so a source rule treats them alike. The destinations
  // differ: FF here and 23 in the proprietary one. The bytes 20 4E of the pattern rule occur in
  // this one alone.
  auto engineMsg = Received(Hex("93 13 02 00 F2 01 FF 0C 00 00 00 00 08 01 20 4E FF FF FF FF FF"));
  auto proprietaryMsg = Received(Hex("93 0E 07 04 FF 01 23 0C 00 00 00 00 03 89 98 01"));
  struct Case {
    const char* what;
    TN2kMessageFind rule;
    bool engine, proprietary;
  } cases[] = {
      {"everything", {{}, 0, 0, false, 0, false, 0, false, 0, false}, true, true},
      {"PGN", {{}, 127488, 0, true, 0, false, 0, false, 0, false}, true, false},
      {"instance 1", {{}, 127488, 0, true, 1, true, 0, false, 0, false}, true, false},
      {"instance 2", {{}, 127488, 0, true, 2, true, 0, false, 0, false}, false, false},
      {"instance without PGN is ignored", {{}, 127488, 0, false, 2, true, 0, false, 0, false}, true, true},
      {"source 12", {{}, 0, 0, false, 0, false, 12, true, 0, false}, true, true},
      {"source 13", {{}, 0, 0, false, 0, false, 13, true, 0, false}, false, false},
      {"destination 0x23", {{}, 0, 0, false, 0, false, 0, false, 0x23, true}, false, true},
      {"manufacturer 137", {{}, 130820, 137, true, 0, false, 0, false, 0, false}, false, true},
      {"manufacturer 135", {{}, 130820, 135, true, 0, false, 0, false, 0, false}, false, false},
      {"pattern", {Hex("20 4E"), 0, 0, false, 0, false, 0, false, 0, false}, true, false},
  };
  for (Case& c : cases) {
    EXPECT_EQ(engineMsg->Match(c.rule), c.engine) << c.what;
    EXPECT_EQ(proprietaryMsg->Match(c.rule), c.proprietary) << c.what;
  }
  // The same settings as the "everything" rule, which matched, so the result below is due to the
  // switch alone.
  TN2kMessageFind disabled({}, 0, 0, false, 0, false, 0, false, 0, false);
  disabled.SetEnabled(false);
  EXPECT_FALSE(engineMsg->Match(disabled));
  test::TTestFind otherKind;
  EXPECT_FALSE(engineMsg->Match(otherKind));
  // A rule that needs the manufacturer field does not match a message without a definition.
  FakeDatabase().erase(130820);
  // A new message is needed: the earlier one has already fetched its definition and would go on
  // using it after the erase.
  auto withoutDefinition = Received(Hex("93 0E 07 04 FF 01 23 0C 00 00 00 00 03 89 98 01"));
  EXPECT_FALSE(withoutDefinition->Match(TN2kMessageFind({}, 130820, 137, true, 0, false, 0, false, 0, false)));
}

}  // namespace
}  // namespace tidewell
