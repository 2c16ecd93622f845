// The glass button face drawn into bitmaps.

#include <QImage>
#include <algorithm>
#include <cmath>

#include "graphics/controls/gdip_button.h"
#include "graphics/controls/ui/gdip_button_paint.h"
#include "graphics/controls/ui/vg_image_list.h"
#include "graphics/gdiplus/tests/gp_fixture.h"
#include "graphics/graphics_init.h"

namespace tidewell {
namespace button_paint_test {
namespace {

using namespace static_gdiplus;
using static_gdiplus::test::GpTest;

// A picture of one colour and size that paints itself as a block.
class TBlock : public TPersistent, public IGDIPFillPicture {
 public:
  TBlock(int w = 0, int h = 0, ARGB c = 0xFF00FF00) : W(w), H(h), Color(c) {}
  TPersistent* Object() override { return this; }
  bool Empty() const override { return W == 0; }
  int PixelWidth() const override { return W; }
  int PixelHeight() const override { return H; }
  void AssignPicture(const IGDIPFillPicture& S) override {
    W = S.PixelWidth();
    H = S.PixelHeight();
    if (auto* b = dynamic_cast<const TBlock*>(&S)) Color = b->Color;
  }
  void SetOnPictureChange(std::function<void()>) override {}
  void GDIPDraw(TGPGraphics* g, const TGPRectF& R) override {
    TGPSolidBrush brush(Color);
    g->FillRectangle(&brush, R);
  }
  void GDIPFillTiled(TGPGraphics*, TGPGraphicsPath*, const TGPRectF&) override {}
  void SavePictureToStream(std::ostream&) const override {}
  void LoadPictureFromStream(std::istream&) override {}
  int W, H;
  ARGB Color;
};

struct FakeContainer : TComponent, IGDIPPictureContainer {
  TBlock Logo{12, 10, 0xFF0000FF};
  IGDIPFillPicture* FindPicture(const std::string& name) override { return name == "logo" ? &Logo : nullptr; }
};

class Button : public GpTest {
 protected:
  Button() {
    InitGraphicsLibrary();
    SetGDIPFillPictureFactory([] { return std::make_unique<TBlock>(); });
  }
  ~Button() override {
    SetGDIPFillPictureFactory(nullptr);
    FinalizeGraphicsLibrary();
  }
  TGDIPButton::TDrawArgs Args(int w = 100, int h = 30) {
    TGDIPButton::TDrawArgs a;
    a.Width = w;
    a.Height = h;
    a.Color = 0x0000C8;
    return a;
  }
  TGDIPButton b_;
};

TEST_F(Button, PressedWithoutItsOwnColourDarkensTheValue) {
  NewCanvas(100, 30);
  b_.SetSimpleLayout(true);
  auto a = Args();
  a.Down = true;
  b_.Draw(g_.get(), a);
  EXPECT_EQ(GetRValue(b_.LastDrawn().Face), 140);
  EXPECT_EQ(Red(50, 15), 140);
  EXPECT_EQ(GetGreen(Pixel(50, 15)), 0);
  a.ColorDown = 0x00FF00;
  b_.Draw(g_.get(), a);
  EXPECT_EQ(b_.LastDrawn().Face, 0x00FF00);
  EXPECT_EQ(GetGreen(Pixel(50, 15)), 255);
}

// The caption takes the font's bold, italic and underline, never its strike-out.
TEST_F(Button, CaptionIsNeverStruckOut) {
  auto draw = [&](int style) {
    NewCanvas(100, 30);
    b_.SetSimpleLayout(true);
    b_.Font().SetHeight(-16);
    b_.Font().SetStyle(style);
    auto a = Args();
    a.Caption = "OK OK";
    a.TextColor = 0xFFFFFF;
    b_.Draw(g_.get(), a);
    return bmp_->Pixels().copy();
  };
  EXPECT_EQ(draw(8), draw(0));
  EXPECT_NE(draw(4), draw(0)) << "underline is carried";
}

// The bevel's ring: the rounded outline and the outline shrunk by the width, filled alternately.
TEST_F(Button, BorderRingIsARing) {
  NewCanvas(40, 40);
  auto ring = CreateBorderRingPath(TGPRectF{5, 5, 30, 30}, 4, rtBoth, 3);
  TGPSolidBrush black(0xFF000000);
  g_->FillPath(&black, ring.get());
  EXPECT_EQ(Pixel(20, 6), 0xFF000000u);   // in the band at the top
  EXPECT_EQ(Pixel(6, 20), 0xFF000000u);   // at the left
  EXPECT_EQ(Pixel(20, 20), 0xFFFFFFFFu);  // the middle stays open
  EXPECT_EQ(Pixel(20, 9), 0xFFFFFFFFu);   // just inside the band
  EXPECT_EQ(Pixel(5, 5), 0xFFFFFFFFu);    // the rounded corner
}

TEST_F(Button, GlassPathsFollowTheCurve) {
  EXPECT_EQ(CreateUpperGlassPath(CanvasRect{0, 0, 100, 15}, 8, 0)->GetPointCount(), 0);
  EXPECT_EQ(CreateLowerGlassPath(CanvasRect{0, 0, 100, 15}, 8, 0)->GetPointCount(), 0);
  // Height 30 at y = 0: u = 5, m = 15; the curve runs from (0, 10) and (99, 10) down to (49, 15).
  NewCanvas(100, 60);
  g_->SetSmoothingMode(SmoothingMode::AntiAlias);
  auto lower = CreateLowerGlassPath(CanvasRect{0, 0, 99, 15}, 8, 5);
  TGPSolidBrush black(0xFF000000);
  g_->FillPath(&black, lower.get());
  Keep("glass_lower");
  EXPECT_EQ(Red(49, 13), 255);  // above the curve at the middle
  EXPECT_LT(Red(49, 16), 10);   // below it
  EXPECT_LT(Red(3, 12), 10);    // near the ends the curve is higher
  EXPECT_LT(Red(49, 28), 10);   // down to as far below as R is high
  EXPECT_EQ(Red(49, 31), 255);
  EXPECT_EQ(Red(0, 29), 255);  // rounded bottom corners
  NewCanvas(100, 60);
  auto upper = CreateUpperGlassPath(CanvasRect{0, 0, 99, 16}, 8, 5);
  g_->FillPath(&black, upper.get());
  EXPECT_LT(Red(49, 14), 10);
  EXPECT_EQ(Red(49, 17), 255);
  EXPECT_EQ(Red(3, 13), 255);
  EXPECT_EQ(Red(0, 0), 255);  // rounded top corners
}

// One channel of a gamma-corrected run from a to b at s.
int Gamma(int a, int b, double s) {
  const double lin = (1 - s) * std::pow(a / 255.0, 2.2) + s * std::pow(b / 255.0, 2.2);
  return static_cast<int>(std::lround(255 * std::pow(lin, 1 / 2.2)));
}

TEST_F(Button, GlowPercentageSetsTheLowerGradientsStops) {
  for (int glow : {0, 100}) {
    SCOPED_TRACE(glow);
    NewCanvas(100, 60);
    b_.SetGlowPercentage(glow);
    b_.Draw(g_.get(), Args(100, 60));
    Keep(glow == 0 ? "glass_glow0" : "glass_glow100");
    // u = 10, m = 30: the lower part's gradient spans rows 19 .. 61 with the stops C + g * (-40, 100, 220) %
    // at 0, 0.9 and 1 (each channel clamped); C is red 200.
    const int dark = std::clamp(200 - 40 * glow / 100, 0, 255), mid = std::clamp(200 + glow, 0, 255),
              gMid = std::clamp(glow, 0, 255);
    for (int y = 35; y <= 56; y += 3) {
      const double t = (y + 0.5 - 19) / 42, s = t / 0.9;
      EXPECT_NEAR(Red(50, y), Gamma(dark, mid, s), 3) << y;
      EXPECT_NEAR(GetGreen(Pixel(50, y)), Gamma(0, gMid, s), 3) << y;
    }
    if (glow == 0) {
      EXPECT_EQ(Pixel(50, 59), 0xFFC80000u);  // a plain run of C
    } else {
      EXPECT_GT(GetGreen(Pixel(50, 59)), 150);  // towards C + 220, clamped to (255, 220, 220)
    }
  }
}

TEST_F(Button, VerticalTextTurnsTheLayout) {
  NewCanvas(100, 30);
  TBlock pic(8, 8);
  auto a = Args();
  a.Caption = "Go";
  a.APicture = &pic;
  a.VerticalText = true;
  a.TextW = 10;
  a.TextH = 20;
  const std::pair<TGDIPButtonLayout, TGDIPButtonLayout> ltr[] = {{blPictureLeft, blPictureTop},
                                                                 {blPictureRight, blPictureBottom},
                                                                 {blPictureBottom, blPictureRight},
                                                                 {blPictureTop, blPictureLeft},
                                                                 {blNone, blNone}};
  for (auto [from, to] : ltr) {
    b_.SetLayout(from);
    b_.Draw(g_.get(), a);
    EXPECT_EQ(b_.LastDrawn().Layout, to) << int(from);
  }
  a.RightToLeft = true;
  b_.SetLayout(blPictureLeft);
  b_.Draw(g_.get(), a);
  EXPECT_EQ(b_.LastDrawn().Layout, blPictureBottom);
}

TEST_F(Button, PictureAtTheLeftNarrowsTheCaptionsRectangle) {
  NewCanvas(120, 30);
  auto a = Args(120, 30);
  a.Caption = "Go";
  b_.Draw(g_.get(), a);
  const float plain = b_.LastDrawn().LayoutRect.Width;
  TBlock pic(16, 16);
  a.APicture = &pic;
  for (auto [spacing, less] : {std::pair{3, 16 + 4}, std::pair{2, 16 + 2}}) {
    b_.SetSpacing(spacing);
    b_.Draw(g_.get(), a);
    EXPECT_FLOAT_EQ(plain - b_.LastDrawn().LayoutRect.Width, float(less)) << spacing;
  }
}

TEST_F(Button, PictureFromTheContainerByNameAndForgottenContainer) {
  NewCanvas(100, 30);
  FakeContainer container;
  TBlock given(6, 6, 0xFFFF0000);
  b_.SetPictureContainer(&container);
  b_.SetPictureAlignment(taLeftJustify);
  auto a = Args();
  a.APicture = &given;
  a.APictureName = "logo";
  b_.Draw(g_.get(), a);
  ASSERT_TRUE(b_.LastDrawn().PictureRect.has_value());
  EXPECT_EQ(b_.LastDrawn().PictureWidth, 12);
  // Without a caption at (x + hs + 4, y + (Height - ph) div 2).
  EXPECT_FLOAT_EQ(b_.LastDrawn().PictureRect->X, 4);
  EXPECT_FLOAT_EQ(b_.LastDrawn().PictureRect->Y, 10);
  EXPECT_EQ(Pixel(8, 14), 0xFF0000FFu);
  a.APictureName = "unknown";  // a name the container does not hold: no picture
  b_.Draw(g_.get(), a);
  EXPECT_FALSE(b_.LastDrawn().PictureRect.has_value());
  TComponent owner;
  b_.DoNotification(&owner, &container, opRemove);
  b_.Draw(g_.get(), a);  // the given picture only
  EXPECT_EQ(b_.LastDrawn().PictureWidth, 6);
}

TEST_F(Button, ImageListPictureWithWhiteKeyedOut) {
  NewCanvas(100, 30);
  TVgImageList list(10, 10);
  QImage img(10, 10, QImage::Format_ARGB32);
  img.fill(QColor(0, 0, 255));
  for (int y = 3; y < 7; ++y)
    for (int x = 3; x < 7; ++x) img.setPixelColor(x, y, Qt::white);
  list.Add(img);
  b_.SetImageList(&list);
  b_.SetSimpleLayout(true);
  b_.SetPictureAlignment(taLeftJustify);
  auto a = Args();
  a.AImageIndex = 0;
  b_.Draw(g_.get(), a);
  Keep("button_imagelist");
  ASSERT_TRUE(b_.LastDrawn().PictureRect.has_value());
  EXPECT_EQ(Pixel(5, 11), 0xFF0000FFu);  // the image's blue
  EXPECT_EQ(GetRed(Pixel(8, 15)), 200);  // its white centre shows the face
  a.AImageIndex = 1;                     // out of range: none
  b_.Draw(g_.get(), a);
  EXPECT_FALSE(b_.LastDrawn().PictureRect.has_value());
}

TEST_F(Button, CaptionDrawnInTheTextColour) {
  NewCanvas(120, 40);
  b_.SetSimpleLayout(true);
  b_.Font().SetHeight(-16);
  auto a = Args(120, 40);
  a.Caption = "OK";
  a.TextColor = 0x00FF00;
  b_.Draw(g_.get(), a);
  Keep("button_caption");
  long sx = 0, n = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
      if (GetGreen(Pixel(x, y)) > 150) sx += x, ++n;
  ASSERT_GT(n, 10);
  EXPECT_NEAR(double(sx) / n, 60, 4);  // centred
}

TEST_F(Button, FullGlassFaceLooksWhole) {
  NewCanvas(140, 44, 0xFFF0F0F0);
  g_->SetSmoothingMode(SmoothingMode::AntiAlias);
  b_.Font().SetHeight(-14);
  auto a = Args(140, 44);
  a.Color = 0xB07030;
  a.Caption = "&Continue";
  a.TextColor = 0xFFFFFF;
  a.Shadow = true;
  a.Bevel = true;
  a.BevelColor = 0x603010;
  b_.Draw(g_.get(), a);
  Keep("button_glass");
  EXPECT_NE(Pixel(70, 20), 0xFFF0F0F0u);
}

}  // namespace
}  // namespace button_paint_test
}  // namespace tidewell
