#pragma once

// The device-independent vector path of the drawing layer (moves, lines, cubic curves, closes) and the 3x3
// affine matrix in row-vector form. Plain C++: the SVG import, the drawing API and every drawing context
// build, transform, measure, hit-test and flatten paths with it.

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/json/vg_classes.h"
#include "graphics/pictures/vg_rect.h"

namespace tidewell {

enum TVgGraphicsPathPointKind : uint8_t { gppMoveTo, gppLineTo, gppCurveTo, gppClose };
// How the figures of a path fill together: alternate (a point is inside when a ray from it crosses the
// outlines an odd number of times) or winding (when the outlines wind around it a non-zero number of times).
enum TVgGraphicsPathFillMode : uint8_t { gpfmAlternate, gpfmWinding };

struct TVgGraphicsPathPoint {
  TVgGraphicsPathPointKind Kind = gppMoveTo;
  bool Dummy = false;
  TPointF Point;
};

using TVgGraphicsPathPoints = std::vector<TVgGraphicsPathPoint>;
using TVgGraphicsPathPolygon = std::vector<TPointF>;
using TVgGraphicsPathCubicBezier = std::array<TPointF, 4>;

struct TVgGraphicsVector {
  float X = 0, Y = 0, W = 0;
};

// Points are row vectors: (x, y, 1) x matrix, so m31 and m32 hold the translation and A * B applies A first.
struct TVgGraphicsMatrix {
  float m11 = 1, m12 = 0, m13 = 0, m21 = 0, m22 = 1, m23 = 0, m31 = 0, m32 = 0, m33 = 1;

  static TVgGraphicsMatrix Identity() { return {}; }
  static TVgGraphicsMatrix CreateRotation(float AAngle);  // radians
  static TVgGraphicsMatrix CreateScaling(float AScaleX, float AScaleY);
  static TVgGraphicsMatrix CreateTranslation(float ADeltaX, float ADeltaY);

  float Determinant() const;
  TVgGraphicsMatrix Adjoint() const;
  // The identity when |determinant| < 1e-40 (a denormal in Single, kept: no flush to zero).
  TVgGraphicsMatrix Inverse() const;

  // The rows as vectors (the M overlay).
  TVgGraphicsVector Row(int I) const;
  bool operator==(const TVgGraphicsMatrix&) const = default;
};

TVgGraphicsMatrix operator*(const TVgGraphicsMatrix& A, const TVgGraphicsMatrix& B);
TPointF operator*(const TPointF& P, const TVgGraphicsMatrix& M);

TVgGraphicsMatrix MatrixIdentity();
TVgGraphicsMatrix MatrixEmpty();
bool MatrixIsEmpty(const TVgGraphicsMatrix& M);
TVgGraphicsMatrix MatrixCreateRotation(float AAngle);
TVgGraphicsMatrix MatrixCreateScaling(float AScaleX, float AScaleY);
TVgGraphicsMatrix MatrixCreateTranslation(float ADeltaX, float ADeltaY);
TVgGraphicsMatrix MatrixMultiply(const TVgGraphicsMatrix& A, const TVgGraphicsMatrix& B);
TPointF MatrixMultiplyPoint(const TPointF& P, const TVgGraphicsMatrix& M);

// Even-odd test in Double; false for an empty polygon or a point outside the bounding box (edges inside).
bool PointInPolygonF(const TPointF& P, const TVgGraphicsPathPolygon& APolygon);
// True when the polygon and the rectangle (Left <= x < Right, Top <= y < Bottom) overlap: a vertex in the
// rectangle, its top-left corner inside the polygon, or a polygon edge crossing a rectangle side.
bool PolygonHasPointInRect(const TVgGraphicsPathPolygon& APolygon, const TRectF& R);

// A curve is never cut into more points than this, whatever its length: a hostile document with a curve
// millions of units long would otherwise exhaust memory.
inline constexpr int kVgMaxCurvePoints = 4096;

// Points of the curve subdivision for a curve from P0 (the current point) through P1..P3 at flatness
// AFlatness (at least 0.05): n = round(estimated length / flatness) capped at kVgMaxCurvePoints; n <= 1
// means a straight segment.
int VgCurvePointCount(const TVgGraphicsPathCubicBezier& ABezier, float AFlatness);

class TVgGraphicsPath : public TPersistent {
  TW_VG_CLASS()
 public:
  TVgGraphicsPath() = default;
  virtual TVgGraphicsPath* Create() const { return new TVgGraphicsPath(); }
  // Copies the entries and fill mode of another path (not its start point nor Clippable); any other source
  // raises the base's assignment error and leaves the path as it was.
  void Assign(const TPersistent& Source) override;

  void MoveTo(const TPointF& P);
  void LineTo(const TPointF& P);
  void CurveTo(const TPointF& ControlPoint1, const TPointF& ControlPoint2, const TPointF& EndPoint);
  void QuadCurveTo(const TPointF& ControlPoint, const TPointF& EndPoint);
  void SmoothCurveTo(const TPointF& ControlPoint2, const TPointF& EndPoint);
  void ClosePath();
  void AddLine(const TPointF& StartPoint, const TPointF& EndPoint);
  void AddPolygon(const TVgGraphicsPathPolygon& APolygon);
  void AddRectangle(const TRectF& ARect, float ARoundingX, float ARoundingY);
  void AddEllipse(const TRectF& ARect);
  // Angles in degrees; Radius holds the x and y radii.
  void AddArc(const TPointF& Center, const TPointF& Radius, float StartAngle, float SweepAngle);
  void AddPath(const TVgGraphicsPath& APath);
  void ApplyMatrix(const TVgGraphicsMatrix& AMatrix);
  void Clear() { FPoints.clear(); }

  // Throws std::out_of_range for an index outside 0 .. Count - 1.
  const TVgGraphicsPathPoint& GetPoint(int AIndex) const;
  TPointF LastPoint() const;
  TRectF GetBounds() const;
  bool IsClippable() const { return FClippable; }
  bool Clippable() const { return FClippable; }
  void SetClippable(bool AValue) { FClippable = AValue; }
  int Count() const { return static_cast<int>(FPoints.size()); }
  // All figures are filled at once with this mode (alternate unless set): overlaps and inner figures make holes.
  TVgGraphicsPathFillMode FillMode() const { return FFillMode; }
  void SetFillMode(TVgGraphicsPathFillMode AMode) { FFillMode = AMode; }
  const TVgGraphicsPathPoints& PathData() const { return FPoints; }

  void Flatten(float Flatness);
  void FlattenToPolygon(TVgGraphicsPathPolygon& Polygon, float Flatness) const;
  static TVgGraphicsPathPolygon CreateBezier(const TVgGraphicsPathCubicBezier& Bezier, int PointCount);
  static TPointF PointOnBezier(const TPointF& StartPoint, float AX, float BX, float CX, float AY, float BY,
                               float CY, float T);
  bool IsPointVisible(const TPointF& P) const;
  bool IsRectVisible(const TRectF& R) const;

 private:
  void AddArcSegment(const TPointF& Center, const TPointF& Radius, float StartAngle, float Angle, bool First);
  void Append(TVgGraphicsPathPointKind AKind, const TPointF& P) { FPoints.push_back({AKind, false, P}); }

  TPointF FStartPoint;
  bool FClippable = false;
  TVgGraphicsPathFillMode FFillMode = gpfmAlternate;
  TVgGraphicsPathPoints FPoints;
};

}  // namespace tidewell
