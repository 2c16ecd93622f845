#include "graphics/pictures/json_document.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tidewell {

namespace {
// The text of a value as the member accessors give it: strings unquoted, null empty.
std::string PlainText(const TJSONValue& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return {};
  return v.dump();
}

int64_t AsInteger(const TJSONValue& v) {
  // A whole number beyond the integer's range reads as 0, as one written with an exponent does.
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? 0 : static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return 0;
    return static_cast<int64_t>(d);
  }
  return 0;
}
}  // namespace

std::unique_ptr<TJSONValue> ParseJSON(std::string_view AJSON) {
  try {
    TJSONValue v = TJSONValue::parse(AJSON.begin(), AJSON.end(), nullptr, false);
    if (v.is_discarded()) return nullptr;
    return std::make_unique<TJSONValue>(std::move(v));
  } catch (...) {
    return nullptr;
  }
}

bool IsJSON(std::string_view AJSON) {
  return ParseJSON(AJSON) != nullptr;
}

const TJSONValue* GetJSONValue(const TJSONValue* AJSONValue, std::string_view APropertyName) {
  if (AJSONValue == nullptr || !AJSONValue->is_object()) return nullptr;
  auto it = AJSONValue->find(std::string(APropertyName));
  return it == AJSONValue->end() ? nullptr : &*it;
}

const TJSONValue* FindJSONValue(const TJSONValue* AJSONValue, std::string_view APath) {
  const TJSONValue* cur = AJSONValue;
  size_t i = 0;
  while (cur != nullptr && i < APath.size()) {
    if (APath[i] == '.') {
      ++i;
      continue;
    }
    if (APath[i] == '[') {
      const size_t close = APath.find(']', i);
      if (close == std::string_view::npos || close == i + 1 || !cur->is_array()) return nullptr;
      size_t index = 0;
      for (size_t k = i + 1; k < close; ++k) {
        if (APath[k] < '0' || APath[k] > '9' || index > 100000000) return nullptr;
        index = index * 10 + static_cast<size_t>(APath[k] - '0');
      }
      if (index >= cur->size()) return nullptr;
      cur = &(*cur)[index];
      i = close + 1;
      continue;
    }
    size_t end = i;
    while (end < APath.size() && APath[end] != '.' && APath[end] != '[') ++end;
    cur = GetJSONValue(cur, APath.substr(i, end - i));
    i = end;
  }
  return cur;
}

std::string GetJSONProp(const TJSONValue* AJSONValue, std::string_view APropertyName) {
  const TJSONValue* v = GetJSONValue(AJSONValue, APropertyName);
  return v == nullptr ? std::string() : PlainText(*v);
}

std::string GetJSONValueAsString(const TJSONValue* AJSONValue) {
  if (AJSONValue == nullptr) return {};
  try {
    return AJSONValue->dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
  } catch (...) {
    return {};
  }
}

int64_t GetJSONValueAsInteger(const TJSONValue* AJSONValue) {
  return AJSONValue == nullptr ? 0 : AsInteger(*AJSONValue);
}

double GetJSONValueAsDouble(const TJSONValue* AJSONValue) {
  if (AJSONValue == nullptr || !AJSONValue->is_number()) return 0;
  return AJSONValue->get<double>();
}

int64_t GetJSONIntegerValue(const TJSONValue* AJSONValue, std::string_view APropertyName) {
  return GetJSONValueAsInteger(GetJSONValue(AJSONValue, APropertyName));
}

double GetJSONDoubleValue(const TJSONValue* AJSONValue, std::string_view APropertyName) {
  return GetJSONValueAsDouble(GetJSONValue(AJSONValue, APropertyName));
}

bool GetJSONValueAsBoolean(const TJSONValue* AJSONValue) {
  return AJSONValue != nullptr && AJSONValue->is_boolean() && AJSONValue->get<bool>();
}

bool IsJSONTrue(const TJSONValue* AJSONValue) {
  return AJSONValue != nullptr && PlainText(*AJSONValue) == "true";
}

bool IsJSONFalse(const TJSONValue* AJSONValue) {
  return AJSONValue != nullptr && PlainText(*AJSONValue) == "false";
}

int GetJSONArraySize(const TJSONValue* AJSONArray) {
  return AJSONArray != nullptr && AJSONArray->is_array() ? static_cast<int>(AJSONArray->size()) : 0;
}

const TJSONValue* GetJSONArrayItem(const TJSONValue* AJSONArray, int AIndex) {
  if (AIndex < 0 || AIndex >= GetJSONArraySize(AJSONArray)) return nullptr;
  return &(*AJSONArray)[static_cast<size_t>(AIndex)];
}

int GetJSONObjectSize(const TJSONValue* AJSONObject) {
  return AJSONObject != nullptr && AJSONObject->is_object() ? static_cast<int>(AJSONObject->size()) : 0;
}

std::string GetJSONObjectName(const TJSONValue* AJSONObject, int AIndex) {
  if (AIndex < 0 || AIndex >= GetJSONObjectSize(AJSONObject)) return {};
  auto it = AJSONObject->items().begin();
  std::advance(it, AIndex);
  return it.key();
}

const TJSONValue* GetJSONObjectItem(const TJSONValue* AJSONObject, int AIndex) {
  if (AIndex < 0 || AIndex >= GetJSONObjectSize(AJSONObject)) return nullptr;
  auto it = AJSONObject->begin();
  std::advance(it, AIndex);
  return &*it;
}

}  // namespace tidewell
