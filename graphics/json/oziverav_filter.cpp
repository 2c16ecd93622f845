// Filter conditions of ROziVerav: wildcards (* ?), negation (!), comparisons (> >= < <=) of numbers, dates
// or texts, and compound conditions joined with & | ; ^ and grouped with parentheses. The number and date
// settings come from the caller.

#include <charconv>
#include <chrono>
#include <climits>
#include <cwchar>
#include <locale>
#include <optional>
#include <stdexcept>
#include <string>

#include "graphics/json/oziverav.h"
#include "platform/utf8.h"

namespace tidewell {

namespace {

// Blanks and control characters at both ends go.
std::string_view TrimBlanks(std::string_view s) {
  // The cast keeps UTF-8 bytes from 0x80 up out of the blanks; as a signed char they would be
  // negative and so below ' '.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool Contains(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

// A whole text that is an integer (blanks around it allowed).
bool ReadInt(std::string_view s, int& out) {
  s = TrimBlanks(s);
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

// Digits with '.' as decimal point, an optional sign and exponent, leading blanks allowed.
bool ReadNumber(std::string_view s, double& out) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digits = true;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digits = true;
  }
  if (!digits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool expDigits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, expDigits = true;
    if (!expDigits) return false;
  }
  if (i != s.size()) return false;
  // ParseDouble also accepts the nan and inf words; the scan above has already turned those away.
  return vg_detail::ParseDouble(s, out);
}

// V compared with the operand O; op is '>' or '<'.
bool Compare(std::string_view v, std::string_view o, char op, bool inclusive, const TVgFormatSettings& fmt) {
  double dv, dov, dateV, dateO;
  // Picks how to compare: as numbers when neither text is a date and both read as numbers, as
  // dates when both are dates, otherwise byte by byte as text. Separators are stripped only for
  // the number reading, so with the default settings "1,250" is 1250 and beats "900", although as
  // text it would come first.
  const std::string sv = ROziVerav::StripThousandSep(v, fmt);
  const std::string so = ROziVerav::StripThousandSep(o, fmt);
  const bool vDate = ROziVerav::IsDate(v, dateV, fmt);
  const bool oDate = ROziVerav::IsDate(o, dateO, fmt);
  if (!vDate && !oDate && ReadNumber(sv, dv) && ReadNumber(so, dov)) {
    return op == '>' ? (inclusive ? dv >= dov : dv > dov) : (inclusive ? dv <= dov : dv < dov);
  }
  if (vDate && oDate) {
    return op == '>' ? (inclusive ? dateV >= dateO : dateV > dateO) : (inclusive ? dateV <= dateO : dateV < dateO);
  }
  // The operand is on the left here, so a negative c means that v is the greater: v "b" against o
  // "a" gives c < 0 and satisfies '>'.
  const int c = o.compare(v);
  return op == '>' ? (inclusive ? c <= 0 : c < 0) : (inclusive ? c >= 0 : c > 0);
}

// The operand after the first `op` in C.
std::string Operand(std::string_view c, size_t at, bool& inclusive, bool endAtAnySpace) {
  // Reads what follows the sign at index at, drops the quotes and stops at a blank, & or | outside
  // them: in ">=5&<10" the sign at 0 gives "5" with inclusive set, the sign at 4 gives "10".
  size_t i = at + 1;
  inclusive = i < c.size() && c[i] == '=';
  if (inclusive) ++i;
  while (i < c.size() && c[i] == ' ') ++i;
  std::string out;
  bool quoted = false;
  if (i < c.size() && c[i] == '"') {
    quoted = true;
    ++i;
  }
  for (; i < c.size(); ++i) {
    const char ch = c[i];
    if (ch == '"') {
      quoted = !quoted;
      continue;
    }
    if (ch == ' ') {
      if (endAtAnySpace || !quoted || out.empty()) break;
    } else if ((ch == '&' || ch == '|') && !quoted) {
      break;
    }
    out += ch;
  }
  return out;
}

std::u32string ToU32(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) out += vg_detail::DecodeUtf8(s, i);
  return out;
}

std::string ToUtf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) AppendUtf8(out, c);
  return out;
}

bool Wildcard(std::string_view pattern, std::string_view value, const TVgFormatSettings& fmt) {
  // An empty pattern accepts any value, which is what lets a trailing * accept whatever is left.
  if (pattern.empty() || value.empty()) return true;
  // Works on code points so that ? stands for one character, not for one byte: é is two bytes in
  // UTF-8 but takes a single ?.
  const std::u32string c = ToU32(pattern);
  const std::u32string v = ToU32(value);
  size_t p = 0, q = 0;
  bool negate = false;
  bool ok = true;
  while (ok && !(p >= c.size() && q >= v.size())) {
    if (p >= c.size()) {
      ok = false;  // the pattern is used up, the value is not
      break;
    }
    const char32_t ch = c[p];
    if (ch == '!') {
      negate = true;
      ++p;
    } else if (ch == '"') {
      ++p;
    } else if (ch == '*') {
      while (p < c.size() && c[p] == '*') ++p;
      const std::string rest = ToUtf8(std::u32string_view(c).substr(p));
      // Stepping back one character keeps a try available when the value is used up: for "abc*"
      // and "abc", q is 3, the only start is 2, and the empty rest matches. With q itself as the
      // limit the loop would not run and the match would fail.
      const size_t longest = q > 0 ? q - 1 : 0;
      bool found = false;
      // Starts at the last character, not at the end: Wildcard accepts an empty value for any
      // pattern, so an empty tail would let "a*b" accept "a".
      for (size_t start = v.size(); start-- > longest;) {
        // The rest goes back through Matches, so further wildcards are handled there; each level
        // has consumed at least one *, so the recursion ends.
        if (ROziVerav::Matches(rest, ToUtf8(std::u32string_view(v).substr(start)), fmt)) {
          found = true;
          break;
        }
      }
      ok = found;
      break;
    } else if (ch == '?') {
      ok = q < v.size();
      ++p, ++q;
    } else {
      ok = q < v.size() && v[q] == ch;
      ++p, ++q;
    }
  }
  return negate ? !ok : ok;
}

// The letter-case rules of Unicode: those of the C library's UTF-8 locale, a locale object of our own (the
// process's locale is not touched). Where that locale cannot be opened (a test may point the locale search
// path elsewhere for a while) it is asked for again next time, and ASCII and Latin-1 serve meanwhile.
std::optional<std::locale> OpenUtf8Locale() {
  try {
    return std::locale("C.UTF-8");
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

std::optional<std::locale> UnicodeLocale() {
  // Only the first attempt is kept; when it failed, each later call opens a locale of its own.
  static const std::optional<std::locale> opened = OpenUtf8Locale();
  return opened ? opened : OpenUtf8Locale();
}

std::string UpperText(std::string_view s) {
  std::u32string u = ToU32(s);
  const std::optional<std::locale> locale = UnicodeLocale();
  const std::ctype<wchar_t>* unicode = locale ? &std::use_facet<std::ctype<wchar_t>>(*locale) : nullptr;
  for (char32_t& c : u) {
    // Without the locale, or for a code point wchar_t cannot hold, 0x20 is taken off a to z and
    // the Latin-1 letters U+00E0 to U+00FE: é U+00E9 becomes É U+00C9. U+00F7 is the division sign
    // and stays.
    if (unicode != nullptr && c <= static_cast<char32_t>(WCHAR_MAX))
      c = static_cast<char32_t>(unicode->toupper(static_cast<wchar_t>(c)));
    else if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
      c -= 0x20;
  }
  return ToUtf8(u);
}

}  // namespace

char ROziVerav::FirstChar(std::string_view ACharset, std::string_view AValue, int& spos) {
  bool quoted = false;
  for (size_t i = 0; i < AValue.size(); ++i) {
    if (AValue[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && Contains(ACharset, AValue[i])) {
      spos = static_cast<int>(i);
      return AValue[i];
    }
  }
  spos = -1;
  return 0;
}

std::string ROziVerav::StripLogicSpaces(std::string_view AValue) {
  std::string out;
  bool quoted = false;
  for (char c : AValue) {
    // The quotes themselves stay, because FirstChar and Operand still need them to tell quoted
    // text apart: > 5 & "a b" becomes >5&"a b".
    if (c == '"') quoted = !quoted;
    if (c == ' ' && !quoted) continue;
    out += c;
  }
  return out;
}

int ROziVerav::ClosingParenthesis(std::string_view s1) {
  int open = 0, close = 0;
  for (size_t i = 0; i < s1.size(); ++i) {
    if (s1[i] == '(') ++open;
    if (s1[i] == ')') {
      ++close;
      // Equal counts mean the first group is complete: "(a(b)c)d" has 2 and 2 at the second ")",
      // which gives 7.
      if (open == close) return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

std::string ROziVerav::StripThousandSep(std::string_view ps, const TVgFormatSettings& AFormat) {
  std::string out;
  for (char c : ps)
    if (c != AFormat.ThousandSeparator) out += c;
  return out;
}

bool ROziVerav::IsDate(std::string_view AValue, double& ADate, const TVgFormatSettings& AFormat) {
  // The order of day, month and year in the text follows the short date format.
  const std::string format = UpperText(AFormat.ShortDateFormat);
  const size_t posD = format.find('D'), posM = format.find('M'), posY = format.find('Y');
  // Counts how many of the three letters stand before pos, which is the index of that field in the
  // text: for "mm/dd/yyyy" month is 0, day 1 and year 2, so "12/31/2024" is 31 December.
  auto rank = [&](size_t pos) { return (pos > posD) + (pos > posM) + (pos > posY); };

  const size_t sep1 = AValue.find(AFormat.DateSeparator);
  const std::string_view part1 = AValue.substr(0, sep1);
  std::string_view rest = sep1 == std::string_view::npos ? std::string_view() : AValue.substr(sep1 + 1);
  const size_t sep2 = rest.find(AFormat.DateSeparator);
  const std::string_view part2 = rest.substr(0, sep2);
  rest = sep2 == std::string_view::npos ? std::string_view() : TrimBlanks(rest.substr(sep2 + 1));
  const size_t space = rest.find(' ');
  const std::string_view part3 = rest.substr(0, space);
  const std::string_view timePart = space == std::string_view::npos ? std::string_view() : TrimBlanks(rest.substr(space + 1));

  int parts[3];
  // Text without two separators leaves an empty part, which ReadInt refuses; so a plain number
  // such as "125" is no date and Compare can treat it as a number.
  if (!ReadInt(part1, parts[0]) || !ReadInt(part2, parts[1]) || !ReadInt(part3, parts[2])) return false;
  const int day = parts[rank(posD) % 3], month = parts[rank(posM) % 3], year = parts[rank(posY) % 3];
  if (day > 31 || month > 12) return false;

  // Years are taken as written; an impossible day (31 February) is no date.
  using namespace std::chrono;
  // Has to run before the casts below, where a negative day or month would turn into a huge
  // unsigned value.
  if (year < 1 || year > 9999 || month < 1 || day < 1) return false;
  const year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                           std::chrono::day{static_cast<unsigned>(day)}};
  if (!ymd.ok()) return false;
  // 25569 is the number of days from 1899-12-30 to 1970-01-01, so 2 January 1970 gives 25570.
  const double days = static_cast<double>(sys_days(ymd).time_since_epoch().count()) + 25569.0;

  int hour = 0, minute = 0, second = 0;
  if (!timePart.empty()) {
    const size_t t1 = timePart.find(AFormat.TimeSeparator);
    if (t1 == std::string_view::npos) {
      // Not a date and time; the date is given all the same, at midnight.
      ADate = days;
      return false;
    }
    if (!ReadInt(timePart.substr(0, t1), hour) || hour > 23) return false;
    const std::string_view after = timePart.substr(t1 + 1);
    const size_t t2 = after.find(AFormat.TimeSeparator);
    if (t2 != std::string_view::npos) {
      if (!ReadInt(after.substr(0, t2), minute) || !ReadInt(after.substr(t2 + 1), second) || second > 60)
        return false;
    } else if (!ReadInt(after, minute)) {
      return false;
    }
    if (minute > 59) return false;
  }
  // An impossible time (60 seconds) is no date either.
  if (hour < 0 || minute < 0 || second < 0 || second > 59) return false;
  // The time is the fraction of a day: 18:00 is 64800 / 86400 = 0.75.
  ADate = days + (hour * 3600 + minute * 60 + second) / 86400.0;
  return true;
}

bool ROziVerav::Matches(std::string_view s0a, std::string_view s1a, const TVgFormatSettings& AFormat) {
  const std::string_view c = s0a;
  bool gt = true, lt = true, hasGt = false, hasLt = false;
  const size_t atGt = c.find('>');
  if (atGt != std::string_view::npos) {
    bool inclusive;
    const std::string operand = Operand(c, atGt, inclusive, false);
    gt = Compare(s1a, operand, '>', inclusive, AFormat);
    hasGt = true;
  }
  const size_t atLt = c.find('<');
  if (atLt != std::string_view::npos) {
    bool inclusive;
    const std::string operand = Operand(c, atLt, inclusive, true);
    lt = Compare(s1a, operand, '<', inclusive, AFormat);
    hasLt = true;
  }
  if (Contains(c, '!')) {
    if (atGt == std::string_view::npos) hasGt = true;
    if (atLt == std::string_view::npos) hasLt = true;
  }
  if (Contains(c, '^') && (hasGt || hasLt)) return gt || lt;
  // Must come before the next test, which is content with one success: for ">5&<10" and 12, gt
  // holds and lt does not, so the answer is false.
  if (Contains(c, '&') && hasGt && hasLt) return gt && lt;
  if ((atGt != std::string_view::npos && gt) || (atLt != std::string_view::npos && lt)) return true;
  return Wildcard(c, s1a, AFormat);
}

bool ROziVerav::MatchStr(std::string_view AValue1, std::string_view AValue2, bool ACaseSensitive,
                         const TVgFormatSettings& AFormat) {
  if (ACaseSensitive) return Matches(AValue1, AValue2, AFormat);
  return Matches(UpperText(AValue1), UpperText(AValue2), AFormat);
}

bool ROziVerav::MatchStrEx(std::string_view AValue1, std::string_view AValue2, bool ACaseSensitive,
                           const TVgFormatSettings& AFormat) {
  std::string c = StripLogicSpaces(TrimBlanks(AValue1));
  if (!c.empty() && c[0] == '=') c.erase(0, 1);
  // An empty condition, or a lone "=", asks for an empty value.
  if (c.empty()) return AValue2.empty();
  // Wildcard would accept the empty value, so "*" needs its own rule: it asks for at least one
  // character.
  if (c == "*" && AValue2.empty()) return false;

  // No precedence: each part is folded into the result by the operator before it.
  bool result = true;
  char pending = 0;
  bool anyOperator = false;
  // With "a;b&c" and the value "a", the parts give true, then true or false, then true and false:
  // the result is false, as for (a;b)&c.
  auto fold = [&](bool part) {
    switch (pending) {
      case 0: result = part; break;
      case '&': result = result && part; break;
      case '(': break;  // the empty text between a group's ")" and the next operator
      default: result = result || part; break;
    }
  };
  for (;;) {
    int spos;
    char found = FirstChar("(;^&|", c, spos);
    if (found == 0) break;
    if (found == '(' && ClosingParenthesis(std::string_view(c).substr(static_cast<size_t>(spos))) == 0) {
      // An unmatched "(" is an ordinary character: look for the next operator after it.
      int next;
      found = FirstChar(";^&|", std::string_view(c).substr(static_cast<size_t>(spos)), next);
      if (found == 0) break;
      // next counts from the parenthesis: in "a(b;c" spos is 1 and next is 2, so the split falls
      // at 3 and the part is "a(b".
      spos += next;
    }
    if (found == '(' && spos == 0) {
      const int close = ClosingParenthesis(c);
      // Only the text inside the parentheses goes down: "(b;c)&d" has its ")" at position 5, so 3
      // characters from index 1. The remaining "&d" then yields an empty part, which fold ignores
      // because pending is '('.
      fold(MatchStrEx(std::string_view(c).substr(1, static_cast<size_t>(close) - 2), AValue2, ACaseSensitive,
                      AFormat));
      c.erase(0, static_cast<size_t>(close));
    } else {
      fold(MatchStr(std::string_view(c).substr(0, static_cast<size_t>(spos)), AValue2, ACaseSensitive, AFormat));
      c.erase(0, static_cast<size_t>(spos) + 1);
    }
    pending = found;
    anyOperator = true;
  }
  const bool last = MatchStr(c, AValue2, ACaseSensitive, AFormat);
  if (!anyOperator) return last;
  fold(last);
  return result;
}

}  // namespace tidewell
