// The context wrapper set's images, bitmaps, cached bitmaps and image attributes: one status table per class,
// the attributes judged by the pixels they draw, frames and properties of real files, and JPEG quality judged
// by Pillow.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/gdiplus/dynamic_gdiplus.h"
#include "graphics/gdiplus/flat_internal.h"
#include "graphics/gdiplus/tests/bound_layer.h"
#include "graphics/gdiplus/tests/status_table.h"
#include "platform/resources.h"
#include "testsupport/build_paths.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell::gdiplus {
namespace dynamic_images_test {
namespace {

using ImagesSet = test::BoundLayer;

// Colours are 0xAARRGGBB words, and these six are fully opaque. kGray has 0x80 in its three colour
// channels, just above half, which the threshold, gamma and plate cases below count on.
constexpr ARGB kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
               kBlack = 0xFF000000, kGray = 0xFF808080;

// Builds the full path of a file in the test data directory. Nothing checks here that the file
// exists; a missing one shows up as a failed status where the image is loaded.
std::string Data(const char* name) {
  return (tidewell::test::TestDataDir() / name).string();
}

// Reaches the handles, for the few states no operation reads back.
struct Attributes : TGPImageAttributes {
  // Dereferences the handle without a check, so call it only on an object whose construction
  // succeeded, as the status table test asserts first.
  const GpImageAttributes& Native() const { return *nativeImageAttr; }
};

// A bitmap on `pixels` (ARGB, row by row) through the caller's-pixels constructor, keeping them as long as it
// lives (the bitmap works on the caller's buffer).
struct HeldPixels {
  // Sits in a base class of its own so that it is initialised before the bitmap base and destroyed
  // after it. As an ordinary member of BitmapOnPixels it would still be unconstructed when the
  // bitmap's constructor is handed its address.
  std::vector<ARGB> pixels;
};
// The order of the two bases matters: HeldPixels must come first, because bases are built in the
// order they are listed and the bitmap takes pixels.data() while it is being built.
struct BitmapOnPixels : HeldPixels, TGPBitmap {
  // Rows follow one another without padding, so the stride is w * 4 bytes. The vector must hold at
  // least w * h entries, because only its address reaches the bitmap and its size does not.
  BitmapOnPixels(int w, int h, std::vector<ARGB> px)
      : HeldPixels{std::move(px)},
        TGPBitmap(w, h, w * 4, PixelFormats::ARGB32, reinterpret_cast<std::uint8_t*>(pixels.data())) {}
};
// Makes a bitmap with exactly known pixels and checks its status. A failure is recorded with
// EXPECT and the object is still returned, so the caller need not test for null but may go on with
// a bitmap in a failed state.
std::unique_ptr<BitmapOnPixels> BitmapOf(int w, int h, std::vector<ARGB> pixels) {
  // The vector is moved on into the object, so the buffer the bitmap works on belongs to the
  // bitmap itself and not to the caller of this helper.
  auto b = std::make_unique<BitmapOnPixels>(w, h, std::move(pixels));
  EXPECT_EQ(b->GetLastStatus(), Ok);
  return b;
}

using tidewell::test::PixelRow;

// The source's part (sx, 0, w, 1) drawn 1:1 with the attributes onto a white strip w pixels wide.
std::vector<ARGB> DrawnStrip(TGPBitmap& source, TGPImageAttributes* attributes, int sx, int w) {
  // The target is declared before its graphics, so the graphics is destroyed first and never
  // outlives the bitmap it draws on.
  TGPBitmap target(w, 1);
  TGPGraphics g(&target);
  // An opaque white ground makes transparency measurable: a fully transparent source pixel reads
  // back as white, and a half-transparent one as its blend with white.
  EXPECT_EQ(g.Clear(kWhite), Ok);
  // Source and destination have the same width, so one source pixel lands on one target pixel. The
  // part may start left of the image or run past its right edge: sx = -3 and w = 9 on a 3-pixel
  // image asks for one image width on either side, which is how the wrap modes are tested.
  EXPECT_EQ(g.DrawImage(&source, TGPRectF{0, 0, Single(w), 1}, Single(sx), 0, Single(w), 1, UnitPixel, attributes),
            Ok);
  // The row comes back as w colours from left to right, in the order the expected lists below are
  // written.
  return PixelRow(target);
}

::testing::AssertionResult SameColours(const std::vector<ARGB>& got, const std::vector<ARGB>& want) {
  // The sizes are compared first because the loop indexes `want` by the length of `got`; lists of
  // different lengths would otherwise be read past the end.
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes " << got.size() << " " << want.size();
  // The shifts 0, 8, 16 and 24 take blue, green, red and alpha apart, and each may differ by 1 to
  // allow for rounding. So 0x7F matches 0x80 but not 0x81. The casts to int come before the
  // subtraction, since an unsigned difference below zero would wrap to a huge number.
  for (std::size_t i = 0; i < got.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(int((got[i] >> shift) & 0xFF) - int((want[i] >> shift) & 0xFF)) > 1)
        return ::testing::AssertionFailure() << "pixel " << i << ": " << std::hex << got[i] << " wanted " << want[i];
  // Returning an assertion result instead of a bool lets EXPECT_TRUE print the first differing
  // pixel with both colours in hex.
  return ::testing::AssertionSuccess();
}

// One long-valued encoder parameter, its value inside.
struct OneParameter {
  // The list holds a pointer to `value` in the same object, so the object has to stay alive and in
  // place while an encoder reads the list. A copy's list would still point at the value of the
  // object it was copied from.
  EncoderParameters list;
  // Stored as 32 bits whatever type the parameter claims. A test can therefore label it as a short
  // without the pointer leading to too little memory.
  std::uint32_t value = 0;
  // The type can be overridden so that a test can offer a parameter of the right GUID and value
  // but the wrong type. The 1 in the entry is the number of values.
  OneParameter(const GUID& guid, std::uint32_t v, std::uint32_t type = EncoderParameterValueTypeLong) : value(v) {
    list.Count = 1;
    list.Parameter[0] = {guid, 1, type, &value};
  }
};
// Fixes the GUID, so the argument alone chooses between starting a file of pages, adding a page
// and flushing. Which of these is accepted depends on whether the image has a file open.
struct SaveFlag : OneParameter {
  explicit SaveFlag(std::uint32_t v) : OneParameter(EncoderSaveFlag, v) {}
};

// Writes the diagonal only and relies on a new ColorMatrix holding zeros elsewhere. Red, green,
// blue, alpha and the constant row then each map to themselves.
ColorMatrix Identity() {
  ColorMatrix m;
  for (int i = 0; i < 5; ++i) m.m[i][i] = 1;
  return m;
}
// Red and blue trade places.
ColorMatrix SwapRedBlue() {
  // Rows are input channels and columns are output channels. m[0][2] sends red to blue and m[2][0]
  // sends blue to red, while green, alpha and the constant entry stay. So 0xFF000080 becomes
  // 0xFF800000, and a grey, with equal channels, does not change.
  ColorMatrix m;
  m.m[0][2] = m.m[2][0] = m.m[1][1] = m.m[3][3] = m.m[4][4] = 1;
  return m;
}
// Multiplies red, green and blue by f and leaves alpha alone. With 0.5 the grey 0x80 becomes 0x40
// and 0xC0 becomes 0x60; with 0 any colour becomes black of the same alpha.
ColorMatrix Scaled(float f) {
  ColorMatrix m = Identity();
  m.m[0][0] = m.m[1][1] = m.m[2][2] = f;
  return m;
}

// ---- image attributes ----------------------------------------------------------------------------------------------

TEST_F(ImagesSet, ImageAttributesStatusTable) {
  // One object goes through the whole table, so settings and recorded failures pass from row to
  // row. The checks after the table read the state that the last rows left behind.
  Attributes a;
  ASSERT_EQ(a.GetLastStatus(), Ok);
  const ColorMatrix m = SwapRedBlue();
  const ColorMap map[] = {{kRed, kGreen}};
  // ColorPalette declares room for one entry, so a palette of one colour can live in a plain
  // variable; larger ones in these tests are laid over a buffer.
  ColorPalette palette;
  palette.Count = 1;
  palette.Entries[0] = kRed;
  // Handed over as it is constructed, with no colours put in, for the row that expects a palette
  // without entries to be refused.
  ColorPalette empty;
  using Row = StatusRow<TGPImageAttributes>;
  // A row gives a name, a call, the status the call should return and the status the object should
  // report afterwards. The rows run in order, and that matters here: the default remap table is
  // set and cleared before the brush table is set, and the palette is adjusted only after the
  // brush table exists.
  RunStatusTable<TGPImageAttributes>(a, {
      Row{"SetColorMatrix", [&](auto& x) { return x.SetColorMatrix(m); }, Ok, Ok},
      Row{"SetColorMatrix with unknown flags",
          [&](auto& x) { return x.SetColorMatrix(m, static_cast<ColorMatrixFlags>(7)); }, InvalidParameter,
          InvalidParameter},
      Row{"SetColorMatrices", [&](auto& x) { return x.SetColorMatrices(m, m, ColorMatrixFlagsAltGray); }, Ok, Ok},
      Row{"ClearColorMatrices", [&](auto& x) { return x.ClearColorMatrices(); }, Ok, Ok},
      Row{"SetToIdentity", [&](auto& x) { return x.SetToIdentity(ColorAdjustTypePen); }, Ok, Ok},
      Row{"a kind beyond the kinds", [&](auto& x) { return x.SetToIdentity(ColorAdjustTypeCount); },
          InvalidParameter, InvalidParameter},
      Row{"SetThreshold", [&](auto& x) { return x.SetThreshold(0.5f); }, Ok, Ok},
      Row{"SetThreshold above 1", [&](auto& x) { return x.SetThreshold(1.5f); }, InvalidParameter, InvalidParameter},
      Row{"ClearThreshold", [&](auto& x) { return x.ClearThreshold(); }, Ok, Ok},
      Row{"SetGamma", [&](auto& x) { return x.SetGamma(2.2f); }, Ok, Ok},
      Row{"SetGamma 0", [&](auto& x) { return x.SetGamma(0); }, InvalidParameter, InvalidParameter},
      Row{"ClearGamma", [&](auto& x) { return x.ClearGamma(); }, Ok, Ok},
      Row{"SetNoOp", [&](auto& x) { return x.SetNoOp(); }, Ok, Ok},
      Row{"ClearNoOp", [&](auto& x) { return x.ClearNoOp(); }, Ok, Ok},
      Row{"SetColorKey", [&](auto& x) { return x.SetColorKey(kBlack, kGray); }, Ok, Ok},
      Row{"ClearColorKey", [&](auto& x) { return x.ClearColorKey(); }, Ok, Ok},
      Row{"SetOutputChannel", [&](auto& x) { return x.SetOutputChannel(ColorChannelFlagsC); }, Ok, Ok},
      Row{"SetOutputChannel of no channel", [&](auto& x) { return x.SetOutputChannel(ColorChannelFlagsLast); },
          InvalidParameter, InvalidParameter},
      Row{"ClearOutputChannel", [&](auto& x) { return x.ClearOutputChannel(ColorAdjustTypeBitmap); }, Ok, Ok},
      Row{"SetOutputChannelColorProfile", [&](auto& x) { return x.SetOutputChannelColorProfile("sRGB.icm"); },
          NotImplemented, NotImplemented},
      Row{"ClearOutputChannelColorProfile", [&](auto& x) { return x.ClearOutputChannelColorProfile(); }, Ok, Ok},
      Row{"SetRemapTable without a map", [&](auto& x) { return x.SetRemapTable(0, nullptr); }, InvalidParameter,
          InvalidParameter},
      Row{"SetRemapTable", [&](auto& x) { return x.SetRemapTable(1, map); }, Ok, Ok},
      Row{"ClearRemapTable", [&](auto& x) { return x.ClearRemapTable(); }, Ok, Ok},
      Row{"SetBrushRemapTable", [&](auto& x) { return x.SetBrushRemapTable(1, map); }, Ok, Ok},
      Row{"SetWrapMode", [&](auto& x) { return x.SetWrapMode(WrapModeTileFlipXY, kRed); }, Ok, Ok},
      Row{"SetWrapMode beyond the modes", [&](auto& x) { return x.SetWrapMode(static_cast<WrapMode>(9)); },
          InvalidParameter, InvalidParameter},
      Row{"GetAdjustedPalette of the brush kind",
          [&](auto& x) { return x.GetAdjustedPalette(&palette, ColorAdjustTypeBrush); }, Ok, Ok},
      Row{"GetAdjustedPalette of no colours",
          [&](auto& x) { return x.GetAdjustedPalette(&empty, ColorAdjustTypeDefault); }, InvalidParameter,
          InvalidParameter},
  });
  // The clearing call passes the last channel flag, and it went to the bitmap kind only.
  EXPECT_EQ(a.Native().kinds[ColorAdjustTypeBitmap].channel, ColorChannelFlagsLast);
  // The brush remap is the brush kind's own: the default kind has none.
  EXPECT_EQ(a.Native().kinds[ColorAdjustTypeBrush].remap.size(), 1u);
  // Two things have to hold for this: ClearRemapTable emptied the default kind's table, and the
  // later SetBrushRemapTable did not fill it again.
  EXPECT_TRUE(a.Native().kinds[ColorAdjustTypeDefault].remap.empty());
  EXPECT_EQ(palette.Entries[0], kGreen);  // through the brush kind's remap table
  // The accepted SetWrapMode stored red. The refused one, with mode 9, ran after it, so this also
  // shows that a refused call leaves the earlier colour in place.
  EXPECT_EQ(a.Native().wrapColor, kRed);

  // A clone carries the recorded failure; the clearing forms cannot fail on a good object.
  EXPECT_EQ(a.SetGamma(-1), InvalidParameter);
  // Clone answers a new object that the caller owns, hence the unique_ptr. The status of `a` is
  // deliberately not read before this line, because reading it would clear the failure that the
  // copy is meant to carry.
  std::unique_ptr<TGPImageAttributes> copy(a.Clone());
  // Reading the status hands over the recorded failure and resets it, so the same question asked
  // again on the next line answers Ok.
  EXPECT_EQ(copy->GetLastStatus(), InvalidParameter);
  EXPECT_EQ(copy->GetLastStatus(), Ok);
  // The record is separate in the two objects: the copy's was read and cleared above, and the
  // original's is still waiting.
  EXPECT_EQ(a.GetLastStatus(), InvalidParameter);
}

// Four pixels: red, mid grey, a light grey, a dark blue.
constexpr ARGB kLight = 0xFFC0C0C0, kNavy = 0xFF000080;
// Two colours and two greys, so that settings which treat greys separately can be told apart from
// those that do not. The greys lie at 0x80 / 255 = 0.50 and 0xC0 / 255 = 0.75, on either side of
// the 0.6 threshold used below.
const std::vector<ARGB> kStrip = {kRed, kGray, kLight, kNavy};

// One row of the drawing test: what to set on a fresh attributes object, and the four colours that
// kStrip should then give on a white ground.
struct AttributeCase {
  const char* name;
  // The setting functions return nothing, so the status of a setter inside them is lost here; the
  // test reads the object's recorded status instead.
  std::function<void(TGPImageAttributes&)> set;
  std::vector<ARGB> want;
};

// Draws the same four pixels through a series of settings and compares the pixels that arrive.
// Judging by pixels covers both the storing of a setting and the order in which the settings are
// applied.
TEST_F(ImagesSet, DrawImageHonoursTheAttributes) {
  // Shared by all the cases. That works because drawing with attributes does not change the source
  // bitmap.
  auto source = BitmapOf(4, 1, kStrip);
  // The lambdas that use this map hold a reference to it, so it has to be declared before the list
  // of cases and outlive it.
  const ColorMap redToGreen[] = {{kRed, kGreen}};
  // Worked values: the 0.6 threshold lies at 153, so 0x80 (128) falls to 0 and 0xC0 (192) rises to
  // 255. Gamma 2 squares a channel's share: (128 / 255)^2 * 255 is about 64, or 0x40, and 0xC0
  // gives about 0x90. The colour key compares channel by channel: both greys lie between 0x70 and
  // 0xC8 in all three, while navy has no red and stays.
  const std::vector<AttributeCase> cases = {
      {"none", [](auto&) {}, kStrip},
      {"colour matrix", [](auto& a) { a.SetColorMatrix(SwapRedBlue()); }, {kBlue, kGray, kLight, 0xFF800000}},
      {"greys skipped", [](auto& a) { a.SetColorMatrix(Scaled(0), ColorMatrixFlagsSkipGrays); },
       {kBlack, kGray, kLight, kBlack}},
      {"greys through their own matrix",
       [](auto& a) { a.SetColorMatrices(SwapRedBlue(), Scaled(0.5f), ColorMatrixFlagsAltGray); },
       {kBlue, 0xFF404040, 0xFF606060, 0xFF800000}},
      {"threshold", [](auto& a) { a.SetThreshold(0.6f); }, {kRed, kBlack, kWhite, kBlack}},
      {"gamma", [](auto& a) { a.SetGamma(2); }, {kRed, 0xFF404040, 0xFF909090, 0xFF000040}},
      // Keyed colours become transparent: the white below shows through.
      {"colour key", [](auto& a) { a.SetColorKey(0xFF707070, 0xFFC8C8C8); }, {kRed, kWhite, kWhite, kNavy}},
      {"remap table", [&](auto& a) { a.SetRemapTable(1, redToGreen); }, {kGreen, kGray, kLight, kNavy}},
      {"no-op", [](auto& a) { a.SetColorMatrix(SwapRedBlue()); a.SetNoOp(); }, kStrip},
      {"no-op cleared", [](auto& a) { a.SetColorMatrix(SwapRedBlue()); a.SetNoOp(); a.ClearNoOp(); },
       {kBlue, kGray, kLight, 0xFF800000}},
      // A kind of its own replaces the default kind's settings for bitmaps; reset, it follows them again.
      {"bitmap kind over default",
       [](auto& a) { a.SetColorMatrix(SwapRedBlue()); a.SetThreshold(0.6f, ColorAdjustTypeBitmap); },
       {kRed, kBlack, kWhite, kBlack}},
      {"bitmap kind reset",
       [](auto& a) {
         // The default kind gets the matrix and the bitmap kind gets a threshold of its own, as in
         // the case before this one, where the matrix no longer counts for bitmaps.
         a.SetColorMatrix(SwapRedBlue());
         a.SetThreshold(0.6f, ColorAdjustTypeBitmap);
         // Gives up the bitmap kind's own settings. Drawing then falls back to the default kind,
         // so the red and blue swap returns and the threshold is gone.
         a.Reset(ColorAdjustTypeBitmap);
       },
       {kBlue, kGray, kLight, 0xFF800000}},
      {"brush kind only", [&](auto& a) { a.SetBrushRemapTable(1, redToGreen); }, kStrip},
      {"cleared matrix", [](auto& a) { a.SetColorMatrix(SwapRedBlue()); a.ClearColorMatrix(); }, kStrip},
      {"semi-transparent by the matrix",
       [](auto& a) {
         // Starting from the identity keeps the colours themselves, so the expected values show
         // the effect of alpha alone.
         ColorMatrix m = Identity();
         // Halves alpha. Over white, a channel then lands midway between its value and 255: navy's
         // 0x80 gives (128 + 255) / 2 = 191, or 0xBF, and its empty channels give 0x7F.
         m.m[3][3] = 0.5f;
         a.SetColorMatrix(m);
       },
       {0xFFFF7F7F, 0xFFBFBFBF, 0xFFDFDFDF, 0xFF7F7FBF}},
      // One ink's plate: red is magenta and yellow, navy cyan and magenta under half black, greys black only.
      {"cyan plate", [](auto& a) { a.SetOutputChannel(ColorChannelFlagsC); }, {kWhite, kWhite, kWhite, kBlack}},
      {"magenta plate", [](auto& a) { a.SetOutputChannel(ColorChannelFlagsM); }, {kBlack, kWhite, kWhite, kBlack}},
      {"yellow plate", [](auto& a) { a.SetOutputChannel(ColorChannelFlagsY); }, {kBlack, kWhite, kWhite, kWhite}},
      {"black plate", [](auto& a) { a.SetOutputChannel(ColorChannelFlagsK); }, {kWhite, kGray, kLight, kGray}},
      {"plate of the matrix's colours",
       [](auto& a) { a.SetColorMatrix(SwapRedBlue()); a.SetOutputChannel(ColorChannelFlagsC); },
       {kBlack, kWhite, kWhite, kWhite}},
      {"plate cleared", [](auto& a) { a.SetOutputChannel(ColorChannelFlagsC); a.ClearOutputChannel(); }, kStrip},
  };
  // A new attributes object for each case keeps one case's settings from reaching the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TGPImageAttributes a;
    c.set(a);
    // The setters' return values were dropped in the lambda, so a refused one is noticed here. A
    // recorded failure stays until it is read, so it is found even when later calls succeeded.
    EXPECT_EQ(a.GetLastStatus(), Ok);
    // Part and destination are four pixels wide, which covers the strip exactly; no wrapping comes
    // into play.
    EXPECT_TRUE(SameColours(DrawnStrip(*source, &a, 0, 4), c.want));
  }
}

// A plate's grey follows the ink's share (half-strength magenta is mid grey) and the colour keeps its alpha.
TEST_F(ImagesSet, OutputChannelPlatesOfPartialInks) {
  // The numbers here follow the usual split into inks: black is 1 - max(r, g, b), and an ink is
  // (max - channel) / max of what is left. Navy in the strip above has max 0x80, so full cyan and
  // magenta, no yellow, and a black share that prints as 0x80 grey. A plate shows an ink as a
  // grey, with no ink white and full ink black.
  TGPImageAttributes a;
  ASSERT_EQ(a.SetOutputChannel(ColorChannelFlagsM), Ok);
  // A palette of three entries: the structure declares one, so it lives in a buffer with room for all three (a
  // plain ColorPalette would have the last two written over whatever the compiler put after it).
  std::vector<std::uint32_t> buffer(2 + 3);
  auto* palette = reinterpret_cast<ColorPalette*>(buffer.data());
  palette->Count = 3;
  // Indexing goes through a pointer because the structure declares an array of one entry, while
  // the buffer behind it has room for three.
  ARGB* entries = palette->Entries;
  // The largest channel is 0xFF, so there is no black. Magenta is (0xFF - 0x80) / 0xFF, about 0.5,
  // which leaves a grey of about 0x80; the expected 0x7F is within the allowance of 1.
  entries[0] = 0xFFFF8000;  // orange: half the magenta
  // Green is 0 against a red of 0xFF, so the magenta is full and the plate is black. The alpha of
  // 0x80 passes through, which gives 0x80000000.
  entries[1] = 0x80FF0000;  // half-transparent red: full magenta
  // (0x40 - 0x20) / 0x40 = 0.5, so the plate is 0x80, the same as for a bright colour with half
  // its magenta: the black share does not darken the magenta plate.
  entries[2] = 0xFF402010;  // dark brown: much black, magenta (0x40 - 0x20) / 0x40 of the rest
  // The palette is changed in place, so `entries` holds the source colours before this call and
  // the plate greys after it.
  ASSERT_EQ(a.GetAdjustedPalette(palette, ColorAdjustTypeDefault), Ok);
  EXPECT_TRUE(SameColours({entries[0], entries[1], entries[2]}, {0xFF7F7F7F, 0x80000000, 0xFF808080}));
}

// A texture brush made with attributes paints the chosen part of the picture as the attributes adjust it.
TEST_F(ImagesSet, TextureBrushPaintsThePartTheAttributesAdjusted) {
  // A texture brush takes its part of the picture when it is made. The test paints four pixels
  // with a two-pixel part, so the repetition of the tile can be seen as well as its colours.
  auto source = BitmapOf(4, 1, kStrip);
  TGPImageAttributes swap;
  swap.SetColorMatrix(SwapRedBlue());
  // Paints a new 4 x 1 bitmap with the given brush and returns its pixels. The inner scope ends
  // the graphics before the bitmap is read.
  const auto filled = [](TGPBrush& brush) {
    TGPBitmap target(4, 1);
    {
      TGPGraphics g(&target);
      // The polygon is the whole target. Its corners lie on pixel edges, so no pixel is covered
      // partly and none is blended with the empty ground.
      const TGPPointF box[] = {{0, 0}, {4, 0}, {4, 1}, {0, 1}};
      EXPECT_EQ(g.FillPolygon(&brush, box, 4), Ok);
    }
    return PixelRow(target);
  };
  // The part holds red and mid grey. Swapped, they are blue and the same grey, and the tile
  // appears twice across the four pixels.
  TGPTextureBrush adjusted(source.get(), TGPRectF{0, 0, 2, 1}, &swap);
  ASSERT_EQ(adjusted.GetLastStatus(), Ok);
  EXPECT_TRUE(SameColours(filled(adjusted), {kBlue, kGray, kBlue, kGray}));
  // The form without attributes, on the other half of the picture. The tile's origin is the origin
  // of the part, so the first painted pixel is the source's pixel 2.
  TGPTextureBrush plain(source.get(), TGPRect{2, 0, 2, 1});
  ASSERT_EQ(plain.GetLastStatus(), Ok);
  EXPECT_TRUE(SameColours(filled(plain), {kLight, kNavy, kLight, kNavy}));
  // The source's pixels stay as they were.
  EXPECT_TRUE(SameColours(PixelRow(*source), kStrip));

  // The part runs from x = 3 to x = 7 on a picture 4 pixels wide. It is refused as a whole and not
  // cut down to the pixel that exists.
  TGPTextureBrush beyond(source.get(), TGPRect{3, 0, 4, 1}, &swap);
  EXPECT_EQ(beyond.GetLastStatus(), InvalidParameter);
  TGPTextureBrush noImage(nullptr, TGPRectF{0, 0, 1, 1}, &swap);
  EXPECT_EQ(noImage.GetLastStatus(), InvalidParameter);
}

TEST_F(ImagesSet, WrapModeFillsWhatLiesOutsideTheImage) {
  // Three different colours in one row make a mirrored copy easy to tell from a plain repetition.
  auto source = BitmapOf(3, 1, {kRed, kGreen, kBlue});
  struct Case {
    WrapMode mode;
    std::vector<ARGB> want;  // the part from x = -3 to 5
  };
  // The strip shows the copy on the left, the image itself and the copy on the right. Flipping in
  // x mirrors the odd copies, so both neighbours read blue, green, red. Flipping in y changes
  // nothing visible, because a picture one row high is its own mirror image.
  const Case cases[] = {
      {WrapModeTile, {kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed, kGreen, kBlue}},
      {WrapModeTileFlipX, {kBlue, kGreen, kRed, kRed, kGreen, kBlue, kBlue, kGreen, kRed}},
      {WrapModeTileFlipY, {kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed, kGreen, kBlue}},
      {WrapModeClamp, {kBlack, kBlack, kBlack, kRed, kGreen, kBlue, kBlack, kBlack, kBlack}},
  };
  // The trace prints the mode's number, since the cases carry no name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TGPImageAttributes a;
    // The colour is passed for all the modes, but it shows in the clamp case alone, where it fills
    // the places outside the image.
    ASSERT_EQ(a.SetWrapMode(c.mode, kBlack), Ok);
    EXPECT_TRUE(SameColours(DrawnStrip(*source, &a, -3, 9), c.want));
  }
  // A part that starts inside a pixel stays inside its destination.
  {
    // Six pixels wide, so there is white on both sides of the destination, which covers pixels 2
    // and 3.
    TGPBitmap target(6, 1);
    TGPGraphics g(&target);
    ASSERT_EQ(g.Clear(kWhite), Ok);
    // Nothing is set on this object; passing it still sends the drawing through the form that
    // takes attributes.
    TGPImageAttributes none;
    // The part starts at x = 0.5 and is 2 wide, so it touches three source pixels but has to fill
    // exactly two target pixels.
    ASSERT_EQ(g.DrawImage(source.get(), TGPRectF{2, 0, 2, 1}, 0.5f, 0, 2, 1, UnitPixel, &none), Ok);
    const auto row = PixelRow(target);
    // Pixels 1 and 4 are the direct neighbours of the destination. Paint on either would mean that
    // the half-covered source pixels had spilled over its edge.
    EXPECT_EQ(row[1], kWhite);
    EXPECT_EQ(row[4], kWhite);
    // These only have to differ from white. The half-pixel offset makes them depend on how
    // neighbouring source colours are blended, which is not what is being tested.
    EXPECT_NE(row[2], kWhite);
    EXPECT_NE(row[3], kWhite);
  }
  // A transparent clamp colour leaves the target as it was.
  TGPImageAttributes clear;
  // The colour 0 has alpha 0, so it adds nothing when painted. The strip from x = -1, two pixels
  // wide, is one place outside the image, which stays white, and then the red pixel.
  ASSERT_EQ(clear.SetWrapMode(WrapModeClamp, 0), Ok);
  EXPECT_TRUE(SameColours(DrawnStrip(*source, &clear, -1, 2), {kWhite, kRed}));
}

// ---- drawing images on a graphics ---------------------------------------------------------------------------------

bool AbortDrawing(void* data) {
  // The callback's data pointer must lead to an int. It counts the calls, and answering true asks
  // for the drawing to stop, so a count above 1 would mean that the answer was ignored.
  ++*static_cast<int*>(data);
  return true;
}

TEST_F(ImagesSet, GraphicsImageFormsStatusTable) {
  // Row by row: red and green above, blue and black below. Four different corners make a moved,
  // cut or swapped copy recognisable from single pixels.
  auto source = BitmapOf(2, 2, {kRed, kGreen, kBlue, kBlack});
  // The rows of the table paint onto different places of this one bitmap, so that the effect of
  // each form can be read after the whole table has run.
  TGPBitmap target(8, 8);
  TGPGraphics g(&target);
  ASSERT_EQ(g.Clear(kWhite), Ok);
  TGPImageAttributes swap;
  ASSERT_EQ(swap.SetColorMatrix(SwapRedBlue()), Ok);
  // Never painted, so its pixels are fully transparent. It can be drawn over the other results
  // without changing them, which leaves only the status to be tested.
  TGPBitmap plain(2, 2);
  // A cached bitmap is prepared for a particular graphics, which is why it is made after `g` and
  // handed to it again for drawing.
  TGPCachedBitmap cached(source.get(), &g);
  ASSERT_EQ(cached.GetLastStatus(), Ok);
  int aborts = 0;
  // The corners are given as top left, top right and bottom left; the fourth follows from them.
  // Here they span the square from (4, 4) to (8, 8), twice the size of the source in both
  // directions.
  const TGPPointF three[] = {{4, 4}, {8, 4}, {4, 8}};
  const TGPPoint threeI[] = {{4, 4}, {8, 4}, {4, 8}};
  using Row = StatusRow<TGPGraphics>;
  // Order and places belong together. A new row that paints must keep clear of the pixels read
  // below: the plain drawings use the top two rows, the swapped one starts at (0, 2), the
  // three-point one fills the lower right quarter and the cached one starts at (2, 6).
  RunStatusTable<TGPGraphics>(g, {
      Row{"at a point", [&](auto& x) { return x.DrawImage(source.get(), 0.0f, 0.0f); }, Ok, Ok},
      Row{"at an integer point", [&](auto& x) { return x.DrawImage(source.get(), TGPPoint{2, 0}); }, Ok, Ok},
      Row{"a nil image", [&](auto& x) { return x.DrawImage(nullptr, TGPRectF{0, 0, 1, 1}); }, InvalidParameter,
          InvalidParameter},
      Row{"a part at a point",
          [&](auto& x) { return x.DrawImage(source.get(), 6.0f, 0.0f, 1.0f, 0.0f, 1.0f, 2.0f, UnitPixel); }, Ok, Ok},
      Row{"a part measured in points",
          [&](auto& x) { return x.DrawImage(source.get(), 6.0f, 0.0f, 1.0f, 0.0f, 1.0f, 2.0f, UnitPoint); },
          Ok, Ok},
      Row{"a part measured in world units",
          [&](auto& x) { return x.DrawImage(source.get(), 6.0f, 0.0f, 1.0f, 0.0f, 1.0f, 2.0f, UnitWorld); },
          NotImplemented, NotImplemented},
      Row{"a part with attributes",
          [&](auto& x) { return x.DrawImage(source.get(), TGPRect{0, 2, 2, 2}, 0, 0, 2, 2, UnitPixel, &swap); }, Ok,
          Ok},
      Row{"an empty part", [&](auto& x) { return x.DrawImage(source.get(), TGPRectF{0, 0, 2, 2}, 0, 0, 0, 2,
                                                             UnitPixel); },
          InvalidParameter, InvalidParameter},
      Row{"aborted by the callback",
          [&](auto& x) {
            // Drawn where the first row already put the same picture, so even paint from before
            // the stop could not change the pixels checked below.
            return x.DrawImage(source.get(), TGPRectF{0, 0, 2, 2}, 0, 0, 2, 2, UnitPixel, nullptr, AbortDrawing,
                               &aborts);
          },
          Aborted, Aborted},
      Row{"onto three points with attributes",
          [&](auto& x) { return x.DrawImage(source.get(), three, 3, 0.0f, 0.0f, 2.0f, 2.0f, UnitPixel, &swap); }, Ok,
          Ok},
      // This form leaves the count to the layer, which has no perspective warp.
      Row{"onto four points", [&](auto& x) { return x.DrawImage(source.get(), threeI, 4, 0, 0, 2, 2, UnitPixel); },
          NotImplemented, NotImplemented},
      Row{"onto two points", [&](auto& x) { return x.DrawImage(source.get(), threeI, 2, 0, 0, 2, 2, UnitPixel); },
          InvalidParameter, InvalidParameter},
      Row{"onto three integer points", [&](auto& x) { return x.DrawImage(&plain, threeI, 3); }, Ok, Ok},
      Row{"onto two integer points", [&](auto& x) { return x.DrawImage(&plain, threeI, 2); }, InvalidParameter,
          InvalidParameter},
      Row{"a cached bitmap", [&](auto& x) { return x.DrawCachedBitmap(&cached, 2, 6); }, Ok, Ok},
      Row{"no cached bitmap", [&](auto& x) { return x.DrawCachedBitmap(nullptr, 0, 0); }, InvalidParameter,
          InvalidParameter},
  });
  // The callback said stop the first time it was asked and was not asked again.
  EXPECT_EQ(aborts, 1);
  // Reads one pixel of the target and checks the status of the read. The variable starts at 0, a
  // colour that none of the checks below expects, so a failed read cannot pass as a right answer.
  const auto at = [&](int x, int y) {
    ARGB c = 0;
    EXPECT_EQ(target.GetPixel(x, y, c), Ok);
    return c;
  };
  EXPECT_EQ(at(0, 0), kRed);    // at a point, natural size
  // The picture was put at (2, 0), so (3, 1) is the source's lower right pixel.
  EXPECT_EQ(at(3, 1), kBlack);  // at an integer point
  EXPECT_EQ(at(6, 0), kGreen);  // the right-hand column as a part
  EXPECT_EQ(at(6, 1), kBlack);
  // The part was one pixel wide, so the column beside it must still show the white ground.
  EXPECT_EQ(at(7, 0), kWhite);
  EXPECT_EQ(at(0, 2), kBlue);   // red through the swap
  EXPECT_EQ(at(0, 3), kRed);    // blue through the swap
  // Drawn without attributes, so its corner is red and not the blue that the swap gives.
  EXPECT_EQ(at(2, 6), kRed);    // the cached bitmap, 1:1
  EXPECT_EQ(at(3, 7), kBlack);
  // The image on three points covers the square from (4, 4) scaled twice: the swapped red at its corner (the
  // plain transparent bitmap drawn over it changes nothing).
  EXPECT_EQ(at(4, 4), kBlue);

  // A cached bitmap keeps its pixels whole: moved by the world transform, refused when it would be turned.
  ASSERT_EQ(g.Clear(kWhite), Ok);
  // The world transform moves the point at which the cached bitmap is placed: (0, 0) becomes (1,
  // 1), and the source's lower right pixel lands on (2, 2).
  ASSERT_EQ(g.TranslateTransform(1, 1), Ok);
  EXPECT_EQ(g.DrawCachedBitmap(&cached, 0, 0), Ok);
  EXPECT_EQ(at(1, 1), kRed);
  EXPECT_EQ(at(2, 2), kBlack);
  // Together with the translation this makes a transform that would have to turn the stored
  // pixels. A cached bitmap cannot follow that, and the call answers WrongState.
  ASSERT_EQ(g.RotateTransform(90), Ok);
  EXPECT_EQ(g.DrawCachedBitmap(&cached, 0, 0), WrongState);
  // The failure is recorded on the graphics that was asked to draw, besides being returned.
  EXPECT_EQ(g.GetLastStatus(), WrongState);
}

// Building a cached bitmap from a null object does not throw. It gives an object without a handle,
// whose status tells what was wrong until it has been read once.
TEST_F(ImagesSet, CachedBitmapNeedsBothObjects) {
  TGPBitmap bitmap(2, 2);
  TGPGraphics g(&bitmap);
  TGPCachedBitmap noBitmap(nullptr, &g);
  EXPECT_EQ(noBitmap.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(noBitmap.GetLastStatus(), Ok);
  TGPCachedBitmap noGraphics(&bitmap, nullptr);
  // The bitmap is good here and the graphics is missing; either one missing is enough for the
  // refusal.
  EXPECT_EQ(noGraphics.GetLastStatus(), InvalidParameter);
  // Drawing one without a handle fails in the layer, recorded.
  EXPECT_EQ(g.DrawCachedBitmap(&noBitmap, 0, 0), InvalidParameter);
  // This read belongs to `g` and not to the cached bitmap: the failure of a drawing call is kept
  // by the graphics.
  EXPECT_EQ(g.GetLastStatus(), InvalidParameter);
}

// ---- images and bitmaps -------------------------------------------------------------------------------------------

// Row by row as letters: each distinct colour of the 3 x 2 pattern is one letter.
std::vector<std::string> Letters(TGPBitmap& b) {
  // The six colours differ only in the last digit of blue, so the comparison below has to be
  // exact. It suits operations that move pixels without computing new ones.
  const ARGB colours[] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
  std::vector<std::string> rows;
  // Height and width are asked from the bitmap as it is now, so a quarter turn shows as three
  // strings of two letters and not two of three.
  for (std::uint32_t y = 0; y < b.GetHeight(); ++y) {
    std::string row;
    for (std::uint32_t x = 0; x < b.GetWidth(); ++x) {
      ARGB c = 0;
      b.GetPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), c);
      // Stays '?' when a pixel matches none of the six colours, so a damaged pixel is visible in
      // the failure message.
      char letter = '?';
      for (int i = 0; i < 6; ++i)
        if (colours[i] == c) letter = static_cast<char>('a' + i);
      row += letter;
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_F(ImagesSet, RotateFlipTurnsClockwiseThenMirrors) {
  // abc
  // def
  struct Case {
    // Also used as a number below: the odd values are those with a quarter turn.
    RotateFlipType type;
    std::vector<std::string> want;
  };
  // Turning clockwise by 90 degrees brings the bottom left letter to the top left, so the first
  // row reads "da". The flipped forms mirror the turned result: "da" becomes "ad". These eight are
  // enough, because flips in y repeat combinations of a turn and a flip in x.
  const Case cases[] = {
      {RotateNoneFlipNone, {"abc", "def"}}, {Rotate90FlipNone, {"da", "eb", "fc"}},
      {Rotate180FlipNone, {"fed", "cba"}},  {Rotate270FlipNone, {"cf", "be", "ad"}},
      {RotateNoneFlipX, {"cba", "fed"}},    {Rotate90FlipX, {"ad", "be", "cf"}},
      {Rotate180FlipX, {"def", "abc"}},     {Rotate270FlipX, {"fc", "eb", "da"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // A new pattern for each case, since RotateFlip changes the bitmap itself and the turns would
    // otherwise add up.
    auto b = BitmapOf(3, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006});
    // Two different resolutions are needed: with equal ones a missing swap could not be noticed.
    ASSERT_EQ(b->SetResolution(96, 48), Ok);
    ASSERT_EQ(b->RotateFlip(c.type), Ok);
    EXPECT_EQ(Letters(*b), c.want);
    // A quarter turn swaps the resolutions with the sides.
    EXPECT_EQ(b->GetVerticalResolution(), c.type % 2 ? 96 : 48);
  }
  auto b = BitmapOf(1, 1, {kRed});
  // 8 is the first number after the eight combinations. It is refused, not reduced to one of them.
  EXPECT_EQ(b->RotateFlip(static_cast<RotateFlipType>(8)), InvalidParameter);
  EXPECT_EQ(b->GetLastStatus(), InvalidParameter);
}

// Answering true stops the making of the thumbnail at the first call.
bool StopThumbnail(void*) { return true; }

TEST_F(ImagesSet, ImageStatusTable) {
  test::TempDir dir;
  // A two-colour indexed PNG with a description, written by Qt.
  QImage indexed(4, 2, QImage::Format_Indexed8);
  // The second colour has alpha 0x80, so that the palette has something to report in its HasAlpha
  // flag.
  indexed.setColorTable({0xFFFF0000u, 0x800000FFu});
  indexed.fill(0);
  // Both palette entries are in use: index 1 in the last pixel and index 0 in the others.
  indexed.setPixel(3, 1, 1);
  indexed.setText("Description", "harbour chart");
  indexed.setText("Software", "Tidewell");
  const std::string png = (dir.Path() / "indexed.png").string();
  // With ASSERT the test ends here if Qt cannot write the file. Without the file the checks below
  // would say nothing about the image class.
  ASSERT_TRUE(indexed.save(QString::fromStdString(png), "PNG"));

  TGPImage image(png);
  ASSERT_EQ(image.GetLastStatus(), Ok);
  TGPRectF bounds;
  // Starts at a unit that GetBounds is not expected to give, so that the check for pixels proves
  // it was written.
  Unit unit = UnitWorld;
  GUID raw;
  // Bytes behind the palette that is read, sized inside the row that fills it. It lives outside
  // the table because its contents are examined afterwards.
  std::vector<std::uint8_t> paletteBuffer;
  ColorPalette one;
  one.Count = 1;
  one.Entries[0] = kGreen;
  ColorPalette none;
  // The flag for a further page. The image has no file of pages open, so the row that uses it
  // expects WrongState and not a complaint about the parameters.
  const SaveFlag addPage(EncoderValue::FrameDimensionPage);
  using Row = StatusRow<TGPImage>;
  // SetPalette with one green entry is the last row on purpose: it replaces the palette, and the
  // GetPalette row before it has to see the two colours from the file.
  RunStatusTable<TGPImage>(image, {
      Row{"GetBounds", [&](auto& x) { return x.GetBounds(bounds, unit); }, Ok, Ok},
      Row{"GetRawFormat", [&](auto& x) { return x.GetRawFormat(raw); }, Ok, Ok},
      Row{"GetPalette",
          [&](auto& x) {
            // The size is asked first and is counted in bytes, with the flags and the count
            // included. The same number then tells GetPalette how much room there is.
            paletteBuffer.resize(static_cast<std::size_t>(x.GetPaletteSize()));
            return x.GetPalette(reinterpret_cast<ColorPalette*>(paletteBuffer.data()),
                                static_cast<std::int32_t>(paletteBuffer.size()));
          },
          Ok, Ok},
      Row{"GetPalette into too little",
          [&](auto& x) { return x.GetPalette(&none, static_cast<std::int32_t>(sizeof none)); }, InvalidParameter,
          InvalidParameter},
      Row{"SetPalette of no colours", [&](auto& x) { return x.SetPalette(&none); }, InvalidParameter,
          InvalidParameter},
      Row{"SaveAdd without parameters",
          [&](auto& x) { return x.SaveAdd(static_cast<const EncoderParameters*>(nullptr)); }, InvalidParameter,
          InvalidParameter},
      Row{"SaveAdd of a page without a file", [&](auto& x) { return x.SaveAdd(&addPage.list); }, WrongState,
          WrongState},
      Row{"SaveAdd of a nil image", [&](auto& x) { return x.SaveAdd(nullptr, nullptr); }, InvalidParameter,
          InvalidParameter},
      Row{"GetFrameDimensionsList of two", [&](auto& x) { GUID ids[2]; return x.GetFrameDimensionsList(ids, 2); },
          InvalidParameter, InvalidParameter},
      Row{"SelectActiveFrame 0 of a still", [&](auto& x) { return x.SelectActiveFrame(FrameDimensionPage, 0); }, Ok,
          Ok},
      Row{"SelectActiveFrame 1 of a still", [&](auto& x) { return x.SelectActiveFrame(FrameDimensionPage, 1); },
          InvalidParameter, InvalidParameter},
      Row{"a time frame of a still", [&](auto& x) { return x.SelectActiveFrame(FrameDimensionTime, 0); },
          InvalidParameter, InvalidParameter},
      Row{"SetPalette", [&](auto& x) { return x.SetPalette(&one); }, Ok, Ok},
  });
  // Bounds are given in pixels and match the size Qt wrote, 4 x 2.
  EXPECT_EQ(bounds.Width, 4);
  EXPECT_EQ(bounds.Height, 2);
  EXPECT_EQ(unit, UnitPixel);
  EXPECT_TRUE(raw == ImageFormatPNG);
  const auto* read = reinterpret_cast<const ColorPalette*>(paletteBuffer.data());
  // ASSERT and not EXPECT, because the next checks read two entries and would run past the buffer
  // if there were fewer.
  ASSERT_EQ(read->Count, 2u);
  const ARGB* entries = read->Entries;
  EXPECT_EQ(entries[0], 0xFFFF0000u);
  EXPECT_EQ(entries[1], 0x800000FFu);
  // Masked with the one flag of interest, so other flags may be set without failing the test.
  EXPECT_EQ(read->Flags & PaletteFlags::HasAlpha, PaletteFlags::HasAlpha);
  // 4 bytes of flags, 4 of count and 4 for the single colour make 12.
  EXPECT_EQ(image.GetPaletteSize(), 12);  // the palette set last: one entry
  // A still picture has one dimension, pages, with one frame in it. That is why selecting page 0
  // succeeded in the table and page 1 did not.
  EXPECT_EQ(image.GetFrameDimensionsCount(), 1u);
  EXPECT_EQ(image.GetFrameCount(FrameDimensionPage), 1u);
  // Both flags have to be set; the mask hides any others.
  EXPECT_EQ(image.GetFlags() & (ImageFlags::HasRealPixelSize | ImageFlags::ColorSpaceRGB),
            ImageFlags::HasRealPixelSize | ImageFlags::ColorSpaceRGB);

  // Thumbnails: the asked size, a new image carrying the recorded status; the callback can stop it.
  std::unique_ptr<TGPImage> thumb(image.GetThumbnailImage(2, 1));
  // The call answers an object even on failure, so a null pointer would be a fault of another
  // kind, and the following checks could not run on it.
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->GetWidth(), 2u);
  EXPECT_EQ(thumb->GetHeight(), 1u);
  EXPECT_EQ(thumb->GetLastStatus(), Ok);
  std::unique_ptr<TGPImage> stopped(image.GetThumbnailImage(2, 1, StopThumbnail));
  ASSERT_NE(stopped, nullptr) << "a failed thumbnail still answers an object carrying the failure";
  EXPECT_EQ(stopped->GetLastStatus(), Aborted);
  EXPECT_EQ(stopped->GetWidth(), 0u);
  // Reading the status of the stopped thumbnail did not clear this one: the source image recorded
  // the same failure for itself.
  EXPECT_EQ(image.GetLastStatus(), Aborted);
  image.SetPalette(&none);  // a failure left unread
  // A width and height of 0 ask for the default size, 120. The making succeeds, yet the new object
  // reports InvalidParameter, because it takes over the failure still waiting on the source image.
  std::unique_ptr<TGPImage> carrying(image.GetThumbnailImage(0, 0));
  ASSERT_NE(carrying, nullptr);
  EXPECT_EQ(carrying->GetWidth(), 120u);
  EXPECT_EQ(carrying->GetLastStatus(), InvalidParameter);

  // The class factories.
  std::unique_ptr<TGPImage> fromFile(TGPImage::FromFile(png));
  EXPECT_EQ(fromFile->GetWidth(), 4u);
  // Opened in binary mode so that the bytes of the PNG reach the stream without any newline
  // translation.
  std::ifstream in(png, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // The stream is declared before the image and so outlives it.
  std::unique_ptr<TGPImage> fromStream(TGPImage::FromStream(&bytes));
  EXPECT_EQ(fromStream->GetHeight(), 2u);
  EXPECT_EQ(fromStream->GetLastStatus(), Ok);
}

// A thumbnail of an image that could not be loaded: an object carrying the failure, as a clone of it is.
TEST_F(ImagesSet, ThumbnailOfAFailedImageCarriesTheFailure) {
  // A path that does not exist gives an object in a failed state, not an exception, and the object
  // can still be asked for a thumbnail.
  TGPImage missing(std::string("/nonexistent/chart.png"));
  std::unique_ptr<TGPImage> thumb(missing.GetThumbnailImage(8, 8, nullptr, nullptr));
  ASSERT_NE(thumb, nullptr);
  // Kept in a variable because a second read would already answer Ok. Which failure it is matters
  // less here than that both objects report the same one.
  const Status carried = thumb->GetLastStatus();
  EXPECT_NE(carried, Ok);
  EXPECT_EQ(thumb->GetWidth(), 0u);
  // The original keeps its own record: neither making the thumbnail nor reading the thumbnail's
  // status used it up.
  EXPECT_EQ(missing.GetLastStatus(), carried);
  std::unique_ptr<TGPImage> clone(missing.Clone());
  ASSERT_NE(clone, nullptr);
}

// Device-independent bitmaps in memory, written byte by byte as the format lays them out: 24- and 32-bit rows
// padded to 32-bit words, bottom-up for a positive height and top-down for a negative one.
std::vector<std::uint8_t> DibInfoHeader(std::uint32_t size, std::int32_t width, std::int32_t height, std::uint16_t bits,
                                        std::uint32_t compression) {
  // At least 40 bytes even when the header claims fewer, because the writes below reach up to byte
  // 19. The old 12-byte header is thus announced by its size field while the memory stays large
  // enough. The bytes not written are zero.
  std::vector<std::uint8_t> h(size < 40 ? 40 : size, 0);
  // Writes the low `bytes` bytes of v in little-endian order: put(14, 24, 2) stores 0x18 and then
  // 0x00. The offset must leave room for them, since nothing is checked.
  auto put = [&h](int at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(0, size, 4);
  put(4, static_cast<std::uint32_t>(width), 4);
  // The sign carries the row order. A height of -2 is stored as 0xFFFFFFFE, the two's complement
  // pattern that a reader takes back as -2 for a top-down picture.
  put(8, static_cast<std::uint32_t>(height), 4);
  // The number of planes, which is 1 in this header.
  put(12, 1, 2);
  put(14, bits, 2);
  put(16, compression, 4);
  return h;
}

// The pixels of a 3 x 2 picture (top row red, green, blue; bottom row white, black, gray) in DIB row order.
std::vector<std::uint8_t> DibPixels(int bits, bool bottomUp) {
  // The same picture as the expected one in the test, in the order in which it is seen: top row
  // first.
  const ARGB picture[2][3] = {{kRed, kGreen, kBlue}, {kWhite, kBlack, kGray}};
  // Rows are rounded up to whole 32-bit words. At 24 bits, (72 + 31) / 32 * 4 = 12 bytes for 9
  // bytes of pixels, which leaves 3 of padding; at 32 bits, (96 + 31) / 32 * 4 = 12 as well,
  // without padding.
  const int bytes = bits / 8, stride = (3 * bits + 31) / 32 * 4;
  // With 0xEE in the padding, a reader that ignores the row rounding takes junk for colour from
  // the second stored row on, and the comparison fails.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(stride) * 2, 0xEE);  // padding left as junk
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Picture row y is stored as row 1 - y when the bottom row comes first. With two rows that
      // simply exchanges them.
      std::uint8_t* p = out.data() + (bottomUp ? 1 - y : y) * stride + x * bytes;
      p[0] = static_cast<std::uint8_t>(picture[y][x]);        // blue
      p[1] = static_cast<std::uint8_t>(picture[y][x] >> 8);   // green
      p[2] = static_cast<std::uint8_t>(picture[y][x] >> 16);  // red
      // The test expects opaque colours, so a reader that took this byte for alpha would give 0x12
      // in place of 0xFF and be found out.
      if (bytes == 4) p[3] = 0x12;                            // unused, not alpha
    }
  return out;
}

TEST_F(ImagesSet, BitmapFromDeviceIndependentBitmapInMemory) {
  // Repeated here and not taken from DibPixels, so that the expected colours do not pass through
  // the code that writes the bytes.
  const ARGB want[2][3] = {{kRed, kGreen, kBlue}, {kWhite, kBlack, kGray}};
  struct Case {
    const char* what;
    // Larger than 40 in the last case. The pixels have their own pointer, so a longer header must
    // neither be refused nor shift them.
    std::uint32_t headerSize;
    std::uint16_t bits;
    bool bottomUp;
    PixelFormat format;
  };
  const Case cases[] = {
      {"32-bit bottom-up", 40, 32, true, PixelFormats::RGB32},
      {"32-bit top-down", 40, 32, false, PixelFormats::RGB32},
      {"24-bit bottom-up, padded rows", 40, 24, true, PixelFormats::RGB24},
      {"24-bit top-down, padded rows", 40, 24, false, PixelFormats::RGB24},
      {"32-bit bottom-up behind a larger header", 124, 32, true, PixelFormats::RGB32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sign of the height and the order of the rows come from the same flag. If they disagreed,
    // the picture would read upside down.
    const auto info = DibInfoHeader(c.headerSize, 3, c.bottomUp ? 2 : -2, c.bits, 0);
    auto pixels = DibPixels(c.bits, c.bottomUp);
    // The factory answers an object that the caller owns, on failure too, so the status can be
    // read without a check for null.
    std::unique_ptr<TGPBitmap> b(TGPBitmap::FromBITMAPINFO(info.data(), pixels.data()));
    ASSERT_EQ(b->GetLastStatus(), Ok);
    EXPECT_EQ(b->GetWidth(), 3u);
    EXPECT_EQ(b->GetHeight(), 2u);
    EXPECT_EQ(b->GetPixelFormat(), c.format);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        ARGB got = 0;
        ASSERT_EQ(b->GetPixel(x, y, got), Ok);
        EXPECT_EQ(got, want[y][x]) << "pixel " << x << "," << y;
      }
    // The pixels were copied: the caller's buffer may go.
    std::fill(pixels.begin(), pixels.end(), 0);
    // The bitmap is read after the caller's buffer was overwritten with zeros. A bitmap that still
    // looked into that buffer would no longer be red here.
    ARGB after = 0;
    b->GetPixel(0, 0, after);
    EXPECT_EQ(after, kRed);
  }

  // Layouts not built, and headers that describe no picture.
  std::vector<std::uint8_t> bits(64, 0);
  struct Refused {
    const char* what;
    std::vector<std::uint8_t> info;
    Status want;
  };
  // Two kinds of refusal: NotImplemented for layouts that exist but are not built, and
  // InvalidParameter for a picture with a side of 0. A compression of 1 is run-length coding of
  // 8-bit pixels, and 3 means that the channels are described by bit masks.
  const Refused refused[] = {
      {"8-bit with a colour table", DibInfoHeader(40, 3, 2, 8, 0), NotImplemented},
      {"32-bit bit fields", DibInfoHeader(40, 3, 2, 32, 3), NotImplemented},
      {"run-length compressed", DibInfoHeader(40, 3, 2, 8, 1), NotImplemented},
      {"the old core header", DibInfoHeader(12, 3, 2, 24, 0), NotImplemented},
      {"no width", DibInfoHeader(40, 0, 2, 32, 0), InvalidParameter},
      {"no height", DibInfoHeader(40, 3, 0, 32, 0), InvalidParameter},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    std::unique_ptr<TGPBitmap> b(TGPBitmap::FromBITMAPINFO(r.info.data(), bits.data()));
    EXPECT_EQ(b->GetLastStatus(), r.want);
    // A refused bitmap reports a width of 0 and not the width that the header claimed.
    EXPECT_EQ(b->GetWidth(), 0u);
  }
  // The header is a good one, so the refusal that follows can only come from the missing pixels.
  const auto info = DibInfoHeader(40, 3, 2, 32, 0);
  std::unique_ptr<TGPBitmap> noBits(TGPBitmap::FromBITMAPINFO(info.data(), nullptr));
  EXPECT_EQ(noBits->GetLastStatus(), InvalidParameter);
}

TEST_F(ImagesSet, PropertyItemsReadWrittenAndSavedBack) {
  test::TempDir dir;
  // Qt writes the two texts into the PNG; they are read below as the property items
  // ImageDescription and Software.
  QImage described(3, 3, QImage::Format_ARGB32);
  described.fill(Qt::red);
  described.setText("Description", "harbour chart");
  described.setText("Software", "Tidewell");
  const std::string png = (dir.Path() / "described.png").string();
  ASSERT_TRUE(described.save(QString::fromStdString(png), "PNG"));
  TGPBitmap image(png);
  ASSERT_EQ(image.GetLastStatus(), Ok);

  // The id list below has room for two, and the table asks for exactly that number, so the count
  // must be settled first.
  ASSERT_EQ(image.GetPropertyCount(), 2u);
  std::uint32_t ids[2] = {};
  std::uint32_t three[3] = {};
  std::vector<std::uint8_t> item, all;
  const char artist[] = "The navigator";
  PropertyItem set;
  // Describes the value through a pointer: `artist` has to live until SetPropertyItem has been
  // called in the table.
  set.id = PropertyTag::Artist;
  set.type_ = PropertyTagType::ASCII;
  // sizeof counts the terminating zero, which belongs to the value of an ASCII property.
  set.length = sizeof artist;
  // The record's value pointer is not const, although the text is only read when it is set.
  set.value = const_cast<char*>(artist);
  // Copies of a good record with one thing wrong in each, so the refusals in the table can be
  // traced to the type and to the missing value.
  PropertyItem badType = set;
  badType.type_ = 6;
  PropertyItem noValue = set;
  noValue.value = nullptr;
  using Row = StatusRow<TGPImage>;
  // The order of the rows carries the test. Reading comes first, while both texts are there; then
  // Software is removed, a second removal finds nothing, and Artist is added last. Two properties
  // are left for the saved file.
  RunStatusTable<TGPImage>(image, {
      Row{"GetPropertyIdList", [&](auto& x) { return x.GetPropertyIdList(2, ids); }, Ok, Ok},
      Row{"GetPropertyIdList of three", [&](auto& x) { return x.GetPropertyIdList(3, three); }, InvalidParameter,
          InvalidParameter},
      Row{"GetPropertyItem",
          [&](auto& x) {
            // Asks for the size of record and value together. GetPropertyItem is given the same
            // size back, so the buffer and the number must not be changed in between.
            item.resize(x.GetPropertyItemSize(PropertyTag::ImageDescription));
            return x.GetPropertyItem(PropertyTag::ImageDescription, static_cast<std::uint32_t>(item.size()),
                                     reinterpret_cast<PropertyItem*>(item.data()));
          },
          Ok, Ok},
      Row{"GetPropertyItem into too little",
          [&](auto& x) {
            // Room for the record but not for the text that follows it, so the call has to refuse
            // and not write past the variable.
            PropertyItem small;
            return x.GetPropertyItem(PropertyTag::ImageDescription, sizeof small, &small);
          },
          InvalidParameter, InvalidParameter},
      Row{"GetPropertyItem of a missing tag",
          [&](auto& x) {
            // The buffer is small here too, yet the answer is PropertyNotFound: a missing tag is
            // reported before the size is judged.
            PropertyItem small;
            return x.GetPropertyItem(PropertyTag::Copyright, sizeof small, &small);
          },
          PropertyNotFound, PropertyNotFound},
      Row{"GetAllPropertyItems",
          [&](auto& x) {
            // Both start at 7, a wrong value, so the checks show that GetPropertySize wrote them.
            std::uint32_t total = 7, count = 7;
            EXPECT_EQ(x.GetPropertySize(total, count), Ok);
            EXPECT_EQ(count, 2u);
            // `all` is kept outside the table because the values are examined afterwards and the
            // next row uses its size again.
            all.resize(total);
            return x.GetAllPropertyItems(total, count, reinterpret_cast<PropertyItem*>(all.data()));
          },
          Ok, Ok},
      Row{"GetAllPropertyItems of a wrong count",
          [&](auto& x) { return x.GetAllPropertyItems(static_cast<std::uint32_t>(all.size()), 1,
                                                      reinterpret_cast<PropertyItem*>(all.data())); },
          InvalidParameter, InvalidParameter},
      Row{"RemovePropertyItem", [&](auto& x) { return x.RemovePropertyItem(PropertyTag::Software); }, Ok, Ok},
      Row{"RemovePropertyItem again", [&](auto& x) { return x.RemovePropertyItem(PropertyTag::Software); },
          PropertyNotFound, PropertyNotFound},
      Row{"SetPropertyItem of an unknown type", [&](auto& x) { return x.SetPropertyItem(badType); },
          InvalidParameter, InvalidParameter},
      Row{"SetPropertyItem without its value", [&](auto& x) { return x.SetPropertyItem(noValue); },
          InvalidParameter, InvalidParameter},
      Row{"SetPropertyItem", [&](auto& x) { return x.SetPropertyItem(set); }, Ok, Ok},
  });
  // Either order of the two ids is accepted; the test does not tie itself to the order in which
  // the file gives its texts.
  EXPECT_TRUE((ids[0] == PropertyTag::ImageDescription && ids[1] == PropertyTag::Software) ||
              (ids[1] == PropertyTag::ImageDescription && ids[0] == PropertyTag::Software));
  // One item: the record, then its value (with the terminating zero) right after it in the same buffer.
  const auto* description = reinterpret_cast<const PropertyItem*>(item.data());
  EXPECT_EQ(description->type_, PropertyTagType::ASCII);
  EXPECT_EQ(description->length, sizeof "harbour chart");
  // The pointer leads into the same buffer, so the value is good only as long as `item` is neither
  // resized nor destroyed.
  EXPECT_EQ(description->value, item.data() + sizeof(PropertyItem));
  EXPECT_STREQ(static_cast<const char*>(description->value), "harbour chart");
  // All items: the records first, then the values, each inside the buffer.
  const auto* items = reinterpret_cast<const PropertyItem*>(all.data());
  // The two records stand side by side at the start of the buffer, so the first value can begin
  // only after both of them.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto* v = static_cast<const std::uint8_t*>(items[i].value);
    EXPECT_GE(v, all.data() + 2 * sizeof(PropertyItem));
    // Adding the length checks the end of the value as well as its start, so the last byte read
    // below lies inside the buffer.
    EXPECT_LE(v + items[i].length, all.data() + all.size());
    EXPECT_EQ(v[items[i].length - 1], 0);
  }

  // Saved and read back: the texts that are left, and the artist set here.
  const std::string again = (dir.Path() / "again.png").string();
  // Written from the image after the table, so the file shows whether changes to the properties
  // are saved and not just kept in memory.
  ASSERT_EQ(image.Save(again, EncoderClsidPNG), Ok);
  TGPImage back(again);
  ASSERT_EQ(back.GetLastStatus(), Ok);
  // The description that was left alone and the artist that was added; Software was removed and
  // must not come back.
  EXPECT_EQ(back.GetPropertyCount(), 2u);
  std::vector<std::uint8_t> a(back.GetPropertyItemSize(PropertyTag::Artist));
  ASSERT_EQ(back.GetPropertyItem(PropertyTag::Artist, static_cast<std::uint32_t>(a.size()),
                                 reinterpret_cast<PropertyItem*>(a.data())),
            Ok);
  EXPECT_STREQ(static_cast<const char*>(reinterpret_cast<const PropertyItem*>(a.data())->value), "The navigator");
  // A missing property has size 0, and the reason is found in the recorded status, since this call
  // returns a size and not a status.
  EXPECT_EQ(back.GetPropertyItemSize(PropertyTag::Software), 0u);
  EXPECT_EQ(back.GetLastStatus(), PropertyNotFound);

  // Out values start at zero, so a failed call reads zero.
  TGPImage missing((dir.Path() / "none.png").string());
  // Set to 5 so that a call which left them alone on failure would be noticed.
  std::uint32_t total = 5, count = 5;
  EXPECT_EQ(missing.GetPropertySize(total, count), InvalidParameter);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(count, 0u);
}

TEST_F(ImagesSet, FramesOfAnAnimationAndOfPages) {
  // A three-frame animation whose frames are plain red, green and blue, so that one pixel is
  // enough to tell which frame is shown.
  TGPImage gif(Data("three_frames.gif"));
  ASSERT_EQ(gif.GetLastStatus(), Ok);
  ASSERT_EQ(gif.GetFrameDimensionsCount(), 1u);
  GUID dimension;
  ASSERT_EQ(gif.GetFrameDimensionsList(&dimension, 1), Ok);
  EXPECT_TRUE(dimension == FrameDimensionTime);
  // An animation counts its frames in time. Asked for pages, the same image answers 0 and records
  // InvalidParameter.
  EXPECT_EQ(gif.GetFrameCount(FrameDimensionTime), 3u);
  EXPECT_EQ(gif.GetFrameCount(FrameDimensionPage), 0u);
  EXPECT_EQ(gif.GetLastStatus(), InvalidParameter);
  // Each frame in turn, by its colour; a frame beyond the last is refused and the shown one stays.
  const ARGB colours[] = {kRed, kGreen, kBlue};
  TGPBitmap probe(1, 1);
  // The order 2, 0, 1 jumps ahead, goes back and steps forward. Frames that could only be reached
  // in sequence would show the wrong colour.
  for (std::uint32_t i : {2u, 0u, 1u}) {
    SCOPED_TRACE(i);
    ASSERT_EQ(gif.SelectActiveFrame(FrameDimensionTime, i), Ok);
    // A new graphics in each round ends with the round, so the probe is free again before the next
    // one is made for it.
    TGPGraphics g(&probe);
    // A single pixel at natural size; it replaces the previous frame's colour, because the frames'
    // colours are opaque.
    ASSERT_EQ(g.DrawImage(&gif, TGPRectF{0, 0, 1, 1}, 0, 0, 1, 1, UnitPixel), Ok);
    EXPECT_EQ(PixelRow(probe)[0], colours[i]);
  }
  EXPECT_EQ(gif.SelectActiveFrame(FrameDimensionTime, 3), InvalidParameter);
  EXPECT_EQ(gif.GetLastStatus(), InvalidParameter);
  // The frame delays (hundredths of a second) and the loop count (0: for ever) as property items.
  std::vector<std::uint8_t> delays(gif.GetPropertyItemSize(PropertyTag::FrameDelay));
  ASSERT_EQ(gif.GetPropertyItem(PropertyTag::FrameDelay, static_cast<std::uint32_t>(delays.size()),
                                reinterpret_cast<PropertyItem*>(delays.data())),
            Ok);
  const auto* d = reinterpret_cast<const PropertyItem*>(delays.data());
  ASSERT_EQ(d->type_, PropertyTagType::Long);
  // Three delays of 4 bytes each. The type and this length are asserted first, as the next lines
  // read three 32-bit values.
  ASSERT_EQ(d->length, 12u);
  const auto* values = static_cast<const std::uint32_t*>(d->value);
  EXPECT_EQ(values[0], 10u);
  EXPECT_EQ(values[1], 20u);
  EXPECT_EQ(values[2], 30u);
  std::vector<std::uint8_t> loops(gif.GetPropertyItemSize(PropertyTag::LoopCount));
  ASSERT_EQ(gif.GetPropertyItem(PropertyTag::LoopCount, static_cast<std::uint32_t>(loops.size()),
                                reinterpret_cast<PropertyItem*>(loops.data())),
            Ok);
  // The loop count is a 16-bit value, unlike the 32-bit delays, so it has to be read through a
  // pointer of that width.
  EXPECT_EQ(*static_cast<const std::uint16_t*>(reinterpret_cast<const PropertyItem*>(loops.data())->value), 0);

  // The loop count is there only when the file says it.
  TGPImage once(Data("plays_once.gif")), twice(Data("repeats_twice.gif"));
  EXPECT_EQ(once.GetFrameCount(FrameDimensionTime), 2u);
  // A file that says nothing about repeating has no such property at all, which keeps it apart
  // from the 0 that means for ever.
  EXPECT_EQ(once.GetPropertyItemSize(PropertyTag::LoopCount), 0u);
  EXPECT_EQ(once.GetLastStatus(), PropertyNotFound);
  // The buffer of the first file is used again; it is resized to what this file asks for before it
  // is filled.
  loops.resize(twice.GetPropertyItemSize(PropertyTag::LoopCount));
  ASSERT_EQ(twice.GetPropertyItem(PropertyTag::LoopCount, static_cast<std::uint32_t>(loops.size()),
                                  reinterpret_cast<PropertyItem*>(loops.data())),
            Ok);
  EXPECT_EQ(*static_cast<const std::uint16_t*>(reinterpret_cast<const PropertyItem*>(loops.data())->value), 2);

  // Pages of a TIFF file, of different sizes.
  TGPBitmap tiff(Data("two_pages.tif"));
  ASSERT_EQ(tiff.GetLastStatus(), Ok);
  // The same call as for the animation, but this file's one dimension is pages, not time.
  ASSERT_EQ(tiff.GetFrameDimensionsList(&dimension, 1), Ok);
  EXPECT_TRUE(dimension == FrameDimensionPage);
  EXPECT_EQ(tiff.GetFrameCount(FrameDimensionPage), 2u);
  EXPECT_EQ(tiff.GetWidth(), 4u);
  // The pages differ in size, so the width and height read next show that the whole image changed
  // with the page and not its pixels alone.
  ASSERT_EQ(tiff.SelectActiveFrame(FrameDimensionPage, 1), Ok);
  EXPECT_EQ(tiff.GetWidth(), 6u);
  EXPECT_EQ(tiff.GetHeight(), 5u);
  ARGB c = 0;
  // The last pixel of the 6 x 5 page. It lies outside the first page, which is only 4 wide.
  ASSERT_EQ(tiff.GetPixel(5, 4, c), Ok);
  EXPECT_EQ(c, kBlue);
  // While a graphics draws on it, the page cannot change under it.
  {
    // The graphics holds the bitmap until the end of this scope. Selecting a page meanwhile
    // answers ObjectBusy, and the same call succeeds right after the scope.
    TGPGraphics on(&tiff);
    EXPECT_EQ(tiff.SelectActiveFrame(FrameDimensionPage, 0), ObjectBusy);
  }
  ASSERT_EQ(tiff.SelectActiveFrame(FrameDimensionPage, 0), Ok);
  EXPECT_EQ(tiff.GetWidth(), 4u);
}

// A bitmap made on the caller's 32-bit ARGB pixels works on that buffer: what the caller writes there shows in
// the bitmap, and what is written or painted on the bitmap shows in the buffer; the padding at a row's end stays
// the caller's.
TEST_F(ImagesSet, BitmapOnTheCallersPixelsSharesThem) {
  // A pattern that no test colour uses, so any write into the padding would be noticed.
  constexpr std::uint32_t kPad = 0x5A5A5A5A;
  // Both formats can share the expected values, because the colours used in the loop are opaque
  // and premultiplying by full alpha changes nothing.
  for (const PixelFormat f : {PixelFormats::ARGB32, PixelFormats::PARGB32}) {
    SCOPED_TRACE(testing::Message() << std::hex << f);
    // Three pixels a row, four words apart.
    std::vector<std::uint32_t> px = {kRed, kGreen, kBlue, kPad, kBlack, kWhite, kGray, kPad};
    // The stride of 16 bytes is four words for three pixels, so pixel (x, y) is word y * 4 + x.
    // The vector must not grow after this line, since the bitmap keeps working on this address.
    TGPBitmap b(3, 2, 16, f, reinterpret_cast<std::uint8_t*>(px.data()));
    ASSERT_EQ(b.GetLastStatus(), Ok);
    // Row 1 begins at word 4. Had the stride been taken as three words, the padding would appear
    // as its first pixel.
    EXPECT_EQ(PixelRow(b, 1), (std::vector<ARGB>{kBlack, kWhite, kGray}));

    // Written straight into the buffer, with no call to tell the bitmap about it; the read below
    // must see it all the same.
    px[0] = 0xFF999999;
    ARGB c = 0;
    ASSERT_EQ(b.GetPixel(0, 0, c), Ok);
    EXPECT_EQ(c, 0xFF999999u);

    // Pixel (2, 1) is word 1 * 4 + 2 = 6 of the caller's buffer.
    ASSERT_EQ(b.SetPixel(2, 1, 0xFF555555), Ok);
    EXPECT_EQ(px[6], 0xFF555555u);
    {
      // The scope closes the graphics before the buffer is examined, so the painting is complete
      // by then.
      TGPGraphics g(&b);
      ASSERT_EQ(g.GetLastStatus(), Ok);
      TGPSolidBrush blue(kBlue);
      // One whole pixel, so its colour is exactly the brush's and its neighbours are not touched.
      ASSERT_EQ(g.FillRectangle(&blue, 1, 0, 1, 1), Ok);
    }
    EXPECT_EQ(px[1], kBlue);
    EXPECT_EQ(px[3], kPad);
    EXPECT_EQ(px[7], kPad);

    // Drawn, the bitmap shows what the caller's buffer holds then.
    px[4] = kGreen;
    // Drawing the bitmap onto another one takes a path of its own through the pixels, so it is
    // checked separately from GetPixel.
    TGPBitmap target(3, 2);
    {
      TGPGraphics g(&target);
      ASSERT_EQ(g.DrawImage(&b, 0, 0, 3, 2), Ok);
    }
    // The green written just before the drawing, the white from the start and the grey set through
    // SetPixel: three sources of change seen in one row.
    EXPECT_EQ(PixelRow(target, 1), (std::vector<ARGB>{kGreen, kWhite, 0xFF555555}));
  }
  // Straight pixels stay as the caller wrote them, translucent ones too.
  std::vector<std::uint32_t> straight = {0x80FF8040};
  TGPBitmap b(1, 1, 4, PixelFormats::ARGB32, reinterpret_cast<std::uint8_t*>(straight.data()));
  ARGB c = 0;
  // The colour has to come back bit for bit. Passing through premultiplied values at alpha 0x80
  // and back could round a channel.
  ASSERT_EQ(b.GetPixel(0, 0, c), Ok);
  EXPECT_EQ(c, 0x80FF8040u);
  ASSERT_EQ(b.SetPixel(0, 0, 0x40102030), Ok);
  // At alpha 0x40 a premultiplied copy would hold much smaller channels, so equality shows that
  // the buffer keeps straight values.
  EXPECT_EQ(straight[0], 0x40102030u);
}

TEST_F(ImagesSet, BitmapStatusTable) {
  TGPBitmap bitmap(4, 3);
  ASSERT_EQ(bitmap.GetLastStatus(), Ok);
  // The two handles start as non-null pointers, so that the checks after the table prove the
  // failing calls reset them.
  HBITMAP hbm = &bitmap;
  HICON icon = &bitmap;
  // A value other than 0, for the check that GetPixel clears it even when the place lies outside
  // the bitmap.
  ARGB colour = 7;
  using Row = StatusRow<TGPBitmap>;
  // The rows leave a pixel at (1, 2) and a resolution of 192 x 48 behind, which the rest of the
  // test uses. The refused calls that follow them must not disturb either.
  RunStatusTable<TGPBitmap>(bitmap, {
      Row{"SetPixel", [&](auto& x) { return x.SetPixel(1, 2, 0x80FF0000); }, Ok, Ok},
      Row{"SetPixel outside", [&](auto& x) { return x.SetPixel(4, 0, kRed); }, InvalidParameter, InvalidParameter},
      Row{"GetPixel outside", [&](auto& x) { return x.GetPixel(0, 3, colour); }, InvalidParameter,
          InvalidParameter},
      Row{"SetResolution", [&](auto& x) { return x.SetResolution(192, 48); }, Ok, Ok},
      Row{"SetResolution of 0", [&](auto& x) { return x.SetResolution(0, 96); }, InvalidParameter, InvalidParameter},
      Row{"GetHBITMAP", [&](auto& x) { return x.GetHBITMAP(kWhite, hbm); }, NotImplemented, NotImplemented},
      Row{"GetHICON", [&](auto& x) { return x.GetHICON(icon); }, NotImplemented, NotImplemented},
  });
  EXPECT_EQ(colour, 0u);  // zeroed before the failing call
  EXPECT_EQ(hbm, nullptr);
  EXPECT_EQ(icon, nullptr);
  ASSERT_EQ(bitmap.GetPixel(1, 2, colour), Ok);
  EXPECT_EQ(colour, 0x80FF0000u);
  EXPECT_EQ(bitmap.GetHorizontalResolution(), 192);
  EXPECT_EQ(bitmap.GetVerticalResolution(), 48);
  // Drawn at its natural size: 4 x 3 pixels at 192 x 48 dpi cover 2 x 6 pixels at 96 dpi.
  TGPBitmap target(8, 8);
  // Neither bitmap resolution nor graphics is changed here, so the target stands for the 96 dpi
  // side of the scaling.
  TGPGraphics g(&target);
  ASSERT_EQ(g.Clear(kWhite), Ok);
  TGPBitmap solid(4, 3);
  {
    // The graphics has to be gone before the bitmap is given its resolution and drawn.
    TGPGraphics on(&solid);
    ASSERT_EQ(on.Clear(kBlack), Ok);
  }
  ASSERT_EQ(solid.SetResolution(192, 48), Ok);
  ASSERT_EQ(g.DrawImage(&solid, 0.0f, 0.0f), Ok);
  ARGB c = 0;
  // (1, 5) is the last pixel inside the 2 x 6 area; (2, 0) and (0, 6) are the first ones beyond it
  // to the right and below.
  target.GetPixel(1, 5, c);
  EXPECT_EQ(c, kBlack);
  target.GetPixel(2, 0, c);
  EXPECT_EQ(c, kWhite);
  target.GetPixel(0, 6, c);
  EXPECT_EQ(c, kWhite);

  // The integer part forms: four numbers or a rectangle.
  std::unique_ptr<TGPBitmap> part(bitmap.Clone(1, 1, 2, 2, PixelFormats::ARGB32));
  ASSERT_NE(part, nullptr);
  // The part starts at (1, 1), so its pixel (0, 1) is the bitmap's (1, 2), the one set in the
  // table.
  ASSERT_EQ(part->GetPixel(0, 1, colour), Ok);
  EXPECT_EQ(colour, 0x80FF0000u);
  // 3 + 2 reaches past the width of 4. Cloning a part answers null in this case, with the reason
  // on the source bitmap, so callers have to test the pointer.
  EXPECT_EQ(bitmap.Clone(3.0f, 0.0f, 2.0f, 2.0f, PixelFormats::ARGB32), nullptr);
  EXPECT_EQ(bitmap.GetLastStatus(), InvalidParameter);

  // Forms tied to Windows objects: NotImplemented and no handle; a resource must exist; a target graphics must be
  // given.
  int dib = 0;
  // Holds the object made by each factory, so that the loop can check them alike and they are
  // freed together at the end.
  struct Made {
    const char* name;
    std::unique_ptr<TGPBitmap> bitmap;
    Status want;
  };
  // The objects are made while the array is being filled. The cast in the row without a graphics
  // is needed to pick the constructor that takes one, as a bare null would not say which is meant.
  Made made[] = {
      {"HBITMAP", std::unique_ptr<TGPBitmap>(TGPBitmap::FromHBITMAP(&dib, nullptr)), NotImplemented},
      {"HICON", std::unique_ptr<TGPBitmap>(TGPBitmap::FromHICON(&dib)), NotImplemented},
      {"no such resource", std::unique_ptr<TGPBitmap>(TGPBitmap::FromResource(&dib, "NO SUCH CHART")),
       InvalidParameter},
      {"BITMAPINFO", std::unique_ptr<TGPBitmap>(TGPBitmap::FromBITMAPINFO(&dib, &dib)), NotImplemented},
      {"no graphics", std::make_unique<TGPBitmap>(2, 2, static_cast<TGPGraphics*>(nullptr)), InvalidParameter},
      {"a graphics", std::make_unique<TGPBitmap>(2, 2, &g), Ok},
  };
  for (auto& m : made) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(m.bitmap->GetLastStatus(), m.want);
    // Failed objects have no size. The last row is the counterpart that shows the same constructor
    // working.
    EXPECT_EQ(m.bitmap->GetWidth(), m.want == Ok ? 2u : 0u);
  }
  // A copy of a locked bitmap is not locked: the lock and its pixels stay with the original.
  BitmapData locked, copyLocked;
  // The lock is held over the next few steps on purpose, so that copies are made from a locked
  // bitmap.
  ASSERT_EQ(bitmap.LockBits({0, 0, 2, 2}, ImageLockMode::Read | ImageLockMode::Write, PixelFormats::ARGB32, locked),
            Ok);
  // Turning would exchange the pixels while `locked` still points at them, so it is refused until
  // UnlockBits.
  EXPECT_EQ(bitmap.RotateFlip(Rotate90FlipNone), ObjectBusy);  // not while its pixels are handed out
  std::unique_ptr<TGPImage> lockedCopy(bitmap.Clone());
  // The same turn succeeds on the copy, which shows that the lock was not copied with the pixels.
  EXPECT_EQ(lockedCopy->RotateFlip(Rotate90FlipNone), Ok);
  std::unique_ptr<TGPBitmap> lockedPart(bitmap.Clone(0, 0, 2, 2, PixelFormats::ARGB32));
  ASSERT_NE(lockedPart, nullptr);
  // The part gets its own lock data, separate from `locked`, so the original's record is still
  // whole when it is unlocked at the end.
  EXPECT_EQ(lockedPart->LockBits({0, 0, 1, 1}, ImageLockMode::Read, PixelFormats::ARGB32, copyLocked), Ok);
  EXPECT_EQ(lockedPart->UnlockBits(copyLocked), Ok);
  // The lock is used up by the first unlocking; the second finds none and answers WrongState.
  EXPECT_EQ(lockedPart->UnlockBits(copyLocked), WrongState);
  EXPECT_EQ(bitmap.UnlockBits(locked), Ok);

  // Bytes with the EMF signature but no header record before it are no picture.
  std::stringstream emf(std::string(40, '\0') + " EMF" + std::string(20, '\0'));
  // The signature stands at byte 40, where an EMF header has it, but the bytes before it are zero.
  // Recognising a metafile by the signature alone would give another answer here.
  std::unique_ptr<TGPBitmap> metafile(TGPBitmap::FromStream(&emf));
  EXPECT_EQ(metafile->GetLastStatus(), UnknownImageFormat);
}

// ---- encoders ----------------------------------------------------------------------------------------------------

// The parameter list an encoder gives, in a buffer of the size it asks for.
std::vector<std::uint8_t> ParameterList(TGPImage& image, const CLSID& clsid) {
  // Asks for the size in bytes first and then fetches the list into a buffer of just that size.
  // The values lie in the same buffer and the entries point at them. Returning the vector keeps
  // its storage in place, but a copy's entries would still point into the first buffer.
  std::vector<std::uint8_t> buffer(image.GetEncoderParameterListSize(clsid));
  EXPECT_EQ(image.GetEncoderParameterList(clsid, static_cast<std::uint32_t>(buffer.size()),
                                          reinterpret_cast<EncoderParameters*>(buffer.data())),
            Ok);
  return buffer;
}

// The value is passed on unchecked, so tests can ask for a quality outside 0 to 100 and see it
// refused by Save.
struct QualityParameter : OneParameter {
  explicit QualityParameter(std::uint32_t quality, std::uint32_t type = EncoderParameterValueTypeLong)
      : OneParameter(EncoderQuality, quality, type) {}
};

TEST_F(ImagesSet, EncoderParameterListsAndTheirUse) {
  TGPBitmap image(16, 16);
  // Keep this vector while `list` and `range` are in use, since both point into it.
  const auto jpeg = ParameterList(image, EncoderClsidJPEG);
  const auto* list = reinterpret_cast<const EncoderParameters*>(jpeg.data());
  ASSERT_EQ(list->Count, 1u);
  EXPECT_TRUE(list->Parameter[0].Guid == EncoderQuality);
  // A range counts as one value although it takes two longs, the lowest and the highest. That is
  // why the number of values is 1 and two numbers are read.
  EXPECT_EQ(list->Parameter[0].Type, EncoderParameterValueTypeLongRange);
  EXPECT_EQ(list->Parameter[0].NumberOfValues, 1u);
  const auto* range = static_cast<const std::uint32_t*>(list->Parameter[0].Value);
  // The lower bound keeps the value from overlapping the record, and the upper one, two longs
  // further on, keeps it inside the buffer.
  EXPECT_GE(reinterpret_cast<const std::uint8_t*>(range), jpeg.data() + sizeof(EncoderParameters));
  EXPECT_LE(reinterpret_cast<const std::uint8_t*>(range + 2), jpeg.data() + jpeg.size());
  EXPECT_EQ(range[0], 0u);
  EXPECT_EQ(range[1], 100u);

  const auto tiff = ParameterList(image, EncoderClsidTIFF);
  list = reinterpret_cast<const EncoderParameters*>(tiff.data());
  // Two entries, although the structure declares one; the second is reached through the pointer
  // taken on the next line.
  ASSERT_EQ(list->Count, 2u);
  const EncoderParameter* tiffParameters = list->Parameter;
  EXPECT_TRUE(tiffParameters[0].Guid == EncoderCompression);
  // Asserted because five values are read through the pointer that follows.
  ASSERT_EQ(tiffParameters[0].NumberOfValues, 5u);
  const auto* compressions = static_cast<const std::uint32_t*>(tiffParameters[0].Value);
  EXPECT_EQ(std::vector<std::uint32_t>(compressions, compressions + 5),
            (std::vector<std::uint32_t>{EncoderValue::CompressionLZW, EncoderValue::CompressionCCITT3,
                                        EncoderValue::CompressionRle, EncoderValue::CompressionCCITT4,
                                        EncoderValue::CompressionNone}));
  EXPECT_TRUE(tiffParameters[1].Guid == EncoderSaveFlag);
  ASSERT_EQ(tiffParameters[1].NumberOfValues, 1u);
  EXPECT_EQ(*static_cast<const std::uint32_t*>(tiffParameters[1].Value), EncoderValue::MultiFrame);
  // The end of the last value is compared with the end of the buffer, so the size that the encoder
  // asked for really covers the whole list.
  EXPECT_LE(reinterpret_cast<const std::uint8_t*>(static_cast<const std::uint32_t*>(tiffParameters[1].Value) + 1),
            tiff.data() + tiff.size());

  // PNG offers no parameters, but it still answers a list, with a count of 0, and not a failure.
  const auto png = ParameterList(image, EncoderClsidPNG);
  EXPECT_EQ(reinterpret_cast<const EncoderParameters*>(png.data())->Count, 0u);

  test::TempDir dir;
  const CLSID unknown{1, 2, 3, {}};
  // One fault in each of the first two: a value above the range with the right type, and a value
  // within it with the wrong type.
  QualityParameter tooHigh(101), asShort(50, EncoderParameterValueTypeShort), good(50);
  const std::string jpg = (dir.Path() / "q.jpg").string();
  // Four bytes, too few even for the fixed part of the list.
  std::vector<std::uint8_t> small(4);
  using Row = StatusRow<TGPImage>;
  // The good save comes after the refused ones and before the unknown encoder, all to the same
  // path. The file must therefore have been written by the good one and have survived the later
  // refusal. The size row reads the status itself, which is why the object reports Ok afterwards.
  RunStatusTable<TGPImage>(image, {
      Row{"list size of an unknown encoder",
          [&](auto& x) { return x.GetEncoderParameterListSize(unknown) == 0 ? x.GetLastStatus() : Ok; },
          UnknownImageFormat, Ok},
      Row{"list into too little",
          [&](auto& x) {
            return x.GetEncoderParameterList(EncoderClsidJPEG, static_cast<std::uint32_t>(small.size()),
                                             reinterpret_cast<EncoderParameters*>(small.data()));
          },
          InvalidParameter, InvalidParameter},
      Row{"quality above 100", [&](auto& x) { return x.Save(jpg, EncoderClsidJPEG, &tooHigh.list); },
          InvalidParameter, InvalidParameter},
      Row{"quality of the wrong type", [&](auto& x) { return x.Save(jpg, EncoderClsidJPEG, &asShort.list); },
          InvalidParameter, InvalidParameter},
      Row{"a good quality", [&](auto& x) { return x.Save(jpg, EncoderClsidJPEG, &good.list); }, Ok, Ok},
      Row{"an unknown encoder", [&](auto& x) { return x.Save(jpg, unknown); }, UnknownImageFormat,
          UnknownImageFormat},
  });
  // A refused save left the file as the good one wrote it.
  EXPECT_GT(std::filesystem::file_size(jpg), 100u);

  // TIFF compression is honoured: a flat picture packs smaller with LZW; a value beyond the compressions is
  // refused.
  {
    // The picture has to be of one colour to pack well, and the graphics has to end before the
    // bitmap is saved.
    TGPGraphics g(&image);
    ASSERT_EQ(g.Clear(kBlue), Ok);
  }
  struct Compression : OneParameter {
    explicit Compression(std::uint32_t v) : OneParameter(EncoderCompression, v) {}
  };
  // One more than CompressionNone serves as a number outside the compressions.
  Compression lzw(EncoderValue::CompressionLZW), none(EncoderValue::CompressionNone),
      beyond(EncoderValue::CompressionNone + 1);
  const std::string packed = (dir.Path() / "lzw.tif").string(), plain = (dir.Path() / "none.tif").string();
  ASSERT_EQ(image.Save(packed, EncoderClsidTIFF, &lzw.list), Ok);
  ASSERT_EQ(image.Save(plain, EncoderClsidTIFF, &none.list), Ok);
  // Only the order of the sizes is compared. Exact sizes would tie the test to how the file
  // happens to be laid out.
  EXPECT_LT(std::filesystem::file_size(packed), std::filesystem::file_size(plain));
  EXPECT_EQ(image.Save(plain, EncoderClsidTIFF, &beyond.list), InvalidParameter);
  // Reading the packed file back shows that it is a usable picture, not merely a small one.
  TGPImage back(packed);
  EXPECT_EQ(back.GetWidth(), 16u);
}

// A bitmap of one colour.
std::unique_ptr<TGPBitmap> Solid(int w, int h, ARGB colour) {
  // The graphics is destroyed when the function returns, and returning moves only the pointer, so
  // the bitmap it draws on is alive throughout. The caller receives a bitmap that nothing else is
  // using.
  auto b = std::make_unique<TGPBitmap>(w, h);
  TGPGraphics g(b.get());
  EXPECT_EQ(g.Clear(colour), Ok);
  return b;
}

// Pages by size and the colour of their last pixel, as our layer reads them back.
std::vector<std::string> PagesOf(TGPImage& file) {
  // Each page becomes a text such as "6x5@192": width, height and horizontal resolution rounded to
  // a whole number. One comparison of lists then checks number, order, size and resolution of the
  // pages.
  std::vector<std::string> out;
  // An image that has no pages counts 0, so the result is then empty and no frame is selected.
  const std::uint32_t n = file.GetFrameCount(FrameDimensionPage);
  for (std::uint32_t i = 0; i < n; ++i) {
    // Changes the active page of the image it was given; afterwards the last page is the active
    // one.
    EXPECT_EQ(file.SelectActiveFrame(FrameDimensionPage, i), Ok);
    std::ostringstream page;
    page << file.GetWidth() << "x" << file.GetHeight() << "@" << std::lround(file.GetHorizontalResolution());
    out.push_back(page.str());
  }
  return out;
}

TEST_F(ImagesSet, PagesAddedToATiffFile) {
  test::TempDir dir;
  // Different in size, colour and, below, in resolution, so a page that took over anything from
  // its neighbour would be noticed.
  auto first = Solid(4, 3, kRed), second = Solid(6, 5, kBlue);
  ASSERT_EQ(second->SetResolution(192, 192), Ok);
  const std::string file = (dir.Path() / "pages.tif").string();
  const SaveFlag multi(EncoderValue::MultiFrame), page(EncoderValue::FrameDimensionPage), flush(EncoderValue::Flush),
      last(EncoderValue::LastFrame);
  using Row = StatusRow<TGPImage>;
  // The rows tell the life of a file of pages: nothing can be added before Save with the
  // multi-frame flag opens it, pages follow, and after the flush it is closed again. The refused
  // calls in the middle must leave it open, or the flush would fail.
  RunStatusTable<TGPImage>(*first, {
      Row{"SaveAdd before a file is open", [&](auto& x) { return x.SaveAdd(second.get(), &page.list); }, WrongState,
          WrongState},
      Row{"a file of pages", [&](auto& x) { return x.Save(file, EncoderClsidTIFF, &multi.list); }, Ok, Ok},
      Row{"a second page", [&](auto& x) { return x.SaveAdd(second.get(), &page.list); }, Ok, Ok},
      Row{"the image itself again", [&](auto& x) { return x.SaveAdd(&page.list); }, Ok, Ok},
      // The file being written stays with the image that started it.
      Row{"a copy adds nothing",
          [&](auto& x) {
            // The copy is made while the file is open. Its SaveAdd answers WrongState, but the
            // status of the original stays Ok, because the failure belongs to the copy.
            std::unique_ptr<TGPImage> copy(x.Clone());
            return copy->SaveAdd(&page.list);
          },
          WrongState, Ok},
      Row{"an unknown save flag", [&](auto& x) { return x.SaveAdd(&last.list); }, InvalidParameter,
          InvalidParameter},
      Row{"a flush as a page of another image", [&](auto& x) { return x.SaveAdd(second.get(), &flush.list); },
          InvalidParameter, InvalidParameter},
      Row{"flush", [&](auto& x) { return x.SaveAdd(&flush.list); }, Ok, Ok},
      Row{"SaveAdd after the flush", [&](auto& x) { return x.SaveAdd(&page.list); }, WrongState, WrongState},
  });
  TGPImage back(file);
  ASSERT_EQ(back.GetLastStatus(), Ok);
  // The second image between two appearances of the first, in the order of the calls. The image
  // that started the file may be added again like any other.
  EXPECT_EQ(PagesOf(back), (std::vector<std::string>{"4x3@96", "6x5@192", "4x3@96"}));
  ARGB c = 0;
  TGPBitmap again(file);
  ASSERT_EQ(again.SelectActiveFrame(FrameDimensionPage, 1), Ok);
  ASSERT_EQ(again.GetPixel(5, 4, c), Ok);
  EXPECT_EQ(c, kBlue);

  // Into a stream, after what it already holds; the file is whole after every step.
  std::stringstream stream;
  // Four bytes already in the stream. The TIFF is written after them and has to count its internal
  // offsets from its own start, or it could not be read once the four bytes are cut off.
  stream << "head";
  ASSERT_EQ(second->Save(&stream, EncoderClsidTIFF, &multi.list), Ok);
  {
    // Read before the flush: even with the file still open for more pages, what is in the stream
    // so far is a complete picture of one page.
    std::stringstream copy(stream.str().substr(4));
    TGPImage one(&copy);
    EXPECT_EQ(one.GetFrameCount(FrameDimensionPage), 1u);
  }
  // The roles are exchanged here: `second` started this file, so it has to be the one that adds
  // `first`.
  ASSERT_EQ(second->SaveAdd(first.get(), &page.list), Ok);
  ASSERT_EQ(second->SaveAdd(&flush.list), Ok);
  // Adding a page may go back and change earlier bytes of the TIFF, but it must not touch what
  // stood in front of it.
  EXPECT_EQ(stream.str().substr(0, 4), "head");
  std::stringstream pages(stream.str().substr(4));
  TGPImage two(&pages);
  EXPECT_EQ(PagesOf(two), (std::vector<std::string>{"6x5@192", "4x3@96"}));

  // Pages in a compression: the file holds them, and a refused compression leaves nothing open.
  struct TwoParameters {
    // Has room for one entry only, so a list of two continues into the member that follows.
    EncoderParameters list;
    EncoderParameter second;  // the list's second entry, as the list lays them out
    // Both values live in the same object as the entries pointing at them, so the object must stay
    // in place while it is in use.
    std::uint32_t multiFrame = EncoderValue::MultiFrame, compression = EncoderValue::CompressionLZW;
  } both;
  // The encoder steps from the first entry to the second by the size of an entry. If padding came
  // between the two members it would read the wrong bytes, so this is settled when compiling.
  static_assert(offsetof(TwoParameters, second) == offsetof(EncoderParameters, Parameter) + sizeof(EncoderParameter));
  both.list.Count = 2;
  both.list.Parameter[0] = {EncoderSaveFlag, 1, EncoderParameterValueTypeLong, &both.multiFrame};
  both.second = {EncoderCompression, 1, EncoderParameterValueTypeLong, &both.compression};
  ASSERT_EQ(first->Save(file, EncoderClsidTIFF, &both.list), Ok);
  // Only the page flag is passed for the second page; the compression was given when the file was
  // started.
  ASSERT_EQ(first->SaveAdd(second.get(), &page.list), Ok);
  EXPECT_EQ(first->SaveAdd(&flush.list), Ok);
  TGPImage packed(file);
  EXPECT_EQ(PagesOf(packed), (std::vector<std::string>{"4x3@96", "6x5@192"}));
  // The entry points at this member, so changing it changes the list without building it again.
  // The value 1 is not accepted as a compression.
  both.compression = 1;
  EXPECT_EQ(first->Save(file, EncoderClsidTIFF, &both.list), InvalidParameter);
  // The refused Save had asked for a file of pages as well. WrongState here shows that it opened
  // none that a page could be added to.
  EXPECT_EQ(first->SaveAdd(&page.list), WrongState);
}

TEST_F(ImagesSet, PillowReadsTheSavedPages) {
  // An empty answer means that no Python with Pillow was found; the test then reports the missing
  // peer and cannot judge the file.
  const std::string python = test::PythonWith("PIL");
  if (python.empty()) TW_PEER_MISSING() << "python3-pil is not installed";
  test::TempDir dir;
  // The first page is half transparent, so the check also covers alpha on its way through the
  // file.
  auto first = Solid(4, 3, 0x80FF0000), second = Solid(6, 5, kBlue);
  ASSERT_EQ(second->SetResolution(192, 192), Ok);
  const std::string file = (dir.Path() / "pages.tif").string(), out = (dir.Path() / "pages.txt").string();
  const SaveFlag multi(EncoderValue::MultiFrame), page(EncoderValue::FrameDimensionPage), flush(EncoderValue::Flush);
  ASSERT_EQ(first->Save(file, EncoderClsidTIFF, &multi.list), Ok);
  ASSERT_EQ(first->SaveAdd(second.get(), &page.list), Ok);
  ASSERT_EQ(first->SaveAdd(&flush.list), Ok);
  // Writes one line for each page: size, last pixel as RGBA and rounded resolution. It goes to a
  // file and not to the console, so the test can compare the text as a whole.
  const auto script = dir.Write("pages.py",
                                "import sys\n"
                                "from PIL import Image\n"
                                "im = Image.open(sys.argv[1])\n"
                                "with open(sys.argv[2], 'w') as out:\n"
                                "    for i in range(im.n_frames):\n"
                                "        im.seek(i)\n"
                                "        w, h = im.size\n"
                                "        px = im.convert('RGBA').getpixel((w - 1, h - 1))\n"
                                "        dpi = round(im.info.get('dpi', (0, 0))[0])\n"
                                "        out.write('%dx%d %d,%d,%d,%d %d\\n' % ((w, h) + px + (dpi,)))\n");
  // The paths are put in single quotes for the shell, so spaces in the temporary directory do no
  // harm.
  const std::string cmd = python + " '" + script.string() + "' '" + file + "' '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(out);
  std::stringstream read;
  read << in.rdbuf();
  // The last pixel was 0x80FF0000, which Pillow gives as 255,0,0,128: colour first, alpha last,
  // and not multiplied by alpha.
  EXPECT_EQ(read.str(), "4x3 255,0,0,128 96\n6x5 0,0,255,255 192\n");
}

// Each compression through the independent readers: tiffinfo names the scheme of every page, Pillow reads the
// pixels back. The fax compressions keep black and white only: dark pixels black, light and transparent ones
// white; the others keep every colour and its alpha.
TEST_F(ImagesSet, TiffCompressionsReadBackByTiffinfoAndPillow) {
  const std::string python = test::PythonWith("PIL");
  if (python.empty()) TW_PEER_MISSING() << "python3-pil is not installed";
  // The shell's own lookup tells whether the program exists; its output is thrown away and only
  // the exit code counts.
  if (std::system("command -v tiffinfo >/dev/null 2>&1") != 0) TW_PEER_MISSING() << "libtiff-tools is not installed";
  test::TempDir dir;
  // 19 x 3 (not a whole number of bytes a row): dark red, mid grey, light yellow, transparent black, navy.
  const std::vector<ARGB> row = {0xFF800000, 0xFF606060, 0xFFFFFF80, 0x00000000, 0xFF000080};
  std::vector<ARGB> px;
  // Adding y shifts the colours by one in each row, so rows that were exchanged or repeated would
  // differ. At one bit a pixel, 19 pixels need 3 bytes with 5 bits left over.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 19; ++x) px.push_back(row[(x + y) % row.size()]);
  auto picture = BitmapOf(19, 3, px);
  auto second = Solid(5, 4, kBlack);
  // Prints the first five pixels of row 0 of each page, one of each colour in `row`, as
  // hexadecimal RGBA.
  const auto script = dir.Write("read.py",
                                "import sys\n"
                                "from PIL import Image\n"
                                "im = Image.open(sys.argv[1])\n"
                                "for i in range(im.n_frames):\n"
                                "    im.seek(i)\n"
                                "    rgba = im.convert('RGBA')\n"
                                "    print(im.size[0], im.size[1], ' '.join('%02x%02x%02x%02x' % rgba.getpixel((x, 0))\n"
                                "          for x in range(5)))\n");
  // Runs a command with its output and its error messages sent to a file, then returns that text.
  // A failing exit code is recorded but the text is still returned, so it can appear in the
  // messages of the later checks.
  auto run = [&](const std::string& cmd, const std::string& out) {
    EXPECT_EQ(std::system((cmd + " > '" + out + "' 2>&1").c_str()), 0) << cmd;
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  struct Case {
    std::uint32_t compression;
    const char* scheme;  // as tiffinfo names it
    const char* firstRow;  // the first five pixels as RGBA
  };
  // The colours of `row` with alpha moved to the end: 0xFF800000 is written as 800000ff.
  const char* colours = "800000ff 606060ff ffff80ff 00000000 000080ff";
  // The same five pixels in black and white: dark red, mid grey and navy turn black, while light
  // yellow and the transparent pixel turn white.
  const char* blackWhite = "000000ff 000000ff ffffffff ffffffff 000000ff";
  const Case cases[] = {
      {EncoderValue::CompressionNone, "None", colours},
      {EncoderValue::CompressionLZW, "LZW", colours},
      {EncoderValue::CompressionCCITT3, "CCITT Group 3", blackWhite},
      {EncoderValue::CompressionCCITT4, "CCITT Group 4", blackWhite},
      {EncoderValue::CompressionRle, "CCITT RLE", blackWhite},
  };
  const SaveFlag page(EncoderValue::FrameDimensionPage), flush(EncoderValue::Flush);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    // Made anew in each round, because the first half of the round rearranges its entries.
    struct TwoParameters {
      EncoderParameters list;
      EncoderParameter second;
      std::uint32_t multiFrame = EncoderValue::MultiFrame, compression = 0;
    } both;
    both.compression = c.compression;
    both.list.Count = 2;
    both.list.Parameter[0] = {EncoderSaveFlag, 1, EncoderParameterValueTypeLong, &both.multiFrame};
    both.second = {EncoderCompression, 1, EncoderParameterValueTypeLong, &both.compression};
    const std::string one = (dir.Path() / "one.tif").string(), two = (dir.Path() / "two.tif").string(),
                      out = (dir.Path() / "out.txt").string();
    // One page, without the multi-frame flag.
    both.list.Count = 1;
    // With a count of 1 only the first entry is read, so the compression moves there. It still
    // points at the value in `both`.
    both.list.Parameter[0] = both.second;
    ASSERT_EQ(picture->Save(one, EncoderClsidTIFF, &both.list), Ok);
    const std::string info = run("tiffinfo '" + one + "'", out);
    // The line end is part of the text searched for, so a scheme whose name merely begins the same
    // way does not match.
    EXPECT_NE(info.find(std::string("Compression Scheme: ") + c.scheme + "\n"), std::string::npos) << info;
    EXPECT_EQ(run(python + " '" + script.string() + "' '" + one + "'", out),
              std::string("19 3 ") + c.firstRow + "\n");
    // Two pages, the second added.
    both.list.Count = 2;
    // The first entry was overwritten for the single page and has to be the save flag again; the
    // second still holds the compression.
    both.list.Parameter[0] = {EncoderSaveFlag, 1, EncoderParameterValueTypeLong, &both.multiFrame};
    ASSERT_EQ(picture->Save(two, EncoderClsidTIFF, &both.list), Ok);
    // No compression is passed with the added page. The count below shows that it takes the one
    // the file was started with.
    ASSERT_EQ(picture->SaveAdd(second.get(), &page.list), Ok);
    ASSERT_EQ(picture->SaveAdd(&flush.list), Ok);
    const std::string pages = run("tiffinfo '" + two + "'", out);
    std::size_t schemes = 0;
    // Each search starts one character after the last find, so every mention is counted once. Two
    // are expected, one for each page.
    for (std::size_t at = pages.find(std::string("Compression Scheme: ") + c.scheme + "\n"); at != std::string::npos;
         at = pages.find(std::string("Compression Scheme: ") + c.scheme + "\n", at + 1))
      ++schemes;
    EXPECT_EQ(schemes, 2u) << pages;
    // Page numbers count from 0, so "1-2" is the second page of two.
    EXPECT_NE(pages.find("Page Number: 1-2"), std::string::npos) << pages;
    // The first page must read the same as in the single-page file. The second is black
    // throughout, a colour that the fax compressions keep too.
    EXPECT_EQ(run(python + " '" + script.string() + "' '" + two + "'", out),
              std::string("19 3 ") + c.firstRow + "\n5 4 000000ff 000000ff 000000ff 000000ff 000000ff\n");
  }
}

// A picture with detail for the encoder to lose: gradients, edges and a deterministic speckle.
std::unique_ptr<TGPBitmap> DetailedPicture(int size) {
  // Returns the same size x size picture on every run, so results that depend on its detail can be
  // repeated.
  std::vector<ARGB> px;
  std::uint32_t seed = 12345;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The multiplication is meant to overflow: unsigned arithmetic wraps at 32 bits, which the
      // language defines, so the sequence is the same on any platform.
      seed = seed * 1103515245u + 12345u;
      // Six bits from the upper half of the seed, so 0 to 63.
      const int noise = static_cast<int>((seed >> 16) & 0x3F);
      // Red is a ramp whose sum with the noise may pass 255 and is then cut to 8 bits, which makes
      // hard edges near the right side. Green is a board of 8-pixel squares and reaches at most
      // 200 + 31 = 231, so it needs no cut.
      const int r = (x * 255 / size + noise) & 0xFF, g = ((x / 8 + y / 8) % 2) * 200 + noise / 2,
                b = (y * 255 / size) ^ noise;
      px.push_back(NewGPColor(255, std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)));
    }
  return BitmapOf(size, size, px);
}

// A picture drawn four times, scaled up: as it is, through a grey matrix, keyed and through a threshold (each
// adjusted before it is scaled, so blends of adjusted colours). Kept for looking at with TW_KEEP_PICTURES=dir.
TEST_F(ImagesSet, AttributesOnAScaledPicture) {
  auto picture = DetailedPicture(32);
  // Four squares of 64 side by side, one for each way of drawing.
  TGPBitmap canvas(4 * 64, 64);
  TGPGraphics g(&canvas);
  ASSERT_EQ(g.Clear(kWhite), Ok);
  ColorMatrix grey;  // the luminance of each colour into all three channels
  // Each input row has the same weight in the three output columns, so red, green and blue come
  // out equal. The weights add up to 1, which keeps white white.
  for (int i = 0; i < 3; ++i) {
    grey.m[0][i] = 0.299f;
    grey.m[1][i] = 0.587f;
    grey.m[2][i] = 0.114f;
  }
  // Alpha is kept as it is; without this entry the picture would come out fully transparent.
  grey.m[3][3] = grey.m[4][4] = 1;
  TGPImageAttributes plain, greyed, keyed, cut;
  ASSERT_EQ(greyed.SetColorMatrix(grey), Ok);
  // The limits leave red and green free and catch blue from 0 to 0x7F.
  ASSERT_EQ(keyed.SetColorKey(0xFF000000, 0xFFFFFF7F), Ok);  // every colour with little blue
  ASSERT_EQ(cut.SetThreshold(0.5f), Ok);
  TGPImageAttributes* all[] = {&plain, &greyed, &keyed, &cut};
  // The 32-pixel picture is drawn at twice its size, so target pixels between source pixels are
  // blends of colours that were already adjusted.
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(g.DrawImage(picture.get(), TGPRectF{Single(64 * i), 0, 64, 64}, 0, 0, 32, 32, UnitPixel, all[i]), Ok);
  // Off unless the variable is set. The directory it names must exist, as a failed save ends the
  // test.
  if (const char* keep = std::getenv("TW_KEEP_PICTURES")) {
    const std::string file = std::string(keep) + "/attributes.png";
    ASSERT_EQ(canvas.Save(file, EncoderClsidPNG), Ok);
  }
  const auto red = [](ARGB c) { return int((c >> 16) & 0xFF); };
  const auto green = [](ARGB c) { return int((c >> 8) & 0xFF); };
  const auto blue = [](ARGB c) { return int(c & 0xFF); };
  int greys = 0, shown = 0, lowBlue = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      ARGB c = 0;
      // x is moved by 64 to read the grey square and by 128 below to read the keyed one.
      canvas.GetPixel(64 + x, y, c);
      // A comparison counts as 0 or 1, so this adds up the pixels whose three channels are equal.
      greys += red(c) == green(c) && green(c) == blue(c);
      canvas.GetPixel(128 + x, y, c);
      shown += c == kWhite;
      // Kept colours have a blue of 0x80 or more, and blending with white or with each other
      // cannot go lower. The limit lies slightly under that to allow for rounding.
      lowBlue += blue(c) < 0x7C;
    }
  // Blends of greys are grey again, so scaling gives no excuse and all 4096 pixels have to pass.
  EXPECT_EQ(greys, 64 * 64);
  // Keyed colours (little blue) left the white showing; what shows, blended with white or with its kept
  // neighbours, has much blue.
  EXPECT_GT(shown, 64 * 64 / 4);
  // Between a quarter and three quarters of the square has to be white. The wide bounds suit a
  // blue ramp that spends about half its length under the key's limit.
  EXPECT_LT(shown, 64 * 64 * 3 / 4);
  EXPECT_EQ(lowBlue, 0);
}

TEST_F(ImagesSet, PillowFindsJpegQualityOrdered) {
  const std::string python = test::PythonWith("PIL");
  if (python.empty()) TW_PEER_MISSING() << "python3-pil is not installed";
  test::TempDir dir;
  // Detail is needed here: a flat picture would lose almost nothing at either quality, and the two
  // errors could not be told apart.
  auto picture = DetailedPicture(96);
  const std::string source = (dir.Path() / "source.png").string(), low = (dir.Path() / "q10.jpg").string(),
                    high = (dir.Path() / "q90.jpg").string(), out = (dir.Path() / "result.txt").string();
  ASSERT_EQ(picture->Save(source, EncoderClsidPNG), Ok);
  QualityParameter q10(10), q90(90);
  ASSERT_EQ(picture->Save(low, EncoderClsidJPEG, &q10.list), Ok);
  ASSERT_EQ(picture->Save(high, EncoderClsidJPEG, &q90.list), Ok);
  // For each JPEG the script writes the mean absolute difference from the source over all channel
  // bytes, the lower quality first. It also asserts the format and size, so a file of another kind
  // makes the command fail.
  const auto script = dir.Write("judge.py",
                                "import sys\n"
                                "from PIL import Image\n"
                                "src = Image.open(sys.argv[1]).convert('RGB')\n"
                                "with open(sys.argv[4], 'w') as out:\n"
                                "    for name in sys.argv[2:4]:\n"
                                "        im = Image.open(name)\n"
                                "        im.load()\n"
                                "        assert im.format == 'JPEG' and im.size == src.size, (im.format, im.size)\n"
                                "        a, b = src.tobytes(), im.convert('RGB').tobytes()\n"
                                "        out.write('%f\\n' % (sum(abs(x - y) for x, y in zip(a, b)) / len(a)))\n");
  const std::string cmd = python + " '" + script.string() + "' '" + source + "' '" + low + "' '" + high + "' '" +
                          out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(out);
  // Errors cannot be negative, so -1 marks a value that was not read.
  double errorLow = -1, errorHigh = -1;
  in >> errorLow >> errorHigh;
  // The stream turns false if either number was missing or unreadable, so one check covers both.
  ASSERT_TRUE(in) << "no result from Pillow";
  EXPECT_GT(errorLow, errorHigh * 1.5) << "quality 10 should lose clearly more than quality 90";
  // Some loss is expected even at quality 90. An error of exactly 0 would suggest that the picture
  // was not compressed as a JPEG at all.
  EXPECT_GT(errorHigh, 0);
  EXPECT_LT(std::filesystem::file_size(low), std::filesystem::file_size(high));
}


// Bitmap resources: a packed bitmap as a resource compiler stores it (no file header; the colour table as long
// as the header says) and a whole bitmap file, found by name under the type "BITMAP" whatever module is named.
TEST_F(ImagesSet, BitmapsFromCompiledInResources) {
  // Appends the low bytes of v, lowest first, so the headers below are built in file order, field
  // by field.
  auto le = [](std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Builds the 40-byte header: 4 + 4 + 4 + 2 + 2 + 16 + 4 + 4. `used` is the number of colours in
  // the table, with 0 for a picture that brings none.
  auto infoHeader = [&](std::vector<std::uint8_t>& out, int w, int h, int bits, std::uint32_t used) {
    le(out, 40, 4);
    le(out, static_cast<std::uint32_t>(w), 4);
    le(out, static_cast<std::uint32_t>(h), 4);  // positive: the bottom row first
    le(out, 1, 2);
    le(out, static_cast<std::uint32_t>(bits), 2);
    for (int i = 0; i < 4; ++i) le(out, 0, 4);  // compression, image size, resolutions
    le(out, used, 4);
    le(out, 0, 4);
  };
  // 2 x 2 at 24 bits: rows of 6 bytes padded to 8, blue-green-red.
  static std::vector<std::uint8_t> trueColour;
  // The byte lists are static, so the registered resources still have their data after the test
  // has returned. Clearing them keeps a repeated run in the same process from appending to the old
  // bytes.
  trueColour.clear();
  infoHeader(trueColour, 2, 2, 24, 0);
  const std::uint8_t rows[] = {0, 0, 255, 0, 255, 0, 0, 0,           // bottom: red, green
                               255, 0, 0, 255, 255, 255, 0, 0};      // top: blue, white
  trueColour.insert(trueColour.end(), std::begin(rows), std::end(rows));
  // 2 x 1 at 8 bits with a table of only two colours (black, yellow): the bits start right after them.
  static std::vector<std::uint8_t> shortTable;
  shortTable.clear();
  infoHeader(shortTable, 2, 1, 8, 2);
  // Two entries of blue, green, red and a zero byte, then the row: index 1 (yellow), index 0
  // (black) and two bytes of padding. A reader that assumed a full table of 256 colours would look
  // for the row far beyond these 12 bytes.
  const std::uint8_t table[] = {0, 0, 0, 0, 0, 255, 255, 0, 1, 0, 0, 0};
  shortTable.insert(shortTable.end(), std::begin(table), std::end(table));
  // A whole bitmap file.
  static QByteArray file;
  {
    QImage img(3, 1, QImage::Format_RGB32);
    // Three different colours, written by Qt, so the file's header and row layout do not come from
    // this test's own code.
    img.setPixel(0, 0, 0xFF00FF00);
    img.setPixel(1, 0, 0xFF0000FF);
    img.setPixel(2, 0, 0xFFFF0000);
    QBuffer buf(&file);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buf, "BMP"));
  }
  // The type is part of the key along with the name. The names are registered in capitals and
  // looked up below in other spellings too.
  RegisterResource("TEST CHART", "BITMAP", trueColour);
  RegisterResource("TEST PALETTE", "BITMAP", shortTable);
  RegisterResource("TEST FILE", "BITMAP",
                   {reinterpret_cast<const std::uint8_t*>(file.constData()), static_cast<std::size_t>(file.size())});
  RegisterResource("TEST PICTURE", "PNG", shortTable);  // another type: not a bitmap resource
  struct Case {
    const char* name;
    std::uint32_t w, h;
    std::vector<ARGB> pixels;  // row by row from the top
  };
  // The pixels are listed from the top, while the bytes above store the bottom row first; the
  // true-colour case therefore starts with blue and not with red. Two names differ in case from
  // the registered ones and must still be found.
  const Case cases[] = {{"test chart", 2, 2, {kBlue, kWhite, kRed, kGreen}},
                        {"TEST PALETTE", 2, 1, {0xFFFFFF00, 0xFF000000}},
                        {"Test File", 3, 1, {kGreen, kBlue, kRed}}};
  // Its address is passed as the module. It belongs to no real module, and the resources are found
  // all the same.
  int module = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TGPBitmap> b(TGPBitmap::FromResource(&module, c.name));
    ASSERT_EQ(b->GetLastStatus(), Ok);
    ASSERT_EQ(b->GetWidth(), c.w);
    ASSERT_EQ(b->GetHeight(), c.h);
    for (std::uint32_t i = 0; i < c.pixels.size(); ++i) {
      ARGB got = 0;
      // Turns the running number into a place: for a width of 2, number 3 is x = 1, y = 1.
      ASSERT_EQ(b->GetPixel(static_cast<std::int32_t>(i % c.w), static_cast<std::int32_t>(i / c.w), got), Ok);
      EXPECT_EQ(got, c.pixels[i]) << "pixel " << i;
    }
  }
  // The name exists, but under the type "PNG", so it is reported like a name that does not exist.
  // The null module plays no part, because the module named does not matter.
  std::unique_ptr<TGPBitmap> other(TGPBitmap::FromResource(nullptr, "TEST PICTURE"));
  EXPECT_EQ(other->GetLastStatus(), InvalidParameter);
  EXPECT_EQ(other->GetWidth(), 0u);
}

}  // namespace
}  // namespace dynamic_images_test
}  // namespace tidewell::gdiplus
