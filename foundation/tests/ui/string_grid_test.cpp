/*
 * Runs the row helpers and the grid's own row calls on a three-column grid whose row 0 is a fixed
 * heading. Each test starts with Fill, which ties a shared string to every data row and keeps just
 * a weak pointer to it in the fixture. An expired weak pointer therefore shows that the grid let
 * the object go. Names joins column 0 into one line, so content and order are compared in a single
 * check.
 */
#include "foundation/ui/string_grid.h"

#include "testsupport/qt/qt_app.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tidewell {
namespace {

// A grid with a heading row and the named data rows, each owning a text object.
class Grid : public ::testing::Test {
 protected:
  // Qt needs its application object before a widget is built, and the grid is a fixture member, so
  // this has to happen at suite level, ahead of the first fixture.
  static void SetUpTestSuite() { test::QtTestApp(); }

  void Fill(std::initializer_list<const char*> names) {
    grid.SetColCount(3);
    grid.SetFixedRows(1);
    grid.SetRowCount(1 + static_cast<int>(names.size()));
    grid.SetCell(0, 0, "Name");
    int r = 1;
    for (const char* n : names) {
      grid.SetCell(0, r, n);
      grid.SetCell(2, r, QString(n) + " info");
      auto object = std::make_shared<std::string>(n);
      objects.push_back(object);
      // Once the local pointer dies at the end of the pass, the grid holds the last share.
      // objects[i] belongs to row i + 1 as filled, and later deletions do not renumber it.
      grid.SetObject(r++, object);
    }
  }
  QString Names() const {
    QStringList list;
    for (int r = 0; r < grid.RowCount(); ++r) list << grid.Cell(0, r);
    return list.join(",");
  }

  TStringGrid grid;
  std::vector<std::weak_ptr<std::string>> objects;
};

TEST_F(Grid, DeletingARowMovesTheRestUpWithTheirObjects) {
  Fill({"a", "b", "c", "d"});
  StringGridSelectRow(&grid, 2);
  StringGridDeleteRow(&grid, 2);
  EXPECT_EQ(Names(), "Name,a,c,d");
  EXPECT_EQ(grid.Cell(2, 2), "c info");
  EXPECT_TRUE(objects[1].expired());  // b's object is released
  EXPECT_EQ(*grid.ObjectAs<std::string>(2), "c");
  EXPECT_EQ(*grid.ObjectAs<std::string>(3), "d");
  EXPECT_EQ(StringGridSelectedRow(&grid), -1);  // the selected row went

  StringGridSelectRow(&grid, 1);
  // Rows are now a, c, d at 1 to 3. The selection at 1 lies above the deleted row and must stay
  // where it is.
  StringGridDeleteRow(&grid, 3);  // the last row, another one selected
  EXPECT_EQ(Names(), "Name,a,c");
  EXPECT_TRUE(objects[3].expired());
  EXPECT_EQ(StringGridSelectedRow(&grid), 1);

  StringGridDeleteRow(&grid, 0);  // a heading: ignored
  StringGridDeleteRow(&grid, 7);
  EXPECT_EQ(Names(), "Name,a,c");
}

TEST_F(Grid, TheOnlyDataRowIsEmptiedNotRemoved) {
  Fill({"only"});
  StringGridDeleteRow(&grid, 1);
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.Cell(0, 1), "");
  EXPECT_EQ(grid.Cell(2, 1), "");
  EXPECT_TRUE(objects[0].expired());
}

TEST_F(Grid, AddingReusesABlankLastRow) {
  Fill({"a", "  "});
  // Fill put text into column 2 of this row. Overwriting it with a space leaves only blanks in the
  // row, and such a row is handed out again as row 2.
  grid.SetCell(2, 2, " ");
  EXPECT_EQ(StringGridAddRow(&grid, false), 2);
  EXPECT_EQ(grid.RowCount(), 3);
  grid.SetCell(0, 2, "b");
  // Row 2 now holds "b", so a new row 3 is appended, and the true argument selects it.
  int row = StringGridAddRow(&grid, true);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(StringGridSelectedRow(&grid), 3);
  EXPECT_EQ(grid.Object(3), nullptr);
}

TEST_F(Grid, SelectingRows) {
  Fill({"a", "b"});
  StringGridSelectRow(&grid, 2);
  EXPECT_EQ(StringGridSelectedRow(&grid), 2);
  EXPECT_EQ(grid.Selection().Left, 0);
  EXPECT_EQ(grid.Selection().Right, 2);
  StringGridSelectRow(&grid, 0);  // a heading
  EXPECT_EQ(StringGridSelectedRow(&grid), -1);
  EXPECT_EQ(grid.Selection(), TGridRect{});
  StringGridSelectRow(&grid, 1);
  StringGridClearSelection(&grid);
  EXPECT_EQ(grid.Selection(), (TGridRect{-1, -1, -1, -1}));
  // Headings are neither selectable nor editable.
  EXPECT_FALSE(grid.item(0, 0)->flags() & Qt::ItemIsSelectable);
  EXPECT_FALSE(grid.item(0, 1)->flags() & Qt::ItemIsEditable);
}

TEST_F(Grid, ClearingLeavesOneEmptyDataRow) {
  Fill({"a", "b", "c"});
  StringGridSelectRow(&grid, 2);
  StringGridClear(&grid);
  EXPECT_EQ(grid.RowCount(), 2);
  // The trailing comma is the one remaining data row, whose name is empty.
  EXPECT_EQ(Names(), "Name,");
  for (auto& o : objects) EXPECT_TRUE(o.expired());
  EXPECT_EQ(StringGridSelectedRow(&grid), -1);
}

TEST_F(Grid, ObjectsFollowRowsInsertedAndRemovedDirectly) {
  Fill({"a", "b"});
  // The insertion pushes a to row 2 and b to row 3; removing row 2 then brings b back up to 2.
  grid.insertRow(1);
  EXPECT_EQ(grid.Object(1), nullptr);
  EXPECT_EQ(*grid.ObjectAs<std::string>(2), "a");
  grid.removeRow(2);
  EXPECT_TRUE(objects[0].expired());
  EXPECT_EQ(*grid.ObjectAs<std::string>(2), "b");
}

}  // namespace
}  // namespace tidewell
