// The smooth panel offscreen: what its cache shows (fill, caption line, grip), what shows through, when the
// cache is rebuilt, the placement rule, the styles and its persistence.

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/controls/ui/tests/red_picture.h"
#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"
#include "graphics/graphics_init.h"
#include "graphics/json/vg_persistence.h"
#include "graphics/json/vg_rtti.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "platform/ui/painter_canvas.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

class SmoothPanel : public ::testing::Test {
 protected:
  SmoothPanel() {
    test::UseTestFonts();
    test::QtTestApp();
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
  }
  ~SmoothPanel() override {
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }
  // A flat panel: one colour, no border, no shadow, square corners.
  static void MakeFlat(TVgSmoothPanel& p, TColor c) {
    p.Fill().SetColor(c);
    p.Fill().SetColorTo(c);
    p.Fill().SetColorMirror(clNone);
    p.Fill().SetColorMirrorTo(clNone);
    p.Fill().SetBorderColor(clNone);
    p.Fill().SetShadowColor(clNone);
    p.Fill().SetRounding(0);
  }
};

QRgb Rgb(TColor c) {
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

bool PanelRed(QRgb c) {
  return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
}

// The rectangle the red pixels of a shot span within an area (all of it when the area is null); empty when none.
QRect PanelRedInk(const QImage& img, const QRect& within = QRect()) {
  QRect ink;
  const QRect area = within.isNull() ? img.rect() : within.intersected(img.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (PanelRed(img.pixel(x, y))) ink |= QRect(x, y, 1, 1);
  return ink;
}

TEST(PanelPlacement, Rule) {
  struct Case {
    TVgSmoothPanelLocation loc;
    float X, Y, W, H;
    int w, h, x, y;
  } cases[] = {
      {plTopLeft, 2, 3, 100, 50, 20, 10, 2, 3},
      {plTopCenter, 0, 0, 100, 50, 20, 10, 40, 0},
      {plTopCenter, 0, 0, 100, 50, 120, 10, 0, 0},  // wider than the inside: starts at 0
      {plTopCenter, 4, 0, 100, 50, 100, 10, 0, 0},  // as wide as the inside: starts at 0 too
      {plTopCenter, 4, 0, 100, 50, 99, 10, 2, 0},
      {plTopRight, 0, 0, 100, 50, 20, 10, 80, 0},
      {plTopRight, 5, 0, 100, 50, 120, 10, 5, 0},
      {plCenterCenter, 0, 0, 100, 51, 20, 10, 40, 20},
      {plBottomCenter, 0, 0, 100, 50, 20, 10, 40, 40},
      {plBottomLeft, 0.5f, 0, 100, 50.5f, 20, 10, 0, 40},  // halves to even
      // A bottom row ends at the inside's rounded height: round(98.5) = 98 less the box's 20.
      {plBottomLeft, 1, 1, 297.5f, 98.5f, 50, 20, 1, 78},
      {plBottomCenter, 1, 1, 297.5f, 98.5f, 50, 20, 124, 78},
      {plBottomRight, 1, 1, 297.5f, 98.5f, 50, 20, 248, 78},
  };
  for (const Case& c : cases) {
    const TVgPlacement p = PlaceBox(c.loc, c.X, c.Y, c.W, c.H, c.w, c.h);
    EXPECT_EQ(p.x, c.x) << int(c.loc) << " w " << c.w;
    EXPECT_EQ(p.y, c.y) << int(c.loc) << " w " << c.w;
  }
}

// The surface the panel draws itself on smooths its shapes and renders the caption's letters as the caption's
// TextRendering asks; a panel that draws more in its own DrawPanel finds the same settings.
TEST_F(SmoothPanel, TheCaptionsTextRenderingIsTheSurfacesTextHint) {
  struct Surface : TVgSmoothPanel {
    int textHint = -1, smoothing = -1;
    void DrawPanel(static_gdiplus::TGPGraphics& G) override {
      textHint = G.GetTextRenderingHint();
      smoothing = G.GetSmoothingMode();
      TVgSmoothPanel::DrawPanel(G);
    }
  };
  const struct {
    TVgSmoothPanelTextRenderingHint rendering;
    gdiplus::TextRenderingHint hint;
  } cases[] = {
      {tAntiAlias, gdiplus::TextRenderingHintAntiAlias},
      {tAntiAliasGridFit, gdiplus::TextRenderingHintAntiAliasGridFit},
      {tClearType, gdiplus::TextRenderingHintClearTypeGridFit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.rendering));
    Surface panel;
    panel.resize(100, 50);
    panel.Caption().SetText("Depth");
    panel.Caption().SetTextRendering(c.rendering);
    panel.grab();
    EXPECT_EQ(panel.textHint, static_cast<int>(c.hint));
    EXPECT_EQ(panel.smoothing, gdiplus::SmoothingMode::AntiAlias);
  }
}

TEST_F(SmoothPanel, CentreShowsTheFillAndRoundedCornersShowTheParentOnlyWhenTransparent) {
  QWidget form;
  form.resize(200, 120);
  QPalette pal = form.palette();
  pal.setColor(QPalette::Window, QColor(0, 255, 0));
  form.setPalette(pal);
  form.setAutoFillBackground(true);
  TVgSmoothPanel panel(&form);
  EXPECT_FALSE(panel.autoFillBackground());
  EXPECT_FALSE(panel.testAttribute(Qt::WA_OpaquePaintEvent));
  panel.setGeometry(0, 0, 200, 120);
  MakeFlat(panel, 0xEDD8C7);
  panel.Fill().SetRounding(16);
  const QImage img = form.grab().toImage();
  if (const char* dir = std::getenv("TW_KEEP_PICTURES")) img.save(QString("%1/smooth_panel.png").arg(dir));
  EXPECT_EQ(img.pixel(100, 60), Rgb(0xEDD8C7));
  EXPECT_EQ(img.pixel(0, 0), qRgb(0, 255, 0));  // the corner shows the form
  EXPECT_EQ(img.pixel(199, 119), qRgb(0, 255, 0));

  // Not transparent: the corner shows the panel's own colour; the fill is as before. And back.
  ASSERT_TRUE(panel.Transparent());
  panel.SetTransparent(false);
  const QImage opaque = form.grab().toImage();
  EXPECT_EQ(opaque.pixel(0, 0), ToQColor(panel.Color()).rgb());
  EXPECT_NE(opaque.pixel(0, 0), qRgb(0, 255, 0));
  EXPECT_EQ(opaque.pixel(100, 60), Rgb(0xEDD8C7));
  panel.SetTransparent(true);
  EXPECT_EQ(form.grab().toImage().pixel(0, 0), qRgb(0, 255, 0));
}

// Tones that change only the fill (the caption's settings as before) still repaint the panel.
TEST_F(SmoothPanel, ToneChangeOfTheFillAloneRepaints) {
  TVgSmoothPanel panel;
  panel.resize(120, 60);
  TColorTones tones;
  tones.Background = {0x203040, 0x102030, 0};
  tones.Selected = {clNone, clNone, 0};
  panel.SetColorTones(tones);
  EXPECT_EQ(panel.grab().toImage().pixel(60, 40), Rgb(0x203040));
  tones.Background.BrushColor = 0x405060;
  panel.SetColorTones(tones);
  EXPECT_EQ(panel.grab().toImage().pixel(60, 40), Rgb(0x405060));
  EXPECT_EQ(panel.Fill().BorderColor(), 0x102030u);
  EXPECT_EQ(panel.Fill().Rounding(), 0);
  EXPECT_EQ(panel.Fill().ShadowColor(), clNone);
}

// The caption's line takes the background's border colour from the tones (not the selected one's).
TEST_F(SmoothPanel, TonesDrawTheCaptionLineInTheBackgroundsBorderColour) {
  TVgSmoothPanel panel;
  panel.resize(200, 80);
  TColorTones tones;
  InitDefaultTones(tones);
  tones.Background = {0xFFFFFF, 0x0000FF, 0};  // white, red border
  tones.Selected = {clNone, 0x00FF00, 0};      // no band, green border, black text
  panel.SetColorTones(tones);
  panel.Caption().SetText("Title");
  panel.Caption().SetLine(true);
  const QImage img = panel.grab().toImage();
  int red = 0, green = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 2; x < img.width() - 2; ++x) {
      const QColor c = img.pixelColor(x, y);
      if (y > 1 && y < img.height() - 2 && c.red() > 150 && c.green() < 100 && c.blue() < 100) ++red;
      if (c.green() > 150 && c.red() < 100 && c.blue() < 100) ++green;
    }
  EXPECT_GT(red, 100) << "a red line across the caption";
  EXPECT_EQ(green, 0);
}

// A band the tones gave the caption goes when a style is chosen after them: the styles draw no band.
TEST_F(SmoothPanel, AStyleTakesAwayTheCaptionBandTheTonesGave) {
  TVgSmoothPanel panel;
  panel.resize(200, 80);
  TColorTones tones;
  InitDefaultTones(tones);
  tones.Selected = {0x00FF00, clNone, 0};  // a green band, no border
  panel.SetColorTones(tones);
  panel.Caption().SetText("Title");
  const auto greenPixels = [&] {
    const QImage img = panel.grab().toImage();
    int green = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.green() > 200 && c.red() < 60 && c.blue() < 60) ++green;
      }
    return green;
  };
  ASSERT_GT(greenPixels(), 200) << "the tones' band behind the caption";
  panel.SetComponentStyle(tsOffice2019White);
  EXPECT_EQ(greenPixels(), 0);
  EXPECT_EQ(panel.Caption().BackgroundColor(), clNone);
  EXPECT_EQ(panel.Caption().BackgroundColorTo(), clNone);
}

// Tones take the fill's shadow away; a style chosen after them gives it back in grey, drawn along the right and
// bottom edges of a panel on a white parent.
TEST_F(SmoothPanel, AStyleGivesBackTheShadowTheTonesTookAway) {
  QWidget parent;
  parent.resize(240, 140);
  QPalette white;
  white.setColor(QPalette::Window, Qt::white);
  parent.setPalette(white);
  parent.setAutoFillBackground(true);
  TVgSmoothPanel panel;
  panel.setParent(&parent);
  panel.setGeometry(10, 10, 200, 100);
  panel.Fill().SetShadowOffset(8);
  TColorTones tones;
  InitDefaultTones(tones);
  panel.SetColorTones(tones);
  ASSERT_EQ(panel.Fill().ShadowColor(), clNone);
  panel.SetComponentStyle(tsOffice2010Blue);
  EXPECT_EQ(panel.Fill().ShadowColor(), 0x808080u);
  const QImage img = parent.grab(panel.geometry()).toImage();
  const QColor shadow = img.pixelColor(img.width() - 3, img.height() / 2);
  EXPECT_LT(shadow.red(), 235) << "no shadow at the right edge";
  EXPECT_LE(std::abs(shadow.red() - shadow.blue()), 8) << "not grey";
  EXPECT_LE(std::abs(shadow.red() - shadow.green()), 8) << "not grey";
}

// The caption's font draws bold, italic and underline but never strikes its letters out.
TEST_F(SmoothPanel, CaptionFontLeavesStrikeOutOut) {
  auto draw = [](TFontStyles AStyle) {
    TVgSmoothPanel panel;
    panel.resize(200, 80);
    MakeFlat(panel, 0xFFFFFF);
    panel.Caption().SetLine(false);
    panel.Caption().SetText("Struck");
    panel.Caption().Font().SetStyle(AStyle);
    return panel.grab().toImage();
  };
  EXPECT_EQ(draw(8), draw(0));
  EXPECT_EQ(draw(8 | 4), draw(4));
  EXPECT_NE(draw(4), draw(0));  // underline is drawn
}

// Tones also set the panel's own font: the default face in the background's text colour, which the controls on
// the panel take while they keep their parent's (a label's text colour and face, a smooth button's face).
TEST_F(SmoothPanel, TonesSetThePanelsOwnFontForItsControls) {
  QWidget form;
  auto* panel = new TVgSmoothPanel(&form);
  auto* label = new QLabel("Depth", panel);
  auto* button = new TVgSmoothButton(panel);
  ASSERT_NE(label->font().family().toStdString(), GetDefaultFontName());
  TColorTones tones;
  InitDefaultTones(tones);
  tones.Background.TextColor = 0x123456;
  panel->SetColorTones(tones);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0x56, 0x34, 0x12));
  EXPECT_EQ(label->font().family().toStdString(), GetDefaultFontName());
  EXPECT_EQ(button->Appearance().Font().Name(), GetDefaultFontName());
  EXPECT_EQ(panel->Caption().Font().Name(), GetDefaultFontName());
}

// A caption placed by hand (plCustom) is drawn from its Left and Top, wherever the fill's inside is; its
// background band runs from the panel's top down to the caption's foot.
TEST_F(SmoothPanel, ACustomPlacedCaptionStartsAtItsLeftAndTop) {
  struct Ink {
    QRect text;
    int bandBottom = -1;
  };
  auto draw = [](int ALeft, int ATop) {
    TVgSmoothPanel panel;
    panel.resize(300, 200);
    panel.Fill().SetRounding(0);
    panel.Fill().SetShadowOffset(0);
    panel.Caption().SetText("Custom");
    panel.Caption().SetLocation(plCustom);
    panel.Caption().SetLeft(ALeft);
    panel.Caption().SetTop(ATop);
    panel.Caption().SetGradientType(gtSolid);
    panel.Caption().SetColorStart(0x0000FF);  // red
    panel.Caption().SetBackgroundColor(0x00FF00);
    panel.Caption().SetBackgroundColorTo(0x00FF00);
    const QImage img = panel.grab().toImage();
    Ink ink;
    for (int y = 0; y < img.height(); ++y) {
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.red() > 150 && c.green() < 100 && c.blue() < 100) ink.text |= QRect(x, y, 1, 1);
      }
      const QColor band = img.pixelColor(5, y);
      if (band.green() > 200 && band.red() < 80 && band.blue() < 80) ink.bandBottom = y;
    }
    return std::pair{ink, panel.GetCaptionHeight()};
  };
  const auto [near, h] = draw(30, 20);
  const auto [far, h2] = draw(120, 60);
  ASSERT_FALSE(near.text.isEmpty());
  EXPECT_EQ(far.text.topLeft() - near.text.topLeft(), QPoint(90, 40));
  EXPECT_EQ(far.text.size(), near.text.size());
  // The letters start just inside their box.
  EXPECT_GE(near.text.left(), 30);
  EXPECT_LE(near.text.left(), 36);
  EXPECT_GE(near.text.top(), 20);
  EXPECT_LE(near.text.top(), 20 + h / 2);
  EXPECT_LE(std::abs(far.bandBottom - (60 + h)), 1.5);
  EXPECT_LE(std::abs(near.bandBottom - (20 + h)), 1.5);
  // To the pixel: on an unbordered fill, whose inside starts at (-1, -1), the top-left caption's box starts
  // there, so a custom one at (30, 20) draws the same letters 31 px further right and 21 lower.
  auto letters = [](TVgSmoothPanelLocation ALocation) {
    TVgSmoothPanel panel;
    panel.resize(300, 200);
    MakeFlat(panel, 0xFFFFFF);
    panel.Caption().SetLine(false);
    panel.Caption().SetText("Custom");
    panel.Caption().SetLocation(ALocation);
    panel.Caption().SetLeft(30);
    panel.Caption().SetTop(20);
    panel.Caption().SetGradientType(gtSolid);
    panel.Caption().SetColorStart(0x0000FF);
    QRect ink;
    const QImage img = panel.grab().toImage();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) != qRgb(255, 255, 255)) ink |= QRect(x, y, 1, 1);
    return ink;
  };
  const QRect topLeft = letters(plTopLeft), custom = letters(plCustom);
  ASSERT_FALSE(topLeft.isEmpty());
  EXPECT_EQ(custom, topLeft.translated(31, 21));
}

TEST_F(SmoothPanel, CaptionLineBelowTopTextAboveBottomTextAndNoneWithoutText) {
  TVgSmoothPanel panel;
  panel.resize(300, 100);
  MakeFlat(panel, 0xFFFFFF);
  panel.Caption().SetLineColor(0x0000FF);  // red
  panel.Caption().SetText("Progress");
  panel.Caption().SetLocation(plTopCenter);
  const float bh = panel.GetCaptionHeight();
  ASSERT_GT(bh, 5);
  // Unbordered fill: the inside starts at y = -1; the line is right below the text box.
  auto redRows = [&](const QImage& img) {
    std::vector<int> rows;
    for (int y = 0; y < img.height(); ++y)
      if (qRed(img.pixel(4, y)) > 200 && qGreen(img.pixel(4, y)) < 150) rows.push_back(y);
    return rows;
  };
  QImage img = panel.grab().toImage();
  auto rows = redRows(img);
  ASSERT_FALSE(rows.empty());
  EXPECT_LE(std::abs(rows.front() - static_cast<int>(std::floor(-1 + bh))), 1);
  // Across the inside (301 px from x = -1) less 2 px at each end: from x = 1 to x = 299, so the ends' columns
  // are half covered (lighter than the middle) and the first one is clear.
  for (int y : rows) {
    EXPECT_EQ(img.pixel(0, y), qRgb(255, 255, 255)) << y;
    EXPECT_GT(qGreen(img.pixel(299, y)), qGreen(img.pixel(150, y)) + 20) << y;
    EXPECT_GT(qGreen(img.pixel(1, y)), qGreen(img.pixel(150, y)) + 20) << y;
    EXPECT_EQ(img.pixel(298, y), img.pixel(150, y)) << y;
  }
  // Bottom: 2 px above the text, which ends at the inside's bottom.
  panel.Caption().SetLocation(plBottomCenter);
  img = panel.grab().toImage();
  rows = redRows(img);
  ASSERT_FALSE(rows.empty());
  const int textTop = 101 - static_cast<int>(std::nearbyint(bh));  // Hr = 101 (inside height W + 2 - 1)
  EXPECT_LE(std::abs(rows.front() - (textTop - 2)), 2);
  // No caption text: no line, even with Line on.
  panel.Caption().SetText("");
  EXPECT_TRUE(redRows(panel.grab().toImage()).empty());
  EXPECT_EQ(panel.GetCaptionHeight(), 0);
}

// The caption's band rounds the corners the fill rounds on its side: a bottom caption's band its bottom ones
// (when the fill rounds the bottom or both), a top caption's band its top ones, as does the band of a caption
// placed by hand, which starts at the panel's top; square elsewhere.
TEST_F(SmoothPanel, CaptionBandRoundsTheCornersOfItsSide) {
  const struct {
    TVgSmoothPanelLocation location;
    TFillRoundingType fill;
    bool rounded;
  } cases[] = {
      {plBottomLeft, rtBottom, true}, {plBottomLeft, rtBoth, true}, {plBottomLeft, rtTop, false},
      {plTopLeft, rtTop, true},       {plTopLeft, rtBoth, true},    {plTopLeft, rtBottom, false},
      {plCustom, rtTop, true},        {plCustom, rtBoth, true},     {plCustom, rtBottom, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.location) + " fill rounding " + std::to_string(c.fill));
    TVgSmoothPanel panel;
    panel.resize(300, 100);
    MakeFlat(panel, 0xFFFFFF);
    panel.Fill().SetRounding(12);
    panel.Fill().SetRoundingType(c.fill);
    panel.Caption().SetLine(false);
    panel.Caption().SetBackgroundColor(0x00FF00);  // green
    panel.Caption().SetBackgroundColorTo(0x00FF00);
    panel.Caption().SetText("Progress");
    panel.Caption().SetLocation(c.location);
    const QImage img = panel.grab().toImage();
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
      if (img.pixel(150, y) == qRgb(0, 255, 0)) {
        if (top < 0) top = y;
        bottom = y;
      }
    ASSERT_GE(top, 0);
    const int edge = c.location == plBottomLeft ? bottom : top;
    EXPECT_EQ(img.pixel(1, edge) != qRgb(0, 255, 0), c.rounded);
    EXPECT_EQ(img.pixel(150, edge), qRgb(0, 255, 0));
  }
}

// A caption at the bottom has its line right above its background band: the band's edge keeps the band's
// colour, the line lies on the row just above it.
TEST_F(SmoothPanel, BottomCaptionLineSitsRightAboveItsBand) {
  TVgSmoothPanel panel;
  panel.resize(300, 100);
  MakeFlat(panel, 0xFFFFFF);
  panel.Caption().SetLineColor(0x0000FF);        // red
  panel.Caption().SetBackgroundColor(0x00FF00);  // green
  panel.Caption().SetBackgroundColorTo(0x00FF00);
  panel.Caption().SetText("Progress");
  panel.Caption().SetLocation(plBottomCenter);
  const QImage img = panel.grab().toImage();
  const int x = 150;
  int bandTop = -1;
  for (int y = 0; y < img.height() && bandTop < 0; ++y)
    if (img.pixel(x, y) == qRgb(0, 255, 0)) bandTop = y;
  ASSERT_GT(bandTop, 50);
  // The band's top edge is half a pixel into the row above its first whole row; the line is the row above that.
  for (int px = 20; px < 280; px += 10) {
    const QRgb edge = img.pixel(px, bandTop - 1), line = img.pixel(px, bandTop - 2);
    EXPECT_GT(qGreen(edge), qRed(edge) + 50) << px << ": the band's edge, not the line";
    EXPECT_GT(qRed(line), 200) << px;
    EXPECT_LT(qGreen(line), 60) << px;
    EXPECT_EQ(img.pixel(px, bandTop - 3), qRgb(255, 255, 255)) << px;
  }
}

// A caption beside the fill's picture: a picture at the top left moves a left caption of the top row right by the
// picture's width (its own width, or the width the fill gives it), a picture at the top right narrows the room a
// right caption ends in; the bottom row likewise. A right caption beside a left picture only measures in less
// room, and a centred caption or one on the other row keeps its place.
TEST_F(SmoothPanel, CaptionMakesRoomForTheFillsPicture) {
  // The red letters of "Ab" on a flat white panel 300 x 100, with a blue picture 40 x 30 at the given place.
  auto letters = [](TVgSmoothPanelLocation ALocation, bool APicture, TFillPicturePosition APlace, int ACustomWidth) {
    TVgSmoothPanel panel;
    panel.resize(300, 100);
    MakeFlat(panel, 0xFFFFFF);
    panel.Caption().SetText("Ab");
    panel.Caption().SetLine(false);
    panel.Caption().SetLocation(ALocation);
    panel.Caption().SetGradientType(gtSolid);
    panel.Caption().SetColorStart(0x0000FF);  // red
    if (APicture) {
      std::stringstream bytes = tidewell::test::PlainPngStream(40, 30, QColor(0, 0, 255));
      panel.Fill().Picture().LoadPictureFromStream(bytes);
      panel.Fill().SetPicturePosition(APlace);
      if (ACustomWidth > 0) {
        panel.Fill().SetPictureSize(psCustom);
        panel.Fill().SetPictureWidth(ACustomWidth);
        panel.Fill().SetPictureHeight(30);
      }
    }
    return PanelRedInk(panel.grab().toImage());
  };
  const struct {
    TVgSmoothPanelLocation location;
    TFillPicturePosition picture;
    int customWidth, shift;
  } cases[] = {
      {plTopLeft, ppTopLeft, 0, 40},       {plTopLeft, ppTopLeft, 60, 60},       {plBottomLeft, ppBottomLeft, 0, 40},
      {plTopRight, ppTopRight, 0, -40},    {plBottomRight, ppBottomRight, 0, -40},
      {plTopRight, ppTopLeft, 0, 0},       {plTopLeft, ppTopRight, 0, 0},        {plTopCenter, ppTopLeft, 0, 0},
      {plTopLeft, ppBottomLeft, 0, 0},     {plBottomLeft, ppTopLeft, 0, 0},      {plCenterLeft, ppTopLeft, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("caption " + std::to_string(c.location) + ", picture " + std::to_string(c.picture) +
                 ", custom width " + std::to_string(c.customWidth));
    const QRect plain = letters(c.location, false, c.picture, 0);
    ASSERT_FALSE(plain.isEmpty());
    const QRect beside = letters(c.location, true, c.picture, c.customWidth);
    EXPECT_EQ(beside, plain.translated(c.shift, 0))
        << "letters from x = " << beside.left() << " to " << beside.right() << ", without the picture from "
        << plain.left() << " to " << plain.right();
  }
}

// A caption of two lines is measured to its longer line; the shorter one lies at the box's left, in its middle or
// at its right as the caption's alignment asks.
TEST_F(SmoothPanel, CaptionAlignmentPlacesTheShorterLineInItsBox) {
  const struct {
    TAlignment alignment;
    const char* name;
  } cases[] = {{taLeftJustify, "left"}, {taCenter, "centre"}, {taRightJustify, "right"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TVgSmoothPanel panel;
    panel.resize(400, 150);
    MakeFlat(panel, 0xFFFFFF);
    panel.Caption().SetText("i\nWWWWWWWW");
    panel.Caption().SetLine(false);
    panel.Caption().SetGradientType(gtSolid);
    panel.Caption().SetColorStart(0x0000FF);  // red
    panel.Caption().SetTextAlignment(c.alignment);
    const QImage img = panel.grab().toImage();
    const QRect all = PanelRedInk(img);
    ASSERT_GT(all.width(), 60);
    // The first line: the top third of the letters' rows.
    const QRect shorter = PanelRedInk(img, QRect(0, all.top(), img.width(), all.height() / 3));
    ASSERT_FALSE(shorter.isEmpty());
    ASSERT_LT(shorter.width(), 15);
    switch (c.alignment) {
      case taLeftJustify:
        EXPECT_NEAR(shorter.left(), all.left(), 3);
        break;
      case taCenter:
        EXPECT_NEAR(shorter.center().x(), all.center().x(), 3);
        break;
      default:
        EXPECT_NEAR(shorter.right(), all.right(), 3);
        break;
    }
  }
}

// Without word wrapping a caption keeps to one line however narrow the panel, and its line lies right below that
// one row of letters; with wrapping the same words take several rows and the line lies below the last.
TEST_F(SmoothPanel, CaptionWithoutWordWrappingKeepsToOneLine) {
  struct Shot {
    float height;
    QRect letters;
    int lineRow = -1;
  };
  auto shoot = [](bool AWrap) {
    TVgSmoothPanel panel;
    panel.resize(120, 200);
    MakeFlat(panel, 0xFFFFFF);
    panel.Caption().SetText("Depth below keel and more words");
    panel.Caption().SetGradientType(gtSolid);
    panel.Caption().SetColorStart(0x0000FF);  // red letters
    panel.Caption().SetLineColor(0xFF0000);   // a blue line
    panel.Caption().SetTextWordWrapping(AWrap);
    Shot shot;
    shot.height = panel.GetCaptionHeight();
    const QImage img = panel.grab().toImage();
    shot.letters = PanelRedInk(img);
    for (int y = 0; y < img.height() && shot.lineRow < 0; ++y)
      if (qBlue(img.pixel(60, y)) > 200 && qRed(img.pixel(60, y)) < 100) shot.lineRow = y;
    return shot;
  };
  const Shot wrapped = shoot(true), one = shoot(false);
  ASSERT_GT(one.height, 5);
  ASSERT_FALSE(one.letters.isEmpty());
  EXPECT_GT(wrapped.height, 1.8f * one.height);
  EXPECT_GT(wrapped.letters.height(), 1.8 * one.letters.height());
  EXPECT_LT(one.letters.height(), one.height);
  // Unbordered fill: the box starts at y = -1 and the line lies at its foot, right below the last row of letters.
  EXPECT_NEAR(one.lineRow, -1 + one.height, 1.5);
  EXPECT_NEAR(wrapped.lineRow, -1 + wrapped.height, 1.5);
  EXPECT_LT(one.lineRow - one.letters.bottom(), one.letters.height()) << "a line far below the one row of letters";
  EXPECT_LT(wrapped.lineRow - wrapped.letters.bottom(), one.letters.height());
}

// A top-left caption beside a picture of pw pixels at the fill's top left: its band runs from x = 0 over the
// inside's width less pw (the inside of an unbordered 300 px panel is 301 wide), its line from pw + 2 pixels
// into the inside (which starts at x = -1) to 2 pixels short of the inside's right.
TEST_F(SmoothPanel, BandAndLineLeaveRoomForALeftPicture) {
  for (const int pw : {0, 40}) {
    SCOPED_TRACE("picture width " + std::to_string(pw));
    TVgSmoothPanel panel;
    panel.resize(300, 100);
    MakeFlat(panel, 0xFFFFFF);
    panel.Caption().SetText("Ab");
    panel.Caption().SetLocation(plTopLeft);
    panel.Caption().SetLineColor(0x0000FF);        // red
    panel.Caption().SetBackgroundColor(0x00FF00);  // green
    panel.Caption().SetBackgroundColorTo(0x00FF00);
    if (pw > 0) {
      std::stringstream bytes = tidewell::test::PlainPngStream(pw, 30, QColor(0, 0, 255));
      panel.Fill().Picture().LoadPictureFromStream(bytes);
      panel.Fill().SetPicturePosition(ppTopLeft);
    }
    const QImage img = panel.grab().toImage();
    const int bh = static_cast<int>(panel.GetCaptionHeight());
    ASSERT_GT(bh, 5);
    int bandRight = -1;
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, bh / 2) == qRgb(0, 255, 0)) bandRight = x;
    EXPECT_NEAR(bandRight + 1, std::min(301 - pw, 300), 1) << "the band's right end";
    int lineRow = -1;
    for (int y = 0; y < img.height() && lineRow < 0; ++y)
      if (qRed(img.pixel(150, y)) > 200 && qGreen(img.pixel(150, y)) < 100) lineRow = y;
    ASSERT_GE(lineRow, 0);
    int lineLeft = -1, lineRight = -1;
    for (int x = 0; x < img.width(); ++x)
      if (PanelRed(img.pixel(x, lineRow))) {
        if (lineLeft < 0) lineLeft = x;
        lineRight = x;
      }
    EXPECT_NEAR(lineLeft, -1 + pw + 2, 1) << "the line's left end";
    EXPECT_NEAR(lineRight + 1, 299, 1) << "the line's right end";
  }
}

// A caption that fits the panel's width on one row but not the room a picture at its side leaves wraps there:
// beside a picture at the top left or the top right its letters take two rows, all of them right of a left
// picture, and the caption's height is that of two rows; with no picture, or one in the middle, one row.
TEST_F(SmoothPanel, ACaptionBesideAPictureWrapsInTheRoomLeft) {
  const struct {
    const char* name;
    bool picture;
    TFillPicturePosition place;
    int rows;
  } cases[] = {{"no picture", false, ppTopLeft, 1},
               {"picture top left", true, ppTopLeft, 2},
               {"picture top right", true, ppTopRight, 2},
               {"picture in the middle", true, ppCenterCenter, 1}};
  constexpr int kPictureWidth = 120;
  struct Shot {
    float height;
    QRect letters;
  };
  auto shoot = [&](bool APicture, TFillPicturePosition APlace) {
    TVgSmoothPanel panel;
    panel.resize(300, 150);
    MakeFlat(panel, 0xFFFFFF);
    panel.Caption().SetText("Caption words that need room");
    panel.Caption().SetLine(false);
    panel.Caption().Font().SetName("DejaVu Sans");
    panel.Caption().Font().SetHeight(-16);
    panel.Caption().SetLocation(plTopLeft);
    panel.Caption().SetGradientType(gtSolid);
    panel.Caption().SetColorStart(0x0000FF);  // red
    if (APicture) {
      std::stringstream bytes = tidewell::test::PlainPngStream(kPictureWidth, 30, QColor(0, 0, 255));
      panel.Fill().Picture().LoadPictureFromStream(bytes);
      panel.Fill().SetPicturePosition(APlace);
    }
    return Shot{panel.GetCaptionHeight(), PanelRedInk(panel.grab().toImage())};
  };
  const Shot one = shoot(false, ppTopLeft);
  ASSERT_GT(one.height, 5);
  ASSERT_FALSE(one.letters.isEmpty());
  ASSERT_GT(one.letters.width(), 300 - kPictureWidth) << "the caption must not fit beside the picture";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Shot shot = shoot(c.picture, c.place);
    ASSERT_FALSE(shot.letters.isEmpty());
    EXPECT_NEAR(shot.height, c.rows * one.height, 3) << "the caption's height";
    EXPECT_GT(shot.letters.height(), (c.rows - 0.5) * one.letters.height()) << "rows of letters";
    EXPECT_LT(shot.letters.height(), (c.rows + 0.5) * one.letters.height()) << "rows of letters";
    if (c.picture && c.place == ppTopLeft) EXPECT_GE(shot.letters.left(), kPictureWidth - 1);
  }
}

TEST_F(SmoothPanel, RadialCaptionDrawsNoTextButTheLine) {
  TVgSmoothPanel panel;
  panel.resize(300, 100);
  MakeFlat(panel, 0xFFFFFF);
  panel.Caption().SetText("MMMMMMMM");
  panel.Caption().SetColorStart(0);
  panel.Caption().SetColorEnd(0);
  panel.Caption().SetLineColor(0x0000FF);
  auto dark = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 60) ++n;
    return n;
  };
  EXPECT_GT(dark(panel.grab().toImage()), 20);
  panel.Caption().SetGradientType(gtRadial);
  const QImage img = panel.grab().toImage();
  EXPECT_EQ(dark(img), 0);
  bool red = false;
  for (int y = 0; y < 40; ++y) red = red || (qRed(img.pixel(4, y)) > 200 && qGreen(img.pixel(4, y)) < 150);
  EXPECT_TRUE(red);
}

TEST_F(SmoothPanel, OnePixelWideDrawsNothingButRaisesOnDraw) {
  TVgSmoothPanel panel;
  panel.resize(1, 50);
  int draws = 0;
  panel.OnDraw = [&](TObject* s, QPainter&, const QRect& r) {
    EXPECT_EQ(s, static_cast<TObject*>(&panel));
    EXPECT_EQ(r, QRect(0, 0, 1, 50));
    ++draws;
  };
  panel.grab();
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(panel.CacheBuilds(), 0);
}

TEST_F(SmoothPanel, CacheRebuiltOnlyAfterAChange) {
  TVgSmoothPanel panel;
  panel.resize(100, 50);
  panel.grab();
  panel.grab();
  EXPECT_EQ(panel.CacheBuilds(), 1);
  panel.Caption().SetText("x");
  panel.grab();
  EXPECT_EQ(panel.CacheBuilds(), 2);
  panel.Fill().SetColor(0x123456);
  panel.grab();
  panel.grab();
  EXPECT_EQ(panel.CacheBuilds(), 3);
  panel.resize(120, 50);
  panel.grab();
  EXPECT_EQ(panel.CacheBuilds(), 4);
}

TEST_F(SmoothPanel, MoveAreaIsTheTopStripBetweenTheEdges) {
  TVgSmoothPanel panel;
  panel.resize(100, 50);
  struct Case {
    int x, y;
    bool in;
  } cases[] = {{1, 0, true}, {50, 19, true}, {99, 5, true}, {0, 5, false}, {100, 5, false}, {50, 20, false}};
  for (const Case& c : cases) EXPECT_EQ(panel.InMoveArea(QPoint(c.x, c.y)), c.in) << c.x << "," << c.y;
}

TEST_F(SmoothPanel, AssignKeepsEachPanelsOwnCaption) {
  TVgSmoothPanel a, b;
  a.Caption().SetText("Message");
  a.Fill().SetColor(0x010203);
  a.SetTransparent(false);
  b.Assign(a);
  EXPECT_EQ(b.Caption().Text(), "Message");
  EXPECT_EQ(b.Fill().Color(), 0x010203u);
  EXPECT_FALSE(b.Transparent());
  a.Caption().SetText("changed");
  EXPECT_EQ(b.Caption().Text(), "Message");
  TGDIPFill other;
  b.Assign(other);  // another class: ignored
  EXPECT_EQ(b.Fill().Color(), 0x010203u);
}

TEST_F(SmoothPanel, ComponentStyles) {
  TVgSmoothPanel panel;
  panel.Fill().SetColor(0x111111);
  panel.SetComponentStyle(tsCustom);
  EXPECT_EQ(panel.Fill().Color(), 0x111111u);
  EXPECT_EQ(panel.UIStyle(), tsCustom);
  struct Case {
    TVgStyle style;
    TColor color, border, text, textEnd, line;
    int rounding;
  } cases[] = {
      {tsOffice2003Blue, 0xFDEADA, 0xDFD2C5, 0, 0, 0, 10},
      // The two 2007 styles shade their caption letters from one blue to a darker one.
      {tsOffice2007Luna, 0xFAF1E9, 0xE3B28D, 0xB0721C, 0x9F661A, 0xB0721C, 10},
      {tsOffice2007Silver, 0xF6F1EE, 0x74706F, 0xB0721C, 0x9F661A, 0xB0721C, 10},
      {tsOffice2010Blue, 0xFDF6EF, 0xC7B29F, 0x5B391E, 0x5B391E, 0x5B391E, 10},
      {tsOffice2016Black, 0x363636, 0x444444, 0xA6A6A6, 0xA6A6A6, 0x444444, 0},
      {tsOffice2019Black, 0x303132, 0xADB0B3, 0xFFFFFF, 0xFFFFFF, 0xADB0B3, 0},
  };
  for (const Case& c : cases) {
    panel.Fill().SetShadowOffset(4);
    panel.SetComponentStyle(c.style);
    EXPECT_EQ(panel.UIStyle(), c.style);
    EXPECT_EQ(panel.Fill().Color(), c.color);
    EXPECT_EQ(panel.Color(), c.color);
    EXPECT_EQ(panel.Fill().BorderColor(), c.border);
    EXPECT_EQ(panel.Caption().ColorStart(), c.text);
    EXPECT_EQ(panel.Caption().ColorEnd(), c.textEnd);
    EXPECT_EQ(panel.Caption().LineColor(), c.line);
    EXPECT_EQ(panel.Fill().Rounding(), c.rounding);
    EXPECT_EQ(panel.Fill().ShadowOffset(), c.rounding == 0 ? 0 : 4);
    EXPECT_EQ(panel.Fill().ShadowColor(), 0x808080u);
  }
  panel.SetComponentStyle(tsOffice2007Luna);
  EXPECT_EQ(panel.Fill().ColorMirrorTo(), 0xFFF2E7u);
}

// Controls on the panel take their own presses: one lying over the panel's link or its grip leaves the link
// unclicked and the panel its size, even when it does nothing with the press itself.
TEST_F(SmoothPanel, ChildOverTheLinkOrTheGripTakesItsOwnPress) {
  QWidget form;
  form.resize(600, 400);
  auto* panel = new TVgSmoothPanel(&form);
  panel->setGeometry(0, 0, 300, 200);
  panel->SetResizable(true);
  panel->Fill().SetRounding(0);
  panel->Fill().SetShadowOffset(0);
  panel->Caption().SetHTMLText("<a href=\"go\">LINKLINKLINK</a>");
  std::vector<std::string> log;
  panel->OnAnchorClick = [&](TObject*, const std::string& a) { log.push_back("anchor " + a); };
  panel->OnEndMoveSize = [&](TObject*) { log.push_back("end move or size"); };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  panel->grab();
  QPoint link;
  for (int y = 0; y < panel->height() && link.isNull(); y += 2)
    for (int x = 0; x < panel->width() && link.isNull(); x += 2)
      if (!panel->GetAnchorAt(x, y, false).empty()) link = QPoint(x + 2, y + 2);
  ASSERT_FALSE(link.isNull());
  QWindow* window = form.windowHandle();
  // Without a child there, the link and the grip are the panel's.
  QTest::mouseClick(window, Qt::LeftButton, {}, link);
  QTest::mouseMove(window, QPoint(290, 190));
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(290, 190));
  QTest::mouseMove(window, QPoint(300, 200));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(300, 200));
  // The grip's resize is the panel's own: its end is no end of a move or size by the window system.
  EXPECT_EQ(log, (std::vector<std::string>{"anchor go"}));
  EXPECT_EQ(panel->size(), QSize(310, 210));
  panel->resize(300, 200);
  // A move by the caption bar is the window system's: its end is told.
  panel->SetCanMove(true);
  QTest::mouseMove(window, QPoint(150, 5));
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(150, 5));
  QTest::mouseMove(window, QPoint(180, 25));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(180, 25));
  EXPECT_EQ(panel->pos(), QPoint(30, 20));
  EXPECT_EQ(log, (std::vector<std::string>{"anchor go", "end move or size"}));
  panel->SetCanMove(false);
  panel->move(0, 0);
  log.clear();

  auto* label = new TVgSmoothLabel(panel);
  label->setGeometry(link.x() - 10, link.y() - 10, 60, 30);
  label->Caption().SetText("Label");
  label->show();
  auto* bar = new TVgSmoothProgressBar(panel);
  bar->setGeometry(270, 170, 30, 30);  // over the grip
  bar->show();
  QTest::mouseClick(window, Qt::LeftButton, {}, link);
  QTest::mouseMove(window, QPoint(290, 190));
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(290, 190));
  QTest::mouseMove(window, QPoint(320, 230));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(320, 230));
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
  EXPECT_EQ(panel->size(), QSize(300, 200));
}

// A movable panel is dragged by its caption bar whether it lies in a window or is a window of its own (where the
// platform moves no windows itself, as offscreen, the panel follows the mouse), and the drag's end is told once.
TEST_F(SmoothPanel, AMovablePanelFollowsItsCaptionBarInAWindowOrAsOne) {
  for (const bool ownWindow : {false, true}) {
    SCOPED_TRACE(ownWindow ? "a window of its own" : "in a window");
    QWidget form;
    form.resize(500, 400);
    TVgSmoothPanel* panel = ownWindow ? new TVgSmoothPanel() : new TVgSmoothPanel(&form);
    const std::unique_ptr<TVgSmoothPanel> owned(ownWindow ? panel : nullptr);
    panel->SetCanMove(true);
    panel->setGeometry(100, 100, 300, 200);
    int ended = 0;
    panel->OnEndMoveSize = [&](TObject*) { ++ended; };
    QWidget* shown = ownWindow ? static_cast<QWidget*>(panel) : &form;
    shown->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    if (ownWindow && QGuiApplication::platformName() != "offscreen")
      GTEST_SKIP() << "the window system moves the window on " << qPrintable(QGuiApplication::platformName());
    const QPoint before = panel->pos();
    QWindow* window = shown->windowHandle();
    const QPoint at = panel->mapTo(shown, QPoint(50, 5));
    // The mouse stays where the drag took it on the screen, wherever the window went meanwhile.
    const QPoint to = window->mapToGlobal(at + QPoint(40, 30));
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QTest::mouseMove(window, at + QPoint(40, 30));
    QTest::mouseRelease(window, Qt::LeftButton, {}, window->mapFromGlobal(to));
    EXPECT_EQ(panel->pos(), before + QPoint(40, 30));
    EXPECT_EQ(ended, 1);
  }
}

// The panel's own caption-bar drag ends as the window system's does: when the pointer next moves with the button
// up, or a new press comes (the release went elsewhere, to another window or a grab), the drag's end is told
// once and the panel stays put under the pointer from then on.
TEST_F(SmoothPanel, ACaptionBarDragEndsWhenThePointerMovesWithoutTheButton) {
  enum Next { MoveButtonUp, PressElsewhere };
  const struct {
    bool ownWindow;
    Next next;
    const char* name;
  } cases[] = {
      {false, MoveButtonUp, "in a window, move with the button up"},
      {false, PressElsewhere, "in a window, a press below the caption bar"},
      {true, MoveButtonUp, "a window of its own, move with the button up"},
      {true, PressElsewhere, "a window of its own, a press below the caption bar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget form;
    form.resize(500, 400);
    TVgSmoothPanel* panel = c.ownWindow ? new TVgSmoothPanel() : new TVgSmoothPanel(&form);
    const std::unique_ptr<TVgSmoothPanel> owned(c.ownWindow ? panel : nullptr);
    panel->SetCanMove(true);
    panel->setGeometry(100, 100, 300, 200);
    int ended = 0;
    panel->OnEndMoveSize = [&](TObject*) { ++ended; };
    QWidget* shown = c.ownWindow ? static_cast<QWidget*>(panel) : &form;
    shown->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    if (c.ownWindow && QGuiApplication::platformName() != "offscreen")
      GTEST_SKIP() << "the window system moves the window on " << qPrintable(QGuiApplication::platformName());
    QWindow* window = shown->windowHandle();
    const QPoint before = panel->pos();
    const QPoint at = panel->mapTo(shown, QPoint(50, 5));
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QTest::mouseMove(window, at + QPoint(10, 10));
    const QPoint dragged = panel->pos();
    ASSERT_EQ(dragged, before + QPoint(10, 10));
    ASSERT_EQ(ended, 0);
    // The release never reaches the panel.
    const QPointF inside(80, 60);
    switch (c.next) {
      case MoveButtonUp: {
        QMouseEvent up(QEvent::MouseMove, inside, panel->mapToGlobal(inside), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(panel, &up);
        break;
      }
      case PressElsewhere: {
        QMouseEvent press(QEvent::MouseButtonPress, inside, panel->mapToGlobal(inside), Qt::LeftButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(panel, &press);
        // The new press is held and dragged: that drag is not the caption bar's.
        const QPointF on(120, 90);
        QMouseEvent held(QEvent::MouseMove, on, panel->mapToGlobal(on), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(panel, &held);
        EXPECT_EQ(ended, 1) << "the new press ends the drag";
        QMouseEvent release(QEvent::MouseButtonRelease, on, panel->mapToGlobal(on), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(panel, &release);
        break;
      }
    }
    EXPECT_EQ(panel->pos(), dragged) << "the panel followed the pointer to " << panel->pos().x() << ","
                                     << panel->pos().y() << " after the drag's end";
    EXPECT_EQ(ended, 1);
    // Later moves belong to no drag.
    const QPointF later(150, 120);
    QMouseEvent move(QEvent::MouseMove, later, panel->mapToGlobal(later), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(panel, &move);
    EXPECT_EQ(panel->pos(), dragged);
    EXPECT_EQ(ended, 1);
  }
}

// Where the window system takes the move of a panel that is a window of its own, the panel hears nothing while
// the window moves; the first mouse event after it with the button up (the release, a move, a new press) tells
// of the move's end, once, and the panel never moves itself meanwhile.
TEST_F(SmoothPanel, TheWindowSystemsMoveOfAPanelWindowIsToldOnceWhenItEnds) {
  struct MovedBySystem : TVgSmoothPanel {
    int asked = 0;
    bool StartSystemMove() override {
      ++asked;
      return true;
    }
  };
  enum Next { Release, MoveButtonUp, PressAgain };
  const struct {
    Next next;
    const char* name;
  } cases[] = {{Release, "release"}, {MoveButtonUp, "move, button up"}, {PressAgain, "new press"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MovedBySystem panel;
    panel.SetCanMove(true);
    panel.setGeometry(100, 100, 300, 200);
    int ended = 0;
    panel.OnEndMoveSize = [&](TObject*) { ++ended; };
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QWindow* window = panel.windowHandle();
    const QPoint before = panel.pos();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(50, 5));
    EXPECT_EQ(panel.asked, 1);
    // Still held: the move goes on.
    QMouseEvent held(QEvent::MouseMove, QPointF(90, 35), panel.mapToGlobal(QPointF(90, 35)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&panel, &held);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(panel.pos(), before);
    switch (c.next) {
      case Release:
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(90, 35));
        break;
      case MoveButtonUp: {
        QMouseEvent up(QEvent::MouseMove, QPointF(150, 100), panel.mapToGlobal(QPointF(150, 100)), Qt::NoButton,
                       Qt::NoButton, {});
        QApplication::sendEvent(&panel, &up);
        break;
      }
      case PressAgain:
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(150, 100));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(150, 100));
        break;
    }
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(panel.pos(), before);
    // Later mouse events belong to no move.
    QTest::mouseMove(window, QPoint(160, 110));
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(160, 110));
    EXPECT_EQ(ended, 1);
  }
}

// The styles' gradients: the fill's second colour, its mirror colours, the mirror's gradient (only the three
// mirrored 2007 styles set it; the others leave the one the panel had) and the glow.
TEST_F(SmoothPanel, StylesSetTheGradientsMirrorsAndGlow) {
  struct TCase {
    TVgStyle Style;
    TColor ColorTo, Mirror, MirrorTo;
    TVgGradientType MirrorType;
    TGlowMode Glow;
  };
  const std::vector<TCase> cases{
      {tsOffice2007Luna, 0xEDD8C7, 0xEDD8C7, 0xFFF2E7, gtVertical, gmNone},
      {tsOffice2007Obsidian, 0xC5BBB4, 0xC5BBB4, 0xECECE5, gtVertical, gmNone},
      {tsOffice2007Silver, 0xE7DCD5, 0xE7DCD5, 0xF4F4EE, gtVertical, gmNone},
      {tsOffice2003Blue, 0xE4AE88, clNone, clNone, gtHorizontal, gmNone},
      {tsOffice2010Black, 0x919191, clNone, clNone, gtHorizontal, gmRadial},
      {tsWindows10, 0xFFFFFF, clNone, clNone, gtHorizontal, gmRadial},
      {tsOffice2019Gray, 0xB8BBBE, clNone, clNone, gtHorizontal, gmNone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Style));
    TVgSmoothPanel panel;
    panel.Fill().SetGradientMirrorType(gtHorizontal);
    panel.Fill().SetGlow(gmGradient);
    panel.SetComponentStyle(c.Style);
    EXPECT_EQ(panel.Fill().ColorTo(), c.ColorTo);
    EXPECT_EQ(panel.Fill().ColorMirror(), c.Mirror);
    EXPECT_EQ(panel.Fill().ColorMirrorTo(), c.MirrorTo);
    EXPECT_EQ(panel.Fill().GradientMirrorType(), c.MirrorType);
    EXPECT_EQ(panel.Fill().GradientType(), gtVertical);
    EXPECT_EQ(panel.Fill().Glow(), c.Glow);
  }
}

// A fill written to an opaque panel sets its colour too: the corners the rounded fill leaves show it.
TEST_F(SmoothPanel, AFillWrittenSetsThePanelsColour) {
  TVgSmoothPanel panel;
  panel.resize(200, 100);
  panel.SetTransparent(false);
  TGDIPFill fill;
  fill.SetColor(0x3366CC);
  fill.SetColorTo(0x3366CC);
  fill.SetColorMirror(clNone);
  fill.SetColorMirrorTo(clNone);
  fill.SetBorderColor(clNone);
  fill.SetShadowColor(clNone);
  fill.SetRounding(30);
  panel.SetFill(fill);
  EXPECT_EQ(panel.Color(), 0x3366CCu);
  const QImage img = panel.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(1, 1)).rgb(), Rgb(0x3366CC));
  EXPECT_EQ(QColor(img.pixel(100, 50)).rgb(), Rgb(0x3366CC));
}

// Each of the framework's cursor numbers a description gives the panel shows its own shape (no cursor at all for
// crNone), and the panel shows it again after the mouse has moved over it and been pressed and released there;
// crDefault leaves the panel without a cursor of its own.
TEST_F(SmoothPanel, EachCursorNumberShowsItsShape) {
  const std::vector<std::pair<int, Qt::CursorShape>> cases{
      {-1, Qt::BlankCursor},         {-2, Qt::ArrowCursor},      {-3, Qt::CrossCursor},   {-4, Qt::IBeamCursor},
      {-5, Qt::SizeAllCursor},       {-6, Qt::SizeBDiagCursor},  {-7, Qt::SizeVerCursor}, {-8, Qt::SizeFDiagCursor},
      {-9, Qt::SizeHorCursor},       {-10, Qt::UpArrowCursor},   {-11, Qt::WaitCursor},   {-12, Qt::DragCopyCursor},
      {-13, Qt::ForbiddenCursor},    {-14, Qt::SplitHCursor},    {-15, Qt::SplitVCursor}, {-16, Qt::DragCopyCursor},
      {-17, Qt::WaitCursor},         {-18, Qt::ForbiddenCursor}, {-19, Qt::BusyCursor},   {-20, Qt::WhatsThisCursor},
      {-21, Qt::PointingHandCursor}, {-22, Qt::SizeAllCursor},
  };
  QWidget form;
  form.resize(400, 300);
  auto* panel = new TVgSmoothPanel(&form);
  panel->setGeometry(0, 0, 300, 200);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const auto read = [&](int ACursor) {
    std::istringstream in(R"({"$type":"TVgSmoothPanel","Cursor":)" + std::to_string(ACursor) + "}");
    TVgPersistence::LoadSettingsFromStream(panel, in, TVgPersistence::Settings());
  };
  for (auto [number, shape] : cases) {
    read(number);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_SetCursor)) << number;
    EXPECT_EQ(panel->cursor().shape(), shape) << number;
    QTest::mouseMove(form.windowHandle(), QPoint(150, 100));
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_EQ(panel->cursor().shape(), shape) << number << " after a click";
  }
  read(0);
  EXPECT_FALSE(panel->testAttribute(Qt::WA_SetCursor));
}

// The grip square moves in by a third of the rounding, fractions included: with rounding 10 its right and
// bottom edges lie at 3 1/3 pixels from the panel's, so a press 3 pixels in misses it; square corners put the
// square 3 pixels further in. A press inside starts a resize, one outside leaves the size.
TEST_F(SmoothPanel, GripSquareFollowsAThirdOfTheRounding) {
  QWidget form;
  form.resize(600, 400);
  auto* panel = new TVgSmoothPanel(&form);
  panel->setGeometry(0, 0, 300, 200);
  panel->SetResizable(true);
  panel->SetResizeHandleSize(17);
  panel->Fill().SetShadowOffset(0);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QWindow* window = form.windowHandle();
  struct Case {
    int rounding;
    QPoint press;
    bool drags;
  } cases[] = {
      {10, {297, 190}, false}, {10, {296, 190}, true}, {10, {290, 197}, false}, {10, {290, 196}, true},
      {10, {279, 190}, false}, {10, {280, 190}, true}, {0, {297, 197}, true},   {0, {298, 190}, false},
      {0, {279, 190}, false},  {0, {280, 180}, true},
  };
  for (const Case& c : cases) {
    panel->resize(300, 200);
    panel->Fill().SetRounding(c.rounding);
    QTest::mouseMove(window, c.press);
    QTest::mousePress(window, Qt::LeftButton, {}, c.press);
    QTest::mouseMove(window, c.press + QPoint(10, 10));
    QTest::mouseRelease(window, Qt::LeftButton, {}, c.press + QPoint(10, 10));
    EXPECT_EQ(panel->size(), c.drags ? QSize(310, 210) : QSize(300, 200))
        << "rounding " << c.rounding << " press " << c.press.x() << "," << c.press.y();
  }
}

// The grip's three lines lie in the grip square, whose corner is ShadowOffset + n + Rounding / 3 pixels in from
// the panel's right and bottom (3 more with square corners), and span from a quarter of the square to its far
// corner.
TEST_F(SmoothPanel, GripLinesLieInTheGripSquare) {
  const struct {
    int rounding, shadow;
    double inset;  // ShadowOffset + n + Rounding / 3 (+ 3 when Rounding is 0), n = 16
  } cases[] = {{0, 0, 19}, {12, 0, 20}, {9, 5, 24}, {0, 6, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE("rounding " + std::to_string(c.rounding) + " shadow " + std::to_string(c.shadow));
    TVgSmoothPanel panel;
    panel.resize(200, 100);
    MakeFlat(panel, 0xFFFFFF);
    panel.Fill().SetRounding(c.rounding);
    panel.Fill().SetShadowOffset(c.shadow);
    panel.SetResizable(true);
    panel.SetResizeHandleSize(16);
    panel.SetResizeHandleColor(0x0000FF);  // red
    const QImage img = panel.grab().toImage();
    // The grip's pixels: reddish, however faint the one-pixel lines' antialiased edges.
    QRect ink;
    for (int y = 50; y < 100; ++y)
      for (int x = 100; x < 200; ++x) {
        const QRgb p = img.pixel(x, y);
        if (qRed(p) > 120 && qGreen(p) < 160 && qRed(p) > qGreen(p) + 60) ink |= QRect(x, y, 1, 1);
      }
    ASSERT_FALSE(ink.isEmpty());
    const double gx = 200 - c.inset, gy = 100 - c.inset;
    // From gx + n/4 to gx + n across and gy + n/4 to gy + n down (a 1 px pen: half a pixel either side).
    EXPECT_NEAR(ink.left(), gx + 4, 1.0);
    EXPECT_NEAR(ink.right() + 1, gx + 16, 1.0);
    EXPECT_NEAR(ink.top(), gy + 4, 1.0);
    EXPECT_NEAR(ink.bottom() + 1, gy + 16, 1.0);
  }
}

// The grip is there only on a resizable panel: without Resizable the pointer over its corner keeps the normal
// cursor and a drag from there leaves the panel its size; with it, the size cursor shows and the drag resizes.
TEST_F(SmoothPanel, TheGripResizesOnlyAResizablePanel) {
  QWidget form;
  form.resize(600, 400);
  auto* panel = new TVgSmoothPanel(&form);
  panel->setGeometry(0, 0, 300, 200);
  panel->Fill().SetRounding(0);
  panel->Fill().SetShadowOffset(0);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QWindow* window = form.windowHandle();
  for (const bool resizable : {false, true}) {
    SCOPED_TRACE(resizable ? "resizable" : "not resizable");
    panel->SetResizable(resizable);
    panel->resize(300, 200);
    const QPoint grip(290, 190);
    QTest::mouseMove(window, grip);
    EXPECT_EQ(panel->cursor().shape() == Qt::SizeFDiagCursor, resizable);
    QTest::mousePress(window, Qt::LeftButton, {}, grip);
    QTest::mouseMove(window, grip + QPoint(20, 15));
    QTest::mouseRelease(window, Qt::LeftButton, {}, grip + QPoint(20, 15));
    EXPECT_EQ(panel->size(), resizable ? QSize(320, 215) : QSize(300, 200));
  }
}

// A grip resize whose release went elsewhere ends with the next mouse event the panel hears with no button held
// (a move) or with a new press: the panel stops following the pointer, lets the mouse go, and (a resize being
// the panel's own) tells no one that a move or size ended.
TEST_F(SmoothPanel, AGripDragEndsWhenThePointerMovesWithoutTheButton) {
  enum Next { MoveButtonUp, PressElsewhere };
  const struct {
    Next next;
    const char* name;
  } cases[] = {{MoveButtonUp, "a move with no button held"}, {PressElsewhere, "a new press away from the grip"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget form;
    form.resize(600, 400);
    auto* panel = new TVgSmoothPanel(&form);
    panel->setGeometry(0, 0, 300, 200);
    panel->SetResizable(true);
    panel->Fill().SetRounding(0);
    panel->Fill().SetShadowOffset(0);
    int ended = 0;
    panel->OnEndMoveSize = [&](TObject*) { ++ended; };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QWindow* window = form.windowHandle();
    const QPoint grip(290, 190);
    QTest::mouseMove(window, grip);
    QTest::mousePress(window, Qt::LeftButton, {}, grip);
    QTest::mouseMove(window, grip + QPoint(10, 10));
    ASSERT_EQ(panel->size(), QSize(310, 210));
    // The release never reaches the panel.
    const QPointF inside(150, 100);
    switch (c.next) {
      case MoveButtonUp: {
        const QPointF later(250, 150);
        QMouseEvent up(QEvent::MouseMove, later, panel->mapToGlobal(later), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(panel, &up);
        break;
      }
      case PressElsewhere: {
        QMouseEvent press(QEvent::MouseButtonPress, inside, panel->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                          {});
        QApplication::sendEvent(panel, &press);
        // The new press is held and dragged: that drag is not the grip's.
        const QPointF on(120, 90);
        QMouseEvent held(QEvent::MouseMove, on, panel->mapToGlobal(on), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(panel, &held);
        QMouseEvent release(QEvent::MouseButtonRelease, on, panel->mapToGlobal(on), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(panel, &release);
        break;
      }
    }
    EXPECT_EQ(panel->size(), QSize(310, 210))
        << "the panel went on resizing to " << panel->width() << "x" << panel->height() << " after the drag's end";
    EXPECT_NE(QWidget::mouseGrabber(), panel) << "the panel still holds the mouse";
    // Later moves belong to no resize.
    const QPointF later(100, 60);
    QMouseEvent move(QEvent::MouseMove, later, panel->mapToGlobal(later), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(panel, &move);
    EXPECT_EQ(panel->size(), QSize(310, 210));
    EXPECT_EQ(ended, 0);
    if (QWidget::mouseGrabber() == panel) panel->releaseMouse();
  }
}

// A caption is drawn whole in the box it is measured to: every letter of its last word shows, however the
// measure falls, so its ink spans as wide as the font's own ink of the text.
TEST_F(SmoothPanel, ACaptionShowsAllOfItsLetters) {
  const struct {
    const char* text;
    int height;
    TVgSmoothPanelLocation location;
  } cases[] = {{"Progress", -20, plTopCenter}, {"Message", -27, plTopCenter}, {"Hello world", -13, plTopLeft},
               {"i i i i", -11, plTopLeft},     {"Tidewell", -27, plTopRight}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.height));
    TVgSmoothPanel panel;
    panel.resize(400, 150);
    MakeFlat(panel, 0xFFFFFF);
    panel.Caption().SetText(c.text);
    panel.Caption().SetLine(false);
    panel.Caption().Font().SetName("DejaVu Sans");
    panel.Caption().Font().SetHeight(c.height);
    panel.Caption().SetLocation(c.location);
    panel.Caption().SetGradientType(gtSolid);
    panel.Caption().SetColorStart(0x0000FF);  // red
    const QRect ink = PanelRedInk(panel.grab().toImage());
    ASSERT_FALSE(ink.isEmpty());
    QFont font("DejaVu Sans");
    font.setPixelSize(-c.height);
    const int whole = QFontMetrics(font).boundingRect(QString::fromUtf8(c.text)).width();
    EXPECT_NEAR(ink.width(), whole, 3) << "the caption's ink spans " << ink.width() << " of the text's " << whole;
  }
}

// The grip is three parallel lines a quarter of its size apart: walking its diagonal from the top-left corner
// (gx + t, gy + t) meets them one by one, at t = 5n/8, 6n/8 and 7n/8 (each line (gx + a, gy + n)-(gx + n, gy + a)
// crosses the diagonal at t = (a + n) / 2), and nothing of the grip between them.
TEST_F(SmoothPanel, GripDrawsThreeLinesAQuarterApart) {
  TVgSmoothPanel panel;
  panel.resize(200, 100);
  MakeFlat(panel, 0xFFFFFF);
  panel.Fill().SetShadowOffset(0);
  panel.SetResizable(true);
  panel.SetResizeHandleSize(16);
  panel.SetResizeHandleColor(0x0000FF);  // red
  const QImage img = panel.grab().toImage();
  const int gx = 200 - 19, gy = 100 - 19;  // ShadowOffset 0 + n 16 + 3 (square corners)
  const auto ink = [&](int t) {
    const QRgb p = img.pixel(gx + t, gy + t);
    return qRed(p) > 200 && qGreen(p) < 190;
  };
  std::string walk;
  for (int t = 0; t <= 16; ++t) walk += ink(t) ? '#' : '.';
  SCOPED_TRACE("the diagonal from t = 0: " + walk);
  for (const int t : {10, 12, 14}) EXPECT_TRUE(ink(t)) << "no line crosses the diagonal at t = " << t;
  for (const int t : {0, 2, 4, 6, 8, 16}) EXPECT_FALSE(ink(t)) << "a line crosses the diagonal at t = " << t;
  for (const int t : {11, 13}) EXPECT_FALSE(ink(t)) << "the lines run together at t = " << t;
}

// A hint shown for one anchor goes when the pointer moves on to another: it named the anchor left behind.
TEST_F(SmoothPanel, MovingToAnotherAnchorTakesTheHintAway) {
  QWidget form;
  form.resize(400, 200);
  form.move(100, 100);
  TVgSmoothPanel panel(&form);
  panel.setGeometry(0, 0, 400, 200);
  MakeFlat(panel, 0xFFFFFF);
  panel.Caption().SetHTMLLocation(plTopLeft);
  panel.Caption().HTMLFont().SetHeight(-16);
  panel.Caption().SetHTMLShadowOffset(0);
  panel.Caption().SetHTMLText("<a href=\"One\">one one</a> and <a href=\"Two\">two two</a>");
  panel.SetAnchorHint(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  panel.grab();
  const QRect html = panel.HTMLRect();
  ASSERT_FALSE(html.isEmpty());
  const int y = html.center().y();
  QPoint one, two;
  for (int x = html.left(); x <= html.right(); ++x) {
    const std::string a = panel.GetAnchorAt(x, y, false);
    if (a == "One" && one.isNull()) one = QPoint(x + 2, y);
    if (a == "Two" && two.isNull()) two = QPoint(x + 2, y);
  }
  ASSERT_FALSE(one.isNull());
  ASSERT_FALSE(two.isNull());
  auto move = [&](QPoint p) {
    QMouseEvent e(QEvent::MouseMove, p, panel.mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &e);
  };
  move(one);
  QHelpEvent help(QEvent::ToolTip, one, panel.mapToGlobal(one));
  QCoreApplication::sendEvent(&panel, &help);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text().toStdString(), "One");
  move(two);
  // Taken away, it goes within a moment; left, it would stay for ten seconds.
  EXPECT_TRUE(test::WaitUntil([] { return !QToolTip::isVisible(); }, 5000));
  QToolTip::hideText();
}

// The HTML caption: drawn below the caption text, its anchor found where it is drawn (target, or title with
// focus), clicked, pointed at with the hand cursor and hinted.
TEST_F(SmoothPanel, HtmlCaptionAnchorsClickAndHint) {
  QWidget form;
  form.resize(400, 200);
  TVgSmoothPanel panel(&form);
  panel.setGeometry(0, 0, 400, 200);
  MakeFlat(panel, 0xFFFFFF);
  panel.Caption().SetText("Title");
  panel.Caption().SetHTMLLocation(plTopLeft);
  panel.Caption().HTMLFont().SetName("Tahoma");
  panel.Caption().HTMLFont().SetHeight(-16);
  panel.Caption().SetHTMLShadowOffset(0);
  panel.Caption().SetHTMLText("Go <a href=\"Target\" title=\"Tip\">here</a> now");
  const QImage shot = panel.grab().toImage();
  const QRect html = panel.HTMLRect();
  ASSERT_FALSE(html.isEmpty());
  EXPECT_GE(html.top(), static_cast<int>(panel.GetCaptionHeight()) - 1);  // below the caption text
  // Find the anchor along the middle of the HTML caption; the URL colour (blue) is drawn there.
  const int y = html.center().y();
  int ax = -1;
  for (int x = html.left(); x <= html.right() && ax < 0; ++x)
    if (panel.GetAnchorAt(x, y, false) == "Target") ax = x;
  ASSERT_GE(ax, 0);
  EXPECT_EQ(panel.GetAnchorAt(ax + 2, y, true), "Tip");
  EXPECT_EQ(panel.GetAnchorAt(html.left() + 1, y, false), "");     // on "Go"
  EXPECT_EQ(panel.GetAnchorAt(ax, html.bottom() + 5, false), "");  // below the caption
  bool blue = false;
  for (int x = ax; x < ax + 30 && x < shot.width(); ++x)
    for (int yy = html.top(); yy <= html.bottom(); ++yy) {
      const QColor c = shot.pixelColor(x, yy);
      if (c.blue() > 150 && c.red() < 100 && c.green() < 100) blue = true;
    }
  EXPECT_TRUE(blue);

  std::vector<std::string> clicks;
  panel.OnAnchorClick = [&](TObject*, const std::string& a) { clicks.push_back(a); };
  auto move = [&](QPoint p) {
    QMouseEvent e(QEvent::MouseMove, p, panel.mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &e);
  };
  move(QPoint(ax + 2, y));
  EXPECT_EQ(panel.cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(ax + 2, y));
  QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(html.left() + 1, y));
  EXPECT_EQ(clicks, std::vector<std::string>{"Target"});
  move(QPoint(html.left() + 1, y));
  EXPECT_NE(panel.cursor().shape(), Qt::PointingHandCursor);

  // The hint: only with AnchorHint; the handler may change the text.
  panel.OnAnchorHint = [](TObject*, std::string& a) { a = "Open " + a; };
  form.move(100, 100);  // room above the pointer for the hint
  form.show();
  QHelpEvent off(QEvent::ToolTip, QPoint(ax + 2, y), panel.mapToGlobal(QPoint(ax + 2, y)));
  QCoreApplication::sendEvent(&panel, &off);
  EXPECT_NE(QToolTip::text().toStdString(), "Open Target");
  panel.SetAnchorHint(true);
  QHelpEvent on(QEvent::ToolTip, QPoint(ax + 2, y), panel.mapToGlobal(QPoint(ax + 2, y)));
  QCoreApplication::sendEvent(&panel, &on);
  EXPECT_EQ(QToolTip::text().toStdString(), "Open Target");
  EXPECT_EQ(TVgSmoothPanel::AnchorHintPos(QPoint(100, 100)), QPoint(110, 90));
  // Where the hint window shows: its top-left corner 10 pixels right of and 10 above the pointer.
  QWidget* tip = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->pos() - panel.mapToGlobal(QPoint(ax + 2, y)), QPoint(10, -10));
  QToolTip::hideText();
}

// Below a tall caption text, an HTML caption placed at the bottom sits in the room the text leaves: its link
// is at the panel's foot, where a click reaches it.
TEST_F(SmoothPanel, HtmlCaptionAtTheBottomSitsAtThePanelsFoot) {
  QWidget form;
  form.resize(400, 200);
  auto* panel = new TVgSmoothPanel(&form);
  panel->setGeometry(0, 0, 300, 120);
  MakeFlat(*panel, 0xFFFFFF);
  panel->Caption().SetText("Title");
  panel->Caption().SetLocation(plTopLeft);
  panel->Caption().Font().SetHeight(-40);
  panel->Caption().SetHTMLLocation(plBottomLeft);
  panel->Caption().HTMLFont().SetHeight(-16);
  panel->Caption().SetHTMLText("<a href=\"go\">LINKLINK</a>");
  std::vector<std::string> clicked;
  panel->OnAnchorClick = [&](TObject*, const std::string& a) { clicked.push_back(a); };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  (void)panel->grab();
  ASSERT_GT(panel->GetCaptionHeight(), 30);
  int top = -1, bottom = -1, x = -1;
  for (int y = 0; y < panel->height(); ++y)
    for (int px = 0; px < panel->width(); px += 2)
      if (!panel->GetAnchorAt(px, y, false).empty()) {
        if (top < 0) top = y, x = px;
        bottom = y;
        break;
      }
  ASSERT_GE(top, 0) << "the link lies inside the panel";
  EXPECT_GE(bottom, 120 - 8);
  EXPECT_GT(top, 120 - 30);
  QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, QPoint(x + 2, (top + bottom) / 2));
  EXPECT_EQ(clicked, std::vector<std::string>{"go"});
}

// A long HTML caption wraps inside the room the fill's shadow and borders leave: the shadow's width off the
// right, twice the border width.
TEST_F(SmoothPanel, HtmlCaptionWrapsClearOfTheShadow) {
  // Colour, offset and the room the shadow takes: a shadow without colour takes none.
  for (const auto& [colour, offset, shadow] :
       {std::tuple{TColor(0x808080), 0, 0}, {TColor(0x808080), 40, 40}, {clNone, 40, 0}}) {
    SCOPED_TRACE(shadow);
    TVgSmoothPanel panel;
    panel.resize(300, 200);
    panel.Fill().SetShadowColor(colour);
    panel.Fill().SetShadowOffset(offset);
    panel.Caption().SetHTMLLocation(plTopLeft);
    panel.Caption().SetHTMLShadowOffset(0);
    std::string words;
    for (int i = 0; i < 60; ++i) words += "ab ";
    panel.Caption().SetHTMLText(words);
    (void)panel.grab();
    const int room = 300 - shadow - 2 * panel.Fill().BorderWidth();
    EXPECT_LE(panel.HTMLRect().width(), room);
    EXPECT_GT(panel.HTMLRect().width(), room - 30);  // wrapped near the edge of that room
    EXPECT_GT(panel.HTMLRect().height(), 30);        // on several lines
  }
}

// With a custom place the HTML caption sits at HTMLLeft/HTMLTop and runs to the right edge.
TEST_F(SmoothPanel, HtmlCaptionCustomPlace) {
  TVgSmoothPanel panel;
  panel.resize(300, 150);
  MakeFlat(panel, 0xFFFFFF);
  panel.Caption().SetHTMLLocation(plCustom);
  panel.Caption().SetHTMLLeft(20);
  panel.Caption().SetHTMLTop(30);
  panel.Caption().SetHTMLText("<b>bold</b> text");
  (void)panel.grab();
  EXPECT_EQ(panel.HTMLRect().left(), 20);
  EXPECT_EQ(panel.HTMLRect().top(), 30);
  EXPECT_EQ(panel.HTMLRect().width(), 300 - 2 * panel.Fill().BorderWidth() - 20);
  EXPECT_GT(panel.HTMLRect().height(), 5);
  panel.Caption().SetHTMLText("");
  (void)panel.grab();
  EXPECT_TRUE(panel.HTMLRect().isEmpty());
  EXPECT_EQ(panel.GetAnchorAt(25, 35, false), "");
}

// A texture caption tiles its picture through the text; without a picture it draws no text.
TEST_F(SmoothPanel, TextureCaptionTilesItsPicture) {
  TVgSmoothPanel panel;
  panel.resize(300, 120);
  MakeFlat(panel, 0xFFFFFF);
  panel.Caption().SetText("WWWWWW");
  panel.Caption().Font().SetHeight(-40);
  panel.Caption().Font().SetStyle(1);  // bold
  panel.Caption().SetLine(false);
  panel.Caption().SetGradientType(gtTexture);
  auto reddest = [&] { return tidewell::test::Reddest(panel.grab().toImage(), QRect(0, 0, 300, 60)); };
  EXPECT_LT(reddest(), 20);  // no picture: no text
  std::stringstream bytes = tidewell::test::RedPngStream(8);
  panel.Caption().Picture().LoadFromStream(bytes);
  ASSERT_FALSE(panel.Caption().Picture().Empty());
  EXPECT_GT(reddest(), 200);
}

// A texture caption is drawn in the room above the fill's shadow: with a shadow of 40 px on a panel 60 px high
// its letters are cut off 19 px down; a shadow without colour takes no room.
TEST_F(SmoothPanel, TextureCaptionStopsAboveTheShadow) {
  const struct {
    TColor shadow;
    int lowestAtMost, lowestAtLeast;
  } cases[] = {
      {0x808080, 19, 0},
      {clNone, 60, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shadow == clNone ? "no shadow colour" : "grey shadow");
    TVgSmoothPanel panel;
    panel.resize(300, 60);
    MakeFlat(panel, 0xFFFFFF);
    panel.Fill().SetShadowOffset(40);
    panel.Fill().SetShadowColor(c.shadow);
    panel.Caption().SetText("WWWWWW");
    panel.Caption().Font().SetHeight(-40);
    panel.Caption().Font().SetStyle(1);  // bold
    panel.Caption().SetLine(false);
    panel.Caption().SetGradientType(gtTexture);
    std::stringstream bytes = tidewell::test::RedPngStream(8);
    panel.Caption().Picture().LoadFromStream(bytes);
    const QImage img = panel.grab().toImage();
    int lowest = -1;
    for (int y = 0; y < img.height(); ++y)
      if (tidewell::test::Reddest(img, QRect(0, y, img.width(), 1)) > 150) lowest = y;
    ASSERT_GE(lowest, 0) << "no letters";
    EXPECT_LE(lowest, c.lowestAtMost);
    EXPECT_GE(lowest, c.lowestAtLeast);
  }
}

TEST_F(SmoothPanel, ThemeFileCarriesTheFill) {
  test::TempDir dir;
  const auto ini = dir.Path() / "theme.ini";
  TVgSmoothPanel a, b;
  a.Fill().SetColor(0x0A0B0C);
  a.Fill().SetRounding(7);
  a.SaveToTheme(ini);
  b.LoadFromTheme(ini);
  EXPECT_EQ(b.Fill().Color(), 0x0A0B0Cu);
  EXPECT_EQ(b.Fill().Rounding(), 7);
}

TEST_F(SmoothPanel, RegisteredWithThePersistence) {
  const TVgClassInfo* info = TVgClassRegistry::Instance().FindClass("TVgSmoothPanel");
  ASSERT_NE(info, nullptr);
  ASSERT_NE(TVgClassRegistry::Instance().FindClass("TVgSmoothPanelCaption"), nullptr);
  TVgSmoothPanel panel;
  EXPECT_EQ(panel.ClassType(), info);
  EXPECT_EQ(panel.Version(), "1.7.1.6");
}

// The rich hint the panel holds: writing copies it, and it is empty only without title and note lines.
TEST_F(SmoothPanel, OfficeHintIsHeldAndCopied) {
  ASSERT_NE(TVgClassRegistry::Instance().FindClass("TVgHintInfo"), nullptr);
  TVgSmoothPanel a, b;
  EXPECT_TRUE(a.OfficeHint().IsEmpty());
  a.OfficeHint().Notes().Add("");
  EXPECT_FALSE(a.OfficeHint().IsEmpty());  // one empty line is still note text
  a.OfficeHint().Notes().Clear();
  a.OfficeHint().SetTitle("Depth");
  a.OfficeHint().Notes().Add("Below keel");
  a.OfficeHint().SetShowHelp(true);
  a.OfficeHint().SetWideTitle(u"Depth");
  b.SetOfficeHint(a.OfficeHint());
  a.OfficeHint().SetTitle("changed");
  EXPECT_EQ(b.OfficeHint().Title(), "Depth");
  ASSERT_EQ(b.OfficeHint().Notes().Count(), 1);
  EXPECT_EQ(b.OfficeHint().Notes().Get(0), "Below keel");
  EXPECT_TRUE(b.OfficeHint().ShowHelp());
  EXPECT_EQ(b.OfficeHint().WideTitle(), u"Depth");
}

}  // namespace
}  // namespace tidewell
