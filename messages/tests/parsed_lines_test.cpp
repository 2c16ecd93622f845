#include "messages/raw_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> Lines(const TParsedLines& p) {
  std::vector<std::string> out;
  p.AppendTo(out);
  return out;
}

TEST(ParsedLines, SeparatorsBecomeLineEndsAmongTheLinesAlreadyEnded) {
  TParsedLines p;
  p.Text += "head";
  p.EndLine();
  const size_t from = p.Text.size(), firstLine = p.Count();
  for (const char* field : {"a\rb", "c", "d\r\re\r", "f"}) {
    p.Text += field;
    p.EndLine();
  }
  const size_t to = p.Text.size();
  p.Text += "tail\r";  // after the range: stays as it is
  p.EndLine();
  p.SplitAt(from, to, firstLine, '\r');
  EXPECT_THAT(Lines(p), ElementsAre("head", "a", "b", "c", "d", "", "e", "", "f", "tail\r"));
  EXPECT_EQ(p.Text, "head\na\nb\nc\nd\n\ne\n\nf\ntail\r\n");
}

TEST(ParsedLines, NothingToSplitLeavesTheLinesAlone) {
  TParsedLines p;
  p.Text += "one";
  p.EndLine();
  p.Text += "two";
  p.EndLine();
  p.SplitAt(0, p.Text.size(), 0, '\r');
  p.SplitAt(3, 2, 0, '\r');                   // an empty range
  p.SplitAt(0, p.Text.size() + 10, 5, '\r');  // bounds past the end are cut back
  EXPECT_THAT(Lines(p), ElementsAre("one", "two"));
  // A line still being written, split before it is ended.
  p.Text += "x\ry";
  p.SplitAt(8, p.Text.size(), p.Count(), '\r');
  p.EndLine();
  EXPECT_THAT(Lines(p), ElementsAre("one", "two", "x", "y"));
}

}  // namespace
}  // namespace tidewell
