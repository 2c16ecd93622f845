#pragma once

// The binary switch bank frame: the instance and the mode at the top, channels 1-14 and 15-28 in two columns, and
// the control modes' settings (destination, command PGN, time-out, request period) at the bottom, shown only in
// the control modes, where the 500 ms timer runs the bank's status time-out and requests.

#include <QTimer>
#include <vector>

#include "foundation/ui/component_tree.h"
#include "simulator/binary_bank.h"

class QFrame;

namespace tidewell {

class TFrameSimulatorValueWidget;

class TFrameBinaryBankWidget : public TFrame {
  Q_OBJECT
 public:
  TFrameBinaryBankWidget(QWidget* parent, TFrameBinaryBank& Bank);
  ~TFrameBinaryBankWidget() override;

  TFrameBinaryBank& Bank() const { return FBank; }
  QFrame* PanelBottom() const { return FPanelBottom; }
  QTimer& TimerCommandTimeout() { return FTimerCommandTimeout; }
  // The widget of channel 0 .. 27.
  TFrameSimulatorValueWidget* Channel(int Index) const { return FChannels[static_cast<size_t>(Index)]; }

 private:
  void ModeApplied(bool ControlMode);

  TFrameBinaryBank& FBank;
  QFrame* FPanelBottom;
  QTimer FTimerCommandTimeout;
  std::vector<TFrameSimulatorValueWidget*> FChannels;
};

}  // namespace tidewell
