// Table layout of the viewer's document engine: the message-information pages (as the message layer writes
// them, from the viewer's test data), a two-column table of text of 1,000 and 10,000 rows (reported per row, so
// that the two sizes can be compared) beside Qt's QTextDocument (setHtml and layout) on the same table, and 51
// nested tables. Each run builds the document, lays it out 520 px wide and frees it; the pages are also painted.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextDocument>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/htmlview_bench.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/html_parser.h"
#include "platform/ui/painter_canvas.h"

using namespace tidewell::htmlview;
using tidewell::QPainterCanvas;

namespace {

constexpr int kWidth = 520, kHeight = 600;

std::u16string RowsTable(int rows) {
  std::u16string s = u"<!DOCTYPE HTML><html><body><table>";
  for (int i = 0; i < rows; ++i)
    s += u"<tr><td>Caption " + tidewell::bench::Num16(i) + u":</td><td>value " + tidewell::bench::Num16(i * 37 % 1000) + u" with a few words</td></tr>";
  s += u"</table></body></html>";
  return s;
}

std::u16string NestedTables(int depth) {
  std::u16string s = u"<!DOCTYPE HTML><html><body>";
  for (int i = 0; i < depth; ++i) s += u"<table><tr><td>level " + tidewell::bench::Num16(i) + u"</td><td>";
  s += u"innermost";
  for (int i = 0; i < depth; ++i) s += u"</td></tr></table>";
  s += u"</body></html>";
  return s;
}

std::unique_ptr<ThtDocument> Build(TBuffer& buffer) {
  auto doc = std::make_unique<ThtDocument>();
  doc->SetFonts(u"Arial", u"Courier New", 12, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 8, 8);
  THtmlParser parser(buffer);
  parser.ParseHtml(*doc);
  return doc;
}

int Layout(ThtDocument& doc) {
  int sw = 0, curs = 0;
  return doc.DoLogic(nullptr, 0, kWidth, kHeight, 0, sw, curs);
}

void BM_OursInfoPages(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> pages;
  for (const char* name : {"info_129029", "info_126996", "info_127489", "info_nmea0183", "info_device"}) {
    std::ifstream in(std::string(TW_SOURCE_ROOT) + "/htmlview/tests/data/" + name + ".htm", std::ios::binary);
    pages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state)
    for (const auto& bytes : pages) {
      auto buffer = TBuffer::CreateFromStream(bytes, u"page");
      auto doc = Build(*buffer);
      benchmark::DoNotOptimize(Layout(*doc));
      QPainterCanvas canvas(&target);
      doc->Draw(&canvas, {0, 0, kWidth, kHeight}, 100000, 0, 0, 0, 0);
    }
  state.counters["pages"] = static_cast<double>(pages.size());
}

void PerRow(benchmark::State& state, int rows) {
  state.counters["us_per_row"] = tidewell::bench::MicrosecondsPer(rows);
}

void BM_OursRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::u16string page = RowsTable(rows);
  for (auto _ : state) {
    auto buffer = TBuffer::CreateFromText(page, 1252, u"page.htm");
    auto doc = Build(*buffer);
    benchmark::DoNotOptimize(Layout(*doc));
  }
  PerRow(state, rows);
}

// The same work split into its phases, each timed on its own so that the one that grows with the table shows:
// building the tree from the page, the first layout, a second layout (a resize) and freeing the document; and
// the heap a laid-out document holds per row (the page text and its buffer included).
void BM_OursRowsPhases(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int rows = static_cast<int>(state.range(0));
  const std::u16string page = RowsTable(rows);
  double load = 0, layout = 0, relayout = 0, release = 0, heap = 0;
  auto us = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
  };
  for (auto _ : state) {
    const size_t heapBefore = mallinfo2().uordblks;
    const auto t0 = Clock::now();
    auto buffer = TBuffer::CreateFromText(page, 1252, u"page.htm");
    auto doc = Build(*buffer);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(Layout(*doc));
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(Layout(*doc));
    const auto t3 = Clock::now();
    heap += static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heapBefore);
    doc.reset();
    buffer.reset();
    const auto t4 = Clock::now();
    load += us(t0, t1), layout += us(t1, t2), relayout += us(t2, t3), release += us(t3, t4);
  }
  const double n = static_cast<double>(state.iterations()) * rows;
  state.counters["load_us_per_row"] = load / n;
  state.counters["layout_us_per_row"] = layout / n;
  state.counters["relayout_us_per_row"] = relayout / n;
  state.counters["free_us_per_row"] = release / n;
  state.counters["heap_bytes_per_row"] = heap / n;
}

void BM_QTextDocumentRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const QString html = QString::fromStdU16String(RowsTable(rows));
  for (auto _ : state) {
    QTextDocument doc;
    doc.setHtml(html);
    doc.setTextWidth(kWidth);
    benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
  }
  PerRow(state, rows);
}

// The layout alone, of a document built once (a resize of the window).
void BM_OursRowsRelayout(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  auto buffer = TBuffer::CreateFromText(RowsTable(rows), 1252, u"page.htm");
  auto doc = Build(*buffer);
  for (auto _ : state) benchmark::DoNotOptimize(Layout(*doc));
  PerRow(state, rows);
}

void BM_OursNestedTables(benchmark::State& state) {
  const std::u16string page = NestedTables(51);
  for (auto _ : state) {
    auto buffer = TBuffer::CreateFromText(page, 1252, u"page.htm");
    auto doc = Build(*buffer);
    benchmark::DoNotOptimize(Layout(*doc));
  }
}

BENCHMARK(BM_OursInfoPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTextDocumentRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursRowsRelayout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursRowsPhases)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursNestedTables)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tidewell::bench::RunOffscreenHtmlViewBenchmarks(argc, argv);
}
