// Pens along figures that come back to their start point without being closed (each keeps its two capped ends),
// next to the same figures closed (a join where they meet), through the flat drawing functions on a 500 x 500
// bitmap, ms per draw:
//   build/release/bench/bench_pen_loops
// BM_LongLoop: one polyline of 2,000 points back at its start (arg 1: anti-aliased; 0: not; second arg 1: closed).
// BM_SmallLoops: n small triangles in one path, each its own figure (first arg n), anti-aliased.
// BM_ZoomedArcMixedEnds: a 300-degree arc zoomed 20 times with a round start and a flat end (drawn from the
// pen's own outline, its curve cut finer the more it is zoomed).
// Target: an open figure back at its start at most twice the time of the same figure closed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "bench/support/gdiplus_bench_main.h"
#include "graphics/gdiplus/flat.h"
#include "graphics/gdiplus/static_gdiplus.h"

namespace {

using namespace tidewell::static_gdiplus;

constexpr int kSide = 500;

// A bitmap and a graphics object on it, cleared to white.
struct Surface {
  explicit Surface(bool antialias) {
    StartStaticGdiplus();
    GdipCreateBitmapFromScan0(kSide, kSide, 0, PixelFormats::ARGB32, nullptr, &bitmap);
    GdipGetImageGraphicsContext(bitmap, &g);
    GdipGraphicsClear(g, 0xFFFFFFFF);
    if (antialias) GdipSetSmoothingMode(g, SmoothingMode::AntiAlias);
  }
  ~Surface() {
    GdipDeleteGraphics(g);
    GdipDisposeImage(bitmap);
  }
  GpBitmap* bitmap = nullptr;
  GpGraphics* g = nullptr;
};

struct Pen {
  explicit Pen(Single width) { GdipCreatePen1(0xFF000000, width, UnitWorld, &pen); }
  ~Pen() { GdipDeletePen(pen); }
  GpPen* pen = nullptr;
};

struct Path {
  Path() { GdipCreatePath(FillModeAlternate, &path); }
  ~Path() { GdipDeletePath(path); }
  GpPath* path = nullptr;
};

void BM_LongLoop(benchmark::State& state) {
  const bool antialias = state.range(0) != 0, closed = state.range(1) != 0;
  std::vector<TGPPointF> points;
  for (int i = 0; i < 2000; ++i) {
    const double a = 2 * std::numbers::pi * i / 2000;
    const double r = 200 + 20 * std::sin(a * 37);  // a wavy ring
    points.push_back({Single(250 + r * std::cos(a)), Single(250 + r * std::sin(a))});
  }
  points.push_back(points.front());
  Path p;
  GdipAddPathLine2(p.path, points.data(), static_cast<std::int32_t>(points.size()));
  if (closed) GdipClosePathFigure(p.path);
  Surface s(antialias);
  Pen pen(1);
  for (auto _ : state) benchmark::DoNotOptimize(GdipDrawPath(s.g, pen.pen, p.path));
}
BENCHMARK(BM_LongLoop)->Unit(benchmark::kMillisecond)->ArgsProduct({{1, 0}, {0, 1}});

void BM_SmallLoops(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool closed = state.range(1) != 0;
  Path p;
  for (int i = 0; i < n; ++i) {
    const Single x = Single(10 + (i % 80) * 6), y = Single(10 + (i / 80) * 4.5f);
    const TGPPointF v[] = {{x, y}, {x + 4, y}, {x + 2, y + 3}, {x, y}};
    GdipStartPathFigure(p.path);
    GdipAddPathLine2(p.path, v, 4);
    if (closed) GdipClosePathFigure(p.path);
  }
  Surface s(true);
  Pen pen(1);
  for (auto _ : state) benchmark::DoNotOptimize(GdipDrawPath(s.g, pen.pen, p.path));
}
BENCHMARK(BM_SmallLoops)->Unit(benchmark::kMillisecond)->ArgsProduct({{500, 2000, 8000}, {0, 1}});

void BM_ZoomedArcMixedEnds(benchmark::State& state) {
  Surface s(true);
  GdipScaleWorldTransform(s.g, 20, 20, MatrixOrderPrepend);
  Pen pen(0.1f);
  GdipSetPenStartCap(pen.pen, LineCap::Round);
  for (auto _ : state) benchmark::DoNotOptimize(GdipDrawArc(s.g, pen.pen, 1, 1, 22, 22, 0, 300));
}
BENCHMARK(BM_ZoomedArcMixedEnds)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunGdiplusBenchmarks(argc, argv); }
