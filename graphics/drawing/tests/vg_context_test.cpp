// The drawing context's base: every operation but construction is abstract, and a vector path becomes the
// context's own path figure by figure.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/drawing/vg_context.h"

namespace tidewell {
namespace {

// Stands in for a real drawing backend: the tests build a path, pass it to the inherited
// ConvertToPath and compare the calls that come back through these overrides. Creates, opens,
// moves and closes go into the log in order, while line points are only counted and the latest
// kept, because one curve can yield over a hundred of them.
class RecordingContext : public TVgGraphicsContext {
 public:
  RecordingContext() : TVgGraphicsContext(nullptr) {}
  void* CreatePath() override {
    log.push_back("create");
    return &native;
  }
  // The handle must be the one CreatePath returned; any other pointer logs "open?" and fails the
  // comparison of the log.
  void PathOpen(void* p) override { log.push_back(p == &native ? "open" : "open?"); }
  void PathMoveTo(void*, const TPointF& P) override { log.push_back("move " + Text(P)); }
  void PathLineTo(void*, const TPointF& P) override {
    ++lines;
    last = P;
  }
  void PathClose(void*) override { log.push_back("close"); }
  static std::string Text(const TPointF& P) { return std::to_string(int(P.X)) + "," + std::to_string(int(P.Y)); }

  // Only its address matters, as the path handle; the value is never read.
  int native = 0;
  std::vector<std::string> log;
  int lines = 0;
  TPointF last;
};

TEST(VgGraphicsContext, ConvertToPathOpensEachFigure) {
  RecordingContext c;
  TVgGraphicsPath path;
  path.MoveTo({0, 0});
  path.LineTo({10, 0});
  path.LineTo({10, 10});
  path.ClosePath();
  path.MoveTo({20, 20});
  path.LineTo({30, 20});
  EXPECT_EQ(c.ConvertToPath(path, 0.25f), &c.native);
  // The second figure has no "close" because the path ends without ClosePath; a new move opens a
  // figure but closes nothing.
  EXPECT_EQ(c.log, (std::vector<std::string>{"create", "open", "move 0,0", "close", "open", "move 20,20"}));
  // Two lines from the first figure and one from the second; closing adds none.
  EXPECT_EQ(c.lines, 3);
}

TEST(VgGraphicsContext, CurvesBecomeTheirPointsAndEmptyPathsNothing) {
  RecordingContext empty;
  TVgGraphicsPath none;
  EXPECT_EQ(empty.ConvertToPath(none, 0.25f), &empty.native);
  EXPECT_EQ(empty.log, (std::vector<std::string>{"create"}));

  // A long curve: round(length / flatness) points, ending at its end point.
  RecordingContext c;
  TVgGraphicsPath path;
  path.MoveTo({0, 0});
  path.CurveTo({0, 100}, {100, 100}, {100, 0});
  c.ConvertToPath(path, 1.0f);
  const TVgGraphicsPathCubicBezier bez = {TPointF{0, 0}, TPointF{0, 100}, TPointF{100, 100}, TPointF{100, 0}};
  EXPECT_EQ(c.lines, VgCurvePointCount(bez, 1.0f));
  // The end points are already 100 apart and the curve bows away from that chord, so at flatness 1
  // it needs more than 100 points.
  EXPECT_GT(c.lines, 100);
  EXPECT_NEAR(c.last.X, 100, 1e-3);
  EXPECT_NEAR(c.last.Y, 0, 1e-3);

  // A curve needing at most one point: its end point alone.
  RecordingContext tiny;
  TVgGraphicsPath small;
  small.MoveTo({0, 0});
  // The control polygon is about 0.05 long, and 0.05 / 0.25 = 0.2 rounds to 0, yet the end point
  // must still be emitted.
  small.CurveTo({0.01f, 0.01f}, {0.02f, 0.02f}, {0.03f, 0});
  tiny.ConvertToPath(small, 0.25f);
  EXPECT_EQ(tiny.lines, 1);
  EXPECT_NEAR(tiny.last.X, 0.03f, 1e-6);
}

TEST(VgGraphicsContext, TheBaseIsAbstract) {
  TVgGraphicsContext base(nullptr);
  EXPECT_EQ(base.Graphics(), nullptr);
  EXPECT_THROW(base.CreatePath(), EVgAbstractError);
  EXPECT_THROW(base.Render(), EVgAbstractError);
  EXPECT_THROW(base.NativeCanvas(), EVgAbstractError);
  TVgGraphicsPath path;
  // Even an empty path throws, since the conversion asks for the native path before it looks at
  // any entry.
  EXPECT_THROW(base.ConvertToPath(path, 1), EVgAbstractError);
}

}  // namespace
}  // namespace tidewell
