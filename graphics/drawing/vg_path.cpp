/*
 * Stores vector paths as a flat list of move, line, curve and close entries, and supplies the
 * matrix and polygon arithmetic they need. Shapes such as rectangles, ellipses and arcs are
 * reduced to those basic entries. Flattening samples each curve at a count taken from its
 * approximate length and yields either a line-only path or one polygon. The visibility tests run
 * on that polygon. A curve occupies three consecutive entries and starts at the point reached
 * before it, so entries must be read in order.
 */
#include "graphics/drawing/vg_path.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tidewell {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kHalfPi = static_cast<float>(kPi / 2);
constexpr float kTwoPiSingle = 6.2831855f;

// Degrees to radians, rounded to Single as the arc geometry expects.
float DegToRad(float ADegrees) { return static_cast<float>(ADegrees * kPi / 180.0); }

// Row by row, the order that FromElements, Row and the matrix product index by.
std::array<float, 9> Elements(const TVgGraphicsMatrix& M) {
  return {M.m11, M.m12, M.m13, M.m21, M.m22, M.m23, M.m31, M.m32, M.m33};
}

TVgGraphicsMatrix FromElements(const std::array<float, 9>& E) {
  TVgGraphicsMatrix M;
  M.m11 = E[0], M.m12 = E[1], M.m13 = E[2];
  M.m21 = E[3], M.m22 = E[4], M.m23 = E[5];
  M.m31 = E[6], M.m32 = E[7], M.m33 = E[8];
  return M;
}

// Rewrites the curve as A*t^3 + B*t^2 + C*t + start for PointOnBezier. X values 0, 0, 10, 10 give
// C = 0, B = 30 and A = -20, so t = 0.5 yields -2.5 + 7.5 = 5.
void GetBezierCoefficients(const TVgGraphicsPathCubicBezier& B, float& AX, float& BX, float& CX, float& AY,
                           float& BY, float& CY) {
  CX = 3 * (B[1].X - B[0].X);
  BX = 3 * (B[2].X - B[1].X) - CX;
  AX = B[3].X - B[0].X - CX - BX;
  CY = 3 * (B[1].Y - B[0].Y);
  BY = 3 * (B[2].Y - B[1].Y) - CY;
  AY = B[3].Y - B[0].Y - CY - BY;
}

// The cubic starting at ACurrent whose three curve entries start at AIndex; a cut-off curve is an error.
TVgGraphicsPathCubicBezier CurveAt(const TVgGraphicsPathPoints& APoints, size_t AIndex, const TPointF& ACurrent) {
  if (AIndex + 2 >= APoints.size()) throw std::out_of_range("Curve entry without its two following points");
  return {ACurrent, APoints[AIndex].Point, APoints[AIndex + 1].Point, APoints[AIndex + 2].Point};
}

// Skips a point within 0.001 of the last kept one on both axes. This removes the repeated joint
// where a curve's first sample equals the point before it. Equal points that are not neighbours
// are kept.
void AddPolygonPoint(TVgGraphicsPathPolygon& APolygon, const TPointF& P) {
  if (!APolygon.empty()) {
    const TPointF& L = APolygon.back();
    if (std::fabs(L.X - P.X) <= 0.001f && std::fabs(L.Y - P.Y) <= 0.001f) return;
  }
  APolygon.push_back(P);
}

// Left and top edges belong to the rectangle, right and bottom do not, so adjoining rectangles
// never both claim a point.
bool InRect(const TPointF& P, const TRectF& R) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// The sign tells on which side of the line a-b the point c lies; zero means on the line.
double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Each segment's ends must lie strictly on opposite sides of the other. Segments that merely touch
// or run along one line do not count as crossing.
bool SegmentsCross(const TPointF& A, const TPointF& B, const TPointF& C, const TPointF& D) {
  const double d1 = Cross(C.X, C.Y, D.X, D.Y, A.X, A.Y);
  const double d2 = Cross(C.X, C.Y, D.X, D.Y, B.X, B.Y);
  const double d3 = Cross(A.X, A.Y, B.X, B.Y, C.X, C.Y);
  const double d4 = Cross(A.X, A.Y, B.X, B.Y, D.X, D.Y);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

}  // namespace

// ---- matrices ----

TVgGraphicsMatrix TVgGraphicsMatrix::CreateRotation(float AAngle) {
  TVgGraphicsMatrix M;
  const float c = std::cos(AAngle), s = std::sin(AAngle);
  // The angle is in radians and points multiply from the left as row vectors, so a quarter turn
  // takes (1, 0) to (0, 1).
  M.m11 = c, M.m12 = s, M.m21 = -s, M.m22 = c;
  return M;
}

TVgGraphicsMatrix TVgGraphicsMatrix::CreateScaling(float AScaleX, float AScaleY) {
  TVgGraphicsMatrix M;
  M.m11 = AScaleX, M.m22 = AScaleY;
  return M;
}

TVgGraphicsMatrix TVgGraphicsMatrix::CreateTranslation(float ADeltaX, float ADeltaY) {
  TVgGraphicsMatrix M;
  M.m31 = ADeltaX, M.m32 = ADeltaY;
  return M;
}

float TVgGraphicsMatrix::Determinant() const {
  return m11 * (m22 * m33 - m23 * m32) - m12 * (m21 * m33 - m23 * m31) + m13 * (m21 * m32 - m22 * m31);
}

// The cofactors are already transposed here, so Inverse only has to divide by the determinant.
TVgGraphicsMatrix TVgGraphicsMatrix::Adjoint() const {
  TVgGraphicsMatrix R;
  R.m11 = m22 * m33 - m23 * m32;
  R.m12 = -(m12 * m33 - m13 * m32);
  R.m13 = m12 * m23 - m13 * m22;
  R.m21 = -(m21 * m33 - m23 * m31);
  R.m22 = m11 * m33 - m13 * m31;
  R.m23 = -(m11 * m23 - m13 * m21);
  R.m31 = m21 * m32 - m22 * m31;
  R.m32 = -(m11 * m32 - m12 * m31);
  R.m33 = m11 * m22 - m12 * m21;
  return R;
}

TVgGraphicsMatrix TVgGraphicsMatrix::Inverse() const {
  const float d = Determinant();
  // A singular matrix gives the identity instead of an error, so a caller who must tell the cases
  // apart has to check Determinant itself.
  if (std::fabs(d) < 1e-40f) return Identity();
  const float f = 1.0f / d;
  auto E = Elements(Adjoint());
  for (float& e : E) e *= f;
  return FromElements(E);
}

TVgGraphicsVector TVgGraphicsMatrix::Row(int I) const {
  const auto E = Elements(*this);
  if (I < 0 || I > 2) throw std::out_of_range("Matrix row out of range");
  return {E[I * 3], E[I * 3 + 1], E[I * 3 + 2]};
}

// With row vectors the left matrix acts first. Scaling by 2 times translation by 10 takes x = 3 to
// 16; the opposite order gives 26.
TVgGraphicsMatrix operator*(const TVgGraphicsMatrix& A, const TVgGraphicsMatrix& B) {
  const auto a = Elements(A), b = Elements(B);
  std::array<float, 9> c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  return FromElements(c);
}

// The third column is not used, so there is no perspective division; translation comes from the
// third row.
TPointF operator*(const TPointF& P, const TVgGraphicsMatrix& M) {
  return {P.X * M.m11 + P.Y * M.m21 + M.m31, P.X * M.m12 + P.Y * M.m22 + M.m32};
}

TVgGraphicsMatrix MatrixIdentity() { return TVgGraphicsMatrix::Identity(); }
TVgGraphicsMatrix MatrixEmpty() { return FromElements({}); }
bool MatrixIsEmpty(const TVgGraphicsMatrix& M) {
  for (float e : Elements(M))
    if (e != 0) return false;
  return true;
}
TVgGraphicsMatrix MatrixCreateRotation(float AAngle) { return TVgGraphicsMatrix::CreateRotation(AAngle); }
TVgGraphicsMatrix MatrixCreateScaling(float AScaleX, float AScaleY) {
  return TVgGraphicsMatrix::CreateScaling(AScaleX, AScaleY);
}
TVgGraphicsMatrix MatrixCreateTranslation(float ADeltaX, float ADeltaY) {
  return TVgGraphicsMatrix::CreateTranslation(ADeltaX, ADeltaY);
}
TVgGraphicsMatrix MatrixMultiply(const TVgGraphicsMatrix& A, const TVgGraphicsMatrix& B) { return A * B; }
TPointF MatrixMultiplyPoint(const TPointF& P, const TVgGraphicsMatrix& M) { return P * M; }

// ---- polygons ----

bool PointInPolygonF(const TPointF& P, const TVgGraphicsPathPolygon& APolygon) {
  // The bounding box gives a cheap rejection before the edge walk below.
  if (APolygon.empty()) return false;
  float l = APolygon[0].X, r = l, t = APolygon[0].Y, b = t;
  for (const TPointF& v : APolygon) {
    l = std::min(l, v.X), r = std::max(r, v.X), t = std::min(t, v.Y), b = std::max(b, v.Y);
  }
  if (P.X < l || P.X > r || P.Y < t || P.Y > b) return false;
  // Counts the edges crossing to the right of the point; an odd number means inside. For (5, 5) in
  // a square from 0 to 10, edges cross at x = 0 and x = 10, and only the second flips the flag.
  // Starting j at the last vertex closes the polygon implicitly.
  bool inside = false;
  for (size_t i = 0, j = APolygon.size() - 1; i < APolygon.size(); j = i++) {
    const TPointF& vi = APolygon[i];
    const TPointF& vj = APolygon[j];
    // Treating a vertex at the point's height as belonging to one side counts a shared vertex
    // once, not twice. Horizontal edges fail the test, so the division below never has a zero
    // divisor.
    if ((vi.Y <= P.Y) != (vj.Y <= P.Y) && vj.Y != vi.Y) {
      const double x = double(vi.X) + (double(P.Y) - vi.Y) * (double(vj.X) - vi.X) / (double(vj.Y) - vi.Y);
      if (P.X < x) inside = !inside;
    }
  }
  return inside;
}

bool PolygonHasPointInRect(const TVgGraphicsPathPolygon& APolygon, const TRectF& R) {
  // The negated comparisons also reject a rectangle with NaN sides.
  if (APolygon.empty() || !(R.Right > R.Left) || !(R.Bottom > R.Top)) return false;
  for (const TPointF& v : APolygon)
    if (InRect(v, R)) return true;
  // The rectangle inside the polygon: its one included corner is inside. Otherwise an overlap without a
  // vertex in the rectangle means an edge crosses a side.
  if (PointInPolygonF({R.Left, R.Top}, APolygon)) return true;
  const TPointF corners[4] = {{R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}};
  for (size_t i = 0, j = APolygon.size() - 1; i < APolygon.size(); j = i++)
    for (int k = 0; k < 4; ++k)
      if (SegmentsCross(APolygon[j], APolygon[i], corners[k], corners[(k + 1) % 4])) return true;
  return false;
}

// Estimates the length from six samples, that is five chords, and divides it by the flatness,
// which thus acts as a point spacing. A straight curve 10 long at flatness 0.25 gets 40 points.
// The spacing never drops below 0.05, and very short curves may give 0 or 1, which callers replace
// by a line to the end point.
int VgCurvePointCount(const TVgGraphicsPathCubicBezier& ABezier, float AFlatness) {
  const float f = AFlatness > 0.05f ? AFlatness : 0.05f;
  const TVgGraphicsPathPolygon six = TVgGraphicsPath::CreateBezier(ABezier, 6);
  double length = 0;
  for (size_t i = 1; i < six.size(); ++i)
    length += std::hypot(double(six[i].X) - six[i - 1].X, double(six[i].Y) - six[i - 1].Y);
  const double n = std::nearbyint(length / f);  // the default rounding mode: halves to even
  if (!(n < kVgMaxCurvePoints)) return kVgMaxCurvePoints;  // also a NaN or infinite length
  return static_cast<int>(n);
}

// ---- the path ----

void TVgGraphicsPath::Assign(const TPersistent& Source) {
  if (const auto* p = dynamic_cast<const TVgGraphicsPath*>(&Source)) {
    if (p != this) {
      FPoints = p->FPoints;
      FFillMode = p->FFillMode;
    }
    return;
  }
  TPersistent::Assign(Source);
}

void TVgGraphicsPath::MoveTo(const TPointF& P) {
  Append(gppMoveTo, P);
  // LineTo compares with this point to detect a closed figure, and ClosePath stores it in its
  // entry.
  FStartPoint = P;
}

void TVgGraphicsPath::LineTo(const TPointF& P) {
  Append(gppLineTo, P);
  if (P == FStartPoint) FClippable = true;
}

// The three entries must stay together: the flattening code takes the first as a control point and
// skips the next two.
void TVgGraphicsPath::CurveTo(const TPointF& ControlPoint1, const TPointF& ControlPoint2, const TPointF& EndPoint) {
  Append(gppCurveTo, ControlPoint1);
  Append(gppCurveTo, ControlPoint2);
  Append(gppCurveTo, EndPoint);
}

// Raises the quadratic to an equivalent cubic, with each control point two thirds of the way from
// an end to C. For 0, 3, 6 on one axis they fall at 2 and 4.
void TVgGraphicsPath::QuadCurveTo(const TPointF& C, const TPointF& E) {
  const TPointF L = LastPoint();
  const float third = 1.0f / 3, twoThirds = 2.0f / 3;
  CurveTo({L.X * third + C.X * twoThirds, L.Y * third + C.Y * twoThirds},
          {C.X * twoThirds + E.X * third, C.Y * twoThirds + E.Y * third}, E);
}

// Mirrors the second-last stored point through the last to continue the tangent: 8 before 10 gives
// 12. With fewer than three entries ControlPoint2 serves as both control points.
void TVgGraphicsPath::SmoothCurveTo(const TPointF& ControlPoint2, const TPointF& EndPoint) {
  TPointF c1 = ControlPoint2;
  if (Count() >= 3) {
    const TPointF L = LastPoint();
    const TPointF B = FPoints[FPoints.size() - 2].Point;
    c1 = {2 * L.X - B.X, 2 * L.Y - B.Y};
  }
  CurveTo(c1, ControlPoint2, EndPoint);
}

void TVgGraphicsPath::ClosePath() {
  // The entry carries the start point so that LastPoint, and a relative curve after it, continues
  // from where the figure closed.
  Append(gppClose, FStartPoint);
  FClippable = true;
}

// Opens a figure only on an empty path; otherwise a line joins the previous end to StartPoint.
void TVgGraphicsPath::AddLine(const TPointF& StartPoint, const TPointF& EndPoint) {
  if (FPoints.empty())
    MoveTo(StartPoint);
  else
    LineTo(StartPoint);
  LineTo(EndPoint);
}

// Appends lines only; opening and closing the figure is left to the caller.
void TVgGraphicsPath::AddPolygon(const TVgGraphicsPathPolygon& APolygon) {
  for (const TPointF& p : APolygon) LineTo(p);
}

void TVgGraphicsPath::AddRectangle(const TRectF& R, float rx, float ry) {
  if (rx == 0 && ry == 0) {
    MoveTo({R.Left, R.Top});
    LineTo({R.Right, R.Top});
    LineTo({R.Right, R.Bottom});
    LineTo({R.Left, R.Bottom});
    ClosePath();
  } else {
    const TPointF rad{rx, ry};
    // Starts on the bottom edge and runs up the left side, clockwise with Y pointing down. Each
    // arc spans a quarter turn; -270 degrees is the bottom of the corner's ellipse and -180 its
    // left. The lines after each arc land on the exact edge coordinates, which the arc's
    // trigonometry may miss by rounding.
    MoveTo({R.Left + rx, R.Bottom});
    AddArc({R.Left + rx, R.Bottom - ry}, rad, -270, 90);
    LineTo({R.Left, R.Bottom - ry});
    LineTo({R.Left, R.Top + ry});
    AddArc({R.Left + rx, R.Top + ry}, rad, -180, 90);
    LineTo({R.Left + rx, R.Top});
    LineTo({R.Right - rx, R.Top});
    AddArc({R.Right - rx, R.Top + ry}, rad, -90, 90);
    LineTo({R.Right, R.Top + ry});
    LineTo({R.Right, R.Bottom - ry});
    AddArc({R.Right - rx, R.Bottom - ry}, rad, 0, 90);
    LineTo({R.Right - rx, R.Bottom});
    LineTo({R.Left + rx, R.Bottom});
    ClosePath();
  }
  FClippable = true;
}

void TVgGraphicsPath::AddEllipse(const TRectF& R) {
  // The factor 4/3 * (sqrt(2) - 1) makes one cubic closely follow a quarter circle. Four quarters
  // run from the left middle over the top and back to the start, with no close entry added.
  const float k = 0.5522848f;
  const float cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  const float rx = (R.Right - R.Left) / 2, ry = (R.Bottom - R.Top) / 2;
  MoveTo({R.Left, cy});
  CurveTo({R.Left, cy - k * ry}, {cx - k * rx, R.Top}, {cx, R.Top});
  CurveTo({cx + k * rx, R.Top}, {R.Right, cy - k * ry}, {R.Right, cy});
  CurveTo({R.Right, cy + k * ry}, {cx + k * rx, R.Bottom}, {cx, R.Bottom});
  CurveTo({cx - k * rx, R.Bottom}, {R.Left, cy + k * ry}, {R.Left, cy});
  FClippable = true;
}

// Angles are in degrees, and a positive sweep turns from X towards Y. The sweep is limited to one
// full turn and cut into quarter turns, since one cubic fits a longer arc poorly. 360 degrees
// gives four pieces, and 100 degrees gives 90 and 10.
void TVgGraphicsPath::AddArc(const TPointF& Center, const TPointF& Radius, float StartAngle, float SweepAngle) {
  float start = DegToRad(StartAngle);
  float sweep = DegToRad(SweepAngle);
  start = static_cast<float>(start - 2 * kPi * std::trunc(start / (2 * kPi)));
  sweep = std::clamp(sweep, -kTwoPiSingle, kTwoPiSingle);
  // Besides skipping an empty arc, this keeps AddArcSegment from dividing by a sine of zero.
  if (!(std::fabs(sweep) >= 1e-10f)) return;  // also a NaN sweep
  float done = 0;
  bool first = true;
  for (;;) {
    float piece;
    bool last = false;
    if (sweep > 0) {
      // The 0.01 radian slack merges a tiny remainder into the last piece: 90.5 degrees stays one
      // segment. It also stops rounding in the running sum from producing an extra sliver.
      if (done + kHalfPi < sweep - 0.01f) {
        piece = kHalfPi;
      } else {
        piece = sweep - done;
        last = true;
      }
    } else {
      if (done - kHalfPi > sweep + 0.01f) {
        piece = -kHalfPi;
      } else {
        piece = sweep - done;
        last = true;
      }
    }
    AddArcSegment(Center, Radius, start, piece, first);
    first = false;
    start += piece;
    done += piece;
    if (last) break;
  }
}

// Builds the piece symmetric about the X axis on a unit circle, then place turns it to its middle
// angle and scales it by the radii. The values v and w put the control points on the end tangents
// and make the curve's middle touch the circle, as ch + 3v/4 = 1.
void TVgGraphicsPath::AddArcSegment(const TPointF& C, const TPointF& Rad, float StartAngle, float Angle, bool First) {
  const float h = Angle / 2;
  const float ch = std::cos(h), sh = std::sin(h);
  const float v = 4 * (1 - ch) / 3;
  const float w = sh - v * ch / sh;
  const float phi = StartAngle + h;
  const float cp = std::cos(phi), sp = std::sin(phi);
  auto place = [&](float x, float y) -> TPointF {
    return {C.X + Rad.X * (x * cp - y * sp), C.Y + Rad.Y * (x * sp + y * cp)};
  };
  // Later pieces start where the previous one ended, so only the first needs a connection.
  if (First) {
    const TPointF p0 = place(ch, -sh);
    if (FPoints.empty())
      MoveTo(p0);
    else
      LineTo(p0);
  }
  CurveTo(place(ch + v, -w), place(ch + v, w), place(ch, sh));
}

void TVgGraphicsPath::AddPath(const TVgGraphicsPath& APath) {
  const TVgGraphicsPathPoints copy = APath.FPoints;  // the source may be this path
  FPoints.insert(FPoints.end(), copy.begin(), copy.end());
}

void TVgGraphicsPath::ApplyMatrix(const TVgGraphicsMatrix& AMatrix) {
  for (auto& e : FPoints)
    if (e.Kind != gppClose) e.Point = e.Point * AMatrix;
}

const TVgGraphicsPathPoint& TVgGraphicsPath::GetPoint(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw std::out_of_range("Path point index out of range");
  return FPoints[static_cast<size_t>(AIndex)];
}

// The default point for an empty path lets QuadCurveTo work without a preceding move.
TPointF TVgGraphicsPath::LastPoint() const { return FPoints.empty() ? TPointF{} : FPoints.back().Point; }

TRectF TVgGraphicsPath::GetBounds() const {
  // The bounds start from the first point, so coordinates of any size are measured right.
  TRectF b;
  bool any = false;
  for (const auto& e : FPoints) {
    // A close entry only repeats a start point. Control points do count, so the bounds can be
    // larger than the drawn curve.
    if (e.Kind == gppClose) continue;
    if (!any) {
      b = {e.Point.X, e.Point.Y, e.Point.X, e.Point.Y};
      any = true;
      continue;
    }
    b.Left = std::min(b.Left, e.Point.X);
    b.Top = std::min(b.Top, e.Point.Y);
    b.Right = std::max(b.Right, e.Point.X);
    b.Bottom = std::max(b.Bottom, e.Point.Y);
  }
  if (!any) return {};
  // Gives a purely horizontal or vertical path a small extent instead of a zero width or height.
  if (std::fabs(b.Right - b.Left) <= 0.001f) b.Right = b.Left + 0.001f;
  if (std::fabs(b.Bottom - b.Top) <= 0.001f) b.Bottom = b.Top + 0.001f;
  return b;
}

// Samples at equal steps of t with both ends included: six points use t = 0, 0.2 and so on up to
// 1. A count of one gives the start alone, and zero or less gives an empty result. The steps are
// summed in double to limit drift.
TVgGraphicsPathPolygon TVgGraphicsPath::CreateBezier(const TVgGraphicsPathCubicBezier& Bezier, int PointCount) {
  TVgGraphicsPathPolygon result;
  if (PointCount <= 0) return result;
  float ax, bx, cx, ay, by, cy;
  GetBezierCoefficients(Bezier, ax, bx, cx, ay, by, cy);
  result.reserve(static_cast<size_t>(PointCount));
  const double step = PointCount > 1 ? 1.0 / (PointCount - 1) : 0.0;
  double t = 0;
  for (int i = 0; i < PointCount; ++i) {
    result.push_back(PointOnBezier(Bezier[0], ax, bx, cx, ay, by, cy, static_cast<float>(t)));
    t += step;
  }
  return result;
}

TPointF TVgGraphicsPath::PointOnBezier(const TPointF& StartPoint, float AX, float BX, float CX, float AY, float BY,
                                       float CY, float T) {
  const float t2 = T * T;
  const float t3 = t2 * T;
  return {AX * t3 + BX * t2 + CX * T + StartPoint.X, AY * t3 + BY * t2 + CY * T + StartPoint.Y};
}

// Replays a copy through MoveTo, LineTo and ClosePath, so the start point and the clippable flag
// follow the rebuilt figures. A path that is already flat comes out with the same entries.
void TVgGraphicsPath::Flatten(float Flatness) {
  if (FPoints.empty()) return;
  const TVgGraphicsPathPoints old = FPoints;
  FPoints.clear();
  TPointF current;
  for (size_t i = 0; i < old.size(); ++i) {
    const auto& e = old[i];
    switch (e.Kind) {
      case gppMoveTo:
        MoveTo(e.Point);
        current = e.Point;
        break;
      case gppLineTo:
        LineTo(e.Point);
        current = e.Point;
        break;
      case gppCurveTo: {
        const auto bez = CurveAt(old, i, current);
        const int n = VgCurvePointCount(bez, Flatness);
        if (n > 1) {
          for (const TPointF& p : CreateBezier(bez, n)) LineTo(p);
        } else {
          LineTo(bez[3]);
        }
        current = bez[3];
        i += 2;
        break;
      }
      case gppClose:
        ClosePath();
        break;
    }
  }
}

// Puts the points of successive figures into one polygon with nothing marking where a figure ends.
// A close adds the figure's start again: a triangle from (0, 0) gives four points, the last being
// (0, 0).
void TVgGraphicsPath::FlattenToPolygon(TVgGraphicsPathPolygon& Polygon, float Flatness) const {
  Polygon.clear();
  TPointF current, figureStart;
  for (size_t i = 0; i < FPoints.size(); ++i) {
    const auto& e = FPoints[i];
    switch (e.Kind) {
      case gppMoveTo:
        AddPolygonPoint(Polygon, e.Point);
        current = figureStart = e.Point;
        break;
      case gppLineTo:
        AddPolygonPoint(Polygon, e.Point);
        current = e.Point;
        break;
      case gppCurveTo: {
        const auto bez = CurveAt(FPoints, i, current);
        const int n = VgCurvePointCount(bez, Flatness);
        if (n > 1) {
          for (const TPointF& p : CreateBezier(bez, n)) AddPolygonPoint(Polygon, p);
        } else {
          // Too short to sample; current is added in case the path begins with this curve, and is
          // dropped as a repeat otherwise.
          AddPolygonPoint(Polygon, current);
          AddPolygonPoint(Polygon, bez[3]);
        }
        current = bez[3];
        i += 2;
        break;
      }
      case gppClose:
        AddPolygonPoint(Polygon, figureStart);
        break;
    }
  }
}

bool TVgGraphicsPath::IsPointVisible(const TPointF& P) const {
  TVgGraphicsPathPolygon poly;
  // Flattens anew on each call, so many tests against one path are cheaper on a polygon kept by
  // the caller. An open figure counts as closed, and crossings decide by the even-odd rule.
  FlattenToPolygon(poly, 0.25f);
  return PointInPolygonF(P, poly);
}

bool TVgGraphicsPath::IsRectVisible(const TRectF& R) const {
  TVgGraphicsPathPolygon poly;
  FlattenToPolygon(poly, 0.25f);
  // True for overlap in either direction: a vertex in the rectangle, the rectangle within the
  // polygon, or crossing edges.
  return PolygonHasPointInRect(poly, R);
}

}  // namespace tidewell
