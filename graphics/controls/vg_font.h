#pragma once

// A framework font handed to the drawing layer.

#include "graphics/drawing/vg_round.h"
#include "graphics/json/vg_classes.h"
#include "platform/canvas.h"

namespace tidewell {

// Name, point size (of the font's integer size), style bits and colour.
inline CanvasFont ToCanvasFont(const TFont& AFont) {
  CanvasFont f;
  f.Name = AFont.Name();
  f.Size = AFont.Size();
  f.Style = AFont.Style();
  f.Color = static_cast<TColor>(AFont.Color());
  return f;
}

// A copy of the font with its pixel height multiplied by the scale (rounded half to even).
inline void ScaleFontHeight(TFont& AFont, double AScale) {
  AFont.SetHeight(RoundHalfEven(AFont.Height() * AScale));
}

}  // namespace tidewell
