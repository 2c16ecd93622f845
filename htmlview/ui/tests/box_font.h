#pragma once

// The box test font for the checks against headless Chromium: every glyph a 1 em square with a 1 em advance
// and its bold face
// (made by data/make_box_font.py with fontTools), so at 20 px every character is 20 px wide and every line 20 px
// high in both engines. Made once per test program, given to Qt as an application font (family "TwBox") and
// to Chromium as a data: URL for @font-face.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QString>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "htmlview/htmlview_library.h"
#include "htmlview/ui/qt_font_provider.h"
#include "testsupport/build_paths.h"
#include "testsupport/chromium_probe.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview::test {

inline std::string Base64(const std::string& bytes) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += t[(v >> k) & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= uint8_t(bytes[i + 1]) << 8;
    out += t[(v >> 18) & 63];
    out += t[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? t[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

struct TBoxFont {
  std::string Error;    // why the font is not there (empty when it is)
  std::string DataUrl;  // "data:font/ttf;base64,..."
  std::string BoldDataUrl;
  // The @font-face rules for a page.
  std::string FaceRules() const {
    return "@font-face{font-family:TwBox;src:url(" + DataUrl + ")} @font-face{font-family:TwBox;font-weight:bold;src:url(" +
           BoldDataUrl + ")}";
  }
};

// Sets up the test fonts and the Qt application first (testsupport's fonts.conf), then the box font.
inline const TBoxFont& BoxFont() {
  static const TBoxFont font = [] {
    TBoxFont f;
    static tidewell::test::TempDir dir;
    setenv("FONTCONFIG_FILE", (tidewell::test::SourceDir() / "testsupport/fonts.conf").c_str(), 1);
    tidewell::test::QtTestApp();
    const std::string python = tidewell::test::PythonWith("fontTools");
    if (python.empty()) {
      f.Error = "no python3 with fontTools";
      return f;
    }
    std::string faces[2];
    for (int bold = 0; bold < 2; ++bold) {
      const std::string path = dir.Path().string() + (bold ? "/twbox-bold.ttf" : "/twbox.ttf");
      const std::string cmd = python + " " + (tidewell::test::TestDataDir() / "make_box_font.py").string() + " " +
                              path + (bold ? " bold" : "");
      if (std::system(cmd.c_str()) != 0) {
        f.Error = "the test font could not be made";
        return f;
      }
      std::ifstream in(path, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      faces[bold] = ss.str();
      if (QFontDatabase::addApplicationFont(QString::fromStdString(path)) < 0) {
        f.Error = "Qt did not take the test font";
        return f;
      }
    }
    f.DataUrl = "data:font/ttf;base64," + Base64(faces[0]);
    f.BoldDataUrl = "data:font/ttf;base64," + Base64(faces[1]);
    return f;
  }();
  return font;
}

// A suite whose pages go to headless Chromium in one batch, in the box font: SetUpTestSuite of the derived suite
// calls Run with its frames (made from the font's @font-face rules); every test skips (or, on CI, fails) when
// the font or the browser is missing.
class ChromiumBoxFontSuite : public ::testing::Test {
 protected:
  using TFrames = std::vector<std::pair<std::string, std::string>>;
  static void Run(const std::function<TFrames(const std::string& faceRules)>& frames, const std::string& probe,
                  int frameWidth = 0, int frameHeight = 0) {
    static tidewell::test::TempDir dir;
    const TBoxFont& font = BoxFont();
    if (!font.Error.empty()) {
      Error = new std::string(font.Error);
      return;
    }
    InitHtmlView();
    InitHtmlViewUi();
    Result = new tidewell::test::ChromiumProbeResult(tidewell::test::RunChromiumProbe(
        frames(font.FaceRules()), dir.Path().string(), probe, frameWidth, frameHeight));
  }
  static void TearDownTestSuite() { FinalizeHtmlViewUi(); }
  void SetUp() override {
    if (Error) {
      TW_PEER_MISSING() << *Error;
    }
    if (!Result->Started) {
      TW_PEER_MISSING() << "headless Chromium did not run: " << Result->Error;
    }
  }
  static inline std::string* Error = nullptr;
  static inline tidewell::test::ChromiumProbeResult* Result = nullptr;
};

}  // namespace tidewell::htmlview::test
