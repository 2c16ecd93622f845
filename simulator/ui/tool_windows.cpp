#include "simulator/ui/tool_windows.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

#include "console/small_dialogs.h"
#include "foundation/ui/help_viewer.h"
#include "node/ui/form_alert.h"
#include "node/ui/form_device_list.h"
#include "node/ui/form_nmea2000_commands.h"
#include "simulator/ui/form_at_anchor_simulation.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/message_windows.h"

namespace tidewell {

TToolWindows::TToolWindows(TFormMain& Main) : QObject(&Main), FMain(Main) {
  RunModal = [](QWidget& dialog) {
    if (auto* d = qobject_cast<QDialog*>(&dialog)) d->exec();
  };
  ActiveWindow = [] { return QApplication::activeWindow(); };
  ShowHelp = [](int topic) { ShowHelpContext(topic); };

  if (auto* about = FMain.findChild<QAction*>("ActionAbout")) {
    about->setEnabled(true);
    connect(about, &QAction::triggered, this, [this] { ActionAboutExecute(); });
  }

  // F1, like the main window's other shortcuts, acts in the main window and in the program's other non-modal
  // windows. An application-wide shortcut would clash with the F1 of the dialogs that have help of their own
  // (neither would act), so the other windows' key presses are looked at instead (eventFilter).
  FActionHelpContents = new QAction("Contents", &FMain);
  FActionHelpContents->setObjectName("ActionHelpContents");
  FActionHelpContents->setShortcut(QKeySequence(Qt::Key_F1));
  connect(FActionHelpContents, &QAction::triggered, this, [this] { HelpContents1Execute(); });
  FMain.addAction(FActionHelpContents);
  qApp->installEventFilter(this);
  // The areas whose help topic the mouse sets as it enters them.
  FPanelSteer = FMain.findChild<QWidget*>("PanelSteer");
  FPanelNavData = FMain.findChild<QWidget*>("PanelNavData");

  // The alert button at the right end of the command panel, shown while alert windows exist.
  // The button shows only the picture; the text names it for a screen reader.
  FActionShowAlerts = new QAction("Show alerts", &FMain);
  FActionShowAlerts->setObjectName("ActionShowAlerts");
  FActionShowAlerts->setToolTip("Show alerts");
  FActionShowAlerts->setIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
  FActionShowAlerts->setVisible(false);
  connect(FActionShowAlerts, &QAction::triggered, this, [this] { ActionShowAlertsExecute(); });
  if (QWidget* panel = FMain.PanelCommands()) {
    FBitBtnAlert = new QToolButton(panel);
    FBitBtnAlert->setObjectName("BitBtnAlert");
    FBitBtnAlert->setDefaultAction(FActionShowAlerts);
    if (auto* row = qobject_cast<QBoxLayout*>(panel->layout())) row->addWidget(FBitBtnAlert);
    // A tool button outside a tool bar stays on screen when its action hides (and a hidden action is also
    // disabled, so the button would do nothing): the button follows the action.
    FBitBtnAlert->setVisible(FActionShowAlerts->isVisible());
    connect(FActionShowAlerts, &QAction::changed, FBitBtnAlert,
            [this] { FBitBtnAlert->setVisible(FActionShowAlerts->isVisible()); });
  }
}

void TToolWindows::ActionShowAlertsExecute() {
  if (!FAlerts) return;
  if (!FFormSelectAlert) FFormSelectAlert = new TFormSelectAlert(*FAlerts, &FMain);
  RunModal(*FFormSelectAlert);
}

void TToolWindows::ActionAboutExecute() {
  if (!FAboutBox) FAboutBox = new TAboutBoxQuayline(&FMain);
  RunModal(*FAboutBox);
}

THelpContext TToolWindows::HelpContext() const {
  THelpContext c;
  c.HelpTopicID = FMain.HelpTopicID;
  QWidget* active = ActiveWindow ? ActiveWindow() : nullptr;
  const auto is = [active](const QWidget* w) { return w && active == w; };
  TMainMessageWindows& messages = FMain.MessageWindows();
  if (is(ConsoleWindow(messages.MessageConsole())))
    c.Active = THelpWindow::MessageConsole;
  else if (is(ConsoleWindow(messages.MessageList())))
    c.Active = THelpWindow::MessageList;
  else if (is(FMain.FormDeviceList()))
    c.Active = THelpWindow::DeviceList;
  else if (is(ConsoleWindow(messages.LoadedMessages())))
    c.Active = THelpWindow::RecordedConsole;
  else if (is(FMain.FormAtAnchor()))
    c.Active = THelpWindow::AtAnchor;
  else if (TFormNMEA2000Commands* commands = FMain.FormNMEA2000Commands(); is(commands)) {
    c.Active = THelpWindow::NMEA2000Commands;
    const auto caption = [](QTabWidget* pages) {
      return pages && pages->currentIndex() >= 0 ? pages->tabText(pages->currentIndex()).toStdString()
                                                 : std::string();
    };
    c.CommandsPage = caption(commands->PageControlNMEA2000Commands);
    c.CommandsSubPage = caption(commands->PageControlGroupFunction);
  } else if (FAlerts && FAlerts->IsAlertWindowActive())
    c.Active = THelpWindow::AlertWindow;
  return c;
}

bool TToolWindows::IsHelpWindow(const QWidget* Window) const {
  if (!Window) return false;
  TMainMessageWindows& messages = FMain.MessageWindows();
  if (Window == ConsoleWindow(messages.MessageConsole()) || Window == ConsoleWindow(messages.MessageList()) ||
      Window == ConsoleWindow(messages.LoadedMessages()) || Window == FMain.FormDeviceList() ||
      Window == FMain.FormNMEA2000Commands() || Window == FMain.FormAtAnchor())
    return true;
  if (FAlerts)
    for (TFormAlert* w : FAlerts->Windows())
      if (Window == w) return true;
  return false;
}

bool TToolWindows::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Enter && Watched->isWidgetType()) {
    if (FPanelSteer && Watched == FPanelSteer) FMain.HelpTopicID = HelpTopicSteering;
    if (FPanelNavData && Watched == FPanelNavData) FMain.HelpTopicID = HelpTopicNavData;
  }
  // The main window's shortcuts (F1 among them) act in the program's other non-modal windows as in the main
  // window. A key the window itself binds never gets here: its own shortcut takes the key first.
  if (Event->type() == QEvent::KeyPress && Watched->isWidgetType()) {
    QWidget* window = static_cast<QWidget*>(Watched)->window();
    if (window != &FMain && IsHelpWindow(window)) {
      if (QAction* action = MainWindowShortcut(*static_cast<QKeyEvent*>(Event))) {
        action->trigger();
        return true;
      }
    }
  }
  return QObject::eventFilter(Watched, Event);
}

QAction* TToolWindows::MainWindowShortcut(const QKeyEvent& Key) const {
  const int key = Key.key();
  if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
      key == Qt::Key_Meta || key == Qt::Key_AltGr)
    return nullptr;
  const QKeySequence pressed(QKeyCombination(Key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key)));
  // The actions that act in the main window: its own, its widgets' and its menus' (not those of the windows it
  // owns, which have shortcuts of their own).
  std::vector<QAction*> actions;
  std::vector<QWidget*> widgets{&FMain};
  for (QWidget* w : FMain.findChildren<QWidget*>())
    if (w->window() == &FMain) widgets.push_back(w);
  for (QWidget* w : widgets)
    for (QAction* a : w->actions()) actions.push_back(a);
  for (size_t i = 0; i < actions.size(); ++i)
    if (QMenu* menu = actions[i]->menu())
      for (QAction* a : menu->actions()) actions.push_back(a);
  for (QAction* action : actions) {
    if (!action->isEnabled() || action->shortcutContext() == Qt::WidgetShortcut ||
        action->shortcutContext() == Qt::WidgetWithChildrenShortcut)
      continue;
    for (const QKeySequence& shortcut : action->shortcuts())
      if (shortcut.matches(pressed) == QKeySequence::ExactMatch) return action;
  }
  return nullptr;
}

void TToolWindows::HelpContents1Execute() {
  if (ShowHelp) ShowHelp(HelpContentsTopic(HelpContext()));
}

TToolWindows::~TToolWindows() { Close(); }

void TToolWindows::Close() {
  delete FFormSelectAlert;
  FFormSelectAlert = nullptr;
  delete FAboutBox;
  FAboutBox = nullptr;
}

void TToolWindows::DisplayStep() {
  const bool any = FAlerts && FAlerts->HasAlertWindows();
  if (FActionShowAlerts->isVisible() != any) FActionShowAlerts->setVisible(any);
}

}  // namespace tidewell
