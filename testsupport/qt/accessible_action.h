#pragma once

// What a screen reader does with a control: asks the accessibility bus for the actions the control offers and
// runs one of them ("Toggle", "Press"). An action the control does not offer (or a control without an action
// interface) is refused, as a screen reader would find it missing.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QString>
#include <QWidget>

namespace tidewell::test {

// Runs `action` (QAccessibleActionInterface::toggleAction(), pressAction() ...) on `control`; false when the
// control does not offer it.
inline bool DoAccessibleAction(QWidget* control, const QString& action) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
  if (!a || !a->actionInterface() || !a->actionInterface()->actionNames().contains(action)) return false;
  a->actionInterface()->doAction(action);
  return true;
}

}  // namespace tidewell::test
