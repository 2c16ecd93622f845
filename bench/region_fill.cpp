// Aliased region fills of regions reaching far past a 200x200 bitmap, ms per fill:
//   build/release/bench/bench_region_fill
// BM_FillBeyondTheDevice: first arg the world: 0 identity, 1 turned 30 degrees about the middle, 2 zoomed 100
// times. The region is everything but a circle of 100 across. Target: about the cost of filling the device itself
// (well under a millisecond or two), however far the region reaches.
// BM_BoundsOfManyCurves: one region of 300 circles 2.5 units across in a 20x15 grid at 3-unit steps; each
// iteration asks its bounds and whether it is empty on a 4x4 bitmap's graphics. Target: a few milliseconds.

#include <benchmark/benchmark.h>

#include "bench/support/gdiplus_bench_main.h"
#include "graphics/gdiplus/flat.h"
#include "graphics/gdiplus/static_gdiplus.h"

namespace {

using namespace tidewell::static_gdiplus;

void BM_FillBeyondTheDevice(benchmark::State& state) {
  StartStaticGdiplus();
  GpBitmap* bitmap = nullptr;
  GdipCreateBitmapFromScan0(200, 200, 0, PixelFormats::ARGB32, nullptr, &bitmap);
  GpGraphics* g = nullptr;
  GdipGetImageGraphicsContext(bitmap, &g);
  GpMatrix* world = nullptr;
  GdipCreateMatrix(&world);
  if (state.range(0) == 1) {
    GdipTranslateMatrix(world, 100, 100, MatrixOrderAppend);
    GdipRotateMatrix(world, 30, MatrixOrderPrepend);
    GdipTranslateMatrix(world, -100, -100, MatrixOrderPrepend);
  } else if (state.range(0) == 2) {
    GdipScaleMatrix(world, 100, 100, MatrixOrderPrepend);
  }
  GdipSetWorldTransform(g, world);
  GpPath* circle = nullptr;
  GdipCreatePath(FillModeAlternate, &circle);
  GdipAddPathEllipse(circle, 20, 20, 100, 100);
  GpRegion* region = nullptr;
  GdipCreateRegion(&region);
  GdipCombineRegionPath(region, circle, CombineModeExclude);
  GpSolidFill* brush = nullptr;
  GdipCreateSolidFill(0xFF000000, &brush);
  for (auto _ : state) GdipFillRegion(g, brush, region);
  GdipDeleteBrush(brush);
  GdipDeleteRegion(region);
  GdipDeletePath(circle);
  GdipDeleteMatrix(world);
  GdipDeleteGraphics(g);
  GdipDisposeImage(bitmap);
}
BENCHMARK(BM_FillBeyondTheDevice)->Unit(benchmark::kMillisecond)->DenseRange(0, 2);

void BM_BoundsOfManyCurves(benchmark::State& state) {
  StartStaticGdiplus();
  GpBitmap* bitmap = nullptr;
  GdipCreateBitmapFromScan0(4, 4, 0, PixelFormats::ARGB32, nullptr, &bitmap);
  GpGraphics* g = nullptr;
  GdipGetImageGraphicsContext(bitmap, &g);
  GpPath* circles = nullptr;
  GdipCreatePath(FillModeAlternate, &circles);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) GdipAddPathEllipse(circles, x * 3.f, y * 3.f, 2.5f, 2.5f);
  GpRegion* region = nullptr;
  GdipCreateRegionPath(circles, &region);
  TGPRectF bounds{};
  bool empty = false;
  for (auto _ : state) {
    GdipGetRegionBounds(region, g, &bounds);
    GdipIsEmptyRegion(region, g, &empty);
    benchmark::DoNotOptimize(bounds);
    benchmark::DoNotOptimize(empty);
  }
  GdipDeleteRegion(region);
  GdipDeletePath(circles);
  GdipDeleteGraphics(g);
  GdipDisposeImage(bitmap);
}
BENCHMARK(BM_BoundsOfManyCurves)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunGdiplusBenchmarks(argc, argv); }
