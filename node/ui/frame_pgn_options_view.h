#pragma once

// The line of the NMEA 2000 output table that shows one sendable row (node/frame_pgn_options.h) and edits it:
// source, priority, the enable box captioned with the row's caption, the PGN, the period, the optional value
// and the hidden phase offset. The edits persist themselves in section "N2kPGNOptions" when the options
// window saves; the row reads its edits' values from the plain object, never from these widgets. A stored value
// an edit cannot hold (no number, outside the edit's range, not whole where the edit shows no decimals) is
// reported once (file, line, value, range) and not taken: the edit keeps the row's value, which the next save
// writes. A value typed outside an edit's range paints the edit red and says at once, under it, which range the
// edit takes.
//
// Every line of a column panel has the same column widths (the optional value keeps its place where a row has
// none), so that the panel's heading line (TFramePGNOptionsHeader) names the columns above them.

#include "node/frame_pgn_options.h"

#include "foundation/ui/component_tree.h"

class QLabel;

namespace tidewell {

class TCheckBoxIni;
class TEditDoubleIni;

// Shows at once, under the edit, why it refuses what it holds (its hint with the reason its check gives, such as
// "Source number on NMEA2000 bus Not in range [0,253]"); hides that again once the edit holds what it takes.
void ShowRefusedValue(QWidget* Edit);

// Widths in pixels of the fixed columns of a row line in the font `font`: each is wide enough for its heading
// and for the values its edit holds. The enable box and caption take the rest.
struct TPGNRowColumnWidths {
  int Source = 0;
  int Priority = 0;
  int PGN = 0;
  int Period = 0;
  int Optional = 0;
};
TPGNRowColumnWidths PGNRowColumnWidths(const QFont& font);

class TFramePGNOptionsView : public TFrame {
  Q_OBJECT
 public:
  // Named after the row (its component name); shows the row's edit values, its enable state and, when the row
  // uses one, its optional edit. The row outlives the view.
  explicit TFramePGNOptionsView(TFramePGNOptions& Row, QWidget* parent = nullptr);
  ~TFramePGNOptionsView() override;

  TFramePGNOptions& Row() const { return FRow; }
  // Shows the optional edit once the row uses one (after TFramePGNOptions::UseOptional).
  void ShowOptional();
  // Shows the row's edit values and its enable state again.
  void ShowEdits();
  // Shows the row's caption (a description edited since) on its box and in the names its edits are read by.
  void ShowCaption();
  // A row renamed keeps what was stored under its former description: each item of this line that the store
  // holds under the former row name only is copied to the row's own name, and the line reads its items again.
  // Once copied, the row's own name holds them, so the former name is never read again. Call it once the line
  // has loaded (after TFormOptions::AddRowView).
  void AdoptSettingsStoredAs(const std::string& FormerDescription);
  // The first edit of the line that refuses what it holds (a value typed outside its range); null when none.
  TEditDoubleIni* RefusedEdit() const;
  // Every edit that refuses what it holds shows the row's value in use again.
  void DropRefusedValues();

  TEditDoubleIni* EditSource;
  TEditDoubleIni* EditPriority;
  TCheckBoxIni* CBPGNEnabled;
  QLabel* LabelPGN;
  TEditDoubleIni* EditSendDelay;
  TEditDoubleIni* EditOptional;
  TEditDoubleIni* EditSendOffset;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OptionApplied(TPGNOptionChange Change);
  // A value written into the row's optional value (by the bus, on another thread): the edit shows it and the
  // setting keeps it, as an accepted edit would be kept.
  void OptionalValueSet();

  TFramePGNOptions& FRow;
};

// The heading line of a panel of row lines: "Source", "Priority", "Enabled / name", "PGN", "Period (s)",
// "Optional", each above its column.
class TFramePGNOptionsHeader : public QWidget {
  Q_OBJECT
 public:
  explicit TFramePGNOptionsHeader(QWidget* parent = nullptr);

  QLabel* LabelSource;
  QLabel* LabelPriority;
  QLabel* LabelName;
  QLabel* LabelPGN;
  QLabel* LabelPeriod;
  QLabel* LabelOptional;
};

}  // namespace tidewell
