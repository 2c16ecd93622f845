// Drawing an imported picture: the view transform, the walk over the tree, display none, and each element's
// paint with inheritance, defaults, gradients and the importer's overrides; recorded on a stand-in canvas.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/graphics_init.h"
#include "graphics/json/oziverav.h"
#include "graphics/svg/svg_render.h"

namespace tidewell {
namespace {

struct TDrawn {
  std::string What;  // "path", "bitmap", "text"
  TRectF Bounds;
  TVgGraphicsFillKind FillKind = gfkNone;
  TColor FillColor = 0;
  float FillOpacity = 1;
  TVgGraphicsFillGradientType GradientType = gfgtLinear;
  float GradientAngle = 0;
  TPointF GradientCenter;
  std::vector<TColor> Stops;
  TVgGraphicsStrokeKind StrokeKind = gskNone;
  TColor StrokeColor = 0;
  float StrokeWidth = 0;
  TVgGraphicsPathFillMode FillMode = gpfmWinding;
  bool Stretch = false;
  std::string Text, FontName;
  float FontSize = 0;
  TFontStyles Styles = 0;
  TColor TextColor = 0;
  float TextOpacity = 1;
  int Depth = 0;
};

class TRecorder : public IVgSVGCanvas {
 public:
  void SaveState() override { ++depth_; }
  void RestoreState() override { --depth_; }
  void SetFill(const TVgGraphicsFill& AFill) override { fill_.Assign(AFill); }
  void SetStroke(const TVgGraphicsStroke& AStroke) override { stroke_.Assign(AStroke); }
  void ClipPath(const TVgGraphicsPath& APath) override { Clips.push_back(APath.GetBounds()); }
  void DrawPath(const TVgGraphicsPath& APath) override {
    TDrawn d = Current("path");
    d.Bounds = APath.GetBounds();
    d.FillMode = APath.FillMode();
    Drawn.push_back(d);
  }
  void DrawBitmap(const TRectF& ARect, const TVgBitmap&, bool AStretch, const TVgGraphicsMatrix&) override {
    TDrawn d = Current("bitmap");
    d.Bounds = ARect;
    d.Stretch = AStretch;
    Drawn.push_back(d);
  }
  // Every letter half the font's size wide.
  float DrawText(const TPointF& APoint, const std::string& AText, const std::string& AFontName, float AFontSize,
                 TFontStyles AStyles, TColor AColor, float AOpacity, const TVgGraphicsMatrix& AMatrix) override {
    TDrawn d = Current("text");
    d.TextOpacity = AOpacity;
    const TPointF p = APoint * AMatrix;
    d.Bounds = {p.X, p.Y, p.X, p.Y};
    d.Text = AText, d.FontName = AFontName, d.FontSize = AFontSize, d.Styles = AStyles, d.TextColor = AColor;
    Drawn.push_back(d);
    return static_cast<float>(AText.size()) * AFontSize / 2;
  }

  std::vector<TDrawn> Drawn;
  std::vector<TRectF> Clips;
  int Balance() const { return depth_; }

 private:
  TDrawn Current(const char* AWhat) {
    TDrawn d;
    d.What = AWhat;
    d.FillKind = fill_.Kind();
    d.FillColor = fill_.Color();
    d.FillOpacity = fill_.Opacity();
    d.GradientType = fill_.GradientType();
    d.GradientAngle = fill_.GradientAngle();
    d.GradientCenter = fill_.GradientCenterPoint();
    for (int i = 0; i < fill_.GradientItems().Count(); ++i) d.Stops.push_back(fill_.GradientItems().Items(i)->Color());
    d.StrokeKind = stroke_.Kind();
    d.StrokeColor = stroke_.Color();
    d.StrokeWidth = stroke_.Width();
    d.Depth = depth_;
    return d;
  }
  int depth_ = 0;
  TVgGraphicsFill fill_;
  TVgGraphicsStroke stroke_;
};

class SvgRender : public ::testing::Test {
 protected:
  // Loads the body and draws it with the view (0, 0, 24, 24) into ATarget.
  std::vector<TDrawn>& Render(const std::string& ABody, TRectF ATarget = {0, 0, 24, 24},
                              const std::string& AViewBox = "0 0 24 24") {
    svg.LoadFromText(R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox=")svg" + AViewBox + "\">" + ABody +
                     "</svg>");
    TVgGraphicsMatrix m;
    float sx = 0, sy = 0;
    recorder.Drawn.clear();
    recorder.Clips.clear();
    if (SvgViewMatrix(svg.ViewRect(), svg.RotationAngle(), ATarget, false, m, sx, sy))
      SvgRenderElements(svg, recorder, m, sx);
    EXPECT_EQ(recorder.Balance(), 0);
    return recorder.Drawn;
  }

  TGraphicsLibraryScope library;
  TVgGraphicsSVGImport svg;
  TRecorder recorder;
};

TEST(SvgViewMatrix, MapsTheViewOntoTheTarget) {
  TVgGraphicsMatrix m;
  float sx, sy;
  ASSERT_TRUE(SvgViewMatrix({0, 0, 24, 24}, 0, {10, 10, 58, 34}, false, m, sx, sy));
  EXPECT_EQ(TPointF({12, 12}) * m, (TPointF{34, 22}));
  EXPECT_FLOAT_EQ(sx, 2);
  EXPECT_FLOAT_EQ(sy, 1);
  // The canvas form rounds the origin in picture units down: 5 / 2 = 2.5 becomes 2.
  ASSERT_TRUE(SvgViewMatrix({0, 0, 24, 24}, 0, {5, 5, 53, 29}, true, m, sx, sy));
  EXPECT_EQ(TPointF({12, 12}) * m, (TPointF{28, 17}));
  ASSERT_TRUE(SvgViewMatrix({0, 0, 24, 24}, 0, {5, 5, 53, 29}, false, m, sx, sy));
  EXPECT_EQ(TPointF({12, 12}) * m, (TPointF{29, 17}));
  // A view that does not start at the origin.
  ASSERT_TRUE(SvgViewMatrix({10, 20, 110, 70}, 0, {0, 0, 200, 100}, false, m, sx, sy));
  EXPECT_EQ(TPointF({10, 20}) * m, (TPointF{0, 0}));
  EXPECT_EQ(TPointF({110, 70}) * m, (TPointF{200, 100}));
  // Nothing to draw.
  EXPECT_FALSE(SvgViewMatrix({0, 0, 0, 24}, 0, {0, 0, 10, 10}, false, m, sx, sy));
  EXPECT_FALSE(SvgViewMatrix({0, 0, 24, 24}, 0, {0, 0, 0, 10}, false, m, sx, sy));
}

TEST(SvgViewMatrix, RotationTurnsClockwiseAboutTheViewCentre) {
  TVgGraphicsMatrix m;
  float sx, sy;
  ASSERT_TRUE(SvgViewMatrix({0, 0, 10, 10}, 90, {0, 0, 10, 10}, false, m, sx, sy));
  const TPointF topLeft = TPointF{0, 0} * m, topRight = TPointF{10, 0} * m;
  EXPECT_NEAR(topLeft.X, 10, 1e-4);  // top-left goes to top-right
  EXPECT_NEAR(topLeft.Y, 0, 1e-4);
  EXPECT_NEAR(topRight.X, 10, 1e-4);  // top-right to bottom-right
  EXPECT_NEAR(topRight.Y, 10, 1e-4);
  ASSERT_TRUE(SvgViewMatrix({10, 10, 20, 20}, 90, {0, 0, 10, 10}, false, m, sx, sy));
  const TPointF p = TPointF{10, 10} * m;
  EXPECT_NEAR(p.X, 10, 1e-4);
  EXPECT_NEAR(p.Y, 0, 1e-4);
}

TEST(SvgColors, GreyAndTint) {
  EXPECT_EQ(SvgGrayColor(0x0000FF), 0x4C4C4C);  // 0.3 x 255 = 76.5, to even: 76
  EXPECT_EQ(SvgGrayColor(0x00FF00), 0x999999);  // 153
  EXPECT_EQ(SvgGrayColor(0xFFFFFF), 0xFFFFFF);
  EXPECT_EQ(SvgTintColor(0x00FF80, 0x808080), 0x008040);
  EXPECT_EQ(SvgTintColor(0xFFFFFF, 0x123456), 0x123456);
}

// An exact half goes to the even neighbour, down as well as up.
TEST(SvgColors, GreyHalvesGoToTheEvenNeighbour) {
  const struct {
    TColor colour, grey;
  } cases[] = {
      {0x0000FF, 0x4C4C4C},  // red 255: 76.5 -> 76
      {0x000055, 0x1A1A1A},  // red 85: 25.5 -> 26
      {0x000005, 0x020202},  // red 5: 1.5 -> 2
      {0x050000, 0x000000},  // blue 5: 0.5 -> 0
      {0x0F0000, 0x020202},  // blue 15: 1.5 -> 2
      {0x000100, 0x010101},  // green 1: 0.6 -> 1
      {0x000001, 0x000000},  // red 1: 0.3 -> 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(SvgGrayColor(c.colour), c.grey);
  }
}

TEST_F(SvgRender, DefaultsInheritanceAndDisplay) {
  auto& d = Render(R"svg(<path d="M0 0 L10 0 L10 10Z"/>
      <g fill="none" stroke="#f00"><rect width="5" height="5"/><rect width="5" height="5" fill="lime"/></g>
      <g><rect width="1" height="1" display="none"/><rect x="2" width="1" height="1"/></g>
      <g style="display:none"><rect width="3" height="3"/></g>)svg");
  ASSERT_EQ(d.size(), 4u);
  // No fill anywhere: black; no stroke.
  EXPECT_EQ(d[0].FillKind, gfkSolid);
  EXPECT_EQ(d[0].FillColor, 0);
  EXPECT_EQ(d[0].StrokeKind, gskNone);
  // fill none on the group reaches the child; its own fill wins.
  EXPECT_EQ(d[1].FillKind, gfkNone);
  EXPECT_EQ(d[1].StrokeKind, gskSolid);
  EXPECT_EQ(d[1].StrokeColor, 0x0000FF);
  EXPECT_EQ(d[2].FillKind, gfkSolid);
  EXPECT_EQ(d[2].FillColor, 0x00FF00);
  // display none skips that element only.
  EXPECT_FLOAT_EQ(d[3].Bounds.Left, 2);
  EXPECT_EQ(d[3].Depth, 2);  // each element inside its own saved state
}

TEST_F(SvgRender, NoPaintKeywordsInAnyLetterCasePaintNothing) {
  auto& d = Render(R"svg(<rect width="4" height="4" fill="None" stroke="NONE"/>
      <rect width="4" height="4" fill="Transparent" stroke="#00f"/>
      <g fill="NONE"><rect width="4" height="4"/></g>
      <rect width="4" height="4" style="fill:TRANSPARENT"/>)svg");
  ASSERT_EQ(d.size(), 4u);
  for (size_t i = 0; i < d.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d[i].FillKind, gfkNone);
  }
  EXPECT_EQ(d[0].StrokeKind, gskNone);
  EXPECT_EQ(d[1].StrokeKind, gskSolid);
}

TEST_F(SvgRender, StrokeWidthScalesWithTheDrawing) {
  auto& d =
      Render(R"svg(<rect width="5" height="5" stroke="red" stroke-width="2"/><rect width="5" height="5" stroke="red"/>
                      <g stroke-width="0.5"><rect width="5" height="5" stroke="red"/></g>)svg",
             {0, 0, 72, 24});
  ASSERT_EQ(d.size(), 3u);
  EXPECT_FLOAT_EQ(d[0].StrokeWidth, 6);
  EXPECT_FLOAT_EQ(d[1].StrokeWidth, 1);  // none anywhere: 1, unscaled
  EXPECT_FLOAT_EQ(d[2].StrokeWidth, 1.5f);
  EXPECT_FLOAT_EQ(d[0].Bounds.Right, 15);  // the shape is stretched with the view
}

TEST_F(SvgRender, StrokeWidthThatDoesNotParseIsIgnored) {
  // The style's width comes after the attribute's; one that is no length leaves what was there.
  auto& d = Render(R"svg(<rect width="5" height="5" stroke="red" stroke-width="3" style="stroke-width:x"/>
                      <g stroke-width="2"><rect width="5" height="5" stroke="red" style="stroke-width:+-1"/></g>
                      <rect width="5" height="5" stroke="red" stroke-width="wide"/>)svg",
                   {0, 0, 48, 24});
  ASSERT_EQ(d.size(), 3u);
  EXPECT_FLOAT_EQ(d[0].StrokeWidth, 6);
  EXPECT_FLOAT_EQ(d[1].StrokeWidth, 4);  // the group's
  EXPECT_FLOAT_EQ(d[2].StrokeWidth, 1);  // none anywhere
}

// A negative width is held at 0, and a width of 0 paints no outline: the drawing layer never gets a negative pen,
// nor one of width 0 (which it would draw as a hairline).
TEST_F(SvgRender, ANegativeStrokeWidthPaintsNoStroke) {
  auto& d = Render(R"svg(<rect width="5" height="5" stroke="red" stroke-width="-2"/>
                      <g stroke-width="-1"><rect width="5" height="5" stroke="red"/></g>
                      <rect width="5" height="5" stroke="red" style="stroke-width:-5%"/>)svg",
                   {0, 0, 48, 24});
  ASSERT_EQ(d.size(), 3u);
  for (const TDrawn& drawn : d) EXPECT_EQ(drawn.StrokeKind, gskNone);
}

TEST_F(SvgRender, AZeroStrokeWidthPaintsNoStroke) {
  const struct {
    const char* body;
    TVgGraphicsStrokeKind kind;
  } cases[] = {
      {R"svg(<rect width="5" height="5" stroke="red" stroke-width="0"/>)svg", gskNone},
      {R"svg(<rect width="5" height="5" stroke="red" stroke-width="0.0"/>)svg", gskNone},
      {R"svg(<rect width="5" height="5" stroke="red" stroke-width="0%"/>)svg", gskNone},
      {R"svg(<rect width="5" height="5" stroke="red" style="stroke-width:0"/>)svg", gskNone},
      {R"svg(<g stroke-width="0"><rect width="5" height="5" stroke="red"/></g>)svg", gskNone},
      {R"svg(<style>.z{stroke-width:0}</style><rect class="z" width="5" height="5" stroke="red"/>)svg", gskNone},
      {R"svg(<style>.z{stroke-width:0}</style><g class="z"><rect width="5" height="5" stroke="red"/></g>)svg",
       gskNone},
      // A width given closer to the element than the 0 still strokes, and so does a thin one.
      {R"svg(<g stroke-width="0"><rect width="5" height="5" stroke="red" stroke-width="2"/></g>)svg", gskSolid},
      {R"svg(<rect width="5" height="5" stroke="red" stroke-width="0.1"/>)svg", gskSolid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto& d = Render(c.body);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].StrokeKind, c.kind);
    EXPECT_EQ(d[0].FillKind, gfkSolid);  // the fill is drawn all the same
  }
}

TEST_F(SvgRender, PercentStrokeWidthsAreOfTheViewsNormalisedDiagonal) {
  // A 300 x 100 view drawn at half size: its normalised diagonal, sqrt((300² + 100²) / 2), is about 223.6 units.
  auto& d = Render(R"svg(<rect width="5" height="5" stroke="red" stroke-width="10%"/>
                      <g stroke-width="20%"><rect width="5" height="5" stroke="red"/></g>
                      <rect width="5" height="5" stroke="red" style="stroke-width:5%"/>
                      <rect width="5" height="5" stroke="red" stroke-width="20"/>)svg",
                   {0, 0, 150, 50}, "0 0 300 100");
  ASSERT_EQ(d.size(), 4u);
  const float diagonal = std::sqrt((300.0f * 300 + 100 * 100) / 2);
  EXPECT_NEAR(d[0].StrokeWidth, 0.10f * diagonal * 0.5f, 1e-3);
  EXPECT_NEAR(d[1].StrokeWidth, 0.20f * diagonal * 0.5f, 1e-3);  // the group's, inherited
  EXPECT_NEAR(d[2].StrokeWidth, 0.05f * diagonal * 0.5f, 1e-3);
  EXPECT_FLOAT_EQ(d[3].StrokeWidth, 10);  // a plain number is user units
}

TEST_F(SvgRender, ColourOverrides) {
  const std::string body =
      R"svg(<rect width="5" height="5" fill="red" stroke="#00ff80"/><rect width="1" height="1"/>)svg";
  svg.SetGrayScale(true);
  auto* d = &Render(body);
  EXPECT_EQ((*d)[0].FillColor, 0x4C4C4C);
  EXPECT_EQ((*d)[1].FillColor, 0x808080);  // the default black, under GrayScale
  svg.SetGrayScale(false);
  svg.SetTintColor(0x808080);
  d = &Render(body);
  EXPECT_EQ((*d)[0].FillColor, 0x000080);
  EXPECT_EQ((*d)[0].StrokeColor, 0x408000);
  svg.SetTintColor(-1);
  svg.SetCustomFillColor(0x123456);
  svg.SetCustomStrokeColor(0x654321);
  svg.SetCustomOpacity(0.25f);
  d = &Render(body);
  EXPECT_EQ((*d)[0].FillColor, 0x123456);
  EXPECT_EQ((*d)[0].StrokeColor, 0x654321);
  EXPECT_EQ((*d)[1].FillColor, 0x123456);
  EXPECT_FLOAT_EQ((*d)[0].FillOpacity, 0.25f);
  // The tint goes before the custom colours, also over the default black.
  svg.SetTintColor(0x808080);
  d = &Render(body);
  EXPECT_EQ((*d)[0].FillColor, 0x000080);
  EXPECT_EQ((*d)[0].StrokeColor, 0x408000);
  EXPECT_EQ((*d)[1].FillColor, 0x808080);
}

TEST_F(SvgRender, Gradients) {
  auto& d = Render(R"svg(<defs>
        <linearGradient id="down" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="red"/>
          <stop offset="1" stop-color="blue"/></linearGradient>
        <linearGradient id="link" xlink:href="#down" x1="0" y1="0" x2="1" y2="0"/>
        <radialGradient id="r"><stop offset="0" stop-color="lime"/></radialGradient>
      </defs>
      <rect width="10" height="10" fill="url(#down)"/><rect width="10" height="10" fill="url(#link)"/>
      <rect x="2" y="4" width="10" height="6" fill="url(#r)" transform="translate(1,0)"/>
      <rect width="1" height="1" fill="red" stroke="url(#down)"/>)svg");
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].FillKind, gfkGradient);
  EXPECT_FLOAT_EQ(d[0].GradientAngle, 90);
  EXPECT_EQ(d[0].Stops, (std::vector<TColor>{0x0000FF, 0xFF0000}));
  EXPECT_FLOAT_EQ(d[1].GradientAngle, 0);  // its own vector, the linked stops
  EXPECT_EQ(d[1].Stops.size(), 2u);
  EXPECT_EQ(d[2].GradientType, gfgtRadial);
  EXPECT_EQ(d[2].GradientCenter, (TPointF{8, 7}));  // the middle of the moved shape's bounds
  // A gradient named by the stroke does not replace the element's own fill.
  EXPECT_EQ(d[3].FillKind, gfkSolid);
  EXPECT_EQ(d[3].FillColor, 0x0000FF);
}

// The angle of a linear gradient's vector, brought into one turn: a vector pointing up or up to the right is not
// a negative angle.
TEST_F(SvgRender, LinearGradientAnglesLieInOneTurn) {
  const struct {
    const char* vector;  // x1, y1, x2, y2
    float angle;
  } cases[] = {
      {R"(x1="0" y1="0" x2="1" y2="0")", 0},   {R"(x1="0" y1="0" x2="0" y2="1")", 90},
      {R"(x1="1" y1="0" x2="0" y2="0")", 180}, {R"(x1="0" y1="1" x2="0" y2="0")", 270},
      {R"(x1="0" y1="1" x2="1" y2="0")", 315}, {R"(x1="1" y1="1" x2="0" y2="0")", 225},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vector);
    auto& d = Render(std::string(R"svg(<defs><linearGradient id="v" )svg") + c.vector +
                     R"svg(><stop offset="0" stop-color="red"/></linearGradient></defs>)svg"
                     R"svg(<rect width="5" height="5" fill="url(#v)"/>)svg");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].GradientAngle, c.angle);
  }
}

// A gradient linked to another keeps its own kind and geometry and takes the stops it lacks; geometry it does
// not give comes only from a linked gradient of its own kind. A gradient named by a group's fill paints the
// group's shapes, each over its own bounds. A centre in user units is a point of the element, not a share.
TEST_F(SvgRender, LinkedAndInheritedGradients) {
  auto& d = Render(R"svg(<defs>
        <linearGradient id="stops" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="red"/>
          <stop offset="1" stop-color="blue"/></linearGradient>
        <radialGradient id="radial" xlink:href="#stops" cx="25%"/>
        <radialGradient id="centre" cx="10%" cy="20%"/>
        <radialGradient id="takesCentre" xlink:href="#centre"><stop offset="0" stop-color="lime"/></radialGradient>
        <linearGradient id="noVector" xlink:href="#stops"/>
        <radialGradient id="user" xlink:href="#stops" cx="6" cy="5" gradientUnits="userSpaceOnUse"/>
      </defs>
      <rect width="20" height="10" fill="url(#radial)"/>
      <rect width="20" height="10" fill="url(#takesCentre)"/>
      <rect width="10" height="10" fill="url(#noVector)"/>
      <g fill="url(#radial)"><rect x="4" width="8" height="4"/><circle cx="10" cy="10" r="2" fill="lime"/>
        <g><rect y="2" width="4" height="4"/></g></g>
      <rect x="2" width="10" height="10" fill="url(#user)" transform="translate(1,2)"/>)svg");
  ASSERT_EQ(d.size(), 7u);
  EXPECT_EQ(d[0].FillKind, gfkGradient);
  EXPECT_EQ(d[0].GradientType, gfgtRadial);
  EXPECT_EQ(d[0].GradientCenter, (TPointF{5, 5}));
  EXPECT_EQ(d[0].Stops, (std::vector<TColor>{0x0000FF, 0xFF0000}));
  EXPECT_EQ(d[1].GradientType, gfgtRadial);
  EXPECT_EQ(d[1].GradientCenter, (TPointF{2, 2}));
  EXPECT_EQ(d[1].Stops, (std::vector<TColor>{0x00FF00}));
  EXPECT_EQ(d[2].GradientType, gfgtLinear);
  EXPECT_FLOAT_EQ(d[2].GradientAngle, 90);
  EXPECT_EQ(d[3].FillKind, gfkGradient);
  EXPECT_EQ(d[3].GradientType, gfgtRadial);
  EXPECT_EQ(d[3].GradientCenter, (TPointF{6, 2}));
  EXPECT_EQ(d[3].Stops, (std::vector<TColor>{0x0000FF, 0xFF0000}));
  EXPECT_EQ(d[4].FillKind, gfkSolid);  // a fill of its own wins
  EXPECT_EQ(d[4].FillColor, 0x00FF00);
  EXPECT_EQ(d[5].FillKind, gfkGradient);  // inherited through a group of its own
  EXPECT_EQ(d[5].GradientCenter, (TPointF{1, 4}));
  EXPECT_EQ(d[6].GradientType, gfgtRadial);
  EXPECT_EQ(d[6].GradientCenter, (TPointF{7, 7}));
}

// The url() reference carries no case, as the colour functions and keywords do: "URL(#g)" paints the gradient
// (own or inherited), where read as a colour name it painted solid black.
TEST_F(SvgRender, PaintReferencesInAnyLetterCase) {
  auto& d = Render(R"svg(<defs>
        <linearGradient id="down" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="red"/>
          <stop offset="1" stop-color="blue"/></linearGradient></defs>
      <rect width="10" height="10" fill="URL(#down)"/>
      <rect width="10" height="10" style="fill:Url('#down')"/>
      <g fill="URL(#down)"><rect width="4" height="4"/></g>
      <rect width="1" height="1" fill="red" stroke="URL(#down)"/>)svg");
  ASSERT_EQ(d.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d[i].FillKind, gfkGradient);
    EXPECT_EQ(d[i].Stops, (std::vector<TColor>{0x0000FF, 0xFF0000}));
  }
  EXPECT_EQ(d[3].FillKind, gfkSolid);
  EXPECT_EQ(d[3].FillColor, 0x0000FF);
}

TEST_F(SvgRender, ClassRulesAreTheStyleSource) {
  auto& d = Render(R"svg(<style>.hidden{display:none}.blue{fill:blue}</style>
      <rect class="blue" width="1" height="1" fill="red"/><rect class="hidden" width="1" height="1"/>)svg");
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].FillColor, 0xFF0000);
}

// display none hides an element whatever class it has: its class rule decides only when it gives a display.
TEST_F(SvgRender, DisplayNoneHidesAnElementWhateverItsClassGives) {
  const struct {
    const char* body;
    size_t drawn;
  } cases[] = {
      {R"svg(<style>.c{fill:red}</style><rect class="c" width="5" height="5" display="none"/>)svg", 0},
      {R"svg(<style>.c{fill:red}</style><rect class="c" width="5" height="5" style="display:none"/>)svg", 0},
      {R"svg(<style>.c{fill:red}</style><g class="c" display="none"><rect width="5" height="5"/></g>)svg", 0},
      {R"svg(<style>.c{display:none}</style><rect class="c" width="5" height="5"/>)svg", 0},
      {R"svg(<style>.c{display:inline}</style><rect class="c" width="5" height="5" display="none"/>)svg", 1},
      {R"svg(<style>.c{fill:red}</style><rect class="c" width="5" height="5"/>)svg", 1},
      // The element's style attribute beats its class rule; a display attribute does not.
      {R"svg(<style>.c{display:inline}</style><rect class="c" width="5" height="5" style="display:none"/>)svg", 0},
      {R"svg(<style>.c{display:none}</style><rect class="c" width="5" height="5" style="display:inline"/>)svg", 1},
      {R"svg(<style>.c{display:none}</style><rect class="c" width="5" height="5" display="inline"/>)svg", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(Render(c.body).size(), c.drawn);
  }
}

// The element has one paint reference for its fill and its stroke. A gradient named by the stroke (the element's
// own or its class rule's) never becomes the fill: the fill is resolved first, from the class rules, the element
// and its parents. A class rule whose fill names a gradient fills the element with it, over its parents' fill.
TEST_F(SvgRender, GradientReferencesFillOnlyWhenTheFillNamesThem) {
  const std::string defs =
      R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)svg"
      R"svg(</linearGradient></defs>)svg";
  const struct {
    const char* body;
    TVgGraphicsFillKind fillKind;
    TColor fill;
  } cases[] = {
      {R"svg(<g fill="none"><rect width="5" height="5" stroke="url(#g)" stroke-width="4"/></g>)svg", gfkNone, 0},
      {R"svg(<rect width="5" height="5" stroke="url(#g)" stroke-width="4"/>)svg", gfkSolid, 0},
      {R"svg(<g fill="blue"><rect width="5" height="5" stroke="url(#g)"/></g>)svg", gfkSolid, 0xFF0000},
      {R"svg(<rect width="5" height="5" fill="none" stroke="url(#g)"/>)svg", gfkNone, 0},
      {R"svg(<style>.c{fill:none}</style><g class="c"><rect width="5" height="5" stroke="url(#g)"/></g>)svg", gfkNone,
       0},
      {R"svg(<g fill="url(#g)"><rect width="5" height="5" stroke="url(#g)"/></g>)svg", gfkGradient, 0},
      {R"svg(<rect width="5" height="5" fill="url(#g)" stroke="red"/>)svg", gfkGradient, 0},
      {R"svg(<style>.c{fill:url(#g)}</style><g fill="blue"><rect class="c" width="5" height="5"/></g>)svg", gfkGradient,
       0},
      {R"svg(<style>.c{fill:url(#g)}</style><g fill="none"><rect class="c" width="5" height="5"/></g>)svg", gfkGradient,
       0},
      // A class rule's stroke names it: the fill stays the element's, its parents' or the default black.
      {R"svg(<style>.c{stroke:url(#g);stroke-width:4}</style><rect class="c" width="5" height="5"/>)svg", gfkSolid, 0},
      {R"svg(<style>.c{stroke:url(#g)}</style><g fill="none"><rect class="c" width="5" height="5"/></g>)svg", gfkNone,
       0},
      {R"svg(<style>.c{stroke:url(#g)}</style><rect class="c" width="5" height="5" fill="blue"/>)svg", gfkSolid,
       0xFF0000},
      {R"svg(<style>.c{fill:lime;stroke:url(#g)}</style><rect class="c" width="5" height="5"/>)svg", gfkSolid,
       0x00FF00},
      {R"svg(<style>.c{stroke:url(#g)}</style><g class="c"><rect width="5" height="5"/></g>)svg", gfkSolid, 0},
      // A group's rule that fills with it fills the group's children, as the group's own fill does.
      {R"svg(<style>.c{fill:url(#g)}</style><g class="c"><rect width="5" height="5"/></g>)svg", gfkGradient, 0},
      {R"svg(<style>.c{fill:url(#g)}</style><g class="c"><g><rect width="5" height="5"/></g></g>)svg", gfkGradient, 0},
      {R"svg(<style>.c{fill:url(#g)}</style><g class="c"><rect width="5" height="5" fill="red"/></g>)svg", gfkSolid,
       0x0000FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto& d = Render(defs + c.body);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].FillKind, c.fillKind);
    if (c.fillKind == gfkSolid) EXPECT_EQ(d[0].FillColor, c.fill);
  }
}

// A clip shape reaches an element through a class rule only; the element is then clipped to the shape (in
// device units). The shape's own class rule does not paint the element.
TEST_F(SvgRender, ClipShapesComeThroughClassRules) {
  auto& d = Render(R"svg(<defs><clipPath id="c"><rect class="m" x="1" y="2" width="3" height="4"/></clipPath>
        <clipPath id="plain"><circle cx="5" cy="5" r="2"/></clipPath></defs>
      <style>.k{clip-path:url(#c)} .m{fill:blue} .p{clip-path:url(#plain)}</style>
      <rect class="k" width="10" height="10" fill="red"/><rect clip-path="url(#c)" width="10" height="10"/>
      <rect class="p" width="10" height="10" fill="lime"/>)svg",
                   {0, 0, 48, 48});
  ASSERT_EQ(d.size(), 3u);
  const auto& clipShape = *svg.DefsList()[0]->Elements()[0];
  EXPECT_EQ(svg.ElementList()[0]->ClipPathRef(), &clipShape);
  ASSERT_NE(clipShape.ClassRef(), nullptr);
  EXPECT_EQ(clipShape.ClassRef()->ClassRefID(), "m");
  // The attribute alone is kept but connects nothing.
  EXPECT_EQ(svg.ElementList()[1]->ClipPathRefID(), "c");
  EXPECT_EQ(svg.ElementList()[1]->ClipPathRef(), nullptr);
  ASSERT_EQ(recorder.Clips.size(), 2u);
  EXPECT_EQ(recorder.Clips[0], (TRectF{2, 4, 8, 12}));  // (1, 2, 4, 6) at twice the size
  EXPECT_EQ(d[0].FillColor, 0x0000FF);                  // its own red, not the clip shape's blue
  EXPECT_EQ(d[1].FillColor, 0);
  // A clip shape without a class of its own leaves the element's paint as it was.
  EXPECT_NEAR(recorder.Clips[1].Left, 6, 1e-4);
  EXPECT_NEAR(recorder.Clips[1].Right, 14, 1e-4);
  EXPECT_EQ(d[2].FillColor, 0x00FF00);
}

// A drawing program clips a group to a rectangle it draws with "fill:none" and names both by class: the clip
// rectangle's rule paints none of the group's shapes and text, which keep their own paint, their parents' or
// the default black. What else the clipping rule gives paints the element as any class rule does.
TEST_F(SvgRender, AClipShapesClassRulePaintsNothingItClips) {
  const std::string defs =
      R"svg(<defs><clipPath id="c"><rect class="m" width="20" height="20"/></clipPath></defs>)svg"
      R"svg(<style>.m{fill:none;stroke:red} .k{clip-path:url(#c)} .kb{clip-path:url(#c);fill:blue}</style>)svg";
  const struct {
    const char* body;
    TColor fill;  // of every shape and text drawn
  } cases[] = {
      {R"svg(<g class="k"><path d="M0 0H20V20Z"/><text x="1" y="9">T</text></g>)svg", 0},
      {R"svg(<g class="k"><g><rect width="5" height="5"/></g></g>)svg", 0},
      {R"svg(<g fill="lime"><g class="k"><rect width="5" height="5"/></g></g>)svg", 0x00FF00},
      {R"svg(<g class="k" fill="lime"><rect width="5" height="5"/></g>)svg", 0x00FF00},
      {R"svg(<rect class="k" width="5" height="5"/>)svg", 0},
      {R"svg(<g class="kb"><rect width="5" height="5"/></g>)svg", 0xFF0000},
      {R"svg(<rect class="kb" width="5" height="5" fill="lime"/>)svg", 0xFF0000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto& d = Render(defs + c.body);
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(recorder.Clips.size(), 1u);
    for (const TDrawn& drawn : d) {
      SCOPED_TRACE(drawn.What);
      if (drawn.What == "text") {
        EXPECT_EQ(drawn.TextColor, c.fill);
        continue;
      }
      EXPECT_EQ(drawn.FillKind, gfkSolid);
      EXPECT_EQ(drawn.FillColor, c.fill);
      EXPECT_EQ(drawn.StrokeKind, gskNone);
    }
  }
}

TEST_F(SvgRender, ImagesAndText) {
  const std::string nested =
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2 2"><rect width="2" height="2"/></svg>)svg";
  const std::string b64 = ROziVerav::EncodeBytesToBase64(nested);
  auto& d = Render(
      R"svg(<image x="1" y="2" width="3" height="4" preserveAspectRatio="none" href="data:image/svg+xml;base64,)svg" +
      b64 + R"svg("/><image width="3" height="4" href="data:image/svg+xml;base64,)svg" + b64 +
      R"svg("/><text x="3" y="9" font-family="Arial-BoldMT" font-size="12pt" fill="blue">Hi<tspan x="7">there</tspan></text>)svg");
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].What, "bitmap");
  EXPECT_TRUE(d[0].Stretch);
  EXPECT_FALSE(d[1].Stretch);
  EXPECT_EQ(d[2].What, "text");
  EXPECT_EQ(d[2].Text, "Hi");
  EXPECT_EQ(d[2].FontName, "Arial");
  EXPECT_FLOAT_EQ(d[2].FontSize, 15);
  EXPECT_EQ(d[2].Styles, fsBold);
  EXPECT_EQ(d[2].TextColor, 0xFF0000);
  EXPECT_EQ(d[2].Bounds.Left, 3);
  EXPECT_EQ(d[3].Text, "there");  // the span's font is the text's; its place its own
  EXPECT_EQ(d[3].FontName, "Arial");
  EXPECT_EQ(d[3].Bounds.Left, 7);
}

// Text goes on along its line: a text node or span that gives no x (or no y) starts where the text before it in
// the same text element ended (the recorder's letters are 5 wide at size 10), and a span takes the colour it
// gives itself; the text after a span is its parent's again. Each text element starts anew at its own place.
TEST_F(SvgRender, TextWithoutAPositionGoesOnWhereTheTextBeforeItEnded) {
  struct TPiece {
    std::string text;
    float x, y;
    TColor color;
  };
  const TColor red = 0x0000FF, black = 0;
  const struct {
    const char* body;
    std::vector<TPiece> drawn;
  } cases[] = {
      {R"svg(<text x="2" y="40" font-size="10">AB<tspan fill="red">CD</tspan>E</text>)svg",
       {{"AB", 2, 40, black}, {"CD", 12, 40, red}, {"E", 22, 40, black}}},
      {R"svg(<text x="2" y="40" font-size="10"><tspan x="20" fill="red">CD</tspan></text>)svg", {{"CD", 20, 40, red}}},
      {R"svg(<text x="10" y="40" font-size="10"><tspan fill="red">CD</tspan></text>)svg", {{"CD", 10, 40, red}}},
      {R"svg(<text x="2" y="40" font-size="10"><tspan x="20" y="30">CD</tspan>E</text>)svg",
       {{"CD", 20, 30, black}, {"E", 30, 30, black}}},
      {R"svg(<text x="2" y="40" font-size="10">A<tspan y="20">B</tspan></text>)svg",
       {{"A", 2, 40, black}, {"B", 7, 20, black}}},
      {R"svg(<text x="2" y="40" font-size="10"><tspan>A<tspan fill="red">BC</tspan>D</tspan>E</text>)svg",
       {{"A", 2, 40, black}, {"BC", 7, 40, red}, {"D", 17, 40, black}, {"E", 22, 40, black}}},
      {R"svg(<text x="2" y="40" font-size="10">AB</text><text y="50" font-size="10"><tspan>C</tspan></text>)svg",
       {{"AB", 2, 40, black}, {"C", 0, 50, black}}},
      {R"svg(<g fill="red"><text x="2" y="40" font-size="10"><tspan fill="blue">A</tspan>B</text></g>)svg",
       {{"A", 2, 40, 0xFF0000}, {"B", 7, 40, red}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto& d = Render(c.body, {0, 0, 100, 100}, "0 0 100 100");
    ASSERT_EQ(d.size(), c.drawn.size());
    for (size_t i = 0; i < d.size(); ++i) {
      SCOPED_TRACE(c.drawn[i].text);
      EXPECT_EQ(d[i].Text, c.drawn[i].text);
      EXPECT_FLOAT_EQ(d[i].Bounds.Left, c.drawn[i].x);
      EXPECT_FLOAT_EQ(d[i].Bounds.Top, c.drawn[i].y);
      EXPECT_EQ(d[i].TextColor, c.drawn[i].color);
    }
  }
}

// White space alone between two spans is one space between their letters (the recorder's letters and spaces
// are 5 wide at size 10): the red N starts one letter and one space after H. White space before the first span and
// after the last is dropped, and a space is never doubled.
TEST_F(SvgRender, WhiteSpaceBetweenSpansIsOneSpace) {
  const struct {
    const char* body;  // inside <text x="2" y="40" font-size="10">
    float x;           // where the red N starts
  } cases[] = {
      {R"svg(<tspan>H</tspan><tspan fill="red">N</tspan>)svg", 7},
      {R"svg(<tspan>H</tspan> <tspan fill="red">N</tspan>)svg", 12},
      {"<tspan>H</tspan>\n  \t<tspan fill=\"red\">N</tspan>", 12},
      {"\n  <tspan>H</tspan>\n  <tspan fill=\"red\">N</tspan>\n", 12},
      {"\n  <tspan fill=\"red\">N</tspan>\n  <tspan>H</tspan>\n", 2},
      {R"svg(<tspan>H </tspan> <tspan fill="red">N</tspan>)svg", 12},
      {R"svg(<tspan>H</tspan> <tspan> </tspan> <tspan fill="red">N</tspan>)svg", 12},
      {R"svg(<tspan>H<tspan>I</tspan> </tspan><tspan fill="red">N</tspan>)svg", 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto& d = Render(std::string(R"svg(<text x="2" y="40" font-size="10">)svg") + c.body + "</text>", {0, 0, 100, 100},
                     "0 0 100 100");
    std::string letters;
    const TDrawn* n = nullptr;
    for (const TDrawn& drawn : d) {
      letters += drawn.Text;
      if (drawn.TextColor == 0x0000FF) n = &drawn;
    }
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Text, "N");
    EXPECT_FLOAT_EQ(n->Bounds.Left, c.x);
    // Nothing but the letters and at most one space between them.
    EXPECT_EQ(letters.find("  "), std::string::npos) << letters;
    EXPECT_NE(letters.front(), ' ') << letters;
    EXPECT_NE(letters.back(), ' ') << letters;
  }
}

// A saved picture draws its text as the loaded one did: the writer's line breaks and indents never come between
// two spans (where they would read back as a space between their words), and the white space that was there stays.
TEST_F(SvgRender, SavedTextDrawsItsLettersWhereTheLoadedOneDid) {
  const char* bodies[] = {
      R"svg(<text x="2" y="40" font-size="10"><tspan>H</tspan><tspan fill="red">N</tspan></text>)svg",
      R"svg(<text x="2" y="40" font-size="10"><tspan>A<tspan>B</tspan></tspan><tspan fill="red">N</tspan></text>)svg",
      R"svg(<text x="2" y="40" font-size="10">A<tspan><tspan>B</tspan></tspan><tspan fill="red">N</tspan></text>)svg",
      R"svg(<text x="2" y="40" font-size="10"><tspan>H</tspan> <tspan fill="red">N</tspan></text>)svg",
      ("<g>\n  <text x=\"2\" y=\"40\" font-size=\"10\">\n    <tspan>H</tspan>\n    <tspan fill=\"red\">N</tspan>\n"
       "  </text>\n</g>"),
  };
  const auto lettersOf = [](const std::vector<TDrawn>& ADrawn) {
    std::vector<std::pair<std::string, float>> letters;
    for (const TDrawn& d : ADrawn)
      if (d.Text.find_first_not_of(' ') != std::string::npos) letters.emplace_back(d.Text, d.Bounds.Left);
    return letters;
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    const auto loaded = lettersOf(Render(body, {0, 0, 100, 100}, "0 0 100 100"));
    ASSERT_FALSE(loaded.empty());
    std::ostringstream saved;
    svg.SaveToStream(saved);
    TVgGraphicsSVGImport back;
    back.LoadFromText(saved.str());
    TVgGraphicsMatrix m;
    float sx = 0, sy = 0;
    ASSERT_TRUE(SvgViewMatrix(back.ViewRect(), 0, {0, 0, 100, 100}, false, m, sx, sy));
    recorder.Drawn.clear();
    SvgRenderElements(back, recorder, m, sx);
    EXPECT_EQ(lettersOf(recorder.Drawn), loaded) << saved.str();
  }
}

// An element's opacity multiplies with that of every group around it (and with its paint's own): an opacity of 1
// inside a group of 0.5 still shows half. An importer's custom opacity stands for them all.
TEST_F(SvgRender, NestedOpacitiesMultiply) {
  const std::string rect = R"svg(<rect width="5" height="5")svg";
  const struct {
    std::string body;
    float opacity;  // the fill's
  } cases[] = {
      {rect + R"svg( opacity="0.5"/>)svg", 0.5f},
      {"<g opacity=\"0.5\">" + rect + "/></g>", 0.5f},
      {"<g opacity=\"0.5\">" + rect + " opacity=\"0.5\"/></g>", 0.25f},
      {"<g opacity=\"0.5\">" + rect + " opacity=\"1\"/></g>", 0.5f},
      {"<g opacity=\"0\">" + rect + " opacity=\"1\"/></g>", 0},
      {"<g opacity=\"0.5\"><g><g opacity=\"0.5\">" + rect + " opacity=\"0.5\"/></g></g></g>", 0.125f},
      {"<g opacity=\"0.5\">" + rect + " opacity=\"0.5\" fill-opacity=\"0.5\"/></g>", 0.125f},
      {"<g opacity=\"2\">" + rect + " opacity=\"0.5\"/></g>", 0.5f},
      {"<g opacity=\"0.5\">" + rect + " opacity=\"-1\"/></g>", 0},
      // Each level's class rule and style attribute decide that level's opacity as they decide other properties.
      {"<style>.h{opacity:0.5}</style><g class=\"h\">" + rect + " class=\"h\"/></g>", 0.25f},
      {"<style>.h{opacity:0.5}</style><g class=\"h\" opacity=\"0.25\">" + rect + "/></g>", 0.5f},
      {"<style>.h{opacity:0.5}</style><g class=\"h\" style=\"opacity:0.25\">" + rect + "/></g>", 0.25f},
      {"<g style=\"opacity:0.5\">" + rect + " style=\"opacity:0.5\"/></g>", 0.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto& d = Render(c.body);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].FillOpacity, c.opacity);
  }
  svg.SetCustomOpacity(0.75f);
  auto& d = Render("<g opacity=\"0.5\">" + rect + " opacity=\"0.5\"/></g>");
  ASSERT_EQ(d.size(), 1u);
  EXPECT_FLOAT_EQ(d[0].FillOpacity, 0.75f);
}

// Text shows as much of its colour as a shape would of its fill: its opacity and fill-opacity, those of the spans
// and groups around it, multiplied.
TEST_F(SvgRender, TextShowsAsMuchAsAShapeWould) {
  const struct {
    const char* body;
    std::vector<float> opacities;  // of each text drawn
  } cases[] = {
      {R"svg(<text>T</text>)svg", {1}},
      {R"svg(<text opacity="0">T</text>)svg", {0}},
      {R"svg(<text opacity="0.5">T</text>)svg", {0.5f}},
      {R"svg(<text fill-opacity="0.5">T</text>)svg", {0.5f}},
      {R"svg(<text style="fill-opacity:0">T</text>)svg", {0}},
      {R"svg(<text opacity="0.5" fill-opacity="0.5">T</text>)svg", {0.25f}},
      {R"svg(<g opacity="0.5"><text opacity="0.5">T</text></g>)svg", {0.25f}},
      {R"svg(<g opacity="0"><text opacity="1">T</text></g>)svg", {0}},
      {R"svg(<g fill-opacity="0"><text>T</text></g>)svg", {0}},
      {R"svg(<text opacity="0.5">A<tspan>B</tspan></text>)svg", {0.5f, 0.5f}},
      {R"svg(<text fill-opacity="0">A<tspan fill-opacity="1">B</tspan></text>)svg", {0, 1}},
      {R"svg(<text>A<tspan fill-opacity="0.5">B</tspan>C</text>)svg", {1, 0.5f, 1}},
      {R"svg(<style>.h{opacity:0.5}</style><g class="h"><text class="h">T</text></g>)svg", {0.25f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto& d = Render(c.body);
    ASSERT_EQ(d.size(), c.opacities.size());
    for (size_t i = 0; i < d.size(); ++i) EXPECT_FLOAT_EQ(d[i].TextOpacity, c.opacities[i]) << d[i].Text;
  }
}

TEST_F(SvgRender, TextWithoutASizeOrWithSizeZeroIsTwelve) {
  const struct {
    const char* size;  // the font-size attribute, none when null
    float drawn;
  } cases[] = {{nullptr, 12}, {"0", 12}, {"0px", 12}, {"20", 20}, {"12pt", 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size == nullptr ? "none" : c.size);
    const std::string size = c.size == nullptr ? "" : std::string(" font-size=\"") + c.size + "\"";
    auto& d = Render("<text x=\"1\" y=\"9\"" + size + ">T</text>");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].FontSize, c.drawn);
  }
}

TEST_F(SvgRender, TextTakesItsFillFromItsParentsAsShapesDo) {
  const struct {
    const char* body;
    TColor color;  // -1: drawn in no colour
  } cases[] = {
      {R"svg(<text fill="inherit">T</text>)svg", 0},
      {R"svg(<text fill="INHERIT">T</text>)svg", 0},
      {R"svg(<text>T</text>)svg", 0},
      {R"svg(<g fill="blue"><text fill="inherit">T</text></g>)svg", 0xFF0000},
      {R"svg(<g fill="blue"><text fill="Inherit">T</text></g>)svg", 0xFF0000},
      {R"svg(<g fill="blue"><text fill="red" style="fill:inherit">T</text></g>)svg", 0xFF0000},
      {R"svg(<g fill="blue"><text>T</text></g>)svg", 0xFF0000},
      {R"svg(<g fill="blue"><g><text>T</text></g></g>)svg", 0xFF0000},
      {R"svg(<g fill="blue"><text fill="lime">T</text></g>)svg", 0x00FF00},
      {R"svg(<g fill="none"><text>T</text></g>)svg", -1},
      {R"svg(<g fill="blue"><text fill="none">T</text></g>)svg", -1},
      // A class rule that gives no fill leaves the text's own fill, or its parents', to decide; one that gives a
      // fill decides.
      {R"svg(<style>.c{font-size:20px}</style><text class="c" fill="red">T</text>)svg", 0x0000FF},
      {R"svg(<style>.c{font-size:20px}</style><text class="c" style="fill:red">T</text>)svg", 0x0000FF},
      {R"svg(<style>.c{font-size:20px}</style><g fill="blue"><text class="c">T</text></g>)svg", 0xFF0000},
      {R"svg(<style>.c{font-size:20px}</style><text class="c">T</text>)svg", 0},
      {R"svg(<style>.c{fill:red}</style><text class="c">T</text>)svg", 0x0000FF},
      {R"svg(<style>.c{fill:red}</style><g fill="blue"><text class="c" fill="lime">T</text></g>)svg", 0x0000FF},
      {R"svg(<style>.c{fill:none}</style><text class="c" fill="red">T</text>)svg", -1},
      // A group's class rule reaches its text as the group's own fill does.
      {R"svg(<style>.c{fill:red}</style><g class="c"><text>T</text></g>)svg", 0x0000FF},
      {R"svg(<style>.c{fill:red}</style><g class="c" fill="blue"><g><text>T</text></g></g>)svg", 0x0000FF},
      {R"svg(<style>.c{fill:none}</style><g class="c"><text>T</text></g>)svg", -1},
      {R"svg(<style>.c{font-size:20px}</style><g class="c" fill="blue"><text>T</text></g>)svg", 0xFF0000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto& d = Render(c.body);
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.back().What, "text");
    EXPECT_EQ(d.back().TextColor, c.color);
  }
}

// A class rule decides each paint property it gives; for the others the shape's own attribute or style, then its
// parents, decide, as for text.
TEST_F(SvgRender, ShapesTakeWhatTheirClassRuleDoesNotGiveFromThemselvesOrTheirParents) {
  const struct {
    const char* body;
    TVgGraphicsFillKind fillKind;
    TColor fill;
    TColor stroke;  // -1: not stroked
    float width, opacity;
    bool evenOdd = false;
  } cases[] = {
      {R"svg(<style>.c{stroke:blue}</style><rect class="c" width="5" height="5" fill="red"/>)svg", gfkSolid, 0x0000FF,
       0xFF0000, 1, 1},
      {R"svg(<style>.c{stroke:blue}</style><rect class="c" width="5" height="5" style="fill:red"/>)svg", gfkSolid,
       0x0000FF, 0xFF0000, 1, 1},
      {R"svg(<style>.c{fill:blue}</style><rect class="c" width="5" height="5" stroke="red" stroke-width="3"/>)svg",
       gfkSolid, 0xFF0000, 0x0000FF, 3, 1},
      {R"svg(<style>.c{fill:blue}</style><rect class="c" width="5" height="5" fill="red" opacity="0.25"/>)svg",
       gfkSolid, 0xFF0000, -1, 1, 0.25f},
      {R"svg(<style>.c{fill:none}</style><rect class="c" width="5" height="5" fill="red" stroke="lime"/>)svg", gfkNone,
       0, 0x00FF00, 1, 1},
      {R"svg(<style>.c{stroke-width:6;opacity:0.5}</style>)svg"
       R"svg(<rect class="c" width="5" height="5" stroke="red" stroke-width="2" opacity="0.25"/>)svg",
       gfkSolid, 0, 0x0000FF, 6, 0.5f},
      {R"svg(<style>.c{font-size:20px}</style><g fill="blue" stroke="lime" stroke-width="4" opacity="0.5">)svg"
       R"svg(<g><rect class="c" width="5" height="5"/></g></g>)svg",
       gfkSolid, 0xFF0000, 0x00FF00, 4, 0.5f},
      {R"svg(<style>.c{font-size:20px}</style><rect class="c" width="5" height="5"/>)svg", gfkSolid, 0, -1, 1, 1},
      {R"svg(<style>.c{stroke:blue}</style><path class="c" fill-rule="evenodd" d="M0 0H9V9H0Z"/>)svg", gfkSolid, 0,
       0xFF0000, 1, 1, true},
      {R"svg(<style>.c{fill-rule:nonzero}</style><g fill-rule="evenodd"><path class="c" d="M0 0H9V9H0Z"/></g>)svg",
       gfkSolid, 0, -1, 1, 1},
      // The class's plain fill wins over the shape's own gradient; a class without a fill leaves the gradient.
      {R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)svg"
       R"svg(</linearGradient></defs><style>.c{fill:lime}</style><rect class="c" width="5" height="5" fill="url(#g)"/>)svg",
       gfkSolid, 0x00FF00, -1, 1, 1},
      {R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)svg"
       R"svg(</linearGradient></defs><style>.c{stroke:lime}</style><rect class="c" width="5" height="5" fill="url(#g)"/>)svg",
       gfkGradient, 0, 0x00FF00, 1, 1},
      // A parent's class rule reaches the shapes inside it: at each level up, the level's rule before its own
      // attributes, and a nearer level before a farther one.
      {R"svg(<style>.c{fill:red}</style><g class="c"><rect width="5" height="5"/></g>)svg", gfkSolid, 0x0000FF, -1, 1,
       1},
      {R"svg(<style>.c{stroke:blue;stroke-width:3}</style><g class="c"><rect width="5" height="5"/></g>)svg", gfkSolid,
       0, 0xFF0000, 3, 1},
      {R"svg(<style>.c{fill:red}</style><g class="c" fill="blue"><g><rect width="5" height="5"/></g></g>)svg", gfkSolid,
       0x0000FF, -1, 1, 1},
      {R"svg(<style>.c{fill:red}</style><g class="c"><rect width="5" height="5" fill="lime"/></g>)svg", gfkSolid,
       0x00FF00, -1, 1, 1},
      {R"svg(<style>.c{fill:red}</style><g class="c"><g fill="lime"><rect width="5" height="5"/></g></g>)svg", gfkSolid,
       0x00FF00, -1, 1, 1},
      {R"svg(<style>.c{stroke:blue}</style><g class="c" fill="lime"><rect width="5" height="5"/></g>)svg", gfkSolid,
       0x00FF00, 0xFF0000, 1, 1},
      {R"svg(<style>.c{fill:none;opacity:0.5}</style><g class="c"><rect width="5" height="5"/></g>)svg", gfkNone, 0, -1,
       1, 0.5f},
      {R"svg(<style>.c{fill-rule:evenodd}</style><g class="c"><path d="M0 0H9V9H0Z"/></g>)svg", gfkSolid, 0, -1, 1, 1,
       true},
      {R"svg(<style>.c{fill:red}</style><g class="c"><rect class="d" width="5" height="5"/></g>)svg", gfkSolid,
       0x0000FF, -1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto& d = Render(c.body);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].FillKind, c.fillKind);
    if (c.fillKind == gfkSolid) EXPECT_EQ(d[0].FillColor, c.fill);
    EXPECT_EQ(d[0].StrokeKind, c.stroke == -1 ? gskNone : gskSolid);
    if (c.stroke != -1) EXPECT_EQ(d[0].StrokeColor, c.stroke);
    EXPECT_FLOAT_EQ(d[0].StrokeWidth, c.width);
    EXPECT_FLOAT_EQ(d[0].FillOpacity, c.opacity);
    EXPECT_EQ(d[0].FillMode, c.evenOdd ? gpfmAlternate : gpfmWinding);
  }
}

// The style attribute beats a class rule, which beats a presentation attribute, property by property: a
// declaration of the element's style attribute decides (also "inherit", which then takes the parent's), one the
// style attribute does not make, or makes with a value that is not valid, is the class rule's when it gives it.
TEST_F(SvgRender, TheStyleAttributeBeatsTheClassRuleWhichBeatsPresentationAttributes) {
  const std::string defs =
      R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)svg"
      R"svg(</linearGradient></defs>)svg";
  const struct {
    const char* body;
    TVgGraphicsFillKind fillKind;
    TColor fill;
    TColor stroke;  // -1: not stroked
    float width, opacity;
    bool evenOdd = false;
  } cases[] = {
      {R"svg(<style>.c{fill:url(#g)}</style><rect class="c" width="5" height="5" style="fill:red"/>)svg", gfkSolid,
       0x0000FF, -1, 1, 1},
      {R"svg(<style>.c{fill:url(#g)}</style><rect class="c" width="5" height="5" style="fill:none"/>)svg", gfkNone, 0,
       -1, 1, 1},
      {R"svg(<style>.c{fill:url(#g)}</style><rect class="c" width="5" height="5" fill="red"/>)svg", gfkGradient, 0, -1,
       1, 1},
      {R"svg(<style>.c{fill:blue}</style><rect class="c" width="5" height="5" style="fill:red"/>)svg", gfkSolid,
       0x0000FF, -1, 1, 1},
      {R"svg(<style>.c{fill:blue}</style><rect class="c" width="5" height="5" fill="red"/>)svg", gfkSolid, 0xFF0000, -1,
       1, 1},
      {R"svg(<style>.c{fill:blue}</style><rect class="c" width="5" height="5" style="fill:url(#g)"/>)svg", gfkGradient,
       0, -1, 1, 1},
      {R"svg(<style>.c{fill:blue}</style><rect class="c" width="5" height="5" style="fill:#zzzzzz"/>)svg", gfkSolid,
       0xFF0000, -1, 1, 1},
      {R"svg(<style>.c{fill:red}</style><g fill="lime"><rect class="c" width="5" height="5" style="fill:inherit"/></g>)svg",
       gfkSolid, 0x00FF00, -1, 1, 1},
      {R"svg(<style>.c{stroke:blue;stroke-width:6}</style>)svg"
       R"svg(<rect class="c" width="5" height="5" style="stroke:red;stroke-width:2"/>)svg",
       gfkSolid, 0, 0x0000FF, 2, 1},
      {R"svg(<style>.c{stroke:blue;stroke-width:6}</style>)svg"
       R"svg(<rect class="c" width="5" height="5" stroke="red" stroke-width="2"/>)svg",
       gfkSolid, 0, 0xFF0000, 6, 1},
      {R"svg(<style>.c{stroke:blue}</style><rect class="c" width="5" height="5" style="stroke:none"/>)svg", gfkSolid, 0,
       -1, 1, 1},
      {R"svg(<style>.c{opacity:0.5}</style><rect class="c" width="5" height="5" style="opacity:0.25"/>)svg", gfkSolid,
       0, -1, 1, 0.25f},
      {R"svg(<style>.c{opacity:0.5}</style><rect class="c" width="5" height="5" opacity="0.25"/>)svg", gfkSolid, 0, -1,
       1, 0.5f},
      {R"svg(<style>.c{fill-rule:evenodd}</style><path class="c" style="fill-rule:nonzero" d="M0 0H9V9H0Z"/>)svg",
       gfkSolid, 0, -1, 1, 1},
      // A group's style attribute beats the group's class rule for the children too.
      {R"svg(<style>.c{fill:url(#g)}</style><g class="c" style="fill:lime"><rect width="5" height="5"/></g>)svg",
       gfkSolid, 0x00FF00, -1, 1, 1},
      {R"svg(<style>.c{fill:url(#g)}</style><g class="c" fill="lime"><rect width="5" height="5"/></g>)svg", gfkGradient,
       0, -1, 1, 1},
      {R"svg(<style>.c{stroke:red}</style><g class="c" style="stroke:lime"><rect width="5" height="5"/></g>)svg",
       gfkSolid, 0, 0x00FF00, 1, 1},
      // A declaration that is no paint is dropped: the rule's or the element's own paint stays.
      {R"svg(<style>.c{fill:blue}</style><rect class="c" width="5" height="5" style="fill:foo"/>)svg", gfkSolid,
       0xFF0000, -1, 1, 1},
      {R"svg(<rect width="5" height="5" fill="blue" style="fill:foo"/>)svg", gfkSolid, 0xFF0000, -1, 1, 1},
      {R"svg(<style>.c{stroke:blue}</style><rect class="c" width="5" height="5" style="stroke:foo"/>)svg", gfkSolid, 0,
       0xFF0000, 1, 1},
      {R"svg(<rect width="5" height="5" style="fill:black;stroke:Lime"/>)svg", gfkSolid, 0, 0x00FF00, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto& d = Render(defs + c.body);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].FillKind, c.fillKind);
    if (c.fillKind == gfkSolid) EXPECT_EQ(d[0].FillColor, c.fill);
    EXPECT_EQ(d[0].StrokeKind, c.stroke == -1 ? gskNone : gskSolid);
    if (c.stroke != -1) EXPECT_EQ(d[0].StrokeColor, c.stroke);
    EXPECT_FLOAT_EQ(d[0].StrokeWidth, c.width);
    EXPECT_FLOAT_EQ(d[0].FillOpacity, c.opacity);
    EXPECT_EQ(d[0].FillMode, c.evenOdd ? gpfmAlternate : gpfmWinding);
  }
}

// A class rule whose paint names no element still gives everything else it holds.
TEST_F(SvgRender, AClassRuleNamingNoElementKeepsItsOtherDeclarations) {
  auto& d = Render(R"svg(<style>.k{stroke:url(#nothere);fill:red;stroke-width:3;opacity:0.5;display:inline}
      .h{fill:url(#nothere);stroke:lime;display:none}</style>
      <rect class="k" width="5" height="5" fill="blue"/><rect class="h" width="5" height="5"/>
      <g class="k"><rect width="5" height="5"/></g>)svg");
  ASSERT_EQ(d.size(), 2u);
  for (const TDrawn& drawn : d) {
    EXPECT_EQ(drawn.FillKind, gfkSolid);
    EXPECT_EQ(drawn.FillColor, 0x0000FF);
    // The stroke that names nothing paints nothing (not black).
    EXPECT_EQ(drawn.StrokeKind, gskNone);
    EXPECT_FLOAT_EQ(drawn.StrokeWidth, 3);
    EXPECT_FLOAT_EQ(drawn.FillOpacity, 0.5f);
  }
  ASSERT_NE(svg.ElementList()[1]->ClassRef(), nullptr);
  EXPECT_EQ(svg.ElementList()[1]->ClassRef()->ClassRefID(), "h");
  EXPECT_EQ(svg.ElementList()[1]->PatternRef(), nullptr);
  // A fill that names nothing leaves the element's own fill, or its parents'.
  for (
      const char* body :
      {R"svg(<style>.c{fill:url(#nothere);stroke-width:2}</style><rect class="c" width="5" height="5" fill="lime"/>)svg",
       R"svg(<style>.c{fill:url(#nothere);stroke-width:2}</style><g fill="lime"><rect class="c" width="5" height="5"/></g>)svg",
       R"svg(<style>.c{fill:url(#nothere);stroke-width:2}</style><g class="c" fill="lime"><rect width="5" height="5"/></g>)svg"}) {
    SCOPED_TRACE(body);
    auto& one = Render(body);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].FillKind, gfkSolid);
    EXPECT_EQ(one[0].FillColor, 0x00FF00);
    EXPECT_EQ(one[0].StrokeKind, gskNone);
    EXPECT_FLOAT_EQ(one[0].StrokeWidth, 2);
  }
}

// A rule that names a paint for both its fill and its stroke: each paint is looked up on its own, and only one
// that names nothing is taken as not given (the element's own paint, or its parents', decides in its place).
TEST_F(SvgRender, EachPaintOfAClassRuleResolvesOnItsOwn) {
  const std::string defs =
      R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)svg"
      R"svg(</linearGradient><linearGradient id="h"><stop offset="0" stop-color="lime"/>)svg"
      R"svg(<stop offset="1" stop-color="lime"/></linearGradient></defs>)svg";
  const struct {
    const char* body;
    TVgGraphicsFillKind fillKind;
    TColor fill;  // when solid
  } cases[] = {
      {R"svg(<style>.c{fill:url(#g);stroke:url(#nothere)}</style><rect class="c" width="5" height="5"/>)svg",
       gfkGradient, 0},
      {R"svg(<style>.c{stroke:url(#nothere);fill:url(#g)}</style><rect class="c" width="5" height="5"/>)svg",
       gfkGradient, 0},
      {R"svg(<style>.c{fill:url(#g);stroke:url(#nothere)}</style><g class="c"><rect width="5" height="5"/></g>)svg",
       gfkGradient, 0},
      {R"svg(<style>.c{fill:url(#nothere);stroke:url(#h)}</style>)svg"
       R"svg(<rect class="c" width="5" height="5" fill="lime"/>)svg",
       gfkSolid, 0x00FF00},
      {R"svg(<style>.c{stroke:url(#h);fill:url(#nothere)}</style>)svg"
       R"svg(<g fill="lime"><rect class="c" width="5" height="5"/></g>)svg",
       gfkSolid, 0x00FF00},
      // A gradient written outside the definitions is found as well.
      {R"svg(<linearGradient id="out"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)svg"
       R"svg(</linearGradient><style>.c{fill:url(#out)}</style><rect class="c" width="5" height="5" fill="lime"/>)svg",
       gfkGradient, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto& d = Render(defs + c.body);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].FillKind, c.fillKind);
    if (c.fillKind == gfkGradient) EXPECT_EQ(d[0].Stops, (std::vector<TColor>{0x0000FF, 0xFF0000}));
    if (c.fillKind == gfkSolid) EXPECT_EQ(d[0].FillColor, c.fill);
  }
}

// A rule that clips gives its other declarations as any rule does: its gradient fill fills, its stroke that names
// nothing paints nothing, and a second class that clips does not take the gradient of the first away.
TEST_F(SvgRender, AClippingRulesPaintResolvesAsAnyRulesPaint) {
  const std::string defs =
      R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)svg"
      R"svg(</linearGradient><clipPath id="c"><rect width="24" height="24"/></clipPath></defs>)svg";
  const struct {
    const char* body;
    TVgGraphicsFillKind fillKind;
    TColor fill;  // when solid
    float width;
  } cases[] = {
      {R"svg(<style>.k{clip-path:url(#c);fill:url(#g)}</style><rect class="k" width="5" height="5"/>)svg", gfkGradient,
       0, 1},
      {R"svg(<style>.k{clip-path:url(#c)} .d{fill:url(#g)}</style><rect class="k d" width="5" height="5"/>)svg",
       gfkGradient, 0, 1},
      {R"svg(<style>.d{fill:url(#g)} .k{clip-path:url(#c)}</style><rect class="d k" width="5" height="5"/>)svg",
       gfkGradient, 0, 1},
      {R"svg(<style>.k{clip-path:url(#c);fill:url(#g)}</style><g class="k"><rect width="5" height="5"/></g>)svg",
       gfkGradient, 0, 1},
      {R"svg(<style>.k{clip-path:url(#c);stroke:url(#nothere);stroke-width:2}</style>)svg"
       R"svg(<rect class="k" width="5" height="5" fill="lime"/>)svg",
       gfkSolid, 0x00FF00, 2},
      {R"svg(<style>.k{clip-path:url(#c);fill:url(#nothere)}</style><g fill="lime"><rect class="k" width="5" height="5"/></g>)svg",
       gfkSolid, 0x00FF00, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto& d = Render(defs + c.body);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(recorder.Clips.size(), 1u);
    EXPECT_EQ(d[0].FillKind, c.fillKind);
    if (c.fillKind == gfkGradient) EXPECT_EQ(d[0].Stops, (std::vector<TColor>{0x0000FF, 0xFF0000}));
    if (c.fillKind == gfkSolid) EXPECT_EQ(d[0].FillColor, c.fill);
    EXPECT_EQ(d[0].StrokeKind, gskNone);
    EXPECT_FLOAT_EQ(d[0].StrokeWidth, c.width);
  }
}

// Fill and stroke that each name a gradient: the shape is filled with the one its fill names, whichever of the
// two is written last and wherever they are written.
TEST_F(SvgRender, TheFillTakesTheGradientTheFillNames) {
  const std::string defs =
      R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/></linearGradient>)svg"
      R"svg(<linearGradient id="h"><stop offset="0" stop-color="blue"/></linearGradient></defs>)svg";
  for (const char* body : {
           R"svg(<rect width="5" height="5" fill="url(#g)" stroke="url(#h)"/>)svg",
           R"svg(<rect width="5" height="5" stroke="url(#h)" fill="url(#g)"/>)svg",
           R"svg(<rect width="5" height="5" style="fill:url(#g);stroke:url(#h)"/>)svg",
           R"svg(<rect width="5" height="5" fill="url(#g)" style="stroke:url(#h)"/>)svg",
           R"svg(<style>.c{fill:url(#g);stroke:url(#h)}</style><rect class="c" width="5" height="5"/>)svg",
           R"svg(<style>.c{fill:url(#g);stroke:url(#h)}</style><g class="c"><rect width="5" height="5"/></g>)svg",
           R"svg(<style>.c{stroke:url(#h)}</style><rect class="c" width="5" height="5" style="fill:url(#g)"/>)svg",
           R"svg(<g fill="url(#g)"><rect width="5" height="5" stroke="url(#h)"/></g>)svg",
           R"svg(<g fill="url(#g)" stroke="url(#h)"><rect width="5" height="5"/></g>)svg",
       }) {
    SCOPED_TRACE(body);
    auto& d = Render(defs + body);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].FillKind, gfkGradient);
    EXPECT_EQ(d[0].Stops, (std::vector<TColor>{0x0000FF}));
  }
}

// "inherit" in a class rule takes the parent's value: it beats the element's presentation attribute as any value
// of the rule does, and loses to the element's style attribute. At the top it is the property's default.
TEST_F(SvgRender, AClassRulesInheritTakesTheParentsValue) {
  const struct {
    const char* body;
    TColor fill;
    TColor stroke;  // -1: not stroked
    float width;
  } cases[] = {
      {R"svg(<style>.c{fill:inherit}</style><g fill="blue"><rect class="c" width="5" height="5" fill="red"/></g>)svg",
       0xFF0000, -1, 1},
      {R"svg(<style>.c{fill:INHERIT}</style><g fill="blue"><rect class="c" width="5" height="5" fill="red"/></g>)svg",
       0xFF0000, -1, 1},
      {R"svg(<style>.c{fill:inherit}</style><rect class="c" width="5" height="5" fill="red"/>)svg", 0, -1, 1},
      {R"svg(<style>.c{fill:inherit}</style><g fill="blue"><rect class="c" width="5" height="5" style="fill:red"/></g>)svg",
       0x0000FF, -1, 1},
      {R"svg(<style>.c{fill:lime;fill:inherit}</style><g fill="blue"><rect class="c" width="5" height="5"/></g>)svg",
       0xFF0000, -1, 1},
      {R"svg(<style>.c{fill:inherit;fill:lime}</style><g fill="blue"><rect class="c" width="5" height="5"/></g>)svg",
       0x00FF00, -1, 1},
      {R"svg(<style>.c{stroke:inherit;stroke-width:inherit}</style>)svg"
       R"svg(<g stroke="blue" stroke-width="3"><rect class="c" width="5" height="5" stroke="red" stroke-width="2"/></g>)svg",
       0, 0xFF0000, 3},
      // The group's rule: its children take the group's parent's value.
      {R"svg(<style>.c{fill:inherit}</style><g fill="blue"><g class="c" fill="red"><rect width="5" height="5"/></g></g>)svg",
       0xFF0000, -1, 1},
      // Two classes: the later rule in the sheet decides.
      {R"svg(<style>.a{fill:lime} .c{fill:inherit}</style><g fill="blue"><rect class="c a" width="5" height="5" fill="red"/></g>)svg",
       0xFF0000, -1, 1},
      {R"svg(<style>.c{fill:inherit} .a{fill:lime}</style><g fill="blue"><rect class="a c" width="5" height="5" fill="red"/></g>)svg",
       0x00FF00, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto& d = Render(c.body);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].FillKind, gfkSolid);
    EXPECT_EQ(d[0].FillColor, c.fill);
    EXPECT_EQ(d[0].StrokeKind, c.stroke == -1 ? gskNone : gskSolid);
    if (c.stroke != -1) EXPECT_EQ(d[0].StrokeColor, c.stroke);
    EXPECT_FLOAT_EQ(d[0].StrokeWidth, c.width);
  }
  auto& text = Render(R"svg(<style>.c{fill:inherit}</style><g fill="blue"><text class="c" x="1" y="9" fill="red">T</text></g>)svg");
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].TextColor, 0xFF0000);
}

// A type, an id or an enclosing element written before the class narrows the rule to the elements it describes;
// of two rules that both paint the element, the more specific selector decides wherever it stands in the sheet.
TEST_F(SvgRender, ARuleNarrowedByItsSelectorPaintsOnlyWhatItDescribes) {
  const struct {
    const char* body;
    TColor fill;
  } cases[] = {
      {R"svg(<style>rect.a{fill:red} .a{fill:blue}</style><rect class="a" width="5" height="5"/>)svg", 0x0000FF},
      {R"svg(<style>svg .a{fill:red} .a{fill:blue}</style><rect class="a" width="5" height="5"/>)svg", 0x0000FF},
      {R"svg(<style>.a{fill:blue} rect.a{fill:red}</style><rect class="a" width="5" height="5"/>)svg", 0x0000FF},
      {R"svg(<style>.a{fill:red} text.a{fill:blue}</style><rect class="a" width="5" height="5"/>)svg", 0x0000FF},
      {R"svg(<style>.a{fill:red} #other .a{fill:blue}</style><rect class="a" width="5" height="5"/>)svg", 0x0000FF},
      {R"svg(<style>.a{fill:red} #other .a{fill:blue}</style><g id="other"><g><rect class="a" width="5" height="5"/></g></g>)svg",
       0xFF0000},
      {R"svg(<style>.a{fill:red} #other > .a{fill:blue}</style><g id="other"><g><rect class="a" width="5" height="5"/></g></g>)svg",
       0x0000FF},
      {R"svg(<style>.a{fill:red} g.k > .a{fill:blue}</style><g class="k"><rect class="a" width="5" height="5"/></g>)svg",
       0xFF0000},
      {R"svg(<style>.a{fill:red} svg > .a{fill:blue}</style><g><rect class="a" width="5" height="5"/></g>)svg",
       0x0000FF},
      {R"svg(<style>.a{fill:red} rect#r.a{fill:blue} .a{fill:lime}</style><rect id="r" class="a" width="5" height="5"/>)svg",
       0xFF0000},
      {R"svg(<style>text.a{fill:blue}</style><rect class="a" width="5" height="5" fill="red"/>)svg", 0x0000FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto& d = Render(c.body);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].FillKind, gfkSolid);
    EXPECT_EQ(d[0].FillColor, c.fill);
  }
}

// An element with several class names takes every rule of each; where two rules give the same property, the one
// later in the style sheet decides, whatever the order of the names. So does a class named by two rules.
TEST_F(SvgRender, EveryRuleOfEveryClassNamePaintsTheElement) {
  const std::string sheet = R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/>)svg"
                            R"svg(<stop offset="1" stop-color="blue"/></linearGradient></defs>)svg"
                            R"svg(<style>.a{fill:red} .b{stroke:blue;stroke-width:3} .c{fill:lime} .a{opacity:0.5})svg"
                            R"svg( .d{fill:url(#g)} .e{display:none}</style>)svg";
  const struct {
    const char* body;
    TVgGraphicsFillKind fillKind;
    TColor fill;
    TColor stroke;  // -1: not stroked
    float width, opacity;
  } cases[] = {
      {R"svg(<rect class="a b" width="5" height="5"/>)svg", gfkSolid, 0x0000FF, 0xFF0000, 3, 0.5f},
      {R"svg(<rect class=" b  a " width="5" height="5"/>)svg", gfkSolid, 0x0000FF, 0xFF0000, 3, 0.5f},
      {R"svg(<rect class="c a" width="5" height="5"/>)svg", gfkSolid, 0x00FF00, -1, 1, 0.5f},
      {R"svg(<rect class="a c" width="5" height="5"/>)svg", gfkSolid, 0x00FF00, -1, 1, 0.5f},
      {R"svg(<rect class="b d" width="5" height="5"/>)svg", gfkGradient, 0, 0xFF0000, 3, 1},
      {R"svg(<rect class="d c" width="5" height="5"/>)svg", gfkGradient, 0, -1, 1, 1},
      {R"svg(<rect class="x b" width="5" height="5"/>)svg", gfkSolid, 0, 0xFF0000, 3, 1},
      {R"svg(<g class="b c"><rect width="5" height="5"/></g>)svg", gfkSolid, 0x00FF00, 0xFF0000, 3, 1},
      {R"svg(<rect class="a b" width="5" height="5" style="fill:blue"/>)svg", gfkSolid, 0xFF0000, 0xFF0000, 3, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto& d = Render(sheet + c.body);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].FillKind, c.fillKind);
    if (c.fillKind == gfkSolid) EXPECT_EQ(d[0].FillColor, c.fill);
    EXPECT_EQ(d[0].StrokeKind, c.stroke == -1 ? gskNone : gskSolid);
    if (c.stroke != -1) EXPECT_EQ(d[0].StrokeColor, c.stroke);
    EXPECT_FLOAT_EQ(d[0].StrokeWidth, c.width);
    EXPECT_FLOAT_EQ(d[0].FillOpacity, c.opacity);
  }
  EXPECT_TRUE(Render(sheet + R"svg(<rect class="a e" width="5" height="5"/>)svg").empty());
  auto& text = Render(sheet + R"svg(<text class="b c" x="1" y="9">T</text>)svg");
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].TextColor, 0x00FF00);
}

}  // namespace
}  // namespace tidewell
