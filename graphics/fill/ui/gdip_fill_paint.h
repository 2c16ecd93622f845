#pragma once

// The free painters of the gradient fill, shared with the fill-drawn elements of the smooth controls: the
// rounded outline, the gradient painter, the radial fill and the picture placement.

#include <memory>

#include "graphics/fill/gdip_fill.h"
#include "graphics/gdiplus/static_gdiplus.h"
#include "platform/canvas.h"

namespace tidewell {

// The rectangle grown by one pixel on every side (where a gradient brush spans the shape it fills).
TGPRectF GrownByOne(const TGPRectF& r);

// A closed path (alternate fill) around the rectangle whose corners named by the rounding type are quarter
// circles of the radius.
std::unique_ptr<static_gdiplus::TGPGraphicsPath> CreateRoundedPath(const TGPRectF& R, int Radius,
                                                                   TFillRoundingType RoundingType);

// Paints the kind of gradient the parameters name into their path or rectangle, and their outline.
void PaintGradient(TGradientParams& Params);

// The radial fill of a rounded rectangle: the upper variant brightens towards the top edge's middle, the
// lower one towards the bottom edge's middle.
void FillRadialGradient(static_gdiplus::TGPGraphics* Graphics, const TGPRectF& R, TColor Color, TColor ColorTo,
                        std::uint8_t Opacity, std::uint8_t OpacityTo, bool Upper, int Radius,
                        TFillRoundingType RoundingType);

// Places a picture of size (w, h) in the target rectangle T (already moved by the position's offsets) by the
// position; ppCustom puts it at (x, y) on the surface.
void DrawPictureAt(static_gdiplus::TGPGraphics* Graphics, bool AspectRatio, TPictureMode AspectMode,
                   IGDIPFillPicture& Picture, TFillPicturePosition Position, int w, int h, const CanvasRect& T, int x,
                   int y);

}  // namespace tidewell
