#pragma once

// The markup vocabulary of the HTML viewer: element and attribute symbols, the tables of tag words,
// attribute names and character entities with their look-ups (built by InitVocabulary, part of the viewer's
// init function), and the attribute objects that carry a tag's attributes to the document.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::htmlview {

// Document building tests symbols by ordinal ranges, so the order is fixed.
enum TElemSymb : uint8_t {
  OtherChar = 0,
  CommandSy,
  StringSy,
  EolSy,
  EofSy,
  XmlSy,
  DocTypeSy,
  HtmlSy,
  HeadSy,
  HtmlEndSy,
  HeadEndSy,
  FrameSetSy,
  FrameSetEndSy,
  FrameSy,
  NoFramesSy,
  NoFramesEndSy,
  TitleElemSy,
  TitleEndSy,
  BaseSy,
  LinkElemSy,
  MetaSy,
  StyleSy,
  StyleEndSy,
  ScriptSy,
  ScriptEndSy,
  BaseFontSy,
  BgSoundSy,
  HRSy,
  BRSy,
  ImageSy,
  PanelSy,
  IFrameSy,
  IFrameEndSy,
  ProgressSy,
  ProgressEndSy,
  MeterSy,
  MeterEndSy,
  MapSy,
  MapEndSy,
  AreaSy,
  PageSy,
  ObjectSy,
  ObjectEndSy,
  ParamSy,
  SpanSy,
  NoBrSy,
  SpanEndSy,
  NoBrEndSy,
  WbrSy,
  FontSy,
  BSy,
  ISy,
  SSy,
  StrikeSy,
  USy,
  SubSy,
  SupSy,
  BigSy,
  SmallSy,
  TTSy,
  FontEndSy,
  BEndSy,
  IEndSy,
  SEndSy,
  StrikeEndSy,
  UEndSy,
  SubEndSy,
  SupEndSy,
  BigEndSy,
  SmallEndSy,
  TTEndSy,
  EmSy,
  StrongSy,
  CodeSy,
  KbdSy,
  SampSy,
  CiteSy,
  VarSy,
  AbbrSy,
  AcronymSy,
  DfnSy,
  EmEndSy,
  StrongEndSy,
  CodeEndSy,
  KbdEndSy,
  SampEndSy,
  CiteEndSy,
  VarEndSy,
  AbbrEndSy,
  AcronymEndSy,
  DfnEndSy,
  DelSy,
  InsSy,
  MarkSy,
  TimeSy,
  DelEndSy,
  InsEndSy,
  MarkEndSy,
  TimeEndSy,
  ASy,
  AEndSy,
  BodySy,
  PSy,
  DivSy,
  CenterSy,
  BodyEndSy,
  PEndSy,
  DivEndSy,
  CenterEndSy,
  ArticleSy,
  SectionSy,
  MainSy,
  NavSy,
  AsideSy,
  ArticleEndSy,
  SectionEndSy,
  MainEndSy,
  NavEndSy,
  AsideEndSy,
  H1Sy,
  H2Sy,
  H3Sy,
  H4Sy,
  H5Sy,
  H6Sy,
  H1EndSy,
  H2EndSy,
  H3EndSy,
  H4EndSy,
  H5EndSy,
  H6EndSy,
  HGroupSy,
  HeaderSy,
  FooterSy,
  AddressSy,
  BlockQuoteSy,
  PreSy,
  HGroupEndSy,
  HeaderEndSy,
  FooterEndSy,
  AddressEndSy,
  BlockQuoteEndSy,
  PreEndSy,
  OLSy,
  LISy,
  ULSy,
  DirSy,
  MenuSy,
  DLSy,
  DDSy,
  DTSy,
  OLEndSy,
  LIEndSy,
  ULEndSy,
  DirEndSy,
  MenuEndSy,
  DLEndSy,
  DDEndSy,
  DTEndSy,
  liAloneSy,
  TableSy,
  TableEndSy,
  ColGroupSy,
  ColGroupEndSy,
  ColSy,
  CaptionSy,
  CaptionEndSy,
  THeadSy,
  TBodySy,
  TFootSy,
  THeadEndSy,
  TBodyEndSy,
  TFootEndSy,
  TRSy,
  TREndSy,
  THSy,
  TDSy,
  THEndSy,
  TDEndSy,
  FormSy,
  FormEndSy,
  FieldsetSy,
  FieldsetEndSy,
  LegendSy,
  LegendEndSy,
  LabelSy,
  LabelEndSy,
  TextAreaSy,
  SelectSy,
  OptionSy,
  ButtonSy,
  ButtonEndSy,
  InputSy,
  TextAreaEndSy,
  SelectEndSy,
  OptionEndSy,
};

enum TAttrSymb : uint8_t {
  OtherAttribute = 0,
  ActionSy,
  ActiveSy,
  AlignSy,
  AltSy,
  BackgroundSy,
  BGColorSy,
  BGPropertiesSy,
  BorderSy,
  BorderColorSy,
  BorderColorDarkSy,
  BorderColorLightSy,
  CellPaddingSy,
  CellSpacingSy,
  CharSetSy,
  CheckBoxSy,
  CheckedSy,
  ClassSy,
  ClearSy,
  ColorSy,
  ColsSy,
  ColSpanSy,
  ContentSy,
  CoordsSy,
  DisabledSy,
  EncodingSy,
  EncTypeSy,
  FaceSy,
  FrameAttrSy,
  FrameBorderSy,
  HeightSy,
  HighSy,
  HrefSy,
  HSpaceSy,
  HttpEqSy,
  IDSy,
  IsMapSy,
  LabelAttrSy,
  LanguageSy,
  LeftMarginSy,
  LinkSy,
  LoopSy,
  LowSy,
  MarginHeightSy,
  MarginWidthSy,
  MaxSy,
  MaxLengthSy,
  MediaSy,
  MethodSy,
  MinSy,
  MultipleSy,
  NameSy,
  NoHrefSy,
  NoResizeSy,
  NoShadeSy,
  NoWrapSy,
  OLinkSy,
  OnBlurSy,
  OnChangeSy,
  OnClickSy,
  OnFocusSy,
  OptimumSy,
  PlaceholderSy,
  PlainSy,
  RadioSy,
  RatioSy,
  ReadonlySy,
  RelSy,
  RevSy,
  RowsSy,
  RowSpanSy,
  RulesSy,
  ScrollingSy,
  SelectedSy,
  ShapeSy,
  SizeSy,
  SpanAttrSy,
  SpellCheckSy,
  SrcSy,
  StartSy,
  StyleAttrSy,
  TabIndexSy,
  TargetSy,
  TextSy,
  TitleSy,
  TopMarginSy,
  TranspSy,
  TypeSy,
  UseMapSy,
  VAlignSy,
  ValueSy,
  VersionSy,
  VLinkSy,
  VSpaceSy,
  WidthSy,
  WrapSy,
};

inline constexpr int kElemSymbCount = 196;
inline constexpr int kAttrSymbCount = 96;

// The ranges document building relies on.
static_assert(StyleSy == 21 && StyleEndSy == 22 && ScriptSy == 23 && ScriptEndSy == 24 && BaseFontSy == 25);
static_assert(SpanSy == 44 && ASy == 99 && AEndSy == 100);
static_assert(H1Sy == 119 && H6Sy == 124 && H1EndSy == 125 && H6EndSy == 130);
static_assert(LabelSy == 185 && LabelEndSy == 186 && TextAreaSy == 187 && SelectSy == 188);
static_assert(ButtonSy == 190 && ButtonEndSy == 191 && InputSy == 192 && TextAreaEndSy == 193);
static_assert(OptionEndSy == kElemSymbCount - 1 && WrapSy == kAttrSymbCount - 1);

struct TResWord {
  const char* Name;  // upper case
  TElemSymb Symbol;
  TElemSymb EndSym;  // CommandSy for a word without an end tag
};

struct TSymbolRec {
  const char* Name;  // upper case
  TAttrSymb Value;
};

struct TEntity {
  const char* Name;  // case-sensitive
  int Value;
};

inline constexpr int kResWordCount = 104;
inline constexpr int kAttrNameCount = 95;
inline constexpr int kEntityCount = 253;
extern const TResWord kResWords[kResWordCount];
extern const TSymbolRec kAttrNames[kAttrNameCount];
extern const TEntity kEntities[kEntityCount];

void InitVocabulary();
void FinalizeVocabulary();

// Exact, case-sensitive look-ups (tag words and attribute names are upper case); nullptr when absent or
// before InitVocabulary.
const TResWord* FindReservedWord(std::u16string_view name);
const TSymbolRec* FindAttributeName(std::u16string_view name);
const TEntity* FindEntity(std::u16string_view name);

// The start or end symbol of the word a symbol belongs to; CommandSy when it has none.
TElemSymb StartSymbolOf(TElemSymb sy);
TElemSymb EndSymbolOf(TElemSymb sy);
// Lower-case names ("td" for TDSy and TDEndSy); empty for symbols without a word.
const std::u16string& ElemSymbNames(TElemSymb sy);
const std::u16string& AttrSymbNames(TAttrSymb sy);
// The enumerator names ("TDSy", "ColSpanSy"), for traces and messages.
const char* ElemSymbIdent(TElemSymb sy);
const char* AttrSymbIdent(TAttrSymb sy);
// Position of a symbol's word in the sorted word list, -1 when none.
int ElemSymbToIndex(TElemSymb sy);

class TAttribute {
 public:
  TAttribute(TAttrSymb sym, double value, std::u16string nameStr, std::u16string valueStr, int codePage);
  TAttribute(const TAttribute&) = default;  // CreateCopy

  TAttrSymb Which;
  std::u16string WhichName;  // the name as read, upper case
  int32_t Value;
  double DblValue;
  std::u16string Name;  // the value text (quotes removed, entities decoded)
  int CodePage;
};

class TAttributeList {
 public:
  TAttributeList() = default;
  TAttributeList(const TAttributeList& source);  // CreateCopy
  TAttributeList& operator=(const TAttributeList& source);
  virtual ~TAttributeList() = default;

  virtual std::unique_ptr<TAttributeList> Clone() const;
  virtual void Clear();

  int Count() const { return static_cast<int>(FItems.size()); }
  const TAttribute& operator[](int i) const { return *FItems[static_cast<size_t>(i)]; }
  TAttribute& operator[](int i) { return *FItems[static_cast<size_t>(i)]; }
  void Add(std::unique_ptr<TAttribute> item) { FItems.push_back(std::move(item)); }

  // The first item whose WhichName equals the name exactly / whose Which is the symbol.
  bool Find(std::u16string_view name, const TAttribute*& found) const;
  bool Find(TAttrSymb sym, const TAttribute*& found) const;
  // One line per item: WhichName "=" value text.
  std::vector<std::u16string> CreateStringList() const;
  // The class names, trimmed, lower case, in the canonical order joined by "." ("b topic" -> "b.topic").
  std::u16string TheClass() const;
  // The id in lower case (computed once, then kept until Clear).
  std::u16string TheID();
  std::u16string TheTitle() const;

 private:
  std::vector<std::unique_ptr<TAttribute>> FItems;
  std::u16string SaveID;
};

}  // namespace tidewell::htmlview
