// The parser's text token and character collection: growth past their first capacity, indices kept with
// their characters, and the cached string.

#include "htmlview/text/token_obj.h"

#include <gtest/gtest.h>

namespace tidewell::htmlview {
namespace {

TEST(TokenObj, GrowsAndKeepsEveryCharacterWithItsIndex) {
  TTokenObj token;
  EXPECT_EQ(token.Capacity(), 300);
  EXPECT_EQ(token.S(), u"");
  std::u16string expected;
  // 1000 characters pass the initial 300, so the storage grows repeatedly. Doubling i gives each
  // character an index that differs from its position.
  for (int i = 0; i < 1000; ++i) {
    const char16_t c = static_cast<char16_t>('a' + i % 26);
    token.AddUnicodeChar(c, i * 2);
    expected.push_back(c);
  }
  EXPECT_EQ(token.Count(), 1000);
  EXPECT_GE(token.Capacity(), 1000);
  EXPECT_EQ(token.S(), expected);
  EXPECT_EQ(token.Char(1), u'a');
  // Positions count from 1, so the 1000th character was added with i = 999 and index 1998.
  EXPECT_EQ(token.Index(1000), 1998);

  TCharCollection run;
  run.Add(u'x', 7);
  run.Add(u"\u00A0=\u00A0", 9);
  for (int i = 0; i < 400; ++i) run.Add(u'y', 100 + i);
  // One character, then three sharing index 9, then 400: 404 in all.
  EXPECT_EQ(run.Size(), 404);
  token.AddString(run);
  EXPECT_EQ(token.Count(), 1404);
  EXPECT_EQ(token.Char(1001), u'x');
  EXPECT_EQ(token.Index(1001), 7);
  EXPECT_EQ(token.Char(1002), u'\u00A0');
  EXPECT_EQ(token.Index(1003), 9);
  EXPECT_EQ(token.Index(1004), 9);
  // The last character of the run came with i = 399, so its index is 100 + 399 = 499.
  EXPECT_EQ(token.Index(1404), 499);
  // substr counts from 0, so offset 1000 is Char(1001).
  EXPECT_EQ(token.S().substr(1000, 4), u"x\u00A0=\u00A0");
}

TEST(TokenObj, ClearKeepsCapacityAndShrinkingCutsTheText) {
  TTokenObj token;
  for (int i = 0; i < 500; ++i) token.AddUnicodeChar(u'z', i);
  const int capacity = token.Capacity();
  token.Clear();
  EXPECT_EQ(token.Count(), 0);
  EXPECT_EQ(token.Capacity(), capacity);
  EXPECT_EQ(token.S(), u"");
  token.AddUnicodeChar(u'a', 1);
  token.AddUnicodeChar(u'b', 2);
  EXPECT_EQ(token.S(), u"ab");
  // S() was just called, so this cuts a valid cached string as well as the count.
  token.SetCapacity(1);
  EXPECT_EQ(token.Count(), 1);
  EXPECT_EQ(token.S(), u"a");

  TCharCollection run;
  run.Add(u"abc", 3);
  EXPECT_EQ(run.AsString(), u"abc");
  run.Clear();
  EXPECT_EQ(run.Size(), 0);
  EXPECT_EQ(run.AsString(), u"");
  // Text added after Clear must start at the front, with nothing left of "abc".
  run.Add(u'q', 4);
  EXPECT_EQ(run.AsString(), u"q");
}

}  // namespace
}  // namespace tidewell::htmlview
