#pragma once

// The line of the NMEA 2000 output table that shows one sendable row (node/frame_pgn_options.h) and edits it:
// source, priority, the enable box captioned with the row's description, the PGN, the period, the optional
// value and the hidden phase offset. The edits persist themselves in section "N2kPGNOptions" when the options
// window saves; the row reads its edits' values from the plain object, never from these widgets.

#include "node/frame_pgn_options.h"

#include "foundation/ui/component_tree.h"

class QLabel;

namespace tidewell {

class TCheckBoxIni;
class TEditDoubleIni;

class TFramePGNOptionsView : public TFrame {
  Q_OBJECT
 public:
  // Named after the row (its component name); shows the row's edit values. The row outlives the view.
  explicit TFramePGNOptionsView(TFramePGNOptions& Row, QWidget* parent = nullptr);
  ~TFramePGNOptionsView() override;

  TFramePGNOptions& Row() const { return FRow; }
  // Shows the optional edit once the row uses one (after TFramePGNOptions::UseOptional).
  void ShowOptional();
  // Shows the row's edit values again.
  void ShowEdits();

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

  TFramePGNOptions& FRow;
};

}  // namespace tidewell
