// The drawing scale of a control.

#include <QImage>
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
