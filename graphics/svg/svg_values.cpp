#include "graphics/svg/svg_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "graphics/drawing/vg_colors.h"
#include "graphics/json/vg_errors.h"
#include "platform/ascii_case.h"

namespace tidewell {

namespace {

constexpr double kValuesPi = 3.14159265358979323846;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool StartsWith(std::string_view s, std::string_view head) {
  return s.substr(0, head.size()) == head;
}

// CSS function names carry no case: "RGB(" and "Rgba(" name the same functions as "rgb(" and "rgba(".
bool StartsFunctionName(std::string_view s, std::string_view head) {
  if (s.size() < head.size()) return false;
  for (size_t i = 0; i < head.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(head[i])))
      return false;
  return true;
}

// The items of a text cut at commas and white space, empty items dropped.
std::vector<std::string_view> SplitItems(std::string_view AText) {
  std::vector<std::string_view> items;
  size_t start = 0;
  for (size_t i = 0; i <= AText.size(); ++i) {
    if (i == AText.size() || AText[i] == ',' || SvgIsSpace(AText[i])) {
      if (i > start) items.push_back(AText.substr(start, i - start));
      start = i + 1;
    }
  }
  return items;
}

// The numbers of transform arguments (each item may hold several, as "10-5" does); an item that is no number
// reads as 0, as other numbers that do not parse do.
std::vector<float> ArgumentNumbers(const std::vector<std::string_view>& AItems, size_t AFrom) {
  std::vector<float> out;
  for (size_t i = AFrom; i < AItems.size(); ++i) {
    size_t stopped = 0;
    const auto tokens = SvgTokenizeNumbers(AItems[i], &stopped);
    std::vector<float> numbers;
    bool parsed = stopped == AItems[i].size();
    for (size_t k = 0; parsed && k < tokens.size(); ++k) {
      double v = 0;
      parsed = SvgTryNumber(tokens[k], v);
      numbers.push_back(static_cast<float>(v));
    }
    if (!parsed || numbers.empty()) numbers.assign(1, 0.0f);
    out.insert(out.end(), numbers.begin(), numbers.end());
  }
  return out;
}

TVgGraphicsMatrix RotationAbout(float ADegrees, float cx, float cy) {
  const auto R = TVgGraphicsMatrix::CreateRotation(static_cast<float>(ADegrees * kValuesPi / 180));
  if (cx == 0 && cy == 0) return R;
  return TVgGraphicsMatrix::CreateTranslation(-cx, -cy) * R * TVgGraphicsMatrix::CreateTranslation(cx, cy);
}

TVgGraphicsMatrix FunctionMatrix(std::string_view AName, std::string_view AArgs) {
  const auto items = SplitItems(AArgs);
  const TVgGraphicsMatrix I = TVgGraphicsMatrix::Identity();
  if (AName == "rotate" || AName == "skewX" || AName == "skewY") {
    if (items.empty()) return I;
    const float a = SvgParseAngle(items[0]);
    const std::vector<float> n = ArgumentNumbers(items, 1);
    // A centre needs both coordinates; with any other count the turn is about the origin of the coordinates
    // the functions before it (a translate) set up.
    if (AName == "rotate") return n.size() == 2 ? RotationAbout(a, n[0], n[1]) : RotationAbout(a, 0, 0);
    if (!n.empty()) return I;
    TVgGraphicsMatrix M;
    const float t = static_cast<float>(std::tan(a * kValuesPi / 180));
    (AName == "skewX" ? M.m21 : M.m12) = t;
    return M;
  }
  const std::vector<float> n = ArgumentNumbers(items, 0);
  if (AName == "matrix") {
    if (n.size() != 6) return I;
    TVgGraphicsMatrix M;
    M.m11 = n[0], M.m12 = n[1], M.m21 = n[2], M.m22 = n[3], M.m31 = n[4], M.m32 = n[5];
    return M;
  }
  if (AName == "translate") {
    if (n.size() == 1) return TVgGraphicsMatrix::CreateTranslation(n[0], 0);
    if (n.size() == 2) return TVgGraphicsMatrix::CreateTranslation(n[0], n[1]);
    return I;
  }
  if (AName == "scale") {
    if (n.size() == 1) return TVgGraphicsMatrix::CreateScaling(n[0], n[0]);
    if (n.size() == 2) return TVgGraphicsMatrix::CreateScaling(n[0], n[1]);
    return I;
  }
  return I;
}

// A number written in decimal (SVG number grammar, already checked), 0 < value, times AFactor / 10^AShift, to
// the nearest whole number, halves to even. Worked on the decimal digits, so that "50.0" rounds as "50" does:
// in binary floating point 50.0 x 2.55 comes out at 127.49999999999999 instead of the half it is.
int64_t RoundDecimalHalfEven(std::string_view AText, int AFactor, int AShift) {
  std::string digits;  // the digits of the mantissa, the value being digits x 10^exponent
  int64_t exponent = 0;
  size_t i = 0;
  if (i < AText.size() && (AText[i] == '+' || AText[i] == '-')) ++i;
  for (; i < AText.size() && IsDigit(AText[i]); ++i) digits += AText[i];
  if (i < AText.size() && AText[i] == '.')
    for (++i; i < AText.size() && IsDigit(AText[i]); ++i) digits += AText[i], --exponent;
  if (i < AText.size() && (AText[i] == 'e' || AText[i] == 'E')) {
    ++i;
    const bool negative = i < AText.size() && AText[i] == '-';
    if (i < AText.size() && (AText[i] == '+' || AText[i] == '-')) ++i;
    int64_t e = 0;
    for (; i < AText.size() && IsDigit(AText[i]); ++i) e = std::min<int64_t>(e * 10 + (AText[i] - '0'), 1000000);
    exponent += negative ? -e : e;
  }
  exponent -= AShift;
  // digits x AFactor, as decimal digits.
  std::string product(digits.size(), '0');
  int carry = 0;
  for (size_t k = digits.size(); k-- > 0;) {
    const int d = (digits[k] - '0') * AFactor + carry;
    product[k] = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  for (; carry > 0; carry /= 10) product.insert(product.begin(), static_cast<char>('0' + carry % 10));
  // Whole part and the digits after the point; the caller keeps the value small enough for an int64_t.
  std::string whole = product, fraction;
  if (exponent >= 0) {
    whole.append(static_cast<size_t>(exponent), '0');
  } else if (static_cast<uint64_t>(-exponent) >= product.size()) {
    whole.clear();
    fraction = std::string(static_cast<size_t>(-exponent) - product.size(), '0') + product;
  } else {
    whole = product.substr(0, product.size() - static_cast<size_t>(-exponent));
    fraction = product.substr(whole.size());
  }
  int64_t q = 0;
  for (char c : whole) q = q * 10 + (c - '0');
  if (!fraction.empty()) {
    const bool half = fraction[0] == '5' && fraction.find_first_not_of('0', 1) == std::string::npos;
    if (fraction[0] > '5' || (fraction[0] == '5' && !half) || (half && q % 2 == 1)) ++q;
  }
  return q;
}

// A component of a colour function: -1 when it is not a whole decimal, hexadecimal or percentage number.
int ColorComponent(std::string_view AText) {
  // Blanks around a component are dropped: "rgb(255, 0, 0)" is how people write it, and reading the blank as a
  // digit that is not there would make every such colour invalid.
  std::string_view s = SvgTrim(AText);
  bool percent = false;
  if (EndsWith(s, "%")) {
    percent = true;
    s.remove_suffix(1);
  }
  if (s.empty()) s = "0";
  int64_t v = 0;
  bool decimal = true;
  for (char c : s) decimal = decimal && IsDigit(c);
  double number;
  if (decimal) {
    for (char c : s) v = std::min<int64_t>(v * 10 + (c - '0'), 1000000);
  } else if (SvgTryNumber(s, number)) {
    // A fraction, a sign or an exponent is still a number: it is rounded and held to the channel's range, as
    // browsers do ("rgb(300,0,-20)" is red, not a colour that cannot be read).
    if (number <= 0) return 0;
    if (number >= (percent ? 100 : 255)) return 255;
    return static_cast<int>(percent ? RoundDecimalHalfEven(s, 255, 2) : RoundDecimalHalfEven(s, 1, 0));
  } else {
    std::string_view h = s;
    if (StartsWith(h, "#")) h.remove_prefix(1);
    if (h.empty()) return -1;
    for (char c : h) {
      if (!IsHexDigit(c)) return -1;
      const int d = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      v = std::min<int64_t>(v * 16 + d, 1000000);
    }
  }
  if (percent) {
    // p x 2.55 rounded half to even, in whole numbers (2.55 has no exact binary form: 50 % would give 127).
    const int64_t scaled = std::min<int64_t>(v, 100) * 255;
    int64_t q = scaled / 100;
    const int64_t r = scaled % 100;
    if (r > 50 || (r == 50 && q % 2 == 1)) ++q;
    return static_cast<int>(q);
  }
  return static_cast<int>(std::min<int64_t>(v, 255));
}

}  // namespace

std::string_view SvgTrim(std::string_view AText) {
  while (!AText.empty() && SvgIsSpace(AText.front())) AText.remove_prefix(1);
  while (!AText.empty() && SvgIsSpace(AText.back())) AText.remove_suffix(1);
  return AText;
}

bool SvgTryNumber(std::string_view AText, double& AValue) {
  std::string_view s = SvgTrim(AText);
  if (s.empty()) return false;
  // Only the SVG number grammar: from_chars alone would also take "inf", "nan" and hexadecimal floats. One
  // sign at most ("+-1" is no number); from_chars takes no '+', so the digits are read after it.
  const bool plus = s[0] == '+';
  if (plus) s.remove_prefix(1);
  size_t i = !plus && !s.empty() && s[0] == '-' ? 1 : 0;
  bool digits = false;
  while (i < s.size() && IsDigit(s[i])) ++i, digits = true;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, digits = true;
  }
  if (!digits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool exponent = false;
    while (i < s.size() && IsDigit(s[i])) ++i, exponent = true;
    if (!exponent) return false;
  }
  if (i != s.size()) return false;
  double v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) return false;
  // Beyond the range of Single a number would become an infinity in the geometry.
  if (p != end || ec != std::errc() || !(std::fabs(v) <= std::numeric_limits<float>::max())) return false;
  AValue = v;
  return true;
}

float SvgNumber(std::string_view AText) {
  double v;
  return SvgTryNumber(AText, v) ? static_cast<float>(v) : 0.0f;
}

std::vector<std::string> SvgTokenizeNumbers(std::string_view AText, size_t* AStopped) {
  std::vector<std::string> tokens;
  std::string token;
  bool point = false, exponent = false;
  auto finish = [&] {
    if (!token.empty()) tokens.push_back(std::move(token));
    token.clear();
    point = exponent = false;
  };
  size_t i = 0;
  for (; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') {
      finish();
    } else if (c == '+' || c == '-') {
      // A sign belongs to the number only right after its exponent marker.
      if (!token.empty() && (token.back() == 'e' || token.back() == 'E')) {
        token += c;
      } else {
        finish();
        token += c;
      }
    } else if (IsDigit(c)) {
      token += c;
    } else if (c == '.') {
      if (point || exponent) finish();
      token += c;
      point = true;
    } else if (c == 'e' || c == 'E') {
      if (exponent) finish();
      token += c;
      exponent = true;
    } else {
      break;
    }
  }
  finish();
  if (AStopped) *AStopped = i;
  return tokens;
}

float SvgUnitFactor(TVgSVGUnit AUnit) {
  switch (AUnit) {
    case TVgSVGUnit::Pt:
      return 1.25f;
    case TVgSVGUnit::Pc:
      return 15.0f;
    case TVgSVGUnit::Mm:
      return 3.543307f;
    case TVgSVGUnit::Cm:
      return 35.43307f;
    case TVgSVGUnit::In:
      return 90.0f;
    default:
      return 1.0f;
  }
}

namespace {

// Cuts the unit off a length: the unit and the text of the number before it.
TVgSVGUnit SplitLengthUnit(std::string_view& AText) {
  static constexpr struct {
    const char* Suffix;
    TVgSVGUnit Unit;
  } kUnits[] = {{"px", TVgSVGUnit::Px}, {"pt", TVgSVGUnit::Pt}, {"pc", TVgSVGUnit::Pc}, {"mm", TVgSVGUnit::Mm},
                {"cm", TVgSVGUnit::Cm}, {"in", TVgSVGUnit::In}, {"em", TVgSVGUnit::Em}, {"ex", TVgSVGUnit::Ex}};
  AText = SvgTrim(AText);
  for (const auto& u : kUnits)
    if (EndsWith(AText, u.Suffix)) {
      AText.remove_suffix(2);
      return u.Unit;
    }
  if (EndsWith(AText, "%")) {
    AText.remove_suffix(1);
    return TVgSVGUnit::Percent;
  }
  return TVgSVGUnit::None;
}

}  // namespace

bool SvgTryLength(std::string_view AText, TVgSVGLength& ALength) {
  const TVgSVGUnit unit = SplitLengthUnit(AText);
  double v;
  if (!SvgTryNumber(AText, v)) return false;
  ALength.Value = static_cast<float>(v) * SvgUnitFactor(unit);
  ALength.Unit = unit;
  return true;
}

TVgSVGLength SvgParseLength(std::string_view AText) {
  TVgSVGLength result;
  result.Unit = SplitLengthUnit(AText);
  result.Value = SvgNumber(AText) * SvgUnitFactor(result.Unit);
  return result;
}

bool SvgIsColorFunction(std::string_view AValue) {
  return StartsFunctionName(SvgTrim(AValue), "rgb");
}

bool SvgIsNoPaintKeyword(std::string_view AValue) {
  const std::string_view v = SvgTrim(AValue);
  return (v.size() == 4 && StartsFunctionName(v, "none")) || (v.size() == 11 && StartsFunctionName(v, "transparent"));
}

TColor SvgColorFunction(std::string_view AText, bool* AZeroAlpha) {
  if (AZeroAlpha) *AZeroAlpha = false;
  std::string_view s = SvgTrim(AText);
  const bool rgba = StartsFunctionName(s, "rgba(");
  if (!(rgba || StartsFunctionName(s, "rgb(")) || !EndsWith(s, ")")) return -1;
  s = s.substr(rgba ? 5 : 4);
  s.remove_suffix(1);
  std::vector<std::string_view> parts;
  const size_t cuts = rgba ? 3 : 2;
  while (parts.size() < cuts) {
    const size_t comma = s.find(',');
    if (comma == std::string_view::npos) return -1;
    parts.push_back(s.substr(0, comma));
    s.remove_prefix(comma + 1);
  }
  parts.push_back(s);
  const int r = ColorComponent(parts[0]), g = ColorComponent(parts[1]), b = ColorComponent(parts[2]);
  if (r < 0 || g < 0 || b < 0) return -1;
  if (rgba && AZeroAlpha) {
    std::string_view a = SvgTrim(parts[3]);
    if (EndsWith(a, "%")) a.remove_suffix(1);
    // The alpha is read as a number, not matched as the text "0": "0.0" and "0%" are as transparent as "0".
    double alpha;
    *AZeroAlpha = SvgTryNumber(a, alpha) && alpha == 0;
  }
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

TVgSVGPaint SvgParsePaint(std::string_view AValue, bool AStroke) {
  TVgSVGPaint p;
  const std::string_view v = SvgTrim(AValue);
  // Keywords carry no case either: "None" paints nothing as "none" does.
  if (SvgIsNoPaintKeyword(v)) {
    p.Kind = TVgSVGPaint::pkNone;
  } else if (StartsWith(v, "#")) {
    try {
      p.Color = HTMLToColor(v);
      p.Kind = TVgSVGPaint::pkColor;
    } catch (const EVgConvertError&) {
      p.Kind = TVgSVGPaint::pkInvalid;
    }
  } else if (StartsFunctionName(v, "url('#")) {  // "URL(" names the same reference as "url("
    const size_t hash = v.find('#');
    const size_t end = v.find("')", hash);
    if (end != std::string_view::npos) {
      // The stroke's quoted form keeps the "#": strokes are painted in solid colours only.
      p.URL = std::string(AStroke ? v.substr(hash, end - hash) : v.substr(hash + 1, end - hash - 1));
      p.Kind = TVgSVGPaint::pkURL;
    }
  } else if (StartsFunctionName(v, "url(#")) {
    const size_t end = v.find(')');
    if (end != std::string_view::npos) {
      p.URL = std::string(v.substr(5, end - 5));
      p.Kind = TVgSVGPaint::pkURL;
    }
  } else if (SvgIsColorFunction(v)) {
    bool zeroAlpha = false;
    p.Color = SvgColorFunction(v, &zeroAlpha);
    // A function that cannot be read paints nothing, like alpha 0.
    p.Kind = zeroAlpha || p.Color == -1 ? TVgSVGPaint::pkNone : TVgSVGPaint::pkColor;
  } else if (!v.empty()) {
    p.Color = TextToColor(v);
    p.Kind = TVgSVGPaint::pkColor;
  }
  return p;
}

bool SvgIsPaint(std::string_view AValue) {
  const std::string_view v = SvgTrim(AValue);
  const TVgSVGPaint paint = SvgParsePaint(v);
  if (paint.Kind == TVgSVGPaint::pkInvalid) return false;
  if (paint.Kind != TVgSVGPaint::pkColor || v.empty() || v.front() == '#' || SvgIsColorFunction(v)) return true;
  // A name: the colour list gives 0 for a name it does not hold, so black is the one name that reads as 0.
  return paint.Color != 0 || SameTextAscii(v, "black") || SameTextAscii(v, "clBlack") ||
         SameTextAscii(v, "currentColor");
}

float SvgParseAngle(std::string_view AText) {
  std::string_view s = SvgTrim(AText);
  double factor = 1;
  if (EndsWith(s, "deg")) {
    s.remove_suffix(3);
  } else if (EndsWith(s, "grad")) {
    s.remove_suffix(4);
    factor = 0.9;  // 400 gradians a turn
  } else if (EndsWith(s, "rad")) {
    s.remove_suffix(3);
    factor = 180 / kValuesPi;
  }
  double v;
  return SvgTryNumber(s, v) ? static_cast<float>(v * factor) : 0.0f;
}

TVgGraphicsMatrix SvgParseTransform(std::string_view AText) {
  const std::string_view s = SvgTrim(AText);
  TVgGraphicsMatrix accumulated = TVgGraphicsMatrix::Identity();
  size_t pos = 0;
  auto skipSpace = [&] {
    while (pos < s.size() && SvgIsSpace(s[pos])) ++pos;
  };
  for (;;) {
    skipSpace();
    if (pos >= s.size()) break;
    const size_t open = s.find('(', pos);
    if (open == std::string_view::npos) break;
    const size_t close = s.find(')', open);
    if (close == std::string_view::npos) break;
    const std::string_view name = SvgTrim(s.substr(pos, open - pos));
    // Row vectors: the function written last acts on a point first, so each new one goes in front.
    accumulated = FunctionMatrix(name, s.substr(open + 1, close - open - 1)) * accumulated;
    pos = close + 1;
    skipSpace();
    if (pos < s.size() && s[pos] == ',') ++pos;
  }
  return accumulated;
}

std::string SvgFontFamily(std::string_view AValue, TFontStyles& AStyles) {
  std::string s(SvgTrim(AValue));
  if (EndsWith(s, "MT")) s.resize(s.size() - 2);
  if (EndsWith(s, "-")) s.resize(s.size() - 1);
  for (auto [word, style] : {std::pair{"Bold", fsBold}, std::pair{"Italic", fsItalic}})
    if (s.find(word) != std::string::npos) AStyles |= static_cast<TFontStyles>(style);
  // A PostScript name ("Arial-BoldItalic") names its family before the dash of its style words.
  const size_t styleDash = std::min(s.find("-Bold"), s.find("-Italic"));
  if (styleDash != std::string::npos && s.find(',') == std::string::npos) s.resize(styleDash);
  std::string_view family = s;
  if (const size_t comma = family.find(','); comma != std::string_view::npos) {
    family.remove_prefix(comma + 1);
    family = family.substr(0, family.find(','));
  }
  family = SvgTrim(family);
  if (family.size() >= 2 && (family.front() == '\'' || family.front() == '"') && family.back() == family.front())
    family = family.substr(1, family.size() - 2);
  return std::string(family);
}

void SvgForEachDeclaration(std::string_view AText,
                           const std::function<void(std::string_view, std::string_view)>& AOnDeclaration) {
  std::string_view s = SvgTrim(AText);
  while (!s.empty()) {
    const size_t semi = s.find(';');
    const std::string_view decl = s.substr(0, semi);
    s = semi == std::string_view::npos ? std::string_view() : s.substr(semi + 1);
    size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    if (SvgTrim(decl.substr(0, colon)) == "xlink") {
      colon = decl.find(':', colon + 1);
      if (colon == std::string_view::npos) continue;
    }
    AOnDeclaration(SvgTrim(decl.substr(0, colon)), SvgTrim(decl.substr(colon + 1)));
  }
}

}  // namespace tidewell
