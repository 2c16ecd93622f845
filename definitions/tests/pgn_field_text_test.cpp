/*
 * Checks the texts that a message definition makes from a message: expanded name templates, parsed
 * lines for plain views and rows for HTML. Helpers build fields, gather them into a definition in
 * message order and wrap raw bytes as message data; the definition then finds each field in those
 * bytes and words it by its kind. Several tests take their expected text from a second route
 * through the same definition, such as ExpandTemplate or the single-field call, so that faster or
 * combined routes must agree with it. Lookup tables shared by the process are filled once before
 * the first test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "definitions/alert_enum_tables.h"
#include "definitions/n2k_enum_tables.h"
#include "definitions/pgn_header.h"
#include "foundation/data_type_text.h"
#include "foundation/data_types.h"
#include "messages/message_text.h"
#include "messages/raw_message.h"

namespace tidewell {
namespace pgn_field_text_test {
namespace {

using Bytes = std::vector<uint8_t>;
using FieldPtr = std::shared_ptr<const TN2kPGNField>;

const TN2kFieldFlags VCM(true, true, true);

class PGNFieldText : public ::testing::Test {
 protected:
  // Runs once for the whole suite, not before each test. The device and alert lookups and the HTML
  // of scaled values work on data set up here, so a test of these outside the fixture would lack
  // it.
  static void SetUpTestSuite() {
    InitDataTypes(DotFormatSettings());
    FillEnumDescriptions();
    FillAlertEnumDescriptions();
    InitAlertDescriptions();
  }
};

// The width picks reader and writer, one byte up to 8 bits and two bytes above. ext carries what
// the kind needs, either an enumeration table or another definition, and id marks a field that the
// identity placeholders such as %ID1% may name.
FieldPtr UInt(uint16_t index, const std::string& description, uint8_t kind = N2kKindNumber, TN2kExtData ext = {},
              const std::string& friendly = "", bool id = false, uint16_t bits = 8) {
  return std::make_shared<TN2kPGNUIntField>(index, description, friendly, 0, 0, bits, 0, DT_Number, DT_Number, false,
                                            id, VCM, kind, ext, bits > 8 ? ReadBufUInt16 : ReadBufUInt8,
                                            bits > 8 ? WriteBufUInt16 : WriteBufUInt8);
}

// Two bytes at a resolution of 0.5, so the bytes 5, 0 give 2.5 and 2, 0 give 1. The expected
// numbers in the tests below follow from this halving.
FieldPtr Scaled(uint16_t index, const std::string& description, const std::string& friendly = "") {
  return std::make_shared<TN2kPGNDoubleField>(index, description, friendly, 0, 0, 16, 0, DT_Number, DT_Number, false,
                                              false, VCM, 0.5, nullptr, ReadBufDoubleUInt16, WriteBufDoubleUInt16);
}

// Its length comes from the message, so the place of a field behind it differs from message to
// message.
FieldPtr VarText(uint16_t index, const std::string& description) {
  return std::make_shared<TN2kPGNStrField>(index, description, "", 0, 0, 0, 0, DT_Text, DT_Text, false, false, VCM,
                                           N2kKindVarText, nullptr, ReadBufVarStr, nullptr);
}

// The order of the list is the order of the fields in the message, since the fields carry no
// offset of their own here. defField is the name template for fields without one of their own.
std::unique_ptr<TPGNHeader> Definition(const std::string& description, std::initializer_list<FieldPtr> fields,
                                       const std::string& friendly = "", const std::string& defField = "") {
  auto h = std::make_unique<TPGNHeader>(130950, description, friendly, defField, 6, N2kUInt32NA, 8, 0, 0);
  for (const FieldPtr& f : fields) h->AddField(f);
  return h;
}

// Callers keep the bytes in a named variable that outlives the result; a temporary vector should
// not be passed while it is open whether the bytes are shared.
TN2kMsgData MsgData(const Bytes& bytes) {
  return TN2kMsgData(bytes, 0, static_cast<uint32_t>(bytes.size()));
}

// -----------------------------------------------------------------------------------------------------------
// Templates

TEST_F(PGNFieldText, TemplatePlaceholders) {
  // One definition has no identity field and the other has two, so the same placeholder can be
  // tried with and without something to name.
  auto plain = Definition("engine", {UInt(1, "speed"), UInt(2, "load"), UInt(3, "temperature")});
  auto ids = Definition(
      "battery", {UInt(1, "instance", N2kKindInstance, {}, "", true), UInt(2, "bank", N2kKindNumber, {}, "", true)});
  const Bytes bytes{10, 20, 30};
  const TN2kMsgData d = MsgData(bytes);
  const TN2kPGNField* speed = plain->GetFieldObject(1);
  struct Case {
    const TPGNHeader* header;
    const char* tmpl;
    const TN2kPGNField* field;
    const char* expected;
  };
  // Three outcomes are kept apart. Unknown or unfinished placeholders stay as written, and so does
  // %Name% without a field. Known ones without a value vanish, which leaves two spaces in "engine
  // speed". A field number past the end gives NA. Placeholder names are case sensitive, so %id1%
  // stays.
  const Case cases[] = {
      {plain.get(), "%%", nullptr, "%"},
      {plain.get(), "50%", nullptr, "50%"},
      {plain.get(), "a %b", nullptr, "a %b"},
      {plain.get(), "%Foo%", nullptr, "%Foo%"},
      {plain.get(), "100%% sure", nullptr, "100% sure"},
      {plain.get(), "engine %ID1Num% speed", nullptr, "engine  speed"},
      {plain.get(), "%ID2Hex%", nullptr, ""},
      {plain.get(), "%Name%", nullptr, "%Name%"},
      {plain.get(), "%Name% now", speed, "speed now"},
      {plain.get(), "%Field:3%", speed, "30"},
      {plain.get(), "%Field:3%", nullptr, ""},
      {plain.get(), "%Field:x%", speed, ""},
      {plain.get(), "%Field:9%", speed, "NA"},
      {plain.get(), "%PGNDesc% / %PGNFriendlyName%", nullptr, "engine / engine"},
      {ids.get(), "%ID1Hex%", nullptr, "0000000A"},
      {ids.get(), "%ID1Num%-%ID2Num%", nullptr, "10-20"},
      {ids.get(), "bank %ID2%", nullptr, "bank 20"},
      {ids.get(), "%id1%", nullptr, "%id1%"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.header->ExpandTemplate(c.tmpl, &d, c.field), c.expected) << c.tmpl;
}

TEST_F(PGNFieldText, FriendlyNameExpandsItsTemplateOrTheDescription) {
  const Bytes bytes{3};
  const TN2kMsgData d = MsgData(bytes);
  // The template mixes a value from the message with a text from the definition; a definition
  // without a template falls back on its description.
  auto named =
      Definition("engine parameters", {UInt(1, "instance", N2kKindInstance, {}, "", true)}, "engine %ID1% (%PGNDesc%)");
  EXPECT_EQ(named->GetFriendlyName(&d), "engine 3 (engine parameters)");
  auto bare = Definition("heading", {});
  EXPECT_EQ(bare->GetFriendlyName(&d), "heading");
}

TEST_F(PGNFieldText, TemplatesThatReachThemselvesAreCutShort) {
  const Bytes bytes{1};
  const TN2kMsgData d = MsgData(bytes);
  // The name contains itself, so each round adds one more "x " and leaves the placeholder to
  // expand again. The test asks for at least three rounds and for the last placeholder left as
  // text, without fixing the depth.
  auto loop = Definition("desc", {UInt(1, "f")}, "x %PGNFriendlyName%");
  const std::string name = loop->GetFriendlyName(&d);
  EXPECT_THAT(name, ::testing::StartsWith("x x x "));
  EXPECT_THAT(name, ::testing::EndsWith("%PGNFriendlyName%"));

  // A description that doubles at every level stays small.
  auto doubling = Definition("%PGNDesc%%PGNDesc%%PGNDesc%%PGNDesc%", {UInt(1, "f")});
  // Each round turns one placeholder of 9 characters into four, so full expansion gives 36, 144,
  // 576, 2304 and then 9216 characters. A generous depth limit alone would therefore break the
  // bound of 4096.
  const std::string text = doubling->ExpandTemplate("%PGNDesc%", &d, nullptr);
  EXPECT_LT(text.size(), 4096u);
  EXPECT_THAT(text, ::testing::HasSubstr("%PGNDesc%"));

  // A field description that names itself.
  auto self = Definition("d", {UInt(1, "a %Name%", N2kKindScaled)});
  // The same loop through a field: its description is what %Name% stands for, so expanding one
  // asks for the other.
  EXPECT_LT(self->ExpandTemplate("%Name%", &d, self->GetFieldObject(1)).size(), 100u);
}

// -----------------------------------------------------------------------------------------------------------
// Parsed lines

TEST_F(PGNFieldText, ParsedLinesByKind) {
  // The tables are declared before the definition that is given their addresses, so they are
  // destroyed after it.
  TN2kEnumDescriptions places;
  places.Add(3, "engine room");
  TN2kEnumDescriptions bits;
  bits.Add(0, "a");
  bits.Add(1, "b");
  bits.Add(2, "c");
  // Serves as the target of the field reference below: the value 2 is shown with the description
  // of field 2 in this definition.
  auto target = Definition("target", {UInt(1, "first"), UInt(2, "second")});
  auto h =
      Definition("test", {UInt(1, "location", N2kKindEnum, &places), UInt(2, "flags", N2kKindBitField, &bits),
                          Scaled(3, "speed"), UInt(5, "count"), UInt(5, "reserved", N2kKindReserved),
                          UInt(6, "which", N2kKindFieldRef, target.get()), VarText(7, "note"), UInt(8, "odd", 77)});
  // In order: location 3, flags 5, speed 5 * 0.5, count 42, reserved 0, which 2, then a text whose
  // length byte 5 covers two leading bytes and three letters, and 9 for the unknown kind. Flags 5
  // is 101 in binary, so a and c are on and b is off.
  const Bytes bytes{3, 5, 5, 0, 42, 0, 2, 5, 1, 'h', 'i', '!', 9};
  const TN2kMsgData d = MsgData(bytes);
  struct Case {
    uint32_t field;
    const char* line;
  };
  const Case cases[] = {
      {1, "location: (3) engine room"},
      {2, "flags: 5|a: on|b: off|c: on"},
      {3, "speed: 2.5"},
      {4, "count: 42"},
      {5, "reserved"},
      {6, "which: (2) second"},
      {7, "note: hi!"},
      {8, "odd: unknown value description"},
      {9, "Unknown field"},
  };
  // The number asked for is the place in the message, not the index given to the field: count and
  // reserved both carry index 5 but answer to 4 and 5.
  for (const Case& c : cases) EXPECT_EQ(h->GetFieldParsedData(&d, c.field, "|", false), c.line) << c.field;
  // The plain text leaves out the number in brackets, and a field past the end is NA here, whereas
  // the parsed line says "Unknown field".
  EXPECT_EQ(h->GetAsStr(&d, 1), "engine room");
  EXPECT_EQ(h->GetAsStr(&d, 9), "NA");
}

// An enumeration's parsed line shows the number of the value and the row of that number: the same row as its
// plain text (which finds the row from the value by itself), for every value of the field, not available and
// out of range included.
TEST_F(PGNFieldText, EnumerationLinesShowTheRowOfTheirNumber) {
  TN2kEnumDescriptions rows;
  // The keys sit at both ends of each width, including the codes that mean out of range and not
  // available for one byte (254, 255) and for two (65534, 65535). Keys above 255 can be reached
  // through the wide field only.
  for (const uint64_t key : {0u, 1u, 7u, 100u, 253u, 254u, 255u, 1000u, 65533u, 65534u, 65535u}) {
    rows.Add(key, "row " + std::to_string(key));
  }
  // Long rows, around a hundred characters with their number and far longer.
  for (const uint64_t key : {2u, 3u, 4u, 5u}) rows.Add(key, std::string(90 + key, static_cast<char>('a' + key)));
  rows.Add(65000, std::string(300, 'z'));
  auto h = Definition("enums", {UInt(1, "small", N2kKindEnum, &rows), UInt(2, "wide", N2kKindEnum, &rows, "", false, 16)});
  for (uint32_t raw = 0; raw < 65536; ++raw) {
    // The first byte repeats the low byte of raw for the small field; the other two hold raw, low
    // byte first, for the wide one. One loop thus covers every value of both.
    const Bytes bytes{static_cast<uint8_t>(raw), static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8)};
    const TN2kMsgData d = MsgData(bytes);
    TParsedLines lines;
    h->AppendParsedFieldLines(&d, lines);
    // Built from the number and the plain text asked for separately, so the line must pair each
    // number with the row that the value finds by itself.
    const std::string expected =
        "\tField  1:\tsmall: (" + std::to_string(h->GetAsUInt(&d, 1)) + ") " + h->GetAsStr(&d, 1) + "\n" +
        "\tField  2:\twide: (" + std::to_string(h->GetAsUInt(&d, 2)) + ") " + h->GetAsStr(&d, 2) + "\n";
    // Asserts instead of expecting, so that a fault stops at its first value and does not report
    // thousands.
    ASSERT_EQ(lines.Text, expected) << raw;
    ASSERT_EQ("\tField  2:\t" + h->GetFieldParsedData(&d, 2, "|", false) + "\n",
              expected.substr(expected.find("\tField  2"))) << raw;
  }
}

// A field shown only as text (hexadecimal here) writes its own text under the kinds that show numbers: a
// scaled kind after its name, an enumeration kind after its number in brackets.
TEST_F(PGNFieldText, FieldsShownAsTextKeepTheirTextUnderNumberKinds) {
  const auto hex = [](uint16_t index, uint8_t kind) {
    return std::make_shared<TN2kPGNHexField>(index, "code", "", 0, 0, 16, 0, DT_Number, DT_Number, false, false, VCM,
                                             kind, nullptr, ReadBufUInt16, WriteBufUInt16, false);
  };
  auto h = Definition("codes", {hex(1, N2kKindScaled), hex(2, N2kKindEnum), Scaled(3, "speed")});
  // The bytes 0B 0A are 0x0A0B, which is 2571, the number shown in brackets under the enumeration
  // kind. The third field checks that a normal scaled field still follows at the right place.
  const Bytes bytes{0x0B, 0x0A, 0x0B, 0x0A, 6, 0};
  const TN2kMsgData d = MsgData(bytes);
  EXPECT_EQ(h->GetFieldParsedData(&d, 1, "\n", false), "code: 0A0B");
  EXPECT_EQ(h->GetFieldParsedData(&d, 2, "\n", false), "code: (2571) 0A0B");
  TParsedLines lines;
  h->AppendParsedFieldLines(&d, lines);
  EXPECT_EQ(lines.Text, "\tField  1:\tcode: 0A0B\n\tField  2:\tcode: (2571) 0A0B\n\tField  3:\tspeed: 3\n");
}

TEST_F(PGNFieldText, NotAvailableAndOutOfRangeValues) {
  // 0xFFFF is the not-available code and 0xFFFE the out-of-range code of the two scaled fields.
  // The definition words the second with "/Error" added, a text of its own that both the plain and
  // the HTML view must show.
  auto h = Definition("t", {Scaled(1, "speed"), Scaled(2, "rate"), UInt(3, "level", N2kKindEnum)});
  const Bytes bytes{0xFF, 0xFF, 0xFE, 0xFF, 1};
  const TN2kMsgData d = MsgData(bytes);
  EXPECT_EQ(h->GetAsStr(&d, 1), "NA");
  EXPECT_EQ(h->GetAsStr(&d, 2), "Out of range/Error");
  EXPECT_EQ(h->GetFieldParsedData(&d, 1, "\n", false), "speed: NA");
  EXPECT_EQ(h->GetFieldAsHtml(&d, 1, false), "<td>speed</td><td>&nbsp;=&nbsp;</td>" + HtmlSpan2Cell("NA"));
  EXPECT_EQ(h->GetFieldAsHtml(&d, 2, false),
            "<td>rate</td><td>&nbsp;=&nbsp;</td>" + HtmlSpan2Cell("Out of range/Error"));
  // The value 1 is present and valid; NA appears since there is no table to give it a row.
  EXPECT_EQ(h->GetAsStr(&d, 3), "NA");  // an enumeration without a table
}

TEST_F(PGNFieldText, FieldNamesFromTemplates) {
  // Three sources of a name: the first field has no template and can take the default of the
  // definition, the "@" of the second asks for its bare description, and the third has its own
  // template, which goes before the default.
  auto h = Definition("engine", {Scaled(1, "speed"), Scaled(2, "load", "@"), Scaled(3, "boost", "%Name% pressure")}, "",
                      "%Name% of %PGNDesc%");
  const Bytes bytes{2, 0, 4, 0, 6, 0};
  const TN2kMsgData d = MsgData(bytes);
  // The last argument lets the default template in. With false the first field falls back to its
  // description.
  EXPECT_EQ(h->GetFieldParsedData(&d, 1, "\n", true), "speed of engine: 1");
  EXPECT_EQ(h->GetFieldParsedData(&d, 1, "\n", false), "speed: 1");
  EXPECT_EQ(h->GetFieldParsedData(&d, 2, "\n", true), "load: 2");
  EXPECT_EQ(h->GetFieldParsedData(&d, 3, "\n", true), "boost pressure: 3");

  // Names holding only %Name% and %% are written without the general expansion, and read the same as it;
  // any other placeholder, a lone '%', or a field description with a placeholder of its own take the general
  // way.
  for (const char* name : {"vessel %Name%", "%Name%%Name%", "100%% %Name%", "%%", "%Name% %ID1Num%", "x %Name",
                           "%Name% of %PGNDesc%", "a % b %Name%", "%Name%%"}) {
    for (const char* description : {"speed", "speed %PGNDesc%"}) {
      // Each definition holds this one field, so the first two bytes give 1 and the rest is left
      // over. Without an identity field %ID1Num% expands to nothing.
      auto named = Definition("engine", {Scaled(1, description, name)});
      const std::string expected = named->ExpandTemplate(name, &d, named->GetFieldObject(1)) + ": 1";
      EXPECT_EQ(named->GetFieldParsedData(&d, 1, "\n", false), expected) << name << " / " << description;
    }
  }
}

// A field's name is worked out once for the definition when nothing in it comes from the message; a name that
// takes the message's identity follows each message, and copies of the definition write the same lines.
TEST_F(PGNFieldText, FieldNamesFromTheMessageFollowEachMessage) {
  auto h =
      Definition("engine", {UInt(1, "instance", N2kKindInstance, {}, "", true), Scaled(2, "speed", "%Name% %ID1Num%"),
                            Scaled(3, "load", "%Name% of %PGNDesc%"), Scaled(4, "boost", "%Name% pressure")});
  // Copied before the original has written a line, so the copies must come to the same names by
  // themselves.
  const std::unique_ptr<TPGNHeader> copies[] = {h->Clone(), h->CopyAs("other", "")};
  struct Case {
    Bytes bytes;
    uint32_t field;
    const char* line;
  };
  // Messages with instance 1 and 7 take turns and 9 follows, so a name kept from the message
  // before would show at once. Fields 3 and 4 take nothing from the message in their names.
  const Case cases[] = {
      {{1, 2, 0, 4, 0, 6, 0}, 2, "speed 1: 1"},        {{7, 2, 0, 4, 0, 6, 0}, 2, "speed 7: 1"},
      {{1, 2, 0, 4, 0, 6, 0}, 3, "load of engine: 2"}, {{7, 2, 0, 4, 0, 6, 0}, 4, "boost pressure: 3"},
      {{9, 8, 0, 4, 0, 6, 0}, 2, "speed 9: 4"},
  };
  for (const Case& c : cases) {
    const TN2kMsgData d = MsgData(c.bytes);
    EXPECT_EQ(h->GetFieldParsedData(&d, c.field, "\n", false), c.line) << c.field;
    EXPECT_EQ(copies[0]->GetFieldParsedData(&d, c.field, "\n", false), c.line) << c.field;
  }
  // A copy under another description expands %PGNDesc% with its own.
  const TN2kMsgData d = MsgData(cases[0].bytes);
  EXPECT_EQ(copies[1]->GetFieldParsedData(&d, 3, "\n", false), "load of other: 2");
}

// The lines of all fields written at once: each field under the caption of its number in the message, then
// the text of its own parsed line. Field places before a repeating group or a variable text use the heads made
// with the definition; group fields, fields after a text and names taken from the message their own way.
TEST_F(PGNFieldText, AllFieldLinesAtOnceReadAsFieldByField) {
  TN2kEnumDescriptions bits;
  bits.Add(0, "a");
  bits.Add(1, "b");
  // Collects the result of AppendParsedFieldLines as separate lines, the form in which it can be
  // compared with the field-by-field route.
  const auto lines = [](const TPGNHeader& h, const TN2kMsgData& d) {
    TParsedLines out;
    out.Text = "before";
    out.EndLine();
    h.AppendParsedFieldLines(&d, out);
    out.SplitAt(0, out.Text.size(), 0, '\r');
    std::vector<std::string> all;
    out.AppendTo(all, 1);
    return all;
  };
  // The reference route: caption and parsed line are asked for one field at a time, up to the
  // field count of this message, which grows with repeated groups.
  const auto fieldByField = [](const TPGNHeader& h, const TN2kMsgData& d) {
    std::vector<std::string> all;
    for (uint32_t i = 1; i <= h.GetFieldCount(&d); ++i) {
      std::string text;
      AppendFieldCaption(text, i);
      text += h.GetFieldParsedData(&d, i, "\n\t\t  ", false);
      // A bit field spreads over several lines, so its text is cut at each line break. Without a
      // break the whole text is one entry; the last piece is stored before the loop ends.
      for (size_t at = 0;;) {
        const size_t next = text.find('\n', at);
        all.push_back(text.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos) break;
        at = next + 1;
      }
    }
    return all;
  };

  // Fixed places of every usual kind, a bit field with continuation lines, an enumeration with and without a
  // table, and a name taken from the message before a last field.
  auto fixed =
      Definition("fixed", {UInt(1, "instance", N2kKindInstance, {}, "", true), UInt(2, "flags", N2kKindBitField, &bits),
                           Scaled(3, "load"), UInt(4, "place", N2kKindEnum, &bits), UInt(5, "bare", N2kKindEnum),
                           UInt(6, "reserved", N2kKindReserved), UInt(7, "count"),
                           Scaled(8, "speed", "%Name% %ID1Num%"), UInt(9, "after")});
  // The bytes 6, 0 give load 3 and 4, 0 give speed 2, and the first byte 7 turns up again in the
  // name "speed 7". The reserved field keeps its caption but shows no value.
  const Bytes fixedBytes{7, 3, 6, 0, 1, 4, 0xFF, 42, 4, 0, 5};
  const TN2kMsgData fd = MsgData(fixedBytes);
  const std::vector<std::string> fixedLines = {"\tField  1:\tinstance: 7",
                                               "\tField  2:\tflags: 3",
                                               "\t\t  a: on",
                                               "\t\t  b: on",
                                               "\tField  3:\tload: 3",
                                               "\tField  4:\tplace: (1) b",
                                               "\tField  5:\tbare: (4) NA",
                                               "\tField  6:\treserved",
                                               "\tField  7:\tcount: 42",
                                               "\tField  8:\tspeed 7: 2",
                                               "\tField  9:\tafter: 5"};
  EXPECT_EQ(lines(*fixed, fd), fixedLines);
  // A clone has to bring along or rebuild whatever the definition prepared for its lines.
  EXPECT_EQ(lines(*fixed->Clone(), fd), fixedLines);
  EXPECT_EQ(fieldByField(*fixed, fd), fixedLines);

  // A counted group repeated past field 99 (three-digit captions), a text before the trailing field.
  auto group = Definition("group", {UInt(1, "sid", N2kKindSID), UInt(2, "count"), UInt(3, "item"), UInt(4, "more"),
                                    VarText(5, "note"), UInt(6, "last")});
  // These four describe the repetition: field 2 holds the number of rounds, each round takes the
  // two fields from field 3 on, and two more fields follow after the last round.
  group->RepeatingCountField = 2;
  group->FirstRepeatingField = 3;
  group->RepeatedFieldCount = 2;
  group->ExtraFieldCount = 2;
  Bytes groupBytes{1, 60};
  // Round k stores k and 100 + k, so the value shown tells which round it came from; the largest,
  // 159, still fits a byte.
  for (uint8_t k = 0; k < 60; ++k) groupBytes.insert(groupBytes.end(), {k, static_cast<uint8_t>(100 + k)});
  groupBytes.insert(groupBytes.end(), {4, 1, 'o', 'k', 9});
  const TN2kMsgData gd = MsgData(groupBytes);
  // 2 fields in front, 60 rounds of 2 and 2 behind make 124.
  ASSERT_EQ(group->GetFieldCount(&gd), 124u);
  const std::vector<std::string> groupLines = lines(*group, gd);
  EXPECT_EQ(groupLines, fieldByField(*group, gd));
  // Must stop the test if the size is wrong, as the fixed positions below would otherwise read
  // past the end.
  ASSERT_EQ(groupLines.size(), 124u);
  EXPECT_EQ(groupLines[0], "\tField  1:\tsid: 1");
  EXPECT_EQ(groupLines[3], "\tField  4:\tmore: 100");
  // Field 100 is the 98th field of the group, the second one of round 48, hence 148. Captions pad
  // the number to two characters, so three digits simply widen them.
  EXPECT_EQ(groupLines[99], "\tField 100:\tmore: 148");
  EXPECT_EQ(groupLines[122], "\tField 123:\tnote: ok");
  EXPECT_EQ(groupLines[123], "\tField 124:\tlast: 9");
  EXPECT_EQ(lines(*group->CopyAs("copy", ""), gd), groupLines);
}

TEST_F(PGNFieldText, LookupKindsUseTheirCompanionFields) {
  auto h = Definition("lookups", {UInt(1, "device function", N2kKindDeviceFunction), UInt(2, "spare"),
                                  UInt(3, "device class"), UInt(4, "alert category"), UInt(5, "alert system"),
                                  UInt(6, "alert sub-system", N2kKindAlertSubsystem),
                                  UInt(7, "alert ID", N2kKindAlertID, {}, "", false, 16)});
  // The function 135 is read together with the class 110 in field 3, and sub-system 4 together
  // with system 1 in field 5. The alert ID takes the last two bytes.
  const Bytes bytes{135, 0, 110, 0, 1, 4, 0, 0};
  const TN2kMsgData d = MsgData(bytes);
  EXPECT_EQ(h->GetFieldParsedData(&d, 1, "\n", false), "device function: (135) switch interface");
  EXPECT_EQ(h->GetFieldParsedData(&d, 6, "\n", false), "alert sub-system: (4) AC Power Source - Generator");
  // The key is category, system, sub-system and alert number.
  EXPECT_EQ(h->GetFieldParsedData(&d, 7, "\n", false),
            "alert ID: (0) " + AlertIDDescriptions->Description(AlertIDKey(0, 1, 4, 0)));
  // Category and alert number stay 0 while system and sub-system drop to 0, so the text is looked
  // up under another key although the field itself holds the same number.
  const Bytes mob{135, 0, 110, 0, 0, 0, 0, 0};
  const TN2kMsgData dm = MsgData(mob);
  EXPECT_EQ(h->GetAsStr(&dm, 7), "Man Overboard Active");
}

// A message's name, appended to a line, reads as its template expands for that message, whatever the template
// holds (plain text, identity placeholders of fields that are there or not, other templates, placeholders
// that stay as written), and a name changed after the definition was made is followed.
TEST_F(PGNFieldText, MessageNamesReadAsTheirExpandedTemplate) {
  // The empty template stands for a definition without a name, where the description takes over.
  // %PGNFriendlyName% refers to itself, so both routes must also cut the loop at the same point.
  const char* const templates[] = {"",
                                   "plain name",
                                   "%%",
                                   "50%",
                                   "a %b",
                                   "100%% sure %",
                                   "%Foo% and %id1%",
                                   "%Name% of %Field:2%",
                                   "%ID1% heading",
                                   "%ID2% (%ID1Num%) temperature",
                                   "%ID1Hex%/%ID2Hex%/%ID2Num%%%",
                                   "%ID1%%ID1%%ID3%",
                                   "%PGNDesc% again",
                                   "%PGNFriendlyName%",
                                   "%ID1Num% %PGNDesc"};
  const auto idField = [](uint16_t index, uint8_t kind) { return UInt(index, "id", kind, {}, "", true); };
  for (const char* name : templates) {
    // No identity field, one, and two.
    const std::unique_ptr<TPGNHeader> headers[] = {
        Definition("battery %ID1%", {UInt(1, "level")}, name),
        Definition("battery", {idField(1, N2kKindInstance), UInt(2, "level")}, name),
        Definition("battery", {idField(1, N2kKindInstance), idField(2, N2kKindNumber)}, name)};
    for (const auto& h : headers) {
      // An empty message, both values missing, two ordinary values, and a pair near the top of the
      // byte range and near the bottom.
      for (const Bytes& bytes : {Bytes{}, Bytes{0xFF, 0xFF}, Bytes{7, 42}, Bytes{250, 3}}) {
        const TN2kMsgData d = MsgData(bytes);
        const std::string expected = h->ExpandTemplate(*name ? name : h->Description, &d, nullptr);
        // The text in front must survive: AppendFriendlyName adds to its target, which is also why
        // the name is cleared before it is reused below.
        std::string appended = "before ";
        h->AppendFriendlyName(&d, appended);
        EXPECT_EQ(appended, "before " + expected) << name;
        EXPECT_EQ(h->GetFriendlyName(&d), expected) << name;
      }
    }
  }
  auto h = Definition("battery", {UInt(1, "instance", N2kKindInstance, {}, "", true)}, "%ID1Num% battery");
  const Bytes bytes{9};
  const TN2kMsgData d = MsgData(bytes);
  std::string name;
  h->AppendFriendlyName(&d, name);
  EXPECT_EQ(name, "9 battery");
  // The name was already used once, so anything prepared from the old template has to give way.
  // The clone must take over the new one as well.
  h->FriendlyName = "battery %ID1Hex%";
  name.clear();
  h->AppendFriendlyName(&d, name);
  EXPECT_EQ(name, "battery 00000009");
  EXPECT_EQ(h->Clone()->GetFriendlyName(&d), "battery 00000009");
}

// -----------------------------------------------------------------------------------------------------------
// HTML rows

TEST_F(PGNFieldText, HtmlRowsByKind) {
  TN2kEnumDescriptions places;
  places.Add(3, "engine room");
  TN2kEnumDescriptions bits;
  bits.Add(0, "a");
  bits.Add(1, "b");
  // Kind 77 is not a known one, so its cell holds a fixed text in place of the value.
  auto h = Definition("t", {UInt(1, "location", N2kKindEnum, &places), UInt(2, "flags", N2kKindBitField, &bits),
                            UInt(3, "count"), UInt(4, "reserved", N2kKindReserved), UInt(5, "odd", 77)});
  const Bytes bytes{3, 1, 42, 0, 0};
  const TN2kMsgData d = MsgData(bytes);
  const std::string eq = "<td>&nbsp;=&nbsp;</td>";
  EXPECT_EQ(h->GetFieldAsHtml(&d, 1, false), "<td>location</td>" + eq + HtmlSpan2Cell("(3) engine room"));
  // The value 1 sets a and clears b. The flags follow as a second table row, with a black circle
  // for on and a white one for off; the tag that opens the first row is not part of the returned
  // text.
  EXPECT_EQ(h->GetFieldAsHtml(&d, 2, false), "<td>flags</td>" + eq + HtmlSpan2Cell("1") +
                                                 "<tr><td></td><td colspan=\"4\"><table><tr><td>&#9899;</td><td>a</td>"
                                                 "</tr><tr><td>&#9898;</td><td>b</td></tr></table></td>");
  EXPECT_EQ(h->GetFieldAsHtml(&d, 3, false), "<td>count</td>" + eq + HtmlSpan2Cell("42"));
  EXPECT_EQ(h->GetFieldAsHtml(&d, 4, false), "<td  colspan=\"4\">reserved</td>");
  EXPECT_EQ(h->GetFieldAsHtml(&d, 5, false), "<td>odd</td>" + eq + "<td colspan=\"2\">unknown value description</td>");
  EXPECT_EQ(h->GetFieldAsHtml(&d, 6, false), "<td colspan=\"4\">Unknown field</td>");
}

TEST_F(PGNFieldText, HtmlShowsTextsAsText) {
  TN2kEnumDescriptions levels;
  levels.Add(1, "< 10 m & rising");
  // Marks come from three sources, the field description, the enumeration row and the message
  // itself, and each must be escaped, since any of them could otherwise end up as a tag in the
  // page.
  auto h = Definition("t", {UInt(1, "depth <m>", N2kKindEnum, &levels), VarText(2, "note")});
  const Bytes bytes{1, 5, 1, '<', 'b', '>'};
  const TN2kMsgData d = MsgData(bytes);
  const std::string eq = "<td>&nbsp;=&nbsp;</td>";
  EXPECT_EQ(h->GetFieldAsHtml(&d, 1, false),
            "<td>depth &lt;m&gt;</td>" + eq + HtmlSpan2Cell("(1) &lt; 10 m &amp; rising"));
  EXPECT_EQ(h->GetFieldAsHtml(&d, 2, false), "<td>note</td>" + eq + HtmlSpan2Cell("&lt;b&gt;"));
  // The plain views keep the texts as they are.
  EXPECT_EQ(h->GetFieldParsedData(&d, 2, "\n", false), "note: <b>");
}

TEST_F(PGNFieldText, HtmlNamesPreferTheDescriptionWhereTheEntrySaysSo) {
  auto h = Definition("t", {});
  h->AddField(Scaled(1, "speed", "fast"));
  // The last argument makes the HTML row use the description although a friendly name exists. The
  // parsed line does not follow it and still says "deep".
  h->AddField(Scaled(2, "depth", "deep"), false, true);
  const Bytes bytes{2, 0, 4, 0};
  const TN2kMsgData d = MsgData(bytes);
  EXPECT_THAT(h->GetFieldAsHtml(&d, 1, false), ::testing::StartsWith("<td>fast</td>"));
  EXPECT_THAT(h->GetFieldAsHtml(&d, 2, false), ::testing::StartsWith("<td>depth</td>"));
  EXPECT_EQ(h->GetFieldParsedData(&d, 2, "\n", false), "deep: 2");
}

TEST_F(PGNFieldText, ScaledHtmlCellsComeFromTheQuantity) {
  auto h = Definition("t", {Scaled(1, "speed")});
  const Bytes bytes{5, 0};
  const TN2kMsgData d = MsgData(bytes);
  // The number is 5 * 0.5 = 2.5 and the resolution 0.5 goes along with it. The cells are compared
  // with the output of the data type functions, so their layout is not repeated here.
  EXPECT_EQ(h->GetFieldAsHtml(&d, 1, false),
            "<td>speed</td><td>&nbsp;=&nbsp;</td>" + DataTypeValueToHtml(DT_Number, 2.5, 0.5, ""));
}

TEST_F(PGNFieldText, BitFlagsAsText) {
  TN2kEnumDescriptions bits;
  bits.Add(0, "a");
  bits.Add(1, "b");
  bits.Add(2, "c");
  // Bit 3 has no row, and the list ends there. Bit 4 is clear in 5, but a clear bit would show as
  // off, as b does, so its absence is due to the gap.
  bits.Add(4, "after a gap");
  EXPECT_EQ(FormatBitFlags(5, &bits, "\n"), "\na: on\nb: off\nc: on");
  // Each flag starts with the separator, so the caller can append the result directly to the
  // number, and without a table nothing is added. The HTML form still returns its row with an
  // empty table in it.
  EXPECT_EQ(FormatBitFlags(5, nullptr, "\n"), "");
  EXPECT_EQ(FormatBitFlagsHtml(0, nullptr), "<tr><td></td><td colspan=\"4\"><table></table></td>");
}

}  // namespace
}  // namespace pgn_field_text_test
}  // namespace tidewell
