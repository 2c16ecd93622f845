#pragma once

// The outlines of the glass button's face.

#include <memory>

#include "graphics/controls/gdip_button.h"
#include "graphics/gdiplus/static_gdiplus.h"
#include "platform/canvas.h"

namespace tidewell {

// The rounded outline of R and that of R shrunk by Width on every side, in one path: a ring.
std::unique_ptr<static_gdiplus::TGPGraphicsPath> CreateBorderRingPath(const TGPRectF& R, int Radius,
                                                                      TFillRoundingType RoundingType, int Width);
// The region of R above the downward curve of depth c ending at its bottom corners, with rounded top
// corners; empty for c = 0.
std::unique_ptr<static_gdiplus::TGPGraphicsPath> CreateUpperGlassPath(const CanvasRect& R, int r, int c);
// The region below that curve, reaching as far below R.Bottom as R is high, with rounded bottom corners;
// empty for c = 0.
std::unique_ptr<static_gdiplus::TGPGraphicsPath> CreateLowerGlassPath(const CanvasRect& R, int r, int c);

}  // namespace tidewell
