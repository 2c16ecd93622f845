#include "foundation/ui/yes_no_form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <vector>

#include "foundation/ini_read_order.h"
#include "foundation/persist_text.h"
#include "foundation/settings.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/option_button.h"
#include "foundation/ui/save_pos.h"

namespace tidewell {

namespace {

// The box reads as an alert, as a message box does; its message is its description.
QAccessibleInterface* YesNoFormAccessibleFactory(const QString& key, QObject* object) {
  if (key != QLatin1String(TFormYesNo::staticMetaObject.className())) return nullptr;
  auto* form = qobject_cast<TFormYesNo*>(object);
  return form ? new QAccessibleWidget(form, QAccessible::AlertMessage) : nullptr;
}

TOptionButton* MakeButton(QWidget* parent, const char* name, const char* caption, int result) {
  auto* button = new TOptionButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->SetModalResult(result);
  return button;
}

// The problems the settings store found while reading, waiting to be shown in one box. Any thread may read
// settings: the list has a lock of its own.
struct TPendingSettingsProblems {
  std::mutex Lock;
  std::vector<TSettingsProblem> Problems;
};
TPendingSettingsProblems& PendingSettingsProblems() {
  static TPendingSettingsProblems pending;
  return pending;
}

void ShowPendingSettingsProblems() {
  std::string text;
  {
    TPendingSettingsProblems& pending = PendingSettingsProblems();
    std::lock_guard<std::mutex> guard(pending.Lock);
    if (!pending.Problems.empty()) text = EscapeMessage(SettingsProblemsText(pending.Problems));
    pending.Problems.clear();
  }
  if (!text.empty()) YesNoMessageBox(text, true, kYesNoOkOnlyFlags);
}

// A failed settings write: asked once per save pass. The pass ends when the program is back in its event loop,
// so every write of one close or one "Save settings as" shares one question.
int AskAboutSettingsWriteError(const std::string& text, bool error, int flags) {
  const int answer = YesNoMessageBox(text, error, flags);
  QMetaObject::invokeMethod(
      qApp, [] { EndSettingsSavePass(); }, Qt::QueuedConnection);
  return answer;
}

// What the store could not read: collected while the program reads (start-up reads hundreds of settings) and
// shown in one box once it is back in its event loop.
void CollectSettingsProblem(const TSettingsProblem& problem) {
  TPendingSettingsProblems& pending = PendingSettingsProblems();
  std::lock_guard<std::mutex> guard(pending.Lock);
  pending.Problems.push_back(problem);
  if (pending.Problems.size() == 1) QMetaObject::invokeMethod(qApp, ShowPendingSettingsProblems, Qt::QueuedConnection);
}

void ForgetPendingSettingsProblems() {
  TPendingSettingsProblems& pending = PendingSettingsProblems();
  std::lock_guard<std::mutex> guard(pending.Lock);
  pending.Problems.clear();
}

// A long message (the lines of a damaged settings file) gets a bigger window, up to a size that fits a screen, so
// that it reads without scrolling sideways; a short one keeps the window's size. The size fitted is for this
// message only (see ShowYesNoDialog).
void FitYesNoFormToMessage(TFormYesNo& form) {
  constexpr int kMaxWidth = 960, kMaxHeight = 640, kFrame = 64, kButtons = 80;
  const QFontMetrics fm(form.MemoMessage->font());
  const QStringList lines = form.MemoMessage->toPlainText().split('\n');
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
  const int width = std::clamp(widest + kFrame, form.width(), std::max(form.width(), kMaxWidth));
  // Lines wider than the memo wrap.
  const int textWidth = std::max(1, width - kFrame);
  int rows = 0;
  for (const QString& line : lines) rows += 1 + fm.horizontalAdvance(line) / textWidth;
  const int height = std::clamp(rows * fm.lineSpacing() + kButtons, form.height(), std::max(form.height(), kMaxHeight));
  form.resize(width, height);
}

}  // namespace

TFormYesNo::TFormYesNo(QWidget* parent) : QDialog(parent) {
  QAccessible::installFactory(YesNoFormAccessibleFactory);
  setObjectName("FormYesNo");
  // The program's name, as every box of the program has: the window says whose question it is.
  setWindowTitle(QCoreApplication::applicationName());
  setWindowFlag(Qt::WindowStaysOnTopHint);
  MemoMessage = new QTextEdit(this);
  MemoMessage->setObjectName("MemoMessage");
  MemoMessage->setReadOnly(true);
  MemoMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setBold(true);
  MemoMessage->setFont(font);
  // A screen reader names the text field, and reads the message as the box's own description, as it reads a
  // message box's text, when the box opens and whenever it comes back to the box.
  MemoMessage->setAccessibleName("Message");
  connect(MemoMessage, &QTextEdit::textChanged, this,
          [this] { setAccessibleDescription(MemoMessage->toPlainText().trimmed()); });
  ButtonNo = MakeButton(this, "ButtonNo", "No", 2);
  ButtonNo->SetCancel(true);
  ButtonYes = MakeButton(this, "ButtonYes", "Yes", 1);
  ButtonYes->setDefault(true);
  ButtonOK = MakeButton(this, "ButtonOK", "OK", 1);
  ButtonOK->setDefault(true);
  SavePos1 = new TSavePos(this);
  SavePos1->setObjectName("SavePos1");
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] {
    if (!isVisible()) return;
    show();
    raise();
    activateWindow();
  });
  Timer1->start();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ButtonNo);
  buttons->addWidget(ButtonYes);
  buttons->addWidget(ButtonOK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MemoMessage);
  layout->addLayout(buttons);
  resize(480, 220);
  ComponentsLoaded(this);
}

void TFormYesNo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // As a message box does: the reader speaks the box with its message as it opens.
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

bool ShowYesNoDialog(const std::string& message, const std::string& noCaption, const std::string& okCaption,
                     const std::string& yesCaption, Qt::Alignment alignment, bool noVisible, bool okOnly,
                     const QColor& colour) {
  TFormYesNo form;
  QString text = QString::fromStdString(UnescapeMessage(message)).replace("\r\n", "\n");
  // A short message stands lower in the memo. A line break that ends the text starts no line of its own.
  const qsizetype lines = text.count('\n') + (text.isEmpty() || text.endsWith('\n') ? 0 : 1);
  if (lines < 4) text.prepend("\n\n");
  form.MemoMessage->setPlainText(text);
  QTextCursor cursor(form.MemoMessage->document());
  cursor.select(QTextCursor::Document);
  QTextBlockFormat block;
  block.setAlignment(alignment);
  cursor.mergeBlockFormat(block);
  QPalette palette = form.MemoMessage->palette();
  palette.setColor(QPalette::Base, colour);
  form.MemoMessage->setPalette(palette);
  form.ButtonNo->setVisible(noVisible);
  if (noCaption != ",") form.ButtonNo->setText(QString::fromStdString(noCaption));
  if (okCaption != ",") form.ButtonOK->setText(QString::fromStdString(okCaption));
  if (yesCaption != ",") form.ButtonYes->setText(QString::fromStdString(yesCaption));
  if (okOnly) {
    form.ButtonNo->setVisible(false);
    form.ButtonYes->setVisible(false);
    form.ButtonOK->setVisible(true);
  } else {
    form.ButtonOK->setVisible(false);
    form.ButtonYes->setVisible(true);
  }
  for (TOptionButton* button : {form.ButtonNo, form.ButtonYes, form.ButtonOK})
    if (button->text().isEmpty()) button->setVisible(false);
  if (!form.ButtonOK->isHidden()) form.ButtonOK->setFocus();
  // The window's size before fitting is the designed one or the one the user gave it; that is what its position
  // saver keeps, unless the user resized the window while it showed.
  const QSize kept = form.size();
  FitYesNoFormToMessage(form);
  const QSize fitted = form.size();
  const bool yes = form.exec() == 1;
  if (form.size() == fitted) form.resize(kept);
  return yes;
}

bool ShowYesNoMessage(const std::string& message, Qt::Alignment alignment, bool noVisible, bool okOnly,
                      const QColor& colour) {
  return ShowYesNoDialog(message, ",", ",", ",", alignment, noVisible, okOnly, colour);
}

int YesNoMessageBox(const std::string& text, bool error, int flags) {
  const std::string message = error ? "\\nERROR\\n" + text : text;
  const QColor colour = error ? QColor(255, 128, 128) : QColor(255, 255, 128);
  const bool okOnly = YesNoShowsOnlyOk(flags);
  const bool yes = ShowYesNoDialog(message, ",", ",", ",", Qt::AlignLeft, !okOnly, okOnly, colour);
  return YesNoAnswerCode(yes, flags);
}

void InstallYesNoMessageBoxHandler() {
  ForgetPendingSettingsProblems();
  SetYesNoMessageBoxHandler(AskAboutSettingsWriteError);
  SetSettingsProblemHandler(CollectSettingsProblem);
}

void UninstallYesNoMessageBoxHandler() {
  SetYesNoMessageBoxHandler(nullptr);
  SetSettingsProblemHandler(nullptr);
  ForgetPendingSettingsProblems();
}

}  // namespace tidewell
