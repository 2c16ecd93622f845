/*
 * Fixes the contracts of the delimiter, replacement and environment helpers with small tables of
 * inputs and results. The splitting functions hand their pieces back through reference arguments
 * and return a number telling how the split went, so both are checked together. Output strings are
 * often reused between calls, which also shows that old contents do not survive.
 */
#include "foundation/text_helpers.h"

#include <gtest/gtest.h>

#include "testsupport/scoped_env.h"

namespace tidewell {
namespace {

TEST(Delimiters, CountFindAndSplit) {
  EXPECT_EQ(CountDelimiters(",;", "a,b;c,"), 3);
  // Positions count from 1, so 0 is free to mean that no delimiter was found.
  EXPECT_EQ(FirstDelimiter(",;", "ab;c,d"), 3);
  EXPECT_EQ(FirstDelimiter(",", "abc"), 0);

  struct Case {
    const char *text, *delims, *first, *rest;
    int result;
  };
  // The result is 2 when a delimiter was found, even if the first part is empty as in ",x", and 1
  // otherwise. Only the first delimiter splits; later ones stay in the rest.
  const Case cases[] = {{"abc", ",", "abc", "", 1},
                        {"a,b,c", ",", "a", "b,c", 2},
                        {",x", ",", "", "x", 2},
                        {"a;b,c", ",;", "a", "b,c", 2},
                        {"a,b", "", "a,b", "", 1}};
  for (const Case& c : cases) {
    std::string first, rest;
    EXPECT_EQ(SplitAtDelimiter(c.text, c.delims, first, rest), c.result) << c.text;
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
  std::string first, rest;
  EXPECT_EQ(SplitAtDelimiterTrimmed("  a \t=  b c  ", "=", first, rest), 2);
  EXPECT_EQ(first, "a");
  EXPECT_EQ(rest, "b c");
}

TEST(Delimiters, LongTextsAreSplitWithoutLosingCharacters) {
  const std::string head(12000, 'h'), tail(15000, 't');
  std::string first, rest;
  EXPECT_EQ(SplitAtDelimiter(head + "," + tail, ",", first, rest), 2);
  EXPECT_EQ(first, head);
  EXPECT_EQ(rest, tail);
  // Here rest still holds the 15000 characters of the previous call and must come back empty.
  EXPECT_EQ(SplitAtDelimiter(head + tail, ",", first, rest), 1);
  EXPECT_EQ(first, head + tail);
  EXPECT_EQ(rest, "");
}

TEST(Delimiters, SplitInThreeAndCut) {
  std::string a, b, c;
  // The result is 4 although only three pieces are kept; the "4" appears in none of them.
  EXPECT_EQ(SplitInThree("1,2,3,4", ",", a, b, c), 4);
  EXPECT_EQ(a + "|" + b + "|" + c, "1|2|3");
  EXPECT_EQ(SplitInThree("1", ",", a, b, c), 1);
  EXPECT_EQ(a + "|" + b + "|" + c, "1||");

  std::string text = "one;two", piece;
  CutAtDelimiter(text, ";", piece);
  EXPECT_EQ(piece, "one");
  EXPECT_EQ(text, "two");
  // The last piece has no delimiter after it: it is handed over whole and text ends up empty,
  // which can end a loop.
  CutAtDelimiter(text, ";", piece);
  EXPECT_EQ(piece, "two");
  EXPECT_EQ(text, "");
  text = "a;b";
  CutAtDelimiter(text, "", piece);
  EXPECT_EQ(piece, "a;b");
  EXPECT_EQ(text, "");
}

TEST(ReplaceAllRepeated, CollapsesRunsAndAlwaysEnds) {
  struct Case {
    const char *text, *from, *to, *expected;
  };
  // Replacement rescans its own output: "abb" becomes "xab", then "xxa". When the new text
  // contains the old one, only the first occurrence is replaced, so "xaya" gives "xabya". An empty
  // search text changes nothing.
  const Case cases[] = {
      {"a\\\\\\\\b", "\\\\", "\\", "a\\b"},  // a run of four backslashes becomes one
      {"x\\\\y\\\\\\z", "\\\\", "\\", "x\\y\\z"},
      {"aaa", "a", "b", "bbb"},
      {"abb", "ab", "xa", "xxa"},  // a new occurrence made across the boundary is replaced as well
      {"xaya", "a", "ab", "xabya"},
      {"a", "a", "ba", "ba"},  // the new text holds the old one: stops instead of running for ever
      {"aXa", "a", "aa", "aaXa"},
      {"text", "", "x", "text"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceAllRepeated(c.text, c.from, c.to), c.expected) << c.text;
}

TEST(ExpandEnvironmentMacros, NamesPercentsAndStrays) {
  test::ScopedEnv home("TW_TEST_HOME", "/home/x");
  ::unsetenv("TW_TEST_UNSET");
  struct Case {
    const char *text, *expected;
  };
  // An unset name expands to nothing, a doubled percent gives one, and a percent without a partner
  // stays as it is.
  const Case cases[] = {{"%TW_TEST_HOME%/a", "/home/x/a"},
                        {"100%%", "100%"},
                        {"50% off", "50% off"},
                        {"%TW_TEST_UNSET%x", "x"},
                        {"a%%b%TW_TEST_HOME%", "a%b/home/x"}};
  for (const Case& c : cases) EXPECT_EQ(ExpandEnvironmentMacros(c.text), c.expected) << c.text;
  EXPECT_EQ(GetEnvVar("TW_TEST_HOME"), "/home/x");
  EXPECT_EQ(GetEnvVar("TW_TEST_UNSET"), "");
}

}  // namespace
}  // namespace tidewell
