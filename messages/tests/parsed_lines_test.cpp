#include "messages/raw_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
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

// Lines of random bytes (some holding the separator, a line break of their own, long runs with many
// separators or none) split as a plain reference splits each line: lines before FirstLine and the bytes past
// To keep their separators.
TEST(ParsedLines, SplitsRandomLinesAsEachLineSplitAlone) {
  std::mt19937 random(4711);
  const auto byte = [&](int separators) {
    const uint32_t r = random() % 100;
    if (static_cast<int>(r) < separators) return '\r';
    if (r == 99) return '\n';
    return static_cast<char>('a' + random() % 26);
  };
  for (int round = 0; round < 400; ++round) {
    const int separators = round % 4 == 0 ? 0 : round % 4 == 1 ? 2 : round % 4 == 2 ? 30 : 90;
    TParsedLines p;
    std::vector<std::string> written;
    const int before = static_cast<int>(random() % 3), lines = static_cast<int>(random() % 12);
    for (int i = 0; i < before + lines + 1; ++i) {
      std::string line(random() % (i % 5 == 0 ? 300 : 20), ' ');
      for (char& c : line) c = byte(separators);
      written.push_back(line);
      p.Text += line;
      p.EndLine();
    }
    // The range: from the first line after the ones before, up to the end of the second-to-last line.
    const size_t from = [&] {
      size_t at = 0;
      for (int i = 0; i < before; ++i) at += written[i].size() + 1;
      return at;
    }();
    const size_t to = p.Text.size() - written.back().size() - 1;
    p.SplitAt(from, to, static_cast<size_t>(before), '\r');

    std::vector<std::string> expected;
    for (size_t i = 0; i < written.size(); ++i) {
      const bool split = static_cast<int>(i) >= before && i + 1 < written.size();
      for (size_t at = 0;;) {
        const size_t next = split ? written[i].find('\r', at) : std::string::npos;
        expected.push_back(written[i].substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos) break;
        at = next + 1;
      }
    }
    ASSERT_EQ(Lines(p), expected) << round;
  }
}

}  // namespace
}  // namespace tidewell
