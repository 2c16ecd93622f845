/*
 * Ties one menu to whichever value control it was last prepared for. Prepare stores the control
 * and its kind and copies the engine's menu state into the three actions; an action that fires
 * hands that stored pair back to the engine. The installed menu sits in a file-wide pointer that
 * the value frames' popup handler looks up at each request. A timer, started when a listen command
 * returns true, keeps running the engine's pending message handlers.
 */
#include "simulator/ui/parameter_popup_menu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

#include "foundation/ui/accessible_windows.h"
#include "simulator/form_main_engine.h"
#include "simulator/ui/simulator_value_frame_widget.h"

namespace tidewell {

namespace {
// The installed menu, not owned here; null when there is none. The menu's destructor clears it, so
// it does not outlive the menu.
TPopupMenuParameters* gMenu = nullptr;
}  // namespace

TPopupMenuParameters::TPopupMenuParameters(TSimulatorMain& Engine, QWidget* parent)
    : QMenu(parent), FEngine(Engine) {
  setObjectName("PopupMenuParameters");
  FActionParameterEnabled = addAction(TParameterMenu::EnabledCaption);
  FActionParameterEnabled->setObjectName("ActionParameterEnabled");
  FActionParameterEnabled->setToolTip(TParameterMenu::EnabledHint);
  FActionParameterEnabled->setCheckable(true);
  FActionListenNMEA2000 = addAction(TParameterMenu::ListenCaption);
  FActionListenNMEA2000->setObjectName("ActionListenNMEA2000");
  FActionListenNMEA2000->setToolTip(TParameterMenu::ListenHint);
  FActionListenNMEA2000->setCheckable(true);
  FActionCopyControlNameToClipboard = addAction("Copy link name to clipboard");
  FActionCopyControlNameToClipboard->setObjectName("ActionCopyControlNameToClipboard");
  setToolTipsVisible(true);
  // The actions act on the control the menu was prepared for; the checked state they showed decides.
  connect(FActionParameterEnabled, &QAction::triggered, this, [this](bool nowChecked) {
    // A null control is passed on for kinds other than Value; null with Value, also the state
    // before the first Prepare, is ignored. Qt has toggled the action before triggered arrives, so
    // the negation is the state the menu showed: an item shown checked arrives as false and goes
    // on as true.
    if (FControl || FKind != TParameterControlKind::Value)
      FEngine.ParameterMenu.ActionParameterEnabledExecute(FControl, FKind, !nowChecked);
  });
  connect(FActionListenNMEA2000, &QAction::triggered, this, [this] {
    if (!FControl && FKind == TParameterControlKind::Value) return;
    // The timer is left alone when it already runs, as another start would begin its interval anew
    // and delay the next tick.
    if (FEngine.ParameterMenu.ActionListenNMEA2000Execute(FControl, FKind) && !FTimerRunMessageHandlers.isActive())
      FTimerRunMessageHandlers.start();
  });
  connect(FActionCopyControlNameToClipboard, &QAction::triggered, this, [this] {
    // An empty link leaves the clipboard as it was.
    const std::string link = FEngine.ParameterMenu.LinkIDOf(FControl, FKind);
    if (!link.empty()) QGuiApplication::clipboard()->setText(QString::fromStdString(link));
  });
  FTimerRunMessageHandlers.setObjectName("TimerRunMessageHandlers");
  FTimerRunMessageHandlers.setInterval(25);
  connect(&FTimerRunMessageHandlers, &QTimer::timeout, this, [this] { FEngine.RunPendingMessageHandlers(); });
}

TPopupMenuParameters::~TPopupMenuParameters() {
  // Destroying a menu that is not the installed one leaves the installed one at work.
  if (gMenu == this) InstallValueFramePopupMenu(nullptr);
}

void TPopupMenuParameters::Prepare(TFrameSimulatorValue* Control, TParameterControlKind Kind) {
  FControl = Control;
  FKind = Kind;
  const TParameterMenuState s = FEngine.ParameterMenu.Popup(Control, Kind);
  FActionParameterEnabled->setEnabled(s.ParameterEnabledEnabled);
  // setChecked emits toggled but not triggered, so filling in the items runs none of the action
  // handlers.
  FActionParameterEnabled->setChecked(s.ParameterEnabledChecked);
  FActionListenNMEA2000->setVisible(s.ListenVisible);
  FActionListenNMEA2000->setChecked(s.ListenChecked);
  FActionCopyControlNameToClipboard->setVisible(s.CopyVisible);
  FActionCopyControlNameToClipboard->setText(QString::fromStdString(s.CopyCaption));
}

void TPopupMenuParameters::PopupFor(TFrameSimulatorValue* Control, TParameterControlKind Kind, const QPoint& GlobalPos,
                                    bool FromKeyboard) {
  Prepare(Control, Kind);
  popup(GlobalPos);
  if (FromKeyboard) StartMenuAtFirstCommand(this);
}

void InstallValueFramePopupMenu(TPopupMenuParameters* Menu) {
  if (!Menu && !gMenu) return;
  gMenu = Menu;
  if (!Menu) {
    SetValueFramePopupHandler({});
    return;
  }
  // Only the values of the window that owns the menu are sent: the value frames of the other windows (the options'
  // limits, the at-anchor settings) are no messages' values, and "Enabled on sent message" would only grey them.
  SetValueFramePopupHandler([](TFrameSimulatorValueWidget* frame, const QPoint& at, bool fromKeyboard) {
    QWidget* owner = gMenu ? gMenu->parentWidget() : nullptr;
    // isAncestorOf stops at window borders, so a frame in a dialog is turned away even when the
    // dialog's parent is this window.
    if (!owner || !owner->isAncestorOf(frame)) return false;
    gMenu->PopupFor(&frame->Cell(), TParameterControlKind::Value, at, fromKeyboard);
    return true;
  });
}

}  // namespace tidewell
