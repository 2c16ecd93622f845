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
  // The bordered inline elements still open around this block: the block breaks their boxes.
  if (FDocument && FDocument->InlineList)
    for (int i = 0; i < FDocument->InlineList->Count(); ++i)
      if (const ThtInlineRec& r = (*FDocument->InlineList)[i]; r.EndBDoc == INT_MAX) BreakInline(r.IDB);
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
  if (s.FBreaksInlines) FBreaksInlines = std::make_unique<std::vector<int>>(*s.FBreaksInlines);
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

ThtDisplayStyle TBlock::GetDisplayOuter() const {
  const ThtDisplayStyle d = TBlockBase::GetDisplayOuter();
  return d == pdInline && MyCell ? MyCell->GetContentDisplay() : d;
}

void TBlock::CollapseNestedMargins() {
  if (!FOwnerBlock) return;  // directly in the document cell
  if ((HeightGiven() && MargArray[piHeight] != 0) || MargArray[piMinHeight] != 0) return;
  auto skipped = [](const TSectionBase* s) {
    return s->FDisplay == pdNone || IsAbsoluteBlock(s) || s->FFloating == aLeft || s->FFloating == aRight;
  };
  const int n = MyCell->Count();
  int first = 0;
  // A margin never passes through a padding either: the padding keeps the child's margin inside the box.
  if (MargArray[BorderTopWidth] == 0 && MargArray[PaddingTop] == 0) {
    while (first < n && skipped((*MyCell)[first])) ++first;
    if (first < n) {
      auto* c = dynamic_cast<TBlock*>((*MyCell)[first]);
      if (c && c->FPositioning == posStatic && c->MargArray[PaddingTop] == 0) {
        MargArray[MarginTop] = CollapsedMargin(MargArray[MarginTop], c->MargArray[MarginTop]);
        c->MargArray[MarginTop] = 0;
      }
    }
  }
  if (MargArray[BorderBottomWidth] == 0 && MargArray[PaddingBottom] == 0) {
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

bool InHiddenBlock(const TBlockBase* block) {
  for (; block; block = block->FOwnerBlock)
    if (auto* b = dynamic_cast<const TBlock*>(block); b && b->HidesContent()) return true;
  return false;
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

bool TCellBasic::CheckLastBottomMargin() {
  return htmlview::CheckLastBottomMargin(*this);
}

void TBlock::ContentMinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight) {
  MyCell->MinMaxWidth(canvas, min, max, availableWidth, availableHeight);
}

int TBlock::PercentMargin(int index, int width) const {
  ThtMarginContext ctx;
  InitMarginContext(width, width, FEmSize, FExSize, GetBorderWidth(), ctx);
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
  // A percentage of a height that is not known (the block around has an automatic height) is no height: the
  // block is as high as its content, which would otherwise run over what follows.
  if (VarIsStr(MargArrayO[piHeight]) && VarStr(MargArrayO[piHeight]).find(u'%') != std::u16string::npos) {
    if (aHeight < 0)
      MargArray[piHeight] = AutoValue;
    else if (FOwnerBlock && FOwnerBlock->GetSymbol() == BodySy && FDocument)
      FDocument->ViewHeightUsed = true;  // a height of the view's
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
  // A float, and a box positioned by one side offset (or none), has no room to share out: its automatic
  // margins are 0.
  if (floats || (IsPositioned() && (FPositions[0] == AutoValue || FPositions[2] == AutoValue))) {
    if (ml == AutoValue) ml = 0;
    if (mr == AutoValue) mr = 0;
    autoCount = w == AutoValue ? 1 : 0;
  }
  const bool leftAuto = ml == AutoValue, rightAuto = mr == AutoValue;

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
    if (IsPositioned()) {
      // The width depends on this layout alone (the place an earlier layout found is not used, so a first
      // load and a relayout agree): a box placed by its left or right offset fills its containing rectangle
      // up to the offsets given; one that stays where the flow reached it fills its parent's line; a box
      // positioned absolute and anchored by its right offset alone shrinks to its content.
      const bool left = FPositions[0] != AutoValue, right = FPositions[2] != AutoValue;
      if (FPositioning == posAbsolute && right && !left) {
        w = cmax;
      } else {
        int avail = aWidth;
        if (left || right)
          avail = SatAdd(FContaining.Right - FContaining.Left,
                         -SatAdd(left ? FPositions[0] : 0, right ? FPositions[2] : 0));
        w = std::max(cmin, avail - all);
      }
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
    // What a maximum width leaves of the line goes to the automatic margins, as to a given width: both share
    // it (the box is centred), one takes it all.
    if (!floats && !IsPositioned()) {
      const int free = aWidth - all - w;
      if (free > 0 && leftAuto && rightAuto) {
        ml = free / 2;
        mr = free - ml;
      } else if (free > 0 && leftAuto) {
        ml = free;
      }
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

void TBlock::ChildHeights(int aHeight, int blHt, int& childHeight, int& childBlHt) const {
  const int height = MargArray[piHeight];
  // Without a height of its own the block's height is not known while its children are laid out.
  childHeight = HeightGiven() ? height : AutoValue;
  childBlHt = height >= 1 ? height : (aHeight >= 1 ? aHeight : blHt);
}

void TBlock::ApplyBoxSizing() {
  const bool quirks = FDocument && FDocument->FUseQuirksMode;
  const int width = MargArray[piWidth], height = MargArray[piHeight];
  ApplyBoxWidthRules(MargArray, quirks);
  if (!quirks && MargArray[BoxSizing] != BorderBox) return;
  // A percentage width or height is of the border box already (its conversion took the paddings and borders
  // off): box sizing takes nothing more off it.
  auto percent = [&](int i) {
    return VarIsStr(MargArrayO[i]) && VarStr(MargArrayO[i]).find(u'%') != std::u16string::npos;
  };
  if (percent(piWidth) && width >= 0)
    MargArray[piWidth] +=
        MargArray[PaddingLeft] + MargArray[PaddingRight] + MargArray[BorderLeftWidth] + MargArray[BorderRightWidth];
  if (percent(piHeight) && height >= 0) MargArray[piHeight] = height;
}

void TBlock::ResolvePercentOffsets(int aWidth, int aHeight) {
  // A percentage offset is of the containing rectangle (a positioned box) or of the line and the height the
  // block is laid out in (a relative one), known only now; a percentage of a height not known is no offset.
  static constexpr int kIndex[4] = {piLeft, piTop, piRight, piBottom};
  for (int i = 0; i < 4; ++i) {
    const TPropValue& v = MargArrayO[static_cast<size_t>(kIndex[i])];
    if (!VarIsStr(v) || VarStr(v).find(u'%') == std::u16string::npos) continue;
    const bool horizontal = i % 2 == 0;
    int base = horizontal ? aWidth : aHeight;
    if (IsPositioned())
      base = horizontal ? FContaining.Right - FContaining.Left : FContaining.Bottom - FContaining.Top;
    FPositions[i] = base < 0 ? AutoValue
                             : ResolveLengthVariant(v, true, base, FEmSize, FExSize, AutoValue, PixelsPerInch(*this));
  }
}

bool TBlock::HeightGiven() const {
  const TPropValue& v = MargArrayO[piHeight];
  if (VarIsStr(v)) return VarStr(v) != u"auto" && MargArray[piHeight] != AutoValue;
  return VarIsInt(v) && VarInt(v) != UnsetInt && VarInt(v) != AutoValue;
}

TBlock* TBlock::PositionedAncestor() const {
  for (TBlockBase* o = FOwnerBlock; o; o = o->FOwnerBlock)
    if (auto* b = dynamic_cast<TBlock*>(o); b && b->FPositioning != posStatic) return b;
  return nullptr;
}

ThtRect TBlock::PaddingBox() const {
  const int dy = FPositioning == posRelative ? TopP : 0;
  const int left = FBoxLeft + MargArray[BorderLeftWidth];
  return {left, DrawTop + dy + MargArray[BorderTopWidth],
          left + MargArray[PaddingLeft] + ContentWidth + MargArray[PaddingRight],
          ClientContentBot + dy + MargArray[PaddingBottom]};
}

ThtRect TBlock::ContainingRect(int aWidth) const {
  // Laid out on its own (no document layout gave a view): the width offered.
  if (!GetContainingBlock() && !(FDocument && FDocument->FViewWidth > 0)) return {0, 0, aWidth, 0};
  ThtRect r;
  GetContainingRect(r);
  return r;
}

void TBlock::PlaceAnchoredBoxes() {
  if (!FAnchored || FAnchored->empty()) return;
  int* firstLine = FDocument ? FDocument->FirstLineHtPtr : nullptr;
  const int firstLineWas = firstLine ? *firstLine : 0;
  FPlacingAnchored = true;
  for (const TAnchoredBox& a : *FAnchored) {
    int curs = a.Curs, maxWidth = 0;
    a.Box->DrawLogic1(a.Canvas, a.X, a.Y, a.XRef, a.YRef, a.AWidth, a.AHeight, a.BlHt, a.IMgr, maxWidth, curs);
  }
  FPlacingAnchored = false;
  FAnchored->clear();
  if (firstLine) *firstLine = firstLineWas;
  // What the children draw, with those boxes where they now stand.
  MyCell->tcDrawBot = 0;
  for (const TSectionBase* s : *MyCell)
    if (!(s->FPositioning == posFixed && dynamic_cast<const TBlockBase*>(s)))
      MyCell->tcDrawBot = std::max(MyCell->tcDrawBot, s->DrawBot);
}

void TBlock::BreakInline(int id) {
  if (BreaksInline(id)) return;
  if (!FBreaksInlines) FBreaksInlines = std::make_unique<std::vector<int>>();
  FBreaksInlines->push_back(id);
}

bool TBlock::BreaksInline(int id) const {
  return FBreaksInlines && std::find(FBreaksInlines->begin(), FBreaksInlines->end(), id) != FBreaksInlines->end();
}

bool TBlock::InViewCoordinates() const {
  if (FPositioning == posFixed) return true;
  for (const TBlockBase* b = FOwnerBlock; b; b = b->FOwnerBlock)
    if (b->FPositioning == posFixed) return true;
  return false;
}

int TBlock::DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                       TIndentManager* iMgr, int& maxWidth, int& curs) {
  // A box anchored by its bottom offset alone and of automatic height is laid out once where the flow
  // reached it to learn its height, then at its place.
  if (IsPositioned() && !FMeasuring && FPositions[1] == AutoValue && FPositions[3] != AutoValue && !HeightGiven() &&
      GetDisplayInner() != pdNone) {
    int* firstLine = FDocument ? FDocument->FirstLineHtPtr : nullptr;
    const int firstLineWas = firstLine ? *firstLine : 0;
    int c = curs, w = 0;
    FMeasuring = true;
    DrawLogic1(canvas, x, y, xRef, yRef, aWidth, aHeight, blHt, iMgr, w, c);
    FMeasuring = false;
    FMeasuredHeight = ContentBot - TopP;
    if (firstLine) *firstLine = firstLineWas;
  }
  YDraw = y;
  const int x0 = x;
  FLayoutX = x;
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
  ApplyBoxSizing();
  if (IsPositioned()) {
    FContaining = ContainingRect(aWidth);
    // Anchored by its bottom in a block whose height its content decides: placed again once that block knows
    // its bottom.
    if (FPositioning == posAbsolute && !FMeasuring && FPositions[1] == AutoValue && FPositions[3] != AutoValue)
      if (TBlock* b = PositionedAncestor(); b && !b->HeightGiven() && !b->FPlacingAnchored) {
        if (!b->FAnchored) b->FAnchored = std::make_unique<std::vector<TAnchoredBox>>();
        b->FAnchored->push_back({this, canvas, x, y, xRef, yRef, aWidth, aHeight, blHt, iMgr, curs});
      }
  }
  if (FPositioning != posStatic) ResolvePercentOffsets(aWidth, aHeight);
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
      LeftP = SatAdd(LeftP, RelativeShift(FPositions[0], FPositions[2]));
      TopP = SatAdd(TopP, RelativeShift(FPositions[1], FPositions[3]));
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
    // Placed in the containing rectangle by the offsets given; an anchor on the right or bottom puts the
    // margin box's far edge at that distance from the rectangle's. Without an offset on an axis the box stays
    // where the flow reached it.
    const ThtRect& c = FContaining;
    if (FPositions[0] != AutoValue) {
      x = SatAdd(c.Left, FPositions[0]);
    } else if (FPositions[2] != AutoValue) {
      x = SatAdd(c.Right, -SatAdd(FPositions[2], totalWidth));
    }
    LeftP = x;
    if (FPositions[1] != AutoValue) {
      y = SatAdd(c.Top, FPositions[1]);
    } else if (FPositions[3] != AutoValue) {
      int boxHeight = FMeasuredHeight;
      if (HeightGiven())
        boxHeight = std::max(0, MargArray[MarginTop]) + MargArray[BorderTopWidth] + MargArray[PaddingTop] +
                    std::max(0, MargArray[piHeight]) + MargArray[PaddingBottom] + MargArray[BorderBottomWidth] +
                    MargArray[MarginBottom];
      if (!FMeasuring) y = SatAdd(c.Bottom, -SatAdd(FPositions[3], boxHeight));
    }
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
  // The floats this block's content adds from here on (a block sharing its parent's bands).
  const int firstLeft = mgr ? mgr->LeftCount() : 0, firstRight = mgr ? mgr->RightCount() : 0;
  int li = -1, ri = -1;
  if (mgr) {
    mgr->CurrentID = this;
    li = mgr->SetLeftIndent(x, yClear);
    ri = mgr->SetRightIndent(x + ContentWidth, yClear);
  }
  const int height = MargArray[piHeight];
  int childHeight = 0, bh = 0;
  ChildHeights(aHeight, blHt, childHeight, bh);
  // What positioned children take as their containing box, known before they are laid out: the border box's
  // left (after a relative offset) and, with a given height, the content's bottom.
  FBoxLeft = left + MargArray[MarginLeft] + (FPositioning == posRelative ? LeftP : 0);
  if (HeightGiven()) ClientContentBot = std::max(ContentTop, ContentTop + height);
  int scrollWidth = 0;
  if (FAnchored) FAnchored->clear();
  if (FPositioning == posRelative)
    MyCell->LayOutChildren(canvas, x, ContentTop + TopP, xRef, ContentTop + TopP, ContentWidth, childHeight, bh,
                           scrollWidth, curs);
  else if (IsPositioned())
    MyCell->LayOutChildren(canvas, x, ContentTop, xRef + LeftP + MargArray[MarginLeft] + MargArray[BorderLeftWidth],
                           yRef + TopP + MargArray[MarginTop] + MargArray[BorderTopWidth], ContentWidth, childHeight,
                           bh, scrollWidth, curs);
  else
    MyCell->LayOutChildren(canvas, x, ContentTop, xRef, yRef, ContentWidth, childHeight, bh, scrollWidth, curs);

  if (FPositioning == posStatic) {
    maxWidth = FIndent + scrollWidth + rIndex;
  } else if (FPositioning == posAbsolute && !PositionedAncestor() && FDocument) {
    // Placed in the view, not in its parent: the page is as wide as its right edge, not as that plus the
    // margins of the blocks around it.
    maxWidth = 0;
    FDocument->PositionedRight =
        std::max(FDocument->PositionedRight,
                 SatAdd(LeftP, std::max(scrollWidth, ContentWidth) + miscWidths - MargArray[MarginRight]));
  } else {
    maxWidth = scrollWidth + miscWidths - MargArray[MarginRight] + LeftP - x0;
  }

  if (HeightGiven()) {
    ClientContentBot = std::max(ContentTop, ContentTop + height);
  } else {
    int cellBot = MyCell->tcContentBot;
    if (FPositioning == posRelative) cellBot -= TopP;
    ClientContentBot = std::max(cellBot, ContentTop);
  }
  if (IsPositioned() && MyIMgr) ClientContentBot = std::max(ClientContentBot, MyIMgr->ImageBottom());
  // A block that hides its overflow and has no height of its own grows round its floats, as it shows them.
  if (FHideOverflow && !HeightGiven() && mgr && mgr == iMgr)
    ClientContentBot = mgr->FloatsBottom(firstLeft, firstRight, ClientContentBot);
  PlaceAnchoredBoxes();
  Len = curs - StartCurs;
  ContentBot = ClientContentBot + MargArray[PaddingBottom] + MargArray[BorderBottomWidth] + MargArray[MarginBottom];
  if (ContentBot == ContentTop && !floats && !IsPositioned())
    DrawTop = ContentTop = ClientContentBot = ContentBot = yClear;
  DrawBot = std::max(MyCell->tcDrawBot, ClientContentBot) + MargArray[PaddingBottom] + MargArray[BorderBottomWidth];
  int h = ContentBot - y;
  SectionHeight = h;
  // What hides its overflow shows its floats down to its padding box's bottom, no lower: the content after it
  // takes the room below as free.
  if (FHideOverflow && mgr && mgr == iMgr)
    mgr->CutFloats(firstLeft, firstRight, ContentBot - MargArray[MarginBottom] - MargArray[BorderBottomWidth]);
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
  if (FPositioning == posFixed && FDocument && !FMeasuring) {
    bool nested = false;
    for (const TBlockBase* b = FOwnerBlock; b && !nested; b = b->FOwnerBlock) nested = b->FPositioning == posFixed;
    auto& boxes = FDocument->ViewBoxes;
    if (!nested && std::find(boxes.begin(), boxes.end(), this) == boxes.end()) boxes.push_back(this);
  }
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
ThtRect TBlock::OverflowClip(const ThtRect& r) const {
  // A floating block clips at its padding box, any other at its content box.
  const bool floats = FFloating == aLeft || FFloating == aRight;
  const auto inset = [&](int border, int padding) { return MargArray[border] + (floats ? 0 : MargArray[padding]); };
  return {r.Left + inset(BorderLeftWidth, PaddingLeft), r.Top + inset(BorderTopWidth, PaddingTop),
          r.Right - inset(BorderRightWidth, PaddingRight), r.Bottom - inset(BorderBottomWidth, PaddingBottom)};
}
bool TBlock::ClipsAway(int x, int y) const {
  if (!FHideOverflow) return false;
  // The point is in the document; a box fixed to the view was painted, and its DrawRect kept, in the view.
  if (FDocument && InViewCoordinates()) y -= FDocument->YOff;
  const ThtRect c = OverflowClip(DrawRect);
  return x < c.Left || x >= c.Right || y < c.Top || y >= c.Bottom;
}
bool TBlock::PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy) {
  if (FDisplay == pdNone || ClipsAway(x, y)) return false;
  for (int i = DrawList.Count() - 1; i >= 0; --i)
    if (DrawList[i]->PtInObject(x, y, obj, ix, iy)) return true;
  return TSectionBase::PtInObject(x, y, obj, ix, iy);
}
TSection* TBlock::FloatSectionAt(int x, int y) {
  return FDisplay == pdNone || ClipsAway(x, y) ? nullptr : DrawList.FloatSectionAt(x, y);
}
unsigned TBlock::GetURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit) {
  hit = ThtUrlHit{};
  if (FDisplay == pdNone || ClipsAway(x, y)) return 0;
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
  if (FDisplay == pdNone) return;  // its children were never laid out: their positions mean nothing
  MyCell->CopySelectedText();
  if (GetSymbol() == PSy && FDocument && FDocument->CB && FDocument->SelE > StartCurs + Len)
    FDocument->CB->AddText(u"\r\n");
}

void TBlock::AddSectionsToList() {
  if (FDisplay != pdNone) MyCell->AddSectionsToList();
}

}  // namespace tidewell::htmlview
