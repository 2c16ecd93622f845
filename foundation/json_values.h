#pragma once

// Forgiving accessors for single members of JSON objects (nlohmann::ordered_json, which keeps the members'
// order as written). A null pointer is accepted everywhere and nothing raises: a missing or malformed member
// gives the caller's default. Members are looked up by exact name in the one object given. Numbers are
// written and read with '.' whatever the user's locale; the text "NA" stands for "not available" in the
// float and object-integer readers.

// Only the declarations: the full JSON header is heavy, and most users of these helpers never touch a
// member themselves. Code that does includes <nlohmann/json.hpp>.
#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell {

using TJSONValue = nlohmann::ordered_json;

// The member's value as text: a string's content, a number's text with '.', true, false or null as those
// words. The default when the object is null, not an object, has no such member, or the member is an
// array or an object.
std::string GetJSONStr(const TJSONValue* object, std::string_view name, std::string_view def);
// GetJSONStr as a decimal integer ("7" and 7 read 7; 7.5 gives the default).
int GetJSONInt(const TJSONValue* object, std::string_view name, int def);
// true and false; also the strings "true"/"false" (any case), "1"/"0" and the numbers 1 and 0. Anything
// else gives the default.
bool GetJSONBool(const TJSONValue* object, std::string_view name, bool def);
// A number (or a number's text); the default when absent, "NA" or not a number.
double GetJSONFloat(const TJSONValue* object, std::string_view name, double def);

// A string member keeps its position and changes its content; a member of another kind is removed and a
// string member appended; a missing member is appended. A null value becomes an empty object first; a value
// of any other kind is left alone.
void SetJSONStr(TJSONValue* object, std::string_view name, std::string_view value);
// Removes a member of that name and appends a number member.
void SetJSONNumber(TJSONValue* object, std::string_view name, double value);

// The member when it is an array, else null; the object keeps it.
const TJSONValue* GetJSONArray(const TJSONValue* object, std::string_view name);
TJSONValue* GetJSONArray(TJSONValue* object, std::string_view name);

// GetJSONStr inside the object member objectName; the default when that member is missing or not an object.
std::string GetJSONObjectStr(const TJSONValue* object, std::string_view objectName, std::string_view name,
                             std::string_view def);
int GetJSONObjectInt(const TJSONValue* object, std::string_view objectName, std::string_view name, int def);

// The whole file read as UTF-8 (a byte-order mark is allowed) and parsed; nothing when the file is missing,
// cannot be read or does not parse.
std::optional<TJSONValue> LoadJSONFile(const std::filesystem::path& fileName);

}  // namespace tidewell
