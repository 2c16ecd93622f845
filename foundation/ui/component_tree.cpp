/*
 * Finds owners by climbing Qt's parent chain and owned components by descending through children;
 * both directions stop by the same IsComponentOwner test, so they agree. The owner mark is a
 * dynamic property on the widget itself. Loading is a separate walk that also enters frames and
 * nested windows.
 */
#include "foundation/ui/component_tree.h"

#include <QVariant>
#include <QWidget>

namespace tidewell {

namespace {

constexpr const char* kOwnerMark = "twComponentOwner";

void CollectOwned(const QObject* node, std::vector<QObject*>& out) {
  for (QObject* child : node->children()) {
    out.push_back(child);
    // A nested frame is listed, but its contents are not: window > group box > edit gives both
    // group box and edit.
    if (!IsComponentOwner(child)) CollectOwned(child, out);
  }
}

}  // namespace

void ComponentsLoaded(QObject* root) {
  if (!root) return;
  // Components no longer loading are skipped, so the walk can be repeated after adding controls.
  if (auto* c = dynamic_cast<IComponentLoad*>(root); c && c->IsLoading()) c->Loaded();
  // Loaded may add or remove children: walk a copy.
  const QObjectList children = root->children();
  for (QObject* child : children) ComponentsLoaded(child);
}

bool IsComponentLoading(const QObject* component) {
  auto* c = dynamic_cast<const IComponentLoad*>(component);
  return c && c->IsLoading();
}

void SetComponentOwner(QWidget* widget, bool owner) {
  if (widget) widget->setProperty(kOwnerMark, owner);
}

bool IsWindowObject(const QObject* object) {
  auto* w = qobject_cast<const QWidget*>(object);
  return w && w->isWindow();
}

bool IsComponentOwner(const QObject* object) {
  auto* w = qobject_cast<const QWidget*>(object);
  // An unmarked widget returns an invalid QVariant, which toBool reads as false.
  return w && (w->isWindow() || w->property(kOwnerMark).toBool());
}

QObject* ComponentOwner(const QObject* component) {
  if (!component) return nullptr;
  for (QObject* p = component->parent(); p; p = p->parent())
    if (IsComponentOwner(p)) return p;
  return nullptr;
}

QWidget* OwnerWindow(const QObject* component) {
  for (QObject* o = ComponentOwner(component); o; o = ComponentOwner(o))
    if (IsWindowObject(o)) return static_cast<QWidget*>(o);
  return nullptr;
}

std::vector<QObject*> OwnedComponents(const QObject* owner) {
  std::vector<QObject*> out;
  if (owner) CollectOwned(owner, out);
  return out;
}

TFrame::TFrame(QWidget* parent) : QFrame(parent) {
  SetComponentOwner(this);
}

}  // namespace tidewell
