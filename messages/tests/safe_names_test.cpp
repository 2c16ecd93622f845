#include "messages/safe_names.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

TEST(SafeNames, ReplaceCharsAppliesThePairsOneAfterTheOther) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
  };
  const Case cases[] = {
      {"abc", "ab", "ba", "aac"},  // 'a' becomes 'b', then every 'b' becomes 'a'
      {"a-b", "-", "", "ab"},
      {"a-b+c", "-+", "_", "a_b_c"},   // a shorter ToChars repeats its last character
      {"Äpfel", "Ä", "A", "Apfel"},    // characters, not bytes
      {"x\xC3y", "\xC3", "_", "x_y"},  // a byte that is not UTF-8 is a character of its own
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceChars(c.text, c.from, c.to), c.expected) << c.text;
}

TEST(SafeNames, FlagsChooseTheSteps) {
  struct Case {
    const char* text;
    uint8_t flags;
    const char* expected;
  };
  const Case cases[] = {
      {"Heading rapid", SafeNameAll, "Headingrapid"},
      {"Heading rapid", 7, "Heading_rapid"},
      {"a:b", 0, "a_b"},
      {"Ä (x).1", SafeNameAll, "Ax1"},
      {":\\/|*<>\"?%!", 0, "___________"},
      {"a b", 0, "a b"},
      {"ÅÄÖÜåäöüÉéÁá", SafeNameAccents, "AAOUaaouEeAa"},
      {"ÅÄÖÜåäöüÉéÁá", 0, "ÅÄÖÜåäöüÉéÁá"},
      {"&()[]{}", SafeNameBrackets, "_______"},
      {"v1.2_x", SafeNameNoDots, "v12_x"},
      {"a_b:c", SafeNameNoUnderline, "abc"},
      {"Wind (apparent) 1.0", SafeNameAll, "Windapparent10"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeSafeName(c.text, c.flags), c.expected) << c.text << " / " << int(c.flags);
}

}  // namespace
}  // namespace tidewell
