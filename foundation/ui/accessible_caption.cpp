/*
 * Sets what a screen reader speaks for a control, through its accessible name and description or,
 * for a drop-down inside a parent, through a hidden buddy label.
 */
#include "foundation/ui/accessible_caption.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QWidget>

namespace tidewell {

void NameAfterCaption(QWidget* control, const QString& caption, const QString& unit) {
  if (!control) return;
  const QString name = caption.trimmed();
  QString description = unit.trimmed();
  if (auto* button = qobject_cast<QAbstractButton*>(control); button && !button->text().isEmpty()) {
    // The caption takes the unit's place here, so a unit given for such a button is dropped.
    description = name;
  } else if (control->accessibleName() != name) {
    control->setAccessibleName(name);
  }
  if (control->accessibleDescription() != description) control->setAccessibleDescription(description);
}

void SayAs(QWidget* control, const QString& name) {
  if (!control) return;
  auto* combo = qobject_cast<QComboBox*>(control);
  if (!combo || !control->parentWidget()) {
    if (control->accessibleName() != name) control->setAccessibleName(name);
    return;
  }
  // The property tells a label made here from a visible one with the same buddy, so a repeated
  // call renames it instead of adding another.
  for (QLabel* label : control->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (label->buddy() == control && label->property("tw-reader-caption").toBool()) {
      label->setText(name);
      return;
    }
  auto* label = new QLabel(name, control->parentWidget());
  label->setProperty("tw-reader-caption", true);
  label->hide();
  label->setBuddy(control);
}

QString WithoutMnemonic(const QString& caption) {
  QString out;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') ++i;  // the character after it is the one shown
    // In "Set && Drift" the first & is skipped and the second kept; a lone & at the end leaves
    // nothing to add.
    if (i < caption.size()) out += caption[i];
  }
  return out;
}

}  // namespace tidewell
