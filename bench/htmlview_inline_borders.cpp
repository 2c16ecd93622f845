// Pages of many bordered elements: 1,000 and 4,000 paragraphs, each with one <span> that has a border, or each
// a <div> with a border of its own, beside the same pages without borders. Two things a reader does with such
// a page: paging through it in a viewer (a fresh layout, then every screen painted from the top to the end, as
// after a resize) and printing it to paged pictures (MakePagedMetaFiles). The counters give the cost and the
// picture bytes per paragraph, so that the two sizes can be compared (a cost that grows with the page keeps
// them flat), and the bordered page can be set beside the plain one of the same size.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPicture>
#include <map>
#include <memory>
#include <utility>

#include "bench/support/htmlview_bench.h"
#include "htmlview/control/ui/doc_viewer.h"
#include "htmlview/control/ui/print_engine.h"

using namespace tidewell::htmlview;
using tidewell::bench::Num16;

namespace {

constexpr int kWidth = 800, kHeight = 600;

// What the paragraphs' borders are on.
enum TBorders { bdNone, bdSpans, bdBlocks };

std::u16string Paragraphs(int n, TBorders borders) {
  const std::u16string span = borders == bdSpans ? u"<span style=\"border:1px solid #0000ff;padding:1px\">" : u"<span>";
  const std::u16string p = borders == bdBlocks ? u"<div style=\"border:1px solid #0000ff;margin:4px 0\">" : u"<p>";
  const std::u16string endP = borders == bdBlocks ? u"</div>" : u"</p>";
  std::u16string s = u"<!DOCTYPE HTML><html><body>";
  for (int i = 0; i < n; ++i)
    s += p + u"Paragraph " + Num16(i) + u": the quick brown fox jumps over the lazy dog, " + span + u"word " +
         Num16(i) + u"</span> and the line goes on until it breaks near the right edge of the page." + endP;
  return s + u"</body></html>";
}

struct Page {
  TDocViewer viewer;
  explicit Page(const std::u16string& html) {
    viewer.SetBorderStyle(htNone);
    viewer.resize(kWidth, kHeight);
    viewer.LoadFromString(html);
  }
};

// One loaded viewer for each page, made on first use and gone before the application.
std::map<std::pair<int, int>, std::unique_ptr<Page>> thePages;
Page& PageOf(int n, int borders) {
  auto& p = thePages[{n, borders}];
  if (!p) p = std::make_unique<Page>(Paragraphs(n, static_cast<TBorders>(borders)));
  return *p;
}

void BM_PageThrough(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Page& page = PageOf(n, static_cast<int>(state.range(1)));
  TDocViewer& v = page.viewer;
  QImage screen(v.PaintPanel()->size(), QImage::Format_RGB32);
  int screens = 0;
  for (auto _ : state) {
    v.Relayout();
    screens = 0;
    const int step = v.PaintPanel()->height();
    for (int y = 0;; y += step) {
      v.SetVScrollBarPosition(y);
      v.PaintPanel()->render(&screen);
      ++screens;
      if (y >= v.VScrollBarRange()) break;
    }
  }
  state.counters["screens"] = screens;
  state.counters["us_per_paragraph"] = tidewell::bench::MicrosecondsPer(n);
}

void BM_PagedPictures(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Page& page = PageOf(n, static_cast<int>(state.range(1)));
  TViewerPrinting& printing = page.viewer.Printing();
  size_t pages = 0;
  double bytes = 0;
  for (auto _ : state) {
    auto pictures = printing.MakePagedMetaFiles(kWidth, 1000);
    state.PauseTiming();
    pages = pictures.size();
    bytes = 0;
    for (const auto& p : pictures) bytes += p->size();
    state.ResumeTiming();
    benchmark::DoNotOptimize(pictures);
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["us_per_paragraph"] = tidewell::bench::MicrosecondsPer(n);
  state.counters["picture_bytes_per_paragraph"] = bytes / n;
}

// range(0): paragraphs; range(1): 0 plain, 1 a bordered span in each, 2 each paragraph a bordered block.
BENCHMARK(BM_PageThrough)->ArgsProduct({{1000, 4000}, {bdNone, bdSpans, bdBlocks}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagedPictures)->ArgsProduct({{1000, 4000}, {bdNone, bdSpans, bdBlocks}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tidewell::bench::RunOffscreenHtmlViewBenchmarks(
      argc, argv, [] { InitDocViewer(); }, [] { thePages.clear(); });
}
