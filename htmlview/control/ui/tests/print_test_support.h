#pragma once

// Printing tests: a PDF QPrinter set up as a user's A4 printer at 600 dpi with no unprintable border, installed
// as the system printer too, and poppler's tools reading the PDFs back (page count and size, the text of a
// page, a page rasterised).

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "htmlview/control/ui/print_engine.h"
#include "htmlview/control/ui/tests/viewer_fixture.h"
#include "htmlview/control/ui/vw_printer.h"
#include "testsupport/peer_skip.h"

namespace tidewell::htmlview::test {

inline std::unique_ptr<QPrinter> PdfPrinter(const QString& file) {
  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
  p->setOutputFormat(QPrinter::PdfFormat);
  p->setOutputFileName(file);
  p->setPageSize(QPageSize(QPageSize::A4));
  p->setResolution(600);
  p->setFullPage(true);
  return p;
}

// Output of a poppler tool, or none when it cannot run.
inline std::optional<QString> Poppler(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForStarted(10000) || !p.waitForFinished(60000) || p.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(p.readAllStandardOutput());
}

class PrintTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    system = PdfPrinter(Path("system.pdf"));
    SetSystemPrinterSource([this] { return system.get(); });
    printing = std::make_unique<TViewerPrinting>(*viewer);
  }
  void TearDown() override {
    printing.reset();
    SetSystemPrinterSource(nullptr);
    ViewerTest::TearDown();
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  void Load(const std::u16string& html) { viewer->LoadFromString(html); }
  // Number of pages pdfinfo reads, -1 when it cannot read the file.
  static int Pages(const QString& pdf) {
    const auto out = Poppler("pdfinfo", {pdf});
    if (!out) return -1;
    for (const QString& line : out->split('\n'))
      if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
  }
  static QString PageSize(const QString& pdf) {
    const auto out = Poppler("pdfinfo", {pdf});
    if (out)
      for (const QString& line : out->split('\n'))
        if (line.startsWith("Page size:")) return line.mid(10).trimmed();
    return {};
  }
  static QString Text(const QString& pdf, int page) {
    return Poppler("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"})
        .value_or(QString());
  }
  // Page n rasterised at 96 pixels per inch.
  QImage Raster(const QString& pdf, int page) {
    const QString stem = Path(QString("page%1").arg(page));
    if (!Poppler("pdftoppm", {"-r", "96", "-f", QString::number(page), "-l", QString::number(page), "-png",
                              "-singlefile", pdf, stem}))
      return {};
    return QImage(stem + ".png");
  }
  static bool HavePoppler() { return Poppler("pdfinfo", {"-v"}).has_value(); }

  QTemporaryDir dir;
  std::unique_ptr<QPrinter> system;
  std::unique_ptr<TViewerPrinting> printing;
};

// The first column (from the left) and row (from the top) holding a dark pixel; -1 when none.
inline int FirstDarkColumn(const QImage& img, int threshold = 128) {
  for (int x = 0; x < img.width(); ++x)
    for (int y = 0; y < img.height(); ++y)
      if (qGray(img.pixel(x, y)) < threshold) return x;
  return -1;
}
inline int FirstDarkRow(const QImage& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) return y;
  return -1;
}

}  // namespace tidewell::htmlview::test
