#pragma once

// The context menu of the main window's value controls (PopupMenuParameters): "Enabled on sent message",
// "Listen NMEA2000" and "Copy link name ... to clipboard", over the engine's menu logic; and the 25 ms timer
// that writes received values into the listening controls, on from the first control that listens.

#include <QMenu>
#include <QTimer>

#include "simulator/parameter_menu.h"

class QAction;

namespace tidewell {

class TSimulatorMain;

class TPopupMenuParameters : public QMenu {
  Q_OBJECT
 public:
  TPopupMenuParameters(TSimulatorMain& Engine, QWidget* parent);
  ~TPopupMenuParameters() override;

  QAction* ActionParameterEnabled() const { return FActionParameterEnabled; }
  QAction* ActionListenNMEA2000() const { return FActionListenNMEA2000; }
  QAction* ActionCopyControlNameToClipboard() const { return FActionCopyControlNameToClipboard; }
  QTimer& TimerRunMessageHandlers() { return FTimerRunMessageHandlers; }

  // PopupMenuParametersPopup: the items as they are for this control; the actions then act on it.
  void Prepare(TFrameSimulatorValue* Control, TParameterControlKind Kind);
  // Prepares the menu and shows it at the global position (returns at once); asked for from the keyboard, it
  // starts on its first command.
  void PopupFor(TFrameSimulatorValue* Control, TParameterControlKind Kind, const QPoint& GlobalPos,
                bool FromKeyboard = false);

 private:
  TSimulatorMain& FEngine;
  QAction* FActionParameterEnabled;
  QAction* FActionListenNMEA2000;
  QAction* FActionCopyControlNameToClipboard;
  QTimer FTimerRunMessageHandlers;
  TFrameSimulatorValue* FControl = nullptr;
  TParameterControlKind FKind = TParameterControlKind::Value;
};

// Every value frame widget inside the menu's parent window (not in the windows it opens) opens this menu on a right
// click, the menu key or Shift+F10 (nullptr: none). The main window installs its own at its first show and removes it when it closes.
void InstallValueFramePopupMenu(TPopupMenuParameters* Menu);

}  // namespace tidewell
