// The SVG importer: the view rectangle, the element tree and its geometry, style against presentation
// attributes, class rules and references, images (data: addresses and files beside the document only), what is
// skipped when it cannot be read, and the importer inside the SVG pictures.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>

#include "graphics/graphics_init.h"
#include "graphics/json/oziverav.h"
#include "graphics/svg/svg_import.h"
#include "testsupport/build_paths.h"
#include "testsupport/comma_locale.h"
#include "testsupport/node_peers.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

class SvgImport : public ::testing::Test {
 protected:
  TVgGraphicsSVGImport& Load(const std::string& ABody, const std::string& ARootAttributes = "") {
    svg.LoadFromText("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
                     ARootAttributes + ">" + ABody + "</svg>");
    return svg;
  }
  TVgGraphicsSVGElement& At(size_t i) { return *svg.ElementList().at(i); }

  TGraphicsLibraryScope library;
  TVgGraphicsSVGImport svg;
};

void ExpectRect(const TRectF& r, float l, float t, float rr, float b) {
  EXPECT_NEAR(r.Left, l, 1e-4);
  EXPECT_NEAR(r.Top, t, 1e-4);
  EXPECT_NEAR(r.Right, rr, 1e-4);
  EXPECT_NEAR(r.Bottom, b, 1e-4);
}

TEST_F(SvgImport, ViewRectangle) {
  const std::string rect = R"svg(<rect x="1" y="2" width="3" height="4"/>)svg";
  struct {
    const char* root;
    TRectF view;
  } cases[] = {
      {R"svg(viewBox="10 20 100 50")svg", {10, 20, 110, 70}},
      {R"svg(viewBox="0,0,24,24")svg", {0, 0, 24, 24}},
      {R"svg(viewBox=" 0, 0 24,24 ")svg", {0, 0, 24, 24}},
      // Not four numbers: the bounds of the content, width and height are not consulted.
      {R"svg(viewBox="0 0 24" width="50" height="50")svg", {1, 2, 4, 6}},
      {R"svg(viewBox="0 0 a 24" width="50" height="50")svg", {1, 2, 4, 6}},
      {R"svg(viewBox="0 0 24 24 5" width="50" height="50")svg", {1, 2, 4, 6}},  // five are none either
      {R"svg(viewBox="  " width="50" height="50")svg", {1, 2, 4, 6}},  // blanks are no four numbers either
      {R"svg(viewBox="" width="50" height="50")svg", {0, 0, 50, 50}},  // an empty one is none
      {R"svg(width="200" height="100pt")svg", {0, 0, 200, 125}},
      {R"svg(width="200")svg", {1, 2, 4, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    Load(rect, c.root);
    ExpectRect(svg.ViewRect(), c.view.Left, c.view.Top, c.view.Right, c.view.Bottom);
  }
}

TEST_F(SvgImport, TrackedBoundsFollowTransformsAndSkipDefinitions) {
  Load(R"svg(<g transform="translate(5,0)"><rect x="10" y="10" width="20" height="30"/></g>)svg");
  ExpectRect(svg.ViewRect(), 15, 10, 35, 40);
  // Every kind of shape counts, through its own transform too; definitions and clip shapes do not.
  Load(R"svg(<defs><rect width="1000" height="1000"/><g><rect width="900" height="900"/></g></defs>
          <clipPath id="c"><rect width="800" height="800"/></clipPath>
          <circle cx="10" cy="10" r="5"/><line x1="30" y1="2" x2="20" y2="8"/>
          <rect x="0" y="0" width="10" height="10" transform="translate(40,40)"/>
          <path d="M0 60 L5 70" transform="scale(2)"/><polygon points="-3,0 0,1 0,0"/>)svg");
  ExpectRect(svg.ViewRect(), -3, 0, 50, 140);
  // Nothing drawn, no size: an empty rectangle.
  Load("<title>x</title>");
  ExpectRect(svg.ViewRect(), 0, 0, 0, 0);
}

// A line counts by the box its two ends span, whichever end it starts from.
TEST_F(SvgImport, ALineCountsFromEitherEnd) {
  for (const char* line : {R"svg(<line x1="10" y1="20" x2="30" y2="40"/>)svg",
                           R"svg(<line x1="30" y1="40" x2="10" y2="20"/>)svg",
                           R"svg(<line x1="30" y1="20" x2="10" y2="40"/>)svg",
                           R"svg(<line x1="10" y1="40" x2="30" y2="20"/>)svg"}) {
    SCOPED_TRACE(line);
    Load(line);
    ExpectRect(svg.ViewRect(), 10, 20, 30, 40);
  }
}

// A turned path or point list counts by where its points go, not by the corners of its unturned box: the
// triangle (0,0) (10,0) (10,-10) turned by 45 degrees spans (0,0) to (14.14,7.07); its box's corners would
// reach from -7.07 to 7.07 in height. The enclosing group's transform follows.
TEST_F(SvgImport, TurnedPathsCountByTheirPoints) {
  const float s = 10 * std::sqrt(2.0f);
  const char* shapes[] = {
      R"svg(<path d="M0 0 L10 0 L10 -10 Z" transform="rotate(45)"/>)svg",
      R"svg(<polygon points="0,0 10,0 10,-10" transform="rotate(45)"/>)svg",
      R"svg(<polyline points="0,0 10,0 10,-10" transform="rotate(45)"/>)svg",
  };
  for (const char* shape : shapes) {
    SCOPED_TRACE(shape);
    Load(shape);
    ExpectRect(svg.ViewRect(), 0, 0, s, s / 2);
    Load(std::string(R"svg(<g transform="translate(5,1)">)svg") + shape + "</g>");
    ExpectRect(svg.ViewRect(), 5, 1, 5 + s, 1 + s / 2);
  }
}

TEST_F(SvgImport, ElementsAndTheirGeometry) {
  Load(R"svg(<title>skipped</title><g id="g1" transform="translate(1,2)">
            <rect x="1" y="2" width="3" height="4" rx="1"/>
            <circle cx="5" cy="6" r="7"/>
            <ellipse cx="1" cy="2" rx="3" ry="4"/>
            <line x1="1" y1="2" x2="3" y2="4"/>
          </g>
          <foo><rect/></foo><switch><rect/></switch><use xlink:href="#g1"/>
          <polyline points="0,0 10,0 10,10"/><polygon points="0 0 1 1 1 0"/>
          <path d="M0 0 L1 1 M2 2 L3 3"/>)svg");
  ASSERT_EQ(svg.ElementCount(), 4);
  TVgGraphicsSVGElement& g = At(0);
  EXPECT_EQ(g.Type(), etContainer);
  EXPECT_EQ(g.ID(), "g1");
  EXPECT_TRUE(g.HasMatrix());
  ASSERT_EQ(g.Elements().size(), 4u);
  const auto& rect = *g.Elements()[0];
  EXPECT_EQ(rect.Type(), etRect);
  EXPECT_EQ(rect.Parent(), &g);
  EXPECT_FALSE(rect.HasMatrix());
  EXPECT_EQ((std::vector<float>{rect.X(), rect.Y(), rect.Width(), rect.Height(), rect.Rx(), rect.Ry()}),
            (std::vector<float>{1, 2, 3, 4, 1, 1}));  // one radius serves both
  const auto& circle = *g.Elements()[1];
  EXPECT_EQ((std::vector<float>{circle.X(), circle.Y(), circle.Rx(), circle.Ry()}), (std::vector<float>{5, 6, 7, 7}));
  const auto& ellipse = *g.Elements()[2];
  EXPECT_EQ((std::vector<float>{ellipse.X(), ellipse.Y(), ellipse.Rx(), ellipse.Ry()}),
            (std::vector<float>{1, 2, 3, 4}));
  const auto& line = *g.Elements()[3];
  EXPECT_EQ((std::vector<float>{line.X(), line.Y(), line.Width(), line.Height()}), (std::vector<float>{1, 2, 3, 4}));

  EXPECT_EQ(At(1).Type(), etPolyline);
  ASSERT_EQ(At(1).Paths().size(), 1u);
  EXPECT_EQ(At(1).Paths()[0]->Count(), 3);
  EXPECT_EQ(At(2).Type(), etPolygon);
  EXPECT_EQ(At(2).Paths()[0]->PathData().back().Kind, gppClose);
  EXPECT_EQ(At(3).Paths().size(), 2u);
  EXPECT_EQ(At(3).CombinedPath().Count(), 4);
}

// Corner radii end at half the sides: larger ones would draw a self-crossing outline.
TEST_F(SvgImport, RectangleCornerRadiiEndAtHalfTheSides) {
  Load(R"svg(<rect width="10" height="4" rx="8"/><rect width="10" height="4" rx="3" ry="1"/>)svg");
  EXPECT_EQ((std::vector<float>{At(0).Rx(), At(0).Ry()}), (std::vector<float>{5, 2}));
  EXPECT_EQ((std::vector<float>{At(1).Rx(), At(1).Ry()}), (std::vector<float>{3, 1}));
}

TEST_F(SvgImport, PointListsUseThePathNumberRules) {
  Load(R"svg(<polyline points="1 2 3 4 5"/><polyline points="0,0 1e-5-3 4,4"/><polyline points="0,0 1px,1"/>
          <polyline points=""/>)svg");
  ASSERT_EQ(svg.ElementCount(), 4);
  EXPECT_FALSE(At(0).HasPaths());  // five numbers: no path
  ASSERT_TRUE(At(1).HasPaths());
  const auto& d = At(1).Paths()[0]->PathData();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_FLOAT_EQ(d[1].Point.X, 0.00001f);
  EXPECT_FLOAT_EQ(d[1].Point.Y, -3);
  EXPECT_FALSE(At(2).HasPaths());  // not a number: the list is in error
  EXPECT_FALSE(At(3).HasPaths());
}

TEST_F(SvgImport, StyleAttributeWinsOverPresentationAttributes) {
  Load(R"svg(<rect style="fill:red" fill="blue"/><rect fill="blue" style="stroke:lime"/>
          <rect style="fill:red;fill:#00f" /><rect fill="rgba(1,2,3,0)"/>)svg");
  EXPECT_EQ(At(0).FillColor(), 0x0000FF);
  EXPECT_EQ(At(0).FillColorValue(), "red");
  EXPECT_EQ(At(1).FillColor(), 0xFF0000);
  EXPECT_EQ(At(1).StrokeColor(), 0x00FF00);
  EXPECT_EQ(At(2).FillColor(), 0xFF0000);
  EXPECT_EQ(At(3).FillColorValue(), "none");
}

TEST_F(SvgImport, WhatCannotBeReadIsSkippedAndTheRestLoads) {
  Load(R"svg(<rect fill="#zz" width="1"/><rect fill="#00f"/>
          <path d="M0 0 L10 10 L5"/><path d="M0 0 L1"/><image href="nosuch.png" width="5" height="5"/>
          <image href="data:image/png;base64,!!!!"/><image href="data:image/png;base64,aGVsbG8="/>
          <circle r="1"/>)svg");
  ASSERT_EQ(svg.ElementCount(), 8);
  EXPECT_EQ(At(0).FillColorValue(), "default");  // the malformed colour is ignored
  EXPECT_FLOAT_EQ(At(0).Width(), 1);
  EXPECT_EQ(At(1).FillColor(), 0xFF0000);
  ASSERT_EQ(At(2).Paths().size(), 1u);
  EXPECT_EQ(At(2).Paths()[0]->Count(), 2);  // drawn up to its error
  EXPECT_EQ(At(3).Paths()[0]->Count(), 1);
  for (int i = 4; i < 7; ++i) EXPECT_FALSE(At(i).HasBitmap()) << i;
  EXPECT_EQ(At(7).Type(), etCircle);
}

TEST_F(SvgImport, StyleElementRules) {
  Load(R"svg(<style>.a{fill:red} .b { fill : blue ; stroke:lime }</style>)svg");
  ASSERT_EQ(svg.DefsList().size(), 2u);
  EXPECT_EQ(svg.DefsList()[0]->ClassRefID(), "a");
  EXPECT_EQ(svg.DefsList()[0]->Type(), etStyle);
  EXPECT_EQ(svg.DefsList()[0]->FillColor(), 0x0000FF);
  EXPECT_EQ(svg.DefsList()[1]->ClassRefID(), "b");
  EXPECT_EQ(svg.DefsList()[1]->StrokeColor(), 0x00FF00);
  // CDATA, comments, selector lists; a class after other selectors is the class's rule; selectors that end in no
  // plain class are passed over.
  Load(R"svg(<style><![CDATA[ /* .x { fill: red } */ rect { fill: red } .c, .d {fill:#00f} .e:hover{fill:red}
          g .f {fill:red} rect.g {fill:lime} svg > .h{fill:red} .i .j{fill:red} .k > rect{fill:red} svg
          .l{fill:red} ]]></style>)svg");
  std::vector<std::string> names;
  for (const auto& r : svg.DefsList()) names.push_back(r->ClassRefID());
  EXPECT_EQ(names, (std::vector<std::string>{"c", "d", "f", "g", "h", "j", "l"}));
}

// A rule written after a type selector paints its class, as a browser paints it.
TEST_F(SvgImport, DescendantClassRulePaintsTheClass) {
  Load(R"svg(<style>svg .a{fill:red} g .f{fill:#00f;stroke:lime}</style>
          <rect class="a" width="4" height="4"/><g><rect class="f" width="4" height="4"/></g>)svg");
  ASSERT_NE(At(0).ClassRef(), nullptr);
  EXPECT_EQ(At(0).ClassRef()->FillColor(), 0x0000FF);
  const TVgGraphicsSVGElement& inner = *At(1).Elements()[0];
  ASSERT_NE(inner.ClassRef(), nullptr);
  EXPECT_EQ(inner.ClassRef()->FillColor(), 0xFF0000);
  EXPECT_EQ(inner.ClassRef()->StrokeColor(), 0x00FF00);
}

TEST_F(SvgImport, ClassRulesAndPaintReferences) {
  Load(R"svg(<style>.a{fill:red}.u{fill:url(#lg)}</style>
          <defs>
            <linearGradient id="lg" x1="0" y1="0" x2="1" y2="0">
              <stop offset="0" stop-color="red"/><stop offset="100%" stop-color="#00f" stop-opacity="0.5"/>
            </linearGradient>
            <linearGradient id="linked" xlink:href="#lg"/>
            <radialGradient id="rg" cx="0.3" cy="40%"/>
            <radialGradient id="plain"/>
          </defs>
          <rect class="a"/><rect class="u"/><g><rect fill="url(#linked)"/></g><rect fill="url('#rg')"/>
          <rect class="none"/>)svg");
  const auto& defs = svg.DefsList();
  ASSERT_EQ(svg.ElementPatternList().size(), 4u);
  TVgGraphicsSVGElement* lg = svg.ElementPatternList()[0];
  EXPECT_EQ(lg->Type(), etLinearGradient);
  ASSERT_EQ(lg->Elements().size(), 2u);
  EXPECT_EQ(lg->Elements()[1]->StopColor(), 0xFF0000);
  EXPECT_FLOAT_EQ(lg->Elements()[1]->Offset(), 1);
  EXPECT_FLOAT_EQ(lg->Elements()[1]->StopOpacity(), 0.5f);
  EXPECT_FLOAT_EQ(lg->Width(), 1);  // x2
  EXPECT_EQ(svg.ElementPatternList()[1]->HRefRef(), lg);
  TVgGraphicsSVGElement* rg = svg.ElementPatternList()[2];
  EXPECT_TRUE(rg->HasCX());
  EXPECT_FLOAT_EQ(rg->CX(), 30);  // a fraction of the bounds, as a percentage
  EXPECT_FLOAT_EQ(rg->CY(), 40);
  EXPECT_FALSE(svg.ElementPatternList()[3]->HasCX());

  EXPECT_EQ(At(0).ClassRef(), defs[0].get());
  EXPECT_EQ(At(1).PatternRef(), lg);
  EXPECT_EQ(At(2).Elements()[0]->PatternRef(), svg.ElementPatternList()[1]);
  EXPECT_EQ(At(3).PatternRef(), rg);
  EXPECT_EQ(At(4).ClassRef(), nullptr);
  EXPECT_EQ(svg.ElementClassList().size(), 3u);
}

// A paint and a link name a gradient by its id alone: of two gradients of one id the later one is named, and a
// gradient that names no other links to none, not even to a gradient that has no id.
TEST_F(SvgImport, PaintsAndLinksNameGradientsByTheirIds) {
  Load(R"svg(<defs><linearGradient id="d"><stop offset="0" stop-color="red"/></linearGradient>
            <linearGradient id="d"><stop offset="0" stop-color="blue"/></linearGradient>
            <linearGradient id="alone"/><radialGradient><stop offset="0" stop-color="lime"/></radialGradient>
            <linearGradient id="linked" href="#d"/></defs>
          <rect width="4" height="4" fill="url(#d)"/><rect width="4" height="4" fill="url(#alone)"/>)svg");
  const auto& paints = svg.ElementPatternList();
  ASSERT_EQ(paints.size(), 5u);
  EXPECT_EQ(At(0).PatternRef(), paints[1]);
  EXPECT_EQ(paints[4]->HRefRef(), paints[1]);
  EXPECT_EQ(At(1).PatternRef(), paints[2]);
  EXPECT_EQ(paints[2]->HRefRef(), nullptr);
  EXPECT_EQ(paints[3]->HRefRef(), nullptr);
}

// The class rules of a pattern's own shapes (which are in no class list of their own) come through the pattern
// when a definition paints with it.
TEST_F(SvgImport, ClassRulesReachThePatternADefinitionPaintsWith) {
  Load(R"svg(<defs><rect fill="url(#pat)"/><pattern id="pat"><rect class="c"/><rect class="d"/></pattern></defs>
          <style>.c{fill:red}</style>)svg");
  ASSERT_EQ(svg.ElementPatternList().size(), 1u);
  const TVgGraphicsSVGElement& pattern = *svg.ElementPatternList()[0];
  ASSERT_EQ(pattern.Elements().size(), 2u);
  ASSERT_NE(pattern.Elements()[0]->ClassRef(), nullptr);
  EXPECT_EQ(pattern.Elements()[0]->ClassRef()->ClassRefID(), "c");
  EXPECT_EQ(pattern.Elements()[0]->ClassRef()->FillColor(), 0x0000FF);
  EXPECT_EQ(pattern.Elements()[1]->ClassRef(), nullptr);
  EXPECT_EQ(pattern.ClassRef(), nullptr);
}

// A class inside a gradient or a pattern puts its element in no class list of its own: a stop or a pattern's
// shape takes its class rule only through the paint server that a rule names.
TEST_F(SvgImport, ClassesInsideGradientsAndPatternsJoinNoClassList) {
  const struct {
    const char* body;
    bool listed;
  } cases[] = {
      {R"svg(<linearGradient id="g"><stop class="s" offset="0" stop-color="red"/></linearGradient>)svg", false},
      {R"svg(<radialGradient id="g"><stop class="s" offset="1" stop-color="red"/></radialGradient>)svg", false},
      {R"svg(<defs><pattern id="p"><rect class="s" width="2" height="2"/></pattern></defs>)svg", false},
      {R"svg(<g><rect class="s" width="2" height="2"/></g>)svg", true},
      {R"svg(<clipPath id="c"><rect class="s" width="2" height="2"/></clipPath>)svg", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Load(std::string(R"svg(<style>.s{fill:blue;stop-color:blue}</style>)svg") + c.body);
    const auto& list = svg.ElementClassList();
    EXPECT_EQ(list.size(), c.listed ? 1u : 0u);
    if (c.listed && list.size() == 1) {
      EXPECT_EQ(list[0]->ClassRefID(), "s");
      ASSERT_NE(list[0]->ClassRef(), nullptr);
    }
  }
}

TEST_F(SvgImport, TextElements) {
  Load(R"svg(<text x="1" y="2" font-family="Arial-BoldMT" font-size="12pt">Hi</text>
          <text>A <tspan x="5">B</tspan></text><g>stray text</g>)svg");
  EXPECT_EQ(At(0).Type(), etText);
  EXPECT_EQ(At(0).Text(), "Hi");
  EXPECT_EQ(At(0).FontFamily(), "Arial");
  EXPECT_EQ(At(0).FontStyle(), fsBold);
  EXPECT_FLOAT_EQ(At(0).FontSize(), 15);
  ASSERT_EQ(At(1).Elements().size(), 2u);
  EXPECT_EQ(At(1).Elements()[0]->Type(), etTextSpanChild);
  EXPECT_EQ(At(1).Elements()[0]->Text(), "A ");
  const auto& span = *At(1).Elements()[1];
  EXPECT_EQ(span.Type(), etTextSpan);
  EXPECT_FLOAT_EQ(span.X(), 5);
  ASSERT_EQ(span.Elements().size(), 1u);
  EXPECT_EQ(span.Elements()[0]->Text(), "B");
  EXPECT_TRUE(At(2).Elements().empty());  // text outside text elements is not drawn
}

TEST_F(SvgImport, ElementsPersistAsJson) {
  Load(R"svg(<rect id="r1" x="2" fill="#00f" class="k"/>)svg");
  const std::string json = At(0).ToJSON();
  for (const char* part :
       {R"("Type":4)", R"("X":2)", R"("ID":"r1")", R"("FillColorValue":"#00f")", R"("ClassRefID":"k")"})
    EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
  TVgGraphicsSVGElement copy;
  copy.FromJSON(json);
  EXPECT_EQ(copy.Type(), etRect);
  EXPECT_EQ(copy.FillColor(), 0xFF0000);
  EXPECT_EQ(copy.ID(), "r1");
}

TEST_F(SvgImport, DamagedDocumentsLoadOrFailCleanly) {
  // Every fixture of the drawing check, cut short at many places and with bytes changed: each either loads
  // (whatever it can) or raises the XML error; nothing else happens (run under the sanitizers too).
  const auto folder = test::SourceDir() / "graphics/svg/ui/tests/data/rsvg";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder << " is missing";
  int loads = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string text = test::TempDir::Read(entry.path());
    ASSERT_FALSE(text.empty());
    for (size_t cut = 0; cut < text.size(); cut += 13) {
      std::string damaged = text;
      damaged.resize(cut);
      std::string swapped = text;
      swapped[cut] = "<>\"'-.e#(),;:/ 0"[cut % 16];
      for (const std::string* t : {&damaged, &swapped}) {
        try {
          svg.LoadFromText(*t);
          ++loads;
          (void)svg.ViewRect();
        } catch (const EVgException&) {
          EXPECT_FALSE(svg.HasElements());
        }
      }
    }
  }
  EXPECT_GT(loads, 100);
}

TEST_F(SvgImport, DocumentsThatAreNotSvg) {
  svg.LoadFromText("<html><rect/></html>");
  EXPECT_FALSE(svg.HasElements());
  svg.LoadFromText(R"svg(<SVG><rect/></SVG>)svg");  // names are case-sensitive
  EXPECT_FALSE(svg.HasElements());
  Load("<rect/>");
  try {
    svg.LoadFromText("<svg>\n  <rect>\n  </g>\n</svg>");
    FAIL() << "no error";
  } catch (const EVgException& e) {
    EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(svg.HasElements());
}

TEST_F(SvgImport, DoctypeWithInternalSubsetLoads) {
  svg.LoadFromText(R"svg(<?xml version="1.0"?>
<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [
  <!ENTITY ns_svg "http://www.w3.org/2000/svg">
]>
<svg xmlns="&ns_svg;" viewBox="0 0 8 8"><rect width="8" height="8"/></svg>)svg");
  EXPECT_EQ(svg.ElementCount(), 1);
  ExpectRect(svg.ViewRect(), 0, 0, 8, 8);
}

// A document that declares one of the predefined names again keeps the predefined meaning (as browsers read it),
// and a byte-order mark before the declaration still lets its entities be read.
TEST_F(SvgImport, APredefinedNameDeclaredAgainAndAByteOrderMarkBeforeTheDtd) {
  svg.LoadFromText("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!DOCTYPE svg [\r\n<!ENTITY lt \"#ff0000\">\r\n"
                   "<!ENTITY red \"#ff0000\">\r\n]>\r\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\">"
                   "<text>&lt;x</text><rect width=\"8\" height=\"8\" fill=\"&red;\"/></svg>");
  ASSERT_EQ(svg.ElementCount(), 2);
  EXPECT_EQ(At(0).Text(), "<x");
  EXPECT_EQ(At(1).FillColorValue(), "#ff0000");
}

// The entities a document declares in its own DTD (drawing programs write their namespaces so) stand for their
// text wherever they are used: in attributes, in text, inside other entities, as elements. What is escaped stays
// what it says, comments and CDATA are not read for references, and an entity kept in another file is never
// fetched. Saving writes the plain values, never an escaped reference, and the saved file reads back the same.
TEST_F(SvgImport, DeclaredEntitiesAreReadAsTheirTextAndSavedPlain) {
  const std::string doc = R"svg(<?xml version="1.0"?>
<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [
  <!ENTITY ns_svg "http://www.w3.org/2000/svg">
  <!ENTITY ns_xlink "http://www.w3.org/1999/xlink">
  <!-- <!ENTITY red "#00ff00"> -->
  <!ENTITY red "#ff0000">
  <!ENTITY red "#0000ff">
  <!ENTITY word 'N"N'>
  <!ENTITY square "<rect x='1' width='2' height='2' fill='&red;'/>">
  <!ENTITY % parameter "ignored">
  <!ENTITY outside SYSTEM "file:///etc/passwd">
  <!ATTLIST svg note CDATA "]>">
]>
<svg xmlns="&ns_svg;" xmlns:xlink="&ns_xlink;" viewBox="0 0 8 8">
  <rect width="8" height="8" fill="&red;"/>
  <text id="&word;">&word; &amp;red; &#38;red;</text>
  <text><![CDATA[&red;]]></text>
  <!-- &red; -->
  &square;
  <text>&outside;</text>
</svg>)svg";
  const auto expect = [&](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    ASSERT_EQ(svg.ElementCount(), 5);
    EXPECT_EQ(At(0).FillColorValue(), "#ff0000");
    EXPECT_EQ(At(1).ID(), "N\"N");
    EXPECT_EQ(At(1).Text(), "N\"N &red; &red;");
    EXPECT_EQ(At(2).Text(), "&red;");
    EXPECT_EQ(At(3).Type(), etRect);
    EXPECT_FLOAT_EQ(At(3).X(), 1);
    EXPECT_EQ(At(3).FillColorValue(), "#ff0000");
    EXPECT_EQ(At(4).Text().find("root"), std::string::npos) << At(4).Text();
    ExpectRect(svg.ViewRect(), 0, 0, 8, 8);
  };
  svg.LoadFromText(doc);
  expect("loaded");
  std::ostringstream saved;
  svg.SaveToStream(saved);
  const std::string text = saved.str();
  EXPECT_NE(text.find(R"(xmlns="http://www.w3.org/2000/svg")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(fill="#ff0000")"), std::string::npos) << text;
  for (const char* twice : {"&amp;ns_svg;", "&amp;ns_xlink;", "&amp;word;", "&amp;square;", "&amp;amp;"})
    EXPECT_EQ(text.find(twice), std::string::npos) << twice << " in\n" << text;
  svg.LoadFromText(text);
  expect("saved and read again");

  // Cut short anywhere (in the DTD, in a declaration, in a reference), it loads or fails with the XML error.
  for (size_t cut = 0; cut < doc.size(); ++cut) {
    try {
      svg.LoadFromText(doc.substr(0, cut));
    } catch (const EVgException&) {
      EXPECT_FALSE(svg.HasElements());
    }
  }
}

// An entity's value holds the characters its character references stand for, and the references to entities
// it holds are read where it is used: an escaped ampersand written as "&#38;#38;" is an ampersand in the text.
// Declarations a parameter entity holds count where it is referred to, once each, the first of a name first.
TEST_F(SvgImport, EntityValuesReadCharacterReferencesAndParameterEntitiesDeclare) {
  svg.LoadFromText(R"svg(<?xml version="1.0"?>
<!DOCTYPE svg [
  <!ENTITY amp2 "x &amp; y &#38;#38; z &#x26;#x26; &#169;&#xe9;">
  <!ENTITY % both "<!ENTITY one 'first'> <!ENTITY two '&#34;2&#34;'>">
  <!ENTITY % outer "<!ENTITY &#37; inner '<!ENTITY three &#34;3&#34;>'> &#37;inner;">
  %both; %both; %outer;
  <!ENTITY one "again">
  <!ENTITY none "&#x; &#12">
]>
<svg xmlns="http://www.w3.org/2000/svg"><text>&amp2;</text><text id="&two;">&one;&three;</text><text>&none;</text></svg>)svg");
  ASSERT_EQ(svg.ElementCount(), 3);
  EXPECT_EQ(At(0).Text(), "x & y & z & \xC2\xA9\xC3\xA9");
  EXPECT_EQ(At(1).ID(), "\"2\"");
  EXPECT_EQ(At(1).Text(), "first3");
}

// An entity that stands for itself, or one that grows to more text than any picture holds (a few bytes that
// would become gigabytes), ends the load with an error that says so, as soon as it is found, and leaves the
// importer empty. An error after a long entity is reported on the line of the document it stands on.
TEST_F(SvgImport, EntitiesThatNeverEndOrGrowBeyondBoundsAreRefused) {
  const auto withEntities = [](const std::string& ADeclarations, const std::string& ABody) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n" + ADeclarations +
           "]>\n<svg xmlns=\"http://www.w3.org/2000/svg\">" + ABody + "</svg>";
  };
  std::string laughs = "<!ENTITY l0 \"ha\">\n", nothing = "<!ENTITY n0 \"\">\n", chain = "<!ENTITY c0 \"x\">\n";
  for (int i = 1; i <= 100; ++i)
    chain += "<!ENTITY c" + std::to_string(i) + " \"&c" + std::to_string(i - 1) + ";\">\n";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    nothing += "<!ENTITY n" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) {
      laughs += "&l" + std::to_string(i - 1) + ";";
      nothing += "&n" + std::to_string(i - 1) + ";";
    }
    laughs += "\">\n";
    nothing += "\">\n";
  }
  // The same through parameter entities, each of which declares what it holds where it is referred to.
  std::string parameterLaughs = "<!ENTITY % p0 \"<!ENTITY x 'y'>\">\n",
              parameterChain = "<!ENTITY % q0 \"<!ENTITY x 'y'>\">\n";
  for (int i = 1; i <= 100; ++i)
    parameterChain += "<!ENTITY % q" + std::to_string(i) + " \"&#37;q" + std::to_string(i - 1) + ";\">\n";
  parameterChain += "%q100;\n";
  for (int i = 1; i < 10; ++i) {
    parameterLaughs += "<!ENTITY % p" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) parameterLaughs += "&#37;p" + std::to_string(i - 1) + ";";
    parameterLaughs += "\">\n";
  }
  parameterLaughs += "%p9;\n";
  const struct {
    const char* name;
    std::string doc;
    const char* says;
  } cases[] = {
      {"itself", withEntities("<!ENTITY a \"x&a;\">\n", "<text>&a;</text>"), "\"a\" refers to itself"},
      {"eachother", withEntities("<!ENTITY a \"&b;\">\n<!ENTITY b \"&a;\">\n", "<text>&a;</text>"),
       "\"a\" refers to itself"},
      {"inattribute", withEntities("<!ENTITY a \"&a;\">\n", "<rect fill=\"&a;\"/>"), "\"a\" refers to itself"},
      {"laughs", withEntities(laughs, "<text>&l9;</text>"), "large"},
      {"nothing", withEntities(nothing, "<text>&n9;</text>"), "large"},
      {"chain", withEntities(chain, "<text>&c100;</text>"), "deep"},
      {"parameteritself", withEntities("<!ENTITY % a \"&#37;a;\">\n%a;\n", "<text/>"), "\"%a\" refers to itself"},
      {"parameterseachother",
       withEntities("<!ENTITY % a \"&#37;b;\">\n<!ENTITY % b \"&#37;a;\">\n%a;\n", "<text/>"),
       "\"%a\" refers to itself"},
      {"parameterlaughs", withEntities(parameterLaughs, "<text/>"), "large"},
      {"parameterchain", withEntities(parameterChain, "<text/>"), "deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load("<rect/>");
    const auto started = std::chrono::steady_clock::now();
    try {
      svg.LoadFromText(c.doc);
      ADD_FAILURE() << "no error";
    } catch (const EVgException& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_FALSE(svg.HasElements());
  }

  try {
    svg.LoadFromText(withEntities("<!ENTITY many \"one\ntwo\nthree\nfour\">\n",
                                  "\n<text>&many;</text>\n<text>&many;</text>\n<rect>\n</g>"));
    FAIL() << "no error";
  } catch (const EVgException& e) {
    EXPECT_NE(std::string(e.what()).find("line 12,"), std::string::npos) << e.what();
  }
}

TEST_F(SvgImport, DeepNestingIsCutOffNotFollowedIntoTheStack) {
  std::string body;
  for (int i = 0; i < 20000; ++i) body += "<g>";
  body += "<rect width=\"1\" height=\"1\"/>";
  for (int i = 0; i < 20000; ++i) body += "</g>";
  Load(body + R"svg(<rect x="5" width="1" height="1"/>)svg");
  EXPECT_EQ(svg.ElementCount(), 2);
  int depth = 0;
  for (const TVgGraphicsSVGElement* e = &At(0); e->HasElements() && !e->Elements().empty(); e = e->Elements()[0].get())
    ++depth;
  EXPECT_LT(depth, TVgGraphicsSVGImport::kMaxDepth);
}

// Saving writes the document as loaded: indented while it nests a little, without indentation when it nests
// deeply, so that the text stays in proportion to the document (20,000 levels once asked for half a gigabyte).
TEST_F(SvgImport, SavedTextGrowsWithTheDocumentNotWithItsDepth) {
  for (int levels : {3, 20000}) {
    std::string body;
    for (int i = 0; i < levels; ++i) body += "<g>";
    body += "<rect width=\"1\" height=\"1\"/>";
    for (int i = 0; i < levels; ++i) body += "</g>";
    Load(body);
    std::ostringstream saved;
    svg.SaveToStream(saved);
    const std::string text = saved.str();
    EXPECT_LT(text.size(), 400 + body.size() * 2) << levels;
    size_t groups = 0;
    for (size_t at = 0; (at = text.find("<g>", at)) != std::string::npos; ++at) ++groups;
    EXPECT_EQ(groups, static_cast<size_t>(levels));
    EXPECT_NE(text.find("<rect width=\"1\" height=\"1\""), std::string::npos) << levels;
    if (levels == 3) {
      EXPECT_NE(text.find("\n      <g>"), std::string::npos) << text;
    }
  }
}

TEST_F(SvgImport, NumbersReadTheSameUnderACommaLocale) {
  test::ScopedCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no comma locale on this system";
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  Load(R"svg(<rect x="1.5" width="2.25" height="1e1" transform="translate(0.5,0)"/>)svg",
       R"svg(width="10.5" height="3.5pt")svg");
  EXPECT_FLOAT_EQ(At(0).X(), 1.5f);
  EXPECT_FLOAT_EQ(At(0).Width(), 2.25f);
  EXPECT_FLOAT_EQ(At(0).Height(), 10);
  EXPECT_FLOAT_EQ(At(0).Matrix().m31, 0.5f);
  ExpectRect(svg.ViewRect(), 0, 0, 10.5f, 4.375f);
  EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);  // untouched
}

std::string NestedSvg(int size) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(size) + " " +
         std::to_string(size) + "\"><rect width=\"1\" height=\"1\"/></svg>";
}

TEST_F(SvgImport, ImagesFromDataAddresses) {
  const std::string b64 = ROziVerav::EncodeBytesToBase64(NestedSvg(7));
  std::string escaped = NestedSvg(9);
  for (std::string::size_type i = 0; (i = escaped.find('<', i)) != std::string::npos;) escaped.replace(i, 1, "%3C");
  for (std::string::size_type i = 0; (i = escaped.find('"', i)) != std::string::npos;) escaped.replace(i, 1, "%22");
  Load(R"svg(<image width="4" height="4" xlink:href="data:image/svg+xml;base64,)svg" + b64 +
       R"svg("/><image href="data:image/svg+xml,)svg" + escaped + R"svg("/>)svg");
  ASSERT_TRUE(At(0).HasBitmap());
  ASSERT_TRUE(At(0).Bitmap().HasSVG());
  EXPECT_FLOAT_EQ(At(0).Bitmap().SVG()->ViewRect().Right, 7);
  ASSERT_TRUE(At(1).HasBitmap());
  EXPECT_FLOAT_EQ(At(1).Bitmap().SVG()->ViewRect().Right, 9);
  ExpectRect(svg.ViewRect(), 0, 0, 4, 4);
}

TEST_F(SvgImport, ImagesFromFilesBesideTheDocumentOnly) {
  test::TempDir dir;
  dir.Write("pics/inner.svg", NestedSvg(3));
  dir.Write("beside.svg", NestedSvg(5));
  dir.Write("outside.svg", NestedSvg(6));
  dir.Write("pics/garbage.svg", "not a picture at all");
  const std::string doc = R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">
      <image href="beside.svg"/><image xlink:href="../outside.svg"/><image href=")svg" +
                          (dir / "outside.svg").string() + R"svg("/>
      <image href="garbage.svg"/><image href="main.svg"/></svg>)svg";
  const auto main = dir.Write("pics/main.svg", doc);
  dir.Write("pics/beside.svg", NestedSvg(5));

  svg.LoadFromFile(main);
  ASSERT_EQ(svg.ElementCount(), 5);
  ASSERT_TRUE(At(0).HasBitmap());
  EXPECT_FLOAT_EQ(At(0).Bitmap().SVG()->ViewRect().Right, 5);
  EXPECT_FALSE(At(1).HasBitmap());  // leaves the folder
  EXPECT_FALSE(At(2).HasBitmap());  // absolute
  EXPECT_FALSE(At(3).HasBitmap());  // not readable as a picture
  // The document itself, once: a picture read from bytes names no files, so it cannot recurse.
  ASSERT_TRUE(At(4).HasBitmap());
  EXPECT_EQ(At(4).Bitmap().SVG()->ElementCount(), 5);

  // From text the document has no folder: no file is read.
  svg.SetBaseFolder({});
  svg.LoadFromText(doc);
  EXPECT_FALSE(At(0).HasBitmap());
}

// A parameter entity referred to before its declaration, or never declared, ends the load with an error naming
// it: the declarations it was to give are missing, and the document would draw with others in their place.
TEST_F(SvgImport, AnUndeclaredParameterEntityEndsTheLoad) {
  const struct {
    const char* declarations;
    const char* says;
  } cases[] = {
      {"%p; <!ENTITY % p \"<!ENTITY c 'fromp'>\"> <!ENTITY c \"direct\">", "\"%p\""},
      {"%nope; <!ENTITY c \"after\">", "\"%nope\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declarations);
    try {
      svg.LoadFromText(std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n") + c.declarations +
                       "\n]>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><text>&c;</text></svg>");
      ADD_FAILURE() << "loaded, text \"" << (svg.ElementCount() == 1 ? At(0).Text() : "") << "\"";
    } catch (const EVgException& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  // Behind declarations of another file (never read), it may be declared there: it is passed over.
  svg.LoadFromText("<?xml version=\"1.0\"?>\n<!DOCTYPE svg SYSTEM \"elsewhere.dtd\" [\n%nope; <!ENTITY c \"after\">\n]>\n"
                   "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>&c;</text></svg>");
  ASSERT_EQ(svg.ElementCount(), 1);
  EXPECT_EQ(At(0).Text(), "after");
  // So it is behind a reference to a parameter entity kept in another file.
  svg.LoadFromText("<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY % ext SYSTEM \"x.dtd\"> %ext; %nope; "
                   "<!ENTITY c \"after\">]>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><text>&c;</text></svg>");
  ASSERT_EQ(svg.ElementCount(), 1);
  EXPECT_EQ(At(0).Text(), "after");
}

// A character reference to no character (0, a surrogate, beyond U+10FFFF, U+FFFE) in an entity's value, in the
// text or in an attribute ends the load with an error naming it: the tree never holds a text cut at a NUL or
// bytes that are not UTF-8.
TEST_F(SvgImport, ReferencesToNoCharacterEndTheLoad) {
  for (const char* ref :
       {"&#0;", "&#1;", "&#xB;", "&#xD800;", "&#1114112;", "&#xFFFE;", "&#xFFFF;", "&#99999999999;"}) {
    for (const char* where : {"entity", "text", "attribute"}) {
      SCOPED_TRACE(std::string(ref) + " in the " + where);
      const std::string w = where;
      const std::string doc = std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY c \"A") +
                              (w == "entity" ? ref : "") + "B\">\n]>\n<svg xmlns=\"http://www.w3.org/2000/svg\">" +
                              "<text id=\"t" + (w == "attribute" ? ref : "") + "\">&c;" + (w == "text" ? ref : "") +
                              "</text></svg>";
      try {
        svg.LoadFromText(doc);
        std::string bytes;
        if (svg.ElementCount() == 1)
          for (const unsigned char ch : At(0).Text()) bytes += " " + std::to_string(ch);
        ADD_FAILURE() << "loaded, text bytes:" << bytes;
      } catch (const EVgException& e) {
        EXPECT_NE(std::string(e.what()).find(ref), std::string::npos) << e.what();
      }
      EXPECT_FALSE(svg.HasElements());
    }
  }
  // Written without a DTD too, and reported on its line.
  try {
    svg.LoadFromText("<svg xmlns=\"http://www.w3.org/2000/svg\">\n<text>a&#0;b</text></svg>");
    ADD_FAILURE() << "loaded";
  } catch (const EVgException& e) {
    EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("&#0;"), std::string::npos) << e.what();
  }
  // Those of characters, and those inside comments and CDATA, are read as ever.
  svg.LoadFromText("<svg xmlns=\"http://www.w3.org/2000/svg\"><!-- &#0; --><desc><![CDATA[&#0;]]></desc>"
                   "<text>&#x41;&#66;&#x1F600;</text></svg>");
  ASSERT_EQ(svg.ElementCount(), 1);
  EXPECT_EQ(At(0).Text(), "AB\xF0\x9F\x98\x80");
}

// Markup written inside a quoted value (an entity's value, the DTD's file name, an attribute) is part of the value:
// it hides no reference to no character that comes after it, and such a document is refused as Chromium refuses it.
TEST_F(SvgImport, MarkupInALiteralOrValueHidesNoReferenceToNoCharacter) {
  const struct {
    const char* name;
    const char* doc;
    const char* ref;  // as the error names it, on the document's last line
  } cases[] = {
      {"e01", "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY c \"<?\">]>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\"><text id=\"t\">A&#0;B</text></svg>",
       "&#0;"},
      {"e02", "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY c \"<!--\">]>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\"><text id=\"t\">A&#0;B</text></svg>",
       "&#0;"},
      {"e03", "<?xml version=\"1.0\"?>\n<!DOCTYPE svg SYSTEM \"x<?.dtd\">\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\"><text id=\"t\">A&#0;B</text></svg>",
       "&#0;"},
      // A declaration inside the DTD's head: the DTD ends at the ">" after the file name, not at the declaration's.
      {"nested", "<?xml version=\"1.0\"?>\n<!DOCTYPE svg SYSTEM <!ENTITY % r SYSTEM \"x\">\"x<?.dtd\">\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\"><text id=\"t\">A&#0;B</text></svg>",
       "&#0;"},
      {"e33", "<?xml version=\"1.0\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"<?\"><text id=\"t\">A&#0;B</text></svg>",
       "&#0;"},
      {"e34", "<?xml version=\"1.0\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\"><text id=\"t\" class=\"<!--\">A&#xD800;B</text></svg>",
       "&#xD800;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      svg.LoadFromText(c.doc);
      std::string bytes;
      if (svg.ElementCount() == 1)
        for (const unsigned char ch : At(0).Text()) bytes += " " + std::to_string(ch);
      ADD_FAILURE() << "loaded, text bytes:" << bytes;
    } catch (const EVgException& e) {
      EXPECT_NE(std::string(e.what()).find(c.ref), std::string::npos) << e.what();
      const std::string_view doc = c.doc;
      const std::string at = "line " + std::to_string(1 + std::count(doc.begin(), doc.end(), '\n')) + ", column " +
                             std::to_string(doc.find(c.ref) - doc.rfind('\n'));
      EXPECT_NE(std::string(e.what()).find(at), std::string::npos) << e.what();
    }
    EXPECT_FALSE(svg.HasElements());
  }
  // Between declarations a comment or processing instruction still hides what it holds, and one in a value
  // ends nothing: the text after it is read as ever.
  svg.LoadFromText("<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!-- it's &#0; --><?pi &#0;?>"
                   "<!ENTITY c \"<!--x\">]>\n<svg xmlns=\"http://www.w3.org/2000/svg\">"
                   "<text class=\"<?\">A&#x41;</text></svg>");
  ASSERT_EQ(svg.ElementCount(), 1);
  EXPECT_EQ(At(0).Text(), "AA");
}

// A section the DTD ignores ends at its own "]]>" (one opened inside it nests), a CDATA mark means nothing in the
// DTD, and a value ends only at its opening quote: the markup after such a place is read where the parser reads
// it, so a reference to no character after it is still seen and refused.
TEST_F(SvgImport, IgnoredSectionsAndQuotesEndWhereTheParserEndsThem) {
  const std::string tail = "\n<svg xmlns=\"http://www.w3.org/2000/svg\"><text>A&#0;B</text></svg><!-- -->";
  const struct { const char* name; std::string doc; } cases[] = {
      {"ignored section holding a comment mark", "<!DOCTYPE svg [<![IGNORE[<!--]]>]>" + tail},
      {"nested ignored section", "<!DOCTYPE svg [<![IGNORE[<![]]><!--]]>]>" + tail},
      {"CDATA mark in the DTD", "<!DOCTYPE svg [<![CDATA[<![]]><!--]]>]>" + tail},
      {"apostrophe and > in a double-quoted value",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"a'>b <!--\"><text>A&#0;B</text></svg><!-- -->"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      svg.LoadFromText(c.doc);
      std::string bytes;
      if (svg.ElementCount() == 1)
        for (const unsigned char ch : At(0).Text()) bytes += " " + std::to_string(ch);
      ADD_FAILURE() << "loaded, text bytes:" << bytes;
    } catch (const EVgException& e) {
      EXPECT_NE(std::string(e.what()).find("&#0;"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(svg.HasElements());
  }
}

// The literals of an external identifier (a public name and a file's name) are names, never read for references:
// one written there refers to nothing and such a DTD loads, as Chromium loads it. An entity's value and an
// attribute's default are read for references, and one to no character there is still refused.
TEST_F(SvgImport, AReferenceWrittenInAFilesNameIsNoReference) {
  svg.LoadFromText("<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY x SYSTEM \"a&#0;b\">"
                   "<!NOTATION n SYSTEM \"a&#xD800;b\">]>\n"
                   "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>ok</text></svg>");
  ASSERT_EQ(svg.ElementCount(), 1);
  EXPECT_EQ(At(0).Text(), "ok");
  const std::string body = "\n<svg xmlns=\"http://www.w3.org/2000/svg\"><text>ok</text></svg>";
  const struct {
    const char* name;
    std::string dtd;
    bool loads;
  } cases[] = {
      {"entity's public file name", "<!DOCTYPE svg [<!ENTITY x PUBLIC \"-//x\" 'a\"&#0;b'>]>", true},
      {"public name", "<!DOCTYPE svg [<!ENTITY x PUBLIC \"-//x&#0;\" \"b\">]>", true},
      {"parameter entity", "<!DOCTYPE svg [<!ENTITY % x SYSTEM \"a&#xD800;b\">]>", true},
      {"unparsed entity named SYSTEM", "<!DOCTYPE svg [<!ENTITY SYSTEM SYSTEM \"a&#0;b\" NDATA n>]>", true},
      {"notation's public file name", "<!DOCTYPE svg [<!NOTATION n PUBLIC \"-//x\" \"a&#0;b\">]>", true},
      {"the DTD's own file name", "<!DOCTYPE svg PUBLIC \"-//x\" \"a&#0;b\" [<!ENTITY c \"d\">]>", true},
      {"value of an entity named SYSTEM", "<!DOCTYPE svg [<!ENTITY SYSTEM \"a&#0;b\">]>", false},
      {"attribute's default", "<!DOCTYPE svg [<!ATTLIST text q CDATA \"&#0;\">]>", false},
      {"apostrophe before it in a default", "<!DOCTYPE svg [<!ATTLIST svg k CDATA \"'&#0;\">]>", false},
      {"attribute named SYSTEM", "<!DOCTYPE svg [<!ATTLIST svg SYSTEM CDATA #FIXED \"&#0;\">]>", false},
      {"value after a file's name", "<!DOCTYPE svg [<!ENTITY x SYSTEM \"f\"><!ATTLIST svg k CDATA \"&#0;\">]>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string doc = "<?xml version=\"1.0\"?>\n" + c.dtd + body;
    if (c.loads) {
      EXPECT_NO_THROW(svg.LoadFromText(doc));
      ASSERT_EQ(svg.ElementCount(), 1);
      EXPECT_EQ(At(0).Text(), "ok");
      continue;
    }
    try {
      svg.LoadFromText(doc);
      ADD_FAILURE() << "loaded";
    } catch (const EVgException& e) {
      EXPECT_NE(std::string(e.what()).find("&#0;"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(svg.HasElements());
  }
}

TEST_F(SvgImport, ImagesNeverComeFromTheNetwork) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x.svg";
  test::TempDir dir;
  svg.SetBaseFolder(dir.Path());
  Load(R"svg(<image href=")svg" + url + R"svg("/><image href="HTTP://127.0.0.1:1/y.svg"/>)svg");
  EXPECT_FALSE(At(0).HasBitmap());
  // No connection was even attempted.
  const int accepted = accept(listener, nullptr, nullptr);
  EXPECT_LT(accepted, 0);
  if (accepted >= 0) close(accepted);
  close(listener);
}

// Saving writes back what the file held beside the picture: a licence in a comment, a style sheet
// instruction, the comments between the shapes and inside a text, each where it stood; the document reads back
// the same, its words too. The saved text is UTF-8 and says so, whatever encoding the file it came from named.
TEST_F(SvgImport, SavingKeepsCommentsAndInstructions) {
  const std::string doc = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?>\n"
                          "<?xml-stylesheet href=\"a.css\" type=\"text/css\"?>\n"
                          "<!-- Licence: CC-BY 4.0, Jane Doe -->\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><!-- layer 1 -->"
                          "<rect width=\"1\" height=\"1\"/><?editor keep-this?>"
                          "<text>caf\xE9 <!-- note --><tspan>two</tspan> three</text>"
                          "<!-- layer 2 --><circle r=\"1\"/><text>alone<!-- its own --></text></svg>\n"
                          "<!-- end -->";
  const auto expect = [&](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    ASSERT_EQ(svg.ElementCount(), 4);
    EXPECT_EQ(At(0).Type(), etRect);
    EXPECT_EQ(At(2).Type(), etCircle);
    EXPECT_EQ(At(3).Text(), "alone");  // a comment beside it leaves the text the element's own
    EXPECT_FALSE(At(3).HasElements());
    std::string words;
    const auto collect = [&](const auto& self, const TVgGraphicsSVGElement& e) -> void {
      words += e.Text();
      if (e.HasElements())
        for (const auto& c : e.Elements()) self(self, *c);
    };
    collect(collect, At(1));
    EXPECT_EQ(words, "caf\xC3\xA9 two three");
  };
  svg.LoadFromText(doc);
  expect("loaded");
  std::ostringstream first;
  svg.SaveToStream(first);
  const std::string text = first.str();
  size_t at = 0;
  for (const char* kept : {"<?xml version=\"1.0\"", "standalone=\"no\"", "<?xml-stylesheet href=\"a.css\"",
                           "<!-- Licence: CC-BY 4.0, Jane Doe -->", "<svg", "<!-- layer 1 -->", "<rect",
                           "<?editor keep-this?>", "<text>caf\xC3\xA9 <!-- note --><tspan>two</tspan> three</text>",
                           "<!-- layer 2 -->", "<circle", "<text>alone<!-- its own --></text>", "</svg>",
                           "<!-- end -->"}) {
    const size_t found = text.find(kept, at);
    EXPECT_NE(found, std::string::npos) << kept << " (in its place) in\n" << text;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(text.find("ISO-8859-1"), std::string::npos) << text;
  svg.LoadFromText(text);
  expect("saved and read again");
  std::ostringstream second;
  svg.SaveToStream(second);
  EXPECT_EQ(second.str(), text);
}

TEST_F(SvgImport, PicturesHoldTheImporter) {
  test::TempDir dir;
  dir.Write("b.svg", NestedSvg(2));
  const auto file = dir.Write("a.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 16">
      <!-- kept as written --><image href="b.svg" width="2" height="2"/></svg>)svg");
  TVgBitmap picture;
  picture.LoadFromFile(file);
  ASSERT_TRUE(picture.HasSVG());
  auto* importer = dynamic_cast<TVgGraphicsSVGImport*>(picture.SVG());
  ASSERT_NE(importer, nullptr);
  ExpectRect(importer->ViewRect(), 0, 0, 24, 16);
  EXPECT_TRUE(importer->ElementList()[0]->HasBitmap());  // the file beside it
  std::ostringstream saved;
  importer->SaveToStream(saved);
  EXPECT_NE(saved.str().find("<image"), std::string::npos);
}

}  // namespace
}  // namespace tidewell
