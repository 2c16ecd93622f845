#include "foundation/date_time.h"

#include "foundation/convert_error.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace tidewell {

namespace {

constexpr int64_t kMsPerDay = 86'400'000;
constexpr int64_t kSecondsPerDay = 86'400;

// Days between 1970-01-01 and the given civil date (proleptic Gregorian calendar).
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Days since 1970-01-01 from the first day of year 1 up to the last of year 9999 as their civil date, in 32-bit
// multiplications and shifts (Neri and Schneider's Euclidean affine forms): the calendar shifted by 82 cycles
// of 400 years so that every count is positive, then century, year of the century, and month and day of a year
// that starts on 1 March.
void CivilFromDaysOfYears1To9999(int64_t z, int& year, int& month, int& day) {
  constexpr uint32_t Cycles = 82, Shift = 719468 + 146097 * Cycles;
  const uint32_t n = static_cast<uint32_t>(z + Shift);
  const uint32_t n1 = 4 * n + 3;
  const uint32_t century = n1 / 146097;
  const uint32_t dayOfCentury = n1 % 146097 / 4;
  const uint64_t p2 = uint64_t{2939745} * (4 * dayOfCentury + 3);
  const uint32_t yearOfCentury = static_cast<uint32_t>(p2 >> 32);
  const uint32_t dayOfYear = static_cast<uint32_t>(p2) / 2939745 / 4;
  const uint32_t n3 = 2141 * dayOfYear + 197913;
  const uint32_t january = dayOfYear >= 306;  // January and February belong to the next calendar year
  year = static_cast<int>(100 * century + yearOfCentury + january) - static_cast<int>(400 * Cycles);
  month = static_cast<int>(january ? n3 / 65536 - 12 : n3 / 65536);
  day = static_cast<int>(n3 % 65536 / 2141 + 1);
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  if (z >= DaysFromCivil(1, 1, 1) && z < DaysFromCivil(10000, 1, 1)) {
    CivilFromDaysOfYears1To9999(z, year, month, day);
    return;
  }
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

constexpr int64_t kEpochDays = DaysFromCivil(1899, 12, 30);  // 1899-12-30 counted from 1970-01-01
static_assert(-kEpochDays == 25569);
// First and one past the last day count of years 1 to 9999.
constexpr int64_t kFirstDay = DaysFromCivil(1, 1, 1) - kEpochDays;
constexpr int64_t kEndDay = DaysFromCivil(10000, 1, 1) - kEpochDays;

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Day count and millisecond of day of t rounded to the nearest millisecond; false outside years 1..9999.
bool SplitMilliseconds(TDateTime t, int64_t& days, int64_t& msOfDay) {
  const double ms = std::nearbyint(t * static_cast<double>(kMsPerDay));
  if (!(ms >= static_cast<double>(kFirstDay * kMsPerDay) && ms < static_cast<double>(kEndDay * kMsPerDay)))
    return false;
  const auto total = static_cast<int64_t>(ms);
  days = FloorDiv(total, kMsPerDay);
  msOfDay = total - days * kMsPerDay;
  return true;
}

// Whole seconds since 1970 of a day count, taken to the nearest millisecond first (so that 04:00:00.000
// does not become 03:59:59 through the binary fraction), floored, and kept where the C library can go.
int64_t UnixSecondsFloor(TDateTime t) {
  constexpr int64_t kLimit = 400000LL * 366 * 86400;  // well past year 9999 either way
  const int64_t ms = DateTimeToUnixMilliseconds(t);
  return std::clamp(FloorDiv(ms, 1000), -kLimit, kLimit);
}

// The local zone's offset from UTC at a UTC instant, in seconds east of Greenwich; 0 when unknown.
long OffsetAtUnixSeconds(int64_t unixSeconds) {
  const auto tt = static_cast<time_t>(unixSeconds);
  struct tm parts {};
  if (localtime_r(&tt, &parts) == nullptr) return 0;
  return parts.tm_gmtoff;
}

}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  out = static_cast<double>(DaysFromCivil(year, month, day) - kEpochDays);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    return false;
  const int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  out = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return true;
}

bool TryEncodeDateTime(const TDateTimeFields& f, TDateTime& out) {
  TDateTime d = 0, t = 0;
  if (!TryEncodeDate(f.Year, f.Month, f.Day, d) || !TryEncodeTime(f.Hour, f.Minute, f.Second, f.Millisecond, t))
    return false;
  out = d + t;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r = 0;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime r = 0;
  if (!TryEncodeTime(hour, minute, second, millisecond, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, millisecond);
}

void AppendDateOfDay(std::string& out, int64_t DaysSince1970) {
  constexpr int64_t kFirst = DaysFromCivil(1, 1, 1), kEnd = DaysFromCivil(10000, 1, 1);
  if (DaysSince1970 < kFirst || DaysSince1970 >= kEnd) {
    // Outside the calendar: the pattern's own way.
    AppendDateTime(out, "yyyy-mm-dd", static_cast<double>(DaysSince1970 - kEpochDays));
    return;
  }
  int year = 0, month = 0, day = 0;
  CivilFromDays(DaysSince1970, year, month, day);
  const char text[10] = {static_cast<char>('0' + year / 1000),
                         static_cast<char>('0' + year / 100 % 10),
                         static_cast<char>('0' + year / 10 % 10),
                         static_cast<char>('0' + year % 10),
                         '-',
                         static_cast<char>('0' + month / 10),
                         static_cast<char>('0' + month % 10),
                         '-',
                         static_cast<char>('0' + day / 10),
                         static_cast<char>('0' + day % 10)};
  out.append(text, sizeof text);
}

void AppendDateAndTimeOfDay(std::string& date, std::string& time, TDateTime t, const TFormatSettings& fs) {
  int64_t days = 0, ms = 0;
  if (!SplitMilliseconds(t, days, ms)) {
    AppendDateTime(date, "yyyy-mm-dd", t, fs);
    AppendDateTime(time, "hh:nn:ss.zzz", t, fs);
    return;
  }
  AppendDateOfDay(date, days + kEpochDays);
  const int64_t milliseconds = ms % 1000, seconds = ms / 1000 % 60, minutes = ms / 60000 % 60, hours = ms / 3600000;
  const char text[12] = {static_cast<char>('0' + hours / 10),
                         static_cast<char>('0' + hours % 10),
                         fs.TimeSeparator,
                         static_cast<char>('0' + minutes / 10),
                         static_cast<char>('0' + minutes % 10),
                         fs.TimeSeparator,
                         static_cast<char>('0' + seconds / 10),
                         static_cast<char>('0' + seconds % 10),
                         '.',
                         static_cast<char>('0' + milliseconds / 100),
                         static_cast<char>('0' + milliseconds / 10 % 10),
                         static_cast<char>('0' + milliseconds % 10)};
  time.append(text, sizeof text);
}

TDateTimeFields DecodeDateTime(TDateTime t) {
  TDateTimeFields f;
  int64_t days = 0, ms = 0;
  if (!SplitMilliseconds(t, days, ms)) return f;
  // Times come in runs of the same day: the last day's date is kept per thread.
  struct TLastDay {
    int64_t Days = 0;
    int Year = 0, Month = 0, Day = 0;
  };
  thread_local TLastDay last{0, 1899, 12, 30};
  if (days != last.Days) {
    CivilFromDays(days + kEpochDays, last.Year, last.Month, last.Day);
    last.Days = days;
  }
  f.Year = last.Year;
  f.Month = last.Month;
  f.Day = last.Day;
  f.Millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  f.Second = static_cast<int>(ms % 60);
  ms /= 60;
  f.Minute = static_cast<int>(ms % 60);
  f.Hour = static_cast<int>(ms / 60);
  return f;
}

void DecodeDate(TDateTime t, int& year, int& month, int& day) {
  const TDateTimeFields f = DecodeDateTime(t);
  year = f.Year;
  month = f.Month;
  day = f.Day;
}

void DecodeTime(TDateTime t, int& hour, int& minute, int& second, int& millisecond) {
  const TDateTimeFields f = DecodeDateTime(t);
  hour = f.Hour;
  minute = f.Minute;
  second = f.Second;
  millisecond = f.Millisecond;
}

int DayOfWeek(TDateTime t) {
  int64_t days = 0, ms = 0;
  if (!SplitMilliseconds(t, days, ms)) return 0;
  // Day 0, 1899-12-30, was a Saturday.
  return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

int64_t DateTimeToUnixMilliseconds(TDateTime t) {
  return TruncSaturate<int64_t>(std::nearbyint((t - UnixEpochDateTime) * static_cast<double>(kMsPerDay)));
}

TDateTime UnixMillisecondsToDateTime(int64_t ms) {
  // Whole days and the rest apart, so that the millisecond decodes back exactly.
  const int64_t days = FloorDiv(ms, kMsPerDay);
  const int64_t rest = ms - days * kMsPerDay;
  return static_cast<double>(days - kEpochDays) + static_cast<double>(rest) / static_cast<double>(kMsPerDay);
}

TDateTime UtcNow() {
  return UnixMillisecondsToDateTime(FloorDiv(ProcessClock().UtcMicroseconds(), 1000));
}

int LocalOffsetSecondsAt(TDateTime utc) {
  return static_cast<int>(OffsetAtUnixSeconds(UnixSecondsFloor(utc)));
}

double TimeZoneBiasDays() {
  return -LocalOffsetSecondsAt(UtcNow()) / static_cast<double>(kSecondsPerDay);
}

TDateTime UtcToLocal(TDateTime t) {
  return t + LocalOffsetSecondsAt(t) / static_cast<double>(kSecondsPerDay);
}

TDateTime LocalToUtc(TDateTime t) {
  // Find the offset o with local = utc + o(utc): try the offset of the wall time read as UTC, then the offset
  // at the instant that gives. Around a change the two differ; a second step settles an overlap, and a wall
  // time with no consistent offset lies in a spring-forward gap.
  const int64_t wall = UnixSecondsFloor(t);
  const long o1 = OffsetAtUnixSeconds(wall);
  const long o2 = OffsetAtUnixSeconds(wall - o1);
  long o = o1;
  if (o2 != o1) {
    const long o3 = OffsetAtUnixSeconds(wall - o2);
    o = o3 == o2 ? o2 : std::min(o1, o2);
  }
  return t - static_cast<double>(o) / static_cast<double>(kSecondsPerDay);
}

}  // namespace tidewell
