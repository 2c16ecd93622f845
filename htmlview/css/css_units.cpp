/*
 * Turns CSS values kept as text or integers into pixels and font sizes in points, then fits the
 * results to limits, box edges and background tiles. ConvertLength does the reading for the
 * Resolve functions, which fill a margin array entry by entry; ResolveMarginEntry holds the rules
 * of each entry and notes automatic values in a ThtMarginContext. Percentage sizes there have the
 * box edges taken off, so paddings and border widths must be in the array before the sizes are
 * resolved. The later functions work on the resolved numbers alone and know nothing of units.
 */
#include "htmlview/css/css_units.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "htmlview/css/css_text.h"

namespace tidewell::htmlview {

using namespace css;

namespace {

// An inch is 2.54 cm and 25.4 mm exactly: tenths of a millimetre per centimetre and per millimetre, and per inch.
constexpr int64_t kTenthMmPerCm = 100;
constexpr int64_t kTenthMmPerMm = 10;
constexpr int64_t kTenthMmPerInch = 254;

// The number at the start of s and the unit after it. An "e" before the end of the number cuts it there, so
// "1.5em" reads as 1.5 and "em" (an exponent never survives). False when no number starts s. number is the
// number's text.
bool SplitNumber(std::u16string_view s, double& n, std::u16string_view& unit, std::u16string_view* number = nullptr) {
  s = TrimView(s);
  size_t k = LeadingNumberLength(s);
  if (k == 0) return false;
  // For "1e3" this leaves the number 1 and the unit "e3", which neither converter knows, so both
  // return their default.
  if (const size_t e = s.find(u'e'); e != std::u16string_view::npos && e < k) k = e;
  if (k == 0 || !TryStrToFloat(s.substr(0, k), n)) return false;
  unit = TrimView(s.substr(k));
  if (number) *number = s.substr(0, k);
  return true;
}

// A length in centimetres or millimetres (tenthMm tenths of a millimetre per unit) in pixels, truncated toward
// zero. The decimal is taken as written, so that 2.54cm and 25.4mm are a whole inch (96 pixels at 96 per inch)
// and not a hair less, which truncation would turn into 95.
double MetricLengthPx(std::u16string_view number, double n, int64_t tenthMm, int pixelsPerInch) {
  int64_t mantissa = 0;
  int scale = 0;
  // The limits keep the product below within 64 bits: at most 10000 * 10^12 * 100 = 10^18. For
  // 2.54cm at 96 per inch it is 96 * 254 * 100 over 254 * 100, exactly 96. Longer decimals and
  // other resolutions take the floating-point path.
  if (pixelsPerInch > 0 && pixelsPerInch <= 10000 && ReadExactDecimal(number, mantissa, scale)) {
    int64_t den = kTenthMmPerInch;
    for (int k = 0; k < scale; ++k) den *= 10;
    return static_cast<double>(pixelsPerInch * mantissa * tenthMm / den);  // / truncates toward zero
  }
  return pixelsPerInch * n * static_cast<double>(tenthMm) / kTenthMmPerInch;
}

int ClampPx(double v) {
  // An infinite number times a base of zero is NaN, and casting that to int would be undefined, so
  // it is caught first. The clamp then makes the cast valid for infinities too, and truncation
  // goes toward zero: -7.9 gives -7.
  if (std::isnan(v)) return 0;
  return static_cast<int>(
      std::trunc(std::clamp(v, -static_cast<double>(kMaxLengthPx), static_cast<double>(kMaxLengthPx))));
}

// The entries whose percentages are of the containing block's height. Margins and paddings take theirs of its
// width on all four sides, so that a box keeps its proportions whatever the height it is given.
bool IsVerticalIndex(int i) {
  switch (i) {
    case BorderTopWidth:
    case BorderBottomWidth:
    case piMinHeight:
    case piMaxHeight:
    case piHeight:
    case piTop:
    case LineHeight:
      return true;
    default:
      return false;
  }
}

// Paddings and borders of both sides, the distance from the content box to the outer border edge.
// Margins lie outside it and are left out.
int HorzEdges(const ThtMarginArray& m) {
  return m[PaddingLeft] + m[PaddingRight] + m[BorderLeftWidth] + m[BorderRightWidth];
}
int VertEdges(const ThtMarginArray& m) {
  return m[PaddingTop] + m[PaddingBottom] + m[BorderTopWidth] + m[BorderBottomWidth];
}

int BorderKeywordWidth(const std::u16string& s, bool& found) {
  found = true;
  if (s == u"thin") return 2;
  if (s == u"medium") return kMediumBorderWidth;
  if (s == u"thick") return 6;
  found = false;
  return 0;
}

// Brings 64-bit results back to int by saturating, so that an overflow ends at the limit and does
// not wrap to the other sign.
int Bounded(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

}  // namespace

// Scales both tables so that FontSizeTable[3] is p itself; with p = 10, entry 4 is 10 * 14 / 12,
// about 11.67. Entry 0 is not written, and the readers use entries 1 to 7.
void ThtFontSizeTables::SetDefaultPointSize(double p) {
  static constexpr double kSizes[8] = {0, 8, 10, 12, 14, 18, 24, 36};
  static constexpr double kPreSizes[8] = {0, 7, 8, 10, 12, 15, 20, 30};
  for (int i = 1; i <= 7; ++i) {
    FontSizeTable[i] = p * kSizes[i] / 12;
    PreFontSizeTable[i] = p * kPreSizes[i] / 12;
  }
}

// relative matters only for a number without a unit: with a base of 20, "1.5" gives 30 when
// relative and 1 pixel when not. Units must be in lower case. Text that is no length returns
// defaultValue past the clamp, so callers can pass a marker such as AutoValue and recognise it in
// the result.
int ConvertLength(std::u16string_view s, bool relative, double base, double emSize, double exSize, int defaultValue,
                  int pixelsPerInch) {
  double n = 0;
  std::u16string_view unit, number;
  if (!SplitNumber(s, n, unit, &number)) return defaultValue;
  double v;
  if (unit.empty()) {
    v = relative ? base * n : n;
  } else if (unit == u"%") {
    v = base * n * 0.01;
  } else if (unit == u"in") {
    v = pixelsPerInch * n;
  } else if (unit == u"cm") {
    v = MetricLengthPx(number, n, kTenthMmPerCm, pixelsPerInch);
  } else if (unit == u"mm") {
    v = MetricLengthPx(number, n, kTenthMmPerMm, pixelsPerInch);
  } else if (unit == u"pt") {
    v = pixelsPerInch * n / 72;
  } else if (unit == u"px") {
    v = n;
  } else if (unit == u"pc") {
    v = pixelsPerInch * n / 6;
  } else if (unit == u"em") {
    v = emSize * n;
  } else if (unit == u"ex") {
    v = exSize * n;
  } else {
    return defaultValue;
  }
  return ClampPx(v);
}

double ConvertFontSize(std::u16string_view s, const ThtFontSizeTables& tables, int pixelsPerInch, bool quirksMode,
                       double parent, double defaultValue) {
  constexpr double kMaxPt = kMaxLengthPx;  // far beyond any font, small enough for pixel arithmetic
  // The limit applies to computed sizes; for NaN the caller's default is returned as it is.
  auto bound = [&](double v) { return std::isnan(v) ? defaultValue : std::clamp(v, -kMaxPt, kMaxPt); };
  double n = 0;
  std::u16string_view unit;
  if (SplitNumber(s, n, unit)) {
    // Keeps the pixel case from dividing by zero when no resolution is given. At 96 per inch, 16px
    // is 16 * 72 / 96 = 12 points.
    const double ppi = pixelsPerInch > 0 ? pixelsPerInch : 96;
    if (unit == u"in") return bound(n * 72);
    if (unit == u"cm") return bound(n * 72 * kTenthMmPerCm / kTenthMmPerInch);
    if (unit == u"mm") return bound(n * 72 * kTenthMmPerMm / kTenthMmPerInch);
    if (unit == u"pt") return bound(n);
    if (unit == u"px" || unit.empty()) return bound(n * 72 / ppi);
    if (unit == u"pc") return bound(n * 12);
    if (unit == u"em") return bound(n * parent);
    // Only the parent's size is known here, not its font, so an ex counts as half an em.
    if (unit == u"ex") return bound(n * parent * 0.5);
    if (unit == u"%") return bound(n * parent * 0.01);
    return defaultValue;
  }
  const double* t = tables.FontSizeTable;
  // Quirks mode moves the keywords up to x-large by one table entry: with a default of 12 points,
  // medium is 12 normally and 14 in quirks mode. xx-large uses entry 6 in both.
  const int q = quirksMode ? 1 : 0;
  const std::u16string_view k = TrimView(s);
  if (k == u"xx-small" || k == u"x-small") return t[1 + q];
  if (k == u"small") return t[2 + q];
  if (k == u"medium") return t[3 + q];
  if (k == u"large") return t[4 + q];
  if (k == u"x-large") return t[5 + q];
  if (k == u"xx-large") return t[6];
  if (k == u"smaller" || k == u"larger") {
    // Walk from the middle to the table entry nearest the parent size; on a tie the entry reached last.
    int i = 4;
    // With the default of 12 points, a parent of 17 steps from 14 to 18 and stays there, as 18 is
    // nearer. A parent beyond the table goes on until i is 1 or 7, where neither step applies and
    // the loop ends.
    for (;;) {
      int prev = i;
      if (parent < t[i] && i > 1) {
        --i;
        if (parent < t[i]) continue;
      } else if (parent > t[i] && i < 7) {
        ++i;
        if (parent > t[i]) continue;
      } else {
        break;
      }
      if (std::abs(parent - t[prev]) < std::abs(parent - t[i])) i = prev;
      break;
    }
    // The parent is scaled by the ratio of two neighbouring entries, not replaced by an entry: 17
    // points made smaller is 17 * 14 / 18, about 13.2. At either end the last pair is used again,
    // so sizes outside the table still change: 36 made larger is 36 * 36 / 24 = 54.
    int j;
    if (k == u"smaller") {
      j = i - 1;
      if (j == 0) {
        j = 1;
        i = 2;
      }
    } else {
      j = i + 1;
      if (j == 8) {
        j = 7;
        i = 6;
      }
    }
    return bound(parent * t[j] / t[i]);
  }
  return defaultValue;
}

void InitMarginContext(int baseWidth, int baseHeight, int emSize, int exSize, int borderWidth, ThtMarginContext& ctx) {
  // The resolver only adds to AutoCount and only sets flags, so what an earlier element left in
  // ctx has to be cleared here.
  ctx = ThtMarginContext{};
  ctx.BaseWidth = baseWidth;
  ctx.BaseHeight = baseHeight;
  ctx.EmSize = emSize;
  ctx.ExSize = exSize;
  ctx.BorderWidth = borderWidth;
}

// An integer entry is taken as pixels already, with UnsetInt for no value; text is converted
// against the containing block. Resolving an automatic side margin or width twice with the same
// ctx also counts it twice.
void ResolveMarginEntry(int i, const ThtVMarginArray& vm, ThtMarginContext& ctx, int ppi, ThtMarginArray& m) {
  const TPropValue& v = vm[i];
  const double base = IsVerticalIndex(i) ? ctx.BaseHeight : ctx.BaseWidth;
  auto conv = [&](const std::u16string& s, int def) {
    return ConvertLength(s, false, base, ctx.EmSize, ctx.ExSize, def, ppi);
  };
  const bool isStr = VarIsStr(v);
  const bool isInt = VarIsInt(v);
  const int iv = isInt ? Bounded(VarInt(v)) : 0;
  switch (i) {
    case BackgroundColor:
    case BorderTopColor:
    case BorderRightColor:
    case BorderBottomColor:
    case BorderLeftColor: {
      if (isStr) {
        TColor c;
        if (ParseColor(VarStr(v), false, c)) m[i] = static_cast<int>(c);
      } else if (isInt && VarInt(v) >= INT32_MIN && VarInt(v) <= int64_t{UINT32_MAX}) {
        // The colour's 32 bits, not a length bounded to int: a system colour (0xFF0000nn) is beyond it.
        m[i] = static_cast<int>(static_cast<uint32_t>(VarInt(v)));
      } else {
        m[i] = static_cast<int>(NoColor);
      }
      break;
    }
    case BoxSizing: {
      ThtBoxSizing b = ContentBox;
      if (isStr) {
        if (!KeywordToBoxSizing(VarStr(v), b)) b = ContentBox;
      } else if (isInt) {
        b = iv == BorderBox ? BorderBox : ContentBox;
      }
      m[i] = b;
      break;
    }
    case MarginTop:
    case MarginBottom:
      if (isStr) {
        m[i] = conv(VarStr(v), 0);
      } else if (isInt) {
        if (iv == UnsetInt) {
          m[i] = 0;
        } else if (iv == AutoParagraphValue) {
          // In m these 14 pixels look like a margin given in the style, so the flag records that
          // they came from the automatic value.
          m[i] = 14;
          ctx.AutoParagraphSet[i] = true;
        } else {
          m[i] = iv;
        }
      } else {
        m[i] = 0;
      }
      break;
    case MarginRight:
    case MarginLeft:
      if (isStr) {
        if (VarStr(v) == u"auto") {
          // The marker stays in m and the count goes up, leaving the caller to decide what an
          // automatic side margin is worth. Automatic top and bottom margins are not counted;
          // their text converts to 0.
          m[i] = AutoValue;
          ++ctx.AutoCount;
        } else {
          m[i] = conv(VarStr(v), 0);
        }
      } else {
        m[i] = isInt && iv != UnsetInt ? iv : 0;
      }
      break;
    case PaddingTop:
    case PaddingRight:
    case PaddingBottom:
    case PaddingLeft:
    case BorderSpacingHorz:
    case BorderSpacingVert:
      if (isStr)
        m[i] = conv(VarStr(v), 0);
      else
        m[i] = isInt && iv != UnsetInt ? iv : 0;
      break;
    case BorderTopWidth:
    case BorderRightWidth:
    case BorderBottomWidth:
    case BorderLeftWidth: {
      // The style of the same side lies 8 entries after its width, so the order of these
      // enumerators must not change. A style of none makes the width 0 whatever was given for it.
      const TPropValue& style = vm[i + 8];
      if (VarIsInt(style) && VarInt(style) == bssNone) {
        m[i] = 0;
      } else if (isStr) {
        bool found;
        const int w = BorderKeywordWidth(VarStr(v), found);
        m[i] = found ? w : conv(VarStr(v), ctx.BorderWidth);
      } else if (isInt) {
        m[i] = iv == UnsetInt ? ctx.BorderWidth : iv;
      }
      break;
    }
    case piMinHeight:
    case piMaxHeight:
      if (isStr) {
        m[i] = conv(VarStr(v), 0);
        // A percentage covers the box with its edges, while m holds the content height, so the
        // vertical edges come off. They are read from m and must be there by now.
        if (Contains(VarStr(v), u"%")) m[i] -= VertEdges(m);
      } else {
        m[i] = isInt && iv != UnsetInt ? iv : 0;
      }
      break;
    case piMinWidth:
    case piMaxWidth:
      if (isStr) {
        m[i] = conv(VarStr(v), AutoValue);
        if (Contains(VarStr(v), u"%")) m[i] -= HorzEdges(m);
      } else {
        m[i] = isInt && iv != UnsetInt ? iv : 0;
      }
      break;
    case piWidth:
      if (isStr) {
        if (VarStr(v) == u"auto") {
          m[i] = AutoValue;
        } else {
          m[i] = conv(VarStr(v), AutoValue);
          // With a containing width of 400, 10 pixels of padding and a 1 pixel border on each
          // side, "50%" gives 200 - 22 = 178. The marker is tested first, since subtracting from
          // it would make it unrecognisable.
          if (m[i] != AutoValue && Contains(VarStr(v), u"%")) m[i] -= HorzEdges(m);
        }
      } else {
        m[i] = isInt && iv != UnsetInt ? iv : AutoValue;
      }
      // Tested after all branches, so that "auto", a missing value and unreadable text count
      // alike. Together with the side margins, one pass over the array counts at most 3.
      if (m[i] == AutoValue) ++ctx.AutoCount;
      break;
    // Heights never enter AutoCount. An UnsetInt height becomes 0, and only a value that is
    // neither text nor integer, or text that is no length, becomes AutoValue.
    case piHeight:
      if (isStr) {
        m[i] = conv(VarStr(v), AutoValue);
        if (m[i] != AutoValue && Contains(VarStr(v), u"%")) m[i] -= VertEdges(m);
      } else if (isInt) {
        m[i] = iv == UnsetInt ? 0 : iv;
      } else {
        m[i] = AutoValue;
      }
      break;
    case piTop:
    case piRight:
    case piBottom:
    case piLeft:
      if (isStr)
        m[i] = conv(VarStr(v), AutoValue);
      else
        m[i] = isInt && iv != UnsetInt ? iv : AutoValue;
      break;
    default:  // background image, position, repeat, attachment; border styles
      if (isStr)
        m[i] = conv(VarStr(v), 0);
      else
        m[i] = isInt && iv != UnsetInt ? iv : 0;
      break;
  }
}

void ResolveMarginArray(const ThtVMarginArray& vm, int baseWidth, int baseHeight, int emSize, int exSize,
                        int borderWidth, int& autoCount, ThtMarginArray& m, int ppi) {
  ThtMarginContext ctx;
  InitMarginContext(baseWidth, baseHeight, emSize, exSize, borderWidth, ctx);
  // Top and bottom margins may set AutoParagraphSet, which would be lost with the local ctx.
  // ResolveVerticalMargins handles them with the caller's context, and until then m keeps its old
  // values for both.
  for (int i = kMarginFirst; i <= kMarginLast; ++i)
    if (i != MarginTop && i != MarginBottom) ResolveMarginEntry(i, vm, ctx, ppi, m);
  autoCount = ctx.AutoCount;
}

void ResolveVerticalMargins(const ThtVMarginArray& vm, ThtMarginContext& ctx, ThtMarginArray& m, int ppi) {
  // The heights come before the bottom border and padding, so a percentage height subtracts
  // whatever m holds for those two on entry.
  for (int i : {PaddingTop, BorderTopWidth, MarginTop, piHeight, piMinHeight, piMaxHeight, MarginBottom,
                BorderBottomWidth, PaddingBottom})
    ResolveMarginEntry(i, vm, ctx, ppi, m);
}

// Differs from the block rules in three ways: every percentage is of the width, a missing margin
// or size stays UnsetInt so that the caller can see it was not given, and no edges are subtracted.
// Entries without a case below, such as paddings and colours, keep what m held.
void ResolveInlineMarginArray(const ThtVMarginArray& vm, int baseWidth, int emSize, int exSize, int borderWidth,
                              ThtMarginArray& m, int ppi) {
  for (int i = kMarginFirst; i <= kMarginLast; ++i) {
    const TPropValue& v = vm[i];
    const bool isStr = VarIsStr(v);
    const bool isInt = VarIsInt(v);
    const int iv = isInt ? Bounded(VarInt(v)) : 0;
    auto conv = [&](int def) { return ConvertLength(VarStr(v), false, baseWidth, emSize, exSize, def, ppi); };
    switch (i) {
      case MarginTop:
      case MarginRight:
      case MarginBottom:
      case MarginLeft:
      case piMinHeight:
      case piMinWidth:
      case piMaxHeight:
      case piMaxWidth:
        m[i] = isStr ? conv(0) : (isInt ? iv : UnsetInt);
        break;
      case piWidth:
      case piHeight:
        m[i] = isStr ? conv(AutoValue) : (isInt ? iv : UnsetInt);
        break;
      case BorderTopWidth:
      case BorderRightWidth:
      case BorderBottomWidth:
      case BorderLeftWidth: {
        const TPropValue& style = vm[i + 8];
        if (VarIsInt(style) && VarInt(style) == bssNone) {
          m[i] = 0;
        } else if (isStr) {
          bool found;
          const int w = BorderKeywordWidth(VarStr(v), found);
          m[i] = found ? w : conv(borderWidth);
        } else if (isInt) {
          m[i] = iv == UnsetInt ? kMediumBorderWidth : iv;
        }
        break;
      }
      default:
        break;
    }
  }
}

void ResolveCellPadding(const ThtVMarginArray& vm, int emSize, int exSize, int ppi, ThtMarginArray& m) {
  // No cell width is passed in, so the base of -100 turns a percentage into its negative number:
  // "5%" gives -5 for the caller to resolve. A missing padding gives -1. The loop needs the four
  // padding enumerators to be consecutive.
  for (int i = PaddingTop; i <= PaddingLeft; ++i) {
    const TPropValue& v = vm[i];
    if (VarIsStr(v))
      m[i] = ConvertLength(VarStr(v), false, -100, emSize, exSize, 0, ppi);
    else if (VarIsInt(v) && VarInt(v) != UnsetInt)
      m[i] = Bounded(VarInt(v));
    else
      m[i] = -1;
  }
}

int ResolveLengthVariant(const TPropValue& v, bool relative, double base, double emSize, double exSize,
                         int defaultValue, int ppi) {
  if (VarIsStr(v)) return ConvertLength(VarStr(v), relative, base, emSize, exSize, defaultValue, ppi);
  if (VarIsInt(v) && VarInt(v) != UnsetInt) return Bounded(VarInt(v));
  return defaultValue;
}

void ClampWidthToMinMax(ThtMarginArray& m, int& low, int& high, bool skip) {
  if (skip) return;
  // A limit of 0 or less means none. The minimum is applied last and wins a conflict: a width of
  // 300 with maximum 200 and minimum 250 ends at 250, with high at most 200 and low at least 250.
  if (m[piMaxWidth] > 0) {
    m[piWidth] = std::min(m[piWidth], m[piMaxWidth]);
    high = std::min(high, m[piMaxWidth]);
  }
  if (m[piMinWidth] > 0) {
    m[piWidth] = std::max(m[piWidth], m[piMinWidth]);
    low = std::max(low, m[piMinWidth]);
  }
}

void SubtractBoxEdges(ThtMarginArray& m) {
  // Negative sizes are taken as markers and left alone. Each call subtracts again, so a box must
  // pass through here only once.
  if (m[piWidth] >= 0) m[piWidth] -= HorzEdges(m);
  if (m[piHeight] >= 0) m[piHeight] -= VertEdges(m);
}

void ApplyBoxWidthRules(ThtMarginArray& m, bool force) {
  if (force) {
    // Returning here skips the limits and keeps a border-box from losing its edges a second time
    // below.
    SubtractBoxEdges(m);
    return;
  }
  if (m[piWidth] > 0) {
    if (m[piMaxWidth] > 0) m[piWidth] = std::min(m[piWidth], m[piMaxWidth]);
    if (m[piMinWidth] > 0) m[piWidth] = std::max(m[piWidth], m[piMinWidth]);
  }
  // The limits come first, so for a border-box they bound the width with its edges: 300 with a
  // maximum of 200 and edges of 22 leaves a content width of 178.
  if (m[BoxSizing] == BorderBox) SubtractBoxEdges(m);
}

void ConstrainReplacedSize(int w, int h, int minWidth, int maxWidth, int minHeight, int maxHeight, int& width,
                           int& height) {
  auto normalise = [](int& lo, int& hi) {
    // A negative maximum means no limit, and a minimum above the maximum raises the maximum.
    // Afterwards lo <= hi holds, which std::clamp requires.
    if (lo < 0) lo = 0;
    if (hi < 0) hi = INT_MAX;
    if (hi < lo) hi = lo;
  };
  normalise(minWidth, maxWidth);
  normalise(minHeight, maxHeight);
  if (w <= 0 || h <= 0) {
    // A picture without a natural width or height has no ratio to keep: each side keeps to its own limits.
    width = std::clamp(std::max(w, 0), minWidth, maxWidth);
    height = std::clamp(std::max(h, 0), minHeight, maxHeight);
    return;
  }
  // The inner clamp keeps the cast to 64 bits defined before Bounded brings the result down to
  // int.
  auto rnd = [](double v) { return Bounded(static_cast<int64_t>(std::nearbyint(std::clamp(v, -1e18, 1e18)))); };
  const int64_t W = w, H = h;
  if (w > maxWidth) {
    // Too wide and too low at once: shrinking would make it lower still, so the ratio is given up
    // and each side takes its limit.
    if (h < minHeight) {
      width = maxWidth;
      height = minHeight;
      return;
    }
    const double rw = static_cast<double>(maxWidth) / w;
    // When both sides are too large, the smaller factor decides. 400 by 300 within 200 by 100 has
    // factors 0.5 and 0.33, so the height becomes 100 and the width 400 * 100 / 300, rounded to
    // 133.
    if (h > maxHeight && static_cast<double>(maxHeight) / h < rw) {
      height = maxHeight;
      width = std::max(minWidth, rnd(static_cast<double>(W) * maxHeight / h));
    } else {
      width = maxWidth;
      height = std::max(minHeight, rnd(h * rw));
    }
  } else if (w < minWidth) {
    if (h > maxHeight) {
      width = minWidth;
      height = maxHeight;
      return;
    }
    const double rw = static_cast<double>(minWidth) / w;
    // When both sides are too small, the larger factor decides. 50 by 20 with minimums 100 and 60
    // grows by 3 to 150 by 60, unless the maximum width cuts it.
    if (h < minHeight && static_cast<double>(minHeight) / h >= rw) {
      height = minHeight;
      width = std::min(maxWidth, rnd(static_cast<double>(W) * minHeight / h));
    } else {
      width = minWidth;
      height = std::min(maxHeight, rnd(h * rw));
    }
  } else if (h > maxHeight) {
    height = maxHeight;
    // The product is formed in 64 bits and the division truncates: 100 by 300 with a maximum
    // height of 200 gets the width 20000 / 300 = 66.
    width = std::max(minWidth, Bounded(W * maxHeight / H));
  } else if (h >= minHeight) {
    width = w;
    height = h;
  } else {
    height = minHeight;
    width = std::min(maxWidth, Bounded(W * minHeight / H));
  }
}

int BackgroundOffset(ThtBackgroundPosition posType, int value, int freeSpace) {
  switch (posType) {
    case bpTop:
    case bpLeft:
      return 0;
    case bpCenter:
      return freeSpace / 2;
    case bpBottom:
    case bpRight:
      return freeSpace;
    case bpPercent:
      // A percentage is of the space the image leaves free: an area of 200 with an image of 50 at
      // 25% gives 150 * 25 / 100 = 37. For an image larger than its area the space is negative,
      // and so is the offset.
      return Bounded(static_cast<int64_t>(freeSpace) * value / 100);
    case bpDim:
      return value;
  }
  return 0;
}

void TileStart(bool repeat, int clipStart, int clipEnd, int tileSize, int& pos, int& endPos) {
  if (repeat) {
    if (tileSize > 0) {
      // Whole tiles so that clipStart - tileSize < pos <= clipStart.
      const int64_t d = static_cast<int64_t>(clipStart) - pos;
      // The division rounds down for negative distances too. From pos 30 with clipStart 0 and
      // tiles of 20, d is -30 and k is -2, so the first tile starts at -10 and covers the clip's
      // edge.
      int64_t k = d >= 0 ? d / tileSize : -((-d + tileSize - 1) / tileSize);
      pos = Bounded(pos + k * tileSize);
    }
    endPos = clipEnd;
  } else {
    // Without repetition the range from pos to endPos holds one start position if the image
    // touches the clip, and is empty otherwise.
    endPos = pos;
    if (static_cast<int64_t>(pos) + tileSize > clipStart && pos < clipEnd) endPos = pos + 1;
  }
}

TBackgroundTiling CalcBackgroundTiling(const PtPositionRec& p, const int clip[4], int x0, int y0, int imageW,
                                       int imageH, int areaW, int areaH) {
  TBackgroundTiling t;
  // The offset of a huge percentage is held at the integer range; taking the scroll off must not pass it.
  t.X = Bounded(static_cast<int64_t>(BackgroundOffset(p[0].PosType, p[0].Value, areaW - imageW)) - x0);
  t.Y = Bounded(static_cast<int64_t>(BackgroundOffset(p[1].PosType, p[1].Value, areaH - imageH)) - y0);
  // clip holds left, top, right and bottom, so each axis takes its start and end two entries
  // apart.
  TileStart(p[0].RepeatD, clip[0], clip[2], imageW, t.X, t.XEnd);
  TileStart(p[1].RepeatD, clip[1], clip[3], imageH, t.Y, t.YEnd);
  return t;
}

}  // namespace tidewell::htmlview
