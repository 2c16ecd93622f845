// Scenes drawn through the static set against the same scenes as SVG, rendered by rsvg-convert.

#include <QImage>
#include <QProcess>
#include <cmath>
#include <fstream>
#include <numbers>

#include "graphics/gdiplus/tests/gp_fixture.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

namespace tidewell::static_gdiplus::test {
namespace {

// Every scene exists twice, as an SVG body and as a function of drawing calls, and the two
// pictures are compared pixel by pixel. Scenes() lists the pairs; the test wraps each body in a kW
// x kH document, lets rsvg-convert turn it into a PNG, runs the function on a canvas of the same
// size and limits both the share of far-off pixels and the mean difference. Both halves of a scene
// describe the same geometry in the same coordinates and have to be changed together.
constexpr int kW = 200, kH = 150;

struct Scene {
  // Also the base name of the scene's SVG and PNG files, so it has to be unique and usable as a
  // file name.
  const char* name;
  // Each body becomes a document of its own, so gradient and clip ids need to be unique only
  // within one scene.
  std::string svg;  // the body, in a kW x kH document on white
  std::function<void(TGPGraphics&)> draw;
};

// The point where the ray at `deg` (clockwise on screen) meets the ellipse in (x, y, w, h).
std::string RayPoint(double x, double y, double w, double h, double deg) {
  const double a = w / 2, b = h / 2, t = deg * std::numbers::pi / 180;
  // This is the ellipse's radius along the ray, not the point at parameter t. For the box (20, 25,
  // 160, 100) at 30 degrees, r = 4000 / hypot(43.3, 40) = 67.9 and the point is (158.8, 108.9);
  // the parameter would give (169.3, 100).
  const double r = a * b / std::hypot(b * std::cos(t), a * std::sin(t));
  return std::to_string(x + a + r * std::cos(t)) + "," + std::to_string(y + b + r * std::sin(t));
}

std::vector<Scene> Scenes() {
  std::vector<Scene> s;
  s.push_back({"rounded_rectangle",
               R"svg(<path d="M 40,20 L 160,20 A 20,20 0 0 1 180,40 L 180,110 A 20,20 0 0 1 160,130 L 40,130 )svg"
               R"svg(A 20,20 0 0 1 20,110 L 20,40 A 20,20 0 0 1 40,20 Z" fill="#3366cc" stroke="#000000" stroke-width="3"/>)svg",
               [](TGPGraphics& g) {
                 TGPGraphicsPath p;
                 // The corner boxes are 40 wide for a radius of 20. The arcs follow each other
                 // clockwise, so the path joins them with the top, right and bottom sides by
                 // itself.
                 p.AddArc(20.0f, 20.0f, 40.0f, 40.0f, 180.0f, 90.0f);
                 p.AddArc(140.0f, 20.0f, 40.0f, 40.0f, 270.0f, 90.0f);
                 p.AddArc(140.0f, 90.0f, 40.0f, 40.0f, 0.0f, 90.0f);
                 p.AddArc(20.0f, 90.0f, 40.0f, 40.0f, 90.0f, 90.0f);
                 // Closing draws the left side from (20, 110) up to (20, 40); without it the
                 // stroke would be missing there.
                 p.CloseFigure();
                 TGPSolidBrush fill(0xFF3366CC);
                 TGPPen pen(0xFF000000, 3);
                 // The fill comes first, as in SVG, because the inner half of the stroke lies over
                 // it.
                 g.FillPath(&fill, &p);
                 g.DrawPath(&pen, &p);
               }});
  s.push_back({"ellipse",
               R"svg(<ellipse cx="100" cy="75" rx="80" ry="50" fill="#cc3333" stroke="#003300" stroke-width="4"/>)svg",
               [](TGPGraphics& g) {
                 TGPSolidBrush fill(0xFFCC3333);
                 TGPPen pen(0xFF003300, 4);
                 g.FillEllipse(&fill, 20.0f, 25.0f, 160.0f, 100.0f);
                 g.DrawEllipse(&pen, 20.0f, 25.0f, 160.0f, 100.0f);
               }});
  s.push_back({"pie",
               "<path d=\"M 100,75 L " + RayPoint(20, 25, 160, 100, 30) + " A 80,50 0 0 1 " +
                   RayPoint(20, 25, 160, 100, 150) + " Z\" fill=\"#33aa33\" stroke=\"#000000\" stroke-width=\"2\"/>",
               [](TGPGraphics& g) {
                 TGPGraphicsPath p;
                 // Start 30 and sweep 120 end at 150 degrees, the second point in the SVG arc. The
                 // sweep is below 180, so the SVG's large-arc flag is 0.
                 p.AddPie(20, 25, 160, 100, 30, 120);
                 TGPSolidBrush fill(0xFF33AA33);
                 TGPPen pen(0xFF000000, 2);
                 g.FillPath(&fill, &p);
                 g.DrawPath(&pen, &p);
               }});
  s.push_back({"arc_and_bezier",
               "<path d=\"M " + RayPoint(20, 20, 160, 110, -60) + " A 80,55 0 1 1 " +
                   RayPoint(20, 20, 160, 110, 200) +
                   R"svg(" fill="none" stroke="#aa00aa" stroke-width="5"/>)svg"
                   R"svg(<path d="M 10,140 C 60,60 140,160 190,70" fill="none" stroke="#0055aa" stroke-width="3"/>)svg",
               [](TGPGraphics& g) {
                 TGPPen purple(0xFFAA00AA, 5);
                 // The arc runs from -60 to -60 + 260 = 200 degrees. That is more than half a
                 // turn, so the SVG arc sets its large-arc flag.
                 g.DrawArc(&purple, 20.0f, 20.0f, 160.0f, 110.0f, -60.0f, 260.0f);
                 TGPPen blue(0xFF0055AA, 3);
                 g.DrawBezier(&blue, 10, 140, 60, 60, 140, 160, 190, 70);
               }});
  // Line ends other than flat, each written in the SVG as the line with flat ends and the shape at its end.
  s.push_back({"line_end_caps",
               R"svg(<path d="M 30,10 L 170,10 L 170,26 L 30,26 Z"/><circle cx="170" cy="18" r="8"/>)svg"
               R"svg(<path d="M 30,40 L 178,40 L 178,56 L 30,56 Z" fill="#000080"/>)svg"
               R"svg(<path d="M 30,70 L 170,70 L 176,76 L 170,82 L 30,82 Z" fill="#800000"/>)svg"
               R"svg(<path d="M 30,101 L 170,101 L 170,111 L 30,111 Z M 160,106 L 170,96 L 180,106 L 170,116 Z" fill="#006600"/>)svg"
               R"svg(<circle cx="30" cy="106" r="10" fill="#006600"/>)svg"
               R"svg(<path d="M 30,131 L 163.0718,131 L 163.0718,139 L 30,139 Z M 170,135 L 156.1436,127 L 156.1436,143 Z"/>)svg",
               [](TGPGraphics& g) {
                 TGPPen round(0xFF000000, 16), square(0xFF000080, 16), triangle(0xFF800000, 12);
                 // These three caps reach half a pen width past the end point: 8 for the pens of
                 // 16, so to x = 178, and 6 for the pen of 12, so to 176.
                 round.SetEndCap(LineCap::Round);
                 square.SetEndCap(LineCap::Square);
                 triangle.SetEndCap(LineCap::Triangle);
                 g.DrawLine(&round, 30.0f, 18.0f, 170.0f, 18.0f);
                 g.DrawLine(&square, 30.0f, 48.0f, 170.0f, 48.0f);
                 g.DrawLine(&triangle, 30.0f, 76.0f, 170.0f, 76.0f);
                 // Anchors scale with the pen: a disc, a diamond and an arrow two widths across.
                 TGPPen disc(0xFF006600, 10), diamond(0xFF006600, 10);
                 disc.SetEndCap(LineCap::RoundAnchor);
                 diamond.SetEndCap(LineCap::DiamondAnchor);
                 // This line runs leftwards so that its end cap sits at x = 30. It meets the
                 // diamond's line at x = 100, and the two together make the single bar from 30 to
                 // 170 in the SVG.
                 g.DrawLine(&disc, 100.0f, 106.0f, 30.0f, 106.0f);
                 g.DrawLine(&diamond, 100.0f, 106.0f, 170.0f, 106.0f);
                 TGPPen arrow(0xFF000000, 8);
                 // The arrow is an equilateral triangle with its tip on the end point: side 16,
                 // height 8 * sqrt(3) = 13.8564, so its base is at 156.1436. The shaft stops
                 // halfway, at 163.0718, where the triangle is just as wide as the pen and the
                 // blunt end stays hidden.
                 arrow.SetEndCap(LineCap::ArrowAnchor);
                 g.DrawLine(&arrow, 30.0f, 135.0f, 170.0f, 135.0f);
               }});
  s.push_back({"polygons_both_fill_modes",
               R"svg(<path d="M 50,10 L 79,100 L 2,45 L 98,45 L 21,100 Z" fill="#000080" fill-rule="evenodd"/>)svg"
               R"svg(<path d="M 150,10 L 179,100 L 102,45 L 198,45 L 121,100 Z" fill="#800000" fill-rule="nonzero"/>)svg",
               [](TGPGraphics& g) {
                 const TGPPointF a[] = {{50, 10}, {79, 100}, {2, 45}, {98, 45}, {21, 100}};
                 // The same star moved 100 to the right, so that only the fill mode differs: the
                 // left star has an open centre, the right one is solid.
                 const TGPPointF b[] = {{150, 10}, {179, 100}, {102, 45}, {198, 45}, {121, 100}};
                 TGPSolidBrush navy(0xFF000080), maroon(0xFF800000);
                 g.FillPolygon(&navy, a, 5, FillModeAlternate);
                 g.FillPolygon(&maroon, b, 5, FillModeWinding);
               }});
  s.push_back({"dashed_strokes",
               R"svg(<rect x="20" y="20" width="160" height="60" fill="none" stroke="#000000" stroke-width="4" )svg"
               R"svg(stroke-dasharray="12 4"/>)svg"
               R"svg(<path d="M 20,120 L 180,120" stroke="#cc0000" stroke-width="3" stroke-dasharray="9 3 3 3"/>)svg",
               [](TGPGraphics& g) {
                 TGPPen dash(0xFF000000, 4);
                 // Dash lengths count in pen widths here but in plain units in the SVG: 3 and 1
                 // times 4 give 12 4, and further down 3 1 1 1 times 3 gives 9 3 3 3.
                 dash.SetDashStyle(DashStyleDash);
                 // The side of 60 holds 3.75 periods of 16, so the pattern is out of step after
                 // it. The outline therefore has to start at the top left and run clockwise, as an
                 // SVG rect does, for the dashes to agree.
                 g.DrawRectangle(&dash, 20.0f, 20.0f, 160.0f, 60.0f);
                 TGPPen dashDot(0xFFCC0000, 3);
                 dashDot.SetDashStyle(DashStyleDashDot);
                 g.DrawLine(&dashDot, 20.0f, 120.0f, 180.0f, 120.0f);
               }});
  s.push_back({"linear_gradients",
               R"svg(<defs><linearGradient id="h" x1="0" y1="0" x2="1" y2="0">)svg"
               R"svg(<stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/></linearGradient>)svg"
               R"svg(<linearGradient id="v" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffffff"/>)svg"
               R"svg(<stop offset="0.5" stop-color="#00aa00"/><stop offset="1" stop-color="#000000"/>)svg"
               R"svg(</linearGradient></defs><rect x="10" y="10" width="180" height="60" fill="url(#h)"/>)svg"
               R"svg(<rect x="10" y="80" width="180" height="60" fill="url(#v)"/>)svg",
               [](TGPGraphics& g) {
                 // The brush rectangle equals the filled one, so the colours start and end on its
                 // edges, as the SVG gradient's 0 to 1 across the shape's box does.
                 TGPLinearGradientBrush h(TGPRectF{10, 10, 180, 60}, 0xFFFF0000, 0xFF0000FF,
                                          LinearGradientModeHorizontal);
                 g.FillRectangle(&h, 10.0f, 10.0f, 180.0f, 60.0f);
                 // The two zero colours are never seen, because the interpolation colours replace
                 // them before the fill.
                 TGPLinearGradientBrush v(TGPRectF{10, 80, 180, 60}, 0, 0, LinearGradientModeVertical);
                 const ARGB colours[] = {0xFFFFFFFF, 0xFF00AA00, 0xFF000000};
                 const Single positions[] = {0, 0.5f, 1};
                 v.SetInterpolationColors(colours, positions, 3);
                 g.FillRectangle(&v, 10.0f, 80.0f, 180.0f, 60.0f);
               }});
  // Hard steps: two stops at one position end one part of the gradient with a colour and start the next with
  // another, along a line and out from a centre (a path gradient runs from its outline at 0 to its centre at 1).
  // At the ends the inner stop of each pair colours the inside.
  s.push_back(
      {"hard_stops",
       R"svg(<defs><linearGradient id="l" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ff0000"/>)svg"
       R"svg(<stop offset="0.5" stop-color="#00ff00"/><stop offset="0.5" stop-color="#0000ff"/>)svg"
       R"svg(<stop offset="1" stop-color="#ffffff"/></linearGradient>)svg"
       R"svg(<radialGradient id="r"><stop offset="0" stop-color="#ffff00"/>)svg"
       R"svg(<stop offset="0.5" stop-color="#ff0000"/><stop offset="0.5" stop-color="#0000ff"/>)svg"
       R"svg(<stop offset="1" stop-color="#00ffff"/></radialGradient>)svg"
       R"svg(<linearGradient id="e" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#ffffff"/>)svg"
       R"svg(<stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/>)svg"
       R"svg(<stop offset="1" stop-color="#000000"/></linearGradient></defs>)svg"
       R"svg(<rect x="10" y="10" width="80" height="60" fill="url(#l)"/>)svg"
       R"svg(<rect x="10" y="80" width="80" height="60" fill="url(#e)"/>)svg"
       R"svg(<ellipse cx="145" cy="75" rx="45" ry="65" fill="url(#r)"/>)svg",
       [](TGPGraphics& g) {
         TGPLinearGradientBrush l(TGPRectF{10, 10, 80, 60}, 0, 0, LinearGradientModeVertical);
         const ARGB lc[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
         // The rectangle runs from y = 10 to 70, so the doubled 0.5 puts a sharp change from green
         // to blue at y = 40.
         const Single lp[] = {0, 0.5f, 0.5f, 1};
         l.SetInterpolationColors(lc, lp, 4);
         g.FillRectangle(&l, 10.0f, 10.0f, 80.0f, 60.0f);
         TGPLinearGradientBrush ends(TGPRectF{10, 80, 80, 60}, 0, 0, LinearGradientModeHorizontal);
         const ARGB ec[] = {0xFFFFFFFF, 0xFFFF0000, 0xFF0000FF, 0xFF000000};
         const Single ep[] = {0, 0, 1, 1};
         ends.SetInterpolationColors(ec, ep, 4);
         g.FillRectangle(&ends, 10.0f, 80.0f, 80.0f, 60.0f);
         TGPGraphicsPath e;
         e.AddEllipse(100.0f, 10.0f, 90.0f, 130.0f);
         TGPPathGradientBrush r(&e);
         // The SVG counts from the centre outwards, so its list is turned round here, including
         // the pair at 0.5: cyan on the outline, blue up to the step, then red to yellow in the
         // centre.
         const ARGB rc[] = {0xFF00FFFF, 0xFF0000FF, 0xFFFF0000, 0xFFFFFF00};
         const Single rp[] = {0, 0.5f, 0.5f, 1};
         r.SetInterpolationColors(rc, rp, 4);
         g.FillPath(&r, &e);
       }});
  s.push_back({"clip",
               R"svg(<defs><clipPath id="c"><ellipse cx="100" cy="75" rx="70" ry="50"/></clipPath></defs>)svg"
               R"svg(<g clip-path="url(#c)"><rect x="0" y="0" width="100" height="150" fill="#ff8800"/>)svg"
               R"svg(<rect x="100" y="0" width="100" height="150" fill="#0088ff"/></g>)svg",
               [](TGPGraphics& g) {
                 TGPGraphicsPath clip;
                 clip.AddEllipse(30.0f, 25.0f, 140.0f, 100.0f);
                 // The clip has to be set before the two fills. It need not be reset, since the
                 // next scene gets a new canvas.
                 g.SetClip(&clip);
                 TGPSolidBrush orange(0xFFFF8800), blue(0xFF0088FF);
                 g.FillRectangle(&orange, 0.0f, 0.0f, 100.0f, 150.0f);
                 g.FillRectangle(&blue, 100.0f, 0.0f, 100.0f, 150.0f);
               }});
  return s;
}

class Rsvg : public GpTest {};

TEST_F(Rsvg, ScenesMatchTheirSvgEquivalents) {
  // The version call only finds out whether the program can be run; the shell gives a nonzero
  // result when it cannot find it.
  if (std::system("rsvg-convert --version >/dev/null 2>&1") != 0) TW_PEER_MISSING() << "librsvg2-bin is not installed";
  tidewell::test::TempDir dir;
  for (const Scene& scene : Scenes()) {
    SCOPED_TRACE(scene.name);
    const std::string svgPath = (dir / (std::string(scene.name) + ".svg")).string();
    const std::string pngPath = (dir / (std::string(scene.name) + ".png")).string();
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the converter starts. The white rectangle stands for the white canvas, as the PNG would
    // otherwise have a transparent ground.
    std::ofstream(svgPath) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kW << "\" height=\"" << kH
                           << "\"><rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>" << scene.svg << "</svg>";
    QProcess rsvg;
    rsvg.start("rsvg-convert", {"-w", QString::number(kW), "-h", QString::number(kH), "-o",
                                QString::fromStdString(pngPath), QString::fromStdString(svgPath)});
    // False both when the program could not start and when it runs longer than 30 seconds; the
    // exit code means something only after this.
    ASSERT_TRUE(rsvg.waitForFinished(30000));
    ASSERT_EQ(rsvg.exitCode(), 0) << rsvg.readAllStandardError().toStdString();
    const QImage theirs = QImage(QString::fromStdString(pngPath)).convertToFormat(QImage::Format_ARGB32);
    // A PNG that is missing or cannot be read gives a null image of size 0 x 0, which stops here
    // before any pixel is read.
    ASSERT_EQ(theirs.size(), QSize(kW, kH));

    NewCanvas(kW, kH);
    g_->SetSmoothingMode(SmoothingMode::AntiAlias);
    // Whole SVG coordinates lie on pixel edges. Without the half offset, our picture would be
    // shifted by half a pixel against theirs.
    g_->SetPixelOffset(PixelOffsetMode::Half);
    scene.draw(*g_);
    // A failed call on the graphics stays recorded until read, so one check covers all its drawing
    // calls. Paths, brushes and pens keep their own status, which this does not see.
    ASSERT_EQ(g_->GetLastStatus(), Ok);
    g_.reset();
    Keep(scene.name);
    const QImage ours = bmp_->Pixels().convertToFormat(QImage::Format_ARGB32);

    int bad = 0;
    double sum = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y);
        const int d[] = {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                         std::abs(qAlpha(a) - qAlpha(b))};
        // The worst channel decides whether a pixel is bad, while the sum takes the average of all
        // four: a difference of 40 in red alone counts as bad but adds only 10.
        bad += *std::max_element(d, d + 4) > 32 ? 1 : 0;
        sum += (d[0] + d[1] + d[2] + d[3]) / 4.0;
      }
    const double badShare = double(bad) / (kW * kH), mean = sum / (kW * kH);
    // One percent of the 30000 pixels allows 300 bad ones, which leaves room for edges drawn
    // differently. The mean catches what this misses: red, green and blue all off by 3 everywhere
    // give no bad pixel but a mean of 2.25.
    EXPECT_LE(badShare, 0.01) << "pixels off by more than 32";
    EXPECT_LE(mean, 2.0) << "mean absolute difference";
  }
}

}  // namespace
}  // namespace tidewell::static_gdiplus::test
