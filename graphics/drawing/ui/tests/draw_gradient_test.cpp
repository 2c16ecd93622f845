// The banded gradient painted on a real canvas (an image): band colours, rounded corners, the range limits and
// the canvas left as it was.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "graphics/drawing/vg_values.h"
#include "platform/ui/painter_canvas.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell {
namespace {

QImage Blank(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

TEST(DrawGradient, BandsFromStartTowardsEndColour) {
  test::QtTestApp();
  QImage img = Blank(10, 4);
  {
    QPainterCanvas canvas(&img);
    DrawGradient(canvas, MakeColor(0, 0, 0), MakeColor(255, 0, 0), {0, 0, 10, 4}, 0, 0, true);
  }
  for (int x = 0; x < 10; ++x) {
    // start + round(i * 25.5), halves to even; the end colour itself is never painted.
    const int red = static_cast<int>(std::nearbyint(static_cast<float>(x) * 25.5f));
    for (int y = 0; y < 4; ++y) EXPECT_EQ(QColor(img.pixel(x, y)), QColor(red, 0, 0)) << x << "," << y;
  }
  EXPECT_EQ(qRed(img.pixel(9, 0)), 230);
}

// One colour over a 20 x 20 square with rounding 5: each band near a chosen corner is shortened by
// round(r - sqrt(r^2 - (r - k)^2)), k the band's distance from its edge (N - i at the far edge, so the last band
// is one step in).
TEST(DrawGradient, RoundedCornersLeaveTheCornersAlone) {
  test::QtTestApp();
  struct Edge {
    int x, y;
    bool painted;
  };
  struct Case {
    bool horizontal;
    TVgGraphicsCorners corners;
    std::vector<Edge> edges;
  } cases[] = {
      // Rows: row 0 starts 5 px in on the left, row 1 2 px, row 3 at the edge; the bottom right is rounded, the
      // top right and bottom left square.
      {false,
       static_cast<TVgGraphicsCorners>(CornerBit(gcTopLeft) | CornerBit(gcBottomRight)),
       {{4, 0, false}, {5, 0, true}, {1, 1, false}, {2, 1, true}, {0, 3, true}, {19, 0, true}, {19, 19, false},
        {0, 19, true}, {10, 10, true}}},
      // Columns: a left corner shortens the first columns, a right corner the last ones.
      {true,
       static_cast<TVgGraphicsCorners>(CornerBit(gcTopRight) | CornerBit(gcBottomLeft)),
       {{0, 14, true}, {0, 15, false}, {1, 17, true}, {1, 18, false}, {2, 18, true}, {2, 19, false}, {3, 19, true},
        {19, 1, false}, {19, 2, true}, {18, 0, false}, {18, 1, true}, {17, 0, true}, {0, 0, true}, {19, 19, true}}},
  };
  const QColor blue(0, 0, 255), white(Qt::white);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.horizontal ? "horizontal" : "vertical");
    QImage img = Blank(20, 20);
    {
      QPainterCanvas canvas(&img);
      DrawGradient(canvas, MakeColor(0, 0, 255), MakeColor(0, 0, 255), {0, 0, 20, 20}, 5, c.corners, c.horizontal);
    }
    for (const Edge& e : c.edges)
      EXPECT_EQ(QColor(img.pixel(e.x, e.y)), e.painted ? blue : white) << e.x << "," << e.y;
  }
}

TEST(DrawGradient, EmptyBandAndRangeLimits) {
  test::QtTestApp();
  QImage img = Blank(10, 10);
  QPainterCanvas canvas(&img);
  canvas.SetPen(MakeColor(0, 255, 0));
  canvas.SetBrush(MakeColor(0, 255, 0));
  // A rectangle of width 0: one band of width 0, nothing painted.
  DrawGradient(canvas, 0, 0xFFFFFF, {5, 0, 5, 10}, 0, 0, true);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(QColor(img.pixel(x, 5)), QColor(Qt::white)) << x;
  EXPECT_THROW(DrawGradient(canvas, 0, 0xFFFFFF, {0, 0, 70000, 1}, 0, 0, true), std::range_error);
  // A reversed rectangle: no band, no error.
  DrawGradient(canvas, 0, 0xFFFFFF, {8, 8, 2, 2}, 0, 0, true);
  DrawGradient(canvas, 0, 0xFFFFFF, {2, 8, 8, 2}, 0, 0, false);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(QColor(img.pixel(x, 5)), QColor(Qt::white)) << x;
  // Pen and brush are the caller's again.
  canvas.Rectangle({0, 0, 3, 3});
  EXPECT_EQ(QColor(img.pixel(1, 1)), QColor(0, 255, 0));
}

}  // namespace
}  // namespace tidewell
