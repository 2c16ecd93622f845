#pragma once

// Dates and times as day counts, the calendar, UTC and local time, and dates as text.
//
// A TDateTime counts days since 1899-12-30 00:00 with the time of day as the fraction (one minute is
// 1/1440). The count is taken as one straight line: -0.25 is 1899-12-29 18:00. All time stamps of the
// program are UTC; local time is only for display and for what the user types.

#include "foundation/number_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tidewell {

using TDateTime = double;

// 1970-01-01 00:00 as a TDateTime.
inline constexpr TDateTime UnixEpochDateTime = 25569.0;

// A span of milliseconds as a day count.
constexpr TDateTime MillisecondsToDays(double ms) {
  return ms / 86400000.0;
}

// Calendar fields of a TDateTime, rounded to the nearest millisecond (23:59:59.9996 becomes the next day's
// 00:00:00.000). Years 1 to 9999.
struct TDateTimeFields {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
  friend bool operator==(const TDateTimeFields&, const TDateTimeFields&) = default;
};

// Builds a day count from calendar fields; false when a field is out of its range (year 1..9999, month
// 1..12, day 1..days of that month, hour 0..23, minute and second 0..59, millisecond 0..999).
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out);
bool TryEncodeDateTime(const TDateTimeFields& f, TDateTime& out);
// The same, raising EConvertError "Invalid argument to date encode" / "Invalid argument to time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);

// Calendar fields of t, rounded to the nearest millisecond with the carry into seconds, minutes, hours and
// days. A value outside years 1..9999 (or NaN) gives all fields 0.
TDateTimeFields DecodeDateTime(TDateTime t);
void DecodeDate(TDateTime t, int& year, int& month, int& day);
void DecodeTime(TDateTime t, int& hour, int& minute, int& second, int& millisecond);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime t);

// Whole milliseconds since 1970-01-01 00:00 UTC of t (rounded to nearest, saturated), and back.
int64_t DateTimeToUnixMilliseconds(TDateTime t);
TDateTime UnixMillisecondsToDateTime(int64_t ms);

// The current UTC time, to the millisecond, from the process clock (platform/clock.h).
TDateTime UtcNow();

// The local time zone's bias now, in days, in the sense UTC = local + bias (Helsinki in summer: -3/24).
// It is the zone's real offset whether or not the zone keeps daylight saving; 0 when the zone is unknown.
double TimeZoneBiasDays();
// Local time <-> UTC with the offset in force at that instant (a winter date is shifted by the winter offset
// even in summer). A local time that falls in the gap of a spring-forward change is taken with the offset
// before the change.
TDateTime LocalToUtc(TDateTime t);
TDateTime UtcToLocal(TDateTime t);
// The local offset from UTC in force at the UTC instant t, in seconds (Helsinki in summer: 10800).
int LocalOffsetSecondsAt(TDateTime utc);

// Writes t with a pattern. Letters are case-insensitive:
//   d day (no padding), dd two digits, ddd short day name, dddd long day name (English)
//   m month, mm two digits, mmm short month name, mmmm long month name (English); right after an hour
//     (h or hh, separators between allowed) m and mm are minutes: "hh:mm" and "hhmmss" write the time
//   yy two-digit year, yyyy four digits
//   h hour, hh two digits (1..12 when the pattern holds am/pm or a/p)
//   n minute, nn two digits; s second, ss two digits
//   z millisecond without padding, zz and zzz three digits (cut the text for hundredths, as "hhmmss.zz" is)
//   am/pm and a/p the half of the day in the letters' case (AM/PM writes AM or PM); ampm the settings' words
//     for it (fs.TimeAMString, fs.TimePMString)
//   '/' the date separator and ':' the time separator of fs; text in '...' or "..." as it stands;
//   any other character as it stands.
// The value is rounded to the nearest millisecond first. Examples: "yyyy-mm-dd hh:nn:ss.zzz",
// "ddMMyy" of 2024-05-01 gives "010524", "yyyymmdd_hhnnss", "yyyy-mm-dd'T'hh:nn:ss.zzz'Z'".
std::string FormatDateTime(std::string_view pattern, TDateTime t, const TFormatSettings& fs = DotFormatSettings());
// The same text appended to out.
void AppendDateTime(std::string& out, std::string_view pattern, TDateTime t,
                    const TFormatSettings& fs = DotFormatSettings());
// The date of a day counted from 1970-01-01 as AppendDateTime writes it with "yyyy-mm-dd" for the day's start,
// without a pattern to read (the date fields of received messages are written this way, each day another).
void AppendDateOfDay(std::string& out, int64_t DaysSince1970);
// The date and the time of t as AppendDateTime writes them with "yyyy-mm-dd" and "hh:nn:ss.zzz", without patterns
// to read (every message shown has its time stamp written this way).
void AppendDateAndTimeOfDay(std::string& date, std::string& time, TDateTime t,
                            const TFormatSettings& fs = DotFormatSettings());

// Reads a date in the order of fs.ShortDateFormat (day-month-year, month-day-year or year-month-day by the
// first of its letters d, m, y) with fs.DateSeparator between the numbers. Two numbers are day and month of
// the current year; a one- or two-digit year lands within 50 years of now (24 is 2024, 80 is 1980); a first
// number of three or more digits is a year whatever the order. Blanks around are allowed.
bool TryStrToDate(std::string_view text, TDateTime& out, const TFormatSettings& fs = DotFormatSettings());
// Reads a time of day: hour[:minute[:second[.fraction]]] with fs.TimeSeparator and fs.DecimalSeparator, and
// an optional half of the day before or after, where the hour must be 1..12: fs's words for it in either case,
// whatever their script, or AM and PM in any case. The fraction may have any number of digits (".5" is half a
// second).
bool TryStrToTime(std::string_view text, TDateTime& out, const TFormatSettings& fs = DotFormatSettings());
// A date, optionally followed by blanks and a time; or a time alone (the result is then the time of day 0,
// 1899-12-30).
bool TryStrToDateTime(std::string_view text, TDateTime& out, const TFormatSettings& fs = DotFormatSettings());

// ISO 8601: "2024-05-01T12:00:00.000Z" of a UTC time (to the millisecond). With local = true the local time
// and its offset in force at that instant: "2024-05-01T15:00:00.000+03:00".
std::string DateToISO8601(TDateTime utc, bool local = false);
// Reads "yyyy-mm-dd", optionally followed by 'T' and hh:mm[:ss[.fraction]] and a zone (Z, +hh, +hh:mm,
// +hhmm, or '-'); the result is UTC. A text without a zone is taken as UTC. Nothing else may follow.
bool TryISO8601ToDate(std::string_view text, TDateTime& utc);

}  // namespace tidewell
