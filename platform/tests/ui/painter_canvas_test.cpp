/*
 * Paints through the canvas class onto small white images and checks single pixels, which pins
 * down edges, clipping, text cells, pen caps and coordinate origins. The drawing tests keep the
 * canvas in an inner block, so that it is destroyed, and its painting finished, before the image
 * is read. Text tests depend on the test fonts and the Qt application that the fixture sets up.
 */
#include "platform/ui/painter_canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/ui/font_aliases.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"

namespace tidewell {
namespace {

// Gives each test a fresh 40 by 30 image. It starts white, so a pixel that reads 255, 255, 255 was
// either left alone or painted white.
class Canvas : public ::testing::Test {
 protected:
  Canvas() : img_(40, 30, QImage::Format_ARGB32_Premultiplied) {
    test::UseTestFonts();
    test::QtTestApp();
    img_.fill(Qt::white);
  }
  QImage img_;
};

TEST_F(Canvas, RectanglesExcludeTheirRightAndBottomEdges) {
  {
    QPainterCanvas c(&img_);
    c.SetBrush(MakeColor(255, 0, 0));
    // Covers x and y from 2 to 5: pixel (5, 5) is red and (6, 6) stays white.
    c.FillRect({2, 2, 6, 6});
    c.SetPen(MakeColor(0, 0, 255));
    c.SetBrush(clNone, CanvasBrushStyle::Clear);
    c.Rectangle({10, 2, 16, 8});
    c.SetBrush(clBtnShadow);
    // Draws a border one pixel wide in the brush colour. The right edge 24 is excluded, so the
    // border lies on x 23 while x 22 is already inside and stays white.
    c.FrameRect({20, 2, 24, 6});
  }
  EXPECT_EQ(img_.pixel(2, 2), qRgb(255, 0, 0));
  EXPECT_EQ(img_.pixel(5, 5), qRgb(255, 0, 0));
  EXPECT_EQ(img_.pixel(6, 6), qRgb(255, 255, 255));
  EXPECT_EQ(img_.pixel(15, 7), qRgb(0, 0, 255));
  EXPECT_EQ(img_.pixel(16, 8), qRgb(255, 255, 255));
  EXPECT_EQ(img_.pixel(12, 4), qRgb(255, 255, 255));  // clear brush
  EXPECT_EQ(img_.pixel(23, 3), qRgb(160, 160, 160));  // system colour through the table
  EXPECT_EQ(img_.pixel(22, 3), qRgb(255, 255, 255));
}

TEST_F(Canvas, SaveRestoreBringsBackClipAndTools) {
  {
    QPainterCanvas c(&img_);
    c.SetBrush(MakeColor(0, 0, 0));
    const int token = c.Save();
    c.IntersectClipRect({0, 0, 10, 10});
    c.SetBrush(MakeColor(0, 255, 0));
    // Asks for the whole image, but the clip lets only the first 10 by 10 pixels through.
    c.FillRect({0, 0, 40, 30});
    c.Restore(token);
    // Lies outside the former clip and must come out black, which shows that both the clip and the
    // brush were restored.
    c.FillRect({20, 20, 22, 22});
    c.MoveTo(0, 15);
    c.LineTo(40, 15);
  }
  EXPECT_EQ(img_.pixel(5, 5), qRgb(0, 255, 0));
  EXPECT_EQ(img_.pixel(15, 5), qRgb(255, 255, 255));
  EXPECT_EQ(img_.pixel(21, 21), qRgb(0, 0, 0));
  EXPECT_EQ(img_.pixel(30, 15), qRgb(0, 0, 0));  // the default pen: window text
}

TEST_F(Canvas, BorrowedPainterIsHandedBackUnchanged) {
  QPainter p(&img_);
  p.setPen(Qt::red);
  {
    QPainterCanvas c(&p);
    // Neither this Save nor the next one is matched by a Restore. The canvas has to undo both, and
    // the clip, when it is destroyed, or the painter would go back to its owner still clipped.
    c.Save();
    c.IntersectClipRect({0, 0, 5, 5});
    c.Save();
  }
  EXPECT_FALSE(p.hasClipping());
  EXPECT_EQ(p.pen().color(), QColor(Qt::red));
}

TEST_F(Canvas, TextInTheFontColour) {
  {
    QPainterCanvas c(&img_);
    CanvasFont f;
    f.Name = "Tahoma";
    f.Size = 10;
    f.Color = MakeColor(255, 0, 0);
    c.SetFont(f);
    EXPECT_EQ(c.Font(), f);
    EXPECT_GT(c.TextWidth("WW"), c.TextWidth("ii"));
    EXPECT_GE(c.TextHeight("x"), 13);
    c.TextOut(2, 2, "WW");
  }
  // Counts clearly red pixels instead of exact ones, since smoothed glyph edges blend with the
  // background. White also has full red, so the limit on green is what keeps it out.
  int red = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) red += qRed(img_.pixel(x, y)) > 200 && qGreen(img_.pixel(x, y)) < 100 ? 1 : 0;
  EXPECT_GT(red, 10);
}

TEST_F(Canvas, FontAliasTable) {
  struct Case {
    const char* name;
    const char* family;
  };
  // Covers the kinds of lookup: an alias, an alias in another letter case, an installed family
  // that resolves to itself, and an unknown name that gives an empty string.
  const Case cases[] = {{"Arial", "Liberation Sans"},          {"Times New Roman", "Liberation Serif"},
                        {"courier new", "Liberation Mono"},    {"Tahoma", "DejaVu Sans"},
                        {"Segoe UI", "DejaVu Sans"},           {"DejaVu Serif", "DejaVu Serif"},
                        {"Liberation Sans", "Liberation Sans"}, {"Wingdings", ""}};
  for (const Case& c : cases) EXPECT_EQ(ResolveFontFamily(c.name), QString(c.family)) << c.name;
  EXPECT_TRUE(FontAlias("Wingdings").isEmpty());
  EXPECT_TRUE(IsFontFamilyInstalled("liberation mono"));
}


TEST_F(Canvas, OpaqueTextFillsTheCellFromTheBaseline) {
  QImage img(200, 60, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  int total = 0, height = 0, descent = 0, extent = 0;
  {
    QPainterCanvas c(&img);
    CanvasFont f;
    f.Name = "Arial";
    f.PixelHeight = 20;
    // White text on a black cell: the black pixels checked below can only come from the background
    // fill, not from a glyph.
    f.Color = MakeColor(255, 255, 255);
    c.SetFont(f);
    c.SetTextAlign(CanvasTextAlign::Baseline);
    c.SetBkMode(true);
    c.SetBkColor(MakeColor(0, 0, 0));
    c.TextCell(height, descent);
    extent = c.TextExtent(u"ab c");
    const int adv[4] = {10, 10, 10, 10};
    // The four advances of 10 replace the font's own widths, so the call returns 40 and the cell
    // covers x 5 to 44.
    total = c.ExtTextOut(5, 40, nullptr, u"ab c", adv);
    // Character extra widens every character.
    c.SetTextCharacterExtra(3);
    // Four characters, the space included, at 3 pixels each make 12.
    EXPECT_EQ(c.TextExtent(u"ab c"), extent + 12);
  }
  EXPECT_EQ(total, 40);
  EXPECT_GT(extent, 0);
  // The cell runs from baseline - ascent to baseline + descent, exactly the advances wide.
  const int top = 40 - (height - descent);
  // With a height of 23 and a descent of 5, for example, top is 40 - 18 = 22 and the last row of
  // the cell is 44.
  EXPECT_EQ(img.pixel(5, top), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(44, 40 + descent - 1), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(45, 40), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(5, top - 1), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(5, 40 + descent), qRgb(255, 255, 255));
}

TEST_F(Canvas, TextClipAndPolygons) {
  QImage img(100, 40, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  {
    QPainterCanvas c(&img);
    CanvasFont f;
    f.PixelHeight = 20;
    f.Color = MakeColor(0, 0, 0);
    c.SetFont(f);
    c.SetBkMode(true);
    c.SetBkColor(MakeColor(0, 0, 255));
    const CanvasRect clip{0, 0, 20, 40};
    // The clip ends before x 20, though the text runs well past it. It applies to this call alone:
    // the polygon below lies wholly outside it and is still painted.
    c.ExtTextOut(0, 0, &clip, u"WWWWWWWW", nullptr);
    c.SetBrush(MakeColor(255, 0, 0));
    // The slanted side runs from (60, 0) to (100, 40), so the inside is where x - 60 exceeds y.
    // Pixel (95, 2) qualifies with 35 over 2, (62, 30) does not with 2 against 30.
    const CanvasPoint tri[3] = {{60, 0}, {100, 0}, {100, 40}};
    c.Polygon(tri, 3);
  }
  EXPECT_EQ(img.pixel(20, 2), qRgb(255, 255, 255));  // clipped
  EXPECT_EQ(img.pixel(95, 2), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(62, 30), qRgb(255, 255, 255));
}

TEST_F(Canvas, PenCapsEndLinesAndDots) {
  // A 6-pixel line from x 10 to x 30 on row 5, once with each cap; then a 6-pixel dotted line with round caps.
  struct Case {
    CanvasPenCap cap;
    bool pastTheEnd;  // painted half a pen's width past the end point, on the line's middle row
    bool cornerPast;  // painted there on the line's outer row too (square, not round)
  };
  const Case cases[] = {
      {CanvasPenCap::Flat, false, false}, {CanvasPenCap::Round, true, false}, {CanvasPenCap::Square, true, true}};
  for (const Case& k : cases) {
    img_.fill(Qt::white);
    {
      QPainterCanvas c(&img_);
      c.SetPen(clBlack, 6, CanvasPenStyle::Solid, k.cap);
      const CanvasPoint line[] = {{10, 5}, {30, 5}};
      c.Polyline(line, 2, false);
    }
    SCOPED_TRACE(static_cast<int>(k.cap));
    EXPECT_EQ(img_.pixel(20, 5), qRgb(0, 0, 0));
    // Half the pen is 3 pixels, so a cap reaches from x 30 to about 33: x 32 tells the caps apart
    // and x 34 is beyond them all. On row 2 a round cap has already curved away, and only the
    // square one fills the corner.
    EXPECT_EQ(img_.pixel(32, 5) == qRgb(0, 0, 0), k.pastTheEnd);
    EXPECT_EQ(img_.pixel(32, 2) == qRgb(0, 0, 0), k.cornerPast);
    EXPECT_EQ(img_.pixel(34, 5), qRgb(255, 255, 255));
  }

  // Round dots keep the dotted period (three pen widths) and are circles: the dot's middle row is as wide as the
  // pen, its top row narrower.
  img_ = QImage(60, 20, QImage::Format_ARGB32_Premultiplied);
  img_.fill(Qt::white);
  {
    QPainterCanvas c(&img_);
    c.SetPen(clBlack, 6, CanvasPenStyle::Dot, CanvasPenCap::Round);
    const CanvasPoint line[] = {{3, 10}, {57, 10}};
    c.Polyline(line, 2, false);
  }
  // Lists the unbroken stretches of black on one row. Black at x 3, 4, 5 and 9 would give {3, 3}
  // and {9, 1}.
  auto runs = [&](int y) {
    std::vector<std::pair<int, int>> r;  // first x, length
    for (int x = 0; x < img_.width(); ++x)
      if (img_.pixel(x, y) == qRgb(0, 0, 0)) {
        if (!r.empty() && r.back().first + r.back().second == x)
          ++r.back().second;
        else
          r.push_back({x, 1});
      }
    return r;
  };
  // Row 10 passes through the centres of the dots, row 7 is half a pen width above it.
  const auto middle = runs(10), top = runs(7);
  ASSERT_GE(middle.size(), 3u);
  // Measured from the start of one dot to the start of the next: 3 times the pen width of 6.
  EXPECT_EQ(middle[1].first - middle[0].first, 18);
  for (const auto& [x, length] : middle) EXPECT_LE(std::abs(length - 6), 1) << x;
  // The loop below pairs the runs by index, so both rows must have the same number of them.
  ASSERT_EQ(top.size(), middle.size());
  for (size_t i = 0; i < top.size(); ++i) EXPECT_LT(top[i].second, middle[i].second) << top[i].first;
}

TEST_F(Canvas, WindowOriginAndDeviceClip) {
  {
    QPainterCanvas c(&img_);
    // Logical (10, 5) now falls on device (0, 0).
    c.SetWindowOrg(10, 5);
    EXPECT_EQ(c.WindowOrg().X, 10);
    // Device units: the clip ignores the origin.
    c.IntersectDeviceClipRect({0, 0, 20, 20});
    c.ExcludeDeviceClipRect({0, 0, 5, 5});
    CanvasRect box;
    // Taking out a corner does not shrink the bounding box, which still spans 0 to 20.
    ASSERT_TRUE(c.GetDeviceClipBox(box));
    EXPECT_EQ(box.Left, 0);
    EXPECT_EQ(box.Right, 20);
    c.SetBrush(MakeColor(0, 0, 0));
    // Reaches device (50, 55) after the origin is subtracted, so the limits seen below come from
    // the device clip: black up to 19, nothing in the first 5 by 5 pixels.
    c.FillRect({10, 5, 60, 60});  // logical: device (0, 0) onwards
  }
  EXPECT_EQ(img_.pixel(2, 2), qRgb(255, 255, 255));  // excluded
  EXPECT_EQ(img_.pixel(7, 2), qRgb(0, 0, 0));
  EXPECT_EQ(img_.pixel(19, 19), qRgb(0, 0, 0));
  EXPECT_EQ(img_.pixel(20, 19), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace tidewell
