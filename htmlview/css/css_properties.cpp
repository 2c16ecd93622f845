#include "htmlview/css/css_properties.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

#include "htmlview/css/css_text.h"
#include "htmlview/input/code_page_registry.h"

namespace tidewell::htmlview {

using namespace css;

namespace {

const char16_t* const kPropertyNames[PropertyIndexCount] = {
    u"font-family",
    u"font-size",
    u"font-style",
    u"font-weight",
    u"text-align",
    u"text-decoration",
    u"letter-spacing",
    u"color",
    u"background-color",
    u"background-image",
    u"background-position",
    u"background-repeat",
    u"background-attachment",
    u"box-sizing",
    u"margin-top",
    u"margin-right",
    u"margin-bottom",
    u"margin-left",
    u"padding-top",
    u"padding-right",
    u"padding-bottom",
    u"padding-left",
    u"border-top-width",
    u"border-right-width",
    u"border-bottom-width",
    u"border-left-width",
    u"border-top-color",
    u"border-right-color",
    u"border-bottom-color",
    u"border-left-color",
    u"border-top-style",
    u"border-right-style",
    u"border-bottom-style",
    u"border-left-style",
    u"min-height",
    u"min-width",
    u"max-height",
    u"max-width",
    u"width",
    u"height",
    u"top",
    u"right",
    u"bottom",
    u"left",
    u"thv-border-spacing-horz",
    u"thv-border-spacing-vert",
    u"visibility",
    u"line-height",
    u"vertical-align",
    u"position",
    u"z-index",
    u"list-style-type",
    u"list-style-image",
    u"float",
    u"clear",
    u"text-indent",
    u"page-break-before",
    u"page-break-after",
    u"page-break-inside",
    u"text-transform",
    u"word-wrap",
    u"font-variant",
    u"border-collapse",
    u"overflow",
    u"display",
    u"empty-cells",
    u"white-space",
    u"caption-side",
    u"margin",
    u"padding",
    u"border-width",
    u"border",
    u"border-top",
    u"border-right",
    u"border-bottom",
    u"border-left",
    u"font",
    u"background",
    u"list-style",
    u"border-color",
    u"border-style",
    u"border-spacing",
};

std::unique_ptr<TPropertyNameList> gPropertyNames;
std::vector<std::u16string> gPropertyNameStrings;
int gPropertiesID = 0;

enum class TInheritKind { Copy, Unset, Keep };
TInheritKind InheritKindOf(int i) {
  if (i >= MarginTop && i <= piLeft) return TInheritKind::Unset;
  switch (i) {
    case BackgroundColor:
    case BackgroundImage:
    case BackgroundPosition:
    case BackgroundRepeat:
    case BackgroundAttachment:
    case Position:
    case Float:
    case Clear:
    case PageBreakBefore:
    case PageBreakAfter:
    case PageBreakInside:
    case BorderCollapse:
    case OverFlow:
    case piDisplay:
      return TInheritKind::Keep;
    default:
      return TInheritKind::Copy;
  }
}

const std::u16string kEmpty;
const std::u16string& StrOf(const TPropValue& v) {
  return VarIsStr(v) ? VarStr(v) : kEmpty;
}

}  // namespace

const TPropertyNameList& PropertyNameList() {
  // Built on first use, so a style attribute read before the viewer's start-up (or after its shutdown) still
  // finds its names.
  if (!gPropertyNames) {
    auto m = std::make_unique<TPropertyNameList>();
    gPropertyNameStrings.clear();
    for (int i = 0; i < PropertyIndexCount; ++i) {
      (*m)[kPropertyNames[i]] = i;
      gPropertyNameStrings.emplace_back(kPropertyNames[i]);
    }
    gPropertyNames = std::move(m);
  }
  return *gPropertyNames;
}

void InitPropertyNames() {
  PropertyNameList();
}

void FinalizePropertyNames() {
  gPropertyNames.reset();
  gPropertyNameStrings.clear();
}

int FindPropertyName(std::u16string_view name) {
  const TPropertyNameList& list = PropertyNameList();
  auto it = list.find(name);
  return it == list.end() ? -1 : it->second;
}

const std::u16string& PropertyName(int index) {
  PropertyNameList();
  if (index < 0 || index >= static_cast<int>(gPropertyNameStrings.size())) return kEmpty;
  return gPropertyNameStrings[static_cast<size_t>(index)];
}

std::u16string PickInstalledFontName(std::u16string_view list) {
  IFontProvider* provider = FontProvider();
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(u',', start);
    if (comma == std::u16string_view::npos) comma = list.size();
    std::u16string item = Trim(list.substr(start, comma - start));
    start = comma + 1;
    if (SameText(item, u"serif"))
      item = u"Times New Roman";
    else if (SameText(item, u"monospace"))
      item = u"Courier New";
    else if (SameText(item, u"sans-serif") || SameText(item, u"helvetica"))
      item = u"Arial";
    else if (SameText(item, u"cursive"))
      item = u"Lucida Handwriting";
    if (item.size() >= 2 && (item.front() == u'"' || item.front() == u'\'') && item.back() == item.front())
      item = item.substr(1, item.size() - 2);
    if (!item.empty() && provider && provider->IsFontInstalled(item)) return item;
    if (comma == list.size()) break;
  }
  return {};
}

std::u16string ExtractUrl(const TPropValue& value) {
  if (!VarIsStr(value)) return {};
  const std::u16string& s = VarStr(value);
  const size_t p = s.find(u"url(");
  if (p == std::u16string::npos) return {};
  size_t i = p + 4;
  while (i < s.size() && (s[i] == u'\n' || s[i] == u'\f' || s[i] == u'\r' || s[i] == u' ')) ++i;
  if (i < s.size() && (s[i] == u'"' || s[i] == u'\'') && i + 1 < s.size()) {
    const char16_t q = s[i];
    size_t e = s.find(q, i + 1);
    if (e == std::u16string::npos) e = s.size();
    return s.substr(i + 1, e - i - 1);
  }
  int depth = 1;
  size_t e = i;
  for (; e < s.size(); ++e) {
    const char16_t c = s[e];
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') break;
    if (c == u'(') ++depth;
    if (c == u')' && --depth == 0) break;
  }
  return s.substr(i, e - i);
}

// ---------------------------------------------------------------------------------------------------------

void TProperties::Init() {
  ID = ++gPropertiesID;
  FontBG = NoColor;
  for (int i = MarginTop; i <= BorderSpacingVert; ++i) Props[static_cast<size_t>(i)] = int64_t{UnsetInt};
  Props[ZIndex] = int64_t{0};
}

TProperties::TProperties() {
  Init();
}
TProperties::TProperties(TPropStack* stack, bool quirksMode, int pixelsPerInch) {
  Init();
  PropStack = stack;
  FUseQuirksMode = quirksMode;
  FPixelsPerInch = pixelsPerInch;
}
TProperties::TProperties(bool quirksMode, int pixelsPerInch) : TProperties(nullptr, quirksMode, pixelsPerInch) {}
TProperties::~TProperties() = default;

std::unique_ptr<TProperties> TProperties::CreateCopy(const TProperties& s) {
  auto p = std::make_unique<TProperties>();
  p->FDefFontSizeInPt = s.FDefFontSizeInPt;
  p->FPixelsPerInch = s.FPixelsPerInch;
  p->PropStack = s.PropStack;
  p->InLink = s.InLink;
  p->DefFontname = s.DefFontname;
  p->FUseQuirksMode = s.FUseQuirksMode;
  p->PropSym = s.PropSym;
  p->PropTag = s.PropTag;
  p->PropClass = s.PropClass;
  p->PropID = s.PropID;
  p->PropPseudo = s.PropPseudo;
  p->PropTitle = s.PropTitle;
  p->PropStyle = s.PropStyle;
  p->FontBG = s.FontBG;
  p->FCharSet = s.FCharSet;
  p->FCodePage = s.FCodePage;
  p->Props = s.Props;
  p->Originals = s.Originals;
  p->ID = s.ID;
  if (s.FIArray) p->FIArray = std::make_unique<TFontInfoArray>(*s.FIArray);
  if (s.TheFont) p->TheFont = std::make_unique<ThtFont>(*s.TheFont);
  return p;
}

std::unique_ptr<TProperties> TProperties::Clone() const {
  auto p = CreateCopy(*this);
  p->Important = Important;
  return p;
}

void TProperties::Copy(const TProperties& source) {
  FDefFontSizeInPt = source.FDefFontSizeInPt;
  Props = source.Props;
}

void TProperties::CopyDefault(const TProperties& source) {
  Props = source.Props;
  SetCodePage(source.FCodePage);
  DefFontname = source.DefFontname;
  FDefFontSizeInPt = source.FDefFontSizeInPt;
  PropTag = u"default";
}

void TProperties::Inherit(std::u16string_view tag, const TProperties& source) {
  if (source.PropTag == u"span") {
    // Everything but the box: a span's background, borders, margins, paddings, sizes and offsets are its
    // own, or every paragraph and bold word inside a bordered span would draw a border of its own. Its
    // positioning, float, clear, display, overflow, page breaks and border model stay its own too (a block in a
    // relative or floated span is not itself moved or floated): they keep this entry's own value, as for the
    // children of any other element.
    for (int i = 0; i < kStoredPropCount; ++i) {
      const auto k = static_cast<size_t>(i);
      switch (InheritKindOf(i)) {
        case TInheritKind::Copy:
          Props[k] = source.Props[k];
          break;
        case TInheritKind::Unset:
          Props[k] = int64_t{UnsetInt};
          break;
        case TInheritKind::Keep:
          if (i <= piLeft) Props[k] = TPropValue();  // the span's background
          break;
      }
    }
  } else if (source.PropTag == u"thead" || source.PropTag == u"tbody" || source.PropTag == u"tfoot") {
    Props = source.Props;
    Originals = source.Originals;
  } else {
    for (int i = 0; i < kStoredPropCount; ++i) {
      switch (InheritKindOf(i)) {
        case TInheritKind::Copy:
          Props[static_cast<size_t>(i)] = source.Props[static_cast<size_t>(i)];
          break;
        case TInheritKind::Unset:
          Props[static_cast<size_t>(i)] = int64_t{UnsetInt};
          break;
        case TInheritKind::Keep:
          break;
      }
    }
  }
  // A table starts without word breaking, whatever its parent: the widths of its columns come from the words.
  if (tag == u"table") Props[WordWrap] = std::u16string(u"normal");
  FDefFontSizeInPt = source.FDefFontSizeInPt;
  DefFontname = source.DefFontname;
  FontBG = source.FontBG;
  PropTitle = source.PropTitle;
  InLink = source.InLink;
  SetCodePage(source.FCodePage);
  if (InLink && source.FIArray) {
    if (!FIArray) FIArray = std::make_unique<TFontInfoArray>();
    *FIArray = *source.FIArray;
  }
  TheFont.reset();
}

void TProperties::Update(const TProperties& source, TStyleList& styles, int i) {
  for (int k = 0; k < kStoredPropCount; ++k)
    if (!Originals[static_cast<size_t>(k)]) Props[static_cast<size_t>(k)] = source.Props[static_cast<size_t>(k)];
  TheFont.reset();
  if (FIArray && source.InLink && source.FIArray) {
    *FIArray = *source.FIArray;
  } else if (PropPseudo != u"link") {
    FIArray.reset();
    InLink = false;
  } else {
    BuildLinkFontInfos(styles, i);
  }
}

void TProperties::Assign(const TPropValue& item, int index) {
  if (index < 0 || index >= kStoredPropCount || Originals[static_cast<size_t>(index)]) return;
  Props[static_cast<size_t>(index)] = item;
  Originals[static_cast<size_t>(index)] = true;
  TheFont.reset();  // a font already made from the earlier values is made again when asked
  if (InLink && FIArray) {
    for (auto& f : FIArray->Ar) {
      if (index == FontFamily && VarIsStr(item)) f.iName = VarStr(item);
      if (index == FontSize && VarIsNumber(item)) f.iSize = VarNumber(item);
      if (index == Color && VarIsInt(item)) f.iColor = static_cast<TColor>(VarInt(item));
    }
  }
}

void TProperties::AddPropertyByIndex(int index, std::u16string_view value, bool isImportant) {
  if (index < 0 || index >= kStoredPropCount) return;
  TPropValue& p = Props[static_cast<size_t>(index)];
  TColor c;
  if (value == u"inherit") {
    // Kept as text for every property, so that the cascade leaves the inherited value (a colour parser would
    // turn it into black).
    p = std::u16string(value);
    Important[static_cast<size_t>(index)] = isImportant;
    return;
  }
  switch (index) {
    case Color:
      p = int64_t{ParseColor(value, false, c) ? c : 0};
      break;
    case BackgroundColor:
      p = int64_t{ParseColor(value, false, c) ? c : NoColor};
      break;
    case BorderTopColor:
    case BorderRightColor:
    case BorderBottomColor:
    case BorderLeftColor:
      if (SameText(value, u"currentcolor"))
        p = std::u16string(u"currentColor");
      else if (ParseColor(value, false, c))
        p = int64_t{c};
      break;
    case Visibility:
      if (value == u"visible")
        p = int64_t{viVisible};
      else if (value == u"hidden")
        p = int64_t{viHidden};
      break;
    case TextTransform:
      p = int64_t{value == u"uppercase" ? txUpper : (value == u"lowercase" ? txLower : txNone)};
      break;
    case WordWrap:
      p = std::u16string(value == u"break-word" ? value : u"normal");
      break;
    case FontVariant:
      if (value == u"small-caps" || value == u"normal") p = std::u16string(value);
      break;
    case piWhiteSpace: {
      ThtWhiteSpaceStyle ws;
      if (KeywordToWhiteSpace(value, ws)) p = std::u16string(value);
      break;
    }
    case piCaptionSide:
      if (value == u"top" || value == u"bottom") p = std::u16string(value);
      break;
    default:
      p = std::u16string(value);
      break;
  }
  Important[static_cast<size_t>(index)] = isImportant;
}

void TProperties::AddPropertyByName(std::u16string_view name, std::u16string_view value, bool isImportant) {
  const int i = FindPropertyName(name);
  if (i < 0 || i >= kStoredPropCount) return;
  AddPropertyByIndex(i, value, isImportant);
}

void TProperties::SetPropertyDefault(int index, const TPropValue& value) {
  if (index < 0 || index >= kStoredPropCount) return;
  if (VarIsEmptyOrUnset(Props[static_cast<size_t>(index)])) Props[static_cast<size_t>(index)] = value;
}

void TProperties::SetPropertyDefaults(const ThtPropIndexSet& indexes, const TPropValue& value) {
  for (int i : indexes) SetPropertyDefault(i, value);
}

void TProperties::AssignCharSetAndCodePage(uint8_t cs, int cp) {
  if (cs == FCharSet && cp == FCodePage) return;
  // The fonts of this platform are Unicode faces that cover every character set, so the set asked for is the
  // set provided; only the Central European ISO set is known under the Windows set's number.
  if (cs == 31) cs = 238;
  if (cs != FCharSet) TheFont.reset();  // a font made in the earlier set is made again when asked
  FCharSet = cs;
  if (FIArray)
    for (auto& f : FIArray->Ar) f.iCharSet = cs;
  FCodePage = cp;
}

void TProperties::SetCodePage(int cp) {
  const int cs = (cp == 1200 || cp == 1201 || cp == 65001) ? 1 : CodePageToCharSet(cp);
  AssignCharSetAndCodePage(static_cast<uint8_t>(cs < 0 || cs > 255 ? 1 : cs), cp);
}

// ---------------------------------------------------------------------------------------------------------

bool TProperties::GetBackgroundImage(std::u16string& image) const {
  const TPropValue& v = Props[BackgroundImage];
  if (!VarIsStr(v)) return false;
  if (VarStr(v) == u"none") {
    image.clear();
    return true;
  }
  image = ExtractUrl(v);
  return !image.empty();
}

void TProperties::GetBackgroundPos(int emSize, int exSize, PtPositionRec& p) const {
  const TPropValue& v = Props[BackgroundPosition];
  if (!VarIsStr(v)) {
    p[0] = {bpDim, 0, false, false};
    p[1] = p[0];
  } else {
    const std::u16string text = Trim(VarStr(v));
    std::vector<std::u16string> tokens;
    const size_t sp = text.find(u' ');
    if (sp == std::u16string::npos) {
      tokens.push_back(text);
    } else {
      tokens.push_back(text.substr(0, sp));
      tokens.push_back(Trim(text.substr(sp + 1)));
    }
    int n = 1;
    for (const auto& tok : tokens) {
      PositionRec* target = n == 1 ? &p[0] : &p[1];
      target->PosType = bpDim;
      if (tok == u"center") {
        target->PosType = bpCenter;
      } else if (Contains(tok, u"%")) {
        target->PosType = bpPercent;
      } else if (tok == u"left" || tok == u"right") {
        if (n == 2) p[1] = p[0];
        target = &p[0];
        target->PosType = tok == u"left" ? bpLeft : bpRight;
      } else if (tok == u"top" || tok == u"bottom") {
        target = &p[1];
        target->PosType = tok == u"top" ? bpTop : bpBottom;
        if (n == 1) n = 0;
      }
      if (target->PosType == bpPercent || target->PosType == bpDim)
        target->Value = ConvertLength(tok, false, 100, emSize, exSize, 0, FPixelsPerInch);
      ++n;
    }
    if (tokens.size() == 1) {
      if (n == 2)
        p[1].PosType = bpCenter;
      else
        p[0].PosType = bpCenter;
    }
  }
  p[0].RepeatD = p[1].RepeatD = true;
  const std::u16string rep = Trim(StrOf(Props[BackgroundRepeat]));
  if (rep == u"no-repeat") {
    p[0].RepeatD = p[1].RepeatD = false;
  } else if (rep == u"repeat-x") {
    p[1].RepeatD = false;
  } else if (rep == u"repeat-y") {
    p[0].RepeatD = false;
  }
  p[0].Fixed = Trim(StrOf(Props[BackgroundAttachment])) == u"fixed";
  p[1].Fixed = p[0].Fixed;
}

bool TProperties::GetVertAlign(ThtAlignmentStyle& align) const {
  const TPropValue& v = Props[VerticalAlign];
  if (!VarIsStr(v)) return false;
  const std::u16string& s = VarStr(v);
  if (s == u"top" || s == u"text-top")
    align = aTop;
  else if (s == u"middle")
    align = aMiddle;
  else if (s == u"baseline")
    align = aBaseline;
  else if (s == u"bottom")
    align = aBottom;
  else if (s == u"sub")
    align = aSub;
  else if (s == u"super")
    align = aSuper;
  else
    return false;
  return true;
}

bool TProperties::IsOverflowHidden() const {
  return StrOf(Props[OverFlow]) == u"hidden";
}

bool TProperties::GetFloat(ThtAlignmentStyle& align) const {
  const std::u16string& s = StrOf(Props[Float]);
  if (s == u"left")
    align = aLeft;
  else if (s == u"right")
    align = aRight;
  else if (s == u"none")
    align = aNone;
  else
    return false;
  return true;
}

bool TProperties::GetClear(ThtClearStyle& clr) const {
  return VarIsStr(Props[Clear]) && KeywordToClear(VarStr(Props[Clear]), clr);
}

ThtDisplayStyle TProperties::Display() const {
  ThtDisplayStyle d = pdUnassigned;
  if (VarIsStr(Props[piDisplay]) && KeywordToDisplay(VarStr(Props[piDisplay]), d)) return d;
  return pdUnassigned;
}

ThtBulletStyle TProperties::GetListStyleType() const {
  ThtBulletStyle b = lbBlank;
  if (VarIsStr(Props[ListStyleType]) && KeywordToBullet(VarStr(Props[ListStyleType]), b)) return b;
  return lbBlank;
}

std::u16string TProperties::GetListStyleImage() const {
  return ExtractUrl(Props[ListStyleImage]);
}

ThtBoxPositionStyle TProperties::GetPosition() const {
  const std::u16string& s = StrOf(Props[Position]);
  if (s == u"absolute") return posAbsolute;
  if (s == u"fixed") return posFixed;
  if (s == u"relative") return posRelative;
  return posStatic;
}

ThtVisibilityStyle TProperties::GetVisibility() const {
  const TPropValue& v = Props[Visibility];
  return VarIsInt(v) && VarInt(v) == viHidden ? viHidden : viVisible;
}

int TProperties::GetZIndex() const {
  const TPropValue& v = Props[ZIndex];
  if (VarIsInt(v)) return static_cast<int>(std::clamp<int64_t>(VarInt(v), INT32_MIN, INT32_MAX));
  int64_t n = 0;
  if (VarIsStr(v) && TryStrToInt(Trim(VarStr(v)), n))
    return static_cast<int>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
  return 0;
}

bool TProperties::HasBorderWidth() const {
  for (int i = BorderTopWidth; i <= BorderLeftWidth; ++i)
    if (!VarIsEmptyOrUnset(Props[static_cast<size_t>(i)])) return true;
  return false;
}

bool TProperties::Collapse() const {
  return StrOf(Props[BorderCollapse]) == u"collapse";
}

int TProperties::GetLineHeight(int newHeight) {
  const TPropValue& v = Props[LineHeight];
  if (!VarIsStr(v)) return -1;
  double n = 0;
  if (TryStrToFloat(Trim(VarStr(v)), n)) {
    const double r = std::nearbyint(std::clamp(newHeight * n, -1e6, 1e6));
    return static_cast<int>(r);
  }
  const int em = EmSize();
  return ConvertLength(VarStr(v), true, em, em, ExSize(), -1, FPixelsPerInch);
}

int TProperties::GetTextIndent(bool& pc) {
  const TPropValue& v = Props[TextIndent];
  pc = false;
  if (!VarIsStr(v)) return 0;
  if (Contains(VarStr(v), u"%")) {
    pc = true;
    return ConvertLength(VarStr(v), true, 100, 0, 0, 0, FPixelsPerInch);
  }
  const int em = EmSize();
  return ConvertLength(VarStr(v), false, 0, em, em, 0, FPixelsPerInch);
}

ThtTextTransformStyle TProperties::GetTextTransform() const {
  const TPropValue& v = Props[TextTransform];
  if (VarIsInt(v) && VarInt(v) >= txNone && VarInt(v) <= txCaps) return static_cast<ThtTextTransformStyle>(VarInt(v));
  return txNone;
}

std::u16string TProperties::GetFontVariant() const {
  return VarIsStr(Props[FontVariant]) ? VarStr(Props[FontVariant]) : u"normal";
}

void TProperties::GetPageBreaks(bool& before, bool& after, bool& intact) const {
  before = StrOf(Props[PageBreakBefore]) == u"always";
  after = StrOf(Props[PageBreakAfter]) == u"always";
  intact = StrOf(Props[PageBreakInside]) == u"avoid";
}

TColor TProperties::GetBackgroundColor() const {
  const TPropValue& v = Props[BackgroundColor];
  return VarIsInt(v) && Originals[BackgroundColor] ? static_cast<TColor>(VarInt(v)) : NoColor;
}

TColor TProperties::GetOriginalForegroundColor() const {
  const TPropValue& v = Props[Color];
  return VarIsInt(v) && Originals[Color] ? static_cast<TColor>(VarInt(v)) : NoColor;
}

bool TProperties::GetBorderStyle(int index, ThtBorderStyle& style) const {
  const TPropValue& v = Props[static_cast<size_t>(index)];
  if (VarIsStr(v)) return KeywordToBorderStyle(VarStr(v), style);
  if (VarIsInt(v) && VarInt(v) >= bssNone && VarInt(v) <= bssDouble) {
    style = static_cast<ThtBorderStyle>(VarInt(v));
    return true;
  }
  return false;
}

bool TProperties::GetBoxSizing(ThtBoxSizing& v) const {
  return VarIsStr(Props[BoxSizing]) && KeywordToBoxSizing(VarStr(Props[BoxSizing]), v);
}

bool TProperties::BorderStyleNotBlank() const {
  ThtBorderStyle s;
  for (int i = BorderTopStyle; i <= BorderLeftStyle; ++i)
    if (GetBorderStyle(i, s)) return true;
  return false;
}

bool TProperties::HasBorderStyle() const {
  for (int i = BorderTopStyle; i <= BorderLeftStyle; ++i) {
    ThtBorderStyle s = bssNone;
    GetBorderStyle(i, s);
    if (s != bssNone) return true;
  }
  return false;
}

int TProperties::GetBorderSpacingHorz() {
  const TPropValue& v = Props[BorderSpacingHorz];
  if (!VarIsStr(v)) return -1;
  double n = 0;
  if (TryStrToFloat(Trim(VarStr(v)), n)) return static_cast<int>(std::nearbyint(std::clamp(n, -1e6, 1e6)));
  const int em = EmSize();
  return ConvertLength(VarStr(v), true, em, em, ExSize(), -1, FPixelsPerInch);
}

int TProperties::GetBorderSpacingVert() {
  const TPropValue& v = Props[BorderSpacingVert];
  if (!VarIsStr(v)) return -1;
  double n = 0;
  if (TryStrToFloat(Trim(VarStr(v)), n)) return static_cast<int>(std::nearbyint(std::clamp(n, -1e6, 1e6)));
  const int em = EmSize();
  return ConvertLength(VarStr(v), true, em, em, ExSize(), -1, FPixelsPerInch);
}

bool TProperties::HasBorderSpacing() const {
  return !VarIsEmptyOrUnset(Props[BorderSpacingHorz]);
}

bool TProperties::ShowEmptyCells() const {
  return StrOf(Props[piEmptyCells]) != u"hide";
}

void TProperties::FillFontInfo(ThtFontInfo& info) const {
  info.ibgColor = FontBG;
  info.iColor = VarIsInt(Props[Color]) ? static_cast<TColor>(VarInt(Props[Color])) : 0;
  TFontStyles st = 0;
  const std::u16string& weight = StrOf(Props[FontWeight]);
  double w = 0;  // a numeric weight may have a fraction ("650.5")
  if (Contains(weight, u"bold") || (TryStrToFloat(weight, w) && w >= 600) ||
      (VarIsInt(Props[FontWeight]) && VarInt(Props[FontWeight]) >= 600))
    st |= fsBold;
  const std::u16string& fs = StrOf(Props[FontStyle]);
  if (fs == u"italic" || fs == u"oblique") st |= fsItalic;
  const std::u16string& deco = StrOf(Props[TextDecoration]);
  if (Contains(deco, u"underline")) st |= fsUnderline;
  if (Contains(deco, u"line-through")) st |= fsStrikeOut;
  info.iStyle = st;
  info.iSize = VarIsNumber(Props[FontSize]) ? VarNumber(Props[FontSize]) : FDefFontSizeInPt;
  info.iCharSet = FCharSet;
  info.iCharExtra = Props[LetterSpacing];
  info.iName = PickInstalledFontName(StrOf(Props[FontFamily]));
  if (info.iName.empty()) info.iName = DefFontname;
}

ThtFont& TProperties::Font() {
  if (!TheFont) {
    ThtFontInfo info;
    FillFontInfo(info);
    TheFont = GlobalFontCache().GetFontLike(info, FPixelsPerInch);
  }
  return *TheFont;
}

void TProperties::GetFontInfo(TFontInfoArray& afi) const {
  if (FIArray) afi = *FIArray;
}

void TProperties::SetFontBG() {
  if (VarIsInt(Props[BackgroundColor]) && Originals[BackgroundColor])
    FontBG = static_cast<TColor>(VarInt(Props[BackgroundColor]));
}

void TProperties::GetVMarginArrayDefBorder(ThtVMarginArray& m, const TPropValue& defColor) {
  TPropValue values[kMarginLast + 1];
  for (int i = kMarginFirst; i <= kMarginLast; ++i) {
    const TPropValue& v = Props[static_cast<size_t>(i)];
    if (i >= BorderTopColor && i <= BorderLeftColor) {
      TColor c;
      // A colour passes, a system colour too (a border in ButtonShadow is drawn in that colour, not in the
      // text's), and "transparent" (NoColor: the side is not painted); the unset marker does not.
      bool ok = false;
      if (VarIsStr(v))
        ok = ParseColor(VarStr(v), false, c);
      else if (VarIsInt(v))
        ok =
            (VarInt(v) >= 0 && VarInt(v) <= 99999999) || IsSystemColorValue(VarInt(v)) || VarInt(v) == int64_t{NoColor};
      if (ok)
        values[i] = v;
      else if (VarIsStr(v) && VarStr(v) == u"currentColor")
        values[i] = Props[Color];
      else
        values[i] = defColor;
    } else if (i >= BorderTopStyle && i <= BorderLeftStyle) {
      const TPropValue& given = std::as_const(m)[i];
      ThtBorderStyle s =
          VarIsInt(given) ? static_cast<ThtBorderStyle>(std::clamp<int64_t>(VarInt(given), 0, 8)) : bssNone;
      GetBorderStyle(i, s);
      values[i] = int64_t{s};
    } else {
      values[i] = v;
    }
  }
  m.AssignAll(values);
}

void TProperties::GetVMarginArray(ThtVMarginArray& m) {
  GetVMarginArrayDefBorder(m, Props[Color]);
}

// ---------------------------------------------------------------------------------------------------------

TProperties& TPropStack::operator[](int i) const {
  if (i < 0 || i >= Count()) throw std::out_of_range("Property stack index out of range");
  return *FItems[static_cast<size_t>(i)];
}
TProperties& TPropStack::Last() const {
  if (FItems.empty()) throw std::out_of_range("Property stack is empty");
  return *FItems.back();
}
void TPropStack::Add(std::unique_ptr<TProperties> p) {
  FItems.push_back(std::move(p));
}
void TPropStack::Insert(int i, std::unique_ptr<TProperties> p) {
  if (i < 0 || i > Count()) throw std::out_of_range("Property stack index out of range");
  FItems.insert(FItems.begin() + i, std::move(p));
}
void TPropStack::Delete(int i) {
  if (i < 0 || i >= Count()) throw std::out_of_range("Property stack index out of range");
  FItems.erase(FItems.begin() + i);
}
std::unique_ptr<TProperties> TPropStack::Take(int i) {
  if (i < 0 || i >= Count()) throw std::out_of_range("Property stack index out of range");
  std::unique_ptr<TProperties> p = std::move(FItems[static_cast<size_t>(i)]);
  FItems.erase(FItems.begin() + i);
  return p;
}

}  // namespace tidewell::htmlview
