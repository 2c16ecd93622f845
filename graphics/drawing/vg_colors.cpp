#include "graphics/drawing/vg_colors.h"

#include <algorithm>
#include <cstdint>

#include "graphics/json/oziverav.h"
#include "graphics/json/vg_errors.h"

namespace tidewell {

namespace {

struct TNamedRgb {
  const char* Name;
  uint32_t Rgb;  // 0xRRGGBB as written in style sheets
};

// The CSS colour keywords (the basic sixteen, the extended names and the "grey" spellings).
const TNamedRgb kKeywords[] = {
    {"black", 0x000000}, {"silver", 0xC0C0C0}, {"gray", 0x808080},
    {"white", 0xFFFFFF}, {"maroon", 0x800000}, {"red", 0xFF0000},
    {"purple", 0x800080}, {"fuchsia", 0xFF00FF}, {"green", 0x008000},
    {"lime", 0x00FF00}, {"olive", 0x808000}, {"yellow", 0xFFFF00},
    {"navy", 0x000080}, {"blue", 0x0000FF}, {"teal", 0x008080},
    {"aqua", 0x00FFFF}, {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7},
    {"aquamarine", 0x7FFFD4}, {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4}, {"blanchedalmond", 0xFFEBCD}, {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A}, {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E}, {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B}, {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400},
    {"darkkhaki", 0xBDB76B}, {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC}, {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F}, {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493}, {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969},
    {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22}, {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"greenyellow", 0xADFF2F},
    {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4}, {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF}, {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA}, {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899},
    {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0}, {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371}, {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC}, {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA}, {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD}, {"oldlace", 0xFDF5E6}, {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500}, {"orangered", 0xFF4500}, {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98}, {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5}, {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F}, {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6}, {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072}, {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57}, {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D},
    {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD}, {"slategray", 0x708090},
    {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C}, {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3},
    {"whitesmoke", 0xF5F5F5}, {"yellowgreen", 0x9ACD32}, {"grey", 0x808080},
    {"darkgrey", 0xA9A9A9}, {"darkslategrey", 0x2F4F4F}, {"dimgrey", 0x696969},
    {"lightgrey", 0xD3D3D3}, {"lightslategrey", 0x778899}, {"slategrey", 0x708090},
};

// These are entered a second time; the list keeps both entries.
const char* const kDoubled[] = {"aqua",  "black", "blue",  "fuchsia", "gray",   "green", "lime",
                                "maroon", "navy", "olive", "orange",  "purple", "red"};

std::vector<TVgGraphicsColorEntry>* gColors = nullptr;

TColor RgbToColor(uint32_t ARgb) {
  return static_cast<TColor>(((ARgb & 0xFF) << 16) | (ARgb & 0xFF00) | ((ARgb >> 16) & 0xFF));
}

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
  if (gColors) return;
  auto* list = new std::vector<TVgGraphicsColorEntry>();
  list->reserve(std::size(kKeywords) + std::size(kDoubled));
  auto add = [&](const TNamedRgb& k) {
    list->push_back({k.Name, std::make_unique<TVgGraphicsColorObject>(RgbToColor(k.Rgb))});
  };
  for (const auto& k : kKeywords) add(k);
  for (const char* name : kDoubled)
    for (const auto& k : kKeywords)
      if (std::string_view(k.Name) == name) add(k);
  std::stable_sort(list->begin(), list->end(),
                   [](const TVgGraphicsColorEntry& a, const TVgGraphicsColorEntry& b) { return LessText(a.Name, b.Name); });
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
  auto byteAt = [&](size_t hi, size_t lo) {
    // A text too short for its form is as invalid as a bad digit (rather than reading past its end).
    if (lo >= AHTML.size()) throw EVgConvertError("'" + std::string(AHTML) + "' is not a valid integer value");
    return HexDigit(AHTML[hi], AHTML) * 16 + HexDigit(AHTML[lo], AHTML);
  };
  int r, g, b;
  if (AHTML.size() == 4) {
    r = byteAt(1, 1), g = byteAt(2, 2), b = byteAt(3, 3);
  } else {
    r = byteAt(1, 2), g = byteAt(3, 4), b = byteAt(5, 6);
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
  for (const auto& e : GetGraphicsColors())
    if (!LessText(e.Name, s) && !LessText(s, e.Name)) return e.Object->Color();
  return 0;
}

}  // namespace tidewell
