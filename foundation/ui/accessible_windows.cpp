#include "foundation/ui/accessible_windows.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QToolButton>

#include "foundation/ui/accessible_caption.h"
#include "foundation/ui/accessible_leaf.h"

namespace tidewell {

namespace {

// A window of the program's own class that is a plain widget: a frame while it is a window of its own, a panel
// named by its caption while it sits docked in another.
class TPlainWindowAccessible : public QAccessibleWidget {
 public:
  explicit TPlainWindowAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
  QAccessible::Role role() const override { return widget()->isWindow() ? QAccessible::Window : QAccessible::Pane; }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty() && !widget()->isWindow())
      return widget()->windowTitle();
    return QAccessibleWidget::text(t);
  }
  // A reader brings a window forward by giving it the focus.
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isWindow() && !names.contains(setFocusAction())) names << setFocusAction();
    return names;
  }
  void doAction(const QString& action) override {
    if (action == setFocusAction() && widget()->isWindow()) {
      widget()->raise();
      widget()->activateWindow();
      return;
    }
    QAccessibleWidget::doAction(action);
  }
};

QAccessibleInterface* PlainWindowFactory(const QString& key, QObject* object) {
  // Asked with the object's own class first: a class of the program's own that Qt's factory does not know.
  if (!object->isWidgetType() || key != QLatin1String(object->metaObject()->className())) return nullptr;
  auto* w = static_cast<QWidget*>(object);
  if (!w->isWindow() || w->inherits("QDialog") || w->inherits("QMainWindow") || w->inherits("QMenu")) return nullptr;
  // Only a widget whose nearest class Qt knows is the plain widget.
  const QMetaObject* mo = object->metaObject();
  while (mo && QByteArray(mo->className()).startsWith("tidewell::")) mo = mo->superClass();
  if (!mo || mo != &QWidget::staticMetaObject) return nullptr;
  return new TPlainWindowAccessible(w);
}

// A command of a menu or of the menu bar as a reader finds it. Pressed through the bus it runs once the call has
// returned, as a pressed button does: a command that opens a modal window (Options ...) would otherwise hold the
// reader's call, and the reader with it, until that window closes.
class TMenuCommandAccessible : public TAccessibleLeaf<QWidget>, public QAccessibleActionInterface {
 public:
  TMenuCommandAccessible(QWidget* owner, QAction* action) : TAccessibleLeaf(owner), FAction(action) {}

  bool isValid() const override { return FOwner && FAction; }
  QObject* object() const override { return FAction; }
  // A command that opens a menu holds that menu.
  QAccessibleInterface* child(int index) const override {
    return index == 0 && FAction && FAction->menu() ? QAccessible::queryAccessibleInterface(FAction->menu()) : nullptr;
  }
  int childCount() const override { return FAction && FAction->menu() ? 1 : 0; }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && FAction && child->object() == FAction->menu() ? 0 : -1;
  }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name) return WithoutMnemonic(FAction->text());
    if (t == QAccessible::Accelerator) {
      if (!FAction->shortcut().isEmpty()) return FAction->shortcut().toString(QKeySequence::NativeText);
      const QString text = FAction->text();
      for (qsizetype i = text.indexOf('&'); i >= 0 && i + 1 < text.size(); i = text.indexOf('&', i + 2))
        if (text[i + 1] != '&') return QStringLiteral("Alt+") + text[i + 1].toUpper();
      return {};
    }
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    QRect r;
    if (auto* menu = qobject_cast<QMenu*>(FOwner.data())) r = menu->actionGeometry(FAction);
    if (auto* bar = qobject_cast<QMenuBar*>(FOwner.data())) r = bar->actionGeometry(FAction);
    return QRect(FOwner->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override {
    return FAction && FAction->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.invisible = !FOwner->isVisible() || !FAction->isVisible();
    QAction* active = nullptr;
    if (auto* menu = qobject_cast<QMenu*>(FOwner.data())) active = menu->activeAction();
    if (auto* bar = qobject_cast<QMenuBar*>(FOwner.data())) active = bar->activeAction();
    s.focused = active == FAction;
    s.disabled = FAction->isSeparator() || !FAction->isEnabled();
    s.checkable = FAction->isCheckable();
    s.checked = FAction->isChecked();
    s.hasPopup = FAction->menu() != nullptr;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override {
    if (!isValid() || FAction->isSeparator()) return {};
    return {FAction->menu() ? showMenuAction() : pressAction()};
  }
  void doAction(const QString& name) override {
    if (!isValid() || !FAction->isEnabled()) return;
    if (name == pressAction()) {
      // After the call's answer: dropped when the command is gone meanwhile.
      QMetaObject::invokeMethod(FAction.data(), &QAction::trigger, Qt::QueuedConnection);
    } else if (name == showMenuAction()) {
      if (FAction->menu() && FAction->menu()->isVisible())
        FAction->menu()->hide();
      else if (auto* menu = qobject_cast<QMenu*>(FOwner.data()))
        menu->setActiveAction(FAction);
      else if (auto* bar = qobject_cast<QMenuBar*>(FOwner.data()))
        bar->setActiveAction(FAction);
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<QAction> FAction;
};

// A command's button of a toolbar, as Qt reads one, except that pressed through the bus it runs once the call has
// returned, as a menu command does: a command that opens a modal window ("Find...") would otherwise hold the
// reader's call until that window closes.
class TCommandButtonAccessible : public QAccessibleWidget {
 public:
  explicit TCommandButtonAccessible(QToolButton* button) : QAccessibleWidget(button, QAccessible::PushButton) {}
  QToolButton* Button() const { return static_cast<QToolButton*>(widget()); }
  QAccessible::Role role() const override {
    return Button()->isCheckable() ? QAccessible::CheckBox : QAccessible::PushButton;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return WithoutMnemonic(Button()->text());
    if (t == QAccessible::Accelerator && Button()->defaultAction())
      return Button()->defaultAction()->shortcut().toString(QKeySequence::NativeText);
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = Button()->isCheckable();
    s.checked = Button()->isChecked();
    s.pressed = Button()->isDown();
    return s;
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (Button()->isEnabled()) names.prepend(Button()->isCheckable() ? toggleAction() : pressAction());
    return names;
  }
  void doAction(const QString& action) override {
    if ((action == pressAction() || action == toggleAction()) && Button()->isEnabled())
      QMetaObject::invokeMethod(Button(), &QAbstractButton::click, Qt::QueuedConnection);
    else
      QAccessibleWidget::doAction(action);
  }
};

QAccessibleInterface* CommandButtonFactory(const QString& key, QObject* object) {
  if (key != QLatin1String("QToolButton")) return nullptr;
  auto* button = qobject_cast<QToolButton*>(object);
  if (!button || !button->defaultAction() || button->menu() || button->defaultAction()->menu()) return nullptr;
  return new TCommandButtonAccessible(button);
}

// Qt asks for an action's own interface before it makes one for a menu's entry.
QAccessibleInterface* MenuCommandFactory(const QString&, QObject* object) {
  auto* action = qobject_cast<QAction*>(object);
  if (!action) return nullptr;
  for (QObject* owner : action->associatedObjects())
    if (qobject_cast<QMenu*>(owner) || qobject_cast<QMenuBar*>(owner))
      return new TMenuCommandAccessible(static_cast<QWidget*>(owner), action);
  return nullptr;
}

class TComboFollower : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish)
      if (auto* combo = qobject_cast<QComboBox*>(watched)) FollowChoicesOfTheBus(combo);
    return false;
  }
};

}  // namespace

void FollowChoicesOfTheBus(QComboBox* combo) {
  if (!combo || combo->property("tw-follows-bus").toBool()) return;
  combo->setProperty("tw-follows-bus", true);
  QAbstractItemView* view = combo->view();
  QItemSelectionModel* selection = view->selectionModel();
  if (!selection) return;
  // The list's selection stands on the value while the list is closed, so that choosing any other item over the
  // bus is a change.
  const auto showValue = [combo, view] {
    QItemSelectionModel* s = view->selectionModel();
    if (!s || view->isVisible()) return;
    const QModelIndex value =
        combo->model()->index(combo->currentIndex(), combo->modelColumn(), combo->rootModelIndex());
    if (value.isValid() && !s->isSelected(value)) s->select(value, QItemSelectionModel::ClearAndSelect);
  };
  QObject::connect(combo, &QComboBox::currentIndexChanged, combo, showValue);
  showValue();
  QObject::connect(selection, &QItemSelectionModel::selectionChanged, combo, [combo, view] {
    const QModelIndexList chosen = view->selectionModel()->selectedIndexes();
    if (chosen.size() != 1 || chosen.front().parent() != combo->rootModelIndex()) return;
    const int row = chosen.front().row();
    if (row == combo->currentIndex()) return;
    const bool open = view->isVisible();
    // In the open list the keys and the pointer move the current item with the selection: the list chooses
    // when it closes. A selection elsewhere came over the bus.
    if (open && view->currentIndex().row() == row) return;
    combo->setCurrentIndex(row);
    if (open) combo->hidePopup();
    emit combo->activated(row);
    emit combo->textActivated(combo->itemText(row));
  });
}

void InstallAccessibleWindows() {
  QAccessible::installFactory(PlainWindowFactory);
  QAccessible::installFactory(MenuCommandFactory);
  QAccessible::installFactory(CommandButtonFactory);
  static QPointer<TComboFollower> follower;
  if (!follower && qApp) {
    follower = new TComboFollower(qApp);
    qApp->installEventFilter(follower);
  }
}

}  // namespace tidewell
