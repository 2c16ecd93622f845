// The console's grid as a screen reader reads it: a table whose columns are named by their headings, one row for
// each message on screen and one cell for each shown column of it, the cell's text as it stands in the grid.
// A cell stands for a message and a column: a message that scrolls up a row keeps its cell, one that scrolls
// off the screen takes its cell with it. The row of the selected message holds the keyboard focus, so a reader
// follows the selection as keys, Find and the toolbar move it.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <map>
#include <utility>

#include "console/message_console.h"
#include "foundation/ui/accessible_leaf.h"

namespace tidewell {

namespace {

class TConsoleGridAccessible;

// One cell of the table: a column heading (MsgID -1) or a message's text in a column.
class TConsoleCellAccessible : public TAccessibleLeaf<TConsoleGrid>, public QAccessibleTableCellInterface {
 public:
  TConsoleCellAccessible(TConsoleGrid* grid, int64_t msgID, int column)
      : TAccessibleLeaf(grid), FMsgID(msgID), FColumn(column) {}

  bool Heading() const { return FMsgID < 0; }
  int64_t MsgID() const { return FMsgID; }
  int Column() const { return FColumn; }

  // The row on screen of the cell's message, -1 when it is no longer there.
  int DataRow() const {
    if (!FOwner) return -1;
    const auto& view = FOwner->Console()->ViewMessages();
    for (size_t row = 0; row < view.size(); ++row)
      if (view[row] && view[row]->GetID() == FMsgID) return static_cast<int>(row);
    return -1;
  }
  // The table's column of the cell, -1 while its grid column is hidden.
  int TableColumn() const { return FOwner ? FOwner->ShownColumns().indexOf(FColumn) : -1; }

  bool isValid() const override { return FOwner && TableColumn() >= 0 && (Heading() || DataRow() >= 0); }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    const TStringGridCol& col = FOwner->Console()->ColumnSettings()[FColumn];
    if (Heading()) {
      if (t == QAccessible::Name) return QString::fromStdString(col.GetCaption());
      // A short heading ("Dest.") is described by the column's whole name.
      if (t == QAccessible::Description && col.GetCaption() != col.Name) return QString::fromStdString(col.Name);
      return {};
    }
    if (t == QAccessible::Name || t == QAccessible::Value)
      return QString::fromStdString(FOwner->Console()->CellText(DataRow(), FColumn));
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = FOwner->CellRect(FColumn, Heading() ? 0 : DataRow() + 1);
    return QRect(FOwner->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return Heading() ? QAccessible::ColumnHeader : QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    const QRect shown = FOwner->CellRect(FColumn, Heading() ? 0 : DataRow() + 1);
    if (!FOwner->isVisible() || !shown.intersects(FOwner->rect())) s.invisible = s.offscreen = true;
    if (Heading()) return s;
    s.selectable = s.focusable = true;
    s.selected = isSelected();
    s.focused = FOwner->hasFocus() && FOwner->CurrentRow() == DataRow() && TableColumn() == 0;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
  }

  // QAccessibleTableCellInterface
  bool isSelected() const override { return !Heading() && FOwner && FOwner->RowSelected(DataRow()); }
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return TableColumn(); }
  int rowIndex() const override { return Heading() ? -1 : DataRow(); }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

 private:
  int64_t FMsgID;
  int FColumn;
};

class TConsoleGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit TConsoleGridAccessible(TConsoleGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
  ~TConsoleGridAccessible() override {
    DropCells([](const TConsoleCellAccessible*) { return true; });
  }

  TConsoleGrid* Grid() const { return static_cast<TConsoleGrid*>(widget()); }
  TFormMessageConsole* Console() const { return Grid()->Console(); }
  int Rows() const { return static_cast<int>(Console()->ViewMessages().size()); }
  int Columns() const { return static_cast<int>(Grid()->ShownColumns().size()); }

  // The cell of a message (msgID -1: the heading) in grid column `column`, made on first use and kept while it
  // is on screen.
  QAccessibleInterface* Cell(int64_t msgID, int column) const {
    const auto key = std::make_pair(msgID, column);
    if (auto it = FCells.find(key); it != FCells.end())
      if (QAccessibleInterface* cell = QAccessible::accessibleInterface(it->second)) return cell;
    auto* cell = new TConsoleCellAccessible(Grid(), msgID, column);
    FCells[key] = QAccessible::registerAccessibleInterface(cell);
    return cell;
  }
  // Drops the cells `gone` picks; a reader that still holds one finds it no longer valid.
  template <class TPick>
  void DropCells(TPick gone) {
    for (auto it = FCells.begin(); it != FCells.end();) {
      auto* cell = static_cast<TConsoleCellAccessible*>(QAccessible::accessibleInterface(it->second));
      if (!cell || gone(cell)) {
        if (cell) QAccessible::deleteAccessibleInterface(it->second);
        it = FCells.erase(it);
      } else {
        ++it;
      }
    }
  }

  QString text(QAccessible::Text t) const override {
    // The table reads as the window's grid of messages.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return QStringLiteral("Messages");
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return (Rows() + 1) * Columns(); }
  QAccessibleInterface* child(int index) const override {
    const int cols = Columns();
    if (index < 0 || cols == 0 || index >= childCount()) return nullptr;
    const int row = index / cols - 1, col = index % cols;
    return row < 0 ? columnHeader(col) : cellAt(row, col);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* cell = dynamic_cast<const TConsoleCellAccessible*>(child);
    if (!cell) return QAccessibleWidget::indexOfChild(child);
    if (!cell->isValid()) return -1;
    return (cell->Heading() ? 0 : cell->DataRow() + 1) * Columns() + cell->TableColumn();
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint at = Grid()->mapFromGlobal(QPoint(x, y));
    const int row = Grid()->RowAt(at.y()) - 1, column = Grid()->ColAt(at.x());
    const int col = Grid()->ShownColumns().indexOf(column);
    if (col < 0 || row >= Rows()) return nullptr;
    return row < 0 ? columnHeader(col) : cellAt(row, col);
  }
  QAccessibleInterface* focusChild() const override {
    const int row = Grid()->CurrentRow();
    return Grid()->hasFocus() && row >= 0 && Columns() > 0 ? cellAt(row, 0) : nullptr;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.multiSelectable = s.extSelectable = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QAccessibleInterface* columnHeader(int col) const {
    const QList<int> shown = Grid()->ShownColumns();
    return col >= 0 && col < shown.size() ? Cell(-1, shown[col]) : nullptr;
  }

  // QAccessibleTableInterface
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    const QList<int> shown = Grid()->ShownColumns();
    const auto& view = Console()->ViewMessages();
    if (row < 0 || row >= Rows() || column < 0 || column >= shown.size() || !view[row]) return nullptr;
    return Cell(view[row]->GetID(), shown[column]);
  }
  int selectedCellCount() const override { return selectedRowCount() * Columns(); }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    for (int row : selectedRows())
      for (int col = 0; col < Columns(); ++col) cells << cellAt(row, col);
    return cells;
  }
  QString columnDescription(int column) const override {
    QAccessibleInterface* head = columnHeader(column);
    return head ? head->text(QAccessible::Name) : QString();
  }
  QString rowDescription(int) const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
  int columnCount() const override { return Columns(); }
  int rowCount() const override { return Rows(); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override {
    QList<int> rows;
    for (int row = 0; row < Rows(); ++row)
      if (Grid()->RowSelected(row)) rows << row;
    return rows;
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override { return Grid()->RowSelected(row); }
  // Selecting a row selects its message, as a click on it does.
  bool selectRow(int row) override {
    if (row < 0 || row >= Rows()) return false;
    Grid()->SelectRow(row);
    return true;
  }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {
    // The messages that left the screen take their cells with them; hidden columns theirs.
    DropCells([](const TConsoleCellAccessible* cell) { return !cell->isValid(); });
  }

 private:
  mutable std::map<std::pair<int64_t, int>, QAccessible::Id> FCells;
};

QList<QAccessibleInterface*> TConsoleCellAccessible::columnHeaderCells() const {
  if (!isValid() || Heading()) return {};
  auto* table = static_cast<TConsoleGridAccessible*>(parent());
  return {table->columnHeader(TableColumn())};
}

QAccessibleInterface* ConsoleGridAccessibleFactory(const QString& key, QObject* object) {
  if (key == QLatin1String(TConsoleGrid::staticMetaObject.className()))
    if (auto* grid = qobject_cast<TConsoleGrid*>(object)) return new TConsoleGridAccessible(grid);
  return nullptr;
}

}  // namespace

void InstallConsoleGridAccessibility() {
  QAccessible::installFactory(ConsoleGridAccessibleFactory);
}

void TConsoleGrid::TellReaders() {
  if (!QAccessible::isActive()) return;
  // What a reader was last told: the messages on screen, the columns shown and the row that has the focus.
  std::vector<int64_t> rows;
  for (const IRawMessagePtr& msg : FConsole->ViewMessages()) rows.push_back(msg ? msg->GetID() : -1);
  const QList<int> columns = ShownColumns();
  const int current = CurrentRow();
  const int64_t currentID = current >= 0 ? rows[current] : -1;
  if (rows != FToldRows || columns != FToldColumns) {
    FToldRows = std::move(rows);
    FToldColumns = columns;
    QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
  }
  if (currentID != FToldCurrent) {
    FToldCurrent = currentID;
    QAccessibleEvent selection(this, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
    TellFocusedRow();
  }
}

void TConsoleGrid::TellFocusedRow() {
  if (!QAccessible::isActive() || !hasFocus()) return;
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(this);
  QAccessibleInterface* cell = table ? table->focusChild() : nullptr;
  if (!cell) return;
  QAccessibleEvent focus(cell, QAccessible::Focus);
  QAccessible::updateAccessibility(&focus);
}

}  // namespace tidewell
