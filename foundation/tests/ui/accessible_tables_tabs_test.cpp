// The page tabs and the grids as a screen reader hears them, inside the test process: Qt's accessible interface
// read as a bridge reads it, and what the widgets tell a reader caught by an update handler
// (test::AccessibilityListener), so that a change of what a reader is told fails here and not only over the
// accessibility bus.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/page_tabs.h"
#include "foundation/ui/string_grid.h"
#include "testsupport/qt/accessibility_events.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell {
namespace accessible_tables_tabs_test {

using test::HeardEvent;

// A window of three pages under a fixed name, shown and active.
class PageTabs : public test::QtTestCase {
 protected:
  PageTabs() {
    auto* layout = new QVBoxLayout(&window);
    pages = new TPageTabWidget(&window);
    pages->setAccessibleName("Options pages");
    for (const char* page : {"General", "Track", "Units"}) pages->addTab(new QLabel(page), page);
    layout->addWidget(pages);
  }
  void Show() {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(test::WaitUntil([&] { return window.isActiveWindow(); }));
  }
  QAccessibleInterface* List() const { return QAccessible::queryAccessibleInterface(pages->findChild<TPageTabBar*>()); }
  QAccessibleInterface* Tab(int index) const { return List()->child(index); }
  // The state changes told of a tab: whether it became selected or stopped being.
  static std::vector<std::pair<std::string, bool>> SelectionsTold(const test::AccessibilityListener& told) {
    std::vector<std::pair<std::string, bool>> out;
    for (const HeardEvent& e : told.Of(QAccessible::StateChanged))
      if (e.Role == QAccessible::PageTab && e.Changed.selected) out.emplace_back(e.Name, e.State.selected);
    return out;
  }

  QWidget window;
  TPageTabWidget* pages = nullptr;
};

TEST_F(PageTabs, AListOfTabsUnderItsFixedNameTheShownPageSelected) {
  Show();
  QAccessibleInterface* list = List();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->role(), QAccessible::PageTabList);
  ASSERT_EQ(list->childCount(), 3);
  for (int page : {0, 2, 1}) {
    SCOPED_TRACE(page);
    pages->setCurrentIndex(page);
    EXPECT_EQ(list->text(QAccessible::Name), "Options pages");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Tab(i)->role(), QAccessible::PageTab);
      EXPECT_EQ(Tab(i)->state().selected, i == page) << i;
      EXPECT_EQ(list->indexOfChild(Tab(i)), i);
    }
  }
  EXPECT_EQ(Tab(1)->text(QAccessible::Name), "Track");
}

// A page change tells the reader that the tab shown before is no longer selected and the new one is: a reader
// that keeps what it was told would otherwise hold two selected tabs. Also when the reader came after the pages
// were made, as one started after the program does.
TEST_F(PageTabs, APageChangeTellsBothTabsTheirSelection) {
  for (const bool readerFirst : {true, false}) {
    SCOPED_TRACE(readerFirst ? "the reader listens first" : "the reader comes later");
    std::unique_ptr<test::AccessibilityListener> told;
    if (readerFirst) told = std::make_unique<test::AccessibilityListener>();
    pages->setCurrentIndex(1);
    if (!told) told = std::make_unique<test::AccessibilityListener>();
    ASSERT_TRUE(told->Active());
    told->Clear();
    pages->setCurrentIndex(2);
    EXPECT_EQ(SelectionsTold(*told), (std::vector<std::pair<std::string, bool>>{{"Track", false}, {"Units", true}}));
    told->Clear();
    pages->setCurrentIndex(0);
    EXPECT_EQ(SelectionsTold(*told), (std::vector<std::pair<std::string, bool>>{{"Units", false}, {"General", true}}));
  }
}

// With the keyboard on the strip, the reader hears the focus go to the tab the keys move to, and only that tab
// says it has the focus; away from the strip no tab does.
TEST_F(PageTabs, TheKeysFocusTheShownTab) {
  test::AccessibilityListener told;
  Show();
  auto* bar = pages->findChild<TPageTabBar*>();
  bar->setFocus();
  ASSERT_TRUE(test::WaitUntil([&] { return bar->hasFocus(); }));
  QApplication::processEvents();
  told.Clear();
  pages->setCurrentIndex(1);
  QApplication::processEvents();
  const std::vector<HeardEvent> focus = told.Of(QAccessible::Focus);
  ASSERT_FALSE(focus.empty());
  EXPECT_EQ(focus.back().Name, "Track");
  EXPECT_EQ(focus.back().Role, QAccessible::PageTab);
  EXPECT_EQ(List()->focusChild(), Tab(1));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Tab(i)->state().focused, i == 1) << i;
  EXPECT_FALSE(List()->state().focused);
  bar->clearFocus();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Tab(i)->state().focused) << i;
  EXPECT_EQ(List()->focusChild(), nullptr);
}

// A grid of a heading row and three data rows, its second column one of check boxes.
class AccessibleGrid : public test::QtTestCase {
 protected:
  AccessibleGrid() {
    grid.SetColCount(3);
    grid.SetFixedRows(1);
    grid.SetRowCount(4);
    const char* heads[] = {"Device", "Enabled", "Source"};
    for (int c = 0; c < 3; ++c) grid.SetCell(c, 0, heads[c]);
    for (int r = 1; r <= 3; ++r) {
      grid.SetCell(0, r, QString("Device %1").arg(r));
      grid.SetCell(1, r, r == 2 ? "" : "x");
      grid.SetCell(2, r, QString::number(99 + r));
    }
    grid.SetCheckColumn(1, [this](int row) { grid.SetCell(1, row, grid.Cell(1, row).isEmpty() ? "x" : ""); });
    grid.RowDescription = [this](int row) { return "source " + grid.Cell(2, row); };
    grid.resize(400, 200);
  }
  void Show() {
    grid.show();
    QApplication::setActiveWindow(&grid);
    ASSERT_TRUE(test::WaitUntil([&] { return grid.isActiveWindow(); }));
    grid.setFocus();
    ASSERT_TRUE(test::WaitUntil([&] { return grid.hasFocus(); }));
    QApplication::processEvents();
  }
  QAccessibleInterface* Table() const { return QAccessible::queryAccessibleInterface(const_cast<TStringGrid*>(&grid)); }
  QAccessibleInterface* Cell(int row, int column) const { return Table()->tableInterface()->cellAt(row, column); }

  TStringGrid grid;
};

// The reader's table: the data rows under the headings, child by child in reading order; the check column's
// cells are check boxes named by their column, ticked as the grid shows them and toggled by their action.
TEST_F(AccessibleGrid, ReadsAsATableOfItsDataRows) {
  Show();
  QAccessibleInterface* table = Table();
  ASSERT_TRUE(table);
  QAccessibleTableInterface* t = table->tableInterface();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->rowCount(), 3);
  EXPECT_EQ(t->columnCount(), 3);
  ASSERT_EQ(table->childCount(), 4 * 3);
  const char* heads[] = {"Device", "Enabled", "Source"};
  for (int i = 0; i < table->childCount(); ++i) {
    SCOPED_TRACE(i);
    QAccessibleInterface* child = table->child(i);
    ASSERT_TRUE(child);
    EXPECT_EQ(table->indexOfChild(child), i);
    const int row = i / 3 - 1, column = i % 3;
    if (row < 0) {
      EXPECT_EQ(child->role(), QAccessible::ColumnHeader);
      EXPECT_EQ(child->text(QAccessible::Name), heads[column]);
      continue;
    }
    EXPECT_EQ(child, Cell(row, column));
    QAccessibleTableCellInterface* cell = child->tableCellInterface();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->rowIndex(), row);
    EXPECT_EQ(cell->columnIndex(), column);
    ASSERT_EQ(cell->columnHeaderCells().size(), 1);
    EXPECT_EQ(cell->columnHeaderCells()[0]->text(QAccessible::Name), heads[column]);
    if (column == 1) {
      EXPECT_EQ(child->role(), QAccessible::CheckBox);
      EXPECT_EQ(child->text(QAccessible::Name), "Enabled");
      EXPECT_TRUE(child->state().checkable);
      EXPECT_EQ(child->state().checked, row != 1);
    } else {
      EXPECT_EQ(child->role(), QAccessible::Cell);
      EXPECT_EQ(child->text(QAccessible::Name), grid.Cell(column, row + 1));
      EXPECT_FALSE(child->state().checkable);
    }
  }
  QAccessibleInterface* box = Cell(1, 1);
  ASSERT_TRUE(box->actionInterface());
  box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(grid.Cell(1, 2), "x");
  EXPECT_TRUE(box->state().checked);
}

// The selection moved by the keys or a command: the reader is told the selection changed and hears the focus go
// to the cell of the row that has it, the one cell that says so, described by what tells the row apart; rows
// added are told as a change of the table's model.
TEST_F(AccessibleGrid, TheReaderFollowsTheRowWithTheFocus) {
  test::AccessibilityListener told;
  Show();
  grid.setCurrentCell(1, 0);
  QApplication::processEvents();
  told.Clear();
  grid.setCurrentCell(3, 0);
  QApplication::processEvents();
  EXPECT_FALSE(told.Of(QAccessible::Selection).empty());
  const std::vector<HeardEvent> focus = told.Of(QAccessible::Focus);
  ASSERT_FALSE(focus.empty());
  EXPECT_EQ(focus.back().Part, Cell(2, 0));
  EXPECT_EQ(focus.back().Name, "Device 3");
  EXPECT_EQ(focus.back().Description, "source 102");
  EXPECT_TRUE(focus.back().State.focused);
  EXPECT_EQ(Table()->focusChild(), Cell(2, 0));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(Cell(r, c)->state().focused, r == 2 && c == 0) << r << "," << c;
      EXPECT_EQ(Cell(r, c)->state().selected, r == 2) << r << "," << c;
    }
  EXPECT_EQ(Table()->tableInterface()->selectedRows(), QList<int>{2});

  // A row added, then the selection moved to it.
  told.Clear();
  grid.SetRowCount(5);
  grid.SetCell(0, 4, "Device 4");
  grid.setCurrentCell(4, 0);
  QApplication::processEvents();
  bool reset = false;
  for (const HeardEvent& e : told.Of(QAccessible::TableModelChanged)) reset = reset || e.Part == Table();
  EXPECT_TRUE(reset) << "the reader is not told of the row added";
  EXPECT_EQ(Table()->childCount(), 5 * 3);
  ASSERT_FALSE(told.Of(QAccessible::Focus).empty());
  EXPECT_EQ(told.Of(QAccessible::Focus).back().Name, "Device 4");

  // Away from the grid, no cell says it has the focus.
  grid.clearFocus();
  EXPECT_EQ(Table()->focusChild(), nullptr);
  EXPECT_FALSE(Cell(3, 0)->state().focused);
}

}  // namespace accessible_tables_tabs_test
}  // namespace tidewell
