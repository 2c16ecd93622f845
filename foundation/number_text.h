#pragma once

// Numbers as text, one set of rules for the whole program.
//
// Nothing here reads or changes the process locale: numbers in files, logs, settings, JSON and on the
// wire use '.', and text the user types or reads uses the separators of a TFormatSettings record taken
// once from the user's locale (UserFormatSettings) without touching the global locale.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// Separators and date/time layouts used when writing or reading numbers and dates.
// Date and time layouts use the pattern letters of FormatDateTime (foundation/date_time.h):
// d dd ddd dddd m mm mmm mmmm (M for month too) yy yyyy h hh n nn s ss z zzz am/pm ampm, quoted literals.
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '-';
  char TimeSeparator = ':';
  char ListSeparator = ',';
  std::string ShortDateFormat = "yyyy-mm-dd";
  std::string LongDateFormat = "yyyy-mm-dd";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  // The words for the two halves of the day, written by "ampm" in a layout and read after or before a time.
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
};

// '.' as decimal separator, ',' for thousands and lists, ISO date and time layouts.
const TFormatSettings& DotFormatSettings();

// The user's locale (LC_ALL / LC_NUMERIC / LC_TIME / LANG) as a format record, read without touching the
// process locale. A separator the locale writes with more than one byte falls back to the dot record's.
TFormatSettings UserFormatSettings();

// Round half to even, the program's one rounding rule for numbers (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double v);

// RoundHalfEven as an integer, saturated to the int64 range; NaN gives 0. Never undefined behaviour.
int64_t RoundToInt64(double v);

// double -> integer by truncation, saturated to the range of T; NaN gives 0.
template <typename T>
T TruncSaturate(double v);

// General format with up to `precision` (1..17, default 15) significant digits, no trailing zeros:
// fixed notation when 1e-5 <= |v| < 10^precision, else "1.5E-7" / "1E20" (exponent without '+' or
// leading zeros). 0.1 + 0.2 gives "0.3". NaN gives "NAN", infinities "INF" / "-INF".
std::string FormatGeneral(double v, const TFormatSettings& fs = DotFormatSettings(), int precision = 15);
// The same appended to Out, for text built in one buffer.
void AppendGeneral(std::string& Out, double v, const TFormatSettings& fs = DotFormatSettings(), int precision = 15);

// Fixed notation with exactly `decimals` decimals (none and no separator when decimals <= 0) and at least
// `minIntDigits` integer digits (zeros in front; at least 1), rounded to nearest from the exact binary value,
// no thousands separators. When both decimals and minIntDigits are negative: FormatGeneral.
std::string FormatFixed(double v, int decimals, int minIntDigits, const TFormatSettings& fs = DotFormatSettings());
// The same appended to Out.
void AppendFixed(std::string& Out, double v, int decimals, int minIntDigits,
                 const TFormatSettings& fs = DotFormatSettings());
// The whole-number part of FormatFixed(v, decimals, -1) as that text reads, sign included, so that a carry
// agrees with the text (59.9996 with 3 decimals reads 60); a text too long for the integer range gives v
// rounded and saturated.
int64_t FixedWholePart(double v, int decimals);
// |v| rounded to `decimals` decimals as AppendFixed rounds it, as a whole count of 10^-decimals (Scaled) and
// its whole part (Whole); false where AppendFixed takes its slower road for v (more than 8 decimals, large or
// not finite values). For a value read once both for a carry and for its text.
bool FixedScaledValue(double v, int decimals, uint64_t& Scaled, uint64_t& Whole);
// Scaled (from FixedScaledValue) with `decimals` decimals and at least minIntDigits integer digits, as
// AppendFixed writes the value it came from (without a sign), appended to Out.
void AppendFixedScaled(std::string& Out, uint64_t Scaled, int decimals, int minIntDigits, const TFormatSettings& fs);
// The same text written in place so that it ends just before End; returns its first character. For text built
// backwards in a buffer, part by part: End needs room for 30 characters before it (decimals are taken as 0 .. 8,
// minIntDigits as 1 .. 20).
char* WriteFixedScaledBefore(char* End, uint64_t Scaled, int decimals, int minIntDigits, char Separator);

// A picture format: "0" a required digit, "#" an optional digit, "." the decimal separator position
// (written with fs.DecimalSeparator), "," anywhere in the integer part turns on thousands grouping,
// "E+00"/"E-00" scientific, text in '...' or "..." literal, ';' separates positive;negative;zero sections.
// Examples: "000.0" of 3.2 gives "003.2"; "00.00000" of 5.5 gives "05.50000"; "0.##" of 2.5 gives "2.5".
std::string FormatFloatPattern(std::string_view pattern, double v, const TFormatSettings& fs = DotFormatSettings());

// Decimal integer with at least minDigits digits (zeros after the sign).
std::string FormatInt(int64_t v, int minDigits = 1);
namespace detail {
void AppendLongUInt(std::string& Out, uint64_t v);
}  // namespace detail
// Decimal digits of v appended to Out (the text of std::to_string), for text built in one buffer. Most numbers
// in the views (sources, instances, codes) have one or two digits: those are written here, without a call.
inline void AppendUInt(std::string& Out, uint64_t v) {
  if (v < 10) {
    Out += static_cast<char>('0' + v);
  } else if (v < 100) {
    Out += static_cast<char>('0' + v / 10);
    Out += static_cast<char>('0' + v % 10);
  } else {
    detail::AppendLongUInt(Out, v);
  }
}
// The same digits written at p, which has room for 20 characters; returns the end. For text written in place.
char* WriteUInt(char* p, uint64_t v);
void AppendInt(std::string& Out, int64_t v);
// Upper-case hexadecimal with at least minDigits digits.
std::string FormatHex(uint64_t v, int minDigits = 1);

// Reads a decimal number written with fs's decimal separator: optional blanks around, optional sign, digits
// with at most one separator, optional exponent ("1e5", "1E-7"). No thousands separators, nothing else.
bool TryStrToFloat(std::string_view text, double& out, const TFormatSettings& fs = DotFormatSettings());
double StrToFloatDef(std::string_view text, double def, const TFormatSettings& fs = DotFormatSettings());
// Reads text as TryStrToFloat does with readFs and appends the number as AppendGeneral writes it with writeFs (15
// significant digits); false, and nothing appended, when the text is not a number. A plain decimal text (an
// optional '-', digits and at most one decimal separator) of at most 15 significant digits whose general text is
// in fixed notation, as sentence fields and log entries are, is rewritten digit by digit: such a number comes back
// from binary with the same 15 digits, so the text is the same without the two conversions.
bool AppendGeneralOfNumberText(std::string& Out, std::string_view text, const TFormatSettings& readFs,
                               const TFormatSettings& writeFs);

// Reads an integer: optional blanks and sign, decimal digits, or hexadecimal after "$", "0x" or "0X".
// Fails on overflow.
bool TryStrToInt64(std::string_view text, int64_t& out);
int64_t StrToInt64Def(std::string_view text, int64_t def);
// The same reading for the whole range of 64 bits (a NAME, an identifier): no minus sign, up to 2^64 - 1.
bool TryStrToUInt64(std::string_view text, uint64_t& out);
bool TryStrToInt(std::string_view text, int& out);
int StrToIntDef(std::string_view text, int def);
// The same reading without the hexadecimal forms: where a stored or typed value is a decimal count, "$10" and
// "0x10" are not numbers.
bool TryStrToDecimalInt(std::string_view text, int& out);
int StrToDecimalIntDef(std::string_view text, int def);

}  // namespace tidewell

#include "foundation/number_text_impl.h"
