#pragma once

// The alert windows: one "Alert" window per alert identity heard on the bus, kept up to date by later alerts
// and alert texts, with the Alert Response buttons, and the object that owns them all.
//
// Threads: the receive dispatcher calls the installed hook on receive threads; it only reaches the engine's
// list (node/alert_windows.h), which takes the list lock and the windows' own locks. Everything that touches a
// widget runs on the GUI thread, reached through posted messages to TAlertWindowsUi: 1131 when an alert needs
// a new window, 1524 when a window's alert changed. Windows are never touched from a receive thread.

#include "node/alert_windows.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace tidewell {

inline constexpr unsigned WM_NEWALERT = 1131;
inline constexpr unsigned WM_ALERTUPDATE = 1524;

class TAlertWindowsUi;
class TAlertWindowEntry;

class TFormAlert : public QWidget {
  Q_OBJECT
 public:
  TFormAlert(TAlertWindowsUi& Owner, std::shared_ptr<TAlertWindowEntry> Entry, QWidget* parent);
  ~TFormAlert() override;

  // The nine texts of the alert's fields 1 to 9.
  std::string Description() const;
  TAlertWindowState& State();

  // The handler of message 1524: shows the window's latest alert.
  void UpdateAlert();

  QLabel* LabelType;
  QLabel* LabelCategory;
  QLabel* LabelSystem;
  QLabel* LabelSubSystem;
  QLabel* LabelID;
  QLabel* LabelSourceName;
  QLabel* LabelSourceInstance;
  QLabel* LabelSourceIndex;
  QLabel* LabelOccurrence;
  QCheckBox* CBSilenced;
  QCheckBox* CBAcknowledged;
  QCheckBox* CBEscalated;
  QCheckBox* CBSupportSilence;
  QCheckBox* CBSupportAcknowledge;
  QCheckBox* CBSupportEscalate;
  QLabel* LabelAckSourceName;
  QLabel* LabelTriggerCondition;
  QLabel* LabelThresholdStatus;
  QLabel* LabelPriority;
  QLabel* LabelState;
  QLabel* LabelText;
  QLabel* LabelLocation;
  QPushButton* ButtonAcknowledge;
  QPushButton* ButtonSilence;
  QPushButton* ButtonHide;
  QPushButton* ButtonHidePermanently;
  QTimer* TimerAutoClose;

  void ActionAcknowledgeExecute();
  void ActionSilenceExecute();
  void ActionHideExecute();
  void ActionHidePermanentlyExecute();
  void TimerAutoCloseTimer();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TAlertWindowsUi& FOwner;
  std::shared_ptr<TAlertWindowEntry> FEntry;
  bool FCloseFree = false;
};

// The program's alert windows: the engine's list, the dispatcher's alert hook, the windows of queued alerts
// and what the main window and the alert selection ask of them. One per program, created by the main window.
class TAlertWindowsUi : public QObject {
  Q_OBJECT
 public:
  // Owner: the owner window of new alert windows (may be null). Now: seconds on a monotonic clock (the
  // process clock by default; tests hand their own).
  TAlertWindowsUi(IAlertHandlerNode& Node, QWidget* Owner, std::function<double()> Now = nullptr);
  ~TAlertWindowsUi() override;

  // Installs the alert hook of the receive dispatcher and the new-alert notice; the destructor removes them.
  void Install();

  TAlertWindowList& List() { return FList; }
  IAlertHandlerNode& Node() { return FNode; }
  double Now() const { return FNow(); }

  // GUI thread: windows for the queued alerts (the handler of 1131).
  void CreatePendingAlertWindows();
  bool HasAlertWindows() const { return FList.HasAlertWindows(); }
  // The windows' descriptions with their windows, newest first.
  std::vector<std::pair<std::string, TFormAlert*>> ListAlertWindows() const;
  // Shows the window when it is still an alert window (clears its permanent hiding).
  void ShowAlertWindow(TFormAlert* Window);
  // One of the alert windows is the active window.
  bool IsAlertWindowActive() const;
  // The open alert windows, newest first.
  std::vector<TFormAlert*> Windows() const;

  // Takes a window that frees itself out of the list.
  void Forget(TAlertWindowEntry* Entry);

 protected:
  bool event(QEvent* e) override;

 private:
  IAlertHandlerNode& FNode;
  QWidget* FOwnerWindow;
  std::function<double()> FNow;
  TAlertWindowList FList;
  bool FInstalled = false;
};

}  // namespace tidewell
