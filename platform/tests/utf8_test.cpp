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

}  // namespace
}  // namespace utf8_test
}  // namespace tidewell
