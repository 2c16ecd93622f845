/*
 * Compares, searches, copies, trims, quotes, splits and decodes byte strings, and parses integers
 * from them. Positions passed in and returned are 1-based, with 0 for "not found", while the loops
 * inside use 0-based indexes, so the conversions by one at the edges of each function matter.
 * SplitFields passes each field through StripFieldQuotes and then UrlDecode, as its flags ask. The
 * two lookup tables are shared state: their accessors return null until InitByteStringTables has
 * run and again after FinalizeByteStringTables.
 */
#include "xmldoc/strings/byte_strings.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "xmldoc/strings/xd_strings.h"

namespace tidewell {

namespace {

// Goes through unsigned char because plain char may be signed: 0xE9 would then be -23, sort before
// ASCII and be trimmed as a byte <= 32.
inline int Ub(char c) {
  return static_cast<unsigned char>(c);
}

}  // namespace

// Subtracts the smaller size from the larger because size_t cannot go negative, and clamps before
// the cast. Sizes 2 and 5 give -3.
int LengthDifference(size_t a, size_t b) {
  constexpr auto kMax = static_cast<size_t>(std::numeric_limits<int>::max());
  return a >= b ? static_cast<int>(std::min(a - b, kMax)) : -static_cast<int>(std::min(b - a, kMax));
}

namespace {

template <bool Fold>
int CompareImpl(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Folding upward decides the order against the bytes between "Z" and "a": "_" (95) sorts
    // before "a" (97) unfolded, but after it folded (65).
    const char ca = Fold ? XdUpCase(a[i]) : a[i];
    const char cb = Fold ? XdUpCase(b[i]) : b[i];
    if (ca != cb) return Ub(ca) - Ub(cb);
  }
  return LengthDifference(a.size(), b.size());
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool In(std::string_view set, char c) {
  return set.find(c) != std::string_view::npos;
}

std::unique_ptr<std::array<uint8_t, 256>> gUpper;
std::unique_ptr<std::array<uint8_t, 256>> gBase64;

}  // namespace

int CompareBytes(std::string_view a, std::string_view b) {
  return CompareImpl<false>(a, b);
}
int CompareBytesFolded(std::string_view a, std::string_view b) {
  return CompareImpl<true>(a, b);
}
bool SameBytes(std::string_view a, std::string_view b) {
  return a == b;
}
bool SameBytesFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareImpl<true>(a, b) == 0;
}

int PosFrom(std::string_view sub, std::string_view s, int offset) {
  if (sub.empty() || s.empty() || offset < 1) return 0;
  const size_t start = static_cast<size_t>(offset) - 1;
  if (start + sub.size() > s.size()) return 0;
  const size_t at = s.find(sub, start);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// Raising `from` to 1 does not shorten `count`: from -1 with count 2 on "abc" gives "ab". A count
// running past the end is cut by substr.
std::string CopyBytes(std::string_view s, int from, int count) {
  if (from < 1) from = 1;
  if (s.empty() || count <= 0 || static_cast<size_t>(from) > s.size()) return {};
  return std::string(s.substr(static_cast<size_t>(from) - 1, static_cast<size_t>(count)));
}

std::string TrimBytes(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && Ub(s[b]) <= 32) ++b;
  while (e > b && Ub(s[e - 1]) <= 32) --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimRightBytes(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && Ub(s[e - 1]) <= 32) --e;
  return std::string(s.substr(0, e));
}

int FirstOf(std::string_view chars, std::string_view s, int from) {
  if (from < 1) from = 1;
  for (size_t i = static_cast<size_t>(from) - 1; i < s.size(); ++i)
    if (In(chars, s[i])) return static_cast<int>(i) + 1;
  return 0;
}

std::string QuotedText(std::string_view s, char quote) {
  std::string out;
  out.reserve(s.size() + 2);
  out += quote;
  for (char c : s) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

// With text 'a''b' x, quote ' and p = 1, the result is a'b and p becomes 7, the position of the
// space. An unterminated field returns what was collected, and p alone does not tell it from a
// field closed at the very end.
std::string UnquotedText(std::string_view text, int& p, char quote) {
  if (p < 1 || static_cast<size_t>(p) > text.size() || text[static_cast<size_t>(p) - 1] != quote) return {};
  std::string out;
  size_t i = static_cast<size_t>(p);  // 0-based index of the byte after the opening quote
  while (i < text.size()) {
    if (text[i] == quote) {
      if (i + 1 < text.size() && text[i + 1] == quote) {
        out += quote;
        i += 2;
        continue;
      }
      ++i;  // past the closing quote
      p = static_cast<int>(i) + 1;
      return out;
    }
    out += text[i++];
  }
  p = static_cast<int>(text.size()) + 1;
  return out;
}

namespace {

// Removes a quote pair ending at the last byte, then one starting at the first byte: name="a b"
// becomes name=a b, and "a"b becomes ab. In both steps the later quote is erased first so that the
// earlier index stays valid. A quote without a partner stays.
std::string StripFieldQuotes(std::string f, std::string_view quotes) {
  if (!f.empty() && In(quotes, f.back())) {
    const char q = f.back();
    const size_t j = f.size() >= 2 ? f.rfind(q, f.size() - 2) : std::string::npos;
    if (j != std::string::npos) {
      f.erase(f.size() - 1);
      f.erase(j, 1);
      // The pair enclosed the whole field, so quotes just inside it are content: "'a'" must give
      // 'a' and not lose the inner pair too.
      if (j == 0) return f;
    }
  }
  if (!f.empty() && In(quotes, f.front())) {
    const char q = f.front();
    const size_t k = f.find(q, 1);
    if (k != std::string::npos) {
      f.erase(k, 1);
      f.erase(0, 1);
    }
  }
  return f;
}

}  // namespace

void SplitFields(std::string_view separators, std::string_view whiteSpace, std::string_view quotes,
                 std::string_view content, TXdStrings& strings, bool decode, bool stripQuotes) {
  if (content.empty()) return;
  size_t i = 0;
  const size_t n = content.size();
  for (;;) {
    while (i < n && In(whiteSpace, content[i])) ++i;
    const size_t start = i;
    char open = 0;
    while (i < n) {
      const char c = content[i];
      if (open != 0) {
        if (c == open) open = 0;
      } else if (In(quotes, c)) {
        open = c;
      } else if (In(separators, c)) {
        break;
      }
      ++i;
    }
    // An empty field between separators is added, but nothing is added after a final separator:
    // "a,,b" gives three fields, "a," gives one.
    if (start < n) {
      std::string field(content.substr(start, i - start));
      if (stripQuotes) field = StripFieldQuotes(std::move(field), quotes);
      // Decoding comes last, so an encoded separator or quote (%2C, %22) neither splits the field
      // nor gets stripped.
      if (decode) field = UrlDecode(field);
      strings.Add(field);
    }
    if (i >= n) return;
    ++i;  // the separator
  }
}

std::string UrlDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Tested before the hexadecimal form and consumes both signs, so "%%41" gives "%41" and not
      // "%A".
      if (i + 1 < s.size() && s[i + 1] == '%') {
        out += '%';
        ++i;
      } else if (i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
        out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
        i += 2;
      } else {
        out += '%';
      }
    } else {
      out += c;
    }
  }
  return out;
}

bool HasUtf8Bom(const char* buffer, size_t length) {
  return length > 2 && Ub(buffer[0]) == 0xEF && Ub(buffer[1]) == 0xBB && Ub(buffer[2]) == 0xBF;
}

int32_t ParseInteger(std::string_view s, int& code) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // The negative range reaches one further, so "-2147483648" parses while "2147483648" stops at
  // its tenth digit with code 10. The 64-bit value leaves room to detect this before narrowing.
  const int64_t limit =
      negative ? int64_t{std::numeric_limits<int32_t>::max()} + 1 : std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  const size_t firstDigit = i;
  while (i < n) {
    const int d = HexValue(s[i]);
    if (d < 0 || d >= base) break;
    value = value * base + d;
    if (value > limit) break;
    ++i;
  }
  // Input without digits fails here as well: an empty string gives code 1, "0x" gives code 3, and
  // a trailing space counts as an unusable byte.
  if (i == firstDigit || i < n) {
    code = static_cast<int>(i) + 1;
    return 0;
  }
  code = 0;
  return static_cast<int32_t>(negative ? -value : value);
}

bool TryParseInteger(std::string_view s, int32_t& value) {
  int code = 0;
  const int32_t v = ParseInteger(s, code);
  if (code != 0) return false;
  value = v;
  return true;
}

const std::array<uint8_t, 256>* XdUpperCaseTable() {
  return gUpper.get();
}
const std::array<uint8_t, 256>* XdBase64DecodeTable() {
  return gBase64.get();
}

namespace xd_detail {

void InitByteStringTables() {
  gUpper = std::make_unique<std::array<uint8_t, 256>>();
  for (int i = 0; i < 256; ++i) (*gUpper)[i] = static_cast<uint8_t>(XdUpCase(static_cast<char>(i)));
  gBase64 = std::make_unique<std::array<uint8_t, 256>>();
  // Values 0 to 63 are real digits, so the markers 255 and 254 cannot collide with them. The fill
  // must precede the assignments below.
  gBase64->fill(255);
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) (*gBase64)[static_cast<unsigned char>(alphabet[i])] = static_cast<uint8_t>(i);
  (*gBase64)['='] = 254;
}

void FinalizeByteStringTables() {
  gBase64.reset();
  gUpper.reset();
}

}  // namespace xd_detail

}  // namespace tidewell
