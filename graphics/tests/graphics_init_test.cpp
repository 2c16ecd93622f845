// The graphics library's start-up: after it, system colours are written as the fixed scheme's RGB.

#include "graphics/graphics_init.h"

#include <gtest/gtest.h>

#include <sstream>

#include "graphics/json/vg_classes.h"
#include "graphics/json/vg_persistence.h"
#include "platform/color.h"

namespace tidewell {
namespace {

TEST(GraphicsInit, SystemColoursAreWrittenAsTheFixedSchemesRgb) {
  InitGraphicsLibrary();
  TFont font;  // its colour is the system window-text colour
  std::ostringstream out;
  TVgPersistence::SaveSettingsToStream(&font, out);
  const TColor text = ColorToRGB(clWindowText);
  char expected[16];
  std::snprintf(expected, sizeof expected, "\"#%02X%02X%02X\"", text & 0xFF, (text >> 8) & 0xFF, (text >> 16) & 0xFF);
  EXPECT_NE(out.str().find(std::string("\"Color\":") + expected), std::string::npos) << out.str();
  FinalizeGraphicsLibrary();
}

}  // namespace
}  // namespace tidewell
