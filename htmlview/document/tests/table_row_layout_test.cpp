// Rows of a table laid out in place while they are measured (long tables are fetched from memory once per
// pass instead of twice): the result must be the layout the measuring pass followed by the placing pass gives,
// for every shape of table, and long plain tables must take the early road.

#include <gtest/gtest.h>

#include <string>

#include "htmlview/document/tests/table_test_support.h"

namespace tidewell::htmlview {
namespace {

std::u16string N(int v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// Rows of two cells whose texts differ in length, so that short cells sit in taller rows (vertical centring).
std::u16string Rows(int from, int count, std::u16string_view rowAttrs = u"") {
  std::u16string s;
  for (int i = from; i < from + count; ++i) {
    s += u"<tr" + std::u16string(rowAttrs) + u"><td>r" + N(i) + u"</td><td>";
    for (int w = 0; w <= i % 4; ++w) s += u"word" + N(w) + u" ";
    s += u"</td></tr>";
  }
  return s;
}

class TableRowLayoutTest : public test::TableTest {
 protected:
  void TearDown() override {
    SetTableEarlyRowLayout(true);
    TableTest::TearDown();
  }
  // The layout dump plus what it leaves out of each cell: the content's top, the vertical indent, the cell's
  // width and height and its measured content height.
  std::string CellStates() {
    std::string out;
    for (TTableBlock* tb : Tables())
      for (auto& row : tb->Table->Rows)
        for (auto& e : row->Items)
          if (auto* c = dynamic_cast<TCellObj*>(e.get()))
            out += std::to_string(c->FCell->DrawYY) + "/" + std::to_string(c->FYIndent) + "/" +
                   std::to_string(c->FWd) + "x" + std::to_string(c->FHt) + "/" + std::to_string(c->FVSize) + " ";
    return out;
  }
  // Lays the page out fresh at each width, with or without early rows; one account per width.
  std::vector<std::string> Layouts(std::u16string_view page, bool early) {
    SetUp();
    SetTableEarlyRowLayout(early);
    Parse(page);
    std::vector<std::string> out;
    for (int width : {600, 150, 600}) {
      Layout(width);
      out.push_back(DumpLayout(*doc) + CellStates());
    }
    return out;
  }
};

TEST_F(TableRowLayoutTest, EarlyRowsGiveTheTwoPassLayout) {
  struct Case {
    const char* name;
    std::u16string page;
  };
  const Case cases[] = {
      {"plain", u"<table>" + Rows(0, 30) + u"</table>"},
      {"vertical alignments and borders",
       u"<table border=1 cellpadding=3 cellspacing=0>" + Rows(0, 8, u" valign=top") + Rows(8, 8, u" valign=bottom") +
           Rows(16, 8, u" valign=baseline") + u"<tr><td style=\"vertical-align:bottom\">b</td><td>x x x x x x</td></tr>" +
           Rows(24, 6) + u"</table>"},
      {"row span after some rows",
       u"<table>" + Rows(0, 12) + u"<tr><td rowspan=3>span span span span span span</td><td>a</td></tr>" +
           u"<tr><td>b</td></tr><tr><td>c</td></tr>" + Rows(15, 10) + u"</table>"},
      {"row span in the first row",
       u"<table><tr><td rowspan=2>tall tall tall tall tall</td><td>a</td></tr><tr><td>b</td></tr>" + Rows(2, 10) +
           u"</table>"},
      {"table height below its content", u"<table height=60>" + Rows(0, 20) + u"</table>"},
      {"table height above its content", u"<table height=900>" + Rows(0, 5) + u"</table>"},
      {"row and cell heights",
       u"<table><tr height=50><td>a</td><td>b</td></tr><tr><td height=30>c</td><td height=\"50%\">d</td></tr>" +
           Rows(2, 10) + u"</table>"},
      {"nested tables",
       u"<table>" + Rows(0, 5) + u"<tr><td><table>" + Rows(100, 12) + u"</table></td><td>beside</td></tr>" +
           Rows(5, 5) + u"<tr><td>x</td><td><table border=1><tr><td>in</td><td>ner</td></tr></table></td></tr>" +
           Rows(10, 5) + u"</table>"},
      {"collapsed borders", u"<table style=\"border-collapse:collapse\" border=1>" + Rows(0, 15) + u"</table>"},
      {"in a list item", u"<ul><li><table>" + Rows(0, 10) + u"</table></li><li>after</li></ul>"},
      {"head and foot rows",
       u"<table><tfoot><tr><td>foot</td><td>f</td></tr></tfoot><thead><tr><td>head</td><td>h</td></tr></thead>"
       u"<tbody>" +
           Rows(0, 12) + u"</tbody></table>"},
      {"column spans, empty cells and short rows",
       u"<table border=1><tr><td colspan=2>wide wide wide</td></tr><tr><td></td><td>x</td></tr><tr><td>only</td></tr>" +
           Rows(3, 10) + u"</table>"},
      {"caption and centring", u"<table align=center><caption>A caption over the rows</caption>" + Rows(0, 10) +
                                   u"</table><p>after the table</p>"},
      {"text around the table", u"<p>before</p><table>" + Rows(0, 10) + u"</table><p>after</p>"},
  };
  for (const Case& c : cases) {
    const auto twoPass = Layouts(c.page, false);
    const auto early = Layouts(c.page, true);
    ASSERT_EQ(early.size(), twoPass.size());
    for (size_t i = 0; i < early.size(); ++i) EXPECT_EQ(early[i], twoPass[i]) << c.name << ", layout " << i;
  }
}

TEST_F(TableRowLayoutTest, LongPlainTableLaysEveryRowOutWhileMeasuring) {
  Parse(u"<table>" + Rows(0, 40) + u"</table>");
  const long before = TableRowsLaidOutEarly();
  Layout(600);
  EXPECT_EQ(TableRowsLaidOutEarly() - before, 40);
  Layout(300);  // a relayout measures and places again
  EXPECT_EQ(TableRowsLaidOutEarly() - before, 80);
}

TEST_F(TableRowLayoutTest, RowsAfterARowSpanWaitForThePlacingPass) {
  // A row span can still stretch the rows it covers, so rows from the spanning one on are placed afterwards.
  Parse(u"<table>" + Rows(0, 5) + u"<tr><td rowspan=2>a a a a a a a a</td><td>b</td></tr><tr><td>c</td></tr>" +
        Rows(7, 5) + u"</table>");
  const long before = TableRowsLaidOutEarly();
  Layout(100);
  EXPECT_EQ(TableRowsLaidOutEarly() - before, 5);
  const THtmlTable& t = Table();
  const auto* spanning = dynamic_cast<const TCellObj*>((*t.Rows[5])[0]);
  ASSERT_NE(spanning, nullptr);
  EXPECT_EQ(spanning->FHt, t.Rows[5]->RowHeight + t.Rows[6]->RowHeight);
}

TEST_F(TableRowLayoutTest, TallAndWideSpansAreMeasuredOnceEach) {
  // A cell spanning 500 rows and 50 rows with a cell spanning 200 columns: each span is measured once, not
  // once per span level over every row (500 x 500 and 200 x 50 row walks).
  std::u16string page = u"<table><tr><td rowspan=500>tall</td><td>0</td></tr>";
  for (int i = 1; i < 500; ++i) page += u"<tr><td>" + N(i) + u"</td></tr>";
  page += u"</table><table>";
  for (int i = 0; i < 50; ++i) page += u"<tr><td colspan=200>wide " + N(i) + u"</td></tr>";
  page += u"<tr><td>one</td><td>two</td></tr></table>";
  Parse(page);
  const long before = TableSpanVisits();
  Layout(600);
  EXPECT_EQ(TableSpanVisits() - before, 1 + 50);
  const THtmlTable& tall = Table(0);
  const auto* spanning = dynamic_cast<const TCellObj*>((*tall.Rows[0])[0]);
  ASSERT_NE(spanning, nullptr);
  EXPECT_EQ(spanning->FRowSpan, 500);
  int sum = 0;
  for (auto& row : tall.Rows) sum += row->RowHeight;
  EXPECT_EQ(spanning->FHt, sum);
  const THtmlTable& wide = Table(1);
  EXPECT_EQ(wide.NumCols, 200);
  const auto* w = dynamic_cast<const TCellObj*>((*wide.Rows[0])[0]);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->FWd, wide.TableWidth - wide.FCellSpacingHorz);
}

}  // namespace
}  // namespace tidewell::htmlview
