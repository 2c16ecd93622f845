#pragma once

// Tests of the context wrapper set and what draws through it: a Qt application with the test fonts, and the
// drawing layer bound and started for each test (shut down and unbound after it).

#include <gtest/gtest.h>

#include "graphics/gdiplus/gdiplus_binding.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"

namespace tidewell::test {

class BoundLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    UseTestFonts();
    gdiplus::InitGdiplusBinding(true);
  }
  void TearDown() override { gdiplus::DoneGdiplusBinding(true); }
};

}  // namespace tidewell::test
