#pragma once

// What the smooth panel and the smooth label share when they paint a caption: the font of its letters and the
// brush they are filled with. Both captions follow one rule here, so that they look alike.

#include <memory>
#include <sstream>

#include "graphics/fill/gdip_fill.h"
#include "graphics/gdiplus/static_gdiplus.h"
#include "graphics/json/vg_classes.h"

namespace tidewell {

// The caption font as drawing and measuring use it: the family the font names (the drawing layer falls back to
// "Arial" when it does not know it), bold, italic and underline but not strike-out, the size in points.
inline std::unique_ptr<static_gdiplus::TGPFont> SmoothCaptionFont(const TFont& F) {
  return std::make_unique<static_gdiplus::TGPFont>(F.Name(), static_cast<static_gdiplus::Single>(F.Size()),
                                                   F.Style() & 7, static_gdiplus::UnitPoint);
}

// The brush of a caption's letters. A texture brush tiles Image, which it keeps for as long as it lives.
struct TSmoothCaptionBrush {
  std::unique_ptr<static_gdiplus::TGPBitmap> Image;
  std::unique_ptr<static_gdiplus::TGPBrush> Brush;
  bool IsTexture() const { return Image != nullptr; }
};

// The brush for a caption (the panel's or the label's: both have these properties) whose letters fill the box
// (x, y, w, h), by its gradient type. The start colour is ColorStart with OpacityStart; the end colour is
// ColorEnd with OpacityEnd, or the start colour when ColorEnd is clNone. Solid paints the start colour; vertical,
// horizontal and forward diagonal run from start at (x, y) to end at the bottom, the right or the far corner;
// backward diagonal from end at the bottom left to start at the top right; hatch draws HatchStyle in the start
// colour over the end colour; texture tiles the caption's picture. Radial, angle, path and none give no brush,
// nor does a texture without a picture: then no text is drawn.
template <class TCaption>
TSmoothCaptionBrush MakeSmoothCaptionBrush(TCaption& C, float x, float y, float w, float h) {
  namespace gp = static_gdiplus;
  const gp::ARGB start = gp::ColorToARGB(C.OpacityStart(), C.ColorStart());
  const gp::ARGB end = C.ColorEnd() == clNone ? start : gp::ColorToARGB(C.OpacityEnd(), C.ColorEnd());
  TSmoothCaptionBrush b;
  switch (C.GradientType()) {
    case gtSolid:
      b.Brush = std::make_unique<gp::TGPSolidBrush>(start);
      break;
    case gtVertical:
      b.Brush = std::make_unique<gp::TGPLinearGradientBrush>(gp::TGPPointF(x, y), gp::TGPPointF(x, y + h), start, end);
      break;
    case gtHorizontal:
      b.Brush = std::make_unique<gp::TGPLinearGradientBrush>(gp::TGPPointF(x, y), gp::TGPPointF(x + w, y), start, end);
      break;
    case gtForwardDiagonal:
      b.Brush =
          std::make_unique<gp::TGPLinearGradientBrush>(gp::TGPPointF(x, y), gp::TGPPointF(x + w, y + h), start, end);
      break;
    case gtBackwardDiagonal:
      b.Brush =
          std::make_unique<gp::TGPLinearGradientBrush>(gp::TGPPointF(x, y + h), gp::TGPPointF(x + w, y), end, start);
      break;
    case gtHatch:
      b.Brush = std::make_unique<gp::TGPHatchBrush>(C.GetHatchStyle(), start, end);
      break;
    case gtTexture:
      if (!C.Picture().Empty()) {
        // The picture's own bytes become the image the brush tiles.
        std::stringstream bytes;
        C.Picture().SaveToStream(bytes);
        b.Image = std::make_unique<gp::TGPBitmap>(&bytes);
        b.Brush = std::make_unique<gp::TGPTextureBrush>(b.Image.get(), gp::WrapModeTile);
      }
      break;
    default:
      break;
  }
  return b;
}

}  // namespace tidewell
