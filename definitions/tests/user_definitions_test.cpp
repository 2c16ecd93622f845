#include "definitions/user_definitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "definitions/n2k_enum_tables.h"
#include "definitions/pgn_database.h"
#include "definitions/pgn_rows.h"
#include "definitions/tests/stand_in_definitions.h"
#include "foundation/data_types.h"
#include "foundation/text_encoding.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using test::TempDir;
using FC = TN2kFieldClass;
using CD = TN2kCodec;
using Lines = std::vector<std::string>;

// A compiled-in heading definition stands for the program's table (unless a suite before built that).
constexpr TPGNFieldRow ShortHeadingRows[] = {
    PGNField(1, "SID", FC::UInt, 8, CD::UInt8, N2kKindSID, DT_Number, "---"),
    PGNField(2, "heading", FC::Double, 16, CD::DoubleUInt16, N2kKindScaled, DT_Angle, "V-M").Res(0.0001),
};

// Each test leaves the process-wide tables as it found them, so the suites after it in one process (the
// compiled-in table among them) see no user definition: what a test loads is unloaded after it, and the names it
// adds go to a copy of the manufacturer codes that stands in for the program's table during the test.
class UserDefinitions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static std::once_flag once;
    std::call_once(once, [] {
      InitDataTypes(DotFormatSettings());
      FillEnumDescriptions();
    });
    standIns.Register({PGNRow(127250, "Vessel Heading", 2, 100, 8, ShortHeadingRows)});
  }
  static void TearDownTestSuite() { standIns.Unregister(); }
  void SetUp() override {
    // The copy starts with each compiled-in row, so a test sees the usual names, and whatever it
    // adds lands in the copy alone. The pointer is switched only after the copying, while
    // compiledCodes still leads to the original.
    for (const uint64_t key : compiledCodes->SortedKeys()) codes.Add(key, compiledCodes->Description(key));
    ManufacturerCodes = &codes;
  }
  void TearDown() override {
    // The global pointer must go back before the fixture is destroyed: codes is a member of it,
    // and ManufacturerCodes would otherwise point at a dead table in the next test.
    UnloadUserDefinitions();
    ManufacturerCodes = compiledCodes;
  }

  // Loads a JSON text and gives the lines logged.
  Lines Load(const std::string& json) {
    // The callback takes the place of the log file, so the result holds one entry for each logged
    // line, without a line end. An empty result means that the load had nothing to report, not
    // that each entry was accepted: a definition whose key is already taken is passed over without
    // a line.
    Lines lines;
    const std::string file = dir.Write("UserDefinitions.json", json).string();
    LoadUserDefinitions(file, [&](const std::string& text) { lines.push_back(text); });
    return lines;
  }

  // Looks up one exact key and gives null when nothing is registered under it. A code of 0 asks
  // for the definition without a manufacturer, so a proprietary definition has to be asked for
  // with its own code.
  static const TPGNHeader* Registered(uint32_t pgn, uint16_t mfgCode = 0) {
    return FindRegisteredPGNHeader(MakePGNKey(pgn, mfgCode));
  }

  TempDir dir;
  // Initialised when the fixture is constructed, which is after the suite's set-up has filled the
  // tables and before SetUp switches the pointer. It therefore holds the program's own table.
  TN2kEnumDescriptions* const compiledCodes = ManufacturerCodes;
  TN2kEnumDescriptions codes;
  // Static because registration belongs to the suite: the fixture object is made anew for each
  // test, and the list of keys to unregister has to outlive them all.
  static inline test::StandInDefinitions standIns;
};

// Both texts are pasted in unchanged. The fields come without their outer brackets, and more has
// to begin with a comma: 65303 with a BitLength of 8 and ", "MfgCode": 2047" gives {"PGN": 65303,
// "MfgCode": 2047, "Fields": [{"BitLength": 8}]}.
std::string Pgn(uint32_t pgn, const std::string& fields, const std::string& more = "") {
  return "{\"PGN\": " + std::to_string(pgn) + more + ", \"Fields\": [" + fields + "]}";
}

// The PGN section stands first in the text yet uses MyModes, which is defined last. The field can
// get its table only if the enumerations are read before the PGNs, whatever order the file has.
TEST_F(UserDefinitions, SectionsAreReadInOrderWhateverTheirPlaceInTheFile) {
  const Lines log = Load(R"({
    "PGNs": [{"PGN": 130900, "Description": "My message", "Priority": 263, "DefaultPeriod": 0,
              "Fields": [{"BitLength": 8, "Type": "enum MyModes", "Description": "mode"}]}],
    "Manufacturers": [{"MfgCode": 2001, "Description": "My company"}, {"MfgCode": 0, "Description": "zero"}],
    "EnumDescriptions": [{"Name": "MyModes", "Values": [{"Value": 1, "Description": "On"},
                                                        {"Value": -2, "Description": "Minus two"}]}]
  })");
  EXPECT_TRUE(log.empty());
  const TN2kEnumDescriptions* modes = FindEnumDescriptions("MyModes");
  ASSERT_NE(modes, nullptr);
  EXPECT_EQ(modes->Description(1), "On");
  // Keys are unsigned 64-bit numbers, so -2 is stored as 0xFFFFFFFFFFFFFFFE and has to be looked
  // up through the same conversion.
  EXPECT_EQ(modes->Description(static_cast<uint64_t>(-2)), "Minus two");
  const TPGNHeader* def = Registered(130900);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->Description, "My message");
  // 263 is 0x107, and its low byte is 7.
  EXPECT_EQ(def->Priority, 7) << "the low 8 bits";
  // A period of 0 in the file is kept as the not-available value, not as a period of zero.
  EXPECT_EQ(def->DefaultPeriod, N2kUInt32NA);
  EXPECT_EQ(def->ProprietaryFilter, 0);
  ASSERT_EQ(def->GetFixedFieldCount(), 1);
  const TN2kPGNField* mode = def->GetFieldObject(1);
  EXPECT_EQ(mode->iResolution, N2kKindEnum);
  // Compares pointers: the field refers to the registered table itself, so that table has to live
  // as long as the definition does.
  EXPECT_EQ(mode->ExtData.Enum, modes);
  EXPECT_EQ(ManufacturerCodes->Description(2001), "My company");
  // Manufacturer code 0 is passed over silently; the empty log above covers this entry too.
  EXPECT_FALSE(ManufacturerCodes->HasKey(0));
}

// The first two loads give no callback, which is what sends the lines to a file named after the
// definitions file. The later ones collect their lines in memory.
TEST_F(UserDefinitions, ProblemsGoWordForWordToTheLogBesideTheFile) {
  const std::string file = dir.Write("defs.json", "{not json").string();
  LoadUserDefinitions(file);
  LoadUserDefinitions(file);
  const std::string expected = "Failed to parse file:" + file + "\r\n";
  // Two loads of the same broken file must leave two lines. A log opened afresh for each run would
  // hold only one.
  EXPECT_EQ(TempDir::Read(dir / "defs_log.txt"), expected + expected) << "the log grows across runs";
  EXPECT_EQ(DefinitionsLogFileName("UserDefinitions.json"), "UserDefinitions_log.txt");
  // The dot in the directory name b.c must not be taken for the start of an extension: the suffix
  // goes after the whole of defs.
  EXPECT_EQ(DefinitionsLogFileName("/a/b.c/defs"), "/a/b.c/defs_log.txt");

  Lines lines;
  const auto collect = [&](const std::string& t) { lines.push_back(t); };
  LoadUserDefinitions(dir.Write("array.json", "[1, 2]").string(), collect);
  LoadUserDefinitions((dir / "missing.json").string(), collect);
  // An array is valid JSON, but the top level has to be an object, so it is reported in the same
  // words as a syntax error. The missing file adds no line at all.
  EXPECT_EQ(lines, Lines{"Failed to parse file:" + (dir / "array.json").string()});
  EXPECT_FALSE(std::filesystem::exists(dir / "missing_log.txt"));
}

TEST_F(UserDefinitions, AByteOrderMarkChoosesTheEncoding) {
  const std::string json =
      R"({"EnumDescriptions": [{"Name": "Bom%s", "Values": [{"Value": 1, "Description": "Grüße"}]}]})";
  // Each encoding gets its own enumeration name. With one shared name the second and third loads
  // would be reported as already added, and their decoding would go unchecked.
  const auto named = [&](const std::string& suffix) {
    std::string text = json;
    text.replace(text.find("%s"), 2, suffix);
    return text;
  };
  std::string be = Utf8ToUtf16LE(named("BE"));
  // Swapping the two bytes of each 16-bit unit turns the little-endian text into big-endian, so
  // both variants come from one conversion.
  for (size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
  EXPECT_TRUE(Load("\xFF\xFE" + Utf8ToUtf16LE(named("LE"))).empty());
  EXPECT_TRUE(Load("\xFE\xFF" + be).empty());
  EXPECT_TRUE(Load("\xEF\xBB\xBF" + named("U8")).empty());
  for (const char* name : {"BomLE", "BomBE", "BomU8"}) {
    ASSERT_NE(FindEnumDescriptions(name), nullptr) << name;
    // The letters outside ASCII are what prove the decoding: they take two bytes in UTF-8 and one
    // 16-bit unit in UTF-16, so a wrong choice of encoding would not give this text.
    EXPECT_EQ(FindEnumDescriptions(name)->Description(1), "Grüße") << name;
  }
}

TEST_F(UserDefinitions, EnumerationProblems) {
  const Lines log = Load(R"({"EnumDescriptions": [
    {"Values": []},
    {"Name": "Twice", "Values": [{"Value": 1, "Description": "first"}]},
    {"Name": "Twice", "Values": [{"Value": 2, "Description": "second"}]},
    {"Name": "NoValues"},
    {"Name": "Dup", "Values": [{"Value": 1}, {"Value": 1}]},
    {"Name": "NAClash", "Unavailable": 255, "Values": [{"Value": 255, "Description": "max"}]},
    {"Name": "Codes", "Unavailable": 0, "Values": [{"Value": 3, "Description": "three"}]},
    {"Name": "Codes1", "Error": 0, "Values": [{"Value": 3, "Description": "three"}]},
    {"Name": "Codes2", "Unavailable": 15, "Error": 14, "Values": [{"Value": 3, "Description": "three"}]},
    "not an object"
  ]})");
  // Each faulty entry costs one line and reading goes on with the next. NAClash fails because its
  // Unavailable value needs a row of its own at 255, where the list already has one. The plain
  // string at the end of the array draws no line.
  EXPECT_EQ(log, (Lines{"Empty enum name", "Twice already added", "NoValues, enumeration values array is missing",
                        "Exception on adding values for enumeration Dup. Possibly duplicate value",
                        "Exception on adding values for enumeration NAClash. Possibly duplicate value"}));
  EXPECT_EQ(FindEnumDescriptions("Twice")->Description(1), "first");
  // A table that fails while being filled is not kept half full: Dup is gone altogether, although
  // its first value was fine.
  for (const char* gone : {"NoValues", "Dup", "NAClash"}) EXPECT_EQ(FindEnumDescriptions(gone), nullptr) << gone;
  EXPECT_EQ(FindEnumDescriptions("Codes")->Count(), 1u) << "an Unavailable of 0 adds no row";
  // The listed value 3 and the row for the Error value 0 make two. Zero counts as a given value
  // for Error, while for Unavailable it means that there is none.
  EXPECT_EQ(FindEnumDescriptions("Codes1")->Count(), 2u) << "an Error of 0 does";
  EXPECT_TRUE(FindEnumDescriptions("Codes1")->HasKey(0));
  const TN2kEnumDescriptions* codes2 = FindEnumDescriptions("Codes2");
  EXPECT_EQ(codes2->Description(15), "NA");
  EXPECT_TRUE(codes2->HasKey(14));
}

TEST_F(UserDefinitions, ManufacturersOnlyAdd) {
  const std::string compiled = ManufacturerCodes->Description(1140);
  // Guards the test itself: code 1140 must have a real name beforehand, or the check that it was
  // not renamed would prove nothing.
  ASSERT_NE(compiled, "unknown");
  EXPECT_TRUE(Load(R"({"Manufacturers": [{"MfgCode": 1140, "Description": "Renamed"}, {"MfgCode": 2002},
                                        {"MfgCode": -5, "Description": "negative"}]})")
                  .empty());
  EXPECT_EQ(ManufacturerCodes->Description(1140), compiled);
  // The text "unknown" is also what a missing key gives, so the description cannot tell whether
  // the row for 2002 was added. HasKey on the next line settles that.
  EXPECT_EQ(ManufacturerCodes->Description(2002), "unknown");
  EXPECT_TRUE(ManufacturerCodes->HasKey(2002));
}

// Four definitions with a number are loaded, but only two new keys appear: 65300 with manufacturer
// 1140 and 65300 without one. The entry for 127250 and the second plain 65300 find their keys
// taken, and the last entry has no number; none of these draws a line.
TEST_F(UserDefinitions, ExistingKeysWinAndManufacturerCodesMakeTheirOwnKeys) {
  const TPGNHeader* heading = Registered(127250);
  ASSERT_NE(heading, nullptr);
  const std::string description = heading->Description;  // the stand-in's, or the compiled-in table's
  const Lines log =
      Load("{\"PGNs\": [" + Pgn(127250, "{\"BitLength\": 8}", ", \"Description\": \"mine\"") + "," +
           Pgn(65300, "{\"BitLength\": 8}", ", \"MfgCode\": 1140, \"Description\": \"proprietary\"") + "," +
           Pgn(65300, "{\"BitLength\": 8}", ", \"Description\": \"standard\"") + "," +
           Pgn(65300, "{\"BitLength\": 16}", ", \"Description\": \"again\"") + "," + "{\"Description\": \"no PGN\"}]}");
  EXPECT_TRUE(log.empty());
  // The same pointer as before the load shows that the definition was not replaced, even by one
  // with equal contents.
  EXPECT_EQ(Registered(127250), heading) << "the compiled-in definition stays";
  EXPECT_EQ(heading->Description, description);
  const TPGNHeader* proprietary = Registered(65300, 1140);
  ASSERT_NE(proprietary, nullptr);
  // The filter is 0x9800 plus the manufacturer code: 38912 + 1140 = 40052.
  EXPECT_EQ(proprietary->ProprietaryFilter, 40052);
  EXPECT_EQ(proprietary->Description, "proprietary");
  // Builds the key by hand, with the PGN in the low 32 bits and the filter in the high 32, so the
  // layout is checked apart from the helper that the other lookups go through.
  EXPECT_EQ(PGNDatabase().count(65300 | (PGN64{40052} << 32)), 1u);
  EXPECT_EQ(FindPGNHeader(65300, 1140), proprietary);
  // An exact lookup does not fall back: the plain 65300 is registered by now, yet asking with code
  // 1141 gives null.
  EXPECT_EQ(Registered(65300, 1141), nullptr);
  ASSERT_NE(Registered(65300), nullptr);
  EXPECT_EQ(Registered(65300)->Description, "standard") << "the first of the file wins";
}

// A code has eleven bits, so 2047 is the last one that fits below the fixed bits of the filter.
// Adding 2048 to 0x9800 would give 0xA000, which changes those fixed bits instead of naming a
// manufacturer.
TEST_F(UserDefinitions, ManufacturerCodesPastElevenBitsAreRefused) {
  const Lines log = Load("{\"PGNs\": [" + Pgn(65301, "{\"BitLength\": 8}", ", \"MfgCode\": 2048") + "," +
                         Pgn(65302, "{\"BitLength\": 8}", ", \"MfgCode\": -1") + "," +
                         Pgn(65303, "{\"BitLength\": 8}", ", \"MfgCode\": 2047") + "]}");
  EXPECT_EQ(log, (Lines{"MfgCode 2048 of PGN 65301 is out of range 0 to 2047. Definition is skipped.",
                        "MfgCode -1 of PGN 65302 is out of range 0 to 2047. Definition is skipped."}));
  // Goes through the whole database instead of looking up a key, because a definition let in with
  // a bad code would sit under a key that a lookup might not guess.
  for (const auto& [key, def] : PGNDatabase()) {
    EXPECT_NE(def->PGN, 65301u);
    EXPECT_NE(def->PGN, 65302u);
  }
  ASSERT_NE(Registered(65303, 2047), nullptr);
  EXPECT_EQ(Registered(65303, 2047)->ProprietaryFilter, 0x9800 + 2047);
}

TEST_F(UserDefinitions, FieldTypesAndDefaults) {
  const Lines log = Load("{\"PGNs\": [" +
                         Pgn(130901,
                             R"({"BitLength": 4},
                                {"BitLength": 4, "Signed": false},
                                {"ByteLength": 2, "Description": "temperature source", "Type": "int"},
                                {"BitLength": 8, "Type": "instance"},
                                {"BitLength": 8, "Type": "SID"},
                                {"BitLength": 16, "Type": "real", "Signed": true, "Resolution": "0.01", "DataType": "Temperature"},
                                {"BitLength": 32, "Type": "float"},
                                {"BitLength": 64, "Type": "double"},
                                {"BitLength": 24, "Type": "real", "Resolution": 0.5},
                                {"BitLength": 8, "Type": "bits"},
                                {"BitLength": 8, "Type": "enumeration"},
                                {"BitLength": 8, "Type": "Enum"},
                                {"ByteLength": 4, "Type": "fixed string"})",
                             ", \"RepeatingCountField\": 0, \"FirstRepeatingField\": -3") +
                         "]}");
  // Matching is case-sensitive, so "Enum" is unknown and its field becomes a plain number, the
  // twelfth row of the table below. The word "enumeration" is known and draws no line.
  EXPECT_EQ(log, Lines{"Unknown field type \"Enum\". Using default"});
  const TPGNHeader* def = Registered(130901);
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(def->GetFixedFieldCount(), 13);
  // Zero and negative field numbers both end up as NoField, so the definition has no repeating
  // part and all thirteen fields count as fixed.
  EXPECT_EQ(def->RepeatingCountField, TPGNHeader::NoField);
  EXPECT_EQ(def->FirstRepeatingField, TPGNHeader::NoField);
  struct Expect {
    const char* description;
    uint8_t kind;
    uint16_t bits;
    bool isSigned;
  };
  // One row for each field, in file order. A field that gives only a length becomes a reserved
  // one, while giving Signed as well makes it a plain number. The float and double fields are
  // signed without being told so, and a type such as SID supplies the description when the file
  // has none.
  const Expect expected[] = {
      {"reserved", N2kKindReserved, 4, false},
      {"undefined", N2kKindNumber, 4, false},
      {"temperature source", N2kKindEnum, 16, false},
      {"Instance", N2kKindInstance, 8, false},
      {"SID", N2kKindSID, 8, false},
      {"undefined", N2kKindScaled, 16, true},
      {"undefined", N2kKindScaled, 32, true},
      {"undefined", N2kKindScaled, 64, true},
      {"undefined", N2kKindScaled, 24, false},
      {"undefined", N2kKindBitField, 8, false},
      {"undefined", N2kKindEnum, 8, false},
      {"undefined", N2kKindNumber, 8, false},
      {"undefined", N2kKindFixedText, 32, false},
  };
  // Field numbers start at 1 while the array starts at 0, hence the i - 1 below.
  for (uint16_t i = 1; i <= 13; ++i) {
    const TN2kPGNField* f = def->GetFieldObject(i);
    const Expect& e = expected[i - 1];
    EXPECT_EQ(f->Description, e.description) << i;
    EXPECT_EQ(f->iResolution, e.kind) << i;
    EXPECT_EQ(f->BitLength, e.bits) << i;
    EXPECT_EQ(f->Signed, e.isSigned) << i;
    EXPECT_EQ(f->FieldIndex, i);
    EXPECT_TRUE(f->Flags.AcceptValue);
    EXPECT_FALSE(f->Flags.AcceptConst);
  }
  // The file calls this field an "int". Its description, "temperature source", is what turns it
  // into an enumeration with the matching table and marks it as a source identifier.
  EXPECT_EQ(def->GetFieldObject(3)->ExtData.Enum, TemperatureSources);
  EXPECT_TRUE(def->GetFieldObject(3)->SourceIdentifier);
  EXPECT_TRUE(def->HasSourceIdentifier1());
  EXPECT_EQ(def->GetFieldObject(6)->GetDataType(), DT_Temperature);
  // The file gives this resolution as the string "0.01", while another field gives it as a number.
  // Both forms are accepted.
  EXPECT_EQ(def->GetFieldObject(6)->GetResolution(), 0.01);
  EXPECT_EQ(def->GetFieldObject(1)->GetDataType(), DT_Undefined);
  EXPECT_EQ(def->GetFieldObject(11)->ExtData.Enum, nullptr) << "no table is named \"enumeration\"";
  // The widths add up to 232 bits, which is 29 bytes. The two 4-bit fields at the start share one
  // byte.
  EXPECT_EQ(def->DataLength, (4 + 4 + 16 + 8 + 8 + 16 + 32 + 64 + 24 + 8 + 8 + 8 + 32) / 8);
}

TEST_F(UserDefinitions, UserFieldsDecodeMessages) {
  ASSERT_TRUE(Load("{\"PGNs\": [" +
                   Pgn(130902, R"({"BitLength": 16, "Type": "real", "Signed": true, "Resolution": 0.01},
                                  {"BitLength": 24, "Type": "real", "Resolution": 0.5},
                                  {"BitLength": 4, "Type": "int", "Signed": true},
                                  {"BitLength": 4},
                                  {"BitLength": 32, "Type": "float"})") +
                   "]}")
                  .empty());
  const TPGNHeader* def = Registered(130902);
  ASSERT_NE(def, nullptr);
  // -12.34 as int16 0xFB2E, 1000.5 as uint24 2001, -1 in 4 bits, reserved all ones, 1.5f.
  const std::vector<uint8_t> bytes = {0x2E, 0xFB, 0xD1, 0x07, 0x00, 0xFF, 0x00, 0x00, 0xC0, 0x3F};
  const TN2kMsgData data(bytes, 0, static_cast<uint32_t>(bytes.size()));
  // Scaled values are compared with a tolerance because 0.01 has no exact binary form: the raw
  // -1234 times the resolution need not be exactly -12.34.
  EXPECT_NEAR(def->GetValue(&data, 1), -12.34, 1e-9);
  EXPECT_NEAR(def->GetValue(&data, 2), 1000.5, 1e-9);
  // In a signed field all ones is an ordinary -1. The not-available code there is the largest
  // positive one, so treating all ones as not available would lose this value.
  EXPECT_EQ(def->GetValue(&data, 3), -1);
  EXPECT_EQ(def->GetValue(&data, 5), 1.5);
}

namespace user_definitions_test {

// The Bits bits at bit Offset of Data, least significant first.
uint64_t CodeAt(const std::vector<uint8_t>& Data, uint32_t Offset, uint32_t Bits) {
  // The caller must keep Offset + Bits within the data and Bits at 64 or less, since nothing is
  // checked here. For the bytes A5 DC, offset 4 and 8 bits, the high nibble A of the first byte
  // gives the low half and the low nibble C of the second the high half: 0xCA.
  uint64_t code = 0;
  for (uint32_t i = 0; i < Bits; ++i) {
    const uint32_t bit = Offset + i;
    if (Data[bit / 8] >> (bit % 8) & 1) code |= uint64_t{1} << i;
  }
  return code;
}

// Writes Value into field n of a message of the definition (all other bytes 0) and gives the field's code and
// the value the definition reads back from the message.
std::pair<uint64_t, double> WriteAndRead(const TPGNHeader& Def, uint32_t n, double Value) {
  // DataLength stops growing at a text of variable length, so this helper suits only definitions
  // without one. Starting from zeros means that each set bit found in the field was put there by
  // the write.
  std::vector<uint8_t> bytes(Def.DataLength, 0);
  const TN2kPGNFieldInfo* entry = Def.FieldEntry(n);
  entry->Field->SetValue(Value, TN2kBytes(bytes.data(), bytes.size()), entry->BitOffset);
  const TN2kMsgData data(bytes, 0, static_cast<uint32_t>(bytes.size()));
  // The code is gathered bit by bit without the field's own reading routine. A mistake made alike
  // in writing and reading would cancel out in the value, but it still shows in the code.
  return {CodeAt(bytes, entry->BitOffset, entry->Field->BitLength), Def.GetValue(&data, n)};
}

}  // namespace user_definitions_test

// The user's integer fields hold back no codes but the not-available one: a flag is written 0 and 1, every key
// the user lists and every number below all ones as given, and a value the field cannot carry as not available.
TEST_F(UserDefinitions, IntegerFieldsWriteEveryCodeBelowNotAvailableAsGiven) {
  ASSERT_EQ(Load(R"({"EnumDescriptions": [
                       {"Name": "Switch", "Values": [{"Value": 0, "Description": "off"}, {"Value": 1, "Description": "on"},
                                                     {"Value": 2, "Description": "error"}]},
                       {"Name": "Modes", "Values": [{"Value": 0, "Description": "auto"}, {"Value": 252, "Description": "a"},
                                                    {"Value": 253, "Description": "b"}, {"Value": 254, "Description": "c"}]}],
                     "PGNs": [)" +
                 Pgn(130910, R"({"BitLength": 1, "Type": "bits", "Description": "flag a"},
                                {"BitLength": 1, "Type": "int", "Description": "flag b"},
                                {"BitLength": 1, "Type": "enum Switch", "Description": "flag c"},
                                {"BitLength": 2, "Type": "enum Switch", "Description": "state"},
                                {"BitLength": 2, "Type": "int", "Signed": true, "Description": "trim"},
                                {"BitLength": 3, "Type": "int", "Signed": true, "Description": "step"},
                                {"BitLength": 4, "Type": "int", "Description": "level"},
                                {"BitLength": 2},
                                {"BitLength": 8, "Type": "enum Modes", "Description": "mode"},
                                {"BitLength": 8, "Type": "int", "Signed": true, "Description": "offset"},
                                {"BitLength": 16, "Type": "int", "Description": "count"},
                                {"BitLength": 8, "Type": "bits", "Description": "alarms"},
                                {"BitLength": 32, "Type": "int", "Description": "total"})") +
                 "]}"),
            Lines{});
  const TPGNHeader* def = Registered(130910);
  ASSERT_NE(def, nullptr);
  // Field 8 is the 2-bit reserved one. It fills up the 14 bits before it to two whole bytes, so
  // the mode field and those after it start on a byte. It has no cases of its own.
  ASSERT_EQ(def->GetFixedFieldCount(), 13);
  struct Case {
    uint32_t field;
    double value;
    uint64_t code;
    double read;
  };
  constexpr double NA = N2kDoubleNA;
  // Unsigned fields of two bits or more keep all ones for not available, signed ones the largest
  // positive code. The signed 2-bit field thus carries -2 to 0 and writes 0b01 for anything else;
  // the 3-bit one carries -4 to 2 and writes 0b011. A value out of range is never clipped to the
  // nearest end: 300 in eight bits becomes 255, which reads back as not available.
  const Case cases[] = {
      // 1 bit: both codes are values.
      {1, 0, 0, 0},
      {1, 1, 1, 1},
      {2, 0, 0, 0},
      {2, 1, 1, 1},
      {3, 0, 0, 0},
      {3, 1, 1, 1},
      // 2 and 3 bits, unsigned and signed.
      {4, 2, 2, 2},
      {4, 3, 3, NA},
      {4, 4, 3, NA},
      {4, NA, 3, NA},
      {5, -2, 0b10, -2},
      {5, -1, 0b11, -1},
      {5, 0, 0, 0},
      {5, 1, 0b01, NA},
      {5, 2, 0b01, NA},
      {5, -3, 0b01, NA},
      {6, -4, 0b100, -4},
      {6, 2, 0b010, 2},
      {6, 3, 0b011, NA},
      {6, 9, 0b011, NA},
      {6, -5, 0b011, NA},
      // 4 bits.
      {7, 13, 13, 13},
      {7, 14, 14, 14},
      {7, 15, 15, NA},
      {7, 16, 15, NA},
      {7, -1, 15, NA},
      // 8 bits: every listed key, the top signed values.
      {9, 252, 252, 252},
      {9, 253, 253, 253},
      {9, 254, 254, 254},
      {9, 255, 255, NA},
      {9, 300, 255, NA},
      {10, 125, 125, 125},
      {10, 126, 126, 126},
      {10, 127, 0x7F, NA},
      {10, -128, 0x80, -128},
      {10, -129, 0x7F, NA},
      {12, 253, 253, 253},
      {12, 254, 254, 254},
      // 16 and 32 bits.
      {11, 65533, 65533, 65533},
      {11, 65534, 65534, 65534},
      {11, 70000, 65535, NA},
      {13, 4294967294.0, 4294967294u, 4294967294.0},
      {13, 5e9, 0xFFFFFFFFu, NA},
  };
  for (const Case& c : cases) {
    const TN2kPGNField* f = def->GetFieldObject(c.field);
    SCOPED_TRACE(f->Description + " (" + std::to_string(f->BitLength) + " bits) given " + std::to_string(c.value));
    const auto [code, read] = user_definitions_test::WriteAndRead(*def, c.field, c.value);
    EXPECT_EQ(code, c.code);
    // Comparing with == relies on the not-available constant being equal to itself, so it must not
    // become a NaN.
    EXPECT_EQ(read, c.read);
    // What a field writes as given lies in its range, and nothing else does.
    double lo = 0, hi = 0;
    f->GetRange(lo, hi);
    if (IsN2kDoubleAvailable(c.value)) {
      // Ties the reported range to what writing does, with both ends included. For the signed
      // 2-bit field the range is -2 to 0: 0 lies inside and reads back unchanged, while 1 lies
      // outside and reads back as not available. The not-available constant itself is left out,
      // since it is no value to be placed in a range.
      EXPECT_EQ(c.value >= lo && c.value <= hi, c.read == c.value);
    }
  }
}

// Judged by canboat's layout of the compiled-in fields of the same kinds and widths: every value canboat gives
// such a field, a user's field of that kind and width writes and reads back as given (all ones, a field's
// not-available code once it has two bits or more, written as all ones).
TEST_F(UserDefinitions, IntegerFieldsCarryTheValuesCanboatGivesTableFieldsOfTheirKind) {
  const std::optional<std::filesystem::path> modules = test::FindPeerModules();
  // The lines below dereference modules, so this statement has to leave the test when the packages
  // are not installed.
  if (!modules)
    TW_PEER_MISSING() << "npm peers @canboat/canboatjs and @canboat/pgns not installed (scripts/install-test-peers.sh)";
  std::ifstream catalogueFile(*modules / "@canboat/pgns/canboat.json");
  const nlohmann::json catalogue = nlohmann::json::parse(catalogueFile);

  struct Kind {
    const char* theirs;
    const char* ours;
  };
  // Pairs canboat's field types with the type words of the JSON format. Types that are not listed
  // here are passed over when the catalogue is read.
  const Kind kinds[] = {{"LOOKUP", "enum"}, {"BITLOOKUP", "bits"}, {"NUMBER", "int"}};
  // Whole-byte fields first, so that each starts on a byte; the 2-bit fields close with a 2-bit reserved field.
  const uint32_t widths[] = {16, 8, 4, 3, 1, 2};
  std::string fields;
  std::map<std::pair<std::string, uint32_t>, uint32_t> fieldOf;  // (their type, width) -> our field number
  uint32_t n = 0;
  for (const uint32_t w : widths) {
    for (const Kind& k : kinds) {
      fields += std::string(fields.empty() ? "" : ",") + "{\"BitLength\": " + std::to_string(w) + ", \"Type\": \"" +
                k.ours + "\", \"Description\": \"" + k.ours + " " + std::to_string(w) + "\"}";
      // Counting up before storing makes the numbers start at 1, as the definition's do. The order
      // of these two loops is the order of the fields in the text, so the 16-bit fields are 1 to 3
      // and the 1-bit ones 13 to 15.
      fieldOf[{k.theirs, w}] = ++n;
    }
  }
  fields += ", {\"BitLength\": 2}";
  ASSERT_EQ(Load("{\"PGNs\": [" + Pgn(130911, fields) + "]}"), Lines{});
  const TPGNHeader* def = Registered(130911);
  ASSERT_NE(def, nullptr);

  // Each of our fields against each top of range canboat gives fields of its kind and width, once.
  std::map<std::pair<uint32_t, uint64_t>, std::string> tops;
  for (const nlohmann::json& pgn : catalogue["PGNs"]) {
    if (!pgn.contains("Fields")) continue;
    for (const nlohmann::json& cf : pgn["Fields"]) {
      const std::string type = cf.value("FieldType", "");
      const uint32_t bits = cf.value("BitLength", 0u);
      // Keeps unsigned, unscaled fields with a stated maximum, because only there is canboat's
      // value the same number as the code in the message. A missing Resolution counts as 1.
      if (cf.value("Signed", false) || cf.value("Resolution", 1.0) != 1.0 || !cf.contains("RangeMax")) continue;
      const double theirMax = cf["RangeMax"].get<double>();
      if (theirMax < 0 || theirMax != std::floor(theirMax)) continue;
      const auto ours = fieldOf.find({type, bits});
      if (ours == fieldOf.end()) continue;
      // The cap at 0xFFFF keeps the conversion from double in range and loses nothing, as the
      // widest field here has 16 bits. emplace keeps the first entry for a key, so many catalogue
      // fields with the same maximum lead to one check, named after the first of them.
      tops.emplace(std::pair(ours->second, static_cast<uint64_t>(std::min<double>(theirMax, 0xFFFF))),
                   std::to_string(pgn["PGN"].get<uint32_t>()) + " " + cf.value("Id", ""));
    }
  }
  size_t oneBit = 0;
  for (const auto& [key, example] : tops) {
    const auto [field, theirMax] = key;
    const TN2kPGNField* f = def->GetFieldObject(field);
    SCOPED_TRACE(f->Description + " against canboat's " + example + ", 0.." + std::to_string(theirMax));
    const uint64_t allOnes = (uint64_t{1} << f->BitLength) - 1;
    // The catalogue may state a maximum larger than the width can hold, so the smaller of the two
    // is used.
    const uint64_t top = std::min(theirMax, allOnes);
    // Tries the top value and up to four below it, since held-back codes would sit at the upper
    // end. The condition keeps the unsigned subtraction from wrapping: a top of 252 gives 248 to
    // 252, a top of 3 gives 0 to 3.
    for (uint64_t v = top > 4 ? top - 4 : 0; v <= top; ++v) {
      const auto [code, read] = user_definitions_test::WriteAndRead(*def, field, static_cast<double>(v));
      EXPECT_EQ(code, v);
      // All ones in two bits or more reads back as not available, so only its code is checked
      // above. A 1-bit field has no such code, and its 1 must read back as 1.
      if (v < allOnes || f->BitLength == 1) {
        EXPECT_EQ(read, static_cast<double>(v)) << v;
      }
    }
    if (f->BitLength == 1) ++oneBit;
  }
  // Without these two counts the test would pass with nothing checked if the catalogue changed its
  // layout and the filter let no field through.
  EXPECT_GT(tops.size(), 10u);
  EXPECT_GT(oneBit, 0u);
}

TEST_F(UserDefinitions, AVariableTextFreezesTheDataLength) {
  ASSERT_TRUE(Load("{\"PGNs\": [" + Pgn(130903, R"({"BitLength": 16}, {"BitLength": 8, "Type": "variable string"},
                                  {"BitLength": 8}, {"BitLength": 8})") +
                   "]}")
                  .empty());
  const TPGNHeader* def = Registered(130903);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->GetFixedFieldCount(), 4);
  // Only the 16 bits before the text count. The two 8-bit fields after it are still part of the
  // definition, but where they lie depends on the text in each message.
  EXPECT_EQ(def->DataLength, 2);
  EXPECT_TRUE(def->HasVarLenFields());
}

TEST_F(UserDefinitions, FieldsThatCannotBeMadeEndTheDefinitionsFieldList) {
  struct Case {
    std::string field;
    Lines log;
  };
  // The cases cover a missing length, a length that does not suit float or double, lengths out of
  // range, and sizes that cannot be read or written. 65544 is 0x10008, which would pass as 8 if it
  // were cut to 16 bits before the range check. Signedness matters: three bytes are refused for a
  // signed integer, while other tests load an unsigned one of that size.
  const Case cases[] = {
      {R"({"Description": "no length", "Type": "int"})",
       {"BitLength or ByteLength must be defined for field (2).",
        "Field (2) could not be created. Rest fields will be passed."}},
      {R"({"BitLength": 16, "Type": "float"})", {"Field (2) could not be created. Rest fields will be passed."}},
      {R"({"BitLength": 32, "Type": "double"})", {"Field (2) could not be created. Rest fields will be passed."}},
      {R"({"BitLength": 65544})",
       {"BitLength 65544 of field (2) is out of range 1 to 14280.",
        "Field (2) could not be created. Rest fields will be passed."}},
      {R"({"BitLength": -8, "Type": "int"})",
       {"BitLength -8 of field (2) is out of range 1 to 14280.",
        "Field (2) could not be created. Rest fields will be passed."}},
      {R"({"ByteLength": 3, "Type": "int", "Signed": true})",
       {"Field (2) of type \"int\" (signed) with 3 bytes cannot be read or written.",
        "Field (2) could not be created. Rest fields will be passed."}},
      {R"({"ByteLength": 4, "Type": "int", "Signed": true})",
       {"Field (2) of type \"int\" (signed) with 4 bytes cannot be read or written.",
        "Field (2) could not be created. Rest fields will be passed."}},
      {R"({"ByteLength": 5, "Type": "int"})",
       {"Field (2) of type \"int\" with 5 bytes cannot be read or written.",
        "Field (2) could not be created. Rest fields will be passed."}},
      {R"({"ByteLength": 8, "Type": "real"})",
       {"Field (2) of type \"real\" with 8 bytes cannot be read or written.",
        "Field (2) could not be created. Rest fields will be passed."}},
      {R"({"ByteLength": 6, "Type": "real", "Signed": true})",
       {"Field (2) of type \"real\" (signed) with 6 bytes cannot be read or written.",
        "Field (2) could not be created. Rest fields will be passed."}},
      {R"({"ByteLength": 5, "Type": "enum"})",
       {"Field (2) of type \"enum\" with 5 bytes cannot be read or written.",
        "Field (2) could not be created. Rest fields will be passed."}},
      {R"({"ByteLength": 5})",
       {"Field (2) of type \"reserved\" with 5 bytes cannot be read or written.",
        "Field (2) could not be created. Rest fields will be passed."}},
  };
  // Each case takes a PGN number of its own. Definitions stay until the end of the test and the
  // first one under a key wins, so a reused number would show the previous case's result.
  uint32_t pgn = 131000;
  for (const Case& c : cases) {
    // The faulty field stands between two good ones. That is why the log speaks of field (2), and
    // why a count of 1 shows that the good third field was dropped along with it.
    const Lines log = Load("{\"PGNs\": [" + Pgn(pgn, "{\"BitLength\": 8}, " + c.field + ", {\"BitLength\": 8}") + "]}");
    EXPECT_EQ(log, c.log) << c.field;
    const TPGNHeader* def = Registered(pgn);
    ASSERT_NE(def, nullptr) << "the definition keeps the fields made so far: " << c.field;
    EXPECT_EQ(def->GetFixedFieldCount(), 1) << c.field;
    ++pgn;
  }
}

TEST_F(UserDefinitions, TypeWords) {
  Lines log;
  const auto collect = [&](const std::string& t) { log.push_back(t); };
  struct Case {
    const char* text;
    TFieldTypes expected;
  };
  const Case cases[] = {
      {"", FT_Real},          {"enum", FT_Enum}, {"enumeration", FT_Enum}, {"bits Flags", FT_BitField},
      {"bitsy", FT_BitField}, {"SID", FT_SID},   {"sid", FT_Real},         {"variable string", FT_VariableString},
      {"Enum", FT_Real},
  };
  // An empty text gives the default without a line, while an unknown word gives it with one. Words
  // after the type do not matter for "bits Flags", and "bitsy" is accepted as bits too, so not the
  // whole word has to match.
  for (const Case& c : cases) EXPECT_EQ(StrToFieldType(c.text, FT_Real, collect), c.expected) << c.text;
  EXPECT_EQ(log, (Lines{"Unknown field type \"sid\". Using default", "Unknown field type \"Enum\". Using default"}));

  Load(R"({"EnumDescriptions": [{"Name": "TypeWordTable", "Values": [{"Value": 0}]}]})");
  const TN2kEnumDescriptions* table = FindEnumDescriptions("TypeWordTable");
  ASSERT_NE(table, nullptr);
  // With more than one word the second is taken as the table's name; a single word is itself the
  // name. A double space makes the second word empty, so the lookup that follows with two spaces
  // finds nothing.
  EXPECT_EQ(FindTypeEnumDescriptions("enum TypeWordTable"), table);
  EXPECT_EQ(FindTypeEnumDescriptions("TypeWordTable"), table);
  EXPECT_EQ(FindTypeEnumDescriptions("bits TypeWordTable extra"), table);
  EXPECT_EQ(FindTypeEnumDescriptions("enum  TypeWordTable"), nullptr) << "split at single spaces";
  EXPECT_EQ(FindEnumDescriptions("ManufacturerCodes"), nullptr) << "compiled-in tables have no names here";
}

TEST_F(UserDefinitions, AFailureWhileLoadingKeepsWhatWasAdded) {
  // The log cannot be written: the load ends at the first problem, silently.
  const std::string file = dir.Write("stop.json", R"({"EnumDescriptions": [{"Name": "BeforeStop", "Values": []},
                                                    {"Name": ""}, {"Name": "AfterStop", "Values": []}]})")
                               .string();
  // The first enumeration is fine and logs nothing. The empty name of the second calls this
  // callback, whose exception ends the load before the third is reached. The exception must not
  // come out of the loader, or the test would fail here.
  LoadUserDefinitions(file, [](const std::string&) { throw std::runtime_error("disk full"); });
  EXPECT_NE(FindEnumDescriptions("BeforeStop"), nullptr);
  EXPECT_EQ(FindEnumDescriptions("AfterStop"), nullptr);
}

TEST_F(UserDefinitions, UnloadLeavesTheCompiledInTablesAndAllowsTheSameFileAgain) {
  const std::string json = R"({
    "EnumDescriptions": [{"Name": "UnloadModes", "Values": [{"Value": 1, "Description": "On"}]}],
    "PGNs": [{"PGN": 130950, "Fields": [{"BitLength": 8, "Type": "enum UnloadModes"}]},
             {"PGN": 127250, "Description": "not mine"}]
  })";
  const TPGNHeader* heading = Registered(127250);
  ASSERT_NE(heading, nullptr);
  const std::string description = heading->Description;  // the stand-in's, or the compiled-in table's
  EXPECT_TRUE(Load(json).empty());
  EXPECT_EQ(Registered(127250), heading);
  ASSERT_NE(Registered(130950), nullptr);
  ASSERT_NE(FindEnumDescriptions("UnloadModes"), nullptr);

  // Has to remove the definition together with the table it points to: the field of 130950 refers
  // to UnloadModes, and either one left alone would spoil the second load.
  UnloadUserDefinitions();
  EXPECT_EQ(Registered(130950), nullptr);
  EXPECT_EQ(FindEnumDescriptions("UnloadModes"), nullptr);
  EXPECT_EQ(Registered(127250), heading) << "a key the file did not add stays";
  EXPECT_EQ(heading->Description, description);

  // An enumeration left over from the first load would be reported as already added. A leftover
  // PGN would stay silent, which is why the table pointer is compared below: an old definition
  // would still point to the first load's table.
  EXPECT_TRUE(Load(json).empty()) << "nothing is left to collide with";
  const TPGNHeader* again = Registered(130950);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetFieldObject(1)->ExtData.Enum, FindEnumDescriptions("UnloadModes"));
  // TearDown unloads once more after this, so unloading has to be harmless when nothing is loaded.
  UnloadUserDefinitions();
}

// Whole-byte fields that start inside a byte, after a 4-bit field: each reads and writes its own bits and keeps
// its neighbours' (the message built by hand from the layout below). Fields no codec can serve at such a place
// are refused, not read across the wrong bits.
TEST_F(UserDefinitions, WholeByteFieldsStartingInsideAByteUseTheirOwnBits) {
  ASSERT_EQ(Load(R"({"PGNs": [)" + Pgn(130912, R"({"BitLength": 4, "Type": "int", "Description": "lead"},
                                {"BitLength": 8, "Type": "int", "Description": "count"},
                                {"BitLength": 8, "Type": "int", "Signed": true, "Description": "offset"},
                                {"BitLength": 16, "Type": "int", "Description": "total"},
                                {"BitLength": 24, "Type": "int", "Description": "big"},
                                {"BitLength": 8, "Type": "bits", "Description": "alarms"},
                                {"BitLength": 4, "Type": "int", "Description": "tail"})") +
                 "]}"),
            Lines{});
  const TPGNHeader* def = Registered(130912);
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(def->GetFixedFieldCount(), 7);
  // lead 5 (bits 0-3), count 0xCA (4-11), offset -3 = 0xFD (12-19), total 0x1234 (20-35), big 0xABCDEF (36-59),
  // alarms 0x96 (60-67), tail 9 (68-71).
  const std::vector<uint8_t> message = {0xA5, 0xDC, 0x4F, 0x23, 0xF1, 0xDE, 0xBC, 0x6A, 0x99};
  const TN2kMsgData data(message, 0, static_cast<uint32_t>(message.size()));
  const double expected[] = {5, 0xCA, -3, 0x1234, 0xABCDEF, 0x96, 9};
  // Traced for the total at bit 20: the high nibble 4 of 0x4F comes first, then 3 and 2 from 0x23,
  // then the low nibble 1 of 0xF1, which gives 0x1234 from the lowest digit up. The offset is
  // 0xFD, read as signed -3.
  for (uint32_t n = 1; n <= 7; ++n) EXPECT_EQ(def->GetValue(&data, n), expected[n - 1]) << "field " << n;

  // One write by hand: count 0x3C changes the high nibble of byte 0 and the low nibble of byte 1 only.
  {
    std::vector<uint8_t> bytes = message;
    const TN2kPGNFieldInfo* entry = def->FieldEntry(2);
    entry->Field->SetValue(0x3C, TN2kBytes(bytes.data(), bytes.size()), entry->BitOffset);
    // The low digit C of 0x3C goes into the high nibble of the first byte, turning 0xA5 into 0xC5,
    // and the 3 into the low nibble of the second, turning 0xDC into 0xD3.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xC5, 0xD3, 0x4F, 0x23, 0xF1, 0xDE, 0xBC, 0x6A, 0x99}));
  }

  struct Case {
    uint32_t field;
    double value;
    uint64_t code;
    double read;
  };
  constexpr double NA = N2kDoubleNA;
  // Covers the ends of each range and the not-available code: all ones for unsigned fields and
  // 0x7F for the signed one. 0x8001 has its top bit set and would come back negative if the
  // unsigned 16-bit field were read as signed.
  const Case cases[] = {
      {2, 0x3C, 0x3C, 0x3C},
      {2, 254, 0xFE, 254},
      {2, 255, 0xFF, NA},
      {2, NA, 0xFF, NA},
      {3, -128, 0x80, -128},
      {3, 126, 0x7E, 126},
      {3, -1, 0xFF, -1},
      {3, NA, 0x7F, NA},
      {4, 0xFFFE, 0xFFFE, 0xFFFE},
      {4, 0x8001, 0x8001, 0x8001},
      {4, NA, 0xFFFF, NA},
      {5, 0x123456, 0x123456, 0x123456},
      {5, 0xFFFFFE, 0xFFFFFE, 0xFFFFFE},
      {5, NA, 0xFFFFFF, NA},
      {6, 0x01, 0x01, 0x01},
      {6, 0xFE, 0xFE, 0xFE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("field " + std::to_string(c.field) + " given " + std::to_string(c.value));
    // Each case starts from the untouched message, so a changed neighbour can only come from this
    // one write.
    std::vector<uint8_t> bytes = message;
    const TN2kPGNFieldInfo* entry = def->FieldEntry(c.field);
    const uint32_t first = entry->BitOffset;
    const uint32_t bits = entry->Field->BitLength;
    entry->Field->SetValue(c.value, TN2kBytes(bytes.data(), bytes.size()), first);
    EXPECT_EQ(user_definitions_test::CodeAt(bytes, first, bits), c.code);
    // Compares the bits outside the field one by one with the original message, 72 bits in all.
    // For the count, bits 4 to 11 are left out; bits 0 to 3 share its first byte and would be lost
    // if whole bytes were written.
    for (uint32_t bit = 0; bit < message.size() * 8; ++bit) {
      if (bit >= first && bit < first + bits) continue;
      EXPECT_EQ(user_definitions_test::CodeAt(bytes, bit, 1), user_definitions_test::CodeAt(message, bit, 1))
          << "bit " << bit << " of a neighbour changed";
    }
    const TN2kMsgData written(bytes, 0, static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(def->GetValue(&written, c.field), c.read);
  }

  // After a text of variable length (which ends on a byte) the bits are counted from its end: 04 01 "AB", then
  // a 4-bit field and an 8-bit one across the next two bytes.
  ASSERT_EQ(Load(R"({"PGNs": [)" + Pgn(130914, R"({"ByteLength": 2, "Type": "variable string", "Description": "name"},
                                {"BitLength": 4, "Type": "int", "Description": "lead"},
                                {"BitLength": 8, "Type": "int", "Description": "count"})") +
                 "]}"),
            Lines{});
  const TPGNHeader* afterText = Registered(130914);
  ASSERT_NE(afterText, nullptr);
  // The first byte, 04, counts the whole text: itself, the 01 and the two letters. The definition
  // states 2 bytes for the field, so offsets taken from the definition alone would land inside the
  // letters. Counted from the real end, the lead is the low nibble of 0xA5 and the count is 0xCA,
  // from A and C.
  const std::vector<uint8_t> textMessage = {0x04, 0x01, 0x41, 0x42, 0xA5, 0x0C};
  const TN2kMsgData textData(textMessage, 0, static_cast<uint32_t>(textMessage.size()));
  EXPECT_EQ(afterText->GetValue(&textData, 2), 5);
  EXPECT_EQ(afterText->GetValue(&textData, 3), 0xCA);
  UnloadUserDefinitions();

  // A 32-bit unsigned or a 16-bit signed field that starts inside a byte has no codec: refused with a line.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"BitLength": 32, "Type": "int", "Description": "wide"})",
       "Field (2) of type \"int\" with 4 bytes from bit 4 of a byte cannot be read or written."},
      {R"({"BitLength": 16, "Type": "int", "Signed": true, "Description": "wide"})",
       "Field (2) of type \"int\" (signed) with 2 bytes from bit 4 of a byte cannot be read or written."},
  };
  for (const auto& [field, line] : refused) {
    SCOPED_TRACE(field);
    const Lines log =
        Load(R"({"PGNs": [)" +
             Pgn(130913, std::string(R"({"BitLength": 4, "Type": "int", "Description": "lead"},)") + field) + "]}");
    // The first line names the reason and the second says that the field could not be made. The
    // size is asserted because log[0] is read next.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], line);
    const TPGNHeader* wide = Registered(130913);
    ASSERT_NE(wide, nullptr);
    // Only the 4-bit lead is left. The width alone is not the trouble: another test loads a 32-bit
    // integer that starts on a byte without a line.
    EXPECT_EQ(wide->GetFixedFieldCount(), 1);
    // Both rounds use 130913, and an existing key wins. Without this the second round would find
    // the definition of the first and log nothing.
    UnloadUserDefinitions();
  }
}

}  // namespace
}  // namespace tidewell
