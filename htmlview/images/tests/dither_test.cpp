// Colour reduction for palette screens: palettes, the cube lookup, nearest colour, Floyd-Steinberg, the
// octree quantizer and the row access errors.

#include <gtest/gtest.h>

#include "htmlview/images/dither.h"

namespace tidewell::htmlview::test {
namespace {

TDibBitmap Gradient(int w, int h) {
  ThtPixmap p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.SetPixel(x, y, Rgb(static_cast<uint8_t>(x * 255 / (w - 1)), static_cast<uint8_t>(y * 255 / (h - 1)), 90));
  return DibFromPixmap(p);
}

TEST(Dither, ReducedForEightAndFourBitScreens) {
  const TDibBitmap src = Gradient(64, 32);
  std::unique_ptr<TDibBitmap> eight = ReduceBitmapForScreen(src, 8);
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(eight->PixelFormat, pf8bit);
  EXPECT_EQ(eight->Palette, MakeSharedPalette());
  EXPECT_EQ(eight->Palette.size(), 256u);
  EXPECT_EQ(eight->Palette[245], (TPaletteEntry{255, 255, 254, 0}));
  EXPECT_EQ(eight->Palette[10], (TPaletteEntry{55, 55, 55, 0}));
  EXPECT_EQ(eight->Palette[224], (TPaletteEntry{235, 255, 255, 0}));
  std::unique_ptr<TDibBitmap> four = ReduceBitmapForScreen(src, 4);
  EXPECT_EQ(four->PixelFormat, pf8bit);
  EXPECT_EQ(four->Palette, DefaultPalette());
  // Error diffusion keeps the average colour of an area close to the original's.
  for (const TDibBitmap* r : {eight.get(), four.get()}) {
    int64_t sum[3] = {}, orig[3] = {};
    for (int y = 0; y < src.Height; ++y)
      for (int x = 0; x < src.Width; ++x) {
        const uint32_t a = r->ColorAt(x, y), b = src.ColorAt(x, y);
        for (int c = 0; c < 3; ++c) {
          sum[c] += (a >> (16 - 8 * c)) & 0xFF;
          orig[c] += (b >> (16 - 8 * c)) & 0xFF;
        }
      }
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(sum[c] / (64 * 32), orig[c] / (64 * 32), r == four.get() ? 12 : 4) << c;
  }
  // Device-format pictures are copied; empty ones give none.
  TDibBitmap device = src;
  device.SetPixelFormat(pfDevice);
  std::unique_ptr<TDibBitmap> copy = ReduceBitmapForScreen(device, 8);
  EXPECT_EQ(copy->PixelFormat, pfDevice);
  EXPECT_EQ(copy->Bits, device.Bits);
  EXPECT_EQ(ReduceBitmapForScreen(TDibBitmap(), 8), nullptr);
}

TEST(Dither, MaskSurvivesTheReduction) {
  ThtPixmap p(5, 4, Rgb(10, 200, 30));
  ThtMask m(5, 4, 0);
  m.Bits[3] = m.Bits[7] = 1;
  p.SetWithTransparentMask(true);
  p.SetBitmapMask(&m);
  std::unique_ptr<TDibBitmap> r = ReduceBitmapForScreen(DibFromPixmap(p), 8);
  ASSERT_NE(r->Mask, nullptr);
  EXPECT_EQ(*r->Mask, m);
  const ThtPixmap back = PixmapFromDib(*r);
  ASSERT_NE(back.BitmapMask(), nullptr);
  EXPECT_EQ(*back.BitmapMask(), m);
}

TEST(Dither, CubeLookup) {
  TNetscapeColorLookup cube;
  uint8_t r, g, b;
  EXPECT_EQ(cube.Lookup(255, 255, 255, r, g, b), 215);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(cube.Lookup(47, 0, 0, r, g, b), 0);
  EXPECT_EQ(cube.Lookup(48, 0, 0, r, g, b), 36);
  EXPECT_EQ(r, 51);
  const TPalette p = MakeNetscapePalette();
  ASSERT_EQ(p.size(), 216u);
  EXPECT_EQ(p[36 + 6 * 2 + 5], (TPaletteEntry{51, 102, 255, 0}));
}

TEST(Dither, NearestColourRemembersTheFirstAnswerOfACell) {
  TFastColorLookup look(DefaultPalette());
  uint8_t r, g, b;
  EXPECT_EQ(look.Lookup(250, 2, 3, r, g, b), 13);  // red
  EXPECT_EQ(look.Lookup(0, 0, 0, r, g, b), 0);
  EXPECT_EQ(look.Lookup(190, 190, 190, r, g, b), 7);
  // Same cell (5 bits a channel): the same entry, whatever is nearer for this colour.
  EXPECT_EQ(look.Lookup(255, 7, 7, r, g, b), 13);
}

TEST(Dither, UniformExactAreaGivesOneIndexEverywhere) {
  ThtPixmap p(17, 9, Rgb(165, 205, 55));  // a cube colour of the shared palette
  for (int mode : {dmNearest, dmFloydSteinberg}) {
    std::unique_ptr<TDibBitmap> r = MakeReducedBitmap(DibFromPixmap(p), rmShared, mode);
    const int first = r->Row(0)[0];
    EXPECT_EQ(r->Palette[static_cast<size_t>(first)], (TPaletteEntry{165, 205, 55, 0}));
    for (int y = 0; y < r->Height; ++y)
      for (int x = 0; x < r->Width; ++x) ASSERT_EQ(r->Row(y)[x], first) << x << "," << y;
  }
}

TEST(Dither, ScanLineOutOfRange) {
  TDibBitmap b = Gradient(4, 3);
  TDIBWriter w(b, pf8bit);
  EXPECT_NE(w.GetScanline(2), nullptr);
  try {
    w.GetScanline(3);
    FAIL() << "row = height accepted";
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_STREQ(e.what(), "Scan line index out of range");
  }
  EXPECT_THROW(w.GetScanline(-1), EInvalidGraphicOperation);
  EXPECT_THROW(TDIBReader(b, pf16bit), EInvalidGraphic);
}

TEST(Dither, OptimizedPaletteWithSystemColours) {
  TDibBitmap b = Gradient(40, 40);
  const TPalette p = MakeOptimizedPalette(b, 256, 8, true);
  ASSERT_EQ(p.size(), 256u);
  const TPalette& d = DefaultPalette();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(p[static_cast<size_t>(i)], d[static_cast<size_t>(i)]);
    EXPECT_EQ(p[static_cast<size_t>(246 + i)], d[static_cast<size_t>(10 + i)]);
  }
  // Few colours: the quantizer keeps them exactly.
  ThtPixmap two(4, 4, Rgb(10, 20, 30));
  two.SetPixel(1, 1, Rgb(200, 100, 50));
  TDibBitmap small = DibFromPixmap(two);
  const TPalette q = MakeOptimizedPalette(small, 4, 8, false);
  ASSERT_EQ(q.size(), 4u);
  EXPECT_NE(std::find(q.begin(), q.end(), TPaletteEntry{10, 20, 30, 0}), q.end());
  EXPECT_NE(std::find(q.begin(), q.end(), TPaletteEntry{200, 100, 50, 0}), q.end());
  std::unique_ptr<TDibBitmap> r = MakeReducedBitmap(b, rmOptimized, dmFloydSteinberg);
  EXPECT_EQ(r->Palette.size(), 256u);
}

}  // namespace
}  // namespace tidewell::htmlview::test
