#pragma once

#include <string>
#include <string_view>

namespace tidewell {

// Case-insensitive comparison of names the way the settings store and its platform stand-ins need it: ASCII
// letters fold, every other byte (UTF-8 included) compares exactly.
char LowerAscii(char c);
std::string LowerAscii(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);
// <0, 0, >0 like strcmp, after folding.
int CompareTextAscii(std::string_view a, std::string_view b);
bool StartsWithTextAscii(std::string_view text, std::string_view prefix);

// Strict-weak ordering for maps keyed by names compared without regard to case.
struct TLessTextAscii {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareTextAscii(a, b) < 0; }
};

}  // namespace tidewell
