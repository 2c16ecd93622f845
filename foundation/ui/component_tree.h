#pragma once

// The owner tree of persisted controls, on Qt's QObject parent tree.
//
// Owner: a component's owner is its nearest ancestor that is a window (QWidget::isWindow) or a frame (a TFrame,
// or any widget marked with SetComponentOwner). Containers in between (group boxes, tab pages, scroll areas,
// splitters) do not count, so a control's persisted name does not change when the layout does.
//
// Loading: Qt windows are built in code, not read from a description. Persisted controls start "loading": they
// neither save nor react to changes until ComponentsLoaded runs over them. Call it once a window's controls are
// built, named and set up (ComponentsLoaded(this) at the end of the window's constructor); it loads every
// persisted value. Controls added later are passed to it the same way.

#include <QFrame>
#include <vector>

namespace tidewell {

// Implemented by components that wait for ComponentsLoaded.
class IComponentLoad {
 public:
  virtual ~IComponentLoad() = default;
  // The component's set-up is complete: load persisted values, start reacting to changes.
  virtual void Loaded() = 0;
  virtual bool IsLoading() const = 0;
};

// Calls Loaded on root and every descendant that is still loading, parents before children, in child order.
void ComponentsLoaded(QObject* root);
// Whether the component waits for ComponentsLoaded.
bool IsComponentLoading(const QObject* component);

// Marks a widget as owner of the components inside it (as a frame is).
void SetComponentOwner(QWidget* widget, bool owner = true);
// A window or a marked widget.
bool IsComponentOwner(const QObject* object);
bool IsWindowObject(const QObject* object);
// The nearest owner above the component; nullptr when there is none.
QObject* ComponentOwner(const QObject* component);
// The nearest window up the owner chain, starting with the component's owner; nullptr when there is none.
QWidget* OwnerWindow(const QObject* component);
// The components owned by `owner` (not those of frames inside it), in tree order.
std::vector<QObject*> OwnedComponents(const QObject* owner);

// A frame: a panel that owns its controls, so that their persisted names start with the frame's name
// ("FramePGN1.Enable").
class TFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TFrame(QWidget* parent = nullptr);
};

}  // namespace tidewell
