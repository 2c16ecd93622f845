#pragma once

// The user definitions file ("UserDefinitions.json"): enumeration tables, manufacturer names and PGN definitions
// that extend the compiled-in ones. The loader only adds: whatever is defined already (compiled in, or earlier in
// the same file) wins. Problems are not shown; each is written as one line to the log beside the file (the same
// name with its extension replaced by "_log.txt"), which grows across runs.
//
// The load runs once, on the main thread at start-up, after the compiled-in tables exist and before any other
// thread reads the database.

#include <filesystem>
#include <functional>
#include <string>

#include "definitions/pgn_header.h"
#include "foundation/json_values.h"

namespace tidewell {

// Receives each problem line, word for word.
using TDefinitionsLog = std::function<void(const std::string& Text)>;

// The name the program loads at start-up, relative to the current folder.
inline constexpr const char* DefaultUserDefinitionsFile = "UserDefinitions.json";

// FileName with its extension replaced by "_log.txt" ("UserDefinitions.json" -> "UserDefinitions_log.txt").
std::filesystem::path DefinitionsLogFileName(const std::filesystem::path& FileName);
// Appends Text and CR LF as one line to LogFile, creating it when missing. Raises std::system_error when the
// file cannot be opened or written.
void AppendDefinitionsLogLine(const std::filesystem::path& LogFile, const std::string& Text);

// The whole load; nothing happens when the file does not exist. Without Log the lines go to
// DefinitionsLogFileName(FileName). The file is UTF-8 unless a byte-order mark says otherwise; the sections
// "EnumDescriptions", "Manufacturers" and "PGNs" are read in this order. An error while reading or adding ends the
// load; what was added before stays.
void LoadUserDefinitions(const std::string& FileName, const TDefinitionsLog& Log = {});
// Removes the PGN definitions and enumeration tables every load so far added (manufacturer names stay), for a
// process that loads many files in turn on one thread while no message points to their definitions.
void UnloadUserDefinitions();

// One section each of the root object.
void LoadUserEnumDescriptions(const TJSONValue& Root, const TDefinitionsLog& Log);
void LoadUserManufacturers(const TJSONValue& Root, const TDefinitionsLog& Log);
void LoadUserPGNs(const TJSONValue& Root, const TDefinitionsLog& Log);
// One element of "PGNs": registered unless its key exists (then discarded).
void LoadUserPGN(const TJSONValue& Obj, const TDefinitionsLog& Log);
// Its "Fields", added to Definition until one cannot be created.
void LoadUserPGNFields(const TJSONValue& Obj, TPGNHeader& Definition, const TDefinitionsLog& Log);
// One field object, or nullptr (logged) for a field without length, of a length no message holds, or of a size
// no codec reads. BitOffset is where the field starts (its bit within a byte chooses the codec).
std::shared_ptr<const TN2kPGNField> CreateUserField(const TJSONValue& Obj, uint16_t FieldIndex, uint32_t BitOffset,
                                                    uint32_t PGN, const TDefinitionsLog& Log);

// The field type words.
enum TFieldTypes : uint8_t {
  FT_Reserved,
  FT_Instance,
  FT_SID,
  FT_Int,
  FT_Real,
  FT_Float,
  FT_Double,
  FT_VariableString,
  FT_FixedString,
  FT_BitField,
  FT_Enum,
};

// The type of a type word: Default for an empty text; FT_Enum for a text beginning with "enum", FT_BitField for
// one beginning with "bits"; else the exact word ("reserved", "instance", "SID", "int", "real", "float",
// "double", "variable string", "fixed string"). An unknown word is logged and gives Default.
TFieldTypes StrToFieldType(const std::string& Text, TFieldTypes Default, const TDefinitionsLog& Log);
// The enumeration a type text names: the word after the first single space ("enum MyTable"), or the whole text.
const TN2kEnumDescriptions* FindTypeEnumDescriptions(const std::string& Text);
// The table registered under Name by the user definitions, or nullptr.
const TN2kEnumDescriptions* FindEnumDescriptions(const std::string& Name);

// The longest field a message can hold: 1785 bytes, the most the transport protocol carries.
inline constexpr int32_t MaxUserFieldBits = 1785 * 8;

}  // namespace tidewell
