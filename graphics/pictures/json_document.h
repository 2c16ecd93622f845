#pragma once

// Thin accessors over a JSON document. None of them raises: a missing value, a value of another kind or any
// error gives nil, 0, false or the empty text.
//
// The document keeps what the text holds: an object's members in their order, a repeated name included (each
// is a member of its own, counted and reachable by index), and a number as it was written ("1.50" stays
// "1.50", not the shortest form of the double it reads as).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

class TJSONDocValue {
 public:
  enum class TKind { Null, False, True, Number, String, Array, Object };

  TJSONDocValue() = default;
  explicit TJSONDocValue(TKind AKind, std::string AText = {}) : Kind(AKind), Text(std::move(AText)) {}
  TJSONDocValue(TJSONDocValue&&) noexcept = default;
  TJSONDocValue& operator=(TJSONDocValue&&) noexcept = default;
  TJSONDocValue(const TJSONDocValue&) = delete;
  TJSONDocValue& operator=(const TJSONDocValue&) = delete;
  // Frees nested values without recursing: a deeply nested document must not exhaust the stack.
  ~TJSONDocValue();

  TKind Kind = TKind::Null;
  // A number's text as written; a string's characters (unescaped, UTF-8).
  std::string Text;
  // An array's elements, or an object's member values (their names in Names, at the same index).
  std::vector<TJSONDocValue> Items;
  std::vector<std::string> Names;
};

// The parsed value; nil when the text is not valid JSON. The caller owns it.
std::unique_ptr<TJSONDocValue> ParseJSON(std::string_view AJSON);
bool IsJSON(std::string_view AJSON);
// The member of that name when the value is an object; nil otherwise. Of members that share the name, the
// last one.
const TJSONDocValue* GetJSONValue(const TJSONDocValue* AJSONValue, std::string_view APropertyName);
// The value at a path of member names separated by '.' and 0-based indexes in brackets ("a.b[2].c").
const TJSONDocValue* FindJSONValue(const TJSONDocValue* AJSONValue, std::string_view APath);
// The member's text (a string without its quotes, other values as JSON text); empty when missing or null.
std::string GetJSONProp(const TJSONDocValue* AJSONValue, std::string_view APropertyName);
// The value's JSON text (a string value with its quotes); empty for nil.
std::string GetJSONValueAsString(const TJSONDocValue* AJSONValue);
// A number's value; 0 for nil or another kind. A number beyond the double's range reads as infinity of its
// sign (as an integer: 0), one too small for it as 0.
int64_t GetJSONValueAsInteger(const TJSONDocValue* AJSONValue);
double GetJSONValueAsDouble(const TJSONDocValue* AJSONValue);
int64_t GetJSONIntegerValue(const TJSONDocValue* AJSONValue, std::string_view APropertyName);
double GetJSONDoubleValue(const TJSONDocValue* AJSONValue, std::string_view APropertyName);
bool GetJSONValueAsBoolean(const TJSONDocValue* AJSONValue);
bool IsJSONTrue(const TJSONDocValue* AJSONValue);
bool IsJSONFalse(const TJSONDocValue* AJSONValue);
int GetJSONArraySize(const TJSONDocValue* AJSONArray);
const TJSONDocValue* GetJSONArrayItem(const TJSONDocValue* AJSONArray, int AIndex);
int GetJSONObjectSize(const TJSONDocValue* AJSONObject);
std::string GetJSONObjectName(const TJSONDocValue* AJSONObject, int AIndex);
const TJSONDocValue* GetJSONObjectItem(const TJSONDocValue* AJSONObject, int AIndex);

}  // namespace tidewell
