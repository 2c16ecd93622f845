#pragma once

// A deterministic font system for engine tests: every face has ascent 4/5 and descent 1/5 of its pixel size
// and a fixed advance of half the size per character; the installed faces and the symbol faces are given by
// the test. Counts the measurements asked of it.

#include <set>
#include <string>
#include <string_view>

#include "htmlview/css/css_text.h"
#include "htmlview/text/font_cache.h"

namespace tidewell::htmlview::test {

class FakeFontProvider : public IFontProvider {
 public:
  FakeFontProvider() { Installed = {u"arial", u"courier new", u"times new roman", u"dejavu sans", u"symbol"}; }
  bool GetTextMetrics(const ThtFontRequest& font, ThtTextMetrics& tm) override {
    ++Calls;
    const int px = font.Height < 0 ? -font.Height : font.Height;
    tm.Ascent = px * 4 / 5;
    tm.Descent = px - tm.Ascent;
    tm.Height = tm.Ascent + tm.Descent;
    tm.InternalLeading = 0;
    tm.ExternalLeading = 0;
    tm.AveCharWidth = px / 2;
    tm.MaxCharWidth = px;
    tm.CharSet = Symbols.count(css::Lower(font.Name)) ? SYMBOL_CHARSET : DEFAULT_CHARSET;
    return true;
  }
  bool IsFontInstalled(std::u16string_view name) override { return Installed.count(css::Lower(name)) > 0; }
  int TextWidth(const ThtFontRequest& font, std::u16string_view text) override {
    const int px = font.Height < 0 ? -font.Height : font.Height;
    return static_cast<int>(text.size()) * (px / 2);
  }

  std::set<std::u16string> Installed;  // lower case
  std::set<std::u16string> Symbols{u"symbol"};
  int Calls = 0;
};

// Installs a fake provider for the lifetime of the object and clears the viewer's font cache around it.
class ScopedFakeFonts {
 public:
  ScopedFakeFonts() {
    GlobalFontCache().Clear();
    SetFontProvider(&Provider);
  }
  ~ScopedFakeFonts() {
    SetFontProvider(nullptr);
    GlobalFontCache().Clear();
  }
  FakeFontProvider Provider;
};

}  // namespace tidewell::htmlview::test
