/*
 * Turns CSS text into enumeration values, lengths and colours. The keyword functions share one
 * linear search in which a word's position in its table is the enumeration value. ParseColorAlpha
 * lower-cases the text, asks a one-entry cache, and then tries hsl, colour names, rgb and
 * hexadecimal digits in that order, storing each success back in the cache. The sorted list of
 * colour names is shared by the process and built on demand, while the cache belongs to the
 * thread.
 */
#include "htmlview/css/css_keywords.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "htmlview/css/css_text.h"

namespace tidewell::htmlview {

using namespace css;

namespace {

// Reaches colours through the hexadecimal branches of ParseColorAlpha; named, rgb and hsl colours
// are returned without it.
uint32_t gPaletteRelativeFlag = 0;

// The index found is cast straight to the enumeration, so each name table must list its words in
// enumerator order: "solid" at position 1 of kBorderStyleNames is bssSolid. A word inserted in one
// place without the other shifts all later results. The comparison is exact, including case, so
// the caller passes lower-case text.
template <typename E, size_t N>
bool Lookup(std::u16string_view s, const std::u16string_view (&names)[N], E& v) {
  for (size_t i = 0; i < N; ++i) {
    if (s == names[i]) {
      v = static_cast<E>(i);
      return true;
    }
  }
  return false;
}

constexpr std::u16string_view kAlignNames[] = {u"none", u"top",   u"middle",  u"baseline", u"bottom",
                                               u"left", u"right", u"justify", u"sub",      u"super"};
constexpr std::u16string_view kBoxSizingNames[] = {u"content-box", u"border-box"};
constexpr std::u16string_view kWhiteSpaceNames[] = {u"normal", u"nowrap", u"pre", u"pre-wrap", u"pre-line"};
constexpr std::u16string_view kBorderStyleNames[] = {u"none",  u"solid",  u"inset",  u"outset", u"groove",
                                                     u"ridge", u"dashed", u"dotted", u"double"};
constexpr std::u16string_view kBulletNames[] = {u"blank",       u"circle", u"decimal", u"disc",        u"lower-alpha",
                                                u"lower-roman", u"none",   u"square",  u"upper-alpha", u"upper-roman"};
constexpr std::u16string_view kClearNames[] = {u"none", u"left", u"right", u"both"};
// The first slot keeps the place of pdUnassigned, so that "inline" lands on 1 and "none" on 17,
// the value of pdNone.
constexpr std::u16string_view kDisplayNames[] = {u"",
                                                 u"inline",
                                                 u"block",
                                                 u"inline-block",
                                                 u"list-item",
                                                 u"run-in",
                                                 u"compact",
                                                 u"table",
                                                 u"inline-table",
                                                 u"table-row-group",
                                                 u"table-header-group",
                                                 u"table-footer-group",
                                                 u"table-row",
                                                 u"table-column-group",
                                                 u"table-column",
                                                 u"table-cell",
                                                 u"table-caption",
                                                 u"none"};
constexpr std::u16string_view kMediaTypeNames[] = {u"all",        u"braille", u"embossed", u"handheld", u"print",
                                                   u"projection", u"screen",  u"speech",   u"tty",      u"tv"};
// The first slot stands for mfUnknown, which puts "width" at 1, the value of mfWidth.
constexpr std::u16string_view kMediaFeatureNames[] = {u"",
                                                      u"width",
                                                      u"height",
                                                      u"orientation",
                                                      u"aspect-ratio",
                                                      u"device-width",
                                                      u"device-height",
                                                      u"device-aspect-ratio",
                                                      u"color",
                                                      u"color-index",
                                                      u"monochrome",
                                                      u"resolution",
                                                      u"scan",
                                                      u"grid"};

struct TSystemColorName {
  const char16_t* Name;
  int Index;
};
// Names may share an index, as "buttonface" and "threedface" do with 15. The order here is free,
// because InitCssColorNames sorts the names together with the others.
constexpr TSystemColorName kSystemColorNames[] = {
    {u"background", 1},
    {u"activecaption", 2},
    {u"inactivecaption", 3},
    {u"menu", 4},
    {u"window", 5},
    {u"windowframe", 6},
    {u"menutext", 7},
    {u"windowtext", 8},
    {u"captiontext", 9},
    {u"activeborder", 10},
    {u"inactiveborder", 11},
    {u"appworkSpace", 12},
    {u"highlight", 13},
    {u"highlighttext", 14},
    {u"buttonface", 15},
    {u"buttonshadow", 16},
    {u"graytext", 17},
    {u"buttontext", 18},
    {u"inactivecaptiontext", 19},
    {u"buttonhighlight", 20},
    {u"threeddarkshadow", 21},
    {u"threedlightshadow", 20},
    {u"infotext", 23},
    {u"infobackground", 24},
    {u"scrollbar", 0},
    {u"threedface", 15},
    {u"threedhighlight", 22},
    {u"threedshadow", 16},
};
static_assert(std::size(kSystemColorNames) == 28);

struct TColorEntry {
  std::u16string Name;
  TColor Color;
};
std::unique_ptr<std::vector<TColorEntry>> gColorNames;

// Swaps the red and blue bytes and drops the top byte: 0xFF8000 becomes 0x0080FF.
TColor RgbToColor(uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// The one-entry cache of the last successful parse (user-interface thread only). The key also holds the
// number-sign requirement: a text accepted without "#" must not come back from the cache when "#" is required.
struct TColorCache {
  // Holds the trimmed, lower-cased text, so "Red" and " red " hit the same entry.
  std::u16string Text;
  bool NeedPound = false;
  TColor Color = 0;
  uint8_t Alpha = 255;
  bool Valid = false;
};
thread_local TColorCache gColorCache;

// The text between the first "(" and the first ")", cut into four trimmed parts at commas.
bool SplitFunctionArgs(std::u16string_view s, std::u16string parts[4]) {
  // What stands before the bracket is ignored, which lets one splitter serve "(1,2,3)" and
  // "a(1,2,3,0.5)". A missing bracket fails; a closing bracket ahead of the opening one yields
  // four empty parts and success.
  const size_t open = s.find(u'(');
  const size_t close = s.find(u')');
  if (open == std::u16string_view::npos || close == std::u16string_view::npos) return false;
  std::u16string_view inner = close > open ? s.substr(open + 1, close - open - 1) : std::u16string_view();
  inner = TrimView(inner);
  if (inner.find(u',') == std::u16string_view::npos) {
    // The form without commas: "255 0 0", "120 100% 50% / 0.5".
    int k = 0;
    // Stops after four values; anything beyond them is ignored.
    for (size_t i = 0; i < inner.size() && k < 4;) {
      if (inner[i] == u' ' || inner[i] == u'\t' || inner[i] == u'\n' || inner[i] == u'\r') {
        ++i;
        continue;
      }
      if (inner[i] == u'/') {
        if (k != 3) return false;  // the alpha follows the third value
        ++i;
        continue;
      }
      size_t j = i;
      while (j < inner.size() && inner[j] != u' ' && inner[j] != u'\t' && inner[j] != u'\n' && inner[j] != u'\r' &&
             inner[j] != u'/')
        ++j;
      // A fourth value needs a slash somewhere before it: "255 0 0 / 0.5" passes, while "255 0 0
      // 0.5" is refused.
      if (k == 3 && inner.substr(0, i).find(u'/') == std::u16string_view::npos) return false;
      parts[k++] = std::u16string(inner.substr(i, j - i));
      i = j;
    }
    // Short input is no error: "255 0" leaves the third and fourth parts empty, and the caller
    // decides what an empty part means.
    for (; k < 4; ++k) parts[k].clear();
    return true;
  }
  size_t start = 0;
  for (int k = 0; k < 4; ++k) {
    // The last part found sets start one past the end, which marks the rest as absent. For "1,2,3"
    // the third part ends at 5, start becomes 6 and the fourth part is cleared. After a trailing
    // comma start equals the size, which is still a valid position for substr and gives an empty
    // part.
    if (start > inner.size()) {
      parts[k].clear();
      continue;
    }
    size_t comma = inner.find(u',', start);
    if (comma == std::u16string_view::npos) comma = inner.size();
    parts[k] = Trim(inner.substr(start, comma - start));
    start = comma + 1;
  }
  return true;
}

// Converts an opacity to 0..255 by cutting off the fraction, unlike the colour channels, which
// round: both "0.5" and "50%" give 127.5 and so 127. Text that is no number counts as opaque, and
// values outside 0..1 are clamped, so "2" gives 255.
uint8_t AlphaPart(const std::u16string& part) {
  double a = 0;
  if (!part.empty() && part.back() == u'%') {
    if (!TryStrToFloat(part.substr(0, part.size() - 1), a)) return 255;
    a /= 100;
  } else if (!TryStrToFloat(part, a)) {
    return 255;
  }
  const double v = std::trunc(a * 255.0);
  return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
}

// The number times num / den, to the nearest whole (halves to even): a decimal as written is worked out exactly
// (50% of 255 is 127.5, which a binary 50 * 2.55 puts just below the half); other forms (an exponent, many
// digits) as reals; 0 when the text is no number.
int64_t ScaledNumber(std::u16string_view text, int64_t num, int64_t den = 1) {
  int64_t mantissa = 0;
  int scale = 0;
  if (ReadExactDecimal(text, mantissa, scale)) {
    // The scale counts the decimals, so the power of ten moves into the divisor. For "50.5" as a
    // percentage of 255 the mantissa is 505 and the scale 1, giving 505 * 255 / 1000 = 128.775,
    // rounded to 129.
    for (int k = 0; k < scale; ++k) den *= 10;
    return DivRoundHalfEven(mantissa * num, den);
  }
  double d = 0;
  if (!TryStrToFloat(text, d) || !std::isfinite(d)) return 0;
  // The clamp comes before the cast because converting a real too large for int64_t is undefined.
  return static_cast<int64_t>(
      std::clamp(std::nearbyint(d * static_cast<double>(num) / static_cast<double>(den)), -1e9, 1e9));
}

// A percentage of 255; -1 and 256 stand for any value below and above the channel's range.
int64_t PercentChannel(std::u16string_view text) { return std::clamp<int64_t>(ScaledNumber(text, 255, 100), -1, 256); }

// Each channel is judged by itself, so percentages and plain numbers can be mixed: "(100%, 128,
// 300)" gives 255, 128 and 255 after clamping. A channel that is missing or unreadable counts as
// 0; failure comes from the splitter alone. The alpha is written when a fourth part exists,
// otherwise the caller's value stands.
bool ParseRgbFunction(std::u16string_view s, TColor& color, uint8_t& alpha) {
  std::u16string parts[4];
  if (!SplitFunctionArgs(s, parts)) return false;
  int ch[3];
  for (int i = 0; i < 3; ++i) {
    std::u16string p = parts[i];
    int64_t v = 0;
    if (const size_t pc = p.find(u'%'); pc != std::u16string::npos) {
      p.erase(pc, 1);
      v = PercentChannel(Trim(p));
    } else {
      v = ScaledNumber(Trim(p), 1);
    }
    ch[i] = static_cast<int>(std::clamp<int64_t>(v, 0, 255));
  }
  if (!parts[3].empty()) alpha = AlphaPart(parts[3]);
  color = static_cast<TColor>(ch[0] | (ch[1] << 8) | (ch[2] << 16));
  return true;
}

// A hue with a unit (120deg, 0.5turn, 200grad, 2rad) or with decimals, in whole degrees (the nearest).
bool HueDegrees(const std::u16string& text, int64_t& h) {
  // The order matters because units are matched at the end of the text. "grad" must precede "rad",
  // or "200grad" would be read as "200g" with the unit rad, and the empty unit, which fits any
  // ending, has to be last.
  static constexpr std::pair<std::u16string_view, double> kUnits[] = {
      {u"deg", 1.0}, {u"grad", 0.9}, {u"rad", 180 / 3.14159265358979323846}, {u"turn", 360.0}, {u"", 1.0}};
  for (const auto& [unit, factor] : kUnits) {
    if (text.size() <= unit.size() || Lower(text.substr(text.size() - unit.size())) != unit) continue;
    double d = 0;
    if (!TryStrToFloat(text.substr(0, text.size() - unit.size()), d) || !std::isfinite(d)) return false;
    // The remainder keeps the sign, so "-30deg" gives -30 and "0.5turn" gives 180;
    // ParseHslFunction lifts negative hues into range. Reducing before rounding also keeps the
    // value small enough for lround.
    d = std::fmod(d * factor, 360.0);
    h = static_cast<int64_t>(std::lround(d));
    return true;
  }
  return false;
}

// Worked out in whole numbers: saturation and lightness in hundredths of a percent make m1 and m2 whole in
// units of 1e-8, and the hue in degrees makes every channel N / (60 * 1e8) with N whole. A channel that lies on
// a half is then exactly a half and rounds to even; the same sums in binary reals land just either side of it.
TColor HslHundredthsToColor(int h, int64_t s, int64_t l) {
  h %= 360;
  if (h < 0) h += 360;
  s = std::clamp<int64_t>(s, 0, 10000);
  l = std::clamp<int64_t>(l, 0, 10000);
  // The two branches are l * (1 + s) and l + s - l * s with both factors scaled by 10000. Full
  // saturation at half lightness gives m2 = 5000 * 20000 = 1e8 and m1 = 0, the widest spread; with
  // no saturation m1 equals m2 and the three channels come out the same grey.
  const int64_t m2 = l <= 5000 ? l * (10000 + s) : 10000 * l + 10000 * s - l * s;
  const int64_t m1 = 20000 * l - m2;
  // t in degrees (the hue plus or minus 120), brought into 0..360; the channel is
  // 255 * (m1 + (m2 - m1) * x / 60) / 1e8 with x the position on the ramp: 0 (m1) .. 60 (m2).
  auto channel = [&](int t) -> uint32_t {
    // One correction is enough, since h lies in 0..359 and the offsets are at most 120 either way.
    if (t < 0)
      t += 360;
    else if (t > 360)
      t -= 360;
    int64_t x;
    // The ramp rises over 0..60, stays at the top to 180, falls to 240 and is 0 for the rest. For
    // hue 30, full saturation and half lightness, green has t = 30, so x = 30 and the channel is
    // 127.5, rounded to the even 128; red has t = 150 and reaches 255.
    if (t < 60)
      x = t;
    else if (t < 180)
      x = 60;
    else if (t < 240)
      x = 240 - t;
    else
      x = 0;
    // The divisor is 60 * 1e8, which does not fit in 32 bits. The numerator stays near 1.5e12 at
    // most, far inside int64_t.
    const int64_t v = DivRoundHalfEven(255 * (60 * m1 + (m2 - m1) * x), int64_t{6000000000});
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255));
  };
  return channel(h + 120) | (channel(h) << 8) | (channel(h - 120) << 16);
}

bool ParseHslFunction(std::u16string_view s, TColor& color, uint8_t& alpha) {
  std::u16string parts[4];
  if (!SplitFunctionArgs(s, parts)) return false;
  int64_t h = 0;
  // Whole numbers take the direct route; units and decimals fall through to HueDegrees. An
  // unreadable hue becomes 0 and does not fail the colour.
  if (!TryStrToInt(parts[0], h) && !HueDegrees(parts[0], h)) h = 0;
  h %= 360;
  if (h < 0) h += 360;
  int64_t sl[2];
  for (int i = 0; i < 2; ++i) {
    std::u16string p = parts[i + 1];
    // Percent signs are optional here: "100" and "100%" both give 10000. A missing value counts as
    // 0.
    std::erase(p, u'%');
    sl[i] = ScaledNumber(Trim(p), 100);  // in hundredths of a percent: 50.5% is 5050
  }
  if (!parts[3].empty()) alpha = AlphaPart(parts[3]);
  color = HslHundredthsToColor(static_cast<int>(h), sl[0], sl[1]);
  return true;
}

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

uint32_t PaletteRelativeFlag() {
  return gPaletteRelativeFlag;
}
void SetPaletteRelativeFlag(uint32_t value) {
  gPaletteRelativeFlag = value;
}

// (empty), em, ex, %, pt, px, pc, in, cm, mm. A pica is a sixth of an inch at every resolution, as in the
// length conversion of the box values (a fixed 9 pixels would measure letter spacing differently).
const ThtLengthUnitInfo kLengthUnits[kLengthUnitCount] = {
    {u"", 1.0, 0, true},          {u"em", 1.0, 0, false},       {u"ex", 0.5, 0, false},    {u"%", 0.01, 0, false},
    {u"pt", 1.0 / 72, 1, true},   {u"px", 1.0, 0, true},        {u"pc", 1.0 / 6, 1, true}, {u"in", 1.0, 1, true},
    {u"cm", 1.0 / 2.54, 1, true}, {u"mm", 1.0 / 25.4, 1, true},
};

bool KeywordToAlignment(std::u16string_view s, ThtAlignmentStyle& v) {
  return Lookup(s, kAlignNames, v);
}
bool KeywordToBoxSizing(std::u16string_view s, ThtBoxSizing& v) {
  return Lookup(s, kBoxSizingNames, v);
}
bool KeywordToWhiteSpace(std::u16string_view s, ThtWhiteSpaceStyle& v) {
  return Lookup(s, kWhiteSpaceNames, v);
}
bool KeywordToBorderStyle(std::u16string_view s, ThtBorderStyle& v) {
  return Lookup(s, kBorderStyleNames, v);
}
bool KeywordToBullet(std::u16string_view s, ThtBulletStyle& v) {
  return Lookup(s, kBulletNames, v);
}
bool KeywordToDisplay(std::u16string_view s, ThtDisplayStyle& v) {
  return Lookup(s, kDisplayNames, v);
}
bool KeywordToClear(std::u16string_view s, ThtClearStyle& v) {
  // A synonym handled apart from the table, whose positions are tied to the enumeration and leave
  // no room for a second word for clrBoth.
  if (s == u"all") {
    v = clrBoth;
    return true;
  }
  return Lookup(s, kClearNames, v);
}
bool KeywordToMediaType(std::u16string_view s, ThtMediaType& v) {
  // The older word for "speech", kept out of the table for the same reason as "all" in
  // KeywordToClear.
  if (s == u"aural") {
    v = mtSpeech;
    return true;
  }
  return Lookup(s, kMediaTypeNames, v);
}

bool KeywordToMediaFeature(std::u16string_view name, ThtMediaFeature& feature, ThtMediaOperator& oper) {
  std::u16string_view featureName = name;
  oper = moEq;
  // The first dash alone decides: "min-device-width" gives moGe with "device-width". For an
  // unprefixed "device-width" the part before the dash is no operator, so the name stays whole.
  if (const size_t dash = name.find(u'-'); dash != std::u16string_view::npos) {
    const std::u16string_view prefix = name.substr(0, dash);
    if (prefix == u"min") {
      oper = moGe;
      featureName = name.substr(dash + 1);
    } else if (prefix == u"max") {
      oper = moLe;
      featureName = name.substr(dash + 1);
    }
  }
  // After an unknown name oper still holds what the prefix said, so callers go by the result or by
  // mfUnknown.
  if (Lookup(featureName, kMediaFeatureNames, feature)) return true;
  feature = mfUnknown;
  return false;
}

// Reads a number, then scales it by its unit. Absolute units ignore base and emSize: "12pt" at 96
// pixels per inch is 12 * 96 / 72 = 16. A percentage is taken of base, and em and ex of emSize, so
// "2ex" with an emSize of 16 is 16. Text without a leading number or with an unknown unit gives
// defaultValue.
double ConvertLengthByTable(std::u16string_view s, bool relative, double pixelsPerInch, double base, double emSize,
                            double defaultValue) {
  s = TrimView(s);
  size_t k = LeadingNumberLength(s);
  if (k == 0) return defaultValue;
  // Cuts the number at an "e" so that the letter can start the unit in "2em". Exponents are
  // therefore not supported: "1e2" is read as 1 with the unknown unit "e2" and gives defaultValue.
  if (const size_t e = s.find(u'e'); e != std::u16string_view::npos && e < k) k = e;
  double n = 0;
  if (k == 0 || !TryStrToFloat(s.substr(0, k), n)) return defaultValue;
  const std::u16string unit = Lower(TrimView(s.substr(k)));
  // A bare number means a multiple of base when relative is set: "1.5" with a base of 20 gives 30.
  // Returning here keeps it away from the table's unitless row, which would treat it as absolute.
  if (unit.empty()) return relative ? n * base : defaultValue;
  for (const auto& u : kLengthUnits) {
    if (unit != u.Name) continue;
    if (u.Index == 1) n *= pixelsPerInch;
    if (u.IsAbsolute) return n * u.Factor;
    if (unit == u"%") return n * u.Factor * base;
    return n * u.Factor * emSize;
  }
  return defaultValue;
}

// Takes whole percentages and scales them to hundredths; hues outside 0..359 wrap, and the other
// two values are clamped.
TColor HslToColor(int h, int s, int l) {
  return HslHundredthsToColor(h, int64_t{s} * 100, int64_t{l} * 100);
}

// On failure color is left unchanged, but alpha may already have been overwritten.
bool ParseColorAlpha(std::u16string_view text, bool needPound, TColor& color, uint8_t& alpha) {
  alpha = 255;
  if (text.empty()) return false;
  const std::u16string s = Lower(TrimView(text));
  if (gColorCache.Valid && gColorCache.NeedPound == needPound && gColorCache.Text == s) {
    color = gColorCache.Color;
    alpha = gColorCache.Alpha;
    return true;
  }
  // Captures alpha by reference, so a branch must set it before calling this, or the cache would
  // store the wrong opacity for the next hit.
  auto remember = [&](TColor c) {
    color = c;
    gColorCache = {s, needPound, c, alpha, true};
    return true;
  };
  // The search accepts "hsl" at any position, and the "a" of "hsla" is skipped because the
  // splitter looks for the bracket. Once "hsl" is seen, a failed parse ends the attempt; no later
  // form is tried.
  if (const size_t h = s.find(u"hsl"); h != std::u16string::npos) {
    TColor c = 0;
    if (ParseHslFunction(std::u16string_view(s).substr(h + 3, 255), c, alpha)) return remember(c);
    return false;
  }
  const bool hasRgb = Contains(s, u"rgb");
  // Names go before bare digits. A text that is no name falls through to the hexadecimal part,
  // where "ff0000" is accepted unless needPound is set.
  if (!hasRgb && !StartsWith(s, u"#")) {
    TColor c = 0;
    if (FindColorName(s, c)) return remember(c);
  }
  if (hasRgb) {
    TColor c = 0;
    if (ParseRgbFunction(std::u16string_view(s).substr(s.find(u"rgb") + 3), c, alpha)) return remember(c);
    return false;
  }
  std::u16string_view rest = s;
  if (const size_t p = s.rfind(u'#'); p != std::u16string::npos) {
    rest = rest.substr(p + 1);
  } else if (needPound) {
    return false;
  }
  std::u16string hex = Trim(rest);
  if (hex.empty() || hex.size() > 8) return false;
  if (!std::all_of(hex.begin(), hex.end(), IsHexDigit)) return false;
  // rest is shorter than s when a "#" was cut off. Without one, four or eight digits carry no
  // opacity: "80ff0000" goes to the general case below, which keeps the low 24 bits, ff0000.
  if (rest.size() < s.size() && (hex.size() == 4 || hex.size() == 8)) {
    // "#RGBA" and "#RRGGBBAA": the colour and its opacity (as "#RGB" and "#RRGGBB" followed by the alpha).
    if (hex.size() == 4) {
      std::u16string d;
      // Doubling each digit makes one layout serve both lengths: "f008" becomes "ff000088", so the
      // colour is 0x0000FF and the alpha 136.
      for (char16_t c : hex) d.append(2, c);
      hex = d;
    }
    const auto byte = [&](size_t at) {
      uint32_t b = 0;
      for (size_t k = at; k < at + 2; ++k)
        b = (b << 4) | static_cast<uint32_t>(hex[k] <= u'9' ? hex[k] - u'0' : LowerCh(hex[k]) - u'a' + 10);
      return b;
    };
    alpha = static_cast<uint8_t>(byte(6));
    return remember(RgbToColor((byte(0) << 16) | (byte(2) << 8) | byte(4)) | PaletteRelativeFlag());
  }
  // Short forms are doubled in the same way: "f80" becomes "ff8800", stored as 0x0088FF.
  if (hex.size() <= 3) {
    std::u16string d;
    for (char16_t c : hex) d.append(2, c);
    hex = d;
  }
  uint32_t v = 0;
  for (char16_t c : hex) v = (v << 4) | static_cast<uint32_t>(c <= u'9' ? c - u'0' : LowerCh(c) - u'a' + 10);
  return remember(RgbToColor(v & 0xFFFFFF) | PaletteRelativeFlag());
}

// Drops the opacity, so "#f008" and "#f00" give the same colour.
bool ParseColor(std::u16string_view s, bool needPound, TColor& color) {
  uint8_t alpha = 255;
  return ParseColorAlpha(s, needPound, color, alpha);
}

void InitCssColorNames() {
  if (gColorNames) return;
  auto list = std::make_unique<std::vector<TColorEntry>>();
  // The two markers and the 28 system names leave 148 for kCssColorNames.
  list->reserve(178);
  list->push_back({u"none", NoColor});
  list->push_back({u"transparent", NoColor});
  for (const auto& c : kCssColorNames)
    list->push_back({std::u16string(c.Name, c.Name + std::char_traits<char>::length(c.Name)), RgbToColor(c.Rgb)});
  // The top byte marks a system colour and the low byte holds its index: "menu" becomes
  // 0xFF000004.
  for (const auto& c : kSystemColorNames) list->push_back({c.Name, 0xFF000000u | static_cast<uint32_t>(c.Index)});
  // FindColorName searches with this same comparison. The sort is stable, so if a name occurs
  // twice the earlier addition comes first and wins the search; CSS names therefore take
  // precedence over system names.
  std::stable_sort(list->begin(), list->end(),
                   [](const TColorEntry& a, const TColorEntry& b) { return CompareText(a.Name, b.Name) < 0; });
  // Handed over once complete, so an exception while filling leaves no half-built list behind.
  gColorNames = std::move(list);
}

// Also empties the calling thread's colour cache. A later name lookup builds the list again.
void FinalizeCssColorNames() {
  gColorNames.reset();
  gColorCache = {};
}

int ColorNameCount() {
  return gColorNames ? static_cast<int>(gColorNames->size()) : 0;
}

bool FindColorName(std::u16string_view name, TColor& color) {
  // Built on the first lookup, so a colour parsed before the viewer's start-up (or after its shutdown) still
  // finds its name.
  if (!gColorNames) InitCssColorNames();
  auto it = std::lower_bound(gColorNames->begin(), gColorNames->end(), name,
                             [](const TColorEntry& e, std::u16string_view n) { return CompareText(e.Name, n) < 0; });
  // lower_bound stops at the first name not below the one sought, which may be a different,
  // greater name, so equality needs its own test.
  if (it == gColorNames->end() || CompareText(it->Name, name) != 0) return false;
  color = it->Color;
  return true;
}

}  // namespace tidewell::htmlview
