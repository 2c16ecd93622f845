// Paths and matrices: the arc, ellipse and rectangle builders, flattening and curve subdivision, bounds,
// hit tests and the row-vector matrices.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>

#include "graphics/drawing/vg_path.h"
#include "graphics/drawing/vg_values.h"
#include "graphics/graphics_init.h"
#include "graphics/json/vg_errors.h"

namespace tidewell {
namespace {

std::string Kinds(const TVgGraphicsPath& P) {
  std::string s;
  for (const auto& e : P.PathData()) s += "MLCZ"[e.Kind];
  return s;
}

TEST(VgPathArc, PiecesFollowTheSweepWithTheTolerance) {
  struct Case {
    float sweep;
    const char* kinds;
    int curves;
  };
  const Case cases[] = {
      {360, "MCCCCCCCCCCCC", 4},  // four quarters
      {100, "MCCCCCC", 2},        // 90 + 10
      {90.5f, "MCCC", 1},         // within 0.01 rad of a quarter: one curve
      {-100, "MCCCCCC", 2},
      {720, "MCCCCCCCCCCCC", 4},  // clamped to one turn
      {0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sweep);
    TVgGraphicsPath p;
    p.AddArc({50, 50}, {10, 20}, 0, c.sweep);
    EXPECT_EQ(Kinds(p), c.kinds);
  }
}

TEST(VgPathArc, StartsWithMoveOnEmptyPathAndLineOtherwiseAndLandsOnTheEllipse) {
  TVgGraphicsPath p;
  p.AddArc({50, 50}, {10, 20}, 90, 90);
  ASSERT_EQ(p.GetPoint(0).Kind, gppMoveTo);
  EXPECT_NEAR(p.GetPoint(0).Point.X, 50, 1e-4);
  EXPECT_NEAR(p.GetPoint(0).Point.Y, 70, 1e-4);  // y down: 90 degrees is below the centre
  EXPECT_NEAR(p.LastPoint().X, 40, 1e-4);
  EXPECT_NEAR(p.LastPoint().Y, 50, 1e-4);

  TVgGraphicsPath q;
  q.MoveTo({0, 0});
  q.AddArc({50, 50}, {10, 10}, -270, 45);  // -270 keeps its sign: same place as 90
  EXPECT_EQ(Kinds(q), "MLCCC");
  EXPECT_NEAR(q.GetPoint(1).Point.X, 50, 1e-4);
  EXPECT_NEAR(q.GetPoint(1).Point.Y, 60, 1e-4);
  // The middle of a quarter curve is within a tiny fraction of the radius.
  const auto bez = TVgGraphicsPath::CreateBezier(
      {q.GetPoint(1).Point, q.GetPoint(2).Point, q.GetPoint(3).Point, q.GetPoint(4).Point}, 3);
  EXPECT_NEAR(std::hypot(bez[1].X - 50, bez[1].Y - 50), 10, 0.01);
}

TEST(VgPathShapes, EllipseRectangleAndClippable) {
  TVgGraphicsPath e;
  e.AddEllipse({0, 0, 20, 10});
  EXPECT_EQ(Kinds(e), "MCCCCCCCCCCCC");
  EXPECT_TRUE(e.IsClippable());
  EXPECT_EQ(e.GetPoint(0).Point, (TPointF{0, 5}));
  EXPECT_FLOAT_EQ(e.GetPoint(1).Point.Y, 5 - 0.5522848f * 5);
  EXPECT_FLOAT_EQ(e.GetPoint(2).Point.X, 10 - 0.5522848f * 10);

  TVgGraphicsPath r;
  r.AddRectangle({1, 2, 11, 22}, 0, 0);
  EXPECT_EQ(Kinds(r), "MLLLZ");
  EXPECT_TRUE(r.IsClippable());

  TVgGraphicsPath rr;
  rr.AddRectangle({0, 0, 40, 30}, 4, 3);
  EXPECT_EQ(rr.GetPoint(0).Kind, gppMoveTo);
  EXPECT_EQ(rr.GetPoint(0).Point, (TPointF{4, 30}));
  EXPECT_EQ(rr.PathData().back().Kind, gppClose);
  const TRectF b = rr.GetBounds();
  EXPECT_NEAR(b.Left, 0, 1e-4);
  EXPECT_NEAR(b.Right, 40, 1e-4);

  TVgGraphicsPath l;
  l.MoveTo({1, 1});
  l.LineTo({5, 1});
  EXPECT_FALSE(l.IsClippable());
  l.LineTo({1, 1});
  EXPECT_TRUE(l.IsClippable());
}

TEST(VgPathShapes, QuadAndSmoothCurvesAndAddLine) {
  TVgGraphicsPath p;
  p.AddLine({0, 0}, {3, 0});
  EXPECT_EQ(Kinds(p), "ML");
  p.QuadCurveTo({6, 3}, {9, 0});
  EXPECT_FLOAT_EQ(p.GetPoint(2).Point.X, 5);
  EXPECT_FLOAT_EQ(p.GetPoint(2).Point.Y, 2);
  EXPECT_FLOAT_EQ(p.GetPoint(3).Point.X, 7);
  p.SmoothCurveTo({12, 0}, {15, 0});
  // reflection of the second control point (7, 2) about the end (9, 0)
  EXPECT_FLOAT_EQ(p.GetPoint(5).Point.X, 11);
  EXPECT_FLOAT_EQ(p.GetPoint(5).Point.Y, -2);
  p.AddLine({20, 0}, {21, 0});
  EXPECT_EQ(p.GetPoint(8).Kind, gppLineTo);

  TVgGraphicsPath s;
  s.MoveTo({0, 0});
  s.SmoothCurveTo({4, 4}, {8, 0});
  EXPECT_EQ(s.GetPoint(1).Point, (TPointF{4, 4}));
  EXPECT_THROW(s.GetPoint(4), std::out_of_range);
  EXPECT_THROW(s.GetPoint(-1), std::out_of_range);
}

TEST(VgPathFlatten, PolygonPointsAndCurveSubdivision) {
  TVgGraphicsPath r;
  r.AddRectangle({0, 0, 10, 10}, 0, 0);
  TVgGraphicsPathPolygon poly{{99, 99}};
  r.FlattenToPolygon(poly, 0.25f);
  ASSERT_EQ(poly.size(), 5u);
  EXPECT_EQ(poly[4], poly[0]);

  TVgGraphicsPath d;
  d.MoveTo({0, 0});
  d.LineTo({5, 0});
  d.LineTo({5, 0});
  d.LineTo({5.0005f, 0.0005f});
  d.FlattenToPolygon(poly, 0.25f);
  EXPECT_EQ(poly.size(), 2u);

  // A straight "curve" 10 long: n = round(10 / f), the flatness never below 0.05.
  struct Case {
    float flatness;
    size_t points;
  };
  for (const Case c : {Case{0.25f, 40}, Case{1, 10}, Case{0.01f, 200}, Case{20, 2}}) {
    SCOPED_TRACE(c.flatness);
    TVgGraphicsPath p;
    p.MoveTo({0, 0});
    p.CurveTo({2, 0}, {7, 0}, {10, 0});
    p.FlattenToPolygon(poly, c.flatness);
    EXPECT_EQ(poly.size(), c.points);
    EXPECT_EQ(poly.front(), (TPointF{0, 0}));
    EXPECT_NEAR(poly.back().X, 10, 1e-4);
  }

  // In place: a curve becomes line entries starting at the current point.
  TVgGraphicsPath f;
  f.MoveTo({0, 0});
  f.CurveTo({2, 0}, {7, 0}, {10, 0});
  f.ClosePath();
  f.Flatten(1);
  EXPECT_EQ(Kinds(f), "MLLLLLLLLLLZ");
}

TEST(VgPathFlatten, HugeCurveIsCapped) {
  TVgGraphicsPath p;
  p.MoveTo({0, 0});
  p.CurveTo({3e5f, 0}, {7e5f, 0}, {1e6f, 0});
  TVgGraphicsPathPolygon poly;
  p.FlattenToPolygon(poly, 0.25f);
  EXPECT_EQ(poly.size(), static_cast<size_t>(kVgMaxCurvePoints));
  p.Flatten(0.25f);
  EXPECT_EQ(p.Count(), 1 + kVgMaxCurvePoints);
}

TEST(VgPathAssign, CopiesEntriesOnly) {
  TVgGraphicsPath src;
  src.MoveTo({1, 2});
  src.LineTo({5, 2});
  src.ClosePath();
  TVgGraphicsPath dst;
  dst.MoveTo({9, 9});
  dst.Assign(src);
  EXPECT_EQ(dst.Count(), 3);
  EXPECT_FALSE(dst.IsClippable());
  dst.LineTo({9, 9});  // the start point is still the destination's own
  EXPECT_TRUE(dst.IsClippable());
  dst.AddPath(dst);
  EXPECT_EQ(dst.Count(), 8);
}

// Only a path can be assigned to a path: anything else raises the framework's assignment error, registered
// classes or not, and the entries stay.
TEST(VgPathAssign, AnotherClassRaisesTheAssignmentErrorAndKeepsTheEntries) {
  for (const bool registered : {false, true}) {
    std::optional<TGraphicsLibraryScope> library;
    if (registered) library.emplace();
    TVgGraphicsPath dst;
    dst.MoveTo({1, 2});
    dst.LineTo({3, 4});
    const TVgGraphicsFill fill;
    const TVgGraphicsStroke stroke;
    const TFont font;
    for (const TPersistent* source : std::initializer_list<const TPersistent*>{&fill, &stroke, &font}) {
      EXPECT_THROW(dst.Assign(*source), EVgConvertError) << registered;
      EXPECT_EQ(Kinds(dst), "ML");
      EXPECT_EQ(dst.LastPoint(), (TPointF{3, 4}));
    }
    if (registered) {
      try {
        dst.Assign(fill);
        ADD_FAILURE() << "no error";
      } catch (const EVgConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TVgGraphicsFill to a TVgGraphicsPath");
      }
    }
  }
}

TEST(VgPathBezier, CreateBezierPoints) {
  const TVgGraphicsPathCubicBezier b{{{0, 0}, {0, 10}, {10, 10}, {10, 0}}};
  auto two = TVgGraphicsPath::CreateBezier(b, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], (TPointF{0, 0}));
  EXPECT_EQ(two[1], (TPointF{10, 0}));
  auto three = TVgGraphicsPath::CreateBezier(b, 3);
  EXPECT_FLOAT_EQ(three[1].X, 5);
  EXPECT_FLOAT_EQ(three[1].Y, 7.5f);
  EXPECT_TRUE(TVgGraphicsPath::CreateBezier(b, 0).empty());
}

TEST(VgPathBounds, FromTheFirstPointWithMinimumSize) {
  TVgGraphicsPath empty;
  EXPECT_EQ(empty.GetBounds(), (TRectF{0, 0, 0, 0}));

  TVgGraphicsPath one;
  one.MoveTo({3, 4});
  const TRectF b = one.GetBounds();
  EXPECT_FLOAT_EQ(b.Left, 3);
  EXPECT_NEAR(b.Right - b.Left, 0.001f, 1e-6);
  EXPECT_NEAR(b.Bottom - b.Top, 0.001f, 1e-6);

  // Far beyond +-65535, all on one side.
  TVgGraphicsPath far;
  far.MoveTo({100000, 200000});
  far.LineTo({150000, 300000});
  EXPECT_EQ(far.GetBounds(), (TRectF{100000, 200000, 150000, 300000}));
  TVgGraphicsPath neg;
  neg.MoveTo({-100000, -200000});
  neg.LineTo({-90000, -100000});
  EXPECT_EQ(neg.GetBounds(), (TRectF{-100000, -200000, -90000, -100000}));

  // Control points count; close entries do not.
  TVgGraphicsPath c;
  c.MoveTo({0, 0});
  c.CurveTo({0, -10}, {10, -10}, {10, 0});
  c.ClosePath();
  EXPECT_EQ(c.GetBounds(), (TRectF{0, -10, 10, 0}));
}

TEST(VgPathHitTest, PointAndRectangleVisibility) {
  TVgGraphicsPath p;
  p.AddRectangle({0, 0, 100, 100}, 0, 0);
  EXPECT_TRUE(p.IsPointVisible({50, 50}));
  EXPECT_FALSE(p.IsPointVisible({150, 50}));
  EXPECT_FALSE(p.IsPointVisible({50, -1}));
  // A rectangle wholly inside the shape is visible, as is one wholly around it and one crossing an edge.
  EXPECT_TRUE(p.IsRectVisible({40, 40, 60, 60}));
  EXPECT_TRUE(p.IsRectVisible({-10, -10, 200, 200}));
  EXPECT_TRUE(p.IsRectVisible({-10, 40, 200, 60}));  // crossing, no vertex either way
  EXPECT_FALSE(p.IsRectVisible({200, 200, 300, 300}));
  // The rectangle's right and bottom edges are excluded: touching the shape's corner only is not visible.
  TVgGraphicsPath tri;
  tri.AddPolygon({{10, 10}, {20, 10}, {10, 20}, {10, 10}});
  EXPECT_FALSE(tri.IsRectVisible({0, 0, 10, 10}));
  EXPECT_TRUE(tri.IsRectVisible({0, 0, 10.5f, 10.5f}));

  // Even-odd: the hole of a ring is outside.
  TVgGraphicsPath ring;
  ring.AddRectangle({0, 0, 100, 100}, 0, 0);
  ring.AddRectangle({25, 25, 75, 75}, 0, 0);
  EXPECT_FALSE(ring.IsPointVisible({50, 50}));
  EXPECT_TRUE(ring.IsPointVisible({10, 50}));
  EXPECT_FALSE(PointInPolygonF({0, 0}, {}));
}

TEST(VgMatrix, RowVectorProductsAndInverse) {
  const TVgGraphicsMatrix s = MatrixCreateScaling(2, 3);
  const TVgGraphicsMatrix t = MatrixCreateTranslation(10, 20);
  // s * t scales first, then moves.
  EXPECT_EQ(TPointF({1, 1}) * (s * t), (TPointF{12, 23}));
  EXPECT_EQ(TPointF({1, 1}) * (t * s), (TPointF{22, 63}));
  EXPECT_EQ(MatrixMultiplyPoint({1, 1}, MatrixMultiply(s, t)), (TPointF{12, 23}));

  const TPointF r = TPointF{1, 0} * MatrixCreateRotation(static_cast<float>(M_PI / 2));
  EXPECT_NEAR(r.X, 0, 1e-6);
  EXPECT_NEAR(r.Y, 1, 1e-6);  // y down: clockwise on screen

  const TVgGraphicsMatrix m = s * MatrixCreateRotation(0.3f) * t;
  const TPointF back = (TPointF{7, -4} * m) * m.Inverse();
  EXPECT_NEAR(back.X, 7, 1e-4);
  EXPECT_NEAR(back.Y, -4, 1e-4);
  EXPECT_FLOAT_EQ(s.Determinant(), 6);

  EXPECT_EQ(MatrixCreateScaling(0, 5).Inverse(), MatrixIdentity());
  // Denormal determinants are kept (no flush to zero): 1e-41 is below the threshold, 1e-39 above it.
  EXPECT_EQ(MatrixCreateScaling(1e-41f, 1).Inverse(), MatrixIdentity());
  EXPECT_NE(MatrixCreateScaling(1e-39f, 1).Inverse(), MatrixIdentity());
  EXPECT_FLOAT_EQ(MatrixCreateScaling(1e-30f, 1).Inverse().m11, 1e30f);
  EXPECT_TRUE(MatrixIsEmpty(MatrixEmpty()));
  EXPECT_FALSE(MatrixIsEmpty(MatrixIdentity()));

  TVgGraphicsPath p;
  p.MoveTo({1, 1});
  p.ClosePath();
  p.ApplyMatrix(t);
  EXPECT_EQ(p.GetPoint(0).Point, (TPointF{11, 21}));
  EXPECT_EQ(p.GetPoint(1).Point, (TPointF{1, 1}));  // close entries keep their point
}

}  // namespace
}  // namespace tidewell
