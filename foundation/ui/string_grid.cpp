/*
 * Builds a table of texts on QTableWidget in which the top rows act as headings and a vector
 * beside the model holds one object per row. The model's row signals keep that vector in step, so
 * row counts may change by any route. The accessible class shows the same grid with the fixed rows
 * taken off, and its methods convert between its data rows and grid rows by adding or subtracting
 * Fixed(). The free functions at the end work on grid rows and go through the grid's public
 * methods, with IsDataRow keeping them off the headings.
 */
#include "foundation/ui/string_grid.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

#include "foundation/ui/accessible_table.h"
#include "foundation/ui/accessible_windows.h"

namespace tidewell {

namespace {

// The grid as a screen reader reads it: the data rows, the fixed rows as the columns' headings.
class TStringGridAccessible final : public TAccessibleTable {
 public:
  explicit TStringGridAccessible(TStringGrid* grid) : TAccessibleTable(grid) {}
  TStringGrid* Grid() const { return static_cast<TStringGrid*>(widget()); }
  // The fixed count may exceed the rows present. With FixedRows 1 and no rows this gives 0, so
  // Rows() cannot turn negative.
  int Fixed() const { return std::min(Grid()->FixedRows(), Grid()->RowCount()); }

  int Rows() const override { return Grid()->RowCount() - Fixed(); }
  int Columns() const override { return Grid()->ColCount(); }
  // A key pairs the grid row with the address of the row's object, so a key taken earlier stops
  // matching once another object stands in that row.
  TAccessibleRowKey RowKey(int row) const override {
    if (row < 0 || row >= Rows()) return {};
    return {row + Fixed(), static_cast<int64_t>(reinterpret_cast<intptr_t>(Grid()->Object(row + Fixed()).get()))};
  }
  // Turns the key back into a data row and accepts it only if that row still produces the same
  // key. With one fixed row, key 3 is tried as data row 2.
  int RowOfKey(const TAccessibleRowKey& key) const override {
    const int row = static_cast<int>(key.Key) - Fixed();
    return key.Key >= 0 && RowKey(row) == key ? row : -1;
  }
  QString Heading(int column) const override {
    // Searches upwards from the fixed row nearest the data, so the lowest heading with a text
    // wins; the Qt header serves only when all fixed rows are empty in this column.
    for (int r = Fixed() - 1; r >= 0; --r)
      if (const QString text = Grid()->Cell(column, r); !text.isEmpty()) return text;
    const QTableWidgetItem* head = Grid()->horizontalHeaderItem(column);
    return head ? head->text() : QString();
  }
  QString CellText(int row, int column) const override { return Grid()->Cell(column, row + Fixed()); }
  QString CellDescription(int row, int column) const override {
    // Given only for the column in focus, so the description is not repeated with the other cells
    // of the row.
    return column == FocusColumn() && Grid()->RowDescription ? Grid()->RowDescription(row + Fixed()) : QString();
  }
  std::optional<bool> CellChecked(int row, int column) const override {
    if (!Grid()->IsCheckColumn(column)) return std::nullopt;
    return !CellText(row, column).isEmpty();
  }
  void ToggleCell(int row, int column) override { Grid()->ToggleCheck(column, row + Fixed()); }
  QRect CellRect(int row, int column) const override {
    TStringGrid* g = Grid();
    QHeaderView* header = g->horizontalHeader();
    // A negative row asks for the heading. While the Qt header is hidden, the last fixed row
    // stands in for it; without fixed rows that index is -1, which is invalid and ends in an empty
    // rectangle.
    if (row < 0 && !header->isHidden()) {
      const QRect r(header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height());
      return r.intersects(header->rect()) ? r.translated(header->pos()) : QRect();
    }
    const int gridRow = row < 0 ? Fixed() - 1 : row + Fixed();
    const QRect r = g->visualRect(g->model()->index(gridRow, column));
    // visualRect answers in viewport coordinates, so the result is shifted to those of the grid. A
    // cell scrolled fully out of view gives an empty rectangle.
    return r.isEmpty() || !r.intersects(g->viewport()->rect()) ? QRect() : r.translated(g->viewport()->pos());
  }
  bool CellAt(const QPoint& at, int& row, int& column) const override {
    TStringGrid* g = Grid();
    QHeaderView* header = g->horizontalHeader();
    if (!header->isHidden() && header->geometry().contains(at)) {
      row = -1;
      column = header->logicalIndexAt(at.x() - header->x());
      return column >= 0;
    }
    // The reverse shift of CellRect: the point arrives in grid coordinates and indexAt wants
    // viewport ones. A hit on a fixed row comes out negative: with one fixed row, grid row 0
    // becomes -1.
    const QModelIndex index = g->indexAt(at - g->viewport()->pos());
    if (!index.isValid()) return false;
    row = index.row() - Fixed();
    column = index.column();
    return true;
  }
  bool IsRowSelected(int row) const override {
    return Grid()->selectionModel() && Grid()->selectionModel()->isRowSelected(row + Fixed(), QModelIndex());
  }
  bool SelectOneRow(int row) override {
    // Moving the current cell within its present column keeps the column in focus; selectRow then
    // selects the row.
    Grid()->setCurrentCell(row + Fixed(), FocusColumn());
    Grid()->selectRow(row + Fixed());
    return true;
  }
  // A current cell among the headings, or none at all, counts as no row in focus.
  int FocusRow() const override {
    const int row = Grid()->currentRow() - Fixed();
    return row >= 0 && row < Rows() ? row : -1;
  }
  int FocusColumn() const override { return std::max(0, Grid()->currentColumn()); }
  bool MultiSelect() const override { return Grid()->selectionMode() != QAbstractItemView::SingleSelection; }
};

QAccessibleInterface* StringGridAccessibleFactory(const QString& key, QObject* object) {
  if (key == QLatin1String(TStringGrid::staticMetaObject.className()))
    if (auto* grid = qobject_cast<TStringGrid*>(object)) return new TStringGridAccessible(grid);
  return nullptr;
}

}  // namespace

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) {
  QAccessible::installFactory(StringGridAccessibleFactory);
  // Headings are rows of the grid itself, as the tables fill them.
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Both ends are inclusive: first 2 and last 3 insert two empty slots before slot 2. New rows
  // that land among the fixed ones get their heading style here.
  connect(model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    FObjects.insert(FObjects.begin() + std::min<size_t>(first, FObjects.size()), static_cast<size_t>(last - first + 1),
                    nullptr);
    for (int r = first; r <= last; ++r) {
      if (r < FFixedRows) StyleFixedRow(r);
    }
  });
  connect(model(), &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
    // The end is made exclusive for erase, and both bounds are clamped to the vector. Erasing a
    // slot drops the row's reference to its object.
    size_t a = std::min<size_t>(first, FObjects.size()), b = std::min<size_t>(last + 1, FObjects.size());
    FObjects.erase(FObjects.begin() + a, FObjects.begin() + b);
  });
  // Columns come before rows, and both after the connections: adding the rows then fills FObjects,
  // and StyleFixedRow finds five columns to style in row 0.
  setColumnCount(5);
  setRowCount(5);
}

void TStringGrid::SetColCount(int count) {
  setColumnCount(count);
  // Added columns have no items in the fixed rows yet, so these rows are styled again.
  for (int r = 0; r < std::min(FFixedRows, rowCount()); ++r) StyleFixedRow(r);
}

void TStringGrid::SetFixedRows(int count) {
  // The count may exceed the present rows; the rowsInserted handler styles the others when they
  // arrive.
  FFixedRows = std::max(0, count);
  for (int r = 0; r < rowCount(); ++r) {
    if (r < FFixedRows) {
      StyleFixedRow(r);
    } else {
      for (int c = 0; c < columnCount(); ++c) {
        // A row that was a heading until now becomes selectable and editable again. Cells without
        // an item need nothing, since a new item has these flags by default.
        if (QTableWidgetItem* it = item(r, c))
          it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
      }
    }
  }
}

void TStringGrid::StyleFixedRow(int row) {
  for (int c = 0; c < columnCount(); ++c) {
    QTableWidgetItem* it = item(row, c);
    // Flags and background belong to the item, so an empty heading cell needs one too.
    if (!it) {
      it = new QTableWidgetItem();
      setItem(row, c, it);
    }
    it->setFlags(Qt::ItemIsEnabled);
    it->setBackground(palette().button());
  }
}

QString TStringGrid::Cell(int col, int row) const {
  const QTableWidgetItem* it = item(row, col);
  return it ? it->text() : QString();
}

void TStringGrid::SetCell(int col, int row, const QString& text) {
  if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount()) return;
  // An existing item is kept and only its text changes, so its flags, background and alignment
  // survive.
  if (QTableWidgetItem* it = item(row, col)) {
    it->setText(text);
  } else {
    setItem(row, col, new QTableWidgetItem(text));
  }
}

std::shared_ptr<void> TStringGrid::Object(int row) const {
  return row >= 0 && static_cast<size_t>(row) < FObjects.size() ? FObjects[static_cast<size_t>(row)] : nullptr;
}

void TStringGrid::SetObject(int row, std::shared_ptr<void> object) {
  if (row >= 0 && static_cast<size_t>(row) < FObjects.size()) FObjects[static_cast<size_t>(row)] = std::move(object);
}

void TStringGrid::SetCheckColumn(int col, std::function<void(int row)> toggle) {
  if (toggle)
    FCheckColumns[col] = std::move(toggle);
  else
    FCheckColumns.erase(col);
}

void TStringGrid::ToggleCheck(int col, int row) {
  // Headings and columns without a registered function are ignored; the function receives the grid
  // row, not the data row.
  if (auto it = FCheckColumns.find(col); it != FCheckColumns.end() && row >= FFixedRows && row < rowCount())
    it->second(row);
}

void TStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // Past the table view, whose own focus event counts the fixed rows as rows of the table.
  QAbstractItemView::currentChanged(current, previous);
  if (TAccessibleTable* table = QAccessible::isActive() ? TAccessibleTable::Of(this) : nullptr) table->TellReaders();
}

void TStringGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  // Goes past the table view for the same reason as currentChanged.
  QAbstractItemView::selectionChanged(selected, deselected);
  if (TAccessibleTable* table = QAccessible::isActive() ? TAccessibleTable::Of(this) : nullptr) table->TellReaders();
}

void TStringGrid::focusInEvent(QFocusEvent* e) {
  QTableWidget::focusInEvent(e);
  TAccessibleTable::TellFocusAfterFocusIn(this);
}

void TStringGrid::KeyboardMenu() {
  const QRect r = visualRect(currentIndex());
  // The flag holds only during the emit, so a directly connected slot sees it, while a queued one
  // would run after it is cleared.
  FMenuFromKeyboard = true;
  emit customContextMenuRequested(r.isValid() ? QPoint(r.left() + 20, r.center().y()) : QPoint(5, 5));
  FMenuFromKeyboard = false;
}

bool TStringGrid::event(QEvent* e) {
  // The platform's menu event from the keyboard: at the current row, not where the grid's text cursor would be.
  if (e->type() == QEvent::ContextMenu && contextMenuPolicy() == Qt::CustomContextMenu &&
      static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard) {
    KeyboardMenu();
    e->accept();
    return true;
  }
  return QTableWidget::event(e);
}

void TStringGrid::keyPressEvent(QKeyEvent* e) {
  if (contextMenuPolicy() == Qt::CustomContextMenu && AsksForMenu(e)) {
    KeyboardMenu();
    e->accept();
    return;
  }
  QTableWidget::keyPressEvent(e);
}

TGridRect TStringGrid::Selection() const {
  // Only the first range is reported, even if several are selected.
  const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
  if (ranges.isEmpty()) return TGridRect{};
  const QTableWidgetSelectionRange& r = ranges.first();
  return TGridRect{r.leftColumn(), r.topRow(), r.rightColumn(), r.bottomRow()};
}

void TStringGrid::SetSelection(const TGridRect& rect) {
  clearSelection();
  if (rect.Top < 0 || rect.Top >= rowCount() || columnCount() == 0) {
    // The current cell is dropped as well, so no row stays in focus after clearing.
    setCurrentIndex(QModelIndex());
    return;
  }
  // Right is held at or above left, and Bottom at or above Top, so the range cannot invert. In a
  // grid of five columns, Left 0 and Right 5 become 0 and 4.
  int left = std::clamp(rect.Left, 0, columnCount() - 1);
  int right = std::clamp(rect.Right, left, columnCount() - 1);
  int bottom = std::clamp(rect.Bottom, rect.Top, rowCount() - 1);
  // NoUpdate moves the current cell without selecting anything, which leaves the selection to the
  // next call alone.
  setCurrentCell(rect.Top, left, QItemSelectionModel::NoUpdate);
  setRangeSelected(QTableWidgetSelectionRange(rect.Top, left, bottom, right), true);
}

namespace {

bool IsDataRow(const TStringGrid* grid, int row) {
  // A row of -1 fails here because FixedRows is never negative, so an absent selection needs no
  // test of its own.
  return row >= grid->FixedRows() && row < grid->RowCount();
}

void EmptyRow(TStringGrid* grid, int row) {
  for (int c = 0; c < grid->ColCount(); ++c) grid->SetCell(c, row, QString());
  grid->SetObject(row, nullptr);
}

}  // namespace

void StringGridClearSelection(TStringGrid* grid) {
  grid->SetSelection(TGridRect{});
}

void StringGridSelectRow(TStringGrid* grid, int ARow) {
  if (IsDataRow(grid, ARow)) {
    // ColCount is one past the last column; SetSelection clamps it.
    grid->SetSelection(TGridRect{0, ARow, grid->ColCount(), ARow});
  } else {
    StringGridClearSelection(grid);
  }
}

int StringGridSelectedRow(TStringGrid* grid) {
  int top = grid->Selection().Top;
  return IsDataRow(grid, top) ? top : -1;
}

void StringGridDeleteRow(TStringGrid* grid, int ARow) {
  if (!IsDataRow(grid, ARow)) return;
  // Selection goes by position, so without this the row moving up into the gap would appear
  // selected.
  if (StringGridSelectedRow(grid) == ARow) StringGridClearSelection(grid);
  int last = grid->RowCount() - 1;
  if (ARow < last) {
    grid->SetObject(ARow, nullptr);
    for (int r = ARow + 1; r <= last; ++r) {
      // The cells move whole, with what they carry besides their text (alignment, marks a painter reads).
      for (int c = 0; c < grid->ColCount(); ++c) {
        // takeItem hands over ownership, which setItem requires, as it refuses an item that still
        // belongs to a table. On the first pass the delete frees the removed row's cells; later
        // the place above is already empty and the delete does nothing.
        QTableWidgetItem* moved = grid->takeItem(r, c);
        delete grid->takeItem(r - 1, c);
        if (moved) grid->setItem(r - 1, c, moved);
      }
      grid->SetObject(r - 1, grid->Object(r));
      grid->SetObject(r, nullptr);
    }
    // With one fixed row and five rows, deleting row 2 moves rows 3 and 4 to 2 and 3; the emptied
    // row 4 is cut off here.
    grid->SetRowCount(last);
  } else {
    EmptyRow(grid, ARow);
    // With one fixed row, a grid of three rows shrinks to two, while one of two rows keeps its
    // emptied data row.
    if (grid->RowCount() > grid->FixedRows() + 1) grid->SetRowCount(last);
  }
}

int StringGridAddRow(TStringGrid* grid, bool select) {
  int last = grid->RowCount() - 1;
  // Starts false when there are only headings, so a heading is never handed out as the row to
  // fill. Cells holding only spaces count as blank.
  bool blank = last >= grid->FixedRows();
  for (int c = 0; blank && c < grid->ColCount(); ++c) blank = grid->Cell(c, last).trimmed().isEmpty();
  int row = last;
  if (!blank) {
    row = grid->RowCount();
    grid->SetRowCount(row + 1);
  }
  if (select) StringGridSelectRow(grid, row);
  return row;
}

void StringGridClear(TStringGrid* grid) {
  for (int r = grid->FixedRows(); r < grid->RowCount(); ++r) EmptyRow(grid, r);
  StringGridClearSelection(grid);
  // This also adds a data row when the grid had none: with two fixed rows the count becomes 3
  // either way.
  grid->SetRowCount(grid->FixedRows() + 1);
}

}  // namespace tidewell
