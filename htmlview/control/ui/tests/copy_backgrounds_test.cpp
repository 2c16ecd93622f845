// What the copies of the page show of its backgrounds: drawing into an image (Draw), MakeBitmap, MakeMetaFile,
// printing (to a PDF read back by poppler's pdftoppm), the print preview (a page printer's picture) and the
// paged pictures (MakePagedMetaFiles), each under every set of the print options, against the screen, which
// shows everything whatever the options. And the printed page's own background: its colour and its picture
// tiled from each page's corner.

#include <QPainter>
#include <QPicture>
#include <array>
#include <cstdlib>
#include <string>

#include "htmlview/control/ui/tests/print_test_support.h"
#include "htmlview/ui/tests/painted_document.h"

namespace tidewell::htmlview::test {
namespace copy_backgrounds_test {
namespace {

// Where the page's backgrounds are (document pixels, the page at the top left of the image or sheet).
enum Spot { BlockColor, BlockPicture, TableColor, RowColor, CellColor, CellPicture, PagePicture, kSpots };
const QPoint kProbes[kSpots] = {{10, 10}, {10, 30}, {46, 54}, {20, 54}, {64, 54}, {110, 54}, {300, 10}};
using Colors = std::array<QRgb, kSpots>;

const QRgb kBlock = qRgb(192, 0, 0), kBlockPicture = qRgb(0, 192, 0), kTable = qRgb(0, 0, 192),
           kRow = qRgb(192, 192, 0), kCell = qRgb(0, 192, 192), kCellPicture = qRgb(192, 0, 192),
           kPagePicture = qRgb(160, 160, 160), kWhite = qRgb(255, 255, 255);

// A block with a colour, a block with a picture, a table with a colour showing between its cells, and a row
// of three cells: one in the row's colour, one in its own, one with a picture; the page has a picture too.
// The body's attributes give the page its own background (a picture unless told otherwise).
std::u16string Page(std::string bodyAttributes = {}) {
  const std::string block = SolidPngDataUri(4, 4, kBlockPicture), cell = SolidPngDataUri(4, 4, kCellPicture);
  if (bodyAttributes.empty()) bodyAttributes = "background='" + SolidPngDataUri(4, 4, kPagePicture) + "'";
  const std::string box = "<div style='width:40px;height:20px'></div>";
  std::string html = "<!DOCTYPE HTML><html><body " + bodyAttributes + " style='margin:0'>";
  html += "<div style='background:#C00000;height:20px;width:200px'></div>";
  html += "<div style='background:url(" + block + ");height:20px;width:200px'></div>";
  html += "<table cellspacing=4 cellpadding=0 style='background:#0000C0'><tr style='background:#C0C000'>";
  html += "<td>" + box + "</td><td style='background:#00C0C0'>" + box + "</td>";
  html += "<td background='" + cell + "'>" + box + "</td></tr></table><p>Text</p></body></html>";
  return U16(html);
}

bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 && std::abs(qBlue(a) - qBlue(b)) <= 8;
}

std::string Hex(QRgb c) {
  char s[8];
  std::snprintf(s, sizeof s, "%06X", c & 0xFFFFFFu);
  return s;
}

// The probes of an image whose pixel (x, y) is document pixel (x, y).
std::string Read(const QImage& img) {
  if (img.isNull()) return "no image";
  std::string r;
  for (QPoint p : kProbes) r += Hex(img.pixel(p)) + " ";
  return r;
}
// A recorded picture replayed onto white at its own scale, one pixel wider and higher than asked (a page's
// background reaches one pixel past it).
QImage Replay(const QPicture& picture, int w, int h) {
  QImage img(w + 1, h + 1, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.drawPicture(0, 0, picture);
  return img;
}

std::string Expected(const Colors& c) {
  std::string r;
  for (QRgb x : c) r += Hex(x) + " ";
  return r;
}
bool Matches(const QImage& img, const Colors& expected) {
  if (img.isNull()) return false;
  for (int i = 0; i < kSpots; ++i)
    if (!Near(img.pixel(kProbes[i]), expected[static_cast<size_t>(i)])) return false;
  return true;
}

class CopyBackgrounds : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    viewer->SetDocumentPainter(MakeDocumentPainter());
    viewer->resize(400, 200);
    viewer->SetMarginWidth(0);
    viewer->SetMarginHeight(0);
    // The sheet's corner is the page's.
    viewer->SetPrintMarginLeft(0);
    viewer->SetPrintMarginTop(0);
  }
  // The first page of a preview, replayed at 96 pixels per inch.
  QImage Preview() {
    TMetaFilePrinter mf;
    printing->PrintPreview(&mf, false);
    if (!mf.GetMetaFile(0)) return {};
    QImage img(794, 1123, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(96.0 / 600, 96.0 / 600);
    p.drawPicture(0, 0, *mf.GetMetaFile(0));
    return img;
  }
};

TEST_F(CopyBackgrounds, EachRoadShowsTheBackgroundsItsOptionsAllow) {
  const bool poppler = HavePoppler();
  Load(Page());
  const Colors all = {kBlock, kBlockPicture, kTable, kRow, kCell, kCellPicture, kPagePicture};
  // Pictures without the table background: the table's cells lose their colours and pictures (the table's
  // own colour shows through them) and blocks their pictures, not their colours.
  const Colors pictureBare = {kBlock, kPagePicture, kTable, kTable, kTable, kTable, kPagePicture};
  // On paper without the page background: no block, table or page background; the cells keep theirs.
  const Colors paperCells = {kWhite, kWhite, kWhite, kRow, kCell, kCellPicture, kWhite};
  const Colors paperBare = {kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite};
  struct Case {
    const char* name;
    TDocViewerOptions options;
    Colors picture, paper;
  } cases[] = {
      {"none", 0, pictureBare, paperBare},
      {"default", OptionBit(htPrintTableBackground) | OptionBit(htPrintMonochromeBlack), all, paperCells},
      {"table background", OptionBit(htPrintTableBackground), all, paperCells},
      {"background", OptionBit(htPrintBackground), all, all},
      {"both", OptionBit(htPrintTableBackground) | OptionBit(htPrintBackground), all, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    viewer->SetHtOptions(c.options);
    EXPECT_TRUE(Matches(Shot(), all)) << Read(Shot());
    QImage drawn(400, 200, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    viewer->Draw(drawn, 0, 400);
    EXPECT_TRUE(Matches(drawn, c.picture)) << "Draw: " << Read(drawn) << "expected " << Expected(c.picture);
    const auto bitmap = printing->MakeBitmap(0, 400, 400, 200);
    ASSERT_TRUE(bitmap);
    EXPECT_TRUE(Matches(*bitmap, c.picture)) << "MakeBitmap: " << Read(*bitmap) << "expected " << Expected(c.picture);
    const auto metafile = printing->MakeMetaFile(0, 400, 400, 200);
    ASSERT_TRUE(metafile);
    const QImage replayed = Replay(*metafile, 400, 200);
    EXPECT_TRUE(Matches(replayed, c.picture))
        << "MakeMetaFile shows the backgrounds MakeBitmap shows: " << Read(replayed) << "expected "
        << Expected(c.picture);
    const QImage preview = Preview();
    EXPECT_TRUE(Matches(preview, c.paper)) << "preview: " << Read(preview) << "expected " << Expected(c.paper);
    if (!poppler) continue;
    printing->Print();
    const QImage sheet = Raster(Path("system.pdf"), 1);
    EXPECT_TRUE(Matches(sheet, c.paper)) << "print: " << Read(sheet) << "expected " << Expected(c.paper);
  }
  if (!poppler) TW_PEER_MISSING() << "poppler-utils";
}

// The paged pictures are printed copies: each page is first filled with the body's colour (whatever the
// options), then the copy draws the element backgrounds its print options allow, as on paper.
TEST_F(CopyBackgrounds, PagedPicturesFillEachPageWithTheBodysColourAndShowWhatTheOptionsAllow) {
  const QRgb body = qRgb(0xE0, 0xF0, 0xC0);
  Load(Page("bgcolor='#E0F0C0'"));
  const Colors all = {kBlock, kBlockPicture, kTable, kRow, kCell, kCellPicture, body};
  const Colors cells = {body, body, body, kRow, kCell, kCellPicture, body};
  const Colors bare = {body, body, body, body, body, body, body};
  struct Case {
    const char* name;
    TDocViewerOptions options;
    Colors paper;
  } cases[] = {
      {"none", 0, bare},
      {"table background", OptionBit(htPrintTableBackground), cells},
      {"background", OptionBit(htPrintBackground), all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    viewer->SetHtOptions(c.options);
    const auto pages = printing->MakePagedMetaFiles(400, 200);
    ASSERT_EQ(pages.size(), 1u);
    const QImage page = Replay(*pages[0], 400, 200);
    EXPECT_TRUE(Matches(page, c.paper)) << "paged picture: " << Read(page) << "expected " << Expected(c.paper);
    for (const QPoint p : {QPoint(399, 150), QPoint(5, 199), QPoint(400, 200)})
      EXPECT_TRUE(Near(page.pixel(p), body)) << "the body's colour fills the page to its edges, at " << p.x() << ","
                                             << p.y() << ": " << Hex(page.pixel(p));
    // The single picture is the screen's drawing: the body's colour behind everything, whatever the options.
    const QImage single = Replay(*printing->MakeMetaFile(0, 400, 400, 200), 400, 200);
    EXPECT_TRUE(Near(single.pixel(350, 150), body))
        << "MakeMetaFile shows the body's colour: " << Hex(single.pixel(350, 150));
  }
}

// A coloured block of ten 30-pixel lines on pages 200 high: the first page is cut under its sixth line, and
// below the cut the body's colour, not the block's, shows; the next page goes on with the block.
TEST_F(CopyBackgrounds, PagedPicturesShowTheBodysColourBelowEachPagesCut) {
  const QRgb body = qRgb(0xE0, 0xF0, 0xC0);
  std::string lines;
  for (int i = 1; i <= 10; ++i) lines += "Line " + std::to_string(i) + "<br>";
  Load(
      U16("<!DOCTYPE HTML><html><body bgcolor='#E0F0C0' style='margin:0'>"
          "<div style='background:#C00000;width:300px;line-height:30px'>" +
          lines + "</div></body></html>"));
  viewer->SetHtOptions(OptionBit(htPrintBackground));
  const auto pages = printing->MakePagedMetaFiles(400, 200);
  ASSERT_EQ(pages.size(), 2u);
  const QImage first = Replay(*pages[0], 400, 200), second = Replay(*pages[1], 400, 200);
  auto expect = [](const QImage& img, QPoint p, QRgb want, const char* what) {
    EXPECT_TRUE(Near(img.pixel(p), want)) << what << " at " << p.x() << "," << p.y() << ": " << Hex(img.pixel(p));
  };
  expect(first, {290, 100}, kBlock, "the block's colour on the first page");
  expect(first, {350, 100}, body, "the body's colour beside the block");
  expect(first, {290, 190}, body, "the body's colour below the first page's cut");
  expect(first, {290, 200}, body, "the body's colour one row past the page");
  expect(second, {290, 5}, kBlock, "the block going on at the top of the next page");
  expect(second, {290, 150}, body, "the body's colour under the block's end");
}

// A table coloured by its attribute or by its style: the screen shows the colour, and its plain cell takes it,
// so on paper the cell shows it whenever table backgrounds print. (A page needs a character to be printed at
// all: the cell holds one under its box.)
TEST_F(CopyBackgrounds, ATablesColourShowsAndItsCellsTakeItWhetherStyleOrAttributeGaveIt) {
  const std::string box = "<div style='width:40px;height:20px'></div>";
  for (const std::string table : {"bgcolor='#0000C0'", "style='background:#0000C0'"}) {
    SCOPED_TRACE(table);
    Load(U16("<!DOCTYPE HTML><html><body style='margin:0'><table cellspacing=4 cellpadding=0 " + table + "><tr><td>" +
             box + "x</td></tr></table></body></html>"));
    const QPoint cellProbe(20, 14);
    EXPECT_TRUE(Near(Shot().pixel(cellProbe), kTable)) << Hex(Shot().pixel(cellProbe));
    for (const bool tables : {true, false}) {
      viewer->SetHtOptions(tables ? OptionBit(htPrintTableBackground) : TDocViewerOptions{0});
      const QImage preview = Preview();
      ASSERT_FALSE(preview.isNull());
      EXPECT_TRUE(Near(preview.pixel(cellProbe), tables ? kTable : kWhite))
          << (tables ? "with" : "without") << " table backgrounds: " << Hex(preview.pixel(cellProbe));
    }
  }
}

// A 20 x 20 tile: its left half dark red, its right half pale blue.
QImage HalfTile() {
  QImage t(20, 20, QImage::Format_RGB32);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) t.setPixel(x, y, x < 10 ? qRgb(160, 0, 0) : qRgb(160, 200, 255));
  return t;
}

TEST_F(CopyBackgrounds, ThePagePictureIsTiledFromEachPrintedPagesCorner) {
  if (!HavePoppler()) TW_PEER_MISSING() << "poppler-utils";
  viewer->SetPrintMarginLeft(2.0);
  viewer->SetPrintMarginTop(2.0);
  std::u16string html = U16("<!DOCTYPE HTML><html><body background='" + PngDataUri(HalfTile()) + "'>");
  for (int i = 0; i < 2; ++i)
    html += u"<div" + std::u16string(i ? u" style='page-break-before:always'" : u"") + u">Page " +
            U16(std::to_string(i + 1)) + u"</div>";
  Load(html + u"</body></html>");
  // 2 cm is 75.6 pixels at 96 per inch: the body's area starts there on every sheet.
  const int left = 76, top = 76;
  const QRgb red = qRgb(160, 0, 0), blue = qRgb(160, 200, 255);
  for (const bool background : {true, false}) {
    SCOPED_TRACE(background ? "with the page background" : "without");
    viewer->SetHtOptions(background ? OptionBit(htPrintBackground) : TDocViewerOptions{0});
    printing->Print();
    ASSERT_EQ(Pages(Path("system.pdf")), 2);
    for (int page = 1; page <= 2; ++page) {
      const QImage sheet = Raster(Path("system.pdf"), page);
      ASSERT_FALSE(sheet.isNull());
      // Below the text, where the page is cut, and in the next tile.
      for (const QPoint p : {QPoint(left + 3, top + 40), QPoint(left + 3, 1123 - 80), QPoint(left + 23, top + 43)})
        EXPECT_TRUE(Near(sheet.pixel(p), background ? red : kWhite)) << page << ": " << Hex(sheet.pixel(p));
      EXPECT_TRUE(Near(sheet.pixel(left + 13, top + 40), background ? blue : kWhite)) << page;
      // Nothing in the margins.
      EXPECT_TRUE(Near(sheet.pixel(left - 20, top + 40), kWhite)) << page;
      EXPECT_TRUE(Near(sheet.pixel(left + 3, top - 20), kWhite)) << page;
    }
  }
}

}  // namespace
}  // namespace copy_backgrounds_test
}  // namespace tidewell::htmlview::test
