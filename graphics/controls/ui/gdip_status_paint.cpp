/*
 * Sizes and paints a status badge: a rounded fill with a centred caption and an optional gloss.
 * CalculateSize stores the size that fits the caption and picture in FWidth and FHeight; Draw with
 * AutoSize reads them without computing them, so CalculateSize has to run first and again after
 * the caption, font or scale changes. Both measure the caption through MeasureCaption.
 */
#include <cmath>
#include <memory>

#include "graphics/controls/gdip_status.h"
#include "graphics/controls/vg_font.h"
#include "graphics/gdiplus/static_gdiplus.h"

namespace tidewell {

using namespace static_gdiplus;

namespace {
// The badge's font: the font's name, its bold, italic and underline (never strike-out), the size times the scale.
CanvasFont BadgeFont(const TFont& AFont, float ADPIScale) {
  CanvasFont font = ToCanvasFont(AFont);
  font.Style &= FontStyle::Bold | FontStyle::Italic | FontStyle::Underline;
  font.Size *= ADPIScale;
  return font;
}
}  // namespace

TGPSizeF TGDIPStatus::MeasureCaption(TGPGraphics* g, const std::string& Caption, float ADPIScale) {
  const CanvasFont font = BadgeFont(FFont, ADPIScale);
  std::unique_ptr<TGPFont> gpFont(g->MakeFont(font));
  TGPStringFormat format;
  TGPRectF box;
  // The layout box is far larger than a badge caption, so the text is measured without wrapping.
  g->MeasureString(Caption, -1, gpFont.get(), TGPRectF{0, 0, 10000, 10000}, &format, box);
  return {box.Width, box.Height};
}

void TGDIPStatus::CalculateSize(TGPGraphics* g, const std::string& Caption, float ADPIScale) {
  if (g == nullptr) return;
  if (!Caption.empty()) {
    const TGPSizeF t = MeasureCaption(g, Caption, ADPIScale);
    // Converting NaN to int is undefined, so a NaN measure leaves just the padding of 4.
    FHeight = std::isnan(t.Height) ? 4 : static_cast<int>(std::nearbyint(t.Height + 4));
    const int w = std::isnan(t.Width) ? 4 : static_cast<int>(std::nearbyint(t.Width + 4));
    // The badge is never narrower than high, before spacing: a text of 7.2 by 15.6 gives 11 and
    // 20, so with a spacing of 3 the width is 26.
    FWidth = std::max(FHeight, w) + 2 * FSpacing;
  }
  const IGDIPFillPicture& pic = FFill.Picture();
  if (!pic.Empty()) {
    const int pw = FFill.PictureSize() == psCustom ? FFill.PictureWidth() : pic.PixelWidth();
    const int ph = FFill.PictureSize() == psCustom ? FFill.PictureHeight() : pic.PixelHeight();
    FWidth = std::max(FWidth, pw);
    FHeight = std::max(FHeight, ph);
  }
}

void TGDIPStatus::Draw(TGPGraphics* g, int x, int y, int Width, int Height, bool AutoSize, const std::string& Caption,
                       float ADPIScale) {
  if (g == nullptr) return;
  const int w = AutoSize ? FWidth : Width;
  const int h = AutoSize ? FHeight : Height;
  const TGPSizeF t = MeasureCaption(g, Caption, ADPIScale);

  FFill.BeginUpdate();
  const float b = FFill.BorderColor() != clNone ? FFill.BorderWidth() / 2.0f : 0.0f;
  const TGPRectF B{float(x), float(y), w - 2 * b, h - 2 * b};
  // Half the height as radius makes the ends semicircles; it is stored in FFill, where the gloss
  // reads it again.
  FFill.SetRounding(static_cast<int>(std::nearbyint(B.Height / 2)));
  FFill.Fill(g, B);
  FFill.EndUpdate();

  const CanvasFont font = BadgeFont(FFont, ADPIScale);
  std::unique_ptr<TGPFont> gpFont(g->MakeFont(font));
  TGPStringFormat format;
  TGPSolidBrush ink(ColorToARGB(255, font.Color));
  // The spacing cancels out, so the caption is centred in the full width; one that is too wide
  // overhangs both sides equally.
  const TGPPointF at{x + FSpacing + (w - 2 * FSpacing - t.Width) / 2, y + (h - t.Height) / 2};
  g->DrawString(Caption, -1, gpFont.get(), at, &format, &ink);

  // The gloss covers the upper half and is drawn last, so it also lightens the caption.
  if (FGlow) {
    TGDIPFill gloss;
    gloss.SetColor(0xFFFFFF);
    gloss.SetColorTo(0xFFFFFF);
    gloss.SetGradientType(gtVertical);
    gloss.SetOpacity(170);
    gloss.SetOpacityTo(30);
    gloss.SetRoundingType(rtTop);
    gloss.SetRounding(FFill.Rounding());
    gloss.Fill(g, TGPRectF{B.X, B.Y, B.Width, B.Height / 2});
  }
}

}  // namespace tidewell
