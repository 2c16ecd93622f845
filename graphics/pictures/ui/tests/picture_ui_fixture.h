#pragma once

// Shared by the tests that draw GDI+ pictures: the graphics libraries started over the drawing-layer
// fixture, and the PNG bytes of a picture of one colour.

#include <QBuffer>
#include <QImage>
#include <string>

#include "graphics/gdiplus/tests/gp_fixture.h"
#include "graphics/graphics_init.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"

namespace tidewell::test {

inline std::string SolidPng(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

class PictureUiTest : public static_gdiplus::test::GpTest {
 protected:
  PictureUiTest() {
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
  }
  ~PictureUiTest() override {
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }
};

}  // namespace tidewell::test
