// Filter conditions: wildcards, negation, comparisons of numbers, dates and texts, compound conditions
// without precedence, and date recognition by the caller's date settings.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graphics/json/oziverav.h"

namespace tidewell {
namespace {

using Z = ROziVerav;

// One table row: a condition, a value to test against it and the expected answer. The loops stream
// the first two, so a failing row names itself and the remaining rows still run.
struct Cond {
  const char* condition;
  const char* value;
  bool result;
};

TEST(FilterConditions, SingleConditions) {
  // ">9" accepts "10" because both sides are compared as numbers; as text "10" would sort first.
  // Likewise "31/01/2024" is not above "01/02/2024", since both are read as dates, day first. A
  // "?" takes one character, not one byte: the value of the "?t?" row is five bytes long but three
  // characters.
  const Cond cases[] = {
      {"a*", "ab", true},         {"*b", "ab", true},         {"*a*", "banana", true},  {"a?c", "abc", true},
      {"a?c", "ac", false},       {"a*c", "abcx", false},     {"abc", "", true},         {"abc", "abc", true},
      {"abc", "abcd", false},     {"abc", "ab", false},       {"!abc", "abc", false},    {"!abc", "abd", true},
      {">5", "7", true},          {">5", "3", false},         {">=5", "5", true},        {">5", "5", false},
      {"<5", "3", true},          {"<=5", "5", true},         {"<5", "7", false},        {">3 & <10", "5", true},
      {">3 & <10", "12", false},  {">3 ^ <10", "12", true},   {">1,000", "1,500", true}, {">1,000", "999", false},
      {">b", "c", true},          {">b", "a", false},         {"<b", "a", true},         {">9", "10", true},
      {">01/02/2024", "03/02/2024", true},                    {">01/02/2024", "31/01/2024", false},
      {"<01/02/2024", "31/01/2024 23:59", true},        {"\xC3\xA9*", "\xC3\xA9t\xC3\xA9", true},
      {"?t?", "\xC3\xA9t\xC3\xA9", true},                    {"> \"a b\"", "a c", true},
  };
  for (const Cond& c : cases) EXPECT_EQ(Z::Matches(c.condition, c.value), c.result) << c.condition << " / " << c.value;
}

TEST(FilterConditions, CompoundConditionsFoldFromTheLeftWithoutPrecedence) {
  // "a|b&c" with "a" shows the fold: (true | false) & false is false, where giving & precedence
  // would yield true. A lone "*" needs at least one character, quotes make "|" literal, and an
  // unclosed "(" can match as an ordinary character.
  const Cond cases[] = {
      {"", "", true},           {"", "x", false},          {"*", "", false},          {"*", "x", true},
      {"a|b", "b", true},       {"a|b", "c", false},       {"a&b", "a", false},       {"(a|b)&b", "b", true},
      {"(a|b)&c", "a", false},  {"=abc", "abc", true},     {"  a | b  ", "b", true},  {"a;b", "b", true},
      {"a|b&c", "a", false},    {"a|b&*", "a", true},      {"(>3&<10)|x", "5", true}, {"((a|b))", "a", true},
      {"\"a|b\"", "a|b", true}, {"x|(a", "(a", true},      {"(a", "(a", true},        {"(a|b", "b", true},
      {"a(b)", "a", true},
  };
  for (const Cond& c : cases)
    EXPECT_EQ(Z::MatchStrEx(c.condition, c.value, true), c.result) << c.condition << " / " << c.value;
}

TEST(FilterConditions, LetterCaseOption) {
  // The last argument makes letter case count when true.
  EXPECT_TRUE(Z::MatchStr("ABC", "abc", false));
  EXPECT_FALSE(Z::MatchStr("ABC", "abc", true));
  EXPECT_TRUE(Z::MatchStrEx("\xC3\xA9*", "\xC3\x89T\xC3\x89", false));
  EXPECT_FALSE(Z::MatchStrEx("x|ABC", "abc", true));
  // Letters beyond Latin-1 have their case too: Greek, Cyrillic, and the y with diaeresis whose capital
  // lies outside Latin-1.
  EXPECT_TRUE(Z::MatchStr("\xCE\x91\xCE\x92\xCE\x93", "\xCE\xB1\xCE\xB2\xCE\xB3", false));
  EXPECT_FALSE(Z::MatchStr("\xCE\x91\xCE\x92\xCE\x93", "\xCE\xB1\xCE\xB2\xCE\xB3", true));
  EXPECT_TRUE(Z::MatchStrEx("\xD0\x9C\xD0\x9E*|x", "\xD0\xBC\xD0\xBE\xD1\x80\xD0\xB5", false));
  EXPECT_TRUE(Z::MatchStr("\xC3\xBF", "\xC5\xB8", false));
  // Blanks and control characters around the whole condition go.
  EXPECT_TRUE(Z::MatchStrEx("\t a|b \r\n", "b", true));
  // Trimming leaves an empty condition, which does not match a non-empty value.
  EXPECT_FALSE(Z::MatchStrEx("\r\n", "x", true));
}

TEST(FilterConditions, DatesFollowTheCallersSettings) {
  double d = 0;
  ASSERT_TRUE(Z::IsDate("01/02/2024 10:30", d));
  // The whole part counts days and the fraction is the time of day: 10.5 / 24 = 0.4375.
  EXPECT_DOUBLE_EQ(d, 45323.0 + 10.5 / 24);  // 1 February 2024, 10:30:00
  ASSERT_TRUE(Z::IsDate("01/02/2024 10:30:15", d));
  EXPECT_DOUBLE_EQ(d, 45323.0 + (10 * 3600 + 30 * 60 + 15) / 86400.0);
  EXPECT_TRUE(Z::IsDate("1/2/24", d));
  // Two thousand Gregorian years are 5 * 146097 = 730485 days, and 45323 - 730485 = -685162.
  EXPECT_DOUBLE_EQ(d, -685162.0);  // the year 24, as written
  for (const char* bad : {"31/02/2024", "01/02/2024 abc", "01/13/2024", "32/01/2024", "01/02", "5", "a/b/c",
                          "01/02/2024 24:00", "01/02/2024 10:60", "01/02/2024 10:30:60", "00/01/2024"})
    EXPECT_FALSE(Z::IsDate(bad, d)) << bad;

  // A time part without its separator is no date and time, yet the date is given at midnight; an impossible
  // date gives nothing.
  d = 1;
  EXPECT_FALSE(Z::IsDate("01/02/2024 abc", d));
  EXPECT_DOUBLE_EQ(d, 45323.0);
  // Resetting d to a value no date here produces shows whether a failed call wrote to it. The
  // check after the next two calls covers both: a time with its separator but an impossible hour
  // also leaves d alone.
  d = 1;
  EXPECT_FALSE(Z::IsDate("31/02/2024 abc", d));
  EXPECT_FALSE(Z::IsDate("01/02/2024 25:00", d));
  EXPECT_DOUBLE_EQ(d, 1.0);

  TVgFormatSettings us;
  us.ShortDateFormat = "M/d/yyyy";
  // Month first, this is again 1 February; day first it would be 2 January, 45293.
  ASSERT_TRUE(Z::IsDate("02/01/2024", d, us));
  EXPECT_DOUBLE_EQ(d, 45323.0);
  TVgFormatSettings iso;
  iso.ShortDateFormat = "yyyy-mm-dd";
  iso.DateSeparator = '-';
  iso.TimeSeparator = '.';
  ASSERT_TRUE(Z::IsDate("2024-02-01 10.30", d, iso));
  EXPECT_DOUBLE_EQ(d, 45323.0 + 10.5 / 24);
  EXPECT_TRUE(Z::Matches(">2024-01-31", "2024-02-01", iso));
}

TEST(FilterConditions, ThousandsSeparatorComesFromTheSettings) {
  TVgFormatSettings de;
  de.ThousandSeparator = '.';
  de.DecimalSeparator = ',';
  EXPECT_TRUE(Z::Matches(">1.000", "1.500", de));
  // This row proves the dot is dropped as a thousands separator: were it read as a decimal point,
  // 999 would exceed 1 and match.
  EXPECT_FALSE(Z::Matches(">1.000", "999", de));
  EXPECT_EQ(Z::StripThousandSep("1,234,567"), "1234567");
}

TEST(FilterConditions, Helpers) {
  int pos = 0;
  // The "&" at index 2 is skipped because it stands inside quotes. The position counts from 0, and
  // a failed search returns 0 with position -1.
  EXPECT_EQ(Z::FirstChar("&|", "\"a&b\"|c", pos), '|');
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(Z::FirstChar("&", "abc", pos), 0);
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(Z::StripLogicSpaces("a | \"b c\" & d"), "a|\"b c\"&d");
  // Unlike FirstChar's position, this result counts from 1: the matching parenthesis is at index
  // 6. That leaves 0 free to mean that none closes the first one.
  EXPECT_EQ(Z::ClosingParenthesis("(a(b)c)d"), 7);
  EXPECT_EQ(Z::ClosingParenthesis("(a"), 0);
}

}  // namespace
}  // namespace tidewell
