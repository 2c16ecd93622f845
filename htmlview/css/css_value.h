#pragma once

// A CSS property value: never given, an integer (a colour, a marker, pixels or an enumeration ordinal), a
// real (a font size in points) or CSS text (lower case as the parser leaves it).

#include <cstdint>
#include <string>
#include <variant>

namespace tidewell::htmlview {

inline constexpr int UnsetInt = -12345678;
inline constexpr int AutoValue = -12348765;
inline constexpr int AutoParagraphValue = -12348766;

using TPropValue = std::variant<std::monostate, int64_t, double, std::u16string>;

inline bool VarIsEmpty(const TPropValue& v) {
  return std::holds_alternative<std::monostate>(v);
}
inline bool VarIsInt(const TPropValue& v) {
  return std::holds_alternative<int64_t>(v);
}
inline bool VarIsReal(const TPropValue& v) {
  return std::holds_alternative<double>(v);
}
inline bool VarIsNumber(const TPropValue& v) {
  return VarIsInt(v) || VarIsReal(v);
}
inline bool VarIsStr(const TPropValue& v) {
  return std::holds_alternative<std::u16string>(v);
}
inline int64_t VarInt(const TPropValue& v) {
  return std::get<int64_t>(v);
}
inline const std::u16string& VarStr(const TPropValue& v) {
  return std::get<std::u16string>(v);
}
inline double VarNumber(const TPropValue& v) {
  return VarIsInt(v) ? static_cast<double>(VarInt(v)) : (VarIsReal(v) ? std::get<double>(v) : 0.0);
}
inline bool IsUnsetInt(const TPropValue& v) {
  return VarIsInt(v) && VarInt(v) == UnsetInt;
}
inline bool VarIsEmptyOrUnset(const TPropValue& v) {
  return VarIsEmpty(v) || IsUnsetInt(v);
}

// The property indices: the first 67 are stored, the rest are shorthands only the parser expands.
enum ThtPropertyIndex : int {
  FontFamily,
  FontSize,
  FontStyle,
  FontWeight,
  TextAlign,
  TextDecoration,
  LetterSpacing,
  Color,
  BackgroundColor,
  BackgroundImage,
  BackgroundPosition,
  BackgroundRepeat,
  BackgroundAttachment,
  BoxSizing,
  MarginTop,
  MarginRight,
  MarginBottom,
  MarginLeft,
  PaddingTop,
  PaddingRight,
  PaddingBottom,
  PaddingLeft,
  BorderTopWidth,
  BorderRightWidth,
  BorderBottomWidth,
  BorderLeftWidth,
  BorderTopColor,
  BorderRightColor,
  BorderBottomColor,
  BorderLeftColor,
  BorderTopStyle,
  BorderRightStyle,
  BorderBottomStyle,
  BorderLeftStyle,
  piMinHeight,
  piMinWidth,
  piMaxHeight,
  piMaxWidth,
  piWidth,
  piHeight,
  piTop,
  piRight,
  piBottom,
  piLeft,
  BorderSpacingHorz,
  BorderSpacingVert,
  Visibility,
  LineHeight,
  VerticalAlign,
  Position,
  ZIndex,
  ListStyleType,
  ListStyleImage,
  Float,
  Clear,
  TextIndent,
  PageBreakBefore,
  PageBreakAfter,
  PageBreakInside,
  TextTransform,
  WordWrap,
  FontVariant,
  BorderCollapse,
  OverFlow,
  piDisplay,
  piEmptyCells,
  piWhiteSpace,
  MarginX,
  PaddingX,
  BorderWidthX,
  BorderX,
  BorderTX,
  BorderRX,
  BorderBX,
  BorderLX,
  FontX,
  BackgroundX,
  ListStyleX,
  BorderColorX,
  BorderStyleX,
  BorderSpacing,
  PropertyIndexCount
};
inline constexpr int kStoredPropCount = 67;  // FontFamily .. piWhiteSpace
static_assert(piWhiteSpace == kStoredPropCount - 1 && BorderSpacing == 80);
inline constexpr int kMarginFirst = BackgroundColor;   // 8
inline constexpr int kMarginLast = BorderSpacingVert;  // 45

// The box values of one element: indices 8..45 (entries 0..7 are unused so that property indices index it).
struct ThtVMarginArray {
  TPropValue V[kMarginLast + 1];
  TPropValue& operator[](int i) { return V[i]; }
  const TPropValue& operator[](int i) const { return V[i]; }
};
struct ThtMarginArray {
  int V[kMarginLast + 1] = {};
  int& operator[](int i) { return V[i]; }
  int operator[](int i) const { return V[i]; }
};

}  // namespace tidewell::htmlview
