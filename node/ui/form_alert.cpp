#include "node/ui/form_alert.h"

#include "node/n2k_devices.h"
#include "node/receive_dispatcher.h"
#include "platform/clock.h"
#include "platform/ui/posted_message.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tidewell {

// What the engine's list holds for a window: the window's state, reached from receive threads, and the window
// itself, reached only on the GUI thread.
class TAlertWindowEntry : public IAlertWindow {
 public:
  TAlertWindowEntry(TAlertWindowsUi& Ui, TN2kMessagePtr Alert) : FUi(Ui), FState(std::move(Alert)) {}
  TAlertWindowState& State() override { return FState; }
  void PostUpdate() override { PostMessage(&FUi, WM_ALERTUPDATE, reinterpret_cast<intptr_t>(this)); }

  TFormAlert* Window = nullptr;  // GUI thread only

 private:
  TAlertWindowsUi& FUi;
  TAlertWindowState FState;
};

namespace {

QString AlertQ(const std::string& s) { return QString::fromStdString(s); }

uint32_t FieldNumber(const TN2kMessage& m, uint32_t field) { return m.GetFieldAsMaskedUint(field, 0); }

// "(%u) %s": the field's number and its text.
QString NumberAndText(const TN2kMessage& m, uint32_t field) {
  return QStringLiteral("(%1) %2").arg(FieldNumber(m, field)).arg(AlertQ(m.GetFieldAsStr(field)));
}

// A NAME field's text, with the manufacturer and model of the bus device that has that NAME.
QString NameText(const TN2kMessage& m, uint32_t field) {
  std::string s = m.GetFieldAsStr(field);
  if (TN2kDevices* devices = N2kDevices()) {
    if (TN2kBusDevicePtr d = devices->DeviceByName(m.GetFieldAsUint64(field)))
      s += ", " + d->GetManufacturerName() + ", " + d->ModelID();
  }
  return AlertQ(s);
}

QLabel* AddRow(QGridLayout* grid, const char* caption) {
  const int row = grid->rowCount();
  grid->addWidget(new QLabel(QString::fromUtf8(caption)), row, 0, Qt::AlignLeft | Qt::AlignTop);
  auto* value = new QLabel(QStringLiteral("unknown"));
  value->setTextFormat(Qt::PlainText);  // texts from the bus are shown as sent, never read as markup
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  value->setWordWrap(true);
  grid->addWidget(value, row, 1);
  return value;
}

void AddChecks(QGridLayout* grid, const char* caption, std::initializer_list<std::pair<const char*, QCheckBox**>> boxes) {
  const int row = grid->rowCount();
  grid->addWidget(new QLabel(QString::fromUtf8(caption)), row, 0);
  auto* line = new QHBoxLayout;
  for (const auto& [text, box] : boxes) {
    *box = new QCheckBox(QString::fromUtf8(text));
    // Read only: the boxes show what the alert says.
    (*box)->setAttribute(Qt::WA_TransparentForMouseEvents);
    (*box)->setFocusPolicy(Qt::NoFocus);
    line->addWidget(*box);
  }
  line->addStretch(1);
  grid->addLayout(line, row, 1);
}

double ProcessSeconds() {
  const IClock& c = ProcessClock();
  return static_cast<double>(c.Counter()) / static_cast<double>(c.CounterFrequency());
}

}  // namespace

// ---- TFormAlert

TFormAlert::TFormAlert(TAlertWindowsUi& Owner, std::shared_ptr<TAlertWindowEntry> Entry, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::Tool), FOwner(Owner), FEntry(std::move(Entry)) {
  setWindowTitle(QStringLiteral("Alert"));
  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  LabelType = AddRow(grid, "Type");
  LabelCategory = AddRow(grid, "Category");
  LabelSystem = AddRow(grid, "System");
  LabelSubSystem = AddRow(grid, "Sub-System");
  LabelID = AddRow(grid, "ID");
  LabelSourceName = AddRow(grid, "Source NAME");
  LabelSourceInstance = AddRow(grid, "Source instance");
  LabelSourceIndex = AddRow(grid, "Source index");
  LabelOccurrence = AddRow(grid, "Occurance number");
  AddChecks(grid, "Status", {{"Silenced", &CBSilenced}, {"Acknowledged", &CBAcknowledged}, {"Escalated", &CBEscalated}});
  AddChecks(grid, "Support",
            {{"Silence", &CBSupportSilence}, {"Acknowledge", &CBSupportAcknowledge}, {"Escalate", &CBSupportEscalate}});
  LabelAckSourceName = AddRow(grid, "Acknowledge source NAME");
  LabelTriggerCondition = AddRow(grid, "Trigger condition");
  LabelThresholdStatus = AddRow(grid, "Threshold status");
  LabelPriority = AddRow(grid, "Priority");
  LabelState = AddRow(grid, "State");
  LabelText = AddRow(grid, "Text");
  LabelLocation = AddRow(grid, "Location");
  // The texts start empty: an empty text is what makes the first update compose one.
  LabelText->clear();
  LabelLocation->clear();

  ButtonAcknowledge = new QPushButton(QStringLiteral("Acknowledge"));
  ButtonAcknowledge->setToolTip(QStringLiteral("Acknowledge this alert"));
  ButtonSilence = new QPushButton(QStringLiteral("Silence"));
  ButtonSilence->setToolTip(QStringLiteral("Silence this alert"));
  ButtonHide = new QPushButton(QStringLiteral("Hide temporary"));
  ButtonHide->setToolTip(QStringLiteral("Hide this alert window for hide time"));
  // "Hide temporary" is the default button: Enter presses it wherever the focus is in the window, unless the
  // focus is on another button, which Enter then presses itself. The window opens with the focus on it, so an
  // Enter meant for another window never acknowledges an alert that popped up in front of it.
  ButtonHide->setDefault(true);
  ButtonHidePermanently = new QPushButton(QStringLiteral("Hide permanently"));
  ButtonHidePermanently->setToolTip(QStringLiteral("Hide this alert permanently. It can be still shown by alert selection."));
  connect(ButtonAcknowledge, &QPushButton::clicked, this, &TFormAlert::ActionAcknowledgeExecute);
  connect(ButtonSilence, &QPushButton::clicked, this, &TFormAlert::ActionSilenceExecute);
  connect(ButtonHide, &QPushButton::clicked, this, &TFormAlert::ActionHideExecute);
  connect(ButtonHidePermanently, &QPushButton::clicked, this, &TFormAlert::ActionHidePermanentlyExecute);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {ButtonAcknowledge, ButtonSilence, ButtonHide, ButtonHidePermanently}) {
    b->setAutoDefault(true);
    buttons->addWidget(b);
  }

  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addStretch(1);
  top->addLayout(buttons);

  TimerAutoClose = new QTimer(this);
  TimerAutoClose->setSingleShot(true);
  connect(TimerAutoClose, &QTimer::timeout, this, &TFormAlert::TimerAutoCloseTimer);
  ButtonHide->setFocus();
  FEntry->Window = this;
}

TFormAlert::~TFormAlert() {
  if (FEntry && FEntry->Window == this) FEntry->Window = nullptr;
}

std::string TFormAlert::Description() const { return FEntry->State().Description(); }

TAlertWindowState& TFormAlert::State() { return FEntry->State(); }

void TFormAlert::UpdateAlert() {
  TAlertWindowState& state = FEntry->State();
  // Reads the status, composes the text when there is none and asks the sender for the text on a change.
  const TAlertWindowState::TUpdate u = state.Update(FOwner.Node());
  if (!u.HasAlert) return;
  const TN2kMessagePtr alert = state.Alert();
  const TN2kMessage& m = *alert;
  LabelType->setText(NumberAndText(m, 1));
  LabelCategory->setText(NumberAndText(m, 2));
  LabelSystem->setText(NumberAndText(m, 3));
  LabelSubSystem->setText(NumberAndText(m, 4));
  LabelID->setText(NumberAndText(m, 5));
  LabelSourceName->setText(NameText(m, 6));
  LabelAckSourceName->setText(NameText(m, 17));
  LabelSourceInstance->setText(AlertQ(m.GetFieldAsStr(7)));
  LabelSourceIndex->setText(AlertQ(m.GetFieldAsStr(8)));
  LabelOccurrence->setText(AlertQ(m.GetFieldAsStr(9)));
  CBSilenced->setChecked(FieldNumber(m, 10) == 1);
  CBAcknowledged->setChecked(FieldNumber(m, 11) == 1);
  CBEscalated->setChecked(FieldNumber(m, 12) == 1);
  CBSupportSilence->setChecked(FieldNumber(m, 13) == 1);
  CBSupportAcknowledge->setChecked(FieldNumber(m, 14) == 1);
  CBSupportEscalate->setChecked(FieldNumber(m, 15) == 1);
  LabelTriggerCondition->setText(NumberAndText(m, 18));
  LabelThresholdStatus->setText(NumberAndText(m, 19));
  LabelPriority->setText(NumberAndText(m, 20));
  LabelState->setText(NumberAndText(m, 21));
  LabelText->setText(AlertQ(u.Text));
  LabelLocation->setText(AlertQ(u.Location));
  ButtonAcknowledge->setEnabled(FieldNumber(m, 14) != 0);
  ButtonSilence->setEnabled(FieldNumber(m, 13) != 0);

  if (state.ShowAgain(u, isVisible(), FOwner.Now())) show();
  // Every message restarts the time: an alert no longer sent closes its window.
  TimerAutoClose->start(u.AutoCloseMs);
}

void TFormAlert::ActionAcknowledgeExecute() { FEntry->State().Respond(FOwner.Node(), TAlertCommand::Acknowledge); }

void TFormAlert::ActionSilenceExecute() {
  FEntry->State().Respond(FOwner.Node(), TAlertCommand::TemporarySilence);
  // Silenced for the hide time, like "Hide temporary": without restarting the time a window open for more
  // than 30 s would come back with the very next alert message.
  ActionHideExecute();
}

void TFormAlert::ActionHideExecute() {
  FEntry->State().HideTemporary(FOwner.Now());
  hide();
}

void TFormAlert::ActionHidePermanentlyExecute() {
  FEntry->State().HidePermanently();
  hide();
}

void TFormAlert::TimerAutoCloseTimer() {
  TimerAutoClose->stop();
  FCloseFree = true;
  close();
}

void TFormAlert::keyPressEvent(QKeyEvent* event) {
  // Outside a dialog no button takes Enter for the window: the keys a focused button or label leave unhandled
  // arrive here.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && ButtonHide->isEnabled() &&
      ButtonHide->isVisible()) {
    ButtonHide->click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TFormAlert::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FEntry->State().Shown();
  PostMessage(&FOwner, WM_ALERTUPDATE, reinterpret_cast<intptr_t>(FEntry.get()));
}

void TFormAlert::closeEvent(QCloseEvent* event) {
  if (FCloseFree) {
    FOwner.Forget(FEntry.get());
    event->accept();
    deleteLater();
    return;
  }
  // The X button hides the window like "Hide temporary".
  FEntry->State().HideTemporary(FOwner.Now());
  event->accept();
}

// ---- TAlertWindowsUi

TAlertWindowsUi::TAlertWindowsUi(IAlertHandlerNode& Node, QWidget* Owner, std::function<double()> Now)
    : FNode(Node), FOwnerWindow(Owner), FNow(Now ? std::move(Now) : ProcessSeconds), FList(Node) {}

TAlertWindowsUi::~TAlertWindowsUi() {
  if (FInstalled) SetN2kAlertHook(nullptr);
  FList.SetNewAlertCallback(nullptr);
  for (TFormAlert* w : Windows()) delete w;
}

void TAlertWindowsUi::Install() {
  FList.SetNewAlertCallback([this] { PostMessage(this, WM_NEWALERT); });
  SetN2kAlertHook([this](const TN2kMessage& Msg) {
    if (Msg.PGN() == N2kPGNAlert) FList.DispatchReceivedAlert(Msg);
    else FList.DispatchReceivedAlertText(Msg);
  });
  FInstalled = true;
}

void TAlertWindowsUi::CreatePendingAlertWindows() {
  FList.CreatePendingAlertWindows([this](TN2kMessagePtr Alert) -> std::shared_ptr<IAlertWindow> {
    auto entry = std::make_shared<TAlertWindowEntry>(*this, std::move(Alert));
    auto* w = new TFormAlert(*this, entry, FOwnerWindow);
    w->show();
    return entry;
  });
}

std::vector<TFormAlert*> TAlertWindowsUi::Windows() const {
  std::vector<TFormAlert*> out;
  for (const auto& w : FList.Windows())
    if (TFormAlert* f = static_cast<TAlertWindowEntry*>(w.get())->Window) out.push_back(f);
  return out;
}

std::vector<std::pair<std::string, TFormAlert*>> TAlertWindowsUi::ListAlertWindows() const {
  std::vector<std::pair<std::string, TFormAlert*>> out;
  for (TFormAlert* w : Windows()) out.emplace_back(w->Description(), w);
  return out;
}

void TAlertWindowsUi::ShowAlertWindow(TFormAlert* Window) {
  const auto all = Windows();
  if (std::find(all.begin(), all.end(), Window) == all.end()) return;
  Window->show();
  Window->raise();
}

bool TAlertWindowsUi::IsAlertWindowActive() const {
  const QWidget* active = QApplication::activeWindow();
  const auto all = Windows();
  return active && std::find(all.begin(), all.end(), active) != all.end();
}

void TAlertWindowsUi::Forget(TAlertWindowEntry* Entry) { FList.Remove(Entry); }

bool TAlertWindowsUi::event(QEvent* e) {
  if (e->type() != TPostedMessageEvent::EventType()) return QObject::event(e);
  const auto* m = static_cast<const TPostedMessageEvent*>(e);
  if (m->Msg == WM_NEWALERT) {
    CreatePendingAlertWindows();
  } else if (m->Msg == WM_ALERTUPDATE) {
    auto* entry = reinterpret_cast<TAlertWindowEntry*>(m->WParam);
    // A window freed after the notice was posted is no longer in the list.
    if (FList.Contains(entry) && entry->Window) entry->Window->UpdateAlert();
  }
  return true;
}

}  // namespace tidewell
