// The graphics object of our flat layer: a QPainter with clip, world transform, modes and a state stack.

#include <QPaintDevice>
#include <QPaintEngine>
#include <algorithm>
#include <cmath>
#include <limits>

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

QTransform GpGraphics::Outer() const {
  return QTransform::fromScale(PageFactorX(), PageFactor()) * containerBase;
}

GpFont GpGraphics::OnPage(const GpFont& font) const {
  GpFont f = font;
  // A size in a physical unit takes its pixels from this device's resolution (the font's own conversion counts
  // 96 dpi, so the ratio is exactly 1 at 96 dpi).
  if (f.unit != UnitWorld) {
    const qreal resolution = PixelsPerUnit(f.unit, dpiY) / PixelsPerUnit(f.unit);
    f.emSize = Single(f.emSize * resolution / PageFactor());
  }
  return f;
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
  if (clipInfinite && deviceClipInfinite) {
    painter->setClipping(false);
  } else if (deviceClipInfinite) {
    painter->setClipPath(clip);
  } else {
    painter->setClipPath(deviceClip);
    if (!clipInfinite) painter->setClipPath(clip, Qt::IntersectClip);
  }
  painter->setTransform(DeviceTransform());
  dirty = false;
}

namespace {

Status NewGraphicsOnPainter(QPainter* painter, GpGraphics** graphics) {
  auto* g = new GpGraphics;
  g->painter = painter;
  if (painter->hasClipping()) {
    g->deviceClipInfinite = false;
    g->deviceClip = painter->transform().map(painter->clipPath());
  }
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
StrokedPath SimplifiedQt(const GpPath& p, qreal tolerance) {
  using namespace PathPointType;
  constexpr std::size_t kWorthIt = 64;  // points; below this the pass costs more than it saves
  if (p.points.size() < kWorthIt || tolerance <= 0) return p.ToStroked();
  QPainterPath out;
  CloseFlags flags;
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
      flags.Moved(out);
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
      flags.Closed(out);
    }
  }
  flush();
  std::vector<bool> closed = flags.Take(out);
  return {std::move(out), std::move(closed)};
}

// A twentieth of a device pixel in world units.
qreal SimplifyTolerance(const GpGraphics* g) {
  if (g == nullptr) return 0;
  const qreal scale = std::sqrt(std::abs(g->DeviceTransform().determinant()));
  return scale > 0 ? 0.05 / scale : 0;
}

// The custom caps of a pen at the open ends of each figure (closed figures have no ends), in the line's brush.
void DrawCustomCaps(GpGraphics* g, const GpPen& pen, const StrokedPath& path, const QPen& line) {
  ForEachCustomCap(pen, path, line.widthF(), [&](const GpCustomLineCap& cap, const QTransform& onto) {
    if (!cap.fill.isEmpty()) g->painter->fillPath(onto.map(cap.fill), line.brush());
    if (!cap.stroke.isEmpty()) {
      QPen q = CapStrokePen(cap, line.widthF());
      q.setBrush(line.brush());
      g->painter->strokePath(onto.map(cap.stroke), q);
    }
  });
}

// ---- thin anti-aliased outlines ---------------------------------------------------------------------------------

// A cubic cut into straight pieces that stay within `tolerance` of it (the points after p0 are appended).
void FlattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, qreal tolerance, std::vector<QPointF>& out) {
  const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
  const qreal dd = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
  // Evenly spaced parameters: the chord error is at most 3/4 dd / n^2.
  const qreal pieces = std::ceil(std::sqrt(0.75 * dd / tolerance));
  const int n = pieces >= 1 && pieces <= 1024 ? static_cast<int>(pieces) : pieces > 1024 ? 1024 : 1;  // NaN: 1
  for (int i = 1; i < n; ++i) {
    const qreal t = qreal(i) / n, u = 1 - t;
    out.push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
  }
  out.push_back(p3);
}

// Exact-area coverage of closed polygons under the non-zero rule over a box of device pixels: each edge adds
// the signed area it covers to the cells of the rows it crosses, a running sum along each row gives the
// coverage. The same coverage Qt's anti-aliasing rasteriser computes, without its per-cell bookkeeping, which
// dominates when the polygons are a thin ring such as a one-pixel outline.
class CoverageBox {
 public:
  void Reset(int x0, int y0, int w, int h) {
    x0_ = x0;
    y0_ = y0;
    w_ = w;
    h_ = h;
    stride_ = w + 2;
    blocks_ = stride_ / kBlock + 1;
    // Both kept all zeros between uses (Blend clears what it reads).
    if (cells_.size() < static_cast<std::size_t>(stride_) * h) cells_.resize(static_cast<std::size_t>(stride_) * h);
    if (touched_.size() < static_cast<std::size_t>(blocks_) * h) touched_.resize(static_cast<std::size_t>(blocks_) * h);
  }

  // An edge in device coordinates, inside the box (so box coordinates are never negative and truncation is
  // the floor).
  void Edge(QPointF p, QPointF q) {
    p -= QPointF(x0_, y0_);
    q -= QPointF(x0_, y0_);
    if (p.y() == q.y()) return;
    double dir = 1;
    if (p.y() > q.y()) {
      std::swap(p, q);
      dir = -1;
    }
    const double dxdy = (q.x() - p.x()) / (q.y() - p.y());
    double x = p.x();
    const int yEnd = std::min(h_, Ceil(q.y()));
    for (int y = std::max(0, static_cast<int>(p.y())); y < yEnd; ++y) {
      float* row = &cells_[static_cast<std::size_t>(y) * stride_];
      const double dy = std::min<double>(y + 1, q.y()) - std::max<double>(y, p.y());
      const double xNext = x + dxdy * dy;
      const double d = dy * dir;
      const double xa = std::min(x, xNext), xb = std::max(x, xNext);
      const int ia = std::clamp(static_cast<int>(xa), 0, w_), ib = std::clamp(Ceil(xb), 0, w_ + 1);
      const double xaFloor = ia, xbCeil = ib;
      std::uint8_t* touched = &touched_[static_cast<std::size_t>(y) * blocks_];
      for (int b = ia / kBlock; b <= (ib + 1) / kBlock; ++b) touched[b] = 1;
      if (ib <= ia + 1) {
        // Within one pixel column: split by the mean x of the piece.
        const double right = 0.5 * (x + xNext) - xaFloor;
        row[ia] += static_cast<float>(d * (1 - right));
        row[ia + 1] += static_cast<float>(d * right);
      } else {
        const double s = 1 / (xb - xa);
        const double fa = xa - xaFloor;
        const double a0 = 0.5 * s * (1 - fa) * (1 - fa);
        const double fb = xb - xbCeil + 1;
        const double am = 0.5 * s * fb * fb;
        row[ia] += static_cast<float>(d * a0);
        if (ib == ia + 2) {
          row[ia + 1] += static_cast<float>(d * (1 - a0 - am));
        } else {
          const double a1 = s * (1.5 - fa);
          row[ia + 1] += static_cast<float>(d * (a1 - a0));
          for (int i = ia + 2; i < ib - 1; ++i) row[i] += static_cast<float>(d * s);
          const double a2 = a1 + (ib - ia - 3) * s;
          row[ib - 1] += static_cast<float>(d * (1 - a2 - am));
        }
        row[ib] += static_cast<float>(d * am);
      }
      x = xNext;
    }
  }

  // Blends the premultiplied colour at each pixel's coverage into a 32-bit image (source over; the image's
  // pixels premultiplied, or not when `straight`), and clears the cells.
  void Blend(QImage& image, QRgb premultiplied, bool straight) {
    for (int y = 0; y < h_; ++y) {
      float* row = &cells_[static_cast<std::size_t>(y) * stride_];
      std::uint8_t* touched = &touched_[static_cast<std::size_t>(y) * blocks_];
      auto* line = reinterpret_cast<QRgb*>(const_cast<uchar*>(image.constScanLine(y0_ + y))) + x0_;
      float sum = 0;
      for (int x = 0; x < w_;) {
        const int block = x / kBlock, end = std::min(w_, (block + 1) * kBlock);
        const bool cells = touched[block] != 0;
        touched[block] = 0;
        // No edge in this block and nothing covered coming into it: nothing covered in it either (the inside
        // of a ring).
        if (!cells && std::abs(sum) < 0.5f / 255) {
          x = end;
          continue;
        }
        for (; x < end; ++x) {
          sum += row[x];
          row[x] = 0;
          const auto coverage = static_cast<unsigned>(std::min(1.0f, std::abs(sum)) * 255 + 0.5f);
          if (coverage == 0) continue;
          const QRgb src = coverage == 255 ? premultiplied : ByteMul(premultiplied, coverage);
          if (straight)
            line[x] = qUnpremultiply(src + ByteMul(qPremultiply(line[x]), 255 - qAlpha(src)));
          else
            line[x] = src + ByteMul(line[x], 255 - qAlpha(src));
        }
      }
      row[w_] = row[w_ + 1] = 0;
      for (int b = w_ / kBlock; b < blocks_; ++b) touched[b] = 0;
    }
  }

 private:
  static int Ceil(double v) {
    const int i = static_cast<int>(v);
    return i + (i < v);
  }
  // Each channel times a / 255, rounded.
  static QRgb ByteMul(QRgb x, unsigned a) {
    std::uint32_t t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    std::uint32_t u = ((x >> 8) & 0xff00ff) * a;
    u = (u + ((u >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return u | t;
  }

  static constexpr int kBlock = 8;  // pixels a touched flag stands for
  int x0_ = 0, y0_ = 0, w_ = 0, h_ = 0, stride_ = 0, blocks_ = 0;
  std::vector<float> cells_;
  std::vector<std::uint8_t> touched_;
};

// The outline of a solid thin pen along a flattened figure, in device pixels, for the non-zero rule: both sides
// offset by half the width, the outer side of each join mitred (a miter longer than the limit clipped, or
// bevelled for `svgMiter`), the inner side taken through the vertex (the small overlaps fill once under the
// non-zero rule); a closed figure gives its two sides as two contours, an open one a single contour with flat
// ends. Each contour goes to `out` as a run of points closed back to its first.
class ThinOutline {
 public:
  ThinOutline(qreal halfWidth, qreal miterLimit, bool bevel, bool svgMiter)
      : hw_(halfWidth), limit_(miterLimit), bevel_(bevel), svgMiter_(svgMiter) {}

  void Figure(std::vector<QPointF>& v, std::vector<QPointF>& out, std::vector<std::size_t>& starts) {
    // Repeated points have no direction.
    v.erase(std::unique(v.begin(), v.end(),
                        [](QPointF a, QPointF b) { return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y()) < 1e-9; }),
            v.end());
    const bool closed = v.size() > 2 && std::abs(v.front().x() - v.back().x()) + std::abs(v.front().y() - v.back().y()) < 1e-9;
    if (closed) v.pop_back();
    const std::size_t n = v.size();
    if (n < 2) return;
    // Unit direction and length of the segment from v[i] to the next point.
    dirs_.resize(n);
    lengths_.resize(n);
    for (std::size_t i = 0; i < (closed ? n : n - 1); ++i) {
      const QPointF d = v[(i + 1) % n] - v[i];
      lengths_[i] = std::hypot(d.x(), d.y());
      dirs_[i] = d / lengths_[i];
    }
    const auto join = [&](std::size_t i, std::size_t before, std::vector<QPointF>& left) {
      Join(v[i], dirs_[before], dirs_[i], std::min(lengths_[before], lengths_[i]), left, right_);
    };
    const auto dir = [&](std::size_t i) { return dirs_[i]; };
    right_.clear();
    if (closed) {
      starts.push_back(out.size());
      for (std::size_t i = 0; i < n; ++i) join(i, (i + n - 1) % n, out);
      starts.push_back(out.size());
      out.insert(out.end(), right_.rbegin(), right_.rend());
      return;
    }
    starts.push_back(out.size());
    const QPointF d0 = dir(0), dn = dir(n - 2);
    out.push_back(v[0] + Normal(d0));
    right_.push_back(v[0] - Normal(d0));
    for (std::size_t i = 1; i + 1 < n; ++i) join(i, i - 1, out);
    out.push_back(v[n - 1] + Normal(dn));
    right_.push_back(v[n - 1] - Normal(dn));
    out.insert(out.end(), right_.rbegin(), right_.rend());
  }

 private:
  QPointF Normal(QPointF d) const { return QPointF(-d.y(), d.x()) * hw_; }

  // The points of both sides at a vertex between the directions d0 and d1 (the shorter of its two segments
  // `shortest` long), in the figure's order.
  void Join(QPointF p, QPointF d0, QPointF d1, qreal shortest, std::vector<QPointF>& left,
            std::vector<QPointF>& right) const {
    const QPointF n0 = Normal(d0), n1 = Normal(d1);
    const qreal cross = d0.x() * d1.y() - d0.y() * d1.x();
    const qreal dot = d0.x() * d1.x() + d0.y() * d1.y();
    if (std::abs(cross) < 1e-9 && dot > 0) {  // straight on
      left.push_back(p + n1);
      right.push_back(p - n1);
      return;
    }
    // A gentle turn (a flattened curve): both sides meet at their miter points, the inner one lying within
    // both segments' reach.
    if (dot > 0.9 && !bevel_ && limit_ >= 1.1) {  // such a miter is at most 1.03 half widths long
      const QPointF b = n0 + n1;
      const qreal scale = 2 * hw_ * hw_ / (b.x() * b.x() + b.y() * b.y());  // miter length / |b|, over |b|
      const qreal overlap = hw_ * std::abs(cross) / (1 + dot);          // hw tan(turn / 2)
      if (overlap < shortest) {
        left.push_back(p + b * scale);
        right.push_back(p - b * scale);
        return;
      }
    }
    // The side the path turns away from is the outer one.
    const bool leftOuter = cross < 0;
    Side(p, d0, d1, n0, n1, leftOuter, left);
    Side(p, d0, d1, -n0, -n1, !leftOuter, right);
  }

  void Side(QPointF p, QPointF d0, QPointF d1, QPointF n0, QPointF n1, bool outer, std::vector<QPointF>& out) const {
    out.push_back(p + n0);
    if (!outer) {
      out.push_back(p);
      out.push_back(p + n1);
      return;
    }
    QPointF b = n0 + n1;
    const qreal bl = std::hypot(b.x(), b.y());
    if (!bevel_ && bl > 1e-12) {
      b /= bl;
      const qreal along = (n0.x() * b.x() + n0.y() * b.y()) / hw_;  // cosine of half the turn
      const qreal miter = along > 1e-12 ? hw_ / along : std::numeric_limits<qreal>::infinity();
      if (miter <= limit_ * hw_) {
        out.push_back(p + b * miter);
      } else if (!svgMiter_) {
        // Cut across the bisector at the limit: both offset lines run on to that cut.
        const qreal reach = limit_ * hw_, grow0 = d0.x() * b.x() + d0.y() * b.y();
        const qreal t = grow0 > 1e-12 ? std::min((reach - hw_ * along) / grow0, reach) : reach;
        out.push_back(p + n0 + d0 * t);
        out.push_back(p + n1 - d1 * t);
      }
    }
    out.push_back(p + n1);
  }

  qreal hw_, limit_;
  bool bevel_, svgMiter_;
  std::vector<QPointF> right_, dirs_;
  std::vector<qreal> lengths_;
};

// Fills the outline of a thin solid pen straight into the painter's image when nothing but the plain case is in
// play (a detached 32-bit image, no clip, source-over at full opacity, a solid colour,
// flat ends, mitred or bevelled joins, a transform without shear or uneven scaling, the whole shape on the
// image); false when it did not, and Qt strokes.
constexpr qreal kMaxBoxPixels = 1 << 21;

bool FillThinOutline(GpGraphics* g, const QPen& pen, const QPainterPath& path) {
  QPainter* painter = g->painter;
  QPaintDevice* device = painter->device();
  if (device == nullptr || device->devType() != QInternal::Image) return false;
  auto* image = static_cast<QImage*>(device);
  const QImage::Format format = image->format();
  if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied &&
       format != QImage::Format_ARGB32) ||
      !image->isDetached() || image->devicePixelRatio() != 1)
    return false;
  if (painter->hasClipping() || painter->opacity() != 1 ||
      painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
      (painter->paintEngine() != nullptr && !painter->paintEngine()->systemClip().isEmpty()) ||
      pen.brush().style() != Qt::SolidPattern || pen.capStyle() != Qt::FlatCap)
    return false;
  const Qt::PenJoinStyle join = pen.joinStyle();
  if (join != Qt::MiterJoin && join != Qt::SvgMiterJoin && join != Qt::BevelJoin) return false;
  const QTransform t = painter->combinedTransform();
  // A circle of the pen must stay a circle on the device.
  const qreal scale = std::hypot(t.m11(), t.m12());
  if (t.type() > QTransform::TxRotate || std::abs(t.m11() - t.m22()) > 1e-6 * scale ||
      std::abs(t.m12() + t.m21()) > 1e-6 * scale)
    return false;
  const qreal halfWidth = pen.widthF() * scale / 2;

  static thread_local std::vector<QPointF> figure, points;
  static thread_local std::vector<std::size_t> starts;
  points.clear();
  starts.clear();
  // Qt's MiterJoin carries its limit in whole widths (see MakeQPen); the outline counts half widths.
  ThinOutline outline(halfWidth, join == Qt::MiterJoin ? 2 * pen.miterLimit() : pen.miterLimit(),
                      join == Qt::BevelJoin, join == Qt::SvgMiterJoin);
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    const QPointF p = t.map(QPointF(e.x, e.y));
    if (e.isMoveTo()) {
      outline.Figure(figure, points, starts);
      figure.clear();
      figure.push_back(p);
    } else if (e.isCurveTo() && i + 2 < path.elementCount() && !figure.empty()) {
      const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
      FlattenCubic(figure.back(), p, t.map(QPointF(c2.x, c2.y)), t.map(QPointF(end.x, end.y)), 0.05, figure);
      i += 2;
    } else if (!figure.empty()) {
      figure.push_back(p);
    }
  }
  outline.Figure(figure, points, starts);
  figure.clear();
  if (points.empty()) return true;
  qreal left = points[0].x(), right = left, top = points[0].y(), bottom = top;
  for (const QPointF& p : points) {
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  if (!(left >= 0 && top >= 0 && right < image->width() && bottom < image->height())) return false;
  // The pass keeps a cell per pixel of the box: a huge shape is left to Qt's rasteriser, which works in bands.
  if ((right - left + 3) * (bottom - top + 1) > kMaxBoxPixels) return false;

  static thread_local CoverageBox box;
  const int x0 = static_cast<int>(left), y0 = static_cast<int>(top);
  box.Reset(x0, y0, static_cast<int>(right) - x0 + 1, static_cast<int>(bottom) - y0 + 1);
  starts.push_back(points.size());
  for (std::size_t f = 0; f + 1 < starts.size(); ++f) {
    const std::size_t a = starts[f], b = starts[f + 1];
    for (std::size_t i = a; i + 1 < b; ++i) box.Edge(points[i], points[i + 1]);
    if (b - a > 1) box.Edge(points[b - 1], points[a]);
  }
  box.Blend(*image, qPremultiply(pen.color().rgba()), format == QImage::Format_ARGB32);
  return true;
}

Status Draw(GpGraphics* g, GpPen* pen, const StrokedPath& path) {
  if (g == nullptr || pen == nullptr) return InvalidParameter;
  g->Prepare();
  const QTransform device = g->DeviceTransform();
  QPen q = MakeQPen(*pen, g->BrushDevice());
  const BrushReach reach(g->painter, pen->brush, q.brush());
  const qreal scale = std::sqrt(std::abs(device.determinant()));
  // A miter that Qt would draw past its limit: a pen of at most a device pixel keeps to Qt's stroker and the thin
  // outline below (which cuts the miter itself; Qt's error there is under a fifth of a pixel).
  const bool thin = scale > 0 && q.widthF() * scale <= 1.0;
  if (PenNeedsOutline(*pen) || (!thin && MiterPassesLimit(*pen, path.path))) {
    // Compound bands, a shaped nib, an inset pen, ends Qt cannot draw or a miter past its limit: the covered area
    // is built and filled, its curves cut finely enough for the device (an eighth of a pixel or so). A thinner pen
    // is a device pixel wide, as Qt's stroker makes it elsewhere (its dashes measured in that width).
    GpPen nib = *pen;
    if (scale > 0) nib.width = std::max(nib.width, Single(1.0001 / scale));
    g->painter->fillPath(PenOutline(nib, path, scale > 0 ? kDrawnOutlineScale * scale : 1), q.brush());
    DrawCustomCaps(g, *pen, path, q);
    return Ok;
  }
  // A figure that ends on its start without being closed keeps both ends: Qt's stroker would join them, so its last
  // point moves back by a negligible part of a device pixel (custom caps still sit on the figure's own ends).
  const QPainterPath line = ForQtStroker(path, scale > 0 ? 1e-3 / scale : std::numeric_limits<qreal>::infinity());
  // Qt strokes pens of at most one device pixel with its cosmetic line drawer, whose anti-aliasing knows only a
  // few coverage levels: thin anti-aliased lines come out pale and stepped. Just over one device pixel (GDI+'s
  // least visible width) they go through the exact stroker. Dashed pens keep their width: their pattern is
  // measured in it.
  if (g->Antialias() && !q.isCosmetic() && q.style() == Qt::SolidLine && q.widthF() > 0 && scale > 0 &&
      q.widthF() * scale <= 1.0) {
    q.setWidthF(1.0001 / scale);
    if (!FillThinOutline(g, q, line)) g->painter->strokePath(line, q);
  } else {
    g->painter->strokePath(line, q);
  }
  DrawCustomCaps(g, *pen, path, q);
  return Ok;
}

Status Fill(GpGraphics* g, GpBrush* brush, const QPainterPath& path) {
  if (g == nullptr || brush == nullptr) return InvalidParameter;
  g->Prepare();
  if (brush->type == BrushTypePathGradient)
    FillWithPathGradient(g, *brush, path);
  else {
    const QBrush q = MakeQBrush(*brush, g->BrushDevice());
    const BrushReach reach(g->painter, *brush, q);
    g->painter->fillPath(path, q);
  }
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
  return Fill(g, brush, SimplifiedQt(path, SimplifyTolerance(g)).path);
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

// Only a device context of its own: a separate output device (a printer's) does not exist here.
Status GdipCreateFromHDC2(HDC hdc, void* device, GpGraphics** graphics) {
  if (device == nullptr) return GdipCreateFromHDC(hdc, graphics);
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
  // Pixels that are indices into a palette cannot be painted on.
  if (IsIndexedPixelFormat(image->pixelFormat)) return OutOfMemory;
  auto* g = new GpGraphics;
  QImage& src = image->image;
  // A second QImage over the same pixels: each graphics object paints with a painter of its own.
  g->surface = std::make_unique<QImage>(src.bits(), src.width(), src.height(), src.bytesPerLine(), src.format());
  // Qt's view of the surface stays at 96 dpi (the layer hands the painter pixels and fonts sized for 96 dpi);
  // the bitmap's own resolution is the graphics object's.
  g->surface->setDotsPerMeterX(3780);
  g->surface->setDotsPerMeterY(3780);
  g->dpiX = image->dpiX;
  g->dpiY = image->dpiY;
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

namespace {
// The caller's own transform: the whole one without the page transform and the container's base.
QTransform Local(const GpGraphics* g) { return g->world * g->Outer().inverted(); }
void SetLocal(GpGraphics* g, const QTransform& local) {
  g->world = local * g->Outer();
  g->dirty = true;
}
void ChangeLocal(GpGraphics* g, const QTransform& m, MatrixOrder order) {
  QTransform local = Local(g);
  ApplyOrder(local, m, order);
  SetLocal(g, local);
}
}  // namespace

Status GdipSetWorldTransform(GpGraphics* g, GpMatrix* matrix) {
  TW_GP_CHECK();
  if (g == nullptr || matrix == nullptr) return InvalidParameter;
  SetLocal(g, matrix->m);
  return Ok;
}
Status GdipResetWorldTransform(GpGraphics* g) {
  TW_GP_CHECK();
  if (g == nullptr) return InvalidParameter;
  SetLocal(g, QTransform());
  return Ok;
}
Status GdipMultiplyWorldTransform(GpGraphics* g, const GpMatrix* matrix, MatrixOrder order) {
  TW_GP_CHECK();
  if (g == nullptr || matrix == nullptr) return InvalidParameter;
  ChangeLocal(g, matrix->m, order);
  return Ok;
}
Status GdipTranslateWorldTransform(GpGraphics* g, Single dx, Single dy, MatrixOrder order) {
  TW_GP_CHECK();
  if (g == nullptr) return InvalidParameter;
  ChangeLocal(g, QTransform::fromTranslate(dx, dy), order);
  return Ok;
}
Status GdipScaleWorldTransform(GpGraphics* g, Single sx, Single sy, MatrixOrder order) {
  TW_GP_CHECK();
  if (g == nullptr) return InvalidParameter;
  ChangeLocal(g, QTransform::fromScale(sx, sy), order);
  return Ok;
}
Status GdipRotateWorldTransform(GpGraphics* g, Single angle, MatrixOrder order) {
  TW_GP_CHECK();
  if (g == nullptr) return InvalidParameter;
  QTransform r;
  r.rotate(angle);
  ChangeLocal(g, r, order);
  return Ok;
}
Status GdipGetWorldTransform(GpGraphics* g, GpMatrix* matrix) {
  TW_GP_CHECK();
  if (g == nullptr || matrix == nullptr) return InvalidParameter;
  matrix->m = Local(g);
  return Ok;
}
Status GdipGetDpiX(GpGraphics* g, Single* dpi) {
  TW_GP_CHECK();
  if (g == nullptr || dpi == nullptr) return InvalidParameter;
  *dpi = Single(g->dpiX);
  return Ok;
}
Status GdipGetDpiY(GpGraphics* g, Single* dpi) {
  TW_GP_CHECK();
  if (g == nullptr || dpi == nullptr) return InvalidParameter;
  *dpi = Single(g->dpiY);
  return Ok;
}

// Drawing

Status GdipDrawLine(GpGraphics* g, GpPen* pen, Single x1, Single y1, Single x2, Single y2) {
  TW_GP_CHECK();
  QPainterPath p(QPointF(x1, y1));
  p.lineTo(x2, y2);
  return Draw(g, pen, StrokedPath{p, {false}});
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
  return Draw(g, pen, StrokedPath{p, {false}});  // open, even where it comes back to its start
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
namespace {
// The device pixels that painting can reach: the surface cut to the clips' bounds, a pixel to spare each way.
// A region reaching far past them (everything but a circle) is rasterised no further.
QRect ShownPixels(const GpGraphics* g) {
  QRectF shown = kHuge;
  if (const QPaintDevice* device = g->painter ? g->painter->device() : nullptr)
    shown = QRectF(0, 0, device->width(), device->height());
  if (!g->deviceClipInfinite) shown &= g->deviceClip.boundingRect();
  if (!g->clipInfinite) shown &= g->clip.boundingRect();
  if (shown.isEmpty()) return QRect();
  constexpr qreal kReach = 1 << 30;
  auto at = [&](qreal v) { return static_cast<int>(std::clamp(v, -kReach, kReach)); };
  return QRect(QPoint(at(std::floor(shown.left())) - 1, at(std::floor(shown.top())) - 1),
               QPoint(at(std::ceil(shown.right())) + 1, at(std::ceil(shown.bottom())) + 1));
}
}  // namespace

Status GdipFillRegion(GpGraphics* g, GpBrush* brush, GpRegion* region) {
  TW_GP_CHECK();
  if (region == nullptr) return InvalidParameter;
  QPainterPath p;
  if (region->infinite) {
    p.addRect(kHuge);
  } else if (g == nullptr || g->Antialias()) {
    p = region->path;
  } else {
    // Without anti-aliasing the fill paints the region's own pixels, the ones its scans name: the painter puts
    // its pixel samples just inside the bands' whole-pixel edges, so it paints each band's pixels and no others.
    bool invertible = false;
    const QTransform back = g->world.inverted(&invertible);
    if (!invertible) return Fill(g, brush, p);
    const qreal sample = 0.5 - g->Offset().dx();
    QPainterPath bands;
    bands.setFillRule(Qt::WindingFill);
    for (const QRect& r : PixelBands(region->path, g->world, sample, ShownPixels(g))) bands.addRect(QRectF(r));
    p = back.map(bands);
  }
  return Fill(g, brush, p);
}

// Clip

namespace {
// Inside a container the clip never reaches beyond the one the container began with.
void Confine(GpGraphics* g) {
  if (!g->containerClipInfinite) CombineArea(g->clipInfinite, g->clip, g->containerClip, CombineModeIntersect);
  g->dirty = true;
}
Status CombineClip(GpGraphics* g, const QPainterPath& world, CombineMode mode) {
  if (g == nullptr) return InvalidParameter;
  if (mode < CombineModeReplace || mode > CombineModeComplement) return InvalidParameter;
  CombineArea(g->clipInfinite, g->clip, g->world.map(world), mode);
  Confine(g);
  return Ok;
}
}  // namespace

Status GdipSetClipGraphics(GpGraphics* g, GpGraphics* src, CombineMode mode) {
  TW_GP_CHECK();
  if (g == nullptr || src == nullptr) return InvalidParameter;
  if (src->clipInfinite) {
    if (mode == CombineModeReplace) g->clipInfinite = true;
    Confine(g);
    return Ok;
  }
  CombineArea(g->clipInfinite, g->clip, src->clip, mode);
  Confine(g);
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
    Confine(g);
    return Ok;
  }
  return CombineClip(g, region->path, mode);
}
Status GdipSetClipHrgn(GpGraphics*, HRGN, CombineMode) { return NotImplemented; }
Status GdipResetClip(GpGraphics* g) {
  TW_GP_CHECK();
  if (g == nullptr) return InvalidParameter;
  g->clipInfinite = g->containerClipInfinite;
  g->clip = g->containerClip;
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
  *rect = ToRectF(b);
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
  if (!g->deviceClipInfinite) area = area.intersected(g->deviceClip);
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

namespace {
void PushState(GpGraphics* g) {
  g->stack.push_back({g->world, g->clipInfinite, g->clip, g->smoothing, g->pixelOffset, g->compositingQuality,
                      g->interpolation, g->compositing, g->textHint, g->nextState, g->pageUnit, g->pageScale,
                      g->containerBase, g->containerClipInfinite, g->containerClip});
}
}  // namespace

Status GdipSaveGraphics(GpGraphics* g, GraphicsState* state) {
  TW_GP_CHECK();
  if (g == nullptr || state == nullptr) return InvalidParameter;
  PushState(g);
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
    g->pageUnit = s.pageUnit;
    g->pageScale = s.pageScale;
    g->containerBase = s.containerBase;
    g->containerClipInfinite = s.containerClipInfinite;
    g->containerClip = s.containerClip;
    g->stack.resize(i);
    g->dirty = true;
    return Ok;
  }
  return Ok;  // an unknown state changes nothing
}

// Integer forms and lists of shapes

namespace {
std::vector<TGPPointF> ToF(const TGPPoint* pts, std::int32_t count) {
  std::vector<TGPPointF> f(static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = {Single(pts[i].X), Single(pts[i].Y)};
  return f;
}
std::vector<TGPRectF> ToF(const TGPRect* rects, std::int32_t count) {
  std::vector<TGPRectF> f(static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < f.size(); ++i)
    f[i] = {Single(rects[i].X), Single(rects[i].Y), Single(rects[i].Width), Single(rects[i].Height)};
  return f;
}
// A point list of an integer form: InvalidParameter for a missing list or a count below one.
template <class F>
Status WithPointsF(const TGPPoint* pts, std::int32_t count, F f) {
  if (pts == nullptr || count < 1) return InvalidParameter;
  const std::vector<TGPPointF> pf = ToF(pts, count);
  return f(pf.data());
}
}  // namespace

Status GdipDrawLinesI(GpGraphics* g, GpPen* pen, const TGPPoint* pts, std::int32_t count) {
  TW_GP_CHECK();
  return WithPointsF(pts, count, [&](const TGPPointF* f) { return GdipDrawLines(g, pen, f, count); });
}
Status GdipDrawArcI(GpGraphics* g, GpPen* pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    Single start, Single sweep) {
  return GdipDrawArc(g, pen, x, y, w, h, start, sweep);
}
Status GdipDrawBezierI(GpGraphics* g, GpPen* pen, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                       std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4) {
  return GdipDrawBezier(g, pen, x1, y1, x2, y2, x3, y3, x4, y4);
}
Status GdipDrawBeziersI(GpGraphics* g, GpPen* pen, const TGPPoint* pts, std::int32_t count) {
  TW_GP_CHECK();
  return WithPointsF(pts, count, [&](const TGPPointF* f) { return GdipDrawBeziers(g, pen, f, count); });
}
Status GdipDrawRectangles(GpGraphics* g, GpPen* pen, const TGPRectF* rects, std::int32_t count) {
  TW_GP_CHECK();
  if (rects == nullptr || count < 1) return InvalidParameter;
  return Draw(g, pen, Shape([&](GpPath* p) { GdipAddPathRectangles(p, rects, count); }));
}
Status GdipDrawRectanglesI(GpGraphics* g, GpPen* pen, const TGPRect* rects, std::int32_t count) {
  TW_GP_CHECK();
  if (rects == nullptr || count < 1) return InvalidParameter;
  return GdipDrawRectangles(g, pen, ToF(rects, count).data(), count);
}
Status GdipDrawPieI(GpGraphics* g, GpPen* pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    Single start, Single sweep) {
  return GdipDrawPie(g, pen, x, y, w, h, start, sweep);
}
Status GdipDrawPolygonI(GpGraphics* g, GpPen* pen, const TGPPoint* pts, std::int32_t count) {
  TW_GP_CHECK();
  return WithPointsF(pts, count, [&](const TGPPointF* f) { return GdipDrawPolygon(g, pen, f, count); });
}

// Cardinal splines through the points: open (at least two points) or closed (at least three).
Status GdipDrawCurve2(GpGraphics* g, GpPen* pen, const TGPPointF* pts, std::int32_t count, Single tension) {
  TW_GP_CHECK();
  if (pts == nullptr || count < 2) return InvalidParameter;
  return Draw(g, pen, Shape([&](GpPath* p) { GdipAddPathCurve2(p, pts, count, tension); }));
}
Status GdipDrawCurve(GpGraphics* g, GpPen* pen, const TGPPointF* pts, std::int32_t count) {
  return GdipDrawCurve2(g, pen, pts, count, 0.5f);
}
Status GdipDrawCurve3(GpGraphics* g, GpPen* pen, const TGPPointF* pts, std::int32_t count, std::int32_t offset,
                      std::int32_t numberOfSegments, Single tension) {
  TW_GP_CHECK();
  if (pts == nullptr || count < 2 || offset < 0 || numberOfSegments < 1 || offset + numberOfSegments >= count)
    return InvalidParameter;
  return Draw(g, pen,
              Shape([&](GpPath* p) { GdipAddPathCurve3(p, pts, count, offset, numberOfSegments, tension); }));
}
Status GdipDrawCurveI(GpGraphics* g, GpPen* pen, const TGPPoint* pts, std::int32_t count) {
  TW_GP_CHECK();
  return WithPointsF(pts, count, [&](const TGPPointF* f) { return GdipDrawCurve(g, pen, f, count); });
}
Status GdipDrawCurve2I(GpGraphics* g, GpPen* pen, const TGPPoint* pts, std::int32_t count, Single tension) {
  TW_GP_CHECK();
  return WithPointsF(pts, count, [&](const TGPPointF* f) { return GdipDrawCurve2(g, pen, f, count, tension); });
}
Status GdipDrawCurve3I(GpGraphics* g, GpPen* pen, const TGPPoint* pts, std::int32_t count, std::int32_t offset,
                       std::int32_t numberOfSegments, Single tension) {
  TW_GP_CHECK();
  return WithPointsF(pts, count, [&](const TGPPointF* f) {
    return GdipDrawCurve3(g, pen, f, count, offset, numberOfSegments, tension);
  });
}
Status GdipDrawClosedCurve2(GpGraphics* g, GpPen* pen, const TGPPointF* pts, std::int32_t count, Single tension) {
  TW_GP_CHECK();
  if (pts == nullptr || count < 3) return InvalidParameter;
  return Draw(g, pen, Shape([&](GpPath* p) { GdipAddPathClosedCurve2(p, pts, count, tension); }));
}
Status GdipDrawClosedCurve(GpGraphics* g, GpPen* pen, const TGPPointF* pts, std::int32_t count) {
  return GdipDrawClosedCurve2(g, pen, pts, count, 0.5f);
}
Status GdipDrawClosedCurveI(GpGraphics* g, GpPen* pen, const TGPPoint* pts, std::int32_t count) {
  TW_GP_CHECK();
  return WithPointsF(pts, count, [&](const TGPPointF* f) { return GdipDrawClosedCurve(g, pen, f, count); });
}
Status GdipDrawClosedCurve2I(GpGraphics* g, GpPen* pen, const TGPPoint* pts, std::int32_t count, Single tension) {
  TW_GP_CHECK();
  return WithPointsF(pts, count,
                     [&](const TGPPointF* f) { return GdipDrawClosedCurve2(g, pen, f, count, tension); });
}
Status GdipFillClosedCurve2(GpGraphics* g, GpBrush* brush, const TGPPointF* pts, std::int32_t count, Single tension,
                            FillMode mode) {
  TW_GP_CHECK();
  if (pts == nullptr || count < 3) return InvalidParameter;
  return Fill(g, brush, Shape([&](GpPath* p) {
                p->fillMode = mode;
                GdipAddPathClosedCurve2(p, pts, count, tension);
              }));
}
Status GdipFillClosedCurve(GpGraphics* g, GpBrush* brush, const TGPPointF* pts, std::int32_t count) {
  return GdipFillClosedCurve2(g, brush, pts, count, 0.5f, FillModeAlternate);
}
Status GdipFillClosedCurveI(GpGraphics* g, GpBrush* brush, const TGPPoint* pts, std::int32_t count) {
  TW_GP_CHECK();
  return WithPointsF(pts, count, [&](const TGPPointF* f) { return GdipFillClosedCurve(g, brush, f, count); });
}
Status GdipFillClosedCurve2I(GpGraphics* g, GpBrush* brush, const TGPPoint* pts, std::int32_t count, Single tension,
                             FillMode mode) {
  TW_GP_CHECK();
  return WithPointsF(pts, count,
                     [&](const TGPPointF* f) { return GdipFillClosedCurve2(g, brush, f, count, tension, mode); });
}
Status GdipFillRectangles(GpGraphics* g, GpBrush* brush, const TGPRectF* rects, std::int32_t count) {
  TW_GP_CHECK();
  if (rects == nullptr || count < 1) return InvalidParameter;
  // Each rectangle on its own: where two overlap, the overlap is painted (as by one call per rectangle).
  return Fill(g, brush, Shape([&](GpPath* p) {
                p->fillMode = FillModeWinding;
                for (std::int32_t i = 0; i < count; ++i) {
                  const QRectF r = QRectF(rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height).normalized();
                  const TGPRectF n = ToRectF(r);
                  GdipAddPathRectangles(p, &n, 1);
                }
              }));
}
Status GdipFillRectanglesI(GpGraphics* g, GpBrush* brush, const TGPRect* rects, std::int32_t count) {
  TW_GP_CHECK();
  if (rects == nullptr || count < 1) return InvalidParameter;
  return GdipFillRectangles(g, brush, ToF(rects, count).data(), count);
}
Status GdipFillPieI(GpGraphics* g, GpBrush* brush, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    Single start, Single sweep) {
  return GdipFillPie(g, brush, x, y, w, h, start, sweep);
}

// Page transform, rendering state, coordinates

Status GdipSetPageUnit(GpGraphics* g, Unit unit) {
  TW_GP_CHECK();
  // The world unit is no page unit.
  if (g == nullptr || unit <= UnitWorld || unit > UnitMillimeter) return InvalidParameter;
  const QTransform local = Local(g);
  g->pageUnit = unit;
  SetLocal(g, local);
  return Ok;
}
Status GdipGetPageUnit(GpGraphics* g, Unit* unit) {
  TW_GP_CHECK();
  if (g == nullptr || unit == nullptr) return InvalidParameter;
  *unit = g->pageUnit;
  return Ok;
}
Status GdipSetPageScale(GpGraphics* g, Single scale) {
  TW_GP_CHECK();
  if (g == nullptr || !(scale > 0) || !std::isfinite(scale)) return InvalidParameter;
  const QTransform local = Local(g);
  g->pageScale = scale;
  SetLocal(g, local);
  return Ok;
}
Status GdipGetPageScale(GpGraphics* g, Single* scale) {
  TW_GP_CHECK();
  if (g == nullptr || scale == nullptr) return InvalidParameter;
  *scale = g->pageScale;
  return Ok;
}
Status GdipSetRenderingOrigin(GpGraphics* g, std::int32_t x, std::int32_t y) {
  TW_GP_CHECK();
  if (g == nullptr) return InvalidParameter;
  g->originX = x;
  g->originY = y;
  return Ok;
}
Status GdipGetRenderingOrigin(GpGraphics* g, std::int32_t* x, std::int32_t* y) {
  TW_GP_CHECK();
  if (g == nullptr || x == nullptr || y == nullptr) return InvalidParameter;
  *x = g->originX;
  *y = g->originY;
  return Ok;
}
Status GdipSetTextContrast(GpGraphics* g, std::uint32_t contrast) {
  TW_GP_CHECK();
  if (g == nullptr || contrast > 12) return InvalidParameter;
  g->textContrast = contrast;
  return Ok;
}
Status GdipGetTextContrast(GpGraphics* g, std::uint32_t* contrast) {
  TW_GP_CHECK();
  if (g == nullptr || contrast == nullptr) return InvalidParameter;
  *contrast = g->textContrast;
  return Ok;
}

namespace {
// From the space to device pixels.
QTransform ToDevice(const GpGraphics* g, CoordinateSpace space) {
  switch (space) {
    case CoordinateSpaceWorld: return g->world;
    case CoordinateSpacePage: return g->Outer();
    default: return {};
  }
}
bool ValidSpace(CoordinateSpace s) { return s >= CoordinateSpaceWorld && s <= CoordinateSpaceDevice; }
}  // namespace

Status GdipTransformPoints(GpGraphics* g, CoordinateSpace destSpace, CoordinateSpace srcSpace, TGPPointF* pts,
                           std::int32_t count) {
  TW_GP_CHECK();
  if (g == nullptr || pts == nullptr || count < 1 || !ValidSpace(destSpace) || !ValidSpace(srcSpace))
    return InvalidParameter;
  bool invertible = true;
  const QTransform m = ToDevice(g, srcSpace) * ToDevice(g, destSpace).inverted(&invertible);
  if (!invertible) return InvalidParameter;
  for (std::int32_t i = 0; i < count; ++i) {
    const QPointF q = m.map(QPointF(pts[i].X, pts[i].Y));
    pts[i] = {Single(q.x()), Single(q.y())};
  }
  return Ok;
}
Status GdipTransformPointsI(GpGraphics* g, CoordinateSpace destSpace, CoordinateSpace srcSpace, TGPPoint* pts,
                            std::int32_t count) {
  TW_GP_CHECK();
  if (pts == nullptr || count < 1) return InvalidParameter;
  std::vector<TGPPointF> f = ToF(pts, count);
  const Status s = GdipTransformPoints(g, destSpace, srcSpace, f.data(), count);
  if (s != Ok) return s;
  for (std::int32_t i = 0; i < count; ++i)
    pts[i] = {static_cast<std::int32_t>(std::lround(f[i].X)), static_cast<std::int32_t>(std::lround(f[i].Y))};
  return Ok;
}
Status GdipGetNearestColor(GpGraphics* g, ARGB* color) {
  TW_GP_CHECK();
  if (g == nullptr || color == nullptr) return InvalidParameter;
  return Ok;  // every surface here holds 32-bit colour: each colour is its own nearest
}
Status GdipComment(GpGraphics* g, std::uint32_t sizeData, const std::uint8_t* data) {
  TW_GP_CHECK();
  if (g == nullptr || (data == nullptr && sizeData > 0)) return InvalidParameter;
  return Ok;  // comments go into metafiles only; no surface here records one
}

// Clip queries and moves

Status GdipTranslateClip(GpGraphics* g, Single dx, Single dy) {
  TW_GP_CHECK();
  if (g == nullptr) return InvalidParameter;
  if (g->clipInfinite) return Ok;
  // The offset is in world units: move the clip in world space.
  const QTransform toWorld = g->world.inverted();
  g->clip = g->world.map(toWorld.map(g->clip).translated(dx, dy));
  Confine(g);
  return Ok;
}
Status GdipTranslateClipI(GpGraphics* g, std::int32_t dx, std::int32_t dy) {
  return GdipTranslateClip(g, Single(dx), Single(dy));
}
Status GdipGetClip(GpGraphics* g, GpRegion* region) {
  TW_GP_CHECK();
  if (g == nullptr || region == nullptr) return InvalidParameter;
  region->infinite = g->clipInfinite;
  region->path = g->clipInfinite ? QPainterPath() : g->world.inverted().map(g->clip);
  return Ok;
}
namespace {
// The integer form of a rectangle getter: the rectangle of whole pixels covering its answer.
Status CoveringRect(Status (*getter)(GpGraphics*, TGPRectF*), GpGraphics* g, TGPRect* rect) {
  TW_GP_CHECK();
  if (rect == nullptr) return InvalidParameter;
  TGPRectF f{};
  const Status s = getter(g, &f);
  if (s == Ok) *rect = AlignedRect(f);
  return s;
}
}  // namespace
Status GdipGetClipBoundsI(GpGraphics* g, TGPRect* rect) { return CoveringRect(GdipGetClipBounds, g, rect); }
Status GdipGetVisibleClipBounds(GpGraphics* g, TGPRectF* rect) {
  TW_GP_CHECK();
  if (g == nullptr || rect == nullptr) return InvalidParameter;
  const QRectF b = g->world.inverted().map(VisibleArea(g)).boundingRect();
  *rect = ToRectF(b);
  return Ok;
}
Status GdipGetVisibleClipBoundsI(GpGraphics* g, TGPRect* rect) {
  return CoveringRect(GdipGetVisibleClipBounds, g, rect);
}
Status GdipIsVisibleClipEmpty(GpGraphics* g, bool* result) {
  TW_GP_CHECK();
  if (g == nullptr || result == nullptr) return InvalidParameter;
  *result = VisibleArea(g).boundingRect().isEmpty();
  return Ok;
}

// Containers: a saved state, after which the caller starts from an identity transform, the default page and
// quality settings, and the clip in force (which nothing inside can widen).

namespace {
Status Begin(GpGraphics* g, const QTransform& mapping, GraphicsState* state) {
  PushState(g);
  *state = g->nextState++;
  g->containerBase = mapping * g->world;
  // Quality settings do not carry into a container: it starts from the defaults of a new object.
  const GpGraphics fresh;
  g->smoothing = fresh.smoothing;
  g->pixelOffset = fresh.pixelOffset;
  g->compositingQuality = fresh.compositingQuality;
  g->interpolation = fresh.interpolation;
  g->compositing = fresh.compositing;
  g->textHint = fresh.textHint;
  g->pageUnit = fresh.pageUnit;
  g->pageScale = fresh.pageScale;
  g->world = g->containerBase;
  g->containerClipInfinite = g->clipInfinite;
  g->containerClip = g->clip;
  g->dirty = true;
  return Ok;
}
}  // namespace

Status GdipBeginContainer2(GpGraphics* g, GraphicsContainer* state) {
  TW_GP_CHECK();
  if (g == nullptr || state == nullptr) return InvalidParameter;
  return Begin(g, QTransform(), state);
}
Status GdipBeginContainer(GpGraphics* g, const TGPRectF* dstRect, const TGPRectF* srcRect, Unit unit,
                          GraphicsContainer* state) {
  TW_GP_CHECK();
  if (g == nullptr || dstRect == nullptr || srcRect == nullptr || state == nullptr) return InvalidParameter;
  if (unit < UnitWorld || unit > UnitMillimeter) return InvalidParameter;
  // The source rectangle (in the unit) is mapped onto the destination rectangle (in the caller's world).
  const qreal kx = PixelsPerUnit(unit, g->dpiX), ky = PixelsPerUnit(unit, g->dpiY);
  const qreal sw = srcRect->Width * kx, sh = srcRect->Height * ky;
  if (sw == 0 || sh == 0) return InvalidParameter;
  QTransform mapping = QTransform::fromTranslate(-srcRect->X * kx, -srcRect->Y * ky);
  mapping *= QTransform::fromScale(dstRect->Width / sw, dstRect->Height / sh);
  mapping *= QTransform::fromTranslate(dstRect->X, dstRect->Y);
  return Begin(g, mapping, state);
}
Status GdipBeginContainerI(GpGraphics* g, const TGPRect* dstRect, const TGPRect* srcRect, Unit unit,
                           GraphicsContainer* state) {
  TW_GP_CHECK();
  if (dstRect == nullptr || srcRect == nullptr) return InvalidParameter;
  const TGPRectF d = ToF(dstRect, 1)[0], s = ToF(srcRect, 1)[0];
  return GdipBeginContainer(g, &d, &s, unit, state);
}
Status GdipEndContainer(GpGraphics* g, GraphicsContainer state) { return GdipRestoreGraphics(g, state); }

}  // namespace tidewell::gdiplus
