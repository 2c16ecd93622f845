// Colour reduction for palette screens: palettes, the cube lookup, nearest colour, Floyd-Steinberg, the
// octree quantizer and the row access errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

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
  // Made with a palette, which it does not read.
  TNetscapeColorLookup fromPalette(DefaultPalette());
  EXPECT_EQ(fromPalette.Colors(), 216);
  EXPECT_EQ(fromPalette.Lookup(48, 0, 0, r, g, b), 36);
  EXPECT_EQ(p[36 + 6 * 2 + 5], (TPaletteEntry{51, 102, 255, 0}));
}

TEST(Dither, NearestColourRemembersTheFirstAnswerOfACell) {
  // Black and a dark red 20 apart: red 8 to 15 share one cell (5 bits a channel), whose nearest entry
  // depends on which colour of the cell is asked first.
  const TPalette palette = {{0, 0, 0, 0}, {20, 0, 0, 0}, {21, 1, 1, 0}};
  uint8_t r, g, b;
  {
    TFastColorLookup look(palette);
    EXPECT_EQ(look.Lookup(8, 0, 0, r, g, b), 0) << "8 is nearer black";
    EXPECT_EQ(look.Lookup(15, 0, 0, r, g, b), 0) << "15 is nearer the red, but the cell remembers black";
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0, 0, 0})) << "the colour comes with the index";
  }
  {
    TFastColorLookup look(palette);
    EXPECT_EQ(look.Lookup(15, 0, 0, r, g, b), 1) << "asked first, 15 finds the red";
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{20, 0, 0}));
    EXPECT_EQ(look.Lookup(8, 0, 0, r, g, b), 1) << "8 in the same cell now gets the red too";
  }
  {
    // An entry's own cell belongs to the first entry in it, even for another entry's exact colour.
    TFastColorLookup look(palette);
    EXPECT_EQ(look.Lookup(21, 1, 1, r, g, b), 1) << "the cell of (20, 0, 0) and (21, 1, 1) is the first one's";
    // Equally far from two entries: the earlier one.
    EXPECT_EQ(look.Lookup(10, 0, 0, r, g, b), 0) << "a tie goes to the earlier entry";
  }
  // The default palette: every cell of pure red goes to its red entry.
  TFastColorLookup look(DefaultPalette());
  EXPECT_EQ(look.Lookup(250, 2, 3, r, g, b), 13);
  EXPECT_EQ(look.Lookup(0, 0, 0, r, g, b), 0);
  EXPECT_EQ(look.Lookup(190, 190, 190, r, g, b), 7);
}

// A lookup that answers every colour exactly (no error) but one marked colour, which it answers with
// (0, 255, blue): an error of +160 in red and -155 in green at one pixel only. It records what it is asked.
class MarkedLookup : public TColorLookup {
 public:
  MarkedLookup() { FColors = 256; }
  int Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) override {
    Asked.push_back({red, green, blue});
    r = red;
    g = green;
    b = blue;
    if (red == 160 && green == 100) {
      r = 0;
      g = 255;
    }
    return red;
  }
  std::vector<std::array<int, 3>> Asked;
};

TEST(Dither, FloydSteinbergSpreadsSevenThreeFiveAndOneSixteenthsInSerpentineOrder) {
  // Three rows of three pixels (0, 128, 128); the middle pixel of the top row is the marked colour.
  const int w = 3;
  MarkedLookup look;
  TFloydSteinbergEngine engine(w, look);
  std::vector<int> columns;
  for (int y = 0; y < 3; ++y) {
    for (int c = engine.Column(); c >= 0 && c < w; c = engine.Column()) {
      columns.push_back(c);
      const bool marked = y == 0 && c == 1;
      uint8_t r, g, b;
      engine.Dither(marked ? 160 : 0, marked ? 100 : 128, 128, r, g, b);
    }
    engine.NextLine();
  }
  EXPECT_EQ(columns, (std::vector<int>{0, 1, 2, 2, 1, 0, 0, 1, 2})) << "rows alternate direction";
  ASSERT_EQ(look.Asked.size(), 9u);
  // Errors e = (+160, -155). Each value is the pixel's own plus (share x e + 8) / 16, truncated toward zero.
  const std::array<int, 3> next = {0 + 70, 128 - 67, 128};  // 7/16 to the next pixel of the row
  EXPECT_EQ(look.Asked[2], next) << "7/16 of the error goes to the next pixel in the scan direction";
  // The row below runs right to left: column 2 (below-ahead), 1 (below), 0 (below-behind).
  const std::array<int, 3> belowAhead = {0 + 10, 128 - 9, 128};
  const std::array<int, 3> below = {0 + 50, 128 - 47, 128};
  const std::array<int, 3> belowBehind = {0 + 30, 128 - 28, 128};
  EXPECT_EQ(look.Asked[3], belowAhead) << "1/16 goes below-ahead";
  EXPECT_EQ(look.Asked[4], below) << "5/16 goes straight below";
  EXPECT_EQ(look.Asked[5], belowBehind) << "3/16 goes below-behind (-28, not -29: truncation toward zero)";
  // The row below took it all: the third row is unchanged.
  for (size_t i = 6; i < 9; ++i) EXPECT_EQ(look.Asked[i], (std::array<int, 3>{0, 128, 128})) << i;
}

TEST(Dither, OctreeReducesTheDeepestLevelFirstSoCloseColoursMerge) {
  // Three pixels of one grey, one of a grey 8 lighter (their paths part at level 4) and a far colour (its
  // path parts from theirs at the root). Two colours allowed: the greys merge, the far colour stays exact.
  ThtPixmap p(5, 1);
  for (int x = 0; x < 3; ++x) p.SetPixel(x, 0, Rgb(96, 96, 96));
  p.SetPixel(3, 0, Rgb(104, 104, 104));
  p.SetPixel(4, 0, Rgb(200, 40, 240));
  TDibBitmap b = DibFromPixmap(p);
  {
    TDIBReader reader(b, pf24bit);
    TColorQuantizer q(2, 8);
    EXPECT_TRUE(q.ProcessImage(reader, 5, 1));
    EXPECT_EQ(q.LeafCount(), 2);
    const std::vector<TColorTableEntry> table = q.GetColorTable();
    ASSERT_EQ(table.size(), 2u) << "the root must not be merged while deeper nodes can be";
    auto rgb = [](const TColorTableEntry& e) { return std::array<int, 3>{e.Red, e.Green, e.Blue}; };
    // Depth-first: the greys' branch (child 0 of the root) before the far colour's (child 5).
    EXPECT_EQ(rgb(table[0]), (std::array<int, 3>{98, 98, 98})) << "the merged greys, weighted by pixel count";
    EXPECT_EQ(rgb(table[1]), (std::array<int, 3>{200, 40, 240})) << "the far colour is kept as it is";
  }
  const TPalette palette = MakeOptimizedPalette(b, 2, 8, false);
  EXPECT_EQ(palette, (TPalette{{98, 98, 98, 0}, {200, 40, 240, 0}}));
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

// A picture read in 4 or 1 bits a pixel keeps the colours those formats hold: the 16 standard colours, black and
// white. (White once came back olive in 4 bits: the 20-colour palette's last entries do not fit in 4 bits.)
TEST(Dither, FewerBitsKeepTheColoursTheyCanHold) {
  const uint32_t colours[] = {Rgb(255, 255, 255), Rgb(0, 0, 255), Rgb(0, 255, 255),  Rgb(255, 255, 0),
                              Rgb(128, 0, 0),     Rgb(0, 0, 0),   Rgb(192, 192, 192)};
  ThtPixmap p(7, 2);
  for (int x = 0; x < 7; ++x) {
    p.SetPixel(x, 0, colours[x]);
    p.SetPixel(x, 1, x % 2 ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
  }
  TDibBitmap four = DibFromPixmap(p);
  TDIBReader reader(four, pf4bit);
  EXPECT_EQ(four.Palette.size(), 16u);
  for (int x = 0; x < 7; ++x) EXPECT_EQ(four.ColorAt(x, 0), colours[x] & 0xFFFFFF) << x;
  TDibBitmap one = DibFromPixmap(p);
  TDIBReader oneReader(one, pf1bit);
  for (int x = 0; x < 7; ++x) EXPECT_EQ(one.ColorAt(x, 1), x % 2 ? 0xFFFFFFu : 0u) << x;
  // An 8-bit picture of a 256-colour palette written in 4 bits indexes the first 16 of them only.
  TDibBitmap eight(4, 1, pf8bit);
  eight.Palette = MakeSharedPalette();
  for (int x = 0; x < 4; ++x) eight.Row(0)[x] = static_cast<uint8_t>(x * 60);
  TDIBReader eightReader(eight, pf4bit);
  ASSERT_EQ(eight.Palette.size(), 16u);
  for (int x = 0; x < 4; ++x) {
    const uint8_t* row = eight.Row(0);
    const int index = x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    EXPECT_LT(index, 16);
    EXPECT_EQ(eight.ColorAt(x, 0), (uint32_t{eight.Palette[static_cast<size_t>(index)].Red} << 16) |
                                       (uint32_t{eight.Palette[static_cast<size_t>(index)].Green} << 8) |
                                       eight.Palette[static_cast<size_t>(index)].Blue);
  }
}

// The row access errors are GIFExceptions (invalid-graphic errors) with their texts; an unknown reduction or
// dither mode leaves the result blank in 8 bits, without error.
TEST(Dither, ErrorsAndUnknownModes) {
  TDibBitmap b = Gradient(4, 3);
  const std::pair<std::function<void()>, const char*> errors[] = {
      {[&] { TDIBReader r(b, pf16bit); }, "Invalid pixel format"},
      {[&] { TDIBWriter w(b, pfCustom); }, "Invalid pixel format"},
      {[] {
         TDibBitmap empty;
         TDIBReader r(empty, pf24bit);
       },
       "Bitmap image is not valid"},
      {[] {
         TDibBitmap empty;
         TDIBWriter w(empty, pf8bit);
         w.GetScanline(0);
       },
       "Bitmap image is not valid"},
  };
  for (const auto& [call, text] : errors) {
    try {
      call();
      ADD_FAILURE() << text << ": nothing raised";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), text);
    }
  }
  for (auto [mode, dither] : {std::pair{7, int{dmFloydSteinberg}}, std::pair{int{rmShared}, 5}}) {
    std::unique_ptr<TDibBitmap> r = MakeReducedBitmap(b, mode, dither);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->PixelFormat, pf8bit);
    EXPECT_EQ((std::array<int, 2>{r->Width, r->Height}), (std::array<int, 2>{4, 3}));
    EXPECT_TRUE(std::all_of(r->Bits.begin(), r->Bits.end(), [](uint8_t v) { return v == 0; })) << mode << dither;
  }
  // No reduction: a 24-bit copy without the mask.
  TDibBitmap masked = b;
  masked.Mask = std::make_unique<ThtMask>(4, 3, 0);
  std::unique_ptr<TDibBitmap> copy = MakeReducedBitmap(masked, rmNone, dmNearest);
  EXPECT_EQ(copy->PixelFormat, pf24bit);
  EXPECT_EQ(copy->Bits, b.Bits);
  EXPECT_EQ(copy->Mask, nullptr);
}

}  // namespace
}  // namespace tidewell::htmlview::test
