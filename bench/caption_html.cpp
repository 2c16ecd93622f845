// The caption renderer: a 2,000-character caption with 40 tags (bold, colours, anchors, a list) laid out and
// drawn into 600 pixels, µs per call; next to QTextLayout laying out and drawing the same text without markup:
//   build/release/bench/bench_caption_html
// Target: at most three times the QTextLayout time.

#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <cstdlib>

#include "graphics/gdiplus/static_gdiplus.h"
#include "graphics/graphics_init.h"
#include "graphics/markup/html_markup.h"
#include "graphics/markup/ui/gdip_html.h"

namespace {

using namespace tidewell;
using namespace tidewell::static_gdiplus;

constexpr int kWidth = 600, kHeight = 800;

// Builds the same markup on each call, so BM_GDIPDrawHTML and BM_QTextLayoutPlain work on the same
// words. The loop tests the length before it adds text, so it ends slightly above 1800 characters,
// markup included, and the list then comes on top.
std::string Caption() {
  const char* words[] = {"vessel", "heading", "wind", "depth", "engine", "battery", "course", "speed"};
  std::string s;
  int tags = 0, w = 0;
  while (s.size() < 1800) {
    // w grows by one on each pass, so this holds once in every twelve words, first after the third
    // word.
    if (w % 12 == 3 && tags < 32) {
      switch (tags % 4) {
        case 0:
          s += "<b>bold words</b> ";
          break;
        case 1:
          s += "<font color=\"clNavy\">blue text</font> ";
          break;
        case 2:
          s += "<a href=\"target\">a link</a> ";
          break;
        case 3:
          s += "<i>slanted</i> ";
          break;
      }
      // A snippet counts as two tags, the opening and the closing one, so the limit of 32 is
      // reached after 16 snippets.
      tags += 2;
    }
    s += words[w++ % 8];
    s += ' ';
  }
  s += "<UL><LI>first item</LI><LI>second item</LI><LI>third item</LI><LI>fourth item</LI></UL>";
  return s;
}

// Drops the tags together with both brackets: '<' sets the flag before the append is tested, and
// '>' clears it only afterwards. "<b>bold words</b> x" gives "bold words x". Nothing replaces a
// tag, so the list items run together.
std::string Plain(const std::string& markup) {
  std::string out;
  bool inTag = false;
  for (char c : markup) {
    if (c == '<') inTag = true;
    if (!inTag) out += c;
    if (c == '>') inTag = false;
  }
  return out;
}

void BM_GDIPDrawHTML(benchmark::State& state) {
  InitGraphicsLibrary();
  StartStaticGdiplus();
  TGPBitmap bitmap(kWidth, kHeight, gdiplus::PixelFormats::ARGB32);
  TGDIPHTMLArgs args;
  args.Font.Name = "Segoe UI";
  args.Font.Size = 9;
  args.Font.Color = 0;
  args.Text = Caption();
  args.Rect = CanvasRect{0, 0, kWidth, kHeight};
  TGDIPHTMLResults res;
  for (auto _ : state) {
    // The new graphics object and the white clear are timed, as the painter and fillRect are in
    // the Qt benchmark, so both carry similar overhead.
    TGPGraphics g(&bitmap);
    g.Clear(0xFFFFFFFF);
    benchmark::DoNotOptimize(GDIPDrawHTML(&g, args, res));
  }
  state.counters["chars"] = static_cast<double>(args.Text.size());
  // TW_KEEP_PICTURES=dir keeps the drawn caption, for looking at it.
  if (const char* dir = std::getenv("TW_KEEP_PICTURES")) {
    // Drawn once more after the timing loop, so keeping the picture does not change the result.
    TGPGraphics g(&bitmap);
    g.Clear(0xFFFFFFFF);
    GDIPDrawHTML(&g, args, res);
    CLSID png;
    if (GetEncoderClsid(0, png)) bitmap.Save(std::string(dir) + "/caption_html.png", png);
  }
  ShutdownStaticGdiplus();
  FinalizeGraphicsLibrary();
}
BENCHMARK(BM_GDIPDrawHTML)->Unit(benchmark::kMicrosecond);

void BM_QTextLayoutPlain(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const QString text = QString::fromStdString(Plain(Caption()));
  QFont font("DejaVu Sans");
  font.setPointSizeF(9);
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    // Made anew on each pass; a layout kept between passes would leave only the drawing to be
    // timed.
    QTextLayout layout(text, font, &image);
    layout.beginLayout();
    qreal y = 0;
    while (true) {
      QTextLine line = layout.createLine();
      // createLine gives an invalid line once the text is used up, which is the only way out of
      // this loop.
      if (!line.isValid()) break;
      line.setLineWidth(kWidth);
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout.endLayout();
    layout.draw(&p, QPointF(0, 0));
  }
}
BENCHMARK(BM_QTextLayoutPlain)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, whose constructor picks the platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
