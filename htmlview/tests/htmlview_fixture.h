#pragma once

// The viewer's tables for tests: built once per test program, as start-up does for the program.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "htmlview/htmlview_library.h"
#include "platform/utf8.h"

namespace tidewell::htmlview::test {

class HtmlViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitHtmlView(); }
};

inline std::vector<uint8_t> Bytes(std::string_view s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

inline std::vector<uint8_t> Utf16Le(std::u16string_view s) {
  std::vector<uint8_t> v;
  for (char16_t c : s) {
    v.push_back(static_cast<uint8_t>(c & 0xFF));
    v.push_back(static_cast<uint8_t>(c >> 8));
  }
  return v;
}

// UTF-16 text as UTF-8 for messages and comparisons.
inline std::string Utf8(std::u16string_view s) {
  return Utf16ToUtf8(s);
}

}  // namespace tidewell::htmlview::test
