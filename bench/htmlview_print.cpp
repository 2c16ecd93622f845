// Printing of the HTML viewer: a document of about 50 A4 pages (long tables whose head row repeats on every
// page, paragraphs between them) printed to a PDF file at 600 dpi, in pages per second, beside Qt's
// QTextDocument::print of the same HTML to the same kind of printer; and the preview of the same document into
// QPicture pages, with the time and the recorded bytes per page. The load average is printed with the figures.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "bench/support/htmlview_bench.h"
#include "htmlview/htmlview_library.h"
#include "htmlview/control/ui/doc_viewer.h"
#include "htmlview/control/ui/print_engine.h"
#include "htmlview/control/ui/vw_printer.h"

using namespace tidewell::htmlview;
using tidewell::bench::Num16;

namespace {

// Twelve parts of one heading, six paragraphs and a table of 150 body rows, so 1,800 body rows in
// all. Names are t * 1000 + r and stay unique because r is below 1000: row 5 of the second part is
// "Item 1005". Values wrap at 1000, as row 30 gives 1110 % 1000 = 110.
std::u16string LongDocument() {
  std::u16string s = u"<!DOCTYPE HTML><html><body>";
  for (int t = 0; t < 12; ++t) {
    s += u"<h2>Part " + Num16(t + 1) + u"</h2>";
    for (int p = 0; p < 6; ++p)
      s += u"<p>Paragraph " + Num16(p) +
           u" of the part: the quick brown fox jumps over the lazy dog, again and again, until the line breaks "
           u"somewhere near the right margin of the printed page and goes on below.</p>";
    s += u"<table border=1 cellspacing=0 cellpadding=2><thead><tr><th>Row</th><th>Name</th><th>Value</th>"
         u"<th>Remark</th></tr></thead><tbody>";
    for (int r = 0; r < 150; ++r)
      s += u"<tr><td>" + Num16(r) + u"</td><td>Item " + Num16(t * 1000 + r) + u"</td><td>" + Num16(r * 37 % 1000) +
           u"</td><td>ordinary remark text</td></tr>";
    s += u"</tbody></table>";
  }
  return s + u"</body></html>";
}

std::unique_ptr<QPrinter> PdfPrinter(const QString& file) {
  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
  p->setOutputFormat(QPrinter::PdfFormat);
  p->setOutputFileName(file);
  p->setPageSize(QPageSize(QPageSize::A4));
  // Must follow the constructor, whose HighResolution mode picks a resolution of its own.
  p->setResolution(600);
  // Puts the painter's origin at the corner of the paper instead of the printable area.
  p->setFullPage(true);
  return p;
}

// Pages of a PDF written by Qt: its page objects.
int PdfPageCount(const QString& file) {
  QFile f(file);
  // An unreadable file counts as 0 pages, which then shows in the counters.
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray pdf = f.readAll();
  // The character after "Page" must not be an "s", so "/Type /Page" counts while the page tree's
  // "/Type /Pages" does not.
  static const QRegularExpression page("/Type\\s*/Page[^s]");
  // Latin-1 turns each byte into one character, so binary streams in the file cannot upset the
  // search.
  return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

struct Fixture {
  // Declared first and so destroyed last: the directory outlives the printer whose output file
  // lies in it.
  QTemporaryDir dir;
  TDocViewer viewer;
  std::unique_ptr<QPrinter> system;
  std::u16string html = LongDocument();
  Fixture() {
    system = PdfPrinter(dir.filePath("system.pdf"));
    SetSystemPrinterSource([this] { return system.get(); });
    viewer.resize(800, 600);
    viewer.LoadFromString(html);
  }
  // The source captures this, so it is withdrawn before the members go.
  ~Fixture() { SetSystemPrinterSource(nullptr); }
};

// Made on first use, gone before the application.
std::unique_ptr<Fixture> theFixture;
Fixture& Doc() {
  if (!theFixture) theFixture = std::make_unique<Fixture>();
  return *theFixture;
}

void BM_PrintToPdf(benchmark::State& state) {
  Fixture& f = Doc();
  TViewerPrinting printing(f.viewer);
  int pages = 0;
  for (auto _ : state) {
    // Made anew in each iteration and declared before prn, which holds its raw pointer and must go
    // first. Creating and freeing the printer is timed here and in the Qt benchmark alike.
    auto printer = PdfPrinter(f.dir.filePath("ours.pdf"));
    TvwPrinter prn(printer.get());
    pages = printing.Print(&prn, 1, INT_MAX, ppSinglePrint);
  }
  state.counters["pages"] = pages;
  // The library multiplies the value by the iterations and divides by the processor time: 50 pages
  // in 4 iterations over 2 s give 100 pages/s.
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PrintToPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_QTextDocumentPrintToPdf(benchmark::State& state) {
  Fixture& f = Doc();
  QTextDocument doc;
  doc.setHtml(QString::fromStdU16String(f.html));
  int pages = 0;
  for (auto _ : state) {
    auto printer = PdfPrinter(f.dir.filePath("qt.pdf"));
    // The document has no page size, so print lays out a temporary copy for the printer each time;
    // only the HTML parsing stays outside the loop.
    doc.print(printer.get());
    // Reading the PDF back is not timed. The file is complete by now, since print has ended its
    // painter.
    state.PauseTiming();
    pages = PdfPageCount(f.dir.filePath("qt.pdf"));
    state.ResumeTiming();
  }
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QTextDocumentPrintToPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PreviewIntoPictures(benchmark::State& state) {
  Fixture& f = Doc();
  TViewerPrinting printing(f.viewer);
  int pages = 0;
  double bytes = 0;
  for (auto _ : state) {
    TMetaFilePrinter mf;
    pages = printing.PrintPreview(&mf, false);
    state.PauseTiming();
    // Starts again at zero, so the figure covers the last iteration alone, like pages.
    bytes = 0;
    for (int i = 0; i < mf.PageNumber(); ++i) bytes += mf.GetMetaFile(i)->size();
    state.ResumeTiming();
  }
  state.counters["pages"] = pages;
  // The inverted rate is time per thousandth of a page count, thus milliseconds: 50 pages in 0.1 s
  // give 0.05 / 0.1 = 0.5, inverted 2 ms.
  state.counters["ms_per_page"] = benchmark::Counter(pages * 1e-3, benchmark::Counter::kIsIterationInvariantRate |
                                                                      benchmark::Counter::kInvert);
  state.counters["bytes_per_page"] = pages > 0 ? bytes / pages : 0;
}
BENCHMARK(BM_PreviewIntoPictures)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform already set in the environment; it has to precede
  // QApplication, which reads it.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  InitHtmlView();
  InitHtmlViewUi();
  InitDocViewer();
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // As a global it would otherwise outlive app, and its viewer is a widget that needs the
  // application.
  theFixture.reset();
  FinalizeHtmlViewUi();
  if (getloadavg(load, 3) == 3) std::printf("load average after: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  return 0;
}
