// Dates and times as text: FormatDateTime, the readers and ISO 8601 (declared in foundation/date_time.h).

#include "foundation/date_time.h"

#include "platform/unicode_chars.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace tidewell {

namespace {

constexpr const char* kShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};

// ASCII only: the pattern letters and the names compared are ASCII, and no locale may change them.
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool StartsWithNoCase(std::string_view s, size_t pos, std::string_view what) {
  if (pos > s.size() || s.size() - pos < what.size()) return false;
  for (size_t i = 0; i < what.size(); ++i)
    if (Upper(s[pos + i]) != Upper(what[i])) return false;
  return true;
}

// The decimal digits of v, at least minDigits of them (zeros after the sign), written backwards before End;
// returns the first character.
char* NumberBefore(char* End, int v, int minDigits) {
  char* p = End;
  unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  // At most ten digits and a sign fit in front of any caller's buffer of 16.
  while (End - p < std::min(minDigits, 12)) *--p = '0';
  if (v < 0) *--p = '-';
  return p;
}

void AppendNumber(std::string& out, int v, int minDigits) {
  char buf[16];
  char* const end = buf + sizeof buf;
  const char* first = NumberBefore(end, v, minDigits);
  out.append(first, static_cast<size_t>(end - first));
}

// "00" .. "99".
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// A date or time text gathered on the stack and appended to its string in one go (when full, and at the end).
class TShortText {
 public:
  explicit TShortText(std::string& Out) : FOut(Out) {}
  ~TShortText() { Flush(); }
  TShortText(const TShortText&) = delete;
  TShortText& operator=(const TShortText&) = delete;

  void Put(char c) {
    if (FLength == sizeof FBuffer) Flush();
    FBuffer[FLength++] = c;
  }
  void Put(std::string_view s) {
    if (s.size() > sizeof FBuffer - FLength) {
      Flush();
      if (s.size() > sizeof FBuffer) {
        FOut.append(s);
        return;
      }
    }
    std::copy(s.begin(), s.end(), FBuffer + FLength);
    FLength += s.size();
  }
  void Number(int v, int minDigits) {
    // The usual fields (two-digit parts, milliseconds, four-digit years) straight from a table of pairs.
    if (v >= 0 && v < 100 && minDigits == 2 && FLength + 2 <= sizeof FBuffer) {
      FBuffer[FLength] = kPairs[2 * v];
      FBuffer[FLength + 1] = kPairs[2 * v + 1];
      FLength += 2;
      return;
    }
    if (v >= 0 && v < 10000 && minDigits >= 1 && minDigits <= 4 && FLength + 4 <= sizeof FBuffer) {
      const int digits = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : 4;
      const int width = std::max(digits, minDigits);
      char* p = FBuffer + FLength + width;
      FLength += static_cast<size_t>(width);
      for (int left = width; left > 0; left -= 2, v /= 100) {
        const char* pair = kPairs + 2 * (v % 100);
        *--p = pair[1];
        if (left > 1) *--p = pair[0];
      }
      return;
    }
    char buf[16];
    char* const end = buf + sizeof buf;
    const char* first = NumberBefore(end, v, minDigits);
    Put(std::string_view(first, static_cast<size_t>(end - first)));
  }
  void Flush() {
    FOut.append(FBuffer, FLength);
    FLength = 0;
  }

 private:
  std::string& FOut;
  char FBuffer[64];
  size_t FLength = 0;
};

// True when the pattern (outside quotes) holds am/pm or a/p, which turns the hour into 1..12.
bool UsesTwelveHours(std::string_view p) {
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '\'' || p[i] == '"') {
      const size_t close = p.find(p[i], i + 1);
      if (close == std::string_view::npos) return false;
      i = close;
    } else if (StartsWithNoCase(p, i, "am/pm") || StartsWithNoCase(p, i, "a/p") || StartsWithNoCase(p, i, "ampm")) {
      return true;
    }
  }
  return false;
}

void SkipBlanks(std::string_view s, size_t& pos) {
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
}

// Digits at pos: their value (up to nine digits) and how many there were.
bool ScanNumber(std::string_view s, size_t& pos, int& value, int& digits) {
  size_t p = pos;
  int64_t v = 0;
  while (p < s.size() && IsDigit(s[p])) {
    if (p - pos >= 9) return false;
    v = v * 10 + (s[p] - '0');
    ++p;
  }
  if (p == pos) return false;
  digits = static_cast<int>(p - pos);
  value = static_cast<int>(v);
  pos = p;
  return true;
}

bool ScanChar(std::string_view s, size_t& pos, char c) {
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

// The digits of a fraction of a second at pos: whole milliseconds and the part of a millisecond beyond.
// Keeping whole milliseconds apart gives the same day count as EncodeTime for texts to the millisecond.
void ScanSecondFraction(std::string_view s, size_t& pos, int& ms, double& subMs) {
  ms = 0;
  subMs = 0;
  int digits = 0;
  double scale = 0.1;
  for (; pos < s.size() && IsDigit(s[pos]); ++pos, ++digits) {
    if (digits < 3) {
      ms = ms * 10 + (s[pos] - '0');
    } else {
      subMs += (s[pos] - '0') * scale;
      scale /= 10;
    }
  }
  for (; digits < 3; ++digits) ms *= 10;
}

// A day count from whole days, milliseconds of the day and a part of a millisecond.
TDateTime DayCount(double days, int64_t ms, double subMs) {
  return days + (static_cast<double>(ms) + subMs) / 86400000.0;
}

// The order of day ('D'), month ('M') and year ('Y') in a short date layout, as the numbers of a typed date come:
// "DMY", "YDM"... Text in quotes is left out; a letter the layout does not have follows the others in the
// order year, month, day.
std::string DateOrderOf(std::string_view shortDateFormat) {
  std::string order;
  for (size_t i = 0; i < shortDateFormat.size(); ++i) {
    const char c = shortDateFormat[i];
    if (c == '\'' || c == '"') {
      const size_t close = shortDateFormat.find(c, i + 1);
      if (close == std::string_view::npos) break;
      i = close;
      continue;
    }
    const char u = Upper(c);
    if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order += u;
  }
  for (char u : {'Y', 'M', 'D'})
    if (order.find(u) == std::string::npos) order += u;
  return order;
}

int CurrentLocalYear() {
  return DecodeDateTime(UtcToLocal(UtcNow())).Year;
}

// A one- or two-digit year lands within 50 years of the current year (sliding century window).
int ExpandYear(int year, int digits) {
  if (digits > 2) return year;
  const int base = CurrentLocalYear() - 50;
  year += base / 100 * 100;
  if (year < base) year += 100;
  return year;
}

bool ScanDate(std::string_view s, size_t& pos, TDateTime& out, const TFormatSettings& fs) {
  size_t p = pos;
  int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
  if (!ScanNumber(s, p, n1, l1) || !ScanChar(s, p, fs.DateSeparator) || !ScanNumber(s, p, n2, l2)) return false;
  bool three = false;
  {
    size_t q = p;
    if (ScanChar(s, q, fs.DateSeparator) && ScanNumber(s, q, n3, l3)) {
      three = true;
      p = q;
    }
  }
  int y = 0, m = 0, d = 0, yearDigits = 4;
  const std::string order = DateOrderOf(fs.ShortDateFormat);
  if (!three) {
    y = CurrentLocalYear();
    if (order.find('D') < order.find('M')) {
      d = n1;
      m = n2;
    } else {
      m = n1;
      d = n2;
    }
  } else if (l1 > 2 && order[0] != 'Y') {
    // A year typed first with all its digits: year, month, day whatever the layout.
    y = n1, yearDigits = l1, m = n2, d = n3;
  } else {
    const int numbers[] = {n1, n2, n3}, digits[] = {l1, l2, l3};
    for (size_t i = 0; i < 3; ++i) {
      if (order[i] == 'Y') {
        y = numbers[i];
        yearDigits = digits[i];
      } else if (order[i] == 'M') {
        m = numbers[i];
      } else {
        d = numbers[i];
      }
    }
  }
  if (three) y = ExpandYear(y, yearDigits);
  if (!TryEncodeDate(y, m, d, out)) return false;
  pos = p;
  return true;
}

// +1 for PM, 0 for AM, -1 for neither: the settings' words, or AM and PM in any case.
int ScanHalfOfDay(std::string_view s, size_t& pos, const TFormatSettings& fs) {
  // The longer word first: one may begin with the other.
  const bool pmFirst = fs.TimePMString.size() > fs.TimeAMString.size();
  for (int half : {pmFirst ? 1 : 0, pmFirst ? 0 : 1}) {
    const std::string& word = half ? fs.TimePMString : fs.TimeAMString;
    // The locale's words are read in either case whatever their script ("ΜΜ" for "μμ", "KIKIIƊE" for "kikiiɗe").
    const size_t matched = word.empty() ? std::string_view::npos : MatchFoldedPrefix(s, pos, word);
    if (matched != std::string_view::npos) {
      pos += matched;
      return half;
    }
  }
  if (StartsWithNoCase(s, pos, "AM")) {
    pos += 2;
    return 0;
  }
  if (StartsWithNoCase(s, pos, "PM")) {
    pos += 2;
    return 1;
  }
  return -1;
}

bool ScanTime(std::string_view s, size_t& pos, TDateTime& out, const TFormatSettings& fs) {
  size_t p = pos;
  SkipBlanks(s, p);
  int half = ScanHalfOfDay(s, p, fs);
  if (half >= 0) SkipBlanks(s, p);
  int hour = 0, minute = 0, second = 0, digits = 0, ms = 0;
  double subMs = 0;
  if (!ScanNumber(s, p, hour, digits)) return false;
  if (ScanChar(s, p, fs.TimeSeparator)) {
    if (!ScanNumber(s, p, minute, digits)) return false;
    if (ScanChar(s, p, fs.TimeSeparator)) {
      if (!ScanNumber(s, p, second, digits)) return false;
      if (p + 1 < s.size() && s[p] == fs.DecimalSeparator && IsDigit(s[p + 1])) {
        ++p;
        ScanSecondFraction(s, p, ms, subMs);
      }
    }
  }
  if (half < 0) {
    size_t q = p;
    SkipBlanks(s, q);
    half = ScanHalfOfDay(s, q, fs);
    if (half >= 0) p = q;
  }
  if (half >= 0) {
    if (hour < 1 || hour > 12) return false;
    hour = hour % 12 + 12 * half;
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  out = DayCount(0, ((hour * 60LL + minute) * 60 + second) * 1000 + ms, subMs);
  pos = p;
  return true;
}

bool AtEnd(std::string_view s, size_t pos) {
  SkipBlanks(s, pos);
  return pos == s.size();
}

bool ScanDigitsExactly(std::string_view s, size_t& pos, int count, int& value) {
  if (pos > s.size() || s.size() - pos < static_cast<size_t>(count)) return false;
  value = 0;
  for (int i = 0; i < count; ++i) {
    if (!IsDigit(s[pos + i])) return false;
    value = value * 10 + (s[pos + i] - '0');
  }
  pos += count;
  return true;
}

}  // namespace

namespace {

// A pattern read once into the steps that write it; the separators come from the settings of each call.
struct TPatternStep {
  enum TKind : uint8_t { Literal, DateSep, TimeSep, AmPm, AP, AmPmWord, Field } Kind;
  char Token = 0;      // Field: Y, M, D, H, N, S, Z
  uint8_t Count = 0;   // Field: letters in the run
  std::string Text;    // Literal text; AmPm: "am/pm" as written; AP: "a/p" as written
};

struct TCompiledPattern {
  std::vector<TPatternStep> Steps;
  bool Twelve = false;
  // Writes nothing that changes within a day (no hour, minute, second, millisecond or half of the day).
  bool DateOnly = true;
  // Writes the settings' words for the halves of the day ("ampm"): its text depends on more than the separators.
  bool UsesWords = false;
  // The text last written with this pattern, for the time (or, for a date-only pattern, the day) and the
  // separators it was written with: messages come in runs that share a time stamp (every frame of one read),
  // or at least a day, and each shows its date and time.
  bool HasLast = false;
  TDateTime LastTime = 0;
  int LastYear = 0, LastMonth = 0, LastDay = 0;
  char LastDateSeparator = 0, LastTimeSeparator = 0;
  std::string LastText;
};

void AddLiteral(TCompiledPattern& c, std::string_view text) {
  if (text.empty()) return;
  if (c.Steps.empty() || c.Steps.back().Kind != TPatternStep::Literal)
    c.Steps.push_back(TPatternStep{TPatternStep::Literal, 0, 0, {}});
  c.Steps.back().Text.append(text);
}

TCompiledPattern CompilePattern(std::string_view pattern) {
  TCompiledPattern c;
  c.Twelve = UsesTwelveHours(pattern);
  char last = ' ';
  size_t i = 0;
  while (i < pattern.size()) {
    const char ch = pattern[i];
    if (ch == '\'' || ch == '"') {
      const size_t close = pattern.find(ch, i + 1);
      const size_t end = close == std::string_view::npos ? pattern.size() : close;
      AddLiteral(c, pattern.substr(i + 1, end - i - 1));
      i = end == pattern.size() ? end : end + 1;
      continue;
    }
    if (ch == '/' || ch == ':') {
      c.Steps.push_back(TPatternStep{ch == '/' ? TPatternStep::DateSep : TPatternStep::TimeSep, 0, 0, {}});
      ++i;
      continue;
    }
    char token = Upper(ch);
    if (token < 'A' || token > 'Z') {
      AddLiteral(c, pattern.substr(i, 1));
      ++i;
      continue;
    }
    if (token == 'A') {
      last = token;
      if (StartsWithNoCase(pattern, i, "ampm")) {
        c.DateOnly = false;
        c.UsesWords = true;
        c.Steps.push_back(TPatternStep{TPatternStep::AmPmWord, 0, 0, {}});
        i += 4;
      } else if (StartsWithNoCase(pattern, i, "am/pm")) {
        c.DateOnly = false;
        c.Steps.push_back(TPatternStep{TPatternStep::AmPm, 0, 0, std::string(pattern.substr(i, 5))});
        i += 5;
      } else if (StartsWithNoCase(pattern, i, "a/p")) {
        c.DateOnly = false;
        c.Steps.push_back(TPatternStep{TPatternStep::AP, 0, 0, std::string(pattern.substr(i, 3))});
        i += 3;
      } else {
        AddLiteral(c, pattern.substr(i, 1));
        ++i;
      }
      continue;
    }
    size_t count = 1;
    while (i + count < pattern.size() && Upper(pattern[i + count]) == token) ++count;
    if (token == 'M' && last == 'H') token = 'N';
    last = token;
    switch (token) {
      case 'Y':
      case 'M':
      case 'D':
      case 'H':
      case 'N':
      case 'S':
      case 'Z':
        c.Steps.push_back(TPatternStep{TPatternStep::Field, token, static_cast<uint8_t>(std::min<size_t>(count, 255)), {}});
        if (token != 'Y' && token != 'M' && token != 'D') c.DateOnly = false;
        break;
      default:
        AddLiteral(c, pattern.substr(i, count));
        break;
    }
    i += count;
  }
  return c;
}

// The compiled form of a pattern, from a small cache of this thread's recent patterns (a program formats
// with a handful of patterns, each many times).
TCompiledPattern& CompiledPattern(std::string_view pattern) {
  struct TEntry {
    std::string Pattern;
    TCompiledPattern Compiled;
    bool Used = false;
  };
  constexpr size_t kEntries = 8;
  thread_local std::array<TEntry, kEntries> cache;
  thread_local size_t next = 0;
  for (TEntry& e : cache)
    if (e.Used && e.Pattern == pattern) return e.Compiled;
  TEntry& e = cache[next];
  next = (next + 1) % kEntries;
  e.Pattern.assign(pattern);
  e.Compiled = CompilePattern(pattern);
  e.Used = true;
  return e.Compiled;
}

// Writes the pattern's text of t.
void WriteDateTime(std::string& out, const TCompiledPattern& c, TDateTime t, const TDateTimeFields& f,
                   const TFormatSettings& fs);

}  // namespace

std::string FormatDateTime(std::string_view pattern, TDateTime t, const TFormatSettings& fs) {
  std::string out;
  AppendDateTime(out, pattern, t, fs);
  return out;
}

void AppendDateTime(std::string& out, std::string_view pattern, TDateTime t, const TFormatSettings& fs) {
  TCompiledPattern& c = CompiledPattern(pattern);
  if (c.UsesWords) {
    WriteDateTime(out, c, t, DecodeDateTime(t), fs);
    return;
  }
  if (c.HasLast && c.LastTime == t && c.LastDateSeparator == fs.DateSeparator &&
      c.LastTimeSeparator == fs.TimeSeparator) {
    out += c.LastText;
    return;
  }
  const TDateTimeFields f = DecodeDateTime(t);
  // A date-only pattern writes the same text all day (a day outside the calendar, all zeros, is not kept).
  const bool sameDay = c.DateOnly && f.Year != 0 && c.LastYear == f.Year && c.LastMonth == f.Month &&
                       c.LastDay == f.Day;
  if (sameDay && c.HasLast && c.LastDateSeparator == fs.DateSeparator && c.LastTimeSeparator == fs.TimeSeparator) {
    out += c.LastText;
    c.LastTime = t;
    return;
  }
  const size_t start = out.size();
  WriteDateTime(out, c, t, f, fs);
  c.LastText.assign(out, start);
  c.LastTime = t;
  c.LastYear = f.Year;
  c.LastMonth = f.Month;
  c.LastDay = f.Day;
  c.LastDateSeparator = fs.DateSeparator;
  c.LastTimeSeparator = fs.TimeSeparator;
  c.HasLast = true;
}

namespace {

void WriteDateTime(std::string& out, const TCompiledPattern& c, TDateTime t, const TDateTimeFields& f,
                   const TFormatSettings& fs) {
  TShortText text(out);
  for (const TPatternStep& step : c.Steps) {
    switch (step.Kind) {
      case TPatternStep::Literal:
        text.Put(step.Text);
        continue;
      case TPatternStep::DateSep:
        text.Put(fs.DateSeparator);
        continue;
      case TPatternStep::TimeSep:
        text.Put(fs.TimeSeparator);
        continue;
      case TPatternStep::AmPm:
        text.Put(std::string_view(step.Text).substr(f.Hour >= 12 ? 3 : 0, 2));
        continue;
      case TPatternStep::AP:
        text.Put(step.Text[f.Hour >= 12 ? 2 : 0]);
        continue;
      case TPatternStep::AmPmWord:
        text.Put(f.Hour >= 12 ? fs.TimePMString : fs.TimeAMString);
        continue;
      case TPatternStep::Field:
        break;
    }
    const size_t count = step.Count;
    const int two = count >= 2 ? 2 : 1;
    switch (step.Token) {
      case 'Y':
        if (count <= 2)
          text.Number(f.Year % 100, 2);
        else
          text.Number(f.Year, 4);
        break;
      case 'M':
        if (count <= 2)
          text.Number(f.Month, two);
        else if (f.Month >= 1)
          text.Put(count == 3 ? kShortMonthNames[f.Month - 1] : kLongMonthNames[f.Month - 1]);
        break;
      case 'D':
        if (count <= 2) {
          text.Number(f.Day, two);
        } else {
          const int dow = DayOfWeek(t);
          if (dow >= 1) text.Put(count == 3 ? kShortDayNames[dow - 1] : kLongDayNames[dow - 1]);
        }
        break;
      case 'H':
        text.Number(c.Twelve ? (f.Hour % 12 == 0 ? 12 : f.Hour % 12) : f.Hour, two);
        break;
      case 'N':
        text.Number(f.Minute, two);
        break;
      case 'S':
        text.Number(f.Second, two);
        break;
      case 'Z':
        text.Number(f.Millisecond, count >= 2 ? 3 : 1);
        break;
      default:
        break;
    }
  }
}

}  // namespace

bool TryStrToDate(std::string_view text, TDateTime& out, const TFormatSettings& fs) {
  size_t pos = 0;
  SkipBlanks(text, pos);
  TDateTime d = 0;
  if (!ScanDate(text, pos, d, fs) || !AtEnd(text, pos)) return false;
  out = d;
  return true;
}

bool TryStrToTime(std::string_view text, TDateTime& out, const TFormatSettings& fs) {
  size_t pos = 0;
  TDateTime t = 0;
  if (!ScanTime(text, pos, t, fs) || !AtEnd(text, pos)) return false;
  out = t;
  return true;
}

bool TryStrToDateTime(std::string_view text, TDateTime& out, const TFormatSettings& fs) {
  size_t pos = 0;
  SkipBlanks(text, pos);
  TDateTime d = 0;
  if (ScanDate(text, pos, d, fs)) {
    if (AtEnd(text, pos)) {
      out = d;
      return true;
    }
    TDateTime t = 0;
    if (pos < text.size() && IsBlank(text[pos]) && ScanTime(text, pos, t, fs) && AtEnd(text, pos)) {
      out = d + t;
      return true;
    }
  }
  return TryStrToTime(text, out, fs);
}

std::string DateToISO8601(TDateTime utc, bool local) {
  int offset = 0;
  if (local) {
    offset = LocalOffsetSecondsAt(utc);
    utc += offset / 86400.0;
  }
  const TDateTimeFields f = DecodeDateTime(utc);
  std::string out;
  out.reserve(29);
  AppendNumber(out, f.Year, 4);
  out += '-';
  AppendNumber(out, f.Month, 2);
  out += '-';
  AppendNumber(out, f.Day, 2);
  out += 'T';
  AppendNumber(out, f.Hour, 2);
  out += ':';
  AppendNumber(out, f.Minute, 2);
  out += ':';
  AppendNumber(out, f.Second, 2);
  out += '.';
  AppendNumber(out, f.Millisecond, 3);
  if (!local) {
    out += 'Z';
  } else {
    out += offset < 0 ? '-' : '+';
    const int minutes = std::abs(offset) / 60;
    AppendNumber(out, minutes / 60, 2);
    out += ':';
    AppendNumber(out, minutes % 60, 2);
  }
  return out;
}

bool TryISO8601ToDate(std::string_view text, TDateTime& utc) {
  size_t p = 0;
  SkipBlanks(text, p);
  int year = 0, month = 0, day = 0;
  if (!ScanDigitsExactly(text, p, 4, year) || !ScanChar(text, p, '-') || !ScanDigitsExactly(text, p, 2, month) ||
      !ScanChar(text, p, '-') || !ScanDigitsExactly(text, p, 2, day))
    return false;
  TDateTime date = 0;
  if (!TryEncodeDate(year, month, day, date)) return false;
  int64_t ms = 0;  // milliseconds from the start of the day, less the zone's offset
  double subMs = 0;
  if (p < text.size() && (text[p] == 'T' || text[p] == 't')) {
    ++p;
    int hour = 0, minute = 0, second = 0, fractionMs = 0;
    if (!ScanDigitsExactly(text, p, 2, hour) || !ScanChar(text, p, ':') || !ScanDigitsExactly(text, p, 2, minute))
      return false;
    if (ScanChar(text, p, ':')) {
      if (!ScanDigitsExactly(text, p, 2, second)) return false;
      if (p < text.size() && (text[p] == '.' || text[p] == ',')) {
        ++p;
        if (p >= text.size() || !IsDigit(text[p])) return false;
        ScanSecondFraction(text, p, fractionMs, subMs);
      }
    }
    if (hour > 23 || minute > 59 || second > 59) return false;
    ms = ((hour * 60LL + minute) * 60 + second) * 1000 + fractionMs;
    if (p < text.size() && (text[p] == 'Z' || text[p] == 'z')) {
      ++p;
    } else if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
      const int sign = text[p] == '-' ? -1 : 1;
      ++p;
      int oh = 0, om = 0;
      if (!ScanDigitsExactly(text, p, 2, oh)) return false;
      if (ScanChar(text, p, ':')) {
        if (!ScanDigitsExactly(text, p, 2, om)) return false;
      } else if (p < text.size() && IsDigit(text[p])) {
        if (!ScanDigitsExactly(text, p, 2, om)) return false;
      }
      if (oh > 23 || om > 59) return false;
      ms -= sign * (oh * 60LL + om) * 60000;
    }
  }
  // Carry a zone shift across midnight into the day, so a text to the millisecond gives the same day count
  // as EncodeDateTime of the same UTC fields.
  while (ms < 0) {
    ms += 86400000;
    date -= 1;
  }
  while (ms >= 86400000) {
    ms -= 86400000;
    date += 1;
  }
  const TDateTime result = DayCount(date, ms, subMs);
  if (!AtEnd(text, p)) return false;
  utc = result;
  return true;
}

}  // namespace tidewell
