// Small pages that once stalled the viewer control, each loaded (LoadFromString), laid out and painted offscreen
// at 800 x 600, as a user would see them: a 7 KB table of 300 cells spanning 1,000 columns each (300,000
// columns), the same table over 1,000 one-cell rows (16 KB), a 420-byte page of five GIF pictures (data
// addresses) whose 7,000 x 7,000 screens hold one 1 x 1 frame each, and a 56-byte table of 10,000 specified
// columns with a cell spanning 65,534 rows. The iteration time is one load with its layout and paint;
// "peak_rss_MB" is the process's peak resident memory so far, so run one page at a time for its own figure:
//
//   build/release/bench/bench_htmlview_hostile_pages --benchmark_filter=ColspanCells$
//   build/release/bench/bench_htmlview_hostile_pages --benchmark_filter=ColspanCellsOverRows
//   build/release/bench/bench_htmlview_hostile_pages --benchmark_filter=GifScreens
//
// (/usr/bin/time -v on the same command lines gives the whole program's figures.)

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QImage>
#include <string>

#include "bench/support/htmlview_bench.h"
#include "htmlview/control/ui/doc_viewer.h"

using namespace tidewell::htmlview;

namespace {

std::u16string ColspanCellsPage() {
  std::u16string s = u"<table><tr>";
  for (int i = 0; i < 300; ++i) s += u"<td colspan=1000>x</td>";
  s += u"</tr></table>\n";
  return s;
}

// Five names for the same 35-byte GIF (a 7,000 x 7,000 screen, one 1 x 1 frame): the padding differs, so each
// is a picture of its own in the image cache.
std::u16string GifScreensPage() {
  std::u16string s;
  std::u16string pad = u"=";
  for (int i = 0; i < 5; ++i, pad += u"=")
    s += u"<img src=\"data:image/gif;base64,R0lGODlhWBtYG4AAAAAAAP///ywAAAAAAQABAAACAkQBADs" + pad + u"\">";
  return s;
}

// The table of ColspanCellsPage over 1,000 one-cell rows (16 KB).
std::u16string ColspanCellsOverRowsPage() {
  std::u16string s = u"<table><tr>";
  for (int i = 0; i < 300; ++i) s += u"<td colspan=1000>x</td>";
  for (int i = 0; i < 1000; ++i) s += u"<tr><td>y";
  s += u"</table>\n";
  return s;
}

// A table of 1,049 cells spanning 1,000 columns each (nearly all of the grid budget a page's tables share),
// then 700 ordinary tables of three cells, one spanning two columns, each laid out on its full grid (59 KB):
//   build/release/bench/bench_htmlview_hostile_pages --benchmark_filter=HostileThenOrdinaryTables
std::u16string HostileThenOrdinaryTablesPage() {
  std::u16string s = u"<table><tr>";
  for (int i = 0; i < 1049; ++i) s += u"<td colspan=1000>x</td>";
  s += u"</tr></table>\n";
  for (int i = 0; i < 700; ++i) s += u"<table><tr><td colspan=2>head<tr><td>a<td>b</table>\n";
  return s;
}

std::u16string ColSpecsRowSpanPage() {
  return u"<table><col span=10000><tr><td rowspan=65534>x</table>";
}

double PeakRssMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void LoadLayOutAndPaint(benchmark::State& state, const std::u16string& page) {
  TDocViewer v;
  v.SetBorderStyle(htNone);
  v.SetLoadCursor(crDefault);
  v.resize(800, 600);
  QImage target(800, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    v.LoadFromString(page);
    v.PaintPanel()->render(&target);
  }
  state.counters["page_bytes"] = static_cast<double>(page.size());
  state.counters["peak_rss_MB"] = PeakRssMegabytes();
}

void BM_ColspanCells(benchmark::State& state) { LoadLayOutAndPaint(state, ColspanCellsPage()); }
void BM_ColspanCellsOverRows(benchmark::State& state) {
  LoadLayOutAndPaint(state, ColspanCellsOverRowsPage());
}
void BM_GifScreens(benchmark::State& state) { LoadLayOutAndPaint(state, GifScreensPage()); }
void BM_ColSpecsRowSpan(benchmark::State& state) { LoadLayOutAndPaint(state, ColSpecsRowSpanPage()); }
void BM_HostileThenOrdinaryTables(benchmark::State& state) {
  LoadLayOutAndPaint(state, HostileThenOrdinaryTablesPage());
}

BENCHMARK(BM_ColspanCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColspanCellsOverRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifScreens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColSpecsRowSpan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileThenOrdinaryTables)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tidewell::bench::RunOffscreenHtmlViewBenchmarks(argc, argv);
}
