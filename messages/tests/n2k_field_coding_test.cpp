/*
 * Checks the functions that read and write N2k message fields: integers at bit offsets, numbers
 * scaled by a precision, floats and texts. Most tests walk a table whose rows pair bytes with the
 * value they must give or come from, and report a failure by the row's label. Small adapters turn
 * functions with different value types into one pointer type, so a single table can hold them. The
 * tables fix the exact bytes and edge cases, the round-trip tests then compare writers with
 * readers over many offsets, lengths and values, and a last test feeds random input to both. The
 * random generators are seeded with constants, and no state passes from one test to another.
 */
#include "messages/n2k_field_coding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tidewell {
namespace {

using Bytes = std::vector<uint8_t>;

// Turns bytes into text such as "FE FF", so that a failed comparison of two buffers prints
// readable bytes.
std::string Hex(const Bytes& b) {
  std::string s;
  // Two hex digits, one blank and the terminating null fill the four bytes exactly.
  char buf[4];
  for (uint8_t x : b) {
    std::snprintf(buf, sizeof buf, "%02X ", x);
    s += buf;
  }
  // Drops the blank after the last byte. The check matters for empty input, because pop_back on an
  // empty string is undefined.
  if (!s.empty()) s.pop_back();
  return s;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
// std::nan is an ordinary function call here, so this one is const where kInf can be constexpr.
const double kNaN = std::nan("");

// For integers the highest code of a type means not available and the one below it means out of
// range: 0xFF and 0xFE for an unsigned byte, 0x7F and 0x7E for a signed one.
TEST(N2kCodes, TestsCompareWithTheNamedCodes) {
  EXPECT_TRUE(IsN2kUInt8NA(0xFF));
  EXPECT_FALSE(IsN2kUInt8NA(0xFE));
  EXPECT_TRUE(IsN2kUInt8OutOfRange(0xFE));
  EXPECT_TRUE(IsN2kInt8NA(0x7F));
  EXPECT_TRUE(IsN2kInt8OutOfRange(0x7E));
  EXPECT_TRUE(IsN2kInt16NA(0x7FFF));
  EXPECT_TRUE(IsN2kUInt16OutOfRange(0xFFFE));
  EXPECT_TRUE(IsN2kInt32NA(0x7FFFFFFF));
  EXPECT_TRUE(IsN2kInt32OutOfRange(0x7FFFFFFE));
  EXPECT_TRUE(IsN2kUInt32NA(0xFFFFFFFF));
  EXPECT_TRUE(IsN2kUInt64NA(~uint64_t{0}));
  EXPECT_TRUE(IsN2kInt64OutOfRange(0x7FFFFFFFFFFFFFFE));
  EXPECT_FALSE(IsN2kInt64Available(N2kInt64NA));
  // The signed codes sit at the positive end of the range, so the smallest value stays usable as
  // data.
  EXPECT_TRUE(IsN2kInt64Available(N2kInt64Min));
  EXPECT_TRUE(IsN2kDoubleNA(-1e9));
  EXPECT_TRUE(IsN2kDoubleOutOfRange(-2e9));
  // NaN compares unequal to everything, so it matches neither double code and counts as available.
  // Code that must treat NaN as missing has to test for it separately.
  EXPECT_FALSE(IsN2kDoubleNA(kNaN));
  EXPECT_TRUE(IsN2kDoubleAvailable(kNaN));
  EXPECT_FALSE(IsN2kDoubleAvailable(N2kDoubleNA));
  EXPECT_FALSE(IsN2kDoubleOutOfRange(kNaN));
  // C++ has no 24-bit integer type with numeric limits, so this minimum is compared with a
  // literal, -2^23.
  EXPECT_EQ(N2kInt24Min, -8388608);
  EXPECT_EQ(N2kInt32Min, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(N2kInt64Min, std::numeric_limits<int64_t>::min());
}

// ---- integer readers ----

struct IntReadCase {
  const char* what;
  // The arguments are bit offset, data and field length in bits. As64 supplies functions of this
  // shape.
  int64_t (*read)(uint16_t, TN2kConstBytes, uint16_t);
  Bytes data;
  uint16_t bitOffset;
  uint16_t len;
  // Wide enough to hold both negative results and 0xFFFFFFFF as different numbers; in 32 bits the
  // latter would look the same as -1.
  int64_t expected;
};

// The reader is a template argument, so each instance is a plain function that fits the pointer in
// the tables. Widening keeps the sign of int32_t results and leaves uint32_t results positive. A
// 64-bit result of all ones becomes -1, which still compares correctly when the expected value is
// cast the same way.
template <auto F>
int64_t As64(uint16_t o, TN2kConstBytes d, uint16_t l) {
  return static_cast<int64_t>(F(o, d, l));
}

// Narrow readers report a missing value with the 32-bit code and not with the pattern found in the
// field: a signed byte 0x7F comes back as 0x7FFFFFFF.
constexpr int64_t kI32NA = N2kInt32NA;
constexpr int64_t kU32NA = N2kUInt32NA;

// The not-available pattern depends on the field's length, not on the member's width. Unsigned
// fields use all ones; signed fields use all ones below the sign bit. In three signed bits, 0x03
// is therefore not available while 0x07 is -1.
TEST(N2kIntReaders, ReadFieldsAndTheirNotAvailableCodes) {
  const auto i8 = As64<ReadBufInt8>, i16 = As64<ReadBufInt16>, u8 = As64<ReadBufUInt8>, u16 = As64<ReadBufUInt16>,
             u24 = As64<ReadBufUInt24>, u32 = As64<ReadBufUInt32>, e8 = As64<ReadBufEnum8>, e16 = As64<ReadBufEnum16>;
  // Bits count from the low bit of the first byte, with later bytes more significant. The four
  // bits at offset 6 of 40 02 are (0x0240 >> 6) & 0xF = 9. A full-width field starts at its byte
  // whatever the low three offset bits say. Data that is too short gives the not-available code,
  // except for the Enum8 reader, which gives all ones in the field's length, such as 7 for three
  // bits. A 16-bit reader wants both bytes even for a four-bit field.
  const IntReadCase cases[] = {
      {"u16 all ones", u16, {0xFF, 0xFF}, 0, 16, kU32NA},
      {"u16 out-of-range code is a value", u16, {0xFE, 0xFF}, 0, 16, 65534},
      {"e16 all ones", e16, {0xFF, 0xFF}, 0, 16, kU32NA},
      {"i8 NA", i8, {0x7F}, 0, 8, kI32NA},
      {"i8 smallest", i8, {0x80}, 0, 8, -128},
      {"i8 out-of-range code", i8, {0x7E}, 0, 8, 126},
      {"i16 negative", i16, {0xFE, 0xFF}, 0, 16, -2},
      {"u8 2 bits at 6, all ones", u8, {0xC0}, 6, 2, kU32NA},
      {"e8 2 bits at 6, no NA", e8, {0xC0}, 6, 2, 3},
      {"i8 3 bits NA pattern", i8, {0x03}, 0, 3, kI32NA},
      {"i8 3 bits all ones is -1", i8, {0x07}, 0, 3, -1},
      {"i8 4 bits 0xF is -1", i8, {0xF0}, 4, 4, -1},
      {"i8 4 bits smallest", i8, {0x80}, 4, 4, -8},
      {"i8 4 bits positive", i8, {0x60}, 4, 4, 6},
      {"i16 12 bits NA pattern 0x7FF", i16, {0xF0, 0x7F}, 4, 12, kI32NA},
      {"i16 12 bits negative", i16, {0x00, 0x80}, 4, 12, -2048},
      {"i16 one byte left", i16, {0x00, 0x00}, 8, 16, kI32NA},
      {"u16 one byte left", u16, {0x00, 0x00}, 8, 16, kU32NA},
      {"u16 narrow field still needs both bytes", u16, {0x00, 0x05}, 8, 4, kU32NA},
      {"e8 short data gives all ones", e8, {}, 0, 3, 7},
      {"e8 short data full width", e8, {0x01}, 8, 8, 0xFF},
      {"u8 full width ignores the bit offset", u8, {0x12}, 3, 8, 0x12},
      {"i16 full width ignores the bit offset", i16, {0x34, 0x12}, 5, 16, 0x1234},
      {"u8 length above the width", u8, {0x12}, 0, 12, 0x12},
      {"u24 ends at the end of the data", u24, {0x00, 0x01, 0x02, 0x03}, 8, 24, 0x030201},
      {"u24 all ones", u24, {0xFF, 0xFF, 0xFF}, 0, 24, kU32NA},
      {"u32 value", u32, {0x78, 0x56, 0x34, 0x12}, 0, 32, 0x12345678},
      {"u32 all ones", u32, {0xFF, 0xFF, 0xFF, 0xFF}, 0, 32, kU32NA},
      {"u32 20 bits at 4", u32, {0x50, 0x34, 0x12, 0x00}, 4, 20, 0x12345},
      {"u8 field running past the byte", u8, {0x40, 0x02}, 6, 4, 9},
      {"u8 field running past the data", u8, {0x40}, 6, 4, kU32NA},
      {"u8 zero-length field", u8, {0x00}, 0, 0, kU32NA},
      {"huge offset", u16, {0x00, 0x00}, 65535, 16, kU32NA},
      {"huge offset signed", i8, {0x00}, 65528, 4, kI32NA},
  };
  // EXPECT_EQ lets the loop go on after a failure, so one run shows all the rows that are wrong.
  for (const IntReadCase& c : cases) EXPECT_EQ(c.read(c.bitOffset, c.data, c.len), c.expected) << c.what;
}

// The 64-bit reader needs just the bytes its field touches, unlike the 16-bit one, which wants its
// full width even for a narrow field.
TEST(N2kIntReaders, SixtyFourBitFields) {
  // Each byte holds its own position, so a swapped or skipped byte shows up in the result.
  const Bytes name{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  EXPECT_EQ(ReadBufUInt64(0, name, 64), 0x0807060504030201u);
  EXPECT_EQ(ReadBufUInt64(3, name, 64), 0x0807060504030201u);  // full width ignores the bit offset
  EXPECT_EQ(ReadBufUInt64(0, Bytes(8, 0xFF), 64), N2kUInt64NA);
  // Seven zero bytes must not read as 0: the missing eighth byte makes the whole field not
  // available.
  EXPECT_EQ(ReadBufUInt64(0, Bytes(7, 0x00), 64), N2kUInt64NA);
  EXPECT_EQ(ReadBufUInt64(0, name, 21), 0x030201u & 0x1FFFFF);
  // These are the upper 11 of the first 32 bits: 0x04030201 >> 21 is 32, and the mask removes what
  // comes from the higher bytes.
  EXPECT_EQ(ReadBufUInt64(21, name, 11), (0x0807060504030201u >> 21) & 0x7FF);
  // Exactly 21 ones, so a partial field of all ones widens to the 64-bit not-available code.
  EXPECT_EQ(ReadBufUInt64(0, Bytes{0xFF, 0xFF, 0x1F}, 21), N2kUInt64NA);
  EXPECT_EQ(ReadBufUInt64(4, Bytes{0x10}, 3), 1u);  // needs only the bytes the field reaches
  // 62 bits from bit 4 reach a ninth byte.
  const Bytes nine{0x10, 0, 0, 0, 0, 0, 0, 0, 0x02};
  // The 0x10 is bit 4 of the data and so bit 0 of the field. The 0x02 in the ninth byte is bit 65
  // of the data, and 65 - 4 = 61.
  EXPECT_EQ(ReadBufUInt64(4, nine, 62), 1u | (uint64_t{1} << 61));
  // The field ends at bit 66 but eight bytes hold 64 bits, so the zeros must not be returned as a
  // value.
  EXPECT_EQ(ReadBufUInt64(4, Bytes(8, 0), 62), N2kUInt64NA);
}

// ---- integer writers ----

struct IntWriteCase {
  const char* what;
  void (*write)(int64_t, uint16_t, TN2kBytes, uint16_t);
  // Bits set here outside the field must still be set in the result, and set bits inside it must
  // be overwritten.
  Bytes before;
  uint16_t bitOffset;
  uint16_t len;
  // Held in 64 bits for all the writers; Write64 narrows it to the type the writer takes.
  int64_t value;
  Bytes after;
};

// Counterpart of As64 for writers. V must be the writer's own value type, so that -2 arrives as a
// signed -2 and kU32NA as the unsigned 0xFFFFFFFF.
template <auto F, typename V>
void Write64(int64_t v, uint16_t o, TN2kBytes d, uint16_t l) {
  F(static_cast<V>(v), o, d, l);
}

// A writer merges its field into the bytes already there, and leaves the data as it was when too
// few bytes remain for it.
TEST(N2kIntWriters, WriteAndMergeFields) {
  const auto i8 = Write64<WriteBufInt8, int32_t>, i16 = Write64<WriteBufInt16, int32_t>,
             u8 = Write64<WriteBufUInt8, uint32_t>, e8 = Write64<WriteBufEnum8, uint32_t>,
             u16 = Write64<WriteBufUInt16, uint32_t>, u24 = Write64<WriteBufUInt24, uint32_t>,
             u32 = Write64<WriteBufUInt32, uint32_t>, skip = Write64<SkipBufIntWrite, uint32_t>;
  // Writing has to clear bits as well as set them. The signed not-available pattern of 12 bits at
  // offset 4 is 0x7FF << 4 = 0x7FF0; merged into 0A 80 it keeps the low nibble A, clears the old
  // top bit and gives FA 7F. A value too big for its field loses its upper bits: 0xFF in three
  // bits is stored as 0x07, not as an out-of-range code.
  const IntWriteCase cases[] = {
      {"u8 NA into the high nibble", u8, {0x05}, 4, 4, kU32NA, {0xF5}},
      {"u8 value into the high nibble", u8, {0x05}, 4, 4, 3, {0x35}},
      {"e8 same as u8", e8, {0x05}, 4, 4, 3, {0x35}},
      {"u8 value cut to its bits", u8, {0x00}, 0, 3, 0xFF, {0x07}},
      {"u16 10 bits at 4 keep the rest", u16, {0xFF, 0xFF}, 4, 10, 0, {0x0F, 0xC0}},
      {"u16 10 bits at 4 set", u16, {0x00, 0x00}, 4, 10, 0x3FF, {0xF0, 0x3F}},
      {"i16 -2 full width", i16, {0x00, 0x00}, 0, 16, -2, {0xFE, 0xFF}},
      {"i16 NA 12 bits at 4", i16, {0x0A, 0x80}, 4, 12, kI32NA, {0xFA, 0x7F}},
      {"i8 NA full width", i8, {0x00}, 0, 8, kI32NA, {0x7F}},
      {"i8 NA 3 bits", i8, {0x00}, 0, 3, kI32NA, {0x03}},
      {"i8 -1 in 4 bits at 2", i8, {0x00}, 2, 4, -1, {0x3C}},
      {"u8 full width ignores the offset", u8, {0xAA}, 3, 8, 0x12, {0x12}},
      {"u16 NA full width", u16, {0x00, 0x00, 0x00}, 8, 16, kU32NA, {0x00, 0xFF, 0xFF}},
      {"u24 value", u24, {0, 0, 0}, 0, 24, 0x123456, {0x56, 0x34, 0x12}},
      {"u24 needs three bytes", u24, {0, 0}, 0, 24, 0x123456, {0, 0}},
      {"u32 value", u32, {0, 0, 0, 0}, 0, 32, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
      {"u32 NA 20 bits at 4", u32, {0x0C, 0, 0, 0xA0}, 4, 20, kU32NA, {0xFC, 0xFF, 0xFF, 0xA0}},
      {"u16 short data", u16, {0x11}, 0, 4, 0, {0x11}},
      {"u16 huge offset", u16, {0x11, 0x22}, 65535, 1, 0, {0x11, 0x22}},
      {"u8 field running past the byte", u8, {0x00, 0x00}, 6, 4, 9, {0x40, 0x02}},
      {"u8 field running past the data", u8, {0x00}, 6, 4, 9, {0x00}},
      {"skip writes nothing", skip, {0x12}, 0, 8, 0, {0x12}},
  };
  for (const IntWriteCase& c : cases) {
    // The table is const and the writers change their buffer in place, so each row works on a
    // copy.
    Bytes data = c.before;
    c.write(c.value, c.bitOffset, data, c.len);
    // Compares the whole buffer, which also catches changes outside the field.
    EXPECT_EQ(Hex(data), Hex(c.after)) << c.what;
  }
}

// The first four writes act on the same buffer, so each expected text builds on the one before and
// their order matters.
TEST(N2kIntWriters, SixtyFourBitFields) {
  Bytes d(8, 0);
  WriteBufUInt64(N2kUInt64NA, 0, d, 64);
  EXPECT_EQ(Hex(d), "FF FF FF FF FF FF FF FF");
  WriteBufUInt64(0x0807060504030201u, 5, d, 64);
  EXPECT_EQ(Hex(d), "01 02 03 04 05 06 07 08");
  // Byte 0 keeps its low three bits, 0x01 | 0xF8 = 0xF9, and byte 1 keeps its top two, 0x02 | 0x3F
  // = 0x3F.
  WriteBufUInt64(N2kUInt64NA, 3, d, 11);  // bits 3 to 13
  EXPECT_EQ(Hex(d), "F9 3F 03 04 05 06 07 08");
  // Bit 21 lies in byte 2, which leaves six bytes, so nothing is written. The reader accepts this
  // same field, because it asks only for the bytes that the field reaches.
  WriteBufUInt64(N2kUInt64NA, 21, d, 11);  // a 64-bit member needs eight bytes from byte 2
  EXPECT_EQ(Hex(d), "F9 3F 03 04 05 06 07 08");
  Bytes shortData(7, 0);
  WriteBufUInt64(1, 0, shortData, 3);  // a 64-bit member needs eight bytes
  EXPECT_EQ(Hex(shortData), "00 00 00 00 00 00 00");
  Bytes nine(9, 0);
  WriteBufUInt64(1 | (uint64_t{1} << 61), 4, nine, 62);
  EXPECT_EQ(Hex(nine), "10 00 00 00 00 00 00 00 02");
}

// Every integer member, every bit offset and length: what is written reads back (signed fields as
// sign-extended values), and no bit outside the field changes.
TEST(N2kIntCodecs, EveryOffsetAndLengthRoundTrips) {
  struct Codec {
    const char* name;
    unsigned width;
    bool isSigned;
    void (*write)(int64_t, uint16_t, TN2kBytes, uint16_t);
    int64_t (*read)(uint16_t, TN2kConstBytes, uint16_t);
    // What the reader returns for a missing value, widened to 64 bits; for UInt64 the cast makes
    // it -1. It is also the input that writes the not-available pattern.
    int64_t na;
  };
  const Codec codecs[] = {
      {"Int8", 8, true, Write64<WriteBufInt8, int32_t>, As64<ReadBufInt8>, kI32NA},
      {"Int16", 16, true, Write64<WriteBufInt16, int32_t>, As64<ReadBufInt16>, kI32NA},
      {"UInt8", 8, false, Write64<WriteBufUInt8, uint32_t>, As64<ReadBufUInt8>, kU32NA},
      {"UInt16", 16, false, Write64<WriteBufUInt16, uint32_t>, As64<ReadBufUInt16>, kU32NA},
      {"UInt24", 24, false, Write64<WriteBufUInt24, uint32_t>, As64<ReadBufUInt24>, kU32NA},
      {"UInt32", 32, false, Write64<WriteBufUInt32, uint32_t>, As64<ReadBufUInt32>, kU32NA},
      {"UInt64", 64, false, Write64<WriteBufUInt64, uint64_t>, As64<ReadBufUInt64>, static_cast<int64_t>(N2kUInt64NA)},
  };
  // A fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937_64 rng(20240501);
  for (const Codec& c : codecs) {
    for (unsigned s = 0; s < 8; ++s) {
      for (unsigned len = 1; len <= c.width; ++len) {
        const unsigned start = len == c.width ? 0 : s;  // full-width fields are byte-aligned
        // Room for byte 0, the field and a full member width behind it. Without the last part,
        // writers that need their whole width from the field's first byte would write nothing near
        // the end, and the round trip would fail. For UInt64 with s = 7 and len = 63 this is 2 + 9
        // + 8 = 19 bytes.
        const size_t bytes = 2 + (start + len + 7) / 8 + c.width / 8;
        for (int trial = 0; trial < 4; ++trial) {
          Bytes data(bytes);
          for (auto& b : data) b = static_cast<uint8_t>(rng());
          const Bytes before = data;
          // Shifting a 64-bit value by 64 is undefined, so the full mask has its own branch.
          const uint64_t mask = len >= 64 ? ~uint64_t{0} : (uint64_t{1} << len) - 1;
          uint64_t raw = rng() & mask;
          // Random bits rarely give all ones in a long field, so the first trial forces them: not
          // available when unsigned, -1 when signed.
          if (trial == 0) raw = mask;  // all ones
          int64_t value = static_cast<int64_t>(raw);
          // Sign-extends by hand: with the field's top bit set, subtract 2^len. Three bits holding
          // 5 become 5 - 8 = -3.
          if (c.isSigned && len < 64 && (raw >> (len - 1)) & 1) value -= static_cast<int64_t>(mask) + 1;
          // For a signed field of one bit this is 0, so such a field can hold only not available
          // (0) and -1 (1).
          const uint64_t naPattern = c.isSigned ? mask >> 1 : mask;
          const uint16_t offset = static_cast<uint16_t>(8 + s);  // byte 1, so byte 0 must stay
          c.write(value, offset, data, static_cast<uint16_t>(len));
          // Short fields often hit the pattern by chance, and the reader must then give the code
          // instead of the number.
          const int64_t expected = raw == naPattern ? c.na : value;
          // ASSERT stops at the first failure, since one fault would otherwise repeat over
          // thousands of combinations. The streamed values are enough to rebuild the case.
          ASSERT_EQ(c.read(offset, data, static_cast<uint16_t>(len)), expected)
              << c.name << " s=" << s << " len=" << len << " raw=" << raw;
          // Only the field's own bits changed.
          for (size_t bit = 0; bit < bytes * 8; ++bit) {
            // Uses start and not s, because a full-width field ignores the low offset bits and
            // begins exactly at bit 8.
            const bool inField = bit >= 8 + start && bit < 8 + start + len;
            if (inField) continue;
            ASSERT_EQ((data[bit / 8] >> (bit % 8)) & 1, (before[bit / 8] >> (bit % 8)) & 1)
                << c.name << " s=" << s << " len=" << len << " bit " << bit;
          }
          // Writing the not-available input gives the not-available result.
          c.write(c.na, offset, data, static_cast<uint16_t>(len));
          ASSERT_EQ(c.read(offset, data, static_cast<uint16_t>(len)), c.na) << c.name << " s=" << s << " len=" << len;
        }
      }
    }
  }
}

// ---- scaled members ----

struct ScaledWriteCase {
  const char* what;
  // The arguments are value, precision, bit offset and data.
  void (*write)(double, double, uint16_t, TN2kBytes);
  double value;
  double precision;
  // Its size is also the size of the buffer written to, so each row runs with exactly as many
  // bytes as the number needs.
  Bytes after;
};

// Raw writers take one more 16-bit argument between offset and data. Fixing it at 0 gives them the
// signature of the other scaled writers.
template <auto F>
void RawAsDouble(double v, double p, uint16_t o, TN2kBytes d) {
  F(v, p, o, 0, d);
}

// The stored number is value / precision, rounded half to even: 2.5 becomes 2 and 3.5 becomes 4.
// Results outside the range become the out-of-range code. The double code for not available, NaN
// and a precision of 0 become the not-available code.
TEST(N2kScaledWriters, RoundRangeCheckAndNotAvailable) {
  // Rounding and range check interact. For an unsigned field, -0.4 would round to 0 but still
  // counts as below the range. For a signed byte, 125.6 rounds to 126, which is the out-of-range
  // code itself. Infinity is out of range, but infinity over infinity is NaN and so not available.
  // The raw one-byte writers also take 128 (signed) and 255 (unsigned) as not available, and
  // compare before scaling: 128 by 2 gives 0x7F, not 64.
  const ScaledWriteCase cases[] = {
      {"u16 1.0 by 0.01", WriteBufDoubleUInt16, 1.0, 0.01, {0x64, 0x00}},
      {"u16 negative", WriteBufDoubleUInt16, -0.01, 0.01, {0xFE, 0xFF}},
      {"u16 slightly negative rounds to 0 but is below", WriteBufDoubleUInt16, -0.4, 1, {0xFE, 0xFF}},
      {"u16 NA", WriteBufDoubleUInt16, N2kDoubleNA, 0.01, {0xFF, 0xFF}},
      {"u16 precision 0", WriteBufDoubleUInt16, 1.0, 0, {0xFF, 0xFF}},
      {"u16 at the out-of-range code", WriteBufDoubleUInt16, 65534, 1, {0xFE, 0xFF}},
      {"u16 just below it", WriteBufDoubleUInt16, 65533, 1, {0xFD, 0xFF}},
      {"u16 NaN value", WriteBufDoubleUInt16, kNaN, 1, {0xFF, 0xFF}},
      {"u16 NaN precision", WriteBufDoubleUInt16, 1, kNaN, {0xFF, 0xFF}},
      {"u16 infinite", WriteBufDoubleUInt16, kInf, 1, {0xFE, 0xFF}},
      {"u16 infinite over infinite", WriteBufDoubleUInt16, kInf, kInf, {0xFF, 0xFF}},
      {"u16 negative precision", WriteBufDoubleUInt16, -2, -1, {0x02, 0x00}},
      {"i8 smallest", WriteBufDoubleInt8, -128, 1, {0x80}},
      {"i8 below smallest", WriteBufDoubleInt8, -128.6, 1, {0x7E}},
      {"i8 125.4", WriteBufDoubleInt8, 125.4, 1, {0x7D}},
      {"i8 125.6 rounds onto the code", WriteBufDoubleInt8, 125.6, 1, {0x7E}},
      {"i8 -infinite", WriteBufDoubleInt8, -kInf, 1, {0x7E}},
      {"i8 half to even 2.5", WriteBufDoubleInt8, 2.5, 1, {0x02}},
      {"i8 half to even 3.5", WriteBufDoubleInt8, 3.5, 1, {0x04}},
      {"i8 half to even -2.5", WriteBufDoubleInt8, -2.5, 1, {0xFE}},
      {"u8 value", WriteBufDoubleUInt8, 25, 0.5, {50}},
      {"i16 value", WriteBufDoubleInt16, -1.5, 0.001, {0x24, 0xFA}},
      {"u24 negative", WriteBufDoubleUInt24, -1, 1, {0xFE, 0xFF, 0xFF}},
      {"u24 at the code", WriteBufDoubleUInt24, 16777214, 1, {0xFE, 0xFF, 0xFF}},
      {"u24 above", WriteBufDoubleUInt24, 1e12, 1, {0xFE, 0xFF, 0xFF}},
      {"u24 below the code", WriteBufDoubleUInt24, 16777213, 1, {0xFD, 0xFF, 0xFF}},
      {"i24 smallest", WriteBufDoubleInt24, -8388608, 1, {0x00, 0x00, 0x80}},
      {"i24 NA", WriteBufDoubleInt24, N2kDoubleNA, 1, {0xFF, 0xFF, 0x7F}},
      {"i32 value", WriteBufDoubleInt32, -1, 1e-7, {0x80, 0x69, 0x67, 0xFF}},
      {"i32 at the code", WriteBufDoubleInt32, 2147483646, 1, {0xFE, 0xFF, 0xFF, 0x7F}},
      {"u32 value", WriteBufDoubleUInt32, 4294967293.0, 1, {0xFD, 0xFF, 0xFF, 0xFF}},
      {"i64 smallest", WriteBufDoubleInt64, -9223372036854775808.0, 1, {0, 0, 0, 0, 0, 0, 0, 0x80}},
      {"i64 2^63 is out of range",
       WriteBufDoubleInt64,
       9223372036854775808.0,
       1,
       {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"i64 NA", WriteBufDoubleInt64, N2kDoubleNA, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"raw i8 128 is NA", RawAsDouble<WriteBufRawInt8>, 128, 1, {0x7F}},
      {"raw i8 128 is NA before scaling", RawAsDouble<WriteBufRawInt8>, 128, 2, {0x7F}},
      {"raw i8 127", RawAsDouble<WriteBufRawInt8>, 127, 1, {0x7E}},
      {"raw u8 255 is NA", RawAsDouble<WriteBufRawUInt8>, 255, 1, {0xFF}},
      {"raw u8 254", RawAsDouble<WriteBufRawUInt8>, 254, 1, {0xFE}},
      {"raw u16", RawAsDouble<WriteBufRawUInt16>, 2, 0.5, {0x04, 0x00}},
      {"raw i16", RawAsDouble<WriteBufRawInt16>, -1, 1, {0xFF, 0xFF}},
      {"raw i32", RawAsDouble<WriteBufRawInt32>, 7, 1, {0x07, 0x00, 0x00, 0x00}},
      {"raw u32 NA", RawAsDouble<WriteBufRawUInt32>, N2kDoubleNA, 1, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"raw i64", RawAsDouble<WriteBufRawInt64>, -2, 1, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"raw u64 above 2^63", RawAsDouble<WriteBufRawUInt64>, 9223372036854775808.0, 1, {0, 0, 0, 0, 0, 0, 0, 0x80}},
      {"raw u64 2^64 is out of range",
       RawAsDouble<WriteBufRawUInt64>,
       18446744073709551616.0,
       1,
       {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"raw u64 NaN", RawAsDouble<WriteBufRawUInt64>, kNaN, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const ScaledWriteCase& c : cases) {
    // The filler is neither a zero nor a code byte, so a byte that the writer misses shows up as
    // 55.
    Bytes data(c.after.size(), 0x55);
    c.write(c.value, c.precision, 0, data);
    EXPECT_EQ(Hex(data), Hex(c.after)) << c.what;
  }
}

// Scaled writers round the offset down to a whole byte, and write either all their bytes or none.
TEST(N2kScaledWriters, ByteAlignedAndNeverOutsideTheData) {
  Bytes data{0x11, 0x22, 0x33};
  WriteBufDoubleUInt16(1.0, 0.01, 13, data);  // s is ignored: bytes 1 and 2
  EXPECT_EQ(Hex(data), "11 64 00");
  WriteBufDoubleUInt16(1.0, 0.01, 16, data);  // one byte left: nothing
  // Only two bytes remain from byte 1, one too few for 24 bits.
  WriteBufDoubleInt24(1.0, 1, 8, data);
  WriteBufFloat64(1.0, 0, 0, data);
  // One check covers the three calls above, each of which lacks room.
  EXPECT_EQ(Hex(data), "11 64 00");
  // All ones is an ordinary -1 in a signed 24-bit field; its not-available code would be FF FF 7F.
  WriteBufDoubleInt24(-1.0, 1, 0, data);  // three bytes ending at the end
  EXPECT_EQ(Hex(data), "FF FF FF");
}

struct ScaledReadCase {
  const char* what;
  double (*read)(double, uint16_t, TN2kConstBytes);
  Bytes data;
  uint16_t bitOffset;
  // Rows list the offset before the precision, while read takes the precision first.
  double precision;
  double expected;
};

// Codes are recognised before scaling, so they come back as the fixed double codes whatever the
// precision. Data that is too short reads as not available.
TEST(N2kScaledReaders, CodesAndValues) {
  // The smallest 24-bit value shows the scaling: -8388608 * 0.5 = -4194304. The float rows pass a
  // precision of 0 and still expect 1.5 and -1.5, so floats are not scaled. Their not-available
  // pattern, 0x7FFFFFFF for 32 bits, would be a NaN if taken as a number, but must come back as
  // N2kDoubleNA.
  const ScaledReadCase cases[] = {
      {"i24 NA", ReadBufDoubleInt24, {0xFF, 0xFF, 0x7F}, 0, 1, N2kDoubleNA},
      {"i24 out of range", ReadBufDoubleInt24, {0xFE, 0xFF, 0x7F}, 0, 1, N2kDoubleOutOfRange},
      {"i24 smallest", ReadBufDoubleInt24, {0x00, 0x00, 0x80}, 0, 0.5, -4194304},
      {"i24 ending at the end", ReadBufDoubleInt24, {0x00, 0x01, 0x00, 0x00}, 8, 1, 1},
      {"i24 one byte short", ReadBufDoubleInt24, {0x00, 0x01, 0x00}, 8, 1, N2kDoubleNA},
      {"u24 value", ReadBufDoubleUInt24, {0xFD, 0xFF, 0xFF}, 0, 1, 16777213},
      {"u24 NA", ReadBufDoubleUInt24, {0xFF, 0xFF, 0xFF}, 0, 1, N2kDoubleNA},
      {"u16 value", ReadBufDoubleUInt16, {0x64, 0x00}, 0, 0.01, 1.0},
      {"u16 ignores s", ReadBufDoubleUInt16, {0x64, 0x00}, 7, 0.01, 1.0},
      {"u16 NA", ReadBufDoubleUInt16, {0xFF, 0xFF}, 0, 0.01, N2kDoubleNA},
      {"u16 out of range", ReadBufDoubleUInt16, {0xFE, 0xFF}, 0, 0.01, N2kDoubleOutOfRange},
      {"u16 short", ReadBufDoubleUInt16, {0x64}, 0, 0.01, N2kDoubleNA},
      {"i16 negative", ReadBufDoubleInt16, {0x24, 0xFA}, 0, 0.001, -1.5},
      {"i8 out of range", ReadBufDoubleInt8, {0x7E}, 0, 1, N2kDoubleOutOfRange},
      {"i8 smallest", ReadBufDoubleInt8, {0x80}, 0, 2, -256},
      {"u8 NA", ReadBufDoubleUInt8, {0xFF}, 0, 2, N2kDoubleNA},
      {"i32 value", ReadBufDoubleInt32, {0x80, 0x69, 0x67, 0xFF}, 0, 1e-7, -1},
      {"i32 NA", ReadBufDoubleInt32, {0xFF, 0xFF, 0xFF, 0x7F}, 0, 1, N2kDoubleNA},
      {"u32 out of range", ReadBufDoubleUInt32, {0xFE, 0xFF, 0xFF, 0xFF}, 0, 1, N2kDoubleOutOfRange},
      {"i64 NA", ReadBufDoubleInt64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0, 1, N2kDoubleNA},
      {"i64 out of range",
       ReadBufDoubleInt64,
       {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
       0,
       1,
       N2kDoubleOutOfRange},
      {"i64 negative", ReadBufDoubleInt64, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 1e-6, -2e-6},
      {"f32 NA", ReadBufFloat32, {0xFF, 0xFF, 0xFF, 0x7F}, 0, 0, N2kDoubleNA},
      {"f32 value", ReadBufFloat32, {0x00, 0x00, 0xC0, 0x3F}, 0, 0, 1.5},
      {"f32 short", ReadBufFloat32, {0x00, 0x00, 0xC0}, 0, 0, N2kDoubleNA},
      {"f64 NA", ReadBufFloat64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0, 0, N2kDoubleNA},
      {"f64 value", ReadBufFloat64, {0, 0, 0, 0, 0, 0, 0xF8, 0xBF}, 0, 0, -1.5},
      {"huge offset", ReadBufDoubleUInt8, {0x01}, 65535, 1, N2kDoubleNA},
  };
  // EXPECT_DOUBLE_EQ allows a few units in the last place, which products such as 100 * 0.01 may
  // need.
  for (const ScaledReadCase& c : cases)
    EXPECT_DOUBLE_EQ(c.read(c.precision, c.bitOffset, c.data), c.expected) << c.what;
}

TEST(N2kScaledCodecs, WrittenValuesReadBack) {
  struct Codec {
    const char* name;
    void (*write)(double, double, uint16_t, TN2kBytes);
    double (*read)(double, uint16_t, TN2kConstBytes);
    // The top two raw values are codes, so a signed byte ends at 125 and an unsigned one at 253.
    // Int64 stops at 9.2e18, a little short of 2^63, because doubles of that size are 1024 apart
    // and cannot express the exact limit.
    double lo, hi;  // representable raw values below the out-of-range code
  };
  const Codec codecs[] = {
      {"Int8", WriteBufDoubleInt8, ReadBufDoubleInt8, -128, 125},
      {"UInt8", WriteBufDoubleUInt8, ReadBufDoubleUInt8, 0, 253},
      {"Int16", WriteBufDoubleInt16, ReadBufDoubleInt16, -32768, 32765},
      {"UInt16", WriteBufDoubleUInt16, ReadBufDoubleUInt16, 0, 65533},
      {"Int24", WriteBufDoubleInt24, ReadBufDoubleInt24, -8388608, 8388605},
      {"UInt24", WriteBufDoubleUInt24, ReadBufDoubleUInt24, 0, 16777213},
      {"Int32", WriteBufDoubleInt32, ReadBufDoubleInt32, -2147483648.0, 2147483645},
      {"UInt32", WriteBufDoubleUInt32, ReadBufDoubleUInt32, 0, 4294967293.0},
      {"Int64", WriteBufDoubleInt64, ReadBufDoubleInt64, -9.2e18, 9.2e18},
  };
  std::mt19937_64 rng(7);
  for (const Codec& c : codecs) {
    std::uniform_real_distribution<double> dist(c.lo, c.hi);
    for (double raw : {c.lo, c.hi, 0.0, dist(rng), dist(rng), dist(rng)}) {
      // Only whole raw values survive the trip. A fraction would come back rounded, far outside
      // the tolerance for small numbers.
      raw = std::nearbyint(raw);
      for (double precision : {1.0, 0.01, 1e-7, 0.5}) {
        // Offset 16 leaves exactly eight of the ten bytes, which is what the widest codec needs.
        Bytes data(10, 0);
        c.write(raw * precision, precision, 16, data);
        // The tolerance is relative to the value, so for a raw value of 0 it is 0 and the result
        // must be exact.
        EXPECT_NEAR(c.read(precision, 16, data), raw * precision, std::abs(raw * precision) * 1e-12)
            << c.name << " raw " << raw << " precision " << precision;
      }
    }
  }
  Bytes f(8);
  // The 64-bit float keeps the double's own bits, so these compare exactly, even 1e300.
  for (double v : {0.0, -1.5, 1e300, N2kDoubleNA}) {
    WriteBufFloat64(v, 0, 0, f);
    EXPECT_EQ(ReadBufFloat64(0, 0, f), v);
  }
  WriteBufFloat64(N2kDoubleNA, 0, 0, f);
  // The loop alone would also pass if the code were stored as the plain number -1e9; this pins the
  // bytes on the wire.
  EXPECT_EQ(Hex(f), "FF FF FF FF FF FF FF 7F");
  Bytes untouched{1, 2, 3, 4};
  SkipBufDoubleWrite(5.0, 1, 0, untouched);
  EXPECT_EQ(Hex(untouched), "01 02 03 04");
}

// ---- strings ----

TEST(N2kStrings, VariableLengthTexts) {
  struct Case {
    const char* what;
    Bytes data;
    uint16_t bitOffset;
    std::string text;
    // In bits, like bitOffset. It tells whether the reader stepped over the field or stayed where
    // it was.
    uint16_t offsetAfter;
  };
  // The first byte is the length in bytes including the two header bytes, the second the encoding:
  // 1 for single-byte text, 0 for UTF-16 with the low byte first. The result is UTF-8, so 0xE4
  // becomes C3 A4, and a lone surrogate becomes the replacement character. An unknown encoding, a
  // length below 2 or a missing header leaves the offset alone. A text cut off by the end of the
  // data is dropped, yet the offset still moves by the stated length: 0x0A gives 80.
  const Case cases[] = {
      {"single-byte text", {0x05, 0x01, 0x41, 0x42, 0x43}, 0, "ABC", 40},
      {"empty text", {0x02, 0x01}, 0, "", 16},
      {"unknown encoding", {0x05, 0x02, 0x41, 0x42, 0x43}, 0, "", 0},
      {"length below 2", {0x01, 0x01, 0x41}, 0, "", 0},
      {"data ends inside the text", {0x0A, 0x01, 0x41, 0x42, 0x43}, 0, "", 80},
      {"header missing", {0x05}, 0, "", 0},
      {"nothing there", {}, 8, "", 8},
      {"after other fields", {0xFF, 0xFF, 0x04, 0x01, 0x41, 0x42, 0x99}, 16, "AB", 48},
      {"bit offset inside a byte starts at its byte", {0x03, 0x01, 0x5A}, 5, "Z", 24},
      {"ISO-8859-1 bytes", {0x04, 0x01, 0xE4, 0x20}, 0, "\xC3\xA4 ", 32},
      {"UTF-16", {0x08, 0x00, 0x41, 0x00, 0xE4, 0x00, 0xAC, 0x20}, 0, "A\xC3\xA4\xE2\x82\xAC", 64},
      {"UTF-16 pair", {0x06, 0x00, 0x3D, 0xD8, 0x00, 0xDE}, 0, "\xF0\x9F\x98\x80", 48},
      {"UTF-16 lone surrogate", {0x04, 0x00, 0x3D, 0xD8}, 0, "\xEF\xBF\xBD", 32},
      {"UTF-16 odd byte dropped", {0x05, 0x00, 0x41, 0x00, 0x42}, 0, "A", 40},
  };
  for (const Case& c : cases) {
    uint16_t offset = c.bitOffset;
    // Starting with other content proves that the reader replaces the text, also when it finds
    // none.
    std::string text = "old";
    ReadBufVarStrInc(offset, c.data, text);
    EXPECT_EQ(text, c.text) << c.what;
    EXPECT_EQ(offset, c.offsetAfter) << c.what;
    // The variant that returns the text must agree with the one that advances the offset.
    EXPECT_EQ(ReadBufVarStr(c.bitOffset, c.data, 0), c.text) << c.what;
  }
  // A length byte pointing past the 16-bit bit position stays at the last position.
  uint16_t offset = 65528;
  std::string text;
  // Bit 65528 is the start of byte 8191, so the length byte goes there and the encoding byte is
  // appended behind it.
  Bytes big(8192, 0);
  big[8191] = 0xFF;
  big.push_back(0x01);
  ReadBufVarStrInc(offset, big, text);
  // 65528 + 255 * 8 = 67568 does not fit in 16 bits. Wrapping would give 2032 and send a caller
  // back to fields it has already read.
  EXPECT_EQ(offset, 65535);
  EXPECT_EQ(text, "");
}

TEST(N2kStrings, FixedTexts) {
  struct Case {
    const char* what;
    Bytes data;
    uint16_t bitOffset;
    // Counted in bytes, whereas bitOffset counts bits.
    uint16_t len;
    std::string text;
  };
  // The text ends at the first 0xFF or 0x00, but trailing blanks stay. A length beyond the data is
  // cut to what is there, where the variable-length reader drops the text. Offset 9 is rounded
  // down to byte 1, so that row starts at B.
  const Case cases[] = {
      {"ends at 0xFF", {0x41, 0x42, 0xFF, 0xFF}, 0, 4, "AB"},
      {"keeps blanks", {0x41, 0x42, 0x20, 0x20}, 0, 4, "AB  "},
      {"ends at 0x00", {0x41, 0x00, 0x42}, 0, 3, "A"},
      {"cut to the data", {0x41, 0x42}, 0, 10, "AB"},
      {"cut to Len", {0x41, 0x42, 0x43}, 0, 2, "AB"},
      {"from byte B", {0x41, 0x42, 0x43}, 9, 5, "BC"},
      {"beyond the data", {0x41}, 8, 5, ""},
      {"far beyond the data", {0x41}, 65535, 5, ""},
      {"ISO-8859-1", {0xE9, 0x74, 0xE9}, 0, 3, "\xC3\xA9t\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadBufFixedStr(c.bitOffset, c.data, c.len), c.text) << c.what;
}

// ---- everything at random ----

// Random data of random length, random offsets and lengths through every member. Run under the sanitizer
// build this shows that no member reads or writes outside the data; writers must also leave every byte
// before the field's first byte alone and never change the data's length.
TEST(N2kFieldCodingFuzz, RandomBuffersOffsetsAndLengths) {
  using IntR = int32_t (*)(uint16_t, TN2kConstBytes, uint16_t);
  using UIntR = uint32_t (*)(uint16_t, TN2kConstBytes, uint16_t);
  using DblR = double (*)(double, uint16_t, TN2kConstBytes);
  using IntW = void (*)(int32_t, uint16_t, TN2kBytes, uint16_t);
  using UIntW = void (*)(uint32_t, uint16_t, TN2kBytes, uint16_t);
  using DblW = void (*)(double, double, uint16_t, TN2kBytes);
  using RawW = void (*)(double, double, uint16_t, uint16_t, TN2kBytes);
  const IntR intReaders[] = {ReadBufInt8, ReadBufInt16};
  const UIntR uintReaders[] = {ReadBufUInt8, ReadBufUInt16, ReadBufUInt24, ReadBufUInt32, ReadBufEnum8, ReadBufEnum16};
  const DblR dblReaders[] = {ReadBufDoubleInt8,  ReadBufDoubleUInt8,  ReadBufDoubleInt16, ReadBufDoubleUInt16,
                             ReadBufDoubleInt24, ReadBufDoubleUInt24, ReadBufDoubleInt32, ReadBufDoubleUInt32,
                             ReadBufDoubleInt64, ReadBufFloat32,      ReadBufFloat64};
  const IntW intWriters[] = {WriteBufInt8, WriteBufInt16};
  const UIntW uintWriters[] = {WriteBufUInt8, WriteBufEnum8, WriteBufUInt16, WriteBufUInt24, WriteBufUInt32};
  const DblW dblWriters[] = {WriteBufDoubleInt8,  WriteBufDoubleUInt8,  WriteBufDoubleInt16, WriteBufDoubleUInt16,
                             WriteBufDoubleInt24, WriteBufDoubleUInt24, WriteBufDoubleInt32, WriteBufDoubleUInt32,
                             WriteBufDoubleInt64, WriteBufFloat64};
  const RawW rawWriters[] = {WriteBufRawInt8,  WriteBufRawUInt8,  WriteBufRawInt16, WriteBufRawUInt16,
                             WriteBufRawInt32, WriteBufRawUInt32, WriteBufRawInt64, WriteBufRawUInt64};
  // Serves for both values and precisions. 128 and 255 are the inputs that the raw one-byte
  // writers take as not available.
  const double specials[] = {N2kDoubleNA, kNaN, kInf, -kInf, 0.0, -0.0, 1e300, -1e300, 128, 255};

  std::mt19937_64 rng(42);
  // Gives 0 to n - 1, so n must not be 0. The offset's bound adds 24 to keep it positive for empty
  // data.
  auto pick = [&rng](uint64_t n) { return static_cast<size_t>(rng() % n); };
  for (int round = 0; round < 20000; ++round) {
    // From 0 to 25 bytes, so empty data and data shorter than one 64-bit member both occur.
    const size_t size = pick(26);
    Bytes data(size);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    // Mostly offsets near the data, sometimes anywhere in the 16-bit range.
    const auto offset = static_cast<uint16_t>(pick(4) == 0 ? rng() : pick(size * 8 + 24));
    // Usually 0 to 79, which includes empty fields and lengths above 64 bits.
    const auto len = static_cast<uint16_t>(pick(4) == 0 ? rng() : pick(80));
    const double precision = pick(5) == 0 ? specials[pick(std::size(specials))] : std::ldexp(1.0, -int(pick(30)));
    // Random 64-bit integers divided by up to 2^79 range from huge to tiny, so both the
    // out-of-range and the normal path are taken.
    const double value = pick(3) == 0 ? specials[pick(std::size(specials))]
                                      : std::ldexp(static_cast<double>(static_cast<int64_t>(rng())), -int(pick(80)));

    // Results are dropped because random input has no expected value; what counts is which memory
    // the calls touch.
    for (IntR r : intReaders) (void)r(offset, data, len);
    for (UIntR r : uintReaders) (void)r(offset, data, len);
    (void)ReadBufUInt64(offset, data, len);
    for (DblR r : dblReaders) (void)r(precision, offset, data);
    (void)ReadBufFixedStr(offset, data, len);
    (void)ReadBufVarStr(offset, data, len);
    // A copy, since the reader moves it and the writers below still need the original offset.
    uint16_t varOffset = offset;
    std::string text;
    ReadBufVarStrInc(varOffset, data, text);
    // Also catches a 16-bit wrap, which would make the new offset smaller than the old one.
    EXPECT_TRUE(varOffset == offset || varOffset > offset) << "moved back";

    // Taken once for all writers. They run one after another on the same data, and none may change
    // the bytes before the field.
    const Bytes before = data;
    const size_t firstByte = offset / 8;
    // The ASSERT macros return only from this lambda, so a failure is recorded but the round goes
    // on with the next writer.
    auto untouchedBefore = [&](const char* what) {
      ASSERT_EQ(data.size(), before.size()) << what;
      // The offset may lie beyond the data; the minimum then makes the loop check all its bytes
      // without running past the end.
      for (size_t i = 0; i < std::min(firstByte, data.size()); ++i)
        ASSERT_EQ(data[i], before[i]) << what << " byte " << i;
    };
    for (IntW w : intWriters) {
      w(static_cast<int32_t>(rng()), offset, data, len);
      untouchedBefore("int writer");
    }
    for (UIntW w : uintWriters) {
      w(static_cast<uint32_t>(rng()), offset, data, len);
      untouchedBefore("uint writer");
    }
    WriteBufUInt64(rng(), offset, data, len);
    untouchedBefore("uint64 writer");
    for (DblW w : dblWriters) {
      w(value, precision, offset, data);
      untouchedBefore("scaled writer");
    }
    for (RawW w : rawWriters) {
      // Here the extra argument gets the random length, where the table test passes 0 through
      // RawAsDouble.
      w(value, precision, offset, len, data);
      untouchedBefore("raw writer");
    }
  }
}

}  // namespace
}  // namespace tidewell
