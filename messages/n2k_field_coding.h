#pragma once

// NMEA 2000 field coding: the not-available and out-of-range codes of every width, and plain functions that
// read or write one little-endian field of a message's bytes at any bit offset.
//
// Bit addressing: BitOffset counts bits from bit 0 of the first byte; B = BitOffset / 8 is the field's first
// byte and s = BitOffset % 8 its first bit inside that byte. A member of width W works on the W/8 bytes from
// byte B as one little-endian word. Len is the field's length in bits (bytes for strings). A field of Len = W
// (or more) is byte-aligned and s is not applied; a narrower field takes Len bits from bit s. A narrower field
// that runs past the member's W bits (s + Len > W) takes the bytes it reaches.
//
// Readers never read outside the data: a field that does not fit gives the not-available result. Writers
// never change the data's length and write nothing when the field does not fit; they merge a narrow field's
// bits into the bytes around it. Nothing here allocates, except the texts of the string readers, and
// nothing raises.

#include <cstdint>
#include <span>
#include <string>

namespace tidewell {

// Not-available codes.
inline constexpr int8_t N2kInt8NA = 0x7F;
inline constexpr uint8_t N2kUInt8NA = 0xFF;
inline constexpr int16_t N2kInt16NA = 0x7FFF;
inline constexpr uint16_t N2kUInt16NA = 0xFFFF;
inline constexpr int32_t N2kInt24NA = 0x7FFFFF;
inline constexpr uint32_t N2kUInt24NA = 0xFFFFFF;
inline constexpr int32_t N2kInt32NA = 0x7FFFFFFF;
inline constexpr uint32_t N2kUInt32NA = 0xFFFFFFFF;
inline constexpr int64_t N2kInt64NA = 0x7FFFFFFFFFFFFFFF;
inline constexpr uint64_t N2kUInt64NA = 0xFFFFFFFFFFFFFFFF;
inline constexpr double N2kDoubleNA = -1e9;
// Out-of-range codes (one below the not-available code).
inline constexpr int8_t N2kInt8OutOfRange = 0x7E;
inline constexpr uint8_t N2kUInt8OutOfRange = 0xFE;
inline constexpr int16_t N2kInt16OutOfRange = 0x7FFE;
inline constexpr uint16_t N2kUInt16OutOfRange = 0xFFFE;
inline constexpr int32_t N2kInt24OutOfRange = 0x7FFFFE;
inline constexpr uint32_t N2kUInt24OutOfRange = 0xFFFFFE;
inline constexpr int32_t N2kInt32OutOfRange = 0x7FFFFFFE;
inline constexpr uint32_t N2kUInt32OutOfRange = 0xFFFFFFFE;
inline constexpr int64_t N2kInt64OutOfRange = 0x7FFFFFFFFFFFFFFE;
inline constexpr uint64_t N2kUInt64OutOfRange = 0xFFFFFFFFFFFFFFFE;
inline constexpr double N2kDoubleOutOfRange = -2e9;
// Smallest values.
inline constexpr int8_t N2kInt8Min = -128;
inline constexpr int16_t N2kInt16Min = -32768;
inline constexpr int32_t N2kInt24Min = -8388608;
inline constexpr int32_t N2kInt32Min = -2147483647 - 1;
inline constexpr int64_t N2kInt64Min = -9223372036854775807LL - 1;

// Tests. The double tests compare exactly (a NaN is not N2kDoubleNA, and counts as available).
constexpr bool IsN2kInt8NA(int8_t v) {
  return v == N2kInt8NA;
}
constexpr bool IsN2kUInt8NA(uint8_t v) {
  return v == N2kUInt8NA;
}
constexpr bool IsN2kInt16NA(int16_t v) {
  return v == N2kInt16NA;
}
constexpr bool IsN2kUInt16NA(uint16_t v) {
  return v == N2kUInt16NA;
}
constexpr bool IsN2kInt32NA(int32_t v) {
  return v == N2kInt32NA;
}
constexpr bool IsN2kUInt32NA(uint32_t v) {
  return v == N2kUInt32NA;
}
constexpr bool IsN2kUInt64NA(uint64_t v) {
  return v == N2kUInt64NA;
}
constexpr bool IsN2kDoubleNA(double v) {
  return v == N2kDoubleNA;
}
constexpr bool IsN2kInt8Available(int8_t v) {
  return v != N2kInt8NA;
}
constexpr bool IsN2kUInt8Available(uint8_t v) {
  return v != N2kUInt8NA;
}
constexpr bool IsN2kInt16Available(int16_t v) {
  return v != N2kInt16NA;
}
constexpr bool IsN2kUInt16Available(uint16_t v) {
  return v != N2kUInt16NA;
}
constexpr bool IsN2kInt32Available(int32_t v) {
  return v != N2kInt32NA;
}
constexpr bool IsN2kUInt32Available(uint32_t v) {
  return v != N2kUInt32NA;
}
constexpr bool IsN2kInt64Available(int64_t v) {
  return v != N2kInt64NA;
}
constexpr bool IsN2kDoubleAvailable(double v) {
  return v != N2kDoubleNA;
}
constexpr bool IsN2kInt8OutOfRange(int8_t v) {
  return v == N2kInt8OutOfRange;
}
constexpr bool IsN2kUInt8OutOfRange(uint8_t v) {
  return v == N2kUInt8OutOfRange;
}
constexpr bool IsN2kInt16OutOfRange(int16_t v) {
  return v == N2kInt16OutOfRange;
}
constexpr bool IsN2kUInt16OutOfRange(uint16_t v) {
  return v == N2kUInt16OutOfRange;
}
constexpr bool IsN2kInt32OutOfRange(int32_t v) {
  return v == N2kInt32OutOfRange;
}
constexpr bool IsN2kUInt32OutOfRange(uint32_t v) {
  return v == N2kUInt32OutOfRange;
}
constexpr bool IsN2kInt64OutOfRange(int64_t v) {
  return v == N2kInt64OutOfRange;
}
constexpr bool IsN2kDoubleOutOfRange(double v) {
  return v == N2kDoubleOutOfRange;
}

// The byte array of a message: readers see it, writers change its bytes in place but never its length.
using TN2kConstBytes = std::span<const uint8_t>;
using TN2kBytes = std::span<uint8_t>;

// The procedural types that field definitions hold. Writers leave BitOffset as it is.
using TBufIntReader = int32_t (*)(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len);
using TBufIntWriter = void (*)(int32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len);
using TBufUIntReader = uint32_t (*)(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len);
using TBufUIntWriter = void (*)(uint32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len);
using TBufUInt64Reader = uint64_t (*)(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len);
using TBufUInt64Writer = void (*)(uint64_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len);
using TBufDoubleReader = double (*)(double precision, uint16_t BitOffset, TN2kConstBytes Data);
using TBufDoubleWriter = void (*)(double value, double precision, uint16_t BitOffset, TN2kBytes Data);
using TBufDoubleRawWriter = void (*)(double value, double precision, uint16_t BitOffset, uint16_t Len, TN2kBytes Data);
using TBufStrReader = std::string (*)(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len);
using TBufStrWriter = void (*)(const std::string& str, uint16_t BitOffset, TN2kBytes Data, uint16_t Len);

// Integer readers. A field equal to its not-available pattern, or one that does not fit in the data, gives
// N2kInt32NA / N2kUInt32NA. The pattern is the member's code at full width, and for a narrower field all Len
// bits set (unsigned) or the largest positive Len-bit value (signed: 0x7F >> (8 - Len)). Signed fields are
// sign-extended from their own width (a 4-bit field holding 0xF reads -1). Out-of-range codes are values.
int32_t ReadBufInt8(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len);
int32_t ReadBufInt16(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len);
uint32_t ReadBufUInt8(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len);
uint32_t ReadBufUInt16(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len);
uint32_t ReadBufUInt24(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len);
uint32_t ReadBufUInt32(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len);
// The field's raw bits with no not-available translation; all ones of Len bits when the data is too short.
uint32_t ReadBufEnum8(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len);
// The same rule as ReadBufUInt16.
uint32_t ReadBufEnum16(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len);
// Reads the (s + Len + 7) / 8 bytes the field needs (8 at full width); N2kUInt64NA for all ones or short data.
uint64_t ReadBufUInt64(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len);

// Integer writers. The member's not-available input (N2kInt32NA, N2kUInt32NA, N2kUInt64NA) writes the
// field's not-available pattern; any other value is cut to Len bits (two's complement for negatives).
void WriteBufInt8(int32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len);
void WriteBufInt16(int32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len);
void WriteBufUInt8(uint32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len);
void WriteBufEnum8(uint32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len);
void WriteBufUInt16(uint32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len);
void WriteBufUInt24(uint32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len);
void WriteBufUInt32(uint32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len);
void WriteBufUInt64(uint64_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len);
// Writes nothing (the partner of ReadBufEnum16).
void SkipBufIntWrite(uint32_t value, uint16_t BitOffset, TN2kBytes Data, uint16_t Len);

// Scaled readers: the byte-aligned W-bit field at byte B (s is ignored) times precision; the out-of-range
// code gives N2kDoubleOutOfRange, the not-available code or short data N2kDoubleNA.
double ReadBufDoubleInt8(double precision, uint16_t BitOffset, TN2kConstBytes Data);
double ReadBufDoubleUInt8(double precision, uint16_t BitOffset, TN2kConstBytes Data);
double ReadBufDoubleInt16(double precision, uint16_t BitOffset, TN2kConstBytes Data);
double ReadBufDoubleUInt16(double precision, uint16_t BitOffset, TN2kConstBytes Data);
double ReadBufDoubleInt24(double precision, uint16_t BitOffset, TN2kConstBytes Data);
double ReadBufDoubleUInt24(double precision, uint16_t BitOffset, TN2kConstBytes Data);
double ReadBufDoubleInt32(double precision, uint16_t BitOffset, TN2kConstBytes Data);
double ReadBufDoubleUInt32(double precision, uint16_t BitOffset, TN2kConstBytes Data);
double ReadBufDoubleInt64(double precision, uint16_t BitOffset, TN2kConstBytes Data);

// Scaled writers: N2kDoubleNA, a precision of 0 or a NaN writes the not-available code; value / precision
// below the smallest value or at or above the out-of-range code writes the out-of-range code; anything else
// is rounded half to even and written (a result that rounds onto the out-of-range code stays so).
void WriteBufDoubleInt8(double value, double precision, uint16_t BitOffset, TN2kBytes Data);
void WriteBufDoubleUInt8(double value, double precision, uint16_t BitOffset, TN2kBytes Data);
void WriteBufDoubleInt16(double value, double precision, uint16_t BitOffset, TN2kBytes Data);
void WriteBufDoubleUInt16(double value, double precision, uint16_t BitOffset, TN2kBytes Data);
void WriteBufDoubleInt24(double value, double precision, uint16_t BitOffset, TN2kBytes Data);
void WriteBufDoubleUInt24(double value, double precision, uint16_t BitOffset, TN2kBytes Data);
void WriteBufDoubleInt32(double value, double precision, uint16_t BitOffset, TN2kBytes Data);
void WriteBufDoubleUInt32(double value, double precision, uint16_t BitOffset, TN2kBytes Data);
void WriteBufDoubleInt64(double value, double precision, uint16_t BitOffset, TN2kBytes Data);
// As the writers of the same width; Len is not used. WriteBufRawInt8 also writes 0x7F for a value of exactly
// 128 and WriteBufRawUInt8 0xFF for exactly 255 (compared before scaling).
void WriteBufRawInt8(double value, double precision, uint16_t BitOffset, uint16_t Len, TN2kBytes Data);
void WriteBufRawUInt8(double value, double precision, uint16_t BitOffset, uint16_t Len, TN2kBytes Data);
void WriteBufRawInt16(double value, double precision, uint16_t BitOffset, uint16_t Len, TN2kBytes Data);
void WriteBufRawUInt16(double value, double precision, uint16_t BitOffset, uint16_t Len, TN2kBytes Data);
void WriteBufRawInt32(double value, double precision, uint16_t BitOffset, uint16_t Len, TN2kBytes Data);
void WriteBufRawUInt32(double value, double precision, uint16_t BitOffset, uint16_t Len, TN2kBytes Data);
void WriteBufRawInt64(double value, double precision, uint16_t BitOffset, uint16_t Len, TN2kBytes Data);
void WriteBufRawUInt64(double value, double precision, uint16_t BitOffset, uint16_t Len, TN2kBytes Data);

// IEEE floats at byte B (precision is not used). The patterns 0x7FFFFFFF and 0x7FFFFFFFFFFFFFFF, and short
// data, read N2kDoubleNA; the writers write that pattern for N2kDoubleNA (WriteBufFloat32 also for NaN and
// values a float cannot hold) and leave short data as it is.
double ReadBufFloat32(double precision, uint16_t BitOffset, TN2kConstBytes Data);
double ReadBufFloat64(double precision, uint16_t BitOffset, TN2kConstBytes Data);
void WriteBufFloat32(double value, double precision, uint16_t BitOffset, TN2kBytes Data);
void WriteBufFloat64(double value, double precision, uint16_t BitOffset, TN2kBytes Data);
// Writes nothing.
void SkipBufDoubleWrite(double value, double precision, uint16_t BitOffset, TN2kBytes Data);

// A fixed text of Len bytes from byte B (as many as the data holds), ending before the first 0x00 or 0xFF;
// each byte is the ISO-8859-1 character of that code. Padding blanks stay.
std::string ReadBufFixedStr(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len);
// A variable text at byte B: length byte L (counting itself and the encoding byte), encoding byte (0 UTF-16
// little endian, 1 single-byte ISO-8859-1), L - 2 text bytes. Text is empty and BitOffset stays when the
// header is missing, L < 2 or the encoding is unknown; when the data ends inside the text, Text is empty and
// BitOffset moves past the field as its length byte says; otherwise BitOffset moves to the first bit after
// the field. A position past 65535 bits stays at 65535.
void ReadBufVarStrInc(uint16_t& BitOffset, TN2kConstBytes Data, std::string& Text);
// ReadBufVarStrInc on a copy of BitOffset; Len is not used.
std::string ReadBufVarStr(uint16_t BitOffset, TN2kConstBytes Data, uint16_t Len);

}  // namespace tidewell
