#include "htmlview/document/ht_document.h"

#include <algorithm>
#include <climits>

#include "htmlview/css/css_units.h"
#include "htmlview/document/block.h"
#include "htmlview/document/border_draw.h"
#include "htmlview/document/html_section.h"
#include "htmlview/document/text_measure.h"
#include "htmlview/forms/forms.h"
#include "htmlview/images/image_obj.h"

namespace tidewell::htmlview {

// ---------------------------------------------------------------------------------------------------------
// Property stack

void THtmlPropStack::PushNewProp(uint8_t sym, TProperties* properties, TAttributeList* attributes,
                                 std::u16string_view pseudo) {
  ThtDocument* doc = Document;
  const bool quirks = doc ? doc->FUseQuirksMode : false;
  const int ppi = doc ? doc->FPixelsPerInch : 96;
  if (Count() == 0) {
    auto base = std::make_unique<TProperties>(this, quirks, ppi);
    if (doc && doc->Styles && doc->Styles->DefProp()) base->CopyDefault(*doc->Styles->DefProp());
    Add(std::move(base));
  }
  auto p = std::make_unique<TProperties>(this, quirks, ppi);
  p->PropSym = sym;
  const std::u16string& tag = ElemSymbNames(static_cast<TElemSymb>(sym));
  p->Inherit(tag, Last());
  TProperties* raw = p.get();
  Add(std::move(p));
  if (doc && doc->Styles) raw->Combine(*doc->Styles, sym, tag, pseudo, properties, attributes, Count() - 2);
}

void THtmlPropStack::PopProp() {
  if (Count() < 2) return;
  // An element that leaves the stack ends its inline box here, however it leaves (a table's cell or row
  // ending closes what its content left open): a box never closed would frame the rest of the page.
  if (Last().HasBorderStyle() && Document) Document->ProcessInlines(SIndex, Last(), false);
  Delete(Count() - 1);
}

void THtmlPropStack::PopAProp(uint8_t sym) {
  for (int i = Count() - 1; i >= 1; --i) {
    if ((*this)[i].PropSym != sym) continue;
    if ((*this)[i].HasBorderStyle() && Document) Document->ProcessInlines(SIndex, (*this)[i], false);
    const bool wasTop = i == Count() - 1;
    Delete(i);
    if (i != 1 && !wasTop && Document && Document->Styles)
      for (int j = i; j < Count(); ++j) (*this)[j].Update((*this)[j - 1], *Document->Styles, j);
    return;
  }
}

void THtmlStyleList::SetLinksActive(bool value) {
  TStyleList::SetLinksActive(value);
  if (Document) Document->LinksActive = value;
}

// ---------------------------------------------------------------------------------------------------------
// Document

ThtDocument::ThtDocument() : TCell(this, nullptr) {
  FPropStack = std::make_unique<THtmlPropStack>(this);
  IDNameList = std::make_unique<TIDObjectList>();
  LinkList = std::make_unique<TLinkList>();
  Styles = std::make_unique<THtmlStyleList>(this, FUseQuirksMode);
  PositionList = std::make_unique<TSectionBaseList>(false);
  TabOrderList = std::make_unique<std::multimap<std::string, ThtTabControl*>>();
  InlineList = std::make_shared<TInlineList>(this);
  Forms = std::make_unique<TDocumentForms>(this);
}

ThtDocument::ThtDocument(const ThtDocument& t, bool) : TCell(this, nullptr) {
  IsCopyDoc = true;
  ImageCache = t.ImageCache ? t.ImageCache : t.FOwnImageCache.get();
  InlineList = t.InlineList;
  PrintTableBackground = t.PrintTableBackground;
  PrintBackground = t.PrintBackground;
  PrintMonoBlack = t.PrintMonoBlack;
  ShowImages = t.ShowImages;
  Printing = t.Printing;
  YOff = t.YOff;
  YOffChange = t.YOffChange;
  XOffChange = t.XOffChange;
  NoPartialLine = t.NoPartialLine;
  SelB = t.SelB;
  SelE = t.SelE;
  LinkVisitedColor = t.LinkVisitedColor;
  LinkActiveColor = t.LinkActiveColor;
  HotSpotColor = t.HotSpotColor;
  BackGround = t.BackGround;
  PreFontName = t.PreFontName;
  FUseQuirksMode = t.FUseQuirksMode;
  FPixelsPerInch = t.FPixelsPerInch;
  StyleColor = t.StyleColor;
  FStyleElements = t.FStyleElements;
  // The copy asks the source's host for what its own layout needs (a section's picture the source never
  // requested, a box's background), by the same names and through the same cache.
  GetBitmap = t.GetBitmap;
  GottenBitmap = t.GottenBitmap;
  GetImage = t.GetImage;
  GottenImage = t.GottenImage;
  OnExpandName = t.OnExpandName;
  ExpandFilename = t.ExpandFilename;
  ShowFocusRect = t.ShowFocusRect;
  InvalidatePanel = t.InvalidatePanel;
  // Not OnBackgroundChange: printing whitens the copy's page, which must not whiten the window showing the
  // source.
  Forms = std::make_unique<TDocumentForms>(this);
  if (t.Forms) {
    Forms->ObjectClick = t.Forms->ObjectClick;
    Forms->ObjectFocus = t.Forms->ObjectFocus;
    Forms->ObjectBlur = t.Forms->ObjectBlur;
    Forms->ObjectChange = t.Forms->ObjectChange;
    Forms->FileBrowse = t.Forms->FileBrowse;
  }
  CopySectionsFrom(t);
}

std::unique_ptr<ThtDocument> ThtDocument::CreateCopy() const {
  return std::make_unique<ThtDocument>(*this, true);
}

ThtDocument::~ThtDocument() {
  ClearImages();
  if (Forms) Forms->Clear();
  // The link list goes first, whole: every run taking itself off it one at a time made freeing a page of links
  // quadratic in its links. Then the sections, which take their names off the name list while it still exists.
  if (LinkList) LinkList->clear();
  ClearSections();
  if (IDNameList) IDNameList->Clear();
}

void ThtDocument::Clear() {
  if (!IsCopyDoc) {
    IDNameList->Clear();
    PositionList->ClearSections();
    InlineList->Clear();
  }
  SelB = SelE = 0;
  ViewBoxes.clear();  // they go with the sections
  DrawList.Clear();
  FNoBreak = false;  // the next document starts wrapping
  if (LinkList) LinkList->clear();
  ActiveLink = nullptr;
  if (!IsCopyDoc && Styles) {
    Styles->Clear();
    Styles->SetUseQuirksMode(FUseQuirksMode);
  }
  if (TabOrderList) TabOrderList->clear();
  TabStopCount = 0;
  ClearImages();
  if (Forms) Forms->Clear();
  ClearSections();
  SectionCount = 0;
  TableGridPlaceholders = 0;
  ResetTextMeasureCache();
}

void ThtDocument::ClearLists() {
  if (!Forms) return;
  Forms->FormControlList.clear();
  Forms->PanelList.clear();
}

void ThtDocument::SetFonts(std::u16string_view name, std::u16string_view preName, double aSize, TColor aColor,
                           TColor aHotSpot, TColor aVisitedColor, TColor aActiveColor, TColor aBackground,
                           bool lnksActive, bool linkUnderline, int aCodePage, uint8_t aCharSet, int marginHeight,
                           int marginWidth) {
  Styles->SetPixelsPerInch(FPixelsPerInch);
  Styles->Initialize(name, preName, aSize, aColor, aHotSpot, aVisitedColor, aActiveColor, linkUnderline, aCodePage,
                     aCharSet, marginHeight, marginWidth);
  Styles->FontSizes().SetDefaultPointSize(aSize);
  PreFontName = std::u16string(preName);
  HotSpotColor = aHotSpot;
  LinkVisitedColor = aVisitedColor;
  LinkActiveColor = aActiveColor;
  LinksActive = lnksActive;
  // The stack's bottom entry: the document defaults.
  FPropStack->Clear();
  auto base = std::make_unique<TProperties>(FPropStack.get(), FUseQuirksMode, FPixelsPerInch);
  if (Styles->DefProp()) base->CopyDefault(*Styles->DefProp());
  FPropStack->Add(std::move(base));
  SetBackground(aBackground);
}

void ThtDocument::SetBackground(TColor aBackground) {
  BackGround = aBackground;
  if (OnBackgroundChange) OnBackgroundChange(this);
}

TColor ThtDocument::ThemedColor(TColor aColor, ThtStyleElement element) const {
  static constexpr TStyleElement kBit[] = {seFont, seClient, seBorder};
  if (aColor == NoColor || !tidewell::IsSystemColor(static_cast<tidewell::TColor>(aColor)) || !StyleColor ||
      !(FStyleElements & kBit[element]))
    return aColor;
  return StyleColor(aColor).value_or(aColor);
}

TColor ThtDocument::ThemedColorToRGB(TColor aColor, ThtStyleElement element) const {
  return htmlview::ThemedColorToRGB(ThemedColor(aColor, element));
}

void ThtDocument::SetStyleElements(TStyleElements value) {
  if (value == FStyleElements) return;
  FStyleElements = value;
  ApplyStyleElements();
}

void ThtDocument::ApplyStyleElements() {
  if (OnApplyStyleElements) OnApplyStyleElements(FStyleElements);
}

int ThtDocument::DoLogic(ICanvas* canvas, int y, int width, int aHeight, int blHt, int& scrollWidth, int& curs) {
  ++CycleNumber;
  TableNestLevel = 0;
  InLogic2 = false;
  if (TabOrderList && !TabOrderList->empty()) {
    int counter = 0;
    for (auto& [key, tc] : *TabOrderList)
      if (tc) tc->TabOrder = counter++;
    TabOrderList->clear();
  }
  if (Forms && !IsCopyDoc) {
    Forms->SetSizes();
    Forms->HideControls();
  }
  AnimationBeforeLayout();
  // The layout numbers the characters: the inline borders take their display positions from it.
  if (InlineList) InlineList->NeedsConverting = true;
  FViewWidth = width;
  FViewHeight = aHeight;
  ViewHeightUsed = false;
  PositionedRight = 0;
  ViewBoxes.clear();
  const int h = TCell::DoLogic(canvas, y, width, aHeight, blHt, scrollWidth, curs);
  scrollWidth = std::max(scrollWidth, PositionedRight);
  if (!IsCopyDoc && PositionList && PositionList->Count() == 0) AddSectionsToList();
  AnimationAfterLayout();
  return h;
}

ThtRect ThtDocument::Viewport() const {
  if (FPageArea.Right > FPageArea.Left && FPageArea.Bottom > FPageArea.Top) return FPageArea;
  return {0, 0, FViewWidth, FViewHeight};
}

int ThtDocument::Draw(ICanvas* canvas, const ThtRect& aRect, int clipWidth, int x, int y, int xRef, int yRef) {
  DrawOriginX = x;
  PageBottom = YOff + aRect.Bottom;
  PageShortened = false;
  FirstPageItem = true;
  TableNestLevel = 0;
  SkipDraw = false;
  // The timer's ticks run on this thread, never inside a paint, so it is not stopped here: stopping and
  // starting it on every paint would hold animations back while the page is scrolled.
  if (auto* gif = dynamic_cast<ThtGifImage*>(BackgroundImage); gif && !IsCopyDoc) gif->Gif().ShowIt = true;
  DrawList.Clear();
  const int r = TCell::Draw(canvas, aRect, clipWidth, x, y, xRef, yRef);
  if (DrawList.Count() > 0) {
    DrawList.DrawImages();
    DrawList.Clear();
    FPrinted = true;
  }
  YOffChange = XOffChange = false;
  if (Timer && !AniList.empty()) Timer->SetEnabled(true);
  return r;
}

void ThtDocument::DrawViewBoxes(ICanvas* canvas, const ThtRect& aRect, int x) {
  DrawingViewBoxes = true;
  try {
    for (TSectionBase* s : ViewBoxes) s->Draw1(canvas, aRect, nullptr, x, 0, 0);
    // The boxes' floating pictures, which wait for the end of a paint as the page's do.
    DrawList.DrawImages();
    DrawList.Clear();
  } catch (...) {
    DrawList.Clear();
    DrawingViewBoxes = false;
    throw;
  }
  DrawingViewBoxes = false;
}

void ThtDocument::SetYOffset(int y) {
  YOff = y;
  YOffChange = true;
  if (Forms) Forms->HideControls();
}

TSectionBase* ThtDocument::FindSectionAtPosition(int pos, int& topPos, int& index) const {
  if (!PositionList) return nullptr;
  for (int i = PositionList->Count() - 1; i >= 0; --i) {
    TSectionBase* s = (*PositionList)[i];
    const int y = s->GetYPosition();
    if (y <= pos) {
      topPos = y;
      index = i;
      return s;
    }
  }
  return nullptr;
}

int ThtDocument::FindDocPos(int sourcePos, bool prev) const {
  const int r = TSectionBaseList::FindDocPos(sourcePos, prev);
  return r < 0 ? Len : r;
}

bool ThtDocument::CursorToXY(ICanvas* canvas, int cursor, int& x, int& y) const {
  if (cursor >= Len) {
    const bool ok = TSectionBaseList::CursorToXY(canvas, Len - 1, x, y);
    x += 15;
    return ok;
  }
  return TSectionBaseList::CursorToXY(canvas, cursor, x, y);
}

int ThtDocument::GetSelLength() {
  if (SelB >= SelE) return 0;
  TSelCollector c;
  CB = &c;
  try {
    CopySelectedText();
  } catch (...) {
    CB = nullptr;
    throw;
  }
  CB = nullptr;
  return static_cast<int>(c.Text.size());
}

int ThtDocument::GetSelTextBuf(char16_t* buffer, int bufSize) {
  if (SelB >= SelE) {
    if (bufSize > 0 && buffer) {
      buffer[0] = 0;
      return 1;
    }
    return 0;
  }
  if (bufSize <= 0 || !buffer) return 0;
  TSelCollector c;
  CB = &c;
  try {
    CopySelectedText();
  } catch (...) {
    CB = nullptr;
    throw;
  }
  CB = nullptr;
  const int n = std::min(static_cast<int>(c.Text.size()), bufSize - 1);
  std::copy_n(c.Text.data(), n, buffer);
  buffer[n] = 0;
  return n + 1;
}

void ThtDocument::AddChPosObjectToIDNameList(const std::u16string& s, int pos) {
  if (IDNameList) IDNameList->AddObject(s, new TChPosObj(this, pos));
}

namespace {

ThtInlineRec InlineRecordFor(int sIndex, TProperties& prop, int pixelsPerInch) {
  ThtInlineRec r;
  r.StartBDoc = sIndex;
  r.IDB = prop.ID;
  ThtVMarginArray vm;
  prop.GetVMarginArray(vm);
  int autoCount = 0;
  // A side with a style and no width is drawn medium wide, as the shorthand without a width draws it; a side
  // without a style keeps no width at all, whatever the width says.
  ResolveMarginArray(vm, 200, 200, prop.EmSize(), prop.ExSize(), kMediumBorderWidth, autoCount, r.MargArray,
                     pixelsPerInch);
  return r;
}

}  // namespace

void ThtDocument::ProcessInlineObject(int objectIndex, TProperties& prop) {
  if (!InlineList) return;
  ThtInlineRec r = InlineRecordFor(objectIndex, prop, FPixelsPerInch);
  r.ObjectB = true;
  InlineList->Add(r);
}

void ThtDocument::ProcessInlines(int sIndex, TProperties& prop, bool start) {
  if (!InlineList) return;
  if (start) {
    // A hidden element's frame and background are not drawn; its text keeps its room unseen.
    if (prop.GetVisibility() == viHidden) return;
    InlineList->Add(InlineRecordFor(sIndex, prop, FPixelsPerInch));
  } else {
    for (int i = InlineList->Count() - 1; i >= 0; --i)
      if ((*InlineList)[i].IDB == prop.ID) {
        (*InlineList)[i].EndBDoc = sIndex;
        InlineList->NeedsConverting = true;
        break;
      }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Inline borders

void TInlineList::Clear() {
  FItems.clear();
  FOrder.clear();
  FMaxEnd.clear();
  NeedsConverting = true;
}

int TInlineList::GetStartB(int i) {
  if (i < 0 || i >= Count()) return 99999999;
  if (NeedsConverting && Owner) Convert(*Owner);
  return FItems[static_cast<size_t>(i)].StartB;
}

int TInlineList::GetEndB(int i) {
  if (i < 0 || i >= Count()) return 99999999;
  if (NeedsConverting && Owner) Convert(*Owner);
  return FItems[static_cast<size_t>(i)].EndB;
}

void TInlineList::SpanObjectMarks(ThtInlineRec& r, const TSection* text) {
  // One element may take several marks (a file input is an edit and a browse button), all from its tag: the
  // box goes round every one of them, wherever the search from the tag's position landed among them.
  const auto fromTag = [&](int p) {
    if (!text || p < text->StartCurs || p >= text->StartCurs + text->Len) return false;
    const char16_t ch = text->BuffS[static_cast<size_t>(p - text->StartCurs)];
    return (ch == FormControlMark || ch == ObjectMark) && text->FindSourcePos(p) == r.StartBDoc;
  };
  if (fromTag(r.StartB))
    while (fromTag(r.StartB - 1)) --r.StartB;
  r.EndB = r.StartB + 1;
  while (fromTag(r.StartB) && fromTag(r.EndB)) ++r.EndB;
}

void TInlineList::Convert(ThtDocument& doc) {
  NeedsConverting = false;
  if (FItems.empty()) return;
  // The text sections in document order: the position list's walk, into a list of this conversion's own
  // (the document's position list is made once and a print copy has none).
  std::unique_ptr<TSectionBaseList> kept = std::move(doc.PositionList);
  doc.PositionList = std::make_unique<TSectionBaseList>(false);
  try {
    doc.AddSectionsToList();
  } catch (...) {
    doc.PositionList = std::move(kept);
    throw;
  }
  // Each position is answered by the text that holds it, and one between two texts (a tag) by the next text
  // in the source: what the document's own search from the top finds wherever the tree keeps the source's
  // order. Where it does not (a caption placed below its table, foot rows written before the body and drawn
  // after it), that search would answer from text elsewhere on the page, and an element ending between two
  // texts the tree swapped ends after the text before its end.
  struct TText {
    const TSection* Section;
    int First, Last;
  };
  std::vector<TText> texts;
  for (TSectionBase* s : *doc.PositionList) {
    int first = 0, last = 0;
    if (s->IsTextSection())
      if (const auto* t = static_cast<const TSection*>(s); t->SourceRange(first, last))
        texts.push_back({t, first, last});
  }
  doc.PositionList = std::move(kept);
  std::stable_sort(texts.begin(), texts.end(), [](const TText& a, const TText& b) { return a.First < b.First; });
  int lastEnd = 0;  // where the text drawn last ends
  for (const TText& t : texts) lastEnd = std::max(lastEnd, t.Section->StartCurs + t.Section->Len);
  // Sources taken in rising order meet the texts in rising order: one walk over them serves every record.
  std::vector<size_t> bySource(FItems.size());
  std::vector<const TSection*> startText(FItems.size(), nullptr);  // the text each record starts in
  const auto convert = [&](int ThtInlineRec::*source, int ThtInlineRec::*display, bool ends) {
    for (size_t i = 0; i < bySource.size(); ++i) bySource[i] = i;
    std::stable_sort(bySource.begin(), bySource.end(),
                     [&](size_t a, size_t b) { return FItems[a].*source < FItems[b].*source; });
    size_t k = 0;
    for (size_t i : bySource) {
      const int p = FItems[i].*source;
      while (k < texts.size() && texts[k].Last < p) ++k;
      int pos = -1;
      const TSection* before = k > 0 ? texts[k - 1].Section : nullptr;
      const int beforeEnd = before ? before->StartCurs + before->Len : 0;
      const bool swapped = k < texts.size() ? texts[k].Section->StartCurs < beforeEnd : beforeEnd < lastEnd;
      if (ends && before && (k == texts.size() || p < texts[k].First) && swapped)
        pos = beforeEnd;
      else if (k < texts.size())
        pos = texts[k].Section->FindDocPos(p, false);
      if (!ends && pos >= 0 && k < texts.size()) startText[i] = texts[k].Section;
      FItems[i].*display = pos >= 0 ? pos : doc.Len;
    }
  };
  convert(&ThtInlineRec::StartBDoc, &ThtInlineRec::StartB, false);
  convert(&ThtInlineRec::EndBDoc, &ThtInlineRec::EndB, true);
  for (size_t i = 0; i < FItems.size(); ++i) {
    ThtInlineRec& r = FItems[i];
    if (r.ObjectB)
      SpanObjectMarks(r, startText[i]);  // the element's end tag may lie after text or blocks that follow it
    else if (r.StartB == r.EndB)
      --r.StartB;
  }
  FOrder.resize(FItems.size());
  for (size_t i = 0; i < FOrder.size(); ++i) FOrder[i] = i;
  std::stable_sort(FOrder.begin(), FOrder.end(),
                   [&](size_t a, size_t b) { return FItems[a].StartB < FItems[b].StartB; });
  FMaxEnd.resize(FOrder.size());
  int maxEnd = INT_MIN;
  for (size_t k = 0; k < FOrder.size(); ++k) FMaxEnd[k] = maxEnd = std::max(maxEnd, FItems[FOrder[k]].EndB);
}

void ThtDocument::CancelActives() {
  if ((ActiveLink || ActiveImage) && InvalidatePanel) InvalidatePanel(nullptr);
  if (ActiveLink && LinkList) ActiveLink->SetAllHovers(*LinkList, false);
  if (ActiveImage) ActiveImage->SetHover(hvOff);
  ActiveLink = nullptr;
  ActiveImage = nullptr;
}

unsigned ThtDocument::GetURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit) {
  TFontObj* oldLink = ActiveLink;
  TImageObj* oldImage = ActiveImage;
  ActiveLink = nullptr;
  ActiveImage = nullptr;
  const unsigned result = HitURL(canvas, x, y, hit);
  if (LinksActive && ActiveLink != oldLink) {
    if (oldLink && LinkList) oldLink->SetAllHovers(*LinkList, false);
    if (ActiveLink && LinkList) ActiveLink->SetAllHovers(*LinkList, true);
    if (InvalidatePanel) InvalidatePanel(nullptr);
  }
  if (ActiveImage != oldImage && oldImage) oldImage->SetHover(hvOff);
  if (ActiveImage) ActiveImage->SetHover(MouseLeftDown ? hvOverDown : hvOverUp);
  return result;
}

unsigned ThtDocument::HitURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit) {
  // A floating picture is painted over the blocks below its line: the point is on it, its link and its title
  // (else the title of a block round it), not on a block it covers.
  int ix = 0, iy = 0;
  TSection* s = FloatSectionAt(x, y);
  if (!s || !dynamic_cast<TImageObj*>(s->FloatAt(x, y, ix, iy))) return TCell::GetURL(canvas, x, y, hit);
  s->GetURL(canvas, x, y, hit);
  for (TBlockBase* b = s->FOwnerBlock; b && !(hit.Result & guTitle); b = b->FOwnerBlock)
    if (const auto* block = dynamic_cast<const TBlock*>(b); block && !block->BlockTitle.empty()) {
      hit.Title = block->BlockTitle;
      hit.Result |= guTitle;
    }
  return hit.Result;
}

bool ThtDocument::PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy) {
  if (TSection* s = FloatSectionAt(x, y)) {
    obj = s->FloatAt(x, y, ix, iy);
    return true;
  }
  return TCell::PtInObject(x, y, obj, ix, iy);
}

void ThtDocument::LButtonDown(bool down) {
  MouseLeftDown = down;
  if (!ActiveImage) return;
  ActiveImage->SetHover(down ? hvOverDown : hvOverUp);
  if (InvalidatePanel) InvalidatePanel(nullptr);
}

}  // namespace tidewell::htmlview
