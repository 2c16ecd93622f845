/*
 * Paints a gradient fill in layers, each one covering the last: shadow, gradient, clipped
 * background picture, border, glow, focus outline, unclipped background picture, foreground
 * picture. Fill sets that order and hands the narrowed rectangle from the shadow step to the later
 * ones, then returns it. DrawGradientBackGround turns the fill's fields into a TGradientParams for
 * PaintGradient, while radial kinds go to FillRadialGradient instead. CreateRoundedPath supplies
 * the outlines that are filled, stroked and used as clips. Clips are set with replace and removed
 * with ResetClip, so a clip the caller had set on the surface does not survive a layer that uses
 * one.
 */
#include "graphics/fill/ui/gdip_fill_paint.h"

#include <cmath>

#include "graphics/drawing/vg_round.h"

namespace tidewell {

using namespace static_gdiplus;

namespace {

// The rectangle rounded to whole pixels (each of left, top, width and height to the nearest, halves to even).
CanvasRect RoundedTarget(const TGPRectF& r) {
  CanvasRect t;
  t.Left = RoundHalfEven(r.X);
  t.Top = RoundHalfEven(r.Y);
  // The far edges come from the rounded origin plus the rounded size, so the size does not depend
  // on the position: X 0.5 and Width 10.5 give Left 0 and Right 10, where rounding the sum would
  // give 11.
  t.Right = t.Left + RoundHalfEven(r.Width);
  t.Bottom = t.Top + RoundHalfEven(r.Height);
  return t;
}

// Shifts both edges of each axis, so the width and height stay as they were; the argument is a
// copy and the caller's rectangle is untouched.
CanvasRect Moved(CanvasRect t, int dx, int dy) {
  t.Left += dx;
  t.Right += dx;
  t.Top += dy;
  t.Bottom += dy;
  return t;
}

// The smoothing mode of a surface for the life of the object.
class TSmoothingScope {
 public:
  // The old mode is read in the initialiser list, before the body sets the new one. The surface
  // must not be null and must outlive this object.
  TSmoothingScope(TGPGraphics* g, std::int32_t mode) : FGraphics(g), FOld(g->GetSmoothingMode()) {
    g->SetSmoothingMode(mode);
  }
  ~TSmoothingScope() { FGraphics->SetSmoothingMode(FOld); }
  // A copy would put the old mode back a second time, possibly over a mode set in between.
  TSmoothingScope(const TSmoothingScope&) = delete;
  TSmoothingScope& operator=(const TSmoothingScope&) = delete;

 private:
  TGPGraphics* FGraphics;
  std::int32_t FOld;
};

}  // namespace

// Origin less one and size plus two: (0, 0, 40, 100) becomes (-1, -1, 42, 102). A linear gradient
// repeats beyond its rectangle, so the margin keeps the shape's edge pixels away from the point
// where the colours start over.
TGPRectF GrownByOne(const TGPRectF& r) {
  return {r.X - 1, r.Y - 1, r.Width + 2, r.Height + 2};
}

// The outline runs clockwise from the top left corner. Angles are in degrees, clockwise from the
// positive x axis, so an arc from 180 sweeping 90 goes from the left edge to the top edge. Nothing
// here limits Radius to the rectangle's size, and a rounding type outside the cases leaves the
// path empty.
std::unique_ptr<TGPGraphicsPath> CreateRoundedPath(const TGPRectF& R, int Radius, TFillRoundingType RoundingType) {
  auto path = std::make_unique<TGPGraphicsPath>(FillModeAlternate);
  const Single r = static_cast<Single>(Radius);
  // An arc takes the box of its whole ellipse, hence the diameter. For (1, 2, 30, 20) and radius
  // 5, right is 31 and bottom is 22, so the bottom right arc's box starts at (21, 12).
  const Single d = 2 * r;
  const Single x = R.X, y = R.Y, right = R.X + R.Width, bottom = R.Y + R.Height;
  TGPGraphicsPath& p = *path;
  switch (RoundingType) {
    case rtNone:
      p.AddLine(x, y, right, y);
      p.AddLine(right, y, right, bottom);
      p.AddLine(right, bottom, x, bottom);
      p.AddLine(x, bottom, x, y);
      break;
    case rtTop:
      p.AddArc(x, y, d, d, 180, 90);
      p.AddLine(x + r, y, right - r, y);
      p.AddArc(right - d, y, d, d, 270, 90);
      p.AddLine(right, y + r, right, bottom);
      p.AddLine(right, bottom, x, bottom);
      p.AddLine(x, bottom, x, y + r);
      break;
    case rtBottom:
      p.AddLine(x, y, right, y);
      p.AddLine(right, y, right, bottom - r);
      p.AddArc(right - d, bottom - d, d, d, 0, 90);
      p.AddLine(right - r, bottom, x + r, bottom);
      p.AddArc(x, bottom - d, d, d, 90, 90);
      p.AddLine(x, bottom - r, x, y);
      break;
    case rtBoth:
      p.AddArc(x, y, d, d, 180, 90);
      p.AddLine(x + r, y, right - r, y);
      p.AddArc(right - d, y, d, d, 270, 90);
      p.AddLine(right, y + r, right, bottom - r);
      p.AddArc(right - d, bottom - d, d, d, 0, 90);
      p.AddLine(right - r, bottom, x + r, bottom);
      p.AddArc(x, bottom - d, d, d, 90, 90);
      p.AddLine(x, bottom - r, x, y + r);
      break;
    case rtLeft:
      p.AddArc(x, y, d, d, 180, 90);
      p.AddLine(x + r, y, right - r, y);
      p.AddLine(right, y, right, bottom);
      p.AddLine(right - r, bottom, x + r, bottom);
      p.AddArc(x, bottom - d, d, d, 90, 90);
      p.AddLine(x, bottom - r, x, y + r);
      break;
    case rtRight:
      p.AddLine(x, y, right - r, y);
      p.AddArc(right - d, y, d, d, 270, 90);
      p.AddLine(right, y + r, right, bottom - r);
      p.AddArc(right - d, bottom - d, d, d, 0, 90);
      p.AddLine(right - r, bottom, x, bottom);
      p.AddLine(x, bottom - r, x, y + r);
      break;
  }
  // Closing makes a pen join the last corner to the first instead of ending there with two line
  // caps.
  p.CloseFigure();
  return path;
}

// The fill comes first and the outline after it, so the outline lies over the shape's edge.
// UsePath picks Path or Rect for both. Path and Picture are only borrowed and must live until the
// call returns.
void PaintGradient(TGradientParams& Params) {
  const TGradientParams p = Params;  // the painter works on its own copy
  TGPGraphics* g = p.Graphics;
  if (g == nullptr) return;
  const ARGB c1 = ColorToARGB(p.Opacity, p.Color);
  const ARGB c2 = ColorToARGB(p.OpacityTo, p.ColorTo);
  // The gradient spans the rectangle even when a path is filled, so a rounded shape gets the same
  // colours as a square one.
  const TGPRectF G = GrownByOne(p.Rect);
  auto fill = [&](TGPBrush* brush) {
    if (p.UsePath)
      g->FillPath(brush, p.Path);
    else
      g->FillRectangle(brush, p.Rect);
  };
  switch (p.Kind) {
    case gtSolid: {
      TGPSolidBrush brush(c1);
      fill(&brush);
      break;
    }
    case gtVertical:
    case gtHorizontal:
    case gtForwardDiagonal:
    case gtBackwardDiagonal: {
      // The case labels admit four kinds only, so the last branch can only be the backward
      // diagonal.
      const LinearGradientMode mode = p.Kind == gtVertical          ? LinearGradientModeVertical
                                      : p.Kind == gtHorizontal      ? LinearGradientModeHorizontal
                                      : p.Kind == gtForwardDiagonal ? LinearGradientModeForwardDiagonal
                                                                    : LinearGradientModeBackwardDiagonal;
      TGPLinearGradientBrush brush(G, c1, c2, mode);
      brush.SetGammaCorrection(true);
      fill(&brush);
      // The brush starts one pixel above the shape, so its first row is already under way: for a
      // height of 51 the row's middle lies at 1.5 / 53 of the gradient. The band lays the start
      // colour over that row, which marks the seam with the upper half.
      if (p.Mirror) {
        TGPSolidBrush band(c1);
        g->FillRectangle(&band, TGPRectF{p.Rect.X, p.Rect.Y, p.Rect.Width, 1});
      }
      break;
    }
    case gtAngle: {
      // The final true makes the angle scale with the rectangle's proportions instead of staying a
      // fixed slope.
      TGPLinearGradientBrush brush(G, c1, c2, static_cast<Single>(p.Angle), true);
      brush.SetGammaCorrection(true);
      fill(&brush);
      break;
    }
    case gtHatch: {
      // The start colour draws the hatch lines and the end colour the ground between them, each
      // with its own opacity.
      TGPHatchBrush brush(p.Hatch, c1, c2);
      fill(&brush);
      break;
    }
    case gtTexture:
      // The colours play no part here, and without a picture the body stays unpainted.
      if (p.Picture != nullptr) p.Picture->GDIPFillTiled(g, p.UsePath ? p.Path : nullptr, p.Rect);
      break;
    default:  // radial, path and none paint nothing here
      break;
  }
  // Only the colour decides whether there is an outline, not the width. It takes the start
  // colour's opacity.
  if (p.BorderColor != clNone) {
    TGPPen pen(ColorToARGB(p.Opacity, p.BorderColor), static_cast<Single>(p.BorderWidth));
    pen.SetDashStyle(p.BorderDashStyle);
    if (p.UsePath)
      g->DrawPath(&pen, p.Path);
    else
      g->DrawRectangle(&pen, p.Rect);
  }
}

// The ellipse does not reach the far corners, so the outline is first filled with the surround
// colour and the gradient is then laid over it, clipped to the outline. The colours swap roles:
// the upper form has Color around and ColorTo at the centre, the lower form ColorTo around and
// Color at the centre.
void FillRadialGradient(TGPGraphics* Graphics, const TGPRectF& R, TColor Color, TColor ColorTo, std::uint8_t Opacity,
                        std::uint8_t OpacityTo, bool Upper, int Radius, TFillRoundingType RoundingType) {
  auto outline = CreateRoundedPath(R, Radius, RoundingType);
  {
    TGPSolidBrush solid(Upper ? ColorToARGB(Opacity, Color) : ColorToARGB(OpacityTo, ColorTo));
    Graphics->FillPath(&solid, outline.get());
  }
  Graphics->SetClip(outline.get(), CombineModeReplace);
  TGPGraphicsPath ellipse;
  // The ellipse is one and a half times as high as R and sticks out past the bright edge. Upper,
  // (0, 0, 100, 60): ellipse (0, -30, 100, 90), ending at the bottom edge, with the centre at (50,
  // 0). Lower, (0, 59, 100, 61): ellipse (0, 59, 100, 91.5), starting at the top edge, with the
  // centre at (50, 120).
  if (Upper)
    ellipse.AddEllipse(R.X, R.Y - R.Height / 2, R.Width, R.Height * 1.5f);
  else
    ellipse.AddEllipse(R.X, R.Y, R.Width, R.Height * 1.5f);
  TGPPathGradientBrush brush(&ellipse);
  brush.SetCenterPoint(TGPPointF{R.X + R.Width / 2, Upper ? R.Y : R.Y + R.Height});
  ARGB surround = Upper ? ColorToARGB(Opacity, Color) : ColorToARGB(OpacityTo, ColorTo);
  brush.SetCenterColor(Upper ? ColorToARGB(OpacityTo, ColorTo) : ColorToARGB(Opacity, Color));
  std::int32_t count = 1;
  brush.SetSurroundColors(&surround, count);
  Graphics->FillRectangle(&brush, R);
  Graphics->ResetClip();
}

// Most positions only work out D, and the one GDIPDraw at the end paints it; ppTiled goes through
// PaintGradient and returns early. The size (w, h) is the size to place, which Fill may take from
// its own settings instead of the picture's pixels.
void DrawPictureAt(TGPGraphics* Graphics, bool AspectRatio, TPictureMode AspectMode, IGDIPFillPicture& Picture,
                   TFillPicturePosition Position, int w, int h, const CanvasRect& T, int x, int y) {
  if (Picture.Empty()) return;
  TGPRectF D{0, 0, static_cast<Single>(w), static_cast<Single>(h)};
  auto at = [&](int left, int top) {
    D.X = static_cast<Single>(left);
    D.Y = static_cast<Single>(top);
  };
  // Integer halves truncate toward zero, like the integer division they stand for.
  const int hCentre = T.Left + (T.Right - T.Left - w) / 2;
  // For T from 20 to 70 and h 20 this gives 20 + 30 / 2 = 35; for h 51 it gives 20 + (-1) / 2 =
  // 20.
  const int vCentre = T.Top + (T.Bottom - T.Top - h) / 2;
  switch (Position) {
    case ppTopLeft:
      at(T.Left, T.Top);
      break;
    case ppTopCenter:
      at(hCentre, T.Top);
      break;
    case ppTopRight:
      at(T.Right - w, T.Top);
      break;
    case ppBottomLeft:
      at(T.Left, T.Bottom - h);
      break;
    case ppBottomCenter:
      at(hCentre, T.Bottom - h);
      break;
    case ppBottomRight:
      at(T.Right - w, T.Bottom - h);
      break;
    case ppCenterLeft:
      at(T.Left, vCentre);
      break;
    case ppCenterCenter:
      at(hCentre, vCentre);
      break;
    case ppCenterRight:
      at(T.Right - w, vCentre);
      break;
    case ppCustom:
      at(x, y);
      break;
    case ppStretched: {
      const double tw = T.Width(), th = T.Height();
      double fw = tw, fh = th;
      if (AspectRatio) {
        // With T (10, 20) to (110, 70) and a 30 x 20 picture fitted to 75 x 50, the left edge is
        // 10 + 12.5 = 22.5, which rounds to the even 22.
        const TFitSize fit = FitPictureSize(tw, th, w, h, AspectMode);
        fw = fit.Width;
        fh = fit.Height;
      }
      D = TGPRectF{static_cast<Single>(RoundHalfEven(T.Left + (tw - fw) / 2)),
                   static_cast<Single>(RoundHalfEven(T.Top + (th - fh) / 2)), static_cast<Single>(RoundHalfEven(fw)),
                   static_cast<Single>(RoundHalfEven(fh))};
      break;
    }
    case ppTiled: {
      // No path is set, so the tiles cover all of T; w, h, x and y have no effect. The border
      // colour is cleared to keep PaintGradient from drawing an outline.
      TGradientParams params;
      params.Graphics = Graphics;
      params.Kind = gtTexture;
      params.Rect = TGPRectF{static_cast<Single>(T.Left), static_cast<Single>(T.Top), static_cast<Single>(T.Width()),
                             static_cast<Single>(T.Height())};
      params.Picture = &Picture;
      params.BorderColor = clNone;
      PaintGradient(params);
      return;
    }
  }
  Picture.GDIPDraw(Graphics, D);
}

// --- TGDIPFill ---

TGPRectF TGDIPFill::Fill(TGPGraphics* Graphics, TGPRectF R, std::uint8_t ABorderOpacity, std::uint8_t AOpacity,
                         std::uint8_t AOpacityTo, std::uint8_t AOpacityMirror, std::uint8_t AOpacityMirrorTo) {
  // r loses the shadow's strip, and all later layers use what is left. For (0, 0, 100, 40) and
  // offset 4 it becomes (0, 0, 96, 36) with stRightBottom, (4, 4, 92, 32) with stSurround and (0,
  // 0, 100, 36) otherwise.
  TGPRectF r = R;
  // An argument of 255 means "use the fill's own setting", so 128 overrides FBorderOpacity, but
  // full opacity cannot be forced from here.
  const std::uint8_t Ob = ABorderOpacity < 255 ? ABorderOpacity : FBorderOpacity;
  const std::uint8_t O = AOpacity < 255 ? AOpacity : FOpacity;
  const std::uint8_t Oto = AOpacityTo < 255 ? AOpacityTo : FOpacityTo;
  const std::uint8_t Om = AOpacityMirror < 255 ? AOpacityMirror : FOpacityMirror;
  const std::uint8_t Omto = AOpacityMirrorTo < 255 ? AOpacityMirrorTo : FOpacityMirrorTo;
  // Without a surface there is nothing to paint on (also for the one-pixel line).
  if (Graphics == nullptr) return r;

  // Only a size of exactly 1 counts. Such a fill gets no shadow, gradient or rounded border, and r
  // keeps its size, but the glow, focus and picture steps below still run.
  const bool line = r.Height == 1.0f || r.Width == 1.0f;
  if (line) {
    if (FBorderWidth > 0 && FBorderColor != clNone) {
      TGPPen pen(ColorToARGB(Ob, FBorderColor), static_cast<Single>(FBorderWidth));
      Graphics->DrawLine(&pen, r.X, r.Y, r.X + r.Width, r.Y + r.Height);
    }
  } else {
    // Shadow.
    const int s = FShadowOffset;
    // Without an offset or a shadow colour r is not reduced either.
    if (s > 0 && FShadowColor != clNone) {
      if (FShadowType == stRightBottom || FShadowType == stSurround) {
        auto outline = FShadowType == stSurround ? CreateRoundedPath(r, s, rtBoth)
                                                 : CreateRoundedPath(r, FRounding, FRoundingType);
        TGPPathGradientBrush brush(outline.get());
        brush.SetWrapMode(WrapModeClamp);
        const ARGB shadow = ColorToARGB(180, FShadowColor);
        // Position 0 is the outline and 1 the centre: the shadow rises from clear to alpha 180
        // within the first tenth and stays there. Black over white then gives 255 - 180 = 75.
        const ARGB colors[3] = {0x00000000, shadow, shadow};
        const Single positions[3] = {0.0f, 0.1f, 1.0f};
        brush.SetInterpolationColors(colors, positions, 3);
        Graphics->FillPath(&brush, outline.get());
        if (FShadowType == stSurround) {
          r.X += s;
          r.Y += s;
          r.Width -= 2 * s;
          r.Height -= 2 * s;
        } else {
          r.Width -= s;
          r.Height -= s;
        }
      } else {
        // The strip is twice the offset high, and its upper half ends up under the content: for
        // (0, 0, 100, 40) and offset 4 it covers rows 32 to 40, while r shrinks to 36. Opacity 0
        // around and 255 at the centre make it fade outwards.
        FillRadialGradient(Graphics, TGPRectF{r.X, r.Y + r.Height - 2 * s, r.Width, static_cast<Single>(2 * s)},
                           FShadowColor, FShadowColor, 0, 255, true, FRounding, rtBottom);
        r.Height -= s;
      }
    }

    // Main gradient, whole or split into an upper part and a mirrored lower part painted last.
    const bool split = FGradientType != gtHatch && FGradientType != gtTexture && FColorMirror != clNone;
    if (!split) {
      // PaintGradient paints nothing for gtRadial, so that kind is sent to its own painter. A
      // missing end colour is replaced by the start colour, which gives a single colour.
      if (FGradientType == gtRadial) {
        if (FColor != clNone)
          FillRadialGradient(Graphics, r, FColor, FColorTo != clNone ? FColorTo : FColor, O, Oto, true, FRounding,
                             FRoundingType);
      } else {
        DrawGradientBackGround(Graphics, r, false, O, Oto, Om, Omto);
      }
    } else {
      // The halves overlap by two pixels so that no gap shows at the seam. Height 100 gives U from
      // 0 to 51 and L from 49 to 100; L is painted last and wins in the overlap.
      const Single h = r.Height / 2;
      const TGPRectF U{r.X, r.Y, r.Width, r.Height - h + 1};
      const TGPRectF L{r.X, r.Y + h - 1, r.Width, r.Height - h + 1};
      if (FGradientType == gtRadial) {
        if (FColor != clNone)
          FillRadialGradient(Graphics, U, FColor, FColorTo != clNone ? FColorTo : FColor, O, Oto, true, FRounding,
                             rtTop);
      } else {
        DrawGradientBackGround(Graphics, U, false, O, Oto, Om, Omto);
      }
      if (FGradientMirrorType == gtRadial) {
        if (FColorMirror != clNone)
          FillRadialGradient(Graphics, L, FColorMirror, FColorMirrorTo != clNone ? FColorMirrorTo : FColorMirror, Om,
                             Omto, false, FRounding, rtBottom);
      } else {
        DrawGradientBackGround(Graphics, L, true, O, Oto, Om, Omto);
      }
    }

    // Background picture inside the fill, clipped to its outline.
    if (FBackGroundPictureMode == pmInsideFill && FGradientType == gtTexture && !FBackGroundPicture->Empty()) {
      const int w = FBackGroundPicture->PixelWidth(), hh = FBackGroundPicture->PixelHeight();
      CanvasRect t = RoundedTarget(r);
      // Left and Top are offsets from the anchor for the named positions but surface coordinates
      // for ppCustom, where DrawPictureAt takes them directly.
      if (FBackGroundPicturePosition != ppCustom) t = Moved(t, FBackGroundPictureLeft, FBackGroundPictureTop);
      auto outline = CreateRoundedPath(r, FRounding, FRoundingType);
      Graphics->SetClip(outline.get(), CombineModeReplace);
      DrawPictureAt(Graphics, FBackGroundPictureAspectRatio, FBackGroundPictureAspectMode, *FBackGroundPicture,
                    FBackGroundPicturePosition, w, hh, t, FBackGroundPictureLeft, FBackGroundPictureTop);
      // The clip has to go before the border is drawn, or it would cut off the half of the pen
      // that lies outside the outline.
      Graphics->ResetClip();
    }

    // Border.
    if (FBorderWidth > 0 && FBorderColor != clNone) {
      // One outline goes around the whole of r, after both halves, so no border line appears at
      // the seam.
      auto outline = CreateRoundedPath(r, FRounding, FRoundingType);
      TGPPen pen(ColorToARGB(Ob, FBorderColor), static_cast<Single>(FBorderWidth));
      Graphics->DrawPath(&pen, outline.get());
    }
  }

  DrawGlow(Graphics, r);

  // Focus outline.
  const Single b = static_cast<Single>(FBorderWidth);
  // Stored even when there is no focus to show. The border width counts even if the border has no
  // colour: width 3 turns (0, 0, 100, 60) into (3, 3, 94, 54).
  FFocusRect = TGPRectF{r.X + b, r.Y + b, r.Width - 2 * b, r.Height - 2 * b};
  if (FFocus) {
    auto outline = CreateRoundedPath(FFocusRect, FRounding - FBorderWidth, FRoundingType);
    TGPPen pen(ColorToARGB(O, FFocusColor), 1);
    pen.SetDashStyle(DashStyleDot);
    // Without smoothing the one-pixel dots are fully on or off. The surface's mode comes back when
    // this block ends, before the pictures are drawn.
    TSmoothingScope plain(Graphics, SmoothingMode::Default);
    Graphics->DrawPath(&pen, outline.get());
  }

  // Background picture outside the fill (not clipped).
  if (FBackGroundPictureMode == pmOutsideFill && FGradientType == gtTexture && !FBackGroundPicture->Empty()) {
    const int w = FBackGroundPicture->PixelWidth(), hh = FBackGroundPicture->PixelHeight();
    CanvasRect t = RoundedTarget(r);
    if (FBackGroundPicturePosition != ppCustom) t = Moved(t, FBackGroundPictureLeft, FBackGroundPictureTop);
    DrawPictureAt(Graphics, FBackGroundPictureAspectRatio, FBackGroundPictureAspectMode, *FBackGroundPicture,
                  FBackGroundPicturePosition, w, hh, t, FBackGroundPictureLeft, FBackGroundPictureTop);
  }

  // Foreground picture.
  if (!FPicture->Empty()) {
    int w = FPicture->PixelWidth(), hh = FPicture->PixelHeight();
    if (FPictureSize == psCustom) {
      w = FPictureWidth;
      hh = FPictureHeight;
    }
    CanvasRect t = RoundedTarget(r);
    // For r (0, 0, 96, 36), offsets (2, 3) and a 20 x 10 picture at the bottom right, the target
    // ends at (98, 39) and the picture lands at (78, 29).
    if (FPicturePosition != ppCustom) t = Moved(t, FPictureLeft, FPictureTop);
    DrawPictureAt(Graphics, FPictureAspectRatio, FPictureAspectMode, *FPicture, FPicturePosition, w, hh, t,
                  FPictureLeft, FPictureTop);
  }
  return r;
}

// Mirror selects the colours, kind, hatch and opacities of the lower half; the angle and the
// picture are shared. Opacities are used as given, since Fill has already replaced the 255
// defaults.
void TGDIPFill::DrawGradientBackGround(TGPGraphics* Graphics, const TGPRectF& R, bool Mirror, std::uint8_t oc,
                                       std::uint8_t octo, std::uint8_t ocmr, std::uint8_t ocmrto) {
  TGradientParams p;
  p.Graphics = Graphics;
  p.Rect = R;
  TVgGradientType kind;
  if (!Mirror) {
    p.Color = FColor;
    p.ColorTo = FColorTo;
    kind = FGradientType;
    p.Hatch = FHatchStyle;
    p.Opacity = oc;
    p.OpacityTo = octo;
  } else {
    p.Color = FColorMirror;
    p.ColorTo = FColorMirrorTo;
    kind = FGradientMirrorType;
    p.Hatch = FHatchStyleMirror;
    p.Opacity = ocmr;
    p.OpacityTo = ocmrto;
  }
  // The colours overrule the kind: no start colour paints nothing, and no end colour paints solid.
  // This holds for hatch and texture too, so tiles appear only when both colours are set.
  if (p.Color == clNone)
    kind = gtNone;
  else if (p.ColorTo == clNone)
    kind = gtSolid;
  p.Kind = kind;
  p.Angle = FAngle;
  // Only a tiled picture is passed on as texture. For other positions the texture kind paints
  // nothing here, and Fill places the picture itself.
  p.Picture = FBackGroundPicturePosition == ppTiled ? FBackGroundPicture.get() : nullptr;
  p.BorderColor = clNone;
  p.BorderWidth = 0;
  p.BorderDashStyle = DashStyleSolid;
  p.Mirror = Mirror;
  if (FRounding != 0) {
    TFillRoundingType rt = FRoundingType;
    // With a mirror colour the seam should stay straight, so rtBoth becomes rtTop above and
    // rtBottom below, while rtBottom above and rtTop below become rtNone.
    if (FColorMirror != clNone) {
      if (!Mirror) {
        if (rt == rtBoth)
          rt = rtTop;
        else if (rt == rtBottom)
          rt = rtNone;
      } else {
        if (rt == rtBoth)
          rt = rtBottom;
        else if (rt == rtTop)
          rt = rtNone;
      }
    }
    auto path = CreateRoundedPath(R, FRounding, rt);
    // p.Path only borrows the outline, so path must stay in scope until PaintGradient returns.
    p.Path = path.get();
    p.UsePath = true;
    TSmoothingScope smooth(Graphics, SmoothingMode::AntiAlias);
    PaintGradient(p);
  } else {
    PaintGradient(p);
  }
}

void TGDIPFill::DrawGlow(TGPGraphics* Graphics, const TGPRectF& R) {
  // DrawGlow can also be called on its own, so it checks the surface itself.
  if (FGlow == gmNone || Graphics == nullptr) return;
  TGPRegion clip(R);
  Graphics->SetClip(&clip, CombineModeReplace);
  // The glow sits one pixel inside R: (0, 0, 100, 60) gives (1, 1, 98, 58).
  const TGPRectF g{R.X + 1, R.Y + 1, R.Width - 2, R.Height - 2};
  if (FGlow == gmGradient || FGlow == gmRadialGradient) {
    {
      auto outline = CreateRoundedPath(g, FRounding, FRoundingType);
      TGPPen pen(ColorToARGB(200, FGlowGradientColor), 1);
      Graphics->DrawPath(&pen, outline.get());
    }
    // A band is a rectangle with a 5-pixel triangle at either end, full height on the inside and
    // tapering to the outer corner. One brush serves all three pieces, so their shades line up.
    auto band = [&](const TGPRectF& B, ARGB top, ARGB bottom, Single edgeY, Single innerY) {
      TGPLinearGradientBrush brush(GrownByOne(B), top, bottom, LinearGradientModeVertical);
      const TGPPointF left[3] = {{g.X, edgeY}, {g.X + 5, edgeY}, {g.X + 5, innerY}};
      const TGPPointF right[3] = {{g.X + g.Width, edgeY}, {g.X + g.Width - 5, edgeY}, {g.X + g.Width - 5, innerY}};
      Graphics->FillPolygon(&brush, left, 3);
      Graphics->FillPolygon(&brush, right, 3);
      Graphics->FillRectangle(&brush, B);
    };
    // The alpha is strongest at the outer edges: the top band falls from 175 to 0 over 4 pixels,
    // the bottom one rises from 0 to 220 over 7.
    band(TGPRectF{g.X + 5, g.Y, g.Width - 10, 4}, ColorToARGB(175, FGlowGradientColor),
         ColorToARGB(0, FGlowGradientColor), g.Y, g.Y + 4);
    const Single bottom = g.Y + g.Height;
    band(TGPRectF{g.X + 5, g.Y + g.Height - 7, g.Width - 10, 7}, ColorToARGB(0, FGlowGradientColor),
         ColorToARGB(220, FGlowGradientColor), bottom, bottom - 7);
  }
  if (FGlow == gmRadial || FGlow == gmRadialGradient) {
    // For g (1, 1, 98, 58) the ellipse is (11, -28, 78, 174). Its centre (50, 59) is the middle of
    // g's bottom edge, so the glow is strongest there, and the clip cuts off what lies outside R.
    const TGPRectF E{g.X + 10, g.Y - g.Height / 2, g.Width - 20, g.Height * 3};
    TGPGraphicsPath ellipse;
    ellipse.AddEllipse(E);
    TGPPathGradientBrush brush(&ellipse);
    brush.SetCenterPoint(TGPPointF{E.X + E.Width / 2, E.Y + E.Height / 2});
    brush.SetCenterColor(ColorToARGB(150, FGlowRadialColor));
    ARGB surround = ColorToARGB(0, FColor);
    std::int32_t count = 1;
    brush.SetSurroundColors(&surround, count);
    Graphics->FillEllipse(&brush, E);
  }
  Graphics->ResetClip();
}

}  // namespace tidewell
