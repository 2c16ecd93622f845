// How the viewer's layout grows with the page, on the three shapes that once grew faster than the page:
// one-pixel floated divs, one table row of many cells, and tables nested inside each other (the parser stops
// nesting at kMaxTableNesting; the deeper table tags are ignored and their rows and cells join the innermost
// table). Each shape at 1,000, 4,000 and 16,000 elements; each iteration builds the document, lays it out
// 800 px wide and frees it. The counters give the cost per element of the whole iteration and of the layout
// alone, so that the sizes can be compared: a linear layout keeps them flat.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/support/htmlview_bench.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/html_parser.h"

using namespace tidewell::htmlview;

namespace {

constexpr int kWidth = 800, kHeight = 600;

std::u16string Floats(int n) {
  std::u16string s = u"<!DOCTYPE HTML><html><body>";
  for (int i = 0; i < n; ++i) s += u"<div style=\"float:left;width:1px;height:1px\"></div>";
  s += u"</body></html>";
  return s;
}

std::u16string CellsInOneRow(int n) {
  std::u16string s = u"<!DOCTYPE HTML><html><body><table><tr>";
  for (int i = 0; i < n; ++i) s += u"<td>" + tidewell::bench::Num16(i % 100) + u"</td>";
  s += u"</tr></table></body></html>";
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

void BuildAndLayOut(benchmark::State& state, const std::u16string& page) {
  using Clock = std::chrono::steady_clock;
  const int n = static_cast<int>(state.range(0));
  double layout = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<ThtDocument>();
    doc->SetFonts(u"Arial", u"Courier New", 12, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 8, 8);
    auto buffer = TBuffer::CreateFromText(page, 1252, u"page.htm");
    THtmlParser parser(*buffer);
    parser.ParseHtml(*doc);
    const auto t0 = Clock::now();
    int sw = 0, curs = 0;
    benchmark::DoNotOptimize(doc->DoLogic(nullptr, 0, kWidth, kHeight, 0, sw, curs));
    layout += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  }
  state.counters["us_per_element"] = tidewell::bench::MicrosecondsPer(n);
  state.counters["layout_us_per_element"] = layout / (static_cast<double>(state.iterations()) * n);
}

void BM_Floats(benchmark::State& state) { BuildAndLayOut(state, Floats(static_cast<int>(state.range(0)))); }
void BM_CellsInOneRow(benchmark::State& state) {
  BuildAndLayOut(state, CellsInOneRow(static_cast<int>(state.range(0))));
}
void BM_NestedTables(benchmark::State& state) {
  BuildAndLayOut(state, NestedTables(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_Floats)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellsInOneRow)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedTables)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tidewell::bench::RunOffscreenHtmlViewBenchmarks(argc, argv);
}
