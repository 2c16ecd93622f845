// The fill painted into bitmaps: pixel probes against the colours the fill's formulas give.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cmath>
#include <optional>
#include <vector>

#include "graphics/fill/ui/gdip_fill_paint.h"
#include "graphics/gdiplus/tests/gp_fixture.h"
#include "graphics/graphics_init.h"

namespace tidewell {
namespace fill_paint_test {
namespace {

using namespace static_gdiplus;
using static_gdiplus::test::GpTest;

// A picture of one colour that paints itself as a solid block and remembers where it was asked to go.
class TBlockPicture : public TPersistent, public IGDIPFillPicture {
 public:
  TBlockPicture(int w, int h, ARGB color) : FW(w), FH(h), FColor(color) {}
  TPersistent* Object() override { return this; }
  bool Empty() const override { return FW == 0; }
  int PixelWidth() const override { return FW; }
  int PixelHeight() const override { return FH; }
  void AssignPicture(const IGDIPFillPicture& Source) override {
    FW = Source.PixelWidth();
    FH = Source.PixelHeight();
    if (auto* b = dynamic_cast<const TBlockPicture*>(&Source)) FColor = b->FColor;
  }
  void SetOnPictureChange(std::function<void()>) override {}
  void GDIPDraw(TGPGraphics* g, const TGPRectF& R) override {
    Drawn.push_back(R);
    TGPSolidBrush brush(FColor);
    g->FillRectangle(&brush, R);
  }
  void GDIPFillTiled(TGPGraphics*, TGPGraphicsPath* Path, const TGPRectF& R) override {
    Tiled.push_back(R);
    TiledOnPath.push_back(Path != nullptr);
  }
  void SavePictureToStream(std::ostream&) const override {}
  void LoadPictureFromStream(std::istream&) override {}

  std::vector<TGPRectF> Drawn, Tiled;
  std::vector<bool> TiledOnPath;

 private:
  int FW, FH;
  ARGB FColor;
};

// One channel of a gamma-corrected gradient from a to b at t.
int GammaChannel(int a, int b, double t) {
  const double lin = (1 - t) * std::pow(a / 255.0, 2.2) + t * std::pow(b / 255.0, 2.2);
  return static_cast<int>(std::lround(255.0 * std::pow(lin, 1 / 2.2)));
}

class FillPaint : public GpTest {
 protected:
  FillPaint() { InitGraphicsLibrary(); }
  ~FillPaint() override { FinalizeGraphicsLibrary(); }

  void ExpectRGB(int x, int y, int r, int g, int b, int tolerance = 0) {
    const ARGB c = Pixel(x, y);
    EXPECT_NEAR(GetRed(c), r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(GetGreen(c), g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(GetBlue(c), b, tolerance) << "at " << x << "," << y;
  }
};

void ExpectRect(const TGPRectF& r, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(r.X, x);
  EXPECT_FLOAT_EQ(r.Y, y);
  EXPECT_FLOAT_EQ(r.Width, w);
  EXPECT_FLOAT_EQ(r.Height, h);
}

// The painter's pieces called on their own: the gradient painter with its mirror band and outline, the radial
// fill's two variants, the gradient of either half, and the glow.
TEST_F(FillPaint, PainterPiecesOnTheirOwn) {
  TGradientParams p;
  p.Rect = TGPRectF{10, 10, 40, 20};
  p.Kind = gtVertical;
  p.Color = 0x0000FF;    // red
  p.ColorTo = 0xFF0000;  // blue
  auto paint = [&](bool mirror, TColor border) {
    NewCanvas(60, 40);
    p.Graphics = g_.get();
    p.Mirror = mirror;
    p.BorderColor = border;
    p.BorderWidth = 1;
    PaintGradient(p);
  };
  paint(true, clNone);
  EXPECT_EQ(Pixel(30, 10), 0xFFFF0000u) << "the mirror's first row is the start colour itself";
  EXPECT_GT(Red(30, 12), GetBlue(Pixel(30, 12)));
  EXPECT_LT(Red(30, 28), GetBlue(Pixel(30, 28)));
  ExpectRGB(5, 5, 255, 255, 255);
  paint(false, clNone);
  EXPECT_GT(GetBlue(Pixel(30, 10)), 0) << "without the mirror band the first row is already on its way";
  paint(false, 0x00FF00);
  ExpectRGB(30, 10, 0, 255, 0);  // the outline over the top edge

  // Radial: the upper variant is brightest (ColorTo) at the top edge's middle, the lower at the bottom edge's.
  NewCanvas(60, 40);
  FillRadialGradient(g_.get(), TGPRectF{0, 0, 60, 40}, 0x000000, 0xFFFFFF, 255, 255, true, 0, rtNone);
  EXPECT_GT(Red(30, 1), 200);
  EXPECT_LT(Red(2, 38), 60);
  NewCanvas(60, 40);
  FillRadialGradient(g_.get(), TGPRectF{0, 0, 60, 40}, 0xFFFFFF, 0x000000, 255, 255, false, 0, rtNone);
  EXPECT_GT(Red(30, 38), 200);
  EXPECT_LT(Red(2, 1), 60);

  // Either half of a split fill: the main colours or the mirror's, solid where the end colour is none.
  TGDIPFill f;
  f.SetColor(0x0000FF);
  f.SetColorTo(clNone);
  f.SetColorMirror(0x00FF00);
  f.SetColorMirrorTo(clNone);
  NewCanvas(60, 40);
  f.DrawGradientBackGround(g_.get(), TGPRectF{0, 0, 60, 20}, false, 255, 255, 255, 255);
  f.DrawGradientBackGround(g_.get(), TGPRectF{0, 20, 60, 20}, true, 255, 255, 128, 255);
  ExpectRGB(30, 10, 255, 0, 0);
  ExpectRGB(30, 30, 127, 255, 127, 1);  // the mirror's own opacity, 128, over white

  // The glow: nothing for gmNone; the radial glow brightens the middle of a dark fill.
  NewCanvas(60, 40, 0xFF000000);
  f.SetGlow(gmNone);
  f.DrawGlow(g_.get(), TGPRectF{0, 0, 60, 40});
  EXPECT_EQ(Pixel(30, 20), 0xFF000000u);
  f.SetGlow(gmRadial);
  f.DrawGlow(g_.get(), TGPRectF{0, 0, 60, 40});
  EXPECT_GT(Red(30, 20), 60);
  EXPECT_EQ(Pixel(2, 20), 0xFF000000u) << "the ellipse stays 10 px in from the sides";
}

TEST_F(FillPaint, ShadowReducesTheContentRectangle) {
  struct Case {
    TShadowType type;
    float x, y, w, h;
  };
  const Case cases[] = {{stRightBottom, 0, 0, 96, 36}, {stSurround, 4, 4, 92, 32}, {stBottom, 0, 0, 100, 36}};
  for (const Case& c : cases) {
    NewCanvas(110, 50);
    TGDIPFill f;
    f.SetShadowOffset(4);
    f.SetShadowType(c.type);
    ExpectRect(f.Fill(g_.get(), TGPRectF{0, 0, 100, 40}), c.x, c.y, c.w, c.h);
  }
  // No shadow colour, no shadow.
  NewCanvas(110, 50);
  TGDIPFill f;
  f.SetShadowOffset(4);
  f.SetShadowColor(clNone);
  ExpectRect(f.Fill(g_.get(), TGPRectF{0, 0, 100, 40}), 0, 0, 100, 40);
  // Without a surface nothing is painted and R comes back.
  ExpectRect(f.Fill(nullptr, TGPRectF{1, 2, 3, 4}), 1, 2, 3, 4);
}

TEST_F(FillPaint, RightBottomShadowIsSolidInsideWithASoftEdge) {
  NewCanvas(120, 60);
  g_->SetSmoothingMode(SmoothingMode::AntiAlias);
  TGDIPFill f;
  f.SetColor(0x0000FF);
  f.SetColorTo(clNone);
  f.SetShadowOffset(10);
  f.SetShadowColor(0x000000);
  f.Fill(g_.get(), TGPRectF{0, 0, 100, 50});
  Keep("fill_shadow");
  // Inside the shadow strip (right of the content), black at alpha 180 over white: 255 - 180 = 75.
  EXPECT_NEAR(Red(95, 25), 75, 6);
  // At the outline the shadow fades out.
  EXPECT_GT(Red(99, 25), 150);
  // The content itself is the solid red.
  ExpectRGB(45, 20, 255, 0, 0);
}

TEST_F(FillPaint, WholeVerticalGradientFollowsTheGammaCurveOverTheGrownRectangle) {
  NewCanvas(40, 100);
  TGDIPFill f;
  f.SetColor(0x000000);
  f.SetColorTo(0xFFFFFF);
  f.Fill(g_.get(), TGPRectF{0, 0, 40, 100});
  Keep("fill_vertical");
  // (Rows next to the black end are left out: there the layer's sampled gamma curve is coarser.)
  for (int y : {10, 30, 50, 70, 90, 99}) {
    const double t = (y + 0.5 + 1) / 102.0;  // the gradient spans R grown by one pixel
    EXPECT_NEAR(Red(20, y), GammaChannel(0, 255, t), 4) << y;
  }
}

TEST_F(FillPaint, SplitFillPaintsTheMirrorOverTheLowerHalfWithItsOneRowBand) {
  NewCanvas(40, 100);
  TGDIPFill f;
  f.SetColor(0x000000);
  f.SetColorTo(0x00FF00);        // green
  f.SetColorMirror(0x0000FF);    // red
  f.SetColorMirrorTo(0xFF0000);  // blue
  f.SetGradientMirrorType(gtVertical);
  f.Fill(g_.get(), TGPRectF{0, 0, 40, 100});
  Keep("fill_split");
  // U = (0, 0, 40, 51) with its gradient over (-1, -1, 42, 53); L = (0, 49, 40, 51), painted last.
  for (int y : {20, 40, 48}) {
    const double t = (y + 0.5 + 1) / 53.0;
    ExpectRGB(20, y, 0, GammaChannel(0, 255, t), 0, 4);
  }
  ExpectRGB(20, 49, 255, 0, 0);  // the mirror's first row is its start colour, solid
  for (int y : {60, 80, 90}) {
    const double t = (y + 0.5 - 48) / 53.0;
    ExpectRGB(20, y, GammaChannel(255, 0, t), 0, GammaChannel(0, 255, t), 4);
  }
}

TEST_F(FillPaint, MissingColoursAndKindsThatNeverSplit) {
  struct Case {
    const char* name;
    TColor color, colorTo, mirror;
    TVgGradientType type;
    int top[3], bottom[3];
  };
  const Case cases[] = {
      {"no colour paints nothing", clNone, 0x00FF00, clNone, gtVertical, {255, 255, 255}, {255, 255, 255}},
      {"no end colour paints solid", 0x0000FF, clNone, clNone, gtVertical, {255, 0, 0}, {255, 0, 0}},
      {"radial without end colour is one colour", 0x00FF00, clNone, clNone, gtRadial, {0, 255, 0}, {0, 255, 0}},
      {"hatch never splits", 0x000000, 0x000000, 0x0000FF, gtHatch, {0, 0, 0}, {0, 0, 0}},
      {"texture never splits", 0x000000, 0x000000, 0x0000FF, gtTexture, {255, 255, 255}, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewCanvas(40, 100);
    TGDIPFill f;
    f.SetColor(c.color);
    f.SetColorTo(c.colorTo);
    f.SetColorMirror(c.mirror);
    f.SetGradientType(c.type);
    f.Fill(g_.get(), TGPRectF{0, 0, 40, 100});
    ExpectRGB(20, 10, c.top[0], c.top[1], c.top[2], 2);
    ExpectRGB(20, 90, c.bottom[0], c.bottom[1], c.bottom[2], 2);
  }
}

TEST_F(FillPaint, RadialGradientHasItsEndColourAtTheCentreAndItsStartColourAround) {
  // Whole fill, the upper form: the centre is the middle of the top edge, the ellipse runs from half the
  // height above the rectangle to its bottom edge, and the corners outside the ellipse keep the solid start
  // colour.
  NewCanvas(100, 60);
  TGDIPFill f;
  f.SetGradientType(gtRadial);
  f.SetColor(0x0000FF);    // red: around
  f.SetColorTo(0xFF0000);  // blue: at the centre
  f.Fill(g_.get(), TGPRectF{0, 0, 100, 60});
  Keep("fill_radial");
  {
    SCOPED_TRACE("upper radial: the centre point (top middle) has the end colour");
    ExpectRGB(50, 0, 0, 0, 255, 24);
  }
  {
    SCOPED_TRACE("upper radial: the corners outside the ellipse keep the solid start colour");
    ExpectRGB(1, 58, 255, 0, 0, 2);
    ExpectRGB(98, 58, 255, 0, 0, 2);
  }
  {
    SCOPED_TRACE("upper radial: the ellipse's edge (bottom middle) has the start colour");
    ExpectRGB(50, 58, 255, 0, 0, 24);
  }
  EXPECT_GT(int{GetBlue(Pixel(50, 15))}, int{GetBlue(Pixel(50, 45))}) << "upper radial: bluer nearer the centre";
  EXPECT_LT(Red(50, 15), Red(50, 45)) << "upper radial: redder further out";

  // The lower half of a split fill: the centre is the middle of the bottom edge, where the mirror's start
  // colour is; around it, and in the corners outside the ellipse, the mirror's end colour.
  NewCanvas(100, 120);
  TGDIPFill m;
  m.SetColor(0xFFFFFF);
  m.SetColorTo(clNone);
  m.SetColorMirror(0x00FF00);    // green: at the centre
  m.SetColorMirrorTo(0x000000);  // black: around
  m.SetGradientMirrorType(gtRadial);
  m.Fill(g_.get(), TGPRectF{0, 0, 100, 120});
  Keep("fill_radial_mirror");
  // L = (0, 59, 100, 61): its ellipse (0, 59, 100, 91.5) centred on (50, 120).
  {
    SCOPED_TRACE("lower radial: the centre point (bottom middle) has the mirror's start colour");
    ExpectRGB(50, 119, 0, 255, 0, 24);
  }
  {
    SCOPED_TRACE("lower radial: the corners outside the ellipse have the mirror's end colour, solid");
    ExpectRGB(1, 61, 0, 0, 0, 2);
    ExpectRGB(98, 61, 0, 0, 0, 2);
  }
  {
    SCOPED_TRACE("lower radial: the ellipse's edge (top middle) has the mirror's end colour");
    ExpectRGB(50, 60, 0, 0, 0, 24);
  }
  EXPECT_GT(int{GetGreen(Pixel(50, 110))}, int{GetGreen(Pixel(50, 75))}) << "lower radial: greener nearer the centre";
  SCOPED_TRACE("the upper half keeps the main colour");
  ExpectRGB(50, 20, 255, 255, 255);
}

TEST_F(FillPaint, OnePixelHighOrWideIsASingleBorderLine) {
  for (bool high : {true, false}) {
    NewCanvas(60, 60);
    TGDIPFill f;
    f.SetColor(0x0000FF);
    f.SetBorderColor(0x000000);
    f.SetShadowOffset(5);
    const TGPRectF r = high ? TGPRectF{10, 30, 40, 1} : TGPRectF{30, 10, 1, 40};
    ExpectRect(f.Fill(g_.get(), r), r.X, r.Y, r.Width, r.Height);  // no shadow taken off
    int dark = 0, red = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const ARGB c = Pixel(x, y);
        if (GetRed(c) < 128 && GetGreen(c) < 128) ++dark;
        if (GetRed(c) > 200 && GetGreen(c) < 50) ++red;
      }
    EXPECT_GE(dark, 38);
    EXPECT_LE(dark, 84);  // one line (two rows at most where it straddles pixels)
    EXPECT_EQ(red, 0);    // no gradient
  }
  NewCanvas(60, 60);
  TGDIPFill plain;  // no border colour: nothing at all
  plain.Fill(g_.get(), TGPRectF{10, 30, 40, 1});
  EXPECT_EQ(Red(30, 30), 255);
}

TEST_F(FillPaint, RoundingTypesRoundTheirCornersOnly) {
  struct Case {
    TFillRoundingType type;
    bool tl, tr, br, bl;  // rounded corners
  };
  const Case cases[] = {{rtNone, false, false, false, false}, {rtTop, true, true, false, false},
                        {rtBottom, false, false, true, true}, {rtBoth, true, true, true, true},
                        {rtLeft, true, false, false, true},   {rtRight, false, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    NewCanvas(80, 60);
    TGDIPFill f;
    f.SetColor(0x000000);
    f.SetColorTo(clNone);
    f.SetRounding(12);
    f.SetRoundingType(c.type);
    f.Fill(g_.get(), TGPRectF{10, 10, 60, 40});
    auto corner = [&](int x, int y) { return Red(x, y) > 200; };  // white: cut away
    EXPECT_EQ(corner(11, 11), c.tl);
    EXPECT_EQ(corner(68, 11), c.tr);
    EXPECT_EQ(corner(68, 48), c.br);
    EXPECT_EQ(corner(11, 48), c.bl);
    EXPECT_LT(Red(40, 30), 5);
    EXPECT_LT(Red(40, 11), 5);  // edges are straight between the corners
    EXPECT_LT(Red(11, 30), 5);
  }
  // Rounding 0 keeps square corners whatever the type says.
  NewCanvas(80, 60);
  TGDIPFill f;
  f.SetColor(0x000000);
  f.SetColorTo(clNone);
  f.SetRoundingType(rtBoth);
  f.Fill(g_.get(), TGPRectF{10, 10, 60, 40});
  EXPECT_LT(Red(10, 10), 5);
}

TEST_F(FillPaint, RoundedPathPointsAndBounds) {
  // The plain outline is the rectangle's four corners; every type spans the rectangle.
  auto plain = CreateRoundedPath(TGPRectF{1, 2, 30, 20}, 5, rtNone);
  ASSERT_EQ(plain->GetPointCount(), 5);
  std::vector<TGPPointF> pts(5);
  plain->GetPathPoints(pts.data(), 5);
  const float expected[5][2] = {{1, 2}, {31, 2}, {31, 22}, {1, 22}, {1, 2}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(pts[i].X, expected[i][0]);
    EXPECT_FLOAT_EQ(pts[i].Y, expected[i][1]);
  }
  for (TFillRoundingType t : {rtTop, rtBottom, rtBoth, rtLeft, rtRight}) {
    auto p = CreateRoundedPath(TGPRectF{1, 2, 30, 20}, 5, t);
    TGPRectF b;
    p->GetBounds(b);
    EXPECT_NEAR(b.X, 1, 1e-3);
    EXPECT_NEAR(b.Y, 2, 1e-3);
    EXPECT_NEAR(b.Width, 30, 1e-3);
    EXPECT_NEAR(b.Height, 20, 1e-3);
    EXPECT_GT(p->GetPointCount(), 4);
  }
  EXPECT_EQ(CreateRoundedPath(TGPRectF{1, 2, 30, 20}, 5, static_cast<TFillRoundingType>(9))->GetPointCount(), 0);
}

TEST_F(FillPaint, BorderOutlinesTheRoundedShape) {
  NewCanvas(80, 60);
  TGDIPFill f;
  f.SetColor(0xFFFFFF);
  f.SetColorTo(clNone);
  f.SetBorderColor(0x0000FF);
  f.SetBorderWidth(2);
  f.SetRounding(10);
  f.Fill(g_.get(), TGPRectF{10, 10, 60, 40});
  Keep("fill_border");
  ExpectRGB(40, 10, 255, 0, 0, 40);  // top edge
  ExpectRGB(10, 30, 255, 0, 0, 40);  // left edge
  ExpectRGB(10, 10, 255, 255, 255);  // cut corner
  ExpectRGB(40, 30, 255, 255, 255);  // inside
}

TEST_F(FillPaint, DrawPictureAtTable) {
  NewCanvas(200, 200);
  const CanvasRect T{10, 20, 110, 70};  // 100 x 50
  struct Case {
    TFillPicturePosition pos;
    float x, y, w, h;
  };
  const Case cases[] = {
      {ppTopLeft, 10, 20, 30, 20},    {ppTopCenter, 45, 20, 30, 20},    {ppTopRight, 80, 20, 30, 20},
      {ppBottomLeft, 10, 50, 30, 20}, {ppBottomCenter, 45, 50, 30, 20}, {ppBottomRight, 80, 50, 30, 20},
      {ppCenterLeft, 10, 35, 30, 20}, {ppCenterCenter, 45, 35, 30, 20}, {ppCenterRight, 80, 35, 30, 20},
      {ppCustom, 3, 4, 30, 20},       {ppStretched, 10, 20, 100, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pos));
    TBlockPicture pic(30, 20, 0xFF000000);
    DrawPictureAt(g_.get(), false, pmStretch, pic, c.pos, 30, 20, T, 3, 4);
    ASSERT_EQ(pic.Drawn.size(), 1u);
    ExpectRect(pic.Drawn[0], c.x, c.y, c.w, c.h);
  }
  // Aspect ratio: a smaller picture with pmNormal keeps its size, centred; pmStretch fills the height.
  TBlockPicture small(30, 20, 0xFF000000);
  DrawPictureAt(g_.get(), true, pmNormal, small, ppStretched, 30, 20, T, 0, 0);
  ExpectRect(small.Drawn.at(0), 45, 35, 30, 20);
  DrawPictureAt(g_.get(), true, pmStretch, small, ppStretched, 30, 20, T, 0, 0);
  ExpectRect(small.Drawn.at(1), 22, 20, 75, 50);  // 10 + 12.5 rounds half to even
  // Centring truncates toward zero: a picture one pixel wider than T starts at T.Left.
  TBlockPicture wide(101, 20, 0xFF000000);
  DrawPictureAt(g_.get(), false, pmStretch, wide, ppTopCenter, 101, 20, T, 0, 0);
  ExpectRect(wide.Drawn.at(0), 10, 20, 101, 20);
  // Tiled goes to the texture painter over T, without a path.
  TBlockPicture tile(8, 8, 0xFF000000);
  DrawPictureAt(g_.get(), false, pmStretch, tile, ppTiled, 8, 8, T, 0, 0);
  ASSERT_EQ(tile.Tiled.size(), 1u);
  ExpectRect(tile.Tiled[0], 10, 20, 100, 50);
  EXPECT_FALSE(tile.TiledOnPath.at(0));
  // An empty picture draws nothing.
  TBlockPicture none(0, 0, 0xFF000000);
  DrawPictureAt(g_.get(), false, pmStretch, none, ppTopLeft, 0, 0, T, 0, 0);
  EXPECT_TRUE(none.Drawn.empty());
}

class FillPictures : public FillPaint {
 protected:
  FillPictures() {
    SetGDIPFillPictureFactory([] { return std::make_unique<TBlockPicture>(0, 0, 0); });
  }
  ~FillPictures() override { SetGDIPFillPictureFactory(nullptr); }
  static TBlockPicture& Block(IGDIPFillPicture& p) { return dynamic_cast<TBlockPicture&>(p); }
};

TEST_F(FillPictures, ForegroundPictureIsPlacedInTheContentRectangle) {
  struct Case {
    TFillPicturePosition pos;
    TFillPictureSize size;
    float x, y, w, h;
  };
  const Case cases[] = {
      {ppBottomRight, psOriginal, 78, 29, 20, 10},  // T = content (0, 0, 96, 36) moved by (2, 3)
      {ppTopLeft, psCustom, 2, 3, 30, 15},
      {ppCustom, psOriginal, 2, 3, 20, 10},  // on the surface, not moved
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pos));
    NewCanvas(110, 50);
    TGDIPFill f;
    f.SetShadowOffset(4);
    f.SetPicture(TBlockPicture(20, 10, 0xFF0000FF));
    f.SetPicturePosition(c.pos);
    f.SetPictureLeft(2);
    f.SetPictureTop(3);
    f.SetPictureSize(c.size);
    f.SetPictureWidth(30);
    f.SetPictureHeight(15);
    f.Fill(g_.get(), TGPRectF{0, 0, 100, 40});
    ASSERT_EQ(Block(f.Picture()).Drawn.size(), 1u);
    ExpectRect(Block(f.Picture()).Drawn[0], c.x, c.y, c.w, c.h);
  }
}

TEST_F(FillPictures, BackgroundPictureOnlyWithTextureAndClippedInsideTheFill) {
  NewCanvas(120, 80);
  TGDIPFill f;
  f.SetGradientType(gtTexture);
  f.SetRounding(16);
  f.SetBackGroundPicture(TBlockPicture(200, 200, 0xFF00FF00));
  f.SetBackGroundPicturePosition(ppTopLeft);
  f.SetBackGroundPictureMode(pmInsideFill);
  f.Fill(g_.get(), TGPRectF{10, 10, 100, 60});
  ExpectRGB(60, 40, 0, 255, 0);
  ExpectRGB(10, 10, 255, 255, 255);  // outside the rounded corner: clipped
  ExpectRGB(5, 40, 255, 255, 255);   // outside the fill
  // Outside the fill: not clipped.
  NewCanvas(120, 80);
  f.SetBackGroundPictureMode(pmOutsideFill);
  f.Fill(g_.get(), TGPRectF{10, 10, 100, 60});
  ExpectRGB(10, 10, 0, 255, 0);
  // Another kind: no background picture.
  NewCanvas(120, 80);
  f.SetGradientType(gtSolid);
  f.SetColor(0x0000FF);
  f.Fill(g_.get(), TGPRectF{10, 10, 100, 60});
  ExpectRGB(60, 40, 255, 0, 0);
  // Tiled: the gradient painter gets the picture as texture over the fill's outline.
  NewCanvas(120, 80);
  f.SetGradientType(gtTexture);
  f.SetBackGroundPicturePosition(ppTiled);
  // (and, placed outside the fill, once more as a tiled picture over the fill's rectangle)
  TBlockPicture& back = Block(f.BackGroundPicture());
  back.Tiled.clear();
  back.TiledOnPath.clear();
  f.Fill(g_.get(), TGPRectF{10, 10, 100, 60});
  ASSERT_EQ(back.Tiled.size(), 2u);
  ExpectRect(back.Tiled[0], 10, 10, 100, 60);
  EXPECT_TRUE(back.TiledOnPath[0]);
  ExpectRect(back.Tiled[1], 10, 10, 100, 60);
  EXPECT_FALSE(back.TiledOnPath[1]);
}

TEST_F(FillPaint, GradientGlowBrightensTheTopAndBottomBands) {
  NewCanvas(100, 60);
  TGDIPFill f;
  f.SetColor(0x000000);
  f.SetColorTo(clNone);
  f.SetGlow(gmGradient);
  f.Fill(g_.get(), TGPRectF{0, 0, 100, 60});
  Keep("fill_glow");
  // g = (1, 1, 98, 58): its outline at alpha 200, the top band from 175 down to 0 over rows 1..5, the bottom
  // band from 0 up to 220 over rows 52..59.
  EXPECT_GT(Red(50, 1), 200);
  EXPECT_GT(Red(50, 2), Red(50, 4));
  EXPECT_LT(Red(50, 30), 3);
  EXPECT_GT(Red(50, 57), Red(50, 54));
  EXPECT_GT(Red(50, 57), 120);
}

TEST_F(FillPaint, FocusOutlineIsDottedAlongTheFocusRectangle) {
  NewCanvas(100, 60);
  TGDIPFill f;
  f.SetColor(0xFFFFFF);
  f.SetColorTo(clNone);
  f.SetBorderWidth(3);
  f.SetFocus(true);
  f.SetFocusColor(0x000000);
  f.Fill(g_.get(), TGPRectF{0, 0, 100, 60});
  ExpectRect(f.FocusRect(), 3, 3, 94, 54);
  int dark = 0, light = 0;
  for (int x = 10; x < 90; ++x) (Red(x, 3) < 128 ? dark : light)++;
  EXPECT_GT(dark, 20);
  EXPECT_GT(light, 20);
}

TEST_F(FillPaint, MessageBoxPanelLooksWhole) {
  // The program's message box panel: rounded, shadowed, split gradient with a border.
  NewCanvas(651, 338);
  g_->SetSmoothingMode(SmoothingMode::AntiAlias);
  TGDIPFill f;
  f.SetColor(0xFCF4EE);
  f.SetColorTo(0xF2DBC9);
  f.SetColorMirror(0xF2DBC9);
  f.SetColorMirrorTo(0xE8C4A8);
  f.SetGradientMirrorType(gtVertical);
  f.SetBorderColor(0x8C6E5A);
  f.SetRounding(10);
  f.SetShadowOffset(10);
  f.SetShadowColor(0x404040);
  const TGPRectF content = f.Fill(g_.get(), TGPRectF{0, 0, 650, 337});
  Keep("fill_message_box");
  ExpectRect(content, 0, 0, 640, 327);
  ExpectRGB(0, 0, 255, 255, 255, 8);  // the rounded corner stays clear
  // The border runs along the top edge; the inside is the main gradient near its start colour.
  ExpectRGB(320, 0, 0x5A, 0x6E, 0x8C, 40);
  ExpectRGB(320, 5, 0xEE, 0xF4, 0xFC, 6);
  // The shadow lies right of and below the content.
  EXPECT_LT(Red(643, 160), 235);
  EXPECT_LT(Red(320, 330), 200);
}

TEST_F(FillPaint, ClipboardRoundTripUnderItsFormat) {
  TGDIPFill a;
  a.SetColor(0x010203);
  a.SetColorMirror(0x040506);
  a.SetRounding(6);
  a.SetGlow(gmRadial);
  a.SaveToClipBoard();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasFormat(QString::fromStdString(GDIPFillClipboardMimeType())));
  EXPECT_NE(GDIPFillClipboardMimeType().find("GDI+ Fill"), std::string::npos);
  TGDIPFill b;
  int reports = 0;
  b.OnChange = [&](TObject*) { ++reports; };
  b.LoadFromClipBoard();
  EXPECT_EQ(b.Color(), 0x010203);
  EXPECT_EQ(b.ColorMirror(), 0x040506);
  EXPECT_EQ(b.ColorMirrorTo(), clNone);
  EXPECT_EQ(b.Rounding(), 6);
  EXPECT_EQ(b.Glow(), gmRadial);
  EXPECT_GE(reports, 1);
  // Nothing of the format on the clipboard: nothing changes.
  QGuiApplication::clipboard()->setText("plain");
  TGDIPFill c;
  c.LoadFromClipBoard();
  EXPECT_EQ(c.Color(), 0xC0C0C0);
}

}  // namespace
}  // namespace fill_paint_test
}  // namespace tidewell
