#include "htmlview/document/text_measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "htmlview/document/border_draw.h"
#include "htmlview/document/ht_document.h"
#include "platform/utf8.h"

namespace tidewell::htmlview {

const char16_t* FindSubText(const char16_t* text, const char16_t* sub) {
  if (!text || !sub || !*sub || !*text) return nullptr;
  for (const char16_t* p = text; *p; ++p) {
    const char16_t* a = p;
    const char16_t* b = sub;
    while (*a && *b && *a == *b) ++a, ++b;
    if (!*b) return p;
    if (!*a) return nullptr;
  }
  return nullptr;
}

const char16_t* FindChar(const char16_t* text, char16_t ch) {
  if (!text) return nullptr;
  for (const char16_t* p = text;; ++p) {
    if (*p == ch) return p;
    if (!*p) return nullptr;
  }
}

const char16_t* FindLastChar(const char16_t* text, char16_t ch) {
  if (!text) return nullptr;
  const char16_t* end = text;
  while (*end) ++end;
  if (ch == 0) return end;
  for (const char16_t* p = end; p-- > text;)
    if (*p == ch) return p;
  return nullptr;
}

int PosInText(std::u16string_view sub, std::u16string_view s) {
  if (sub.empty()) return 0;
  const size_t i = s.find(sub);
  return i == std::u16string_view::npos ? 0 : static_cast<int>(i) + 1;
}

namespace {

// The advances of one face: Latin-1 in a table, the rest of the basic plane in a map, the characters beyond
// it (surrogate pairs, measured whole) in another.
struct TAdvances {
  std::array<int, 256> Low;
  std::unordered_map<char16_t, int> High;
  std::unordered_map<char32_t, int> Beyond;
  TAdvances() { Low.fill(-1); }
};

using TFaceKey = std::tuple<std::u16string, int, int, int>;

// The last faces asked for: the layout measures run after run in a handful of fonts, so most look-ups end
// here without building a key or searching the map.
struct TRecentFace {
  std::u16string Name;
  int Height = 0, Style = 0, CharSet = 0;
  TAdvances* Face = nullptr;
};

struct TMeasureCache {
  IFontProvider* Provider = nullptr;
  std::map<TFaceKey, std::unique_ptr<TAdvances>> Faces;
  std::array<TRecentFace, 4> Recent;
  size_t NextRecent = 0;
  long Calls = 0;
  void Clear() {
    Faces.clear();
    Recent = {};
    NextRecent = 0;
  }
};

TMeasureCache& Cache() {
  static TMeasureCache cache;  // made on first use
  return cache;
}

TAdvances& FaceOf(const ThtFont& font) {
  TMeasureCache& c = Cache();
  if (c.Provider != FontProvider()) {
    c.Clear();
    c.Provider = FontProvider();
  }
  for (const TRecentFace& r : c.Recent)
    if (r.Face && r.Height == font.Height && r.Style == font.Style && r.CharSet == font.CharSet && r.Name == font.Name)
      return *r.Face;
  auto& slot = c.Faces[TFaceKey{font.Name, font.Height, font.Style, font.CharSet}];
  if (!slot) slot = std::make_unique<TAdvances>();
  c.Recent[c.NextRecent] = {font.Name, font.Height, font.Style, font.CharSet, slot.get()};
  c.NextRecent = (c.NextRecent + 1) % c.Recent.size();
  return *slot;
}

int RawAdvance(TAdvances& face, const ThtFont& font, char16_t ch) {
  int* known = nullptr;
  if (ch < 256) {
    known = &face.Low[ch];
  } else {
    auto it = face.High.find(ch);
    if (it != face.High.end()) return it->second;
  }
  if (known && *known >= 0) return *known;
  int w = 0;
  if (IFontProvider* p = FontProvider()) {
    ++Cache().Calls;
    w = std::max(0, p->TextWidth(font.Request(), std::u16string_view(&ch, 1)));
  }
  if (known)
    *known = w;
  else
    face.High.emplace(ch, w);
  return w;
}

// The advance of the surrogate pair at text[0], text[1], measured as the one character it is.
int PairAdvance(TAdvances& face, const ThtFont& font, const char16_t* text) {
  const char32_t cp = 0x10000 + ((char32_t(text[0]) - 0xD800) << 10) + (char32_t(text[1]) - 0xDC00);
  auto it = face.Beyond.find(cp);
  if (it != face.Beyond.end()) return it->second;
  int w = 0;
  if (IFontProvider* p = FontProvider()) {
    ++Cache().Calls;
    w = std::max(0, p->TextWidth(font.Request(), std::u16string_view(text, 2)));
  }
  face.Beyond.emplace(cp, w);
  return w;
}

// The advance (letter spacing included) of the character at text[i], setting `units` to the number of UTF-16
// units it takes: 2 for a surrogate pair that lies wholly within the first `count` units, else 1.
int NextAdvance(TAdvances& face, const ThtFont& font, const char16_t* text, int count, int i, int& units) {
  if (StartsSurrogatePair(std::u16string_view(text, static_cast<size_t>(count)), static_cast<size_t>(i))) {
    units = 2;
    return PairAdvance(face, font, text + i) + font.CharExtra;
  }
  units = 1;
  return RawAdvance(face, font, text[i]) + font.CharExtra;
}

}  // namespace

int CharAdvance(const ThtFont& font, char16_t ch) {
  return RawAdvance(FaceOf(font), font, ch) + font.CharExtra;
}

int UnitAdvance(const ThtFont& font, std::u16string_view text, size_t i) {
  if (EndsSurrogatePair(text, i)) return 0;
  int units = 1;
  return NextAdvance(FaceOf(font), font, text.data(), static_cast<int>(std::min<size_t>(text.size(), INT32_MAX)),
                     static_cast<int>(i), units);
}

void GetTextExtent(const ThtFont& font, const char16_t* text, int count, ThtSize& size) {
  size = {0, font.tmHeight};
  if (count <= 0 || !text) return;
  TAdvances& face = FaceOf(font);
  int64_t w = 0;
  for (int i = 0, units = 1; i < count; i += units) w += NextAdvance(face, font, text, count, i, units);
  size.cx = static_cast<int>(std::clamp<int64_t>(w, -2000000000, 2000000000));
}

int FitTextCount(const ThtFont& font, const char16_t* text, int count, ThtSize& size, int maxExtent) {
  size = {0, 0};
  if (maxExtent <= 0 || count <= 0 || !text) return 0;
  TAdvances& face = FaceOf(font);
  // Measures the first n units, counting those that fit (both units of a pair or neither); the extent is that
  // of all n.
  auto fit = [&](int n, int64_t& extent) {
    int64_t w = 0;
    int fitted = 0;
    bool full = false;
    for (int i = 0, units = 1; i < n; i += units) {
      w += NextAdvance(face, font, text, n, i, units);
      if (!full && w <= maxExtent)
        fitted = i + units;
      else
        full = true;
    }
    extent = w;
    return fitted;
  };
  int64_t extent = 0;
  // Every character is at least one pixel wide, so no more than MaxExtent characters can fit: a first try
  // over that many units keeps the cost of fitting a long run to the width of a line. A try that would stop
  // inside a pair takes its second half too.
  if (maxExtent < count) {
    int window = maxExtent;
    if (StartsSurrogatePair(std::u16string_view(text, static_cast<size_t>(count)), static_cast<size_t>(window - 1)))
      ++window;
    const int n = fit(window, extent);
    if (n < window) {
      size = {static_cast<int>(std::clamp<int64_t>(extent, -2000000000, 2000000000)), font.tmHeight};
      return n;
    }
  }
  const int n = fit(count, extent);
  size = {static_cast<int>(std::clamp<int64_t>(extent, -2000000000, 2000000000)), font.tmHeight};
  return n;
}

void ResetTextMeasureCache() {
  Cache().Clear();
  Cache().Calls = 0;
}

long TextMeasureProviderCalls() {
  return Cache().Calls;
}

TSpecWidth MakeSpecWidth(int value, TWidthType vType) {
  return {value, vType};
}

TSpecWidth ParseSpecWidth(int value, std::u16string_view text) {
  if (text.find(u'%') != std::u16string_view::npos) return {std::min(value, 100) * 10, wtPercent};
  if (text.find(u'*') != std::u16string_view::npos) return {value, wtRelative};
  return {value, wtAbsolute};
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t p = static_cast<int64_t>(a) * b;
  int64_t q = p / c;
  const int64_t r = p % c;
  if (2 * std::llabs(r) >= std::llabs(static_cast<int64_t>(c))) q += ((p < 0) != (c < 0)) ? -1 : 1;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}

// ---------------------------------------------------------------------------------------------------------
// Drawing helpers

void DrawWrappedText(ICanvas& canvas, int left, int top, int right, int bottom, std::u16string_view text) {
  if (right <= left || bottom <= top) return;
  int height = 0, descent = 0;
  canvas.TextCell(height, descent);
  const CanvasRect clip{left, top, right, bottom};
  const int token = canvas.Save();
  canvas.SetTextAlign(CanvasTextAlign::Top);
  int y = top;
  // A line end (CR LF, CR or LF) ends a line as well.
  size_t paragraph = 0;
  while (paragraph <= text.size() && y < bottom) {
    size_t stop = text.find_first_of(u"\r\n", paragraph);
    if (stop == std::u16string_view::npos) stop = text.size();
    const std::u16string_view part = text.substr(paragraph, stop - paragraph);
    size_t start = 0;
    do {
      size_t end = start, lastFit = start;
      while (end < part.size()) {
        size_t next = part.find(u' ', end + 1);
        if (next == std::u16string_view::npos) next = part.size();
        if (canvas.TextExtent(part.substr(start, next - start)) > right - left && lastFit > start) break;
        lastFit = next;
        end = next;
      }
      if (lastFit == start) lastFit = part.size();
      canvas.ExtTextOut(left, y, &clip, part.substr(start, lastFit - start), nullptr);
      y += std::max(1, height);
      start = lastFit;
      while (start < part.size() && part[start] == u' ') ++start;
    } while (start < part.size() && y < bottom);
    if (stop == text.size()) break;
    paragraph = stop + (text[stop] == u'\r' && stop + 1 < text.size() && text[stop + 1] == u'\n' ? 2 : 1);
  }
  canvas.Restore(token);
}

void FillRectColor(ICanvas& canvas, int left, int top, int right, int bottom, TColor color) {
  const int token = canvas.Save();
  canvas.SetBrush(static_cast<tidewell::TColor>(color & 0xFFFFFF));
  canvas.FillRect({left, top, right, bottom});
  canvas.Restore(token);
}

void DrawFormControlFrame(ICanvas& canvas, int left, int top, int right, int bottom, TColor color, bool disabled,
                          bool printing, bool raised, const ThtDocument* document) {
  const auto rgb = [&](TColor c) {
    return static_cast<tidewell::TColor>(
        (document ? document->ThemedColorToRGB(c, htseClient) : htmlview::ThemedColorToRGB(c)) & 0xFFFFFF);
  };
  const bool mono = printing && canvas.Monochrome();
  const int token = canvas.Save();
  // In black and white a disabled box keeps the control's own colour too; a system colour is translated as the
  // frame's are, since its bare index would fill the box black under the printed value.
  const tidewell::TColor fill = rgb(mono || !disabled ? color : static_cast<TColor>(tidewell::clBtnFace));
  canvas.SetBrush(fill);
  canvas.FillRect({left, top, right, bottom});
  const tidewell::TColor shadow = rgb(static_cast<TColor>(tidewell::clBtnShadow));
  const tidewell::TColor highlight = rgb(static_cast<TColor>(tidewell::clBtnHighlight));
  const tidewell::TColor topLeft = mono ? 0 : raised ? highlight : shadow;
  const tidewell::TColor bottomRight = mono ? 0xC0C0C0 : raised ? shadow : highlight;
  for (int i = 0; i < (mono ? 1 : 2); ++i) {
    canvas.SetPen(topLeft);
    canvas.MoveTo(left + i, bottom - 1 - i);
    canvas.LineTo(left + i, top + i);
    canvas.LineTo(right - 1 - i, top + i);
    canvas.SetPen(bottomRight);
    canvas.LineTo(right - 1 - i, bottom - 1 - i);
    canvas.LineTo(left + i, bottom - 1 - i);
  }
  canvas.Restore(token);
}

}  // namespace tidewell::htmlview
