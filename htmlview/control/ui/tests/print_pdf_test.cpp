// Printing a document to PDF and reading it back with poppler: which rows landed on which page, the page size,
// where the text starts, borders on every page.

#include <QFile>
#include <QRegularExpression>
#include <functional>

#include "htmlview/control/ui/tests/print_test_support.h"
#include "htmlview/css/css_text.h"

namespace tidewell::htmlview::test {
namespace print_pdf_test {
namespace {

std::u16string Num(int i) { return U16(std::to_string(i)); }

// A table with a head row and `rows` body rows "Row <i> cell" with cell borders.
std::u16string LongTable(int rows) {
  std::u16string s = u"<!DOCTYPE HTML><html><body><table border=1 cellspacing=0 cellpadding=2>"
                     u"<thead><tr><th>Head Alpha</th><th>Head Beta</th></tr></thead><tbody>";
  for (int i = 0; i < rows; ++i) s += u"<tr><td>Row " + Num(i) + u" cell</td><td>value " + Num(i) + u"</td></tr>";
  return s + u"</tbody></table></body></html>";
}

// Five sections, each starting a page of its own.
std::u16string FiveSections() {
  std::u16string s = u"<!DOCTYPE HTML><html><body>";
  for (int i = 1; i <= 5; ++i) {
    s += i == 1 ? u"<div>" : u"<div style=\"page-break-before: always\">";
    s += u"Section " + Num(i) + u" begins</div>";
  }
  return s + u"</body></html>";
}

TEST_F(PrintTest, TheTestPrinterIsA4At600DpiWithoutOffsets) {
  const TPrinterCaps c = PrinterCapsOf(*system);
  EXPECT_EQ(c.PixelsPerInchX, 600);
  EXPECT_EQ(c.PixelsPerInchY, 600);
  // Qt's A4 is 595 x 842 points.
  EXPECT_EQ(c.PaperWidth, 4958);
  EXPECT_EQ(c.PaperHeight, 7017);
  EXPECT_EQ(c.PageWidth, c.PaperWidth);
  EXPECT_EQ(c.PageHeight, c.PaperHeight);
  EXPECT_EQ(c.OffsetX, 0);
  EXPECT_EQ(c.OffsetY, 0);
}

TEST_F(PrintTest, ALongTableRepeatsItsHeadOnEveryPageAndSplitsNoRow) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  Load(LongTable(150));
  printing->Print();
  const QString pdf = Path("system.pdf");
  const int pages = Pages(pdf);
  ASSERT_GE(pages, 3);
  EXPECT_EQ(PageSize(pdf), "595 x 842 pts (A4)");
  int next = 0;
  for (int p = 1; p <= pages; ++p) {
    const QString text = Text(pdf, p);
    EXPECT_EQ(text.count("Head Alpha"), 1) << "page " << p;
    // Every row once, in order, on exactly one page.
    const QRegularExpression row("Row (\\d+) cell");
    for (auto it = row.globalMatch(text); it.hasNext();) {
      const int n = it.next().captured(1).toInt();
      EXPECT_EQ(n, next) << "page " << p;
      next = n + 1;
    }
  }
  EXPECT_EQ(next, 150);
}

TEST_F(PrintTest, FromPage3PrintsPages3To5Only) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  Load(FiveSections());
  EXPECT_EQ(printing->NumPrinterPages(), 5);
  std::vector<int> headers;
  printing->OnPrintHeader = [&](TViewerPrinting*, ICanvas* canvas, int page, int, int, bool&) {
    headers.push_back(page);
    CanvasFont f;
    f.PixelHeight = 12;
    f.Name = "DejaVu Sans";
    f.Color = clBlack;
    canvas->SetFont(f);
    canvas->TextOut(80, 20, "Header of page " + std::to_string(page));
  };
  printing->Print(3, INT_MAX);
  const QString pdf = Path("system.pdf");
  ASSERT_EQ(Pages(pdf), 3);
  for (int p = 1; p <= 3; ++p) {
    const QString text = Text(pdf, p);
    EXPECT_TRUE(text.contains(QString("Section %1 begins").arg(p + 2))) << text.toStdString();
    EXPECT_EQ(text.count("Section"), 1) << text.toStdString();
    // The header of each sheet is its own page's, and no skipped page's header lands on it.
    EXPECT_TRUE(text.contains(QString("Header of page %1").arg(p + 2))) << text.toStdString();
    EXPECT_EQ(text.count("Header of page"), 1) << text.toStdString();
  }
  EXPECT_EQ(headers, (std::vector<int>{3, 4, 5}));
}

TEST_F(PrintTest, ASinglePrintWhoseRangeLiesPastTheEndIsCancelled) {
  Load(FiveSections());
  // From the page just past the end on: no page of the range exists either.
  for (const int from : {6, 7}) {
    QFile::remove(Path("system.pdf"));
    TvwPrinter prn;
    const int last = printing->Print(&prn, from, INT_MAX, ppSinglePrint);
    EXPECT_EQ(last, 5);
    EXPECT_FALSE(prn.Printing());
    EXPECT_FALSE(prn.Aborted());
    EXPECT_FALSE(QFile::exists(Path("system.pdf"))) << from;
  }
}

TEST_F(PrintTest, TheFirstTextStartsAtTheLeftMargin) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  viewer->SetMarginWidth(0);
  viewer->SetMarginHeight(0);
  Load(u"<!DOCTYPE HTML><html><body style=\"margin:0\"><div style=\"font-size:40px\">IIII first text</div>"
       u"</body></html>");
  printing->Print();
  const QImage page = Raster(Path("system.pdf"), 1);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page.width(), 794);
  // 2 cm at 96 pixels per inch is 75.6 pixels.
  const int left = FirstDarkColumn(page);
  EXPECT_NEAR(left, 75.6, 1.0) << left;
  EXPECT_GE(FirstDarkRow(page), 75);
}

TEST_F(PrintTest, CellBordersShowOnEveryPageOfAPrintedTable) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  Load(LongTable(90));
  printing->Print();
  const QString pdf = Path("system.pdf");
  ASSERT_EQ(Pages(pdf), 3);
  for (int p = 1; p <= 3; ++p) {
    const QImage img = Raster(pdf, p);
    ASSERT_FALSE(img.isNull());
    // The table's left border (grey): a column at the margin plus the body's margin of 10, running down the
    // table's part of the page without a gap, closed at its foot by the bottom border of the page's last row
    // (the cells' inset borders are light: any ink counts).
    const int x = FirstDarkColumn(img, 200);
    EXPECT_NEAR(x, 75.6 + 10, 1.5) << "page " << p;
    int dark = 0, first = -1, lastDark = -1;
    for (int y = 0; y < img.height(); ++y)
      if (qGray(img.pixel(x, y)) < 250) {
        ++dark;
        if (first < 0) first = y;
        lastDark = y;
      }
    EXPECT_GT(dark, p < 3 ? 900 : 300) << "page " << p;
    EXPECT_EQ(dark, lastDark - first + 1) << "page " << p << ": the border has gaps";
    int bottomRun = 0;
    for (int xx = x; xx < x + 100; ++xx)
      if (qGray(img.pixel(xx, lastDark)) < 250) ++bottomRun;
    EXPECT_EQ(bottomRun, 100) << "page " << p;
  }
}

TEST_F(PrintTest, AnEmptyDocumentPrintsNothing) {
  Load(u"");
  TMetaFilePrinter mf;
  EXPECT_EQ(printing->Print(&mf, 1, INT_MAX, ppPreview), 0);
  EXPECT_EQ(printing->NumPrinterPages(), 0);
  EXPECT_FALSE(mf.Printing());
}

// A document without text can still draw: a rule, coloured boxes, an empty bordered table or a list marker each
// print their page; only a document that draws nothing at all is empty.
TEST_F(PrintTest, ADocumentWithoutTextPrintsWhatItDraws) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  viewer->SetHtOptions(OptionBit(htPrintBackground));
  const struct {
    const char16_t* html;
    bool draws;
  } cases[] = {
      {u"<hr>", true},
      {u"<div style='background:#204080;width:200px;height:100px'></div>", true},
      {u"<table border=1 width=300 height=80><tr><td></td></tr></table>", true},
      {u"<ul><li></li></ul>", true},
      {u"<p></p><div style='height:300px'></div>", false},
      {u"<div style='display:none;border:2px solid'></div>", false},
  };
  for (const auto& c : cases) {
    const std::string what = css::ToUtf8(c.html);
    Load(c.html);
    EXPECT_EQ(printing->NumPrinterPages(), c.draws ? 1 : 0) << what;
    EXPECT_EQ(printing->MakeBitmap(0, 600, 600, 400) != nullptr, c.draws) << what;
    QFile::remove(Path("system.pdf"));
    printing->Print();
    ASSERT_EQ(QFile::exists(Path("system.pdf")), c.draws) << what;
    if (!c.draws) continue;
    EXPECT_EQ(Pages(Path("system.pdf")), 1) << what;
    // The page shows it, inside the 2 cm margins (75.6 pixels).
    const int x = FirstDarkColumn(Raster(Path("system.pdf"), 1), 200);
    EXPECT_GE(x, 75) << what;
    EXPECT_LT(x, 400) << what;
  }
}

TEST_F(PrintTest, AWideDocumentTakesSheetsSideBySideUpToTheLimit) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  Load(u"<!DOCTYPE HTML><html><body><table width=1280 border=1><tr><td>Left part</td>"
       u"<td align=right>Right part</td></tr></table></body></html>");
  double ratio = 0;
  // Sheets are counted: one page two sheets wide.
  EXPECT_EQ(printing->NumPrinterPages(ratio), 2);
  EXPECT_GT(ratio, 1.0);
  printing->Print();
  EXPECT_EQ(Pages(Path("system.pdf")), 2);
  EXPECT_TRUE(Text(Path("system.pdf"), 1).contains("Left part"));
  EXPECT_TRUE(Text(Path("system.pdf"), 2).contains("Right part"));
  viewer->SetPrintMaxHPages(1);
  printing->Print();
  EXPECT_EQ(Pages(Path("system.pdf")), 1);
  EXPECT_FALSE(Text(Path("system.pdf"), 1).contains("Right part"));
}

// Hidden words keep their room on paper but are not printed, neither in a span nor as a link; the words
// around them are.
TEST_F(PrintTest, APrintCopyLeavesHiddenTextOut) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  Load(u"<!DOCTYPE HTML><html><body><p style='font-size:30px'>Shown <span style='visibility:hidden;color:#ff0000'>"
       u"Secret</span> words <a href='x.htm' style='visibility:hidden;color:#ff0000'>Unseen</a> here</p></body></html>");
  printing->Print();
  const QString text = Text(Path("system.pdf"), 1);
  EXPECT_TRUE(text.contains("Shown")) << text.toStdString();
  EXPECT_TRUE(text.contains("here")) << text.toStdString();
  EXPECT_FALSE(text.contains("Secret")) << text.toStdString();
  EXPECT_FALSE(text.contains("Unseen")) << text.toStdString();
  const QImage sheet = Raster(Path("system.pdf"), 1);
  ASSERT_FALSE(sheet.isNull());
  int red = 0, dark = 0;
  for (int y = 0; y < sheet.height(); ++y)
    for (int x = 0; x < sheet.width(); ++x) {
      const QRgb p = sheet.pixel(x, y);
      red += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
      dark += qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80;
    }
  EXPECT_EQ(red, 0) << "ink of the hidden words";
  EXPECT_GT(dark, 100) << "the shown words";
}

// A page two sheets wide counts as two pages: a range names sheets, also in the pages before it.
TEST_F(PrintTest, ARangeOfAWideDocumentCountsEverySheet) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  std::u16string page = u"<!DOCTYPE HTML><html><body>";
  for (int i = 1; i <= 2; ++i)
    page += std::u16string(i == 1 ? u"<div>" : u"<div style=\"page-break-before: always\">") +
            u"<table width=1280><tr><td>Left " + Num(i) + u"</td><td align=right>Right " + Num(i) +
            u"</td></tr></table></div>";
  Load(page + u"</body></html>");
  ASSERT_EQ(printing->NumPrinterPages(), 4);
  std::vector<int> headers;
  printing->OnPrintHeader = [&](TViewerPrinting*, ICanvas*, int n, int, int, bool&) { headers.push_back(n); };
  const QString pdf = Path("system.pdf");
  const struct {
    int from, to;
    std::vector<QString> sheets;
  } cases[] = {{3, 4, {"Left 2", "Right 2"}}, {2, 3, {"Right 1", "Left 2"}}, {4, INT_MAX, {"Right 2"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
    headers.clear();
    printing->Print(c.from, c.to);
    ASSERT_EQ(Pages(pdf), static_cast<int>(c.sheets.size()));
    for (size_t p = 0; p < c.sheets.size(); ++p) {
      const QString text = Text(pdf, static_cast<int>(p) + 1);
      EXPECT_EQ(text.count(QRegularExpression("Left|Right")), 1) << text.toStdString();
      EXPECT_TRUE(text.contains(c.sheets[p])) << text.toStdString();
      EXPECT_EQ(headers.at(p), c.from + static_cast<int>(p));
    }
    EXPECT_EQ(headers.size(), c.sheets.size());
  }
}

TEST_F(PrintTest, AHeaderThatLowersTheTopMarginMovesTheBodyFromTheNextPage) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  Load(FiveSections());
  for (const bool throws : {false, true}) {
    printing->OnPrintHeader = [&](TViewerPrinting*, ICanvas*, int page, int, int, bool&) {
      if (page == 1) viewer->SetPrintMarginTop(4.0);
      if (throws && page == 2) throw std::runtime_error("header failed");
    };
    if (throws) {
      EXPECT_THROW(printing->Print(), std::runtime_error);
      EXPECT_EQ(viewer->PrintMarginTop(), 2.0);
      continue;
    }
    printing->Print();
    EXPECT_EQ(viewer->PrintMarginTop(), 2.0);
    const QImage first = Raster(Path("system.pdf"), 1), second = Raster(Path("system.pdf"), 2);
    // 2 cm is 75.6 pixels, 4 cm 151.2.
    EXPECT_NEAR(FirstDarkRow(first), 76 + 8, 8);
    EXPECT_NEAR(FirstDarkRow(second), 151 + 8, 8);
  }
}

// The numbers of the rows named "<side> row <n>" on a page, in order.
std::vector<int> RowsOn(const QString& text, const QString& side) {
  std::vector<int> rows;
  const QRegularExpression row(side + " row (\\d+)\\b");
  for (auto it = row.globalMatch(text); it.hasNext();) rows.push_back(it.next().captured(1).toInt());
  return rows;
}

// A header that lowers the top margin on the first sheet of a page two sheets wide: the page's second sheet
// still shows the rows of the first one side by side, and the body moves down from the next page on.
TEST_F(PrintTest, AMarginMovedOnAWidePageKeepsTheRowsOfItsSecondSheet) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  const int rowCount = 80;
  std::u16string s = u"<!DOCTYPE HTML><html><body><table width=1280>";
  for (int r = 1; r <= rowCount; ++r)
    s += u"<tr><td>Left row " + Num(r) + u"</td><td align=right>Right row " + Num(r) + u"</td></tr>";
  Load(s + u"</table></body></html>");
  printing->OnPrintHeader = [&](TViewerPrinting*, ICanvas*, int page, int, int, bool&) {
    if (page == 1) viewer->SetPrintMarginTop(5.0);
  };
  printing->Print();
  printing->OnPrintHeader = nullptr;
  const QString pdf = Path("system.pdf");
  const int sheets = Pages(pdf);
  ASSERT_GE(sheets, 4);
  ASSERT_EQ(sheets % 2, 0);
  std::vector<int> all;
  for (int sheet = 1; sheet < sheets; sheet += 2) {
    const std::vector<int> left = RowsOn(Text(pdf, sheet), "Left");
    EXPECT_EQ(RowsOn(Text(pdf, sheet + 1), "Right"), left) << "sheets " << sheet << " and " << sheet + 1;
    all.insert(all.end(), left.begin(), left.end());
  }
  std::vector<int> expected(rowCount);
  for (int r = 0; r < rowCount; ++r) expected[r] = r + 1;
  EXPECT_EQ(all, expected);
  // 2 cm is 75.6 pixels, 5 cm 189.
  EXPECT_NEAR(FirstDarkRow(Raster(pdf, 2)), 76 + 8, 8);
  EXPECT_NEAR(FirstDarkRow(Raster(pdf, 3)), 189 + 8, 8);
  EXPECT_NEAR(FirstDarkRow(Raster(pdf, 4)), 189 + 8, 8);
}

// The document's own bottom margin (the viewer's margin height) is not a page of its own: a page cut that
// leaves only that margin below it ends the print.
TEST_F(PrintTest, TheBottomMarginAloneTakesNoSheet) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  viewer->SetMarginHeight(300);
  Load(u"<!DOCTYPE HTML><html><body><div style=\"height:600px;background:#c0c0c0\">Grey block</div>"
       u"</body></html>");
  printing->Print();
  EXPECT_EQ(Pages(Path("system.pdf")), 1);
  EXPECT_TRUE(Text(Path("system.pdf"), 1).contains("Grey block"));
}

// An HTML header taller than the top margin shows its bottom part, just above the body.
TEST_F(PrintTest, ATallHtmlHeaderShowsItsLowestLinesAboveTheBody) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  Load(u"<!DOCTYPE HTML><html><body><p>Body text</p></body></html>");
  printing->OnPrintHTMLHeader = [](TViewerPrinting*, TDocViewer* hf, int, bool, int&, int&, bool&) {
    std::u16string band = u"<!DOCTYPE HTML><html><body>";
    for (int i = 1; i <= 10; ++i) band += u"<div>Band line " + Num(i) + u"</div>";
    hf->LoadFromString(band + u"</body></html>");
  };
  printing->Print();
  printing->OnPrintHTMLHeader = nullptr;
  const QString text = Text(Path("system.pdf"), 1);
  EXPECT_TRUE(text.contains("Band line 10")) << text.toStdString();
  EXPECT_FALSE(text.contains(QRegularExpression("Band line 1\\b"))) << text.toStdString();
}

// The HTML footer learns which page is the last: a host prints "Last page" there.
TEST_F(PrintTest, TheHtmlFooterKnowsTheLastPage) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  Load(FiveSections());
  printing->OnPrintHTMLFooter = [](TViewerPrinting*, TDocViewer* hf, int, bool last, int&, int&, bool&) {
    hf->LoadFromString(last ? u"<p>Last page</p>" : u"<p>More follows</p>");
  };
  printing->Print();
  printing->OnPrintHTMLFooter = nullptr;
  const QString pdf = Path("system.pdf");
  ASSERT_EQ(Pages(pdf), 5);
  for (int p = 1; p <= 5; ++p) {
    const QString text = Text(pdf, p);
    EXPECT_EQ(text.contains("Last page"), p == 5) << p;
    EXPECT_EQ(text.contains("More follows"), p != 5) << p;
  }
}

// What the user chose on the system printer reaches the job's own device: a grey-scale print is grey, and the
// job asks the printer for the user's copies, collation, order, paper tray and font embedding.
TEST_F(PrintTest, AJobOnTheSystemPrinterKeepsTheUsersSettings) {
  system->setColorMode(QPrinter::GrayScale);
  system->setCopyCount(3);
  system->setCollateCopies(false);
  system->setPageOrder(QPrinter::LastPageFirst);
  system->setPaperSource(QPrinter::Manual);
  system->setFontEmbeddingEnabled(false);
  {
    TvwPrinter job;
    job.BeginDoc();
    const QPrinter* device = job.Handle();
    ASSERT_NE(device, system.get());
    EXPECT_EQ(device->copyCount(), 3);
    EXPECT_FALSE(device->collateCopies());
    EXPECT_EQ(device->pageOrder(), QPrinter::LastPageFirst);
    EXPECT_EQ(device->paperSource(), QPrinter::Manual);
    EXPECT_FALSE(device->fontEmbeddingEnabled());
    job.Abort();
  }
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  system->setFontEmbeddingEnabled(true);
  Load(u"<!DOCTYPE HTML><html><body><p style=\"color:#ff0000;font-size:60px\">Red heading</p></body></html>");
  printing->Print();
  const QImage page = Raster(Path("system.pdf"), 1);
  ASSERT_FALSE(page.isNull());
  int inked = 0, coloured = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QRgb c = page.pixel(x, y);
      if (qGray(c) > 200) continue;
      ++inked;
      if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) ++coloured;
    }
  EXPECT_GT(inked, 0);
  EXPECT_EQ(coloured, 0);
}

TEST_F(PrintTest, OnPrintingCanCancel) {
  Load(FiveSections());
  QFile::remove(Path("system.pdf"));
  bool printed = false;
  printing->OnPrinting = [](TViewerPrinting*, bool& stop) { stop = true; };
  printing->OnPrinted = [&](TViewerPrinting*) { printed = true; };
  printing->Print();
  EXPECT_FALSE(printed);
  EXPECT_FALSE(QFile::exists(Path("system.pdf")));
  printing->OnPrinting = nullptr;
  printing->Print();
  EXPECT_TRUE(printed);
  EXPECT_TRUE(QFile::exists(Path("system.pdf")));
}

TEST_F(PrintTest, PagesAddedToAGivenPrintersJobAndSeveralDocumentsInOne) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  auto target = PdfPrinter(Path("job.pdf"));
  TvwPrinter prn(target.get());
  Load(FiveSections());
  printing->Print(1, 2, &prn);
  EXPECT_TRUE(prn.Printing());  // the caller's job stays open
  Load(LongTable(10));
  printing->Print(1, INT_MAX, &prn);
  prn.EndDoc();
  ASSERT_EQ(Pages(Path("job.pdf")), 3);
  EXPECT_TRUE(Text(Path("job.pdf"), 2).contains("Section 2"));
  EXPECT_TRUE(Text(Path("job.pdf"), 3).contains("Row 9 cell"));

  // OpenPrint keeps one job on the system printer across documents; ClosePrint sends it.
  QFile::remove(Path("system.pdf"));
  printing->OpenPrint();
  Load(FiveSections());
  printing->Print();
  Load(LongTable(10));
  printing->Print();
  ASSERT_NE(printing->OpenPrinter(), nullptr);
  EXPECT_TRUE(printing->OpenPrinter()->Printing());
  EXPECT_EQ(printing->OpenPrinter()->PageNumber(), 6);
  printing->ClosePrint();
  EXPECT_EQ(printing->OpenPrinter(), nullptr);
  ASSERT_EQ(Pages(Path("system.pdf")), 6);
  EXPECT_TRUE(Text(Path("system.pdf"), 5).contains("Section 5"));
  EXPECT_TRUE(Text(Path("system.pdf"), 6).contains("Row 9 cell"));
  // AbortPrint drops the job.
  QFile::remove(Path("system.pdf"));
  printing->OpenPrint();
  printing->Print();
  EXPECT_TRUE(printing->OpenPrinter()->Printing());
  printing->AbortPrint();
  EXPECT_EQ(printing->OpenPrinter(), nullptr);
  EXPECT_FALSE(QFile::exists(Path("system.pdf")));
}

// Dark pixels of a page raster.
int Ink(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 200) ++n;
  return n;
}

TEST_F(PrintTest, PrintOnlyRulesNeverApplyAndFormControlsPrintAsPictures) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  const std::u16string head = u"<!DOCTYPE HTML><html><head><style>@media print { .screen { display: none } }"
                              u"</style></head><body><p class=screen>Screen paragraph</p>";
  Load(head + u"</body></html>");
  printing->Print();
  EXPECT_TRUE(Text(Path("system.pdf"), 1).contains("Screen paragraph"));
  const int plain = Ink(Raster(Path("system.pdf"), 1));
  Load(head + u"<form><input type=text size=30 value=\"typed\"><input type=checkbox checked></form></body></html>");
  printing->Print();
  EXPECT_TRUE(Text(Path("system.pdf"), 1).contains("Screen paragraph"));
  // The controls' pictures add their frames and the check mark.
  EXPECT_GT(Ink(Raster(Path("system.pdf"), 1)), plain + 200);
}

TEST_F(PrintTest, FootRowsCloseEveryPageTheTableCrosses) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  std::u16string html = LongTable(120);
  html.replace(html.find(u"<tbody>"), 7, u"<tfoot><tr><td>Foot total</td><td>sum</td></tr></tfoot><tbody>");
  Load(html);
  printing->Print();
  const QString pdf = Path("system.pdf");
  const int pages = Pages(pdf);
  ASSERT_GE(pages, 3);
  int next = 0;
  for (int p = 1; p <= pages; ++p) {
    QStringList lines;
    for (const QString& line : Text(pdf, p).split('\n'))
      if (!line.trimmed().isEmpty()) lines << line;
    ASSERT_GE(lines.size(), 3);
    // Head first, the foot last (below the page's last body row), each once.
    EXPECT_TRUE(lines.first().contains("Head Alpha")) << p;
    EXPECT_TRUE(lines.last().contains("Foot total")) << lines.join('|').toStdString();
    EXPECT_EQ(lines.filter("Foot total").size(), 1) << p;
    const QRegularExpression row("Row (\\d+) cell");
    for (const QString& line : lines)
      if (const auto m = row.match(line); m.hasMatch()) {
        EXPECT_EQ(m.captured(1).toInt(), next++) << p;
      }
  }
  EXPECT_EQ(next, 120);
}

TEST_F(PrintTest, KeepTogetherAndBreakAfterMoveTheCut) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  // Filler lines up to near the page's end, then a block of eight lines that must stay whole.
  std::u16string s = u"<!DOCTYPE HTML><html><body>";
  for (int i = 0; i < 46; ++i) s += u"<div>Filler " + Num(i) + u"</div>";
  s += u"<div style=\"page-break-inside: avoid\">";
  for (int i = 0; i < 8; ++i) s += u"Kept line " + Num(i) + u"<br>";
  s += u"</div><div style=\"page-break-after: always\">Before the break</div><div>After the break</div>";
  Load(s + u"</body></html>");
  printing->Print();
  const QString pdf = Path("system.pdf");
  ASSERT_EQ(Pages(pdf), 3);
  EXPECT_TRUE(Text(pdf, 1).contains("Filler 45"));
  EXPECT_EQ(Text(pdf, 1).count("Kept line"), 0);
  EXPECT_EQ(Text(pdf, 2).count("Kept line"), 8);
  EXPECT_TRUE(Text(pdf, 2).contains("Before the break"));
  EXPECT_TRUE(Text(pdf, 3).contains("After the break"));
}

// Two pages of rows with a box fixed to the bottom right, and boxes placed absolute from the top left and the
// bottom right of the first page: the fixed box prints whole on both pages at the page area's bottom right,
// the absolute ones on the first page measured from the page area's edges; nothing adds a sheet beside the
// pages.
TEST_F(PrintTest, PositionedBoxesArePlacedOnThePage) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  viewer->SetMarginWidth(0);
  viewer->SetMarginHeight(0);
  std::u16string s = u"<!DOCTYPE HTML><html><body>";
  for (int i = 0; i < 80; ++i) s += u"<div>Row " + Num(i) + u"</div>";
  s += u"<div style=\"position:absolute;left:40px;top:10px;width:50px;height:50px;border:10px solid #00ff00\"></div>"
       u"<div style=\"position:absolute;right:100px;bottom:60px;width:30px;height:30px;border:10px solid #0000ff\">"
       u"</div><div style=\"position:fixed;right:10px;bottom:10px;width:40px;height:20px;border:10px solid #ff0000\">"
       u"Foot</div>";
  Load(s + u"</body></html>");
  printing->Print();
  const QString pdf = Path("system.pdf");
  ASSERT_EQ(Pages(pdf), 2);
  // At 96 pixels per inch the page is 794 x 1123 and its area starts 75.6 pixels (2 cm) in from every edge.
  const auto bounds = [](const QImage& img, auto isColour) {
    QRect r;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (isColour(img.pixel(x, y))) r |= QRect(x, y, 1, 1);
    return r;
  };
  const auto green = [](QRgb p) { return qGreen(p) > 200 && qRed(p) < 80 && qBlue(p) < 80; };
  const auto blue = [](QRgb p) { return qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80; };
  const auto red = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; };
  // The page area in the raster's pixels: 2 cm (472 of the printer's dots, 75 pixels) in from the left and the
  // top, 642 wide and 971 high.
  const int left = 75, top = 75, right = 75 + 642, bottom = 75 + 971;
  for (int page : {1, 2}) {
    SCOPED_TRACE(page);
    const QImage img = Raster(pdf, page);
    ASSERT_FALSE(img.isNull());
    // Whole on both pages, though the first page was cut above its bottom.
    EXPECT_EQ(bounds(img, red), QRect(right - 10 - 60, bottom - 10 - 40, 60, 40));
    EXPECT_TRUE(Text(pdf, page).contains("Foot"));
  }
  const QImage first = Raster(pdf, 1);
  EXPECT_EQ(bounds(first, green), QRect(left + 40, top + 10, 70, 70));
  EXPECT_EQ(bounds(first, blue), QRect(right - 100 - 50, bottom - 60 - 50, 50, 50));
}

// Rows of a page raster holding a dark pixel in columns [x0, x1) (rows [y0, y1)).
std::vector<int> DarkRowsIn(const QImage& img, int x0, int x1, int y0 = 0, int y1 = INT_MAX) {
  std::vector<int> rows;
  for (int y = std::max(y0, 0); y < std::min(y1, img.height()); ++y)
    for (int x = x0; x < x1; ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        rows.push_back(y);
        break;
      }
  return rows;
}

// What a host draws in the header and footer bands lands in its band: a canvas band's origin is the band's top
// corner (the page's top, the bottom margin's top) and text is placed by its top, whichever way the host writes it
// (a plain text call places text by its top in any case; one that heeds the canvas's alignment shows that the
// bands get the alignment back even from a host that left it on the baseline); the document's title names the
// job. A4 at 96 pixels per inch: the 2 cm margins are about 75 rows, the bottom margin starts near row 1046.
TEST_F(PrintTest, CanvasBandsDrawFromTheirCornerAndTheTitleNamesTheJob) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  Load(u"<!DOCTYPE HTML><html><head><title>Harbour Chart Notes</title></head><body><p>Body</p></body></html>");
  const auto band = [](ICanvas* c) {
    c->SetBrush(clBlack);
    c->FillRect({730, 0, 770, 10});
    CanvasFont font;
    font.Name = "DejaVu Sans";
    font.PixelHeight = 30;
    font.Color = clBlack;
    c->SetFont(font);
    c->TextOut(5, 40, "H");
    c->ExtTextOut(85, 40, nullptr, u"H", nullptr);
  };
  printing->OnPrintHeader = [&](TViewerPrinting*, ICanvas* c, int, int, int, bool&) { band(c); };
  printing->OnPrintFooter = [&](TViewerPrinting*, ICanvas* c, int, int, int, bool&) { band(c); };
  // The viewer's own job, and a host's job whose canvas the host left aligning text by its baseline.
  for (const bool hostsJob : {false, true}) {
    SCOPED_TRACE(hostsJob ? "a host's job" : "the viewer's job");
    const QString pdf = Path(hostsJob ? "host.pdf" : "system.pdf");
    if (hostsJob) {
      auto target = PdfPrinter(pdf);
      TvwPrinter prn(target.get());
      prn.BeginDoc();
      prn.Canvas()->SetTextAlign(CanvasTextAlign::Baseline);
      printing->Print(1, INT_MAX, &prn);
      prn.EndDoc();
    } else {
      printing->Print();
      const auto info = Poppler("pdfinfo", {pdf});
      ASSERT_TRUE(info.has_value());
      EXPECT_TRUE(info->contains(QRegularExpression("Title:\\s+Harbour Chart Notes"))) << info->toStdString();
    }
    // (A host's open job takes the document on a sheet after its own.)
    const QImage page = Raster(pdf, Pages(pdf));
    ASSERT_FALSE(page.isNull());
    const struct {
      const char* band;
      int top;
    } bands[] = {{"header", 0}, {"footer", 1046}};
    for (const auto& b : bands) {
      SCOPED_TRACE(b.band);
      const std::vector<int> bar = DarkRowsIn(page, 735, 765, b.top - 20, b.top + 30);
      ASSERT_FALSE(bar.empty());
      EXPECT_NEAR(bar.front(), b.top, 2);
      EXPECT_NEAR(bar.back(), b.top + 10, 2);
      // Each letter hangs from its top at 40: none of it above.
      const struct {
        const char* call;
        int x0, x1;
      } letters[] = {{"plain", 0, 70}, {"heeding the alignment", 75, 145}};
      for (const auto& l : letters) {
        SCOPED_TRACE(l.call);
        const std::vector<int> letter = DarkRowsIn(page, l.x0, l.x1, b.top + 5, b.top + 75);
        ASSERT_FALSE(letter.empty());
        EXPECT_GE(letter.front(), b.top + 40);
        EXPECT_LE(letter.front(), b.top + 50);
      }
    }
  }
}

// An HTML header's page background fills its band between the edges the host gave.
TEST_F(PrintTest, AnHtmlHeadersBackgroundFillsItsBandBetweenItsEdges) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  Load(u"<!DOCTYPE HTML><html><body><p>Body text</p></body></html>");
  printing->OnPrintHTMLHeader = [&](TViewerPrinting*, TDocViewer* hf, int, bool, int& xl, int& xr, bool&) {
    xl += 100;
    xr -= 100;
    hf->LoadFromString(u"<!DOCTYPE HTML><html><body style=\"background-color:#000080\"><p>HEAD</p></body></html>");
  };
  printing->Print();
  const QImage img = Raster(Path("system.pdf"), 1);
  ASSERT_FALSE(img.isNull());
  int minX = INT_MAX, maxX = -1, maxY = -1;
  for (int y = 0; y < 75; ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c(img.pixel(x, y));
      if (c.blue() > 100 && c.red() < 60 && c.green() < 60) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
      }
    }
  EXPECT_NEAR(minX, 175, 2);
  EXPECT_NEAR(maxX, 617, 2);
  EXPECT_NEAR(maxY, 74, 2);  // down to the body
}

// A document wider than the page: the printed size is the document's own width, and the width ratio is rounded
// to whole pixels per inch (the page is 642 pixels wide between its 2 cm margins).
TEST_F(PrintTest, TheWidthRatioAndPrintedSizeOfAWideDocument) {
  const struct {
    int width;
    double ratio;
  } cases[] = {{1200, 180.0 / 96}, {1000, 150.0 / 96}, {2000, 300.0 / 96}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    Load(u"<!DOCTYPE HTML><html><body style=\"margin:0\"><div style=\"width:" + U16(std::to_string(c.width)) +
         u"px; height:50px\">wide</div></body></html>");
    double ratio = 0;
    printing->NumPrinterPages(ratio);
    EXPECT_DOUBLE_EQ(ratio, c.ratio);
    TMetaFilePrinter mf;
    int w = 0, h = 0;
    printing->NumPrinterPages(mf, w, h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(printing->PrintedSize().x(), c.width);
  }
}

// The first page of a preview on white paper, as the printer's device draws it.
QImage FirstPageImage(const TMetaFilePrinter& mf) {
  QImage image(mf.PaperWidth(), mf.PaperHeight(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.drawPicture(0, 0, *mf.GetMetaFile(0));
  return image;
}

// A preview that only counts pages draws nothing, an HTML header's band neither (its text nor its background); a
// preview that shows them draws the header.
TEST_F(PrintTest, ACountingPreviewDrawsNoHtmlHeader) {
  Load(u"<!DOCTYPE HTML><html><body><p>Body</p></body></html>");
  const struct {
    const char* name;
    std::u16string band;
  } bands[] = {
      {"text", u"<!DOCTYPE HTML><html><body><p style=\"font-size:40px\">HEADER HEADER</p></body></html>"},
      {"background", u"<!DOCTYPE HTML><html><body style=\"background-color:#000000\"><p>&nbsp;</p></body></html>"},
  };
  for (const auto& band : bands) {
    SCOPED_TRACE(band.name);
    printing->OnPrintHTMLHeader = [&](TViewerPrinting*, TDocViewer* hf, int, bool, int&, int&, bool&) {
      hf->LoadFromString(band.band);
    };
    for (const bool counting : {false, true}) {
      SCOPED_TRACE(counting ? "counting" : "showing");
      TMetaFilePrinter mf;
      EXPECT_EQ(printing->PrintPreview(&mf, counting, 1, INT_MAX), 1);
      ASSERT_NE(mf.GetMetaFile(0), nullptr);
      const QImage image = FirstPageImage(mf);
      int ink = 0;
      const int top = mf.PaperHeight() * 2 / 30;  // the top margin: 2 cm of A4's 29.7
      for (int y = 0; y < top; ++y)
        for (int x = 0; x < image.width(); ++x)
          if (qGray(image.pixel(x, y)) < 128) ++ink;
      if (counting) {
        EXPECT_EQ(ink, 0);
      } else {
        EXPECT_GT(ink, 0);
      }
    }
  }
  printing->OnPrintHTMLHeader = nullptr;
}

// The band's viewer takes the viewer's page settings: its default background, font, size and colour, its code
// page, and quirks where the viewer's document uses them. The band's own document names none of them: its
// background and its text in the top margin show the viewer's.
TEST_F(PrintTest, AnHtmlBandTakesTheViewersPageSettings) {
  const struct {
    const char* name;
    std::function<void(TDocViewer&)> set;    // on the viewer
    std::function<bool(TDocViewer&)> taken;  // by the band's viewer, in the header event
  } settings[] = {
      {"default background", [](TDocViewer& v) { v.SetDefBackground(MakeColor(0, 0, 255)); },
       [](TDocViewer& v) { return v.DefBackground() == MakeColor(0, 0, 255); }},
      {"font colour", [](TDocViewer& v) { v.SetDefFontColor(MakeColor(255, 0, 0)); },
       [](TDocViewer& v) { return v.DefFontColor() == MakeColor(255, 0, 0); }},
      {"font name", [](TDocViewer& v) { v.SetDefFontName(u"DejaVu Serif"); },
       [](TDocViewer& v) { return v.DefFontName() == u"DejaVu Serif"; }},
      {"font size", [](TDocViewer& v) { v.SetDefFontSize(30); }, [](TDocViewer& v) { return v.DefFontSize() == 30; }},
      {"code page", [](TDocViewer& v) { v.SetCodePage(1251); }, [](TDocViewer& v) { return v.CodePage() == 1251; }},
      {"quirks", [](TDocViewer& v) { v.SetQuirksMode(qmQuirks); },
       [](TDocViewer& v) { return v.QuirksMode() == qmQuirks; }},
  };
  for (const auto& s : settings) s.set(*viewer);
  Load(u"<html><body><p>Body</p></body></html>");
  ASSERT_TRUE(viewer->UseQuirksMode());
  std::string notTaken;
  int events = 0;
  printing->OnPrintHTMLHeader = [&](TViewerPrinting*, TDocViewer* hf, int, bool, int&, int&, bool&) {
    ++events;
    for (const auto& s : settings)
      if (!s.taken(*hf)) notTaken += std::string(notTaken.empty() ? "" : ", ") + s.name;
    hf->LoadFromString(u"<p>HEADER HEADER</p>");
  };
  TMetaFilePrinter mf;
  EXPECT_EQ(printing->PrintPreview(&mf, false, 1, INT_MAX), 1);
  printing->OnPrintHTMLHeader = nullptr;
  EXPECT_EQ(events, 1);
  EXPECT_EQ(notTaken, "");
  ASSERT_NE(mf.GetMetaFile(0), nullptr);
  const QImage image = FirstPageImage(mf);
  // In the top margin (2 cm of A4's 29.7): the blue band, and red text about 30 points (250 pixels at 600 dpi)
  // high.
  int blue = 0, redTop = -1, redBottom = -1;
  for (int y = 0; y < mf.PaperHeight() * 2 / 30; ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c(image.pixel(x, y));
      if (c.blue() > 200 && c.red() < 60 && c.green() < 60) ++blue;
      if (c.red() > 200 && c.blue() < 60 && c.green() < 60) {
        if (redTop < 0) redTop = y;
        redBottom = y;
      }
    }
  EXPECT_GT(blue, 0);
  ASSERT_GE(redTop, 0);
  EXPECT_GT(redBottom - redTop, 120);
}

// An HTML footer shows no more than its own document's height: what overflows it below is cut off, even where the
// bottom margin has room. (The footer band starts near row 1046 of A4 at 96 pixels per inch.)
TEST_F(PrintTest, AnHtmlFooterShowsNoMoreThanItsDocumentsHeight) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  Load(u"<!DOCTYPE HTML><html><body><p>Body</p></body></html>");
  printing->OnPrintHTMLFooter = [&](TViewerPrinting*, TDocViewer* hf, int, bool, int&, int&, bool&) {
    hf->LoadFromString(u"<!DOCTYPE HTML><html><body style=\"margin:0\"><div style=\"height:20px; font-size:16px\">"
                       u"FIRST<br>SECOND<br>THIRD</div></body></html>");
  };
  printing->Print();
  const QImage page = Raster(Path("system.pdf"), 1);
  ASSERT_FALSE(page.isNull());
  const std::vector<int> rows = DarkRowsIn(page, 0, page.width(), 1040, page.height());
  ASSERT_FALSE(rows.empty());
  EXPECT_LT(rows.back(), 1046 + 24);
}

// An HTML band's viewer keeps no margin above or below a document whose body sets none of its own: a block
// filling such a footer's document starts at the bottom margin's top, and one filling a header's document ends
// where the body begins (a header's document meets the body with its bottom).
TEST_F(PrintTest, AnHtmlBandsDocumentMeetsItsBandsEdgeWithNoViewerMargin) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  Load(u"<!DOCTYPE HTML><html><body><p>Body</p></body></html>");
  const auto band = [](TViewerPrinting*, TDocViewer* hf, int, bool, int&, int&, bool&) {
    hf->LoadFromString(
        u"<!DOCTYPE HTML><html><body>"
        u"<div style=\"height:20px; background-color:#000000\"></div></body></html>");
  };
  printing->OnPrintHTMLHeader = band;
  printing->OnPrintHTMLFooter = band;
  printing->Print();
  const QImage page = Raster(Path("system.pdf"), 1);
  ASSERT_FALSE(page.isNull());
  // Only the block is dark in these columns: the body's word stands at the left margin, below the header.
  const std::vector<int> head = DarkRowsIn(page, 300, 700, 0, 90);
  ASSERT_FALSE(head.empty());
  EXPECT_NEAR(head.back(), 74, 2);
  EXPECT_NEAR(head.front(), 55, 2);
  const std::vector<int> foot = DarkRowsIn(page, 300, 700, 1030, page.height());
  ASSERT_FALSE(foot.empty());
  EXPECT_NEAR(foot.front(), 1047, 2);
  EXPECT_NEAR(foot.back(), 1066, 2);
}

}  // namespace
}  // namespace print_pdf_test
}  // namespace tidewell::htmlview::test
