// The viewer's document engine on pages of blocks (paragraphs, lists and headings) of 100 KB and 1 MB: parse,
// layout 800 px wide and paint the first 800 x 600 into an image, beside Qt's QTextDocument (setHtml, layout,
// drawContents into an image of the same size) on the same page. Reported per KB of UTF-16 page, so that the
// two sizes and the two engines can be compared.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/support/htmlview_bench.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/html_parser.h"
#include "platform/ui/painter_canvas.h"

using namespace tidewell::htmlview;
using tidewell::QPainterCanvas;

namespace {

constexpr int kWidth = 800, kHeight = 600;

// About `kb` kilobytes of UTF-16 page: sections of a heading, paragraphs with some inline markup, a bulleted
// and a numbered list; with `links`, every list item is a link.
std::u16string BlocksPage(int kb, bool links = false) {
  std::u16string s = u"<!DOCTYPE HTML><html><head><style>h2{color:#204080} .n{font-weight:bold}</style></head><body>";
  int i = 0;
  while (static_cast<int>(s.size()) * 2 < kb * 1024) {
    s += u"<h2>Section " + tidewell::bench::Num16(i) + u"</h2>";
    for (int p = 0; p < 3; ++p)
      s += u"<p>Paragraph " + tidewell::bench::Num16(p) + u" of section " + tidewell::bench::Num16(i) +
           u": the quick brown fox jumps over the <b>lazy</b> dog, again and <i>again</i>, until the line breaks "
           u"somewhere near the right edge of the page.</p>";
    if (!links) {
      s += u"<ul><li>first item<li>second item with <span class=n>more</span> text<li>third</ul>";
      s += u"<ol><li>one<li>two<li>three</ol>";
    } else {
      const std::u16string to = u"<a href=\"#s" + tidewell::bench::Num16(i) + u"\">";
      s += u"<ul><li>" + to + u"first item</a><li>" + to + u"second item</a><li>" + to + u"third</a></ul>";
      s += u"<ol><li>" + to + u"one</a><li>" + to + u"two</a><li>" + to + u"three</a></ol>";
    }
    ++i;
  }
  s += u"</body></html>";
  return s;
}

void LoadLayoutPaint(const std::u16string& page, QImage& target) {
  ThtDocument doc;
  doc.SetFonts(u"Arial", u"Courier New", 12, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 8, 8);
  auto buffer = TBuffer::CreateFromText(page, 1252, u"page.htm");
  THtmlParser parser(*buffer);
  parser.ParseHtml(doc);
  int sw = 0, curs = 0;
  benchmark::DoNotOptimize(doc.DoLogic(nullptr, 0, kWidth, kHeight, 0, sw, curs));
  QPainterCanvas canvas(&target);
  doc.Draw(&canvas, {0, 0, kWidth, kHeight}, 100000, 0, 0, 0, 0);
}

// The same work split into its phases, each timed on its own so that the one that grows with the page shows:
// building the tree from the page, layout, painting, and freeing the document. The second argument makes
// every list item a link (a page of links).
void BM_OursBlocksPhases(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int kb = static_cast<int>(state.range(0));
  const std::u16string page = BlocksPage(kb, state.range(1) != 0);
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  double load = 0, layout = 0, paint = 0, release = 0;
  auto us = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
  };
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto doc = std::make_unique<ThtDocument>();
    doc->SetFonts(u"Arial", u"Courier New", 12, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 8, 8);
    auto buffer = TBuffer::CreateFromText(page, 1252, u"page.htm");
    THtmlParser parser(*buffer);
    parser.ParseHtml(*doc);
    const auto t1 = Clock::now();
    int sw = 0, curs = 0;
    benchmark::DoNotOptimize(doc->DoLogic(nullptr, 0, kWidth, kHeight, 0, sw, curs));
    const auto t2 = Clock::now();
    {
      QPainterCanvas canvas(&target);
      doc->Draw(&canvas, {0, 0, kWidth, kHeight}, 100000, 0, 0, 0, 0);
    }
    const auto t3 = Clock::now();
    doc.reset();
    const auto t4 = Clock::now();
    load += us(t0, t1), layout += us(t1, t2), paint += us(t2, t3), release += us(t3, t4);
  }
  const double n = static_cast<double>(state.iterations()) * kb;
  state.counters["load_us_per_KB"] = load / n;
  state.counters["layout_us_per_KB"] = layout / n;
  state.counters["paint_us_per_KB"] = paint / n;
  state.counters["free_us_per_KB"] = release / n;
}

void PerKB(benchmark::State& state, int kb) {
  state.counters["us_per_KB"] = tidewell::bench::MicrosecondsPer(kb);
}

void BM_OursBlocks(benchmark::State& state) {
  const int kb = static_cast<int>(state.range(0));
  const std::u16string page = BlocksPage(kb);
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) LoadLayoutPaint(page, target);
  PerKB(state, kb);
}

void BM_QTextDocumentBlocks(benchmark::State& state) {
  const int kb = static_cast<int>(state.range(0));
  const QString html = QString::fromStdU16String(BlocksPage(kb));
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QTextDocument doc;
    doc.setHtml(html);
    doc.setTextWidth(kWidth);
    benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
    QPainter p(&target);
    doc.drawContents(&p, QRectF(0, 0, kWidth, kHeight));
  }
  PerKB(state, kb);
}

BENCHMARK(BM_OursBlocks)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTextDocumentBlocks)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursBlocksPhases)->ArgsProduct({{100, 1024}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tidewell::bench::RunOffscreenHtmlViewBenchmarks(argc, argv);
}
