// The message box panel's picture (651 x 338: rounded outline, split vertical gradient with gamma correction,
// path-gradient shadow, border) drawn through the static drawing set, next to the same picture drawn directly
// with QPainter (QLinearGradient, QRadialGradient, QPainterPath):
//   build/release/bench/bench_gdiplus_panel
// Target: the static set at most twice the direct time.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "graphics/gdiplus/static_gdiplus.h"

namespace {

using namespace tidewell::static_gdiplus;

constexpr int kW = 651, kH = 338;
constexpr float kRadius = 12;

void AddRounded(TGPGraphicsPath& p, float x, float y, float w, float h, float r) {
  const float d = 2 * r;
  p.AddArc(x, y, d, d, 180, 90);
  p.AddArc(x + w - d, y, d, d, 270, 90);
  p.AddArc(x + w - d, y + h - d, d, d, 0, 90);
  p.AddArc(x, y + h - d, d, d, 90, 90);
  p.CloseFigure();
}

void DrawPanelStatic(TGPGraphics& g, float shift = 0) {
  g.SetSmoothingMode(SmoothingMode::AntiAlias);
  g.TranslateTransform(shift, 0);
  // Shadow: a path gradient over a slightly larger outline, dark inside, clear at the edge.
  TGPGraphicsPath shadow;
  AddRounded(shadow, 0, 2, kW - 1, kH - 3, kRadius + 4);
  TGPPathGradientBrush shade(&shadow);
  const ARGB colours[] = {0x00000000, 0x50000000, 0x50000000};
  const tidewell::gdiplus::Single positions[] = {0, 0.05f, 1};
  shade.SetInterpolationColors(colours, positions, 3);
  g.FillPath(&shade, &shadow);
  // Body: the upper and lower halves in two gradients, inside the rounded outline.
  TGPGraphicsPath body;
  AddRounded(body, 4, 4, kW - 9, kH - 10, kRadius);
  g.SetClip(&body);
  const float mid = kH / 2.0f;
  TGPLinearGradientBrush top(TGPRectF{4, 4, kW - 9.0f, mid - 4}, 0xFFF4F8FC, 0xFFD8E4F0, LinearGradientModeVertical);
  top.SetGammaCorrection(true);
  g.FillRectangle(&top, 4.0f, 4.0f, kW - 9.0f, mid - 4);
  TGPLinearGradientBrush bottom(TGPRectF{4, mid, kW - 9.0f, kH - 6 - mid}, 0xFFC8D8EC, 0xFFE8F0F8,
                                LinearGradientModeVertical);
  bottom.SetGammaCorrection(true);
  g.FillRectangle(&bottom, 4.0f, mid, kW - 9.0f, kH - 6 - mid);
  g.ResetClip();
  TGPPen border(0xFF6080A0, 1);
  g.DrawPath(&border, &body);
}

void DrawPanelDirect(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shadow;
  shadow.addRoundedRect(QRectF(0, 2, kW - 1, kH - 3), kRadius + 4, kRadius + 4);
  QRadialGradient shade(QPointF(kW / 2.0, kH / 2.0), kW / 2.0);
  shade.setColorAt(0, QColor(0, 0, 0, 80));
  shade.setColorAt(0.95, QColor(0, 0, 0, 80));
  shade.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillPath(shadow, shade);
  QPainterPath body;
  body.addRoundedRect(QRectF(4, 4, kW - 9, kH - 10), kRadius, kRadius);
  p.save();
  p.setClipPath(body);
  const double mid = kH / 2.0;
  QLinearGradient top(0, 4, 0, mid);
  top.setColorAt(0, QColor(0xF4, 0xF8, 0xFC));
  top.setColorAt(1, QColor(0xD8, 0xE4, 0xF0));
  p.fillRect(QRectF(4, 4, kW - 9, mid - 4), top);
  QLinearGradient bottom(0, mid, 0, kH - 6);
  bottom.setColorAt(0, QColor(0xC8, 0xD8, 0xEC));
  bottom.setColorAt(1, QColor(0xE8, 0xF0, 0xF8));
  p.fillRect(QRectF(4, mid, kW - 9, kH - 6 - mid), bottom);
  p.restore();
  p.setPen(QPen(QColor(0x60, 0x80, 0xA0), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(body);
}

void BM_PanelStaticSet(benchmark::State& state) {
  StartStaticGdiplus();
  TGPBitmap bitmap(kW, kH, tidewell::gdiplus::PixelFormats::ARGB32);
  for (auto _ : state) {
    TGPGraphics g(&bitmap);
    g.Clear(0xFFFFFFFF);
    DrawPanelStatic(g);
  }
  ShutdownStaticGdiplus();
}
BENCHMARK(BM_PanelStaticSet)->Unit(benchmark::kMicrosecond);

// The layer keeps the last path-gradient picture it made; here every draw moves the panel by a pixel, so each
// one makes its picture anew (the first paint of a panel).
void BM_PanelStaticSetFirstPaint(benchmark::State& state) {
  StartStaticGdiplus();
  TGPBitmap bitmap(kW, kH, tidewell::gdiplus::PixelFormats::ARGB32);
  float shift = 0;
  for (auto _ : state) {
    TGPGraphics g(&bitmap);
    g.Clear(0xFFFFFFFF);
    DrawPanelStatic(g, shift);
    shift = 1 - shift;
  }
  ShutdownStaticGdiplus();
}
BENCHMARK(BM_PanelStaticSetFirstPaint)->Unit(benchmark::kMicrosecond);

void BM_PanelDirectQPainter(benchmark::State& state) {
  QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    DrawPanelDirect(p);
  }
}
BENCHMARK(BM_PanelDirectQPainter)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
