#include "foundation/ui/accessible_windows.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTextDocumentFragment>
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

// The tool tip Qt makes a command's of its text when it has none of its own ("&Options ..." gives "Options"):
// asked of Qt itself, so that the two never differ.
QString PlainCommandText(const QString& text) {
  return QAction(text).toolTip();
}

// A command of a menu or of the menu bar as a reader finds it. Pressed through the bus it runs once the call has
// returned, as a pressed button does: a command that opens a modal window (Options ...) would otherwise hold the
// reader's call, and the reader with it, until that window closes.
class TMenuCommandAccessible : public TAccessibleLeaf<QWidget>, public QAccessibleActionInterface {
 public:
  TMenuCommandAccessible(QWidget* owner, QAction* action) : TAccessibleLeaf(owner), FAction(action) {}

  bool isValid() const override { return FAction && Owner(); }
  QWindow* window() const override { return Owner() ? Owner()->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Owner()); }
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
    // A tool tip of the command's own (not the one Qt makes of its text) says more than its name: why it is
    // greyed, say.
    if (t == QAccessible::Description && FAction->toolTip() != PlainCommandText(FAction->text()))
      return FAction->toolTip();
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    QRect r;
    if (auto* menu = qobject_cast<QMenu*>(Owner())) r = menu->actionGeometry(FAction);
    if (auto* bar = qobject_cast<QMenuBar*>(Owner())) r = bar->actionGeometry(FAction);
    return QRect(Owner()->mapToGlobal(r.topLeft()), r.size());
  }
  // A command that is on or off (Run) reads as a check box: the accessibility bus has no state that says a
  // menu item can be checked, so an unchecked one would read as a plain command.
  QAccessible::Role role() const override {
    if (FAction && FAction->isSeparator()) return QAccessible::Separator;
    return FAction && FAction->isCheckable() ? QAccessible::CheckBox : QAccessible::MenuItem;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.invisible = !Owner()->isVisible() || !FAction->isVisible();
    QAction* active = nullptr;
    if (auto* menu = qobject_cast<QMenu*>(Owner())) active = menu->activeAction();
    if (auto* bar = qobject_cast<QMenuBar*>(Owner())) active = bar->activeAction();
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
    if (FAction->menu()) return {showMenuAction()};
    return FAction->isCheckable() ? QStringList{toggleAction(), pressAction()} : QStringList{pressAction()};
  }
  void doAction(const QString& name) override {
    if (!isValid() || !FAction->isEnabled()) return;
    if (name == pressAction() || (name == toggleAction() && FAction->isCheckable())) {
      // After the call's answer: dropped when the command is gone meanwhile.
      QMetaObject::invokeMethod(FAction.data(), &QAction::trigger, Qt::QueuedConnection);
    } else if (name == showMenuAction()) {
      if (FAction->menu() && FAction->menu()->isVisible())
        FAction->menu()->hide();
      else if (auto* menu = qobject_cast<QMenu*>(Owner()))
        menu->setActiveAction(FAction);
      else if (auto* bar = qobject_cast<QMenuBar*>(Owner()))
        bar->setActiveAction(FAction);
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // A command has one interface however many menus hold it ("Copy" in a window's two menus): it reads as the
  // entry of the menu that shows it (the one on it first), else of the menu it was first found in.
  QWidget* Owner() const {
    if (!FAction) return nullptr;
    QWidget* shown = nullptr;
    QWidget* held = nullptr;
    for (QObject* o : FAction->associatedObjects()) {
      auto* menu = qobject_cast<QMenu*>(o);
      auto* bar = qobject_cast<QMenuBar*>(o);
      QWidget* w = menu ? static_cast<QWidget*>(menu) : bar;
      if (!w) continue;
      if (!held) held = w;
      if (!w->isVisible()) continue;
      if ((menu && menu->activeAction() == FAction) || (bar && bar->activeAction() == FAction)) return w;
      if (!shown) shown = w;
    }
    if (shown) return shown;
    return FOwner ? FOwner.data() : held;
  }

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

// A message box as an alert whose description is its message (and the text under it): a reader speaks it with
// the window as the box opens, before the button that has the focus. A description set on the box wins.
class TMessageBoxAccessible : public QAccessibleWidget {
 public:
  explicit TMessageBoxAccessible(QMessageBox* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}
  QMessageBox* Box() const { return static_cast<QMessageBox*>(widget()); }
  static QString Plain(const QString& text) {
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
  }
  QString Message() const {
    QString message = Plain(Box()->text()).trimmed();
    const QString more = Plain(Box()->informativeText()).trimmed();
    if (!more.isEmpty()) message += (message.isEmpty() ? QString() : QStringLiteral("\n")) + more;
    return message;
  }
  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: {
        const QString name = QAccessibleWidget::text(t);
        return name.isEmpty() ? Message() : name;
      }
      case QAccessible::Description:
        return widget()->accessibleDescription().isEmpty() ? Message() : widget()->accessibleDescription();
      case QAccessible::Value:
        return Plain(Box()->text());
      case QAccessible::Help:
        return Box()->detailedText();
      default:
        return QAccessibleWidget::text(t);
    }
  }
};

QAccessibleInterface* MessageBoxFactory(const QString& key, QObject* object) {
  if (key != QLatin1String("QMessageBox")) return nullptr;
  auto* box = qobject_cast<QMessageBox*>(object);
  return box ? new TMessageBoxAccessible(box) : nullptr;
}

// The application's style, except that the keys stop on a menu's greyed commands.
class TGreyedCommandsStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* answer) const override {
    if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
    return QProxyStyle::styleHint(hint, option, widget, answer);
  }
};

// Keeps, on the widget it watches, whether its last menu event came from the keyboard.
class TMenuRequestWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ContextMenu)
      watched->setProperty("tw-menu-from-keyboard",
                           static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard);
    return false;
  }
};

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

void LetKeysReachGreyedCommands(QMenu* menu) {
  if (!menu || dynamic_cast<TGreyedCommandsStyle*>(menu->style())) return;
  // A style of the application's own kind underneath: the menu looks as every other menu does.
  QStyle* base = QStyleFactory::create(QApplication::style()->name());
  auto* style = base ? new TGreyedCommandsStyle(base) : new TGreyedCommandsStyle;
  style->setParent(menu);
  menu->setStyle(style);
}

void StartMenuAtFirstCommand(QMenu* menu) {
  if (!menu) return;
  const bool greyedToo = menu->style()->styleHint(QStyle::SH_Menu_AllowActiveAndDisabled, nullptr, menu);
  for (QAction* a : menu->actions())
    if (a->isVisible() && !a->isSeparator() && (a->isEnabled() || greyedToo)) {
      menu->setActiveAction(a);
      return;
    }
}

void WatchMenuRequests(QWidget* widget) {
  if (!widget || widget->property("tw-menu-watched").toBool()) return;
  widget->setProperty("tw-menu-watched", true);
  widget->installEventFilter(new TMenuRequestWatch(widget));
}

bool MenuAskedFromKeyboard(const QWidget* widget) {
  return widget && widget->property("tw-menu-from-keyboard").toBool();
}

bool AsksForMenu(const QKeyEvent* event) {
  return event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
}

void InstallAccessibleWindows() {
  QAccessible::installFactory(MessageBoxFactory);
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
