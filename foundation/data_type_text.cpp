#include "foundation/data_type_text.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace tidewell {

namespace {

constexpr std::string_view kDegreeMinuteLayout = "° '";
constexpr std::string_view kDegreeMinuteSecondLayout = "° ' \"";
constexpr std::string_view kHourMinuteLayout = "hh:mm";
constexpr std::string_view kHourMinuteSecondLayout = "hh:mm:ss";
constexpr char32_t kDegreeSign = U'\u00B0';

// Decimals from a resolution in SI, counted in the unit's resolution conversion when there is a unit.
void CalcDesim(const TUnitConversion* unit, double resolution, int& desim) {
  if (unit)
    unit->CalcDesim(resolution, desim);
  else
    DesimFromResolution(resolution, desim);
}

// The unit text a formatter hands back, where a caller reads it (null: nobody does).
void SetUnitText(std::string* unitText, std::string_view text) {
  if (unitText) unitText->assign(text);
}

bool HasNonZeroDigit(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= '1' && c <= '9'; });
}

// Text built from its end towards its start, each part written in front of the ones after it (the small parts
// of an angle or a time, the carries worked out first): a buffer on the stack for the usual sizes, a string once
// a part does not fit (values of hundreds of digits).
class TTextFromEnd {
 public:
  TTextFromEnd() = default;
  TTextFromEnd(const TTextFromEnd&) = delete;
  TTextFromEnd& operator=(const TTextFromEnd&) = delete;

  void Put(std::string_view s) {
    if (!FLong && s.size() <= static_cast<size_t>(FFirst - FBuffer)) {
      FFirst -= s.size();
      std::memcpy(FFirst, s.data(), s.size());
    } else {
      PutLong(s);
    }
  }
  void Put(char c) {
    if (!FLong && FFirst != FBuffer)
      *--FFirst = c;
    else
      PutLong(std::string_view(&c, 1));
  }
  // A scaled value as WriteFixedScaledBefore writes it.
  void PutFixedScaled(uint64_t Scaled, int decimals, int minIntDigits, char Separator) {
    if (!FLong && FFirst - FBuffer >= kScaledRoom) {
      FFirst = WriteFixedScaledBefore(FFirst, Scaled, decimals, minIntDigits, Separator);
      return;
    }
    char part[kScaledRoom];
    char* const end = part + kScaledRoom;
    const char* first = WriteFixedScaledBefore(end, Scaled, decimals, minIntDigits, Separator);
    PutLong(std::string_view(first, static_cast<size_t>(end - first)));
  }
  // A whole number below 100 with at least minIntDigits (1 or 2) digits; false, nothing written, otherwise.
  bool PutSmallWhole(double v, int minIntDigits) {
    if (!(v >= 0 && v < 100) || FLong || FFirst - FBuffer < 2) return false;
    const auto n = static_cast<unsigned>(v);
    if (static_cast<double>(n) != v) return false;
    *--FFirst = static_cast<char>('0' + n % 10);
    if (n >= 10 || minIntDigits >= 2) *--FFirst = static_cast<char>('0' + n / 10);
    return true;
  }
  std::string_view Text() const {
    return FLong ? std::string_view(*FLong) : std::string_view(FFirst, static_cast<size_t>(End() - FFirst));
  }

 private:
  static constexpr ptrdiff_t kScaledRoom = 32;  // the longest scaled value has 29 characters
  const char* End() const { return FBuffer + sizeof FBuffer; }
  // The rare road: a new string of the part and what was there.
  [[gnu::noinline]] void PutLong(std::string_view s) {
    auto joined = std::make_unique<std::string>();
    const std::string_view after = Text();
    joined->reserve(s.size() + after.size());
    joined->append(s);
    joined->append(after);
    FLong = std::move(joined);
  }

  char FBuffer[64];
  char* FFirst = FBuffer + sizeof FBuffer;
  std::unique_ptr<std::string> FLong;
};

// ------------------------------------------------------------------------------------------------------------
// Text helpers for the parsers

// Blanks and control characters (up to U+0020) at both ends. The bytes of a UTF-8 character are not blanks:
// compared as plain (signed) chars they would be, and "20 °" would read as 20.
template <typename S>
S TrimBlanks(const S& s) {
  using U = std::make_unsigned_t<typename S::value_type>;
  const auto blank = [](typename S::value_type c) { return static_cast<U>(c) <= U(' '); };
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Typed text may use either mark: with a "," record every "." becomes ",", otherwise every "," becomes the
// record's separator.
template <typename S>
void NormalizeSeparators(S& s, char separator) {
  using C = typename S::value_type;
  const C sep = static_cast<C>(static_cast<unsigned char>(separator));
  const C other = separator == ',' ? C('.') : C(',');
  std::replace(s.begin(), s.end(), other, sep);
}

// False when two decimal separators stand after the first character.
template <typename S>
bool AtMostOneSeparatorAfterStart(const S& s, char separator) {
  using C = typename S::value_type;
  const C sep = static_cast<C>(static_cast<unsigned char>(separator));
  return std::count(s.begin() + std::min<size_t>(1, s.size()), s.end(), sep) <= 1;
}

// UTF-8 to code points; false on malformed text.
bool DecodeUtf8(std::string_view in, std::u32string& out) {
  out.clear();
  for (size_t i = 0; i < in.size();) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      return false;
    }
    if (i + extra >= in.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(in[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out += cp;
    i += 1 + extra;
  }
  return true;
}

// A number in code points (ASCII only) read with the record's separator.
bool ReadNumber(std::u32string_view s, const TFormatSettings& fs, double& out) {
  std::string narrow;
  for (char32_t c : s) {
    if (c >= 0x80) return false;
    narrow += static_cast<char>(c);
  }
  return TryStrToFloat(narrow, out, fs);
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An unsigned number: a sign inside an hour-minute text would count backwards.
bool ReadUnsigned(std::string_view s, const TFormatSettings& fs, double& out) {
  s = TrimBlanks(s);
  return !s.empty() && s[0] != '-' && s[0] != '+' && TryStrToFloat(s, out, fs);
}

bool ReadWhole(std::string_view s, double& out) {
  s = TrimBlanks(s);
  int64_t n = 0;
  if (!AllDigits(s) || !TryStrToInt64(s, n)) return false;
  out = static_cast<double>(n);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Decimals and fixed formatting

void DesimFromResolution(double resolution, int& desim) {
  if (desim >= 0 || !(resolution > 0)) return;
  // Every value text asks this, with a handful of resolutions: the last few answers are kept per thread.
  struct TAnswer {
    double Resolution = 0;
    int Desim = 0;
  };
  thread_local std::array<TAnswer, 4> answers{};
  thread_local size_t next = 0;
  for (const TAnswer& a : answers)
    if (a.Resolution == resolution) {
      desim = a.Desim;
      return;
    }
  desim = std::max(0, TruncSaturate<int>(std::ceil(-std::log10(resolution) - 0.05)));
  answers[next] = {resolution, desim};
  next = (next + 1) % answers.size();
}

std::string FormatFixedValue(const TFormatSettings& fs, int desim, int minIntDigits, double value) {
  return FormatFixed(value, desim, minIntDigits, fs);
}

int64_t RoundedIntPart(int desim, double value) {
  // Read exactly as the part will be shown, so that the carry and the text agree.
  return FixedWholePart(value, std::max(desim, 0));
}

namespace {

// A part of an angle or a time text shown as AppendFixed(Out, value, desim, minIntDigits) shows it: read once, for
// the carry into the next larger part and for the text. Whole parts (hours, degrees) are parts with no decimals.
class TShownPart {
 public:
  TShownPart(double Value, int Desim) : FValue(Value), FDesim(Desim) {
    // A hair below zero (left by the parts above it) takes the general road, which knows its sign.
    FFast = Value >= 0 && FixedScaledValue(Value, std::max(Desim, 0), FScaled, FWhole);
  }
  int64_t Whole() const { return FFast ? static_cast<int64_t>(FWhole) : RoundedIntPart(FDesim, FValue); }
  void SetZero() {
    FValue = 0;
    FScaled = FWhole = 0;
  }
  void PutInto(TTextFromEnd& Text, int minIntDigits, const TFormatSettings& fs) const {
    if (FFast)
      Text.PutFixedScaled(FScaled, std::max(FDesim, 0), minIntDigits, fs.DecimalSeparator);
    else
      Text.Put(FormatFixed(FValue, FDesim, minIntDigits, fs));
  }
  // A whole part (hours, minutes, degrees) as AppendFixed(Out, v, 0, minIntDigits) writes it.
  static void PutWhole(TTextFromEnd& Text, double v, int minIntDigits, const TFormatSettings& fs) {
    if (!Text.PutSmallWhole(v, minIntDigits)) TShownPart(v, 0).PutInto(Text, minIntDigits, fs);
  }

 private:
  double FValue;
  int FDesim;
  uint64_t FScaled = 0, FWhole = 0;
  bool FFast = false;
};

// A formatter once the decimals are known (see TValueToViewStr; `desim` already worked out from the resolution):
// appends the value's text to Out and hands back the unit text through unitText unless that is null.
struct TFormatterCall {
  std::string& Out;
  double Value;
  const TUnitConversion* Unit;
  const TFormatSettings& Fs;
  int Desim;
  std::string* UnitText;
};

}  // namespace

struct TValueFormatter {
  TValueToViewStr Public;    // the formatter this is the prepared form of
  double DefaultResolution;  // in place of a resolution that is not positive when desim is -2
  std::string_view SiText;   // the unit text of a value shown in SI (plain numbers)
  void (*Write)(const TValueFormatter& Formatter, const TFormatterCall& Call);
};

namespace {

// The formatters of plain numbers differ only in their default resolution and their SI unit text.
void WritePlain(const TValueFormatter& f, const TFormatterCall& c) {
  if (IsDataValueNA(c.Value)) {
    c.Out += "NA";
    return;
  }
  double value = c.Value;
  if (c.Unit) {
    value = c.Unit->Conversion(value);
    SetUnitText(c.UnitText, c.Unit->UnitStr);
  } else {
    SetUnitText(c.UnitText, f.SiText);
  }
  // Without decimals asked for, the general format (as AppendFixed with no integer digits asked for either).
  if (c.Desim < 0)
    AppendGeneral(c.Out, value, c.Fs);
  else
    AppendFixed(c.Out, value, c.Desim, -1, c.Fs);
}

// Radians as "rad", degrees, arc minutes or seconds, "D° MM.mmmmm'", "D° MM' SS.ssss\"", optionally with a
// hemisphere letter.
void WriteAngle(const TValueFormatter&, const TFormatterCall& c) {
  std::string& Out = c.Out;
  const double value = c.Value;
  const TUnitConversion* unit = c.Unit;
  const TFormatSettings& fs = c.Fs;
  int desim = c.Desim;
  if (IsDataValueNA(value)) {
    Out += "NA";
    return;
  }
  if (!unit) {
    if (desim < 0) desim = 6;
    SetUnitText(c.UnitText, "rad");
    AppendFixed(Out, value, desim, 1, fs);
    return;
  }
  const bool negative = value < 0;
  const double a = std::fabs(value);

  // "N\S" after a ";": the letter before the "\" for zero and above, the one after it below zero.
  const std::string_view unitStr = unit->UnitStr;
  std::string_view layout = unitStr, letter;
  if (const size_t semicolon = unitStr.find(';'); semicolon != std::string_view::npos) {
    const std::string_view letters = unitStr.substr(semicolon + 1);
    if (const size_t backslash = letters.find('\\'); backslash != std::string_view::npos)
      letter = negative ? letters.substr(backslash + 1) : letters.substr(0, backslash);
    layout = unitStr.substr(0, semicolon);
  }

  const double deg = a * DegreesPerRadian;
  double whole = std::trunc(deg);
  const bool degreeMinute = layout == kDegreeMinuteLayout;
  if (degreeMinute || layout == kDegreeMinuteSecondLayout) {
    // Written from the end: the letter, the smallest part, then the larger ones once their carries are known.
    TTextFromEnd text;
    if (!letter.empty()) {
      text.Put(letter);
      text.Put(' ');
    }
    if (degreeMinute) {
      if (desim < 0) desim = 5;
      TShownPart minutes((deg - whole) * 60, desim);
      if (minutes.Whole() == 60) {
        minutes.SetZero();
        whole += 1;
      }
      text.Put('\'');
      minutes.PutInto(text, 2, fs);
    } else {
      if (desim < 0) desim = 4;
      const double allMinutes = (deg - whole) * 60;
      double minutes = std::trunc(allMinutes);
      TShownPart seconds((allMinutes - minutes) * 60, desim);
      if (seconds.Whole() == 60) {
        seconds.SetZero();
        minutes += 1;
        if (minutes == 60) {
          minutes = 0;
          whole += 1;
        }
      }
      text.Put('"');
      seconds.PutInto(text, 2, fs);
      text.Put("' ");
      TShownPart::PutWhole(text, minutes, 2, fs);
    }
    text.Put("° ");
    TShownPart::PutWhole(text, whole, 1, fs);
    // The sign goes in front, or the letter behind; a value that reads as zero has no sign.
    if (letter.empty() && negative && HasNonZeroDigit(text.Text())) text.Put('-');
    if (c.UnitText) c.UnitText->clear();
    Out += text.Text();
    return;
  }
  if (desim < 0) desim = (layout == "deg" || layout == "°") ? 2 : 6;
  if (letter.empty()) {
    SetUnitText(c.UnitText, layout);
    AppendFixed(Out, unit->Conversion(value), desim, 1, fs);
    return;
  }
  AppendFixed(Out, unit->Conversion(a), desim, 1, fs);
  Out += layout;
  Out += ' ';
  Out += letter;
  if (c.UnitText) c.UnitText->clear();
}

// Seconds as "s", "min", "h", or the layouts "hh:mm" and "hh:mm:ss" (negative durations with a leading "-"); with
// no unit the layout is the unit text handed in.
void WriteTime(const TValueFormatter&, const TFormatterCall& c) {
  std::string& Out = c.Out;
  const double value = c.Value;
  const TUnitConversion* unit = c.Unit;
  const TFormatSettings& fs = c.Fs;
  const int desim = c.Desim;
  if (IsDataValueNA(value)) {
    Out += "NA";
    return;
  }
  if (unit && !unit->SpecialUnit) {
    SetUnitText(c.UnitText, unit->UnitStr);
    AppendFixed(Out, unit->Conversion(value), desim, -1, fs);
    return;
  }
  const std::string_view layout =
      unit ? std::string_view(unit->UnitStr) : c.UnitText ? std::string_view(*c.UnitText) : std::string_view();
  const bool hourMinute = layout == kHourMinuteLayout;
  if (!hourMinute && layout != kHourMinuteSecondLayout) {
    AppendFixed(Out, value, desim, -1, fs);
    return;
  }
  if (c.UnitText) c.UnitText->clear();

  // A negative duration is written as its size with a "-" in front, so that it reads back the same.
  const bool negative = value < 0;
  const double a = std::fabs(value);
  double hours = std::trunc(a / 3600);
  const double rest = a - hours * 3600;
  const int shown = std::max(desim, 0);
  // Written from the end: the smallest part first, the larger ones once their carries are known.
  TTextFromEnd text;
  if (hourMinute) {
    TShownPart minutes(rest / 60, desim);
    if (minutes.Whole() == 60) {
      minutes.SetZero();
      hours += 1;
    }
    minutes.PutInto(text, 2, fs);
  } else {
    double minutes = static_cast<double>(TShownPart(rest / 60, shown + 2).Whole());
    double seconds = 0;
    if (minutes == 60) {
      minutes = 0;
      hours += 1;
    } else {
      // Minutes rounded up leave a hair below zero seconds: that is zero.
      seconds = std::max(0.0, rest - minutes * 60);
    }
    TShownPart shownSeconds(seconds, desim);
    if (shownSeconds.Whole() == 60) {
      shownSeconds.SetZero();
      minutes += 1;
      if (minutes == 60) {
        minutes = 0;
        hours += 1;
      }
    }
    shownSeconds.PutInto(text, 2, fs);
    text.Put(':');
    TShownPart::PutWhole(text, minutes, 2, fs);
  }
  text.Put(':');
  TShownPart::PutWhole(text, hours, 2, fs);
  if (negative && HasNonZeroDigit(text.Text())) text.Put('-');
  Out += text.Text();
}

// Days since 1970-01-01 as "yyyy-mm-dd".
void WriteDate(const TValueFormatter&, const TFormatterCall& c) {
  if (IsDataValueNA(c.Value)) {
    c.Out += "NA";
    return;
  }
  using namespace std::chrono;
  // Days of 0000-01-01 and 9999-12-31 from 1970-01-01: other values have no four-digit year.
  constexpr double kFirstDay = -719528, kLastDay = 2932896;
  const double day = std::floor(c.Value);
  if (!(day >= kFirstDay && day <= kLastDay)) {
    AppendGeneral(c.Out, c.Value, c.Fs);
    return;
  }
  const year_month_day date{sys_days{days{static_cast<int>(day)}}};
  c.Out += FormatInt(static_cast<int>(date.year()), 4);
  c.Out += '-';
  c.Out += FormatInt(static_cast<unsigned>(date.month()), 2);
  c.Out += '-';
  c.Out += FormatInt(static_cast<unsigned>(date.day()), 2);
}

constexpr TValueFormatter kDefaultFormatter{DefaultValueToViewStr, 0, "", WritePlain};
constexpr TValueFormatter kTemperatureFormatter{TemperatureValueToViewStr, 0.01, "K", WritePlain};
constexpr TValueFormatter kVesselSpeedFormatter{VesselSpeedValueToViewStr, 0.001, "m/s", WritePlain};
constexpr TValueFormatter kWindSpeedFormatter{WindSpeedValueToViewStr, 0.01, "m/s", WritePlain};
constexpr TValueFormatter kRateOfTurnFormatter{RateOfTurnValueToViewStr, 0.001, "rad/s", WritePlain};
constexpr TValueFormatter kAngleFormatter{AngleValueToViewStr, 0.001, "", WriteAngle};
constexpr TValueFormatter kTimeFormatter{TimeValueToViewStr, 0.001, "", WriteTime};
constexpr TValueFormatter kDateFormatter{DateValueToViewStr, 0, "", WriteDate};
constexpr const TValueFormatter* kFormatters[] = {&kDefaultFormatter,    &kTemperatureFormatter, &kVesselSpeedFormatter,
                                                  &kWindSpeedFormatter,  &kRateOfTurnFormatter,  &kAngleFormatter,
                                                  &kTimeFormatter,       &kDateFormatter};

// -2 with no positive resolution takes the formatter's default; the decimals then follow from the resolution in
// the unit (negative desim only).
int FormatterDesim(const TValueFormatter& f, const TUnitConversion* unit, double resolution, int desim) {
  if (desim == -2 && !(resolution > 0)) resolution = f.DefaultResolution;
  CalcDesim(unit, resolution, desim);
  return desim;
}

void Format(const TValueFormatter& f, std::string& Out, double value, const TUnitConversion* unit,
            const TFormatSettings& fs, double resolution, int desim, std::string& unitText) {
  f.Write(f, {Out, value, unit, fs, FormatterDesim(f, unit, resolution, desim), &unitText});
}

}  // namespace

const TValueFormatter* PreparedValueFormatter(TValueToViewStr formatter) {
  for (const TValueFormatter* f : kFormatters)
    if (f->Public == formatter) return f;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Formatters

void DefaultValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                           double resolution, int desim, std::string& unitText) {
  Format(kDefaultFormatter, Out, value, unit, fs, resolution, desim, unitText);
}

void TemperatureValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                               double resolution, int desim, std::string& unitText) {
  Format(kTemperatureFormatter, Out, value, unit, fs, resolution, desim, unitText);
}

void VesselSpeedValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                               double resolution, int desim, std::string& unitText) {
  Format(kVesselSpeedFormatter, Out, value, unit, fs, resolution, desim, unitText);
}

void WindSpeedValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                             double resolution, int desim, std::string& unitText) {
  Format(kWindSpeedFormatter, Out, value, unit, fs, resolution, desim, unitText);
}

void RateOfTurnValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                              double resolution, int desim, std::string& unitText) {
  Format(kRateOfTurnFormatter, Out, value, unit, fs, resolution, desim, unitText);
}

void AngleValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                         double resolution, int desim, std::string& unitText) {
  Format(kAngleFormatter, Out, value, unit, fs, resolution, desim, unitText);
}

void TimeValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                        double resolution, int desim, std::string& unitText) {
  Format(kTimeFormatter, Out, value, unit, fs, resolution, desim, unitText);
}

void DateValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                        double resolution, int desim, std::string& unitText) {
  Format(kDateFormatter, Out, value, unit, fs, resolution, desim, unitText);
}

// ---------------------------------------------------------------------------------------------------------------
// Parsers

bool DefaultViewStrToValue(std::string_view text, const TUnitConversions* units, const TUnitConversion* unit,
                           const TFormatSettings& fs, double& value) {
  std::string s(TrimBlanks(text));
  NormalizeSeparators(s, fs.DecimalSeparator);
  if (!AtMostOneSeparatorAfterStart(s, fs.DecimalSeparator)) return false;
  std::string_view number = s;
  if (const size_t blank = s.find(' ', 1); blank != std::string::npos) {
    if (!units) return false;
    const TUnitConversion* typed = units->GetUnitConversion(TrimBlanks(number.substr(blank + 1)));
    if (!typed) return false;
    unit = typed;
    number = number.substr(0, blank);
  }
  double v = 0;
  if (!TryStrToFloat(number, v, fs)) return false;
  value = unit ? unit->InvConversion(v) : v;
  return true;
}

bool TimeViewStrToValue(std::string_view text, const TUnitConversions* units, const TUnitConversion* unit,
                        const TFormatSettings& fs, double& value) {
  if (text.find(':') == std::string_view::npos) return DefaultViewStrToValue(text, units, unit, fs, value);
  std::string s(TrimBlanks(text));
  double sign = 1;
  if (!s.empty() && s[0] == '-') {
    sign = -1;
    s = TrimBlanks(s.substr(1));
  }
  NormalizeSeparators(s, fs.DecimalSeparator);
  if (!AtMostOneSeparatorAfterStart(s, fs.DecimalSeparator)) return false;
  // Only the last part may have decimals.
  const size_t lastSeparator = s.rfind(fs.DecimalSeparator);
  if (lastSeparator != std::string::npos && lastSeparator < s.rfind(':')) return false;

  std::vector<std::string_view> parts;
  std::string_view rest = s;
  for (size_t colon; (colon = rest.find(':')) != std::string_view::npos; rest.remove_prefix(colon + 1))
    parts.push_back(rest.substr(0, colon));
  parts.push_back(rest);
  if (parts.size() > 3) return false;

  double hours = 0, minutes = 0, seconds = 0;
  if (!ReadWhole(parts[0], hours)) return false;
  if (parts.size() == 2) {
    if (!ReadUnsigned(parts[1], fs, minutes)) return false;
  } else if (!ReadWhole(parts[1], minutes) || !ReadUnsigned(parts[2], fs, seconds)) {
    return false;
  }
  value = sign * (hours * 3600 + minutes * 60 + seconds);
  return true;
}

bool AngleTextToValue(std::string_view text, const TUnitConversions*, const TUnitConversion* unit,
                      const TFormatSettings& fs, double& value, char32_t positiveLetter, char32_t negativeLetter) {
  constexpr size_t npos = std::u32string::npos;
  std::u32string s;
  if (!DecodeUtf8(text, s)) return false;
  s = TrimBlanks(s);
  double sign = 1, total = 0;
  bool inDegrees = false;  // a mark or "deg" says the number is in degrees whatever the unit
  bool anyNumber = false;  // text with no number at all (empty, a lone letter) is not a value
  if (!s.empty() && s[0] == U'-') {
    sign = -1;
    s = TrimBlanks(s.substr(1));
  }
  NormalizeSeparators(s, fs.DecimalSeparator);
  if (!AtMostOneSeparatorAfterStart(s, fs.DecimalSeparator)) return false;
  const char32_t separator = static_cast<unsigned char>(fs.DecimalSeparator);

  // Hemisphere letter, last.
  if (const size_t letter = s.find_first_of(std::u32string{positiveLetter, negativeLetter}); letter != npos) {
    if (letter != s.size() - 1) return false;
    if (s[letter] == negativeLetter) sign = -sign;
    s.pop_back();
    s = TrimBlanks(s);
  }

  // Seconds with their mark: the number after the last blank.
  const bool secondsMark = s.find(U'"') != npos;
  if (secondsMark) {
    const size_t mark = s.find(U'"');
    if (mark != s.size() - 1) return false;
    const size_t separatorPos = s.find(separator, 1);
    const size_t lastBlank = s.rfind(U' ');
    if (separatorPos != npos && lastBlank != npos && lastBlank > separatorPos) return false;
    s.pop_back();
    if (!s.empty() && s.back() == U' ') return false;
    const size_t blank = s.rfind(U' ');
    double seconds = 0;
    if (!ReadNumber(blank == npos ? std::u32string_view(s) : std::u32string_view(s).substr(blank + 1), fs, seconds))
      return false;
    total += seconds / 3600;
    anyNumber = inDegrees = true;
    s = blank == npos ? std::u32string() : TrimBlanks(s.substr(0, blank));
  }

  if (!s.empty() && (s[0] == U'\'' || s[0] == kDegreeSign)) return false;
  const size_t apostrophe = s.find(U'\'');
  if (apostrophe != npos && s.find(kDegreeSign, apostrophe) != npos) return false;
  if (apostrophe != npos || s.find(kDegreeSign) != npos) inDegrees = true;
  std::replace(s.begin(), s.end(), kDegreeSign, U' ');

  if (apostrophe != npos) {
    // Minutes with their mark, degrees before them, more seconds after them.
    if (!secondsMark && apostrophe != s.size() - 1) return false;
    const size_t blank = s.rfind(U' ', apostrophe - 1);
    std::replace(s.begin(), s.end(), U'\'', U' ');
    if (blank != npos && blank + 1 == apostrophe) return false;
    const size_t start = blank == npos ? 0 : blank + 1;
    double minutes = 0;
    if (!ReadNumber(TrimBlanks(s.substr(start, apostrophe - start)), fs, minutes)) return false;
    total += minutes / 60;
    anyNumber = true;
    if (blank != npos) {
      const std::u32string degrees = TrimBlanks(s.substr(0, blank));
      double d = 0;
      if (!degrees.empty()) {
        if (!ReadNumber(degrees, fs, d)) return false;
        total += d;
      }
    }
    const std::u32string after = TrimBlanks(s.substr(apostrophe + 1));
    if (!after.empty()) {
      double more = 0;
      if (!ReadNumber(after, fs, more)) return false;
      total += more / 3600;
    }
  } else {
    // Degrees, then optional "rad" or "deg", minutes and seconds separated by blanks.
    s = TrimBlanks(s);
    const size_t blank = s.find(U' ');
    const std::u32string first = s.substr(0, blank);
    if (!first.empty()) {
      double d = 0;
      if (!ReadNumber(first, fs, d)) return false;
      total += d;
      anyNumber = true;
    }
    std::u32string rest = blank == npos ? std::u32string() : TrimBlanks(s.substr(blank + 1));
    if (rest == U"rad") {
      if (!anyNumber) return false;
      value = sign * total;
      return true;
    }
    if (rest.ends_with(U"deg")) {
      inDegrees = true;
      for (size_t p; (p = rest.find(U"deg")) != npos;) rest.erase(p, 3);
    }
    std::vector<std::u32string> words;
    for (size_t p = 0; p < rest.size();) {
      const size_t e = std::min(rest.find(U' ', p), rest.size());
      if (e > p) words.push_back(rest.substr(p, e - p));
      p = e + 1;
    }
    const double perPart[] = {60, 3600};
    for (size_t i = 0; i < words.size() && i < 2; ++i) {
      double part = 0;
      if (!ReadNumber(words[i], fs, part)) return false;
      total += part / perPart[i];
      anyNumber = inDegrees = true;
    }
  }
  if (!anyNumber) return false;
  const double signedTotal = sign * total;
  if (inDegrees)
    value = signedTotal * RadiansPerDegree;
  else
    value = unit ? unit->InvConversion(signedTotal) : signedTotal;
  return true;
}

bool LatitudeViewStrToValue(std::string_view text, const TUnitConversions* units, const TUnitConversion* unit,
                            const TFormatSettings& fs, double& value) {
  return AngleTextToValue(text, units, unit, fs, value, U'N', U'S');
}

bool LongitudeViewStrToValue(std::string_view text, const TUnitConversions* units, const TUnitConversion* unit,
                             const TFormatSettings& fs, double& value) {
  return AngleTextToValue(text, units, unit, fs, value, U'E', U'W');
}

// ---------------------------------------------------------------------------------------------------------------
// Key filters

bool NumberKeyFilter(bool onlyInteger, bool onlyPositive, char32_t key) {
  if (key == U'\b' || (key >= U'0' && key <= U'9')) return true;
  if (key == U',' || key == U'.') return !onlyInteger;
  if (key == U'-') return !onlyPositive;
  return false;
}

bool AngleKeyFilter(bool onlyInteger, bool onlyPositive, char32_t key) {
  if (key > 0xFF) return false;
  constexpr std::u32string_view kAccepted = U" '\"ENSWadegr\u00B0";
  if (kAccepted.find(key) != std::u32string_view::npos) return true;
  return NumberKeyFilter(onlyInteger, onlyPositive, key);
}

// ---------------------------------------------------------------------------------------------------------------
// Definition text operations

std::string TDataTypeDefinition::ValueToViewStr(double value, std::string& unitText, double resolution, int desim,
                                                const TUnitConversion* unit) {
  MarkInUse();
  const TUnitConversion* use = nullptr;
  if (!unitText.empty()) {
    use = GetUnitConversion(unitText);
    if (!use) unitText.clear();
  }
  if (!use) use = unit ? unit : Selected();
  std::string text;
  FnValueToViewStr(text, value, use, FFormatSettings, resolution, desim, unitText);
  return text;
}

void TDataTypeDefinition::AppendValueText(std::string& Out, double value, std::string_view preferredUnit,
                                          double resolution, int desim) {
  MarkInUse();
  // As ValueToViewStr with preferredUnit as the unit text: the formatter sees the text only when it names a
  // unit of the set, and then reads the unit instead; the unit text it leaves is not kept.
  const TUnitConversion* use = preferredUnit.empty() ? nullptr : GetUnitConversion(preferredUnit);
  if (!FFormatter) {
    std::string unitText;
    if (use)
      unitText.assign(preferredUnit);
    else
      use = Selected();
    FnValueToViewStr(Out, value, use, FFormatSettings, resolution, desim, unitText);
    return;
  }
  if (!use) use = Selected();
  desim = desim == -2 && !(resolution > 0) ? DefaultDesim(use) : FormatterDesim(*FFormatter, use, resolution, desim);
  FFormatter->Write(*FFormatter, {Out, value, use, FFormatSettings, desim, nullptr});
}

int TDataTypeDefinition::LearnDefaultDesim(const TUnitConversion* unit) const {
  const auto address = reinterpret_cast<uintptr_t>(unit);
  const int desim = FormatterDesim(*FFormatter, unit, 0, -2);
  // Kept when the pair fits the word (user-space addresses have 48 bits); otherwise asked again next time.
  if (address >> 48 == 0 && desim >= -2 && desim < 0x7FFF - 2)
    FDefaultDesim.store(static_cast<uint64_t>(address) << 16 | 0x8000 | static_cast<uint64_t>(desim + 2),
                        std::memory_order_relaxed);
  return desim;
}

std::string TDataTypeDefinition::ValueToViewStr(double value, double resolution, int desim,
                                                const TUnitConversion* unit) {
  std::string unitText;
  std::string text = ValueToViewStr(value, unitText, resolution, desim, unit);
  return unitText.empty() ? text : text + " " + unitText;
}

bool TDataTypeDefinition::ViewStrToValue(std::string_view text, double& value) {
  return ViewStrToValue(text, FFormatSettings, value);
}

bool TDataTypeDefinition::ViewStrToValue(std::string_view text, const TFormatSettings& fs, double& value,
                                         const TUnitConversion* unit) {
  MarkInUse();
  if (!unit) unit = Selected();
  return FnViewStrToValue(text, FPossibleUnits, unit, fs, value);
}

std::string TDataTypeDefinition::GetViewValueAsHtml(double value, double resolution,
                                                    std::string_view preferredUnitText) {
  MarkInUse();
  if (resolution == 0 && FDefMinResolution > 0) resolution = FDefResolution;
  const TUnitConversion* unit = nullptr;
  if (!preferredUnitText.empty() && FPossibleUnits) unit = FPossibleUnits->GetUnitConversion(preferredUnitText);
  if (!unit) unit = Selected();
  std::string unitText;
  std::string text;
  FnValueToViewStr(text, value, unit, FHtmlFormatSettings, resolution, -2, unitText);
  if (unitText.empty()) return "<td colspan=\"2\">" + text + "</td>";
  return "<td class=\"rt\">" + text + "</td><td>" + unitText + "</td>";
}

// ---------------------------------------------------------------------------------------------------------------
// Module shortcuts

std::string DataTypeValueToViewStr(TDataTypes kind, double value, int desim, std::string& unitText, double resolution) {
  return GetDataTypeDefinition(kind)->ValueToViewStr(value, unitText, resolution, desim);
}

std::string DataTypeValueToStr(TDataTypes kind, std::string_view unitText, double value) {
  std::string text;
  AppendDataTypeValueText(text, kind, unitText, value);
  return text;
}

void AppendDataTypeValueText(std::string& Out, TDataTypes kind, std::string_view unitText, double value) {
  const TDataTypeTables& tables = DataTypeTables();
  TDataTypeDefinition* definition = tables.FindDataTypeDefinition(kind);
  if (!definition) {
    AppendGeneral(Out, value, tables.DataTypeFormatSettings);
    return;
  }
  definition->AppendValueText(Out, value, unitText, 0, -2);
}

std::string DataTypeValueToHtml(TDataTypes kind, double value, double resolution, std::string_view preferredUnitText) {
  TDataTypeDefinition* definition = DataTypeTables().FindDataTypeDefinition(kind);
  if (!definition) return "<td colspan=\"2\">" + FormatGeneral(value, DataTypeFormatSettings()) + "</td>";
  return definition->GetViewValueAsHtml(value, resolution, preferredUnitText);
}

}  // namespace tidewell
