#include "foundation/number_text.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace tidewell {

namespace {

// Splits the output of to_chars(scientific) into its digits (no point) and decimal exponent.
struct Scientific {
  std::string digits;
  int exponent = 0;
};

Scientific ToScientific(double absValue, int precision) {
  std::array<char, 64> buf{};
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), absValue, std::chars_format::scientific, precision - 1);
  std::string_view s(buf.data(), static_cast<size_t>(r.ptr - buf.data()));
  Scientific out;
  size_t e = s.find('e');
  for (char c : s.substr(0, e))
    if (c != '.') out.digits += c;
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), out.exponent);
  return out;
}

std::string NonFinite(double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

void TrimTrailingZeros(std::string& digits, size_t keep) {
  while (digits.size() > keep && digits.back() == '0') digits.pop_back();
}

bool AllZeroDigits(std::string_view s) {
  for (char c : s)
    if (c >= '1' && c <= '9') return false;
  return true;
}

// 10^(13 - d): a decade below the size from which FixedAbs writes zeros for the digits past the 15th.
constexpr double kFixedFastLimit[] = {1e13, 1e12, 1e11, 1e10, 1e9, 1e8, 1e7, 1e6, 1e5};

// Fixed notation of |v| with exactly `decimals` decimals, '.' as separator. Decimals past the 15th
// significant digit are written as zeros: they would only show the binary representation (0.1 is not
// "0.1000000000000000055511"). The integer part is always exact.
// a x b as the double nearest to it and the exact rest: p + e == a x b (Dekker's product). Exact while nothing
// overflows or underflows, which the callers' ranges keep; this file is built without contracting the
// products into fused multiply-adds, which would change e.
void ExactProduct(double a, double b, double& p, double& e) {
  p = a * b;
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ta = kSplit * a, ahi = ta - (ta - a), alo = a - ahi;
  const double tb = kSplit * b, bhi = tb - (tb - b), blo = b - bhi;
  e = ((ahi * bhi - p) + ahi * blo + alo * bhi) + alo * blo;
}

// Powers of ten that are exact as doubles (10^22 is the last).
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// absValue x Scale (an exact power of ten) rounded to the nearest integer from the exact binary value, ties to
// even (as the exact rule rounds), for a product below 2^50 (its floor and fraction are then exact and the
// rest e is below 1/8). The product is worked out exactly as p + e, and only its sign against the half decides.
uint64_t RoundExactProduct(double absValue, double Scale) {
  const double p = absValue * Scale;
  // p is not negative and below 2^50: the cast is its floor, exactly (and no call of floor).
  uint64_t n = static_cast<uint64_t>(p);
  const double nearly = p - static_cast<double>(n) - 0.5;
  // The rest e of the rounded product is at most half a unit of p's last place (below p x 2^-53): a product
  // farther than that from the half rounds as p does, and only one close to it needs e.
  if (std::fabs(nearly) > p * 0x1p-52) {
    if (nearly > 0) ++n;
    return n;
  }
  double rounded, e;
  ExactProduct(absValue, Scale, rounded, e);
  const double away = nearly + e;  // the exact distance from the half, or its sign
  if (away > 0 || (away == 0 && (n & 1) != 0)) ++n;
  return n;
}

// |v| x 10^decimals rounded to the nearest integer as RoundExactProduct does, for |v| below 10^(13 - decimals)
// (so every decimal asked for is exact) and up to 8 decimals. False (the general way must decide) outside
// that range.
bool FastFixedScaled(double absValue, int decimals, uint64_t& Scaled) {
  if (decimals < 0 || decimals > 8 || !(absValue < kFixedFastLimit[decimals])) return false;
  if (decimals == 0) {
    // Rounding the binary value itself to an integer is exact, ties to even: below 10^13 the cast is the
    // floor and the fraction left is exact.
    const uint64_t whole = static_cast<uint64_t>(absValue);
    const double fraction = absValue - static_cast<double>(whole);
    Scaled = whole + (fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0) ? 1 : 0);
    return true;
  }
  // Far below one half of the last decimal the product cannot round up; it need not be exact there.
  if (absValue < 1e-10) {
    Scaled = 0;
    return true;
  }
  Scaled = RoundExactProduct(absValue, kExactPowersOfTen[decimals]);
  return true;
}

constexpr uint64_t kUIntPowersOfTen[] = {1ull,
                                         10ull,
                                         100ull,
                                         1000ull,
                                         10000ull,
                                         100000ull,
                                         1000000ull,
                                         10000000ull,
                                         100000000ull,
                                         1000000000ull,
                                         10000000000ull,
                                         100000000000ull,
                                         1000000000000ull,
                                         10000000000000ull,
                                         100000000000000ull,
                                         1000000000000000ull,
                                         10000000000000000ull,
                                         100000000000000000ull,
                                         1000000000000000000ull,
                                         10000000000000000000ull};

// "00" .. "99", for writing two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Exactly eight decimal digits of n (below 10^8, zeros in front) written backwards from End: two halves of four
// digits, so that the divisions of one do not wait for those of the other.
char* EightDigitsBefore(char* End, uint32_t n) {
  const uint32_t high = n / 10000, low = n % 10000;
  std::memcpy(End - 2, kDigitPairs + (low % 100) * 2, 2);
  std::memcpy(End - 4, kDigitPairs + (low / 100) * 2, 2);
  std::memcpy(End - 6, kDigitPairs + (high % 100) * 2, 2);
  std::memcpy(End - 8, kDigitPairs + (high / 100) * 2, 2);
  return End - 8;
}

// The decimal digits of n written backwards from End (at least one); returns the first.
char* DigitsBefore(char* End, uint64_t n) {
  while (n >= 100000000) {
    End = EightDigitsBefore(End, static_cast<uint32_t>(n % 100000000));
    n /= 100000000;
  }
  while (n >= 100) {
    const size_t pair = static_cast<size_t>(n % 100) * 2;
    n /= 100;
    *--End = kDigitPairs[pair + 1];
    *--End = kDigitPairs[pair];
  }
  if (n >= 10) {
    *--End = kDigitPairs[n * 2 + 1];
    *--End = kDigitPairs[n * 2];
  } else {
    *--End = static_cast<char>('0' + n);
  }
  return End;
}

// The scaled value n (as FastFixedScaled gives it) written backwards before End with `decimals` decimals after
// Separator (none without decimals), the integer digits at least minInt of them; returns the first character.
char* FixedDigitsBefore(char* End, uint64_t n, int decimals, char Separator, size_t minInt) {
  char* p = End;
  if (decimals > 0) {
    const char* stop = End - decimals;
    p = DigitsBefore(p, n % kUIntPowersOfTen[decimals]);
    while (p > stop) *--p = '0';
    *--p = Separator;
  }
  const char* intEnd = p;
  p = DigitsBefore(p, n / kUIntPowersOfTen[decimals]);
  while (static_cast<size_t>(intEnd - p) < minInt) *--p = '0';
  return p;
}

// Scaled value n with d decimals, at least minInt integer digits and a "-" in front when Minus, written
// backwards into a buffer and appended at once.
void AppendScaledDigits(std::string& out, uint64_t n, int d, size_t minInt, char Separator, bool Minus) {
  char buf[48];
  char* const end = buf + sizeof buf;
  char* p = FixedDigitsBefore(end, n, d, Separator, minInt);
  if (Minus) *--p = '-';
  out.append(p, static_cast<size_t>(end - p));
}

bool FastFixedAbs(double absValue, int decimals, std::string& out) {
  uint64_t n = 0;
  if (!FastFixedScaled(absValue, decimals, n)) return false;
  char buf[32];
  char* const end = buf + sizeof buf;
  const char* first = FixedDigitsBefore(end, n, decimals, '.', 1);
  out.assign(first, static_cast<size_t>(end - first));
  return true;
}

std::string FixedAbs(double absValue, int decimals) {
  if (std::string fast; FastFixedAbs(absValue, decimals, fast)) return fast;
  int exact = decimals;
  if (absValue > 0 && decimals > 0) {
    const int exponent = static_cast<int>(std::floor(std::log10(absValue)));
    exact = std::clamp(14 - exponent, 0, decimals);
  }
  // 1e308 with 60 decimals fits in 400 characters.
  std::array<char, 400> buf{};
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), absValue, std::chars_format::fixed, exact);
  std::string out(buf.data(), r.ptr);
  if (exact < decimals) {
    if (exact == 0) out += '.';
    out.append(static_cast<size_t>(decimals - exact), '0');
  }
  return out;
}

std::string GroupThousands(const std::string& intDigits, char sep) {
  std::string out;
  size_t n = intDigits.size();
  for (size_t i = 0; i < n; ++i) {
    out += intDigits[i];
    size_t left = n - i - 1;
    if (left > 0 && left % 3 == 0) out += sep;
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The 12-hour layout a locale's "%r" stands for when it gives none of its own.
constexpr const char* kDefaultTwelveHourLayout = "%I:%M:%S %p";

// Converts a strftime layout ("%d.%m.%Y") into our date pattern letters and finds its separator: the first
// ASCII character other than a blank or a letter that follows a field ("kl. %H.%M" separates with '.'; the
// word before the hours separates nothing). twelveHour is what "%r" stands for (the locale's 12-hour layout).
// Letters and quotes the layout writes as they stand are quoted, so that they stay text and are not read as
// pattern letters.
std::string FromStrftime(const char* fmt, char* separator, const char* twelveHour = kDefaultTwelveHourLayout,
                         int depth = 0) {
  std::string out;
  bool afterField = false;
  auto literal = [&](char c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (c == '\'') {
      out += "\"'\"";
    } else if (letter || c == '"') {
      out += '\'';
      out += c;
      out += '\'';
    } else {
      out += c;
    }
  };
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') {
      const bool letter = (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z');
      if (separator && *separator == 0 && afterField && static_cast<unsigned char>(*p) < 0x80 && *p != ' ' &&
          *p != '\t' && !letter)
        *separator = *p;
      literal(*p);
      continue;
    }
    ++p;
    while (*p == 'E' || *p == 'O' || *p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#') ++p;
    afterField = afterField || (*p != 'n' && *p != 't' && *p != '%' && *p != '\0');
    switch (*p) {
      case 'd': out += "dd"; break;
      case 'e': out += "d"; break;
      case 'm': out += "mm"; break;
      case 'y': out += "yy"; break;
      case 'Y': out += "yyyy"; break;
      case 'b': case 'h': out += "mmm"; break;
      case 'B': out += "mmmm"; break;
      case 'a': out += "ddd"; break;
      case 'A': out += "dddd"; break;
      case 'H': case 'I': out += "hh"; break;
      case 'k': case 'l': out += "h"; break;
      case 'M': out += "nn"; break;
      case 'S': out += "ss"; break;
      case 'p': case 'P': out += "ampm"; break;
      case 'D': out += FromStrftime("%m/%d/%y", separator, twelveHour, depth + 1); break;
      case 'T': out += FromStrftime("%H:%M:%S", separator, twelveHour, depth + 1); break;
      case 'R': out += FromStrftime("%H:%M", separator, twelveHour, depth + 1); break;
      case 'F': out += FromStrftime("%Y-%m-%d", separator, twelveHour, depth + 1); break;
      case 'r': {
        // The locale's own 12-hour layout, unless it is missing or stands for itself.
        const bool own = depth == 0 && twelveHour && twelveHour[0] && std::string_view(twelveHour).find("%r") ==
                                                                            std::string_view::npos;
        out += FromStrftime(own ? twelveHour : kDefaultTwelveHourLayout, separator, twelveHour, depth + 1);
        break;
      }
      case 'n': case 't': out += ' '; break;
      case '%': out += '%'; break;
      case '\0': return out;
      default: break;
    }
  }
  return out;
}

// The locale's word for a half of the day, or the English one where it has none.
std::string HalfOfDayWord(const char* word, const char* fallback) {
  return word && word[0] ? std::string(word) : std::string(fallback);
}

// A single-byte ASCII separator from a locale string, or the fallback.
char SingleByte(const char* s, char fallback) {
  if (s && s[0] != 0 && s[1] == 0 && static_cast<unsigned char>(s[0]) < 0x80) return s[0];
  return fallback;
}

}  // namespace

const TFormatSettings& DotFormatSettings() {
  static const TFormatSettings kDot{};
  return kDot;
}

namespace {

// The locale variables the user's format record is read from: a record read once stands for every call made
// with the same values.
std::string LocaleEnvironmentKey() {
  std::string key;
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG", "LOCPATH"}) {
    const char* value = std::getenv(name);
    if (value) {
      key += '=';
      key += value;
    } else {
      key += '-';
    }
    key += '\n';
  }
  return key;
}

TFormatSettings ReadUserFormatSettings() {
  TFormatSettings fs;
  locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return fs;
  fs.DecimalSeparator = SingleByte(nl_langinfo_l(RADIXCHAR, loc), '.');
  const char* thousands = nl_langinfo_l(THOUSEP, loc);
  // Locales that group with a (narrow) no-break space write it in more than one byte: a blank reads the same.
  fs.ThousandSeparator = (thousands && thousands[0]) ? SingleByte(thousands, ' ') : (fs.DecimalSeparator == ',' ? '.' : ',');
  if (fs.ThousandSeparator == fs.DecimalSeparator) fs.ThousandSeparator = fs.DecimalSeparator == ',' ? '.' : ',';
  fs.ListSeparator = fs.DecimalSeparator == ',' ? ';' : ',';
  char dateSep = 0, timeSep = 0;
  fs.ShortDateFormat = FromStrftime(nl_langinfo_l(D_FMT, loc), &dateSep, nullptr);
  fs.LongDateFormat = fs.ShortDateFormat;
  const char* twelveHour = nl_langinfo_l(T_FMT_AMPM, loc);
  fs.LongTimeFormat = FromStrftime(nl_langinfo_l(T_FMT, loc), &timeSep, twelveHour);
  fs.TimeAMString = HalfOfDayWord(nl_langinfo_l(AM_STR, loc), "AM");
  fs.TimePMString = HalfOfDayWord(nl_langinfo_l(PM_STR, loc), "PM");
  if (dateSep) fs.DateSeparator = dateSep;
  if (timeSep) fs.TimeSeparator = timeSep;
  fs.ShortTimeFormat = std::string("hh") + fs.TimeSeparator + "nn";
  freelocale(loc);
  return fs;
}

}  // namespace

TFormatSettings UserFormatSettings() {
  // Opening the locale costs far more than the texts it serves (a save, a rule's description): the record is
  // read again only when the locale variables change.
  static std::mutex lock;
  static std::string cachedKey;
  static TFormatSettings cached;
  static bool read = false;
  std::string key = LocaleEnvironmentKey();
  std::lock_guard<std::mutex> guard(lock);
  if (!read || key != cachedKey) {
    cached = ReadUserFormatSettings();
    cachedKey = std::move(key);
    read = true;
  }
  return cached;
}

double RoundHalfEven(double v) { return std::nearbyint(v); }

int64_t RoundToInt64(double v) { return TruncSaturate<int64_t>(std::nearbyint(v)); }

namespace {

// The fixed-notation case of AppendGeneral without going through text: |v| rounded to `precision` (at most
// 15) significant digits as the integer n x 10^(exp - precision + 1), worked out exactly by RoundExactProduct
// (the product stays below 10^16, and below 10^15 where it is kept), so the digits are the exact rule's. The
// decimal exponent is taken from the binary one; below 1 it may be one too small (the second try).
// False (nothing appended) when the text takes the exponent form or precision is above 15.
bool AppendGeneralFixedNotation(std::string& out, double v, const TFormatSettings& fs, int precision) {
  if (precision > 15) return false;
  const double a = std::fabs(v);
  // Below 1e-6 the text always takes the exponent form; from 10^precision on too.
  if (!(a >= 1e-6 && a < kExactPowersOfTen[precision])) return false;
  // a lies in [2^binaryExp, 2^(binaryExp + 1)) (a normal number here).
  const int binaryExp = static_cast<int>((std::bit_cast<uint64_t>(a) >> 52) & 0x7FF) - 1023;
  // floor(binaryExp x log10(2)): floor(log10(a)) or one less; from 1 on the powers of ten are exact and decide.
  int exp = (binaryExp * 78913) >> 18;
  if (exp >= -1 && a >= kExactPowersOfTen[exp + 1]) ++exp;
  const uint64_t top = kUIntPowersOfTen[precision];
  uint64_t n = 0;
  for (;;) {
    const int scale = precision - 1 - exp;
    if (scale < 0 || scale > 22) return false;
    n = RoundExactProduct(a, kExactPowersOfTen[scale]);
    if (n < top) break;
    ++exp;
    if (n == top) {  // rounded up to the next power of ten (or just reached it): one digit, one decade up
      n = top / 10;
      break;
    }
  }
  if (exp < -5 || exp >= precision) return false;
  int decimals = precision - 1 - exp;
  if (n % 100000000 == 0) n /= 100000000, decimals -= 8;
  if (n % 10000 == 0) n /= 10000, decimals -= 4;
  while (n % 10 == 0) n /= 10, --decimals;
  if (decimals < 0) {
    n *= kUIntPowersOfTen[-decimals];
    decimals = 0;
  }
  // The digits with the separator placed among them, "0." and zeros in front of a value below 1, written at
  // once as the fixed writer writes a scaled value.
  AppendScaledDigits(out, n, decimals, 1, fs.DecimalSeparator, v < 0);
  return true;
}

}  // namespace

std::string FormatGeneral(double v, const TFormatSettings& fs, int precision) {
  std::string out;
  AppendGeneral(out, v, fs, precision);
  return out;
}

void AppendGeneral(std::string& out, double v, const TFormatSettings& fs, int precision) {
  if (!std::isfinite(v)) {
    out += NonFinite(v);
    return;
  }
  if (v == 0) {
    out += '0';
    return;
  }
  precision = std::clamp(precision, 1, 17);
  // A whole number of no more digits than shown (field values of a unit step often are): its digits as they are.
  if (precision >= 15 && std::fabs(v) < 1e15) {
    const auto whole = static_cast<int64_t>(v);
    if (static_cast<double>(whole) == v) {
      AppendInt(out, whole);
      return;
    }
  }
  if (AppendGeneralFixedNotation(out, v, fs, precision)) return;
  Scientific sci = ToScientific(std::fabs(v), precision);
  TrimTrailingZeros(sci.digits, 1);
  if (v < 0) out += '-';
  const int exp = sci.exponent;
  if (exp < -5 || exp >= precision) {
    out += sci.digits[0];
    if (sci.digits.size() > 1) {
      out += fs.DecimalSeparator;
      out.append(sci.digits, 1);
    }
    out += 'E';
    if (exp < 0) out += '-';
    AppendUInt(out, static_cast<uint64_t>(std::abs(exp)));
    return;
  }
  if (exp < 0) {
    out += '0';
    out += fs.DecimalSeparator;
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += sci.digits;
    return;
  }
  const size_t intLen = static_cast<size_t>(exp) + 1;
  if (sci.digits.size() <= intLen) {
    out += sci.digits;
    out.append(intLen - sci.digits.size(), '0');
  } else {
    out.append(sci.digits, 0, intLen);
    out += fs.DecimalSeparator;
    out.append(sci.digits, intLen);
  }
}

std::string FormatFixed(double v, int decimals, int minIntDigits, const TFormatSettings& fs) {
  std::string out;
  AppendFixed(out, v, decimals, minIntDigits, fs);
  return out;
}

void AppendFixed(std::string& out, double v, int decimals, int minIntDigits, const TFormatSettings& fs) {
  if (decimals < 0 && minIntDigits < 0) {
    AppendGeneral(out, v, fs);
    return;
  }
  if (!std::isfinite(v)) {
    out += NonFinite(v);
    return;
  }
  const int d = std::clamp(decimals, 0, 60);
  const size_t minInt = static_cast<size_t>(std::max(minIntDigits, 1));
  if (uint64_t n = 0; minInt <= 20 && FastFixedScaled(std::fabs(v), d, n)) {
    // A negative value that rounds to zero is written without a sign.
    AppendScaledDigits(out, n, d, minInt, fs.DecimalSeparator, v < 0 && n != 0);
    return;
  }
  std::string body = FixedAbs(std::fabs(v), d);
  size_t point = body.find('.');
  size_t intLen = point == std::string::npos ? body.size() : point;
  if (intLen < minInt) body.insert(0, minInt - intLen, '0');
  if (point != std::string::npos) body[body.find('.')] = fs.DecimalSeparator;
  if (v < 0 && !AllZeroDigits(body)) out += '-';
  out += body;
}

bool FixedScaledValue(double v, int decimals, uint64_t& Scaled, uint64_t& Whole) {
  if (!FastFixedScaled(std::fabs(v), decimals, Scaled)) return false;
  Whole = Scaled / kUIntPowersOfTen[decimals];
  return true;
}

void AppendFixedScaled(std::string& Out, uint64_t Scaled, int decimals, int minIntDigits, const TFormatSettings& fs) {
  AppendScaledDigits(Out, Scaled, std::clamp(decimals, 0, 8),
                     static_cast<size_t>(std::clamp(minIntDigits, 1, 20)), fs.DecimalSeparator, false);
}

char* WriteFixedScaledBefore(char* End, uint64_t Scaled, int decimals, int minIntDigits, char Separator) {
  return FixedDigitsBefore(End, Scaled, std::clamp(decimals, 0, 8), Separator,
                           static_cast<size_t>(std::clamp(minIntDigits, 1, 20)));
}

int64_t FixedWholePart(double v, int decimals) {
  const int d = std::clamp(decimals, 0, 60);
  if (uint64_t n = 0; std::isfinite(v) && FastFixedScaled(std::fabs(v), d, n)) {
    const int64_t whole = static_cast<int64_t>(n / kUIntPowersOfTen[d]);
    return v < 0 ? -whole : whole;
  }
  const std::string text = FormatFixed(v, d, -1, DotFormatSettings());
  int64_t whole = 0;
  if (TryStrToInt64(std::string_view(text).substr(0, text.find('.')), whole)) return whole;
  return RoundToInt64(v);
}

namespace {

struct PatternSection {
  std::string prefix, suffix;
  int minInt = 0;          // '0' before the point
  int requiredDec = 0;     // '0' after the point
  int optionalDec = 0;     // '#' after the point
  bool hasPoint = false;
  bool thousands = false;
  bool scientific = false;
  bool expPlus = false;    // "E+": a '+' for positive exponents
  int expDigits = 0;
  char expChar = 'E';
  bool anyDigit = false;
};

std::vector<std::string> SplitSections(std::string_view pattern) {
  std::vector<std::string> out(1);
  char quote = 0;
  for (char c : pattern) {
    if (quote) {
      if (c == quote) quote = 0;
      out.back() += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out.back() += c;
    } else if (c == ';') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

PatternSection ParseSection(std::string_view s) {
  PatternSection p;
  bool afterPoint = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    std::string& lit = p.anyDigit ? p.suffix : p.prefix;
    if (c == '\'' || c == '"') {
      size_t end = s.find(c, i + 1);
      if (end == std::string_view::npos) end = s.size();
      lit.append(s.substr(i + 1, end - i - 1));
      i = end;
    } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-') && p.anyDigit &&
               !p.scientific) {
      p.scientific = true;
      p.expChar = c;
      p.expPlus = s[i + 1] == '+';
      i += 2;
      while (i < s.size() && s[i] == '0') {
        ++p.expDigits;
        ++i;
      }
      --i;
    } else if (c == '0' || c == '#') {
      // Literals between digit placeholders end up after the number.
      p.anyDigit = true;
      if (afterPoint) {
        if (c == '0') {
          p.requiredDec += 1 + p.optionalDec;
          p.optionalDec = 0;
        } else {
          ++p.optionalDec;
        }
      } else if (c == '0') {
        ++p.minInt;
      }
    } else if (c == '.' && !afterPoint && !p.scientific) {
      afterPoint = true;
      p.hasPoint = true;
      p.anyDigit = true;
    } else if (c == ',' && !afterPoint) {
      p.thousands = true;
    } else {
      lit += c;
    }
  }
  return p;
}

std::string FormatSection(const PatternSection& p, double absValue, const TFormatSettings& fs) {
  const int maxDec = std::min(p.requiredDec + p.optionalDec, 60);
  std::string intPart, decPart, expPart;
  if (p.scientific) {
    const int sig = std::max(p.minInt, 1) + maxDec;
    Scientific sci = ToScientific(absValue, std::clamp(sig, 1, 17));
    if (absValue == 0) sci.exponent = 0;
    const int intDigits = std::max(p.minInt, 1);
    sci.digits.resize(static_cast<size_t>(intDigits + maxDec), '0');
    intPart = sci.digits.substr(0, static_cast<size_t>(intDigits));
    decPart = sci.digits.substr(static_cast<size_t>(intDigits));
    int exp = sci.exponent - (intDigits - 1);
    std::string e = std::to_string(std::abs(exp));
    if (static_cast<int>(e.size()) < p.expDigits) e.insert(0, static_cast<size_t>(p.expDigits) - e.size(), '0');
    expPart = std::string(1, p.expChar) + (exp < 0 ? "-" : (p.expPlus ? "+" : "")) + e;
  } else {
    std::string body = FixedAbs(absValue, maxDec);
    size_t point = body.find('.');
    intPart = body.substr(0, point);
    if (point != std::string::npos) decPart = body.substr(point + 1);
  }
  TrimTrailingZeros(decPart, static_cast<size_t>(p.requiredDec));
  if (intPart == "0" && p.minInt == 0 && !p.scientific) intPart.clear();
  if (static_cast<int>(intPart.size()) < p.minInt) intPart.insert(0, static_cast<size_t>(p.minInt) - intPart.size(), '0');
  if (p.thousands) intPart = GroupThousands(intPart, fs.ThousandSeparator);
  std::string out = p.prefix + intPart;
  if (!decPart.empty()) out += fs.DecimalSeparator + decPart;
  return out + expPart + p.suffix;
}

}  // namespace

std::string FormatFloatPattern(std::string_view pattern, double v, const TFormatSettings& fs) {
  if (!std::isfinite(v)) return NonFinite(v);
  if (pattern.empty()) return FormatGeneral(v, fs);
  std::vector<std::string> sections = SplitSections(pattern);
  PatternSection pos = ParseSection(sections[0]);
  if (!pos.anyDigit && sections.size() == 1) return pos.prefix + FormatGeneral(v, fs) + pos.suffix;
  if (v < 0 && sections.size() >= 2 && !sections[1].empty()) {
    std::string neg = FormatSection(ParseSection(sections[1]), -v, fs);
    return neg;
  }
  std::string text = FormatSection(pos, std::fabs(v), fs);
  if (AllZeroDigits(text) && sections.size() >= 3 && !sections[2].empty())
    return FormatSection(ParseSection(sections[2]), 0.0, fs);
  if (v < 0 && !AllZeroDigits(text)) text.insert(0, 1, '-');
  return text;
}

std::string FormatInt(int64_t v, int minDigits) {
  uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string digits = std::to_string(mag);
  if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
  return v < 0 ? "-" + digits : digits;
}

char* WriteUInt(char* p, uint64_t v) {
  // Most numbers in the views (sources, instances, sequence numbers, codes) have one or two digits.
  if (v < 10) {
    *p = static_cast<char>('0' + v);
    return p + 1;
  }
  if (v < 100) {
    std::memcpy(p, kDigitPairs + 2 * v, 2);
    return p + 2;
  }
  if (v < 1000) {
    *p = static_cast<char>('0' + v / 100);
    std::memcpy(p + 1, kDigitPairs + 2 * (v % 100), 2);
    return p + 3;
  }
  size_t digits = 4;
  while (digits < std::size(kUIntPowersOfTen) && v >= kUIntPowersOfTen[digits]) ++digits;
  DigitsBefore(p + digits, v);
  return p + digits;
}

namespace detail {

void AppendLongUInt(std::string& Out, uint64_t v) {
  char digits[20];
  char* const end = digits + sizeof digits;
  const char* first = DigitsBefore(end, v);
  Out.append(first, static_cast<size_t>(end - first));
}

}  // namespace detail

void AppendInt(std::string& Out, int64_t v) {
  if (v < 0) Out += '-';
  AppendUInt(Out, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
}

std::string FormatHex(uint64_t v, int minDigits) {
  std::array<char, 20> buf{};
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, 16);
  std::string digits(buf.data(), r.ptr);
  for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
  return digits;
}

namespace {

// A plain decimal (digits with at most one separator, no exponent) of at most 15 digits: the digits as an integer
// n and the count of decimals k. n is exact in a double, as is 10^k, and the quotient of two exact doubles is
// rounded once, to the double nearest to n / 10^k, as the reading of the text rounds it. False for anything
// else, which the general reading takes.
bool ReadShortDecimal(std::string_view text, char Separator, double& out) {
  if (text.empty() || text.size() > 16) return false;
  uint64_t n = 0;
  int digits = 0, decimals = -1;
  for (const char c : text) {
    if (static_cast<unsigned char>(c - '0') < 10) {
      n = n * 10 + static_cast<uint64_t>(c - '0');
      ++digits;
      if (decimals >= 0) ++decimals;
    } else if (c == Separator && decimals < 0) {
      decimals = 0;
    } else {
      return false;
    }
  }
  if (digits == 0 || digits > 15) return false;
  out = decimals > 0 ? static_cast<double>(n) / kExactPowersOfTen[decimals] : static_cast<double>(n);
  return true;
}

}  // namespace

bool TryStrToFloat(std::string_view text, double& out, const TFormatSettings& fs) {
  text = Trim(text);
  {
    const bool negative = !text.empty() && text.front() == '-';
    double value = 0;
    if (ReadShortDecimal(negative || (!text.empty() && text.front() == '+') ? text.substr(1) : text,
                         fs.DecimalSeparator, value)) {
      out = negative ? -value : value;
      return true;
    }
  }
  std::string norm;
  norm.reserve(text.size());
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      norm += c;
    } else if (c == fs.DecimalSeparator && !point) {
      point = true;
      norm += '.';
    } else {
      break;
    }
  }
  if (!digits) return false;
  int exponentSign = 1;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    norm += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      if (text[i] == '-') {
        norm += '-';
        exponentSign = -1;
      }
      ++i;
    }
    bool expDigits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      expDigits = true;
      norm += text[i];
    }
    if (!expDigits) return false;
  }
  if (i != text.size()) return false;
  double value = 0;
  auto r = std::from_chars(norm.data(), norm.data() + norm.size(), value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    if (exponentSign > 0) return false;  // overflow is not a number we can hold
    value = 0;                           // underflow reads as zero
  } else if (r.ec != std::errc() || r.ptr != norm.data() + norm.size()) {
    return false;
  }
  out = negative ? -value : value;
  return true;
}

double StrToFloatDef(std::string_view text, double def, const TFormatSettings& fs) {
  double v;
  return TryStrToFloat(text, v, fs) ? v : def;
}

bool AppendGeneralOfNumberText(std::string& Out, std::string_view text, const TFormatSettings& readFs,
                               const TFormatSettings& writeFs) {
  const auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const char* const intFirst = p;
  while (p < end && isDigit(*p)) ++p;
  const char* const intEnd = p;
  const char* fracFirst = p;
  const char* fracEnd = p;
  if (p < end && *p == readFs.DecimalSeparator) {
    fracFirst = ++p;
    while (p < end && isDigit(*p)) ++p;
    fracEnd = p;
  }
  if (p == end && (intEnd > intFirst || fracEnd > fracFirst)) {
    const char* intDigits = intFirst;
    while (intDigits < intEnd && *intDigits == '0') ++intDigits;
    while (fracEnd > fracFirst && fracEnd[-1] == '0') --fracEnd;
    const auto intCount = static_cast<size_t>(intEnd - intDigits);
    const auto fracCount = static_cast<size_t>(fracEnd - fracFirst);
    if (intCount == 0 && fracCount == 0) {
      Out += '0';  // a negative zero too
      return true;
    }
    // Fixed notation from 1E-5 up to below 1E15: at most four zeros after the separator before the first digit.
    size_t leadingZeros = 0;
    if (intCount == 0)
      while (fracFirst[leadingZeros] == '0') ++leadingZeros;
    if (intCount + fracCount - leadingZeros <= 15 && leadingZeros <= 4) {
      char buf[40];
      char* w = buf;
      if (negative) *w++ = '-';
      if (intCount > 0) {
        std::memcpy(w, intDigits, intCount);
        w += intCount;
      } else {
        *w++ = '0';
      }
      if (fracCount > 0) {
        *w++ = writeFs.DecimalSeparator;
        std::memcpy(w, fracFirst, fracCount);
        w += fracCount;
      }
      Out.append(buf, static_cast<size_t>(w - buf));
      return true;
    }
  }
  double value = 0;
  if (!TryStrToFloat(text, value, readFs)) return false;
  AppendGeneral(Out, value, writeFs);
  return true;
}

namespace {

// An integer's sign and magnitude: optional blanks and sign, decimal digits, or hexadecimal after "$", "0x" or
// "0X"; false when the magnitude does not fit 64 bits.
bool ReadIntegerText(std::string_view text, bool& negative, uint64_t& mag) {
  text = Trim(text);
  negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  auto r = std::from_chars(text.data(), text.data() + text.size(), mag, base);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

bool TryStrToUInt64(std::string_view text, uint64_t& out) {
  bool negative = false;
  uint64_t mag = 0;
  if (!ReadIntegerText(text, negative, mag) || negative) return false;
  out = mag;
  return true;
}

bool TryStrToInt64(std::string_view text, int64_t& out) {
  bool negative = false;
  uint64_t mag = 0;
  if (!ReadIntegerText(text, negative, mag)) return false;
  constexpr uint64_t kMaxPos = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (negative) {
    if (mag > kMaxPos + 1) return false;
    out = mag == kMaxPos + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(mag);
  } else {
    if (mag > kMaxPos) return false;
    out = static_cast<int64_t>(mag);
  }
  return true;
}

int64_t StrToInt64Def(std::string_view text, int64_t def) {
  int64_t v;
  return TryStrToInt64(text, v) ? v : def;
}

bool TryStrToInt(std::string_view text, int& out) {
  int64_t v;
  if (!TryStrToInt64(text, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return false;
  out = static_cast<int>(v);
  return true;
}

int StrToIntDef(std::string_view text, int def) {
  int v;
  return TryStrToInt(text, v) ? v : def;
}

bool TryStrToDecimalInt(std::string_view text, int& out) {
  return text.find_first_of("$xX") == std::string_view::npos && TryStrToInt(text, out);
}

int StrToDecimalIntDef(std::string_view text, int def) {
  int v = 0;
  return TryStrToDecimalInt(text, v) ? v : def;
}

}  // namespace tidewell
