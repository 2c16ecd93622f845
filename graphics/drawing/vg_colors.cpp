/*
 * Keeps a sorted table of named colours and converts colours to and from text. BuildGraphicsColors
 * fills the table behind gColors, TextToColor searches it through GetGraphicsColors, and
 * FreeGraphicsColors drops it together with the colour objects its entries own. References
 * obtained from GetGraphicsColors must not outlive that release. ColorToHTML, HTMLToColor and
 * Lighter work on channel bits alone and need no table.
 */
#include "graphics/drawing/vg_colors.h"

#include <algorithm>
#include <cstdint>

#include "graphics/json/oziverav.h"
#include "graphics/json/vg_errors.h"
#include "platform/css_color_names.h"

namespace tidewell {

namespace {

// Every CSS colour keyword but the last, "rebeccapurple", which this list never had.
constexpr int kKeywordCount = kCssColorNameCount - 1;

// These are entered a second time; the list keeps both entries.
const char* const kDoubled[] = {"aqua",  "black", "blue",  "fuchsia", "gray",   "green", "lime",
                                "maroon", "navy", "olive", "orange",  "purple", "red"};

std::vector<TVgGraphicsColorEntry>* gColors = nullptr;

// Swaps red and blue, since TColor holds red in its lowest byte: 0xFF8000 becomes 0x0080FF. Bits
// above the low 24 are dropped.
TColor RgbToColor(uint32_t ARgb) {
  return static_cast<TColor>(((ARgb & 0xFF) << 16) | (ARgb & 0xFF00) | ((ARgb >> 16) & 0xFF));
}

// Folds just A to Z, so the order does not depend on the locale. TextToColor uses the same
// comparison to test for equality.
bool LessText(const std::string& A, const std::string& B) {
  return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char a, char b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) < lower(b);
  });
}

}  // namespace

const std::vector<TVgGraphicsColorEntry>& GetGraphicsColors() {
  static const std::vector<TVgGraphicsColorEntry> kEmpty;
  return gColors ? *gColors : kEmpty;
}

void BuildGraphicsColors() {
  // A second call keeps the existing table, so references already handed out stay valid.
  if (gColors) return;
  auto* list = new std::vector<TVgGraphicsColorEntry>();
  list->reserve(kKeywordCount + std::size(kDoubled));
  auto add = [&](const TCssColorName& k) {
    list->push_back({k.Name, std::make_unique<TVgGraphicsColorObject>(RgbToColor(k.Rgb))});
  };
  for (int i = 0; i < kKeywordCount; ++i) add(kCssColorNames[i]);
  for (const char* name : kDoubled)
    for (int i = 0; i < kKeywordCount; ++i)
      if (std::string_view(kCssColorNames[i].Name) == name) add(kCssColorNames[i]);
  std::stable_sort(list->begin(), list->end(),
                   [](const TVgGraphicsColorEntry& a, const TVgGraphicsColorEntry& b) { return LessText(a.Name, b.Name); });
  // Published after sorting, so GetGraphicsColors does not expose a half-built list.
  gColors = list;
}

void FreeGraphicsColors() {
  delete gColors;
  gColors = nullptr;
}

TColor Lighter(TColor AColor, int APercent) {
  const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(AColor));
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int c = static_cast<int>((rgb >> shift) & 0xFF);
    // A channel of 55 at 50 percent gains 100, half of the 200 left to white, and becomes 155. At
    // 200 percent the gain of 400 is cut to 255 and the clamp gives 255.
    const int lifted = c + std::min(255, ROziVerav::MulDivInt(255 - c, APercent, 100));
    result |= static_cast<uint32_t>(std::clamp(lifted, 0, 255)) << shift;
  }
  return static_cast<TColor>(result);
}

std::string ColorToHTML(TColor AColor) {
  static const char kHex[] = "0123456789ABCDEF";
  const uint32_t c = static_cast<uint32_t>(ColorToRGB(AColor));
  std::string s = "#";
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t v = (c >> shift) & 0xFF;
    s += kHex[v >> 4];
    s += kHex[v & 0xF];
  }
  return s;
}

namespace {

int HexDigit(char c, std::string_view AText) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw EVgConvertError("'" + std::string(AText) + "' is not a valid integer value");
}

}  // namespace

TColor HTMLToColor(std::string_view AHTML) {
  if (AHTML.empty()) return -1;
  // The digits of a group as one hexadecimal number. A group cut short by the end of the text has the digits
  // that are there ("#12345" has blue 5); one that has none is no number (rather than reading past the end).
  auto group = [&](std::string_view ADigits) {
    if (ADigits.empty()) throw EVgConvertError("'" + std::string(AHTML) + "' is not a valid integer value");
    int value = 0;
    for (char c : ADigits) value = value * 16 + HexDigit(c, AHTML);
    return value;
  };
  // The start is tested first because substr throws std::out_of_range past the end; an empty group
  // raises EVgConvertError instead.
  auto pair = [&](size_t AStart) {
    return group(AStart < AHTML.size() ? AHTML.substr(AStart, 2) : std::string_view());
  };
  int r, g, b;
  if (AHTML.size() == 4) {
    // The temporary string lives until group returns, so the view into it stays valid. "#F80"
    // gives 255, 136 and 0.
    const auto twice = [&](size_t i) { return group(std::string{AHTML[i], AHTML[i]}); };
    r = twice(1), g = twice(2), b = twice(3);
  } else {
    r = pair(1), g = pair(3), b = pair(5);
  }
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

TColor TextToColor(std::string_view AText) {
  std::string s(AText);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  auto strip = [&](std::string_view prefix) {
    if (s.rfind(prefix, 0) == 0) s.erase(0, prefix.size());
  };
  strip("cl");
  strip("cla");
  strip("gc");
  // Duplicate entries carry the same colour, so the first match is enough. Before the table is
  // built no name matches and the result is 0.
  for (const auto& e : GetGraphicsColors())
    if (!LessText(e.Name, s) && !LessText(s, e.Name)) return e.Object->Color();
  return 0;
}

}  // namespace tidewell
