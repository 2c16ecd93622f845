#include "foundation/date_time.h"

#include "foundation/convert_error.h"
#include "testsupport/fake_clock.h"
#include "testsupport/scoped_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tidewell {
namespace {

using test::FakeClock;
using test::ScopedProcessClock;

TDateTimeFields Fields(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return TDateTimeFields{y, mo, d, h, mi, s, ms};
}

TDateTime Dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

std::string Show(const TDateTimeFields& f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f.Year, f.Month, f.Day, f.Hour, f.Minute,
                f.Second, f.Millisecond);
  return buf;
}

using ZoneScope = test::ScopedTimeZone;

// A fake clock whose wall clock reads the given UTC time.
void SetNow(FakeClock& clock, TDateTime utc) {
  clock.SetUtcMicroseconds(DateTimeToUnixMilliseconds(utc) * 1000);
}

TEST(Calendar, EncodesKnownDayCounts) {
  struct Case {
    TDateTimeFields f;
    double days;
  };
  const Case cases[] = {
      {Fields(1899, 12, 30), 0},          {Fields(1900, 1, 1), 2},
      {Fields(1970, 1, 1), 25569},        {Fields(2024, 5, 1, 12), 45413.5},
      {Fields(2024, 2, 29, 6), 45351.25}, {Fields(1899, 12, 29, 18), -0.25},  // one straight line before the origin
      {Fields(1, 1, 1), -693593},         {Fields(9999, 12, 31), 2958465},
  };
  for (const Case& c : cases) {
    TDateTime t = -1;
    ASSERT_TRUE(TryEncodeDateTime(c.f, t)) << Show(c.f);
    EXPECT_EQ(t, c.days) << Show(c.f);
    EXPECT_EQ(DecodeDateTime(c.days), c.f) << c.days;
  }
}

TEST(Calendar, RejectsFieldsOutOfRange) {
  const TDateTimeFields bad[] = {
      Fields(2023, 2, 29),       Fields(1900, 2, 29),          Fields(2024, 4, 31),
      Fields(2024, 13, 1),       Fields(2024, 0, 1),           Fields(2024, 1, 0),
      Fields(0, 1, 1),           Fields(10000, 1, 1),          Fields(2024, 1, 1, 24),
      Fields(2024, 1, 1, 0, 60), Fields(2024, 1, 1, 0, 0, 60), Fields(2024, 1, 1, 0, 0, 0, 1000),
      Fields(2024, 1, 1, -1),
  };
  for (const TDateTimeFields& f : bad) {
    TDateTime t = 123;
    EXPECT_FALSE(TryEncodeDateTime(f, t)) << Show(f);
    EXPECT_EQ(t, 123) << Show(f);
  }
  TDateTime leap = 0;
  EXPECT_TRUE(TryEncodeDateTime(Fields(2000, 2, 29), leap));
  try {
    EncodeDate(2023, 2, 29);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Invalid argument to date encode");
  }
  try {
    EncodeTime(0, 0, 0, 1000);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Invalid argument to time encode");
  }
}

TEST(Calendar, DecodeRoundsToTheNearestMillisecondWithCarries) {
  const double ms = 1.0 / 86400000;
  struct Case {
    TDateTime t;
    TDateTimeFields f;
  };
  const Case cases[] = {
      {Dt(2024, 12, 31, 23, 59, 59, 999) + 0.6 * ms, Fields(2025, 1, 1)},
      {Dt(2024, 12, 31, 23, 59, 59, 999) + 0.4 * ms, Fields(2024, 12, 31, 23, 59, 59, 999)},
      {Dt(2024, 2, 28, 23, 59, 59, 999) + 0.7 * ms, Fields(2024, 2, 29)},
      {Dt(2024, 5, 1, 10, 59, 59, 999) + 0.5001 * ms, Fields(2024, 5, 1, 11)},
      {Dt(2024, 5, 1, 10, 0, 0, 0) - 0.3 * ms, Fields(2024, 5, 1, 10)},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(DecodeDateTime(c.t)), Show(c.f));
}

TEST(Calendar, EveryMillisecondValueSurvivesEncodeAndDecode) {
  // Days spread over the whole range, times spread over the day including the last millisecond.
  for (int64_t day = -693593; day <= 2958465; day += 7919) {
    for (int64_t msOfDay : {0LL, 1LL, 499LL, 999LL, 43200000LL, 86399999LL, 45296789LL, 3599999LL}) {
      int y, mo, d;
      DecodeDate(static_cast<double>(day), y, mo, d);
      const TDateTimeFields f{y,
                              mo,
                              d,
                              static_cast<int>(msOfDay / 3600000),
                              static_cast<int>(msOfDay / 60000 % 60),
                              static_cast<int>(msOfDay / 1000 % 60),
                              static_cast<int>(msOfDay % 1000)};
      TDateTime t = 0;
      ASSERT_TRUE(TryEncodeDateTime(f, t)) << Show(f);
      ASSERT_EQ(DecodeDateTime(t), f) << Show(f);
      ASSERT_EQ(UnixMillisecondsToDateTime(DateTimeToUnixMilliseconds(t)), t) << Show(f);
    }
  }
}

TEST(Calendar, ValuesOutsideTheCalendarDecodeAsZeros) {
  for (double t : {std::nan(""), 1e300, -1e300, -693594.0, 2958466.0})
    EXPECT_EQ(DecodeDateTime(t), TDateTimeFields{}) << t;
  EXPECT_EQ(DayOfWeek(std::nan("")), 0);
}

TEST(Calendar, DayOfWeekCountsFromSunday) {
  EXPECT_EQ(DayOfWeek(Dt(2024, 5, 1, 23, 59)), 4);  // a Wednesday
  EXPECT_EQ(DayOfWeek(Dt(2024, 5, 5)), 1);          // Sunday
  EXPECT_EQ(DayOfWeek(0), 7);                       // 1899-12-30, a Saturday
  EXPECT_EQ(DayOfWeek(-1), 6);
}

TEST(UtcNow, ReadsTheProcessClockToTheMillisecond) {
  FakeClock clock;
  ScopedProcessClock installed(clock);
  clock.SetUtcMicroseconds(1714564800LL * 1000000 + 123999);  // 2024-05-01 12:00:00.123999
  EXPECT_EQ(UtcNow(), Dt(2024, 5, 1, 12, 0, 0, 123));
  clock.SetUtcMicroseconds(-1);  // a microsecond before 1970 still lies in 1969
  EXPECT_EQ(Show(DecodeDateTime(UtcNow())), "1969-12-31 23:59:59.999");
}

// The zone's offset at an instant, in both directions, whatever the date of "now".
TEST(TimeZone, ConvertsWithTheOffsetInForceAtThatInstant) {
  struct Case {
    const char* zone;
    TDateTime utc;
    TDateTime local;
  };
  const Case cases[] = {
      {"Europe/Helsinki", Dt(2024, 1, 15, 12), Dt(2024, 1, 15, 14)},
      {"Europe/Helsinki", Dt(2024, 7, 15, 12), Dt(2024, 7, 15, 15)},
      {"Europe/Helsinki", Dt(2024, 12, 31, 23, 30), Dt(2025, 1, 1, 1, 30)},
      {"Asia/Tokyo", Dt(2024, 1, 15, 12), Dt(2024, 1, 15, 21)},
      {"Asia/Tokyo", Dt(2024, 7, 15, 20, 0, 0, 500), Dt(2024, 7, 16, 5, 0, 0, 500)},
      {"America/New_York", Dt(2024, 1, 15, 12), Dt(2024, 1, 15, 7)},
      {"America/New_York", Dt(2024, 7, 15, 12), Dt(2024, 7, 15, 8)},
      {"UTC", Dt(2024, 7, 15, 12), Dt(2024, 7, 15, 12)},
  };
  FakeClock clock;
  ScopedProcessClock installed(clock);
  for (const Case& c : cases) {
    ZoneScope zone(c.zone);
    // "Now" on either side of the year must not change the conversion of a fixed instant.
    for (TDateTime now : {Dt(2024, 2, 1), Dt(2024, 8, 1)}) {
      SetNow(clock, now);
      EXPECT_EQ(Show(DecodeDateTime(UtcToLocal(c.utc))), Show(DecodeDateTime(c.local))) << c.zone;
      EXPECT_EQ(Show(DecodeDateTime(LocalToUtc(c.local))), Show(DecodeDateTime(c.utc))) << c.zone;
    }
  }
}

TEST(TimeZone, BiasIsTheZonesRealOffsetNow) {
  struct Case {
    const char* zone;
    TDateTime now;
    int biasMinutes;  // UTC = local + bias
  };
  const Case cases[] = {
      {"Asia/Tokyo", Dt(2024, 1, 15), -540},  // no daylight saving, still nine hours
      {"Asia/Tokyo", Dt(2024, 7, 15), -540},
      {"Europe/Helsinki", Dt(2024, 1, 15), -120},
      {"Europe/Helsinki", Dt(2024, 7, 15), -180},
      {"America/New_York", Dt(2024, 7, 15), 240},
      {"UTC", Dt(2024, 7, 15), 0},
  };
  FakeClock clock;
  ScopedProcessClock installed(clock);
  for (const Case& c : cases) {
    ZoneScope zone(c.zone);
    SetNow(clock, c.now);
    EXPECT_DOUBLE_EQ(TimeZoneBiasDays(), c.biasMinutes / 1440.0) << c.zone;
  }
}

TEST(TimeZone, LocalToUtcUndoesUtcToLocalAllYearRound) {
  for (const char* name : {"Europe/Helsinki", "Asia/Tokyo", "America/New_York"}) {
    ZoneScope zone(name);
    // Every 7 hours and a bit through a year, across both changes of daylight saving.
    for (TDateTime t = Dt(2024, 1, 1); t < Dt(2025, 1, 1); t += 0.3071) {
      const TDateTime local = UtcToLocal(t);
      // The wall time always survives; the instant does too, except in the hour that the autumn change
      // repeats, which has two instants for one wall time.
      EXPECT_NEAR(UtcToLocal(LocalToUtc(local)), local, 1e-9) << name << " " << Show(DecodeDateTime(t));
      if (LocalOffsetSecondsAt(t - 1.0 / 24) == LocalOffsetSecondsAt(t + 1.0 / 24)) {
        EXPECT_NEAR(LocalToUtc(local), t, 1e-9) << name << " " << Show(DecodeDateTime(t));
      }
    }
  }
}

TEST(TimeZone, WallTimesAroundDaylightSavingChanges) {
  ZoneScope zone("Europe/Helsinki");
  // 2024-03-31 03:00 local did not happen (clocks went to 04:00 at 01:00 UTC): the winter offset applies.
  EXPECT_EQ(Show(DecodeDateTime(LocalToUtc(Dt(2024, 3, 31, 3, 30)))), "2024-03-31 01:30:00.000");
  EXPECT_EQ(Show(DecodeDateTime(LocalToUtc(Dt(2024, 3, 31, 2, 59)))), "2024-03-31 00:59:00.000");
  EXPECT_EQ(Show(DecodeDateTime(LocalToUtc(Dt(2024, 3, 31, 4, 0)))), "2024-03-31 01:00:00.000");
  // 2024-10-27 03:30 local happened twice; either reading converts back to the same wall time.
  const TDateTime utc = LocalToUtc(Dt(2024, 10, 27, 3, 30));
  EXPECT_TRUE(Show(DecodeDateTime(utc)) == "2024-10-27 00:30:00.000" ||
              Show(DecodeDateTime(utc)) == "2024-10-27 01:30:00.000")
      << Show(DecodeDateTime(utc));
  EXPECT_EQ(Show(DecodeDateTime(UtcToLocal(utc))), "2024-10-27 03:30:00.000");
}

TEST(TimeZone, OffsetAtAnInstant) {
  ZoneScope zone("America/St_Johns");
  EXPECT_EQ(LocalOffsetSecondsAt(Dt(2024, 1, 15)), -(3 * 3600 + 1800));
  EXPECT_EQ(LocalOffsetSecondsAt(Dt(2024, 7, 15)), -(2 * 3600 + 1800));
  // Values no calendar holds give no offset rather than failing.
  EXPECT_EQ(LocalOffsetSecondsAt(std::nan("")), LocalOffsetSecondsAt(UnixEpochDateTime));
  EXPECT_NO_THROW(UtcToLocal(1e300));
  EXPECT_NO_THROW(LocalToUtc(-1e300));
}

TEST(FormatDateTime, WritesThePatternLetters) {
  TFormatSettings dots;
  dots.DateSeparator = '.';
  dots.TimeSeparator = '.';
  const TDateTime morning = Dt(2024, 5, 1, 9, 5, 7, 89);
  struct Case {
    const char* pattern;
    TDateTime t;
    const char* text;
    const TFormatSettings* fs = nullptr;
  };
  const Case cases[] = {
      {"yyyy-mm-dd hh:nn:ss.zzz", morning, "2024-05-01 09:05:07.089"},
      {"hhmmss.zz", morning, "090507.089"},  // two z's write three digits; callers cut to hundredths
      {"hhmmss", morning, "090507"},         // m after an hour is minutes
      {"hh:mm:ss", morning, "09:05:07"},
      {"ddMMyy", morning, "010524"},  // M after a day is the month
      {"yyyymmdd_hhnnss", morning, "20240501_090507"},
      {"d/m/yy h:n:s.z", morning, "1-5-24 9:5:7.89"},
      {"d/m/yy h:n:s", morning, "1.5.24 9.5.7", &dots},
      {"YYYY-MM-DD HH:NN", morning, "2024-05-01 09:05"},
      {"yyyy-mm-dd'T'hh:nn:ss.zzz'Z'", morning, "2024-05-01T09:05:07.089Z"},
      {"\"day\" d 'of' mmmm", morning, "day 1 of May"},
      {"ddd dddd mmm mmmm", Dt(2024, 9, 29), "Sun Sunday Sep September"},
      {"h:nn am/pm", morning, "9:05 am"},
      {"h:nn AM/PM", Dt(2024, 5, 1, 21, 5), "9:05 PM"},
      {"hh a/p", Dt(2024, 5, 1, 0, 30), "12 a"},
      {"hh A/P", Dt(2024, 5, 1, 12, 30), "12 P"},
      {"yyyy", Dt(999, 1, 1), "0999"},
      {"yy", Dt(2007, 1, 1), "07"},
      {"hh:nn:ss.zzz", Dt(2024, 5, 1, 23, 59, 59, 999) + 0.6 / 86400000, "00:00:00.000"},
      {"dd hh", Dt(2024, 5, 1, 23, 59, 59, 999) + 0.6 / 86400000, "02 00"},
      {"x#'unclosed", morning, "x#unclosed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDateTime(c.pattern, c.t, c.fs ? *c.fs : DotFormatSettings()), c.text) << c.pattern;
    // Appended, the same text follows what was there.
    std::string line = "at\t";
    AppendDateTime(line, c.pattern, c.t, c.fs ? *c.fs : DotFormatSettings());
    EXPECT_EQ(line, std::string("at\t") + c.text) << c.pattern;
  }
  // Patterns are read once and kept for a few recent ones per thread: more patterns than are kept, again and
  // in the other order, and on two threads at once, give the same texts (the separators of each call).
  auto all = [&](bool backwards) {
    int wrong = 0;
    for (size_t k = 0; k < std::size(cases); ++k) {
      const Case& c = cases[backwards ? std::size(cases) - 1 - k : k];
      wrong += FormatDateTime(c.pattern, c.t, c.fs ? *c.fs : DotFormatSettings()) != c.text;
    }
    return wrong;
  };
  EXPECT_EQ(all(true), 0);
  EXPECT_EQ(all(false), 0);
  std::atomic<int> wrong{0};
  std::thread other([&] {
    for (int i = 0; i < 200; ++i) wrong += all(i % 2 == 0);
  });
  for (int i = 0; i < 200; ++i) wrong += all(i % 2 == 1);
  other.join();
  EXPECT_EQ(wrong.load(), 0);
  // The last text of a pattern is kept for its time: the same time with other separators, the next
  // millisecond and the same time again each give their own text.
  EXPECT_EQ(FormatDateTime("d/m/yy h:n:s", morning, DotFormatSettings()), "1-5-24 9:5:7");
  EXPECT_EQ(FormatDateTime("d/m/yy h:n:s", morning, dots), "1.5.24 9.5.7");
  EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", morning), "09:05:07.089");
  EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", morning + 1 / 86400000.0), "09:05:07.090");
  EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", morning), "09:05:07.089");
  // A pattern without time parts is kept for its day: later that day, with other separators, the last
  // millisecond of the day, a time that rounds into the next day, and back.
  const TDateTime lastMs = Dt(2024, 5, 1, 23, 59, 59, 999);
  EXPECT_EQ(FormatDateTime("dddd d/m/yyyy", morning), "Wednesday 1-5-2024");
  EXPECT_EQ(FormatDateTime("dddd d/m/yyyy", Dt(2024, 5, 1, 18, 0)), "Wednesday 1-5-2024");
  EXPECT_EQ(FormatDateTime("dddd d/m/yyyy", Dt(2024, 5, 1, 18, 0), dots), "Wednesday 1.5.2024");
  EXPECT_EQ(FormatDateTime("dddd d/m/yyyy", lastMs), "Wednesday 1-5-2024");
  EXPECT_EQ(FormatDateTime("dddd d/m/yyyy", lastMs + 0.6 / 86400000), "Thursday 2-5-2024");
  EXPECT_EQ(FormatDateTime("dddd d/m/yyyy", morning), "Wednesday 1-5-2024");
  EXPECT_EQ(FormatDateTime("dddd d/m/yyyy", 1e9), " 0-0-0000");  // outside the calendar: written from zeros
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", Dt(2024, 5, 1, 23, 0)), "2024-05-01");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh", Dt(2024, 5, 1, 23, 0)), "2024-05-01 23");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh", Dt(2024, 5, 1, 22, 0)), "2024-05-01 22");
}

// A day's date written without the pattern reads as the pattern writes it: every day a 16-bit day count
// reaches, a sweep over the whole calendar, its first and last days and days outside it.
TEST(FormatDateTime, DateOfADayAsThePatternWritesIt) {
  const auto both = [](int64_t days) {
    std::string direct = "x";
    AppendDateOfDay(direct, days);
    return std::make_pair(direct, "x" + FormatDateTime("yyyy-mm-dd", 25569.0 + static_cast<double>(days)));
  };
  int wrong = 0;
  for (int64_t days = -2; days <= 65536; ++days) {
    const auto [direct, pattern] = both(days);
    if (direct != pattern && ++wrong < 5) ADD_FAILURE() << days << ": " << direct << " / " << pattern;
  }
  const int64_t first = -719162, end = 2932897;  // 0001-01-01 and 10000-01-01
  std::vector<int64_t> days;
  for (int64_t d = first; d < end; d += 997) days.push_back(d);
  for (int64_t d = -3; d <= 3; ++d) days.insert(days.end(), {first + d, end + d});
  for (const int64_t d : days) {
    const auto [direct, pattern] = both(d);
    if (direct != pattern && ++wrong < 10) ADD_FAILURE() << d << ": " << direct << " / " << pattern;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(both(0).first, "x1970-01-01");
  EXPECT_EQ(both(65534).first, "x2149-06-05");
  EXPECT_EQ(both(first).first, "x0001-01-01");
  EXPECT_EQ(both(end - 1).first, "x9999-12-31");
}

// Every day of years 1 to 9999 against a calendar counted here day by day (month lengths and the leap-year
// rule), and the date fields decoded from a time stamp of that day.
TEST(FormatDateTime, EveryDayOfTheCalendarInOrder) {
  int year = 1, month = 1, day = 1;
  const auto monthDays = [](int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
  };
  char expected[48];
  std::string text;
  int wrong = 0;
  for (int64_t days = -719162; days < 2932897; ++days) {
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", year, month, day);
    text.clear();
    AppendDateOfDay(text, days);
    if (text != expected && ++wrong < 5) ADD_FAILURE() << days << ": " << text << " / " << expected;
    if (days % 7919 == 0 || day == 1) {
      int y = 0, m = 0, d = 0;
      DecodeDate(25569.0 + static_cast<double>(days) + 0.75, y, m, d);
      if ((y != year || m != month || d != day) && ++wrong < 5) ADD_FAILURE() << days << ": decoded " << y << "-" << m << "-" << d;
    }
    if (++day > monthDays(year, month)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(year, 10000);
}

// A time stamp's date and time written without patterns read as the patterns write them: every millisecond
// around midnight, noon and the day's last second, a sweep of times over many years, times that round into the
// next day, values before 1899-12-30, outside the calendar and not numbers, with two time separators.
TEST(FormatDateTime, DateAndTimeOfAStampAsThePatternsWriteThem) {
  TFormatSettings dots = DotFormatSettings();
  dots.TimeSeparator = '.';
  std::vector<TDateTime> stamps;
  const TDateTime day = Dt(2024, 5, 1);
  for (int ms = -1500; ms <= 1500; ++ms)
    for (const TDateTime at : {day, day + 0.5, day + 1}) stamps.push_back(at + ms / 86400000.0);
  for (TDateTime t = -700000; t < 2900000; t += 1234.56789) stamps.push_back(t);
  for (const TDateTime t :
       {-0.25, -1.75, -0.0, 0.4999999999, Dt(2024, 5, 1, 23, 59, 59, 999) + 0.6 / 86400000, Dt(1, 1, 1),
        Dt(9999, 12, 31, 23, 59, 59, 999), -700000.0, 3e6, 1e300, -1e300, std::nan(""), 45413.123456789})
    stamps.push_back(t);
  int wrong = 0;
  for (const TDateTime t : stamps) {
    for (const TFormatSettings* fs : {&DotFormatSettings(), static_cast<const TFormatSettings*>(&dots)}) {
      std::string date = "d", time = "t";
      AppendDateAndTimeOfDay(date, time, t, *fs);
      const std::string expected =
          "d" + FormatDateTime("yyyy-mm-dd", t, *fs) + " t" + FormatDateTime("hh:nn:ss.zzz", t, *fs);
      if (date + " " + time != expected && ++wrong < 10)
        ADD_FAILURE() << t << ": " << date << " " << time << " / " << expected;
    }
  }
  EXPECT_EQ(wrong, 0);
  std::string date, time;
  AppendDateAndTimeOfDay(date, time, Dt(2024, 5, 1, 9, 5, 7, 89), dots);
  EXPECT_EQ(date + " " + time, "2024-05-01 09.05.07.089");
}

TFormatSettings DateSettings(const char* shortDateFormat, char dateSeparator) {
  TFormatSettings fs;
  fs.ShortDateFormat = shortDateFormat;
  fs.DateSeparator = dateSeparator;
  return fs;
}

TEST(StrToDate, ReadsInTheOrderOfTheShortDateFormat) {
  FakeClock clock;  // "now" is 2024-05-01 for the current year and the century window
  ScopedProcessClock installed(clock);
  ZoneScope zone("UTC");
  struct Case {
    const char* format;
    char sep;
    const char* text;
    std::optional<TDateTimeFields> date;
  };
  const Case cases[] = {
      {"yyyy-mm-dd", '-', "2024-05-01", Fields(2024, 5, 1)},
      {"dd.mm.yyyy", '.', "01.05.2024", Fields(2024, 5, 1)},
      {"mm/dd/yyyy", '/', "05/01/2024", Fields(2024, 5, 1)},
      {"d.M.yyyy", '.', "  1.5.2024 ", Fields(2024, 5, 1)},
      {"dd.mm.yyyy", '.', "31.01", Fields(2024, 1, 31)},  // day and month of the current year
      {"mm/dd/yyyy", '/', "01/31", Fields(2024, 1, 31)},
      {"yyyy-mm-dd", '-', "01-31", Fields(2024, 1, 31)},
      {"dd.mm.yyyy", '.', "01.05.24", Fields(2024, 5, 1)},
      {"dd.mm.yyyy", '.', "01.05.80", Fields(1980, 5, 1)},  // within 50 years of now
      {"dd.mm.yyyy", '.', "01.05.73", Fields(2073, 5, 1)},
      {"dd.mm.yyyy", '.', "2024.05.01", Fields(2024, 5, 1)},  // a long first number is a year
      {"dd.mm.yyyy", '.', "31.02.2024", std::nullopt},
      {"dd.mm.yyyy", '.', "01.05.2024 x", std::nullopt},
      {"dd.mm.yyyy", '.', "01-05-2024", std::nullopt},
      {"dd.mm.yyyy", '.', "01.05.", std::nullopt},
      {"dd.mm.yyyy", '.', "", std::nullopt},
      {"dd.mm.yyyy", '.', "31", std::nullopt},
      {"dd.mm.yyyy", '.', "1.2.3.4", std::nullopt},
      {"dd.mm.yyyy", '.', "99999999999.1.2024", std::nullopt},
  };
  for (const Case& c : cases) {
    TDateTime t = -7;
    const bool ok = TryStrToDate(c.text, t, DateSettings(c.format, c.sep));
    ASSERT_EQ(ok, c.date.has_value()) << c.format << " '" << c.text << "'";
    if (ok)
      EXPECT_EQ(Show(DecodeDateTime(t)), Show(*c.date)) << c.text;
    else
      EXPECT_EQ(t, -7) << c.text;
  }
}

TEST(StrToTime, ReadsHoursMinutesSecondsFractionsAndHalfDays) {
  struct Case {
    const char* text;
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"12:34:56", 45296},
      {"12:34:56.5", 45296.5},  // a fraction, not a count of milliseconds
      {"12:34:56.789", 45296.789},
      {"12:34:56.0005", 45296.0005},
      {"12:34", 45240},
      {"7", 25200},
      {" 10 pm ", 79200},
      {"10:30 PM", 81000},
      {"pm 10:30", 81000},
      {"12 am", 0},
      {"12:15 PM", 44100},
      {"0 am", std::nullopt},
      {"13 pm", std::nullopt},
      {"24:00", std::nullopt},
      {"12:60", std::nullopt},
      {"12:00:60", std::nullopt},
      {"12:", std::nullopt},
      {"12:00:00.", std::nullopt},
      {"12:00 xm", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const Case& c : cases) {
    TDateTime t = -7;
    const bool ok = TryStrToTime(c.text, t);
    ASSERT_EQ(ok, c.seconds.has_value()) << "'" << c.text << "'";
    if (ok)
      EXPECT_NEAR(t * 86400, *c.seconds, 1e-6) << c.text;
    else
      EXPECT_EQ(t, -7) << c.text;
  }
  TFormatSettings dotted;
  dotted.TimeSeparator = '.';
  dotted.DecimalSeparator = ',';
  TDateTime t = 0;
  ASSERT_TRUE(TryStrToTime("12.34.56,25", t, dotted));
  EXPECT_NEAR(t * 86400, 45296.25, 1e-6);
  // To the millisecond the reading equals the encoded time exactly.
  ASSERT_TRUE(TryStrToTime("23:59:59.999", t));
  EXPECT_EQ(t, EncodeTime(23, 59, 59, 999));
}

// The settings' words for the halves of the day are read in capitals and in small letters, before or after the
// time, with or without a blank, whatever script they are in.
TEST(StrToTime, ReadsTheSettingsWordsForTheHalvesOfTheDayInEitherCase) {
  struct Case {
    const char* am;
    const char* pm;
    const char* text;
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"πμ", "μμ", "10:30 ΜΜ", 81000},
      {"πμ", "μμ", "ΜΜ 10:30", 81000},
      {"πμ", "μμ", "10:30Μμ", 81000},
      {"πμ", "μμ", "10:30 ΠΜ", 37800},
      {"subaka", "kikiiɗe", "10:30 KIKIIƊE", 81000},
      {"subaka", "kikiiɗe", "SUBAKA 10:30", 37800},
      {"sb", "aɛ", "AƐ 10:30", 81000},
      {"ᏌᎾᎴ", "ᏒᎯᏱᎢᏗᏢ", "10:30 ꮢꭿᏹꭲꮧꮲ", 81000},
      {"ᏌᎾᎴ", "ᏒᎯᏱᎢᏗᏢ", "ꮜꮎꮄ 10:30", 37800},
      {"ÖÖ", "ÖS", "10:30ös", 81000},
      {"πμ", "μμ", "10:30 ΜΠ", std::nullopt},
      {"subaka", "kikiiɗe", "10:30 KIKIIDE", std::nullopt},  // another letter
      {"ᏌᎾᎴ", "ᏒᎯᏱᎢᏗᏢ", "10:30 ꮢꭿᏹꭲꮧ", std::nullopt},     // the word cut short
  };
  for (const Case& c : cases) {
    TFormatSettings fs;
    fs.TimeAMString = c.am;
    fs.TimePMString = c.pm;
    TDateTime t = -7;
    const bool ok = TryStrToTime(c.text, t, fs);
    ASSERT_EQ(ok, c.seconds.has_value()) << "'" << c.text << "'";
    if (ok)
      EXPECT_NEAR(t * 86400, *c.seconds, 1e-6) << c.text;
    else
      EXPECT_EQ(t, -7) << c.text;
  }
}

TEST(StrToDateTime, ReadsADateWithATimeOrATimeAlone) {
  const TFormatSettings& fs = DotFormatSettings();
  struct Case {
    const char* text;
    std::optional<TDateTime> value;
  };
  const Case cases[] = {
      {"2024-05-01 12:00:00.000", Dt(2024, 5, 1, 12)},
      {"2024-05-01   09:30", Dt(2024, 5, 1, 9, 30)},
      {"2024-05-01", Dt(2024, 5, 1)},
      {"12:00:00.000", 0.5},  // a time alone lands on day 0
      {"2024-05-01 x", std::nullopt},
      {"2024-05-01T12:00", std::nullopt},
      {"2024-05-01 25:00", std::nullopt},
  };
  for (const Case& c : cases) {
    TDateTime t = -7;
    const bool ok = TryStrToDateTime(c.text, t, fs);
    ASSERT_EQ(ok, c.value.has_value()) << c.text;
    if (ok) {
      EXPECT_EQ(t, *c.value) << c.text;
    }
  }
}

TEST(ISO8601, WritesUtcAndLocalTexts) {
  const TDateTime t = Dt(2024, 5, 1, 12, 0, 0, 7);
  EXPECT_EQ(DateToISO8601(t), "2024-05-01T12:00:00.007Z");
  EXPECT_EQ(DateToISO8601(Dt(2024, 5, 1, 23, 59, 59, 999) + 0.7 / 86400000), "2024-05-02T00:00:00.000Z");
  struct Case {
    const char* zone;
    TDateTime utc;
    const char* text;
  };
  const Case cases[] = {
      {"Europe/Helsinki", t, "2024-05-01T15:00:00.007+03:00"},
      {"Europe/Helsinki", Dt(2024, 1, 1, 22, 30), "2024-01-02T00:30:00.000+02:00"},
      {"Asia/Tokyo", t, "2024-05-01T21:00:00.007+09:00"},
      {"America/St_Johns", t, "2024-05-01T09:30:00.007-02:30"},
      {"UTC", t, "2024-05-01T12:00:00.007+00:00"},
  };
  for (const Case& c : cases) {
    ZoneScope zone(c.zone);
    EXPECT_EQ(DateToISO8601(c.utc, true), c.text) << c.zone;
    TDateTime back = 0;
    ASSERT_TRUE(TryISO8601ToDate(c.text, back)) << c.text;
    EXPECT_EQ(back, c.utc) << c.text;
  }
}

TEST(ISO8601, ReadsTextsAsUtc) {
  struct Case {
    const char* text;
    std::optional<TDateTime> utc;
  };
  const Case cases[] = {
      {"2024-05-01T12:00:00.000Z", Dt(2024, 5, 1, 12)},
      {"2024-05-01T12:00:00Z", Dt(2024, 5, 1, 12)},
      {"2024-05-01T12:00Z", Dt(2024, 5, 1, 12)},
      {"2024-05-01t12:00:00.5z", Dt(2024, 5, 1, 12, 0, 0, 500)},
      {"2024-05-01T12:00:00,25Z", Dt(2024, 5, 1, 12, 0, 0, 250)},
      {"2024-05-01T12:00:00.123456Z", Dt(2024, 5, 1, 12, 0, 0, 123) + 0.456 / 86400000},
      {"2024-05-01T12:00:00", Dt(2024, 5, 1, 12)},  // no zone: UTC
      {"2024-05-01", Dt(2024, 5, 1)},
      {"\n  2024-05-01T12:00:00Z \n", Dt(2024, 5, 1, 12)},
      {"2024-05-01T15:00:00.000+03:00", Dt(2024, 5, 1, 12)},
      {"2024-05-01T02:00:00-0230", Dt(2024, 5, 1, 4, 30)},
      {"2024-05-01T13:00:00+01", Dt(2024, 5, 1, 12)},
      {"2024-05-01T00:30:00+01:00", Dt(2024, 4, 30, 23, 30)},  // the zone moves the day back
      {"2024-12-31T23:30:00-01:00", Dt(2025, 1, 1, 0, 30)},
      {"2024-5-01T12:00:00Z", std::nullopt},
      {"2024-05-01T12Z", std::nullopt},
      {"2024-05-01T12:00:00.Z", std::nullopt},
      {"2024-05-01T12:00:00.000Zjunk", std::nullopt},
      {"2024-05-01 12:00:00Z", std::nullopt},
      {"2024-13-01T12:00:00Z", std::nullopt},
      {"2024-02-30", std::nullopt},
      {"2024-05-01T24:00:00Z", std::nullopt},
      {"2024-05-01T12:00:00+2:00", std::nullopt},
      {"2024-05-01T12:00:00+24:00", std::nullopt},
      {"12:00:00.000", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    TDateTime t = -7;
    const bool ok = TryISO8601ToDate(c.text, t);
    ASSERT_EQ(ok, c.utc.has_value()) << "'" << c.text << "'";
    if (ok)
      EXPECT_EQ(t, *c.utc) << c.text;
    else
      EXPECT_EQ(t, -7) << c.text;
  }
}

TEST(ISO8601, EveryMillisecondTextReadsBackToTheSameValue) {
  for (TDateTime day = Dt(1990, 1, 1); day < Dt(2040, 1, 1); day += 367) {
    for (int64_t ms : {0LL, 1LL, 999LL, 45296789LL, 86399999LL}) {
      const TDateTime t = day + static_cast<double>(ms) / 86400000;
      TDateTime back = 0;
      ASSERT_TRUE(TryISO8601ToDate(DateToISO8601(t), back)) << DateToISO8601(t);
      ASSERT_EQ(back, t) << DateToISO8601(t);
    }
  }
}

}  // namespace
}  // namespace tidewell
