#include "graphics/pictures/json_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

namespace tidewell {

using TJSONDocKind = TJSONDocValue::TKind;

TJSONDocValue::~TJSONDocValue() {
  if (Items.empty()) return;
  // Children are taken apart one level at a time through a list of our own, so no destructor below this one
  // ever finds nested values to free.
  std::vector<TJSONDocValue> pending = std::move(Items);
  while (!pending.empty()) {
    TJSONDocValue last = std::move(pending.back());
    pending.pop_back();
    for (TJSONDocValue& child : last.Items) pending.push_back(std::move(child));
    last.Items.clear();
  }
}

namespace {
// Builds the document from the validating reader's events. The reader checks the grammar, the escapes and the
// UTF-8; this keeps every member (a repeated name too) and every number's own text.
class TJSONDocBuilder {
 public:
  using json = nlohmann::json;

  TJSONDocValue Root;
  // The text of every number of the document, in order: the reader was given "0" in each one's stead (see
  // ParseJSON), so it never converts a number itself.
  std::vector<std::string> NumberTexts;

  bool null() { return Add(TJSONDocValue(TJSONDocKind::Null)); }
  bool boolean(bool v) { return Add(TJSONDocValue(v ? TJSONDocKind::True : TJSONDocKind::False)); }
  bool number_integer(json::number_integer_t) { return Number(); }
  bool number_unsigned(json::number_unsigned_t) { return Number(); }
  bool number_float(json::number_float_t, const json::string_t&) { return Number(); }
  bool string(json::string_t& v) { return Add(TJSONDocValue(TJSONDocKind::String, std::move(v))); }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return Open(TJSONDocKind::Object); }
  bool key(json::string_t& name) {
    FKey = std::move(name);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(TJSONDocKind::Array); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  bool Number() {
    if (FNumbers >= NumberTexts.size()) return false;
    return Add(TJSONDocValue(TJSONDocKind::Number, std::move(NumberTexts[FNumbers++])));
  }
  TJSONDocValue* Place(TJSONDocValue&& v) {
    if (FOpen.empty()) {
      Root = std::move(v);
      return &Root;
    }
    TJSONDocValue* parent = FOpen.back();
    if (parent->Kind == TJSONDocKind::Object) parent->Names.push_back(std::move(FKey));
    parent->Items.push_back(std::move(v));
    return &parent->Items.back();
  }
  bool Add(TJSONDocValue&& v) {
    Place(std::move(v));
    return true;
  }
  // While a value is open only it grows, so the addresses of the open values stay valid.
  bool Open(TJSONDocKind AKind) {
    FOpen.push_back(Place(TJSONDocValue(AKind)));
    return true;
  }
  bool Close() {
    if (FOpen.empty()) return false;
    FOpen.pop_back();
    return true;
  }

  std::vector<TJSONDocValue*> FOpen;
  std::string FKey;
  size_t FNumbers = 0;
};

// Whether AText is a number as JSON writes it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJSONNumberText(std::string_view AText) {
  size_t i = 0;
  const size_t n = AText.size();
  auto digits = [&] {
    const size_t from = i;
    while (i < n && AText[i] >= '0' && AText[i] <= '9') ++i;
    return i > from;
  };
  if (i < n && AText[i] == '-') ++i;
  if (i < n && AText[i] == '0')
    ++i;
  else if (!digits())
    return false;
  if (i < n && AText[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < n && (AText[i] == 'e' || AText[i] == 'E')) {
    ++i;
    if (i < n && (AText[i] == '+' || AText[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == n;
}

// For a JSON number's text: whether its size (the power of ten of its first significant digit) is at least 1,
// so that a value out of the double's range is too large rather than too small. All zeros: false.
bool JSONNumberIsLarge(std::string_view AText) {
  const size_t e = AText.find_first_of("eE");
  const std::string_view mantissa = AText.substr(0, e);
  const size_t point = mantissa.find('.');
  const size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return false;
  const size_t intEnd = point == std::string_view::npos ? mantissa.size() : point;
  // The power of ten of the first significant digit without the exponent.
  int64_t power = first < intEnd ? static_cast<int64_t>(intEnd - first - 1) : -static_cast<int64_t>(first - intEnd);
  if (e != std::string_view::npos) {
    size_t i = e + 1;
    const bool negative = i < AText.size() && AText[i] == '-';
    if (i < AText.size() && (AText[i] == '+' || AText[i] == '-')) ++i;
    int64_t exponent = 0;
    for (; i < AText.size(); ++i) exponent = std::min<int64_t>(exponent * 10 + (AText[i] - '0'), 1000000000);
    power += negative ? -exponent : exponent;
  }
  return power >= 0;
}

std::string JSONDocQuoted(const std::string& AText) {
  return nlohmann::json(AText).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

// The value's JSON text, without recursion (a document may nest deeper than the stack would allow).
std::string JSONDocText(const TJSONDocValue& ARoot) {
  struct TFrame {
    const TJSONDocValue* Value;
    size_t Next;
  };
  std::string out;
  std::vector<TFrame> open;
  auto begin = [&](const TJSONDocValue& v) {
    switch (v.Kind) {
      case TJSONDocKind::Null:
        out += "null";
        break;
      case TJSONDocKind::False:
        out += "false";
        break;
      case TJSONDocKind::True:
        out += "true";
        break;
      case TJSONDocKind::Number:
        out += v.Text;
        break;
      case TJSONDocKind::String:
        out += JSONDocQuoted(v.Text);
        break;
      case TJSONDocKind::Array:
        out += '[';
        open.push_back({&v, 0});
        break;
      case TJSONDocKind::Object:
        out += '{';
        open.push_back({&v, 0});
        break;
    }
  };
  begin(ARoot);
  while (!open.empty()) {
    const TJSONDocValue& v = *open.back().Value;
    const size_t i = open.back().Next++;
    if (i == v.Items.size()) {
      out += v.Kind == TJSONDocKind::Object ? '}' : ']';
      open.pop_back();
      continue;
    }
    if (i > 0) out += ',';
    if (v.Kind == TJSONDocKind::Object) {
      out += JSONDocQuoted(v.Names[i]);
      out += ':';
    }
    begin(v.Items[i]);
  }
  return out;
}

// The text of a value as the member accessors give it: strings unquoted, null empty.
std::string PlainText(const TJSONDocValue& v) {
  if (v.Kind == TJSONDocKind::String) return v.Text;
  if (v.Kind == TJSONDocKind::Null) return {};
  return JSONDocText(v);
}

double JSONDocNumber(const std::string& AText) {
  double d = 0;
  const auto [end, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), d);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // Too large for a double reads as infinity of its sign, too small as 0 of its sign.
    const bool negative = !AText.empty() && AText[0] == '-';
    if (!JSONNumberIsLarge(AText)) return negative ? -0.0 : 0.0;
    const double inf = std::numeric_limits<double>::infinity();
    return negative ? -inf : inf;
  }
  return ec == std::errc() ? d : 0;
}

int64_t AsInteger(const TJSONDocValue& v) {
  // A whole number beyond the integer's range reads as 0, as one written with an exponent does.
  if (v.Kind != TJSONDocKind::Number) return 0;
  if (v.Text.find_first_of(".eE") == std::string::npos) {
    int64_t i = 0;
    const auto [end, ec] = std::from_chars(v.Text.data(), v.Text.data() + v.Text.size(), i);
    (void)end;
    return ec == std::errc() ? i : 0;
  }
  const double d = JSONDocNumber(v.Text);
  // The integer holds [-2^63, 2^63); both bounds are exact doubles.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!std::isfinite(d) || d >= kTwoTo63 || d < -kTwoTo63) return 0;
  return static_cast<int64_t>(d);
}
}  // namespace

std::unique_ptr<TJSONDocValue> ParseJSON(std::string_view AJSON) {
  try {
    // The validating reader stops at a NUL byte as at the end of the text, so "[1]\0xyz" would pass. JSON has
    // no place for one (inside a string it must be escaped), so the text is not JSON.
    if (AJSON.find('\0') != std::string_view::npos) return nullptr;
    TJSONDocBuilder builder;
    // What is handed to the reader differs from the text in two ways, each keeping it JSON exactly when the
    // text is:
    // - Every number is handed over as "0" and its text to the builder. The reader converts numbers with the C
    //   library, which uses the process's decimal point (a decimal comma, or Pashto's two-byte U+066B that it
    //   cannot even put in), and it refuses a number too large for a double although that is valid JSON.
    //   Outside strings, in valid JSON a run of number characters starting with "-" or a digit is exactly one
    //   number; a run that is no number makes the text invalid.
    // - An escaped surrogate that is not half of a pair ("\ud800") is valid JSON but no character; the reader
    //   refuses it, so it is handed over as U+FFFD, the replacement character, which the string then keeps.
    std::string patched;
    size_t copied = 0;
    auto replace = [&](size_t AFrom, size_t ATo, std::string_view AWith) {
      patched.append(AJSON.substr(copied, AFrom - copied)).append(AWith);
      copied = ATo;
    };
    // The value of the four hexadecimal digits at AAt, or -1.
    auto hex4 = [&](size_t AAt) {
      if (AAt + 4 > AJSON.size()) return -1;
      int v = 0;
      for (size_t k = AAt; k < AAt + 4; ++k) {
        const char h = AJSON[k];
        const int d = h >= '0' && h <= '9'   ? h - '0'
                      : h >= 'a' && h <= 'f' ? h - 'a' + 10
                      : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                             : -1;
        if (d < 0) return -1;
        v = v * 16 + d;
      }
      return v;
    };
    for (size_t i = 0; i < AJSON.size();) {
      const char c = AJSON[i];
      if (c == '"') {
        for (++i; i < AJSON.size() && AJSON[i] != '"';) {
          if (AJSON[i] != '\\') {
            ++i;
            continue;
          }
          if (i + 1 < AJSON.size() && AJSON[i + 1] == 'u') {
            const int unit = hex4(i + 2);
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 7 < AJSON.size() && AJSON[i + 6] == '\\' &&
                AJSON[i + 7] == 'u' && hex4(i + 8) >= 0xDC00 && hex4(i + 8) <= 0xDFFF) {
              i += 12;  // a pair: one character
              continue;
            }
            if (unit >= 0xD800 && unit <= 0xDFFF) {
              replace(i, i + 6, "\\ufffd");
              i += 6;
              continue;
            }
          }
          i += 2;
        }
        ++i;
        continue;
      }
      if (c != '-' && (c < '0' || c > '9')) {
        ++i;
        continue;
      }
      const size_t start = i;
      while (i < AJSON.size() && std::string_view("0123456789+-.eE").find(AJSON[i]) != std::string_view::npos) ++i;
      const std::string_view token = AJSON.substr(start, i - start);
      if (!IsJSONNumberText(token)) return nullptr;
      // A whole number is kept in its decimal form; only "-0" has another one, "0".
      builder.NumberTexts.emplace_back(token == "-0" ? std::string_view("0") : token);
      replace(start, i, "0");
    }
    if (copied > 0) {
      patched.append(AJSON.substr(copied));
      AJSON = patched;
    }
    if (!nlohmann::json::sax_parse(AJSON.begin(), AJSON.end(), &builder)) return nullptr;
    return std::make_unique<TJSONDocValue>(std::move(builder.Root));
  } catch (...) {
    return nullptr;
  }
}

bool IsJSON(std::string_view AJSON) {
  return ParseJSON(AJSON) != nullptr;
}

const TJSONDocValue* GetJSONValue(const TJSONDocValue* AJSONValue, std::string_view APropertyName) {
  if (AJSONValue == nullptr || AJSONValue->Kind != TJSONDocKind::Object) return nullptr;
  // Of members sharing a name the last one answers, as in readers that keep a single member per name.
  for (size_t i = AJSONValue->Names.size(); i-- > 0;)
    if (AJSONValue->Names[i] == APropertyName) return &AJSONValue->Items[i];
  return nullptr;
}

const TJSONDocValue* FindJSONValue(const TJSONDocValue* AJSONValue, std::string_view APath) {
  const TJSONDocValue* cur = AJSONValue;
  size_t i = 0;
  while (cur != nullptr && i < APath.size()) {
    if (APath[i] == '.') {
      ++i;
      continue;
    }
    if (APath[i] == '[') {
      const size_t close = APath.find(']', i);
      if (close == std::string_view::npos || close == i + 1 || cur->Kind != TJSONDocKind::Array) return nullptr;
      size_t index = 0;
      for (size_t k = i + 1; k < close; ++k) {
        if (APath[k] < '0' || APath[k] > '9' || index > 100000000) return nullptr;
        index = index * 10 + static_cast<size_t>(APath[k] - '0');
      }
      if (index >= cur->Items.size()) return nullptr;
      cur = &cur->Items[index];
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

std::string GetJSONProp(const TJSONDocValue* AJSONValue, std::string_view APropertyName) {
  const TJSONDocValue* v = GetJSONValue(AJSONValue, APropertyName);
  try {
    return v == nullptr ? std::string() : PlainText(*v);
  } catch (...) {
    return {};
  }
}

std::string GetJSONValueAsString(const TJSONDocValue* AJSONValue) {
  if (AJSONValue == nullptr) return {};
  try {
    return JSONDocText(*AJSONValue);
  } catch (...) {
    return {};
  }
}

int64_t GetJSONValueAsInteger(const TJSONDocValue* AJSONValue) {
  return AJSONValue == nullptr ? 0 : AsInteger(*AJSONValue);
}

double GetJSONValueAsDouble(const TJSONDocValue* AJSONValue) {
  if (AJSONValue == nullptr || AJSONValue->Kind != TJSONDocKind::Number) return 0;
  return JSONDocNumber(AJSONValue->Text);
}

int64_t GetJSONIntegerValue(const TJSONDocValue* AJSONValue, std::string_view APropertyName) {
  return GetJSONValueAsInteger(GetJSONValue(AJSONValue, APropertyName));
}

double GetJSONDoubleValue(const TJSONDocValue* AJSONValue, std::string_view APropertyName) {
  return GetJSONValueAsDouble(GetJSONValue(AJSONValue, APropertyName));
}

bool GetJSONValueAsBoolean(const TJSONDocValue* AJSONValue) {
  return AJSONValue != nullptr && AJSONValue->Kind == TJSONDocKind::True;
}

// A value's text compared: the string "true" counts as much as the literal.
bool IsJSONTrue(const TJSONDocValue* AJSONValue) {
  if (AJSONValue == nullptr) return false;
  return AJSONValue->Kind == TJSONDocKind::True || (AJSONValue->Kind == TJSONDocKind::String && AJSONValue->Text == "true");
}

bool IsJSONFalse(const TJSONDocValue* AJSONValue) {
  if (AJSONValue == nullptr) return false;
  return AJSONValue->Kind == TJSONDocKind::False || (AJSONValue->Kind == TJSONDocKind::String && AJSONValue->Text == "false");
}

int GetJSONArraySize(const TJSONDocValue* AJSONArray) {
  return AJSONArray != nullptr && AJSONArray->Kind == TJSONDocKind::Array ? static_cast<int>(AJSONArray->Items.size()) : 0;
}

const TJSONDocValue* GetJSONArrayItem(const TJSONDocValue* AJSONArray, int AIndex) {
  if (AIndex < 0 || AIndex >= GetJSONArraySize(AJSONArray)) return nullptr;
  return &AJSONArray->Items[static_cast<size_t>(AIndex)];
}

int GetJSONObjectSize(const TJSONDocValue* AJSONObject) {
  return AJSONObject != nullptr && AJSONObject->Kind == TJSONDocKind::Object ? static_cast<int>(AJSONObject->Items.size()) : 0;
}

std::string GetJSONObjectName(const TJSONDocValue* AJSONObject, int AIndex) {
  if (AIndex < 0 || AIndex >= GetJSONObjectSize(AJSONObject)) return {};
  return AJSONObject->Names[static_cast<size_t>(AIndex)];
}

const TJSONDocValue* GetJSONObjectItem(const TJSONDocValue* AJSONObject, int AIndex) {
  if (AIndex < 0 || AIndex >= GetJSONObjectSize(AJSONObject)) return nullptr;
  return &AJSONObject->Items[static_cast<size_t>(AIndex)];
}

}  // namespace tidewell
