// The canvas drawing context on a real canvas (an image): each pixel rule probed against the pixels it must
// and must not paint.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <memory>

#include "graphics/drawing/ui/vg_context_general.h"
#include "platform/ui/painter_canvas.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell {
namespace {

const QColor kWhite(Qt::white), kBlack(0, 0, 0), kRed(255, 0, 0), kBlue(0, 0, 255);

class CanvasContext : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtTestApp();
    Reset(40, 40);
  }
  void Reset(int w, int h) {
    ctx_.reset();
    canvas_.reset();
    img_ = QImage(w, h, QImage::Format_RGB32);
    img_.fill(Qt::white);
    canvas_ = std::make_unique<QPainterCanvas>(&img_);
    ctx_ = std::make_unique<TVgGraphicsContextGeneral>(nullptr, *canvas_);
    stroke_.SetColor(MakeColor(0, 0, 0));
    ctx_->SetStroke(stroke_);
    fill_.SetKind(gfkSolid);
    fill_.SetColor(MakeColor(255, 0, 0));
    ctx_->SetFill(fill_);
  }
  // Ends the painting so the image holds every pixel.
  const QImage& Done() {
    ctx_.reset();
    canvas_.reset();
    return img_;
  }
  QColor At(int x, int y) const { return QColor(img_.pixel(x, y)); }
  int Count(const QColor& c) const {
    int n = 0;
    for (int y = 0; y < img_.height(); ++y)
      for (int x = 0; x < img_.width(); ++x) n += QColor(img_.pixel(x, y)) == c;
    return n;
  }

  QImage img_;
  std::unique_ptr<QPainterCanvas> canvas_;
  std::unique_ptr<TVgGraphicsContextGeneral> ctx_;
  TVgGraphicsStroke stroke_{gskSolid, 0};
  TVgGraphicsFill fill_;
};

TEST_F(CanvasContext, CoordinatesRoundHalvesToEven) {
  // 2.5 -> 2, 5.5 -> 6, 1.5 -> 2, 3.5 -> 4, 10.5 -> 10, 12.5 -> 12; a line stops before its end point.
  ctx_->DrawLine(stroke_, {2.5f, 1.5f}, {5.5f, 1.5f}, gcpmNone, gcpmNone);
  ctx_->DrawLine(stroke_, {3.5f, 10.5f}, {3.5f, 12.5f}, gcpmNone, gcpmNone);
  Done();
  EXPECT_EQ(At(1, 2), kWhite);
  EXPECT_EQ(At(2, 2), kBlack);
  EXPECT_EQ(At(5, 2), kBlack);
  EXPECT_EQ(At(6, 2), kWhite);
  EXPECT_EQ(At(3, 1), kWhite);
  EXPECT_EQ(At(4, 10), kBlack);
  EXPECT_EQ(At(4, 11), kBlack);
  EXPECT_EQ(At(4, 12), kWhite);
  EXPECT_EQ(At(3, 10), kWhite);
  EXPECT_EQ(At(4, 9), kWhite);
}

TEST_F(CanvasContext, DrawRectStrokesOnlyTheChosenSidesInsideRightAndBottom) {
  struct Case {
    TVgGraphicsSides sides;
    bool top, left, bottom, right;
  };
  const Case cases[] = {
      {SideBit(gsTop), true, false, false, false},
      {SideBit(gsLeft) | SideBit(gsBottom), false, true, true, false},
      {SideBit(gsRight), false, false, false, true},
      {SideBit(gsTop) | SideBit(gsLeft) | SideBit(gsRight) | SideBit(gsBottom), true, true, true, true},
  };
  for (const Case& c : cases) {
    Reset(20, 20);
    ctx_->DrawRect(stroke_, {2, 2, 12, 10}, c.sides, gcrmNone);
    Done();
    // Probes away from the corners: top row 2, left column 2, bottom row 9 (B - 1), right column 11 (R - 1).
    EXPECT_EQ(At(6, 2) == kBlack, c.top) << int(c.sides);
    EXPECT_EQ(At(2, 6) == kBlack, c.left) << int(c.sides);
    EXPECT_EQ(At(6, 9) == kBlack, c.bottom) << int(c.sides);
    EXPECT_EQ(At(11, 6) == kBlack, c.right) << int(c.sides);
    // Nothing on R and B themselves, nothing inside.
    EXPECT_EQ(At(12, 6), kWhite);
    EXPECT_EQ(At(6, 10), kWhite);
    EXPECT_EQ(At(6, 6), kWhite);
  }
}

TEST_F(CanvasContext, RoundRectWithAllCornersCutsEveryCornerAndLeavesTheInside) {
  ctx_->DrawRoundRect(stroke_, {0, 0, 30, 20}, 4.4f, 0x0F, gcrmNone);  // e = 4, ellipse 8 x 8
  // The brush is back afterwards: the fill still paints red.
  EXPECT_EQ(ctx_->GetFillColor(), MakeColor(255, 0, 0));
  ctx_->FillRect(fill_, {35, 35, 40, 40}, gcrmNone);
  Done();
  for (auto [x, y] : {std::pair{0, 0}, {29, 0}, {0, 19}, {29, 19}, {1, 0}, {0, 1}})
    EXPECT_EQ(At(x, y), kWhite) << x << "," << y;
  for (auto [x, y] : {std::pair{15, 0}, {0, 10}, {29, 10}, {15, 19}, {4, 0}, {0, 4}})
    EXPECT_EQ(At(x, y), kBlack) << x << "," << y;
  EXPECT_EQ(At(15, 10), kWhite);  // brush cleared for the outline
  EXPECT_EQ(At(36, 36), kRed);
}

TEST_F(CanvasContext, RoundRectWithoutCornersIsAPlainRectangle) {
  ctx_->DrawRoundRect(stroke_, {0, 0, 30, 20}, 5, 0, gcrmNone);
  Done();
  for (auto [x, y] : {std::pair{0, 0}, {29, 0}, {0, 19}, {29, 19}, {15, 0}})
    EXPECT_EQ(At(x, y), kBlack) << x << "," << y;
  EXPECT_EQ(At(30, 10), kWhite);
  EXPECT_EQ(At(15, 20), kWhite);
  EXPECT_EQ(At(15, 10), kWhite);
}

TEST_F(CanvasContext, RoundRectWithSomeCornersRoundsOnlyThose) {
  ctx_->DrawRoundRect(stroke_, {0, 0, 30, 20}, 6, CornerBit(gcTopLeft) | CornerBit(gcBottomRight), gcrmNone);
  Done();
  // Rounded: top left and bottom right corners stay empty; square: the other two are painted.
  EXPECT_EQ(At(0, 0), kWhite);
  EXPECT_EQ(At(29, 19), kWhite);
  EXPECT_EQ(At(29, 0), kBlack);
  EXPECT_EQ(At(0, 19), kBlack);
  // The straight parts of the walk (right and bottom reduced by one: R = 29, B = 19).
  EXPECT_EQ(At(0, 10), kBlack);
  EXPECT_EQ(At(15, 0), kBlack);
  EXPECT_EQ(At(29, 8), kBlack);
  EXPECT_EQ(At(15, 19), kBlack);
  EXPECT_EQ(At(15, 10), kWhite);
  // The arcs join the sides: something is painted inside each rounded corner, off the straight sides.
  int tl = 0, br = 0;
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x) {
      tl += At(x, y) == kBlack;
      br += At(28 - x + 1, 18 - y + 1) == kBlack;
    }
  EXPECT_GT(tl, 0);
  EXPECT_GT(br, 0);
}

TEST_F(CanvasContext, SolidFillRectPaintsWithThePenCleared) {
  stroke_.SetColor(MakeColor(0, 0, 255));
  ctx_->SetStroke(stroke_);
  ctx_->FillRect(fill_, {2, 2, 10, 8}, gcrmNone);
  Done();
  EXPECT_EQ(At(2, 2), kRed);
  EXPECT_EQ(At(5, 5), kRed);
  EXPECT_EQ(Count(kBlue), 0);  // no outline
  EXPECT_EQ(At(1, 5), kWhite);
  EXPECT_EQ(At(10, 5), kWhite);
  EXPECT_EQ(At(5, 8), kWhite);
  EXPECT_EQ(At(5, 1), kWhite);
}

TEST_F(CanvasContext, GradientFillRectBandsAndMirrorHalves) {
  Reset(20, 20);
  TVgGraphicsFill g(gfkGradient, MakeColor(0, 0, 0), MakeColor(200, 0, 0));
  g.SetOrientation(gfoVertical);
  ctx_->FillRect(g, {0, 0, 20, 10}, gcrmNone);
  Done();
  for (int y = 0; y < 10; ++y) EXPECT_EQ(At(7, y), QColor(y * 20, 0, 0)) << y;
  EXPECT_EQ(At(7, 10), kWhite);

  // Mirror colours, horizontal: the left half from Color, the right half from ColorMirror.
  Reset(20, 4);
  TVgGraphicsFill m(gfkGradient, MakeColor(0, 0, 0), MakeColor(100, 0, 0), MakeColor(0, 0, 200), MakeColor(0, 0, 0));
  m.SetOrientation(gfoHorizontal);
  ctx_->FillRect(m, {0, 0, 20, 4}, gcrmNone);
  Done();
  for (int x = 0; x < 10; ++x) EXPECT_EQ(At(x, 1), QColor(x * 10, 0, 0)) << x;
  for (int x = 10; x < 20; ++x) EXPECT_EQ(At(x, 1), QColor(0, 0, 200 - (x - 10) * 20)) << x;

  // Custom orientation with mirror colours, or a missing end colour: nothing at all.
  Reset(20, 4);
  m.SetOrientation(gfoCustom);
  ctx_->FillRect(m, {0, 0, 20, 4}, gcrmNone);
  TVgGraphicsFill noEnd(gfkGradient, MakeColor(0, 0, 0), clNullColor);
  ctx_->FillRect(noEnd, {0, 0, 20, 4}, gcrmNone);
  Done();
  EXPECT_EQ(Count(kWhite), 80);
}

TEST_F(CanvasContext, FillRoundRectSolidCutsTheChosenCorners) {
  Reset(20, 20);
  ctx_->FillRoundRect(fill_, {0, 0, 20, 20}, 5, CornerBit(gcTopRight), gcrmNone);
  Done();
  EXPECT_EQ(At(19, 0), kWhite);
  EXPECT_EQ(At(0, 0), kRed);
  EXPECT_EQ(At(19, 19), kRed);
  EXPECT_EQ(At(10, 10), kRed);
}

TEST_F(CanvasContext, FillRoundRectGradientMirrorHalvesOnTheShrunkRectangle) {
  Reset(24, 24);
  TVgGraphicsFill m(gfkGradient, MakeColor(0, 0, 0), MakeColor(100, 0, 0), MakeColor(0, 0, 200), MakeColor(0, 0, 0));
  m.SetOrientation(gfoVertical);
  // Shrunk to (0,0)-(20,20), split at row 10; the top corners round, the bottom ones stay square.
  ctx_->FillRoundRect(m, {0, 0, 21, 21}, 4, CornerBit(gcTopLeft) | CornerBit(gcTopRight), gcrmNone);
  Done();
  for (int y = 0; y < 10; ++y) EXPECT_EQ(At(10, y), QColor(y * 10, 0, 0)) << y;
  for (int y = 10; y < 20; ++y) EXPECT_EQ(At(10, y), QColor(0, 0, 200 - (y - 10) * 20)) << y;
  EXPECT_EQ(At(10, 20), kWhite);
  EXPECT_EQ(At(20, 10), kWhite);
  EXPECT_EQ(At(0, 0), kWhite);
  EXPECT_EQ(At(19, 0), kWhite);
  EXPECT_EQ(At(0, 19), QColor(0, 0, 20));
  EXPECT_EQ(At(19, 19), QColor(0, 0, 20));

  // Custom orientation with mirror colours paints nothing; so does a texture kind.
  Reset(24, 24);
  m.SetOrientation(gfoCustom);
  ctx_->FillRoundRect(m, {0, 0, 21, 21}, 4, 0x0F, gcrmNone);
  TVgGraphicsFill tex(gfkTexture, MakeColor(255, 0, 0));
  ctx_->FillRoundRect(tex, {0, 0, 21, 21}, 4, 0x0F, gcrmNone);
  Done();
  EXPECT_EQ(Count(kWhite), 24 * 24);
}

// A shape with no area paints nothing and raises nothing, whatever the fill: a rounded gradient's rectangle
// shrinks by a pixel and a reversed rectangle comes from a caller's arithmetic.
TEST_F(CanvasContext, FillsOfRectanglesWithoutAreaPaintNothing) {
  Reset(20, 20);
  TVgGraphicsFill plain(gfkGradient, MakeColor(0, 0, 0), MakeColor(200, 0, 0));
  TVgGraphicsFill mirrored(gfkGradient, MakeColor(0, 0, 0), MakeColor(100, 0, 0), MakeColor(0, 0, 200),
                           MakeColor(0, 0, 0));
  for (TVgGraphicsFill* f : {&plain, &mirrored, &fill_})
    for (TVgGraphicsFillOrientation o : {gfoHorizontal, gfoVertical})
      for (const TRectF& r : {TRectF{5, 5, 5, 15}, TRectF{5, 5, 15, 5}, TRectF{15, 5, 5, 15}, TRectF{5, 15, 15, 5}}) {
        SCOPED_TRACE(testing::Message() << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom
                                        << " orientation " << int(o));
        f->SetOrientation(o);
        EXPECT_NO_THROW(ctx_->FillRoundRect(*f, r, 3, 0x0F, gcrmNone));
        EXPECT_NO_THROW(ctx_->FillRect(*f, r, gcrmNone));
      }
  Done();
  EXPECT_EQ(Count(kWhite), 20 * 20);
}

TEST_F(CanvasContext, FillArcPaintsTheChord) {
  // Screen angles run clockwise: 0 to 180 is the lower half.
  ctx_->FillArc(fill_, {20, 20}, {10, 10}, 0, 180);
  Done();
  EXPECT_GT(Count(kRed), 100);
  EXPECT_EQ(At(20, 25), kRed);
  EXPECT_EQ(At(20, 28), kRed);
  EXPECT_EQ(At(20, 15), kWhite);
  EXPECT_EQ(At(20, 31), kWhite);
}

TEST_F(CanvasContext, DrawArcCoversOnlyItsSweep) {
  ctx_->DrawArc(stroke_, {20, 20}, {10, 10}, 0, 90);  // right to bottom
  Done();
  int lowerRight = 0, elsewhere = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (At(x, y) == kBlack) (x >= 19 && y >= 19 ? lowerRight : elsewhere)++;
  EXPECT_GT(lowerRight, 10);
  EXPECT_EQ(elsewhere, 0);
  EXPECT_EQ(At(20, 20), kWhite);  // an arc, not a pie
}

TEST_F(CanvasContext, FillPolylinePaintsTheClosedArea) {
  ctx_->FillPolyline(fill_, {{2, 2}, {30, 2}, {2, 30}});
  Done();
  EXPECT_EQ(At(6, 6), kRed);
  EXPECT_EQ(At(30, 30), kWhite);
  EXPECT_EQ(Count(kBlack), 0);
}

TEST_F(CanvasContext, PolygonOutlineLeavesTheInsideAndPolylineStaysOpen) {
  ctx_->DrawPolygon(stroke_, {{2, 2}, {30, 2}, {2, 30}});
  Done();
  EXPECT_EQ(At(15, 2), kBlack);
  EXPECT_EQ(At(16, 16), kBlack);  // the closing edge
  EXPECT_EQ(At(6, 6), kWhite);

  Reset(40, 40);
  ctx_->DrawPolyline(stroke_, {{2, 2}, {30, 2}, {2, 30}});
  Done();
  EXPECT_EQ(At(15, 2), kBlack);
  EXPECT_EQ(At(2, 16), kWhite);  // no closing edge
}

TEST_F(CanvasContext, EllipseOutlineAndFillKeepPenAndBrushApart) {
  ctx_->DrawEllipse(stroke_, {0, 0, 20, 20}, gcrmNone);
  Done();
  EXPECT_EQ(At(10, 0), kBlack);
  EXPECT_EQ(At(10, 10), kWhite);
  EXPECT_EQ(At(0, 0), kWhite);

  Reset(40, 40);
  ctx_->FillEllipse(fill_, {0, 0, 20, 20}, gcrmNone);
  Done();
  EXPECT_EQ(At(10, 10), kRed);
  EXPECT_EQ(Count(kBlack), 0);
  EXPECT_EQ(At(0, 0), kWhite);
}

TEST_F(CanvasContext, TransformsAntiAliasingAndTextQualityChangeNothing) {
  const auto scene = [this] {
    ctx_->FillEllipse(fill_, {3.3f, 4.6f, 25.5f, 18.2f}, gcrmNone);
    ctx_->DrawRoundRect(stroke_, {1, 1, 38, 38}, 6, 0x0F, gcrmNone);
    ctx_->DrawLine(stroke_, {0, 39}, {39, 0}, gcpmNone, gcpmNone);
  };
  scene();
  const QImage plain = Done().copy();
  Reset(40, 40);
  ctx_->SetAntiAliasing(true);
  ctx_->SetTextQuality(gtqClearType);
  ctx_->ScaleTransform(2, 3);
  ctx_->RotateTransform(30);
  ctx_->TranslateTransform(5, 7);
  TVgGraphicsMatrix m = TVgGraphicsMatrix::Identity();
  ctx_->SetMatrix(m);
  scene();
  EXPECT_EQ(Done(), plain);
}

TEST_F(CanvasContext, FocusRectangleDrawsEveryOtherPixelAndKeepsItsColour) {
  Reset(20, 6);
  ctx_->DrawFocusRectangle(stroke_, {0, 0, 20, 6}, MakeColor(0, 0, 255), gcrmNone);
  EXPECT_FALSE(ctx_->SpecialPen());
  ctx_->DrawLine(stroke_, {0, 3}, {19, 3}, gcpmNone, gcpmNone);  // the pen colour stays the focus colour
  Done();
  for (int x = 0; x < 20; ++x) EXPECT_EQ(At(x, 0), x % 2 == 0 ? kBlue : kWhite) << x;
  for (int x = 0; x < 20; ++x) EXPECT_EQ(At(x, 3), kBlue) << x;
  EXPECT_EQ(At(10, 2), kWhite);
}

TEST_F(CanvasContext, FocusPathDrawsEveryOtherPixel) {
  Reset(20, 6);
  TVgGraphicsPath path;
  path.MoveTo({0, 2});
  path.LineTo({19, 2});
  ctx_->DrawFocusPath(stroke_, &path, MakeColor(0, 0, 255));
  Done();
  int blue = 0;
  for (int x = 0; x < 20; ++x) {
    blue += At(x, 2) == kBlue;
    if (x > 0) {
      EXPECT_FALSE(At(x, 2) == kBlue && At(x - 1, 2) == kBlue) << x;
    }
  }
  EXPECT_GE(blue, 9);
}

TEST_F(CanvasContext, PrintingFocusPenIsDottedAndGivesThePenBack) {
  stroke_.SetWidth(3);
  ctx_->SetStroke(stroke_);
  ctx_->BeginPrinting();
  ctx_->DrawFocusRectangle(stroke_, {2, 2, 38, 10}, MakeColor(0, 0, 0), gcrmNone);
  ctx_->EndPrinting();
  ctx_->DrawLine(stroke_, {2, 30}, {38, 30}, gcpmNone, gcpmNone);
  Done();
  // The dotted outline is one pixel wide with gaps; the line after it has the width 3 pen again.
  int dots = 0;
  for (int x = 4; x < 34; ++x) dots += At(x, 2) == kBlack;
  EXPECT_GT(dots, 0);
  EXPECT_LT(dots, 30);
  EXPECT_EQ(At(10, 3), kWhite);
  int thick = 0;
  for (int y = 26; y < 34; ++y) thick += At(20, y) == kBlack;
  EXPECT_EQ(thick, 3);
}

TEST_F(CanvasContext, FillAndStrokeKindsSetBrushAndPenStyles) {
  // gfkNone clears the brush; gfkTexture leaves the style as it was; gskNone clears the pen.
  TVgGraphicsFill none(gfkNone, MakeColor(0, 0, 255));
  ctx_->SetFill(none);
  ctx_->SetStrokeKind(gskNone);
  canvas_->Rectangle({0, 0, 10, 10});
  ctx_->SetFillKind(gfkTexture);
  canvas_->Rectangle({10, 0, 20, 10});
  ctx_->SetFillKind(gfkSolid);
  ctx_->SetStrokeKind(gskSolid);
  canvas_->Rectangle({20, 0, 30, 10});
  Done();
  EXPECT_EQ(Count(kBlue), 8 * 8);  // only the last rectangle's inside
  EXPECT_EQ(At(5, 5), kWhite);
  EXPECT_EQ(At(15, 5), kWhite);
  EXPECT_EQ(At(25, 5), kBlue);
  EXPECT_EQ(At(20, 0), kBlack);
  EXPECT_EQ(At(0, 0), kWhite);
}

// A graphic that paints its destination rectangle in one colour and remembers it.
class SolidGraphic : public TGraphic {
 public:
  void Draw(ICanvas& ACanvas, const TRect& Rect) override {
    last = Rect;
    ++draws;
    ACanvas.SetBrush(MakeColor(0, 0, 255));
    ACanvas.FillRect({Rect.Left, Rect.Top, Rect.Right, Rect.Bottom});
  }
  bool Empty() const override { return empty; }
  int Width() const override { return 4; }
  int Height() const override { return 4; }
  void LoadFromStream(std::istream&) override {}
  void SaveToStream(std::ostream&) const override {}
  TRect last;
  int draws = 0;
  bool empty = false;
};

TEST_F(CanvasContext, BitmapIsStretchedToTheRoundedDestination) {
  SolidGraphic g;
  // Left 2.5 -> 2, top 3.5 -> 4, width 10.5 -> 10, height 5.5 -> 6.
  ctx_->DrawBitmap(g, {0, 0, 4, 4}, {2.5f, 3.5f, 13.0f, 9.0f}, 0.5f);
  EXPECT_EQ(g.draws, 1);
  EXPECT_EQ(g.last, (TRect{2, 4, 12, 10}));
  g.empty = true;
  ctx_->DrawBitmap(g, {0, 0, 4, 4}, {20, 20, 30, 30}, 1);
  EXPECT_EQ(g.draws, 1);
  Done();
  EXPECT_EQ(At(2, 4), kBlue);
  EXPECT_EQ(At(11, 9), kBlue);
  EXPECT_EQ(At(12, 9), kWhite);
}

TEST_F(CanvasContext, RestoreStateBringsBackTheClipAndKeepsPenBrushAndFont) {
  TVgGraphicsSaveState state;
  ctx_->SaveState(state);
  EXPECT_NE(state.SaveDC(), 0);
  ctx_->SetFillColor(MakeColor(0, 0, 255));
  ctx_->SetFontName("DejaVu Serif");
  ctx_->ClipRect({0, 0, 5, 5});
  ctx_->RestoreState(state);
  EXPECT_EQ(state.SaveDC(), 0);
  EXPECT_EQ(ctx_->GetFillColor(), MakeColor(0, 0, 255));
  EXPECT_EQ(canvas_->Font().Name, "DejaVu Serif");
  ctx_->FillRect(fill_, {10, 10, 20, 20}, gcrmNone);  // the clip went with the restore
  Done();
  EXPECT_EQ(At(12, 12), kBlue);
}

TEST_F(CanvasContext, PathsStrokeAndFillTheirFigures) {
  TVgGraphicsPath path;
  path.AddRectangle({4, 4, 20, 20}, 0, 0);
  ctx_->DrawPath(stroke_, &path, pdmPath);
  Done();
  EXPECT_EQ(At(12, 4), kBlack);
  EXPECT_EQ(At(4, 12), kBlack);
  EXPECT_EQ(At(12, 12), kWhite);

  for (TVgGraphicsPathDrawMode mode : {pdmPath, pdmPolygon, pdmPolyline}) {
    Reset(40, 40);
    TVgGraphicsPath circle;
    circle.AddEllipse({5, 5, 35, 35});
    ctx_->FillPath(fill_, &circle, mode);
    ctx_->FillPath(fill_, nullptr, mode);
    Done();
    EXPECT_EQ(At(20, 20), kRed) << int(mode);
    EXPECT_EQ(At(6, 6), kWhite) << int(mode);
  }
}

// A path fills as one shape with its fill mode: figures inside others and crossings of one figure make holes
// where the mode says so, and the edges stay hard (only the fill colour and the background, no blends).
TEST_F(CanvasContext, PathFillKeepsHolesByTheFillMode) {
  const auto ring = [](bool AInnerReversed) {
    TVgGraphicsPath p;
    p.AddRectangle({4, 4, 36, 36}, 0, 0);
    // The outer square runs clockwise on the screen.
    p.MoveTo({14, 14});
    if (AInnerReversed)
      p.AddPolygon({{14, 26}, {26, 26}, {26, 14}});
    else
      p.AddPolygon({{26, 14}, {26, 26}, {14, 26}});
    p.ClosePath();
    return p;
  };
  const auto letterO = [] {
    TVgGraphicsPath p;
    p.AddEllipse({4, 4, 36, 36});
    p.AddEllipse({12, 12, 28, 28});
    return p;
  };
  const auto star = [] {
    // A pentagram drawn as one self-crossing figure: its pentagon centre is wound twice.
    TVgGraphicsPath p;
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < 5; ++k) {
      const double a = -pi / 2 + k * 4 * pi / 5;
      const TPointF q{static_cast<float>(20 + 17 * std::cos(a)), static_cast<float>(20 + 17 * std::sin(a))};
      k == 0 ? p.MoveTo(q) : p.LineTo(q);
    }
    p.ClosePath();
    return p;
  };
  struct Case {
    const char* Name;
    TVgGraphicsPath Path;
    TVgGraphicsPathFillMode Mode;
    bool CentreFilled;
  };
  const Case cases[] = {
      {"frame, alternate", ring(false), gpfmAlternate, false},
      {"frame, winding, inner the same way", ring(false), gpfmWinding, true},
      {"frame, winding, inner the other way", ring(true), gpfmWinding, false},
      {"O, alternate", letterO(), gpfmAlternate, false},
      {"O, winding", letterO(), gpfmWinding, true},
      {"star, alternate", star(), gpfmAlternate, false},
      {"star, winding", star(), gpfmWinding, true},
  };
  for (const Case& c : cases) {
    Reset(40, 40);
    TVgGraphicsPath path;
    path.Assign(c.Path);
    path.SetFillMode(c.Mode);
    EXPECT_EQ(path.FillMode(), c.Mode) << c.Name;  // Assign carries the mode
    ctx_->FillPath(fill_, &path, pdmPath);
    Done();
    EXPECT_EQ(At(20, 20), c.CentreFilled ? kRed : kWhite) << c.Name;
    EXPECT_EQ(At(1, 1), kWhite) << c.Name;
    EXPECT_EQ(Count(kRed) + Count(kWhite), 40 * 40) << c.Name << ": blended edge pixels";
  }
  // The body of each shape is painted either way: the ring's band and the star's points.
  Reset(40, 40);
  TVgGraphicsPath o = letterO();
  ctx_->FillPath(fill_, &o, pdmPath);
  Done();
  EXPECT_EQ(At(8, 20), kRed);
  EXPECT_EQ(At(20, 7), kRed);
  Reset(40, 40);
  TVgGraphicsPath s = star();
  ctx_->FillPath(fill_, &s, pdmPath);
  Done();
  EXPECT_EQ(At(20, 6), kRed);  // the top point, outside the centre pentagon
}

TEST_F(CanvasContext, ContextReportsNoNativePathAndTheIdentity) {
  EXPECT_EQ(ctx_->CreatePath(), nullptr);
  EXPECT_EQ(ctx_->GetNativeCanvas(), canvas_.get());
  const TRectF r{1.5f, 2.5f, 3, 4};
  EXPECT_EQ(ctx_->SetTextAngle(r, 90), r);
  const TVgGraphicsMatrix m = ctx_->GetMatrix();
  const TVgGraphicsMatrix id = TVgGraphicsMatrix::Identity();
  EXPECT_EQ(std::memcmp(&m, &id, sizeof m), 0);
}

}  // namespace
}  // namespace tidewell

namespace tidewell {
namespace {

class CanvasContextText : public CanvasContext {
 protected:
  // The rows holding text pixels (not white) in the image, first and last; -1 when there are none.
  std::pair<int, int> InkRows() const {
    int first = -1, last = -1;
    for (int y = 0; y < img_.height(); ++y)
      for (int x = 0; x < img_.width(); ++x)
        if (QColor(img_.pixel(x, y)) != kWhite) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    return {first, last};
  }
  std::pair<int, int> InkColumns() const {
    int first = -1, last = -1;
    for (int x = 0; x < img_.width(); ++x)
      for (int y = 0; y < img_.height(); ++y)
        if (QColor(img_.pixel(x, y)) != kWhite) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }
  void Font() {
    TVgGraphicsFont f;
    f.SetName("DejaVu Sans");
    f.SetSize(10);
    f.SetColor(0);
    ctx_->SetFont(f);
  }
};

TEST_F(CanvasContextText, SetFontGivesTheCanvasTheWholeFont) {
  Reset(160, 60);
  TVgGraphicsFont f;
  f.SetName("DejaVu Serif");
  f.SetSize(20);
  f.SetStyle(fsBold | fsUnderline);
  f.SetColor(0xFF0000);  // blue
  ctx_->SetFont(f);
  const CanvasFont& font = canvas_->Font();
  EXPECT_EQ(font.Name, "DejaVu Serif") << "the canvas takes the font's name";
  EXPECT_EQ(font.Size, 20) << "the canvas takes the font's size";
  EXPECT_EQ(font.Style, fsBold | fsUnderline) << "the canvas takes the font's styles";
  EXPECT_EQ(font.Color, static_cast<TColor>(0xFF0000)) << "the canvas takes the font's colour";
  // The text drawn next is in that font: blue, and 20 points tall (the canvas's own font is 8 points).
  ctx_->DrawText("Hg", {0, 0, 160, 60}, false, gtaLeading, gtaLeading, gttNone, 0);
  Done();
  int blue = 0, other = 0;
  for (int y = 0; y < img_.height(); ++y)
    for (int x = 0; x < img_.width(); ++x) {
      const QColor c(img_.pixel(x, y));
      if (c == kWhite) continue;
      (c.blue() > 200 && c.red() < 100 && c.green() < 100 ? blue : other)++;
    }
  EXPECT_GT(blue, 100) << "the text is drawn in the font's colour";
  EXPECT_LT(other, blue) << "the text is drawn in the font's colour (only its antialiased edges differ)";
  const auto rows = InkRows();
  EXPECT_GE(rows.second - rows.first, 20) << "the text is drawn at the font's size";
}

TEST_F(CanvasContextText, WrappedCentredTextOnAShortRectangleKeepsTheTop) {
  const std::string text = "Alpha beta gamma delta";
  Reset(80, 60);
  Font();
  ctx_->DrawText(text, {0, 20, 80, 26}, true, gtaLeading, gtaLeading, gttNone, 0);
  const QImage leading = Done().copy();
  Reset(80, 60);
  Font();
  ctx_->DrawText(text, {0, 20, 80, 26}, true, gtaLeading, gtaCenter, gttNone, 0);
  EXPECT_EQ(Done(), leading);
  const auto rows = InkRows();
  EXPECT_GE(rows.first, 20);
  EXPECT_LE(rows.second, 25);  // clipped to the rectangle
}

TEST_F(CanvasContextText, WrappedTextBreaksAtWordsAndCentresInATallRectangle) {
  Reset(80, 200);
  Font();
  const TRectF calc = ctx_->CalculateText("Alpha beta gamma delta", {0, 0, 60, 200}, true);
  const TRectF one = ctx_->CalculateText("Alpha beta gamma delta", {0, 0, 60, 200}, false);
  EXPECT_GT(calc.Height(), one.Height());  // more than one line
  EXPECT_LE(calc.Width(), 60);
  ctx_->DrawText("Alpha beta gamma delta", {0, 0, 60, 200}, true, gtaCenter, gtaCenter, gttNone, 0);
  Done();
  const auto rows = InkRows();
  const int th = static_cast<int>(calc.Height());
  // The block starts (200 - th) / 2 down; ink starts within the first line.
  EXPECT_GE(rows.first, (200 - th) / 2);
  EXPECT_LT(rows.first, (200 - th) / 2 + th / 2);
  EXPECT_LE(rows.second, (200 - th) / 2 + th);
}

// The canvas cannot put wrapped text at the bottom by itself either: the block's top moves down by as much as
// the rectangle is taller than the block, so its last line ends at the rectangle's bottom.
TEST_F(CanvasContextText, WrappedBottomAlignedTextEndsAtTheBottom) {
  Reset(80, 200);
  Font();
  const std::string text = "Alpha beta gamma delta";
  const int th = static_cast<int>(std::nearbyint(ctx_->CalculateText(text, {0, 0, 60, 200}, true).Height()));
  ASSERT_GT(th, 20);  // more than one line
  ctx_->DrawText(text, {0, 0, 60, 200}, true, gtaLeading, gtaTrailing, gttNone, 0);
  Done();
  const auto rows = InkRows();
  EXPECT_GE(rows.first, 200 - th);
  EXPECT_LT(rows.first, 200 - th + 8);  // the first line's ink starts at its top
  EXPECT_LE(rows.second, 199);
  EXPECT_GT(rows.second, 200 - 8);  // the last line's descenders reach down to the bottom
}

// Turned text goes out through the font's orientation from the point that puts it where the alignments ask:
// a quarter turn clockwise (90, reading downward) from the rectangle's top-right corner with leading
// alignments, extending left of it and down; a quarter turn back (-90, reading upward) from the bottom-left,
// extending right of it and up. The canvas's font keeps its own orientation afterwards.
TEST_F(CanvasContextText, QuarterTurnedTextStartsAtItsCorner) {
  struct Case {
    float angle;
    int edgeX;  // the ink's right edge (reading downward) or left edge (reading upward)
    int edgeY;  // the ink's top (reading downward) or bottom (reading upward)
  } cases[] = {{90, 60, 10}, {-90, 10, 190}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Reset(100, 200);
    Font();
    ctx_->DrawText("Tidewell", {10, 10, 60, 190}, false, gtaLeading, gtaLeading, gttNone, c.angle);
    EXPECT_EQ(canvas_->Font().Orientation, 0);
    Done();
    const auto rows = InkRows();
    const auto columns = InkColumns();
    ASSERT_GE(rows.first, 0);
    const int tall = rows.second - rows.first, wide = columns.second - columns.first;
    EXPECT_GT(tall, 2 * wide);  // the word runs down the image
    // Within the few pixels a glyph's side bearing and edge smoothing take.
    if (c.angle > 0) {
      EXPECT_NEAR(columns.second, c.edgeX - 2, 3);
      EXPECT_NEAR(rows.first, c.edgeY, 3);
    } else {
      EXPECT_NEAR(columns.first, c.edgeX + 2, 3);
      EXPECT_NEAR(rows.second, c.edgeY, 3);
    }
  }
}

TEST_F(CanvasContextText, SingleLineAlignments) {
  struct Case {
    TVgGraphicsTextAlign h, v;
  };
  for (Case c : {Case{gtaLeading, gtaLeading}, Case{gtaTrailing, gtaTrailing}, Case{gtaCenter, gtaCenter}}) {
    Reset(120, 60);
    Font();
    const int tw = canvas_->TextWidth("Wide");
    ctx_->DrawText("Wide", {10, 10, 110, 50}, false, c.h, c.v, gttNone, 0);
    Done();
    const auto cols = InkColumns();
    const auto rows = InkRows();
    if (c.h == gtaLeading) {
      EXPECT_LT(cols.first, 10 + 4);
    }
    if (c.h == gtaTrailing) {
      EXPECT_GT(cols.second, 110 - 5);
      EXPECT_GE(cols.first, 110 - tw - 1);
    }
    if (c.h == gtaCenter) {
      EXPECT_NEAR((cols.first + cols.second) / 2.0, 60, 4);
    }
    if (c.v == gtaLeading) {
      EXPECT_LT(rows.first, 10 + 6);
    }
    if (c.v == gtaTrailing) {
      EXPECT_GT(rows.second, 50 - 6);
    }
    if (c.v == gtaCenter) {
      EXPECT_NEAR((rows.first + rows.second) / 2.0, 30, 5);
    }
  }
}

TEST_F(CanvasContextText, TrimmingCutsWithAnEllipsisThatFits) {
  Reset(200, 40);
  Font();
  ctx_->DrawText("Abcdefghijklmnop qrstuvwxyz", {0, 0, 60, 40}, false, gtaLeading, gtaLeading, gttCharacter, 0);
  Done();
  const auto cols = InkColumns();
  EXPECT_LT(cols.second, 60);
  EXPECT_GT(cols.second, 30);  // characters kept up to the edge, then the dots
}

TEST_F(CanvasContextText, AcceleratorCharactersAreUnderlinedOnlyWhenShown) {
  // "&File" with accelerators shown: the pixels of "File" plus a line under the F; "&&" stands for one "&".
  Reset(120, 40);
  Font();
  ctx_->SetShowAcceleratorChar(true);
  EXPECT_EQ(ctx_->CalculateText("&&a", {0, 0, 100, 30}, false).Width(), canvas_->TextWidth("&a"));
  EXPECT_EQ(ctx_->CalculateText("&File", {0, 0, 100, 30}, false).Width(), canvas_->TextWidth("File"));
  const int fw = canvas_->TextWidth("F");
  ctx_->DrawText("&File", {4, 4, 110, 36}, false, gtaLeading, gtaLeading, gttNone, 0);
  const QImage shown = Done().copy();

  Reset(120, 40);
  Font();
  ctx_->DrawText("File", {4, 4, 110, 36}, false, gtaLeading, gtaLeading, gttNone, 0);
  const QImage plain = Done().copy();
  int extraRow = -1, differing = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
      if (shown.pixel(x, y) != plain.pixel(x, y)) {
        ++differing;
        if (extraRow < 0) extraRow = y;
        EXPECT_EQ(y, extraRow) << "only the underline differs";
        EXPECT_GE(x, 4);
        EXPECT_LT(x, 4 + fw);
      }
  EXPECT_GE(differing, fw - 2);

  // Not shown: the "&" is drawn as written, so the text is wider.
  Reset(120, 40);
  Font();
  const int plainWidth = canvas_->TextWidth("File");
  ctx_->DrawText("&File", {4, 4, 110, 36}, false, gtaLeading, gtaLeading, gttNone, 0);
  Done();
  EXPECT_GT(InkColumns().second, 4 + plainWidth - 1);
}

}  // namespace
}  // namespace tidewell
