#include "htmlview/printing/media_match.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "htmlview/css/css_text.h"
#include "htmlview/css/css_units.h"

namespace tidewell::htmlview {

using namespace css;

namespace {

bool CompareMediaValue(ThtMediaOperator oper, int64_t value, int64_t n) {
  switch (oper) {
    case moEq:
      return value == n;
    case moLe:
      return value <= n;
    case moGe:
      return value >= n;
    default:
      return false;
  }
}

bool MatchLength(const TMediaEnvironment& env, const ThtMediaExpression& e, int value, int base) {
  if (e.Oper == moIs) return value > 0;
  // Units are written in any case ("400PX"); a number without one is no length, unless it is zero.
  const std::u16string v = Lower(Trim(e.Expression));
  if (!v.empty() && ((v.back() >= u'0' && v.back() <= u'9') || v.back() == u'.') &&
      v.find_first_not_of(u"+-0.") != std::u16string::npos)
    return false;
  const int em = std::abs(env.FontSize);
  const int n = ConvertLength(v, false, base, em, em / 2, -1, env.PixelsPerInch);
  if (n < 0) return false;
  return CompareMediaValue(e.Oper, value, n);
}

bool MatchInteger(const ThtMediaExpression& e, int value, int64_t maximum) {
  if (e.Oper == moIs) return value > 0;
  int64_t n = 0;
  if (!TryStrToInt(Trim(e.Expression), n) || n < 0 || n > maximum) return false;
  return CompareMediaValue(e.Oper, value, n);
}

// Bits per colour component: 8 on a true-colour screen, whether or not its pixels carry an alpha byte.
int ColorBits(const TMediaEnvironment& env) {
  return env.ColorDepth >= 3 ? std::min(env.ColorDepth, 24) / 3 : 0;
}

bool MatchExpression(const TMediaEnvironment& env, const ThtMediaExpression& e) {
  switch (e.Feature) {
    case mfWidth:
      return MatchLength(env, e, env.Width, env.Width);
    case mfHeight:
      return MatchLength(env, e, env.Height, env.Height);
    case mfDeviceWidth:
      return MatchLength(env, e, env.ScreenWidth, env.ScreenWidth);
    case mfDeviceHeight:
      return MatchLength(env, e, env.ScreenHeight, env.ScreenHeight);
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
