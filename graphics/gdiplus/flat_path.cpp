// Paths (points with their type bytes), matrices and regions of our flat layer.

#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>

#include "graphics/gdiplus/flat_internal.h"
#include "graphics/gdiplus/gdiplus_binding.h"

namespace tidewell::gdiplus {
namespace {

using namespace PathPointType;

// The first point of a new piece: it starts a figure, or joins the open one with a line.
void AddFirst(GpPath* p, QPointF pt) {
  if (p->newFigure) {
    p->points.push_back(pt);
    p->types.push_back(Start);
    p->newFigure = false;
  } else if (p->points.empty() || p->points.back() != pt) {
    p->points.push_back(pt);
    p->types.push_back(Line);
  }
}

void Add(GpPath* p, QPointF pt, std::uint8_t type) {
  p->points.push_back(pt);
  p->types.push_back(type);
}

void CloseLast(GpPath* p) {
  if (!p->types.empty()) p->types.back() |= CloseSubpath;
  p->newFigure = true;
}

// Our path is about to change: it is no longer a lone ellipse.
void Touch(GpPath* p) { p->ellipse.reset(); }

std::vector<QPointF> ToPoints(const TGPPoint* pts, std::int32_t count) {
  std::vector<QPointF> v(count);
  for (int i = 0; i < count; ++i) v[i] = QPointF(pts[i].X, pts[i].Y);
  return v;
}
std::vector<QPointF> ToPoints(const TGPPointF* pts, std::int32_t count) {
  std::vector<QPointF> v(count);
  for (int i = 0; i < count; ++i) v[i] = QPointF(pts[i].X, pts[i].Y);
  return v;
}

// Cardinal spline through the points as Béziers.
void AddCardinal(GpPath* p, const std::vector<QPointF>& v, qreal tension, bool closed) {
  const int n = static_cast<int>(v.size());
  const qreal k = tension / 3;
  auto at = [&](int i) {
    if (closed) return v[((i % n) + n) % n];
    return v[std::clamp(i, 0, n - 1)];
  };
  AddFirst(p, v[0]);
  const int segments = closed ? n : n - 1;
  for (int i = 0; i < segments; ++i) {
    const QPointF c1 = at(i) + k * (at(i + 1) - at(i - 1));
    const QPointF c2 = at(i + 1) - k * (at(i + 2) - at(i));
    Add(p, c1, Bezier);
    Add(p, c2, Bezier);
    Add(p, at(i + 1), Bezier);
  }
  if (closed) CloseLast(p);
}

}  // namespace

QPainterPath GpPath::ToQt() const { return ToStroked().path; }

StrokedPath GpPath::ToStroked() const {
  QPainterPath q;
  q.setFillRule(fillMode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
  CloseFlags flags;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t t = types[i] & PathTypeMask;
    if (t == Start) {
      q.moveTo(points[i]);
      flags.Moved(q);
    } else if (t == Bezier && i + 2 < n) {
      q.cubicTo(points[i], points[i + 1], points[i + 2]);
      i += 2;
    } else {
      q.lineTo(points[i]);
    }
    if (types[i] & CloseSubpath) {
      q.closeSubpath();
      flags.Closed(q);
    }
  }
  std::vector<bool> closed = flags.Take(q);
  return {std::move(q), std::move(closed)};
}

void AppendArc(GpPath* p, qreal x, qreal y, qreal w, qreal h, qreal start, qreal sweep) {
  const qreal rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
  const qreal pi = std::numbers::pi;
  // A ray at angle phi (clockwise on screen) meets the ellipse at the parametric angle atan2(rx sin, ry cos).
  auto param = [&](qreal deg) {
    const qreal r = deg * pi / 180;
    return std::atan2(rx * std::sin(r), ry * std::cos(r));
  };
  const qreal t0 = param(start);
  qreal delta;
  if (std::abs(sweep) >= 360) {
    delta = sweep > 0 ? 2 * pi : -2 * pi;
  } else {
    const qreal ideal = sweep * pi / 180;
    delta = param(start + sweep) - t0;
    while (delta - ideal > pi) delta -= 2 * pi;
    while (delta - ideal < -pi) delta += 2 * pi;
  }
  auto pt = [&](qreal t) { return QPointF(cx + rx * std::cos(t), cy + ry * std::sin(t)); };
  AddFirst(p, pt(t0));
  const int n = std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (pi / 2) - 1e-9)));
  const qreal d = delta / n;
  const qreal k = 4.0 / 3.0 * std::tan(d / 4);
  for (int i = 0; i < n; ++i) {
    const qreal a = t0 + i * d, b = a + d;
    Add(p, QPointF(cx + rx * (std::cos(a) - k * std::sin(a)), cy + ry * (std::sin(a) + k * std::cos(a))), Bezier);
    Add(p, QPointF(cx + rx * (std::cos(b) + k * std::sin(b)), cy + ry * (std::sin(b) - k * std::cos(b))), Bezier);
    Add(p, pt(b), Bezier);
  }
}

Status GdipCreatePath(FillMode mode, GpPath** path) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  *path = new GpPath;
  (*path)->fillMode = mode;
  return Ok;
}

Status GdipCreatePath2(const TGPPointF* points, const std::uint8_t* types, std::int32_t count, FillMode mode,
                       GpPath** path) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  *path = nullptr;
  if (count < 0 || (count > 0 && (points == nullptr || types == nullptr))) return InvalidParameter;
  auto* p = new GpPath;
  p->fillMode = mode;
  p->points = ToPoints(points, count);
  p->types.assign(types, types + count);
  p->newFigure = count == 0 || (p->types.back() & CloseSubpath);
  *path = p;
  return Ok;
}

Status GdipClonePath(GpPath* path, GpPath** clone) {
  TW_GP_CHECK();
  if (path == nullptr || clone == nullptr) return InvalidParameter;
  *clone = new GpPath(*path);
  return Ok;
}

Status GdipDeletePath(GpPath* path) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  delete path;
  return Ok;
}

Status GdipResetPath(GpPath* path) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  const FillMode keep = FillModeAlternate;
  *path = GpPath{};
  path->fillMode = keep;
  return Ok;
}

Status GdipGetPointCount(GpPath* path, std::int32_t* count) {
  TW_GP_CHECK();
  if (path == nullptr || count == nullptr) return InvalidParameter;
  *count = static_cast<std::int32_t>(path->points.size());
  return Ok;
}

Status GdipGetPathTypes(GpPath* path, std::uint8_t* types, std::int32_t count) {
  TW_GP_CHECK();
  if (path == nullptr || types == nullptr || count <= 0) return InvalidParameter;
  if (count < static_cast<std::int32_t>(path->types.size())) return InsufficientBuffer;
  std::copy(path->types.begin(), path->types.end(), types);
  return Ok;
}

Status GdipGetPathPoints(GpPath* path, TGPPointF* points, std::int32_t count) {
  TW_GP_CHECK();
  if (path == nullptr || points == nullptr || count <= 0) return InvalidParameter;
  if (count < static_cast<std::int32_t>(path->points.size())) return InsufficientBuffer;
  for (std::size_t i = 0; i < path->points.size(); ++i)
    points[i] = {Single(path->points[i].x()), Single(path->points[i].y())};
  return Ok;
}

Status GdipGetPathFillMode(GpPath* path, FillMode* mode) {
  TW_GP_CHECK();
  if (path == nullptr || mode == nullptr) return InvalidParameter;
  *mode = path->fillMode;
  return Ok;
}

Status GdipSetPathFillMode(GpPath* path, FillMode mode) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  path->fillMode = mode;
  return Ok;
}

Status GdipStartPathFigure(GpPath* path) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  path->newFigure = true;
  return Ok;
}

Status GdipClosePathFigure(GpPath* path) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  CloseLast(path);
  return Ok;
}

Status GdipClosePathFigures(GpPath* path) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  for (std::size_t i = 1; i < path->types.size(); ++i)
    if ((path->types[i] & PathTypeMask) == Start) path->types[i - 1] |= CloseSubpath;
  CloseLast(path);
  return Ok;
}

Status GdipGetPathLastPoint(GpPath* path, TGPPointF* point) {
  TW_GP_CHECK();
  if (path == nullptr || point == nullptr || path->points.empty()) return InvalidParameter;
  *point = {Single(path->points.back().x()), Single(path->points.back().y())};
  return Ok;
}

Status GdipAddPathLine(GpPath* path, Single x1, Single y1, Single x2, Single y2) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  Touch(path);
  AddFirst(path, QPointF(x1, y1));
  Add(path, QPointF(x2, y2), Line);
  return Ok;
}
Status GdipAddPathLineI(GpPath* path, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  return GdipAddPathLine(path, x1, y1, x2, y2);
}

namespace {
Status AddLines(GpPath* path, const std::vector<QPointF>& v) {
  if (path == nullptr || v.empty()) return InvalidParameter;
  Touch(path);
  AddFirst(path, v[0]);
  for (std::size_t i = 1; i < v.size(); ++i) Add(path, v[i], Line);
  return Ok;
}
}  // namespace

Status GdipAddPathLine2(GpPath* path, const TGPPointF* points, std::int32_t count) {
  TW_GP_CHECK();
  if (points == nullptr || count < 1) return InvalidParameter;
  return AddLines(path, ToPoints(points, count));
}
Status GdipAddPathLine2I(GpPath* path, const TGPPoint* points, std::int32_t count) {
  TW_GP_CHECK();
  if (points == nullptr || count < 1) return InvalidParameter;
  return AddLines(path, ToPoints(points, count));
}

Status GdipAddPathArc(GpPath* path, Single x, Single y, Single w, Single h, Single start, Single sweep) {
  TW_GP_CHECK();
  if (path == nullptr || w <= 0 || h <= 0) return InvalidParameter;
  Touch(path);
  AppendArc(path, x, y, w, h, start, sweep);
  return Ok;
}
Status GdipAddPathArcI(GpPath* path, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Single start,
                       Single sweep) {
  return GdipAddPathArc(path, x, y, w, h, start, sweep);
}

Status GdipAddPathBezier(GpPath* path, Single x1, Single y1, Single x2, Single y2, Single x3, Single y3, Single x4,
                         Single y4) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  Touch(path);
  AddFirst(path, QPointF(x1, y1));
  Add(path, QPointF(x2, y2), Bezier);
  Add(path, QPointF(x3, y3), Bezier);
  Add(path, QPointF(x4, y4), Bezier);
  return Ok;
}

Status GdipAddPathBeziers(GpPath* path, const TGPPointF* points, std::int32_t count) {
  TW_GP_CHECK();
  if (path == nullptr || points == nullptr || count < 4 || (count - 1) % 3 != 0) return InvalidParameter;
  Touch(path);
  AddFirst(path, QPointF(points[0].X, points[0].Y));
  for (int i = 1; i < count; ++i) Add(path, QPointF(points[i].X, points[i].Y), Bezier);
  return Ok;
}

Status GdipAddPathCurve2(GpPath* path, const TGPPointF* points, std::int32_t count, Single tension) {
  TW_GP_CHECK();
  if (path == nullptr || points == nullptr || count < 2) return InvalidParameter;
  Touch(path);
  AddCardinal(path, ToPoints(points, count), tension, false);
  return Ok;
}
Status GdipAddPathCurve2I(GpPath* path, const TGPPoint* points, std::int32_t count, Single tension) {
  TW_GP_CHECK();
  if (path == nullptr || points == nullptr || count < 2) return InvalidParameter;
  Touch(path);
  AddCardinal(path, ToPoints(points, count), tension, false);
  return Ok;
}
Status GdipAddPathCurve(GpPath* path, const TGPPointF* points, std::int32_t count) {
  return GdipAddPathCurve2(path, points, count, 0.5f);
}
Status GdipAddPathCurveI(GpPath* path, const TGPPoint* points, std::int32_t count) {
  return GdipAddPathCurve2I(path, points, count, 0.5f);
}
Status GdipAddPathClosedCurve(GpPath* path, const TGPPointF* points, std::int32_t count) {
  TW_GP_CHECK();
  if (path == nullptr || points == nullptr || count < 3) return InvalidParameter;
  Touch(path);
  path->newFigure = true;
  AddCardinal(path, ToPoints(points, count), 0.5, true);
  return Ok;
}

Status GdipAddPathRectangle(GpPath* path, Single x, Single y, Single w, Single h) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  if (w == 0 || h == 0) return Ok;
  Touch(path);
  path->newFigure = true;
  AddFirst(path, QPointF(x, y));
  Add(path, QPointF(x + w, y), Line);
  Add(path, QPointF(x + w, y + h), Line);
  Add(path, QPointF(x, y + h), Line);
  CloseLast(path);
  return Ok;
}
Status GdipAddPathRectangleI(GpPath* path, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return GdipAddPathRectangle(path, x, y, w, h);
}

Status GdipAddPathEllipse(GpPath* path, Single x, Single y, Single w, Single h) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  const bool lone = path->points.empty();
  Touch(path);
  path->newFigure = true;
  AppendArc(path, x, y, w, h, 0, 360);
  CloseLast(path);
  if (lone) path->ellipse = QRectF(x, y, w, h);
  return Ok;
}
Status GdipAddPathEllipseI(GpPath* path, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return GdipAddPathEllipse(path, x, y, w, h);
}

Status GdipAddPathPie(GpPath* path, Single x, Single y, Single w, Single h, Single start, Single sweep) {
  TW_GP_CHECK();
  if (path == nullptr || w <= 0 || h <= 0) return InvalidParameter;
  Touch(path);
  path->newFigure = true;
  AddFirst(path, QPointF(x + w / 2, y + h / 2));
  if (sweep != 0) AppendArc(path, x, y, w, h, start, sweep);
  CloseLast(path);
  return Ok;
}

namespace {
Status AddPolygon(GpPath* path, const std::vector<QPointF>& v) {
  if (path == nullptr || v.size() < 3) return InvalidParameter;
  Touch(path);
  path->newFigure = true;
  AddFirst(path, v[0]);
  for (std::size_t i = 1; i < v.size(); ++i) Add(path, v[i], Line);
  CloseLast(path);
  return Ok;
}
}  // namespace

Status GdipAddPathPolygon(GpPath* path, const TGPPointF* points, std::int32_t count) {
  TW_GP_CHECK();
  if (points == nullptr) return InvalidParameter;
  return AddPolygon(path, ToPoints(points, count < 0 ? 0 : count));
}
Status GdipAddPathPolygonI(GpPath* path, const TGPPoint* points, std::int32_t count) {
  TW_GP_CHECK();
  if (points == nullptr) return InvalidParameter;
  return AddPolygon(path, ToPoints(points, count < 0 ? 0 : count));
}

Status GdipAddPathPath(GpPath* path, const GpPath* added, bool connect) {
  TW_GP_CHECK();
  if (path == nullptr || added == nullptr) return InvalidParameter;
  if (added->points.empty()) return Ok;
  // A path may be added to itself: what it holds is taken before anything is added, so one copy goes on.
  const auto points = added->points;
  const auto types = added->types;
  const bool newFigure = added->newFigure;
  Touch(path);
  std::size_t i = 0;
  if (connect && !path->newFigure) {
    Add(path, points[0], Line | (types[0] & CloseSubpath));
    i = 1;
  }
  for (; i < points.size(); ++i) Add(path, points[i], types[i]);
  path->newFigure = newFigure;
  return Ok;
}

Status GdipGetPathData(GpPath* path, TPathData* data) {
  TW_GP_CHECK();
  if (path == nullptr || data == nullptr) return InvalidParameter;
  const auto n = static_cast<std::int32_t>(path->points.size());
  if (data->Count < n || data->Points == nullptr || data->Types == nullptr) return InsufficientBuffer;
  for (std::int32_t i = 0; i < n; ++i) {
    data->Points[i] = {Single(path->points[i].x()), Single(path->points[i].y())};
    data->Types[i] = path->types[i];
  }
  return Ok;
}

Status GdipTransformPath(GpPath* path, GpMatrix* matrix) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  if (matrix == nullptr) return Ok;
  for (auto& pt : path->points) pt = matrix->m.map(pt);
  path->ellipse.reset();
  return Ok;
}

Status GdipGetPathWorldBounds(GpPath* path, TGPRectF* bounds, const GpMatrix* matrix, const GpPen* pen) {
  TW_GP_CHECK();
  if (path == nullptr || bounds == nullptr) return InvalidParameter;
  StrokedPath q = path->ToStroked();
  if (matrix) q.path = matrix->m.map(q.path);
  QRectF r = q.path.boundingRect();
  if (pen && !path->points.empty() && PenNeedsOutline(*pen)) {
    // A shaped or banded nib: what it covers.
    r = PenOutline(*pen, q, kDrawnOutlineScale).boundingRect();
  } else if (pen && !path->points.empty()) {
    // The outline the pen strokes (square caps on a slant and miters reach past half the width), and never less
    // than half a width (at least one unit) all round.
    const qreal half = std::max<qreal>(pen->width, 1) / 2;
    GpPen nib = *pen;
    nib.width = Single(2 * half);
    r = r.adjusted(-half, -half, half, half).united(PenOutline(nib, q, kDrawnOutlineScale).boundingRect());
  }
  if (pen) r = WithCustomCaps(*pen, q, QPainterPath()).boundingRect().united(r);
  *bounds = ToRectF(r);
  return Ok;
}

Status GdipIsVisiblePathPoint(GpPath* path, Single x, Single y, GpGraphics*, bool* result) {
  TW_GP_CHECK();
  if (path == nullptr || result == nullptr) return InvalidParameter;
  *result = path->ToQt().contains(QPointF(x, y));
  return Ok;
}

// Matrix

Status GdipCreateMatrix(GpMatrix** matrix) {
  TW_GP_CHECK();
  if (matrix == nullptr) return InvalidParameter;
  *matrix = new GpMatrix;
  return Ok;
}
Status GdipCreateMatrix2(Single m11, Single m12, Single m21, Single m22, Single dx, Single dy, GpMatrix** matrix) {
  TW_GP_CHECK();
  if (matrix == nullptr) return InvalidParameter;
  *matrix = new GpMatrix{QTransform(m11, m12, m21, m22, dx, dy)};
  return Ok;
}
Status GdipCreateMatrix3(const TGPRectF* rect, const TGPPointF* p, GpMatrix** matrix) {
  TW_GP_CHECK();
  if (matrix == nullptr) return InvalidParameter;
  *matrix = nullptr;
  if (rect == nullptr || p == nullptr || rect->Width == 0 || rect->Height == 0) return InvalidParameter;
  const qreal m11 = (p[1].X - p[0].X) / rect->Width, m12 = (p[1].Y - p[0].Y) / rect->Width;
  const qreal m21 = (p[2].X - p[0].X) / rect->Height, m22 = (p[2].Y - p[0].Y) / rect->Height;
  const qreal dx = p[0].X - m11 * rect->X - m21 * rect->Y, dy = p[0].Y - m12 * rect->X - m22 * rect->Y;
  *matrix = new GpMatrix{QTransform(m11, m12, m21, m22, dx, dy)};
  return Ok;
}
Status GdipCreateMatrix3I(const TGPRect* rect, const TGPPoint* p, GpMatrix** matrix) {
  if (rect == nullptr || p == nullptr) {
    if (matrix) *matrix = nullptr;
    return LayerStarted() ? InvalidParameter : GdiplusNotInitialized;
  }
  const TGPRectF r{Single(rect->X), Single(rect->Y), Single(rect->Width), Single(rect->Height)};
  const TGPPointF pf[3] = {{Single(p[0].X), Single(p[0].Y)}, {Single(p[1].X), Single(p[1].Y)},
                           {Single(p[2].X), Single(p[2].Y)}};
  return GdipCreateMatrix3(&r, pf, matrix);
}
Status GdipCloneMatrix(GpMatrix* matrix, GpMatrix** clone) {
  TW_GP_CHECK();
  if (matrix == nullptr || clone == nullptr) return InvalidParameter;
  *clone = new GpMatrix(*matrix);
  return Ok;
}
Status GdipDeleteMatrix(GpMatrix* matrix) {
  TW_GP_CHECK();
  if (matrix == nullptr) return InvalidParameter;
  delete matrix;
  return Ok;
}
Status GdipSetMatrixElements(GpMatrix* matrix, Single m11, Single m12, Single m21, Single m22, Single dx, Single dy) {
  TW_GP_CHECK();
  if (matrix == nullptr) return InvalidParameter;
  matrix->m = QTransform(m11, m12, m21, m22, dx, dy);
  return Ok;
}
namespace {
// A matrix's elements as callers read and write them.
std::array<Single, 6> Elements(const QTransform& m) {
  return {Single(m.m11()), Single(m.m12()), Single(m.m21()), Single(m.m22()), Single(m.dx()), Single(m.dy())};
}
}  // namespace

Status GdipGetMatrixElements(const GpMatrix* matrix, Single* e) {
  TW_GP_CHECK();
  if (matrix == nullptr || e == nullptr) return InvalidParameter;
  const std::array<Single, 6> m = Elements(matrix->m);
  std::copy(m.begin(), m.end(), e);
  return Ok;
}
Status GdipMultiplyMatrix(GpMatrix* matrix, GpMatrix* other, MatrixOrder order) {
  TW_GP_CHECK();
  if (matrix == nullptr || other == nullptr) return InvalidParameter;
  ApplyOrder(matrix->m, other->m, order);
  return Ok;
}
Status GdipTranslateMatrix(GpMatrix* matrix, Single dx, Single dy, MatrixOrder order) {
  TW_GP_CHECK();
  if (matrix == nullptr) return InvalidParameter;
  ApplyOrder(matrix->m, QTransform::fromTranslate(dx, dy), order);
  return Ok;
}
Status GdipScaleMatrix(GpMatrix* matrix, Single sx, Single sy, MatrixOrder order) {
  TW_GP_CHECK();
  if (matrix == nullptr) return InvalidParameter;
  ApplyOrder(matrix->m, QTransform::fromScale(sx, sy), order);
  return Ok;
}
Status GdipRotateMatrix(GpMatrix* matrix, Single angle, MatrixOrder order) {
  TW_GP_CHECK();
  if (matrix == nullptr) return InvalidParameter;
  QTransform r;
  r.rotate(angle);
  ApplyOrder(matrix->m, r, order);
  return Ok;
}
Status GdipShearMatrix(GpMatrix* matrix, Single shx, Single shy, MatrixOrder order) {
  TW_GP_CHECK();
  if (matrix == nullptr) return InvalidParameter;
  ApplyOrder(matrix->m, QTransform(1, shy, shx, 1, 0, 0), order);
  return Ok;
}
Status GdipInvertMatrix(GpMatrix* matrix) {
  TW_GP_CHECK();
  if (matrix == nullptr) return InvalidParameter;
  bool ok = false;
  const QTransform inv = matrix->m.inverted(&ok);
  if (!ok) return InvalidParameter;
  matrix->m = inv;
  return Ok;
}
Status GdipTransformMatrixPoints(GpMatrix* matrix, TGPPointF* pts, std::int32_t count) {
  TW_GP_CHECK();
  if (matrix == nullptr || pts == nullptr || count <= 0) return InvalidParameter;
  for (int i = 0; i < count; ++i) {
    const QPointF q = matrix->m.map(QPointF(pts[i].X, pts[i].Y));
    pts[i] = {Single(q.x()), Single(q.y())};
  }
  return Ok;
}
Status GdipTransformMatrixPointsI(GpMatrix* matrix, TGPPoint* pts, std::int32_t count) {
  TW_GP_CHECK();
  if (matrix == nullptr || pts == nullptr || count <= 0) return InvalidParameter;
  for (int i = 0; i < count; ++i) {
    const QPointF q = matrix->m.map(QPointF(pts[i].X, pts[i].Y));
    pts[i] = {std::int32_t(std::lround(q.x())), std::int32_t(std::lround(q.y()))};
  }
  return Ok;
}
Status GdipVectorTransformMatrixPoints(GpMatrix* matrix, TGPPointF* pts, std::int32_t count) {
  TW_GP_CHECK();
  if (matrix == nullptr || pts == nullptr || count <= 0) return InvalidParameter;
  const QTransform& m = matrix->m;
  for (int i = 0; i < count; ++i) {
    const qreal x = pts[i].X, y = pts[i].Y;
    pts[i] = {Single(x * m.m11() + y * m.m21()), Single(x * m.m12() + y * m.m22())};
  }
  return Ok;
}
Status GdipVectorTransformMatrixPointsI(GpMatrix* matrix, TGPPoint* pts, std::int32_t count) {
  TW_GP_CHECK();
  if (matrix == nullptr || pts == nullptr || count <= 0) return InvalidParameter;
  const QTransform& m = matrix->m;
  for (int i = 0; i < count; ++i) {
    const qreal x = pts[i].X, y = pts[i].Y;
    pts[i] = {std::int32_t(std::lround(x * m.m11() + y * m.m21())),
              std::int32_t(std::lround(x * m.m12() + y * m.m22()))};
  }
  return Ok;
}
Status GdipIsMatrixInvertible(const GpMatrix* matrix, bool* result) {
  TW_GP_CHECK();
  if (matrix == nullptr || result == nullptr) return InvalidParameter;
  *result = matrix->m.isInvertible();
  return Ok;
}
Status GdipIsMatrixIdentity(const GpMatrix* matrix, bool* result) {
  TW_GP_CHECK();
  if (matrix == nullptr || result == nullptr) return InvalidParameter;
  *result = matrix->m.isIdentity();
  return Ok;
}
Status GdipIsMatrixEqual(const GpMatrix* a, const GpMatrix* b, bool* result) {
  TW_GP_CHECK();
  if (a == nullptr || b == nullptr || result == nullptr) return InvalidParameter;
  // Compared as callers see them: a matrix equals one made from its own elements, whatever wider arithmetic
  // built it.
  *result = Elements(a->m) == Elements(b->m);
  return Ok;
}

// Region

namespace {
// The bounds of what an area covers: combining areas can leave pieces of no width (a shared edge, a rectangle
// cut down to a line), which cover nothing and so neither widen the bounds nor make the area non-empty.
// Curves are cut to lines at a fixed size, so an area holding curves is scaled up first, by a power of two that
// keeps its coordinates exact, to 128-255 units across: there the cut already lies within 0.02 % of the area's
// size (a small ellipse keeps its rim), while a larger scale cuts many small curves into far more pieces for no
// gain (300 small circles took some 50 times as long at 4096 units). Lines alone need no scaling.
QRectF AreaBounds(const QPainterPath& area) {
  bool curved = false;
  for (int i = 0; i < area.elementCount() && !curved; ++i) curved = area.elementAt(i).isCurveTo();
  const QRectF loose = area.controlPointRect();
  const qreal size = std::max(loose.width(), loose.height());
  const int grow = curved && std::isfinite(size) && size > 0 ? std::clamp(7 - std::ilogb(size), 0, 60) : 0;
  const qreal scale = std::ldexp(1.0, grow);
  const QRectF b = QTransform::fromScale(scale, scale).map(area).simplified().boundingRect();
  if (b.isEmpty()) return QRectF();
  return QRectF(b.x() / scale, b.y() / scale, b.width() / scale, b.height() / scale);
}
}  // namespace

Status GdipCreateRegion(GpRegion** region) {
  TW_GP_CHECK();
  if (region == nullptr) return InvalidParameter;
  *region = new GpRegion;
  return Ok;
}
Status GdipCreateRegionRect(const TGPRectF* rect, GpRegion** region) {
  TW_GP_CHECK();
  if (rect == nullptr || region == nullptr) return InvalidParameter;
  auto* r = new GpRegion;
  r->infinite = false;
  r->path.addRect(QRectF(rect->X, rect->Y, rect->Width, rect->Height).normalized());
  *region = r;
  return Ok;
}
Status GdipCreateRegionRectI(const TGPRect* rect, GpRegion** region) {
  if (rect == nullptr) return LayerStarted() ? InvalidParameter : GdiplusNotInitialized;
  const TGPRectF r{Single(rect->X), Single(rect->Y), Single(rect->Width), Single(rect->Height)};
  return GdipCreateRegionRect(&r, region);
}
Status GdipCreateRegionPath(GpPath* path, GpRegion** region) {
  TW_GP_CHECK();
  if (path == nullptr || region == nullptr) return InvalidParameter;
  auto* r = new GpRegion;
  r->infinite = false;
  r->path = path->ToQt();
  *region = r;
  return Ok;
}
Status GdipCreateRegionHrgn(HRGN, GpRegion** region) {
  if (region) *region = nullptr;
  return NotImplemented;
}
Status GdipCloneRegion(GpRegion* region, GpRegion** clone) {
  TW_GP_CHECK();
  if (region == nullptr || clone == nullptr) return InvalidParameter;
  *clone = new GpRegion(*region);
  return Ok;
}
Status GdipDeleteRegion(GpRegion* region) {
  TW_GP_CHECK();
  if (region == nullptr) return InvalidParameter;
  delete region;
  return Ok;
}
Status GdipSetInfinite(GpRegion* region) {
  TW_GP_CHECK();
  if (region == nullptr) return InvalidParameter;
  *region = GpRegion{};
  return Ok;
}
Status GdipSetEmpty(GpRegion* region) {
  TW_GP_CHECK();
  if (region == nullptr) return InvalidParameter;
  region->infinite = false;
  region->path = QPainterPath();
  return Ok;
}
Status GdipCombineRegionRect(GpRegion* region, const TGPRectF* rect, CombineMode mode) {
  TW_GP_CHECK();
  if (region == nullptr || rect == nullptr) return InvalidParameter;
  QPainterPath p;
  p.addRect(QRectF(rect->X, rect->Y, rect->Width, rect->Height).normalized());
  CombineArea(region->infinite, region->path, p, mode);
  return Ok;
}
Status GdipCombineRegionPath(GpRegion* region, GpPath* path, CombineMode mode) {
  TW_GP_CHECK();
  if (region == nullptr || path == nullptr) return InvalidParameter;
  CombineArea(region->infinite, region->path, path->ToQt(), mode);
  return Ok;
}
Status GdipCombineRegionRegion(GpRegion* region, GpRegion* other, CombineMode mode) {
  TW_GP_CHECK();
  if (region == nullptr || other == nullptr) return InvalidParameter;
  if (other->infinite) {
    switch (mode) {
      case CombineModeReplace: case CombineModeUnion: *region = GpRegion{}; return Ok;
      case CombineModeIntersect: return Ok;
      case CombineModeExclude: return GdipSetEmpty(region);
      default: break;
    }
  }
  QPainterPath p = other->path;
  if (other->infinite) p.addRect(QRectF(-(1 << 22), -(1 << 22), 1 << 23, 1 << 23));
  CombineArea(region->infinite, region->path, p, mode);
  return Ok;
}
Status GdipTranslateRegion(GpRegion* region, Single dx, Single dy) {
  TW_GP_CHECK();
  if (region == nullptr) return InvalidParameter;
  if (!region->infinite) region->path.translate(dx, dy);
  return Ok;
}
Status GdipGetRegionBounds(GpRegion* region, GpGraphics* graphics, TGPRectF* rect) {
  TW_GP_CHECK();
  if (region == nullptr || graphics == nullptr || rect == nullptr) return InvalidParameter;
  const QRectF b = region->infinite ? QRectF(-(1 << 22), -(1 << 22), 1 << 23, 1 << 23) : AreaBounds(region->path);
  *rect = ToRectF(b);
  return Ok;
}
Status GdipGetRegionHRgn(GpRegion*, GpGraphics*, HRGN* hrgn) {
  if (hrgn) *hrgn = nullptr;
  return NotImplemented;
}
Status GdipIsEmptyRegion(GpRegion* region, GpGraphics* graphics, bool* result) {
  TW_GP_CHECK();
  if (region == nullptr || graphics == nullptr || result == nullptr) return InvalidParameter;
  *result = !region->infinite && AreaBounds(region->path).isEmpty();
  return Ok;
}
Status GdipIsInfiniteRegion(GpRegion* region, GpGraphics* graphics, bool* result) {
  TW_GP_CHECK();
  if (region == nullptr || graphics == nullptr || result == nullptr) return InvalidParameter;
  *result = region->infinite;
  return Ok;
}
Status GdipIsVisibleRegionPoint(GpRegion* region, Single x, Single y, GpGraphics*, bool* result) {
  TW_GP_CHECK();
  if (region == nullptr || result == nullptr) return InvalidParameter;
  *result = region->infinite || region->path.contains(QPointF(x, y));
  return Ok;
}

Status GdipCombineRegionRectI(GpRegion* region, const TGPRect* rect, CombineMode mode) {
  if (rect == nullptr) return GdipCombineRegionRect(region, nullptr, mode);
  const TGPRectF r{Single(rect->X), Single(rect->Y), Single(rect->Width), Single(rect->Height)};
  return GdipCombineRegionRect(region, &r, mode);
}
Status GdipTranslateRegionI(GpRegion* region, std::int32_t dx, std::int32_t dy) {
  return GdipTranslateRegion(region, Single(dx), Single(dy));
}
Status GdipTransformRegion(GpRegion* region, GpMatrix* matrix) {
  TW_GP_CHECK();
  if (region == nullptr || matrix == nullptr) return InvalidParameter;
  if (!region->infinite) region->path = matrix->m.map(region->path);
  return Ok;
}
Status GdipIsVisibleRegionRect(GpRegion* region, Single x, Single y, Single w, Single h, GpGraphics*, bool* result) {
  TW_GP_CHECK();
  if (region == nullptr || result == nullptr) return InvalidParameter;
  QPainterPath r;
  r.addRect(QRectF(x, y, w, h).normalized());
  // Only a shared area counts, as for a point, where the right and bottom edges lie outside: a rectangle that
  // just touches the region does not make it visible.
  *result = region->infinite || !AreaBounds(region->path.intersected(r)).isEmpty();
  return Ok;
}
Status GdipIsEqualRegion(GpRegion* region, GpRegion* other, GpGraphics* graphics, bool* result) {
  TW_GP_CHECK();
  if (region == nullptr || other == nullptr || graphics == nullptr || result == nullptr) return InvalidParameter;
  if (region->infinite || other->infinite) {
    *result = region->infinite == other->infinite;
    return Ok;
  }
  // Equal when neither has area outside the other.
  *result = AreaBounds(region->path.subtracted(other->path)).isEmpty() &&
            AreaBounds(other->path.subtracted(region->path)).isEmpty();
  return Ok;
}

std::vector<QRect> PixelBands(const QPainterPath& area, const QTransform& m, qreal sample, const QRect& within) {
  struct Edge {
    qreal x0, y0, x1, y1;  // y0 < y1
    int dir;
  };
  // Far enough out for any device, near enough that a pixel index stays an int.
  static constexpr qreal kReach = 1 << 30;
  auto pixel = [](qreal v) { return static_cast<int>(std::clamp(std::ceil(v), -kReach, kReach)); };
  // Curves flatten to within half a unit; flattened larger, they keep within a thirty-second of a pixel, so that
  // a disc keeps the pixels whose centres lie inside it.
  constexpr qreal kFiner = 16;
  const QPainterPath path = (m * QTransform::fromScale(kFiner, kFiner)).map(area);
  std::vector<Edge> edges;
  for (const QPolygonF& polygon : path.toSubpathPolygons()) {
    const qsizetype n = polygon.size();
    for (qsizetype i = 0; i < n; ++i) {  // each figure closes on its first point
      QPointF a = polygon[i] / kFiner, b = polygon[(i + 1) % n] / kFiner;
      if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()) ||
          a.y() == b.y())
        continue;
      int dir = 1;
      if (a.y() > b.y()) std::swap(a, b), dir = -1;
      edges.push_back({a.x(), a.y(), b.x(), b.y(), dir});
    }
  }
  std::vector<QRect> out;
  if (edges.empty()) return out;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  const bool oddEven = path.fillRule() == Qt::OddEvenFill;
  qreal bottom = edges.front().y1;
  for (const Edge& e : edges) bottom = std::max(bottom, e.y1);
  const int last = std::min(pixel(bottom - sample) - 1, within.bottom());
  std::vector<const Edge*> active;
  std::vector<std::pair<qreal, int>> crossings;
  std::vector<std::pair<int, int>> spans, bandSpans;
  std::size_t next = 0;
  int bandTop = 0, bandRows = 0;
  auto flush = [&] {
    for (const auto& [x0, x1] : bandSpans) out.emplace_back(x0, bandTop, x1 - x0, bandRows);
    bandSpans.clear();
    bandRows = 0;
  };
  for (int y = std::max(pixel(edges.front().y0 - sample), within.top()); y <= last;) {
    const qreal sy = y + sample;
    while (next < edges.size() && edges[next].y0 <= sy) active.push_back(&edges[next++]);
    std::erase_if(active, [&](const Edge* e) { return e->y1 <= sy; });
    crossings.clear();
    bool upright = true;
    for (const Edge* e : active) {
      if (e->y0 > sy) continue;
      upright = upright && e->x0 == e->x1;
      crossings.emplace_back(e->x0 + (sy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir);
    }
    std::sort(crossings.begin(), crossings.end());
    spans.clear();
    int wind = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      wind += crossings[i].second;
      if (!(oddEven ? (wind & 1) != 0 : wind != 0)) continue;
      const int x0 = std::max(pixel(crossings[i].first - sample), within.left());
      const int x1 = std::min(pixel(crossings[i + 1].first - sample), within.right() + 1);
      if (x1 <= x0) continue;
      if (!spans.empty() && spans.back().second >= x0)
        spans.back().second = std::max(spans.back().second, x1);
      else
        spans.emplace_back(x0, x1);
    }
    // Until the next edge starts or ends, upright edges cross every row at the same place.
    int rows = 1;
    if (upright) {
      qreal until = next < edges.size() ? edges[next].y0 : bottom;
      for (const Edge* e : active) until = std::min(until, e->y1);
      rows = std::max(1, std::min(pixel(until - sample), last + 1) - y);
    }
    if (bandRows > 0 && spans == bandSpans && bandTop + bandRows == y) {
      bandRows += rows;
    } else {
      flush();
      bandSpans = spans;
      bandTop = y;
      bandRows = rows;
    }
    y += rows;
  }
  flush();
  return out;
}

namespace {
// Region scans sample each pixel where an aliased fill of the default pixel offset does: a hair past its corner.
constexpr qreal kScanSample = 1.0 / 64;

std::vector<QRect> Scans(const GpRegion& region, const QTransform& m) {
  if (region.infinite) return {QRect(-(1 << 22), -(1 << 22), 1 << 23, 1 << 23)};
  return PixelBands(region.path, m, kScanSample);
}
}  // namespace

Status GdipGetRegionScansCount(GpRegion* region, std::uint32_t* count, GpMatrix* matrix) {
  TW_GP_CHECK();
  if (region == nullptr || count == nullptr || matrix == nullptr) return InvalidParameter;
  *count = static_cast<std::uint32_t>(Scans(*region, matrix->m).size());
  return Ok;
}
Status GdipGetRegionScansI(GpRegion* region, TGPRect* rects, std::int32_t* count, GpMatrix* matrix) {
  TW_GP_CHECK();
  if (region == nullptr || count == nullptr || matrix == nullptr) return InvalidParameter;
  const std::vector<QRect> scans = Scans(*region, matrix->m);
  std::int32_t i = 0;
  for (const QRect& r : scans) {
    if (rects) rects[i] = {r.x(), r.y(), r.width(), r.height()};
    ++i;
  }
  *count = i;
  return Ok;
}
Status GdipGetRegionScans(GpRegion* region, TGPRectF* rects, std::int32_t* count, GpMatrix* matrix) {
  TW_GP_CHECK();
  if (region == nullptr || count == nullptr || matrix == nullptr) return InvalidParameter;
  const std::vector<QRect> scans = Scans(*region, matrix->m);
  std::int32_t i = 0;
  for (const QRect& r : scans) {
    if (rects) rects[i] = ToRectF(r);
    ++i;
  }
  *count = i;
  return Ok;
}

// ---- Flattening, widening, outlining, warping, markers, reversing and path walks ----

namespace {

constexpr qreal kLeastFlatness = 0.01;

qreal DistanceToChord(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const qreal len = std::hypot(d.x(), d.y());
  const QPointF v = p - a;
  return len > 0 ? std::abs(d.x() * v.y() - d.y() * v.x()) / len : std::hypot(v.x(), v.y());
}

// Appends the cubic's points after p0, halving it until both control points lie within `flatness` of the chord.
void FlattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, qreal flatness, int depth, std::vector<QPointF>& out) {
  if (depth >= 16 || (DistanceToChord(p1, p0, p3) <= flatness && DistanceToChord(p2, p0, p3) <= flatness)) {
    out.push_back(p3);
    return;
  }
  const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
  const QPointF ab = (a + b) / 2, bc = (b + c) / 2, mid = (ab + bc) / 2;
  FlattenCubic(p0, a, ab, mid, flatness, depth + 1, out);
  FlattenCubic(mid, bc, c, p3, flatness, depth + 1, out);
}

// The path with every curve replaced by lines; the flags of a curve's end point go to its last line.
void FlattenInPlace(GpPath& p, qreal flatness) {
  flatness = std::max(flatness, kLeastFlatness);
  std::vector<QPointF> pts;
  std::vector<std::uint8_t> types;
  const std::size_t n = p.points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t t = p.types[i] & PathTypeMask;
    if (t == Bezier && i + 2 < n && i > 0) {
      std::vector<QPointF> run;
      FlattenCubic(p.points[i - 1], p.points[i], p.points[i + 1], p.points[i + 2], flatness, 0, run);
      const std::uint8_t flags = p.types[i + 2] & ~PathTypeMask;
      for (std::size_t k = 0; k < run.size(); ++k) {
        pts.push_back(run[k]);
        types.push_back(Line | (k + 1 == run.size() ? flags : 0));
      }
      i += 2;
    } else {
      pts.push_back(p.points[i]);
      types.push_back(t == Bezier ? std::uint8_t(Line | (p.types[i] & ~PathTypeMask)) : p.types[i]);
    }
  }
  p.points = std::move(pts);
  p.types = std::move(types);
  p.ellipse.reset();
}

// A polyline figure and whether it closes.
struct Figure {
  std::vector<QPointF> points;
  bool closed = false;
};

// Each figure of a stroked path: its elements [begin, end) and whether it is closed.
void ForEachFigure(const StrokedPath& stroked, const std::function<void(int, int, bool)>& each) {
  const QPainterPath& path = stroked.path;
  std::size_t figure = 0;
  for (int begin = 0; begin < path.elementCount(); ++figure) {
    int end = begin + 1;
    while (end < path.elementCount() && !path.elementAt(end).isMoveTo()) ++end;
    each(begin, end, figure < stroked.closed.size() && stroked.closed[figure]);
    begin = end;
  }
}

// The figures of a stroked path as polylines, closed by their flags alone. Curves are cut into lines that keep
// within a fraction of 1 / `scale` units of them (on a device, `scale` its pixels a unit keeps a zoomed curve round).
std::vector<Figure> FiguresOf(const StrokedPath& stroked, qreal scale = 1) {
  const QTransform up = QTransform::fromScale(scale, scale);
  std::vector<Figure> out;
  ForEachFigure(stroked, [&](int begin, int end, bool closed) {
    QPainterPath one;
    for (int i = begin; i < end; ++i) {
      const QPainterPath::Element e = stroked.path.elementAt(i);
      if (e.isCurveTo() && i + 2 < end) {
        const QPainterPath::Element c2 = stroked.path.elementAt(i + 1), to = stroked.path.elementAt(i + 2);
        one.cubicTo(e.x, e.y, c2.x, c2.y, to.x, to.y);
        i += 2;
      } else if (i == begin) {
        one.moveTo(e.x, e.y);
      } else {
        one.lineTo(e.x, e.y);
      }
    }
    for (const QPolygonF& poly : one.toSubpathPolygons(up)) {
      Figure f;
      f.closed = closed;
      for (const QPointF& scaled : poly) {
        const QPointF q = scaled / scale;
        if (f.points.empty() || f.points.back() != q) f.points.push_back(q);
      }
      // A closed figure's move back to its start is its closing side, which the stroke adds itself.
      if (f.closed && f.points.size() > 1 && f.points.front() == f.points.back()) f.points.pop_back();
      if (!f.points.empty()) out.push_back(std::move(f));
    }
  });
  return out;
}

// Triangles of one orientation, so that a winding fill paints their union.
void AddTriangle(QPainterPath& out, QPointF a, QPointF b, QPointF c) {
  const qreal cross = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
  if (std::abs(cross) < 1e-12) return;
  if (cross < 0) std::swap(b, c);
  out.moveTo(a);
  out.lineTo(b);
  out.lineTo(c);
  out.closeSubpath();
}
// A convex quadrilateral (corners in order).
void AddQuad(QPainterPath& out, QPointF a, QPointF b, QPointF c, QPointF d) {
  AddTriangle(out, a, b, c);
  AddTriangle(out, a, c, d);
}

QPointF NormalOf(QPointF from, QPointF to) {
  const QPointF d = to - from;
  const qreal len = std::hypot(d.x(), d.y());
  return len > 0 ? QPointF(-d.y() / len, d.x() / len) : QPointF();
}

// A band runs from offset lo to hi across the line, offsets along the normal (-dy, dx) of its direction.
using Band = std::pair<qreal, qreal>;

// The outer part of a band at a corner between normals n1 and n2 (the inner side is covered by the segments).
void AddJoin(QPainterPath& out, const GpPen& pen, QPointF p, QPointF n1, QPointF n2, const Band& band) {
  const qreal cross = n1.x() * n2.y() - n1.y() * n2.x();
  const qreal dot = QPointF::dotProduct(n1, n2);
  if (std::abs(cross) < 1e-9 && dot > 0) return;
  // Turning towards the normal puts the outer side on the negative offsets.
  const qreal side = cross > 0 ? -1 : 1;
  const qreal a = std::max<qreal>(side > 0 ? band.first : -band.second, 0);
  const qreal b = side > 0 ? band.second : -band.first;
  if (b <= a) return;
  const QPointF m1 = n1 * side, m2 = n2 * side;
  if (pen.join == LineJoinRound) {
    const qreal angle = std::atan2(m1.x() * m2.y() - m1.y() * m2.x(), QPointF::dotProduct(m1, m2));
    const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(angle) / (M_PI / 16))));
    QPointF prev = m1;
    for (int k = 1; k <= steps; ++k) {
      const qreal t = angle * k / steps;
      const QPointF next(m1.x() * std::cos(t) - m1.y() * std::sin(t), m1.x() * std::sin(t) + m1.y() * std::cos(t));
      AddQuad(out, p + prev * a, p + prev * b, p + next * b, p + next * a);
      prev = next;
    }
    return;
  }
  if (pen.join == LineJoinMiter || pen.join == LineJoinMiterClipped) {
    const QPointF miter = (m1 + m2) / (1 + QPointF::dotProduct(m1, m2));
    const bool open = 1 + QPointF::dotProduct(m1, m2) > 1e-9;
    if (open && std::hypot(miter.x(), miter.y()) <= pen.miterLimit) {
      AddQuad(out, p + m1 * a, p + m1 * b, p + miter * b, p + miter * a);
      AddQuad(out, p + miter * a, p + miter * b, p + m2 * b, p + m2 * a);
      return;
    }
    if (pen.join == LineJoinMiter) {
      // Past the limit the miter is cut across its bisector u, the limit's half widths from the corner. An offset
      // whose own miter point falls short of the cut keeps it; the others' sides run on to the cut. A line that
      // turns right back has its miter point infinitely far off: the cut lies straight ahead of the way in (n1
      // turned back to its direction), and only the corner itself falls short of it.
      const qreal length = open ? std::hypot(miter.x(), miter.y()) : std::numeric_limits<qreal>::infinity();
      const qreal reach = pen.miterLimit * pen.width / 2;
      const QPointF u = open ? miter / length : QPointF(n1.y(), -n1.x());
      const auto towardsTip = [&](QPointF m) {  // along the side of normal m, towards the tip
        const QPointF d(m.y(), -m.x());
        return QPointF::dotProduct(d, u) < 0 ? -d : d;
      };
      const QPointF d1 = towardsTip(m1), d2 = towardsTip(m2);
      const qreal grow = QPointF::dotProduct(d1, u);
      const auto ends = [&](qreal offset) {
        if (offset == 0) return std::pair{p, p};
        if (offset * length <= reach || grow < 1e-12) return std::pair{p + miter * offset, p + miter * offset};
        const qreal run = std::max<qreal>((reach - offset * QPointF::dotProduct(m1, u)) / grow, 0);
        return std::pair{p + m1 * offset + d1 * run, p + m2 * offset + d2 * run};
      };
      const auto [a1, a2] = ends(a);
      const auto [b1, b2] = ends(b);
      AddQuad(out, p + m1 * a, p + m1 * b, b1, a1);
      AddQuad(out, a1, b1, b2, a2);
      AddQuad(out, a2, b2, p + m2 * b, p + m2 * a);
      return;
    }
  }
  AddQuad(out, p + m1 * a, p + m1 * b, p + m2 * b, p + m2 * a);
}

// A cap at an open end, pointing along `out` (a unit vector), over the band: the region under v(u) beyond
// the end for offsets u in the band.
void AddCap(QPainterPath& path, std::int32_t cap, qreal half, QPointF p, QPointF n, QPointF out, const Band& band) {
  std::function<qreal(qreal)> reach;
  switch (cap) {
    case LineCap::Square: reach = [half](qreal) { return half; }; break;
    case LineCap::Round: reach = [half](qreal u) { return std::sqrt(std::max<qreal>(half * half - u * u, 0)); }; break;
    case LineCap::Triangle: reach = [half](qreal u) { return std::max<qreal>(half - std::abs(u), 0); }; break;
    default: return;
  }
  constexpr int kSteps = 16;
  std::vector<qreal> us;
  for (int k = 0; k <= kSteps; ++k) us.push_back(band.first + (band.second - band.first) * k / kSteps);
  if (band.first < 0 && band.second > 0) us.push_back(0);
  std::sort(us.begin(), us.end());
  for (std::size_t k = 0; k + 1 < us.size(); ++k) {
    const qreal u0 = us[k], u1 = us[k + 1];
    AddQuad(path, p + n * u0, p + n * u1, p + n * u1 + out * reach(u1), p + n * u0 + out * reach(u0));
  }
}

// The bands of a figure's stroke, across the pen's width.
std::vector<Band> BandsOf(const GpPen& pen, const Figure& f) {
  const qreal w = pen.width;
  std::vector<Single> fractions = pen.compound.empty() ? std::vector<Single>{0, 1} : pen.compound;
  qreal from = -w / 2, sign = 1;
  if (pen.alignment == PenAlignmentInset && f.closed && f.points.size() > 2) {
    // Inside: the normal points inwards when the figure's signed area is positive.
    qreal area = 0;
    for (std::size_t i = 0; i < f.points.size(); ++i) {
      const QPointF a = f.points[i], b = f.points[(i + 1) % f.points.size()];
      area += a.x() * b.y() - b.x() * a.y();
    }
    from = 0;
    sign = area >= 0 ? 1 : -1;
  }
  std::vector<Band> bands;
  for (std::size_t i = 0; i + 1 < fractions.size(); i += 2) {
    qreal lo = sign * (from + fractions[i] * w), hi = sign * (from + fractions[i + 1] * w);
    if (lo > hi) std::swap(lo, hi);
    if (hi > lo) bands.emplace_back(lo, hi);
  }
  return bands;
}

// The point at offset d from vertex p, for the segment with normal `own` that meets the segment with normal
// `other` there (n1 the incoming one's, n2 the outgoing one's): on the inner side of the turn the point where
// both offset lines meet, so that the band does not run past the corner; elsewhere straight across.
QPointF OffsetAt(QPointF p, QPointF own, QPointF n1, QPointF n2, qreal d, qreal room) {
  const qreal cross = n1.x() * n2.y() - n1.y() * n2.x();
  const qreal dot = QPointF::dotProduct(n1, n2);
  const bool inner = (cross > 0) == (d > 0);
  if (d == 0 || std::abs(cross) < 1e-9 || !inner || 1 + dot < 1e-6 ||
      std::abs(d) * std::abs(cross) / (1 + dot) > room)
    return p + own * d;
  return p + (n1 + n2) / (1 + dot) * d;
}

void AddBandedFigure(QPainterPath& out, const GpPen& pen, const Figure& f, const std::vector<Band>& bands,
                     std::int32_t startCap, std::int32_t endCap) {
  const auto& pts = f.points;
  const std::size_t n = pts.size();
  if (n < 2) return;
  const std::size_t segments = f.closed ? n : n - 1;
  std::vector<QPointF> normals(segments);
  std::vector<qreal> lengths(segments);
  for (std::size_t i = 0; i < segments; ++i) {
    normals[i] = NormalOf(pts[i], pts[(i + 1) % n]);
    lengths[i] = std::hypot(pts[(i + 1) % n].x() - pts[i].x(), pts[(i + 1) % n].y() - pts[i].y());
  }
  for (const Band& band : bands) {
    // Each side of the centre line on its own: a side turns inwards or outwards at a corner.
    std::vector<Band> sides;
    if (band.first < 0) sides.emplace_back(band.first, std::min<qreal>(band.second, 0));
    if (band.second > 0) sides.emplace_back(std::max<qreal>(band.first, 0), band.second);
    for (const Band& side : sides) {
      for (std::size_t i = 0; i < segments; ++i) {
        const QPointF a = pts[i], b = pts[(i + 1) % n], nn = normals[i];
        const bool hasPrev = f.closed || i > 0, hasNext = f.closed || i + 1 < segments;
        const std::size_t prev = (i + segments - 1) % segments, next = (i + 1) % segments;
        auto atStart = [&](qreal d) {
          return hasPrev ? OffsetAt(a, nn, normals[prev], nn, d, std::min(lengths[i], lengths[prev])) : a + nn * d;
        };
        auto atEnd = [&](qreal d) {
          return hasNext ? OffsetAt(b, nn, nn, normals[next], d, std::min(lengths[i], lengths[next])) : b + nn * d;
        };
        AddQuad(out, atStart(side.first), atEnd(side.first), atEnd(side.second), atStart(side.second));
      }
    }
    for (std::size_t i = f.closed ? 0 : 1; i < (f.closed ? n : n - 1); ++i)
      AddJoin(out, pen, pts[i], normals[(i + segments - 1) % segments], normals[i % segments], band);
    if (!f.closed) {
      const qreal half = pen.width / 2;
      const QPointF n0 = normals.front(), n1 = normals.back();
      // The normal is the direction turned a quarter clockwise on the screen: turned back it points along the
      // line, so the start's cap goes against it and the end's with it.
      AddCap(out, startCap, half, pts[0], n0, QPointF(-n0.y(), n0.x()), band);
      AddCap(out, endCap, half, pts[n - 1], n1, QPointF(n1.y(), -n1.x()), band);
    }
  }
}

// A dash of a figure and whether it begins at the figure's start or ends at its end (where the line's own caps
// go instead of the dash caps).
struct Dash {
  Figure figure;
  bool atStart = false, atEnd = false;
};

// The figure cut into dashes: `lengths` alternate on and off along it, starting `phase` into the pattern.
std::vector<Dash> DashesOf(const Figure& f, const std::vector<qreal>& lengths, qreal phase) {
  std::vector<QPointF> poly = f.points;
  if (f.closed && !poly.empty()) poly.push_back(poly.front());
  std::vector<Dash> out;
  const qreal total = std::accumulate(lengths.begin(), lengths.end(), qreal(0));
  if (poly.size() < 2 || !(total > 0)) return out;
  qreal into = std::fmod(phase, total);
  if (into < 0) into += total;
  std::size_t k = 0;
  while (into >= lengths[k]) {
    into -= lengths[k];
    k = (k + 1) % lengths.size();
  }
  qreal left = lengths[k] - into;
  bool on = k % 2 == 0;
  Dash current;
  if (on) {
    current.figure.points = {poly.front()};
    current.atStart = !f.closed;
  }
  for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
    const QPointF a = poly[i], b = poly[i + 1];
    const qreal length = std::hypot(b.x() - a.x(), b.y() - a.y());
    qreal done = 0;
    while (length - done > left) {
      done += left;
      const QPointF p = a + (b - a) * (done / length);
      if (on) {
        current.figure.points.push_back(p);
        out.push_back(std::move(current));
        current = Dash{};
      } else {
        current.figure.points = {p};
      }
      on = !on;
      k = (k + 1) % lengths.size();
      left = lengths[k];
    }
    left -= length - done;
    if (on) current.figure.points.push_back(b);
  }
  if (on && current.figure.points.size() >= 2) {
    current.atEnd = !f.closed;
    out.push_back(std::move(current));
  }
  return out;
}

QTransform LinearPart(const QTransform& t) { return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0); }

// An outline of lines only as our path.
void SetFromOutline(GpPath& p, const QPainterPath& outline) {
  const FillMode mode = p.fillMode;
  p = GpPath{};
  p.fillMode = mode;
  // Every contour of an outline is closed (a flag for each element is more than enough).
  for (const Figure& f : FiguresOf(StrokedPath{outline, std::vector<bool>(outline.elementCount(), true)})) {
    if (f.points.size() < 3) continue;
    for (std::size_t i = 0; i < f.points.size(); ++i) {
      p.points.push_back(f.points[i]);
      p.types.push_back(i == 0 ? Start : Line);
    }
    p.types.back() |= CloseSubpath;
  }
}

// The path under the matrix, flattened.
GpPath Flattened(const GpPath& path, const GpMatrix* matrix, Single flatness) {
  GpPath p = path;
  if (matrix)
    for (auto& pt : p.points) pt = matrix->m.map(pt);
  FlattenInPlace(p, flatness);
  return p;
}

}  // namespace

std::vector<Single> DashPattern(const GpPen& pen) {
  switch (pen.dashStyle) {
    case DashStyleDash: return {3, 1};
    case DashStyleDot: return {1, 1};
    case DashStyleDashDot: return {3, 1, 1, 1};
    case DashStyleDashDotDot: return {3, 1, 1, 1, 1, 1};
    case DashStyleCustom: return pen.dashes;
    default: return {};
  }
}

namespace {
bool IsAnchor(std::int32_t cap) { return cap >= LineCap::SquareAnchor && cap <= LineCap::ArrowAnchor; }

// An arrow anchor is an equilateral triangle two pen widths across: its tip on the line's end, its base this many
// pen widths back.
constexpr qreal kArrowLength = std::numbers::sqrt3;

// How far before its end the stroke stops, leaving the rest to the shape drawn there: a custom cap's base inset
// (in the cap's units: pen widths times its scale), or the back half of an arrow anchor, where the arrow has
// become as wide as the line (so the line's corners stay under it).
qreal EndInset(const GpPen& pen, std::int32_t cap, const std::optional<GpCustomLineCap>& custom) {
  if (cap == LineCap::Custom && custom) return std::max<qreal>(custom->baseInset * pen.width * custom->widthScale, 0);
  if (cap == LineCap::ArrowAnchor) return kArrowLength * pen.width / 2;
  return 0;
}

// Ends Qt's stroker cannot draw: it has one cap style for every end and no triangles, anchors or insets.
bool EndsNeedOutline(const GpPen& pen) {
  if (IsAnchor(pen.startCap) || IsAnchor(pen.endCap) || EndInset(pen, pen.startCap, pen.customStart) > 0 ||
      EndInset(pen, pen.endCap, pen.customEnd) > 0)
    return true;
  const std::int32_t start = LineEndCap(pen.startCap, pen.customStart), end = LineEndCap(pen.endCap, pen.customEnd);
  if (start == LineCap::Triangle || end == LineCap::Triangle) return true;
  if (pen.dashStyle == DashStyleSolid) return start != end;
  // The dashes between the line's two ends take the dash cap (whose values are those of the line caps).
  return pen.dashCap == DashCap::Triangle || start != pen.dashCap || end != pen.dashCap;
}

// The figure with `from` cut off its start and `to` off its end, measured along it: no points when nothing is
// left. Closed figures have no ends and stay whole.
Figure Trimmed(const Figure& f, qreal from, qreal to) {
  if (f.closed || (from <= 0 && to <= 0)) return f;
  auto cut = [](std::vector<QPointF>& p, qreal d) {
    std::size_t drop = 0;
    while (d > 0 && drop + 1 < p.size()) {
      const QPointF step = p[drop + 1] - p[drop];
      const qreal length = std::hypot(step.x(), step.y());
      if (length > d) {
        p[drop] += step * (d / length);
        d = 0;
      } else {
        d -= length;
        ++drop;
      }
    }
    p.erase(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(drop));
    if (p.size() < 2) p.clear();
  };
  Figure out = f;
  cut(out.points, from);
  std::reverse(out.points.begin(), out.points.end());
  cut(out.points, to);
  std::reverse(out.points.begin(), out.points.end());
  return out;
}

QPointF UnitVector(QPointF v) {
  const qreal length = std::hypot(v.x(), v.y());
  return length > 0 ? v / length : QPointF();
}

// An anchor cap on end p of a line, `out` the unit vector leaving the line there, w the pen's width: centred on the
// end and twice as wide as the line (the arrow's tip on the end instead). Each corner is taken through `to` (the
// nib's round space, where the stroke's triangles are built, so that all of them turn the same way).
void AddAnchor(QPainterPath& area, std::int32_t cap, qreal w, QPointF p, QPointF out, const QTransform& to) {
  const QPointF across(-out.y(), out.x());
  auto at = [&](qreal along, qreal side) { return to.map(p + out * along + across * side); };
  switch (cap) {
    case LineCap::SquareAnchor: AddQuad(area, at(-w, -w), at(w, -w), at(w, w), at(-w, w)); break;
    case LineCap::DiamondAnchor: AddQuad(area, at(-w, 0), at(0, -w), at(w, 0), at(0, w)); break;
    case LineCap::ArrowAnchor:
      AddTriangle(area, at(0, 0), at(-kArrowLength * w, -w), at(-kArrowLength * w, w));
      break;
    case LineCap::RoundAnchor: {
      // A fan about the end. The quarter points lie exactly on the axes: a point on the line's axis must not
      // land a rounding error away from an edge that is shared with the line (hit tests count edge crossings).
      constexpr int kSteps = 64;
      auto rim = [&](int k) {
        const qreal a = 2 * std::numbers::pi * k / kSteps;
        const auto snap = [](qreal v) { return std::abs(v) < 1e-9 ? 0 : v; };
        return at(w * snap(std::cos(a)), w * snap(std::sin(a)));
      };
      for (int k = 0; k < kSteps; ++k) AddTriangle(area, at(0, 0), rim(k), rim(k + 1));
      break;
    }
    default: break;
  }
}
}  // namespace

std::int32_t LineEndCap(std::int32_t cap, const std::optional<GpCustomLineCap>& custom) {
  if (cap == LineCap::Custom) return custom ? custom->baseCap : LineCap::Flat;
  return IsAnchor(cap) ? LineCap::Flat : cap;
}

bool PenNeedsOutline(const GpPen& pen) {
  return !pen.compound.empty() || !LinearPart(pen.transform).isIdentity() || pen.alignment == PenAlignmentInset ||
         EndsNeedOutline(pen);
}

bool MiterPassesLimit(const GpPen& pen, const QPainterPath& path) {
  if (pen.join != LineJoinMiter) return false;
  // Turning by t, the miter reaches 1 / cos(t / 2) half widths: past the limit L where (1 + cos t) / 2, the square
  // of that cosine, falls below 1 / L². A corner only a rounding error from straight does not count.
  const qreal limit = pen.miterLimit;
  const qreal least = 2 / (limit * limit) * (1 - 1e-9);
  const auto passes = [&](QPointF d0, QPointF d1) {
    return 1 + QPointF::dotProduct(UnitVector(d0), UnitVector(d1)) < least;
  };
  QPointF first, at, firstDir, lastDir;
  const auto closesPastLimit = [&] {
    return at == first && !firstDir.isNull() && !lastDir.isNull() && passes(lastDir, firstDir);
  };
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    const QPointF p(e.x, e.y);
    if (e.isMoveTo()) {
      if (closesPastLimit()) return true;
      first = at = p;
      firstDir = lastDir = QPointF();
      continue;
    }
    // A curve leaves towards its first control point that differs from its start and arrives from the last one
    // that differs from its end.
    QPointF out = p - at, in = out, to = p;
    if (e.isCurveTo() && i + 2 < path.elementCount()) {
      const QPointF c2(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
      to = QPointF(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
      i += 2;
      for (const QPointF& c : {p, c2, to}) {
        if (c != at) {
          out = c - at;
          break;
        }
      }
      for (const QPointF& c : {c2, p, at}) {
        if (c != to) {
          in = to - c;
          break;
        }
      }
    }
    if (out.isNull()) continue;
    if (!lastDir.isNull() && passes(lastDir, out)) return true;
    if (firstDir.isNull()) firstDir = out;
    lastDir = in;
    at = to;
  }
  return closesPastLimit();
}

QPainterPath ForQtStroker(const StrokedPath& stroked, qreal most) {
  QPainterPath out = stroked.path;  // shares its elements until one moves
  ForEachFigure(stroked, [&](int begin, int end, bool closed) {
    if (closed || end - begin < 3) return;
    const QPainterPath::Element a = stroked.path.elementAt(begin), b = stroked.path.elementAt(end - 1);
    // Qt's stroker takes ends that compare fuzzily as one point.
    const bool loop =
        (std::abs(a.x - b.x) + std::abs(a.y - b.y) < 1e-9) || (qFuzzyCompare(a.x, b.x) && qFuzzyCompare(a.y, b.y));
    if (!loop) return;
    const QPointF last(b.x, b.y);
    // Back along the last segment (a curve's: towards its last control point that differs from its end).
    QPointF before = last;
    qreal left = last.x(), right = left, top = last.y(), bottom = top;
    for (int i = end - 2; i >= begin; --i) {
      const QPointF p(stroked.path.elementAt(i).x, stroked.path.elementAt(i).y);
      if (before == last && p != last) before = p;
      left = std::min(left, p.x());
      right = std::max(right, p.x());
      top = std::min(top, p.y());
      bottom = std::max(bottom, p.y());
    }
    const QPointF d = before - last;
    const qreal length = std::hypot(d.x(), d.y());
    if (length == 0) return;
    // A millionth of the figure's size, and enough for the stroker's fuzzy comparison to tell the ends apart.
    const qreal far = std::max({std::abs(left), std::abs(right), std::abs(top), std::abs(bottom)});
    const qreal step =
        std::min(std::max(std::min(most, 1e-6 * std::max(right - left, bottom - top)), 1e-9 * far), length / 2);
    // Every trailing element on the end moves with it: a curve whose last control point sits on its end keeps
    // arriving along its own direction (moving the end alone would turn its end cap round).
    const QPointF moved = last + d / length * step;
    for (int i = end - 1; i > begin && QPointF(stroked.path.elementAt(i).x, stroked.path.elementAt(i).y) == last; --i)
      out.setElementPositionAt(i, moved.x(), moved.y());
  });
  return out;
}

QPainterPath PenOutline(const GpPen& pen, const StrokedPath& stroked, qreal scale, qreal strokerScale) {
  // The nib is shaped by stroking in the space where it is round and mapping the result back.
  const QTransform nib = LinearPart(pen.transform);
  const QTransform toRound = nib.isInvertible() ? nib.inverted() : QTransform();
  QPainterPath out;
  out.setFillRule(Qt::WindingFill);
  QPainterPath round;
  const bool qtStrokes = pen.compound.empty() && pen.alignment == PenAlignmentCenter && !EndsNeedOutline(pen) &&
                         !MiterPassesLimit(pen, round = toRound.map(ForQtStroker(stroked)));
  if (qtStrokes) {
    // The stroker places its offset curves only to within about a quarter of a unit, whatever it is told, and the
    // outline is asked to hold to about half a unit over `strokerScale`. Only where that is finer is the path
    // stroked larger (so much that the quarter is as fine): stroking larger cuts the curves into more pieces, and
    // costs.
    const qreal up = std::max<qreal>((strokerScale > 0 ? strokerScale : scale) / 2, 1);
    QPainterPathStroker stroker(MakeQPen(pen, QTransform()));
    stroker.setWidth(std::max<qreal>(pen.width, 1e-3) * up);
    out = QTransform::fromScale(1 / up, 1 / up).map(stroker.createStroke(QTransform::fromScale(up, up).map(round)));
  } else {
    std::vector<qreal> dashes;
    for (Single d : DashPattern(pen)) dashes.push_back(std::max<Single>(d, 0) * pen.width);
    if (dashes.size() % 2) dashes.push_back(dashes.back());
    const std::int32_t startCap = LineEndCap(pen.startCap, pen.customStart);
    const std::int32_t endCap = LineEndCap(pen.endCap, pen.customEnd);
    const qreal startInset = EndInset(pen, pen.startCap, pen.customStart);
    const qreal endInset = EndInset(pen, pen.endCap, pen.customEnd);
    for (const Figure& whole : FiguresOf(stroked, scale)) {
      Figure f = Trimmed(whole, startInset, endInset);
      for (QPointF& pt : f.points) pt = toRound.map(pt);
      // The bands of the whole figure, so that dashes of an inset pen stay inside it.
      const std::vector<Band> bands = BandsOf(pen, f);
      if (dashes.empty()) {
        AddBandedFigure(out, pen, f, bands, startCap, endCap);
      } else {
        for (const Dash& d : DashesOf(f, dashes, pen.dashOffset * pen.width))
          AddBandedFigure(out, pen, d.figure, bands, d.atStart ? startCap : pen.dashCap,
                          d.atEnd ? endCap : pen.dashCap);
      }
      const std::vector<QPointF>& q = whole.points;
      if (!whole.closed && q.size() >= 2) {
        AddAnchor(out, pen.startCap, pen.width, q.front(), UnitVector(q[0] - q[1]), toRound);
        AddAnchor(out, pen.endCap, pen.width, q.back(), UnitVector(q[q.size() - 1] - q[q.size() - 2]), toRound);
      }
    }
  }
  return nib.isInvertible() ? nib.map(out) : out;
}

void ForEachCustomCap(const GpPen& pen, const StrokedPath& path, qreal width,
                      const std::function<void(const GpCustomLineCap&, const QTransform&)>& each) {
  const bool start = pen.startCap == LineCap::Custom && pen.customStart;
  const bool end = pen.endCap == LineCap::Custom && pen.customEnd;
  if (!start && !end) return;
  // The cap's y axis along `outwards`, one unit a width times the cap's scale.
  auto place = [&](const GpCustomLineCap& cap, QPointF at, QPointF outwards) {
    const QPointF d = UnitVector(outwards);
    if (d.isNull()) return;
    const qreal s = width * cap.widthScale;
    each(cap, QTransform(s * d.y(), -s * d.x(), s * d.x(), s * d.y(), at.x(), at.y()));
  };
  std::vector<QPointF> figure;
  ForEachFigure(path, [&](int begin, int stop, bool closed) {
    if (closed) return;
    figure.clear();
    for (int i = begin; i < stop; ++i) figure.emplace_back(path.path.elementAt(i).x, path.path.elementAt(i).y);
    // Each end points away from the nearest point that differs from it (a curve's control point: its tangent).
    auto next = std::find_if(figure.begin() + 1, figure.end(), [&](QPointF p) { return p != figure.front(); });
    auto prev = std::find_if(figure.rbegin() + 1, figure.rend(), [&](QPointF p) { return p != figure.back(); });
    if (start && next != figure.end()) place(*pen.customStart, figure.front(), figure.front() - *next);
    if (end && prev != figure.rend()) place(*pen.customEnd, figure.back(), figure.back() - *prev);
  });
}

QPen CapStrokePen(const GpCustomLineCap& cap, qreal width) {
  GpPen strokePen;
  strokePen.width = Single(width);
  strokePen.startCap = cap.strokeStartCap;
  strokePen.join = cap.strokeJoin;
  return MakeQPen(strokePen, QTransform());
}

QPainterPath WithCustomCaps(const GpPen& pen, const StrokedPath& path, QPainterPath outline) {
  QPainterPath caps;
  caps.setFillRule(Qt::WindingFill);
  ForEachCustomCap(pen, path, pen.width, [&](const GpCustomLineCap& cap, const QTransform& onto) {
    // Each shape is made into an area of its own first: a fill shape keeps its own fill rule that way.
    if (!cap.fill.isEmpty()) caps = caps.united(onto.map(cap.fill));
    if (!cap.stroke.isEmpty()) {
      QPainterPathStroker stroker(CapStrokePen(cap, pen.width));
      caps = caps.united(stroker.createStroke(onto.map(cap.stroke)));
    }
  });
  return caps.isEmpty() ? outline : outline.united(caps);
}

Status GdipFlattenPath(GpPath* path, GpMatrix* matrix, Single flatness) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  *path = [&] {
    GpPath p = Flattened(*path, matrix, flatness);
    p.newFigure = path->newFigure;
    return p;
  }();
  return Ok;
}

Status GdipWidenPath(GpPath* path, GpPen* pen, GpMatrix* matrix, Single flatness) {
  TW_GP_CHECK();
  if (path == nullptr || pen == nullptr) return InvalidParameter;
  // The outline of the curves themselves, as drawing makes it: cut into lines first, a cusp inside one curve would
  // turn into a corner and grow a miter spike that drawing never inks. The outline is cut to `flatness` after.
  GpPath mapped = *path;
  if (matrix) {
    for (auto& pt : mapped.points) pt = matrix->m.map(pt);
    mapped.ellipse.reset();
  }
  const StrokedPath line = mapped.ToStroked();
  // Curves are cut to within about half a unit at scale 1, in the outline and in simplified() alike.
  const qreal scale = 0.5 / std::max<qreal>(flatness, kLeastFlatness);
  const QTransform up = QTransform::fromScale(scale, scale);
  const QPainterPath outline = WithCustomCaps(*pen, line, PenOutline(*pen, line, scale));
  SetFromOutline(*path, up.inverted().map(up.map(outline).simplified()));
  return Ok;
}

Status GdipWindingModeOutline(GpPath* path, GpMatrix* matrix, Single flatness) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  QPainterPath area = Flattened(*path, matrix, flatness).ToQt();
  area.setFillRule(Qt::WindingFill);
  SetFromOutline(*path, area.simplified());
  return Ok;
}

Status GdipWarpPath(GpPath* path, GpMatrix* matrix, const TGPPointF* points, std::int32_t count, Single srcx,
                    Single srcy, Single srcwidth, Single srcheight, WarpMode warpMode, Single flatness) {
  TW_GP_CHECK();
  if (path == nullptr || points == nullptr || (count != 3 && count != 4) || srcwidth == 0 || srcheight == 0 ||
      (warpMode != WarpModePerspective && warpMode != WarpModeBilinear))
    return InvalidParameter;
  const QPointF ul(points[0].X, points[0].Y), ur(points[1].X, points[1].Y), ll(points[2].X, points[2].Y);
  const QPointF lr = count == 4 ? QPointF(points[3].X, points[3].Y) : ur + ll - ul;
  GpPath p = Flattened(*path, matrix, flatness);
  if (warpMode == WarpModePerspective) {
    QTransform t;
    const QPolygonF from(QRectF(srcx, srcy, srcwidth, srcheight)), to({ul, ur, lr, ll});
    if (!QTransform::quadToQuad(QPolygonF(from.mid(0, 4)), to, t)) return InvalidParameter;
    for (auto& pt : p.points) pt = t.map(pt);
  } else {
    for (auto& pt : p.points) {
      const qreal u = (pt.x() - srcx) / srcwidth, v = (pt.y() - srcy) / srcheight;
      pt = ul * ((1 - u) * (1 - v)) + ur * (u * (1 - v)) + ll * ((1 - u) * v) + lr * (u * v);
    }
  }
  p.newFigure = path->newFigure;
  *path = std::move(p);
  return Ok;
}

Status GdipSetPathMarker(GpPath* path) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  if (!path->types.empty()) path->types.back() |= PathMarker;
  return Ok;
}

Status GdipClearPathMarkers(GpPath* path) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  for (auto& t : path->types) t &= std::uint8_t(~PathMarker);
  return Ok;
}

Status GdipReversePath(GpPath* path) {
  TW_GP_CHECK();
  if (path == nullptr) return InvalidParameter;
  const std::size_t n = path->points.size();
  std::vector<std::pair<std::size_t, std::size_t>> figures;  // first, last
  for (std::size_t i = 0; i < n; ++i) {
    if ((path->types[i] & PathTypeMask) == Start || figures.empty()) figures.emplace_back(i, i);
    figures.back().second = i;
  }
  std::vector<QPointF> pts;
  std::vector<std::uint8_t> types;
  for (auto it = figures.rbegin(); it != figures.rend(); ++it) {
    const auto [first, last] = *it;
    const std::uint8_t endFlags = path->types[last] & (CloseSubpath | PathMarker);
    for (std::size_t k = last + 1; k-- > first;) {
      pts.push_back(path->points[k]);
      // The segment now ending at point k is the one that ended at k + 1 before; a marker that ended a section
      // at k - 1 now ends it at k.
      const std::uint8_t type = k == last ? Start : std::uint8_t(path->types[k + 1] & PathTypeMask);
      types.push_back(type | (k > first && (path->types[k - 1] & PathMarker) ? PathMarker : 0));
    }
    types.back() |= endFlags;
  }
  path->points = std::move(pts);
  path->types = std::move(types);
  path->ellipse.reset();
  return Ok;
}

Status GdipCreatePath2I(const TGPPoint* points, const std::uint8_t* types, std::int32_t count, FillMode mode,
                        GpPath** path) {
  TW_GP_CHECK();
  if (count < 0 || (count > 0 && points == nullptr)) {
    if (path) *path = nullptr;
    return InvalidParameter;
  }
  std::vector<TGPPointF> pf(count);
  for (int i = 0; i < count; ++i) pf[i] = {Single(points[i].X), Single(points[i].Y)};
  return GdipCreatePath2(pf.data(), types, count, mode, path);
}

Status GdipGetPathPointsI(GpPath* path, TGPPoint* points, std::int32_t count) {
  TW_GP_CHECK();
  if (path == nullptr || points == nullptr || count <= 0) return InvalidParameter;
  if (count < static_cast<std::int32_t>(path->points.size())) return InsufficientBuffer;
  for (std::size_t i = 0; i < path->points.size(); ++i)
    points[i] = {std::int32_t(std::lround(path->points[i].x())), std::int32_t(std::lround(path->points[i].y()))};
  return Ok;
}

Status GdipGetPathWorldBoundsI(GpPath* path, TGPRect* bounds, const GpMatrix* matrix, const GpPen* pen) {
  TW_GP_CHECK();
  if (bounds == nullptr) return InvalidParameter;
  TGPRectF r;
  const Status s = GdipGetPathWorldBounds(path, &r, matrix, pen);
  if (s != Ok) return s;
  *bounds = AlignedRect(r);
  return Ok;
}

Status GdipIsVisiblePathPointI(GpPath* path, std::int32_t x, std::int32_t y, GpGraphics* graphics, bool* result) {
  return GdipIsVisiblePathPoint(path, Single(x), Single(y), graphics, result);
}

Status GdipIsOutlineVisiblePathPoint(GpPath* path, Single x, Single y, GpPen* pen, GpGraphics* graphics,
                                     bool* result) {
  TW_GP_CHECK();
  if (path == nullptr || result == nullptr) return InvalidParameter;
  GpPen shape = pen ? *pen : GpPen{};
  // The curves as drawn, not cut into lines first: a cusp inside one curve is no corner, and cut up it would grow a
  // miter spike that drawing never inks.
  const StrokedPath line = path->ToStroked();
  // Device pixels per world unit on the graphics that draws the path (its world and page transforms); without one,
  // a unit stands for the pixel.
  qreal pixels = 1;
  if (graphics != nullptr) {
    const qreal s = std::sqrt(std::abs(graphics->DeviceTransform().determinant()));
    if (s > 0 && std::isfinite(s)) pixels = s;
  }
  // Every pen is hit as at least a device pixel wide, as drawing makes it (banded, inset and shaped pens too).
  GpPen nib = shape;
  nib.width = std::max(nib.width, Single(1 / pixels));
  // A point is judged to about a quarter of a device pixel: where Qt's stroker makes the outline it is asked for no
  // finer, as stroking finer costs several times over on a path of many curves.
  QPainterPath outline;
  if (nib.width > shape.width && !PenNeedsOutline(shape)) {
    // That pixel may be wider than the curve's bends, where Qt's stroker loses a curve's inner side (its offset
    // curves cross and cancel). Such a pen is hit on the curves cut finely into lines, joined round: within half a
    // pixel of the line, with no spike at a cusp.
    // The curves are cut in device pixels: a world unit may be far larger than the finest cut a path takes.
    nib.join = LineJoinRound;
    const GpMatrix toDevice{QTransform::fromScale(pixels, pixels)};
    GpPath fine = Flattened(*path, &toDevice, Single(0.125 / kDrawnOutlineScale));
    for (QPointF& pt : fine.points) pt /= pixels;
    outline = PenOutline(nib, fine.ToStroked(), kDrawnOutlineScale * pixels, 2 * pixels);
  } else {
    outline = PenOutline(nib, line, kDrawnOutlineScale * pixels, 2 * pixels);
  }
  outline.setFillRule(Qt::WindingFill);
  *result = WithCustomCaps(shape, line, outline).contains(QPointF(x, y));
  return Ok;
}
Status GdipIsOutlineVisiblePathPointI(GpPath* path, std::int32_t x, std::int32_t y, GpPen* pen, GpGraphics* graphics,
                                      bool* result) {
  return GdipIsOutlineVisiblePathPoint(path, Single(x), Single(y), pen, graphics, result);
}

Status GdipAddPathBezierI(GpPath* path, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                          std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4) {
  return GdipAddPathBezier(path, x1, y1, x2, y2, x3, y3, x4, y4);
}
Status GdipAddPathBeziersI(GpPath* path, const TGPPoint* points, std::int32_t count) {
  TW_GP_CHECK();
  if (points == nullptr || count < 0) return InvalidParameter;
  std::vector<TGPPointF> pf(count);
  for (int i = 0; i < count; ++i) pf[i] = {Single(points[i].X), Single(points[i].Y)};
  return GdipAddPathBeziers(path, pf.data(), count);
}

Status GdipAddPathCurve3(GpPath* path, const TGPPointF* points, std::int32_t count, std::int32_t offset,
                         std::int32_t segments, Single tension) {
  TW_GP_CHECK();
  if (path == nullptr || points == nullptr || count < 2 || offset < 0 || segments < 1 || offset + segments >= count)
    return InvalidParameter;
  // The spline through all the points, of which only the asked segments are kept.
  GpPath whole;
  AddCardinal(&whole, ToPoints(points, count), tension, false);
  Touch(path);
  AddFirst(path, whole.points[3 * offset]);
  for (std::int32_t i = 3 * offset + 1; i <= 3 * (offset + segments); ++i) Add(path, whole.points[i], Bezier);
  return Ok;
}
Status GdipAddPathCurve3I(GpPath* path, const TGPPoint* points, std::int32_t count, std::int32_t offset,
                          std::int32_t segments, Single tension) {
  TW_GP_CHECK();
  if (points == nullptr || count < 0) return InvalidParameter;
  std::vector<TGPPointF> pf(count);
  for (int i = 0; i < count; ++i) pf[i] = {Single(points[i].X), Single(points[i].Y)};
  return GdipAddPathCurve3(path, pf.data(), count, offset, segments, tension);
}
Status GdipAddPathClosedCurve2(GpPath* path, const TGPPointF* points, std::int32_t count, Single tension) {
  TW_GP_CHECK();
  if (path == nullptr || points == nullptr || count < 3) return InvalidParameter;
  Touch(path);
  path->newFigure = true;
  AddCardinal(path, ToPoints(points, count), tension, true);
  return Ok;
}
Status GdipAddPathClosedCurve2I(GpPath* path, const TGPPoint* points, std::int32_t count, Single tension) {
  TW_GP_CHECK();
  if (points == nullptr || count < 0) return InvalidParameter;
  std::vector<TGPPointF> pf(count);
  for (int i = 0; i < count; ++i) pf[i] = {Single(points[i].X), Single(points[i].Y)};
  return GdipAddPathClosedCurve2(path, pf.data(), count, tension);
}
Status GdipAddPathClosedCurveI(GpPath* path, const TGPPoint* points, std::int32_t count) {
  return GdipAddPathClosedCurve2I(path, points, count, 0.5f);
}
Status GdipAddPathRectangles(GpPath* path, const TGPRectF* rects, std::int32_t count) {
  TW_GP_CHECK();
  if (path == nullptr || rects == nullptr || count < 0) return InvalidParameter;
  for (int i = 0; i < count; ++i) GdipAddPathRectangle(path, rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height);
  return Ok;
}
Status GdipAddPathRectanglesI(GpPath* path, const TGPRect* rects, std::int32_t count) {
  TW_GP_CHECK();
  if (path == nullptr || rects == nullptr || count < 0) return InvalidParameter;
  for (int i = 0; i < count; ++i) GdipAddPathRectangle(path, rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height);
  return Ok;
}
Status GdipAddPathPieI(GpPath* path, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Single start,
                       Single sweep) {
  return GdipAddPathPie(path, x, y, w, h, start, sweep);
}
Status GdipAddPathStringI(GpPath* path, const WCHAR* string, std::int32_t length, const GpFontFamily* family,
                          std::int32_t style, Single emSize, const TGPRect* layoutRect, const GpStringFormat* format) {
  if (layoutRect == nullptr) return GdipAddPathString(path, string, length, family, style, emSize, nullptr, format);
  const TGPRectF r{Single(layoutRect->X), Single(layoutRect->Y), Single(layoutRect->Width),
                   Single(layoutRect->Height)};
  return GdipAddPathString(path, string, length, family, style, emSize, &r, format);
}

// Path iterators

namespace {
#define TW_GP_ITER(iter, out) \
  TW_GP_CHECK();              \
  if ((iter) == nullptr || (out) == nullptr) return InvalidParameter

std::int32_t IterCount(const GpPathIterator* it) { return static_cast<std::int32_t>(it->points.size()); }

// Copies points first .. last into `path` as a path of its own (the first point starts a figure).
void CopyRange(const GpPathIterator* it, std::int32_t first, std::int32_t last, GpPath* path) {
  const FillMode mode = path->fillMode;
  *path = GpPath{};
  path->fillMode = mode;
  for (std::int32_t i = first; i <= last; ++i) {
    path->points.push_back(it->points[i]);
    path->types.push_back(i == first ? std::uint8_t(Start | (it->types[i] & ~PathTypeMask)) : it->types[i]);
  }
  path->newFigure = path->types.empty() || (path->types.back() & CloseSubpath);
}
}  // namespace

Status GdipCreatePathIter(GpPathIterator** iterator, GpPath* path) {
  TW_GP_CHECK();
  if (iterator == nullptr) return InvalidParameter;
  auto* it = new GpPathIterator;
  if (path) {
    it->points = path->points;
    it->types = path->types;
  }
  *iterator = it;
  return Ok;
}
Status GdipDeletePathIter(GpPathIterator* iterator) {
  TW_GP_CHECK();
  if (iterator == nullptr) return InvalidParameter;
  delete iterator;
  return Ok;
}
Status GdipPathIterNextSubpath(GpPathIterator* it, std::int32_t* resultCount, std::int32_t* startIndex,
                               std::int32_t* endIndex, bool* isClosed) {
  TW_GP_ITER(it, resultCount);
  if (startIndex == nullptr || endIndex == nullptr || isClosed == nullptr) return InvalidParameter;
  const std::int32_t n = IterCount(it);
  if (it->nextSubpath >= n) {
    *resultCount = 0;
    return Ok;
  }
  const std::int32_t first = it->nextSubpath;
  std::int32_t last = first;
  while (last + 1 < n && (it->types[last + 1] & PathTypeMask) != Start) ++last;
  it->subStart = first;
  it->subEnd = last;
  it->nextType = first;
  it->nextSubpath = last + 1;
  *startIndex = first;
  *endIndex = last;
  *isClosed = (it->types[last] & CloseSubpath) != 0;
  *resultCount = last - first + 1;
  return Ok;
}
Status GdipPathIterNextSubpathPath(GpPathIterator* it, std::int32_t* resultCount, GpPath* path, bool* isClosed) {
  TW_GP_ITER(it, resultCount);
  if (path == nullptr || isClosed == nullptr) return InvalidParameter;
  std::int32_t first = 0, last = 0;
  const Status s = GdipPathIterNextSubpath(it, resultCount, &first, &last, isClosed);
  if (s == Ok && *resultCount > 0) CopyRange(it, first, last, path);
  return s;
}
Status GdipPathIterNextPathType(GpPathIterator* it, std::int32_t* resultCount, std::uint8_t* pathType,
                                std::int32_t* startIndex, std::int32_t* endIndex) {
  TW_GP_ITER(it, resultCount);
  if (pathType == nullptr || startIndex == nullptr || endIndex == nullptr) return InvalidParameter;
  if (it->subStart < 0 || it->nextType >= it->subEnd) {
    *resultCount = 0;
    return Ok;
  }
  // A run starts at the point the previous one ended on and goes on while the segments keep one type.
  const std::int32_t first = it->nextType;
  const std::uint8_t type = it->types[first + 1] & PathTypeMask;
  std::int32_t last = first + 1;
  while (last + 1 <= it->subEnd && (it->types[last + 1] & PathTypeMask) == type) ++last;
  it->nextType = last;
  *pathType = type;
  *startIndex = first;
  *endIndex = last;
  *resultCount = last - first + 1;
  return Ok;
}
Status GdipPathIterNextMarker(GpPathIterator* it, std::int32_t* resultCount, std::int32_t* startIndex,
                              std::int32_t* endIndex) {
  TW_GP_ITER(it, resultCount);
  if (startIndex == nullptr || endIndex == nullptr) return InvalidParameter;
  const std::int32_t n = IterCount(it);
  if (it->nextMarker >= n) {
    *resultCount = 0;
    return Ok;
  }
  const std::int32_t first = it->nextMarker;
  std::int32_t last = first;
  while (last + 1 < n && !(it->types[last] & PathMarker)) ++last;
  it->nextMarker = last + 1;
  *startIndex = first;
  *endIndex = last;
  *resultCount = last - first + 1;
  return Ok;
}
Status GdipPathIterNextMarkerPath(GpPathIterator* it, std::int32_t* resultCount, GpPath* path) {
  TW_GP_ITER(it, resultCount);
  if (path == nullptr) return InvalidParameter;
  std::int32_t first = 0, last = 0;
  const Status s = GdipPathIterNextMarker(it, resultCount, &first, &last);
  if (s == Ok && *resultCount > 0) CopyRange(it, first, last, path);
  return s;
}
Status GdipPathIterGetCount(GpPathIterator* it, std::int32_t* count) {
  TW_GP_ITER(it, count);
  *count = IterCount(it);
  return Ok;
}
Status GdipPathIterGetSubpathCount(GpPathIterator* it, std::int32_t* count) {
  TW_GP_ITER(it, count);
  *count = static_cast<std::int32_t>(
      std::count_if(it->types.begin(), it->types.end(), [](std::uint8_t t) { return (t & PathTypeMask) == Start; }));
  return Ok;
}
Status GdipPathIterIsValid(GpPathIterator* it, bool* valid) {
  TW_GP_ITER(it, valid);
  *valid = true;
  return Ok;
}
Status GdipPathIterHasCurve(GpPathIterator* it, bool* hasCurve) {
  TW_GP_ITER(it, hasCurve);
  *hasCurve = std::any_of(it->types.begin(), it->types.end(),
                          [](std::uint8_t t) { return (t & PathTypeMask) == Bezier; });
  return Ok;
}
Status GdipPathIterRewind(GpPathIterator* it) {
  TW_GP_CHECK();
  if (it == nullptr) return InvalidParameter;
  it->nextSubpath = it->nextType = it->nextMarker = 0;
  it->subStart = it->subEnd = -1;
  return Ok;
}
Status GdipPathIterEnumerate(GpPathIterator* it, std::int32_t* resultCount, TGPPointF* points, std::uint8_t* types,
                             std::int32_t count) {
  TW_GP_ITER(it, resultCount);
  *resultCount = 0;
  if (points == nullptr || types == nullptr || count < 0) return InvalidParameter;
  if (IterCount(it) == 0 || count == 0) return Ok;
  return GdipPathIterCopyData(it, resultCount, points, types, 0, std::min(count, IterCount(it)) - 1);
}
Status GdipPathIterCopyData(GpPathIterator* it, std::int32_t* resultCount, TGPPointF* points, std::uint8_t* types,
                            std::int32_t startIndex, std::int32_t endIndex) {
  TW_GP_ITER(it, resultCount);
  *resultCount = 0;
  if (points == nullptr || types == nullptr || startIndex < 0 || endIndex >= IterCount(it) || startIndex > endIndex)
    return InvalidParameter;
  for (std::int32_t i = startIndex; i <= endIndex; ++i) {
    points[i - startIndex] = {Single(it->points[i].x()), Single(it->points[i].y())};
    types[i - startIndex] = it->types[i];
  }
  *resultCount = endIndex - startIndex + 1;
  return Ok;
}
#undef TW_GP_ITER

// ---- Region data ----

namespace {
constexpr char kRegionMagic[4] = {'T', 'W', 'R', 'G'};
constexpr std::uint32_t kRegionHeader = 16, kRegionElement = 20;

void PutU32(std::uint8_t*& at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) *at++ = std::uint8_t(v >> (8 * i));
}
std::uint32_t GetU32(const std::uint8_t*& at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(*at++) << (8 * i);
  return v;
}
void PutDouble(std::uint8_t*& at, double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  PutU32(at, std::uint32_t(bits));
  PutU32(at, std::uint32_t(bits >> 32));
}
double GetDouble(const std::uint8_t*& at) {
  const std::uint64_t lo = GetU32(at), hi = GetU32(at);
  const std::uint64_t bits = lo | (hi << 32);
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
std::uint32_t RegionDataSize(const GpRegion& r) {
  return kRegionHeader + kRegionElement * std::uint32_t(r.infinite ? 0 : r.path.elementCount());
}
}  // namespace

Status GdipGetRegionDataSize(GpRegion* region, std::uint32_t* bufferSize) {
  TW_GP_CHECK();
  if (region == nullptr || bufferSize == nullptr) return InvalidParameter;
  *bufferSize = RegionDataSize(*region);
  return Ok;
}

Status GdipGetRegionData(GpRegion* region, std::uint8_t* buffer, std::uint32_t bufferSize, std::uint32_t* sizeFilled) {
  TW_GP_CHECK();
  if (region == nullptr || buffer == nullptr) return InvalidParameter;
  const std::uint32_t size = RegionDataSize(*region);
  if (bufferSize < size) return InsufficientBuffer;
  std::uint8_t* at = buffer;
  std::memcpy(at, kRegionMagic, 4);
  at += 4;
  PutU32(at, 1);
  PutU32(at, (region->infinite ? 1u : 0u) | (region->path.fillRule() == Qt::WindingFill ? 2u : 0u));
  const int n = region->infinite ? 0 : region->path.elementCount();
  PutU32(at, std::uint32_t(n));
  for (int i = 0; i < n; ++i) {
    const QPainterPath::Element e = region->path.elementAt(i);
    PutU32(at, std::uint32_t(e.type));
    PutDouble(at, e.x);
    PutDouble(at, e.y);
  }
  if (sizeFilled) *sizeFilled = size;
  return Ok;
}

Status GdipCreateRegionRgnData(const std::uint8_t* data, std::int32_t size, GpRegion** region) {
  TW_GP_CHECK();
  if (region == nullptr) return InvalidParameter;
  *region = nullptr;
  if (data == nullptr || size < std::int32_t(kRegionHeader) || std::memcmp(data, kRegionMagic, 4) != 0)
    return InvalidParameter;
  const std::uint8_t* at = data + 4;
  const std::uint32_t version = GetU32(at), flags = GetU32(at), count = GetU32(at);
  if (version != 1 || flags > 3 || count > (std::uint32_t(size) - kRegionHeader) / kRegionElement) return InvalidParameter;
  QPainterPath path;
  path.setFillRule(flags & 2 ? Qt::WindingFill : Qt::OddEvenFill);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t kind = GetU32(at);
    const double x = GetDouble(at), y = GetDouble(at);
    if (!std::isfinite(x) || !std::isfinite(y)) return InvalidParameter;
    if (kind == QPainterPath::MoveToElement) {
      path.moveTo(x, y);
    } else if (kind == QPainterPath::LineToElement && i > 0) {
      path.lineTo(x, y);
    } else if (kind == QPainterPath::CurveToElement && i > 0 && i + 2 < count) {
      // Its two data elements follow: the second control point and the end.
      const std::uint32_t k1 = GetU32(at);
      const double x1 = GetDouble(at), y1 = GetDouble(at);
      const std::uint32_t k2 = GetU32(at);
      const double x2 = GetDouble(at), y2 = GetDouble(at);
      if (k1 != QPainterPath::CurveToDataElement || k2 != QPainterPath::CurveToDataElement ||
          !std::isfinite(x1 + y1 + x2 + y2))
        return InvalidParameter;
      path.cubicTo(x, y, x1, y1, x2, y2);
      i += 2;
    } else {
      return InvalidParameter;
    }
  }
  auto* r = new GpRegion;
  r->infinite = (flags & 1) != 0;
  if (!r->infinite) r->path = path;
  *region = r;
  return Ok;
}

Status GdipGetRegionBoundsI(GpRegion* region, GpGraphics* graphics, TGPRect* rect) {
  TW_GP_CHECK();
  if (rect == nullptr) return InvalidParameter;
  TGPRectF r;
  const Status s = GdipGetRegionBounds(region, graphics, &r);
  if (s != Ok) return s;
  *rect = AlignedRect(r);
  return Ok;
}
Status GdipIsVisibleRegionPointI(GpRegion* region, std::int32_t x, std::int32_t y, GpGraphics* graphics, bool* result) {
  return GdipIsVisibleRegionPoint(region, Single(x), Single(y), graphics, result);
}
Status GdipIsVisibleRegionRectI(GpRegion* region, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                GpGraphics* graphics, bool* result) {
  return GdipIsVisibleRegionRect(region, Single(x), Single(y), Single(w), Single(h), graphics, result);
}

}  // namespace tidewell::gdiplus
