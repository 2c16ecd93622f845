// Imported SVG pictures drawn through the drawing API onto real bitmaps: placement, rotation, the pictures
// that hold an importer, GenerateBitmap; and the fixture set against rsvg-convert.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/gdiplus/gdiplus_binding.h"
#include "graphics/graphics_init.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "graphics/svg/svg_element.h"
#include "graphics/svg/svg_import.h"
#include "graphics/svg/svg_render.h"
#include "graphics/svg/ui/svg_draw.h"
#include "testsupport/chromium_probe.h"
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
    // The drawing layer the program binds at start-up: native API objects get the native context.
    gdiplus::InitGdiplusBinding(true);
  }
  ~SvgDrawing() override {
    gdiplus::DoneGdiplusBinding(true);
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }

  // The picture drawn into ARect of a white W x H bitmap through the drawing API: natively (anti-aliased, real
  // gradients), as the picture classes draw, or through the canvas context.
  QImage Draw(TVgGraphicsSVGImport& AImport, int W, int H, const TRectF& ARect, bool ANative = true) {
    auto g = TVgGraphics::CreateBitmapCanvas(W, H, ANative);
    g->BeginScene();
    SvgDraw(AImport, *g, ARect, ANative, true);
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

// A bitmap of the picture's own size is as large as its view and shows all of it, wherever the view starts:
// the view's corner (a blue square) at the bitmap's top left, the red ground out to its far corner.
TEST_F(SvgDrawing, GenerateBitmapOfItsOwnSizeShowsTheWholeView) {
  const struct {
    const char* view;
    float left, top;
    int width, height;
  } cases[] = {{"0 0 24 16", 0, 0, 24, 16},
               {"-10 -10 24 16", -10, -10, 24, 16},
               {"10 10 24 16", 10, 10, 24, 16},
               {"-30 -30 20 20", -30, -30, 20, 20}};
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    const auto at = [&](float x, float y) {
      return "x=\"" + std::to_string(c.left + x) + "\" y=\"" + std::to_string(c.top + y) + "\"";
    };
    TVgGraphicsSVGImport svg;
    svg.LoadFromText(Doc(c.view, "<rect " + at(0, 0) + " width=\"" + std::to_string(c.width) + "\" height=\"" +
                                     std::to_string(c.height) + "\" fill=\"red\"/><rect " + at(0, 0) +
                                     " width=\"4\" height=\"4\" fill=\"blue\"/>"));
    auto bitmap = svg.GenerateBitmap(-1, -1);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_FALSE(bitmap->IsEmptyPicture());
    EXPECT_EQ(bitmap->Width(), c.width);
    EXPECT_EQ(bitmap->Height(), c.height);
    const auto png = dir / "own.png";
    bitmap->SaveToFile(png);
    const QImage image = OnWhite(QImage(QString::fromStdString(png.string())));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_TRUE(IsRed(image, c.width / 2, c.height / 2));
    EXPECT_TRUE(IsRed(image, c.width - 2, c.height - 2));
  }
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

// The colours of the image.
std::set<QRgb> Colours(const QImage& AImage) {
  std::set<QRgb> colours;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) colours.insert(AImage.pixel(x, y));
  return colours;
}

// Drawn natively, edges are smoothed and a gradient runs in fine steps; the bitmap a picture generates comes
// from the canvas context: hard edges and bands one pixel wide.
TEST_F(SvgDrawing, NativeDrawingIsSmoothAndGeneratedBitmapsAreNot) {
  TVgGraphicsSVGImport svg;
  svg.LoadFromText(Doc("0 0 40 40", R"svg(<circle cx="20" cy="20" r="15" fill="red"/>)svg"));
  EXPECT_GT(Colours(Draw(svg, 40, 40, {0, 0, 40, 40})).size(), 4u);
  EXPECT_EQ(Colours(Draw(svg, 40, 40, {0, 0, 40, 40}, false)).size(), 2u);
  test::TempDir dir;
  const auto png = dir / "generated.png";
  svg.GenerateBitmap(40, 40)->SaveToFile(png);
  EXPECT_EQ(Colours(QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_ARGB32)).size(), 2u);

  // A horizontal black-to-white gradient drawn natively follows its stops across the shape.
  svg.LoadFromText(Doc("0 0 200 10", R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="#000"/>)svg"
                                     R"svg(<stop offset="1" stop-color="#fff"/></linearGradient></defs>)svg"
                                     R"svg(<rect width="200" height="10" fill="url(#g)"/>)svg"));
  const QImage image = Draw(svg, 200, 10, {0, 0, 200, 10});
  for (int x : {10, 50, 100, 150, 190}) EXPECT_NEAR(qRed(image.pixel(x, 5)), (x + 0.5) * 255 / 200, 3) << x;
}

// Sub-paths of one path fill together under the path's fill rule, given on the element, in its style or by a
// parent: the canvas context keeps its hard edges and the holes, as the native context does.
TEST_F(SvgDrawing, PathsKeepTheirHolesByTheFillRuleInBothContexts) {
  TVgGraphicsSVGImport svg;
  svg.LoadFromFile(test::TestDataDir() / "rsvg" / "holes.svg");
  struct Probe {
    int X, Y;
    bool Red;
  };
  const Probe probes[] = {
      {30, 30, false}, {10, 30, true},  // inner square the other way round, default rule
      {90, 30, false}, {70, 30, true},  // inner square the same way, evenodd
      {30, 90, true},  {10, 90, true},  // inner square the same way, nonzero: no hole
      {90, 92, false}, {90, 72, true},  // star with evenodd from its group: open centre, filled point
  };
  for (bool native : {false, true}) {
    const QImage image = Draw(svg, 120, 120, {0, 0, 120, 120}, native);
    for (const Probe& p : probes) {
      EXPECT_EQ(IsRed(image, p.X, p.Y), p.Red) << (native ? "native " : "canvas ") << p.X << "," << p.Y;
      if (!p.Red) {
        EXPECT_EQ(image.pixel(p.X, p.Y), qRgb(255, 255, 255)) << p.X << "," << p.Y;
      }
    }
    if (!native) {
      EXPECT_EQ(Colours(image).size(), 2u);  // hard edges: red and white only
    }
  }

  // A gradient, which the canvas context paints in bands, keeps the hole too.
  svg.LoadFromText(Doc("0 0 120 120", R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="#f00"/>)svg"
                                      R"svg(<stop offset="1" stop-color="#00f"/></linearGradient></defs>)svg"
                                      R"svg(<path fill="url(#g)" fill-rule="evenodd")svg"
                                      R"svg( d="M5 5 H115 V115 H5 Z M40 40 H80 V80 H40 Z"/>)svg"));
  for (bool native : {false, true}) {
    const QImage image = Draw(svg, 120, 120, {0, 0, 120, 120}, native);
    EXPECT_EQ(image.pixel(60, 60), qRgb(255, 255, 255)) << native;
    EXPECT_NE(image.pixel(60, 20), qRgb(255, 255, 255)) << native;
    EXPECT_NE(image.pixel(20, 60), qRgb(255, 255, 255)) << native;
  }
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

// rsvg-convert's picture of the file on white, at 90 dpi (the scale of our units), anti-aliased as ours.
QImage RsvgPicture(const std::filesystem::path& AFile, const test::TempDir& ADir, int W, int H) {
  const auto png = ADir / (AFile.stem().string() + ".png");
  const std::string cmd = "rsvg-convert --dpi-x 90 --dpi-y 90 -w " + std::to_string(W) + " -h " + std::to_string(H) +
                          " -b white '" + AFile.string() + "' -o '" + png.string() + "'";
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
  EXPECT_GE(deviations, 4);
}

// The length of the run of red pixels through (x, y) along a column (AVertical) or a row.
int RedRunThrough(const QImage& AImage, int x, int y, bool AVertical) {
  auto red = [&](int i) {
    const int px = AVertical ? x : i, py = AVertical ? i : y;
    const QColor c = AImage.pixelColor(px, py);
    return c.red() > 200 && c.green() < 128 && c.blue() < 128;
  };
  const int at = AVertical ? y : x, end = AVertical ? AImage.height() : AImage.width();
  if (!red(at)) return 0;
  int from = at, to = at;
  while (from > 0 && red(from - 1)) --from;
  while (to + 1 < end && red(to + 1)) ++to;
  return to - from + 1;
}

// Chromium's drawing of each picture, one frame of Size x Size pixels each on one page, white behind.
struct ChromiumFrames {
  test::ChromiumScreenshot Shot;
  QImage Page;
  int Size = 0;
  // The top-left AWidth x AHeight pixels of the AIndex-th picture's frame.
  QImage Frame(size_t AIndex, int AWidth, int AHeight) const {
    const auto columns = static_cast<size_t>(Shot.Columns);
    return Page.copy(static_cast<int>(AIndex % columns) * Size, static_cast<int>(AIndex / columns) * Size, AWidth,
                     AHeight);
  }
};

// APictures: a name and the attributes and content of an <svg> element (all but its "<svg xmlns=...").
ChromiumFrames DrawnByChromium(const std::vector<std::pair<std::string, std::string>>& APictures, int ASize,
                               const test::TempDir& ADir) {
  std::vector<std::pair<std::string, std::string>> frames;
  for (const auto& [name, svg] : APictures)
    frames.emplace_back(name, R"(<!DOCTYPE html><html><body style="margin:0;background:white">)"
                              R"(<svg xmlns="http://www.w3.org/2000/svg" style="display:block" )" +
                                  svg + "</svg></body></html>");
  ChromiumFrames result;
  result.Shot = test::RunChromiumScreenshot(frames, ADir.Path().string(), ASize, ASize);
  result.Size = ASize;
  if (result.Shot.Started)
    result.Page = QImage(QString::fromStdString(result.Shot.PngPath)).convertToFormat(QImage::Format_RGB32);
  return result;
}

// Each case's `name` and `body` as a 40 x 40 picture, drawn by Chromium in frames of 60 px.
template <class TCases>
ChromiumFrames DrawnByChromium40(const TCases& ACases) {
  std::vector<std::pair<std::string, std::string>> pictures;
  for (const auto& c : ACases) pictures.emplace_back(c.name, R"(width="40" height="40" viewBox="0 0 40 40">)" + c.body);
  test::TempDir dir;
  return DrawnByChromium(pictures, 60, dir);
}

// Each file as Chromium shows it as a 40 x 40 picture (an <img>, so its own DTD is read as a document's), in
// frames of 60 px.
ChromiumFrames ShownAsPictures(const std::vector<std::filesystem::path>& AFiles, const test::TempDir& ADir) {
  std::vector<std::pair<std::string, std::string>> frames;
  for (const auto& file : AFiles)
    frames.emplace_back(file.stem().string(),
                        R"(<!DOCTYPE html><html><body style="margin:0;background:white"><img src="file://)" +
                            test::HtmlAttributeEscape(file.string()) +
                            R"(" width="40" height="40" style="display:block"></body></html>)");
  ChromiumFrames result;
  result.Shot = test::RunChromiumScreenshot(frames, ADir.Path().string(), 60, 60);
  result.Size = 60;
  if (result.Shot.Started)
    result.Page = QImage(QString::fromStdString(result.Shot.PngPath)).convertToFormat(QImage::Format_RGB32);
  return result;
}

TEST_F(SvgDrawing, PercentStrokeWidthsAreAsThickAsChromiumDrawsThem) {
  // A percentage is of the view's normalised diagonal; bands across views of three shapes.
  const struct {
    const char* name;
    std::string svg;
    int width, height;
    bool vertical;  // the band runs across: measured down a column
  } cases[] = {
      {"square",
       R"(viewBox="0 0 200 200" width="100" height="100"><line x1="0" y1="100" x2="200" y2="100" stroke="red" )"
       R"(stroke-width="20%"/>)",
       100, 100, true},
      {"wide",
       R"(viewBox="0 0 300 100" width="150" height="50"><line x1="0" y1="50" x2="300" y2="50" stroke="red" )"
       R"(stroke-width="10%"/>)",
       150, 50, true},
      {"tall",
       R"(viewBox="0 0 100 300" width="50" height="150"><g style="stroke-width:8%"><line x1="50" y1="0" x2="50" )"
       R"(y2="300" stroke="red"/></g>)",
       50, 150, false},
      {"plain",
       R"(viewBox="0 0 200 200" width="100" height="100"><line x1="0" y1="100" x2="200" y2="100" stroke="red" )"
       R"(stroke-width="20"/>)",
       100, 100, true},
  };
  std::vector<std::pair<std::string, std::string>> pictures;
  for (const auto& c : cases) pictures.emplace_back(c.name, c.svg);
  test::TempDir dir;
  const ChromiumFrames chromium = DrawnByChromium(pictures, 160, dir);
  if (!chromium.Shot.Started) TW_PEER_MISSING() << "headless Chromium did not run: " << chromium.Shot.Error;
  ASSERT_FALSE(chromium.Page.isNull());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const QImage theirs = chromium.Frame(i, c.width, c.height);
    TVgGraphicsSVGImport svg;
    svg.LoadFromText(R"(<svg xmlns="http://www.w3.org/2000/svg" )" + c.svg + "</svg>");
    const QImage ours = Draw(svg, c.width, c.height, {0, 0, static_cast<float>(c.width), static_cast<float>(c.height)});
    const int theirRun = RedRunThrough(theirs, c.width / 2, c.height / 2, c.vertical);
    ASSERT_GT(theirRun, 0);
    EXPECT_NEAR(RedRunThrough(ours, c.width / 2, c.height / 2, c.vertical), theirRun, 1);
  }
}

// The reddish pixels of a picture drawn over white (an outline of red over lime or white).
int ReddishPixels(const QImage& AImage) {
  int n = 0;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) {
      const QColor c = AImage.pixelColor(x, y);
      n += c.red() > 100 && c.green() < 160 && c.blue() < 160;
    }
  return n;
}

// A stroke width of 0, wherever it is given, draws no outline in either context, as Chromium draws it.
TEST_F(SvgDrawing, AZeroStrokeWidthDrawsNoStroke) {
  const struct {
    const char* name;
    std::string body;
    bool outline = false;
  } cases[] = {
      {"element", R"(<rect x="5" y="5" width="30" height="30" fill="lime" stroke="red" stroke-width="0"/>)"},
      {"decimal", R"(<rect x="5" y="5" width="30" height="30" fill="lime" stroke="red" stroke-width="0.0"/>)"},
      {"group", R"(<g stroke-width="0"><rect x="5" y="5" width="30" height="30" fill="lime" stroke="red"/></g>)"},
      {"rule", R"(<style>.z{stroke-width:0}</style>)"
               R"(<rect class="z" x="5" y="5" width="30" height="30" fill="lime" stroke="red"/>)"},
      // the control: a thin outline still shows
      {"thin", R"(<rect x="5" y="5" width="30" height="30" fill="lime" stroke="red" stroke-width="1"/>)", true},
  };
  const ChromiumFrames chromium = DrawnByChromium40(cases);
  if (!chromium.Shot.Started) TW_PEER_MISSING() << "headless Chromium did not run: " << chromium.Shot.Error;
  ASSERT_FALSE(chromium.Page.isNull());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const int theirs = ReddishPixels(chromium.Frame(i, 40, 40));
    TVgGraphicsSVGImport svg;
    svg.LoadFromText(Doc("0 0 40 40", cases[i].body));
    for (const bool native : {true, false}) {
      SCOPED_TRACE(native);
      const int ours = ReddishPixels(Draw(svg, 40, 40, {0, 0, 40, 40}, native));
      // The canvas context draws a thin outline unsmoothed: only that there is one is compared.
      if (cases[i].outline) {
        EXPECT_GT(theirs, 0);
        EXPECT_GT(ours, 0);
      } else {
        EXPECT_NEAR(ours, theirs, 8);
      }
    }
  }
}

// A corner sharper than the miter limit (sides meeting at 16 degrees, a miter 7 widths long against a limit of 4)
// is bevelled, as Chromium draws it: nothing past the corner, where a miter cut at the limit would reach 20 on.
TEST_F(SvgDrawing, ACornerPastTheMiterLimitIsBevelledAsChromiumDrawsIt) {
  const struct {
    const char* name;
    std::string body;
  } cases[] = {{"sharp", R"(<polyline points="10,40 80,30 10,20" fill="none" stroke="red" stroke-width="10" )"
                         R"(stroke-miterlimit="4"/>)"}};
  std::vector<std::pair<std::string, std::string>> pictures;
  for (const auto& c : cases) pictures.emplace_back(c.name, R"(width="120" height="60" viewBox="0 0 120 60">)" + c.body);
  test::TempDir dir;
  const ChromiumFrames chromium = DrawnByChromium(pictures, 130, dir);
  if (!chromium.Shot.Started) TW_PEER_MISSING() << "headless Chromium did not run: " << chromium.Shot.Error;
  ASSERT_FALSE(chromium.Page.isNull());
  const QImage theirs = chromium.Frame(0, 120, 60);
  TVgGraphicsSVGImport svg;
  svg.LoadFromText(Doc("0 0 120 60", cases[0].body));
  const QImage ours = Draw(svg, 120, 60, {0, 0, 120, 60});
  // The bevel ends within a pixel past the corner at x = 80; a miter cut at the limit would reach x = 100.
  for (const int x : {77, 84, 90, 96}) {
    EXPECT_EQ(IsRed(ours, x, 30), IsRed(theirs, x, 30)) << x << ",30";
  }
  EXPECT_TRUE(IsRed(theirs, 77, 30)) << "Chromium draws the corner";
  EXPECT_FALSE(IsRed(theirs, 90, 30)) << "Chromium bevels the corner";
}

// A negative stroke width is held at 0: no outline in either context (Chromium ignores such a width and draws
// the default 1), and never a pen the context cannot use.
TEST_F(SvgDrawing, ANegativeStrokeWidthDrawsNoStroke) {
  const auto picture = [](const std::string& AStroke) {
    return Doc("0 0 40 40", R"(<rect x="5" y="5" width="30" height="30" fill="lime" )" + AStroke + "/>");
  };
  for (const bool native : {true, false}) {
    SCOPED_TRACE(native);
    TVgGraphicsSVGImport negative, unstroked;
    negative.LoadFromText(picture(R"(stroke="red" stroke-width="-10")"));
    unstroked.LoadFromText(picture(""));
    const QImage drawn = Draw(negative, 160, 160, {0, 0, 160, 160}, native);
    EXPECT_EQ(drawn, Draw(unstroked, 160, 160, {0, 0, 160, 160}, native));
    EXPECT_EQ(ReddishPixels(drawn), 0);
  }
}

// A gradient without stops paints nothing, natively, through the canvas context and in a generated bitmap alike.
TEST_F(SvgDrawing, AGradientWithoutStopsPaintsNothingInEitherContext) {
  for (const char* gradient : {R"(<linearGradient id="e"/>)", R"(<radialGradient id="e"/>)",
                               R"(<linearGradient id="e"></linearGradient>)"}) {
    SCOPED_TRACE(gradient);
    TVgGraphicsSVGImport svg;
    svg.LoadFromText(Doc("0 0 40 40", std::string("<defs>") + gradient +
                                          R"~(</defs><rect width="40" height="40" fill="url(#e)"/>)~"));
    for (const bool native : {true, false}) {
      SCOPED_TRACE(native);
      const QImage drawn = Draw(svg, 40, 40, {0, 0, 40, 40}, native);
      EXPECT_EQ(drawn.pixelColor(20, 20), QColor(Qt::white));
      EXPECT_EQ(drawn.pixelColor(2, 37), QColor(Qt::white));
    }
    test::TempDir dir;
    auto bitmap = svg.GenerateBitmap(-1, -1);
    ASSERT_NE(bitmap, nullptr);
    bitmap->SaveToFile(dir / "nostops.png");
    const QImage generated = OnWhite(QImage(QString::fromStdString((dir / "nostops.png").string())));
    ASSERT_FALSE(generated.isNull());
    EXPECT_EQ(generated.pixelColor(20, 20), QColor(Qt::white));
  }
}

// What a picture of text put on the page: how many pixels are not white, and their mean colour.
struct DrawnInk {
  int count = 0;
  double red = 0, green = 0, blue = 0;
};

DrawnInk InkOf(const QImage& AImage) {
  DrawnInk ink;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) {
      const QColor c = AImage.pixelColor(x, y);
      if (c.red() > 240 && c.green() > 240 && c.blue() > 240) continue;
      ++ink.count, ink.red += c.red(), ink.green += c.green(), ink.blue += c.blue();
    }
  if (ink.count > 0) ink.red /= ink.count, ink.green /= ink.count, ink.blue /= ink.count;
  return ink;
}

// Two gradients of one colour each (g red, h blue) and a clip shape over the whole 40 x 40 picture.
constexpr const char* kPaints =
    R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="red"/>)~"
    R"~(</linearGradient><linearGradient id="h"><stop offset="0" stop-color="blue"/><stop offset="1" )~"
    R"~(stop-color="blue"/></linearGradient><clipPath id="c"><rect width="40" height="40"/></clipPath></defs>)~";

TEST_F(SvgDrawing, ColourFunctionsAndInheritPaintAsChromiumPaintsThem) {
  const struct {
    const char* name;
    std::string body;
    int x = 20, y = 20;  // the pixel compared
    bool ink = false;    // text: the count and mean colour of the drawn pixels compared instead (the fonts differ)
  } cases[] = {
      {"over", R"~(<rect width="40" height="40" fill="rgb(300,0,-20)"/>)~"},
      {"fraction", R"~(<rect width="40" height="40" fill="rgb(255.5,0,0)"/>)~"},
      {"spaced", R"~(<rect width="40" height="40" fill="RGB( 0 , 128.4 , 0 )"/>)~"},
      {"percent", R"~(<rect width="40" height="40" fill="rgb(-10%,50%,150%)"/>)~"},
      {"stop", R"~(<defs><linearGradient id="s"><stop offset="0" stop-color="rgb(0,0,400)"/>)~"
               R"~(<stop offset="1" stop-color="rgb(0,0,255.9)"/></linearGradient></defs>)~"
               R"~(<rect width="40" height="40" fill="url(#s)"/>)~"},
      // A stop colour that is no colour is ignored: the stop keeps the one it had.
      {"stopnocolour",
       R"~(<defs><linearGradient id="s"><stop offset="0" stop-color="lime" style="stop-color:#zzzzzz"/>)~"
       R"~(<stop offset="1" stop-color="lime" style="stop-color:url(#s)"/></linearGradient></defs>)~"
       R"~(<rect width="40" height="40" fill="url(#s)"/>)~"},
      {"inherit", R"~(<g fill="red"><rect width="40" height="40" fill="inherit"/></g>)~"},
      // "inherit" after the element's own value takes the parent's.
      {"inheritafterown", R"~(<g fill="blue"><rect width="40" height="40" fill="red" style="fill:inherit"/></g>)~"},
      {"inheritinstyle", R"~(<g fill="blue"><rect width="40" height="40" style="fill:red; fill:inherit"/></g>)~"},
      {"strokeinherit", R"~(<g stroke="blue"><line x1="0" y1="20" x2="40" y2="20" stroke-width="10" stroke="red" )~"
                        R"~(style="stroke:inherit"/></g>)~"},
      {"widthinherit",
       R"~(<g stroke-width="20"><line x1="0" y1="20" x2="40" y2="20" stroke="red" )~"
       R"~(stroke-width="2" style="stroke-width:inherit"/></g>)~",
       20, 27},
      // An opacity may be written as a percentage.
      {"opacitypercent", R"~(<rect width="40" height="40" fill="blue" opacity="50%"/>)~"},
      {"stopopacitypercent", R"~(<defs><linearGradient id="o"><stop offset="0" stop-color="blue" stop-opacity="50%"/>)~"
                             R"~(<stop offset="1" stop-color="blue" stop-opacity="25%"/></linearGradient></defs>)~"
                             R"~(<rect width="40" height="40" fill="url(#o)"/>)~"},
      {"ruleinherit", R"~(<g fill-rule="evenodd"><path fill="red" fill-rule="nonzero" style="fill-rule:inherit" )~"
                      R"~(d="M0 0H40V40H0Z M10 10H30V30H10Z"/></g>)~"},
      {"named", R"~(<defs><linearGradient id="inherit"><stop offset="0" stop-color="blue"/>)~"
                R"~(<stop offset="1" stop-color="blue"/></linearGradient></defs>)~"
                R"~(<rect width="40" height="40" fill="url(#inherit)"/>)~"},
      {"inheritcapitals", R"~(<g fill="blue"><rect width="40" height="40" fill="Inherit"/></g>)~"},
      // Text is filled as shapes are: black at the top, the group's paint under a group.
      {"textinherit", R"~(<text x="0" y="35" font-size="40" fill="inherit">WW</text>)~", 20, 20, true},
      {"textinheritgroup", R"~(<g fill="blue"><text x="0" y="35" font-size="40" fill="inherit">WW</text></g>)~", 20, 20,
       true},
      {"textinheritafterown",
       R"~(<g fill="blue"><text x="0" y="35" font-size="40" fill="red" style="fill:inherit">WW</text></g>)~", 20, 20,
       true},
      {"textgroup", R"~(<g fill="blue"><text x="0" y="35" font-size="40">WW</text></g>)~", 20, 20, true},
      // A class rule that gives only the size leaves the fill to the text or its parents; one with a fill decides.
      {"textclasssizeown",
       R"~(<style>.c{font-size:40px}</style><text class="c" x="0" y="35" font-size="40" fill="red">WW</text>)~", 20, 20,
       true},
      {"textclasssizestyle",
       R"~(<style>.c{font-size:40px}</style><text class="c" x="0" y="35" font-size="40" style="fill:red">WW</text>)~",
       20, 20, true},
      {"textclasssizegroup",
       R"~(<style>.c{font-size:40px}</style><g fill="blue"><text class="c" x="0" y="35" font-size="40">WW</text></g>)~",
       20, 20, true},
      {"textclassfill",
       R"~(<style>.c{fill:red}</style><g fill="blue"><text class="c" x="0" y="35" font-size="40" fill="lime">WW</text>)~"
       R"~(</g>)~",
       20, 20, true},
      // Shapes likewise: a class rule decides the paint it gives; the shape or its parents the rest.
      {"classstrokeownfill", R"~(<style>.c{stroke:blue}</style><rect class="c" width="40" height="40" fill="red"/>)~"},
      {"classfillownstroke",
       R"~(<style>.c{fill:blue}</style><rect class="c" x="10" y="10" width="20" height="20" stroke="red" )~"
       R"~(stroke-width="10"/>)~",
       7, 20},
      {"classfilloverown", R"~(<style>.c{fill:blue}</style><rect class="c" width="40" height="40" fill="red"/>)~"},
      {"classnothinggroup",
       R"~(<style>.c{font-size:20px}</style><g fill="blue"><rect class="c" width="40" height="40"/></g>)~"},
      {"classownwidth",
       R"~(<style>.c{stroke:red}</style><line class="c" x1="0" y1="20" x2="40" y2="20" stroke-width="20"/>)~", 20, 27},
      {"classownopacity",
       R"~(<style>.c{fill:blue}</style><rect class="c" width="40" height="40" fill="red" opacity="0.5"/>)~"},
      // A group's class rule reaches its children, before the group's own attributes.
      {"classgroupfill", R"~(<style>.c{fill:red}</style><g class="c"><rect width="40" height="40"/></g>)~"},
      {"classgroupoverown",
       R"~(<style>.c{fill:red}</style><g class="c" fill="blue"><rect width="40" height="40"/></g>)~"},
      {"classgroupstroke",
       R"~(<style>.c{stroke:blue;stroke-width:20}</style><g class="c"><rect x="10" y="10" width="20" height="20" )~"
       R"~(fill="none"/></g>)~",
       10, 20},
      {"classgrouptext", R"~(<style>.c{fill:red}</style><g class="c"><text x="0" y="35" font-size="40">WW</text></g>)~",
       20, 20, true},
      // display none hides an element that has a class.
      {"classdisplaynone", R"~(<style>.c{fill:red}</style><rect class="c" width="40" height="40" display="none"/>)~"},
      {"classstyledisplaynone",
       R"~(<style>.c{fill:red}</style><rect class="c" width="40" height="40" style="display:none"/>)~"},
      // A stroke's gradient does not fill the shape: the group's none does, or the default black.
      {"strokegradientgroupnone",
       R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)~"
       R"~(</linearGradient></defs><g fill="none"><rect x="5" y="5" width="30" height="30" stroke="url(#g)" )~"
       R"~(stroke-width="4"/></g>)~"},
      {"strokegradientnofill",
       R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)~"
       R"~(</linearGradient></defs><rect x="5" y="5" width="30" height="30" stroke="url(#g)" stroke-width="4"/>)~"},
      // Nor does a class rule's stroke gradient.
      {"classstrokegradient",
       R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)~"
       R"~(</linearGradient></defs><style>.c{stroke:url(#g);stroke-width:4}</style>)~"
       R"~(<rect class="c" x="5" y="5" width="30" height="30"/>)~"},
      {"classstrokegradientgroupnone",
       R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)~"
       R"~(</linearGradient></defs><style>.c{stroke:url(#g);stroke-width:4}</style>)~"
       R"~(<g fill="none"><rect class="c" x="5" y="5" width="30" height="30"/></g>)~"},
      {"classfillandstrokegradient",
       R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)~"
       R"~(</linearGradient></defs><style>.c{fill:lime;stroke:url(#g)}</style>)~"
       R"~(<rect class="c" x="5" y="5" width="30" height="30"/>)~"},
      // A group's class rule that fills with a gradient fills its children.
      {"classgroupgradient",
       R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)~"
       R"~(</linearGradient></defs><style>.c{fill:url(#g)}</style><g class="c"><rect width="40" height="40"/></g>)~"},
      // The class rule of a clip shape paints nothing it clips.
      {"clipclassgroup",
       R"~(<defs><clipPath id="c"><rect class="m" width="40" height="40"/></clipPath></defs>)~"
       R"~(<style>.k{clip-path:url(#c)} .m{fill:blue}</style><g class="k"><rect width="40" height="40"/></g>)~"},
      {"clipclassgroupnone",
       R"~(<defs><clipPath id="c"><rect class="m" width="40" height="40"/></clipPath></defs>)~"
       R"~(<style>.k{clip-path:url(#c)} .m{fill:none}</style><g class="k"><rect width="40" height="40"/></g>)~"},
      {"clipclassgrouptext",
       R"~(<defs><clipPath id="c"><rect class="m" width="40" height="40"/></clipPath></defs>)~"
       R"~(<style>.k{clip-path:url(#c)} .m{fill:none}</style>)~"
       R"~(<g class="k"><text x="0" y="35" font-size="40">WW</text></g>)~",
       20, 20, true},
      // The style attribute beats the class rule, which beats a presentation attribute.
      {"classgradientstylefill",
       R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)~"
       R"~(</linearGradient></defs><style>.c{fill:url(#g)}</style>)~"
       R"~(<rect class="c" width="40" height="40" style="fill:red"/>)~"},
      {"classgradientstylenone",
       R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)~"
       R"~(</linearGradient></defs><style>.c{fill:url(#g)}</style>)~"
       R"~(<rect class="c" width="40" height="40" stroke="lime" stroke-width="4" style="fill:none"/>)~"},
      {"classgradientownfill",
       R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)~"
       R"~(</linearGradient></defs><style>.c{fill:url(#g)}</style>)~"
       R"~(<rect class="c" width="40" height="40" fill="lime"/>)~"},
      {"classfillstylefill",
       R"~(<style>.c{fill:blue}</style><rect class="c" width="40" height="40" style="fill:red"/>)~"},
      {"classfillstyleinherit",
       R"~(<style>.c{fill:red}</style><g fill="lime"><rect class="c" width="40" height="40" style="fill:inherit"/></g>)~"},
      {"classstrokestylestroke",
       R"~(<style>.c{stroke:blue;stroke-width:4}</style><rect class="c" x="10" y="10" width="20" height="20" )~"
       R"~(style="stroke:red;stroke-width:10"/>)~",
       7, 20},
      {"classopacitystyleopacity",
       R"~(<style>.c{opacity:0.2}</style><rect class="c" width="40" height="40" fill="blue" style="opacity:0.6"/>)~"},
      {"classopacityownopacity",
       R"~(<style>.c{opacity:0.2}</style><rect class="c" width="40" height="40" fill="blue" opacity="0.6"/>)~"},
      {"classdisplaystyledisplaynone",
       R"~(<style>.c{display:inline;fill:red}</style><rect class="c" width="40" height="40" style="display:none"/>)~"},
      {"classgroupgradientstylefill",
       R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)~"
       R"~(</linearGradient></defs><style>.c{fill:url(#g)}</style>)~"
       R"~(<g class="c" style="fill:lime"><rect width="40" height="40"/></g>)~"},
      // A class rule whose paint names no element gives the rest it holds.
      {"classurlmissingfill",
       R"~(<style>.c{fill:red;stroke:url(#nothere)}</style><rect class="c" width="40" height="40"/>)~"},
      // Every rule of every class name paints the element; the later rule in the sheet decides a property both give.
      {"twoclasses", R"~(<style>.a{fill:red} .b{stroke:blue}</style><rect class="a b" width="40" height="40"/>)~"},
      {"twoclasseslaterrule",
       R"~(<style>.a{fill:red} .b{fill:lime}</style><rect class="b a" width="40" height="40" fill="blue"/>)~"},
      {"twoclassesstroke",
       R"~(<style>.a{fill:red} .b{stroke:blue;stroke-width:10}</style>)~"
       R"~(<rect class="a b" x="10" y="10" width="20" height="20"/>)~",
       7, 20},
      {"classtworules", R"~(<style>.a{stroke:blue} .a{fill:red}</style><rect class="a" width="40" height="40"/>)~"},
      {"twoclassestext",
       R"~(<style>.a{font-size:40px} .b{fill:red}</style><text class="a b" x="0" y="35" font-size="40">WW</text>)~", 20,
       20, true},
      // A type, an id or an enclosing element before the class narrows the rule; the more specific rule decides.
      {"typeclassbeforeclass",
       R"~(<style>rect.a{fill:red} .a{fill:blue}</style><rect class="a" width="40" height="40"/>)~"},
      {"descendantbeforeclass",
       R"~(<style>svg .a{fill:red} .a{fill:blue}</style><rect class="a" width="40" height="40"/>)~"},
      {"othertypeafterclass",
       R"~(<style>.a{fill:red} text.a{fill:blue}</style><rect class="a" width="40" height="40"/>)~"},
      {"otheridafterclass",
       R"~(<style>.a{fill:red} #other .a{fill:blue}</style><rect class="a" width="40" height="40"/>)~"},
      {"idancestorafterclass",
       R"~(<style>.a{fill:red} #other .a{fill:blue}</style><g id="other"><rect class="a" width="40" height="40"/></g>)~"},
      // A stroke whose url names no element paints no stroke: the shape's own fill shows where the band would be.
      {"classstrokeurlmissingownfill",
       R"~(<style>.c{stroke:url(#nothere);stroke-width:10}</style>)~"
       R"~(<rect class="c" x="5" y="5" width="30" height="30" fill="lime"/>)~",
       6, 20},
      {"classgroupstrokeurlmissing",
       R"~(<style>.c{stroke:url(#nothere);stroke-width:10}</style>)~"
       R"~(<g class="c"><rect x="5" y="5" width="30" height="30" fill="lime"/></g>)~",
       6, 20},
      // A style declaration that is no paint is dropped.
      {"stylenopaintclass",
       R"~(<style>.c{fill:blue}</style><rect class="c" width="40" height="40" style="fill:foo"/>)~"},
      {"stylenopaintown", R"~(<rect width="40" height="40" fill="blue" style="fill:foo"/>)~"},
      // A rule that clips paints as any rule does: its gradient fill, its stroke that names nothing.
      {"clipfillgradient", std::string(kPaints) +
                               R"~(<style>.k{clip-path:url(#c);fill:url(#g)}</style><rect class="k" width="40" height="40"/>)~"},
      {"clipandgradientclasses",
       std::string(kPaints) +
           R"~(<style>.k{clip-path:url(#c)} .d{fill:url(#g)}</style><rect class="k d" width="40" height="40"/>)~"},
      {"clipstrokeurlmissing",
       std::string(kPaints) + R"~(<style>.k{clip-path:url(#c);stroke:url(#nothere);stroke-width:10}</style>)~"
       R"~(<rect class="k" x="5" y="5" width="30" height="30" fill="lime"/>)~",
       6, 20},
      // Fill and stroke each naming a gradient: the fill's fills.
      {"fillandstrokegradients",
       std::string(kPaints) +
           R"~(<rect x="5" y="5" width="30" height="30" fill="url(#g)" stroke="url(#h)" stroke-width="2"/>)~"},
      {"classfillandstrokegradients",
       std::string(kPaints) + R"~(<style>.c{fill:url(#g);stroke:url(#h);stroke-width:2}</style>)~"
                              R"~(<rect class="c" x="5" y="5" width="30" height="30"/>)~"},
      // A rule's "inherit" takes the parent's value over the element's own attribute.
      {"classinherit",
       R"~(<style>.c{fill:inherit}</style><g fill="blue"><rect class="c" width="40" height="40" fill="red"/></g>)~"},
      {"classinheritstroke",
       R"~(<style>.c{stroke:inherit}</style><g stroke="blue"><line class="c" x1="0" y1="20" x2="40" y2="20" )~"
       R"~(stroke-width="10" stroke="red"/></g>)~"},
  };
  const ChromiumFrames chromium = DrawnByChromium40(cases);
  if (!chromium.Shot.Started) TW_PEER_MISSING() << "headless Chromium did not run: " << chromium.Shot.Error;
  ASSERT_FALSE(chromium.Page.isNull());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const QColor theirs = chromium.Frame(i, 40, 40).pixelColor(c.x, c.y);
    TVgGraphicsSVGImport svg;
    svg.LoadFromText(Doc("0 0 40 40", c.body));
    if (c.ink) {
      const DrawnInk mine = InkOf(Draw(svg, 40, 40, {0, 0, 40, 40})), chromiums = InkOf(chromium.Frame(i, 40, 40));
      ASSERT_GT(chromiums.count, 100);
      EXPECT_NEAR(mine.count, chromiums.count, chromiums.count / 4);
      EXPECT_NEAR(mine.red, chromiums.red, 30);
      EXPECT_NEAR(mine.green, chromiums.green, 30);
      EXPECT_NEAR(mine.blue, chromiums.blue, 30);
      continue;
    }
    const QColor ours = Draw(svg, 40, 40, {0, 0, 40, 40}).pixelColor(c.x, c.y);
    EXPECT_NEAR(ours.red(), theirs.red(), 3) << theirs.name().toStdString() << " " << ours.name().toStdString();
    EXPECT_NEAR(ours.green(), theirs.green(), 3) << theirs.name().toStdString() << " " << ours.name().toStdString();
    EXPECT_NEAR(ours.blue(), theirs.blue(), 3) << theirs.name().toStdString() << " " << ours.name().toStdString();
  }
}

// The rectangle the red pixels of a picture over white span; empty when there are none.
QRect RedInkBounds(const QImage& AImage) {
  QRect ink;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) {
      const QColor c = AImage.pixelColor(x, y);
      if (c.red() > 150 && c.green() < 110 && c.blue() < 110) ink |= QRect(x, y, 1, 1);
    }
  return ink;
}

// A span or text node that gives no position goes on where the text before it ended, on its text's line, in
// the colour it gives itself: its red letters stand where Chromium draws them, in either context. Each
// context sets every text off Chromium's place by its own amount (our line stands on y, its bottom there, not
// its baseline; the native context leaves room before the letters): that amount, taken from a text at a place
// of its own, is allowed, and nothing more.
TEST_F(SvgDrawing, TextSpansGoOnAlongTheLineAsChromiumDrawsThem) {
  const std::string text = R"~(<text font-family="DejaVu Sans" font-size="30" )~";
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"placed", text + R"~(x="40" y="40" fill="red">N</text>)~"},
      {"after", text + R"~(x="2" y="40">H<tspan fill="red">N</tspan></text>)~"},
      {"onlyx", text + R"~(x="2" y="40"><tspan x="40" fill="red">N</tspan></text>)~"},
      {"alone", text + R"~(x="10" y="40"><tspan fill="red">N</tspan></text>)~"},
      {"both", text + R"~(x="2" y="40"><tspan x="40" y="50" fill="red">N</tspan></text>)~"},
      {"onlyy", text + R"~(x="2" y="50">H<tspan y="30" fill="red">N</tspan></text>)~"},
      {"afterspans", text + R"~(x="2" y="40"><tspan>H</tspan>I<tspan fill="red">N</tspan></text>)~"},
      {"nested", text + R"~(x="2" y="40"><tspan>H<tspan>I</tspan>I<tspan fill="red">N</tspan></tspan></text>)~"},
      // The space before a span stays between the letters.
      {"afterspace", text + R"~(x="2" y="40">H <tspan fill="red">N</tspan></text>)~"},
      // White space as a reader of SVG takes it: a run is one space, line breaks and tabs are spaces, what
      // leads the text is dropped, and a space that ends one run drops the space that starts the next.
      {"twospace", text + R"~(x="2" y="40">H  I <tspan fill="red">N</tspan></text>)~"},
      {"tabs", text + "x=\"2\" y=\"40\">H\t\tI\t<tspan fill=\"red\">N</tspan></text>"},
      {"pretty", text + "x=\"2\" y=\"40\">\n    H\n    <tspan fill=\"red\">N</tspan>\n</text>"},
      {"lead", text + "x=\"2\" y=\"40\" fill=\"red\">\n    N\n</text>"},
      {"spacedspans", text + R"~(x="2" y="40"><tspan>H </tspan> I <tspan fill="red">N</tspan></text>)~"},
      // A no-break space at the end keeps its room before the span after it.
      {"nbsp", text + R"~(x="2" y="40">H&#160;<tspan fill="red">N</tspan></text>)~"},
      {"nbspspan", text + R"~(x="2" y="40"><tspan>H&#160;</tspan><tspan fill="red">N</tspan></text>)~"},
      // White space alone between two spans is a space between their letters; a run of it (a line break and an
      // indent) is one, and that before the first span and after the last is dropped.
      {"spacebetween", text + R"~(x="2" y="40"><tspan>H</tspan> <tspan fill="red">N</tspan></text>)~"},
      {"breakbetween", text + "x=\"2\" y=\"40\"><tspan>H</tspan>\n   <tspan fill=\"red\">N</tspan></text>"},
      {"prettyspans", text + "x=\"2\" y=\"40\">\n  <tspan>H</tspan>\n  <tspan fill=\"red\">N</tspan>\n</text>"},
      {"prettylead", text + "x=\"2\" y=\"40\">\n  <tspan fill=\"red\">N</tspan>\n  <tspan>H</tspan>\n</text>"},
      {"spaceafterspan", text + R"~(x="2" y="40"><tspan>H </tspan> <tspan fill="red">N</tspan></text>)~"},
      // A span that is not shown takes no part in the line: its white space does not swallow the space after it.
      {"hiddenspace", text + R"~(x="2" y="40">H<tspan display="none"> </tspan> <tspan fill="red">N</tspan></text>)~"},
  };
  constexpr int W = 120, H = 60;
  std::vector<std::pair<std::string, std::string>> pictures;
  for (const auto& c : cases)
    pictures.emplace_back(c.name, R"(width="120" height="60" viewBox="0 0 120 60">)" + c.body);
  test::TempDir dir;
  const ChromiumFrames chromium = DrawnByChromium(pictures, W, dir);
  if (!chromium.Shot.Started) TW_PEER_MISSING() << "headless Chromium did not run: " << chromium.Shot.Error;
  ASSERT_FALSE(chromium.Page.isNull());
  for (const bool native : {true, false}) {
    SCOPED_TRACE(native ? "native" : "canvas");
    QPoint offset;  // ours less Chromium's, for the text placed by itself
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].name);
      const QRect theirs = RedInkBounds(chromium.Frame(i, W, H));
      ASSERT_GT(theirs.width(), 10);
      TVgGraphicsSVGImport svg;
      svg.LoadFromText(Doc("0 0 120 60", cases[i].body));
      const QRect ours = RedInkBounds(Draw(svg, W, H, {0, 0, W, H}, native));
      if (ours.isEmpty()) {
        ADD_FAILURE() << "no red letters in the picture";
        continue;
      }
      if (i == 0) {
        offset = ours.bottomLeft() - theirs.bottomLeft();
        ASSERT_LE(std::abs(offset.x()), 6);
        ASSERT_LE(std::abs(offset.y()), 10);
        continue;
      }
      EXPECT_NEAR(ours.left() - offset.x(), theirs.left(), 2);
      EXPECT_NEAR(ours.right() - offset.x(), theirs.right(), 2);
      EXPECT_NEAR(ours.bottom() - offset.y(), theirs.bottom(), 2);
    }
  }
}

// Pretty-printed text (its letters on a line of their own, indented) stands where the letters alone stand, in
// either context: the line breaks and the indent are white space, not lines and room.
TEST_F(SvgDrawing, PrettyPrintedTextStandsWhereItsLettersAloneStand) {
  const std::string open = R"~(<text font-family="DejaVu Sans" font-size="30" x="2" y="40" fill="red">)~";
  for (const bool native : {true, false}) {
    SCOPED_TRACE(native ? "native" : "canvas");
    TVgGraphicsSVGImport plain, pretty;
    plain.LoadFromText(Doc("0 0 160 60", open + "N</text>"));
    pretty.LoadFromText(Doc("0 0 160 60", open + "\n    N\n</text>"));
    const QRect a = RedInkBounds(Draw(plain, 160, 60, {0, 0, 160, 60}, native));
    const QRect b = RedInkBounds(Draw(pretty, 160, 60, {0, 0, 160, 60}, native));
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NEAR(b.left(), a.left(), 2);
    EXPECT_NEAR(b.bottom(), a.bottom(), 2);
  }
}

// Each case's pixel (x, y) of its 40 x 40 picture drawn by ADraw (natively, and through the canvas context where
// the paint there does not show in part: that context paints each colour solid) against Chromium's.
template <class TCases, class FDraw>
void ExpectBlendedAsChromium(const TCases& ACases, FDraw ADraw) {
  const ChromiumFrames chromium = DrawnByChromium40(ACases);
  if (!chromium.Shot.Started) TW_PEER_MISSING() << "headless Chromium did not run: " << chromium.Shot.Error;
  ASSERT_FALSE(chromium.Page.isNull());
  for (size_t i = 0; i < std::size(ACases); ++i) {
    const auto& c = ACases[i];
    SCOPED_TRACE(c.name);
    const QColor theirs = chromium.Frame(i, 40, 40).pixelColor(c.x, c.y);
    TVgGraphicsSVGImport svg;
    svg.LoadFromText(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40">)" + c.body + "</svg>");
    for (const bool native : {true, false}) {
      if (!native && c.partly) continue;
      SCOPED_TRACE(native ? "native" : "canvas");
      const QColor ours = ADraw(svg, native).pixelColor(c.x, c.y);
      const std::string both = theirs.name().toStdString() + " " + ours.name().toStdString();
      EXPECT_NEAR(ours.red(), theirs.red(), 4) << both;
      EXPECT_NEAR(ours.green(), theirs.green(), 4) << both;
      EXPECT_NEAR(ours.blue(), theirs.blue(), 4) << both;
    }
  }
}

// Each case's `body` as a 40 x 40 picture, drawn natively and through the canvas context, against Chromium at each
// of its points `at` (green too where AGreen: the cases that leave it out blend red and blue only). Ours are drawn
// first: a loop of links must come back whether Chromium is there or not.
template <class TCases, class FDraw>
void ExpectLinkedGradientsAsChromium(const TCases& cases, bool AGreen, FDraw ADraw) {
  std::vector<std::pair<QImage, QImage>> ours;
  for (const auto& c : cases) {
    TVgGraphicsSVGImport svg;
    svg.LoadFromText(R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~"
                     R"~(viewBox="0 0 40 40">)~" + c.body + "</svg>");
    ours.emplace_back(ADraw(svg, true), ADraw(svg, false));
  }
  const ChromiumFrames chromium = DrawnByChromium40(cases);
  if (!chromium.Shot.Started) TW_PEER_MISSING() << "headless Chromium did not run: " << chromium.Shot.Error;
  ASSERT_FALSE(chromium.Page.isNull());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    for (const QPoint& p : cases[i].at) {
      const QColor theirs = chromium.Frame(i, 40, 40).pixelColor(p);
      for (const QImage* image : {&ours[i].first, &ours[i].second}) {
        SCOPED_TRACE(image == &ours[i].first ? "native" : "canvas");
        const QColor mine = image->pixelColor(p);
        const std::string seen = "at " + std::to_string(p.x()) + "," + std::to_string(p.y()) + ": Chromium " +
                                 theirs.name().toStdString() + ", ours " + mine.name().toStdString();
        EXPECT_NEAR(mine.red(), theirs.red(), 40) << seen;
        if (AGreen) EXPECT_NEAR(mine.green(), theirs.green(), 40) << seen;
        EXPECT_NEAR(mine.blue(), theirs.blue(), 40) << seen;
      }
    }
  }
}

// A shape that is there only to be clicked (fill-opacity 0) leaves what lies beneath it in sight.
TEST_F(SvgDrawing, AFillOpacityOfZeroHidesNothing) {
  for (const bool native : {true, false}) {
    TVgGraphicsSVGImport svg;
    svg.LoadFromText(Doc("0 0 20 20", R"svg(<rect width="20" height="20" fill="red"/>)svg"
                                      R"svg(<rect width="20" height="20" fill="#000" fill-opacity="0"/>)svg"));
    EXPECT_TRUE(IsRed(Draw(svg, 20, 20, {0, 0, 20, 20}, native), 10, 10)) << native;
  }
}

// Fill and stroke opacity let the paint beneath show through as Chromium blends it, wherever they are given.
// The canvas context paints each colour solid: there a paint that does not show at all is left out, and one that
// shows in part is not compared.
TEST_F(SvgDrawing, FillAndStrokeOpacityBlendAsChromiumBlendsThem) {
  const std::string under = R"~(<rect width="40" height="40" fill="red"/>)~";
  const struct {
    const char* name;
    std::string body;
    int x = 20, y = 20;    // the pixel compared
    bool partly = true;  // the paint at that pixel shows in part
  } cases[] = {
      {"zero", under + R"~(<rect width="40" height="40" fill="blue" fill-opacity="0"/>)~", 20, 20, false},
      {"half", under + R"~(<rect width="40" height="40" fill="blue" fill-opacity="0.5"/>)~"},
      {"percent", under + R"~(<rect width="40" height="40" fill="blue" fill-opacity="25%"/>)~"},
      {"style", under + R"~(<rect width="40" height="40" style="fill:blue;fill-opacity:0.5"/>)~"},
      {"group", under + R"~(<g fill-opacity="0.5"><rect width="40" height="40" fill="blue"/></g>)~"},
      {"rule", under + R"~(<style>.h{fill-opacity:0.5}</style><rect class="h" width="40" height="40" fill="blue"/>)~"},
      {"withopacity", under + R"~(<rect width="40" height="40" fill="blue" fill-opacity="0.5" opacity="0.5"/>)~"},
      {"gradient", under + R"~(<defs><linearGradient id="b"><stop offset="0" stop-color="blue"/>)~"
                           R"~(<stop offset="1" stop-color="blue"/></linearGradient></defs>)~"
                           R"~(<rect width="40" height="40" fill="url(#b)" fill-opacity="0.5"/>)~"},
      // Beyond either end an opacity is held at that end; one that is no number is ignored.
      {"above", under + R"~(<rect width="40" height="40" fill="blue" fill-opacity="2"/>)~", 20, 20, false},
      {"below", under + R"~(<rect width="40" height="40" fill="blue" fill-opacity="-1"/>)~", 20, 20, false},
      {"notanumber", under + R"~(<rect width="40" height="40" fill="blue" fill-opacity="half"/>)~", 20, 20, false},
      {"groupzero", under + R"~(<g fill-opacity="0"><rect width="40" height="40" fill="blue"/></g>)~", 20, 20, false},
      // The outer half of the outline lies over the red ground alone; the fill is unchanged by stroke-opacity.
      {"stroke", under + R"~(<rect x="10" y="10" width="20" height="20" fill="blue" stroke="blue" )~"
                         R"~(stroke-width="10" stroke-opacity="0.5"/>)~",
       7, 20},
      {"strokefill", under + R"~(<rect x="10" y="10" width="20" height="20" fill="blue" stroke="blue" )~"
                             R"~(stroke-width="10" stroke-opacity="0.5"/>)~",
       20, 20, false},
      {"strokezero", under + R"~(<rect x="10" y="10" width="20" height="20" fill="none" stroke="blue" )~"
                             R"~(stroke-width="10" stroke-opacity="0"/>)~",
       7, 20, false},
  };
  ExpectBlendedAsChromium(cases, [this](TVgGraphicsSVGImport& ASvg, bool ANative) {
    return Draw(ASvg, 40, 40, {0, 0, 40, 40}, ANative);
  });
}

// An opacity above 1 is held at 1 before it meets fill-, stroke- or stop-opacity, as Chromium holds it.
TEST_F(SvgDrawing, OpacitiesAboveOneAreHeldBeforeTheyMultiply) {
  const std::string under = R"~(<rect width="40" height="40" fill="red"/>)~";
  const struct {
    const char* name;
    std::string body;
    int x = 20, y = 20;
    bool partly = true;  // the canvas context paints it solid: compared natively only
  } cases[] = {
      {"opacity", under + R"~(<rect width="40" height="40" fill="blue" opacity="2" fill-opacity="0.5"/>)~"},
      {"percent", under + R"~(<rect width="40" height="40" fill="blue" opacity="150%" fill-opacity="0.5"/>)~"},
      {"group", under + R"~(<g opacity="2"><rect width="40" height="40" fill="blue" fill-opacity="0.5"/></g>)~"},
      {"stop", under + R"~(<defs><linearGradient id="b"><stop offset="0" stop-color="blue" stop-opacity="2"/>)~"
                       R"~(<stop offset="1" stop-color="blue" stop-opacity="2"/></linearGradient></defs>)~"
                       R"~(<rect width="40" height="40" fill="url(#b)" fill-opacity="0.5"/>)~"},
      {"stroke", under + R"~(<rect x="10" y="10" width="20" height="20" fill="none" stroke="blue" )~"
                         R"~(stroke-width="10" opacity="2" stroke-opacity="0.5"/>)~", 7, 20},
  };
  ExpectBlendedAsChromium(cases, [this](TVgGraphicsSVGImport& ASvg, bool ANative) {
    return Draw(ASvg, 40, 40, {0, 0, 40, 40}, ANative);
  });
}

// Text whose fill is none (its own, a group's, a span's) leaves no ink in either context, nor in a generated bitmap.
TEST_F(SvgDrawing, TextFilledWithNoneDrawsNothingInEitherContext) {
  const std::string t = R"~(<text font-family="DejaVu Sans" font-size="30" x="2" y="40" )~";
  const auto ink = [](const QImage& AImage) {
    int n = 0;
    for (int y = 0; y < AImage.height(); ++y)
      for (int x = 0; x < AImage.width(); ++x) n += AImage.pixelColor(x, y) != QColor(Qt::white);
    return n;
  };
  test::TempDir dir;
  for (const std::string& body : {t + R"~(fill="none">NNN</text>)~",
                                 "<g fill=\"none\">" + t + ">NNN</text></g>",
                                 t + R"~(fill="red"><tspan fill="none">NNN</tspan></text>)~"}) {
    SCOPED_TRACE(body);
    TVgGraphicsSVGImport svg;
    svg.LoadFromText(Doc("0 0 120 60", body));
    for (const bool native : {true, false}) EXPECT_EQ(ink(Draw(svg, 120, 60, {0, 0, 120, 60}, native)), 0) << native;
    auto bitmap = svg.GenerateBitmap(-1, -1);
    ASSERT_NE(bitmap, nullptr);
    bitmap->SaveToFile(dir / "none.png");
    EXPECT_EQ(ink(OnWhite(QImage(QString::fromStdString((dir / "none.png").string())))), 0);
  }
}

// The strongest ink of red text over white: the least green of any pixel (255 where there is none). Where the
// letters cover whole pixels it is 255 x (1 - the share of the red that shows).
int LeastGreen(const QImage& AImage) {
  int least = 255;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) least = std::min(least, AImage.pixelColor(x, y).green());
  return least;
}

// Text shows as much of its fill as a shape would: opacity and fill-opacity, on the text, a span or a group
// around it, let the ground show through as Chromium blends them. The canvas context paints each colour solid
// (as it paints shapes): there text that does not show at all leaves no ink, and text that shows in part is drawn.
TEST_F(SvgDrawing, TextTakesTheOpacityShapesTake) {
  const std::string t = R"~(<text font-family="DejaVu Sans" font-size="30" x="2" y="40" fill="red" )~";
  const struct {
    const char* name;
    std::string body;
    bool partly = false;  // shows in part (else not at all, or whole)
  } cases[] = {
      {"plain", t + ">NNN</text>"},
      {"opacityzero", t + R"~(opacity="0">NNN</text>)~"},
      {"fillopacityzero", t + R"~(fill-opacity="0">NNN</text>)~"},
      {"stylezero", t + R"~(style="opacity:0">NNN</text>)~"},
      {"groupzero", "<g opacity=\"0\">" + t + ">NNN</text></g>"},
      {"groupfillzero", "<g fill-opacity=\"0\">" + t + ">NNN</text></g>"},
      {"spanfillzero", t + R"~(><tspan fill-opacity="0">NNN</tspan></text>)~"},
      {"half", t + R"~(opacity="0.5">NNN</text>)~", true},
      {"fillhalf", t + R"~(fill-opacity="0.5">NNN</text>)~", true},
      {"grouphalf", "<g opacity=\"0.5\">" + t + ">NNN</text></g>", true},
      {"quarter", t + R"~(opacity="0.5" fill-opacity="0.5">NNN</text>)~", true},
  };
  std::vector<std::pair<std::string, std::string>> pictures;
  for (const auto& c : cases)
    pictures.emplace_back(c.name, R"(width="120" height="60" viewBox="0 0 120 60">)" + c.body);
  test::TempDir dir;
  const ChromiumFrames chromium = DrawnByChromium(pictures, 120, dir);
  if (!chromium.Shot.Started) TW_PEER_MISSING() << "headless Chromium did not run: " << chromium.Shot.Error;
  ASSERT_FALSE(chromium.Page.isNull());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const QImage theirs = chromium.Frame(i, 120, 60);
    TVgGraphicsSVGImport svg;
    svg.LoadFromText(Doc("0 0 120 60", c.body));
    const QImage native = Draw(svg, 120, 60, {0, 0, 120, 60}, true);
    const QImage canvas = Draw(svg, 120, 60, {0, 0, 120, 60}, false);
    const int shown = 255 - LeastGreen(theirs);
    EXPECT_NEAR(255 - LeastGreen(native), shown, 16) << "native";
    if (shown == 0) {
      EXPECT_EQ(InkOf(native).count, 0) << "native";
      EXPECT_EQ(InkOf(canvas).count, 0) << "canvas";
    } else {
      EXPECT_EQ(c.partly, shown < 230) << "Chromium shows " << shown;
      EXPECT_GT(InkOf(canvas).count, 100) << "canvas";
      EXPECT_GT(255 - LeastGreen(canvas), 230) << "canvas";  // solid
    }
  }
}

// An opacity inside a group with an opacity shows the product of the two, as Chromium draws it: an element's own
// opacity of 1 does not undo its group's.
TEST_F(SvgDrawing, NestedOpacitiesMultiplyAsChromiumDrawsThem) {
  const std::string under = R"~(<rect width="40" height="40" fill="red"/>)~";
  const std::string blue = R"~(<rect width="40" height="40" fill="blue")~";
  const struct {
    const char* name;
    std::string body;
    int x = 20, y = 20;  // the pixel compared
    bool partly = true;  // the paint at that pixel shows in part
  } cases[] = {
      {"nested", under + "<g opacity=\"0.5\">" + blue + " opacity=\"0.5\"/></g>"},
      {"three", under + "<g opacity=\"0.5\"><g opacity=\"0.5\">" + blue + " opacity=\"0.5\"/></g></g>"},
      {"innerone", under + "<g opacity=\"0.5\">" + blue + " opacity=\"1\"/></g>"},
      {"groupzero", under + "<g opacity=\"0\">" + blue + " opacity=\"1\"/></g>", 20, 20, false},
      {"outerzero", under + "<g opacity=\"0\"><g opacity=\"0.5\">" + blue + "/></g></g>", 20, 20, false},
      {"style", under + "<g style=\"opacity:0.5\">" + blue + " style=\"opacity:0.5\"/></g>"},
      {"rule", under + "<style>.h{opacity:0.5}</style><g class=\"h\">" + blue + " class=\"h\"/></g>"},
      {"withfill", under + "<g opacity=\"0.5\">" + blue + " opacity=\"0.5\" fill-opacity=\"0.5\"/></g>"},
      {"gradient", under + R"~(<defs><linearGradient id="b"><stop offset="0" stop-color="blue"/>)~"
                           R"~(<stop offset="1" stop-color="blue"/></linearGradient></defs><g opacity="0.5">)~"
                           R"~(<rect width="40" height="40" fill="url(#b)" opacity="0.5"/></g>)~"},
      {"stroke",
       under + R"~(<g opacity="0.5"><rect x="10" y="10" width="20" height="20" fill="none" )~"
               R"~(stroke="blue" stroke-width="10" opacity="0.5"/></g>)~",
       7, 20},
      {"above", under + "<g opacity=\"2\">" + blue + " opacity=\"0.5\"/></g>"},
  };
  ExpectBlendedAsChromium(cases, [this](TVgGraphicsSVGImport& ASvg, bool ANative) {
    return Draw(ASvg, 40, 40, {0, 0, 40, 40}, ANative);
  });
}


// "inherit" takes the parent's opacity, which the parent then dims once more, as Chromium draws it: a quarter shows.
TEST_F(SvgDrawing, AnInheritedOpacityIsTheParentsOnceMore) {
  const std::string under = R"~(<rect width="40" height="40" fill="red"/>)~";
  const std::string blue = R"~(<rect width="40" height="40" fill="blue")~";
  const struct {
    const char* name;
    std::string body;
    int x = 20, y = 20;
    bool partly = true;
  } cases[] = {
      {"attribute", under + "<g opacity=\"0.5\">" + blue + " opacity=\"inherit\"/></g>"},
      {"style", under + "<g opacity=\"0.5\">" + blue + " style=\"opacity:inherit\"/></g>"},
      {"rule", under + "<style>.i{opacity:inherit}</style><g opacity=\"0.5\">" + blue + " class=\"i\"/></g>"},
      {"capitals", under + "<g opacity=\"0.5\">" + blue + " opacity=\"INHERIT\"/></g>"},
      {"grandparent", under + "<g opacity=\"0.5\"><g opacity=\"inherit\">" + blue + " opacity=\"inherit\"/></g></g>"},
      {"zero", under + "<g opacity=\"0\">" + blue + " opacity=\"inherit\"/></g>", 20, 20, false},
  };
  ExpectBlendedAsChromium(cases, [this](TVgGraphicsSVGImport& ASvg, bool ANative) {
    return Draw(ASvg, 40, 40, {0, 0, 40, 40}, ANative);
  });
}

// A stop-opacity that is no number is ignored, as fill-opacity's is: the stop shows whole, as Chromium draws it.
TEST_F(SvgDrawing, AStopOpacityThatIsNoNumberIsIgnored) {
  const std::string under = R"~(<rect width="40" height="40" fill="red"/>)~";
  const auto stops = [&](const std::string& AValue) {
    return under + R"~(<defs><linearGradient id="b"><stop offset="0" stop-color="blue" )~" + AValue +
           R"~(/><stop offset="1" stop-color="blue" )~" + AValue +
           R"~(/></linearGradient></defs><rect width="40" height="40" fill="url(#b)"/>)~";
  };
  const struct {
    const char* name;
    std::string body;
    int x = 20, y = 20;
    bool partly = false;
  } cases[] = {
      {"word", stops(R"~(stop-opacity="abc")~")},
      {"style", stops(R"~(style="stop-opacity:abc")~")},
      {"empty", stops(R"~(stop-opacity="")~")},
      {"unit", stops(R"~(stop-opacity="0px")~")},
      // A word after a number does not take the number back.
      {"afternumber", stops(R"~(stop-opacity="0" style="stop-opacity:abc")~")},
  };
  ExpectBlendedAsChromium(cases, [this](TVgGraphicsSVGImport& ASvg, bool ANative) {
    return Draw(ASvg, 40, 40, {0, 0, 40, 40}, ANative);
  });
}

// Stops that do not show at all leave the ground in sight in every context, as opacity 0 does for a shape and for
// text: natively, through the canvas context and in a generated bitmap. A gradient that fades out over part of
// the shape shows the ground there and its colour elsewhere.
TEST_F(SvgDrawing, StopsOfOpacityZeroPaintNothingInEitherContext) {
  const std::string under = R"~(<rect width="40" height="40" fill="red"/>)~";
  const auto gradient = [&](const char* AKind, const std::string& AStops) {
    return under + "<defs><" + AKind + " id=\"b\">" + AStops + "</" + AKind +
           R"~(></defs><rect width="40" height="40" fill="url(#b)"/>)~";
  };
  const std::string none = R"~(<stop offset="0" stop-color="blue" stop-opacity="0"/>)~"
                           R"~(<stop offset="1" stop-color="blue" stop-opacity="0"/>)~";
  // Nothing up to the middle, blue from there on.
  const std::string half = R"~(<stop offset="0" stop-color="blue" stop-opacity="0"/>)~"
                           R"~(<stop offset="0.5" stop-color="blue" stop-opacity="0"/>)~"
                           R"~(<stop offset="0.5" stop-color="blue"/><stop offset="1" stop-color="blue"/>)~";
  struct Probe {
    int x, y;
    const char* colour;
  };
  const struct {
    const char* name;
    std::string body;
    std::vector<Probe> probes;
  } cases[] = {
      {"linear", gradient("linearGradient", none), {{10, 20, "#ff0000"}, {30, 20, "#ff0000"}}},
      {"radial", gradient("radialGradient", none), {{20, 20, "#ff0000"}, {2, 2, "#ff0000"}}},
      {"linearhalf", gradient("linearGradient", half), {{4, 20, "#ff0000"}, {36, 20, "#0000ff"}}},
      // The clear middle of a ring: the blue around it does not fill it.
      {"radialhalf", gradient("radialGradient", half), {{20, 20, "#ff0000"}, {23, 17, "#ff0000"}, {4, 20, "#0000ff"}}},
      {"fillopacity",
       under + R"~(<defs><linearGradient id="b"><stop offset="0" stop-color="blue"/><stop offset="1" )~"
               R"~(stop-color="blue"/></linearGradient></defs><rect width="40" height="40" fill="url(#b)" )~"
               R"~(fill-opacity="0"/>)~",
       {{20, 20, "#ff0000"}}},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TVgGraphicsSVGImport svg;
    svg.LoadFromText(Doc("0 0 40 40", c.body));
    auto bitmap = svg.GenerateBitmap(-1, -1);
    ASSERT_NE(bitmap, nullptr);
    bitmap->SaveToFile(dir / "stops.png");
    const QImage generated = OnWhite(QImage(QString::fromStdString((dir / "stops.png").string())));
    ASSERT_FALSE(generated.isNull());
    const QImage native = Draw(svg, 40, 40, {0, 0, 40, 40}, true), canvas = Draw(svg, 40, 40, {0, 0, 40, 40}, false);
    for (const Probe& p : c.probes) {
      SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
      EXPECT_EQ(native.pixelColor(p.x, p.y).name().toStdString(), p.colour) << "native";
      EXPECT_EQ(canvas.pixelColor(p.x, p.y).name().toStdString(), p.colour) << "canvas";
      EXPECT_EQ(generated.pixelColor(p.x, p.y).name().toStdString(), p.colour) << "generated";
    }
  }
}

// A picture whose namespace and colours are entities of its own DTD (as drawing programs write it) draws as
// Chromium draws it, and so does the file it is saved to, in Chromium and read back here.
TEST_F(SvgDrawing, DeclaredEntitiesDrawAndSaveAsChromiumShowsThem) {
  const std::string doc = R"~(<?xml version="1.0"?>
<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [
  <!ENTITY ns_svg "http://www.w3.org/2000/svg">
  <!ENTITY ns_xlink "http://www.w3.org/1999/xlink">
  <!ENTITY red "#ff0000">
  <!ENTITY blue "#0000ff">
]>
<svg xmlns="&ns_svg;" xmlns:xlink="&ns_xlink;" width="40" height="40" viewBox="0 0 40 40">
  <rect width="40" height="20" fill="&red;"/>
  <rect y="20" width="40" height="20" style="fill:&blue;"/>
</svg>)~";
  test::TempDir dir;
  const auto original = dir.Write("entities.svg", doc);
  TVgGraphicsSVGImport svg;
  svg.LoadFromFile(original);
  const auto saved = dir / "saved.svg";
  svg.SaveToFile(saved);
  const std::string text = test::TempDir::Read(saved);
  EXPECT_EQ(text.find("&amp;"), std::string::npos) << text;
  TVgGraphicsSVGImport again;
  again.LoadFromFile(saved);

  const ChromiumFrames chromium = ShownAsPictures({original, saved}, dir);
  if (!chromium.Shot.Started) TW_PEER_MISSING() << "headless Chromium did not run: " << chromium.Shot.Error;
  ASSERT_FALSE(chromium.Page.isNull());
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "original" : "saved");
    const QImage theirs = chromium.Frame(i, 40, 40);
    TVgGraphicsSVGImport& ours = i == 0 ? svg : again;
    for (const bool native : {true, false}) {
      SCOPED_TRACE(native ? "native" : "canvas");
      const QImage drawn = Draw(ours, 40, 40, {0, 0, 40, 40}, native);
      for (const QPoint p : {QPoint(20, 10), QPoint(20, 30)}) {
        EXPECT_EQ(theirs.pixelColor(p).name().toStdString(), p.y() < 20 ? "#ff0000" : "#0000ff");
        EXPECT_EQ(drawn.pixelColor(p).name().toStdString(), theirs.pixelColor(p).name().toStdString());
      }
    }
  }
}

// Entities declared by way of an internal parameter entity, and entity values written with character references
// (markup, an ampersand that begins a reference, hexadecimal), draw the red square Chromium draws; an entity kept
// in another file stays unread and the declarations after it still count.
TEST_F(SvgDrawing, EntitiesDeclaredThroughParametersOrWithCharacterReferencesDrawAsChromiumDrawsThem) {
  const auto doc = [](const std::string& ADeclarations, const std::string& ABody) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n" + ADeclarations +
           "]>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\" viewBox=\"0 0 40 40\">" +
           ABody + "</svg>";
  };
  const std::string square = R"~(<rect width="40" height="40" fill="&c;"/>)~";
  const struct {
    const char* name;
    std::string doc;
  } cases[] = {
      {"parameter", doc(R"~(<!ENTITY % d "<!ENTITY c '#ff0000'>"> %d;)~", square)},
      {"parametertwice",
       doc(R"~(<!ENTITY % d "<!ENTITY c '#ff0000'>"> %d; %d;)~",
           R"~(<rect width="40" height="20" fill="&c;"/><rect y="20" width="40" height="20" fill="&c;"/>)~")},
      {"parameterinparameter",
       doc(R"~(<!ENTITY % a "<!ENTITY c '#ff0000'>"> <!ENTITY % b "&#37;a;"> %b;)~", square)},
      {"firstdeclarationcounts",
       doc(R"~(<!ENTITY % d "<!ENTITY c '#ff0000'>"> %d; <!ENTITY c "#0000ff">)~", square)},
      {"externalfirst",
       doc(R"~(<!ENTITY % d SYSTEM "nowhere.dtd"> <!ENTITY % d "<!ENTITY c '#0000ff'>"> %d; <!ENTITY c "#ff0000">)~",
           square)},
      {"afterexternal", doc(R"~(<!ENTITY % ext SYSTEM "nowhere.dtd"> %ext; <!ENTITY c "#ff0000">)~", square)},
      {"charrefmarkup", doc(R"~(<!ENTITY e "&#60;rect width='40' height='40' fill='#ff0000'/>">)~", "&e;")},
      {"charrefampersand",
       doc(R"~(<!ENTITY red "#ff0000"> <!ENTITY e "&#60;rect width='40' height='40' fill='&#38;red;'/>">)~", "&e;")},
      {"charrefhex", doc(R"~(<!ENTITY e "&#x3C;rect width='40' height='40' fill='#ff0000'/&#x3e;">)~", "&e;")},
  };
  test::TempDir dir;
  std::vector<std::filesystem::path> files;
  for (const auto& c : cases) files.push_back(dir.Write(std::string(c.name) + ".svg", c.doc));
  const ChromiumFrames chromium = ShownAsPictures(files, dir);
  if (!chromium.Shot.Started) TW_PEER_MISSING() << "headless Chromium did not run: " << chromium.Shot.Error;
  ASSERT_FALSE(chromium.Page.isNull());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const QImage theirs = chromium.Frame(i, 40, 40);
    TVgGraphicsSVGImport svg;
    svg.LoadFromText(cases[i].doc);
    for (const bool native : {true, false}) {
      SCOPED_TRACE(native ? "native" : "canvas");
      const QImage ours = Draw(svg, 40, 40, {0, 0, 40, 40}, native);
      for (const QPoint p : {QPoint(20, 10), QPoint(20, 30)}) {
        EXPECT_EQ(theirs.pixelColor(p).name().toStdString(), "#ff0000");
        EXPECT_EQ(ours.pixelColor(p).name().toStdString(), theirs.pixelColor(p).name().toStdString());
      }
    }
  }
}

// A gradient takes what it does not give itself through a chain of links (each by href or xlink:href): the stops
// of the nearest gradient along it that has some, and its vector from the nearest of its own kind that gives
// one, as Chromium draws them. A chain that comes back to itself ends: drawing goes on, and what the loop holds
// is found once.
TEST_F(SvgDrawing, StopsComeThroughAChainOfLinks) {
  const auto stops = [](const char* AFrom, const char* ATo) {
    return std::string(R"~(<stop offset="0" stop-color=")~") + AFrom + R"~("/><stop offset="1" stop-color=")~" + ATo +
           R"~("/>)~";
  };
  const std::string red = stops("red", "red"), blue = stops("blue", "blue");
  const auto rect = [](const char* AId) {
    return std::string(R"~(<rect width="40" height="40" fill="url(#)~") + AId + R"~()"/>)~";
  };
  const struct {
    const char* name;
    std::string body;
    std::vector<QPoint> at;
  } cases[] = {
      {"chain",
       R"~(<defs><linearGradient id="g1">)~" + red + R"~(</linearGradient><linearGradient id="g2" )~"
       R"~(xlink:href="#g1"/><linearGradient id="g3" xlink:href="#g2"/></defs>)~" + rect("g3"),
       {{20, 20}, {2, 2}, {37, 37}}},
      {"chainwrittenbackwards",
       R"~(<defs><linearGradient id="g3" href="#g2"/><linearGradient id="g2" href="#g1"/>)~"
       R"~(<linearGradient id="g1">)~" + red + "</linearGradient></defs>" + rect("g3"),
       {{20, 20}}},
      {"neareststops",
       R"~(<defs><linearGradient id="g1">)~" + blue + R"~(</linearGradient><linearGradient id="g2" )~"
       R"~(xlink:href="#g1">)~" + red + R"~(</linearGradient><linearGradient id="g3" xlink:href="#g2"/>)~"
       R"~(<linearGradient id="g4" xlink:href="#g3"/></defs>)~" + rect("g4"),
       {{20, 20}}},
      {"radialthroughlinear",
       R"~(<defs><linearGradient id="g1">)~" + red + R"~(</linearGradient><linearGradient id="g2" )~"
       R"~(xlink:href="#g1"/><radialGradient id="g3" xlink:href="#g2"/></defs>)~" + rect("g3"),
       {{20, 20}}},
      {"vectorfromthechain",
       R"~(<defs><linearGradient id="g1">)~" + stops("red", "blue") + R"~(</linearGradient>)~"
       R"~(<linearGradient id="g2" x1="0" y1="0" x2="0" y2="1" xlink:href="#g1"/>)~"
       R"~(<linearGradient id="g3" xlink:href="#g2"/></defs>)~" + rect("g3"),
       {{20, 1}, {20, 38}}},
      {"loopwithoutstops",
       R"~(<defs><linearGradient id="c1" xlink:href="#c2"/><linearGradient id="c2" xlink:href="#c1"/>)~"
       R"~(<linearGradient id="s" href="#s"/><linearGradient id="t" href="#c1"/></defs>)~" + rect("c1") +
           rect("s") + rect("t"),
       {{20, 20}}},
  };
  ExpectLinkedGradientsAsChromium(cases, true, [&](TVgGraphicsSVGImport& svg, bool native) {
    return Draw(svg, 40, 40, {0, 0, 40, 40}, native);
  });
}

// A gradient takes from the gradients it links to, one attribute at a time, what it does not write itself: the
// units its centre is given in come with the centre, and a vector coordinate it writes replaces only that one.
TEST_F(SvgDrawing, UnitsAndSingleCoordinatesComeThroughLinks) {
  const std::string stops = R"~(<stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)~";
  const std::string rect = R"~(<rect width="40" height="40" fill="url(#g2)"/>)~";
  const std::string user = R"~(<radialGradient id="g0" gradientUnits="userSpaceOnUse" cx="30" cy="30" r="10">)~" +
                           stops + "</radialGradient>";
  const struct {
    const char* name;
    std::string body;
    std::vector<QPoint> at;
  } cases[] = {
      {"unitswritten",
       R"~(<defs><radialGradient id="g2" gradientUnits="userSpaceOnUse" cx="30" cy="30" r="10">)~" + stops +
           "</radialGradient></defs>" + rect,
       {{30, 30}}},
      {"unitslinked", "<defs>" + user + R"~(<radialGradient id="g2" xlink:href="#g0"/></defs>)~" + rect, {{30, 30}}},
      {"unitstwolinksaway",
       "<defs>" + user + R"~(<radialGradient id="g1" xlink:href="#g0"/><radialGradient id="g2" href="#g1"/></defs>)~" +
           rect,
       {{30, 30}}},
      {"onecoordinate",
       R"~(<defs><linearGradient id="g1" x1="0" y1="0" x2="0" y2="1">)~" + stops +
           R"~(</linearGradient><linearGradient id="g2" x2="1" xlink:href="#g1"/></defs>)~" + rect,
       {{38, 2}, {2, 38}}},
      {"explicitzero",
       R"~(<defs><linearGradient id="g1" x1="0" y1="0" x2="1" y2="1">)~" + stops +
           R"~(</linearGradient><linearGradient id="g2" x2="0" xlink:href="#g1"/></defs>)~" + rect,
       {{38, 2}, {2, 38}}},
      {"unitswrittentwolinksaway",
       R"~(<defs><radialGradient id="g0" gradientUnits="userSpaceOnUse" r="10">)~" + stops +
           R"~(</radialGradient><radialGradient id="g1" cx="30" cy="30" xlink:href="#g0"/>)~"
           R"~(<radialGradient id="g2" href="#g1"/></defs>)~" + rect,
       {{30, 30}}},
      {"fractionreadinlinkedunits",
       R"~(<defs><radialGradient id="g1" gradientUnits="userSpaceOnUse" r="10">)~" + stops +
           R"~(</radialGradient><radialGradient id="g2" cx="30" cy="30" xlink:href="#g1"/></defs>)~" + rect,
       {{30, 30}}},
      {"unitsfromalinearone",
       R"~(<defs><linearGradient id="g1" gradientUnits="userSpaceOnUse">)~" + stops +
           R"~(</linearGradient><radialGradient id="g2" cx="30" cy="30" r="10" xlink:href="#g1"/></defs>)~" + rect,
       {{30, 30}}},
      {"unitsbeyondstopsandcentre",
       R"~(<defs><radialGradient id="g1" gradientUnits="userSpaceOnUse"/><radialGradient id="g2" cx="30" cy="30" r="10" xlink:href="#g1">)~" + stops +
           R"~(</radialGradient></defs>)~" + rect,
       {{30, 30}}},
      {"x1throughlink",
       R"~(<defs><linearGradient id="g1" x1="1" y1="0" x2="0" y2="0">)~" + stops +
           R"~(</linearGradient><linearGradient id="g2" y2="1" xlink:href="#g1"/></defs>)~" + rect,
       {{38, 2}, {2, 38}, {38, 38}}},
      {"unitlengthinlinkedunits",
       R"~(<defs><radialGradient id="g1" gradientUnits="userSpaceOnUse" r="10">)~" + stops +
           R"~(</radialGradient><radialGradient id="g2" cx="30px" cy="30px" xlink:href="#g1"/></defs>)~" + rect,
       {{30, 30}}},
      {"ownunitsoverthelinks",
       "<defs>" + user + R"~(<radialGradient id="g2" gradientUnits="objectBoundingBox" cx="0.25" cy="0.25" )~"
           R"~(xlink:href="#g0"/></defs>)~" + rect,
       {{10, 10}}},
  };
  ExpectLinkedGradientsAsChromium(cases, false, [&](TVgGraphicsSVGImport& svg, bool native) {
    return Draw(svg, 40, 40, {0, 0, 40, 40}, native);
  });
}

// A gradient read back from its JSON form, or set up through its properties, paints as the one the import made:
// a linear one keeps its direction, a radial one in user space its centre.
TEST_F(SvgDrawing, AGradientReadBackFromJsonPaintsAsBefore) {
  TVgGraphicsSVGImport svg;
  svg.LoadFromText(R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40"><defs>)~"
                   R"~(<linearGradient id="l" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="red"/></linearGradient>)~"
                   R"~(<radialGradient id="r" gradientUnits="userSpaceOnUse" cx="30" cy="30"><stop offset="0" stop-color="red"/></radialGradient>)~"
                   R"~(</defs><rect width="40" height="40" fill="url(#l)"/><rect width="40" height="40" fill="url(#r)"/></svg>)~");
  ASSERT_GE(svg.ElementList().size(), 2u);
  TVgGraphicsSVGElement& linearRect = *svg.ElementList()[svg.ElementList().size() - 2];
  TVgGraphicsSVGElement& radialRect = *svg.ElementList().back();
  TVgGraphicsSVGElement* linear = linearRect.PatternRef();
  TVgGraphicsSVGElement* radial = radialRect.PatternRef();
  ASSERT_NE(linear, nullptr);
  ASSERT_NE(radial, nullptr);
  const auto paint = [&](TVgGraphicsSVGElement& rect, TVgGraphicsSVGElement* g) {
    TVgGraphicsSVGElement* was = rect.PatternRef();
    rect.SetPatternRef(g);
    TVgGraphicsFill fill(gfkSolid, 0);
    TVgGraphicsStroke stroke(gskNone, 0);
    SvgResolvePaint(svg, rect, rect, TVgGraphicsMatrix::Identity(), 1, fill, stroke);
    rect.SetPatternRef(was);
    return std::make_pair(fill.GradientAngle(), fill.GradientCenterPoint());
  };
  EXPECT_FLOAT_EQ(paint(linearRect, linear).first, 90);
  EXPECT_FLOAT_EQ(paint(radialRect, radial).second.X, 30);
  EXPECT_FLOAT_EQ(paint(radialRect, radial).second.Y, 30);

  TVgGraphicsSVGElement linearCopy, radialCopy;
  linearCopy.FromJSON(linear->ToJSON());
  radialCopy.FromJSON(radial->ToJSON());
  EXPECT_FLOAT_EQ(paint(linearRect, &linearCopy).first, 90) << linear->ToJSON();
  EXPECT_FLOAT_EQ(paint(radialRect, &radialCopy).second.X, 30) << radial->ToJSON();
  EXPECT_FLOAT_EQ(paint(radialRect, &radialCopy).second.Y, 30);

  // A linear gradient whose coordinates are set one by one: each one set counts as written.
  TVgGraphicsSVGElement built;
  built.SetType(etLinearGradient);
  built.SetID(linear->ID());  // the rect's paint names it
  built.SetX(0), built.SetY(0), built.SetWidth(0), built.SetHeight(1);
  EXPECT_FLOAT_EQ(paint(linearRect, &built).first, 90);

  // JSON written before the written-coordinate marks were stored reads as the coordinates it holds.
  TVgGraphicsSVGElement older;
  older.FromJSON(R"~({"ID":"l","Type":17,"Width":0,"X":0,"Y":0,"Height":1})~");
  EXPECT_FLOAT_EQ(paint(linearRect, &older).first, 90);
}

// Gradients over red whose stops leave parts of them clear: a clear half (the clear part keeps its size in either
// context, with no fringe of the colour beside it where a band is left out), many stops with several clear parts,
// stops at one offset, clear bands at either end, and stops written out of order. Along the middle row (the
// middle column for a vertical one), every pixel Chromium shows wholly red or wholly blue is the same here (a
// pixel an edge crosses is blended by each in its own way).
TEST_F(SvgDrawing, GradientsWithClearPartsManyStopsOrStopsOutOfOrderDrawAsChromiumDrawsThem) {
  const auto grad = [](const char* AKind, const char* AAttrs, const std::string& AStops) {
    return std::string(R"~(<rect width="40" height="40" fill="#ff0000"/><defs><)~") + AKind + R"~( id="b" )~" +
           AAttrs + ">" + AStops + "</" + AKind + R"~(></defs><rect width="40" height="40" fill="url(#b)"/>)~";
  };
  const auto stop = [](const char* AOffset, bool AClear) {
    return std::string("<stop offset=\"") + AOffset + "\" stop-color=\"blue\"" + (AClear ? " stop-opacity=\"0\"" : "") +
           "/>";
  };
  // One half clear, the other blue, with a hard edge at the middle.
  const auto halves = [&](bool AFirstClear) {
    return stop("0", AFirstClear) + stop("0.5", AFirstClear) + stop("0.5", !AFirstClear) + stop("1", !AFirstClear);
  };
  const std::string stripes = stop("0", false) + stop("0.2", false) + stop("0.2", true) + stop("0.4", true) +
                              stop("0.4", false) + stop("0.6", false) + stop("0.6", true) + stop("0.8", true) +
                              stop("0.8", false) + stop("1", false);
  const std::string clearEnds = stop("0", true) + stop("0.25", true) + stop("0.25", false) + stop("0.75", false) +
                                stop("0.75", true) + stop("1", true);
  // At one offset, the later stop counts from there on: clear up to the middle, blue after.
  const std::string sameOffset = stop("0", true) + stop("0.5", true) + stop("0.5", false) + stop("0.5", true) +
                                 stop("0.5", false) + stop("1", false);
  // An offset below an earlier one is taken as the earlier one: blue to 0.6, clear from there.
  const std::string unsorted = stop("0", false) + stop("0.6", false) + stop("0.3", true) + stop("1", true);
  // leastJudged: how many of the 40 pixels Chromium must show wholly red or wholly blue (fewer where more edges
  // cross). nativeJudged false: the native context puts a linear gradient's hard edges at its own rounding, one
  // pixel short of Chromium's on some of them; those rows are judged through the canvas context only.
  const struct {
    const char* name;
    std::string body;
    int leastJudged;
    bool vertical;
    bool nativeJudged;
  } cases[] = {
      {"radialclearmiddle", grad("radialGradient", "", halves(true)), 36, false, true},
      {"radialclearoutside", grad("radialGradient", "", halves(false)), 36, false, true},
      {"linearclearstart", grad("linearGradient", "", halves(true)), 36, false, true},
      {"linearclearend", grad("linearGradient", "", halves(false)), 36, false, true},
      {"linearstripes", grad("linearGradient", "", stripes), 30, false, false},
      {"linearclearends", grad("linearGradient", "", clearEnds), 30, false, false},
      {"linearsameoffset", grad("linearGradient", "", sameOffset), 30, false, true},
      {"linearunsorted", grad("linearGradient", "", unsorted), 30, false, true},
      {"verticalstripes", grad("linearGradient", R"~(x2="0" y2="1")~", stripes), 30, true, false},
      {"verticalclearends", grad("linearGradient", R"~(x2="0" y2="1")~", clearEnds), 30, true, false},
      {"radialstripes", grad("radialGradient", "", stripes), 30, false, true},
      {"radialclearends", grad("radialGradient", "", clearEnds), 30, false, true},
      {"radialsameoffset", grad("radialGradient", "", sameOffset), 30, false, true},
      {"radialunsorted", grad("radialGradient", "", unsorted), 30, false, true},
  };
  const ChromiumFrames chromium = DrawnByChromium40(cases);
  if (!chromium.Shot.Started) TW_PEER_MISSING() << "headless Chromium did not run: " << chromium.Shot.Error;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const QImage theirs = chromium.Frame(i, 40, 40);
    TVgGraphicsSVGImport svg;
    svg.LoadFromText(Doc("0 0 40 40", cases[i].body));
    for (const bool native : {false, true}) {
      if (native && !cases[i].nativeJudged) continue;
      SCOPED_TRACE(native ? "native" : "canvas");
      const QImage ours = Draw(svg, 40, 40, {0, 0, 40, 40}, native);
      // The strip as each shows it: R wholly red, B wholly blue, "." anything else.
      std::string want_s, got_s;
      int differ = 0, judged = 0;
      for (int k = 0; k < 40; ++k) {
        const int x = cases[i].vertical ? 20 : k, y = cases[i].vertical ? k : 20;
        const std::string want = theirs.pixelColor(x, y).name().toStdString();
        const std::string got = ours.pixelColor(x, y).name().toStdString();
        want_s += want == "#ff0000" ? 'R' : want == "#0000ff" ? 'B' : '.';
        got_s += got == "#ff0000" ? 'R' : got == "#0000ff" ? 'B' : '.';
        if (want != "#ff0000" && want != "#0000ff") continue;
        ++judged;
        differ += want != got;
      }
      EXPECT_GE(judged, cases[i].leastJudged) << "chromium " << want_s << "\nours     " << got_s;
      EXPECT_EQ(differ, 0) << "chromium " << want_s << "\nours     " << got_s;
    }
  }
}

}  // namespace
}  // namespace tidewell
