// The fill's pictures are GDI+ pictures once the Qt library starts: a PNG given to a fill is drawn by it, and
// travels with the fill's INI section.

#include <gtest/gtest.h>

#include <QImage>
#include <sstream>

#include "graphics/fill/ui/gdip_fill_paint.h"
#include "graphics/pictures/ui/tests/picture_ui_fixture.h"

namespace tidewell {
namespace fill_picture_test {
namespace {

using namespace static_gdiplus;
using tidewell::test::PictureUiTest;

class FillPicture : public PictureUiTest {};

TEST_F(FillPicture, APngGivenToAFillIsDrawnByIt) {
  std::unique_ptr<IGDIPFillPicture> picture = NewGDIPFillPicture();
  ASSERT_TRUE(picture);
  EXPECT_TRUE(picture->Empty());
  std::istringstream in(tidewell::test::SolidPng(20, 10, QColor(0, 0, 255)));
  picture->LoadPictureFromStream(in);
  ASSERT_FALSE(picture->Empty());
  EXPECT_EQ(picture->PixelWidth(), 20);
  EXPECT_EQ(picture->PixelHeight(), 10);

  NewCanvas(110, 50);
  TGDIPFill fill;
  fill.SetColor(0xFFFFFF);
  fill.SetColorTo(clNone);
  fill.SetPicture(*picture);
  fill.SetPicturePosition(ppTopLeft);
  fill.SetPictureLeft(2);
  fill.SetPictureTop(3);
  fill.Fill(g_.get(), TGPRectF{0, 0, 100, 40});
  const ARGB inside = Pixel(12, 8);
  EXPECT_EQ(GetBlue(inside), 255);
  EXPECT_LT(GetRed(inside), 10) << "the picture's blue where it was placed";
  const ARGB outside = Pixel(60, 30);
  EXPECT_GT(GetRed(outside), 200) << "the fill's white elsewhere";

  // A change of the fill's picture is reported.
  int changes = 0;
  fill.Picture().SetOnPictureChange([&] { ++changes; });
  std::istringstream again(tidewell::test::SolidPng(4, 4, QColor(255, 0, 0)));
  fill.Picture().LoadPictureFromStream(again);
  EXPECT_GE(changes, 1);
  EXPECT_EQ(fill.Picture().PixelWidth(), 4);
}

}  // namespace
}  // namespace fill_picture_test
}  // namespace tidewell
