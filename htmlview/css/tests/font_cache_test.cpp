// The font cache over the deterministic font provider: measured once per face, height, style and set.

#include <gtest/gtest.h>

#include "htmlview/tests/fake_font_provider.h"
#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/tests/null_canvas.h"
#include "htmlview/tests/style_doc.h"
#include "htmlview/text/font_cache.h"

namespace tidewell::htmlview {
namespace {

class FontCache : public test::HtmlViewTest {
 protected:
  // Declared before the cache, so the fake provider is constructed first and destroyed last,
  // outliving the cache that measures through it.
  test::ScopedFakeFonts fonts;
  ThtFontCache cache;
};

ThtFontInfo Info(std::u16string name, double size, TColor color = 0) {
  ThtFontInfo i;
  i.iName = std::move(name);
  i.iSize = size;
  i.iColor = color;
  return i;
}

TEST_F(FontCache, HeightAndMetrics) {
  ThtFontInfo i = Info(u"Arial", 12);
  auto f = cache.GetFontLike(i, 96);
  // 12 points at 96 pixels per inch is 12 * 96 / 72 = 16 pixels; Height holds it negated while
  // tmHeight stays positive.
  EXPECT_EQ(f->Height, -16);
  EXPECT_EQ(f->tmHeight, 16);
  EXPECT_EQ(f->tmDescent, 4);
  EXPECT_EQ(f->EmSize, 16);
  EXPECT_EQ(f->ExSize, 8);
  EXPECT_EQ(FontHeightFromPoints(9.6, 96), -13);   // 12.8
  EXPECT_EQ(FontHeightFromPoints(7.5, 96), -10);   // 10.0
  EXPECT_EQ(FontHeightFromPoints(1.875, 96), -2);  // 2.5 -> 2, half to even
}

TEST_F(FontCache, TwoColoursAreTwoObjectsMeasuredOnce) {
  ThtFontInfo red = Info(u"Arial", 12, 0xFF);
  // The face differs from the first only in letter case, so the single provider call below also
  // shows that face names are matched without regard to case.
  ThtFontInfo blue = Info(u"arial", 12, 0xFF0000);
  auto a = cache.GetFontLike(red, 96);
  auto b = cache.GetFontLike(blue, 96);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->Color, 0xFFu);
  EXPECT_EQ(b->Color, 0xFF0000u);
  EXPECT_EQ(fonts.Provider.Calls, 1);
  EXPECT_EQ(cache.CachedFonts(), 1);
  ThtFontInfo bold = Info(u"ARIAL", 12);
  bold.iStyle = fsBold;
  cache.GetFontLike(bold, 96);
  ThtFontInfo bigger = Info(u"Arial", 13);
  cache.GetFontLike(bigger, 96);
  // One call each for the regular 16 px font, the bold one and the 13 point one, which rounds from
  // 17.33 to 17 px.
  EXPECT_EQ(fonts.Provider.Calls, 3);
  // Sizes that round to the same pixel height share the font.
  ThtFontInfo near = Info(u"Arial", 12.1);
  // 12.1 points is 16.13 px, which rounds to the 16 px already measured.
  cache.GetFontLike(near, 96);
  EXPECT_EQ(fonts.Provider.Calls, 3);
  EXPECT_EQ(cache.Measurements(), 3);
}

TEST_F(FontCache, SymbolFaceGetsSymbolSetAndStaysCached) {
  ThtFontInfo s = Info(u"Symbol", 12);
  s.iCharSet = 204;
  auto f = cache.GetFontLike(s, 96);
  EXPECT_EQ(f->CharSet, SYMBOL_CHARSET);
  // Counted after the first request. The font comes back with a different set than the 204 asked
  // for, so a lookup that compared only the resulting set would miss and measure again on each
  // pass of the loop.
  const int calls = fonts.Provider.Calls;
  for (int k = 0; k < 3; ++k) cache.GetFontLike(s, 96);
  EXPECT_EQ(fonts.Provider.Calls, calls);
  EXPECT_EQ(cache.CachedFonts(), 1);
  // Another set on an ordinary face is measured again with that set.
  ThtFontInfo cyr = Info(u"Arial", 12);
  cyr.iCharSet = 204;
  EXPECT_EQ(cache.GetFontLike(cyr, 96)->CharSet, 204);
}

TEST_F(FontCache, LetterSpacingConvertedOnce) {
  ThtFontInfo i = Info(u"Arial", 12);
  i.iCharExtra = std::u16string(u"0.5em");
  auto f = cache.GetFontLike(i, 96);
  // Half an em of the 16 px font is 8 px.
  EXPECT_EQ(f->CharExtra, 8);
  // The caller's own record is changed: the text "0.5em" is replaced by the integer 8, so a later
  // request with the same record has nothing left to convert.
  ASSERT_TRUE(VarIsInt(i.iCharExtra));
  EXPECT_EQ(VarInt(i.iCharExtra), 8);
  i.iCharExtra = std::u16string(u"2pc");
  // A pica is 12 points, so 2pc is 24 points, or 32 px at 96 pixels per inch.
  EXPECT_EQ(cache.GetFontLike(i, 96)->CharExtra, 32);
  i.iCharExtra = std::u16string(u"normal");
  EXPECT_EQ(cache.GetFontLike(i, 96)->CharExtra, 0);
}

// A font made the canvas's font: its face, pixel height, style, the colour given and its letter spacing.
TEST_F(FontCache, AFontGoesToTheCanvasWithItsLetterSpacing) {
  struct Canvas : test::NullCanvas {
    void SetTextCharacterExtra(int pixels) override { Extra = pixels; }
    // Starts at a value the test never expects, so a call that was not made cannot pass for a
    // spacing.
    int Extra = -1;
  } canvas;
  ThtFontInfo i = Info(u"Arial", 12, 0x0000FF);
  i.iStyle = fsBold | fsUnderline;
  i.iCharExtra = int64_t{3};
  auto f = cache.GetFontLike(i, 96);
  // The colour passed here wins over the 0x0000FF of the font record, and its top byte is dropped
  // before it reaches the canvas.
  f->AssignToCanvas(canvas, 0x01FF0000);
  EXPECT_EQ(canvas.F.Name, "Arial");
  EXPECT_EQ(canvas.F.PixelHeight, 16);
  EXPECT_EQ(canvas.F.Style, fsBold | fsUnderline);
  EXPECT_EQ(canvas.F.Color, 0xFF0000);
  EXPECT_EQ(canvas.Extra, 3);
}

TEST_F(FontCache, PropertySetsShareMeasurements) {
  test::StyleDoc doc;
  doc.Push(u"body").Font();
  // Taken after the body's font is resolved, so the loop must add nothing: each paragraph ends up
  // with a font already measured.
  const int before = fonts.Provider.Calls;
  EXPECT_GT(before, 0);
  for (int k = 0; k < 50; ++k) {
    doc.Push(u"p").Font();
    doc.Pop();
  }
  EXPECT_EQ(fonts.Provider.Calls, before);
  // Property sets go through the global cache, not the fixture's own, so the entry is counted
  // there.
  EXPECT_EQ(GlobalFontCache().CachedFonts(), 1);
}

}  // namespace
}  // namespace tidewell::htmlview
