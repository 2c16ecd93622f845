/*
 * Turns a font description into a measured ThtFont and keeps the faces for reuse. GetFontLike
 * looks up a face by lower-case name, pixel height, style and requested character set; on a miss
 * it builds one, measures it through the installed provider and stores it. The caller gets a copy
 * with its own colours and letter spacing, which are not part of the key. The provider pointer and
 * the cache are separate globals, so replacing the provider leaves cached faces in place.
 */
#include "htmlview/text/font_cache.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas.h"

namespace tidewell::htmlview {

using namespace css;

namespace {
IFontProvider* gProvider = nullptr;
std::unique_ptr<ThtFontCache> gCache;
}  // namespace

void SetFontProvider(IFontProvider* provider) {
  gProvider = provider;
}
IFontProvider* FontProvider() {
  return gProvider;
}

// 12 points at 96 pixels per inch give 96 / 72 * 12 = 16, so -16. NaN gives 0, and the clamp keeps
// huge sizes within int for the cast.
int FontHeightFromPoints(double points, int pixelsPerInch) {
  const double px = std::nearbyint(pixelsPerInch / 72.0 * points);
  if (std::isnan(px)) return 0;
  return -static_cast<int>(std::clamp(px, -1000000.0, 1000000.0));
}

void ThtFont::Assign(const ThtFontInfo& info, int pixelsPerInch) {
  PixelsPerInch = pixelsPerInch;
  Name = info.iName;
  Height = FontHeightFromPoints(info.iSize, pixelsPerInch);
  Style = info.iStyle;
  bgColor = info.ibgColor;
  Color = info.iColor;
  CharSet = info.iCharSet;
}

void ThtFont::AssignToCanvas(ICanvas& canvas, TColor color) const {
  tidewell::CanvasFont cf;
  cf.Name = ToUtf8(Name);
  // A zero Height, as a size of 0 gives, still selects a one-pixel font.
  cf.PixelHeight = std::max(1, std::abs(Height));
  cf.Style = Style & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
  cf.Color = static_cast<tidewell::TColor>(color & 0xFFFFFF);
  canvas.SetFont(cf);
  canvas.SetTextCharacterExtra(CharExtra);
}

ThtFont* ThtFontCache::FindFont(const std::u16string& lowerName, int height, TFontStyles style, uint8_t charSet) {
  auto it = FFontsByName.find(lowerName);
  if (it == FFontsByName.end()) return nullptr;
  for (auto& e : it->second)
    if (e.Font->Height == height && e.Font->Style == style && e.KeyCharSet == charSet) return e.Font.get();
  return nullptr;
}

int ThtFontCache::CachedFonts() const {
  int n = 0;
  for (const auto& [name, list] : FFontsByName) n += static_cast<int>(list.size());
  return n;
}

std::unique_ptr<ThtFont> ThtFontCache::GetFontLike(ThtFontInfo& info, int pixelsPerInch) {
  const std::u16string lowerName = Lower(info.iName);
  const int height = FontHeightFromPoints(info.iSize, pixelsPerInch);
  ThtFont* cached = FindFont(lowerName, height, info.iStyle, info.iCharSet);
  if (!cached) {
    auto font = std::make_unique<ThtFont>();
    font->Assign(info, pixelsPerInch);
    if (font->Height != 0 && gProvider) {
      ThtFontRequest req = font->Request();
      // Asking for the default set first shows whether the face is a symbol one, which then keeps
      // SYMBOL_CHARSET whatever info asked for. Another specific set takes a second measurement,
      // whose metrics replace the first.
      req.CharSet = DEFAULT_CHARSET;
      ThtTextMetrics tm;
      ++FMeasurements;
      bool ok = gProvider->GetTextMetrics(req, tm);
      if (ok) {
        font->CharSet = tm.CharSet == SYMBOL_CHARSET ? SYMBOL_CHARSET : info.iCharSet;
        if (font->CharSet != DEFAULT_CHARSET && font->CharSet != SYMBOL_CHARSET) {
          ++FMeasurements;
          ok = gProvider->GetTextMetrics(font->Request(), tm);
        }
      }
      if (ok) {
        font->EmSize = tm.Height - tm.InternalLeading;
        font->ExSize = font->EmSize / 2;
        font->tmHeight = tm.Height;
        font->tmDescent = tm.Descent;
        font->tmExternalLeading = tm.ExternalLeading;
        font->tmMaxCharWidth = tm.MaxCharWidth;
        font->tmAveCharWidth = tm.AveCharWidth;
        font->tmCharset = tm.CharSet;
      }
    }
    // Taken before the move, which hands over ownership but leaves the font at its address. The
    // entry is stored even when nothing was measured; its metrics are then zero.
    cached = font.get();
    // A symbol face is keyed by the set it was asked for, so that the next request for it finds it.
    FFontsByName[lowerName].push_back({info.iCharSet, std::move(font)});
  }
  auto result = std::make_unique<ThtFont>(*cached);
  result->bgColor = info.ibgColor;
  result->Color = info.iColor;
  // Letter spacing.
  if (VarIsInt(info.iCharExtra)) {
    result->CharExtra = static_cast<int>(std::clamp<int64_t>(VarInt(info.iCharExtra), -1000000, 1000000));
  } else if (VarIsStr(info.iCharExtra) && VarStr(info.iCharExtra) != u"normal" && !VarStr(info.iCharExtra).empty()) {
    const double v =
        ConvertLengthByTable(VarStr(info.iCharExtra), false, pixelsPerInch, result->EmSize, result->EmSize, 0);
    const double r = std::nearbyint(std::clamp(v, -1000000.0, 1000000.0));
    result->CharExtra = std::isnan(r) ? 0 : static_cast<int>(r);
    // With the pixels written back, a later call with the same info takes the integer branch.
    info.iCharExtra = static_cast<int64_t>(result->CharExtra);
  } else {
    result->CharExtra = 0;
  }
  return result;
}

ThtFontCache& GlobalFontCache() {
  if (!gCache) gCache = std::make_unique<ThtFontCache>();
  return *gCache;
}

// References from GlobalFontCache end here; its next call makes an empty cache.
void FinalizeFontCache() {
  gCache.reset();
}

}  // namespace tidewell::htmlview
