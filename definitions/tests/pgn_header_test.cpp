/*
 * Checks how a TPGNHeader turns its list of field definitions into positions and values for a
 * concrete message, covering bit layout, repeating groups, variable-length texts, raw access,
 * writing, copying and use by several threads. Typically a test builds the definition with
 * Definition(), sets the group members on it, builds bytes with Message() and wraps them with
 * MsgData(). The accessors then combine the two: the definition stays as it was, while the field
 * count, repetition count and field positions found for a message are kept in its TN2kMsgData.
 * Group settings therefore have to be in place before a message is first read. Field numbers count
 * from 1, and a number that does not resolve gives a fallback result instead of an exception.
 */
#include "definitions/pgn_header.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tidewell {
namespace pgn_header_test {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;
using FieldPtr = std::shared_ptr<const TN2kPGNField>;

constexpr uint32_t TestPGN = 130900;
const TN2kFieldFlags VCM(true, true, true);
constexpr uint32_t Header = 2;  // every test message carries two header bytes before its data

// The codec follows the width: up to 8 bits uses the 8-bit pair, up to 16 the 16-bit pair, and
// anything wider the 32-bit pair. A 40-bit field thus still goes through the 32-bit reader.
FieldPtr UInt(uint16_t index, uint16_t bits, uint8_t kind = N2kKindNumber, bool id = false) {
  TBufUIntReader reader = ReadBufUInt32;
  TBufUIntWriter writer = WriteBufUInt32;
  if (bits <= 8) {
    reader = ReadBufUInt8;
    writer = WriteBufUInt8;
  } else if (bits <= 16) {
    reader = ReadBufUInt16;
    writer = WriteBufUInt16;
  }
  return std::make_shared<TN2kPGNUIntField>(index, "field " + std::to_string(index), "", 0, 0, bits, 0, DT_Number,
                                            DT_Number, false, id, VCM, kind, nullptr, reader, writer);
}

FieldPtr VarText(uint16_t index) {
  return std::make_shared<TN2kPGNStrField>(index, "text " + std::to_string(index), "", 0, 0, 0, 0, DT_Text, DT_Text,
                                           false, false, VCM, N2kKindVarText, nullptr, ReadBufVarStr, nullptr);
}

// The raw value is a signed byte counted in steps of 0.5, so byte 5 reads as 2.5 and byte 0xFE
// (-2) as -1.
FieldPtr Halves(uint16_t index) {
  return std::make_shared<TN2kPGNDoubleField>(index, "halves", "", 0, 0, 8, 0, DT_Number, DT_Number, true, false, VCM,
                                              0.5, nullptr, ReadBufDoubleInt8, WriteBufDoubleInt8);
}

// Fields are added in list order with the default layout, so each index has to equal its place in
// the list wherever the index check is on. Group members keep their defaults and are set by the
// caller afterwards.
std::unique_ptr<TPGNHeader> Definition(std::initializer_list<FieldPtr> fields) {
  auto h = std::make_unique<TPGNHeader>(TestPGN, "test", "", "", 6, N2kUInt32NA, 8, 0, 0);
  for (const FieldPtr& f : fields) h->AddField(f);
  return h;
}

// Message bytes: the two header bytes, then the data.
Bytes Message(std::initializer_list<uint8_t> data) {
  Bytes bytes{0xEE, 0xEE};
  bytes.insert(bytes.end(), data);
  return bytes;
}

// The result reads the caller's vector instead of a copy of it, so the vector must outlive it.
// Keep the bytes in a named variable; a temporary would be gone before the first read.
TN2kMsgData MsgData(const Bytes& bytes) {
  return TN2kMsgData(bytes, Header, static_cast<uint32_t>(bytes.size()));
}

// The entry number (1-based) that describes message field n, 0 when it does not resolve.
uint32_t EntryOf(const TPGNHeader& h, const TN2kMsgData& d, uint32_t n) {
  TResolvedField r;
  if (!h.ResolveField(&d, n, r)) return 0;
  return static_cast<uint32_t>(r.Entry - h.Fields().data()) + 1;
}

// The index check is a process-wide switch, so it is turned off in the destructor, which also runs
// when a failed assertion or an exception leaves the test early. It does not restore an earlier
// setting but always ends with the check off.
struct FieldIndexCheckOn {
  FieldIndexCheckOn() { SetFieldIndexCheck(true); }
  ~FieldIndexCheckOn() { SetFieldIndexCheck(false); }
};

// -----------------------------------------------------------------------------------------------------------
// Layout

TEST(PGNHeader, FieldsFollowEachOtherBitByBitOrOnByteBoundaries) {
  auto packed = Definition({UInt(1, 3), UInt(2, 5), UInt(3, 8)});
  EXPECT_EQ(packed->Fields()[0].BitOffset, 0u);
  EXPECT_EQ(packed->Fields()[1].BitOffset, 3u);
  EXPECT_EQ(packed->Fields()[2].BitOffset, 8u);

  // The same three fields are added again with other AddField arguments, which start each field on
  // a new byte. The 3-bit field then takes up bits 0 to 7, and the next ones start at 8 and 16
  // instead of 3 and 8.
  auto aligned = Definition({});
  for (const FieldPtr& f : {UInt(1, 3), UInt(2, 5), UInt(3, 8)})
    aligned->AddField(f, false, false, TPGNHeader::NoField, true, true, TPGNHeader::NoField);
  EXPECT_EQ(aligned->Fields()[1].BitOffset, 8u);
  EXPECT_EQ(aligned->Fields()[2].BitOffset, 16u);

  // Bits are taken from the low end first: the lowest three bits of 10101101 are 101 (field 1) and
  // the upper five are 10101 (field 2).
  const Bytes bytes = Message({0b10101101, 0x42});
  const TN2kMsgData d = MsgData(bytes);
  EXPECT_EQ(packed->GetValue(&d, 1), 0b101);
  EXPECT_EQ(packed->GetValue(&d, 2), 0b10101);
  EXPECT_EQ(packed->GetValue(&d, 3), 0x42);
  EXPECT_EQ(packed->GetFieldCount(&d), 3);
}

TEST(PGNHeader, FieldIndexCheckNamesTheIndexAndThePGN) {
  // These steps run before the guard is created. The jump from index 2 to 4 is accepted here,
  // while the same call further down throws.
  auto h = Definition({UInt(1, 8), UInt(2, 8)});
  h->AddField(UInt(4, 8));  // no check while building at run time
  auto checked = Definition({UInt(1, 8), UInt(2, 8)});
  FieldIndexCheckOn on;
  try {
    checked->AddField(UInt(4, 8));
    FAIL() << "no exception";
  } catch (const EPGNDefinitionError& e) {
    EXPECT_STREQ(e.what(), "Invalid field index 4 for PGN 130900");
  }
  // The refused field must leave the definition unchanged. The count is still 2, so index 3 is
  // still the next one accepted.
  EXPECT_EQ(checked->GetFixedFieldCount(), 2);
  checked->AddField(UInt(3, 8));
  EXPECT_EQ(checked->GetFixedFieldCount(), 3);
}

TEST(PGNHeader, AddingFieldsRecordsInstanceIdentityAndVariableFields) {
  // Fields 1, 2 and 4 carry the identity flag and field 2 is also of the instance kind, so one
  // field can fill both roles. Fields 3 and 5 are variable texts, and only the first of them is
  // recorded.
  auto h = Definition({UInt(1, 8, N2kKindNumber, true), UInt(2, 8, N2kKindInstance, true), VarText(3),
                       UInt(4, 8, N2kKindNumber, true), VarText(5)});
  EXPECT_EQ(h->GetInstanceField(), 2);
  EXPECT_EQ(h->SourceIdentifier1, 1);
  EXPECT_EQ(h->SourceIdentifier2, 4);  // a third identity field replaces the second
  EXPECT_EQ(h->FirstVarLenField, 3);
  EXPECT_TRUE(h->HasVarLenFields());
  auto plain = Definition({UInt(1, 8)});
  EXPECT_FALSE(plain->HasSourceIdentifier1());
  // Without an identity field there is nothing to read, so the call gives the not-available value
  // even with a null message.
  EXPECT_EQ(plain->GetSourceIdentifier1Value(nullptr), N2kUInt32NA);
  EXPECT_EQ(plain->GetInstanceField(), TPGNHeader::NoField);
}

// -----------------------------------------------------------------------------------------------------------
// Repeating groups

std::unique_ptr<TPGNHeader> CountedGroup(FieldPtr count) {
  // The count field must have index 3 to fit its place in the list. DeriveGroupSizes works from
  // the group start and the number of fields, so it comes after both: fields 4 to 6 make a group
  // of three with nothing behind it.
  auto h = Definition({UInt(1, 8), UInt(2, 8), std::move(count), UInt(4, 8), UInt(5, 8), UInt(6, 8)});
  h->RepeatingCountField = 3;
  h->FirstRepeatingField = 4;
  h->DeriveGroupSizes();
  return h;
}

TEST(PGNHeader, CountFieldSetsTheRepetitions) {
  auto h = CountedGroup(UInt(3, 8));
  EXPECT_EQ(h->RepeatedFieldCount, 3);
  EXPECT_EQ(h->ExtraFieldCount, 0);
  struct Case {
    uint8_t count;
    uint16_t fields;
  };
  // The total is 3 fixed fields plus 3 for each repetition, so a count of 2 gives 3 + 2 * 3 = 9. A
  // count of 0xFF means not available and is treated like 0, which leaves the 3 fixed fields
  // although group data follows.
  for (const Case c : {Case{2, 9}, Case{0xFF, 3}, Case{0, 3}, Case{1, 6}}) {
    const Bytes bytes = Message({10, 11, c.count, 20, 21, 22, 30, 31, 32});
    const TN2kMsgData d = MsgData(bytes);
    EXPECT_EQ(h->GetFieldCount(&d), c.fields) << int(c.count);
  }
  const Bytes bytes = Message({10, 11, 2, 20, 21, 22, 30, 31, 32});
  const TN2kMsgData d = MsgData(bytes);
  // Field 8 is four places after the group start at 4, and 4 modulo 3 is 1, so it is described by
  // the second group entry, number 5. Field 10 lies past the 9 fields present and does not
  // resolve.
  EXPECT_EQ(EntryOf(*h, d, 8), 5u);
  EXPECT_EQ(h->GetValue(&d, 8), 31);
  EXPECT_EQ(h->GetValue(&d, 9), 32);
  EXPECT_EQ(EntryOf(*h, d, 10), 0u);
  // The reads above have left the repetition count and one bit offset for each of the 9 fields in
  // the message data.
  EXPECT_EQ(d.RepeatingCount(), 2);
  EXPECT_THAT(d.FieldDataOffsets(), ElementsAre(0, 8, 16, 24, 32, 40, 48, 56, 64));
}

TEST(PGNHeader, RepetitionCountIsBoundedByTheDataPresent) {
  // A count far beyond what the message holds must not make up fields: five data bytes after the group start
  // hold one whole repetition of three bytes and a cut one.
  struct Case {
    FieldPtr countField;
    std::initializer_list<uint8_t> count;
  };
  // The 32-bit counts are stored low byte first and read as 0x7FFFFFFE and 0xFFFFFFFD. Numbers
  // this large would overflow 32 bits when multiplied by the group size, so they also test the
  // arithmetic behind the bound.
  const Case cases[] = {
      {UInt(3, 8), {200}},
      {UInt(3, 32), {0xFE, 0xFF, 0xFF, 0x7F}},
      {UInt(3, 32), {0xFD, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    auto h = Definition({UInt(1, 8), UInt(2, 8), c.countField, UInt(4, 8), UInt(5, 8), UInt(6, 8)});
    h->RepeatingCountField = 3;
    h->FirstRepeatingField = 4;
    Bytes bytes = Message({10, 11});
    bytes.insert(bytes.end(), c.count);
    bytes.insert(bytes.end(), {20, 21, 22, 30, 31});
    const TN2kMsgData d = MsgData(bytes);
    // A cut repetition still counts when the message has a count field: 5 bytes at 3 per
    // repetition round up to 2. Field 8 finds the last byte, while field 9 has a number but no
    // data and reads as not available.
    EXPECT_EQ(h->GetFieldCount(&d), 3 + 6);
    EXPECT_EQ(h->GetValue(&d, 8), 31);
    EXPECT_EQ(h->GetValue(&d, 9), N2kDoubleNA);
  }
}

TEST(PGNHeader, GroupWithoutCountFillsTheRestOfTheMessage) {
  auto h = Definition({UInt(1, 8), UInt(2, 8), UInt(3, 8), UInt(4, 8)});
  h->FirstRepeatingField = 2;
  const Bytes bytes = Message({1, 2, 3, 4, 5, 6, 7, 8, 9});  // 8 bytes after the group start
  const TN2kMsgData d = MsgData(bytes);
  // Without a count field only whole repetitions count: 8 bytes at 3 per repetition give 2, and
  // the bytes 8 and 9 belong to no field. This differs from a counted group, where the cut
  // repetition is included.
  EXPECT_EQ(h->GetFieldCount(&d), 1 + 2 * 3);
  EXPECT_EQ(h->GetValue(&d, 7), 7);
  EXPECT_EQ(EntryOf(*h, d, 5), 2u);
  // A message that ends where the group would start has no repetitions, which leaves just field 1.
  const Bytes empty = Message({1});
  const TN2kMsgData none = MsgData(empty);
  EXPECT_EQ(h->GetFieldCount(&none), 1);
}

TEST(PGNHeader, TrailingFieldsFollowTheRepetitions) {
  auto h = Definition({});
  for (uint16_t i = 1; i <= 12; ++i) h->AddField(UInt(i, 8));
  h->RepeatingCountField = 8;
  h->FirstRepeatingField = 9;
  // The group size is given here because it cannot be told from the list alone that field 12
  // stands behind the group. With 8 fields before the group and 3 in it, 12 - 8 - 3 leaves 1
  // trailing field.
  h->RepeatedFieldCount = 3;
  h->DeriveGroupSizes();
  EXPECT_EQ(h->ExtraFieldCount, 1);

  // With a count of 0 the trailing field moves up to number 9, directly after the count, although
  // its entry in the definition is still 12.
  const Bytes none = Message({1, 2, 3, 4, 5, 6, 7, 0, 99});
  const TN2kMsgData d0 = MsgData(none);
  EXPECT_EQ(h->GetFieldCount(&d0), 9);
  EXPECT_EQ(EntryOf(*h, d0, 9), 12u);
  EXPECT_EQ(h->GetValue(&d0, 9), 99);

  // Two repetitions take the numbers 9 to 14, so number 12 starts the second repetition at entry 9
  // again and the trailing field becomes number 15.
  const Bytes two = Message({1, 2, 3, 4, 5, 6, 7, 2, 10, 11, 12, 20, 21, 22, 99});
  const TN2kMsgData d2 = MsgData(two);
  EXPECT_EQ(h->GetFieldCount(&d2), 15);
  EXPECT_EQ(EntryOf(*h, d2, 12), 9u);
  EXPECT_EQ(EntryOf(*h, d2, 15), 12u);
  EXPECT_EQ(h->GetValue(&d2, 12), 20);
  EXPECT_EQ(h->GetValue(&d2, 15), 99);
}

TEST(PGNHeader, UnderivedGroupSizesAreWorkedOutWithoutWritingTheDefinition) {
  auto h = CountedGroup(UInt(3, 8));
  // Clearing the sizes puts the definition in the state it has before DeriveGroupSizes. Reading
  // must give the same results as with derived sizes, and the members must still be NoField
  // afterwards, because a definition may be read from several threads at once.
  h->RepeatedFieldCount = TPGNHeader::NoField;
  h->ExtraFieldCount = TPGNHeader::NoField;
  const Bytes bytes = Message({10, 11, 2, 20, 21, 22, 30, 31, 32});
  const TN2kMsgData d = MsgData(bytes);
  EXPECT_EQ(h->GetFieldCount(&d), 9);
  EXPECT_EQ(h->GetValue(&d, 9), 32);
  EXPECT_EQ(h->RepeatedFieldCount, TPGNHeader::NoField);
  EXPECT_EQ(h->ExtraFieldCount, TPGNHeader::NoField);
}

// GetFieldObject works without a message, so it cannot know how many repetitions exist and maps
// any number past the list back into the group: 8 goes to (8 - 4) modulo 3 = 1, the second group
// field. Without a group, such a number gives null.
TEST(PGNHeader, BuildLayoutMapsNumbersPastTheListIntoTheGroup) {
  auto h = CountedGroup(UInt(3, 8));
  EXPECT_EQ(h->GetFieldObject(0), nullptr);
  EXPECT_EQ(h->GetFieldObject(5), h->Fields()[4].Field.get());
  EXPECT_EQ(h->GetFieldObject(8), h->Fields()[4].Field.get());
  EXPECT_EQ(h->GetFieldObject(9), h->Fields()[5].Field.get());
  auto flat = Definition({UInt(1, 8)});
  EXPECT_EQ(flat->GetFieldObject(2), nullptr);
}

TEST(PGNHeader, HugeFieldCountsLeaveOnlyTheDefinitionPositions) {
  auto h = Definition({UInt(1, 8), UInt(2, 8)});
  h->FirstRepeatingField = 2;
  // One byte for field 1 and 1200 bytes for a group of a single field make 1201 fields. The count
  // is still reported in full, but no positions are stored, so field 2 reads as not available
  // although its byte is present.
  Bytes bytes = Message({7});
  bytes.resize(bytes.size() + 1200, 5);
  const TN2kMsgData d = MsgData(bytes);
  EXPECT_EQ(h->GetFieldCount(&d), 1201);
  EXPECT_EQ(h->GetValue(&d, 1), 7);
  EXPECT_EQ(h->GetValue(&d, 2), N2kDoubleNA);
  EXPECT_TRUE(d.FieldDataOffsets().empty());
}

// The position cache holds fewer than 1000 fields: a message of 999 has every field's position, one of 1000 only
// the positions the definition gives.
TEST(PGNHeader, PositionCacheHoldsBelowAThousandFields) {
  auto h = Definition({UInt(1, 8), UInt(2, 8)});
  h->FirstRepeatingField = 2;
  for (const uint32_t fields : {999u, 1000u}) {
    Bytes bytes = Message({7});
    // Field 1 takes one byte and each repetition one more, so filling up with fields - 1 bytes
    // gives exactly the wanted number of fields.
    bytes.resize(bytes.size() + fields - 1, 5);
    const TN2kMsgData d = MsgData(bytes);
    ASSERT_EQ(h->GetFieldCount(&d), fields);
    EXPECT_EQ(h->GetValue(&d, 1), 7) << fields;
    if (fields < 1000) {
      EXPECT_EQ(h->GetValue(&d, fields), 5) << fields;
      EXPECT_EQ(d.FieldDataOffsets().size(), fields);
    } else {
      EXPECT_EQ(h->GetValue(&d, fields), N2kDoubleNA) << fields;
      EXPECT_TRUE(d.FieldDataOffsets().empty());
    }
  }
}

// -----------------------------------------------------------------------------------------------------------
// Variable-length texts

TEST(PGNHeader, VariableTextMovesTheFieldsAfterIt) {
  auto h = Definition({UInt(1, 8), VarText(2), UInt(3, 8), VarText(4), UInt(5, 8)});
  // The length byte of a text counts itself and the type byte, so 5 stands for three characters
  // and 2 for an empty text. Field 3 therefore starts at 8 + 5 * 8 = 48 bits, and field 5 at 56 +
  // 2 * 8 = 72.
  const Bytes bytes = Message({7, 5, 1, 'a', 'b', 'c', 9, 2, 1, 11});
  const TN2kMsgData d = MsgData(bytes);
  EXPECT_EQ(h->GetAsStr(&d, 2), "abc");
  EXPECT_EQ(h->GetValue(&d, 3), 9);
  EXPECT_EQ(h->GetAsStr(&d, 4), "");
  EXPECT_EQ(h->GetValue(&d, 5), 11);
  EXPECT_THAT(d.FieldDataOffsets(), ElementsAre(0, 8, 48, 56, 72));
  EXPECT_EQ(h->GetFieldByteLen(&d, 2), 5);
}

TEST(PGNHeader, UnreadableTextLengthLeavesLaterFieldsUnresolvedAndIsRetried) {
  auto h = Definition({UInt(1, 8), VarText(2), UInt(3, 8)});
  // With length 0xFF the end of the text is unknown, and so is the place of field 3. Field 1
  // stands before the text and can still be read.
  Bytes bytes = Message({7, 0xFF, 1, 'a', 'b', 'c', 9});
  const TN2kMsgData d = MsgData(bytes);
  EXPECT_EQ(h->GetValue(&d, 1), 7);
  EXPECT_EQ(h->GetValue(&d, 3), N2kDoubleNA);
  EXPECT_EQ(h->GetAsStr(&d, 3), "NA");
  EXPECT_FALSE(d.FieldDataOffsetsReady());
  bytes[Header + 1] = 5;  // the bytes the message data reads
  // A failed attempt must not be stored as final. Once the length is readable, the same message
  // data finds field 3 and only then reports its offsets as ready.
  EXPECT_EQ(h->GetValue(&d, 3), 9);
  EXPECT_TRUE(d.FieldDataOffsetsReady());
}

TEST(PGNHeader, CountFieldAfterAVariableTextIsReadWhereTheMessagePutsIt) {
  auto h = Definition({VarText(1), UInt(2, 8), UInt(3, 8)});
  h->RepeatingCountField = 2;
  h->FirstRepeatingField = 3;
  // The text takes 4 bytes, so the count is the fifth byte, with value 3. Reading it at the place
  // the definition alone gives would hit a byte of the text and lead to a wrong number of
  // repetitions.
  const Bytes bytes = Message({4, 1, 'a', 'b', 3, 10, 11, 12});
  const TN2kMsgData d = MsgData(bytes);
  EXPECT_EQ(h->GetFieldCount(&d), 2 + 3);
  EXPECT_EQ(h->GetValue(&d, 2), 3);
  EXPECT_EQ(h->GetValue(&d, 5), 12);
}

// -----------------------------------------------------------------------------------------------------------
// Accessors

TEST(PGNHeader, GetAsUIntRoundsHalvesToEvenAndRefusesWhatIsNoCardinal) {
  auto h = Definition({Halves(1), Halves(2), Halves(3), Halves(4), Halves(5)});
  // With 0.5 per step the bytes stand for 2.5, 3.5 and -1, followed by the signed 8-bit codes 0x7E
  // for out of range and 0x7F for not available.
  const Bytes bytes = Message({5, 7, 0xFE, 0x7E, 0x7F});
  const TN2kMsgData d = MsgData(bytes);
  EXPECT_EQ(h->GetAsUInt(&d, 1), 2u);           // 2.5
  EXPECT_EQ(h->GetAsUInt(&d, 2), 4u);           // 3.5
  EXPECT_EQ(h->GetAsUInt(&d, 3), N2kUInt32NA);  // -1
  EXPECT_EQ(h->GetAsUInt(&d, 4), N2kUInt32NA);  // out of range
  EXPECT_EQ(h->GetAsUInt(&d, 5), N2kUInt32NA);  // not available
  EXPECT_EQ(h->GetAsUInt(&d, 6), N2kUInt32NA);  // no such field
  EXPECT_EQ(h->GetAsMaskedUInt(&d, 2), 4u);
  // A field without a value gives the not-available pattern cut to its own 8 bits, 0xFF. A field
  // that does not exist has no width to cut to, so the full 32-bit pattern comes back.
  EXPECT_EQ(h->GetAsMaskedUInt(&d, 5), 0xFFu);
  EXPECT_EQ(h->GetAsMaskedUInt(&d, 6), N2kUInt32NA);
  EXPECT_EQ(h->GetValue(nullptr, 1), N2kDoubleNA);
  EXPECT_EQ(h->GetValue(&d, 0), N2kDoubleNA);
}

TEST(PGNHeader, MaskUIntBitsKeepsTheLowBits) {
  struct Case {
    uint32_t value;
    uint16_t bits;
    uint32_t masked;
  };
  // Eleven bits keep 2^11 - 1 = 2047. Widths of 32 and more must return the value unchanged and
  // need their own path, since shifting a 32-bit value by 32 or more is undefined in C++.
  for (const Case c : {Case{0xFFFFFFFF, 11, 2047}, Case{0xFFFFFFFF, 32, 0xFFFFFFFF}, Case{0x12345678, 40, 0x12345678},
                       Case{0xFFFFFFFF, 0, 0}, Case{0x1FF, 8, 0xFF}})
    EXPECT_EQ(MaskUIntBits(c.value, c.bits), c.masked) << c.bits;
}

TEST(PGNHeader, DescriptionsAndRangesOfDefinitionFields) {
  auto h = Definition({UInt(1, 8), VarText(2)});
  EXPECT_EQ(h->GetFieldDescription(1), "field 1");
  EXPECT_EQ(h->GetFieldDescription(0), "unknown");
  EXPECT_EQ(h->GetFieldDescription(3), "unknown");
  // Starting at -1 shows that the outputs are written even though the call returns false: hi
  // becomes 252 for the 8-bit number, and both limits are 0 for the text.
  double lo = -1, hi = -1;
  EXPECT_FALSE(h->GetFieldRange(1, lo, hi));
  EXPECT_EQ(hi, 252);
  EXPECT_FALSE(h->GetFieldRange(2, lo, hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
}

TEST(PGNHeader, MessageDataBoundsAndCopies) {
  const Bytes bytes = Message({1, 2, 3});
  // The third argument is the total length in use, header included, so 4 covers the header and two
  // data bytes. Index 1 lies in the header and index 4 past the end, and neither counts as data.
  TN2kMsgData d(bytes, Header, 4);  // the last byte is not in use
  EXPECT_EQ(d.BitOffset(), 16u);
  EXPECT_TRUE(d.IsInData(2));
  EXPECT_TRUE(d.IsInData(3));
  EXPECT_FALSE(d.IsInData(4));
  EXPECT_FALSE(d.IsInData(1));
  EXPECT_EQ(d.LengthAfter(2), 2u);
  EXPECT_EQ(d.LengthAfter(4), 0u);
  EXPECT_EQ(d.Bytes().size(), 4u);
  // No definition has read this message yet, so the field count still holds its unknown marker and
  // the repetition count is -1.
  EXPECT_EQ(d.FieldCount(), TN2kMsgData::FieldCountUnknown);
  EXPECT_EQ(d.RepeatingCount(), -1);

  auto h = Definition({UInt(1, 8), VarText(2), UInt(3, 8)});
  auto bytes2 = std::make_unique<Bytes>(Message({7, 2, 1, 9}));
  auto original = std::make_unique<TN2kMsgData>(*bytes2, Header, static_cast<uint32_t>(bytes2->size()));
  EXPECT_EQ(h->GetValue(original.get(), 3), 9);
  // Copying must also take over the bytes, because the original and the vector it read from are
  // both destroyed before the copy is used.
  const TN2kMsgData copy(*original);
  original.reset();
  bytes2.reset();
  EXPECT_EQ(h->GetValue(&copy, 3), 9);
  EXPECT_TRUE(copy.FieldDataOffsetsReady());
  EXPECT_EQ(copy.FieldCount(), 3u);
}

TEST(PGNHeader, RawDataAndValueTexts) {
  auto text = std::make_shared<TN2kPGNStrField>(4, "name", "", 0, 0, 0, 3, DT_Text, DT_Text, false, false, VCM,
                                                N2kKindFixedText, nullptr, ReadBufFixedStr, nullptr);
  auto reserved =
      std::make_shared<TN2kPGNUIntField>(5, "reserved", "", 0, 0, 8, 0, DT_Undefined, DT_Undefined, false, false,
                                         TN2kFieldFlags(), N2kKindReserved, nullptr, ReadBufUInt8, WriteBufUInt8);
  auto h = Definition({UInt(1, 4), UInt(2, 12), Halves(3), text, reserved});
  // Fields 1 and 2 share the first two bytes. Field 2 begins at bit 4, so its value is 0x4321
  // shifted right by 4, which is 0x432.
  const Bytes bytes = Message({0x21, 0x43, 5, 'a', 'b', 'c', 0, 0x99});
  const TN2kMsgData d = MsgData(bytes);
  EXPECT_THAT(h->GetFieldRawData(&d, 1), ElementsAre(0x21));        // on a byte boundary: the message byte
  EXPECT_THAT(h->GetFieldRawData(&d, 2), ElementsAre(0x32, 0x04));  // not on a byte boundary: the value
  EXPECT_THAT(h->GetFieldRawData(&d, 4), ElementsAre('a', 'b', 'c'));
  EXPECT_TRUE(h->GetFieldRawData(&d, 9).empty());
  EXPECT_EQ(h->GetAsValueStr(&d, 3, DotFormatSettings()), "2.5");
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  EXPECT_EQ(h->GetAsValueStr(&d, 3, comma), "2,5");
  EXPECT_EQ(h->GetAsValueStr(&d, 4, comma), "abc");
  EXPECT_EQ(h->GetAsValueStr(&d, 5, comma), "");
  EXPECT_EQ(h->GetAsValueStr(&d, 9, comma), "");
  // The 64-bit access takes eight message bytes from the start of the field, low byte first, and
  // does not cut them to the field's 4 bits.
  EXPECT_EQ(h->GetAsUInt64(&d, 1), 0x9900636261054321u);
  EXPECT_EQ(h->GetAsUInt64(&d, 9), N2kUInt64NA);
}

// A field off the byte boundaries gives the low bytes of its value, at most four, however many bytes it spans.
TEST(PGNHeader, RawDataOfAWideFieldOffTheByteBoundariesIsAtMostFourBytes) {
  auto h = Definition({UInt(1, 4), UInt(2, 40), UInt(3, 4)});
  const Bytes bytes = Message({0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB});
  const TN2kMsgData d = MsgData(bytes);
  // The field is 5 bytes wide, yet its raw data has 4, because off a byte boundary the bytes come
  // from the 32-bit value and not from the message.
  ASSERT_EQ(h->GetFieldByteLen(&d, 2), 5);
  const uint32_t value = h->GetAsUInt(&d, 2);
  EXPECT_THAT(h->GetFieldRawData(&d, 2),
              ElementsAre(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, (value >> 24) & 0xFF))
      << std::hex << value;
}

// -----------------------------------------------------------------------------------------------------------
// Writing from data sources

class TestSource : public TDataSource {
 public:
  TestSource(double value, bool enabled) : FValue(value), FEnabled(enabled) {}
  double GetValue() const override { return FValue; }
  bool GetEnabledExt() const override { return FEnabled; }

 private:
  double FValue;
  bool FEnabled;
};

TEST(PGNHeader, SetFieldDataWritesSourceValuesOrNotAvailable) {
  auto h = Definition({UInt(1, 4), UInt(2, 4), Halves(3), VarText(4), UInt(5, 8)});
  Bytes bytes(5, 0);
  TestSource three(3, true), disabled(5, false), half(1.5, true);
  // The offset is in bits and each call moves it past the field it handled, so the calls have to
  // follow the order of the fields. There is no header here, so it starts at 0.
  uint16_t at = 0;
  h->SetFieldData(1, &three, bytes, at);
  h->SetFieldData(2, &disabled, bytes, at);
  h->SetFieldData(3, &half, bytes, at);
  EXPECT_EQ(at, 16);
  // A text is not written from a source, but it takes its room (an empty text) so later fields stay in place.
  h->SetFieldData(4, &three, bytes, at);
  EXPECT_EQ(at, 32);
  h->SetFieldData(5, nullptr, bytes, at);
  EXPECT_EQ(at, 40);
  h->SetFieldData(9, &three, bytes, at);
  EXPECT_EQ(at, 40);
  // 0xF3 holds 3 in the low half and the not-available pattern of the disabled source in the high
  // half. The 3 is 1.5 / 0.5, the pair 2, 1 is the empty text, and 0xFF comes from the null
  // source. Field 9 does not exist and changed nothing.
  EXPECT_THAT(bytes, ElementsAre(0xF3, 3, 2, 1, 0xFF));
}

// -----------------------------------------------------------------------------------------------------------
// Copies

TEST(PGNHeader, CopiesShareFieldObjectsAndOutliveTheirSource) {
  auto source = Definition({UInt(1, 8, N2kKindNumber, true)});
  source->FirstRepeatingField = 1;
  source->HideFromList = true;
  // A field made for this definition alone, as the per-message copies add them.
  source->AddField(UInt(2, 8), true, true);
  // CopyAsPGN gives a static definition under a new number and description, while Clone keeps both
  // but is not static. Both share the field objects through shared pointers instead of duplicating
  // them.
  auto copy = source->CopyAsPGN(130901, "copy", "friendly");
  auto clone = source->Clone();
  EXPECT_EQ(copy->PGN, 130901u);
  EXPECT_EQ(copy->Description, "copy");
  EXPECT_EQ(copy->ProprietaryFilter, 0);
  EXPECT_TRUE(copy->StaticObject());
  EXPECT_TRUE(copy->HideFromList);
  EXPECT_EQ(copy->SourceIdentifier1, 1);
  EXPECT_EQ(copy->FirstRepeatingField, 1);
  EXPECT_EQ(copy->Fields()[0].Field, source->Fields()[0].Field);
  EXPECT_TRUE(copy->Fields()[1].LocalField);
  EXPECT_FALSE(clone->StaticObject());
  EXPECT_EQ(clone->PGN, TestPGN);
  EXPECT_EQ(clone->Description, "test");

  auto cloneOfClone = clone->Clone();
  // The source and the first clone are destroyed before the remaining definitions read a message,
  // so these must not point into either. With a group of two fields from field 1 on, four data
  // bytes make two repetitions, and field 4 is the last byte.
  source.reset();
  clone.reset();
  const Bytes bytes = Message({4, 5, 6, 7});
  const TN2kMsgData d = MsgData(bytes);
  EXPECT_EQ(cloneOfClone->GetValue(&d, 4), 7);
  EXPECT_EQ(copy->GetValue(&d, 2), 5);
}

// -----------------------------------------------------------------------------------------------------------
// Threads

TEST(PGNHeader, MessagesSharedBetweenThreadsResolveTheirPositionsOnce) {
  // Every field after the text and in the group goes through the message's position cache, which the first
  // reader fills; the readers race for it.
  auto h = Definition({UInt(1, 8), VarText(2), UInt(3, 8), UInt(4, 8), UInt(5, 8), UInt(6, 8)});
  h->RepeatingCountField = 3;
  h->FirstRepeatingField = 4;
  constexpr int Messages = 200;
  constexpr int Threads = 4;
  std::vector<Bytes> bodies;
  for (int i = 0; i < Messages; ++i) {
    // The text length runs from 2 to 6, so the group starts at a different byte from message to
    // message. For i = 3 the length is 5 and the group data begins at data byte 1 + 5 + 1 = 7.
    const uint8_t length = static_cast<uint8_t>(2 + i % 5);
    Bytes b = Message({uint8_t(i), length, 1});
    for (int k = 2; k < length; ++k) b.push_back('x');
    b.push_back(2);
    // The largest value is 199 + 5 = 204, which fits in a byte and stays below the codes for
    // missing values.
    for (int k = 0; k < 6; ++k) b.push_back(static_cast<uint8_t>(i + k));
    bodies.push_back(std::move(b));
  }
  // The message data read the vectors inside bodies, so these are created only once bodies is
  // complete, and it must not grow afterwards.
  std::vector<std::unique_ptr<TN2kMsgData>> shared;
  for (const Bytes& b : bodies)
    shared.push_back(std::make_unique<TN2kMsgData>(b, Header, static_cast<uint32_t>(b.size())));

  std::atomic<int> wrong{0};
  std::atomic<int> go{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&] {
      ++go;
      // Each thread waits until all have started, so that they reach the same unread messages at
      // nearly the same time. Otherwise the first thread could fill every cache before the others
      // begin.
      while (go.load() < Threads) {
      }
      for (int i = 0; i < Messages; ++i) {
        const TN2kMsgData& d = *shared[i];
        if (h->GetFieldCount(&d) != 3 + 2 * 3) ++wrong;
        // Mismatches are added to an atomic counter and checked once after the join, which keeps
        // assertions out of the racing loop.
        for (int k = 0; k < 6; ++k)
          if (h->GetValue(&d, 4 + k) != static_cast<uint8_t>(i + k)) ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  for (const auto& d : shared) EXPECT_TRUE(d->FieldDataOffsetsReady());
}

}  // namespace
}  // namespace pgn_header_test
}  // namespace tidewell
