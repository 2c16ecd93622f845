/*
 * Checks the table of NMEA 0183 sentence definitions and the field classes it is made of. The
 * fixture builds the data types and then the shared table once for the suite; the tests look a
 * definition up by its formatter, reach a field through its comma position and compare its text,
 * HTML, number or raw text with what is expected. Special cases use small headers and field
 * classes made on the spot, which leave the shared table as built. One test swaps a global, the
 * satellite name table, and a destructor puts it back.
 */
#include "definitions/nmea0183_definitions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "definitions/nmea0183_sentence_rows.h"
#include "foundation/data_type_text.h"
#include "foundation/data_types.h"
#include "messages/nmea0183_msg_header.h"
#include "messages/raw_message.h"

namespace tidewell {
namespace {

class NMEA0183SentenceTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The expected texts below, such as "545.4 meters", are written for a decimal point, so these
    // settings must stay in step with them.
    InitDataTypes(DotFormatSettings());
    BuildNMEA0183Definitions();
  }

  // Throws on an unknown formatter, so a test can chain calls on the reference: a misspelled name
  // ends that test with a message instead of a null dereference.
  static const TNMEA0183MsgHeader& Header(std::string_view formatter) {
    const TNMEA0183MsgHeader* header = FindNMEA0183Header(formatter);
    if (!header) throw std::runtime_error("no definition of " + std::string(formatter));
    return *header;
  }

  // The list position of the field at a comma position.
  static int At(const TNMEA0183MsgHeader& header, int commaPosition) {
    // List position and comma position differ where a quantity takes two commas. In GGA the
    // latitude uses commas 2 and 3, so the longitude at comma 4 is list position 2 and the quality
    // code at comma 6 is list position 3.
    for (int i = 0; i < header.GetFieldCount(""); ++i)
      if (header.GetFieldIndex(i) == commaPosition) return i;
    // Stops the test here, because a made-up position such as -1 would only fail later and less
    // clearly.
    throw std::runtime_error("no field at " + std::to_string(commaPosition));
  }
};

// The sentence has 14 commas. Positions 13 and 14 are present but empty, so the same text serves
// for filled, empty and absent fields.
constexpr std::string_view kGGA = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";

TEST_F(NMEA0183SentenceTable, TableHoldsEverySentenceOnceInBuildingOrder) {
  const std::vector<std::string>& order = NMEA0183DefinitionOrder();
  // An ASSERT, since the fixed indices below would read outside a shorter list.
  ASSERT_EQ(order.size(), 99u);
  EXPECT_EQ(NMEA0183Definitions().size(), 99u);
  EXPECT_EQ(order.front(), "AAM");
  EXPECT_EQ(order[2], "APA");
  EXPECT_EQ(order[76], "ACK");
  EXPECT_EQ(order.back(), "ZDL");

  int withFields = 0;
  for (const std::string& formatter : order) {
    const TNMEA0183MsgHeader& header = Header(formatter);
    EXPECT_EQ(header.GetMsgFormatter(), formatter);
    EXPECT_FALSE(header.GetDescription().empty()) << formatter;
    if (header.GetFieldCount("") > 0) ++withFields;
    std::set<int> positions;
    for (int i = 0; i < header.GetFieldCount(""); ++i) {
      // insert() reports false for a value already in the set, so two fields of one sentence at
      // the same comma position fail here.
      EXPECT_TRUE(positions.insert(header.GetFieldIndex(i)).second) << formatter << " field " << i;
      // Position 0 is the address, such as "$GPGGA", so a field may start at 1 at the earliest.
      EXPECT_GE(header.GetFieldIndex(i), 1) << formatter;
    }
  }
  // The other 64 definitions have a description but no fields, as AAM does; adding fields to one
  // of them changes this number.
  EXPECT_EQ(withFields, 35);

  // Every code and unit field points at a built table.
  for (const TNMEA0183SentenceRow& row : NMEA0183SentenceRows())
    for (const TNMEA0183FieldRow& field : row.Fields)
      if (field.Kind == TNMEA0183FieldKind::Enum || field.Kind == TNMEA0183FieldKind::Unit) {
        // The row holds the address of a global table pointer, so there are two levels to check:
        // the address must be set before the pointer behind it can be read.
        ASSERT_NE(field.Enum, nullptr) << row.Msg << " " << field.Index;
        EXPECT_NE(*field.Enum, nullptr) << row.Msg << " " << field.Index;
      }

  EXPECT_EQ(Header("APA").GetDescription(), "Autopilot sentence \"A\"");
  EXPECT_EQ(Header("ZDA").GetDescription(), "Time & date - UTC, day, month, year and local time zone");
  // Lookup takes the whole formatter exactly as written: lower case, a mere beginning and an
  // unknown name all give null.
  EXPECT_EQ(FindNMEA0183Header("gga"), nullptr);
  EXPECT_EQ(FindNMEA0183Header("GG"), nullptr);
  EXPECT_EQ(FindNMEA0183Header("XYZ"), nullptr);

  // Built once: a second call changes nothing, and sentence messages find the same definitions.
  const TNMEA0183MsgHeader* gga = FindNMEA0183Header("GGA");
  BuildNMEA0183Definitions();
  // Compares addresses, not contents: a second build that replaced GGA with an equal definition
  // would fail, and would leave earlier pointers to it dangling or out of date.
  EXPECT_EQ(FindNMEA0183Header("GGA"), gga);
  EXPECT_EQ(LookupNMEA0183Header("GGA"), gga);
  EXPECT_EQ(LookupNMEA0183Header("XYZ"), nullptr);
}

TEST_F(NMEA0183SentenceTable, CodeTablesAreBuiltInOrderWithTheirExactTexts) {
  ASSERT_EQ(NMEA0183EnumSources().size(), 20u);
  EXPECT_EQ(NMEA0183EnumSources().front().Name, "NMEA0183Statuses");
  EXPECT_EQ(NMEA0183EnumSources().back().Name, "NMEA0183ArrivalStatuses");
  for (const TNMEA0183EnumSource& source : NMEA0183EnumSources()) {
    ASSERT_NE(*source.Variable, nullptr) << source.Name;
    // A source row lost on the way, for instance because its key was already taken, makes the
    // count smaller than the number of rows.
    EXPECT_EQ((*source.Variable)->Count(), source.Rows.size()) << source.Name;
  }

  struct Case {
    // The address of the global pointer, the same form the source rows use, so the table is looked
    // up when the case runs.
    TNMEA0183EnumDescriptions* const* table;
    const char* code;
    const char* text;
  };
  // Texts are compared byte by byte. The space at the end of "unsafe " and the apostrophe in "' S"
  // belong to them, and "f" and "F" are two different units.
  const Case cases[] = {
      {&NMEA0183Statuses, "W", "warning"},
      {&NMEA0183AngleReferences, "R", "° relative"},
      {&NMEA0183DepthUnits, "f", "feet"},
      {&NMEA0183DepthUnits, "F", "fathoms"},
      {&NMEA0183GPSQualities, "8", "simulation mode"},
      {&NMEA0183NavigationalStatuses, "U", "unsafe "},
      {&NMEA0183NavigationalStatuses, "V", "not valid for navigation "},
      {&NMEA0183OffsetNorthSouth, "S", "' S"},
      {&NMEA0183TemperatureUnits, "C", "°C"},
      {&NMEA0183ArrivalStatuses, "V", "not entered/passed"},
      // Keys are case-sensitive and a missing code reads "unknown".
      {&NMEA0183Statuses, "a", "unknown"},
      {&NMEA0183Statuses, "", "unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ((*c.table)->Description(c.code), c.text) << c.code;

  TNMEA0183EnumDescriptions table;
  table.Add("A", "one");
  // The two ways to add differ only in how they refuse a key that is taken: Add throws,
  // AddIfMissing returns false. Either way the first text, "one", stays.
  EXPECT_THROW(table.Add("A", "two"), ENMEA0183Duplicate);
  EXPECT_FALSE(table.AddIfMissing("A", "two"));
  EXPECT_EQ(table.Description("A"), "one");
  EXPECT_TRUE(table.HasKey("A"));
  EXPECT_FALSE(table.HasKey("B"));

  // Codes of one character (any byte) and longer ones, added either way, read back as added; each code only.
  const std::string nul(1, '\0');
  table.AddIfMissing("B", "two");
  table.Add("AB", "three");
  // A byte above 0x7F is negative where char is signed, so a table indexed by the character has to
  // treat it as unsigned.
  table.AddIfMissing("\xB0", "degree");
  // The key is a string of length one built by count, because the literal "\0" would turn into an
  // empty string.
  table.Add(nul, "zero byte");
  table.Add("12", "twelve");
  table.AddIfMissing("1", "one digit");
  EXPECT_FALSE(table.AddIfMissing("B", "again"));
  // Near misses stand beside the real keys: "2" is only a part of "12", "BA" is "AB" reversed,
  // "\xB1" is the next byte after "\xB0", and "\xC2\xB0" is the two-byte UTF-8 form of the degree
  // sign. None of them may find a row.
  const std::pair<std::string, std::string_view> reads[] = {
      {"A", "one"},           {"B", "two"},     {"AB", "three"},     {"\xB0", "degree"},
      {nul, "zero byte"},     {"12", "twelve"}, {"1", "one digit"},  {"2", "unknown"},
      {"BA", "unknown"},      {"b", "unknown"}, {"\xB1", "unknown"}, {"\xC2\xB0", "unknown"},
      {nul + "A", "unknown"}, {"", "unknown"},
  };
  for (const auto& [code, text] : reads) {
    EXPECT_EQ(table.DescriptionView(code), text) << code;
    // No row added above has the text "unknown", so that text means a missing key and HasKey must
    // agree with it.
    EXPECT_EQ(table.HasKey(code), text != "unknown") << code;
  }
  // The seven keys are "A", "B", "AB", the byte B0, the zero byte, "12" and "1"; the refused
  // second "A" and "B" add nothing.
  EXPECT_EQ(table.Count(), 7u);
}

TEST_F(NMEA0183SentenceTable, FieldTextsCutAtCommasAndStarsAndNeverTakeTheChecksum) {
  struct Case {
    std::string_view sentence;
    // Counts commas from the start of the sentence, so 0 is the address and 1 the first field.
    int position;
    const char* text;
  };
  // An empty string means that the field is there with nothing in it, "NA" that the sentence has
  // no such field. In the GGA sentence position 14 is the empty part between the last comma and
  // the star, so 15 is already past the end.
  const Case cases[] = {
      {kGGA, 0, "$GPGGA"},
      {kGGA, 1, "123519"},
      {kGGA, 13, ""},
      {kGGA, 14, ""},
      {kGGA, 15, "NA"},  // the checksum "47"
      {kGGA, 16, "NA"},
      {kGGA, -1, "NA"},
      {"$IIHDT,98.3,T*2B", 2, "T"},
      {"$IIHDT,98.3,T*2B", 3, "NA"},
      {"$IIHDT,,*2B", 1, ""},
      // A sentence not yet ended has no checksum: its last part is a field.
      {"$IIHDT,98.3,T", 2, "T"},
      {"$IIHDT,98.3,T", 3, "NA"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetNMEA0183FieldStr(c.sentence, c.position), c.text) << c.sentence << " @" << c.position;
  // The four characters with a meaning in HTML come out as entities, so received text cannot break
  // the table cell it stands in.
  EXPECT_EQ(GetNMEA0183FieldHtml("$XXTXT,a<b & \"c\">*00", 1), "<td colspan=2>a&lt;b &amp; &quot;c&quot;&gt;</td>");
}

// Inside a scope the parts cut there serve their own text only: an equal copy elsewhere in memory, or another
// sentence, is read from its own bytes, also in nested scopes and after the scope ends.
TEST_F(NMEA0183SentenceTable, FieldTextsInsideAPartsScopeAreViewsIntoTheTextAskedFor) {
  // Two strings with equal text but separate buffers, so a view cut from the wrong one can be told
  // by its address.
  const std::string first(kGGA), copy(kGGA), other = "$IIHDT,98.3,T*2B";
  const auto expectField = [](std::string_view text, int position, std::string_view want) {
    const std::string_view field = NMEA0183FieldView(text, position);
    EXPECT_EQ(field, want) << text << " @" << position;
    // "NA" is not cut from the sentence, so the address checks below would not hold for it.
    if (field != "NA") {
      // Equal text is not enough: the view must lie between the first and the last byte of the
      // very text that was passed in.
      EXPECT_GE(field.data(), text.data()) << text << " @" << position;
      EXPECT_LE(field.data() + field.size(), text.data() + text.size()) << text << " @" << position;
    }
  };
  const auto expectAll = [&] {
    expectField(first, 1, "123519");
    expectField(copy, 1, "123519");
    expectField(copy, 15, "NA");
    expectField(other, 1, "98.3");
    expectField(other, 3, "NA");
    // The same place but fewer bytes: a sentence cut short.
    expectField(std::string_view(first).substr(0, 20), 2, "4807.0");
    expectField(std::string_view(first).substr(0, 20), 3, "NA");
  };
  {
    // The parts are declared before the scope and so destroyed after it; the scope makes a pointer
    // to them current, which must not outlive them.
    const TNMEA0183SentenceParts parts(first);
    const TNMEA0183PartsScope scope(parts);
    expectAll();
    {
      const TNMEA0183SentenceParts inner(other);
      const TNMEA0183PartsScope innerScope(inner);
      expectAll();
    }
    // Leaving the inner scope brings the outer parts back instead of clearing them, so scopes have
    // to end in the reverse order of their start.
    EXPECT_EQ(CurrentNMEA0183Parts(), &parts);
    expectAll();
  }
  EXPECT_EQ(CurrentNMEA0183Parts(), nullptr);
  expectAll();
}

TEST_F(NMEA0183SentenceTable, SampleSentencesReadFieldByField) {
  struct Case {
    std::string_view sentence;
    const char* formatter;
    int position;
    std::string text;
    std::string html;
  };
  // The HTML of a time rounds to one decimal where the text keeps three, so 123519.57 reads
  // "12:35:19.570" and "12:35:19.6". A field with a unit fills two cells and any other spans both.
  // An empty plain field reads "NA" as text but gives an empty cell, as at position 2 of DTM.
  const std::vector<Case> cases = {
      // Quantities in the units selected by default.
      // A time's text keeps the received decimals of the seconds, to the millisecond.
      {kGGA, "GGA", 1, "12:35:19.000", "<td colspan=\"2\">12:35:19.0</td>"},
      {"$GPGLL,4916.45,N,12311.12,W,123519.57,A*00", "GLL", 5, "12:35:19.570", "<td colspan=\"2\">12:35:19.6</td>"},
      {"$GPGLL,4916.45,N,12311.12,W,000000.005,A*00", "GLL", 5, "00:00:00.005", "<td colspan=\"2\">00:00:00.0</td>"},
      {kGGA, "GGA", 2, "48° 07.03800' N", "<td colspan=\"2\">48° 07.03800' N</td>"},
      {kGGA, "GGA", 4, "11° 31.00000' E", "<td colspan=\"2\">11° 31.00000' E</td>"},
      {kGGA, "GGA", 6, "GPS fix", "<td colspan=2>(1) GPS fix</td>"},
      {kGGA, "GGA", 7, "08", "<td colspan=2>08</td>"},
      {kGGA, "GGA", 9, "545.4 meters", "<td class=\"rt\">545.4</td><td>meters</td>"},
      {kGGA, "GGA", 13, "NA", "<td colspan=2>NA</td>"},
      {"$IIRPM,E,1,2418.2,10.5,A*5F", "RPM", 1, "engine", "<td colspan=2>(E) engine</td>"},
      {"$IIMWV,214.8,R,0.1,K,A*36", "MWV", 1, "214.8 ° relative", "<td class=\"rt\">214.8</td><td>° relative</td>"},
      {"$IIMWV,214.8,R,0.1,K,A*36", "MWV", 3, "0.1 km/h", "<td class=\"rt\">0.1</td><td>km/h</td>"},
      {"$IIHDG,98.3,0.0,E,12.6,W*5C", "HDG", 4, "12.6 west", "<td class=\"rt\">12.6</td><td>west</td>"},
      {"$GPDTM,W84,,0.5,S,1.2,W,0.0,W84*66", "DTM", 3, "0.5 ' S", "<td class=\"rt\">0.5</td><td>' S</td>"},
      {"$GPDTM,W84,,0.5,S,1.2,W,0.0,W84*66", "DTM", 5, "1.2 ' W", "<td class=\"rt\">1.2</td><td>' W</td>"},
      {"$GPDTM,W84,,0.5,S,1.2,W,0.0,W84*66", "DTM", 2, "NA", "<td colspan=2></td>"},
      {"$GPDTM,W84,,0.5,S,1.2,W,0.0,W84*66", "DTM", 7, "0.0 m", "<td class=\"rt\">0.0</td><td>m</td>"},
  };
  for (const Case& c : cases) {
    const TNMEA0183MsgHeader& header = Header(c.formatter);
    const TNMEA0183Field* field = header.Field(At(header, c.position));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetAsStr(c.sentence), c.text) << c.sentence << " @" << c.position;
    EXPECT_EQ(field->GetAsHtml(c.sentence), c.html) << c.sentence << " @" << c.position;
  }
}

TEST_F(NMEA0183SentenceTable, PositionsTimesAndDatesAreReadAsQuantities) {
  const TNMEA0183MsgHeader& gga = Header("GGA");
  double value = 0;
  // A dynamic_cast to a reference throws if the field is of another class, so these lines also
  // check which class the table gives each position. The time is in seconds of the day: 12 * 3600
  // + 35 * 60 + 19 = 45319.
  ASSERT_TRUE(dynamic_cast<const TNMEA0183TimeField&>(*gga.Field(At(gga, 1))).GetValue(kGGA, value));
  EXPECT_DOUBLE_EQ(value, 45319);
  ASSERT_TRUE(dynamic_cast<const TNMEA0183LatitudeField&>(*gga.Field(At(gga, 2))).GetValue(kGGA, value));
  // The value is in radians. The sentence packs degrees and minutes together: 4807.038 is 48
  // degrees and 7.038 minutes, about 48.1173 degrees.
  EXPECT_NEAR(ConvRadToDeg(value), 48 + 7.038 / 60, 1e-9);
  ASSERT_TRUE(dynamic_cast<const TNMEA0183LongitudeField&>(*gga.Field(At(gga, 4))).GetValue(kGGA, value));
  EXPECT_NEAR(ConvRadToDeg(value), 11 + 31.0 / 60, 1e-9);

  // Each field is given the comma position of its number and takes the hemisphere letter from the
  // next one, so the longitude stands at 3, behind the latitude and its letter.
  const TNMEA0183LatitudeField latitude(1, "latitude");
  const TNMEA0183LongitudeField longitude(3, "longitude");
  const TNMEA0183TimeField time(1, "time");
  const TNMEA0183DateField date(1, "date");
  struct Case {
    const TNMEA0183Field* field;
    std::string_view sentence;
    bool reads;
    double value;
  };
  // S and W make the value negative: 3330 S is 33 + 30 / 60 = 33.5 degrees south, thus -33.5. Time
  // 235960 is accepted as 82800 + 3540 + 60 = 86400 seconds. Dates are day, month and two-digit
  // year, read as days since 1970-01-01, and year 00 is 2000.
  const Case cases[] = {
      {&latitude, "$GPGLL,3330.00000,S,15115.00000,E,,A*00", true, ConvDegToRad(-33.5)},
      {&longitude, "$GPGLL,3330.00000,S,15115.00000,E,,A*00", true, ConvDegToRad(151.25)},
      {&longitude, "$GPGLL,3330.00000,S,00330.0,W,,A*00", true, ConvDegToRad(-3.5)},
      {&latitude, "$GPGLL,,,,,,A*00", false, 0},
      {&latitude, "$GPGLL,48,N,,,,A*00", false, 0},        // no minutes
      {&latitude, "$GPGLL,4875.000,N,,,,A*00", false, 0},  // 75 minutes
      {&latitude, "$GPGLL,48-7.038,N,,,,A*00", false, 0},  // a sign inside
      {&latitude, "$GPGLL,4x07.038,N,,,,A*00", false, 0},  // letters in the degrees
      {&time, "$GPZDA,123519,15,07,2023,,*00", true, 45319},
      {&time, "$GPZDA,123519.25,15,07,2023,,*00", true, 45319.25},
      {&time, "$GPZDA,235960,15,07,2023,,*00", true, 86400},  // a leap second
      {&time, "$GPZDA,246000,15,07,2023,,*00", false, 0},
      {&time, "$GPZDA,12a519,15,07,2023,,*00", false, 0},
      {&time, "$GPZDA,1235,15,07,2023,,*00", false, 0},
      {&date, "$GPRMC,150723*00", true, 19553},  // 2023-07-15
      {&date, "$GPRMC,010100*00", true, 10957},  // 2000-01-01
      {&date, "$GPRMC,310299*00", false, 0},     // there is no 31 February
      {&date, "$GPRMC,1507234*00", false, 0},
      {&date, "$GPRMC,*00", false, 0},
  };
  for (const Case& c : cases) {
    double v = -1;
    bool reads = false;
    // The cast gives null for another class, so GetValue runs only on a field of the class named.
    // A field class new to the cases needs its own line here, or reads stays false.
    if (auto* f = dynamic_cast<const TNMEA0183LatitudeField*>(c.field)) reads = f->GetValue(c.sentence, v);
    if (auto* f = dynamic_cast<const TNMEA0183LongitudeField*>(c.field)) reads = f->GetValue(c.sentence, v);
    if (auto* f = dynamic_cast<const TNMEA0183TimeField*>(c.field)) reads = f->GetValue(c.sentence, v);
    if (auto* f = dynamic_cast<const TNMEA0183DateField*>(c.field)) reads = f->GetValue(c.sentence, v);
    EXPECT_EQ(reads, c.reads) << c.sentence;
    // The number is compared only after a successful read; what a refused read leaves in v is not
    // checked.
    if (reads && c.reads) {
      EXPECT_NEAR(v, c.value, 1e-9) << c.sentence;
    }
    // A text that cannot be read must look the same as a missing one, in plain text and in HTML.
    if (!c.reads) {
      EXPECT_EQ(c.field->GetAsStr(c.sentence), "NA") << c.sentence;
      EXPECT_EQ(c.field->GetAsHtml(c.sentence), "<td colspan=2>NA</td>") << c.sentence;
    }
  }
  EXPECT_EQ(date.GetAsStr("$GPRMC,150723*00"), "2023-07-15");
}

TEST_F(NMEA0183SentenceTable, MissingFieldsReadAsNotAvailableInEachClass) {
  // "$IIXDR*00" has no fields at all.
  const std::string_view empty = "$IIXDR*00";
  const TNMEA0183Field text(1, "t");
  const TNMEA0183EnumField code(1, "c", NMEA0183Statuses);
  const TNMEA0183UnitField unit(1, "u", NMEA0183SpeedUnits);
  const TNMEA0183ValueField value(1, "v", "kn");
  EXPECT_EQ(text.GetAsStr(empty), "NA");
  EXPECT_EQ(code.GetAsStr(empty), "unknown");
  // The unit code comes from the comma position after the number. Here both are absent, so the
  // number reads "NA" and the code "unknown".
  EXPECT_EQ(unit.GetAsStr(empty), "NA unknown");
  EXPECT_EQ(value.GetAsStr(empty), "NA kn");
  // An empty field reads "NA", except a code ("unknown").
  const std::string_view blanks = "$IIXDR,,,*00";
  EXPECT_EQ(text.GetAsStr(blanks), "NA");
  EXPECT_EQ(code.GetAsStr(blanks), "unknown");
  // With an empty number the unit is left out, unlike the absent field above, which still shows
  // one.
  EXPECT_EQ(unit.GetAsStr(blanks), "NA");
  EXPECT_EQ(value.GetAsStr(blanks), "NA");
  EXPECT_EQ(unit.GetAsHtml(blanks), "<td colspan=2>NA</td>");
}

TEST_F(NMEA0183SentenceTable, DefinitionViewsOfASentence) {
  const TNMEA0183MsgHeader& rpm = Header("RPM");
  const std::string_view sentence = "$IIRPM,E,1,2418.2,10.5,A*5F";
  // The values of the identity fields, joined by a semicolon: source "E" and number "1".
  EXPECT_EQ(rpm.GetIdentifierStr(sentence), "E;1");
  EXPECT_EQ(rpm.GetFieldParsedData(sentence, 0, "\r"), "source: (E) engine");
  // The second argument is a list position, not a comma position: 2 is the third field, whose text
  // stands at comma 3.
  EXPECT_EQ(rpm.GetFieldParsedData(sentence, 2, "\r"), "RPM: 2418.2");
  EXPECT_EQ(rpm.GetFieldParsedAsHtml(sentence, 0),
            "<td>source</td><td>&nbsp;=&nbsp;</td><td colspan=2>(E) engine</td>");
  // RPM has list positions 0 to 4. One past the end gives empty text and index -1 instead of
  // reading outside the list.
  EXPECT_EQ(rpm.GetFieldParsedData(sentence, 5, "\r"), "");
  EXPECT_EQ(rpm.GetFieldParsedAsHtml(sentence, 5), "");
  EXPECT_EQ(rpm.GetFieldIndex(5), -1);
  EXPECT_EQ(rpm.GetFieldIndex(-1), -1);

  // Whole field lines: the caption of the comma position (wider from 100 on), codes with their code.
  TNMEA0183MsgHeader wide("XYZ", "test");
  wide.AddField(std::make_unique<TNMEA0183Field>(1, "a"));
  wide.AddField(std::make_unique<TNMEA0183EnumField>(2, "status", NMEA0183Statuses));
  // Lies far beyond the two fields of the test sentence, so it shows a caption of three digits and
  // an absent value at once.
  wide.AddField(std::make_unique<TNMEA0183ValueField>(120, "far", "m"));
  const std::string_view xyz = "$IIXYZ,x y,A*00";
  const std::string_view lines[] = {"\tField  1:\ta: x y", "\tField  2:\tstatus: (A) valid", "\tField 120:\tfar: NA m",
                                    "\tField -1:\t"};
  // Runs one past the three fields on purpose: list position 3 has no field, and its line shows
  // index -1 with nothing after the tab.
  for (int i = 0; i < 4; ++i) {
    std::string line = "before";
    // The line already holds "before", which must survive, since the call appends and does not
    // assign.
    wide.AppendFieldLine(xyz, i, line, "\r");
    EXPECT_EQ(line, "before" + std::string(lines[i])) << i;
    // The search finds the colon that ends the caption, and +2 steps over it and the tab, so the
    // rest must equal the field's parsed text. For the missing field that is exactly the end of
    // the line, where substr still returns an empty string.
    EXPECT_EQ(line.substr(line.find(':', 10) + 2), wide.GetFieldParsedData(xyz, i, "\r")) << i;
  }
  std::string line;
  rpm.AppendFieldLine(sentence, 0, line, "\r");
  EXPECT_EQ(line, "\tField  1:\tsource: (E) engine");
  // All lines at once are the lines one at a time.
  const TNMEA0183MsgHeader* const headers[] = {&rpm, &Header("GGA"), &wide};
  for (const TNMEA0183MsgHeader* header : headers) {
    for (const std::string_view text : {sentence, kGGA, xyz}) {
      TParsedLines all, each;
      header->AppendFieldLines(text, all, "\r");
      // The qualified name skips the override and runs the base class version, which serves as the
      // reference for the faster or different way of the derived class. Each header also reads
      // sentences that are not its own.
      header->INMEA0183MsgHeader::AppendFieldLines(text, each, "\r");
      EXPECT_EQ(all.Text, each.Text) << text;
      EXPECT_EQ(all.Count(), static_cast<size_t>(header->GetFieldCount(text))) << text;
    }
  }
  TParsedLines ggaLines;
  Header("GGA").AppendFieldLines(kGGA, ggaLines, "\r");
  EXPECT_EQ(ggaLines.Line(0), "\tField  1:\ttime: 12:35:19.000");

  // The identity of MWV is the reference letter at comma 2 and that of GSV the number at comma 2.
  // GGA marks no identity field, so its text is empty.
  EXPECT_EQ(Header("MWV").GetIdentifierStr("$IIMWV,214.8,R,0.1,K,A*36"), "R");
  EXPECT_EQ(Header("GSV").GetIdentifierStr("$GPGSV,3,2,11,01,40,083,46*00"), "2");
  EXPECT_EQ(Header("GGA").GetIdentifierStr(kGGA), "");
  EXPECT_EQ(Header("AAM").GetFieldCount("$GPAAM,A,A,0.10,N,WPTNME*32"), 0);
  EXPECT_EQ(Header("AAM").GetIdentifierStr("$GPAAM,A,A,0.10,N,WPTNME*32"), "");

  // Plain values for export follow the format record given; codes are no numbers.
  TFormatSettings comma = DotFormatSettings();
  comma.DecimalSeparator = ',';
  const TNMEA0183MsgHeader& gga = Header("GGA");
  EXPECT_EQ(gga.GetAsValueStr(kGGA, At(gga, 9), comma), "545,4");
  // Export leaves an empty field or a list position out of range blank, where the display texts
  // would say "NA".
  EXPECT_EQ(gga.GetAsValueStr(kGGA, At(gga, 13), comma), "");
  EXPECT_EQ(gga.GetAsValueStr(kGGA, 99, comma), "");
  EXPECT_EQ(Header("RPM").GetAsValueStr(sentence, 4, comma), "");
  EXPECT_EQ(Header("RPM").GetAsValueStr(sentence, 3, comma), "10,5");
}

TEST_F(NMEA0183SentenceTable, IdentityFieldsBeyondTheSecondAreNotRecorded) {
  TNMEA0183MsgHeader header("XYZ", "test");
  header.AddField(std::make_unique<TNMEA0183Field>(1, "a"), false);
  header.AddField(std::make_unique<TNMEA0183Field>(2, "b"), true);
  header.AddField(std::make_unique<TNMEA0183Field>(3, "c"), true);
  header.AddField(std::make_unique<TNMEA0183Field>(4, "d"), true);
  // These are list positions: "b" is entry 1 and "c" entry 2. The identity text holds their
  // values, "2" and "3"; the 4 of "d" is left out although it was added as an identity field.
  EXPECT_EQ(header.IdField1(), 1);
  EXPECT_EQ(header.IdField2(), 2);
  EXPECT_EQ(header.GetIdentifierStr("$IIXYZ,1,2,3,4*00"), "2;3");
}

// A field class that reads its raw text in its own way (here a number without its leading zeros, so that
// "07" and "7" name the same target): a sentence's identity text and an enumeration's code take it.
class TUnpaddedField : public TNMEA0183EnumField {
 public:
  using TNMEA0183EnumField::TNMEA0183EnumField;
  std::string GetRawStr(std::string_view Data) const override {
    std::string raw = TNMEA0183EnumField::GetRawStr(Data);
    // For "007" the first other character is at 2, which leaves "7". A text of zeros only has none
    // and stays whole, so "000" does not become empty, and "NA" passes unchanged.
    const size_t digits = raw.find_first_not_of('0');
    return digits == std::string::npos || digits == 0 ? raw : raw.substr(digits);
  }
};

TEST_F(NMEA0183SentenceTable, AFieldClassReadsItsOwnRawText) {
  TNMEA0183MsgHeader header("XYZ", "test");
  header.AddField(std::make_unique<TUnpaddedField>(1, "target", NMEA0183Statuses), true);
  const TNMEA0183Field& field = *header.Field(0);
  for (const char* sentence : {"$IIXYZ,007*00", "$IIXYZ,7*00"}) {
    EXPECT_EQ(header.GetIdentifierStr(sentence), "7") << sentence;
    EXPECT_EQ(field.GetRawStr(sentence), "7") << sentence;
    // rfind with position 0 tests only the start of the text. The code in brackets matters here,
    // not what the status table says for it.
    EXPECT_EQ(field.GetAsHtml(sentence).rfind("<td colspan=2>(7) ", 0), 0u) << field.GetAsHtml(sentence);
  }
}

// A plain field that reads its raw text its own way, and one that only shows its text its own way.
// (a depth written with its unit letter, "12.5m", reads as "12.5")
class TUnitLetterField : public TNMEA0183Field {
 public:
  using TNMEA0183Field::TNMEA0183Field;
  std::string GetRawStr(std::string_view Data) const override {
    std::string raw = TNMEA0183Field::GetRawStr(Data);
    // Only one "m" at the very end is removed; an empty text is tested first because back() needs
    // at least one character.
    if (!raw.empty() && raw.back() == 'm') raw.pop_back();
    return raw;
  }
};

class TOwnTextField : public TNMEA0183Field {
 public:
  using TNMEA0183Field::TNMEA0183Field;
  // Changes the shown text only and leaves the raw text alone, the opposite case to the class
  // above.
  std::string GetAsStr(std::string_view Data) const override { return "own:" + GetRawStr(Data); }
};

TEST_F(NMEA0183SentenceTable, EveryViewOfAFieldShowsItsOwnText) {
  // Declared before the header, so it outlives the field that is given its address.
  TNMEA0183EnumDescriptions codes;
  codes.Add("7", "seven");
  TNMEA0183MsgHeader header("XYZ", "test");
  header.AddField(std::make_unique<TUnpaddedField>(1, "target", &codes), true);
  header.AddField(std::make_unique<TUnitLetterField>(2, "depth"), false);
  header.AddField(std::make_unique<TOwnTextField>(3, "plain"), false);
  const std::string sentence = "$IIXYZ,007,12.5m,5*00";
  const TNMEA0183Field& target = *header.Field(0);
  const TNMEA0183Field& depth = *header.Field(1);
  EXPECT_EQ(target.GetAsStr(sentence), "seven");
  // HTML and parsed data put the code before the text, and this code must be the unpadded "7", not
  // the "007" of the sentence.
  EXPECT_EQ(target.GetAsHtml(sentence), "<td colspan=2>(7) seven</td>");
  EXPECT_EQ(header.GetFieldParsedData(sentence, 0, ""), header.Field(0)->Description() + ": (7) seven");
  EXPECT_EQ(depth.GetAsStr(sentence), "12.5");
  std::string appended;
  // Appending and formatting are separate ways to the text; each must go through the class's own
  // raw text, or the "m" would come back.
  depth.AppendAsStr(sentence, appended);
  EXPECT_EQ(appended, "12.5");
  EXPECT_EQ(depth.GetAsFmtStr(sentence, NMEA0183FieldFormatSettings()), "12.5");
  EXPECT_EQ(header.GetFieldParsedData(sentence, 1, ""), "depth: 12.5");
  EXPECT_EQ(header.GetFieldParsedData(sentence, 2, ""), "plain: own:5");
}

// The satellite thread fills the PRN names while receive threads show PRN fields: every reader sees no row
// or the whole row, and nothing is lost. A race shows only now and then, so the scene is played on many
// fresh tables.
TEST_F(NMEA0183SentenceTable, SatelliteNamesAreAddedOnceAndSafelyWhileRead) {
  ASSERT_NE(NMEA0183SatellitePRNs, nullptr);
  // The program's table keeps every row for the life of the process: an empty one stands in for it here.
  struct TProgramTableBack {
    // Saved by its initializer before the constructor body changes the global. The destructor
    // restores it even when a failed ASSERT leaves the test early, so later tests see the
    // program's table.
    TNMEA0183EnumDescriptions* Program = NMEA0183SatellitePRNs;
    TNMEA0183SatellitePRNDescriptions Empty;
    TProgramTableBack() { NMEA0183SatellitePRNs = &Empty; }
    ~TProgramTableBack() { NMEA0183SatellitePRNs = Program; }
  } programTable;
  EXPECT_EQ(NMEA0183SatellitePRNs->Description("13"), "unknown");
  EXPECT_TRUE(AddNMEA0183SatellitePRN("13", "GPS BIIR-2  (PRN 13)"));
  // A name already there wins: the call returns false and the first text stays.
  EXPECT_FALSE(AddNMEA0183SatellitePRN("13", "another name"));
  EXPECT_EQ(NMEA0183SatellitePRNs->Description("13"), "GPS BIIR-2  (PRN 13)");

  // The text depends on the number, so a reader that gets a half-written row or the row of another
  // satellite can tell.
  auto name = [](int prn) { return "satellite " + std::to_string(prn); };
  for (int round = 0; round < 50; ++round) {
    TNMEA0183SatellitePRNDescriptions prns;
    std::atomic<bool> writing{true};
    std::atomic<int> failures{0};
    std::atomic<int> started{0};
    auto reader = [&](int stride) {
      int prn = 0;
      ++started;
      do {
        // Steps of 1 and of 7 both visit all 64 numbers, as 7 and 64 share no factor, but in
        // different orders, so the two readers rarely look at the same row.
        prn = (prn + stride) % 64;
        // The key must be asked for before the text. Rows are only added, so a key seen here must
        // have a text on the next line; in the reverse order a row added in between would count as
        // a failure.
        const bool had = prns.HasKey(std::to_string(prn));
        const std::string text = prns.Description(std::to_string(prn));
        if (text != "unknown" && text != name(prn)) ++failures;
        if (had && text == "unknown") ++failures;
      } while (writing.load());
    };
    std::vector<std::thread> readers;
    for (int stride : {1, 7}) readers.emplace_back(reader, stride);
    // Waits until both readers are running, so that writing and reading overlap. The number 2 has
    // to match the strides above: with fewer readers the writer would wait for ever.
    std::thread writer([&] {
      while (started.load() < 2) std::this_thread::yield();
      // The second pass offers the same 64 rows again while they are being read; the count at the
      // end shows that none was added twice.
      for (int pass = 0; pass < 2; ++pass)
        for (int prn = 0; prn < 64; ++prn) prns.AddIfMissing(std::to_string(prn), name(prn));
      // Set last, because the readers loop until they see it and could not be joined otherwise.
      writing = false;
    });
    writer.join();
    for (std::thread& t : readers) t.join();
    // Checked only after all threads are joined: an ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the program.
    ASSERT_EQ(failures.load(), 0);
    ASSERT_EQ(prns.Count(), 64u);
  }
}

}  // namespace
}  // namespace tidewell
