// The standard control faces of the drawing API: push button, check box, radio button, progress bar, glyph
// buttons (close, expander, compact, drop-down) and the fill/stroke/font sample.

#include <cmath>
#include <cstdio>
#include <sstream>

#include "graphics/drawing/ui/vg_graphics.h"
#include "graphics/drawing/vg_colors.h"
#include "graphics/pictures/ui/picture_draw.h"
#include "graphics/pictures/ui/raster_graphics.h"
#include "platform/resources.h"

namespace tidewell {

// The function-local static is built on the first call and shared from then on. A change made
// through the returned reference shows in the next DrawButton call that adapts to the style and in
// the next vector glyph; nothing already painted is redrawn.
TVgGraphicColorDefaults& GraphicColorDefaults() {
  static TVgGraphicColorDefaults defaults;
  return defaults;
}

// Writes straight into the shared defaults. Once it has run, both branches of DrawButton pick the
// same colours, so adapting to the style changes the face only after somebody edits the defaults.
void TVgGraphics::SetDefaultGraphicColors() {
  TVgGraphicColorDefaults& d = GraphicColorDefaults();
  d.GlyphColor = 0;
  d.FocusedStroke = MakeColor(60, 127, 177);
  d.FocusedFill = MakeColor(229, 241, 251);
  d.DisabledStroke = 0xA9A9A9;
  d.DisabledFill = 0xD3D3D3;
  d.NormalStroke = 0xA9A9A9;
  d.NormalFill = MakeColor(225, 225, 225);
}

namespace {

// Does not clamp: a rectangle 1 wide inset by 1 ends up with Right left of Left, so callers that
// need a real area must test for it, as DrawProgressBar does.
TRectF Inset(const TRectF& R, float dx, float dy) { return TRectF{R.Left + dx, R.Top + dy, R.Right - dx, R.Bottom - dy}; }

// The text of a progress bar: the first floating-point conversion of AFormat takes the percentage and "%%" is a
// percent sign; any other conversion is shown as written (a caller's format never reads arguments it lacks).
// Showing it is kinder than raising: the format is only used while painting, where an exception would leave
// the control half drawn on every repaint.
std::string FormatPercent(const std::string& AFormat, double AValue) {
  // With "%.0f%%" and 42.4, the conversion "%.0f" gives "42" and the pair after it gives "%", so
  // the result is "42%".
  std::string out;
  bool used = false;
  for (size_t i = 0; i < AFormat.size(); ++i) {
    if (AFormat[i] != '%') {
      out += AFormat[i];
      continue;
    }
    // This test has to come before the search for a conversion. Without it "%%f" would copy one
    // percent sign and then take "%f" as a conversion.
    if (i + 1 < AFormat.size() && AFormat[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // Skips flags, width and precision to find the conversion letter. Neither '*' nor a length
    // modifier is in the set, so "%*f" stops at '*' and is copied as text; what reaches snprintf
    // takes exactly one double. A '%' with no letter after it gives npos and is also shown as
    // written.
    const size_t end = AFormat.find_first_not_of("0123456789.-+ #", i + 1);
    if (!used && end != std::string::npos && std::string("fFeEgG").find(AFormat[end]) != std::string::npos &&
        end - i < 12) {
      // snprintf cuts the text at 63 characters, so a wide field stays inside the buffer: "%80.0f"
      // leaves only its leading blanks.
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, AFormat.substr(i, end - i + 1).c_str(), AValue);
      out += buffer;
      used = true;
      // Stops on the conversion letter; the loop's own increment then steps past it.
      i = end;
      continue;
    }
    // Copies only the percent sign. The characters after it are taken by the next rounds, so "%d",
    // or a second "%f", comes out unchanged.
    out += '%';
  }
  return out;
}

// The box of a check box or radio button: the light face and the mark colour (grey when disabled, blue when
// focused, else black) for its outline; ADraw draws the outline in r; returns the mark's rectangle and colour.
template <class F>
TRectF MarkBox(TVgGraphics& g, const TRectF& ARect, bool AFocused, bool AEnabled, TColor& AMark, F&& ADraw) {
  // For a rectangle from 0 to 17 the box runs from 1 to 16, and the mark returned lies a fifth of
  // its 15 pixels further in, from 4 to 13.
  const TRectF r = Inset(ARect, 1, 1);
  // Disabled is tested before focused, so a disabled control that still has the focus is shown
  // grey.
  AMark = !AEnabled ? 0xA9A9A9 : AFocused ? 0xB48246 : 0;
  g.SetFillKind(gfkSolid);
  g.SetFillColor(AEnabled ? Lighter(0xD3D3D3, 85) : 0xD3D3D3);
  g.SetStrokeKind(gskSolid);
  g.SetStrokeWidth(1);
  g.SetStrokeColor(AMark);
  // The outline is drawn with the fill and stroke just set on g, so ADraw must come after them.
  // These settings stay on g when the function returns, and DrawRadioButton draws its dot with the
  // stroke left here.
  ADraw(r);
  return Inset(r, r.Width() / 5, r.Height() / 5);
}

}  // namespace

// Paints two nested rectangles: the face with its frame, then an outline one pixel further in that
// shows the pressed state. The fill kind is gfkNone on return, so whoever fills something next
// must set the kind again.
void TVgGraphics::DrawButton(const TRectF& ARect, bool ADown, bool AFocused, bool AEnabled, bool AAdaptToStyle,
                             float) {
  SetStrokeKind(gskSolid);
  SetStrokeWidth(1);
  SetFillKind(gfkSolid);
  TColor frame, face;
  if (AAdaptToStyle) {
    const TVgGraphicColorDefaults& d = GraphicColorDefaults();
    // Disabled wins over focused, and focused over normal, for the frame and the face alike.
    frame = !AEnabled ? d.DisabledStroke : AFocused ? d.FocusedStroke : d.NormalStroke;
    face = !AEnabled ? d.DisabledFill : AFocused ? d.FocusedFill : d.NormalFill;
  } else {
    frame = !AEnabled ? 0xA9A9A9 : AFocused ? MakeColor(60, 127, 177) : 0xA9A9A9;
    face = !AEnabled ? 0xD3D3D3 : AFocused ? MakeColor(229, 241, 251) : MakeColor(225, 225, 225);
  }
  SetStrokeColor(frame);
  SetFillColor(face);
  DrawRectangle(ARect, gcrmShrinkAll);
  SetFillKind(gfkNone);
  // A pressed button gets a lighter tone of its frame as the inner outline. Otherwise the outline
  // has the face's own colour and does not stand out from it.
  SetStrokeColor(ADown ? Lighter(frame, 40) : face);
  DrawRectangle(Inset(ARect, 1, 1), gcrmShrinkAll);
}
void TVgGraphics::DrawButton(const TRect& R, bool ADown, bool AFocused, bool AEnabled, bool AAdapt, float AScale) {
  DrawButton(RectToRectF(R), ADown, AFocused, AEnabled, AAdapt, AScale);
}

// The check mark is a cross of two diagonals inside the rectangle MarkBox returns. For ARect from
// 0 to 17 they run from (4,4) to (12,12) and from (12,4) to (4,12).
void TVgGraphics::DrawCheckBox(const TRectF& ARect, bool AChecked, bool AFocused, bool AEnabled, float) {
  TColor mark = 0;
  const TRectF r = MarkBox(*this, ARect, AFocused, AEnabled, mark, [this](const TRectF& box) {
    DrawRectangle(box, gcrmShrinkAll);
  });
  // The wider stroke is set after the box is drawn, so the box keeps its one-pixel outline. It
  // stays set after the call, checked or not.
  SetStrokeWidth(2);
  SetStrokeColor(mark);
  if (AChecked) {
    DrawLine(TPointF{r.Left, r.Top}, TPointF{r.Right - 1, r.Bottom - 1}, gcpmRightDown, gcpmRightDown);
    DrawLine(TPointF{r.Right - 1, r.Top}, TPointF{r.Left, r.Bottom - 1}, gcpmRightDown, gcpmRightDown);
  }
}
void TVgGraphics::DrawCheckBox(const TRect& R, bool AChecked, bool AFocused, bool AEnabled, float AScale) {
  DrawCheckBox(RectToRectF(R), AChecked, AFocused, AEnabled, AScale);
}

void TVgGraphics::DrawRadioButton(const TRectF& ARect, bool AChecked, bool AFocused, bool AEnabled, float) {
  TColor mark = 0;
  const TRectF r = MarkBox(*this, ARect, AFocused, AEnabled, mark, [this](const TRectF& box) {
    DrawEllipse(box, gcrmShrinkAll);
  });
  // The dot is filled in the colour of the outline, so grey, blue and black carry over from
  // MarkBox to the mark.
  SetFillKind(gfkSolid);
  SetFillColor(mark);
  if (AChecked) DrawEllipse(r, gcrmShrinkAll);
}
void TVgGraphics::DrawRadioButton(const TRect& R, bool AChecked, bool AFocused, bool AEnabled, float AScale) {
  DrawRadioButton(RectToRectF(R), AChecked, AFocused, AEnabled, AScale);
}

// Draws the trough, then the bar, then the text, so the text lies over both. Only the fill colour
// and the font colour are put back at the end; the fill kind and the stroke keep what is set here.
void TVgGraphics::DrawProgressBar(const TRectF& ARect, float AValue, const std::string& AFormat, float AMax,
                                  TColor AColor, TColor ATextColor, bool AShowText, bool AEnabled, float) {
  const TColor fill = FFill.Color();
  SetFillKind(gfkSolid);
  SetFillColor(AEnabled ? Lighter(0xD3D3D3, 75) : 0xD3D3D3);
  SetStrokeKind(gskSolid);
  SetStrokeColor(0xA9A9A9);
  DrawRectangle(ARect, gcrmShrinkAll);
  // Clamps the value to 0..AMax: 150 of 100 counts as 100 and -5 as 0.
  const float v = std::max(std::min(AValue, AMax), 0.0f);
  // Guards the division by AMax. With a maximum of zero or less, only the empty trough is painted,
  // without a bar or text.
  if (AMax > 0) {
    TRectF bar = Inset(ARect, 1, 1);
    // For ARect from 0 to 102 the inset bar runs from 1 to 101. Half the maximum gives a right
    // edge of 1 + 101 x 0.5 = 51.5, and the full maximum gives 102.
    bar.Right = bar.Left + (bar.Right - ARect.Left) * v / AMax;
    // A bar without width is not drawn: its outline would paint a sliver over the frame.
    if (bar.Right > bar.Left) {
      SetFillColor(AColor);
      SetStrokeColor(AColor);
      DrawRectangle(bar, gcrmShrinkAll);
    }
    if (AShowText) {
      const TColor font = static_cast<TColor>(FFont.Color());
      // The text drawing takes its colour from the API's font, so the colour is changed there and
      // put back after the call.
      SetFontColor(ATextColor);
      DrawText(ARect, FormatPercent(AFormat, v / AMax * 100.0), false, gtaCenter, gtaCenter, gttNone, 0, -1, -1, true,
               false);
      SetFontColor(font);
    }
  }
  SetFillColor(fill);
}
void TVgGraphics::DrawProgressBar(const TRect& R, float AValue, const std::string& AFormat, float AMax, TColor AColor,
                                  TColor ATextColor, bool AShowText, bool AEnabled, float AScale) {
  DrawProgressBar(RectToRectF(R), AValue, AFormat, AMax, AColor, ATextColor, AShowText, AEnabled, AScale);
}

// Draws the lines into a square white bitmap of ASize pixels, makes the white transparent and
// centres the result in ARect. ALines is therefore in pixels of that bitmap, not in coordinates of
// ARect.
void TVgGraphics::DrawVectorGlyph(const TRectF& ARect, int ASize, float AWidth,
                                  const std::vector<std::pair<TPointF, TPointF>>& ALines) {
  // A very small scale can round the size to zero; the button then keeps its bare face.
  if (ASize <= 0) return;
  // The glyph has a drawing object of its own, so its fill and stroke settings do not disturb
  // those of this object.
  auto glyph = CreateBitmapCanvas(ASize, ASize);
  glyph->BeginScene();
  glyph->SetFillKind(gfkSolid);
  glyph->SetFillColor(0xFFFFFF);
  glyph->SetStrokeKind(gskSolid);
  // The outline is white too, so the border pixels match the key colour and vanish with the rest
  // of the ground.
  glyph->SetStrokeColor(0xFFFFFF);
  glyph->DrawRectangle(TRectF{0, 0, static_cast<float>(ASize), static_cast<float>(ASize)});
  glyph->SetStrokeColor(GraphicColorDefaults().GlyphColor);
  glyph->SetStrokeWidth(AWidth);
  for (const auto& [from, to] : ALines) glyph->DrawLine(from, to, gcpmRightDown, gcpmRightDown);
  // Ends the painting before the image is read below.
  glyph->EndScene();
  // White is the transparent colour of the glyph bitmap.
  auto png = std::make_unique<TPngImage>();
  png->SetImage(KeyOutColor(*glyph->Bitmap(), qRgb(255, 255, 255)));
  TVgBitmap picture;
  picture.SetGraphic(std::unique_ptr<TGraphic>(std::move(png)));
  TVgBitmapFlags flags;
  flags.AspectRatio = true;
  flags.Center = true;
  DrawBitmap(ARect, &picture, flags);
}

// Draws a picture stored as a resource. A name that is not found draws nothing, which leaves the
// button face painted by the caller.
void TVgGraphics::DrawGlyphResource(const TRectF& ARect, const char* AName) {
  const auto bytes = FindResource(AName);
  if (!bytes) return;
  TVgBitmap picture;
  try {
    // The length is passed along because the bytes are binary: a zero byte must not end the
    // string.
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    picture.LoadFromStream(in);
  } catch (const std::exception&) {
    return;  // an unreadable glyph is left undrawn, the face is there
  }
  TVgBitmapFlags flags;
  flags.AspectRatio = true;
  flags.Center = true;
  DrawBitmap(ARect, &picture, flags);
}

void TVgGraphics::DrawCloseButton(const TRectF& ARect, bool ADown, bool AFocused, bool AEnabled, bool AAdaptToStyle,
                                  float s) {
  // The face goes first in each of these buttons, since it is filled and would cover the glyph.
  DrawButton(ARect, ADown, AFocused, AEnabled, AAdaptToStyle, s);
  // The glyph's coordinates grow with s: at 1.5 the bitmap is 24 pixels wide and the cross runs
  // from 4.5 to 18.
  if (AAdaptToStyle)
    DrawVectorGlyph(ARect, static_cast<int>(std::nearbyint(16 * s)), 2,
                    {{{3 * s, 3 * s}, {12 * s, 12 * s}}, {{3 * s, 12 * s}, {12 * s, 3 * s}}});
  else
    DrawGlyphResource(Inset(ARect, 6 * s, 6 * s), "VgGRAPHICSCLOSESVG");
}
void TVgGraphics::DrawCloseButton(const TRect& R, bool ADown, bool AFocused, bool AEnabled, bool AAdapt, float s) {
  DrawCloseButton(RectToRectF(R), ADown, AFocused, AEnabled, AAdapt, s);
}

void TVgGraphics::DrawExpanderButton(const TRectF& ARect, TVgGraphicsExpanderState AState, bool ADown, bool AFocused,
                                     bool AEnabled, bool AAdaptToStyle, float s) {
  DrawButton(ARect, ADown, AFocused, AEnabled, AAdaptToStyle, s);
  // Any state other than these two gives a plain button without an arrow.
  if (AState != gesCollapsed && AState != gesExpanded) return;
  const bool collapsed = AState == gesCollapsed;
  if (AAdaptToStyle) {
    // Here a is the height of the outer points and b that of the middle one. Collapsed at scale 1
    // gives (5,6), (8,9), (11,6), an arrow pointing down, as y grows downwards; expanded swaps the
    // two and points up.
    const float a = collapsed ? 6 * s : 9 * s, b = collapsed ? 9 * s : 6 * s;
    DrawVectorGlyph(ARect, static_cast<int>(std::nearbyint(16 * s)), 2,
                    {{{5 * s, a}, {8 * s, b}}, {{8 * s, b}, {11 * s, a}}});
  } else {
    DrawGlyphResource(Inset(ARect, 4 * s, 4 * s), collapsed ? "VgGRAPHICSDOWNSVG" : "VgGRAPHICSUPSVG");
  }
}
void TVgGraphics::DrawExpanderButton(const TRect& R, TVgGraphicsExpanderState AState, bool ADown, bool AFocused,
                                     bool AEnabled, bool AAdapt, float s) {
  DrawExpanderButton(RectToRectF(R), AState, ADown, AFocused, AEnabled, AAdapt, s);
}

void TVgGraphics::DrawCompactButton(const TRectF& ARect, TVgGraphicsCompactState AState, bool ADown, bool AFocused,
                                    bool AEnabled, bool AAdaptToStyle, float s) {
  DrawButton(ARect, ADown, AFocused, AEnabled, AAdaptToStyle, s);
  if (AState != gcsCollapsed && AState != gcsExpanded) return;
  const bool collapsed = AState == gcsCollapsed;
  if (AAdaptToStyle) {
    // The expander's arrow turned on its side: a and b are now x values. Collapsed at scale 1
    // gives (6,5), (9,8), (6,11), which points right.
    const float a = collapsed ? 6 * s : 9 * s, b = collapsed ? 9 * s : 6 * s;
    DrawVectorGlyph(ARect, static_cast<int>(std::nearbyint(16 * s)), 2,
                    {{{a, 5 * s}, {b, 8 * s}}, {{b, 8 * s}, {a, 11 * s}}});
  } else {
    DrawGlyphResource(Inset(ARect, 4 * s, 4 * s), collapsed ? "VgGRAPHICSRIGHTSVG" : "VgGRAPHICSLEFTSVG");
  }
}
void TVgGraphics::DrawCompactButton(const TRect& R, TVgGraphicsCompactState AState, bool ADown, bool AFocused,
                                    bool AEnabled, bool AAdapt, float s) {
  DrawCompactButton(RectToRectF(R), AState, ADown, AFocused, AEnabled, AAdapt, s);
}

void TVgGraphics::DrawDropDownButton(const TRectF& ARect, bool ADown, bool AFocused, bool AEnabled, bool ACenter,
                                     bool AAdaptToStyle, float s) {
  DrawButton(ARect, ADown, AFocused, AEnabled, AAdaptToStyle, 1);
  if (AAdaptToStyle) {
    const int size = static_cast<int>(std::nearbyint(7 * s));
    const float w = static_cast<float>(size);
    TRectF place = ARect;
    // Off centre, the glyph is centred in a strip at the right edge. At scale 1 the strip is 7 +
    // 10 = 17 wide, so a button from 0 to 100 uses 83 to 100. A button no wider than the strip
    // keeps the whole rectangle.
    if (!ACenter && ARect.Left < ARect.Right - w - 10 * s)
      place = TRectF{ARect.Right - w - 10 * s, ARect.Top, ARect.Right, ARect.Bottom};
    // Horizontal lines stacked downwards build a filled triangle: two of full width, then shorter
    // by one unit at each end, down to a line without length for the tip.
    DrawVectorGlyph(place, size, 1,
                    {{{0, s}, {6 * s, s}},
                     {{0, 2 * s}, {6 * s, 2 * s}},
                     {{s, 3 * s}, {5 * s, 3 * s}},
                     {{2 * s, 4 * s}, {4 * s, 4 * s}},
                     {{3 * s, 5 * s}, {3 * s, 5 * s}}});
  } else {
    // At scale 1 and a right edge of 100 the strip is 84 to 98, and the inset leaves 86 to 96 for
    // the picture.
    const TRectF place = ACenter ? Inset(ARect, 4 * s, 4 * s)
                                 : Inset(TRectF{ARect.Right - 16 * s, ARect.Top, ARect.Right - 2 * s, ARect.Bottom},
                                         2 * s, 2 * s);
    DrawGlyphResource(place, "VgGRAPHICSEXPANDSVG");
  }
}
void TVgGraphics::DrawDropDownButton(const TRect& R, bool ADown, bool AFocused, bool AEnabled, bool ACenter,
                                     bool AAdapt, float s) {
  DrawDropDownButton(RectToRectF(R), ADown, AFocused, AEnabled, ACenter, AAdapt, s);
}

void TVgGraphics::DrawSample(ICanvas& ACanvas, const TRectF& ARect) {
  TVgGraphics g(ACanvas);
  g.SetFontName("Courier New");
  g.SetFontSize(20);
  g.SetFontColor(0xFFFFFF);
  g.SetFillKind(gfkGradient);
  g.SetFillColor(0x008CFF);
  g.Fill().SetColorTo(0xB48246);
  g.SetStrokeColor(0x8B0000);
  g.DrawRectangle(ARect);
  // The rectangle is drawn first, so the text lies on the gradient. The text takes the font's
  // colour and leaves the gradient's colours alone.
  g.DrawText(ARect, "Sample", false, gtaCenter, gtaCenter, gttNone, 0, -1, -1, true, false);
}

}  // namespace tidewell
