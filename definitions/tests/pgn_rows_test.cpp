/*
 * Checks how TPGNTableBuilder turns compile-time rows into definitions. PGNField() describes a
 * field, PGNRow() ties an array of such rows to a PGN, and Build() picks the field class, codec,
 * flags and enumeration table before adding the fields in order. A builder also holds the fields
 * shared by name and keeps the process-wide field index check switched on while it exists. Build()
 * hands the definition to the caller, whereas Register() and Keep() return a plain pointer, and
 * only Register() makes the definition findable in the database.
 */
#include "definitions/pgn_rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "definitions/n2k_enum_tables.h"

namespace tidewell {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;
using FC = TN2kFieldClass;
using CD = TN2kCodec;

// The enumeration descriptions are global data, so they are filled once for the whole suite,
// before its first test, and not for each test.
class PGNRows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FillEnumDescriptions(); }
};

// The widths add up to 8 + 16 + 16 + 3 + 5 = 48 bits, or 6 bytes. In the flag text the places
// stand for accepting a value, accepting a constant and being mandatory, and a dash switches that
// one off.
constexpr TPGNFieldRow WindRows[] = {
    PGNField(1, "SID", FC::UInt, 8, CD::UInt8, N2kKindSID, DT_Number, "---"),
    PGNField(2, "wind speed", FC::Double, 16, CD::DoubleUInt16, N2kKindScaled, DT_WindSpeed, "V-M").Res(0.01),
    PGNField(3, "wind angle", FC::Double, 16, CD::DoubleUInt16, N2kKindScaled, DT_Angle, "V-M").Res(0.0001),
    PGNField(4, "reference", FC::Enum, 3, CD::Enum8, N2kKindEnum, DT_Number, "VC-").Table("WindReferences"),
    PGNField(5, "reserved", FC::UInt, 5, CD::UInt8, N2kKindReserved, DT_Undefined, "---"),
};

// These rows exercise the optional settings that are chained onto a field. A text has 0 in the
// width column: with Bytes(4) it gets a fixed size, and with the variable text codec it takes its
// length from the message.
constexpr TPGNFieldRow MixedRows[] = {
    PGNField(1, "instance", FC::Hex, 16, CD::UInt16, N2kKindInstance, DT_Number, "VCM").Id().ReversePrint(),
    PGNField(2, "temperature", FC::Int, 8, CD::Int8, N2kKindNumber, DT_Temperature, "V--").Signed().Raw(DT_Number),
    PGNField(3, "date", FC::Date, 16, CD::UInt16, N2kKindNumber, DT_Date, "V-M"),
    PGNField(4, "NAME", FC::NAME, 64, CD::None, N2kKindNumber, DT_Number, "VCM"),
    PGNField(5, "model", FC::Str, 0, CD::FixedStr, N2kKindFixedText, DT_Text, "VCM").Bytes(4),
    PGNField(6, "factor", FC::DoubleOffset, 8, CD::DoubleUInt8, N2kKindScaled, DT_Number, "V--")
        .Res(0.5)
        .Offset(-1)
        .Unit("s")
        .Friendly("@"),
    PGNField(7, "note", FC::Str, 0, CD::VarStr, N2kKindVarText, DT_Text, "VCM"),
};

TEST_F(PGNRows, RowsBecomeDefinitionsWithTheirFieldsAndCodecs) {
  TPGNTableBuilder b;
  auto h = b.Build(PGNRow(130306, "wind data", 2, 100, 6, WindRows).Friendly("wind %ID1%"));
  EXPECT_EQ(h->PGN, 130306u);
  EXPECT_EQ(h->Description, "wind data");
  EXPECT_EQ(h->FriendlyName, "wind %ID1%");
  EXPECT_EQ(h->Priority, 2);
  EXPECT_EQ(h->DefaultPeriod, 100u);
  EXPECT_EQ(h->DataLength, 6);
  EXPECT_EQ(h->GetFixedFieldCount(), 5);
  // The reserved field starts after 8 + 16 + 16 + 3 = 43 bits.
  EXPECT_EQ(h->Fields()[4].BitOffset, 43u);  // after the 3-bit reference
  const auto* reference = dynamic_cast<const TN2kPGNEnumField*>(h->GetFieldObject(4));
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->ExtData.Enum, WindReferences);
  EXPECT_EQ(reference->Reader, &ReadBufEnum8);
  EXPECT_EQ(reference->Writer, &WriteBufEnum8);
  const auto* speed = dynamic_cast<const TN2kPGNDoubleField*>(h->GetFieldObject(2));
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(speed->Resolution, 0.01);
  EXPECT_EQ(speed->Writer, &WriteBufDoubleUInt16);
  EXPECT_TRUE(speed->Flags.AcceptValue);
  EXPECT_FALSE(speed->Flags.AcceptConst);
  EXPECT_TRUE(speed->Flags.Mandatory);
  EXPECT_EQ(speed->RawDataType, DT_WindSpeed);

  // The speed bytes 0x10, 0x27 are read low byte first as 0x2710 = 10000, and 10000 * 0.01 gives
  // 100. The message data starts at byte 0 because there is no header here.
  const Bytes bytes{7, 0x10, 0x27, 0, 0, 2};
  const TN2kMsgData d(bytes, 0, 6);
  EXPECT_DOUBLE_EQ(h->GetValue(&d, 2), 100.0);
  EXPECT_EQ(h->GetValue(&d, 4), 2);
}

TEST_F(PGNRows, EveryFieldClassAndItsColumns) {
  TPGNTableBuilder b;
  auto h = b.Build(PGNRow(130900, "mixed", 6, N2kUInt32NA, 20, MixedRows));
  const auto* hex = dynamic_cast<const TN2kPGNHexField*>(h->GetFieldObject(1));
  ASSERT_NE(hex, nullptr);
  EXPECT_TRUE(hex->ReversePrint);
  EXPECT_EQ(h->SourceIdentifier1, 1);
  // Field 1 is named as source identifier by Id() and as instance field by its kind, so one row
  // sets both.
  EXPECT_EQ(h->InstanceField, 1);
  const auto* temperature = dynamic_cast<const TN2kPGNIntField*>(h->GetFieldObject(2));
  ASSERT_NE(temperature, nullptr);
  EXPECT_TRUE(temperature->Signed);
  EXPECT_EQ(temperature->DataType, DT_Temperature);
  // Raw() changes only the raw data type. Without it the raw type follows the data type, as the
  // wind speed field shows.
  EXPECT_EQ(temperature->RawDataType, DT_Number);
  EXPECT_NE(dynamic_cast<const TN2kPGNDateField*>(h->GetFieldObject(3)), nullptr);
  EXPECT_NE(dynamic_cast<const TN2kPGNNAMEField*>(h->GetFieldObject(4)), nullptr);
  // Bytes(4) also sets the bit length, 4 * 8 = 32, although the width column of the row is 0.
  EXPECT_EQ(h->GetFieldObject(5)->ByteLen, 4);
  EXPECT_EQ(h->GetFieldObject(5)->BitLength, 32);
  const auto* factor = dynamic_cast<const TN2kPGNDoubleOffsetField*>(h->GetFieldObject(6));
  ASSERT_NE(factor, nullptr);
  EXPECT_EQ(factor->FOffset, -1);
  EXPECT_EQ(factor->PreferredUnit, "s");
  EXPECT_EQ(factor->FriendlyName, "@");
  EXPECT_TRUE(h->GetFieldObject(7)->IsVariableLength());
  EXPECT_EQ(h->FirstVarLenField, 7);
}

TEST_F(PGNRows, SharedFieldsAreOneObject) {
  TPGNTableBuilder b;
  // The shared field has to exist before a row refers to it by name, because an unknown name makes
  // Build() throw.
  b.CreateField(PGNField(1, "manufacturer code", FC::Enum, 11, CD::UInt16, N2kKindEnum, DT_Number, "VCM")
                    .Table("ManufacturerCodes")
                    .ShareAs("ManufacturerCode"),
                0);
  constexpr TPGNFieldRow rows[] = {SharedPGNField("ManufacturerCode"),
                                   PGNField(2, "x", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "---")};
  auto first = b.Build(PGNRow(65300, "a", 7, N2kUInt32NA, 8, rows).Proprietary(137));
  auto second = b.Build(PGNRow(65301, "b", 7, N2kUInt32NA, 8, rows).Proprietary(137).Hidden());
  EXPECT_EQ(first->Fields()[0].Field, second->Fields()[0].Field);
  EXPECT_EQ(first->Fields()[0].Field, b.NamedField("ManufacturerCode"));
  // The manufacturer number is combined with fixed upper bits: 0x9800 with 137 (0x89) gives
  // 0x9889.
  EXPECT_EQ(first->ProprietaryFilter, 0x9800 | 137);
  EXPECT_TRUE(second->HideFromList);
  // A name can be given only once. Replacing the field silently would leave earlier definitions
  // with a different object than later ones.
  EXPECT_THROW(b.AddNamedField("ManufacturerCode", first->Fields()[1].Field), EPGNDefinitionError);
}

TEST_F(PGNRows, GroupSettingsAreAssignedAndTheirSizesFixed) {
  constexpr TPGNFieldRow rows[] = {
      PGNField(1, "count", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
      PGNField(2, "a", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
      PGNField(3, "b", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
      PGNField(4, "trailer", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
  };
  TPGNTableBuilder b;
  // The arguments are count field, first field and group size. One field before the group and two
  // in it leave 4 - 1 - 2 = 1 trailing field.
  auto h = b.Build(PGNRow(130901, "grouped", 6, N2kUInt32NA, 8, rows).Group(1, 2, 2));
  EXPECT_EQ(h->RepeatingCountField, 1);
  EXPECT_EQ(h->FirstRepeatingField, 2);
  EXPECT_EQ(h->RepeatedFieldCount, 2);
  EXPECT_EQ(h->ExtraFieldCount, 1);
  // With the size left out, the group runs to the end of the list: fields 2 to 4, so three fields
  // and no trailer.
  auto open = b.Build(PGNRow(130902, "open", 6, N2kUInt32NA, 8, rows).Group(TPGNHeader::NoField, 2));
  EXPECT_EQ(open->RepeatedFieldCount, 3);
  EXPECT_EQ(open->ExtraFieldCount, 0);
  auto flat = b.Build(PGNRow(130903, "flat", 6, N2kUInt32NA, 8, rows));
  // Build() settles the sizes even without a group, so they are 0 here and not NoField.
  EXPECT_EQ(flat->RepeatedFieldCount, 0);
  EXPECT_EQ(flat->ExtraFieldCount, 0);
}

TEST_F(PGNRows, MistakesInRowsNameThePGNAndTheField) {
  struct Case {
    TPGNFieldRow row;
    const char* message;
  };
  // Each row has a single mistake, and the message must lead to the place in the table. A wrong
  // flag letter is quoted, while a flag text of the wrong length gets a message without it. Index
  // 2 is refused because it is the first field of its definition.
  const Case cases[] = {
      {PGNField(1, "x", FC::Enum, 8, CD::UInt8, N2kKindEnum, DT_Number, "VCM").Table("NoSuchTable"),
       "Unknown enumeration table \"NoSuchTable\" (PGN 130904, field 1)"},
      {PGNField(1, "x", FC::UInt, 8, CD::DoubleUInt8, N2kKindNumber, DT_Number, "VCM"),
       "Field class and codec do not match (PGN 130904, field 1)"},
      {PGNField(1, "x", FC::Double, 8, CD::UInt8, N2kKindScaled, DT_Number, "VCM"),
       "Field class and codec do not match (PGN 130904, field 1)"},
      {PGNField(1, "x", FC::NAME, 64, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
       "Field class and codec do not match (PGN 130904, field 1)"},
      {PGNField(1, "x", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VX-"),
       "Invalid field flags \"VX-\" (PGN 130904, field 1)"},
      {PGNField(1, "x", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VC"),
       "Invalid field flags (PGN 130904, field 1)"},
      {PGNField(2, "x", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "VCM"),
       "Invalid field index 2 for PGN 130904"},
      {SharedPGNField("Nothing"), "Unknown shared field \"Nothing\" for PGN 130904"},
  };
  // The same builder is used for all cases, so a failed Build() must not disturb the ones after
  // it.
  TPGNTableBuilder b;
  for (const Case& c : cases) {
    const TPGNFieldRow rows[] = {c.row};
    try {
      b.Build(PGNRow(130904, "wrong", 6, N2kUInt32NA, 8, rows));
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const EPGNDefinitionError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// The constructor switches the global check on and the destructor switches it off, so definitions
// built later at run time are not checked.
TEST_F(PGNRows, IndexCheckLastsAsLongAsTheBuilder) {
  EXPECT_FALSE(FieldIndexCheck());
  {
    TPGNTableBuilder b;
    EXPECT_TRUE(FieldIndexCheck());
  }
  EXPECT_FALSE(FieldIndexCheck());
}

TEST_F(PGNRows, RegisteredAndKeptDefinitions) {
  TPGNTableBuilder b;
  const TPGNHeader* registered = b.Register(PGNRow(65310, "maker", 7, N2kUInt32NA, 8, WindRows).Proprietary(1851));
  // The key is made of the PGN and the manufacturer number, so the lookup needs both and must give
  // the same object that Register() returned.
  EXPECT_EQ(FindPGNHeader(65310, 1851), registered);
  EXPECT_EQ(PGNDatabase().count(MakePGNKey(65310, 1851)), 1u);
  // Keep() also returns a static definition with all its fields, but a lookup by key does not find
  // it.
  const TPGNHeader* kept = b.Keep(PGNRow(130905, "kept", 6, N2kUInt32NA, 8, WindRows));
  EXPECT_EQ(FindRegisteredPGNHeader(MakePGNKey(130905, 0)), nullptr);
  EXPECT_TRUE(kept->StaticObject());
  EXPECT_EQ(kept->GetFixedFieldCount(), 5);
  // The database holds the program's definitions only, for the tests after this one in the process.
  UnregisterPGNHeader(MakePGNKey(65310, 1851));
}

}  // namespace
}  // namespace tidewell
