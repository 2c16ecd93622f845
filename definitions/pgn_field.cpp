/*
 * Converts the fields of a message between bytes, numbers and text. A base class holds the common
 * attributes and default answers, and the derived kinds override what differs: integers, dates,
 * hexadecimal values, NAMEs, scaled values and text. Most kinds hold a reader and a writer
 * function, and GetValue, AppendAsStr and SetValue go through these after checking the bit offset.
 * Data that cannot be read becomes a not-available value instead of an error, and a write that has
 * no writer or a bad offset leaves the buffer as it was. The integer kinds take their limits from
 * two helpers, so the range they report is the range they accept.
 */
#include "definitions/pgn_field.h"

#include <cmath>
#include <limits>
#include <utility>

#include "foundation/date_time.h"
#include "foundation/number_text.h"

namespace tidewell {

namespace {

// The codecs work on fields of at most 32 bits; a longer integer field is treated as a 32-bit one.
uint32_t IntegerWidth(uint16_t BitLength) {
  // A 64-bit integer field therefore gets the limits of a 32-bit one.
  return BitLength > 32 ? 32 : BitLength;
}

// The valid values and the reserved top codes of an integer field of n bits: all ones (signed: the largest
// positive value) is not available, one below it out of range. Wider fields keep one more code in reserve;
// fields of one to three bits keep only all ones. A field that does not keep the top codes (one the user
// defines) reserves all ones alone, whatever its width.
struct TIntegerCodes {
  // Lowest value that is written as it is; Max is the highest, both inclusive.
  double Min;
  double Max;
  // Code written in place of a value outside Min and Max. In a field without a separate
  // out-of-range code it equals the not-available code.
  int64_t OutOfRange;
};

// Raw means that all codes count as values. With top codes kept, 8 bits give 0 to 252 and
// out-of-range code 254; 4 bits give 0 to 13 and 14; 3 bits give 0 to 6 and 7. Raw, 8 bits give 0
// to 255. Without top codes, 8 bits give 0 to 254 and code 255.
TIntegerCodes UnsignedCodes(uint16_t BitLength, bool Raw, bool KeepsTopCodes) {
  const uint32_t n = IntegerWidth(BitLength);
  // A field of no width can hold nothing but 0, and the shift by n - 1 in the signed counterpart
  // would make no sense for it.
  if (n == 0) return {0, 0, 0};
  // A double holds 2^32 - 1 exactly, so no limit is rounded here.
  const double allOnes = std::ldexp(1.0, static_cast<int>(n)) - 1;
  // Without codes in reserve a value the field cannot carry has no code of its own: it is written as not
  // available rather than passed off as a value the field does carry.
  if (!KeepsTopCodes) return {0, Raw ? allOnes : allOnes - 1, static_cast<int64_t>(allOnes)};
  // Two and three bits have room for one reserved code only: all ones less one is a value there (a device
  // instance of 6, a switch state of 2), so a value the field cannot carry is written as not available rather
  // than passed off as that value. One bit read with its not-available code has 0 as its only value.
  if (!Raw && n <= 3) return {0, allOnes - 1, static_cast<int64_t>(allOnes)};
  // Above five bits three codes are held back (255 - 3 = 252), for four and five bits two (15 - 2
  // = 13).
  double max = Raw ? allOnes : allOnes - (n > 5 ? 3 : 2);
  if (max < 0) max = 0;
  return {0, max, static_cast<int64_t>(allOnes) - 1};
}

// Only the positive end gives up codes; the most negative value stays valid. With top codes kept,
// 8 bits give -128 to 124, out-of-range code 126 and not-available code 127; 4 bits give -8 to 5
// and code 6. Without them, 8 bits give -128 to 126 and code 127.
TIntegerCodes SignedCodes(uint16_t BitLength, bool KeepsTopCodes) {
  const uint32_t n = IntegerWidth(BitLength);
  if (n == 0) return {0, 0, 0};
  const double half = std::ldexp(1.0, static_cast<int>(n) - 1);
  const double largest = half - 1;  // the not-available code
  // As the unsigned fields: two and three bits (-2..1, -4..3) have no room for an out-of-range code beside the
  // not-available one, and a field without codes in reserve has none either; a value such a field cannot carry
  // is written as not available.
  if (!KeepsTopCodes || n <= 3) {
    // Three bits give -4 to 2 with code 3, two bits give -2 to 0 with code 1.
    const double max = largest - 1 < -half ? -half : largest - 1;
    return {-half, max, static_cast<int64_t>(largest)};
  }
  double max = largest - (n > 5 ? 3 : 2);
  if (max < -half) max = -half;
  return {-half, max, static_cast<int64_t>(largest) - 1};
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Base

TN2kPGNField::TN2kPGNField(uint16_t AFieldIndex, std::string ADescription, std::string AFriendlyName, uint16_t,
                           uint16_t, uint16_t ABitLength, uint16_t AByteLen, TDataTypes ADataType,
                           TDataTypes ARawDataType, bool ASigned, bool ASourceIdentifier, TN2kFieldFlags AFlags,
                           uint8_t AResolution, TN2kExtData AExtData, std::string APreferredUnit)
    : FieldIndex(AFieldIndex),
      Description(std::move(ADescription)),
      FriendlyName(std::move(AFriendlyName)),
      BitLength(ABitLength),
      ByteLen(static_cast<uint16_t>((uint32_t{ABitLength} + 7) / 8)),
      DataType(ADataType),
      PreferredUnit(std::move(APreferredUnit)),
      RawDataType(ARawDataType),
      Signed(ASigned),
      SourceIdentifier(ASourceIdentifier),
      Flags(AFlags),
      iResolution(AResolution),
      ExtData(AExtData) {
  // The byte length passed in counts only when the bit length is 0; otherwise ByteLen is the bit
  // length rounded up, so 11 bits take 2 bytes. In the other direction the bit length is capped to
  // fit 16 bits: 10000 bytes would be 80000 bits and become 65535.
  if (ByteLen == 0) {
    ByteLen = AByteLen;
    const uint32_t bits = uint32_t{AByteLen} * 8;
    BitLength = static_cast<uint16_t>(bits > 0xFFFF ? 0xFFFF : bits);
  }
}

// Works on the result of GetValue, so scaling and offset are already applied and the fraction is
// cut off: 12.7 gives 12. The step through int64_t gives negative values a defined result, their
// low 32 bits: -2 becomes 4294967294.
uint32_t TN2kPGNField::GetAsUInt(TN2kConstBytes Data, uint32_t Offset) const {
  const double v = GetValue(Data, Offset);
  if (!IsN2kDoubleAvailable(v)) return N2kUInt32NA;
  return static_cast<uint32_t>(TruncSaturate<int64_t>(v));
}

// Asks for 64 bits at Offset whatever BitLength is, and bypasses GetValue, so neither scaling nor
// offset is applied.
uint64_t TN2kPGNField::GetAsUInt64(TN2kConstBytes Data, uint32_t Offset) const {
  if (!IsCodecBitOffset(Offset)) return N2kUInt64NA;
  return ReadBufUInt64(static_cast<uint16_t>(Offset), Data, 64);
}

// The data is ignored because the length is fixed here; the text kind overrides this for texts
// that carry their own length.
uint32_t TN2kPGNField::GetBitLength(TN2kConstBytes, uint32_t) const {
  return BitLength;
}

uint32_t TN2kPGNField::GetByteLength(TN2kConstBytes, uint32_t) const {
  return ByteLen;
}

// Built on AppendAsStr, so a derived kind needs to supply only that one, and a caller that builds
// a longer text can append straight into it.
std::string TN2kPGNField::GetAsStr(TN2kConstBytes Data, uint32_t Offset) const {
  std::string text;
  AppendAsStr(Data, Offset, text);
  return text;
}

// This and the next answers describe a plain number of fixed length. Text, hexadecimal and NAME
// fields override IsNumeric, integer fields IsInteger, and scaled fields GetResolution.
bool TN2kPGNField::IsVariableLength() const {
  return false;
}

bool TN2kPGNField::IsNumeric() const {
  return true;
}

bool TN2kPGNField::IsInteger() const {
  return false;
}

double TN2kPGNField::GetResolution() const {
  return 1.0;
}

// Both outputs are set although the result is false, and the integer kinds do the same with real
// limits, so false does not mean that Min and Max are unusable.
bool TN2kPGNField::GetRange(double& Min, double& Max) const {
  // For a double, min() is the smallest positive normal number, not the most negative one. Callers
  // that need negative values must set Min themselves, as the scaled kind does.
  Min = std::numeric_limits<double>::min();
  Max = std::numeric_limits<double>::max();
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// Signed integer

TN2kPGNIntField::TN2kPGNIntField(uint16_t AFieldIndex, std::string ADescription, std::string AFriendlyName,
                                 uint16_t AByteOffset, uint16_t ABitOffset, uint16_t ABitLength, uint16_t AByteLen,
                                 TDataTypes ADataType, TDataTypes ARawDataType, bool ASigned, bool ASourceIdentifier,
                                 TN2kFieldFlags AFlags, uint8_t AResolution, TN2kExtData AExtData,
                                 TBufIntReader AReader, TBufIntWriter AWriter)
    : TN2kPGNField(AFieldIndex, std::move(ADescription), std::move(AFriendlyName), AByteOffset, ABitOffset, ABitLength,
                   AByteLen, ADataType, ARawDataType, ASigned, ASourceIdentifier, AFlags, AResolution, AExtData),
      Reader(AReader),
      Writer(AWriter) {}

double TN2kPGNIntField::GetValue(TN2kConstBytes Data, uint32_t Offset) const {
  // The offset is checked before it is narrowed to 16 bits, where 65544 would turn into 8 and
  // address another field. The same order is kept in the other readers and writers.
  if (!Reader || !IsCodecBitOffset(Offset)) return N2kDoubleNA;
  const int32_t r = Reader(static_cast<uint16_t>(Offset), Data, BitLength);
  return IsN2kInt32NA(r) ? N2kDoubleNA : r;
}

void TN2kPGNIntField::AppendAsStr(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const {
  // Uses the reader directly, so the digits are those of the integer itself; a missing reader or
  // bad offset prints as "NA", like a field that holds no value.
  const int32_t r =
      Reader && IsCodecBitOffset(Offset) ? Reader(static_cast<uint16_t>(Offset), Data, BitLength) : N2kInt32NA;
  if (IsN2kInt32NA(r))
    Out += "NA";
  else
    AppendInt(Out, r);
}

bool TN2kPGNIntField::IsInteger() const {
  return true;
}

bool TN2kPGNIntField::GetRange(double& Min, double& Max) const {
  // SetValue applies the same codes, so a value inside this range is written unchanged apart from
  // rounding.
  const TIntegerCodes codes = SignedCodes(BitLength, KeepsTopCodes);
  Min = codes.Min;
  Max = codes.Max;
  return false;
}

void TN2kPGNIntField::SetValue(double Value, TN2kBytes Data, uint32_t Offset) const {
  // Nothing is written here, so the field keeps the bytes the buffer already had.
  if (!Writer || !IsCodecBitOffset(Offset)) return;
  const uint16_t at = static_cast<uint16_t>(Offset);
  // NaN needs its own test: it fails both comparisons with Min and Max and would reach the
  // conversion to an integer, which is undefined for it.
  if (!IsN2kDoubleAvailable(Value) || std::isnan(Value)) {
    Writer(N2kInt32NA, at, Data, BitLength);
    return;
  }
  const TIntegerCodes codes = SignedCodes(BitLength, KeepsTopCodes);
  // Rounded before the limits are tested, so in an 8-bit field 124.4 is stored as 124, while 125
  // is beyond the limit and becomes code 126. Halves go to the even neighbour: 2.5 gives 2.
  const double r = RoundHalfEven(Value);
  if (r < codes.Min || r > codes.Max) {
    Writer(static_cast<int32_t>(codes.OutOfRange), at, Data, BitLength);
    return;
  }
  Writer(static_cast<int32_t>(r), at, Data, BitLength);
}

// ---------------------------------------------------------------------------------------------------------
// Unsigned integer

TN2kPGNUIntField::TN2kPGNUIntField(uint16_t AFieldIndex, std::string ADescription, std::string AFriendlyName,
                                   uint16_t AByteOffset, uint16_t ABitOffset, uint16_t ABitLength, uint16_t AByteLen,
                                   TDataTypes ADataType, TDataTypes ARawDataType, bool ASigned, bool ASourceIdentifier,
                                   TN2kFieldFlags AFlags, uint8_t AResolution, TN2kExtData AExtData,
                                   TBufUIntReader AReader, TBufUIntWriter AWriter)
    : TN2kPGNField(AFieldIndex, std::move(ADescription), std::move(AFriendlyName), AByteOffset, ABitOffset, ABitLength,
                   AByteLen, ADataType, ARawDataType, ASigned, ASourceIdentifier, AFlags, AResolution, AExtData),
      Reader(AReader),
      Writer(AWriter) {}

double TN2kPGNUIntField::GetValue(TN2kConstBytes Data, uint32_t Offset) const {
  // The code arrives as 32 bits, and its not-available value is translated to the double one so
  // that callers need to test for only one marker.
  const uint32_t r = ReadCode(Data, Offset);
  return IsN2kUInt32NA(r) ? N2kDoubleNA : r;
}

void TN2kPGNUIntField::AppendAsStr(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const {
  AppendCodeText(Data, Offset, Out);
}

bool TN2kPGNUIntField::IsInteger() const {
  return true;
}

bool TN2kPGNUIntField::GetRange(double& Min, double& Max) const {
  // When all codes are values, an 8-bit field reports 0 to 255 instead of 0 to 252.
  const TIntegerCodes codes = UnsignedCodes(BitLength, EveryCodeIsAValue(), KeepsTopCodes);
  Min = codes.Min;
  Max = codes.Max;
  return false;
}

void TN2kPGNUIntField::SetValue(double Value, TN2kBytes Data, uint32_t Offset) const {
  if (!Writer || !IsCodecBitOffset(Offset)) return;
  const uint16_t at = static_cast<uint16_t>(Offset);
  if (!IsN2kDoubleAvailable(Value) || std::isnan(Value)) {
    Writer(N2kUInt32NA, at, Data, BitLength);
    return;
  }
  const TIntegerCodes codes = UnsignedCodes(BitLength, EveryCodeIsAValue(), KeepsTopCodes);
  const double r = RoundHalfEven(Value);
  if (r < codes.Min || r > codes.Max) {
    Writer(static_cast<uint32_t>(codes.OutOfRange), at, Data, BitLength);
    return;
  }
  Writer(static_cast<uint32_t>(r), at, Data, BitLength);
}

// ---------------------------------------------------------------------------------------------------------
// Enumeration

std::vector<uint64_t> TN2kPGNEnumField::FillEnums(std::vector<std::string>* Enums, bool AddKey) const {
  // Without an enumeration table the result is empty and Enums is left as the caller passed it.
  if (!ExtData.Enum) return {};
  return ExtData.Enum->GetAsStrings(Enums, AddKey);
}

// ---------------------------------------------------------------------------------------------------------
// Date

double TN2kPGNDateField::GetValue(TN2kConstBytes Data, uint32_t Offset) const {
  if (!Reader || !IsCodecBitOffset(Offset)) return N2kDoubleNA;
  // The mask reduces a 32-bit all-ones result to 0xFFFF, so a single comparison finds the
  // not-available code. Day 65534 is thus the highest that can be read.
  const uint32_t days = Reader(static_cast<uint16_t>(Offset), Data, BitLength) & 0xFFFF;
  return days == 0xFFFF ? N2kDoubleNA : days;
}

void TN2kPGNDateField::AppendAsStr(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const {
  // Going through GetValue keeps the not-available test in one place; only a real day number
  // reaches the date formatting.
  const double days = GetValue(Data, Offset);
  if (!IsN2kDoubleAvailable(days))
    Out += "NA";
  else
    AppendDateOfDay(Out, static_cast<int64_t>(days));
}

void TN2kPGNDateField::SetValue(double Value, TN2kBytes Data, uint32_t Offset) const {
  if (!Writer || !IsCodecBitOffset(Offset)) return;
  // Starts as the not-available code, which stays for negative values, for 65535 and above, and
  // for NaN, which fails both comparisons. The limit is tested before rounding: 65534.4 is stored
  // as 65534, while 65534.6 rounds to 65535 and so reads back as not available.
  uint32_t days = 0xFFFF;
  if (IsN2kDoubleAvailable(Value) && Value >= 0 && Value < 65535) days = static_cast<uint32_t>(RoundHalfEven(Value));
  Writer(days, static_cast<uint16_t>(Offset), Data, BitLength);
}

// ---------------------------------------------------------------------------------------------------------
// Hexadecimal

TN2kPGNHexField::TN2kPGNHexField(uint16_t AFieldIndex, std::string ADescription, std::string AFriendlyName,
                                 uint16_t AByteOffset, uint16_t ABitOffset, uint16_t ABitLength, uint16_t AByteLen,
                                 TDataTypes ADataType, TDataTypes ARawDataType, bool ASigned, bool ASourceIdentifier,
                                 TN2kFieldFlags AFlags, uint8_t AResolution, TN2kExtData AExtData,
                                 TBufUIntReader AReader, TBufUIntWriter AWriter, bool AReversePrint)
    : TN2kPGNField(AFieldIndex, std::move(ADescription), std::move(AFriendlyName), AByteOffset, ABitOffset, ABitLength,
                   AByteLen, ADataType, ARawDataType, ASigned, ASourceIdentifier, AFlags, AResolution, AExtData),
      Reader(AReader),
      Writer(AWriter),
      ReversePrint(AReversePrint) {}

double TN2kPGNHexField::GetValue(TN2kConstBytes Data, uint32_t Offset) const {
  if (!Reader || !IsCodecBitOffset(Offset)) return N2kDoubleNA;
  const uint32_t r = Reader(static_cast<uint16_t>(Offset), Data, BitLength);
  // Only the full 32-bit pattern means not available here.
  return r == 0xFFFFFFFF ? N2kDoubleNA : r;
}

void TN2kPGNHexField::AppendAsStr(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const {
  // A missing reader or a bad offset ends up as the same all-ones text as an unavailable field.
  // For 12 bits that is 0xFFF. The width test below also keeps the shift under 32, as shifting a
  // 32-bit number by 32 is undefined.
  uint32_t r = N2kUInt32NA;
  if (Reader && IsCodecBitOffset(Offset)) r = Reader(static_cast<uint16_t>(Offset), Data, BitLength);
  // The readers give 0xFFFFFFFF for a field of all ones: show the field's own all-ones pattern.
  if (r == N2kUInt32NA && BitLength > 0 && BitLength < 32) r = (uint32_t{1} << BitLength) - 1;
  // Two digits per byte for lengths of 2 to 4 bytes; other lengths, one byte included, ask for 1.
  // A 12-bit field takes 2 bytes and so asks for 4 digits.
  int digits = 1;
  switch (ByteLen) {
    case 2:
      digits = 4;
      break;
    case 3:
      digits = 6;
      break;
    case 4:
      digits = 8;
      break;
    default:
      break;
  }
  Out += FormatHex(r, digits);
}

bool TN2kPGNHexField::IsNumeric() const {
  return false;
}

void TN2kPGNHexField::SetValue(double Value, TN2kBytes Data, uint32_t Offset) const {
  if (!Writer || !IsCodecBitOffset(Offset)) return;
  // All ones stands for not available and remains for negative, too large or NaN values. The upper
  // bound is exclusive because 4294967295 is that very pattern.
  uint32_t v = 0xFFFFFFFF;
  if (IsN2kDoubleAvailable(Value) && Value >= 0 && Value < 4294967295.0)
    v = static_cast<uint32_t>(RoundHalfEven(Value));
  Writer(v, static_cast<uint16_t>(Offset), Data, BitLength);
}

// ---------------------------------------------------------------------------------------------------------
// NAME

TN2kPGNNAMEField::TN2kPGNNAMEField(uint16_t AFieldIndex, std::string ADescription, std::string AFriendlyName,
                                   uint16_t AByteOffset, uint16_t ABitOffset, uint16_t ABitLength, uint16_t AByteLen,
                                   TDataTypes ADataType, TDataTypes ARawDataType, bool ASigned, bool ASourceIdentifier,
                                   TN2kFieldFlags AFlags, uint8_t AResolution, TN2kExtData AExtData, bool)
    : TN2kPGNField(AFieldIndex, std::move(ADescription), std::move(AFriendlyName), AByteOffset, ABitOffset, ABitLength,
                   AByteLen, ADataType, ARawDataType, ASigned, ASourceIdentifier, AFlags, AResolution, AExtData) {}

// A NAME has no numeric value, so GetAsUInt gives not available too. A double has 53 significant
// bits and could not carry 64 exactly; GetAsUInt64 is the way to the full number.
double TN2kPGNNAMEField::GetValue(TN2kConstBytes, uint32_t) const {
  return N2kDoubleNA;
}

void TN2kPGNNAMEField::AppendAsStr(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const {
  // A bad offset prints as 16 digits of the not-available pattern, so the text has the same form
  // in either case.
  uint64_t v = N2kUInt64NA;
  if (IsCodecBitOffset(Offset)) v = ReadBufUInt64(static_cast<uint16_t>(Offset), Data, BitLength);
  Out += FormatHex(v, 16);
}

bool TN2kPGNNAMEField::IsNumeric() const {
  return false;
}

// The number passed in is ignored, since a NAME cannot be expressed by it; the field is set to not
// available.
void TN2kPGNNAMEField::SetValue(double, TN2kBytes Data, uint32_t Offset) const {
  // Writing nothing would leave whatever the buffer held in the field's room, read back as a NAME of its own.
  if (!IsCodecBitOffset(Offset)) return;
  WriteBufUInt64(N2kUInt64NA, static_cast<uint16_t>(Offset), Data, BitLength);
}

// ---------------------------------------------------------------------------------------------------------
// Scaled

TN2kPGNDoubleField::TN2kPGNDoubleField(uint16_t AFieldIndex, std::string ADescription, std::string AFriendlyName,
                                       uint16_t AByteOffset, uint16_t ABitOffset, uint16_t ABitLength,
                                       uint16_t AByteLen, TDataTypes ADataType, TDataTypes ARawDataType, bool ASigned,
                                       bool ASourceIdentifier, TN2kFieldFlags AFlags, double AResolution,
                                       TN2kExtData AExtData, TBufDoubleReader AReader, TBufDoubleWriter AWriter,
                                       std::string APreferredUnit)
    : TN2kPGNField(AFieldIndex, std::move(ADescription), std::move(AFriendlyName), AByteOffset, ABitOffset, ABitLength,
                   AByteLen, ADataType, ARawDataType, ASigned, ASourceIdentifier, AFlags, N2kKindScaled, AExtData,
                   std::move(APreferredUnit)),
      Reader(AReader),
      Writer(AWriter),
      Resolution(AResolution) {}

// The result may be the not-available or the out-of-range marker, which AppendAsStr tells apart
// and the offset kind must leave alone.
double TN2kPGNDoubleField::GetValue(TN2kConstBytes Data, uint32_t Offset) const {
  return ReadScaled(Data, Offset);
}

void TN2kPGNDoubleField::AppendAsStr(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const {
  // GetValue is virtual, so the kind with an offset prints its shifted value without overriding
  // this method.
  const double v = GetValue(Data, Offset);
  if (IsN2kDoubleNA(v))
    Out += "NA";
  else if (IsN2kDoubleOutOfRange(v))
    Out += "Out of range";
  else
    AppendGeneral(Out, v);
}

double TN2kPGNDoubleField::GetResolution() const {
  return Resolution;
}

// Here the result is true, unlike the integer kinds. The limits come from whole bytes, not from
// BitLength, and are then scaled.
bool TN2kPGNDoubleField::GetRange(double& Min, double& Max) const {
  if (Reader != ReadBufFloat64 && ByteLen != 8) {
    // Number of codes in the field's bytes: 65536 for 2 bytes. The top four are left out below. At
    // a resolution of 0.01 a signed field gives -32768 to 32764, hence -327.68 to 327.64, and an
    // unsigned one 0 to 65532, hence 0 to 655.32.
    const double r = ByteLen >= 1 && ByteLen <= 4 ? std::ldexp(1.0, 8 * ByteLen) : std::numeric_limits<double>::max();
    if (Signed) {
      Min = -r / 2;
      Max = r / 2 - 4;
    } else {
      Min = 0;
      Max = r - 4;
    }
    Min *= Resolution;
    Max *= Resolution;
    return true;
  }
  // Reached for 8-byte fields and for those read as 64-bit floating point.
  TN2kPGNField::GetRange(Min, Max);
  // The base range starts at the smallest positive double; a signed 8-byte field holds negative values too.
  if (Signed) Min = -Max;
  // Scaled only when that makes the limits smaller; multiplying the largest double by a resolution
  // above 1 would give infinity.
  if (std::fabs(Resolution) < 1) {
    Min *= Resolution;
    Max *= Resolution;
  }
  return true;
}

void TN2kPGNDoubleField::SetValue(double Value, TN2kBytes Data, uint32_t Offset) const {
  if (!Writer || !IsCodecBitOffset(Offset)) return;
  // The value is passed on without a range or not-available test, so the writer has to deal with
  // the markers and with values that do not fit.
  Writer(Value, Resolution, static_cast<uint16_t>(Offset), Data);
}

// ---------------------------------------------------------------------------------------------------------
// Scaled with offset

TN2kPGNDoubleOffsetField::TN2kPGNDoubleOffsetField(uint16_t AFieldIndex, std::string ADescription,
                                                   std::string AFriendlyName, uint16_t AByteOffset, uint16_t ABitOffset,
                                                   uint16_t ABitLength, uint16_t AByteLen, TDataTypes ADataType,
                                                   TDataTypes ARawDataType, bool ASigned, bool ASourceIdentifier,
                                                   TN2kFieldFlags AFlags, double AResolution, TN2kExtData AExtData,
                                                   TBufDoubleReader AReader, TBufDoubleWriter AWriter, double AOffset,
                                                   std::string APreferredUnit)
    : TN2kPGNDoubleField(AFieldIndex, std::move(ADescription), std::move(AFriendlyName), AByteOffset, ABitOffset,
                         ABitLength, AByteLen, ADataType, ARawDataType, ASigned, ASourceIdentifier, AFlags, AResolution,
                         AExtData, AReader, AWriter, std::move(APreferredUnit)),
      FOffset(AOffset) {}

double TN2kPGNDoubleOffsetField::GetValue(TN2kConstBytes Data, uint32_t Offset) const {
  // The qualified call fetches the scaled value without the offset; a plain GetValue would call
  // this method again.
  const double v = TN2kPGNDoubleField::GetValue(Data, Offset);
  // The markers are special numbers, and adding the offset would turn them into ordinary values
  // that later tests no longer recognise.
  if (IsN2kDoubleNA(v) || IsN2kDoubleOutOfRange(v)) return v;
  return v + FOffset;
}

bool TN2kPGNDoubleOffsetField::GetRange(double& Min, double& Max) const {
  const bool result = TN2kPGNDoubleField::GetRange(Min, Max);
  // Both ends move by the same amount: an unsigned one-byte field with resolution 1 and offset
  // -125 covers -125 to 127 instead of 0 to 252.
  Min += FOffset;
  Max += FOffset;
  return result;
}

void TN2kPGNDoubleOffsetField::SetValue(double Value, TN2kBytes Data, uint32_t Offset) const {
  // Reverses GetValue. With offset -125 a value of 10 is handed on as 135, and reading 135 gives
  // 10 again. An unavailable value keeps its marker, so the base class receives it unchanged.
  if (IsN2kDoubleAvailable(Value)) Value -= FOffset;
  TN2kPGNDoubleField::SetValue(Value, Data, Offset);
}

// ---------------------------------------------------------------------------------------------------------
// Text

TN2kPGNStrField::TN2kPGNStrField(uint16_t AFieldIndex, std::string ADescription, std::string AFriendlyName,
                                 uint16_t AByteOffset, uint16_t ABitOffset, uint16_t ABitLength, uint16_t AByteLen,
                                 TDataTypes ADataType, TDataTypes ARawDataType, bool ASigned, bool ASourceIdentifier,
                                 TN2kFieldFlags AFlags, uint8_t AResolution, TN2kExtData AExtData,
                                 TBufStrReader AReader, TBufStrWriter AWriter)
    : TN2kPGNField(AFieldIndex, std::move(ADescription), std::move(AFriendlyName), AByteOffset, ABitOffset, ABitLength,
                   AByteLen, ADataType, ARawDataType, ASigned, ASourceIdentifier, AFlags, AResolution, AExtData),
      Reader(AReader),
      Writer(AWriter) {}

// Text has no numeric value, so GetAsUInt reports not available for it as well.
double TN2kPGNStrField::GetValue(TN2kConstBytes, uint32_t) const {
  return N2kDoubleNA;
}

void TN2kPGNStrField::AppendAsStr(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const {
  // A missing reader or bad offset adds nothing, not "NA" as the numeric kinds do. The reader gets
  // the length in bytes, not in bits.
  if (Reader && IsCodecBitOffset(Offset)) Out += Reader(static_cast<uint16_t>(Offset), Data, ByteLen);
}

uint32_t TN2kPGNStrField::GetBitLength(TN2kConstBytes Data, uint32_t Offset) const {
  // Derived from the byte length so that both agree for a text that carries its own length.
  return 8 * GetByteLength(Data, Offset);
}

uint32_t TN2kPGNStrField::GetByteLength(TN2kConstBytes Data, uint32_t Offset) const {
  // Only the variable kind looks at the data. Its first byte is the whole length including that
  // byte itself, so a 7 there means 7 bytes or 56 bits. If the field starts beyond the end of the
  // data the length is 0. The division assumes the text starts on a byte boundary.
  if (iResolution != N2kKindVarText) return ByteLen;
  const size_t at = Offset / 8;
  return at < Data.size() ? Data[at] : 0;
}

bool TN2kPGNStrField::IsVariableLength() const {
  return iResolution == N2kKindVarText;
}

bool TN2kPGNStrField::IsNumeric() const {
  return false;
}

// The number is ignored; the field is set to an empty text, in a form that depends on its kind.
void TN2kPGNStrField::SetValue(double, TN2kBytes Data, uint32_t Offset) const {
  if (!IsCodecBitOffset(Offset)) return;
  if (IsVariableLength()) {
    // The length 2 covers the two bytes written here, so the empty text can be stepped over by
    // GetByteLength like any other.
    WriteBufInt8(2, static_cast<uint16_t>(Offset), Data, 8);
    // A valid Offset does not imply that the position 8 bits further is valid too, hence the
    // second check.
    if (IsCodecBitOffset(Offset + 8)) WriteBufInt8(1, static_cast<uint16_t>(Offset + 8), Data, 8);
    return;
  }
  // A fixed text is filled with 0xFF byte by byte; the loop ends early at the first position
  // outside the codec's range.
  for (uint32_t i = 0; i < ByteLen && IsCodecBitOffset(Offset + 8 * i); ++i)
    WriteBufUInt8(0xFF, static_cast<uint16_t>(Offset + 8 * i), Data, 8);
}

uint32_t TN2kPGNStrField::BuiltBitLength() const {
  // The 16 bits match the two bytes SetValue writes for an empty variable text, so both must
  // change together.
  return IsVariableLength() ? 16 : BitLength;
}

}  // namespace tidewell
