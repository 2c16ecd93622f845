/*
 * Reads numbers from UTF-16 text independently of the locale, and rounds quotients of whole
 * numbers. The integer and real readers narrow the text to ASCII for from_chars, while
 * ReadExactDecimal gathers its digits itself. LeadingNumberLength holds the syntax of a real:
 * TryStrToFloat demands that it cover the whole text, and a caller with a unit after the number
 * can cut there.
 */
#include "htmlview/css/css_text.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/utf8.h"

namespace tidewell::htmlview::css {

std::string ToUtf8(std::u16string_view s) {
  return Utf16ToUtf8(s);
}

namespace {

bool Narrow(std::u16string_view s, std::string& out) {
  out.clear();
  out.reserve(s.size());
  for (char16_t c : s) {
    if (c >= 0x80) return false;
    out.push_back(static_cast<char>(c));
  }
  return true;
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace

bool TryStrToInt(std::u16string_view s, int64_t& value) {
  std::string a;
  if (s.empty() || !Narrow(s, a)) return false;
  const char* b = a.data();
  const char* e = b + a.size();
  // from_chars takes a leading minus but no plus, so the plus is stepped over.
  if (*b == '+') ++b;
  if (b == e || (*b == '-' && b + 1 == e)) return false;
  int64_t v = 0;
  const auto r = std::from_chars(b, e, v);
  if (r.ec != std::errc() || r.ptr != e) return false;
  value = v;
  return true;
}

size_t LeadingNumberLength(std::u16string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
  const size_t intStart = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  size_t digits = i - intStart;
  if (i < s.size() && s[i] == u'.') {
    size_t j = i + 1;
    while (j < s.size() && IsDigit(s[j])) ++j;
    // The point needs a digit on at least one side: "5." and ".5" are numbers, "." is not.
    if (j - i - 1 > 0 || digits > 0) {
      digits += j - i - 1;
      i = j;
    }
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) ++j;
    const size_t expStart = j;
    while (j < s.size() && IsDigit(s[j])) ++j;
    // An exponent needs digits: "2e3" has length 3, but "2em" has length 1.
    if (j > expStart) i = j;
  }
  return i;
}

bool TryStrToFloat(std::u16string_view s, double& value) {
  if (s.empty() || LeadingNumberLength(s) != s.size()) return false;
  std::string a;
  if (!Narrow(s, a)) return false;
  const char* b = a.data();
  if (*b == '+') ++b;
  double v = 0;
  const auto r = std::from_chars(b, a.data() + a.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small underflows to zero, too large saturates.
    const auto ePos = a.find_first_of("eE");
    const bool tiny = ePos != std::string::npos && ePos + 1 < a.size() && a[ePos + 1] == '-';
    v = tiny ? 0.0 : ((*b == '-') ? -HUGE_VAL : HUGE_VAL);
  } else if (r.ec != std::errc()) {
    return false;
  }
  value = v;
  return true;
}

bool ReadExactDecimal(std::u16string_view s, int64_t& mantissa, int& scale) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  int64_t m = 0;
  int digits = 0, fraction = 0;
  bool any = false, point = false;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == u'.' && !point) {
      point = true;
      continue;
    }
    if (!IsDigit(c)) return false;
    any = true;
    // Counted before zeros are skipped, so 0.05 gives mantissa 5 with scale 2.
    if (point) ++fraction;
    if (m == 0 && c == u'0') continue;  // leading zeros are no significant digits
    if (++digits > 12) return false;
    m = m * 10 + (c - u'0');
  }
  if (!any) return false;
  mantissa = negative ? -m : m;
  scale = fraction;
  // Both outputs are already written when a fraction of more than 12 digits fails here.
  return fraction <= 12;
}

int64_t DivRoundHalfEven(int64_t num, int64_t den) {
  int64_t q = num / den, r = num % den;
  if (r < 0) {  // floor division, so that the remainder lies in [0, den)
    --q;
    r += den;
  }
  // 5 / 2 stays at 2 and 7 / 2 goes up to 4. For -5 / 2 the floor is -3 with remainder 1, a tie on
  // an odd number, so the result is -2.
  if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
  return q;
}

}  // namespace tidewell::htmlview::css
