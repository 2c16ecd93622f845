// The drawing scale of a control.

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <cmath>

#include "graphics/controls/ui/smooth_windows.h"
#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"
#include "graphics/controls/ui/vg_style_ui.h"
#include "graphics/graphics_init.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"

namespace tidewell {
namespace {

class DrawingScale : public test::QtTestCase {};

TEST_F(DrawingScale, FormCanvasOrScreen) {
  QWidget form;
  QWidget control(&form);
  EXPECT_FLOAT_EQ(GetControlDPIScale(&control, nullptr), 1.0f);  // a standard form that does not scale
  form.setProperty("Scaled", true);
  EXPECT_FLOAT_EQ(GetControlDPIScale(&control, nullptr), form.logicalDpiY() / 96.0f);
  QImage canvas(10, 10, QImage::Format_ARGB32);
  canvas.setDotsPerMeterY(static_cast<int>(std::lround(144 / 0.0254)));
  EXPECT_NEAR(GetControlDPIScale(nullptr, &canvas), 1.5f, 0.01f);
  EXPECT_GT(GetControlDPIScale(nullptr, nullptr), 0.0f);
  // A control without a parent is on no form: it draws at its canvas's scale, or else at the screen's.
  QWidget alone;
  EXPECT_NEAR(GetControlDPIScale(&alone, &canvas), 1.5f, 0.01f);
  EXPECT_FLOAT_EQ(GetControlDPIScale(&alone, nullptr), QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 96.0f);
  EXPECT_FLOAT_EQ(GetControlDPIScale(&control, &canvas), form.logicalDpiY() / 96.0f);  // on a form, the form's
}

// The smooth controls' style tones follow the application's widget style and palette once the library is up.
TEST_F(DrawingScale, StyleTonesComeFromTheApplicationPalette) {
  TGraphicsLibraryScope graphics;
  InitGraphicsUiLibrary();
  // What the test changes of the application, put back however it ends: the widget style, the palette and the
  // flag that says the application chose its palette (which restoring the palette does not clear), so that a
  // later test does not see a visual style of the application's choosing.
  const struct Restore {
    QPalette palette = QApplication::palette();
    QString style = QApplication::style()->name();
    bool paletteSet = QCoreApplication::testAttribute(Qt::AA_SetPalette);
    ~Restore() {
      QApplication::setStyle(QStyleFactory::create(style));
      QApplication::setPalette(palette);
      QCoreApplication::setAttribute(Qt::AA_SetPalette, paletteSet);
    }
  } restore;
  const QPalette saved = restore.palette;
  QPalette p = saved;
  p.setColor(QPalette::Active, QPalette::Button, QColor(0x10, 0x20, 0x30));
  p.setColor(QPalette::Active, QPalette::ButtonText, QColor(0x11, 0x21, 0x31));
  p.setColor(QPalette::Active, QPalette::Mid, QColor(0x12, 0x22, 0x32));
  p.setColor(QPalette::Active, QPalette::Window, QColor(0x40, 0x50, 0x60));
  p.setColor(QPalette::Active, QPalette::WindowText, QColor(0x40, 0x50, 0x60));  // as the window: inverted
  p.setColor(QPalette::Active, QPalette::Highlight, QColor(0x70, 0x80, 0x90));
  p.setColor(QPalette::Active, QPalette::HighlightedText, QColor(0x71, 0x81, 0x91));
  p.setColor(QPalette::Disabled, QPalette::Button, QColor(0xA0, 0xA1, 0xA2));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xB0, 0xB1, 0xB2));
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QApplication::setPalette(p);

  TColorTones t;
  InitDefaultTones(t);
  const TColorTones before = t;
  EXPECT_TRUE(UsesCustomVisualStyle());
  GetStyleServicesTones(t);
  EXPECT_EQ(t.Foreground, (TColorTone{0x302010, 0x322212, 0x312111}));
  EXPECT_EQ(t.Background.BrushColor, TColor(0x605040));
  EXPECT_EQ(t.Background.TextColor, TColor(0x605040 ^ 0xFFFFFF));
  EXPECT_EQ(t.Selected, (TColorTone{0x908070, 0x908070, 0x918171}));
  EXPECT_EQ(t.Hover, before.Hover);  // the palette has no hot button colours
  EXPECT_EQ(t.Disabled, (TColorTone{0xA2A1A0, 0xA2A1A0, 0xB2B1B0}));

  // The classic style is left alone but for the background brush.
  QApplication::setStyle(QStyleFactory::create("Windows"));
  EXPECT_FALSE(UsesCustomVisualStyle());
  InitDefaultTones(t);
  GetStyleServicesTones(t);
  EXPECT_EQ(t.Background.BrushColor, clNone);
  EXPECT_EQ(t.Foreground, before.Foreground);

  FinalizeGraphicsUiLibrary();
}

// A form rescaled by M/D: each smooth control scales its own measures, rounded half away from zero; the label
// only on a change of display density.
TEST_F(DrawingScale, SmoothControlsRescaleByMulDiv) {
  test::UseTestFonts();
  TGraphicsLibraryScope graphics;
  InitGraphicsUiLibrary();
  {
    QWidget form;
    const TSmoothProgressWindow w = BuildSmoothProgressWindow(&form);
    w.Panel->Fill().SetRounding(5);
    w.Panel->Caption().Font().SetHeight(-21);
    w.Label->Caption().Font().SetSize(15);
    w.Label->CaptionShadow().Font().SetSize(9);
    w.OK->Appearance().SetRounding(7);
    w.OK->Appearance().Font().SetHeight(-11);
    w.OK->Status().Appearance().Font().SetHeight(-13);
    w.Bar->Appearance().Font().SetHeight(-9);
    w.Bar->Appearance().ProgressFont().SetHeight(-3);
    ScaleSmoothControls(&form, 1, 2, false);
    EXPECT_EQ(w.Panel->Fill().Rounding(), 3);               // 2.5 -> 3
    EXPECT_EQ(w.Panel->Caption().Font().Height(), -11);     // -10.5 -> -11
    EXPECT_EQ(w.OK->Appearance().Rounding(), 4);             // 3.5 -> 4
    EXPECT_EQ(w.OK->Appearance().Font().Height(), -6);       // -5.5 -> -6
    EXPECT_EQ(w.OK->Status().Appearance().Font().Height(), -7);
    EXPECT_EQ(w.Bar->Appearance().Font().Height(), -5);      // -4.5 -> -5
    EXPECT_EQ(w.Bar->Appearance().ProgressFont().Height(), -2);
    EXPECT_EQ(w.Label->Caption().Font().Size(), 15);         // not a density change
    ScaleSmoothControls(&form, 3, 2, true);
    EXPECT_EQ(w.Label->Caption().Font().Size(), 23);         // 22.5 -> 23
    EXPECT_EQ(w.Label->CaptionShadow().Font().Size(), 14);   // 13.5 -> 14
    EXPECT_EQ(w.Panel->Fill().Rounding(), 5);                // 4.5 -> 5
  }
  FinalizeGraphicsUiLibrary();
}

}  // namespace
}  // namespace tidewell
