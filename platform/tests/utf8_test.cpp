#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace utf8_test {
namespace {

TEST(PrintableBytes, ShowsTextAndEscapesTheRest) {
  const struct {
    std::string bytes;
    size_t max;
    const char* shown;
  } cases[] = {
      {"plain text", std::string::npos, "plain text"},
      {"\xC3\xA5ngstr\xC3\xB6m", std::string::npos, "\xC3\xA5ngstr\xC3\xB6m"},  // UTF-8 stays
      {std::string("a\0b\tc\x7F", 6), std::string::npos, "a\\x00b\\x09c\\x7F"},
      {"j\xF6rg", std::string::npos, "j\\xF6rg"},              // Latin-1
      {"\xC0\xAF", std::string::npos, "\\xC0\\xAF"},             // overlong
      {"\xE2\x82", std::string::npos, "\\xE2\\x82"},             // cut sequence
      {"abcdef", 4, "abcd..."},
      {"ab\xFF", 4, "ab..."},                                  // never half an escape
      {"a\xC3\xA5", 2, "a..."},                                // never half a character
      {"abcd", 4, "abcd"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableBytes(c.bytes, c.max), c.shown) << c.shown;
  EXPECT_EQ(ByteName(0), "a NUL byte (0x00)");
  EXPECT_EQ(ByteName('\r'), "a carriage return (0x0D)");
  EXPECT_EQ(ByteName(0xFE), "the byte 0xFE");
}

TEST(Utf8Encoder, WritesEachCodePointInItsShortestForm) {
  using enum TUtf8Surrogates;
  const struct {
    char32_t cp;
    TUtf8Surrogates surrogates;
    std::string bytes;
  } cases[] = {
      {0x0000, Replace, std::string(1, '\0')},  // one NUL byte, not dropped
      {0x0041, Replace, "A"},
      {0x007F, Replace, "\x7F"},
      {0x0080, Replace, "\xC2\x80"},
      {0x00E9, Replace, "\xC3\xA9"},
      {0x07FF, Replace, "\xDF\xBF"},
      {0x0800, Replace, "\xE0\xA0\x80"},
      {0x20AC, Replace, "\xE2\x82\xAC"},
      {0xD7FF, Replace, "\xED\x9F\xBF"},
      {0xD800, Replace, "\xEF\xBF\xBD"},  // a surrogate is no character
      {0xDFFF, Replace, "\xEF\xBF\xBD"},
      {0xD800, ThreeBytes, "\xED\xA0\x80"},
      {0xDBFF, ThreeBytes, "\xED\xAF\xBF"},
      {0xDC00, ThreeBytes, "\xED\xB0\x80"},
      {0xDFFF, ThreeBytes, "\xED\xBF\xBF"},
      {0xE000, Replace, "\xEE\x80\x80"},
      {0xFFFD, Replace, "\xEF\xBF\xBD"},
      {0xFFFF, Replace, "\xEF\xBF\xBF"},
      {0x10000, Replace, "\xF0\x90\x80\x80"},
      {0x1F600, ThreeBytes, "\xF0\x9F\x98\x80"},
      {0x10FFFF, Replace, "\xF4\x8F\xBF\xBF"},
      {0x110000, Replace, "\xEF\xBF\xBD"},  // beyond Unicode
      {0x110000, ThreeBytes, "\xEF\xBF\xBD"},
      {0x7FFFFFFF, Replace, "\xEF\xBF\xBD"},
      {0xFFFFFFFF, Replace, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::string out = "x";  // appended to, never replaced
    AppendUtf8(out, c.cp, c.surrogates);
    EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<uint32_t>(c.cp);
    if (c.surrogates == Replace) {
      EXPECT_EQ(Utf8Of(c.cp), c.bytes) << std::hex << static_cast<uint32_t>(c.cp);
    }
  }
}

TEST(Utf8Encoder, EveryCharacterReadsBackThroughTheDecoder) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp == 0xD800) cp = 0xE000;
    const std::string bytes = Utf8Of(cp);
    size_t pos = 0;
    char32_t back = 0;
    ASSERT_TRUE(NextUtf8CodePoint(bytes, pos, back)) << std::hex << static_cast<uint32_t>(cp);
    ASSERT_EQ(back, cp);
    ASSERT_EQ(pos, bytes.size());
  }
}

TEST(Utf8Encoder, JoinsUtf16PairsAndKeepsLoneSurrogates) {
  const struct {
    std::u16string units;
    std::string bytes;
  } cases[] = {
      {u"", ""},
      {u"Sj\u00F6kort \u20AC", "Sj\xC3\xB6kort \xE2\x82\xAC"},
      {std::u16string(1, u'\0'), std::string(1, '\0')},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},                      // a pair is its character's four-byte form
      {u"a\U00010000\U0010FFFFb", "a\xF0\x90\x80\x80\xF4\x8F\xBF\xBF" "b"},  // the first and the last pair
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xED\xB0\x80\xED\xA0\x80"},  // low then high: no pair
      {std::u16string(1, char16_t(0xDC00)) + u"a", std::string("\xED\xB0\x80") + 'a'},  // a lone low surrogate
      // The edges of the two halves: the last high and the first low make a pair; two lows, or a high before
      // what is no low, do not.
      {std::u16string{char16_t(0xDBFF), char16_t(0xDC00)}, "\xF4\x8F\xB0\x80"},
      {std::u16string{char16_t(0xD800), char16_t(0xDFFF)}, "\xF0\x90\x8F\xBF"},
      {std::u16string{char16_t(0xDC00), char16_t(0xDC00)}, "\xED\xB0\x80\xED\xB0\x80"},
      {std::u16string{char16_t(0xDC00), char16_t(0xDFFF)}, "\xED\xB0\x80\xED\xBF\xBF"},
      {std::u16string{char16_t(0xDBFF), char16_t(0xE000)}, "\xED\xAF\xBF\xEE\x80\x80"},
      {std::u16string{char16_t(0xD7FF), char16_t(0xDC00)}, "\xED\x9F\xBF\xED\xB0\x80"},
      {u"a" + std::u16string(1, char16_t(0xD83D)), "a\xED\xA0\xBD"},                    // a lone high one at the end
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.units), c.bytes) << c.bytes;
}

}  // namespace
}  // namespace utf8_test
}  // namespace tidewell
