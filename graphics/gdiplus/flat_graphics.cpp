// The graphics object of our flat layer: a QPainter with clip, world transform, modes and a state stack.

#include <QPaintDevice>
#include <algorithm>
#include <cmath>

#include "graphics/gdiplus/flat_internal.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell::gdiplus {
namespace {

// One counter for the whole process; each start-up takes a token, each shut-down gives one back.
int g_starts = 0;
std::uintptr_t g_nextToken = 0;

const QRectF kHuge(-(1 << 22), -(1 << 22), 1 << 23, 1 << 23);

}  // namespace

bool LayerStarted() { return g_starts > 0; }
bool GdiplusStarted() { return LayerStarted(); }

Status GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (token == nullptr || input == nullptr) return InvalidParameter;
  if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  // There is no background thread to hand over: the hooks stay empty.
  if (output != nullptr) *output = GdiplusStartupOutput{};
  ++g_starts;
  *token = ++g_nextToken;
  return Ok;
}

void GdiplusShutdown(std::uintptr_t token) {
  if (token != 0 && g_starts > 0) --g_starts;
}

QColor ToQColor(ARGB c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24); }
ARGB FromQColor(const QColor& c) { return NewGPColor(c.alpha(), c.red(), c.green(), c.blue()); }

QPaintDevice* MeasureDevice() {
  static QImage* device = [] {
    auto* img = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    img->setDotsPerMeterX(3780);  // 96 dpi
    img->setDotsPerMeterY(3780);
    return img;
  }();
  return device;
}

void CombineArea(bool& infinite, QPainterPath& area, const QPainterPath& p, CombineMode mode) {
  QPainterPath huge;
  huge.addRect(kHuge);
  switch (mode) {
    case CombineModeReplace: area = p; infinite = false; break;
    case CombineModeIntersect: area = infinite ? p : area.intersected(p); infinite = false; break;
    case CombineModeUnion: if (!infinite) area = area.united(p); break;
    case CombineModeXor:
      area = infinite ? huge.subtracted(p) : area.subtracted(p).united(p.subtracted(area));
      infinite = false;
      break;
    case CombineModeExclude: area = infinite ? huge.subtracted(p) : area.subtracted(p); infinite = false; break;
    case CombineModeComplement: area = infinite ? QPainterPath() : p.subtracted(area); infinite = false; break;
  }
}

QTransform GpGraphics::Offset() const {
  if (pixelOffset == PixelOffsetMode::Half || pixelOffset == PixelOffsetMode::HighQuality) return {};
  // Without anti-aliasing Qt leaves out a pixel whose centre lies exactly on a shape's top or left edge, where
  // we (pixel centres on integers, edges inclusive at the top and left) take it in: a hair less than half a
  // pixel puts those centres just inside.
  const qreal shift = Antialias() ? 0.5 : 31.0 / 64;  // the rasteriser works in 64ths
  return QTransform::fromTranslate(shift, shift);
}

bool GpGraphics::Antialias() const {
  return smoothing == SmoothingMode::HighQuality || smoothing == SmoothingMode::AntiAlias ||
         smoothing == SmoothingMode::AntiAlias8x8;
}

void GpGraphics::Prepare() {
  if (!dirty) return;
  painter->setRenderHint(QPainter::Antialiasing, Antialias());
  painter->setRenderHint(QPainter::SmoothPixmapTransform, interpolation != InterpolationMode::NearestNeighbor &&
                                                              interpolation != InterpolationMode::LowQuality);
  painter->setRenderHint(QPainter::TextAntialiasing, textHint != TextRenderingHintSingleBitPerPixel &&
                                                         textHint != TextRenderingHintSingleBitPerPixelGridFit);
  painter->setCompositionMode(compositing == CompositingModeSourceCopy ? QPainter::CompositionMode_Source
                                                                       : QPainter::CompositionMode_SourceOver);
  painter->resetTransform();
  if (clipInfinite)
    painter->setClipping(false);
  else
    painter->setClipPath(clip);
  painter->setTransform(DeviceTransform());
  dirty = false;
}

namespace {

Status NewGraphicsOnPainter(QPainter* painter, GpGraphics** graphics) {
  auto* g = new GpGraphics;
  g->painter = painter;
  painter->save();
  *graphics = g;
  return Ok;
}

// Keeps the points of a polyline that a straight run between its neighbours misses by more than `tolerance`
// (Douglas-Peucker): flattened curves arrive with a point every quarter pixel, and stroking or filling each of
// those tiny segments costs far more than the few hundredths of a pixel they add.
void SimplifyRun(const std::vector<QPointF>& run, qreal tolerance, QPainterPath& out) {
  const std::size_t n = run.size();
  std::vector<char> keep(n, 0);
  keep[0] = keep[n - 1] = 1;
  std::vector<std::pair<std::size_t, std::size_t>> spans{{0, n - 1}};
  while (!spans.empty()) {
    const auto [a, b] = spans.back();
    spans.pop_back();
    if (b <= a + 1) continue;
    const QPointF d = run[b] - run[a];
    const qreal len = std::hypot(d.x(), d.y());
    qreal worst = -1;
    std::size_t at = a;
    for (std::size_t i = a + 1; i < b; ++i) {
      const QPointF v = run[i] - run[a];
      const qreal dist = len > 0 ? std::abs(d.x() * v.y() - d.y() * v.x()) / len : std::hypot(v.x(), v.y());
      if (dist > worst) {
        worst = dist;
        at = i;
      }
    }
    if (worst > tolerance) {
      keep[at] = 1;
      spans.emplace_back(a, at);
      spans.emplace_back(at, b);
    }
  }
  for (std::size_t i = 1; i < n; ++i)
    if (keep[i]) out.lineTo(run[i]);
}

// Our path as Qt draws it, its straight runs simplified within `tolerance`.
QPainterPath SimplifiedQt(const GpPath& p, qreal tolerance) {
  using namespace PathPointType;
  constexpr std::size_t kWorthIt = 64;  // points; below this the pass costs more than it saves
  if (p.points.size() < kWorthIt || tolerance <= 0) return p.ToQt();
  QPainterPath out;
  out.setFillRule(p.fillMode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
  std::vector<QPointF> run;
  auto flush = [&] {
    if (run.size() > 1) SimplifyRun(run, tolerance, out);
    run.clear();
  };
  const std::size_t n = p.points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t t = p.types[i] & PathTypeMask;
    if (t == Start) {
      flush();
      out.moveTo(p.points[i]);
      run.push_back(p.points[i]);
    } else if (t == Bezier && i + 2 < n) {
      flush();
      out.cubicTo(p.points[i], p.points[i + 1], p.points[i + 2]);
      i += 2;
      run.push_back(p.points[i]);
    } else {
      run.push_back(p.points[i]);
    }
    if (p.types[i] & CloseSubpath) {
      flush();
      out.closeSubpath();
    }
  }
  flush();
  return out;
}

// A twentieth of a device pixel in world units.
qreal SimplifyTolerance(const GpGraphics* g) {
  if (g == nullptr) return 0;
  const qreal scale = std::sqrt(std::abs(g->DeviceTransform().determinant()));
  return scale > 0 ? 0.05 / scale : 0;
}

// A cap's shape at a line end: the cap's y axis along `outwards`, one unit a pen width (times the cap's scale).
void DrawCap(GpGraphics* g, const GpCustomLineCap& cap, const QPen& line, QPointF end, QPointF outwards) {
  const qreal length = std::hypot(outwards.x(), outwards.y());
  if (length <= 0) return;
  const QPointF d = outwards / length;
  const qreal s = line.widthF() * cap.widthScale;
  const QTransform onto(s * d.y(), -s * d.x(), s * d.x(), s * d.y(), end.x(), end.y());
  if (!cap.fill.isEmpty()) g->painter->fillPath(onto.map(cap.fill), line.brush());
  if (!cap.stroke.isEmpty()) {
    GpPen strokePen;
    strokePen.width = Single(line.widthF());
    strokePen.startCap = cap.strokeStartCap;
    strokePen.join = cap.strokeJoin;
    QPen q = MakeQPen(strokePen, QTransform());
    q.setBrush(line.brush());
    g->painter->strokePath(onto.map(cap.stroke), q);
  }
}

// The custom caps of a pen at the open ends of each figure (closed figures have no ends).
void DrawCustomCaps(GpGraphics* g, const GpPen& pen, const QPainterPath& path, const QPen& line) {
  const bool start = pen.startCap == LineCap::Custom && pen.customStart;
  const bool end = pen.endCap == LineCap::Custom && pen.customEnd;
  if (!start && !end) return;
  std::vector<QPointF> figure;
  auto finish = [&] {
    if (figure.size() >= 2 && figure.front() != figure.back()) {
      auto next = std::find_if(figure.begin() + 1, figure.end(), [&](QPointF p) { return p != figure.front(); });
      auto prev = std::find_if(figure.rbegin() + 1, figure.rend(), [&](QPointF p) { return p != figure.back(); });
      if (start && next != figure.end()) DrawCap(g, *pen.customStart, line, figure.front(), figure.front() - *next);
      if (end && prev != figure.rend()) DrawCap(g, *pen.customEnd, line, figure.back(), figure.back() - *prev);
    }
    figure.clear();
  };
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) finish();
    figure.emplace_back(e.x, e.y);
  }
  finish();
}

Status Draw(GpGraphics* g, GpPen* pen, const QPainterPath& path) {
  if (g == nullptr || pen == nullptr) return InvalidParameter;
  g->Prepare();
  const QTransform device = g->DeviceTransform();
  QPen q = MakeQPen(*pen, device);
  if (PenNeedsOutline(*pen)) {
    // Compound bands, a shaped nib or an inset pen: the covered area is built and filled.
    g->painter->fillPath(PenOutline(*pen, path), q.brush());
    DrawCustomCaps(g, *pen, path, q);
    return Ok;
  }
  // Qt strokes pens of at most one device pixel with its cosmetic line drawer, whose anti-aliasing knows only a
  // few coverage levels: thin anti-aliased lines come out pale and stepped. Just over one device pixel (GDI+'s
  // least visible width) they go through the exact stroker. Dashed pens keep their width: their pattern is
  // measured in it.
  const qreal scale = std::sqrt(std::abs(device.determinant()));
  if (g->Antialias() && !q.isCosmetic() && q.style() == Qt::SolidLine && q.widthF() > 0 && scale > 0 &&
      q.widthF() * scale <= 1.0)
    q.setWidthF(1.0001 / scale);
  g->painter->strokePath(path, q);
  DrawCustomCaps(g, *pen, path, q);
  return Ok;
}

Status Fill(GpGraphics* g, GpBrush* brush, const QPainterPath& path) {
  if (g == nullptr || brush == nullptr) return InvalidParameter;
  g->Prepare();
  if (brush->type == BrushTypePathGradient)
    FillWithPathGradient(g, *brush, path);
  else
    g->painter->fillPath(path, MakeQBrush(*brush, g->DeviceTransform()));
  return Ok;
}

GpPath Shape(const std::function<void(GpPath*)>& build) {
  GpPath p;
  build(&p);
  return p;
}

Status Draw(GpGraphics* g, GpPen* pen, const GpPath& path) {
  return Draw(g, pen, SimplifiedQt(path, SimplifyTolerance(g)));
}
Status Fill(GpGraphics* g, GpBrush* brush, const GpPath& path) {
  return Fill(g, brush, SimplifiedQt(path, SimplifyTolerance(g)));
}

}  // namespace

Status GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
  TW_GP_CHECK();
  if (graphics == nullptr) return InvalidParameter;
  *graphics = nullptr;
  auto* canvas = dynamic_cast<QPainterCanvas*>(hdc);
  if (canvas == nullptr || canvas->Painter() == nullptr || !canvas->Painter()->isActive()) return OutOfMemory;
  Status s = NewGraphicsOnPainter(canvas->Painter(), graphics);
  (*graphics)->canvas = hdc;
  return s;
}

Status GdipCreateFromHDC2(HDC, void*, GpGraphics** graphics) {
  if (graphics) *graphics = nullptr;
  return NotImplemented;
}
Status GdipCreateFromHWND(HWND, GpGraphics** graphics) {
  if (graphics) *graphics = nullptr;
  return NotImplemented;
}
Status GdipCreateFromHWNDICM(HWND, GpGraphics** graphics) {
  if (graphics) *graphics = nullptr;
  return NotImplemented;
}

Status GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
  TW_GP_CHECK();
  if (image == nullptr || graphics == nullptr) return InvalidParameter;
  *graphics = nullptr;
  auto* g = new GpGraphics;
  QImage& src = image->image;
  // A second QImage over the same pixels: each graphics object paints with a painter of its own.
  g->surface = std::make_unique<QImage>(src.bits(), src.width(), src.height(), src.bytesPerLine(), src.format());
  g->surface->setDotsPerMeterX(3780);
  g->surface->setDotsPerMeterY(3780);
  g->ownPainter = std::make_unique<QPainter>(g->surface.get());
  g->painter = g->ownPainter.get();
  g->image = image;
  ++image->painters;
  *graphics = g;
  return Ok;
}

Status GdipDeleteGraphics(GpGraphics* g) {
  TW_GP_CHECK();
  if (g == nullptr) return InvalidParameter;
  g->handedOut.reset();
  if (g->ownPainter) {
    g->ownPainter->end();
  } else if (g->painter) {
    g->painter->restore();
  }
  if (g->image) --g->image->painters;
  delete g;
  return Ok;
}

Status GdipFlush(GpGraphics* g, FlushIntention) {
  TW_GP_CHECK();
  return g ? Ok : InvalidParameter;
}

Status GdipGetDC(GpGraphics* g, HDC* hdc) {
  TW_GP_CHECK();
  if (g == nullptr || hdc == nullptr) return InvalidParameter;
  if (g->dcOut) return ObjectBusy;
  if (g->canvas == nullptr) g->handedOut = std::make_unique<QPainterCanvas>(g->painter);
  g->painter->save();
  g->painter->resetTransform();
  g->painter->setClipping(false);
  g->dcOut = true;
  *hdc = g->canvas ? g->canvas : g->handedOut.get();
  return Ok;
}

Status GdipReleaseDC(GpGraphics* g, HDC hdc) {
  TW_GP_CHECK();
  if (g == nullptr || !g->dcOut || hdc != (g->canvas ? g->canvas : g->handedOut.get())) return InvalidParameter;
  g->painter->restore();
  g->dcOut = false;
  g->dirty = true;
  return Ok;
}

Status GdipGraphicsClear(GpGraphics* g, ARGB color) {
  TW_GP_CHECK();
  if (g == nullptr) return InvalidParameter;
  g->Prepare();
  g->painter->save();
  g->painter->resetTransform();
  g->painter->setCompositionMode(QPainter::CompositionMode_Source);
  g->painter->fillRect(QRectF(kHuge), ToQColor(color));
  g->painter->restore();
  return Ok;
}

#define TW_GP_MODE(Name, Type, field)                    \
  Status GdipSet##Name(GpGraphics* g, Type value) {      \
    TW_GP_CHECK();                                       \
    if (g == nullptr) return InvalidParameter;           \
    g->field = value;                                    \
    g->dirty = true;                                     \
    return Ok;                                           \
  }                                                      \
  Status GdipGet##Name(GpGraphics* g, Type* value) {     \
    TW_GP_CHECK();                                       \
    if (g == nullptr || value == nullptr) return InvalidParameter; \
    *value = g->field;                                   \
    return Ok;                                           \
  }

TW_GP_MODE(CompositingMode, CompositingMode, compositing)
TW_GP_MODE(CompositingQuality, std::int32_t, compositingQuality)
TW_GP_MODE(SmoothingMode, std::int32_t, smoothing)
TW_GP_MODE(PixelOffsetMode, std::int32_t, pixelOffset)
TW_GP_MODE(TextRenderingHint, TextRenderingHint, textHint)
TW_GP_MODE(InterpolationMode, std::int32_t, interpolation)
#undef TW_GP_MODE

Status GdipSetWorldTransform(GpGraphics* g, GpMatrix* matrix) {
  TW_GP_CHECK();
  if (g == nullptr || matrix == nullptr) return InvalidParameter;
  g->world = matrix->m;
  g->dirty = true;
  return Ok;
}
Status GdipResetWorldTransform(GpGraphics* g) {
  TW_GP_CHECK();
  if (g == nullptr) return InvalidParameter;
  g->world.reset();
  g->dirty = true;
  return Ok;
}
Status GdipMultiplyWorldTransform(GpGraphics* g, const GpMatrix* matrix, MatrixOrder order) {
  TW_GP_CHECK();
  if (g == nullptr || matrix == nullptr) return InvalidParameter;
  ApplyOrder(g->world, matrix->m, order);
  g->dirty = true;
  return Ok;
}
Status GdipTranslateWorldTransform(GpGraphics* g, Single dx, Single dy, MatrixOrder order) {
  TW_GP_CHECK();
  if (g == nullptr) return InvalidParameter;
  ApplyOrder(g->world, QTransform::fromTranslate(dx, dy), order);
  g->dirty = true;
  return Ok;
}
Status GdipScaleWorldTransform(GpGraphics* g, Single sx, Single sy, MatrixOrder order) {
  TW_GP_CHECK();
  if (g == nullptr) return InvalidParameter;
  ApplyOrder(g->world, QTransform::fromScale(sx, sy), order);
  g->dirty = true;
  return Ok;
}
Status GdipRotateWorldTransform(GpGraphics* g, Single angle, MatrixOrder order) {
  TW_GP_CHECK();
  if (g == nullptr) return InvalidParameter;
  QTransform r;
  r.rotate(angle);
  ApplyOrder(g->world, r, order);
  g->dirty = true;
  return Ok;
}
Status GdipGetWorldTransform(GpGraphics* g, GpMatrix* matrix) {
  TW_GP_CHECK();
  if (g == nullptr || matrix == nullptr) return InvalidParameter;
  matrix->m = g->world;
  return Ok;
}
Status GdipGetDpiX(GpGraphics* g, Single* dpi) {
  TW_GP_CHECK();
  if (g == nullptr || dpi == nullptr) return InvalidParameter;
  *dpi = 96;
  return Ok;
}
Status GdipGetDpiY(GpGraphics* g, Single* dpi) { return GdipGetDpiX(g, dpi); }

// Drawing

Status GdipDrawLine(GpGraphics* g, GpPen* pen, Single x1, Single y1, Single x2, Single y2) {
  TW_GP_CHECK();
  QPainterPath p(QPointF(x1, y1));
  p.lineTo(x2, y2);
  return Draw(g, pen, p);
}
Status GdipDrawLineI(GpGraphics* g, GpPen* pen, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  return GdipDrawLine(g, pen, x1, y1, x2, y2);
}
Status GdipDrawLines(GpGraphics* g, GpPen* pen, const TGPPointF* pts, std::int32_t count) {
  TW_GP_CHECK();
  if (pts == nullptr || count < 2) return InvalidParameter;
  return Draw(g, pen, Shape([&](GpPath* p) { GdipAddPathLine2(p, pts, count); }));
}
Status GdipDrawArc(GpGraphics* g, GpPen* pen, Single x, Single y, Single w, Single h, Single start, Single sweep) {
  TW_GP_CHECK();
  if (w <= 0 || h <= 0) return InvalidParameter;
  return Draw(g, pen, Shape([&](GpPath* p) { GdipAddPathArc(p, x, y, w, h, start, sweep); }));
}
Status GdipDrawBezier(GpGraphics* g, GpPen* pen, Single x1, Single y1, Single x2, Single y2, Single x3, Single y3,
                      Single x4, Single y4) {
  TW_GP_CHECK();
  QPainterPath p(QPointF(x1, y1));
  p.cubicTo(x2, y2, x3, y3, x4, y4);
  return Draw(g, pen, p);
}
Status GdipDrawBeziers(GpGraphics* g, GpPen* pen, const TGPPointF* pts, std::int32_t count) {
  TW_GP_CHECK();
  if (pts == nullptr || count < 4 || (count - 1) % 3 != 0) return InvalidParameter;
  return Draw(g, pen, Shape([&](GpPath* p) { GdipAddPathBeziers(p, pts, count); }));
}
Status GdipDrawRectangle(GpGraphics* g, GpPen* pen, Single x, Single y, Single w, Single h) {
  TW_GP_CHECK();
  return Draw(g, pen, Shape([&](GpPath* p) { GdipAddPathRectangle(p, x, y, w, h); }));
}
Status GdipDrawRectangleI(GpGraphics* g, GpPen* pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return GdipDrawRectangle(g, pen, x, y, w, h);
}
Status GdipDrawEllipse(GpGraphics* g, GpPen* pen, Single x, Single y, Single w, Single h) {
  TW_GP_CHECK();
  return Draw(g, pen, Shape([&](GpPath* p) { GdipAddPathEllipse(p, x, y, w, h); }));
}
Status GdipDrawEllipseI(GpGraphics* g, GpPen* pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return GdipDrawEllipse(g, pen, x, y, w, h);
}
Status GdipDrawPie(GpGraphics* g, GpPen* pen, Single x, Single y, Single w, Single h, Single start, Single sweep) {
  TW_GP_CHECK();
  if (w <= 0 || h <= 0) return InvalidParameter;
  return Draw(g, pen, Shape([&](GpPath* p) { GdipAddPathPie(p, x, y, w, h, start, sweep); }));
}
Status GdipDrawPolygon(GpGraphics* g, GpPen* pen, const TGPPointF* pts, std::int32_t count) {
  TW_GP_CHECK();
  if (pts == nullptr || count < 2) return InvalidParameter;
  return Draw(g, pen, Shape([&](GpPath* p) { GdipAddPathPolygon(p, pts, count); }));
}
Status GdipDrawPath(GpGraphics* g, GpPen* pen, GpPath* path) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  return Draw(g, pen, *path);
}
Status GdipFillRectangle(GpGraphics* g, GpBrush* brush, Single x, Single y, Single w, Single h) {
  TW_GP_CHECK();
  QPainterPath p;
  p.addRect(x, y, w, h);
  return Fill(g, brush, p);
}
Status GdipFillRectangleI(GpGraphics* g, GpBrush* brush, std::int32_t x, std::int32_t y, std::int32_t w,
                          std::int32_t h) {
  return GdipFillRectangle(g, brush, x, y, w, h);
}
Status GdipFillEllipse(GpGraphics* g, GpBrush* brush, Single x, Single y, Single w, Single h) {
  TW_GP_CHECK();
  return Fill(g, brush, Shape([&](GpPath* p) { GdipAddPathEllipse(p, x, y, w, h); }));
}
Status GdipFillEllipseI(GpGraphics* g, GpBrush* brush, std::int32_t x, std::int32_t y, std::int32_t w,
                        std::int32_t h) {
  return GdipFillEllipse(g, brush, x, y, w, h);
}
Status GdipFillPie(GpGraphics* g, GpBrush* brush, Single x, Single y, Single w, Single h, Single start,
                   Single sweep) {
  TW_GP_CHECK();
  if (w <= 0 || h <= 0) return InvalidParameter;
  return Fill(g, brush, Shape([&](GpPath* p) { GdipAddPathPie(p, x, y, w, h, start, sweep); }));
}
Status GdipFillPolygon(GpGraphics* g, GpBrush* brush, const TGPPointF* pts, std::int32_t count, FillMode mode) {
  TW_GP_CHECK();
  if (pts == nullptr || count < 1) return InvalidParameter;
  return Fill(g, brush, Shape([&](GpPath* p) {
                p->fillMode = mode;
                GdipAddPathPolygon(p, pts, count);
              }));
}
Status GdipFillPolygonI(GpGraphics* g, GpBrush* brush, const TGPPoint* pts, std::int32_t count, FillMode mode) {
  TW_GP_CHECK();
  if (pts == nullptr || count < 1) return InvalidParameter;
  std::vector<TGPPointF> f(count);
  for (int i = 0; i < count; ++i) f[i] = {Single(pts[i].X), Single(pts[i].Y)};
  return GdipFillPolygon(g, brush, f.data(), count, mode);
}
Status GdipFillPath(GpGraphics* g, GpBrush* brush, GpPath* path) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  return Fill(g, brush, *path);
}
Status GdipFillRegion(GpGraphics* g, GpBrush* brush, GpRegion* region) {
  TW_GP_CHECK();
  if (region == nullptr) return InvalidParameter;
  QPainterPath p;
  if (region->infinite)
    p.addRect(kHuge);
  else
    p = region->path;
  return Fill(g, brush, p);
}

// Clip

namespace {
Status CombineClip(GpGraphics* g, const QPainterPath& world, CombineMode mode) {
  if (g == nullptr) return InvalidParameter;
  if (mode < CombineModeReplace || mode > CombineModeComplement) return InvalidParameter;
  CombineArea(g->clipInfinite, g->clip, g->world.map(world), mode);
  g->dirty = true;
  return Ok;
}
}  // namespace

Status GdipSetClipGraphics(GpGraphics* g, GpGraphics* src, CombineMode mode) {
  TW_GP_CHECK();
  if (g == nullptr || src == nullptr) return InvalidParameter;
  if (src->clipInfinite) {
    if (mode == CombineModeReplace) g->clipInfinite = true;
    g->dirty = true;
    return Ok;
  }
  CombineArea(g->clipInfinite, g->clip, src->clip, mode);
  g->dirty = true;
  return Ok;
}
Status GdipSetClipRect(GpGraphics* g, Single x, Single y, Single w, Single h, CombineMode mode) {
  TW_GP_CHECK();
  QPainterPath p;
  p.addRect(QRectF(x, y, w, h).normalized());
  return CombineClip(g, p, mode);
}
Status GdipSetClipRectI(GpGraphics* g, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                        CombineMode mode) {
  return GdipSetClipRect(g, x, y, w, h, mode);
}
Status GdipSetClipPath(GpGraphics* g, GpPath* path, CombineMode mode) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  return CombineClip(g, path->ToQt(), mode);
}
Status GdipSetClipRegion(GpGraphics* g, GpRegion* region, CombineMode mode) {
  TW_GP_CHECK();
  if (g == nullptr || region == nullptr) return InvalidParameter;
  if (region->infinite) {
    QPainterPath huge;
    huge.addRect(kHuge);
    CombineArea(g->clipInfinite, g->clip, huge, mode);
    if (mode == CombineModeReplace || mode == CombineModeUnion) g->clipInfinite = true;
    g->dirty = true;
    return Ok;
  }
  return CombineClip(g, region->path, mode);
}
Status GdipSetClipHrgn(GpGraphics*, HRGN, CombineMode) { return NotImplemented; }
Status GdipResetClip(GpGraphics* g) {
  TW_GP_CHECK();
  if (g == nullptr) return InvalidParameter;
  g->clipInfinite = true;
  g->clip = QPainterPath();
  g->dirty = true;
  return Ok;
}
Status GdipGetClipBounds(GpGraphics* g, TGPRectF* rect) {
  TW_GP_CHECK();
  if (g == nullptr || rect == nullptr) return InvalidParameter;
  const QRectF b = g->world.inverted().map(g->clipInfinite ? [] {
    QPainterPath h;
    h.addRect(kHuge);
    return h;
  }() : g->clip).boundingRect();
  *rect = {Single(b.x()), Single(b.y()), Single(b.width()), Single(b.height())};
  return Ok;
}
Status GdipIsClipEmpty(GpGraphics* g, bool* result) {
  TW_GP_CHECK();
  if (g == nullptr || result == nullptr) return InvalidParameter;
  *result = !g->clipInfinite && g->clip.boundingRect().isEmpty();
  return Ok;
}

namespace {
// The visible clip in device pixels: the clip cut to the surface when the surface's size is known.
QPainterPath VisibleArea(const GpGraphics* g) {
  QPainterPath area;
  const QPaintDevice* device = g->painter ? g->painter->device() : nullptr;
  area.addRect(device ? QRectF(0, 0, device->width(), device->height()) : kHuge);
  return g->clipInfinite ? area : area.intersected(g->clip);
}
}  // namespace

Status GdipIsVisiblePoint(GpGraphics* g, Single x, Single y, bool* result) {
  TW_GP_CHECK();
  if (g == nullptr || result == nullptr) return InvalidParameter;
  *result = VisibleArea(g).contains(g->world.map(QPointF(x, y)));
  return Ok;
}
Status GdipIsVisiblePointI(GpGraphics* g, std::int32_t x, std::int32_t y, bool* result) {
  return GdipIsVisiblePoint(g, Single(x), Single(y), result);
}
Status GdipIsVisibleRect(GpGraphics* g, Single x, Single y, Single w, Single h, bool* result) {
  TW_GP_CHECK();
  if (g == nullptr || result == nullptr) return InvalidParameter;
  QPainterPath r;
  r.addRect(QRectF(x, y, w, h).normalized());
  *result = VisibleArea(g).intersects(g->world.map(r));
  return Ok;
}
Status GdipIsVisibleRectI(GpGraphics* g, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                          bool* result) {
  return GdipIsVisibleRect(g, Single(x), Single(y), Single(w), Single(h), result);
}

Status GdipSaveGraphics(GpGraphics* g, GraphicsState* state) {
  TW_GP_CHECK();
  if (g == nullptr || state == nullptr) return InvalidParameter;
  g->stack.push_back({g->world, g->clipInfinite, g->clip, g->smoothing, g->pixelOffset, g->compositingQuality,
                      g->interpolation, g->compositing, g->textHint, g->nextState});
  *state = g->nextState++;
  return Ok;
}
Status GdipRestoreGraphics(GpGraphics* g, GraphicsState state) {
  TW_GP_CHECK();
  if (g == nullptr) return InvalidParameter;
  for (std::size_t i = g->stack.size(); i-- > 0;) {
    if (g->stack[i].token != state) continue;
    const auto& s = g->stack[i];
    g->world = s.world;
    g->clipInfinite = s.clipInfinite;
    g->clip = s.clip;
    g->smoothing = s.smoothing;
    g->pixelOffset = s.pixelOffset;
    g->compositingQuality = s.compositingQuality;
    g->interpolation = s.interpolation;
    g->compositing = s.compositing;
    g->textHint = s.textHint;
    g->stack.resize(i);
    g->dirty = true;
    return Ok;
  }
  return Ok;  // an unknown state changes nothing
}

}  // namespace tidewell::gdiplus
