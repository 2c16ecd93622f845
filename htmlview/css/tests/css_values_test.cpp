// Colours, keywords, media features and the unit conversions of the CSS code.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <utility>

#include "htmlview/css/css_keywords.h"
#include "htmlview/css/css_units.h"
#include "htmlview/tests/htmlview_fixture.h"

namespace tidewell::htmlview {
namespace {

using test::HtmlViewTest;
using test::Utf8;

class CssValues : public HtmlViewTest {};

constexpr TColor Bgr(uint32_t r, uint32_t g, uint32_t b) {
  return r | (g << 8) | (b << 16);
}

TEST_F(CssValues, ColourTextsParseToBgrValues) {
  struct Case {
    const char16_t* text;
    bool needPound;
    bool ok;
    TColor color;
  } cases[] = {
      {u"#abc", true, true, Bgr(0xAA, 0xBB, 0xCC)},
      {u"#aabbcc", true, true, Bgr(0xAA, 0xBB, 0xCC)},
      {u"1234", false, true, Bgr(0, 0x12, 0x34)},
      {u"1234", true, false, 0},
      {u"#ff0000#00ff00", true, true, Bgr(0, 0xFF, 0)},
      {u"00ff00", false, true, Bgr(0, 0xFF, 0)},
      {u"00ff00", true, false, 0},
      {u"Red", true, true, Bgr(0xFF, 0, 0)},
      {u"RED", false, true, Bgr(0xFF, 0, 0)},
      {u"  red  ", false, true, Bgr(0xFF, 0, 0)},
      {u"transparent", true, true, NoColor},
      {u"none", true, true, NoColor},
      {u"rgb(255, 0, 0)", true, true, Bgr(0xFF, 0, 0)},
      {u"rgb(100%,0,0)", true, true, Bgr(0xFF, 0, 0)},
      {u"rgb(300,-5,12)", true, true, Bgr(0xFF, 0, 12)},
      {u"rgb(x%,1.5,7)", true, true, Bgr(0, 2, 7)},  // a channel with decimals rounds (halves to even)
      {u"rgb 1,2,3", true, false, 0},
      {u"hsl(120,100%,50%)", true, true, Bgr(0, 0xFF, 0)},
      {u"hsl(480,100%,50%)", true, true, Bgr(0, 0xFF, 0)},
      {u"hsl(-240,100%,50%)", true, true, Bgr(0, 0xFF, 0)},
      {u"hsl(0,0%,50%)", true, true, Bgr(128, 128, 128)},
      {u"hsl(3.14159265rad, 100%, 50%)", true, true, Bgr(0, 0xFF, 0xFF)},  // 180 degrees
      {u"hsl(1.0471976rad 100% 50%)", true, true, Bgr(0xFF, 0xFF, 0)},     // 60 degrees
      // Space-separated values take a fourth (the alpha) only after a "/".
      {u"rgb(10 20 30 / 50%)", true, true, Bgr(10, 20, 30)},
      {u"rgb(10 20 30 40)", true, false, 0},
      {u"hsl(120 100% 50% 0.5)", true, false, 0},
      {u"crimson", true, true, Bgr(0xDC, 0x14, 0x3C)},
      {u"rebeccapurple", true, true, Bgr(0x66, 0x33, 0x99)},
      {u"appworkspace", true, true, 0xFF00000C},
      {u"buttonface", true, true, 0xFF00000F},
      {u"scrollbar", true, true, 0xFF000000},
      {u"", false, false, 0},
      {u"#", true, false, 0},
      {u"#123456789", true, false, 0},
      {u"#12g", true, false, 0},
      {u"nosuchcolour", false, false, 0},
  };
  for (const auto& c : cases) {
    TColor got = 0x77777777;
    EXPECT_EQ(ParseColor(c.text, c.needPound, got), c.ok) << Utf8(c.text);
    if (c.ok) {
      EXPECT_EQ(got, c.color) << Utf8(c.text);
    }
  }
}

TEST_F(CssValues, AlphaOfRgbaAndHsla) {
  TColor c = 0;
  uint8_t a = 0;
  ASSERT_TRUE(ParseColorAlpha(u"rgba(0,0,255,0.5)", true, c, a));
  EXPECT_EQ(c, Bgr(0, 0, 0xFF));
  EXPECT_EQ(a, 127);
  ASSERT_TRUE(ParseColorAlpha(u"hsla(0,100%,50%,0.25)", true, c, a));
  EXPECT_EQ(c, Bgr(0xFF, 0, 0));
  EXPECT_EQ(a, 63);
  ASSERT_TRUE(ParseColorAlpha(u"rgba(1,2,3,x)", true, c, a));
  EXPECT_EQ(a, 255);
  ASSERT_TRUE(ParseColorAlpha(u"#010203", true, c, a));
  EXPECT_EQ(a, 255);
  // The last pair (or digit) after "#" is the opacity, the others the colour.
  ASSERT_TRUE(ParseColorAlpha(u"#ff000080", true, c, a));
  EXPECT_EQ(c, Bgr(0xFF, 0, 0));
  EXPECT_EQ(a, 0x80);
  ASSERT_TRUE(ParseColorAlpha(u"#0f08", true, c, a));
  EXPECT_EQ(c, Bgr(0, 0xFF, 0));
  EXPECT_EQ(a, 0x88);
  ASSERT_TRUE(ParseColorAlpha(u"rgb(0 0 255 / 50%)", true, c, a));
  EXPECT_EQ(c, Bgr(0, 0, 0xFF));
  EXPECT_EQ(a, 127);
  ASSERT_TRUE(ParseColorAlpha(u"hsl(120 100% 50% / 0.25)", true, c, a));
  EXPECT_EQ(c, Bgr(0, 0xFF, 0));
  EXPECT_EQ(a, 63);
}

// The one-entry cache must not hand a colour accepted without "#" to a caller that requires it.
TEST_F(CssValues, ColourCacheRespectsTheNumberSignRequirement) {
  TColor c = 0;
  ASSERT_TRUE(ParseColor(u"abcdef", false, c));
  EXPECT_FALSE(ParseColor(u"abcdef", true, c));
  EXPECT_TRUE(ParseColor(u"abcdef", false, c));
  EXPECT_EQ(c, Bgr(0xAB, 0xCD, 0xEF));
}

TEST_F(CssValues, ColourNameListHoldsEveryName) {
  EXPECT_EQ(ColorNameCount(), 178);
  for (const auto& n : kCssColorNames) {
    TColor c = 0;
    const std::string_view name(n.Name);
    ASSERT_TRUE(FindColorName(std::u16string(name.begin(), name.end()), c)) << n.Name;
    EXPECT_EQ(c, Bgr(n.Rgb >> 16, (n.Rgb >> 8) & 0xFF, n.Rgb & 0xFF)) << n.Name;
  }
}

// A name parsed after the list was released (or before start-up built it) builds the list again.
TEST_F(CssValues, ColourNameListIsBuiltOnFirstLookup) {
  FinalizeCssColorNames();
  EXPECT_EQ(ColorNameCount(), 0);
  TColor c = 0;
  ASSERT_TRUE(ParseColor(u"Crimson", true, c));
  EXPECT_EQ(c, Bgr(0xDC, 0x14, 0x3C));
  EXPECT_EQ(ColorNameCount(), 178);
}

TEST_F(CssValues, HslRoundsHalfToEven) {
  EXPECT_EQ(HslToColor(0, 0, 50), Bgr(128, 128, 128));  // 127.5 -> 128
  EXPECT_EQ(HslToColor(0, 0, 100), Bgr(255, 255, 255));
  EXPECT_EQ(HslToColor(240, 100, 50), Bgr(0, 0, 255));
}

// A channel whose exact value is a whole number and a half rounds to the even neighbour, both ways; worked out in
// binary reals, 50% of 255 or the red of hsl(0, 40%, 50%) lands just below the half and rounds down.
TEST_F(CssValues, ColourChannelsOnAHalfRoundToEven) {
  struct Case {
    const char16_t* text;
    TColor color;
  } cases[] = {
      {u"rgb(50%,50%,50%)", Bgr(128, 128, 128)},      // 127.5
      {u"rgb(10%,30%,90%)", Bgr(26, 76, 230)},        // 25.5, 76.5, 229.5
      {u"rgb(70%, 12.5%, 33.3%)", Bgr(178, 32, 85)},  // 178.5, 31.875, 84.915
      {u"rgb(50.0%,0.2%,-10%)", Bgr(128, 1, 0)},      // 127.5, 0.51, clamped
      {u"hsl(0,40%,50%)", Bgr(0xB2, 0x4C, 0x4C)},     // 178.5, 76.5, 76.5
      {u"hsl(0,20%,75%)", Bgr(0xCC, 0xB2, 0xB2)},     // 204, 178.5, 178.5
      {u"hsl(0,100%,95%)", Bgr(0xFF, 0xE6, 0xE6)},    // 255, 229.5, 229.5
      {u"hsl(0,80%,50%)", Bgr(0xE6, 0x1A, 0x1A)},     // 229.5, 25.5, 25.5
      {u"hsl(5,20%,75%)", Bgr(0xCC, 0xB5, 0xB2)},     // 204, 180.625, 178.5
      {u"hsl(5,40%,5%)", Bgr(0x12, 0x08, 0x08)},      // 17.85, 8.5, 7.65
      {u"hsl(200,50%,70%)", Bgr(0x8C, 0xBF, 0xD9)},   // no half
      {u"hsl(120,100%,25%)", Bgr(0, 0x80, 0)},        // 127.5
      // Decimals in plain channels and in saturation and lightness.
      {u"rgb(127.5, 0, 0)", Bgr(128, 0, 0)},
      {u"rgb(126.5, 10.4, 20.6)", Bgr(126, 10, 21)},
      {u"rgb(1e2, 0, 0)", Bgr(100, 0, 0)},
      {u"hsl(0, 100%, 50.5%)", Bgr(255, 3, 3)},     // 255, 2.55, 2.55
      {u"hsl(120, 50.5%, 40%)", Bgr(50, 154, 50)},  // 50.49, 153.51, 50.49
      {u"hsl(0, 0%, 50.2%)", Bgr(128, 128, 128)},   // 128.01
  };
  for (const auto& c : cases) {
    TColor got = 0;
    ASSERT_TRUE(ParseColor(c.text, true, got)) << Utf8(c.text);
    EXPECT_EQ(got, c.color) << Utf8(c.text);
  }
}

TEST_F(CssValues, KeywordLookups) {
  ThtDisplayStyle d = pdBlock;
  EXPECT_TRUE(KeywordToDisplay(u"", d));
  EXPECT_EQ(d, pdUnassigned);
  EXPECT_TRUE(KeywordToDisplay(u"table-cell", d));
  EXPECT_EQ(d, pdTableCell);
  EXPECT_FALSE(KeywordToDisplay(u"Block", d));  // exact
  EXPECT_EQ(d, pdTableCell);
  ThtClearStyle clr = clrNone;
  EXPECT_TRUE(KeywordToClear(u"all", clr));
  EXPECT_EQ(clr, clrBoth);
  ThtMediaType mt = mtAll;
  EXPECT_TRUE(KeywordToMediaType(u"aural", mt));
  EXPECT_EQ(mt, mtSpeech);
  ThtBorderStyle bs = bssNone;
  EXPECT_TRUE(KeywordToBorderStyle(u"double", bs));
  EXPECT_EQ(bs, bssDouble);
  ThtWhiteSpaceStyle ws = wsNormal;
  EXPECT_TRUE(KeywordToWhiteSpace(u"pre-line", ws));
  EXPECT_EQ(ws, wsPreLine);
}

TEST_F(CssValues, MediaFeatureNamesAndOperators) {
  struct Case {
    const char16_t* name;
    bool ok;
    ThtMediaFeature f;
    ThtMediaOperator o;
  } cases[] = {
      {u"min-width", true, mfWidth, moGe},
      {u"max-height", true, mfHeight, moLe},
      {u"width", true, mfWidth, moEq},
      // Without min- or max- a feature compares for equality, also when its name has a dash.
      {u"device-width", true, mfDeviceWidth, moEq},
      {u"max-device-aspect-ratio", true, mfDeviceAspectRatio, moLe},
      {u"min-nothing", false, mfUnknown, moGe},
  };
  for (const auto& c : cases) {
    ThtMediaFeature f = mfGrid;
    ThtMediaOperator o = moUnknown;
    EXPECT_EQ(KeywordToMediaFeature(c.name, f, o), c.ok) << Utf8(c.name);
    EXPECT_EQ(f, c.f) << Utf8(c.name);
    EXPECT_EQ(o, c.o) << Utf8(c.name);
  }
}

TEST_F(CssValues, LetterSpacingUnits) {
  // A pica is a sixth of an inch at every resolution, the same as in the box conversions.
  EXPECT_DOUBLE_EQ(ConvertLengthByTable(u"2pc", false, 96, 10, 10, 0), 32);
  EXPECT_DOUBLE_EQ(ConvertLengthByTable(u"2pc", false, 120, 10, 10, 0), 40);
  EXPECT_EQ(ConvertLengthByTable(u"2pc", false, 96, 10, 10, 0), ConvertLength(u"2pc", false, 0, 0, 0, 0, 96));
  EXPECT_NEAR(ConvertLengthByTable(u"1pt", false, 96, 10, 10, 0), 1.3333, 1e-3);
  EXPECT_DOUBLE_EQ(ConvertLengthByTable(u"2em", false, 96, 10, 13, 0), 26);
  EXPECT_DOUBLE_EQ(ConvertLengthByTable(u"2ex", false, 96, 10, 13, 0), 13);
  EXPECT_DOUBLE_EQ(ConvertLengthByTable(u"50%", false, 96, 10, 13, 0), 5);
  EXPECT_DOUBLE_EQ(ConvertLengthByTable(u"3", true, 96, 10, 13, -1), 30);
  EXPECT_DOUBLE_EQ(ConvertLengthByTable(u"3", false, 96, 10, 13, -1), -1);
  EXPECT_DOUBLE_EQ(ConvertLengthByTable(u"3PX", false, 96, 10, 13, -1), 3);
  EXPECT_DOUBLE_EQ(ConvertLengthByTable(u"normal", false, 96, 10, 13, -1), -1);
  EXPECT_DOUBLE_EQ(ConvertLengthByTable(u"3furlong", false, 96, 10, 13, -1), -1);
}

TEST_F(CssValues, ConvertLengthTruncatesAndFallsBack) {
  struct Case {
    const char16_t* text;
    bool relative;
    double base;
    int expected;
  } cases[] = {
      {u"20px", false, 0, 20},   {u"1.5em", false, 0, 19}, {u"50%", false, 301, 150}, {u"12pt", false, 0, 16},
      {u"auto", false, 0, -7},   {u"3e2px", false, 0, -7}, {u"2ex", false, 0, 12},    {u"1in", false, 0, 96},
      {u"2.54cm", false, 0, 96}, {u"1pc", false, 0, 16},   {u"-2.9px", false, 0, -2}, {u"4", true, 10, 40},
      {u"4", false, 10, 4},      {u".5in", false, 0, 48},  {u"7qq", false, 0, -7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConvertLength(c.text, c.relative, c.base, 13, 6, -7, 96), c.expected) << Utf8(c.text);
}

// The box values keep only what was given: reads of the rest are empty, an empty value removes an entry,
// copies share their values until one of them is written, and equal arrays made one after the other share.
// 2.54 cm and 25.4 mm are an inch, 96 pixels at 96 per inch, exactly: the whole number of pixels such a length
// makes is not truncated to one less.
TEST_F(CssValues, CentimetresAndMillimetresMakeWholeInches) {
  struct Case {
    const char16_t* text;
    int ppi;
    int expected;
  } cases[] = {
      {u"2.54cm", 96, 96},   {u"25.4mm", 96, 96},  {u"5.08cm", 96, 192},  {u"12.7mm", 96, 48},
      {u"76.2mm", 96, 288},  {u"254mm", 96, 960},  {u"-2.54cm", 96, -96}, {u"+12.7 mm", 96, 48},
      {u"1cm", 96, 37},      {u"1mm", 96, 3},      {u"0.1mm", 96, 0},     {u"2.54cm", 120, 120},
      {u"25.4mm", 600, 600}, {u"3.81cm", 72, 108}, {u"1e1cm", 96, -7},    {u"1.27CM", 96, -7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConvertLength(c.text, false, 0, 13, 6, -7, c.ppi), c.expected) << Utf8(c.text) << " at " << c.ppi;
  ThtFontSizeTables t;
  t.SetDefaultPointSize(12);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"2.54cm", t, 96, false, 12, 12), 72);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"25.4mm", t, 96, false, 12, 12), 72);
}

TEST_F(CssValues, BoxValuesStoreOnlyGivenEntriesAndCopiesStayApart) {
  ThtVMarginArray vm;
  for (int i = kMarginFirst; i <= kMarginLast; ++i) EXPECT_TRUE(VarIsEmpty(std::as_const(vm)[i])) << i;
  vm[PaddingLeft] = vm[PaddingRight] = std::u16string(u"3px");  // the inner write may move the values
  vm[BorderSpacingVert] = int64_t{7};
  vm[BackgroundColor] = int64_t{0x123456};
  EXPECT_EQ(vm.GivenCount(), 4);
  EXPECT_EQ(vm[PaddingLeft], TPropValue(std::u16string(u"3px")));
  EXPECT_EQ(vm[PaddingRight], TPropValue(std::u16string(u"3px")));
  EXPECT_EQ(std::as_const(vm)[BorderSpacingVert], TPropValue(int64_t{7}));
  EXPECT_EQ(std::as_const(vm)[BackgroundColor], TPropValue(int64_t{0x123456}));
  EXPECT_TRUE(VarIsEmpty(std::as_const(vm)[PaddingTop]));

  ThtVMarginArray copy = vm;
  EXPECT_TRUE(copy.SharesValuesWith(vm));
  copy[PaddingLeft] = std::u16string(u"9px");
  copy[BackgroundColor] = TPropValue();  // removed
  EXPECT_EQ(copy.GivenCount(), 3);
  EXPECT_TRUE(VarIsEmpty(std::as_const(copy)[BackgroundColor]));
  EXPECT_EQ(copy[PaddingLeft], TPropValue(std::u16string(u"9px")));
  EXPECT_EQ(vm[PaddingLeft], TPropValue(std::u16string(u"3px")));  // the original is untouched
  EXPECT_EQ(std::as_const(vm)[BackgroundColor], TPropValue(int64_t{0x123456}));
  EXPECT_FALSE(copy == vm);

  auto made = [](int64_t width) {
    TPropValue values[kMarginLast + 1];
    values[BorderTopWidth] = width;
    values[MarginTop] = std::u16string(u"1em");
    ThtVMarginArray a;
    a.AssignAll(values);
    return a;
  };
  const ThtVMarginArray a = made(1), b = made(1), c = made(2);
  EXPECT_TRUE(b.SharesValuesWith(a));
  EXPECT_FALSE(c.SharesValuesWith(b));
  EXPECT_TRUE(a == b);
  EXPECT_EQ(c[BorderTopWidth], TPropValue(int64_t{2}));
  EXPECT_EQ(c[MarginTop], TPropValue(std::u16string(u"1em")));
  EXPECT_EQ(c.GivenCount(), 2);
}

// Lengths from a page are bounded, so that later sums of margins, paddings and widths stay in 32 bits.
TEST_F(CssValues, HugeLengthsAreClamped) {
  EXPECT_EQ(ConvertLength(u"99999999px", false, 0, 0, 0, 0, 96), kMaxLengthPx);
  EXPECT_EQ(ConvertLength(u"-2147483647px", false, 0, 0, 0, 0, 96), -kMaxLengthPx);
  EXPECT_EQ(ConvertLength(u"1e400", false, 0, 0, 0, -3, 96), -3);  // the "e" cuts the number: unit "e400"
  EXPECT_EQ(ConvertLength(u"99999999999999999999999999999999999px", false, 0, 0, 0, 0, 96), kMaxLengthPx);
  EXPECT_EQ(ConvertLength(u"3000000000%", false, 2000000000, 0, 0, 0, 96), kMaxLengthPx);
  ThtVMarginArray vm;
  vm[piWidth] = std::u16string(u"99999999px");
  vm[PaddingLeft] = vm[PaddingRight] = std::u16string(u"-2147483647px");
  vm[MarginLeft] = vm[MarginRight] = std::u16string(u"99999999px");
  ThtMarginArray m;
  int autoCount = 0;
  ResolveMarginArray(vm, 400, 300, 16, 8, 4, autoCount, m, 96);
  // Everything a layout would add stays far from overflow.
  const int64_t sum = int64_t{m[MarginLeft]} + m[MarginRight] + m[PaddingLeft] + m[PaddingRight] + m[piWidth] +
                      m[BorderLeftWidth] + m[BorderRightWidth];
  EXPECT_LT(std::abs(sum), int64_t{INT_MAX} / 4);
  SubtractBoxEdges(m);
  EXPECT_LE(std::abs(m[piWidth]), 3 * kMaxLengthPx);
}

TEST_F(CssValues, FontSizesInPoints) {
  ThtFontSizeTables t;
  t.SetDefaultPointSize(12);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"80%", t, 96, false, 12, 12), 9.6);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"120%", t, 96, false, 9.6, 12), 11.52);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"1.5em", t, 96, false, 12, 12), 18);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"16px", t, 96, false, 12, 12), 12);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"16", t, 96, false, 12, 12), 12);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"2pc", t, 96, false, 12, 12), 24);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"1in", t, 96, false, 12, 12), 72);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"2ex", t, 96, false, 12, 12), 12);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"huge", t, 96, false, 12, 11), 11);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"3vw", t, 96, false, 12, 11), 11);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"x-small", t, 96, false, 12, 12),
                   ConvertFontSize(u"xx-small", t, 96, false, 12, 12));
  t.SetDefaultPointSize(10);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"medium", t, 96, false, 12, 10), 10);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"medium", t, 96, true, 12, 10), 14.0 * 10 / 12);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"xx-large", t, 96, true, 12, 10), 20);  // not shifted in quirks mode
}

TEST_F(CssValues, LargerAndSmallerWalkTheTable) {
  ThtFontSizeTables t;
  t.SetDefaultPointSize(12);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"larger", t, 96, false, 12, 12), 14);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"larger", t, 96, false, 15, 12), 15.0 * 18 / 14);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"smaller", t, 96, false, 16, 12), 16.0 * 14 / 18);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"smaller", t, 96, false, 7, 12), 5.6);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"larger", t, 96, false, 40, 12), 60);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"smaller", t, 96, false, 14, 12), 12);
}

// Two documents with other default sizes keep their own tables.
TEST_F(CssValues, FontSizeTablesBelongToOneDocument) {
  ThtFontSizeTables a, b;
  a.SetDefaultPointSize(12);
  b.SetDefaultPointSize(24);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"medium", a, 96, false, 12, 12), 12);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"medium", b, 96, false, 12, 24), 24);
  EXPECT_DOUBLE_EQ(ConvertFontSize(u"medium", a, 96, false, 12, 12), 12);
}

TEST_F(CssValues, MarginArrayOfABox) {
  ThtVMarginArray vm;
  vm[piWidth] = std::u16string(u"50%");
  vm[PaddingLeft] = vm[PaddingRight] = std::u16string(u"10px");
  vm[BorderLeftWidth] = vm[BorderRightWidth] = std::u16string(u"1px");
  vm[BorderLeftStyle] = vm[BorderRightStyle] = int64_t{bssSolid};
  vm[BorderTopWidth] = std::u16string(u"thick");
  vm[BorderTopStyle] = int64_t{bssNone};
  vm[MarginLeft] = std::u16string(u"auto");
  vm[MarginRight] = std::u16string(u"2em");
  vm[BackgroundColor] = std::u16string(u"red");
  vm[piTop] = int64_t{UnsetInt};
  ThtMarginArray m;
  m[MarginTop] = 77;
  int autoCount = -1;
  ResolveMarginArray(vm, 400, 300, 16, 8, 4, autoCount, m, 96);
  EXPECT_EQ(m[piWidth], 178);
  EXPECT_EQ(m[BorderTopWidth], 0);  // a width without a style
  EXPECT_EQ(m[MarginLeft], AutoValue);
  EXPECT_EQ(m[MarginRight], 32);
  EXPECT_EQ(autoCount, 1);
  EXPECT_EQ(m[MarginTop], 77);  // left to the vertical pass
  EXPECT_EQ(m[BackgroundColor], static_cast<int>(Bgr(255, 0, 0)));
  EXPECT_EQ(m[piTop], AutoValue);
  EXPECT_EQ(m[piHeight], AutoValue);

  vm[piWidth] = std::u16string(u"auto");
  ResolveMarginArray(vm, 400, 300, 16, 8, 4, autoCount, m, 96);
  EXPECT_EQ(autoCount, 2);

  ThtMarginContext ctx;
  InitMarginContext(400, 300, 16, 8, 4, ctx);
  vm[MarginTop] = int64_t{AutoParagraphValue};
  vm[MarginBottom] = std::u16string(u"10%");
  vm[PaddingTop] = std::u16string(u"5%");
  vm[PaddingBottom] = std::u16string(u"1%");
  ResolveVerticalMargins(vm, ctx, m, 96);
  EXPECT_EQ(m[MarginTop], 14);
  EXPECT_TRUE(ctx.AutoParagraphSet[MarginTop]);
  // Margins and paddings above and below are of the width too.
  EXPECT_EQ(m[MarginBottom], 40);
  EXPECT_EQ(m[PaddingTop], 20);
  EXPECT_EQ(m[PaddingBottom], 4);
  m[PaddingTop] = 0;
  ResolveMarginArray(vm, 400, 300, 16, 8, 4, autoCount, m, 96);
  EXPECT_EQ(m[PaddingTop], 20);
}

TEST_F(CssValues, CellPaddingPercentagesComeBackNegative) {
  ThtVMarginArray vm;
  vm[PaddingTop] = std::u16string(u"10%");
  vm[PaddingRight] = std::u16string(u"3px");
  vm[PaddingBottom] = int64_t{UnsetInt};
  ThtMarginArray m;
  ResolveCellPadding(vm, 16, 8, 96, m);
  EXPECT_EQ(m[PaddingTop], -10);
  EXPECT_EQ(m[PaddingRight], 3);
  EXPECT_EQ(m[PaddingBottom], -1);
  EXPECT_EQ(m[PaddingLeft], -1);
}

TEST_F(CssValues, ReplacedSizesUnderConstraints) {
  int w = 0, h = 0;
  ConstrainReplacedSize(400, 300, 0, 200, 0, -1, w, h);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 150);
  ConstrainReplacedSize(400, 300, 0, -1, 400, -1, w, h);
  EXPECT_EQ(w, 533);
  EXPECT_EQ(h, 400);
  ConstrainReplacedSize(400, 300, 0, 500, 400, -1, w, h);
  EXPECT_EQ(w, 500);
  EXPECT_EQ(h, 400);
  ConstrainReplacedSize(100, 50, 0, -1, 0, -1, w, h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 50);
  ConstrainReplacedSize(100, 50, 300, -1, 0, 100, w, h);  // min-width 300, max-height 100
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 100);
}

TEST_F(CssValues, BackgroundPlacement) {
  EXPECT_EQ(BackgroundOffset(bpCenter, 0, -3), -1);
  EXPECT_EQ(BackgroundOffset(bpRight, 0, 50), 50);
  EXPECT_EQ(BackgroundOffset(bpPercent, 25, 200), 50);
  EXPECT_EQ(BackgroundOffset(bpDim, 7, 200), 7);
  int pos = 5, end = 0;
  TileStart(true, 100, 200, 30, pos, end);
  EXPECT_EQ(pos, 95);
  EXPECT_EQ(end, 200);
  pos = 250;
  TileStart(true, 100, 200, 30, pos, end);
  EXPECT_EQ(pos, 100);
  pos = 50;
  TileStart(false, 100, 200, 30, pos, end);
  EXPECT_EQ(end, pos);  // no tile
  pos = 80;
  TileStart(false, 100, 200, 30, pos, end);
  EXPECT_EQ(end, 81);
  // A picture laid once is drawn only when [pos, pos + size) shares a pixel with [clipStart, clipEnd).
  const struct {
    int pos;
    bool drawn;
  } once[] = {
      {70, false},   // ends where the clip starts
      {71, true},    // its last pixel is the clip's first
      {199, true},   // its first pixel is the clip's last
      {200, false},  // starts where the clip ends
  };
  for (const auto& c : once) {
    pos = c.pos;
    TileStart(false, 100, 200, 30, pos, end);
    EXPECT_EQ(pos, c.pos);
    EXPECT_EQ(end, c.drawn ? c.pos + 1 : c.pos) << c.pos;
  }
  // A percentage of the free space is truncated toward zero, not rounded.
  EXPECT_EQ(BackgroundOffset(bpPercent, 25, 10), 2);
  EXPECT_EQ(BackgroundOffset(bpPercent, 50, 3), 1);
  EXPECT_EQ(BackgroundOffset(bpPercent, 99, 1), 0);
  EXPECT_EQ(BackgroundOffset(bpPercent, 50, -3), -1);
  PtPositionRec p;
  p[0] = {bpCenter, 0, false, false};
  p[1] = {bpTop, 0, true, false};
  const int clip[4] = {0, 0, 100, 100};
  const TBackgroundTiling t = CalcBackgroundTiling(p, clip, 0, 0, 103, 10, 100, 100);
  EXPECT_EQ(t.X, -1);
  EXPECT_EQ(t.XEnd, 0);
  EXPECT_EQ(t.Y, 0);
  EXPECT_EQ(t.YEnd, 100);
}

// A percentage position far beyond a page many screens long, on a scrolled view: the start is worked out without
// passing the integer range (the sanitizer build stops on such a sum) and the picture laid once is not drawn.
TEST(PageBackgroundTiling, AHugePercentageOnAScrolledPageStaysInRange) {
  PtPositionRec p{};
  p[0] = {bpPercent, -1000000, false, false};
  p[1] = {bpPercent, 1000000, false, false};
  const int clip[4] = {0, 0, 800, 600};
  for (const int scroll : {-40, 5, 40}) {
    SCOPED_TRACE(scroll);
    const TBackgroundTiling t = CalcBackgroundTiling(p, clip, scroll, -scroll, 10, 10, 300000, 300000);
    EXPECT_EQ(t.XEnd, t.X);
    EXPECT_EQ(t.YEnd, t.Y);
  }
}

}  // namespace
}  // namespace tidewell::htmlview
