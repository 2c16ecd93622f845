// What the brush forms paint and what a pen's outline covers, read from the pixels and from the path queries a
// caller has: texture brushes in each wrap mode, every creating form of the linear gradient, and a pen whose
// custom cap must be part of the area it is said to cover. Expected colours are worked out by hand from the
// geometry (the gradients: a linear function over the rectangle), not taken from the layer.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ios>
#include <memory>
#include <utility>
#include <vector>

#include "graphics/gdiplus/dynamic_gdiplus.h"
#include "graphics/gdiplus/tests/bitmap_canvas.h"
#include "graphics/gdiplus/tests/bound_layer.h"

namespace tidewell::gdiplus {
namespace {

using BrushForms = test::BoundLayer;

// Pixel (x, y) of a 3 x 2 picture: red 20 x, green 40 y, opaque.
ARGB PictureTexel(int x, int y) { return 0xFF000000u | (ARGB(x * 20) << 16) | (ARGB(y * 40) << 8); }

// A texture brush paints its picture as its wrap mode says: tiled, mirrored, or once (clamp: nothing beyond it),
// whichever way the brush was made.
TEST_F(BrushForms, TextureWrapModesPaintAsTheySay) {
  TGPBitmap img(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) ASSERT_EQ(img.SetPixel(x, y, PictureTexel(x, y)), Ok);
  // The picture's pixel that canvas pixel (x, y) shows; -1: none (the white stays).
  auto from = [](WrapMode m, int x, int y) -> std::pair<int, int> {
    const int tx = x / 3, ty = y / 2;
    int sx = x % 3, sy = y % 2;
    if (m == WrapModeClamp) return tx == 0 && ty == 0 ? std::pair{sx, sy} : std::pair{-1, -1};
    if ((m == WrapModeTileFlipX || m == WrapModeTileFlipXY) && tx % 2) sx = 2 - sx;
    if ((m == WrapModeTileFlipY || m == WrapModeTileFlipXY) && ty % 2) sy = 1 - sy;
    return {sx, sy};
  };
  struct Form {
    const char* name;
    std::function<std::unique_ptr<TGPTextureBrush>(WrapMode)> make;
  };
  const Form forms[] = {
      {"image, mode", [&](WrapMode m) { return std::make_unique<TGPTextureBrush>(&img, m); }},
      {"image, mode, part",
       [&](WrapMode m) { return std::make_unique<TGPTextureBrush>(&img, m, TGPRectF{0, 0, 3, 2}); }},
      {"image, part, attributes",
       [&](WrapMode m) {
         TGPImageAttributes a;
         EXPECT_EQ(a.SetWrapMode(m), Ok);
         return std::make_unique<TGPTextureBrush>(&img, TGPRect{0, 0, 3, 2}, &a);
       }},
  };
  for (const Form& f : forms) {
    for (WrapMode m : {WrapModeTile, WrapModeTileFlipX, WrapModeTileFlipY, WrapModeTileFlipXY, WrapModeClamp}) {
      SCOPED_TRACE(testing::Message() << f.name << ", mode " << m);
      auto brush = f.make(m);
      ASSERT_EQ(brush->GetLastStatus(), Ok);
      EXPECT_EQ(brush->GetWrapMode(), m);
      test::BitmapCanvas c(9, 6);
      ASSERT_EQ(c.g.FillRectangle(brush.get(), 0.0f, 0.0f, 9.0f, 6.0f), Ok);
      int wrong = 0;
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
          const auto [sx, sy] = from(m, x, y);
          const ARGB want = sx < 0 ? 0xFFFFFFFFu : PictureTexel(sx, sy);
          if (c.At(x, y) != want && ++wrong <= 3) ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex
                                                                << c.At(x, y) << ", want " << want;
        }
      EXPECT_EQ(wrong, 0) << "pixels wrong of 54";
    }
  }
  // Attributes whose wrap mode was never set leave the brush tiling, as any texture brush (the tiles themselves:
  // ImagesSet.TextureBrushPaintsThePartTheAttributesAdjusted).
  TGPImageAttributes fresh;
  TGPTextureBrush tiled(&img, TGPRect{0, 0, 3, 2}, &fresh);
  EXPECT_EQ(tiled.GetWrapMode(), WrapModeTile);
  // A clamped picture moved and scaled by the brush's transform paints its one copy where the transform puts it,
  // and a pen with that brush paints only there too.
  TGPTextureBrush clamped(&img, WrapModeClamp);
  ASSERT_EQ(clamped.ScaleTransform(2, 2), Ok);
  ASSERT_EQ(clamped.TranslateTransform(4, 2, MatrixOrderAppend), Ok);  // the picture covers x 4..10, y 2..6
  test::BitmapCanvas c(16, 10);
  ASSERT_EQ(c.g.SetInterpolationMode(InterpolationMode::NearestNeighbor), Ok);  // whole texels, no blending
  ASSERT_EQ(c.g.FillRectangle(&clamped, 0.0f, 0.0f, 16.0f, 10.0f), Ok);
  EXPECT_EQ(c.At(4, 2), PictureTexel(0, 0));
  EXPECT_EQ(c.At(9, 5), PictureTexel(2, 1));
  for (auto [x, y] : {std::pair{3, 3}, {10, 3}, {5, 1}, {5, 6}, {0, 0}, {15, 9}})
    EXPECT_EQ(c.At(x, y), 0xFFFFFFFFu) << "outside the picture at " << x << "," << y;
  TGPPen pen(&clamped, 2);
  test::BitmapCanvas line(16, 10);
  ASSERT_EQ(line.g.SetInterpolationMode(InterpolationMode::NearestNeighbor), Ok);
  ASSERT_EQ(line.g.DrawLine(&pen, TGPPointF{0, 4}, TGPPointF{16, 4}), Ok);
  EXPECT_EQ(line.At(5, 4), PictureTexel(0, 1));
  EXPECT_EQ(line.At(1, 4), 0xFFFFFFFFu);
  EXPECT_EQ(line.At(13, 4), 0xFFFFFFFFu);
}

// Widen gives the outline of all the pen paints, a custom end cap included; the bounds under the pen and the
// outline hit test cover the same.
TEST_F(BrushForms, WidenKeepsTheCustomEndCap) {
  TGPGraphicsPath box;  // 4 pen widths across, 4 beyond the end
  ASSERT_EQ(box.AddRectangle(TGPRectF{-2, 0, 4, 4}), Ok);
  TGPCustomLineCap cap(&box, nullptr);
  const TGPPointF from{10, 15}, to{40, 15};
  // The cap reaches x 40..48 and y 11..19; the line runs on y 14..16.
  const std::pair<int, int> inside[] = {{44, 15}, {44, 12}, {47, 18}, {21, 15}};
  const std::pair<int, int> outside[] = {{52, 15}, {44, 9}, {25, 18}};
  // A base inset shortens the line under the cap (its outline is built apart from Qt's stroker); the cap stays
  // on the end point.
  TGPCustomLineCap insetCap(&box, nullptr, LineCap::Flat, 1);
  struct Case {
    const char* name;
    TGPCustomLineCap* cap;
    bool dashed;
  };
  for (const Case& k : {Case{"solid", &cap, false}, Case{"inset", &insetCap, false}, Case{"dashed", &cap, true}}) {
    SCOPED_TRACE(k.name);
    TGPPen pen(0xFF000000, 2);
    ASSERT_EQ(pen.SetCustomEndCap(k.cap), Ok);
    if (k.dashed) {
      const Single dashes[] = {3, 1};  // 6 on, 2 off: the line ends in a dash
      ASSERT_EQ(pen.SetDashPattern(dashes, 2), Ok);
      ASSERT_EQ(pen.SetDashCap(DashCap::Flat), Ok);
    }
    test::BitmapCanvas c(60, 30);
    ASSERT_EQ(c.g.DrawLine(&pen, from, to), Ok);
    for (auto [x, y] : inside) ASSERT_TRUE(c.Black(x, y)) << "drawn at " << x << "," << y;
    for (auto [x, y] : outside) ASSERT_FALSE(c.Black(x, y)) << "drawn at " << x << "," << y;

    TGPGraphicsPath line;
    ASSERT_EQ(line.AddLine(from, to), Ok);
    for (auto [x, y] : inside) EXPECT_TRUE(line.IsOutlineVisible(x, y, &pen)) << "outline at " << x << "," << y;
    for (auto [x, y] : outside) EXPECT_FALSE(line.IsOutlineVisible(x, y, &pen)) << "outline at " << x << "," << y;
    TGPRectF b{};
    ASSERT_EQ(line.GetBounds(b, nullptr, &pen), Ok);
    EXPECT_NEAR(b.X + b.Width, 48, 0.05) << "bounds under the pen";
    EXPECT_NEAR(b.Y, 11, 0.05) << "bounds under the pen";
    EXPECT_NEAR(b.Height, 8, 0.05) << "bounds under the pen";

    ASSERT_EQ(line.Widen(&pen), Ok);
    for (auto [x, y] : inside) EXPECT_TRUE(line.IsVisible(x, y)) << "widened at " << x << "," << y;
    for (auto [x, y] : outside) EXPECT_FALSE(line.IsVisible(x, y)) << "widened at " << x << "," << y;
    ASSERT_EQ(line.GetBounds(b), Ok);
    EXPECT_NEAR(b.X, 10, 0.05) << "widened";
    EXPECT_NEAR(b.X + b.Width, 48, 0.05) << "widened";
    EXPECT_NEAR(b.Height, 8, 0.05) << "widened";
  }
  // A cap drawn by stroking its shape: the box's edges, a pen width wide, hollow inside.
  TGPCustomLineCap ring(nullptr, &box);
  TGPPen pen(0xFF000000, 2);
  ASSERT_EQ(pen.SetCustomEndCap(&ring), Ok);
  test::BitmapCanvas c(60, 30);
  ASSERT_EQ(c.g.DrawLine(&pen, from, to), Ok);
  ASSERT_TRUE(c.Black(48, 15));
  ASSERT_TRUE(c.Black(44, 19));
  ASSERT_FALSE(c.Black(44, 15));
  TGPGraphicsPath line;
  ASSERT_EQ(line.AddLine(from, to), Ok);
  EXPECT_TRUE(line.IsOutlineVisible(48, 15, &pen));
  EXPECT_FALSE(line.IsOutlineVisible(44, 15, &pen));
  TGPRectF b{};
  ASSERT_EQ(line.GetBounds(b, nullptr, &pen), Ok);
  EXPECT_NEAR(b.X + b.Width, 49, 0.05);
  ASSERT_EQ(line.Widen(&pen), Ok);
  EXPECT_TRUE(line.IsVisible(48, 15));
  EXPECT_TRUE(line.IsVisible(44, 19));
  EXPECT_FALSE(line.IsVisible(44, 15));
  EXPECT_TRUE(line.IsVisible(21, 15));
}

// Every creating form of the linear gradient, black to white over 200 x 100, read at 15 pixel centres: t runs
// linearly across the rectangle along the direction the form gives (a scalable angle is taken on the unit square
// and stretched onto the rectangle), grey = 255 t.
TEST_F(BrushForms, LinearGradientCreatingForms) {
  struct Case {
    const char* name;
    std::function<TGPLinearGradientBrush*()> make;
    std::vector<int> grey;  // rows y = 10, 50, 90; columns x = 10, 60, 100, 150, 190
  };
  const ARGB k = 0xFF000000, w = 0xFFFFFFFF;
  const TGPRectF r{0, 0, 200, 100};
  const TGPRect ri{0, 0, 200, 100};
  const std::vector<Case> cases = {
      {"horizontal", [&] { return new TGPLinearGradientBrush(r, k, w, LinearGradientModeHorizontal); },
       {13, 76, 128, 191, 242, 13, 76, 128, 191, 242, 13, 76, 128, 191, 242}},
      {"vertical", [&] { return new TGPLinearGradientBrush(r, k, w, LinearGradientModeVertical); },
       {26, 26, 26, 26, 26, 128, 128, 128, 128, 128, 230, 230, 230, 230, 230}},
      {"forward", [&] { return new TGPLinearGradientBrush(r, k, w, LinearGradientModeForwardDiagonal); },
       {19, 51, 76, 108, 134, 70, 102, 128, 159, 185, 121, 153, 178, 210, 236}},
      {"backward", [&] { return new TGPLinearGradientBrush(r, k, w, LinearGradientModeBackwardDiagonal); },
       {134, 102, 76, 45, 19, 185, 153, 128, 96, 70, 236, 204, 179, 147, 121}},
      {"backward, integer", [&] { return new TGPLinearGradientBrush(ri, k, w, LinearGradientModeBackwardDiagonal); },
       {134, 102, 76, 45, 19, 185, 153, 128, 96, 70, 236, 204, 179, 147, 121}},
      {"angle 30", [&] { return new TGPLinearGradientBrush(r, k, w, 30.0f, false); },
       {16, 65, 105, 154, 194, 38, 88, 128, 177, 217, 61, 111, 150, 200, 239}},
      {"angle 30 scalable", [&] { return new TGPLinearGradientBrush(r, k, w, 30.0f, true); },
       {17, 58, 90, 131, 163, 55, 95, 128, 168, 200, 92, 133, 165, 205, 238}},
      {"angle 120", [&] { return new TGPLinearGradientBrush(r, k, w, 120.0f, false); },
       {142, 107, 80, 46, 19, 189, 155, 128, 93, 66, 236, 202, 175, 141, 113}},
      {"points, tiled beyond", [&] { return new TGPLinearGradientBrush(TGPPointF{20, 10}, TGPPointF{120, 60}, k, w); },
       {235, 82, 163, 10, 92, 20, 122, 204, 51, 133, 61, 163, 245, 92, 173}},
  };
  const int xs[] = {10, 60, 100, 150, 190}, ys[] = {10, 50, 90};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TGPLinearGradientBrush> brush(c.make());
    ASSERT_EQ(brush->GetLastStatus(), Ok);
    EXPECT_EQ(brush->GetWrapMode(), WrapModeTile);
    test::BitmapCanvas cv(200, 100);
    ASSERT_EQ(cv.g.FillRectangle(brush.get(), 0.0f, 0.0f, 200.0f, 100.0f), Ok);
    int i = 0;
    for (int y : ys)
      for (int x : xs) EXPECT_NEAR(cv.Grey(x, y), c.grey[i++], 3) << x << "," << y;
  }
}

}  // namespace
// A path added to itself takes one copy of what it held, joined to its last figure or not.
TEST_F(BrushForms, AddPathOfItselfAppendsOneCopy) {
  TGPGraphicsPath a;
  ASSERT_EQ(a.AddLine(0.0f, 0.0f, 10.0f, 0.0f), Ok);
  ASSERT_EQ(a.AddPath(&a, false), Ok);
  ASSERT_EQ(a.GetPointCount(), 4);
  std::uint8_t t[4]{};
  ASSERT_EQ(a.GetPathTypes(t, 4), Ok);
  EXPECT_EQ(t[2], 0) << "the copy starts a figure of its own";
  ASSERT_EQ(a.AddPath(&a, true), Ok);
  EXPECT_EQ(a.GetPointCount(), 8);
}

}  // namespace tidewell::gdiplus
