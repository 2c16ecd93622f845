/*
 * Paints the button in numbered steps, with helpers that build the outlines of the two glass
 * halves and the bevel ring. Picture size, effective layout and face colour are settled first; the
 * shadow then shrinks Width and Height for the steps after it. The caption is measured before the
 * picture is placed, because a picture beside, above or below the text is positioned from the
 * text's origin, and the text rectangle is then fitted around the picture. FLastDrawn records the
 * results along the way.
 */
#include "graphics/controls/ui/gdip_button_paint.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "graphics/controls/ui/vg_image_list.h"
#include "graphics/controls/vg_font.h"
#include "graphics/drawing/vg_round.h"
#include "graphics/fill/ui/gdip_fill_paint.h"

namespace tidewell {

using namespace static_gdiplus;

namespace {

// The curve's circle: radius rho and the angles of its end points (degrees, clockwise from +x).
struct TGlassCurve {
  float Cx, Cy, Rho, Right, Left;
};

// Finds the circle through (Left, Bottom - c) and (Right, Bottom - c) whose lowest point touches
// Bottom at mid-width. c is a divisor and must not be 0. For a width of 120 and c = 6, rho = (3600
// + 36) / 12 = 303 and dy = 297, so the angles are atan2(297, 60), about 78.6 degrees, and
// atan2(297, -60), about 101.4.
TGlassCurve Curve(const CanvasRect& R, int c) {
  const int w = R.Right - R.Left;
  const double half = w / 2.0;
  const double rho = std::nearbyint((half * half + double(c) * c) / (2.0 * c));
  TGlassCurve k;
  k.Rho = static_cast<float>(rho);
  k.Cx = static_cast<float>(R.Left + w / 2);
  k.Cy = static_cast<float>(R.Bottom - rho);
  const double dy = (R.Bottom - c) - k.Cy;
  k.Right = static_cast<float>(std::atan2(dy, R.Right - k.Cx) * 180 / std::numbers::pi);
  k.Left = static_cast<float>(std::atan2(dy, R.Left - k.Cx) * 180 / std::numbers::pi);
  return k;
}

}  // namespace

std::unique_ptr<TGPGraphicsPath> CreateBorderRingPath(const TGPRectF& R, int Radius, TFillRoundingType RoundingType,
                                                      int Width) {
  const float w = static_cast<float>(Width);
  auto outer = CreateRoundedPath(R, Radius, RoundingType);
  auto inner = CreateRoundedPath(TGPRectF{R.X + w, R.Y + w, R.Width - 2 * w, R.Height - 2 * w}, Radius, RoundingType);
  // The two closed figures one after the other in one path; alternate filling leaves the ring.
  std::vector<TGPPointF> points;
  std::vector<std::uint8_t> types;
  for (TGPGraphicsPath* p : {outer.get(), inner.get()}) {
    const int n = p->GetPointCount();
    const size_t at = points.size();
    // Both arrays grow together, so one offset serves both. The copied types include the marker
    // that starts a figure, which keeps the inner outline from being joined to the outer.
    points.resize(at + n);
    types.resize(at + n);
    p->GetPathPoints(points.data() + at, n);
    p->GetPathTypes(types.data() + at, n);
  }
  return std::make_unique<TGPGraphicsPath>(points.data(), types.data(), static_cast<int>(points.size()),
                                           FillModeAlternate);
}

std::unique_ptr<TGPGraphicsPath> CreateUpperGlassPath(const CanvasRect& R, int r, int c) {
  auto path = std::make_unique<TGPGraphicsPath>(FillModeAlternate);
  // Draw passes Height / 6, which is 0 for a height under 6. Curve would divide by it, so the path
  // stays empty.
  if (c == 0) return path;
  const float L = float(R.Left), T = float(R.Top), Rt = float(R.Right), B = float(R.Bottom), rr = float(r), d = 2 * rr;
  const TGlassCurve k = Curve(R, c);
  path->AddArc(L, T, d, d, 180, 90);
  path->AddLine(L + rr, T, Rt - rr, T);
  path->AddArc(Rt - d, T, d, d, 270, 90);
  path->AddLine(Rt, T + rr, Rt, B - c);
  // Runs from the right end through 90 degrees, the lowest point, to the left end, so the sweep is
  // positive and the edge bulges downwards.
  path->AddArc(k.Cx - k.Rho, k.Cy - k.Rho, 2 * k.Rho, 2 * k.Rho, k.Right, k.Left - k.Right);
  path->AddLine(L, B - c, L, T + rr);
  path->CloseFigure();
  return path;
}

std::unique_ptr<TGPGraphicsPath> CreateLowerGlassPath(const CanvasRect& R, int r, int c) {
  auto path = std::make_unique<TGPGraphicsPath>(FillModeAlternate);
  if (c == 0) return path;
  const float L = float(R.Left), Rt = float(R.Right), B = float(R.Bottom), rr = float(r), d = 2 * rr;
  // R covers the upper half only; its height is added once more to reach the button's lower edge.
  const float bottom = B + float(R.Bottom - R.Top);
  const TGlassCurve k = Curve(R, c);
  // The same arc in the opposite direction, with a negative sweep, so this top edge follows the
  // upper half's lower edge.
  path->AddArc(k.Cx - k.Rho, k.Cy - k.Rho, 2 * k.Rho, 2 * k.Rho, k.Left, k.Right - k.Left);
  path->AddLine(Rt, B - c, Rt, bottom - rr);
  path->AddArc(Rt - d, bottom - d, d, d, 0, 90);
  path->AddLine(Rt - rr, bottom, L + rr, bottom);
  path->AddArc(L, bottom - d, d, d, 90, 90);
  path->AddLine(L, bottom - rr, L, B - c);
  path->CloseFigure();
  return path;
}

void TGDIPButton::Draw(TGPGraphics* g, const TDrawArgs& A) {
  if (g == nullptr) return;
  // Cleared for each drawing, so parts that are not drawn keep their defaults. A null g returns
  // earlier and leaves the previous record.
  FLastDrawn = TDrawn{};
  int Width = A.Width, Height = A.Height;
  const int x = A.x, y = A.y;

  // 1. The picture: given, from the container by name, or from the image list.
  auto work = NewGDIPFillPicture();
  if (A.APicture != nullptr) work->AssignPicture(*A.APicture);
  // With a container and a name, the picture passed in no longer counts: if the lookup fails, the
  // result is an empty picture, not A.APicture.
  if (FPictureContainer != nullptr && !A.APictureName.empty()) {
    auto* container = dynamic_cast<IGDIPPictureContainer*>(FPictureContainer);
    IGDIPFillPicture* found = container != nullptr ? container->FindPicture(A.APictureName) : nullptr;
    if (found != nullptr)
      work->AssignPicture(*found);
    else
      work = NewGDIPFillPicture();
  }
  std::unique_ptr<TGPBitmap> listBitmap;
  if (FImageList != nullptr && A.AImageIndex >= 0 && A.AImageIndex < FImageList->Count())
    listBitmap.reset(FImageList->GetBitmap(A.AImageIndex));
  // An image-list bitmap wins over the other sources. Layout uses the list's nominal size, to
  // which the bitmap is scaled when drawn.
  const bool hasPicture = listBitmap != nullptr || !work->Empty();
  int pw = 0, ph = 0;
  if (listBitmap) {
    pw = FImageList->Width();
    ph = FImageList->Height();
  } else if (!work->Empty()) {
    pw = work->PixelWidth();
    ph = work->PixelHeight();
  }

  // 2. A stretched picture fits a square.
  if (FPictureStretch && hasPicture) {
    int s = Height - 7;
    if (!A.Caption.empty() || FLayout == blPictureTop || FLayout == blPictureBottom) {
      CanvasFont f = ToCanvasFont(FFont);
      if (A.ADPIScale > 1) f.Size *= A.ADPIScale;
      s = Height - (A.Caption.empty() ? 0 : g->TextHeight(A.Caption, f));
    }
    const TFitSize fit = FitPictureSize(s, s, pw, ph, FPictureStretchMode);
    pw = RoundHalfEven(fit.Width);
    ph = RoundHalfEven(fit.Height);
  }

  // 3. Vertical text turns the layout a quarter.
  TGDIPButtonLayout layout = FLayout;
  // The enum value indexes the tables, so their order is tied to the enum, and blNone must stay
  // out because there are only four entries.
  if (A.VerticalText && layout != blNone) {
    static constexpr TGDIPButtonLayout ltr[] = {blPictureTop, blPictureBottom, blPictureRight, blPictureLeft};
    static constexpr TGDIPButtonLayout rtl[] = {blPictureBottom, blPictureTop, blPictureRight, blPictureLeft};
    layout = A.RightToLeft ? rtl[layout] : ltr[layout];
  }
  FLastDrawn.Layout = layout;

  // 4. The face colour; pressed without a colour of its own: the value (brightness) times 0.7.
  TColor C = A.Color;
  if (A.Down) {
    if (A.ColorDown != clNone) {
      C = A.ColorDown;
    } else {
      // H and S pass through untouched, so the NaN hue of a grey remains valid for HSVToRGB.
      THSV hsv = RGBToHSV(A.Color);
      hsv.V *= 0.7;
      C = HSVToRGB(hsv);
    }
  }
  FLastDrawn.Face = C;

  // 5, 6. Spacings and the shadow.
  const int hs = A.HorizontalSpacing, vs = A.VerticalSpacing;
  const int fx = x + hs, fy = y + vs;
  int fw = Width - 2 * hs;
  if (A.Shadow) {
    // Built before the sizes shrink, so the shadow shows past the body at the right and bottom.
    // With Width 100 and no spacing it ends at fx + 98, the body at fx + 93.
    auto outline = CreateRoundedPath(TGPRectF{float(fx + 2), float(fy + 2), float(fw - 4), float(Height - 2 * vs - 2)},
                                     FRounding, A.RoundingType);
    TGPPathGradientBrush brush(outline.get());
    brush.SetWrapMode(WrapModeClamp);
    // Positions run from the outline (0) to the centre (1): transparent at the edge, alpha 180
    // from a tenth of the way in.
    const ARGB colors[3] = {0x00000000, MakeARGB(180, 0, 0, 0), MakeARGB(180, 0, 0, 0)};
    const Single positions[3] = {0.0f, 0.1f, 1.0f};
    brush.SetInterpolationColors(colors, positions, 3);
    g->FillPath(&brush, outline.get());
    Height -= 4;
    Width -= 6;
    fw = Width - 2 * hs;
  }

  // 7, 8. The body.
  if (FSimpleLayout) {
    auto outline = CreateRoundedPath(TGPRectF{float(fx), float(fy), float(fw - 1), float(Height - 2 * vs - 1)},
                                     FRounding, A.RoundingType);
    TGPSolidBrush body(ColorToARGB(255, C));
    g->FillPath(&body, outline.get());
    TGPPen pen(ColorToARGB(255, FSimpleLayoutBorder ? A.BevelColor : C), 1);
    g->DrawPath(&pen, outline.get());
  } else {
    // For Height 36, u = 6 is the depth of the curve and m = y + 18 the level of its lowest point
    // in the lower half's outline.
    const int u = Height / 6, m = y + Height / 2, right = x + Width - hs - 1;
    const int glow = FGlowPercentage;
    {
      // Painted first as a backing: whatever the two halves leave uncovered along the curve shows
      // this darker tone.
      TGPSolidBrush band(ColorToARGB(255, BrightenColor(C, -40)));
      g->FillRectangle(&band, TGPRectF{float(fx), float(m - u), float(fw - 1), float(2 * u)});
    }
    {
      auto lower = CreateLowerGlassPath(CanvasRect{fx, fy, right, m}, FRounding, u);
      // The rectangle is larger than the shape because a linear gradient repeats outside it, and
      // the opposite end's colour could show at the edges. SetInterpolationColors replaces the two
      // black colours.
      TGPLinearGradientBrush brush(TGPRectF{float(fx - 1), float(m - u - 1), float(fw + 1), float(Height / 2 + u + 2)},
                                   0xFF000000, 0xFF000000, LinearGradientModeVertical);
      brush.SetGammaCorrection(true);
      // The glow percentage scales the offsets in whole numbers: at 40 they are -16, 40 and 88,
      // and at 0 all three stops are C.
      const ARGB colors[3] = {ColorToARGB(255, BrightenColor(C, glow * (-40) / 100)),
                              ColorToARGB(255, BrightenColor(C, glow * 100 / 100)),
                              ColorToARGB(255, BrightenColor(C, glow * 220 / 100))};
      const Single positions[3] = {0.0f, 0.9f, 1.0f};
      brush.SetInterpolationColors(colors, positions, 3);
      g->FillPath(&brush, lower.get());
    }
    {
      // Reaches one pixel below the lower half's top edge, so the halves overlap along the curve.
      auto upper = CreateUpperGlassPath(CanvasRect{fx, fy, right, m + 1}, FRounding, u);
      TGPLinearGradientBrush brush(TGPRectF{float(fx - 1), float(fy - 1), float(fw + 1), float(Height / 2 + 3)},
                                   0xFF000000, 0xFF000000, LinearGradientModeVertical);
      brush.SetGammaCorrection(true);
      const ARGB colors[3] = {ColorToARGB(255, BrightenColor(C, glow * 220 / 100)),
                              ColorToARGB(255, BrightenColor(C, glow * 100 / 100)), ColorToARGB(255, C)};
      const Single positions[3] = {0.0f, 0.2f, 1.0f};
      brush.SetInterpolationColors(colors, positions, 3);
      g->FillPath(&brush, upper.get());
    }
    if (A.Bevel) {
      const int bottom = y + Height - vs - 1;
      auto ring = CreateBorderRingPath(TGPRectF{float(fx), float(fy + 1), float(right - fx), float(bottom - fy - 1)},
                                       FRounding - 1, A.RoundingType, 2);
      TGPSolidBrush brush(ColorToARGB(160, A.BevelColor));
      g->FillPath(&brush, ring.get());
    }
  }

  // 9. Where the caption is measured.
  TGPRectF L{float(fx), float(fy), float(fw), float(Height - 2 * vs)};
  const bool caption = !A.Caption.empty();
  if (caption) {
    if (A.Down) {
      L.X += FShiftDown;
      L.Y += FShiftDown;
    }
    if (hasPicture) {
      L.X += 2;
      L.Width -= 4;
      // The room for picture and spacing is taken off before measuring, so the caption wraps and
      // is centred in what remains.
      if (layout == blPictureLeft || layout == blPictureRight) L.Width -= pw + FSpacing;
      if (layout == blPictureBottom || layout == blPictureTop) L.Height -= ph + FSpacing;
      if (FSpacing % 2 != 0) L.Width -= 1;
    } else {
      L.Width -= 4;
    }
  }
  FLastDrawn.LayoutRect = L;

  // 10. Font, format and the caption's size.
  CanvasFont cf = ToCanvasFont(FFont);
  cf.Style &= FontStyle::Bold | FontStyle::Italic | FontStyle::Underline;  // strike-out is not carried
  cf.Size *= A.ADPIScale;
  std::unique_ptr<TGPFont> font(g->MakeFont(cf));
  std::int32_t flags = FWordWrapping ? 0 : StringFormatFlags::NoWrap;
  if (A.RightToLeft) flags = StringFormatFlags::DirectionRightToLeft;
  TGPStringFormat format(flags);
  const StringAlignment align = FAlignment == taLeftJustify    ? StringAlignmentNear
                                : FAlignment == taRightJustify ? StringAlignmentFar
                                                               : StringAlignmentCenter;
  format.SetAlignment(align);
  format.SetLineAlignment(align);
  TGPRectF T;
  float tw = 0, th = 0;
  if (!A.VerticalText) {
    g->SetTextRenderingHint(A.ATextRendering);
    if (caption) g->MeasureString(A.Caption, -1, font.get(), L, &format, T);
    tw = T.Width;
    th = T.Height;
  } else {
    // The caller supplies the size of vertical text, which is not measured here.
    tw = float(A.TextW);
    th = float(A.TextH);
  }

  // 11. The text's origin.
  TGPPointF P{float(x), y + (Height - th) / 2};
  // With a picture and a layout, P is computed afresh from L, which already holds the shift, so it
  // is never applied twice.
  if (A.Down) {
    P.X += FShiftDown;
    P.Y += FShiftDown;
  }
  if (hasPicture && layout != blNone) {
    P = TGPPointF{L.X + (L.Width - tw) / 2, L.Y + (L.Height - th) / 2};
    if (layout == blPictureLeft) {
      // Example with fw = 200, pw = 16, FSpacing = 3 and text 60 wide, at x = 0 without spacings:
      // L.X is 2 and L.Width 176, so P.X = 2 + 58 = 60, then 60 + 16 + 3 = 79.
      P.X = std::max(P.X, float(FSpacing)) + pw + FSpacing;
    } else if (layout == blPictureRight) {
      // Text too wide for its room is pinned at the spacing and its width limited; step 13 uses
      // this tw to place the picture.
      if (P.X < FSpacing) {
        P.X = float(FSpacing);
        tw = float(Width - pw - 2 * FSpacing);
        L.Width = tw;
      }
    } else if (layout == blPictureTop) {
      P.Y += ph + FSpacing;
    }
  }

  // 12. The text rectangle.
  if (!A.VerticalText) {
    L = TGPRectF{float(fx + 4), P.Y, float(fw - 8), T.Height};
    if (hasPicture && layout == blPictureLeft)
      L = TGPRectF{P.X, P.Y, Width - hs - 8 - (P.X - x), T.Height};
    else if (hasPicture && layout == blPictureRight)
      L = TGPRectF{float(fx + 4), P.Y, Width - pw - FSpacing - 8 - (P.X - x) - hs, T.Height};
  }

  // 13. The picture.
  if (hasPicture) {
    // This position, 4 px from the chosen edge or centred, stands for a picture without a caption
    // or with blNone; otherwise the layout replaces one coordinate.
    int bx = FPictureAlignment == taLeftJustify    ? hs + 4
             : FPictureAlignment == taRightJustify ? Width - hs - pw - 4
                                                   : (Width - pw) / 2;
    int vy = (Height - ph) / 2;
    if (A.Down) {
      bx += FShiftDown;
      vy += FShiftDown;
    }
    int px = x + bx, py = y + vy;
    if (caption && layout != blNone) {
      switch (layout) {
        case blPictureLeft:
          // The alignment puts the picture at the button's edge, directly beside the text, or
          // midway between edge and text. With P.X = 79 and pw = 16 at x = 0, beside is 79 - 16 -
          // 3 = 60, and midway is 79 - 47.5 = 31.5, rounded to the even 32.
          px = FPictureAlignment == taLeftJustify    ? x + bx
               : FPictureAlignment == taRightJustify ? RoundHalfEven(P.X - pw - FSpacing)
                                                     : RoundHalfEven(P.X - (P.X + pw - x) / 2);
          bx = px;
          break;
        case blPictureRight:
          // Mirrored: left alignment now means directly after the text, right alignment the outer
          // edge.
          px = FPictureAlignment == taLeftJustify    ? RoundHalfEven(P.X + tw + FSpacing)
               : FPictureAlignment == taRightJustify ? x + bx
                                                     : RoundHalfEven(P.X + tw + (Width - (P.X + tw) - pw) / 2);
          bx = px;
          break;
        case blPictureBottom:
          py = RoundHalfEven(P.Y + th + FSpacing);
          break;
        case blPictureTop:
          // Takes back what step 11 added to P.Y, so picture and text together are centred as one
          // block.
          py = RoundHalfEven(P.Y - ph - FSpacing);
          break;
        default:
          break;
      }
    }
    const TGPRectF D{float(px), float(py), float(pw), float(ph)};
    if (listBitmap) {
      TGPImageAttributes keyWhite;
      // Both ends of the key range are equal, so only pure white turns transparent, and only in
      // image-list pictures.
      keyWhite.SetColorKey(0xFFFFFFFF, 0xFFFFFFFF);
      g->DrawImage(listBitmap.get(), D, 0, 0, float(listBitmap->GetWidth()), float(listBitmap->GetHeight()), UnitPixel,
                   &keyWhite);
    } else {
      work->GDIPDraw(g, D);
    }
    FLastDrawn.PictureRect = D;
    FLastDrawn.PictureWidth = pw;
    FLastDrawn.PictureHeight = ph;
    // 14. The button's own layout makes room for it.
    if (FLayout == blPictureLeft)
      L = TGPRectF{float(bx + pw + FSpacing), L.Y, float(x + Width - 2 * hs - pw - bx - FSpacing - 8), L.Height};
    else if (FLayout == blPictureRight)
      L = TGPRectF{float(x + 2 * hs + 8), L.Y, float(bx - FSpacing - 2 * hs - x - 8), L.Height};
  }

  // 15. The caption (vertical text is drawn by the owning control).
  if (caption && !A.VerticalText) {
    g->SetTextRenderingHint(A.ATextRendering);
    format.SetHotkeyPrefix(HotkeyPrefixShow);
    TGPSolidBrush ink(ColorToARGB(255, A.TextColor));
    // L holds the position left by step 14. The text gets either L widened by 2 px at both sides
    // or just its measured size at L's corner.
    const TGPRectF where = A.WW ? TGPRectF{L.X - 2, L.Y, L.Width + 4, L.Height} : TGPRectF{L.X, L.Y, T.Width, T.Height};
    g->DrawString(A.Caption, -1, font.get(), where, &format, &ink);
    FLastDrawn.TextRect = where;
  }
}

}  // namespace tidewell
