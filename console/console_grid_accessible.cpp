// The console's grid as a screen reader reads it: a table of every message of the view (not only those on
// screen: the reader's table keys reach them all), columns named by their headings. A row is a store position
// and the message at it: it keeps its cells while messages arrive after it or leave before it, and loses them
// when the view is sorted, filtered or cleared under it. The selected message's time holds the focus, and that
// cell describes the message by its kind, description, source and destination, so that a reader moving from row
// to row hears what tells them apart, also between messages of one millisecond.

#include <QAccessible>

#include <algorithm>
#include <climits>

#include "console/message_console.h"
#include "foundation/ui/accessible_table.h"

namespace tidewell {

namespace {

class TConsoleGridAccessible final : public TAccessibleTable {
 public:
  explicit TConsoleGridAccessible(TConsoleGrid* grid) : TAccessibleTable(grid) {}

  TConsoleGrid* Grid() const { return static_cast<TConsoleGrid*>(widget()); }
  TFormMessageConsole* Console() const { return Grid()->Console(); }
  // The view's positions: the oldest kept message and one past the newest.
  void View(int64_t& first, int64_t& end) const {
    int64_t total = 0;
    Console()->Messages()->GetViewMinMax(first, end, total);
  }
  IRawMessagePtr MessageAt(int row) const {
    int64_t first = 0, end = 0;
    View(first, end);
    return row >= 0 && first + row < end ? Console()->Messages()->GetMessage(first + row) : nullptr;
  }
  // The grid column of a table column, -1 for none.
  int GridColumn(int column) const {
    const QList<int> shown = Grid()->ShownColumns();
    return column >= 0 && column < shown.size() ? shown[column] : -1;
  }
  // The row on screen of a table row, -1 when it is not on screen.
  int ScreenRow(int row) const {
    int64_t first = 0, end = 0;
    View(first, end);
    const int64_t onScreen = first + row - Console()->Scroll().Position();
    return onScreen >= 0 && onScreen < static_cast<int64_t>(Console()->ViewMessages().size())
               ? static_cast<int>(onScreen)
               : -1;
  }

  QString text(QAccessible::Text t) const override {
    // The table reads as the window's grid of messages.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return QStringLiteral("Messages");
    return TAccessibleTable::text(t);
  }

  int Rows() const override {
    int64_t first = 0, end = 0;
    View(first, end);
    return static_cast<int>(std::clamp<int64_t>(end - first, 0, INT_MAX));
  }
  int Columns() const override { return static_cast<int>(Grid()->ShownColumns().size()); }
  TAccessibleRowKey RowKey(int row) const override {
    int64_t first = 0, end = 0;
    View(first, end);
    const IRawMessagePtr msg = row >= 0 && first + row < end ? Console()->Messages()->GetMessage(first + row) : nullptr;
    // A list entry replaced by a newer message of its kind stays the same row.
    return msg ? TAccessibleRowKey{first + row, Console()->ListMode() ? 0 : msg->GetID()} : TAccessibleRowKey{};
  }
  int RowOfKey(const TAccessibleRowKey& key) const override {
    int64_t first = 0, end = 0;
    View(first, end);
    if (key.Key < first || key.Key >= end) return -1;
    const int row = static_cast<int>(key.Key - first);
    return RowKey(row) == key ? row : -1;
  }
  int ColumnKey(int column) const override { return GridColumn(column); }
  int ColumnOfKey(int key) const override { return static_cast<int>(Grid()->ShownColumns().indexOf(key)); }
  QString Heading(int column) const override {
    const int c = GridColumn(column);
    return c < 0 ? QString() : QString::fromStdString(Console()->ColumnSettings()[c].GetCaption());
  }
  // A short heading ("Dest.") is described by the column's whole name.
  QString HeadingDescription(int column) const override {
    const int c = GridColumn(column);
    if (c < 0) return {};
    const TStringGridCol& col = Console()->ColumnSettings()[c];
    return col.GetCaption() != col.Name ? QString::fromStdString(col.Name) : QString();
  }
  QString CellText(int row, int column) const override {
    const IRawMessagePtr msg = MessageAt(row);
    const int c = GridColumn(column);
    return msg && c >= 0 ? QString::fromStdString(Console()->MessageCellText(*msg, c)) : QString();
  }
  QString CellDescription(int row, int column) const override {
    if (column != FocusColumn()) return {};
    const IRawMessagePtr msg = MessageAt(row);
    if (!msg) return {};
    const auto text = [](std::string s) {
      const size_t from = s.find_first_not_of(' ');
      return from == std::string::npos ? std::string() : s.substr(from);
    };
    std::string said = text(msg->GetMessage());
    const std::string description = text(msg->GetDescription());
    if (!description.empty()) said += (said.empty() ? "" : ", ") + description;
    // Messages of one kind that arrive in one millisecond (the address claims of a bus's devices) differ by
    // their source and destination only.
    const auto add = [&](const char* what, int column) {
      const std::string value = text(Console()->MessageCellText(*msg, column));
      if (!value.empty()) said += (said.empty() ? "" : ", ") + std::string(what) + value;
    };
    add("source ", Console()->SenderColumn());
    add("destination ", Console()->DestinationColumn());
    return QString::fromStdString(said);
  }
  QRect CellRect(int row, int column) const override {
    const int c = GridColumn(column);
    if (c < 0) return {};
    if (row < 0) return Grid()->CellRect(c, 0);
    const int onScreen = ScreenRow(row);
    return onScreen < 0 ? QRect() : Grid()->CellRect(c, onScreen + 1);
  }
  bool CellAt(const QPoint& at, int& row, int& column) const override {
    column = static_cast<int>(Grid()->ShownColumns().indexOf(Grid()->ColAt(at.x())));
    const int gridRow = Grid()->RowAt(at.y());
    if (column < 0) return false;
    if (gridRow == 0) {
      row = -1;
      return true;
    }
    if (gridRow - 1 >= static_cast<int>(Console()->ViewMessages().size())) return false;
    int64_t first = 0, end = 0;
    View(first, end);
    row = static_cast<int>(Console()->RowPosition(gridRow - 1) - first);
    return row >= 0 && row < Rows();
  }
  bool IsRowSelected(int row) const override {
    int64_t first = 0, end = 0;
    View(first, end);
    return row >= 0 && first + row < end && Console()->Selection().IsSelected(first + row, true);
  }
  QList<int> SelectedRowList() const override {
    int64_t first = 0, end = 0;
    View(first, end);
    const TConsoleSelection& sel = Console()->Selection();
    int64_t from = sel.SelIndex, to = sel.SelIndex;
    if (sel.AllSelected) {
      from = first;
      to = end - 1;
    } else if (sel.HasRange()) {
      from = std::min(sel.SelStart, sel.SelIndex);
      to = std::max(sel.SelEnd, sel.SelIndex);
    }
    QList<int> rows;
    for (int64_t pos = std::max(from, first); from >= 0 && pos <= to && pos < end; ++pos)
      if (sel.IsSelected(pos, true)) rows << static_cast<int>(pos - first);
    return rows;
  }
  bool SelectOneRow(int row) override {
    int64_t first = 0, end = 0;
    View(first, end);
    return row >= 0 && first + row < end && Console()->SelectPosition(first + row);
  }
  int FocusRow() const override {
    int64_t first = 0, end = 0;
    View(first, end);
    const int64_t pos = Console()->Selection().SelIndex;
    return pos >= first && pos < end && Console()->SelectedMessage() ? static_cast<int>(pos - first) : -1;
  }
  // The message's time: of the cells of a row, the one that tells it from the next.
  int FocusColumn() const override {
    const int time = static_cast<int>(Grid()->ShownColumns().indexOf(Console()->TimeColumn()));
    return time >= 0 ? time : 0;
  }
};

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
  if (TAccessibleTable* table = TAccessibleTable::Of(this)) table->TellReaders();
}

void TConsoleGrid::TellFocusedRow() {
  TAccessibleTable::TellFocusAfterFocusIn(this);
}

}  // namespace tidewell
