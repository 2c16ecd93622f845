/*
 * Paints a progress bar in layers, later ones covering earlier ones: background, filled part with
 * its shadows, shadows of the whole inside, value text, gloss. Draw picks the layers that apply.
 * The fill and the text both ask CalculateProgressRectangle where the filled part ends, so the
 * text can be placed in it and change font as the fill passes. What was written is kept in
 * FLastValue.
 */
#include <memory>

#include "graphics/controls/gdip_progress.h"
#include "graphics/controls/vg_font.h"
#include "graphics/fill/ui/gdip_fill_paint.h"
#include "graphics/gdiplus/static_gdiplus.h"

namespace tidewell {

using namespace static_gdiplus;

namespace {

void Band(TGPGraphics* g, const TGPRectF& band, ARGB from, ARGB to, LinearGradientMode mode) {
  // The brush covers a slightly larger rectangle than the one filled, because a linear gradient
  // repeats beyond its own bounds and an edge pixel could otherwise take the colour of the
  // opposite end.
  TGPLinearGradientBrush brush(GrownByOne(band), from, to, mode);
  g->FillRectangle(&brush, band);
}

}  // namespace

void TGDIPProgress::DrawShadows(TGPGraphics* g, const TGPRectF& R, TGDIPProgressDirection Direction) {
  if (!FShadows) return;
  const ARGB dark = MakeARGB(30, 0, 0, 0), clear = MakeARGB(0, 0, 0, 0);
  // The strips are 10 units deep whatever the size of R, and lie only at the two ends along
  // Direction.
  if (Direction == pbdHorizontal) {
    Band(g, TGPRectF{R.X, R.Y, 10, R.Height}, dark, clear, LinearGradientModeHorizontal);
    Band(g, TGPRectF{R.X + R.Width - 10, R.Y, 10, R.Height}, clear, dark, LinearGradientModeHorizontal);
  } else {
    Band(g, TGPRectF{R.X, R.Y, R.Width, 10}, dark, clear, LinearGradientModeVertical);
    Band(g, TGPRectF{R.X, R.Y + R.Height - 10, R.Width, 10}, clear, dark, LinearGradientModeVertical);
  }
}

void TGDIPProgress::DrawOverlays(TGPGraphics* g, const CanvasRect& R, TGDIPProgressDirection Direction) {
  const CanvasRect I = GetInsideRect(R);
  const float w = float(I.Right - I.Left), h = float(I.Bottom - I.Top);
  const ARGB white180 = MakeARGB(180, 255, 255, 255), white0 = MakeARGB(0, 255, 255, 255),
             white255 = MakeARGB(255, 255, 255, 255);
  // With an inside height of 50, the upper strip covers 0 to 20 and fades out downwards, and the
  // lower one covers 40 to 50 and grows to opaque white.
  if (Direction == pbdHorizontal) {
    Band(g, TGPRectF{float(I.Left), float(I.Top), w, h / 2.5f}, white180, white0, LinearGradientModeVertical);
    Band(g, TGPRectF{float(I.Left), float(I.Bottom) - h / 5, w, h / 5}, white0, white255, LinearGradientModeVertical);
  } else {
    Band(g, TGPRectF{float(I.Left), float(I.Top), w / 2.5f, h}, white180, white0, LinearGradientModeHorizontal);
    Band(g, TGPRectF{float(I.Right) - w / 5, float(I.Top), w / 5, h}, white0, white255, LinearGradientModeHorizontal);
  }
}

void TGDIPProgress::DrawValue(TGPGraphics* g, const CanvasRect& r, double min, double max, double position,
                              TGDIPProgressDirection Direction, float ADPIScale) {
  std::string text = ValueText(min, max, position);
  // Both hooks run before measuring, so a text they replace is placed by its own size; OnDrawValue
  // sees what OwnerDrawValue left.
  if (OwnerDrawValue) OwnerDrawValue(this, FValueFormat, text);
  if (OnDrawValue) OnDrawValue(this, FValueFormat, text);

  TFont work;
  work.Assign(FFont);
  ScaleFontHeight(work, ADPIScale);
  const TGPRectF I = GetInsideRectF(r);
  TGPRectF box;
  {
    // Measured without strike-out, drawn with the font's every style bit.
    CanvasFont measured = ToCanvasFont(work);
    measured.Style &= FontStyle::Bold | FontStyle::Italic | FontStyle::Underline;
    std::unique_ptr<TGPFont> font(g->MakeFont(measured));
    TGPStringFormat format;
    g->MeasureString(text, -1, font.get(), I, &format, box);
  }
  const float tw = box.Width, th = box.Height;
  const TGPRectF P = CalculateProgressRectangle(r, min, max, position, Direction);
  float x = 0, y = 0;
  bool progressFont = false;
  if (Direction == pbdHorizontal) {
    y = (I.Height - th) / 2;
    switch (FValuePosition) {
      case vpProgressCenter:
        // A text wider than the fill starts at the inside edge instead of sticking out before it:
        // with I.X 2 and a text of 40, a fill of 100 gives 32, a fill of 30 gives 2.
        x = tw > P.Width ? I.X : I.X + (P.Width - tw) / 2;
        break;
      case vpProgressRight:
        x = tw > P.Width ? I.X : I.X + (P.Width - tw);
        break;
      case vpCenter:
        x = r.Left + (I.Width - tw) / 2;
        break;
      case vpLeft:
        x = I.X;
        break;
      case vpRight:
        x = r.Left + I.Width - tw;
        break;
      case vpCustom:
        x = float(r.Left + FValuePositionLeft);
        y = float(FValuePositionTop);
        break;
    }
    // The font changes once the fill passes the middle of the text: a text of 30 at 40 has its
    // middle at 55, so a fill ending at 60 selects FProgressFont.
    progressFont = P.X + P.Width > x + tw / 2;
  } else {
    x = (I.Width - tw) / 2;
    switch (FValuePosition) {
      case vpProgressCenter:
        y = th > P.Height ? I.Y : I.Y + (P.Height - th) / 2;
        break;
      case vpProgressRight:
        y = th > P.Height ? I.Y : I.Y + (P.Height - th);
        break;
      case vpCenter:
        y = r.Top + (I.Height - th) / 2;
        break;
      case vpLeft:
        y = I.Y;
        break;
      case vpRight:
        y = r.Top + I.Height - th;
        break;
      case vpCustom:
        y = float(r.Top + FValuePositionTop);
        x = float(FValuePositionLeft);
        break;
    }
    progressFont = P.Y + P.Height > y + th / 2;
  }
  work.Assign(progressFont ? FProgressFont : FFont);
  // Assign brought back the unscaled size, so the scale has to be applied again.
  ScaleFontHeight(work, ADPIScale);
  // Along Direction the coordinate already includes the bar's origin; across it the value is still
  // relative, so r.Top or r.Left is added here.
  const TGPPointF at = Direction == pbdHorizontal ? TGPPointF{x, float(r.Top) + y} : TGPPointF{float(r.Left) + x, y};
  std::unique_ptr<TGPFont> font(g->MakeFont(ToCanvasFont(work)));
  TGPStringFormat format;
  TGPSolidBrush ink(ColorToARGB(255, static_cast<TColor>(work.Color())));
  g->DrawString(text, -1, font.get(), at, &format, &ink);
  FLastValue = {text, at.X, at.Y, tw, th, progressFont};
}

void TGDIPProgress::Draw(TGPGraphics* g, const CanvasRect& r, double min, double max, double position,
                         TGDIPProgressDirection Direction, float ADPIScale) {
  if (g == nullptr) return;
  const float width = float(r.Right - r.Left), height = float(r.Bottom - r.Top);
  const bool border = FBackGroundFill.BorderWidth() != 0 && FBackGroundFill.BorderColor() != clNone;
  // For a bar of 100 by 20 at the origin this is 99 by 19 with a border, leaving room for the far
  // outline, and 101 by 21 from (-1, -1) without one, ending on the same far edge as the bar.
  const TGPRectF back = border ? TGPRectF{float(r.Left), float(r.Top), width - 1, height - 1}
                               : TGPRectF{float(r.Left) - 1, float(r.Top) - 1, width + 1, height + 1};
  if (!FTransparent) FBackGroundFill.Fill(g, back);
  if (position > min) {
    const TGPRectF part = CalculateProgressRectangle(r, min, max, position, Direction);
    FProgressFill.Fill(g, part);
    const float length = Direction == pbdHorizontal ? part.Width : part.Height;
    // The strips have a fixed depth, so a fill of no length would still show them.
    if (length > 0) DrawShadows(g, part, Direction);
  }
  if (!FTransparent) DrawShadows(g, GetInsideRectF(r), Direction);
  if (FValueVisible) DrawValue(g, r, min, max, position, Direction, ADPIScale);
  if (!FTransparent && FOverlays) DrawOverlays(g, r, Direction);
}

}  // namespace tidewell
