/*
 * Turns a click on a dialog button into saving or restoring the settings of the button's owner
 * and, where that owner is a dialog, into its result. Clicked runs the OnClick hook, then acts by
 * button type, with Validate standing before either kind of save. A result other than 0 closes the
 * dialog; 0 leaves it open.
 */
#include "foundation/ui/option_button.h"

#include <QDialog>
#include <QShortcut>

#include "foundation/ui/check_legal.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/ini_save.h"
#include "foundation/ui/yes_no_form.h"

namespace tidewell {

TOptionButton::TOptionButton(QWidget* parent) : QPushButton(parent) {
  connect(this, &QPushButton::clicked, this, [this] { Clicked(); });
}

void TOptionButton::SetCancel(bool value) {
  FCancel = value;
  if (value && !FEscape) {
    // It goes through click(), so Esc takes the same path as the mouse and does nothing while the
    // button is disabled.
    FEscape = new QShortcut(
        QKeySequence(Qt::Key_Escape), this, this, [this] { click(); }, Qt::WindowShortcut);
  } else if (!value && FEscape) {
    delete FEscape;
    FEscape = nullptr;
  }
}

void TOptionButton::SetButtonType(TOptionButtonType type) {
  FButtonType = type;
  const char* name = nullptr;
  const char* caption = nullptr;
  switch (type) {
    case obOK:
      name = "ButtonOK", caption = "OK";
      break;
    case obCancel:
      name = "ButtonCancel", caption = "Cancel";
      break;
    case obSave:
      name = "ButtonSave", caption = "&Save";
      break;
    case obRestore:
      name = "ButtonRestore", caption = "&Restore";
      break;
    case obNone:
      return;
  }
  setObjectName(name);
  if (text().isEmpty() || text().contains("Button")) setText(caption);
  if (type == obOK) setDefault(true);
  if (type == obCancel) SetCancel(true);
}

bool TOptionButton::Validate(QObject* owner, int& result) {
  std::string reasons;
  QObject* failing = CheckControls(owner, !FCheckAll, reasons);
  if (!failing) return true;
  // A failed check overrides a ModalResult set on the button, so the dialog stays open.
  result = 0;
  if (auto* widget = qobject_cast<QWidget*>(failing)) widget->setFocus();
  if (FShowReason) ShowYesNoMessage(reasons, Qt::AlignLeft, false, true, QColor(255, 255, 128));
  return false;
}

void TOptionButton::Clicked() {
  if (OnClick) OnClick();
  QObject* owner = ComponentOwner(this);
  // Read after OnClick, so the hook can still change the ModalResult this click uses.
  int result = FModalResult;
  bool setResult = FModalResult != 0;
  switch (FButtonType) {
    case obOK:
      setResult = true;
      if (Validate(owner, result)) {
        SaveAllSettings(owner);
        result = 1;
      }
      break;
    case obCancel:
      RestoreAllSettings(owner);
      setResult = true;
      result = 2;
      break;
    case obSave:
      setResult = true;
      if (Validate(owner, result)) SaveAllSettings(owner);
      result = 0;
      break;
    case obRestore:
      RestoreAllSettings(owner);
      setResult = true;
      result = 0;
      break;
    case obNone:
      break;
  }
  auto* dialog = qobject_cast<QDialog*>(owner);
  // An owner that is no dialog has had its settings saved or restored by now but receives no
  // result.
  if (!setResult || !dialog || !IsWindowObject(dialog)) return;
  if (result != 0)
    dialog->done(result);
  else
    dialog->setResult(0);
}

}  // namespace tidewell
