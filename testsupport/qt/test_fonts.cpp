#include "testsupport/qt/test_fonts.h"

#include <QGuiApplication>
#include <cstdlib>
#include <string>

namespace tidewell::test {

void UseTestFonts() {
  if (QGuiApplication::instance() != nullptr) return;
  const char* src = std::getenv("TW_SOURCE_DIR");
  const std::string root = src ? src : TW_TESTSUPPORT_SOURCE_ROOT;
  ::setenv("FONTCONFIG_FILE", (root + "/testsupport/fonts.conf").c_str(), 1);
}

}  // namespace tidewell::test
