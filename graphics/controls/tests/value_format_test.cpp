// The progress value text: a caller's format applied to one number, never through printf.

#include <gtest/gtest.h>

#include "graphics/controls/value_format.h"

namespace tidewell {
namespace {

TEST(ValueFormat, Table) {
  struct Case {
    const char* format;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {"%.0f%%", 42, "42%"},
      {"%.0f%%", 42.5, "43%"},  // halves away from zero
      {"%.0f", -42.5, "-43"},
      {"%.0f", 43.5, "44"},
      {"%.2f", 2.675, "2.67"},  // the binary value lies below the half
      {"%.2f", 0.125, "0.13"},
      {"%f", 1, "1.00"},
      {"%.1f", 99.96, "100.0"},
      {"%.0f", -0.4, "0"},
      {"%.3f", 0.0004, "0.000"},
      {"%d", 7.5, "8"},
      {"%d items", -7.4, "-7 items"},
      {"%e", 42, "4.20000000000000E+001"},
      {"%.3e", 0.000123456, "1.23E-004"},
      {"%g", 42, "42"},
      {"%g", 0.1, "0.1"},
      {"%.3g", 3.14159, "3.14"},
      {"%s", 12.5, "12.5"},
      {"%5.1f|", 3.14, "  3.1|"},
      {"%-5.1f|", 3.14, "3.1  |"},
      {"100%%", 1, "100%"},
      {"%x %n %p %", 5, "%x %n %p %"},  // unknown conversions shown as written
      {"%s%s%s%s%s%s%n", 1, "111111%n"},
      {"%.0f of 10", 1e20, "100000000000000000000 of 10"},
      {"plain", 3, "plain"},
      {"", 3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatValueText(c.format, c.value), c.text) << c.format << " " << c.value;
}

TEST(ValueFormat, NonFiniteValues) {
  EXPECT_EQ(FormatValueText("%.0f", std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FormatValueText("%f", std::numeric_limits<double>::infinity()), "INF");
}

}  // namespace
}  // namespace tidewell
