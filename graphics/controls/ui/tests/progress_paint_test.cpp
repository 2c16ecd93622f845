// The progress appearance drawn into bitmaps: rectangles, what is drawn when, and where the value goes.

#include "graphics/controls/gdip_progress.h"
#include "graphics/gdiplus/tests/gp_fixture.h"
#include "graphics/graphics_init.h"

namespace tidewell {
namespace progress_paint_test {
namespace {

using namespace static_gdiplus;
using static_gdiplus::test::GpTest;

void ExpectRect(const TGPRectF& r, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(r.X, x);
  EXPECT_FLOAT_EQ(r.Y, y);
  EXPECT_FLOAT_EQ(r.Width, w);
  EXPECT_FLOAT_EQ(r.Height, h);
}

class Progress : public GpTest {
 protected:
  Progress() {
    InitGraphicsLibrary();
    // Plain solid fills without borders, so that pixels can be told apart.
    p_.BackGroundFill().SetColor(0xFF0000);  // blue
    p_.BackGroundFill().SetColorTo(clNone);
    p_.ProgressFill().SetColor(0x0000FF);  // red
    p_.ProgressFill().SetColorTo(clNone);
    p_.SetShadows(false);
    p_.SetOverlays(false);
  }
  ~Progress() override { FinalizeGraphicsLibrary(); }
  TGDIPProgress p_;
};

TEST_F(Progress, InsideRectangleAndFilledPart) {
  const CanvasRect r{0, 0, 201, 21};
  ExpectRect(p_.GetInsideRectF(r), 0, 0, 200, 20);
  ExpectRect(p_.CalculateProgressRectangle(r, 0, 100, 50, pbdHorizontal), 0, 0, 100, 20);
  ExpectRect(p_.CalculateProgressRectangle(r, 0, 100, 50, pbdVertical), 0, 10, 200, 10);
  ExpectRect(p_.CalculateProgressRectangle(r, 0, 100, 150, pbdHorizontal), 0, 0, 200, 20);  // never beyond
  ExpectRect(p_.CalculateProgressRectangle(r, 0, 100, -10, pbdHorizontal), 0, 0, -20, 20);
  ExpectRect(p_.CalculateProgressRectangle(r, 5, 5, 5, pbdHorizontal), 0, 0, 0, 20);  // empty range
  p_.BackGroundFill().SetBorderColor(0);
  p_.BackGroundFill().SetBorderWidth(3);
  ExpectRect(p_.GetInsideRectF(r), 2, 2, 196, 16);
  p_.BackGroundFill().SetBorderWidth(1);
  ExpectRect(p_.GetInsideRectF(r), 1, 1, 198, 18);
  // A bordered progress fill sits half its border inside.
  p_.BackGroundFill().SetBorderColor(clNone);
  p_.ProgressFill().SetBorderColor(0);
  p_.ProgressFill().SetBorderWidth(2);
  ExpectRect(p_.CalculateProgressRectangle(r, 0, 100, 50, pbdHorizontal), 1, 1, 99, 18);
  ExpectRect(p_.CalculateProgressRectangle(r, 0, 100, 50, pbdVertical), 1, 10, 198, 9);
}

TEST_F(Progress, DrawsBackgroundAndFilledPart) {
  NewCanvas(201, 21, 0xFF00FF00);
  p_.Draw(g_.get(), CanvasRect{0, 0, 201, 21}, 0, 100, 50, pbdHorizontal, 1);
  Keep("progress_half");
  EXPECT_EQ(Pixel(50, 10), 0xFFFF0000u);   // filled part: red
  EXPECT_EQ(Pixel(150, 10), 0xFF0000FFu);  // background: blue
  // Position at min: no filled part.
  NewCanvas(201, 21, 0xFF00FF00);
  p_.Draw(g_.get(), CanvasRect{0, 0, 201, 21}, 0, 100, 0, pbdHorizontal, 1);
  EXPECT_EQ(Pixel(5, 10), 0xFF0000FFu);
  // Transparent: only the filled part.
  NewCanvas(201, 21, 0xFF00FF00);
  p_.SetTransparent(true);
  p_.SetOverlays(true);
  p_.Draw(g_.get(), CanvasRect{0, 0, 201, 21}, 0, 100, 50, pbdHorizontal, 1);
  EXPECT_EQ(Pixel(50, 10), 0xFFFF0000u);
  EXPECT_EQ(Pixel(150, 10), 0xFF00FF00u);  // untouched: neither background nor overlays
}

TEST_F(Progress, EdgeShadowsDarkenTheFilledPartsEnds) {
  NewCanvas(201, 21, 0xFFFFFFFF);
  p_.SetShadows(true);
  p_.SetTransparent(true);  // the part's own shadows only
  p_.Draw(g_.get(), CanvasRect{0, 0, 201, 21}, 0, 100, 50, pbdHorizontal, 1);
  // Black at alpha 30 fading to 0 over 10 pixels, on red: 255 * (1 - a / 255) at the edges.
  EXPECT_NEAR(Red(0, 10), 255 - 30 * 10.5 / 12, 3);  // the brush spans the band grown by one pixel
  EXPECT_NEAR(Red(99, 10), 255 - 30 * 10.5 / 12, 3);
  EXPECT_EQ(Red(50, 10), 255);
}

TEST_F(Progress, OverlaysBrightenTheTopAndBottom) {
  NewCanvas(201, 21, 0xFFFFFFFF);
  p_.SetOverlays(true);
  p_.Draw(g_.get(), CanvasRect{0, 0, 201, 21}, 0, 100, 0, pbdHorizontal, 1);
  Keep("progress_overlays");
  EXPECT_GT(Red(150, 0), 100);  // white at alpha about 165 over blue
  EXPECT_EQ(Red(150, 10), 0);   // the middle is not covered
  EXPECT_GT(Red(150, 19), 150);
}

TEST_F(Progress, ValueTextAndPlacement) {
  EXPECT_EQ(p_.ValueText(0, 100, 42), "42%");
  EXPECT_EQ(p_.ValueText(0, 200, 250), "200%");  // clamped to max, shown as it is
  p_.SetValueType(vtPercentage);
  EXPECT_EQ(p_.ValueText(0, 200, 250), "100%");
  EXPECT_EQ(p_.ValueText(0, 200, 50), "25%");
  EXPECT_EQ(p_.ValueText(10, 10, 10), "10%");  // no range: max
  p_.SetValueFormat("%.1f of %s%n");
  EXPECT_EQ(p_.ValueText(0, 100, 12.25), "12.3 of 12.25%n");

  p_.SetValueType(vtAbsolute);
  p_.SetValueFormat("%.0f%%");
  p_.SetValueVisible(true);
  const CanvasRect r{10, 20, 211, 41};
  NewCanvas(240, 60);
  p_.SetValuePosition(vpCustom);
  p_.SetValuePositionLeft(5);
  p_.SetValuePositionTop(3);
  p_.Draw(g_.get(), r, 0, 100, 50, pbdHorizontal, 1);
  EXPECT_FLOAT_EQ(p_.LastValue().X, 15);
  EXPECT_FLOAT_EQ(p_.LastValue().Y, 23);
  EXPECT_EQ(p_.LastValue().Text, "50%");
  EXPECT_TRUE(p_.LastValue().InProgressFont);  // its middle lies over the filled part

  // A text wider than the filled part starts at the inside left edge.
  p_.SetValuePosition(vpProgressCenter);
  p_.Draw(g_.get(), r, 0, 100, 2, pbdHorizontal, 1);
  EXPECT_FLOAT_EQ(p_.LastValue().X, 10);
  EXPECT_FALSE(p_.LastValue().InProgressFont);
  // Centred on a wide filled part.
  p_.Draw(g_.get(), r, 0, 100, 80, pbdHorizontal, 1);
  EXPECT_NEAR(p_.LastValue().X, 10 + (160 - p_.LastValue().Width) / 2, 0.01);
  EXPECT_TRUE(p_.LastValue().InProgressFont);
  // vpCenter over the whole inside.
  p_.SetValuePosition(vpCenter);
  p_.Draw(g_.get(), r, 0, 100, 10, pbdHorizontal, 1);
  EXPECT_NEAR(p_.LastValue().X, 10 + (200 - p_.LastValue().Width) / 2, 0.01);
  EXPECT_NEAR(p_.LastValue().Y, 20 + (20 - p_.LastValue().Height) / 2, 0.01);
  EXPECT_FALSE(p_.LastValue().InProgressFont);
  // The event may replace the text.
  p_.OnDrawValue = [](TObject*, const std::string& format, std::string& text) { text = format + "!"; };
  p_.Draw(g_.get(), r, 0, 100, 10, pbdHorizontal, 1);
  EXPECT_EQ(p_.LastValue().Text, "%.0f%%!");
}

TEST_F(Progress, ValueDrawnInTheChosenFontsColour) {
  p_.SetValueVisible(true);
  p_.SetValueFormat("MMMM");
  p_.Font().SetColor(0x00FF00);          // green over the background
  p_.ProgressFont().SetColor(0xFFFFFF);  // white over the filled part
  p_.Font().SetHeight(-16);
  p_.ProgressFont().SetHeight(-16);
  NewCanvas(201, 21);
  p_.Draw(g_.get(), CanvasRect{0, 0, 201, 21}, 0, 100, 5, pbdHorizontal, 1);
  Keep("progress_value");
  int green = 0;
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 201; ++x) green += GetGreen(Pixel(x, y)) > 200 && GetRed(Pixel(x, y)) < 60;
  EXPECT_GT(green, 20);
}

}  // namespace
}  // namespace progress_paint_test
}  // namespace tidewell
