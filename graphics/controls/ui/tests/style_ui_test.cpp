// The drawing scale of a control.

#include <QImage>
#include <QWidget>
#include <cmath>

#include "graphics/controls/ui/vg_style_ui.h"
#include "testsupport/qt/qt_app.h"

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

}  // namespace
}  // namespace tidewell
