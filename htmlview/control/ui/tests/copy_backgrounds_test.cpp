// What the copies of the page show of its backgrounds: drawing into an image (Draw), MakeBitmap, printing
// (to a PDF read back by poppler's pdftoppm) and the print preview (a page printer's picture), each under
// every set of the print options, against the screen, which shows everything whatever the options. And the
// printed page's own background: its colour and its picture tiled from each page's corner.

#include <QPainter>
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
std::u16string Page() {
  const std::string block = SolidPngDataUri(4, 4, kBlockPicture), cell = SolidPngDataUri(4, 4, kCellPicture),
                    page = SolidPngDataUri(4, 4, kPagePicture);
  const std::string box = "<div style='width:40px;height:20px'></div>";
  std::string html = "<!DOCTYPE HTML><html><body background='" + page + "' style='margin:0'>";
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
    const QImage preview = Preview();
    EXPECT_TRUE(Matches(preview, c.paper)) << "preview: " << Read(preview) << "expected " << Expected(c.paper);
    if (!poppler) continue;
    printing->Print();
    const QImage sheet = Raster(Path("system.pdf"), 1);
    EXPECT_TRUE(Matches(sheet, c.paper)) << "print: " << Read(sheet) << "expected " << Expected(c.paper);
  }
  if (!poppler) TW_PEER_MISSING() << "poppler-utils";
}

// A table coloured by its attribute or by its style: the screen shows the colour, and its plain cell takes it,
// so on paper the cell shows it whenever table backgrounds print. (A page needs a character to be printed at
// all: the cell holds one under its box.)
TEST_F(CopyBackgrounds, ATablesColourShowsAndItsCellsTakeItWhetherStyleOrAttributeGaveIt) {
  const std::string box = "<div style='width:40px;height:20px'></div>";
  for (const std::string table : {"bgcolor='#0000C0'", "style='background:#0000C0'"}) {
    SCOPED_TRACE(table);
    Load(U16("<!DOCTYPE HTML><html><body style='margin:0'><table cellspacing=4 cellpadding=0 " + table +
             "><tr><td>" + box + "x</td></tr></table></body></html>"));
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
