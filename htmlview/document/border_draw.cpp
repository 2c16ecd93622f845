/*
 * Paints a border as one filled four-cornered polygon per side, or as a pen stroke along the
 * middle of the sides when they are dashed or dotted. Block and inline boxes both come through
 * DrawMarginBorder, which reads colours and styles from a margin array and hands them to
 * DrawBorder. Sides are numbered 0 left, 1 top, 2 right, 3 bottom throughout, and the corner order
 * matches, so side s runs from corner s to corner (s + 1) % 4. The two rectangles alone decide the
 * side widths; the clip range only limits how far the shapes reach vertically.
 */
#include "htmlview/document/border_draw.h"

#include <algorithm>
#include <cmath>

#include "htmlview/document/ht_document.h"
#include "platform/color.h"

namespace tidewell::htmlview {

namespace {

// NoColor must be tested before this mask, which would turn it into an ordinary colour.
tidewell::TColor ToCanvas(TColor c) {
  return static_cast<tidewell::TColor>(c & 0xFFFFFF);
}

// Red is the low byte: 0x0080FF splits into red 255, green 128, blue 0.
int R(TColor c) { return static_cast<int>(c & 0xFF); }
int G(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
int B(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }
TColor Rgb(int r, int g, int b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}

using Quad = std::vector<tidewell::CanvasPoint>;

// Corners in the order (left, bottom), (left, top), (right, top), (right, bottom).
void Corners(const ThtRect& r, tidewell::CanvasPoint p[4]) {
  p[0] = {r.Left, r.Bottom};
  p[1] = {r.Left, r.Top};
  p[2] = {r.Right, r.Top};
  p[3] = {r.Right, r.Bottom};
}

void FillSide(ICanvas* canvas, const ThtRect& outer, const ThtRect& inner, int side, TColor rgb) {
  tidewell::CanvasPoint o[4], i[4];
  Corners(outer, o);
  Corners(inner, i);
  // Side 3 wraps round to corner 0. Joining outer to inner corners gives slanted ends, so
  // neighbouring sides of different colours meet on the diagonal.
  const int n = (side + 1) % 4;
  const tidewell::CanvasPoint poly[4] = {o[side], o[n], i[n], i[side]};
  canvas->SetBrush(ToCanvas(rgb));
  canvas->Polygon(poly, 4);
}

// Negative widths grow the rectangle; the double style relies on this to step outwards from the
// inner edge.
ThtRect Shrink(const ThtRect& r, const int w[4]) {
  return {r.Left + w[0], r.Top + w[1], r.Right - w[2], r.Bottom - w[3]};
}

}  // namespace

TColor ThemedColorToRGB(TColor c) {
  if (c == NoColor) return c;
  return static_cast<TColor>(tidewell::ColorToRGB(static_cast<tidewell::TColor>(c))) & 0xFFFFFF;
}

int LighterChannel(int c) { return 128 + c / 2; }
// Doubling both terms lets integer division round: c = 1 gives (320 + 255) / 510 = 1, where plain
// division would give 0.
int DarkerChannel(int c) { return (c * 160 * 2 + 255) / (255 * 2); }
TColor LighterColor(TColor c) { return Rgb(LighterChannel(R(c)), LighterChannel(G(c)), LighterChannel(B(c))); }
TColor DarkerColor(TColor c) { return Rgb(DarkerChannel(R(c)), DarkerChannel(G(c)), DarkerChannel(B(c))); }

void DrawBorder(ICanvas* canvas, const ThtRect& oRect, const ThtRect& iRect, const TColor colors[4],
                const ThtBorderStyle styles[4], TColor bgColor, int clipTop, int clipBottom) {
  // Widths from the real box, before any clamping.
  const int w[4] = {iRect.Left - oRect.Left, iRect.Top - oRect.Top, oRect.Right - iRect.Right,
                    oRect.Bottom - iRect.Bottom};
  if (w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0) return;
  // With a clip of 0..1000, a box reaching down to 50000 ends at 1200. Both its outer and inner
  // bottom land there, so a filled bottom side collapses to no height, out of sight.
  const int lo = clipTop - 200, hi = clipBottom + 200;
  auto clampY = [&](ThtRect r) {
    r.Top = std::clamp(r.Top, lo, hi);
    r.Bottom = std::clamp(r.Bottom, lo, hi);
    return r;
  };
  const ThtRect o = clampY(oRect), in = clampY(iRect);
  const int token = canvas->Save();

  bool anyMid = false, anyDouble = false, anyGap = false;
  for (int s = 0; s < 4; ++s) {
    anyMid |= styles[s] == bssGroove || styles[s] == bssRidge || styles[s] == bssDashed || styles[s] == bssDotted;
    anyDouble |= styles[s] == bssDouble;
    anyGap |= styles[s] == bssDashed || styles[s] == bssDotted || styles[s] == bssDouble;
  }
  // Round and square pen ends reach half a width past a side's end: where the next side is not stroked with it
  // they would paint outside the box.
  if (std::find(styles, styles + 4, bssDashed) != styles + 4 || std::find(styles, styles + 4, bssDotted) != styles + 4)
    canvas->IntersectClipRect({o.Left, o.Top, o.Right, o.Bottom});
  // Halfway between the edges: the line where groove and ridge change shade, and the centre line
  // for the dash and dot pen. It stays zero when no side needs it.
  ThtRect mid{};
  if (anyMid) {
    mid = clampY({(oRect.Left + iRect.Left) / 2, (oRect.Top + iRect.Top) / 2, (oRect.Right + iRect.Right) / 2,
                  (oRect.Bottom + iRect.Bottom) / 2});
  }
  ThtRect outerThird{}, innerThird{};
  if (anyDouble) {
    int t[4];
    // A third of the width, rounded to nearest: width 5 gives lines of 2 and 2 with a gap of 1,
    // width 4 gives 1 and 1 with a gap of 2.
    for (int s = 0; s < 4; ++s) t[s] = w[s] / 3 + (w[s] % 3 == 2 ? 1 : 0);
    outerThird = clampY(Shrink(oRect, t));
    const int g[4] = {-t[0], -t[1], -t[2], -t[3]};
    innerThird = clampY(Shrink(iRect, g));
  }
  // One side with gaps is enough to fill the whole frame; solid sides are painted over it
  // afterwards. The top and bottom strips take the corners, so the four strips do not overlap.
  if (bgColor != NoColor && anyGap) {
    canvas->SetBrush(ToCanvas(ThemedColorToRGB(bgColor)));
    canvas->FillRect({o.Left, o.Top, o.Right, in.Top});
    canvas->FillRect({o.Left, in.Bottom, o.Right, o.Bottom});
    canvas->FillRect({o.Left, in.Top, in.Left, in.Bottom});
    canvas->FillRect({in.Right, in.Top, o.Right, in.Bottom});
  }

  tidewell::CanvasPoint m[4];
  Corners(mid, m);
  std::vector<tidewell::CanvasPoint> path;
  int pathStart = -1;
  // Strokes with the pen currently set, so a pending path has to be flushed before SetPen changes
  // it.
  auto flush = [&](bool closed) {
    if (path.size() >= 2) canvas->Polyline(path.data(), static_cast<int>(path.size()), closed);
    path.clear();
    pathStart = -1;
  };
  for (int s = 0; s < 4; ++s) {
    const TColor c = ThemedColorToRGB(colors[s]);
    const ThtBorderStyle st = styles[s];
    // A side of another style ends the pending stroke, even if that side has no width.
    if (st != bssDashed && st != bssDotted) flush(false);
    if (w[s] <= 0) continue;
    if (colors[s] == NoColor) {  // a transparent side takes its room and paints nothing
      flush(false);
      continue;
    }
    switch (st) {
      case bssNone:
        break;
      case bssSolid:
        FillSide(canvas, o, in, s, c);
        break;
      case bssInset:
      case bssOutset: {
        // Inset darkens left and top and lightens right and bottom; outset does the reverse.
        const bool dark = (st == bssInset) == (s < 2);
        FillSide(canvas, o, in, s, dark ? DarkerColor(c) : LighterColor(c));
        break;
      }
      case bssGroove:
      case bssRidge: {
        // Groove is an inset outer half around an outset inner half; ridge swaps them.
        const bool outerDark = (st == bssGroove) == (s < 2);
        FillSide(canvas, o, mid, s, outerDark ? DarkerColor(c) : LighterColor(c));
        FillSide(canvas, mid, in, s, outerDark ? LighterColor(c) : DarkerColor(c));
        break;
      }
      case bssDashed:
      case bssDotted: {
        // Sides of one style, colour and width are one path, so their corners join.
        const bool continues = !path.empty() && s > 0 && styles[s - 1] == st && colors[s - 1] == colors[s] &&
                               w[s - 1] == w[s];
        if (!continues) {
          flush(false);
          // Dots are round, dashes square-ended, as page authors see them in other browsers.
          if (st == bssDashed)
            canvas->SetPen(ToCanvas(c), w[s], tidewell::CanvasPenStyle::Dash, tidewell::CanvasPenCap::Square);
          else
            canvas->SetPen(ToCanvas(c), w[s], tidewell::CanvasPenStyle::Dot, tidewell::CanvasPenCap::Round);
          path.push_back(m[s]);
          pathStart = s;
        }
        path.push_back(m[(s + 1) % 4]);
        // A path begun at side 0 and still open at side 3 has all four sides alike. Its points are
        // then m0, m1, m2, m3, m0; the repeated last one is dropped because the closed stroke
        // supplies that edge.
        if (s == 3 && pathStart == 0) {
          path.pop_back();  // back at the first corner: a closed figure
          flush(true);
        }
        break;
      }
      case bssDouble:
        FillSide(canvas, o, outerThird, s, c);
        FillSide(canvas, innerThird, in, s, c);
        break;
    }
  }
  // Strokes a run that reached the last side without closing, such as a dashed bottom alone.
  flush(false);
  canvas->Restore(token);
}

void DrawMarginBorder(ICanvas* canvas, const ThtDocument* doc, const ThtMarginArray& m, const ThtRect& oRect,
                      const ThtRect& iRect, TColor bgColor, int clipTop, int clipBottom) {
  TColor colors[4] = {static_cast<TColor>(m[BorderLeftColor]), static_cast<TColor>(m[BorderTopColor]),
                      static_cast<TColor>(m[BorderRightColor]), static_cast<TColor>(m[BorderBottomColor])};
  // Without a document the colours pass unchanged, and DrawBorder resolves system colours itself.
  if (doc) {
    for (TColor& c : colors) c = doc->ThemedColor(c, htseBorder);
    bgColor = doc->ThemedColor(bgColor, htseClient);
  }
  const ThtBorderStyle styles[4] = {
      static_cast<ThtBorderStyle>(m[BorderLeftStyle]), static_cast<ThtBorderStyle>(m[BorderTopStyle]),
      static_cast<ThtBorderStyle>(m[BorderRightStyle]), static_cast<ThtBorderStyle>(m[BorderBottomStyle])};
  DrawBorder(canvas, oRect, iRect, colors, styles, bgColor, clipTop, clipBottom);
}

tidewell::CanvasRect DeviceRect(const ICanvas* canvas, const ThtRect& r) {
  const tidewell::CanvasPoint org = canvas->WindowOrg();
  return {r.Left - org.X, r.Top - org.Y, r.Right - org.X, r.Bottom - org.Y};
}

void DrawInlineBorder(ThtBorderRec& rec, const ThtDocument* doc, ICanvas* canvas, int xOffset, int yOffset, int clipTop,
                      int clipBottom, InlineBoxParts parts) {
  // A reference, so the styles cleared below stay cleared in the record for later calls. The
  // widths are untouched and still count in the outer rectangle.
  ThtMarginArray& m = rec.MargArray;
  if (rec.OpenStart) m[BorderLeftStyle] = bssNone;
  if (rec.OpenEnd) m[BorderRightStyle] = bssNone;
  const ThtRect box{rec.BRect.Left + xOffset, rec.BRect.Top - yOffset, rec.BRect.Right + xOffset,
                    rec.BRect.Bottom - yOffset};
  // The unthemed value is kept because DrawMarginBorder applies the theme itself.
  const TColor given = static_cast<TColor>(m[BackgroundColor]);
  const TColor bg = doc ? doc->ThemedColor(given, htseClient) : given;
  if (parts != InlineBoxParts::Border && bg != NoColor) {
    const int token = canvas->Save();
    canvas->SetBrush(ToCanvas(ThemedColorToRGB(bg)));
    canvas->FillRect({box.Left, box.Top, box.Right, box.Bottom});
    canvas->Restore(token);
  }
  if (parts == InlineBoxParts::Background) return;
  // Here the box is the inner rectangle and the border grows outwards from it, so the background
  // fill above does not reach under the border.
  const ThtRect outer{box.Left - m[BorderLeftWidth], box.Top - m[BorderTopWidth], box.Right + m[BorderRightWidth],
                      box.Bottom + m[BorderBottomWidth]};
  DrawMarginBorder(canvas, doc, m, outer, box, given, clipTop, clipBottom);
}

}  // namespace tidewell::htmlview
