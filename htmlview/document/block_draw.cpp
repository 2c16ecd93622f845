// Block painting: background over the padding box, the children in drawing order, the border; page breaks
// while printing.

#include <algorithm>

#include "htmlview/css/css_units.h"
#include "htmlview/document/block.h"
#include "htmlview/document/border_draw.h"
#include "htmlview/document/ht_document.h"

namespace tidewell::htmlview {

int TBlock::Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) {
  if (GetDisplayInner() == pdNone) return 0;
  const int result = YDraw + SectionHeight;
  if (Visibility == viHidden) return result;
  ThtDocument* doc = FDocument;
  const bool skippable = FPaintSkippable && doc && !doc->NoOutput && doc->TableNestLevel == 0;
  if (skippable && !doc->Printing && (FPaintBot - doc->YOff < aRect.Top || FPaintTop - doc->YOff >= aRect.Bottom))
    return result;
  // A printed page gets its fixed boxes after its body (DrawViewBoxes).
  if (doc && doc->Printing && FPositioning == posFixed && !doc->DrawingViewBoxes) return result;
  if (doc && doc->SkipDraw) {
    doc->SkipDraw = false;
    return result;
  }
  // A printed page walks only the blocks that reach it: one wholly above it has been printed, and one wholly
  // below the page's bottom can move that bottom no higher (every cut it asks for lies below it). Each page
  // so costs what is on it, not the whole document.
  if (skippable && doc->Printing && (FPaintBot - doc->YOff < aRect.Top || FPaintTop >= doc->PageBottom)) return result;
  // A box in the view's coordinates (positioned fixed) is on every page where it is: it cuts no page.
  if (doc && doc->Printing && FPositioning != posAbsolute && !InViewCoordinates()) {
    const int t = YDraw + MargArray[MarginTop];
    const int pageHeight = aRect.Bottom - aRect.Top;
    if (BreakBefore && !doc->FirstPageItem) {
      if (t > aRect.Top + doc->YOff) {
        doc->PageBottom = std::min(doc->PageBottom, t);
        doc->SkipDraw = true;
        return result;
      }
    } else if (KeepIntact) {
      if (YDraw - doc->YOff > aRect.Top && YDraw + DrawHeight > doc->PageBottom &&
          DrawHeight - MargArray[MarginTop] < pageHeight) {
        doc->PageBottom = std::min(doc->PageBottom, t);
        return result;
      }
    } else if (BreakAfter) {
      if (result > aRect.Top + doc->YOff && result < doc->PageBottom) doc->PageBottom = result;
    } else if (PrintsOnNextPage(aRect)) {
      return result;
    }
  }
  if (FPositioning == posRelative)
    DrawBlock(canvas, aRect, iMgr, PaintedX(x), YDraw + TopP, xRef, yRef);
  else if (IsPositioned())
    DrawBlock(canvas, aRect, iMgr, PaintedX(x), TopP, 0, 0);
  else
    DrawBlock(canvas, aRect, iMgr, x, YDraw, xRef, yRef);
  return result;
}

int TBlock::PaintedX(int x) const {
  if (FPositioning == posRelative) return SatAdd(x, LeftP);
  if (FPositioning == posAbsolute && !InViewCoordinates()) return AbsoluteDrawX(x);
  if (IsPositioned()) return LeftP;  // in the view's coordinates
  return x;
}

int TBlock::AbsoluteDrawX(int x) const {
  // The layout placed the box in the coordinates of the cell it is in (a table cell's start at the cell's
  // left) and without the relative offsets of the blocks around it, which their painting adds; x is where the
  // flow reached the box as painted now.
  if (FPositions[0] == AutoValue && FPositions[2] == AutoValue) return SatAdd(x, LeftP - FLayoutX);
  // In its containing block's padding box: that block is painted where the flow reached the box, less its own
  // relative offset, which its place in the layout holds already.
  if (const TBlock* b = PositionedAncestor())
    return SatAdd(LeftP, SatAdd(x - FLayoutX, b->FPositioning == posRelative ? -b->LeftP : 0));
  // In the view, from the document's origin: it moves with the page.
  return SatAdd(LeftP, FDocument ? FDocument->DrawOriginX : 0);
}

void TBlock::DrawBlock(ICanvas* canvas, const ThtRect& aRect, TIndentManager*, int x, int y, int xRef, int yRef) {
  ThtDocument* doc = FDocument;
  const bool floats = FFloating == aLeft || FFloating == aRight;
  const int yOff = (doc && !InViewCoordinates()) ? doc->YOff : 0;
  ThtRect r;
  if (!floats) {
    // The top the layout found (clearance and the positive top margin), moved with a relative block.
    r.Left = x + MargArray[MarginLeft];
    r.Top = DrawTop + (FPositioning == posRelative ? TopP : 0);
    r.Bottom = ContentBot - MargArray[MarginBottom] + (FPositioning == posRelative ? TopP : 0);
    x += FIndent;
    r.Right = x + ContentWidth + MargArray[PaddingRight] + MargArray[BorderRightWidth];
  } else {
    x += FIndent;
    r.Left = x - MargArray[PaddingLeft] - MargArray[BorderLeftWidth];
    r.Top = DrawTop;
    r.Bottom = ContentBot - MargArray[MarginBottom];
    r.Right = x + ContentWidth + MargArray[PaddingRight] + MargArray[BorderRightWidth];
  }
  (void)y;
  r.Top -= yOff;
  r.Bottom -= yOff;
  MyRect = r;
  DrawRect = {r.Left, r.Top + yOff, r.Right, r.Bottom + yOff};
  const ThtRect pad{r.Left + MargArray[BorderLeftWidth], r.Top + MargArray[BorderTopWidth],
                    r.Right - MargArray[BorderRightWidth], r.Bottom - MargArray[BorderBottomWidth]};
  FPaintArea = aRect;
  const int stripTop = std::max(pad.Top, aRect.Top - 2);
  const int stripBottom = std::min(pad.Bottom, aRect.Bottom);

  const int token = canvas->Save();
  // Inside a table, a block that may stick out of its cell is drawn without the cell's clip.
  if (doc && doc->TableNestLevel > 0 &&
      (MargArray[MarginLeft] < 0 || MargArray[MarginTop] < 0 || MargArray[MarginRight] < 0 ||
       MargArray[MarginBottom] < 0 || FPositioning != posStatic))
    canvas->ResetClip();
  // Counting pages (NoOutput) paints nothing but still walks the content, whose lines and rows move the cut.
  const bool output = !(doc && doc->NoOutput);
  if (output && aRect.Bottom >= MyRect.Top && MyRect.Bottom >= aRect.Top) {
    const TColor bg = static_cast<TColor>(MargArray[BackgroundColor]);
    const bool paint = !(doc && doc->Printing && !doc->PrintBackground);
    // A background that cannot be painted leaves the block without it: its children and border still are.
    try {
      if (bg != NoColor && paint && stripBottom > stripTop) {
        canvas->SetBrush(
            static_cast<tidewell::TColor>(doc ? doc->ThemedColorToRGB(bg, htseClient) : ThemedColorToRGB(bg)));
        canvas->FillRect({pad.Left, stripTop, pad.Right, stripBottom});
      }
      if (Background && paint) Background->Draw(canvas, pad, stripTop, stripBottom);
    } catch (const std::exception&) {
    }
  }
  const int clipToken = canvas->Save();
  if (FHideOverflow) {
    const ThtRect c = OverflowClip(MyRect);
    canvas->IntersectClipRect({c.Left, c.Top, c.Right, c.Bottom});
  }
  int xr = xRef, yr = yRef;
  if (FPositioning == posRelative) {
    xr = MyRect.Left + MargArray[BorderLeftWidth] + MargArray[PaddingLeft];
    yr = y + MargArray[MarginTop] + MargArray[BorderTopWidth] + MargArray[PaddingTop];
  } else if (FPositioning == posAbsolute) {
    xr = MyRect.Left + MargArray[BorderLeftWidth];
    yr = y + MargArray[MarginTop] + MargArray[BorderTopWidth];
  } else if (FPositioning == posFixed) {
    xr = pad.Left;
    yr = pad.Top;
  }
  TIndentManager* mgr = MyCell->IMgr;
  const void* savedOwner = mgr ? mgr->CurrentID : nullptr;
  if (mgr) mgr->CurrentID = this;
  DrawTheList(canvas, aRect, ContentWidth, x, xr, yr);
  if (mgr) mgr->CurrentID = savedOwner;
  canvas->Restore(clipToken);
  // A border wholly outside the repainted area (the page, when printing) is not drawn: a page would
  // otherwise record the borders of every block of the document.
  if (output && aRect.Bottom >= MyRect.Top && MyRect.Bottom >= aRect.Top) DrawBlockBorder(canvas, MyRect, pad);
  canvas->Restore(token);
}

void TBlock::DrawTheList(ICanvas* canvas, const ThtRect& aRect, int clipWidth, int x, int xRef, int yRef) {
  const bool floats = FFloating == aLeft || FFloating == aRight;
  if ((floats || IsPositioned()) && MyIMgr) {
    // The layout's bands stay; only the left edge follows the painting.
    const void* owner = MyIMgr->CurrentID;
    MyIMgr->Reset(RefIMgr ? RefIMgr->LfEdge : 0);
    MyIMgr->CurrentID = owner;
    MyIMgr->ClipWidth = clipWidth;
  } else if (MyCell->IMgr) {
    MyCell->IMgr->ClipWidth = clipWidth;
  }
  for (TSectionBase* s : DrawList) s->Draw1(canvas, aRect, MyCell->IMgr, x, xRef, yRef);
}

void TBlock::DrawBlockBorder(ICanvas* canvas, const ThtRect& borderRect, const ThtRect& innerRect) {
  if (!HasBorderStyle || borderRect == innerRect) return;
  // Limited to the repainted area (and the canvas clip when there is one), not to a fixed canvas range.
  int top = FPaintArea.Top, bottom = FPaintArea.Bottom;
  CanvasRect clip;
  if (canvas->GetDeviceClipBox(clip)) {
    const tidewell::CanvasPoint org = canvas->WindowOrg();
    top = std::max(top, clip.Top + org.Y);
    bottom = std::min(bottom, clip.Bottom + org.Y);
  }
  DrawMarginBorder(canvas, FDocument, MargArray, borderRect, innerRect, static_cast<TColor>(MargArray[BackgroundColor]),
                   top, bottom);
}

}  // namespace tidewell::htmlview
