#pragma once

// PGN definitions declared as rows of data, and the builder that turns them into definitions and field
// objects. A definition row carries the arguments of TPGNHeader's constructor and its group settings; a field
// row carries the columns of a field list (number, name, class, bits, codec, kind, resolution, data type,
// table, flags) with the rarer ones added by name:
//
//   constexpr TPGNFieldRow HeadingFields[] = {
//       PGNField(1, "SID", TN2kFieldClass::UInt, 8, TN2kCodec::UInt8, N2kKindSID, DT_Number, "---"),
//       PGNField(2, "heading", TN2kFieldClass::Double, 16, TN2kCodec::DoubleUInt16, N2kKindScaled, DT_Angle, "V-M")
//           .Res(0.0001),
//       PGNField(6, "reference", TN2kFieldClass::Enum, 2, TN2kCodec::Enum8, N2kKindEnum, DT_Number, "VC-")
//           .Table("DirectionReferences"),
//       SharedPGNField("ManufacturerCode"),
//   };
//   builder.Register(PGNRow(127250, "heading", 2, 100, 8, HeadingFields));
//
// Tables are named: an enumeration by the name FindCompiledEnumDescriptions knows (or a name the user
// definitions registered), and "PGNDescriptions" for PGN numbers. Every name, codec and flag text is checked
// while the table is built; a mistake raises EPGNDefinitionError naming the PGN and the field.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "definitions/pgn_database.h"
#include "definitions/pgn_header.h"
#include "messages/pgn_key.h"

namespace tidewell {

// The field class a row creates.
enum class TN2kFieldClass : uint8_t { UInt, Enum, Int, Date, Hex, NAME, Double, DoubleOffset, Str };

// A field's codec, named by its reader; the builder pairs it with its writer (ReadBufEnum8 with WriteBufEnum8,
// ReadBufEnum16 with WriteBufUInt16, so that a built message carries the 16-bit code as set; any other reader
// with the writer of the same name; texts have no writer). NAME fields take the class's own 64-bit codec and
// name None.
enum class TN2kCodec : uint8_t {
  None,
  UInt8,
  UInt16,
  UInt24,
  UInt32,
  Enum8,
  Enum16,
  Int8,
  Int16,
  DoubleInt8,
  DoubleUInt8,
  DoubleInt16,
  DoubleUInt16,
  DoubleInt24,
  DoubleUInt24,
  DoubleInt32,
  DoubleUInt32,
  DoubleInt64,
  Float32,
  Float64,
  FixedStr,
  VarStr,
};

// One field of a definition row.
struct TPGNFieldRow {
  uint16_t FieldIndex = 0;
  const char* Description = "";
  TN2kFieldClass Class = TN2kFieldClass::UInt;
  // Length in bits; 0 for texts (a fixed text gives its length with Bytes, a variable text none).
  uint16_t Bits = 0;
  TN2kCodec Codec = TN2kCodec::None;
  // Kind code; the scaled classes always have N2kKindScaled.
  uint8_t Kind = N2kKindNumber;
  // Scale of the scaled classes.
  double Resolution = 1;
  TDataTypes DataType = DT_Number;
  // DT_Dummy stands for "the same as DataType".
  TDataTypes RawDataType = DT_Dummy;
  // Three letters: V (accepts a value), C (accepts a constant), M (mandatory), '-' for no.
  const char* Flags = "---";
  // Name of the ExtData table, or nullptr.
  const char* TableName = nullptr;
  const char* FriendlyName = "";
  uint16_t ByteLen = 0;
  bool IsSigned = false;
  bool IsSourceIdentifier = false;
  double AddOffset = 0;
  const char* PreferredUnit = "";
  bool IsReversePrint = false;
  // Enters the created object among the named shared fields under this name.
  const char* ShareName = nullptr;
  // The row adds the shared object of this name instead of creating one.
  const char* SharedName = nullptr;
  // Integer fields: the codes below the not-available one are held back as out-of-range and reserved (false
  // for the fields a user defines, where every code below it is a value).
  bool KeepsTopCodes = true;

  // Each setter copies the row and changes its column, written out rather than through a helper template
  // taking a lambda, which not every compiler evaluates in a constant initialiser.
  constexpr TPGNFieldRow Res(double r) const {
    TPGNFieldRow c = *this;
    c.Resolution = r;
    return c;
  }
  constexpr TPGNFieldRow Signed() const {
    TPGNFieldRow c = *this;
    c.IsSigned = true;
    return c;
  }
  // An identity field of its definition (%ID1%, %ID2%, the message ID).
  constexpr TPGNFieldRow Id() const {
    TPGNFieldRow c = *this;
    c.IsSourceIdentifier = true;
    return c;
  }
  constexpr TPGNFieldRow Table(const char* name) const {
    TPGNFieldRow c = *this;
    c.TableName = name;
    return c;
  }
  // The field's own name template; "@" names it by its Description.
  constexpr TPGNFieldRow Friendly(const char* name) const {
    TPGNFieldRow c = *this;
    c.FriendlyName = name;
    return c;
  }
  constexpr TPGNFieldRow Bytes(uint16_t n) const {
    TPGNFieldRow c = *this;
    c.ByteLen = n;
    return c;
  }
  constexpr TPGNFieldRow Raw(TDataTypes t) const {
    TPGNFieldRow c = *this;
    c.RawDataType = t;
    return c;
  }
  // The offset of a DoubleOffset field.
  constexpr TPGNFieldRow Offset(double o) const {
    TPGNFieldRow c = *this;
    c.AddOffset = o;
    return c;
  }
  constexpr TPGNFieldRow Unit(const char* u) const {
    TPGNFieldRow c = *this;
    c.PreferredUnit = u;
    return c;
  }
  constexpr TPGNFieldRow ReversePrint() const {
    TPGNFieldRow c = *this;
    c.IsReversePrint = true;
    return c;
  }
  constexpr TPGNFieldRow ShareAs(const char* name) const {
    TPGNFieldRow c = *this;
    c.ShareName = name;
    return c;
  }

};

// A field row with the columns of a field list.
constexpr TPGNFieldRow PGNField(uint16_t FieldIndex, const char* Description, TN2kFieldClass Class, uint16_t Bits,
                                TN2kCodec Codec, uint8_t Kind, TDataTypes DataType, const char* Flags) {
  TPGNFieldRow row;
  row.FieldIndex = FieldIndex;
  row.Description = Description;
  row.Class = Class;
  row.Bits = Bits;
  row.Codec = Codec;
  row.Kind = Kind;
  row.DataType = DataType;
  row.Flags = Flags;
  return row;
}

// A row that adds the named shared field object.
constexpr TPGNFieldRow SharedPGNField(const char* Name) {
  TPGNFieldRow row;
  row.SharedName = Name;
  return row;
}

// One definition: the constructor's arguments, its fields, and the settings assigned after the fields.
struct TPGNRow {
  uint32_t PGN = 0;
  const char* Description = "";
  uint8_t Priority = 6;
  // Milliseconds; N2kUInt32NA for none.
  uint32_t DefaultPeriod = N2kUInt32NA;
  uint16_t DataLength = 8;
  std::span<const TPGNFieldRow> FieldRows;
  uint16_t ProprietaryFilter = 0;
  const char* FriendlyName = "";
  const char* DefFieldFriendlyName = "";
  uint16_t RepeatingCountField = TPGNHeader::NoField;
  uint16_t FirstRepeatingField = TPGNHeader::NoField;
  uint16_t RepeatedFieldCount = TPGNHeader::NoField;
  bool HideFromList = false;

  // A manufacturer's definition.
  constexpr TPGNRow Proprietary(uint16_t MfgCode) const {
    TPGNRow c = *this;
    c.ProprietaryFilter = ManufacturerFilter(MfgCode);
    return c;
  }
  constexpr TPGNRow Friendly(const char* name) const {
    TPGNRow c = *this;
    c.FriendlyName = name;
    return c;
  }
  constexpr TPGNRow DefFieldFriendly(const char* name) const {
    TPGNRow c = *this;
    c.DefFieldFriendlyName = name;
    return c;
  }
  // A repeating group from field First; its count in field CountField (NoField: the group fills the message);
  // Repeated fields per repetition when trailing fields follow the group (NoField: the group runs to the end).
  constexpr TPGNRow Group(uint16_t CountField, uint16_t First, uint16_t Repeated = TPGNHeader::NoField) const {
    TPGNRow c = *this;
    c.RepeatingCountField = CountField;
    c.FirstRepeatingField = First;
    c.RepeatedFieldCount = Repeated;
    return c;
  }
  constexpr TPGNRow Hidden() const {
    TPGNRow c = *this;
    c.HideFromList = true;
    return c;
  }

};

constexpr TPGNRow PGNRow(uint32_t PGN, const char* Description, uint8_t Priority, uint32_t DefaultPeriod,
                         uint16_t DataLength, std::span<const TPGNFieldRow> Fields) {
  TPGNRow row;
  row.PGN = PGN;
  row.Description = Description;
  row.Priority = Priority;
  row.DefaultPeriod = DefaultPeriod;
  row.DataLength = DataLength;
  row.FieldRows = Fields;
  return row;
}

// Builds definitions from rows. While a builder exists FieldIndexCheck is on, so that a row whose number
// differs from its place raises "Invalid field index n for PGN p". It keeps the named shared field objects
// (the table's NamedPGNFields) for the rows that reuse them.
class TPGNTableBuilder {
 public:
  TPGNTableBuilder();
  ~TPGNTableBuilder();
  TPGNTableBuilder(const TPGNTableBuilder&) = delete;
  TPGNTableBuilder& operator=(const TPGNTableBuilder&) = delete;

  // The definition with its fields added in order, its group settings assigned and its group sizes fixed.
  std::unique_ptr<TPGNHeader> Build(const TPGNRow& Row);
  // Build, then RegisterPGNHeader.
  const TPGNHeader* Register(const TPGNRow& Row);
  // Build, then KeepPGNHeader (a sub-definition that is not registered).
  const TPGNHeader* Keep(const TPGNRow& Row);

  // One field object from a row, its ExtData taken from the row's table name (or given).
  std::shared_ptr<const TN2kPGNField> CreateField(const TPGNFieldRow& Row, uint32_t PGN);
  std::shared_ptr<const TN2kPGNField> CreateField(const TPGNFieldRow& Row, uint32_t PGN, TN2kExtData ExtData);

  // Named shared field objects; a name is entered once.
  void AddNamedField(const std::string& Name, std::shared_ptr<const TN2kPGNField> Field);
  std::shared_ptr<const TN2kPGNField> NamedField(const std::string& Name) const;

  // The table a row names: "PGNDescriptions", a compiled-in enumeration, or a named one of the user
  // definitions; raises EPGNDefinitionError for an unknown name.
  static TN2kExtData FindTable(const char* Name, uint32_t PGN, uint16_t FieldIndex);

 private:
  bool FPreviousCheck;
  std::unordered_map<std::string, std::shared_ptr<const TN2kPGNField>> FNamedFields;
};

}  // namespace tidewell
