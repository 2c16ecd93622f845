/*
 * Checks the helpers that read, write and filter numbers as a user types them or a file stores
 * them. Tables run the readers with dot and comma settings, because the same character may be the
 * decimal sign in one and a grouping sign in the other. Field cutters take a text apart from the
 * front and change it as they go, so the checks on one string depend on their order. The key
 * filter and the text cleaner share one set of rules for which characters a number may hold.
 */
#include "foundation/number_helpers.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace number_helpers_test {
namespace {

TFormatSettings Dot() {
  return DotFormatSettings();
}
// Both separators are set together, so that one character never means decimals and grouping at
// once.
TFormatSettings Comma() {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  return fs;
}

TEST(StrToFloatLenient, ReadsWhatTheUserTyped) {
  struct Case {
    const char* text;
    bool comma;
    double def, expected;
  };
  // With dot settings the longest readable start counts, so 12abc gives 12 and an unfinished
  // exponent is ignored. With comma settings the whole text must fit, so 1,5x gives the default,
  // and the dot is a grouping sign, so 1.5 reads as 15.
  const Case cases[] = {
      {"12abc", false, 0, 12},
      {"1e", false, 0, 1},
      {"1e5", false, 0, 1e5},
      {"-2.5e-1x", false, 0, -0.25},
      {"-", false, 7, 7},
      {"", false, 7, 7},
      {"abc", false, 7, 7},
      {".5", false, 0, 0.5},
      {"1 234.5", false, 0, 1234.5},
      {"1\xC2\xA0"
       "234",
       false, 0, 1234},
      {"1,234.5", false, 0, 1},  // ',' is not dropped where it groups
      {"e5", false, 3, 3},
      {"1,5", true, 0, 1.5},
      {"1.234,5", true, 0, 1234.5},
      {"1,5x", true, 9, 9},
      {"1.5", true, 0, 15},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(StrToFloatLenient(c.text, c.def, c.comma ? Comma() : Dot()), c.expected) << c.text;
}

TEST(DotStrToFloatDef, ReadsStoredNumbersInEveryLocale) {
  struct Case {
    const char* text;
    double expected;
  };
  // Grouping commas and no-break spaces are dropped, but a tail such as the x in 2.5x gives the
  // default. The literal is split after the no-break space because a hex escape would otherwise
  // swallow the digits that follow it.
  const Case cases[] = {{"1,234.5", 1234.5},
                        {" 2.5 ", 2.5},
                        {"1\xC2\xA0"
                         "000.5",
                         1000.5},
                        {"", -1},
                        {"abc", -1},
                        {"2.5x", -1},
                        {"1E-7", 1e-7},
                        {"-0.5", -0.5}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(DotStrToFloatDef(c.text, -1), c.expected) << c.text;
  EXPECT_DOUBLE_EQ(StrToFloatDefault("1,5", 0, Comma()), 1.5);
  // Here the grouping dot is refused, while StrToFloatLenient reads the same text as 15.
  EXPECT_DOUBLE_EQ(StrToFloatDefault("1.5", 4, Comma()), 4);
}

TEST(FloatText, DotAndDigitForms) {
  EXPECT_EQ(FloatToDotStr(2.5, 1), "2.5");
  EXPECT_EQ(FloatToDotStr(2.5, 3), "2.500");
  // A count of -1 means no fixed decimals: up to 15 significant digits are written.
  EXPECT_EQ(FloatToDotStr(1.0 / 3, -1), "0.333333333333333");
  EXPECT_EQ(FloatToDotStr(1e20, 2), "100000000000000000000.00");
  EXPECT_EQ(FloatToDigitsStr(1234567.891, 2, Dot()), "1,234,567.89");
  EXPECT_EQ(FloatToDigitsStr(1234567.891, 2, Comma()), "1.234.567,89");
  // With -1 the thousands are not grouped either, unlike the calls with a fixed count.
  EXPECT_EQ(FloatToDigitsStr(-1234.5, -1, Comma()), "-1234,5");
  EXPECT_EQ(FloatToDigitsStr(12, 0, Dot()), "12");
}

TEST(CutField, TakesFieldsOffTheFront) {
  std::string text = "a,b";
  EXPECT_EQ(CutField(text, ",", "d"), "a");
  EXPECT_EQ(text, "b");
  EXPECT_EQ(CutField(text, ",", "d"), "b");
  EXPECT_EQ(text, "");
  EXPECT_EQ(CutField(text, ",", "d"), "d");
  text = ",b";
  // An empty field gives the default, yet its separator is still removed, so the next cut starts
  // at b.
  EXPECT_EQ(CutField(text, ",", "d"), "d");
  EXPECT_EQ(text, "b");
  text = "x;y,z";
  char found = 'q';
  EXPECT_EQ(CutFieldAny(text, ",;", found, ""), "x");
  EXPECT_EQ(found, ';');
  EXPECT_EQ(CutFieldAny(text, ",;", found, ""), "y");
  EXPECT_EQ(found, ',');
  EXPECT_EQ(CutFieldAny(text, ",;", found, ""), "z");
  // The last field ended with the text and not at a separator, so the old comma is replaced by 0.
  EXPECT_EQ(found, 0);
  text = "2.5;x;12;";
  EXPECT_DOUBLE_EQ(CutFieldAsFloat(text, ";", 0), 2.5);
  EXPECT_DOUBLE_EQ(CutFieldAsFloat(text, ";", 9), 9);
  EXPECT_EQ(CutFieldAsInt(text, ";", 0), 12);
  EXPECT_EQ(CutFieldAsInt(text, ";", 5), 5);
  // A decimal integer, else the default: hexadecimal forms, fractions and overflow are not one.
  text = "0x10;$10;0X1f;-12; +7 ;1.5;99999999999;-2147483648;16;";
  // Nine fields meet ten expected values; the tenth cut finds an empty text and gives the default.
  // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
  for (int expected : {9, 9, 9, -12, 7, 9, 9, -2147483647 - 1, 16, 9}) EXPECT_EQ(CutFieldAsInt(text, ";", 9), expected);
  EXPECT_EQ(ClampInt(7, 0, 2), 2);
  EXPECT_EQ(ClampInt(-1, 0, 2), 0);
}

TEST(FilterDoubleChar, LetsOnlyNumberKeysIn) {
  struct Case {
    char32_t key;
    const char* text;
    int caret;
    bool comma;
    char32_t expected;
    int moveTo;  // -1: caret stays
  };
  // A result of 0 refuses the key. Either separator is turned into the one from the settings, and
  // a second one is refused but moves the caret behind the first: in 1.5 it goes from 3 to 2. A
  // minus is let in at the start or right after the exponent letter.
  const Case cases[] = {
      {'5', "12", 2, false, '5', -1},  {'+', "1e", 2, false, 0, -1},   {'a', "1", 1, false, 0, -1},
      {0x08, "1", 1, false, 0x08, -1}, {0x16, "", 0, false, 0x16, -1}, {0xE9, "1", 1, false, 0, -1},
      {0x661, "", 0, false, 0, -1},    {',', "12", 2, false, '.', -1}, {'.', "12", 2, true, ',', -1},
      {'.', "1.5", 3, false, 0, 2},    {',', "12,50", 0, true, 0, 3},  {'e', "1E5", 1, false, 0, -1},
      {'E', "15", 2, false, 'E', -1},  {'-', "12", 0, false, '-', -1}, {'-', "12", 1, false, 0, -1},
      {'-', "1e", 2, false, '-', -1},  {'-', "1E", 2, false, '-', -1},
  };
  for (const Case& c : cases) {
    TFilteredKey k = FilterDoubleChar(c.key, c.text, c.caret, c.comma ? Comma() : Dot());
    EXPECT_EQ(k.key, c.expected) << static_cast<int>(c.key) << " into " << c.text;
    EXPECT_EQ(k.moveCaretTo.value_or(-1), c.moveTo) << static_cast<int>(c.key) << " into " << c.text;
  }
}

TEST(CleanDoubleText, KeepsOnlyWhatTheFilterLetsIn) {
  struct Case {
    const char *text, *expected;
    bool comma;
  };
  // The text passes the filter character by character. In 1.2.3 the second dot is refused without
  // changing where the 3 lands, which gives 1.23 and not 1.32.
  const Case cases[] = {{"1e+5", "1e5", false},
                        {"12a3", "123", false},
                        {"1.2.3", "1.23", false},
                        {"-1-2", "-12", false},
                        {"1e-5", "1e-5", false},
                        {"1,5", "1,5", true},
                        {"1.5", "1,5", true},
                        {"\xD9\xA1"
                         "2",
                         "2", false},
                        {"1E5e3", "1E53", false}};
  for (const Case& c : cases) EXPECT_EQ(CleanDoubleText(c.text, c.comma ? Comma() : Dot()), c.expected) << c.text;
}

TEST(BuildFloatFormat, DigitsAndDecimals) {
  // With -1 for both, one digit is required and up to 44 decimals are optional; with a digit count
  // given, as in the call with 2 and -1, no decimals are added.
  EXPECT_EQ(BuildFloatFormat(-1, -1), "0." + std::string(44, '#'));
  EXPECT_EQ(BuildFloatFormat(-1, 2), "0.00");
  EXPECT_EQ(BuildFloatFormat(3, 2), "000.00");
  EXPECT_EQ(BuildFloatFormat(0, 1), ".0");
  EXPECT_EQ(BuildFloatFormat(2, -1), "00");
  // Both counts are capped at 46.
  EXPECT_EQ(BuildFloatFormat(100, 100), std::string(46, '0') + "." + std::string(46, '0'));
  EXPECT_EQ(FormatFloatPattern(BuildFloatFormat(-1, 2), 3.14159), "3.14");
}

}  // namespace
}  // namespace number_helpers_test
}  // namespace tidewell
