// Table layout with content of known minimum and maximum widths: column widths with and without room and
// width attributes, spans and their placeholders, percentages, row heights and the table's height, cell
// alignment, the two layout passes of nested tables, and the table block's width, centring and outer border.

#include <gtest/gtest.h>

#include <climits>

#include <numeric>

#include "htmlview/document/tests/table_test_support.h"
#include "htmlview/tests/null_canvas.h"
#include "platform/color.h"

namespace tidewell::htmlview {
namespace {

using test::TFixedBox;

class TableLayoutTest : public test::TableTest {
 protected:
  // Puts a box of these widths and height into cell `col` of row `row` of table `t`.
  TFixedBox* Box(THtmlTable& t, int row, int col, int min, int max, int height = 10) {
    TCellObjCell* cell = nullptr;
    int seen = 0;
    for (auto& e : t.Rows[static_cast<size_t>(row)]->Items)
      if (e->Cell() && seen++ == col) cell = e->Cell();
    if (!cell) throw std::runtime_error("no such cell");
    auto* box = new TFixedBox(cell, min, max, height);
    cell->Append(box);
    return box;
  }
  TCellObj* CellAt(THtmlTable& t, int row, int index) {
    return dynamic_cast<TCellObj*>((*t.Rows[static_cast<size_t>(row)])[index]);
  }
  // Two cells: min/max 30/100 and 50/200 (columns 34/104 and 54/204 with padding and spacing).
  THtmlTable& TwoColumns(std::u16string_view tableAttrs = u"") {
    Parse(u"<table " + std::u16string(tableAttrs) + u"><tr><td></td><td></td></tr></table>");
    THtmlTable& t = Table();
    Box(t, 0, 0, 30, 100);
    Box(t, 0, 1, 50, 200);
    return t;
  }
};

TEST_F(TableLayoutTest, TableWithoutRowsIsOneSpacingWideAndHigh) {
  Parse(u"<table></table>");
  Layout(600);
  THtmlTable& t = Table();
  EXPECT_EQ(t.NumCols, 0);
  EXPECT_EQ(t.TableWidth, 2);
  EXPECT_EQ(t.SectionHeight, 2);
}

TEST_F(TableLayoutTest, ColumnsAtMaximumWithRoomAndAtMinimumWithout) {
  struct Case {
    int width;
    std::vector<int> widths;
    int tableWidth;
  };
  const Case cases[] = {
      {600, {104, 204}, 310},  // room: every column at its maximum
      {200, {69, 129}, 200},   // between: the spare width by the columns' ranges, remainder to the leftmost
      {50, {34, 54}, 90},      // no room: minimums, the table overflows
  };
  for (const Case& c : cases) {
    SetUp();
    THtmlTable& t = TwoColumns();
    Layout(c.width);
    EXPECT_EQ(t.Widths, c.widths) << c.width;
    EXPECT_EQ(t.TableWidth, c.tableWidth) << c.width;
    int min = 0, max = 0;
    t.MinMaxWidth(nullptr, min, max, 0, 0);
    EXPECT_EQ(min, 90);
    EXPECT_EQ(max, 310);
  }
}

TEST_F(TableLayoutTest, WidthAttributeBelowMinimumOrAboveMaximum) {
  {
    THtmlTable& t = TwoColumns(u"width=50");
    Layout(600);
    EXPECT_EQ(t.TableWidth, 90);
  }
  SetUp();
  THtmlTable& t = TwoColumns(u"width=400");
  Layout(600);
  EXPECT_EQ(t.TableWidth, 400);
  // Both unspecified columns grow past their maximums.
  EXPECT_GT(t.Widths[0], 104);
  EXPECT_GT(t.Widths[1], 204);
  EXPECT_EQ(t.Widths[0] + t.Widths[1], 398);
}

TEST_F(TableLayoutTest, ColspanTwoSpreadsOverBothColumnsInProportion) {
  Parse(u"<table><tr><td></td><td></td></tr><tr><td colspan=\"2\"></td></tr></table>");
  THtmlTable& t = Table();
  Box(t, 0, 0, 20, 20);
  Box(t, 0, 1, 60, 60);
  Box(t, 1, 0, 200, 200);
  Layout(600);
  ASSERT_EQ(t.Rows[1]->Count(), 2);  // the cell and one placeholder
  EXPECT_EQ((*t.Rows[1])[1]->FColSpan, 0);
  EXPECT_EQ(t.Widths, (std::vector<int>{56, 148}));  // 24:64 scaled to 204
  EXPECT_EQ(CellAt(t, 1, 0)->FWd, 204);
  EXPECT_EQ(t.TableWidth, 206);
}

TEST_F(TableLayoutTest, SpanOverUnmeasuredColumnsSharesEqually) {
  // The only cell spans three columns nobody measured: the shares are equal, remainder to the leftmost.
  Parse(u"<table><tr><td colspan=3></td><td></td></tr></table>");
  THtmlTable& t = Table();
  Box(t, 0, 0, 100, 100);
  Layout(600);
  ASSERT_EQ(t.NumCols, 4);
  for (int c = 0; c < 3; ++c) EXPECT_GE(t.MinWidths[static_cast<size_t>(c)], 0);
  EXPECT_EQ(t.MinWidths[0] + t.MinWidths[1] + t.MinWidths[2], 104);
  EXPECT_EQ(t.MinWidths[2], 34);
  EXPECT_EQ(t.MinWidths[0], 36);
  EXPECT_EQ(CellAt(t, 0, 0)->FWd, 104);
}

TEST_F(TableLayoutTest, SpansAreBounded) {
  Parse(u"<table><tr><td colspan=2147483647 rowspan=2147483647>a</td><td>b</td></tr></table>");
  THtmlTable& t = Table();
  EXPECT_EQ(CellAt(t, 0, 0)->FColSpan, kMaxColSpan);
  Layout(600);
  EXPECT_EQ(t.NumCols, kMaxColSpan + 1);
  EXPECT_EQ(CellAt(t, 0, 0)->FRowSpan, 1);  // clamped to the rows left
  // Both spans reserve the slots they cover: the second row's cell lands after them.
  SetUp();
  Parse(u"<table><tr><td rowspan=2 colspan=2>a<td>b<tr><td>c</table>");
  THtmlTable& u = Table();
  Layout(600);
  ASSERT_EQ(u.Rows[1]->Count(), 3);
  EXPECT_EQ((*u.Rows[1])[0]->Cell(), nullptr);
  EXPECT_EQ((*u.Rows[1])[1]->Cell(), nullptr);
  EXPECT_NE((*u.Rows[1])[2]->Cell(), nullptr);
  // COLSPAN 0 or 1 is one column; a negative HEIGHT is ignored.
  SetUp();
  Parse(u"<table><tr><td colspan=0 height=-5>a<td colspan=1>b</table>");
  EXPECT_EQ(CellAt(Table(), 0, 0)->FColSpan, 1);
  EXPECT_EQ(CellAt(Table(), 0, 0)->FSpecHt.VType, wtNone);
}

TEST_F(TableLayoutTest, TableAttributesAreClamped) {
  struct Case {
    const char16_t* attrs;
    int spacing, padding, border;
    TTableFrame frame;
    TTableRules rules;
  };
  const Case cases[] = {
      {u"cellspacing=50", 40, 1, 0, tfVoid, trNone},
      {u"cellspacing=-5", -1, 1, 0, tfVoid, trNone},
      {u"cellpadding=60", 2, 50, 0, tfVoid, trNone},
      {u"border=500", 2, 1, 100, tfBorder, trAll},
      {u"border", 2, 1, 1, tfBorder, trAll},
      {u"border=0", 2, 1, 0, tfVoid, trNone},
      {u"cellspacing=7 style=\"border-collapse: collapse\"", -1, 1, 0, tfVoid, trNone},
      {u"frame=hsides rules=cols", 2, 1, 0, tfHSides, trCols},
  };
  for (const Case& c : cases) {
    SetUp();
    Parse(u"<table " + std::u16string(c.attrs) + u"><tr><td>a</table>");
    THtmlTable& t = Table();
    EXPECT_EQ(t.FCellSpacingHorz, c.spacing) << test::Utf8(c.attrs);
    EXPECT_EQ(t.FCellSpacingVert, c.spacing) << test::Utf8(c.attrs);
    EXPECT_EQ(t.FCellPadding, c.padding) << test::Utf8(c.attrs);
    EXPECT_EQ(t.BorderWidth, c.border) << test::Utf8(c.attrs);
    EXPECT_EQ(t.Frame, c.frame) << test::Utf8(c.attrs);
    EXPECT_EQ(t.Rules, c.rules) << test::Utf8(c.attrs);
  }
}

TEST_F(TableLayoutTest, PercentagesAboveHundredAreSharedAgainstTheirSum) {
  Parse(u"<table width=1000><tr><td width=\"80%\"></td><td width=\"80%\"></td></tr></table>");
  THtmlTable& t = Table();
  Box(t, 0, 0, 10, 10);
  Box(t, 0, 1, 10, 10);
  Layout(1200);
  EXPECT_EQ(t.Widths, (std::vector<int>{499, 499}));
  EXPECT_EQ(t.TableWidth, 1000);
}

TEST_F(TableLayoutTest, RowHeights) {
  {
    // One row without heights: the content gets the whole available height.
    Parse(u"<table style=\"height:200px\"><tr><td></td></tr></table>");
    THtmlTable& t = Table();
    Box(t, 0, 0, 10, 10, 10);
    Layout(600);
    EXPECT_EQ(t.Heights, (std::vector<int>{198}));
    EXPECT_EQ(t.SectionHeight, 200);
  }
  {
    // Extra height shared evenly, the last row taking the remainder.
    SetUp();
    Parse(u"<table style=\"height:201px\"><tr><td></td><tr><td></td><tr><td></td></table>");
    THtmlTable& t = Table();
    for (int r = 0; r < 3; ++r) Box(t, r, 0, 10, 10, 10);
    Layout(600);
    EXPECT_EQ(t.Heights, (std::vector<int>{66, 66, 67}));
  }
  {
    // A row HEIGHT in pixels stands as written; a percentage is bounded to 100 %.
    SetUp();
    Parse(u"<table><tr height=200><td></td><tr height=\"50%\"><td>b<tr height=\"150%\"><td>c</table>");
    THtmlTable& t = Table();
    Box(t, 0, 0, 10, 10, 10);
    EXPECT_EQ(t.Rows[0]->SpecRowHeight, (TSpecWidth{200, wtAbsolute}));
    EXPECT_EQ(t.Rows[1]->SpecRowHeight, (TSpecWidth{500, wtPercent}));
    EXPECT_EQ(t.Rows[2]->SpecRowHeight, (TSpecWidth{1000, wtPercent}));
    Layout(600);
    EXPECT_EQ(t.Heights[0], 202);
  }
}

// Only the row of a one-row table is measured with the table's whole height: its cells' content (a
// percentage height, a nested table of some height) is sized against it. Rows of longer tables get 0.
TEST_F(TableLayoutTest, ALoneRowMeasuresItsCellsWithTheWholeHeight) {
  Parse(u"<table style=\"height:200px\"><tr><td></td></tr></table>");
  THtmlTable& t = Table();
  TFixedBox* box = Box(t, 0, 0, 10, 10, 10);
  box->FillAvailable = true;
  Layout(600);
  // 200 less the spacing below and above the row, less the cell's padding.
  ASSERT_FALSE(box->AvailableHeights.empty());
  EXPECT_EQ(box->AvailableHeights.front(), 194);
  EXPECT_EQ(t.Heights, (std::vector<int>{198}));
  EXPECT_EQ(CellAt(t, 0, 0)->FVSize, 194);
  EXPECT_EQ(CellAt(t, 0, 0)->FYIndent, 0) << "content that fills the cell is not pushed down";

  SetUp();
  Parse(u"<table style=\"height:200px\"><tr><td></td></tr><tr><td></td></tr></table>");
  THtmlTable& two = Table();
  TFixedBox* first = Box(two, 0, 0, 10, 10, 10);
  first->FillAvailable = true;
  Layout(600);
  ASSERT_FALSE(first->AvailableHeights.empty());
  EXPECT_EQ(first->AvailableHeights.front(), 0);
}

// Relative column widths are evened out to one unit per multiplier, and a unit is never less than a pixel.
TEST_F(TableLayoutTest, RelativeColumnsGetAtLeastAPixelPerUnit) {
  struct Case {
    int firstMin;
    std::vector<int> widths;
  };
  const Case cases[] = {
      {0, {50, 30}},      // both cells need 4: the floor of one pixel per unit holds
      {200, {204, 122}},  // the first needs 204 = 4.08 per unit: the second gets 30 such units
  };
  for (const Case& c : cases) {
    SetUp();
    Parse(u"<table><col width=\"50*\"><col width=\"30*\"><tr><td></td><td></td></tr></table>");
    THtmlTable& t = Table();
    Box(t, 0, 0, c.firstMin, c.firstMin);
    Box(t, 0, 1, 0, 0);
    int min = 0, max = 0;
    t.MinMaxWidth(nullptr, min, max, 0, 0);
    EXPECT_EQ(t.MinWidths, c.widths) << c.firstMin;
    EXPECT_EQ(t.MaxWidths, c.widths) << c.firstMin;
    EXPECT_EQ(min, c.widths[0] + c.widths[1] + 2) << c.firstMin;
  }
}

// A descendant of a cell that draws itself differently is reached by the row's drawing.
TEST_F(TableLayoutTest, RowsDrawTheirCellsThroughTheOverridableDrawCell) {
  class TCountingCell : public TCellObj {
   public:
    using TCellObj::TCellObj;
    void DrawCell(ICanvas* canvas, const ThtRect& aRect, int x, int y, int spacingHorz, int spacingVert,
                  bool border) override {
      Xs.push_back(x);
      TCellObj::DrawCell(canvas, aRect, x, y, spacingHorz, spacingVert, border);
    }
    std::vector<int> Xs;
  };
  Parse(u"<table><tr><td colspan=2></td><td></td></tr></table>");
  THtmlTable& t = Table();
  auto& items = t.Rows[0]->Items;
  ASSERT_EQ(items.size(), 2u);  // the placeholder of the span comes with the first layout
  auto* original = dynamic_cast<TCellObj*>(items[1].get());
  ASSERT_NE(original, nullptr);
  auto counting = std::make_unique<TCountingCell>(t.FOwnerTableBlock, *original);
  TCountingCell* cell = counting.get();
  items[1] = std::move(counting);
  Layout(600);
  ASSERT_EQ(items.size(), 3u);
  test::NullCanvas canvas;
  doc->Draw(&canvas, ThtRect{0, 0, 600, 600}, 600, 0, 0, 0, 0);
  ASSERT_EQ(cell->Xs.size(), 1u);
  EXPECT_EQ(cell->Xs[0] - t.DrawX, t.Widths[0] + t.Widths[1]) << "the third slot starts after both spanned columns";
}

TEST_F(TableLayoutTest, VerticalAlignmentOfCells) {
  struct Case {
    const char16_t* cellAttrs;
    int indent;
  };
  // The row is 64 high (60 content + 2 padding + 2 spacing); the 20 px cell leaves 40.
  const Case cases[] = {
      {u"", 20},  // rows default to middle
      {u"class=vmt style=\"vertical-align:middle\"", 20},
      {u"style=\"vertical-align:text-top\"", 0},
      {u"valign=bottom", 40},
      {u"valign=baseline", 0},  // the attribute's baseline is top
  };
  for (const Case& c : cases) {
    SetUp();
    Parse(u"<table><tr><td></td><td " + std::u16string(c.cellAttrs) + u"></td></tr></table>");
    THtmlTable& t = Table();
    Box(t, 0, 0, 10, 10, 60);
    Box(t, 0, 1, 10, 10, 20);
    Layout(600);
    EXPECT_EQ(CellAt(t, 0, 1)->FYIndent, c.indent) << test::Utf8(c.cellAttrs);
  }
  // A column's baseline reaches the cell as aBaseline and aligns like bottom.
  SetUp();
  Parse(u"<table><col><col valign=baseline><tr><td></td><td></td></tr></table>");
  THtmlTable& t = Table();
  Box(t, 0, 0, 10, 10, 60);
  Box(t, 0, 1, 10, 10, 20);
  Layout(600);
  EXPECT_EQ(CellAt(t, 0, 1)->FVAlign, aBaseline);
  EXPECT_EQ(CellAt(t, 0, 1)->FYIndent, 40);
}

TEST_F(TableLayoutTest, NestedTableComputesItsRowHeightsOncePerCycle) {
  Parse(u"<table><tr><td><table><tr><td></td></tr></table></td></tr></table>");
  THtmlTable& inner = Table(1);
  TFixedBox* box = Box(inner, 0, 0, 10, 10, 10);
  Layout(600);
  // Measured once by the outer table's rows, laid out once at its final place.
  EXPECT_EQ(box->Layouts, 2);
  EXPECT_EQ(Table(0).Heights, (std::vector<int>{2 + 2 + 2 + 12 + 2}));
  Layout(600);
  EXPECT_EQ(box->Layouts, 4);
}

TEST_F(TableLayoutTest, FiftyOneNestedTablesCollectColumnsLinearly) {
  std::u16string html;
  for (int i = 0; i < 51; ++i) html += u"<table><tr><td>";
  html += u"x";
  for (int i = 0; i < 51; ++i) html += u"</td></tr></table>";
  Parse(html);
  ASSERT_EQ(Tables().size(), 51u);
  const long before = TableColumnCollections();
  Layout(800);
  const long first = TableColumnCollections() - before;
  EXPECT_GE(first, 51);
  EXPECT_LE(first, 3 * 51);
  Layout(800);  // a relayout collects again, once per table
  EXPECT_LE(TableColumnCollections() - before - first, 3 * 51);
  // The width of the innermost text reaches the outermost table.
  EXPECT_GT(Table(0).TableWidth, 51 * 4);
}

// --- Table blocks ---

TEST_F(TableLayoutTest, TableBlockWidthAttribute) {
  {
    THtmlTable& t = TwoColumns(u"width=\"50%\"");
    Layout(600);
    EXPECT_EQ(t.TableWidth, 300);
  }
  {
    SetUp();
    THtmlTable& t = TwoColumns(u"width=\"150%\"");
    EXPECT_TRUE(t.FOwnerTableBlock->AsPercent);
    EXPECT_EQ(t.FOwnerTableBlock->WidthAttr, 0);
    Layout(600);
    EXPECT_EQ(t.TableWidth, 310);  // sized by its content
  }
  {
    SetUp();
    THtmlTable& t = TwoColumns(u"width=\"10%\"");  // the content needs more than 60
    Layout(600);
    EXPECT_EQ(t.TableWidth, 90);
  }
}

TEST_F(TableLayoutTest, CentringByAttributeOrAutoMargins) {
  for (const char16_t* attrs : {u"align=center", u"ALIGN=CeNtEr", u"style=\"margin-left:auto;margin-right:auto\""}) {
    SetUp();
    THtmlTable& t = TwoColumns(attrs);
    Layout(600);
    EXPECT_EQ(t.FOwnerTableBlock->MargArray[MarginLeft], 145) << test::Utf8(attrs);
  }
}

TEST_F(TableLayoutTest, TableBesideALeftFloatStartsAtItsRightEdge) {
  Parse(u"<div style=\"float:left;width:100px;height:50px\"></div><table><tr><td></td></tr></table>");
  THtmlTable& t = Table();
  Box(t, 0, 0, 40, 40);
  Layout(600);
  EXPECT_EQ(t.FOwnerTableBlock->TableIndent, 100);
}

TEST_F(TableLayoutTest, OuterBorderOfTheTableBlock) {
  struct Case {
    const char16_t* attrs;
    ThtBorderStyle top, left;
    int width;
  };
  const Case cases[] = {
      {u"border=1", bssOutset, bssOutset, 1},
      {u"border=1 frame=hsides", bssSolid, bssNone, 1},
      {u"border=1 frame=void", bssOutset, bssOutset, 1},
      {u"border=0", bssNone, bssNone, 0},
      {u"", bssNone, bssNone, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    Parse(u"<table " + std::u16string(c.attrs) + u"><tr><td>a</table>");
    Layout(600);
    TTableBlock& b = *Table().FOwnerTableBlock;
    EXPECT_EQ(b.MargArray[BorderTopStyle], c.top) << test::Utf8(c.attrs);
    EXPECT_EQ(b.MargArray[BorderLeftStyle], c.left) << test::Utf8(c.attrs);
    if (c.top != bssNone) {
      EXPECT_EQ(b.MargArray[BorderTopWidth], c.width) << test::Utf8(c.attrs);
    }
  }
  SetUp();
  Parse(u"<table border=1><tr><td>a</table>");
  const TColor face = static_cast<TColor>(ColorToRGB(clBtnFace));
  EXPECT_EQ(Table().BorderColor, face);
  EXPECT_EQ(Table().FOwnerTableBlock->MargArrayO[BorderTopColor], TPropValue(int64_t{face}));
  // A BORDER of 500 is a 100 px frame.
  SetUp();
  Parse(u"<table border=500><tr><td>a</table>");
  Layout(600);
  EXPECT_EQ(Table().FOwnerTableBlock->MargArray[BorderTopWidth], 100);
}

TEST_F(TableLayoutTest, TextCellsLayOutAtTheirColumns) {
  Parse(u"<table><tr><td>ab cd</td><td>efgh</td></tr></table>");
  THtmlTable& t = Table();
  Layout(600);
  // Fake font: 10 px a character; a cell's maximum is its text on one line.
  EXPECT_EQ(t.MaxWidths, (std::vector<int>{50 + 4, 40 + 4}));
  EXPECT_EQ(t.MinWidths, (std::vector<int>{20 + 4, 40 + 4}));
  EXPECT_EQ(t.Heights, (std::vector<int>{20 + 2 + 2}));
  const TCellObj* second = CellAt(t, 0, 1);
  auto* s = dynamic_cast<TSection*>((*second->FCell)[0]);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->YDraw, t.YDraw + 2 + 1);
}

}  // namespace
}  // namespace tidewell::htmlview

namespace tidewell::htmlview {
namespace {

class TableTextTest : public test::TableTest {};

TEST_F(TableTextTest, SelectedTextHasALineEndAfterEachCellTheSelectionRunsBeyond) {
  Parse(u"<table><tr><td>ab<td>cd<tr><td>ef</table>");
  Layout(600);
  THtmlTable& t = Table();
  ThtDocument::TSelCollector c;
  doc->CB = &c;
  doc->SelB = t.StartCurs;
  doc->SelE = t.StartCurs + t.Len;
  t.CopySelectedText();
  doc->CB = nullptr;
  // Each cell's text without its closing space; the selection goes on past the first two.
  EXPECT_EQ(test::Utf8(c.Text), "ab\r\ncd\r\nef");
}

TEST_F(TableTextTest, PositionsAndSearchWalkTheCells) {
  Parse(u"<table><tr><td>ab<td>cd<tr><td>ef</table>");
  Layout(600);
  THtmlTable& t = Table();
  EXPECT_GT(t.Len, 0);
  const int found = t.FindString(t.StartCurs, u"ef", true);
  ASSERT_GE(found, 0);
  char16_t ch = 0;
  const TSectionBase* obj = nullptr;
  EXPECT_TRUE(t.GetChAtPos(found, ch, obj));
  EXPECT_EQ(ch, u'e');
  EXPECT_FALSE(t.GetChAtPos(t.StartCurs + t.Len, ch, obj));
  EXPECT_EQ(t.FindStringR(t.StartCurs + t.Len, u"ab", true), t.StartCurs);
  // Outside the table nothing is found.
  int xr = 0, yr = 0, ht = 0;
  bool inText = false;
  EXPECT_EQ(t.FindCursor(nullptr, t.DrawX + t.TableWidth + 5, t.YDraw + 1, xr, yr, ht, inText), -1);
  EXPECT_EQ(t.FindCursor(nullptr, t.DrawX + 1, t.ContentBot, xr, yr, ht, inText), -1);
}

// The document's inline borders: display positions made from the recorded source positions on the first
// question after a layout (or after the list was emptied), and not again until then; an element whose two
// positions meet is widened back by one character; questions outside the list answer 99999999.
TEST_F(TableTextTest, TheInlineBorderListConvertsItsPositionsOncePerLayout) {
  Parse(
      u"<p>ab <span style='border:1px solid red'>cd</span> ef</p><table><tr><td>x<span style='border:1px "
      u"solid'>yz</span></td></tr></table><p>gh<span style='border:1px solid'></span>ij</p>");
  Layout(600);
  const auto posOf = [&](char16_t wanted) {
    for (int p = 0; p < doc->Len; ++p) {
      char16_t ch = 0;
      const TSectionBase* obj = nullptr;
      if (doc->GetChAtPos(p, ch, obj) && ch == wanted) return p;
    }
    return -1;
  };
  TInlineList& list = *doc->InlineList;
  ASSERT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.NeedsConverting);
  EXPECT_EQ(list.GetStartB(0), posOf(u'c'));
  EXPECT_FALSE(list.NeedsConverting);
  EXPECT_EQ(list.GetEndB(0), posOf(u'c') + 2);
  EXPECT_EQ(list.GetStartB(1), posOf(u'y'));
  EXPECT_EQ(list.GetEndB(1), posOf(u'y') + 3);  // the span closes after the cell's text: past its closing space
  EXPECT_EQ(list.GetStartB(2), posOf(u'h'));
  EXPECT_EQ(list.GetEndB(2), posOf(u'i'));
  EXPECT_EQ(list.GetStartB(3), 99999999);
  EXPECT_EQ(list.GetEndB(-1), 99999999);
  // Converted once: a changed source position counts from the next layout on.
  list[0].StartBDoc = list[1].StartBDoc;
  list[1].EndBDoc = INT_MAX;  // never closed: to the end of the document
  EXPECT_EQ(list.GetStartB(0), posOf(u'c'));
  Layout(600);
  EXPECT_TRUE(list.NeedsConverting);
  EXPECT_EQ(list.GetStartB(0), posOf(u'y'));
  EXPECT_EQ(list.GetEndB(1), doc->Len);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.NeedsConverting);
}

}  // namespace
}  // namespace tidewell::htmlview
