/*
 * Overwrites any inherited FONTCONFIG_FILE in the process environment, so child processes started
 * later see the same setting.
 */
#include "testsupport/qt/test_fonts.h"

#include <QGuiApplication>
#include <cstdlib>

#include "testsupport/build_paths.h"

namespace tidewell::test {

void UseTestFonts() {
  if (QGuiApplication::instance() != nullptr) return;
  ::setenv("FONTCONFIG_FILE", (SourceDir() / "testsupport/fonts.conf").c_str(), 1);
}

}  // namespace tidewell::test
