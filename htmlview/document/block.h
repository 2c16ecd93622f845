#pragma once

// The block box of the tree: div, p, headings, lists, blockquote and every element laid out as a block. A block
// reads its box values when it is made, collapses its vertical margins with its neighbours while the tree is
// built (the only time its top and bottom margins are converted), resolves its width and side margins at each
// layout, places its content (static, relative, absolute, fixed, floating) and keeps its children in drawing
// order (z-index).

#include <memory>
#include <string>
#include <vector>

#include "htmlview/css/css_value.h"
#include "htmlview/document/background_image.h"
#include "htmlview/document/html_node.h"
#include "htmlview/document/html_section.h"

namespace tidewell::htmlview {

class TImageObj;

class TBlock : public TBlockBase {
 public:
  // A block reads its style in the constructors (its own and its subclass's, which take `prop` itself) and
  // so only borrows it: a page holds thousands of blocks, and a copy each would be most of the page's memory
  // and spread the nodes the layout walks. A kind that reads its own copy later passes keepProperties. A kind
  // whose own constructor decides what collapses (a table's attributes can make it float) passes
  // collapseMargins false and collapses itself.
  TBlock(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop, int position = 0,
         bool keepProperties = false, bool collapseMargins = true);
  // CreateCopy: the box values as the source had them, a copy of every child; layout state comes from the
  // copy's own layout.
  TBlock(TCellBasic* parent, const TBlock& source);
  ~TBlock() override;
  std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const override;

  virtual int GetBorderWidth() const { return 3; }
  // The block paints nothing of what it holds (its own visibility is hidden), whatever its children's own
  // visibility says.
  virtual bool HidesContent() const { return Visibility == viHidden; }
  virtual void ContentMinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight);
  virtual void ConvertMargins(int aWidth, int aHeight, int& autoCount);
  virtual int FindWidth(ICanvas* canvas, int aWidth, int aHeight, int autoCount);

  int DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                 TIndentManager* iMgr, int& maxWidth, int& curs) override;
  int Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) override;
  // Paints the block with its border box's left edge from x (before the left margin) and its top from y.
  virtual void DrawBlock(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int y, int xRef,
                         int yRef);
  void DrawTheList(ICanvas* canvas, const ThtRect& aRect, int clipWidth, int x, int xRef, int yRef);
  virtual void DrawBlockBorder(ICanvas* canvas, const ThtRect& borderRect, const ThtRect& innerRect);
  void MinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight) override;
  bool HideOverflow() const override { return FHideOverflow; }
  // An inline block stands in its line as what it holds: inline when its content is all inline.
  ThtDisplayStyle GetDisplayOuter() const override;

  int FindCursor(ICanvas* canvas, int x, int y, int& xr, int& yr, int& caretHt, bool& inText) const override;
  int FindDocPos(int sourcePos, bool prev) const override;
  int FindSourcePos(int docPos) const override;
  int FindString(int from, const std::u16string& toFind, bool matchCase) const override;
  int FindStringR(int from, const std::u16string& toFind, bool matchCase) const override;
  bool GetChAtPos(int pos, char16_t& ch, const TSectionBase*& obj) const override;
  bool CursorToXY(ICanvas* canvas, int cursor, int& x, int& y) const override;
  bool PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy) override;
  TSection* FloatSectionAt(int x, int y) override;
  // The document point lies outside what a block hiding its overflow shows (OverflowClip of the box as last
  // painted): nothing of its content is seen there.
  bool ClipsAway(int x, int y) const;
  // The part of a border box (as painted) that a block hiding its overflow shows its content in.
  ThtRect OverflowClip(const ThtRect& borderBox) const;
  unsigned GetURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit) override;
  void AddSectionsToList() override;
  // The selected text of the children (tables and nested blocks included); a paragraph the selection goes on
  // past ends in an empty line.
  void CopySelectedText() override;

  // While printing: true when the block must start the next page (the page bottom has been moved up to it);
  // asked after the page-break properties.
  virtual bool PrintsOnNextPage(const ThtRect&) { return false; }

  // Whether the block was opened inside the bordered inline element whose record has this identifier (IDB):
  // the element's box is drawn around its text before and after the block, not inside it.
  bool BreaksInline(int id) const;
  // The block breaks the box of this element too (the constructor does so for those open when it is made).
  void BreakInline(int id);

  // Called by the parser when the block's element closes.
  void CollapseNestedMargins();
  // Builds DrawList: the children in z-index order (negative first, then 0 in document order, then positive).
  void DrawSort();

  std::unique_ptr<TBlockCell> MyCell;
  // The background picture (none for most blocks; the body's is the document's).
  std::unique_ptr<TBackgroundImage> Background;
  std::u16string BlockTitle;
  ThtMarginArray MargArray;
  TColor FGColor = 0;
  bool HasBorderStyle = false;
  ThtVisibilityStyle Visibility = viInherit;
  bool TopAuto = false, BottomAuto = false;
  bool BreakBefore = false, BreakAfter = false, KeepIntact = false;
  ThtJustify Justify = Left;
  int ContentWidth = 0;
  int ClearAddon = 0;
  int TopP = 0, LeftP = 0;
  int FBoxLeft = 0;  // the border box's left in this layout (relative offset included)
  int FLayoutX = 0;  // the x the layout was given (where the flow reached the block)
  TSectionBaseList DrawList{false};
  int ClientContentBot = 0;
  // The padding box as this layout placed it (its relative offset included): where boxes and pictures
  // positioned absolute inside it take their offsets from.
  ThtRect PaddingBox() const;
  // The style gives the block a height (not one that comes from its content).
  bool HeightGiven() const;
  ThtRect MyRect;
  std::unique_ptr<TIndentManager> MyIMgr;
  TIndentManager* RefIMgr = nullptr;
  // The style's box values as given (after the fields the layout reads on every pass, which so share cache
  // lines).
  ThtVMarginArray MargArrayO;

 protected:
  void CollapseAdjoiningMargins();
  // The heights the children are laid out with (after ConvertMargins): the height their percentages are taken
  // of, and the one a table among them may fill. A block gives its own height entry.
  virtual void ChildHeights(int aHeight, int blHt, int& childHeight, int& childBlHt) const;
  // The x the block is painted at (its border box's left before the left margin) when its place in the flow
  // is painted at x: moved by its relative offset, or where it is positioned.
  int PaintedX(int x) const;
  // The box sizing rules on MargArray (after ConvertMargins, before FindWidth).
  void ApplyBoxSizing();
  void ResolvePercentOffsets(int aWidth, int aHeight);
  bool FHideOverflow = false;
  ThtRect FPaintArea;
  // Percentage top and bottom margins are taken against the containing block's width, known only at layout:
  // creation records what the margins were made of, ConvertMargins resolves them again for each width. The
  // ...Set values are what was last stored, so a margin that something else changed since is left alone.
  bool FTopPercent = false, FBottomPercent = false, FBottomTaken = false;
  int FOwnTop = 0, FTopSet = 0, FBottomSet = 0;
  TBlock* FCollapsedWith = nullptr;  // the previous sibling whose bottom margin joined this top margin
  int FCollapsedWithBottom = 0;
  int PercentMargin(int index, int width) const;  // the area being repainted (canvas coordinates), while DrawBlock runs
  // What the block and everything in it can paint, in document y (a margin included for list markers and the
  // lines a text section draws near the repainted area), when that is known from the layout alone: a static
  // block of plain blocks and text. A repaint that does not meet it leaves the block alone, so painting the
  // top of a long page does not walk the whole page.
  bool FPaintSkippable = false;
  int FPaintTop = 0, FPaintBot = 0;
  // The widths MinMaxWidth last answered in this layout. A layout asks a block for them once for every block
  // above it (each lays out its content at a width found from them); when nothing in the block depends on
  // the width it is offered (no percentages, no pictures, controls or tables), the first answer stands for
  // the whole layout.
  bool FOwnWidthFree = false;  // no percentage among the block's own box values
  // The box values were resolved once and depend on no width or height: later passes resolve again only the
  // entries a layout changes (the side margins, width and height).
  bool FMarginsResolved = false;
  bool FMinMaxWidthFree = false;
  int FMinMaxCycle = -1, FMinMax[2] = {0, 0};
  // The identifiers of the bordered inline elements open when the block was made (usually none).
  std::unique_ptr<std::vector<int>> FBreaksInlines;

 private:
  void FindPaintExtent();
  bool ReusesMinMaxWidth(int& min, int& max) const;
  void KeepMinMaxWidth(int min, int max);
  void MeasureMinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight);
  void ApplyCentering(int aWidth, int width);
  // The rectangle a box positioned absolute or fixed is placed in, in this layout.
  ThtRect ContainingRect(int aWidth) const;
  bool IsPositioned() const { return FPositioning == posAbsolute || FPositioning == posFixed; }
  // Positioned fixed or inside such a box: laid out and painted in the view's coordinates, not the page's.
  bool InViewCoordinates() const;
  TBlock* PositionedAncestor() const;
  // The canvas x of a box positioned absolute whose flow position is painted at x.
  int AbsoluteDrawX(int x) const;
  // Lays out again the boxes that FAnchored holds, now that this block's content bottom is known.
  void PlaceAnchoredBoxes();
  ThtRect FContaining;  // ContainingRect of this layout
  // Boxes positioned absolute in this block and anchored by their bottom, with what their layout was given:
  // placed again when this block's bottom is known (its height is not given).
  struct TAnchoredBox {
    TBlock* Box;
    ICanvas* Canvas;
    int X, Y, XRef, YRef, AWidth, AHeight, BlHt;
    TIndentManager* IMgr;
    int Curs;
  };
  std::unique_ptr<std::vector<TAnchoredBox>> FAnchored;
  bool FPlacingAnchored = false;
  bool FMeasuring = false;  // laying out to learn the height of a box anchored by its bottom
  int FMeasuredHeight = 0;  // that height (the margin box's)
};

// A list element's block (ol, ul, dir, menu, dl): laid out and drawn as any block.
class TListBlock : public TBlock {
 public:
  using TBlock::TBlock;
  std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const override;
};

// A list item: its list's kind (liAloneSy outside any list), whether the list shows no markers, the index type
// ("1", "a", "A", "i", "I", or "d", "c", "s" for the bullet shapes), its number and its nesting level. It draws
// its marker left of its content at the baseline of its first line.
class TBlockLI : public TBlock {
 public:
  TBlockLI(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop, TElemSymb listType, bool plain,
           char16_t indexType, int listNumb, int listLevel);
  TBlockLI(TCellBasic* parent, const TBlockLI& source);
  ~TBlockLI() override;
  std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const override;
  int DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                 TIndentManager* iMgr, int& maxWidth, int& curs) override;
  int Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) override;
  // The marker text of a numbered style ("27.", "z.", "IV."), empty for the shapes.
  std::u16string MarkerText() const;

  TElemSymb ListType;
  bool Plain;
  char16_t IndexType;
  int FListNumb;
  int ListLevel;
  enum ThtListType { None, Ordered, Unordered, Definition, liAlone };
  ThtListType FListType = None;
  ThtBulletStyle FListStyleType = lbBlank;
  int FirstLineHt = kNoFirstLine;  // document y of the first line's baseline
  ThtFont FListFont;               // the marker's font and colour
  void SetListFont(const ThtFont& value) { FListFont = value; }
  // The marker picture of list-style-image (none when not given or when it cannot be had): drawn instead of
  // the list style's marker.
  std::unique_ptr<TImageObj> Image;
};

// The margin two adjoining vertical margins collapse to: the larger of two non-negative ones, the more negative
// of two negative ones, their sum when the signs differ.
int CollapsedMargin(int a, int b);

// Drops automatic paragraph margins at the ends of a cell; true when the last block's bottom margin was dropped.
bool CheckLastBottomMargin(TCellBasic& cell);

// True when `block` or a block around it hides its content: nothing in it is ever seen.
bool InHiddenBlock(const TBlockBase* block);

}  // namespace tidewell::htmlview
