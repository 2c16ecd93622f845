// Pixel probes on what the static set draws through our layer.

#include <vector>

#include "graphics/gdiplus/tests/gp_fixture.h"

namespace tidewell::static_gdiplus::test {
namespace {

// Paints small scenes whose result can be worked out by hand and checks single pixels, path points
// or statuses against it. A drawing test first calls NewCanvas from the fixture, which readies g_
// for drawing on bmp_, white unless a colour is passed; Red, Alpha and Pixel then probe the
// picture. Asking for a canvas again starts a fresh picture, so settings and transforms have to be
// made after it. The arc tests need no canvas and read the path's points directly.
class Pixels : public GpTest {};

TEST_F(Pixels, FillRectanglePixelCentresLieOnIntegersUnlessHalfOffset) {
  struct Case {
    std::int32_t mode;
    int col0, col9, col10;  // red after a black fill on white (255 = untouched)
  };
  // With centres on integers, column 0 spans -0.5 to 0.5 and column 10 spans 9.5 to 10.5, so a
  // fill from 0 to 10 covers half of each and leaves 255 / 2 = 128. With the half offset column 0
  // spans 0 to 1 and is full, while column 10 starts where the fill ends.
  const Case cases[] = {
      {PixelOffsetMode::None, 128, 0, 128},
      {PixelOffsetMode::Default, 128, 0, 128},
      {PixelOffsetMode::HighSpeed, 128, 0, 128},
      {PixelOffsetMode::Half, 0, 0, 255},
      {PixelOffsetMode::HighQuality, 0, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    NewCanvas(20, 20);
    // Half coverage shows up as grey only with antialiasing; otherwise an edge pixel would be
    // either black or white.
    g_->SetSmoothingMode(SmoothingMode::AntiAlias);
    g_->SetPixelOffset(c.mode);
    TGPSolidBrush black(0xFF000000);
    ASSERT_EQ(g_->FillRectangle(&black, 0.0f, 0.0f, 10.0f, 10.0f), Ok);
    EXPECT_NEAR(Red(0, 5), c.col0, 2);
    EXPECT_NEAR(Red(9, 5), c.col9, 2);
    EXPECT_NEAR(Red(10, 5), c.col10, 2);
    EXPECT_EQ(Red(11, 5), 255);
  }
}

TEST_F(Pixels, OnePixelPenAlongARowLightsThatRowOnly) {
  NewCanvas(20, 20);
  g_->SetSmoothingMode(SmoothingMode::None);
  TGPPen pen(0xFF000000, 1);
  ASSERT_EQ(g_->DrawLine(&pen, 2.0f, 10.0f, 18.0f, 10.0f), Ok);
  // The pen of width 1 covers y from 9.5 to 10.5, which is exactly row 10 when centres lie on
  // integers. Column 10 is well away from both line ends.
  for (int y = 8; y <= 12; ++y) EXPECT_EQ(Red(10, y), y == 10 ? 0 : 255) << y;
}

TEST_F(Pixels, VerticalLinearGradientMiddleRowAndGammaCorrection) {
  for (bool gamma : {false, true}) {
    SCOPED_TRACE(gamma);
    NewCanvas(10, 100);
    TGPLinearGradientBrush brush(TGPRectF{0, 0, 10, 100}, 0xFF000000, 0xFFFFFFFF, LinearGradientModeVertical);
    ASSERT_EQ(brush.GetLastStatus(), Ok);
    brush.SetGammaCorrection(gamma);
    ASSERT_EQ(g_->FillRectangle(&brush, 0, 0, 10, 100), Ok);
    // Linear light with the 2.2 power curve: 255 * 0.5^(1/2.2) = 186.
    EXPECT_NEAR(Red(5, 50), gamma ? 186 : 128, gamma ? 3 : 2);
    EXPECT_LT(Red(5, 0), 3);
    // Row 1 is a hundredth of the way down: 255 * 0.01 = 2.6 in plain blending, but 255 *
    // 0.01^(1/2.2) = 31 with gamma, hence the two limits.
    EXPECT_LT(Red(5, 1), gamma ? 40 : 5);
    EXPECT_GT(Red(5, 98), 245);
    // The rows may never get darker on the way down, which would also catch the last row wrapping
    // round to the start colour.
    for (int y = 1; y < 100; ++y) EXPECT_GE(Red(5, y), Red(5, y - 1)) << y;
  }
}

TEST_F(Pixels, DiagonalGradientFromRectangleRunsCornerToCorner) {
  NewCanvas(200, 100);
  // The colour fraction is (x / 200 + y / 100) / 2, so both other corners come out near one half.
  // A true 45-degree gradient would use (x + y) / 300 instead and give about 169 at the top right
  // against 84 at the bottom left.
  TGPLinearGradientBrush brush(TGPRectF{0, 0, 200, 100}, 0xFF000000, 0xFFFFFFFF, LinearGradientModeForwardDiagonal);
  g_->FillRectangle(&brush, 0, 0, 200, 100);
  EXPECT_LT(Red(0, 0), 8);
  EXPECT_GT(Red(199, 99), 247);
  // The other diagonal is one iso-colour line.
  EXPECT_NEAR(Red(199, 0), Red(0, 99), 3);
  EXPECT_NEAR(Red(100, 50), 128, 4);
}

TEST_F(Pixels, PathGradientWithInterpolationColoursIsClearOnTheOutline) {
  NewCanvas(200, 200, 0x00000000);
  g_->SetSmoothingMode(SmoothingMode::AntiAlias);
  struct Shape {
    const char* name;
    std::function<void(TGPGraphicsPath&)> add;
  };
  const Shape shapes[] = {
      {"ellipse", [](TGPGraphicsPath& p) { p.AddEllipse(0.0f, 0.0f, 200.0f, 200.0f); }},
      {"rectangle", [](TGPGraphicsPath& p) { p.AddRectangle(TGPRectF{0, 0, 200, 200}); }},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    // The canvas is fully transparent, so the alpha read back is that of the brush alone.
    NewCanvas(200, 200, 0x00000000);
    TGPGraphicsPath path;
    s.add(path);
    TGPPathGradientBrush brush(&path);
    ASSERT_EQ(brush.GetLastStatus(), Ok);
    TGPPointF centre;
    brush.GetCenterPoint(centre);
    EXPECT_NEAR(centre.X, 100, 0.5);  // the centroid by default
    EXPECT_NEAR(centre.Y, 100, 0.5);
    // Position 0 is the outline and 1 the centre. Alpha climbs from 0 to 0xB4 = 180 over the first
    // tenth and then stays: 5 pixels in from the top is 0.05 of the way and gives 90, 25 pixels in
    // is already on the plateau.
    const ARGB colours[] = {0x00000000, 0xB4000000, 0xB4000000};
    const Single positions[] = {0.0f, 0.1f, 1.0f};
    ASSERT_EQ(brush.SetInterpolationColors(colours, positions, 3), Ok);
    ASSERT_EQ(g_->FillPath(&brush, &path), Ok);
    Keep(s.name);
    EXPECT_LT(Alpha(100, 0), 20);   // on the outline
    EXPECT_LT(Alpha(0, 100), 20);
    EXPECT_NEAR(Alpha(100, 25), 180, 4);  // a tenth and more inwards
    EXPECT_NEAR(Alpha(100, 100), 180, 4);
    EXPECT_NEAR(Alpha(100, 5), 90, 25);  // half way to the tenth
  }
}

TEST_F(Pixels, HorizontalHatchMarksEveryEighthDeviceRow) {
  NewCanvas(32, 40);
  TGPHatchBrush hatch(HatchStyleHorizontal, 0xFF000000, 0xFFFFFFFF);
  // The pattern stays on device pixels whatever the world transform says.
  g_->TranslateTransform(3, 5);
  g_->ScaleTransform(2, 2);
  ASSERT_EQ(g_->FillRectangle(&hatch, -10, -10, 50, 50), Ok);
  for (int y = 0; y < 40; ++y) EXPECT_EQ(Red(13, y), y % 8 == 0 ? 0 : 255) << y;
}

TEST_F(Pixels, DashStylesInPenWidths) {
  struct Case {
    DashStyle style;
    std::vector<int> pattern;  // on, off, ... in pen widths
  };
  const Case cases[] = {
      {DashStyleDash, {3, 1}},
      {DashStyleDot, {1, 1}},
      {DashStyleDashDot, {3, 1, 1, 1}},
      {DashStyleDashDotDot, {3, 1, 1, 1, 1, 1}},
  };
  const int w = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    NewCanvas(200, 20);
    // With the half offset, dash ends at multiples of 4 fall between columns, so each probed pixel
    // is fully on or off.
    g_->SetPixelOffset(PixelOffsetMode::Half);
    TGPPen pen(0xFF000000, Single(w));
    pen.SetDashStyle(c.style);
    EXPECT_EQ(pen.GetDashStyle(), c.style);
    ASSERT_EQ(g_->DrawLine(&pen, 0.0f, 10.0f, 200.0f, 10.0f), Ok);
    // x runs on through both rounds, so the second round proves that the pattern repeats without a
    // gap. The longest pattern is 8 widths, or 32 pixels, and two rounds stay well inside the line
    // of 200.
    int x = 0;
    for (int round = 0; round < 2; ++round) {
      for (std::size_t i = 0; i < c.pattern.size(); ++i) {
        const bool on = i % 2 == 0;
        for (int k = 0; k < c.pattern[i] * w; ++k, ++x) EXPECT_EQ(Red(x, 10), on ? 0 : 255) << "x " << x;
      }
    }
  }
}

TEST_F(Pixels, ArcRunsClockwiseOnScreenAndJoinsTheOpenFigure) {
  TGPGraphicsPath path;
  ASSERT_EQ(path.AddLine(0.0f, 0.0f, 100.0f, 0.0f), Ok);
  // The circle has its centre at (50, 50), so angle 0 is (100, 50) and 90 is (50, 100), as y grows
  // downwards. The figure is still open at (100, 0), so a line is added from there to the arc's
  // start.
  ASSERT_EQ(path.AddArc(0.0f, 0.0f, 100.0f, 100.0f, 0.0f, 90.0f), Ok);
  const int n = path.GetPointCount();
  std::vector<TGPPointF> pts(n);
  std::vector<std::uint8_t> types(n);
  path.GetPathPoints(pts.data(), n);
  path.GetPathTypes(types.data(), n);
  ASSERT_EQ(n, 6);  // line (2), the join to the arc's start (1), one Bézier (3)
  EXPECT_EQ(types[0], PathPointType::Start);
  EXPECT_EQ(types[2], PathPointType::Line);
  EXPECT_FLOAT_EQ(pts[2].X, 100);
  EXPECT_FLOAT_EQ(pts[2].Y, 50);
  // Comparing for equality also shows that the last point carries no close flag.
  EXPECT_EQ(types[5], PathPointType::Bezier);
  EXPECT_NEAR(pts[5].X, 50, 1e-4);
  EXPECT_NEAR(pts[5].Y, 100, 1e-4);
  // Clockwise on screen: the control points bulge towards the lower right.
  EXPECT_GT(pts[3].Y, 50);
  // For a quarter circle of radius 50 the control points lie near (100, 77.6) and (77.6, 100).
  EXPECT_GT(pts[4].X, 50);
}

TEST_F(Pixels, ArcOnAnEllipseUsesRayAngles) {
  // On a 200 x 100 ellipse the 45-degree ray meets the outline where x - cx = y - cy.
  TGPGraphicsPath path;
  path.AddArc(0.0f, 0.0f, 200.0f, 100.0f, 0.0f, 45.0f);
  const int n = path.GetPointCount();
  std::vector<TGPPointF> pts(n);
  path.GetPathPoints(pts.data(), n);
  const TGPPointF end = pts[n - 1];
  // Putting x - cx = y - cy = d into the ellipse equation gives d * d = 2000, so the end is near
  // (144.7, 94.7). Taking 45 degrees as the ellipse's parameter would end at (170.7, 85.4)
  // instead, on the outline but off the ray.
  EXPECT_NEAR(end.X - 100, end.Y - 50, 1e-3);
  EXPECT_NEAR((end.X - 100) * (end.X - 100) / 10000 + (end.Y - 50) * (end.Y - 50) / 2500, 1, 1e-4);
}

TEST_F(Pixels, StringOutlinesBecomeFiguresOfThePath) {
  TGPGraphicsPath path;
  ASSERT_EQ(path.AddString("HI", -1, TGPFontFamily::GenericSansSerif(), FontStyle::Regular, 40, TGPPointF{10, 10},
                           nullptr),
            Ok);
  const int n = path.GetPointCount();
  ASSERT_GT(n, 8);
  std::vector<std::uint8_t> types(n);
  path.GetPathTypes(types.data(), n);
  EXPECT_EQ(types[0], PathPointType::Start);
  // The close flag is combined with the point's type, so it is tested as a bit.
  EXPECT_TRUE(types[n - 1] & PathPointType::CloseSubpath);
  TGPRectF bounds;
  path.GetBounds(bounds);
  EXPECT_GT(bounds.X, 10);
  EXPECT_LT(bounds.X, 25);
  EXPECT_GT(bounds.Height, 20);  // cap height of a 40-unit em
  EXPECT_LT(bounds.Height, 40);
  NewCanvas(100, 70);
  TGPSolidBrush black(0xFF000000);
  g_->FillPath(&black, &path);
  // Two pixels in from the left edge at mid height lies on the left stem of the H.
  EXPECT_EQ(Red(static_cast<int>(bounds.X) + 2, static_cast<int>(bounds.Y + bounds.Height / 2)), 0);
}

TEST_F(Pixels, TextureBrushKeepsThePictureItWasMadeWith) {
  NewCanvas(4, 4, 0xFF00FF00);
  TGPTextureBrush tex(bmp_.get());
  TGPSolidBrush red(0xFFFF0000);
  g_->FillRectangle(&red, 0, 0, 4, 4);  // painting the image after the brush took it
  // This proves that the source bitmap did turn red, so the green found below can only come from
  // the brush's own picture.
  EXPECT_EQ(Pixel(1, 1), 0xFFFF0000u);
  Bitmap other(4, 4, PixelFormats::ARGB32);
  Graphics g2(&other);
  g2.FillRectangle(&tex, 0, 0, 4, 4);
  ARGB c = 0;
  other.GetPixel(2, 2, c);
  EXPECT_EQ(c, 0xFF00FF00u);
}

TEST_F(Pixels, ClipAndExcludeClip) {
  NewCanvas(40, 40);
  TGPGraphicsPath clip;
  clip.AddRectangle(TGPRectF{10, 10, 20, 20});
  ASSERT_EQ(g_->SetClip(&clip), Ok);
  ASSERT_EQ(g_->ExcludeClip(TGPRectF{15, 15, 5, 5}), Ok);
  TGPSolidBrush black(0xFF000000);
  g_->FillRectangle(&black, 0, 0, 40, 40);
  EXPECT_EQ(Red(5, 5), 255);
  // The clip keeps its left and top edge pixels and ends before the right and bottom ones: 10 and
  // 29 are painted, 30 is not. Pixel (17, 17) lies in the hole from 15 to 20.
  EXPECT_EQ(Red(10, 10), 0);
  EXPECT_EQ(Red(29, 29), 0);
  EXPECT_EQ(Red(30, 30), 255);
  EXPECT_EQ(Red(17, 17), 255);
  g_->ResetClip();
  g_->FillRectangle(&black, 0, 0, 40, 40);
  EXPECT_EQ(Red(5, 5), 0);
}

TEST_F(Pixels, WindingAndAlternateFillModes) {
  // A pentagram: its centre is inside with winding, outside with alternate.
  const TGPPointF star[] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
  for (FillMode mode : {FillModeAlternate, FillModeWinding}) {
    NewCanvas(100, 100);
    TGPSolidBrush black(0xFF000000);
    g_->FillPolygon(&black, star, 5, mode);
    EXPECT_EQ(Red(50, 50), mode == FillModeWinding ? 0 : 255);
    // The upper tip is wound round once, so both modes fill it; the centre is wound round twice,
    // which is even and therefore outside with alternate.
    EXPECT_EQ(Red(50, 20), 0);
  }
}

TEST_F(Pixels, WorldTransformAndStatusOfDrawingWithoutAPen) {
  NewCanvas(40, 40);
  g_->TranslateTransform(20, 0);
  TGPSolidBrush black(0xFF000000);
  g_->FillRectangle(&black, 0, 0, 5, 5);
  EXPECT_EQ(Red(2, 2), 255);
  EXPECT_EQ(Red(22, 2), 0);
  // Reading the status between this call and the check below would clear the failure that the
  // check looks for.
  EXPECT_EQ(g_->DrawLine(nullptr, 0.0f, 0.0f, 1.0f, 1.0f), InvalidParameter);
  EXPECT_EQ(g_->FillRectangle(&black, 0, 0, 1, 1), Ok);
  // The failure stays recorded past the later success, and reading it resets it.
  EXPECT_EQ(g_->GetLastStatus(), InvalidParameter);
  EXPECT_EQ(g_->GetLastStatus(), Ok);
}

}  // namespace
}  // namespace tidewell::static_gdiplus::test
