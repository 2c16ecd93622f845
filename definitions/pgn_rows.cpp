/*
 * Turns rows of constant data into field objects and complete PGN definitions, and throws
 * EPGNDefinitionError for a row whose texts, table or codec do not fit. Build walks the field rows
 * in order: a row with SharedName reuses an object entered earlier, while the others go to
 * CreateField, which finds the table, parses the flags, picks the reader and writer and makes the
 * object. Shared objects live in the builder's map, so the row that enters a name must be built
 * before a row that reuses it. Register and Keep pass the finished definition on to the database.
 */
#include "definitions/pgn_rows.h"

#include <cstring>
#include <utility>

#include "definitions/compiled_enums.h"

namespace tidewell {

namespace {

// Ending shared by the row errors; PGN 127250 and field 2 give " (PGN 127250, field 2)".
std::string FieldText(uint32_t PGN, uint16_t FieldIndex) {
  return " (PGN " + std::to_string(PGN) + ", field " + std::to_string(FieldIndex) + ")";
}

// Being noreturn, it lets functions that must return a value end with a refusal, as FindTable
// does.
[[noreturn]] void Refuse(const std::string& what, uint32_t PGN, uint16_t FieldIndex) {
  throw EPGNDefinitionError(what + FieldText(PGN, FieldIndex));
}

// Each position accepts only its own letter or '-': "V-M" gives true, false, true, while "VM-" is
// refused because the second place takes only 'C' or '-'. Lower case letters are refused too.
TN2kFieldFlags ParseFlags(const char* flags, uint32_t PGN, uint16_t FieldIndex) {
  const auto letter = [&](int i, char yes) {
    if (flags[i] == yes) return true;
    if (flags[i] == '-') return false;
    Refuse(std::string("Invalid field flags \"") + flags + "\"", PGN, FieldIndex);
  };
  // Must come before the first call of letter, which indexes the text and puts it in its message
  // without testing for null.
  if (!flags || std::strlen(flags) != 3) Refuse("Invalid field flags", PGN, FieldIndex);
  return TN2kFieldFlags(letter(0, 'V'), letter(1, 'C'), letter(2, 'M'));
}

// Reader and writer travel as a pair so that one lookup by codec fixes both. There is one struct
// for each function signature, matching what the field constructors take.
struct TIntCodec {
  TBufIntReader Reader;
  TBufIntWriter Writer;
};
struct TUIntCodec {
  TBufUIntReader Reader;
  TBufUIntWriter Writer;
};
struct TDoubleCodec {
  TBufDoubleReader Reader;
  TBufDoubleWriter Writer;
};

// Writes out only when it returns true. Callers pass an uninitialised struct, so they must refuse
// the row on false before touching the functions.
bool FindIntCodec(TN2kCodec codec, TIntCodec& out) {
  switch (codec) {
    case TN2kCodec::Int8:
      out = {ReadBufInt8, WriteBufInt8};
      return true;
    case TN2kCodec::Int16:
      out = {ReadBufInt16, WriteBufInt16};
      return true;
    default:
      return false;
  }
}

// Serves the UInt, Enum, Date and Hex classes alike. The enumeration codecs are found here because
// they share the unsigned function types, so the class alone does not decide which of these codecs
// a row may name.
bool FindUIntCodec(TN2kCodec codec, TUIntCodec& out) {
  switch (codec) {
    case TN2kCodec::UInt8:
      out = {ReadBufUInt8, WriteBufUInt8};
      return true;
    case TN2kCodec::UInt16:
      out = {ReadBufUInt16, WriteBufUInt16};
      return true;
    case TN2kCodec::UInt24:
      out = {ReadBufUInt24, WriteBufUInt24};
      return true;
    case TN2kCodec::UInt32:
      out = {ReadBufUInt32, WriteBufUInt32};
      return true;
    case TN2kCodec::Enum8:
      out = {ReadBufEnum8, WriteBufEnum8};
      return true;
    case TN2kCodec::Enum16:
      out = {ReadBufEnum16, WriteBufUInt16};
      return true;
    default:
      return false;
  }
}

// Covers integers stored with a scale as well as true floating point values; both the Double and
// the DoubleOffset class look their codec up here.
bool FindDoubleCodec(TN2kCodec codec, TDoubleCodec& out) {
  switch (codec) {
    case TN2kCodec::DoubleInt8:
      out = {ReadBufDoubleInt8, WriteBufDoubleInt8};
      return true;
    case TN2kCodec::DoubleUInt8:
      out = {ReadBufDoubleUInt8, WriteBufDoubleUInt8};
      return true;
    case TN2kCodec::DoubleInt16:
      out = {ReadBufDoubleInt16, WriteBufDoubleInt16};
      return true;
    case TN2kCodec::DoubleUInt16:
      out = {ReadBufDoubleUInt16, WriteBufDoubleUInt16};
      return true;
    case TN2kCodec::DoubleInt24:
      out = {ReadBufDoubleInt24, WriteBufDoubleInt24};
      return true;
    case TN2kCodec::DoubleUInt24:
      out = {ReadBufDoubleUInt24, WriteBufDoubleUInt24};
      return true;
    case TN2kCodec::DoubleInt32:
      out = {ReadBufDoubleInt32, WriteBufDoubleInt32};
      return true;
    case TN2kCodec::DoubleUInt32:
      out = {ReadBufDoubleUInt32, WriteBufDoubleUInt32};
      return true;
    case TN2kCodec::DoubleInt64:
      out = {ReadBufDoubleInt64, WriteBufDoubleInt64};
      return true;
    case TN2kCodec::Float32:
      out = {ReadBufFloat32, WriteBufFloat32};
      return true;
    case TN2kCodec::Float64:
      out = {ReadBufFloat64, WriteBufFloat64};
      return true;
    default:
      return false;
  }
}

}  // namespace

// The initialiser reads the old setting before the body changes it; the other way round, the
// destructor would restore the wrong value.
TPGNTableBuilder::TPGNTableBuilder() : FPreviousCheck(FieldIndexCheck()) {
  SetFieldIndexCheck(true);
}

// Runs during exception unwinding too, so a refused row does not leave the check switched on.
// Builders that overlap must end in reverse order of creation for the first setting to come back.
TPGNTableBuilder::~TPGNTableBuilder() {
  SetFieldIndexCheck(FPreviousCheck);
}

// The lookup order decides between equal names: "PGNDescriptions" first, then the compiled tables,
// then those registered by name, so a registered table cannot replace a compiled one. A null name
// means no table and gives an empty TN2kExtData.
TN2kExtData TPGNTableBuilder::FindTable(const char* Name, uint32_t PGN, uint16_t FieldIndex) {
  if (!Name) return {};
  const std::string name(Name);
  if (name == "PGNDescriptions") return TN2kExtData(&PGNDescriptions());
  if (TN2kEnumDescriptions* table = FindCompiledEnumDescriptions(name)) return TN2kExtData(table);
  const TN2kEnumDescriptionsMap& named = N2kEnumDescriptionsByName();
  const auto it = named.find(name);
  if (it != named.end()) return TN2kExtData(it->second);
  Refuse("Unknown enumeration table \"" + name + "\"", PGN, FieldIndex);
}

// The table is resolved before the rest of the row is looked at, so an unknown table is reported
// ahead of wrong flags or a wrong codec.
std::shared_ptr<const TN2kPGNField> TPGNTableBuilder::CreateField(const TPGNFieldRow& Row, uint32_t PGN) {
  return CreateField(Row, PGN, FindTable(Row.TableName, PGN, Row.FieldIndex));
}

// Checks the flags first, then lets the class choose the codec family and the object type. The
// row's TableName is not read here, which lets a caller attach data that has no table name.
std::shared_ptr<const TN2kPGNField> TPGNTableBuilder::CreateField(const TPGNFieldRow& r, uint32_t PGN,
                                                                  TN2kExtData ExtData) {
  const TN2kFieldFlags flags = ParseFlags(r.Flags, PGN, r.FieldIndex);
  // A row with DT_Angle that leaves RawDataType at DT_Dummy gets DT_Angle for both types.
  const TDataTypes raw = r.RawDataType == DT_Dummy ? r.DataType : r.RawDataType;
  // Always throws, so the code after a failed codec lookup is not reached and the codec structs
  // are filled whenever they are used.
  const auto mismatch = [&]() { Refuse("Field class and codec do not match", PGN, r.FieldIndex); };
  std::shared_ptr<TN2kPGNField> field;
  switch (r.Class) {
    case TN2kFieldClass::Int: {
      TIntCodec c;
      if (!FindIntCodec(r.Codec, c)) mismatch();
      auto integer = std::make_shared<TN2kPGNIntField>(r.FieldIndex, r.Description, r.FriendlyName, 0, 0, r.Bits,
                                                       r.ByteLen, r.DataType, raw, r.IsSigned, r.IsSourceIdentifier,
                                                       flags, r.Kind, ExtData, c.Reader, c.Writer);
      // Set through the typed pointer, before it is converted to the base class pointer in field.
      integer->KeepsTopCodes = r.KeepsTopCodes;
      field = std::move(integer);
      break;
    }
    case TN2kFieldClass::UInt:
    case TN2kFieldClass::Enum:
    case TN2kFieldClass::Date:
    case TN2kFieldClass::Hex: {
      TUIntCodec c;
      if (!FindUIntCodec(r.Codec, c)) mismatch();
      // Stays null for Date and Hex. The test below uses that both to send those classes to their
      // own constructors and to apply KeepsTopCodes only to UInt and Enum.
      std::shared_ptr<TN2kPGNUIntField> unsignedField;
      if (r.Class == TN2kFieldClass::UInt)
        unsignedField = std::make_shared<TN2kPGNUIntField>(r.FieldIndex, r.Description, r.FriendlyName, 0, 0, r.Bits,
                                                           r.ByteLen, r.DataType, raw, r.IsSigned, r.IsSourceIdentifier,
                                                           flags, r.Kind, ExtData, c.Reader, c.Writer);
      else if (r.Class == TN2kFieldClass::Enum)
        unsignedField = std::make_shared<TN2kPGNEnumField>(r.FieldIndex, r.Description, r.FriendlyName, 0, 0, r.Bits,
                                                           r.ByteLen, r.DataType, raw, r.IsSigned, r.IsSourceIdentifier,
                                                           flags, r.Kind, ExtData, c.Reader, c.Writer);
      if (unsignedField) {
        unsignedField->KeepsTopCodes = r.KeepsTopCodes;
        field = std::move(unsignedField);
      } else if (r.Class == TN2kFieldClass::Date)
        field = std::make_shared<TN2kPGNDateField>(r.FieldIndex, r.Description, r.FriendlyName, 0, 0, r.Bits, r.ByteLen,
                                                   r.DataType, raw, r.IsSigned, r.IsSourceIdentifier, flags, r.Kind,
                                                   ExtData, c.Reader, c.Writer);
      else
        field = std::make_shared<TN2kPGNHexField>(r.FieldIndex, r.Description, r.FriendlyName, 0, 0, r.Bits, r.ByteLen,
                                                  r.DataType, raw, r.IsSigned, r.IsSourceIdentifier, flags, r.Kind,
                                                  ExtData, c.Reader, c.Writer, r.IsReversePrint);
      break;
    }
    case TN2kFieldClass::NAME:
      // This constructor takes no reader or writer, so a codec named in the row would have no
      // effect; it is refused instead of being dropped silently.
      if (r.Codec != TN2kCodec::None) mismatch();
      field = std::make_shared<TN2kPGNNAMEField>(r.FieldIndex, r.Description, r.FriendlyName, 0, 0, r.Bits, r.ByteLen,
                                                 r.DataType, raw, r.IsSigned, r.IsSourceIdentifier, flags, r.Kind,
                                                 ExtData, r.IsReversePrint);
      break;
    case TN2kFieldClass::Double:
    case TN2kFieldClass::DoubleOffset: {
      TDoubleCodec c;
      if (!FindDoubleCodec(r.Codec, c)) mismatch();
      // Both constructors take Resolution where the integer classes take Kind, so the row's Kind
      // is not passed on. AddOffset is used only by DoubleOffset.
      if (r.Class == TN2kFieldClass::Double)
        field = std::make_shared<TN2kPGNDoubleField>(r.FieldIndex, r.Description, r.FriendlyName, 0, 0, r.Bits,
                                                     r.ByteLen, r.DataType, raw, r.IsSigned, r.IsSourceIdentifier,
                                                     flags, r.Resolution, ExtData, c.Reader, c.Writer, r.PreferredUnit);
      else
        field = std::make_shared<TN2kPGNDoubleOffsetField>(
            r.FieldIndex, r.Description, r.FriendlyName, 0, 0, r.Bits, r.ByteLen, r.DataType, raw, r.IsSigned,
            r.IsSourceIdentifier, flags, r.Resolution, ExtData, c.Reader, c.Writer, r.AddOffset, r.PreferredUnit);
      break;
    }
    case TN2kFieldClass::Str: {
      // One of the two text readers must be chosen, since any other codec throws before the null
      // pointer could reach the constructor. The writer is passed as nullptr.
      TBufStrReader reader = nullptr;
      if (r.Codec == TN2kCodec::FixedStr)
        reader = ReadBufFixedStr;
      else if (r.Codec == TN2kCodec::VarStr)
        reader = ReadBufVarStr;
      else
        mismatch();
      field = std::make_shared<TN2kPGNStrField>(r.FieldIndex, r.Description, r.FriendlyName, 0, 0, r.Bits, r.ByteLen,
                                                r.DataType, raw, r.IsSigned, r.IsSourceIdentifier, flags, r.Kind,
                                                ExtData, reader, nullptr);
      break;
    }
  }
  // Done last, so only a fully built object gets a name. The map and the caller share the same
  // object.
  if (r.ShareName) AddNamedField(r.ShareName, field);
  return field;
}

// emplace leaves an existing entry untouched and reports it through second, so a repeated name
// throws and the first object stays in place.
void TPGNTableBuilder::AddNamedField(const std::string& Name, std::shared_ptr<const TN2kPGNField> Field) {
  if (!FNamedFields.emplace(Name, std::move(Field)).second)
    throw EPGNDefinitionError("Shared field \"" + Name + "\" entered twice");
}

// An unknown name gives nullptr rather than an exception; Build turns that into an error naming
// the PGN.
std::shared_ptr<const TN2kPGNField> TPGNTableBuilder::NamedField(const std::string& Name) const {
  const auto it = FNamedFields.find(Name);
  return it == FNamedFields.end() ? nullptr : it->second;
}

std::unique_ptr<TPGNHeader> TPGNTableBuilder::Build(const TPGNRow& Row) {
  auto header = std::make_unique<TPGNHeader>(Row.PGN, Row.Description, Row.FriendlyName, Row.DefFieldFriendlyName,
                                             Row.Priority, Row.DefaultPeriod, Row.DataLength,
                                             static_cast<uint16_t>(Row.FieldRows.size()), Row.ProprietaryFilter);
  for (const TPGNFieldRow& fieldRow : Row.FieldRows) {
    std::shared_ptr<const TN2kPGNField> field;
    // A shared row contributes nothing but its name. Number, bits, flags and the rest come from
    // the row that created the object.
    if (fieldRow.SharedName) {
      field = NamedField(fieldRow.SharedName);
      if (!field)
        throw EPGNDefinitionError(std::string("Unknown shared field \"") + fieldRow.SharedName + "\" for PGN " +
                                  std::to_string(Row.PGN));
    } else {
      field = CreateField(fieldRow, Row.PGN);
    }
    header->AddField(std::move(field));
  }
  header->RepeatingCountField = Row.RepeatingCountField;
  header->FirstRepeatingField = Row.FirstRepeatingField;
  header->RepeatedFieldCount = Row.RepeatedFieldCount;
  header->HideFromList = Row.HideFromList;
  // Comes last because the group sizes depend on the fields added and the group settings assigned
  // above.
  header->DeriveGroupSizes();
  return header;
}

// Ownership of the new definition passes to the database; the caller gets a plain pointer that it
// must not delete.
const TPGNHeader* TPGNTableBuilder::Register(const TPGNRow& Row) {
  return RegisterPGNHeader(Build(Row));
}

const TPGNHeader* TPGNTableBuilder::Keep(const TPGNRow& Row) {
  return KeepPGNHeader(Build(Row));
}

}  // namespace tidewell
