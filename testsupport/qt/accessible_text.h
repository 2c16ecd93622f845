#pragma once

// What a screen reader reads of a window: it asks the accessibility bus for the window's name and walks the
// window's accessible children, reading the whole text of every text control through its text interface and
// the name of every push button it can reach. Hidden controls are passed over, as a reader passes them.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTextInterface>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

namespace tidewell::test {

struct AccessibleReading {
  std::string Name;                  // the window's name (its caption)
  std::vector<std::string> Texts;    // every text control's whole text, its lines joined by '\n'
  std::vector<std::string> Buttons;  // the names of the push buttons that show
};

namespace accessible_detail {

inline std::string LinesOf(QString text) {
  text.replace(QChar(0x2029), '\n').replace(QChar(0x2028), '\n');
  return text.toStdString();
}

template <typename Visit>
void Walk(QAccessibleInterface* a, const Visit& visit, int depth = 0) {
  if (!a || depth > 32 || a->state().invisible) return;
  visit(a);
  for (int i = 0; i < a->childCount(); ++i) Walk(a->child(i), visit, depth + 1);
}

}  // namespace accessible_detail

// The reading of `window` (empty when the window has no accessible interface).
inline AccessibleReading ReadAccessibleWindow(QWidget* window) {
  AccessibleReading r;
  QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window);
  if (!top) return r;
  r.Name = top->text(QAccessible::Name).toStdString();
  accessible_detail::Walk(top, [&](QAccessibleInterface* a) {
    if (QAccessibleTextInterface* text = a->textInterface())
      r.Texts.push_back(accessible_detail::LinesOf(text->text(0, text->characterCount())));
    if (a->role() == QAccessible::PushButton) r.Buttons.push_back(a->text(QAccessible::Name).toStdString());
  });
  return r;
}

// Presses the showing push button of `window` named `name` through the bus, as a reader's Press does; false
// when the window has no such button.
inline bool PressAccessibleButton(QWidget* window, const std::string& name) {
  QAccessibleInterface* button = nullptr;
  accessible_detail::Walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface* a) {
    if (!button && a->role() == QAccessible::PushButton && a->text(QAccessible::Name).toStdString() == name &&
        a->actionInterface())
      button = a;
  });
  if (!button) return false;
  button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  return true;
}

}  // namespace tidewell::test
