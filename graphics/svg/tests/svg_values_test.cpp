// SVG attribute values: numbers and the real-number tokenizer, lengths, colour functions and paints, angles,
// transform lists, font family names, declaration lists, and the declarations as an element takes them.

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/drawing/vg_colors.h"
#include "graphics/svg/svg_element.h"
#include "graphics/svg/svg_values.h"

namespace tidewell {
namespace {

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& t : v) s += (s.empty() ? "" : "|") + t;
  return s;
}

TEST(SvgNumbers, TokenizerSplitsNumbersAsSvgReadsThem) {
  struct Case {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"10-5", "10|-5"},
      {"0.5.5", "0.5|.5"},
      {"1e-5", "1e-5"},
      {"1e-5-3", "1e-5|-3"},  // a sign after exponent digits starts a new number
      {"1E+2+3", "1E+2|+3"},
      {"1.5e3.5", "1.5e3|.5"},
      {"1e1.5", "1e1|.5"},  // a '.' after an exponent starts a new number even without one before it
      {"-.5-.5", "-.5|-.5"},
      {"1,2 3\t4\r\n5", "1|2|3|4|5"},
      {"  ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    size_t stopped = 0;
    EXPECT_EQ(Joined(SvgTokenizeNumbers(c.text, &stopped)), c.tokens);
    EXPECT_EQ(stopped, std::string_view(c.text).size());
  }
  // Anything else ends the scan where it stands (it never stalls).
  size_t stopped = 0;
  EXPECT_EQ(Joined(SvgTokenizeNumbers("3 10px 4", &stopped)), "3|10");
  EXPECT_EQ(stopped, 4u);
}

TEST(SvgNumbers, OnlyTheSvgNumberGrammarParses) {
  double v = -1;
  for (const char* bad : {"",     ".",     "-",     "+",   "1e",  "e5",  "inf", "nan", "0x10", "1e999",
                          "1e39", "-4e38", "1.2.3", "1 2", "--1", "+-1", "-+1", "++1", "+-.5", " +-2 "}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(SvgTryNumber(bad, v));
  }
  struct {
    const char* text;
    double value;
  } good[] = {{" 2.5 ", 2.5}, {"+3", 3}, {"1e+2", 100}, {"-.5", -0.5}, {"5.", 5}, {"1e-5", 0.00001}};
  for (const auto& g : good) {
    SCOPED_TRACE(g.text);
    ASSERT_TRUE(SvgTryNumber(g.text, v));
    EXPECT_DOUBLE_EQ(v, g.value);
  }
  EXPECT_EQ(SvgNumber("abc"), 0.0f);
  // A second sign makes no number in the values built on numbers either.
  EXPECT_EQ(SvgNumber("+-1"), 0.0f);
  EXPECT_EQ(SvgLength("+-2px"), 0.0f);
  EXPECT_EQ(SvgParseAngle("+-90deg"), 0.0f);
  EXPECT_EQ(SvgParseTransform("rotate(+-90)").m12, 0.0f);
  EXPECT_FLOAT_EQ(SvgParseTransform("rotate(+90)").m12, 1.0f);
}

TEST(SvgLengths, UnitsScaleToUserUnitsAtNinetyPerInch) {
  struct {
    const char* text;
    float value;
    TVgSVGUnit unit;
  } cases[] = {
      {"12pt", 15, TVgSVGUnit::Pt},        {"2pc", 30, TVgSVGUnit::Pc},        {"10px", 10, TVgSVGUnit::Px},
      {"3em", 3, TVgSVGUnit::Em},          {"2ex", 2, TVgSVGUnit::Ex},         {"1in", 90, TVgSVGUnit::In},
      {"10mm", 35.43307f, TVgSVGUnit::Mm}, {"1cm", 35.43307f, TVgSVGUnit::Cm}, {"50%", 50, TVgSVGUnit::Percent},
      {"7", 7, TVgSVGUnit::None},          {"abcpx", 0, TVgSVGUnit::Px},       {"", 0, TVgSVGUnit::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TVgSVGLength l = SvgParseLength(c.text);
    EXPECT_FLOAT_EQ(l.Value, c.value);
    EXPECT_EQ(l.Unit, c.unit);
  }
  // One inch is 25.4 mm, 2.54 cm and 72 pt on every scale.
  EXPECT_NEAR(SvgLength("25.4mm"), SvgLength("1in"), 1e-3);
  EXPECT_NEAR(SvgLength("2.54cm"), SvgLength("1in"), 1e-3);
  EXPECT_NEAR(SvgLength("72pt"), SvgLength("1in"), 1e-3);
}

TEST(SvgColors, ColorFunctions) {
  struct {
    const char* text;
    TColor color;
  } cases[] = {
      {"rgb(100%,0,50%)", 0x8000FF},   // 50 % is 127.5, to even: 128
      {"rgb(30%,10%,70%)", 0xB21A4C},  // 76.5, 25.5 and 178.5 to even: 76, 26, 178
      {"rgb(255, 128, 0)", 0x0080FF},
      {"rgb(300,0,0)", 0x0000FF},
      {"rgb(ff,0,#10)", 0x1000FF},
      // Numbers of any form are rounded and held to the channel's range.
      {"rgb(1.5,0,0)", 0x000002},
      {"rgb(255.5,0,0)", 0x0000FF},
      {"rgb(-1,0,0)", 0x000000},
      {"rgb(300,0,-20)", 0x0000FF},
      {"rgb(0,1e2,+7)", 0x076400},
      {"rgb(-10%,150%,50.5%)", 0x81FF00},
      // A percentage or number written with a fraction rounds as the same value written whole: exactly, halves
      // to even.
      {"rgb(50.0%,0%,0%)", 0x000080},
      {"rgb(90.0%,30.0%,70.00%)", 0xB24CE6},                // 229.5, 76.5 and 178.5
      {"rgb(10.0%,5e1%,0.2%)", 0x01801A},                   // 25.5, 127.5 and 0.51
      {"rgb(30.0000000000000001%,0.1%,99.99%)", 0xFF004D},  // just over 76.5: 77; 0.255; 254.9745
      {"rgb(127.5,0.5,2.5000000000000001)", 0x030080},
      {"rgb(1x,0,0)", -1},
      {"rgb(,0,0)", 0x000000},
      {"rgb(1,2)", -1},
      {"rgb(1,2,3", -1},
      {"hsl(1,2,3)", -1},
      {"rgba(1,2,3,0.5)", 0x030201},
      // Function names carry no letter case.
      {"RGB(255,0,0)", 0x0000FF},
      {"Rgba(0,0,255,1)", 0xFF0000},
      {"rGb(0, 128, 0)", 0x008000},
      {"RGBA(1,2,3)", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SvgColorFunction(c.text), c.color);
  }
  // An alpha of nothing, however it is written, paints nothing; any other alpha is no concern here.
  const struct {
    const char* text;
    bool zero;
  } alphas[] = {{"rgba(0,0,0,0)", true},   {"rgba(0,0,0,0%)", true},   {"rgba(255,0,0, 0.0% )", true},
                {"rgba(0,0,0,-0)", true},  {"rgba(0,0,0,0.5)", false}, {"rgba(0,0,0,50%)", false},
                {"rgba(0,0,0,1%)", false}, {"rgba(0,0,0,%)", false},   {"rgb(0,0,0)", false}};
  for (const auto& a : alphas) {
    SCOPED_TRACE(a.text);
    bool zero = !a.zero;
    SvgColorFunction(a.text, &zero);
    EXPECT_EQ(zero, a.zero);
  }
}

class SvgPaints : public ::testing::Test {
 protected:
  SvgPaints() { BuildGraphicsColors(); }
  ~SvgPaints() override { FreeGraphicsColors(); }
};

TEST_F(SvgPaints, PaintValues) {
  struct {
    const char* text;
    bool stroke;
    TVgSVGPaint::TKind kind;
    TColor color;
    const char* url;
  } cases[] = {
      {"#f00", false, TVgSVGPaint::pkColor, 0x0000FF, ""},
      {"#00ff80", false, TVgSVGPaint::pkColor, 0x80FF00, ""},
      {"#1234", false, TVgSVGPaint::pkInvalid, 0, ""},
      {"#zzzzzz", false, TVgSVGPaint::pkInvalid, 0, ""},
      {"#12345", false, TVgSVGPaint::pkColor, 0x053412, ""},
      {"url(#g1)", false, TVgSVGPaint::pkURL, 0, "g1"},
      {"url('#g1')", false, TVgSVGPaint::pkURL, 0, "g1"},
      {"url('#g1')", true, TVgSVGPaint::pkURL, 0, "#g1"},
      {"none", false, TVgSVGPaint::pkNone, 0, ""},
      {"transparent", false, TVgSVGPaint::pkNone, 0, ""},
      {"rgba(0,0,0,0)", false, TVgSVGPaint::pkNone, 0, ""},
      {"rgb(1.5,0,0)", false, TVgSVGPaint::pkColor, 0x000002, ""},
      {"rgb(300,0,-20)", true, TVgSVGPaint::pkColor, 0x0000FF, ""},
      // A function that cannot be read paints nothing.
      {"rgb(red,0,0)", false, TVgSVGPaint::pkNone, 0, ""},
      {"rgb(1,2", true, TVgSVGPaint::pkNone, 0, ""},
      {"blue", false, TVgSVGPaint::pkColor, 0xFF0000, ""},
      {"nosuchcolour", false, TVgSVGPaint::pkColor, 0, ""},
      {"RGB(255,0,0)", false, TVgSVGPaint::pkColor, 0x0000FF, ""},
      {"Rgba(0,0,255,1)", true, TVgSVGPaint::pkColor, 0xFF0000, ""},
      {"RGBA(0,0,0,0)", false, TVgSVGPaint::pkNone, 0, ""},
      {"RGB(1.5,0,0)", false, TVgSVGPaint::pkColor, 0x000002, ""},
      // So do the keywords for no paint.
      {"None", false, TVgSVGPaint::pkNone, 0, ""},
      {"NONE", true, TVgSVGPaint::pkNone, 0, ""},
      {"Transparent", false, TVgSVGPaint::pkNone, 0, ""},
      {" TRANSPARENT ", true, TVgSVGPaint::pkNone, 0, ""},
      {"nones", false, TVgSVGPaint::pkColor, 0, ""},
      // And the url() reference: "URL(#g)" names the gradient, not an unknown colour.
      {"URL(#g1)", false, TVgSVGPaint::pkURL, 0, "g1"},
      {"Url(#g1)", false, TVgSVGPaint::pkURL, 0, "g1"},
      {"URL('#g1')", false, TVgSVGPaint::pkURL, 0, "g1"},
      {"uRl('#g1')", true, TVgSVGPaint::pkURL, 0, "#g1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TVgSVGPaint p = SvgParsePaint(c.text, c.stroke);
    EXPECT_EQ(p.Kind, c.kind);
    if (c.kind == TVgSVGPaint::pkColor) {
      EXPECT_EQ(p.Color, c.color);
    }
    EXPECT_EQ(p.URL, c.url);
  }
}

TEST(SvgAngles, UnitsOfAngles) {
  EXPECT_FLOAT_EQ(SvgParseAngle("90"), 90);
  EXPECT_FLOAT_EQ(SvgParseAngle("90deg"), 90);
  EXPECT_FLOAT_EQ(SvgParseAngle("100grad"), 90);
  EXPECT_NEAR(SvgParseAngle("1.5707964rad"), 90, 1e-4);
  EXPECT_FLOAT_EQ(SvgParseAngle("x"), 0);
}

TPointF Apply(const char* ATransform, TPointF P) {
  return P * SvgParseTransform(ATransform);
}

TEST(SvgTransforms, ListsComposeAsSvgDoes) {
  struct {
    const char* text;
    TPointF in, out;
  } cases[] = {
      {"translate(10,0) scale(2)", {1, 0}, {12, 0}},  // the scale acts first
      {"scale(2) translate(10,0)", {1, 0}, {22, 0}},
      {"translate(10,0),scale(2)", {1, 0}, {12, 0}},
      {"translate(10,0) , scale(2)", {1, 0}, {12, 0}},
      {"translate(10,0)scale(2)", {1, 0}, {12, 0}},
      {"rotate(90)", {1, 0}, {0, 1}},
      {"translate(10,20) rotate(90)", {1, 0}, {10, 21}},  // about the origin, then moved
      {"rotate(90, 10, 10)", {10, 0}, {20, 10}},
      {"rotate(1.5707964rad)", {1, 0}, {0, 1}},
      {"translate(5)", {1, 1}, {6, 1}},
      {"translate(10-5)", {0, 0}, {10, -5}},
      {"scale(2 3)", {1, 1}, {2, 3}},
      {"matrix(1 2 3 4 5 6)", {1, 1}, {9, 12}},
      {" translate (5, 0) ", {0, 0}, {5, 0}},
      {"translate(1,2,3) scale(2)", {1, 1}, {2, 2}},  // wrong count: that function is the identity
      {"foo(1) translate(1,0)", {0, 0}, {1, 0}},
      {"rotate(90, 10) translate(1,0)", {0, 0}, {0, 1}},  // no whole centre: about the origin
      {"translate(1,0) garbage", {0, 0}, {1, 0}},
      {"", {3, 4}, {3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TPointF p = Apply(c.text, c.in);
    EXPECT_NEAR(p.X, c.out.X, 1e-4);
    EXPECT_NEAR(p.Y, c.out.Y, 1e-4);
  }
  EXPECT_NEAR(SvgParseTransform("skewX(45)").m21, 1, 1e-6);
  EXPECT_NEAR(SvgParseTransform("skewY(45)").m12, 1, 1e-6);
  EXPECT_EQ(SvgParseTransform("skewX(45, 2)"), TVgGraphicsMatrix::Identity());
}

// A transform argument that is no number reads as 0 (the function stays); a rotate without a whole centre
// turns about the origin of the coordinates before it, the point a translate before it moved to.
TEST(SvgTransforms, ArgumentsThatAreNoNumberReadAsZero) {
  struct {
    const char* text;
    TPointF in, out;
  } cases[] = {
      {"translate(10,abc)", {1, 1}, {11, 1}},  {"translate(abc 5)", {0, 0}, {0, 5}},
      {"scale(2,x)", {1, 1}, {2, 0}},          {"matrix(1 0 0 1 5 q)", {0, 0}, {5, 0}},
      {"translate(10abc, 2)", {0, 0}, {0, 2}}, {"rotate(90,5)", {1, 0}, {0, 1}},
      {"rotate(90,1,2,3)", {1, 0}, {0, 1}},    {"translate(10,20) rotate(90,5)", {1, 0}, {10, 21}},
      {"rotate(90, x, 10)", {0, 0}, {10, 10}}, {"rotate(x)", {1, 2}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TPointF p = Apply(c.text, c.in);
    EXPECT_NEAR(p.X, c.out.X, 1e-4);
    EXPECT_NEAR(p.Y, c.out.Y, 1e-4);
  }
}

TEST(SvgFonts, FamilyNamesAndTheirStyles) {
  struct {
    const char* text;
    const char* family;
    TFontStyles styles;
  } cases[] = {
      {"Arial-BoldMT", "Arial", fsBold},   {"Arial-BoldItalicMT", "Arial", fsBold | fsItalic},
      {"Times-Italic", "Times", fsItalic}, {"Open Sans, Arial", "Arial", 0},
      {"'DejaVu Sans'", "DejaVu Sans", 0}, {"Arial", "Arial", 0},
      // A PostScript name's trailing "MT" (and a dash before it) is no part of the family.
      {"ArialMT", "Arial", 0}, {"Arial-MT", "Arial", 0}, {"TimesNewRomanPSMT", "TimesNewRomanPS", 0},
      {"Open Sans, ArialMT", "Arial", 0}, {"MT Extra", "MT Extra", 0}, {"ArialMt", "ArialMt", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TFontStyles styles = 0;
    EXPECT_EQ(SvgFontFamily(c.text, styles), c.family);
    EXPECT_EQ(styles, c.styles);
  }
}

TEST(SvgDeclarations, ListsAreCutAtSemicolonsAndFirstColons) {
  std::string seen;
  SvgForEachDeclaration(
      " fill: red; ;stroke:blue;junk; xlink:href:#a ;font-family:a:b",
      [&](std::string_view n, std::string_view v) { seen += std::string(n) + "=" + std::string(v) + "|"; });
  EXPECT_EQ(seen, "fill=red|stroke=blue|xlink:href=#a|font-family=a:b|");
}

TEST_F(SvgPaints, ElementTakesDeclarations) {
  TVgGraphicsSVGElement e;
  EXPECT_TRUE(e.HasFontSize());  // empty, not "default"
  EXPECT_FALSE(e.HasFillColor());
  e.ApplyStyle(
      "fill:#00f; stroke:rgb(255,0,0); stroke-width:2px; opacity:0.5; display:NONE; font-size:12pt;"
      "clip-path:url(#c1); href:#g; id:me; offset:50%; stop-color:red; stop-opacity:0.25");
  EXPECT_EQ(e.FillColor(), 0xFF0000);
  EXPECT_EQ(e.StrokeColor(), 0x0000FF);
  EXPECT_FLOAT_EQ(e.StrokeWidth(), 2);  // a width with a unit is still a width
  EXPECT_FLOAT_EQ(e.Opacity(), 0.5f);
  EXPECT_EQ(e.DisplayValue(), "none");
  EXPECT_FLOAT_EQ(e.FontSize(), 15);
  EXPECT_EQ(e.ClipPathRefID(), "c1");
  EXPECT_EQ(e.HRefID(), "g");
  EXPECT_EQ(e.ID(), "me");
  EXPECT_FLOAT_EQ(e.Offset(), 0.5f);
  EXPECT_EQ(e.StopColor(), 0x0000FF);
  EXPECT_FLOAT_EQ(e.StopOpacity(), 0.25f);

  e.ApplyDeclaration("offset", "0.5");
  EXPECT_FLOAT_EQ(e.Offset(), 0.5f);
  // Values that are not valid for their declaration are ignored.
  e.ApplyDeclaration("fill", "#1234");
  EXPECT_EQ(e.FillColorValue(), "#00f");
  EXPECT_EQ(e.FillColor(), 0xFF0000);
  e.ApplyDeclaration("opacity", "half");
  EXPECT_FLOAT_EQ(e.Opacity(), 0.5f);
  e.ApplyDeclaration("opacity", "+-1");
  EXPECT_FLOAT_EQ(e.Opacity(), 0.5f);
  EXPECT_EQ(e.OpacityValue(), "0.5");
  for (const char* width : {"x", "", "+-3", "3pp"}) {
    SCOPED_TRACE(width);
    e.ApplyDeclaration("stroke-width", width);
    EXPECT_FLOAT_EQ(e.StrokeWidth(), 2);
    EXPECT_EQ(e.StrokeWidthValue(), "2px");
  }
  // A stop offset lies between 0 and 1 whatever the value says.
  const struct {
    const char* text;
    float offset;
  } offsets[] = {{"150%", 1}, {"-20%", 0}, {"1.5", 1}, {"-1", 0}, {"25%", 0.25f}, {"1", 1}, {"0", 0}};
  for (const auto& o : offsets) {
    SCOPED_TRACE(o.text);
    e.ApplyDeclaration("offset", o.text);
    EXPECT_FLOAT_EQ(e.Offset(), o.offset);
  }
  // A colour function with alpha 0 paints nothing.
  e.ApplyDeclaration("fill", "rgba(10,20,30,0)");
  EXPECT_EQ(e.FillColorValue(), "none");
  EXPECT_FALSE(e.HasFillColor());
  e.ApplyDeclaration("fill", "#123456");
  e.ApplyDeclaration("fill", "RGBA(10,20,30,0)");
  EXPECT_EQ(e.FillColorValue(), "none");
  EXPECT_FALSE(e.HasFillColor());
  e.ApplyDeclaration("fill", "url(#grad)");
  EXPECT_EQ(e.URLRefID(), "grad");
  EXPECT_TRUE(e.ApplyDeclaration("class", "a"));
  EXPECT_EQ(e.ClassRefID(), "a");
  e.ApplyDeclaration("font-family", "Arial-BoldMT");
  EXPECT_EQ(e.FontFamily(), "Arial");
  EXPECT_EQ(e.FontStyle(), fsBold);
  e.ApplyDeclaration("font-style", "italic");  // a style already found in the name stays
  EXPECT_EQ(e.FontStyle(), fsBold);
}

TEST_F(SvgPaints, ColourFunctionsOnAnElement) {
  TVgGraphicsSVGElement e;
  // Channels out of range or with a fraction are held to the range, for a fill, a stroke and a stop alike.
  e.ApplyStyle("fill:blue; fill:rgb(300,0,-20); stroke:rgb(0,255.5,0); stop-color:rgb(0,0,1e3)");
  EXPECT_EQ(e.FillColorValue(), "rgb(300,0,-20)");
  EXPECT_EQ(e.FillColor(), 0x0000FF);
  EXPECT_EQ(e.StrokeColor(), 0x00FF00);
  EXPECT_EQ(e.StopColor(), 0xFF0000);
  EXPECT_TRUE(e.HasStopColor());
  // One that cannot be read replaces the colour before it with none.
  e.ApplyStyle("fill:rgb(red,0,0); stroke:rgba(1,2,3; stop-color:rgb(0,x,0)");
  EXPECT_EQ(e.FillColorValue(), "none");
  EXPECT_EQ(e.FillColor(), -1);
  EXPECT_FALSE(e.HasFillColor());
  EXPECT_EQ(e.StrokeColorValue(), "none");
  EXPECT_FALSE(e.HasStrokeColor());
  EXPECT_EQ(e.StopColor(), -1);
}

TEST_F(SvgPaints, FontStylesComeFromTheFirstDeclarationThatGivesOne) {
  // The styles a family name carries count only while the element has none; "font-style" adds italic only
  // then too, and only for "italic".
  const struct {
    const char* style;
    TFontStyles styles;
    const char* family;
  } cases[] = {
      {"font-style:italic", fsItalic, ""},
      {"font-style:normal", 0, ""},
      {"font-style:oblique", 0, ""},
      {"font-style:Italic", 0, ""},
      {"font-family:Arial-BoldMT", fsBold, "Arial"},
      {"font-family:Arial-BoldMT; font-family:Times-Italic", fsBold, "Times"},
      {"font-family:Arial-BoldMT; font-style:italic", fsBold, "Arial"},
      {"font-style:italic; font-family:Arial-BoldMT", fsItalic, "Arial"},
      {"font-family:Arial; font-family:Arial-BoldItalicMT", fsBold | fsItalic, "Arial"},
      {"font-family:Open Sans, Arial-Bold; font-style:italic", fsBold, "Arial-Bold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    TVgGraphicsSVGElement e;
    e.ApplyStyle(c.style);
    EXPECT_EQ(e.FontStyle(), c.styles);
    EXPECT_EQ(e.FontFamily(), c.family);
  }
}

TEST_F(SvgPaints, AStopColourThatIsNoColourIsIgnored) {
  // From a fresh stop, one with a colour and one with none: a value that is no colour (a "#" colour that does not
  // read, a paint reference) leaves both the text and the colour as they were.
  const struct {
    const char* before;
    TColor color;
    bool has;
  } starts[] = {{"", 0, false}, {"lime", 0x00FF00, true}, {"none", -1, false}};
  for (const auto& s : starts) {
    for (const char* value : {"#1234", "#zzzzzz", "url(#g)", "URL('#g')"}) {
      SCOPED_TRACE(std::string(s.before) + " then " + value);
      TVgGraphicsSVGElement e;
      if (*s.before != 0) e.ApplyDeclaration("stop-color", s.before);
      const std::string text = e.StopColorValue();
      e.ApplyDeclaration("stop-color", value);
      EXPECT_EQ(e.StopColorValue(), text);
      EXPECT_EQ(e.StopColor(), s.color);
      EXPECT_EQ(e.HasStopColor(), s.has);
    }
  }
}

TEST_F(SvgPaints, ClipPathNamesTheTextBetweenHashAndParenthesis) {
  const struct {
    const char* value;
    const char* id;
  } cases[] = {
      // With no ")" the name is the rest of the text.
      {"url(#c1)", "c1"}, {"url(#c1) ", "c1"}, {"url(#a)b)", "a"}, {"url(#c1", "c1"}, {"url(#", ""}, {"none", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TVgGraphicsSVGElement e;
    e.ApplyDeclaration("clip-path", "url(#old)");
    e.ApplyDeclaration("clip-path", c.value);
    EXPECT_EQ(e.ClipPathRefID(), c.id);
  }
}

TEST_F(SvgPaints, InheritIsAValueOnlyForInheritedProperties) {
  TVgGraphicsSVGElement e;
  e.ApplyStyle("fill:red; stroke:lime; stroke-width:3; clip-path:url(#c)");
  // A name, class or reference spelt "inherit" is that text.
  const struct {
    const char* name;
    std::string (*field)(const TVgGraphicsSVGElement&);
    const char* value;
  } kept[] = {
      {"id", [](const TVgGraphicsSVGElement& x) { return x.ID(); }, "inherit"},
      {"class", [](const TVgGraphicsSVGElement& x) { return x.ClassRefID(); }, "inherit"},
      {"href", [](const TVgGraphicsSVGElement& x) { return x.HRefID(); }, "inherit"},
      {"xlink:href", [](const TVgGraphicsSVGElement& x) { return x.HRefID(); }, "inherit"},
      {"clip-path", [](const TVgGraphicsSVGElement& x) { return x.ClipPathRefID(); }, ""},
  };
  for (const auto& k : kept) {
    SCOPED_TRACE(k.name);
    e.ApplyDeclaration("href", "#other");
    e.ApplyDeclaration(k.name, " inherit ");
    EXPECT_EQ(k.field(e), k.value);
  }
  // A property taken from the parents forgets the element's own earlier value: the parent's is drawn.
  // The keyword in any letter case; the element is then as a new one is.
  e.ApplyStyle("fill:inherit; stroke:Inherit; stroke-width:INHERIT");
  const TVgGraphicsSVGElement fresh;
  EXPECT_EQ(e.FillColorValue(), "default");
  EXPECT_FALSE(e.HasFillColor());
  EXPECT_EQ(e.FillColor(), fresh.FillColor());
  EXPECT_EQ(e.StrokeColorValue(), "default");
  EXPECT_FALSE(e.HasStrokeColor());
  EXPECT_EQ(e.StrokeColor(), fresh.StrokeColor());
  EXPECT_EQ(e.StrokeWidthValue(), "default");
  EXPECT_FALSE(e.HasStrokeWidth());
}

TEST_F(SvgPaints, OpacitiesMayBePercentages) {
  using E = TVgGraphicsSVGElement;
  const struct {
    const char* name;
    float (*opacity)(const E&);
  } kinds[] = {
      {"opacity", [](const E& x) { return x.Opacity(); }},
      {"stop-opacity", [](const E& x) { return x.StopOpacity(); }},
      {"fill-opacity", [](const E& x) { return x.FillOpacity(); }},
      {"stroke-opacity", [](const E& x) { return x.StrokeOpacity(); }},
  };
  const struct {
    const char* text;
    float opacity;
  } values[] = {{"50%", 0.5f}, {" 25.5% ", 0.255f}, {"0%", 0}, {"100%", 1}, {"0.75", 0.75f}, {"1e-1", 0.1f}};
  for (const auto& k : kinds)
    for (const auto& v : values) {
      SCOPED_TRACE(std::string(k.name) + " " + v.text);
      E e;
      e.ApplyDeclaration(k.name, v.text);
      EXPECT_FLOAT_EQ(k.opacity(e), v.opacity);
    }
  // An opacity that is no number at all is ignored, so the element does not vanish.
  E e;
  for (const char* bad : {"half", "%", "50%%", "0.5px", ""}) {
    SCOPED_TRACE(bad);
    e.ApplyDeclaration("opacity", bad);
    EXPECT_FLOAT_EQ(e.Opacity(), 1);
    EXPECT_FALSE(e.HasOpacity());
  }
}

TEST_F(SvgPaints, InheritForgetsWhatTheElementSaidBefore) {
  using E = TVgGraphicsSVGElement;
  const struct {
    const char* name;
    const char* own;
    bool (*given)(const E&);
  } cases[] = {
      {"fill", "red", [](const E& x) { return x.FillColorValue() != "default"; }},
      {"stroke", "#00f", [](const E& x) { return x.StrokeColorValue() != "default"; }},
      {"stroke-width", "20", [](const E& x) { return x.HasStrokeWidth(); }},
      {"opacity", "0.5", [](const E& x) { return x.HasOpacity(); }},
      {"fill-rule", "evenodd", [](const E& x) { return x.FillRuleValue() != "default"; }},
      {"fill-opacity", "0.5", [](const E& x) { return x.HasFillOpacity(); }},
      {"stroke-opacity", "0.5", [](const E& x) { return x.HasStrokeOpacity(); }},
      {"stop-color", "red", [](const E& x) { return x.StopColorValue() != "default"; }},
      {"stop-opacity", "0.5", [](const E& x) { return x.HasStopOpacity(); }},
      {"font-size", "20", [](const E& x) { return x.HasFontSize(); }},
      {"font-family", "Courier", [](const E& x) { return !x.FontFamily().empty(); }},
      {"display", "none", [](const E& x) { return !x.DisplayValue().empty(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // As an attribute and then in the style, and twice in one style.
    for (bool inStyle : {false, true}) {
      E e;
      if (inStyle) {
        e.ApplyStyle(std::string(c.name) + ":" + c.own + "; " + c.name + ": inherit ");
      } else {
        e.ApplyDeclaration(c.name, c.own);
        ASSERT_TRUE(c.given(e));
        e.ApplyStyle(std::string(c.name) + ":inherit");
      }
      EXPECT_FALSE(c.given(e));
    }
  }
  // What the element says after "inherit" counts again.
  E e;
  e.ApplyStyle("fill:red; fill:inherit; fill:lime; stroke-width:3; stroke-width:inherit; stroke-width:4");
  EXPECT_EQ(e.FillColor(), 0x00FF00);
  EXPECT_FLOAT_EQ(e.StrokeWidth(), 4);
  // A font style said before stays: "inherit" is not "italic", and the family name's styles are not forgotten.
  e.ApplyStyle("font-family:Arial-BoldItalicMT; font-style:inherit");
  EXPECT_EQ(e.FontStyle(), fsBold | fsItalic);
}

}  // namespace
}  // namespace tidewell
