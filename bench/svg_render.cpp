// An icon sheet of 1,000 paths (curves, arcs, quadratics, groups with
// transforms) in a 1024 x 1024 view: ms per import, and ms per render at 1024 x
// 1024 through the drawing API (natively, anti-aliased, and through the canvas
// context); next to rsvg-convert rendering the same file, its start-up (an
// empty SVG) subtracted:
//   build/release/bench/bench_svg_render
// and a render of long chains of linked gradients (BM_RenderGradientChain).
// Target: a native render at most three times rsvg-convert's time per render.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "graphics/gdiplus/gdiplus_binding.h"
#include "graphics/graphics_init.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "graphics/svg/svg_import.h"
#include "graphics/svg/ui/svg_draw.h"

namespace {

using namespace tidewell;

std::string IconSheet() {
  std::ostringstream s;
  s << R"(<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024" viewBox="0 0 1024 1024" )"
       R"(preserveAspectRatio="none">)";
  static const char* kColours[] = {"#c00000", "#0060c0", "#00a040", "#e0a000", "#800080", "#008080"};
  int n = 0;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 40; ++col, ++n) {
      s << "<g transform=\"translate(" << col * 25.6 << "," << row * 40.96 << ") scale(0.9)\">";
      s << "<path fill=\"" << kColours[n % 6] << "\" stroke=\"#000\" stroke-width=\"0.5\" d=\"M2 10 C2 2 22 2 22 10 "
        << "S18 20 12 24 Q6 30 2 24 T4 16 A6 4 " << (n % 90) << " 0 1 12 14 L16 18 H20 V30 Z\"/></g>";
    }
  s << "</svg>";
  return s.str();
}

const std::string& Sheet() {
  static const std::string sheet = IconSheet();
  return sheet;
}

void BM_ImportIconSheet(benchmark::State& state) {
  TGraphicsLibraryScope library;
  TVgGraphicsSVGImport svg;
  for (auto _ : state) {
    svg.LoadFromText(Sheet());
    benchmark::DoNotOptimize(svg.ElementCount());
  }
}
BENCHMARK(BM_ImportIconSheet)->Unit(benchmark::kMillisecond);

// Argument 1: natively (anti-aliased, as the picture classes draw); 0: through the canvas context (as
// GenerateBitmap draws).
void BM_RenderIconSheet(benchmark::State& state) {
  TGraphicsLibraryScope library;
  InitGraphicsUiLibrary();
  const bool native = state.range(0) != 0;
  TVgGraphicsSVGImport svg;
  svg.LoadFromText(Sheet());
  auto g = TVgGraphics::CreateBitmapCanvas(1024, 1024, native);
  for (auto _ : state) {
    g->BeginScene();
    SvgDraw(svg, *g, {0, 0, 1024, 1024}, native, true);
    g->EndScene();
    benchmark::DoNotOptimize(g->Bitmap()->constBits());
  }
  FinalizeGraphicsUiLibrary();
}
BENCHMARK(BM_RenderIconSheet)->ArgName("native")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A chain of n linear gradients, each linking to the one before and only the first holding stops, with one
// rectangle filled by each: every fill walks its gradient's links to the end (no gradient writes a coordinate).
// ms per render through the canvas context, argument n.
void BM_RenderGradientChain(benchmark::State& state) {
  TGraphicsLibraryScope library;
  InitGraphicsUiLibrary();
  const int n = static_cast<int>(state.range(0));
  std::ostringstream s;
  s << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40"><defs><linearGradient id="g0">)"
    << R"(<stop offset="0" stop-color="red"/></linearGradient>)";
  for (int i = 1; i < n; ++i) s << "<linearGradient id=\"g" << i << "\" href=\"#g" << i - 1 << "\"/>";
  s << "</defs>";
  for (int i = 0; i < n; ++i) s << "<rect width=\"1\" height=\"1\" fill=\"url(#g" << i << ")\"/>";
  s << "</svg>";
  TVgGraphicsSVGImport svg;
  svg.LoadFromText(s.str());
  auto g = TVgGraphics::CreateBitmapCanvas(40, 40, false);
  for (auto _ : state) {
    g->BeginScene();
    SvgDraw(svg, *g, {0, 0, 40, 40}, false, true);
    g->EndScene();
    benchmark::DoNotOptimize(g->Bitmap()->constBits());
  }
  FinalizeGraphicsUiLibrary();
}
BENCHMARK(BM_RenderGradientChain)->ArgName("n")->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// rsvg-convert's time per render: ten renders of the sheet minus ten of an
// empty picture of the same size.
void BM_RsvgConvertIconSheet(benchmark::State& state) {
  if (std::system("rsvg-convert --version >/dev/null 2>&1") != 0) {
    state.SkipWithError("rsvg-convert is missing");
    return;
  }
  const auto dir = std::filesystem::temp_directory_path();
  const auto sheet = dir / "bench_svg_render_sheet.svg", empty = dir / "bench_svg_render_empty.svg";
  const auto out = dir / "bench_svg_render_out.png";
  std::ofstream(sheet) << Sheet();
  std::ofstream(empty) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024"/>)";
  auto run = [&](const std::filesystem::path& f) {
    const std::string cmd =
        "rsvg-convert --dpi-x 90 --dpi-y 90 -w 1024 -h 1024 '" + f.string() + "' -o '" + out.string() + "'";
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
      if (std::system(cmd.c_str()) != 0) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 10;
  };
  for (auto _ : state) {
    const double full = run(sheet), start = run(empty);
    state.SetIterationTime(std::max(0.0, full - start));
  }
  std::filesystem::remove(sheet);
  std::filesystem::remove(empty);
  std::filesystem::remove(out);
}
BENCHMARK(BM_RsvgConvertIconSheet)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Bound as the program binds it at start-up: native API objects draw through the native context.
  gdiplus::InitGdiplusBinding(true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
