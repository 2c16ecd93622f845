#include "htmlview/document/table.h"

#include <algorithm>
#include <cmath>

#include "htmlview/css/css_text.h"
#include "htmlview/css/css_units.h"
#include "htmlview/document/border_draw.h"
#include "htmlview/document/ht_document.h"
#include "platform/color.h"

namespace tidewell::htmlview {

namespace {

long gColumnCollections = 0;
long gEarlyRows = 0;
long gSpanVisits = 0;
bool gEarlyRowLayout = true;
int64_t gGridBudget = kMaxDocumentGridPlaceholders;
int64_t gGridAllowance = kTableGridAllowance;
int64_t gGridAllowancePerCell = kTableGridAllowancePerCell;
TTableGrid gFirstGridForm = tgFull;

std::u16string Upper(std::u16string_view s) {
  std::u16string r(s);
  for (auto& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}

bool Contains(std::u16string_view s, char16_t c) {
  return s.find(c) != std::u16string_view::npos;
}

int PixelsPerInch(const THtmlNode& n) {
  return n.FDocument ? n.FDocument->FPixelsPerInch : 96;
}

// Round half to even, as the row distribution asks.
int RoundEven(double v) {
  return static_cast<int>(std::nearbyint(v));
}

int Sum(const std::vector<int>& v, int lo, int hi) {
  int64_t s = 0;
  for (int i = lo; i <= hi; ++i) s += v[static_cast<size_t>(i)];
  return static_cast<int>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

int Sum(const std::vector<int>& v) {
  return v.empty() ? 0 : Sum(v, 0, static_cast<int>(v.size()) - 1);
}

// Row spans become placeholders in the rows below. A slot covered by a span from a row above gets a
// placeholder of row span 0 in front of what the row holds there, unless the row has `numCols` entries already
// (it then keeps its entries where they are); a row shorter than the slot is first extended with such
// placeholders. Several spans reaching one slot (over full rows) each ask for a placeholder there.
//
// The outcome is that of walking the table column by column, each column from the top, and inserting the
// placeholders into the rows below as the spans are met; here each row is built once, top to bottom, from the
// spans of the rows above, so that a wide row costs no shifting of its entries per placeholder.
//
// `made` counts the placeholders; once it passes `budget` the walk stops (false) after the row that passed it.
bool AddRowSpanPlaceholders(std::vector<std::unique_ptr<TCellList>>& rows, int numCols, int64_t budget, int64_t& made) {
  const int rowCount = static_cast<int>(rows.size());
  const auto cols = static_cast<size_t>(std::max(numCols, 0));
  std::vector<int> cover(cols, 0);                             // spans from above reaching this row, per slot
  std::vector<std::vector<int>> ending(static_cast<size_t>(rowCount) + 1);  // slots a span stops covering at
  int coveredSlots = 0;                                        // slots with a span reaching this row
  for (int k = 0; k < rowCount; ++k) {
    for (int c : ending[static_cast<size_t>(k)])
      if (--cover[static_cast<size_t>(c)] == 0) --coveredSlots;
    std::vector<int>().swap(ending[static_cast<size_t>(k)]);
    TCellList& row = *rows[static_cast<size_t>(k)];
    if (coveredSlots > 0) {
      std::vector<std::unique_ptr<TCellObjBase>>& own = row.Items;
      const size_t before = own.size();
      std::vector<std::unique_ptr<TCellObjBase>> out;
      out.reserve(own.size());
      size_t next = 0;  // the row's own entries from here on are still to be placed
      int waiting = 0;  // placeholders asked for, standing before own[next]
      int passed = 0;   // covered slots passed
      for (int c = 0; c < numCols; ++c) {
        const size_t left = static_cast<size_t>(waiting) + (own.size() - next);
        if (left == 0 && passed == coveredSlots) break;
        const auto slot = static_cast<size_t>(c);
        if (cover[slot] > 0) {
          ++passed;
          for (int r = 0; r < cover[slot]; ++r) {
            while (out.size() + waiting + (own.size() - next) < slot) out.push_back(std::make_unique<TDummyCellObj>(0));
            if (out.size() + waiting + (own.size() - next) < cols) ++waiting;
          }
        }
        if (out.size() != slot) continue;  // the row ends before this slot
        if (waiting > 0) {
          out.push_back(std::make_unique<TDummyCellObj>(0));
          --waiting;
        } else if (next < own.size()) {
          out.push_back(std::move(own[next++]));
        }
      }
      for (; waiting > 0; --waiting) out.push_back(std::make_unique<TDummyCellObj>(0));
      for (; next < own.size(); ++next) out.push_back(std::move(own[next]));
      own = std::move(out);
      made += static_cast<int64_t>(own.size() - before);
      if (made > budget) return false;
    }
    // The spans that start in this row, clamped to the rows left.
    for (int c = 0; c < row.Count(); ++c) {
      TCellObjBase* e = row[c];
      e->FRowSpan = std::min(e->FRowSpan, rowCount - k);
      if (e->FRowSpan < 2) continue;
      if (cover[static_cast<size_t>(c)]++ == 0) ++coveredSlots;
      ending[static_cast<size_t>(k + e->FRowSpan)].push_back(c);
    }
  }
  return true;
}

}  // namespace

long TableColumnCollections() {
  return gColumnCollections;
}

long TableRowsLaidOutEarly() {
  return gEarlyRows;
}

long TableSpanVisits() {
  return gSpanVisits;
}

void SetTableEarlyRowLayout(bool on) {
  gEarlyRowLayout = on;
}

void SetTableGridBudget(int64_t placeholders) {
  gGridBudget = placeholders < 0 ? kMaxDocumentGridPlaceholders : placeholders;
}

void SetTableGridAllowance(int64_t perTable, int64_t perCell) {
  gGridAllowance = perTable < 0 ? kTableGridAllowance : perTable;
  gGridAllowancePerCell = perCell < 0 ? kTableGridAllowancePerCell : perCell;
}

void SetTableGridFirstForm(TTableGrid form) {
  gFirstGridForm = form;
}

// ---------------------------------------------------------------------------------------------------------
// Cells

const TCellObjCell::TExtra TCellObjCell::kNoExtra;

TCellObj::TCellObj(TTableBlock* parent, ThtAlignmentStyle vAlign, const TAttributeList* attributes,
                   TProperties* prop)
    : FVAlign(vAlign), FContent(parent ? parent->FDocument : nullptr, parent) {
  if (prop && !prop->PropTitle.empty()) FCell->EditExtra().Title = prop->PropTitle;
  if (const TAttribute* id = nullptr; attributes && attributes->Find(u"ID", id)) FCell->EditExtra().HtmlId = id->Name;
  if (attributes) {
    for (int i = 0; i < attributes->Count(); ++i) {
      const TAttribute& a = (*attributes)[i];
      switch (a.Which) {
        case BackgroundSy:
          FCell->EditExtra().BkImage = a.Name;
          break;
        case BGColorSy: {
          TColor c = NoColor;
          FCell->BkGnd = ParseColor(a.Name, false, c);
          if (FCell->BkGnd) FCell->BkColor = c;
          break;
        }
        // Spans beyond HTML's own limits would make millions of placeholders.
        case ColSpanSy:
          if (a.Value > 1) FColSpan = std::min(a.Value, kMaxColSpan);
          break;
        case RowSpanSy:
          if (a.Value > 1) FRowSpan = std::min(a.Value, kMaxRowSpan);
          break;
        case HeightSy:
          if (a.Value >= 0) FSpecHt = ParseSpecWidth(a.Value, a.Name);
          break;
        case WidthSy:
          if (a.Value >= 0) FSpecWd = ParseSpecWidth(a.Value, a.Name);
          break;
        case HrefSy:
          FCell->EditExtra().Url = a.Name;
          break;
        case TargetSy:
          FCell->EditExtra().Target = a.Name;
          break;
        default:
          break;
      }
    }
  }
  if (!prop) return;
  ThtAlignmentStyle va = aNone;
  if (prop->GetVertAlign(va) && (va == aTop || va == aMiddle || va == aBottom)) FVAlign = va;
  const int ppi = parent ? PixelsPerInch(*parent) : 96;
  if (prop->UseQuirksMode())
    prop->GetVMarginArrayDefBorder(MargArrayO, TPropValue(int64_t{0xC0C0C0}));
  else
    prop->GetVMarginArray(MargArrayO);
  FEmSize = prop->EmSize();
  FExSize = prop->ExSize();
  int autoCount = 0;
  ResolveMarginArray(MargArrayO, 100, 100, FEmSize, FExSize, 0, autoCount, MargArray, ppi);
  auto styleWidth = [&](int index, TSpecWidth& width) {
    const TPropValue& v = MargArrayO[static_cast<size_t>(index)];
    if (VarIsStr(v) && MargArray[index] >= 0 && MargArray[index] != AutoValue)
      width = ParseSpecWidth(MargArray[index], VarStr(v));
  };
  styleWidth(piWidth, FSpecWd);
  styleWidth(piMinWidth, FSpecWdMin);
  styleWidth(piMaxWidth, FSpecWdMax);
  styleWidth(piHeight, FSpecHt);
  const TColor bg = prop->GetBackgroundColor();
  if (bg != NoColor) {
    FCell->BkGnd = true;
    FCell->BkColor = bg;
  }
  std::u16string image;
  if (prop->GetBackgroundImage(image) && (!image.empty() || !FCell->Extra().BkImage.empty()))
    FCell->EditExtra().BkImage = image;  // "none" clears the attribute's picture
  // The style's repeat, position and attachment hold for the picture whichever of the two named it.
  if (!FCell->Extra().BkImage.empty()) prop->GetBackgroundPos(FEmSize, FExSize, FCell->EditExtra().BkPRec);
  if (!css::Trim(FCell->Extra().BkImage).empty())
    FCell->EditExtra().Background =
        std::make_unique<TBackgroundImage>(FCell, FCell->Extra().BkImage, FCell->Extra().BkPRec);
  ThtMarginArray pad;
  ResolveCellPadding(MargArrayO, FEmSize, FExSize, ppi, pad);
  FPad[0] = pad[PaddingLeft];
  FPad[1] = pad[PaddingTop];
  FPad[2] = pad[PaddingRight];
  FPad[3] = pad[PaddingBottom];
  static constexpr int kStyle[4] = {BorderLeftStyle, BorderTopStyle, BorderRightStyle, BorderBottomStyle};
  static constexpr int kWidth[4] = {BorderLeftWidth, BorderTopWidth, BorderRightWidth, BorderBottomWidth};
  for (int i = 0; i < 4; ++i) {
    if (MargArray[kStyle[i]] != bssNone) {
      FHasBorderStyle = true;
      FBrd[i] = std::max(0, MargArray[kWidth[i]]);
    }
  }
  prop->GetPageBreaks(BreakBefore, BreakAfter, KeepIntact);
  FShowEmptyCells = prop->ShowEmptyCells();
  FHideOverflow = prop->IsOverflowHidden();
}

void TCellObjBase::AssignTo(TCellObjBase& d) const {
  d.FColSpan = FColSpan;
  d.FRowSpan = FRowSpan;
  d.FHzSpace = FHzSpace;
  d.FVrSpace = FVrSpace;
  d.FSpecWd = FSpecWd;
  d.FSpecWdMin = FSpecWdMin;
  d.FSpecWdMax = FSpecWdMax;
  d.FSpecHt = FSpecHt;
}

TCellObj::TCellObj(TBlockBase* ownerBlock, const TCellObj& s)
    : FContent(ownerBlock ? ownerBlock->FDocument : nullptr, ownerBlock) {
  FCell->CopySectionsFrom(*s.FCell);
  FCell->CopyExtra(*s.FCell);
}

std::unique_ptr<TCellObjBase> TCellObj::Clone(TBlockBase* ownerBlock) const {
  auto copy = std::make_unique<TCellObj>(ownerBlock, *this);
  AssignTo(*copy);
  return copy;
}

void TCellObj::AssignTo(TCellObjBase& destin) const {
  TCellObjBase::AssignTo(destin);
  TCellObj* d = destin.AsCellObj();
  if (!d) return;
  d->FWd = FWd;
  d->FHt = FHt;
  d->FVSize = FVSize;
  d->FYIndent = FYIndent;
  d->FVAlign = FVAlign;
  d->FEmSize = FEmSize;
  d->FExSize = FExSize;
  std::copy(std::begin(FPad), std::end(FPad), d->FPad);
  std::copy(std::begin(FBrd), std::end(FBrd), d->FBrd);
  d->FHideOverflow = FHideOverflow;
  d->FHasBorderStyle = FHasBorderStyle;
  d->FShowEmptyCells = FShowEmptyCells;
  d->BreakBefore = BreakBefore;
  d->BreakAfter = BreakAfter;
  d->KeepIntact = KeepIntact;
  d->MargArrayO = MargArrayO;
  d->MargArray = MargArray;
  TCellObjCell* dc = d->FCell;
  if (dc->FDocument && dc->FDocument->PrintTableBackground) {
    dc->BkGnd = FCell->BkGnd;
    dc->BkColor = FCell->BkColor;
    if (FCell->Extra().Background)
      dc->EditExtra().Background = std::make_unique<TBackgroundImage>(dc, *FCell->Extra().Background);
  } else {
    dc->BkGnd = false;
    dc->BkColor = NoColor;
    if (!dc->Extra().BkImage.empty()) dc->EditExtra().BkImage.clear();
  }
}

void TCellObj::InitializeCell(int cellPadding, bool border, const std::u16string& rowImage,
                              const PtPositionRec* rowPRec) {
  if (rowPRec && !css::Trim(rowImage).empty() && !FCell->Extra().Background)
    FCell->EditExtra().Background = std::make_unique<TBackgroundImage>(FCell, rowImage, *rowPRec);
  for (int& p : FPad)
    if (p < 0) p = cellPadding;
  if (border && !FHasBorderStyle)
    for (int& b : FBrd)
      if (b <= 0) b = 1;
  FHzSpace = FPad[0] + FBrd[0] + FBrd[2] + FPad[2];
  FVrSpace = FPad[1] + FBrd[1] + FBrd[3] + FPad[3];
}

void TCellObj::LayoutCell(ICanvas* canvas, int y, int spacingHorz, int spacingVert, int& curs) {
  if (TBackgroundImage* b = FCell->Extra().Background.get()) b->Layout();
  if (FCell->Count() == 0) return;
  if (FVAlign == aTop) {
    FYIndent = 0;
  } else {
    const int e = FHt - FVSize - spacingVert - FVrSpace;
    if (FVAlign == aMiddle)
      FYIndent = e / 2;
    else if (FVAlign == aBaseline || FVAlign == aBottom)
      FYIndent = e;
  }
  int sw = 0;
  FCell->DrawYY = y;
  FCell->DoLogic(canvas, y + spacingVert + FPad[1] + FBrd[1] + FYIndent, FWd - FHzSpace - spacingHorz,
                 FHt - FVrSpace - spacingVert, 0, sw, curs);
}

// ---------------------------------------------------------------------------------------------------------
// Rows

TCellList::TCellList(const TAttributeList* attributes, TProperties* prop) {
  if (attributes) {
    for (int i = 0; i < attributes->Count(); ++i) {
      const TAttribute& a = (*attributes)[i];
      if (a.Which == BackgroundSy) {
        BkImage = a.Name;
        APRec[0] = APRec[1] = PositionRec{bpDim, 0, true, false};
      } else if (a.Which == BGColorSy) {
        TColor c = NoColor;
        BkGnd = ParseColor(a.Name, false, c);
        if (BkGnd) BkColor = c;
      } else if (a.Which == HeightSy) {
        // Only a percentage is bounded (to 100 %); a pixel height stands as written.
        const bool percent = Contains(a.Name, u'%');
        const int v = percent ? std::clamp(a.Value, 0, 100) : std::max(a.Value, 0);
        SpecRowHeight = ParseSpecWidth(v, a.Name);
      }
    }
  }
  if (prop) {
    const TColor bg = prop->GetBackgroundColor();
    if (bg != NoColor) {
      BkGnd = true;
      BkColor = bg;
    }
    std::u16string image;
    if (prop->GetBackgroundImage(image)) BkImage = image;
    // The style's repeat and position hold for the picture whichever of the two named it.
    if (!BkImage.empty()) prop->GetBackgroundPos(prop->EmSize(), prop->ExSize(), APRec);
    prop->GetPageBreaks(BreakBefore, BreakAfter, KeepIntact);
  }
}

std::unique_ptr<TCellList> TCellList::CreateCopy(TBlockBase* ownerBlock) const {
  auto r = std::make_unique<TCellList>();
  r->BreakBefore = BreakBefore;
  r->BreakAfter = BreakAfter;
  r->KeepIntact = KeepIntact;
  r->RowType = RowType;
  r->Items.reserve(Items.size());
  for (const auto& e : Items) r->Items.push_back(e ? e->Clone(ownerBlock) : nullptr);
  return r;
}

void TCellList::Add(std::unique_ptr<TCellObjBase> cell) {
  if (auto* c = AsCellObj(cell.get())) {
    BreakBefore |= c->BreakBefore;
    BreakAfter |= c->BreakAfter;
    KeepIntact |= c->KeepIntact;
    TSpecWidth& h = c->FSpecHt;
    switch (SpecRowHeight.VType) {
      case wtAbsolute:
        if (h.VType == wtAbsolute)
          h.Value = std::max(h.Value, SpecRowHeight.Value);
        else
          h = SpecRowHeight;
        break;
      case wtPercent:
        if (h.VType == wtNone || h.VType == wtRelative)
          h = SpecRowHeight;
        else if (h.VType == wtPercent)
          h.Value = std::max(h.Value, SpecRowHeight.Value);
        break;
      case wtRelative:
        if (h.VType == wtNone)
          h = SpecRowHeight;
        else if (h.VType == wtRelative)
          h.Value = std::max(h.Value, SpecRowHeight.Value);
        break;
      default:
        break;
    }
  }
  Items.push_back(std::move(cell));
}

void TCellList::Initialize() {
  if (!BkGnd) return;
  for (auto& e : Items)
    if (auto* c = e ? e->Cell() : nullptr; c && !c->BkGnd) {
      c->BkGnd = true;
      c->BkColor = BkColor;
    }
}

int TCellList::DrawLogicA(ICanvas* canvas, const std::vector<int>& widths, int span, int spacingHorz,
                          int spacingVert, int availH, int rows, int& desired, bool& heightGiven, bool& more) {
  (void)spacingVert;
  int min = 0;
  desired = 0;
  heightGiven = more = false;
  int col = 0;
  for (auto& e : Items) {
    const int idx = col++;
    auto* c = AsCellObj(e.get());
    if (!c || c->FColSpan <= 0) continue;
    c->FWd = 0;
    for (int k = idx; k < idx + c->FColSpan && k < static_cast<int>(widths.size()); ++k)
      c->FWd += widths[static_cast<size_t>(k)];
    if (c->FRowSpan == span) {
      int h = 0;
      if (c->FSpecHt.VType == wtAbsolute)
        h = c->FSpecHt.Value;
      else if (c->FSpecHt.VType == wtPercent)
        h = static_cast<int>(static_cast<int64_t>(availH) * c->FSpecHt.Value / 1000);
      if (h == 0 && rows == 1) h = availH;
      int sw = 0, curs = 0;
      c->FVSize = c->FCell->DoLogic(canvas, 0, c->FWd - c->FHzSpace - spacingHorz, std::max(0, h - c->FVrSpace),
                                    0, sw, curs);
      min = std::max(min, c->FVSize + c->FVrSpace);
      if (c->FSpecHt.VType == wtAbsolute) {
        min = std::max(min, h);
        heightGiven = true;
      } else if (c->FSpecHt.VType == wtPercent) {
        desired = std::max(desired, h);
        heightGiven = true;
      }
    } else if (c->FRowSpan > span) {
      more = true;
    }
  }
  desired = std::max(desired, min);
  return min;
}

void TCellList::DrawLogicB(ICanvas* canvas, int y, int spacingHorz, int spacingVert, int& curs) {
  for (auto& e : Items)
    if (e && e->FColSpan > 0 && e->FRowSpan > 0) e->LayoutCell(canvas, y, spacingHorz, spacingVert, curs);
}

// ---------------------------------------------------------------------------------------------------------
// The table

TTableBorderAttrs ReadTableAttributes(const TAttributeList* attributes) {
  TTableBorderAttrs r;
  // The button-face colour of the system-colour table, as RGB: border colours in properties are RGB values.
  r.BorderColor = static_cast<TColor>(ColorToRGB(clBtnFace));
  if (!attributes) return r;
  const TAttribute* b = nullptr;
  if (attributes->Find(BorderSy, b)) {
    r.HasBorderWidthAttr = true;
    r.BorderWidth = b->Name.empty() ? 1 : std::clamp(b->Value, 0, 100);
    r.Frame = r.BorderWidth != 0 ? tfBorder : tfVoid;
    r.Rules = r.BorderWidth != 0 ? trAll : trNone;
  }
  static constexpr const char16_t* kFrames[] = {u"VOID", u"ABOVE", u"BELOW", u"HSIDES", u"LHS",
                                                u"RHS",  u"VSIDES", u"BOX", u"BORDER"};
  static constexpr const char16_t* kRules[] = {u"NONE", u"GROUPS", u"ROWS", u"COLS", u"ALL"};
  for (int i = 0; i < attributes->Count(); ++i) {
    const TAttribute& a = (*attributes)[i];
    switch (a.Which) {
      case BorderColorSy: {
        TColor c;
        if (ParseColor(a.Name, false, c)) r.BorderColor = c;
        break;
      }
      case CellPaddingSy:
        r.CellPadding = std::clamp(a.Value, 0, 50);
        break;
      case CellSpacingSy:
        r.CellSpacingHorz = r.CellSpacingVert = std::clamp(a.Value, -1, 40);
        break;
      case FrameAttrSy: {
        const std::u16string v = Upper(a.Name);
        for (int k = 0; k < 9; ++k)
          if (v == kFrames[k]) r.Frame = static_cast<TTableFrame>(k);
        break;
      }
      case RulesSy: {
        const std::u16string v = Upper(a.Name);
        for (int k = 0; k < 5; ++k)
          if (v == kRules[k]) r.Rules = static_cast<TTableRules>(k);
        break;
      }
      default:
        break;
    }
  }
  return r;
}

THtmlTable::THtmlTable(TTableBlock* ownerTableBlock, TCellBasic* parent, const TAttributeList* attributes,
                       TProperties* prop)
    : TSectionBase(parent, attributes, prop), FOwnerTableBlock(ownerTableBlock) {
  if (FDisplay == pdUnassigned) FDisplay = pdTable;
  const TTableBorderAttrs a = ReadTableAttributes(attributes);
  HasBorderWidthAttr = a.HasBorderWidthAttr;
  BorderWidth = brdWidthAttr = a.BorderWidth;
  BorderColor = a.BorderColor;
  Frame = a.Frame;
  Rules = a.Rules;
  FCellPadding = a.CellPadding;
  FCellSpacingHorz = a.CellSpacingHorz;
  FCellSpacingVert = a.CellSpacingVert;
  if (prop) {
    // The CELLSPACING attribute also reaches the properties as a border spacing; that copy keeps the
    // attribute's bounds.
    const TAttribute* cs = nullptr;
    const bool fromAttribute = attributes && attributes->Find(CellSpacingSy, cs) &&
                               VarIsStr(prop->Props[BorderSpacingHorz]) &&
                               VarStr(prop->Props[BorderSpacingHorz]) == cs->Name;
    if (prop->Collapse()) {
      FCellSpacingHorz = FCellSpacingVert = -1;
    } else if (prop->HasBorderSpacing() && !fromAttribute) {
      FCellSpacingHorz = prop->GetBorderSpacingHorz();
      FCellSpacingVert = prop->GetBorderSpacingVert();
    }
  }
}

THtmlTable::THtmlTable(TCellBasic* parent, const THtmlTable& s)
    : TSectionBase(parent, s), FOwnerTableBlock(nullptr) {  // the copied table block sets its owner
  TBlockBase* owner = parent ? parent->FOwnerBlock : nullptr;
  Rows.reserve(s.Rows.size());
  for (const auto& row : s.Rows) Rows.push_back(row->CreateCopy(owner));
  for (const auto& c : s.FColSpecs) FColSpecs.push_back(std::make_unique<TColSpec>(*c));
  Initialized = s.Initialized;
  brdWidthAttr = s.brdWidthAttr;
  HasBorderWidthAttr = s.HasBorderWidthAttr;
  Frame = s.Frame;
  Float = s.Float;
  NumCols = s.NumCols;
  Grid = s.Grid;
  ColumnCounts = s.ColumnCounts;
  TableWidth = s.TableWidth;
  tblWidthAttr = s.tblWidthAttr;
  FCellPadding = s.FCellPadding;
  FCellSpacingHorz = s.FCellSpacingHorz;
  FCellSpacingVert = s.FCellSpacingVert;
  Rules = s.Rules;
  BorderWidth = s.BorderWidth;
  BorderColor = s.BorderColor;
  const size_t n = static_cast<size_t>(std::max(0, NumCols));
  for (auto* v : {&Widths, &MaxWidths, &MinWidths, &Percents, &Multis}) v->assign(n, 0);
  ColumnSpecs.assign(n, wtNone);
  if (FDocument && FDocument->PrintTableBackground) {
    FBkGnd = s.FBkGnd;
    FBkColor = s.FBkColor;
    // The source's cells were made before its block knew the table's colour: the copy's plain cells take it
    // now, so a copy that shows table backgrounds shows the table's colour in them as well.
    for (auto& row : Rows)
      for (auto& e : row->Items)
        if (auto* c = AsCellObj(e.get())) TakeTableColour(*c);
  }
  TablePartRec = std::make_unique<TTablePartRec>();
}

void THtmlTable::TakeTableColour(TCellObj& c) const {
  if (FBkGnd && !c.FCell->BkGnd) {
    c.FCell->BkGnd = true;
    c.FCell->BkColor = FBkColor;
  }
}

std::unique_ptr<TSectionBase> THtmlTable::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<THtmlTable>(parent, *this);
}

void THtmlTable::DoColumns(int count, TSpecWidth specWidth, ThtAlignmentStyle vAlign, std::u16string_view align) {
  const int room = 10000 - static_cast<int>(FColSpecs.size());
  count = std::clamp(count, 0, std::max(0, room));
  for (int i = 0; i < count; ++i)
    FColSpecs.push_back(std::make_unique<TColSpec>(TColSpec{specWidth, std::u16string(align), vAlign}));
}

void THtmlTable::InitializeTable() {
  if (Initialized) return;
  // Each cell is finished for the table once, whatever form the grid then takes.
  std::vector<std::pair<TCellObj*, std::pair<int, int>>> pageSpans;
  for (auto& rowPtr : Rows) {
    TCellList& row = *rowPtr;
    row.Initialize();
    for (int j = row.Count() - 1; j >= 0; --j) {
      auto* c = AsCellObj(row[j]);
      if (!c) continue;
      c->InitializeCell(FCellPadding, BorderWidth > 0, row.BkImage, &row.APRec);
      TakeTableColour(*c);
    }
    for (auto& e : row.Items)
      if (auto* c = AsCellObj(e.get())) pageSpans.push_back({c, {c->FColSpan, c->FRowSpan}});
  }
  // The grid in the first form that fits in the table's own allowance and what the document's other tables
  // left of the budget they share. A form that would make the placeholders a failed one made is passed over:
  // unpadded when the spans alone were too many, merged when no columns merge.
  const int64_t allowance = gGridAllowance + gGridAllowancePerCell * static_cast<int64_t>(pageSpans.size());
  const int64_t budget =
      allowance + std::max<int64_t>(0, gGridBudget - (FDocument ? FDocument->TableGridPlaceholders : 0));
  int64_t made = 0;
  TGridBuild last = gbBuilt;
  for (Grid = gFirstGridForm;; Grid = static_cast<TTableGrid>(Grid + 1)) {
    ColumnCounts.clear();
    if (Grid >= tgMerged) MergeColumns();
    if (Grid == tgClamped) ClampSpans(budget);
    if (Grid != gFirstGridForm && Grid != tgClamped &&
        ((Grid == tgUnpadded && last == gbSpansTooMany) || (Grid == tgMerged && ColumnCounts.empty())))
      continue;
    last = BuildGrid(budget, Grid == tgFull, made);
    if (last == gbBuilt || Grid == tgClamped) break;
    // Back to the page's spans, the rows holding their cells only.
    for (auto& r : Rows) std::erase_if(r->Items, [](const auto& e) { return e && !e->AsCellObj(); });
    for (const auto& [cell, spans] : pageSpans) {
      cell->FColSpan = spans.first;
      cell->FRowSpan = spans.second;
    }
  }
  if (FDocument) FDocument->TableGridPlaceholders += std::max<int64_t>(0, made - allowance);
  const auto n = static_cast<size_t>(NumCols);
  if (!ColumnCounts.empty()) ColumnCounts.resize(n, 1);
  Widths.assign(n, 0);
  MaxWidths.assign(n, 0);
  MinWidths.assign(n, 0);
  Percents.assign(n, 0);
  Multis.assign(n, 0);
  ColumnSpecs.assign(n, wtNone);
  Initialized = true;
}

THtmlTable::TGridBuild THtmlTable::BuildGrid(int64_t budget, bool pad, int64_t& made) {
  const int rowCount = static_cast<int>(Rows.size());
  // What the column spans and the padding will make is known before anything is made, unless cells span rows
  // (their placeholders are counted as the rows below are built). Row spans are clamped to the rows left.
  made = 0;
  int64_t widest = 0;
  bool anyRowSpan = false;
  std::vector<int64_t> extents(static_cast<size_t>(rowCount), 0);
  for (int i = 0; i < rowCount; ++i) {
    TCellList& row = *Rows[static_cast<size_t>(i)];
    int64_t extent = row.Count();
    for (auto& e : row.Items) {
      auto* c = AsCellObj(e.get());
      if (!c) {
        anyRowSpan |= e->FRowSpan >= 2;
        continue;
      }
      c->FRowSpan = std::min(c->FRowSpan, rowCount - i);
      anyRowSpan |= c->FRowSpan >= 2;
      extent += std::max(0, c->FColSpan - 1);
    }
    made += extent - row.Count();
    extents[static_cast<size_t>(i)] = extent;
    widest = std::max(widest, extent);
  }
  int64_t padding = 0;
  if (pad && !anyRowSpan)
    for (int i = 0; i < rowCount; ++i)
      if (Rows[static_cast<size_t>(i)]->Count() > 0) padding += widest - extents[static_cast<size_t>(i)];
  if (made > budget) return gbSpansTooMany;
  if (made + padding > budget) return gbPaddingTooMuch;
  // Column spans become placeholders; the placeholders carry the cell's row span so that both spans reserve
  // every slot they cover. Each row is built again in one pass: inserting the placeholders one by one into its
  // middle would move the rest of the row for every one of them.
  NumCols = static_cast<int>(widest);
  for (int i = 0; i < rowCount; ++i) {
    TCellList& row = *Rows[static_cast<size_t>(i)];
    const auto extent = static_cast<size_t>(extents[static_cast<size_t>(i)]);
    if (extent == row.Items.size()) continue;
    std::vector<std::unique_ptr<TCellObjBase>> items;
    items.reserve(extent);
    for (auto& e : row.Items) {
      const TCellObj* c = AsCellObj(e.get());
      items.push_back(std::move(e));
      for (int k = 1; c && k < c->FColSpan; ++k)
        items.push_back(std::make_unique<TDummyCellObj>(c->FRowSpan >= 2 ? c->FRowSpan : 1));
    }
    row.Items = std::move(items);
  }
  // Row spans become placeholders in the rows below (a long table without any row span skips the walk: it
  // would only clamp spans of 1, which changes nothing).
  if (anyRowSpan && !AddRowSpanPlaceholders(Rows, NumCols, budget, made)) return gbSpansTooMany;
  for (auto& r : Rows) NumCols = std::max(NumCols, r->Count());
  // Short rows ending in a real cell are padded to the full width.
  for (int i = 0; pad && i < rowCount;) {
    TCellList& row = *Rows[static_cast<size_t>(i)];
    int next = i + 1;
    if (row.Count() < NumCols) {
      int last = -1;
      for (int j = row.Count() - 1; j >= 0; --j)
        if (row[j]->FColSpan >= 1) {
          last = j;
          break;
        }
      if (last >= 0) {
        if (last + row[last]->FColSpan >= row.Count()) {
          made += NumCols - row.Count();
          if (made > budget) return gbPaddingTooMuch;
          while (row.Count() < NumCols) row.Add(std::make_unique<TDummyCellObj>(1));
        }
        if (row[last]->FRowSpan >= 1) next = i + row[last]->FRowSpan;
      }
    }
    i = next;
  }
  for (int i = 0; i < rowCount; ++i) {
    TCellList& row = *Rows[static_cast<size_t>(i)];
    for (int j = 0; j < row.Count(); ++j) {
      row[j]->FColSpan = std::min(row[j]->FColSpan, NumCols - j);
      row[j]->FRowSpan = std::min(row[j]->FRowSpan, rowCount - i);
    }
  }
  return gbBuilt;
}

// The boundaries are those of the cells as they lie side by side in their rows: where row spans push cells to
// the right is known only once the grid is built.
void THtmlTable::MergeColumns() {
  std::vector<int64_t> bounds{0};
  int64_t widest = 0;
  for (auto& row : Rows) {
    int64_t x = 0;
    for (auto& e : row->Items) {
      x += e ? std::max(e->FColSpan, 1) : 1;
      bounds.push_back(x);
    }
    widest = std::max(widest, x);
  }
  for (int64_t k = 1; k < std::min<int64_t>(static_cast<int64_t>(FColSpecs.size()), widest); ++k) bounds.push_back(k);
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  if (static_cast<int64_t>(bounds.size()) == widest + 1) return;  // every column stands for itself
  auto index = [&](int64_t x) {
    return static_cast<int>(std::lower_bound(bounds.begin(), bounds.end(), x) - bounds.begin());
  };
  for (auto& row : Rows) {
    int64_t x = 0;
    for (auto& e : row->Items) {
      const int64_t from = x;
      x += e ? std::max(e->FColSpan, 1) : 1;
      if (e && e->FColSpan > 0) e->FColSpan = index(x) - index(from);
    }
  }
  ColumnCounts.resize(bounds.size() - 1);
  for (size_t m = 0; m + 1 < bounds.size(); ++m) ColumnCounts[m] = static_cast<int>(bounds[m + 1] - bounds[m]);
}

// Row spans go (the placeholders they leave in the rows below are known only once the grid is built), and
// column spans are cut to the largest span whose placeholders fit in `budget`.
void THtmlTable::ClampSpans(int64_t budget) {
  std::vector<TCellObj*> cells;
  int widest = 1;
  for (auto& row : Rows)
    for (auto& e : row->Items)
      if (auto* c = AsCellObj(e.get())) {
        c->FRowSpan = 1;
        cells.push_back(c);
        widest = std::max(widest, c->FColSpan);
      }
  auto placeholders = [&](int limit) {
    int64_t n = 0;
    for (const TCellObj* c : cells) n += std::max(0, std::min(c->FColSpan, limit) - 1);
    return n;
  };
  int lo = 1, hi = widest;  // a limit of 1 makes no placeholders
  while (lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    if (placeholders(mid) <= budget)
      lo = mid;
    else
      hi = mid - 1;
  }
  if (lo == widest) return;
  for (TCellObj* c : cells) c->FColSpan = std::min(c->FColSpan, lo);
  ColumnCounts.clear();  // the cut cells no longer cover the columns they stood over
}

int THtmlTable::PageColumns(int c, int span) const {
  if (ColumnCounts.empty()) return span;
  int64_t n = 0;
  for (int k = c; k < c + span; ++k) n += ColumnCount(k);
  return static_cast<int>(std::min<int64_t>(n, INT32_MAX));
}

int THtmlTable::CountType(TWidthType t, int lo, int hi) const {
  int n = 0;
  for (int c = lo; c <= hi; ++c)
    if (ColumnSpecs[static_cast<size_t>(c)] == t) ++n;
  return n;
}

// The page's columns under the grid columns of type t in lo .. hi (their number n unless columns are merged).
int64_t THtmlTable::PageColumnsOfType(TWidthType t, int lo, int hi, int n) const {
  if (ColumnCounts.empty()) return n;
  int64_t w = 0;
  for (int c = lo; c <= hi; ++c)
    if (ColumnSpecs[static_cast<size_t>(c)] == t) w += ColumnCount(c);
  return w;
}

// Proportional shares from right to left, the leftmost column of the type taking what remains. A zero
// denominator (columns nobody measured) shares the total equally among the page's columns (a merged column
// takes the shares of the columns it stands for).
void THtmlTable::ScaleColumns(TWidthType t, std::vector<int>& a, int lo, int hi, int n, int d, int total) {
  const int64_t pageColumns = d == 0 ? PageColumnsOfType(t, lo, hi, n) : 1;
  int visited = 0, given = 0;
  for (int c = hi; c >= lo; --c) {
    if (ColumnSpecs[static_cast<size_t>(c)] != t) continue;
    int& v = a[static_cast<size_t>(c)];
    if (++visited < n) {
      v = d == 0 ? static_cast<int>(total / pageColumns * ColumnCount(c)) : MulDiv(v, total, d);
      given += v;
    } else {
      v = total - given;
      return;
    }
  }
}

void THtmlTable::ScaleTotal(TWidthType t, std::vector<int>& a, int n, int d, int total) {
  const int64_t pageColumns = d == 0 ? PageColumnsOfType(t, 0, NumCols - 1, n) : 1;
  int visited = 0, given = 0;
  int64_t s = 0, pageColumnsVisited = 0;
  for (int c = NumCols - 1; c >= 0; --c) {
    if (ColumnSpecs[static_cast<size_t>(c)] != t) continue;
    int& v = a[static_cast<size_t>(c)];
    s += v;
    pageColumnsVisited += ColumnCount(c);
    if (++visited < n) {
      const int cum = d == 0 ? static_cast<int>(static_cast<int64_t>(total) * pageColumnsVisited / pageColumns)
                             : MulDiv(static_cast<int>(s), total, d);
      v = cum - given;
      given = cum;
    } else {
      v = total - given;
      return;
    }
  }
}

void THtmlTable::DistributeByPercents(std::vector<int>& a, int lo, int hi, int d, int amount) {
  const int n = CountType(wtPercent, lo, hi);
  int visited = 0, q = 0, prevE = 0;
  for (int c = hi; c >= lo; --c) {
    if (ColumnSpecs[static_cast<size_t>(c)] != wtPercent) continue;
    if (++visited < n) {
      q += Percents[static_cast<size_t>(c)];
      const int e = MulDiv(amount, q, d);
      a[static_cast<size_t>(c)] += e - prevE;
      prevE = e;
    } else {
      a[static_cast<size_t>(c)] += amount - prevE;
      return;
    }
  }
}

void THtmlTable::DistributeByRange(TWidthType t, std::vector<int>& a, const std::vector<int>& g, int lo, int hi,
                                   int d, int amount) {
  const int n = CountType(t, lo, hi);
  int visited = 0, q = 0, given = 0;
  for (int c = hi; c >= lo; --c) {
    if (ColumnSpecs[static_cast<size_t>(c)] != t) continue;
    if (++visited < n) {
      q = SatAdd(q, g[static_cast<size_t>(c - lo)]);
      const int e = d == 0 ? 0 : MulDiv(amount, q, d);
      a[static_cast<size_t>(c)] += e - given;
      given = e;
      continue;
    }
    if (t == wtNone) {
      // A surplus beyond the ranges goes to the columns in proportion to their widths plus ranges.
      const int y = amount - given - d;
      int64_t qq = 0;
      for (int k = lo; k <= hi; ++k)
        if (ColumnSpecs[static_cast<size_t>(k)] == t) qq += a[static_cast<size_t>(k)] + g[static_cast<size_t>(k - lo)];
      if (y > 0 && qq > 0) {
        for (int k = lo + 1; k <= hi; ++k) {
          if (ColumnSpecs[static_cast<size_t>(k)] != t) continue;
          const int add = static_cast<int>(static_cast<int64_t>(y) *
                                           (a[static_cast<size_t>(k)] + g[static_cast<size_t>(k - lo)]) / qq);
          a[static_cast<size_t>(k)] += add;
          given += add;
        }
      }
    }
    a[static_cast<size_t>(c)] += amount - given;
    return;
  }
}

void THtmlTable::DistributeRelative(std::vector<int>& a, int lo, int hi, bool keep, int b, int target) {
  if (b <= 0) return;
  int n = 0;
  double g0 = 0;
  for (int c = lo; c <= hi; ++c) {
    if (Rel(c) != wtRelative) continue;
    const int m = Multis[static_cast<size_t>(c)];
    if (m <= 0)
      target -= a[static_cast<size_t>(c)];
    else {
      ++n;
      if (keep) g0 = std::max(g0, static_cast<double>(a[static_cast<size_t>(c)]) / m);
    }
  }
  const double g = std::max(g0, static_cast<double>(target) / b);
  target = std::min(target, static_cast<int>(std::trunc(b * g)));
  int visited = 0, k = 0, given = 0;
  for (int c = hi; c >= lo; --c) {
    if (Rel(c) != wtRelative || Multis[static_cast<size_t>(c)] <= 0) continue;
    if (++visited < n) {
      k += Multis[static_cast<size_t>(c)];
      const int cum = static_cast<int>(std::trunc(g * k));
      a[static_cast<size_t>(c)] = cum - given;
      given = cum;
    } else {
      a[static_cast<size_t>(c)] = target - given;
      return;
    }
  }
}

void THtmlTable::NormalizeRelative(std::vector<int>& a) {
  int u = 100, sum = 0, n = 0;
  for (int c = 0; c < NumCols; ++c) {
    const int m = Multis[static_cast<size_t>(c)];
    if (Rel(c) != wtRelative || m <= 0) continue;
    u = std::max(u, MulDiv(a[static_cast<size_t>(c)], 100, m));
    sum += m;
    ++n;
  }
  if (n == 0) return;
  const int total = MulDiv(u, sum, 100);
  int visited = 0, k = 0, given = 0;
  for (int c = NumCols - 1; c >= 0; --c) {
    const int m = Multis[static_cast<size_t>(c)];
    if (Rel(c) != wtRelative || m <= 0) continue;
    if (++visited < n) {
      k += m;
      const int cum = MulDiv(k, u, 100);
      a[static_cast<size_t>(c)] = cum - given;
      given = cum;
    } else {
      a[static_cast<size_t>(c)] = total - given;
    }
  }
}

void THtmlTable::ScaleSpanColumns(TWidthType t, int lo, int hi, int min, int max) {
  const int n = CountType(t, lo, hi);
  if (n == 0) return;
  auto others = [&](const std::vector<int>& v) {
    int o = 0;
    for (int c = lo; c <= hi; ++c)
      if (Rel(c) != t) o += v[static_cast<size_t>(c)];
    return o;
  };
  const int sumMin = Sum(MinWidths, lo, hi), sumMax = Sum(MaxWidths, lo, hi);
  if (min > sumMin) {
    const int o = others(MinWidths);
    ScaleColumns(t, MinWidths, lo, hi, n, sumMin - o, min - o);
  }
  if (max > sumMax) {
    const int o = others(MaxWidths);
    ScaleColumns(t, MaxWidths, lo, hi, n, sumMax - o, max - o);
  }
  for (int c = lo; c <= hi; ++c)
    MaxWidths[static_cast<size_t>(c)] = std::max(MaxWidths[static_cast<size_t>(c)], MinWidths[static_cast<size_t>(c)]);
}

void THtmlTable::SpreadSpanByRange(TWidthType t, int lo, int hi, int min, int max) {
  // The ranges of the span's columns only: a wide table has many spans, each over a few of its columns.
  std::vector<int> g(static_cast<size_t>(hi - lo + 1), 0);
  for (int c = lo; c <= hi; ++c)
    g[static_cast<size_t>(c - lo)] = MaxWidths[static_cast<size_t>(c)] - MinWidths[static_cast<size_t>(c)];
  const int sumMin = Sum(MinWidths, lo, hi), sumMax = Sum(MaxWidths, lo, hi);
  if (min > sumMin) DistributeByRange(t, MinWidths, g, lo, hi, sumMax - sumMin, min - sumMin);
  if (max > sumMax) DistributeByRange(t, MaxWidths, g, lo, hi, sumMax - sumMin, max - sumMax);
  for (int c = lo; c <= hi; ++c)
    MaxWidths[static_cast<size_t>(c)] = std::max(MaxWidths[static_cast<size_t>(c)], MinWidths[static_cast<size_t>(c)]);
}

void THtmlTable::AdjustColumns(TWidthType t, int s, int w) {
  const int n = CountType(t, 0, NumCols - 1);
  if (n == 0) return;
  std::vector<int> g(static_cast<size_t>(NumCols), 0);
  int d = 0, total = 0;
  for (int c = 0; c < NumCols; ++c) {
    g[static_cast<size_t>(c)] = MaxWidths[static_cast<size_t>(c)] - MinWidths[static_cast<size_t>(c)];
    if (Rel(c) == t) {
      d = SatAdd(d, g[static_cast<size_t>(c)]);
      total = SatAdd(total, Widths[static_cast<size_t>(c)]);
    }
  }
  if (d != 0)
    DistributeByRange(t, Widths, g, 0, NumCols - 1, d, w - s);
  else
    ScaleTotal(t, Widths, n, total, total + w - s);
}

void THtmlTable::CollectColumnWidths(ICanvas* canvas) {
  // Kept for the layout cycle: enclosing tables ask the same question many times per cycle.
  if (FDocument && FColumnsCycle == FDocument->CycleNumber) return;
  if (FDocument) FColumnsCycle = FDocument->CycleNumber;
  ++gColumnCollections;
  std::fill(MinWidths.begin(), MinWidths.end(), 0);
  std::fill(MaxWidths.begin(), MaxWidths.end(), 0);
  std::fill(Percents.begin(), Percents.end(), 0);
  std::fill(Multis.begin(), Multis.end(), 0);
  std::fill(ColumnSpecs.begin(), ColumnSpecs.end(), wtNone);
  int relCount = 0;
  for (int c = 0; c < NumCols && c < static_cast<int>(FColSpecs.size()); ++c) {
    const TSpecWidth& w = FColSpecs[static_cast<size_t>(c)]->FWidth;
    const auto i = static_cast<size_t>(c);
    ColumnSpecs[i] = w.VType;
    if (w.VType == wtAbsolute) {
      MinWidths[i] = MaxWidths[i] = w.Value;
    } else if (w.VType == wtPercent) {
      Percents[i] = w.Value;
    } else if (w.VType == wtRelative) {
      Multis[i] = w.Value;
      if (w.Value > 0) ++relCount;
    }
  }
  // Cells spanning columns are measured after all single-column cells, by span and then in row and column
  // order. They are noted in the walk over the single-column cells, so that wide spans cost no walk over
  // every row per span level.
  struct TSpanCell {
    int Level, Col, Span;  // the level is the page's columns spanned (grid columns may stand for several)
    TCellObj* Cell;
  };
  std::vector<TSpanCell> spanning;
  auto measure = [&](TCellObj* cell, int i, int level, int span) {
    int min = 0, max = 0;
    cell->FCell->MinMaxWidth(canvas, min, max, 0, 0);
    if (cell->FSpecWdMin.VType == wtAbsolute && cell->FSpecWdMin.Value > min) min = cell->FSpecWdMin.Value;
    if (cell->FSpecWdMax.VType == wtAbsolute && cell->FSpecWdMax.Value < max) max = cell->FSpecWdMax.Value;
    int p = 0, m = 0;
    if (cell->FSpecWd.VType == wtAbsolute)
      max = cell->FSpecWd.Value;
    else if (cell->FSpecWd.VType == wtPercent)
      p = cell->FSpecWd.Value;
    else if (cell->FSpecWd.VType == wtRelative)
      m = cell->FSpecWd.Value;
    max = std::max(max, min);
    min += FCellSpacingHorz + cell->FHzSpace;
    max += FCellSpacingHorz + cell->FHzSpace;
    if (level == 1) {
      const auto c = static_cast<size_t>(i);
      MinWidths[c] = std::max(MinWidths[c], min);
      MaxWidths[c] = std::max(MaxWidths[c], max);
      Percents[c] = std::max(Percents[c], p);
      Multis[c] = std::max(Multis[c], m);
      const TWidthType t = cell->FSpecWd.VType;
      auto rank = [](TWidthType x) { return x == wtAbsolute ? 3 : x == wtPercent ? 2 : x == wtRelative ? 1 : 0; };
      if (t != wtNone && rank(t) > rank(ColumnSpecs[c])) ColumnSpecs[c] = t;
      return;
    }
    const int lo = i, hi = i + span - 1;
    const int sumMin = Sum(MinWidths, lo, hi), sumMax = Sum(MaxWidths, lo, hi);
    if (min <= sumMin && max <= sumMax) return;
    const int nNone = CountType(wtNone, lo, hi), nAbs = CountType(wtAbsolute, lo, hi);
    const int nPct = CountType(wtPercent, lo, hi), nRel = CountType(wtRelative, lo, hi);
    (void)nAbs;
    int sumPct = 0;
    for (int c = lo; c <= hi; ++c)
      if (Rel(c) == wtPercent) sumPct += Percents[static_cast<size_t>(c)];
    if (p > 0) {
      if (sumPct > p) return;
      if (nNone > 0) {
        ScaleColumns(wtNone, Percents, lo, hi, nNone, 0, p - sumPct);
        for (int c = lo; c <= hi; ++c) ColumnSpecs[static_cast<size_t>(c)] = wtPercent;
        return;
      }
    }
    if (nNone > 0) {
      ScaleSpanColumns(wtNone, lo, hi, min, max);
    } else if (nRel > 0) {
      int sumMulti = 0;
      for (int c = lo; c <= hi; ++c)
        if (Rel(c) == wtRelative) sumMulti += Multis[static_cast<size_t>(c)];
      if (sumMulti > 0) {
        if (min > sumMin) DistributeRelative(MinWidths, lo, hi, true, sumMulti, min);
        if (max > sumMax) DistributeRelative(MaxWidths, lo, hi, true, sumMulti, max);
      } else if (sumMax > sumMin) {
        SpreadSpanByRange(wtRelative, lo, hi, min, max);
      } else {
        ScaleSpanColumns(wtRelative, lo, hi, min, max);
      }
    } else if (nPct > 0) {
      if (sumMax > sumMin) {
        SpreadSpanByRange(wtPercent, lo, hi, min, max);
      } else if (sumPct < 1) {
        ScaleSpanColumns(wtPercent, lo, hi, min, max);
      } else {
        if (min > sumMin) DistributeByPercents(MinWidths, lo, hi, sumPct, min - sumMin);
        if (max > sumMax) DistributeByPercents(MaxWidths, lo, hi, sumPct, max - sumMax);
      }
    } else {
      ScaleSpanColumns(wtAbsolute, lo, hi, min, max);
    }
  };
  for (auto& rowPtr : Rows) {
    TCellList& row = *rowPtr;
    for (int i = 0; i < row.Count(); ++i) {
      auto* cell = AsCellObj(row[i]);
      if (!cell || cell->FColSpan < 1) continue;
      const int level = PageColumns(i, cell->FColSpan);
      if (level == 1)
        measure(cell, i, 1, 1);
      else if (i <= row.Count() - cell->FColSpan)
        spanning.push_back({level, i, cell->FColSpan, cell});
    }
  }
  std::stable_sort(spanning.begin(), spanning.end(),
                   [](const TSpanCell& a, const TSpanCell& b) { return a.Level < b.Level; });
  for (const TSpanCell& c : spanning) {
    ++gSpanVisits;
    measure(c.Cell, c.Col, c.Level, c.Span);
  }
  if (relCount > 0) {
    NormalizeRelative(MinWidths);
    NormalizeRelative(MaxWidths);
  }
}

int THtmlTable::SumPercents() const {
  return Sum(Percents);
}

void THtmlTable::MinMaxWidth(ICanvas* canvas, int& min, int& max, int, int) {
  InitializeTable();
  CollectColumnWidths(canvas);
  const int gridMin = SatAdd(Sum(MinWidths), FCellSpacingHorz);
  min = std::max(tblWidthAttr, gridMin);
  max = std::max(tblWidthAttr, SatAdd(Sum(MaxWidths), FCellSpacingHorz));
  if (FOwnerTableBlock) {
    const int bMin = FOwnerTableBlock->MargArray[piMinWidth], bMax = FOwnerTableBlock->MargArray[piMaxWidth];
    if (bMin > 0 && bMin != AutoValue) {
      min = std::max(min, bMin);
      max = std::max(max, bMin);
    }
    // A maximum width narrows the table down to its columns' minimums, not below: a narrower block would
    // draw its border through the cells.
    if (bMax >= 1 && bMax != AutoValue) {
      min = std::max(std::min(min, bMax), gridMin);
      max = std::max(std::min(max, bMax), gridMin);
    }
  }
}

int THtmlTable::FindColumnWidths(ICanvas* canvas, int y, TIndentManager* iMgr) {
  int w = tblWidthAttr > 0 ? tblWidthAttr : (iMgr ? iMgr->RightSide(y) - iMgr->LeftIndent(y) : 0);
  w -= FCellSpacingHorz;
  InitializeTable();
  CollectColumnWidths(canvas);
  // The block's minimum and maximum widths have made its width already (MinMaxWidth): they do not move the
  // columns' totals. A minimum raising the minimum total would put every column at its minimum (text wrapped at
  // every word in a table made wider), a maximum lowering the maximum total would give every column its
  // maximum in a block narrower than they are. The columns fill a block made wider by its minimum width as
  // they fill a table given a width.
  const int minTotal = Sum(MinWidths), maxTotal = Sum(MaxWidths);
  const bool minWidthGiven = FOwnerTableBlock && FOwnerTableBlock->MargArray[piMinWidth] > 0 &&
                             FOwnerTableBlock->MargArray[piMinWidth] != AutoValue;
  auto result = [&]() { return SatAdd(Sum(Widths), FCellSpacingHorz); };
  if (w < minTotal) {
    Widths = MinWidths;
    return result();
  }
  for (int c = 0; c < NumCols; ++c) {
    const auto i = static_cast<size_t>(c);
    Widths[i] = ColumnSpecs[i] == wtAbsolute ? MaxWidths[i] : MinWidths[i];
  }
  int s = Sum(Widths);
  if (w < s) {
    AdjustColumns(wtAbsolute, s, w);
    return result();
  }
  bool anyPercent = false;
  for (int c = 0; c < NumCols; ++c)
    if (Rel(c) == wtPercent && Percents[static_cast<size_t>(c)] > 0) anyPercent = true;
  if (anyPercent && w > 0) {
    const int pd = std::max(SumPercents(), 1000);
    std::vector<int> wants(static_cast<size_t>(NumCols), 0);
    int n = 0, d = 0;
    for (int c = 0; c < NumCols; ++c) {
      const auto i = static_cast<size_t>(c);
      if (Rel(c) != wtPercent) continue;
      const int want = static_cast<int>(
          std::trunc((static_cast<double>(Percents[i]) / pd - static_cast<double>(MinWidths[i]) / w) * 1000));
      if (want > 0) {
        wants[i] = want;
        ++n;
        d += want;
      }
    }
    int visited = 0, k = 0, prevE = 0;
    for (int c = NumCols - 1; c >= 0 && n > 0; --c) {
      const auto i = static_cast<size_t>(c);
      if (wants[i] <= 0) continue;
      const int cap = MulDiv(w, Percents[i], pd);
      if (++visited < n) {
        k += wants[i];
        const int e = MulDiv(w - minTotal, k, d);
        Widths[i] = std::min(Widths[i] + e - prevE, cap);
        prevE = e;
      } else {
        Widths[i] = std::min(Widths[i] + w - minTotal - prevE, cap);
      }
    }
  }
  s = Sum(Widths);
  if (w < s) {
    AdjustColumns(wtPercent, s, w);
  } else if (tblWidthAttr <= 0 && w >= maxTotal && !(minWidthGiven && w > maxTotal)) {
    Widths = MaxWidths;
  } else if (s < w) {
    if (CountType(wtNone, 0, NumCols - 1) > 0) {
      AdjustColumns(wtNone, s, w);
    } else if (CountType(wtRelative, 0, NumCols - 1) == 0) {
      AdjustColumns(CountType(wtPercent, 0, NumCols - 1) == 0 ? wtAbsolute : wtPercent, s, w);
    } else {
      int relSum = 0;
      for (int c = 0; c < NumCols; ++c)
        if (Rel(c) == wtRelative) relSum += Widths[static_cast<size_t>(c)];
      DistributeRelative(Widths, 0, NumCols - 1, false, Sum(Multis), w + relSum - s);
    }
  }
  return result();
}

void THtmlTable::FindRowHeights(ICanvas* canvas, int aHeight, const TPlaceAt* placeAt) {
  const int rowCount = static_cast<int>(Rows.size());
  const int a = aHeight - FCellSpacingVert;
  const int availH = std::max(0, a - rowCount * FCellSpacingVert);
  Heights.assign(static_cast<size_t>(rowCount), 0);
  std::vector<int> mins(static_cast<size_t>(rowCount), 0), desireds(static_cast<size_t>(rowCount), 0);
  std::vector<bool> specified(static_cast<size_t>(rowCount), false);
  // Laying a row out in place as soon as it is measured saves fetching every cell of a long table from memory
  // a second time. The heights are certain once the minimum heights so far reach the available height (the
  // heights are then the minimums) while no row span can still stretch a row: from then on each row is laid
  // out when measured (the rows before it first). PlaceRows checks the y, height and cursor of each such row
  // before keeping its layout.
  ThtDocument* doc = FDocument;
  bool early = gEarlyRowLayout && placeAt && doc && (doc->TableNestLevel == 1 || doc->InLogic2) &&
               FCellSpacingVert >= 0;
  FEarlyRows.assign(early ? static_cast<size_t>(rowCount) : 0, TEarlyRow{kNotLaidOut, 0, 0, 0, TBody});
  int earlyY = early ? placeAt->Y : 0, earlyCurs = early ? placeAt->Curs : 0, minSoFar = 0, firstPending = 0;
  // Cells spanning rows are measured after every row was measured alone, by span and then in row order; the
  // rows holding them are noted in that first walk, so a tall span costs no walk over every row per span.
  std::vector<std::pair<int, int>> spanRows;  // (span, row)
  auto measureRow = [&](int j, int span) {
    int desired = 0;
    bool heightGiven = false, rowMore = false;
    int min = Rows[static_cast<size_t>(j)]->DrawLogicA(canvas, Widths, span, FCellSpacingHorz, FCellSpacingVert,
                                                       availH, rowCount, desired, heightGiven, rowMore);
    if (span == 1 && rowMore) {
      // The row spans of its cells: each is measured once all rows were measured alone.
      for (auto& e : Rows[static_cast<size_t>(j)]->Items)
        if (e && e->FColSpan > 0 && e->FRowSpan > 1 && e->Cell()) spanRows.push_back({e->FRowSpan, j});
    }
    min += FCellSpacingVert;
    desired += FCellSpacingVert;
    if (span == 1) {
      mins[static_cast<size_t>(j)] = min;
      desireds[static_cast<size_t>(j)] = desired;
      specified[static_cast<size_t>(j)] = heightGiven;
      if (early) {
        early = !rowMore && min >= 0;
        minSoFar += min;
      }
      if (early && minSoFar >= a) {
        for (; firstPending <= j; ++firstPending) {
          const auto k = static_cast<size_t>(firstPending);
          TCellList& row = *Rows[k];
          // The heights PlaceRows would give the row and its cells (no cell spans rows here).
          row.RowHeight = mins[k];
          row.RowSpanHeight = 0;
          for (auto& e : row.Items)
            if (auto* c = AsCellObj(e.get())) row.RowSpanHeight = c->FHt = mins[k];
          TEarlyRow& r = FEarlyRows[k];
          r = {earlyY, mins[k], earlyCurs, earlyCurs, row.RowType};
          LayoutRowInPlace(canvas, row, earlyY, r.EndCurs);
          earlyCurs = r.EndCurs;
          earlyY += mins[k];
        }
      }
    } else if (min > FCellSpacingVert) {
      int t = 0, d = 0;
      for (int k = j; k < j + span; ++k) {
        specified[static_cast<size_t>(k)] = specified[static_cast<size_t>(k)] || heightGiven;
        t += mins[static_cast<size_t>(k)];
        d += desireds[static_cast<size_t>(k)];
      }
      auto spread = [&](std::vector<int>& v, int total, int target) {
        if (total >= target) return;
        const int each = (target - total) / span;
        for (int k = j; k < j + span - 1; ++k) v[static_cast<size_t>(k)] += each;
        v[static_cast<size_t>(j + span - 1)] += target - total - each * (span - 1);
      };
      spread(mins, t, min);
      spread(desireds, d, desired);
    }
  };
  for (int j = 0; j < rowCount; ++j) measureRow(j, 1);
  std::sort(spanRows.begin(), spanRows.end());
  spanRows.erase(std::unique(spanRows.begin(), spanRows.end()), spanRows.end());
  for (const auto& [span, j] : spanRows) {
    ++gSpanVisits;
    if (j + span <= rowCount) measureRow(j, span);
  }
  const int t = Sum(mins), d = Sum(desireds);
  int u = 0;
  for (bool s : specified)
    if (!s) ++u;
  if (rowCount == 0) return;
  if (t >= a) {
    Heights = mins;
  } else if (d < a) {
    if (u == 0 && d > 0) {
      int given = 0;
      for (int k = 0; k < rowCount - 1; ++k) {
        Heights[static_cast<size_t>(k)] = RoundEven(desireds[static_cast<size_t>(k)] * (static_cast<double>(a) / d));
        given += Heights[static_cast<size_t>(k)];
      }
      Heights[static_cast<size_t>(rowCount - 1)] = a - given;
    } else {
      Heights = desireds;
      if (u > 0) {
        const int each = (a - d) / u;
        int left = u, given = 0;
        for (int k = 0; k < rowCount; ++k) {
          if (specified[static_cast<size_t>(k)]) continue;
          if (--left > 0) {
            Heights[static_cast<size_t>(k)] += each;
            given += each;
          } else {
            Heights[static_cast<size_t>(k)] += a - d - given;
          }
        }
      }
    }
  } else if (d != t) {
    int given = 0;
    for (int k = 0; k < rowCount - 1; ++k) {
      const auto i = static_cast<size_t>(k);
      Heights[i] = mins[i] + RoundEven(static_cast<double>(desireds[i] - mins[i]) * (a - t) / (d - t));
      given += Heights[i];
    }
    Heights[static_cast<size_t>(rowCount - 1)] = a - given;
  } else {
    Heights = mins;
  }
}

int THtmlTable::PlaceRows(ICanvas* canvas, int y, int& curs) {
  HeaderHeight = HeaderRowCount = FootHeight = 0;
  FootStartRow = -1;
  bool hasBody = false;
  int r = 0;
  const int rowCount = static_cast<int>(Rows.size());
  for (int i = 0; i < rowCount; ++i) {
    const auto h = Heights[static_cast<size_t>(i)];
    // A row laid out while it was measured, with the y, height and cursor it has now, is left as it is: its
    // height, its cells' heights and its layout are already in place, and its row type was noted.
    const TEarlyRow* e = static_cast<size_t>(i) < FEarlyRows.size() ? &FEarlyRows[static_cast<size_t>(i)] : nullptr;
    const bool keep = e && e->Y == y && e->Height == h && e->Curs == curs;
    TCellList* row = keep ? nullptr : Rows[static_cast<size_t>(i)].get();
    const TRowType type = keep ? e->RowType : row->RowType;
    if (type == THead) {
      ++HeaderRowCount;
      HeaderHeight += h;
    } else if (type == TBody) {
      hasBody = true;
    } else {
      if (FootStartRow < 0) {
        FootStartRow = i;
        FootOffset = r;
      }
      FootHeight += h;
    }
    r += h;
    if (keep) {
      curs = e->EndCurs;
      ++gEarlyRows;
    } else {
      row->RowHeight = h;
      SetCellHeights(*row, i);
      LayoutRowInPlace(canvas, *row, y, curs);
    }
    y += h;
  }
  FEarlyRows.clear();
  HeadOrFoot = (HeaderHeight > 0 || FootHeight > 0) && hasBody;
  return r + FCellSpacingVert;
}

void THtmlTable::SetCellHeights(TCellList& row, int i) {
  const int rowCount = static_cast<int>(Rows.size());
  row.RowSpanHeight = 0;
  for (auto& e : row.Items) {
    auto* c = AsCellObj(e.get());
    if (!c) continue;
    c->FHt = 0;
    for (int k = i; k < i + c->FRowSpan && k < rowCount; ++k) c->FHt += Heights[static_cast<size_t>(k)];
    row.RowSpanHeight = std::max(row.RowSpanHeight, c->FHt);
  }
}

void THtmlTable::LayoutRowInPlace(ICanvas* canvas, TCellList& row, int y, int& curs) {
  ThtDocument* doc = FDocument;
  const bool outer = doc && doc->TableNestLevel == 1;
  if (outer) doc->InLogic2 = true;
  try {
    if (doc && doc->InLogic2) row.DrawLogicB(canvas, y, FCellSpacingHorz, FCellSpacingVert, curs);
  } catch (...) {
    if (outer) doc->InLogic2 = false;
    throw;
  }
  if (outer) doc->InLogic2 = false;
}

int THtmlTable::DrawLogic1(ICanvas* canvas, int x, int y, int, int, int, int aHeight, int, TIndentManager* iMgr,
                           int& maxWidth, int& curs) {
  ThtDocument* doc = FDocument;
  struct NestGuard {
    ThtDocument* d;
    explicit NestGuard(ThtDocument* doc) : d(doc) {
      if (d) ++d->TableNestLevel;
    }
    ~NestGuard() {
      if (d) --d->TableNestLevel;
    }
  } guard(doc);
  const int cycle = doc ? doc->CycleNumber : 0;
  if (cycle == CycleNumber && YDraw == y && ContentTop == y && DrawTop == y && StartCurs == curs &&
      !Heights.empty()) {
    const bool outer = doc && doc->TableNestLevel == 1;
    if (outer) doc->InLogic2 = true;
    struct Logic2Guard {
      ThtDocument* d;
      bool on;
      ~Logic2Guard() {
        if (on) d->InLogic2 = false;
      }
    } g2{doc, outer};
    if (doc && doc->InLogic2) {
      int yy = y;
      for (size_t i = 0; i < Rows.size(); ++i) {
        Rows[i]->RowHeight = Heights[i];
        Rows[i]->DrawLogicB(canvas, yy, FCellSpacingHorz, FCellSpacingVert, curs);
        yy += Rows[i]->RowHeight;
      }
    } else {
      curs = StartCurs + Len;
    }
    maxWidth = TableWidth;
    return SectionHeight;
  }
  YDraw = ContentTop = DrawTop = y;
  DrawX = x;
  StartCurs = curs;
  int* firstLine =
      doc && doc->FirstLineHtPtr && *doc->FirstLineHtPtr == kNoFirstLine ? doc->FirstLineHtPtr : nullptr;
  TableWidth = FindColumnWidths(canvas, y, iMgr);
  if (!doc || CycleNumber != doc->CycleNumber || Heights.size() != Rows.size()) {
    const TPlaceAt at{y, curs};
    FindRowHeights(canvas, aHeight, &at);
  }
  CycleNumber = cycle;
  SectionHeight = PlaceRows(canvas, y, curs);
  Len = curs - StartCurs;
  DrawHeight = SectionHeight;
  ContentBot = DrawBot = y + SectionHeight;
  if (firstLine) *firstLine = YDraw + SectionHeight;
  maxWidth = TableWidth;
  return SectionHeight;
}

void TCellObj::DrawCell(ICanvas* canvas, const ThtRect& aRect, int x, int y, int spacingHorz, int spacingVert,
                        bool border) {
  ThtDocument* doc = FCell->FDocument;
  const int yOff = doc ? doc->YOff : 0;
  const int yc = y - yOff;
  const ThtRect box{SatAdd(x, spacingHorz), yc + spacingVert, SatAdd(x, FWd), yc + FHt};
  FCell->MyRect = box;
  if (aRect.Bottom < box.Top) return;
  const ThtRect inner{SatAdd(box.Left, FBrd[0]), box.Top + FBrd[1], SatAdd(box.Right, -FBrd[2]), box.Bottom - FBrd[3]};
  // Only the band of the cell that is being repainted is filled.
  const int t = std::max(aRect.Top - 2, inner.Top);
  const int h = std::min(inner.Bottom - t, aRect.Bottom - t);
  const bool filled = FCell->BkGnd && !(doc && doc->Printing && !doc->PrintTableBackground);
  if (filled && h > 0) {
    ThtRect fill{inner.Left, t, inner.Right, t + h};
    // The fill reaches one pixel under the border so no seam shows between background and border.
    if (!FHasBorderStyle) {
      if (MargArray[BorderLeftWidth] > 0) --fill.Left;
      if (MargArray[BorderTopWidth] > 0) --fill.Top;
      if (MargArray[BorderRightWidth] > 0) ++fill.Right;
      if (MargArray[BorderBottomWidth] > 0) ++fill.Bottom;
    } else if (border) {
      fill = {fill.Left - 1, fill.Top - 1, fill.Right + 1, fill.Bottom + 1};
    }
    canvas->SetBrush(static_cast<tidewell::TColor>(doc ? doc->ThemedColorToRGB(FCell->BkColor, htseClient)
                                                         : ThemedColorToRGB(FCell->BkColor)));
    canvas->FillRect({fill.Left, fill.Top, fill.Right, fill.Bottom});
  }
  if (TBackgroundImage* b = FCell->Extra().Background.get(); b && h > 0 && !(doc && doc->Printing && !doc->PrintTableBackground))
    b->Draw(canvas, inner, t, t + h);
  const bool near = yc < aRect.Bottom + 200 && yc + FHt > -200;
  if (near && FCell->Count() > 0) {
    // The saved state brings the clip back also when drawing the content throws.
    struct Restorer {
      ICanvas* c;
      int token;
      ~Restorer() { c->Restore(token); }
    } restore{canvas, canvas->Save()};
    if (FHideOverflow) canvas->IntersectClipRect({box.Left, box.Top, box.Right, box.Bottom});
    FCell->Draw(canvas, aRect, FWd - FHzSpace - spacingHorz, SatAdd(x, spacingHorz + FPad[0] + FBrd[0]),
                y + FPad[1] + FBrd[1] + FYIndent, 0, 0);
  }
  FCell->DrawYY = y;
  if (near && (FCell->Count() > 0 || FShowEmptyCells) && box != inner) {
    // The gaps of a dashed, dotted or double border show the cell's own background, in the colour its fill
    // takes (themed like it).
    DrawMarginBorder(canvas, doc, MargArray, box, inner, filled ? FCell->BkColor : NoColor, aRect.Top, aRect.Bottom);
  }
}

int TCellList::Draw(ICanvas* canvas, ThtDocument* doc, const ThtRect& aRect, const std::vector<int>& widths, int x,
                    int y, int yOff, int spacingHorz, int spacingVert, bool border) {
  const int yc = y - yOff;
  const int h2 = spacingVert / 2;
  const int result = y + RowHeight;
  const bool printing = doc && doc->Printing;
  auto moveUp = [doc](int v) {
    if (v < doc->PageBottom) {
      doc->PageShortened = true;
      doc->PageBottom = v;
    }
  };
  if (printing) {
    // Each rule that moves the row to the next page ends here; a row that stays (a break before it at the
    // top of its page, a row kept whole that fits) still ends its page when it breaks after it.
    const int pageHeight = aRect.Bottom - aRect.Top;
    if (BreakBefore && aRect.Top < yc) {
      moveUp(y + h2);
      return result;
    }
    if (KeepIntact && aRect.Top < yc) {
      if (doc->PageBottom < y + RowSpanHeight && RowSpanHeight < pageHeight) {
        moveUp(y);
        return result;
      }
      if (doc->PageBottom < y + RowHeight && RowHeight < pageHeight) {
        moveUp(y + h2);
        return result;
      }
    }
    if (BreakAfter) {
      if (aRect.Top + yOff < y + RowHeight && y + RowHeight + h2 < doc->PageBottom) {
        doc->PageShortened = true;
        doc->PageBottom = y + RowHeight + h2;
      }
    }
  }
  // A short row that would be cut by the page end starts the next page instead; a taller one is cut.
  if (!printing || RowSpanHeight > 100 || y + RowSpanHeight <= doc->PageBottom) {
    const bool outside = yc + RowSpanHeight < aRect.Top || yc >= aRect.Bottom || (printing && y >= doc->PageBottom);
    if (!outside) {
      int cx = x;
      for (int i = 0; i < Count(); ++i) {
        TCellObjBase* e = (*this)[i];
        if (e && e->FColSpan > 0 && e->FRowSpan > 0)
          e->DrawCell(canvas, aRect, cx, y, spacingHorz, spacingVert, border);
        if (i < static_cast<int>(widths.size())) cx = SatAdd(cx, widths[static_cast<size_t>(i)]);
      }
    }
  } else {
    moveUp(y);
  }
  return result;
}

int THtmlTable::Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager*, int x, int, int) {
  ThtDocument* doc = FDocument;
  struct NestGuard {
    ThtDocument* d;
    explicit NestGuard(ThtDocument* doc) : d(doc) {
      if (d) ++d->TableNestLevel;
    }
    ~NestGuard() {
      if (d) --d->TableNestLevel;
    }
  } guard(doc);
  const int yOff = doc ? doc->YOff : 0;
  DrawX = x;
  DrawRect = {x, YDraw, x + TableWidth, YDraw + DrawHeight};
  const bool printing = doc && doc->Printing;
  if ((YDraw + DrawHeight - yOff >= aRect.Top && YDraw - yOff < aRect.Bottom) || printing) {
    if (printing && doc->TableNestLevel == 1 && HeadOrFoot && YDraw < doc->PageBottom && TablePartRec &&
        (!doc->PrintingTable || doc->PrintingTable == this))
      DrawTablePart(canvas, aRect, x);
    else
      DrawRows(canvas, aRect, x, 0, static_cast<int>(Rows.size()), YDraw);
  }
  return YDraw + SectionHeight;
}

int THtmlTable::DrawRows(ICanvas* canvas, const ThtRect& aRect, int x, int from, int to, int y) {
  ThtDocument* doc = FDocument;
  const int yOff = doc ? doc->YOff : 0;
  to = std::min(to, static_cast<int>(Rows.size()));
  for (int i = std::max(0, from); i < to; ++i)
    y = Rows[static_cast<size_t>(i)]->Draw(canvas, doc, aRect, Widths, x, y, yOff, FCellSpacingHorz, FCellSpacingVert,
                                           BorderWidth > 0);
  return y;
}

// One pass of printing a table whose head or foot rows repeat: the state in TablePartRec says which part this
// pass paints and, when the page cut falls inside the table, which part the next pass paints.
void THtmlTable::DrawTablePart(ICanvas* canvas, const ThtRect& aRect, int x) {
  ThtDocument& doc = *FDocument;
  TTablePartRec& rec = *TablePartRec;
  const int tb = FOwnerTableBlock ? FOwnerTableBlock->MargArray[BorderTopWidth] : 0;
  const int bb = FOwnerTableBlock ? FOwnerTableBlock->MargArray[BorderBottomWidth] : 0;
  const int sv = FCellSpacingVert;
  const int rows = static_cast<int>(Rows.size());
  auto drawAll = [&]() { DrawRows(canvas, aRect, x, 0, rows, YDraw); };
  auto chooseNext = [&]() {
    if (FootStartRow >= 0) {
      rec.TablePart = DoFoot;
      rec.PartStart = YDraw + FootOffset;
      rec.PartHeight = std::max(sv + 1, 2 * sv) + FootHeight + bb;
    } else if (HeaderHeight > 0) {
      rec.TablePart = DoHead;
      rec.PartStart = YDraw - tb;
      rec.PartHeight = HeaderHeight + tb;
    }
    doc.TablePartRec = &rec;
  };
  switch (rec.TablePart) {
    case Normal: {
      doc.PrintingTable = this;
      if (doc.PageBottom - YDraw >= SectionHeight + bb) {
        drawAll();
        doc.PrintingTable = nullptr;
        return;
      }
      const int firstBody = HeaderRowCount < rows ? Rows[static_cast<size_t>(HeaderRowCount)]->RowHeight : 0;
      const int hMin = HeaderHeight + FootHeight + firstBody;
      if (aRect.Top < YDraw - doc.YOff && doc.PageBottom < YDraw + hMin && hMin < aRect.Bottom - aRect.Top) {
        // Not even the head, the foot and one body row fit: the table starts on the next page.
        if (YDraw + sv / 2 < doc.PageBottom) {
          doc.PageShortened = true;
          doc.PageBottom = YDraw + sv / 2;
        }
        return;
      }
      doc.PageBottom -= FootHeight + sv + bb + 5;  // room for the foot rows
      drawAll();
      BodyBreak = doc.PageBottom;
      chooseNext();
      return;
    }
    case DoHead:
      DrawRows(canvas, aRect, x, 0, HeaderRowCount, YDraw);
      rec.TablePart = DoBody1;
      rec.PartStart = BodyBreak - 1;
      rec.FootHeight = std::max(sv, 1) + FootHeight + bb;
      return;
    case DoBody1:
    case DoBody3:
      // (A table with foot rows only comes here too: its later pages keep room for the foot as well.)
      if (YDraw + SectionHeight + bb < doc.PageBottom) {
        drawAll();
        rec.TablePart = Normal;
        return;
      }
      doc.PageBottom = std::max(sv, 1) + doc.PageBottom - FootHeight - bb;
      drawAll();
      BodyBreak = doc.PageBottom;
      chooseNext();
      return;
    case DoBody2: {
      const int entry = doc.PageBottom;
      if (YDraw + SectionHeight + bb < doc.PageBottom) {
        drawAll();
        rec.TablePart = Normal;
        doc.PrintingTable = nullptr;
        return;
      }
      drawAll();
      BodyBreak = doc.PageBottom;
      if (FootStartRow < 0 && HeaderHeight > 0) doc.PageBottom = entry;
      chooseNext();
      return;
    }
    case DoFoot:
      DrawRows(canvas, aRect, x, FootStartRow, rows, rec.PartStart);
      if (HeaderHeight <= 0) {
        rec.TablePart = DoBody3;
        rec.PartStart = BodyBreak - 1;
        rec.FootHeight = std::max(sv, 1) + FootHeight;
      } else {
        rec.TablePart = DoHead;
        rec.PartStart = YDraw - tb;
        rec.PartHeight = HeaderHeight + tb;
      }
      doc.TablePartRec = &rec;
      return;
  }
}

namespace {

// The real cells of a table, rows from the top, cells from the left.
template <typename F>
bool ForEachCell(const THtmlTable& t, bool reverse, F&& f) {
  const int n = static_cast<int>(t.Rows.size());
  for (int k = 0; k < n; ++k) {
    const TCellList& row = *t.Rows[static_cast<size_t>(reverse ? n - 1 - k : k)];
    const int m = row.Count();
    for (int j = 0; j < m; ++j) {
      const int i = reverse ? m - 1 - j : j;
      auto* c = AsCellObj(row[i]);
      if (c && c->FColSpan > 0 && f(*c, i)) return true;
    }
  }
  return false;
}

}  // namespace

int THtmlTable::FindCursor(ICanvas* canvas, int x, int y, int& xr, int& yr, int& caretHt, bool& inText) const {
  if (y < ContentTop || y >= ContentBot || x < DrawX || x > DrawX + TableWidth) return -1;
  int result = -1;
  for (auto& row : Rows) {
    int cx = DrawX;
    for (int i = 0; i < row->Count(); ++i) {
      auto* c = AsCellObj((*row)[i]);
      if (c && c->FColSpan > 0 && cx <= x && x < cx + c->FWd && c->FCell->DrawYY <= y &&
          y < c->FCell->DrawYY + c->FHt) {
        result = c->FCell->FindCursor(canvas, x, y, xr, yr, caretHt, inText);
        if (result >= 0) return result;
      }
      if (i < static_cast<int>(Widths.size())) cx += Widths[static_cast<size_t>(i)];
    }
  }
  return -1;
}

bool THtmlTable::PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy) {
  if (y >= ContentTop && y < ContentBot && x >= DrawX && x <= DrawX + TableWidth) {
    for (auto& row : Rows) {
      int cx = DrawX;
      for (int i = 0; i < row->Count(); ++i) {
        auto* c = AsCellObj((*row)[i]);
        if (c && c->FColSpan > 0 && cx <= x && x < cx + c->FWd && c->FCell->DrawYY <= y &&
            y < c->FCell->DrawYY + c->FHt)
          return c->FCell->PtInObject(x, y, obj, ix, iy) || TSectionBase::PtInObject(x, y, obj, ix, iy);
        if (i < static_cast<int>(Widths.size())) cx += Widths[static_cast<size_t>(i)];
      }
    }
  }
  return TSectionBase::PtInObject(x, y, obj, ix, iy);
}

TSection* THtmlTable::FloatSectionAt(int x, int y) {
  for (auto& row : Rows)
    for (int i = 0; i < row->Count(); ++i)
      if (auto* c = AsCellObj((*row)[i]); c && c->FColSpan > 0)
        if (TSection* s = c->FCell->FloatSectionAt(x, y)) return s;
  return nullptr;
}

void THtmlTable::AddSectionsToList() {
  TSectionBase::AddSectionsToList();
  for (auto& row : Rows)
    for (int i = 0; i < row->Count(); ++i)
      if (auto* c = AsCellObj((*row)[i]); c && c->FColSpan > 0 && c->FCell) c->FCell->AddSectionsToList();
}

unsigned THtmlTable::GetURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit) {
  hit = ThtUrlHit{};
  if (y < ContentTop || y >= ContentBot || x < DrawX || x > DrawX + TableWidth) return 0;
  for (auto& row : Rows) {
    int cx = DrawX;
    for (int i = 0; i < row->Count(); ++i) {
      auto* c = AsCellObj((*row)[i]);
      if (c && c->FColSpan > 0 && cx <= x && x < cx + c->FWd && c->FCell->DrawYY <= y &&
          y < c->FCell->DrawYY + c->FHt)
        return c->FCell->GetURL(canvas, x, y, hit);
      if (i < static_cast<int>(Widths.size())) cx += Widths[static_cast<size_t>(i)];
    }
  }
  return 0;
}

unsigned TCellObjCell::GetURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit) {
  TCell::GetURL(canvas, x, y, hit);
  const int cy = y - (FDocument ? FDocument->YOff : 0);
  if (MyRect.Left <= x && x < MyRect.Right && MyRect.Top <= cy && cy < MyRect.Bottom) {
    const TExtra& e = Extra();
    if (!e.Title.empty() && !(hit.Result & guTitle)) {
      hit.Title = e.Title;
      hit.Result |= guTitle;
    }
    if (!e.Url.empty() && !(hit.Result & guUrl)) {
      hit.UrlTarg = TUrlTarget{};
      hit.UrlTarg.URL = e.Url;
      hit.UrlTarg.Target = e.Target;
      hit.Result |= guUrl;
    }
  }
  return hit.Result;
}

bool THtmlTable::CursorToXY(ICanvas* canvas, int cursor, int& x, int& y) const {
  if (Len <= 0 || cursor < StartCurs || cursor >= StartCurs + Len) return false;
  return ForEachCell(*this, false, [&](TCellObj& c, int) { return c.FCell->CursorToXY(canvas, cursor, x, y); });
}

bool THtmlTable::GetChAtPos(int pos, char16_t& ch, const TSectionBase*& obj) const {
  obj = nullptr;
  if (Len <= 0 || pos < StartCurs || pos >= StartCurs + Len) return false;
  return ForEachCell(*this, false, [&](TCellObj& c, int) { return c.FCell->GetChAtPos(pos, ch, obj); });
}

int THtmlTable::FindString(int from, const std::u16string& toFind, bool matchCase) const {
  int r = -1;
  ForEachCell(*this, false, [&](TCellObj& c, int) { return (r = c.FCell->FindString(from, toFind, matchCase)) >= 0; });
  return r;
}

int THtmlTable::FindStringR(int from, const std::u16string& toFind, bool matchCase) const {
  int r = -1;
  ForEachCell(*this, true, [&](TCellObj& c, int) { return (r = c.FCell->FindStringR(from, toFind, matchCase)) >= 0; });
  return r;
}

int THtmlTable::FindSourcePos(int docPos) const {
  int r = -1;
  ForEachCell(*this, false, [&](TCellObj& c, int) { return (r = c.FCell->FindSourcePos(docPos)) >= 0; });
  return r;
}

int THtmlTable::FindDocPos(int sourcePos, bool prev) const {
  int r = -1;
  ForEachCell(*this, prev, [&](TCellObj& c, int) { return (r = c.FCell->FindDocPos(sourcePos, prev)) >= 0; });
  return r;
}

void THtmlTable::CopySelectedText() {
  // Each cell's text ends its line when the selection goes on past it (the text sections see to that).
  ForEachCell(*this, false, [&](TCellObj& c, int) {
    c.FCell->CopySelectedText();
    return false;
  });
}

// ---------------------------------------------------------------------------------------------------------
// The table block

namespace {

std::unique_ptr<TProperties> TableBlockProperties(const TAttributeList* attributes, TProperties* prop) {
  std::unique_ptr<TProperties> p = prop ? prop->Clone() : std::make_unique<TProperties>();
  const TTableBorderAttrs a = ReadTableAttributes(attributes);
  const TPropValue color = a.HasBorderWidthAttr ? TPropValue(int64_t{a.BorderColor}) : TPropValue(int64_t{UnsetInt});
  for (int i = BorderTopColor; i <= BorderLeftColor; ++i) p->SetPropertyDefault(i, color);
  if (a.HasBorderWidthAttr) {
    // The BORDER attribute also reaches the properties as border widths; that copy keeps the attribute's
    // bounds (0..100, 1 when bare).
    const TAttribute* b = nullptr;
    attributes->Find(BorderSy, b);
    for (int i = BorderTopWidth; i <= BorderLeftWidth; ++i) {
      TPropValue& v = p->Props[static_cast<size_t>(i)];
      if (VarIsStr(v) && VarStr(v) == b->Name) v = int64_t{UnsetInt};
      p->SetPropertyDefault(i, TPropValue(int64_t{a.BorderWidth}));
    }
  }
  // The four sides in the order top, right, bottom, left.
  int s[4] = {-1, -1, -1, -1};
  const int solid = bssSolid, none = bssNone, outset = bssOutset;
  switch (a.Frame) {
    case tfAbove: s[0] = solid; s[1] = s[2] = s[3] = none; break;
    case tfBelow: s[2] = solid; s[0] = s[1] = s[3] = none; break;
    case tfHSides: s[0] = s[2] = solid; s[1] = s[3] = none; break;
    case tfLhs: s[3] = solid; s[0] = s[1] = s[2] = none; break;
    case tfRhs: s[1] = solid; s[0] = s[2] = s[3] = none; break;
    case tfVSides: s[1] = s[3] = solid; s[0] = s[2] = none; break;
    case tfBox:
    case tfBorder: s[0] = s[1] = s[2] = s[3] = outset; break;
    case tfVoid:
      if (a.HasBorderWidthAttr) s[0] = s[1] = s[2] = s[3] = a.BorderWidth == 0 ? none : outset;
      break;
  }
  for (int i = 0; i < 4; ++i)
    if (s[i] >= 0) p->SetPropertyDefault(BorderTopStyle + i, TPropValue(int64_t{s[i]}));
  return p;
}

}  // namespace

TTableBlock::TTableBlock(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop, int tableLevel)
    : TBlock(parent, attributes, TableBlockProperties(attributes, prop).get(), 0, true, false), TableLevel(tableLevel) {
  auto table = std::make_unique<THtmlTable>(this, MyCell.get(), attributes, prop);
  Table = table.get();
  std::unique_ptr<TSectionBase> item = std::move(table);
  MyCell->Add(item, 0);
  Justify = NoJustify;
  if (attributes) {
    for (int i = 0; i < attributes->Count(); ++i) {
      const TAttribute& a = (*attributes)[i];
      if (a.Which == AlignSy) {
        const std::u16string v = Upper(a.Name);
        if (v == u"CENTER") {
          Justify = Centered;
        } else if ((v == u"LEFT" || v == u"RIGHT") && FFloating != aLeft && FFloating != aRight) {
          FFloating = v == u"LEFT" ? aLeft : aRight;
          if (!MyIMgr) {
            MyIMgr = std::make_unique<TIndentManager>();
            MyCell->IMgr = MyIMgr.get();
          }
        }
      } else if (a.Which == BGColorSy) {
        TColor c = NoColor;
        BkGnd = ParseColor(a.Name, false, c);
        if (BkGnd) BkColor = c;
      } else if (a.Which == BackgroundSy) {
        // Repeated from the top left, unless the style named a picture already.
        if (!Background && !css::Trim(a.Name).empty()) {
          PtPositionRec p;
          p[0] = p[1] = PositionRec{bpDim, 0, true, false};
          Background = std::make_unique<TBackgroundImage>(MyCell.get(), a.Name, p);
        }
      } else if (a.Which == HeightSy) {
        if (VarIsEmptyOrUnset(MargArrayO[piHeight])) MargArrayO[piHeight] = TPropValue(a.Name);
      } else if (a.Which == WidthSy) {
        if (Contains(a.Name, u'%')) {
          if (a.Value >= 1 && a.Value <= 100) WidthAttr = a.Value * 10;
          AsPercent = true;
        } else {
          WidthAttr = a.Value;
        }
      }
    }
  }
  int autoCount = 0;
  ResolveMarginArray(MargArrayO, 100, 100, FEmSize, FExSize, GetBorderWidth(), autoCount, MargArray,
                     PixelsPerInch(*this));
  const TPropValue& cssWidth = MargArrayO[piWidth];
  if (VarIsStr(cssWidth) && MargArray[piWidth] > 0 && MargArray[piWidth] != AutoValue) {
    const int v = MargArray[piWidth];
    if (Contains(VarStr(cssWidth), u'%')) {
      AsPercent = true;
      WidthAttr = std::min(v * 10, 1000);
    } else {
      WidthAttr = v;
      AsPercent = false;
      MargArray[piWidth] = v - MargArray[BorderLeftWidth] - MargArray[BorderRightWidth] - MargArray[PaddingLeft] -
                           MargArray[PaddingRight];
    }
  }
  // Collapsed only now that ALIGN has decided whether the table floats (a floating table keeps its margins).
  CollapseAdjoiningMargins();
  Table->Float = FFloating == aLeft || FFloating == aRight;
  if (Table->Float && ZIndex == 0) ZIndex = 1;
}

TTableBlock::TTableBlock(TCellBasic* parent, const TTableBlock& s)
    : TBlock(parent, s),
      WidthAttr(s.WidthAttr),
      AsPercent(s.AsPercent),
      BkColor(s.BkColor),
      BkGnd(s.BkGnd),
      HasCaption(s.HasCaption),
      TableLevel(s.TableLevel) {
  Justify = s.Justify;
  Table = MyCell->Count() > 0 ? dynamic_cast<THtmlTable*>((*MyCell)[0]) : nullptr;
  if (Table) Table->FOwnerTableBlock = this;
}

std::unique_ptr<TSectionBase> TTableBlock::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<TTableBlock>(parent, *this);
}

bool TTableBlock::PrintsOnNextPage(const ThtRect& aRect) {
  ThtDocument* doc = FDocument;
  if (!doc || !Table) return false;
  const int pageHeight = aRect.Bottom - aRect.Top;
  const int t = YDraw + MargArray[MarginTop];
  if (!Table->HeadOrFoot) {
    // A table starting in the last third of a page that would be cut moves to the next page when it fits on one.
    if (YDraw - doc->YOff > aRect.Top + pageHeight * 2 / 3 && YDraw + DrawHeight > doc->PageBottom &&
        DrawHeight < pageHeight) {
      doc->PageBottom = std::min(doc->PageBottom, t);
      return true;
    }
    return false;
  }
  if (doc->TableNestLevel != 0 || (doc->PrintingTable && doc->PrintingTable != Table)) return false;
  // The head, the foot and the first body row must fit on the page the table starts on.
  const int rows = static_cast<int>(Table->Rows.size());
  const int firstBody =
      Table->HeaderRowCount < rows ? Table->Rows[static_cast<size_t>(Table->HeaderRowCount)]->RowHeight : 0;
  const int h = Table->HeaderHeight + Table->FootHeight + firstBody;
  if (YDraw - doc->YOff > aRect.Top && YDraw + h > doc->PageBottom && h < pageHeight) {
    doc->PageBottom = std::min(doc->PageBottom, YDraw + Table->FCellSpacingVert / 2);
    doc->PageShortened = true;
    return true;
  }
  return false;
}

int TTableBlock::GetBorderWidth() const {
  return Table && Table->BorderWidth > 0 ? Table->BorderWidth : 3;
}

void TTableBlock::MinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight) {
  const int extras = std::max(0, MargArray[BorderLeftWidth]) + std::max(0, MargArray[BorderRightWidth]) +
                     std::max(0, MargArray[PaddingLeft]) + std::max(0, MargArray[PaddingRight]);
  const int a = AsPercent ? 0 : std::max(0, WidthAttr - extras);
  Table->tblWidthAttr = a;
  TBlock::MinMaxWidth(canvas, min, max, availableWidth, availableHeight);
  // A table given a width wants that width (or its minimum when wider), however long its text.
  if (a > 0) min = max = std::max(a, min);
}

int TTableBlock::FindWidth(ICanvas* canvas, int aWidth, int aHeight, int autoCount) {
  int& ml = MargArray[MarginLeft];
  int& mr = MargArray[MarginRight];
  const bool leftAuto = ml == AutoValue, rightAuto = mr == AutoValue;
  if (HasCaption) {
    ml = mr = 0;
  } else {
    if (ml == AutoValue) ml = 0;
    if (mr == AutoValue) mr = 0;
  }
  (void)autoCount;
  // A colour attribute colours the block where its style gives none; the block's colour, from either, is what
  // the table's cells without a colour of their own take (a picture behind the table shows through them
  // instead).
  if (BkGnd && (!FProperties || VarIsEmptyOrUnset(FProperties->Props[BackgroundColor])))
    MargArray[BackgroundColor] = static_cast<int>(BkColor);
  const TColor tableColor = static_cast<TColor>(MargArray[BackgroundColor]);
  Table->FBkGnd = tableColor != NoColor && !Background;
  Table->FBkColor = tableColor;
  if (!HasCaption) Table->tblWidthAttr = 0;
  const int le = ml + MargArray[PaddingLeft] + MargArray[BorderLeftWidth];
  const int re = mr + MargArray[PaddingRight] + MargArray[BorderRightWidth];
  const int extras =
      MargArray[BorderLeftWidth] + MargArray[BorderRightWidth] + MargArray[PaddingLeft] + MargArray[PaddingRight];
  int width = 0;
  if (WidthAttr <= 0) {
    int min = 0, max = 0;
    Table->MinMaxWidth(canvas, min, max, aWidth, aHeight);
    const int p = std::min(Table->SumPercents(), 1000);
    const int n = aWidth - le - re;
    if (p > 0) {
      const int e = MulDiv(n, p, 1000);
      min = std::max(min, e);
      max = std::max(max, e);
    }
    width = max < n ? max : std::max(min, n);
  } else if (!HasCaption) {
    const int a = AsPercent ? MulDiv(aWidth, WidthAttr, 1000) - le - re : WidthAttr - extras;
    Table->tblWidthAttr = a;
    int min = 0, max = 0;
    Table->MinMaxWidth(canvas, min, max, aWidth, aHeight);
    Table->tblWidthAttr = std::max(std::min(a, max), min);
    width = Table->tblWidthAttr;
  } else {
    width = Table->tblWidthAttr;
  }
  MargArray[piWidth] = width;
  if (width + le + re < aWidth && ml == 0 && mr == 0) {
    const int r = aWidth - le - width - re;
    ThtJustify j = Justify;
    if (j == NoJustify) {
      if (leftAuto && rightAuto)
        j = Centered;
      else if (leftAuto)
        j = Right;
      else if (rightAuto)
        j = Left;
    }
    if (j == Left) {
      mr = r;
    } else if (j == Centered) {
      ml = r / 2;
      mr = r - ml;
    } else if (j == Right) {
      ml = r;
    }
  }
  return width;
}

int TTableBlock::FindWidth1(ICanvas* canvas, int aWidth, int aHeight, int extMarg) {
  MargArray[MarginLeft] = MargArray[MarginRight] = MargArray[MarginTop] = MargArray[MarginBottom] = 0;
  const int e =
      MargArray[BorderLeftWidth] + MargArray[BorderRightWidth] + MargArray[PaddingLeft] + MargArray[PaddingRight];
  Table->tblWidthAttr = 0;
  int min = 0, max = 0;
  int width = 0;
  if (WidthAttr <= 0) {
    Table->MinMaxWidth(canvas, min, max, aWidth, aHeight);
    width = aWidth - e < max ? std::max(min, aWidth - e) : max;
  } else {
    int a = AsPercent ? std::min(MulDiv(aWidth, WidthAttr, 1000), aWidth - extMarg) : WidthAttr;
    a -= e;
    Table->tblWidthAttr = a;
    Table->MinMaxWidth(canvas, min, max, aWidth, aHeight);
    a = std::max(a, min);
    Table->tblWidthAttr = a;
    width = a;
  }
  return width + e;
}

// A table that does not float itself sits beside the floats at its top: its left edge moves past those on the
// left and its width shrinks to what is left before those on the right. Answers how far the left edge moved.
static int StepPastFloats(ThtAlignmentStyle floating, TIndentManager* iMgr, int y, int& x, int& aWidth) {
  if (floating == aLeft || floating == aRight || !iMgr) return 0;
  const int l = std::max(iMgr->LeftIndent(y), x);
  const int indent = l - x;
  aWidth = std::min(x + aWidth, iMgr->RightSide(y)) - l;
  x = l;
  return indent;
}

int TTableBlock::DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                            TIndentManager* iMgr, int& maxWidth, int& curs) {
  TableIndent = StepPastFloats(FFloating, iMgr, y, x, aWidth);
  return TBlock::DrawLogic1(canvas, x, y, xRef, yRef, aWidth, aHeight, blHt, iMgr, maxWidth, curs);
}

int TTableBlock::Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) {
  return TBlock::Draw1(canvas, aRect, iMgr, x + TableIndent, xRef, yRef);
}

void TTableBlock::AddSectionsToList() {
  if (Table) Table->AddSectionsToList();
}

// ---------------------------------------------------------------------------------------------------------
// Table and caption

TTableAndCaptionBlock::TTableAndCaptionBlock(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop,
                                             TTableBlock* tableBlock)
    : TBlock(parent, attributes, prop, 0, true, false), TableBlock(tableBlock) {
  Background.reset();  // the table block inside paints the table's picture
  Justify = tableBlock->Justify;
  if (attributes) {
    const TAttribute* a = nullptr;
    if (attributes->Find(AlignSy, a)) {
      const std::u16string v = Upper(a->Name);
      if (v == u"CENTER")
        Justify = Centered;
      else if ((v == u"LEFT" || v == u"RIGHT") && FFloating != aLeft && FFloating != aRight)
        FFloating = v == u"LEFT" ? aLeft : aRight;
    }
    TableID = FHtmlId;
  }
  MargArray[MarginTop] = tableBlock->MargArray[MarginTop];
  MargArray[MarginBottom] = tableBlock->MargArray[MarginBottom];
  TagClass = u"TableAndCaption.";
}

TTableAndCaptionBlock::TTableAndCaptionBlock(TCellBasic* parent, const TTableAndCaptionBlock& s)
    : TBlock(parent, s), TopCaption(s.TopCaption), TableBlock(nullptr), TableID(s.TableID) {
  Justify = s.Justify;
  TagClass = u"TableAndCaption.";
  // The content cell holds the caption and the table block, the caption first when it is on top.
  for (TSectionBase* c : *MyCell) {
    if (auto* tb = dynamic_cast<TTableBlock*>(c); tb && !TableBlock)
      TableBlock = tb;
    else if (auto* b = dynamic_cast<TBlock*>(c); b && !FCaptionBlock)
      FCaptionBlock = b;
  }
}

std::unique_ptr<TSectionBase> TTableAndCaptionBlock::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<TTableAndCaptionBlock>(parent, *this);
}

void TTableAndCaptionBlock::CancelUsage() {
  if (!TableID.empty() && FDocument && FDocument->IDNameList) FDocument->IDNameList->AddObject(TableID, TableBlock);
}

void TTableAndCaptionBlock::SetCaptionBlock(TBlock* b) {
  FCaptionBlock = b;
  TableBlock->HasCaption = true;
}

void TTableAndCaptionBlock::MinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth,
                                        int availableHeight) {
  int tmin = 0, tmax = 0, cmin = 0, cmax = 0;
  TableBlock->MinMaxWidth(canvas, tmin, tmax, availableWidth, availableHeight);
  if (FCaptionBlock) FCaptionBlock->MinMaxWidth(canvas, cmin, cmax, availableWidth, availableHeight);
  min = std::max(tmin, cmin);
  max = std::max(tmax, cmax);
}

int TTableAndCaptionBlock::FindWidth(ICanvas* canvas, int aWidth, int aHeight, int) {
  // The table's box, border and background are the table block's: this block only holds it and its caption.
  for (int i : {PaddingLeft, PaddingRight, PaddingTop, PaddingBottom, BorderLeftWidth, BorderRightWidth,
                BorderTopWidth, BorderBottomWidth})
    MargArray[i] = 0;
  for (int i : {BorderLeftStyle, BorderRightStyle, BorderTopStyle, BorderBottomStyle}) MargArray[i] = bssNone;
  MargArray[BackgroundColor] = static_cast<int>(NoColor);
  int& ml = MargArray[MarginLeft];
  int& mr = MargArray[MarginRight];
  const bool leftAuto = ml == AutoValue, rightAuto = mr == AutoValue;
  if (ml == AutoValue) ml = 0;
  if (mr == AutoValue) mr = 0;
  TableBlock->FFloating = aNone;
  TableBlock->Table->Float = false;
  int cmin = 0, cmax = 0;
  if (FCaptionBlock) FCaptionBlock->MinMaxWidth(canvas, cmin, cmax, aWidth, aHeight);
  const int w = std::max(TableBlock->FindWidth1(canvas, aWidth, aHeight, ml + mr), cmin);
  if (w < aWidth && ml == 0 && mr == 0) {
    // Without an alignment the table's automatic side margins place the two, as they place a table alone.
    ThtJustify j = Justify;
    if (j == NoJustify && leftAuto) j = rightAuto ? Centered : Right;
    if (j == Centered)
      ml = (aWidth - w) / 2;
    else if (j == Right)
      ml = aWidth - w;
  }
  TableBlock->Justify = Centered;
  MargArray[piWidth] = w;
  return w;
}

int TTableAndCaptionBlock::DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight,
                                      int blHt, TIndentManager* iMgr, int& maxWidth, int& curs) {
  TableIndent = StepPastFloats(FFloating, iMgr, y, x, aWidth);
  return TBlock::DrawLogic1(canvas, x, y, xRef, yRef, aWidth, aHeight, blHt, iMgr, maxWidth, curs);
}

int TTableAndCaptionBlock::Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef,
                                 int yRef) {
  return TBlock::Draw1(canvas, aRect, iMgr, x + TableIndent, xRef, yRef);
}

int TTableAndCaptionBlock::FindDocPos(int sourcePos, bool prev) const {
  const TSectionBase* first = prev ? static_cast<const TSectionBase*>(TableBlock) : FCaptionBlock;
  const TSectionBase* second = prev ? static_cast<const TSectionBase*>(FCaptionBlock) : TableBlock;
  for (const TSectionBase* s : {first, second}) {
    if (!s) continue;
    const int r = s->FindDocPos(sourcePos, prev);
    if (r >= 0) return r;
  }
  return -1;
}

}  // namespace tidewell::htmlview
