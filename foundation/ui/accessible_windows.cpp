#include "foundation/ui/accessible_windows.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>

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
    const QModelIndex value = combo->model()->index(combo->currentIndex(), combo->modelColumn(), combo->rootModelIndex());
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
  static QPointer<TComboFollower> follower;
  if (!follower && qApp) {
    follower = new TComboFollower(qApp);
    qApp->installEventFilter(follower);
  }
}

}  // namespace tidewell
