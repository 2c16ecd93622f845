// The gradient fill as the message box paints its panel (651 x 338, rounding 10, shadow 10, split gradient,
// border), and a fill with a 256 x 256 PNG foreground picture, µs per Fill; next to the same drawings done
// directly with QPainter (the picture drawn from an already decoded QImage):
//   build/release/bench/bench_gradient_fill
// Target: at most three times the direct time.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <sstream>

#include "graphics/fill/gdip_fill.h"
#include "graphics/fill/ui/gdip_fill_paint.h"
#include "graphics/gdiplus/static_gdiplus.h"
#include "graphics/graphics_init.h"

namespace {

using namespace tidewell;
using namespace tidewell::static_gdiplus;

// Times the fill and its QPainter counterpart on one canvas size, so the two figures can be
// divided. The fill benchmarks bracket their work with library start-up and finalization,
// configure one fill, then paint it repeatedly through a fresh graphics object. The direct ones
// share one drawing routine whose colours and insets repeat the fill's settings by hand, so a
// change to either side must be carried to the other. Picture, PNG bytes and fill are prepared
// before the timed loop.
constexpr int kW = 651, kH = 338;

// A PNG picture decoded from its bytes at every draw, as the fill's pictures are.
class TPngPicture : public TPersistent, public IGDIPFillPicture {
 public:
  // Holds the encoded bytes only; the size reported below is fixed at 256 x 256 and must match the
  // image MakePicture builds.
  explicit TPngPicture(std::string png) : FPng(std::move(png)) {}
  TPersistent* Object() override { return this; }
  bool Empty() const override { return FPng.empty(); }
  int PixelWidth() const override { return 256; }
  int PixelHeight() const override { return 256; }
  void AssignPicture(const IGDIPFillPicture&) override {}
  void SetOnPictureChange(std::function<void()>) override {}
  void GDIPDraw(TGPGraphics* g, const TGPRectF& R) override {
    // The stream and bitmap are built inside the call, so decoding is part of each timed draw. The
    // stream is declared first and therefore outlives the bitmap made from it.
    std::stringstream s(FPng);
    TGPBitmap bitmap(&s);
    g->DrawImage(&bitmap, R);
  }
  void GDIPFillTiled(TGPGraphics*, TGPGraphicsPath*, const TGPRectF&) override {}
  void SavePictureToStream(std::ostream& s) const override { s << FPng; }
  void LoadPictureFromStream(std::istream&) override {}

 private:
  std::string FPng;
};

QImage MakePicture() {
  QImage image(256, 256, QImage::Format_ARGB32);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) image.setPixel(x, y, qRgba(x, y, 128, 255));
  return image;
}

std::string PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The length is passed explicitly because PNG data contains zero bytes, at which a plain C
  // string would end.
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Colours here carry red in the lowest byte, the reverse of QColor's argument order: border
// 0x8C6E5A is QColor(0x5A, 0x6E, 0x8C) in DrawDirect.
void SetUpMessageBoxFill(TGDIPFill& f) {
  f.SetColor(0xFCF4EE);
  f.SetColorTo(0xF2DBC9);
  f.SetColorMirror(0xF2DBC9);
  f.SetColorMirrorTo(0xE8C4A8);
  f.SetGradientMirrorType(gtVertical);
  f.SetBorderColor(0x8C6E5A);
  f.SetRounding(10);
  f.SetShadowOffset(10);
  f.SetShadowColor(0x404040);
}

void BM_FillMessageBox(benchmark::State& state) {
  InitGraphicsLibrary();
  TGPBitmap bitmap(kW, kH, gdiplus::PixelFormats::ARGB32);
  TGDIPFill fill;
  SetUpMessageBoxFill(fill);
  for (auto _ : state) {
    TGPGraphics g(&bitmap);
    g.SetSmoothingMode(SmoothingMode::AntiAlias);
    g.Clear(0xFFFFFFFF);
    fill.Fill(&g, TGPRectF{0, 0, kW - 1, kH - 1});
  }
  FinalizeGraphicsLibrary();
}
BENCHMARK(BM_FillMessageBox)->Unit(benchmark::kMicrosecond);

void BM_FillWithPicture(benchmark::State& state) {
  InitGraphicsLibrary();
  SetGDIPFillPictureFactory([] { return std::make_unique<TPngPicture>(""); });
  TGPBitmap bitmap(kW, kH, gdiplus::PixelFormats::ARGB32);
  TGDIPFill fill;
  SetUpMessageBoxFill(fill);
  fill.SetPicture(TPngPicture(PngBytes(MakePicture())));
  for (auto _ : state) {
    TGPGraphics g(&bitmap);
    g.SetSmoothingMode(SmoothingMode::AntiAlias);
    g.Clear(0xFFFFFFFF);
    fill.Fill(&g, TGPRectF{0, 0, kW - 1, kH - 1});
  }
  // The factory is set outside any object, so it is cleared here to keep it from staying installed
  // after this benchmark.
  SetGDIPFillPictureFactory(nullptr);
  FinalizeGraphicsLibrary();
}
BENCHMARK(BM_FillWithPicture)->Unit(benchmark::kMicrosecond);

// The same picture straight with QPainter: soft shadow, two gradient halves in the rounded outline, border.
void DrawDirect(QPainter& p, const QImage* picture) {
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shadow;
  shadow.addRoundedRect(QRectF(0, 0, kW - 1, kH - 1), 10, 10);
  // Centre (325.5, 169), radius 325.5: the shade stays solid to about 293 px, then fades out
  // towards the left and right ends.
  QRadialGradient shade(QPointF(kW / 2.0, kH / 2.0), kW / 2.0);
  shade.setColorAt(0, QColor(0x40, 0x40, 0x40, 180));
  shade.setColorAt(0.9, QColor(0x40, 0x40, 0x40, 180));
  shade.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillPath(shadow, shade);
  QPainterPath body;
  // The body leaves 10 px at the right and bottom for the shadow: 651 - 11 = 640 wide, 338 - 11 =
  // 327 high.
  body.addRoundedRect(QRectF(0, 0, kW - 11, kH - 11), 10, 10);
  p.save();
  p.setClipPath(body);
  const double mid = (kH - 11) / 2.0;
  QLinearGradient top(0, -1, 0, mid + 1);
  top.setColorAt(0, QColor(0xEE, 0xF4, 0xFC));
  top.setColorAt(1, QColor(0xC9, 0xDB, 0xF2));
  // With mid = 163.5 the upper half ends at 164.5 and the lower starts at 162.5, so they overlap
  // by 2 px and leave no seam.
  p.fillRect(QRectF(0, 0, kW - 11, mid + 1), top);
  QLinearGradient bottom(0, mid - 2, 0, kH - 10);
  bottom.setColorAt(0, QColor(0xC9, 0xDB, 0xF2));
  bottom.setColorAt(1, QColor(0xA8, 0xC4, 0xE8));
  p.fillRect(QRectF(0, mid - 1, kW - 11, mid + 1), bottom);
  // Drops the clip before the border is stroked; otherwise the outer half of the line would be cut
  // off.
  p.restore();
  p.setPen(QPen(QColor(0x5A, 0x6E, 0x8C), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(body);
  if (picture != nullptr) p.drawImage(QRectF(0, 0, 256, 256), *picture);
}

void BM_DirectMessageBox(benchmark::State& state) {
  QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    DrawDirect(p, nullptr);
  }
}
BENCHMARK(BM_DirectMessageBox)->Unit(benchmark::kMicrosecond);

void BM_DirectWithPicture(benchmark::State& state) {
  QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
  const QImage picture = MakePicture();
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    DrawDirect(p, &picture);
  }
}
BENCHMARK(BM_DirectWithPicture)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the application object, which picks its platform plugin while being constructed;
  // offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
