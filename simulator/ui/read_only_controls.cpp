#include "simulator/ui/read_only_controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QRadioButton>
#include <QWidget>

namespace tidewell {

namespace {

constexpr const char* kReadOnlyProperty = "TidewellReadOnly";

// Eats what would change a read-only control; the focus keys and the menu keys pass.
class TReadOnlyGate : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->property(kReadOnlyProperty).toBool()) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
        return true;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        switch (static_cast<QKeyEvent*>(event)->key()) {
          case Qt::Key_Space:
          case Qt::Key_Select:
          case Qt::Key_Left:
          case Qt::Key_Right:
          case Qt::Key_Up:
          case Qt::Key_Down:
          case Qt::Key_PageUp:
          case Qt::Key_PageDown:
          case Qt::Key_Home:
          case Qt::Key_End:
          case Qt::Key_F4:
            return true;
          default:
            return false;
        }
      default:
        return false;
    }
  }
};

QAccessible::Role RoleOf(QWidget* Control) {
  if (qobject_cast<QComboBox*>(Control)) return QAccessible::ComboBox;
  if (qobject_cast<QRadioButton*>(Control)) return QAccessible::RadioButton;
  if (qobject_cast<QCheckBox*>(Control)) return QAccessible::CheckBox;
  return QAccessible::Button;
}

// What a screen reader hears of a read-only control: its kind, its value and that it can be read but not changed.
// It offers no action that changes it or opens its list, only the focus, from where its value menu opens.
class TReadOnlyAccessible : public QAccessibleWidget {
 public:
  explicit TReadOnlyAccessible(QWidget* Control) : QAccessibleWidget(Control, RoleOf(Control)) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    if (const auto* b = qobject_cast<const QAbstractButton*>(widget()); b && b->isCheckable()) {
      s.checkable = true;
      s.checked = b->isChecked();
    }
    return s;
  }
  QString text(QAccessible::Text t) const override {
    QString said = QAccessibleWidget::text(t);
    if (!said.isEmpty()) return said;
    if (const auto* b = qobject_cast<const QAbstractButton*>(widget()); b && t == QAccessible::Name)
      return b->text().remove(QLatin1Char('&'));
    if (const auto* c = qobject_cast<const QComboBox*>(widget()); c && t == QAccessible::Value) return c->currentText();
    return said;
  }
  // A list's items, the one it shows selected, are what a screen reader reads its choice from: the list's own
  // view of them stays under it (a choice made there is refused as any other change).
  int childCount() const override { return ItemView() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 && ItemView() ? QAccessible::queryAccessibleInterface(ItemView()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && ItemView() && child->object() == ItemView() ? 0 : -1;
  }

 private:
  QAbstractItemView* ItemView() const {
    const auto* c = qobject_cast<const QComboBox*>(widget());
    return c ? c->view() : nullptr;
  }
};

QAccessibleInterface* ReadOnlyAccessibleFactory(const QString& key, QObject* object) {
  if (!object || !object->isWidgetType() || !object->property(kReadOnlyProperty).toBool()) return nullptr;
  if (key != QLatin1String(object->metaObject()->className())) return nullptr;
  return new TReadOnlyAccessible(static_cast<QWidget*>(object));
}

}  // namespace

QPalette GreyedPalette(QPalette Colours) {
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
          QPalette::ButtonText, QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow,
          QPalette::Highlight, QPalette::HighlightedText})
      Colours.setColor(group, role, Colours.color(QPalette::Disabled, role));
  return Colours;
}

void ShowControlReadOnly(QWidget* Control, bool ReadOnly, const QPalette& Colours) {
  static TReadOnlyGate* gate = [] {
    QAccessible::installFactory(ReadOnlyAccessibleFactory);
    return new TReadOnlyGate;
  }();
  const bool was = Control->property(kReadOnlyProperty).toBool();
  if (ReadOnly && !Control->property(kReadOnlyProperty).isValid()) Control->installEventFilter(gate);
  if (was != ReadOnly) {
    // A screen reader's view of the control is made anew: the read-only one while it is read-only, Qt's own,
    // with its actions, otherwise.
    if (QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(Control))
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(seen));
  }
  if (ReadOnly || Control->property(kReadOnlyProperty).isValid()) Control->setProperty(kReadOnlyProperty, ReadOnly);
  QPalette shown = Colours;
  if (ReadOnly) {
    shown = GreyedPalette(Colours);
    // The focus is drawn in the highlight: kept, so that the keyboard's place shows on a greyed control too.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
      shown.setColor(group, QPalette::Highlight, Colours.color(group, QPalette::Highlight));
  }
  Control->setPalette(shown);
  if (was != ReadOnly) {
    QAccessible::State changed;
    changed.readOnly = true;
    QAccessibleStateChangeEvent event(Control, changed);
    QAccessible::updateAccessibility(&event);
  }
}

}  // namespace tidewell
