#include "htmlview/document/html_section.h"

#include <algorithm>

#include "htmlview/css/css_units.h"
#include "htmlview/document/ht_document.h"
#include "platform/utf8.h"

namespace tidewell::htmlview {

namespace {

// Case mapping one UTF-16 unit to one unit, so text keeps its length and every source index stays with its
// character (ß and the ligatures, which would grow, stay as they are). Latin, Greek and Cyrillic.
char16_t UpperUnit(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c < 0xB5) return c;
  if (c == 0xB5) return 0x39C;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x131) return u'I';
    if (c == 0x17F) return u'S';
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x178) return c;
    if (oddPairs) return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
    return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? char16_t{0x3A3} : static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  return c;
}

char16_t LowerUnit(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c < 0xC0) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddPairs) return (c % 2 == 1) ? static_cast<char16_t>(c + 1) : c;
    return (c % 2 == 0) ? static_cast<char16_t>(c + 1) : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
  return c;
}

bool IsMark(char16_t c) {
  return c == FormControlMark || c == ObjectMark || c == BreakMark;
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

const char16_t* const kHiddenInlineTags[] = {u"span",   u"nobr",   u"wbr",  u"font", u"b",    u"i",     u"s",
                                             u"strike", u"u",      u"sub",  u"sup",  u"big",  u"small", u"tt",
                                             u"em",     u"strong", u"code", u"kbd",  u"samp", u"cite",  u"var",
                                             u"del",    u"ins",    u"mark", u"time", u"a"};

}  // namespace

struct TSection::TLayoutState {
  ICanvas* Canvas = nullptr;
  int X = 0;
  int Y = 0;  // the running y
  int StartY = 0;
  int AWidth = 0, AHeight = 0, BlHt = 0;
  TIndentManager* IMgr = nullptr;
  int MaxWidth = 0;
  int W0 = 0;
  int Low = 0;
  int YY = 0;
  int LastPlaced = -1;
  int NN = 0;
  bool Hide = false;
  // The first line's indent while that line is fitted (0 on the other lines).
  int LineIndent = 0;
  // The bands of the floats a line places (from these counts on), and the floats themselves with their band:
  // a float that finds no room beside the line goes below it, band and picture together.
  int LineLeftCount = 0, LineRightCount = 0;
  struct TPlaced {
    TFloatingObj* Obj;
    bool Left;
    int Band;
  };
  std::vector<TPlaced> LinePlaced;
  // Floats met after the content of a line with no room beside it, and the floats after them on that line
  // (a float never stands above an earlier one): they go below the finished line.
  std::vector<TFloatingObj*> Deferred;
};

// ---------------------------------------------------------------------------------------------------------
// Building

TSection::TSection(TCellBasic* parent, const TAttributeList* attr, TProperties* prop, const TUrlTarget* anURL,
                   bool firstItem, bool preformatted)
    : TSectionBase(parent, attr, prop, true, TNodeIdSource::AttributesWhenKept), FPreformatted(preformatted) {
  if (FDisplay == pdUnassigned) FDisplay = pdInline;
  ThtFont font;
  if (prop) font = prop->Font();
  Fonts.Add(std::make_unique<TFontObj>(this, font, 0));
  TFontObj* run = Fonts.Last();
  if (prop) {
    run->SetTitle(prop->PropTitle);
    run->NotVisible = prop->GetVisibility() == viHidden;
    ThtAlignmentStyle va;
    if (prop->GetVertAlign(va)) run->SScript = va;
  }
  if (anURL && !anURL->URL.empty()) {
    run->EnsureFontInfo();
    if (prop && prop->FIArray) {
      prop->GetFontInfo(*run->FIArray);
      run->ConvertFont(run->FIArray->Ar[0]);
    }
    run->SetUrl(*anURL);
    if (FDocument && FDocument->LinkList) FDocument->LinkList->push_back(run);
    if (!(FDocument && FDocument->StopTab)) run->CreateTabControl(anURL->TabIndex);
  }
  if (prop) {
    LineHeight = prop->GetLineHeight(std::abs(font.Height));
    if (firstItem) {
      bool pc = false;
      FirstLineIndent = prop->GetTextIndent(pc);
      if (pc) FLPercent = std::min(FirstLineIndent, 90);
    }
    const TPropValue& ta = prop->Props[TextAlign];
    const std::u16string align = VarIsStr(ta) ? VarStr(ta) : u"";
    Justify = align == u"right" ? Right : align == u"center" ? Centered : align == u"justify" ? FullJustify : Left;
    const TPropValue& ww = prop->Props[WordWrap];
    BreakWord = VarIsStr(ww) && VarStr(ww) == u"break-word";
  }
  WhiteSpaceStyle = preformatted ? wsPre : (FDocument && FDocument->FNoBreak) ? wsNoWrap : wsNormal;
  if (prop) {
    const TPropValue& w = prop->Props[piWhiteSpace];
    ThtWhiteSpaceStyle given = WhiteSpaceStyle;
    if (VarIsInt(w) && VarInt(w) >= wsNormal && VarInt(w) <= wsPreLine)
      given = static_cast<ThtWhiteSpaceStyle>(VarInt(w));
    else if (VarIsStr(w))
      KeywordToWhiteSpace(VarStr(w), given);
    // The inherited "normal" of the default sheet does not undo nobr.
    if (!(given == wsNormal && WhiteSpaceStyle == wsNoWrap)) WhiteSpaceStyle = given;
  }
  ReadClearing(FClearing);
  // Everything is read: the caller's properties are not kept past the constructor.
  FProperties = nullptr;
}

TSection::TSection(TCellBasic* parent, const TSection& s) : TSectionBase(parent, s) {
  Len = s.Len;
  BuffS = s.BuffS;
  Brk = s.Brk;
  // The source positions go along: a copy finds its inline borders' characters by them.
  SIndexList = s.SIndexList;
  SourceStep = s.SourceStep;
  Fonts.CreateCopy(this, s.Fonts);
  Images.CreateCopy(parent, &s.Images);
  FormControls.CreateCopy(parent, &s.FormControls);
  Justify = s.Justify;
  LineHeight = s.LineHeight;
  FirstLineIndent = s.FirstLineIndent;
  FLPercent = s.FLPercent;
  BreakWord = s.BreakWord;
  WhiteSpaceStyle = s.WhiteSpaceStyle;
  SectionNumber = s.SectionNumber;
}

TSection::~TSection() {
  if (FDocument && FDocument->LinkList)
    for (const auto& r : Fonts) RemoveFromLinkList(*FDocument->LinkList, r.get());
}

std::unique_ptr<TSectionBase> TSection::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<TSection>(parent, *this);
}

bool TSection::ReadClearing(ThtClearStyle& clr) {
  if (THtmlNode::ReadClearing(clr)) return true;
  return ReadClearAttribute(FAttributes, clr);
}

void TSection::CheckFree() {
  if (!FDocument) return;
  if (FDocument->LinkList)
    for (const auto& r : Fonts) RemoveFromLinkList(*FDocument->LinkList, r.get());
  if (FDocument->IDNameList) FDocument->IDNameList->RemoveObject(this);
}

void TSection::Allocate(int n) {
  if (static_cast<int>(XP.size()) < n) XP.resize(static_cast<size_t>(n));
}

void TSection::AddTokenObj(const TTokenObj& t) {
  const int count = t.Count();
  if (count == 0) return;
  TProperties* top = nullptr;
  if (FDocument && FDocument->FPropStack && FDocument->FPropStack->Count() > 0) top = &FDocument->FPropStack->Last();
  if (top && top->Display() == pdNone)
    for (const char16_t* tag : kHiddenInlineTags)
      if (top->PropTag == tag) return;
  TProperties* style = top ? top : FProperties;
  std::u16string s = t.S();
  if (style) {
    const ThtTextTransformStyle tt = style->GetTextTransform();
    if (tt == txUpper)
      for (auto& c : s) c = UpperUnit(c);
    else if (tt == txLower)
      for (auto& c : s) c = LowerUnit(c);
  }
  // No slack of our own: the vector's growth keeps appends cheap, and a short cell's text does not clear 2 KB.
  if (static_cast<int>(XP.size()) < Len + count + 3) Allocate(Len + count + 3);
  for (int i = 0; i < count; ++i) XP[static_cast<size_t>(Len + i)] = t.Index(i + 1);
  // Pre-line text wraps like normal text and keeps its forced breaks.
  const bool noBreak = FDocument && FDocument->FNoBreak;
  const ThtTextWrap flag =
      (!noBreak && (WhiteSpaceStyle == wsNormal || WhiteSpaceStyle == wsPreWrap || WhiteSpaceStyle == wsPreLine))
          ? twYes
          : twNo;
  Brk.insert(Brk.end(), static_cast<size_t>(count), flag);
  const bool smallCaps = style && style->GetFontVariant() == u"small-caps" && FDocument && FDocument->FPropStack;
  if (!smallCaps) {
    BuffS += s;
    Len += count;
  } else {
    THtmlPropStack& stack = *FDocument->FPropStack;
    bool small = false;
    for (char16_t c : s) {
      const char16_t up = UpperUnit(c);
      if (c != u' ' && !IsDigit(c)) {
        if (up != c && !small) {
          stack.PushNewProp(SmallSy, nullptr, nullptr, u"");
          ChangeFont(stack.Last());
          small = true;
        } else if (up == c && small) {
          stack.PopAProp(SmallSy);
          ChangeFont(stack.Last());
          small = false;
        }
      }
      BuffS += up;
      ++Len;
    }
    if (small) {
      stack.PopAProp(SmallSy);
      ChangeFont(stack.Last());
    }
  }
}

void TSection::AddChar(char16_t c, int index) {
  TTokenObj t;
  t.AddUnicodeChar(c, index);
  AddTokenObj(t);
}

void TSection::AddOpBrk() {
  if (!Brk.empty()) Brk.back() = twOptional;
}

void TSection::ChangeFont(TProperties& prop) {
  TFontObj* last = Fonts.Last();
  TFontObj* run;
  if (last->Pos == Len) {
    last->ReplaceFont(prop.Font());
    run = last;
  } else {
    Fonts.Add(std::make_unique<TFontObj>(this, prop.Font(), Len));
    run = Fonts.Last();
    run->SetUrl(last->Url());
  }
  run->SetTitle(prop.PropTitle);
  run->NotVisible = prop.GetVisibility() == viHidden;
  if (!run->Url().URL.empty()) {
    run->EnsureFontInfo();
    if (prop.FIArray) {
      prop.GetFontInfo(*run->FIArray);
      run->ConvertFont(run->FIArray->Ar[0]);
    }
    if (FDocument && FDocument->LinkList &&
        std::find(FDocument->LinkList->begin(), FDocument->LinkList->end(), run) == FDocument->LinkList->end())
      FDocument->LinkList->push_back(run);
  }
  ThtAlignmentStyle va = aNone;
  run->SScript = (prop.GetVertAlign(va) && (va == aSub || va == aSuper)) ? va : aNone;
}

void TSection::HRef(bool isHRef, const TUrlTarget& anURL, const TAttributeList*, TProperties& prop) {
  TFontObj* last = Fonts.Last();
  TFontObj* run;
  if (last->Pos == Len) {
    last->ReplaceFont(prop.Font());
    run = last;
  } else {
    Fonts.Add(std::make_unique<TFontObj>(this, prop.Font(), Len));
    run = Fonts.Last();
  }
  run->SetTitle(prop.PropTitle);
  run->NotVisible = prop.GetVisibility() == viHidden;
  ThtAlignmentStyle va = aNone;
  run->SScript = (prop.GetVertAlign(va) && (va == aSub || va == aSuper)) ? va : aNone;
  run->SetUrl(anURL);
  if (isHRef) {
    run->EnsureFontInfo();
    if (prop.FIArray) {
      prop.GetFontInfo(*run->FIArray);
      run->ConvertFont(run->FIArray->Ar[0]);
    }
    if (FDocument && FDocument->LinkList &&
        std::find(FDocument->LinkList->begin(), FDocument->LinkList->end(), run) == FDocument->LinkList->end())
      FDocument->LinkList->push_back(run);
    if (!(FDocument && FDocument->StopTab)) run->CreateTabControl(anURL.TabIndex);
  } else {
    run->FIArray.reset();
  }
}

TFloatingObj* TSection::AddObject(std::unique_ptr<TFloatingObj> obj, int index) {
  obj->StartCurs = Len;
  TFloatingObj* raw = obj.get();
  Images.Add(std::move(obj));
  TTokenObj t;
  t.AddUnicodeChar(ObjectMark, index);
  AddTokenObj(t);
  return raw;
}

TFloatingObj* TSection::AddFormControlObj(std::unique_ptr<TFloatingObj> obj, int index, bool noBreak) {
  obj->StartCurs = Len;
  TFloatingObj* raw = obj.get();
  FormControls.Add(std::move(obj));
  TTokenObj t;
  t.AddUnicodeChar(FormControlMark, index);
  AddTokenObj(t);
  if (noBreak && !Brk.empty()) Brk.back() = twNo;
  return raw;
}

void TSection::RemoveChar(int i) {
  if (i < 0 || i >= static_cast<int>(BuffS.size())) return;
  FMarkCursor = {};
  FBreakCursor = {};
  BuffS.erase(static_cast<size_t>(i), 1);
  if (i < static_cast<int>(XP.size())) XP.erase(XP.begin() + i);
  if (i < static_cast<int>(Brk.size())) Brk.erase(Brk.begin() + i);
  Fonts.Decrement(i, FDocument);
  Images.Decrement(i);
  FormControls.Decrement(i);
  Len = static_cast<int>(BuffS.size());
}

void TSection::AppendClosingSpace() {
  const int old = static_cast<int>(BuffS.size());
  Allocate(old + 1);
  XP[static_cast<size_t>(old)] = old > 0 ? XP[static_cast<size_t>(old - 1)] + 1 : 0;
  BuffS += u' ';
  // The space keeps the font before it: a run that starts at the old end moves behind the space.
  if (Fonts.Last()->Pos == old && old > 0) Fonts.Last()->Pos = old + 1;
  Len = static_cast<int>(BuffS.size());
}

void TSection::ProcessText(int) {
  auto ch = [this](int i) { return BuffS[static_cast<size_t>(i)]; };
  auto len = [this] { return static_cast<int>(BuffS.size()); };
  if (WhiteSpaceStyle == wsPre) {
    AppendClosingSpace();
  } else {
    // Pre-wrap text keeps its leading spaces (an indented first line).
    if (WhiteSpaceStyle != wsPreWrap)
      while (len() > 0 && ch(0) == u' ') RemoveChar(0);
    for (int i = 0; i < len();) {
      if (ch(i) == 0xAD) {
        if (i > 0 && Brk[static_cast<size_t>(i - 1)] != twNo) Brk[static_cast<size_t>(i - 1)] = twSoft;
        RemoveChar(i);
      } else {
        ++i;
      }
    }
    if (WhiteSpaceStyle == wsNormal || WhiteSpaceStyle == wsNoWrap || WhiteSpaceStyle == wsPreLine) {
      while (len() > 0 && ch(0) == u' ') RemoveChar(0);
      for (int i = 0; i + 1 < len();) {
        if (ch(i) == u' ' && ch(i + 1) == u' ')
          RemoveChar(Brk[static_cast<size_t>(i)] != twNo ? i + 1 : i);
        else
          ++i;
      }
      for (int i = 0; i + 1 < len(); ++i)
        if (ch(i) == ObjectMark && ch(i + 1) == u' ') {
          TFloatingObj* o = Images.FindObject(i);
          if (o && (o->FFloating == aLeft || o->FFloating == aRight)) RemoveChar(i + 1);
        }
      for (int i = 0; i < len(); ++i) {
        if (ch(i) != BreakMark) continue;
        while (i > 0 && ch(i - 1) == u' ') {
          RemoveChar(i - 1);
          --i;
        }
        while (i + 1 < len() && ch(i + 1) == u' ') RemoveChar(i + 1);
      }
      // The section's end ends its last line, so a final break goes, unless only floats or positioned objects
      // stand before it: the break then still ends a line of the font's height, as a lone break does. After
      // another break (blank lines at the end of pre-line text) it stays too: it ends the last blank line.
      const auto outOfFlowOnly = [&](int end) {
        for (int i = 0; i < end; ++i)
          if (const TFloatingObj* o = ObjectAt(i); !o || o->IsInFlow()) return false;
        return true;
      };
      const bool keepBreak =
          len() > 1 && ch(len() - 1) == BreakMark && (ch(len() - 2) == BreakMark || outOfFlowOnly(len() - 1));
      if (len() > 1 && ch(len() - 1) == BreakMark && !keepBreak) RemoveChar(len() - 1);
      if (len() > 1 && ch(len() - 1) == u' ') RemoveChar(len() - 1);
      if (!(len() == 0 || (len() == 1 && ch(0) == BreakMark) || keepBreak) && ch(len() - 1) != u' ')
        AppendClosingSpace();
    }
  }
  Finish();
  MeasureWhileCached();
}

void TSection::MeasureWhileCached() {
  // The first layout asks every section for its widths before it places anything; on a long page it reaches a
  // section long after the section's text and fonts were made, so it measures them now, while they are still
  // in the processor's cache. Only what the layout would keep: sections with objects (whose sizes come later)
  // or links (whose fonts follow their visited state) are measured when asked.
  if (Len == 0 || Images.Count() != 0 || FormControls.Count() != 0) return;
  for (const auto& run : Fonts)
    if (!run->Url().URL.empty()) return;
  int mn = 0, mx = 0;
  MinMaxWidth(nullptr, mn, mx, 0, 0);
}

void TSection::Finish() {
  Len = static_cast<int>(BuffS.size());
  if (Len == 0) return;
  // The section keeps these for its life: each in one block of its final size.
  Brk.resize(static_cast<size_t>(std::min<int>(static_cast<int>(Brk.size()), Len)));
  Brk.push_back(twYes);
  Brk.shrink_to_fit();
  if (!IsCopy()) {
    // The step of the first two characters (the source's bytes per character) makes the runs; any other step
    // (a tag between, a longer character) starts a new one.
    const int firstStep = Len > 1 ? XP[1] - XP[0] : 1;
    SourceStep = static_cast<uint8_t>(firstStep >= 1 && firstStep <= 4 ? firstStep : 1);
    auto runStart = [this](int i) {
      return i == 0 || XP[static_cast<size_t>(i)] != XP[static_cast<size_t>(i - 1)] + SourceStep;
    };
    int runs = 0;
    for (int i = 0; i < Len; ++i) runs += runStart(i) ? 1 : 0;
    SIndexList.clear();
    SIndexList.reserve(static_cast<size_t>(runs));
    for (int i = 0; i < Len; ++i)
      if (runStart(i)) SIndexList.push_back({i, XP[static_cast<size_t>(i)]});
    XP.clear();
    XP.shrink_to_fit();
  }
  BuffS.shrink_to_fit();
  if (FDocument) SectionNumber = ++FDocument->SectionCount;
}

// ---------------------------------------------------------------------------------------------------------
// Positions

int TSection::FindSourcePos(int docPos) const {
  if (Len == 0 || SIndexList.empty() || docPos < StartCurs || docPos >= StartCurs + Len) return -1;
  const int d = docPos - StartCurs;
  const ThtIndexObj* e = &SIndexList.front();
  for (const auto& x : SIndexList) {
    if (x.Pos > d) break;
    e = &x;
  }
  return e->Index + (d - e->Pos) * SourceStep;
}

bool TSection::SourceRange(int& first, int& last) const {
  if (Len == 0 || SIndexList.empty()) return false;
  first = SIndexList.front().Index;
  last = SIndexList.back().Index + (Len - SIndexList.back().Pos - 1) * SourceStep;
  return true;
}

int TSection::FindDocPos(int sourcePos, bool prev) const {
  if (Len == 0 || SIndexList.empty()) return -1;
  const ThtIndexObj& first = SIndexList.front();
  const ThtIndexObj& last = SIndexList.back();
  const int lastSource = last.Index + (Len - last.Pos - 1) * SourceStep;
  if (prev) {
    if (sourcePos < first.Index) return -1;
    if (sourcePos > lastSource) return StartCurs + Len - 1;
  } else {
    if (sourcePos > lastSource) return -1;
    if (sourcePos <= first.Index) return StartCurs;
  }
  size_t k = 0;
  for (size_t i = 0; i < SIndexList.size(); ++i)
    if (SIndexList[i].Index <= sourcePos) k = i;
  const ThtIndexObj& e = SIndexList[k];
  const int next = k + 1 < SIndexList.size() ? SIndexList[k + 1].Pos : Len;
  // A source position inside a character's bytes lies between it and the next character.
  const int j = (sourcePos - e.Index) / SourceStep;
  const bool between = (sourcePos - e.Index) % SourceStep != 0;
  if (j + (between ? 1 : 0) >= next - e.Pos) return prev ? StartCurs + next - 1 : StartCurs + next;
  return StartCurs + e.Pos + j + (between && !prev ? 1 : 0);
}

bool TSection::GetChAtPos(int pos, char16_t& ch, const TSectionBase*& obj) const {
  ch = 0;
  obj = nullptr;
  if (Len == 0 || pos < StartCurs || pos >= StartCurs + Len) return false;
  ch = BuffS[static_cast<size_t>(pos - StartCurs)];
  obj = this;
  return true;
}

int TSection::FindString(int from, const std::u16string& toFind, bool matchCase) const {
  if (toFind.empty() || Len == 0 || from >= StartCurs + Len) return -1;
  const int start = std::max(0, from - StartCurs);
  std::u16string hay = BuffS, needle = toFind;
  if (!matchCase) {
    for (auto& c : hay) c = LowerUnit(c);
    for (auto& c : needle) c = LowerUnit(c);
  }
  const size_t i = hay.find(needle, static_cast<size_t>(start));
  return i == std::u16string::npos ? -1 : StartCurs + static_cast<int>(i);
}

int TSection::FindStringR(int from, const std::u16string& toFind, bool matchCase) const {
  if (toFind.empty() || Len == 0 || from <= StartCurs) return -1;
  std::u16string hay = BuffS, needle = toFind;
  if (!matchCase) {
    for (auto& c : hay) c = LowerUnit(c);
    for (auto& c : needle) c = LowerUnit(c);
  }
  const int end = std::min(from - StartCurs, Len);
  if (end < static_cast<int>(needle.size())) return -1;
  const size_t i = hay.rfind(needle, static_cast<size_t>(end) - needle.size());
  return i == std::u16string::npos ? -1 : StartCurs + static_cast<int>(i);
}

void TSection::CopySelectedText() {
  if (!FDocument || !FDocument->CB) return;
  const int b = std::max(FDocument->SelB, StartCurs) - StartCurs;
  int e = std::min(FDocument->SelE, StartCurs + Len) - StartCurs;
  // The closing space the section's text ends in is no text of the page.
  if (e == Len && Len > 0 && BuffS[static_cast<size_t>(Len - 1)] == u' ' && WhiteSpaceStyle != wsPreWrap) --e;
  bool added = false;
  for (int i = b; i < e; ++i) {
    const char16_t c = BuffS[static_cast<size_t>(i)];
    if (c == BreakMark)
      FDocument->CB->AddText(u"\r\n");
    else if (c != FormControlMark && c != ObjectMark)
      FDocument->CB->AddText(std::u16string_view(&c, 1));
    else
      continue;
    added = true;
  }
  // The selection goes on past this text: what follows starts a line of its own.
  if (added && FDocument->SelE > StartCurs + Len) FDocument->CB->AddText(u"\r\n");
}

bool TSection::PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy) {
  // Pictures keep their place in the document at their last paint, as the point asked about is given.
  if (Images.PtInObject(x, y, obj, ix, iy)) return true;
  if (FormControls.PtInObject(x, y, obj, ix, iy)) return true;
  return TSectionBase::PtInObject(x, y, obj, ix, iy);
}

TFloatingObj* TSection::FloatAt(int x, int y, int& ix, int& iy) const {
  for (const TFloatingObjList* list : {&Images, &FormControls})
    for (int i = list->Count() - 1; i >= 0; --i) {
      TFloatingObj* o = (*list)[i];
      if ((o->FFloating == aLeft || o->FFloating == aRight) && o->PtInDrawRect(x, y, ix, iy)) return o;
    }
  return nullptr;
}

TSection* TSection::FloatSectionAt(int x, int y) {
  int ix = 0, iy = 0;
  return FloatAt(x, y, ix, iy) ? this : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Measuring

TFloatingObj* TSection::ObjectAt(int pos) const {
  const char16_t c = BuffS[static_cast<size_t>(pos)];
  if (c == ObjectMark) return Images.FindObject(pos);
  if (c == FormControlMark) return FormControls.FindObject(pos);
  return nullptr;
}

TFloatingObj* TSection::FloatPartner(const TFloatingObj& obj) const {
  const int p = obj.StartCurs + 1;
  if (p <= 0 || p >= Len || !IsMark(BuffS[static_cast<size_t>(p)])) return nullptr;
  TFloatingObj* next = ObjectAt(p);
  return next && next != &obj && next->FloatsWithPrevious() && next->FFloating == obj.FFloating ? next : nullptr;
}

int TSection::TMarkCursor::Next(const std::u16string& text, int p, bool (*isMark)(char16_t)) {
  const int n = static_cast<int>(text.size());
  p = std::clamp(p, 0, n);
  // No mark lies in [From, At): any p in between has the same answer. Layout asks with p moving forward, so
  // a pass scans each character about once.
  if (Size == n && From <= p && p <= At) return At;
  int i = p;
  while (i < n && !isMark(text[static_cast<size_t>(i)])) ++i;
  Size = n;
  From = p;
  At = i;
  return i;
}

int TSection::NextMark(int p) const {
  return FMarkCursor.Next(BuffS, p, IsMark);
}

int TSection::NextBreak(int p) const {
  return FBreakCursor.Next(BuffS, p, [](char16_t c) { return c == BreakMark; });
}

// Characters from p that share one font and hold no mark.
int TSection::TextAvail(int p) const {
  TFontObj* fo = nullptr;
  const int n = Fonts.GetFontObjAt(p, Len, fo);
  return std::max(0, std::min({n, Len - p, NextMark(p) - p}));
}

int TSection::TrimmedLineLength(int start, int n) const {
  // Trailing spaces and line ends take no room, nor do floats and positioned objects at the end of a line, so a
  // space before such an object takes none either.
  while (n > 0) {
    const int i = start + n - 1;
    const char16_t c = BuffS[static_cast<size_t>(i)];
    if (c == u' ' || c == BreakMark) {
      --n;
      continue;
    }
    if (!IsMark(c)) break;
    const TFloatingObj* o = ObjectAt(i);
    if (!o || !(o->FFloating == aLeft || o->FFloating == aRight || o->FPositioning == posAbsolute ||
                o->FPositioning == posFixed))
      break;
    --n;
  }
  return n;
}

ThtSize TSection::FindTextSize(int start, int n, bool removeSpaces) const {
  if (removeSpaces) n = TrimmedLineLength(start, n);
  ThtSize r;
  int i = start;
  const int end = start + n;
  while (i < end) {
    if (IsMark(BuffS[static_cast<size_t>(i)])) {
      if (TFloatingObj* o = ObjectAt(i); o && o->FFloating != aLeft && o->FFloating != aRight &&
                                         o->FPositioning != posAbsolute && o->FPositioning != posFixed) {
        r.cx = SatAdd(r.cx, o->TotalWidth());
        r.cy = std::max(r.cy, o->TotalHeight());
      }
      ++i;
      continue;
    }
    const int k = std::min(TextAvail(i), end - i);
    TFontObj* fo = Fonts.GetFontObjAt(i);
    ThtSize s;
    GetTextExtent(*fo->TheFont, BuffS.data() + i, k, s);
    r.cx = SatAdd(r.cx, s.cx + fo->Overhang);
    r.cy = std::max(r.cy, s.cy);
    i += k;
  }
  return r;
}

int TSection::FindTextWidthA(int start, int n) const {
  int w = 0;
  int i = start;
  const int end = start + n;
  while (i < end) {
    if (IsMark(BuffS[static_cast<size_t>(i)])) {
      if (TFloatingObj* o = ObjectAt(i); o && o->IsInFlow()) w = SatAdd(w, o->TotalWidth());
      ++i;
      continue;
    }
    const int k = std::min(TextAvail(i), end - i);
    TFontObj* fo = Fonts.GetFontObjAt(i);
    ThtSize s;
    GetTextExtent(*fo->TheFont, BuffS.data() + i, k, s);
    w = SatAdd(w, s.cx - fo->Overhang);
    i += k;
  }
  return w;
}

int TSection::FindTextWidthB(int start, int n, bool removeSpaces) const {
  int w = FindTextSize(start, n, removeSpaces).cx;
  if (start == 0) {
    if (FLPercent == 0)
      w += FirstLineIndent;
    else
      w = w * 100 / (100 - FLPercent);
  }
  if (n > 0 && Brk[static_cast<size_t>(start + n - 1)] == twSoft) {
    TFontObj* fo = Fonts.GetFontObjAt(start + n - 1);
    w += CharAdvance(*fo->TheFont, u'-');
  }
  return w;
}

bool TSection::HasText() const {
  return Len > 0;
}

// ---------------------------------------------------------------------------------------------------------
// Layout

namespace {

// Is character i the first half of a surrogate pair (a character beyond the basic plane, as the text reaches
// the section in UTF-16) with its second half after it? A line never ends between the two.
bool StartsPair(const std::u16string& b, int i) {
  return i >= 0 && StartsSurrogatePair(b, static_cast<size_t>(i));
}

// May a line end after character i (given its successor)?
bool CanWrapAfter(const std::u16string& b, int i) {
  if (StartsPair(b, i)) return false;
  const char16_t c = b[static_cast<size_t>(i)];
  if (c == u'-') return !(i + 1 < static_cast<int>(b.size()) && IsDigit(b[static_cast<size_t>(i + 1)]));
  if (IsMark(c) || c == u' ' || c == u'/' || c == u'?') return true;
  return c >= 0x3000;
}

}  // namespace

int TSection::DrawLogic1(ICanvas* canvas, int x, int y, int, int, int aWidth, int aHeight, int blHt,
                         TIndentManager* iMgr, int& maxWidth, int& curs) {
  YDraw = DrawTop = ContentTop = y;
  StartCurs = curs;
  Lines.clear();
  TextWidth = 0;
  TIndentManager localMgr;
  if (!iMgr) {
    localMgr.Init(x, aWidth);
    iMgr = &localMgr;
  }
  TLayoutState st;
  st.Canvas = canvas;
  st.X = x;
  FLayoutX = x;
  st.Y = st.StartY = y;
  st.AWidth = aWidth;
  st.AHeight = aHeight;
  st.BlHt = blHt;
  st.IMgr = iMgr;
  st.Hide = FOwnerBlock && FOwnerBlock->HideOverflow();
  int h;
  if (WhiteSpaceStyle == wsNormal || WhiteSpaceStyle == wsPreWrap || WhiteSpaceStyle == wsPreLine) {
    h = LayoutLines(st);
  } else if (HasText()) {
    if (BreakWord) {
      h = LayoutLines(st);
    } else {
      const int saved = iMgr->Width;
      iMgr->Width = 32000;
      h = LayoutLines(st);
      iMgr->Width = saved;
      int mn = 0, mx = 0;
      MinMaxWidth(canvas, mn, mx, aWidth, aHeight);
      st.MaxWidth = mx;
      DrawRect.Right = DrawRect.Left + mx;
    }
  } else {
    const int fh = Fonts[0]->FontHeight;
    SectionHeight = DrawHeight = fh;
    st.MaxWidth = 0;
    ContentBot = DrawBot = y + fh;
    DrawRect = {x, DrawTop, x, DrawTop + fh};
    h = fh;
  }
  maxWidth = st.MaxWidth;
  curs = StartCurs + Len;
  return h;
}

void TSection::SpacerLine(TLayoutState& st, int p, int height) {
  // The text moves down to where it fits: floats its first try placed stay where they went.
  st.LinePlaced.clear();
  st.LineLeftCount = st.IMgr->LeftCount();
  st.LineRightCount = st.IMgr->RightCount();
  ThtLineRec lr;
  lr.Start = p;
  lr.LineHt = height;
  lr.LineImgHt = height;
  Lines.push_back(lr);
  const int y = ExtentAdd(st.Y, height);
  SectionHeight += y - st.Y;
  st.Y = y;
}

int TSection::LayoutLines(TLayoutState& st) {
  TIndentManager& im = *st.IMgr;
  SectionHeight = 0;
  if (Len == 0) {
    const int clear = GetClearAddon(&im, st.Y);
    SectionHeight = DrawHeight = clear;
    ContentBot = DrawBot = st.Y + clear;
    st.MaxWidth = 0;
    DrawWidth = 0;
    DrawRect = {st.X, DrawTop, st.X, DrawBot};
    return clear;
  }
  if (FLPercent != 0) FirstLineIndent = FLPercent * st.AWidth / 100;
  DrawWidth = im.RightSide(st.Y) - st.X;
  st.W0 = std::min(im.RightSide(st.Y) - im.LeftIndent(st.Y), st.AWidth);
  st.MaxWidth = st.W0;
  const int availH = st.AHeight != 0 ? st.AHeight : st.BlHt;
  for (TFloatingObjList* list : {&Images, &FormControls})
    for (const auto& o : *list) {
      o->DrawLogicInline(st.Canvas, Fonts.GetFontObjAt(o->StartCurs), st.W0, availH);
      if (st.Hide && o->GetClientWidth() > st.W0)
        o->SetClientWidth(st.W0);
      else
        st.MaxWidth = std::max(st.MaxWidth, o->GetClientWidth());
    }
  st.YY = st.Y;
  st.LastPlaced = -1;
  st.LinePlaced.clear();
  st.LineLeftCount = im.LeftCount();
  st.LineRightCount = im.RightCount();
  st.Low = st.Y;
  // pre-line keeps the source's line breaks but wraps like normal text: taken as one unbreakable line, a long
  // paragraph would run off the right of the page (and of the printed page) with no way to read it.
  const bool fitting =
      WhiteSpaceStyle == wsNormal || WhiteSpaceStyle == wsPreWrap || WhiteSpaceStyle == wsPreLine || BreakWord;
  const int clear = GetClearAddon(&im, st.Y);
  if (clear > 0) SpacerLine(st, 0, clear);
  auto chr = [this](int i) { return BuffS[static_cast<size_t>(i)]; };
  auto flag = [this](int i) { return Brk[static_cast<size_t>(i)]; };
  auto takeSpaces = [&](int p, int& count) {
    while (p + count < Len && chr(p + count) == u' ') ++count;
  };
  // The spaces that end a full line stay on it, and so does a line end that follows them: it ends this line,
  // not one of its own below (an empty line the text never had).
  auto takeSpacesAndBreak = [&](int p, int& count) {
    takeSpaces(p, count);
    if (p + count < Len && chr(p + count) == BreakMark) ++count;
  };
  int p = 0;
  int guard = 0;
  while (Len - p >= 1) {
    const int rest = Len - p;
    st.NN = 0;
    int fit = -1, count;
    if (fitting) {
      fit = FitLine(st, p, rest);
      count = std::max(fit, 1);
    } else {
      count = rest;
      PlaceFloatsOfUnwrappedLine(st, p, count);
    }
    st.Low = std::max(st.Low, st.Y + st.NN);
    const int skip = (fit != 0) ? 0 : im.GetNextWiderY(st.Y) - st.Y;
    if (skip < 1) {
      if (count < rest) {
        const int q = p + count - 1;
        const int b = p + count;
        const char16_t cq = chr(q), cb = chr(b);
        if (cq == BreakMark && WhiteSpaceStyle == wsPreWrap) {
          // The spaces after a line end indent the next line.
        } else if (cq == BreakMark) {
          takeSpaces(p, count);
        } else if ((cq == u' ' || cq == FormControlMark || cq == ObjectMark ||
                    (cq >= 0x3000 && !StartsPair(BuffS, q))) &&
                   flag(q) != twNo) {
          takeSpacesAndBreak(p, count);
        } else if (cb == u' ' && flag(b) != twNo) {
          ++count;
          takeSpacesAndBreak(p, count);
        } else if ((cb == FormControlMark || cb == ObjectMark) && flag(q) != twNo) {
          // The line ends before the object.
        } else {
          int found = -1;
          for (int c = q; c > p; --c) {
            if (flag(c) != twNo && (flag(c) == twSoft || flag(c) == twOptional || CanWrapAfter(BuffS, c) ||
                                    (c + 1 < Len && chr(c + 1) >= 0x3000 && !StartsPair(BuffS, c)))) {
              found = c;
              break;
            }
          }
          if (found < 0 && (chr(p) == FormControlMark || chr(p) == ObjectMark) && flag(p) != twNo) found = p;
          if (found >= 0) {
            count = found - p + 1;
            takeSpaces(p, count);
          } else if (!BreakWord) {
            int c = q;
            while (true) {
              if (c >= Len - 1) break;
              const char16_t ch = chr(c);
              if ((ch == u'-' && !IsDigit(chr(c + 1))) || ch == u'/' || ch == u'?') break;
              if (flag(c) == twSoft || flag(c) == twOptional) break;
              const char16_t d = chr(c + 1);
              if (flag(c + 1) != twNo && (IsMark(d) || d == u' ' || (d >= 0x3000 && !StartsPair(BuffS, c)))) break;
              ++c;
            }
            count = c - p + 1;
            takeSpacesAndBreak(p, count);
            const int wider = im.GetNextWiderY(st.Y) - st.Y;
            if (wider > 0 && ++guard < 10000) {
              SpacerLine(st, p, wider);
              continue;
            }
            st.MaxWidth = std::max(st.MaxWidth, FindTextSize(p, count, true).cx);
          } else if (StartsPair(BuffS, p + count - 1)) {
            // Cut at any character, the line still keeps each character whole: it ends before one that
            // fitted only by its first half, or holds it whole when it is the line's only character.
            if (count > 1) {
              --count;
            } else {
              count = 2;
              takeSpacesAndBreak(p, count);
            }
          }
        }
      }
    } else {
      const char16_t c = chr(p);
      if (((c == u' ' || c == ObjectMark || c >= 0x3000) && flag(p) != twNo) || c == BreakMark) {
        count = StartsPair(BuffS, p) ? 2 : 1;
        takeSpaces(p, count);
      } else {
        SpacerLine(st, p, skip);
        if (++guard < 10000) continue;
        count = 1;
      }
    }
    count = std::min(count, rest);
    const int lineY = st.Y;
    FinishLine(st, p, count, p + count >= Len);
    FloatsBelowLine(st, lineY, st.Y - lineY);
    PlaceDeferredFloats(st);
    p += count;
  }
  ThtDocument* doc = FDocument;
  if (doc && doc->FirstLineHtPtr && *doc->FirstLineHtPtr == kNoFirstLine) {
    // The first line with text may stand below empty lines (beside a float that left no room for its first
    // word) and below a line that holds floats alone (of no height, at the top): its baseline counts from its
    // own top, so that a list marker is drawn beside it.
    const auto holdsContent = [&](const ThtLineRec& l) {
      for (int i = l.Start; i < l.Start + l.Ln; ++i) {
        const char16_t c = BuffS[static_cast<size_t>(i)];
        // A line ended by a break is a line of the font's height, beside floats or not.
        if (c == BreakMark) return true;
        if (c == u' ' && i == Len - 1) continue;
        if (!IsMark(c)) return true;
        if (const TFloatingObj* o = ObjectAt(i); o && o->IsInFlow()) return true;
      }
      return false;
    };
    int lineTop = YDraw;
    bool found = false;
    for (const ThtLineRec& l : Lines) {
      if (holdsContent(l)) {
        *doc->FirstLineHtPtr = lineTop + l.LineHt + l.SpaceBefore - l.Descent;
        found = true;
        break;
      }
      lineTop = ExtentAdd(lineTop, l.SpaceBefore + l.LineHt + l.SpaceAfter);
    }
    // Floats alone: should no later line of the item hold text, the marker stands on a first line, one of
    // the section's first font at its top (a line without text has no height of its own, and its baseline
    // would put the marker above the item). A later line with text keeps the marker beside it.
    if (!found && !Lines.empty() && doc->FloatLineHtPtr && *doc->FloatLineHtPtr == kNoFirstLine) {
      const TFontObj* fo = Fonts.GetFontObjAt(Lines.front().Start);
      *doc->FloatLineHtPtr = YDraw + (fo ? fo->FontHeight - fo->Descent : 0);
    }
  }
  DrawHeight = std::max(st.Low - st.StartY, SectionHeight);
  ContentBot = st.StartY + SectionHeight;
  DrawBot = st.StartY + DrawHeight;
  if (doc && !IsCopy()) {
    if (SectionNumber % 50 == 0 && doc->SectionCount > 0 && ThisCycle != doc->CycleNumber && doc->OnProgress)
      doc->OnProgress(doc->ProgressStart + SectionNumber * (100 - doc->ProgressStart) / doc->SectionCount);
    ThisCycle = doc->CycleNumber;
  }
  if (st.Hide) st.MaxWidth = std::min(st.MaxWidth, st.W0);
  DrawRect = {st.X, DrawTop, st.X + st.MaxWidth, DrawBot};
  return SectionHeight;
}

int TSection::PlaceFloat(TLayoutState& st, int p, TFloatingObj* obj, int count, int& f, int& w, int& avail) {
  TIndentManager& im = *st.IMgr;
  if (obj->FFloating == aLeft || obj->FFloating == aRight) {
    if (p <= st.LastPlaced) return 0;
    // A pair that floats as one is placed with its first object; the second is passed over.
    TFloatingObj* partner = FloatPartner(*obj);
    st.LastPlaced = partner ? p + 1 : p;
    const int pairWidth = SatAdd(obj->TotalWidth(), partner ? partner->TotalWidth() : 0);
    const int pairHeight = std::max(obj->TotalHeight(), partner ? partner->TotalHeight() : 0);
    // Beside what the line already holds (the spaces that end it aside) there is no room: the float goes below
    // the line, which keeps its text (placed at the line's top instead, it would push that text down below
    // itself). The characters from the line's start to p are those of count.
    if (!st.Deferred.empty() || (w > 0 && pairWidth > avail - FindTextSize(p - count, count, true).cx)) {
      st.Deferred.push_back(obj);
      return 0;
    }
    PlaceFloatAt(st, obj, true);
    st.NN = std::max(st.NN, pairHeight);
    // The first line keeps its indent beside the float.
    avail = im.RightSide(st.Y) - im.LeftIndent(st.Y) - st.LineIndent;
    ++f;
    return count >= f ? 1 : 0;
  }
  if (obj->FPositioning == posAbsolute || obj->FPositioning == posFixed) return 0;
  st.NN = std::max(st.NN, obj->TotalHeight());
  w = SatAdd(w, obj->TotalWidth());
  return w > avail ? 2 : 0;
}

void TSection::PlaceFloatAt(TLayoutState& st, TFloatingObj* obj, bool onLine) {
  TIndentManager& im = *st.IMgr;
  st.YY = std::max(st.YY, st.Y);
  TFloatingObj* partner = FloatPartner(*obj);
  const int tw = SatAdd(obj->TotalWidth(), partner ? partner->TotalWidth() : 0);
  const int th = std::max(obj->TotalHeight(), partner ? partner->TotalHeight() : 0);
  // Floats pushed below one another past the layout's extent are placed at its end, and no longer narrow
  // the lines there (side by side at one height they would push each other sideways beyond int).
  const bool left = obj->FFloating == aLeft;
  const int at = left ? im.AlignLeft(st.YY, tw) : im.AlignRight(st.YY, tw);
  obj->FIndent = at + obj->HSpaceL;
  if (partner) partner->FIndent = SatAdd(at, obj->TotalWidth()) + partner->HSpaceL;
  if (st.YY > kMaxLayoutExtent) {
    st.YY = kMaxLayoutExtent;
  } else {
    if (left)
      im.AddLeft(st.YY, st.YY + th, tw);
    else
      im.AddRight(st.YY, st.YY + th, tw);
    const int band = (left ? im.LeftCount() : im.RightCount()) - 1;
    if (onLine) st.LinePlaced.push_back({obj, left, band});
    if (onLine && partner) st.LinePlaced.push_back({partner, left, band});
  }
  for (TFloatingObj* o : {obj, partner})
    if (o) {
      o->DrawXX = o->FIndent;
      o->DrawYY = o->FloatTop = st.YY + o->VSpaceT;
      // Where the last paint put it is no longer where it is: until painted again, it is found where it is.
      o->DrawRect = {kNotLaidOut, kNotLaidOut, 0, 0};
    }
  // The section is painted down to its lowest float (a float below earlier ones stands below the line too).
  st.Low = std::max(st.Low, ExtentAdd(st.YY, th));
}

void TSection::PlaceDeferredFloats(TLayoutState& st) {
  if (st.Deferred.empty()) return;
  // st.Y is the finished line's bottom.
  for (TFloatingObj* obj : st.Deferred) PlaceFloatAt(st, obj, false);
  st.Deferred.clear();
  st.LineLeftCount = st.IMgr->LeftCount();
  st.LineRightCount = st.IMgr->RightCount();
}

void TSection::PlaceFloatsOfUnwrappedLine(TLayoutState& st, int p, int n) {
  // A line that does not wrap places its floats as one that wraps does: at the line's top where they fit
  // beside what comes before them on it, else below the line.
  TIndentManager& im = *st.IMgr;
  st.LineIndent = p == 0 ? FirstLineIndent : 0;
  int avail = im.RightSide(st.Y) - im.LeftIndent(st.Y) - st.LineIndent;
  int f = -1;
  for (int i = p; i < p + n; ++i) {
    if (!IsMark(BuffS[static_cast<size_t>(i)])) continue;
    TFloatingObj* obj = ObjectAt(i);
    if (!obj || (obj->FFloating != aLeft && obj->FFloating != aRight)) continue;
    int w = FindTextSize(p, i - p, true).cx;
    PlaceFloat(st, i, obj, i - p, f, w, avail);
  }
}

int TSection::FitLine(TLayoutState& st, int p, int rest) {
  TIndentManager& im = *st.IMgr;
  int max = rest;
  bool atBreak = false;
  const int bm = NextBreak(p);
  if (bm < p + rest) {
    max = bm - p;
    atBreak = true;
    if (max == 0) return 1;
  }
  st.LineIndent = p == 0 ? FirstLineIndent : 0;
  const int left = im.LeftIndent(st.Y) + st.LineIndent;
  int avail = im.RightSide(st.Y) - left;
  if (p == 0 && Images.Count() == 0 && FormControls.Count() == 0 && Fonts.Count() == 1 &&
      static_cast<int64_t>(Fonts[0]->tmMaxCharWidth + Fonts[0]->TheFont->CharExtra) * max <= avail &&
      Fonts[0]->tmMaxCharWidth > 0)
    return max + (atBreak ? 1 : 0);
  int count = 0, w = 0, f = -1;
  // A float placed in the line narrows it, and the line is fitted again from its start. The leading marks that
  // such a new pass passes over without a change (floats already placed, absolute objects, marks without an
  // object) are not walked again: a line of many floats would cost the square of their number.
  int quiet = 0;
  while (count < max) {
    const int pos = p + count;
    if (IsMark(BuffS[static_cast<size_t>(pos)])) {
      TFloatingObj* obj = ObjectAt(pos);
      const int r = obj ? PlaceFloat(st, pos, obj, count, f, w, avail) : 0;
      if (count == quiet && (!obj || obj->FFloating == aLeft || obj->FFloating == aRight ||
                             obj->FPositioning == posAbsolute || obj->FPositioning == posFixed))
        quiet = count + 1;
      if (r == 1) {
        count = quiet;
        w = 0;
        continue;
      }
      if (r == 2) break;
      ++count;
      continue;
    }
    const int runLen = std::min(TextAvail(pos), max - count);
    TFontObj* fo = Fonts.GetFontObjAt(pos);
    const ThtFont& font = *fo->TheFont;
    ThtSize size;
    int n = FitTextCount(font, BuffS.data() + pos, runLen, size, avail - w);
    if (n > 0 && Brk[static_cast<size_t>(pos + n - 1)] == twSoft) {
      ThtSize fitted;
      GetTextExtent(font, BuffS.data() + pos, n, fitted);
      if (w + fitted.cx + CharAdvance(font, u'-') > avail) --n;
    }
    if (count + n >= max) {
      count = max;
      break;
    }
    count += n;
    if (n < runLen) break;
    w += size.cx;
  }
  return count + ((atBreak && count == max) ? 1 : 0);
}

void TSection::FloatsBelowLine(TLayoutState& st, int lineY, int lineHeight) {
  TIndentManager& im = *st.IMgr;
  // The floats this line placed lower than its top, for want of room beside what came before them on the
  // line, go below the whole line (its pictures and the part of a run that fit count too); each picture
  // follows its band, so that the lines beside it wrap around it where it is drawn. Floats of earlier lines
  // stay where they are.
  im.AdjustY(st.LineLeftCount, st.LineRightCount, lineY, lineHeight);
  for (const TLayoutState::TPlaced& f : st.LinePlaced) {
    const TIndentList& bands = f.Left ? im.L : im.R;
    if (f.Band >= 0 && f.Band < static_cast<int>(bands.size())) {
      const TIndentRec& band = bands[static_cast<size_t>(f.Band)];
      f.Obj->DrawYY = f.Obj->FloatTop = band.YT + f.Obj->VSpaceT;
      st.Low = std::max(st.Low, band.YB);
    }
  }
  st.LinePlaced.clear();
  st.LineLeftCount = im.LeftCount();
  st.LineRightCount = im.RightCount();
}

void TSection::FinishLine(TLayoutState& st, int p, int n, bool lastLine) {
  TIndentManager& im = *st.IMgr;
  ThtLineRec lr;
  // A line ended by a line break is a line of the font, whatever else it holds (floats alone, say): the
  // break itself opens it, and the text after the break starts below it.
  bool hasText = false;
  for (int i = p; i < p + n && !hasText; ++i) {
    const char16_t c = BuffS[static_cast<size_t>(i)];
    if (c != BreakMark && (IsMark(c) || (c == u' ' && i == Len - 1))) continue;
    hasText = true;
  }
  ThtAlignmentStyle s = aNone;
  const int firstRun = std::max(0, Fonts.IndexAt(p)), lastRun = Fonts.IndexAt(p + n - 1);
  if (hasText) {
    for (int k = firstRun; k <= lastRun; ++k) {
      const TFontObj* r = Fonts[k];
      lr.LineHt = std::max(lr.LineHt, r->FontHeight);
      lr.Descent = std::max(lr.Descent, r->Descent);
      s = r->SScript;
    }
    if (LineHeight != -1) {
      const int l = LineHeight;
      const int d = l - lr.LineHt;
      if (l > lr.LineHt) {
        if (s == aTop) {
          lr.SpaceAfter = d;
        } else if (s == aMiddle) {
          lr.SpaceBefore = d / 2;
          lr.SpaceAfter = d - d / 2;
        } else {
          lr.SpaceBefore = d;
        }
      } else if (l >= 0) {
        lr.SpaceBefore = d / 2;
        lr.SpaceAfter = d - d / 2;
      }
    }
  }
  for (const auto& o : Images) {
    if (o->StartCurs < p || o->StartCurs >= p + n || !o->IsInFlow()) continue;
    o->DrawYY = st.Y;
    const int h = o->TotalHeight();
    switch (o->VertAlign) {
      case aTop:
        lr.SpaceAfter = std::max(lr.SpaceAfter, h - lr.LineHt);
        break;
      case aMiddle: {
        if (lr.LineHt == 0) {
          TFontObj* fo = Fonts.GetFontObjAt(p);
          lr.LineHt = fo->FontHeight;
          lr.Descent = fo->Descent;
        }
        const int e = (h - lr.LineHt) / 2;
        lr.SpaceAfter = std::max(lr.SpaceAfter, e);
        lr.SpaceBefore = std::max(lr.SpaceBefore, h - lr.LineHt - e);
        break;
      }
      case aBaseline:
      case aBottom:
        lr.SpaceBefore = std::max(lr.SpaceBefore, h + lr.Descent - lr.LineHt);
        break;
      default:
        break;
    }
  }
  // The line's descent, final once every object has been through: a middle-aligned object centres itself on
  // the text cell that ends that far below the baseline.
  for (const auto& o : Images)
    if (o->StartCurs >= p && o->StartCurs < p + n && o->IsInFlow()) o->LineDescent = lr.Descent;
  for (const auto& o : FormControls) {
    if (o->StartCurs < p || o->StartCurs >= p + n || !o->IsInFlow()) continue;
    const int h = o->TotalHeight();
    switch (o->VertAlign) {
      case aTop:
        lr.SpaceAfter = std::max(lr.SpaceAfter, h - lr.LineHt);
        break;
      case aMiddle: {
        const int e = (o->GetClientHeight() - lr.LineHt) / 2;
        lr.SpaceAfter = std::max(lr.SpaceAfter, e + o->VSpaceB);
        lr.SpaceBefore = std::max(lr.SpaceBefore, o->GetClientHeight() + o->VSpaceT - lr.LineHt - e);
        break;
      }
      case aBaseline:
        lr.SpaceBefore = std::max(lr.SpaceBefore, h + lr.Descent - lr.LineHt);
        break;
      case aBottom:
        lr.SpaceBefore = std::max(lr.SpaceBefore, h - lr.LineHt);
        break;
      default:
        break;
    }
    if (!IsCopy()) o->DrawYY = st.Y;
    o->LineDescent = lr.Descent;
  }
  for (int k = firstRun; k <= lastRun; ++k) Fonts[k]->SetYValue(st.Y);
  lr.Start = p;
  lr.Ln = n;
  lr.Shy = n > 0 && Brk[static_cast<size_t>(p + n - 1)] == twSoft;
  const int right = im.RightSide(st.Y);
  const int left = im.LeftIndent(st.Y) + (p == 0 ? FirstLineIndent : 0);
  int t = FindTextSize(p, n, true).cx;
  if (lr.Shy) t += CharAdvance(*Fonts.GetFontObjAt(p + n - 1)->TheFont, u'-');
  TextWidth = std::max(TextWidth, t);
  // A line wider than its room starts at the left edge whatever the alignment: centred or pushed right it would
  // begin left of the block, where its start is cut off and cannot be scrolled to.
  switch (Justify) {
    case Centered:
      lr.LineIndent = std::max(left, (left + right - t) / 2) - st.X;
      break;
    case Right:
      lr.LineIndent = std::max(left, right - t) - st.X;
      break;
    case FullJustify:
      lr.LineIndent = left - st.X;
      // A line ended by a line end of the source is not stretched, as the paragraph's last line is not.
      if (!lastLine && !(n > 0 && BuffS[static_cast<size_t>(p + n - 1)] == BreakMark) &&
          !(p + n < Len && BuffS[static_cast<size_t>(p + n)] == BreakMark)) {
        // A line wider than its room (words joined by no-break spaces) is not squeezed: the words would be
        // drawn over each other and left of the block.
        lr.Extra = std::max(0, right - left - t);
        for (int i = p, trimmedEnd = p + TrimmedLineLength(p, n); i < trimmedEnd; ++i) {
          const char16_t c = BuffS[static_cast<size_t>(i)];
          if (c == u' ' || c == 0xA0) ++lr.Spaces;
        }
      }
      break;
    default:
      lr.LineIndent = left - st.X;
      break;
  }
  lr.DrawWidth = right - left;
  const int total = lr.LineHt + lr.SpaceAfter + lr.SpaceBefore;
  lr.LineImgHt = std::max(st.NN, total);
  Lines.push_back(lr);
  // Lines past the layout's extent are placed at its end.
  const int y = ExtentAdd(st.Y, total);
  SectionHeight += y - st.Y;
  st.Y = y;
}

// ---------------------------------------------------------------------------------------------------------
// Minimum and maximum widths

void TSection::MeasureInlineObjects(TFloatingObjList& list, int availableWidth, int availableHeight, int& min,
                                    int& max) {
  for (const auto& o : list) {
    o->DrawLogicInline(nullptr, Fonts.GetFontObjAt(o->StartCurs), availableWidth, availableHeight);
    if (o->PercentWidth) continue;
    const size_t at = static_cast<size_t>(o->StartCurs);
    if (o->FPositioning == posAbsolute || o->FPositioning == posFixed) {
      if (at < Brk.size()) Brk[at] = twYes;
    } else if (o->FFloating == aLeft || o->FFloating == aRight) {
      max = SatAdd(max, o->TotalWidth());
      if (at < Brk.size()) Brk[at] = twYes;
      const TFloatingObj* partner = FloatPartner(*o);
      min = std::max(min, SatAdd(o->TotalWidth(), partner ? partner->TotalWidth() : 0));
    } else {
      min = std::max(min, o->GetClientWidth());
    }
  }
}

void TSection::MinMaxWidth(ICanvas*, int& min, int& max, int availableWidth, int availableHeight) {
  min = max = 0;
  if (Len == 0) return;
  if ((WhiteSpaceStyle == wsNoWrap || WhiteSpaceStyle == wsPre) && !BreakWord) {
    if (StoredMax.cx == 0) StoredMax = {FindTextSize(0, Len - 1, false).cx, 0};
    max = StoredMax.cx;
    min = std::min(max, 100000);
    return;
  }
  if (StoredMin.cx >= 1 && Images.Count() == 0) {
    min = StoredMin.cx;
    max = StoredMax.cx;
    return;
  }
  MeasureInlineObjects(Images, availableWidth, availableHeight, min, max);
  MeasureInlineObjects(FormControls, availableWidth, availableHeight, min, max);
  // The widest of the lines that forced breaks make, beside the floats. (Adding the last line to the widest
  // earlier one would make a table column as wide as two lines together.)
  int widest = 0, prev = 0;
  for (int i = 0; i < Len; ++i)
    if (BuffS[static_cast<size_t>(i)] == BreakMark) {
      widest = std::max(widest, FindTextWidthB(prev, i - prev, false));
      prev = i + 1;
    }
  if (prev < Len) widest = std::max(widest, FindTextWidthB(prev, Len - prev, true));
  max = SatAdd(max, widest);
  auto chr = [this](int i) { return BuffS[static_cast<size_t>(i)]; };
  auto flag = [this](int i) { return Brk[static_cast<size_t>(i)]; };
  if (!BreakWord) {
    int i = 0;
    while (i < Len && chr(i) == u' ') ++i;
    while (i < Len) {
      const int start = i;
      int j;
      // A word ends before a character a line may end after, and before a character beyond the basic plane (as
      // before any wide one); such a character's two halves stay together.
      const auto endsWordBefore = [&](int k) {
        return flag(k) == twYes && (CanWrapAfter(BuffS, k) || StartsPair(BuffS, k)) && !StartsPair(BuffS, k - 1);
      };
      if (endsWordBefore(i)) {
        j = i + (StartsPair(BuffS, i) ? 2 : 1);
      } else {
        j = i + 1;
        while (j < Len && flag(j - 1) != twSoft && flag(j - 1) != twOptional && !endsWordBefore(j)) ++j;
        if (j < Len && flag(j - 1) != twSoft && flag(j - 1) != twOptional) {
          const char16_t c = chr(j);
          if ((c == u'-' && !(j + 1 < Len && IsDigit(chr(j + 1)))) || c == u'/' || c == u'?') ++j;
        }
      }
      min = std::max(min, FindTextWidthB(start, j - start, true));
      i = j;
      while (i < Len && (IsMark(chr(i)) || chr(i) == u' ')) ++i;
    }
  } else {
    // A character made of two halves is measured whole: a line never ends between them.
    for (int i = 0; i < Len; ++i)
      if (StartsPair(BuffS, i)) {
        min = std::max(min, FindTextSize(i, 2, false).cx);
        ++i;
      } else if (!IsMark(chr(i))) {
        min = std::max(min, CharAdvance(*Fonts.GetFontObjAt(i)->TheFont, chr(i)));
      }
  }
  StoredMin = {min, 0};
  StoredMax = {max, 0};
}

TPreFormated::TPreFormated(TCellBasic* parent, const TAttributeList* attr, TProperties* prop, const TUrlTarget* anURL,
                           bool firstItem)
    : TSection(parent, attr, prop, anURL, firstItem, true) {}

std::unique_ptr<TSectionBase> TPreFormated::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<TPreFormated>(parent, *this);
}

}  // namespace tidewell::htmlview
