// Paths (points with their type bytes), matrices and regions of our flat layer.

#include <QRegion>

#include <cmath>
#include <numbers>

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

QPainterPath GpPath::ToQt() const {
  QPainterPath q;
  q.setFillRule(fillMode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t t = types[i] & PathTypeMask;
    if (t == Start) {
      q.moveTo(points[i]);
    } else if (t == Bezier && i + 2 < n) {
      q.cubicTo(points[i], points[i + 1], points[i + 2]);
      i += 2;
    } else {
      q.lineTo(points[i]);
    }
    if (types[i] & CloseSubpath) q.closeSubpath();
  }
  return q;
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
  Touch(path);
  std::size_t i = 0;
  if (connect && !path->newFigure) {
    Add(path, added->points[0], Line | (added->types[0] & CloseSubpath));
    i = 1;
  }
  for (; i < added->points.size(); ++i) Add(path, added->points[i], added->types[i]);
  path->newFigure = added->newFigure;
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
  QPainterPath q = path->ToQt();
  if (matrix) q = matrix->m.map(q);
  QRectF r = q.boundingRect();
  if (pen && !path->points.empty()) {
    const qreal half = std::max<qreal>(pen->width, 1) / 2;
    r.adjust(-half, -half, half, half);
  }
  *bounds = {Single(r.x()), Single(r.y()), Single(r.width()), Single(r.height())};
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
Status GdipGetMatrixElements(const GpMatrix* matrix, Single* e) {
  TW_GP_CHECK();
  if (matrix == nullptr || e == nullptr) return InvalidParameter;
  const QTransform& m = matrix->m;
  e[0] = Single(m.m11()), e[1] = Single(m.m12()), e[2] = Single(m.m21()), e[3] = Single(m.m22());
  e[4] = Single(m.dx()), e[5] = Single(m.dy());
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
  *result = a->m == b->m;
  return Ok;
}

// Region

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
Status GdipCreateRegionRgnData(const std::uint8_t*, std::int32_t, GpRegion** region) {
  if (region) *region = nullptr;
  return NotImplemented;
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
  const QRectF b = region->infinite ? QRectF(-(1 << 22), -(1 << 22), 1 << 23, 1 << 23) : region->path.boundingRect();
  *rect = {Single(b.x()), Single(b.y()), Single(b.width()), Single(b.height())};
  return Ok;
}
Status GdipGetRegionHRgn(GpRegion*, GpGraphics*, HRGN* hrgn) {
  if (hrgn) *hrgn = nullptr;
  return NotImplemented;
}
Status GdipIsEmptyRegion(GpRegion* region, GpGraphics* graphics, bool* result) {
  TW_GP_CHECK();
  if (region == nullptr || graphics == nullptr || result == nullptr) return InvalidParameter;
  *result = !region->infinite && region->path.boundingRect().isEmpty();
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
  *result = region->infinite || region->path.intersects(r);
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
  *result = region->path.subtracted(other->path).boundingRect().isEmpty() &&
            other->path.subtracted(region->path).boundingRect().isEmpty();
  return Ok;
}

namespace {
QRegion Scans(const GpRegion& region, const QTransform& m) {
  if (region.infinite) return QRegion(QRect(-(1 << 22), -(1 << 22), 1 << 23, 1 << 23));
  const QPainterPath path = m.map(region.path);
  QRegion out;
  for (const QPolygonF& polygon : path.toFillPolygons()) out += QRegion(polygon.toPolygon(), path.fillRule());
  return out;
}
}  // namespace

Status GdipGetRegionScansCount(GpRegion* region, std::uint32_t* count, GpMatrix* matrix) {
  TW_GP_CHECK();
  if (region == nullptr || count == nullptr || matrix == nullptr) return InvalidParameter;
  *count = static_cast<std::uint32_t>(Scans(*region, matrix->m).rectCount());
  return Ok;
}
Status GdipGetRegionScansI(GpRegion* region, TGPRect* rects, std::int32_t* count, GpMatrix* matrix) {
  TW_GP_CHECK();
  if (region == nullptr || count == nullptr || matrix == nullptr) return InvalidParameter;
  const QRegion scans = Scans(*region, matrix->m);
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
  const QRegion scans = Scans(*region, matrix->m);
  std::int32_t i = 0;
  for (const QRect& r : scans) {
    if (rects) rects[i] = {Single(r.x()), Single(r.y()), Single(r.width()), Single(r.height())};
    ++i;
  }
  *count = i;
  return Ok;
}

}  // namespace tidewell::gdiplus
