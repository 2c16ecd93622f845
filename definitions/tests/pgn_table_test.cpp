/*
 * Checks the compiled-in PGN table from three sides: the table rows against the definitions built
 * from them, those definitions against fixed counts, layouts and texts, and field decoding against
 * payloads packed bit by bit. The fixture prepares the data types and builds the database once for
 * the whole suite, and the tests then look headers up by PGN and manufacturer code and read them
 * through const pointers. Decoding tests fill a Payload, wrap its bytes in a Message and ask a
 * header for values or texts by field number, counted from 1. The last test writes the field lines
 * of generated messages in two independent ways and requires the same result from both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "definitions/compiled_enums.h"
#include "definitions/n2k_enum_tables.h"
#include "definitions/pgn_database.h"
#include "definitions/pgn_table.h"
#include "definitions/pgn_table_rows.h"
#include "definitions/tests/pgn_table_support.h"
#include "foundation/data_types.h"
#include "messages/message_text.h"
#include "messages/raw_message.h"

namespace tidewell {
namespace pgn_table_test {
namespace {

class PGNTable : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the suite, not before each test. The tests
  // therefore share one database, and a test that altered it would change what later tests see.
  // The data types are initialised before the table is built.
  static void SetUpTestSuite() {
    InitDataTypes();
    BuildPGNDatabase();
  }
};

using test::AllPGNDefinitions;
using test::CodecWidth;

// Gives more than a walk over PGNDatabase() would: the 181 registered definitions plus 17 that are
// reached only through the selectors and ProprietaryPGNHeader. The order is by PGN, then
// proprietary filter, then description.
std::vector<const TPGNHeader*> AllDefinitions() {
  return AllPGNDefinitions();
}

std::string Name(const TPGNHeader* h) {
  return test::DefinitionName(h);
}

// ---------------------------------------------------------------------------------------------------------
// The table as a whole

TEST_F(PGNTable, HoldsEveryDefinitionOfTheCatalogue) {
  // Field rows are summed for rows that are not copies, because a copy takes its fields from the
  // definition before it. The 198 rows split into 181 in registered slots and 17 kept outside the
  // database.
  size_t rows = 0, copies = 0, registered = 0, additions = 0;
  for (const auto section : PGNTableSections()) {
    for (const TPGNTableEntry& entry : section) {
      ++rows;
      if (entry.IsCopy) ++copies;
      if (IsRegisteredSlot(entry.Slot)) ++registered;
      if (!entry.IsCopy) additions += entry.Row.FieldRows.size();
    }
  }
  EXPECT_EQ(rows, 198u);
  EXPECT_EQ(copies, 37u);
  EXPECT_EQ(registered, 181u);
  EXPECT_EQ(additions, 1301u);

  EXPECT_EQ(PGNDatabase().size(), 181u);
  const std::vector<const TPGNHeader*> all = AllDefinitions();
  // The set drops repeated pointers, so a size of 198 proves that no definition is listed twice
  // and that no selector points at a header the database already holds.
  EXPECT_EQ(std::set<const TPGNHeader*>(all.begin(), all.end()).size(), 198u);
  for (const TPGNHeader* h : all) EXPECT_TRUE(h->StaticObject()) << Name(h);

  // 1,301 additions reuse shared objects 37 times; with the shared objects no definition lists and the
  // "requested field", the table made 1,279 field objects.
  std::set<const TN2kPGNField*> objects;
  // Fields are counted by address, so an object that serves several definitions counts once, and
  // copies add nothing because they point at the fields of their source.
  for (const TPGNHeader* h : all)
    for (uint16_t n = 1; n <= h->GetFixedFieldCount(); ++n) objects.insert(h->FieldEntry(n)->Field.get());
  // Named objects that a definition already lists are in the set by now and change nothing; only
  // those no definition uses raise the count.
  for (const std::string& name : NamedPGNFieldNames()) objects.insert(FindNamedPGNField(name).get());
  objects.insert(RequestedFieldRef.get());
  EXPECT_EQ(objects.size(), 1279u);
}

TEST_F(PGNTable, DefinitionsAreBuiltAsTheirRowsSay) {
  for (const auto section : PGNTableSections()) {
    // The latest row that is not a copy. It is reset for each section, so a copy must follow its
    // source within the same section, and the first row of a section cannot be a copy.
    const TPGNTableEntry* source = nullptr;
    for (const TPGNTableEntry& entry : section) {
      const TPGNRow& row = entry.Row;
      const TPGNHeader* h = nullptr;
      if (IsRegisteredSlot(entry.Slot)) {
        // The low 11 bits of the filter are the manufacturer code, which makes up the key together
        // with the PGN. A filter of 40052, for example, gives 40052 & 0x7FF = 1140.
        h = FindRegisteredPGNHeader(MakePGNKey(row.PGN, row.ProprietaryFilter & 0x7FF));
        // A copy with no filter of its own is looked up under the manufacturer code of its source.
        // Without this second lookup the key would carry code 0 and miss the copy of a proprietary
        // definition.
        if (entry.IsCopy && row.ProprietaryFilter == 0 && source)
          h = FindRegisteredPGNHeader(MakePGNKey(row.PGN, source->Row.ProprietaryFilter & 0x7FF));
        ASSERT_NE(h, nullptr) << row.PGN << " " << row.Description;
        EXPECT_EQ(h->Description, row.Description);
      }
      if (!entry.IsCopy) {
        source = &entry;
        // A definition outside the registered slots has no key to find it by, so its settings are
        // not compared here. It still becomes the source for the copies after it.
        if (!h) continue;
        EXPECT_EQ(h->GetFixedFieldCount(), row.FieldRows.size()) << Name(h);
        EXPECT_EQ(h->Priority, row.Priority) << Name(h);
        EXPECT_EQ(h->DefaultPeriod, row.DefaultPeriod) << Name(h);
        EXPECT_EQ(h->DataLength, row.DataLength) << Name(h);
        EXPECT_EQ(h->HideFromList, row.HideFromList) << Name(h);
        continue;
      }
      // A copy has the fields and settings of the definition before it, under its own PGN and texts.
      ASSERT_NE(source, nullptr);
      if (!h) continue;
      // A registered copy needs a registered source: the assertion after this lookup fails when
      // the source cannot be found by its key.
      const TPGNHeader* from =
          FindRegisteredPGNHeader(MakePGNKey(source->Row.PGN, source->Row.ProprietaryFilter & 0x7FF));
      ASSERT_NE(from, nullptr);
      EXPECT_EQ(h->PGN, row.PGN);
      EXPECT_EQ(h->Priority, from->Priority);
      EXPECT_EQ(h->DefaultPeriod, from->DefaultPeriod);
      EXPECT_EQ(h->DataLength, from->DataLength);
      EXPECT_EQ(h->HideFromList, from->HideFromList);
      EXPECT_EQ(h->DefFieldFriendlyName, from->DefFieldFriendlyName);
      ASSERT_EQ(h->GetFixedFieldCount(), from->GetFixedFieldCount());
      // This compares pointers, not contents: the copy has to hold the very same field objects as
      // its source, so a change to one of them shows in both definitions.
      for (uint16_t n = 1; n <= h->GetFixedFieldCount(); ++n)
        EXPECT_EQ(h->FieldEntry(n)->Field, from->FieldEntry(n)->Field) << Name(h) << " field " << n;
    }
  }
}

// Field numbers follow their places, positions follow the bit lengths, and every codec holds its field.
TEST_F(PGNTable, FieldsAreNumberedAndPlacedByTheirLengths) {
  for (const TPGNHeader* h : AllDefinitions()) {
    // The running sum of the bit lengths so far, which is where the next field has to start. In
    // PGN 130306 the first four fields take 8 + 16 + 16 + 3 bits, so the fifth starts at bit 43.
    uint32_t expected = 0;
    uint16_t instance = TPGNHeader::NoField;
    bool moving = false;  // past a variable-length text the definition's positions are nominal
    for (uint16_t n = 1; n <= h->GetFixedFieldCount(); ++n) {
      const TN2kPGNFieldInfo* e = h->FieldEntry(n);
      ASSERT_NE(e, nullptr) << Name(h) << " field " << n;
      const TN2kPGNField& f = *e->Field;
      // An object has a single FieldIndex, so this also limits sharing: a field object can serve
      // several definitions only if it stands at the same number in each of them.
      EXPECT_EQ(f.FieldIndex, n) << Name(h);
      EXPECT_EQ(e->BitOffset, expected) << Name(h) << " field " << n;
      expected += f.BitLength;

      const int width = CodecWidth(f);
      // CodecWidth gives -1 for a reader it does not know, and 0 for texts and NAMEs, whose width
      // follows the field. A new codec in the table has to be added to that helper before this
      // test passes.
      ASSERT_GE(width, 0) << Name(h) << " field " << n << ": no known codec";
      if (width > 0) {
        EXPECT_LE(f.BitLength, width) << Name(h) << " field " << n << " \"" << f.Description
                                      << "\" is wider than its codec";
      }
      if (dynamic_cast<const TN2kPGNDoubleField*>(&f)) {
        // Scaled readers read whole bytes from the field's first byte.
        EXPECT_EQ(f.BitLength, width) << Name(h) << " field " << n;
        // After a variable-length text the real start of a field depends on the message, so its
        // nominal offset says nothing about byte alignment there.
        if (!moving) {
          EXPECT_EQ(e->BitOffset % 8, 0u) << Name(h) << " field " << n;
        }
      }
      // Set after the checks on the current field, so only the fields behind the variable-length
      // one are excused from the alignment check.
      if (f.IsVariableLength()) moving = true;
      // The comparison works in both directions: a scaled kind must be a double field, and a
      // double field must be of the scaled kind. The text check below is built in the same way.
      EXPECT_EQ(f.iResolution == N2kKindScaled, dynamic_cast<const TN2kPGNDoubleField*>(&f) != nullptr) << Name(h);
      const bool text = f.iResolution == N2kKindFixedText || f.iResolution == N2kKindVarText;
      EXPECT_EQ(text, dynamic_cast<const TN2kPGNStrField*>(&f) != nullptr) << Name(h) << " field " << n;
      if (f.iResolution == N2kKindEnum || f.iResolution == N2kKindBitField) {
        EXPECT_NE(f.ExtData.Enum, nullptr) << Name(h) << " field " << n << " has no table";
      }
      if (f.iResolution == N2kKindInstance) instance = n;
    }
    // The last instance field is the definition's.
    EXPECT_EQ(h->InstanceField, instance) << Name(h);
  }
}

// The columns only a few field objects use, with the objects that use them.
TEST_F(PGNTable, RareColumnsAreWhereTheyBelong) {
  // Collected by address first, so that a field shared by several definitions appears once in the
  // lists below, however many definitions use it.
  std::set<const TN2kPGNField*> objects;
  for (const TPGNHeader* h : AllDefinitions())
    for (uint16_t n = 1; n <= h->GetFixedFieldCount(); ++n) objects.insert(h->FieldEntry(n)->Field.get());
  // Multisets keep equal names apart: if a second field object with the same description gained
  // one of these properties, the comparison would fail, where a plain set would hide it.
  std::multiset<std::string> rawDiffers, seconds, arcSeconds, reversePrint, offsets;
  for (const TN2kPGNField* f : objects) {
    const std::string name = f->Description;
    if (f->RawDataType != f->DataType) rawDiffers.insert(name);
    if (f->PreferredUnit == "s") seconds.insert(name);
    if (f->PreferredUnit == "\"") arcSeconds.insert(name);
    if (const auto* x = dynamic_cast<const TN2kPGNHexField*>(f); x && x->ReversePrint) reversePrint.insert(name);
    if (const auto* o = dynamic_cast<const TN2kPGNDoubleOffsetField*>(f))
      offsets.insert(name + " " + std::to_string(o->FOffset));
  }
  EXPECT_EQ(rawDiffers, (std::multiset<std::string>{"HDOP", "VDOP", "TDOP", "level", "1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(seconds.size(), 8u);
  EXPECT_EQ(arcSeconds, (std::multiset<std::string>{"latitude delta", "longitude delta"}));
  EXPECT_EQ(reversePrint, (std::multiset<std::string>{"id low", "id high"}));
  // std::to_string writes a double with six decimals, which is why the offsets appear as -1.000000
  // and 1.000000.
  EXPECT_EQ(offsets, (std::multiset<std::string>{"power factor -1.000000", "real power -2000000000.000000",
                                                 "apparent power -2000000000.000000", "peukert exponent 1.000000"}));
}

// Whether a codec reads two's complement; nothing for codecs without a signedness of their own.
std::optional<bool> CodecReadsSigned(TN2kCodec codec) {
  switch (codec) {
    case TN2kCodec::Int8:
    case TN2kCodec::Int16:
    case TN2kCodec::DoubleInt8:
    case TN2kCodec::DoubleInt16:
    case TN2kCodec::DoubleInt24:
    case TN2kCodec::DoubleInt32:
    case TN2kCodec::DoubleInt64:
      return true;
    case TN2kCodec::UInt8:
    case TN2kCodec::UInt16:
    case TN2kCodec::UInt24:
    case TN2kCodec::UInt32:
    case TN2kCodec::Enum8:
    case TN2kCodec::Enum16:
    case TN2kCodec::DoubleUInt8:
    case TN2kCodec::DoubleUInt16:
    case TN2kCodec::DoubleUInt24:
    case TN2kCodec::DoubleUInt32:
      return false;
    // The caller skips a codec that ends up here. A new integer codec has to join one of the two
    // lists above, or the signed flag of its rows goes unchecked.
    default:
      return std::nullopt;
  }
}

// The signed flag sets the range a command is checked against, the codec what the bytes mean: a field whose two
// disagree refuses values it can carry (negative deltas) or accepts ones it cannot (a negative distance).
TEST_F(PGNTable, SignedFlagMatchesTheCodec) {
  for (const auto section : PGNTableSections()) {
    for (const TPGNTableEntry& entry : section) {
      for (const TPGNFieldRow& row : entry.Row.FieldRows) {
        const std::optional<bool> codecSigned = CodecReadsSigned(row.Codec);
        // An empty optional means that the codec has no signedness to compare with, which is
        // different from a codec known to be unsigned, where the optional holds false.
        if (!codecSigned) continue;
        EXPECT_EQ(row.IsSigned, *codecSigned)
            << entry.Row.PGN << " " << entry.Row.Description << " field " << row.FieldIndex << " "
            << row.Description;
      }
    }
  }
}

// The range a commanded value is checked against: southern and western positions, negative position deltas and
// negative powers lie within it; a negative distance does not.
TEST_F(PGNTable, FieldRangesHoldTheValuesTheFieldCarries) {
  struct Case {
    uint32_t PGN;
    uint32_t Field;
    double Value;
    bool Within;
  };
  // Angles are in radians, so -0.5 for latitude is about 28.6 degrees south and -2.5 for longitude
  // about 143 degrees west. The two negative values for PGN 65007 lie one unit either side of
  // -2,000,000,000 and so pin down the lower end of its range.
  const Case cases[] = {
      {129029, 4, -0.5, true},          {129029, 4, 0.5, true},     {129029, 5, -2.5, true},
      {129029, 6, -12.5, true},         {129027, 3, -1e-6, true},   {129027, 4, -1e-6, true},
      {129027, 3, 1e-6, true},          {129284, 2, -1.0, false},   {129284, 2, 1000.0, true},
      {65007, 1, -1999999999.0, true},  {65007, 1, -2000000001.0, false},
      {65007, 1, 2000000000.0, true},   {127503, 12, -0.5, true},
  };
  for (const Case& c : cases) {
    const TPGNHeader* h = FindPGNHeader(c.PGN, 0);
    ASSERT_NE(h, nullptr) << c.PGN;
    // If the call below left both limits alone, the range would be the single value 0. Every
    // tested value differs from 0, so the cases expected to lie within would then fail.
    double lo = 0, hi = 0;
    h->GetFieldRange(c.Field, lo, hi);
    // Both limits belong to the range. Comparing the outcome with Within lets one check serve the
    // values that must be accepted and those that must be refused.
    EXPECT_EQ(c.Value >= lo && c.Value <= hi, c.Within)
        << Name(h) << " field " << c.Field << " range " << lo << " .. " << hi << " value " << c.Value;
  }
}

TEST_F(PGNTable, EveryTableAFieldNamesExists) {
  for (const auto section : PGNTableSections()) {
    for (const TPGNTableEntry& entry : section) {
      for (const TPGNFieldRow& row : entry.Row.FieldRows) {
        // A null TableName marks a field that reads its value without a table of descriptions.
        if (!row.TableName) continue;
        const std::string name = row.TableName;
        // The PGN descriptions are reached through their own accessor, so this one name is
        // resolved here instead of through the lookup of compiled enums.
        const TN2kEnumDescriptions* table =
            name == "PGNDescriptions" ? &PGNDescriptions() : FindCompiledEnumDescriptions(name);
        EXPECT_NE(table, nullptr) << entry.Row.PGN << " field " << row.FieldIndex << " names " << name;
        const TPGNHeader* h = FindRegisteredPGNHeader(MakePGNKey(entry.Row.PGN, entry.Row.ProprietaryFilter & 0x7FF));
        // Several forms can share a PGN and manufacturer code while only one of them is registered
        // under that key, as with the transport protocol messages. The description tells whether
        // the header found was built from this row; if not, its fields may differ and are not
        // compared.
        if (h && h->Description == entry.Row.Description) {
          EXPECT_EQ(h->FieldEntry(row.FieldIndex)->Field->ExtData.Enum, table)
              << Name(h) << " field " << row.FieldIndex;
        }
      }
    }
  }
}

TEST_F(PGNTable, RepeatingGroupsLieInsideTheirDefinitions) {
  for (const TPGNHeader* h : AllDefinitions()) {
    // Without a repeating group there must be no count field either, since there would be nothing
    // for it to count.
    if (h->FirstRepeatingField == TPGNHeader::NoField) {
      EXPECT_EQ(h->RepeatingCountField, TPGNHeader::NoField) << Name(h);
      continue;
    }
    EXPECT_LE(h->FirstRepeatingField, h->GetFixedFieldCount()) << Name(h);
    if (h->RepeatingCountField != TPGNHeader::NoField) {
      // The count has to stand before the group it counts, because the number of repetitions must
      // be known before the fields behind it can be located.
      EXPECT_LT(h->RepeatingCountField, h->FirstRepeatingField) << Name(h);
      EXPECT_TRUE(h->FieldEntry(h->RepeatingCountField)->Field->IsInteger()) << Name(h);
    }
    EXPECT_GE(h->RepeatedFieldCount, 1u) << Name(h);
    // The fields before the group, one repetition of it and the extra fields make up the whole
    // definition. PGN 127503 has two fields before a group of ten and no extra ones: 3 - 1 + 10 +
    // 0 = 12.
    EXPECT_EQ(h->FirstRepeatingField - 1 + h->RepeatedFieldCount + h->ExtraFieldCount, h->GetFixedFieldCount())
        << Name(h);
  }
  const TPGNHeader* group = FindPGNHeader(130571, 0);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->RepeatedFieldCount, 3u);
  EXPECT_EQ(group->ExtraFieldCount, 1u);
}

// ---------------------------------------------------------------------------------------------------------
// Shared objects, copies, proprietary definitions and the companions of the database

TEST_F(PGNTable, SharedFieldObjectsServeSeveralDefinitions) {
  const auto mfg = FindNamedPGNField("ManufacturerCode");
  const auto reserved = FindNamedPGNField("ProprietaryReserved");
  const auto industry = FindNamedPGNField("IndustryCode");
  ASSERT_TRUE(mfg && reserved && industry);
  EXPECT_EQ(mfg->Description, "manufacturer code");
  EXPECT_EQ(mfg->BitLength, 11u);
  EXPECT_EQ(industry->ExtData.Enum, IndustryGroups);

  struct Case {
    uint32_t PGN;
    uint16_t Mfg;
    bool Shared;
  };
  // Sharing is not the same for a whole manufacturer: code 981 uses the shared opening fields in
  // PGN 65501 but has objects of its own in PGN 65500. The descriptions of those fields are the
  // same either way.
  const Case cases[] = {{65359, 1851, true}, {65360, 1851, true}, {65379, 1851, true}, {65384, 1851, true},
                        {130823, 137, true}, {65500, 981, false}, {65501, 981, true},  {131050, 981, true},
                        {131051, 981, true}, {131052, 981, true}, {131070, 981, true}, {65501, 1140, true},
                        {65280, 295, false}, {130816, 295, false}};
  for (const Case& c : cases) {
    const TPGNHeader* h = FindRegisteredPGNHeader(MakePGNKey(c.PGN, c.Mfg));
    ASSERT_NE(h, nullptr) << c.PGN << "/" << c.Mfg;
    // Comparing the result with c.Shared also tests the opposite case: where Shared is false, the
    // definition must hold a field object of its own, not the named one.
    EXPECT_EQ(h->FieldEntry(1)->Field == mfg, c.Shared) << Name(h);
    EXPECT_EQ(h->FieldEntry(2)->Field == reserved, c.Shared) << Name(h);
    EXPECT_EQ(h->FieldEntry(3)->Field == industry, c.Shared) << Name(h);
    EXPECT_EQ(h->FieldEntry(1)->Field->Description, "manufacturer code");
    EXPECT_EQ(h->FieldEntry(3)->Field->Description, "industry code");
  }

  EXPECT_EQ(FindPGNHeader(59904, 0)->FieldEntry(1)->Field, FindNamedPGNField("PGN"));
  const auto connection = FindNamedPGNField("ConnectionFunctionCode");
  ASSERT_TRUE(connection);
  // All six forms start with the same field object, so the first field of a message reads alike
  // through each of them, before it is known which form applies.
  for (const TPGNHeader* h : {TPConnectionHeaders.Generic, TPConnectionHeaders.RTS, TPConnectionHeaders.CTS,
                              TPConnectionHeaders.EOM, TPConnectionHeaders.BAM, TPConnectionHeaders.Abort}) {
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->FieldEntry(1)->Field, connection) << Name(h);
  }
  for (const char* name : {"Voltage_0.01", "Current_0.1", "Temperature_0.01", "Date", "Time", "LatitudeHighRes",
                           "LongitudeHighRes", "Latitude", "Longitude"})
    EXPECT_NE(FindNamedPGNField(name), nullptr) << name;
  EXPECT_EQ(FindNamedPGNField("LatitudeHighRes")->BitLength, 64u);
  // An unknown name yields null instead of an exception, so callers have to test the result.
  EXPECT_EQ(FindNamedPGNField("nothing"), nullptr);
}

TEST_F(PGNTable, QuaylineDefinitionsAreCopiesOfTheKobeltOnes) {
  int pairs = 0;
  for (const auto& [key, h] : PGNDatabase()) {
    if ((h->ProprietaryFilter & 0x7FF) != 981) continue;
    ++pairs;
    // The copy is registered under the same PGN with manufacturer code 1140 in place of 981, which
    // gives it a key of its own in the database.
    const TPGNHeader* copy = FindRegisteredPGNHeader(MakePGNKey(h->PGN, 1140));
    ASSERT_NE(copy, nullptr) << Name(h.get());
    // 40052 is 0x9C74. Its low 11 bits are 0x474 = 1140, bits 11 and 12 are ones, and the top
    // three bits hold industry group 4.
    EXPECT_EQ(copy->ProprietaryFilter, 40052u);
    EXPECT_TRUE(copy->HideFromList);
    // Replaces every occurrence, starting the search from the front each time. The loop ends
    // because the new word does not contain the one searched for.
    auto replaced = [](std::string s) {
      for (size_t at; (at = s.find("Kobelt")) != std::string::npos;) s.replace(at, 6, "Quayline");
      return s;
    };
    EXPECT_EQ(copy->Description, replaced(h->Description));
    EXPECT_EQ(copy->FriendlyName, replaced(h->FriendlyName));
    for (uint16_t n = 1; n <= h->GetFixedFieldCount(); ++n)
      EXPECT_EQ(copy->FieldEntry(n)->Field, h->FieldEntry(n)->Field);
  }
  // Without this count the test would also pass if the database held no definition with code 981,
  // since the loop would then check nothing.
  EXPECT_EQ(pairs, 6);
}

TEST_F(PGNTable, ProprietaryMessagesResolveByTheirManufacturerCode) {
  // A PGN 65500 message: the first two data bytes carry the manufacturer code (11 bits), then the reserved
  // bits and industry group 4.
  struct Case {
    uint16_t Mfg;
    const char* Description;
  };
  const Case cases[] = {{1140, "analog input value (Quayline)"},
                        {981, "analog input value (Kobelt)"},
                        {1851, "proprietary message"},
                        {0, "proprietary message"}};
  for (const Case& c : cases) {
    // 0x9800 sets the two reserved bits, 11 and 12, and puts 4 into the top three bits. With code
    // 1140 (0x474) the result is 0x9C74, which goes out low byte first as 0x74, 0x9C.
    const uint16_t opening = static_cast<uint16_t>(c.Mfg | 0x9800);
    const std::vector<uint8_t> bytes = {
        static_cast<uint8_t>(opening), static_cast<uint8_t>(opening >> 8), 1, 2, 3, 4, 5, 6};
    TN2kMsgData data(bytes, 0, static_cast<uint32_t>(bytes.size()));
    // The manufacturer code has to be known before the definition can be chosen, so it is read
    // through the generic proprietary header. The lookup below then uses it, and a code without a
    // definition for this PGN, such as 1851 or 0, ends at the generic text.
    const uint32_t mfg = ProprietaryPGNHeader->GetAsUInt(&data, 1);
    EXPECT_EQ(mfg, c.Mfg);
    EXPECT_EQ(ProprietaryPGNHeader->GetAsUInt(&data, 3), 4u);
    const TPGNHeader* h = FindPGNHeader(65500, static_cast<uint16_t>(mfg));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Description, c.Description) << c.Mfg;
  }
  EXPECT_EQ(ProprietaryPGNHeader->PGN, 0u);
  EXPECT_EQ(ProprietaryPGNHeader->FriendlyName, "proprietary message");
  EXPECT_EQ(ProprietaryPGNHeader->DefFieldFriendlyName, "%Name% %PGNFriendlyName%");
  // The generic proprietary header has PGN 0 but is not registered, so key 0 must stay unused.
  EXPECT_EQ(FindRegisteredPGNHeader(0), nullptr);
}

TEST_F(PGNTable, DescriptionsHoldEveryKeyOfTheDatabase) {
  TN2kPGNEnumDescriptions& d = PGNDescriptions();
  // An equal count, together with the loop below, shows that the descriptions follow the database:
  // each key is found there with the text of its definition.
  EXPECT_EQ(d.Count(), PGNDatabase().size());
  for (const auto& [key, h] : PGNDatabase()) EXPECT_EQ(d.Description(key), h->Description);
  // With manufacturer code 0 the key is the plain PGN, so a standard definition can be looked up
  // by its number alone.
  EXPECT_EQ(d.Description(127250), "heading");
  EXPECT_EQ(d.Description(MakePGNKey(131052, 1140)), "smartbus sensor value (Quayline)");
  EXPECT_EQ(d.Description(65359), "proprietary");  // the Raymarine definition is keyed with its code
  // A key without an entry gives this text and does not fail.
  EXPECT_EQ(d.Description(1), "unknown");
  EXPECT_EQ(d.Description(1000000), "Fastpacket frame error message");
}

TEST_F(PGNTable, SelectorsHaveTheirForms) {
  const std::string tp = "ISO transport protocol, connection management";
  EXPECT_EQ(TPConnectionHeaders.Generic->Description, tp);
  EXPECT_EQ(TPConnectionHeaders.RTS->Description, tp + " - RTS");
  EXPECT_EQ(TPConnectionHeaders.CTS->Description, tp + " - CTS");
  EXPECT_EQ(TPConnectionHeaders.EOM->Description, tp + " - EOM");
  EXPECT_EQ(TPConnectionHeaders.BAM->Description, tp + " - BAM");
  EXPECT_EQ(TPConnectionHeaders.Abort->Description, tp + " - Abort");
  EXPECT_EQ(TPConnectionHeaders.Abort->GetFixedFieldCount(), 3u);

  const TGroupFunctionHeaders& gf = GroupFunctionHeaders;
  // The generic form is the registered header for PGN 126208. The other forms are reached through
  // the selector structure, because one key can lead to only one definition.
  EXPECT_EQ(gf.Generic, FindPGNHeader(126208, 0));
  EXPECT_EQ(gf.Request->Description, "NMEA request group function");
  EXPECT_EQ(gf.Command->Description, "NMEA command group function");
  EXPECT_EQ(gf.Acknowledge->RepeatingCountField, 5u);
  EXPECT_EQ(gf.Acknowledge->FirstRepeatingField, 6u);
  struct Form {
    TGroupFunctionHeaders::TReadWriteForms forms;
    const char* Description;
  };
  for (const Form& f : {Form{gf.ReadFields, "NMEA read fields group function"},
                        Form{gf.ReadFieldsReply, "NMEA read fields reply group function"},
                        Form{gf.WriteFields, "NMEA write fields group function"},
                        Form{gf.WriteFieldsReply, "NMEA write fields reply group function"}}) {
    ASSERT_TRUE(f.forms.Standard && f.forms.Proprietary) << f.Description;
    EXPECT_EQ(f.forms.Standard->Description, f.Description);
    EXPECT_EQ(f.forms.Proprietary->Description, f.Description);
    EXPECT_EQ(f.forms.Standard->GetFixedFieldCount(), 5u);
    // The proprietary form has three fields more than the standard one, so field numbers taken
    // from one form do not carry over to the other.
    EXPECT_EQ(f.forms.Proprietary->GetFixedFieldCount(), 8u);
    // The fifth field is one shared object in all four standard forms, not four equal ones.
    EXPECT_EQ(f.forms.Standard->FieldEntry(5)->Field, gf.ReadFields.Standard->FieldEntry(5)->Field);
  }

  ASSERT_TRUE(RequestedFieldRef);
  // Field numbers in a definition start at 1, so index 0 matches no place in a definition.
  EXPECT_EQ(RequestedFieldRef->FieldIndex, 0u);
  EXPECT_EQ(RequestedFieldRef->Description, "requested field");
  EXPECT_EQ(RequestedFieldRef->BitLength, 8u);
  EXPECT_EQ(RequestedFieldRef->iResolution, N2kKindFieldRef);
  EXPECT_EQ(RequestedFieldRef->ExtData.Header, ProprietaryPGNHeader);
}

TEST_F(PGNTable, BuildingTwiceChangesNothing) {
  const size_t before = PGNDatabase().size();
  const TPGNHeader* heading = FindPGNHeader(127250, 0);
  BuildPGNDatabase();
  EXPECT_EQ(PGNDatabase().size(), before);
  // The same address, and not just an equal definition, shows that a second build leaves the
  // existing objects in place. Pointers taken before it, such as those in the selectors, therefore
  // stay usable.
  EXPECT_EQ(FindPGNHeader(127250, 0), heading);
}

// ---------------------------------------------------------------------------------------------------------
// Decoding, field by field

// Builds a payload bit by bit, least significant bit first.
class Payload {
 public:
  explicit Payload(size_t bytes, uint8_t fill = 0) : FBytes(bytes, fill) {}
  // Writes zeros as well as ones and leaves the neighbouring bits alone, so fields can be put in
  // any order and over a filled buffer. Put(40, 3, 2) on bytes of 0xFF clears bits 0 and 2 of byte
  // 5, sets bit 1, and leaves 0xFA.
  Payload& Put(uint32_t bit, uint32_t len, uint64_t value) {
    for (uint32_t i = 0; i < len; ++i) {
      const uint32_t b = bit + i;
      // Writing past the end grows the payload. The added bytes start as 0xFF, so the bits that
      // Put does not reach in them stay ones, whatever fill the constructor was given.
      if (b / 8 >= FBytes.size()) FBytes.resize(b / 8 + 1, 0xFF);
      const uint8_t mask = static_cast<uint8_t>(1u << (b % 8));
      // Shifting a 64-bit value by 64 or more is undefined in C++, so bits from 64 on are written
      // as zeros. This is what allows a call such as Put(288, 256, 0) to clear a whole 32-byte
      // text.
      if (i < 64 && ((value >> i) & 1))
        FBytes[b / 8] |= mask;
      else
        FBytes[b / 8] &= static_cast<uint8_t>(~mask);
    }
    return *this;
  }
  // Writes the characters alone. Padding, an end mark or a length byte in front is up to the
  // caller.
  Payload& Text(uint32_t bit, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) Put(bit + 8 * static_cast<uint32_t>(i), 8, static_cast<uint8_t>(s[i]));
    return *this;
  }
  const std::vector<uint8_t>& Bytes() const { return FBytes; }

 private:
  std::vector<uint8_t> FBytes;
};

// One message's data over a payload that lives as long as it.
struct Message {
  explicit Message(std::vector<uint8_t> bytes)
      : Bytes(std::move(bytes)), Data(std::make_unique<TN2kMsgData>(Bytes, 0, static_cast<uint32_t>(Bytes.size()))) {}
  // Must stay declared before Data: members are initialised in the order of their declaration, and
  // Data is built over this vector, not over the constructor argument that was moved from.
  std::vector<uint8_t> Bytes;
  std::unique_ptr<TN2kMsgData> Data;
};

// Radians per degree. Positions are sent in degrees while the fields give radians, so the expected
// values are converted with this.
constexpr double kDeg = std::numbers::pi / 180;

TEST_F(PGNTable, DecodesHeading) {
  const TPGNHeader* h = FindPGNHeader(127250, 0);
  ASSERT_NE(h, nullptr);
  Payload p(8);
  // The raw counts stand for 0.0001 rad: 31384 reads as 3.1384 and -100 as -0.01. 0x7FFF, the
  // largest signed 16-bit value, marks the variation as not available.
  p.Put(0, 8, 0x12).Put(8, 16, 31384).Put(24, 16, static_cast<uint16_t>(-100)).Put(40, 16, 0x7FFF);
  p.Put(56, 2, 1).Put(58, 6, 0x3F);
  Message m(p.Bytes());
  EXPECT_EQ(h->GetFieldCount(m.Data.get()), 6u);
  EXPECT_EQ(h->GetValue(m.Data.get(), 1), 0x12);
  EXPECT_NEAR(h->GetValue(m.Data.get(), 2), 3.1384, 1e-12);
  EXPECT_NEAR(h->GetValue(m.Data.get(), 3), -0.01, 1e-12);
  EXPECT_EQ(h->GetValue(m.Data.get(), 4), N2kDoubleNA);
  EXPECT_EQ(h->GetValue(m.Data.get(), 5), 1);
  EXPECT_EQ(h->GetAsStr(m.Data.get(), 5), "magnetic");
  // The first source identifier of this definition is the reference in field 5, whose value is 1,
  // and not the 0x12 in field 1.
  EXPECT_EQ(h->GetSourceIdentifier1Value(m.Data.get()), 1u);
  EXPECT_EQ(h->GetAsStr(m.Data.get(), 6), "reserved");
  EXPECT_EQ(h->FriendlyName, "%ID1% heading");
}

// Kelvin cannot be negative: the actual temperature is an unsigned count of 0.001 K like every other kelvin
// field, so a device's "no reading" (all ones) is not available rather than -273.15 degrees, and readings
// above 8,388.607 K stay positive.
TEST_F(PGNTable, TemperatureIsAnUnsignedKelvinCount) {
  const TPGNHeader* h = FindPGNHeader(130316, 0);
  ASSERT_NE(h, nullptr);
  struct Case {
    uint32_t raw;
    double expected;
  } cases[] = {
      {0xFFFFFF, N2kDoubleNA},          // no reading
      {0xFFFFFE, N2kDoubleOutOfRange},  // out of range
      {293150, 293.15},
      {9000000, 9000.0},  // read as a negative count before
      {0, 0},
  };
  for (const Case& c : cases) {
    Payload p(8);
    // The temperature is a 24-bit count at bit 24. A raw value of 9,000,000 lies above 8,388,607,
    // the largest signed 24-bit number, so a signed reader would turn it negative instead of
    // giving 9000 K.
    p.Put(0, 8, 1).Put(8, 8, 2).Put(16, 8, 0).Put(24, 24, c.raw).Put(48, 16, 0xFFFF);
    Message m(p.Bytes());
    EXPECT_NEAR(h->GetValue(m.Data.get(), 4), c.expected, 1e-9) << std::hex << c.raw;
  }
}

// Rode paid out and line speed are unsigned counts (0.1 m and 0.01 m/s), as windlasses send them: all ones is
// "no reading" rather than -0.1 m, and the upper half of the range stays positive.
TEST_F(PGNTable, WindlassRodeCountAndLineSpeedAreUnsigned) {
  const TPGNHeader* h = FindPGNHeader(128777, 0);
  ASSERT_NE(h, nullptr);
  struct Case {
    uint32_t raw;
    double count, speed;
  } cases[] = {
      {0xFFFF, N2kDoubleNA, N2kDoubleNA},                  // no reading
      {0xFFFE, N2kDoubleOutOfRange, N2kDoubleOutOfRange},  // out of range
      {0x7FFF, 3276.7, 327.67},                            // the signed reading's "no reading"
      {40000, 4000.0, 400.0},                              // read as a negative count before
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    Payload p(8);
    // The same raw count goes into both fields, at bit 24 for the rode and at bit 40 for the
    // speed. 40000 therefore has to read as 4000 m and as 400 m/s.
    p.Put(0, 8, 1).Put(8, 8, 2).Put(16, 8, 0xF0).Put(24, 16, c.raw).Put(40, 16, c.raw).Put(56, 8, 0xFF);
    Message m(p.Bytes());
    EXPECT_NEAR(h->GetValue(m.Data.get(), 6), c.count, 1e-9) << "count " << std::hex << c.raw;
    EXPECT_NEAR(h->GetValue(m.Data.get(), 7), c.speed, 1e-9) << "speed " << std::hex << c.raw;
  }
  // The top of the range a command is checked against is a value the field carries.
  for (uint32_t field : {6u, 7u}) {
    double lo = 0, hi = 0;
    ASSERT_TRUE(h->GetFieldRange(field, lo, hi)) << field;
    EXPECT_EQ(lo, 0) << field;
    const TN2kPGNField* f = h->GetFieldObject(field);
    ASSERT_NE(f, nullptr);
    // The limit is written and read back. If the upper limit fell on a count kept for "not
    // available" or "out of range", the value read would not be the one written. The position is
    // passed to both calls, so bit 24 serves for either field.
    std::vector<uint8_t> bytes(8, 0xFF);
    f->SetValue(hi, TN2kBytes(bytes.data(), bytes.size()), 24);
    EXPECT_NEAR(f->GetValue(TN2kConstBytes(bytes.data(), bytes.size()), 24), hi, 1e-6) << field << " up to " << hi;
  }
}

// An AC input with two lines: each line's values are named after the line of their own repetition, in the
// parsed lines and the HTML rows. The payload follows the published layout: instance, number of lines, then
// per line 2 bits line, 2 bits acceptability, 4 reserved, voltage (0.01 V), current (0.1 A), frequency
// (0.01 Hz), breaker size (0.1 A), real power (W, 32 bits), reactive power (VAR, 32 bits), power factor.
TEST_F(PGNTable, ACInputLineValuesAreNamedAfterTheirOwnLine) {
  const TPGNHeader* h = FindPGNHeader(127503, 0);
  ASSERT_NE(h, nullptr);
  // Two bytes before the group and 18 for each line, which makes 38 bytes in all.
  Payload p(2 + 2 * 18);
  p.Put(0, 8, 5).Put(8, 8, 2);
  struct Line {
    uint32_t line, voltage, current, frequency, breaker, real, reactive, factor;
  } lines[] = {{0, 23000, 100, 5000, 160, 2070, 1003, 90}, {1, 23100, 50, 6000, 250, 1155, 0, 100}};
  for (uint32_t r = 0; r < 2; ++r) {
    const Line& l = lines[r];
    // A line takes 18 bytes, or 144 bits, so the second one starts at bit 160 and its voltage at
    // bit 168. The raw 23100 there has to read as 231.0 V.
    const uint32_t at = 16 + 144 * r;
    p.Put(at, 2, l.line).Put(at + 2, 2, 1).Put(at + 4, 4, 0xF);
    p.Put(at + 8, 16, l.voltage).Put(at + 24, 16, l.current).Put(at + 40, 16, l.frequency).Put(at + 56, 16, l.breaker);
    p.Put(at + 72, 32, l.real).Put(at + 104, 32, l.reactive).Put(at + 136, 8, l.factor);
  }
  Message m(p.Bytes());
  const TN2kMsgData* d = m.Data.get();
  ASSERT_EQ(h->GetFieldCount(d), 22u);
  EXPECT_NEAR(h->GetValue(d, 16), 231.0, 1e-9);  // the second line's voltage, where the layout puts it
  // A line has ten fields: 3 to 12 belong to the first and 13 to 22 to the second, so field 16 is
  // the voltage of field 6 one repetition later. The 5 in the names is the instance put into the
  // first byte.
  struct Case {
    uint32_t field;
    const char* name;
  } cases[] = {
      {6, "AC input 5 line 1  voltage"},       {7, "AC input 5 line 1  current"},
      {8, "AC input 5 line 1  frequency"},     {10, "AC input 5 line 1  real power"},
      {16, "AC input 5 line 2  voltage"},      {17, "AC input 5 line 2  current"},
      {18, "AC input 5 line 2  frequency"},    {20, "AC input 5 line 2  real power"},
      {22, "AC input 5 line 2  power factor"},
  };
  for (const Case& c : cases) {
    // The value is taken from GetAsStr, so this check depends only on the name in front of it and
    // on how the two are joined.
    EXPECT_EQ(h->GetFieldParsedData(d, c.field, "\n", true), std::string(c.name) + ": " + h->GetAsStr(d, c.field))
        << c.field;
    // rfind with position 0 can match only at the very start, so this tests that the row begins
    // with the name cell, without fixing the markup that follows.
    EXPECT_EQ(h->GetFieldAsHtml(d, c.field, true).rfind(std::string("<td>") + c.name + "</td>", 0), 0u)
        << h->GetFieldAsHtml(d, c.field, true);
  }
  // Without a field of the group to start from, the number names the message's own field.
  EXPECT_EQ(h->ExpandTemplate("%Field:3%", d, h->GetFieldObject(16)), "line 1");
}

TEST_F(PGNTable, DecodesPositionWithTwoReferenceStations) {
  const TPGNHeader* h = FindPGNHeader(129029, 0);
  ASSERT_NE(h, nullptr);
  // 43 bytes up to and including the number of stations, then four bytes for each station: 4 bits
  // type, 12 bits identifier and 16 bits age.
  Payload p(43 + 2 * 4);
  // Latitude and longitude are counts of 1e-16 degree. Such large products are rounded when held
  // in a double, which is far below the tolerance of 1e-12 rad used below.
  const int64_t lat = static_cast<int64_t>(60.1234567 * 1e16), lon = static_cast<int64_t>(-24.5 * 1e16);
  p.Put(0, 8, 7).Put(8, 16, 19723).Put(24, 32, 432000000);  // 2024-01-01, 12:00:00
  p.Put(56, 64, static_cast<uint64_t>(lat)).Put(120, 64, static_cast<uint64_t>(lon));
  // Built as a signed 64-bit number first, so that the sign fills all 64 bits before the
  // conversion. At 1e-6 m per count this gives -12.345678 m.
  p.Put(184, 64, static_cast<uint64_t>(int64_t{-12345678}));  // altitude -12.345678 m
  p.Put(248, 4, 3).Put(252, 4, 2).Put(256, 2, 1).Put(258, 6, 0x3F).Put(264, 8, 11);
  p.Put(272, 16, 95).Put(288, 16, 180).Put(304, 32, static_cast<uint32_t>(-2550));
  // This count decides how many fields the message has: 15 up to here and three for each of the
  // two stations make the 21 expected below.
  p.Put(336, 8, 2);
  p.Put(344, 4, 0).Put(348, 12, 1023).Put(360, 16, 250);
  p.Put(376, 4, 2).Put(380, 12, 7).Put(392, 16, 0xFFFF);
  Message m(p.Bytes());
  TN2kMsgData* d = m.Data.get();
  ASSERT_EQ(h->GetFieldCount(d), 21u);
  EXPECT_EQ(h->GetValue(d, 2), 19723);  // 2024-01-01
  // The time is a count of 0.0001 s since midnight, so 432,000,000 gives 43,200 s, which is noon.
  EXPECT_DOUBLE_EQ(h->GetValue(d, 3), 43200);
  EXPECT_NEAR(h->GetValue(d, 4), 60.1234567 * kDeg, 1e-12);
  EXPECT_NEAR(h->GetValue(d, 5), -24.5 * kDeg, 1e-12);
  EXPECT_NEAR(h->GetValue(d, 6), -12.345678, 1e-9);
  EXPECT_EQ(h->GetAsStr(d, 7), "GPS+SBAS/WAAS");
  EXPECT_EQ(h->GetAsStr(d, 8), "DGNSS fix");
  EXPECT_EQ(h->GetAsStr(d, 9), "safe");
  EXPECT_EQ(h->GetValue(d, 11), 11);
  EXPECT_NEAR(h->GetValue(d, 12), 0.95, 1e-12);
  EXPECT_NEAR(h->GetValue(d, 13), 1.8, 1e-12);
  EXPECT_NEAR(h->GetValue(d, 14), -25.5, 1e-12);
  EXPECT_EQ(h->GetValue(d, 15), 2);
  EXPECT_EQ(h->GetAsStr(d, 16), "GPS");
  EXPECT_EQ(h->GetValue(d, 17), 1023);
  EXPECT_NEAR(h->GetValue(d, 18), 2.5, 1e-12);
  EXPECT_EQ(h->GetAsStr(d, 19), "GPS+GLONASS");
  EXPECT_EQ(h->GetValue(d, 20), 7);
  EXPECT_EQ(h->GetValue(d, 21), N2kDoubleNA);
  // Asking for a field behind the last repetition gives "not available" and does not throw.
  EXPECT_EQ(h->GetValue(d, 22), N2kDoubleNA);  // past the second station
}

TEST_F(PGNTable, DecodesProductInformation) {
  const TPGNHeader* h = FindPGNHeader(126996, 0);
  ASSERT_NE(h, nullptr);
  // Two 16-bit numbers, four texts of 32 bytes and two single bytes make 134 bytes. The 0xFF fill
  // doubles as the padding of the first text.
  Payload p(134, 0xFF);
  p.Put(0, 16, 2100).Put(16, 16, 1234);
  p.Text(32, "Tidewell simulator");                          // padded with 0xFF
  // The whole text is cleared before it is written, because the fill would otherwise leave 0xFF
  // behind the last character.
  p.Put(288, 256, 0).Text(288, "1.2.3.4");                   // padded with 0x00
  // "Model 2" takes 7 bytes from bit 544, so the zero lands at bit 600. What follows it must not
  // show up in the decoded text.
  p.Text(544, "Model 2").Put(600, 8, 0).Text(608, "stale");  // ends at the first 0x00
  // With no end mark in the field, reading has to stop at its width; one byte further it would
  // pick up the 2 of the next field.
  p.Text(800, "SN-0001234567890123456789ABCDEFG");           // all 32 bytes used
  p.Put(1056, 8, 2).Put(1064, 8, 3);
  Message m(p.Bytes());
  TN2kMsgData* d = m.Data.get();
  EXPECT_EQ(h->GetFieldCount(d), 8u);
  EXPECT_EQ(h->GetValue(d, 1), 2100);
  EXPECT_EQ(h->GetValue(d, 2), 1234);
  EXPECT_EQ(h->GetAsStr(d, 3), "Tidewell simulator");
  EXPECT_EQ(h->GetAsStr(d, 4), "1.2.3.4");
  EXPECT_EQ(h->GetAsStr(d, 5), "Model 2");
  EXPECT_EQ(h->GetAsStr(d, 6), "SN-0001234567890123456789ABCDEFG");
  EXPECT_EQ(h->GetFieldByteLen(d, 6), 32u);
  EXPECT_EQ(h->GetValue(d, 7), 2);
  EXPECT_EQ(h->GetValue(d, 8), 3);
}

TEST_F(PGNTable, DecodesAlertTextWithTwoVariableTexts) {
  const TPGNHeader* h = FindPGNHeader(126985, 0);
  ASSERT_NE(h, nullptr);
  Payload p(17);
  p.Put(0, 4, 2).Put(4, 4, 1).Put(8, 8, 1).Put(16, 8, 4).Put(24, 16, 101);
  p.Put(40, 64, 0x0123456789ABCDEFull).Put(104, 8, 1).Put(112, 8, 2).Put(120, 8, 3).Put(128, 8, 0);
  const std::string what = "Anchor drag", where = "Bow";
  // The length byte counts itself and the byte after it as well as the characters, hence the + 2.
  // For the 11 characters of "Anchor drag" it is 13.
  p.Put(136, 8, what.size() + 2).Put(144, 8, 1).Text(152, what);
  // The second text begins where the first one ends: 136 + 8 * 13 = bit 240. Its place depends on
  // the message, so it cannot be taken from the nominal offset in the definition.
  const uint32_t second = 136 + 8 * static_cast<uint32_t>(what.size() + 2);
  p.Put(second, 8, where.size() + 2).Put(second + 8, 8, 1).Text(second + 16, where);
  Message m(p.Bytes());
  TN2kMsgData* d = m.Data.get();
  EXPECT_EQ(h->GetFieldCount(d), 12u);
  EXPECT_EQ(h->GetAsStr(d, 6), "0123456789ABCDEF");
  EXPECT_EQ(h->GetValue(d, 9), 3);
  EXPECT_EQ(h->GetAsStr(d, 10), "English (US)");
  EXPECT_EQ(h->GetAsStr(d, 11), "Anchor drag");
  EXPECT_EQ(h->GetFieldByteLen(d, 11), what.size() + 2);
  EXPECT_EQ(h->GetAsStr(d, 12), "Bow");
  TResolvedField r;
  ASSERT_TRUE(h->ResolveField(d, 12, r));
  // ResolveField must follow the actual length of the first text to arrive at bit 240.
  EXPECT_EQ(r.Position, second);
}

TEST_F(PGNTable, DecodesWindWithItsReservedBitsAfterTheReference) {
  const TPGNHeader* h = FindPGNHeader(130306, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->FieldEntry(5)->BitOffset, 43u);
  EXPECT_EQ(h->FieldEntry(5)->Field->BitLength, 21u);
  Payload p(8, 0xFF);
  // The reference takes the low three bits of byte 5. The other 21 bits keep the ones of the fill
  // and therefore read as not available below.
  p.Put(0, 8, 3).Put(8, 16, 512).Put(24, 16, 15708).Put(40, 3, 2);
  Message m(p.Bytes());
  TN2kMsgData* d = m.Data.get();
  EXPECT_NEAR(h->GetValue(d, 2), 5.12, 1e-12);
  EXPECT_NEAR(h->GetValue(d, 3), 1.5708, 1e-12);
  EXPECT_EQ(h->GetAsStr(d, 4), "apparent");
  EXPECT_EQ(h->GetValue(d, 5), N2kDoubleNA);
  // A wind reference of 7 with the reserved bits cleared: the reference keeps its three bits.
  Payload q(8, 0xFF);
  // All 24 bits are cleared before the reference is put in, so byte 5 becomes 0x07. The reference
  // must come back as 7 although its three bits are all ones, and the reserved bits as 0.
  q.Put(40, 24, 0).Put(40, 3, 7);
  Message n(q.Bytes());
  EXPECT_EQ(h->GetValue(n.Data.get(), 4), 7);
  EXPECT_EQ(h->GetValue(n.Data.get(), 5), 0);
}

TEST_F(PGNTable, DecodesAPGNListToTheEndOfTheData) {
  const TPGNHeader* h = FindPGNHeader(126464, 0);
  ASSERT_NE(h, nullptr);
  // This message has no count field, so the number of PGNs follows from the data length: one byte
  // for the function and three groups of 3 bytes give four fields.
  Payload p(10);
  p.Put(0, 8, 0).Put(8, 24, 127250).Put(32, 24, 129029).Put(56, 24, 59904);
  Message m(p.Bytes());
  TN2kMsgData* d = m.Data.get();
  ASSERT_EQ(h->GetFieldCount(d), 4u);
  EXPECT_EQ(h->GetAsStr(d, 1), "transmit PGN list message");
  EXPECT_EQ(h->GetValue(d, 2), 127250);
  // A PGN inside the list reads as the description of its own definition, while GetValue gives the
  // number itself.
  EXPECT_EQ(h->GetAsStr(d, 3), "position data");
  EXPECT_EQ(h->GetValue(d, 4), 59904);
  EXPECT_EQ(h->GetAsStr(d, 4), "ISO request");
}

TEST_F(PGNTable, DecodesTheAddressClaimNAME) {
  const TPGNHeader* h = FindPGNHeader(60928, 0);
  ASSERT_NE(h, nullptr);
  Payload p(8);
  p.Put(0, 21, 0x12345).Put(21, 11, 1851).Put(32, 3, 5).Put(35, 5, 17).Put(40, 8, 130).Put(48, 1, 1);
  p.Put(49, 7, 25).Put(56, 4, 3).Put(60, 3, 4).Put(63, 1, 1);
  Message m(p.Bytes());
  TN2kMsgData* d = m.Data.get();
  // The reserved bits are ones: a 1-bit field of all ones reads as not available.
  const double expected[] = {0x12345, 1851, 5, 17, 130, N2kDoubleNA, 25, 3, 4, N2kDoubleNA};
  for (uint16_t n = 1; n <= 10; ++n) EXPECT_EQ(h->GetValue(d, n), expected[n - 1]) << "field " << n;
  EXPECT_EQ(h->GetAsStr(d, 2), ManufacturerCodes->Description(1851));
  // A function code has a meaning only together with a device class, so the text of field 5
  // depends on the 25 in field 7 of the same message.
  EXPECT_EQ(h->GetAsStr(d, 5), GetDeviceFunctionDescription(25, 130, "unknown"));
  EXPECT_EQ(h->GetAsStr(d, 7), DeviceClasses->Description(25));
  EXPECT_EQ(h->GetAsStr(d, 9), "marine");
  EXPECT_EQ(h->FieldEntry(5)->Field->iResolution, N2kKindDeviceFunction);
}

// A device's function reads in an address claim as the device editor offers it for the device's class: every
// class, every function of its pick list (the AIS and lighting classes included), and a class without a list
// reads "unknown".
TEST_F(PGNTable, AnAddressClaimNamesTheFunctionsTheDeviceEditorOffers) {
  const TPGNHeader* h = FindPGNHeader(60928, 0);
  ASSERT_NE(h, nullptr);
  // Builds a full address claim in which only the class and the function vary, and returns the
  // text of field 5.
  auto functionText = [&](uint64_t deviceClass, uint64_t function) {
    Payload p(8);
    p.Put(0, 21, 555).Put(21, 11, 2045).Put(40, 8, function).Put(48, 1, 0).Put(49, 7, deviceClass);
    p.Put(56, 4, 0).Put(60, 3, 4).Put(63, 1, 1);
    Message m(p.Bytes());
    return h->GetAsStr(m.Data.get(), 5);
  };
  size_t offered = 0;
  for (const uint64_t deviceClass : DeviceClasses->SortedKeys()) {
    std::vector<std::string> lines;
    ListDeviceFunctions(static_cast<uint8_t>(deviceClass), lines);
    for (const std::string& line : lines) {
      // The pick list gives each function as number, comma, blank and text. Splitting at the first
      // comma keeps any later ones inside the text.
      const size_t comma = line.find(", ");
      ASSERT_NE(comma, std::string::npos) << line;
      const uint64_t function = std::stoul(line.substr(0, comma));
      EXPECT_EQ(functionText(deviceClass, function), line.substr(comma + 2)) << "class " << deviceClass;
      ++offered;
    }
    if (lines.empty()) {
      // 130 is a valid function in other classes, such as 25 and 65, so this shows that a function
      // is not looked up in the list of another class.
      EXPECT_EQ(functionText(deviceClass, 130), "unknown") << "class " << deviceClass;
    }
  }
  // Guards against empty lists: without a minimum, the loops could end without having compared a
  // single function.
  EXPECT_GT(offered, 100u);
  // The classes whose functions the lookup once left out.
  EXPECT_EQ(functionText(65, 130), "Class A mobile");
  EXPECT_EQ(functionText(65, 170), "AIS VHF data exchange system (VDES)");
  EXPECT_EQ(functionText(66, 140), "transmits only specific information");
  EXPECT_EQ(functionText(126, 130), "lighting controller");
  EXPECT_EQ(functionText(126, 131), "unknown");
  EXPECT_EQ(functionText(0, 130), "unknown");
}

// ---------------------------------------------------------------------------------------------------------
// What messages we build carry

TEST_F(PGNTable, TheSixteenReservedBitsOfCOGSOGGoOutAsOnes) {
  const TPGNHeader* h = FindPGNHeader(129026, 0);
  ASSERT_NE(h, nullptr);
  // The buffer starts with zeros so that the ones found later must have come from the call.
  std::vector<uint8_t> bytes(8, 0);
  uint16_t at = 48;
  // Passing null means that there is no value. The call also moves the position past the field,
  // from bit 48 to 64, so that the next field could be written straight after it.
  h->SetFieldData(6, nullptr, bytes, at);
  EXPECT_EQ(at, 64u);
  EXPECT_EQ(bytes[6], 0xFF);
  EXPECT_EQ(bytes[7], 0xFF);
  const TN2kMsgData data(bytes, 0, 8);
  EXPECT_EQ(h->GetValue(&data, 6), N2kDoubleNA);
}

// Fields whose reader pairs with a writer that writes nothing: a message built without a value must say
// "not available", and a value must go out as itself.
TEST_F(PGNTable, FieldsWithoutAWriterOfTheirOwnWriteTheirValueOrNotAvailable) {
  struct Case {
    uint32_t PGN;
    uint16_t Mfg;
    uint16_t Field;
    double Value;
  };
  // The values are sums of powers of two, so a 32-bit float holds them exactly (0.015625 is 1/64).
  // That is why the value read back can be compared for equality.
  const Case cases[] = {{65379, 1851, 4, 64},      // pilot mode, ReadBufEnum16
                        {129045, 0, 4, 0.015625},  // rotation in X, ReadBufFloat32
                        {130321, 0, 7, 35.5}};     // salinity, ReadBufFloat32
  for (const Case& c : cases) {
    const TPGNHeader* h = FindRegisteredPGNHeader(MakePGNKey(c.PGN, c.Mfg));
    ASSERT_NE(h, nullptr) << c.PGN;
    const TN2kPGNField* f = h->GetFieldObject(c.Field);
    ASSERT_NE(f, nullptr);
    const uint32_t at = h->FieldEntry(c.Field)->BitOffset;
    const uint32_t bytesOf = f->BitLength / 8;

    // The buffer ends with the last byte of the field, so the field is the last thing in it and
    // nothing behind it is tested.
    std::vector<uint8_t> bytes(at / 8 + bytesOf, 0);
    f->SetValue(N2kDoubleNA, bytes, at);
    const TN2kMsgData empty(bytes, 0, static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(h->GetValue(&empty, c.Field), N2kDoubleNA) << Name(h);
    EXPECT_NE(bytes[at / 8], 0) << Name(h) << ": zeros would read as a value";

    // Cleared again, so that nothing of the "not available" pattern remains to affect the second
    // write.
    std::fill(bytes.begin(), bytes.end(), 0);
    f->SetValue(c.Value, bytes, at);
    const TN2kMsgData set(bytes, 0, static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(h->GetValue(&set, c.Field), c.Value) << Name(h);
  }
  const TPGNHeader* pilot = FindRegisteredPGNHeader(MakePGNKey(65379, 1851));
  std::vector<uint8_t> bytes(8, 0);
  // Bit 16 is where field 4 starts, after 11 bits of manufacturer code, 2 reserved bits and 3 bits
  // of industry group.
  uint16_t at = 16;
  pilot->SetFieldData(4, nullptr, bytes, at);
  EXPECT_EQ(bytes[2], 0xFF);
  EXPECT_EQ(bytes[3], 0xFF);
  const TN2kMsgData data(bytes, 0, 8);
  EXPECT_NE(pilot->GetAsStr(&data, 4), "stand by");
}

// The parsed lines of all fields of a message, written at once with the heads and ways worked out when the
// definition was built, read as the general way writes them field by field (each name expanded and each value
// formatted by its kind), and the message's name as its template expands, for every definition of the table
// over random and edge-case messages: empty, cut short, all zeros, all ones, and random bytes of several
// lengths.
TEST_F(PGNTable, FieldLinesAndNamesReadAsTheGeneralWayForEveryDefinition) {
  const auto fast = [](const TPGNHeader& h, const TN2kMsgData& d) {
    TParsedLines out;
    // A first line stands in front of the field lines, as it does when the output is not empty.
    // AppendTo(lines, 1) leaves it out again, so the result can be compared with the general way.
    out.Text = "head";
    out.EndLine();
    out.WriteFieldLines([&] { h.AppendParsedFieldLines(&d, out); },
                        [](const std::exception& e) { return std::string("error ") + e.what(); });
    std::vector<std::string> lines;
    out.AppendTo(lines, 1);
    return lines;
  };
  // The general way: the field's name expanded from its template (a definition's default name left out, so
  // that it names each field as the parsed lines do) and its value by the kind's own formatting.
  const auto general = [](const TPGNHeader& h, const TN2kMsgData& d) {
    // Works on a copy, because clearing the default name on the shared definition would change it
    // for every other user of the database.
    std::unique_ptr<TPGNHeader> plain = h.CopyAs(h.Description, h.FriendlyName);
    plain->DefFieldFriendlyName.clear();
    std::vector<std::string> lines;
    const uint32_t count = plain->GetFieldCount(&d);
    for (uint32_t i = 1; i <= count; ++i) {
      std::string text;
      AppendFieldCaption(text, i);
      try {
        text += plain->GetFieldParsedData(&d, i, "\r\t\t  ", true);
      } catch (const std::exception& e) {
        // After an exception the text begun for this field is dropped, a single error line takes
        // its place and the remaining fields are skipped. The other way has to do the same for the
        // lists to match.
        lines.push_back("\terror " + std::string(e.what()));
        break;
      }
      // Cuts the text at each carriage return, both those from the separator passed above and
      // those inside a value. The last piece has no end mark, and substr with npos takes all that
      // is left.
      for (size_t at = 0;;) {
        const size_t next = text.find('\r', at);
        lines.push_back(text.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos) break;
        at = next + 1;
      }
    }
    return lines;
  };
  // The seed is fixed and the sequence of mt19937 is set by the C++ standard, so each run tests
  // the same bytes and a failure can be repeated.
  std::mt19937 random(4711);
  ASSERT_FALSE(AllDefinitions().empty());
  for (const TPGNHeader* h : AllDefinitions()) {
    // Covers an empty message, lengths below, at and above the nominal one, and 223 bytes, the
    // longest fast-packet message. With five fills this makes 35 messages for each definition.
    const size_t sizes[] = {0, 1, 7, h->DataLength, size_t{h->DataLength} + 9, 64, 223};
    for (const size_t size : sizes) {
      for (int fill = 0; fill < 5; ++fill) {
        std::vector<uint8_t> bytes(size);
        // Fill 0 is all zeros, fill 1 all ones, and 2 to 4 are random; fill 4 then gets the two
        // special characters as well.
        for (uint8_t& b : bytes) b = fill == 0 ? 0 : fill == 1 ? 0xFF : static_cast<uint8_t>(random());
        // Now and then a line break or a percent sign inside the texts.
        if (fill == 4 && size > 4) bytes[random() % size] = '\r';
        // A percent sign marks the places in a name template, so one that comes from the message
        // must be treated alike in both ways. The size test also keeps the remainder from dividing
        // by zero.
        if (fill == 4 && size > 4) bytes[random() % size] = '%';
        // Each way gets a message object of its own over the same bytes, so nothing kept in one of
        // them can influence the other.
        const TN2kMsgData once(bytes, 0, static_cast<uint32_t>(size));
        const TN2kMsgData each(bytes, 0, static_cast<uint32_t>(size));
        ASSERT_EQ(fast(*h, once), general(*h, each)) << Name(h) << ", " << size << " bytes, fill " << fill;
        // The message's name as its template expands.
        std::string name;
        h->AppendFriendlyName(&once, name);
        // A definition without a friendly name is called by its description, and
        // AppendFriendlyName has to make the same choice.
        ASSERT_EQ(name, h->ExpandTemplate(h->FriendlyName.empty() ? h->Description : h->FriendlyName, &each, nullptr))
            << Name(h) << ", " << size << " bytes, fill " << fill;
      }
    }
  }
}

}  // namespace
}  // namespace pgn_table_test
}  // namespace tidewell
