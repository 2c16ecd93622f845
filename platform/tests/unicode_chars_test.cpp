#include "platform/unicode_chars.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tidewell {
namespace unicode_chars_test {
namespace {

constexpr size_t kNoMatch = std::string_view::npos;

// How many bytes of the text a word matches, also where a letter and its other case differ in length.
TEST(MatchFoldedPrefix, CountsTheBytesOfTheTextThatMatch) {
  const struct {
    std::string text;
    size_t pos;
    std::string word;
    size_t matched;
  } cases[] = {
      {"10 PM", 3, "pm", 2},
      {"ΜΜ 10", 0, "μμ", 4},
      {"\u212Aelvin", 0, "kelvin", 8},     // the Kelvin sign (three bytes) is a k (one)
      {"kelvin", 0, "\u212Aelvin", 6},
      {"\u1E9E!", 0, "\u00DF", 3},         // capital sharp s
      {"σοφος", 8, "Σ", 2},                // a final sigma is a sigma
      {"KIKIIƊE 10", 0, "kikiiɗe", 8},
      {"ꮢꭿᏹ", 0, "ᏒᎯᏱ", 9},               // Cherokee small letters are the capitals
      {"\xFF" "A", 0, "\xFF" "a", 2},       // a stray byte matches the same byte
      {"\xFE" "A", 0, "\xFF" "a", kNoMatch},
      {"\xC3" "A", 0, "\u00C3", kNoMatch},  // nor the character it would start
      {"abc", 0, "", 0},
      {"ab", 0, "abc", kNoMatch},
      {"abc", 3, "a", kNoMatch},
      {"abc", 4, "", kNoMatch},
      {"İ", 0, "i", kNoMatch},  // no simple folding joins the dotted capital I and i
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchFoldedPrefix(c.text, c.pos, c.word), c.matched) << "'" << c.text << "' at " << c.pos << ", '"
                                                                    << c.word << "'";
  }
}

TEST(TrimUnicodeSpaces, TrimsSpacesOfAnyKindAtBothEnds) {
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"\u00A0\u202F\u3000", ""},
      {"\u00A0" "10:30 pm\u2009", "10:30 pm"},
      {"a\u00A0b", "a\u00A0b"},           // inside the text they stay
      {"\u200B" "a", "\u200B" "a"},       // a zero-width space is no space to see
      {"\xC2" " ", "\xC2"},               // a stray byte is no space
      {"\xA0", "\xA0"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimUnicodeSpaces(c.text), c.trimmed) << "'" << c.text << "'";
}

}  // namespace
}  // namespace unicode_chars_test
}  // namespace tidewell
