#pragma once

// What the date and time edits make of loosely typed text: digits without separators, a trailing separator,
// AM/PM words in any case. The edits (foundation/ui/date_time_edits.h) only show the result.

#include "foundation/date_time.h"
#include "foundation/number_text.h"

#include <string>
#include <string_view>

namespace tidewell {

// The verdict on a typed text.
enum class TInputCheck {
  Empty,     // nothing typed (blanks only)
  Rejected,  // not even the shape of a date: shown as neutral, not as an error
  Invalid,   // shaped like one but not a valid value: shown in the invalid colour
  Valid,
};

// Time texts are typed and shown with ':' whatever the locale's time separator.
inline constexpr char TimeEditSeparator = ':';

// Trimmed of spaces of any kind; a blank-separated word that starts with the AM or PM word in any case (of any
// script) becomes amWord/pmWord; a
// trailing separator is dropped; five or more digits alone get separators before the 5th and the 3rd (123456 ->
// 12:34:56, 12345 -> 12:34:5: the first two digits are the hours), fewer are left as typed ("1234" stays one
// number, read as hours). Another suffix leaves the text as it is.
std::string NormalizeTimeText(std::string_view text, std::string_view amWord = "AM", std::string_view pmWord = "PM");

// Puts date separators (fs.DateSeparator) into typed digits and completes a trailing separator, following
// fs.ShortDateFormat: "3101" -> "31.01", "310124" -> "31.01.24", "20240131" -> "2024-01-31", "2024-03-" ->
// "2024-03-01", "31.01." -> "31.01", "31.0" -> "31.01". False for a text that cannot become a date (1 to 3, 5
// or 7 digits; a text ending at its first separator; in year-first formats, one that still does not parse).
bool NormalizeDateText(std::string_view text, const TFormatSettings& fs, std::string& normalized);

// Nothing typed: the text is empty or holds only spaces, of any kind (a no-break space, an ideographic space).
// The edits' one test of a blank text, for their colour as for their exit.
bool IsBlankInput(std::string_view text);

// Normalises and reads a time of day (fs for everything but the separator, which is ':'; fs's AM and PM words).
TInputCheck CheckTimeText(std::string_view text, const TFormatSettings& fs, TDateTime& time);
// Normalises and reads a date. A date with a year (normalised text longer than 5 characters) must also lie
// within minDate and maxDate where those are not 0.
TInputCheck CheckDateText(std::string_view text, const TFormatSettings& fs, TDateTime minDate, TDateTime maxDate,
                          TDateTime& date);

// The edits' standard forms, which they read back: the numbers of fs.LongTimeFormat with ':' between them and
// its half of the day in fs's words; the numbers of fs.ShortDateFormat in its order with fs.DateSeparator between
// them (whatever else the layouts write between them, "hh時nn分ss秒" or "yyyy年mm月dd日", is left out). The year
// is written with all its digits, also where the locale's layout has two.
std::string TimeToEditText(TDateTime time, const TFormatSettings& fs);
std::string DateToEditText(TDateTime date, const TFormatSettings& fs);
// The layout of DateToEditText as a user is shown it, with the date separator itself: "dd.mm.yyyy",
// "yyyy-mm-dd" for "yyyy年mm月dd日".
std::string DateEditFormat(const TFormatSettings& fs);

}  // namespace tidewell
