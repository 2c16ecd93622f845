// The canvas context against an independent renderer: rsvg-convert draws the same scene written as SVG with
// crisp edges. Away from a one-pixel band along each outline no channel may differ by more than 8; inside the
// banded gradient by no more than one band step.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <sstream>

#include "graphics/drawing/ui/vg_context_general.h"
#include "platform/ui/painter_canvas.h"
#include "testsupport/peer_skip.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

constexpr int W = 128, H = 100;

// The scene as SVG; `solid` paints the gradient in one colour (the outline mask must not see the bands).
std::string SceneSvg(bool solid) {
  std::ostringstream s;
  s << "<svg xmlns='http://www.w3.org/2000/svg' width='" << W << "' height='" << H
    << "' shape-rendering='crispEdges'>"
    << "<defs><linearGradient id='g' x1='0' y1='0' x2='0' y2='1'>"
    << "<stop offset='0' stop-color='#000000'/><stop offset='1' stop-color='#c80000'/></linearGradient></defs>"
    << "<rect width='100%' height='100%' fill='white'/>"
    // Solid rectangle (4,4)-(30,20): with the pen cleared one pixel less at the right and bottom.
    << "<rect x='4' y='4' width='25' height='15' fill='#ff0000'/>"
    // Rectangle outline (4,24)-(30,40), all four sides, on the pixel centres.
    << "<rect x='4.5' y='24.5' width='25' height='15' fill='none' stroke='black' stroke-width='1'/>"
    // Filled ellipse in (40,4)-(76,30).
    << "<ellipse cx='57.5' cy='16.5' rx='17.5' ry='12.5' fill='#0000ff'/>"
    // Filled polygon.
    << "<polygon points='4,48 36,48 4,96' fill='#00a000'/>"
    // The chord of the lower half of a circle around (58,50), radius 14.
    << "<path d='M 71 50 A 13.5 13.5 0 0 1 44 50 Z' fill='#ff00ff'/>"
    // Vertical banded gradient (80,40)-(120,60) from black to #c80000.
    << "<rect x='80' y='40' width='40' height='20' fill='" << (solid ? "#c80000" : "url(#g)") << "'/>"
    << "</svg>";
  return s.str();
}

void DrawScene(TVgGraphicsContextGeneral& ctx) {
  TVgGraphicsStroke stroke(gskSolid, 0);
  ctx.SetStroke(stroke);
  TVgGraphicsFill red(gfkSolid, MakeColor(255, 0, 0));
  ctx.SetFill(red);
  ctx.FillRect(red, {4, 4, 30, 20}, gcrmNone);
  ctx.DrawRect(stroke, {4, 24, 30, 40}, 0x0F, gcrmNone);
  TVgGraphicsFill blue(gfkSolid, MakeColor(0, 0, 255));
  ctx.SetFill(blue);
  ctx.FillEllipse(blue, {40, 4, 76, 30}, gcrmNone);
  TVgGraphicsFill green(gfkSolid, MakeColor(0, 160, 0));
  ctx.SetFill(green);
  ctx.FillPolygon(green, {{4, 48}, {36, 48}, {4, 96}});
  TVgGraphicsFill magenta(gfkSolid, MakeColor(255, 0, 255));
  ctx.SetFill(magenta);
  ctx.FillArc(magenta, {58, 50}, {14, 14}, 0, 180);
  TVgGraphicsFill grad(gfkGradient, MakeColor(0, 0, 0), MakeColor(200, 0, 0));
  grad.SetOrientation(gfoVertical);
  ctx.FillRect(grad, {80, 40, 120, 60}, gcrmNone);
}

QImage Render(const test::TempDir& dir, bool solid) {
  const auto svg = dir.Write(solid ? "solid.svg" : "scene.svg", SceneSvg(solid));
  const auto png = dir / (solid ? "solid.png" : "scene.png");
  if (std::system(("rsvg-convert -o '" + png.string() + "' '" + svg.string() + "'").c_str()) != 0) return {};
  return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

int ChannelDiff(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

TEST(CanvasContextAgainstRsvg, SceneAgreesAwayFromTheOutlines) {
  test::QtTestApp();
  if (std::system("rsvg-convert --version >/dev/null 2>&1") != 0) TW_PEER_MISSING() << "rsvg-convert is missing";
  test::TempDir dir;
  const QImage theirs = Render(dir, false), mask = Render(dir, true);
  ASSERT_EQ(theirs.size(), QSize(W, H));
  ASSERT_EQ(mask.size(), QSize(W, H));

  QImage ours(W, H, QImage::Format_RGB32);
  ours.fill(Qt::white);
  {
    QPainterCanvas canvas(&ours);
    TVgGraphicsContextGeneral ctx(nullptr, canvas);
    DrawScene(ctx);
  }
  int compared = 0, bad = 0;
  for (int y = 1; y < H - 1; ++y)
    for (int x = 1; x < W - 1; ++x) {
      // Near an outline (in the solid rendering) the two may differ by a pixel.
      bool edge = false;
      for (int dy = -1; dy <= 1 && !edge; ++dy)
        for (int dx = -1; dx <= 1 && !edge; ++dx) edge = ChannelDiff(mask.pixel(x + dx, y + dy), mask.pixel(x, y)) > 8;
      if (edge) continue;
      const bool inGradient = x >= 80 && x < 120 && y >= 40 && y < 60;
      const int limit = inGradient ? 10 : 8;  // one band step of 200 / 20
      ++compared;
      const int d = ChannelDiff(ours.pixel(x, y), theirs.pixel(x, y));
      if (d > limit) {
        if (++bad <= 10) ADD_FAILURE() << "pixel " << x << "," << y << " differs by " << d;
      }
    }
  EXPECT_GT(compared, W * H / 2);
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace tidewell
