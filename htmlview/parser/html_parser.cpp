#include "htmlview/parser/html_parser.h"

#include <algorithm>
#include <initializer_list>

#include "htmlview/css/css_parser.h"
#include "htmlview/document/html_section.h"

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
  if (FDoc) FDoc->FPropStack->SIndex = value;
}
int THtmlParser::CodePage() const {
  return FDoc && FDoc->FPropStack->Count() > 0 ? Top().CodePage() : FFallback.CodePage();
}
void THtmlParser::SetCodePage(int value) {
  if (FDoc && FDoc->FPropStack->Count() > 0) Top().SetCodePage(value);
}
void THtmlParser::AddIdName(const std::u16string& id, int sourceIndex) {
  if (FDoc) FDoc->AddChPosObjectToIDNameList(id, sourceIndex);
}

void THtmlParser::PushElement(TElemSymb sym, std::u16string_view pseudo) {
  std::unique_ptr<TProperties> style;
  const TAttribute* a = nullptr;
  if (FTok->Attributes.Find(StyleAttrSy, a)) {
    style = std::make_unique<TProperties>(FDoc->FUseQuirksMode, FDoc->FPixelsPerInch);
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

void THtmlParser::ParseHtml(ThtDocument& document) {
  FDoc = &document;
  FTok = std::make_unique<THtmlTokenizer>(FBuffer, *this);
  if (FTok->IsXHTML) FTok->PreScanXhtmlEncoding();
  THtmlPropStack& stack = *FDoc->FPropStack;
  stack.Clear();
  auto base = std::make_unique<TProperties>(&stack, FDoc->FUseQuirksMode, FDoc->FPixelsPerInch);
  if (FDoc->Styles && FDoc->Styles->DefProp()) base->CopyDefault(*FDoc->Styles->DefProp());
  stack.Add(std::move(base));
  stack.SIndex = -1;
  SectionList = FDoc;
  BodyBlock = AddBlock(std::make_unique<TBlock>(FDoc, nullptr, &Top()));
  SectionList = BodyBlock->MyCell.get();
  NewSection(true, false);

  // Links are counted first: a page with very many gets no keyboard stops for them.
  {
    const int savedIndex = stack.SIndex;
    const int savedPos = FBuffer.Position();
    int count = 0;
    try {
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

void THtmlParser::ApplyPendingHtml() {
  if (!PendingHtml) return;
  std::unique_ptr<TAttributeList> attrs = std::move(PendingHtml);
  std::unique_ptr<TProperties> style;
  const TAttribute* a = nullptr;
  if (attrs->Find(StyleAttrSy, a)) {
    style = std::make_unique<TProperties>(FDoc->FUseQuirksMode, FDoc->FPixelsPerInch);
    ParseStyleAttribute(a->Name, *style);
  }
  FDoc->FPropStack->PushNewProp(HtmlSy, style.get(), attrs.get(), u"");
  const TColor bg = Top().GetBackgroundColor();
  if (bg != NoColor) FDoc->SetBackground(bg);
}

void THtmlParser::DoBody(const TSymbolSet& stop) {
  while (Sy() != EofSy) {
    const TElemSymb s = Sy();
    if (Has(stop, s)) return;
    if (s == StringSy) {
      DoInline();
    } else if (s == XmlSy) {
      FTok->IsXHTML = true;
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
    } else if (IsPlainBlockStart(s) || s == CenterSy || s == AddressSy) {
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

void THtmlParser::DoInline() {
  const TElemSymb s = Sy();
  switch (s) {
    case StringSy:
      if (Section) {
        Section->AddTokenObj(FTok->LCToken);
      } else if (!(FTok->LCToken.Count() == 1 && FTok->LCToken.S() == u" ")) {
        NewSection(true, true);
        Section->AddTokenObj(FTok->LCToken);
      }
      Next();
      return;
    case BaseFontSy:
    case FontSy:
      DoFont();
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
      NoBreak = s == NoBrSy;
      if (NoBreak) FDoc->FNoBreak = true;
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
    default:
      break;
  }
  if (In(s, H1Sy, H6Sy)) {
    DoHeading();
    return;
  }
  if (s == SpanSy || In(s, BSy, TTSy) || In(s, EmSy, DfnSy) || In(s, DelSy, TimeSy) || s == LabelSy ||
      s == ButtonSy) {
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
    for (int i = FDoc->FPropStack->Count() - 1; i >= 1 && !open; --i)
      open = (*FDoc->FPropStack)[i].PropSym == start;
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
  } else {
    CloseSection();
    PushElement(s);
    ApplyAlign();
    TCellBasic* owner = SectionList;
    TBlock* b = AddBlock(std::make_unique<TBlock>(SectionList, &FTok->Attributes, &Top()));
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
    if (Sy() == end) Next();
  }
  --FDepth;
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
    } else if (t == StringSy || In(t, StyleSy, BaseFontSy) || In(t, HRSy, ImageSy) || In(t, ProgressSy, MeterEndSy) ||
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
        In(t, PageSy, ObjectEndSy) || In(t, SpanSy, DfnEndSy) || t == MarkSy || t == TimeSy || In(t, MarkEndSy, AEndSy) ||
        In(t, H1Sy, H6EndSy) || t == PreSy || t == TableSy || In(t, LabelSy, SelectSy) || In(t, ButtonSy, TextAreaEndSy)) {
      DoInline();
    } else if (t == PSy) {
      DoParagraph(listStop);
      if (Sy() == t) Next();  // a paragraph that could not open (its start in the stop set)
    } else if (t == DivSy || t == CenterSy || In(t, ArticleSy, AsideSy) || In(t, HGroupSy, FooterSy)) {
      DoBlock(listStop | kListGuard);
    } else if (t == AddressSy || t == BlockQuoteSy) {
      DoBlock(listStop);
    } else if (IsListStart(t)) {
      DoList(t, listStop);
      if (!Has(listStop, Sy())) Next();
    } else if (t == LISy || t == DDSy || t == DTSy) {
      if (t == LISy && FTok->Attributes.Find(ValueSy, a) && a->Value != 0) number = a->Value;
      DoListItem(sym, t, listStop, plain, indexType, number);
      ++number;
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
  auto li = std::make_unique<TBlockLI>(SectionList, &FTok->Attributes, &Top(), listType, plain, indexType, number,
                                       ListLevel);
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
               In(t, SpanSy, AEndSy) || In(t, H1Sy, H6Sy) || In(t, LabelSy, SelectSy) ||
               In(t, ButtonSy, TextAreaEndSy)) {
      DoInline();
    } else if (t == PSy) {
      if (!inList) break;
      DoParagraph(TSymbolSet{});
    } else if (t == DivSy || t == CenterSy || In(t, ArticleSy, AsideSy) || In(t, HGroupSy, BlockQuoteSy) ||
               t == FieldsetSy) {
      DoBlock(stop);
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

void THtmlParser::DoFont() {
  const bool baseFont = Sy() == BaseFontSy;
  const TAttribute* a = nullptr;
  TColor color = NoColor;
  bool hasColor = false;
  std::u16string face;
  int size = 0;
  if (FTok->Attributes.Find(ColorSy, a)) hasColor = ParseColor(a->Name, false, color);
  if (!baseFont && FTok->Attributes.Find(FaceSy, a) && !a->Name.empty()) face = a->Name;
  if (FTok->Attributes.Find(SizeSy, a)) {
    const std::u16string& v = a->Name;
    size = a->Value;
    if (v.size() > 1 && (v[0] == u'+' || v[0] == u'-')) size += BaseFontSize;
    size = std::clamp(size, 1, 7);
    if (baseFont) BaseFontSize = size;
  }
  PushElement(FontSy);
  Top().SetFontBG();
  if (Top().HasBorderStyle()) FDoc->ProcessInlines(SIndex(), Top(), true);
  if (hasColor) Top().Assign(TPropValue(int64_t{color}), Color);
  if (size > 0) {
    const ThtFontSizeTables& t = FDoc->Styles->FontSizes();
    Top().Assign(TPropValue(NoBreak ? t.PreFontSizeTable[size] : t.FontSizeTable[size]), FontSize);
  }
  if (!face.empty()) Top().Assign(TPropValue(face), FontFamily);
}

void THtmlParser::DoAnchor() {
  EndLink();
  const TAttribute* a = nullptr;
  const bool href = FTok->Attributes.Find(HrefSy, a);
  if (href) {
    InHref = true;
    CurrentURLTarget.Clear();
    CurrentURLTarget.URL = a->Name;
    if (FTok->Attributes.Find(TargetSy, a)) CurrentURLTarget.Target = a->Name;
    if (FTok->Attributes.Find(TabIndexSy, a)) CurrentURLTarget.TabIndex = a->Value;
  }
  PushElement(ASy, href ? u"link" : u"");
  Top().SetFontBG();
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
    CurrentURLTarget.Clear();
    InHref = false;
  }
  bool open = false;
  for (int i = FDoc->FPropStack->Count() - 1; i >= 1 && !open; --i) open = (*FDoc->FPropStack)[i].PropSym == ASy;
  if (!open) return;
  PopElement(ASy);
  if (Section) Section->HRef(false, CurrentURLTarget, nullptr, Top());
}

void THtmlParser::DoBodyTag() {
  const bool content = BodyBlock->MyCell->Count() != 0 || (Section && !Section->XP.empty());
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
        if (ParseColor(at.Name, false, c)) Top().Assign(TPropValue(int64_t{c}), BackgroundColor);
        break;
      }
      case TextSy: {
        TColor c;
        if (ParseColor(at.Name, false, c)) Top().Assign(TPropValue(int64_t{c}), Color);
        break;
      }
      default:
        break;
    }
  }
  (void)a;
  Top().Assign(TPropValue(int64_t{mw}), MarginLeft);
  Top().Assign(TPropValue(int64_t{mw}), MarginRight);
  Top().Assign(TPropValue(int64_t{mh}), MarginTop);
  Top().Assign(TPropValue(int64_t{mh}), MarginBottom);
  // The initial body block gives way to one made with the body's properties.
  std::unique_ptr<TSectionBase> old = FDoc->TakeLast();
  auto body = std::make_unique<TBlock>(FDoc, &FTok->Attributes, &Top());
  SectionList = FDoc;
  BodyBlock = AddBlock(std::move(body));
  SectionList = BodyBlock->MyCell.get();
  NewSection(true, false);
  Next();
}

void THtmlParser::DoPre() {
  CloseSection();
  PushElement(PreSy);
  Section = std::make_unique<TPreFormated>(SectionList, &FTok->Attributes, &Top(),
                                           InHref ? &CurrentURLTarget : nullptr, true);
  TTokenObj token;
  FTok->GetPreText(token);
  if (token.Count() > 0) Section->AddTokenObj(token);
  Next();
  while (Sy() != PreEndSy && Sy() != EofSy) {
    if (Sy() == StringSy) {
      Section->AddTokenObj(FTok->LCToken);
      Next();
    } else {
      DoInline();
    }
  }
  CloseSection();
  PopElement(PreSy);
  Next();
}

void THtmlParser::DoHR() {
  CloseSection();
  PushElement(HRSy);
  TCellBasic* owner = SectionList;
  AddBlock(std::make_unique<TBlock>(SectionList, &FTok->Attributes, &Top()));
  PopElement(HRSy);
  SectionList = owner;
  Next();
}

}  // namespace tidewell::htmlview
