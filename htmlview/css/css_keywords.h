#pragma once

// The vocabulary the CSS code shares with the layout: the style enumerations with their CSS keywords, media
// types and features with the records of parsed media queries, the length-unit table used for letter spacing,
// and the colour parser (names, hexadecimal, rgb(), rgba(), hsl(), hsla()). Pure computation over text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/css_color_names.h"

namespace tidewell::htmlview {

// Colours are 0x00BBGGRR, system colours 0xFF0000nn (nn = system colour index), or NoColor.
// Local alias until the shared colour type of the platform layer is merged; the values are the same.
using TColor = uint32_t;
inline constexpr TColor NoColor = 0x1FFFFFFF;
inline constexpr TColor clNone = NoColor;

// A system colour as a property value holds it: the 32 bits 0xFF0000nn read unsigned, or read signed (then
// negative). The unset and auto markers, also negative, are none.
inline constexpr bool IsSystemColorValue(int64_t v) {
  return v >= INT32_MIN && v <= int64_t{UINT32_MAX} && (static_cast<uint32_t>(v) & 0xFFFFFF00u) == 0xFF000000u;
}

// Or-ed into parsed hexadecimal and link colours on screens of 8 bits per pixel or fewer; 0 otherwise. Owned
// by the graphics globals (screen colour depth), which set it at start; 0 until then.
uint32_t PaletteRelativeFlag();
void SetPaletteRelativeFlag(uint32_t value);

enum ThtAlignmentStyle { aNone, aTop, aMiddle, aBaseline, aBottom, aLeft, aRight, aJustify, aSub, aSuper };
enum ThtBoxSizing { ContentBox, BorderBox };
enum ThtBackgroundPosition { bpTop, bpCenter, bpBottom, bpLeft, bpRight, bpPercent, bpDim };
enum ThtBoxPositionStyle { posStatic, posRelative, posAbsolute, posFixed };
enum ThtBorderStyle { bssNone, bssSolid, bssInset, bssOutset, bssGroove, bssRidge, bssDashed, bssDotted, bssDouble };
enum ThtBulletStyle {
  lbBlank,
  lbCircle,
  lbDecimal,
  lbDisc,
  lbLowerAlpha,
  lbLowerRoman,
  lbNone,
  lbSquare,
  lbUpperAlpha,
  lbUpperRoman
};
enum ThtClearStyle { clrNone, clrLeft, clrRight, clrBoth };
enum ThtDisplayStyle {
  pdUnassigned,
  pdInline,
  pdBlock,
  pdInlineBlock,
  pdListItem,
  pdRunIn,
  pdCompact,
  pdTable,
  pdInlineTable,
  pdTableRowGroup,
  pdTableHeaderGroup,
  pdTableFooterGroup,
  pdTableRow,
  pdTableColumnGroup,
  pdTableColumn,
  pdTableCell,
  pdTableCaption,
  pdNone
};
enum ThtTextTransformStyle { txNone, txUpper, txLower, txCaps };
enum ThtVisibilityStyle { viInherit, viHidden, viVisible };
enum ThtWhiteSpaceStyle { wsNormal, wsNoWrap, wsPre, wsPreWrap, wsPreLine };
enum ThtRectEdge { reLeft, reTop, reRight, reBottom };
using ThtRectIntegers = int[4];

enum ThtMediaType { mtAll, mtBraille, mtEmbossed, mtHandheld, mtPrint, mtProjection, mtScreen, mtSpeech, mtTty, mtTv };
// moLt and moGt come from ranges ("width < 600px"); moNe and moIsNot from a condition negated inside a query
// ("not (width = 600px)" within "or" or brackets), which a query's own Negated cannot express.
enum ThtMediaOperator { moUnknown, moIs, moEq, moLe, moGe, moLt, moGt, moNe, moIsNot };
enum ThtMediaFeature {
  mfUnknown,
  mfWidth,
  mfHeight,
  mfOrientation,
  mfAspectRatio,
  mfDeviceWidth,
  mfDeviceHeight,
  mfDeviceAspectRatio,
  mfColor,
  mfColorIndex,
  mfMonochrome,
  mfResolution,
  mfScan,
  mfGrid
};

struct PositionRec {
  ThtBackgroundPosition PosType = bpTop;
  int Value = 0;
  bool RepeatD = false;
  bool Fixed = false;
};
using PtPositionRec = PositionRec[2];

struct ThtMediaExpression {
  ThtMediaOperator Oper = moUnknown;
  ThtMediaFeature Feature = mfUnknown;
  std::u16string Expression;  // the value text; empty for moIs and moIsNot
};
using ThtMediaExpressions = std::vector<ThtMediaExpression>;

struct ThtMediaQuery {
  ThtMediaType MediaType = mtAll;
  bool Negated = false;
  ThtMediaExpressions Expressions;
};
using ThtMediaQueries = std::vector<ThtMediaQuery>;

struct ThtLengthUnitInfo {
  const char16_t* Name;
  double Factor;
  int Index;  // 1: the value is first multiplied by the resolution in pixels per inch
  bool IsAbsolute;
};
inline constexpr int kLengthUnitCount = 10;
extern const ThtLengthUnitInfo kLengthUnits[kLengthUnitCount];

// Exact keyword look-ups; on failure the output keeps its value.
bool KeywordToAlignment(std::u16string_view s, ThtAlignmentStyle& v);
bool KeywordToBoxSizing(std::u16string_view s, ThtBoxSizing& v);
bool KeywordToWhiteSpace(std::u16string_view s, ThtWhiteSpaceStyle& v);
bool KeywordToBorderStyle(std::u16string_view s, ThtBorderStyle& v);
bool KeywordToBullet(std::u16string_view s, ThtBulletStyle& v);
bool KeywordToDisplay(std::u16string_view s, ThtDisplayStyle& v);
bool KeywordToClear(std::u16string_view s, ThtClearStyle& v);
bool KeywordToMediaType(std::u16string_view s, ThtMediaType& v);
// "min-x" gives moGe, "max-x" moLe, anything else moEq with the whole name (so "device-width" compares for
// equality); Feature becomes mfUnknown and false on an unknown name.
bool KeywordToMediaFeature(std::u16string_view name, ThtMediaFeature& feature, ThtMediaOperator& oper);

double ConvertLengthByTable(std::u16string_view s, bool relative, double pixelsPerInch, double base, double emSize,
                            double defaultValue);

bool ParseColor(std::u16string_view s, bool needPound, TColor& color);
bool ParseColorAlpha(std::u16string_view s, bool needPound, TColor& color, uint8_t& alpha);
TColor HslToColor(int h, int s, int l);

// The colour name list: built by the viewer's init function or the first name lookup, released by its finaliser.
void InitCssColorNames();
void FinalizeCssColorNames();
// Number of names in the list (178 after init).
int ColorNameCount();
// The colour of a name (any case); false when not in the list.
bool FindColorName(std::u16string_view name, TColor& color);

}  // namespace tidewell::htmlview
