/*
 * Pins the conversions between UTF-8, ISO-8859-1 and UTF-16LE by feeding them literal byte
 * strings. Round trips cover text both sides can carry. Tables of malformed or unrepresentable
 * input then fix how each function reacts: the Try form returns false, the replacing form and the
 * UTF-16 pair substitute a character, and the validity check only reports.
 */
#include "foundation/text_encoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace tidewell {
namespace {

TEST(TextEncoding, Latin1BothWays) {
  std::string all;
  // Starting at 0 puts a NUL byte first, so the round trip also needs lengths rather than
  // terminators to bound the data.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const std::string utf8 = Latin1ToUtf8(all);
  EXPECT_EQ(utf8.substr(0x41, 1), "A");
  EXPECT_NE(utf8.find("\xC3\xA4"), std::string::npos);  // 0xE4
  std::string back;
  ASSERT_TRUE(TryUtf8ToLatin1(utf8, back));
  EXPECT_EQ(back, all);

  struct Case {
    const char* utf8;
    bool ok;
  };
  // The euro sign is well formed but U+20AC lies above 0xFF; the other failures are malformed
  // UTF-8.
  for (const Case& c : {Case{"plain", true}, Case{"\xE2\x82\xAC", false}, Case{"\xC3", false}, Case{"\xC0\x81", false},
                        Case{"\xFF", false}, Case{"\xED\xA0\x80", false}})
    EXPECT_EQ(TryUtf8ToLatin1(c.utf8, back), c.ok) << c.utf8;
}

TEST(TextEncoding, Latin1ForASingleByteLineReplacesWhatItCannotCarry) {
  struct Case {
    const char* utf8;
    const char* latin1;
  };
  // A well-formed character outside Latin-1 costs one '?' whatever its length, while the surrogate
  // bytes ED A0 80 cost three.
  const Case cases[] = {
      {"5\xC2\xB0 caf\xC3\xA9", "5\xB0 caf\xE9"},
      {"\xE2\x82\xAC", "?"},        // euro sign
      {"\xF0\x9F\x98\x80!", "?!"},  // emoji
      {"a\xC3", "a?"},              // cut sequence
      {"\xC3(b", "?(b"},            // lead byte without continuation
      {"\xC1\x81", "??"},           // overlong 'A': each byte
      {"\xED\xA0\x80", "???"},      // surrogate
      {"\x80", "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToLatin1Replacing(c.utf8), c.latin1) << c.utf8;
  EXPECT_EQ(Utf8ToLatin1Replacing("\xE2\x82\xAC", '_'), "_");
}

TEST(TextEncoding, Utf8Validity) {
  struct Case {
    std::string in;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},
      {"K\xC3\xB6li \xE2\x82\xAC \xF0\x9F\x9A\xA2", true},
      {"a\xFF" "b", false},         // never UTF-8
      {"\xB0", false},              // ISO-8859-1 degree sign
      {"\xC3", false},              // cut sequence
      {"\xC0\xAF", false},          // overlong '/'
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.in), c.valid) << c.in;
}

TEST(TextEncoding, Utf16LittleEndianBothWays) {
  const std::string text = "A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";  // A, a-umlaut, euro, an emoji
  const std::string utf16 = Utf8ToUtf16LE(text);
  // The explicit length 10 keeps the embedded zero bytes. U+1F600 becomes the pair D83D DE00, each
  // unit low byte first.
  EXPECT_EQ(utf16, std::string("A\0\xE4\0\xAC\x20\x3D\xD8\x00\xDE", 10));
  std::string back;
  AppendUtf16LEAsUtf8(back, std::span(reinterpret_cast<const uint8_t*>(utf16.data()), utf16.size()));
  EXPECT_EQ(back, text);
  // Invalid UTF-8 becomes the replacement character; the rest survives.
  EXPECT_EQ(Utf8ToUtf16LE("a\xFF"
                          "b"),
            std::string("a\0\xFD\xFF"
                        "b\0",
                        6));
  // DC00 with no high surrogate before it becomes U+FFFD, and decoding resumes at the next unit.
  const std::vector<uint8_t> loneLow{0x00, 0xDC, 0x41, 0x00};
  // The conversion appends, so the earlier result has to go first.
  back.clear();
  AppendUtf16LEAsUtf8(back, loneLow);
  EXPECT_EQ(back,
            "\xEF\xBF\xBD"
            "A");
}

}  // namespace
}  // namespace tidewell
