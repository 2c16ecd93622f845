#pragma once

#include <cstdint>

namespace tidewell {

// The colour keywords of style sheets with their web values: the basic sixteen first, then the extended
// names, the "grey" spellings, and last "rebeccapurple" (a later addition that older colour lists lack).
// One table for every layer that reads colour names, so the values cannot drift apart.
struct TCssColorName {
  const char* Name;  // lower case ASCII
  uint32_t Rgb;      // 0xRRGGBB as written in style sheets
};
inline constexpr int kCssColorNameCount = 148;
extern const TCssColorName kCssColorNames[kCssColorNameCount];

}  // namespace tidewell
