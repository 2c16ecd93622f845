// Imported SVG pictures drawn through the drawing API onto real bitmaps: placement, rotation, the pictures
// that hold an importer, GenerateBitmap; and the fixture set against rsvg-convert.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "graphics/graphics_init.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "graphics/svg/ui/svg_draw.h"
#include "testsupport/peer_skip.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

// The picture over white, as rsvg-convert's background.
QImage OnWhite(const QImage& AImage) {
  QImage white(AImage.size(), QImage::Format_RGB32);
  white.fill(Qt::white);
  QPainter p(&white);
  p.drawImage(0, 0, AImage);
  p.end();
  return white;
}

bool IsRed(const QImage& AImage, int x, int y) {
  const QColor c = AImage.pixelColor(x, y);
  return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

class SvgDrawing : public test::QtTestCase {
 protected:
  SvgDrawing() {
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
  }
  ~SvgDrawing() override {
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }

  // The picture drawn into ARect of a white W x H bitmap through the drawing API.
  QImage Draw(TVgGraphicsSVGImport& AImport, int W, int H, const TRectF& ARect) {
    auto g = TVgGraphics::CreateBitmapCanvas(W, H);
    g->BeginScene();
    SvgDraw(AImport, *g, ARect, false, true);
    g->EndScene();
    return OnWhite(*g->Bitmap());
  }

  static std::string Doc(const std::string& AViewBox, const std::string& ABody) {
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox=")svg" + AViewBox + "\">" + ABody + "</svg>";
  }
};

TEST_F(SvgDrawing, ThePictureIsStretchedOntoTheTarget) {
  TVgGraphicsSVGImport svg;
  svg.LoadFromText(Doc("0 0 24 24", R"svg(<rect x="12" y="12" width="2" height="2" fill="red"/>)svg"));
  const QImage image = Draw(svg, 64, 40, {10, 10, 58, 34});
  // (12, 12) lands at (34, 22); the 2 x 2 square becomes 4 x 2.
  EXPECT_TRUE(IsRed(image, 35, 22));
  EXPECT_TRUE(IsRed(image, 37, 23));
  EXPECT_FALSE(IsRed(image, 33, 22));
  EXPECT_FALSE(IsRed(image, 35, 24));
}

TEST_F(SvgDrawing, RotationTurnsThePictureClockwise) {
  TVgGraphicsSVGImport svg;
  svg.LoadFromText(Doc("0 0 20 20", R"svg(<rect width="10" height="10" fill="red"/>)svg"));
  svg.SetRotationAngle(90);
  const QImage image = Draw(svg, 40, 40, {0, 0, 40, 40});
  EXPECT_TRUE(IsRed(image, 30, 10));  // top-left quarter turned to the top-right
  EXPECT_FALSE(IsRed(image, 10, 10));
}

TEST_F(SvgDrawing, GenerateBitmapTakesTheViewSize) {
  TVgGraphicsSVGImport svg;
  EXPECT_EQ(svg.GenerateBitmap(-1, -1), nullptr);  // nothing loaded
  svg.LoadFromText(Doc("0 0 24 16", R"svg(<rect width="24" height="16" fill="red"/>)svg"));
  auto bitmap = svg.GenerateBitmap(-1, -1);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 24);
  EXPECT_EQ(bitmap->Height(), 16);
  bitmap = svg.GenerateBitmap(48, 10);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 48);
  EXPECT_EQ(bitmap->Height(), 10);
  // A view too large for a bitmap gives an empty picture, not an allocation of gigabytes.
  svg.LoadFromText(Doc("0 0 100000 100000", R"svg(<rect width="1" height="1"/>)svg"));
  bitmap = svg.GenerateBitmap(-1, -1);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_TRUE(bitmap->IsEmptyPicture());
}

TEST_F(SvgDrawing, PicturesDrawThroughTheImporter) {
  test::TempDir dir;
  const auto file = dir.Write("p.svg", Doc("0 0 10 10", R"svg(<circle cx="5" cy="5" r="5" fill="red"/>)svg"));
  TVgBitmap picture;
  picture.LoadFromFile(file);
  ASSERT_TRUE(picture.HasSVG());
  auto g = TVgGraphics::CreateBitmapCanvas(40, 40);
  g->BeginScene();
  TVgBitmapFlags stretch;
  stretch.Stretch = true;
  g->DrawBitmap(TRectF{0, 0, 40, 40}, &picture, stretch);
  g->EndScene();
  const QImage image = OnWhite(*g->Bitmap());
  EXPECT_TRUE(IsRed(image, 20, 20));
}

// ---- against rsvg-convert ----

struct TDiff {
  double Mean = 0;      // mean absolute difference over all channels
  double FarShare = 0;  // share of pixels with a channel more than 32 apart
};

TDiff Compare(const QImage& A, const QImage& B) {
  TDiff d;
  if (A.size() != B.size()) return {255, 1};
  double sum = 0;
  long far = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) {
      const QColor a = A.pixelColor(x, y), b = B.pixelColor(x, y);
      const int dr = std::abs(a.red() - b.red()), dg = std::abs(a.green() - b.green()),
                db = std::abs(a.blue() - b.blue());
      sum += dr + dg + db;
      if (dr > 32 || dg > 32 || db > 32) ++far;
    }
  const double n = double(A.width()) * A.height();
  d.Mean = sum / (3 * n);
  d.FarShare = far / n;
  return d;
}

// rsvg-convert's picture of the file on white, at 90 dpi (the scale of our units). The canvas context draws
// without anti-aliasing, so rsvg-convert draws crisp edges too.
QImage RsvgPicture(const std::filesystem::path& AFile, const test::TempDir& ADir, int W, int H) {
  std::ifstream in(AFile);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text.replace(text.find("<svg ") + 5, 0, "shape-rendering=\"crispEdges\" ");
  const auto crisp = ADir.Write(AFile.filename().string(), text);
  const auto png = ADir / (AFile.stem().string() + ".png");
  const std::string cmd = "rsvg-convert --dpi-x 90 --dpi-y 90 -w " + std::to_string(W) + " -h " + std::to_string(H) +
                          " -b white '" + crisp.string() + "' -o '" + png.string() + "'";
  if (std::system(cmd.c_str()) != 0) return {};
  return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

TEST_F(SvgDrawing, FixturesAgreeWithRsvgConvert) {
  if (std::system("rsvg-convert --version >/dev/null 2>&1") != 0) TW_PEER_MISSING() << "rsvg-convert is missing";
  test::TempDir dir;
  const auto data = test::TestDataDir() / "rsvg";
  int compared = 0, deviations = 0;
  for (const auto& entry : std::filesystem::directory_iterator(data)) {
    if (entry.path().extension() != ".svg") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    TVgGraphicsSVGImport svg;
    svg.LoadFromFile(entry.path());
    const QImage ours = Draw(svg, 120, 120, {0, 0, 120, 120});
    const QImage theirs = RsvgPicture(entry.path(), dir, 120, 120);
    ASSERT_FALSE(theirs.isNull());
    const TDiff d = Compare(ours, theirs);
    const bool agrees = d.FarShare <= 0.01 && d.Mean <= 3;
    if (name.rfind("deviation_", 0) == 0) {
      // A deliberate deviation that starts to agree is no longer one: the list must stay true.
      EXPECT_FALSE(agrees) << "far " << d.FarShare << " mean " << d.Mean;
      ++deviations;
    } else {
      EXPECT_TRUE(agrees) << "far " << d.FarShare << " mean " << d.Mean;
      ++compared;
    }
  }
  EXPECT_GE(compared, 8);
  EXPECT_GE(deviations, 6);
}

}  // namespace
}  // namespace tidewell
