// Paths, matrices and regions as a caller meets them: the points a path hands back, a matrix rebuilt from its
// own elements, a region's hit tests, bounds and scans against what filling it paints.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/gdiplus/dynamic_gdiplus.h"
#include "graphics/gdiplus/tests/bound_layer.h"

namespace tidewell::gdiplus {
namespace {

using Geometry = test::BoundLayer;

TEST_F(Geometry, GetPathPointsIntoAVectorReportsAFailedCount) {
  TGPGraphicsPath path;
  ASSERT_EQ(path.AddLine(0.f, 0.f, 10.f, 10.f), Ok);
  DoneGdiplusBinding(true);
  std::vector<TGPPointF> points{{1, 2}};
  EXPECT_EQ(path.GetPathPoints(points), GdiplusNotInitialized);
  EXPECT_TRUE(points.empty());
  EXPECT_EQ(path.GetLastStatus(), GdiplusNotInitialized);
  InitGdiplusBinding(true);
  // Bound again, the same path hands its two points back.
  EXPECT_EQ(path.GetPathPoints(points), Ok);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_FLOAT_EQ(points[1].X, 10.f);
}

// A point on a region's right or bottom edge lies outside it; a rectangle that only touches that edge shares
// no area with it, in both coordinate forms, while one that reaches a hair inside does.
TEST_F(Geometry, RegionEdgesAreHalfOpenForPointsAndRectangles) {
  TGPRegion r(TGPRectF{0, 0, 10, 10});
  EXPECT_TRUE(r.IsVisible(0.f, 0.f));
  EXPECT_FALSE(r.IsVisible(10.f, 5.f));
  EXPECT_FALSE(r.IsVisible(5.f, 10.f));
  struct Case {
    TGPRectF rect;
    bool visible;
  };
  const Case cases[] = {
      {{10, 0, 5, 5}, false},   // touches the right edge
      {{0, 10, 5, 5}, false},   // touches the bottom edge
      {{-5, 0, 5, 5}, false},   // touches the left edge from outside
      {{0, -5, 5, 5}, false},   // touches the top edge from outside
      {{10, 10, 5, 5}, false},  // touches a corner
      {{9.5f, 0, 5, 5}, true},  // overlaps by half a unit
      {{-5, -5, 5.5f, 5.5f}, true},
      {{2, 2, 3, 3}, true},  // inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rect.X) + "," + std::to_string(c.rect.Y));
    EXPECT_EQ(r.IsVisible(c.rect), c.visible);
    const TGPRect whole{std::int32_t(c.rect.X), std::int32_t(c.rect.Y), std::int32_t(c.rect.Width),
                        std::int32_t(c.rect.Height)};
    if (whole.X == c.rect.X && whole.Width == c.rect.Width && whole.Y == c.rect.Y && whole.Height == c.rect.Height)
      EXPECT_EQ(r.IsVisible(whole), c.visible);
  }
}

// The pixels a region's scans cover are the pixels FillRegion paints of it, on a white bitmap.
struct ScanCount {
  int scanned = 0, painted = 0, differ = 0;
};
ScanCount ScansAgainstFill(TGPRegion& region, TGPMatrix& matrix, TGPGraphics& g, TGPBitmap& bmp, int size) {
  std::vector<TGPRect> scans;
  EXPECT_EQ(region.GetRegionScans(&matrix, scans), Ok);
  std::vector<char> inScan(static_cast<std::size_t>(size * size), 0);
  for (const TGPRect& r : scans)
    for (int y = std::max(r.Y, 0); y < std::min(r.Y + r.Height, size); ++y)
      for (int x = std::max(r.X, 0); x < std::min(r.X + r.Width, size); ++x)
        inScan[static_cast<std::size_t>(y * size + x)] = 1;
  EXPECT_EQ(g.Clear(0xFFFFFFFF), Ok);
  TGPSolidBrush black(0xFF000000);
  EXPECT_EQ(g.FillRegion(&black, &region), Ok);
  ScanCount out;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      ARGB c = 0;
      EXPECT_EQ(bmp.GetPixel(x, y, c), Ok);
      const bool painted = (c & 0xFF) < 128;
      const bool scanned = inScan[static_cast<std::size_t>(y * size + x)] != 0;
      out.painted += painted;
      out.scanned += scanned;
      out.differ += painted != scanned;
    }
  return out;
}

TEST_F(Geometry, RegionScansCoverWhatFillRegionPaints) {
  constexpr int kSize = 120;
  TGPBitmap bmp(kSize, kSize);
  TGPGraphics g(&bmp);
  TGPMatrix identity;
  TGPGraphicsPath diamond;
  const TGPPointF d[4] = {{60, 5}, {115, 60}, {60, 115}, {5, 60}};
  ASSERT_EQ(diamond.AddPolygon(d, 4), Ok);
  TGPGraphicsPath circle;
  ASSERT_EQ(circle.AddEllipse(0.f, 0.f, 100.f, 100.f), Ok);
  TGPGraphicsPath ring;
  ASSERT_EQ(ring.AddEllipse(10.3f, 10.3f, 90.f, 70.f), Ok);
  ASSERT_EQ(ring.AddEllipse(30.f, 30.f, 40.f, 20.f), Ok);
  struct Case {
    std::string name;
    std::function<TGPRegion*()> make;
    int area;  // pixels whose centre lies inside; -1: not counted here
  };
  const std::vector<Case> cases = {
      {"fractional rectangle", [] { return new TGPRegion(TGPRectF{0.3f, 0.3f, 10.4f, 10.4f}); }, 100},
      {"whole rectangle", [] { return new TGPRegion(TGPRect{3, 4, 20, 10}); }, 200},
      {"diamond", [&] { return new TGPRegion(&diamond); }, -1},
      {"circle", [&] { return new TGPRegion(&circle); }, -1},
      {"ring", [&] { return new TGPRegion(&ring); }, -1},
      {"frame",
       [] {
         auto* r = new TGPRegion(TGPRectF{0, 0, 30, 30});
         r->Exclude(TGPRectF{10, 10, 10, 10});
         return r;
       },
       800},
      {"everything but a circle",
       [&] {
         auto* r = new TGPRegion();
         r->Exclude(&circle);
         return r;
       },
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TGPRegion> region(c.make());
    const ScanCount n = ScansAgainstFill(*region, identity, g, bmp, kSize);
    EXPECT_EQ(n.differ, 0) << "scans cover " << n.scanned << ", fill paints " << n.painted;
    EXPECT_GT(n.painted, 0);
    if (c.area >= 0) EXPECT_EQ(n.scanned, c.area);
  }
  // The disc has the pixels whose sample point, a 64th past the whole coordinates, lies inside: 7841 of them
  // for the true circle, 7847 where its four Bézier quarters bulge out by their 0.027 % (counted with numpy).
  TGPRegion disc(&circle);
  const ScanCount n = ScansAgainstFill(disc, identity, g, bmp, kSize);
  EXPECT_GE(n.scanned, 7841);
  EXPECT_LE(n.scanned, 7847);
  // Under a transform, the scans through the same matrix as the graphics' world transform agree with the fill.
  TGPMatrix turn;
  ASSERT_EQ(turn.RotateAt(30, TGPPointF{60, 60}), Ok);
  ASSERT_EQ(turn.Scale(0.7f, 0.9f), Ok);
  ASSERT_EQ(g.SetTransform(&turn), Ok);
  TGPRegion square(TGPRectF{20.5f, 20.5f, 60, 60});
  const ScanCount turned = ScansAgainstFill(square, turn, g, bmp, kSize);
  EXPECT_EQ(turned.differ, 0) << "scans cover " << turned.scanned << ", fill paints " << turned.painted;
  EXPECT_GT(turned.painted, 1000);
}

TEST_F(Geometry, MatrixEqualsOneMadeFromItsOwnElements) {
  const std::vector<std::function<void(TGPMatrix&)>> builds = {
      [](TGPMatrix& m) {
        m.Rotate(30);
        m.Translate(1.1f, 2.2f);
      },
      [](TGPMatrix& m) { m.Scale(1.0f / 3, 7.1f); },
      [](TGPMatrix& m) {
        m.Shear(0.3f, 0.1f);
        m.RotateAt(17, TGPPointF{3.3f, 9.9f}, MatrixOrderAppend);
      },
  };
  for (std::size_t i = 0; i < builds.size(); ++i) {
    SCOPED_TRACE(i);
    TGPMatrix m;
    builds[i](m);
    TMatrixArray e{};
    ASSERT_EQ(m.GetElements(e), Ok);
    TGPMatrix copy(e[0], e[1], e[2], e[3], e[4], e[5]);
    EXPECT_TRUE(m.IsEqual(&copy));
    EXPECT_TRUE(copy.IsEqual(&m));
  }
  TGPMatrix a(1, 0, 0, 1, 5, 7), b(1, 0, 0, 1, 5, 7.001f);
  EXPECT_FALSE(a.IsEqual(&b));
  TGPMatrix turned;
  turned.Rotate(30);
  turned.Rotate(-30);
  EXPECT_TRUE(turned.IsIdentity());
}

// An empty region, however it came about, is empty and has the empty rectangle as its bounds.
TEST_F(Geometry, EmptyRegionsHaveEmptyBounds) {
  TGPBitmap bmp(4, 4);
  TGPGraphics g(&bmp);
  struct Case {
    const char* name;
    std::function<void(TGPRegion&)> op;
    bool empty;
  };
  const std::vector<Case> cases = {
      {"made empty", [](TGPRegion& r) { r.MakeEmpty(); }, true},
      {"exclude itself", [](TGPRegion& r) { r.Exclude(TGPRectF{0, 0, 10, 10}); }, true},
      {"xor itself", [](TGPRegion& r) { r.Xor_(TGPRectF{0, 0, 10, 10}); }, true},
      {"intersect touching", [](TGPRegion& r) { r.Intersect(TGPRectF{10, 0, 10, 10}); }, true},
      {"intersect disjoint", [](TGPRegion& r) { r.Intersect(TGPRectF{20, 0, 10, 10}); }, true},
      {"complement itself", [](TGPRegion& r) { r.Complement(TGPRectF{0, 0, 10, 10}); }, true},
      {"intersect zero-width", [](TGPRegion& r) { r.Intersect(TGPRectF{5, 0, 0, 10}); }, true},
      {"union zero-width", [](TGPRegion& r) { r.MakeEmpty(); r.Union(TGPRectF{5, 2, 0, 10}); }, true},
      {"exclude half", [](TGPRegion& r) { r.Exclude(TGPRectF{0, 0, 5, 10}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGPRegion r(TGPRectF{0, 0, 10, 10});
    c.op(r);
    EXPECT_EQ(r.IsEmpty(&g), c.empty);
    TGPRectF b{-1, -1, -1, -1};
    ASSERT_EQ(r.GetBounds(b, &g), Ok);
    TGPRect bi{-1, -1, -1, -1};
    ASSERT_EQ(r.GetBounds(bi, &g), Ok);
    if (c.empty) {
      EXPECT_EQ(b.X, 0); EXPECT_EQ(b.Y, 0); EXPECT_EQ(b.Width, 0); EXPECT_EQ(b.Height, 0);
      EXPECT_EQ(bi.X, 0); EXPECT_EQ(bi.Y, 0); EXPECT_EQ(bi.Width, 0); EXPECT_EQ(bi.Height, 0);
    } else {
      EXPECT_FLOAT_EQ(b.X, 5); EXPECT_FLOAT_EQ(b.Width, 5); EXPECT_FLOAT_EQ(b.Height, 10);
    }
  }
}

// A cardinal spline through v0..vn: segment i runs from v[i] to v[i+1] with the control points
// v[i] + t/3 (v[i+1] - v[i-1]) and v[i+1] - t/3 (v[i+2] - v[i]), the end points standing in for missing
// neighbours; a closed one wraps around.
std::vector<TGPPointF> CardinalBeziers(const std::vector<TGPPointF>& v, float t, bool closed) {
  const int n = static_cast<int>(v.size());
  auto at = [&](int i) {
    if (closed) return v[static_cast<std::size_t>((i % n + n) % n)];
    return v[static_cast<std::size_t>(std::clamp(i, 0, n - 1))];
  };
  std::vector<TGPPointF> out{v[0]};
  const int segments = closed ? n : n - 1;
  const double k = t / 3.0;
  for (int i = 0; i < segments; ++i) {
    const TGPPointF a = at(i - 1), b = at(i), c = at(i + 1), d = at(i + 2);
    out.push_back({float(b.X + k * (c.X - a.X)), float(b.Y + k * (c.Y - a.Y))});
    out.push_back({float(c.X - k * (d.X - b.X)), float(c.Y - k * (d.Y - b.Y))});
    out.push_back(c);
  }
  return out;
}

TEST_F(Geometry, CurvesFollowTheCardinalFormulaForEachTension) {
  const std::vector<TGPPointF> v = {{0, 0}, {10, 20}, {30, 25}, {40, 0}, {60, 10}};
  for (const float t : {0.0f, 0.3f, 0.5f, 0.8f, 1.5f}) {
    SCOPED_TRACE(t);
    for (const bool closed : {false, true}) {
      SCOPED_TRACE(closed ? "closed" : "open");
      TGPGraphicsPath p;
      ASSERT_EQ(closed ? p.AddClosedCurve(v.data(), 5, t) : p.AddCurve(v.data(), 5, t), Ok);
      std::vector<TGPPointF> got;
      ASSERT_EQ(p.GetPathPoints(got), Ok);
      const std::vector<TGPPointF> want = CardinalBeziers(v, t, closed);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].X, want[i].X, 1e-4) << i;
        EXPECT_NEAR(got[i].Y, want[i].Y, 1e-4) << i;
      }
    }
  }
  // The form without a tension uses one half.
  TGPGraphicsPath plain;
  ASSERT_EQ(plain.AddCurve(v.data(), 5), Ok);
  std::vector<TGPPointF> got;
  ASSERT_EQ(plain.GetPathPoints(got), Ok);
  const std::vector<TGPPointF> half = CardinalBeziers(v, 0.5f, false);
  ASSERT_EQ(got.size(), half.size());
  EXPECT_NEAR(got[1].X, half[1].X, 1e-4);
  EXPECT_NEAR(got[5].Y, half[5].Y, 1e-4);
}


// The pixels a bitmap has dark, row by row.
std::vector<bool> Inked(TGPBitmap& bmp, int size) {
  std::vector<bool> out;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      ARGB c = 0;
      bmp.GetPixel(x, y, c);
      out.push_back((c & 0xFF) < 128);
    }
  return out;
}

// A region reaching far beyond the device (everything but a circle) fills what the device shows of it, and
// only as much work as the device takes: the same pixels as the device's own square less the circle.
TEST_F(Geometry, AliasedFillOfAnUnboundedRegionOnATurnedGraphicsPaintsOnlyTheDevice) {
  constexpr int kSize = 200;
  TGPGraphicsPath circle;
  ASSERT_EQ(circle.AddEllipse(20.f, 20.f, 100.f, 100.f), Ok);
  TGPMatrix turn;
  ASSERT_EQ(turn.RotateAt(30, TGPPointF{100, 100}), Ok);
  std::unique_ptr<TGPMatrix> back(turn.Clone());
  ASSERT_EQ(back->Invert(), Ok);
  TGPPointF square[4] = {{-2, -2}, {kSize + 2, -2}, {kSize + 2, kSize + 2}, {-2, kSize + 2}};
  ASSERT_EQ(back->TransformPoints(square, 4), Ok);
  TGPGraphicsPath device;
  ASSERT_EQ(device.AddPolygon(square, 4), Ok);
  TGPPointF centre{70, 70};
  ASSERT_EQ(turn.TransformPoints(&centre), Ok);
  for (const bool clipped : {false, true}) {
    SCOPED_TRACE(clipped ? "clipped" : "whole device");
    std::vector<bool> masks[2];
    for (int i = 0; i < 2; ++i) {
      TGPRegion region;
      if (i == 1) region.Intersect(&device);
      ASSERT_EQ(region.Exclude(&circle), Ok);
      TGPBitmap bmp(kSize, kSize);
      TGPGraphics g(&bmp);
      ASSERT_EQ(g.Clear(0xFFFFFFFF), Ok);
      if (clipped) ASSERT_EQ(g.SetClip(TGPRect{30, 40, 150, 120}), Ok);  // whole device pixels
      ASSERT_EQ(g.SetTransform(&turn), Ok);
      TGPSolidBrush black(0xFF000000);
      ASSERT_EQ(g.FillRegion(&black, &region), Ok);
      masks[i] = Inked(bmp, kSize);
    }
    // The two cut the circle out of different outlines, so its rim may be cut into lines a little differently:
    // they differ only on the rim, and there only now and then.
    int differ = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        if (masks[0][static_cast<std::size_t>(y * kSize + x)] == masks[1][static_cast<std::size_t>(y * kSize + x)])
          continue;
        ++differ;
        TGPPointF p{Single(x), Single(y)};
        ASSERT_EQ(back->TransformPoints(&p), Ok);
        EXPECT_NEAR(std::hypot(p.X - 70, p.Y - 70), 50, 1) << "pixel " << x << "," << y;
      }
    EXPECT_LE(differ, 10);
    EXPECT_GT(std::count(masks[0].begin(), masks[0].end(), true), clipped ? 8000 : 30000);
    EXPECT_FALSE(masks[0][static_cast<std::size_t>(std::lround(centre.Y) * kSize + std::lround(centre.X))]);
    if (!clipped) EXPECT_TRUE(masks[0].front() && masks[0].back());
  }
}

// Bounds reach the rim of a curved region whatever its size: a half-as-tall ellipse turned 45 degrees.
TEST_F(Geometry, BoundsOfATurnedSmallEllipseReachItsRim) {
  TGPBitmap bmp(4, 4);
  TGPGraphics g(&bmp);
  for (const float size : {1.f, 10.f, 100.f}) {
    SCOPED_TRACE(size);
    TGPGraphicsPath p;
    ASSERT_EQ(p.AddEllipse(-size / 2, -size / 4, size, size / 2), Ok);
    TGPMatrix turn;
    ASSERT_EQ(turn.Rotate(45), Ok);
    ASSERT_EQ(p.Transform(&turn), Ok);
    TGPRegion r(&p);
    // Semi-axes a and b turned 45 degrees reach sqrt((a^2 + b^2) / 2) from the centre either way.
    const double a = size / 2.0, b = size / 4.0, reach = std::sqrt((a * a + b * b) / 2);
    TGPRectF bounds{};
    ASSERT_EQ(r.GetBounds(bounds, &g), Ok);
    EXPECT_NEAR(bounds.Width, 2 * reach, 2 * reach * 0.002);
    EXPECT_NEAR(bounds.Height, 2 * reach, 2 * reach * 0.002);
    EXPECT_NEAR(bounds.X, -reach, reach * 0.002);
    EXPECT_NEAR(bounds.Y, -reach, reach * 0.002);
    EXPECT_FALSE(r.IsEmpty(&g));
  }
}

// A region reaching far past the device under a turned world still fills every pixel of the clip, and nothing
// outside it, with either pixel offset.
TEST_F(Geometry, AliasedFillOfAHugeRegionFillsTheWholeClip) {
  constexpr int kW = 77, kH = 53;
  for (const std::int32_t offset : {PixelOffsetMode::Default, PixelOffsetMode::Half}) {
    SCOPED_TRACE(offset);
    TGPBitmap bmp(kW, kH);
    TGPGraphics g(&bmp);
    ASSERT_EQ(g.Clear(0xFFFFFFFF), Ok);
    ASSERT_EQ(g.SetPixelOffsetMode(offset), Ok);
    ASSERT_EQ(g.SetClip(TGPRect{10, 10, 50, 30}), Ok);
    ASSERT_EQ(g.RotateTransform(30), Ok);
    TGPRegion r(TGPRectF{-1e6f, -1e6f, 2e6f, 2e6f});
    TGPSolidBrush black(0xFF000000);
    ASSERT_EQ(g.FillRegion(&black, &r), Ok);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        ARGB c = 0;
        bmp.GetPixel(x, y, c);
        const bool want = x >= 10 && x < 60 && y >= 10 && y < 40;
        if (((c & 0xFF) < 128) != want && ++wrong <= 4) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// With the half pixel offset pixel (x, y) has its centre at (x + 0.5, y + 0.5): a region fill takes the pixels
// whose centre lies inside, an edge through centres taking them on the top and left, not on the bottom and right.
TEST_F(Geometry, HalfPixelOffsetRegionFillTakesPixelsWhoseCentresLieOnTheTopLeftEdge) {
  constexpr int kSize = 80;
  const TGPRectF rects[] = {{10.5f, 10.5f, 50, 30}, {0.5f, 3.5f, 7, 1}, {20.25f, 20.75f, 10.5f, 10}};
  for (const TGPRectF& rect : rects) {
    SCOPED_TRACE(::testing::Message() << rect.X << "," << rect.Y << " " << rect.Width << "x" << rect.Height);
    TGPBitmap bmp(kSize, kSize);
    TGPGraphics g(&bmp);
    ASSERT_EQ(g.Clear(0xFFFFFFFF), Ok);
    ASSERT_EQ(g.SetPixelOffsetMode(PixelOffsetMode::Half), Ok);
    TGPSolidBrush black(0xFF000000);
    TGPRegion region(rect);
    ASSERT_EQ(g.FillRegion(&black, &region), Ok);
    const std::vector<bool> ink = Inked(bmp, kSize);
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const double cx = x + 0.5, cy = y + 0.5;
        const bool inside = cx >= rect.X && cx < rect.X + rect.Width && cy >= rect.Y && cy < rect.Y + rect.Height;
        if (ink[static_cast<std::size_t>(y * kSize + x)] != inside && ++wrong <= 4)
          ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " left out" : " painted");
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Regions equal by what they cover, however they were pieced together: the seams where pieces meet cover
// nothing.
TEST_F(Geometry, RegionsPiecedTogetherEqualTheWhole) {
  TGPBitmap bmp(4, 4);
  TGPGraphics g(&bmp);
  TGPRegion whole(TGPRectF{0, 0, 20, 20});
  TGPRegion quarters(TGPRectF{0, 0, 10, 10});
  ASSERT_EQ(quarters.Union(TGPRectF{10, 0, 10, 10}), Ok);
  ASSERT_EQ(quarters.Union(TGPRectF{0, 10, 10, 10}), Ok);
  ASSERT_EQ(quarters.Union(TGPRectF{10, 10, 10, 10}), Ok);
  EXPECT_TRUE(whole.IsEqual(&quarters, &g));
  EXPECT_TRUE(quarters.IsEqual(&whole, &g));
  TGPRegion halves(TGPRectF{0, 0, 20, 10});
  ASSERT_EQ(halves.Union(TGPRectF{0, 10, 20, 10}), Ok);
  EXPECT_TRUE(whole.IsEqual(&halves, &g));
  TGPRegion frame(TGPRectF{0, 0, 20, 20});
  ASSERT_EQ(frame.Exclude(TGPRectF{5, 5, 10, 10}), Ok);
  ASSERT_EQ(frame.Union(TGPRectF{5, 5, 10, 10}), Ok);
  EXPECT_TRUE(whole.IsEqual(&frame, &g));
  TGPRegion short_(TGPRectF{0, 0, 20, 19.5f});
  EXPECT_FALSE(whole.IsEqual(&short_, &g));
  EXPECT_FALSE(quarters.IsEqual(&short_, &g));
}

// A region of lines alone covers nothing: empty, with the empty rectangle as its bounds.
TEST_F(Geometry, RegionsOfLinesAloneAreEmptyWithEmptyBounds) {
  TGPBitmap bmp(4, 4);
  TGPGraphics g(&bmp);
  const std::vector<std::vector<TGPPointF>> figures = {
      {{3, 4}, {13, 4}},
      {{3, 4}, {13, 14}},
      {{5, 5}, {5, 5}, {5, 5}},
      {{3, 4}, {13, 4}, {23, 4}},
  };
  for (const auto& f : figures) {
    SCOPED_TRACE(f.size());
    TGPGraphicsPath p;
    ASSERT_EQ(p.AddLines(f.data(), static_cast<std::int32_t>(f.size())), Ok);
    for (const bool crossed : {false, true}) {
      TGPRegion r(&p);
      if (crossed) ASSERT_EQ(r.Intersect(TGPRectF{0, 0, 30, 30}), Ok);
      EXPECT_TRUE(r.IsEmpty(&g));
      TGPRectF b{-1, -1, -1, -1};
      ASSERT_EQ(r.GetBounds(b, &g), Ok);
      EXPECT_EQ(b.X, 0);
      EXPECT_EQ(b.Y, 0);
      EXPECT_EQ(b.Width, 0);
      EXPECT_EQ(b.Height, 0);
    }
  }
}

// A world that flattens everything onto a line or a point has no area to paint: a region fill paints nothing
// there, as FillRectangle does, whatever the region and the smoothing.
TEST_F(Geometry, RegionFillUnderAFlatteningWorldPaintsNothingAsRectangleFillDoes) {
  constexpr int kSize = 100;
  TGPGraphicsPath circle;
  ASSERT_EQ(circle.AddEllipse(20.f, 20.f, 50.f, 40.f), Ok);
  const std::vector<std::function<TGPRegion*()>> regions = {
      [] { return new TGPRegion(TGPRectF{10.f, 10.f, 50.f, 30.f}); },
      [&] { return new TGPRegion(&circle); },
      [&] {
        auto* r = new TGPRegion();
        r->Exclude(&circle);
        return r;
      },
      [] { return new TGPRegion(); },
  };
  const TGPMatrix worlds[] = {{1, 0, 0, 0, 0, 50}, {0, 0, 0, 1, 50, 0}, {0, 0, 0, 0, 50, 50}, {1, 1, 2, 2, 5, 5}};
  for (std::size_t w = 0; w < std::size(worlds); ++w)
    for (const std::int32_t smoothing : {SmoothingMode::None, SmoothingMode::AntiAlias})
      for (std::size_t i = 0; i < regions.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "world " << w << " smoothing " << int(smoothing) << " region " << i);
        TGPBitmap a(kSize, kSize), b(kSize, kSize);
        TGPGraphics ga(&a), gb(&b);
        TGPSolidBrush black(0xFF000000);
        for (TGPGraphics* g : {&ga, &gb}) {
          ASSERT_EQ(g->Clear(0xFFFFFFFF), Ok);
          ASSERT_EQ(g->SetSmoothingMode(smoothing), Ok);
          ASSERT_EQ(g->SetTransform(const_cast<TGPMatrix*>(&worlds[w])), Ok);
        }
        std::unique_ptr<TGPRegion> region(regions[i]());
        ASSERT_EQ(ga.FillRegion(&black, region.get()), Ok);
        ASSERT_EQ(gb.FillRectangle(&black, 10.f, 10.f, 50.f, 30.f), Ok);
        const std::vector<bool> fill = Inked(a, kSize), rect = Inked(b, kSize);
        EXPECT_EQ(std::count(fill.begin(), fill.end(), true), 0);
        EXPECT_TRUE(fill == rect);
      }
}

}  // namespace
}  // namespace tidewell::gdiplus
