// Thin anti-aliased outlines: a pen of at most one device pixel is filled along its exact outline, in the plain
// cases by the layer's own coverage pass straight into the image. Each case is drawn through the layer and, as
// the reference, by Qt filling the same outline (QPainterPathStroker, curves cut finely) on an image of the
// same format; the two must agree within a few levels, apart from where curves are cut into pieces and a
// clipped miter is cut across a cusp. A shape reaching off the image is left to Qt's stroker.

#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "graphics/gdiplus/tests/gp_fixture.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell::static_gdiplus::test {
namespace {

using tidewell::gdiplus::GpGraphics;
using tidewell::gdiplus::GpPath;
using tidewell::gdiplus::GpPen;

constexpr int W = 120, H = 90;
// Half-transparent white where the image has alpha: blending must treat straight and premultiplied pixels apart.
const QColor kBackground(255, 255, 255, 128);

struct Case {
  std::string name;
  ARGB color;
  LineJoin join;
  std::function<void(GpPath*)> build;
  // The same world transform for the layer's graphics or for the reference's painter (whichever is given).
  std::function<void(GpGraphics*, QPainter*)> transform;
  bool cusp = false;
  // Not for the coverage pass (part of it lies off the image): Qt strokes it, exactly as it strokes the pen.
  bool qtStrokes = false;
};

std::vector<Case> Cases() {
  const auto none = [](GpGraphics*, QPainter*) {};
  return {
      {"lines at many angles", 0xFF000000, LineJoinMiterClipped,
       [](GpPath* p) {
         for (int k = 0; k < 12; ++k) {
           const double a = k * M_PI / 12;
           GdipStartPathFigure(p);
           GdipAddPathLine(p, 60, 45, Single(60 + 40 * std::cos(a)), Single(45 + 40 * std::sin(a)));
         }
       },
       none},
      {"sharp corners and a cusp past the miter limit", 0xFF000000, LineJoinMiter,
       [](GpPath* p) {
         const TGPPointF zigzag[] = {{10, 80}, {30, 20}, {50, 80}, {58, 10}, {66, 80}, {110, 78}, {12, 76}};
         GdipAddPathLine2(p, zigzag, 7);
       },
       none, true},
      {"closed polygon, bevelled", 0xFF203040, LineJoinBevel,
       [](GpPath* p) {
         const TGPPointF hexagon[] = {{20, 45}, {40, 10}, {80, 10}, {100, 45}, {80, 80}, {40, 80}};
         GdipAddPathPolygon(p, hexagon, 6);
       },
       none},
      {"ellipse and S-curve, half transparent", 0x80C00000, LineJoinMiter,
       [](GpPath* p) {
         GdipAddPathEllipse(p, 8.3f, 6.7f, 60, 40);
         GdipStartPathFigure(p);
         GdipAddPathBezier(p, 40, 85, 60, 20, 90, 110, 112, 30);
         GdipAddPathBezier(p, 112, 30, 112, 60, 90, 85, 60, 85);
         GdipClosePathFigure(p);
       },
       none},
      {"rotated and scaled world", 0xFF000080, LineJoinMiterClipped,
       [](GpPath* p) {
         GdipAddPathEllipse(p, -20, -12, 40, 24);
         GdipAddPathRectangle(p, -30, -18, 60, 36);
       },
       [](GpGraphics* g, QPainter* q) {
         if (g != nullptr) {
           GdipTranslateWorldTransform(g, 60, 45, MatrixOrderPrepend);
           GdipRotateWorldTransform(g, 25, MatrixOrderPrepend);
           GdipScaleWorldTransform(g, 1.2f, 1.2f, MatrixOrderPrepend);
         } else {
           q->translate(60, 45);
           q->rotate(25);
           q->scale(1.2, 1.2);
         }
       }},
      {"partly off the image", 0xFF000000, LineJoinMiterClipped,
       [](GpPath* p) { GdipAddPathEllipse(p, -30, 50, 80, 70); }, none, false, true},
  };
}

int Apart(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                   std::abs(qAlpha(a) - qAlpha(b))});
}

class ThinStroke : public GpTest {
 protected:
  // The case drawn through the layer with a one-unit pen, anti-aliased, on a white image of `format`.
  QImage Ours(const Case& c, QImage::Format format, int w = W, int h = H) {
    QImage image(w, h, format);
    image.fill(kBackground);
    QPainterCanvas canvas(&image);
    GpGraphics* g = nullptr;
    EXPECT_EQ(GdipCreateFromHDC(&canvas, &g), Ok);
    GdipSetSmoothingMode(g, SmoothingMode::AntiAlias);
    c.transform(g, nullptr);
    GpPen* pen = nullptr;
    GdipCreatePen1(c.color, 1, UnitWorld, &pen);
    GdipSetPenLineJoin(pen, c.join);
    GdipSetPenMiterLimit(pen, 4);
    GpPath* path = nullptr;
    GdipCreatePath(FillModeAlternate, &path);
    c.build(path);
    EXPECT_EQ(GdipDrawPath(g, pen, path), Ok);
    GdipDeletePath(path);
    GdipDeletePen(pen);
    GdipDeleteGraphics(g);
    return image;
  }

  // Qt filling the outline of the same pen (just over a pixel wide) along the same path.
  QImage Reference(const Case& c, QImage::Format format, int w = W, int h = H) {
    GpPath* path = nullptr;
    GdipCreatePath(FillModeAlternate, &path);
    c.build(path);
    const QPainterPath qpath = path->ToQt();
    GdipDeletePath(path);
    QImage image(w, h, format);
    image.fill(kBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0.5, 0.5);  // pixel centres on integers
    c.transform(nullptr, &painter);
    QPen pen(ToQColor(c.color), 1.0001);
    pen.setCapStyle(Qt::FlatCap);
    // A miter past the limit: cut off (Qt's MiterJoin, its limit in whole widths) or bevelled (SvgMiterJoin).
    pen.setJoinStyle(c.join == LineJoinBevel ? Qt::BevelJoin : c.join == LineJoinMiter ? Qt::MiterJoin : Qt::SvgMiterJoin);
    pen.setMiterLimit(c.join == LineJoinMiter ? 2 : 4);
    if (c.qtStrokes) {
      painter.strokePath(qpath, pen);
      return image;
    }
    QPainterPathStroker stroker(pen);
    stroker.setCurveThreshold(0.01);
    painter.fillPath(stroker.createStroke(qpath), pen.brush());
    return image;
  }
};

TEST_F(ThinStroke, AgreesWithQtFillingTheOutlineOnEveryImageFormat) {
  for (const QImage::Format format :
       {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32}) {
    const std::vector<Case> cases = Cases();
    for (std::size_t index = 0; index < cases.size(); ++index) {
      const Case& c = cases[index];
      SCOPED_TRACE(c.name + ", format " + std::to_string(int(format)));
      // Compared premultiplied: how much light each pixel gives, whatever the image keeps.
      const QImage ours = Ours(c, format).convertToFormat(QImage::Format_ARGB32_Premultiplied);
      const QImage theirs = Reference(c, format).convertToFormat(QImage::Format_ARGB32_Premultiplied);
      const QRgb background = theirs.pixel(W - 1, 0);  // no case reaches that corner
      int inked = 0, off = 0, worst = 0;
      double sum = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y);
          const int d = Apart(a, b);
          inked += Apart(b, background) > 5;
          off += d > 8;
          worst = std::max(worst, d);
          sum += d;
        }
      ASSERT_GT(inked, 100) << "the reference drew nothing";
      if (const char* keep = std::getenv("TW_KEEP_PICTURES")) {
        ours.save(QString("%1/thin_%2_%3_ours.png").arg(keep).arg(index).arg(int(format)));
        theirs.save(QString("%1/thin_%2_%3_qt.png").arg(keep).arg(index).arg(int(format)));
      }
      // Curves are cut into pieces a little differently (up to about 16 levels along them); a miter clipped at
      // the limit is cut differently at a cusp (a pixel or two there).
      if (c.qtStrokes) {
        EXPECT_EQ(worst, 0);
        continue;
      }
      EXPECT_LE(off, inked / 8) << "pixels more than 8 levels apart";
      if (!c.cusp) {
        EXPECT_LE(worst, 24);
      }
      EXPECT_LE(sum / inked, 4.0) << "mean difference over the inked pixels";
    }
  }
}

// An outline around most of a big image: its box holds too many pixels for the coverage pass, Qt strokes it.
TEST_F(ThinStroke, AHugeOutlineIsLeftToQt) {
  const Case big{"huge ellipse", 0xFF000000, LineJoinMiterClipped,
                 [](GpPath* p) { GdipAddPathEllipse(p, 10, 10, 1580, 1380); }, [](GpGraphics*, QPainter*) {}, false,
                 true};
  const QImage ours = Ours(big, QImage::Format_RGB32, 1600, 1400);
  const QImage theirs = Reference(big, QImage::Format_RGB32, 1600, 1400);
  EXPECT_EQ(ours, theirs);
  EXPECT_NE(ours.pixel(800, 10), ours.pixel(800, 700));  // the outline is there
}

}  // namespace
}  // namespace tidewell::static_gdiplus::test
