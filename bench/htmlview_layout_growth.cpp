// How the viewer's layout grows with the page, on the shapes that once grew faster than the page: one-pixel
// floated divs, one-pixel pictures floating left in one paragraph, one table row of many cells, one table row
// of cells spanning 1,000 columns each (counted by columns, at 10,000 and 100,000), tables nested inside
// each other, and rows under a wide row (counted by rows): one-cell rows under 300 cells spanning 1,000 columns
// each (at 1,000 rows a 16 KB page), and one-cell rows or rows of one cell spanning all columns under a row of
// 1,000 cells (at 1,000 rows about as many slots as a document's tables may fill with placeholders, past that
// the grid takes a cheaper form). Tables nest at most kMaxTableNesting (51) deep: the deeper table tags are ignored
// and their rows and cells join the innermost table (a browser stops nesting too: headless Chromium puts the
// elements past a tree depth of 512 beside each other, so about 128 tables nest). Each other shape at 1,000,
// 4,000 and 16,000 elements; each iteration builds the document, lays it out 800 px wide, lays it out again 600 px
// wide (a resize), paints the first screen into an image and frees it. The counters give the cost per element
// of the whole iteration and of each phase in the thread's processor time, so that the sizes can be compared:
// a linear layout keeps them flat.

#include <benchmark/benchmark.h>

#include <time.h>

#include <QImage>
#include <memory>
#include <string>

#include "bench/support/htmlview_bench.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/html_parser.h"
#include "platform/ui/painter_canvas.h"

using namespace tidewell::htmlview;

namespace {

constexpr int kWidth = 800, kHeight = 600;

std::u16string Floats(int n) {
  std::u16string s = u"<!DOCTYPE HTML><html><body>";
  for (int i = 0; i < n; ++i) s += u"<div style=\"float:left;width:1px;height:1px\"></div>";
  s += u"</body></html>";
  return s;
}

// The pictures are not found (no picture source answers): each keeps the size its attributes give.
std::u16string FloatingPictures(int n) {
  std::u16string s = u"<!DOCTYPE HTML><html><body><p>";
  for (int i = 0; i < n; ++i) s += u"<img src=\"p.gif\" width=1 height=1 align=left>";
  s += u"</p></body></html>";
  return s;
}

std::u16string CellsInOneRow(int n) {
  std::u16string s = u"<!DOCTYPE HTML><html><body><table><tr>";
  for (int i = 0; i < n; ++i) s += u"<td>" + tidewell::bench::Num16(i % 100) + u"</td>";
  s += u"</tr></table></body></html>";
  return s;
}

// n columns (a multiple of 1,000) made by cells of colspan=1000, as a 7 KB page makes 300,000 of them.
std::u16string WideColspanCells(int n) {
  std::u16string s = u"<!DOCTYPE HTML><html><body><table><tr>";
  for (int i = 0; i < n / 1000; ++i) s += u"<td colspan=1000>x</td>";
  s += u"</tr></table></body></html>";
  return s;
}

// n one-cell rows under the wide row of WideColspanCells(300000).
std::u16string NarrowRowsUnderWideRow(int n) {
  std::u16string s = u"<!DOCTYPE HTML><html><body><table><tr>";
  for (int i = 0; i < 300; ++i) s += u"<td colspan=1000>x</td>";
  for (int i = 0; i < n; ++i) s += u"<tr><td>y";
  s += u"</table></body></html>";
  return s;
}

// n rows under a row of 1,000 cells, each row one cell (`cell` "<td>") or one cell spanning all columns.
std::u16string RowsUnderSplitColumns(int n, const std::u16string& cell) {
  std::u16string s = u"<!DOCTYPE HTML><html><body><table><tr>";
  for (int i = 0; i < 1000; ++i) s += u"<td>" + tidewell::bench::Num16(i % 100) + u"</td>";
  for (int i = 0; i < n; ++i) s += u"<tr>" + cell + u"y</td></tr>";
  s += u"</table></body></html>";
  return s;
}

std::u16string NestedTables(int n) {
  std::u16string s = u"<!DOCTYPE HTML><html><body>";
  for (int i = 0; i < n; ++i) s += u"<table><tr><td>";
  s += u"innermost";
  for (int i = 0; i < n; ++i) s += u"</td></tr></table>";
  s += u"</body></html>";
  return s;
}

// The processor time of this thread in microseconds: the layout's own cost, whatever else the machine runs.
double ThreadMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void BuildAndLayOut(benchmark::State& state, const std::u16string& page) {
  const int n = static_cast<int>(state.range(0));
  double layout = 0, relayout = 0, paint = 0;
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    auto doc = std::make_unique<ThtDocument>();
    doc->SetFonts(u"Arial", u"Courier New", 12, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 8, 8);
    auto buffer = TBuffer::CreateFromText(page, 1252, u"page.htm");
    THtmlParser parser(*buffer);
    parser.ParseHtml(*doc);
    const double t0 = ThreadMicroseconds();
    int sw = 0, curs = 0;
    benchmark::DoNotOptimize(doc->DoLogic(nullptr, 0, kWidth, kHeight, 0, sw, curs));
    const double t1 = ThreadMicroseconds();
    benchmark::DoNotOptimize(doc->DoLogic(nullptr, 0, kWidth - 200, kHeight, 0, sw, curs));
    const double t2 = ThreadMicroseconds();
    {
      tidewell::QPainterCanvas canvas(&target);
      doc->Draw(&canvas, {0, 0, kWidth, kHeight}, 100000, 0, 0, 0, 0);
    }
    const double t3 = ThreadMicroseconds();
    layout += t1 - t0;
    relayout += t2 - t1;
    paint += t3 - t2;
  }
  state.counters["us_per_element"] = tidewell::bench::MicrosecondsPer(n);
  const double per = 1.0 / (static_cast<double>(state.iterations()) * n);
  state.counters["layout_us_per_element"] = layout * per;
  state.counters["relayout_us_per_element"] = relayout * per;
  state.counters["paint_us_per_element"] = paint * per;
}

void BM_Floats(benchmark::State& state) { BuildAndLayOut(state, Floats(static_cast<int>(state.range(0)))); }
void BM_FloatingPictures(benchmark::State& state) {
  BuildAndLayOut(state, FloatingPictures(static_cast<int>(state.range(0))));
}
void BM_CellsInOneRow(benchmark::State& state) {
  BuildAndLayOut(state, CellsInOneRow(static_cast<int>(state.range(0))));
}
void BM_WideColspanCells(benchmark::State& state) {
  BuildAndLayOut(state, WideColspanCells(static_cast<int>(state.range(0))));
}
void BM_NarrowRowsUnderWideRow(benchmark::State& state) {
  BuildAndLayOut(state, NarrowRowsUnderWideRow(static_cast<int>(state.range(0))));
}
void BM_ShortRowsUnderSplitColumns(benchmark::State& state) {
  BuildAndLayOut(state, RowsUnderSplitColumns(static_cast<int>(state.range(0)), u"<td>"));
}
void BM_SpanningRowsUnderSplitColumns(benchmark::State& state) {
  BuildAndLayOut(state, RowsUnderSplitColumns(static_cast<int>(state.range(0)), u"<td colspan=1000>"));
}
void BM_NestedTables(benchmark::State& state) {
  BuildAndLayOut(state, NestedTables(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_Floats)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatingPictures)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellsInOneRow)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideColspanCells)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NarrowRowsUnderWideRow)->Arg(100)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShortRowsUnderSplitColumns)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpanningRowsUnderSplitColumns)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedTables)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tidewell::bench::RunOffscreenHtmlViewBenchmarks(argc, argv);
}
