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
    case moNe:
      return value != n;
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

// A number and its unit in pixels ("300.5" and "px", "20" and "EM" lowered); false for an unknown unit.
bool MediaUnitToPx(const TMediaEnvironment& env, double n, std::u16string_view unit, double& px) {
  const double em = std::abs(env.FontSize), ppi = env.PixelsPerInch;
  if (unit == u"px") {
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

// The number at the start of v, its length in k; false when there is none, or its point has no digit after it
// ("100.").
bool ReadMediaNumber(std::u16string_view v, size_t& k, double& n) {
  k = LeadingNumberLength(v);
  if (k == 0) return false;
  const std::u16string_view number = v.substr(0, k);
  if (const size_t point = number.find(u'.');
      point != std::u16string_view::npos &&
      (point + 1 >= k || !(number[point + 1] >= u'0' && number[point + 1] <= u'9')))
    return false;
  return TryStrToFloat(number, n) && std::isfinite(n);
}

// calc() of a media length: sums and products of lengths and numbers, in brackets or nested calc(). A value is
// a length or a plain number; lengths add to lengths, a product has a number on one side at least and a quotient
// a number other than zero below. "+" and "-" need white space on both sides ("1px -2px" is no sum).
class TMediaCalc {
 public:
  TMediaCalc(const TMediaEnvironment& env, std::u16string_view text) : env_(env), s_(text) {}

  // The whole text is one calc() of a length, or of zero (as zero stands alone for a length).
  bool Length(double& px) {
    bool length = false;
    if (!Function(px, length, 0)) return false;
    SkipWs();
    return i_ == s_.size() && (length || px == 0) && std::isfinite(px);
  }

 private:
  static constexpr int kMaxDepth = 32;

  bool Function(double& v, bool& length, int depth) {
    if (s_.substr(i_, 5) != u"calc(") return false;
    i_ += 5;
    return Bracketed(v, length, depth);
  }
  // After the "(": a sum and its ")".
  bool Bracketed(double& v, bool& length, int depth) {
    if (depth >= kMaxDepth || !Sum(v, length, depth + 1)) return false;
    SkipWs();
    if (Ch() != u')') return false;
    ++i_;
    return true;
  }
  bool Sum(double& v, bool& length, int depth) {
    SkipWs();
    if (!Product(v, length, depth)) return false;
    for (;;) {
      const size_t save = i_;
      const bool spaceBefore = SkipWs();
      const char16_t op = Ch();
      if ((op != u'+' && op != u'-') || !spaceBefore || i_ + 1 >= s_.size() || !IsWs(s_[i_ + 1])) {
        i_ = save;
        return true;
      }
      ++i_;
      SkipWs();
      double w = 0;
      bool wLength = false;
      if (!Product(w, wLength, depth) || wLength != length) return false;
      v = op == u'+' ? v + w : v - w;
    }
  }
  bool Product(double& v, bool& length, int depth) {
    if (!Value(v, length, depth)) return false;
    for (;;) {
      const size_t save = i_;
      SkipWs();
      const char16_t op = Ch();
      if (op != u'*' && op != u'/') {
        i_ = save;
        return true;
      }
      ++i_;
      SkipWs();
      double w = 0;
      bool wLength = false;
      if (!Value(w, wLength, depth)) return false;
      if (op == u'*') {
        if (length && wLength) return false;
        v *= w;
        length = length || wLength;
      } else {
        if (wLength || w == 0) return false;
        v /= w;
      }
    }
  }
  bool Value(double& v, bool& length, int depth) {
    if (Ch() == u'(') {
      ++i_;
      return Bracketed(v, length, depth);
    }
    if (Ch() == u'c') return Function(v, length, depth);
    size_t k = 0;
    if (!ReadMediaNumber(s_.substr(i_), k, v)) return false;
    i_ += k;
    const size_t unitStart = i_;
    while (i_ < s_.size() && s_[i_] >= u'a' && s_[i_] <= u'z') ++i_;
    length = i_ > unitStart;
    return !length || MediaUnitToPx(env_, v, s_.substr(unitStart, i_ - unitStart), v);
  }
  static bool IsWs(char16_t c) { return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r'; }
  bool SkipWs() {
    const size_t start = i_;
    while (i_ < s_.size() && IsWs(s_[i_])) ++i_;
    return i_ > start;
  }
  char16_t Ch() const { return i_ < s_.size() ? s_[i_] : 0; }

  const TMediaEnvironment& env_;
  std::u16string_view s_;
  size_t i_ = 0;
};

// A length of a media query in pixels: a number and a unit, in any case ("300.5px", "20EM"), zero alone, or a
// calc() of lengths. False for anything else: a number without a unit, a percentage (no length here), a point
// without a digit after it ("100."), an unknown unit. The value keeps its fraction: 300.5px is wider than a
// 300-pixel window.
bool ReadMediaLength(const TMediaEnvironment& env, std::u16string_view text, double& px) {
  const std::u16string v = Lower(Trim(text));
  if (v.starts_with(u"calc(")) return TMediaCalc(env, v).Length(px);
  size_t k = 0;
  double n = 0;
  if (!ReadMediaNumber(v, k, n)) return false;
  const std::u16string_view unit = std::u16string_view(v).substr(k);
  if (unit.empty()) {
    if (n != 0) return false;
    px = 0;
    return true;
  }
  return MediaUnitToPx(env, n, unit, px);
}

// Whether an expression holds. `unknown` is set when it holds neither way: its feature is one this matcher cannot
// tell ("(hologram)", "(resolution: 1dppx)") or its value cannot be read ("(max-width: 50%)", "(grid: 2)").
// A feature named without a value holds when its value is not zero; negated ("not (width)") when it is.
bool MatchLength(const TMediaEnvironment& env, const ThtMediaExpression& e, int value, bool& unknown) {
  if (e.Oper == moIs) return value > 0;
  if (e.Oper == moIsNot) return value <= 0;
  double n = 0;
  if (!ReadMediaLength(env, e.Expression, n)) {
    unknown = true;
    return false;
  }
  return CompareMediaValue<double>(e.Oper, value, n);
}

bool MatchInteger(const ThtMediaExpression& e, int value, int64_t maximum, bool& unknown) {
  if (e.Oper == moIs) return value > 0;
  if (e.Oper == moIsNot) return value <= 0;
  int64_t n = 0;
  if (!TryStrToInt(Trim(e.Expression), n) || n < 0 || n > maximum) {
    unknown = true;
    return false;
  }
  return CompareMediaValue<int64_t>(e.Oper, value, n);
}

// Bits per colour component: 8 on a true-colour screen, whether or not its pixels carry an alpha byte.
int ColorBits(const TMediaEnvironment& env) {
  return env.ColorDepth >= 3 ? std::min(env.ColorDepth, 24) / 3 : 0;
}

bool MatchExpression(const TMediaEnvironment& env, const ThtMediaExpression& e, bool& unknown) {
  if (e.Oper == moUnknown) {
    unknown = true;
    return false;
  }
  switch (e.Feature) {
    case mfWidth:
      return MatchLength(env, e, env.Width, unknown);
    case mfHeight:
      return MatchLength(env, e, env.Height, unknown);
    case mfDeviceWidth:
      return MatchLength(env, e, env.ScreenWidth, unknown);
    case mfDeviceHeight:
      return MatchLength(env, e, env.ScreenHeight, unknown);
    case mfOrientation: {
      // Every window is either landscape or portrait, so the feature named alone always holds.
      if (e.Oper == moIs || e.Oper == moIsNot) return e.Oper == moIs;
      const std::u16string v = Lower(Trim(e.Expression));
      if ((e.Oper != moEq && e.Oper != moNe) || (v != u"landscape" && v != u"portrait")) {
        unknown = true;
        return false;
      }
      const bool landscape = v == u"landscape";
      return (landscape == (env.Width > env.Height)) == (e.Oper == moEq);
    }
    case mfColor:
      return MatchInteger(e, env.ColorDepth > 1 ? ColorBits(env) : 0, INT_MAX, unknown);
    // A colour screen is not monochrome: its value is 0 (a one-bit screen would have 1).
    case mfMonochrome:
      return MatchInteger(e, env.ColorDepth == 1 ? 1 : 0, INT_MAX, unknown);
    case mfColorIndex:
      return MatchInteger(e, 0, INT_MAX, unknown);
    case mfGrid:
      return MatchInteger(e, 0, 1, unknown);
    default:  // aspect ratios, resolution, scan and features this matcher does not know
      unknown = true;
      return false;
  }
}

}  // namespace

bool MatchMediaQuery(const TMediaEnvironment& env, const ThtMediaQuery& query) {
  // "not" negates the whole query, the medium and its conditions together. A condition that holds neither way
  // leaves the query undecided unless the medium or another condition fails it, and an undecided query matches
  // nothing, negated or not: "not all and (hologram)" would otherwise hold everywhere, while "not print and
  // (hologram)" holds.
  bool matches = query.MediaType == mtAll || query.MediaType == mtScreen;
  bool undecided = false;
  for (const auto& e : query.Expressions) {
    bool unknown = false;
    if (MatchExpression(env, e, unknown)) continue;
    if (unknown)
      undecided = true;
    else
      matches = false;
  }
  if (!matches) return query.Negated;
  return !undecided && !query.Negated;
}

}  // namespace tidewell::htmlview
