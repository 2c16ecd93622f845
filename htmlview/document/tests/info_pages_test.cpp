// The pages of the message-information window, as the message layer writes them (htmlview/tests/data, UTF-16LE
// without a byte-order mark): each builds into the shapes the window relies on and lays out at any width.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "htmlview/document/tests/table_test_support.h"
#include "testsupport/build_paths.h"

namespace tidewell::htmlview {
namespace {

std::vector<uint8_t> Fixture(const std::string& name) {
  std::ifstream in(tidewell::test::SourceDir() / "htmlview/tests/data" / name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const char* const kPages[] = {"info_129029.htm", "info_126996.htm", "info_127489.htm", "info_nmea0183.htm",
                              "info_device.htm"};

class InfoPagesTest : public test::TableTest {
 protected:
  void Load(const std::string& name) {
    bytes = Fixture(name);
    ASSERT_GT(bytes.size(), 1000u) << name;
    ASSERT_NE(bytes[0], 0xFF) << "no byte-order mark";
    buffer = TBuffer::CreateFromStream(bytes, u"page");
    THtmlParser parser(*buffer);
    parser.ParseHtml(*doc);
    title = parser.Title();
  }
  // The real cells of a table row.
  static std::vector<TCellObj*> RowCells(const THtmlTable& t, size_t row) {
    std::vector<TCellObj*> out;
    for (auto& e : t.Rows[row]->Items)
      if (auto* c = dynamic_cast<TCellObj*>(e.get())) out.push_back(c);
    return out;
  }
  // The index of the first row whose first cell reads `text`.
  static size_t RowOf(const THtmlTable& t, const std::string& text) {
    for (size_t r = 0; r < t.Rows.size(); ++r) {
      auto cells = RowCells(t, r);
      if (!cells.empty() && CellText(*cells[0]->FCell) == text) return r;
    }
    return t.Rows.size();
  }
  static const TSection* FirstText(const TCellBasic& cell) {
    for (TSectionBase* s : cell)
      if (auto* t = dynamic_cast<TSection*>(s)) return t;
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  std::u16string title;
};

TEST_F(InfoPagesTest, EveryPageBuildsAndLaysOutAtAnyWidth) {
  for (const char* name : kPages) {
    SCOPED_TRACE(name);
    SetUp();
    Load(name);
    EXPECT_EQ(title, u"Message info");
    auto tables = Tables();
    ASSERT_FALSE(tables.empty());
    const THtmlTable& outer = *tables[0]->Table;
    for (int width : {600, 250, 80, 600}) {
      EXPECT_GT(Layout(width), 0) << width;
      EXPECT_EQ(outer.NumCols, 2);
      for (TTableBlock* tb : tables) {
        const THtmlTable& t = *tb->Table;
        for (auto& row : t.Rows) EXPECT_EQ(row->Count(), t.NumCols);
        // Every cell's content lies inside its table.
        for (auto& row : t.Rows)
          for (auto& e : row->Items)
            if (auto* c = e->Cell(); c && c->Count() > 0) {
              EXPECT_GE(c->DrawYY, t.YDraw);
              EXPECT_LE(c->DrawYY, t.YDraw + t.SectionHeight);
            }
      }
    }
    // Select-all reaches every cell.
    doc->SelB = 0;
    doc->SelE = doc->Len;
    EXPECT_GT(doc->GetSelLength(), 200);
  }
}

TEST_F(InfoPagesTest, CaptionCellsAreBoldTopAlignedAndLeft) {
  Load("info_129029.htm");
  Layout(600);
  const THtmlTable& outer = Table(0);
  const size_t pgn = RowOf(outer, "PGN:");
  ASSERT_LT(pgn, outer.Rows.size());
  auto cells = RowCells(outer, pgn);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(CellText(*cells[1]->FCell), "129029 (0x1F805)");
  EXPECT_EQ(cells[0]->FVAlign, aTop);  // "text-top" from the td rule
  const TSection* caption = FirstText(*cells[0]->FCell);
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(caption->Fonts.GetFontObjAt(0)->TheFont->Style & fsBold);
  EXPECT_EQ(caption->Justify, Left);
  // The hex rows: an unclosed caption cell, then the hex cell in the fixed-pitch face.
  const size_t data = RowOf(outer, "Data");
  ASSERT_LT(data, outer.Rows.size());
  auto hex = RowCells(outer, data);
  ASSERT_EQ(hex.size(), 2u);
  EXPECT_EQ(CellText(*hex[1]->FCell), "07EE4D88B2FF1ACA 2FB5740DAA5908FD");
  std::u16string face = FirstText(*hex[1]->FCell)->Fonts.GetFontObjAt(0)->TheFont->Name;
  for (auto& ch : face) ch = static_cast<char16_t>(std::tolower(ch));
  EXPECT_EQ(face, u"courier new");
  EXPECT_EQ(CellText(*RowCells(outer, data + 1)[1]->FCell), "7FAA3C6DFD750320 BCBE000000000012");
}

TEST_F(InfoPagesTest, TheFieldsCellHoldsAFiveColumnFieldTable) {
  Load("info_129029.htm");
  Layout(600);
  auto tables = Tables();
  ASSERT_EQ(tables.size(), 2u);
  const THtmlTable& outer = *tables[0]->Table;
  const THtmlTable& fields = *tables[1]->Table;
  const size_t row = RowOf(outer, "Fields:");
  ASSERT_LT(row, outer.Rows.size());
  EXPECT_EQ(CellText(*RowCells(outer, row)[1]->FCell), "[table]");
  EXPECT_EQ(fields.NumCols, 5);
  // "1: SID = 7": the value cell spans the value and unit columns.
  auto sid = RowCells(fields, 0);
  ASSERT_EQ(sid.size(), 4u);
  EXPECT_EQ(CellText(*sid[1]->FCell), "SID");
  EXPECT_EQ(sid[3]->FColSpan, 2);
  EXPECT_EQ(CellText(*sid[3]->FCell), "7");
  // A value with its unit: two cells, the value right-aligned.
  const size_t altitude = RowOf(fields, "6:");
  auto alt = RowCells(fields, altitude);
  ASSERT_EQ(alt.size(), 5u);
  EXPECT_EQ(CellText(*alt[3]->FCell), "12.500000");
  EXPECT_EQ(FirstText(*alt[3]->FCell)->Justify, Right);
  EXPECT_EQ(CellText(*alt[4]->FCell), "m");
  // The reserved field: one cell over four columns.
  auto reserved = RowCells(fields, RowOf(fields, "10:"));
  ASSERT_EQ(reserved.size(), 2u);
  EXPECT_EQ(reserved[1]->FColSpan, 4);
  // The field table fits the value column.
  EXPECT_LE(fields.TableWidth, outer.Widths[1]);
}

TEST_F(InfoPagesTest, BitFlagsOpenARowInsideTheUnclosedFieldRow) {
  Load("info_127489.htm");
  Layout(600);
  auto tables = Tables();
  ASSERT_EQ(tables.size(), 4u);  // the page, the fields, the two status sub-tables
  const THtmlTable& fields = *tables[1]->Table;
  const size_t status = RowOf(fields, "11:");
  ASSERT_LT(status + 1, fields.Rows.size());
  auto flagRow = RowCells(fields, status + 1);
  ASSERT_EQ(flagRow.size(), 2u);
  EXPECT_EQ(CellText(*flagRow[0]->FCell), "");
  EXPECT_EQ(flagRow[1]->FColSpan, 4);
  EXPECT_EQ(CellText(*flagRow[1]->FCell), "[table]");
  const THtmlTable& flags = *tables[2]->Table;
  EXPECT_EQ(flags.NumCols, 2);
  EXPECT_EQ(Grid(flags).substr(0, 38), "\xe2\x9a\xab|check engine\n\xe2\x9a\xaa|over temperature\n");
  // After the sub-table the field table goes on.
  EXPECT_EQ(CellText(*RowCells(fields, RowOf(fields, "12:"))[1]->FCell), "status 2");
}

TEST_F(InfoPagesTest, DeviceTopicsSpanBothColumnsLargerAndItemsAreIndented) {
  Load("info_device.htm");
  Layout(600);
  const THtmlTable& outer = Table(0);
  const size_t topic = RowOf(outer, "Device information");
  ASSERT_LT(topic, outer.Rows.size());
  auto heading = RowCells(outer, topic);
  ASSERT_EQ(heading.size(), 1u);
  EXPECT_EQ(heading[0]->FColSpan, 2);
  const ThtFont& big = *FirstText(*heading[0]->FCell)->Fonts.GetFontObjAt(0)->TheFont;
  EXPECT_TRUE(big.Style & fsBold);
  auto item = RowCells(outer, RowOf(outer, "Manufacturer:"));
  ASSERT_EQ(item.size(), 2u);
  EXPECT_EQ(CellText(*item[1]->FCell), "Maretron");
  EXPECT_EQ(item[0]->FPad[0], 10);  // ".i": padding-left 10px
  EXPECT_EQ(item[0]->FPad[2], 1);   // the table's cell padding elsewhere
  // 120 % of the body's 80 %.
  const ThtFont& plain = *FirstText(*item[1]->FCell)->Fonts.GetFontObjAt(0)->TheFont;
  EXPECT_NEAR(static_cast<double>(big.Height) / plain.Height, 1.2, 0.07);
  EXPECT_NEAR(plain.Height, -0.8 * 20, 1);
}

}  // namespace
}  // namespace tidewell::htmlview
