#pragma once

// A grid as a screen reader reads it: a table whose columns are named by their headings, one row for each row of
// what the grid holds (not only those on screen, so that the reader's table keys reach them all), one cell for
// each column of it. A grid that paints its cells itself, or hides rows of its own, says what it holds through the
// virtual functions below; this class makes the table, its heading and data cells, the cells that are check
// boxes, and tells a reader when the rows change and where the focus goes.
//
// A cell stands for a row's content and a column: it is made on first use and keeps its place in the reader's
// tree while its row moves (rows coming and going before it); it is dropped when its row is gone. The row that
// has the keyboard holds the focus in one of its cells, so a reader follows the selection as keys, finds and
// commands move it.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QRect>
#include <QString>

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class QWidget;

namespace tidewell {

// Where a row is found (Key) and what must still be found there for it to be the same row (Tag): a store
// position and the message at it, a list index and the device at it.
struct TAccessibleRowKey {
  int64_t Key = -1;
  int64_t Tag = 0;
  auto operator<=>(const TAccessibleRowKey&) const = default;
};

class TAccessibleTable : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit TAccessibleTable(QWidget* grid);
  ~TAccessibleTable() override;

  // ---- What the grid holds, in its own terms.
  virtual int Rows() const = 0;
  virtual int Columns() const = 0;
  // The key of a row now, and the row of a key now (-1 when it is gone).
  virtual TAccessibleRowKey RowKey(int row) const = 0;
  virtual int RowOfKey(const TAccessibleRowKey& key) const = 0;
  // A column keeps its key while columns before it are hidden or shown.
  virtual int ColumnKey(int column) const { return column; }
  virtual int ColumnOfKey(int key) const { return key >= 0 && key < Columns() ? key : -1; }
  virtual QString Heading(int column) const = 0;
  virtual QString HeadingDescription(int) const { return {}; }
  virtual QString CellText(int row, int column) const = 0;
  virtual QString CellDescription(int, int) const { return {}; }
  // A cell that is a check box: whether it is ticked; nothing for a cell of text.
  virtual std::optional<bool> CellChecked(int, int) const { return std::nullopt; }
  // Ticks or clears a check box cell, as a click on it or its row's command does.
  virtual void ToggleCell(int, int) {}
  // Where the grid draws a cell, in the grid's own coordinates (row -1: the heading); empty when it is not on
  // screen.
  virtual QRect CellRect(int row, int column) const = 0;
  // The cell under a point of the grid (row -1: the heading); false when there is none.
  virtual bool CellAt(const QPoint& at, int& row, int& column) const = 0;
  virtual bool IsRowSelected(int row) const = 0;
  virtual QList<int> SelectedRowList() const;
  // Selects the row alone, as a click on it does.
  virtual bool SelectOneRow(int row) = 0;
  // The row that has the keyboard (-1: none) and the column whose cell then has the focus.
  virtual int FocusRow() const = 0;
  virtual int FocusColumn() const { return 0; }

  // ---- For the grid.
  // The table of a grid while a reader listens (null otherwise).
  static TAccessibleTable* Of(QWidget* grid);
  // After the rows, the columns or the selection changed: a reader hears that the table changed and, while the
  // grid has the keyboard, which cell has the focus when that moved. Cells of rows that are gone are dropped.
  void TellReaders();
  // The cell the keys start from: the reader hears it has the focus (while the grid has it).
  void TellFocus();
  // The grid took the keyboard: once the reader has heard of the grid itself (which Qt tells after the grid's
  // focus-in), it hears of that cell.
  static void TellFocusAfterFocusIn(QWidget* grid);
  QAccessibleInterface* HeadingCell(int column) const;

  // Whether more than one row can be selected at once.
  virtual bool MultiSelect() const { return true; }

  // ---- QAccessibleInterface
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType t) override;

  // ---- QAccessibleTableInterface
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override;
  int selectedCellCount() const override;
  QList<QAccessibleInterface*> selectedCells() const override;
  QString columnDescription(int column) const override { return Heading(column); }
  QString rowDescription(int) const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return static_cast<int>(SelectedRowList().size()); }
  int columnCount() const override { return Columns(); }
  int rowCount() const override { return Rows(); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return SelectedRowList(); }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override { return row >= 0 && row < Rows() && IsRowSelected(row); }
  bool selectRow(int row) override { return row >= 0 && row < Rows() && SelectOneRow(row); }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  struct TCellKey {
    TAccessibleRowKey Row;  // Key -1: the heading
    int Column = -1;
    auto operator<=>(const TCellKey&) const = default;
  };
  QAccessibleInterface* CellOf(const TCellKey& key) const;
  void DropCells(bool keepOnlyShown);
  struct TTold {
    int Rows = -1;
    TAccessibleRowKey First, Last;
    std::vector<int> Columns;
    TCellKey Focus;
    bool operator==(const TTold&) const = default;
  };
  TTold Now() const;

  mutable std::map<TCellKey, QAccessible::Id> FCells;
  TTold FTold;
};

}  // namespace tidewell
