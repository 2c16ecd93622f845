#include "foundation/number_text.h"

#include <gtest/gtest.h>

#include <optional>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "testsupport/comma_locale.h"
#include "testsupport/leak_check_pause.h"
#include "testsupport/scoped_env.h"

namespace tidewell {
namespace {

TFormatSettings Comma() {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  return fs;
}

TEST(RoundHalfEven, TiesGoToEven) {
  struct Case { double in, out; };
  for (auto c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{-3.5, -4}, Case{0.5, 0}, Case{1.5, 2},
                 Case{2.4999999, 2}, Case{-0.5, -0.0}, Case{1e300, 1e300}})
    EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(RoundToInt64, SaturatesAndNeverFailsOnNan) {
  EXPECT_EQ(RoundToInt64(2.5), 2);
  EXPECT_EQ(RoundToInt64(-7.5), -8);
  EXPECT_EQ(RoundToInt64(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(RoundToInt64(-1e300), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(RoundToInt64(std::nan("")), 0);
  EXPECT_EQ(RoundToInt64(std::numeric_limits<double>::infinity()), std::numeric_limits<int64_t>::max());
}

TEST(TruncSaturate, ClampsToTheTargetType) {
  EXPECT_EQ(TruncSaturate<uint8_t>(254.9), 254);
  EXPECT_EQ(TruncSaturate<uint8_t>(300), 255);
  EXPECT_EQ(TruncSaturate<uint8_t>(-1), 0);
  EXPECT_EQ(TruncSaturate<int16_t>(-40000), -32768);
  EXPECT_EQ(TruncSaturate<int32_t>(-2.9), -2);
  EXPECT_EQ(TruncSaturate<uint64_t>(1.9e19), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(TruncSaturate<int64_t>(9.3e18), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(TruncSaturate<int>(std::nan("")), 0);
}

TEST(FormatGeneral, FifteenSignificantDigitsNoTrailingZeros) {
  struct Case { double v; const char* text; };
  for (auto c : {Case{0.1 + 0.2, "0.3"}, Case{0, "0"}, Case{-0.0, "0"}, Case{1, "1"}, Case{-12.5, "-12.5"},
                 Case{1e-7, "1E-7"}, Case{1.5e-7, "1.5E-7"}, Case{0.00001, "0.00001"}, Case{0.000012345, "0.000012345"},
                 Case{123456789012345.0, "123456789012345"}, Case{1e15, "1E15"}, Case{1234567890123456.0, "1.23456789012346E15"},
                 Case{-1e9, "-1000000000"}, Case{2.0 / 3.0, "0.666666666666667"}, Case{1e100, "1E100"},
                 Case{57.295779513082, "57.295779513082"}, Case{43200.5, "43200.5"}})
    EXPECT_EQ(FormatGeneral(c.v), c.text) << c.v;
}

// The rule written independently of the module: printf's correctly rounded digits at the given precision,
// trailing zeros dropped, the exponent form below 1E-5 and from 10^precision on.
std::string GeneralByPrintf(double v, int precision, char sep) {
  if (v == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
  std::string digits;
  const char* p = buf;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const int exp = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = v < 0 ? "-" : "";
  if (exp < -5 || exp >= precision) {
    out += digits[0];
    if (digits.size() > 1) out += sep + digits.substr(1);
    return out + "E" + (exp < 0 ? "-" : "") + std::to_string(std::abs(exp));
  }
  if (exp < 0) return out + "0" + sep + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
  const size_t intLen = static_cast<size_t>(exp) + 1;
  if (digits.size() <= intLen) return out + digits + std::string(intLen - digits.size(), '0');
  return out + digits.substr(0, intLen) + sep + digits.substr(intLen);
}

// A small xorshift generator: the same numbers on every machine.
struct TXorShift {
  uint64_t seed;
  uint64_t operator()() {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  }
};

// The quick road for integers and short decimals must give the very text of the exact rule, at its edges
// too (ties of the last digit, the change to the exponent form, values that are not short decimals).
TEST(FormatGeneral, ShortDecimalsAndIntegersGiveTheExactRulesText) {
  std::vector<double> values = {1e-4, 9.99999e-5, 1.00000000000001e-4, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 122.92,
                                 -907.57, 45413.5000003935, 999999999999999.0, 999999999999999.9, 1e15,
                                 123456789012345.6, 0.000123, 5e-324, 1.7976931348623157e308, 4503599627370497.0,
                                 0.30000000000000004, 2771.7, 16142.798, 1234567.8901234, 0.5, 7.0, -3.0};
  TXorShift next{88172645463325252ull};
  const double tens[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  for (int i = 0; i < 200000; ++i) {
    const double k = static_cast<double>(next() % 2000000000000000ull);
    const double d = tens[next() % 10];
    values.push_back((next() & 1 ? -1 : 1) * k / d);
    values.push_back(static_cast<double>(static_cast<int64_t>(next() % 100000)) * 0.001);
    uint64_t bits = next();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any)) values.push_back(any);
  }
  const TFormatSettings comma = Comma();
  for (const double v : values) {
    ASSERT_EQ(FormatGeneral(v), GeneralByPrintf(v, 15, '.')) << std::hexfloat << v;
    ASSERT_EQ(FormatGeneral(v, comma, 7), GeneralByPrintf(v, 7, ',')) << std::hexfloat << v;
  }
}

// Values with more digits than the precision keeps go through the rounding of the binary value itself: the
// text must be the exact rule's at every precision, at ties of the last kept digit, around each power of ten
// (the decade guessed from the binary exponent is one too small there) and where rounding carries into the
// next decade or into the exponent form.
TEST(FormatGeneral, RoundedDigitsGiveTheExactRulesText) {
  std::vector<double> values = {1234567890123.25, 1234567890123.75, 0.5 + 0x1p-40, 999999999999999.5,
                                 99999999999999.95, 9.9999999999999995, 0.0000099999999999999995, 0.000009999999,
                                 9.99999999999999e-6, 57.29577951308232, 0.1 + 0.7, 1e-6, 1.0000000000000002e-6};
  for (int k = -8; k <= 17; ++k) {
    const double ten = std::pow(10.0, k);
    double below = ten, above = ten;
    for (int step = 0; step < 4; ++step) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, HUGE_VAL);
      values.insert(values.end(), {below, above});
    }
    values.insert(values.end(), {ten, ten * (1 - 5e-16), ten * (1 - 5e-15), ten * (1 - 5e-8), ten * 9.5});
  }
  TXorShift next{0x9E3779B97F4A7C15ull};
  for (int i = 0; i < 300000; ++i) {
    // Any mantissa at a decade from 1e-7 to 1e16, and exact ties: an odd multiple of a half unit at the
    // fifteenth digit of a binary fraction with few bits.
    const double mantissa = 1.0 + static_cast<double>(next() >> 11) * 0x1p-53 * 9.0;
    values.push_back((next() & 1 ? -1 : 1) * mantissa * std::pow(10.0, static_cast<int>(next() % 24) - 7));
    const double quarters = static_cast<double>(next() % 4000000000000000ull) + 0.25 * static_cast<double>(next() % 4);
    values.push_back(quarters / std::pow(2.0, static_cast<int>(next() % 60)));
  }
  const TFormatSettings comma = Comma();
  for (const double v : values)
    for (const int precision : {15, 14, 12, 7, 3, 1}) {
      ASSERT_EQ(FormatGeneral(v, DotFormatSettings(), precision), GeneralByPrintf(v, precision, '.'))
          << std::hexfloat << v << " " << precision;
      ASSERT_EQ(FormatGeneral(v, comma, precision), GeneralByPrintf(v, precision, ','))
          << std::hexfloat << v << " " << precision;
    }
}

TEST(FormatGeneral, UsesTheGivenSeparatorAndPrecision) {
  EXPECT_EQ(FormatGeneral(12.25, Comma()), "12,25");
  EXPECT_EQ(FormatGeneral(1.25e-9, Comma()), "1,25E-9");
  EXPECT_EQ(FormatGeneral(3.14159265, DotFormatSettings(), 3), "3.14");
  EXPECT_EQ(FormatGeneral(std::nan("")), "NAN");
  EXPECT_EQ(FormatGeneral(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST(FormatFixed, DecimalsIntegerDigitsAndRounding) {
  struct Case { double v; int dec, minInt; const char* text; };
  for (auto c : {Case{12.5, 2, -1, "12.50"}, Case{2.5, 0, -1, "2"}, Case{3.5, 0, -1, "4"}, Case{0.125, 2, -1, "0.12"},
                 Case{0.375, 2, -1, "0.38"}, Case{5.5, 5, 2, "05.50000"}, Case{-3.25, 1, 3, "-003.2"},
                 Case{-0.001, 2, -1, "0.00"}, Case{1e20, 0, -1, "100000000000000000000"}, Case{0.1 + 0.2, -1, -1, "0.3"},
                 Case{59.99999, 3, 2, "60.000"}, Case{7, -3, 2, "07"}})
    EXPECT_EQ(FormatFixed(c.v, c.dec, c.minInt), c.text) << c.v << " " << c.dec << " " << c.minInt;
  EXPECT_EQ(FormatFixed(23.204, 5, 2, Comma()), "23,20400");
}

// Below 10^(14 - decimals) every decimal asked for is exact, so the text is printf's "%.*f" (rounded from the
// exact binary value, ties to even): integers, short decimals, halves and ties, values next to them and random
// bit patterns, with 0 to 9 decimals.
TEST(FormatFixed, SmallValuesGiveTheExactDigits) {
  TXorShift next{2463534242ull};
  std::vector<double> values = {0, 0.5, 1.5, 2.5, 0.125, 0.375, 1.005, 2.675, 1e-9, 0.049999999999999996, 59.9995,
                                99999.99995, 9999999999999.0, 999999999.5, 0.3 - 0.1};
  const double tens[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  for (int i = 0; i < 100000; ++i) {
    const double k = static_cast<double>(next() % 100000000000000ull);
    const double t = tens[next() % 10];
    const double v = k / t;
    values.push_back(v);
    values.push_back(std::nextafter(v, 0.0));
    values.push_back(std::nextafter(v, 1e300));
    values.push_back((static_cast<double>(next() % 20000) + 0.5) / tens[next() % 4]);
    uint64_t bits = (next() & 0x000FFFFFFFFFFFFFull) | (uint64_t{1000 + next() % 60} << 52);
    double any;
    std::memcpy(&any, &bits, sizeof any);
    values.push_back(any);
  }
  char buf[128];
  for (const double v : values) {
    for (int d = 0; d <= 9; ++d) {
      if (!(std::fabs(v) < std::pow(10.0, 13 - d))) continue;
      for (const double signed_v : {v, -v}) {
        std::snprintf(buf, sizeof buf, "%.*f", d, signed_v);
        std::string expected = buf;
        // A negative value shown as zero has no sign.
        if (expected[0] == '-' && expected.find_first_of("123456789") == std::string::npos) expected.erase(0, 1);
        ASSERT_EQ(FormatFixed(signed_v, d, -1), expected) << std::hexfloat << signed_v << " " << d;
      }
    }
  }
}

TEST(FormatFloatPattern, PictureFormats) {
  struct Case { const char* pattern; double v; const char* text; };
  for (auto c : {Case{"000.0", 3.2, "003.2"}, Case{"000.0", 123.45, "123.5"}, Case{"000.0", 123.44, "123.4"},
                 Case{"00.00000", 5.5, "05.50000"}, Case{"0.0", -1.25, "-1.2"}, Case{"0", 2.5, "2"},
                 Case{"0000", 7, "0007"}, Case{"0.##", 2.5, "2.5"}, Case{"0.##", 2, "2"}, Case{"#.##", 0.5, ".5"},
                 Case{"#,##0.00", 1234567.891, "1,234,567.89"}, Case{"0.00E+00", 12345, "1.23E+04"},
                 Case{"0.0E-0", 0.00012, "1.2E-4"}, Case{"0.0;(0.0)", -2.5, "(2.5)"}, Case{"0.0;-0.0;'zero'", 0, "zero"},
                 Case{"0.0' kn'", 10, "10.0 kn"}, Case{"0.0", -0.01, "0.0"},
                 Case{"0.############################################", 0.1, "0.1"}})
    EXPECT_EQ(FormatFloatPattern(c.pattern, c.v), c.text) << c.pattern << " " << c.v;
  EXPECT_EQ(FormatFloatPattern("0.00", 1.5, Comma()), "1,50");
  EXPECT_EQ(FormatFloatPattern("#,##0", 1234567, Comma()), "1.234.567");
}

TEST(FormatIntAndHex, WidthsAndSigns) {
  EXPECT_EQ(FormatInt(5, 2), "05");
  EXPECT_EQ(FormatInt(-5, 3), "-005");
  EXPECT_EQ(FormatInt(123, 2), "123");
  EXPECT_EQ(FormatInt(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(FormatHex(10, 8), "0000000A");
  EXPECT_EQ(FormatHex(0xbeef), "BEEF");
  EXPECT_EQ(FormatHex(~0ULL), "FFFFFFFFFFFFFFFF");
}

TEST(AppendInt, WritesTheDecimalDigitsAfterWhatIsThere) {
  // Around every change in the number of digits, both ends of the ranges, and signs.
  std::vector<int64_t> values = {INT64_MIN, INT64_MAX, -1, 0};
  for (int64_t p = 1;; p *= 10) {
    for (const int64_t d : {-1, 0, 1}) values.insert(values.end(), {p + d, -(p + d)});
    if (p > INT64_MAX / 10) break;  // 10^18, the last power of ten there is
  }
  for (const int64_t v : values) {
    std::string line = "x";
    AppendInt(line, v);
    EXPECT_EQ(line, "x" + std::to_string(v));
    if (v < 0) continue;
    line = "y";
    AppendUInt(line, static_cast<uint64_t>(v));
    EXPECT_EQ(line, "y" + std::to_string(v));
  }
  std::string top;
  AppendUInt(top, UINT64_MAX);
  EXPECT_EQ(top, "18446744073709551615");
}

TEST(WriteUInt, WritesTheDigitsOfAppendUIntInPlaceAndNothingAfterThem) {
  std::vector<uint64_t> values = {0, UINT64_MAX, UINT64_MAX - 1};
  for (uint64_t p = 1;; p *= 10) {
    values.insert(values.end(), {p - 1, p, p + 1});
    if (p > UINT64_MAX / 10) break;
  }
  uint64_t x = 88172645463325252ull;  // xorshift: numbers of every length, spread over each length's range
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    values.push_back(x >> (x % 64));
  }
  for (const uint64_t v : values) {
    char buffer[24];
    std::memset(buffer, '#', sizeof buffer);
    const char* end = WriteUInt(buffer, v);
    const std::string expected = std::to_string(v);
    ASSERT_EQ(std::string(static_cast<const char*>(buffer), end), expected) << v;
    ASSERT_EQ(buffer[expected.size()], '#') << v;
    std::string appended = "z";
    AppendUInt(appended, v);
    ASSERT_EQ(appended, "z" + expected);
  }
}

TEST(TryStrToFloat, AcceptsPlainNumbersOnly) {
  struct Case { const char* text; bool ok; double v; };
  for (auto c : {Case{"1.5", true, 1.5}, Case{" -2.25 ", true, -2.25}, Case{"+3", true, 3}, Case{".5", true, 0.5},
                 Case{"5.", true, 5}, Case{"1e5", true, 1e5}, Case{"1E-7", true, 1e-7}, Case{"1e+5", true, 1e5},
                 Case{"", false, 0}, Case{"-", false, 0}, Case{".", false, 0}, Case{"1,5", false, 0},
                 Case{"1.2.3", false, 0}, Case{"1e", false, 0}, Case{"nan", false, 0}, Case{"inf", false, 0},
                 Case{"0x10", false, 0}, Case{"12a", false, 0}, Case{"1e999", false, 0}, Case{"1e-999", true, 0}})
  {
    double v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.v) << c.text;
    }
  }
}

TEST(TryStrToFloat, CommaSettingsReadCommaNotDot) {
  double v = 0;
  EXPECT_TRUE(TryStrToFloat("60,5", v, Comma()));
  EXPECT_EQ(v, 60.5);
  EXPECT_FALSE(TryStrToFloat("60.5", v, Comma()));
  EXPECT_EQ(StrToFloatDef("x", 7, Comma()), 7);
}

TEST(TryStrToFloat, RoundTripsGeneralText) {
  for (double v : {0.1, 1.0 / 3, 123456.789, -9.87654321e-12, 6.02214076e23}) {
    double back = 0;
    ASSERT_TRUE(TryStrToFloat(FormatGeneral(v), back));
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
  }
}

TEST(TryStrToInt64, DecimalHexAndOverflow) {
  struct Case { const char* text; bool ok; int64_t v; };
  for (auto c : {Case{"42", true, 42}, Case{" -7 ", true, -7}, Case{"$1F", true, 31}, Case{"0xff", true, 255},
                 Case{"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
                 Case{"9223372036854775808", false, 0}, Case{"1.5", false, 0}, Case{"", false, 0}, Case{"$", false, 0}})
  {
    int64_t v = 0;
    EXPECT_EQ(TryStrToInt64(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.v) << c.text;
    }
  }
  int i = 0;
  EXPECT_FALSE(TryStrToInt("3000000000", i));
  EXPECT_EQ(StrToIntDef("x", -1), -1);
}

TEST(TryStrToUInt64, TheWholeSixtyFourBitsAndNoMore) {
  struct Case { const char* text; bool ok; uint64_t v; };
  for (auto c : {Case{"13906834518169354239", true, 0xC0FF00500D9FFFFFull},
                 Case{" 0xC0FF00500D9FFFFF ", true, 0xC0FF00500D9FFFFFull}, Case{"$ffffffffffffffff", true, ~uint64_t{0}}, Case{"+9007199254740993", true, 9007199254740993ull},
                 Case{"18446744073709551615", true, ~uint64_t{0}}, Case{"18446744073709551616", false, 0},
                 Case{"-1", false, 0}, Case{"-0", false, 0}, Case{"1.5", false, 0}, Case{"1e3", false, 0},
                 Case{"C0FF", false, 0}, Case{"", false, 0}, Case{"0x", false, 0}})
  {
    uint64_t v = 7;
    EXPECT_EQ(TryStrToUInt64(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.v : 7) << c.text;
  }
}

TEST(UserFormatSettings, ReadsTheLocaleWithoutChangingTheProcessLocale) {
  setenv("LC_ALL", "C", 1);
  TFormatSettings fs = UserFormatSettings();
  EXPECT_EQ(fs.DecimalSeparator, '.');
  EXPECT_EQ(fs.TimeSeparator, ':');
  // A comma locale, where the machine has one generated.
  for (const char* name : {"de_DE.UTF-8", "fi_FI.UTF-8", "fr_FR.UTF-8"}) {
    setenv("LC_ALL", name, 1);
    TFormatSettings local = UserFormatSettings();
    if (local.DecimalSeparator == ',') {
      EXPECT_NE(local.ThousandSeparator, ',');
      EXPECT_EQ(local.ListSeparator, ';');
    }
  }
  unsetenv("LC_ALL");
  // The process locale was never switched: printf still writes '.'.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", 1.5);
  EXPECT_STREQ(buf, "1.5");
}

TEST(UserFormatSettings, FollowsTheLocaleVariablesFromOneCallToTheNext) {
  test::ScopedCommaLocale comma;  // makes a German locale available (generated when the system has none)
  if (!comma.Active()) GTEST_SKIP() << "no German locale can be had here";
  [[maybe_unused]] const test::LeakCheckPause pause;  // the locales are opened from the generated one's folder
  test::ScopedEnv all("LC_ALL", std::nullopt);
  test::ScopedEnv time("LC_TIME", std::nullopt);
  test::ScopedEnv lang("LANG", "C");
  {
    test::ScopedEnv numeric("LC_NUMERIC", "de_DE.UTF-8");
    EXPECT_EQ(UserFormatSettings().DecimalSeparator, ',');
    EXPECT_EQ(UserFormatSettings().DecimalSeparator, ',');
  }
  EXPECT_EQ(UserFormatSettings().DecimalSeparator, '.');
  {
    test::ScopedEnv numeric("LC_NUMERIC", "de_DE.UTF-8");
    EXPECT_EQ(UserFormatSettings().DecimalSeparator, ',');
    test::ScopedEnv over("LC_ALL", "C");
    EXPECT_EQ(UserFormatSettings().DecimalSeparator, '.');
  }
}

}  // namespace
}  // namespace tidewell

namespace tidewell {
namespace {

TEST(FormatFixed, NoBinaryNoisePastFifteenDigits) {
  EXPECT_EQ(FormatFixed(0.1, 20, -1), "0.10000000000000000000");
  EXPECT_EQ(FormatFixed(123456789.125, 8, -1), "123456789.12500000");
  EXPECT_EQ(FormatFixed(123456789012345678.0, 0, -1), "123456789012345680");
}

}  // namespace
}  // namespace tidewell

namespace tidewell {
namespace {

// The whole part is read exactly as the text shows it, also where the decimals round up across the point
// (59.9996 with 3 decimals reads 60) and at decimal ties (x.xxx5 with 3 decimals), which the binary value
// decides; a negative value that shows as zero has no sign to carry.
TEST(FixedWholePart, ReadsAsTheFixedText) {
  TXorShift next{88172645463325252ull};
  std::vector<double> values = {0, 0.5, 1.5, 59.9996, 59.9995, 59.99949999, 2.0005, -0.0004, -59.9996, 1e15, -3e17};
  for (int i = 0; i < 40000; ++i) {
    // Values written with one decimal more than shown: every tenth one is a decimal tie.
    const double v = static_cast<double>(next() % 10000000) / std::pow(10.0, static_cast<double>(next() % 8));
    values.push_back(v);
    values.push_back(-v);
    values.push_back(std::nextafter(v, 1e300));
  }
  for (const double v : values) {
    for (int d = 0; d <= 9; ++d) {
      const std::string text = FormatFixed(v, d, -1);
      const int64_t expected = std::stoll(text.substr(0, text.find('.')));
      ASSERT_EQ(FixedWholePart(v, d), expected) << std::hexfloat << v << " " << d << " " << text;
    }
  }
}

// Appending leaves what the text held and adds exactly what the formatting function returns.
TEST(AppendFixed, AppendsTheFormattedText) {
  std::string out = "x=";
  AppendFixed(out, -3.25, 1, 3);
  AppendGeneral(out, 1.5e-7);
  EXPECT_EQ(out, "x=-003.21.5E-7");
  EXPECT_EQ(FormatFixed(12345.6789, 2, 8, Comma()), "00012345,68");
}

}  // namespace
}  // namespace tidewell

namespace tidewell {
namespace {

// A value read once for a carry and its text agrees with FixedWholePart and AppendFixed: ties, values just
// below and above the next whole, tiny, large and not finite values, every decimal count (the read refuses
// where AppendFixed would take its slower road).
TEST(FixedScaledValue, AgreesWithTheFixedWriter) {
  TFormatSettings comma = DotFormatSettings();
  comma.DecimalSeparator = ',';
  std::vector<double> values = {0.0,    -0.0,      0.5,       1.5,          2.5,         59.9996, 59.9994, 59.99995,
                                0.125,  0.0625,    1e-11,     4.9e-9,       5e-9,        99999.5, 1e5,     1e8,
                                1e12,   9.99e12,   1e13,      1e300,        -59.9996,    -1.5,    -1e-12,  1.0 / 3,
                                HUGE_VAL, -HUGE_VAL, std::nan("")};
  uint64_t seed = 88172645463325252ull;
  for (int i = 0; i < 2000; ++i) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    const double v = static_cast<double>(seed % 100'000'000) / 1e6 + static_cast<double>(seed % 7) * 0.00005;
    values.push_back(v);
  }
  int fast = 0;
  for (const double v : values)
    for (int d = -1; d <= 10; ++d)
      for (const int minInt : {1, 2, 5})
        for (const TFormatSettings* fs : {&DotFormatSettings(), static_cast<const TFormatSettings*>(&comma)}) {
          uint64_t scaled = 0, whole = 0;
          if (!FixedScaledValue(v, d, scaled, whole)) continue;
          ++fast;
          EXPECT_EQ(static_cast<int64_t>(whole), FixedWholePart(std::fabs(v), d)) << v << " " << d;
          std::string text = "x", expected = "x";
          AppendFixedScaled(text, scaled, d, minInt, *fs);
          AppendFixed(expected, std::fabs(v), d, minInt, *fs);
          EXPECT_EQ(text, expected) << v << " " << d << " " << minInt;
        }
  EXPECT_GT(fast, 1000);  // the read covers the usual values
  uint64_t scaled = 0, whole = 0;
  EXPECT_FALSE(FixedScaledValue(std::nan(""), 3, scaled, whole));
  EXPECT_FALSE(FixedScaledValue(HUGE_VAL, 0, scaled, whole));
  EXPECT_FALSE(FixedScaledValue(1.5, 9, scaled, whole));
  EXPECT_FALSE(FixedScaledValue(1.5, -1, scaled, whole));
}

}  // namespace
}  // namespace tidewell

namespace tidewell {
namespace {

// Texts as sentence fields and log entries carry numbers, and texts around every limit of the short ways:
// random signs, leading zeros, integer and decimal digits on either side of 15 significant digits, values around
// the change to exponent notation, separators at the ends, blanks, exponents and what is no number at all.
std::vector<std::string> NumberTexts(char Separator) {
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "-0.000",
                                    "+0",
                                    "0.00001",
                                    "0.000012",
                                    "0.000001",
                                    "-0.0000123",
                                    "999999999999999",
                                    "1000000000000000",
                                    "999999999999999.9",
                                    "99999999999999.9",
                                    "123456789012345.6",
                                    "0.123456789012345",
                                    "0.1234567890123456",
                                    "00012.3400",
                                    ".5",
                                    "5.",
                                    "-.5",
                                    "+7",
                                    " 1",
                                    "1 ",
                                    "1e5",
                                    "1E-7",
                                    "abc",
                                    "",
                                    "-",
                                    ".",
                                    "+",
                                    "12.34.5",
                                    "1,5",
                                    "0000",
                                    "120001.00",
                                    "6009.00005",
                                    "-44.1",
                                    "010725",
                                    "2.0"};
  for (std::string& t : texts)
    for (char& c : t)
      if (c == '.') c = Separator;
  uint64_t x = 0x9E3779B97F4A7C15ull;
  const auto next = [&x](uint64_t n) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return x % n;
  };
  for (int i = 0; i < 30000; ++i) {
    std::string t;
    const uint64_t sign = next(8);
    if (sign == 0) t += '-';
    if (sign == 1) t += '+';
    const uint64_t zeros = next(4) == 0 ? next(6) : 0;
    t.append(zeros, '0');
    const uint64_t whole = next(4) == 0 ? 0 : next(17);
    for (uint64_t d = 0; d < whole; ++d) t += static_cast<char>('0' + next(10));
    if (next(3) != 0) {
      t += Separator;
      const uint64_t leading = next(3) == 0 ? next(8) : 0;
      t.append(leading, '0');
      const uint64_t decimals = next(17);
      for (uint64_t d = 0; d < decimals; ++d) t += static_cast<char>('0' + next(10));
      if (next(4) == 0) t.append(next(4), '0');
    }
    switch (next(40)) {
      case 0:
        t += "e" + std::to_string(next(30));
        break;
      case 1:
        t.insert(0, " ");
        break;
      case 2:
        t += 'x';
        break;
      default:
        break;
    }
    texts.push_back(t);
  }
  return texts;
}

// The short way of reading plain decimals gives the double the standard reading gives, bit for bit.
TEST(TryStrToFloat, ShortDecimalsReadAsTheStandardReadingReadsThem) {
  int compared = 0;
  for (const char separator : {'.', ','}) {
    TFormatSettings fs = DotFormatSettings();
    fs.DecimalSeparator = separator;
    for (const std::string& text : NumberTexts(separator)) {
      double value = 0;
      if (!TryStrToFloat(text, value, fs)) continue;
      std::string standard = text;
      for (char& c : standard)
        if (c == separator) c = '.';
      const size_t first = standard.find_first_not_of(" +-");
      const size_t last = standard.find_last_not_of(' ');
      double expected = 0;
      const char* begin = standard.data() + first;
      const auto r = std::from_chars(begin, standard.data() + last + 1, expected, std::chars_format::general);
      ASSERT_EQ(r.ec, std::errc()) << text;
      if (standard.find('-') != std::string::npos && standard.find('-') < first) expected = -expected;
      ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text << " " << value << " " << expected;
      ++compared;
    }
  }
  EXPECT_GT(compared, 40000);
}

// Rewriting a number text gives what reading it and writing the number in the general format give, also where the
// digits are taken as they stand; nothing is appended for a text that is no number.
TEST(AppendGeneralOfNumberText, WritesWhatReadingAndTheGeneralWriterWrite) {
  TFormatSettings comma = DotFormatSettings();
  comma.DecimalSeparator = ',';
  for (const char separator : {'.', ','}) {
    TFormatSettings readFs = DotFormatSettings();
    readFs.DecimalSeparator = separator;
    for (const std::string& text : NumberTexts(separator))
      for (const TFormatSettings* writeFs : {&DotFormatSettings(), static_cast<const TFormatSettings*>(&comma)}) {
        std::string expected = "x=";
        double value = 0;
        const bool number = TryStrToFloat(text, value, readFs);
        if (number) AppendGeneral(expected, value, *writeFs);
        std::string written = "x=";
        ASSERT_EQ(AppendGeneralOfNumberText(written, text, readFs, *writeFs), number) << text;
        ASSERT_EQ(written, expected) << text;
      }
  }
  std::string out;
  EXPECT_TRUE(AppendGeneralOfNumberText(out, "-0.000", DotFormatSettings(), DotFormatSettings()));
  EXPECT_TRUE(AppendGeneralOfNumberText(out, "0.000001", DotFormatSettings(), DotFormatSettings()));
  EXPECT_TRUE(AppendGeneralOfNumberText(out, "005.10", DotFormatSettings(), comma));
  EXPECT_EQ(out, "01E-65,1");
}

}  // namespace
}  // namespace tidewell
