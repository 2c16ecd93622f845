#pragma once

// Number text helpers for stored and typed numbers, and the key filter of the numeric edit.
//
// Stored numbers (settings, files) are written with FloatToDotStr and read with DotStrToFloatDef ('.' as decimal
// separator whatever the locale); numbers typed by the user are read with StrToFloatLenient in the user's locale.
// Functions that depend on the locale take a format record, by default the user's (UserNumberFormat).

#include <optional>
#include <string>
#include <string_view>

#include "foundation/number_text.h"

namespace tidewell {

// The user's number format, read once from the locale.
const TFormatSettings& UserNumberFormat();

// Removes every thousand separator of fs (unless that separator is ','), turns no-break spaces into blanks and
// removes all blanks.
std::string StripNumberGrouping(std::string_view text, const TFormatSettings& fs = UserNumberFormat());
// Turns every ',' and no-break space into a blank and removes all blanks.
std::string StripCommaGrouping(std::string_view text);

// A typed number: grouping removed; in a locale with ',' as decimal separator the whole text must be a number;
// otherwise ('.' locales) the number at the start of the text is read and whatever follows it is ignored ("12abc"
// reads 12, "1e" reads 1). The default when no number can be read.
double StrToFloatLenient(std::string_view text, double def, const TFormatSettings& fs = UserNumberFormat());
// A stored number: ',' and blanks are grouping and dropped, '.' is the decimal separator ("1,234.5" is 1234.5).
// The default when the text is empty or not a number.
double DotStrToFloatDef(std::string_view text, double def);
// A number in the locale's format; the default when it is not one.
double StrToFloatDefault(std::string_view text, double def, const TFormatSettings& fs = UserNumberFormat());

// decimals < 0: general form (15 significant digits); otherwise that many decimals with thousand grouping, in the
// locale's separators.
std::string FloatToDigitsStr(double value, int decimals, const TFormatSettings& fs = UserNumberFormat());
// decimals < 0: general form; otherwise that many decimals (at most 18); '.' as decimal separator.
std::string FloatToDotStr(double value, int decimals);

// The text before the first character that is one of the delimiters (the whole text when none is); the default
// when that is empty. The field and its delimiter are removed from the text; found = the delimiter, or 0 when the
// text ran out. With an empty delimiter set the whole text is the field.
std::string CutFieldAny(std::string& text, std::string_view delimiters, char& found, std::string_view def);
std::string CutField(std::string& text, std::string_view delimiters, std::string_view def);
double CutFieldAsFloat(std::string& text, std::string_view delimiters, double def);
int CutFieldAsInt(std::string& text, std::string_view delimiters, int def);

// The value raised to low, then lowered to high.
int ClampInt(int value, int low, int high);

// The numeric edit's key filter. `key` is the character typed (a Unicode code point), `text` the text it would go
// into and `caret` the insertion index (0 = before the first character).
struct TFilteredKey {
  char32_t key = 0;                // the character to insert, 0 when the key is dropped
  std::optional<int> moveCaretTo;  // where the caret goes instead (a second decimal separator)
};
TFilteredKey FilterDoubleChar(char32_t key, std::string_view text, int caret,
                              const TFormatSettings& fs = UserNumberFormat());

// Every character of the text passed through FilterDoubleChar against the clean text built so far ("1e+5" gives
// "1e5", "12a3" gives "123").
std::string CleanDoubleText(std::string_view text, const TFormatSettings& fs = UserNumberFormat());

// The numeric edit's display format: free/free "0." and 44 '#', free digits and n decimals "0." and n zeros, m
// digits and n decimals m zeros "." n zeros (at most 46 zeros each side). With digits set and decimals free the
// integer digits alone.
std::string BuildFloatFormat(int digits, int desim);

}  // namespace tidewell
