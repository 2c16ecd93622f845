/*
 * Keeps each run's font measurements, link state and keyboard stop in step while layout, pointer
 * and keyboard act on them. A font change goes through FontChanged, which refreshes the metrics
 * stored in the run; a visited or hover change picks a face from FIArray and takes the same path.
 * Work on a whole link finds the run in the document's link list and walks its neighbours until
 * the link ID changes, so one link's runs must stay adjacent there. The link list and the tab
 * order hold plain pointers, which must be removed before their targets go.
 */
#include "htmlview/document/font_obj.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"
#include "htmlview/parser/vocabulary.h"

namespace tidewell::htmlview {

void RemoveFromLinkList(TLinkList& list, const TFontObj* run) {
  auto it = std::find(list.begin(), list.end(), run);
  if (it != list.end()) list.erase(it);
}

namespace {

// Searches by pointer, since a stop does not keep its key. Finding nothing is normal: layout
// numbers the stops and then empties this list.
void RemoveFromTabOrder(ThtDocument* doc, const ThtTabControl* tc) {
  if (!doc || !doc->TabOrderList) return;
  for (auto it = doc->TabOrderList->begin(); it != doc->TabOrderList->end(); ++it)
    if (it->second == tc) {
      doc->TabOrderList->erase(it);
      return;
    }
}

// The index of a run in the document's link list, -1 when absent.
int LinkIndex(const TLinkList& list, const TFontObj* run) {
  auto it = std::find(list.begin(), list.end(), run);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

void ThtTabControl::TabEnter() {
  if (!Run) return;
  ThtDocument* doc = Run->Document();
  Run->Active = true;
  if (doc && doc->LinkList) {
    const TLinkList& list = *doc->LinkList;
    // For a run not in the list LinkIndex gives -1, so i starts at 0 and the i > 0 test skips the
    // loop instead of marking runs from the front.
    for (int i = LinkIndex(list, Run) + 1; i > 0 && i < static_cast<int>(list.size()); ++i) {
      if (list[static_cast<size_t>(i)]->Url().ID != Run->Url().ID) break;
      list[static_cast<size_t>(i)]->Active = true;
    }
    if (doc->ControlEnterEvent) doc->ControlEnterEvent(Run);
  }
}

void ThtTabControl::TabExit() {
  if (!Run) return;
  ThtDocument* doc = Run->Document();
  Run->Active = false;
  if (doc && doc->LinkList) {
    const TLinkList& list = *doc->LinkList;
    for (int i = LinkIndex(list, Run) + 1; i > 0 && i < static_cast<int>(list.size()); ++i) {
      if (list[static_cast<size_t>(i)]->Url().ID != Run->Url().ID) break;
      list[static_cast<size_t>(i)]->Active = false;
    }
  }
}

void ThtTabControl::TabKeyDown(int& key) {
  if (key != 13 || !Run) return;
  ThtDocument* doc = Run->Document();
  if (doc && doc->OnLinkActivate) doc->OnLinkActivate(Run);
  // Cleared even when no handler is set, so Enter on a stop goes no further.
  key = 0;
}

TFontObj::TFontObj(TSection* section, const ThtFont& font, int position)
    : Pos(position), TheFont(font), FSection(section) {
  FontChanged();
}

std::unique_ptr<TFontObj> TFontObj::CreateCopy(TSection* section, const TFontObj& t) {
  auto r = std::make_unique<TFontObj>(section, *t.TheFont, t.Pos);
  r->SScript = t.SScript;
  r->NotVisible = t.NotVisible;
  r->SetUrl(t.Url());
  // A copy prints a link in its plain face, whatever state the screen shows; the face is taken measured, as a
  // state's is, so that lines are laid out with its own height and descent.
  if (t.FIArray)
    r->ConvertFont(t.FIArray->Ar[0]);
  else
    r->FontChanged();
  return r;
}

// The tab order is reached through FSection, so the section must still be alive here. The link
// list is not touched: whoever frees a run takes it off first, as Decrement does, or empties the
// list, as the document does before freeing its sections.
TFontObj::~TFontObj() {
  if (TabControl) RemoveFromTabOrder(Document(), TabControl.get());
}

ThtDocument* TFontObj::Document() const {
  return FSection ? FSection->Document() : nullptr;
}

void TFontObj::ReplaceFont(const ThtFont& f) {
  TheFont->Assign(f);
  FontChanged();
}

void TFontObj::ConvertFont(const ThtFontInfo& fi) {
  // The cache works on a local copy, so the caller's entry, often one in FIArray, stays as it was.
  ThtFontInfo info = fi;
  auto f = GlobalFontCache().GetFontLike(info, TheFont->PixelsPerInch);
  TheFont = std::move(f);
  FontChanged();
}

void TFontObj::FontChanged() {
  tmHeight = TheFont->tmHeight;
  tmMaxCharWidth = TheFont->tmMaxCharWidth;
  Descent = TheFont->tmDescent;
  FontHeight = TheFont->tmHeight + TheFont->tmExternalLeading;
  // Whole-number division: an italic font 25 high gets an overhang of 2.
  Overhang = (TheFont->Style & fsItalic) ? tmHeight / 10 : 0;
  TheFont->CharSet = TheFont->tmCharset;
}

void TFontObj::EnsureFontInfo() {
  if (!FIArray) FIArray = std::make_unique<TFontInfoArray>();
}

void TFontObj::ApplyLinkState() {
  if (!FIArray) return;
  // 0 is plain, 1 visited, 2 hover and 3 both; CreateCopy relies on 0 being plain.
  const int i = (FVisited ? 1 : 0) + (FHover ? 2 : 0);
  ConvertFont(FIArray->Ar[i]);
}

void TFontObj::SetVisited(bool value) {
  if (value == FVisited) return;
  FVisited = value;
  ApplyLinkState();
}

void TFontObj::SetHover(bool value) {
  if (value == FHover) return;
  FHover = value;
  ApplyLinkState();
}

// Walks both ways because the pointer may be over a middle run of the link. A run missing from the
// list changes alone.
void TFontObj::SetAllHovers(std::vector<TFontObj*>& list, bool value) {
  SetHover(value);
  const int at = LinkIndex(list, this);
  if (at < 0) return;
  for (int i = at + 1; i < static_cast<int>(list.size()) && list[static_cast<size_t>(i)]->Url().ID == Url().ID;
       ++i)
    list[static_cast<size_t>(i)]->SetHover(value);
  for (int i = at - 1; i >= 0 && list[static_cast<size_t>(i)]->Url().ID == Url().ID; --i)
    list[static_cast<size_t>(i)]->SetHover(value);
}

// A link gets one stop however many runs it has: if an earlier run of it owns one, nothing is
// made. The run must already be in the link list for those earlier runs to be found.
void TFontObj::CreateTabControl(int tabIndex) {
  if (TabControl) return;
  ThtDocument* doc = Document();
  if (doc && doc->LinkList) {
    const TLinkList& list = *doc->LinkList;
    for (int i = LinkIndex(list, this) - 1; i >= 0; --i) {
      const TFontObj* r = list[static_cast<size_t>(i)];
      if (r->Url().ID != Url().ID) break;
      if (r->TabControl) return;
    }
  }
  TabControl = std::make_unique<ThtTabControl>();
  TabControl->Run = this;
  if (doc) TabControl->Sequence = doc->TabStopCount++;
  if (tabIndex > 0 && doc && doc->TabOrderList) {
    char key[32];
    // Zero padding makes text order match number order: index 2 with four entries gives
    // "00002004", which sorts before index 10's "00010004". The size part keeps equal indexes in
    // reading order.
    std::snprintf(key, sizeof key, "%.5d%.3d", tabIndex, static_cast<int>(doc->TabOrderList->size()));
    doc->TabOrderList->emplace(key, TabControl.get());
  }
}

// The position is stored on the run that owns the link's stop, so a later run passes its value
// back to that one, replacing what was there. Without a stop the value is dropped.
void TFontObj::SetYValue(int value) {
  if (Url().URL.empty()) return;
  if (TabControl) {
    FYValue = value;
    return;
  }
  ThtDocument* doc = Document();
  if (!doc || !doc->LinkList) return;
  const TLinkList& list = *doc->LinkList;
  for (int i = LinkIndex(list, this) - 1; i >= 0; --i) {
    TFontObj* r = list[static_cast<size_t>(i)];
    if (r->Url().ID != Url().ID) break;
    if (r->TabControl) {
      r->FYValue = value;
      return;
    }
  }
}

void TFontList::CreateCopy(TSection* section, const TFontList& source) {
  FItems.clear();
  for (const auto& r : source.FItems) FItems.push_back(TFontObj::CreateCopy(section, *r));
}

namespace {

// The index of the last run whose Pos <= posn (runs are in Pos order), -1 when none.
template <typename V>
int LastRunAtOrBefore(const V& items, int posn) {
  // With runs at 0, 5 and 9, position 7 stops at the run at 9, index 2, so the answer is 1.
  auto it = std::upper_bound(items.begin(), items.end(), posn, [](int p, const auto& r) { return p < r->Pos; });
  return static_cast<int>(it - items.begin()) - 1;
}

}  // namespace

TFontObj* TFontList::GetFontObjAt(int posn) const {
  const int i = LastRunAtOrBefore(FItems, posn);
  return i < 0 ? nullptr : FItems[static_cast<size_t>(i)].get();
}

const ThtFont* TFontList::GetFontAt(int posn, int& oHang) const {
  TFontObj* r = GetFontObjAt(posn);
  oHang = r ? r->Overhang : 0;
  return r ? r->TheFont.get() : nullptr;
}

int TFontList::GetFontObjAt(int posn, int leng, TFontObj*& obj) const {
  const int i = LastRunAtOrBefore(FItems, posn);
  obj = i < 0 ? nullptr : FItems[static_cast<size_t>(i)].get();
  const size_t next = static_cast<size_t>(i + 1);
  // The characters left from posn to the next run, or to leng in the last one. With runs at 0 and
  // 5 and leng 12, position 3 gives 2 and position 7 gives 5.
  return next < FItems.size() ? FItems[next]->Pos - posn : leng - posn;
}

int TFontList::IndexAt(int posn) const {
  return LastRunAtOrBefore(FItems, posn);
}

// Closes the gap left by the character at n. With runs at 0, 4 and 5 and n = 4, the last moves to
// 4; the run before it now covers nothing and is dropped.
void TFontList::Decrement(int n, ThtDocument* document) {
  for (auto& r : FItems)
    if (r->Pos > n) --r->Pos;
  for (size_t i = 1; i < FItems.size();) {
    TFontObj* earlier = FItems[i - 1].get();
    TFontObj* later = FItems[i].get();
    if (earlier->Pos != later->Pos) {
      ++i;
      continue;
    }
    if (document && document->LinkList) RemoveFromLinkList(*document->LinkList, earlier);
    if (earlier->TabControl) {
      if (!earlier->Url().URL.empty() && earlier->Url().ID == later->Url().ID && !later->TabControl) {
        // Moving the pointer keeps the stop at its address, so its tab order entry still holds;
        // only Run has to be bound again.
        later->TabControl = std::move(earlier->TabControl);
        later->TabControl->Run = later;
        later->FYValue = earlier->FYValue;
      } else {
        RemoveFromTabOrder(document, earlier->TabControl.get());
        earlier->TabControl.reset();
      }
    }
    // i stays put: the surviving run slides to i - 1 and is compared with the one after it.
    FItems.erase(FItems.begin() + static_cast<long>(i - 1));
  }
}

int NextLinkID() {
  static std::atomic<int> counter{10};
  // Starting at 10 keeps real links apart from ID 0, which runs without a link report.
  return counter.fetch_add(1);
}

void SetLinkLast(TLinkList& list, int id, int last) {
  for (auto it = list.rbegin(); it != list.rend() && (*it)->Url().ID == id; ++it) (*it)->EditUrl().utLast = last;
}

void TUrlTarget::Assign(std::u16string_view url, std::u16string_view target, const TAttributeList& attributes,
                        int start) {
  URL = url;
  Target = target;
  // Each call takes a fresh ID, so further runs of the same link must copy this target, not assign
  // it anew.
  ID = NextLinkID();
  utStart = start;
  Attr.clear();
  for (const std::u16string& line : attributes.CreateStringList()) Attr += line + u"\n";
}

void TUrlTarget::SetLast(TLinkList& list, int last) {
  utLast = last;
  // The runs hold their own copies of the target, so the end must be written to them as well.
  SetLinkLast(list, ID, last);
}

}  // namespace tidewell::htmlview
