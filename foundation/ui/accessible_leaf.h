#pragma once

// What a screen reader reads of a part a widget paints itself, with no widget of its own (a cell of a grid, a
// tab of a strip, a menu's command): it stands in its owner's window, under its owner, and has no parts of its own
// unless it says so. An owner that is gone leaves it without a window or parent.

#include <QAccessible>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace tidewell {

template <class Owner>
class TAccessibleLeaf : public QAccessibleInterface {
 public:
  explicit TAccessibleLeaf(Owner* owner) : FOwner(owner) {}

  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return FOwner ? FOwner->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FOwner.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

 protected:
  QPointer<Owner> FOwner;
};

}  // namespace tidewell
