#pragma once

// The CSS property values of one element (an entry of the document's property stack) or of one style rule:
// 68 stored values kept as the text they were given in, as colours or as small integers, with the typed read
// operations the layout uses. Conversion to pixels and points happens when a reader asks.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "htmlview/css/css_keywords.h"
#include "htmlview/css/css_text.h"
#include "htmlview/css/css_units.h"
#include "htmlview/css/css_value.h"
#include "htmlview/text/font_cache.h"

namespace tidewell::htmlview {

class TStyleList;
class TPropStack;
class TAttributeList;

using ThtPropertyArray = std::array<TPropValue, kStoredPropCount>;
using ThtPropIndexSet = std::vector<int>;

// The property name list: every CSS name, stored or shorthand, with its index; sorted and compared without
// regard to case. Built by the viewer's init function or on first use, released by FinalizePropertyNames.
using TPropertyNameList = std::map<std::u16string, int, css::TLessText>;
const TPropertyNameList& PropertyNameList();
void InitPropertyNames();
void FinalizePropertyNames();
// The index of a CSS property name (stored or shorthand), -1 when unknown.
int FindPropertyName(std::u16string_view name);
// The CSS name of an index; empty outside the list.
const std::u16string& PropertyName(int index);

// The first installed face of a comma-separated family list, generic names replaced, spelled as in the list;
// empty when none is installed (asks the font provider).
std::u16string PickInstalledFontName(std::u16string_view list);
// The url inside "url(...)" of a value; empty when it has none.
std::u16string ExtractUrl(const TPropValue& value);

class TProperties {
 public:
  TProperties();
  TProperties(TPropStack* stack, bool quirksMode, int pixelsPerInch);
  TProperties(bool quirksMode, int pixelsPerInch);
  static std::unique_ptr<TProperties> CreateCopy(const TProperties& source);
  virtual ~TProperties();
  virtual std::unique_ptr<TProperties> Clone() const;
  TProperties(const TProperties&) = delete;
  TProperties& operator=(const TProperties&) = delete;

  void Copy(const TProperties& source);
  void CopyDefault(const TProperties& source);

  void Inherit(std::u16string_view tag, const TProperties& source);
  void Update(const TProperties& source, TStyleList& styles, int i);
  void Assign(const TPropValue& item, int index);
  void AddPropertyByIndex(int index, std::u16string_view value, bool isImportant);
  void AddPropertyByName(std::u16string_view name, std::u16string_view value, bool isImportant);
  void SetPropertyDefault(int index, const TPropValue& value);
  void SetPropertyDefaults(const ThtPropIndexSet& indexes, const TPropValue& value);
  void AssignCharSetAndCodePage(uint8_t cs, int cp);
  void SetCodePage(int cp);
  int CodePage() const { return FCodePage; }
  uint8_t CharSet() const { return FCharSet; }

  // The cascade (style_list.cpp).
  void Combine(TStyleList& styles, uint8_t sym, std::u16string_view tag, std::u16string_view pseudo,
               TProperties* properties, TAttributeList* attributes, int parentIndexInPropStack);
  void Combine(TStyleList& styles, uint8_t sym, std::u16string_view tag, std::u16string_view aClass,
               std::u16string_view anID, std::u16string_view pseudo, std::u16string_view aTitle, TProperties* aProp,
               const TAttributeList* attributes, int parentIndexInPropStack);

  // Reads.
  bool GetBackgroundImage(std::u16string& image) const;
  void GetBackgroundPos(int emSize, int exSize, PtPositionRec& p) const;
  bool GetVertAlign(ThtAlignmentStyle& align) const;
  bool IsOverflowHidden() const;
  bool GetFloat(ThtAlignmentStyle& align) const;
  bool GetClear(ThtClearStyle& clr) const;
  ThtDisplayStyle Display() const;
  ThtBulletStyle GetListStyleType() const;
  std::u16string GetListStyleImage() const;
  ThtBoxPositionStyle GetPosition() const;
  ThtVisibilityStyle GetVisibility() const;
  int GetZIndex() const;
  bool HasBorderWidth() const;
  bool Collapse() const;
  int GetLineHeight(int newHeight);
  int GetTextIndent(bool& pc);
  ThtTextTransformStyle GetTextTransform() const;
  std::u16string GetFontVariant() const;
  void GetPageBreaks(bool& before, bool& after, bool& intact) const;
  TColor GetBackgroundColor() const;
  TColor GetOriginalForegroundColor() const;
  bool GetBorderStyle(int index, ThtBorderStyle& style) const;
  bool GetBoxSizing(ThtBoxSizing& v) const;
  bool BorderStyleNotBlank() const;
  bool HasBorderStyle() const;
  int GetBorderSpacingHorz();
  int GetBorderSpacingVert();
  bool HasBorderSpacing() const;
  bool ShowEmptyCells() const;
  ThtFont& Font();
  int EmSize() { return Font().EmSize; }
  int ExSize() { return Font().ExSize; }
  void GetFontInfo(TFontInfoArray& afi) const;
  void SetFontBG();
  void GetVMarginArray(ThtVMarginArray& m);
  void GetVMarginArrayDefBorder(ThtVMarginArray& m, const TPropValue& defColor);
  void FillFontInfo(ThtFontInfo& info) const;

  double DefPointSize() const { return FDefFontSizeInPt; }
  void SetDefPointSize(double v) { FDefFontSizeInPt = v; }
  int PixelsPerInch() const { return FPixelsPerInch; }
  bool UseQuirksMode() const { return FUseQuirksMode; }

  double FDefFontSizeInPt = 12;
  int FPixelsPerInch = 96;
  TPropStack* PropStack = nullptr;
  std::unique_ptr<ThtFont> TheFont;
  bool InLink = false;
  std::u16string DefFontname;
  bool FUseQuirksMode = false;
  uint8_t PropSym = 0;
  std::u16string PropTag, PropClass, PropID, PropPseudo, PropTitle;
  TProperties* PropStyle = nullptr;
  TColor FontBG = NoColor;
  uint8_t FCharSet = DEFAULT_CHARSET;
  int FCodePage = 0;
  ThtPropertyArray Props;
  std::array<bool, kStoredPropCount> Originals{};
  std::array<bool, kStoredPropCount> Important{};
  std::unique_ptr<TFontInfoArray> FIArray;
  int ID = 0;

 private:
  friend class TStyleList;
  void Init();
  void BuildLinkFontInfos(TStyleList& styles, int i);
  void CombinePseudoState(TStyleList& styles, int at, std::u16string_view pseudo, int parentIndex);
  void CombineForClasses(TStyleList& styles, std::u16string_view tag, const std::vector<std::u16string>& classes,
                         std::u16string_view anID, std::u16string_view pseudo, TProperties* aProp,
                         const TAttributeList* attributes, int parentIndex);
  void MergeRule(TStyleList& styles, const TProperties& r, bool fillOnly);
  void ApplyPresentationalAttributes(std::u16string_view tag, const TAttributeList& attributes);
  int FMergeParent = -1;  // stack index of the parent while the cascade runs
};

// The properties of the open elements, the document defaults at index 0. Owns its entries.
class TPropStack {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TProperties& operator[](int i) const;
  TProperties& Last() const;
  void Add(std::unique_ptr<TProperties> p);
  void Insert(int i, std::unique_ptr<TProperties> p);
  void Delete(int i);
  // Removes entry i and hands it over (Delete without freeing).
  std::unique_ptr<TProperties> Take(int i);
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TProperties>> FItems;
};

}  // namespace tidewell::htmlview
