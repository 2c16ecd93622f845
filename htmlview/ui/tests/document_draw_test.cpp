// Painting documents into an image with the Qt fonts: block backgrounds and borders in every style, hidden
// blocks, text on its baseline, the selection, justified and clipped lines; and the hit tests that need a
// painted document (they use where the lines were drawn).

#include <gtest/gtest.h>

#include <QBitmap>
#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "htmlview/document/block.h"
#include "htmlview/document/font_obj.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/special_blocks.h"
#include "htmlview/document/table.h"
#include "htmlview/document/text_measure.h"
#include "htmlview/images/ht_image.h"
#include "htmlview/images/image_obj.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/html_parser.h"
#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/tests/tree_nodes.h"
#include "htmlview/ui/qt_font_provider.h"
#include "htmlview/ui/tests/box_font.h"
#include "htmlview/ui/tests/painted_document.h"
#include "platform/color.h"
#include "platform/ui/painter_canvas.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell::htmlview {
namespace {

class DocumentDraw : public PaintedDocumentTest {
 protected:
  // The first text section of the document, depth first.
  TSection* FirstText() {
    std::function<TSection*(const TCellBasic&)> find = [&](const TCellBasic& cell) -> TSection* {
      for (TSectionBase* s : cell) {
        if (auto* t = dynamic_cast<TSection*>(s)) return t;
        if (auto* b = dynamic_cast<TBlock*>(s))
          if (TSection* t = find(*b->MyCell)) return t;
      }
      return nullptr;
    };
    return find(*doc);
  }
  static bool Dark(QRgb p) { return qGray(p) < 100; }
  template <class T>
  std::vector<T*> All() {
    return test::AllNodes<T>(*doc);
  }
  // The link under the document point ("-" for none) and the title shown there.
  std::pair<std::string, std::u16string> LinkAt(int x, int y) {
    ThtUrlHit hit;
    doc->GetURL(nullptr, x, y, hit);
    return {(hit.Result & guUrl) ? std::string(hit.UrlTarg.URL.begin(), hit.UrlTarg.URL.end()) : std::string("-"),
            (hit.Result & guTitle) ? hit.Title : std::u16string()};
  }
  // The text sections in document order, those of blocks and of table cells included.
  std::vector<TSection*> TextSections() { return test::AllNodes<TSection>(*doc, true); }
  // The pictures of the text sections in document order.
  std::vector<TImageObj*> Pictures() {
    std::vector<TImageObj*> out;
    for (TSection* s : TextSections())
      for (int i = 0; i < s->Images.Count(); ++i)
        if (auto* p = dynamic_cast<TImageObj*>(s->Images[i])) out.push_back(p);
    return out;
  }
  static std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  // A rectangle as "left,top widthxheight", for messages that show where ink was found.
  static std::string RectText(const QRect& r) {
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
  }
  QImage PaintArea(int width, int imageHeight, const ThtRect& area) {
    QImage img(width, imageHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainterCanvas canvas(&img);
    doc->Draw(&canvas, area, 100000, 0, 0, 0, 0);
    return img;
  }

};

// Text after an inline picture (or several) stands on the same baseline as the text before it: the dark rows
// of the glyphs left of the first picture and right of the last are the same.
TEST_F(DocumentDraw, TextAfterAnInlinePictureKeepsTheBaseline) {
  const std::string pic = PngDataUri([] {
    QImage p(12, 30, QImage::Format_RGB32);
    p.fill(qRgb(255, 255, 255));  // white: the picture's own pixels never count as ink
    return p;
  }());
  for (const std::string& middle : {"<img src='" + pic + "'>", "<img src='" + pic + "' align=middle>",
                                    "<img src='" + pic + "'>HH<img src='" + pic + "' align=top>",
                                    std::string("<img alt='' width=12 height=30>")}) {
    SCOPED_TRACE(middle);
    SetUp();
    const std::string page = "<p style='margin:0'><font color=black>HHHH</font>" + middle + "<font color=black>HHHH</font></p>";
    Load(std::u16string(page.begin(), page.end()));
    const QImage img = Paint(300, 80);
    auto rows = [&](int x0, int x1) {
      int top = -1, bottom = -1;
      for (int y = 0; y < img.height(); ++y)
        for (int x = x0; x < x1; ++x)
          if (Dark(img.pixel(x, y))) {
            if (top < 0) top = y;
            bottom = y;
          }
      return std::pair(top, bottom);
    };
    TSection* text = FirstText();
    ASSERT_NE(text, nullptr);
    ASSERT_GT(text->Images.Count(), 0);
    const int pictureLeft = text->Images[0]->DrawXX, pictureRight = text->Images[text->Images.Count() - 1]->DrawXX + 12;
    const auto before = rows(0, pictureLeft);
    const auto after = rows(pictureRight + 1, 300);
    ASSERT_GE(before.first, 0);
    EXPECT_EQ(after, before);
  }
}

// Background and list-marker pictures go through the host like inline ones: a host that answers "later" is
// asked once per address however many blocks, cells, rows and list items show it; the late picture then shows
// in every one of them, and a picture that never comes leaves the colour and the list style's marker.
TEST_F(DocumentDraw, BackgroundPicturesAreAskedForOncePerAddressAndShownWhenDelivered) {
  std::map<std::u16string, int> asked;
  doc->GetImage = [&](ThtDocument*, const std::u16string& name, const std::vector<uint8_t>*& stream) {
    ++asked[name];
    stream = PendingStream();
  };
  Load(u"<div style='height:20px;background:#0f0 url(a.png)'></div>"
       u"<table cellspacing=0 cellpadding=0><tr style='background:url(a.png)'><td><div style='width:30px;"
       u"height:20px'></div></td><td background='a.png'><div style='width:30px;height:20px'></div></td></tr></table>"
       u"<ul style='margin:0;padding-left:40px;list-style-image:url(a.png)'><li>x</li></ul>"
       u"<div style='height:20px;background:#0f0 url(b.png)'></div>");
  EXPECT_EQ(asked[u"a.png"], 1);
  EXPECT_EQ(asked[u"b.png"], 1);
  QImage img = Paint(200, 100);
  EXPECT_EQ(img.pixel(10, 10), qRgb(0, 255, 0));   // the colour while the picture is awaited
  EXPECT_EQ(img.pixel(10, 30), qRgb(255, 255, 255));

  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  red.save(&out, "PNG");
  const std::vector<uint8_t> bytes(png.begin(), png.end());
  bool reformat = false;
  doc->InsertImage(u"a.png", &bytes, reformat);
  doc->InsertImage(u"b.png", static_cast<const std::vector<uint8_t>*>(nullptr), reformat);  // never comes
  int sw = 0, curs = 0;
  doc->DoLogic(nullptr, 0, 300, 400, 0, sw, curs);
  img = Paint(200, 100);
  EXPECT_EQ(img.pixel(10, 10), qRgb(255, 0, 0));  // the block
  EXPECT_EQ(img.pixel(10, 30), qRgb(255, 0, 0));  // the row's picture in the first cell
  EXPECT_EQ(img.pixel(40, 30), qRgb(255, 0, 0));  // the cell's own
  // The marker: its bottom on the first line's baseline, its left 16 px left of the content.
  TSection* item = All<TSection>()[0];
  ASSERT_FALSE(item->Lines.empty());
  const int baseline = item->YDraw + item->Lines[0].SpaceBefore + item->Lines[0].LineHt - item->Lines[0].Descent;
  EXPECT_EQ(img.pixel(40 - 16, baseline - 1), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(40 - 16, baseline), qRgb(255, 255, 255));
  const int last = All<TBlock>().back()->MyRect.Top + 5;
  EXPECT_EQ(img.pixel(10, last), qRgb(0, 255, 0));  // b.png failed: the colour stays
  EXPECT_EQ(asked[u"a.png"], 1);
}

TEST_F(DocumentDraw, BackgroundAndDoubleBorders) {
  Load(u"<div style='width:100px;height:40px;background:#ff0000;border:3px double #0000ff'></div>"
       u"<div style='width:100px;height:40px;background:#ff0000;border:5px double #0000ff'></div>");
  const QImage img = Paint(200, 120);
  const QRgb blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0);
  // 3 px: 1 + 1 + 1, the gap showing the background.
  EXPECT_EQ(img.pixel(0, 20), blue);
  EXPECT_EQ(img.pixel(1, 20), red);
  EXPECT_EQ(img.pixel(2, 20), blue);
  EXPECT_EQ(img.pixel(3, 20), red);
  EXPECT_EQ(img.pixel(50, 0), blue);
  EXPECT_EQ(img.pixel(50, 1), red);
  EXPECT_EQ(img.pixel(105, 20), blue);  // right edge: 3 + 100 + 3 wide
  EXPECT_EQ(img.pixel(106, 20), qRgb(255, 255, 255));
  // 5 px: 2 + 1 + 2; the second box starts at 46.
  const int top = 46;
  EXPECT_EQ(img.pixel(50, top), blue);
  EXPECT_EQ(img.pixel(50, top + 1), blue);
  EXPECT_EQ(img.pixel(50, top + 2), red);
  EXPECT_EQ(img.pixel(50, top + 3), blue);
  EXPECT_EQ(img.pixel(50, top + 4), blue);
  EXPECT_EQ(img.pixel(50, top + 5), red);
}

// A picture placed once at a huge percentage of a very wide (or tall) block lies far outside it: the page is
// drawn with the block's colour and nothing of the picture, and the viewer keeps running.
TEST_F(DocumentDraw, APicturePlacedFarOutsideAHugeBlockIsNotDrawn) {
  const QRgb green = qRgb(0, 0xcc, 0);
  const struct {
    const char* what;
    const char16_t* box;
    const char16_t* position;
    int picW, picH;
  } cases[] = {
      {"far right", u"width:224748px;height:20px", u"1000000% 0", 10000, 2},
      {"far below", u"width:20px;height:224748px", u"0 1000000%", 2, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Load(u"<div style='" + std::u16string(c.box) + u";background:#00cc00 url(" +
         Ascii(SolidPngDataUri(c.picW, c.picH, qRgb(200, 0, 0))) + u") no-repeat " + c.position + u"'></div>");
    const QImage img = Paint(200, 120);
    EXPECT_EQ(img.pixel(0, 0), green);
    EXPECT_EQ(img.pixel(10, 10), green);
    EXPECT_FALSE(ColourBounds(img, qRgb(200, 0, 0)).isValid());
  }
}

TEST_F(DocumentDraw, ThreeDimensionalShades) {
  Load(u"<div style='width:60px;height:30px;border:4px inset rgb(128,128,128)'></div>"
       u"<div style='width:60px;height:30px;border:4px outset rgb(128,128,128)'></div>");
  const QImage img = Paint(100, 100);
  const QRgb dark = qRgb(80, 80, 80), light = qRgb(192, 192, 192);
  EXPECT_EQ(img.pixel(1, 15), dark);   // left
  EXPECT_EQ(img.pixel(30, 1), dark);   // top
  EXPECT_EQ(img.pixel(66, 15), light);  // right
  EXPECT_EQ(img.pixel(30, 36), light);  // bottom
  EXPECT_EQ(img.pixel(1, 38 + 15), light);
  EXPECT_EQ(img.pixel(66, 38 + 15), dark);
}

TEST_F(DocumentDraw, DashedBorderShowsTheBackgroundBetweenDashes) {
  Load(u"<div style='width:200px;height:30px;background:#00ff00;border:4px dashed #000000'></div>");
  const QImage img = Paint(220, 60);
  int black = 0, green = 0;
  for (int x = 10; x < 200; ++x) {
    const QRgb p = img.pixel(x, 1);
    if (p == qRgb(0, 0, 0)) ++black;
    if (p == qRgb(0, 255, 0)) ++green;
  }
  EXPECT_GT(black, 40);
  EXPECT_GT(green, 40);
  EXPECT_EQ(black + green, 190);
}

TEST_F(DocumentDraw, DottedBordersHaveRoundDots) {
  // An 8-pixel dotted border: along the top side the dots are round (narrower at the border's outer row than in
  // its middle) with the background between them.
  Load(u"<div style='width:200px;height:30px;background:#00ff00;border:8px dotted #000000'></div>");
  QImage img = Paint(230, 60);
  auto blackRuns = [&](int y) {
    std::vector<int> lengths;
    int run = 0;
    for (int x = 20; x < 196; ++x) {
      if (img.pixel(x, y) == qRgb(0, 0, 0)) {
        ++run;
      } else if (run > 0) {
        lengths.push_back(run);
        run = 0;
      }
    }
    return lengths;
  };
  const std::vector<int> middle = blackRuns(4), edge = blackRuns(0);
  ASSERT_GE(middle.size(), 4u);
  for (int length : middle) EXPECT_LE(std::abs(length - 8), 1);
  ASSERT_EQ(edge.size(), middle.size());
  for (size_t i = 0; i < edge.size(); ++i) EXPECT_LT(edge[i], middle[i]) << i;
  EXPECT_EQ(img.pixel(30, 4) == qRgb(0, 255, 0) || img.pixel(36, 4) == qRgb(0, 255, 0), true);
}

TEST_F(DocumentDraw, DashesEndSquareAndCapsStayInsideTheBorderBox) {
  struct Case {
    const char16_t* html;
    int x, y;
    QRgb expected;
  } const cases[] = {
      // The top side's first dash starts at the middle of the solid left side's width; its square end reaches
      // back to the box's outer corner, above the left side's diagonal.
      {u"<div style='width:200px;height:30px;background:#00ff00;border:8px dashed #000000;"
       u"border-left:8px solid #000000'></div>",
       2, 0, qRgb(0, 0, 0)},
      // A lone dotted top side: the first dot's round end would reach half the pen's width left of the box.
      {u"<div style='margin-left:20px;width:100px;height:20px;border-top:8px dotted #000000'></div>", 17, 4,
       qRgb(255, 255, 255)},
      {u"<div style='margin-left:20px;width:100px;height:20px;border-top:8px dashed #000000'></div>", 17, 4,
       qRgb(255, 255, 255)},
  };
  for (const Case& c : cases) {
    SetUp();  // a fresh document for each page
    Load(c.html);
    const QImage img = Paint(240, 60);
    EXPECT_EQ(img.pixel(c.x, c.y), c.expected) << QString::fromUtf16(c.html).toStdString();
  }
}

TEST_F(DocumentDraw, TransparentBorderSidesTakeTheirRoomAndPaintNothing) {
  // The text colour is red: a transparent side must not fall back to it. The background fills the padding box,
  // so a solid six-pixel ring shows the page behind it; the ring of a dashed or dotted border is filled with
  // the box's background first (what shows in the gaps), so there the whole ring is green.
  const QRgb white = qRgb(255, 255, 255), green = qRgb(0, 255, 0);
  const struct {
    const char16_t* style;
    QRgb ring;
  } cases[] = {{u"border:6px solid transparent", white},
               {u"border:6px dashed transparent", green},
               {u"border:6px solid #0000ff;border-left-color:transparent", white}};
  for (const auto& c : cases) {
    SetUp();
    Load(std::u16string(u"<div style='width:60px;height:20px;color:#ff0000;background:#00ff00;") + c.style +
         u"'></div>");
    const QImage img = Paint(100, 40);
    SCOPED_TRACE(QString::fromUtf16(c.style).toStdString());
    EXPECT_EQ(img.pixel(2, 16), c.ring);
    EXPECT_EQ(img.pixel(8, 16), green);
  }
}

// An inline element given a border style but no width gets the medium width, the same as the shorthand that
// leaves the width out. A width given is kept; without a style (or with none) nothing is drawn.
TEST_F(DocumentDraw, AnInlineBorderWithAStyleAndNoWidthIsDrawn) {
  const QRgb red = qRgb(255, 0, 0);
  // The width of the left side: the shortest run of red from the red's left edge along a row that has one (the
  // rows of a top or bottom side run on across the box).
  const auto leftSide = [&](const std::u16string& style) {
    SetUp();
    Load(u"<p style='margin:20px'><span style='" + style + u"'>xx</span></p>");
    const QImage img = Paint(300, 100);
    const QRect r = ColourBounds(img, red);
    int width = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      int run = 0;
      for (int x = r.left(); x < img.width() && img.pixel(x, y) == red; ++x) ++run;
      if (run > 0 && (width == 0 || run < width)) width = run;
    }
    return width;
  };
  const struct {
    const char16_t* longhand;
    const char16_t* shorthand;
    int width;  // 0: the medium width, whatever the shorthand gives, at least 3 px
  } cases[] = {
      {u"border-left-style:solid;border-left-color:#ff0000", u"border-left:solid #ff0000", 0},
      {u"border-style:solid;border-color:#ff0000", u"border:solid #ff0000", 0},
      {u"border-left-style:solid;border-left-color:#ff0000;border-left-width:2px", u"border-left:2px solid #ff0000",
       2},
      {u"border-left-style:solid;border-left-color:#ff0000;border-left-width:thick", u"border-left:thick solid #ff0000",
       6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(test::Utf8(c.longhand));
    const int longhand = leftSide(c.longhand), shorthand = leftSide(c.shorthand);
    if (c.width > 0)
      EXPECT_EQ(longhand, c.width);
    else
      EXPECT_GE(longhand, 3);
    EXPECT_EQ(longhand, shorthand) << "shorthand: " << test::Utf8(c.shorthand);
  }
  for (const char16_t* style : {u"border-left-color:#ff0000", u"border-left-color:#ff0000;border-left-width:5px",
                                u"border-left-style:none;border-left-color:#ff0000", u"border:none #ff0000"}) {
    SCOPED_TRACE(test::Utf8(style));
    EXPECT_EQ(leftSide(style), 0);
  }
}

// A picture's border given a style and no width takes its room beside the picture as the shorthand's does, so
// it frames the picture without covering the text on either side.
TEST_F(DocumentDraw, APictureBorderWithAStyleAndNoWidthTakesItsRoom) {
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
  struct Drawn {
    std::string frame, picture;  // left, top, right, bottom
    int frameLeft, pictureLeft;
  };
  const auto text = [](const QRect& r) {
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + "," + std::to_string(r.right()) + "," +
           std::to_string(r.bottom());
  };
  const auto draw = [&](const std::u16string& style) {
    SetUp();
    Load(u"<p style='margin:20px'>ab<img style='" + style + u"' src='" + Ascii(SolidPngDataUri(10, 10, blue)) +
         u"'>cd</p>");
    const QImage img = Paint(300, 100);
    const QRect frame = ColourBounds(img, red), picture = ColourBounds(img, blue);
    return Drawn{text(frame), text(picture), frame.left(), picture.left()};
  };
  const Drawn plain = draw(u"");
  for (const auto& [longhand, shorthand] :
       {std::pair{u"border-style:solid;border-color:#ff0000", u"border:solid #ff0000"},
        std::pair{u"border-left-style:solid;border-left-color:#ff0000", u"border-left:solid #ff0000"}}) {
    SCOPED_TRACE(test::Utf8(longhand));
    const Drawn l = draw(longhand), s = draw(shorthand);
    EXPECT_EQ(l.frame, s.frame);
    EXPECT_EQ(l.picture, s.picture);
    // The frame starts where the picture started without one: it takes the room, not the text before.
    EXPECT_EQ(l.frameLeft, plain.pictureLeft);
  }
}

TEST_F(DocumentDraw, HiddenBlockHidesItsChildrenButKeepsItsHeight) {
  Load(u"<div style='visibility:hidden;height:20px;background:#ff0000'><p style='margin:0'>Hidden</p></div>"
       u"<div style='height:10px;background:#0000ff'></div>");
  const QImage img = Paint(100, 40);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(img.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
  EXPECT_EQ(img.pixel(5, 20), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(5, 29), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(5, 30), qRgb(255, 255, 255));
}

TEST_F(DocumentDraw, TallBorderIsDrawnAroundTheClipNotAFixedRange) {
  // A 10,000 px block scrolled up by 3000 on a 12,000 px image: its bottom border lies at canvas 7005.
  Load(u"<div style='height:10000px;border:5px solid #0000ff'></div>", 200);
  const QImage img = Paint(200, 12000, 3000);
  EXPECT_EQ(img.pixel(2, 6000), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(100, 7007), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(100, 7010), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(100, 7004), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(197, 100), qRgb(0, 0, 255));
}

TEST_F(DocumentDraw, TextSitsOnItsBaseline) {
  Load(u"<p style='margin:0'>HHHH</p>");
  const QImage img = Paint(200, 60);
  TSection* t = FirstText();
  ASSERT_NE(t, nullptr);
  const ThtLineRec& l = t->Lines.at(0);
  const int baseline = l.DrawY + l.LineHt - l.Descent;
  int lowest = -1, highest = 1000;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if (Dark(img.pixel(x, y))) {
        lowest = std::max(lowest, y);
        highest = std::min(highest, y);
      }
  EXPECT_EQ(lowest, baseline - 1);  // "H" has no descender: its ink ends on the row above the baseline
  EXPECT_GT(highest, l.DrawY);
}

TEST_F(DocumentDraw, SelectionChangesColourAtExactlyItsBoundary) {
  Load(u"<p style='margin:0'>abcdefgh</p>");
  TSection* t = FirstText();
  ASSERT_NE(t, nullptr);
  doc->SelB = t->StartCurs + 2;
  doc->SelE = t->StartCurs + 5;
  const QImage img = Paint(200, 60);
  int x2 = 0, x5 = 0, y = 0;
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + 2, x2, y));
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + 5, x5, y));
  const int row = t->Lines[0].DrawY + 1;  // above the glyphs: only the run's background shows
  // Black text on no background, selected: white on black.
  EXPECT_EQ(img.pixel(x2 - 1, row), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(x2, row), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(x5 - 1, row), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(x5, row), qRgb(255, 255, 255));
  // Inside the selection the glyphs are white: some pixels of the line's middle are white.
  int white = 0;
  for (int x = x2; x < x5; ++x)
    if (img.pixel(x, row + t->Lines[0].LineHt / 2) == qRgb(255, 255, 255)) ++white;
  EXPECT_GT(white, 0);
}

// Selected text that has a background colour shows its text in that colour on the text's colour.
TEST_F(DocumentDraw, SelectedTextWithABackgroundSwapsItsColours) {
  Load(u"<p style='margin:0;font-size:30px'><span style='background:#00ff00;color:#000080'>HHHH</span></p>");
  TSection* t = FirstText();
  ASSERT_NE(t, nullptr);
  const auto count = [&](QRgb colour) {
    const QImage img = Paint(200, 60);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == colour;
    return n;
  };
  const QRgb green = qRgb(0, 255, 0), navy = qRgb(0, 0, 128);
  const int greenUnselected = count(green), navyUnselected = count(navy);
  EXPECT_GT(greenUnselected, 0);
  EXPECT_GT(navyUnselected, 0);
  doc->SelB = t->StartCurs;
  doc->SelE = t->StartCurs + 4;
  // The background takes the glyphs' colour and the glyphs the background's: the line box's area stays the
  // same, the two colours change places.
  EXPECT_EQ(count(green), navyUnselected);
  EXPECT_EQ(count(navy), greenUnselected);
}

TEST_F(DocumentDraw, JustifiedLinesFillTheirWidthExceptTheLast) {
  Load(u"<p style='margin:0;width:200px;text-align:justify'>aaa bbb&nbsp;ccc dd eeee ffff gggg hhh iii jjjj kk "
       u"lll</p>");
  const QImage img = Paint(300, 200);
  TSection* t = FirstText();
  ASSERT_NE(t, nullptr);
  ASSERT_GE(t->Lines.size(), 2u);
  auto rightInk = [&](const ThtLineRec& l) {
    int r = -1;
    for (int y = l.DrawY; y < l.DrawY + l.LineHt; ++y)
      for (int x = 0; x < 300; ++x)
        if (Dark(img.pixel(x, y))) r = std::max(r, x);
    return r;
  };
  const ThtLineRec& first = t->Lines.front();
  EXPECT_EQ(first.DrawWidth, 200);
  EXPECT_GE(rightInk(first), first.DrawXX + first.DrawWidth - 3);
  EXPECT_LT(rightInk(first), first.DrawXX + first.DrawWidth);
  EXPECT_LT(rightInk(t->Lines.back()), first.DrawXX + 150);
  // The no-break space is widened like the spaces.
  const int nb = static_cast<int>(t->BuffS.find(char16_t(0xA0)));
  int xa = 0, xb = 0, y = 0;
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + nb, xa, y));
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + nb + 1, xb, y));
  const int sp = static_cast<int>(t->BuffS.find(u' '));
  int xs = 0, xs1 = 0;
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + sp, xs, y));
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + sp + 1, xs1, y));
  ThtSize plain;
  GetTextExtent(*t->Fonts[0]->TheFont, u" ", 1, plain);
  EXPECT_GT(xb - xa, plain.cx);
  EXPECT_GT(xs1 - xs, plain.cx);
}

TEST_F(DocumentDraw, NowrapTextIsClippedAtTheBlock) {
  Load(u"<div style='width:50px;white-space:nowrap'>WWWWWWWWWWWWWWWW</div>");
  const QImage img = Paint(300, 40);
  int inside = 0, outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 300; ++x)
      if (Dark(img.pixel(x, y))) (x < 50 ? inside : outside)++;
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

TEST_F(DocumentDraw, HitTestsUseThePaintedLines) {
  Load(u"<p style='margin:0 0 0 30px'>Wide words</p>");
  TSection* t = FirstText();
  ASSERT_NE(t, nullptr);
  Paint(300, 60);
  const ThtLineRec& l = t->Lines.at(0);
  const int y = l.DrawY + l.LineHt / 2;
  int xr = 0, yr = 0, ht = 0;
  bool inText = true;
  EXPECT_EQ(doc->FindCursor(nullptr, l.DrawXX - 5, y, xr, yr, ht, inText), t->StartCurs);
  EXPECT_FALSE(inText);
  EXPECT_EQ(doc->FindCursor(nullptr, l.DrawXX - 11, y, xr, yr, ht, inText), -1);
  // Just past the middle of "W": the caret goes after it.
  ThtSize w;
  GetTextExtent(*t->Fonts[0]->TheFont, u"W", 1, w);
  EXPECT_EQ(doc->FindCursor(nullptr, l.DrawXX + w.cx / 2 + 1, y, xr, yr, ht, inText), t->StartCurs + 1);
  EXPECT_TRUE(inText);
  EXPECT_EQ(xr, l.DrawXX + w.cx);
  EXPECT_EQ(ht, l.LineHt);
  EXPECT_EQ(doc->FindCursor(nullptr, l.DrawXX + w.cx / 2 - 1, y, xr, yr, ht, inText), t->StartCurs);
  // The line reaches to its right edge: a point on the edge is at its end, one past it on no character.
  EXPECT_EQ(t->FindCursor(nullptr, l.DrawXX + l.DrawWidth, y, xr, yr, ht, inText), t->StartCurs + l.Ln);
  EXPECT_FALSE(inText);
  EXPECT_EQ(t->FindCursor(nullptr, l.DrawXX + l.DrawWidth + 1, y, xr, yr, ht, inText), -1);
}

// A character beyond the basic plane (two UTF-16 units) is one character to the caret: a point anywhere on it
// puts the caret before or after it, never between its halves, and the caret after it stands at its glyph's end.
TEST_F(DocumentDraw, TheCaretNeverStandsInsideACharacterBeyondTheBasicPlane) {
  Load(u"<p style=\"margin:0;font-family:'DejaVu Sans';font-size:20px\">a\U0001D400b</p>");
  TSection* t = FirstText();
  ASSERT_NE(t, nullptr);
  Paint(300, 60);
  const ThtLineRec& l = t->Lines.at(0);
  const int y = l.DrawY + l.LineHt / 2;
  const ThtFont& font = *t->Fonts[0]->TheFont;
  ThtSize a, pair;
  GetTextExtent(font, u"a", 1, a);
  GetTextExtent(font, u"\U0001D400", 2, pair);
  ASSERT_GT(pair.cx, 4);
  int xr = 0, yr = 0, ht = 0;
  bool inText = false;
  for (int dx = 1; dx < pair.cx; ++dx) {
    SCOPED_TRACE("x " + std::to_string(dx) + " into the character");
    const int at = doc->FindCursor(nullptr, l.DrawXX + a.cx + dx, y, xr, yr, ht, inText);
    const bool after = dx > pair.cx / 2;
    EXPECT_EQ(at, t->StartCurs + (after ? 3 : 1));
    EXPECT_EQ(xr, l.DrawXX + a.cx + (after ? pair.cx : 0));
  }
  int cx = 0, cy = 0;
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + 3, cx, cy));
  EXPECT_EQ(cx, l.DrawXX + a.cx + pair.cx);
}

TEST_F(DocumentDraw, FindStringBackwards) {
  Load(u"<p>abc abc abc</p>");
  TSection* t = FirstText();
  ASSERT_NE(t, nullptr);
  const int s = t->StartCurs;
  // The last match ending at or before From.
  EXPECT_EQ(doc->FindStringR(s + 11, u"abc", false), s + 8);
  EXPECT_EQ(doc->FindStringR(s + 10, u"abc", false), s + 4);
  EXPECT_EQ(doc->FindStringR(s + 2, u"abc", false), -1);
  EXPECT_EQ(doc->FindStringR(s + 100, u"ABC", false), s + 8);
}

TEST_F(DocumentDraw, BulletShapesByNestingLevel) {
  Load(u"<ul><li>a<ul><li>b<ul><li>c<ul><li>d</ul></ul></ul></ul>");
  const auto items = All<TBlockLI>();
  ASSERT_EQ(items.size(), 4u);
  const ThtBulletStyle expected[4] = {lbDisc, lbCircle, lbSquare, lbDisc};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(items[static_cast<size_t>(i)]->FListStyleType, expected[i]) << i;
}

TEST_F(DocumentDraw, NumberedMarkers) {
  Load(u"<ol type=a start=27><li>x</ol><ol start=27><li>y</ol><ol type=I start=4><li>z</ol>");
  const auto items = All<TBlockLI>();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(test::Utf8(items[0]->MarkerText()), "z.");
  EXPECT_EQ(test::Utf8(items[1]->MarkerText()), "27.");
  EXPECT_EQ(test::Utf8(items[2]->MarkerText()), "IV.");
}

TEST_F(DocumentDraw, MarkerDrawnBesideTheFirstLineUnlessFarAboveTheClip) {
  Load(u"<ul><li>item</ul>");
  const auto items = All<TBlockLI>();
  ASSERT_EQ(items.size(), 1u);
  TBlockLI& li = *items[0];
  Paint(200, 100);
  ASSERT_GT(li.FirstLineHt, 0);
  const int base = li.FirstLineHt;
  int xText = 0, y = 0;
  TSection* t = FirstText();
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs, xText, y));
  // A disc from (x - 15, base - 6) to (x - 10, base - 1), x the item's content left.
  auto marker = [&](const QImage& img) {
    int n = 0;
    for (int yy = base - 7; yy <= base; ++yy)
      for (int xx = xText - 16; xx < xText - 8; ++xx)
        if (Dark(img.pixel(xx, yy))) ++n;
    return n;
  };
  EXPECT_GT(marker(PaintArea(200, 100, {0, 0, 200, 100})), 8);
  EXPECT_GT(marker(PaintArea(200, 100, {0, base + 40, 200, 100})), 8);
  EXPECT_EQ(marker(PaintArea(200, 100, {0, base + 60, 200, 100})), 0);
}

// A taller line-height moves the first line's text down: the marker follows it to the same baseline.
TEST_F(DocumentDraw, AMarkerSharesTheBaselineOfATallFirstLine) {
  Load(u"<ul><li style='line-height:60px'>xxx</ul>");
  const QImage img = Paint(200, 100);
  TSection* t = FirstText();
  ASSERT_NE(t, nullptr);
  int xText = 0, y = 0;
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs, xText, y));
  // The lowest row of ink left of the text (the marker) and in it.
  auto lowestInk = [&](int x0, int x1) {
    int low = -1;
    for (int yy = 0; yy < img.height(); ++yy)
      for (int xx = std::max(0, x0); xx < x1; ++xx)
        if (Dark(img.pixel(xx, yy))) low = yy;
    return low;
  };
  const int text = lowestInk(xText, xText + 40), marker = lowestInk(xText - 20, xText - 4);
  ASSERT_GT(text, 30);  // the text stands low in its 60 px line
  EXPECT_NEAR(marker, text, 2);
}

// A list item moved by a relative offset takes its marker along.
TEST_F(DocumentDraw, AMarkerMovesWithItsItem) {
  // The leftmost ink of the first line (the marker), as painted.
  const auto markerLeft = [&](std::u16string_view html) {
    SetUp();
    Load(html);
    const auto items = All<TBlockLI>();
    const QImage img = Paint(300, 100);
    const int base = items.empty() ? 0 : items[0]->FirstLineHt;
    for (int xx = 0; xx < img.width(); ++xx)
      for (int yy = std::max(0, base - 8); yy <= base; ++yy)
        if (Dark(img.pixel(xx, yy))) return std::pair{xx, base};
    return std::pair{-1, base};
  };
  const auto [still, stillBase] = markerLeft(u"<ul><li>item</ul>");
  ASSERT_GT(still, 0);
  const auto [moved, movedBase] = markerLeft(u"<ul><li style='position:relative;left:40px;top:10px'>item</ul>");
  EXPECT_EQ(moved, still + 40);
  EXPECT_EQ(movedBase, stillBase + 10);
}

// Beside a float that leaves no room for the first word, the item's text starts below the float, and its marker
// goes down with its first line: the marker's painted rows lie within the text's. A floated picture first in the
// item makes a line of its own that holds no text (of no height, at the item's top); the marker is not drawn
// beside that line, nor lost when it stands at the page's top.
TEST_F(DocumentDraw, AMarkerStaysBesideAFirstLinePushedBelowAFloat) {
  const std::string picture = SolidPngDataUri(150, 60, qRgb(255, 255, 0));  // light: its pixels are no ink
  const std::string ul = "<ul style='margin:0;padding-left:40px'>";
  const struct {
    const char* name;
    std::string html;
    int textBelow;  // the float's bottom
  } cases[] = {
      {"float before the list",
       "<div style='float:right;width:150px;height:90px;background:#ffff00'></div>" + ul + "<li>item</ul>", 90},
      {"picture right in the item", ul + "<li><img align=right src='" + picture + "'>item</ul>", 60},
      {"picture left in the item", ul + "<li><img align=left src='" + picture + "'>item</ul>", 60},
      {"picture right in an item lower down",
       "<div style='height:30px'></div>" + ul + "<li><img align=right src='" + picture + "'>item</ul>", 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Load(Ascii(c.html), 200);
    const QImage img = Paint(200, 160);
    // The rows holding ink left of the item's content (the marker) and right of it (the text).
    const auto inkRows = [&](int x0, int x1) {
      int top = -1, bottom = -1;
      for (int yy = 0; yy < img.height(); ++yy)
        for (int xx = x0; xx < x1; ++xx)
          if (Dark(img.pixel(xx, yy))) {
            if (top < 0) top = yy;
            bottom = yy;
            break;
          }
      return std::pair{top, bottom};
    };
    const auto [textTop, textBottom] = inkRows(40, 200);
    const auto [markerTop, markerBottom] = inkRows(0, 40);
    EXPECT_GE(textTop, c.textBelow);  // the word does not fit beside the float
    EXPECT_GE(markerTop, 0);
    EXPECT_GE(markerTop, textTop);
    EXPECT_LE(markerBottom, textBottom);
  }
}

// An item's first baseline may fall on the page's very top (the item pulled up by a negative margin): it is still
// the first line's, and a later block of the item does not take the marker to itself.
TEST_F(DocumentDraw, AFirstBaselineAtThePageTopKeepsTheMarker) {
  Load(u"<ul style='margin:0;padding-left:40px'><li>item</ul>", 200);
  auto items = All<TBlockLI>();
  ASSERT_EQ(items.size(), 1u);
  Paint(200, 100);
  const int base = items[0]->FirstLineHt;
  ASSERT_GT(base, 0);
  SetUp();
  Load(Ascii("<ul style='margin:0;padding-left:40px'><li style='margin-top:-" + std::to_string(base) +
             "px'>item<div>second</div></ul>"),
       200);
  items = All<TBlockLI>();
  ASSERT_EQ(items.size(), 1u);
  const QImage img = Paint(200, 100);
  EXPECT_EQ(items[0]->FirstLineHt, 0);
  // The marker stands above the page, beside the first line's remains; nothing is drawn beside the second.
  int ink = 0;
  for (int yy = 0; yy < img.height(); ++yy)
    for (int xx = 0; xx < 40; ++xx) ink += Dark(img.pixel(xx, yy));
  EXPECT_EQ(ink, 0);
}

// While printing, an item whose first line goes to the next page leaves no marker at the bottom of this one.
TEST_F(DocumentDraw, AMarkerGoesToTheNextPageWithItsLine) {
  Load(u"<div style='height:90px'></div><ul style='margin:0'><li>item</ul>");
  auto copy = doc->CreateCopy();
  copy->Printing = true;
  int sw = 0, curs = 0;
  copy->DoLogic(nullptr, 0, 300, 400, 0, sw, curs);
  const auto items = test::AllNodes<TBlockLI>(*copy);
  ASSERT_EQ(items.size(), 1u);
  // The page ends inside the item's first line, below its baseline: the line is cut off the page.
  const int pageBottom = items[0]->FirstLineHt + 2;
  QImage img(300, 140, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainterCanvas canvas(&img);
    copy->Draw(&canvas, {0, 0, 300, pageBottom}, 100000, 0, 0, 0, 0);
  }
  EXPECT_LE(copy->PageBottom, 90);
  int ink = 0;
  for (int y = 90; y < img.height(); ++y)
    for (int x = 0; x < 40; ++x) ink += Dark(img.pixel(x, y));
  EXPECT_EQ(ink, 0);
}

// System colours of a marker and of a rule follow the application's visual style like the text does.
TEST_F(DocumentDraw, MarkersAndRulesTakeTheStylesColours) {
  doc->StyleColor = [](TColor c) -> std::optional<TColor> {
    if (c == static_cast<TColor>(clBtnText)) return TColor(0x0000FF);  // red
    return std::nullopt;
  };
  Load(u"<ul style='color:buttontext'><li>item</ul><hr style='color:buttontext' size=4>");
  const auto items = All<TBlockLI>();
  const auto rules = All<THorzLine>();
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(rules.size(), 1u);
  const QImage img = Paint(300, 100);
  const int base = items[0]->FirstLineHt;
  int xText = 0, y = 0;
  TSection* t = FirstText();
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs, xText, y));
  int red = 0;
  for (int yy = base - 7; yy <= base; ++yy)
    for (int xx = xText - 16; xx < xText - 8; ++xx) red += img.pixel(xx, yy) == qRgb(255, 0, 0);
  EXPECT_GT(red, 8);
  EXPECT_EQ(img.pixel(150, rules[0]->YDraw + 1), qRgb(255, 0, 0));
}

// A rule's groove takes its light side from the client part of the visual style and its dark side from the
// font part; whether the page is white (the light side then silver) is asked of the font part too.
TEST_F(DocumentDraw, ARulesGrooveTakesTheClientAndFontColoursOfTheStyle) {
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), silver = qRgb(192, 192, 192);
  const struct {
    TStyleElements elements;
    const char16_t* body;
    bool lightThemed, darkThemed, lightSilver;
  } cases[] = {
      {seClient | seFont, u"<body bgcolor=#808080>", true, true, false},
      {seClient, u"<body bgcolor=#808080>", true, false, false},
      {seFont, u"<body bgcolor=#808080>", false, true, false},
      {seBorder, u"<body bgcolor=#808080>", false, false, false},
      // A page of the button face, which the style makes white through its font part only.
      {seFont, u"<body style='background:buttonface'>", false, true, true},
      {seClient | seBorder, u"<body style='background:buttonface'>", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.elements << " " << test::Utf8(c.body));
    SetUp();
    doc->StyleColor = [](TColor v) -> std::optional<TColor> {
      if (v == static_cast<TColor>(clBtnHighlight)) return TColor(0x0000FF);  // red
      if (v == static_cast<TColor>(clBtnShadow)) return TColor(0xFF0000);     // blue
      if (v == static_cast<TColor>(clBtnFace)) return TColor(0xFFFFFF);
      return std::nullopt;
    };
    doc->SetStyleElements(c.elements);
    Load(std::u16string(c.body) + u"<hr size=4>");
    const auto rules = All<THorzLine>();
    ASSERT_EQ(rules.size(), 1u);
    const QImage img = Paint(300, 60);
    const QRgb dark = img.pixel(150, rules[0]->YDraw), light = img.pixel(150, rules[0]->YDraw + 3);
    EXPECT_EQ(dark == blue, c.darkThemed);
    if (c.lightSilver)
      EXPECT_EQ(light, silver);
    else
      EXPECT_EQ(light == red, c.lightThemed);
  }
}

// On a black-and-white printer the rule's groove is drawn in black all round (its pale side would vanish).
TEST_F(DocumentDraw, ARulePrintsBlackOnABlackAndWhitePrinter) {
  Load(u"<hr size=6>");
  const auto rules = All<THorzLine>();
  ASSERT_EQ(rules.size(), 1u);
  auto copy = doc->CreateCopy();
  copy->Printing = true;
  int sw = 0, curs = 0;
  copy->DoLogic(nullptr, 0, 300, 400, 0, sw, curs);
  QBitmap paper(300, 40);
  paper.fill(Qt::color0);
  {
    QPainterCanvas canvas(&paper);
    copy->Draw(&canvas, {0, 0, 300, 40}, 100000, 0, 0, 0, 0);
  }
  const QImage img = paper.toImage().convertToFormat(QImage::Format_RGB32);
  const int bottom = rules[0]->YDraw + rules[0]->VSize - 1;
  EXPECT_EQ(img.pixel(150, rules[0]->YDraw), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(150, bottom), qRgb(0, 0, 0));
}

// A list item outside any list is indented like one inside a list would be by its list: its disc, drawn left
// of the content, is on the page. A left margin of zero, in whatever unit, is no indent either.
TEST_F(DocumentDraw, ALoneListItemShowsItsDisc) {
  for (const char16_t* html : {u"<li>alone", u"<li style='margin-left:0'>alone", u"<li style='margin-left:0px'>alone",
                               u"<li style='margin-left:0em'>alone", u"<li style='margin-left:0.0%'>alone",
                               u"<li style='margin:0 0 0 0pt'>alone"}) {
    SCOPED_TRACE(test::Utf8(html));
    SetUp();
    Load(html);
    const auto items = All<TBlockLI>();
    ASSERT_EQ(items.size(), 1u);
    const QImage img = Paint(200, 60);
    ASSERT_GT(items[0]->FirstLineHt, 0);
    const int base = items[0]->FirstLineHt;
    int xText = 0, y = 0;
    TSection* t = FirstText();
    ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs, xText, y));
    EXPECT_EQ(xText, 16);
    int disc = 0;
    for (int yy = base - 7; yy <= base; ++yy)
      for (int xx = 0; xx < std::max(0, xText - 8); ++xx) disc += Dark(img.pixel(xx, yy));
    EXPECT_GT(disc, 8);
  }
  // A margin the page gives is kept.
  SetUp();
  Load(u"<li style='margin-left:30px'>alone");
  int xText = 0, y = 0;
  TSection* t = FirstText();
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs, xText, y));
  EXPECT_EQ(xText, 30);
}

// An item holding only a floating picture shows its disc where an item of text would, beside the picture's top.
TEST_F(DocumentDraw, AnItemOfOnlyAFloatShowsItsDisc) {
  Load(u"<ul style='margin:0;padding-left:40px'><li>x</ul>", 200);
  auto items = All<TBlockLI>();
  ASSERT_EQ(items.size(), 1u);
  const int textBase = items[0]->FirstLineHt;
  ASSERT_GT(textBase, 0);
  SetUp();
  Load(Ascii("<ul style='margin:0;padding-left:40px'><li><img style='float:left' src='" +
             SolidPngDataUri(30, 50, qRgb(255, 255, 0)) + "'></ul>"),
       200);
  items = All<TBlockLI>();
  ASSERT_EQ(items.size(), 1u);
  const QImage img = Paint(200, 80);
  EXPECT_EQ(items[0]->FirstLineHt, textBase);
  int disc = 0;
  for (int yy = textBase - 7; yy <= textBase; ++yy)
    for (int xx = 0; xx < 32; ++xx) disc += Dark(img.pixel(xx, yy));
  EXPECT_GT(disc, 8);
}

// A float first in an item and its text in a block below: the marker stands on that text's first line, not
// on a line at the float's top.
TEST_F(DocumentDraw, AnItemsMarkerStandsBesideTextBelowItsFloat) {
  Load(u"<ul style='margin:0;padding-left:40px'><li>x</ul>", 200);
  auto items = All<TBlockLI>();
  ASSERT_EQ(items.size(), 1u);
  const int textBase = items[0]->FirstLineHt;
  ASSERT_GT(textBase, 0);
  SetUp();
  Load(Ascii("<ul style='margin:0;padding-left:40px'><li><img style='float:left' src='" +
             SolidPngDataUri(30, 50, qRgb(255, 255, 0)) + "'><div style='padding-top:30px'>x</div></ul>"),
       200);
  items = All<TBlockLI>();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->FirstLineHt, textBase + 30);
}

// An item whose first content is another list: both markers stand beside the inner item's first line, with or
// without a float first in the outer item, and the outer disc is painted there; the items after the nested
// list keep their own lines.
TEST_F(DocumentDraw, AnItemStartingWithANestedListHasItsMarkerBesideTheInnerFirstLine) {
  const std::string picture = SolidPngDataUri(30, 50, qRgb(255, 255, 0));
  for (const std::string& first : {std::string(), "<img style='float:left' src='" + picture + "'>"}) {
    SCOPED_TRACE(first);
    SetUp();
    Load(Ascii("<ul style='margin:0;padding-left:40px'><li>" + first +
               "<ul style='margin:0;padding:20px 0 0 40px'><li>inner</ul><li>next</ul>"),
         300);
    const auto items = All<TBlockLI>();
    ASSERT_EQ(items.size(), 3u);
    const QImage img = Paint(300, 120);
    const int inner = items[1]->FirstLineHt;
    ASSERT_GT(inner, 20);
    EXPECT_EQ(items[0]->FirstLineHt, inner);
    EXPECT_GT(items[2]->FirstLineHt, inner);
    // The outer disc, 15 to 10 pixels left of the outer content (the float, where there is one, covers
    // no part of it).
    int disc = 0;
    for (int yy = inner - 7; yy <= inner; ++yy)
      for (int xx = 40 - 16; xx < 40 - 8; ++xx) disc += Dark(img.pixel(xx, yy));
    EXPECT_GT(disc, 8);
    // Nothing dark stands left of the outer content above that line.
    int above = 0;
    for (int yy = 0; yy < inner - 8; ++yy)
      for (int xx = 0; xx < 40; ++xx) above += Dark(img.pixel(xx, yy));
    EXPECT_EQ(above, 0);
  }
}

// A line break after a float alone ends a line as high as a lone break's: the text after it starts one line
// down, and an item's marker stands on that first line, where it stands for an item of text.
TEST_F(DocumentDraw, ABreakAfterAFloatEndsALineOfTheFont) {
  const std::string picture = "<img style='float:left' src='" + SolidPngDataUri(30, 50, qRgb(255, 255, 0)) + "'>";
  const auto textTop = [&](const std::string& html) {
    SetUp();
    Load(Ascii(html), 300);
    const auto sections = TextSections();
    return sections.empty() ? -1 : sections.back()->YDraw;
  };
  const int afterBreak = textTop("<div style='margin:0'><br>x</div>");
  ASSERT_GT(afterBreak, 0);
  EXPECT_EQ(textTop("<div style='margin:0'>" + picture + "<br>x</div>"), afterBreak);
  EXPECT_EQ(textTop("<div style='margin:0'><img style='position:absolute' src='" +
                    SolidPngDataUri(5, 5, qRgb(255, 255, 0)) + "'><br>x</div>"),
            afterBreak);

  SetUp();
  Load(u"<ul style='margin:0;padding-left:40px'><li>x</ul>", 300);
  auto items = All<TBlockLI>();
  ASSERT_EQ(items.size(), 1u);
  const int textBase = items[0]->FirstLineHt;
  ASSERT_GT(textBase, 0);
  SetUp();
  Load(Ascii("<ul style='margin:0;padding-left:40px'><li>" + picture + "<br>x</ul>"), 300);
  items = All<TBlockLI>();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->FirstLineHt, textBase);
  const auto sections = TextSections();
  ASSERT_FALSE(sections.empty());
  EXPECT_EQ(sections.back()->YDraw, afterBreak);
}

// The body's link colour paints the links; the visited colour those the host says were visited.
TEST_F(DocumentDraw, TheBodysLinkColoursPaintTheLinks) {
  const auto reddish = [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90; };
  const auto greenish = [](QRgb p) { return qGreen(p) > 100 && qRed(p) < 90 && qBlue(p) < 90; };
  const auto count = [&](const QImage& img, const std::function<bool(QRgb)>& f) {
    int n = 0;
    for (int yy = 0; yy < img.height(); ++yy)
      for (int xx = 0; xx < img.width(); ++xx) n += f(img.pixel(xx, yy));
    return n;
  };
  Load(u"<body link=#ff0000 vlink=#008000><p style='font-size:24px'><a href=a.htm>link link</a></p>");
  QImage img = Paint(300, 80);
  EXPECT_GT(count(img, reddish), 20);
  EXPECT_EQ(count(img, greenish), 0);
  // Without the attribute the link keeps the viewer's colour.
  SetUp();
  Load(u"<body><p style='font-size:24px'><a href=a.htm>link link</a></p>");
  img = Paint(300, 80);
  EXPECT_EQ(count(img, reddish), 0);
}

TEST_F(DocumentDraw, FieldsetBorderAndBackgroundLeaveTheLegendAlone) {
  Load(u"<fieldset style='background:#ffff00'><legend style='font-size:24px'>Legend</legend>body text</fieldset>"
       u"<p style='margin:0'>after</p>");
  auto fieldsets = All<TFieldsetBlock>();
  ASSERT_EQ(fieldsets.size(), 1u);
  const TFieldsetBlock& f = *fieldsets[0];
  const QImage img = Paint(300, 200);
  const QRgb grey = qRgb(165, 172, 178), yellow = qRgb(255, 255, 0);
  const int a = f.MargArray[BorderLeftWidth] + f.MargArray[PaddingLeft];  // the legend's left (no side margins)
  const int borderY = f.YDraw + f.MargArray[MarginTop];
  ASSERT_GT(f.FLegend->CellHeight, 21);  // taller than margin + border + padding: the border runs through it
  EXPECT_EQ(borderY - f.YDraw, f.FLegend->CellHeight - (f.FLegend->CellHeight - 21) / 2 - 11);
  EXPECT_EQ(img.pixel(0, borderY + 5), grey);                                // the left side
  EXPECT_EQ(img.pixel(a - 5, borderY), grey);                                // the top, left of the legend
  EXPECT_EQ(img.pixel(a + f.FLegend->TextWidth + 5, borderY), grey);         // right of it
  EXPECT_EQ(img.pixel(a + f.FLegend->TextWidth + 5, borderY + 3), yellow);  // the background below the border
  // Across the legend neither border nor background is painted: between the letters the page shows.
  int greyOrYellow = 0;
  for (int x = a; x < a + f.FLegend->TextWidth; ++x) {
    const QRgb p = img.pixel(x, borderY);
    if (p == grey || p == yellow) ++greyOrYellow;
  }
  EXPECT_EQ(greyOrYellow, 0);
  // The exclusion ends with the fieldset: a later paint over the legend's place is not held back.
  QImage again = img;
  {
    QPainterCanvas canvas(&again);
    doc->Draw(&canvas, {0, 0, 300, 200}, 100000, 0, 0, 0, 0);
    canvas.SetBrush(0x0000FF);  // red
    canvas.FillRect({a, borderY - 2, a + 4, borderY + 2});
  }
  EXPECT_EQ(again.pixel(a + 1, borderY), qRgb(255, 0, 0));
}

TEST_F(DocumentDraw, RuleThicknessAndWidth) {
  Load(u"<hr size=25><hr size=20><div style='width:10px'><hr></div><hr width='50%' color=#ff0000>", 400);
  const auto rules = All<THorzLine>();
  const auto blocks = All<THRBlock>();
  ASSERT_EQ(rules.size(), 4u);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(rules[0]->VSize, 2);
  EXPECT_EQ(rules[1]->VSize, 20);
  EXPECT_EQ(blocks[2]->ContentWidth, 15);
  EXPECT_EQ(blocks[3]->ContentWidth, 200);
  const QImage img = Paint(400, 200);
  const int y = rules[3]->YDraw;
  EXPECT_EQ(img.pixel(99, y), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(100, y), qRgb(255, 0, 0));  // centred: 100 free on each side
  EXPECT_EQ(img.pixel(299, y + 1), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(300, y), qRgb(255, 255, 255));
}

// Automatic side margins of a rule (from the style) leave the line to its alignment: the rule stays on the
// page, and the page no wider than the view.
TEST_F(DocumentDraw, ARuleWithAutomaticMarginsIsPlacedByItsAlignment) {
  const struct {
    const char16_t* align;
    int left;
  } cases[] = {{u"left", 0}, {u"center", 110}, {u"right", 220}};
  for (const auto& c : cases) {
    SCOPED_TRACE(test::Utf8(c.align));
    SetUp();
    Load(u"<style>hr{margin:5px auto}</style><hr color=#ff0000 width=80 align=" + std::u16string(c.align) + u">");
    EXPECT_EQ(ColourBounds(Paint(300, 50), qRgb(255, 0, 0)), QRect(c.left, 5, 80, 2));
    EXPECT_EQ(scrollWidth, 300);
  }
}

TEST_F(DocumentDraw, BodyIsAtLeastAsWideAsTheView) {
  buffer = TBuffer::CreateFromText(u"<body><div style='width:50px'>x</div></body>", 1252, u"test.htm");
  THtmlParser parser(*buffer);
  parser.ParseHtml(*doc);
  int sw = 0, curs = 0;
  doc->DoLogic(nullptr, 0, 500, 400, 0, sw, curs);
  EXPECT_GE(sw, 500);
  EXPECT_EQ(All<TBodyBlock>().size(), 1u);
}

// Under the pointer the body stands for the whole page: its margins and what its floats cover included.
TEST_F(DocumentDraw, TheBodyIsUnderThePointerAllOverThePage) {
  Load(
      u"<body style='margin:8px'><p style='margin:0'>x</p><div style='float:left;width:20px;height:200px'></div>"
      u"</body>");
  Paint(300, 300);
  const auto bodies = All<TBodyBlock>();
  ASSERT_EQ(bodies.size(), 1u);
  for (const int y : {2, 150}) {
    TSectionBase* obj = nullptr;
    int ix = 0, iy = 0;
    ASSERT_TRUE(doc->PtInObject(150, y, obj, ix, iy)) << y;
    EXPECT_EQ(obj, bodies[0]) << y;
    EXPECT_EQ(iy, y);
  }
}

TEST_F(DocumentDraw, DeepNestingLoadsLaysOutAndDraws) {
  for (const char16_t* open : {u"<div style='border:1px solid #000'>", u"<ul><li>", u"<span>", u"<blockquote>"}) {
    SetUp();
    std::u16string html;
    for (int i = 0; i < 100000; ++i) html += open;
    html += u"deep";
    Load(html, 400);
    const QImage img = Paint(400, 300);
    EXPECT_GT(height, 0) << test::Utf8(open);
  }
}

TEST_F(DocumentDraw, InlineBoxSplitOverTwoLinesIsOpenAtTheBreak) {
  Load(u"<p style='margin:0 0 0 10px;width:150px'>aa <span style='border:2px solid #0000ff'>bbbb cccc dddd "
       u"eeee</span></p>");
  TSection* t = FirstText();
  ASSERT_NE(t, nullptr);
  const QImage img = Paint(300, 100);
  ASSERT_GE(t->Lines.size(), 2u);
  const QRgb blue = qRgb(0, 0, 255);
  auto blueColumns = [&](const ThtLineRec& l) {
    std::vector<int> xs;
    const int y = l.DrawY + l.LineHt / 2;
    for (int x = 0; x < 300; ++x)
      if (img.pixel(x, y) == blue) xs.push_back(x);
    return xs;
  };
  const int b = static_cast<int>(t->BuffS.find(u'b'));
  int xb = 0, y = 0;
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + b, xb, y));
  // First line: the left border just before "bbbb", no right border.
  const auto first = blueColumns(t->Lines[0]);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], xb - 2);
  EXPECT_EQ(first[1], xb - 1);
  // Second line: no left border at the line start, a right border after "eeee".
  const ThtLineRec& second = t->Lines[1];
  const auto next = blueColumns(second);
  ASSERT_EQ(next.size(), 2u);
  EXPECT_GT(next[0], second.DrawXX + 20);
}

TEST_F(DocumentDraw, TheDrawnAreaTakesInInlineBorderBoxes) {
  Load(u"<p style='margin:20px 0 0 20px'><span style='border:6px solid #0000ff'>xx</span> yy</p>");
  TSection* t = FirstText();
  ASSERT_NE(t, nullptr);
  const QImage img = Paint(300, 100);
  int left = 300, top = 100, right = -1, bottom = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x)
      if (img.pixel(x, y) == qRgb(0, 0, 255)) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
  ASSERT_GT(right, left);
  ASSERT_LT(left, t->Lines[0].DrawXX);  // the border sticks out of the line box
  EXPECT_EQ(t->DrawRect.Left, left);
  EXPECT_EQ(t->DrawRect.Top, top);
  EXPECT_GE(t->DrawRect.Right, right);
  EXPECT_GE(t->DrawRect.Bottom, bottom);
}

// An inline box with a system colour for its border and background paints them as the visual style gives
// them, like a block or a cell does: the border by the style's border colours, the background (seen between
// the dashes) by its box backgrounds; with those left out of the style's elements, in the fixed scheme.
TEST_F(DocumentDraw, InlineBoxColoursFollowTheVisualStyle) {
  const TColor customBorder = 0x3CB414, customFill = 0x1478C8;
  auto rgb = [](TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
  const QRgb fixedBorder = rgb(static_cast<TColor>(ColorToRGB(clHighlight)));
  const QRgb fixedFill = rgb(static_cast<TColor>(ColorToRGB(clBtnFace)));
  struct Case {
    TStyleElements elements;
    QRgb border, fill;
  } const cases[] = {
      {AllStyleElements, rgb(customBorder), rgb(customFill)},
      {seFont | seClient, fixedBorder, rgb(customFill)},
      {seFont | seBorder, rgb(customBorder), fixedFill},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elements);
    SetUp();
    doc->StyleColor = [=](TColor s) -> std::optional<TColor> {
      if (s == static_cast<TColor>(clHighlight)) return customBorder;
      if (s == static_cast<TColor>(clBtnFace)) return customFill;
      return std::nullopt;
    };
    doc->SetStyleElements(c.elements);
    Load(
        u"<p style='margin:20px 0 0 20px'>aa <span style='border:6px dashed highlight;"
        u"background-color:buttonface'>xxxxxxxxxx</span> yy</p>");
    const QImage img = Paint(300, 100);
    // Along the middle of the top side: dashes in the border colour, the gaps between them filled.
    int top = -1;
    for (int y = 0; y < img.height() && top < 0; ++y)
      for (int x = 0; x < img.width() && top < 0; ++x)
        if (img.pixel(x, y) == c.border) top = y;
    ASSERT_GE(top, 0) << "no border";
    int dash = 0, gap = 0;
    for (int x = 0; x < img.width(); ++x) {
      dash += img.pixel(x, top + 3) == c.border;
      gap += img.pixel(x, top + 3) == c.fill;
    }
    EXPECT_GT(dash, 20);
    EXPECT_GT(gap, 6);
  }
}

// A window painted on its own shows what the same rows of the whole painted page show: blocks outside the
// window may be left alone, but nothing that reaches into it (a negative margin pulling a block up over the one
// before, list markers, backgrounds and borders of long blocks, a relative offset, a block placed absolutely far
// from where its element stands, a float, a table) may go missing.
TEST_F(DocumentDraw, AWindowOfALongPageLooksLikeThoseRowsOfTheWholePage) {
  std::u16string html = u"<div style='position:relative'>";
  for (int i = 0; i < 40; ++i) {
    const std::string d = std::to_string(i);
    const std::u16string n(d.begin(), d.end());
    html += u"<div><h3>Part " + n + u"</h3><p>Some text of part " + n + u" that wraps onto a second line here.</p>";
    html += u"<ul><li>one<li>two<ol><li>nested</ol></ul>";
    if (i % 5 == 1)
      html += u"<div style='padding-top:1px'><div style='margin-top:-150px;background:#c0ffc0'>pulled up</div></div>";
    if (i % 5 == 2) html += u"<div style='border:4px solid #ff0000;background:#ffe0e0'><p>boxed</p><p>more</p></div>";
    if (i % 5 == 3) html += u"<div style='position:relative;top:-200px;background:#c0c0ff'>moved up</div>";
    if (i % 5 == 4) html += u"<div><div style='float:right;width:40px;height:80px;background:#8080ff'></div>x</div>";
    if (i == 30) html += u"<div><div style='position:absolute;top:150px;left:100px;background:#ff00ff'>far</div></div>";
    if (i == 20) html += u"<table border=1><tr><td>cell<ul><li>in a cell</ul></table>";
    html += u"</div>";
  }
  html += u"</div>";
  Load(html, 300);
  ASSERT_GT(height, 2000);
  const QImage whole = Paint(300, height);
  constexpr int kWindow = 150;
  for (int yOff = 0; yOff + kWindow <= height; yOff += 97) {
    const QImage window = Paint(300, kWindow, yOff);
    ASSERT_EQ(window, whole.copy(0, yOff, 300, kWindow)) << "window at " << yOff;
  }
}

// Many paragraphs with a bordered span each (and one in a table cell after them): in every window of the page,
// painted as it is scrolled to, each visible span has its left border just before its first letter and its
// right border just after its last; a window painted again after the others looks as it did, and a print
// copy of the page paints the same windows alike.
TEST_F(DocumentDraw, BorderedSpansOfALongPageSitAroundTheirTextInEveryWindow) {
  std::u16string html;
  for (int i = 0; i < 40; ++i)
    html += u"<p style='margin:0 0 6px 0'>Para text <span style='border:2px solid #0000ff'>w" +
            std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"</span> tail</p>";
  html +=
      u"<table cellspacing=0 cellpadding=0><tr><td>cell <span style='border:2px solid #0000ff'>wz</span> "
      u"end</td></tr></table>";
  Load(html);
  const QRgb blue = qRgb(0, 0, 255);
  const std::vector<TSection*> cells = TextSections();
  ASSERT_EQ(cells.size(), 41u);
  const int windowH = 150;
  std::vector<QImage> first;
  int checked = 0;
  for (int yOff = 0; yOff < height; yOff += windowH) {
    const QImage img = Paint(300, windowH, yOff);
    first.push_back(img);
    for (TSection* t : cells) {
      const ThtLineRec& line = t->Lines[0];
      const int y = t->YDraw + line.SpaceBefore - yOff + line.LineHt / 2;
      if (y < 0 || y >= windowH) continue;
      const int w = static_cast<int>(t->BuffS.find(u" w")) + 1;
      int xb = 0, xe = 0, ty = 0;
      ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + w, xb, ty));
      ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + w + 2, xe, ty));
      std::vector<int> xs;
      for (int x = 0; x < 300; ++x)
        if (img.pixel(x, y) == blue) xs.push_back(x);
      EXPECT_EQ(xs, (std::vector<int>{xb - 2, xb - 1, xe, xe + 1}))
          << "window at " << yOff << ", section at " << t->YDraw;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 41);
  EXPECT_EQ(Paint(300, windowH, 0), first[0]) << "painted again";
  auto copy = doc->CreateCopy();
  int sw = 0, curs = 0;
  copy->DoLogic(nullptr, 0, 300, 400, 0, sw, curs);
  for (size_t k = 0; k < first.size(); ++k) {
    QImage img(300, windowH, QImage::Format_RGB32);
    img.fill(Qt::white);
    copy->SetYOffset(static_cast<int>(k) * windowH);
    {
      QPainterCanvas canvas(&img);
      copy->Draw(&canvas, {0, 0, 300, windowH}, 100000, 0, 0, 0, 0);
    }
    int diff = 0, dx = -1, dy = -1;
    for (int y = 0; y < windowH; ++y)
      for (int x = 0; x < 300; ++x)
        if (img.pixel(x, y) != first[k].pixel(x, y)) {
          if (!diff) dx = x, dy = y;
          ++diff;
        }
    EXPECT_EQ(diff, 0) << "copy, window " << k << " first at " << dx << "," << dy << " " << std::hex
                       << img.pixel(dx, dy) << " " << first[k].pixel(dx, dy);
  }
}

// The thin caret the document draws itself: at the start of the run where the selection starts, and after
// the last run of the page's text when the selection starts at the document's end.
TEST_F(DocumentDraw, TheDummyCaretStandsAtTheSelectionStartAlsoAtTheEndOfTheText) {
  Load(
      u"<p style='margin:0'><font color=black>first line</font></p><p style='margin:0'><font "
      u"color=black>last</font></p>");
  const auto texts = All<TSection>();
  ASSERT_EQ(texts.size(), 2u);
  TSection* last = texts[1];
  doc->SelB = doc->SelE = doc->Len;
  const QImage without = Paint(300, 60);
  doc->ShowDummyCaret = true;
  const QImage with = Paint(300, 60);
  // One column of the text's colour, over the last line's font cell, right of its last letter.
  std::set<int> columns;
  int rows = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 300; ++x)
      if (with.pixel(x, y) != without.pixel(x, y)) {
        columns.insert(x);
        ++rows;
        EXPECT_EQ(with.pixel(x, y), qRgb(0, 0, 0));
        EXPECT_GE(y, last->Lines[0].DrawY);
        EXPECT_LT(y, last->Lines[0].DrawY + last->Lines[0].LineHt);
      }
  ASSERT_EQ(columns.size(), 1u);
  int xEnd = 0, yEnd = 0;
  ASSERT_TRUE(last->CursorToXY(nullptr, last->StartCurs + last->Len - 1, xEnd, yEnd));  // before the closing space
  EXPECT_GT(*columns.begin(), xEnd);
  EXPECT_GT(rows, 8);
  // At the start of a run: the column just left of the "l" of "last".
  doc->SelB = doc->SelE = last->StartCurs;
  const QImage atStart = Paint(300, 60);
  doc->ShowDummyCaret = false;
  const QImage plain = Paint(300, 60);
  std::set<int> startColumns;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 300; ++x)
      if (atStart.pixel(x, y) != plain.pixel(x, y)) startColumns.insert(x);
  EXPECT_EQ(startColumns, std::set<int>{last->Lines[0].DrawXX});
  // A selection start short of the end draws no caret after the text.
  doc->ShowDummyCaret = true;
  doc->SelB = doc->SelE = doc->Len - 1;
  const QImage short_ = Paint(300, 60);
  EXPECT_EQ(short_.pixel(*columns.begin(), last->Lines[0].DrawY + last->Lines[0].LineHt / 2),
            without.pixel(*columns.begin(), last->Lines[0].DrawY + last->Lines[0].LineHt / 2));
}

// On a black-and-white printer (a one-bit picture) every text colour but white prints black when the page
// asks for it (PrintMonoBlack); without that a pale colour vanishes on the paper.
TEST_F(DocumentDraw, OnABlackAndWhitePrinterTextPrintsBlack) {
  Load(u"<p style='margin:0'><font color=#ffff00>pale yellow text</font></p>");
  const auto printInk = [&](bool monoBlack) {
    auto copy = doc->CreateCopy();
    copy->Printing = true;
    copy->PrintMonoBlack = monoBlack;
    copy->PrintTableBackground = true;
    int sw = 0, curs = 0;
    copy->DoLogic(nullptr, 0, 300, 400, 0, sw, curs);
    QBitmap paper(300, 40);
    paper.fill(Qt::color0);
    {
      QPainterCanvas canvas(&paper);
      EXPECT_TRUE(canvas.Monochrome());
      copy->Draw(&canvas, {0, 0, 300, 40}, 100000, 0, 0, 0, 0);
    }
    const QImage img = paper.toImage().convertToFormat(QImage::Format_RGB32);
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) ink += img.pixel(x, y) == qRgb(0, 0, 0);
    return ink;
  };
  EXPECT_GT(printInk(true), 50);
  EXPECT_EQ(printInk(false), 0);
  QImage colour(10, 10, QImage::Format_RGB32);
  QPainterCanvas canvas(&colour);
  EXPECT_FALSE(canvas.Monochrome());
}

// Printed without table backgrounds, text too pale for white paper (red and green both 0xE0 or more) prints
// grey; a colour a little darker, and any text printed with the backgrounds, keeps its colour.
TEST_F(DocumentDraw, PaleTextPrintsGreyWithoutTableBackgrounds) {
  const struct {
    const char* colour;
    bool backgrounds;
    QRgb ink;
  } cases[] = {
      {"#ffff00", false, qRgb(0xA0, 0xA0, 0xA0)}, {"#e0e0ff", false, qRgb(0xA0, 0xA0, 0xA0)},
      {"#ffff00", true, qRgb(0xFF, 0xFF, 0x00)},  {"#dfffff", false, qRgb(0xDF, 0xFF, 0xFF)},
      {"#ffdf00", false, qRgb(0xFF, 0xDF, 0x00)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.colour) + (c.backgrounds ? " with backgrounds" : ""));
    SetUp();
    Load(Ascii(std::string("<p style='margin:0;font-size:30px;color:") + c.colour + "'>HHHH</p>"));
    auto copy = doc->CreateCopy();
    copy->Printing = true;
    copy->PrintTableBackground = c.backgrounds;
    int sw = 0, curs = 0;
    copy->DoLogic(nullptr, 0, 300, 400, 0, sw, curs);
    QImage paper(300, 40, QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
      QPainterCanvas canvas(&paper);
      copy->Draw(&canvas, {0, 0, 300, 40}, 100000, 0, 0, 0, 0);
    }
    int ink = 0;
    for (int y = 0; y < paper.height(); ++y)
      for (int x = 0; x < paper.width(); ++x) ink += paper.pixel(x, y) == c.ink;
    EXPECT_GT(ink, 50);
  }
}

// A picture inside a bordered span widens its box: the right border stands after the text behind it.
TEST_F(DocumentDraw, APictureInsideABorderedSpanWidensItsBox) {
  Load(
      u"<p style='margin:0'>aa <img alt='' width=20 height=8> <span style='border:2px solid #0000ff'>b<img "
      u"alt='' width=30 height=8>c</span> dd</p>");
  TSection* t = FirstText();
  ASSERT_NE(t, nullptr);
  const QImage img = Paint(300, 60);
  const ThtLineRec& line = t->Lines[0];
  const int y = line.DrawY + line.LineHt / 2;
  const int b = static_cast<int>(t->BuffS.find(u'b'));
  int xb = 0, xe = 0, ty = 0;
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + b, xb, ty));
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + b + 3, xe, ty));  // after "b", the picture and "c"
  std::vector<int> xs;
  for (int x = 0; x < 300; ++x)
    if (img.pixel(x, y) == qRgb(0, 0, 255)) xs.push_back(x);
  EXPECT_EQ(xs, (std::vector<int>{xb - 2, xb - 1, xe, xe + 1}));
  EXPECT_GT(xe - xb, 30);
}

// A bordered span that ends its paragraph, a table cell or the page is closed on the right.
TEST_F(DocumentDraw, ABorderedSpanAtTheEndOfItsTextIsClosed) {
  for (const char16_t* html :
       {u"<p style='margin:0'>aa <span style='border:2px solid #0000ff'>bb</span></p><p>next</p>",
        u"<table cellspacing=0><tr><td>aa <span style='border:2px solid "
        u"#0000ff'>bb</span></td><td>cc</td></tr></table>",
        u"<p style='margin:0'>aa <span style='border:2px solid #0000ff'>bb</span>"}) {
    SCOPED_TRACE(test::Utf8(html));
    SetUp();
    Load(html);
    const QImage img = Paint(300, 60);
    const std::vector<TSection*> texts = TextSections();
    ASSERT_FALSE(texts.empty());
    TSection* t = texts[0];
    const ThtLineRec& line = t->Lines[0];
    const int y = line.DrawY + line.LineHt / 2;
    const int b = static_cast<int>(t->BuffS.find(u'b'));
    int xb = 0, xe = 0, ty = 0;
    ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + b, xb, ty));
    ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + b + 2, xe, ty));
    std::vector<int> xs;
    for (int x = 0; x < 300; ++x)
      if (img.pixel(x, y) == qRgb(0, 0, 255)) xs.push_back(x);
    EXPECT_EQ(xs, (std::vector<int>{xb - 2, xb - 1, xe, xe + 1}));
  }
}

// The page's view is 300 x 400 (Load). A percentage height in the body is of the view's height less the
// body's margins; the block after it follows it.
TEST_F(DocumentDraw, APercentageHeightInTheBodyIsOfTheViewLessTheBodysMargins) {
  for (const int margin : {0, 20}) {
    SCOPED_TRACE(margin);
    SetUp();
    const std::string m = std::to_string(margin);
    Load(Ascii("<body style='margin:" + m +
               "px'><div style='height:50%;background-color:#00ff00'>x</div>"
               "<p id=next>next</p>"));
    const QImage img = Paint(300, 400);
    const int height = (400 - 2 * margin) / 2;
    EXPECT_EQ(ColourBounds(img, qRgb(0, 255, 0)), QRect(margin, margin, 300 - 2 * margin, height));
    const TBlock* next = All<TBlock>().back();
    ASSERT_EQ(next->TagClass, u"p.#next");
    EXPECT_EQ(next->YDraw, margin + height);
  }
}

// Boxes positioned absolute or fixed without a positioned block around them are placed in the view: anchored on
// the right and bottom they keep their distance from its edges (an absolute box in the page, scrolling with
// it; a fixed one in the view, where scrolling leaves it). The fixed box makes the page no longer.
TEST_F(DocumentDraw, BoxesPositionedWithoutAContainerArePlacedInTheView) {
  Load(
      u"<body style='margin:0'><div style='height:30px'>top</div>"
      u"<div style='position:absolute;right:10px;bottom:10px;width:40px;height:20px;background:#0000ff'></div>"
      u"<div style='position:fixed;bottom:10px;left:5px;background:#ff0000'>fixed</div>"
      u"<div style='position:fixed;top:5px;right:5px;width:30px;height:30px;background:#00ff00'></div>");
  EXPECT_EQ(height, 30);
  const QImage img = Paint(300, 400);
  EXPECT_EQ(ColourBounds(img, qRgb(0, 0, 255)), QRect(250, 370, 40, 20));
  const QRect fixed = ColourBounds(img, qRgb(255, 0, 0));
  EXPECT_EQ(fixed.left(), 5);
  EXPECT_EQ(fixed.bottom(), 389);
  EXPECT_GT(fixed.height(), 10);
  EXPECT_EQ(ColourBounds(img, qRgb(0, 255, 0)), QRect(265, 5, 30, 30));
  // Scrolled by 100: the absolute box goes up with the page, the fixed ones stay.
  const QImage scrolled = Paint(300, 400, 100);
  EXPECT_EQ(ColourBounds(scrolled, qRgb(0, 0, 255)), QRect(250, 270, 40, 20));
  EXPECT_EQ(ColourBounds(scrolled, qRgb(255, 0, 0)), fixed);
  EXPECT_EQ(ColourBounds(scrolled, qRgb(0, 255, 0)), QRect(265, 5, 30, 30));
}

// A box positioned relative by its right and bottom offsets alone is painted left and up by them, and a box
// positioned absolute inside it goes with it; a left offset wins over a right one.
TEST_F(DocumentDraw, RightAndBottomOffsetsMoveARelativeBoxLeftAndUp) {
  Load(
      u"<body style='margin:0'><div style='height:30px'></div>"
      u"<div style='position:relative;right:20px;bottom:10px;width:100px;height:40px;background:#0000ff;"
      u"margin-left:50px'><div style='position:absolute;left:5px;top:5px;width:10px;height:10px;"
      u"background:#ff0000'></div></div>"
      u"<div style='position:relative;left:5px;right:100px;width:60px;height:10px;background:#00ff00'></div>");
  const QImage img = Paint(300, 200);
  EXPECT_EQ(ColourBounds(img, qRgb(0, 0, 255)), QRect(30, 20, 100, 40));
  EXPECT_EQ(ColourBounds(img, qRgb(255, 0, 0)), QRect(35, 25, 10, 10));
  EXPECT_EQ(ColourBounds(img, qRgb(0, 255, 0)), QRect(5, 70, 60, 10));
}

// An inline element's box covers every run and picture it holds: a larger word later in it and a picture in
// it stand inside its border, the top border above them and the bottom border below.
TEST_F(DocumentDraw, AnInlineBoxCoversItsLargestRunAndItsPictures) {
  const std::string red = SolidPngDataUri(30, 40, qRgb(255, 0, 0));
  for (const std::string& inner :
       {std::string("bb <span style='font-size:40px'><font color=#ff0000>HH</font></span> dd"),
        "b<img src='" + red + "'>c"}) {
    SCOPED_TRACE(inner);
    SetUp();
    Load(Ascii("<p style='margin:20px 0 0 0'>aa <span style='border:2px solid #0000ff'>" + inner + "</span> ee</p>"));
    const QImage img = Paint(300, 120);
    const QRect box = ColourBounds(img, qRgb(0, 0, 255));
    const QRect tall = ColourBounds(img, qRgb(255, 0, 0));
    ASSERT_FALSE(tall.isEmpty());
    ASSERT_FALSE(box.isEmpty());
    EXPECT_LT(box.top(), tall.top());
    EXPECT_GT(box.bottom(), tall.bottom());
    EXPECT_LT(box.left(), tall.left());
    EXPECT_GT(box.right(), tall.right());
  }
}

// A picture with a border of its own is framed by it, in a line of text and alone in its paragraph. A floating
// (or positioned) one leaves no piece of that border in the line where its mark stands: nothing of the border's
// colour lies away from the picture.
TEST_F(DocumentDraw, ABorderedPictureIsFramedByItsBorder) {
  const std::string red = SolidPngDataUri(30, 40, qRgb(255, 0, 0));
  struct Case {
    std::string before, place, after;
    bool inLine;
  };
  const Case cases[] = {{"aa ", "", "", true},
                        {"", "", "", true},
                        {"aa", "margin:0 12px;", "bb", true},  // the border between the margins
                        {"aa bb ", "float:left;", "cc dd", false},
                        {"aa bb ", "float:right;", "cc dd", false},
                        {"aa bb ", "position:absolute;left:150px;top:60px;", "cc dd", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + c.place);
    SetUp();
    Load(Ascii("<p style='margin:10px'>" + c.before + "<img style='" + c.place + "border:3px solid #0000ff' src='" +
               red + "'>" + c.after + "</p><p>next</p>"));
    const QImage img = Paint(300, 150);
    const QRect picture = ColourBounds(img, qRgb(255, 0, 0));
    ASSERT_EQ(picture.size(), QSize(30, 40));
    const QRect blue = ColourBounds(img, qRgb(0, 0, 255));
    if (c.inLine)
      EXPECT_EQ(blue, picture.adjusted(-3, -3, 3, 3));
    else
      EXPECT_TRUE(blue.isEmpty() || picture.adjusted(-3, -3, 3, 3).contains(blue)) << blue.x() << "," << blue.y();
  }
}

// While printing, a line that would cross the page's bottom is left for the next page, which starts at its top;
// a line taller than a page is printed where it is.
TEST_F(DocumentDraw, APrintedLineThatCrossesThePageBottomStartsTheNextPage) {
  Load(u"<p style='margin:0;width:40px'>HH HH HH HH HH</p>");
  const TSection* text = FirstText();
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->Lines.size(), 5u);
  const int lineHeight = text->Lines[0].LineHt;
  const int pageHeight = 2 * lineHeight + lineHeight / 2;  // the third line crosses it
  doc->Printing = true;
  QImage img = Paint(300, pageHeight);
  EXPECT_EQ(doc->PageBottom, 2 * lineHeight);
  bool inkBelow = false;
  for (int y = 2 * lineHeight; y < pageHeight; ++y)
    for (int x = 0; x < 100; ++x) inkBelow = inkBelow || Dark(img.pixel(x, y));
  EXPECT_FALSE(inkBelow);
  // The next page starts with the third line, which it prints whole.
  img = Paint(300, pageHeight, 2 * lineHeight);
  EXPECT_EQ(doc->PageBottom, 4 * lineHeight);
  bool ink = false;
  for (int y = 0; y < lineHeight; ++y) ink = ink || Dark(img.pixel(5, y));
  EXPECT_TRUE(ink);

  // A picture taller than the page makes a line that is printed anyway, and the page keeps its bottom.
  SetUp();
  Load(Ascii("<p style='margin:0'>HHH<img src='" + SolidPngDataUri(10, 80, qRgb(255, 0, 0)) + "'></p>"));
  doc->Printing = true;
  img = Paint(300, 50);
  EXPECT_EQ(doc->PageBottom, 50);
  EXPECT_FALSE(ColourBounds(img, qRgb(255, 0, 0)).isEmpty());
}

// A floating picture is painted when the rest of the page has been: the background of the block below its
// line does not cover the part of it that hangs down there.
TEST_F(DocumentDraw, AFloatingPictureIsPaintedOverTheBlocksBelowItsLine) {
  Load(Ascii("<div><img align=left src='" + SolidPngDataUri(40, 100, qRgb(255, 0, 0)) +
             "'>text beside</div><div style='background:#ffff00;height:80px'>after</div>"));
  const QImage img = Paint(300, 150);
  EXPECT_EQ(ColourBounds(img, qRgb(255, 0, 0)), QRect(0, 0, 40, 100));
  EXPECT_EQ(img.pixel(20, 60), qRgb(255, 0, 0));  // in the block below, over its background
  EXPECT_EQ(img.pixel(100, 60), qRgb(255, 255, 0));
}

// A bordered span's box is drawn around its own text: paragraphs opened inside it draw no box of their own
// (no block border, no line of the span's box over or under their lines), and the elements nested in it add
// no boxes inside its box.
TEST_F(DocumentDraw, ElementsInsideABorderedSpanDrawNoBoxesOfTheirOwn) {
  Load(
      u"<p style='margin:0'>aa <span style='border:1px solid #0000ff;padding:2px'>in span<p>one</p><p>two</p>"
      u"tail</span> after</p>"
      u"<p style='margin:10px 0'>aa <span style='border:1px solid #0000ff;padding:2px'>a<b>bold</b>c<span>inner</span>d"
      u"</span> ee</p>");
  const QImage img = Paint(300, 200);
  const QRgb blue = qRgb(0, 0, 255);
  std::vector<const TSection*> lines;
  for (const TSection* t : TextSections()) lines.push_back(t);
  ASSERT_EQ(lines.size(), 5u);
  // "one" and "two": not a blue pixel in their rows.
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    for (int y = lines[i]->YDraw - 3; y < lines[i]->YDraw + lines[i]->SectionHeight + 3; ++y)
      for (int x = 0; x < 300; ++x) ASSERT_NE(img.pixel(x, y), blue) << x << "," << y;
  }
  // The nested elements: the box's two sides and nothing between them in the middle of the line.
  const ThtLineRec& line = lines[4]->Lines[0];
  std::vector<int> xs;
  for (int x = 0; x < 300; ++x)
    if (img.pixel(x, line.DrawY + line.LineHt / 2) == blue) xs.push_back(x);
  ASSERT_EQ(xs.size(), 2u) << testing::PrintToString(xs);
  EXPECT_GT(xs[1] - xs[0], 60);
}

// The small drawing helpers of form controls and pictures: a filled rectangle, and a control's box with a
// sunken (or raised) two-pixel edge, one pixel black and silver on a black-and-white printer.
// A canvas on a picture in colour that says it is a black-and-white printer's.
struct MonoCanvas : QPainterCanvas {
  using QPainterCanvas::QPainterCanvas;
  bool Monochrome() const override { return true; }
};

TEST_F(DocumentDraw, FilledRectanglesAndFormControlFrames) {
  const auto rgb = [](TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
  const QRgb shadow = rgb(ThemedColorToRGB(static_cast<TColor>(tidewell::clBtnShadow)));
  const QRgb light = rgb(ThemedColorToRGB(static_cast<TColor>(tidewell::clBtnHighlight)));
  const QRgb face = rgb(ThemedColorToRGB(static_cast<TColor>(tidewell::clBtnFace)));
  ASSERT_NE(shadow, light);
  QImage img(60, 30, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainterCanvas canvas(&img);
    canvas.SetBrush(0x00FF00);
    FillRectColor(canvas, 2, 3, 12, 8, 0x0000FF);  // red
    canvas.FillRect({50, 20, 52, 22});             // the canvas's own brush again
    DrawFormControlFrame(canvas, 20, 0, 40, 10, 0xFFFF00, false, false, false, nullptr);  // sunken, cyan
    DrawFormControlFrame(canvas, 20, 15, 40, 25, 0xFFFF00, true, false, true, nullptr);   // raised, disabled
  }
  EXPECT_EQ(ColourBounds(img, qRgb(255, 0, 0)), QRect(2, 3, 10, 5));
  EXPECT_EQ(img.pixel(51, 21), qRgb(0, 255, 0));
  // Sunken: dark at the left and top, light at the right and bottom, the colour inside.
  for (int i : {0, 1}) {
    EXPECT_EQ(img.pixel(20 + i, 5), shadow) << i;
    EXPECT_EQ(img.pixel(30, 0 + i), shadow) << i;
    EXPECT_EQ(img.pixel(39 - i, 5), light) << i;
    EXPECT_EQ(img.pixel(30, 9 - i), light) << i;
  }
  EXPECT_EQ(img.pixel(30, 5), qRgb(0, 255, 255));
  // Raised the other way round; a disabled control shows the button face.
  EXPECT_EQ(img.pixel(20, 20), light);
  EXPECT_EQ(img.pixel(39, 20), shadow);
  EXPECT_EQ(img.pixel(30, 20), face);

  // A black-and-white printer: one pixel, black at the left and top and silver at the right and bottom (seen
  // on a picture in colour that says it is black and white).
  QImage mono(60, 30, QImage::Format_RGB32);
  mono.fill(Qt::white);
  {
    MonoCanvas canvas(&mono);
    DrawFormControlFrame(canvas, 20, 0, 40, 10, 0xFFFFFF, false, true, false, nullptr);
  }
  EXPECT_EQ(mono.pixel(20, 5), qRgb(0, 0, 0));
  EXPECT_EQ(mono.pixel(30, 0), qRgb(0, 0, 0));
  EXPECT_EQ(mono.pixel(39, 5), qRgb(192, 192, 192));
  EXPECT_EQ(mono.pixel(30, 9), qRgb(192, 192, 192));
  EXPECT_EQ(mono.pixel(21, 5), qRgb(255, 255, 255));
}

// Printed in black and white, a form control's box keeps its own colour, a system colour translated as the
// frame's are: cut to its index instead (clWindow is 0x80000005) it would fill the box black and hide the
// value printed in it.
TEST(TextHelpers, MonoFormControlBoxTranslatesSystemColours) {
  const auto rgb = [](TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
  for (TColor colour : {static_cast<TColor>(tidewell::clWindow), static_cast<TColor>(tidewell::clBtnFace),
                        static_cast<TColor>(0x00FFFF)}) {
    SCOPED_TRACE(testing::Message() << std::hex << colour);
    const QRgb want = rgb(ThemedColorToRGB(colour));
    ASSERT_NE(want, qRgb(0, 0, 0));
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
      MonoCanvas canvas(&img);
      DrawFormControlFrame(canvas, 0, 0, 40, 20, colour, false, true, false, nullptr);
    }
    EXPECT_EQ(img.pixel(20, 10), want);
    EXPECT_EQ(img.pixel(1, 1), want);
    EXPECT_EQ(img.pixel(0, 10), qRgb(0, 0, 0));  // the one-pixel frame stays
  }
}

// A picture that failed to load is one box wherever it is put: its frame, its error picture and its alternative
// text move together with it (by the spaces around it, its alignment and a relative offset), and nothing of it
// is painted outside the box it answers the mouse in.
TEST_F(DocumentDraw, AFailedPictureIsPaintedAsOneBoxWhereverItIsPut) {
  LoadBuiltInImages();
  struct Case {
    const char* attrs;
    int dx, dy;  // where the box stands against the same picture without these attributes
  };
  for (const bool alt : {false, true})
    for (const Case c : {Case{"", 0, 0}, Case{"align=top vspace=10", 0, 0}, Case{"align=middle vspace=7", 0, 0},
                         Case{"vspace=10 hspace=6", 0, 0}, Case{"style='position:relative;left:50px;top:20px'", 50, 20},
                         Case{"style='position:relative;left:-8px;bottom:15px'", -8, -15},
                         Case{"style='vertical-align:sub;position:relative;top:9px'", 0, 9}}) {
      SCOPED_TRACE(std::string(c.attrs) + (alt ? " with alt" : ""));
      SetUp();
      const std::string img = std::string("<img src='missing.png' ") + (alt ? "alt='Lost picture' " : "") + c.attrs + ">";
      Load(Ascii("<div style='height:40px'></div><div style='margin-left:30px;line-height:60px'>" + img + "</div>"));
      const QImage painted = Paint(300, 150);
      const std::vector<TImageObj*> pictures = Pictures();
      ASSERT_EQ(pictures.size(), 1u);
      const ThtRect box = pictures[0]->DrawRect;
      ASSERT_GE(box.Right - box.Left, 24);
      ASSERT_GE(box.Bottom - box.Top, 24);
      // Everything painted lies in the box and reaches its four sides (the frame).
      QRect ink;
      for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
          if (painted.pixel(x, y) != qRgb(255, 255, 255)) ink |= QRect(x, y, 1, 1);
      EXPECT_EQ(RectText(ink), RectText(QRect(box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top)));
      // Inside the frame: the error picture 4 pixels in, or the text right of it.
      const QImage inside = painted.copy(box.Left + 2, box.Top + 2, box.Right - box.Left - 4, box.Bottom - box.Top - 4);
      EXPECT_GT(InkOf(inside.copy(2, 2, 16, 16)), 0) << "no error picture in the frame";
      if (alt) EXPECT_GT(InkOf(inside.copy(22, 0, inside.width() - 22, inside.height())), 0) << "no text in the frame";
      // The box itself stands where the attributes put it: against the same picture without them.
      SetUp();
      Load(Ascii("<div style='height:40px'></div><div style='margin-left:30px;line-height:60px'><img src='missing.png' " +
                 std::string(alt ? "alt='Lost picture'" : "") + "></div>"));
      (void)Paint(300, 150);
      const ThtRect plain = Pictures().at(0)->DrawRect;
      if (c.dx || c.dy || !*c.attrs) {
        EXPECT_EQ(box.Left - plain.Left, c.dx);
        EXPECT_EQ(box.Top - plain.Top, c.dy);
      }
    }
}

// Everything painted on a page holding one failed picture lies in the box the picture answers the mouse in
// (less the scroll), and the frame reaches its four sides; with a focused link the focus frame is that box.
TEST_F(DocumentDraw, AFailedPictureIsOneBoxInLinksFloatsAndCells) {
  LoadBuiltInImages();
  struct Case {
    std::string before, after;  // around the img
    std::string attrs;
    bool focus;
    int grow;  // ink allowed beyond the box on each side (a border attribute's line)
  };
  const std::vector<Case> cases = {
      {"<a href='x.htm'>", "</a>", "", false, 0},
      {"<a href='x.htm'>", "</a>", "", true, 0},
      {"<a href='x.htm'>", "</a>", "vspace=8 hspace=5", true, 0},
      {"<a href='x.htm'>", "</a>", "align=middle", true, 0},
      {"<a href='x.htm'>", "</a>", "align=top vspace=6", true, 0},
      {"", "", "border=2", false, 2},
      {"<a href='x.htm'>", "</a>", "border=2", true, 2},
      {"", "", "align=left", false, 0},
      {"", "", "align=right", false, 0},
      {"", "", "align=left vspace=9 hspace=7", false, 0},
      {"", "", "style='float:right;margin:6px'", false, 0},
      {"<a href='x.htm'>", "</a>", "align=left", true, 0},
      {"<table cellspacing=0 cellpadding=3><tr><td>", "</td></tr></table>", "", false, 0},
      {"<table cellspacing=0 cellpadding=3><tr><td style='height:70px' valign=bottom>", "</td></tr></table>",
       "align=middle vspace=4", false, 0},
      {"<table cellspacing=0 cellpadding=3><tr><td><a href='x.htm'>", "</a></td></tr></table>", "", true, 0},
  };
  for (const int yOff : {0, 37})
    for (const bool alt : {false, true})
      for (const Case& c : cases) {
        SCOPED_TRACE(c.before + " " + c.attrs + (c.focus ? " focused" : "") + (alt ? " alt" : "") + " scrolled " +
                     std::to_string(yOff));
        SetUp();
        const std::string img =
            "<img src='missing.png' " + std::string(alt ? "alt='Lost picture' " : "") + c.attrs + ">";
        Load(Ascii("<div style='height:80px'></div><div style='margin-left:30px;line-height:60px'>" + c.before + img +
                   c.after + "</div><div style='height:400px'></div>"));
        (void)Paint(300, 200, yOff);  // once, so that focus state and places settle
        if (c.focus && doc->LinkList)
          for (TFontObj* run : *doc->LinkList) run->Active = true;
        const QImage painted = Paint(300, 200, yOff);
        const std::vector<TImageObj*> pictures = Pictures();
        ASSERT_EQ(pictures.size(), 1u);
        const ThtRect b = pictures[0]->DrawRect;
        const QRect box(b.Left - c.grow, b.Top - yOff - c.grow, b.Right - b.Left + 2 * c.grow,
                        b.Bottom - b.Top + 2 * c.grow);
        QRect ink;
        for (int y = 0; y < painted.height(); ++y)
          for (int x = 0; x < painted.width(); ++x)
            if (painted.pixel(x, y) != qRgb(255, 255, 255) && (!c.focus || x <= box.right())) ink |= QRect(x, y, 1, 1);
        // (Focused: the link's own focus rectangle around the empty run after the picture, right of it, is the
        // text section's; left out here.)
        // Table borders: none (cellspacing 0, no border attribute).
        EXPECT_EQ(RectText(ink), RectText(box))
            << "DrawRect " << b.Left << "," << b.Top << " size " << b.Right - b.Left << "x" << b.Bottom - b.Top;
        // The error picture 4 px inside the box (when the box is 24 or more).
        const QImage inner = painted.copy(b.Left + 4, b.Top - yOff + 4, 16, 16);
        EXPECT_GT(InkOf(inner), 0) << "no error picture at the box's inset";
      }
}

// A middle-aligned picture is centred on the text cell of its line (from the top of the font's ascent to the
// bottom of its descent; in the box font every glyph fills the cell), whatever the sizes of the text and the
// picture, and equal spaces above and below it leave it there: its top lies half the cell's height (rounded down)
// above the cell's bottom, less half its own height (rounded down).
TEST_F(DocumentDraw, AMiddleAlignedPictureIsCentredOnTheTextCell) {
  const test::TBoxFont& font = test::BoxFont();
  if (!font.Error.empty()) TW_PEER_MISSING() << font.Error;
  const QRgb red = qRgb(220, 0, 0);
  for (const int fontSize : {10, 15, 20, 40})
    for (const int pictureHeight : {6, 11, 30})
      for (const char* how : {"align=middle", "align=absmiddle", "style='vertical-align:middle'", "align=middle vspace=5"}) {
        SCOPED_TRACE(testing::Message() << fontSize << " px text, " << pictureHeight << " px picture, " << how);
        SetUp();
        doc->SetFonts(u"TwBox", u"TwBox", 12, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 0, 0);
        Load(Ascii("<div style='height:20px'></div><p style='margin:0;font-size:" + std::to_string(fontSize) +
                   "px;color:#000'>HH<img " + how + " src='" + SolidPngDataUri(8, pictureHeight, red) + "'></p>"));
        const QImage painted = Paint(300, 200);
        const QRect cell = InkBounds(painted.copy(0, 0, 2 * fontSize, 200)), picture = ColourBounds(painted, red);
        ASSERT_EQ(cell.height(), fontSize);
        ASSERT_EQ(picture.height(), pictureHeight);
        const int cellBottom = cell.top() + cell.height();
        EXPECT_EQ(picture.top(), cellBottom - fontSize / 2 - pictureHeight / 2)
            << "text cell " << cell.top() << ".." << cellBottom;
      }
}

// A picture with visibility:hidden keeps its room in the line, but nothing of it is drawn (not the picture, its
// frame nor the box that stands in for a missing one) and the pointer finds no picture and no link there.
TEST_F(DocumentDraw, APictureThatIsNotVisibleKeepsItsRoomAndIsNeitherDrawnNorHit) {
  const std::string red = SolidPngDataUri(30, 40, qRgb(255, 0, 0));
  for (const std::string& picture :
       {"<img style='border:3px solid #0000ff;STYLE' src='" + red + "'>", "<img border=3 style='STYLE' src='" + red + "'>",
        std::string("<img alt='gone away' width=60 height=40 style='STYLE'>"),
        "<img style='float:left;border:3px solid #0000ff;STYLE' src='" + red + "'>"}) {
    SCOPED_TRACE(picture);
    const auto paint = [&](const std::string& style) {
      std::string html = picture;
      html.replace(html.find("STYLE"), 5, style);
      SetUp();
      Load(Ascii("<p style='margin:10px'>aa <a href='go.htm'>" + html + "</a> bb</p><p>next</p>"));
      return Paint(300, 150);
    };
    const QImage shown = paint("");
    const std::vector<TImageObj*> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    const TImageObj& p = *pictures[0];
    const QRect box = QRect(p.DrawXX, p.DrawYY, p.GetClientWidth(), p.GetClientHeight()).adjusted(-3, -3, 3, 3);
    const QPoint middle = box.center();
    ThtUrlHit hit;
    EXPECT_TRUE(doc->GetURL(nullptr, middle.x(), middle.y(), hit) & guUrl) << "the link of the shown picture";
    int inked = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) inked += shown.pixel(x, y) != qRgb(255, 255, 255);
    ASSERT_GT(inked, 0) << "the shown picture";

    const QImage hidden = paint("visibility:hidden");
    int stray = 0, moved = 0;
    for (int y = 0; y < hidden.height(); ++y)
      for (int x = 0; x < hidden.width(); ++x) {
        if (box.contains(x, y))
          stray += hidden.pixel(x, y) != qRgb(255, 255, 255);
        else
          moved += hidden.pixel(x, y) != shown.pixel(x, y);
      }
    EXPECT_EQ(stray, 0) << "pixels drawn in the picture's box " << RectText(box);
    EXPECT_EQ(moved, 0) << "pixels changed around it: its room is kept";
    hit = {};
    EXPECT_FALSE(doc->GetURL(nullptr, middle.x(), middle.y(), hit) & guUrl) << "the link of the hidden picture";
    EXPECT_EQ(doc->ActiveImage, nullptr);
    TSectionBase* obj = nullptr;
    int ix = 0, iy = 0;
    doc->PtInObject(middle.x(), middle.y(), obj, ix, iy);
    EXPECT_EQ(dynamic_cast<TImageObj*>(obj), nullptr) << "the pointer finds the hidden picture";
  }
}

// Selected text is highlighted, but the highlight leaves the frame of a bordered span in it standing: both of
// its sides stay, and about as much of the frame as without the selection.
TEST_F(DocumentDraw, SelectingABorderedSpanKeepsItsFrame) {
  Load(u"<p style='margin:10px;font-size:16px'>AB <span style='border:2px solid #ff0000'>CD</span> EF</p>");
  TSection* t = FirstText();
  ASSERT_NE(t, nullptr);
  const auto reds = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == qRgb(255, 0, 0);
    return n;
  };
  const int unselected = reds(Paint(200, 60));
  ASSERT_GT(unselected, 0);
  doc->SelB = 0;
  doc->SelE = doc->Len;
  const QImage img = Paint(200, 60);
  const int c = static_cast<int>(t->BuffS.find(u'C'));
  int xc = 0, xe = 0, ty = 0;
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + c, xc, ty));
  ASSERT_TRUE(t->CursorToXY(nullptr, t->StartCurs + c + 2, xe, ty));
  const int y = t->Lines[0].DrawY + t->Lines[0].LineHt / 2;
  EXPECT_EQ(img.pixel(xc - 1, y), qRgb(255, 0, 0)) << "the left side";
  EXPECT_EQ(img.pixel(xe, y), qRgb(255, 0, 0)) << "the right side";
  EXPECT_GE(reds(img), unselected * 8 / 10) << "of " << unselected;
  // The text itself is still highlighted.
  EXPECT_EQ(img.pixel((xc + xe) / 2, t->Lines[0].DrawY + 1), qRgb(0, 0, 0));
}

}  // namespace
// A picture aligned sub or super stays on its own line, below the block above it, as the browser keeps it.
TEST_F(DocumentDraw, SubAndSuperPicturesStayOnTheirLine) {
  const std::string red = PngDataUri([] {
    QImage p(30, 40, QImage::Format_RGB32);
    p.fill(qRgb(220, 0, 0));
    return p;
  }());
  for (const char* va : {"sub", "super"}) {
    SCOPED_TRACE(va);
    SetUp();
    Load(Ascii("<div style='height:30px;background:#00c000'></div><div>Ab<img style='vertical-align:" +
               std::string(va) + "' src='" + red + "'>cd</div>"));
    const QRect r = ColourBounds(Paint(300, 150), qRgb(220, 0, 0));
    EXPECT_EQ(r.height(), 40);
    EXPECT_GE(r.top(), 30);
  }
}

namespace {
// How many pixels of the image are exactly `color`.
int CountColour(const QImage& img, QRgb color) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == color;
  return n;
}
}  // namespace

// A floated picture in a table cell stands at the cell's edge, wherever the table is, and its frame with it.
TEST_F(DocumentDraw, AFloatInATableCellStandsInTheCell) {
  const QRgb green = qRgb(0, 160, 0), red = qRgb(255, 0, 0);
  const std::string pic = "<img style='float:left;border:4px solid #ff0000' src='" + SolidPngDataUri(40, 30, green) + "'>";
  struct Case {
    const char* name;
    std::string html;
    int left;  // the picture's left edge: the cell's content edge and the border
  };
  const Case cases[] = {
      {"table 30 px in", "<div style='margin-left:30px'><table cellspacing=0 cellpadding=0><tr><td>" + pic +
                             "ab</td></tr></table></div>", 34},
      {"spacing and padding", "<table cellspacing=5 cellpadding=7><tr><td>" + pic + "ab</td></tr></table>", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Load(Ascii(c.html), 300);
    const QImage img = Paint(300, 100);
    EXPECT_EQ(ColourBounds(img, green).left(), c.left);
    EXPECT_EQ(ColourBounds(img, red).left(), c.left - 4);
  }
}

// A float's frame is painted with the float, over the background of a block below its line, as the picture is.
TEST_F(DocumentDraw, AFloatsFrameIsNotHiddenByTheNextBlock) {
  Load(Ascii("<div><img style='float:left;border:4px solid #ff0000' src='" +
             SolidPngDataUri(40, 30, qRgb(0, 160, 0)) +
             "'>ab</div><div style='background:#0000ff;height:60px'>cd</div>"),
       300);
  const QImage img = Paint(300, 100);
  EXPECT_EQ(CountColour(img, qRgb(255, 0, 0)), 48 * 38 - 40 * 30);
}

// A float that stands below the line holding it (no room beside that line's content, or below an earlier
// float) is painted wherever the view shows it, also when its line has been scrolled out of the view.
TEST_F(DocumentDraw, AFloatAwayFromItsLineIsPaintedWhenTheLineIsScrolledAway) {
  const QRgb green = qRgb(0, 160, 0);
  const std::string tall = "<img style='float:left;border:4px solid #ff0000' src='" + SolidPngDataUri(40, 120, green) + "'>";
  const std::string wide = "<img style='float:left;border:4px solid #ff0000' src='" + SolidPngDataUri(150, 30, green) + "'>";
  struct Case {
    const char* name;
    std::string html;
  };
  const Case cases[] = {
      {"no room beside the line",
       "<div style='height:100px'></div><div style='width:200px'><img src='" + SolidPngDataUri(190, 10, qRgb(0, 0, 200)) +
           "'> " + tall + "ab</div><div style='height:600px'></div>"},
      {"below an earlier float",
       "<div style='width:200px'><img style='float:left' src='" + SolidPngDataUri(150, 300, qRgb(0, 0, 200)) +
           "'>ab" + wide + "cd</div><div style='height:600px'></div>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Load(Ascii(c.html), 300);
    const QRect whole = ColourBounds(Paint(300, 800), green);
    ASSERT_FALSE(whole.isEmpty());
    // Scrolled to 10 pixels above the picture's bottom... and to 20 pixels into it.
    for (const int into : {20, whole.height() - 10}) {
      const QRect shown = ColourBounds(Paint(300, 100, whole.top() + into), green);
      EXPECT_EQ(shown, QRect(whole.left(), 0, whole.width(), std::min(100, whole.height() - into))) << into;
    }
  }
}

// A float of a later block that finds no room beside an earlier block's float goes below that float, not over it.
TEST_F(DocumentDraw, AFloatGoesBelowAnEarlierBlocksFloat) {
  const QRgb green = qRgb(0, 160, 0);
  for (const std::string& before : {std::string(), std::string("ab")}) {
    SCOPED_TRACE(before.empty() ? "float first in its line" : "float after text");
    SetUp();
    Load(Ascii("<div><img style='float:left' src='" + SolidPngDataUri(150, 60, qRgb(0, 0, 200)) +
               "'></div><div style='width:200px'>" + before + "<img style='float:left' src='" +
               SolidPngDataUri(150, 30, green) + "'>cd</div>"),
         300);
    EXPECT_EQ(ColourBounds(Paint(300, 200), green), QRect(0, 60, 150, 30));
  }
}

// A float's picture is painted over the blocks that follow its line (the block below a float taller than its
// own, or one whose float went below an earlier float): a point on it finds the picture, not that block.
TEST_F(DocumentDraw, APointOnAFloatOverALaterBlockFindsThePicture) {
  const QRgb green = qRgb(0, 160, 0);
  const std::string pic = "<img style='float:left' src='" + SolidPngDataUri(100, 30, green) + "'>";
  struct Case {
    const char* name;
    std::string html;
  };
  const Case cases[] = {
      {"taller than its block", "<div>ab<img style='float:left' src='" + SolidPngDataUri(40, 80, green) +
                                    "'></div><div style='height:200px'>cd</div>"},
      {"below an earlier float", "<div style='width:200px'><div><img style='float:left' src='" +
                                     SolidPngDataUri(150, 60, qRgb(0, 0, 200)) + "'></div><div>ab" + pic +
                                     "cd</div></div><div style='height:200px'></div>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Load(Ascii(c.html), 300);
    const QRect whole = ColourBounds(Paint(300, 300), green);
    ASSERT_FALSE(whole.isEmpty());
    for (const int yOff : {0, 20}) {
      ASSERT_FALSE(ColourBounds(Paint(300, 150, yOff), green).isEmpty());
      const int x = whole.center().x(), y = whole.bottom() - 3;
      TSectionBase* obj = nullptr;
      int ix = 0, iy = 0;
      ASSERT_TRUE(doc->PtInObject(x, y, obj, ix, iy));
      EXPECT_NE(dynamic_cast<TImageObj*>(obj), nullptr) << yOff;
      EXPECT_EQ(iy, whole.height() - 4) << yOff;
    }
  }
}

// What is painted on top at a point takes the point: a float over a later block is on its picture, its own
// link and the title round it; a float placed over an earlier one is on the later; an inline picture that a
// later block's text overlaps leaves the point to that text; a picture of a hidden block is nowhere; a float
// low in a table cell (the row grows round it) is on the picture.
TEST_F(DocumentDraw, WhatIsPaintedOnTopTakesThePoint) {
  const QRgb green = qRgb(0, 160, 0), blue = qRgb(0, 0, 200);
  const auto png = [](int w, int h, QRgb c) { return SolidPngDataUri(w, h, c); };
  const std::string later = "<div style='height:200px' title='Later'><a href='later.htm' style='display:block;"
                            "height:200px'>cd</a></div>";
  struct Case {
    const char* name;
    std::string html;
    QRgb painted;       // the colour at the point (0: on the text)
    const char* link;   // the link there
    const char* title;  // the title there
  };
  const Case cases[] = {
      {"a float's own title-less picture over a later block takes the title round it",
       "<div title='Around'>ab<img style='float:left' src='" + png(40, 80, green) + "'></div>" + later, green, "-",
       "Around"},
      {"a float of a block placed over an earlier float",
       "<div><a href='first.htm'><img style='float:left' src='" + png(100, 100, green) +
           "'></a></div><div style='position:absolute;left:50px;top:0'><a href='second.htm'><img "
           "style='float:left' src='" +
           png(100, 100, blue) + "'></a></div><div style='clear:both'></div>",
       blue, "second.htm", ""},
      {"a later block's text over an inline picture",
       "<div><img src='" + png(100, 100, green) +
           "'></div><div style='margin-top:-60px'><a href='later.htm'>cdcdcdcdcdcd</a></div>",
       0, "later.htm", ""},
      {"a float of a hidden block",
       "<div style='display:none'><img style='float:left' width=100 height=100 src='" + png(100, 100, green) +
           "'></div>" + later,
       0, "later.htm", "Later"},
      {"a float low in a table cell",
       "<table cellspacing=0 cellpadding=0><tr><td style='height:20px;vertical-align:top'>ab<img "
       "style='float:left' src='" +
           png(60, 100, green) +
           "'></td></tr><tr><td style='height:100px'><a href='later.htm' style='display:block;width:200px;"
           "height:100px'>cdcdcdcdcdcdcdcdcd</a></td></tr></table>",
       green, "-", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Load(Ascii(c.html), 300);
    const QImage img = Paint(300, 300);
    // The point: low on the top picture, in the overlap of two, or on the later text (its first dark pixel).
    QPoint at;
    if (c.painted == 0) {
      for (int y = 0; y < img.height() && at.isNull(); ++y)
        for (int x = 0; x < 100 && at.isNull(); ++x)
          if (Dark(img.pixel(x, y)) && img.pixel(x, y) != (green | 0xff000000u)) at = QPoint(x, y);
      ASSERT_FALSE(at.isNull());
      ASSERT_LT(at.y(), 100) << "the text stands over where the picture is or would be";
    } else if (c.painted == blue) {
      // The green picture stands at 0,0 100x100, the blue one over its right half.
      ASSERT_EQ(ColourBounds(img, green), QRect(0, 0, 50, 100));
      at = QPoint(75, 50);
    } else {
      const QRect g = ColourBounds(img, green);
      ASSERT_FALSE(g.isEmpty());
      at = QPoint(g.left() + 7, g.bottom() - 3);
    }
    if (c.painted != 0) EXPECT_EQ(img.pixel(at), c.painted | 0xff000000u) << at.x() << "," << at.y();
    const auto [link, title] = LinkAt(at.x(), at.y());
    EXPECT_EQ(link, c.link) << at.x() << "," << at.y();
    EXPECT_EQ(title, Ascii(c.title));
    if (c.painted == green || c.painted == blue) {
      TSectionBase* obj = nullptr;
      int ix = 0, iy = 0;
      ASSERT_TRUE(doc->PtInObject(at.x(), at.y(), obj, ix, iy));
      EXPECT_NE(dynamic_cast<TImageObj*>(obj), nullptr);
    }
  }
}

// A box placed over a float (fixed to the view or absolute): whichever of the two is painted on top at a point
// takes that point, its link with it.
TEST_F(DocumentDraw, APositionedBoxOverAFloatAndThePointAgree) {
  const QRgb green = qRgb(0, 160, 0), blue = qRgb(0, 0, 200);
  for (const char* pos : {"fixed", "absolute"}) {
    SCOPED_TRACE(pos);
    SetUp();
    Load(Ascii("<div>ab<img style='float:left' src='" + SolidPngDataUri(100, 100, green) +
               "'></div><div style='position:" + pos +
               ";left:0;top:0;width:200px;height:200px;background:#0000c8'><a href='box.htm' "
               "style='display:block;height:200px'>x</a></div>"),
         300);
    const QImage img = Paint(300, 300);
    // Inside both the picture and the box's link.
    const QPoint at(50, 50);
    const QRgb top = img.pixel(at) & 0xffffffu;
    ASSERT_TRUE(top == (green & 0xffffffu) || top == (blue & 0xffffffu));
    const auto [link, title] = LinkAt(at.x(), at.y());
    TSectionBase* obj = nullptr;
    int ix = 0, iy = 0;
    doc->PtInObject(at.x(), at.y(), obj, ix, iy);
    if (top == (green & 0xffffffu)) {  // the picture is painted over the box
      EXPECT_EQ(link, "-") << at.x() << "," << at.y();
      EXPECT_NE(dynamic_cast<TImageObj*>(obj), nullptr);
    } else {
      EXPECT_EQ(link, "box.htm") << at.x() << "," << at.y();
      EXPECT_EQ(dynamic_cast<TImageObj*>(obj), nullptr);
    }
  }
}

// The page laid out anew (a narrower window) moves a float; until it is painted again, a point where it was
// (now on other text) is not on it: the mouse there meets neither its link nor its title.
TEST_F(DocumentDraw, AFloatLaidOutElsewhereAndNotRepaintedTakesNoPoint) {
  std::string html;
  for (int i = 0; i < 40; ++i) html += "<p>word word word word word word word word word word " + std::to_string(i) + "</p>";
  html += "<p><a href='pic.htm'><img style='float:left' title='Pic' src='" + SolidPngDataUri(60, 60, qRgb(0, 160, 0)) +
          "'></a>end</p><div style='height:600px'></div>";
  Load(Ascii(html), 600);
  const QRect wide = ColourBounds(Paint(600, 2000), qRgb(0, 160, 0));
  ASSERT_FALSE(wide.isEmpty());
  const int x = wide.left() + 10, y = wide.top() + 10;
  TSectionBase* obj = nullptr;
  int ix = 0, iy = 0;
  ASSERT_TRUE(doc->PtInObject(x, y, obj, ix, iy));
  auto* image = dynamic_cast<TImageObj*>(obj);
  ASSERT_NE(image, nullptr);
  int curs = 0;
  scrollWidth = 0;
  height = doc->DoLogic(nullptr, 0, 150, 400, 0, scrollWidth, curs);  // the paragraphs above grow
  const QImage narrow = Paint(150, 300, wide.top() - 100);  // where the picture was: the paragraphs above it now
  ASSERT_TRUE(ColourBounds(narrow, qRgb(0, 160, 0)).isEmpty());
  obj = nullptr;
  doc->PtInObject(x, y, obj, ix, iy);
  EXPECT_NE(obj, image);
  ThtUrlHit hit;
  doc->GetURL(nullptr, x, y, hit);
  EXPECT_FALSE(hit.Result & guUrl) << std::string(hit.UrlTarg.URL.begin(), hit.UrlTarg.URL.end());
  EXPECT_NE(hit.Title, u"Pic");
  // Painted where it went, it is found there again.
  const QRect moved = ColourBounds(Paint(150, height), qRgb(0, 160, 0));
  ASSERT_FALSE(moved.isEmpty());
  ASSERT_GT(moved.top(), wide.bottom());
  obj = nullptr;
  ASSERT_TRUE(doc->PtInObject(moved.left() + 10, moved.top() + 10, obj, ix, iy));
  EXPECT_EQ(obj, image);
}

// A float clipped away by a block that hides its overflow is not seen below that block: a later block's link
// there takes the point, as it takes the click.
TEST_F(DocumentDraw, AFloatClippedAwayTakesNoPoint) {
  const QRgb green = qRgb(0, 160, 0);
  Load(Ascii("<div style='overflow:hidden;height:20px'><a href='pic.htm'><img style='float:left' src='" +
             SolidPngDataUri(100, 100, green) +
             "'></a>ab</div><div style='height:200px'><a href='later.htm' style='display:block;height:200px'>cd</a>"
             "</div>"),
       300);
  const QRect shown = ColourBounds(Paint(300, 300), green);
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_LE(shown.bottom(), 19);
  const auto url = [this](int x, int y) {
    ThtUrlHit hit;
    doc->GetURL(nullptr, x, y, hit);
    return (hit.Result & guUrl) ? std::string(hit.UrlTarg.URL.begin(), hit.UrlTarg.URL.end()) : std::string("-");
  };
  EXPECT_EQ(url(30, 10), "pic.htm");  // on the part shown
  EXPECT_EQ(url(5, 28), "later.htm");   // on the later link's text, below the cut
  EXPECT_EQ(url(30, 60), "-");
  TSectionBase* obj = nullptr;
  int ix = 0, iy = 0;
  doc->PtInObject(30, 60, obj, ix, iy);
  EXPECT_EQ(dynamic_cast<TImageObj*>(obj), nullptr);
}

// A box fixed to the view keeps its place while the page scrolls: the part of its picture shown there takes the
// point, given in the document's coordinates as every point is.
TEST_F(DocumentDraw, AFloatInAFixedBoxThatHidesItsOverflowTakesThePointWhenScrolled) {
  Load(Ascii("<div style='position:fixed;left:0;top:0;width:200px;height:20px;overflow:hidden'><a href='pic.htm'>"
             "<img style='float:left' src='" +
             SolidPngDataUri(100, 100, qRgb(0, 160, 0)) + "'></a></div><div style='height:2000px'>x</div>"),
       300);
  const QImage img = Paint(300, 300, 100);
  ASSERT_EQ(img.pixel(30, 10) & 0xffffffu, qRgb(0, 160, 0) & 0xffffffu);
  ThtUrlHit hit;
  doc->GetURL(nullptr, 30, 110, hit);  // 10 px below the view's top, on the part shown
  EXPECT_TRUE(hit.Result & guUrl);
  TSectionBase* obj = nullptr;
  int ix = 0, iy = 0;
  EXPECT_TRUE(doc->PtInObject(30, 110, obj, ix, iy));
  EXPECT_NE(dynamic_cast<TImageObj*>(obj), nullptr);
  // Lower down the pixel shown decides.
  hit = ThtUrlHit{};
  doc->GetURL(nullptr, 30, 160, hit);
  EXPECT_EQ(static_cast<bool>(hit.Result & guUrl), (img.pixel(30, 60) & 0xffffffu) == (qRgb(0, 160, 0) & 0xffffffu));
}

// The point finds in a block that hides its overflow what is painted there: a float reaching into the
// block's padding is cut at the content box, and so is what the point finds.
TEST_F(DocumentDraw, AFloatInThePaddingOfAClippingBlockTakesThePointWhereItIsPainted) {
  const QRgb green = qRgb(0, 160, 0);
  Load(Ascii("<div style='overflow:hidden;height:20px;padding:10px'><a href='pic.htm'><img style='float:left' src='" +
             SolidPngDataUri(100, 100, green) +
             "'></a></div><div style='height:400px'><a href='later.htm' style='display:block;height:400px'>cd</a>"
             "</div>"),
       300);
  const QImage img = Paint(300, 300);
  const auto url = [this](int x, int y) {
    ThtUrlHit hit;
    doc->GetURL(nullptr, x, y, hit);
    return (hit.Result & guUrl) ? std::string(hit.UrlTarg.URL.begin(), hit.UrlTarg.URL.end()) : std::string("-");
  };
  for (const int y : {15, 25, 35}) {
    SCOPED_TRACE(y);
    const bool shown = (img.pixel(50, y) & 0xffffffu) == (green & 0xffffffu);
    EXPECT_EQ(url(50, y), shown ? "pic.htm" : "-");
    TSectionBase* obj = nullptr;
    int ix = 0, iy = 0;
    doc->PtInObject(50, y, obj, ix, iy);
    EXPECT_EQ(dynamic_cast<TImageObj*>(obj) != nullptr, shown);
  }
  EXPECT_EQ(url(50, 15), "pic.htm");  // the content box shows the picture
}

// Of two floats that overlap, the one painted last is on top and takes the point.
TEST_F(DocumentDraw, OfTwoOverlappingFloatsTheLaterTakesThePoint) {
  const QRgb green = qRgb(0, 160, 0), blue = qRgb(0, 0, 200);
  Load(Ascii("<div><a href='one.htm'><img style='float:left;margin-right:-50px' src='" +
             SolidPngDataUri(100, 100, green) + "'></a><a href='two.htm'><img style='float:left' src='" +
             SolidPngDataUri(100, 100, blue) + "'></a>x</div>"),
       300);
  const QImage img = Paint(300, 300);
  ASSERT_EQ(img.pixel(70, 50) & 0xffffffu, blue & 0xffffffu);
  ASSERT_EQ(img.pixel(20, 50) & 0xffffffu, green & 0xffffffu);
  const auto url = [this](int x, int y) {
    ThtUrlHit hit;
    doc->GetURL(nullptr, x, y, hit);
    return std::string(hit.UrlTarg.URL.begin(), hit.UrlTarg.URL.end());
  };
  EXPECT_EQ(url(70, 50), "two.htm");
  EXPECT_EQ(url(20, 50), "one.htm");
  TSectionBase* obj = nullptr;
  int ix = 0, iy = 0;
  ASSERT_TRUE(doc->PtInObject(70, 50, obj, ix, iy));
  EXPECT_EQ(ix, 20);  // in the blue picture, which starts at x 50
}

// What follows a block that hides its overflow does not wrap round that block's float where it is cut away:
// the line below starts at the left edge, as though the float ended with the block.
TEST_F(DocumentDraw, TheLineAfterAClippedFloatStartsAtTheLeftEdge) {
  const QRgb green = qRgb(0, 160, 0), blue = qRgb(0, 0, 200);
  Load(Ascii("<div style='overflow:hidden;height:20px'><img style='float:left' src='" +
             SolidPngDataUri(100, 100, green) + "'>ab</div><div><img src='" + SolidPngDataUri(20, 20, blue) +
             "'></div>"),
       300);
  const QImage img = Paint(300, 300);
  const QRect after = ColourBounds(img, blue);
  ASSERT_FALSE(after.isEmpty());
  EXPECT_EQ(after.left(), 0);
  EXPECT_EQ(after.top(), 20);
  EXPECT_LE(ColourBounds(img, green).bottom(), 19);
  // With no height of its own, the block grows round its float: the picture is whole, the line below it.
  SetUp();
  Load(Ascii("<div style='overflow:hidden'><img style='float:left' src='" + SolidPngDataUri(100, 100, green) +
             "'>ab</div><div><img src='" + SolidPngDataUri(20, 20, blue) + "'></div>"),
       300);
  const QImage grown = Paint(300, 300);
  EXPECT_EQ(ColourBounds(grown, green), QRect(0, 0, 100, 100));
  EXPECT_EQ(ColourBounds(grown, blue).topLeft(), QPoint(0, 100));
}

// A bordered picture positioned absolute is framed where it stands.
TEST_F(DocumentDraw, AnAbsolutePictureIsFramed) {
  Load(Ascii("<div style='position:relative;height:100px'>ab<img style='position:absolute;left:50px;top:30px;"
             "border:4px solid #ff0000' src='" +
             SolidPngDataUri(40, 30, qRgb(0, 160, 0)) + "'>cd</div>"),
       300);
  const QImage img = Paint(300, 120);
  EXPECT_EQ(ColourBounds(img, qRgb(255, 0, 0)), QRect(50, 30, 48, 38));
  EXPECT_EQ(CountColour(img, qRgb(255, 0, 0)), 48 * 38 - 40 * 30);
}

}  // namespace tidewell::htmlview
