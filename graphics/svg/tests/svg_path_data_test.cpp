// SVG path data: commands and their implicit repetition, relative forms, smooth and quadratic curves, arcs,
// and data in error drawn up to its error.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "graphics/svg/svg_path_data.h"

namespace tidewell {
namespace {

std::string Num(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", std::fabs(v) < 0.005f ? 0.0 : static_cast<double>(v));
  std::string s = b;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// "M x,y L x,y C x,y x,y x,y Z" for every path, paths separated by " | ".
std::string Dump(const TVgGraphicsSVGElementPathList& APaths) {
  std::string s;
  for (const auto& p : APaths) {
    if (!s.empty()) s += " | ";
    std::string one;
    const auto& d = p->PathData();
    for (size_t i = 0; i < d.size(); ++i) {
      if (!one.empty()) one += ' ';
      const auto& e = d[i];
      auto pt = [&](const TPointF& q) { return Num(q.X) + "," + Num(q.Y); };
      switch (e.Kind) {
        case gppMoveTo:
          one += "M" + pt(e.Point);
          break;
        case gppLineTo:
          one += "L" + pt(e.Point);
          break;
        case gppCurveTo:
          one += "C" + pt(e.Point) + " " + pt(d[i + 1].Point) + " " + pt(d[i + 2].Point);
          i += 2;
          break;
        case gppClose:
          one += "Z";
          break;
      }
    }
    s += one;
  }
  return s;
}

std::string Parse(const char* AData, bool* AComplete = nullptr) {
  TVgGraphicsSVGElementPathList paths;
  const bool complete = SvgParsePathData(AData, paths);
  if (AComplete) *AComplete = complete;
  return Dump(paths);
}

TEST(SvgPathData, CommandsReplayIntoPaths) {
  struct {
    const char* data;
    const char* paths;
  } cases[] = {
      {"M 10 10 20 20 30 10", "M10,10 L20,20 L30,10"},
      {"m 10 10 l 5 0 5 5 z", "M10,10 L15,10 L20,15 Z"},
      {"m1 1 2 2", "M1,1 L3,3"},
      {"M1 2 H5 v3 h-1 V0", "M1,2 L5,2 L5,5 L4,5 L4,0"},
      {"M0,0C10,0 10,10 20,10S30,20 40,20", "M0,0 C10,0 10,10 20,10 C30,10 30,20 40,20"},
      {"M0 0 c1 0 2 1 2 2 s1 2 2 2", "M0,0 C1,0 2,1 2,2 C2,3 3,4 4,4"},
      // S not after C or S: its first control point is the current point.
      {"M0 0 L5 0 S10 5 10 0", "M0,0 L5,0 C5,0 10,5 10,0"},
      // Quadratics are raised exactly: P0 + 2/3 (Q - P0), E + 2/3 (Q - E).
      {"M0 0 Q10 0 10 10", "M0,0 C6.67,0 10,3.33 10,10"},
      {"M0 0 q10 0 10 10", "M0,0 C6.67,0 10,3.33 10,10"},
      // T reflects the quadratic control point (5,-5) about (10,0) to (15,5).
      {"M0 0 Q5 -5 10 0 T20 0", "M0,0 C3.33,-3.33 6.67,-3.33 10,0 C13.33,3.33 16.67,3.33 20,0"},
      {"M0 0 Q5 -5 10 0 t10 0", "M0,0 C3.33,-3.33 6.67,-3.33 10,0 C13.33,3.33 16.67,3.33 20,0"},
      // T without a quadratic before it: its control point is the current point.
      {"M0 0 T10 0", "M0,0 C0,0 3.33,0 10,0"},
      // A command after a close starts at the closed subpath's start.
      {"M0 0 L10 0 Z l0 5", "M0,0 L10,0 Z M0,0 L0,5"},
      {"M0 0 L1 1 M5 5 L6 6", "M0,0 L1,1 | M5,5 L6,6"},
      {"M10 10 l5 0 z m1 1 l1 0", "M10,10 L15,10 Z | M11,11 L12,11"},
      {"  \n M1 1", "M1,1"},
      {"M1e-5 -3", "M0,-3"},
      {"M0 0 L10-5", "M0,0 L10,-5"},
      {"M0.5.5", "M0.5,0.5"},
      {"M1e-5-3", "M0,-3"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    bool complete = false;
    EXPECT_EQ(Parse(c.data, &complete), c.paths);
    EXPECT_TRUE(complete);
  }
  TVgGraphicsSVGElementPathList paths;
  SvgParsePathData("M1e-5 -3", paths);
  EXPECT_FLOAT_EQ(paths[0]->PathData()[0].Point.X, 0.00001f);
  EXPECT_FLOAT_EQ(paths[0]->PathData()[0].Point.Y, -3);
}

TEST(SvgPathData, DataInErrorIsDrawnUpToItsError) {
  struct {
    const char* data;
    const char* paths;
  } cases[] = {
      {"M0 0 L10 10 20", "M0,0 L10,10"},            // numbers run short
      {"M0 0 L10 10 L20 x 5 L1 1", "M0,0 L10,10"},  // not a number
      {"M0 0 L10 10 # L20 20", "M0,0 L10,10"},      // not part of the grammar
      {"M0 0 L1e 5", "M0,0"},
      {"L10 10 M1 1", ""},  // data must begin with a move
      {"10 10", ""},
      {"M0 0 A5 5 0 2 1 10 0 L1 1", "M0,0"},  // an arc flag that is neither 0 nor 1
      {"M0 0 z 5", "M0,0 Z"},
      {"M0 0 L1e1.5 3", "M0,0 L10,0.5"},  // a '.' after an exponent starts the next number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    bool complete = true;
    EXPECT_EQ(Parse(c.data, &complete), c.paths);
    EXPECT_FALSE(complete);
  }
}

float DistanceFrom(const TPointF& P, float cx, float cy) {
  return std::hypot(P.X - cx, P.Y - cy);
}

TEST(SvgPathData, HalfCircleArcInQuarterTurns) {
  TVgGraphicsSVGElementPathList paths;
  ASSERT_TRUE(SvgParsePathData("M0 0 A10 10 0 0 1 20 0", paths));
  ASSERT_EQ(paths.size(), 1u);
  const auto& d = paths[0]->PathData();
  ASSERT_EQ(d.size(), 7u);  // a move and two quarter-turn cubics
  EXPECT_NEAR(d[3].Point.X, 10, 1e-4);
  EXPECT_NEAR(d[3].Point.Y, -10, 1e-4);
  EXPECT_EQ(d[6].Point, (TPointF{20, 0}));
  // The control points of a quarter circle lie 4/3 tan(pi/8) of the radius along the tangents.
  EXPECT_NEAR(d[1].Point.X, 0, 1e-4);
  EXPECT_NEAR(d[1].Point.Y, -5.5228f, 1e-3);
  TVgGraphicsPathPolygon polygon;
  paths[0]->FlattenToPolygon(polygon, 0.1f);
  for (const TPointF& p : polygon) EXPECT_NEAR(DistanceFrom(p, 10, 0), 10, 0.02);
}

TEST(SvgPathData, ArcFlagsPickOneOfFourArcs) {
  // Radius 10 from (0,0) to (10,10): the centre is (0,10) or (10,0); each flag pair picks one arc.
  struct {
    const char* flags;
    float cx, cy;
    TPointF middle;
  } cases[] = {
      {"0 1 10 10", 0, 10, {7.07f, 2.93f}}, {"1 1 10 10", 10, 0, {17.07f, -7.07f}},
      {"0 0 10 10", 10, 0, {2.93f, 7.07f}}, {"1 0 10 10", 0, 10, {-7.07f, 17.07f}},
      {"0110 10", 0, 10, {7.07f, 2.93f}},  // flags written without separators
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    TVgGraphicsSVGElementPathList paths;
    ASSERT_TRUE(SvgParsePathData(std::string("M0 0 A10 10 0 ") + c.flags, paths));
    TVgGraphicsPathPolygon polygon;
    paths[0]->FlattenToPolygon(polygon, 0.05f);
    float nearest = 1e9f;
    for (const TPointF& p : polygon) {
      EXPECT_NEAR(DistanceFrom(p, c.cx, c.cy), 10, 0.02);
      nearest = std::min(nearest, DistanceFrom(p, c.middle.X, c.middle.Y));
    }
    EXPECT_LT(nearest, 0.3f);
  }
}

TEST(SvgPathData, RotatedEllipseArc) {
  // From E(0) to E(90 degrees) of an ellipse with radii 20, 10 turned 30 degrees about the origin.
  const double phi = 30 * M_PI / 180;
  auto E = [&](double t) {
    return TPointF{static_cast<float>(20 * std::cos(phi) * std::cos(t) - 10 * std::sin(phi) * std::sin(t)),
                   static_cast<float>(20 * std::sin(phi) * std::cos(t) + 10 * std::cos(phi) * std::sin(t))};
  };
  const TPointF a = E(0), b = E(M_PI / 2);
  char data[128];
  std::snprintf(data, sizeof data, "M%.6f %.6f A20 10 30 0 1 %.6f %.6f", a.X, a.Y, b.X, b.Y);
  TVgGraphicsSVGElementPathList paths;
  ASSERT_TRUE(SvgParsePathData(data, paths));
  TVgGraphicsPathPolygon polygon;
  paths[0]->FlattenToPolygon(polygon, 0.05f);
  ASSERT_GT(polygon.size(), 4u);
  for (const TPointF& p : polygon) {
    // Back into the ellipse's own axes: (x/20)^2 + (y/10)^2 = 1.
    const double u = p.X * std::cos(phi) + p.Y * std::sin(phi), v = -p.X * std::sin(phi) + p.Y * std::cos(phi);
    EXPECT_NEAR(u * u / 400 + v * v / 100, 1, 0.01);
  }
}

TEST(SvgPathData, DegenerateArcs) {
  // A radius of 0 is a straight line; equal end points add nothing.
  EXPECT_EQ(Parse("M0 0 A0 5 0 0 1 20 0"), "M0,0 L20,0");
  EXPECT_EQ(Parse("M0 0 A5 5 0 0 1 0 0 L1 1"), "M0,0 L1,1");
  // Radii too small for the end points grow until the centre lies midway: a half circle of radius 10.
  TVgGraphicsSVGElementPathList paths;
  ASSERT_TRUE(SvgParsePathData("M0 0 A1 1 0 0 1 20 0", paths));
  TVgGraphicsPathPolygon polygon;
  paths[0]->FlattenToPolygon(polygon, 0.05f);
  float top = 0;
  for (const TPointF& p : polygon) {
    EXPECT_NEAR(DistanceFrom(p, 10, 0), 10, 0.02);
    top = std::min(top, p.Y);
  }
  EXPECT_NEAR(top, -10, 0.05);
  // Negative radii count by their size.
  EXPECT_EQ(Parse("M0 0 A-10 -10 0 0 1 20 0"), Parse("M0 0 A10 10 0 0 1 20 0"));
}

}  // namespace
}  // namespace tidewell
