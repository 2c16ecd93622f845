/*
 * Turns one number into text under a small printf-like format. FormatValueText copies plain
 * characters and, at a per-cent sign, parses flag, width and precision, then hands the value to
 * Fixed, Scientific or General. These split a finite value into decimal digits with ToDecimal and
 * cut them with RoundDigits, so halves are judged on decimal digits. NaN and the infinities are
 * answered as words before that split, which needs a finite value.
 */
#include "graphics/controls/value_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "graphics/json/oziverav.h"

namespace tidewell {

namespace {

// A finite value as decimal digits: 0.d1d2d3... x 10^Exp, with 17 significant digits (enough to tell the
// binary value from a true half).
struct TDecimal {
  bool Negative = false;
  std::string Digits;  // no leading zeros unless the value is 0
  // Where the decimal point sits, counted from the left end of Digits: "425" is 42.5 with Exp 2
  // and 0.0425 with Exp -1.
  int Exp = 0;
};

TDecimal ToDecimal(double v) {
  TDecimal d;
  d.Negative = std::signbit(v);
  v = std::fabs(v);
  if (v == 0) {
    d.Digits.assign(1, '0');
    d.Exp = 1;
    return d;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 16);
  const std::string s(buf, res.ptr);  // d.ddddddddddddddddde[+-]XX
  const size_t e = s.find('e');
  d.Digits = s.substr(0, 1) + s.substr(2, e - 2);
  d.Exp = std::stoi(s.substr(e + 1)) + 1;
  return d;
}

// Keeps `count` digits (count may be 0 or less), rounding half away from zero; may carry into a new
// leading digit.
void RoundDigits(TDecimal& d, int count) {
  // A negative count puts the cut left of the place before the first digit, so the value is too
  // small to round up and gives 0. With count 0 the first digit still decides: 0.5 to no decimals
  // becomes 1.
  if (count < 0) {
    d.Digits.assign(1, '0');
    d.Exp = 1;
    return;
  }
  if (static_cast<int>(d.Digits.size()) <= count) return;
  const bool up = d.Digits[count] >= '5';
  d.Digits.resize(count);
  if (up) {
    // Nines turn to zeros while the carry moves left. If it runs off the front, a 1 goes there and
    // Exp grows: 9.99 to one decimal goes from "99" to "100" with Exp 2, read as 10.0.
    int i = count - 1;
    while (i >= 0 && d.Digits[i] == '9') d.Digits[i--] = '0';
    if (i >= 0) {
      ++d.Digits[i];
    } else {
      d.Digits.insert(d.Digits.begin(), '1');
      ++d.Exp;
    }
  }
  if (d.Digits.empty() || d.Digits.find_first_not_of('0') == std::string::npos) {
    d.Digits.assign(1, '0');
    d.Exp = 1;
  }
}

std::string Fixed(double v, int decimals) {
  if (!std::isfinite(v)) return std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF");
  TDecimal d = ToDecimal(v);
  // Digits before the point plus the decimals asked for: 42.5 with 0 decimals keeps 2 digits, and
  // the 5 cut off lifts 42 to 43.
  RoundDigits(d, d.Exp + decimals);
  std::string intPart, frac;
  for (int i = 0; i < d.Exp; ++i)
    intPart += i < static_cast<int>(d.Digits.size()) && d.Digits != "0" ? d.Digits[i] : '0';
  if (intPart.empty()) intPart.assign(1, '0');
  for (int i = 0; i < decimals; ++i) {
    const int k = d.Exp + i;
    frac += k >= 0 && k < static_cast<int>(d.Digits.size()) && d.Digits != "0" ? d.Digits[k] : '0';
  }
  // The sign is judged on the finished digits, so -0.4 with no decimals gives "0" and not "-0".
  const bool zero =
      intPart.find_first_not_of('0') == std::string::npos && frac.find_first_not_of('0') == std::string::npos;
  std::string out = (d.Negative && !zero) ? "-" : "";
  out += intPart;
  if (decimals > 0) {
    out += '.';
    out += frac;
  }
  return out;
}

std::string Scientific(double v, int digits) {
  if (!std::isfinite(v)) return std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF");
  // The count includes the digit before the point, unlike printf: 1234.5 with "%.3e" gives
  // 1.23E+003.
  if (digits < 1) digits = 1;
  TDecimal d = ToDecimal(v);
  int exp = 0;
  if (d.Digits != "0") {
    RoundDigits(d, digits);
    exp = d.Exp - 1;
  }
  std::string ds = d.Digits;
  // Pads with zeros, and drops the extra digit a carry leaves: 9.99 to two digits is "100" here
  // and prints as 1.0E+001.
  ds.resize(digits, '0');
  std::string out = d.Negative && d.Digits != "0" ? "-" : "";
  out += ds.substr(0, 1);
  if (digits > 1) {
    out += '.';
    out.append(ds, 1);
  }
  char e[16];
  std::snprintf(e, sizeof e, "E%c%03d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
  return out + e;
}

std::string General(double v, int digits) {
  if (!std::isfinite(v)) return std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF");
  if (digits < 1 || digits > 15) digits = 15;
  TDecimal d = ToDecimal(v);
  if (d.Digits != "0") RoundDigits(d, digits);
  // Back to a double at that precision, then the general text of the library.
  std::string text = std::string(d.Negative ? "-" : "") + "0." + d.Digits + "e" + std::to_string(d.Exp);
  double rounded = 0;
  std::from_chars(text.data(), text.data() + text.size(), rounded);
  return ROziVerav::FloatToStrDot(rounded);
}

}  // namespace

std::string FormatValueText(std::string_view Format, double Value) {
  std::string out;
  size_t i = 0;
  while (i < Format.size()) {
    const char c = Format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    // %[-][width][.precision]conversion
    size_t j = i + 1;
    bool left = false;
    if (j < Format.size() && Format[j] == '-') {
      left = true;
      ++j;
    }
    int width = -1, precision = -1;
    // Takes four digits at most, so width and precision stay within 9999; without a digit the
    // target keeps its value, which makes "%.f" mean precision 0.
    auto number = [&](int& into) {
      const size_t start = j;
      int v = 0;
      while (j < Format.size() && Format[j] >= '0' && Format[j] <= '9' && j - start < 4)
        v = v * 10 + (Format[j++] - '0');
      if (j > start) into = v;
    };
    number(width);
    if (j < Format.size() && Format[j] == '.') {
      ++j;
      precision = 0;
      number(precision);
    }
    std::optional<std::string> text;
    if (j < Format.size()) {
      switch (Format[j] | 0x20) {
        case 'f':
          text = Fixed(Value, precision < 0 ? 2 : precision);
          break;
        case 'e':
          text = Scientific(Value, precision < 0 ? 15 : precision);
          break;
        case 'g':
          text = General(Value, precision);
          break;
        case 'd':
          text = Fixed(Value, 0);
          break;
        case 's': {
          std::string s = General(Value, 15);
          if (precision >= 0 && static_cast<int>(s.size()) > precision) s.resize(precision);
          text = s;
          break;
        }
        default:
          break;
      }
      if (Format[j] == '%' && j == i + 1) text = std::string(1, '%');
    }
    if (!text) {  // not a conversion we know: shown as written
      // Only the per-cent sign is used up here; what follows it is scanned again as ordinary text.
      out += c;
      ++i;
      continue;
    }
    if (width > static_cast<int>(text->size())) {
      const std::string pad(width - text->size(), ' ');
      *text = left ? *text + pad : pad + *text;
    }
    out += *text;
    i = j + 1;
  }
  return out;
}

}  // namespace tidewell
