/*
 * Reads extra enumeration tables, manufacturer codes and PGN definitions from a JSON file and adds
 * them to the registries the program already uses. LoadUserDefinitions parses the file and runs
 * three passes over the same root: enumerations first, because a field looks up its table by name
 * when it is created, then manufacturers, then PGNs. Each PGN object becomes a header whose fields
 * are built one after another, with the running bit position helping to choose each field's codec.
 * Tables and keys that were added are remembered in two process-wide lists, from which
 * UnloadUserDefinitions takes them out again. Bad entries are logged or skipped, and the load goes
 * on with the next one.
 */
#include "definitions/user_definitions.h"

#include <fcntl.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <map>
#include <system_error>
#include <vector>

#include "definitions/n2k_enum_tables.h"
#include "definitions/pgn_database.h"
#include "definitions/pgn_rows.h"
#include "foundation/data_types.h"
#include "messages/n2k_field_coding.h"
#include "messages/text_file_reader.h"
#include "platform/file_replace.h"

namespace tidewell {

namespace {

// Tables the file adds live until the process ends, like the compiled-in ones.
std::vector<TN2kEnumDescriptions*>& UserTables() {
  // Held through a pointer that is not deleted, so no destructor runs on the list at exit and the
  // tables stay reachable until the very end.
  static auto* tables = new std::vector<TN2kEnumDescriptions*>();
  return *tables;
}

// The keys of the PGN definitions the file added, for UnloadUserDefinitions.
std::vector<PGN64>& UserKeys() {
  // A key enters this list only after its definition has been registered from the file, so
  // unloading leaves alone a definition that was there before.
  static auto* keys = new std::vector<PGN64>();
  return *keys;
}

// Serves both directions: StrToFieldType looks a word up, FieldTypeWord searches for the word of a
// type. Lookup is exact and case-sensitive, so "SID" matches and "sid" does not.
const std::map<std::string, TFieldTypes, std::less<>>& FieldTypeNames() {
  static const std::map<std::string, TFieldTypes, std::less<>> kNames = {
      {"reserved", FT_Reserved},
      {"instance", FT_Instance},
      {"SID", FT_SID},
      {"int", FT_Int},
      {"real", FT_Real},
      {"float", FT_Float},
      {"double", FT_Double},
      {"variable string", FT_VariableString},
      {"fixed string", FT_FixedString},
      {"bits", FT_BitField},
      {"enum", FT_Enum},
  };
  return kNames;
}

// Scans the map by value, which works because each type appears there once. The pointer stays
// valid after return, since it points into the static map.
const char* FieldTypeWord(TFieldTypes type) {
  for (const auto& [word, value] : FieldTypeNames())
    if (value == type) return word.c_str();
  return "";
}

// Replaces the first "%d" by plain text substitution, not printf formatting, so a 64-bit value is
// fine and a pattern without "%d" comes back unchanged.
std::string Numbered(const char* pattern, int64_t value) {
  std::string text(pattern);
  const size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
  return text;
}

void Write(const TDefinitionsLog& Log, const std::string& Text) {
  if (Log) Log(Text);
}

// The codec of a field of Bytes bytes, TN2kCodec::None where there is none.
TN2kCodec UnsignedCodec(int bytes) {
  switch (bytes) {
    case 1:
      return TN2kCodec::UInt8;
    case 2:
      return TN2kCodec::UInt16;
    case 3:
      return TN2kCodec::UInt24;
    case 4:
      return TN2kCodec::UInt32;
    default:
      return TN2kCodec::None;
  }
}

// Plain signed integers have codecs for one and two bytes only. A wider signed field gets None
// here and is refused by CreateUserField; declared as "real" it can use the signed codecs of
// ScaledCodec instead.
TN2kCodec SignedCodec(int bytes) {
  switch (bytes) {
    case 1:
      return TN2kCodec::Int8;
    case 2:
      return TN2kCodec::Int16;
    default:
      return TN2kCodec::None;
  }
}

// Sizes of 5 to 7 bytes have no scaled codec, and 8 bytes has one only when signed, so an unsigned
// 64-bit "real" field ends up refused.
TN2kCodec ScaledCodec(int bytes, bool isSigned) {
  switch (bytes) {
    case 1:
      return isSigned ? TN2kCodec::DoubleInt8 : TN2kCodec::DoubleUInt8;
    case 2:
      return isSigned ? TN2kCodec::DoubleInt16 : TN2kCodec::DoubleUInt16;
    case 3:
      return isSigned ? TN2kCodec::DoubleInt24 : TN2kCodec::DoubleUInt24;
    case 4:
      return isSigned ? TN2kCodec::DoubleInt32 : TN2kCodec::DoubleUInt32;
    case 8:
      return isSigned ? TN2kCodec::DoubleInt64 : TN2kCodec::None;
    default:
      return TN2kCodec::None;
  }
}

// A field named by one of these descriptions is an enumeration over a fixed table whatever its type says.
struct TFixedTable {
  const char* Description;
  // Address of the global table pointer rather than its value: the array can be constexpr, and the
  // table is read when a field is created.
  TN2kEnumDescriptions* const* Table;
  bool SourceIdentifier;
};
constexpr TFixedTable kFixedTables[] = {
    {"manufacturer code", &ManufacturerCodes, false},
    {"industry code", &IndustryGroups, false},
    {"temperature source", &TemperatureSources, true},
    {"pressure source", &PressureSources, true},
};

}  // namespace

// Puts the log beside the definitions file with the extension dropped: "data/user.json" gives
// "data/user_log.txt".
std::filesystem::path DefinitionsLogFileName(const std::filesystem::path& FileName) {
  std::filesystem::path log = FileName;
  log.replace_extension();
  log += "_log.txt";
  return log;
}

// Opens, appends and closes for each line, so no descriptor is held between messages. Throws
// std::system_error on failure; when called through the default log of LoadUserDefinitions, that
// exception ends the load.
void AppendDefinitionsLogLine(const std::filesystem::path& LogFile, const std::string& Text) {
  const int fd = ::open(LogFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot open " + LogFile.string());
  const std::string line = Text + "\r\n";
  size_t done = 0;
  // write may accept fewer bytes than asked, so the loop continues from the first unwritten byte
  // and retries when a signal interrupts it.
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved first because close may overwrite it before the exception is built.
      const int err = errno;
      ::close(fd);
      throw std::system_error(err, std::generic_category(), "Cannot write " + LogFile.string());
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "Cannot write " + LogFile.string());
}

void LoadUserDefinitions(const std::string& FileName, const TDefinitionsLog& Log) {
  std::error_code ec;
  // A missing file, or a path that is not a regular file, simply means there are no user
  // definitions: nothing is logged. The error_code overload keeps the check from throwing.
  if (!std::filesystem::is_regular_file(FileName, ec)) return;
  TDefinitionsLog log = Log;
  if (!log) {
    const std::filesystem::path logFile = DefinitionsLogFileName(FileName);
    // The path is captured by value, so the stored function does not depend on the local variable
    // of this block.
    log = [logFile](const std::string& Text) { AppendDefinitionsLogLine(logFile, Text); };
  }
  try {
    std::string bytes;
    if (!ReadWholeFile(FileName, bytes)) return;
    TJSONValue root;
    try {
      root = TJSONValue::parse(DecodeTextBytes(bytes));
    } catch (const TJSONValue::exception&) {
      // Text that does not parse becomes null, so it takes the same path as valid JSON whose root
      // is not an object, and both give one message.
      root = nullptr;
    }
    if (!root.is_object()) {
      log("Failed to parse file:" + FileName);
      return;
    }
    // This must come before LoadUserPGNs: fields resolve their table name at creation, and a table
    // added later would leave them with a null table.
    LoadUserEnumDescriptions(root, log);
    LoadUserManufacturers(root, log);
    LoadUserPGNs(root, log);
  } catch (...) {
    // A file that cannot be read or a failure while adding ends the load; what was added stays.
  }
}

void UnloadUserDefinitions() {
  // Definitions first: their fields may name the tables.
  for (const PGN64 key : UserKeys()) UnregisterPGNHeader(key);
  // Emptying both lists makes a second unload harmless and lets a later load start afresh.
  UserKeys().clear();
  for (TN2kEnumDescriptions* table : UserTables()) delete table;
  UserTables().clear();
}

void LoadUserEnumDescriptions(const TJSONValue& Root, const TDefinitionsLog& Log) {
  const TJSONValue* list = GetJSONArray(&Root, "EnumDescriptions");
  if (!list) return;
  for (const TJSONValue& element : *list) {
    if (!element.is_object()) continue;
    const std::string name = GetJSONStr(&element, "Name", "");
    if (name.empty()) {
      Write(Log, "Empty enum name");
      continue;
    }
    // The first table of a name wins, whether it was registered earlier or came from an earlier
    // element of this file.
    if (N2kEnumDescriptionsByName().count(name)) {
      Write(Log, name + " already added");
      continue;
    }
    const TJSONValue* values = GetJSONArray(&element, "Values");
    if (!values) {
      Write(Log, name + ", enumeration values array is missing");
      continue;
    }
    // Named at once: a table that fails below is destroyed, and leaves the registry with it.
    auto table = std::make_unique<TN2kEnumDescriptions>(name);
    const int unavailable = GetJSONInt(&element, "Unavailable", -1);
    const int error = GetJSONInt(&element, "Error", -1);
    try {
      // The default of -1 means the key is absent, and 0 is ignored as well, whereas "Error"
      // accepts 0. If both keys hold the same code, only "NA" is added, as a second entry for one
      // value would count as a duplicate and discard the table.
      if (unavailable > 0) table->Add(static_cast<uint64_t>(int64_t{unavailable}), "NA");
      if (error >= 0 && error != unavailable) table->Add(static_cast<uint64_t>(int64_t{error}), "Error");
      for (const TJSONValue& row : *values) {
        if (!row.is_object()) continue;
        // Negative values are held sign-extended.
        const auto value = static_cast<uint64_t>(int64_t{GetJSONInt(&row, "Value", 0)});
        table->Add(value, GetJSONStr(&row, "Description", ""));
      }
    } catch (const EN2kEnumDuplicate&) {
      Write(Log, "Exception on adding values for enumeration " + name + ". Possibly duplicate value");
      continue;
    }
    // Ownership passes to the list only once all values are in; until then the unique_ptr destroys
    // a table that failed.
    UserTables().push_back(table.release());
  }
}

void LoadUserManufacturers(const TJSONValue& Root, const TDefinitionsLog&) {
  const TJSONValue* list = GetJSONArray(&Root, "Manufacturers");
  if (!list || !ManufacturerCodes) return;
  for (const TJSONValue& element : *list) {
    if (!element.is_object()) continue;
    const int code = GetJSONInt(&element, "MfgCode", -1);
    // Skips elements without a usable code. Zero is left out too, matching LoadUserPGN, where
    // MfgCode 0 means no manufacturer.
    if (code <= 0) continue;
    ManufacturerCodes->AddIfMissing(static_cast<uint64_t>(code), GetJSONStr(&element, "Description", "unknown"));
  }
}

void LoadUserPGNs(const TJSONValue& Root, const TDefinitionsLog& Log) {
  const TJSONValue* list = GetJSONArray(&Root, "PGNs");
  if (!list) return;
  for (const TJSONValue& element : *list)
    if (element.is_object()) LoadUserPGN(element, Log);
}

void LoadUserPGN(const TJSONValue& Obj, const TDefinitionsLog& Log) {
  const int pgn = GetJSONInt(&Obj, "PGN", 0);
  // An absent or zero PGN is dropped silently, while a negative one is reported below.
  if (pgn == 0) return;
  if (pgn < 0) {
    Write(Log, Numbered("PGN %d is not a PGN. Definition is skipped.", pgn));
    return;
  }
  // The code shares 16 bits with the proprietary marker 0x9800: past 11 bits it would change the key's meaning.
  const int mfgCode = GetJSONInt(&Obj, "MfgCode", 0);
  if (mfgCode < 0 || mfgCode > 2047) {
    Write(Log, "MfgCode " + std::to_string(mfgCode) + " of PGN " + std::to_string(pgn) +
                   " is out of range 0 to 2047. Definition is skipped.");
    return;
  }
  // Code 100 gives 0x9864 and the largest, 2047, gives 0x9FFF; 2048 would carry into 0xA000.
  // Without a manufacturer the filter is 0, so the key equals the PGN itself.
  const uint16_t filter = mfgCode == 0 ? 0 : static_cast<uint16_t>(0x9800 + mfgCode);
  const PGN64 key = static_cast<uint32_t>(pgn) | (PGN64{filter} << 32);

  // A missing period means 2000, while an explicit 0 is turned into the not-available value.
  const int period = GetJSONInt(&Obj, "DefaultPeriod", 2000);
  auto definition =
      std::make_unique<TPGNHeader>(static_cast<uint32_t>(pgn), GetJSONStr(&Obj, "Description", "unknown"),
                                   GetJSONStr(&Obj, "FriendlyDescription", ""), std::string(),
                                   static_cast<uint8_t>(GetJSONInt(&Obj, "Priority", 7) & 0xFF),
                                   period == 0 ? N2kUInt32NA : static_cast<uint32_t>(period), 0, 0, filter);
  // Field numbers count from 1. Absent, negative or too large values all become NoField, so the
  // narrowing to 16 bits cannot wrap onto another field.
  const auto fieldNumber = [&](const char* name) {
    const int v = GetJSONInt(&Obj, name, 0);
    return v < 1 || v >= TPGNHeader::NoField ? TPGNHeader::NoField : static_cast<uint16_t>(v);
  };
  definition->FirstRepeatingField = fieldNumber("FirstRepeatingField");
  definition->RepeatingCountField = fieldNumber("RepeatingCountField");
  LoadUserPGNFields(Obj, *definition, Log);
  // An existing definition with this key is kept and the new one is discarded without a message.
  // The fields have been built by then, so their own errors are still logged.
  if (PGNDatabase().count(key)) return;
  RegisterPGNHeader(std::move(definition));
  UserKeys().push_back(key);
}

// Adds fields in file order until one cannot be created. Stopping there is necessary because the
// start of each later field depends on the lengths before it; the fields already added stay, and
// the caller still registers the definition.
void LoadUserPGNFields(const TJSONValue& Obj, TPGNHeader& Definition, const TDefinitionsLog& Log) {
  const TJSONValue* fields = GetJSONArray(&Obj, "Fields");
  if (!fields) return;
  uint32_t fieldIndex = 1;
  uint32_t offset = 0;
  bool variable = false;
  // Where the next field starts, counted from the start or from the end of the last variable-length field (which
  // always ends on a byte): its bit within a byte chooses the field's codec.
  uint32_t position = 0;
  for (const TJSONValue& element : *fields) {
    if (!element.is_object()) continue;
    std::shared_ptr<const TN2kPGNField> field;
    // When the index reaches NoField the pointer stays null, so too many fields end the loop in
    // the same way as a field that cannot be created.
    if (fieldIndex < TPGNHeader::NoField)
      field = CreateUserField(element, static_cast<uint16_t>(fieldIndex), position, Definition.PGN, Log);
    if (!field) {
      Write(Log, Numbered("Field (%d) could not be created. Rest fields will be passed.", fieldIndex));
      return;
    }
    // DataLength covers the fixed part before the first variable-length field and is frozen from
    // then on. Fields of 4 and 8 bits give 1 byte, then (12 + 7) / 8 = 2.
    if (!variable && field->BitLength > 0) {
      offset += field->BitLength;
      Definition.DataLength = static_cast<uint16_t>(std::min<uint32_t>((offset + 7) / 8, 0xFFFF));
    } else {
      offset = 0;
      variable = true;
    }
    position = field->BitLength > 0 ? position + field->BitLength : 0;
    Definition.AddField(field);
    ++fieldIndex;
  }
}

std::shared_ptr<const TN2kPGNField> CreateUserField(const TJSONValue& Obj, uint16_t FieldIndex, uint32_t BitOffset,
                                                    uint32_t PGN, const TDefinitionsLog& Log) {
  // Computed in 64 bits because a large ByteLength times 8 can overflow int. Such a product
  // becomes -1 below, which the range check rejects. BitLength, when present, takes precedence
  // over ByteLength.
  const int64_t byteBits = int64_t{GetJSONInt(&Obj, "ByteLength", 0)} * 8;
  const int64_t bits =
      GetJSONInt(&Obj, "BitLength", byteBits > INT32_MAX || byteBits < INT32_MIN ? -1 : static_cast<int>(byteBits));
  if (bits == 0) {
    Write(Log, Numbered("BitLength or ByteLength must be defined for field (%d).", FieldIndex));
    return nullptr;
  }
  if (bits < 0 || bits > MaxUserFieldBits) {
    Write(Log, "BitLength " + std::to_string(bits) + " of field (" + std::to_string(FieldIndex) +
                   ") is out of range 1 to " + std::to_string(MaxUserFieldBits) + ".");
    return nullptr;
  }
  const std::string description = GetJSONStr(&Obj, "Description", "");
  const std::string typeText = GetJSONStr(&Obj, "Type", "");
  const bool isSigned = GetJSONBool(&Obj, "Signed", false);
  const TDataTypes dataType = StrToDataType(GetJSONStr(&Obj, "DataType", ""), DT_Number);
  // An element with a single key, such as only "BitLength": 6, is taken as padding and becomes
  // reserved; with more keys but no type it becomes an integer.
  TFieldTypes type = StrToFieldType(typeText, Obj.size() == 1 ? FT_Reserved : FT_Int, Log);

  const TN2kEnumDescriptions* table = nullptr;
  bool sourceIdentifier = false;
  bool fixedTable = false;
  for (const TFixedTable& fixed : kFixedTables) {
    if (description != fixed.Description) continue;
    table = *fixed.Table;
    sourceIdentifier = fixed.SourceIdentifier;
    fixedTable = true;
    type = FT_Enum;
  }

  const int bytes = static_cast<int>((bits + 7) / 8);
  // A whole-byte integer field that starts inside a byte takes the codec one byte wider: a codec of the field's
  // own width reads and writes whole bytes from the field's first byte and would miss its bits. Narrower than
  // the codec, the field is cut out at its bit and its neighbours' bits are kept.
  const uint32_t bitInByte = BitOffset % 8;
  // An 8-bit integer starting at bit 4 gets the 2-byte codec, while a 5-bit one at bit 3 keeps the
  // 1-byte codec. A signed 16-bit field starting inside a byte would need 3 bytes, for which
  // SignedCodec has none, so it is refused.
  const int codecBytes = bitInByte != 0 && bits == bytes * 8 ? bytes + 1 : bytes;
  TPGNFieldRow row;
  row.FieldIndex = FieldIndex;
  row.Bits = static_cast<uint16_t>(bits);
  row.Flags = "V--";
  row.DataType = dataType;
  row.IsSourceIdentifier = sourceIdentifier;
  std::string name = description;
  // Shared setup for the unsigned kinds. It overwrites the data type from the file with kindType,
  // and the default name applies only when the description is empty.
  const auto unsignedInteger = [&](uint8_t kind, TDataTypes kindType, const char* defaultName) {
    row.Class = TN2kFieldClass::UInt;
    row.Codec = UnsignedCodec(codecBytes);
    row.Kind = kind;
    row.DataType = kindType;
    if (name.empty() && defaultName) name = defaultName;
  };
  switch (type) {
    case FT_Reserved:
      unsignedInteger(N2kKindReserved, DT_Undefined, "reserved");
      break;
    case FT_Instance:
      unsignedInteger(N2kKindInstance, DT_Undefined, "Instance");
      row.IsSourceIdentifier = true;
      break;
    case FT_SID:
      unsignedInteger(N2kKindSID, DT_Undefined, "SID");
      break;
    case FT_Int:
      row.Class = isSigned ? TN2kFieldClass::Int : TN2kFieldClass::UInt;
      row.Codec = isSigned ? SignedCodec(codecBytes) : UnsignedCodec(codecBytes);
      row.Kind = N2kKindNumber;
      row.IsSigned = isSigned;
      break;
    case FT_Real:
      row.Class = TN2kFieldClass::Double;
      row.Codec = ScaledCodec(bytes, isSigned);
      row.Resolution = GetJSONFloat(&Obj, "Resolution", 1);
      row.IsSigned = isSigned;
      break;
    case FT_Float:
    case FT_Double:
      // No message is written here; the caller logs that the field could not be created and stops.
      if (bytes != (type == FT_Float ? 4 : 8)) return nullptr;
      row.Class = TN2kFieldClass::Double;
      row.Codec = type == FT_Float ? TN2kCodec::Float32 : TN2kCodec::Float64;
      row.IsSigned = true;
      break;
    case FT_VariableString:
    case FT_FixedString:
      row.Class = TN2kFieldClass::Str;
      row.Codec = type == FT_VariableString ? TN2kCodec::VarStr : TN2kCodec::FixedStr;
      row.Kind = type == FT_VariableString ? N2kKindVarText : N2kKindFixedText;
      row.DataType = DT_Text;
      row.Bits = 0;
      row.ByteLen = type == FT_VariableString ? 0 : static_cast<uint16_t>(bytes);
      break;
    case FT_BitField:
    case FT_Enum:
      unsignedInteger(type == FT_Enum ? N2kKindEnum : N2kKindBitField, dataType, nullptr);
      // A table chosen by description takes priority over one named in the type text. An unknown
      // table name leaves a null pointer, and the field is still created.
      if (!fixedTable) table = FindTypeEnumDescriptions(typeText);
      break;
  }
  // The user's layout holds back no codes below the not-available one: a flag, a listed key or a number up to
  // all ones less one is written as given.
  row.KeepsTopCodes = false;
  // A single bit has no room for a not-available code: both codes are values (a flag that is set), so it is
  // read raw.
  if (row.Class == TN2kFieldClass::UInt && row.Bits == 1) row.Codec = TN2kCodec::Enum8;
  if (row.Class != TN2kFieldClass::Str && row.Codec == TN2kCodec::None) {
    // No reader or writer handles this size: refused rather than read wrongly.
    Write(Log, "Field (" + std::to_string(FieldIndex) + ") of type \"" + FieldTypeWord(type) + "\"" +
                   (row.IsSigned ? " (signed)" : "") + " with " + std::to_string(bytes) +
                   (bytes == 1 ? " byte" : " bytes") +
                   (codecBytes != bytes ? " from bit " + std::to_string(bitInByte) + " of a byte" : "") +
                   " cannot be read or written.");
    return nullptr;
  }
  if (name.empty()) name = "undefined";
  // Borrows the buffer of name, which must therefore not change or go out of scope before
  // CreateField has run.
  row.Description = name.c_str();
  TPGNTableBuilder builder;
  return builder.CreateField(row, PGN, TN2kExtData(table));
}

// Prefixes are tested before the map because these types may carry a table name after the word, as
// in "enum Foo", which an exact lookup would miss. Unknown text is logged and falls back to the
// default; empty text does so silently.
TFieldTypes StrToFieldType(const std::string& Text, TFieldTypes Default, const TDefinitionsLog& Log) {
  if (Text.empty()) return Default;
  if (Text.rfind("enum", 0) == 0) return FT_Enum;
  if (Text.rfind("bits", 0) == 0) return FT_BitField;
  const auto& names = FieldTypeNames();
  const auto it = names.find(Text);
  if (it != names.end()) return it->second;
  Write(Log, "Unknown field type \"" + Text + "\". Using default");
  return Default;
}

// Takes the second word of the type text as the table name: "enum Foo" and "enum Foo extra" both
// look up "Foo". Without a blank the whole text is the name. Two blanks in a row give an empty
// name.
const TN2kEnumDescriptions* FindTypeEnumDescriptions(const std::string& Text) {
  const size_t blank = Text.find(' ');
  if (blank == std::string::npos) return FindEnumDescriptions(Text);
  const size_t next = Text.find(' ', blank + 1);
  return FindEnumDescriptions(Text.substr(blank + 1, next == std::string::npos ? std::string::npos : next - blank - 1));
}

// Returns a pointer that the registry's table owns, or null if the name is not registered. For
// user tables it is valid only until UnloadUserDefinitions deletes them.
const TN2kEnumDescriptions* FindEnumDescriptions(const std::string& Name) {
  const TN2kEnumDescriptionsMap& named = N2kEnumDescriptionsByName();
  const auto it = named.find(Name);
  return it == named.end() ? nullptr : it->second;
}

}  // namespace tidewell
