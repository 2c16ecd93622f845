#pragma once

// Fonts that know their text metrics, and the cache that measures each distinct face, pixel height, style and
// character set once per document load. The engine never talks to a font system itself: it asks an
// IFontProvider (the Qt one lives in tw_htmlview_ui; tests use a deterministic fake).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "htmlview/css/css_keywords.h"
#include "htmlview/css/css_text.h"
#include "htmlview/css/css_value.h"

namespace tidewell {
class ICanvas;
}

namespace tidewell::htmlview {

enum TFontStyleFlag : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t SYMBOL_CHARSET = 2;

struct ThtFontInfo {
  std::u16string iName;
  double iSize = 0;  // points
  TFontStyles iStyle = 0;
  TColor iColor = 0;
  TColor ibgColor = NoColor;
  uint8_t iCharSet = DEFAULT_CHARSET;
  TPropValue iCharExtra;  // pixels (integer), a CSS length text, or "normal"
  int iWeight = 0;
};

struct TFontInfoArray {
  ThtFontInfo Ar[4];  // 0 link, 1 visited, 2 hover, 3 hover over a visited link
  void Assign(const TFontInfoArray& source) { *this = source; }
};

// What a font system reports for one face at one pixel size.
struct ThtTextMetrics {
  int Height = 0;  // ascent + descent
  int Ascent = 0;
  int Descent = 0;
  int InternalLeading = 0;
  int ExternalLeading = 0;
  int AveCharWidth = 0;
  int MaxCharWidth = 0;
  uint8_t CharSet = DEFAULT_CHARSET;  // SYMBOL_CHARSET for a symbol face
};

// The face to make: the name as the page gave it, the height as a negative em height in pixels.
struct ThtFontRequest {
  std::u16string Name;
  int Height = 0;
  TFontStyles Style = 0;
  uint8_t CharSet = DEFAULT_CHARSET;
};

class IFontProvider {
 public:
  virtual ~IFontProvider() = default;
  // Measures a face; false when it cannot be made.
  virtual bool GetTextMetrics(const ThtFontRequest& font, ThtTextMetrics& tm) = 0;
  // The screen's font list: is a face of this name (letter case ignored) installed?
  virtual bool IsFontInstalled(std::u16string_view name) = 0;
  // Width of a text in pixels with letter spacing excluded (for the text measuring of the layout).
  virtual int TextWidth(const ThtFontRequest& font, std::u16string_view text) = 0;
};

// The provider the viewer uses (not owned). The Qt library's init function installs its provider; tests
// install a fake. Without one, fonts have zero metrics and no face counts as installed.
void SetFontProvider(IFontProvider* provider);
IFontProvider* FontProvider();

// The negative em height in pixels of a size in points at a resolution: rounded half to even. The cache key
// and the font made both come from this one function, so a request always finds the font it made before.
int FontHeightFromPoints(double points, int pixelsPerInch);

class ThtFont {
 public:
  ThtFont() = default;
  // The framework part.
  std::u16string Name;
  int Height = 0;  // negative: the em height in pixels
  TFontStyles Style = 0;
  TColor Color = 0;
  uint8_t CharSet = DEFAULT_CHARSET;
  int PixelsPerInch = 96;
  // Added.
  TColor bgColor = NoColor;
  int tmHeight = 0, tmDescent = 0, tmExternalLeading = 0, tmAveCharWidth = 0, tmMaxCharWidth = 0;
  uint8_t tmCharset = DEFAULT_CHARSET;
  int CharExtra = 0;
  int EmSize = 0;
  int ExSize = 0;

  void Assign(const ThtFont& source) { *this = source; }
  void Assign(const ThtFontInfo& info, int pixelsPerInch);
  // Makes this the canvas's font, in `color` (a colour already translated for the device), with its letter
  // spacing: text measured and drawn on the canvas then advances as the layout measured it.
  void AssignToCanvas(ICanvas& canvas, TColor color) const;
  ThtFontRequest Request() const { return {Name, Height, Style, CharSet}; }
};

class ThtFontCache {
 public:
  // A new font like the description; owned by the caller. A letter spacing given as CSS text is converted and
  // written back into info as pixels.
  std::unique_ptr<ThtFont> GetFontLike(ThtFontInfo& info, int pixelsPerInch);
  void Clear() { FFontsByName.clear(); }
  // Number of faces measured through the provider since the cache was made (a benchmark counter).
  int Measurements() const { return FMeasurements; }
  int CachedFonts() const;

 private:
  ThtFont* FindFont(const std::u16string& lowerName, int height, TFontStyles style, uint8_t charSet);
  struct TEntry {
    uint8_t KeyCharSet;  // the set asked for (a symbol face reports another)
    std::unique_ptr<ThtFont> Font;
  };
  std::map<std::u16string, std::vector<TEntry>> FFontsByName;
  int FMeasurements = 0;
};

// The viewer's one cache, made on first use; FinalizeFontCache frees it.
ThtFontCache& GlobalFontCache();
void FinalizeFontCache();

}  // namespace tidewell::htmlview
