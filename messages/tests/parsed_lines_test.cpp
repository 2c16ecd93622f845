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

TEST(ParsedLines, LinesWrittenInPlaceJoinTheLinesAround) {
  TParsedLines p;
  p.Text += "before";
  p.EndLine();
  p.Text += "open ";  // a line being written when the room is made
  char* at = p.Room(64);
  at = p.EndLineAt(TParsedLines::Put(at, "line"));
  at = p.EndLineAt(at);  // an empty line
  at = TParsedLines::Put(at, "last");
  p.FinishAt(at);  // the room not used is dropped; the last line is still open
  p.Text += " more";
  p.EndLine();
  EXPECT_THAT(Lines(p), ElementsAre("before", "open line", "", "last more"));
  EXPECT_EQ(p.Text, "before\nopen line\n\nlast more\n");
  // Room that is not used at all leaves the text as it was.
  p.FinishAt(p.Room(10));
  EXPECT_EQ(p.Text, "before\nopen line\n\nlast more\n");
  EXPECT_EQ(p.Count(), 4u);
}

}  // namespace
}  // namespace tidewell
