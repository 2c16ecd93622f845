// The grid a table is laid out on, and its forms past the document's budget of placeholders. Random tables
// (fixed seed) lay out as they did before the grid had a budget, and alike in every form of the grid: exactly
// in the unpadded form, and, where every column is split by some cell boundary, in the merged form (and in
// the clamped form where no cell spans rows). Rows under a wide row lay out alike in every form. The tables of a
// document share the budget (each takes the first form that fits in what is left, no cell lost), row spans too
// many for it are dropped, ordinary tables after hostile ones that took the budget lay out on their own
// allowance as they do alone, a new page in the same document starts the budget anew, and a copy of the
// document keeps the grids of its source.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "htmlview/document/tests/table_test_support.h"

namespace tidewell::htmlview {
namespace table_grid_test {
namespace {

uint32_t NextRandom(uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 16) & 0x7FFF;
}

std::u16string Number(int v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// A random table: attributes of the table, column specifications, cells spanning columns and rows, cell widths
// of every kind, and texts whose minimum and maximum widths differ.
std::u16string RandomTable(uint32_t& seed) {
  auto pick = [&](int n) { return static_cast<int>(NextRandom(seed) % static_cast<uint32_t>(n)); };
  const char16_t* tableAttrs[] = {u"",
                                  u" width=420",
                                  u" width=\"70%\"",
                                  u" cellspacing=0",
                                  u" border=1 cellpadding=3",
                                  u" cellspacing=6 cellpadding=0",
                                  u" style=\"border-collapse:collapse\"",
                                  u" width=90",
                                  u" style=\"height:300px\""};
  const char16_t* cols[] = {u"",
                            u"",
                            u"",
                            u"",
                            u"<col width=40><col>",
                            u"<col width=\"20%\"><col width=\"30%\">",
                            u"<col width=\"2*\"><col width=\"1*\">",
                            u"<colgroup span=2 width=50></colgroup>"};
  const char16_t* cellAttrs[] = {u"",
                                 u"",
                                 u"",
                                 u"",
                                 u"",
                                 u" width=30",
                                 u" width=\"25%\"",
                                 u" width=\"3*\"",
                                 u" nowrap",
                                 u" style=\"padding:4px\"",
                                 u" height=40",
                                 u" valign=bottom"};
  const char16_t* words[] = {u"a", u"bb", u"ccc dd", u"eeeeeee", u"ff gg hh ii", u"jjjjjjjjjjjj k", u""};
  std::u16string s = std::u16string(u"<table") + tableAttrs[pick(std::size(tableAttrs))] + u">";
  s += cols[pick(std::size(cols))];
  const int rows = 1 + pick(7);
  for (int r = 0; r < rows; ++r) {
    s += u"<tr>";
    const int cells = 1 + pick(5);
    for (int c = 0; c < cells; ++c) {
      s += u"<td";
      if (pick(10) >= 7) s += u" colspan=" + Number(2 + pick(4));
      if (pick(10) >= 8) s += u" rowspan=" + Number(2 + pick(3));
      s += cellAttrs[pick(std::size(cellAttrs))];
      s += u">";
      s += words[pick(std::size(words))];
    }
  }
  return s + u"</table>";
}

uint64_t Fnv1a(const std::string& text, uint64_t h = 14695981039346656037ull) {
  for (unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
  return h;
}

class TableGridTest : public test::TableTest {
 protected:
  void TearDown() override {
    SetTableGridFirstForm(tgFull);
    SetTableGridBudget(-1);
    SetTableGridAllowance(-1, -1);
    TableTest::TearDown();
  }
  // A budget of `placeholders` shared by the document's tables, none of their own.
  static void SharedBudgetOnly(int64_t placeholders) {
    SetTableGridBudget(placeholders);
    SetTableGridAllowance(0, 0);
  }
  // How a table laid out, wherever it lies on the page: its grid, column widths and size, and each real cell's
  // width and height, row by row.
  static std::string TableAccount(const THtmlTable& t) {
    std::string s = "grid " + std::to_string(t.Grid) + " columns " + std::to_string(t.NumCols) + " size " +
                    std::to_string(t.TableWidth) + "x" + std::to_string(t.SectionHeight) + "\nwidths";
    for (int w : t.Widths) s += " " + std::to_string(w);
    for (auto& row : t.Rows) {
      s += "\nrow " + std::to_string(row->RowHeight) + ":";
      for (auto& e : row->Items)
        if (auto* c = AsCellObj(e.get()))
          s += " " + std::to_string(c->FColSpan) + "/" + std::to_string(c->FRowSpan) + " " + std::to_string(c->FWd) +
               "x" + std::to_string(c->FHt);
    }
    return s;
  }
  // The accounts of the page's tables (nested ones after the table holding them), laid out at each width.
  std::vector<std::string> TableAccounts(const std::vector<int>& widths) {
    std::vector<std::string> out;
    for (int width : widths) {
      Layout(width);
      for (TTableBlock* tb : Tables()) out.push_back(std::to_string(width) + ": " + TableAccount(*tb->Table));
    }
    return out;
  }
  // The page laid out fresh at each width, the grid tried first in `form`: one account per width.
  std::vector<std::string> LayOut(std::u16string_view page, TTableGrid form, const std::vector<int>& widths,
                                  const std::function<std::string()>& account) {
    SetUp();
    SetTableGridFirstForm(form);
    Parse(page);
    std::vector<std::string> out;
    for (int width : widths) {
      Layout(width);
      out.push_back(account());
    }
    return out;
  }
  // The layout dump, each cell's width and height, and the column widths of each table.
  std::vector<std::string> Layouts(std::u16string_view page, TTableGrid form = tgFull) {
    return LayOut(page, form, {900, 250, 40}, [&] {
      std::string s = DumpLayout(*doc);
      for (TTableBlock* tb : Tables()) {
        s += "widths";
        for (int w : tb->Table->Widths) s += " " + std::to_string(w);
        s += "\ncells";
        for (auto& row : tb->Table->Rows)
          for (auto& e : row->Items)
            if (auto* c = dynamic_cast<TCellObj*>(e.get()))
              s += " " + std::to_string(c->FWd) + "x" + std::to_string(c->FHt);
        s += "\n";
      }
      return s;
    });
  }
  // Each real cell's box, row by row: x, y, width and height, spacing included (the dump names cells by their
  // grid column, which a merged grid renumbers).
  std::vector<std::string> BoxLayouts(std::u16string_view page, TTableGrid form, const std::vector<int>& widths) {
    return LayOut(page, form, widths, [&] {
      const THtmlTable& t = Table();
      std::string out = "table " + std::to_string(t.TableWidth) + "x" + std::to_string(t.SectionHeight) + ":";
      for (auto& row : t.Rows) {
        int x = t.DrawX;
        for (int i = 0; i < row->Count(); ++i) {
          if (auto* c = dynamic_cast<TCellObj*>((*row)[i]))
            out += " " + std::to_string(x) + "," + std::to_string(c->FCell->DrawYY) + "," + std::to_string(c->FWd) +
                   "," + std::to_string(c->FHt);
          x += t.Widths[static_cast<size_t>(i)];
        }
        out += ";";
      }
      return out;
    });
  }
  // Every boundary between two columns of the table is the left or right edge of some real cell.
  static bool EveryColumnSplit(const THtmlTable& t) {
    std::vector<bool> edge(static_cast<size_t>(t.NumCols) + 1, false);
    for (auto& row : t.Rows)
      for (int i = 0; i < row->Count(); ++i)
        if (const TCellObj* c = AsCellObj((*row)[i]); c && c->FColSpan > 0) {
          edge[static_cast<size_t>(i)] = true;
          edge[static_cast<size_t>(i + c->FColSpan)] = true;
        }
    for (int b = 1; b < t.NumCols; ++b)
      if (!edge[static_cast<size_t>(b)]) return false;
    return true;
  }
  static bool AnyRowSpan(const THtmlTable& t) {
    for (auto& row : t.Rows)
      for (auto& e : row->Items)
        if (AsCellObj(e.get()) && e->FRowSpan > 1) return true;
    return false;
  }
  static long Placeholders(const THtmlTable& t) {
    long n = 0;
    for (auto& row : t.Rows)
      for (auto& e : row->Items)
        if (!e->Cell()) ++n;
    return n;
  }
};

// The layouts of 1,000 random tables, as the grid of one entry per column gave them before it had a budget.
TEST_F(TableGridTest, RandomTablesLayOutAsBefore) {
  uint32_t seed = 2024;
  uint64_t h = Fnv1a("");
  for (int i = 0; i < 1000; ++i)
    for (const std::string& s : Layouts(RandomTable(seed))) h = Fnv1a(s, h);
  EXPECT_EQ(h, 930621298479077181u);
}

// Padding is neither measured nor drawn: every table lays out in the unpadded grid exactly as in the full one.
// A table whose every column is split by some cell boundary has nothing to merge: without row spans (whose
// cells the merged and clamped forms place side by side in their rows) it lays out in those forms as in the
// full grid too.
TEST_F(TableGridTest, RandomTablesLayOutAlikeInEveryForm) {
  uint32_t seed = 77;
  int ordinary = 0;
  for (int i = 0; i < 1200; ++i) {
    const std::u16string page = RandomTable(seed);
    const std::string what = test::Utf8(page);
    const std::vector<std::string> full = Layouts(page);
    const bool split = EveryColumnSplit(Table()), rowSpans = AnyRowSpan(Table());
    ASSERT_EQ(Table().Grid, tgFull) << what;
    EXPECT_EQ(Layouts(page, tgUnpadded), full) << what;
    EXPECT_EQ(Table().Grid, tgUnpadded) << what;
    if (!split || rowSpans) continue;
    ++ordinary;
    EXPECT_EQ(Layouts(page, tgMerged), full) << what;
    EXPECT_EQ(Table().Grid, tgMerged) << what;
    EXPECT_TRUE(Table().ColumnCounts.empty()) << what;
    EXPECT_EQ(Layouts(page, tgClamped), full) << what;
    EXPECT_EQ(Table().Grid, tgClamped) << what;
  }
  EXPECT_GT(ordinary, 120);
}

// Rows of one cell under cells spanning 50 columns each: the merged grid has one column for the first cell's
// other 49 columns and one for each other wide cell, and lays the table out as the same table written with
// those columns (the full grid shares a wide cell's width over its 50 columns, the first taking what the
// rounding leaves, and may make it wider than its content needs).
TEST_F(TableGridTest, RowsUnderAWideRowLayOutAsWrittenWithMergedColumns) {
  auto wideRow = [](int span) {
    const std::u16string s = Number(span);
    return u"<tr><td colspan=" + Number(span + 1) + u">ab cd ef<td colspan=" + s + u">x<td colspan=" + s +
           u">gh ij<td colspan=" + s + u">y";
  };
  std::u16string rows;
  for (int i = 0; i < 40; ++i) rows += i % 3 == 0 ? u"<tr><td>n m" : u"<tr><td>z";
  for (const char16_t* attrs : {u"", u" width=700", u" border=1 cellspacing=0"}) {
    auto page = [&](int span) {
      return u"<table" + std::u16string(attrs) + u">" + rows + wideRow(span) + rows + u"</table>";
    };
    const std::vector<int> widths{900, 120, 100, 60, 20};
    const std::vector<std::string> written = BoxLayouts(page(1), tgFull, widths);
    ASSERT_EQ(Table().NumCols, 5);
    const std::vector<std::string> full = BoxLayouts(page(49), tgFull, widths);
    EXPECT_EQ(Table().NumCols, 197);
    EXPECT_EQ(BoxLayouts(page(49), tgUnpadded, widths), full) << test::Utf8(attrs);
    EXPECT_EQ(BoxLayouts(page(49), tgMerged, widths), written) << test::Utf8(attrs);
    EXPECT_EQ(Table().NumCols, 5);
    EXPECT_EQ(Table().ColumnCounts, (std::vector<int>{1, 49, 49, 49, 49}));
    EXPECT_EQ(Placeholders(Table()), 1);
  }
}

// A merged column is measured as the columns it stands for: a cell over it spans those columns (a width it
// gives does not make the column's type), and columns that no cell measured alone share a spanning cell's
// width by how many columns of the page each stands for (the cell spanning four columns after "s" spreads over
// a merged column of one and one of three, the first taking what the rounding leaves, as over four columns).
TEST_F(TableGridTest, MergedColumnsAreMeasuredAsTheColumnsTheyStandFor) {
  const char16_t* pages[] = {
      u"<table><tr><td>s<td colspan=4>cccccccccc<tr><td colspan=2>d<td colspan=4>eeeeeeeeeeeeeeeeee eeee</table>",
      u"<table cellspacing=0><tr><td>s<td colspan=7>cccccccccc cc<tr><td colspan=2>d<td colspan=8>e e e e</table>",
      u"<table><tr><td colspan=3 width=100>a<td>b b b</table>",
      u"<table width=400><tr><td colspan=3 width=\"30%\">a<td>b b b<tr><td>c<td colspan=3>d</table>",
  };
  for (const char16_t* page : pages) {
    const std::vector<int> widths{900, 150, 120, 20};
    const std::vector<std::string> full = BoxLayouts(page, tgFull, widths);
    EXPECT_EQ(BoxLayouts(page, tgMerged, widths), full) << test::Utf8(page);
    EXPECT_FALSE(Table().ColumnCounts.empty()) << test::Utf8(page);
  }
}

// Five tables whose full grids need 1,000 to 2,000 placeholders each, in a document that may make 200: each
// takes the first form that fits in what the tables before it left, and every cell stays in its row.
TEST_F(TableGridTest, TheTablesOfADocumentShareTheBudget) {
  auto repeat = [](const std::u16string& s, int n) {
    std::u16string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::u16string wide = u"<table><tr>" + repeat(u"<td colspan=20>w", 3) + repeat(u"<tr><td>n", 30) + u"</table>";
  const std::u16string split = u"<table><tr>" + repeat(u"<td>h", 10) + repeat(u"<tr><td colspan=10>s", 5) + u"</table>";
  const std::u16string page = wide + wide + wide + wide + split;
  Parse(page);
  Layout(600);
  std::vector<std::string> fullGrids;
  for (TTableBlock* tb : Tables()) fullGrids.push_back(Grid(*tb->Table));
  SetUp();
  SharedBudgetOnly(200);
  Parse(page);
  Layout(600);
  struct Expected {
    TTableGrid grid;
    int numCols;
    long placeholders;
  };
  const Expected expected[] = {
      {tgUnpadded, 60, 57}, {tgUnpadded, 60, 57}, {tgUnpadded, 60, 57},  // 29 left
      {tgMerged, 4, 1},                                                  // columns 1 to 19 are one
      {tgClamped, 10, 25},                                               // 5 cells each spanning 6 columns at most
  };
  const std::vector<TTableBlock*> tables = Tables();
  ASSERT_EQ(tables.size(), std::size(expected));
  long made = 0;
  for (size_t i = 0; i < tables.size(); ++i) {
    const THtmlTable& t = *tables[i]->Table;
    EXPECT_EQ(t.Grid, expected[i].grid) << i;
    EXPECT_EQ(t.NumCols, expected[i].numCols) << i;
    EXPECT_EQ(Placeholders(t), expected[i].placeholders) << i;
    EXPECT_EQ(Grid(t), fullGrids[i]) << i;
    made += Placeholders(t);
  }
  EXPECT_EQ(doc->TableGridPlaceholders, made);
  EXPECT_EQ(tables[3]->Table->ColumnCounts, (std::vector<int>{1, 19, 20, 20}));
  EXPECT_EQ(dynamic_cast<TCellObj*>((*tables[4]->Table->Rows[1])[0])->FColSpan, 6);
}

// Row spans whose placeholders pass the budget while the rows below are built: merged columns keep them when
// that is enough, otherwise they go.
TEST_F(TableGridTest, RowSpansPastTheBudget) {
  std::u16string merges = u"<table><tr>";
  for (int i = 0; i < 3; ++i) merges += u"<td colspan=10 rowspan=10>tall cell " + Number(i);
  for (int i = 0; i < 9; ++i) merges += u"<tr>" + std::u16string(i % 2 ? u"" : u"<td>r");
  merges += u"</table>";
  std::u16string splits = u"<table><tr>";
  for (int i = 0; i < 20; ++i) splits += u"<td rowspan=10>c" + Number(i);
  for (int i = 0; i < 9; ++i) splits += u"<tr><td>r" + Number(i);
  splits += u"</table>";
  for (const std::u16string& page : {merges, splits}) {
    Parse(page);
    Layout(600);
    const std::string full = Grid(Table());
    const long fullPlaceholders = Placeholders(Table());
    EXPECT_GT(fullPlaceholders, 150);
    SetUp();
    SharedBudgetOnly(100);
    Parse(page);
    Layout(600);
    const THtmlTable& t = Table();
    EXPECT_EQ(t.Grid, page == merges ? tgMerged : tgClamped);
    EXPECT_EQ(AnyRowSpan(t), page == merges);
    EXPECT_LE(Placeholders(t), 100);
    EXPECT_EQ(doc->TableGridPlaceholders, Placeholders(t));
    EXPECT_EQ(Grid(t), full);
    SetUp();
    SetTableGridBudget(-1);
    SetTableGridAllowance(-1, -1);
  }
  // The merged grid places the tall cells where the full one does.
  const std::vector<std::string> full = BoxLayouts(merges, tgFull, {600, 90});
  EXPECT_EQ(BoxLayouts(merges, tgMerged, {600, 90}), full);
}

// Two hostile tables take all but 25 of the budget the document's tables share: 1,049 cells spanning 1,000
// columns each (1,047,951 placeholders), and rows spanning 1,000 split columns (cut to what fits). The
// ordinary tables after them make their grids of their own allowance and lay out each exactly as the page
// lays them out when the budget holds every grid (700 tables of three cells, one spanning two columns: past
// the 625th they were cut to one column once; tables as the information pages write them; random tables of
// every kind), and those whose layout does not depend on the page's width exactly as each does alone (a
// table that wide widens the page, and a table of a percentage width after it with it).
std::u16string HostileTable() {
  std::u16string s = u"<table><tr>";
  for (int i = 0; i < 1049; ++i) s += u"<td colspan=1000>x</td>";
  return s + u"</tr></table>";
}

TEST_F(TableGridTest, OrdinaryTablesAfterHostileOnesLayOutAsAlone) {
  std::vector<std::u16string> ordinary(700, u"<table><tr><td colspan=2>head<tr><td>a<td>b</table>");
  ordinary.push_back(
      u"<table><tr><td class=b>Name<td>&nbsp;=&nbsp;<td>Heading<tr><td colspan=3>Device information"
      u"<tr><td class=b>Fields<td colspan=2><table><tr><td>bit0<td>on<tr><td colspan=2>reserved</table></table>");
  ordinary.push_back(
      u"<table border=1><tr><td rowspan=3>tall<td colspan=3>wide<tr><td>a<td>b<td>c<tr><td colspan=2>d<td>e"
      u"<tr><td colspan=4>all</table>");
  const size_t fixedWidth = ordinary.size();
  uint32_t seed = 4711;
  for (int i = 0; i < 150; ++i) ordinary.push_back(RandomTable(seed));
  std::u16string page = HostileTable() + u"<table><tr>";
  for (int i = 0; i < 1000; ++i) page += u"<td>h";
  for (int i = 0; i < 40; ++i) page += u"<tr><td colspan=1000>s";
  page += u"</table>";
  for (const std::u16string& table : ordinary) page += u"<p>between</p>" + table;
  const std::vector<int> widths{600, 150};
  // Alone at the first width, where each has room for its widest (nested tables after the table holding
  // them, as in the page).
  std::vector<std::string> alone;
  for (size_t k = 0; k < fixedWidth; ++k) {
    if (k > 0 && ordinary[k] == ordinary[k - 1]) {
      alone.push_back(alone.back());  // one table, one account
      continue;
    }
    SetUp();
    Parse(ordinary[k]);
    const std::vector<std::string> accounts = TableAccounts({widths[0]});
    alone.insert(alone.end(), accounts.begin(), accounts.end());
  }
  // The page as laid out when every grid fits, and with the budget.
  SetUp();
  SetTableGridBudget(int64_t{1} << 40);
  Parse(page);
  std::vector<std::vector<std::string>> unbounded;
  for (int width : widths) unbounded.push_back(TableAccounts({width}));
  SetUp();
  SetTableGridBudget(-1);
  Parse(page);
  for (size_t w = 0; w < widths.size(); ++w) {
    const std::vector<std::string> after = TableAccounts({widths[w]});
    EXPECT_EQ(Table(0).Grid, tgFull);
    EXPECT_EQ(Table(0).NumCols, 1049000);
    EXPECT_EQ(Table(1).Grid, tgClamped);
    EXPECT_LE(doc->TableGridPlaceholders, kMaxDocumentGridPlaceholders);
    EXPECT_LT(kMaxDocumentGridPlaceholders - doc->TableGridPlaceholders, 700);
    ASSERT_EQ(after.size(), unbounded[w].size());
    int differ = 0;
    for (size_t i = 2; i < after.size(); ++i)
      if (after[i] != unbounded[w][i] && ++differ <= 3) {
        ADD_FAILURE() << "table " << i << " with the budget:\n"
                      << after[i] << "\nwith room for every grid:\n"
                      << unbounded[w][i];
      }
    EXPECT_EQ(differ, 0) << "of " << after.size() - 2 << " tables at width " << widths[w];
    if (w == 0) {
      const auto first = after.begin() + 2;
      EXPECT_EQ(std::vector<std::string>(first, first + static_cast<long>(alone.size())), alone);
    }
  }
}

// A new page in the same document (the viewer clears it and loads the next) starts with the whole budget: a
// table that needs a good part of it lays out as in a fresh document after a page whose table took it all.
TEST_F(TableGridTest, ASecondPageInTheSameDocumentLaysOutAsInAFreshOne) {
  std::u16string second = u"<table><tr>";
  for (int i = 0; i < 300; ++i) second += u"<td colspan=1000>x</td>";
  second += u"<tr><td colspan=300000>under</table>";
  for (int i = 0; i < 20; ++i) second += u"<table><tr><td colspan=2>head<tr><td>a<td>b</table>";
  Parse(second);
  const std::vector<std::string> fresh = TableAccounts({600});
  ASSERT_EQ(Table(0).Grid, tgFull);
  const std::string freshDump = DumpLayout(*doc);
  SetUp();
  Parse(HostileTable());
  Layout(600);
  ASSERT_LT(kMaxDocumentGridPlaceholders - doc->TableGridPlaceholders, 10000);
  // As the viewer loads a page: the document cleared, its defaults set again.
  doc->Clear();
  doc->SetFonts(u"Arial", u"Courier New", 15, 0, 0xFF0000, 0x800080, 0xFF, 0xFFFFFF, false, true, 1252, 1, 0, 0);
  EXPECT_EQ(doc->TableGridPlaceholders, 0);
  Parse(second);
  EXPECT_EQ(TableAccounts({600}), fresh);
  EXPECT_EQ(DumpLayout(*doc), freshDump);
}

// A copy of the document (printing, drawing into another canvas) keeps the grids its source made, and lays out
// as its source.
TEST_F(TableGridTest, ACopyKeepsTheGridsOfItsSource) {
  std::u16string page = u"<table><tr>";
  for (int i = 0; i < 4; ++i) page += u"<td colspan=30>wide " + Number(i);
  for (int i = 0; i < 20; ++i) page += u"<tr><td>n" + Number(i);
  page += u"</table><table><tr><td>a<td>b<td>c<tr><td colspan=3>d<tr><td colspan=3>e</table>";
  SharedBudgetOnly(100);
  Parse(page);
  const int height = Layout(500);
  const std::string source = DumpLayout(*doc);
  ASSERT_EQ(Table(0).Grid, tgMerged);
  ASSERT_EQ(Table(1).Grid, tgFull);
  SetTableGridBudget(0);  // a copy makes no grid of its own
  std::unique_ptr<ThtDocument> copy = doc->CreateCopy();
  int sw = 0, curs = 0;
  EXPECT_EQ(copy->DoLogic(nullptr, 0, 500, 0, 0, sw, curs), height);
  EXPECT_EQ(DumpLayout(*copy), source);
  std::vector<TTableBlock*> tables;
  Collect(*copy, tables);
  ASSERT_EQ(tables.size(), 2u);
  for (size_t i = 0; i < tables.size(); ++i) {
    const THtmlTable& t = *tables[i]->Table;
    EXPECT_EQ(t.Grid, Table(i).Grid);
    EXPECT_EQ(t.ColumnCounts, Table(i).ColumnCounts);
    EXPECT_EQ(t.Widths, Table(i).Widths);
    EXPECT_EQ(Placeholders(t), Placeholders(Table(i)));
  }
  EXPECT_EQ(copy->TableGridPlaceholders, 0);
}

}  // namespace
}  // namespace table_grid_test
}  // namespace tidewell::htmlview
