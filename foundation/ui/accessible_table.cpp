/*
 * Presents a grid to screen readers as a table of cell objects made on demand. A cell stores only
 * the keys of its row and column and asks the table for their present positions at each call, so
 * it follows its row when others come or go. CellOf keeps the cells in FCells under those keys,
 * with the heading as row -1. After a change the grid calls TellReaders, which compares a summary
 * of the rows, columns and focus with the last one told, drops cells that no longer have a place
 * and only then sends the events.
 */
#include "foundation/ui/accessible_table.h"

#include <QAccessibleActionInterface>
#include <QMetaObject>
#include <QWidget>

#include "foundation/ui/accessible_leaf.h"

namespace tidewell {

namespace {

// Cells a table keeps beyond those on screen and the focused row's: a reader that walked a long table made one
// for each of its cells; past this many, those it no longer sees go with the next change of the rows.
constexpr size_t kKeptCells = 4096;

// One cell: a column heading, a cell of text or a check box.
class TAccessibleTableCell : public TAccessibleLeaf<QWidget>,
                             public QAccessibleTableCellInterface,
                             public QAccessibleActionInterface {
 public:
  // The column is a key from ColumnKey, not an index; Place turns both keys back into positions.
  TAccessibleTableCell(QWidget* grid, TAccessibleRowKey row, int column)
      : TAccessibleLeaf(grid), FRow(row), FColumn(column) {}

  bool Heading() const { return FRow.Key < 0; }
  TAccessibleTable* Table() const {
    // Looked up afresh at each call rather than stored, so a cell that outlives its grid gets null
    // here instead of a dangling pointer.
    return FOwner ? dynamic_cast<TAccessibleTable*>(QAccessible::queryAccessibleInterface(FOwner.data())) : nullptr;
  }
  // The cell's row and column now (-1 when gone; the heading's row is -1).
  bool Place(int& row, int& column) const {
    // Without a table the outputs stay as the caller set them, so a caller that reads them after a
    // failure must give them sensible starting values.
    TAccessibleTable* table = Table();
    if (!table) return false;
    column = table->ColumnOfKey(FColumn);
    row = Heading() ? -1 : table->RowOfKey(FRow);
    return column >= 0 && (Heading() || row >= 0);
  }

  bool isValid() const override {
    int row = 0, column = 0;
    return Place(row, column);
  }
  QString text(QAccessible::Text t) const override {
    int row = 0, column = 0;
    if (!Place(row, column)) return {};
    TAccessibleTable* table = Table();
    if (Heading()) {
      if (t == QAccessible::Name) return table->Heading(column);
      if (t == QAccessible::Description) return table->HeadingDescription(column);
      return {};
    }
    // A check box is named by its column; its state says whether it is ticked.
    const bool check = table->CellChecked(row, column).has_value();
    // A text cell gives its text both as name and as value; a check box has no value here, since
    // its tick is reported by state().
    if (t == QAccessible::Name) return check ? table->Heading(column) : table->CellText(row, column);
    if (t == QAccessible::Value && !check) return table->CellText(row, column);
    if (t == QAccessible::Description) return table->CellDescription(row, column);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    int row = 0, column = 0;
    if (!Place(row, column)) return {};
    // CellRect answers in the grid's coordinates, while a reader expects screen coordinates. An
    // empty rectangle is returned as it is, without being moved to the grid's corner.
    const QRect r = Table()->CellRect(row, column);
    return r.isEmpty() ? QRect() : QRect(FOwner->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override {
    int row = 0, column = 0;
    // Answered before Place, so a heading keeps its role even after its column is gone.
    if (Heading()) return QAccessible::ColumnHeader;
    return Place(row, column) && Table()->CellChecked(row, column) ? QAccessible::CheckBox : QAccessible::Cell;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    int row = 0, column = 0;
    if (!Place(row, column)) {
      s.invalid = true;
      return s;
    }
    TAccessibleTable* table = Table();
    const QRect shown = table->CellRect(row, column);
    // A row that is scrolled away still has a valid cell; it is only marked as not visible, so a
    // reader can go on walking through it.
    if (!FOwner->isVisible() || shown.isEmpty() || !shown.intersects(FOwner->rect())) s.invisible = s.offscreen = true;
    if (Heading()) return s;
    s.selectable = s.focusable = true;
    s.selected = table->IsRowSelected(row);
    // The grid holds the real keyboard focus, so a cell counts as focused only when the grid has
    // it and both coordinates match.
    s.focused = FOwner->hasFocus() && table->FocusRow() == row && table->FocusColumn() == column;
    if (const std::optional<bool> checked = table->CellChecked(row, column)) {
      s.checkable = true;
      s.checked = *checked;
    }
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    // The casts matter: with several base classes each interface lies at its own address, and the
    // caller takes the void pointer as exactly the type it asked for.
    if (t == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // QAccessibleTableCellInterface
  bool isSelected() const override {
    int row = 0, column = 0;
    return !Heading() && Place(row, column) && Table()->IsRowSelected(row);
  }
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    int row = 0, column = 0;
    if (Heading() || !Place(row, column)) return {};
    return {Table()->HeadingCell(column)};
  }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override {
    // The column starts at -1 for the case that the table is gone. Place's result can be ignored
    // because it also writes -1 for a column that is gone, and a column that still exists is
    // reported even if the row is not.
    int row = 0, column = -1;
    Place(row, column);
    return column;
  }
  int rowIndex() const override {
    int row = -1, column = 0;
    return Place(row, column) ? row : -1;
  }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

  // QAccessibleActionInterface: a check box toggles.
  QStringList actionNames() const override {
    int row = 0, column = 0;
    if (Heading() || !Place(row, column) || !Table()->CellChecked(row, column)) return {};
    return {toggleAction()};
  }
  void doAction(const QString& action) override {
    int row = 0, column = 0;
    // The conditions are tested again because the row may have gone or changed since the reader
    // fetched the action names.
    if (action == toggleAction() && !Heading() && Place(row, column) && Table()->CellChecked(row, column))
      Table()->ToggleCell(row, column);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  TAccessibleRowKey FRow;
  int FColumn;
};

}  // namespace

TAccessibleTable::TAccessibleTable(QWidget* grid) : QAccessibleWidget(grid, QAccessible::Table) {}

TAccessibleTable::~TAccessibleTable() {
  // Registered cells belong to Qt's accessibility cache, not to this map, so they have to be
  // deleted through their ids.
  for (const auto& [key, id] : FCells) QAccessible::deleteAccessibleInterface(id);
}

TAccessibleTable* TAccessibleTable::Of(QWidget* grid) {
  return grid ? dynamic_cast<TAccessibleTable*>(QAccessible::queryAccessibleInterface(grid)) : nullptr;
}

QList<int> TAccessibleTable::SelectedRowList() const {
  QList<int> rows;
  // Asks every row in turn, so the cost grows with the length of the table; the selected row count
  // and the selected cells both come through here unless the grid overrides it.
  for (int row = 0, n = Rows(); row < n; ++row)
    if (IsRowSelected(row)) rows << row;
  return rows;
}

QAccessibleInterface* TAccessibleTable::CellOf(const TCellKey& key) const {
  // An id can outlive its interface if Qt has deleted that already; the lookup then gives null and
  // a new cell takes over the entry.
  if (auto it = FCells.find(key); it != FCells.end())
    if (QAccessibleInterface* cell = QAccessible::accessibleInterface(it->second)) return cell;
  auto* cell = new TAccessibleTableCell(widget(), key.Row, key.Column);
  FCells[key] = QAccessible::registerAccessibleInterface(cell);
  return cell;
}

QAccessibleInterface* TAccessibleTable::HeadingCell(int column) const {
  if (column < 0 || column >= Columns()) return nullptr;
  // The default row key has Key -1, which marks the cell as a heading.
  return CellOf({TAccessibleRowKey{}, ColumnKey(column)});
}

QAccessibleInterface* TAccessibleTable::cellAt(int row, int column) const {
  if (row < 0 || row >= Rows() || column < 0 || column >= Columns()) return nullptr;
  const TAccessibleRowKey key = RowKey(row);
  // A negative key would make CellOf return a heading cell for a data row.
  if (key.Key < 0) return nullptr;
  return CellOf({key, ColumnKey(column)});
}

void TAccessibleTable::DropCells(bool keepOnlyShown) {
  const int focusRow = FocusRow();
  for (auto it = FCells.begin(); it != FCells.end();) {
    // The cast holds because CellOf is the only place that fills FCells, and it registers nothing
    // but this type.
    auto* cell = static_cast<TAccessibleTableCell*>(QAccessible::accessibleInterface(it->second));
    int row = 0, column = 0;
    bool gone = !cell || !cell->Place(row, column);
    // When trimming, a cell that still has its place goes too if the grid draws it nowhere.
    // Headings (row -1) and the focused row are spared, so the reader does not lose the cell it
    // stands on.
    if (!gone && keepOnlyShown && row >= 0 && row != focusRow) gone = CellRect(row, column).isEmpty();
    if (gone) {
      if (cell) QAccessible::deleteAccessibleInterface(it->second);
      it = FCells.erase(it);
    } else {
      ++it;
    }
  }
}

// Takes the row count and the keys of the first and last row instead of every row, which keeps the
// comparison cheap for long tables. A row appended to 100 shows as 101 rows and a new last key.
TAccessibleTable::TTold TAccessibleTable::Now() const {
  TTold now;
  now.Rows = Rows();
  if (now.Rows > 0) {
    now.First = RowKey(0);
    now.Last = RowKey(now.Rows - 1);
  }
  for (int column = 0, n = Columns(); column < n; ++column) now.Columns.push_back(ColumnKey(column));
  const int row = FocusRow(), column = FocusColumn();
  // Without a valid focus position Focus keeps its default, key -1 and column -1, which no data
  // cell has.
  if (row >= 0 && row < now.Rows && column >= 0 && column < Columns()) now.Focus = {RowKey(row), ColumnKey(column)};
  return now;
}

void TAccessibleTable::TellReaders() {
  if (!QAccessible::isActive()) return;
  const TTold now = Now();
  // FTold starts with -1 rows, so the first call with a reader active counts as a change even for
  // an empty table.
  if (now.Rows != FTold.Rows || now.First != FTold.First || now.Last != FTold.Last || now.Columns != FTold.Columns) {
    // Cells go before the reset is announced, so a reader that asks again at once does not meet
    // stale ones. With 4096 cells only those without a place go; from 4097 on, those off screen go
    // as well.
    DropCells(FCells.size() > kKeptCells);
    QAccessibleTableModelChangeEvent reset(widget(), QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
  }
  // Has to be worked out before FTold is overwritten by the new state.
  const bool moved = now.Focus != FTold.Focus;
  FTold = now;
  if (moved) {
    QAccessibleEvent selection(widget(), QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
    TellFocus();
  }
}

void TAccessibleTable::TellFocus() {
  if (!QAccessible::isActive() || !widget()->hasFocus()) return;
  if (QAccessibleInterface* cell = focusChild()) {
    QAccessibleEvent focus(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  }
}

int TAccessibleTable::childCount() const {
  // The heading counts as one more row ahead of the data, so an empty table still has its headings
  // as children.
  return (Rows() + 1) * Columns();
}

QAccessibleInterface* TAccessibleTable::child(int index) const {
  const int columns = Columns();
  if (index < 0 || columns == 0 || index >= childCount()) return nullptr;
  // With 3 columns, index 7 gives row 7 / 3 - 1 = 1 and column 1; indexes 0 to 2 give row -1, the
  // heading.
  const int row = index / columns - 1, column = index % columns;
  return row < 0 ? HeadingCell(column) : cellAt(row, column);
}

int TAccessibleTable::indexOfChild(const QAccessibleInterface* child) const {
  const auto* cell = dynamic_cast<const TAccessibleTableCell*>(child);
  if (!cell) return QAccessibleWidget::indexOfChild(child);
  int row = 0, column = 0;
  if (cell->Table() != this || !cell->Place(row, column)) return -1;
  // The inverse of child(): row 1, column 1 of 3 columns gives 2 * 3 + 1 = 7, and a heading's row
  // -1 gives just its column.
  return (row + 1) * Columns() + column;
}

void TAccessibleTable::TellFocusAfterFocusIn(QWidget* grid) {
  if (!QAccessible::isActive() || !grid) return;
  // Queued, so it runs after the focus-in has been handled. With the grid as context the call is
  // discarded if the grid is destroyed first, and the table is looked up only when it runs.
  QMetaObject::invokeMethod(
      grid,
      [grid] {
        if (TAccessibleTable* table = Of(grid)) table->TellFocus();
      },
      Qt::QueuedConnection);
}

QAccessibleInterface* TAccessibleTable::childAt(int x, int y) const {
  int row = 0, column = 0;
  // The reader asks in screen coordinates, the grid answers in its own.
  if (!CellAt(widget()->mapFromGlobal(QPoint(x, y)), row, column)) return nullptr;
  return row < 0 ? HeadingCell(column) : cellAt(row, column);
}

QAccessibleInterface* TAccessibleTable::focusChild() const {
  const int row = FocusRow();
  return widget()->hasFocus() && row >= 0 ? cellAt(row, FocusColumn()) : nullptr;
}

QAccessible::State TAccessibleTable::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  s.multiSelectable = s.extSelectable = MultiSelect();
  return s;
}

void* TAccessibleTable::interface_cast(QAccessible::InterfaceType t) {
  if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(t);
}

int TAccessibleTable::selectedCellCount() const {
  // Selection goes by whole rows, so 2 selected rows of 3 columns make 6 cells.
  return selectedRowCount() * Columns();
}

QList<QAccessibleInterface*> TAccessibleTable::selectedCells() const {
  QList<QAccessibleInterface*> cells;
  for (int row : SelectedRowList())
    for (int column = 0; column < Columns(); ++column) cells << cellAt(row, column);
  return cells;
}

}  // namespace tidewell
