#pragma once

// Conversions of the CSS texts kept in the property sets into numbers: lengths into whole pixels, font sizes
// into points, the box values of an element into a margin array, the size of a replaced element under
// min/max constraints, and the placement of background tiles.
//
// Every converted length is bounded to +-kMaxLengthPx: the layout adds margins, paddings and widths in 32-bit
// integers, and an absurd length in a page ("width:99999999px") must not make those sums overflow.

#include <algorithm>
#include <climits>
#include <string_view>

#include "htmlview/css/css_keywords.h"
#include "htmlview/css/css_value.h"

namespace tidewell::htmlview {

inline constexpr int kMaxLengthPx = 1000000;

// How far down a cell places its content: beyond this, further sections are placed at the end (a page of
// thousands of the tallest blocks would otherwise reach past int, which every position below is added to).
inline constexpr int kMaxLayoutExtent = INT_MAX / 4;

// a + b held at the ends of int: lengths that are each within bounds still add up beyond it when there are
// thousands of them (the widths of the cells of one row).
inline int SatAdd(int a, int b) {
  const long long s = static_cast<long long>(a) + b;
  return s > INT_MAX ? INT_MAX : s < INT_MIN ? INT_MIN : static_cast<int>(s);
}

// A position `by` further along from `at`, held at the layout's extent: lines, pictures and floats past it are
// placed at the end, so that what is drawn there can still add its own size without leaving int.
inline int ExtentAdd(int at, int by) {
  return std::min(SatAdd(at, by), std::max(at, kMaxLayoutExtent));
}

// How far a relatively placed box or picture moves along one axis: by its left (top) offset, else back by its
// right (bottom) one, else not at all (AutoValue: an offset not given).
inline int RelativeShift(int nearOffset, int farOffset) {
  if (nearOffset != AutoValue) return nearOffset;
  return farOffset != AutoValue ? -farOffset : 0;
}

// The HTML font sizes 1..7 in points of one document (index 0 unused), made from its default point size.
// Each document keeps its own, so a page with another default size leaves every other viewer alone.
struct ThtFontSizeTables {
  double FontSizeTable[8] = {0, 8, 10, 12, 14, 18, 24, 36};
  double PreFontSizeTable[8] = {0, 7, 8, 10, 12, 15, 20, 30};
  void SetDefaultPointSize(double p);
};

int ConvertLength(std::u16string_view s, bool relative, double base, double emSize, double exSize, int defaultValue,
                  int pixelsPerInch);
double ConvertFontSize(std::u16string_view s, const ThtFontSizeTables& tables, int pixelsPerInch, bool quirksMode,
                       double parent, double defaultValue);

// The width of a "medium" border, which the border shorthands give a side whose width they leave out, and so
// also what an inline element's side with a style but no width gets.
constexpr int kMediumBorderWidth = 4;

struct ThtMarginContext {
  int BaseWidth = 0;
  int BaseHeight = 0;
  int EmSize = 0;
  int ExSize = 0;
  int BorderWidth = 0;
  int AutoCount = 0;
  bool AutoParagraphSet[kMarginLast + 1] = {};
};

void InitMarginContext(int baseWidth, int baseHeight, int emSize, int exSize, int borderWidth, ThtMarginContext& ctx);
void ResolveMarginEntry(int index, const ThtVMarginArray& vm, ThtMarginContext& ctx, int pixelsPerInch,
                        ThtMarginArray& m);
void ResolveMarginArray(const ThtVMarginArray& vm, int baseWidth, int baseHeight, int emSize, int exSize,
                        int borderWidth, int& autoCount, ThtMarginArray& m, int pixelsPerInch);
void ResolveVerticalMargins(const ThtVMarginArray& vm, ThtMarginContext& ctx, ThtMarginArray& m, int pixelsPerInch);
void ResolveInlineMarginArray(const ThtVMarginArray& vm, int baseWidth, int emSize, int exSize, int borderWidth,
                              ThtMarginArray& m, int pixelsPerInch);
void ResolveCellPadding(const ThtVMarginArray& vm, int emSize, int exSize, int pixelsPerInch, ThtMarginArray& m);
int ResolveLengthVariant(const TPropValue& v, bool relative, double base, double emSize, double exSize,
                         int defaultValue, int pixelsPerInch);

void ClampWidthToMinMax(ThtMarginArray& m, int& low, int& high, bool skip);
void SubtractBoxEdges(ThtMarginArray& m);
void ApplyBoxWidthRules(ThtMarginArray& m, bool force);
// The size of a replaced element of natural size w x h under its min/max limits (a negative maximum is none),
// keeping its ratio where it has one: a natural size of 0 on either side has none.
void ConstrainReplacedSize(int w, int h, int minWidth, int maxWidth, int minHeight, int maxHeight, int& width,
                           int& height);

int BackgroundOffset(ThtBackgroundPosition posType, int value, int freeSpace);
// One axis: with repeat the start moves by whole tiles to at or before clipStart (less than one tile before)
// and the end is clipEnd; without, the end is pos (no tile) or pos + 1 when the tile overlaps the clip.
void TileStart(bool repeat, int clipStart, int clipEnd, int tileSize, int& pos, int& endPos);
struct TBackgroundTiling {
  int X = 0, XEnd = 0, Y = 0, YEnd = 0;
};
// clip: left, top, right, bottom.
TBackgroundTiling CalcBackgroundTiling(const PtPositionRec& p, const int clip[4], int x0, int y0, int imageW,
                                       int imageH, int areaW, int areaH);

}  // namespace tidewell::htmlview
