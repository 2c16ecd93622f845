/*
 * Reads and writes single members of a JSON object and loads whole documents from disk. Readers
 * look the name up through Member, which folds a null pointer, a value that is no object and an
 * absent name into one null result. The integer and float readers take the text from GetJSONStr
 * and parse that, so a number and its quoted text take the same path. Writers first pass through
 * Writable, then edit the caller's value in place.
 */
#include "foundation/json_values.h"

#include <nlohmann/json.hpp>

#include "foundation/number_helpers.h"
#include "foundation/number_text.h"

#include <fstream>
#include <limits>
#include <iterator>

namespace tidewell {

namespace {

// The result points into the object, without a copy. ordered_json keeps its members in a vector,
// so adding or removing a member can leave such a pointer dangling.
const TJSONValue* Member(const TJSONValue* object, std::string_view name) {
  if (object == nullptr || !object->is_object()) return nullptr;
  const auto it = object->find(name);
  return it == object->end() ? nullptr : &*it;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The object itself when it can take members (a null value becomes an empty object), else null.
TJSONValue* Writable(TJSONValue* object) {
  if (object == nullptr) return nullptr;
  if (object->is_null()) *object = TJSONValue::object();
  return object->is_object() ? object : nullptr;
}

// The number's text with "." as decimal separator, in as few significant digits (15 at least) as read back as
// the same double.
std::string ShortestDotText(double v) {
  std::string text;
  // Seventeen digits are enough for any finite double, so the loop ends with an exact text: 0.1
  // stops at 15, while 0.1 + 0.2 needs all 17. The NaN default never equals v, so a text that
  // fails to parse cannot end the loop early.
  for (int precision = 15; precision <= 17; ++precision) {
    text = FormatGeneral(v, DotFormatSettings(), precision);
    if (DotStrToFloatDef(text, std::numeric_limits<double>::quiet_NaN()) == v) break;
  }
  return text;
}

}  // namespace

std::string GetJSONStr(const TJSONValue* object, std::string_view name, std::string_view def) {
  const TJSONValue* m = Member(object, name);
  if (m == nullptr) return std::string(def);
  switch (m->type()) {
    case TJSONValue::value_t::string:
      return m->get_ref<const std::string&>();
    case TJSONValue::value_t::number_integer:
      return FormatInt(m->get<int64_t>());
    // The parser stores non-negative integers as unsigned; a separate case keeps values above the
    // int64_t maximum intact.
    case TJSONValue::value_t::number_unsigned:
      return std::to_string(m->get<uint64_t>());
    case TJSONValue::value_t::number_float:
      // A stored 59.123456789012344 keeps its last digits.
      return ShortestDotText(m->get<double>());
    case TJSONValue::value_t::boolean:
      return m->get<bool>() ? "true" : "false";
    case TJSONValue::value_t::null:
      return "null";
    default:
      return std::string(def);
  }
}

int GetJSONInt(const TJSONValue* object, std::string_view name, int def) {
  // The empty default serves as a text that is not a number, which leaves the choice of def to the
  // parsing step.
  return StrToDecimalIntDef(GetJSONStr(object, name, ""), def);
}

bool GetJSONBool(const TJSONValue* object, std::string_view name, bool def) {
  const TJSONValue* m = Member(object, name);
  if (m == nullptr) return def;
  if (m->is_boolean()) return m->get<bool>();
  if (m->is_number_integer()) {  // signed and unsigned
    // An unsigned value too large for int64_t turns negative here, never 0 or 1, so it still gives
    // def. A stored 1.0 is a float, does not enter this branch and gives def too.
    const auto v = m->get<int64_t>();
    return v == 0 || v == 1 ? v == 1 : def;
  }
  if (m->is_string()) {
    const std::string& s = m->get_ref<const std::string&>();
    if (EqualsNoCase(s, "true") || s == "1") return true;
    if (EqualsNoCase(s, "false") || s == "0") return false;
  }
  return def;
}

double GetJSONFloat(const TJSONValue* object, std::string_view name, double def) {
  const std::string text = GetJSONStr(object, name, "NA");
  if (text == "NA") return def;
  return StrToFloatDef(text, def);
}

void SetJSONStr(TJSONValue* object, std::string_view name, std::string_view value) {
  TJSONValue* o = Writable(object);
  if (o == nullptr) return;
  const auto it = o->find(name);
  if (it != o->end()) {
    if (it->is_string()) {
      *it = std::string(value);
      return;
    }
    // Erasing invalidates the iterator, so the value is written through a new lookup by name,
    // which appends: setting "a" to "x" in {"a":1,"b":2} gives {"b":2,"a":"x"}.
    o->erase(it);
  }
  (*o)[std::string(name)] = std::string(value);
}

void SetJSONNumber(TJSONValue* object, std::string_view name, double value) {
  TJSONValue* o = Writable(object);
  if (o == nullptr) return;
  const auto it = o->find(name);
  // Even an existing number loses its place and moves to the end. The new member is stored as a
  // float, so GetJSONBool gives its default for it, even for 1.
  if (it != o->end()) o->erase(it);
  (*o)[std::string(name)] = value;
}

const TJSONValue* GetJSONArray(const TJSONValue* object, std::string_view name) {
  const TJSONValue* m = Member(object, name);
  return m != nullptr && m->is_array() ? m : nullptr;
}

TJSONValue* GetJSONArray(TJSONValue* object, std::string_view name) {
  // The cast only restores the write access that the caller's own pointer already had; the lookup
  // itself stays in the const overload.
  return const_cast<TJSONValue*>(GetJSONArray(static_cast<const TJSONValue*>(object), name));
}

std::string GetJSONObjectStr(const TJSONValue* object, std::string_view objectName, std::string_view name,
                             std::string_view def) {
  const TJSONValue* inner = Member(object, objectName);
  if (inner == nullptr || !inner->is_object()) return std::string(def);
  return GetJSONStr(inner, name, def);
}

int GetJSONObjectInt(const TJSONValue* object, std::string_view objectName, std::string_view name, int def) {
  const std::string text = GetJSONObjectStr(object, objectName, name, "NA");
  // A missing inner object, a missing member and a member holding the text "NA" all end here.
  if (text == "NA") return def;
  return StrToDecimalIntDef(text, def);
}

std::optional<TJSONValue> LoadJSONFile(const std::filesystem::path& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (...) {
    return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  // With exceptions off, a syntax error yields a discarded value instead of a throw. An empty file
  // is such an error, whereas a file holding just null parses and returns a null value.
  TJSONValue value = TJSONValue::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace tidewell
