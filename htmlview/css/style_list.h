#pragma once

// The style sheet of one document: every rule the CSS parser reads plus the default style sheet, each stored
// under a rule key made from its selector. TProperties::Combine (the cascade) reads it for every element.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "htmlview/css/css_properties.h"
#include "htmlview/css/css_text.h"

namespace tidewell::htmlview {

// A non-negative number as digits that sort as text in the order of the numbers (a rule key's ancestor count
// and sequence number): `width` digits for small numbers, a longer form beyond.
std::u16string OrderedDigits(int n, int width);

class TStyleList {
 public:
  using TRuleMap = std::map<std::u16string, std::unique_ptr<TProperties>, css::TLessText>;

  TStyleList() = default;
  explicit TStyleList(bool useQuirksMode) : FUseQuirksMode(useQuirksMode) {}
  virtual ~TStyleList() = default;
  TStyleList(const TStyleList&) = delete;
  TStyleList& operator=(const TStyleList&) = delete;

  virtual void Clear();
  // Adds a key that is not yet present (a present key keeps its rule; the new object is dropped).
  virtual TProperties* AddObject(const std::u16string& s, std::unique_ptr<TProperties> obj);
  TProperties* AddDuplicate(const std::u16string& tag, const TProperties& prop);
  void AddModifyProp(std::u16string_view selector, std::u16string_view prop, std::u16string_view value,
                     bool isImportant);
  std::u16string GetSeqNo();
  void ModifyLinkColor(std::u16string_view pseudo, TColor color);
  void FixupTableColor(const TProperties& bodyProp);
  void Initialize(std::u16string_view fontName, std::u16string_view preFontName, double pointSize, TColor aColor,
                  TColor aHotspot, TColor aVisitedColor, TColor aActiveColor, bool linkUnderline, int aCodePage,
                  uint8_t aCharSet, int marginHeight, int marginWidth);
  // Called with true when a selector with ":hover" is added; the document's list lets the viewer track links.
  virtual void SetLinksActive(bool value) { FLinksActive = value; }
  bool LinksActive() const { return FLinksActive; }

  // The rule of a key, or nullptr.
  TProperties* Find(std::u16string_view key) const;
  int Count() const { return static_cast<int>(FRules.size()); }
  const TRuleMap& Rules() const { return FRules; }
  TProperties* DefProp() const { return FDefProp; }

  double DefPointSize() const { return FDefFontSizeInPt; }
  void SetDefPointSize(double v) { FDefFontSizeInPt = v; }
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int v) { FPixelsPerInch = v; }
  bool UseQuirksMode() const { return FUseQuirksMode; }
  void SetUseQuirksMode(bool v) { FUseQuirksMode = v; }
  // This document's HTML font sizes (filled by Initialize from its point size).
  const ThtFontSizeTables& FontSizes() const { return FFontSizes; }
  ThtFontSizeTables& FontSizes() { return FFontSizes; }

 private:
  TRuleMap FRules;
  int SeqNo = 10;
  TProperties* FDefProp = nullptr;
  double FDefFontSizeInPt = 12;
  int FPixelsPerInch = 96;
  bool FUseQuirksMode = false;
  bool FLinksActive = false;
  ThtFontSizeTables FFontSizes;
};

}  // namespace tidewell::htmlview
