// The drawing API's control glyphs: button faces from the default palette or fixed colours, check boxes,
// progress bars at and beyond their ends, the vector chevrons, and the SVG artwork in the resource registry.

#include <gtest/gtest.h>

#include <sstream>

#include "graphics/drawing/ui/tests/api_image_fixture.h"
#include "graphics/drawing/vg_colors.h"
#include "platform/resources.h"

namespace tidewell {
namespace {

class Glyphs : public test::ApiImageTest {
 protected:
  Glyphs() { GraphicColorDefaults() = {}; }  // as before any call of SetDefaultGraphicColors
  ~Glyphs() override { GraphicColorDefaults() = {}; }
  // For each row of r holding dark pixels, top to bottom: how far apart its outermost dark pixels are.
  std::vector<int> DarkRows(const QRect& r) const {
    std::vector<int> rows;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      int lo = r.right() + 1, hi = -1;
      for (int x = r.left(); x <= r.right(); ++x)
        if (qGray(img_.pixel(x, y)) < 100) lo = std::min(lo, x), hi = std::max(hi, x);
      if (hi >= 0) rows.push_back(hi - lo);
    }
    return rows;
  }
};

TEST_F(Glyphs, WithoutTheDefaultPaletteAnAdaptedButtonIsBlack) {
  Reset(false);
  g().DrawButton(TRectF{10, 10, 50, 40}, false, false, true, true);
  Done();
  EXPECT_EQ(Count(QRect(10, 10, 40, 30), QColor(0, 0, 0)), 40 * 30);
  // With the palette: a grey frame round a light face.
  Reset(false);
  TVgGraphics::SetDefaultGraphicColors();
  g().DrawButton(TRectF{10, 10, 50, 40}, false, false, true, true);
  Done();
  EXPECT_EQ(QColor(img_.pixel(10, 20)), QColor(0xA9, 0xA9, 0xA9));
  EXPECT_EQ(QColor(img_.pixel(30, 25)), QColor(225, 225, 225));
}

TEST_F(Glyphs, APressedButtonHasALighterInnerFrameAndLeavesNoFill) {
  struct Case {
    bool down, focused, enabled, adapt;
    TColor frame, face;
  } cases[] = {{true, false, true, false, 0xA9A9A9, MakeColor(225, 225, 225)},
               {false, false, true, false, 0xA9A9A9, MakeColor(225, 225, 225)},
               {true, true, true, false, MakeColor(60, 127, 177), MakeColor(229, 241, 251)},
               {false, false, false, false, 0xA9A9A9, 0xD3D3D3}};
  for (const Case& c : cases) {
    log_.clear();
    g().SetStrokeWidth(3);
    g().DrawButton(TRectF{10, 10, 50, 40}, c.down, c.focused, c.enabled, c.adapt);
    const auto frames = Calls("frame");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].Color, c.frame);
    EXPECT_EQ(frames[1].Color, c.down ? Lighter(c.frame, 40) : c.face);
    EXPECT_EQ(frames[1].Rect, (TRectF{11, 11, 49, 39}));
    EXPECT_EQ(Calls("fill").at(0).Color, c.face);
    if (c.down) {
      const QColor outer(ColorToRGB(frames[0].Color)), inner(ColorToRGB(frames[1].Color));
      EXPECT_GT(inner.lightness(), outer.lightness());
    }
    EXPECT_EQ(g().Fill().Kind(), gfkNone);
    EXPECT_EQ(g().Stroke().Width(), 1);
  }
}

TEST_F(Glyphs, ACheckedBoxAddsACrossOfTwoThickLines) {
  for (bool checked : {false, true}) {
    log_.clear();
    g().DrawCheckBox(TRectF{0, 0, 22, 22}, checked);
    int thick = 0;
    for (const auto& line : Calls("line")) thick += line.Width == 2;
    EXPECT_EQ(thick, checked ? 2 : 0);
    EXPECT_EQ(Calls("frame").size(), 1u);
  }
  // The frame's sides are lines of width 1; the cross joins the corners of the box inset by a fifth:
  // (5, 5)-(16, 16) and (16, 5)-(5, 16).
  std::vector<test::TRecorded> lines;
  for (const auto& line : Calls("line"))
    if (line.Width == 2) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Rect, (TRectF{5, 5, 16, 16}));
  EXPECT_EQ(lines[1].Rect, (TRectF{16, 5, 5, 16}));
  // A radio button draws its dot only when checked.
  for (bool checked : {false, true}) {
    log_.clear();
    g().DrawRadioButton(TRectF{0, 0, 22, 22}, checked);
    EXPECT_EQ(Calls("ellipse").size(), checked ? 2u : 1u);
  }
}

TEST_F(Glyphs, AProgressBarIsFullAboveItsMaximumAndEmptyBelowZero) {
  struct Case {
    float value, max;
    int minGreen, maxGreen;
  } cases[] = {
      {150, 100, 99 * 18, 99 * 18}, {50, 100, 48 * 18, 51 * 18}, {10, 0, 0, 0}, {-5, 100, 0, 0}, {0, 100, 0, 0}};
  for (const Case& c : cases) {
    Reset(false);
    g().SetFillColor(0x00FFFF);
    g().DrawProgressBar(TRectF{10, 10, 110, 30}, c.value, "%.0f%%", c.max, 0x00C000, 0, false);
    EXPECT_EQ(g().Fill().Color(), 0x00FFFF);  // the fill colour comes back
    Done();
    const int green = Count(QRect(10, 10, 100, 20), QColor(0, 0xC0, 0));
    EXPECT_GE(green, c.minGreen) << c.value << "/" << c.max;
    EXPECT_LE(green, c.maxGreen) << c.value << "/" << c.max;
    EXPECT_EQ(QColor(img_.pixel(10, 20)), QColor(0xA9, 0xA9, 0xA9));  // the frame is always there
  }
  // The text: the format with the percentage, centred, in the text colour.
  Reset(true);
  g().DrawProgressBar(TRectF{10, 10, 110, 30}, 25, "Done %.0f%% %s", 100, 0x00C000, 0x0000FF, true);
  const auto texts = Calls("text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text, "Done 25% %s");  // conversions it has no argument for are shown as written
  EXPECT_EQ(texts[0].Color, 0x0000FF);
}

TEST_F(Glyphs, VectorChevronsPointByTheirState) {
  TVgGraphics::SetDefaultGraphicColors();
  struct Case {
    TVgGraphicsExpanderState state;
    bool widerAtTop;
  } cases[] = {{gesCollapsed, true}, {gesExpanded, false}};
  for (const Case& c : cases) {
    Reset(false);
    g().DrawExpanderButton(TRectF{0, 0, 32, 32}, c.state, false, false, true, true, 2);
    Done();
    const std::vector<int> rows = DarkRows(QRect(2, 2, 28, 28));
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows.front() > rows.back(), c.widerAtTop) << c.state;
  }
  // The compact glyph points right when collapsed: its dark pixels lean to the left column range.
  Reset(false);
  g().DrawCompactButton(TRectF{0, 0, 32, 32}, gcsCollapsed, false, false, true, true, 2);
  Done();
  EXPECT_GT(Count(QRect(2, 2, 28, 28), QColor(0, 0, 0)), 10);
}

// The drop-down triangle: a 7s x 7s glyph centred in the right part of the button (from 10s plus its width
// before the right edge), or in the whole button when asked or when the button is too narrow for that.
TEST_F(Glyphs, TheDropDownTriangleSitsAtTheRightUnlessCentred) {
  TVgGraphics::SetDefaultGraphicColors();
  struct Case {
    TRectF rect;
    bool centre;
    float s;
    int left;  // the glyph bitmap's left column: offsets round half to even
  } cases[] = {{{0, 0, 60, 20}, false, 1, 48},
               {{0, 0, 60, 20}, true, 1, 26},
               {{0, 0, 15, 20}, false, 1, 4},
               {{0, 0, 17, 20}, false, 1, 5},
               {{0, 0, 18, 20}, false, 1, 6},
               // At s = 2 the glyph is 14 wide: 32 is too narrow for the right part (it would start at -2);
               // 36 is not (the part (2, 36) is 34 wide).
               {{0, 0, 32, 20}, false, 2, 9},
               {{0, 0, 36, 20}, false, 2, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.Right << " at " << c.s << (c.centre ? " centred" : ""));
    Reset(false, 80, 24);
    g().DrawDropDownButton(c.rect, false, false, true, c.centre, true, c.s);
    Done();
    int lo = 1000, hi = -1, top = 1000, bottom = -1;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 80; ++x)
        if (qGray(img_.pixel(x, y)) < 100) {
          lo = std::min(lo, x), hi = std::max(hi, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    // Rows s to 5s of the glyph, which stands at round((20 - 7s) / 2): the widest row first.
    const int s = static_cast<int>(c.s), y0 = s == 1 ? 6 : 3;
    EXPECT_EQ(lo, c.left);
    EXPECT_LE(hi, c.left + 6 * s);
    EXPECT_GE(hi, c.left + 6 * s - 1);
    EXPECT_EQ(top, y0 + s);
    EXPECT_EQ(bottom, y0 + 5 * s);
  }
}

// The faces and marks of check boxes and radio buttons by state: a face lighter than light grey (85 % of the
// way to white) when enabled, light grey when not; the frame, the cross and the dot black, blue when focused,
// dark grey when disabled.
TEST_F(Glyphs, CheckBoxAndRadioColoursFollowTheirState) {
  const QColor face = QColor::fromRgb(ColorToRGB(Lighter(0xD3D3D3, 85)));
  ASSERT_NE(face, QColor(0xD3, 0xD3, 0xD3));
  ASSERT_NE(face, QColor::fromRgb(ColorToRGB(Lighter(0xD3D3D3, 75))));
  struct Case {
    bool focused, enabled;
    QColor face, mark;
  } cases[] = {{false, true, face, QColor(0, 0, 0)},
               {true, true, face, QColor(0x46, 0x82, 0xB4)},
               {false, false, QColor(0xD3, 0xD3, 0xD3), QColor(0xA9, 0xA9, 0xA9)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.enabled ? "" : "disabled ") << (c.focused ? "focused" : ""));
    Reset(false, 60, 24);
    g().DrawCheckBox(TRectF{0, 0, 22, 22}, true, c.focused, c.enabled);
    g().DrawRadioButton(TRectF{30, 0, 52, 22}, true, c.focused, c.enabled);
    Done();
    // Check box: the frame on (1, 1, 21, 21), the face inside it, the cross through the middle.
    EXPECT_EQ(At(1, 11), c.mark);
    EXPECT_EQ(At(3, 11), c.face);
    EXPECT_EQ(At(10, 10), c.mark);
    // Radio button: the face between the ring and the dot, the dot (the box inset by a fifth) in the middle.
    EXPECT_EQ(At(41, 3), c.face);
    EXPECT_EQ(At(41, 11), c.mark);
    EXPECT_EQ(At(38, 8), c.mark);
  }
}

// The compact glyph: a chevron of two 2-pixel lines from (6s, 5s) over (9s, 8s) to (6s, 11s), pointing right
// when collapsed, mirrored when expanded; its arms are as long as each other.
TEST_F(Glyphs, TheCompactChevronSpansSixUnitsEachSideOfItsTip) {
  TVgGraphics::SetDefaultGraphicColors();
  for (const TVgGraphicsCompactState state : {gcsCollapsed, gcsExpanded}) {
    SCOPED_TRACE(state);
    Reset(false, 64, 64);
    g().DrawCompactButton(TRectF{0, 0, 64, 64}, state, false, false, true, true, 4);
    Done();
    // The glyph bitmap (64 x 64 at s = 4) covers the button; the chevron's dark rows and its tip (the row whose
    // dark pixels reach furthest in the direction it points).
    int top = 1000, bottom = -1, tip = -1, reach = state == gcsCollapsed ? -1 : 1000;
    for (int y = 2; y < 62; ++y)
      for (int x = 2; x < 62; ++x)
        if (qGray(img_.pixel(x, y)) < 100) {
          top = std::min(top, y), bottom = std::max(bottom, y);
          if (state == gcsCollapsed ? x > reach : x < reach) reach = x, tip = y;
        }
    ASSERT_GE(bottom, 0);
    EXPECT_NEAR(top, 20, 1);     // 5s
    EXPECT_NEAR(bottom, 44, 2);  // 11s, the line's width below it
    EXPECT_NEAR(tip, 32, 2);     // 8s
    EXPECT_NEAR(reach, state == gcsCollapsed ? 36 : 24, 2);
    EXPECT_NEAR(tip - top, bottom - tip, 2);
  }
}

TEST_F(Glyphs, TheSampleShowsAGradientAFrameAndWhiteText) {
  Reset(false, 200, 60);
  TVgGraphics::DrawSample(*canvas_, TRectF{0, 0, 200, 60});
  Done();
  // The gradient runs from orange at the top to steel blue at the bottom.
  EXPECT_GT(At(100, 1).red(), 240);
  EXPECT_LT(At(100, 1).blue(), 20);
  EXPECT_GT(At(100, 58).blue(), At(100, 58).red() + 80);
  EXPECT_EQ(At(0, 30), QColor(0x00, 0x00, 0x8B));                       // dark blue frame
  EXPECT_GT(Count(QRect(40, 10, 120, 40), QColor(255, 255, 255)), 30);  // "Sample" in white
}

TEST_F(Glyphs, TheSvgArtworkIsInTheResourceRegistry) {
  for (const char* name : {"VgGRAPHICSCLOSESVG", "vggraphicsdownsvg", "VgGRAPHICSUPSVG", "VgGRAPHICSRIGHTSVG",
                           "VgGRAPHICSLEFTSVG", "VgGRAPHICSEXPANDSVG"}) {
    const auto bytes = FindResource(name);
    ASSERT_TRUE(bytes.has_value()) << name;
    TVgBitmap picture;
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    picture.LoadFromStream(in);
    EXPECT_TRUE(picture.HasSVG()) << name;
  }
  // Without adapting to the style the close button shows the cross artwork in its middle.
  Reset(false, 60, 60);
  g().DrawCloseButton(TRectF{0, 0, 40, 40}, false, false, true, false, 1);
  Done();
  int dark = 0;
  for (int y = 6; y < 34; ++y)
    for (int x = 6; x < 34; ++x) dark += qGray(img_.pixel(x, y)) < 120;
  EXPECT_GT(dark, 20);
  EXPECT_LT(qGray(img_.pixel(20, 20)), 120);  // the cross passes through the centre
}

}  // namespace
}  // namespace tidewell
