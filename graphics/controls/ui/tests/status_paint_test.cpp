// The status badge: its size from the caption, and the pill drawn with its gloss.

#include <cmath>

#include "graphics/controls/gdip_status.h"
#include "graphics/gdiplus/tests/gp_fixture.h"
#include "graphics/graphics_init.h"

namespace tidewell {
namespace status_paint_test {
namespace {

using namespace static_gdiplus;
using static_gdiplus::test::GpTest;

class Badge : public GpTest {
 protected:
  Badge() { InitGraphicsLibrary(); }
  ~Badge() override { FinalizeGraphicsLibrary(); }
  int Round(float v) { return static_cast<int>(std::nearbyint(v)); }
};

TEST_F(Badge, SizeFromTheCaption) {
  NewCanvas(100, 100);
  TGDIPStatus s;
  const TGPSizeF t = s.MeasureCaption(g_.get(), "5", 1);
  ASSERT_GT(t.Width, 0);
  ASSERT_GT(t.Height, t.Width);  // one digit: taller than wide, so the badge is round
  s.CalculateSize(g_.get(), "5", 1);
  EXPECT_EQ(s.GetHeight(), Round(t.Height + 4));
  EXPECT_EQ(s.GetWidth(), s.GetHeight());
  s.SetSpacing(2);
  s.CalculateSize(g_.get(), "5", 1);
  EXPECT_EQ(s.GetWidth(), s.GetHeight() + 4);
  s.CalculateSize(g_.get(), "", 1);  // keeps the size
  EXPECT_EQ(s.GetWidth(), s.GetHeight() + 4);
  const TGPSizeF wide = s.MeasureCaption(g_.get(), "12345", 1);
  s.SetSpacing(0);
  s.CalculateSize(g_.get(), "12345", 1);
  EXPECT_EQ(s.GetWidth(), Round(wide.Width + 4));
  // The scale enlarges the font.
  EXPECT_GT(s.MeasureCaption(g_.get(), "5", 2).Height, 1.5 * t.Height);
}

// The badge's caption takes the font's bold, italic and underline, never its strike-out: a struck-out font draws
// the badge exactly as the plain one.
TEST_F(Badge, CaptionIsNeverStruckOut) {
  auto draw = [&](int style) {
    NewCanvas(60, 40, 0xFF000000);
    TGDIPStatus s;
    s.SetGlow(false);
    s.Font().SetHeight(-20);
    s.Font().SetColor(0xFFFFFF);
    s.Font().SetStyle(style);
    s.CalculateSize(g_.get(), "88", 1);
    s.Draw(g_.get(), 5, 5, 0, 0, true, "88", 1);
    return bmp_->Pixels().copy();
  };
  EXPECT_EQ(draw(8), draw(0));
  EXPECT_NE(draw(4), draw(0)) << "underline is carried";
}

TEST_F(Badge, DrawnPillRoundingBorderAndGloss) {
  NewCanvas(60, 40, 0xFF000000);
  TGDIPStatus s;
  s.Fill().SetColor(0x0000FF);
  s.Fill().SetColorTo(clNone);
  s.Font().SetColor(0xFFFFFF);
  s.SetGlow(false);
  int reports = 0;
  s.OnChange = [&](TObject*) { ++reports; };
  s.Draw(g_.get(), 10, 10, 30, 20, false, "", 1);
  EXPECT_EQ(s.Fill().Rounding(), 10);  // half the drawn height, kept
  EXPECT_EQ(reports, 0);               // the draw reports nothing
  Keep("badge_plain");
  EXPECT_EQ(Pixel(25, 20), 0xFFFF0000u);
  EXPECT_LT(Red(10, 10), 60);  // rounded corners
  EXPECT_LT(Red(39, 29), 60);

  // A 2-pixel border draws the pill 2 pixels smaller in both directions.
  NewCanvas(60, 40, 0xFF000000);
  s.Fill().SetBorderColor(0x00FF00);
  s.Fill().SetBorderWidth(2);
  s.Draw(g_.get(), 10, 10, 30, 21, false, "", 1);
  EXPECT_EQ(s.Fill().Rounding(), 10);       // round(19 / 2) = 9.5 -> 10 (half to even)
  EXPECT_LT(GetGreen(Pixel(25, 31)), 40);   // the row below the smaller pill stays dark
  EXPECT_GT(GetGreen(Pixel(25, 29)), 100);  // its bottom border

  // The gloss: white from alpha 170 to 30 over the upper half.
  NewCanvas(60, 40, 0xFF000000);
  s.Fill().SetBorderColor(clNone);
  s.SetGlow(true);
  s.Draw(g_.get(), 10, 10, 30, 20, false, "", 1);
  Keep("badge_gloss");
  EXPECT_GT(GetGreen(Pixel(25, 11)), 120);
  EXPECT_LT(GetGreen(Pixel(25, 19)), 60);
  EXPECT_EQ(GetGreen(Pixel(25, 25)), 0);
}

TEST_F(Badge, CaptionIsCentredInTheFontColour) {
  NewCanvas(60, 40, 0xFF000000);
  TGDIPStatus s;
  s.Fill().SetColor(0x000000);
  s.Fill().SetColorTo(clNone);
  s.Font().SetColor(0x00FF00);
  s.Font().SetHeight(-14);
  s.SetGlow(false);
  s.CalculateSize(g_.get(), "8", 1);
  s.Draw(g_.get(), 5, 5, 0, 0, true, "8", 1);
  Keep("badge_caption");
  long sx = 0, sy = 0, n = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      if (GetGreen(Pixel(x, y)) > 128) sx += x, sy += y, ++n;
  ASSERT_GT(n, 10);
  EXPECT_NEAR(double(sx) / n, 5 + s.GetWidth() / 2.0, 2.5);
  EXPECT_NEAR(double(sy) / n, 5 + s.GetHeight() / 2.0, 3);
}

}  // namespace
}  // namespace status_paint_test
}  // namespace tidewell
