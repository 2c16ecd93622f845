// The canvas context against an independent renderer: rsvg-convert draws the same scene written as SVG with
// crisp edges. Away from a one-pixel band along each outline no channel may differ by more than 8; inside the
// banded gradient by no more than one band step.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "graphics/drawing/ui/vg_context_general.h"
#include "graphics/drawing/ui/vg_context_win.h"
#include "graphics/gdiplus/gdiplus_binding.h"
#include "graphics/drawing/ui/vg_graphics.h"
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
  s << "<svg xmlns='http://www.w3.org/2000/svg' width='" << W << "' height='" << H << "' shape-rendering='crispEdges'>"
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

QImage Render(const test::TempDir& dir, const std::string& name, const std::string& svgText) {
  const auto svg = dir.Write(name + ".svg", svgText);
  const auto png = dir / (name + ".png");
  if (std::system(("rsvg-convert -o '" + png.string() + "' '" + svg.string() + "'").c_str()) != 0) return {};
  return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

int ChannelDiff(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Ours against theirs away from a one-pixel band along every outline of the mask (their rendering with the
// gradients in one colour); inside the gradient rectangles a band step is allowed.
void Compare(const QImage& ours, const QImage& theirs, const QImage& mask, const std::vector<QRect>& gradients,
             int bandStep) {
  ASSERT_EQ(theirs.size(), QSize(W, H));
  ASSERT_EQ(mask.size(), QSize(W, H));
  int compared = 0, bad = 0;
  for (int y = 1; y < H - 1; ++y)
    for (int x = 1; x < W - 1; ++x) {
      bool edge = false;
      for (int dy = -1; dy <= 1 && !edge; ++dy)
        for (int dx = -1; dx <= 1 && !edge; ++dx) edge = ChannelDiff(mask.pixel(x + dx, y + dy), mask.pixel(x, y)) > 8;
      if (edge) continue;
      bool inGradient = false;
      for (const QRect& g : gradients) inGradient = inGradient || g.contains(x, y);
      const int limit = inGradient ? std::max(8, bandStep) : 8;
      ++compared;
      const int d = ChannelDiff(ours.pixel(x, y), theirs.pixel(x, y));
      if (d > limit) {
        if (++bad <= 10) ADD_FAILURE() << "pixel " << x << "," << y << " differs by " << d;
      }
    }
  EXPECT_GT(compared, W * H / 2);
  EXPECT_EQ(bad, 0);
}

TEST(CanvasContextAgainstRsvg, SceneAgreesAwayFromTheOutlines) {
  test::QtTestApp();
  if (std::system("rsvg-convert --version >/dev/null 2>&1") != 0) TW_PEER_MISSING() << "rsvg-convert is missing";
  test::TempDir dir;
  const QImage theirs = Render(dir, "scene", SceneSvg(false)), mask = Render(dir, "solid", SceneSvg(true));
  QImage ours(W, H, QImage::Format_RGB32);
  ours.fill(Qt::white);
  {
    QPainterCanvas canvas(&ours);
    TVgGraphicsContextGeneral ctx(nullptr, canvas);
    DrawScene(ctx);
  }
  Compare(ours, theirs, mask, {QRect(80, 40, 40, 20)}, 10);  // one band step of 200 / 20
}

// Outlines with chosen sides and corners, curves and mirrored gradients, drawn through the drawing API. The
// canvas strokes along pixel centres (svg coordinates + 0.5) and fills whole pixels whose centres are inside.
std::string ApiSceneSvg(bool solid) {
  std::ostringstream s;
  s << "<svg xmlns='http://www.w3.org/2000/svg' width='" << W << "' height='" << H << "' shape-rendering='crispEdges'>"
    << "<defs><linearGradient id='a' x1='0' y1='0' x2='1' y2='0'>"
    << "<stop offset='0' stop-color='#000000'/><stop offset='1' stop-color='#c80000'/></linearGradient>"
    << "<linearGradient id='b' x1='0' y1='0' x2='1' y2='0'>"
    << "<stop offset='0' stop-color='#0000c8'/><stop offset='1' stop-color='#000000'/></linearGradient></defs>"
    << "<rect width='100%' height='100%' fill='white'/>"
    // Top and left sides of (4,4)-(30,20).
    << "<path d='M 4 4.5 H 29 M 4.5 4 V 19' stroke='black' fill='none'/>"
    // All corners rounded by 6, filled and outlined.
    << "<rect x='40' y='4' width='36' height='26' rx='6' fill='#0000ff'/>"
    << "<rect x='40.5' y='4.5' width='35' height='25' rx='6' fill='none' stroke='black'/>"
    // Top-left and bottom-right corners rounded by 6 (radius 5 after the walk's shrink), outline only.
    << "<path d='M 80.5 29.5 V 9.5 A 5 5 0 0 1 85.5 4.5 H 119.5 V 25.5 A 5 5 0 0 1 114.5 30.5 M 114.5 29.5 H 80.5'"
    << " fill='none' stroke='black'/>"
    // Ellipse outline in (4,36)-(36,60).
    << "<ellipse cx='20' cy='48' rx='15.5' ry='11.5' fill='none' stroke='black'/>"
    // Open polyline.
    << "<polyline points='44.5,38.5 60.5,58.5 76.5,38.5' fill='none' stroke='black'/>"
    // The lower half of a circle around (100,48), radius 14.
    << "<path d='M 113.5 48 A 13.5 13.5 0 0 1 86.5 48' fill='none' stroke='black'/>"
    // A curved figure, filled and outlined.
    << "<path d='M 4 70 C 20 62 40 92 56 70 L 56 96 L 4 96 Z' fill='#00a000'/>"
    << "<path d='M 4.5 70.5 C 20.5 62.5 40.5 92.5 56.5 70.5 L 56.5 96.5 L 4.5 96.5 Z' fill='none' stroke='black'/>"
    // Horizontal gradient with its mirrored half: (64,74)-(94,96) and (94,74)-(124,96).
    << "<rect x='64' y='74' width='30' height='22' fill='" << (solid ? "#c80000" : "url(#a)") << "'/>"
    << "<rect x='94' y='74' width='30' height='22' fill='" << (solid ? "#0000c8" : "url(#b)") << "'/>"
    << "</svg>";
  return s.str();
}

void DrawApiScene(TVgGraphics& g) {
  g.SetStrokeColor(0);
  g.SetFillColor(clNone);
  g.DrawRectangle(TRectF{4, 4, 30, 20}, SideBit(gsTop) | SideBit(gsLeft));
  g.SetFillColor(MakeColor(0, 0, 255));
  g.DrawRoundRectangle(TRectF{40, 4, 76, 30}, 6, 0x0F);
  g.SetFillColor(clNone);
  g.DrawRoundRectangle(TRectF{80, 4, 120, 30}, 6, CornerBit(gcTopLeft) | CornerBit(gcBottomRight));
  g.DrawEllipse(TRectF{4, 36, 36, 60});
  g.DrawPolyline({{44, 38}, {60, 58}, {76, 38}});
  g.DrawArc(TPointF{100, 48}, TPointF{14, 14}, 0, 180);
  TVgGraphicsPath curve;
  curve.MoveTo({4, 70});
  curve.CurveTo({20, 62}, {40, 92}, {56, 70});
  curve.LineTo({56, 96});
  curve.LineTo({4, 96});
  curve.ClosePath();
  g.SetFillColor(MakeColor(0, 160, 0));
  g.DrawPath(curve, pdmPath);
  TVgGraphicsFill grad(gfkGradient, MakeColor(0, 0, 0), MakeColor(200, 0, 0), MakeColor(0, 0, 200), MakeColor(0, 0, 0));
  grad.SetOrientation(gfoHorizontal);
  g.SetFill(grad);
  g.SetStrokeKind(gskNone);
  g.DrawRectangle(TRectF{64, 74, 124, 96});
}

TEST(CanvasContextAgainstRsvg, ApiSceneWithCornersCurvesAndMirroredGradientsAgrees) {
  test::QtTestApp();
  if (std::system("rsvg-convert --version >/dev/null 2>&1") != 0) TW_PEER_MISSING() << "rsvg-convert is missing";
  test::TempDir dir;
  const QImage theirs = Render(dir, "api", ApiSceneSvg(false)), mask = Render(dir, "apisolid", ApiSceneSvg(true));
  QImage ours(W, H, QImage::Format_RGB32);
  ours.fill(Qt::white);
  {
    QPainterCanvas canvas(&ours);
    TVgGraphics g(canvas);
    DrawApiScene(g);
  }
  Compare(ours, theirs, mask, {QRect(64, 74, 60, 22)}, 7);  // one band step of 200 / 30
}

// The native context draws anti-aliased with pixel centres on whole coordinates: rsvg-convert draws the same
// shapes anti-aliased, shifted by half a pixel. Outlines follow the native rules (the rectangle and ellipse
// outlines one pixel in, the gradient rectangle one pixel out).
std::string NativeSceneSvg() {
  std::ostringstream s;
  s << "<svg xmlns='http://www.w3.org/2000/svg' width='" << W << "' height='" << H << "'>"
    << "<defs><linearGradient id='g' gradientUnits='userSpaceOnUse' x1='0' y1='39' x2='0' y2='61'>"
    << "<stop offset='0' stop-color='#000000'/><stop offset='1' stop-color='#c80000'/></linearGradient></defs>"
    << "<rect width='100%' height='100%' fill='white'/>"
    << "<g transform='translate(0.5 0.5)' stroke-linejoin='miter' stroke-miterlimit='4' stroke-linecap='butt'>"
    << "<rect x='4' y='4' width='26' height='16' fill='#ff0000'/>"
    << "<ellipse cx='58' cy='17' rx='18' ry='13' fill='#0000ff'/>"
    << "<rect x='80' y='4' width='40' height='26' rx='6' fill='#ffc800'/>"
    << "<rect x='80' y='4' width='39' height='25' rx='6' fill='none' stroke='black'/>"
    << "<polygon points='4,48 36,48 4,96' fill='#00a000'/>"
    << "<ellipse cx='19.5' cy='47.5' rx='15.5' ry='11.5' fill='none' stroke='black'/>"
    << "<polyline points='44,38 60,58 76,38' fill='none' stroke='black'/>"
    << "<path d='M 114 48 A 14 14 0 0 1 86 48' fill='none' stroke='black'/>"
    << "<path d='M 40 70 C 56 62 76 92 92 70 L 92 96 L 40 96 Z' fill='#00a000' stroke='black'/>"
    << "<rect x='80' y='40' width='40' height='20' fill='url(#g)'/>"
    << "</g></svg>";
  return s.str();
}

void DrawNativeScene(TVgGraphics& g) {
  g.Context().SetAntiAliasing(true);
  g.SetStrokeKind(gskNone);
  g.SetFillColor(MakeColor(255, 0, 0));
  g.DrawRectangle(TRectF{4, 4, 30, 20});
  g.SetFillColor(MakeColor(0, 0, 255));
  g.DrawEllipse(TRectF{40, 4, 76, 30});
  g.SetStrokeKind(gskSolid);
  g.SetStrokeColor(0);
  g.SetFillColor(MakeColor(255, 200, 0));
  g.DrawRoundRectangle(TRectF{80, 4, 120, 30}, 6, 0x0F);
  g.SetStrokeKind(gskNone);
  g.SetFillColor(MakeColor(0, 160, 0));
  g.DrawPolygon({{4, 48}, {36, 48}, {4, 96}});
  g.SetStrokeKind(gskSolid);
  g.SetFillColor(clNone);
  g.DrawEllipse(TRectF{4, 36, 36, 60});
  g.DrawPolyline({{44, 38}, {60, 58}, {76, 38}});
  g.DrawArc(TPointF{100, 48}, TPointF{14, 14}, 0, 180);
  TVgGraphicsPath curve;
  curve.MoveTo({40, 70});
  curve.CurveTo({56, 62}, {76, 92}, {92, 70});
  curve.LineTo({92, 96});
  curve.LineTo({40, 96});
  curve.ClosePath();
  g.SetFillColor(MakeColor(0, 160, 0));
  g.DrawPath(curve, pdmPath);
  TVgGraphicsFill grad(gfkGradient, MakeColor(0, 0, 0), MakeColor(200, 0, 0));
  grad.SetOrientation(gfoVertical);
  g.SetFill(grad);
  g.SetStrokeKind(gskNone);
  g.DrawRectangle(TRectF{80, 40, 120, 60});
}

TEST(NativeContextAgainstRsvg, AntiAliasedSceneAgrees) {
  test::QtTestApp();
  if (std::system("rsvg-convert --version >/dev/null 2>&1") != 0) TW_PEER_MISSING() << "rsvg-convert is missing";
  gdiplus::InitGdiplusBinding(true);
  test::TempDir dir;
  const QImage theirs = Render(dir, "native", NativeSceneSvg());
  ASSERT_EQ(theirs.size(), QSize(W, H));
  QImage ours(W, H, QImage::Format_RGB32);
  ours.fill(Qt::white);
  {
    QPainterCanvas canvas(&ours);
    TVgGraphics g(canvas, true);
    ASSERT_NE(dynamic_cast<TVgGraphicsContextWin*>(&g.Context()), nullptr);
    DrawNativeScene(g);
  }
  int far = 0;
  double sum = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y);
      far += ChannelDiff(a, b) > 32;
      sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    }
  const double mean = sum / (3.0 * W * H);
  EXPECT_LE(far, W * H / 100) << "pixels differing by more than 32";
  EXPECT_LE(mean, 2.0);
  gdiplus::DoneGdiplusBinding(true);
}

// A crowded scene of the kinds of shape an instrument face is made of, overlapping: rounded rectangles,
// ellipses, hexagons and closed S-curves, each filled and outlined in one pixel of black, fills in many colours
// and some half transparent (one colour in two opacities in a row). The native context reuses its brush and
// its converted path between calls where nothing changed; a stale one shows here as a wrong shape or colour.
struct CrowdShape {
  int kind;
  float l, t, w, h;
  TColor color;
  float opacity;
};

std::vector<CrowdShape> Crowd() {
  std::vector<CrowdShape> shapes;
  unsigned seed = 51;
  const auto next = [&seed](unsigned range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  for (int i = 0; i < 60; ++i) {
    CrowdShape s{i % 4, float(next(260)), float(next(190)), float(20 + next(50)), float(14 + next(36)), 0, 1};
    s.color = MakeColor(uint8_t(next(256)), uint8_t(next(256)), uint8_t(next(256)));
    if (i % 7 == 3) s.opacity = 0.5f;
    shapes.push_back(s);
    if (i % 9 == 4) {  // the same colour again, now half transparent: the brush must follow the opacity
      CrowdShape again = s;
      again.l += 9;
      again.t += 7;
      again.opacity = 0.5f;
      shapes.push_back(again);
    }
  }
  return shapes;
}

std::vector<TPointF> Hexagon(const CrowdShape& s) {
  std::vector<TPointF> points;
  for (int k = 0; k < 6; ++k) {
    const double a = k * M_PI / 3;
    points.push_back({float(std::lround(4 * (s.l + s.w / 2 + s.w / 2 * std::cos(a)))) / 4,
                      float(std::lround(4 * (s.t + s.h / 2 + s.h / 2 * std::sin(a)))) / 4});
  }
  return points;
}

TVgGraphicsPath SCurve(const CrowdShape& s) {
  TVgGraphicsPath p;
  p.MoveTo({s.l, s.t + s.h});
  p.CurveTo({s.l + s.w / 3, s.t - s.h / 2}, {s.l + 2 * s.w / 3, s.t + s.h * 1.5f}, {s.l + s.w, s.t});
  p.CurveTo({s.l + s.w, s.t + s.h / 2}, {s.l + s.w / 2, s.t + s.h}, {s.l + s.w / 3, s.t + s.h});
  p.ClosePath();
  return p;
}

std::string CrowdSvg(int AWidth, int AHeight) {
  std::ostringstream s;
  s << "<svg xmlns='http://www.w3.org/2000/svg' width='" << AWidth << "' height='" << AHeight << "'>"
    << "<rect width='100%' height='100%' fill='white'/>"
    << "<g transform='translate(0.5 0.5)' stroke-linejoin='miter' stroke-miterlimit='4' stroke-linecap='butt'>";
  for (const CrowdShape& c : Crowd()) {
    char fill[64];
    std::snprintf(fill, sizeof fill, "fill='#%02x%02x%02x' fill-opacity='%g'", GetRValue(c.color),
                  GetGValue(c.color), GetBValue(c.color), c.opacity);
    const std::string stroke = "fill='none' stroke='black'";
    switch (c.kind) {
      case 0:
        s << "<rect x='" << c.l << "' y='" << c.t << "' width='" << c.w << "' height='" << c.h << "' rx='6' " << fill
          << "/><rect x='" << c.l << "' y='" << c.t << "' width='" << c.w - 1 << "' height='" << c.h - 1
          << "' rx='6' " << stroke << "/>";
        break;
      case 1:
        s << "<ellipse cx='" << c.l + c.w / 2 << "' cy='" << c.t + c.h / 2 << "' rx='" << c.w / 2 << "' ry='"
          << c.h / 2 << "' " << fill << "/><ellipse cx='" << c.l + (c.w - 1) / 2 << "' cy='" << c.t + (c.h - 1) / 2
          << "' rx='" << (c.w - 1) / 2 << "' ry='" << (c.h - 1) / 2 << "' " << stroke << "/>";
        break;
      case 2: {
        std::ostringstream points;
        for (const TPointF& p : Hexagon(c)) points << p.X << ',' << p.Y << ' ';
        s << "<polygon points='" << points.str() << "' " << fill << " stroke='black'/>";
        break;
      }
      default: {
        const TVgGraphicsPath curve = SCurve(c);
        const auto& d = curve.PathData();
        s << "<path d='M " << d[0].Point.X << ' ' << d[0].Point.Y;
        for (size_t i = 1; i + 2 < d.size(); i += 3)
          s << " C " << d[i].Point.X << ' ' << d[i].Point.Y << ' ' << d[i + 1].Point.X << ' ' << d[i + 1].Point.Y
            << ' ' << d[i + 2].Point.X << ' ' << d[i + 2].Point.Y;
        s << " Z' " << fill << " stroke='black'/>";
      }
    }
  }
  s << "</g></svg>";
  return s.str();
}

TEST(NativeContextAgainstRsvg, CrowdedSceneOfOutlinedShapesAgrees) {
  test::QtTestApp();
  if (std::system("rsvg-convert --version >/dev/null 2>&1") != 0) TW_PEER_MISSING() << "rsvg-convert is missing";
  gdiplus::InitGdiplusBinding(true);
  constexpr int CW = 320, CH = 240;
  test::TempDir dir;
  const QImage theirs = Render(dir, "crowd", CrowdSvg(CW, CH));
  ASSERT_EQ(theirs.size(), QSize(CW, CH));
  QImage ours(CW, CH, QImage::Format_RGB32);
  ours.fill(Qt::white);
  {
    QPainterCanvas canvas(&ours);
    TVgGraphics g(canvas, true);
    ASSERT_NE(dynamic_cast<TVgGraphicsContextWin*>(&g.Context()), nullptr);
    g.Context().SetAntiAliasing(true);
    g.SetStrokeColor(0);
    TVgGraphicsPath path;  // one path object refilled for every curve, as a caller reusing its buffer does
    for (const CrowdShape& c : Crowd()) {
      g.SetFillColor(c.color);
      g.Fill().SetOpacity(c.opacity);
      const TRectF box{c.l, c.t, c.l + c.w, c.t + c.h};
      switch (c.kind) {
        case 0:
          g.DrawRoundRectangle(box, 6, 0x0F);
          break;
        case 1:
          g.DrawEllipse(box);
          break;
        case 2:
          g.DrawPolygon(Hexagon(c));
          break;
        default:
          path.Clear();
          path.AddPath(SCurve(c));
          g.DrawPath(path, pdmPath);
      }
    }
  }
  int far = 0;
  double sum = 0;
  for (int y = 0; y < CH; ++y)
    for (int x = 0; x < CW; ++x) {
      const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y);
      far += ChannelDiff(a, b) > 32;
      sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    }
  const double mean = sum / (3.0 * CW * CH);
  if (const char* keep = std::getenv("TW_KEEP_CROWD")) {
    ours.save(QString(keep) + "/ours.png");
    theirs.save(QString(keep) + "/theirs.png");
  }
  std::printf("crowded scene: %.3f %% of pixels more than 32 apart, mean difference %.3f\n", 100.0 * far / (CW * CH),
              mean);
  EXPECT_LE(far, CW * CH / 100) << "pixels differing by more than 32";
  EXPECT_LE(mean, 2.0);
  gdiplus::DoneGdiplusBinding(true);
}

}  // namespace
}  // namespace tidewell
