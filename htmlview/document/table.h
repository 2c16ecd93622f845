#pragma once

// Tables: the table section (THtmlTable) with its rows (TCellList) of grid entries (real cells TCellObj and
// the placeholders TDummyCellObj that column and row spans leave), the column specifications of col and
// colgroup, and the two blocks that carry a table in the tree: the table block (TTableBlock, margins, outer
// border, width attribute, alignment) and the block that joins a table with its caption
// (TTableAndCaptionBlock).
//
// Layout runs in two passes per layout cycle: the outermost table measures its rows (nested tables are laid
// out at Y 0 and only find their sizes), then places them with InLogic2 set (nested tables are laid out again
// at their final place, reusing the row heights of the cycle). Column minimums and maximums are kept for the
// cycle, so a width question asked again by an enclosing table costs nothing. Once the heights of a long
// table's rows are certain while they are measured, each row is placed right after it is measured, so its
// cells are fetched from memory once per layout.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/document/block.h"
#include "htmlview/document/node_pool.h"
#include "htmlview/document/text_measure.h"

namespace tidewell::htmlview {

class THtmlTable;
class TTableBlock;

// HTML's own limits for the span attributes.
inline constexpr int kMaxColSpan = 1000;
inline constexpr int kMaxRowSpan = 65534;
inline constexpr int kMaxTableNesting = 51;

// The grid's placeholders fill the slots that spans cover and that short rows leave, one object each, so a few
// kilobytes of rows under a wide row would ask for hundreds of millions. A document's tables share a budget of
// this many; a table whose grid needs more than its allowance (below) and what the budget has left takes the
// first of the cheaper forms below that fits. Measured in the viewer (peak memory of a page that takes the whole
// budget, less that of the same page without spans): 72 bytes a placeholder that pads a row (the pooled object
// and its pointer in the row), 96 bytes one that a span makes (a new column as well: its widths and width
// type), so the budget holds 75 to 100 MB.
inline constexpr int64_t kMaxDocumentGridPlaceholders = int64_t{1} << 20;

// Each table may also make a small allowance of placeholders outside the shared budget, so that the ordinary
// tables after a hostile one (which took the budget) still get their full grid and lay out as they do alone:
// kTableGridAllowance, and kTableGridAllowancePerCell more for each of its cells. What an allowance costs stays
// below what the table costs in any case (measured: about 10 KB a one-cell table, 1.5 KB a cell, against 6 KB
// and 0.8 KB of placeholders), so that a page of many tables at their allowance at most doubles its memory.
inline constexpr int64_t kTableGridAllowance = 64;
inline constexpr int64_t kTableGridAllowancePerCell = 8;

// The forms of a table's grid, from the full one down:
// - tgFull: every row holds one entry per column (short rows ending in a cell are padded);
// - tgUnpadded: short rows are not padded (the padding is neither measured nor drawn: the layout is the same);
// - tgMerged: not padded, and runs of columns that no cell boundary splits (cells side by side in their rows)
//   are one grid column that carries how many columns it stands for; the columns of col elements stay apart;
// - tgClamped: merged, with no row spans and column spans cut to the largest span that fits (no cell is lost).
enum TTableGrid { tgFull, tgUnpadded, tgMerged, tgClamped };

struct TColSpec {
  TSpecWidth FWidth;
  std::u16string FAlign;
  ThtAlignmentStyle FVAlign = aNone;
};

// The content of a table cell.
class TCellObjCell : public TCell {
 public:
  using TCell::TCell;
  // The content's answer, then the cell's own title and link where the point lies in the cell's box.
  ThtguResultType GetURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit) override;
  ThtRect MyRect;
  // The cell element's title, link (href and target), id (layout dumps name cells by it) and background
  // picture (its address, and the picture once the grid is made): seldom given, so kept apart, made on first
  // need. A copy takes the texts; the copied cell makes its own picture.
  struct TExtra {
    std::u16string Title, Url, Target, HtmlId, BkImage;
    PtPositionRec BkPRec;
    std::unique_ptr<TBackgroundImage> Background;
    TExtra() = default;
    TExtra(const TExtra& s)
        : Title(s.Title), Url(s.Url), Target(s.Target), HtmlId(s.HtmlId), BkImage(s.BkImage) {
      BkPRec[0] = s.BkPRec[0];
      BkPRec[1] = s.BkPRec[1];
    }
  };
  const TExtra& Extra() const { return FExtra ? *FExtra : kNoExtra; }
  TExtra& EditExtra() {
    if (!FExtra) FExtra = std::make_unique<TExtra>();
    return *FExtra;
  }
  void CopyExtra(const TCellObjCell& source) {
    FExtra = source.FExtra ? std::make_unique<TExtra>(*source.FExtra) : nullptr;
  }

 private:
  static const TExtra kNoExtra;
  std::unique_ptr<TExtra> FExtra;
};

class TCellObj;

class TCellObjBase : public TNodePoolObject {
 public:
  virtual ~TCellObjBase() = default;
  virtual TCellObjCell* Cell() const { return nullptr; }
  // The real cell, null for a placeholder (the layout's loops ask this of every grid entry on every pass).
  virtual TCellObj* AsCellObj() { return nullptr; }
  // Called by the row's Draw for every entry that starts a cell (both spans above 0); a placeholder draws
  // nothing.
  virtual void DrawCell(ICanvas*, const ThtRect& /*aRect*/, int /*x*/, int /*y*/, int /*spacingHorz*/,
                        int /*spacingVert*/, bool /*border*/) {}
  virtual void LayoutCell(ICanvas*, int /*y*/, int /*spacingHorz*/, int /*spacingVert*/, int& /*curs*/) {}
  // A copy for a print copy of the document; `ownerBlock` is the copied table block. The copy takes this
  // entry's fields through AssignTo, so a cell class of its own hands over what it adds there.
  virtual std::unique_ptr<TCellObjBase> Clone(TBlockBase* ownerBlock) const = 0;
  // Copies the spans, the padding-and-border sums and the width and height settings into `destin`.
  virtual void AssignTo(TCellObjBase& destin) const;

  int FColSpan = 1;
  int FRowSpan = 1;
  int FHzSpace = 0;
  int FVrSpace = 0;
  TSpecWidth FSpecWd, FSpecWdMin, FSpecWdMax, FSpecHt;
};

// A grid slot covered by a span.
class TDummyCellObj : public TCellObjBase {
 public:
  explicit TDummyCellObj(int rowSpan) {
    FColSpan = 0;
    FRowSpan = rowSpan;
  }
  std::unique_ptr<TCellObjBase> Clone(TBlockBase*) const override {
    auto copy = std::make_unique<TDummyCellObj>(FRowSpan);
    AssignTo(*copy);
    return copy;
  }
};

class TCellObj : public TCellObjBase {
 public:
  TCellObj(TTableBlock* parent, ThtAlignmentStyle vAlign, const TAttributeList* attributes, TProperties* prop);
  // CreateCopy: the content copied into the copied table block; Clone then gives the copy the rest of the
  // source's fields through the source's AssignTo.
  TCellObj(TBlockBase* ownerBlock, const TCellObj& source);
  std::unique_ptr<TCellObjBase> Clone(TBlockBase* ownerBlock) const override;
  // The base fields to any entry; to a real cell also its sizes, paddings, borders, flags and margins, and
  // the content's background colour and picture only when the destination's document prints table
  // backgrounds (else the destination's content has no background colour).
  void AssignTo(TCellObjBase& destin) const override;
  TCellObjCell* Cell() const override { return FCell; }
  TCellObj* AsCellObj() override { return this; }
  // Unset paddings take the table's cell padding, a bordered table gives borderless cells 1 px borders, and
  // the horizontal and vertical extras are summed.
  // A row's background picture (rowImage, rowPRec) becomes the picture of a cell without one of its own.
  void InitializeCell(int cellPadding, bool border, const std::u16string& rowImage = {},
                      const PtPositionRec* rowPRec = nullptr);
  // Background (one pixel wider where the style has a border width and no style), content (clipped with
  // overflow hidden), border (not for an empty cell with empty-cells hide).
  void DrawCell(ICanvas* canvas, const ThtRect& aRect, int x, int y, int spacingHorz, int spacingVert,
                bool border) override;
  void LayoutCell(ICanvas* canvas, int y, int spacingHorz, int spacingVert, int& curs) override;

  int FWd = 0, FHt = 0, FVSize = 0, FYIndent = 0;
  ThtAlignmentStyle FVAlign = aMiddle;
  int FEmSize = 0, FExSize = 0;
  int FPad[4] = {-1, -1, -1, -1};  // left, top, right, bottom
  int FBrd[4] = {0, 0, 0, 0};
  bool FHideOverflow = false, FHasBorderStyle = false, FShowEmptyCells = true;
  bool BreakBefore = false, BreakAfter = false, KeepIntact = false;
  // The content lives inside the cell object: one allocation per cell, and the layout passes read it together
  // with the fields above.
  TCellObjCell FContent;
  TCellObjCell* const FCell = &FContent;
  ThtMarginArray MargArray;
  // The style's box values as given, read when the cell is made (last: the layout reads the fields above on
  // every pass and they share cache lines this way).
  ThtVMarginArray MargArrayO;
};

// The real cell of a grid entry; null for a placeholder or no entry.
inline TCellObj* AsCellObj(TCellObjBase* e) { return e ? e->AsCellObj() : nullptr; }

enum TRowType { THead, TBody, TFoot };

// One table row: its grid entries left to right.
class TCellList : public TNodePoolObject {
 public:
  TCellList(const TAttributeList* attributes, TProperties* prop);
  TCellList() = default;
  // CreateCopy: the page-break flags, the row type and a clone of every entry.
  std::unique_ptr<TCellList> CreateCopy(TBlockBase* ownerBlock) const;
  void Add(std::unique_ptr<TCellObjBase> cell);
  void Initialize();
  int Count() const { return static_cast<int>(Items.size()); }
  TCellObjBase* operator[](int i) const { return Items[static_cast<size_t>(i)].get(); }

  // The row's minimum height at one row-span level; desired and specified heights through the out parameters.
  int DrawLogicA(ICanvas* canvas, const std::vector<int>& widths, int span, int spacingHorz, int spacingVert,
                 int availH, int rows, int& desired, bool& heightGiven, bool& more);
  void DrawLogicB(ICanvas* canvas, int y, int spacingHorz, int spacingVert, int& curs);
  // Draws the row's cells from document y (x grows by the column widths, placeholders included); while
  // printing, the page-break rules may move the document's PageBottom up instead. Returns y + RowHeight.
  int Draw(ICanvas* canvas, ThtDocument* doc, const ThtRect& aRect, const std::vector<int>& widths, int x, int y,
           int yOff, int spacingHorz, int spacingVert, bool border);

  std::vector<std::unique_ptr<TCellObjBase>> Items;
  int RowHeight = 0;
  TSpecWidth SpecRowHeight;
  int RowSpanHeight = 0;
  bool BkGnd = false;
  TColor BkColor = NoColor;
  std::u16string BkImage;
  PtPositionRec APRec{};  // the background picture's position and repeat
  bool BreakBefore = false, BreakAfter = false, KeepIntact = false;
  TRowType RowType = TBody;
};

enum TTableFrame { tfVoid, tfAbove, tfBelow, tfHSides, tfLhs, tfRhs, tfVSides, tfBox, tfBorder };
enum TTableRules { trNone, trGroups, trRows, trCols, trAll };

// What the table's own attributes say about its border, read before the table block is made (the block's
// properties depend on it).
struct TTableBorderAttrs {
  bool HasBorderWidthAttr = false;
  int BorderWidth = 0;
  TColor BorderColor = 0;
  TTableFrame Frame = tfVoid;
  TTableRules Rules = trNone;
  int CellPadding = 1;
  int CellSpacingHorz = 2, CellSpacingVert = 2;
};
TTableBorderAttrs ReadTableAttributes(const TAttributeList* attributes);

// Printing a table whose head or foot rows repeat on every page: which part the next drawing pass paints.
// The printing engine runs one pass per part (head at the page top, the body below it, the foot under the
// body) until the table says the page is done (see ThtDocument::TablePartRec).
enum TTablePartType { Normal, DoHead, DoBody1, DoBody2, DoBody3, DoFoot };
struct TTablePartRec {
  TTablePartType TablePart = Normal;
  int PartStart = 0;   // document y where the part to draw starts
  int PartHeight = 0;  // its height
  int FootHeight = 0;
};

class THtmlTable : public TSectionBase {
 public:
  THtmlTable(TTableBlock* ownerTableBlock, TCellBasic* parent, const TAttributeList* attributes, TProperties* prop);
  // CreateCopy: the grid as it stands (normalized once), the attributes' values and the column
  // specifications; the column widths and row heights come from the copy's own layout. A copy gets its own
  // table-part record for printing.
  THtmlTable(TCellBasic* parent, const THtmlTable& source);
  std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const override;

  // Appends Count column specifications (at most 10000 in all).
  void DoColumns(int count, TSpecWidth specWidth, ThtAlignmentStyle vAlign, std::u16string_view align);
  void MinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight) override;
  int DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                 TIndentManager* iMgr, int& maxWidth, int& curs) override;
  // Forgets the column widths of this cycle (a late image changed a cell's size).
  void InvalidateColumnWidths() { FColumnsCycle = -1; }

  int Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) override;
  int FindCursor(ICanvas* canvas, int x, int y, int& xr, int& yr, int& caretHt, bool& inText) const override;
  bool PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy) override;
  TSection* FloatSectionAt(int x, int y) override;
  unsigned GetURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit) override;
  // The table, then the sections of its cells row by row: a place inside a long table is kept relative to
  // the row it lies in, so rows that grow above it do not move it.
  void AddSectionsToList() override;
  bool CursorToXY(ICanvas* canvas, int cursor, int& x, int& y) const override;
  bool GetChAtPos(int pos, char16_t& ch, const TSectionBase*& obj) const override;
  int FindString(int from, const std::u16string& toFind, bool matchCase) const override;
  int FindStringR(int from, const std::u16string& toFind, bool matchCase) const override;
  int FindSourcePos(int docPos) const override;
  int FindDocPos(int sourcePos, bool prev) const override;
  // Each cell's selected text; a selection that runs beyond a cell adds CR LF after it.
  void CopySelectedText() override;
  int DrawX = 0;

  void InitializeTable();
  // A cell without a colour of its own takes the table's, when the table has one.
  void TakeTableColour(TCellObj& c) const;
  void CollectColumnWidths(ICanvas* canvas);
  int FindColumnWidths(ICanvas* canvas, int y, TIndentManager* iMgr);
  // Measures the rows and finds their heights. With `placeAt` (the table's y and the cursor at its start), a
  // row whose height is already certain while it is measured is also laid out in place at once, while its
  // cells are still in the processor's cache; PlaceRows then keeps that layout when the row's y, height and
  // cursor came out as assumed.
  struct TPlaceAt {
    int Y, Curs;
  };
  void FindRowHeights(ICanvas* canvas, int aHeight, const TPlaceAt* placeAt = nullptr);
  int PlaceRows(ICanvas* canvas, int y, int& curs);
  int SumPercents() const;

  TTableBlock* FOwnerTableBlock;
  std::vector<std::unique_ptr<TColSpec>> FColSpecs;
  std::vector<std::unique_ptr<TCellList>> Rows;
  std::vector<int> Percents, Multis, MaxWidths, MinWidths, Widths, Heights;
  std::vector<TWidthType> ColumnSpecs;
  int CycleNumber = -1;
  bool Initialized = false;
  int brdWidthAttr = 0;
  bool HasBorderWidthAttr = false;
  TTableFrame Frame = tfVoid;
  TTableRules Rules = trNone;
  bool Float = false;
  int NumCols = 0;
  TTableGrid Grid = tgFull;
  // How many of the page's columns each grid column stands for (merged grids only; empty: one each).
  std::vector<int> ColumnCounts;
  int TableWidth = 0;
  int tblWidthAttr = 0;
  int FCellPadding = 1, FCellSpacingHorz = 2, FCellSpacingVert = 2;
  bool FBkGnd = false;
  TColor FBkColor = NoColor;
  int BorderWidth = 0;
  TColor BorderColor = 0;
  int HeaderHeight = 0, HeaderRowCount = 0, FootHeight = 0, FootStartRow = -1, FootOffset = 0, BodyBreak = 0;
  bool HeadOrFoot = false;
  std::unique_ptr<TTablePartRec> TablePartRec;  // print copies only

 private:
  int DrawRows(ICanvas* canvas, const ThtRect& aRect, int x, int from, int to, int y);
  void DrawTablePart(ICanvas* canvas, const ThtRect& aRect, int x);
  int Rel(int c) const { return ColumnSpecs[static_cast<size_t>(c)]; }
  // Normalizes the grid with at most `budget` placeholders (`made` of them), padding short rows when `pad`.
  // When it would need more, the rows are left part built and the answer says whether the padding was what
  // did not fit.
  enum TGridBuild { gbBuilt, gbSpansTooMany, gbPaddingTooMuch };
  TGridBuild BuildGrid(int64_t budget, bool pad, int64_t& made);
  void MergeColumns();
  void ClampSpans(int64_t budget);
  int ColumnCount(int c) const {
    return static_cast<size_t>(c) < ColumnCounts.size() ? ColumnCounts[static_cast<size_t>(c)] : 1;
  }
  // The page's columns under the grid columns c .. c + span - 1 (at most INT_MAX).
  int PageColumns(int c, int span) const;
  int64_t PageColumnsOfType(TWidthType t, int lo, int hi, int n) const;
  void ScaleColumns(TWidthType t, std::vector<int>& a, int lo, int hi, int n, int d, int total);
  void ScaleTotal(TWidthType t, std::vector<int>& a, int n, int d, int total);
  void DistributeByPercents(std::vector<int>& a, int lo, int hi, int d, int amount);
  // `g` holds the ranges of the columns lo .. hi (g[0] is column lo's).
  void DistributeByRange(TWidthType t, std::vector<int>& a, const std::vector<int>& g, int lo, int hi, int d,
                         int amount);
  void DistributeRelative(std::vector<int>& a, int lo, int hi, bool keep, int b, int target);
  void NormalizeRelative(std::vector<int>& a);
  void ScaleSpanColumns(TWidthType t, int lo, int hi, int min, int max);
  void SpreadSpanByRange(TWidthType t, int lo, int hi, int min, int max);
  void AdjustColumns(TWidthType t, int s, int w);
  int CountType(TWidthType t, int lo, int hi) const;
  // Lays out one row's cells at their final place (the second layout pass), the outermost table turning
  // InLogic2 on for it.
  void LayoutRowInPlace(ICanvas* canvas, TCellList& row, int y, int& curs);
  // The heights of row i's cells (their row spans' heights) and the row's tallest span.
  void SetCellHeights(TCellList& row, int i);
  int FColumnsCycle = -1;
  // Rows laid out in place while they were measured: the y, height and cursor they were laid out with and the
  // cursor after them (Y = kNotLaidOut: not laid out early).
  struct TEarlyRow {
    int Y, Height, Curs, EndCurs;
    TRowType RowType;
  };
  std::vector<TEarlyRow> FEarlyRows;
};

class TTableBlock : public TBlock {
 public:
  TTableBlock(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop, int tableLevel);
  TTableBlock(TCellBasic* parent, const TTableBlock& source);
  std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const override;

  int GetBorderWidth() const override;
  int Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) override;
  void MinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight) override;
  int FindWidth(ICanvas* canvas, int aWidth, int aHeight, int autoCount) override;
  int FindWidth1(ICanvas* canvas, int aWidth, int aHeight, int extMarg);
  int DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                 TIndentManager* iMgr, int& maxWidth, int& curs) override;
  void AddSectionsToList() override;
  bool PrintsOnNextPage(const ThtRect& aRect) override;

  THtmlTable* Table = nullptr;
  int WidthAttr = 0;
  bool AsPercent = false;
  TColor BkColor = NoColor;
  bool BkGnd = false;
  bool HasCaption = false;
  int TableIndent = 0;
  int TableLevel = 0;
};

class TTableAndCaptionBlock : public TBlock {
 public:
  TTableAndCaptionBlock(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop,
                        TTableBlock* tableBlock);
  TTableAndCaptionBlock(TCellBasic* parent, const TTableAndCaptionBlock& source);
  std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const override;
  // The table's id names the table block, not this joining block.
  void CancelUsage();
  void SetCaptionBlock(TBlock* b);
  TBlock* CaptionBlock() const { return FCaptionBlock; }
  void MinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight) override;
  int FindWidth(ICanvas* canvas, int aWidth, int aHeight, int autoCount) override;
  int FindDocPos(int sourcePos, bool prev) const override;
  // Kept clear of floats as a table without a caption is: the caption goes beside them with its table.
  int DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                 TIndentManager* iMgr, int& maxWidth, int& curs) override;
  int Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) override;

  bool TopCaption = true;
  int TableIndent = 0;
  TTableBlock* TableBlock;
  TBlock* FCaptionBlock = nullptr;
  std::u16string TableID;
};

// How many times column minimums and maximums were collected since the program started (a test counter).
long TableColumnCollections();
// How many rows kept the layout in place they got while they were measured (a test counter).
long TableRowsLaidOutEarly();
// How many cells spanning columns and rows spanning cells were measured on their own (a test counter: a span
// costs one visit, not a walk over the table).
long TableSpanVisits();
// Laying rows out in place while they are measured is on unless turned off here (tests compare both ways).
void SetTableEarlyRowLayout(bool on);
// Tests: the placeholders a document's tables may make (below 0: kMaxDocumentGridPlaceholders), each table's
// allowance (below 0: kTableGridAllowance and kTableGridAllowancePerCell), and the form a table's grid is tried
// in first (tgFull unless set).
void SetTableGridBudget(int64_t placeholders);
void SetTableGridAllowance(int64_t perTable, int64_t perCell);
void SetTableGridFirstForm(TTableGrid form);

}  // namespace tidewell::htmlview
