// The at-anchor chart grabbed offscreen and read back with Pillow: the anchorage band, the alarm disc, the
// vessel; repaints only for real changes; clicks report the chart position.

#include "simulator/ui/at_anchor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

// The chart takes its angles in radians: 60.15 degrees becomes about 1.0498.
constexpr double kDeg = std::numbers::pi / 180;
const double kLat = 60.15 * kDeg, kLon = 24.95 * kDeg;

// Runs a one-line Python program through the shell and returns one "r,g,b" string per point, in
// the order of at. A command that cannot start or prints nothing gives an empty list, so the
// caller checks the size before indexing.
std::vector<std::string> PillowPixels(const std::string& python, const std::string& png,
                                      const std::vector<TChartPoint>& at) {
  std::string pts;
  for (const auto& p : at) pts += "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + "),";
  const std::string cmd = python + " -c \"from PIL import Image; im = Image.open('" + png +
                          "').convert('RGB'); print(' '.join('%d,%d,%d' % im.getpixel(p) for p in [" + pts + "]))\"";
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  std::vector<std::string> result;
  std::istringstream in(out);
  std::string item;
  while (in >> item) result.push_back(item);
  return result;
}

// Antialiased filling may round a channel by one.
bool Near(const std::string& rgb, int r, int g, int b) {
  // A text that does not parse leaves -99, too far from a channel value of 0 to 255 to pass.
  int pr = -99, pg = -99, pb = -99;
  std::sscanf(rgb.c_str(), "%d,%d,%d", &pr, &pg, &pb);
  return std::abs(pr - r) <= 2 && std::abs(pg - g) <= 2 && std::abs(pb - b) <= 2;
}

// panel is declared before chart because chart is built on it and must be destroyed first. Each
// test starts with the vessel 30 north of the anchor, inside the alarm radius of 50.
class AtAnchor : public test::QtTestCase {
 protected:
  AtAnchor() : chart(&panel) {
    panel.resize(300, 300);
    panel.show();
    QCoreApplication::processEvents();
    chart.SetAlarmRadius(50);
    chart.SetAnchorLatLon(kLat, kLon);
    // An arc length divided by the earth's radius is an angle in radians.
    chart.SetVesselLatLon(kLat + 30 / AnchorEarthRadius, kLon);
    chart.SetVesselHeading(0);
  }
  QFrame panel;
  TAtAnchor chart;
};

TEST_F(AtAnchor, PillowSeesTheBandTheAlarmDiscAndTheVessel) {
  const std::string python = test::PythonWith("PIL");
  if (python.empty()) TW_PEER_MISSING() << "python3-pil is not installed";
  ASSERT_EQ(chart.size(), QSize(300, 300));
  test::TempDir dir;
  const std::string png = (dir / "anchor.png").string();
  ASSERT_TRUE(chart.grab().save(QString::fromStdString(png)));
  const TAtAnchorGeometry& g = chart.Geometry();
  const QColor own = chart.palette().color(QPalette::Window);
  // The points are chosen by their distance from the anchor: (-38, -38) is 53.7 away and (-54, 0)
  // is 54, both just beyond the alarm radius of 50; (-20, -20) is 28.3, inside it; (45, -45) is
  // 63.6, past the band.
  const auto px = PillowPixels(python, png,
                               {g.ChartToScreen(-38, -38), g.ChartToScreen(-54, 0) /* on the W line */,
                                g.ChartToScreen(-20, -20), g.ChartToScreen(1, 33.7), g.ChartToScreen(45, -45)});
  ASSERT_EQ(px.size(), 5u);
  // 12695295 is 193 * 65536 + 182 * 256 + 255, with red in the lowest byte; green 182 passes
  // against 183 within the tolerance of 2.
  EXPECT_TRUE(Near(px[0], 255, 183, 193)) << px[0] << ": the anchorage band (BGR 12695295)";
  EXPECT_FALSE(Near(px[1], 255, 183, 193)) << px[1] << ": the west line crosses the band";
  EXPECT_TRUE(Near(px[2], own.red(), own.green(), own.blue())) << px[2] << ": inside the alarm radius, the control's colour";
  int r = 0, gr = 0, b = 0;
  std::sscanf(px[3].c_str(), "%d,%d,%d", &r, &gr, &b);
  EXPECT_TRUE(gr > 120 && r < 60 && b < 60) << px[3] << ": the green vessel";
  EXPECT_TRUE(Near(px[4], own.red(), own.green(), own.blue())) << px[4] << ": outside the drawn radius";
}

TEST_F(AtAnchor, RepaintsOnlyForChangesAndReportsClicks) {
  const int before = chart.Invalidations();
  chart.SetAnchorLatLon(kLat, kLon);
  chart.SetVesselLatLon(kLat + 30 / AnchorEarthRadius, kLon);
  EXPECT_EQ(chart.Invalidations(), before) << "the same anchor and vessel again";
  // A millionth of a radian is about 6 m on the ground, enough to count as a new anchor.
  chart.SetAnchorLatLon(kLat + 1e-6, kLon);
  EXPECT_EQ(chart.Invalidations(), before + 1);

  double lat = 0, lon = 0;
  bool clicked = false;
  chart.Geometry().OnNewLatLon = [&](double la, double lo, bool c) {
    lat = la;
    lon = lo;
    clicked = c;
  };
  // A round trip: the chart point 40 north becomes a pixel, the click turns it back into a
  // position, and its distance from the anchor, as moved above, must again be 40. The tolerance of
  // 0.5 leaves room for whole pixels.
  const TChartPoint p = chart.Geometry().ChartToScreen(0, 40);
  QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(p.X, p.Y));
  EXPECT_TRUE(clicked);
  EXPECT_NEAR(AnchorDistance(chart.Geometry().AnchorLongitude(), chart.Geometry().AnchorLatitude(), lon, lat), 40,
              0.5);
}

}  // namespace
}  // namespace tidewell
