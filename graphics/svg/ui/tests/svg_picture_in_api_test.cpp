// SVG pictures placed by the drawing API with the real importer: they follow the API object's transform and
// clip and its origin as given, as a raster picture does; and an SVG image inside an SVG picture lands where
// its element says, drawn natively as through GenerateBitmap.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <sstream>
#include <string>

#include "graphics/gdiplus/gdiplus_binding.h"
#include "graphics/graphics_init.h"
#include "graphics/json/oziverav.h"
#include "graphics/pictures/ui/tests/picture_ui_fixture.h"
#include "graphics/svg/ui/svg_draw.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell {
namespace svg_picture_in_api_test {

bool Red(const QImage& AImage, int x, int y) {
  const QColor c = AImage.pixelColor(x, y);
  return c.alpha() > 200 && c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

// The red columns of row y, as the first and last x (-1, -1 when none).
std::pair<int, int> RedSpan(const QImage& AImage, int y) {
  int first = -1, last = -1;
  for (int x = 0; x < AImage.width(); ++x)
    if (Red(AImage, x, y)) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

std::string Svg(const std::string& AViewBox, const std::string& ABody) {
  return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox=")" + AViewBox +
         "\">" + ABody + "</svg>";
}

void Load(TVgBitmap& APicture, const std::string& ABytes) {
  std::istringstream in(ABytes);
  APicture.LoadFromStream(in);
}

class SvgPictureInApi : public test::QtTestCase {
 protected:
  SvgPictureInApi() {
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
    gdiplus::InitGdiplusBinding(true);
    Load(square_, Svg("0 0 20 20", R"(<rect width="20" height="20" fill="red"/>)"));
    Load(raster_, test::SolidPng(20, 20, Qt::red));
  }
  ~SvgPictureInApi() override {
    gdiplus::DoneGdiplusBinding(true);
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }

  // The picture at its natural size at (0, 0) on a W x H bitmap, after APrepare has set the object up.
  template <class F>
  QImage Placed(const TPicture& APicture, bool ANative, F&& APrepare, int W = 100, int H = 20) {
    auto g = TVgGraphics::CreateBitmapCanvas(W, H, ANative);
    g->BeginScene();
    APrepare(*g);
    g->DrawBitmap(0, 0, &APicture);
    g->EndScene();
    return g->Bitmap()->copy();
  }

  TVgBitmap square_;  // a red 20 x 20 square in SVG
  TVgBitmap raster_;  // the same as a PNG
};

TEST_F(SvgPictureInApi, FollowsTheTransformAsARasterPictureDoes) {
  ASSERT_TRUE(square_.HasSVG());
  auto moved = [](TVgGraphics& g) { g.SetMatrix(TVgGraphicsMatrix::CreateTranslation(60, 0)); };
  const QImage svg = Placed(square_, true, moved), raster = Placed(raster_, true, moved);
  EXPECT_EQ(RedSpan(raster, 10), std::make_pair(60, 79));
  EXPECT_EQ(RedSpan(svg, 10), std::make_pair(60, 79));
  // A turn as well: the square is drawn in the turned frame.
  auto turned = [](TVgGraphics& g) {
    g.SetMatrix(TVgGraphicsMatrix::CreateRotation(3.14159265f / 2) * TVgGraphicsMatrix::CreateTranslation(40, 0));
  };
  const QImage svgTurned = Placed(square_, true, turned, 60, 40);
  EXPECT_TRUE(Red(svgTurned, 30, 10));   // x 20..40 after the quarter turn about the origin and the move
  EXPECT_FALSE(Red(svgTurned, 10, 10));  // where it stood untransformed
}

TEST_F(SvgPictureInApi, StaysInsideTheClipOnEitherContext) {
  auto clipped = [](TVgGraphics& g) { g.ClipRect(TRectF{0, 0, 10, 10}); };
  for (bool native : {true, false}) {
    SCOPED_TRACE(native ? "native" : "canvas");
    const QImage svg = Placed(square_, native, clipped);
    EXPECT_EQ(RedSpan(svg, 5), std::make_pair(0, 9));
    EXPECT_EQ(RedSpan(svg, 15), std::make_pair(-1, -1));
    EXPECT_EQ(RedSpan(Placed(raster_, native, clipped), 5), std::make_pair(0, 9));
  }
  // A clip path of the picture's own does not reach beyond the object's clip.
  TVgBitmap selfClipped;
  Load(selfClipped, Svg("0 0 20 20", R"(<defs><clipPath id="c"><rect width="20" height="20"/></clipPath></defs>)"
                                     R"(<style>.x { clip-path: url(#c) }</style>)"
                                     R"(<rect class="x" width="20" height="20" fill="red"/>)"));
  EXPECT_EQ(RedSpan(Placed(selfClipped, true, clipped), 5), std::make_pair(0, 9));
  EXPECT_EQ(RedSpan(Placed(selfClipped, true, [](TVgGraphics&) {}), 5), std::make_pair(0, 19));
  // A clip set on the canvas itself holds for the picture too.
  auto g = TVgGraphics::CreateBitmapCanvas(40, 20, true);
  g->BeginScene();
  g->Canvas().IntersectClipRect({5, 0, 15, 20});
  g->DrawBitmap(TRectF{0, 0, 20, 20}, &square_);
  g->EndScene();
  EXPECT_EQ(RedSpan(*g->Bitmap(), 5), std::make_pair(5, 14));
}

TEST_F(SvgPictureInApi, TakesTheOriginAsGiven) {
  // A 2 x 2 picture stretched ten times into (5, 0, 25, 20): rounding the origin down in picture units would
  // put it at 0.
  TVgBitmap small;
  Load(small, Svg("0 0 2 2", R"(<rect width="2" height="2" fill="red"/>)"));
  auto g = TVgGraphics::CreateBitmapCanvas(40, 20, true);
  g->BeginScene();
  g->DrawBitmap(TRectF{5, 0, 25, 20}, &small, {.Stretch = true});
  g->EndScene();
  EXPECT_EQ(RedSpan(*g->Bitmap(), 10), std::make_pair(5, 24));

  // Half a pixel in: the edge pixels are half covered, the inside is whole.
  g = TVgGraphics::CreateBitmapCanvas(40, 20, true);
  g->BeginScene();
  g->DrawBitmap(TRectF{5.5f, 0, 25.5f, 20}, &small, {.Stretch = true});
  g->EndScene();
  const QImage& image = *g->Bitmap();
  EXPECT_EQ(RedSpan(image, 10), std::make_pair(6, 24));
  EXPECT_NEAR(qAlpha(image.pixel(5, 10)), 128, 40);
  EXPECT_NEAR(qAlpha(image.pixel(25, 10)), 128, 40);
}

TEST_F(SvgPictureInApi, AnSvgImageInsideAPictureLandsOnItsElement) {
  // As large as the image's box or larger, so that it is fitted into the box (a smaller one keeps its size).
  const std::string inner = Svg("0 0 100 100", R"(<rect width="100" height="100" fill="red"/>)");
  std::istringstream innerBytes(inner);
  const std::string outer =
      Svg("0 0 10 10", R"(<image x="5" y="5" width="5" height="5" xlink:href="data:image/svg+xml;base64,)" +
                           ROziVerav::SaveStreamToBase64(innerBytes) + R"("/>)");
  TVgBitmap picture;
  Load(picture, outer);
  ASSERT_TRUE(picture.HasSVG());

  auto expectQuarter = [](const QImage& image) {
    for (int y : {50, 75, 99}) EXPECT_EQ(RedSpan(image, y), std::make_pair(50, 99)) << y;
    for (int y : {5, 9, 49}) EXPECT_EQ(RedSpan(image, y), std::make_pair(-1, -1)) << y;
  };
  {
    SCOPED_TRACE("drawn natively");
    auto g = TVgGraphics::CreateBitmapCanvas(100, 100, true);
    g->BeginScene();
    g->DrawBitmap(TRectF{0, 0, 100, 100}, &picture, {.Stretch = true});
    g->EndScene();
    expectQuarter(*g->Bitmap());
  }
  {
    SCOPED_TRACE("generated");
    auto bitmap = picture.SVG()->GenerateBitmap(100, 100);
    ASSERT_NE(bitmap, nullptr);
    auto g = TVgGraphics::CreateBitmapCanvas(100, 100);
    g->BeginScene();
    g->DrawBitmap(0, 0, bitmap.get());
    g->EndScene();
    expectQuarter(*g->Bitmap());
  }
}

}  // namespace svg_picture_in_api_test
}  // namespace tidewell
