#pragma once

// The main window's modal tool windows, the alert selection and the about box: each created on first use with
// the main window as owner and kept for the rest of the run (the message windows, the device list and the
// commands window are the main window's own). Also the alert button, and the help topic F1 opens, chosen from
// the window the user is in.

#include <QObject>
#include <functional>
#include <memory>

#include "simulator/help_topics.h"

class QAction;
class QKeyEvent;
class QToolButton;
class QWidget;

namespace tidewell {

class TAboutBoxQuayline;
class TAlertWindowsUi;
class TFormMain;
class TFormMessageConsole;
class TFormSelectAlert;

class TToolWindows : public QObject {
  Q_OBJECT
 public:
  // Connects the main window's "About", and adds F1 ("ActionHelpContents") and the alert button ("BitBtnAlert",
  // hidden while there are no alert windows).
  explicit TToolWindows(TFormMain& Main);
  ~TToolWindows() override;

  // The program's alert windows (null: no alerts, the selection is never offered).
  void SetAlerts(TAlertWindowsUi* Alerts) { FAlerts = Alerts; }

  // Modal.
  void ActionShowAlertsExecute();
  void ActionAboutExecute();
  // F1: the topic of the window the user is in.
  void HelpContents1Execute();
  THelpContext HelpContext() const;

  TFormSelectAlert* FormSelectAlert() const { return FFormSelectAlert; }
  TAboutBoxQuayline* AboutBox() const { return FAboutBox; }
  QAction* ActionShowAlerts() const { return FActionShowAlerts; }

  // The display pass: the alert button is shown while alert windows exist.
  void DisplayStep();
  // At close: the windows go.
  void Close();

  // How the modal windows run (tests answer them); by default exec().
  std::function<void(QWidget& Dialog)> RunModal;
  // The windows where the main window's shortcuts act (F1 opens the help of HelpContents1Execute): the main
  // window itself and the tool windows and alert windows (through the application's key events; dialogs keep
  // their own keys).
  bool IsHelpWindow(const QWidget* Window) const;

  // The active window (QApplication::activeWindow by default).
  std::function<QWidget*()> ActiveWindow;
  // Opens the help at a topic (ShowHelpContext by default).
  std::function<void(int Topic)> ShowHelp;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The enabled action of the main window whose shortcut is the pressed key; none when no such action.
  QAction* MainWindowShortcut(const QKeyEvent& Key) const;

 private:
  static QWidget* ConsoleWindow(TFormMessageConsole* Console);

  TFormMain& FMain;
  TAlertWindowsUi* FAlerts = nullptr;
  TFormSelectAlert* FFormSelectAlert = nullptr;
  TAboutBoxQuayline* FAboutBox = nullptr;
  QAction* FActionShowAlerts = nullptr;
  QAction* FActionHelpContents = nullptr;
  QWidget* FPanelSteer = nullptr;    // "PanelSteer": topic 16 when the mouse enters it
  QWidget* FPanelNavData = nullptr;  // "PanelNavData": topic 48
  QToolButton* FBitBtnAlert = nullptr;
};

}  // namespace tidewell
