// The viewer control offscreen at the message-information window's size (526 x 344): (a) reloading a
// representative info page (LoadFromStream, layout, paint), with the layout passes per load, beside Qt's
// QTextDocument (setHtml, layout, drawContents) on the same page; (b) a long document of 100 KB and of 1 MB,
// reported per KB so that the two sizes can be compared.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <cstdlib>
#include <cstring>
#include <string>

#include "htmlview/control/ui/doc_viewer.h"
#include "htmlview/htmlview_library.h"
#include "htmlview/parser/html_parser.h"
#include "htmlview/ui/qt_font_provider.h"
#include "testsupport/chromium_probe.h"
#include "testsupport/temp_dir.h"

using namespace tidewell::htmlview;

namespace {

// The digits and sign that to_string yields are all ASCII, so widening char by char gives correct
// UTF-16.
std::u16string Num(int v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// 60 caption/value rows, two nested field tables and 4 hex rows, as the window writes a device's page.
std::u16string InfoPage() {
  std::u16string s =
      u"<!DOCTYPE HTML><html><head><style>body {font-size: 80%} .b {font-weight: bold} .r {text-align: right}"
      u" .m {font-family: monospace} td {padding: 1px 4px; vertical-align: text-top}</style></head><body>"
      u"<h2>Device 35: Engine gateway</h2><table>";
  for (int i = 0; i < 60; ++i) {
    // The values change in width from row to row: row 27 shows 999 and row 28 shows 36, since 1036
    // wraps at 1000. The right-aligned column therefore has one to three digits to place.
    s += u"<tr><td class=\"b\">Field " + Num(i) + u"</td><td class=\"r\">" + Num(i * 37 % 1000) + u"</td></tr>";
    // The nested tables follow rows 20 and 40, each in a cell that spans both columns, so the
    // outer table's layout has to take in the inner ones.
    if (i == 20 || i == 40) {
      s += u"<tr><td colspan=\"2\"><table>";
      for (int k = 0; k < 8; ++k)
        s += u"<tr><td>Sub " + Num(k) + u"</td><td class=\"r\">" + Num(k * 13) + u"</td></tr>";
      s += u"</table></td></tr>";
    }
  }
  for (int h = 0; h < 4; ++h)
    s += u"<tr><td colspan=\"2\" class=\"m\">00 1F 2E 3D 4C 5B 6A 79 88 97 A6 B5 C4 D3 E2 F1</td></tr>";
  s += u"</table></body></html>";
  return s;
}

// About `kb` kilobytes of UTF-16 page: paragraphs of ordinary text.
std::u16string LongPage(int kb) {
  std::u16string s = u"<!DOCTYPE HTML><html><body>";
  int i = 0;
  // The size counts 16-bit units, hence the doubling. For 100 KB the loop runs until 51200 units
  // are reached, so the page overshoots by less than one paragraph plus the closing tags.
  while (static_cast<int>(s.size()) * 2 < kb * 1024) {
    s += u"<p>Paragraph " + Num(i++) +
         u" of the long page: the quick brown fox jumps over the lazy dog, again and again, until the line "
         u"breaks somewhere near the right edge of the viewer.</p>";
  }
  s += u"</body></html>";
  return s;
}

QByteArray Utf16(const std::u16string& s) {
  // The array takes its own copy of the bytes, so the string may be a temporary, as it is in the
  // calls below. The bytes stay in the machine's order and no byte order mark is put in front.
  return QByteArray(reinterpret_cast<const char*>(s.data()), static_cast<qsizetype>(s.size() * 2));
}

// Each call opens a new buffer, so reading starts at the first byte again. The buffer works on the
// caller's array without copying it, so that array has to outlive the call.
void LoadAndPaint(TDocViewer& v, QByteArray& bytes, QImage& target) {
  QBuffer stream(&bytes);
  stream.open(QIODevice::ReadOnly);
  v.LoadFromStream(&stream, u"", HTMLType);
  // Rendering into the image makes the panel paint although no window is ever shown.
  v.PaintPanel()->render(&target);
}

void BM_ViewerReloadInfoPage(benchmark::State& state) {
  TDocViewer v;
  v.SetBorderStyle(htNone);
  v.SetLoadCursor(crDefault);
  v.resize(526, 344);
  QByteArray bytes = Utf16(InfoPage());
  QImage target(526, 344, QImage::Format_RGB32);
  // One load and paint before the loop keeps the first-time cost out of the result: each timed
  // round replaces a page that is already there. The pass count is taken after it, so that this
  // load is not counted either.
  LoadAndPaint(v, bytes, target);
  const int passes = v.LayoutPasses();
  for (auto _ : state) LoadAndPaint(v, bytes, target);
  state.counters["layout_passes_per_load"] =
      static_cast<double>(v.LayoutPasses() - passes) / static_cast<double>(state.iterations());
}

// Chromium's own time for the same page: a page script times innerHTML and the forced layout (offsetHeight) in a
// 526 x 344 frame with performance.now(), median of 40 rounds, read back through --dump-dom. Reported as the
// iteration time; skipped when no browser is installed.
void BM_ChromiumInfoPage(benchmark::State& state) {
  const std::u16string page = InfoPage();
  const QString q = QString::fromStdU16String(page);
  tidewell::test::TempDir dir;
  const auto r = tidewell::test::RunChromiumProbe({{"info", q.toStdString()}}, dir.Path().string(),
                                                  "bench/htmlview_viewer_timing_probe.js", 526, 344);
  if (!r.Started) {
    state.SkipWithError(r.Error.c_str());
    // A state marked as skipped yields no iterations, so this loop ends at once.
    for (auto _ : state) {
    }
    return;
  }
  // Finds the quoted key and steps over it and the colon; atof then stops at the first character
  // that is not part of the number. For "median_ms":3.5 the key is 11 characters long, so reading
  // starts 12 after its opening quote. A key that is not found gives -1.
  const auto number = [&](const char* key) {
    const size_t k = r.Json.find(key);
    return k == std::string::npos ? -1.0 : std::atof(r.Json.c_str() + k + std::strlen(key) + 1);
  };
  const double median = number("\"median_ms\""), fastest = number("\"min_ms\"");
  // SetIterationTime wants seconds, while the probe reports milliseconds.
  for (auto _ : state) state.SetIterationTime(median / 1000.0);
  state.counters["fastest_ms"] = fastest;
}

void BM_QTextDocumentInfoPage(benchmark::State& state) {
  const QString html = QString::fromStdU16String(InfoPage());
  QImage target(526, 344, QImage::Format_RGB32);
  for (auto _ : state) {
    // The document is built anew in each round, so its construction and destruction are timed
    // along with parsing, layout and painting.
    QTextDocument doc;
    doc.setHtml(html);
    doc.setTextWidth(526 - 15);
    // The size is known only once the whole page is laid out, so asking for it puts the full
    // layout into the measurement and not just the part that gets painted.
    benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
    QPainter p(&target);
    doc.drawContents(&p, QRectF(0, 0, 526, 344));
  }
}

void BM_ViewerLongPage(benchmark::State& state) {
  const int kb = static_cast<int>(state.range(0));
  TDocViewer v;
  v.SetLoadCursor(crDefault);
  v.resize(526, 344);
  QByteArray bytes = Utf16(LongPage(kb));
  QImage target(526, 344, QImage::Format_RGB32);
  // There is no load ahead of this loop, so the first round fills an empty viewer and the later
  // ones replace the same page.
  for (auto _ : state) LoadAndPaint(v, bytes, target);
  // The rate is KB times 1e-6 times iterations per second, and inverting it gives microseconds per
  // KB. With 100 KB in 5 ms the rate is 0.0001 / 0.005 = 0.02, and its inverse is 50.
  state.counters["us_per_KB"] = benchmark::Counter(static_cast<double>(kb) * 1e-6,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// The long page's layout alone (the document already parsed): where the per-KB cost grows with the size.
void BM_ViewerLongPageRelayout(benchmark::State& state) {
  const int kb = static_cast<int>(state.range(0));
  TDocViewer v;
  v.SetLoadCursor(crDefault);
  v.resize(526, 344);
  QByteArray bytes = Utf16(LongPage(kb));
  QImage target(526, 344, QImage::Format_RGB32);
  // Relayout needs a loaded page to work on. The pass count is read after this load so that only
  // the loop's passes enter the average.
  LoadAndPaint(v, bytes, target);
  const int passes = v.LayoutPasses();
  for (auto _ : state) v.Relayout();
  state.counters["layout_passes"] =
      static_cast<double>(v.LayoutPasses() - passes) / static_cast<double>(state.iterations());
  state.counters["us_per_KB"] = benchmark::Counter(static_cast<double>(kb) * 1e-6,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// The long page's parse into a fresh document, and the document's destruction, apart.
void BM_LongPageParse(benchmark::State& state) {
  const int kb = static_cast<int>(state.range(0));
  const std::u16string page = LongPage(kb);
  // The second argument picks what is timed: 0 the parse, 1 the destruction of the parsed
  // document.
  const bool destroy = state.range(1) != 0;
  for (auto _ : state) {
    // Creating the document and the buffer is never timed. When destruction is measured, the parse
    // also happens here while the clock stands still.
    state.PauseTiming();
    auto doc = std::make_unique<ThtDocument>();
    auto buffer = TBuffer::CreateFromText(page, 1200, u"");
    if (destroy) {
      THtmlParser parser(*buffer);
      parser.ParseHtml(*doc);
    }
    state.ResumeTiming();
    if (destroy) {
      doc.reset();
    } else {
      THtmlParser parser(*buffer);
      parser.ParseHtml(*doc);
      state.PauseTiming();
      doc.reset();
      // The clock has to run again before the round ends, because the next round begins by pausing
      // it.
      state.ResumeTiming();
    }
  }
  state.counters["us_per_KB"] = benchmark::Counter(static_cast<double>(kb) * 1e-6,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_QTextDocumentLongPage(benchmark::State& state) {
  const int kb = static_cast<int>(state.range(0));
  const QString html = QString::fromStdU16String(LongPage(kb));
  QImage target(526, 344, QImage::Format_RGB32);
  for (auto _ : state) {
    QTextDocument doc;
    doc.setHtml(html);
    doc.setTextWidth(526 - 15);
    benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
    QPainter p(&target);
    doc.drawContents(&p, QRectF(0, 0, 526, 344));
  }
  state.counters["us_per_KB"] = benchmark::Counter(static_cast<double>(kb) * 1e-6,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

BENCHMARK(BM_ViewerReloadInfoPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTextDocumentInfoPage)->Unit(benchmark::kMillisecond);
// The probe has already taken its median when the loop starts, so one iteration is enough; more
// would only repeat the same number.
BENCHMARK(BM_ChromiumInfoPage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerLongPage)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerLongPageRelayout)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongPageParse)->Args({100, 0})->Args({1024, 0})->Args({100, 1})->Args({1024, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTextDocumentLongPage)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform that the environment already names. This has to come
  // before QApplication, which picks its platform plugin while it is constructed.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  InitHtmlView();
  InitHtmlViewUi();
  InitDocViewer();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The viewers are local to the benchmark functions, so they are gone by now, while the
  // application object still exists.
  FinalizeHtmlViewUi();
  return 0;
}
