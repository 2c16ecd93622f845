/*
 * Exercises single message fields on their own: how many bits they take, which values they accept,
 * which bytes a write leaves and what number or text a read gives back. Small builders make a
 * field from its width, sign, reader and writer; a test then hands it a byte vector and a bit
 * position and compares the outcome with literal bytes or texts. The calls leave the field
 * unchanged, so one field serves many buffers in a loop. Behind the integer and scaled tests
 * stands one rule: the top codes are reserved, and no ordinary value may be written as one of
 * them.
 */
#include "definitions/pgn_field.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tidewell {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

const TN2kFieldFlags VCM(true, true, true);
// Compares false with every limit, so a range check cannot place it on either side. The write
// tables expect it to become the not-available code, not the out-of-range one.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The width goes in as bits and the byte count as 0, so the field works out ByteLen itself. Reader
// and writer stay arguments because the reader changes the limits: three bits end at 6 with
// ReadBufUInt32 but at 7 with ReadBufEnum8.
TN2kPGNUIntField UIntField(uint16_t bits, TBufUIntReader reader, TBufUIntWriter writer) {
  return TN2kPGNUIntField(1, "u", "", 0, 0, bits, 0, DT_Number, DT_Number, false, false, VCM, N2kKindNumber, nullptr,
                          reader, writer);
}

// The sign flag is true here, which moves the not-available code from all ones to the largest
// positive code: 0xFF for an unsigned byte, 0x7F for a signed one.
TN2kPGNIntField IntField(uint16_t bits, TBufIntReader reader, TBufIntWriter writer) {
  return TN2kPGNIntField(1, "i", "", 0, 0, bits, 0, DT_Number, DT_Number, true, false, VCM, N2kKindNumber, nullptr,
                         reader, writer);
}

// The resolution stands where the integer fields take their kind. A value is the stored number
// times the resolution, so 250 stored at 0.01 is 2.5.
TN2kPGNDoubleField DoubleField(uint16_t bits, bool isSigned, double resolution, TBufDoubleReader reader,
                               TBufDoubleWriter writer) {
  return TN2kPGNDoubleField(1, "d", "", 0, 0, bits, 0, DT_Number, DT_Number, isSigned, false, VCM, resolution, nullptr,
                            reader, writer);
}

// Sized in bytes with the bits left at 0, the reverse of the numeric builders. A size of 0 goes
// with N2kKindVarText, whose length is found in the data. The writer is null, so SetValue on these
// texts has to manage without one.
TN2kPGNStrField StrField(uint16_t bytes, uint8_t kind, TBufStrReader reader) {
  return TN2kPGNStrField(1, "s", "", 0, 0, 0, bytes, DT_Text, DT_Text, false, false, VCM, kind, nullptr, reader,
                         nullptr);
}

// Drops the bool that GetRange returns, so it is used for integer fields only; a field without a
// range of its own answers false and needs the direct call.
std::pair<double, double> RangeOf(const TN2kPGNField& field) {
  double lo = 0, hi = 0;
  field.GetRange(lo, hi);
  return {lo, hi};
}

// -----------------------------------------------------------------------------------------------------------
// Lengths

TEST(PGNField, ByteLengthFollowsBitsAndTextsGiveTheirByteCount) {
  const TN2kPGNStrField text = StrField(20, N2kKindFixedText, ReadBufFixedStr);
  EXPECT_EQ(text.ByteLen, 20);
  EXPECT_EQ(text.BitLength, 160);
  // Eleven bits need a second byte for the last three, so ByteLen rounds up to 2 while BitLength
  // stays exact.
  const TN2kPGNUIntField eleven = UIntField(11, ReadBufUInt16, WriteBufUInt16);
  EXPECT_EQ(eleven.ByteLen, 2);
  EXPECT_EQ(eleven.BitLength, 11);
  // Zero stands for a length not known from the definition; GetByteLength has to look into the
  // message for it.
  const TN2kPGNStrField variable = StrField(0, N2kKindVarText, ReadBufVarStr);
  EXPECT_EQ(variable.ByteLen, 0);
  EXPECT_EQ(variable.BitLength, 0);
}

// -----------------------------------------------------------------------------------------------------------
// Integer ranges and writes: a value above the largest valid value is out of range, never the
// not-available code, and GetRange gives exactly the values that are written as themselves.

struct RangeCase {
  const char* name;
  bool isSigned;
  uint16_t bits;
  bool raw;  // read with ReadBufEnum8, which knows no not-available code
  // Both bounds belong to the range: hi is the last value that is written as itself.
  double lo, hi;
};

TEST(PGNField, IntegerRangesAreTheValuesBelowTheReservedCodes) {
  // Whole bytes keep three codes back, as 253 to 255 for uint8. Four signed bits keep two (6 and
  // 7), and the two- and three-bit fields keep only the top code, so uint3 ends at 6 and int3 at
  // 2.
  const RangeCase cases[] = {
      {"uint8", false, 8, false, 0, 252},
      {"uint3", false, 3, false, 0, 6},
      {"uint2", false, 2, false, 0, 2},
      {"uint16", false, 16, false, 0, 65532},
      {"uint32", false, 32, false, 0, 4294967292.0},
      {"raw enum3", false, 3, true, 0, 7},
      {"raw enum8", false, 8, true, 0, 255},
      {"int8", true, 8, false, -128, 124},
      {"int4", true, 4, false, -8, 5},
      {"int3", true, 3, false, -4, 2},
      {"int2", true, 2, false, -2, 0},
      {"int16", true, 16, false, -32768, 32764},
      {"int32", true, 32, false, -2147483648.0, 2147483644.0},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::pair<double, double> range;
    // Readers and writers need not fit the width here, since no data is touched: int32 gets a
    // 16-bit reader and an 8-bit writer and must still report 32-bit limits. Width and sign
    // decide; among these readers, only the raw one shifts the upper bound.
    if (c.isSigned) {
      range = RangeOf(IntField(c.bits, c.bits > 8 ? ReadBufInt16 : ReadBufInt8, WriteBufInt8));
    } else if (c.raw) {
      range = RangeOf(UIntField(c.bits, ReadBufEnum8, WriteBufEnum8));
    } else {
      range = RangeOf(UIntField(c.bits, ReadBufUInt32, WriteBufUInt32));
    }
    EXPECT_EQ(range.first, c.lo);
    EXPECT_EQ(range.second, c.hi);
  }
}

// What goes into SetValue and the first byte it must leave; for a longer field that is the low
// byte.
struct WriteCase {
  double value;
  uint8_t written;
};

TEST(PGNField, UnsignedByteWritesOutOfRangeAboveItsRange) {
  const TN2kPGNUIntField field = UIntField(8, ReadBufUInt8, WriteBufUInt8);
  // The value is rounded before it meets the limit: 252.5 still becomes 252, 252.6 becomes 253 and
  // is out of range, and -0.4 becomes 0 and is accepted. 254.6 would round to 255, the
  // not-available code, and must give 0xFE instead.
  const WriteCase cases[] = {
      {0, 0},
      {252, 252},
      {252.5, 252},
      {252.6, 0xFE},
      {253, 0xFE},
      {254.6, 0xFE},
      {300, 0xFE},
      {-1, 0xFE},
      {-0.4, 0},
      {1e12, 0xFE},
      {N2kDoubleNA, 0xFF},
      {NaN, 0xFF},
      {N2kDoubleOutOfRange, 0xFE},
  };
  for (const WriteCase& c : cases) {
    // The filler 0x55 is none of the expected bytes, so a write that did nothing would fail the
    // case.
    Bytes data(1, 0x55);
    field.SetValue(c.value, data, 0);
    EXPECT_EQ(data[0], c.written) << c.value;
  }
}

TEST(PGNField, EnumerationCodesAreWrittenAsGivenUpToAllOnes) {
  // A code is a label, not a magnitude: the top codes of an enumeration (Abort = 255 in the transport
  // protocol's control byte) must reach the wire unchanged.
  const TN2kPGNEnumField field(1, "e", "", 0, 0, 8, 0, DT_Number, DT_Number, false, false, VCM, N2kKindEnum, nullptr,
                               ReadBufUInt8, WriteBufUInt8);
  // Only 256, which needs a ninth bit, is out of range. Code 255 and a missing value both leave
  // 0xFF, so the wire does not tell them apart.
  const WriteCase cases[] = {{16, 16}, {253, 253}, {254, 254}, {255, 255}, {256, 0xFE}, {N2kDoubleNA, 0xFF}};
  for (const WriteCase& c : cases) {
    Bytes data(1, 0x55);
    field.SetValue(c.value, data, 0);
    EXPECT_EQ(data[0], c.written) << c.value;
  }
  // The upper limit of 255 comes from the field class: with the same ReadBufUInt8 an integer field
  // of 8 bits stops at 252.
  double lo = 0, hi = 0;
  field.GetRange(lo, hi);
  EXPECT_EQ(hi, 255);
}

TEST(PGNField, SignedByteWritesOutOfRangeAboveItsRange) {
  const TN2kPGNIntField field = IntField(8, ReadBufInt8, WriteBufInt8);
  // Too low and too high share one code, 0x7E, so -129 and 125 write the same byte. -2.5 rounds to
  // -2, which is 0xFE in two's complement and here an ordinary value.
  const WriteCase cases[] = {
      {-128, 0x80}, {-129, 0x7E}, {124, 124},          {125, 0x7E}, {127, 0x7E},
      {128, 0x7E},  {-2.5, 0xFE}, {N2kDoubleNA, 0x7F}, {NaN, 0x7F},
  };
  for (const WriteCase& c : cases) {
    Bytes data(1, 0);
    field.SetValue(c.value, data, 0);
    EXPECT_EQ(data[0], c.written) << c.value;
  }
}

TEST(PGNField, NarrowFieldsWriteAValueTheyCannotCarryAsNotAvailable) {
  // Signed fields of two and three bits at bit 2 of 0b10100011: the largest positive code is not available,
  // and no code beside it is free to say out of range.
  struct Case {
    uint16_t bits;
    double value;
    uint8_t written;
    // Expected when the same bits are read back; a value that did not fit comes back as
    // N2kDoubleNA.
    double read;
  };
  // The field starts at bit 2, so two bits fill bits 2 and 3: -2 is 10 in binary and turns
  // 10100011 into 10101011. For two bits the largest positive code is 01, for three bits 011. The
  // bits outside the field keep their pattern in each row.
  const Case cases[] = {
      {2, -2, 0b10101011, -2},
      {2, -1, 0b10101111, -1},
      {2, 0, 0b10100011, 0},
      {2, 1, 0b10100111, N2kDoubleNA},
      {2, 2, 0b10100111, N2kDoubleNA},
      {2, -3, 0b10100111, N2kDoubleNA},
      {2, 9, 0b10100111, N2kDoubleNA},
      {2, N2kDoubleNA, 0b10100111, N2kDoubleNA},
      {3, -4, 0b10110011, -4},
      {3, -1, 0b10111111, -1},
      {3, 2, 0b10101011, 2},
      {3, 3, 0b10101111, N2kDoubleNA},
      {3, 4, 0b10101111, N2kDoubleNA},
      {3, -5, 0b10101111, N2kDoubleNA},
      {3, NaN, 0b10101111, N2kDoubleNA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.value));
    const TN2kPGNIntField field = IntField(c.bits, ReadBufInt8, WriteBufInt8);
    // Built anew for each case, since a write would otherwise start from the bits the last one
    // left.
    Bytes data{0b10100011};
    field.SetValue(c.value, data, 2);
    EXPECT_EQ(data[0], c.written);
    EXPECT_EQ(field.GetValue(data, 2), c.read);
  }
  // One unsigned bit read with its not-available code: 0 is its only value.
  const TN2kPGNUIntField bit = UIntField(1, ReadBufUInt8, WriteBufUInt8);
  EXPECT_EQ(RangeOf(bit), std::pair(0.0, 0.0));
  // 1 is the all-ones code of a single bit, and 2 and -1 do not fit, so all three set bit 2 and
  // nothing else.
  for (const double value : {1.0, 2.0, -1.0}) {
    Bytes data{0b10100011};
    bit.SetValue(value, data, 2);
    EXPECT_EQ(data[0], 0b10100111) << value;
  }
}

TEST(PGNField, NarrowFieldsWriteTheirOwnCodesAndKeepTheirNeighbours) {
  // A 3-bit unsigned field at bit 2: 7 is not available and 6 a value, so a value above 6 has no code of its own
  // and is written as not available.
  const TN2kPGNUIntField field = UIntField(3, ReadBufUInt8, WriteBufUInt8);
  // 5 is 101 in binary and lands on bits 2 to 4, giving 10110111. 7, 40 and -1 end in the same
  // byte as a missing value.
  const WriteCase cases[] = {{5, 0b10110111},  {6, 0b10111011},  {7, 0b10111111},
                             {40, 0b10111111}, {-1, 0b10111111}, {N2kDoubleNA, 0b10111111}};
  for (const WriteCase& c : cases) {
    Bytes data{0b10100011};
    field.SetValue(c.value, data, 2);
    EXPECT_EQ(data[0], c.written) << c.value;
  }
  // Read raw, every 3-bit code is a value.
  const TN2kPGNUIntField raw = UIntField(3, ReadBufEnum8, WriteBufEnum8);
  Bytes data{0};
  raw.SetValue(7, data, 0);
  EXPECT_EQ(data[0], 7);
  EXPECT_EQ(raw.GetValue(data, 0), 7);
}

TEST(PGNField, ThirtyTwoBitFieldsWriteTheirLimitsWithoutOverflow) {
  // 4294967292 is 0xFFFFFFFC, stored low byte first. The next value up is already reserved and
  // must turn into the out-of-range code, without wrapping to a small number.
  const TN2kPGNUIntField u32 = UIntField(32, ReadBufUInt32, WriteBufUInt32);
  Bytes data(4, 0);
  u32.SetValue(4294967292.0, data, 0);
  EXPECT_THAT(data, ElementsAre(0xFC, 0xFF, 0xFF, 0xFF));
  u32.SetValue(4294967293.0, data, 0);
  EXPECT_THAT(data, ElementsAre(0xFE, 0xFF, 0xFF, 0xFF));
  u32.SetValue(N2kDoubleNA, data, 0);
  EXPECT_THAT(data, ElementsAre(0xFF, 0xFF, 0xFF, 0xFF));
}

TEST(PGNField, IntegerValuesAndTexts) {
  // An integer read treats only the all-ones code as missing: 0xFFFE comes back as the number
  // 65534, although a write would not store that value as itself.
  const TN2kPGNUIntField u16 = UIntField(16, ReadBufUInt16, WriteBufUInt16);
  EXPECT_EQ(u16.GetValue(Bytes{0xFE, 0xFF}, 0), 65534);
  EXPECT_EQ(u16.GetAsStr(Bytes{0xFE, 0xFF}, 0), "65534");
  EXPECT_EQ(u16.GetValue(Bytes{0xFF, 0xFF}, 0), N2kDoubleNA);
  EXPECT_EQ(u16.GetAsStr(Bytes{0xFF, 0xFF}, 0), "NA");
  EXPECT_EQ(u16.GetAsStr(Bytes{0x01}, 0), "NA");  // too short
  const TN2kPGNIntField i8 = IntField(8, ReadBufInt8, WriteBufInt8);
  EXPECT_EQ(i8.GetValue(Bytes{0x80}, 0), -128);
  EXPECT_EQ(i8.GetAsStr(Bytes{0xFE}, 0), "-2");
  EXPECT_EQ(i8.GetAsStr(Bytes{0x7F}, 0), "NA");
  EXPECT_TRUE(i8.IsInteger());
  EXPECT_TRUE(i8.IsNumeric());
}

TEST(PGNField, PositionsPastSixteenBitsReadAsNotAvailable) {
  const TN2kPGNUIntField u8 = UIntField(8, ReadBufUInt8, WriteBufUInt8);
  // 9000 bytes hold 72000 bits, so the refused positions lie inside the buffer and the end of the
  // data cannot explain the result. Every byte is 1, so a position cut to 16 bits would read 1
  // instead of not available.
  Bytes data(9000, 1);
  EXPECT_EQ(u8.GetValue(data, 8 * 8000), 1);
  EXPECT_EQ(u8.GetValue(data, 0x10000 + 8), N2kDoubleNA);
  EXPECT_EQ(u8.GetAsUInt64(data, 0x10000), N2kUInt64NA);
  u8.SetValue(2, data, 0x10000 + 8);  // would wrap round to byte 1
  EXPECT_EQ(data[1], 1);
}

TEST(PGNField, FieldGetAsUIntTruncates) {
  // 29 stored at 0.1 is 2.9, and the unsigned view drops the fraction where a write would round
  // it. A missing value becomes the unsigned not-available constant, not a converted double.
  const TN2kPGNDoubleField tenths = DoubleField(8, false, 0.1, ReadBufDoubleUInt8, WriteBufDoubleUInt8);
  EXPECT_EQ(tenths.GetAsUInt(Bytes{29}, 0), 2u);  // 2.9
  EXPECT_EQ(tenths.GetAsUInt(Bytes{0xFF}, 0), N2kUInt32NA);
}

// -----------------------------------------------------------------------------------------------------------
// Enumeration, date, hexadecimal, NAME

TEST(PGNField, EnumerationListsItsTable) {
  TN2kEnumDescriptions table;
  table.Add(2, "two");
  table.Add(0, "zero");
  const TN2kPGNEnumField field(1, "e", "", 0, 0, 8, 0, DT_Number, DT_Number, false, false, VCM, N2kKindEnum, &table,
                               ReadBufEnum8, WriteBufEnum8);
  std::vector<std::string> lines;
  // Rows were added as 2, 0 and come back in key order. The keys are returned while the printable
  // lines are appended to the vector, with the key padded to five characters.
  EXPECT_THAT(field.FillEnums(&lines, true), ElementsAre(0u, 2u));
  EXPECT_THAT(lines, ElementsAre("    0, zero", "    2, two"));
  const TN2kPGNEnumField bare(1, "e", "", 0, 0, 8, 0, DT_Number, DT_Number, false, false, VCM, N2kKindEnum, nullptr,
                              ReadBufEnum8, WriteBufEnum8);
  // Without a table nothing is appended, so the two lines of the call before remain.
  EXPECT_TRUE(bare.FillEnums(&lines, true).empty());
  EXPECT_EQ(lines.size(), 2u);
}

TEST(PGNField, DateCountsDaysFrom1970) {
  const TN2kPGNDateField date(2, "date", "", 0, 0, 16, 0, DT_Date, DT_Date, false, false, VCM, N2kKindNumber, nullptr,
                              ReadBufUInt16, WriteBufUInt16);
  EXPECT_EQ(date.GetAsStr(Bytes{1, 0}, 0), "1970-01-02");
  EXPECT_EQ(date.GetValue(Bytes{1, 0}, 0), 1);
  EXPECT_EQ(date.GetAsStr(Bytes{0xFF, 0xFF}, 0), "NA");
  EXPECT_EQ(date.GetValue(Bytes{0xFF, 0xFF}, 0), N2kDoubleNA);
  // A day number that does not fit is written as not available, unlike in plain integer fields,
  // where it becomes out of range. 19000.4 rounds to 19000, which is 0x4A38, and the low byte 0x38
  // is checked.
  const WriteCase low[] = {{19000.4, 0x38}, {-1, 0xFF}, {65535, 0xFF}, {N2kDoubleNA, 0xFF}};
  for (const WriteCase& c : low) {
    Bytes data(2, 0);
    date.SetValue(c.value, data, 0);
    EXPECT_EQ(data[0], c.written) << c.value;
  }
}

TEST(PGNField, HexadecimalShowsUpperCaseDigitsOfItsWidth) {
  // Each width gets the 32-bit writer, so writes are tried on the 32-bit field only.
  const auto hex = [](uint16_t bits, TBufUIntReader reader) {
    return TN2kPGNHexField(1, "h", "", 0, 0, bits, 0, DT_Number, DT_Number, false, false, VCM, N2kKindInstance, nullptr,
                           reader, WriteBufUInt32, false);
  };
  // The bytes are stored low first, so AB 12 reads as 12AB. Two-, three- and four-byte fields are
  // padded to four, six and eight digits; the one-byte field is not padded.
  EXPECT_EQ(hex(16, ReadBufUInt16).GetAsStr(Bytes{0xAB, 0x12}, 0), "12AB");
  EXPECT_EQ(hex(16, ReadBufUInt16).GetAsStr(Bytes{0x0A, 0x00}, 0), "000A");
  EXPECT_EQ(hex(24, ReadBufUInt24).GetAsStr(Bytes{1, 0, 0}, 0), "000001");
  EXPECT_EQ(hex(32, ReadBufUInt32).GetAsStr(Bytes{1, 0, 0, 0}, 0), "00000001");
  EXPECT_EQ(hex(8, ReadBufUInt8).GetAsStr(Bytes{0x0C}, 0), "C");
  // All ones reads as not available; the text still shows the field's own bits.
  EXPECT_EQ(hex(16, ReadBufUInt16).GetAsStr(Bytes{0xFF, 0xFF}, 0), "FFFF");
  EXPECT_EQ(hex(16, ReadBufUInt16).GetValue(Bytes{0xFF, 0xFF}, 0), N2kDoubleNA);
  EXPECT_FALSE(hex(16, ReadBufUInt16).IsNumeric());
  Bytes data(4, 0);
  // -1 leaves all ones, and 4660.6 rounds to 4661, which is 0x1235.
  hex(32, ReadBufUInt32).SetValue(-1, data, 0);
  EXPECT_THAT(data, ElementsAre(0xFF, 0xFF, 0xFF, 0xFF));
  hex(32, ReadBufUInt32).SetValue(4660.6, data, 0);
  EXPECT_THAT(data, ElementsAre(0x35, 0x12, 0, 0));
}

TEST(PGNField, NameShowsSixteenDigitsAndHasNoValue) {
  const TN2kPGNNAMEField name(1, "NAME", "", 0, 0, 64, 0, DT_Number, DT_Number, false, false, VCM, N2kKindNumber,
                              nullptr, false);
  // The text starts with the last byte, as the eight bytes form one number stored low byte first.
  // That number is reachable through GetAsUInt64 only, since the double view answers not
  // available.
  const Bytes data{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xA8};
  EXPECT_EQ(name.GetAsStr(data, 0), "A807060504030201");
  EXPECT_EQ(name.GetValue(data, 0), N2kDoubleNA);
  EXPECT_EQ(name.GetAsUInt64(data, 0), 0xA807060504030201u);
  EXPECT_FALSE(name.IsNumeric());
  // It has no value to write: a built message carries its not-available form, all ones.
  Bytes copy = data;
  name.SetValue(5, copy, 0);
  EXPECT_EQ(copy, Bytes(8, 0xFF));
  // 34 bits from bit 30 end exactly at bit 64, the end of the eight bytes. The text keeps sixteen
  // digits although the field is narrower.
  const TN2kPGNNAMEField reserved(6, "reserved", "", 0, 0, 34, 0, DT_Undefined, DT_Undefined, false, false,
                                  TN2kFieldFlags(), N2kKindReserved, nullptr, false);
  EXPECT_TRUE(reserved.IsReserved());
  EXPECT_EQ(reserved.GetAsStr(Bytes(8, 0xFF), 30), "FFFFFFFFFFFFFFFF");
}

// -----------------------------------------------------------------------------------------------------------
// Scaled values

TEST(PGNField, ScaledRangesFollowByteLengthAndSignedness) {
  struct Case {
    const char* name;
    TN2kPGNDoubleField field;
    double lo, hi;
  };
  // The limits are the integer limits times the resolution: 65532 at 0.01 is 655.32. For the
  // 64-bit integer the largest double is scaled instead, while the floating field leaves the
  // resolution of 10 out, as multiplying would overflow to infinity.
  const Case cases[] = {
      {"uint16 0.01", DoubleField(16, false, 0.01, ReadBufDoubleUInt16, WriteBufDoubleUInt16), 0, 655.32},
      {"int16 0.01", DoubleField(16, true, 0.01, ReadBufDoubleInt16, WriteBufDoubleInt16), -327.68, 327.64},
      {"uint32 1", DoubleField(32, false, 1, ReadBufDoubleUInt32, WriteBufDoubleUInt32), 0, 4294967292.0},
      {"int64 0.5", DoubleField(64, true, 0.5, ReadBufDoubleInt64, WriteBufDoubleInt64),
       -0.5 * std::numeric_limits<double>::max(), 0.5 * std::numeric_limits<double>::max()},
      {"float64 10", DoubleField(64, true, 10, ReadBufFloat64, WriteBufFloat64), -std::numeric_limits<double>::max(),
       std::numeric_limits<double>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double lo = 0, hi = 0;
    EXPECT_TRUE(c.field.GetRange(lo, hi));
    EXPECT_DOUBLE_EQ(lo, c.lo);
    EXPECT_DOUBLE_EQ(hi, c.hi);
  }
}

TEST(PGNField, ScaledValueTextsAndWrites) {
  const TN2kPGNDoubleField field = DoubleField(16, true, 0.01, ReadBufDoubleInt16, WriteBufDoubleInt16);
  // 0x0064 is 100, hence 1.0, and 0xFF9C is -100, hence -1. The codes 0x7FFF and 0x7FFE turn into
  // words before any scaling.
  EXPECT_DOUBLE_EQ(field.GetValue(Bytes{0x64, 0x00}, 0), 1.0);
  EXPECT_EQ(field.GetAsStr(Bytes{0x9C, 0xFF}, 0), "-1");
  EXPECT_EQ(field.GetAsStr(Bytes{0xFF, 0x7F}, 0), "NA");
  EXPECT_EQ(field.GetAsStr(Bytes{0xFE, 0x7F}, 0), "Out of range");
  EXPECT_EQ(field.GetResolution(), 0.01);
  Bytes data(2, 0);
  field.SetValue(2.5, data, 0);
  EXPECT_THAT(data, ElementsAre(0xFA, 0x00));
}

TEST(PGNField, OffsetFieldShiftsValuesButNotTheCodes) {
  const TN2kPGNDoubleOffsetField field(1, "power factor", "", 0, 0, 8, 0, DT_Number, DT_Number, false, false, VCM, 0.5,
                                       nullptr, ReadBufDoubleUInt8, WriteBufDoubleUInt8, -1.0);
  // Reading gives 4 * 0.5 - 1 = 1, and writing reverses it: (2 + 1) / 0.5 = 6. The codes must skip
  // this step, or 0xFE would read as 126 instead of out of range.
  EXPECT_DOUBLE_EQ(field.GetValue(Bytes{4}, 0), 1.0);
  EXPECT_EQ(field.GetValue(Bytes{0xFE}, 0), N2kDoubleOutOfRange);
  EXPECT_EQ(field.GetValue(Bytes{0xFF}, 0), N2kDoubleNA);
  Bytes data(1, 0);
  field.SetValue(2.0, data, 0);
  EXPECT_EQ(data[0], 6);
  field.SetValue(N2kDoubleNA, data, 0);
  EXPECT_EQ(data[0], 0xFF);
  double lo = 0, hi = 0;
  EXPECT_TRUE(field.GetRange(lo, hi));
  // The offset moves both ends: 0 * 0.5 - 1 = -1 and 252 * 0.5 - 1 = 125.
  EXPECT_DOUBLE_EQ(lo, -1.0);
  EXPECT_DOUBLE_EQ(hi, 125.0);
}

// -----------------------------------------------------------------------------------------------------------
// Texts

TEST(PGNField, VariableTextIsMeasuredInTheData) {
  const TN2kPGNStrField text = StrField(0, N2kKindVarText, ReadBufVarStr);
  // The length byte 7 counts itself, the byte after it and the five letters. The text starts at
  // bit 8, so 0xAA in front must not be taken for the length.
  const Bytes data{0xAA, 7, 1, 'h', 'e', 'l', 'l', 'o'};
  EXPECT_TRUE(text.IsVariableLength());
  EXPECT_FALSE(text.IsNumeric());
  EXPECT_EQ(text.GetByteLength(data, 8), 7u);
  EXPECT_EQ(text.GetBitLength(data, 8), 56u);
  EXPECT_EQ(text.GetAsStr(data, 8), "hello");
  // Bit 64 is just past the last byte, where no length byte can be read, so the length is 0.
  EXPECT_EQ(text.GetByteLength(data, 8 * 8), 0u);
  EXPECT_EQ(text.GetValue(data, 8), N2kDoubleNA);
}

TEST(PGNField, TextsWriteTheirEmptyFormAndTakeTheirRoom) {
  const TN2kPGNStrField text = StrField(4, N2kKindFixedText, ReadBufFixedStr);
  EXPECT_FALSE(text.IsVariableLength());
  EXPECT_EQ(text.GetAsStr(Bytes{'A', 'B', 0x20, 0x20}, 0), "AB  ");
  EXPECT_EQ(text.GetByteLength(Bytes{}, 0), 4u);
  Bytes data(6, 0x55);
  // The number 12 is ignored: a text has no numeric form, so its four bytes are filled with ones,
  // which read back as an empty text. The 0x55 on each side shows that the write stays in its
  // place.
  text.SetValue(12, data, 8);
  EXPECT_THAT(data, ElementsAre(0x55, 0xFF, 0xFF, 0xFF, 0xFF, 0x55));
  EXPECT_EQ(text.GetAsStr(data, 8), "");
  EXPECT_EQ(text.BuiltBitLength(), 32u);

  const TN2kPGNStrField var = StrField(0, N2kKindVarText, ReadBufVarStr);
  Bytes vdata(4, 0x55);
  var.SetValue(12, vdata, 8);
  // The shortest variable text is its two leading bytes alone, a length of 2 and the byte 1, which
  // is why BuiltBitLength is 16 even though BitLength is 0.
  EXPECT_THAT(vdata, ElementsAre(0x55, 2, 1, 0x55));
  EXPECT_EQ(var.BuiltBitLength(), 16u);
}

TEST(PGNField, BaseClassRangeIsTheWholeDoubleRange) {
  const TN2kPGNHexField hex(1, "h", "", 0, 0, 16, 0, DT_Number, DT_Number, false, false, VCM, N2kKindNumber, nullptr,
                            ReadBufUInt16, WriteBufUInt16, false);
  double lo = 0, hi = 0;
  // The answer is false although an integer field of this width and reader would report 0 to
  // 65532, so a caller has to look at the result before using the bounds as limits of the field.
  EXPECT_FALSE(hex.GetRange(lo, hi));
  EXPECT_EQ(lo, std::numeric_limits<double>::min());
  EXPECT_EQ(hi, std::numeric_limits<double>::max());
}

}  // namespace
}  // namespace tidewell
