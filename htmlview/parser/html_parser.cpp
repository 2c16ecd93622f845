#include "htmlview/parser/html_parser.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <initializer_list>

#include "htmlview/css/css_keywords.h"
#include "htmlview/css/css_parser.h"
#include "htmlview/css/css_text.h"
#include "htmlview/document/block.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/special_blocks.h"
#include "htmlview/images/image_obj.h"

namespace tidewell::htmlview {

namespace {

bool In(TElemSymb s, TElemSymb a, TElemSymb b) {
  return s >= a && s <= b;
}

TSymbolSet Set(std::initializer_list<TElemSymb> syms) {
  TSymbolSet r;
  for (TElemSymb s : syms) r.set(s);
  return r;
}

bool Has(const TSymbolSet& set, TElemSymb s) {
  return s < set.size() && set.test(s);
}

std::u16string Lower(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return s;
}

std::u16string Upper(std::u16string s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return s;
}

// The symbols a paragraph may hold.
bool IsParagraphContent(TElemSymb s) {
  switch (s) {
    case CommandSy: case StringSy: case StyleSy: case StyleEndSy: case ScriptSy: case ScriptEndSy:
    case BaseFontSy: case BRSy: case ImageSy: case PanelSy: case IFrameSy: case IFrameEndSy: case ProgressSy:
    case ProgressEndSy: case MeterSy: case MeterEndSy: case MapSy: case PageSy: case ObjectSy: case ObjectEndSy:
    case SpanSy: case NoBrSy: case SpanEndSy: case NoBrEndSy: case WbrSy: case ASy: case AEndSy: case LabelSy:
    case LabelEndSy: case TextAreaSy: case SelectSy: case ButtonSy: case ButtonEndSy: case InputSy:
    case TextAreaEndSy:
      return true;
    default:
      return In(s, FontSy, TimeEndSy);
  }
}

bool IsListStart(TElemSymb s) {
  return s == OLSy || s == ULSy || s == DirSy || s == MenuSy || s == DLSy;
}

bool IsPlainBlockStart(TElemSymb s) {
  return s == DivSy || In(s, ArticleSy, AsideSy) || In(s, HGroupSy, FooterSy) || s == BlockQuoteSy;
}

const TSymbolSet kListGuard = Set({EofSy, LISy, DDSy, DTSy, OLEndSy, ULEndSy, DirEndSy, MenuEndSy, DLEndSy});

}  // namespace

THtmlParser::THtmlParser(TBuffer& doc) : FBuffer(doc) {}
THtmlParser::~THtmlParser() = default;

int THtmlParser::SIndex() const {
  return FDoc ? FDoc->FPropStack->SIndex : FFallback.SIndex();
}
void THtmlParser::SetSIndex(int value) {
  if (FDoc)
    FDoc->FPropStack->SIndex = value;
  else
    FFallback.SetSIndex(value);  // a frame-set document: the title's range is taken from it
}
int THtmlParser::CodePage() const {
  return FDoc && FDoc->FPropStack->Count() > 0 ? Top().CodePage() : FFallback.CodePage();
}
void THtmlParser::SetCodePage(int value) {
  if (FDoc && FDoc->FPropStack->Count() > 0) Top().SetCodePage(value);
}
int THtmlParser::ProgressStart() const {
  return FDoc ? FDoc->ProgressStart : IHtmlParserContext::ProgressStart();
}
void THtmlParser::AddIdName(const std::u16string& id, int sourceIndex) {
  if (FDoc) FDoc->AddChPosObjectToIDNameList(id, sourceIndex);
}

void THtmlParser::SetNoBreak(bool value) {
  FNoBreak = value;
  if (FDoc) FDoc->FNoBreak = value;
}

void THtmlParser::PushElement(TElemSymb sym, std::u16string_view pseudo) {
  std::unique_ptr<TProperties> style;
  const TAttribute* a = nullptr;
  if (FTok->Attributes.Find(StyleAttrSy, a)) {
    style = std::make_unique<TProperties>(FUseQuirksMode, FPixelsPerInch);
    ParseStyleAttribute(a->Name, *style);
  }
  FDoc->FPropStack->PushNewProp(sym, style.get(), &FTok->Attributes, pseudo);
}

void THtmlParser::PopElement(TElemSymb sym) {
  FDoc->FPropStack->PopAProp(sym);
}

void THtmlParser::CloseSection() {
  if (!Section) return;
  // A section that never received anything is no content.
  if (Section->XP.empty() && Section->BuffS.empty() && !Section->AnchorName && Section->FClearing == clrNone &&
      !dynamic_cast<TPreFormated*>(Section.get())) {
    Section.reset();
    return;
  }
  std::unique_ptr<TSectionBase> item = std::move(Section);
  SectionList->Add(item, FTok->TagIndex);
}

void THtmlParser::NewSection(bool firstItem, bool withAttributes) {
  CloseSection();
  Section = std::make_unique<TSection>(SectionList, withAttributes ? &FTok->Attributes : nullptr, &Top(),
                                       InHref ? &CurrentURLTarget : nullptr, firstItem);
}

void THtmlParser::ApplyAlign() {
  const TAttribute* a = nullptr;
  if (!FTok->Attributes.Find(AlignSy, a)) return;
  std::u16string v = Lower(a->Name);
  if (v == u"middle") v = u"center";
  if (v == u"left" || v == u"center" || v == u"right" || v == u"justify") Top().Assign(TPropValue(v), TextAlign);
}

TBlock* THtmlParser::AddBlock(std::unique_ptr<TBlock> b) {
  TBlock* raw = b.get();
  std::unique_ptr<TSectionBase> item = std::move(b);
  SectionList->Add(item, FTok->TagIndex);
  return raw;
}

void THtmlParser::FinishBlock(TBlock* b) {
  if (CheckLastBottomMargin(*b->MyCell)) {
    b->MargArray[MarginBottom] = 14;
    b->BottomAuto = true;
  }
  b->CollapseNestedMargins();
}

void THtmlParser::ParseHtml(ThtDocument& document, TIncludeType includeEvent, TSoundType soundEvent,
                            TMetaType metaEvent, TLinkType linkEvent, ThtMediaQueryEvent matchMediaQuery) {
  IncludeEvent = std::move(includeEvent);
  SoundEvent = std::move(soundEvent);
  MetaEvent = std::move(metaEvent);
  LinkEvent = std::move(linkEvent);
  MatchMediaQuery = std::move(matchMediaQuery);
  ParseHtml(document);
}

void THtmlParser::ParseHtml(ThtDocument& document) {
  FDoc = &document;
  FUseQuirksMode = FDoc->FUseQuirksMode;
  FPixelsPerInch = FDoc->FPixelsPerInch;
  FTok = std::make_unique<THtmlTokenizer>(FBuffer, *this);
  FTok->IsXHTML = IsXHTML;
  if (IsXHTML) FTok->PreScanXhtmlEncoding();
  THtmlPropStack& stack = *FDoc->FPropStack;
  stack.Clear();
  auto base = std::make_unique<TProperties>(&stack, FUseQuirksMode, FPixelsPerInch);
  if (FDoc->Styles && FDoc->Styles->DefProp()) base->CopyDefault(*FDoc->Styles->DefProp());
  stack.Add(std::move(base));
  stack.SIndex = -1;
  // Each document starts wrapping: a nobr left open by the previous page must not reach this one.
  SetNoBreak(false);
  SectionList = FDoc;
  BodyBlock = AddBlock(std::make_unique<TBodyBlock>(FDoc, nullptr, &Top()));
  SectionList = BodyBlock->MyCell.get();
  NewSection(true, false);

  // Links are counted first: a page with very many gets no keyboard stops for them.
  {
    const int savedIndex = stack.SIndex;
    const int savedPos = FBuffer.Position();
    int count = 0;
    try {
      // An include directive is offered to the host in this pass too: the links of an included text count.
      FTok->IncludeEvent = IncludeEvent;
      FTok->LinkSearch = true;
      FTok->GetCh();
      for (Next(); Sy() != EofSy && count <= 400; Next()) {
        const TAttribute* a = nullptr;
        if (Sy() == ASy && FTok->Attributes.Find(HrefSy, a)) ++count;
      }
    } catch (...) {
    }
    FDoc->StopTab = count > 400;
    stack.SIndex = savedIndex;
    FBuffer.SetPosition(savedPos);
    FTok = std::make_unique<THtmlTokenizer>(FBuffer, *this);
    FTok->IncludeEvent = IncludeEvent;
    FTok->IsXHTML = IsXHTML;
    // The reading pass reports how far it got through the document's progress hook (the viewer's).
    if (FDoc->OnProgress) FTok->OnProgress = FDoc->OnProgress;
  }

  try {
    FTok->GetCh();
    Next();
    DoBody(TSymbolSet{});
  } catch (const std::exception&) {
    // The document keeps what was built.
  }
  CloseSection();
  PendingHtml.reset();
  stack.Clear();
  FDoc = nullptr;
}

bool THtmlParser::ShouldUseQuirksMode() {
  TSimpleParserContext context;
  THtmlTokenizer reader(FBuffer, context);
  return reader.ShouldUseQuirksMode();
}

void THtmlParser::ApplyPendingHtml() {
  if (!PendingHtml) return;
  std::unique_ptr<TAttributeList> attrs = std::move(PendingHtml);
  std::unique_ptr<TProperties> style;
  const TAttribute* a = nullptr;
  if (attrs->Find(StyleAttrSy, a)) {
    style = std::make_unique<TProperties>(FUseQuirksMode, FPixelsPerInch);
    ParseStyleAttribute(a->Name, *style);
  }
  FDoc->FPropStack->PushNewProp(HtmlSy, style.get(), attrs.get(), u"");
  // The html element's background is the page's, as the body's is.
  std::u16string image;
  if (Top().GetBackgroundImage(image) && !image.empty()) {
    PtPositionRec pos;
    Top().GetBackgroundPos(0, 0, pos);
    FDoc->SetBackgroundImage(image, pos);
  }
  const TColor bg = Top().GetBackgroundColor();
  if (bg != NoColor) FDoc->SetBackground(static_cast<TColor>(bg | PaletteRelativeFlag()));
}

void THtmlParser::DoBody(const TSymbolSet& stop) {
  while (Sy() != EofSy) {
    const TElemSymb s = Sy();
    if (Has(stop, s)) return;
    if (DoHeadElement()) continue;
    if (s == StringSy) {
      DoInline();
    } else if (s == XmlSy) {
      FTok->IsXHTML = IsXHTML = true;
      // The declared encoding holds for the bytes after the declaration (the properties keep theirs).
      const TAttribute* a = nullptr;
      if (FTok->Attributes.Find(u"ENCODING", a)) FTok->SwitchBufferCodePage(a->Name);
      Next();
    } else if (s == HtmlSy) {
      if (SectionList == BodyBlock->MyCell.get() && BodyBlock->MyCell->Count() == 0 && TableLevel == 0)
        PendingHtml = FTok->Attributes.Clone();
      Next();
    } else if (In(s, StyleSy, BaseFontSy) || In(s, HRSy, MapSy) || In(s, PageSy, ObjectEndSy) ||
               In(s, SpanSy, AEndSy) || In(s, H1Sy, H6EndSy) || s == PreSy || s == TableSy ||
               In(s, LabelSy, SelectSy) || In(s, ButtonSy, TextAreaEndSy)) {
      ApplyPendingHtml();
      DoInline();
    } else if (s == BodySy) {
      ApplyPendingHtml();
      DoBodyTag();
    } else if (s == PSy) {
      ApplyPendingHtml();
      DoParagraph(stop);
    } else if (IsPlainBlockStart(s) || s == CenterSy || s == AddressSy || s == FieldsetSy || s == LegendSy) {
      ApplyPendingHtml();
      DoBlock(stop);
    } else if (IsListStart(s)) {
      ApplyPendingHtml();
      DoList(s, stop);
      if (!Has(stop, Sy())) Next();
    } else if (s == LISy) {
      ApplyPendingHtml();
      DoListItem(liAloneSy, LISy, stop, false, u'1', 1);
    } else if (s == DDSy || s == DTSy) {
      ApplyPendingHtml();
      DoListItem(DLSy, s, stop, false, u'1', 1);
    } else if (s == FormSy) {
      ApplyPendingHtml();
      DoForm(stop);
    } else if (s == FormEndSy) {
      if (FormBuilder) FormBuilder->EndForm();
      Next();
    } else {
      Next();
    }
  }
  Next();
}

void THtmlParser::AddText() {
  const TTokenObj& t = FTok->LCToken;
  // The text's own white space decides, which may differ from that of the block around it (a span).
  ThtWhiteSpaceStyle whiteSpace = Section->WhiteSpaceStyle;
  if (const TPropValue& ws = Top().Props[piWhiteSpace];
      VarIsInt(ws) && VarInt(ws) >= wsNormal && VarInt(ws) <= wsPreLine)
    whiteSpace = static_cast<ThtWhiteSpaceStyle>(VarInt(ws));
  else if (VarIsStr(ws))
    KeywordToWhiteSpace(VarStr(ws), whiteSpace);
  if (whiteSpace == wsPreWrap && !FTok->WhiteRuns.empty()) {
    // Pre-wrap text keeps its spaces, and its line ends become line breaks.
    TTokenObj kept;
    size_t next = 0;
    for (int i = 1; i <= t.Count(); ++i) {
      if (next < FTok->WhiteRuns.size() && FTok->WhiteRuns[next].first == i) {
        for (const char16_t c : FTok->WhiteRuns[next].second)
          kept.AddUnicodeChar(c == u'\n' ? BreakMark : u' ', t.Index(i));
        ++next;
      } else {
        kept.AddUnicodeChar(t.Char(i), t.Index(i));
      }
    }
    Section->AddTokenObj(kept);
    return;
  }
  if (whiteSpace != wsPreLine || FTok->LineEnds.empty()) {
    Section->AddTokenObj(t);
    return;
  }
  // Pre-line text keeps its line ends: each becomes a line break (the spaces around it go with the others).
  TTokenObj kept;
  size_t next = 0;
  for (int i = 1; i <= t.Count(); ++i) {
    int lineEnds = 0;
    for (; next < FTok->LineEnds.size() && FTok->LineEnds[next] == i; ++next) ++lineEnds;
    if (lineEnds == 0) kept.AddUnicodeChar(t.Char(i), t.Index(i));
    for (int k = 0; k < lineEnds; ++k) kept.AddUnicodeChar(BreakMark, t.Index(i));
  }
  Section->AddTokenObj(kept);
}

void THtmlParser::DoInline() {
  if (DoHeadElement()) return;
  const TElemSymb s = Sy();
  switch (s) {
    case StringSy:
      if (Section) {
        AddText();
      } else if (!(FTok->LCToken.Count() == 1 && FTok->LCToken.S() == u" ")) {
        NewSection(true, true);
        AddText();
      }
      Next();
      return;
    case BaseFontSy:
    case FontSy:
      DoFont(false);
      if (Section) Section->ChangeFont(Top());
      Next();
      return;
    case HRSy:
      DoHR();
      return;
    case BRSy:
      DoBreak();
      return;
    case PageSy: {
      CloseSection();
      std::unique_ptr<TSectionBase> page = std::make_unique<TPage>(SectionList, nullptr, &Top());
      SectionList->Add(page, FTok->TagIndex);
      Next();
      return;
    }
    case NoBrSy:
    case NoBrEndSy:
      SetNoBreak(s == NoBrSy);
      Next();
      return;
    case WbrSy:
      if (Section) Section->AddOpBrk();
      Next();
      return;
    case ASy:
      DoAnchor();
      Next();
      return;
    case AEndSy:
      EndLink();
      Next();
      return;
    case PreSy: {
      const TAttribute* a = nullptr;
      if (FTok->Attributes.Find(u"WRAP", a)) {
        CloseSection();
        PushElement(PreSy);
        Next();
      } else {
        DoPre();
      }
      return;
    }
    case PreEndSy:
      PopElement(PreSy);
      Next();
      return;
    case TableSy:
      DoTable();
      return;
    case TextAreaSy:
    case SelectSy:
    case InputSy:
      DoFormControl();
      return;
    case ObjectSy:
      DoObject();
      return;
    case PanelSy:
    case IFrameSy:
    case ProgressSy:
    case MeterSy:
      DoEmbeddedControl();
      return;
    case ImageSy:
      DoImage();
      return;
    case MapSy:
      DoMap();
      return;
    default:
      break;
  }
  if (In(s, H1Sy, H6Sy)) {
    DoHeading();
    return;
  }
  if (s == SpanSy || In(s, BSy, TTSy) || In(s, EmSy, DfnSy) || In(s, DelSy, TimeSy) || s == LabelSy || s == ButtonSy) {
    if (FDepth < kMaxOpenLevels) {
      ++FDepth;  // inline elements count until their end tag pops them
      PushElement(s);
      Top().SetFontBG();
      if (Top().HasBorderStyle()) FDoc->ProcessInlines(SIndex(), Top(), true);
      if (Section) Section->ChangeFont(Top());
    }
    Next();
    return;
  }
  if (s == SpanEndSy || In(s, FontEndSy, TTEndSy) || In(s, EmEndSy, DfnEndSy) || In(s, DelEndSy, TimeEndSy) ||
      s == LabelEndSy || s == ButtonEndSy) {
    const TElemSymb start = StartSymbolOf(s);
    bool open = false;
    for (int i = FDoc->FPropStack->Count() - 1; i >= 1 && !open; --i) open = (*FDoc->FPropStack)[i].PropSym == start;
    if (open) {
      PopElement(start);
      if (FDepth > 0) --FDepth;
    }
    if (Section) Section->ChangeFont(Top());
    Next();
    return;
  }
  // Tables, form controls, pictures, frames, panels, progress bars, meters, objects, maps, style and script
  // elements are read by the layers that bring those objects; until then their text flows as ordinary text.
  Next();
}

void THtmlParser::DoImage() {
  AddInlineObject();
  Next();
}

void THtmlParser::AddInlineObject() {
  const TElemSymb s = Sy();
  if (s != ImageSy && !FormBuilder) return;  // without a form layer the element is skipped
  if (!Section) NewSection(true, true);
  PushElement(s);
  if (s == ImageSy) {
    // The border attribute, where the style gives no border of its own, is a solid line of that width in the
    // text's colour (a link's inside a link) around the picture, drawn and taking its room as a style's border.
    const TAttribute* border = nullptr;
    const int attrBorder =
        FTok->Attributes.Find(BorderSy, border) && !Top().BorderStyleNotBlank() ? std::clamp(border->Value, 0, 10) : 0;
    if (attrBorder > 0) {
      const std::u16string width = css::Widen(std::to_string(attrBorder)) + u"px";
      for (int i = BorderTopWidth; i <= BorderLeftWidth; ++i) Top().Props[static_cast<size_t>(i)] = width;
      for (int i = BorderTopStyle; i <= BorderLeftStyle; ++i)
        Top().Props[static_cast<size_t>(i)] = std::u16string(u"solid");
    }
    auto image = std::make_unique<TImageObj>(SectionList, Section->Len, &FTok->Attributes, &Top());
    TImageObj* raw = image.get();
    Section->AddObject(std::move(image), FTok->TagIndex);
    raw->ProcessProperties(&Top());
    if (attrBorder > 0) {
      // Still the attribute's border: the picture's own width (no frame of a missing picture inside it).
      raw->BorderWidth = attrBorder;
      raw->NoBorder = false;
    }
  }
  // A picture that is not visible keeps its room unseen: no frame either.
  if (Top().HasBorderStyle() && !(s == ImageSy && Top().GetVisibility() == viHidden))
    FDoc->ProcessInlineObject(FTok->TagIndex, Top());
  if (s != ImageSy) FormBuilder->AddEmbeddedControl(s, FTok->Attributes, Top(), *Section, FTok->TagIndex);
  PopElement(s);
}

void THtmlParser::DoMap(bool readOn) {
  auto map = std::make_unique<TMapItem>();
  const TAttribute* a = nullptr;
  if (FTok->Attributes.Find(NameSy, a)) map->MapName = Upper(a->Name);
  Next();
  int others = 0;
  while (Sy() != MapEndSy && Sy() != EofSy) {
    // Three stray elements inside: this was no map; the next symbol is left to the caller.
    if (others >= 3) return;
    if (Sy() == AreaSy)
      map->AddArea(FTok->Attributes);
    else if (Sy() != StringSy)
      ++others;
    Next();
  }
  if (Sy() == MapEndSy) {
    FDoc->MapList.push_back(std::move(map));
    if (readOn) Next();
  }
}

void THtmlParser::DoParagraph(const TSymbolSet& stop) {
  if (Has(stop, PSy)) return;
  if (FDepth >= kMaxOpenLevels) {
    Next();
    return;
  }
  ++FDepth;
  CloseSection();
  PushElement(PSy);
  TCellBasic* owner = SectionList;
  TBlock* b = AddBlock(std::make_unique<TBlock>(SectionList, &FTok->Attributes, &Top()));
  SectionList = b->MyCell.get();
  NewSection(true, true);
  FTok->SkipWhiteSpace();
  Next();
  while (!Has(stop, Sy()) && IsParagraphContent(Sy())) {
    if (Sy() == CommandSy)
      Next();
    else
      DoInline();
  }
  if (Sy() == TableSy) b->MargArray[MarginBottom] = 0;
  CloseSection();
  EndLink();
  PopElement(PSy);
  SectionList = owner;
  --FDepth;
  if (Sy() == PEndSy) Next();
}

void THtmlParser::DoBreak() {
  PushElement(BRSy);
  const TAttribute* a = nullptr;
  const bool clearing = FTok->Attributes.Find(ClearSy, a) || VarIsStr(Top().Props[Clear]);
  bool before = false, after = false, intact = false;
  Top().GetPageBreaks(before, after, intact);
  if (clearing) {
    CloseSection();
    std::unique_ptr<TSectionBase> br = std::make_unique<TLineBreak>(SectionList, &FTok->Attributes, &Top());
    PopElement(BRSy);
    SectionList->Add(br, FTok->TagIndex);
    if (before || after) {
      std::unique_ptr<TSectionBase> page = std::make_unique<TPage>(SectionList, nullptr, &Top());
      SectionList->Add(page, FTok->TagIndex);
      NewSection(false, true);
    }
  } else {
    PopElement(BRSy);
    if (!Section) NewSection(false, true);
    Section->AddChar(BreakMark, FTok->TagIndex);
    CloseSection();
    if (before || after) {
      std::unique_ptr<TSectionBase> page = std::make_unique<TPage>(SectionList, nullptr, &Top());
      SectionList->Add(page, FTok->TagIndex);
    }
    NewSection(false, true);
  }
  Next();
}

void THtmlParser::DoBlock(const TSymbolSet& stop) {
  const TElemSymb s = Sy();
  if (FDepth >= kMaxOpenLevels) {
    Next();  // too deep: the start tag is ignored and the content joins the enclosing element
    return;
  }
  ++FDepth;
  if (s == CenterSy) {
    DoCenter(stop);
  } else if (s == AddressSy) {
    CloseSection();
    TSymbolSet st = stop;
    st.set(AddressEndSy);
    DoList(AddressSy, st);
    if (Sy() == AddressEndSy) Next();
  } else if (s == LegendSy) {
    DoLegend(stop);
  } else {
    CloseSection();
    PushElement(s);
    ApplyAlign();
    TCellBasic* owner = SectionList;
    TBlock* b = AddBlock(s == FieldsetSy ? std::make_unique<TFieldsetBlock>(SectionList, &FTok->Attributes, &Top())
                                         : std::make_unique<TBlock>(SectionList, &FTok->Attributes, &Top()));
    SectionList = b->MyCell.get();
    NewSection(true, true);
    Next();
    const TElemSymb end = EndSymbolOf(s);
    TSymbolSet st = stop;
    st.set(end);
    DoBody(st);
    CloseSection();
    EndLink();
    PopElement(s);
    FinishBlock(b);
    SectionList = owner;
    if (s == FieldsetSy) NewSection(true, false);
    if (Sy() == end) Next();
  }
  --FDepth;
}

// A legend directly inside a fieldset fills the fieldset's legend cell; anywhere else it is an ordinary run of
// content.
void THtmlParser::DoLegend(const TSymbolSet& stop) {
  CloseSection();
  PushElement(LegendSy);
  ApplyAlign();
  TCellBasic* owner = SectionList;
  auto* fieldset = dynamic_cast<TFieldsetBlock*>(SectionList->FOwnerBlock);
  const bool inside = fieldset && SectionList == fieldset->MyCell.get();
  if (inside) SectionList = fieldset->FLegend.get();
  NewSection(true, true);
  Next();
  TSymbolSet st = stop;
  st.set(LegendEndSy);
  DoBody(st);
  CloseSection();
  EndLink();
  PopElement(LegendSy);
  if (inside) {
    SectionList = owner;
    NewSection(true, false);
  }
  if (Sy() == LegendEndSy) Next();
}

void THtmlParser::DoCenter(const TSymbolSet& stop) {
  CloseSection();
  FDoc->FPropStack->PushNewProp(CenterSy, nullptr, nullptr, u"");
  Next();
  TSymbolSet st = stop;
  st.set(CenterEndSy);
  DoBody(st);
  CloseSection();
  PopElement(CenterSy);
  if (Sy() == CenterEndSy) Next();
}

void THtmlParser::DoHeading() {
  const TElemSymb s = Sy();
  const TElemSymb end = EndSymbolOf(s);
  if (FDepth >= kMaxOpenLevels) {
    Next();
    return;
  }
  ++FDepth;
  CloseSection();
  PushElement(s);
  ApplyAlign();
  FTok->SkipWhiteSpace();
  Next();
  if (Sy() == CenterSy) {
    Top().Assign(TPropValue(std::u16string(u"center")), TextAlign);
    Next();
  }
  TCellBasic* owner = SectionList;
  TBlock* b = AddBlock(std::make_unique<TBlock>(SectionList, &FTok->Attributes, &Top()));
  SectionList = b->MyCell.get();
  NewSection(true, true);
  for (;;) {
    const TElemSymb t = Sy();
    if (t == CommandSy) {
      Next();
    } else if (t == StringSy || In(t, StyleSy, BaseFontSy) || In(t, HRSy, PanelSy) || In(t, ProgressSy, MeterEndSy) ||
               In(t, ObjectSy, ObjectEndSy) || In(t, SpanSy, AEndSy) || In(t, LabelSy, SelectSy) ||
               In(t, ButtonSy, TextAreaEndSy)) {
      DoInline();
    } else if (t == PSy) {
      DoParagraph(TSymbolSet{});
    } else if (t == DivSy || In(t, ArticleSy, AsideSy) || In(t, HGroupSy, FooterSy)) {
      DoBlock(Set({end}));
    } else {
      break;
    }
  }
  CloseSection();
  EndLink();  // a link left open in a heading ends with it
  PopElement(s);
  (void)b;
  SectionList = owner;
  --FDepth;
  if (Sy() == end) Next();
}

void THtmlParser::DoList(TElemSymb sym, const TSymbolSet& stop) {
  if (FDepth >= kMaxOpenLevels) {
    Next();  // too deep: the start tag is ignored and the content joins the enclosing element
    return;
  }
  ++FDepth;
  DoListContent(sym, stop);
  --FDepth;
}

void THtmlParser::DoListContent(TElemSymb sym, const TSymbolSet& stop) {
  const TElemSymb end = EndSymbolOf(sym);
  char16_t indexType = u'1';
  bool plain = false;
  int number = 1;
  const TAttribute* a = nullptr;
  if (sym == OLSy) {
    if (FTok->Attributes.Find(StartSy, a) && a->Value >= 0) number = a->Value;
    if (FTok->Attributes.Find(TypeSy, a) && !a->Name.empty()) indexType = a->Name[0];
  } else if (sym == ULSy) {
    if (FTok->Attributes.Find(PlainSy, a)) plain = true;
    if (FTok->Attributes.Find(TypeSy, a)) {
      const std::u16string t = Lower(a->Name);
      if (t == u"none" || t == u"plain") plain = true;
      if (t == u"disc") indexType = u'd';
      if (t == u"circle") indexType = u'c';
      if (t == u"square") indexType = u's';
    }
  }
  CloseSection();
  PushElement(sym);
  TCellBasic* owner = SectionList;
  TBlock* b = AddBlock(std::make_unique<TListBlock>(SectionList, &FTok->Attributes, &Top()));
  SectionList = b->MyCell.get();
  Next();
  if (Sy() == BlockQuoteEndSy || Sy() == OLEndSy || In(Sy(), ULEndSy, DLEndSy)) {
    PopElement(StartSymbolOf(Sy()));
    SectionList = owner;
    return;
  }
  const bool counted = sym != AddressSy;
  if (counted) ++ListLevel;
  TSymbolSet listStop = stop;
  listStop.set(end);
  for (;;) {
    const TElemSymb t = Sy();
    if (t == EofSy || t == end || Has(stop, t)) break;
    if (t == StringSy || In(t, StyleSy, ScriptEndSy) || t == BaseFontSy || In(t, HRSy, MapSy) ||
        In(t, PageSy, ObjectEndSy) || In(t, SpanSy, DfnEndSy) || t == MarkSy || t == TimeSy ||
        In(t, MarkEndSy, AEndSy) || In(t, H1Sy, H6EndSy) || t == PreSy || t == TableSy || In(t, LabelSy, SelectSy) ||
        In(t, ButtonSy, TextAreaEndSy)) {
      DoInline();
    } else if (t == PSy) {
      DoParagraph(listStop);
      if (Sy() == t) Next();  // a paragraph that could not open (its start in the stop set)
    } else if (t == DivSy || t == CenterSy || In(t, ArticleSy, AsideSy) || In(t, HGroupSy, FooterSy)) {
      DoBlock(listStop | kListGuard);
    } else if (t == FormSy) {
      DoForm(listStop | kListGuard);
    } else if (t == AddressSy || t == BlockQuoteSy) {
      DoBlock(listStop);
    } else if (IsListStart(t)) {
      DoList(t, listStop);
      if (!Has(listStop, Sy())) Next();
    } else if (t == LISy || t == DDSy || t == DTSy) {
      if (t == LISy && FTok->Attributes.Find(ValueSy, a) && a->Value != 0) number = a->Value;
      DoListItem(sym, t, listStop, plain, indexType, number);
      if (number < INT_MAX) ++number;  // items after the largest number keep it
    } else {
      Next();
    }
  }
  if (counted) --ListLevel;
  CloseSection();
  FinishBlock(b);
  EndLink();
  PopElement(sym);
  SectionList = owner;
}

void THtmlParser::DoListItem(TElemSymb listType, TElemSymb itemSym, const TSymbolSet& stop, bool plain,
                             char16_t indexType, int number) {
  if (FDepth >= kMaxOpenLevels) {
    Next();
    return;
  }
  ++FDepth;
  CloseSection();
  PushElement(itemSym);
  TCellBasic* owner = SectionList;
  auto li =
      std::make_unique<TBlockLI>(SectionList, &FTok->Attributes, &Top(), listType, plain, indexType, number, ListLevel);
  TBlock* b = AddBlock(std::move(li));
  SectionList = b->MyCell.get();
  NewSection(true, true);
  TSection* first = Section.get();
  FTok->SkipWhiteSpace();
  Next();
  const bool inList = listType == OLSy || In(listType, ULSy, DLSy);
  for (;;) {
    const TElemSymb t = Sy();
    if (Has(stop, t) && t != PSy) break;
    if (t == CommandSy || t == PEndSy) {
      Next();
    } else if (t == StringSy || In(t, StyleSy, BaseFontSy) || In(t, BRSy, MapSy) || In(t, PageSy, ObjectEndSy) ||
               In(t, SpanSy, AEndSy) || In(t, H1Sy, H6Sy) || t == TableSy || In(t, LabelSy, SelectSy) ||
               In(t, ButtonSy, TextAreaEndSy)) {
      DoInline();
    } else if (t == PSy) {
      if (!inList) break;
      DoParagraph(TSymbolSet{});
    } else if (t == DivSy || t == CenterSy || In(t, ArticleSy, AsideSy) || In(t, HGroupSy, BlockQuoteSy) ||
               t == FieldsetSy) {
      DoBlock(stop);
    } else if (t == FormSy) {
      DoForm(stop);
    } else if (IsListStart(t)) {
      DoList(t, stop);
      CheckLastBottomMargin(*b->MyCell);
      Next();
    } else {
      break;
    }
  }
  if (Section && Section.get() == first && Section->BuffS.empty() && Section->XP.empty())
    Section->AddChar(0xA0, FTok->TagIndex);
  CloseSection();
  CheckLastBottomMargin(*b->MyCell);
  b->CollapseNestedMargins();
  PopElement(itemSym);
  SectionList = owner;
  --FDepth;
}

void THtmlParser::DoFont(bool preformatted) {
  const bool baseFont = Sy() == BaseFontSy;
  const TAttribute* a = nullptr;
  TColor color = NoColor;
  bool hasColor = false;
  std::u16string face;
  int size = 0;
  bool charSetKnown = false;
  uint8_t charSet = 1;
  // A known charset switches the enclosing element and the buffer: the text after the tag is read in it.
  for (int i = 0; i < FTok->Attributes.Count(); ++i) {
    TAttribute& at = FTok->Attributes[i];
    if (at.Which != CharSetSy) continue;
    if (FTok->SwitchCodePage(at.Name)) {
      charSetKnown = true;
      charSet = Top().CharSet();
      at.CodePage = Top().CodePage();
    }
    break;
  }
  if (FTok->Attributes.Find(ColorSy, a)) hasColor = ParseColor(a->Name, false, color);
  if (!baseFont && FTok->Attributes.Find(FaceSy, a) && !a->Name.empty()) face = a->Name;
  if (FTok->Attributes.Find(SizeSy, a)) {
    const std::u16string& v = a->Name;
    size = a->Value;
    // Relative to the base font (1 to 7): any step of more than 7 lands on an end of the scale.
    if (v.size() > 1 && (v[0] == u'+' || v[0] == u'-')) size = std::clamp(size, -8, 8) + BaseFontSize;
    size = std::clamp(size, 1, 7);
    if (baseFont) BaseFontSize = size;
  }
  PushElement(FontSy);
  Top().SetFontBG();
  if (Top().HasBorderStyle()) FDoc->ProcessInlines(SIndex(), Top(), true);
  if (hasColor) Top().Assign(TPropValue(int64_t{static_cast<TColor>(color | PaletteRelativeFlag())}), Color);
  if (size > 0) {
    const ThtFontSizeTables& t = FDoc->Styles->FontSizes();
    Top().Assign(TPropValue(preformatted ? t.PreFontSizeTable[size] : t.FontSizeTable[size]), FontSize);
  }
  if (!face.empty()) Top().Assign(TPropValue(face), FontFamily);
  if (charSetKnown) Top().AssignCharSetAndCodePage(charSet, -1);
}

void THtmlParser::DoAnchor() {
  EndLink();
  const TAttribute* a = nullptr;
  const bool href = FTok->Attributes.Find(HrefSy, a);
  if (href) {
    InHref = true;
    CurrentURLTarget.Clear();
    const TAttribute* target = nullptr;
    FTok->Attributes.Find(TargetSy, target);
    CurrentURLTarget.Assign(a->Name, target ? std::u16string_view(target->Name) : std::u16string_view(),
                            FTok->Attributes, SIndex());
    if (FTok->Attributes.Find(TabIndexSy, a)) CurrentURLTarget.TabIndex = a->Value;
  }
  PushElement(ASy, href ? u"link" : u"");
  Top().SetFontBG();
  // Where the link opens decides whether anyone can see it: hidden itself, or opened inside a block that draws
  // nothing of what it holds (whatever the link asks for). A hidden block among its own words does not hide it.
  if (href)
    CurrentURLTarget.NotVisible =
        Top().GetVisibility() == viHidden || (SectionList && InHiddenBlock(SectionList->FOwnerBlock));
  if (Top().HasBorderStyle()) FDoc->ProcessInlines(SIndex(), Top(), true);
  if (Section)
    Section->ChangeFont(Top());
  else
    NewSection(true, true);
  if (FTok->Attributes.Find(NameSy, a)) {
    std::u16string name = Upper(a->Name);
    if (!name.empty() && name[0] == u'#') name.erase(0, 1);
    FDoc->AddChPosObjectToIDNameList(name, SIndex());
    Section->AnchorName = true;
  }
  if (href) Section->HRef(true, CurrentURLTarget, &FTok->Attributes, Top());
  if (FTok->IsXhtmlEndSy) EndLink();
}

void THtmlParser::EndLink() {
  if (InHref) {
    if (FDoc->LinkList) CurrentURLTarget.SetLast(*FDoc->LinkList, SIndex());
    CurrentURLTarget.Clear();
    InHref = false;
  }
  bool open = false;
  for (int i = FDoc->FPropStack->Count() - 1; i >= 1 && !open; --i) open = (*FDoc->FPropStack)[i].PropSym == ASy;
  if (!open) return;
  PopElement(ASy);
  if (Section) Section->HRef(false, CurrentURLTarget, nullptr, Top());
}

namespace {

// White space between the head and the body tag (a newline after the DOCTYPE, indentation) is no content: it
// must not cost the body its attributes and rules. Text, an object or an anchor is.
bool HoldsContent(const TSection& s) {
  if (s.AnchorName) return true;
  for (char16_t c : s.BuffS)
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f') return true;
  return false;
}

}  // namespace

// The hovered link takes the colour of OLINK: the style list's link colour of the hover state is one the
// cascade never merges into a hovered link, so the colour goes in as a rule for hovered links, unless the
// page's own style sheet already colours them (attributes never override the page's CSS).
void THtmlParser::GiveHoverColor(TColor color) {
  THtmlStyleList& styles = *FDoc->Styles;
  for (const char16_t* key : {u":hover", u"a:hover"})
    if (const TProperties* rule = styles.Find(key); rule && !VarIsEmptyOrUnset(rule->Props[Color])) return;
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  styles.AddModifyProp(u"a:hover", u"color", std::u16string(text, text + 7), false);
}

void THtmlParser::DoBodyTag() {
  const bool content = BodyBlock->MyCell->Count() != 0 || (Section && HoldsContent(*Section));
  if (FBodySeen || content || TableLevel != 0 || SectionList != BodyBlock->MyCell.get()) {
    Next();  // a second body tag, or one after content, is skipped with its attributes
    return;
  }
  FBodySeen = true;
  Section.reset();
  PushElement(BodySy);
  int mw = MarginWidth, mh = MarginHeight;
  const TAttribute* a = nullptr;
  for (int i = 0; i < FTok->Attributes.Count(); ++i) {
    const TAttribute& at = FTok->Attributes[i];
    switch (at.Which) {
      case LeftMarginSy:
      case MarginWidthSy:
        mw = std::clamp(at.Value, 0, 200);
        break;
      case TopMarginSy:
      case MarginHeightSy:
        mh = std::clamp(at.Value, 0, 200);
        break;
      case BGColorSy: {
        TColor c;
        if (ParseColor(at.Name, false, c))
          Top().Assign(TPropValue(int64_t{static_cast<TColor>(c | PaletteRelativeFlag())}), BackgroundColor);
        break;
      }
      case TextSy: {
        TColor c;
        if (ParseColor(at.Name, false, c)) Top().Assign(TPropValue(int64_t{c}), Color);
        break;
      }
      case BackgroundSy:
        Top().Assign(TPropValue(u"url(" + at.Name + u")"), BackgroundImage);
        break;
      case BGPropertiesSy:
        if (Lower(at.Name) == u"fixed") Top().Assign(TPropValue(std::u16string(u"fixed")), BackgroundAttachment);
        break;
      case LinkSy:
      case VLinkSy:
      case OLinkSy: {
        TColor c;
        if (!FDoc->Styles || !ParseColor(at.Name, false, c)) break;
        FDoc->Styles->ModifyLinkColor(at.Which == LinkSy ? u"link" : at.Which == VLinkSy ? u"visited" : u"hover", c);
        if (at.Which == OLinkSy) {
          FDoc->LinksActive = true;
          GiveHoverColor(c);
        }
        break;
      }
      default:
        break;
    }
  }
  (void)a;
  // Old pages colour their tables like their body: in quirks mode tables do not inherit it by themselves.
  if (FUseQuirksMode && FDoc->Styles) FDoc->Styles->FixupTableColor(Top());
  Top().Assign(TPropValue(int64_t{mw}), MarginLeft);
  Top().Assign(TPropValue(int64_t{mw}), MarginRight);
  Top().Assign(TPropValue(int64_t{mh}), MarginTop);
  Top().Assign(TPropValue(int64_t{mh}), MarginBottom);
  // The initial body block gives way to one made with the body's properties.
  std::unique_ptr<TSectionBase> old = FDoc->TakeLast();
  auto body = std::make_unique<TBodyBlock>(FDoc, &FTok->Attributes, &Top());
  SectionList = FDoc;
  BodyBlock = AddBlock(std::move(body));
  SectionList = BodyBlock->MyCell.get();
  NewSection(true, false);
  Next();
}

void THtmlParser::DoPre() {
  // Read character by character: every source line becomes a section of its own.
  CloseSection();
  const int depth = FDoc->FPropStack->Count();  // the stack before the pre element; its entry is at this index
  PushElement(PreSy);
  TCellBasic* owner = SectionList;
  TBlock* block = AddBlock(std::make_unique<TBlock>(SectionList, &FTok->Attributes, &Top()));
  SectionList = block->MyCell.get();
  // Text is read the element's way: preformatted, or (white-space normal and the like) folded into spaces,
  // line ends included.
  ThtWhiteSpaceStyle whiteSpace = wsNormal;
  if (const TPropValue& ws = Top().Props[piWhiteSpace]; VarIsStr(ws)) KeywordToWhiteSpace(VarStr(ws), whiteSpace);
  TTokenObj pending;
  auto open = [&](bool firstItem) {
    Section =
        std::make_unique<TPreFormated>(SectionList, nullptr, &Top(), InHref ? &CurrentURLTarget : nullptr, firstItem);
  };
  auto flush = [&]() {
    if (pending.Count() > 0 && Section) Section->AddTokenObj(pending);
    pending.Clear();
  };
  // Closes the open section, dropping it when it holds no character.
  auto closeDropEmpty = [&]() {
    if (Section && Section->BuffS.empty() && Section->XP.empty())
      Section.reset();
    else
      CloseSection();
  };
  auto swallowLineEnd = [&]() {
    if (FTok->LCh == u'\r') FTok->GetCh();
  };
  open(true);
  bool innerP = false;
  TCellBasic* pOwner = nullptr;
  auto closeInnerP = [&]() {
    flush();
    closeDropEmpty();
    PopElement(PSy);
    SectionList = pOwner;
    innerP = false;
  };
  // A form inside the preformatted text is a block of its own within it.
  bool innerForm = false;
  TCellBasic* formOwner = nullptr;
  auto closeInnerForm = [&]() {
    if (FormBuilder) FormBuilder->EndForm();
    flush();
    closeDropEmpty();
    PopElement(FormSy);
    SectionList = formOwner;
    innerForm = false;
  };
  bool inputEnded = false;
  for (;;) {
    const char16_t c = FTok->LCh;
    if (c == 0) {
      inputEnded = true;
      break;
    }
    if (c >= 1 && c <= 8) {
      FTok->GetCh();
      continue;
    }
    if (c == u'\r') {
      flush();
      CloseSection();
      open(false);
      FTok->GetCh();
      continue;
    }
    if (c != u'<') {
      // Pre-wrap and pre-line text keeps each source line as a section of its own, as pre text does: folded
      // here, a line end inside a run of white space would be lost. The section folds pre-line's spaces.
      FTok->GetTextByWhiteSpace(pending, whiteSpace == wsPreWrap || whiteSpace == wsPreLine ? wsPre : whiteSpace);
      continue;
    }
    Next();
    const TElemSymb t = Sy();
    if (t == PreEndSy || t == TableSy || t == THEndSy || t == TDEndSy || t == EofSy) break;
    if (t == StyleSy || t == ScriptSy || t == MapSy) {
      // Read by symbols up to their end tag; the characters after it are read here again.
      flush();
      if (t == MapSy) {
        THtmlTokenizer::TReaderState beforeLast;
        {
          FResume = &beforeLast;
          struct TEndRecording {
            THtmlTokenizer::TReaderState*& Slot;
            ~TEndRecording() { Slot = nullptr; }
          } endRecording{FResume};
          DoMap(false);
        }
        // A map given up at a stray element: that element is read here.
        if (Sy() != MapEndSy && Sy() != EofSy) FTok->RestoreState(beforeLast);
      } else {
        DoHeadElement(false);
      }
      continue;
    }
    if (t == ObjectSy) {
      // Reading goes on where the object tag stopped taking symbols: after its parameters, or (when the host
      // keeps a panel for it) at its end tag.
      flush();
      THtmlTokenizer::TReaderState resume = FTok->SaveState();
      DoObject(&resume);
      FTok->RestoreState(resume);
      swallowLineEnd();
      continue;
    }
    if (t == StringSy) {
      const TTokenObj& tok = FTok->LCToken;
      for (int i = 1; i <= tok.Count(); ++i) pending.AddUnicodeChar(tok.Char(i), tok.Index(i));
    } else if (t == BRSy) {
      flush();
      CloseSection();
      PushElement(BRSy);
      bool before = false, after = false, intact = false;
      Top().GetPageBreaks(before, after, intact);
      if (before || after) {
        std::unique_ptr<TSectionBase> page = std::make_unique<TPage>(SectionList, nullptr, &Top());
        SectionList->Add(page, FTok->TagIndex);
      }
      PopElement(BRSy);
      open(false);
      swallowLineEnd();
    } else if (t == PageSy) {
      flush();
      CloseSection();
      std::unique_ptr<TSectionBase> page = std::make_unique<TPage>(SectionList, nullptr, &Top());
      SectionList->Add(page, FTok->TagIndex);
      open(false);
    } else if (t == FontSy || t == BaseFontSy) {
      flush();
      DoFont(true);
      if (Section) Section->ChangeFont(Top());
    } else if (t == FontEndSy) {
      if (FDoc->FPropStack->Count() > depth + 1) {  // a font opened inside the pre element
        PopElement(FontSy);
        flush();
        if (Section) Section->ChangeFont(Top());
      }
    } else if (t == ASy) {
      flush();
      DoAnchor();
    } else if (t == AEndSy) {
      flush();
      EndLink();
    } else if (t == PSy) {
      if (innerP) {
        closeInnerP();
      } else {
        flush();
        closeDropEmpty();
      }
      swallowLineEnd();
      PushElement(PSy);
      pOwner = SectionList;
      TBlock* p = AddBlock(std::make_unique<TBlock>(SectionList, &FTok->Attributes, &Top()));
      SectionList = p->MyCell.get();
      open(true);
      innerP = true;
    } else if (t == PEndSy) {
      if (innerP) {
        closeInnerP();
        open(true);
      }
    } else if (t == FormSy) {
      const bool open1 = innerP || innerForm;
      if (innerP) closeInnerP();
      if (innerForm) closeInnerForm();
      if (!open1) {
        flush();
        closeDropEmpty();  // as before a paragraph: the empty line the tag starts does not show
      }
      PushElement(FormSy);
      formOwner = SectionList;
      TBlock* f = AddBlock(std::make_unique<TBlock>(SectionList, &FTok->Attributes, &Top()));
      SectionList = f->MyCell.get();
      if (FormBuilder) FormBuilder->BeginForm(FTok->Attributes);
      open(true);
      innerForm = true;
    } else if (t == FormEndSy) {
      if (innerP) closeInnerP();
      if (innerForm) closeInnerForm();
      if (!Section) open(false);
    } else if (t == ImageSy || t == PanelSy || t == IFrameSy || t == ProgressSy || t == MeterSy) {
      flush();
      AddInlineObject();
    } else if (t == TextAreaSy || t == SelectSy || t == InputSy) {
      flush();
      DoFormControlContent();
    } else if (t == SpanSy || In(t, BSy, TTSy) || In(t, EmSy, DfnSy) || In(t, DelSy, TimeSy) || t == LabelSy ||
               t == ButtonSy) {
      flush();
      if (FDepth < kMaxOpenLevels) {
        ++FDepth;
        PushElement(t);
        Top().SetFontBG();
        if (Top().HasBorderStyle()) FDoc->ProcessInlines(SIndex(), Top(), true);
        if (Section) Section->ChangeFont(Top());
      }
    } else if (t == SpanEndSy || In(t, FontEndSy, TTEndSy) || In(t, EmEndSy, DfnEndSy) || In(t, DelEndSy, TimeEndSy) ||
               t == LabelEndSy || t == ButtonEndSy) {
      flush();
      const TElemSymb start = StartSymbolOf(t);
      for (int i = FDoc->FPropStack->Count() - 1; i > depth; --i)
        if ((*FDoc->FPropStack)[i].PropSym == start) {
          PopElement(start);
          if (FDepth > 0) --FDepth;
          break;
        }
      if (Section) Section->ChangeFont(Top());
    }
    // Any other symbol is dropped.
  }
  flush();
  if (innerP) closeInnerP();
  if (innerForm) closeInnerForm();
  CloseSection();
  // A line break right after the start tag or right before the end tag does not show.
  auto emptyText = [](const TSectionBase* s) {
    auto* t = dynamic_cast<const TSection*>(s);
    return t && t->BuffS.empty();
  };
  TCellBasic& cell = *block->MyCell;
  if (cell.Count() > 0 && emptyText(cell[0])) cell.RemoveFirst();
  if (cell.Count() > 0 && emptyText(cell[cell.Count() - 1])) cell.TakeLast();
  Section.reset();
  // Back to the stack as it was before the element, the element's own entry included.
  while (FDoc->FPropStack->Count() > depth)
    FDoc->FPropStack->PopAProp((*FDoc->FPropStack)[FDoc->FPropStack->Count() - 1].PropSym);
  SectionList = owner;
  // At the end of input the current symbol is still the last tag read (the pre tag itself when nothing
  // followed it): reading on yields the end symbol, so the callers do not see that tag again.
  if (Sy() == PreEndSy || Sy() == EofSy || inputEnded) Next();
}

namespace {

std::u16string AttrText(const TAttributeList& attrs, std::u16string_view name) {
  const TAttribute* a = nullptr;
  return attrs.Find(name, a) ? a->Name : std::u16string();
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool THtmlParser::DoHeadElement(bool readOn) {
  const TAttributeList& attrs = FTok->Attributes;
  switch (Sy()) {
    case TitleElemSy:
      FTok->TitleStart = FTok->TitleEnd = SIndex();
      Next();
      while (Sy() == StringSy) {
        FTok->TitleEnd = SIndex();
        Next();
      }
      return true;
    case BaseSy:
      FBase = AttrText(attrs, u"HREF");
      FBaseTarget = AttrText(attrs, u"TARGET");
      Next();
      return true;
    case MetaSy: {
      std::u16string httpEq = AttrText(attrs, u"HTTP-EQUIV");
      const std::u16string name = AttrText(attrs, u"NAME");
      const TAttribute* a = nullptr;
      std::u16string content;
      if (attrs.Find(u"CONTENT", a)) {
        content = a->Name;
      } else if (attrs.Find(u"CHARSET", a)) {
        httpEq = u"content-type";
        content = a->Name;
      }
      // Only a document's own meta switches the code page (a frame set's head leaves it alone).
      if (FDoc && EqualsNoCase(httpEq, u"content-type")) {
        // "text/html; charset=x" names the charset after "charset="; a bare value is the charset itself.
        std::u16string lower = content;
        for (auto& c : lower)
          if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        const size_t at = lower.find(u"charset=");
        std::u16string charset = at == std::u16string::npos ? content : content.substr(at + 8);
        while (!charset.empty() && (charset.back() == u' ' || charset.back() == u';')) charset.pop_back();
        FTok->SwitchCodePage(charset);
      }
      if (MetaEvent) MetaEvent(httpEq, name, content);
      Next();
      return true;
    }
    case LinkElemSy: {
      std::u16string href = AttrText(attrs, u"HREF");
      const std::u16string media = AttrText(attrs, u"MEDIA");
      const std::u16string rel = AttrText(attrs, u"REL");
      const std::u16string rev = AttrText(attrs, u"REV");
      if (EqualsNoCase(rel, u"stylesheet") && !href.empty() && StreamRequest) {
        try {
          std::u16string path;
          std::unique_ptr<TBuffer> sheet = StreamRequest(href, path);
          if (sheet) {
            sheet->SetPosition(0);
            DoStyleElement(*sheet, path, media, true);
          }
        } catch (const std::exception&) {
          // A sheet that cannot be read is ignored.
        }
        if (StreamRequested) StreamRequested(href);
      }
      if (LinkEvent) LinkEvent(rel, rev, href);
      Next();
      return true;
    }
    case StyleSy: {
      const TAttribute* a = nullptr;
      const bool css = !attrs.Find(u"TYPE", a) || EqualsNoCase(a->Name, u"text/css");
      // A sheet for other media (media="print") is passed over like content that is not CSS: as text up to
      // its end tag, whatever it holds ("<!--" in a print sheet must not start a comment that takes the page).
      const std::u16string media = AttrText(attrs, u"MEDIA");
      const bool applies =
          css && (media.empty() || MediaQueriesMatch(ParseMediaQueryList(media), MatchMediaQuery, this));
      if (applies) {
        DoStyleElement(FBuffer, u"", u"", false);
        // The sheet ends before the "<" of the tag after it: its end tag, or (without one) a tag read as usual.
        FTok->GetCh();
        const THtmlTokenizer::TReaderState atTag = FTok->SaveState();
        Next();
        if (Sy() == StyleEndSy) {
          if (readOn) Next();
        } else if (!readOn) {
          FTok->RestoreState(atTag);
        }
      } else if (!FTok->IsXhtmlEndSy) {
        ReadRawContent(u"</style", -1, nullptr);
        if (readOn) Next();
      } else {
        // Self-closed: no content. The symbol after it is read (left as it was, the element was met again
        // and again while the characters after it ran out, and never left the end of the input).
        FTok->GetCh();
        if (readOn) Next();
      }
      return true;
    }
    case StyleEndSy:
      Next();
      return true;
    case ScriptSy:
      DoScript(readOn);
      return true;
    case BgSoundSy: {
      const TAttribute* src = nullptr;
      if (SoundEvent && attrs.Find(u"SRC", src)) {
        const TAttribute* loop = nullptr;
        SoundEvent(src->Name, attrs.Find(u"LOOP", loop) ? loop->Value : 1, false);
      }
      Next();
      return true;
    }
    default:
      return false;
  }
}

void THtmlParser::DoStyleElement(TBuffer& buffer, std::u16string_view path, std::u16string_view media, bool fromLink) {
  if (!FDoc->Styles) return;
  THtmlStyleTagParser parser(FUseQuirksMode);
  parser.OnMatchMediaQuery = MatchMediaQuery;
  char16_t c = u' ';
  parser.DoStyle(*FDoc->Styles, c, buffer, path, media, fromLink);
}

// The content of an element whose text is not markup (a script, a style sheet not read as CSS): characters up
// to the end tag `endTag` ("</script", any case) or the end of input, into `text` when given (a line end as
// CR LF). After the end tag's name at most `endTagRest` characters (all when below 0) are passed looking for
// its ">"; the character after that ">" is current at the end.
void THtmlParser::ReadRawContent(std::u16string_view endTag, int endTagRest, std::u16string* text) {
  FTok->InScript = true;
  struct EndRaw {
    THtmlTokenizer* t;
    ~EndRaw() { t->InScript = false; }
  } end{FTok.get()};
  FTok->GetCh();  // past the ">" of the start tag
  for (;;) {
    const char16_t c = FTok->LCh;
    if (c == 0) break;
    if (c == u'\r') {
      if (text) *text += u"\r\n";
      FTok->GetCh();
      continue;
    }
    if (c != u'<') {
      if (text) text->push_back(c);
      FTok->GetCh();
      continue;
    }
    // "<" followed by "/" or a letter: collect the word; the end tag's name ends the content.
    std::u16string word(1, u'<');
    FTok->GetCh();
    while (FTok->LCh == u'/' || (FTok->LCh >= u'a' && FTok->LCh <= u'z') || (FTok->LCh >= u'A' && FTok->LCh <= u'Z')) {
      word.push_back(FTok->LCh);
      FTok->GetCh();
    }
    if (EqualsNoCase(word, endTag)) {
      for (int i = 0; (endTagRest < 0 || i < endTagRest) && FTok->LCh != u'>' && FTok->LCh != 0; ++i) FTok->GetCh();
      break;
    }
    if (text) *text += word;
  }
  FTok->InScript = false;
  if (FTok->LCh == u'>') FTok->GetCh();
}

void THtmlParser::DoScript(bool readOn) {
  const TAttributeList& attrs = FTok->Attributes;
  if (FTok->IsXhtmlEndSy) {
    // A self-closed script has no content and raises nothing.
    FTok->GetCh();
    if (readOn) Next();
    return;
  }
  std::u16string contentType = AttrText(attrs, u"TYPE");
  if (contentType.empty()) contentType = AttrText(attrs, u"LANGUAGE");
  const std::u16string name = AttrText(attrs, u"NAME");
  const std::u16string src = AttrText(attrs, u"SRC");
  std::u16string text;
  ReadRawContent(u"</script", 6, &text);
  if (ScriptEvent) ScriptEvent(name, contentType, src, text);
  if (readOn) Next();
}

void THtmlParser::ParseText(ThtDocument& document) {
  FDoc = &document;
  FUseQuirksMode = FDoc->FUseQuirksMode;
  FPixelsPerInch = FDoc->FPixelsPerInch;
  FTok = std::make_unique<THtmlTokenizer>(FBuffer, *this);
  THtmlPropStack& stack = *FDoc->FPropStack;
  stack.Clear();
  auto base = std::make_unique<TProperties>(&stack, FUseQuirksMode, FPixelsPerInch);
  if (FDoc->Styles && FDoc->Styles->DefProp()) base->CopyDefault(*FDoc->Styles->DefProp());
  stack.Add(std::move(base));
  stack.SIndex = -1;
  SectionList = FDoc;
  BodyBlock = AddBlock(std::make_unique<TBodyBlock>(FDoc, nullptr, &Top()));
  SectionList = BodyBlock->MyCell.get();
  try {
    FTok->InScript = true;  // "<" is a character like any other
    FTok->GetCh();
    PushElement(PreSy);
    TCellBasic* owner = SectionList;
    TBlock* block = AddBlock(std::make_unique<TBlock>(SectionList, nullptr, &Top()));
    SectionList = block->MyCell.get();
    auto open = [&]() { Section = std::make_unique<TPreFormated>(SectionList, nullptr, &Top(), nullptr, false); };
    open();
    TTokenObj token;
    auto handOver = [&]() {
      if (token.Count() > 0) Section->AddTokenObj(token);
      token.Clear();
    };
    while (FTok->LCh != 0) {
      const char16_t c = FTok->LCh;
      if (c == u'\r') {
        handOver();
        CloseSection();
        open();
      } else {
        token.AddUnicodeChar(c, SIndex());
        if (token.Count() > 200) handOver();
      }
      FTok->GetCh();
    }
    handOver();
    CloseSection();
    PopElement(PreSy);
    SectionList = owner;
  } catch (const std::exception&) {
    // The document keeps what was built.
  }
  Section.reset();
  stack.Clear();
  FDoc = nullptr;
}

void THtmlParser::DoHR() {
  CloseSection();
  PushElement(HRSy);
  TCellBasic* owner = SectionList;
  // The rule reads its attributes into the properties before the block takes its box values from them.
  auto rule = std::make_unique<THorzLine>(SectionList, &FTok->Attributes, &Top());
  auto block = std::make_unique<THRBlock>(SectionList, &FTok->Attributes, &Top());
  block->Align = rule->Align;
  block->MyHRule = rule.get();
  rule->FOwnerCell = block->MyCell.get();
  rule->FOwnerBlock = block.get();
  std::unique_ptr<TSectionBase> item = std::move(rule);
  block->MyCell->Add(item, FTok->TagIndex);
  AddBlock(std::move(block));
  PopElement(HRSy);
  SectionList = owner;
  Next();
}

}  // namespace tidewell::htmlview
