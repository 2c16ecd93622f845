#include "htmlview/printing/media_match.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "htmlview/css/css_text.h"

namespace tidewell::htmlview {

using namespace css;

namespace {

template <typename T>
bool CompareMediaValue(ThtMediaOperator oper, T value, T n) {
  switch (oper) {
    case moEq:
      return value == n;
    case moLe:
      return value <= n;
    case moGe:
      return value >= n;
    case moLt:
      return value < n;
    case moGt:
      return value > n;
    default:
      return false;
  }
}

// A length of a media query in pixels: a number and a unit, in any case ("300.5px", "20EM"), or zero alone.
// False for anything else: a number without a unit, a percentage (no length here), a point without a digit
// after it ("100."), an unknown unit. The value keeps its fraction: 300.5px is wider than a 300-pixel window.
bool ReadMediaLength(const TMediaEnvironment& env, std::u16string_view text, double& px) {
  const std::u16string v = Lower(Trim(text));
  const size_t k = LeadingNumberLength(v);
  if (k == 0) return false;
  const std::u16string_view number = std::u16string_view(v).substr(0, k);
  if (const size_t point = number.find(u'.');
      point != std::u16string_view::npos &&
      (point + 1 >= k || !(number[point + 1] >= u'0' && number[point + 1] <= u'9')))
    return false;
  double n = 0;
  if (!TryStrToFloat(number, n) || !std::isfinite(n)) return false;
  const std::u16string_view unit = std::u16string_view(v).substr(k);
  const double em = std::abs(env.FontSize), ppi = env.PixelsPerInch;
  if (unit.empty()) {
    if (n != 0) return false;
    px = 0;
  } else if (unit == u"px") {
    px = n;
  } else if (unit == u"em" || unit == u"rem") {
    px = n * em;
  } else if (unit == u"ex") {
    px = n * (std::abs(env.FontSize) / 2);
  } else if (unit == u"in") {
    px = n * ppi;
  } else if (unit == u"cm") {
    px = n * ppi / 2.54;
  } else if (unit == u"mm") {
    px = n * ppi / 25.4;
  } else if (unit == u"pt") {
    px = n * ppi / 72;
  } else if (unit == u"pc") {
    px = n * ppi / 6;
  } else {
    return false;
  }
  return true;
}

bool MatchLength(const TMediaEnvironment& env, const ThtMediaExpression& e, int value) {
  if (e.Oper == moIs) return value > 0;
  double n = 0;
  if (!ReadMediaLength(env, e.Expression, n)) return false;
  return CompareMediaValue<double>(e.Oper, value, n);
}

bool MatchInteger(const ThtMediaExpression& e, int value, int64_t maximum) {
  if (e.Oper == moIs) return value > 0;
  int64_t n = 0;
  if (!TryStrToInt(Trim(e.Expression), n) || n < 0 || n > maximum) return false;
  return CompareMediaValue<int64_t>(e.Oper, value, n);
}

// Bits per colour component: 8 on a true-colour screen, whether or not its pixels carry an alpha byte.
int ColorBits(const TMediaEnvironment& env) {
  return env.ColorDepth >= 3 ? std::min(env.ColorDepth, 24) / 3 : 0;
}

bool MatchExpression(const TMediaEnvironment& env, const ThtMediaExpression& e) {
  switch (e.Feature) {
    case mfWidth:
      return MatchLength(env, e, env.Width);
    case mfHeight:
      return MatchLength(env, e, env.Height);
    case mfDeviceWidth:
      return MatchLength(env, e, env.ScreenWidth);
    case mfDeviceHeight:
      return MatchLength(env, e, env.ScreenHeight);
    case mfOrientation: {
      const std::u16string v = Lower(Trim(e.Expression));
      if (v == u"landscape") return env.Width > env.Height;
      if (v == u"portrait") return env.Width <= env.Height;
      return false;
    }
    case mfColor:
      return MatchInteger(e, env.ColorDepth > 1 ? ColorBits(env) : 0, INT_MAX);
    // A colour screen is not monochrome: its value is 0 (a one-bit screen would have 1).
    case mfMonochrome:
      return MatchInteger(e, env.ColorDepth == 1 ? 1 : 0, INT_MAX);
    case mfColorIndex:
      return MatchInteger(e, 0, INT_MAX);
    case mfGrid:
      return MatchInteger(e, 0, 1);
    default:
      return false;
  }
}

}  // namespace

bool MatchMediaQuery(const TMediaEnvironment& env, const ThtMediaQuery& query) {
  // "not" negates the whole query, the medium and its conditions together.
  bool matches = query.MediaType == mtAll || query.MediaType == mtScreen;
  for (const auto& e : query.Expressions)
    if (matches && !MatchExpression(env, e)) matches = false;
  return matches != query.Negated;
}

}  // namespace tidewell::htmlview
