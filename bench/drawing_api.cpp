// The drawing API with the canvas context against QPainter drawing the same shapes directly without
// anti-aliasing: a scene of 500 filled and outlined shapes (rounded rectangles, ellipses, polygons, curved paths)
// on an 800 x 600 image, ms per scene; and ConvertToPath of 1,000 curved paths, paths per second. The same
// scene through the native context with anti-aliasing against QPainter with anti-aliasing (BM_NativeScene,
// BM_DirectSceneAA), and 1,000 DrawText calls through the native context against QPainter::drawText
// (BM_NativeText, BM_DirectText):
//   build/release/bench/bench_drawing_api
// Targets: the API scene at most twice the direct one; the native scene and the native text at most twice
// their QPainter counterparts. BM_DirectSceneAAExact is QPainter with the outline pen the native context
// really strokes with (anti-aliased pens of one pixel go through the exact stroker, QPainter's own thin-line
// drawer disagrees with an independent renderer): the floor for the native scene.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <random>
#include <vector>

#include "graphics/drawing/ui/vg_context_win.h"
#include "graphics/drawing/ui/vg_graphics.h"
#include "graphics/drawing/vg_context.h"
#include "graphics/gdiplus/gdiplus_binding.h"
#include "platform/ui/painter_canvas.h"

namespace {

using namespace tidewell;

constexpr int kW = 800, kH = 600, kShapes = 500;

struct Shape {
  int kind;  // 0 rounded rectangle, 1 ellipse, 2 polygon, 3 curved path
  TRectF box;
  TColor color;
  TVgGraphicsPathPolygon points;
  TVgGraphicsPath path;
};

std::vector<Shape> MakeScene() {
  std::mt19937 rng(50);
  std::uniform_real_distribution<float> x(0, kW - 80), y(0, kH - 60), size(20, 80);
  std::vector<Shape> scene(kShapes);
  for (int i = 0; i < kShapes; ++i) {
    Shape& s = scene[i];
    s.kind = i % 4;
    const float l = x(rng), t = y(rng), w = size(rng), h = size(rng) * 0.7f;
    s.box = {l, t, l + w, t + h};
    s.color = MakeColor(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
    if (s.kind == 2) {
      for (int k = 0; k < 6; ++k) {
        const double a = k * 3.14159265 / 3;
        s.points.push_back(
            {l + w / 2 + static_cast<float>(w / 2 * std::cos(a)), t + h / 2 + static_cast<float>(h / 2 * std::sin(a))});
      }
    } else if (s.kind == 3) {
      s.path.MoveTo({l, t + h});
      s.path.CurveTo({l + w / 3, t - h / 2}, {l + 2 * w / 3, t + h * 1.5f}, {l + w, t});
      s.path.CurveTo({l + w, t + h / 2}, {l + w / 2, t + h}, {l + w / 3, t + h});
      s.path.ClosePath();
    }
  }
  return scene;
}

QColor Q(TColor c) {
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

void DrawApiScene(benchmark::State& state, bool ANative) {
  const auto scene = MakeScene();
  QImage image(kW, kH, QImage::Format_RGB32);
  QPainterCanvas canvas(&image);
  TVgGraphics g(canvas, ANative);
  if (ANative && dynamic_cast<TVgGraphicsContextWin*>(&g.Context()) == nullptr) {
    state.SkipWithError("no native context");
    return;
  }
  if (ANative) g.Context().SetAntiAliasing(true);
  g.SetStrokeColor(0);
  const int only = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (const Shape& s : scene) {
      if (only >= 0 && s.kind != only) continue;
      g.SetFillColor(s.color);
      switch (s.kind) {
        case 0:
          g.DrawRoundRectangle(s.box, 6, 0x0F);
          break;
        case 1:
          g.DrawEllipse(s.box);
          break;
        case 2:
          g.DrawPolygon(s.points);
          break;
        default:
          g.DrawPath(s.path, pdmPath);
          break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * (only >= 0 ? kShapes / 4 : kShapes));
}
void BM_ApiScene(benchmark::State& state) { DrawApiScene(state, false); }
void BM_NativeScene(benchmark::State& state) { DrawApiScene(state, true); }
// The whole scene (-1), then each kind of shape alone (0 rounded rectangles, 1 ellipses, 2 polygons, 3 paths).
BENCHMARK(BM_ApiScene)->Unit(benchmark::kMillisecond)->DenseRange(-1, 3);
BENCHMARK(BM_NativeScene)->Unit(benchmark::kMillisecond)->DenseRange(-1, 3);

void DrawDirectScene(benchmark::State& state, bool AAntiAliasing, qreal APenWidth = 1) {
  const auto scene = MakeScene();
  std::vector<QPainterPath> paths;
  for (const Shape& s : scene) {
    QPainterPath p;
    if (s.kind == 3) {
      const auto& d = s.path.PathData();
      p.moveTo(d[0].Point.X, d[0].Point.Y);
      for (size_t i = 1; i + 2 < d.size(); i += 3)
        p.cubicTo(d[i].Point.X, d[i].Point.Y, d[i + 1].Point.X, d[i + 1].Point.Y, d[i + 2].Point.X, d[i + 2].Point.Y);
      p.closeSubpath();
    }
    paths.push_back(p);
  }
  QImage image(kW, kH, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, AAntiAliasing);
  painter.setPen(QPen(Qt::black, APenWidth));
  const int only = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (size_t i = 0; i < scene.size(); ++i) {
      const Shape& s = scene[i];
      if (only >= 0 && s.kind != only) continue;
      painter.setBrush(Q(s.color));
      const QRectF r(s.box.Left, s.box.Top, s.box.Width(), s.box.Height());
      switch (s.kind) {
        case 0:
          painter.drawRoundedRect(r, 6, 6);
          break;
        case 1:
          painter.drawEllipse(r);
          break;
        case 2: {
          QPolygonF poly;
          for (const TPointF& p : s.points) poly << QPointF(p.X, p.Y);
          painter.drawPolygon(poly);
          break;
        }
        default:
          painter.drawPath(paths[i]);
          break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * (only >= 0 ? kShapes / 4 : kShapes));
}
void BM_DirectScene(benchmark::State& state) { DrawDirectScene(state, false); }
void BM_DirectSceneAA(benchmark::State& state) { DrawDirectScene(state, true); }
// QPainter's own thin anti-aliased lines come from its cosmetic line drawer; the native context strokes them
// with the exact stroker (a pen just over one pixel wide), which this variant measures directly.
void BM_DirectSceneAAExact(benchmark::State& state) { DrawDirectScene(state, true, 1.0001); }
BENCHMARK(BM_DirectScene)->Unit(benchmark::kMillisecond)->DenseRange(-1, 3);
BENCHMARK(BM_DirectSceneAA)->Unit(benchmark::kMillisecond)->DenseRange(-1, 3);
BENCHMARK(BM_DirectSceneAAExact)->Unit(benchmark::kMillisecond)->DenseRange(-1, 3);

constexpr int kTexts = 1000;

// Short labels at scattered places, as an instrument face draws them.
std::vector<std::pair<TRectF, std::string>> MakeTexts() {
  std::mt19937 rng(51);
  std::uniform_real_distribution<float> x(0, kW - 120), y(0, kH - 20);
  std::vector<std::pair<TRectF, std::string>> texts;
  for (int i = 0; i < kTexts; ++i) {
    const float l = x(rng), t = y(rng);
    texts.emplace_back(TRectF{l, t, l + 120, t + 20}, "SOG " + std::to_string(i % 97) + ".4 kn");
  }
  return texts;
}

void BM_NativeText(benchmark::State& state) {
  const auto texts = MakeTexts();
  QImage image(kW, kH, QImage::Format_RGB32);
  QPainterCanvas canvas(&image);
  TVgGraphics g(canvas, true);
  if (dynamic_cast<TVgGraphicsContextWin*>(&g.Context()) == nullptr) {
    state.SkipWithError("no native context");
    return;
  }
  g.Context().SetAntiAliasing(true);
  g.SetFontName("Arial");
  g.SetFontSize(9);
  for (auto _ : state)
    for (const auto& [r, text] : texts) g.DrawText(r, text);
  state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_NativeText)->Unit(benchmark::kMillisecond);

void BM_DirectText(benchmark::State& state) {
  const auto texts = MakeTexts();
  QImage image(kW, kH, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QFont font("Liberation Sans");
  font.setPointSizeF(9);
  painter.setFont(font);
  painter.setPen(Qt::black);
  for (auto _ : state)
    for (const auto& [r, text] : texts)
      painter.drawText(QRectF(r.Left, r.Top, r.Width(), r.Height()), Qt::AlignLeft | Qt::AlignTop,
                       QString::fromStdString(text));
  state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_DirectText)->Unit(benchmark::kMillisecond);

// A context that only counts what ConvertToPath hands it.
class CountingContext : public TVgGraphicsContext {
 public:
  CountingContext() : TVgGraphicsContext(nullptr) {}
  void* CreatePath() override { return &Points; }
  void PathOpen(void*) override { ++Figures; }
  void PathMoveTo(void*, const TPointF&) override { ++Points; }
  void PathLineTo(void*, const TPointF&) override { ++Points; }
  void PathClose(void*) override {}
  long Points = 0, Figures = 0;
};

void BM_ConvertToPath(benchmark::State& state) {
  std::vector<TVgGraphicsPath> paths;
  for (const Shape& s : MakeScene())
    if (s.kind == 3) paths.push_back(s.path);
  while (paths.size() < 1000) paths.push_back(paths[paths.size() % 125]);
  CountingContext ctx;
  for (auto _ : state) {
    for (const TVgGraphicsPath& p : paths) benchmark::DoNotOptimize(ctx.ConvertToPath(p, 0.25f));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
  state.counters["points_per_path"] = static_cast<double>(ctx.Points) / (state.iterations() * paths.size());
}
BENCHMARK(BM_ConvertToPath)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  gdiplus::InitGdiplusBinding(true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
