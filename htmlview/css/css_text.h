#pragma once

// Small UTF-16 text routines the CSS code uses everywhere: ASCII case folding, trimming, searching, and the
// strict number readers (whole text must be the number, '.' as decimal separator, never the locale's).

#include <cstdint>
#include <string>
#include <string_view>

namespace tidewell::htmlview::css {

inline char16_t LowerCh(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

inline std::u16string Lower(std::u16string_view s) {
  std::u16string r(s);
  for (auto& c : r) c = LowerCh(c);
  return r;
}

// Trims characters up to and including the space, as the viewer's Trim does.
inline std::u16string_view TrimView(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}
inline std::u16string Trim(std::u16string_view s) {
  return std::u16string(TrimView(s));
}

inline bool Contains(std::u16string_view s, std::u16string_view sub) {
  return s.find(sub) != std::u16string_view::npos;
}
inline bool StartsWith(std::u16string_view s, std::u16string_view p) {
  return s.substr(0, p.size()) == p;
}

inline bool SameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerCh(a[i]) != LowerCh(b[i])) return false;
  return true;
}

// Case-insensitive ordering (ASCII letters fold).
inline int CompareText(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = LowerCh(a[i]), y = LowerCh(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
struct TLessText {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const { return CompareText(a, b) < 0; }
};

// ASCII text to UTF-16 (for literals and numbers).
inline std::u16string Widen(std::string_view s) {
  return std::u16string(s.begin(), s.end());
}
// UTF-16 to UTF-8 (file names, the clipboard, messages), as Utf16ToUtf8 writes it.
std::string ToUtf8(std::u16string_view s);

// The whole text is an optionally signed decimal integer (no spaces). Values beyond 64 bits fail.
bool TryStrToInt(std::u16string_view s, int64_t& value);
// The whole text is a decimal real: sign, digits, '.', digits, exponent. Fails on empty, inf, nan.
bool TryStrToFloat(std::u16string_view s, double& value);
// The length of the longest leading decimal real of s (0 when none): sign, digits, fraction, exponent.
size_t LeadingNumberLength(std::u16string_view s);
// The whole text is a plain decimal (sign, digits, '.', digits; no exponent) of at most 12 significant digits:
// its exact value is mantissa / 10^scale. Arithmetic on these whole numbers keeps a half a half and a whole
// number whole, where a binary real of 2.54 or 50 * 2.55 falls just short.
bool ReadExactDecimal(std::u16string_view s, int64_t& mantissa, int& scale);
// num / den (den > 0) rounded to the nearest whole number, halves to even.
int64_t DivRoundHalfEven(int64_t num, int64_t den);

}  // namespace tidewell::htmlview::css
