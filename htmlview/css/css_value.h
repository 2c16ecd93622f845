#pragma once

// A CSS property value: never given, an integer (a colour, a marker, pixels or an enumeration ordinal), a
// real (a font size in points) or CSS text (lower case as the parser leaves it).

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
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

// The property indices: the first 68 are stored, the rest are shorthands only the parser expands.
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
  piCaptionSide,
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
// A range of property indices, both ends included.
template <ThtPropertyIndex TFirst, ThtPropertyIndex TLast>
struct ThtPropRange {
  static constexpr ThtPropertyIndex First = TFirst;
  static constexpr ThtPropertyIndex Last = TLast;
  static constexpr int Count = TLast - TFirst + 1;
  static constexpr bool Contains(int i) { return i >= TFirst && i <= TLast; }
};
// The stored properties; the shorthands after them are never stored.
using ThtPropIndices = ThtPropRange<FontFamily, piCaptionSide>;
// The box values of an element (background colour to border spacing), which the margin arrays hold.
using ThtMarginIndices = ThtPropRange<BackgroundColor, BorderSpacingVert>;
inline constexpr int kStoredPropCount = ThtPropIndices::Count;  // 68
static_assert(ThtPropIndices::First == 0 && kStoredPropCount == 68 && BorderSpacing == 81);
inline constexpr int kMarginFirst = ThtMarginIndices::First;  // 8
inline constexpr int kMarginLast = ThtMarginIndices::Last;    // 45

// The box values of one element as given, indexed by property index (8..45; 0..7 are never set). Every
// block and table cell keeps one, and most of its entries are never given, so only the given ones are
// stored: a bit per index and the values in index order, in one block shared by copies (cells of one table
// mostly have the same values, and a read of a neighbour's values then finds them already in the cache).
// A write makes the array its own block. An entry never given reads as an empty value; assigning an empty
// value removes the entry.
class ThtVMarginArray {
 public:
  // Reads one entry; stays valid until the array is written or destroyed.
  const TPropValue& operator[](int i) const {
    const uint64_t bit = uint64_t{1} << i;
    if (!(FGiven & bit)) return EmptyValue();
    return FValues[static_cast<size_t>(std::popcount(FGiven & (bit - 1)))];
  }

  // A writable entry: reads as the value, assignment stores (or removes) it.
  class Entry {
   public:
    Entry(ThtVMarginArray& owner, int index) : FOwner(owner), FIndex(index) {}
    operator const TPropValue&() const { return std::as_const(FOwner)[FIndex]; }
    Entry& operator=(TPropValue v) {
      FOwner.Set(FIndex, std::move(v));
      return *this;
    }
    Entry& operator=(const Entry& other) { return *this = TPropValue(static_cast<const TPropValue&>(other)); }
    friend bool operator==(const Entry& a, const TPropValue& b) { return static_cast<const TPropValue&>(a) == b; }

   private:
    ThtVMarginArray& FOwner;
    int FIndex;
  };
  Entry operator[](int i) { return Entry(*this, i); }

  void Set(int i, TPropValue v);
  // Replaces the whole array by values[kMarginFirst..kMarginLast] (moved from); shares the block of one of
  // the arrays recently built on this thread when the values are the same.
  void AssignAll(TPropValue (&values)[kMarginLast + 1]);
  int GivenCount() const { return std::popcount(FGiven); }
  bool SharesValuesWith(const ThtVMarginArray& other) const { return FValues && FValues == other.FValues; }
  friend bool operator==(const ThtVMarginArray& a, const ThtVMarginArray& b);

 private:
  static const TPropValue& EmptyValue();
  uint64_t FGiven = 0;
  std::shared_ptr<TPropValue[]> FValues;
};
static_assert(kMarginLast < 64);
// The resolved box values of one element, indexed by property index (kMarginFirst..kMarginLast only: every
// block and table cell keeps one, so the indices below are not stored).
struct ThtMarginArray {
  int V[kMarginLast + 1 - kMarginFirst] = {};
  int& operator[](int i) { return V[i - kMarginFirst]; }
  int operator[](int i) const { return V[i - kMarginFirst]; }
};

}  // namespace tidewell::htmlview
