// The HTML viewer's style work: the information page's sheet read by the CSS parser plus the cascade of its
// elements (about 300: rows of caption and value cells, some of classes "b topic"), and a 5,000-element page
// with a 200-rule sheet (element, class, id and contextual rules). Reported in microseconds per element; the
// information page's whole style work should stay under a millisecond. "measured" counts the faces the font
// cache measured in one load (each distinct face, size and style once). BM_MediaAndChain reads media queries of
// long "and" chains.
//
//   build/release/bench/bench_htmlview_css

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "htmlview/css/css_parser.h"
#include "htmlview/htmlview_library.h"
#include "htmlview/tests/fake_font_provider.h"
#include "htmlview/tests/style_doc.h"

namespace tidewell::htmlview {
namespace {

// One load: a fresh style list with the defaults, the sheet, then every element pushed, combined, its font
// read, and popped again as the builder does.
void InfoPageLoad(int rows, int& elements, int& measured) {
  GlobalFontCache().Clear();
  const int before = GlobalFontCache().Measurements();
  test::StyleDoc doc;
  doc.Sheet(test::kDevicePageSheet);
  doc.Push(u"html");
  doc.Push(u"body").Font();
  doc.Push(u"h2").Font();
  doc.Pop();
  doc.Push(u"table");
  doc.Push(u"tbody");
  elements = 5;
  for (int r = 0; r < rows; ++r) {
    doc.Push(u"tr");
    if (r % 10 == 0) {
      doc.Push(u"td", u"b topic").Font();
      doc.Pop();
      elements += 2;
    } else {
      doc.Push(u"td", u"b").Font();
      doc.Pop();
      doc.Push(u"td").Font();
      doc.Pop();
      doc.Push(u"td", u"hex rt").Font();
      doc.Pop();
      elements += 4;
    }
    doc.Pop();
  }
  measured = GlobalFontCache().Measurements() - before;
}

void BM_InfoPageStyle(benchmark::State& state) {
  InitHtmlView();
  test::FakeFontProvider provider;
  SetFontProvider(&provider);
  int elements = 0, measured = 0;
  for (auto _ : state) InfoPageLoad(75, elements, measured);
  state.counters["elements"] = elements;
  state.counters["measured"] = measured;  // provider calls (a face of a non-default set is read twice)
  state.counters["fonts"] = GlobalFontCache().CachedFonts();
  state.counters["per_element"] = benchmark::Counter(
      static_cast<double>(elements), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
  SetFontProvider(nullptr);
}
BENCHMARK(BM_InfoPageStyle)->Unit(benchmark::kMicrosecond);

std::u16string BigSheet() {
  std::string css;
  for (int i = 0; i < 50; ++i) {
    const std::string n = std::to_string(i);
    css += ".c" + n + " { color: #" + std::to_string(100000 + i) + "; margin-left: " + n + "px }\n";
    css += "div.c" + n + " p { padding-left: " + n + "px }\n";
    css += "#id" + n + " { font-weight: bold; font-size: 110% }\n";
    css += "ul > li.c" + n + " { text-align: right }\n";
  }
  return css::Widen(css);
}

void BM_LargePageStyle(benchmark::State& state) {
  InitHtmlView();
  test::FakeFontProvider provider;
  SetFontProvider(&provider);
  const std::u16string sheet = BigSheet();
  int elements = 0;
  for (auto _ : state) {
    GlobalFontCache().Clear();
    test::StyleDoc doc;
    doc.Sheet(sheet);
    doc.Push(u"html");
    doc.Push(u"body");
    elements = 2;
    for (int block = 0; block < 1000; ++block) {
      const std::u16string c = css::Widen(std::string("c") + std::to_string(block % 60));
      const std::u16string id =
          block % 7 == 0 ? css::Widen(std::string("id") + std::to_string(block % 50)) : std::u16string();
      doc.Push(u"div", c);
      doc.Push(u"p", u"", id).Font();
      doc.Push(u"span", css::Widen(std::string("x c") + std::to_string(block % 60))).Font();
      doc.Pop();
      doc.Pop();
      doc.Push(u"ul");
      doc.Push(u"li", c).Font();
      doc.Pop();
      doc.Pop();
      doc.Pop();
      elements += 5;
    }
  }
  state.counters["elements"] = elements;
  state.counters["per_element"] = benchmark::Counter(
      static_cast<double>(elements), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
  SetFontProvider(nullptr);
}
BENCHMARK(BM_LargePageStyle)->Unit(benchmark::kMillisecond);

// A media query of one long "and" chain ("(color) and (min-width: 1px) and ..."), as an @media rule or the media
// attribute of a style element holds it: the time per condition should not grow with the chain (the reported
// complexity is N).
void BM_MediaAndChain(benchmark::State& state) {
  std::u16string text = u"(color)";
  for (int64_t i = 0; i < state.range(0); ++i) text += u" and (min-width: 1px)";
  size_t expressions = 0;
  for (auto _ : state) {
    const ThtMediaQueries list = ParseMediaQueryList(text);
    expressions = list.empty() ? 0 : list[0].Expressions.size();
    benchmark::DoNotOptimize(expressions);
  }
  state.counters["expressions"] = static_cast<double>(expressions);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MediaAndChain)->RangeMultiplier(2)->Range(1000, 16000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace tidewell::htmlview
BENCHMARK_MAIN();
