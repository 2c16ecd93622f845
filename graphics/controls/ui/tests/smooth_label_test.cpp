// The smooth label: fitting to its caption, the shadow caption, what it draws and what it leaves to the
// parent.

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/controls/ui/tests/red_picture.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/gdiplus/static_gdiplus.h"
#include "graphics/graphics_init.h"
#include "graphics/json/vg_persistence.h"
#include "graphics/json/vg_rtti.h"
#include "graphics/pictures/ui/picture_draw.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace smooth_label_test {
namespace {

using namespace static_gdiplus;

class SmoothLabel : public ::testing::Test {
 protected:
  SmoothLabel() {
    tidewell::test::UseTestFonts();
    tidewell::test::QtTestApp();
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
  }
  ~SmoothLabel() override {
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }
  // The caption's box measured independently, as the fit measures it.
  static TGPRectF Measure(const std::string& text, const TFont& f, bool wrap) {
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    TGPRectF box;
    PaintWithGraphics(scratch, [&](TGPGraphics& g) {
      TGPFont font(f.Name(), static_cast<Single>(f.Size()), f.Style() & 7, UnitPoint);
      TGPStringFormat format(wrap ? 0 : StringFormatFlags::NoWrap);
      if (wrap) format.SetLineAlignment(StringAlignmentCenter);
      g.MeasureString(text, -1, &font, TGPRectF(0, 0, 10000, 10000), &format, box);
    });
    return box;
  }
  static int Ink(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qAlpha(img.pixel(x, y)) > 0 && qGray(img.pixel(x, y)) < 200) ++n;
    return n;
  }
};

TEST_F(SmoothLabel, AutoSizeFitsTheTextWhateverTheLocation) {
  for (auto loc : {plCenterCenter, plTopLeft, plBottomRight}) {
    TVgSmoothLabel label;
    label.Caption().SetLocation(loc);
    label.Caption().Font().SetName("Tahoma");
    label.Caption().Font().SetHeight(-33);
    label.SetAutoSize(true);
    label.Caption().SetText("Progress");
    const TGPRectF box = Measure("Progress", label.Caption().Font(), false);
    ASSERT_GT(box.Width, 10);
    EXPECT_EQ(label.width(), static_cast<int>(std::nearbyint(box.Width + 2))) << int(loc);
    EXPECT_EQ(label.height(), static_cast<int>(std::nearbyint(box.Height + 2))) << int(loc);
  }
}

TEST_F(SmoothLabel, SwitchingAutoSizeOffFitsOnceThenTheSizeStays) {
  TVgSmoothLabel label;
  label.Caption().SetText("Hello");
  label.resize(400, 100);
  label.SetAutoSize(false);  // unchanged: nothing happens
  EXPECT_EQ(label.width(), 400);
  label.SetAutoSize(true);
  const int w = label.width();
  EXPECT_LT(w, 400);
  label.SetAutoSize(false);
  EXPECT_EQ(label.width(), w);
  label.resize(500, 120);
  label.Caption().SetText("Hello world");
  EXPECT_EQ(label.width(), 500);
}

// A label that fits its caption keeps the fitted size when it is resized in code, shown or hidden (a hidden one
// reads back the size it shows with), and within the limits given; the limits read back as given. Once it no
// longer fits its caption it takes any size.
TEST_F(SmoothLabel, AFittedLabelKeepsItsSizeShownOrHidden) {
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    QWidget form;
    form.resize(800, 400);
    auto* label = new TVgSmoothLabel(&form);
    label->Caption().SetText("Hi");
    label->SetAutoSize(true);
    if (shown) form.show();
    const QSize fit = label->size();
    ASSERT_LT(fit.width(), 400);
    label->resize(400, 200);
    EXPECT_EQ(label->size(), fit);
    label->setGeometry(5, 6, 300, 100);
    EXPECT_EQ(label->geometry(), QRect(QPoint(5, 6), fit));
    EXPECT_EQ(label->ControlCommon.Constraints.MaxWidth, 0);
    EXPECT_EQ(label->ControlCommon.Constraints.MinWidth, 0);
    // A limit given while it fits holds for the fit.
    label->ControlCommon.Constraints.MinWidth = 120;
    EXPECT_EQ(label->size(), QSize(120, fit.height()));
    EXPECT_EQ(label->ControlCommon.Constraints.MinWidth, 120);
    EXPECT_EQ(label->ControlCommon.Constraints.MaxWidth, 0);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(label->size(), QSize(120, fit.height()));
    label->SetAutoSize(false);
    label->resize(400, 200);
    EXPECT_EQ(label->size(), QSize(400, 200));
    label->resize(60, 20);
    EXPECT_EQ(label->size(), QSize(120, 20)) << "the smallest width given still holds";
    EXPECT_EQ(label->minimumWidth(), 120);
    EXPECT_EQ(label->maximumWidth(), QWIDGETSIZE_MAX);
  }
}

// Runs an action on the next resize the watched widget hears of (as a resize handler of the form would).
class OnNextResize : public QObject {
 public:
  OnNextResize(QWidget* AWidget, std::function<void()> AAction) : FAction(std::move(AAction)) {
    AWidget->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Resize && FAction) std::exchange(FAction, nullptr)();
    return false;
  }

 private:
  std::function<void()> FAction;
};

// However AutoSize goes off, the label is let go of its fit: any size given then takes, within the limits as
// they were given (a handler running while the label is being fitted included).
TEST_F(SmoothLabel, ALabelNoLongerFittingItsCaptionTakesAnySize) {
  struct Way {
    const char* name;
    std::function<void(TVgSmoothLabel&)> off;
  };
  const std::vector<Way> ways = {
      {"switched off", [](TVgSmoothLabel& l) { l.SetAutoSize(false); }},
      {"given the settings of a label that does not fit",
       [](TVgSmoothLabel& l) {
         TVgSmoothLabel other;
         other.Caption().SetText("Hello there");
         l.Assign(other);
       }},
      {"switched off by a resize handler while it is fitted",
       [](TVgSmoothLabel& l) {
         OnNextResize hook(&l, [&l] { l.SetAutoSize(false); });
         l.Caption().SetText("Hello there");
       }},
      {"given the settings of a label that does not fit, by a resize handler while it is fitted",
       [](TVgSmoothLabel& l) {
         TVgSmoothLabel other;
         other.Caption().SetText("Hello there");
         OnNextResize hook(&l, [&l, &other] { l.Assign(other); });
         l.Caption().SetText("Hello there, again");
       }},
      {"loaded with AutoSize off",
       [](TVgSmoothLabel& l) {
         std::ostringstream out;
         TVgPersistence::SaveSettingsToStream(&l, out, TVgPersistence::Settings());
         std::string json = out.str();
         const auto at = json.find(R"("AutoSize":true)");
         ASSERT_NE(at, std::string::npos) << json;
         json.replace(at, 15, R"("AutoSize":false)");
         std::istringstream in(json);
         TVgPersistence::LoadSettingsFromStream(&l, in, TVgPersistence::Settings());
         l.Loaded();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    QWidget form;
    form.resize(800, 400);
    auto* label = new TVgSmoothLabel(&form);
    TVgSizeConstraints& limits = label->ControlCommon.Constraints;
    limits.MinWidth = 20;
    limits.MinHeight = 10;
    limits.MaxWidth = 500;
    limits.MaxHeight = 300;
    label->Caption().SetText("Hi");
    label->SetAutoSize(true);
    form.show();
    QApplication::processEvents();
    const QSize fit = label->size();
    label->resize(400, 200);
    ASSERT_EQ(label->size(), fit) << "held at its fit";

    way.off(*label);
    EXPECT_FALSE(label->AutoSize());
    label->resize(400, 200);
    EXPECT_EQ(label->size(), QSize(400, 200));
    label->setGeometry(3, 4, 300, 100);
    EXPECT_EQ(label->geometry(), QRect(3, 4, 300, 100));
    EXPECT_EQ(label->minimumSize(), QSize(20, 10));
    EXPECT_EQ(label->maximumSize(), QSize(500, 300));
    EXPECT_EQ(limits.MinWidth, 20);
    EXPECT_EQ(limits.MinHeight, 10);
    EXPECT_EQ(limits.MaxWidth, 500);
    EXPECT_EQ(limits.MaxHeight, 300);
  }
}

// A limit a resize handler gives while the label is being fitted holds for that fit and stays given.
TEST_F(SmoothLabel, ALimitGivenWhileTheLabelIsFittedHolds) {
  QWidget form;
  form.resize(800, 400);
  auto* label = new TVgSmoothLabel(&form);
  label->Caption().SetText("Hello there");
  label->resize(400, 200);
  form.show();
  QApplication::processEvents();
  ASSERT_GT(label->TextWidth(), 50);
  {
    OnNextResize hook(label, [label] { label->ControlCommon.Constraints.MaxWidth = 50; });
    label->SetAutoSize(true);
  }
  const int height = label->height();
  EXPECT_LT(height, 200);
  EXPECT_EQ(label->width(), 50);
  EXPECT_EQ(label->ControlCommon.Constraints.MaxWidth, 50);
  label->SetAutoSize(false);
  label->resize(400, height);
  EXPECT_EQ(label->size(), QSize(50, height));
  EXPECT_EQ(label->maximumWidth(), 50);
}

TEST_F(SmoothLabel, ShadowTextFollowsEvenWhenHiddenAndDrawsOnlyWhenVisible) {
  TVgSmoothLabel label;
  label.resize(300, 60);
  label.Caption().SetText("Shadow");
  EXPECT_EQ(label.CaptionShadow().Text(), "Shadow");
  label.Caption().SetColorStart(0xFFFFFF);  // white letters: only a dark shadow shows as ink
  label.Caption().SetColorEnd(0xFFFFFF);
  label.CaptionShadow().SetColorStart(0);
  label.CaptionShadow().SetColorEnd(0);
  EXPECT_EQ(Ink(label.grab().toImage()), 0);
  label.SetCaptionShadowVisible(true);
  label.SetCaptionShadowOffsetLeft(3);
  label.SetCaptionShadowOffsetTop(3);
  EXPECT_GT(Ink(label.grab().toImage()), 20);
  label.SetAutoShadowCaption(false);
  label.Caption().SetText("Other");
  EXPECT_EQ(label.CaptionShadow().Text(), "Shadow");
}

TEST_F(SmoothLabel, DrawsTextOnlyWhereItShouldAndNeverItsBackground) {
  QWidget form;
  form.resize(300, 80);
  TVgSmoothLabel label(&form);
  EXPECT_FALSE(label.isWindow());
  EXPECT_FALSE(label.autoFillBackground());
  label.setGeometry(0, 0, 300, 80);
  label.Caption().SetText("MMMM");
  label.Caption().SetColorStart(0);
  label.Caption().SetColorEnd(0);
  QImage img = label.grab().toImage();
  EXPECT_GT(Ink(img), 30);
  EXPECT_FALSE(label.testAttribute(Qt::WA_OpaquePaintEvent));
  EXPECT_TRUE(qAlpha(img.pixel(0, 0)) == 0 || qGray(img.pixel(0, 0)) >= 200);
  label.Caption().SetGradientType(gtRadial);
  EXPECT_EQ(Ink(label.grab().toImage()), 0);
  label.Caption().SetGradientType(gtSolid);
  label.resize(300, 1);
  EXPECT_EQ(Ink(label.grab().toImage()), 0);
}

// A wrapped caption of a short and a long line: both lines start at one left edge, and the location places
// their box (centred, or against the right edge) in the label.
TEST_F(SmoothLabel, WrappedLinesStartAtOneEdgeOfTheirPlacedBox) {
  for (auto loc : {plCenterCenter, plTopRight, plTopLeft}) {
    SCOPED_TRACE(static_cast<int>(loc));
    QWidget form;
    form.resize(500, 200);
    form.setStyleSheet("background: white");
    auto* label = new TVgSmoothLabel(&form);
    label->setGeometry(0, 0, 500, 200);
    label->SetWordWrap(true);
    label->Caption().SetLocation(loc);
    label->Caption().SetGradientType(gtSolid);
    label->Caption().SetColorStart(0);
    label->Caption().Font().SetName("Tahoma");
    label->Caption().Font().SetHeight(-30);
    label->Caption().SetText("II\nIIIIIIIIIIIIIIII");
    form.show();
    const QImage img = form.grab().toImage();
    // The dark rows of each line, and the first and last dark column in them.
    std::vector<std::pair<int, int>> lines;
    for (int y = 0, start = -1; y <= img.height(); ++y) {
      bool ink = false;
      for (int x = 0; y < img.height() && x < img.width() && !ink; ++x) ink = qGray(img.pixel(x, y)) < 128;
      if (ink && start < 0) start = y;
      if (!ink && start >= 0) {
        lines.emplace_back(start, y);
        start = -1;
      }
    }
    ASSERT_EQ(lines.size(), 2u);
    auto edges = [&](std::pair<int, int> rows) {
      int left = img.width(), right = -1;
      for (int y = rows.first; y < rows.second; ++y)
        for (int x = 0; x < img.width(); ++x)
          if (qGray(img.pixel(x, y)) < 128) {
            left = std::min(left, x);
            right = std::max(right, x);
          }
      return std::pair{left, right};
    };
    const auto [shortLeft, shortRight] = edges(lines[0]);
    const auto [longLeft, longRight] = edges(lines[1]);
    EXPECT_LE(std::abs(shortLeft - longLeft), 1);
    EXPECT_LT(shortRight, longRight - 100);
    if (loc == plCenterCenter) {
      EXPECT_LE(std::abs((longLeft + longRight) / 2 - 250), 3);
    } else if (loc == plTopRight) {
      EXPECT_GE(longRight, 490);
    } else {
      EXPECT_LE(longLeft, 15);
    }
  }
}

TEST_F(SmoothLabel, AssigningACaptionKeepsTheTargetsFont) {
  TVgSmoothLabel a, b;
  a.Caption().SetText("x");
  a.Caption().Font().SetName("Tahoma");
  a.Caption().SetColorStart(0x123456);
  b.Caption().Font().SetName("Arial");
  b.SetCaption(a.Caption());
  EXPECT_EQ(b.Caption().Text(), "x");
  EXPECT_EQ(b.Caption().ColorStart(), 0x123456u);
  EXPECT_EQ(b.Caption().Font().Name(), "Arial");
  EXPECT_EQ(b.CaptionShadow().Text(), "x");
}

// The label saved as a picture: stretched to the asked size in each format, read back by Pillow; an unknown
// type's failure comes back as the save's status.
TEST_F(SmoothLabel, SaveToImageWritesEachFormat) {
  const std::string py = tidewell::test::PythonWith("PIL");
  if (py.empty()) TW_PEER_MISSING() << "python3 with PIL (python3-pil) is needed to read the saved pictures";
  tidewell::test::TempDir dir;
  TVgSmoothLabel label;
  label.resize(200, 50);
  label.Caption().SetText("Save me");
  label.Caption().Font().SetHeight(-30);
  const std::pair<int, const char*> kinds[] = {{0, "PNG"}, {1, "BMP"}, {2, "JPEG"}, {3, "TIFF"}, {4, "GIF"}};
  for (const auto& [type, format] : kinds) {
    const std::string file = (dir / (std::string("label.") + format)).string();
    EXPECT_EQ(label.SaveToImage(file, 400, 100, type, 90), static_cast<int>(gdiplus::Ok)) << format;
    const std::string cmd = py + " -c \"from PIL import Image; im=Image.open('" + file +
                            "'); print(im.format, im.size[0], im.size[1], min(im.convert('L').getdata()))\"";
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, f)) out += buf;
      pclose(f);
    }
    std::istringstream in(out);
    std::string got;
    int w = 0, h = 0, darkest = 255;
    in >> got >> w >> h >> darkest;
    EXPECT_EQ(got, format);
    EXPECT_EQ(w, 400) << format;
    EXPECT_EQ(h, 100) << format;
    EXPECT_LT(darkest, 128) << format << ": the text is in the picture";
  }
  const std::string unknown = (dir / "label.xyz").string();
  EXPECT_NE(label.SaveToImage(unknown, 400, 100, 5, 90), static_cast<int>(gdiplus::Ok));
  EXPECT_FALSE(std::filesystem::exists(unknown));
}

// A picture of no width or no height cannot be made: the save fails with the drawing layer's status for a
// bitmap of that size and writes no file. The smallest picture there is, 1 x 1, is written.
TEST_F(SmoothLabel, SaveToImageOfNoSizeFails) {
  tidewell::test::TempDir dir;
  TVgSmoothLabel label;
  label.resize(200, 50);
  label.Caption().SetText("Save me");
  const struct { int w, h; } sizes[] = {{0, 0}, {0, 40}, {40, 0}, {-5, 40}, {40, -1}, {1, 1}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
    const std::string file = (dir / ("label_" + std::to_string(s.w) + "_" + std::to_string(s.h) + ".png")).string();
    const int status = label.SaveToImage(file, s.w, s.h, 0, 90);
    if (s.w > 0 && s.h > 0) {
      EXPECT_EQ(status, static_cast<int>(gdiplus::Ok));
      EXPECT_EQ(QImage(QString::fromStdString(file)).size(), QSize(s.w, s.h));
      continue;
    }
    EXPECT_EQ(status, static_cast<int>(TGPBitmap(s.w, s.h).GetLastStatus()));
    EXPECT_EQ(status, static_cast<int>(gdiplus::InvalidParameter));
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

// Either text rendering draws the letters anti-aliased (shades between the ink and the background at their
// edges), though the label smooths no shapes; ClearType comes out as grey-scale, so both look alike.
TEST_F(SmoothLabel, EitherTextRenderingAntiAliasesTheLetters) {
  const auto draw = [](TTextRenderingHint AHint) {
    QWidget form;
    form.resize(200, 60);
    auto* label = new TVgSmoothLabel(&form);
    label->setGeometry(0, 0, 200, 60);
    label->SetTextRendering(AHint);
    label->Caption().SetGradientType(gtSolid);
    label->Caption().SetColorStart(0);
    label->Caption().Font().SetHeight(-30);
    label->Caption().SetText("Wave");
    QImage img(label->size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    label->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
  };
  const QImage antiAlias = draw(tlAntiAlias), clearType = draw(tlClearType);
  for (const QImage* img : {&antiAlias, &clearType}) {
    int ink = 0, between = 0;
    for (int y = 0; y < img->height(); ++y)
      for (int x = 0; x < img->width(); ++x) {
        const int g = qGray(img->pixel(x, y));
        if (g < 64) ++ink;
        if (g >= 64 && g < 192) ++between;
      }
    EXPECT_GT(ink, 50) << (img == &antiAlias ? "tAntiAlias" : "tClearType");
    EXPECT_GT(between, 10) << (img == &antiAlias ? "tAntiAlias" : "tClearType") << ": letters drawn one bit deep";
  }
  EXPECT_EQ(antiAlias, clearType);
}

// A background of one colour without rounding or border fills the label up to its last column and row but one
// with whole pixels: its edges are not blended with what lies behind, on the screen as in a saved picture.
TEST_F(SmoothLabel, ASquareBackgroundHasCrispEdges) {
  tidewell::test::TempDir dir;
  QWidget form;
  form.resize(200, 100);
  auto* label = new TVgSmoothLabel(&form);
  label->setGeometry(10, 10, 100, 50);
  TGDIPFill& f = label->Fill();
  f.SetGradientType(gtSolid);
  f.SetColor(0x0000FF);  // red
  f.SetColorTo(clNone);
  f.SetBorderColor(clNone);
  f.SetRounding(0);
  label->SetTransparent(false);
  QImage shown(label->size(), QImage::Format_ARGB32);
  shown.fill(Qt::white);
  label->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
  const std::string file = (dir / "label.png").string();
  ASSERT_EQ(label->SaveToImage(file, 100, 50, 0, 100), static_cast<int>(gdiplus::Ok));
  const QImage saved = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(saved.size(), QSize(100, 50));
  const struct {
    const char* where;
    QImage image;
  } paths[] = {{"on the screen", shown}, {"saved", saved}};
  const auto rgb = [](QRgb c) {
    return std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c));
  };
  for (const auto& p : paths)
    for (const QPoint at : {QPoint(0, 25), QPoint(50, 0), QPoint(98, 25), QPoint(50, 48), QPoint(50, 25)})
      EXPECT_EQ(rgb(p.image.pixel(at)), "255,0,0") << p.where << " at " << at.x() << "," << at.y();
  EXPECT_EQ(rgb(shown.pixel(99, 25)), "255,255,255") << "the last column is the parent's";
  EXPECT_EQ(rgb(shown.pixel(50, 49)), "255,255,255") << "the last row is the parent's";
}

// A surrounding shadow moves the caption in by the shadow's offset, across and down, against the same label
// with its shadow below.
TEST_F(SmoothLabel, SurroundShadowMovesTheCaptionAcrossAndDown) {
  auto textBox = [](TShadowType AType) {
    TVgSmoothLabel label;
    label.resize(220, 90);
    label.SetTransparent(false);
    TGDIPFill& f = label.Fill();
    f.SetColor(0xFFFFFF);
    f.SetColorTo(0xFFFFFF);
    f.SetColorMirror(clNone);
    f.SetColorMirrorTo(clNone);
    f.SetBorderColor(clNone);
    f.SetShadowColor(clNone);
    f.SetShadowOffset(8);
    f.SetShadowType(AType);
    label.Caption().SetLocation(plTopLeft);
    label.Caption().SetColorStart(0);
    label.Caption().SetColorEnd(0);
    label.Caption().Font().SetHeight(-24);
    label.Caption().SetText("Depth");
    const QImage img = label.grab().toImage();
    QRect box;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 80) box |= QRect(x, y, 1, 1);
    return box;
  };
  const QRect below = textBox(stBottom), around = textBox(stSurround);
  ASSERT_FALSE(below.isEmpty());
  EXPECT_EQ(around.topLeft() - below.topLeft(), QPoint(8, 8));
  EXPECT_EQ(around.size(), below.size());
}

// A texture caption tiles its picture through the text; without a picture it draws no text. Assigning a
// caption brings its picture along.
TEST_F(SmoothLabel, TextureCaptionTilesItsPicture) {
  TVgSmoothLabel label;
  label.resize(300, 80);
  label.Caption().SetText("WWWWWW");
  label.Caption().Font().SetHeight(-40);
  label.Caption().Font().SetStyle(1);
  label.Caption().SetGradientType(gtTexture);
  auto reddest = [&] { return tidewell::test::Reddest(label.grab().toImage(), label.rect()); };
  EXPECT_LT(reddest(), 20);
  std::stringstream bytes = tidewell::test::RedPngStream(8);
  TVgSmoothLabelCaption source;
  source.SetText("WWWWWW");
  source.SetGradientType(gtTexture);
  source.Picture().LoadFromStream(bytes);
  label.SetCaption(source);
  ASSERT_FALSE(label.Caption().Picture().Empty());
  EXPECT_GT(reddest(), 200);
}

// Red or blue (or between), against a grey background: green well below the stronger of the two.
bool Coloured(const QColor& c) {
  return std::max(c.red(), c.blue()) - c.green() > 100;
}

// The mean redness (red less blue) of the red-to-blue letters in each quarter of their inked box: top left, top
// right, bottom left, bottom right.
std::array<double, 4> QuarterRedness(const QImage& img) {
  QRect ink;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (Coloured(img.pixelColor(x, y))) ink |= QRect(x, y, 1, 1);
  std::array<double, 4> sum{}, n{};
  const QPoint mid = ink.center();
  for (int y = ink.top(); y <= ink.bottom(); ++y)
    for (int x = ink.left(); x <= ink.right(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (!Coloured(c)) continue;
      const int q = (y > mid.y() ? 2 : 0) + (x > mid.x() ? 1 : 0);
      sum[q] += c.red() - c.blue();
      ++n[q];
    }
  for (int q = 0; q < 4; ++q) sum[q] = n[q] > 0 ? sum[q] / n[q] : 0;
  return sum;
}

// Red to blue across the letters in the direction of the gradient: the start colour where it starts, the end
// colour where it ends. Without an end colour the letters are the start colour throughout.
TEST_F(SmoothLabel, CaptionGradientsRunFromTheStartColourToTheEnd) {
  enum { TL, TR, BL, BR };
  const struct {
    const char* name;
    TVgGradientType type;
    TColor end;
    int redder, bluer;  // quarters; -1, -1: all alike and red
  } cases[] = {
      {"vertical", gtVertical, 0xFF0000, TL, BL},
      {"horizontal", gtHorizontal, 0xFF0000, TL, TR},
      {"forward diagonal", gtForwardDiagonal, 0xFF0000, TL, BR},
      {"backward diagonal", gtBackwardDiagonal, 0xFF0000, TR, BL},
      {"vertical, no end colour", gtVertical, clNone, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TVgSmoothLabel label;
    label.resize(360, 120);
    label.Caption().Font().SetHeight(-80);
    label.Caption().Font().SetStyle(1);
    label.Caption().SetColorStart(0x0000FF);  // red
    label.Caption().SetColorEnd(c.end);       // blue, or none
    label.Caption().SetGradientType(c.type);
    label.Caption().SetText("MMMM");
    const std::array<double, 4> red = QuarterRedness(label.grab().toImage());
    if (c.redder < 0) {
      for (double r : red) EXPECT_GT(r, 200);
      continue;
    }
    EXPECT_GT(red[c.redder] - red[c.bluer], 60) << red[0] << " " << red[1] << " " << red[2] << " " << red[3];
  }
}

// A custom place puts the shadow at the main caption's Left and Top plus the shadow offsets, whatever the
// shadow's own Left and Top say.
TEST_F(SmoothLabel, ACustomPlacedShadowFollowsTheMainCaption) {
  auto shot = [](int AShadowLeft, int AShadowTop) {
    TVgSmoothLabel label;
    label.resize(300, 100);
    label.Caption().SetLocation(plCustom);
    label.Caption().SetLeft(20);
    label.Caption().SetTop(10);
    label.Caption().SetColorStart(0xFFFFFF);  // white letters: only the dark shadow counts as ink
    label.Caption().SetColorEnd(0xFFFFFF);
    label.CaptionShadow().SetLocation(plCustom);
    label.CaptionShadow().SetLeft(AShadowLeft);
    label.CaptionShadow().SetTop(AShadowTop);
    label.CaptionShadow().SetColorStart(0);
    label.CaptionShadow().SetColorEnd(0);
    label.SetCaptionShadowVisible(true);
    label.SetCaptionShadowOffsetLeft(4);
    label.SetCaptionShadowOffsetTop(5);
    label.Caption().SetText("Ship");
    return label.grab().toImage();
  };
  const QImage own = shot(0, 0);
  QRect ink;
  for (int y = 0; y < own.height(); ++y)
    for (int x = 0; x < own.width(); ++x)
      if (own.pixelColor(x, y).alpha() > 200 && qGray(own.pixel(x, y)) < 100) ink |= QRect(x, y, 1, 1);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left(), 24);
  EXPECT_LT(ink.left(), 34);
  EXPECT_GE(ink.top(), 15);
  EXPECT_LT(ink.top(), 45);
  EXPECT_EQ(shot(150, 40), own);
}

// Assigning a label copies its look and its captions (each caption without its font).
TEST_F(SmoothLabel, AssignCopiesTheLookAndTheCaptions) {
  TVgSmoothLabel a, b;
  a.SetAutoShadowCaption(false);
  a.SetTransparent(false);
  a.SetWordWrap(true);
  a.SetTextRendering(tlClearType);
  a.SetCaptionShadowVisible(true);
  a.SetCaptionShadowOffsetLeft(3);
  a.SetCaptionShadowOffsetTop(4);
  a.Fill().SetColor(0x123456);
  for (TVgSmoothLabelCaption* c : {&a.Caption(), &a.CaptionShadow()}) {
    c->SetLocation(plBottomRight);
    c->SetLeft(7);
    c->SetTop(8);
    c->SetColorStart(0x010203);
    c->SetColorEnd(0x040506);
    c->SetGradientType(gtHatch);
    c->SetHatchStyle(HatchStyleCross);
    c->SetOpacityStart(10);
    c->SetOpacityEnd(20);
    c->SetText("copied");
    c->Font().SetName("Tahoma");
  }
  b.Assign(a);
  EXPECT_FALSE(b.AutoShadowCaption());
  EXPECT_FALSE(b.Transparent());
  EXPECT_TRUE(b.WordWrap());
  EXPECT_EQ(b.TextRendering(), tlClearType);
  EXPECT_TRUE(b.CaptionShadowVisible());
  EXPECT_EQ(b.CaptionShadowOffsetLeft(), 3);
  EXPECT_EQ(b.CaptionShadowOffsetTop(), 4);
  EXPECT_EQ(b.Fill().Color(), 0x123456u);
  for (TVgSmoothLabelCaption* c : {&b.Caption(), &b.CaptionShadow()}) {
    EXPECT_EQ(c->Location(), plBottomRight);
    EXPECT_EQ(c->Left(), 7);
    EXPECT_EQ(c->Top(), 8);
    EXPECT_EQ(c->ColorStart(), 0x010203u);
    EXPECT_EQ(c->ColorEnd(), 0x040506u);
    EXPECT_EQ(c->GradientType(), gtHatch);
    EXPECT_EQ(c->GetHatchStyle(), HatchStyleCross);
    EXPECT_EQ(c->OpacityStart(), 10);
    EXPECT_EQ(c->OpacityEnd(), 20);
    EXPECT_EQ(c->Text(), "copied");
    EXPECT_NE(c->Font().Name(), "Tahoma");
  }
}

// A label that fits its caption, given other bounds before it is ever shown (no resize reaches it then), keeps
// its fit, and is fitted once it is loaded.
TEST_F(SmoothLabel, LoadingFitsALabelThatFitsItsCaption) {
  TVgSmoothLabel label;
  label.Caption().SetText("Fit");
  label.SetAutoSize(true);
  const QSize fitted = label.size();
  label.setGeometry(0, 0, 400, 100);
  EXPECT_EQ(label.size(), fitted);
  label.Loaded();
  EXPECT_EQ(label.size(), fitted);
}

TEST_F(SmoothLabel, RegisteredWithThePersistence) {
  const TVgClassInfo* info = TVgClassRegistry::Instance().FindClass("TVgSmoothLabel");
  ASSERT_NE(info, nullptr);
  TVgSmoothLabel label;
  EXPECT_EQ(label.ClassType(), info);
  EXPECT_EQ(label.Version(), "1.6.1.2");
}

}  // namespace
}  // namespace smooth_label_test
}  // namespace tidewell
