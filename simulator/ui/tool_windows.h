#pragma once

// The main window's tool windows: the message console, the message list, the recorded-message console, the
// alert selection and the about box (the device list and the commands window are the main window's own). Each
// is created on first use with the main window as owner and kept for the rest of the run; opening a
// non-modal one again shows it and restores it from minimised. Also the help topic F1 opens, chosen from the
// window the user is in.

#include <QObject>
#include <functional>
#include <memory>

#include "simulator/help_topics.h"

class QAction;
class QToolButton;
class QWidget;

namespace tidewell {

class TAboutBoxQuayline;
class TAlertWindowsUi;
class TFormMain;
class TFormMessageConsole;
class TFormSelectAlert;
class TListMessages;

class TToolWindows : public QObject {
  Q_OBJECT
 public:
  // Connects the main window's actions of these windows and adds F1 ("ActionHelpContents") and the alert
  // button ("BitBtnAlert", hidden while there are no alert windows).
  explicit TToolWindows(TFormMain& Main);
  ~TToolWindows() override;

  // The program's alert windows (null: no alerts, the selection is never offered).
  void SetAlerts(TAlertWindowsUi* Alerts) { FAlerts = Alerts; }

  void ActionShowMessageConsoleExecute();
  void ActionShowMessageListExecute();
  void ActionLoadedMessagesExecute();
  // Modal.
  void ActionShowAlertsExecute();
  void ActionAboutExecute();
  // F1: the topic of the window the user is in.
  void HelpContents1Execute();
  THelpContext HelpContext() const;

  TFormMessageConsole* FormMessageConsole() const { return FFormMessageConsole; }
  TFormMessageConsole* FormMessageList() const { return FFormMessageList; }
  TFormMessageConsole* FormLoadedMessages() const { return FFormLoadedMessages; }
  TFormSelectAlert* FormSelectAlert() const { return FFormSelectAlert; }
  TAboutBoxQuayline* AboutBox() const { return FAboutBox; }
  QAction* ActionShowAlerts() const { return FActionShowAlerts; }

  // The display pass: the alert button is shown while alert windows exist.
  void DisplayStep();
  // At close, once nothing records any more: the consoles leave the recording road.
  void Close();

  // How the modal windows run (tests answer them); by default exec().
  std::function<void(QWidget& Dialog)> RunModal;
  // The windows where F1 opens the help of HelpContents1Execute: the main window (its action's shortcut) and the
  // tool windows and alert windows (through the application's key events; dialogs keep their own F1).
  bool IsHelpWindow(const QWidget* Window) const;

  // The active window (QApplication::activeWindow by default).
  std::function<QWidget*()> ActiveWindow;
  // Opens the help at a topic (ShowHelpContext by default).
  std::function<void(int Topic)> ShowHelp;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  static void ShowToolWindow(QWidget* w);
  static QWidget* ConsoleWindow(TFormMessageConsole* Console);

  TFormMain& FMain;
  TAlertWindowsUi* FAlerts = nullptr;
  TFormMessageConsole* FFormMessageConsole = nullptr;
  TFormMessageConsole* FFormMessageList = nullptr;
  TFormMessageConsole* FFormLoadedMessages = nullptr;
  TFormSelectAlert* FFormSelectAlert = nullptr;
  TAboutBoxQuayline* FAboutBox = nullptr;
  std::unique_ptr<TListMessages> FListMessages;
  QAction* FActionShowAlerts = nullptr;
  QAction* FActionHelpContents = nullptr;
  QToolButton* FBitBtnAlert = nullptr;
};

}  // namespace tidewell
