#pragma once

// Tests of the context wrapper set and what draws through it: a Qt application with the test fonts, and the
// drawing layer bound and started for each test (shut down and unbound after it).

#include <gtest/gtest.h>

#include <vector>

#include "graphics/gdiplus/dynamic_gdiplus.h"
#include "graphics/gdiplus/gdiplus_binding.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"

namespace tidewell::test {

class BoundLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fonts first: Qt reads the font configuration once, when the application is made.
    UseTestFonts();
    QtTestApp();
    gdiplus::InitGdiplusBinding(true);
  }
  void TearDown() override { gdiplus::DoneGdiplusBinding(true); }
};

// The colours of a bitmap's row y, left to right, as GetPixel reads them.
inline std::vector<gdiplus::ARGB> PixelRow(gdiplus::TGPBitmap& b, int y = 0) {
  std::vector<gdiplus::ARGB> out;
  for (std::uint32_t x = 0; x < b.GetWidth(); ++x) {
    gdiplus::ARGB c = 0;
    EXPECT_EQ(b.GetPixel(static_cast<std::int32_t>(x), y, c), gdiplus::Ok);
    out.push_back(c);
  }
  return out;
}

}  // namespace tidewell::test
