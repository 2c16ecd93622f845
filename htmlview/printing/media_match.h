#pragma once

// Which media queries apply to a viewer: it presents itself as a screen of its own window size, so print-only
// rules never apply (printing uses the rules chosen this way too).

#include "htmlview/css/css_keywords.h"

namespace tidewell::htmlview {

// What the viewer knows about itself when a query is matched.
struct TMediaEnvironment {
  int Width = 0;  // the viewer window, pixels
  int Height = 0;
  int ScreenWidth = 0;  // the device, pixels
  int ScreenHeight = 0;
  int ColorDepth = 24;  // bits per pixel of the screen (an alpha byte included)
  int PixelsPerInch = 96;
  int FontSize = 16;  // the viewer's default font size in pixels (em for lengths); its absolute value is used
};

// True when the query matches the environment.
bool MatchMediaQuery(const TMediaEnvironment& env, const ThtMediaQuery& query);

}  // namespace tidewell::htmlview
