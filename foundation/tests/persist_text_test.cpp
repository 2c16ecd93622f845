/*
 * Checks the conversions between stored setting text and the values behind it: memo lines, check
 * box states, form rectangles and yes/no messages. The cases are mostly tables of input text and
 * expected result, and each failure prints the text it came from. Where a writer exists it is
 * checked by exact output or by reading its text back. Readers are also fed malformed text, which
 * must yield a default or the present value.
 */
#include "foundation/persist_text.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using Lines = std::vector<std::string>;

TEST(MemoText, LinesRoundTrip) {
  const Lines cases[] = {{}, {"one"}, {"say \"hi\"", "second"}, {"", ""}, {"a,b", " padded "}, {"back\\slash"}};
  for (const Lines& lines : cases) EXPECT_EQ(MemoTextToLines(MemoLinesToText(lines)), lines) << MemoLinesToText(lines);
  // A quote inside an item is written as \0x22, although the reader also accepts a doubled quote.
  EXPECT_EQ(MemoLinesToText({"say \"hi\"", "second"}), "\"say \\0x22hi\\0x22\",\"second\"");
}

TEST(MemoText, ReadsTextsItDidNotWrite) {
  struct Case {
    const char* text;
    Lines lines;
  };
  const Case cases[] = {
      {"plain text", {"plain text"}},
      {"a,b", {"a,b"}},                      // not starting with a quote: one line
      {"\"a\", b ,\"c\"", {"a", "b", "c"}},  // bare items are trimmed
      {"\"a\",", {"a", ""}},
      {"\"x\"\"y\"", {"x\"y"}},  // a doubled quote inside a quoted item
      {"\"open", {"open"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(MemoTextToLines(c.text), c.lines) << c.text;
}

TEST(CheckStateFromText, ClampsAndDefaults) {
  struct Case {
    const char* text;
    int state;
  };
  // A state is a decimal number: the hexadecimal forms the general integer reader takes are not one.
  for (Case c : {Case{"0", 0}, Case{"1", 1}, Case{" 2", 2}, Case{"7", 2}, Case{"-3", 0}, Case{"x", 0}, Case{"", 0},
                 Case{"$1", 0}, Case{"0x1", 0}, Case{"0X2", 0}})
    EXPECT_EQ(CheckStateFromText(c.text), c.state) << c.text;
  // Unreadable text gives state 0, the same as a real "0", so only the problem text tells them
  // apart.
  for (const char* bad : {"$1", "0x1", "x", ""}) EXPECT_NE(CheckStateTextProblem(bad), "") << bad;
  EXPECT_EQ(CheckStateTextProblem("1"), "");
}

TEST(FormPosition, AppliesAndPullsBackOntoTheScreen) {
  const TFormRect present{100, 100, 400, 300};
  struct Case {
    const char* text;
    // Each flag keeps that half of the present rectangle and ignores the stored numbers for it.
    bool noPos, noSize;
    TFormRect expected;
  };
  // A coordinate returns to 0 only when nothing would show on that axis: -900 + 800 is below 0, so
  // x becomes 0, while -799 + 800 leaves one pixel and stays. Unreadable or absent fields keep the
  // present value one by one.
  const Case cases[] = {
      {"10,20,800,600", false, false, {10, 20, 800, 600}},
      {"5000,20,800,600", false, false, {0, 20, 800, 600}},
      {"5000,20,800,600", false, true, {0, 20, 400, 300}},
      {"10,20,800,600", true, false, {100, 100, 800, 600}},
      {"10,20", false, false, {10, 20, 400, 300}},
      {"x,20,,y", false, false, {100, 20, 400, 300}},
      {"$10,0x20,0X30,$ff", false, false, {100, 100, 400, 300}},  // decimal numbers only
      {" 10 ,+20,800,600", false, false, {10, 20, 800, 600}},
      {"-900,-400,800,300", false, false, {0, 0, 800, 300}},
      {"-799,-299,800,300", false, false, {-799, -299, 800, 300}},
      {"10,1080,800,600", false, false, {10, 0, 800, 600}},
      {"", false, false, {100, 100, 400, 300}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApplyFormPositionText(c.text, present, c.noPos, c.noSize, 1920, 1080), c.expected) << c.text;
  EXPECT_EQ(FormPositionString({10, 20, 800, 600}), "10,20,800,600");
  EXPECT_EQ(FormPositionString({-5, 0, 1, 2}), "-5,0,1,2");
}

TEST(YesNoMessage, EscapesAndAnswerCodes) {
  EXPECT_EQ(UnescapeMessage("\\nERROR\\nline\\tcol"), "\r\nERROR\r\nline\tcol");
  // Unescaped, the \n of "\new" and the \t of "\tidewell" would turn into a line break and a tab.
  EXPECT_EQ(UnescapeMessage(EscapeMessage("HKCU\\software\\tidewell\\new")), "HKCU\\software\\tidewell\\new");
  EXPECT_EQ(UnescapeMessage("ends with \\"), "ends with \\");
  // The code depends on the flags as well as the answer: yes gives 14, 6 or 1 here.
  EXPECT_EQ(YesNoAnswerCode(true, 0x208), 14);
  EXPECT_EQ(YesNoAnswerCode(false, 0x208), 2);
  EXPECT_EQ(YesNoAnswerCode(true, 1), 6);
  EXPECT_EQ(YesNoAnswerCode(true, 0), 1);
  EXPECT_EQ(YesNoAnswerCode(false, 0x10), 3);
  EXPECT_EQ(YesNoAnswerCode(false, 0), 7);
  EXPECT_TRUE(YesNoShowsOnlyOk(4));
  EXPECT_TRUE(YesNoShowsOnlyOk(1));
  EXPECT_FALSE(YesNoShowsOnlyOk(0x208));
}

}  // namespace
}  // namespace tidewell
