#include "graphics/svg/ui/svg_draw.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/drawing/ui/vg_context_general.h"
#include "graphics/drawing/ui/vg_context_win.h"
#include "graphics/gdiplus/dynamic_gdiplus.h"
#include "graphics/pictures/platform_helpers.h"
#include "graphics/svg/svg_render.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell {

namespace {

// Text ending in white space: ASCII white space, a no-break space or one of the Unicode spaces (UTF-8).
bool EndsInSpace(const std::string& AText) {
  if (AText.empty()) return false;
  const unsigned char last = static_cast<unsigned char>(AText.back());
  if (last == ' ' || (last >= '\t' && last <= '\r')) return true;
  const auto ends = [&AText](std::string_view ATail) { return AText.ends_with(ATail); };
  if (ends("\xC2\xA0") || ends("\xE2\x80\xAF") || ends("\xE2\x81\x9F") || ends("\xE3\x80\x80")) return true;
  // U+2000 to U+200A: E2 80 80 to E2 80 8A.
  const size_t n = AText.size();
  return n >= 3 && AText.compare(n - 3, 2, "\xE2\x80") == 0 && last >= 0x80 && last <= 0x8A;
}

// Pictures larger than this are not made into bitmaps.
constexpr double kMaxBitmapPixels = double(1 << 26);

TRectF TransformedBounds(const TRectF& R, const TVgGraphicsMatrix& M) {
  TVgGraphicsPath p;
  p.AddRectangle(R, 0, 0);
  p.ApplyMatrix(M);
  return p.GetBounds();
}

constexpr double kPi = 3.14159265358979323846;
// Gradients on the canvas context: at most this many bands, and the sides of the ellipses of radial bands.
constexpr int kMaxBands = 1024;
constexpr int kEllipseSides = 64;

using TPolygon = TVgGraphicsPathPolygon;

// The part of the polygon where a x + b y <= c (Sutherland-Hodgman against one half-plane).
TPolygon ClipHalfPlane(const TPolygon& P, double a, double b, double c) {
  TPolygon out;
  if (P.empty()) return out;
  auto inside = [&](const TPointF& q) { return a * q.X + b * q.Y <= c; };
  for (size_t i = 0; i < P.size(); ++i) {
    const TPointF& cur = P[i];
    const TPointF& prev = P[(i + P.size() - 1) % P.size()];
    const bool ci = inside(cur), pi = inside(prev);
    if (ci != pi) {
      const double dp = a * prev.X + b * prev.Y - c, dc = a * cur.X + b * cur.Y - c;
      const double t = dp / (dp - dc);
      out.push_back(
          {static_cast<float>(prev.X + t * (cur.X - prev.X)), static_cast<float>(prev.Y + t * (cur.Y - prev.Y))});
    }
    if (ci) out.push_back(cur);
  }
  return out;
}

// The figures of a path as flattened polygons.
std::vector<TPolygon> Figures(const TVgGraphicsPath& APath) {
  std::vector<TPolygon> figures;
  TVgGraphicsPath figure;
  auto flush = [&] {
    TPolygon p;
    if (figure.Count() > 0) figure.FlattenToPolygon(p, 0.25f);
    if (p.size() >= 3) figures.push_back(std::move(p));
    figure.Clear();
  };
  const auto& d = APath.PathData();
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i].Kind == gppMoveTo) flush();
    switch (d[i].Kind) {
      case gppMoveTo:
        figure.MoveTo(d[i].Point);
        break;
      case gppLineTo:
        figure.LineTo(d[i].Point);
        break;
      case gppCurveTo:
        if (i + 2 < d.size()) figure.CurveTo(d[i].Point, d[i + 1].Point, d[i + 2].Point);
        i += 2;
        break;
      case gppClose:
        figure.ClosePath();
        break;
    }
  }
  flush();
  return figures;
}

// The colour of the stops at position t (0..1), and how much of it shows.
struct TStopPaint {
  TColor Color = 0;
  double Opacity = 1;
};

TStopPaint StopPaintAt(const TVgGraphicsFill& AFill, double t) {
  const auto& items = AFill.GradientItems();
  std::vector<const TVgGraphicsFillGradientItem*> stops;
  for (int i = 0; i < items.Count(); ++i) stops.push_back(items.Items(i));
  std::stable_sort(stops.begin(), stops.end(), [](auto* a, auto* b) { return a->Position() < b->Position(); });
  if (stops.empty()) return {};
  if (t <= stops.front()->Position()) return {ColorToRGB(stops.front()->Color()), stops.front()->Opacity()};
  for (size_t i = 1; i < stops.size(); ++i)
    if (t <= stops[i]->Position()) {
      const double span = stops[i]->Position() - stops[i - 1]->Position();
      const double f = span > 0 ? (t - stops[i - 1]->Position()) / span : 1;
      const uint32_t a = ColorToRGB(stops[i - 1]->Color()), b = ColorToRGB(stops[i]->Color());
      uint32_t c = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const double va = (a >> shift) & 0xFF, vb = (b >> shift) & 0xFF;
        c |= static_cast<uint32_t>(std::lround(va + (vb - va) * f)) << shift;
      }
      const double oa = stops[i - 1]->Opacity(), ob = stops[i]->Opacity();
      return {static_cast<TColor>(c), oa + (ob - oa) * f};
    }
  return {ColorToRGB(stops.back()->Color()), stops.back()->Opacity()};
}

// A gradient fill on a context that paints one colour per shape: bands of solid colour, each the shape cut to
// a strip across the gradient (linear) or to a ring about its centre (radial, outermost first).
void FillGradientBands(TVgGraphics& AGraphics, const TVgGraphicsPath& APath) {
  const TVgGraphicsFill& fill = AGraphics.Fill();
  const TRectF b = APath.GetBounds();
  const auto figures = Figures(APath);
  // A gradient without stops paints nothing, as the native context draws it.
  if (fill.GradientItems().Count() == 0 || figures.empty() || !(b.Width() > 0) || !(b.Height() > 0)) return;
  std::vector<std::pair<TStopPaint, std::vector<TPolygon>>> bands;
  // A band that does not show at all (stops of opacity 0, a fade to nothing) leaves no ink, as a shape that does
  // not show leaves none; the band beside it then stops at its own edge, or its colour would stand in the clear
  // part a band wide.
  const auto shows = [&fill](const TStopPaint& APaint) { return APaint.Opacity * fill.Opacity() > 0; };
  if (fill.GradientType() == gfgtLinear) {
    const double a = fill.GradientAngle() * kPi / 180, dx = std::cos(a), dy = std::sin(a);
    double lo = 1e300, hi = -1e300;
    for (const TPointF& c : {TPointF{b.Left, b.Top}, {b.Right, b.Top}, {b.Left, b.Bottom}, {b.Right, b.Bottom}}) {
      lo = std::min(lo, c.X * dx + c.Y * dy);
      hi = std::max(hi, c.X * dx + c.Y * dy);
    }
    const int n = std::clamp(static_cast<int>(std::ceil(hi - lo)), 1, kMaxBands);
    const double step = (hi - lo) / n;
    std::vector<TStopPaint> paints;
    for (int i = 0; i < n; ++i) paints.push_back(StopPaintAt(fill, (i + 0.5) / n));
    for (int i = 0; i < n; ++i) {
      const double t0 = lo + i * step, t1 = lo + (i + 1) * step;
      // Each band reaches a pixel into the next, which paints over it: no seams between bands.
      const double reach = i + 1 < n && shows(paints[i + 1]) ? 1 : 0;
      std::vector<TPolygon> parts;
      for (const TPolygon& f : figures) {
        if (!shows(paints[i])) break;
        TPolygon part = ClipHalfPlane(ClipHalfPlane(f, -dx, -dy, -t0), dx, dy, t1 + reach);
        if (part.size() >= 3) parts.push_back(std::move(part));
      }
      bands.push_back({paints[i], std::move(parts)});
    }
  } else {
    const TPointF c = fill.GradientCenterPoint();
    const double rx = b.Width() / 2, ry = b.Height() / 2;
    const int n = std::clamp(static_cast<int>(std::ceil(std::max(rx, ry))), 1, kMaxBands);
    // The ellipses are circumscribed polygons, alike about the centre: side e of every one of them lies in the
    // wedge from the centre through that side's two corners. The shape is cut into those wedges once; a ring
    // between two ellipses is then, in each wedge, the slice between the two sides. (Rings, not whole ellipses
    // painted over each other: a band that leaves no ink must not leave an outer band's ink in its place.)
    std::vector<std::vector<TPolygon>> wedges(kEllipseSides);
    for (int e = 0; e < kEllipseSides; ++e) {
      const double a0 = e * 2 * kPi / kEllipseSides, a1 = (e + 1) * 2 * kPi / kEllipseSides;
      const double d0x = rx * std::cos(a0), d0y = ry * std::sin(a0);
      const double d1x = rx * std::cos(a1), d1y = ry * std::sin(a1);
      for (const TPolygon& fig : figures) {
        TPolygon part = ClipHalfPlane(fig, d0y, -d0x, d0y * c.X - d0x * c.Y);
        part = ClipHalfPlane(part, -d1y, d1x, -d1y * c.X + d1x * c.Y);
        if (part.size() >= 3) wedges[e].push_back(std::move(part));
      }
    }
    // The shape between the ellipses of scales AInner and AOuter; a scale of 0 or less sets no bound.
    const auto ring = [&](double AInner, double AOuter) {
      std::vector<TPolygon> parts;
      for (int e = 0; e < kEllipseSides; ++e) {
        // The tangent of the ellipse at the side's middle angle.
        const double t = (e + 0.5) * 2 * kPi / kEllipseSides;
        for (const TPolygon& slice : wedges[e]) {
          TPolygon part = slice;
          if (AOuter > 0) {
            const double nx = std::cos(t) / (rx * AOuter), ny = std::sin(t) / (ry * AOuter);
            part = ClipHalfPlane(part, nx, ny, nx * c.X + ny * c.Y + 1);
          }
          if (AInner > 0 && part.size() >= 3) {
            const double nx = std::cos(t) / (rx * AInner), ny = std::sin(t) / (ry * AInner);
            part = ClipHalfPlane(part, -nx, -ny, -(nx * c.X + ny * c.Y + 1));
          }
          if (part.size() >= 3) parts.push_back(std::move(part));
        }
      }
      return parts;
    };
    // Ring k of n (1 innermost) paints the colour at its middle; ring n + 1 the end colour out to the shape's
    // edge. Outermost first; each ring reaches a band into the next one in, which paints over it: no seams.
    std::vector<TStopPaint> paints{{}};
    for (int k = 1; k <= n; ++k) paints.push_back(StopPaintAt(fill, (k - 0.5) / n));
    paints.push_back(StopPaintAt(fill, 1));
    for (int k = n + 1; k >= 1; --k) {
      if (!shows(paints[k])) continue;
      const double inner = double(k >= 2 && shows(paints[k - 1]) ? k - 2 : k - 1) / n;
      bands.push_back({paints[k], ring(inner, k <= n ? double(k) / n : 0)});
    }
  }
  // Each band's pieces fill together with the path's fill mode, so the shape's holes stay open. Every colour
  // goes out solid.
  TVgGraphicsFill band(gfkSolid, 0);
  for (auto& [paint, parts] : bands) {
    if (!shows(paint)) continue;
    band.SetColor(paint.Color);
    AGraphics.SetFill(band);
    TVgGraphicsPath piece;
    piece.SetFillMode(APath.FillMode());
    for (const TPolygon& p : parts) {
      piece.MoveTo(p.front());
      piece.AddPolygon({p.begin() + 1, p.end()});
      piece.ClosePath();
    }
    AGraphics.Context().FillPath(band, &piece, pdmPath);
  }
}

// The walk's target over an API object. The native context draws gradients, transforms bitmaps and text
// itself; the canvas context paints one colour per shape in device units, so there gradients go out as bands
// and bitmaps and text are placed in device units by hand.
class TApiTarget : public IVgSVGCanvas {
 public:
  explicit TApiTarget(TVgGraphics& AGraphics)
      : FGraphics(AGraphics), FCanvasContext(dynamic_cast<TVgGraphicsContextGeneral*>(&AGraphics.Context())) {}
  ~TApiTarget() override {
    while (!FStates.empty()) RestoreState();
  }

  void SaveState() override { FStates.push_back(FGraphics.SaveState()); }
  void RestoreState() override {
    FGraphics.RestoreState(std::move(FStates.back()));
    FStates.pop_back();
  }
  // The canvas context paints every colour solid: a paint that does not show at all is no paint there.
  void SetFill(const TVgGraphicsFill& AFill) override {
    if (FCanvasContext && !(AFill.Opacity() > 0) && AFill.Kind() != gfkNone) {
      TVgGraphicsFill none;
      none.Assign(AFill);
      none.SetKind(gfkNone);
      FGraphics.SetFill(none);
      return;
    }
    FGraphics.SetFill(AFill);
  }
  void SetStroke(const TVgGraphicsStroke& AStroke) override {
    if (FCanvasContext && !(AStroke.Opacity() > 0) && AStroke.Kind() != gskNone) {
      TVgGraphicsStroke none;
      none.Assign(AStroke);
      none.SetKind(gskNone);
      FGraphics.SetStroke(none);
      return;
    }
    FGraphics.SetStroke(AStroke);
  }
  void ClipPath(const TVgGraphicsPath& APath) override {
    // The contexts take the path itself behind their untyped path argument and do not change it.
    FGraphics.Context().ClipPath(const_cast<TVgGraphicsPath*>(&APath));
  }
  void DrawPath(const TVgGraphicsPath& APath) override {
    if (FCanvasContext && FGraphics.Fill().Kind() == gfkGradient) {
      TVgGraphicsFill gradient;
      gradient.Assign(FGraphics.Fill());
      FillGradientBands(FGraphics, APath);
      gradient.SetKind(gfkNone);
      FGraphics.SetFill(gradient);
    }
    FGraphics.DrawPath(APath, pdmPath);
  }
  void DrawBitmap(const TRectF& ARect, const TVgBitmap& ABitmap, bool AStretch,
                  const TVgGraphicsMatrix& AMatrix) override {
    TVgBitmapFlags flags;
    flags.AspectRatio = !AStretch;
    flags.Stretch = AStretch;
    flags.Center = true;
    if (FCanvasContext) {
      // The picture goes into the box its rectangle takes on the device.
      FGraphics.DrawBitmap(TransformedBounds(ARect, AMatrix), &ABitmap, flags);
      return;
    }
    const TVgGraphicsMatrix previous = FGraphics.GetMatrix();
    FGraphics.SetMatrix(AMatrix);
    FGraphics.DrawBitmap(ARect, &ABitmap, flags);
    FGraphics.SetMatrix(previous);
  }
  float DrawText(const TPointF& APoint, const std::string& AText, const std::string& AFontName, float AFontSize,
                 TFontStyles AStyles, TColor AColor, float AOpacity, const TVgGraphicsMatrix& AMatrix) override {
    // Without transforms in the context the size follows the drawing's scale and the baseline point is moved
    // into device units; the native context takes the matrix and the picture's own units.
    const float scale =
        FCanvasContext ? std::sqrt(std::fabs(AMatrix.m11 * AMatrix.m22 - AMatrix.m12 * AMatrix.m21)) : 1.0f;
    TVgGraphicsFont font;
    font.SetName(AFontName);
    SetFontSize(font, static_cast<int>(std::nearbyint(AFontSize * scale)), 1);
    font.SetStyle(AStyles);
    font.SetColor(AColor);
    FGraphics.SetFont(font);
    const TVgGraphicsMatrix previous = FGraphics.GetMatrix();
    if (!FCanvasContext) FGraphics.SetMatrix(AMatrix);
    const TPointF p = FCanvasContext ? APoint * AMatrix : APoint;
    const TRectF room{p.X, p.Y, p.X + 100000, p.Y + 100000};
    // SVG text goes through the markup renderer: a "<" in it is markup.
    const TRectF size = FGraphics.CalculateText(AText, room, false, true);
    const float h = size.Height();
    // Text filled with none (colour -1), or that does not show at all, still moves the pen for what follows, but
    // leaves no ink. Both contexts draw text in its colour at full strength: for the native one the share that
    // shows is set on the painter it draws with; the canvas context paints it solid, as it paints shapes.
    if (AColor != -1 && AOpacity > 0) {
      QPainter* painter = nullptr;
      if (!FCanvasContext && AOpacity < 1)
        if (auto* canvas = dynamic_cast<QPainterCanvas*>(&FGraphics.Canvas())) painter = canvas->Painter();
      const qreal previousOpacity = painter != nullptr ? painter->opacity() : 1;
      if (painter != nullptr) painter->setOpacity(previousOpacity * AOpacity);
      FGraphics.DrawText(TRectF{p.X, p.Y - h, p.X + 100000, p.Y}, AText, false, gtaLeading, gtaLeading, gttNone, 0, -1,
                         -1, true);
      if (painter != nullptr) painter->setOpacity(previousOpacity);
    }
    if (!FCanvasContext) {
      // The native context measures a string with room at either end (a sixth of an em, the room it also
      // leaves before the letters): what follows starts where the letters end, without that room. Two letters
      // measure one room less than two single ones.
      const float one = FGraphics.CalculateText("x", room, false, true).Width();
      float advance;
      if (EndsInSpace(AText)) {
        // Its measure leaves out spaces at the end, which still move the pen: with a letter after them they
        // count, and the letter with its room is taken away again.
        advance = FGraphics.CalculateText(AText + "x", room, false, true).Width() - one;
      } else {
        const float two = FGraphics.CalculateText("xx", room, false, true).Width();
        advance = size.Width() - std::max(0.0f, 2 * one - two);
      }
      FGraphics.SetMatrix(previous);
      return std::max(0.0f, advance);
    }
    // The canvas context measured in device units: back along the picture's x axis, which the matrix stretches
    // by the length of its first row.
    const float across = std::hypot(AMatrix.m11, AMatrix.m12);
    return across > 0 ? size.Width() / across : 0;
  }

 private:
  TVgGraphics& FGraphics;
  TVgGraphicsContextGeneral* FCanvasContext;
  std::vector<std::unique_ptr<TVgGraphicsSaveState>> FStates;
};

// The GDI+ surface of an object with the native context; nullptr for the canvas context or before a surface.
gdiplus::TGPGraphics* NativeSurface(TVgGraphics& AGraphics) {
  if (dynamic_cast<TVgGraphicsContextWin*>(&AGraphics.Context()) == nullptr) return nullptr;
  return static_cast<gdiplus::TGPGraphics*>(AGraphics.Context().GetNativeCanvas());
}

// AClipSource: the object a new one was made for; its clip (a native surface's own, or the canvas's, which a
// new surface keeps by itself) bounds the picture too.
void Render(TVgGraphicsSVGImport& AImport, TVgGraphics& AGraphics, const TVgGraphicsMatrix& AMatrix, float ASx,
            const TRectF& ARect, bool ANative, TVgGraphics* AClipSource = nullptr) {
  if (ANative) {
    AGraphics.Context().SetSize(ARect.Width(), ARect.Height());
    AGraphics.Context().SetAntiAliasing(true);
    if (auto* surface = NativeSurface(AGraphics)) {
      // Both surfaces are on one device: the clip carries over as it is, and a container begun on it keeps
      // the picture's own clip paths inside it. A container starts from the default quality settings: they
      // are set after it.
      if (auto* source = AClipSource ? NativeSurface(*AClipSource) : nullptr) {
        surface->SetClip(source);
        surface->BeginContainer();
        surface->SetSmoothingMode(gdiplus::SmoothingMode::AntiAlias);
      }
      // Pixel centres at half coordinates, as SVG places them.
      surface->SetPixelOffsetMode(gdiplus::PixelOffsetMode::Half);
      surface->SetCompositingQuality(gdiplus::CompositingQuality::HighQuality);
    }
    AGraphics.BeginScene();
  }
  {
    TApiTarget target(AGraphics);
    SvgRenderElements(AImport, target, AMatrix, ASx);
  }
  if (ANative) {
    AGraphics.EndScene();
    AGraphics.Context().Render();
  }
}

}  // namespace

void SvgDraw(TVgGraphicsSVGImport& AImport, TVgGraphics& AGraphics, const TRectF& ARect, bool ANative,
             bool ARecreateGraphics) {
  if (!AImport.HasElements()) return;
  TVgGraphicsMatrix m;
  float sx, sy;
  if (!SvgViewMatrix(AImport.ViewRect(), AImport.RotationAngle(), ARect, false, m, sx, sy)) return;
  if (ANative && ARecreateGraphics) m = m * AGraphics.GetMatrix();
  if (!ARecreateGraphics) {
    Render(AImport, AGraphics, m, sx, ARect, false);
    return;
  }
  TVgGraphics g(AGraphics.Canvas(), ANative);
  Render(AImport, g, m, sx, ARect, ANative, &AGraphics);
}

void SvgDraw(TVgGraphicsSVGImport& AImport, ICanvas& ACanvas, const TRectF& ARect, bool ANative) {
  if (!AImport.HasElements()) return;
  TVgGraphicsMatrix m;
  float sx, sy;
  if (!SvgViewMatrix(AImport.ViewRect(), AImport.RotationAngle(), ARect, true, m, sx, sy)) return;
  TVgGraphics g(ACanvas, ANative);
  Render(AImport, g, m, sx, ARect, ANative);
}

std::unique_ptr<TVgBitmap> SvgGenerateBitmap(TVgGraphicsSVGImport& AImport, float AWidth, float AHeight) {
  if (!AImport.HasElements()) return nullptr;
  auto empty = std::make_unique<TVgBitmap>();
  const TRectF view = AImport.ViewRect();
  if (!(view.Width() > 0 && view.Height() > 0)) return empty;
  // The picture's own size is its view's: the view goes into a bitmap as large, wherever it starts (placed at
  // its own place, a view away from the origin would leave a margin or fall off the bitmap).
  const TRectF target =
      AWidth > -1 && AHeight > -1 ? TRectF{0, 0, AWidth, AHeight} : TRectF{0, 0, view.Width(), view.Height()};
  const double w = std::nearbyint(target.Right), h = std::nearbyint(target.Bottom);
  if (!(w >= 1 && h >= 1 && w * h <= kMaxBitmapPixels)) return empty;
  auto g = TVgGraphics::CreateBitmapCanvas(static_cast<int>(w), static_cast<int>(h), false, true);
  g->BeginScene();
  SvgDraw(AImport, *g, target, false, true);
  auto picture = g->BitmapPicture();
  g->EndScene();
  return picture ? std::move(picture) : std::move(empty);
}

void InstallSVGRenderer() {
  SetSVGRenderer({[](TVgGraphicsSVGImport& i, ICanvas& c, const TRectF& r, bool n) { SvgDraw(i, c, r, n); },
                  [](TVgGraphicsSVGImport& i, TVgGraphics& g, const TRectF& r, bool n, bool recreate) {
                    SvgDraw(i, g, r, n, recreate);
                  },
                  [](TVgGraphicsSVGImport& i, float w, float h) { return SvgGenerateBitmap(i, w, h); }});
}

void RemoveSVGRenderer() {
  SetSVGRenderer({});
}

}  // namespace tidewell
