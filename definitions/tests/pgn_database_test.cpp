/*
 * Builds one small set of message definitions for the whole process and checks how they are keyed,
 * looked up, listed, copied and matched to message bytes. The key tests need no setup, while the
 * others run under a fixture that fills the global registry, the transport and group-function form
 * tables and the generic proprietary header. Message tests pack bytes, wrap them in a data object,
 * let a selector pick or extend a header, and then query that header with the same data object,
 * because field counts and positions depend on the bytes. A test that adds a definition must
 * remove it again, as later tests see the same registry.
 */
#include "definitions/pgn_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "definitions/n2k_enum_tables.h"
#include "definitions/pgn_rows.h"
#include "foundation/data_types.h"

namespace tidewell {
namespace pgn_database_test {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;
using FC = TN2kFieldClass;
using CD = TN2kCodec;

// ---------------------------------------------------------------------------------------------------------
// A small hand-made database: a few standard and proprietary definitions, the generic proprietary
// definition, the transport-protocol and group-function forms.

constexpr uint16_t MfgCZone = 295;
constexpr uint16_t MfgMaretron = 137;

// The three shared fields take 11 + 2 + 3 = 16 bits, so they fill exactly the first two bytes of a
// proprietary message. The strings are the names given with ShareAs in BuildTestDatabase, not the
// field descriptions.
constexpr TPGNFieldRow ProprietaryHeaderRows[] = {
    SharedPGNField("ManufacturerCode"),
    SharedPGNField("Reserved"),
    SharedPGNField("IndustryCode"),
};

// Repeats the two-byte proprietary header and adds one byte of its own as field 4. Both
// manufacturers of 65280 use these rows, and the group-function tests address "value" by that
// number.
constexpr TPGNFieldRow ProprietaryValueRows[] = {
    SharedPGNField("ManufacturerCode"),
    SharedPGNField("Reserved"),
    SharedPGNField("IndustryCode"),
    PGNField(4, "value", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
};

// The main target of the group-function tests, which depend on its numbering and widths: field 1
// is one byte, field 3 is a signed 16-bit value in steps of 0.0001, and there is no field 7. The
// widths add up to 8 + 3 * 16 + 2 + 6 = 64 bits, the 8 bytes given when it is registered.
constexpr TPGNFieldRow HeadingRows[] = {
    PGNField(1, "SID", FC::UInt, 8, CD::UInt8, N2kKindSID, DT_Number, "---"),
    PGNField(2, "heading", FC::Double, 16, CD::DoubleUInt16, N2kKindScaled, DT_Angle, "V-M").Res(0.0001),
    PGNField(3, "deviation", FC::Double, 16, CD::DoubleInt16, N2kKindScaled, DT_Angle, "V--").Res(0.0001).Signed(),
    PGNField(4, "variation", FC::Double, 16, CD::DoubleInt16, N2kKindScaled, DT_Angle, "V--").Res(0.0001).Signed(),
    PGNField(5, "reference", FC::Enum, 2, CD::Enum8, N2kKindEnum, DT_Number, "VC-").Table("DirectionReferences"),
    PGNField(6, "reserved", FC::UInt, 6, CD::UInt8, N2kKindReserved, DT_Undefined, "---"),
};

// The lookup test expects field 1 to be reported as the instance field of 127488, whereas the
// heading rows have none.
constexpr TPGNFieldRow EngineRows[] = {
    PGNField(1, "instance", FC::UInt, 8, CD::UInt8, N2kKindInstance, DT_Number, "VCM").Id(),
    PGNField(2, "speed", FC::Double, 16, CD::DoubleUInt16, N2kKindScaled, DT_RPM, "V--").Res(0.25),
};

constexpr TPGNFieldRow ISORequestRows[] = {SharedPGNField("PGN")};

constexpr TPGNFieldRow FastPacketErrorRows[] = {
    PGNField(1, "error", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "---"),
};

constexpr TPGNFieldRow ConnectionRows[] = {SharedPGNField("ConnectionFunctionCode")};

constexpr TPGNFieldRow GroupFunctionRows[] = {
    PGNField(1, "group function code", FC::Enum, 8, CD::UInt8, N2kKindEnum, DT_Number, "VCM")
        .Table("GroupFunctionCodes")
        .Id(),
    PGNField(2, "PGN", FC::Enum, 24, CD::UInt24, N2kKindEnum, DT_Number, "VCM").Table("PGNDescriptions").Id(),
};

// The fixed part is 8 + 24 + 32 + 16 + 8 = 88 bits, or 11 bytes, so the first pair starts at byte
// 11 and its fields are numbered from 6. Field 5 holds the pair count.
constexpr TPGNFieldRow RequestRows[] = {
    PGNField(1, "group function code", FC::Enum, 8, CD::UInt8, N2kKindEnum, DT_Number, "VCM")
        .Table("GroupFunctionCodes"),
    PGNField(2, "requested PGN", FC::Enum, 24, CD::UInt24, N2kKindEnum, DT_Number, "VCM").Table("PGNDescriptions"),
    PGNField(3, "transmission interval", FC::Double, 32, CD::DoubleUInt32, N2kKindScaled, DT_Time, "VCM").Res(0.001),
    PGNField(4, "interval offset", FC::Double, 16, CD::DoubleUInt16, N2kKindScaled, DT_Time, "VCM").Res(0.01),
    PGNField(5, "number of parameter pairs", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
};

// Priority and reserved share one byte, which makes the fixed part 48 bits, or 6 bytes, with the
// pair count in the last of them.
constexpr TPGNFieldRow CommandRows[] = {
    PGNField(1, "group function code", FC::Enum, 8, CD::UInt8, N2kKindEnum, DT_Number, "VCM")
        .Table("GroupFunctionCodes"),
    PGNField(2, "commanded PGN", FC::Enum, 24, CD::UInt24, N2kKindEnum, DT_Number, "VCM").Table("PGNDescriptions"),
    PGNField(3, "priority", FC::UInt, 4, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
    PGNField(4, "reserved", FC::UInt, 4, CD::UInt8, N2kKindReserved, DT_Undefined, "---"),
    PGNField(5, "number of parameter pairs", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
};

// Field 6 is only 4 bits wide and repeats as often as field 5 says, through Group(5, 6) at
// registration. Two parameter codes therefore fit in one byte, the first in its low half.
constexpr TPGNFieldRow AcknowledgeRows[] = {
    PGNField(1, "group function code", FC::Enum, 8, CD::UInt8, N2kKindEnum, DT_Number, "VCM")
        .Table("GroupFunctionCodes"),
    PGNField(2, "PGN acknowledged", FC::Enum, 24, CD::UInt24, N2kKindEnum, DT_Number, "VCM").Table("PGNDescriptions"),
    PGNField(3, "PGN error code", FC::Enum, 4, CD::UInt8, N2kKindEnum, DT_Number, "VCM").Table("PGNErrorCodes"),
    PGNField(4, "interval error code", FC::Enum, 4, CD::UInt8, N2kKindEnum, DT_Number, "VCM")
        .Table("TransmissionIntervalErrorCodes"),
    PGNField(5, "number of parameters", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
    PGNField(6, "parameter error code", FC::Enum, 4, CD::UInt8, N2kKindEnum, DT_Number, "VCM")
        .Table("ParameterErrorCodes"),
};

// Here two counts follow the unique ID, one for selection pairs and one for parameters, at bytes 5
// and 6. The copies made for the reply and write forms share this layout.
constexpr TPGNFieldRow ReadFieldsRows[] = {
    PGNField(1, "group function code", FC::Enum, 8, CD::UInt8, N2kKindEnum, DT_Number, "VCM")
        .Table("GroupFunctionCodes"),
    PGNField(2, "PGN fields to be read", FC::Enum, 24, CD::UInt24, N2kKindEnum, DT_Number, "VCM")
        .Table("PGNDescriptions"),
    PGNField(3, "unique ID", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
    PGNField(4, "number of selection pairs", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
    PGNField(5, "number of parameter pairs to be read", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
};

// Differs from the standard form by the 16 bits of manufacturer, reserved and industry code
// between PGN and unique ID. They move the two counts from bytes 5 and 6 to bytes 7 and 8, and
// raise the number of fixed fields from 5 to 8, so a message read with the wrong form would give
// wrong counts.
constexpr TPGNFieldRow ReadFieldsProprietaryRows[] = {
    PGNField(1, "group function code", FC::Enum, 8, CD::UInt8, N2kKindEnum, DT_Number, "VCM")
        .Table("GroupFunctionCodes"),
    PGNField(2, "PGN fields to be read", FC::Enum, 24, CD::UInt24, N2kKindEnum, DT_Number, "VCM")
        .Table("PGNDescriptions"),
    PGNField(3, "manufacturer code", FC::Enum, 11, CD::UInt16, N2kKindEnum, DT_Number, "VCM")
        .Table("ManufacturerCodes"),
    PGNField(4, "reserved", FC::UInt, 2, CD::UInt8, N2kKindReserved, DT_Undefined, "---"),
    PGNField(5, "industry code", FC::Enum, 3, CD::Enum8, N2kKindEnum, DT_Number, "VCM").Table("IndustryGroups"),
    PGNField(6, "unique ID", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
    PGNField(7, "number of selection pairs", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
    PGNField(8, "number of parameter pairs to be read", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
};

// Takes over a finished header, such as a copy, and returns a plain pointer for the global form
// tables. The builder's own Keep does the same job starting from a row.
const TPGNHeader* Keep(std::unique_ptr<TPGNHeader> h) {
  return KeepPGNHeader(std::move(h));
}

void BuildTestDatabase() {
  // The registry outlives the suite, and registering a key twice throws, so a second setup in the
  // same process, as with repeated test runs, must do nothing.
  static bool built = false;
  if (built) return;
  built = true;
  // Data types and enum tables are set up ahead of the rows, which refer to them through DT_
  // values and table names.
  InitDataTypes(DotFormatSettings());
  FillEnumDescriptions();

  TPGNTableBuilder b;
  b.Register(PGNRow(1000000, "Fastpacket frame error message", 7, N2kUInt32NA, 7, FastPacketErrorRows));
  // The shared fields are created before the first registration whose rows name them. A new
  // SharedPGNField name needs its CreateField call in this block too.
  b.CreateField(PGNField(1, "connection function code", FC::Enum, 8, CD::UInt8, N2kKindEnum, DT_Number, "VCM")
                    .Table("ConnectionFunctionCodes")
                    .ShareAs("ConnectionFunctionCode"),
                0);
  b.CreateField(PGNField(1, "manufacturer code", FC::Enum, 11, CD::UInt16, N2kKindEnum, DT_Number, "VCM")
                    .Table("ManufacturerCodes")
                    .ShareAs("ManufacturerCode"),
                0);
  b.CreateField(
      PGNField(2, "reserved", FC::UInt, 2, CD::UInt8, N2kKindReserved, DT_Undefined, "---").ShareAs("Reserved"), 0);
  b.CreateField(PGNField(3, "industry code", FC::Enum, 3, CD::Enum8, N2kKindEnum, DT_Number, "VCM")
                    .Table("IndustryGroups")
                    .ShareAs("IndustryCode"),
                0);
  b.CreateField(PGNField(1, "PGN being requested", FC::Enum, 24, CD::UInt24, N2kKindEnum, DT_Number, "VCM")
                    .Table("PGNDescriptions")
                    .ShareAs("PGN"),
                0);

  b.Register(PGNRow(59904, "ISO request", 6, N2kUInt32NA, 8, ISORequestRows));
  b.Register(PGNRow(60416, "ISO transport protocol, connection management", 6, N2kUInt32NA, 8, ConnectionRows));
  const std::string tp = "ISO transport protocol, connection management";
  // A PGN without a manufacturer is its own key, so the bare number finds the entry registered
  // just above. The five copies keep its fields and change only the description, which is why the
  // tests tell them apart by pointer.
  TPConnectionHeaders.Generic = FindRegisteredPGNHeader(60416);
  TPConnectionHeaders.RTS = Keep(TPConnectionHeaders.Generic->CopyAs(tp + " - RTS", ""));
  TPConnectionHeaders.CTS = Keep(TPConnectionHeaders.Generic->CopyAs(tp + " - CTS", ""));
  TPConnectionHeaders.EOM = Keep(TPConnectionHeaders.Generic->CopyAs(tp + " - EOM", ""));
  TPConnectionHeaders.BAM = Keep(TPConnectionHeaders.Generic->CopyAs(tp + " - BAM", ""));
  TPConnectionHeaders.Abort = Keep(TPConnectionHeaders.Generic->CopyAs(tp + " - Abort", ""));

  GroupFunctionHeaders.Generic =
      b.Register(PGNRow(126208, "NMEA group function", 3, N2kUInt32NA, 8, GroupFunctionRows));
  // These forms are kept but not registered: they all carry 126208, and that key is already taken
  // by the generic form. They can be reached only through GroupFunctionHeaders.
  GroupFunctionHeaders.Request = b.Keep(PGNRow(126208, "NMEA request group function", 3, N2kUInt32NA, 11, RequestRows));
  GroupFunctionHeaders.Command = b.Keep(PGNRow(126208, "NMEA command group function", 3, N2kUInt32NA, 6, CommandRows));
  GroupFunctionHeaders.Acknowledge =
      b.Keep(PGNRow(126208, "NMEA acknowledge group function", 3, N2kUInt32NA, 7, AcknowledgeRows).Group(5, 6));
  const TPGNHeader* read = b.Keep(PGNRow(126208, "NMEA read fields group function", 3, N2kUInt32NA, 7, ReadFieldsRows));
  const TPGNHeader* readP =
      b.Keep(PGNRow(126208, "NMEA read fields group function", 3, N2kUInt32NA, 9, ReadFieldsProprietaryRows));
  // In each of these pairs the first header serves standard targets and the second serves
  // proprietary ones, whose messages carry the extra manufacturer bytes.
  GroupFunctionHeaders.ReadFields = {read, readP};
  GroupFunctionHeaders.ReadFieldsReply = {Keep(read->CopyAs("NMEA read fields reply group function", "")),
                                          Keep(readP->CopyAs("NMEA read fields reply group function", ""))};
  GroupFunctionHeaders.WriteFields = {Keep(read->CopyAs("NMEA write fields group function", "")),
                                      Keep(readP->CopyAs("NMEA write fields group function", ""))};
  GroupFunctionHeaders.WriteFieldsReply = {Keep(read->CopyAs("NMEA write fields reply group function", "")),
                                           Keep(readP->CopyAs("NMEA write fields reply group function", ""))};

  b.Register(PGNRow(127250, "heading", 2, 100, 8, HeadingRows));
  b.Register(PGNRow(127488, "engine rapid", 2, 100, 8, EngineRows));
  b.Register(PGNRow(127489, "hidden standard", 2, 100, 8, EngineRows).Hidden());
  // Two definitions can share 65280 because the manufacturer is part of the key. One of them is
  // hidden, so the list test can check that a hidden variant is left out while its neighbour
  // stays.
  b.Register(PGNRow(65280, "CZone value", 7, N2kUInt32NA, 8, ProprietaryValueRows).Proprietary(MfgCZone).Hidden());
  b.Register(PGNRow(65280, "Maretron value", 7, N2kUInt32NA, 8, ProprietaryValueRows).Proprietary(MfgMaretron));
  b.Register(PGNRow(200001, "internal hidden", 7, N2kUInt32NA, 8, FastPacketErrorRows).Hidden());

  // The fallback for proprietary numbers with no definition for their manufacturer. It is kept
  // outside the registry under PGN 0 and describes just the two header bytes.
  ProprietaryPGNHeader = b.Keep(PGNRow(0, "proprietary message", 7, N2kUInt32NA, 8, ProprietaryHeaderRows)
                                    .Friendly("proprietary message")
                                    .DefFieldFriendly("%Name% %PGNFriendlyName%"));
  // Needs ProprietaryPGNHeader to be set already, since its value is passed on here.
  RequestedFieldRef =
      b.CreateField(PGNField(0, "requested field", FC::UInt, 8, CD::UInt8, N2kKindFieldRef, DT_Number, "VCM"), 0,
                    TN2kExtData(ProprietaryPGNHeader));
  // Runs after the last registration so that every registered key gets its description. Kept forms
  // are not in PGNDatabase() and add no entry, so 126208 reads as the generic group function.
  for (const auto& [key, header] : PGNDatabase()) PGNDescriptions().Add(key, header->Description);
}

class PGNDatabaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildTestDatabase(); }
};

Bytes Data(std::initializer_list<uint8_t> bytes) {
  return Bytes(bytes);
}

// Message data without a header.
TN2kMsgData MsgData(const Bytes& bytes) {
  // Offset 0 and the full size make the whole vector message data. Each caller holds the vector in
  // a variable that outlives the returned object; keep it that way when adding tests.
  return TN2kMsgData(bytes, 0, static_cast<uint32_t>(bytes.size()));
}

// -----------------------------------------------------------------------------------------------------------
// Keys

TEST(PGNKeys, ProprietaryKeysCarryTheManufacturerFilter) {
  // The upper 32 bits hold the first two message bytes as one word: 295 is 0x127, both reserved
  // bits give 0x1800 and industry 4 in the top three bits gives 0x8000, together 0x9927. Splitting
  // the key must drop the added bits and return plain 295.
  EXPECT_EQ(MakePGNKey(65280, 295), 65280u + (uint64_t{0x9927} << 32));
  // With manufacturer 0 the upper half stays zero, so standard keys equal their PGN and can be
  // written as plain numbers.
  EXPECT_EQ(MakePGNKey(127250, 0), 127250u);
  uint32_t pgn = 0;
  uint16_t code = 0;
  SplitPGNKey(MakePGNKey(65280, 295), pgn, code);
  EXPECT_EQ(pgn, 65280u);
  EXPECT_EQ(code, 295);
  EXPECT_EQ(PGNKeyToStr(130816 + (uint64_t{0x9927} << 32)), "130816/295");
  EXPECT_EQ(PGNKeyToStr(127250), "127250");
}

// The cases sit on both sides of the range edges, for example 65279 and 65280, or 130815 and
// 130816. The two properties are independent: 65280 is proprietary but single-frame, 129029 is
// fast-packet but standard, and 126720 is both.
TEST(PGNKeys, ProprietaryAndFastPacketPGNs) {
  struct Case {
    uint32_t pgn;
    bool proprietary;
    bool fastPacket;
  };
  const Case cases[] = {
      {61184, true, false},   {61183, false, false},  {65280, true, false},   {65279, false, false},
      {65535, true, false},   {126720, true, true},   {126721, false, false}, {130816, true, true},
      {130815, false, false}, {131071, true, true},   {129029, false, true},  {129025, false, false},
      {127250, false, false}, {65240, false, true},   {126983, false, true},  {126988, false, true},
      {126989, false, false}, {129816, false, true},  {130586, false, true},  {130587, false, false},
      {65239, false, false},  {131072, false, false}, {0, false, false},      {129030, false, false},
      {129792, false, true},  {129817, false, false}, {130560, false, false}, {196608, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsProprietaryPGN(c.pgn), c.proprietary) << c.pgn;
    EXPECT_EQ(IsFastPacketPGN(c.pgn), c.fastPacket) << c.pgn;
  }
}

// Plain integer order would put the manufacturer keys behind 1000000, because the manufacturer
// sits in the high bits. The comparer looks at the PGN first, so 65280/137 and 65280/295 land
// between 59904 and 127250.
TEST(PGNKeys, ComparerOrdersByPGNThenManufacturer) {
  std::vector<PGN64> keys{MakePGNKey(65280, 295), 127250, MakePGNKey(65280, 137), 59904, 1000000};
  std::sort(keys.begin(), keys.end(), TPGN64Comparer());
  EXPECT_THAT(keys, ElementsAre(59904, MakePGNKey(65280, 137), MakePGNKey(65280, 295), 127250, 1000000));
  int index = -1;
  EXPECT_TRUE(FindPGNKeyIndex(keys, index, MakePGNKey(65280, 295)));
  EXPECT_EQ(index, 2);
  // On a miss the index is the insertion point. Bare 65280 counts as manufacturer 0 and belongs
  // before 65280/137, at 1, while 2000000 belongs past the last of the five keys, at 5.
  EXPECT_FALSE(FindPGNKeyIndex(keys, index, 65280));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(FindPGNKeyIndex(keys, index, 2000000));
  EXPECT_EQ(index, 5);
}

// -----------------------------------------------------------------------------------------------------------
// Registry and lookup

TEST_F(PGNDatabaseTest, LookupFallsBackToTheGenericProprietaryDefinition) {
  EXPECT_EQ(FindPGNHeader(127250, 0)->Description, "heading");
  EXPECT_EQ(FindPGNHeader(65280, MfgCZone)->Description, "CZone value");
  EXPECT_EQ(FindPGNHeader(65280, MfgMaretron)->Description, "Maretron value");
  // Manufacturers 1 and 0 have no entry of their own for 65280, so the generic definition stands
  // in. The fallback covers proprietary numbers only: 59000 is unknown and gives null.
  EXPECT_EQ(FindPGNHeader(65280, 1), ProprietaryPGNHeader);
  EXPECT_EQ(FindPGNHeader(65280, 0), ProprietaryPGNHeader);
  EXPECT_EQ(FindPGNHeader(59000, 0), nullptr);
  EXPECT_EQ(FindPGNHeaderByKey(MakePGNKey(130900, 5)), ProprietaryPGNHeader);
  // This lookup reads the registry alone, without the fallback that FindPGNHeader applies to the
  // same key.
  EXPECT_EQ(FindRegisteredPGNHeader(MakePGNKey(65280, 1)), nullptr);
  EXPECT_EQ(GetPGNInstanceField(127488, 0), 1);
  EXPECT_EQ(GetPGNInstanceField(127250, 0), TPGNHeader::NoField);
  EXPECT_EQ(GetPGNInstanceField(59000, 0), TPGNHeader::NoField);
  EXPECT_EQ(GetPGNInstanceField(65280, 1), TPGNHeader::NoField);
}

// A refused registration must leave the first definition in place, which the lookup after the
// throw confirms.
TEST_F(PGNDatabaseTest, RegisteringAKeyTwiceIsRefused) {
  auto again = std::make_unique<TPGNHeader>(127250, "second heading", "", "", 2, 100, 8, 0, 0);
  EXPECT_THROW(RegisterPGNHeader(std::move(again)), EPGNDuplicateKey);
  EXPECT_EQ(FindPGNHeader(127250, 0)->Description, "heading");
  // The constructor takes the complete filter word, 0x9800 | 2, while lookups and MakePGNKey take
  // the bare code 2. Passing a bare code here would register a different key.
  auto other = std::make_unique<TPGNHeader>(65280, "another maker", "", "", 7, N2kUInt32NA, 8, 0, 0x9800 | 2);
  const TPGNHeader* registered = RegisterPGNHeader(std::move(other));
  EXPECT_EQ(registered, FindPGNHeader(65280, 2));
  // The database is the process's: the test's own key goes again.
  UnregisterPGNHeader(MakePGNKey(65280, 2));
}

TEST_F(PGNDatabaseTest, PGNNumbersReadTheirDescriptions) {
  TN2kPGNEnumDescriptions& d = PGNDescriptions();
  EXPECT_EQ(d.Description(127250), "heading");
  // Proprietary numbers without an entry read "proprietary" and other numbers "unknown", so a
  // missing description is never empty here.
  EXPECT_EQ(d.Description(65281), "proprietary");
  EXPECT_EQ(d.Description(65280), "proprietary");  // only its manufacturers' keys are entered
  EXPECT_EQ(d.Description(MakePGNKey(65280, MfgCZone)), "CZone value");
  EXPECT_EQ(d.Description(1), "unknown");
}

// The two outputs are treated differently: lines are appended after what the caller already had,
// while the old contents of keys are replaced. That is why line i + 1 belongs to key i below.
TEST_F(PGNDatabaseTest, PGNListShowsNumbersAlignedAndLeavesHiddenVariantsOut) {
  std::vector<std::string> lines{"kept"};
  std::vector<PGN64> keys{42};
  ListPGNDefinitions(lines, keys);
  ASSERT_EQ(lines.size(), keys.size() + 1);
  EXPECT_EQ(lines[0], "kept");
  const auto lineOf = [&](PGN64 key) -> std::string {
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return lines[i + 1];
    return "<missing>";
  };
  EXPECT_EQ(lineOf(59904), " 59904, ISO request");
  EXPECT_EQ(lineOf(127250), "127250, heading");
  // Hiding does not remove this standard number from the list, unlike the hidden 65280 variant and
  // 200001 checked below.
  EXPECT_EQ(lineOf(127489), "127489, hidden standard");
  // The PGN is padded to six places and the manufacturer to four, so the columns line up. Plain
  // standard numbers have no manufacturer column, but 1000000 shows a 0 there.
  EXPECT_EQ(lineOf(MakePGNKey(65280, MfgMaretron)), " 65280,  137, Maretron value");
  EXPECT_EQ(lineOf(MakePGNKey(65280, MfgCZone)), "<missing>");
  EXPECT_EQ(lineOf(1000000), "1000000,    0, Fastpacket frame error message");
  EXPECT_EQ(lineOf(200001), "<missing>");
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), TPGN64Comparer()));
}

// The caller's default is returned only when the class has no function list, as for 0 and 1. A
// listed class with an unlisted function, such as 110 with 1, gives "unknown" and ignores the
// default.
TEST_F(PGNDatabaseTest, DeviceFunctionsOfListedClasses) {
  EXPECT_EQ(GetDeviceFunctionDescription(110, 135, "default"), "switch interface");
  EXPECT_EQ(GetDeviceFunctionDescription(110, 1, "default"), "unknown");
  EXPECT_EQ(GetDeviceFunctionDescription(0, 135, "default"), "default");
  EXPECT_EQ(GetDeviceFunctionDescription(126, 130, "default"), "lighting controller");
  EXPECT_EQ(GetDeviceFunctionDescription(65, 132, "default"), "Class B self-organizing");
  EXPECT_EQ(GetDeviceFunctionDescription(1, 130, "default"), "default");
}

// Acquire and release must be paired, and what they do depends on the header: a database
// definition is handed out as the same pointer and survives release, while a message's own header
// is duplicated so that each holder frees its own.
TEST_F(PGNDatabaseTest, MessagesOwnTheirCopiesButNeverDatabaseDefinitions) {
  const TPGNHeader* heading = FindPGNHeader(127250, 0);
  EXPECT_EQ(AcquirePGNHeader(heading), heading);
  ReleasePGNHeader(heading);  // a database definition stays
  EXPECT_EQ(FindPGNHeader(127250, 0)->Description, "heading");
  // release() gives up the smart pointer, so from here the header is freed only by
  // ReleasePGNHeader. It is released before the copy is read, to show that the copy does not
  // depend on it.
  const TPGNHeader* own = heading->Clone().release();
  const TPGNHeader* copyOfOwn = AcquirePGNHeader(own);
  EXPECT_NE(copyOfOwn, own);
  EXPECT_FALSE(copyOfOwn->StaticObject());
  ReleasePGNHeader(own);
  EXPECT_EQ(copyOfOwn->Description, "heading");
  ReleasePGNHeader(copyOfOwn);
  ReleasePGNHeader(nullptr);
}

// -----------------------------------------------------------------------------------------------------------
// Transport protocol

TEST_F(PGNDatabaseTest, ConnectionManagementFormChosenByControlByte) {
  // The first data byte alone decides the form. A value without a form of its own, such as 18 or
  // 0, gives the generic header, and so does a message with no bytes at all.
  struct Case {
    uint8_t control;
    const TPGNHeader* form;
  };
  const Case cases[] = {
      {16, TPConnectionHeaders.RTS},    {17, TPConnectionHeaders.CTS},    {19, TPConnectionHeaders.EOM},
      {32, TPConnectionHeaders.BAM},    {255, TPConnectionHeaders.Abort}, {18, TPConnectionHeaders.Generic},
      {0, TPConnectionHeaders.Generic},
  };
  for (const Case& c : cases) {
    Bytes bytes = Data({c.control, 1, 2, 3});
    TN2kMsgData d = MsgData(bytes);
    EXPECT_EQ(SelectTPConnectionHeader(&d).get(), c.form) << int(c.control);
  }
  EXPECT_THAT(TPConnectionHeaders.Abort->Description, ::testing::EndsWith(" - Abort"));
  Bytes empty;
  TN2kMsgData d = MsgData(empty);
  EXPECT_EQ(SelectTPConnectionHeader(&d).get(), TPConnectionHeaders.Generic);
}

// -----------------------------------------------------------------------------------------------------------
// Group functions

// A 126208 request or command header with its target PGN, then the given bytes.
Bytes GroupFunction(uint8_t code, uint32_t pgn, std::initializer_list<uint8_t> rest) {
  Bytes b;
  b.reserve(4 + rest.size());
  // The PGN goes low byte first: 127250 is 0x1F112 and becomes 0x12, 0xF1, 0x01.
  for (uint8_t byte : {code, uint8_t(pgn), uint8_t(pgn >> 8), uint8_t(pgn >> 16)}) b.push_back(byte);
  for (uint8_t byte : rest) b.push_back(byte);
  return b;
}

// Request: interval (4 bytes), offset (2), number of pairs, then the pairs.
Bytes Request(uint32_t pgn, uint8_t pairs, std::initializer_list<uint8_t> pairBytes) {
  // The seven bytes after the 4-byte start complete the 11 fixed bytes. The count is passed
  // separately from the pair bytes, so a test can make the two disagree.
  Bytes b = GroupFunction(0, pgn, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, pairs});
  for (uint8_t byte : pairBytes) b.push_back(byte);
  return b;
}

// Field numbers start at 1, and the count is asked for with the data because pairs and repeated
// fields depend on it. A field that cannot be resolved shows as "?" and so fails the comparison
// instead of being skipped.
std::vector<std::string> FieldNames(const TPGNHeader& h, const TN2kMsgData& d) {
  std::vector<std::string> names;
  for (uint32_t i = 1; i <= h.GetFieldCount(&d); ++i) {
    TResolvedField r;
    names.push_back(h.ResolveField(&d, i, r) ? r.Field().Description : "?");
  }
  return names;
}

// Each pair adds two fields, the field number and then a value with the target's own definition,
// so 5 + 2 * 2 = 9. The value 0x0102 is 258 steps of 0.0001, or 0.0258. The selector returns a
// header of the message's own, since adding pairs to the shared form would change every later
// request.
TEST_F(PGNDatabaseTest, RequestPairsTakeTheirValuesFromTheTarget) {
  // Pairs: field 1 (SID) = 9, field 3 (deviation) = 0x0102.
  Bytes bytes = Request(127250, 2, {1, 9, 3, 0x02, 0x01});
  TN2kMsgData d = MsgData(bytes);
  TPGNHeaderPtr h = SelectGroupFunctionHeader(&d);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(h->StaticObject());
  EXPECT_EQ(h->Description, "NMEA request group function");
  // Selection also leaves the final field count in the data object, so both must agree.
  EXPECT_EQ(d.FieldCount(), 9u);
  EXPECT_EQ(h->GetFieldCount(&d), 9);
  EXPECT_THAT(FieldNames(*h, d),
              ElementsAre("group function code", "requested PGN", "transmission interval", "interval offset",
                          "number of parameter pairs", "requested field", "SID", "requested field", "deviation"));
  EXPECT_EQ(h->GetValue(&d, 7), 9);
  EXPECT_DOUBLE_EQ(h->GetValue(&d, 9), 0x0102 * 0.0001);
  EXPECT_EQ(h->GetFieldParsedData(&d, 8, "\n", false), "requested field: (3) deviation");
  // The shared request form is untouched.
  EXPECT_EQ(GroupFunctionHeaders.Request->GetFixedFieldCount(), 5);
}

// The width of a value comes from the target's field, so after an unknown number the start of the
// next pair cannot be found. The first pair gives two fields and the second only its number: 5 + 2
// + 1 = 8.
TEST_F(PGNDatabaseTest, PairsStopAtAFieldNumberTheTargetLacks) {
  Bytes bytes = Request(127250, 2, {1, 9, 7, 0, 0});
  TN2kMsgData d = MsgData(bytes);
  TPGNHeaderPtr h = SelectGroupFunctionHeader(&d);
  EXPECT_EQ(h->GetFieldCount(&d), 8);
  EXPECT_EQ(h->GetFieldParsedData(&d, 8, "\n", false), "requested field: (7) unknown");
}

// The count byte claims 200 pairs but the data holds one. The complete pair stays readable, and
// one further field-number field is added before the data runs out, again giving 8.
TEST_F(PGNDatabaseTest, PairCountBeyondTheDataStopsWhereTheDataEnds) {
  Bytes bytes = Request(127250, 200, {1, 9});
  TN2kMsgData d = MsgData(bytes);
  TPGNHeaderPtr h = SelectGroupFunctionHeader(&d);
  EXPECT_EQ(h->GetFieldCount(&d), 8);
  EXPECT_EQ(h->GetValue(&d, 7), 9);
}

// Counts of 0 and 0xFF both mean no pairs, and then the shared form itself is returned without a
// copy.
TEST_F(PGNDatabaseTest, RequestWithoutPairsKeepsTheSharedForm) {
  for (uint8_t pairs : {uint8_t(0), uint8_t(0xFF)}) {
    Bytes bytes = Request(127250, pairs, {});
    TN2kMsgData d = MsgData(bytes);
    EXPECT_EQ(SelectGroupFunctionHeader(&d).get(), GroupFunctionHeaders.Request);
  }
}

// Without a definition for 59000 the pair values have no known width, so only the first pair byte
// is shown, as a bare number with no field name.
TEST_F(PGNDatabaseTest, UnknownTargetGetsOnePlainNumberField) {
  Bytes bytes = Request(59000, 2, {1, 9, 3, 0, 0});
  TN2kMsgData d = MsgData(bytes);
  TPGNHeaderPtr h = SelectGroupFunctionHeader(&d);
  EXPECT_EQ(h->GetFieldCount(&d), 6);
  EXPECT_EQ(h->GetFieldParsedData(&d, 6, "\n", false), "requested field: 1");
}

// A request has no manufacturer in its fixed part, so the target of 65280 must be worked out from
// the pairs themselves. Values start on whole bytes: the 11-bit manufacturer takes two (0x27, 0x01
// = 295), the 3-bit industry code takes one, and then field 4 can be read as the CZone value.
TEST_F(PGNDatabaseTest, ProprietaryTargetIsNamedByItsFirstPairs) {
  // Pairs: 1 = manufacturer 295, 3 = industry 4 (marine), 4 = the target's own field 4.
  Bytes bytes = Request(65280, 3, {1, 0x27, 0x01, 3, 4, 4, 77});
  TN2kMsgData d = MsgData(bytes);
  TPGNHeaderPtr h = SelectGroupFunctionHeader(&d);
  EXPECT_THAT(FieldNames(*h, d),
              ElementsAre("group function code", "requested PGN", "transmission interval", "interval offset",
                          "number of parameter pairs", "requested field", "manufacturer code", "requested field",
                          "industry code", "requested field", "value"));
  EXPECT_EQ(h->GetValue(&d, 7), MfgCZone);
  EXPECT_EQ(h->GetValue(&d, 11), 77);
  EXPECT_EQ(h->GetFieldParsedData(&d, 10, "\n", false), "requested field: (4) value");

  // With the reserved pair in between, and a first pair that is not the manufacturer: no target.
  Bytes withReserved = Request(65280, 4, {1, 0x27, 0x01, 2, 0, 3, 4, 4, 77});
  TN2kMsgData d2 = MsgData(withReserved);
  TPGNHeaderPtr h2 = SelectGroupFunctionHeader(&d2);
  // Four complete pairs give 5 + 4 * 2 = 13 fields, so the reserved pair takes its place like the
  // others and does not stop the search for the target.
  EXPECT_EQ(h2->GetFieldCount(&d2), 13);
  EXPECT_EQ(h2->GetValue(&d2, 13), 77);
  Bytes wrongOrder = Request(65280, 3, {3, 4, 1, 0x27, 0x01});
  TN2kMsgData d3 = MsgData(wrongOrder);
  TPGNHeaderPtr h3 = SelectGroupFunctionHeader(&d3);
  EXPECT_EQ(h3->GetFieldCount(&d3), 5 + 1 + 1);  // the refused field-number field and one plain number
}

// The first pairs select and the later ones are parameters, each group with its own count byte. A
// reply carries parameter values, so one pair of each kind gives 5 + 2 + 2 = 9 fields; a read
// carries only numbers, so its two parameters also give 5 + 2 + 2.
TEST_F(PGNDatabaseTest, ReadAndWriteFieldsAppendSelectionAndParameterPairs) {
  // Unique ID, 1 selection pair (field 1 = 9), 1 parameter pair.
  Bytes reply = GroupFunction(4, 127250, {0x55, 1, 1, 1, 9, 3, 0x02, 0x01});
  TN2kMsgData d = MsgData(reply);
  TPGNHeaderPtr h = SelectGroupFunctionHeader(&d);
  EXPECT_EQ(h->Description, "NMEA read fields reply group function");
  EXPECT_THAT(FieldNames(*h, d),
              ElementsAre("group function code", "PGN fields to be read", "unique ID", "number of selection pairs",
                          "number of parameter pairs to be read", "selection field", "SID", "field read", "deviation"));
  EXPECT_DOUBLE_EQ(h->GetValue(&d, 9), 0x0102 * 0.0001);

  // Reading names the parameters without values.
  Bytes read = GroupFunction(3, 127250, {0x55, 1, 2, 1, 9, 3, 4});
  TN2kMsgData dr = MsgData(read);
  TPGNHeaderPtr hr = SelectGroupFunctionHeader(&dr);
  EXPECT_THAT(FieldNames(*hr, dr), ElementsAre("group function code", "PGN fields to be read", "unique ID",
                                               "number of selection pairs", "number of parameter pairs to be read",
                                               "selection field", "SID", "field to be read", "field to be read"));
  EXPECT_EQ(hr->GetFieldParsedData(&dr, 9, "\n", false), "field to be read: (4) variation");

  // No selection pairs: the shared form.
  Bytes none = GroupFunction(5, 127250, {0x55, 0, 1, 3, 0, 0});
  TN2kMsgData dn = MsgData(none);
  // The parameter count is 1 here, yet a selection count of 0 alone is enough to get the shared
  // form.
  EXPECT_EQ(SelectGroupFunctionHeader(&dn).get(), GroupFunctionHeaders.WriteFields.Standard);
}

// Each function code has its own form and names its pairs its own way; only a read names its parameters
// without their values.
TEST_F(PGNDatabaseTest, EveryFunctionCodeNamesItsPairs) {
  // In the command case 0xF2 holds priority 2 in the low half and the reserved bits in the high
  // half. In the read case the last field is the field number itself, so the expected value is 3
  // and not a deviation.
  struct Case {
    Bytes bytes;
    const char* form;
    std::vector<std::string> pairs;  // the names of the fields after the form's own
    double last;                     // the last field's value
  };
  const double deviation = 0x0102 * 0.0001;
  const Case cases[] = {
      {Request(127250, 1, {3, 0x02, 0x01}), "NMEA request group function", {"requested field", "deviation"}, deviation},
      {GroupFunction(1, 127250, {0xF2, 1, 3, 0x02, 0x01}),
       "NMEA command group function",
       {"commanded field", "deviation"},
       deviation},
      {GroupFunction(3, 127250, {0x55, 1, 1, 1, 9, 3}),
       "NMEA read fields group function",
       {"selection field", "SID", "field to be read"},
       3},
      {GroupFunction(4, 127250, {0x55, 1, 1, 1, 9, 3, 0x02, 0x01}),
       "NMEA read fields reply group function",
       {"selection field", "SID", "field read", "deviation"},
       deviation},
      {GroupFunction(5, 127250, {0x55, 1, 1, 1, 9, 3, 0x02, 0x01}),
       "NMEA write fields group function",
       {"selection field", "SID", "field to be write", "deviation"},
       deviation},
      {GroupFunction(6, 127250, {0x55, 1, 1, 1, 9, 3, 0x02, 0x01}),
       "NMEA write fields reply group function",
       {"selection field", "SID", "field wrote", "deviation"},
       deviation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    TN2kMsgData d = MsgData(c.bytes);
    TPGNHeaderPtr h = SelectGroupFunctionHeader(&d);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Description, c.form);
    const std::vector<std::string> names = FieldNames(*h, d);
    ASSERT_GE(names.size(), c.pairs.size());
    // Only the tail is compared, because the forms have different numbers of fixed fields in front
    // of their pairs.
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(c.pairs.size()), names.end()),
              c.pairs);
    EXPECT_DOUBLE_EQ(h->GetValue(&d, static_cast<uint32_t>(names.size())), c.last);
  }
}

// The word 0x8127 holds manufacturer 295 in its low 11 bits and industry 4 in its top three. The
// same two bytes appear again as the value of the selection pair, and field 10 must still read
// 295, so bits above the field's width are cut off. Eight fixed fields plus two pairs make 12.
TEST_F(PGNDatabaseTest, ReadFieldsOfAProprietaryPGNUseTheManufacturerForm) {
  Bytes bytes = GroupFunction(6, 65280, {0x27, 0x81, 0x55, 1, 1, 1, 0x27, 0x81, 4, 5});
  TN2kMsgData d = MsgData(bytes);
  TPGNHeaderPtr h = SelectGroupFunctionHeader(&d);
  EXPECT_EQ(h->Description, "NMEA write fields reply group function");
  EXPECT_EQ(h->GetFieldCount(&d), 8 + 4);
  EXPECT_EQ(h->GetValue(&d, 10), MfgCZone);
  EXPECT_EQ(h->GetValue(&d, 12), 5);
  EXPECT_EQ(h->GetFieldParsedData(&d, 11, "\n", false), "field wrote: (4) value");
}

// An acknowledgement repeats its last field instead of carrying pairs, so the shared form is
// enough. The count 2 gives 5 + 2 = 7 fields, and 0x21 holds code 1 in the low half and code 2,
// field 7, in the high half. Code 9 has no form and gets the generic one.
TEST_F(PGNDatabaseTest, OtherFunctionCodesUseSharedForms) {
  Bytes ack = GroupFunction(2, 127250, {0, 2, 0x21});
  TN2kMsgData d = MsgData(ack);
  TPGNHeaderPtr h = SelectGroupFunctionHeader(&d);
  EXPECT_EQ(h.get(), GroupFunctionHeaders.Acknowledge);
  EXPECT_EQ(h->GetFieldCount(&d), 7);
  EXPECT_EQ(h->GetAsUInt(&d, 7), 2u);
  Bytes other = GroupFunction(9, 127250, {});
  TN2kMsgData d2 = MsgData(other);
  EXPECT_EQ(SelectGroupFunctionHeader(&d2).get(), GroupFunctionHeaders.Generic);
}

}  // namespace
}  // namespace pgn_database_test
}  // namespace tidewell
