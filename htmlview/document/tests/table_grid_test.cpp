// The grid a table is laid out on. Random tables (fixed seed) lay out as they did before the grid had a budget.

#include <gtest/gtest.h>

#include <cstdint>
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
  const char16_t* cellAttrs[] = {u"",           u"",           u"",      u"",
                                 u"",           u" width=30",  u" width=\"25%\"", u" width=\"3*\"",
                                 u" nowrap",    u" style=\"padding:4px\"", u" height=40", u" valign=bottom"};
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
  // The layout dump, each cell's width and height, and the column widths of each table, at a few widths.
  std::vector<std::string> Layouts(std::u16string_view page) {
    SetUp();
    Parse(page);
    std::vector<std::string> out;
    for (int width : {900, 250, 40}) {
      Layout(width);
      std::string s = DumpLayout(*doc);
      for (TTableBlock* tb : Tables()) {
        s += "widths";
        for (int w : tb->Table->Widths) s += " " + std::to_string(w);
        s += "\ncells";
        for (auto& row : tb->Table->Rows)
          for (auto& e : row->Items)
            if (auto* c = dynamic_cast<TCellObj*>(e.get())) s += " " + std::to_string(c->FWd) + "x" + std::to_string(c->FHt);
        s += "\n";
      }
      out.push_back(s);
    }
    return out;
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

}  // namespace
}  // namespace table_grid_test
}  // namespace tidewell::htmlview
