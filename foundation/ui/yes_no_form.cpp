#include "foundation/ui/yes_no_form.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/ini_read_order.h"
#include "foundation/persist_text.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/option_button.h"
#include "foundation/ui/save_pos.h"

namespace tidewell {

namespace {

TOptionButton* MakeButton(QWidget* parent, const char* name, const char* caption, int result) {
  auto* button = new TOptionButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->SetModalResult(result);
  return button;
}

}  // namespace

TFormYesNo::TFormYesNo(QWidget* parent) : QDialog(parent) {
  setObjectName("FormYesNo");
  setWindowTitle(" ");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  MemoMessage = new QTextEdit(this);
  MemoMessage->setObjectName("MemoMessage");
  MemoMessage->setReadOnly(true);
  MemoMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setBold(true);
  MemoMessage->setFont(font);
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

bool ShowYesNoDialog(const std::string& message, const std::string& noCaption, const std::string& okCaption,
                     const std::string& yesCaption, Qt::Alignment alignment, bool noVisible, bool okOnly,
                     const QColor& colour) {
  TFormYesNo form;
  QString text = QString::fromStdString(UnescapeMessage(message)).replace("\r\n", "\n");
  if (text.count('\n') + 1 < 4) text.prepend("\n\n");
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
  return form.exec() == 1;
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
  SetYesNoMessageBoxHandler(YesNoMessageBox);
}

}  // namespace tidewell
