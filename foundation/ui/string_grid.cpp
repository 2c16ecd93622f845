#include "foundation/ui/string_grid.h"

#include <QHeaderView>

#include <algorithm>

namespace tidewell {

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) {
  // Headings are rows of the grid itself, as the tables fill them.
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    FObjects.insert(FObjects.begin() + std::min<size_t>(first, FObjects.size()), static_cast<size_t>(last - first + 1),
                    nullptr);
    for (int r = first; r <= last; ++r) {
      if (r < FFixedRows) StyleFixedRow(r);
    }
  });
  connect(model(), &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
    size_t a = std::min<size_t>(first, FObjects.size()), b = std::min<size_t>(last + 1, FObjects.size());
    FObjects.erase(FObjects.begin() + a, FObjects.begin() + b);
  });
  setColumnCount(5);
  setRowCount(5);
}

void TStringGrid::SetColCount(int count) {
  setColumnCount(count);
  for (int r = 0; r < std::min(FFixedRows, rowCount()); ++r) StyleFixedRow(r);
}

void TStringGrid::SetFixedRows(int count) {
  FFixedRows = std::max(0, count);
  for (int r = 0; r < rowCount(); ++r) {
    if (r < FFixedRows) {
      StyleFixedRow(r);
    } else {
      for (int c = 0; c < columnCount(); ++c) {
        if (QTableWidgetItem* it = item(r, c))
          it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
      }
    }
  }
}

void TStringGrid::StyleFixedRow(int row) {
  for (int c = 0; c < columnCount(); ++c) {
    QTableWidgetItem* it = item(row, c);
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

TGridRect TStringGrid::Selection() const {
  const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
  if (ranges.isEmpty()) return TGridRect{};
  const QTableWidgetSelectionRange& r = ranges.first();
  return TGridRect{r.leftColumn(), r.topRow(), r.rightColumn(), r.bottomRow()};
}

void TStringGrid::SetSelection(const TGridRect& rect) {
  clearSelection();
  if (rect.Top < 0 || rect.Top >= rowCount() || columnCount() == 0) {
    setCurrentIndex(QModelIndex());
    return;
  }
  int left = std::clamp(rect.Left, 0, columnCount() - 1);
  int right = std::clamp(rect.Right, left, columnCount() - 1);
  int bottom = std::clamp(rect.Bottom, rect.Top, rowCount() - 1);
  setCurrentCell(rect.Top, left, QItemSelectionModel::NoUpdate);
  setRangeSelected(QTableWidgetSelectionRange(rect.Top, left, bottom, right), true);
}

namespace {

bool IsDataRow(const TStringGrid* grid, int row) {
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
  if (StringGridSelectedRow(grid) == ARow) StringGridClearSelection(grid);
  int last = grid->RowCount() - 1;
  if (ARow < last) {
    grid->SetObject(ARow, nullptr);
    for (int r = ARow + 1; r <= last; ++r) {
      for (int c = 0; c < grid->ColCount(); ++c) grid->SetCell(c, r - 1, grid->Cell(c, r));
      grid->SetObject(r - 1, grid->Object(r));
      grid->SetObject(r, nullptr);
    }
    grid->SetRowCount(last);
  } else {
    EmptyRow(grid, ARow);
    if (grid->RowCount() > grid->FixedRows() + 1) grid->SetRowCount(last);
  }
}

int StringGridAddRow(TStringGrid* grid, bool select) {
  int last = grid->RowCount() - 1;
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
  grid->SetRowCount(grid->FixedRows() + 1);
}

}  // namespace tidewell
