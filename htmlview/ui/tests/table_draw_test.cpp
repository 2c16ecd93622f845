// Painting tables into an image with the Qt fonts: cell backgrounds and borders, empty cells, hidden overflow,
// the frame of the table block by BORDER and FRAME; and select-all reaching the text of table cells.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "htmlview/document/block.h"
#include "htmlview/document/border_draw.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/table.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/html_parser.h"
#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/tests/tree_nodes.h"
#include "htmlview/ui/qt_font_provider.h"
#include "htmlview/ui/tests/painted_document.h"
#include "platform/color.h"
#include "platform/ui/painter_canvas.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell::htmlview {
namespace {

QRgb ToQRgb(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

class TableDraw : public PaintedDocumentTest {
 protected:
  template <class T>
  std::vector<T*> All() {
    return test::AllNodes<T>(*doc);
  }
  // The real cells of the first table, row by row.
  std::vector<TCellObj*> Cells() {
    std::vector<TCellObj*> out;
    auto tables = All<THtmlTable>();
    if (tables.empty()) return out;
    for (auto& row : tables[0]->Rows)
      for (auto& e : row->Items)
        if (auto* c = dynamic_cast<TCellObj*>(e.get())) out.push_back(c);
    return out;
  }

};

const QRgb kWhite = qRgb(255, 255, 255), kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255);

TEST_F(TableDraw, CellBackgroundAndItsOnePixelWidening) {
  // A cell with a border style of zero width fills its box; in a table with BORDER its fill reaches one pixel
  // further on every side (under where the border would be), without BORDER it does not.
  for (const bool bordered : {false, true}) {
    SCOPED_TRACE(bordered);
    SetUp();
    Load(std::u16string(u"<table cellspacing=6 cellpadding=0 ") + (bordered ? u"border=1 frame=void" : u"") +
         u"><tr><td bgcolor=#ff0000 style='border-style:solid;border-width:0'>"
         u"<div style='width:40px;height:20px'></div></td><td><div style='width:40px;height:20px'></div></td>"
         u"</tr></table>");
    const QImage img = Paint(200, 80);
    const auto cells = Cells();
    ASSERT_EQ(cells.size(), 2u);
    const ThtRect a = cells[0]->FCell->MyRect;
    ASSERT_EQ(a.Right - a.Left, 40);
    const int my = (a.Top + a.Bottom) / 2, mx = a.Left + 5;
    const QRgb wide = bordered ? kRed : kWhite;
    EXPECT_EQ(img.pixel(a.Left, my), kRed);
    EXPECT_EQ(img.pixel(a.Right - 1, my), kRed);
    EXPECT_EQ(img.pixel(mx, a.Top), kRed);
    EXPECT_EQ(img.pixel(mx, a.Bottom - 1), kRed);
    EXPECT_EQ(img.pixel(a.Left - 1, my), wide);
    EXPECT_EQ(img.pixel(a.Right, my), wide);
    EXPECT_EQ(img.pixel(mx, a.Top - 1), wide);
    EXPECT_EQ(img.pixel(mx, a.Bottom), wide);
    EXPECT_EQ(img.pixel(a.Left - 2, my), kWhite);
    EXPECT_EQ(img.pixel(a.Right + 1, my), kWhite);
    // The cell without a colour leaves the page white.
    const ThtRect b = cells[1]->FCell->MyRect;
    EXPECT_EQ(img.pixel(b.Left + 5, (b.Top + b.Bottom) / 2), kWhite);
  }
}

TEST_F(TableDraw, CellBorderStylesAndEmptyCells) {
  // A solid 2 px border; an empty cell with empty-cells hide keeps its background and loses its border; with
  // the default (show) an empty cell keeps its border.
  Load(u"<table cellspacing=10 cellpadding=0><tr>"
       u"<td style='border:2px solid #0000ff;background:#ff0000'><div style='width:30px;height:20px'></div></td>"
       u"<td style='border:2px solid #0000ff;background:#ff0000;empty-cells:hide;width:30px'></td>"
       u"<td style='border:2px solid #0000ff;width:30px'></td>"
       u"</tr></table>");
  const QImage img = Paint(200, 80);
  const auto cells = Cells();
  ASSERT_EQ(cells.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ThtRect r = cells[static_cast<size_t>(i)]->FCell->MyRect;
    const int my = (r.Top + r.Bottom) / 2;
    // The hidden border leaves its place empty; the background stays inside it.
    const QRgb edge = i == 1 ? kWhite : kBlue;
    EXPECT_EQ(img.pixel(r.Left, my), edge);
    EXPECT_EQ(img.pixel(r.Left + 1, my), edge);
    EXPECT_EQ(img.pixel(r.Right - 1, my), edge);
    EXPECT_EQ(img.pixel(r.Left + 8, r.Top), edge);
    EXPECT_EQ(img.pixel(r.Left + 8, r.Bottom - 1), edge);
    // Inside the border: the background, or nothing for the third cell.
    EXPECT_EQ(img.pixel(r.Left + 2, my), i == 2 ? kWhite : kRed);
    // A cell with a border style fills only its inner box (the table has no BORDER).
    EXPECT_EQ(img.pixel(r.Left - 1, my), kWhite);
  }
}

TEST_F(TableDraw, TheGapOfADoubleBorderShowsTheCellsOwnBackground) {
  // A 6 px double border: two 2 px lines with a 2 px gap, which shows the colour the cell is filled with,
  // whether a BGCOLOR or the style gave it, and a system colour in the colour the visual style gives it for
  // box backgrounds (the fixed scheme when backgrounds are left out of the style's elements).
  const TColor custom = 0x3CB414;  // RGB 20, 180, 60
  const QRgb fixedFace = ToQRgb(static_cast<TColor>(ColorToRGB(clBtnFace)));
  struct Case {
    const char16_t* attributes;
    const char16_t* style;
    TStyleElements elements;
    QRgb fill;
  } const cases[] = {
      {u"bgcolor=#ffd000", u"", AllStyleElements, qRgb(255, 208, 0)},
      {u"", u"background-color:#ffd000;", AllStyleElements, qRgb(255, 208, 0)},
      {u"bgcolor=buttonface", u"", AllStyleElements, ToQRgb(custom)},
      {u"", u"background-color:buttonface;", AllStyleElements, ToQRgb(custom)},
      {u"bgcolor=buttonface", u"", seFont | seBorder, fixedFace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::Utf8(std::u16string(c.attributes) + c.style) + " elements " + std::to_string(c.elements));
    SetUp();
    doc->StyleColor = [custom](TColor s) -> std::optional<TColor> {
      if (s == static_cast<TColor>(clBtnFace)) return custom;
      return std::nullopt;
    };
    doc->SetStyleElements(c.elements);
    Load(std::u16string(u"<table cellspacing=4 cellpadding=0><tr><td ") + c.attributes + u" style='" + c.style +
         u"border:6px double #0000ff'><div style='width:40px;height:20px'></div></td></tr></table>");
    const QImage img = Paint(120, 60);
    const auto cells = Cells();
    ASSERT_EQ(cells.size(), 1u);
    const ThtRect r = cells[0]->FCell->MyRect;
    const int my = (r.Top + r.Bottom) / 2, mx = (r.Left + r.Right) / 2;
    EXPECT_EQ(img.pixel(r.Left + 6, my), c.fill);  // inside the border
    for (const int i : {0, 1, 4, 5}) {
      EXPECT_EQ(img.pixel(r.Left + i, my), kBlue) << i;
      EXPECT_EQ(img.pixel(mx, r.Top + i), kBlue) << i;
    }
    for (const int i : {2, 3}) {
      EXPECT_EQ(img.pixel(r.Left + i, my), c.fill) << i;
      EXPECT_EQ(img.pixel(r.Right - 1 - i, my), c.fill) << i;
      EXPECT_EQ(img.pixel(mx, r.Top + i), c.fill) << i;
      EXPECT_EQ(img.pixel(mx, r.Bottom - 1 - i), c.fill) << i;
    }
  }
}

TEST_F(TableDraw, HiddenOverflowClipsTheContentToTheCell) {
  // A negative text indent pulls the first line left out of its cell: the cell with overflow hidden cuts it at
  // its box, the other lets it spill into the space on its left.
  Load(u"<table cellspacing=40 cellpadding=0><tr>"
       u"<td style='overflow:hidden;text-indent:-30px'>MMMM MMMM</td>"
       u"</tr><tr>"
       u"<td style='text-indent:-30px'>MMMM MMMM</td>"
       u"</tr></table>");
  const QImage img = Paint(300, 200);
  const auto cells = Cells();
  ASSERT_EQ(cells.size(), 2u);
  auto darkLeftOf = [&](const ThtRect& r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left - 35; x < r.Left; ++x)
        if (qGray(img.pixel(x, y)) < 128) ++n;
    return n;
  };
  auto darkInside = [&](const ThtRect& r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (qGray(img.pixel(x, y)) < 128) ++n;
    return n;
  };
  const ThtRect a = cells[0]->FCell->MyRect, b = cells[1]->FCell->MyRect;
  EXPECT_GT(darkInside(a), 0);
  EXPECT_EQ(darkLeftOf(a), 0);
  EXPECT_GT(darkLeftOf(b), 0);
}

TEST_F(TableDraw, TableFrameByBorderAndFrame) {
  const TColor face = ColorToRGB(clBtnFace);
  const QRgb light = ToQRgb(LighterColor(face)), dark = ToQRgb(DarkerColor(face)), solid = ToQRgb(face);
  struct Case {
    const char16_t* attrs;
    QRgb left, top, right, bottom;
  } cases[] = {
      {u"border=1", light, light, dark, dark},                  // four outset sides
      {u"border=1 frame=void", light, light, dark, dark},       // VOID with BORDER 1: still outset
      {u"border=1 frame=hsides", kWhite, solid, kWhite, solid},  // solid top and bottom only
      {u"border=0", kWhite, kWhite, kWhite, kWhite},            // no frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.attrs, c.attrs + std::char_traits<char16_t>::length(c.attrs)));
    SetUp();
    Load(std::u16string(u"<table cellspacing=4 cellpadding=0 ") + c.attrs +
         u"><tr><td style='border-style:none'><div style='width:40px;height:20px'></div></td></tr></table>");
    const QImage img = Paint(200, 80);
    auto blocks = All<TTableBlock>();
    ASSERT_EQ(blocks.size(), 1u);
    const ThtRect r = blocks[0]->MyRect;
    const int my = (r.Top + r.Bottom) / 2, mx = (r.Left + r.Right) / 2;
    EXPECT_EQ(img.pixel(r.Left, my), c.left);
    EXPECT_EQ(img.pixel(mx, r.Top), c.top);
    EXPECT_EQ(img.pixel(r.Right - 1, my), c.right);
    EXPECT_EQ(img.pixel(mx, r.Bottom - 1), c.bottom);
    // One pixel wide: inside it lies the cell spacing.
    EXPECT_EQ(img.pixel(r.Left + 1, my), kWhite);
    EXPECT_EQ(img.pixel(mx, r.Top + 1), kWhite);
  }
}

TEST_F(TableDraw, BorderedTableGivesCellsInsetOnePixelBorders) {
  Load(u"<table border=1 cellspacing=4 cellpadding=0><tr><td bgcolor=#ff0000>"
       u"<div style='width:40px;height:20px'></div></td></tr></table>");
  const QImage img = Paint(200, 80);
  const auto cells = Cells();
  ASSERT_EQ(cells.size(), 1u);
  const ThtRect r = cells[0]->FCell->MyRect;
  ASSERT_EQ(r.Right - r.Left, 42);
  const TColor face = ColorToRGB(clBtnFace);
  const int my = (r.Top + r.Bottom) / 2;
  EXPECT_EQ(img.pixel(r.Left, my), ToQRgb(DarkerColor(face)));
  EXPECT_EQ(img.pixel(r.Right - 1, my), ToQRgb(LighterColor(face)));
  EXPECT_EQ(img.pixel(r.Left + 1, my), kRed);
  EXPECT_EQ(img.pixel(r.Right - 2, my), kRed);
}

// Printing a page 60 px high: rows of 40 px with blue boxes; the second row's height varies.
TEST_F(TableDraw, RowsCrossingThePageBottomWhilePrinting) {
  struct Case {
    int secondRow;
    bool printing;
    int pageBottom;     // after drawing
    bool secondDrawn;  // its box shows between 40 and 60
  } cases[] = {
      {40, true, 40, false},    // a short row crossing the page end starts the next page
      {100, true, 40, false},   // 100 px still counts as short
      {101, true, 60, true},    // a taller row is cut at the page end
      {40, false, 60, true},    // on screen nothing moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.secondRow << (c.printing ? " printing" : " screen"));
    SetUp();
    Load(u"<table cellspacing=0 cellpadding=0>"
         u"<tr><td><div style='width:40px;height:40px;background:#0000ff'></div></td></tr>"
         u"<tr><td><div style='width:40px;height:" +
         QString::number(c.secondRow).toStdU16String() +
         u"px;background:#0000ff'></div></td></tr></table>");
    doc->Printing = c.printing;
    doc->PrintBackground = doc->PrintTableBackground = true;
    const QImage img = Paint(100, 60);
    EXPECT_EQ(doc->PageBottom, c.pageBottom);
    EXPECT_EQ(doc->PageShortened, c.pageBottom != 60);
    EXPECT_EQ(img.pixel(5, 20), kBlue);
    EXPECT_EQ(img.pixel(5, 50), c.secondDrawn ? kBlue : kWhite);
  }
}

TEST_F(TableDraw, RowWithPageBreakBeforeStartsANewPageUnlessAtTheTop) {
  Load(u"<table cellspacing=0 cellpadding=0>"
       u"<tr><td><div style='width:40px;height:20px;background:#0000ff'></div></td></tr>"
       u"<tr style='page-break-before:always'><td><div style='width:40px;height:20px;background:#0000ff'></div>"
       u"</td></tr></table>");
  doc->Printing = true;
  doc->PrintBackground = doc->PrintTableBackground = true;
  QImage img = Paint(100, 200);
  EXPECT_EQ(doc->PageBottom, 20);
  EXPECT_EQ(img.pixel(5, 30), kWhite);
  // The next page starts at the row: it is drawn.
  img = Paint(100, 200, 20);
  EXPECT_EQ(doc->PageBottom, 220);
  EXPECT_EQ(img.pixel(5, 10), kBlue);
}

// The printing engine's page loop over a print copy, with the table-part passes a table asks for: the head at
// the page top, the body below it, the foot under the body. Pages are (0, 0, width, height) with no margins.
std::vector<QImage> PrintPages(ThtDocument& copy, int width, int height, int maxPages) {
  copy.Printing = true;
  copy.TablePartRec = nullptr;
  int sw = 0, curs = 0;
  const int total = copy.DoLogic(nullptr, 0, width, height, 0, sw, curs);
  const ThtRect page{0, 0, width, height};
  std::vector<QImage> pages;
  int pageBottom = 0;
  while (static_cast<int>(pages.size()) < maxPages) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainterCanvas canvas(&img);
      copy.SetYOffset(pageBottom - page.Top);
      auto drawClipped = [&](const ThtRect& r, int x) {
        const int token = canvas.Save();
        canvas.IntersectClipRect({r.Left, r.Top, r.Right, r.Bottom});
        copy.Draw(&canvas, r, 100000, x, 0, 0, 0);
        canvas.Restore(token);
      };
      for (bool first = true;; first = false) {
        TTablePartRec* rec = copy.TablePartRec;
        const TTablePartType part = rec ? rec->TablePart : Normal;
        if (!first && part != DoBody1 && part != DoBody2 && part != DoFoot) break;
        ThtRect r = page;
        switch (part) {
          case Normal:
            copy.Draw(&canvas, page, 100000, 0, 0, 0, 0);
            break;
          case DoHead:
            copy.SetYOffset(rec->PartStart - page.Top);
            r.Bottom = r.Top + rec->PartHeight;
            drawClipped(r, 0);
            break;
          case DoBody1:
          case DoBody3:
            r.Top = copy.PageBottom - copy.YOff - 1;
            copy.SetYOffset(rec->PartStart - r.Top);
            copy.Draw(&canvas, r, 100000, 3 * width, 0, 0, 0);  // a dry pass outside the sheet finds the cut
            rec->TablePart = DoBody2;
            r.Bottom = copy.PageBottom - copy.YOff + 1;
            drawClipped(r, 0);
            break;
          case DoFoot: {
            const int kept = copy.PageBottom;
            r.Top = copy.PageBottom - copy.YOff;
            r.Bottom = r.Top + rec->PartHeight;
            copy.SetYOffset(rec->PartStart - r.Top);
            drawClipped(r, 0);
            copy.PageBottom = kept;
            break;
          }
          case DoBody2:
            break;
        }
      }
    }
    pages.push_back(img);
    const int next = copy.PageBottom;
    if (next >= total || next <= pageBottom) break;
    pageBottom = next;
  }
  return pages;
}

// A page as bands from top to bottom: "H" red, "F" green, a body row by the width of its blue box ("0" is 20 px
// wide, "1" 30 px, ...). Bands under 3 px (the one-pixel joins between passes) are left out.
std::string Bands(const QImage& img) {
  std::string out;
  std::string last;
  int run = 0;
  auto flush = [&]() {
    if (run >= 3 && !last.empty()) out += last;
    run = 0;
  };
  for (int y = 0; y < img.height(); ++y) {
    std::string label;
    const QRgb p = img.pixel(2, y);
    if (p == qRgb(255, 0, 0)) {
      label = "H";
    } else if (p == qRgb(0, 128, 0)) {
      label = "F";
    } else if (p == qRgb(0, 0, 255)) {
      int w = 0;
      while (w < img.width() && img.pixel(w, y) == p) ++w;
      label = std::to_string((w - 20) / 10);
    }
    if (label != last) {
      flush();
      last = label;
    }
    ++run;
  }
  flush();
  return out;
}

TEST_F(TableDraw, PrintedTablesRepeatTheirHeadAndFootOnEveryPage) {
  struct Case {
    bool head, foot;
    std::vector<std::string> pages;  // empty: only the general rules are checked
  } cases[] = {
      {true, true, {"H0F", "H12F", "H34F", "H56F", "H7F"}},
      {true, false, {}},
      {false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.head ? "head " : "") << (c.foot ? "foot" : ""));
    SetUp();
    std::u16string html = u"<table cellspacing=0 cellpadding=0>";
    if (c.head) html += u"<thead><tr><td><div style='width:80px;height:20px;background:#ff0000'></div></thead>";
    if (c.foot) html += u"<tfoot><tr><td><div style='width:80px;height:20px;background:#008000'></div></tfoot>";
    html += u"<tbody>";
    for (int i = 0; i < 8; ++i)
      html += u"<tr><td><div style='height:30px;background:#0000ff;width:" + QString::number(20 + 10 * i).toStdU16String() +
              u"px'></div>";
    html += u"</table>";
    Load(html, 200);
    doc->PrintBackground = true;
    std::unique_ptr<ThtDocument> copy = doc->CreateCopy();
    const std::vector<QImage> pages = PrintPages(*copy, 200, 100, 12);
    std::vector<std::string> bands;
    std::string body;
    for (const QImage& p : pages) {
      bands.push_back(Bands(p));
      const std::string& b = bands.back();
      for (char ch : b)
        if (ch >= '0' && ch <= '9') body += ch;
      if (c.head) {
        EXPECT_EQ(b.front(), 'H') << b;
      }
      if (c.foot) {
        EXPECT_EQ(b.back(), 'F') << b;
      }
      EXPECT_NE(b.find_first_of("01234567"), std::string::npos) << b;  // every page carries body rows
    }
    EXPECT_EQ(body, "01234567");  // each body row once, in order
    EXPECT_GT(pages.size(), 2u);
    if (!c.pages.empty()) {
      EXPECT_EQ(bands, c.pages);
    }
    // The screen document was not touched by printing its copy.
    EXPECT_FALSE(doc->Printing);
    EXPECT_EQ(doc->TablePartRec, nullptr);
  }
}

TEST_F(TableDraw, ATableStartingLowOnAPageMovesToTheNextWhenItFitsThere) {
  struct Case {
    int above;        // height of the block above the table
    int pageBottom;   // after the first page
    bool tableDrawn;
  } cases[] = {
      {70, 70, false},  // starts below two thirds of the 100 px page: the whole table moves on
      {50, 90, true},   // higher up: its first row stays, the second moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.above);
    SetUp();
    Load(u"<div style='height:" + QString::number(c.above).toStdU16String() +
         u"px'></div><table cellspacing=0 cellpadding=0>"
         u"<tr><td><div style='width:40px;height:40px;background:#0000ff'></div>"
         u"<tr><td><div style='width:40px;height:40px;background:#0000ff'></div></table>");
    doc->PrintBackground = true;
    std::unique_ptr<ThtDocument> copy = doc->CreateCopy();
    const std::vector<QImage> pages = PrintPages(*copy, 100, 100, 1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(copy->PageBottom, c.pageBottom);
    EXPECT_EQ(pages[0].pixel(5, c.above + 5), c.tableDrawn ? kBlue : kWhite);
  }
}

TEST_F(TableDraw, KeepIntactAndBreakAfterRowsWhilePrinting) {
  // A page 200 px high; the first row is 40 px, the second 170 px (tall enough to be cut normally).
  struct Case {
    const char16_t* firstStyle;
    const char16_t* secondStyle;
    int pageBottom;
    bool secondDrawn;
  } cases[] = {
      {u"", u"", 200, true},                         // cut at the page end
      {u"", u"page-break-inside:avoid", 40, false},  // kept whole: it moves to the next page
      {u"page-break-after:always", u"", 40, false},  // the page ends after the first row
      // At the top of its page a row breaking before it, or one kept whole that fits, still ends its page.
      {u"page-break-before:always;page-break-after:always", u"", 40, false},
      {u"page-break-inside:avoid;page-break-after:always", u"", 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << QString::fromStdU16String(c.firstStyle).toStdString() << " / "
                                    << QString::fromStdU16String(c.secondStyle).toStdString());
    SetUp();
    Load(std::u16string(u"<table cellspacing=0 cellpadding=0><tr style='") + c.firstStyle +
         u"'><td><div style='width:40px;height:40px;background:#0000ff'></div></td></tr><tr style='" +
         c.secondStyle + u"'><td><div style='width:40px;height:170px;background:#0000ff'></div></td></tr></table>");
    doc->Printing = true;
    doc->PrintBackground = doc->PrintTableBackground = true;
    const QImage img = Paint(100, 200);
    EXPECT_EQ(doc->PageBottom, c.pageBottom);
    EXPECT_EQ(img.pixel(5, 20), kBlue);
    EXPECT_EQ(img.pixel(5, 100), c.secondDrawn ? kBlue : kWhite);
  }
}

// A table's background colour and border belong to the table: with a caption they are painted in the table's box,
// not over the caption or beside a table narrower than its caption.
TEST_F(TableDraw, ATableWithACaptionPaintsItsBackgroundInItsOwnBox) {
  for (const char16_t* table : {u"<table style='background:#ffff00;border:2px solid #0000ff'>",
                                u"<table bgcolor=#ffff00 style='border:2px solid #0000ff'>"}) {
    SCOPED_TRACE(QString::fromStdU16String(table).toStdString());
    SetUp();
    Load(std::u16string(table) + u"<caption>a long caption over the table</caption><tr><td>cell</td></tr></table>");
    const QImage img = Paint(300, 120);
    const QRect blue = ColourBounds(img, kBlue);
    const QRect yellow = ColourBounds(img, qRgb(255, 255, 0));
    ASSERT_FALSE(blue.isEmpty());
    ASSERT_FALSE(yellow.isEmpty());
    EXPECT_TRUE(blue.contains(yellow)) << yellow.x() << "," << yellow.y() << " " << yellow.width() << "x"
                                       << yellow.height();
  }
}

TEST_F(TableDraw, SelectAllReachesTableCellsAndNestedBlocks) {
  Load(u"<div>Top</div><table><tr><td>a1</td><td>b1</td></tr><tr><td><div>a2</div></td><td>b2</td></tr>"
       u"</table><p>End</p>");
  doc->SelB = 0;
  doc->SelE = 100000;
  const int n = doc->GetSelLength();
  std::u16string text(static_cast<size_t>(n) + 1, u'\0');
  doc->GetSelTextBuf(text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  // Every text the selection runs beyond ends its line, a paragraph with an empty line after it.
  EXPECT_EQ(text, u"Top\r\na1\r\nb1\r\na2\r\nb2\r\nEnd\r\n\r\n") << std::string(text.begin(), text.end());
}

// A bordered inline element is framed around its own text wherever the table draws that text: in a caption
// above or below the table, in foot rows written before the body (drawn after it), in the body of such a
// table. The frame is the one the same element gets in a cell of a plain table.
TEST_F(TableDraw, BorderedTextIsFramedInCaptionsAndFootRowsWhereverTheyAreDrawn) {
  const std::u16string span = u"<span style='border:1px solid #ff0000'>mark</span>";
  Load(u"<table><tr><td>" + span + u"</td></tr></table>");
  const QImage alone = Paint(300, 100);
  const QRect frame = ColourBounds(alone, kRed);
  ASSERT_GT(frame.width(), 20);
  enum Where { kAbove = -1, kBelow = -2 };
  struct Case {
    const char* name;
    std::u16string page;
    int where;  // a cell (row by row as drawn), or above or below every cell
  };
  const Case cases[] = {
      {"top caption", u"<table><caption>cap " + span + u"</caption><tr><td>one</td><td>two</td></tr></table>", kAbove},
      {"bottom caption",
       u"<table><caption align=bottom>cap " + span + u"</caption><tr><td>one</td><td>two</td></tr></table>", kBelow},
      {"foot before body",
       u"<table><tfoot><tr><td>foot " + span + u"</td></tr></tfoot><tbody><tr><td>body</td></tr></tbody></table>", 1},
      {"body after foot",
       u"<table><tfoot><tr><td>foot</td></tr></tfoot><tbody><tr><td>body " + span + u"</td></tr></tbody></table>", 0},
      {"bottom caption and foot before body",
       u"<table><caption align=bottom>cap</caption><tfoot><tr><td>foot</td></tr></tfoot><tbody><tr><td>body " + span +
           u" end</td></tr></tbody></table>",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Load(c.page);
    const QImage img = Paint(300, 150);
    const QRect red = ColourBounds(img, kRed);
    if (red.isEmpty()) {
      ADD_FAILURE() << "no frame drawn";
      continue;
    }
    EXPECT_EQ(red.size(), frame.size());
    const auto cells = Cells();
    ASSERT_FALSE(cells.empty());
    if (c.where == kAbove) {
      EXPECT_LT(red.bottom(), cells.front()->FCell->MyRect.Top);
    } else if (c.where == kBelow) {
      EXPECT_GE(red.top(), cells.back()->FCell->MyRect.Bottom);
    } else {
      const ThtRect r = cells.at(static_cast<size_t>(c.where))->FCell->MyRect;
      EXPECT_TRUE(QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)).contains(red));
    }
    // A print copy, which converts the positions with its own tree, frames the same text.
    std::unique_ptr<ThtDocument> copy = doc->CreateCopy();
    int sw = 0, curs = 0;
    copy->DoLogic(nullptr, 0, 300, 400, 0, sw, curs);
    QImage paper(300, 150, QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
      QPainterCanvas canvas(&paper);
      copy->Draw(&canvas, {0, 0, 300, 150}, 100000, 0, 0, 0, 0);
    }
    EXPECT_EQ(ColourBounds(paper, kRed), red);
  }
}

// A cell's picture, named by its BACKGROUND attribute or by its style, is repeated and placed as the style
// says: a 20 x 20 picture that does not repeat covers 400 pixels of a 200 x 100 cell, at the place asked.
TEST_F(TableDraw, ACellsPictureIsRepeatedAndPlacedAsTheStyleSays) {
  const std::u16string pic = [] {
    const std::string uri = SolidPngDataUri(20, 20, kRed);
    return std::u16string(uri.begin(), uri.end());
  }();
  struct Case {
    std::u16string cell;
    int count;
    QRect bounds;  // within the cell
  };
  const Case cases[] = {
      {u"background='" + pic + u"' style='background-repeat:no-repeat'", 400, {0, 0, 20, 20}},
      {u"background='" + pic + u"' style='background-repeat:no-repeat;background-position:right bottom'",
       400,
       {180, 80, 20, 20}},
      {u"background='" + pic + u"' style='background-repeat:repeat-x'", 4000, {0, 0, 200, 20}},
      {u"background='" + pic + u"' style='background-repeat:repeat-y;background-position:50px 0'",
       2000,
       {50, 0, 20, 100}},
      {u"background='" + pic + u"'", 20000, {0, 0, 200, 100}},
      {u"style=\"background:url(" + pic + u") no-repeat right top\"", 400, {180, 0, 20, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    SetUp();
    Load(u"<table cellspacing=0 cellpadding=0><tr><td " + c.cell +
         u"><div style='width:200px;height:100px'></div></td></tr></table>");
    const QImage img = Paint(300, 150);
    const auto cells = Cells();
    ASSERT_EQ(cells.size(), 1u);
    const ThtRect r = cells[0]->FCell->MyRect;
    ASSERT_EQ(r.Right - r.Left, 200);
    ASSERT_EQ(r.Bottom - r.Top, 100);
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) count += img.pixel(x, y) == kRed;
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(ColourBounds(img, kRed), c.bounds.translated(r.Left, r.Top));
  }
}

// A row's picture, named by its BACKGROUND attribute, is repeated and placed in its cell as the row's style
// says, as a cell's own picture is.
TEST_F(TableDraw, ARowsPictureIsRepeatedAndPlacedAsTheRowsStyleSays) {
  const std::u16string pic = [] {
    const std::string uri = SolidPngDataUri(20, 20, kRed);
    return std::u16string(uri.begin(), uri.end());
  }();
  struct Case {
    std::u16string style;
    int count;
    QRect bounds;  // within the cell
  };
  const Case cases[] = {
      {u"background-repeat:no-repeat", 400, {0, 0, 20, 20}},
      {u"background-repeat:no-repeat;background-position:right bottom", 400, {180, 80, 20, 20}},
      {u"background-repeat:repeat-x", 4000, {0, 0, 200, 20}},
      {u"color:black", 20000, {0, 0, 200, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.style.begin(), c.style.end()));
    SetUp();
    Load(u"<table cellspacing=0 cellpadding=0><tr background='" + pic + u"' style='" + c.style +
         u"'><td><div style='width:200px;height:100px'></div></td></tr></table>");
    const QImage img = Paint(300, 150);
    const auto cells = Cells();
    ASSERT_EQ(cells.size(), 1u);
    const ThtRect r = cells[0]->FCell->MyRect;
    ASSERT_EQ(r.Right - r.Left, 200);
    ASSERT_EQ(r.Bottom - r.Top, 100);
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) count += img.pixel(x, y) == kRed;
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(ColourBounds(img, kRed), c.bounds.translated(r.Left, r.Top));
  }
}

}  // namespace
}  // namespace tidewell::htmlview
