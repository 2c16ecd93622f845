/*
 * Converts between numbers or texts and the little-endian bits of a message, bounds-checking each
 * access against the span. Integer fields go through ReadIntField and WriteIntField, which treat a
 * full-width field as whole bytes and hand a narrower one to ExtractBits or InsertBits. Scaled
 * fields go through ReadScaled and WriteScaled, which work on whole bytes only. The exported
 * functions mostly fix the width and signedness of these templates and map the field's
 * not-available code to or from the wider marker used by callers. No state is kept between calls;
 * only ReadBufVarStrInc hands a position back, so that fields after a variable text can be
 * located.
 */
#include "messages/n2k_field_coding.h"

#include "foundation/text_encoding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <cstring>

namespace tidewell {

namespace {

// Ones(3) is 7 and Ones(0) is 0. A length of 64 has its own branch because shifting a 64-bit value
// by 64 is undefined.
constexpr uint64_t Ones(unsigned len) {
  return len >= 64 ? ~uint64_t{0} : (uint64_t{1} << len) - 1;
}

// Sign-extends the low `bits` bits of v.
constexpr int64_t SignExtend(uint64_t v, unsigned bits) {
  // With 0 bits there is no sign bit to shift to, and with 64 the value already carries its sign.
  if (bits == 0 || bits >= 64) return static_cast<int64_t>(v);
  const uint64_t sign = uint64_t{1} << (bits - 1);
  v &= Ones(bits);
  // Flipping the sign bit and subtracting it again leaves positive values alone and borrows
  // through the upper bits for negative ones: for 4 bits, 0xF becomes 7 - 8 = -1 and 0x5 becomes
  // 13 - 8 = 5.
  return static_cast<int64_t>((v ^ sign) - sign);
}

// Assembling the word byte by byte makes the result independent of the host's byte order and
// alignment, and also serves three-byte members. n must not exceed 8.
inline uint64_t LoadLE(const uint8_t* p, unsigned n) {
  uint64_t v = 0;
  for (unsigned i = 0; i < n; ++i) v |= uint64_t{p[i]} << (8 * i);
  return v;
}

// Bits of v above the n bytes are dropped, so exactly n bytes change.
inline void StoreLE(uint8_t* p, unsigned n, uint64_t v) {
  for (unsigned i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bytes from B that a field of len bits at bit s reaches.
constexpr unsigned BytesReached(unsigned s, unsigned len) {
  // Four bits from bit 6 reach (6 + 4 + 7) / 8 = 2 bytes.
  return (s + len + 7) / 8;
}

// The sum cannot overflow: first comes from a 16-bit bit offset, so it is at most 8191, and the
// counts are small.
inline bool Fits(size_t size, size_t first, size_t count) {
  return first + count <= size;
}

// Bits [s, s + len) of the bytes from p (s < 8, len <= 64, so at most nine bytes).
inline uint64_t ExtractBits(const uint8_t* p, unsigned s, unsigned len) {
  const unsigned n = BytesReached(s, len);
  if (n <= 8) return (LoadLE(p, n) >> s) & Ones(len);
  // A ninth byte is reached only when s + len exceeds 64, so s is at least 1 and the shift by 64 -
  // s stays below 64. With s = 4 and len = 63, the first eight bytes give 60 bits and p[8] the top
  // three.
  return ((LoadLE(p, 8) >> s) | (uint64_t{p[8]} << (64 - s))) & Ones(len);
}

// Replaces bits [s, s + len) of the bytes from p with f, keeping every other bit.
inline void InsertBits(uint8_t* p, unsigned s, unsigned len, uint64_t f) {
  // Without this cut, a value too large for the field would spill into the neighbouring fields.
  f &= Ones(len);
  const unsigned n = BytesReached(s, len);
  if (n <= 8) {
    // For s = 2 and len = 3 the mask is 0x1C, so writing 0 into a byte of 0xFF leaves 0xE3.
    const uint64_t mask = Ones(len) << s;
    StoreLE(p, n, (LoadLE(p, n) & ~mask) | (f << s));
    return;
  }
  // Here the field runs through the top of the eight-byte word, so the mask needs no upper end;
  // the bits that f << s pushes out go into p[8] below.
  const uint64_t mask = ~uint64_t{0} << s;
  StoreLE(p, 8, (LoadLE(p, 8) & ~mask) | (f << s));
  const auto highMask = static_cast<uint8_t>(Ones(s + len - 64));
  p[8] = static_cast<uint8_t>((p[8] & ~highMask) | ((f >> (64 - s)) & highMask));
}

// The not-available code of a W-bit member and the pattern of a narrower field.
template <unsigned W, bool Signed>
constexpr uint64_t NACode() {
  // For 8 bits this is 0x7F signed and 0xFF unsigned. The out-of-range code is derived from it as
  // one less.
  return Signed ? Ones(W - 1) : Ones(W);
}
template <bool Signed>
constexpr uint64_t NAPattern(unsigned len) {
  // The zero test keeps len - 1 from wrapping round to a huge length. For 4 bits the pattern is
  // 0x7 signed and 0xF unsigned.
  return Signed ? (len == 0 ? 0 : Ones(len - 1)) : Ones(len);
}

// One integer field: false when it is not available or does not fit, else its value (sign-extended for
// signed members).
template <unsigned W, bool Signed>
inline bool ReadIntField(uint16_t bitOffset, TN2kConstBytes data, uint16_t len, int64_t& value) {
  // The members read through here are at most 32 bits wide, so int64_t holds each signed or
  // unsigned result exactly.
  const size_t b = bitOffset / 8;
  const unsigned s = bitOffset % 8;
  if (len >= W) {
    if (!Fits(data.size(), b, W / 8)) return false;
    const uint64_t raw = LoadLE(data.data() + b, W / 8);
    if (raw == NACode<W, Signed>()) return false;
    value = Signed ? SignExtend(raw, W) : static_cast<int64_t>(raw);
    return true;
  }
  // Even a narrow field needs all W / 8 bytes of its member present: a 4-bit field of a 16-bit
  // member that starts in the last byte of the data counts as not available.
  if (!Fits(data.size(), b, std::max(W / 8, BytesReached(s, len)))) return false;
  const uint64_t v = ExtractBits(data.data() + b, s, len);
  // The comparison uses the raw bits, before sign extension: a signed 4-bit 0x7 is not available,
  // while 0xF goes on to become -1.
  if (v == NAPattern<Signed>(len)) return false;
  value = Signed ? SignExtend(v, len) : static_cast<int64_t>(v);
  return true;
}

// The caller decides notAvailable on the uncut value, because cutting would lose it for signed
// fields: N2kInt32NA cut to 4 bits is 0xF, which reads back as -1, whereas the pattern is 0x7. For
// unsigned fields the cut marker and the pattern are the same all ones.
template <unsigned W, bool Signed>
inline void WriteIntField(bool notAvailable, uint64_t value, uint16_t bitOffset, TN2kBytes data, uint16_t len) {
  const size_t b = bitOffset / 8;
  const unsigned s = bitOffset % 8;
  if (len >= W) {
    if (!Fits(data.size(), b, W / 8)) return;
    StoreLE(data.data() + b, W / 8, notAvailable ? NACode<W, Signed>() : value & Ones(W));
    return;
  }
  if (!Fits(data.size(), b, std::max(W / 8, BytesReached(s, len)))) return;
  InsertBits(data.data() + b, s, len, notAvailable ? NAPattern<Signed>(len) : value);
}

// Both codes are recognised in the raw bits before scaling, so precision cannot disguise them. A
// signed 16-bit 0xFF9C with precision 0.01 is -100 * 0.01, about -1.
template <unsigned W, bool Signed>
inline double ReadScaled(double precision, uint16_t bitOffset, TN2kConstBytes data) {
  const size_t b = bitOffset / 8;
  if (!Fits(data.size(), b, W / 8)) return N2kDoubleNA;
  const uint64_t raw = LoadLE(data.data() + b, W / 8);
  if (raw == NACode<W, Signed>() - 1) return N2kDoubleOutOfRange;
  if (raw == NACode<W, Signed>()) return N2kDoubleNA;
  if (Signed) return static_cast<double>(SignExtend(raw, W)) * precision;
  return static_cast<double>(raw) * precision;
}

// nearbyint(scaled) as the field's W bits, for a scaled value the range checks let through.
template <unsigned W, bool Signed>
inline uint64_t RoundedBits(double scaled) {
  // nearbyint follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(scaled);
  // A negative double must pass through int64_t, since converting it straight to an unsigned type
  // is undefined. For 16 bits, -1 becomes 0xFFFF.
  if (Signed) return static_cast<uint64_t>(static_cast<int64_t>(r)) & Ones(W);
  // Converted directly because unsigned 64-bit values from 2^63 up would not fit int64_t.
  return static_cast<uint64_t>(r) & Ones(W);
}

// Picks one of three outcomes, the not-available code, the out-of-range code or the rounded
// quotient, and stores it as W / 8 whole bytes. rawNA lets a caller force the first outcome for a
// marker value of its own.
template <unsigned W, bool Signed>
inline void WriteScaled(double value, double precision, uint16_t bitOffset, TN2kBytes data, bool rawNA = false) {
  const size_t b = bitOffset / 8;
  if (!Fits(data.size(), b, W / 8)) return;
  constexpr uint64_t na = NACode<W, Signed>();
  constexpr uint64_t outOfRange = na - 1;
  // The smallest value and the out-of-range code as numbers (2^63 and 2^64 for the 64-bit members).
  constexpr double lower = Signed ? -static_cast<double>(uint64_t{1} << (W - 1)) : 0.0;
  // Together with the >= test below, this bound keeps each value that reaches RoundedBits
  // convertible. For signed 8 bits the accepted range runs from -128 to just below 126.
  constexpr double upper = static_cast<double>(outOfRange);
  uint64_t code;
  // These cases are settled before the division, so a zero precision never produces an infinity or
  // NaN quotient.
  if (rawNA || value == N2kDoubleNA || precision == 0 || std::isnan(value) || std::isnan(precision)) {
    code = na;
  } else {
    // With precision 0.01, a value of 12.34 scales to about 1234 and is stored as the bytes D2 04;
    // rounding removes the small error of the division.
    const double scaled = value / precision;
    // This has to come before the range checks: both comparisons are false for a NaN, which would
    // then reach the integer conversion, where it is undefined.
    if (std::isnan(scaled))  // an infinite value over an infinite precision
      code = na;
    else if (scaled < lower || scaled >= upper)
      code = outOfRange;
    else
      code = RoundedBits<W, Signed>(scaled);
  }
  StoreLE(data.data() + b, W / 8, code);
}

}  // namespace

// The 8-bit code widens to the 32-bit marker, so callers test one value whatever the field's
// length: 0x7F returns N2kInt32NA and 0x80 returns -128.
int32_t ReadBufInt8(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len) {
  int64_t v = 0;
  return ReadIntField<8, true>(BitOffset, Data, Len, v) ? static_cast<int32_t>(v) : N2kInt32NA;
}

int32_t ReadBufInt16(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len) {
  int64_t v = 0;
  return ReadIntField<16, true>(BitOffset, Data, Len, v) ? static_cast<int32_t>(v) : N2kInt32NA;
}

uint32_t ReadBufUInt8(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len) {
  int64_t v = 0;
  return ReadIntField<8, false>(BitOffset, Data, Len, v) ? static_cast<uint32_t>(v) : N2kUInt32NA;
}

uint32_t ReadBufUInt16(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len) {
  int64_t v = 0;
  return ReadIntField<16, false>(BitOffset, Data, Len, v) ? static_cast<uint32_t>(v) : N2kUInt32NA;
}

uint32_t ReadBufUInt24(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len) {
  int64_t v = 0;
  return ReadIntField<24, false>(BitOffset, Data, Len, v) ? static_cast<uint32_t>(v) : N2kUInt32NA;
}

uint32_t ReadBufUInt32(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len) {
  int64_t v = 0;
  return ReadIntField<32, false>(BitOffset, Data, Len, v) ? static_cast<uint32_t>(v) : N2kUInt32NA;
}

uint32_t ReadBufEnum8(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len) {
  const size_t b = BitOffset / 8;
  const unsigned s = BitOffset % 8;
  // Longer lengths are treated as one whole byte, for which s is not applied.
  const unsigned len = std::min<unsigned>(Len, 8);
  if (len == 8) return Fits(Data.size(), b, 1) ? Data[b] : 0xFF;
  // Only the bytes the field reaches must be present. A 3-bit field beyond the data returns 7, the
  // same as a field whose bits are all set.
  if (!Fits(Data.size(), b, BytesReached(s, len))) return static_cast<uint32_t>(Ones(len));
  return static_cast<uint32_t>(ExtractBits(Data.data() + b, s, len));
}

// Unlike ReadBufEnum8, this turns a full-width 0xFFFF into N2kUInt32NA.
uint32_t ReadBufEnum16(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len) {
  return ReadBufUInt16(BitOffset, Data, Len);
}

uint64_t ReadBufUInt64(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len) {
  const size_t b = BitOffset / 8;
  const unsigned s = BitOffset % 8;
  if (Len >= 64) {
    if (!Fits(Data.size(), b, 8)) return N2kUInt64NA;
    return LoadLE(Data.data() + b, 8);  // all ones is N2kUInt64NA itself
  }
  // Only the bytes reached are required here, not all eight as ReadIntField would ask.
  if (!Fits(Data.size(), b, BytesReached(s, Len))) return N2kUInt64NA;
  const uint64_t v = ExtractBits(Data.data() + b, s, Len);
  // The all-ones pattern of a shorter field is widened to the 64-bit marker: with Len 40,
  // 0xFFFFFFFFFF returns N2kUInt64NA.
  return v == Ones(Len) ? N2kUInt64NA : v;
}

// Widening through int64_t keeps the sign bits, so the cut yields two's complement: -2 in a 4-bit
// field is stored as 0xE.
void WriteBufInt8(int32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len) {
  WriteIntField<8, true>(value == N2kInt32NA, static_cast<uint64_t>(int64_t{value}), BitOffset, Data, Len);
}

void WriteBufInt16(int32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len) {
  WriteIntField<16, true>(value == N2kInt32NA, static_cast<uint64_t>(int64_t{value}), BitOffset, Data, Len);
}

// Values too large are cut, not limited as in the scaled writers: 300 in an 8-bit field is stored
// as 0x2C.
void WriteBufUInt8(uint32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len) {
  WriteIntField<8, false>(value == N2kUInt32NA, value, BitOffset, Data, Len);
}

// The all-ones result of ReadBufEnum8 for a given length writes back as all ones of that length.
void WriteBufEnum8(uint32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len) {
  WriteBufUInt8(value, BitOffset, Data, Len);
}

void WriteBufUInt16(uint32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len) {
  WriteIntField<16, false>(value == N2kUInt32NA, value, BitOffset, Data, Len);
}

void WriteBufUInt24(uint32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len) {
  WriteIntField<24, false>(value == N2kUInt32NA, value, BitOffset, Data, Len);
}

void WriteBufUInt32(uint32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len) {
  WriteIntField<32, false>(value == N2kUInt32NA, value, BitOffset, Data, Len);
}

void WriteBufUInt64(uint64_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len) {
  WriteIntField<64, false>(value == N2kUInt64NA, value, BitOffset, Data, Len);
}

// Has the signature of TBufUIntWriter, so it can stand wherever a writer is expected.
void SkipBufIntWrite(uint32_t, uint16_t, TN2kBytes, uint16_t) {}

// This family shares the signature of TBufDoubleReader; the width is fixed by the function, hence
// no Len. A byte of 0xF6 with precision 0.5 reads -10 * 0.5 = -5.
double ReadBufDoubleInt8(double precision, uint16_t BitOffset, TN2kConstBytes Data) {
  return ReadScaled<8, true>(precision, BitOffset, Data);
}
double ReadBufDoubleUInt8(double precision, uint16_t BitOffset, TN2kConstBytes Data) {
  return ReadScaled<8, false>(precision, BitOffset, Data);
}
double ReadBufDoubleInt16(double precision, uint16_t BitOffset, TN2kConstBytes Data) {
  return ReadScaled<16, true>(precision, BitOffset, Data);
}
double ReadBufDoubleUInt16(double precision, uint16_t BitOffset, TN2kConstBytes Data) {
  return ReadScaled<16, false>(precision, BitOffset, Data);
}
// Takes three bytes with bit 23 as the sign, so 0x800000 gives -8388608 * precision.
double ReadBufDoubleInt24(double precision, uint16_t BitOffset, TN2kConstBytes Data) {
  return ReadScaled<24, true>(precision, BitOffset, Data);
}
double ReadBufDoubleUInt24(double precision, uint16_t BitOffset, TN2kConstBytes Data) {
  return ReadScaled<24, false>(precision, BitOffset, Data);
}
double ReadBufDoubleInt32(double precision, uint16_t BitOffset, TN2kConstBytes Data) {
  return ReadScaled<32, true>(precision, BitOffset, Data);
}
double ReadBufDoubleUInt32(double precision, uint16_t BitOffset, TN2kConstBytes Data) {
  return ReadScaled<32, false>(precision, BitOffset, Data);
}
// Raw values beyond 2^53 in magnitude may be rounded when converted to double, before the scaling.
double ReadBufDoubleInt64(double precision, uint16_t BitOffset, TN2kConstBytes Data) {
  return ReadScaled<64, true>(precision, BitOffset, Data);
}

void WriteBufDoubleInt8(double value, double precision, uint16_t BitOffset, TN2kBytes Data) {
  WriteScaled<8, true>(value, precision, BitOffset, Data);
}
// In the unsigned writers any quotient below zero, even -0.4, gives the out-of-range code and is
// not rounded to 0.
void WriteBufDoubleUInt8(double value, double precision, uint16_t BitOffset, TN2kBytes Data) {
  WriteScaled<8, false>(value, precision, BitOffset, Data);
}
void WriteBufDoubleInt16(double value, double precision, uint16_t BitOffset, TN2kBytes Data) {
  WriteScaled<16, true>(value, precision, BitOffset, Data);
}
void WriteBufDoubleUInt16(double value, double precision, uint16_t BitOffset, TN2kBytes Data) {
  WriteScaled<16, false>(value, precision, BitOffset, Data);
}
void WriteBufDoubleInt24(double value, double precision, uint16_t BitOffset, TN2kBytes Data) {
  WriteScaled<24, true>(value, precision, BitOffset, Data);
}
// Stores exactly three bytes; the byte after the field is left alone.
void WriteBufDoubleUInt24(double value, double precision, uint16_t BitOffset, TN2kBytes Data) {
  WriteScaled<24, false>(value, precision, BitOffset, Data);
}
void WriteBufDoubleInt32(double value, double precision, uint16_t BitOffset, TN2kBytes Data) {
  WriteScaled<32, true>(value, precision, BitOffset, Data);
}
void WriteBufDoubleUInt32(double value, double precision, uint16_t BitOffset, TN2kBytes Data) {
  WriteScaled<32, false>(value, precision, BitOffset, Data);
}
void WriteBufDoubleInt64(double value, double precision, uint16_t BitOffset, TN2kBytes Data) {
  WriteScaled<64, true>(value, precision, BitOffset, Data);
}

// With precision 1, a value of 128 would otherwise fail the range check and be stored as the
// out-of-range code 0x7E.
void WriteBufRawInt8(double value, double precision, uint16_t BitOffset, uint16_t, TN2kBytes Data) {
  WriteScaled<8, true>(value, precision, BitOffset, Data, value == 128);
}
// Without the extra test, 255 with precision 1 would be stored as 0xFE.
void WriteBufRawUInt8(double value, double precision, uint16_t BitOffset, uint16_t, TN2kBytes Data) {
  WriteScaled<8, false>(value, precision, BitOffset, Data, value == 255);
}
// From 16 bits up there is no extra marker value, so these behave exactly like the WriteBufDouble
// functions of the same width.
void WriteBufRawInt16(double value, double precision, uint16_t BitOffset, uint16_t, TN2kBytes Data) {
  WriteScaled<16, true>(value, precision, BitOffset, Data);
}
void WriteBufRawUInt16(double value, double precision, uint16_t BitOffset, uint16_t, TN2kBytes Data) {
  WriteScaled<16, false>(value, precision, BitOffset, Data);
}
void WriteBufRawInt32(double value, double precision, uint16_t BitOffset, uint16_t, TN2kBytes Data) {
  WriteScaled<32, true>(value, precision, BitOffset, Data);
}
void WriteBufRawUInt32(double value, double precision, uint16_t BitOffset, uint16_t, TN2kBytes Data) {
  WriteScaled<32, false>(value, precision, BitOffset, Data);
}
void WriteBufRawInt64(double value, double precision, uint16_t BitOffset, uint16_t, TN2kBytes Data) {
  WriteScaled<64, true>(value, precision, BitOffset, Data);
}
void WriteBufRawUInt64(double value, double precision, uint16_t BitOffset, uint16_t, TN2kBytes Data) {
  WriteScaled<64, false>(value, precision, BitOffset, Data);
}

double ReadBufFloat32(double, uint16_t BitOffset, TN2kConstBytes Data) {
  const size_t b = BitOffset / 8;
  if (!Fits(Data.size(), b, 4)) return N2kDoubleNA;
  const auto raw = static_cast<uint32_t>(LoadLE(Data.data() + b, 4));
  // The pattern is itself a NaN, so it is recognised by its bits, before conversion. Other NaN
  // patterns are returned as NaN.
  if (raw == 0x7FFFFFFF) return N2kDoubleNA;
  return std::bit_cast<float>(raw);
}

double ReadBufFloat64(double, uint16_t BitOffset, TN2kConstBytes Data) {
  const size_t b = BitOffset / 8;
  if (!Fits(Data.size(), b, 8)) return N2kDoubleNA;
  const uint64_t raw = LoadLE(Data.data() + b, 8);
  if (raw == 0x7FFFFFFFFFFFFFFF) return N2kDoubleNA;
  return std::bit_cast<double>(raw);
}

void WriteBufFloat32(double value, double, uint16_t BitOffset, TN2kBytes Data) {
  const size_t b = BitOffset / 8;
  if (!Fits(Data.size(), b, 4)) return;
  uint32_t raw = 0x7FFFFFFF;
  // N2kDoubleNA needs its own test because -1e9 is a finite value that a float can hold. The limit
  // check keeps the narrowing conversion defined.
  if (value != N2kDoubleNA && std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max())
    raw = std::bit_cast<uint32_t>(static_cast<float>(value));
  StoreLE(Data.data() + b, 4, raw);
}

void WriteBufFloat64(double value, double, uint16_t BitOffset, TN2kBytes Data) {
  const size_t b = BitOffset / 8;
  if (!Fits(Data.size(), b, 8)) return;
  // Only N2kDoubleNA is replaced here; infinities and NaNs are stored with their own bits.
  StoreLE(Data.data() + b, 8, value == N2kDoubleNA ? 0x7FFFFFFFFFFFFFFF : std::bit_cast<uint64_t>(value));
}

void SkipBufDoubleWrite(double, double, uint16_t, TN2kBytes) {}

std::string ReadBufFixedStr(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len) {
  std::string text;
  const size_t b = BitOffset / 8;
  // Must precede the subspan call, whose offset may not lie beyond the end, and keeps the
  // subtraction below from wrapping.
  if (b >= Data.size()) return text;
  const TN2kConstBytes field = Data.subspan(b, std::min<size_t>(Len, Data.size() - b));
  // Either terminator ends the text, and without one the whole field is used: the bytes 41 42 FF
  // 43 give "AB".
  const auto end = std::find_if(field.begin(), field.end(), [](uint8_t c) { return c == 0x00 || c == 0xFF; });
  AppendLatin1AsUtf8(text, field.first(static_cast<size_t>(end - field.begin())));
  return text;
}

void ReadBufVarStrInc(uint16_t& BitOffset, TN2kConstBytes Data, std::string& Text) {
  // Clearing first means that each early return leaves an empty text, not one from an earlier
  // call.
  Text.clear();
  const size_t b = BitOffset / 8;
  if (!Fits(Data.size(), b, 2)) return;
  const size_t len = Data[b];
  const uint8_t encoding = Data[b + 1];
  // Rejected before the position moves, since a length below 2 would also make len - 2 wrap
  // further down.
  if (len < 2 || encoding > 1) return;
  // Set before the check that the text is complete, so a truncated field is still stepped over.
  // With b = 10 and a length byte of 5 the new position is 15 * 8 = 120. Without the limit, the
  // conversion to 16 bits would wrap back towards the start of the message.
  BitOffset = static_cast<uint16_t>(std::min<size_t>((b + len) * 8, 0xFFFF));
  if (!Fits(Data.size(), b, len)) return;
  // A length of exactly 2 is valid and gives an empty text.
  const TN2kConstBytes text = Data.subspan(b + 2, len - 2);
  if (encoding == 0)
    AppendUtf16LEAsUtf8(Text, text);
  else
    AppendLatin1AsUtf8(Text, text);
}

// BitOffset is taken by value, so the caller's position does not move. The unnamed length keeps
// the signature of TBufStrReader.
std::string ReadBufVarStr(uint16_t BitOffset, TN2kConstBytes Data, uint16_t) {
  std::string text;
  ReadBufVarStrInc(BitOffset, Data, text);
  return text;
}

}  // namespace tidewell
