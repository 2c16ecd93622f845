/*
 * Tests the page printer's document cycle, the printer map and the print geometry without a real
 * printer. FakePagePrinter supplies fixed caps and hands out counted pages with canvases that
 * write to logs, so a test can see what was painted, which canvases were destroyed and how many
 * pages are still held. The geometry tests call the free functions directly and compare them with
 * numbers worked out by hand.
 */
#include "htmlview/printing/ht_printer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "htmlview/printing/print_geometry.h"

namespace tidewell::htmlview {
namespace {

// A canvas that only remembers what a page printer does to it.
class RecordingCanvas : public ICanvas {
 public:
  // Kept apart from the canvas because the printer destroys the canvas when a page is finished,
  // and the tests read the results after that.
  struct Log {
    int rectangles = 0;
    CanvasRect lastRect;
    TColor brush = 0;
    bool destroyed = false;
  };
  explicit RecordingCanvas(Log* log) : log_(log) {}
  // Writes to the log while the canvas is going away, so the log has to outlive the canvas.
  ~RecordingCanvas() override { log_->destroyed = true; }
  void SetPen(TColor, int, CanvasPenStyle, CanvasPenCap) override {}
  void SetBrush(TColor color, CanvasBrushStyle) override { log_->brush = color; }
  // Unlike most of the drawing calls here, the font is really stored: the tests read it back
  // through Font() to see what a new page starts with.
  void SetFont(const CanvasFont& font) override { font_ = font; }
  const CanvasFont& Font() const override { return font_; }
  void TextOut(int, int, const std::string&) override {}
  int TextWidth(const std::string&) override { return 0; }
  int TextHeight(const std::string&) override { return 0; }
  void FillRect(const CanvasRect&) override {}
  void FrameRect(const CanvasRect&) override {}
  void Rectangle(const CanvasRect& r) override {
    ++log_->rectangles;
    log_->lastRect = r;
  }
  void Ellipse(const CanvasRect&) override {}
  void MoveTo(int, int) override {}
  void LineTo(int, int) override {}
  void IntersectClipRect(const CanvasRect&) override {}
  void ResetClip() override {}
  void SetBkColor(TColor) override {}
  void SetBkMode(bool) override {}
  void SetTextAlign(CanvasTextAlign) override {}
  void SetTextCharacterExtra(int) override {}
  int ExtTextOut(int, int, const CanvasRect*, std::u16string_view, const int*) override { return 0; }
  int TextExtent(std::u16string_view) override { return 0; }
  void TextCell(int& h, int& d) override { h = d = 0; }
  void Polygon(const CanvasPoint*, int) override {}
  void Polyline(const CanvasPoint*, int, bool) override {}
  void SetWindowOrg(int, int) override {}
  CanvasPoint WindowOrg() const override { return {}; }
  bool GetDeviceClipBox(CanvasRect&) const override { return false; }
  void IntersectDeviceClipRect(const CanvasRect&) override {}
  void ExcludeDeviceClipRect(const CanvasRect&) override {}
  int Save() override { return 1; }
  void Restore(int) override {}

 private:
  Log* log_;
  CanvasFont font_;
};

// Counts itself in on construction and out on destruction, so the counter shows how many page
// objects exist, independently of what PageNumber reports.
class CountedPage : public ThtPrintPage {
 public:
  explicit CountedPage(int* alive) : alive_(alive) { ++*alive_; }
  ~CountedPage() override { --*alive_; }

 private:
  int* alive_;
};

// A page printer on a measured (or missing) printer whose pages count themselves.
class FakePagePrinter : public ThtPagePrinter {
 public:
  // In order: resolution, paper, printable area and offsets. The printable area equals the paper
  // here, so there are no unprintable strips. Resetting the optional stands for a system without a
  // printer.
  std::optional<TPrinterCaps> printer = TPrinterCaps{600, 600, 4961, 7016, 4961, 7016, 0, 0};
  int alivePages = 0;
  std::vector<std::unique_ptr<RecordingCanvas::Log>> logs;
  const char* ClassName() const override { return "FakePagePrinter"; }

 protected:
  std::optional<TPrinterCaps> MeasurePrinter() override { return printer; }
  std::pair<std::unique_ptr<ThtPrintPage>, std::unique_ptr<ICanvas>> CreatePage() override {
    // One log for each page created, in page order, including a page that EndDoc later drops. Each
    // log is allocated separately, so the pointer held by its canvas stays valid when the vector
    // grows.
    logs.push_back(std::make_unique<RecordingCanvas::Log>());
    return {std::make_unique<CountedPage>(&alivePages), std::make_unique<RecordingCanvas>(logs.back().get())};
  }
};

TEST(PagePrinter, ALastPageBegunButNeverDrawnOnIsDropped) {
  // Both runs begin four pages, one from BeginDoc and three from NewPage. They differ only in
  // whether the fourth page's canvas is asked for.
  for (const bool drawFourth : {false, true}) {
    FakePagePrinter p;
    p.BeginDoc();
    p.Canvas();
    for (int i = 0; i < 3; ++i) {
      p.NewPage();
      // Asking for the canvas is enough to count a page as used; nothing has to be drawn. Pages 2
      // and 3 are used in both runs, page 4 only in the second.
      if (i < 2 || drawFourth) p.Canvas();
    }
    // The unused page still counts while the document is open; only EndDoc drops it.
    EXPECT_EQ(p.PageNumber(), 4);
    p.EndDoc();
    EXPECT_EQ(p.PageNumber(), drawFourth ? 4 : 3) << drawFourth;
    EXPECT_EQ(p.LastAvailablePage(), p.PageNumber());
    // The dropped page must be destroyed too, not just left out of the count.
    EXPECT_EQ(p.alivePages, p.PageNumber());
    EXPECT_FALSE(p.Printing());
    // Every canvas is gone, so every page's recording is finished.
    for (const auto& log : p.logs) EXPECT_TRUE(log->destroyed);
  }
}

TEST(PagePrinter, PagesStartWhiteAndKeepTheFontOfThePageBefore) {
  FakePagePrinter p;
  p.BeginDoc();
  // BeginDoc alone has to create the first page and paint it: the log is checked before the test
  // asks for a canvas.
  ASSERT_EQ(p.logs.size(), 1u);
  EXPECT_EQ(p.logs[0]->rectangles, 1);
  EXPECT_EQ(p.logs[0]->lastRect.Right, 4961);
  EXPECT_EQ(p.logs[0]->lastRect.Bottom, 7016);
  EXPECT_EQ(p.logs[0]->brush, clWhite);
  EXPECT_EQ(p.Canvas()->Font().Name, "Arial");
  EXPECT_EQ(p.Canvas()->Font().Size, 10);
  CanvasFont f;
  f.Name = "Serif";
  f.Size = 14;
  p.Canvas()->SetFont(f);
  p.NewPage();
  EXPECT_TRUE(p.logs[0]->destroyed);  // the previous page is finished
  // The first canvas is already gone here, so the font must have been carried over to the new one.
  EXPECT_EQ(p.Canvas()->Font().Name, "Serif");
  EXPECT_EQ(p.Canvas()->Font().Size, 14);
  p.EndDoc();
}

// The first page's font is Arial of 10 points at the preview's resolution (a canvas font's size counts points
// of 96 pixels per inch); the next page keeps it.
TEST(PagePrinter, TheFirstPageFontIsTenPointsAtThePreviewResolution) {
  // The expected size is 10 x ppi / 96: 72 gives 7.5 and 600 gives 62.5.
  const struct {
    int ppi;
    double size;
  } cases[] = {{96, 10}, {72, 7.5}, {192, 20}, {600, 62.5}};
  for (const auto& c : cases) {
    FakePagePrinter p;
    // Set before BeginDoc, because the first page gets its font there.
    p.SetPreviewPixelsPerInch(c.ppi);
    p.BeginDoc();
    EXPECT_EQ(p.Canvas()->Font().Name, "Arial") << c.ppi;
    EXPECT_DOUBLE_EQ(p.Canvas()->Font().Size, c.size) << c.ppi;
    p.NewPage();
    EXPECT_DOUBLE_EQ(p.Canvas()->Font().Size, c.size) << c.ppi;
    p.EndDoc();
  }
}

TEST(PagePrinter, PageEventsCountPagesAndANewDocumentOrAbortFreesThePages) {
  FakePagePrinter p;
  std::vector<int> seen;
  // Page numbers count from 1, and the stop flag must arrive cleared. This handler never sets it,
  // so the document runs to its end.
  p.OnPageEvent = [&](void* sender, int n, bool& stop) {
    EXPECT_EQ(sender, &p);
    EXPECT_FALSE(stop);
    seen.push_back(n);
  };
  p.BeginDoc();
  p.Canvas();
  p.NewPage();
  p.Canvas();
  p.EndDoc();
  // Checked only after EndDoc, so the test fixes the order and number of the events but not which
  // call raises each.
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(p.alivePages, 2);
  p.BeginDoc();
  // The two pages of the finished document are freed and one new page is begun; keeping the old
  // ones would give 3.
  EXPECT_EQ(p.alivePages, 1);
  p.Abort();
  EXPECT_EQ(p.alivePages, 0);
  EXPECT_FALSE(p.Printing());
  // With no pages left, asking for the first one gives null rather than an error.
  EXPECT_EQ(p.GetPage(0), nullptr);
}

TEST(PagePrinter, WithoutAPrinterBeginDocRaisesAndPrintsNothing) {
  FakePagePrinter p;
  // MeasurePrinter now returns nothing, so BeginDoc has to fail before it changes any state:
  // afterwards no document is open and no page exists.
  p.printer.reset();
  try {
    p.BeginDoc();
    FAIL() << "no error";
  } catch (const EPrinter& e) {
    EXPECT_STREQ(e.what(), "Printer not available");
  }
  EXPECT_FALSE(p.Printing());
  EXPECT_EQ(p.PageNumber(), 0);
}

TEST(PagePrinter, UnitsSetTheConversionFactor) {
  FakePagePrinter p;
  EXPECT_EQ(p.Units(), unInches);
  // The factor is centimetres per inch, and switching back to inches must restore exactly 1.
  p.SetUnits(unCentimeters);
  EXPECT_DOUBLE_EQ(p.ConvFac(), 2.54);
  p.SetUnits(unInches);
  EXPECT_DOUBLE_EQ(p.ConvFac(), 1.0);
}

TEST(Printer, CheckPrintingNamesWhatWasExpected) {
  FakePagePrinter p;
  // The argument is the state the caller expects, so a printer that has not begun a document
  // passes with false and raises with true.
  EXPECT_NO_THROW(p.CheckPrinting(false));
  try {
    p.CheckPrinting(true);
    FAIL();
  } catch (const EPrinter& e) {
    EXPECT_STREQ(e.what(), "Printer is not currently printing");
  }
  p.BeginDoc();
  try {
    p.CheckPrinting(false);
    FAIL();
  } catch (const EPrinter& e) {
    EXPECT_STREQ(e.what(), "Printing in progress");
  }
  FakePagePrinter other;
  // `other` never began a document, so its geometry was still all zeros and the equality below can
  // only come from Assign.
  other.Assign(p);
  EXPECT_EQ(other.Caps(), p.Caps());
  p.EndDoc();
}

TEST(PrinterMap, PutGetRemoveByKey) {
  TPrinterMap map;
  FakePagePrinter a, b;
  // Only the addresses serve as keys. Both integers hold 0, so a map that compared the values
  // behind the pointers would confuse them.
  int ka = 0, kb = 0;
  EXPECT_EQ(map.Put(&ka, &a), nullptr);
  EXPECT_EQ(map.Put(&kb, &b), nullptr);
  EXPECT_EQ(map.Get(&ka), &a);
  EXPECT_EQ(map.Get(&kb), &b);
  EXPECT_EQ(map.Put(&ka, &b), &a);  // replaced, the old value handed back
  EXPECT_EQ(map.Get(&ka), &b);
  // Both keys map to `b` at this point. Removing one must leave the other pair in place, which the
  // final count of 1 confirms.
  EXPECT_EQ(map.Remove(&ka), &b);
  EXPECT_EQ(map.Remove(&ka), nullptr);
  EXPECT_EQ(map.Get(&ka), nullptr);
  EXPECT_EQ(map.Count(), 1);
}

// ---------------------------------------------------------------------------------------------------------

TEST(PrintGeometry, LogicalUnitsFromDevicePixelsOnEachAxis) {
  struct Case {
    const char* name;
    TPrinterCaps caps;
    int ppi;
    double scale;
    int L, Left, Top, W, H, LeftDev, TopDev;
  };
  // In the first row the body is 4961 - 2 x 472 = 4017 device pixels wide, and 4017 x 96 / 600 =
  // 642.72 gives 642. The offsets row ends at the same width: its right strip is 4961 - 4800 - 100
  // = 61, so the right margin is 472 - 61 = 411 and 4800 - 372 - 411 is again 4017. Margins count
  // from the paper's edge, so the body keeps its size whatever the printable area is.
  const Case cases[] = {
      // 2 cm = Trunc(2 / 2.54 x 600) = 472 device pixels = Trunc(472 x 96 / 600) = 75 logical units.
      {"A4 600 dpi", {600, 600, 4961, 7016, 4961, 7016, 0, 0}, 96, 1.0, 96, 75, 75, 642, 971, 472, 472},
      // Unequal resolutions: the top margin is counted in the vertical resolution.
      {"600 x 1200", {600, 1200, 4961, 14032, 4961, 14032, 0, 0}, 96, 1.0, 96, 75, 75, 642, 971, 472, 944},
      // Offsets and unprintable strips come off the margins.
      {"offsets", {600, 600, 4961, 7016, 4800, 6800, 100, 120}, 96, 1.0, 96, 59, 56, 642, 971, 372, 352},
      // Scale 2: twice as many logical units per inch.
      {"scale 2", {600, 600, 4961, 7016, 4961, 7016, 0, 0}, 96, 2.0, 192, 151, 151, 1285, 1943, 472, 472},
      // L rounds halves to the even neighbour: 5 x 0.5 = 2.5 gives 2.
      {"half to even", {600, 600, 4961, 7016, 4961, 7016, 0, 0}, 5, 0.5, 2, 1, 1, 13, 20, 472, 472},
  };
  for (const Case& c : cases) {
    const ThtPrintGeometry g = ComputePrintGeometry(c.caps, c.ppi, c.scale, ThtPrintMargins{});
    EXPECT_EQ(g.L, c.L) << c.name;
    EXPECT_EQ(g.Left, c.Left) << c.name;
    EXPECT_EQ(g.Top, c.Top) << c.name;
    EXPECT_EQ(g.W, c.W) << c.name;
    EXPECT_EQ(g.H, c.H) << c.name;
    EXPECT_EQ(g.LeftDev, c.LeftDev) << c.name;
    EXPECT_EQ(g.TopDev, c.TopDev) << c.name;
    // The table has no right margin column, so the width is checked against the margins the
    // function itself returned.
    EXPECT_EQ(g.WDev, c.caps.PageWidth - g.LeftDev - g.RightDev) << c.name;
    EXPECT_EQ(g.PageW, static_cast<int>(static_cast<double>(c.caps.PageWidth) * g.L / c.caps.PixelsPerInchX))
        << c.name;
    EXPECT_EQ(g.PageH, static_cast<int>(static_cast<double>(c.caps.PageHeight) * g.L / c.caps.PixelsPerInchY))
        << c.name;
  }
}

TEST(PrintGeometry, EachScaleComesFromTheOtherAxis) {
  const ThtPrintGeometry g =
      ComputePrintGeometry({600, 1200, 4961, 14032, 4961, 14032, 0, 0}, 96, 1.0, ThtPrintMargins{});
  // The two resolutions differ, so taking each scale from its own axis would swap these values and
  // fail.
  EXPECT_FLOAT_EQ(g.ScaleX, 100.0f / 1200);
  EXPECT_FLOAT_EQ(g.ScaleY, 100.0f / 600);
  // The page is as tall in logical units as an A4 page at 600 x 600.
  EXPECT_EQ(g.PageH, 1122);
}

TEST(PrintGeometry, UnprintableStripsNeverGoNegative) {
  // A page reported larger than its paper (some drivers round): the strips stay 0.
  const ThtPrintGeometry g = ComputePrintGeometry({300, 300, 2480, 3508, 2490, 3520, 0, 0}, 96, 1.0, {});
  // Without the clamp the strips would be 2480 - 2490 = -10 and 3508 - 3520 = -12, and the right
  // and bottom margins would grow by as much.
  EXPECT_EQ(g.RU, 0);
  EXPECT_EQ(g.BU, 0);
}

TEST(PrintGeometry, AMovedTopMarginShiftsTopAndShortensTheBody) {
  const TPrinterCaps caps{600, 1200, 4961, 14032, 4961, 14032, 0, 0};
  const ThtPrintGeometry start = ComputePrintGeometry(caps, 96, 1.0, {});
  ThtPrintGeometry g = start;
  MoveTopMargin(g, start, 2.54, caps.PixelsPerInchY);  // one inch lower
  EXPECT_EQ(g.Top, start.Top + 96);
  EXPECT_EQ(g.H, start.H - 96);
  EXPECT_EQ(g.TopDev, start.TopDev + 1200);
  EXPECT_EQ(g.HDev, start.HDev - 1200);
  // A zero shift brings back the starting values although `g` was already moved by an inch, which
  // shows that shifts count from `start` and do not accumulate.
  MoveTopMargin(g, start, 0.0, caps.PixelsPerInchY);
  EXPECT_EQ(g.Top, start.Top);
  EXPECT_EQ(g.HDev, start.HDev);
}

TEST(PrintGeometry, WidthRatioAndSheets) {
  // A ratio up to 1 is returned as it is, without rounding to logical units.
  EXPECT_DOUBLE_EQ(PrintWidthRatio(322, 644, 96), 0.5);
  // 1288 / 644 = 2, then Round(2 x 96 + 0.5) / 96: 192.5 rounds to the even 192.
  EXPECT_DOUBLE_EQ(PrintWidthRatio(1288, 644, 96), 2.0);
  // 700 / 644 x 96 is about 104.35; adding 0.5 and rounding gives 105, and 105 / 96 = 1.09375 is
  // slightly more than the plain ratio of about 1.087.
  EXPECT_DOUBLE_EQ(PrintWidthRatio(700, 644, 96), std::nearbyint(700.0 / 644 * 96 + 0.5) / 96);
  EXPECT_GT(PrintWidthRatio(700, 644, 96), 1.0);
  // 1288 fills exactly two sheets, and one unit more needs a third. The limit of 1 cuts the second
  // sheet off, and an empty document still takes one.
  EXPECT_EQ(HorizontalSheets(1288, 644, 2), 2);
  EXPECT_EQ(HorizontalSheets(1288, 644, 1), 1);
  EXPECT_EQ(HorizontalSheets(1289, 644, 5), 3);
  EXPECT_EQ(HorizontalSheets(100, 644, 2), 1);
  EXPECT_EQ(HorizontalSheets(0, 644, 2), 1);
}

TEST(PrintGeometry, ModesCheckedAgainstThePrinterKind) {
  // The flag alone decides the printer's kind; the class name only goes into the error text.
  EXPECT_EQ(ResolvePrintMode(ppAuto, true, "TMetaFilePrinter"), ppPreview);
  EXPECT_EQ(ResolvePrintMode(ppAuto, false, "TvwPrinter"), ppMultiPrint);
  EXPECT_EQ(ResolvePrintMode(ppSinglePrint, false, "TvwPrinter"), ppSinglePrint);
  EXPECT_EQ(ResolvePrintMode(ppNoOutput, true, "TMetaFilePrinter"), ppNoOutput);
  struct Case {
    ThtPrintPreviewMode mode;
    const char* message;
  };
  // Only counting and previewing need kept pages, so these are the two modes refused for a printer
  // without them. The whole message is compared, including the class name at its end.
  for (const Case& c : {Case{ppNoOutput,
                             "Getting the total number of pages to print requires a printer based on "
                             "TMetaFilePrinter but not a TvwPrinter"},
                        Case{ppPreview, "Previewing a print requires a printer based on TMetaFilePrinter but not a "
                                        "TvwPrinter"}}) {
    try {
      ResolvePrintMode(c.mode, false, "TvwPrinter");
      FAIL() << c.message;
    } catch (const EIllegalArgument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace tidewell::htmlview
