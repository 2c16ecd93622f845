// The fill's outlines against an independent renderer: rsvg-convert draws the same rounded outline (and
// border) from SVG at the same size; the coverage (alpha) of the two pictures agrees, compared by Pillow: at
// most 1 % of the pixels differ by more than 32.

#include <cstdio>
#include <sstream>

#include "graphics/fill/ui/gdip_fill_paint.h"
#include "graphics/gdiplus/tests/gp_fixture.h"
#include "graphics/graphics_init.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace fill_rsvg_test {
namespace {

using namespace static_gdiplus;
using static_gdiplus::test::GpTest;

// The outline as SVG path data: the corners the rounding type names are quarter circles.
std::string OutlinePath(float x, float y, float w, float h, float r, TFillRoundingType t) {
  // A corner is rounded when the type names one of the two sides that meet there: rtLeft rounds
  // the top left and bottom left corners, rtBoth rounds all four, and rtNone leaves every flag
  // false, which gives a plain rectangle.
  const bool tl = t == rtTop || t == rtBoth || t == rtLeft, tr = t == rtTop || t == rtBoth || t == rtRight;
  const bool br = t == rtBottom || t == rtBoth || t == rtRight, bl = t == rtBottom || t == rtBoth || t == rtLeft;
  const float R = x + w, B = y + h;
  std::ostringstream p;
  // The walk is clockwise and starts below the top left corner if that one is round, since its arc
  // comes first. For 10, 12, 130, 70, radius 20 and rtTop: M 10 32, arc to 30 12, L 120 12, arc to
  // 140 32, L 140 82, L 10 82, Z.
  p << "M " << x << " " << (tl ? y + r : y) << " ";
  // The flags 0 0 1 mean no axis rotation, the short arc and the clockwise sweep. With a sweep of
  // 0 the arc would bend inwards and cut a notch out of the corner.
  if (tl) p << "A " << r << " " << r << " 0 0 1 " << x + r << " " << y << " ";
  p << "L " << (tr ? R - r : R) << " " << y << " ";
  if (tr) p << "A " << r << " " << r << " 0 0 1 " << R << " " << y + r << " ";
  p << "L " << R << " " << (br ? B - r : B) << " ";
  if (br) p << "A " << r << " " << r << " 0 0 1 " << R - r << " " << B << " ";
  p << "L " << (bl ? x + r : x) << " " << B << " ";
  if (bl) p << "A " << r << " " << r << " 0 0 1 " << x << " " << B - r << " ";
  p << "Z";
  return p.str();
}

class FillAgainstRsvg : public GpTest {
 protected:
  // The test framework builds a new fixture for each test, so every start of the library here is
  // matched by the shutdown in the destructor.
  FillAgainstRsvg() { InitGraphicsLibrary(); }
  ~FillAgainstRsvg() override { FinalizeGraphicsLibrary(); }
};

TEST_F(FillAgainstRsvg, OutlineAndBorderCoverageAgrees) {
  const std::string py = tidewell::test::PythonWith("PIL");
  if (py.empty()) TW_PEER_MISSING() << "python3-pil is not installed";
  if (std::system("rsvg-convert --version >/dev/null 2>&1") != 0) TW_PEER_MISSING() << "rsvg-convert is missing";
  tidewell::test::TempDir dir;
  const auto compare = dir.Write("compare.py",
                                 "import sys\n"
                                 "from PIL import Image\n"
                                 "a = Image.open(sys.argv[1]).convert('RGBA').getchannel('A')\n"
                                 "b = Image.open(sys.argv[2]).convert('RGBA').getchannel('A')\n"
                                 "assert a.size == b.size, (a.size, b.size)\n"
                                 "pa, pb = a.load(), b.load()\n"
                                 "bad = sum(1 for y in range(a.size[1]) for x in range(a.size[0])\n"
                                 "          if abs(pa[x, y] - pb[x, y]) > 32)\n"
                                 "print(bad, a.size[0] * a.size[1])\n");
  const int W = 160, H = 100;
  for (bool border : {false, true})
    for (TFillRoundingType t : {rtNone, rtTop, rtBottom, rtBoth, rtLeft, rtRight}) {
      SCOPED_TRACE(std::to_string(t) + (border ? " with border" : ""));
      // A new transparent canvas for each case: alpha left by the previous outline would otherwise
      // count as coverage of this one.
      NewCanvas(W, H, 0x00000000);
      g_->SetSmoothingMode(SmoothingMode::AntiAlias);
      TGDIPFill f;
      f.SetColor(0x000000);
      f.SetColorTo(clNone);
      f.SetRounding(20);
      f.SetRoundingType(t);
      if (border) {
        // Only alpha is compared, so the border's colour need not match the SVG stroke, but its
        // width of 3 must.
        f.SetBorderColor(0x0000FF);
        f.SetBorderWidth(3);
      }
      f.Fill(g_.get(), TGPRectF{10, 12, 130, 70});
      const auto ours = dir / ("ours" + std::to_string(t) + std::to_string(border) + ".png");
      ASSERT_TRUE(bmp_->Pixels().save(QString::fromStdString(ours.string())));
      const std::string d = OutlinePath(10, 12, 130, 70, 20, t);
      std::ostringstream svg;
      svg << "<svg xmlns='http://www.w3.org/2000/svg' width='" << W << "' height='" << H
          << "'>"
          // Our surface puts pixel centres on whole coordinates, SVG puts pixel edges there.
          << "<path transform='translate(0.5 0.5)' d='" << d << "' fill='black'"
          << (border ? " stroke='red' stroke-width='3'" : "") << "/></svg>";
      const auto svgFile = dir.Write("outline.svg", svg.str());
      const auto theirs = dir / "theirs.png";
      ASSERT_EQ(std::system(("rsvg-convert -o " + theirs.string() + " " + svgFile.string()).c_str()), 0);
      FILE* pipe = popen((py + " " + compare.string() + " " + ours.string() + " " + theirs.string()).c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      char buf[128] = {};
      std::string out;
      while (fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
      // Python exits with a non-zero code when a picture cannot be opened or the sizes differ, so
      // this catches a comparison that never took place.
      ASSERT_EQ(pclose(pipe), 0) << out;
      std::istringstream in(out);
      int bad = 0, total = 0;
      in >> bad >> total;
      // Output that cannot be parsed leaves both numbers at 0, and 0 <= 0 would then pass below.
      ASSERT_GT(total, 0);
      // 160 by 100 gives 16000 pixels, so up to 160 may differ.
      EXPECT_LE(bad, total / 100) << bad << " of " << total;
    }
}

}  // namespace
}  // namespace fill_rsvg_test
}  // namespace tidewell
