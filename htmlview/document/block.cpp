#include "htmlview/document/block.h"

#include <algorithm>
#include <climits>
#include <typeinfo>

#include "htmlview/css/css_units.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/document/table.h"

namespace tidewell::htmlview {

namespace {

bool IsAbsoluteBlock(const TSectionBase* s) {
  return s->FPositioning == posAbsolute && dynamic_cast<const TBlockBase*>(s);
}

bool TrimmedEmpty(const TSection& s) {
  for (char16_t c : s.BuffS)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != 0xA0) return false;
  return true;
}

// A block of the plain kinds (div, p, lists and their items), whose painting and widths come from its layout
// box and its children alone.
bool IsPlainBlock(const TSectionBase& s) {
  const std::type_info& t = typeid(s);
  return t == typeid(TBlock) || t == typeid(TListBlock) || t == typeid(TBlockLI);
}

int PixelsPerInch(const THtmlNode& n) {
  return n.FDocument ? n.FDocument->FPixelsPerInch : 96;
}

}  // namespace

int CollapsedMargin(int a, int b) {
  if (a >= 0 && b >= 0) return std::max(a, b);
  if (a < 0 && b < 0) return std::min(a, b);
  return a + b;
}

TBlock::TBlock(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop, int position,
               bool keepProperties, bool collapseMargins)
    : TBlockBase(parent, position, attributes, prop, !keepProperties) {
  MyCell = std::make_unique<TBlockCell>(FDocument, this);
  if (FProperties) {
    FProperties->GetVMarginArray(MargArrayO);
    HasBorderStyle = FProperties->HasBorderStyle();
    FGColor = FProperties->GetOriginalForegroundColor();
    BlockTitle = FProperties->PropTitle;
    Visibility = FProperties->GetVisibility();
    FProperties->GetPageBreaks(BreakBefore, BreakAfter, KeepIntact);
    if (FPositioning != posStatic) {
      // Ten steps a level leave room between levels; levels beyond what that allows share the outermost.
      constexpr int kMaxLevel = (INT_MAX - 10) / 10;
      ZIndex = 10 * std::clamp(FProperties->GetZIndex(), -kMaxLevel, kMaxLevel);
      if (FPositioning == posAbsolute && ZIndex == 0) ZIndex = 1;
    }
  }
  if ((FFloating == aLeft || FFloating == aRight) && ZIndex == 0) ZIndex = 1;
  if (FFloating == aLeft || FFloating == aRight || IsPositioned()) {
    MyIMgr = std::make_unique<TIndentManager>();
    MyCell->IMgr = MyIMgr.get();
  }
  if (collapseMargins) CollapseAdjoiningMargins();
  if (FProperties) {
    FHideOverflow = FProperties->IsOverflowHidden();
    const TPropValue& ta = FProperties->Props[TextAlign];
    if (VarIsStr(ta) && VarStr(ta) == u"right")
      Justify = Right;
    else if (VarIsStr(ta) && VarStr(ta) == u"center")
      Justify = Centered;
  }
  Background = MakeBackgroundImage(MyCell.get(), FProperties, FEmSize, FExSize);
  if (!keepProperties) FProperties = nullptr;  // borrowed: not kept past the constructor
  FOwnWidthFree = true;
  for (int i = kMarginFirst; i <= kMarginLast; ++i)
    if (VarIsStr(MargArrayO[i]) && VarStr(MargArrayO[i]).find(u'%') != std::u16string::npos) FOwnWidthFree = false;
}

TBlock::TBlock(TCellBasic* parent, const TBlock& s) : TBlockBase(parent, s) {
  MyCell = std::make_unique<TBlockCell>(FDocument, this);
  MargArrayO = s.MargArrayO;
  BlockTitle = s.BlockTitle;
  MargArray = s.MargArray;
  FGColor = s.FGColor;
  HasBorderStyle = s.HasBorderStyle;
  Visibility = s.Visibility;
  TopAuto = s.TopAuto;
  BottomAuto = s.BottomAuto;
  BreakBefore = s.BreakBefore;
  BreakAfter = s.BreakAfter;
  KeepIntact = s.KeepIntact;
  Justify = s.Justify;
  ContentWidth = s.ContentWidth;
  ClearAddon = s.ClearAddon;
  TopP = s.TopP;
  LeftP = s.LeftP;
  ClientContentBot = s.ClientContentBot;
  FHideOverflow = s.FHideOverflow;
  FTopPercent = s.FTopPercent;
  FBottomPercent = s.FBottomPercent;
  FBottomTaken = s.FBottomTaken;
  FOwnTop = s.FOwnTop;
  FTopSet = s.FTopSet;
  FBottomSet = s.FBottomSet;
  FCollapsedWithBottom = s.FCollapsedWithBottom;
  FOwnWidthFree = s.FOwnWidthFree;
  if (FFloating == aLeft || FFloating == aRight || IsPositioned()) {
    MyIMgr = std::make_unique<TIndentManager>();
    MyCell->IMgr = MyIMgr.get();
  }
  MyCell->CopySectionsFrom(*s.MyCell);
  if (s.Background && FDocument && FDocument->PrintTableBackground)
    Background = std::make_unique<TBackgroundImage>(MyCell.get(), *s.Background);
  // The sibling a top margin collapsed with, when it was a percentage: the copy's own sibling at the same
  // place.
  if (s.FCollapsedWith && parent) {
    const TCellBasic* from = s.FOwnerCell;
    for (int i = 0; from && i < from->Count() && i < parent->Count(); ++i)
      if ((*from)[i] == s.FCollapsedWith) FCollapsedWith = dynamic_cast<TBlock*>((*parent)[i]);
  }
}

std::unique_ptr<TSectionBase> TBlock::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<TBlock>(parent, *this);
}

std::unique_ptr<TSectionBase> TListBlock::CreateCopy(TCellBasic* parent) const {
  return std::make_unique<TListBlock>(parent, *this);
}

TBlock::~TBlock() {
  if (MyCell && MyCell->IMgr == MyIMgr.get()) MyCell->IMgr = nullptr;
}

void TBlock::CollapseAdjoiningMargins() {
  ThtMarginContext ctx;
  InitMarginContext(100, 100, FEmSize, FExSize, GetBorderWidth(), ctx);
  ResolveVerticalMargins(MargArrayO, ctx, MargArray, PixelsPerInch(*this));
  TopAuto = ctx.AutoParagraphSet[MarginTop];
  BottomAuto = ctx.AutoParagraphSet[MarginBottom];
  auto percent = [&](int i) {
    return VarIsStr(MargArrayO[i]) && VarStr(MargArrayO[i]).find(u'%') != std::u16string::npos;
  };
  FTopPercent = percent(MarginTop);
  FBottomPercent = percent(MarginBottom);
  FOwnTop = MargArray[MarginTop];
  FBottomSet = MargArray[MarginBottom];
  struct RecordTop {
    TBlock* b;
    ~RecordTop() { b->FTopSet = b->MargArray[MarginTop]; }
  } record{this};

  if (MargArray[PaddingTop] != 0 || MargArray[BorderTopWidth] != 0) return;
  if (FPositioning == posAbsolute) {
    if (TopAuto) MargArray[MarginTop] = 0;
    return;
  }
  if (FFloating == aLeft || FFloating == aRight || FDisplay == pdNone || !FOwnerCell) return;

  TSectionBase* prev = nullptr;
  for (int i = FOwnerCell->Count() - 1; i >= 0; --i) {
    TSectionBase* s = (*FOwnerCell)[i];
    if (s->FDisplay == pdNone || IsAbsoluteBlock(s)) continue;
    prev = s;
    break;
  }
  if (!prev) {
    auto* owner = dynamic_cast<TBlock*>(FOwnerBlock);
    if (owner && owner->GetSymbol() == BodySy)
      MargArray[MarginTop] = std::max(0, MargArray[MarginTop] - owner->MargArray[MarginTop]);
    else if (TopAuto)
      MargArray[MarginTop] = 0;
    return;
  }
  // Text flows beside a floating table: a paragraph after one starts at the table's top, without its automatic
  // margin.
  if ((prev->FFloating == aLeft || prev->FFloating == aRight) &&
      (dynamic_cast<TTableBlock*>(prev) || dynamic_cast<TTableAndCaptionBlock*>(prev))) {
    if (TopAuto) MargArray[MarginTop] = 0;
    return;
  }
  if (auto* b = dynamic_cast<TBlock*>(prev)) {
    if (b->FPositioning != posStatic) return;
    const int bottom = b->MargArray[MarginBottom];
    b->MargArray[MarginBottom] = 0;
    b->FBottomSet = 0;
    b->FBottomTaken = true;  // this block's top margin carries it from now on
    FCollapsedWith = b;
    FCollapsedWithBottom = bottom;
    MargArray[MarginTop] = CollapsedMargin(bottom, MargArray[MarginTop]);
    return;
  }
  if (FOwnerBlock && FOwnerBlock->GetSymbol() == LISy && TopAuto && (GetSymbol() == OLSy || GetSymbol() == ULSy))
    MargArray[MarginTop] = 0;
}

void TBlock::CollapseNestedMargins() {
  if (!FOwnerBlock) return;  // directly in the document cell
  if ((HeightGiven() && MargArray[piHeight] != 0) || MargArray[piMinHeight] != 0) return;
  auto skipped = [](const TSectionBase* s) {
    return s->FDisplay == pdNone || IsAbsoluteBlock(s) || s->FFloating == aLeft || s->FFloating == aRight;
  };
  const int n = MyCell->Count();
  int first = 0;
  if (MargArray[BorderTopWidth] == 0) {
    while (first < n && skipped((*MyCell)[first])) ++first;
    if (first < n) {
      auto* c = dynamic_cast<TBlock*>((*MyCell)[first]);
      if (c && c->FPositioning == posStatic && c->MargArray[PaddingTop] == 0) {
        MargArray[MarginTop] = CollapsedMargin(MargArray[MarginTop], c->MargArray[MarginTop]);
        c->MargArray[MarginTop] = 0;
      }
    }
  }
  if (MargArray[BorderBottomWidth] == 0) {
    int last = n - 1;
    while (last >= first && last >= 0 && skipped((*MyCell)[last])) --last;
    if (last >= first && last >= 0) {
      auto* c = dynamic_cast<TBlock*>((*MyCell)[last]);
      if (c && c->FPositioning == posStatic && c->MargArray[PaddingBottom] == 0) {
        MargArray[MarginBottom] = CollapsedMargin(MargArray[MarginBottom], c->MargArray[MarginBottom]);
        c->MargArray[MarginBottom] = 0;
      }
    }
  }
}

bool CheckLastBottomMargin(TCellBasic& cell) {
  auto skipped = [](const TSectionBase* s) {
    if (auto* t = dynamic_cast<const TSection*>(s)) return TrimmedEmpty(*t);
    return IsAbsoluteBlock(s);
  };
  const int n = cell.Count();
  int first = 0;
  while (first < n && skipped(cell[first])) ++first;
  if (first >= n) return false;
  if (auto* b = dynamic_cast<TBlock*>(cell[first]); b && b->TopAuto) b->MargArray[MarginTop] = 0;
  int last = n - 1;
  while (last > first && skipped(cell[last])) --last;
  if (auto* b = dynamic_cast<TBlock*>(cell[last])) {
    if (b->BottomAuto) {
      b->MargArray[MarginBottom] = 0;
      return true;
    }
    if (b->GetSymbol() == LISy) return CheckLastBottomMargin(*b->MyCell);
  }
  return false;
}

void TBlock::ContentMinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight) {
  MyCell->MinMaxWidth(canvas, min, max, availableWidth, availableHeight);
}

int TBlock::PercentMargin(int index, int width) const {
  ThtMarginContext ctx;
  InitMarginContext(width, width, FEmSize, FExSize, GetBorderWidth(), ctx);  // vertical entries use the height base
  ThtMarginArray m;
  ResolveMarginEntry(index, MargArrayO, ctx, PixelsPerInch(*this), m);
  return m[index];
}

void TBlock::ConvertMargins(int aWidth, int aHeight, int& autoCount) {
  if (FMarginsResolved) {
    // Nothing here depends on the width or height offered: only the entries a layout changes are made again.
    ThtMarginContext ctx;
    InitMarginContext(aWidth, aHeight, FEmSize, FExSize, GetBorderWidth(), ctx);
    for (int i : {MarginLeft, MarginRight, piWidth, piHeight})
      ResolveMarginEntry(i, MargArrayO, ctx, PixelsPerInch(*this), MargArray);
    autoCount = ctx.AutoCount;  // only these entries count automatic values
  } else {
    ResolveMarginArray(MargArrayO, aWidth, aHeight, FEmSize, FExSize, GetBorderWidth(), autoCount, MargArray,
                       PixelsPerInch(*this));
    FMarginsResolved = FOwnWidthFree && IsPlainBlock(*this);
  }
  const bool prevPercent = FCollapsedWith && FCollapsedWith->FBottomPercent;
  if ((FTopPercent || prevPercent) && MargArray[MarginTop] == FTopSet) {
    const int own = FTopPercent ? PercentMargin(MarginTop, aWidth) : FOwnTop;
    if (FCollapsedWith) {
      const int prev = prevPercent ? FCollapsedWith->PercentMargin(MarginBottom, aWidth) : FCollapsedWithBottom;
      MargArray[MarginTop] = CollapsedMargin(prev, own);
    } else {
      MargArray[MarginTop] = own;
    }
    FTopSet = MargArray[MarginTop];
  }
  if (FBottomPercent && !FBottomTaken && MargArray[MarginBottom] == FBottomSet) {
    MargArray[MarginBottom] = PercentMargin(MarginBottom, aWidth);
    FBottomSet = MargArray[MarginBottom];
  }
}

bool TBlock::ReusesMinMaxWidth(int& min, int& max) const {
  if (!FDocument || FMinMaxCycle != FDocument->CycleNumber || !FMinMaxWidthFree) return false;
  min = FMinMax[0];
  max = FMinMax[1];
  return true;
}

void TBlock::KeepMinMaxWidth(int min, int max) {
  FMinMaxCycle = FDocument ? FDocument->CycleNumber : -1;
  FMinMax[0] = min;
  FMinMax[1] = max;
  FMinMaxWidthFree = false;
  if (!FOwnWidthFree || !IsPlainBlock(*this)) return;
  for (const TSectionBase* s : *MyCell) {
    if (auto* b = dynamic_cast<const TBlock*>(s)) {
      if (b->FDisplay == pdNone || b->IsPositioned()) continue;  // they answer 0 whatever the width
      if (b->FMinMaxCycle != FMinMaxCycle || !b->FMinMaxWidthFree) return;
    } else if (auto* x = dynamic_cast<const TSection*>(s)) {
      if (x->Images.Count() != 0 || x->FormControls.Count() != 0) return;
    } else {
      return;
    }
  }
  FMinMaxWidthFree = true;
}

void TBlock::MinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight) {
  if (ReusesMinMaxWidth(min, max)) return;
  MeasureMinMaxWidth(canvas, min, max, availableWidth, availableHeight);
  KeepMinMaxWidth(min, max);
}

void TBlock::MeasureMinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight) {
  min = max = 0;
  if (FDisplay == pdNone || IsPositioned()) return;
  int autoCount = 0;
  ConvertMargins(availableWidth, availableHeight, autoCount);
  auto v = [&](int i) { return MargArray[i] == AutoValue ? 0 : MargArray[i]; };
  const int l = v(MarginLeft) + v(BorderLeftWidth) + v(PaddingLeft);
  const int r = v(MarginRight) + v(BorderRightWidth) + v(PaddingRight);
  const int width = v(piWidth);
  int cmin = 0, cmax = 0;
  if (FHideOverflow && width > 20)
    cmin = cmax = width;
  else
    ContentMinMaxWidth(canvas, cmin, cmax, availableWidth - l - r, availableHeight);
  if (width < 1) {
    min = SatAdd(std::max(width, cmin), l + r);
    max = SatAdd(std::max(width, cmax), l + r);
  } else {
    min = max = width + l + r;
  }
  if (MargArray[piMinWidth] > 0) min = std::max(min, MargArray[piMinWidth]);
  if (MargArray[piMaxWidth] > 0) max = std::min(max, MargArray[piMaxWidth]);
}

int TBlock::FindWidth(ICanvas* canvas, int aWidth, int aHeight, int autoCount) {
  int cmin = 0, cmax = 0;
  ContentMinMaxWidth(canvas, cmin, cmax, aWidth, aHeight);
  const int extras =
      MargArray[BorderLeftWidth] + MargArray[BorderRightWidth] + MargArray[PaddingLeft] + MargArray[PaddingRight];
  const bool floats = FFloating == aLeft || FFloating == aRight;
  int& ml = MargArray[MarginLeft];
  int& mr = MargArray[MarginRight];
  int& w = MargArray[piWidth];

  auto automatic = [&]() {
    const bool quirks = FDocument && FDocument->FUseQuirksMode;
    if (quirks) {
      if (MargArray[piMaxWidth] > 0) {
        w = std::min(w, MargArray[piMaxWidth]);
        cmax = std::min(cmax, MargArray[piMaxWidth]);
      }
      if (MargArray[piMinWidth] > 0) {
        w = std::max(w, MargArray[piMinWidth]);
        cmin = std::max(cmin, MargArray[piMinWidth]);
      }
    } else {
      ClampWidthToMinMax(MargArray, cmin, cmax, false);
    }
    const int all = extras + ml + mr;
    if (FPositioning == posAbsolute) {
      // The width depends on this layout alone: the position of an earlier layout is not used, so a first
      // load and a relayout agree.
      if (FPositions[0] != AutoValue || FPositions[2] == AutoValue)
        w = std::max(cmin, aWidth - all);
      else
        w = cmax;
    } else if (!floats) {
      w = std::max(cmin, aWidth - all);
    } else {
      w = std::min(cmax, aWidth - all);
    }
    // A maximum width limits the width that fills the line too (the content overflows), and a minimum width
    // wins over both.
    if (!quirks && FPositioning != posAbsolute) {
      if (MargArray[piMaxWidth] > 0) w = std::min(w, MargArray[piMaxWidth]);
      if (MargArray[piMinWidth] > 0) w = std::max(w, MargArray[piMinWidth]);
    }
    return w;
  };

  switch (autoCount) {
    case 0:
      if ((Justify == Centered || Justify == Right) && FPositioning == posStatic && !floats && ml == 0 && mr == 0) {
        if (MargArray[piMaxWidth] > 0) w = std::min(w, MargArray[piMaxWidth]);
        if (MargArray[piMinWidth] > 0) w = std::max(w, MargArray[piMinWidth]);
        const int free = std::max(0, aWidth - w - extras);
        if (Justify == Centered) {
          ml = free / 2;
          mr = free - ml;
        } else {
          ml = free;
        }
      }
      return w;
    case 1:
      if (w != AutoValue) {
        if (mr != AutoValue)
          ml = std::max(0, aWidth - extras - mr - w);
        else if (!floats)
          mr = std::max(0, aWidth - extras - ml - w);
        else
          mr = 0;
        return w;
      }
      return automatic();
    case 2:
      if (w != AutoValue) {
        const int free = std::max(0, aWidth - w - extras);
        ml = free / 2;
        mr = free - ml;
        return w;
      }
      if (ml == AutoValue) ml = 0;
      if (mr == AutoValue) mr = 0;
      return automatic();
    case 3:
      ml = mr = 0;
      return automatic();
    default:
      return w;
  }
}

bool TBlock::HeightGiven() const {
  const TPropValue& v = MargArrayO[piHeight];
  if (VarIsStr(v)) return VarStr(v) != u"auto" && MargArray[piHeight] != AutoValue;
  return VarIsInt(v) && VarInt(v) != UnsetInt && VarInt(v) != AutoValue;
}

int TBlock::DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                       TIndentManager* iMgr, int& maxWidth, int& curs) {
  YDraw = y;
  const int x0 = x;
  StartCurs = curs;
  if (GetDisplayInner() == pdNone) {
    SectionHeight = DrawHeight = ContentBot = DrawBot = maxWidth = 0;
    Len = 0;
    DrawRect = {x, DrawTop, x + ContentWidth, DrawTop};
    return 0;
  }
  ClearAddon = GetClearAddon(iMgr, y);
  int autoCount = 0;
  ConvertMargins(aWidth, aHeight, autoCount);
  HasBorderStyle = false;
  for (int i = BorderTopStyle; i <= BorderLeftStyle; ++i)
    if (MargArray[i] != bssNone) HasBorderStyle = true;
  ApplyBoxWidthRules(MargArray, FDocument && FDocument->FUseQuirksMode);
  ContentWidth = FindWidth(canvas, aWidth, aHeight, autoCount);

  const int lIndex = MargArray[MarginLeft] + MargArray[PaddingLeft] + MargArray[BorderLeftWidth];
  const int rIndex = MargArray[MarginRight] + MargArray[PaddingRight] + MargArray[BorderRightWidth];
  const int miscWidths = lIndex + rIndex;
  const int totalWidth = miscWidths + ContentWidth;
  FIndent = lIndex;
  TopP = LeftP = 0;
  const bool floats = FFloating == aLeft || FFloating == aRight;
  int yClear = y;
  bool pastExtent = false;
  if (!IsPositioned()) {
    if (FPositioning == posRelative) {
      if (FPositions[0] != AutoValue) LeftP += FPositions[0];
      if (FPositions[1] != AutoValue) TopP += FPositions[1];
    }
    if (FFloating == aLeft && iMgr) {
      const int ax = iMgr->AlignLeft(yClear, totalWidth);
      FIndent = lIndex + ax - x;
    } else if (FFloating == aRight && iMgr) {
      const int ax = iMgr->AlignRight(yClear, totalWidth);
      FIndent = lIndex + ax - x;
    } else {
      yClear = y + ClearAddon;
    }
    // Floats pushed below one another past the layout's extent are placed at its end, and no longer narrow
    // the lines there: side by side at one height they would push each other sideways beyond int instead.
    pastExtent = yClear > kMaxLayoutExtent;
    yClear = std::min(yClear, kMaxLayoutExtent);
    // A negative (collapsed) top margin pulls the block up over what comes before it.
    DrawTop = yClear + MargArray[MarginTop];
  } else {
    // The containing box: the padding box of the nearest positioned block (as that block's current layout
    // placed it, its relative offset included), else the document's origin.
    int cl = 0, ct = 0, cr = aWidth, cb = 0;
    if (FPositioning == posAbsolute) {
      for (TBlockBase* o = FOwnerBlock; o; o = o->FOwnerBlock) {
        auto* b = dynamic_cast<TBlock*>(o);
        if (b && b->FPositioning != posStatic) {
          const int dy = b->FPositioning == posRelative ? b->TopP : 0;
          cl = b->FBoxLeft + b->MargArray[BorderLeftWidth];
          ct = b->DrawTop + dy + b->MargArray[BorderTopWidth];
          cr = cl + b->MargArray[PaddingLeft] + b->ContentWidth + b->MargArray[PaddingRight];
          cb = b->ClientContentBot + dy + b->MargArray[PaddingBottom];
          break;
        }
      }
    } else if (FDocument) {
      cl = 0;
      ct = FDocument->YOff;
      cr = aWidth;
      cb = ct + FDocument->FPageArea.Bottom - FDocument->FPageArea.Top;
    }
    if (FPositions[0] != AutoValue)
      x = cl + FPositions[0];
    else if (FPositions[2] != AutoValue && MargArray[piWidth] != AutoValue)
      x = cr - FPositions[2] - MargArray[piWidth];
    LeftP = x;
    if (FPositions[1] != AutoValue)
      y = ct + FPositions[1];
    else if (FPositions[3] != AutoValue && MargArray[piHeight] != AutoValue)
      y = cb - FPositions[3] - MargArray[piHeight];
    TopP = y;
    yClear = y;
    DrawTop = y + std::max(0, MargArray[MarginTop]);
  }
  const int left = x;
  x += FIndent;
  ContentTop = DrawTop + MargArray[PaddingTop] + MargArray[BorderTopWidth];

  TIndentManager* mgr = iMgr;
  if ((floats || IsPositioned())) {
    RefIMgr = iMgr;
    if (!MyIMgr) MyIMgr = std::make_unique<TIndentManager>();
    MyIMgr->Init(0, ContentWidth);
    mgr = MyIMgr.get();
  }
  MyCell->IMgr = mgr;
  const void* savedOwner = mgr ? mgr->CurrentID : nullptr;
  int li = -1, ri = -1;
  if (mgr) {
    mgr->CurrentID = this;
    li = mgr->SetLeftIndent(x, yClear);
    ri = mgr->SetRightIndent(x + ContentWidth, yClear);
  }
  const int height = MargArray[piHeight];
  const int bh = height >= 1 ? height : (aHeight >= 1 ? aHeight : blHt);
  // What positioned children take as their containing box, known before they are laid out: the border box's
  // left (after a relative offset) and, with a given height, the content's bottom.
  FBoxLeft = left + MargArray[MarginLeft] + (FPositioning == posRelative ? LeftP : 0);
  if (HeightGiven()) ClientContentBot = std::max(ContentTop, ContentTop + height);
  int scrollWidth = 0;
  if (FPositioning == posRelative)
    MyCell->LayOutChildren(canvas, x, ContentTop + TopP, xRef, ContentTop + TopP, ContentWidth, height, bh,
                           scrollWidth, curs);
  else if (IsPositioned())
    MyCell->LayOutChildren(canvas, x, ContentTop, xRef + LeftP + MargArray[MarginLeft] + MargArray[BorderLeftWidth],
                           yRef + TopP + MargArray[MarginTop] + MargArray[BorderTopWidth], ContentWidth, height, bh,
                           scrollWidth, curs);
  else
    MyCell->LayOutChildren(canvas, x, ContentTop, xRef, yRef, ContentWidth, height, bh, scrollWidth, curs);

  if (FPositioning == posStatic)
    maxWidth = FIndent + scrollWidth + rIndex;
  else
    maxWidth = scrollWidth + miscWidths - MargArray[MarginRight] + LeftP - x0;

  if (HeightGiven()) {
    ClientContentBot = std::max(ContentTop, ContentTop + height);
  } else {
    int cellBot = MyCell->tcContentBot;
    if (FPositioning == posRelative) cellBot -= TopP;
    ClientContentBot = std::max(cellBot, ContentTop);
  }
  if (IsPositioned() && MyIMgr) ClientContentBot = std::max(ClientContentBot, MyIMgr->ImageBottom());
  Len = curs - StartCurs;
  ContentBot = ClientContentBot + MargArray[PaddingBottom] + MargArray[BorderBottomWidth] + MargArray[MarginBottom];
  if (ContentBot == ContentTop && !floats && !IsPositioned())
    DrawTop = ContentTop = ClientContentBot = ContentBot = yClear;
  DrawBot = std::max(MyCell->tcDrawBot, ClientContentBot) + MargArray[PaddingBottom] + MargArray[BorderBottomWidth];
  int h = ContentBot - y;
  SectionHeight = h;
  if (mgr) {
    mgr->FreeLeftIndentRec(li);
    mgr->FreeRightIndentRec(ri);
  }
  if (floats) {
    DrawHeight = 0;
    if (RefIMgr && !pastExtent) {
      if (FFloating == aLeft)
        RefIMgr->AddLeft(yClear, ContentBot, totalWidth);
      else
        RefIMgr->AddRight(yClear, ContentBot, totalWidth);
    }
    h = 0;
  } else if (IsPositioned()) {
    DrawHeight = 0;
    h = 0;
  } else {
    DrawHeight = std::max(iMgr ? iMgr->ImageBottom() - y : 0, SectionHeight);
  }
  if (mgr) mgr->CurrentID = savedOwner;
  if (DrawList.Count() == 0) DrawSort();
  if (Background) Background->Layout();
  DrawRect = {left + MargArray[MarginLeft], DrawTop, left + MargArray[MarginLeft] + ContentWidth,
              DrawTop + SectionHeight};
  FindPaintExtent();
  return h;
}

void TBlock::FindPaintExtent() {
  // Text sections skip themselves outside the repainted area with 40 px to spare and list markers draw up to
  // 50 px from their line; other kinds of children (tables, rules, fieldsets, positioned or floating blocks,
  // blocks in a fixed block) may paint away from their layout box, so their block is always walked.
  constexpr int kSpare = 50;
  FPaintSkippable = false;
  if (!IsPlainBlock(*this) || FPositioning != posStatic || FFloating == aLeft || FFloating == aRight) return;
  for (const TBlockBase* b = FOwnerBlock; b; b = b->FOwnerBlock)
    if (b->FPositioning == posFixed) return;
  int top = std::min(DrawTop, YDraw), bot = std::max({DrawBot, ContentBot, YDraw + SectionHeight});
  for (const TSectionBase* s : *MyCell) {
    if (IsPlainBlock(*s)) {
      const auto* b = static_cast<const TBlock*>(s);
      if (b->FDisplay == pdNone) continue;
      if (!b->FPaintSkippable) return;
      top = std::min(top, b->FPaintTop);
      bot = std::max(bot, b->FPaintBot);
    } else if (dynamic_cast<const TSection*>(s)) {
      top = std::min(top, s->YDraw);
      bot = std::max(bot, s->YDraw + std::max(s->DrawHeight, s->SectionHeight));
    } else {
      return;
    }
  }
  FPaintTop = top - kSpare;
  FPaintBot = bot + kSpare;
  FPaintSkippable = true;
}


void TBlock::DrawSort() {
  DrawList.ClearSections();
  bool layered = false;
  for (TSectionBase* s : *MyCell) {
    s->FOwnerBlock = this;
    layered = layered || s->ZIndex != 0;
  }
  if (!layered) {  // the common case: document order
    DrawList.Reserve(MyCell->Count());
    for (TSectionBase* s : *MyCell) DrawList.Append(s);
    return;
  }
  std::vector<TSectionBase*> neg, zero, pos;
  for (TSectionBase* s : *MyCell) {
    s->FOwnerBlock = this;
    (s->ZIndex < 0 ? neg : s->ZIndex == 0 ? zero : pos).push_back(s);
  }
  auto byZ = [](const TSectionBase* a, const TSectionBase* b) { return a->ZIndex < b->ZIndex; };
  std::stable_sort(neg.begin(), neg.end(), byZ);
  std::stable_sort(pos.begin(), pos.end(), byZ);
  for (auto* v : {&neg, &zero, &pos})
    for (TSectionBase* s : *v) DrawList.Append(s);
}

int TBlock::FindCursor(ICanvas* canvas, int x, int y, int& xr, int& yr, int& caretHt, bool& inText) const {
  if (FDisplay == pdNone) return -1;
  for (int i = DrawList.Count() - 1; i >= 0; --i) {
    const int r = DrawList[i]->FindCursor(canvas, x, y, xr, yr, caretHt, inText);
    if (r >= 0) return r;
  }
  return -1;
}

int TBlock::FindDocPos(int sourcePos, bool prev) const {
  return FDisplay == pdNone ? -1 : MyCell->FindDocPos(sourcePos, prev);
}
int TBlock::FindSourcePos(int docPos) const {
  return FDisplay == pdNone ? -1 : MyCell->FindSourcePos(docPos);
}
int TBlock::FindString(int from, const std::u16string& toFind, bool matchCase) const {
  return FDisplay == pdNone ? -1 : MyCell->FindString(from, toFind, matchCase);
}
int TBlock::FindStringR(int from, const std::u16string& toFind, bool matchCase) const {
  return FDisplay == pdNone ? -1 : MyCell->FindStringR(from, toFind, matchCase);
}
bool TBlock::GetChAtPos(int pos, char16_t& ch, const TSectionBase*& obj) const {
  return FDisplay != pdNone && MyCell->GetChAtPos(pos, ch, obj);
}
bool TBlock::CursorToXY(ICanvas* canvas, int cursor, int& x, int& y) const {
  return FDisplay != pdNone && MyCell->CursorToXY(canvas, cursor, x, y);
}
bool TBlock::PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy) {
  if (FDisplay == pdNone) return false;
  for (int i = DrawList.Count() - 1; i >= 0; --i)
    if (DrawList[i]->PtInObject(x, y, obj, ix, iy)) return true;
  return TSectionBase::PtInObject(x, y, obj, ix, iy);
}
unsigned TBlock::GetURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit) {
  hit = ThtUrlHit{};
  if (FDisplay == pdNone) return 0;
  MyCell->GetURL(canvas, x, y, hit);
  if (!(hit.Result & guTitle) && !BlockTitle.empty() && FDocument) {
    const int cy = y - FDocument->YOff;
    if (MyRect.Left <= x && x < MyRect.Right && MyRect.Top <= cy && cy < MyRect.Bottom) {
      hit.Title = BlockTitle;
      hit.Result |= guTitle;
    }
  }
  return hit.Result;
}

void TBlock::CopySelectedText() {
  MyCell->CopySelectedText();
  if (GetSymbol() == PSy && FDocument && FDocument->CB && FDocument->SelE > StartCurs + Len)
    FDocument->CB->AddText(u"\r\n");
}

void TBlock::AddSectionsToList() {
  if (FDisplay != pdNone) MyCell->AddSectionsToList();
}

}  // namespace tidewell::htmlview
