#pragma once

// Thin accessors over a JSON document (nlohmann::ordered_json: members keep their order). None of them
// raises: a missing value, a value of another kind or any error gives nil, 0, false or the empty text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tidewell {

using TJSONValue = nlohmann::ordered_json;

// The parsed value; nil when the text is not valid JSON. The caller owns it.
std::unique_ptr<TJSONValue> ParseJSON(std::string_view AJSON);
bool IsJSON(std::string_view AJSON);
// The member of that name when the value is an object; nil otherwise.
const TJSONValue* GetJSONValue(const TJSONValue* AJSONValue, std::string_view APropertyName);
// The value at a path of member names separated by '.' and 0-based indexes in brackets ("a.b[2].c").
const TJSONValue* FindJSONValue(const TJSONValue* AJSONValue, std::string_view APath);
// The member's text (a string without its quotes, other values as JSON text); empty when missing or null.
std::string GetJSONProp(const TJSONValue* AJSONValue, std::string_view APropertyName);
// The value's JSON text (a string value with its quotes); empty for nil.
std::string GetJSONValueAsString(const TJSONValue* AJSONValue);
int64_t GetJSONValueAsInteger(const TJSONValue* AJSONValue);
double GetJSONValueAsDouble(const TJSONValue* AJSONValue);
int64_t GetJSONIntegerValue(const TJSONValue* AJSONValue, std::string_view APropertyName);
double GetJSONDoubleValue(const TJSONValue* AJSONValue, std::string_view APropertyName);
bool GetJSONValueAsBoolean(const TJSONValue* AJSONValue);
bool IsJSONTrue(const TJSONValue* AJSONValue);
bool IsJSONFalse(const TJSONValue* AJSONValue);
int GetJSONArraySize(const TJSONValue* AJSONArray);
const TJSONValue* GetJSONArrayItem(const TJSONValue* AJSONArray, int AIndex);
int GetJSONObjectSize(const TJSONValue* AJSONObject);
std::string GetJSONObjectName(const TJSONValue* AJSONObject, int AIndex);
const TJSONValue* GetJSONObjectItem(const TJSONValue* AJSONObject, int AIndex);

}  // namespace tidewell
