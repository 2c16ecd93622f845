// Hit tests of a pen's outline on a curve-heavy path (2,000 tight Bezier segments along a strip), ms per test:
//   build/release/bench/bench_pen_hit
// BM_HitCurves: first arg the pen: 0 a plain 6 wide pen with round joins, 1 the same banded (compound), 2 a pen
// thinner than a unit (hit as a unit wide), 3 that thin pen in a 1000 times smaller world (a fifth-unit strip).
// Target: no slower than the hit test that takes the curves to Qt's stroker as they are.
// BM_WidenCurves: widening 50 of those segments with the plain 6 wide pen, the arg the flatness in hundredths.
// BM_DrawShapedCurves: drawing the 2,000 segments, anti-aliased, on a 1,100 x 200 bitmap with a 6 wide pen whose
// nib is squashed to an ellipse (drawn from the pen's own outline), the arg the world's zoom.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/gdiplus_bench_main.h"
#include "graphics/gdiplus/flat.h"
#include "graphics/gdiplus/static_gdiplus.h"

namespace {

using namespace tidewell::static_gdiplus;

void BM_HitCurves(benchmark::State& state) {
  StartStaticGdiplus();
  const int kind = static_cast<int>(state.range(0));
  const Single unit = kind == 3 ? 0.001f : 1;
  std::vector<TGPPointF> pts{{10 * unit, 100 * unit}};
  for (int i = 0; i < 2000; ++i) {
    const Single x = 10 + i * 0.5f;
    pts.push_back({(x + 0.15f) * unit, (100 + ((i % 2) ? -40 : 40)) * unit});
    pts.push_back({(x + 0.35f) * unit, (100 + ((i % 3) ? 40 : -40)) * unit});
    pts.push_back({(x + 0.5f) * unit, (100 + ((i % 5) - 2) * 5) * unit});
  }
  GpPath* path = nullptr;
  GdipCreatePath(FillModeAlternate, &path);
  GdipAddPathBeziers(path, pts.data(), static_cast<std::int32_t>(pts.size()));
  GpPen* pen = nullptr;
  GdipCreatePen1(0xFF000000, kind >= 2 ? 0.5f * unit : 6, UnitWorld, &pen);
  GdipSetPenLineJoin(pen, LineJoinRound);
  const Single bands[] = {0, 0.3f, 0.7f, 1};
  if (kind == 1) GdipSetPenCompoundArray(pen, bands, 4);
  int i = 0;
  for (auto _ : state) {
    bool hit = false;
    GdipIsOutlineVisiblePathPoint(path, Single(300 + i++ % 5) * unit, 100 * unit, pen, nullptr, &hit);
    benchmark::DoNotOptimize(hit);
  }
  GdipDeletePen(pen);
  GdipDeletePath(path);
}
BENCHMARK(BM_HitCurves)->Unit(benchmark::kMillisecond)->DenseRange(0, 3);

void BM_WidenCurves(benchmark::State& state) {
  StartStaticGdiplus();
  const Single flatness = Single(state.range(0)) / 100;
  std::vector<TGPPointF> pts{{10, 100}};
  for (int i = 0; i < 50; ++i) {
    const Single x = 10 + i * 0.5f;
    pts.push_back({x + 0.15f, Single(100 + ((i % 2) ? -40 : 40))});
    pts.push_back({x + 0.35f, Single(100 + ((i % 3) ? 40 : -40))});
    pts.push_back({x + 0.5f, Single(100 + ((i % 5) - 2) * 5)});
  }
  GpPen* pen = nullptr;
  GdipCreatePen1(0xFF000000, 6, UnitWorld, &pen);
  std::int32_t points = 0;
  for (auto _ : state) {
    GpPath* path = nullptr;
    GdipCreatePath(FillModeAlternate, &path);
    GdipAddPathBeziers(path, pts.data(), static_cast<std::int32_t>(pts.size()));
    GdipWidenPath(path, pen, nullptr, flatness);
    GdipGetPointCount(path, &points);
    GdipDeletePath(path);
  }
  state.counters["points"] = points;
  GdipDeletePen(pen);
}
BENCHMARK(BM_WidenCurves)->Unit(benchmark::kMillisecond)->Arg(25);

void BM_DrawShapedCurves(benchmark::State& state) {
  StartStaticGdiplus();
  const Single zoom = Single(state.range(0));
  std::vector<TGPPointF> pts{{10 / zoom, 100 / zoom}};
  for (int i = 0; i < 2000; ++i) {
    const Single x = 10 + i * 0.5f;
    pts.push_back({(x + 0.15f) / zoom, (100 + ((i % 2) ? -40 : 40)) / zoom});
    pts.push_back({(x + 0.35f) / zoom, (100 + ((i % 3) ? 40 : -40)) / zoom});
    pts.push_back({(x + 0.5f) / zoom, (100 + ((i % 5) - 2) * 5) / zoom});
  }
  GpPath* path = nullptr;
  GdipCreatePath(FillModeAlternate, &path);
  GdipAddPathBeziers(path, pts.data(), static_cast<std::int32_t>(pts.size()));
  GpPen* pen = nullptr;
  GdipCreatePen1(0xFF000000, 6 / zoom, UnitWorld, &pen);
  GpMatrix* squash = nullptr;
  GdipCreateMatrix2(1, 0, 0, 0.5f, 0, 0, &squash);
  GdipSetPenTransform(pen, squash);
  GpBitmap* bitmap = nullptr;
  GdipCreateBitmapFromScan0(1100, 200, 0, PixelFormats::ARGB32, nullptr, &bitmap);
  GpGraphics* g = nullptr;
  GdipGetImageGraphicsContext(bitmap, &g);
  GdipSetSmoothingMode(g, SmoothingMode::AntiAlias);
  GdipScaleWorldTransform(g, zoom, zoom, MatrixOrderPrepend);
  for (auto _ : state) GdipDrawPath(g, pen, path);
  GdipDeleteGraphics(g);
  GdipDisposeImage(bitmap);
  GdipDeleteMatrix(squash);
  GdipDeletePen(pen);
  GdipDeletePath(path);
}
BENCHMARK(BM_DrawShapedCurves)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(8);

}  // namespace

int main(int argc, char** argv) { return RunGdiplusBenchmarks(argc, argv); }
