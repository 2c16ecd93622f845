/*
 * Provides the common ground of the page tree: nodes that take their id, display, position, float
 * and clear from the style once, when they are made, and lists and cells that hold sections in
 * document order. A cell answers most questions by passing them to its sections in turn and
 * stopping at the first that reports success (true, or a result of 0 or more). Layout has to run
 * before painting, hit tests and position lookups, because it threads a running y and character
 * position through the sections and stores the places those later calls read. The base section
 * gives neutral answers, -1 or false for "not here", that let a list go on to the next section.
 * Copied nodes share attributes and properties with their source, which therefore has to outlive
 * them.
 */
#include "htmlview/document/html_node.h"

#include <algorithm>
#include <iterator>

#include "htmlview/css/css_units.h"
#include "htmlview/document/block.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/html_section.h"

namespace tidewell::htmlview {

namespace {

// Cuts spaces and all control characters (every unit up to and including the space) from both
// ends. In a string of nothing else `a` runs up to `b` and the result is empty.
std::u16string Trimmed(std::u16string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] <= u' ') ++a;
  while (b > a && s[b - 1] <= u' ') --b;
  return std::u16string(s.substr(a, b - a));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Names

int TIDObjectList::AddObject(const std::u16string& s, TIDObject* obj) {
  // A name has one entry and the newest object takes it. The old entry is erased before its object
  // is deleted, so a destructor that calls RemoveObject no longer finds it. Adding the same object
  // again must not delete it, hence the test against `obj`.
  auto it = FItems.find(s);
  if (it != FItems.end()) {
    TIDObject* old = it->second;
    FItems.erase(it);
    try {
      if (old && old != obj && old->OwnedByIdList()) delete old;
    } catch (...) {
    }
  }
  const auto added = FItems.emplace(s, obj).first;
  // The index is the entry's place in the container's own iteration order, not the order of
  // adding, so a later addition can shift it.
  return static_cast<int>(std::distance(FItems.begin(), added));
}

TIDObject* TIDObjectList::GetObject(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return std::next(FItems.begin(), index)->second;
}

void TIDObjectList::Clear() {
  // The entries are moved out first: a destructor that calls RemoveObject meanwhile searches an
  // empty list instead of changing the one being walked. Objects the list does not own are merely
  // forgotten.
  auto items = std::move(FItems);
  FItems.clear();
  for (auto& [name, obj] : items) {
    try {
      if (obj && obj->OwnedByIdList()) delete obj;
    } catch (...) {
    }
  }
}

TIDObject* TIDObjectList::Find(const std::u16string& s) const {
  auto it = FItems.find(s);
  return it == FItems.end() ? nullptr : it->second;
}

// Searches by object rather than by name, so when another object has since taken over the same
// name, its entry stays.
void TIDObjectList::RemoveObject(const TIDObject* obj) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it)
    if (it->second == obj) {
      FItems.erase(it);
      return;
    }
}

// Goes from the stored source position to a display position and from there to a y, so the answer
// follows each new layout. Without a document, or when no section claims the position, it is 0.
int TChPosObj::GetYPosition() const {
  if (!FDocument) return 0;
  const int pos = FDocument->FindDocPos(FChPos, false);
  int x = 0, y = 0;
  return FDocument->CursorToXY(nullptr, pos, x, y) ? y : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Nodes

THtmlNode::THtmlNode(TCellBasic* parent, const TAttributeList* attributes, TProperties* properties,
                     bool borrowProperties, TNodeIdSource idSource) {
  // Owner block and document come from the parent cell. A node made without a parent gets its
  // document when TCellBasic::Add takes it in.
  FOwnerCell = parent;
  if (parent) {
    FOwnerBlock = parent->FOwnerBlock;
    FDocument = parent->FDocument;
  }
  // An element without attributes keeps none (a page has tens of thousands of such nodes); every reader takes
  // a missing list as an empty one.
  if (attributes && attributes->Count() > 0) FAttributes = attributes->Clone().release();
  // Borrowed properties are used in place and have to outlive the node. Otherwise the node holds a
  // clone of its own, which the destructor deletes.
  if (borrowProperties) {
    FProperties = properties;
    FOwnsProperties = false;
  } else if (properties) {
    FProperties = properties->Clone().release();
  }
  if (FProperties) {
    FSymbol = FProperties->PropSym;
    FHtmlId = Trimmed(FProperties->PropID);
    FDisplay = FProperties->Display();
    FPositioning = FProperties->GetPosition();
    ThtAlignmentStyle fl = aNone;
    // A box positioned absolute or fixed is out of the flow already, so a float in its style is
    // ignored, as CSS has it.
    if (!FProperties->GetFloat(fl) || FPositioning == posAbsolute || FPositioning == posFixed) fl = aNone;
    FFloating = fl;
    FEmSize = FProperties->EmSize();
    FExSize = FProperties->ExSize();
    const int ppi = FDocument ? FDocument->FPixelsPerInch : 96;
    // The order of FPositions: left, top, right, bottom. A side that is unset or auto is skipped
    // below and keeps the value it started with; a bare number is clamped to kMaxLengthPx in
    // either direction.
    static constexpr int kIndex[4] = {piLeft, piTop, piRight, piBottom};
    for (int i = 0; i < 4; ++i) {
      const TPropValue& v = FProperties->Props[static_cast<size_t>(kIndex[i])];
      // A bare number is pixels here, as it is in a margin (not a share of the base).
      if (VarIsStr(v) && VarStr(v) != u"auto")
        FPositions[i] = ResolveLengthVariant(v, false, 100, FEmSize, FExSize, AutoValue, ppi);
      else if (VarIsInt(v) && VarInt(v) != UnsetInt && VarInt(v) != AutoValue)
        FPositions[i] = static_cast<int>(std::clamp<int64_t>(VarInt(v), -kMaxLengthPx, kMaxLengthPx));
    }
  } else if (FAttributes) {
    FHtmlId = Trimmed(FAttributes->TheID());
  }
  // For a piece of text the id read from the properties above is replaced by the one in the tag's
  // attributes, and is empty when the node kept no attributes. A node with the source None ends up
  // without an id.
  FIdOfTextPiece = idSource == TNodeIdSource::AttributesWhenKept;
  if (FIdOfTextPiece)
    FHtmlId = FAttributes ? Trimmed(FAttributes->TheID()) : std::u16string();
  else if (idSource == TNodeIdSource::None)
    FHtmlId.clear();
  if (FProperties) ReadClearing(FClearing);
  // A piece of text is not named here: TCellBasic::Add may still drop it as empty, and names it
  // once it is known to stay.
  if (idSource == TNodeIdSource::Properties) NameInDocument();
}

// Enters the node under its id at most once. While the id, the document or the name list is
// missing nothing happens and nothing is marked, so the call can be repeated later, as
// TCellBasic::Add does.
void THtmlNode::NameInDocument() {
  if (FRegisteredId || FHtmlId.empty() || !FDocument || !FDocument->IDNameList) return;
  if (FIdOfTextPiece) {
    // Every id read enters the tag's source position first; the node made for its element (a block, a rule, a
    // picture) replaces that entry. A piece of text keeps such a node's entry: the text is not the element's top,
    // or (opened with the attributes of the last tag) not the element at all.
    const TIDObject* entry = FDocument->IDNameList->Find(FHtmlId);
    if (entry && !dynamic_cast<const TChPosObj*>(entry)) return;
  }
  FDocument->IDNameList->AddObject(FHtmlId, this);
  FRegisteredId = true;
}

// Makes the copy of a node under a new parent, which supplies the owner block and the document.
// The attribute and property pointers are those of `s`, and FOwnsData = false keeps the destructor
// from deleting them. FRegisteredId is not taken over, since the name in the list belongs to the
// source node.
THtmlNode::THtmlNode(TCellBasic* parent, const THtmlNode& s) {
  FOwnerCell = parent;
  if (parent) {
    FOwnerBlock = parent->FOwnerBlock;
    FDocument = parent->FDocument;
  }
  FHtmlId = s.FHtmlId;
  FGlobalId = s.FGlobalId;
  FAttributes = s.FAttributes;
  FProperties = s.FProperties;
  FSymbol = s.FSymbol;
  FOwnsData = false;
  FDisplay = s.FDisplay;
  FEmSize = s.FEmSize;
  FExSize = s.FExSize;
  FPositioning = s.FPositioning;
  std::copy(std::begin(s.FPositions), std::end(s.FPositions), FPositions);
  FFloating = s.FFloating;
  FClearing = s.FClearing;
  FIndent = s.FIndent;
}

// The entry is removed only if it still points to this node, as a later element with the same id
// may have replaced it. Clearing both the mark and the id keeps the destructor out of the list and
// stops NameInDocument from entering the node again.
void THtmlNode::ForgetId() {
  if (FRegisteredId && FDocument && FDocument->IDNameList && FDocument->IDNameList->Find(FHtmlId) == this)
    FDocument->IDNameList->RemoveObject(this);
  FRegisteredId = false;
  FHtmlId.clear();
}

THtmlNode::~THtmlNode() {
  // The node leaves the name list before anything is freed, so that no name is left pointing to a
  // destroyed node.
  if (FRegisteredId && FDocument && FDocument->IDNameList) FDocument->IDNameList->RemoveObject(this);
  if (FOwnsData) {
    delete FAttributes;
    if (FOwnsProperties) delete FProperties;
  }
}

// For an absolute box this climbs the owner blocks to the nearest one that is not static. Null
// means no block contains it, and GetContainingRect then falls back to the view or the document's
// origin; for a fixed box the answer is always null.
TBlockBase* THtmlNode::GetContainingBlock() const {
  switch (FPositioning) {
    case posAbsolute:
      for (TBlockBase* b = FOwnerBlock; b; b = b->FOwnerBlock)
        if (b->FPositioning != posStatic) return b;
      return nullptr;
    case posFixed:
      return nullptr;
    default:
      return FOwnerBlock;
  }
}

void THtmlNode::GetContainingRect(ThtRect& rect) const {
  // The padding box of the containing block as the layout under way places it (its relative offset included).
  if (const auto* b = dynamic_cast<const TBlock*>(GetContainingBlock())) {
    rect = b->PaddingBox();
    return;
  }
  // None: the view (the page when printing). A box positioned fixed stands in it as it is shown; any other box
  // is laid out in document coordinates, from the document's origin.
  if (!FDocument) {
    rect = {};
    return;
  }
  FDocument->ViewHeightUsed = true;
  if (FPositioning == posFixed) {
    rect = FDocument->Viewport();
  } else {
    rect = {0, 0, FDocument->FViewWidth, FDocument->FViewHeight};
  }
}

bool THtmlNode::ReadClearing(ThtClearStyle& clr) {
  return FProperties && FProperties->GetClear(clr);
}

// How the element behaves among its siblings: inline-block and inline-table stand in a line like
// inline content. GetDisplayInner is the counterpart for what they hold.
ThtDisplayStyle THtmlNode::GetDisplayOuter() const {
  return (FDisplay == pdInlineBlock || FDisplay == pdInlineTable) ? pdInline : FDisplay;
}

ThtDisplayStyle THtmlNode::GetDisplayInner() const {
  if (FDisplay == pdInlineBlock) return pdBlock;
  if (FDisplay == pdInlineTable) return pdTable;
  return FDisplay;
}

bool THtmlNode::IsCopy() const {
  return FDocument && FDocument->IsCopyDoc;
}

// Relative positioning stays in the flow: such a box keeps its place and is only shown shifted.
bool THtmlNode::IsInFlow() const {
  return FFloating != aLeft && FFloating != aRight && FPositioning != posAbsolute && FPositioning != posFixed;
}

bool THtmlNode::FindAttribute(std::u16string_view name, const TAttribute*& attr) const {
  attr = nullptr;
  return FAttributes && FAttributes->Find(name, attr);
}

// The text value of an attribute is what its Name field holds, as in ReadClearAttribute. A missing
// attribute and an empty value look the same here; FindAttribute tells them apart.
std::u16string THtmlNode::GetAttribute(std::u16string_view name) const {
  const TAttribute* a = nullptr;
  return FindAttribute(name, a) ? a->Name : std::u16string();
}

// An index outside the stored properties, or a node without properties, gives a
// default-constructed value.
TPropValue THtmlNode::GetProperty(int propIndex) const {
  if (!FProperties || propIndex < 0 || propIndex >= kStoredPropCount) return {};
  return FProperties->Props[static_cast<size_t>(propIndex)];
}

// The distance a section at `y` has to move down to clear the floats on the sides its style names,
// one less than the gap to the reported position. With cl = 120, cr = 150 and y = 100, l is 19 and
// r is 49: clear left gives 19, clear right 49, and both takes the larger, 49. At or below the
// reported position the distance is 0.
int THtmlNode::GetClearAddon(const TIndentManager* iMgr, int y) const {
  if (FClearing == clrNone || !iMgr) return 0;
  int cl = 0, cr = 0;
  iMgr->GetClearY(cl, cr);
  const int l = y < cl ? cl - y - 1 : 0;
  const int r = y < cr ? cr - y - 1 : 0;
  switch (FClearing) {
    case clrLeft:
      return std::max(l, 0);
    case clrRight:
      return std::max(r, 0);
    default:
      return std::max({l, r, 0});
  }
}

// ---------------------------------------------------------------------------------------------------------
// Sections

TSectionBase::TSectionBase(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop,
                           bool borrowProperties, TNodeIdSource idSource)
    : THtmlNode(parent, attributes, prop, borrowProperties, idSource) {
  // TagClass becomes tag.class#id, for example p.note#top. The separators stay when a part is
  // empty, so a plain p gives "p.#".
  std::u16string cls, id;
  if (FProperties) {
    TagClass = FProperties->PropTag;
    cls = FProperties->PropClass;
    id = FProperties->PropID;
  } else if (FAttributes) {
    cls = FAttributes->TheClass();
    id = FAttributes->TheID();
  }
  TagClass += u"." + cls + u"#" + id;
}

// The character range, height and z-index come along, but the drawing positions are not copied
// here: a copy needs a layout of its own before it is drawn.
TSectionBase::TSectionBase(TCellBasic* parent, const TSectionBase& s) : THtmlNode(parent, s) {
  StartCurs = s.StartCurs;
  Len = s.Len;
  SectionHeight = s.SectionHeight;
  ZIndex = s.ZIndex;
  TagClass = s.TagClass;
}

std::unique_ptr<TSectionBase> TSectionBase::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<TSectionBase>(parent, *this);
}

bool TSectionBase::CursorToXY(ICanvas*, int, int&, int&) const {
  return false;
}

// Lays out a section without content: no characters, no width, and no height but the distance
// needed to clear floats. That distance is returned, so the caller moves the next section down by
// it. With y = 100 and 19 to clear, YDraw is 119, SectionHeight 0 and the result 19. `curs` is
// left unchanged, and the empty DrawRect can't be hit. A section with display none clears nothing.
int TSectionBase::DrawLogic1(ICanvas*, int x, int y, int, int, int, int, int, TIndentManager* iMgr, int& maxWidth,
                             int& curs) {
  const int clear = FDisplay == pdNone ? 0 : GetClearAddon(iMgr, y);
  y += clear;
  StartCurs = curs;
  Len = 0;
  maxWidth = 0;
  SectionHeight = 0;
  DrawHeight = 0;
  YDraw = ContentTop = ContentBot = DrawTop = DrawBot = y;
  DrawRect = {x, y, x + maxWidth, y};
  return clear;
}

// The result is the document y below the section; TCellBasic::Draw returns the one of the last
// section drawn.
int TSectionBase::Draw1(ICanvas*, const ThtRect&, TIndentManager*, int, int, int) {
  return YDraw + SectionHeight;
}

int TSectionBase::FindCursor(ICanvas*, int, int, int&, int&, int&, bool& inText) const {
  inText = false;
  return -1;
}

int TSectionBase::FindDocPos(int, bool) const {
  return -1;
}
int TSectionBase::FindSourcePos(int) const {
  return -1;
}
int TSectionBase::FindString(int, const std::u16string&, bool) const {
  return -1;
}
int TSectionBase::FindStringR(int, const std::u16string&, bool) const {
  return -1;
}

bool TSectionBase::GetChAtPos(int, char16_t& ch, const TSectionBase*& obj) const {
  ch = 0;
  obj = nullptr;
  return false;
}

// `obj` is null after a miss, while `ix` and `iy` are written only on a hit.
bool TSectionBase::PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy) {
  const bool hit = PtInDrawRect(x, y, ix, iy);
  obj = hit ? this : nullptr;
  return hit;
}

TSection* TSectionBase::FloatSectionAt(int, int) {
  return nullptr;
}

unsigned TSectionBase::GetURL(ICanvas*, int, int, ThtUrlHit& hit) {
  hit = ThtUrlHit{};
  return 0;
}

// Left and top edges belong to the rectangle, right and bottom edges do not, so a point on the
// border between two adjoining sections hits just one of them.
bool TSectionBase::PtInDrawRect(int x, int y, int& ix, int& iy) const {
  if (FDisplay == pdNone) return false;
  if (DrawRect.Left <= x && x < DrawRect.Right && DrawRect.Top <= y && y < DrawRect.Bottom) {
    ix = x - DrawRect.Left;
    iy = y - DrawRect.Top;
    return true;
  }
  return false;
}

void TSectionBase::AddSectionsToList() {
  if (FDocument && FDocument->PositionList) FDocument->PositionList->Append(this);
}

void TSectionBase::MinMaxWidth(ICanvas*, int& min, int& max, int, int) {
  min = max = 0;
}

TBlockBase::TBlockBase(TCellBasic* parent, int position, const TAttributeList* attributes, TProperties* prop,
                       bool borrowProperties)
    : TSectionBase(parent, attributes, prop, borrowProperties) {
  // An element built as a block without a display in its style is treated as a block.
  if (FDisplay == pdUnassigned) FDisplay = pdBlock;
  StartCurs = position;
}

// Reads the CLEAR attribute of the markup, ignoring ASCII case and translating "all" to the style
// keyword: "ALL" becomes "all", then "both". Without the attribute `clr` is left as it was.
bool ReadClearAttribute(const TAttributeList* attributes, ThtClearStyle& clr) {
  const TAttribute* a = nullptr;
  if (!attributes || !attributes->Find(u"CLEAR", a)) return false;
  std::u16string v = a->Name;
  for (auto& c : v)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  if (v == u"all") v = u"both";
  return KeywordToClear(v, clr);
}

TLineBreak::TLineBreak(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop)
    : TSectionBase(parent, attributes, prop) {
  // The base constructor has read the clearing already, but a call made there reaches only
  // THtmlNode's version, which knows the style alone. Reading again here brings in the CLEAR
  // attribute.
  ReadClearing(FClearing);
}

// A clear in the style wins; the attribute counts only when the style gives none.
bool TLineBreak::ReadClearing(ThtClearStyle& clr) {
  if (THtmlNode::ReadClearing(clr)) return true;
  return ReadClearAttribute(FAttributes, clr);
}

std::unique_ptr<TSectionBase> TLineBreak::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<TLineBreak>(parent, *this);
}

TPage::TPage(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop)
    : TSectionBase(parent, attributes, prop, false, TNodeIdSource::None) {
  if (FDisplay == pdUnassigned) FDisplay = pdBlock;
}

std::unique_ptr<TSectionBase> TPage::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<TPage>(parent, *this);
}

int TPage::Draw1(ICanvas*, const ThtRect& aRect, TIndentManager*, int, int, int) {
  ThtDocument* doc = FDocument;
  if (doc && doc->Printing) {
    // Not at the very top of the page (a page that would start with the break would come out empty).
    const int y = YDraw - doc->YOff;
    // `y` is the break on the canvas, while PageBottom is a document y, so YDraw is stored. With
    // YOff 1000 and aRect.Top 50, a break at 1400 lies at 400 and may cut the page; one at 1054
    // lies at 54, not past 55, and is passed over. The test against PageBottom lets a break only
    // move the cut up, so the highest one wins.
    if (y > aRect.Top + 5 && y < aRect.Bottom && YDraw < doc->PageBottom) doc->PageBottom = YDraw;
  }
  return YDraw + SectionHeight;
}

// ---------------------------------------------------------------------------------------------------------
// Runs of sections

void TSectionBaseList::ClearSections() {
  // The list is emptied before the sections are deleted, so a destructor that looks at it finds no
  // half-deleted entries. A list that does not own its sections just forgets them.
  auto items = std::move(FItems);
  FItems.clear();
  if (FOwns)
    for (TSectionBase* s : items) delete s;
}

bool TSectionBaseList::CursorToXY(ICanvas* canvas, int cursor, int& x, int& y) const {
  for (TSectionBase* s : FItems)
    if (s->CursorToXY(canvas, cursor, x, y)) return true;
  return false;
}

int TSectionBaseList::FindDocPos(int sourcePos, bool prev) const {
  // The direction decides which section answers when several know the position: the last one with
  // `prev`, the first one without. The flag is passed on so that nested lists choose the same way.
  if (prev) {
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
      const int r = (*it)->FindDocPos(sourcePos, prev);
      if (r >= 0) return r;
    }
  } else {
    for (TSectionBase* s : FItems) {
      const int r = s->FindDocPos(sourcePos, prev);
      if (r >= 0) return r;
    }
  }
  return -1;
}

bool TSectionBaseList::PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy) {
  for (TSectionBase* s : FItems)
    if (s->PtInObject(x, y, obj, ix, iy)) return true;
  return false;
}

// Walks from the end, so where floats of several sections overlap, the one of the latest section
// is found.
TSection* TSectionBaseList::FloatSectionAt(int x, int y) {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (TSection* s = (*it)->FloatSectionAt(x, y)) return s;
  return nullptr;
}

TCellBasic::TCellBasic(ThtDocument* document, TBlockBase* ownerBlock)
    : TSectionBaseList(true), FDocument(document), FOwnerBlock(ownerBlock) {}

// Takes the item over and leaves `item` empty. The returned pointer stays owned by the cell; it is
// null when there was no item or its text was dropped, so a caller can't assume that the section
// it passed still exists.
TSectionBase* TCellBasic::Add(std::unique_ptr<TSectionBase>& item, int tagIndex) {
  if (!item) return nullptr;
  if (auto* s = item->IsTextSection() ? static_cast<TSection*>(item.get()) : nullptr; s && !s->XP.empty()) {
    // Len tells whether any text is left only after this call. A section left empty is still kept
    // when it has an anchor name, a clear, or a white-space style that preserves spaces.
    s->ProcessText(tagIndex);
    // Pre-line text folds its spaces as normal text does, so spaces alone in it are no content either: kept,
    // they would stand between a block and the first block inside it and hold their top margins apart.
    if (s->Len == 0 && !s->AnchorName && s->FClearing == clrNone && s->WhiteSpaceStyle != wsPre &&
        s->WhiteSpaceStyle != wsPreWrap) {
      s->CheckFree();
      item.reset();
      return nullptr;
    }
  }
  // The document has to be set before the naming, which does nothing without one. For a node that
  // named itself in its constructor the second call has no effect.
  item->SetDocument(FDocument);
  item->NameInDocument();
  FItems.push_back(item.release());
  return FItems.back();
}

// One section that is not inline makes the whole content block; an empty cell counts as inline.
ThtDisplayStyle TCellBasic::GetContentDisplay() const {
  for (TSectionBase* s : FItems)
    if (s->GetDisplayOuter() != pdInline) return pdBlock;
  return pdInline;
}

bool TCellBasic::IsCopy() const {
  return FDocument && FDocument->IsCopyDoc;
}

// Each copy reads its document and owner block from this cell, so both have to be set before the
// call.
void TCellBasic::CopySectionsFrom(const TCellBasic& source) {
  for (const TSectionBase* s : source) Append(s->CreateCopy(this).release());
}

// Stacks the sections: each starts where the heights returned so far end. From y = 50, heights of
// 20 and 30 put the second section at 70 and return 50. `curs` runs on through the sections, and
// what it gained becomes the cell's Len. The scroll width is that of the widest section.
int TCellBasic::DoLogic(ICanvas* canvas, int y, int width, int aHeight, int blHt, int& scrollWidth, int& curs) {
  StartCurs = curs;
  scrollWidth = 0;
  int h = 0;
  for (TSectionBase* s : FItems) {
    int maxWidth = 0;
    h += s->DrawLogic1(canvas, 0, y + h, 0, 0, width, aHeight, blHt, IMgr, maxWidth, curs);
    scrollWidth = std::max(scrollWidth, maxWidth);
  }
  Len = curs - StartCurs;
  return h;
}

// Sections paint where layout placed them, so `y` serves only as the result of an empty cell.
int TCellBasic::Draw(ICanvas* canvas, const ThtRect& aRect, int, int x, int y, int xRef, int yRef) {
  int result = y;
  for (TSectionBase* s : FItems) result = s->Draw1(canvas, aRect, IMgr, x, xRef, yRef);
  return result;
}

// Sections stand one below another, so both widths are the largest among them, not the sum.
void TCellBasic::MinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight) {
  min = max = 0;
  for (TSectionBase* s : FItems) {
    int mn = 0, mx = 0;
    s->MinMaxWidth(canvas, mn, mx, availableWidth, availableHeight);
    min = std::max(min, mn);
    max = std::max(max, mx);
  }
}

int TCellBasic::FindCursor(ICanvas* canvas, int x, int y, int& xr, int& yr, int& caretHt, bool& inText) const {
  for (TSectionBase* s : FItems) {
    const int r = s->FindCursor(canvas, x, y, xr, yr, caretHt, inText);
    if (r >= 0) return r;
  }
  return -1;
}

unsigned TCellBasic::GetURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit) {
  hit = ThtUrlHit{};
  for (TSectionBase* s : FItems) {
    const unsigned r = s->GetURL(canvas, x, y, hit);
    if (r != 0) return r;
  }
  // A section that missed may still have written into `hit`, so it is reset for the caller.
  hit = ThtUrlHit{};
  return 0;
}

int TCellBasic::FindString(int from, const std::u16string& toFind, bool matchCase) const {
  for (TSectionBase* s : FItems) {
    const int r = s->FindString(from, toFind, matchCase);
    if (r >= 0) return r;
  }
  return -1;
}

int TCellBasic::FindStringR(int from, const std::u16string& toFind, bool matchCase) const {
  // A backward search asks the last section first, so the match nearest before `from` is the one
  // returned.
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
    const int r = (*it)->FindStringR(from, toFind, matchCase);
    if (r >= 0) return r;
  }
  return -1;
}

int TCellBasic::FindSourcePos(int docPos) const {
  for (TSectionBase* s : FItems) {
    const int r = s->FindSourcePos(docPos);
    if (r >= 0) return r;
  }
  return -1;
}

bool TCellBasic::GetChAtPos(int pos, char16_t& ch, const TSectionBase*& obj) const {
  ch = 0;
  obj = nullptr;
  // The position just after the last character is let through: with StartCurs 10 and Len 5, 15 is
  // still put to the sections and 16 is not.
  if (pos < StartCurs || pos > StartCurs + Len) return false;
  for (TSectionBase* s : FItems)
    if (s->GetChAtPos(pos, ch, obj)) return true;
  return false;
}

void TCellBasic::AddSectionsToList() {
  for (TSectionBase* s : FItems) s->AddSectionsToList();
}

void TCellBasic::CopySelectedText() {
  if (!FDocument || FDocument->SelB >= FDocument->SelE) return;
  for (TSectionBase* s : FItems) {
    // The selection runs from SelB up to but not including SelE. Leaving the loop at the first
    // section that starts at or after SelE relies on the sections being in ascending character
    // order.
    if (FDocument->SelB >= s->StartCurs + s->Len) continue;
    if (s->StartCurs >= FDocument->SelE) break;
    s->CopySelectedText();
  }
}

TCell::TCell(ThtDocument* document, TBlockBase* ownerBlock)
    : TCellBasic(document, ownerBlock) {
  // The cell has an indent manager of its own, so its floats are kept apart from those of a
  // surrounding cell.
  IMgr = &FOwnIMgr;
}

int TCell::DoLogic(ICanvas* canvas, int y, int width, int aHeight, int blHt, int& scrollWidth, int& curs) {
  IMgr->Init(0, width);
  // CurrentID is this cell while its sections are laid out and is put back afterwards. The two
  // indents at 0 and `width` stand for the same time and are released in reverse order.
  const void* saved = IMgr->CurrentID;
  IMgr->CurrentID = this;
  const int li = IMgr->SetLeftIndent(0, y);
  const int ri = IMgr->SetRightIndent(width, y);
  const int h = TCellBasic::DoLogic(canvas, y, width, aHeight, blHt, scrollWidth, curs);
  IMgr->FreeRightIndentRec(ri);
  IMgr->FreeLeftIndentRec(li);
  IMgr->CurrentID = saved;
  // A float may reach below the last line, and the cell has to enclose it. With y = 100, sections
  // 40 high and a float ending at 180, the height is 80.
  return std::max(h, IMgr->ImageBottom() - y);
}

int TCell::Draw(ICanvas* canvas, const ThtRect& aRect, int clipWidth, int x, int y, int xRef, int yRef) {
  // Layout ran with the left edge at 0, so the indent manager is moved to the canvas x before
  // anything is painted. The clip width travels in it as well, since TCellBasic::Draw ignores that
  // argument.
  IMgr->Reset(x);
  IMgr->ClipWidth = clipWidth;
  DrawYY = y;
  return TCellBasic::Draw(canvas, aRect, clipWidth, x, y, xRef, yRef);
}

// Like TCellBasic::DoLogic, but with the block's own x and reference point, and it also gathers
// how far down the content reaches and the vertical extent of what is drawn.
int TBlockCell::LayOutChildren(ICanvas* canvas, int x, int y, int xRef, int yRef, int width, int aHeight, int blHt,
                               int& scrollWidth, int& curs) {
  StartCurs = curs;
  scrollWidth = 0;
  TextWidth = 0;
  tcContentBot = 0;
  tcDrawBot = 0;
  // A high start for the minimum taken below. A cell in which no section is counted keeps it, with
  // its top below its bottom of 0.
  tcDrawTop = 990000;
  int h = 0;
  const bool hide = FOwnerBlock && FOwnerBlock->HideOverflow();
  for (TSectionBase* s : FItems) {
    int maxWidth = 0;
    const int sh = s->DrawLogic1(canvas, x, y + h, xRef, yRef, width, aHeight, blHt, IMgr, maxWidth, curs);
    // Keeps y + h within kMaxLayoutExtent: with y ten pixels short of the limit, h stays at 10
    // however tall the sections are.
    h = std::min(SatAdd(h, sh), std::max(0, kMaxLayoutExtent - y));
    // A box positioned fixed stands in the view, whatever the page's size: it makes the page neither longer
    // nor wider.
    if (s->FPositioning == posFixed && dynamic_cast<TBlockBase*>(s)) continue;
    // Overflow that is hidden can't be scrolled to, so the block reports just its own width.
    scrollWidth = hide ? width : std::max(scrollWidth, maxWidth);
    if (s->IsTextSection()) TextWidth = std::max(TextWidth, static_cast<TSection*>(s)->TextWidth);
    // A box positioned absolute does not lengthen the content, but it is painted, so it still
    // counts in the drawn extent below.
    const bool absBlock = s->FPositioning == posAbsolute && dynamic_cast<TBlockBase*>(s);
    if (!absBlock) tcContentBot = std::max(tcContentBot, s->ContentBot);
    tcDrawTop = std::min(tcDrawTop, s->DrawTop);
    tcDrawBot = std::max(tcDrawBot, s->DrawBot);
  }
  CellHeight = h;
  Len = curs - StartCurs;
  return CellHeight;
}

}  // namespace tidewell::htmlview
