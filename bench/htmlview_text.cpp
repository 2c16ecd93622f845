// Line breaking of the HTML viewer's text sections with the Qt metrics (DejaVu Sans through the font aliases,
// 20 px), against QTextLayout breaking the same text in the same font (beginLayout, createLine to the end):
//   build/release/bench/bench_htmlview_text
// The text is one paragraph of words of 1 to 10 letters, 100 K and 1 M characters, laid out 600 px wide; the section is
// built once and laid out again per iteration (the advances learned by the first layout are kept, as within one
// document). Targets: ours no slower than QTextLayout; the cost per KB at 1 MB within 15% of that at 100 KB.
// A cell with 1,000 floats: the layout of one section with a left float every few words, and the cost of one
// edge query of the indent manager with 1,000 float bands (the queries are linear in the bands).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextLayout>
#include <cstdlib>
#include <memory>
#include <string>

#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"
#include "htmlview/htmlview_library.h"
#include "htmlview/ui/qt_font_provider.h"

namespace {

using namespace tidewell::htmlview;

std::u16string Words(size_t chars) {
  std::u16string s;
  uint32_t seed = 12345;
  while (s.size() < chars) {
    seed = seed * 1103515245u + 12345u;
    const int n = 1 + static_cast<int>((seed >> 16) % 10);
    for (int i = 0; i < n; ++i) s += static_cast<char16_t>(u'a' + ((seed >> (i % 16)) % 26));
    s += u' ';
  }
  return s;
}

struct TDoc {
  std::unique_ptr<ThtDocument> Doc;
  TSection* Section = nullptr;
};

TDoc Build(const std::u16string& text, int floatEvery = 0) {
  TDoc d;
  d.Doc = std::make_unique<ThtDocument>();
  d.Doc->SetFonts(u"Tahoma", u"Courier New", 15, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 0, 0);
  d.Doc->FPropStack->PushNewProp(PSy, nullptr, nullptr, u"");
  auto s = std::make_unique<TSection>(d.Doc.get(), nullptr, &d.Doc->FPropStack->Last(), nullptr, true);
  TTokenObj t;
  int words = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    t.AddUnicodeChar(text[i], static_cast<int>(i));
    if (floatEvery > 0 && text[i] == u' ' && ++words % floatEvery == 0) {
      s->AddTokenObj(t);
      t.Clear();
      auto o = std::make_unique<TSizeableObj>(d.Doc.get());
      o->FFloating = aLeft;
      o->SetClientWidth(40);
      o->SetClientHeight(30);
      s->AddObject(std::move(o), static_cast<int>(i));
    }
  }
  s->AddTokenObj(t);
  std::unique_ptr<TSectionBase> item = std::move(s);
  d.Section = static_cast<TSection*>(d.Doc->Add(item, 0));
  return d;
}

void BM_OurLineBreaking(benchmark::State& state) {
  const std::u16string text = Words(static_cast<size_t>(state.range(0)) * 1024);
  TDoc d = Build(text);
  int sw = 0, curs = 0;
  d.Doc->DoLogic(nullptr, 0, 600, 0, 0, sw, curs);  // learns the advances
  for (auto _ : state) {
    curs = 0;
    benchmark::DoNotOptimize(d.Doc->DoLogic(nullptr, 0, 600, 0, 0, sw, curs));
  }
  state.counters["lines"] = static_cast<double>(d.Section->Lines.size());
  state.counters["us_per_KB"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_QTextLayout(benchmark::State& state) {
  const std::u16string text = Words(static_cast<size_t>(state.range(0)) * 1024);
  const QString q = QString::fromStdU16String(text);
  const QFont font = TQtFontProvider::MakeFont({u"Tahoma", -20, 0, DEFAULT_CHARSET});
  int lines = 0;
  for (auto _ : state) {
    QTextLayout layout(q, font);
    layout.beginLayout();
    lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(600);
      ++lines;
    }
    layout.endLayout();
  }
  state.counters["lines"] = lines;
  state.counters["us_per_KB"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CellWith1000Floats(benchmark::State& state) {
  TDoc d = Build(Words(64 * 1024), 10);
  int sw = 0, curs = 0;
  d.Doc->DoLogic(nullptr, 0, 600, 0, 0, sw, curs);
  for (auto _ : state) {
    curs = 0;
    benchmark::DoNotOptimize(d.Doc->DoLogic(nullptr, 0, 600, 0, 0, sw, curs));
  }
  state.counters["floats"] = static_cast<double>(d.Section->Images.Count());
}

void BM_EdgeQueryWith1000Floats(benchmark::State& state) {
  TIndentManager im;
  im.Init(0, 600);
  for (int i = 0; i < 1000; ++i) (i % 2 ? im.AddRight(i * 10, i * 10 + 30, 50) : im.AddLeft(i * 10, i * 10 + 30, 50));
  int y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(im.LeftIndent(y) + im.RightSide(y));
    y = (y + 37) % 10000;
  }
  state.SetItemsProcessed(state.iterations() * 2);  // a left and a right edge per iteration
}

BENCHMARK(BM_OurLineBreaking)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTextLayout)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellWith1000Floats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeQueryWith1000Floats);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  InitHtmlView();
  InitHtmlViewUi();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  FinalizeHtmlViewUi();
  return 0;
}
