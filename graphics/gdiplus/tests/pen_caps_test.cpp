// What a pen draws at the ends of a line: anchors over the ends, custom caps whose base inset shortens the line,
// and the plain caps that Qt's one cap style cannot draw (triangles, the line's own caps on a dashed pen). Pixel
// probes are taken relative to a line end: `along` outwards along the line, `side` across it.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "graphics/gdiplus/dynamic_gdiplus.h"
#include "graphics/gdiplus/flat_internal.h"
#include "graphics/gdiplus/tests/bitmap_canvas.h"
#include "graphics/gdiplus/tests/bound_layer.h"

namespace tidewell::gdiplus {
namespace {

using PenCaps = test::BoundLayer;
using CapCanvas = test::BitmapCanvas;

// A line end and the unit vectors along (outwards) and across it.
struct End {
  TGPPointF at;
  double ux, uy;
  double X(double along, double side) const { return at.X + ux * along - uy * side; }
  double Y(double along, double side) const { return at.Y + uy * along + ux * side; }
};
End EndOf(TGPPointF at, TGPPointF from) {
  const double dx = at.X - from.X, dy = at.Y - from.Y, length = std::hypot(dx, dy);
  return {at, dx / length, dy / length};
}

struct Probe {
  double along, side;
  bool inked;
};

// Where each cap of an 8 wide pen puts ink around its end (the line is inked within 4 of its axis).
std::vector<Probe> ProbesOf(std::int32_t cap) {
  switch (cap) {
    case LineCap::RoundAnchor:  // a disc of radius 8 on the end
      return {{6, 0, true}, {0, 7, true}, {0, -7, true}, {6.5, 6.5, false}, {10, 0, false}};
    case LineCap::SquareAnchor:  // a square 16 across on the end, along the line
      return {{7, 7, true}, {-7, -7, true}, {7, -7, true}, {10, 0, false}, {0, 10, false}};
    case LineCap::DiamondAnchor:  // the same square turned by 45 degrees
      return {{6, 0, true}, {0, 7, true}, {0, -7, true}, {5, 5, false}, {-5, -5, false}, {10, 0, false}};
    case LineCap::ArrowAnchor:  // tip on the end, base 16 across and 8 * sqrt(3) back; the line stops under it
      return {{2, 0, false}, {-13, 6, true}, {-13, -6, true}, {-3, 3, false}, {-20, 9, false}, {-20, 0, true}};
    default:  // flat
      return {{2, 0, false}, {-3, 3, true}, {0, 6, false}, {-5, -6, false}};
  }
}

const char* NameOf(std::int32_t cap) {
  switch (cap) {
    case LineCap::RoundAnchor:
      return "round anchor";
    case LineCap::SquareAnchor:
      return "square anchor";
    case LineCap::DiamondAnchor:
      return "diamond anchor";
    case LineCap::ArrowAnchor:
      return "arrow anchor";
    default:
      return "flat";
  }
}

TEST_F(PenCaps, AnchorsAtBothEndsOfAWideLine) {
  struct Case {
    std::int32_t start, end;
    TGPPointF from, to;
  };
  const Case cases[] = {
      {LineCap::RoundAnchor, LineCap::SquareAnchor, {30, 50}, {90, 50}},
      {LineCap::DiamondAnchor, LineCap::ArrowAnchor, {30, 50}, {90, 50}},
      {LineCap::ArrowAnchor, LineCap::Flat, {90, 50}, {30, 50}},
      {LineCap::Flat, LineCap::RoundAnchor, {60, 90}, {60, 20}},
      // A diagonal, not at 45 degrees.
      {LineCap::SquareAnchor, LineCap::ArrowAnchor, {25, 85}, {95, 30}},
      {LineCap::ArrowAnchor, LineCap::DiamondAnchor, {25, 85}, {95, 30}},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(NameOf(k.start)) + " to " + NameOf(k.end) + ", case " + std::to_string(n));
    CapCanvas c(120, 110);
    TGPPen pen(0xFF000000, 8);
    ASSERT_EQ(pen.SetStartCap(k.start), Ok);
    ASSERT_EQ(pen.SetEndCap(k.end), Ok);
    ASSERT_EQ(c.g.DrawLine(&pen, k.from, k.to), Ok);
    c.Keep(QString("anchors_%1").arg(n++));
    const End start = EndOf(k.from, k.to), end = EndOf(k.to, k.from);
    // The middle of the line is untouched by either end.
    const End mid{{(k.from.X + k.to.X) / 2, (k.from.Y + k.to.Y) / 2}, end.ux, end.uy};
    EXPECT_TRUE(c.Black(mid.X(0, 3), mid.Y(0, 3)));
    EXPECT_FALSE(c.Black(mid.X(0, 6), mid.Y(0, 6)));
    for (const auto& [e, cap] : {std::pair{start, k.start}, std::pair{end, k.end}})
      for (const Probe& p : ProbesOf(cap))
        EXPECT_EQ(c.Black(e.X(p.along, p.side), e.Y(p.along, p.side)), p.inked)
            << (&e == &start ? "start" : "end") << " " << NameOf(cap) << " at " << p.along << ", " << p.side;
  }
}

TEST_F(PenCaps, AnchorsOfAOnePixelPen) {
  // Anchors scale with the pen: a 1 wide pen gets a dot, square or diamond 2 across. Anti-aliased, they ink the
  // pixel past the end and the one beside the end, which a flat end leaves white; an arrow's tip stays on the end.
  for (std::int32_t cap :
       {LineCap::Flat, LineCap::RoundAnchor, LineCap::SquareAnchor, LineCap::DiamondAnchor, LineCap::ArrowAnchor}) {
    SCOPED_TRACE(NameOf(cap));
    CapCanvas c(120, 100);
    ASSERT_EQ(c.g.SetSmoothingMode(SmoothingMode::AntiAlias), Ok);
    TGPPen pen(0xFF000000, 1);
    ASSERT_EQ(pen.SetLineCap(cap, cap, DashCap::Flat), Ok);
    ASSERT_EQ(c.g.DrawLine(&pen, TGPPointF{30, 50}, TGPPointF{90, 50}), Ok);
    const bool solid = cap != LineCap::Flat && cap != LineCap::ArrowAnchor;
    for (const auto& [x, y] : {std::pair{91, 50}, std::pair{90, 49}, std::pair{29, 50}, std::pair{30, 51}})
      EXPECT_EQ(c.Grey(x, y) < 235, solid) << x << "," << y << " grey " << c.Grey(x, y);
    EXPECT_LT(c.Grey(60, 50), 64);
    EXPECT_EQ(c.Grey(92, 50), 255);
    EXPECT_EQ(c.Grey(60, 48), 255);
  }
}

TEST_F(PenCaps, AnchorAndLineAreOneShape) {
  // A translucent pen: where the anchor lies over the line the ink is not laid twice.
  CapCanvas c(120, 100);
  TGPPen pen(0x80000000, 8);
  ASSERT_EQ(pen.SetEndCap(LineCap::RoundAnchor), Ok);
  ASSERT_EQ(c.g.DrawLine(&pen, TGPPointF{30, 50}, TGPPointF{90, 50}), Ok);
  const ARGB line = c.At(60, 50);
  EXPECT_NE(line, 0xFFFFFFFFu);
  EXPECT_EQ(c.At(90, 50), line);
  EXPECT_EQ(c.At(88, 51), line);
  EXPECT_EQ(c.At(90, 56), line);  // the anchor alone
}

TEST_F(PenCaps, BoundsWideningAndHitsKnowTheAnchors) {
  TGPPen pen(0xFF000000, 8);
  ASSERT_EQ(pen.SetLineCap(LineCap::RoundAnchor, LineCap::ArrowAnchor, DashCap::Flat), Ok);
  TGPGraphicsPath line;
  ASSERT_EQ(line.AddLine(TGPPointF{10, 10}, TGPPointF{110, 10}), Ok);
  // The disc reaches 8 before the start and 8 to each side; the arrow ends on the end point.
  TGPRectF b;
  ASSERT_EQ(line.GetBounds(b, nullptr, &pen), Ok);
  EXPECT_NEAR(b.X, 2, 0.05);
  EXPECT_NEAR(b.Y, 2, 0.05);
  EXPECT_NEAR(b.X + b.Width, 110, 0.05);
  EXPECT_NEAR(b.Height, 16, 0.05);
  EXPECT_TRUE(line.IsOutlineVisible(4, 10, &pen));
  EXPECT_TRUE(line.IsOutlineVisible(98, 16, &pen));    // the arrow's wing, outside the line
  EXPECT_FALSE(line.IsOutlineVisible(108, 13, &pen));  // beside the tip, where a flat end would be
  EXPECT_FALSE(line.IsOutlineVisible(112, 10, &pen));
  ASSERT_EQ(line.Widen(&pen), Ok);
  ASSERT_EQ(line.GetBounds(b), Ok);
  EXPECT_NEAR(b.X, 2, 0.05);
  EXPECT_NEAR(b.X + b.Width, 110, 0.05);
  EXPECT_NEAR(b.Height, 16, 0.05);
  EXPECT_TRUE(line.IsVisible(4, 10));
  EXPECT_TRUE(line.IsVisible(60, 10));
  EXPECT_FALSE(line.IsVisible(108, 13));
}

TEST_F(PenCaps, BaseInsetShortensTheLineUnderACustomCap) {
  // The cap: a bar half a width across on the axis, from the end three widths back along the line. With an inset
  // of three widths the line stops where the bar begins; the bar still reaches the end point.
  TGPGraphicsPath bar;
  ASSERT_EQ(bar.AddRectangle(TGPRectF{-0.25f, -3, 0.5f, 3}), Ok);
  struct Case {
    const char* what;
    Single inset, scale;
    std::int32_t base;
    std::vector<Probe> probes;  // from the end at (100, 50), along the line
  };
  const Case cases[] = {
      {"no inset", 0, 1, LineCap::Flat, {{-12, 3, true}, {-12, 0, true}, {-1, 0, true}, {2, 0, false}}},
      {"inset 3",
       3,
       1,
       LineCap::Flat,
       {{-12, 3, false}, {-22, 3, false}, {-12, 0, true}, {-1, 0, true}, {-30, 3, true}, {2, 0, false}}},
      // The base cap goes on the shortened end: a disc of radius 4 about 76.
      {"inset 3, round base", 3, 1, LineCap::Round, {{-22, 3, true}, {-12, 3, false}, {-1, 0, true}}},
      // The cap's scale scales its inset too: the line stops 12 before the end, the bar is 12 long.
      {"inset 3, scale 0.5", 3, 0.5f, LineCap::Flat, {{-16, 3, true}, {-6, 3, false}, {-6, 0, true}, {-1, 0, true}}},
      // An inset longer than the line leaves only the cap.
      {"inset 12", 12, 1, LineCap::Flat, {{-40, 3, false}, {-40, 0, false}, {-12, 0, true}, {-12, 3, false}}},
  };
  const End end{{100, 50}, 1, 0};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TGPCustomLineCap cap(&bar, nullptr, k.base, k.inset);
    ASSERT_EQ(cap.SetWidthScale(k.scale), Ok);
    TGPPen pen(0xFF000000, 8);
    ASSERT_EQ(pen.SetCustomEndCap(&cap), Ok);
    CapCanvas c(120, 100);
    ASSERT_EQ(c.g.DrawLine(&pen, TGPPointF{20, 50}, TGPPointF{100, 50}), Ok);
    c.Keep(QString("inset_%1").arg(k.inset * 10 + k.scale));
    for (const Probe& p : k.probes)
      EXPECT_EQ(c.Black(end.X(p.along, p.side), end.Y(p.along, p.side)), p.inked) << p.along << ", " << p.side;
  }
  // At the start, on a dashed pen and together with an anchor at the other end.
  TGPCustomLineCap cap(&bar, nullptr, LineCap::Flat, 3);
  TGPPen pen(0xFF000000, 8);
  ASSERT_EQ(pen.SetCustomStartCap(&cap), Ok);
  ASSERT_EQ(pen.SetEndCap(LineCap::SquareAnchor), Ok);
  ASSERT_EQ(pen.SetDashStyle(DashStyleDash), Ok);  // 24 on, 8 off, counted from where the line now starts
  CapCanvas c(120, 100);
  ASSERT_EQ(c.g.DrawLine(&pen, TGPPointF{20, 50}, TGPPointF{100, 50}), Ok);
  c.Keep("inset_start_dashed");
  EXPECT_FALSE(c.Black(32, 53));
  EXPECT_TRUE(c.Black(32, 50));
  EXPECT_TRUE(c.Black(21, 50));
  EXPECT_TRUE(c.Black(50, 53));
  EXPECT_FALSE(c.Black(72, 53));  // the gap after the first dash
  EXPECT_TRUE(c.Black(107, 57));  // the anchor
}

TEST_F(PenCaps, PlainCapsQtCannotDrawAlone) {
  // Triangles at both ends, the line's own caps at the ends of a dashed line whose dashes end otherwise, and
  // triangles between dashes.
  struct Case {
    const char* what;
    std::int32_t start, end, dashCap;
    DashStyle dashes;
    std::vector<std::tuple<int, int, bool>> probes;
  };
  // A 10 wide line from x 20 to 130 at y 50; dashes of 30 on and 10 off end with the line.
  const Case cases[] = {
      {"triangles",
       LineCap::Triangle,
       LineCap::Triangle,
       DashCap::Flat,
       DashStyleSolid,
       {{17, 50, true}, {17, 47, false}, {133, 50, true}, {133, 47, false}, {75, 54, true}}},
      {"dashed, round start, triangle end",
       LineCap::Round,
       LineCap::Triangle,
       DashCap::Flat,
       DashStyleDash,
       {{16, 50, true}, {16, 46, false}, {133, 50, true}, {133, 47, false}, {53, 50, false}, {45, 54, true}}},
      {"dashed, square start, flat end",
       LineCap::Square,
       LineCap::Flat,
       DashCap::Flat,
       DashStyleDash,
       {{16, 46, true}, {133, 50, false}, {53, 50, false}}},
      {"dashed, flat ends, round dash caps",
       LineCap::Flat,
       LineCap::Flat,
       DashCap::Round,
       DashStyleDash,
       {{17, 50, false}, {133, 50, false}, {53, 50, true}, {57, 50, true}, {54, 46, false}}},
      {"dashed, triangle dash caps",
       LineCap::Flat,
       LineCap::Flat,
       DashCap::Triangle,
       DashStyleDash,
       {{17, 50, false}, {53, 50, true}, {53, 47, false}, {57, 50, true}, {133, 50, false}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CapCanvas c(150, 100);
    TGPPen pen(0xFF000000, 10);
    ASSERT_EQ(pen.SetLineCap(k.start, k.end, k.dashCap), Ok);
    ASSERT_EQ(pen.SetDashStyle(k.dashes), Ok);
    ASSERT_EQ(c.g.DrawLine(&pen, TGPPointF{20, 50}, TGPPointF{130, 50}), Ok);
    for (const auto& [x, y, inked] : k.probes) EXPECT_EQ(c.Black(x, y), inked) << x << "," << y;
  }
}

}  // namespace
}  // namespace tidewell::gdiplus

namespace tidewell::gdiplus {
namespace {

// What a user meets at a point of a stroked path: ink where DrawPath draws it, a hit of IsOutlineVisible, and the
// point inside the path widened with the same pen.
struct Meets {
  bool drawn, hit, widened;
};
Meets MeetAt(TGPGraphicsPath& path, TGPPen& pen, CapCanvas& drawn, double x, double y) {
  std::unique_ptr<TGPGraphicsPath> copy(path.Clone());
  EXPECT_NE(copy, nullptr);
  EXPECT_EQ(copy->Widen(&pen), Ok);
  return {drawn.Black(x, y), path.IsOutlineVisible(Single(x), Single(y), &pen), copy->IsVisible(Single(x), Single(y))};
}

// A figure that comes back to its start point without being closed still has two ends, and each end its cap: only
// CloseFigure closes a figure. The figure runs (30,30) -> (90,30) -> (90,70) -> back to (30,30), so its start
// leaves along +x and its end arrives along (-0.83, -0.55).
struct LoopCase {
  const char* what;
  bool closed;
  std::function<void(TGPGraphicsPath&)> build;
};
std::vector<LoopCase> LoopCases() {
  const TGPPointF loop[] = {{30, 30}, {90, 30}, {90, 70}, {30, 30}};
  auto lines = [loop](TGPGraphicsPath& p) { ASSERT_EQ(p.AddLines(loop, 4), Ok); };
  return {
      {"lines back to the start", false, lines},
      // The curve's tangents at its ends are those of the lines.
      {"a curve back to its start", false,
       [](TGPGraphicsPath& p) { ASSERT_EQ(p.AddBezier(30.0f, 30.0f, 90.0f, 30.0f, 90.0f, 70.0f, 30.0f, 30.0f), Ok); }},
      {"after a closed figure", false,
       [lines](TGPGraphicsPath& p) {
         ASSERT_EQ(p.AddRectangle(TGPRectF{100, 80, 10, 10}), Ok);
         lines(p);
       }},
      {"closed", true,
       [lines](TGPGraphicsPath& p) {
         lines(p);
         ASSERT_EQ(p.CloseFigure(), Ok);
       }},
      {"closed, then an open line", true,
       [lines](TGPGraphicsPath& p) {
         lines(p);
         ASSERT_EQ(p.CloseFigure(), Ok);
         ASSERT_EQ(p.AddLine(100.0f, 85.0f, 120.0f, 85.0f), Ok);
       }},
  };
}

TEST_F(PenCaps, FigureEndingOnItsStartKeepsItsCustomCaps) {
  // A box two widths across and two out: with a pen 4 wide, 16 by 16 beyond each end.
  TGPGraphicsPath box;
  ASSERT_EQ(box.AddRectangle(TGPRectF{-2, 0, 4, 4}), Ok);
  TGPCustomLineCap cap(&box, nullptr);
  const End start{{30, 30}, -1, 0}, end = EndOf({30, 30}, {90, 70});
  for (const LoopCase& k : LoopCases()) {
    SCOPED_TRACE(k.what);
    TGPPen pen(0xFF000000, 4);
    ASSERT_EQ(pen.SetCustomStartCap(&cap), Ok);
    ASSERT_EQ(pen.SetCustomEndCap(&cap), Ok);
    TGPGraphicsPath path;
    k.build(path);
    CapCanvas c(130, 100);
    ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
    c.Keep(QString("loop_caps_%1").arg(k.closed));
    // Each probe lies in one cap only, clear of the stroke and of its joins.
    for (const auto& [what, at] : {std::pair{"start cap", start}, std::pair{"end cap", end}}) {
      const Meets m = MeetAt(path, pen, c, at.X(12, 4), at.Y(12, 4));
      EXPECT_EQ(m.drawn, !k.closed) << what << " drawn";
      EXPECT_EQ(m.hit, !k.closed) << what << " outline hit";
      EXPECT_EQ(m.widened, !k.closed) << what << " widened";
    }
    TGPRectF b{};
    ASSERT_EQ(path.GetBounds(b, nullptr, &pen), Ok);
    if (k.closed)  // its miter at (30,30) reaches to x = 23.4, the caps would reach to 12.2
      EXPECT_GT(b.X, 22) << "a closed figure has no ends to cap";
    else
      EXPECT_NEAR(b.X, 30 - 16 * 0.832 - 8 * 0.555, 0.3) << "the end cap's outer corner";
  }
}

TEST_F(PenCaps, FigureEndingOnItsStartKeepsItsPlainCaps) {
  // A pen 10 wide. Closed, the corner at (30,30) is mitred out to about (13,25); open, each end has its cap, which
  // reaches at most 5 from (30,30): (18,27) is under the miter only, (27,31) under the miter and any cap but a flat
  // one.
  for (const std::int32_t cap : {LineCap::Flat, LineCap::Round, LineCap::Square, LineCap::Triangle}) {
    for (const LoopCase& k : LoopCases()) {
      SCOPED_TRACE(std::string(k.what) + ", cap " + std::to_string(cap));
      TGPPen pen(0xFF000000, 10);
      ASSERT_EQ(pen.SetLineCap(cap, cap, DashCap::Flat), Ok);
      TGPGraphicsPath path;
      k.build(path);
      CapCanvas c(130, 100);
      ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
      const struct {
        double x, y;
        bool inked;
      } probes[] = {{18, 27, k.closed}, {27, 31, k.closed || cap != LineCap::Flat}, {60, 30, true}};
      for (const auto& p : probes) {
        const Meets m = MeetAt(path, pen, c, p.x, p.y);
        EXPECT_EQ(m.drawn, p.inked) << p.x << "," << p.y << " drawn";
        EXPECT_EQ(m.hit, p.inked) << p.x << "," << p.y << " outline hit";
        EXPECT_EQ(m.widened, p.inked) << p.x << "," << p.y << " widened";
      }
    }
  }
  // The thinnest pens still draw such a figure and are still hit along it.
  for (const Single width : {0.0f, 0.3f}) {
    SCOPED_TRACE(width);
    TGPPen pen(0xFF000000, width);
    TGPGraphicsPath path;
    LoopCases().front().build(path);
    CapCanvas c(130, 100);
    ASSERT_EQ(c.g.SetSmoothingMode(SmoothingMode::AntiAlias), Ok);
    ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
    EXPECT_LT(c.Grey(60, 30), 160) << "drawn";
    EXPECT_TRUE(path.IsOutlineVisible(60.0f, 30.0f, &pen));
  }
}

// A pen thinner than a device pixel is a device pixel wide wherever it draws: dashed, on a figure that comes back
// to its start, it draws its dashes (3 pixels on, 1 off) along the figure as on any other.
TEST_F(PenCaps, DashedHairlineOnAFigureEndingOnItsStart) {
  for (const Single width : {0.0f, 0.4f}) {
    for (const bool aa : {false, true}) {
      SCOPED_TRACE(std::string(aa ? "anti-aliased" : "aliased") + ", width " + std::to_string(width));
      CapCanvas c(130, 100);
      if (aa) ASSERT_EQ(c.g.SetSmoothingMode(SmoothingMode::AntiAlias), Ok);
      TGPPen pen(0xFF000000, width);
      ASSERT_EQ(pen.SetDashStyle(DashStyleDash), Ok);
      const TGPPointF loop[] = {{30, 30}, {90, 30}, {90, 70}, {30, 30}};
      ASSERT_EQ(c.g.DrawLines(&pen, loop, 4), Ok);
      int inked = 0;
      for (int x = 35; x <= 85; ++x) inked += c.Grey(x, 30) < 160;
      EXPECT_GT(inked, 51 / 2) << "dashes along the top side";
      EXPECT_LT(inked, 51) << "with gaps between them";
    }
  }
}

// The same holds where the pen's ends are drawn by the outline code: a zero-width pen with ends Qt cannot draw
// draws a line a device pixel wide, solid all along or in dashes.
TEST_F(PenCaps, ZeroWidthPenWithEndsQtCannotDraw) {
  struct Case {
    const char* what;
    std::function<void(TGPPen&)> shape;
  };
  const Case cases[] = {
      {"a round start", [](TGPPen& p) { ASSERT_EQ(p.SetStartCap(LineCap::Round), Ok); }},
      {"triangle ends",
       [](TGPPen& p) { ASSERT_EQ(p.SetLineCap(LineCap::Triangle, LineCap::Triangle, DashCap::Flat), Ok); }},
      {"an arrow at the end", [](TGPPen& p) { ASSERT_EQ(p.SetEndCap(LineCap::ArrowAnchor), Ok); }},
  };
  for (const Case& k : cases) {
    for (const bool dashed : {false, true}) {
      SCOPED_TRACE(std::string(k.what) + (dashed ? ", dashed" : ", solid"));
      CapCanvas c(130, 60);
      TGPPen pen(0xFF000000, 0);
      k.shape(pen);
      if (dashed) ASSERT_EQ(pen.SetDashStyle(DashStyleDash), Ok);
      ASSERT_EQ(c.g.DrawLine(&pen, 20.0f, 30.0f, 100.0f, 30.0f), Ok);
      int inked = 0;
      for (int x = 35; x <= 85; ++x) inked += c.Grey(x, 30) < 160;
      if (dashed) {
        EXPECT_GT(inked, 51 / 2) << "dashes along the line";
        EXPECT_LT(inked, 51) << "with gaps between them";
      } else {
        EXPECT_EQ(inked, 51) << "a line without gaps";
      }
      EXPECT_EQ(c.Grey(60, 32), 255) << "a device pixel wide";
    }
  }
}

// A curve stays a curve under a zoom: an arc of radius 4 scaled 20 times, drawn with a pen 2 device pixels wide, is
// inked 80 pixels from its centre all along and nowhere 2 pixels off that circle. A full circle ends on its start;
// round and flat ends are drawn by the outline code.
TEST_F(PenCaps, ZoomedCurveKeepsItsShape) {
  struct Case {
    const char* what;
    Single sweep;
    bool roundStart;
  };
  for (const Case& k : {Case{"full circle", 360, false}, Case{"a round start and a flat end", 300, true}}) {
    SCOPED_TRACE(k.what);
    CapCanvas c(200, 200);
    ASSERT_EQ(c.g.SetSmoothingMode(SmoothingMode::AntiAlias), Ok);
    ASSERT_EQ(c.g.ScaleTransform(20, 20), Ok);
    TGPPen pen(0xFF000000, 0.1f);
    if (k.roundStart) ASSERT_EQ(pen.SetStartCap(LineCap::Round), Ok);
    ASSERT_EQ(c.g.DrawArc(&pen, 1.0f, 1.0f, 8.0f, 8.0f, 0.0f, k.sweep), Ok);
    int missed = 0, astray = 0;
    for (int deg = 10; deg < k.sweep - 10; ++deg) {
      const double a = deg * std::numbers::pi / 180;
      missed += c.Grey(100 + 80 * std::cos(a), 100 + 80 * std::sin(a)) >= 128;
    }
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        astray += c.Grey(x, y) < 128 && std::abs(std::hypot(x - 100.0, y - 100.0) - 80) >= 2;
    EXPECT_EQ(missed, 0) << "degrees without ink on the circle";
    EXPECT_EQ(astray, 0) << "inked pixels off the circle";
  }
}

// A closed figure of many points (enough for the drawing pass that simplifies straight runs) keeps its join where
// it closes: a round join of radius 5 about the start covers (16,18); the same points left open and back at their
// start end there with flat caps, which do not.
TEST_F(PenCaps, ClosedFigureOfManyPointsKeepsItsJoinAtTheStart) {
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "open, back to its start");
    std::vector<TGPPointF> v;
    for (int i = 0; i <= 80; ++i) v.push_back({Single(20 + i * 1.25), 20});
    v.push_back({120, 80});
    if (!closed) v.push_back({20, 20});
    TGPGraphicsPath p;
    ASSERT_EQ(p.AddLines(v.data(), static_cast<std::int32_t>(v.size())), Ok);
    if (closed) ASSERT_EQ(p.CloseFigure(), Ok);
    CapCanvas c(140, 100);
    TGPPen pen(0xFF000000, 10);
    ASSERT_EQ(pen.SetLineJoin(LineJoinRound), Ok);
    ASSERT_EQ(c.g.DrawPath(&pen, &p), Ok);
    EXPECT_EQ(c.Black(16, 18), closed);
  }
}

// A figure back at its start whose last curve has its second control point on its end arrives along the line from
// the first control point: (90,70) -> (30,30), u = (-0.832, -0.555). Its square end cap, 10 wide, covers the points 4
// out along u and 4 to either side, which lie outside the start's cap (x < 25 or y < 25); a flat end covers nothing
// beyond (30,30) against u. The same ends as the triangle drawn with lines.
TEST_F(PenCaps, FigureEndingOnItsStartWithItsLastControlPointOnTheEnd) {
  const TGPPointF tri[] = {{30, 30}, {90, 30}, {90, 70}, {30, 30}};
  const TGPPointF beziers[] = {{30, 30}, {50, 30}, {70, 30}, {90, 30}, {90, 50},
                               {90, 60}, {90, 70}, {60, 50}, {30, 30}, {30, 30}};
  const double ux = -60 / std::hypot(60.0, 40.0), uy = -40 / std::hypot(60.0, 40.0);
  const double side[][2] = {{30 + 4 * ux + 4 * uy, 30 + 4 * uy - 4 * ux}, {30 + 4 * ux - 4 * uy, 30 + 4 * uy + 4 * ux}};
  for (const bool spline : {true, false}) {
    for (const std::int32_t cap : {LineCap::Square, LineCap::Flat}) {
      SCOPED_TRACE(std::string(spline ? "spline of tension 0" : "beziers") + ", cap " + std::to_string(cap));
      TGPPen pen(0xFF000000, 10);
      ASSERT_EQ(pen.SetLineCap(cap, cap, DashCap::Flat), Ok);
      TGPGraphicsPath path;
      ASSERT_EQ(spline ? path.AddCurve(tri, 4, 0.0f) : path.AddBeziers(beziers, 10), Ok);
      CapCanvas c(130, 100);
      ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
      for (const auto& p : side) {
        EXPECT_EQ(c.Black(p[0], p[1]), cap == LineCap::Square) << p[0] << "," << p[1] << " drawn";
        EXPECT_EQ(path.IsOutlineVisible(Single(p[0]), Single(p[1]), &pen), cap == LineCap::Square)
            << p[0] << "," << p[1] << " hit";
      }
      // Behind the start, within the pen's half width of the first side's axis: a flat start covers none of it.
      if (cap == LineCap::Flat)
        for (int y = 27; y <= 33; ++y) EXPECT_FALSE(c.Black(27, y)) << "27," << y;
    }
  }
}

// Zoomed into the start of a figure far larger than the window (1000 units at 1000 pixels a unit), the moved last
// point stays within a fraction of a device pixel: the last side ends flat on the start point as the same figure
// drawn without its last point moved (a flat end at (20,20) in device pixels; the first side's start is flat too).
TEST_F(PenCaps, ZoomedStartOfALargeFigureEndingOnItsStart) {
  CapCanvas c(60, 60);
  ASSERT_EQ(c.g.SetSmoothingMode(SmoothingMode::AntiAlias), Ok);
  ASSERT_EQ(c.g.TranslateTransform(20, 20), Ok);
  ASSERT_EQ(c.g.ScaleTransform(1000, 1000), Ok);
  TGPPen pen(0xFF000000, 0.02f);  // 20 device pixels
  const TGPPointF loop[] = {{0, 0}, {1000, 0}, {0, 1000}, {0, 0}};
  ASSERT_EQ(c.g.DrawLines(&pen, loop, 4), Ok);
  // The last side runs up the left edge x = 20 to (20,20), 10 pixels either side; its flat end is the line y = 20 (rows 21 and 19 lie wholly before and past it).
  for (int x = 12; x <= 18; ++x) EXPECT_LT(c.Grey(x, 21), 40) << x << " just before the end";
  for (int x = 12; x <= 18; ++x) EXPECT_GT(c.Grey(x, 19), 215) << x << " just past the end";
}

// A small figure far from the origin (coordinates a million, the figure half a unit across, eight steps of a float
// there), zoomed to 50 pixels: its ends are two flat ends, not a join. Device points (20,20), (70,20), (70,70), back
// to (20,20), 10 pixels wide: a miter where the ends met would reach out to about (8,15) and ink (14,17).
TEST_F(PenCaps, FigureEndingOnItsStartFarFromTheOrigin) {
  CapCanvas c(100, 100);
  ASSERT_EQ(c.g.TranslateTransform(20, 20), Ok);
  ASSERT_EQ(c.g.ScaleTransform(100, 100), Ok);
  ASSERT_EQ(c.g.TranslateTransform(-1e6f, -1e6f), Ok);
  TGPPen pen(0xFF000000, 0.1f);
  const Single o = 1e6f, t = 1e6f + 0.5f;
  const TGPPointF loop[] = {{o, o}, {t, o}, {t, t}, {o, o}};
  ASSERT_EQ(c.g.DrawLines(&pen, loop, 4), Ok);
  EXPECT_FALSE(c.Black(14, 17)) << "the ends are not joined";
  EXPECT_TRUE(c.Black(45, 20)) << "the first side";
  EXPECT_TRUE(c.Black(45, 45)) << "the last side";
}

// The bounds a pen gives a path hold everything the pen draws along it: square caps on a slanting line (their
// corners reach 6.9 past the end across both axes, half the width only 5), and a sharp miter join.
TEST_F(PenCaps, BoundsWithAPenHoldWhatItDraws) {
  struct Case {
    const char* what;
    std::vector<TGPPointF> points;
    std::int32_t cap;
  };
  const Case cases[] = {{"square caps", {{20, 20}, {80, 60}}, LineCap::Square},
                        {"a sharp miter", {{20, 50}, {80, 40}, {20, 30}}, LineCap::Flat}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TGPPen pen(0xFF000000, 10);
    ASSERT_EQ(pen.SetLineCap(k.cap, k.cap, DashCap::Flat), Ok);
    TGPGraphicsPath path;
    ASSERT_EQ(path.AddLines(k.points.data(), static_cast<std::int32_t>(k.points.size())), Ok);
    CapCanvas c(200, 100);
    ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
    TGPRectF b{};
    ASSERT_EQ(path.GetBounds(b, nullptr, &pen), Ok);
    int outside = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if (c.Black(x, y) && (x < b.X - 0.5 || x > b.X + b.Width + 0.5 || y < b.Y - 0.5 || y > b.Y + b.Height + 0.5))
          ++outside;
    EXPECT_EQ(outside, 0) << "inked pixels outside " << b.X << "," << b.Y << " " << b.Width << "x" << b.Height;
  }
}

// A sharp corner (the sides meet at 19 degrees; a full miter reaches 30.4 past the corner along the bisector, 6.08
// half widths) drawn with each join: a bevel covers nothing beyond about 0.8 past the corner; LineJoinMiter cuts the
// miter across the bisector at the limit (4 half widths: 20 past it); LineJoinMiterClipped falls back to a bevel
// past the limit. Drawn by Qt's stroker (a plain pen) and by the banded outline (a compound pen of one full band).
TEST_F(PenCaps, SharpJoinEachKind) {
  struct Case {
    LineJoin join;
    Single limit;
    bool at86, at96, at103;  // inked on the bisector that far along x (the corner at x = 80)
  };
  const Case cases[] = {{LineJoinBevel, 4, false, false, false},     {LineJoinBevel, 10, false, false, false},
                        {LineJoinMiter, 4, true, true, false},       {LineJoinMiter, 10, true, true, true},
                        {LineJoinMiterClipped, 4, false, false, false}, {LineJoinMiterClipped, 10, true, true, true},
                        {LineJoinRound, 10, false, false, false}};
  const TGPPointF corner[] = {{20, 50}, {80, 40}, {20, 30}};
  for (const bool banded : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(banded ? "banded" : "plain") + ", join " + std::to_string(k.join) + ", limit " +
                   std::to_string(k.limit));
      TGPPen pen(0xFF000000, 10);
      ASSERT_EQ(pen.SetLineJoin(k.join), Ok);
      ASSERT_EQ(pen.SetMiterLimit(k.limit), Ok);
      const Single whole[] = {0, 1};
      if (banded) ASSERT_EQ(pen.SetCompoundArray(whole, 2), Ok);
      TGPGraphicsPath path;
      ASSERT_EQ(path.AddLines(corner, 3), Ok);
      CapCanvas c(130, 80);
      ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
      EXPECT_TRUE(c.Black(78, 40)) << "the corner";
      for (const auto& [x, inked] : {std::pair{86.0, k.at86}, std::pair{96.0, k.at96}, std::pair{103.0, k.at103}}) {
        EXPECT_EQ(c.Black(x, 40), inked) << x << ",40 drawn";
        EXPECT_EQ(path.IsOutlineVisible(Single(x), Single(40), &pen), inked) << x << ",40 hit";
      }
    }
  }
}

// At limit 1 a right-angled corner (a full miter reaches 1.41 half widths) is cut across the bisector at one half
// width from the corner (x + y = 170 for the corner at 80,80 and a 20-wide pen) by every outline: Qt's own miter
// past its limit would lengthen each side instead and keep the square corner.
TEST_F(PenCaps, AMiterPastTheLimitIsCutAtTheLimitByEveryPen) {
  const TGPPointF corner[] = {{20, 80}, {80, 80}, {80, 20}};
  for (const bool banded : {false, true}) {
    SCOPED_TRACE(banded ? "banded" : "plain");
    TGPPen pen(0xFF000000, 20);
    ASSERT_EQ(pen.SetLineJoin(LineJoinMiter), Ok);
    ASSERT_EQ(pen.SetMiterLimit(1), Ok);
    const Single whole[] = {0, 1};
    if (banded) ASSERT_EQ(pen.SetCompoundArray(whole, 2), Ok);
    TGPGraphicsPath path;
    ASSERT_EQ(path.AddLines(corner, 3), Ok);
    CapCanvas c(120, 120);
    ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
    EXPECT_TRUE(c.Black(85, 85)) << "within the cut (x + y = 170)";
    EXPECT_FALSE(c.Black(88, 88)) << "past the cut (x + y = 176) drawn";
    EXPECT_FALSE(path.IsOutlineVisible(88, 88, &pen)) << "past the cut hit";
    TGPRectF b{};
    ASSERT_EQ(path.GetBounds(b, nullptr, &pen), Ok);
    for (const auto& [x, y] : {std::pair{85.0, 85.0}, std::pair{89.0, 75.0}, std::pair{75.0, 89.0}})
      EXPECT_TRUE(x <= b.X + b.Width + 0.5 && y <= b.Y + b.Height + 0.5) << "bounds miss the drawn " << x << "," << y;
  }
}

// A line that turns right back on itself: every outline draws the stub the limit leaves of the miter, limit
// half widths (here 10) past the turn, as it does for a corner of a degree.
TEST_F(PenCaps, AFullReversalIsCutAtTheLimitByEveryPen) {
  const TGPPointF back[] = {{20, 40}, {80, 40}, {20, 40}};
  for (const bool banded : {false, true}) {
    SCOPED_TRACE(banded ? "banded" : "plain");
    TGPPen pen(0xFF000000, 10);
    ASSERT_EQ(pen.SetLineJoin(LineJoinMiter), Ok);
    ASSERT_EQ(pen.SetMiterLimit(2), Ok);
    const Single whole[] = {0, 1};
    if (banded) ASSERT_EQ(pen.SetCompoundArray(whole, 2), Ok);
    TGPGraphicsPath path;
    ASSERT_EQ(path.AddLines(back, 3), Ok);
    CapCanvas c(120, 80);
    ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
    EXPECT_TRUE(c.Black(86, 40)) << "within the cut drawn";
    EXPECT_TRUE(path.IsOutlineVisible(86, 40, &pen)) << "within the cut hit";
    EXPECT_FALSE(c.Black(93, 40)) << "past the cut drawn";
    EXPECT_FALSE(path.IsOutlineVisible(93, 40, &pen)) << "past the cut hit";
  }
}

// A one-pixel pen (drawn by the thin outline) at a corner far past its limit 4 (the miter reaches 12 half widths):
// LineJoinMiterClipped falls back to a bevel and leaves the bisector past the corner white, where LineJoinMiter
// cuts at the limit and inks it up to x = 82.
TEST_F(PenCaps, AThinClippedMiterPastTheLimitIsBevelled) {
  const TGPPointF corner[] = {{20, 45}, {80, 40}, {20, 35}};
  for (const LineJoin join : {LineJoinMiterClipped, LineJoinMiter}) {
    SCOPED_TRACE("join " + std::to_string(join));
    TGPPen pen(0xFF000000, 1);
    ASSERT_EQ(pen.SetLineJoin(join), Ok);
    ASSERT_EQ(pen.SetMiterLimit(4), Ok);
    TGPGraphicsPath path;
    ASSERT_EQ(path.AddLines(corner, 3), Ok);
    CapCanvas c(100, 80);
    ASSERT_EQ(c.g.SetSmoothingMode(SmoothingMode::AntiAlias), Ok);
    ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
    EXPECT_LT(c.Grey(79, 40), 160) << "the corner";
    EXPECT_EQ(c.Grey(81, 40) > 230, join == LineJoinMiterClipped) << "past the corner";
  }
}


// A closed triangle whose only corner past the limit (45 degrees, a miter of 2.6 half widths) is where the figure
// closes, at its start (40, 60): limit 2 cuts it 20 (two half widths of the 20-wide pen) before the corner, at
// x = 20, where Qt's own miter past its limit would reach further.
TEST_F(PenCaps, AClosingCornerPastTheLimitIsCut) {
  const TGPPointF tri[] = {{40, 60}, {132.39f, 21.73f}, {132.39f, 98.27f}};
  for (const bool another : {false, true}) {  // the path ends with it, or another figure follows
    SCOPED_TRACE(another ? "another figure follows" : "alone");
    TGPPen pen(0xFF000000, 20);
    ASSERT_EQ(pen.SetLineJoin(LineJoinMiter), Ok);
    ASSERT_EQ(pen.SetMiterLimit(2), Ok);
    TGPGraphicsPath path;
    ASSERT_EQ(path.AddLines(tri, 3), Ok);
    ASSERT_EQ(path.CloseFigure(), Ok);
    if (another) ASSERT_EQ(path.AddLine(TGPPointF{150, 110}, TGPPointF{170, 110}), Ok);
    CapCanvas c(180, 130);
    ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
    EXPECT_TRUE(c.Black(22, 60)) << "within the cut";
    EXPECT_FALSE(c.Black(18, 60)) << "past the cut drawn";
    EXPECT_FALSE(path.IsOutlineVisible(18.5f, 60, &pen)) << "past the cut hit";
    TGPRectF b{};
    ASSERT_EQ(path.GetBounds(b, nullptr, &pen), Ok);
    EXPECT_NEAR(b.X, 20, 0.5);
  }
}

// A curve arriving at a right-angled corner past limit 1 along its last control point (here from the left),
// though it left its start straight up, the way the next line goes: the corner is cut at x + y = 170.
TEST_F(PenCaps, ACurveArrivesAtItsJoinFromItsLastControlPoint) {
  TGPGraphicsPath path;
  ASSERT_EQ(path.AddBezier(TGPPointF{20, 80}, TGPPointF{20, 20}, TGPPointF{50, 80}, TGPPointF{80, 80}), Ok);
  ASSERT_EQ(path.AddLine(TGPPointF{80, 80}, TGPPointF{80, 20}), Ok);
  TGPPen pen(0xFF000000, 20);
  ASSERT_EQ(pen.SetLineJoin(LineJoinMiter), Ok);
  ASSERT_EQ(pen.SetMiterLimit(1), Ok);
  CapCanvas c(120, 120);
  ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
  EXPECT_TRUE(c.Black(85, 85)) << "within the cut";
  EXPECT_FALSE(c.Black(88, 88)) << "past the cut drawn";
  EXPECT_FALSE(path.IsOutlineVisible(88, 88, &pen)) << "past the cut hit";
}

// A line, then a curve whose first control point sits on the join: the curve leaves towards its second control
// point, straight up, a right-angled corner past limit 1, cut at x + y = 170 (one half width from the corner).
TEST_F(PenCaps, ACurveLeavingFromItsJoinTakesItsTangentFromTheNextControlPoint) {
  TGPGraphicsPath path;
  ASSERT_EQ(path.AddLine(TGPPointF{20, 80}, TGPPointF{80, 80}), Ok);
  ASSERT_EQ(path.AddBezier(TGPPointF{80, 80}, TGPPointF{80, 80}, TGPPointF{80, 40}, TGPPointF{80, 20}), Ok);
  TGPPen pen(0xFF000000, 20);
  ASSERT_EQ(pen.SetLineJoin(LineJoinMiter), Ok);
  ASSERT_EQ(pen.SetMiterLimit(1), Ok);
  CapCanvas c(120, 120);
  ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
  EXPECT_TRUE(c.Black(85, 85)) << "within the cut";
  EXPECT_FALSE(c.Black(88, 88)) << "past the cut drawn";
  EXPECT_FALSE(path.IsOutlineVisible(88, 88, &pen)) << "past the cut hit";
}

// A curve with a cusp at (100, 95), where it turns right back: drawing, hit testing and bounds must tell one
// story of how far a LineJoinMiter pen inks past it.
TEST_F(PenCaps, ACuspIsDrawnHitAndBoundedAlike) {
  TGPGraphicsPath path;
  ASSERT_EQ(path.AddBezier(TGPPointF{50, 20}, TGPPointF{150, 120}, TGPPointF{50, 120}, TGPPointF{150, 20}), Ok);
  TGPPen pen(0xFF000000, 10);
  ASSERT_EQ(pen.SetLineJoin(LineJoinMiter), Ok);
  ASSERT_EQ(pen.SetMiterLimit(10), Ok);
  CapCanvas c(200, 200);
  ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
  TGPRectF b{};
  ASSERT_EQ(path.GetBounds(b, nullptr, &pen), Ok);
  for (double y : {102.0, 110.0, 130.0}) {
    SCOPED_TRACE(y);
    const bool drawn = c.Black(100, y), hit = path.IsOutlineVisible(100, Single(y), &pen);
    EXPECT_EQ(drawn, hit);
    if (drawn || hit) EXPECT_GE(b.Y + b.Height, y - 0.5) << "bounds miss it";
  }
}

TEST_F(PenCaps, ASmallClosedCurveIsHitOnItsLine) {
  // A ring a fifth of a unit across drawn a thousand times larger (a world in inches or metres): a pen under a unit
  // is hit as a unit wide, far wider than the ring, and its line must still be hit where it is inked.
  TGPGraphicsPath path;
  ASSERT_EQ(path.AddEllipse(TGPRectF{0.02f, 0.02f, 0.2f, 0.2f}), Ok);
  TGPPen pen(0xFF000000, 0.01f);
  CapCanvas c(240, 240);
  ASSERT_EQ(c.g.ScaleTransform(1000, 1000), Ok);
  ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
  for (const TGPPointF p : {TGPPointF{0.22f, 0.12f}, TGPPointF{0.12f, 0.02f}, TGPPointF{0.02f, 0.12f}}) {
    SCOPED_TRACE(testing::Message() << p.X << ", " << p.Y);
    ASSERT_TRUE(c.Black(p.X * 1000, p.Y * 1000));
    EXPECT_TRUE(path.IsOutlineVisible(p.X, p.Y, &pen));
  }
}

TEST_F(PenCaps, ABandedCuspIsHitWhereItIsDrawn) {
  // Banded pens are hit on their own outline, its curves cut as finely as drawing cuts them: cut coarser, whole
  // pixels of the cusp's bands are drawn but not hit.
  TGPGraphicsPath path;
  ASSERT_EQ(path.AddBezier(TGPPointF{50, 20}, TGPPointF{150, 120}, TGPPointF{50, 120}, TGPPointF{150, 20}), Ok);
  TGPPen pen(0xFF000000, 12);
  ASSERT_EQ(pen.SetLineJoin(LineJoinMiter), Ok);
  ASSERT_EQ(pen.SetMiterLimit(10), Ok);
  const Single bands[] = {0, 0.4f, 0.6f, 1};
  ASSERT_EQ(pen.SetCompoundArray(bands, 4), Ok);
  CapCanvas c(200, 140);
  ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
  int apart = 0;
  for (int y = 0; y < 140; ++y)
    for (int x = 0; x < 200; ++x) apart += c.Black(x, y) != path.IsOutlineVisible(x, y, &pen);
  EXPECT_LE(apart, 20) << "pixels drawn and hit apart";
}

TEST_F(PenCaps, BoundsHoldEveryDrawnPixelOfABandedCurve) {
  for (const bool banded : {false, true}) {
    SCOPED_TRACE(banded);
    TGPGraphicsPath path;
    ASSERT_EQ(path.AddBezier(TGPPointF{30.3f, 150.7f}, TGPPointF{40, 10}, TGPPointF{160, 10}, TGPPointF{170.6f, 150.2f}), Ok);
    TGPPen pen(0xFF000000, 9);
    const Single bands[] = {0, 0.3f, 0.7f, 1};
    if (banded) ASSERT_EQ(pen.SetCompoundArray(bands, 4), Ok);
    CapCanvas c(200, 200);
    ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
    TGPRectF b{};
    ASSERT_EQ(path.GetBounds(b, nullptr, &pen), Ok);
    double top = 1e9;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if (c.Black(x, y)) top = std::min<double>(top, y);
    EXPECT_LE(b.Y, top) << "the bounds' top above the first drawn row";
  }
}

TEST_F(PenCaps, AWidenedCuspGrowsNoSpikeThatDrawingLeavesOut) {
  // Filling a widened path is drawing its line: a cusp inside one curve is no corner.
  TGPGraphicsPath path;
  ASSERT_EQ(path.AddBezier(TGPPointF{50, 20}, TGPPointF{150, 120}, TGPPointF{50, 120}, TGPPointF{150, 20}), Ok);
  TGPPen pen(0xFF000000, 10);
  ASSERT_EQ(pen.SetLineJoin(LineJoinMiter), Ok);
  ASSERT_EQ(pen.SetMiterLimit(10), Ok);
  CapCanvas drawn(200, 200);
  ASSERT_EQ(drawn.g.DrawPath(&pen, &path), Ok);
  ASSERT_EQ(path.Widen(&pen), Ok);
  CapCanvas filled(200, 200);
  TGPSolidBrush black(0xFF000000);
  ASSERT_EQ(filled.g.FillPath(&black, &path), Ok);
  for (double y : {102.0, 110.0, 130.0}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(filled.Black(100, y), drawn.Black(100, y));
  }
}

TEST_F(PenCaps, AZeroWidthBandedPenIsHitWhereItIsDrawn) {
  // Drawing makes every pen at least a device pixel wide; the hit test must find that pixel's line too.
  TGPGraphicsPath path;
  ASSERT_EQ(path.AddLine(20, 50, 180, 50), Ok);
  for (const int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    TGPPen pen(0xFF000000, 0);
    const Single bands[] = {0, 1};
    if (kind == 0) ASSERT_EQ(pen.SetCompoundArray(bands, 2), Ok);
    if (kind == 1) ASSERT_EQ(pen.SetAlignment(PenAlignmentInset), Ok);
    if (kind == 2) ASSERT_EQ(pen.ScaleTransform(1, 2), Ok);
    CapCanvas c(200, 100);
    ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
    ASSERT_TRUE(c.Black(100, 50));
    EXPECT_TRUE(path.IsOutlineVisible(100, 50, &pen));
  }
}

TEST_F(PenCaps, CustomCapsOnACurveAreHitWhereTheyAreDrawn) {
  // Each cap leaves along the curve's tangent at its end (its control point), in drawing and in the hit test alike.
  TGPGraphicsPath box;
  ASSERT_EQ(box.AddRectangle(TGPRectF{-2, 0, 4, 4}), Ok);
  TGPCustomLineCap cap(&box, nullptr);
  TGPGraphicsPath path;
  ASSERT_EQ(path.AddBezier(TGPPointF{40, 40}, TGPPointF{40, 40}, TGPPointF{200, 60}, TGPPointF{200, 200}), Ok);
  TGPPen pen(0xFF000000, 4);
  ASSERT_EQ(pen.SetCustomStartCap(&cap), Ok);
  ASSERT_EQ(pen.SetCustomEndCap(&cap), Ok);
  CapCanvas c(240, 240);
  ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
  int apart = 0;
  // Around each end only: the caps reach 16 units from their ends.
  for (const TGPPointF end : {TGPPointF{40, 40}, TGPPointF{200, 200}})
    for (int y = int(end.Y) - 20; y <= int(end.Y) + 20; ++y)
      for (int x = int(end.X) - 20; x <= int(end.X) + 20; ++x)
        apart += c.Black(x, y) != path.IsOutlineVisible(x, y, &pen);
  EXPECT_LE(apart, 16) << "pixels drawn and hit apart";
}

TEST_F(PenCaps, AThinBandedPenInAZoomedWorldIsHitOnItsDrawnLine) {
  // A banded pen 0.03 units wide in a world drawn 100 times larger: three pixels of bands along the line. Asked
  // through the graphics that drew it, the hit test finds that ink, not bands a whole unit apart.
  TGPGraphicsPath path;
  ASSERT_EQ(path.AddEllipse(TGPRectF{0.3f, 0.5f, 1.8f, 1.2f}), Ok);
  TGPPen pen(0xFF000000, 0.03f);
  const Single bands[] = {0, 0.3f, 0.7f, 1};
  ASSERT_EQ(pen.SetCompoundArray(bands, 4), Ok);
  CapCanvas c(240, 240);
  ASSERT_EQ(c.g.ScaleTransform(100, 100), Ok);
  ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
  int inked = 0, missed = 0, stray = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 240; ++x) {
      const bool hit = path.IsOutlineVisible(Single(x / 100.0), Single(y / 100.0), &pen, &c.g);
      inked += c.Black(x, y);
      missed += c.Black(x, y) && !hit;
      stray += c.Grey(x, y) > 240 && hit;
    }
  ASSERT_GT(inked, 300);
  EXPECT_LE(missed, inked / 10) << "inked pixels not hit";
  EXPECT_LE(stray, inked / 10) << "clear pixels hit";
}

TEST_F(PenCaps, AWidenedCircleKeepsToTheFlatnessAsked) {
  // The widened outline of a circle lies on circles 10 units in and out; 0.03 is as far as an ellipse's four
  // curves stray from a circle of radius 110.
  for (const Single flatness : {0.01f, 0.05f, 0.25f}) {
    SCOPED_TRACE(flatness);
    TGPGraphicsPath path;
    ASSERT_EQ(path.AddEllipse(TGPRectF{0, 0, 200, 200}), Ok);
    TGPPen pen(0xFF000000, 20);
    ASSERT_EQ(path.Widen(&pen, nullptr, flatness), Ok);
    const int n = path.GetPointCount();
    ASSERT_GT(n, 0);
    std::vector<TGPPointF> pts(n);
    ASSERT_EQ(path.GetPathPoints(pts.data(), n), Ok);
    double worst = 0;
    for (const TGPPointF& p : pts) {
      const double r = std::hypot(p.X - 100, p.Y - 100);
      worst = std::max(worst, std::min(std::abs(r - 110), std::abs(r - 90)));
    }
    EXPECT_LE(worst, flatness + 0.03);
  }
}

TEST_F(PenCaps, AThinPenIsHitNoFurtherPastACuspThanDrawn) {
  // A pen under a pixel is drawn a pixel wide along the curve itself: at a cusp inside the curve there is no
  // corner, so no miter reaches past it, and the hit test must not find one either.
  TGPGraphicsPath path;
  ASSERT_EQ(path.AddBezier(TGPPointF{50, 20}, TGPPointF{150, 120}, TGPPointF{50, 120}, TGPPointF{150, 20}), Ok);
  TGPPen pen(0xFF000000, 0.5f);
  ASSERT_EQ(pen.SetLineJoin(LineJoinMiter), Ok);
  ASSERT_EQ(pen.SetMiterLimit(10), Ok);
  CapCanvas c(200, 140);
  ASSERT_EQ(c.g.DrawPath(&pen, &path), Ok);
  for (int y = 96; y <= 106; ++y)
    for (int x = 97; x <= 103; ++x) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      if (c.Grey(x, y) > 240) EXPECT_FALSE(path.IsOutlineVisible(x, y, &pen));
    }
}

TEST_F(PenCaps, AThinPenIsHitWithinHalfAUnitAllRoundACircle) {
  // A pen under a unit is hit as the unit-wide line drawing inks: everywhere within half a unit of the circle, and
  // nowhere past it, however its curves are cut for the test.
  TGPGraphicsPath path;
  ASSERT_EQ(path.AddEllipse(TGPRectF{10, 10, 100, 100}), Ok);
  TGPPen pen(0xFF000000, 0.2f);
  int wrong = 0;
  for (int k = 0; k < 1440; ++k) {
    const double a = 2 * std::numbers::pi * k / 1440;
    for (const double off : {-0.44, 0.44, -0.56, 0.56}) {
      const double r = 50 + off;
      const bool hit = path.IsOutlineVisible(Single(60 + r * std::cos(a)), Single(60 + r * std::sin(a)), &pen);
      wrong += hit != (std::abs(off) < 0.5);
    }
  }
  EXPECT_EQ(wrong, 0) << "points hit or missed across half a unit from the line";
}
}  // namespace
}  // namespace tidewell::gdiplus
