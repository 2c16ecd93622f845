#pragma once

// Quantity values as text: formatters, parsers, key filters and HTML cells for the kinds of data_types.h.
//
// Text is UTF-8 in std::string. Typed characters reach the key filters one Unicode code point at a time as a
// char32_t: the degree sign is U'\u00B0' (two bytes in UTF-8, one character here), and every code point above
// U'\u00FF' is refused. The angle parser works on code points too, so positions in typed text count
// characters, not bytes.
//
// Values are SI; "NA" stands for DataTypeNAValue. Numbers use the separators of the format record passed in,
// never the process locale.

#include <string>
#include <string_view>

#include "foundation/data_types.h"
#include "foundation/number_text.h"

namespace tidewell {

// Decimals that show a step of `resolution` (already in the display unit): when `desim` is negative and the
// resolution positive, desim := max(0, ceil(-log10(resolution) - 0.05)). 0.1 and 0.5 give 1, 0.089 gives 2.
void DesimFromResolution(double resolution, int& desim);

// Fixed notation with `desim` decimals and at least `minIntDigits` integer digits; both negative: general
// format with 15 significant digits.
std::string FormatFixedValue(const TFormatSettings& fs, int desim, int minIntDigits, double value);

// The whole part of `value` as it reads when written with max(desim, 0) decimals: tells whether shown minutes
// or seconds would read 60 and must carry into the next larger part.
int64_t RoundedIntPart(int desim, double value);

// Formatters (TValueToViewStr): each appends its text to Out.
void DefaultValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                           double resolution, int desim, std::string& unitText);
void TemperatureValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                               double resolution, int desim, std::string& unitText);
void VesselSpeedValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                               double resolution, int desim, std::string& unitText);
void WindSpeedValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                             double resolution, int desim, std::string& unitText);
void RateOfTurnValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                              double resolution, int desim, std::string& unitText);
// Radians as "rad", degrees, arc minutes or seconds, "D° MM.mmmmm'", "D° MM' SS.ssss\"", optionally with a
// hemisphere letter ("° ';N\S": "60° 23.20400' N").
void AngleValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                         double resolution, int desim, std::string& unitText);
// Seconds as "s", "min", "h", or the layouts "hh:mm" and "hh:mm:ss" (negative durations with a leading "-").
void TimeValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                        double resolution, int desim, std::string& unitText);
// Days since 1970-01-01 as "yyyy-mm-dd".
void DateValueToViewStr(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                        double resolution, int desim, std::string& unitText);

// The prepared form of one of the formatters above, null for any other function: the definitions write a value
// through it with decimals worked out once per unit and without handing back the unit text.
const TValueFormatter* PreparedValueFormatter(TValueToViewStr formatter);

// Parsers (TViewStrToValue). `value` is written only when the text is understood.
//
// A number, optionally followed by a blank and a unit text of the set; "," and "." both read as the decimal
// separator; no thousands separators.
bool DefaultViewStrToValue(std::string_view text, const TUnitConversions* units, const TUnitConversion* unit,
                           const TFormatSettings& fs, double& value);
// "h:mm[.m]" or "h:mm:ss[.s]" with an optional leading "-", in seconds; text without ":" as the default parser.
bool TimeViewStrToValue(std::string_view text, const TUnitConversions* units, const TUnitConversion* unit,
                        const TFormatSettings& fs, double& value);
// Degrees, minutes and seconds with their marks or separated by blanks, a hemisphere letter at the end,
// "deg" or "rad" after the number; a plain number is read in `unit`.
bool AngleTextToValue(std::string_view text, const TUnitConversions* units, const TUnitConversion* unit,
                      const TFormatSettings& fs, double& value, char32_t positiveLetter, char32_t negativeLetter);
bool LatitudeViewStrToValue(std::string_view text, const TUnitConversions* units, const TUnitConversion* unit,
                            const TFormatSettings& fs, double& value);
bool LongitudeViewStrToValue(std::string_view text, const TUnitConversions* units, const TUnitConversion* unit,
                             const TFormatSettings& fs, double& value);

// Key filters (TViewStrCheckKeyPress).
bool NumberKeyFilter(bool onlyInteger, bool onlyPositive, char32_t key);
bool AngleKeyFilter(bool onlyInteger, bool onlyPositive, char32_t key);

// Module shortcuts on the process-wide tables.
//
// The kind's ValueToViewStr with no preset unit.
std::string DataTypeValueToViewStr(TDataTypes kind, double value, int desim, std::string& unitText, double resolution);
// The value in the unit `unitText` names (else the selected one) without the unit; for a kind without a
// definition the general format with DataTypeFormatSettings.
std::string DataTypeValueToStr(TDataTypes kind, std::string_view unitText, double value);
// The same appended to Out.
void AppendDataTypeValueText(std::string& Out, TDataTypes kind, std::string_view unitText, double value);
// Two HTML cells; for a kind without a definition one cell spanning two columns with the general format.
std::string DataTypeValueToHtml(TDataTypes kind, double value, double resolution, std::string_view preferredUnitText);

}  // namespace tidewell
