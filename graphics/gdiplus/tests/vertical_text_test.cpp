// Vertical text through the context wrapper set: strings laid out in columns (lines running down, glyphs turned a
// quarter clockwise, lines following one another leftwards) and vertical glyph runs, judged by where the ink
// lands and by what measuring answers.

#include <gtest/gtest.h>

#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/gdiplus/dynamic_gdiplus.h"
#include "graphics/gdiplus/tests/bound_layer.h"

namespace tidewell::gdiplus {
namespace {

using VerticalText = test::BoundLayer;

constexpr ARGB kPaper = 0xFFFFFFFF;
constexpr ARGB kInk = 0xFF000000;
constexpr std::int32_t kVertical = StringFormatFlags::DirectionVertical;

// A white sheet with a graphics on it, and where dark pixels lie.
struct Sheet {
  explicit Sheet(int w = 300, int h = 300) : bitmap(w, h), graphics(&bitmap) { graphics.Clear(kPaper); }
  bool Dark(int x, int y) {
    ARGB c = kPaper;
    bitmap.GetPixel(x, y, c);
    return (c & 0xFF) < 0x80;
  }
  // The box around the dark pixels within [x0, x1) x [y0, y1) (the whole sheet by default); empty when blank.
  QRect Ink(int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = static_cast<int>(bitmap.GetWidth());
    if (y1 < 0) y1 = static_cast<int>(bitmap.GetHeight());
    QRect box;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (Dark(x, y)) box |= QRect(x, y, 1, 1);
    return box;
  }
  TGPBitmap bitmap;
  TGPGraphics graphics;
  TGPSolidBrush ink{kInk};
};

// Whether `inner` lies within `outer` give or take `slack` pixels on each side.
bool Within(const QRect& inner, const TGPRectF& outer, double slack = 2) {
  return inner.left() >= outer.X - slack && inner.right() + 1 <= outer.X + outer.Width + slack &&
         inner.top() >= outer.Y - slack && inner.bottom() + 1 <= outer.Y + outer.Height + slack;
}

TEST_F(VerticalText, OneLineIsATallNarrowColumnAtTheRectanglesRightEdge) {
  Sheet sheet;
  TGPFont font("Arial", 12);
  TGPStringFormat vertical(kVertical);
  const TGPRectF rect{100, 10, 80, 280};
  ASSERT_EQ(sheet.graphics.DrawString("Tidewell waters", &font, rect, &vertical, &sheet.ink), Ok);
  const QRect ink = sheet.Ink();
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GT(ink.height(), 4 * ink.width());
  EXPECT_GE(ink.left(), 150);  // the first line takes the right edge
  EXPECT_LE(ink.right(), 180);
  EXPECT_LT(ink.top(), 20);
  TGPRectF box{};
  ASSERT_EQ(sheet.graphics.MeasureString("Tidewell waters", &font, rect, &vertical, box), Ok);
  EXPECT_GT(box.Height, 3 * box.Width);
  EXPECT_NEAR(box.X + box.Width, 180, 0.01);
  EXPECT_NEAR(box.Y, 10, 0.01);
  EXPECT_TRUE(Within(ink, box)) << box.X << " " << box.Y << " " << box.Width << " " << box.Height;
  // The measured box is the horizontal one turned: its width is the line's height, its height the line's length.
  TGPStringFormat plain;
  TGPRectF flat{};
  ASSERT_EQ(sheet.graphics.MeasureString("Tidewell waters", &font, TGPRectF{0, 0, 280, 80}, &plain, flat), Ok);
  EXPECT_NEAR(box.Width, flat.Height, 0.01);
  EXPECT_NEAR(box.Height, flat.Width, 0.01);
}

// An L turned a quarter clockwise is a bar along the top and a stem down the left: the corner at the top left,
// the bottom right empty (turned the other way the bar would lie along the bottom).
TEST_F(VerticalText, GlyphsAreTurnedClockwise) {
  Sheet sheet(120, 120);
  TGPFont font("Arial", 60, FontStyle::Regular, UnitPixel);
  TGPStringFormat vertical(kVertical);
  ASSERT_EQ(sheet.graphics.DrawString("L", &font, TGPRectF{0, 0, 120, 120}, &vertical, &sheet.ink), Ok);
  const QRect ink = sheet.Ink();
  ASSERT_GT(ink.width(), 20);
  ASSERT_GT(ink.height(), 20);
  const int h = ink.height(), w = ink.width();
  const QRect top = sheet.Ink(ink.left(), ink.top(), ink.right() + 1, ink.top() + h / 5);
  const QRect left = sheet.Ink(ink.left(), ink.top(), ink.left() + w / 4, ink.bottom() + 1);
  const QRect bottomRight = sheet.Ink(ink.left() + w / 3, ink.top() + h / 3, ink.right() + 1, ink.bottom() + 1);
  EXPECT_GT(top.width(), w * 9 / 10);
  EXPECT_GT(left.height(), h * 9 / 10);
  EXPECT_TRUE(bottomRight.isEmpty());
}

// Two lines in one string: the second column lies left of the first, or right of it when the format also reads
// right to left; each column runs down from the top.
TEST_F(VerticalText, LinesFollowLeftwardsOrRightwardsWithRightToLeft) {
  TGPFont font("Arial", 12);
  const TCharacterRange ranges[] = {{0, 4}, {5, 4}};
  struct Case {
    const char* name;
    std::int32_t flags;
    bool secondLeft;
  };
  for (const Case c : {Case{"vertical", kVertical, true},
                       Case{"vertical right to left", kVertical | StringFormatFlags::DirectionRightToLeft, false}}) {
    SCOPED_TRACE(c.name);
    Sheet sheet;
    TGPStringFormat format(c.flags);
    ASSERT_EQ(format.SetMeasurableCharacterRanges(ranges), Ok);
    TGPRegion first, second;
    TGPRegion* regions[] = {&first, &second};
    const TGPRectF rect{50, 20, 200, 250};
    ASSERT_EQ(sheet.graphics.MeasureCharacterRanges("fore\naft.", &font, rect, &format, 2, regions), Ok);
    TGPRectF a{}, b{};
    ASSERT_EQ(first.GetBounds(a, &sheet.graphics), Ok);
    ASSERT_EQ(second.GetBounds(b, &sheet.graphics), Ok);
    EXPECT_GT(a.Height, a.Width);  // four characters down a column
    EXPECT_NEAR(a.Y, b.Y, 0.01);
    EXPECT_NEAR(a.Width, b.Width, 0.01);
    if (c.secondLeft) {
      EXPECT_NEAR(a.X + a.Width, 250, 0.01);
      EXPECT_NEAR(b.X + b.Width, a.X, 0.01);
    } else {
      EXPECT_NEAR(a.X, 50, 0.01);
      EXPECT_NEAR(b.X, a.X + a.Width, 0.01);
    }
    // The ink lies in the two columns.
    ASSERT_EQ(sheet.graphics.DrawString("fore\naft.", &font, rect, &format, &sheet.ink), Ok);
    EXPECT_FALSE(sheet.Ink(int(a.X), 0, int(a.X + a.Width), 300).isEmpty());
    EXPECT_FALSE(sheet.Ink(int(b.X), 0, int(b.X + b.Width), 300).isEmpty());
  }
}

// A line feed, a carriage return or the pair ends a line, horizontal or vertical: the text after it starts a
// line of its own, and the break itself takes no room.
TEST_F(VerticalText, LineBreaksEndLines) {
  TGPFont font("Arial", 12);
  struct Case {
    std::string text;
    std::int32_t second;  // where "aft." starts
  };
  const Case cases[] = {{"fore\naft.", 5}, {"fore\r\naft.", 6}, {"fore\raft.", 5}};
  for (const std::int32_t flags : {0, kVertical}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(flags) + " " + std::to_string(c.second));
      Sheet sheet;
      TGPStringFormat format(flags);
      const TCharacterRange ranges[] = {{0, 4}, {c.second, 4}};
      ASSERT_EQ(format.SetMeasurableCharacterRanges(ranges), Ok);
      TGPRegion first, second;
      TGPRegion* regions[] = {&first, &second};
      ASSERT_EQ(sheet.graphics.MeasureCharacterRanges(c.text, &font, TGPRectF{10, 10, 280, 280}, &format, 2, regions),
                Ok);
      TGPRectF a{}, b{}, one{}, two{};
      ASSERT_EQ(first.GetBounds(a, &sheet.graphics), Ok);
      ASSERT_EQ(second.GetBounds(b, &sheet.graphics), Ok);
      ASSERT_EQ(sheet.graphics.MeasureString("fore", &font, TGPRectF{10, 10, 280, 280}, &format, one), Ok);
      ASSERT_EQ(sheet.graphics.MeasureString(c.text, &font, TGPRectF{10, 10, 280, 280}, &format, two), Ok);
      if (flags == 0) {
        EXPECT_NEAR(b.X, a.X, 0.01);
        EXPECT_NEAR(b.Y, a.Y + a.Height, 0.01);
        EXPECT_NEAR(two.Height, 2 * one.Height, 0.01);
        EXPECT_NEAR(two.Width, one.Width, 0.01);  // "fore" is the longer line; the break adds nothing
      } else {
        EXPECT_NEAR(b.Y, a.Y, 0.01);
        EXPECT_NEAR(b.X + b.Width, a.X, 0.01);
        EXPECT_NEAR(two.Width, 2 * one.Width, 0.01);
        EXPECT_NEAR(two.Height, one.Height, 0.01);
      }
    }
  }
}

// The rectangle's height is the lines' length: a long text wraps into several columns there, and runs on in one
// column when the rectangle is tall enough.
TEST_F(VerticalText, WrapsAtTheRectanglesHeight) {
  TGPFont font("Arial", 12);
  TGPStringFormat vertical(kVertical);
  const std::string text = "one two three four five";
  Sheet sheet;
  TGPRectF wrapped{}, straight{}, line{};
  ASSERT_EQ(sheet.graphics.MeasureString("one", &font, TGPRectF{0, 0, 0, 0}, &vertical, line), Ok);
  ASSERT_EQ(sheet.graphics.MeasureString(text, &font, TGPRectF{20, 10, 260, 70}, &vertical, wrapped), Ok);
  ASSERT_EQ(sheet.graphics.MeasureString(text, &font, TGPRectF{20, 10, 260, 1000}, &vertical, straight), Ok);
  EXPECT_LE(wrapped.Height, 70);
  EXPECT_GE(wrapped.Width, 3 * line.Width - 0.01);
  EXPECT_NEAR(straight.Width, line.Width, 0.01);
  EXPECT_GT(straight.Height, 100);
  ASSERT_EQ(sheet.graphics.DrawString(text, &font, TGPRectF{20, 10, 260, 70}, &vertical, &sheet.ink), Ok);
  const QRect ink = sheet.Ink();
  EXPECT_LE(ink.bottom(), 80);
  EXPECT_GT(ink.width(), 2 * line.Width);
  EXPECT_TRUE(Within(ink, wrapped));
}

// Alignment places the text along the column (near: top, far: bottom); line alignment places the column across
// the rectangle (near: its right edge, as the first line sits there; far: its left).
TEST_F(VerticalText, AlignmentRunsAlongTheColumnAndLineAlignmentAcrossIt) {
  TGPFont font("Arial", 12);
  const TGPRectF rect{40, 20, 200, 260};
  struct Case {
    StringAlignment along, across;
  };
  const Case cases[] = {{StringAlignmentNear, StringAlignmentNear}, {StringAlignmentCenter, StringAlignmentNear},
                        {StringAlignmentFar, StringAlignmentNear},  {StringAlignmentNear, StringAlignmentCenter},
                        {StringAlignmentNear, StringAlignmentFar},  {StringAlignmentFar, StringAlignmentFar}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.along) + " across " + std::to_string(c.across));
    Sheet sheet;
    TGPStringFormat format(kVertical);
    ASSERT_EQ(format.SetAlignment(c.along), Ok);
    ASSERT_EQ(format.SetLineAlignment(c.across), Ok);
    TGPRectF box{};
    ASSERT_EQ(sheet.graphics.MeasureString("Harbour", &font, rect, &format, box), Ok);
    const double top = c.along == StringAlignmentNear     ? rect.Y
                       : c.along == StringAlignmentCenter ? rect.Y + (rect.Height - box.Height) / 2
                                                          : rect.Y + rect.Height - box.Height;
    const double left = c.across == StringAlignmentNear     ? rect.X + rect.Width - box.Width
                        : c.across == StringAlignmentCenter ? rect.X + (rect.Width - box.Width) / 2
                                                            : rect.X;
    EXPECT_NEAR(box.Y, top, 0.01);
    EXPECT_NEAR(box.X, left, 0.01);
    ASSERT_EQ(sheet.graphics.DrawString("Harbour", &font, rect, &format, &sheet.ink), Ok);
    const QRect ink = sheet.Ink();
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(Within(ink, box)) << ink.left() << "," << ink.top() << " " << ink.width() << "x" << ink.height();
    EXPECT_GT(ink.height(), box.Height * 0.7);  // the ink fills the box's length, padding aside
  }
}

// At a point (no rectangle) the column hangs left of the point and runs down from it.
TEST_F(VerticalText, AtAPointTheColumnHangsLeftOfIt) {
  Sheet sheet;
  TGPFont font("Arial", 12);
  TGPStringFormat vertical(kVertical);
  TGPRectF box{};
  ASSERT_EQ(sheet.graphics.MeasureString("Harbour", &font, TGPRectF{150, 30, 0, 0}, &vertical, box), Ok);
  EXPECT_NEAR(box.X + box.Width, 150, 0.01);
  EXPECT_NEAR(box.Y, 30, 0.01);
  ASSERT_EQ(sheet.graphics.DrawString("Harbour", &font, TGPRectF{150, 30, 0, 0}, &vertical, &sheet.ink), Ok);
  const QRect ink = sheet.Ink();
  EXPECT_LE(ink.right(), 150);
  EXPECT_GE(ink.top(), 30);
  EXPECT_TRUE(Within(ink, box));
}

// A page in inches: the em is a fraction of the unit, yet lines keep their height (the text is laid out at its
// size on the device and scaled back), and the text draws where it does on a pixel page.
TEST_F(VerticalText, TextOnAPageInInchesKeepsItsLineHeight) {
  TGPFont font("Arial", 12);
  for (const std::int32_t flags : {0, kVertical}) {
    SCOPED_TRACE(flags);
    TGPStringFormat format(flags);
    Sheet pixels, inches;
    ASSERT_EQ(inches.graphics.SetPageUnit(UnitInch), Ok);
    TGPRectF px{}, in{};
    ASSERT_EQ(pixels.graphics.MeasureString("Harbour 42", &font, TGPRectF{96, 48, 150, 200}, &format, px), Ok);
    ASSERT_EQ(
        inches.graphics.MeasureString("Harbour 42", &font, TGPRectF{1, 0.5, 150 / 96.0f, 200 / 96.0f}, &format, in),
        Ok);
    ASSERT_GT(px.Height, 10);
    EXPECT_NEAR(in.X * 96, px.X, 0.05);
    EXPECT_NEAR(in.Y * 96, px.Y, 0.05);
    EXPECT_NEAR(in.Width * 96, px.Width, 0.05);
    EXPECT_NEAR(in.Height * 96, px.Height, 0.05);
    ASSERT_EQ(pixels.graphics.DrawString("Harbour 42", &font, TGPRectF{96, 48, 150, 200}, &format, &pixels.ink), Ok);
    ASSERT_EQ(inches.graphics.DrawString("Harbour 42", &font, TGPRectF{1, 0.5, 150 / 96.0f, 200 / 96.0f}, &format,
                                         &inches.ink),
              Ok);
    const QRect a = pixels.Ink(), b = inches.Ink();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_LE(std::abs(a.left() - b.left()) + std::abs(a.top() - b.top()), 2);
    EXPECT_LE(std::abs(a.width() - b.width()) + std::abs(a.height() - b.height()), 2);
  }
}

// Text outlines added to a path follow the same layout: a vertical string is a tall outline at the rectangle's
// right edge, as high as the measured column is long.
TEST_F(VerticalText, PathOutlinesOfVerticalText) {
  TGPFontFamily family("Arial");
  TGPStringFormat vertical(kVertical);
  TGPGraphicsPath path;
  ASSERT_EQ(path.AddString("Harbour", &family, FontStyle::Regular, 20, TGPRectF{10, 10, 100, 280}, &vertical), Ok);
  TGPRect bounds;
  ASSERT_EQ(path.GetBounds(bounds), Ok);
  EXPECT_GT(bounds.Height, 3 * bounds.Width);
  EXPECT_LE(bounds.X + bounds.Width, 111);
  EXPECT_GE(bounds.X, 110 - 20 * 1.2);  // within one line's height of the right edge
  EXPECT_GE(bounds.Y, 10);
}

// The measured box holds what is drawn, also where the box does not start at the rectangle's corner: text
// centred or set far at a point, and right-to-left text, whose near side is the right.
TEST_F(VerticalText, MeasuredBoxesHoldTheDrawnText) {
  TGPFont font("Arial", 12);
  struct Case {
    const char* name;
    TGPRectF rect;
    std::int32_t flags;
    StringAlignment along, across;
  };
  const Case cases[] = {
      {"centred at a point", {150, 150, 0, 0}, 0, StringAlignmentCenter, StringAlignmentCenter},
      {"far at a point", {150, 150, 0, 0}, 0, StringAlignmentFar, StringAlignmentFar},
      {"right to left in a box",
       {20, 20, 260, 100},
       StringFormatFlags::DirectionRightToLeft,
       StringAlignmentNear,
       StringAlignmentNear},
      {"right to left at a point",
       {150, 150, 0, 0},
       StringFormatFlags::DirectionRightToLeft,
       StringAlignmentNear,
       StringAlignmentNear},
      {"vertical centred at a point", {150, 150, 0, 0}, kVertical, StringAlignmentCenter, StringAlignmentCenter},
      {"vertical right to left in a box",
       {20, 20, 260, 260},
       kVertical | StringFormatFlags::DirectionRightToLeft,
       StringAlignmentNear,
       StringAlignmentNear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sheet sheet;
    TGPStringFormat format(c.flags);
    ASSERT_EQ(format.SetAlignment(c.along), Ok);
    ASSERT_EQ(format.SetLineAlignment(c.across), Ok);
    TGPRectF box{};
    ASSERT_EQ(sheet.graphics.MeasureString("Harbour", &font, c.rect, &format, box), Ok);
    ASSERT_EQ(sheet.graphics.DrawString("Harbour", &font, c.rect, &format, &sheet.ink), Ok);
    const QRect ink = sheet.Ink();
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(Within(ink, box)) << "ink " << ink.left() << "," << ink.top() << " " << ink.width() << "x"
                                  << ink.height() << " box " << box.X << "," << box.Y << " " << box.Width << "x"
                                  << box.Height;
  }
}

// ---- vertical glyph runs ----------------------------------------------------------------------------------------

std::vector<std::uint16_t> Codes(const std::string& s) {
  return {s.begin(), s.end()};
}

// With the caller's positions each glyph sits at its own, turned clockwise: the ink runs down a column beside
// the positions (the glyphs' tops to the right of the baseline).
TEST_F(VerticalText, DriverStringsAtGivenPositionsRunDownAColumn) {
  Sheet sheet;
  TGPFont font("Arial", 24, FontStyle::Regular, UnitPixel);
  const auto text = Codes("HHHH");
  const TGPPointF at[] = {{100, 20}, {100, 70}, {100, 120}, {100, 170}};
  const std::int32_t flags = DriverStringOptions::CmapLookup | DriverStringOptions::Vertical;
  ASSERT_EQ(sheet.graphics.DrawDriverString(text.data(), 4, &font, &sheet.ink, at, flags, nullptr), Ok);
  const QRect ink = sheet.Ink();
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GT(ink.height(), 4 * ink.width());
  EXPECT_GE(ink.left(), 99);  // an H has no descent: all of it lies on the ascent side
  EXPECT_LE(ink.right(), 125);
  EXPECT_GE(ink.top(), 19);
  EXPECT_LE(ink.bottom(), 200);
  // Each glyph lies below its own position: nothing between the glyphs' cells.
  EXPECT_TRUE(sheet.Ink(0, 62, 300, 69).isEmpty());
  TGPRectF box{};
  ASSERT_EQ(sheet.graphics.MeasureDriverString(text.data(), 4, &font, at, flags, nullptr, box), Ok);
  EXPECT_GT(box.Height, 150);
  EXPECT_LT(box.Width, 40);
  EXPECT_LT(box.X, 100);              // the descent, left of the baseline
  EXPECT_GT(box.X + box.Width, 120);  // the ascent, right of it
  EXPECT_NEAR(box.Y, 20, 0.01);
  EXPECT_TRUE(Within(ink, box));
}

// With realized advances the glyphs follow the first position downwards by their advances: the run is as long
// down the page as the horizontal run is across it, and as wide as that one is tall.
TEST_F(VerticalText, DriverStringsWithRealizedAdvancesGoDown) {
  TGPFont font("Arial", 20, FontStyle::Regular, UnitPixel);
  const auto text = Codes("Harbour");
  const TGPPointF at[] = {{60, 30}};
  const std::int32_t across = DriverStringOptions::CmapLookup | DriverStringOptions::RealizedAdvance;
  Sheet sheet;
  TGPRectF flat{}, down{};
  ASSERT_EQ(sheet.graphics.MeasureDriverString(text.data(), 7, &font, at, across, nullptr, flat), Ok);
  ASSERT_EQ(sheet.graphics.MeasureDriverString(text.data(), 7, &font, at, across | DriverStringOptions::Vertical,
                                               nullptr, down),
            Ok);
  EXPECT_NEAR(down.Height, flat.Width, 0.01);
  EXPECT_NEAR(down.Width, flat.Height, 0.01);
  EXPECT_NEAR(down.Y, 30, 0.01);
  EXPECT_NEAR(down.X, 60 - (flat.Y + flat.Height - 30), 0.01);  // the descent left of the baseline
  ASSERT_EQ(sheet.graphics.DrawDriverString(text.data(), 7, &font, &sheet.ink, at,
                                            across | DriverStringOptions::Vertical, nullptr),
            Ok);
  const QRect ink = sheet.Ink();
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GT(ink.height(), 3 * ink.width());
  EXPECT_GT(ink.height(), down.Height * 0.8);
  EXPECT_TRUE(Within(ink, down));
}

}  // namespace
}  // namespace tidewell::gdiplus
