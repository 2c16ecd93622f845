#pragma once

// A grid of texts with fixed header rows and an object owned by each row, and the row helpers the tables of the
// options window use.

#include <QTableWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tidewell {

// A cell rectangle; (-1, -1, -1, -1) is no selection.
struct TGridRect {
  int Left = -1;
  int Top = -1;
  int Right = -1;
  int Bottom = -1;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

// Rows 0 .. FixedRows-1 are headings (not selectable or editable); the rest are data rows. Each row can own an
// object in its column-0 slot, released when the row goes. A screen reader reads it as a table of its data rows
// under the headings; a column can be one of check boxes. The menu key and Shift+F10 ask for the grid's menu
// (a custom one) on the current row, as a right click on it does.
class TStringGrid : public QTableWidget {
  Q_OBJECT
 public:
  explicit TStringGrid(QWidget* parent = nullptr);

  int RowCount() const { return rowCount(); }
  void SetRowCount(int count) { setRowCount(count); }
  int ColCount() const { return columnCount(); }
  void SetColCount(int count);
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int count);

  QString Cell(int col, int row) const;
  void SetCell(int col, int row, const QString& text);

  // The object of a row's column-0 slot (nullptr for none); the row holds the reference.
  std::shared_ptr<void> Object(int row) const;
  template <typename T>
  std::shared_ptr<T> ObjectAs(int row) const {
    return std::static_pointer_cast<T>(Object(row));
  }
  void SetObject(int row, std::shared_ptr<void> object);

  TGridRect Selection() const;
  // Selects the cells of the rectangle (clipped to the grid); Top < 0 clears the selection.
  void SetSelection(const TGridRect& rect);

  // A column whose cells are check boxes, ticked while they hold a text (the mark the grid draws); `toggle`
  // ticks or clears the one of a data row, as the grid's own command does.
  void SetCheckColumn(int col, std::function<void(int row)> toggle);
  bool IsCheckColumn(int col) const { return FCheckColumns.count(col) > 0; }
  void ToggleCheck(int col, int row);
  // What tells a data row from the others, said with its cell that has the focus (unset: nothing more).
  std::function<QString(int row)> RowDescription;
  // While the grid asks for its menu from the keyboard (a menu so opened starts on its first command).
  bool MenuFromKeyboard() const { return FMenuFromKeyboard; }

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  // A screen reader is told of the cell and the rows in the table's own terms (headings apart).
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  // The menu asked for from the keyboard: where the current row is.
  void KeyboardMenu();
  void StyleFixedRow(int row);

  int FFixedRows = 1;
  std::vector<std::shared_ptr<void>> FObjects;  // one per row, kept in step with the model
  std::map<int, std::function<void(int row)>> FCheckColumns;
  bool FMenuFromKeyboard = false;
};

void StringGridClearSelection(TStringGrid* grid);
// Selects a data row across all columns; any other row clears the selection.
void StringGridSelectRow(TStringGrid* grid, int ARow);
// The selected data row, -1 for none.
int StringGridSelectedRow(TStringGrid* grid);
// Removes a data row (and releases its object), moving the rows below up; the last data row is emptied
// instead when it is the only one, so one data row always remains.
void StringGridDeleteRow(TStringGrid* grid, int ARow);
// The row to fill: the last row when all its cells are blank, else a new row at the end; selected when asked.
int StringGridAddRow(TStringGrid* grid, bool select);
// Empties every data row, releases their objects and leaves one data row.
void StringGridClear(TStringGrid* grid);

}  // namespace tidewell
