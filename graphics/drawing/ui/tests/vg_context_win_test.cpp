// The native context: its colour, pen, font, format and gradient rules, its surface and base-state lifecycle,
// and what it draws on a real image.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <new>

#include "graphics/drawing/ui/vg_context_win.h"
#include "graphics/drawing/ui/vg_graphics.h"
#include "graphics/gdiplus/tests/bound_layer.h"
#include "graphics/json/vg_errors.h"
#include "graphics/pictures/ui/raster_graphics.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell {
namespace vg_context_win_test {
namespace {

using namespace gdiplus;

class NativeContext : public test::BoundLayer {
 protected:
  std::unique_ptr<TVgGraphics> Native(int w = 40, int h = 30) {
    auto g = TVgGraphics::CreateNativeBitmapCanvas(w, h);
    ctx_ = dynamic_cast<TVgGraphicsContextWin*>(&g->Context());
    return g;
  }
  TVgGraphicsContextWin* ctx_ = nullptr;
};

TEST(ToGPColor, AlphaFromOpacityAndTheNullColourTransparent) {
  struct Case {
    TColor color;
    float opacity;
    ARGB expected;
  } cases[] = {
      {MakeColor(255, 0, 0), 1.0f, 0xFFFF0000},
      {MakeColor(0, 128, 255), 0.5f, 0x800080FF},  // round(127.5) = 128
      {MakeColor(1, 2, 3), 0.0f, 0x00010203},
      {clNullColor, 0.0f, 0x00000000},
      {clNullColor, 1.0f, 0x00000000},  // not system colour 0xFF
  };
  for (const Case& c : cases) EXPECT_EQ(ToGPColor(c.color, c.opacity), c.expected) << std::hex << c.color;
}

TEST(GradientStops, DefaultMirroredAndCollection) {
  TVgGraphicsFill two(gfkGradient, MakeColor(255, 0, 0), MakeColor(0, 0, 255));
  auto s = GradientStops(two);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0], std::make_pair(0.0f, ARGB(0xFFFF0000)));
  EXPECT_EQ(s[1], std::make_pair(1.0f, ARGB(0xFF0000FF)));

  TVgGraphicsFill four(gfkGradient, MakeColor(255, 0, 0), MakeColor(0, 255, 0), MakeColor(0, 0, 255), 0);
  s = GradientStops(four);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_FLOAT_EQ(s[1].first, 0.5f);
  EXPECT_FLOAT_EQ(s[2].first, 0.5f);
  EXPECT_EQ(s[3].second, 0xFF000000u);

  TVgGraphicsFill coll(gfkGradient);
  coll.SetGradientMode(gfgmCollection);
  coll.AddGradientItem(MakeColor(255, 0, 0), 0.2f, 1.0f);
  coll.AddGradientItem(MakeColor(0, 0, 255), 0.8f, 0.5f);
  s = GradientStops(coll);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0], std::make_pair(0.0f, ARGB(0xFFFF0000)));
  EXPECT_EQ(s[1], std::make_pair(0.2f, ARGB(0xFFFF0000)));
  EXPECT_EQ(s[2], std::make_pair(0.8f, ARGB(0x800000FF)));
  EXPECT_EQ(s[3], std::make_pair(1.0f, ARGB(0x800000FF)));
}

TEST_F(NativeContext, NativeObjectsGetItAndItsPenAndFontFollowTheRules) {
  auto g = Native();
  ASSERT_NE(ctx_, nullptr);
  TGPPen* pen = ctx_->GPPen();
  EXPECT_EQ(pen->GetStartCap(), LineCap::Flat);
  EXPECT_EQ(pen->GetEndCap(), LineCap::Flat);
  EXPECT_EQ(pen->GetDashCap(), DashCap::Flat);
  EXPECT_EQ(pen->GetLineJoin(), LineJoinMiterClipped);
  EXPECT_FLOAT_EQ(pen->GetMiterLimit(), 4.0f);
  g->SetStrokeKind(gskDot);
  EXPECT_EQ(ctx_->GPPen()->GetDashStyle(), DashStyleDot);

  for (const char* name : {"default", "DEFAULT", ""}) {
    g->SetFontName(name);
    TGPFontFamily family;
    ASSERT_EQ(ctx_->GPFont()->GetFamily(&family), Ok);
    std::string got;
    family.GetFamilyName(got);
    EXPECT_EQ(got, "Arial") << name;
  }
  g->SetFontSize(0);
  EXPECT_FLOAT_EQ(ctx_->GPFont()->GetSize(), 8.0f);
  g->SetFontSize(12);
  EXPECT_FLOAT_EQ(ctx_->GPFont()->GetSize(), 12.0f);
}

TEST_F(NativeContext, StringFormatsByWrappingAlignmentTrimmingAndPrefix) {
  auto g = Native();
  auto f = ctx_->CreateGPStringFormat(true, gtaCenter, gtaTrailing, gttWord);
  EXPECT_EQ(f->GetFormatFlags(), 0x4000);
  EXPECT_EQ(f->GetAlignment(), StringAlignmentCenter);
  EXPECT_EQ(f->GetLineAlignment(), StringAlignmentFar);
  EXPECT_EQ(f->GetTrimming(), StringTrimmingWord);
  EXPECT_EQ(f->GetHotkeyPrefix(), HotkeyPrefixNone);
  ctx_->SetShowAcceleratorChar(true);
  f = ctx_->CreateGPStringFormat(false, gtaLeading, gtaLeading, gttCharacter);
  EXPECT_EQ(f->GetFormatFlags(), 0x5000);
  EXPECT_EQ(f->GetAlignment(), StringAlignmentNear);
  EXPECT_EQ(f->GetTrimming(), StringTrimmingCharacter);
  EXPECT_EQ(f->GetHotkeyPrefix(), HotkeyPrefixShow);
}

TEST_F(NativeContext, RadialStopsReversedAndGradientMatrixPrepended) {
  auto g = Native();
  TVgGraphicsFill radial(gfkGradient, MakeColor(255, 0, 0), MakeColor(0, 0, 255));
  radial.SetGradientType(gfgtRadial);
  ctx_->SetFill(radial);
  TGPGraphicsPath path;
  path.AddEllipse({0, 0, 20, 20});
  ctx_->CreateGPBrushFromFill(path);
  auto* brush = dynamic_cast<TGPGradientBrush*>(ctx_->GPBrush());
  ASSERT_NE(brush, nullptr);
  std::vector<ARGB> colors;
  std::vector<Single> positions;
  ASSERT_EQ(brush->GetInterpolationColors(colors, positions), Ok);
  ASSERT_EQ(colors.size(), 2u);
  EXPECT_EQ(colors[0], 0xFF0000FFu);  // blue at the boundary
  EXPECT_EQ(colors[1], 0xFFFF0000u);  // red at the centre
  EXPECT_FLOAT_EQ(positions[0], 0.0f);
  EXPECT_FLOAT_EQ(positions[1], 1.0f);

  TVgGraphicsFill linear(gfkGradient, MakeColor(255, 0, 0), MakeColor(0, 0, 255));
  ctx_->SetFill(linear);
  ctx_->OwnFill().SetGradientMatrix(TVgGraphicsMatrix::CreateTranslation(5, 7));
  ctx_->CreateGPBrushFromFill(path);
  brush = dynamic_cast<TGPGradientBrush*>(ctx_->GPBrush());
  ASSERT_NE(brush, nullptr);
  TGPMatrix m;
  ASSERT_EQ(brush->GetTransform(&m), Ok);
  EXPECT_FLOAT_EQ(m.OffsetX(), 5);
  EXPECT_FLOAT_EQ(m.OffsetY(), 7);
}

// A mirrored fill is two gradients that meet in the middle: Color to ColorTo over the first half, ColorMirror
// to ColorMirrorTo over the second, along a line or out from the centre of a radial fill. Here red to green,
// then blue to white: no blue anywhere in the first half, and green grows to full towards the middle.
TEST_F(NativeContext, MirroredFillsShowEveryColourInTheirHalves) {
  struct Case {
    const char* name;
    TVgGraphicsFillGradientType type;
    TVgGraphicsFillOrientation orientation;
    QPoint quarter, nearMiddle, pastMiddle, end;  // at a quarter, just before and just after the middle, the end
  } cases[] = {
      {"vertical", gfgtLinear, gfoVertical, {20, 25}, {20, 48}, {20, 52}, {20, 99}},
      {"horizontal", gfgtLinear, gfoHorizontal, {25, 20}, {48, 20}, {52, 20}, {99, 20}},
      // From the centre (50, 50) out to the outline, 50 pixels away.
      {"radial", gfgtRadial, gfoVertical, {62, 50}, {74, 50}, {76, 50}, {97, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = Native(100, 100);
    ctx_->SetAntiAliasing(false);
    TVgGraphicsFill fill(gfkGradient, MakeColor(255, 0, 0), MakeColor(0, 255, 0), MakeColor(0, 0, 255),
                         MakeColor(255, 255, 255));
    fill.SetGradientType(c.type);
    fill.SetOrientation(c.orientation);
    fill.SetGradientCenterPoint({50, 50});
    ctx_->SetFill(fill);
    if (c.type == gfgtRadial)
      ctx_->FillEllipse(fill, {0, 0, 100, 100}, gcrmNone);
    else
      ctx_->FillRect(fill, {0, 0, 100, 100}, gcrmNone);
    const QImage img = g->Bitmap()->convertToFormat(QImage::Format_ARGB32);
    const auto at = [&](QPoint p) { return img.pixel(p); };
    // Half way from red to green.
    EXPECT_NEAR(qRed(at(c.quarter)), 128, 24);
    EXPECT_NEAR(qGreen(at(c.quarter)), 128, 24);
    EXPECT_LT(qBlue(at(c.quarter)), 8);
    // Nearly the full ColorTo just before the middle, nearly the full ColorMirror just after it.
    EXPECT_GT(qGreen(at(c.nearMiddle)), 220);
    EXPECT_LT(qBlue(at(c.nearMiddle)), 8);
    EXPECT_GT(qBlue(at(c.pastMiddle)), 240);
    EXPECT_LT(qGreen(at(c.pastMiddle)), 40);
    EXPECT_GT(qGreen(at(c.end)), 200);
    EXPECT_GT(qRed(at(c.end)), 200);
  }
}

// The gradient reaches a pixel past the shape's bounds on every side: a pixel that the outline only partly
// covers (anti-aliased) but whose centre lies outside the bounds gets the colour of its own end of the
// gradient, never the far end's that a gradient repeated past its ends would give it.
TEST_F(NativeContext, GradientRunsAPixelBeyondTheShape) {
  for (float edge : {0.2f, 0.7f}) {
    SCOPED_TRACE(edge);
    auto g = Native(100, 20);
    ctx_->SetAntiAliasing(true);
    TVgGraphicsFill fill(gfkGradient, MakeColor(255, 0, 0), MakeColor(0, 0, 255));
    fill.SetOrientation(gfoHorizontal);
    ctx_->SetFill(fill);
    ctx_->FillRect(fill, {10 + edge, 5, 90 - edge, 15}, gcrmNone);
    const QImage img = g->Bitmap()->convertToFormat(QImage::Format_ARGB32);
    int painted = 0;
    for (int x = 0; x < 100; ++x) {
      const QRgb p = img.pixel(x, 10);
      if (qAlpha(p) == 0) continue;
      ++painted;
      if (x < 30) {
        EXPECT_GT(qRed(p), qBlue(p)) << x;
      } else if (x >= 70) {
        EXPECT_GT(qBlue(p), qRed(p)) << x;
      }
    }
    EXPECT_GE(painted, 79);
  }
}

TEST_F(NativeContext, DashedStrokeDrawnCrispAndSmoothingRestored) {
  auto g = Native(60, 60);
  ctx_->SetAntiAliasing(true);
  g->SetStrokeColor(0);
  g->SetStrokeKind(gskDash);
  g->DrawLine(TPointF{2, 3}, TPointF{57, 41});
  EXPECT_EQ(ctx_->GPGraphics()->GetSmoothingMode(), SmoothingMode::AntiAlias);
  int partial = 0, inked = 0;
  const QImage img = g->Bitmap()->convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const int a = qAlpha(img.pixel(x, y));
      inked += a == 255;
      partial += a > 0 && a < 255;
    }
  EXPECT_GT(inked, 20);
  EXPECT_EQ(partial, 0);
  // The same line solid is anti-aliased.
  auto s = Native(60, 60);
  ctx_->SetAntiAliasing(true);
  s->SetStrokeColor(0);
  s->DrawLine(TPointF{2, 3}, TPointF{57, 41});
  const QImage simg = s->Bitmap()->convertToFormat(QImage::Format_ARGB32);
  partial = 0;
  for (int y = 0; y < simg.height(); ++y)
    for (int x = 0; x < simg.width(); ++x) partial += qAlpha(simg.pixel(x, y)) > 0 && qAlpha(simg.pixel(x, y)) < 255;
  EXPECT_GT(partial, 20);
}

// The context keeps its solid brush while the colour stays and its last converted path while the path's
// entries stay: every change of colour, opacity, kind, path entries or drawing mode must still show.
TEST_F(NativeContext, KeptBrushAndPathFollowEveryChange) {
  auto g = Native(60, 60);
  ctx_->SetAntiAliasing(true);
  g->SetStrokeKind(gskNone);
  const auto at = [&](int x, int y) { return g->Bitmap()->convertToFormat(QImage::Format_ARGB32).pixel(x, y); };
  g->SetFillColor(MakeColor(255, 0, 0));
  g->DrawRectangle(TRectF{0, 0, 10, 10});
  g->Fill().SetOpacity(0.5f);  // the same colour, half transparent
  g->DrawRectangle(TRectF{10, 0, 20, 10});
  TVgGraphicsFill gradient(gfkGradient, MakeColor(255, 0, 0), MakeColor(0, 0, 255));
  gradient.SetOrientation(gfoHorizontal);
  g->SetFill(gradient);
  g->DrawRectangle(TRectF{20, 0, 40, 10});
  g->SetFill(TVgGraphicsFill(gfkSolid, MakeColor(255, 0, 0)));  // back to the solid red of the first
  g->DrawRectangle(TRectF{40, 0, 50, 10});
  EXPECT_EQ(at(5, 5), 0xFFFF0000u);
  EXPECT_NEAR(qAlpha(at(15, 5)), 128, 2);
  EXPECT_EQ(qRed(at(15, 5)), 255);
  EXPECT_GT(qRed(at(21, 5)), 200);
  EXPECT_GT(qBlue(at(38, 5)), 200);
  EXPECT_EQ(at(45, 5), 0xFFFF0000u);

  // One path object, refilled between calls.
  TVgGraphicsPath path;
  path.AddEllipse({0, 14, 20, 30});
  g->SetFillColor(MakeColor(0, 160, 0));
  g->DrawPath(path, pdmPath);
  path.Clear();
  path.AddEllipse({30, 14, 50, 30});
  g->DrawPath(path, pdmPath);
  EXPECT_EQ(at(10, 22), 0xFF00A000u);
  EXPECT_EQ(at(40, 22), 0xFF00A000u);
  EXPECT_EQ(qAlpha(at(25, 22)), 0);

  // An open figure as a path has no closing side; the same entries as a polygon have one.
  g->SetFillKind(gfkNone);
  g->SetStrokeKind(gskSolid);
  g->SetStrokeColor(0);
  path.Clear();
  path.MoveTo({4, 56});
  path.LineTo({12, 36});
  path.LineTo({20, 56});
  g->DrawPath(path, pdmPath);
  EXPECT_EQ(qAlpha(at(12, 56)), 0);
  EXPECT_GT(qAlpha(at(12, 37)), 100);
  g->DrawPath(path, pdmPolygon);
  EXPECT_GT(qAlpha(at(12, 56)), 100);

  // Lines after a close: the polygon joins every point in order (the close adds the figure's start), so the
  // side after the close runs from that start.
  path.Clear();
  path.MoveTo({34, 34});
  path.LineTo({56, 34});
  path.LineTo({56, 44});
  path.ClosePath();
  path.LineTo({34, 56});
  g->DrawPath(path, pdmPolygon);
  EXPECT_GT(qAlpha(at(34, 48)), 100);
  EXPECT_EQ(qAlpha(at(45, 50)), 0);  // no side from (56,44) to (34,56)
}

// A path of one move only, stroked and filled as a polygon and a polyline: nothing to draw, and no fault.
TEST_F(NativeContext, PathOfALoneMoveDrawsNothing) {
  auto g = Native(40, 30);
  ctx_->SetAntiAliasing(true);
  g->SetFillColor(MakeColor(255, 0, 0));
  g->SetStrokeKind(gskSolid);
  g->SetStrokeColor(MakeColor(0, 0, 255));
  g->Stroke().SetWidth(4);
  TVgGraphicsPath path;
  path.MoveTo({10, 10});
  for (TVgGraphicsPathDrawMode mode : {pdmPolygon, pdmPolyline}) g->DrawPath(path, mode);
  const QImage image = g->Bitmap()->convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
}

TEST_F(NativeContext, TextAngleGivesTheRotatedBoxAndResetRestoresTheTransform) {
  auto g = Native();
  EXPECT_EQ(ctx_->SetTextAngle({0, 0, 100, 20}, 0), (TRectF{0, 0, 100, 20}));
  const TRectF r = ctx_->SetTextAngle({0, 0, 100, 20}, 90);
  EXPECT_NEAR(r.Left, -10, 1e-4);
  EXPECT_NEAR(r.Top, -50, 1e-4);
  EXPECT_NEAR(r.Right, 10, 1e-4);
  EXPECT_NEAR(r.Bottom, 50, 1e-4);
  const TVgGraphicsMatrix m = ctx_->GetMatrix();
  EXPECT_NEAR(m.m31, 50, 1e-4);
  EXPECT_NEAR(m.m32, 10, 1e-4);
  ctx_->ResetTextAngle(90);
  EXPECT_NEAR(ctx_->GetMatrix().m31, 0, 1e-6);
}

TEST_F(NativeContext, BaseStateKeepsSettingsAndDropsTransforms) {
  auto g = Native();
  ctx_->SetAntiAliasing(true);
  ctx_->SetTextQuality(gtqAntiAliasing);
  ctx_->TranslateTransform(4, 5);
  ctx_->ClipRect({0, 0, 2, 2});
  EXPECT_NEAR(ctx_->GetMatrix().m31, 4, 1e-6);
  ctx_->ResetTransform();
  EXPECT_NEAR(ctx_->GetMatrix().m31, 0, 1e-6);
  EXPECT_EQ(ctx_->GPGraphics()->GetSmoothingMode(), SmoothingMode::AntiAlias);
  EXPECT_EQ(ctx_->GPGraphics()->GetTextRenderingHint(), TextRenderingHintAntiAlias);
  // The clip went with the transform: a fill reaches the far corner.
  g->SetStrokeKind(gskNone);
  g->SetFillColor(MakeColor(0, 0, 255));
  g->DrawRectangle(TRectF{0, 0, 40, 30});
  EXPECT_EQ(g->Bitmap()->pixel(35, 25), qRgb(0, 0, 255));
}

TEST_F(NativeContext, SurfaceGoesWithTheFirstEndSceneAndComesBackWithSetSize) {
  auto g = Native();
  g->SetStrokeKind(gskNone);
  g->SetFillColor(MakeColor(255, 0, 0));
  g->EndScene();
  EXPECT_EQ(ctx_->GPGraphics(), nullptr);
  g->DrawRectangle(TRectF{0, 0, 40, 30});
  EXPECT_EQ(qAlpha(g->Bitmap()->pixel(10, 10)), 0);
  EXPECT_EQ(ctx_->CalculateText("abc", {0, 0, 100, 20}, false), (TRectF{0, 0, 0, 0}));
  ctx_->SetSize(40, 30);
  g->DrawRectangle(TRectF{0, 0, 40, 30});
  EXPECT_EQ(g->Bitmap()->pixel(10, 10), qRgb(255, 0, 0));
  // Only the first Render releases.
  g->EndScene();
  EXPECT_NE(ctx_->GPGraphics(), nullptr);
}

TEST_F(NativeContext, BitmapsDrawScaledIntoTheDestination) {
  auto g = Native();
  QImage src(2, 2, QImage::Format_ARGB32);
  src.fill(QColor(0, 200, 0));
  TPngImage png;
  png.SetImage(src);
  ctx_->DrawBitmap(png, {0, 0, 2, 2}, {10, 10, 30, 20}, 1);
  EXPECT_EQ(g->Bitmap()->pixel(20, 15), qRgb(0, 200, 0));
  EXPECT_EQ(qAlpha(g->Bitmap()->pixel(5, 5)), 0);
  // A nil picture through the API draws nothing.
  g->DrawBitmap(TRectF{0, 0, 40, 30}, nullptr);
  EXPECT_EQ(qAlpha(g->Bitmap()->pixel(5, 5)), 0);
}

// A graphic whose saved form cannot be had for want of memory: by running out while saving, or by leaving the
// memory stream unable to take all of it.
class UnsavableGraphic : public TGraphic {
 public:
  explicit UnsavableGraphic(bool AThrows) : throws_(AThrows) {}
  void Draw(ICanvas&, const TRect&) override {}
  bool Empty() const override { return false; }
  int Width() const override { return 1; }
  int Height() const override { return 1; }
  void LoadFromStream(std::istream&) override {}
  void SaveToStream(std::ostream& AStream) const override {
    if (throws_) throw std::bad_alloc();
    AStream.setstate(std::ios::badbit);
  }

 private:
  bool throws_;
};

TEST_F(NativeContext, BitmapsWithoutMemoryForTheirBytesRaise) {
  auto g = Native();
  for (const bool throws : {true, false}) {
    SCOPED_TRACE(throws ? "saving runs out" : "stream cannot grow");
    UnsavableGraphic graphic(throws);
    try {
      ctx_->DrawBitmap(graphic, {0, 0, 1, 1}, {0, 0, 40, 30}, 1);
      ADD_FAILURE() << "no error";
    } catch (const EVgException& e) {
      EXPECT_STREQ(e.what(), "Could not allocate memory for image");
    }
    EXPECT_EQ(qAlpha(g->Bitmap()->pixel(5, 5)), 0);
  }
}

// Text borrows the context's fill for the font colour and gives back the drawing object's own fill, whatever the
// context's fill was set to on its own.
TEST_F(NativeContext, TextGivesBackTheDrawingObjectsFill) {
  auto g = Native();
  g->SetFillColor(0x0000FF);     // red, for the object and its context
  ctx_->SetFillColor(0xFF0000);  // blue, for the context alone
  g->Font().SetColor(0x00FF00);  // green
  g->DrawText(TPointF{0, 0}, "x");
  ctx_->FillRect(g->Fill(), TRectF{20, 10, 30, 20}, gcrmNone);
  EXPECT_EQ(g->Bitmap()->pixel(25, 15), qRgb(255, 0, 0));
}

TEST_F(NativeContext, TextDrawsInTheFontColour) {
  auto g = Native(120, 30);
  g->SetFontColor(MakeColor(0, 0, 255));
  g->SetFontSize(14);
  g->DrawText(TRectF{0, 0, 120, 30}, "Tidewell");
  int blue = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) {
      const QRgb p = g->Bitmap()->pixel(x, y);
      blue += qAlpha(p) > 200 && qBlue(p) > 200 && qRed(p) < 60;
    }
  EXPECT_GT(blue, 30);
  const TRectF r = ctx_->CalculateText("Tidewell", {0, 0, 120, 30}, false);
  EXPECT_GT(r.Right - r.Left, 40);
  EXPECT_LT(r.Right - r.Left, 120);
}

TEST_F(NativeContext, WithoutTheBindingNativeObjectsDrawThroughTheCanvas) {
  DoneGdiplusBinding(true);
  auto g = TVgGraphics::CreateNativeBitmapCanvas(10, 10);
  EXPECT_EQ(dynamic_cast<TVgGraphicsContextWin*>(&g->Context()), nullptr);
  InitGdiplusBinding(true);
}

TEST_F(NativeContext, TextQualityFontStylesAndScale) {
  auto g = Native();
  const struct {
    TVgGraphicsTextQuality quality;
    TextRenderingHint hint;
  } qualities[] = {{gtqClearType, TextRenderingHintClearTypeGridFit},
                   {gtqDefault, TextRenderingHintSystemDefault},
                   {gtqAntiAliasing, TextRenderingHintAntiAlias}};
  for (const auto& q : qualities) {
    ctx_->SetTextQuality(q.quality);
    EXPECT_EQ(ctx_->GPGraphics()->GetTextRenderingHint(), q.hint) << int(q.quality);
  }
  // Bold, italic, underline and strike-out become the font style bits 1, 2, 4 and 8.
  for (const TFontStyles style : {TFontStyles(fsBold), TFontStyles(fsItalic), TFontStyles(fsUnderline),
                                  TFontStyles(fsStrikeOut), TFontStyles(fsBold | fsStrikeOut)}) {
    g->SetFontStyles(style);
    EXPECT_EQ(ctx_->GPFont()->GetStyle(), static_cast<std::int32_t>(style)) << style;
  }
  // The scale is kept and changes no drawing.
  ctx_->SetScale(2.5f);
  EXPECT_FLOAT_EQ(ctx_->Scale(), 2.5f);
  ctx_->SetShowAcceleratorChar(false);
}

// Whole-pixel shapes without anti-aliasing: the chosen sides only, each one pixel in from the right and
// bottom; an ellipse outline inside a box one pixel smaller than its fill's; a clip path bounds what follows.
TEST_F(NativeContext, SidesEllipsesAndClipPathOnWholePixels) {
  auto g = Native(40, 40);
  ctx_->SetAntiAliasing(false);
  g->SetStrokeColor(MakeColor(255, 0, 0));
  g->SetFillKind(gfkNone);
  g->DrawRectangle(TRectF{5, 5, 25, 25}, SideBit(gsTop) | SideBit(gsRight));
  const auto red = [&](int x, int y) { return g->Bitmap()->pixel(x, y) == qRgb(255, 0, 0); };
  EXPECT_TRUE(red(15, 5));   // top
  EXPECT_TRUE(red(24, 15));  // right, at right - 1
  EXPECT_FALSE(red(25, 15));
  EXPECT_FALSE(red(5, 15));   // no left side
  EXPECT_FALSE(red(15, 24));  // no bottom side

  // The outline's box is one pixel smaller at the right and bottom: it stays on the box's last column, where
  // the fill ends too, instead of spilling into the next one.
  auto e = Native(44, 44);
  ctx_->SetAntiAliasing(false);
  e->SetStrokeKind(gskNone);
  e->SetFillColor(MakeColor(0, 0, 255));
  e->DrawEllipse(TRectF{0, 0, 40, 40});
  e->SetFillKind(gfkNone);
  e->SetStrokeKind(gskSolid);
  e->SetStrokeColor(MakeColor(255, 0, 0));
  e->DrawEllipse(TRectF{0, 0, 40, 40});
  const QImage img = e->Bitmap()->convertToFormat(QImage::Format_ARGB32);
  int paintedRight = -1, strokeRight = -1, strokeBottom = -1;
  for (int i = 0; i < 44; ++i) {
    if (qAlpha(img.pixel(i, 19)) > 0) paintedRight = i;
    if (img.pixel(i, 19) == qRgb(255, 0, 0)) strokeRight = i;
    if (img.pixel(19, i) == qRgb(255, 0, 0)) strokeBottom = i;
  }
  EXPECT_EQ(paintedRight, 39);
  EXPECT_EQ(strokeRight, 39);
  EXPECT_EQ(strokeBottom, 39);

  auto c = Native(40, 40);
  ctx_->SetAntiAliasing(false);
  c->SetStrokeKind(gskNone);
  c->SetFillColor(MakeColor(0, 200, 0));
  TVgGraphicsPath triangle;
  triangle.MoveTo({0, 0});
  triangle.LineTo({40, 0});
  triangle.LineTo({0, 40});
  triangle.ClosePath();
  ctx_->ClipPath(&triangle);
  c->DrawRectangle(TRectF{0, 0, 40, 40});
  EXPECT_EQ(c->Bitmap()->pixel(5, 5), qRgb(0, 200, 0));
  EXPECT_EQ(qAlpha(c->Bitmap()->pixel(35, 35)), 0);
  ctx_->ResetClip();
  c->DrawRectangle(TRectF{0, 0, 40, 40});
  EXPECT_EQ(c->Bitmap()->pixel(35, 35), qRgb(0, 200, 0));
}

TEST_F(NativeContext, FocusRectangleIsDottedAndThePenComesBack) {
  auto g = Native(40, 30);
  ctx_->SetAntiAliasing(true);
  g->SetStrokeColor(MakeColor(255, 0, 0));
  g->SetStrokeWidth(3);
  g->DrawFocusRectangle(TRectF{2, 2, 30, 20}, MakeColor(0, 0, 255));
  const QImage img = g->Bitmap()->convertToFormat(QImage::Format_ARGB32);
  int on = 0, off = 0;
  for (int x = 2; x < 29; ++x) (qAlpha(img.pixel(x, 2)) == 255 ? on : off) += 1;
  EXPECT_GT(on, 8);
  EXPECT_GT(off, 8);
  EXPECT_EQ(img.pixel(4, 2) | img.pixel(5, 2), qRgb(0, 0, 255));  // one of two neighbours inked, crisp blue
  EXPECT_EQ(qAlpha(img.pixel(10, 10)), 0);
  EXPECT_FLOAT_EQ(ctx_->GPPen()->GetWidth(), 3);
  EXPECT_EQ(ctx_->GPPen()->GetDashStyle(), DashStyleSolid);
  ARGB color = 0;
  ASSERT_EQ(ctx_->GPPen()->GetColor(color), Ok);
  EXPECT_EQ(color, 0xFFFF0000u);
  EXPECT_EQ(ctx_->GPGraphics()->GetSmoothingMode(), SmoothingMode::AntiAlias);
}

}  // namespace
}  // namespace vg_context_win_test
}  // namespace tidewell
