#pragma once

// Black or white text, whichever reads better on a background: the rule the consoles' grid and the device list
// share. Plain colour arithmetic on TColor values (0x00BBGGRR), so the views' logic can use it without Qt.

#include "platform/color.h"

namespace tidewell {

// c <= 0 (black, or a system colour, whose top bit is set) gives white; pure white gives black; otherwise black
// when the background's darkness 1 - (0.299 R + 0.587 G + 0.114 B) / 255 is below one half, else white.
inline constexpr TColor ContrastTextColor(TColor c) {
  if (c <= 0) return clWhite;
  if (c == clWhite) return clBlack;
  const double darkness = 1.0 - (0.299 * GetRValue(c) + 0.587 * GetGValue(c) + 0.114 * GetBValue(c)) / 255.0;
  return darkness < 0.5 ? clBlack : clWhite;
}

}  // namespace tidewell
