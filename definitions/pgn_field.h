#pragma once

// The field classes of the PGN definitions: one object describes one field (size, kind, quantity kind,
// signedness, identity flag) and reads, writes and range-checks its value through the field codecs.
//
// Every reader and writer takes the field's bit position counted from bit 0 of the whole message buffer (the
// data start plus the field's position in the data). A position past 65535 bits lies outside any message
// and reads as not available. Field objects are read-only once their definition is built and are shared by
// every definition that lists them and by every thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/data_types.h"
#include "foundation/number_text.h"
#include "messages/n2k_enum_descriptions.h"
#include "messages/n2k_field_coding.h"

namespace tidewell {

class TPGNHeader;

// Kind codes (the field's iResolution): how a field is read, named and shown.
inline constexpr uint8_t N2kKindScaled = 0;            // scaled value (the Double classes)
inline constexpr uint8_t N2kKindEnum = 100;            // the value is a key of the ExtData table
inline constexpr uint8_t N2kKindNumber = 101;          // plain number
inline constexpr uint8_t N2kKindBitField = 102;        // the ExtData table names bit 0, 1, 2 ...
inline constexpr uint8_t N2kKindFixedText = 103;       // fixed-length text
inline constexpr uint8_t N2kKindVarText = 104;         // length byte, encoding byte, text
inline constexpr uint8_t N2kKindDeviceFunction = 105;  // read with the device class two fields later
inline constexpr uint8_t N2kKindFieldRef = 106;        // a field number of the definition in ExtData
inline constexpr uint8_t N2kKindAlertSubsystem = 107;  // read with the alert system one field before
inline constexpr uint8_t N2kKindAlertID = 108;         // read with the three fields before
inline constexpr uint8_t N2kKindInstance = 252;        // the definition's instance field
inline constexpr uint8_t N2kKindSID = 253;             // sequence identifier
inline constexpr uint8_t N2kKindReserved = 254;        // reserved: shown by its Description alone

// What a field accepts as the source of its value. Nothing in the program decides on them; they are kept as
// the table and the user definitions give them.
struct TN2kFieldFlags {
  bool AcceptValue = false;
  bool AcceptConst = false;
  bool Mandatory = false;

  constexpr TN2kFieldFlags() = default;
  constexpr TN2kFieldFlags(bool AAcceptValue, bool AAcceptConst, bool AMandatory)
      : AcceptValue(AAcceptValue), AcceptConst(AAcceptConst), Mandatory(AMandatory) {}
};

// The object a field refers to, not owned: an enumeration table (enumeration and bit fields, PGN numbers) or a
// definition (field references), or nothing.
struct TN2kExtData {
  const TN2kEnumDescriptions* Enum = nullptr;
  const TPGNHeader* Header = nullptr;

  constexpr TN2kExtData() = default;
  constexpr TN2kExtData(std::nullptr_t) {}
  constexpr TN2kExtData(const TN2kEnumDescriptions* AEnum) : Enum(AEnum) {}
  constexpr TN2kExtData(const TPGNHeader* AHeader) : Header(AHeader) {}
};

// True when a bit position can be handed to the codecs.
constexpr bool IsCodecBitOffset(uint32_t Offset) {
  return Offset <= 0xFFFF;
}

class TN2kPGNField {
 public:
  // ABitLength 0 takes the length from AByteLen (fixed texts: 0 bits and a byte count; variable texts: 0 and
  // 0); otherwise ByteLen is the bit length rounded up to whole bytes. AByteOffset and ABitOffset are not
  // kept: a field's position is set when it is added to a definition.
  TN2kPGNField(uint16_t AFieldIndex, std::string ADescription, std::string AFriendlyName, uint16_t AByteOffset,
               uint16_t ABitOffset, uint16_t ABitLength, uint16_t AByteLen, TDataTypes ADataType,
               TDataTypes ARawDataType, bool ASigned, bool ASourceIdentifier, TN2kFieldFlags AFlags,
               uint8_t AResolution, TN2kExtData AExtData, std::string APreferredUnit = {});
  virtual ~TN2kPGNField() = default;

  TN2kPGNField(const TN2kPGNField&) = delete;
  TN2kPGNField& operator=(const TN2kPGNField&) = delete;

  // The value in SI units, N2kDoubleNA when not available.
  virtual double GetValue(TN2kConstBytes Data, uint32_t Offset) const = 0;
  // The field's own text.
  std::string GetAsStr(TN2kConstBytes Data, uint32_t Offset) const;
  // The same text appended to Out (the parsed views write every field of every message shown this way).
  virtual void AppendAsStr(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const = 0;
  // GetValue truncated toward zero (low 32 bits of the 64-bit truncation) when available, else N2kUInt32NA.
  virtual uint32_t GetAsUInt(TN2kConstBytes Data, uint32_t Offset) const;
  // 64 bits read at Offset, whatever the field's length.
  virtual uint64_t GetAsUInt64(TN2kConstBytes Data, uint32_t Offset) const;
  // Lengths at this position; a variable text is measured in the data.
  virtual uint32_t GetBitLength(TN2kConstBytes Data, uint32_t Offset) const;
  virtual uint32_t GetByteLength(TN2kConstBytes Data, uint32_t Offset) const;
  virtual bool IsVariableLength() const;
  // False for fields shown only as text (hexadecimal, NAME, texts): definitions never write them from a source.
  virtual bool IsNumeric() const;
  virtual bool IsInteger() const;
  virtual double GetResolution() const;
  // The values SetValue writes as themselves; the result tells whether the field class defines a range of its
  // own. Callers use Min and Max whatever the result.
  virtual bool GetRange(double& Min, double& Max) const;
  // Writes Value at Offset; a buffer too short is left as it is. Fields shown only as text write their
  // not-available form whatever the value (all ones; an empty text).
  virtual void SetValue(double Value, TN2kBytes Data, uint32_t Offset) const = 0;
  // The bits the field takes in a message this program builds: its length, and for a variable text the empty
  // text SetValue writes.
  virtual uint32_t BuiltBitLength() const { return BitLength; }

  TDataTypes GetDataType() const { return DataType; }
  TDataTypes GetRawDataType() const { return RawDataType; }
  bool IsReserved() const { return iResolution == N2kKindReserved; }

  uint16_t FieldIndex;
  std::string Description;
  // The field's own name template: empty for the definition's template, "@" for the Description.
  std::string FriendlyName;
  uint16_t BitLength;
  uint16_t ByteLen;
  // The quantity a source bound to the field delivers.
  TDataTypes DataType;
  // Display unit text; empty for the unit selected for the quantity.
  std::string PreferredUnit;
  // The quantity used to show the value as text.
  TDataTypes RawDataType;
  bool Signed;
  bool SourceIdentifier;
  TN2kFieldFlags Flags;
  uint8_t iResolution;
  TN2kExtData ExtData;
};

// Signed integer of up to 32 bits.
class TN2kPGNIntField : public TN2kPGNField {
 public:
  TN2kPGNIntField(uint16_t AFieldIndex, std::string ADescription, std::string AFriendlyName, uint16_t AByteOffset,
                  uint16_t ABitOffset, uint16_t ABitLength, uint16_t AByteLen, TDataTypes ADataType,
                  TDataTypes ARawDataType, bool ASigned, bool ASourceIdentifier, TN2kFieldFlags AFlags,
                  uint8_t AResolution, TN2kExtData AExtData, TBufIntReader AReader, TBufIntWriter AWriter);

  double GetValue(TN2kConstBytes Data, uint32_t Offset) const override;
  // "%d", or "NA".
  void AppendAsStr(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const override;
  bool IsInteger() const override;
  // From -2^(n-1) up to the largest value below the reserved top codes: 2^(n-1) - 4 for fields of more than
  // 5 bits (the top three codes are not-available, out-of-range and reserved), 2^(n-1) - 3 for fields of 4 and
  // 5 bits, 2^(n-1) - 2 for fields of 2 and 3 bits and for a field that keeps no top codes (only the
  // not-available code, the largest positive value, is reserved there).
  bool GetRange(double& Min, double& Max) const override;
  // Not available (or NaN) writes the not-available code; a value that rounds outside GetRange writes the
  // out-of-range code, or the not-available code where the field has no out-of-range code (2 and 3 bits, a
  // field that keeps no top codes); any other its value rounded half to even.
  void SetValue(double Value, TN2kBytes Data, uint32_t Offset) const override;

  TBufIntReader Reader;
  TBufIntWriter Writer;
  // True for the compiled-in fields, whose codes below the not-available one are held back as out-of-range and
  // reserved, as the peers' layout of the same fields has them. A field the user defines has no such layout:
  // every code below the not-available one is a value.
  bool KeepsTopCodes = true;
};

// Unsigned integer of up to 32 bits.
class TN2kPGNUIntField : public TN2kPGNField {
 public:
  TN2kPGNUIntField(uint16_t AFieldIndex, std::string ADescription, std::string AFriendlyName, uint16_t AByteOffset,
                   uint16_t ABitOffset, uint16_t ABitLength, uint16_t AByteLen, TDataTypes ADataType,
                   TDataTypes ARawDataType, bool ASigned, bool ASourceIdentifier, TN2kFieldFlags AFlags,
                   uint8_t AResolution, TN2kExtData AExtData, TBufUIntReader AReader, TBufUIntWriter AWriter);

  double GetValue(TN2kConstBytes Data, uint32_t Offset) const override;
  // The code read at Offset as it stands, N2kUInt32NA when it is not available or cannot be read (this class's
  // GetValue is this code as a number).
  uint32_t ReadCode(TN2kConstBytes Data, uint32_t Offset) const {
    return Reader && IsCodecBitOffset(Offset) ? Reader(static_cast<uint16_t>(Offset), Data, BitLength) : N2kUInt32NA;
  }
  // "%u", or "NA".
  void AppendAsStr(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const override;
  // The same without the call through the class (this class's AppendAsStr; a derived class may have its own).
  void AppendCodeText(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const {
    const uint32_t r = ReadCode(Data, Offset);
    if (IsN2kUInt32NA(r))
      Out.append("NA", 2);
    else
      AppendUInt(Out, r);
  }
  bool IsInteger() const override;
  // From 0 up to the largest value below the reserved top codes: 2^n - 4 for fields of more than 5 bits,
  // 2^n - 3 for fields of 4 and 5 bits, 2^n - 2 for fields of 1 to 3 bits and for a field that keeps no top
  // codes (only all ones is reserved there). A field read raw (ReadBufEnum8, which knows no not-available code)
  // holds every value up to 2^n - 1.
  bool GetRange(double& Min, double& Max) const override;
  // As the signed class: not available writes all ones, a value that rounds outside GetRange the out-of-range
  // code (all ones less one), or all ones where all ones less one is a value (1 to 3 bits, a field that keeps no
  // top codes).
  void SetValue(double Value, TN2kBytes Data, uint32_t Offset) const override;

  TBufUIntReader Reader;
  TBufUIntWriter Writer;
  // As the signed class: false for a field the user defines, whose codes below all ones are all values.
  bool KeepsTopCodes = true;

 protected:
  // True when every code up to all ones is a value of its own rather than a magnitude with reserved top codes.
  virtual bool EveryCodeIsAValue() const { return Reader == ReadBufEnum8; }
};

// An unsigned field whose value is a key of the enumeration table in ExtData. Its codes are labels, so every
// code up to all ones is written as given (the transport protocol's Abort is 255 in an 8-bit field).
class TN2kPGNEnumField : public TN2kPGNUIntField {
 public:
  using TN2kPGNUIntField::TN2kPGNUIntField;

  // Appends the table's lines in ascending key order ("%5d, " keys with AddKey) and returns the keys in line
  // order; nothing without an enumeration table.
  std::vector<uint64_t> FillEnums(std::vector<std::string>* Enums, bool AddKey) const;

 protected:
  bool EveryCodeIsAValue() const override { return true; }
};

// Days since 1970-01-01 in 16 bits.
class TN2kPGNDateField : public TN2kPGNUIntField {
 public:
  using TN2kPGNUIntField::TN2kPGNUIntField;

  double GetValue(TN2kConstBytes Data, uint32_t Offset) const override;
  // "yyyy-mm-dd", or "NA" for 0xFFFF.
  void AppendAsStr(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const override;
  // Not available, negative, or 65535 and above write 0xFFFF; any other value its rounded value.
  void SetValue(double Value, TN2kBytes Data, uint32_t Offset) const override;
};

// An unsigned value shown in hexadecimal.
class TN2kPGNHexField : public TN2kPGNField {
 public:
  TN2kPGNHexField(uint16_t AFieldIndex, std::string ADescription, std::string AFriendlyName, uint16_t AByteOffset,
                  uint16_t ABitOffset, uint16_t ABitLength, uint16_t AByteLen, TDataTypes ADataType,
                  TDataTypes ARawDataType, bool ASigned, bool ASourceIdentifier, TN2kFieldFlags AFlags,
                  uint8_t AResolution, TN2kExtData AExtData, TBufUIntReader AReader, TBufUIntWriter AWriter,
                  bool AReversePrint);

  double GetValue(TN2kConstBytes Data, uint32_t Offset) const override;
  // Upper-case digits, at least 4, 6 or 8 of them for 2, 3 or 4 bytes; a field of all ones shows all ones of
  // its own width.
  void AppendAsStr(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const override;
  bool IsNumeric() const override;
  // Not available, negative, or 4294967295 and above write 0xFFFFFFFF; any other value its rounded value.
  void SetValue(double Value, TN2kBytes Data, uint32_t Offset) const override;

  TBufUIntReader Reader;
  TBufUIntWriter Writer;
  // Kept as the table gives it; the text is that of the plain value.
  bool ReversePrint;
};

// A 64-bit ISO NAME (or any field of up to 64 bits shown as sixteen hexadecimal digits).
class TN2kPGNNAMEField : public TN2kPGNField {
 public:
  TN2kPGNNAMEField(uint16_t AFieldIndex, std::string ADescription, std::string AFriendlyName, uint16_t AByteOffset,
                   uint16_t ABitOffset, uint16_t ABitLength, uint16_t AByteLen, TDataTypes ADataType,
                   TDataTypes ARawDataType, bool ASigned, bool ASourceIdentifier, TN2kFieldFlags AFlags,
                   uint8_t AResolution, TN2kExtData AExtData, bool AReversePrint);

  // Always N2kDoubleNA: a NAME is no number.
  double GetValue(TN2kConstBytes Data, uint32_t Offset) const override;
  // Sixteen upper-case hexadecimal digits of the value read over BitLength bits (all ones when not available).
  void AppendAsStr(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const override;
  bool IsNumeric() const override;
  // Whatever Value: all ones, the not-available NAME. A NAME has no value to write, but a built message still
  // holds its bytes; left as they were they would read as a NAME (all zeros in a new message) that no device
  // has.
  void SetValue(double Value, TN2kBytes Data, uint32_t Offset) const override;
};

// A raw integer times Resolution.
class TN2kPGNDoubleField : public TN2kPGNField {
 public:
  TN2kPGNDoubleField(uint16_t AFieldIndex, std::string ADescription, std::string AFriendlyName, uint16_t AByteOffset,
                     uint16_t ABitOffset, uint16_t ABitLength, uint16_t AByteLen, TDataTypes ADataType,
                     TDataTypes ARawDataType, bool ASigned, bool ASourceIdentifier, TN2kFieldFlags AFlags,
                     double AResolution, TN2kExtData AExtData, TBufDoubleReader AReader, TBufDoubleWriter AWriter,
                     std::string APreferredUnit = {});

  // The reader's result: the scaled value, N2kDoubleNA or N2kDoubleOutOfRange.
  double GetValue(TN2kConstBytes Data, uint32_t Offset) const override;
  // The same without the call through the class (this class's GetValue; a derived class may add to it).
  double ReadScaled(TN2kConstBytes Data, uint32_t Offset) const {
    if (!Reader || !IsCodecBitOffset(Offset)) return N2kDoubleNA;
    return Reader(Resolution, static_cast<uint16_t>(Offset), Data);
  }
  // "NA", "Out of range", or the general format with '.'.
  void AppendAsStr(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const override;
  double GetResolution() const override;
  // For fields of 1 to 4 bytes with R = 2^(8 bytes): signed -R/2 .. R/2 - 4, unsigned 0 .. R - 4, times
  // Resolution. 8-byte and float fields keep the base range (scaled when |Resolution| < 1). Returns true.
  bool GetRange(double& Min, double& Max) const override;
  void SetValue(double Value, TN2kBytes Data, uint32_t Offset) const override;

  TBufDoubleReader Reader;
  TBufDoubleWriter Writer;
  double Resolution;
};

// A scaled value plus a fixed offset.
class TN2kPGNDoubleOffsetField : public TN2kPGNDoubleField {
 public:
  TN2kPGNDoubleOffsetField(uint16_t AFieldIndex, std::string ADescription, std::string AFriendlyName,
                           uint16_t AByteOffset, uint16_t ABitOffset, uint16_t ABitLength, uint16_t AByteLen,
                           TDataTypes ADataType, TDataTypes ARawDataType, bool ASigned, bool ASourceIdentifier,
                           TN2kFieldFlags AFlags, double AResolution, TN2kExtData AExtData, TBufDoubleReader AReader,
                           TBufDoubleWriter AWriter, double AOffset, std::string APreferredUnit = {});

  // The scaled value plus the offset; N2kDoubleNA and N2kDoubleOutOfRange pass unchanged.
  double GetValue(TN2kConstBytes Data, uint32_t Offset) const override;
  bool GetRange(double& Min, double& Max) const override;
  // Subtracts the offset from every available value, then writes as the scaled class.
  void SetValue(double Value, TN2kBytes Data, uint32_t Offset) const override;

  double FOffset;
};

// A fixed-length (kind 103) or variable-length (kind 104) text.
class TN2kPGNStrField : public TN2kPGNField {
 public:
  TN2kPGNStrField(uint16_t AFieldIndex, std::string ADescription, std::string AFriendlyName, uint16_t AByteOffset,
                  uint16_t ABitOffset, uint16_t ABitLength, uint16_t AByteLen, TDataTypes ADataType,
                  TDataTypes ARawDataType, bool ASigned, bool ASourceIdentifier, TN2kFieldFlags AFlags,
                  uint8_t AResolution, TN2kExtData AExtData, TBufStrReader AReader, TBufStrWriter AWriter);

  // Always N2kDoubleNA.
  double GetValue(TN2kConstBytes Data, uint32_t Offset) const override;
  // The reader's text over ByteLen bytes.
  void AppendAsStr(TN2kConstBytes Data, uint32_t Offset, std::string& Out) const override;
  uint32_t GetBitLength(TN2kConstBytes Data, uint32_t Offset) const override;
  // A variable text: its length byte (counting itself and the encoding byte), 0 outside the data.
  uint32_t GetByteLength(TN2kConstBytes Data, uint32_t Offset) const override;
  bool IsVariableLength() const override;
  bool IsNumeric() const override;
  // Whatever Value: an empty variable text in single-byte encoding (the bytes 2 and 1).
  // A variable text writes an empty text (length 2, single-byte encoding), a fixed text all 0xFF (read as
  // empty).
  void SetValue(double Value, TN2kBytes Data, uint32_t Offset) const override;
  uint32_t BuiltBitLength() const override;

  TBufStrReader Reader;
  TBufStrWriter Writer;
};

}  // namespace tidewell
