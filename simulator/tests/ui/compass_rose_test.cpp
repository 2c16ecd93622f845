// The drawn card, grabbed offscreen and read back with Pillow at a few pixels computed from the geometry.

#include "simulator/ui/compass_rose.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QImage>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

// The stream operator lets a failed check print the colour it saw.
struct Rgb {
  int r, g, b;
  friend std::ostream& operator<<(std::ostream& o, const Rgb& c) {
    return o << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
  }
};

// Pillow's reading of the pixels of a PNG.
std::vector<Rgb> PillowPixels(const std::string& python, const std::string& png, const std::vector<TScreenPoint>& at) {
  std::string pts;
  for (const auto& p : at) pts += "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + "),";
  const std::string cmd = python + " -c \"from PIL import Image; im = Image.open('" + png +
                          "').convert('RGB'); print(' '.join('%d,%d,%d' % im.getpixel(p) for p in [" + pts + "]))\"";
  std::string out;
  // If the command cannot start, the output stays empty and so does the result; the caller's size
  // check stops the test before it indexes.
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  std::vector<Rgb> result;
  std::istringstream in(out);
  std::string item;
  while (in >> item) {
    Rgb c{};
    std::sscanf(item.c_str(), "%d,%d,%d", &c.r, &c.g, &c.b);
    result.push_back(c);
  }
  return result;
}

// Red dominant: an edge pixel mixes the arm with white card or the black outline of its neighbour.
bool IsRed(Rgb c) { return c.r >= 100 && 2 * c.g < c.r && 2 * c.b < c.r; }
// The three colour tests cannot overlap: red needs r of at least 100 where black stays below 70,
// and white needs g above 230 where red allows less than 128.
bool IsBlack(Rgb c) { return c.r < 70 && c.g < 70 && c.b < 70; }
bool IsWhite(Rgb c) { return c.r > 230 && c.g > 230 && c.b > 230; }

class CompassRose : public test::QtTestCase {};

TEST_F(CompassRose, SetRotationRepaintsOnlyForAnotherWholeDegree) {
  QFrame panel;
  panel.resize(200, 200);
  TCompassRose rose(&panel);
  // 359.6 and 0.4 are only 0.8 degrees apart but fall on different whole degrees, so both calls
  // count. Below, 10.4 and 10.2 share the whole degree 10, so the pair adds one and the count ends
  // at 3.
  rose.SetRotation(359.6);
  rose.SetRotation(0.4);
  EXPECT_EQ(rose.Invalidations(), 2);
  rose.SetRotation(10.4);
  rose.SetRotation(10.2);
  EXPECT_EQ(rose.Invalidations(), 3);
  panel.show();
  panel.resize(300, 240);
  // The resize has to reach the card before its size and scale are read.
  QCoreApplication::processEvents();
  EXPECT_EQ(rose.size(), QSize(300, 240)) << "the card fills its panel";
  // The smaller side sets the scale: a 200 px card has 0.9, so 240 px gives 0.9 * 240 / 200 =
  // 1.08. The width of 300 would have given 1.35.
  EXPECT_NEAR(rose.Geometry().Scale(), 1.08, 1e-12);
}

TEST_F(CompassRose, PillowSeesTheCardTurn) {
  const std::string python = test::PythonWith("PIL");
  if (python.empty()) TW_PEER_MISSING() << "python3-pil is not installed";
  test::TempDir dir;
  QFrame panel;
  panel.resize(200, 200);
  TCompassRose rose(&panel);
  for (const int heading : {0, 90}) {
    rose.SetRotation(heading);
    const std::string png = (dir / ("rose" + std::to_string(heading) + ".png")).string();
    ASSERT_TRUE(rose.grab().save(QString::fromStdString(png)));
    // FixedToScreen points stay where they are on the screen, while CardToScreen points turn with
    // the card. The rotation is therefore set before the points are computed, so that they match
    // the grabbed picture.
    const TCompassRoseGeometry& g = rose.Geometry();
    // Inside the north arm: its first half red, its second half black.
    const std::vector<TScreenPoint> at = {g.FixedToScreen({0, 100}),  g.FixedToScreen({100, 0}),
                                          g.CardToScreen({2.5, 25}),  g.CardToScreen({-2.5, 25}),
                                          g.FixedToScreen({0, 0}),    g.CardToScreen({2, 36}),
                                          g.FixedToScreen({-2, 36})};
    const std::vector<Rgb> px = PillowPixels(python, png, at);
    ASSERT_EQ(px.size(), at.size()) << png;
    EXPECT_TRUE(IsBlack(px[0])) << px[0] << heading << ": outline on the 90 px circle, top";
    EXPECT_TRUE(IsBlack(px[1])) << px[1] << heading << ": outline on the 90 px circle, right";
    EXPECT_TRUE(IsRed(px[2])) << px[2] << heading << ": red half of the north arm";
    EXPECT_TRUE(IsBlack(px[3])) << heading << ": black half of the north arm";
    EXPECT_TRUE(IsWhite(px[4])) << heading << ": white centre";
    // The north arm's red half, far out: up at heading 0, left at heading 90.
    EXPECT_TRUE(IsRed(px[5])) << px[5] << " at " << at[5].X << "," << at[5].Y << " heading " << heading;
    // With the centre at 100 and the scale 0.9, x is 100 + 2 * 0.9 = 101.8, rounded to 102. At
    // heading 90 the arm points left and x is about 100 - 36 * 0.9 = 67.6.
    if (heading == 0) EXPECT_EQ(at[5].X, 102);
    else EXPECT_LT(at[5].X, 70);
    // This point does not turn: it meets the north arm at heading 0 and the east arm at heading
    // 90, and the left half of either is black.
    EXPECT_TRUE(IsBlack(px[6])) << px[6] << heading << ": the arm's other half at the top";
  }
}

}  // namespace
}  // namespace tidewell
