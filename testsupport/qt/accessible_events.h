#pragma once

// What a screen reader is told, heard inside the test process: while a ScopedAccessibleEvents lives, every event
// the widgets send through QAccessible::updateAccessibility comes to it instead of to a bridge, read as a bridge
// reads it when it comes (the part's role, name, description and state then). The offscreen platform has no
// bridge, so Qt says no reader listens and the widgets that tell a reader only while one listens say nothing: the
// platform's accessibility is made active for that time, and put back after.

#include <QAccessible>
#include <QString>

#include <functional>
#include <string>
#include <vector>

// The platform's accessibility switch has no public header: Qt's own bridges set it when a reader is there. The
// two members used here are exported functions of QtGui, declared as they are.
class QPlatformAccessibility {
 public:
  void setActive(bool active);
};
class QPlatformIntegration {
 public:
  QPlatformAccessibility* accessibility() const;
};
class QGuiApplicationPrivate {
 public:
  static QPlatformIntegration* platform_integration;
};

namespace tidewell::test {

struct ToldEvent {
  QAccessible::Event Type = QAccessible::InvalidEvent;
  const QAccessibleInterface* Part = nullptr;  // compare only: the part may be gone later
  QAccessible::Role Role = QAccessible::NoRole;
  std::string Name, Description;
  QAccessible::State State;    // the part's state when it was told
  QAccessible::State Changed;  // a state change: the states that changed
};

class ScopedAccessibleEvents {
 public:
  ScopedAccessibleEvents() : previous_(QAccessible::installUpdateHandler(&ScopedAccessibleEvents::Handle)) {
    Current() = this;
    wasActive_ = QAccessible::isActive();
    SetActive(true);
  }
  ~ScopedAccessibleEvents() {
    SetActive(wasActive_);
    QAccessible::installUpdateHandler(previous_);
    Current() = nullptr;
  }
  ScopedAccessibleEvents(const ScopedAccessibleEvents&) = delete;
  ScopedAccessibleEvents& operator=(const ScopedAccessibleEvents&) = delete;

  // Whether a reader listens now (false when the platform has no switch).
  bool Active() const { return QAccessible::isActive(); }
  const std::vector<ToldEvent>& Events() const { return events_; }
  std::vector<ToldEvent> Of(QAccessible::Event type) const {
    std::vector<ToldEvent> of;
    for (const ToldEvent& e : events_)
      if (e.Type == type) of.push_back(e);
    return of;
  }
  void Clear() { events_.clear(); }

 private:
  static ScopedAccessibleEvents*& Current() {
    static ScopedAccessibleEvents* current = nullptr;
    return current;
  }
  static void SetActive(bool active) {
    if (QGuiApplicationPrivate::platform_integration)
      if (QPlatformAccessibility* a = QGuiApplicationPrivate::platform_integration->accessibility())
        a->setActive(active);
  }
  static void Handle(QAccessibleEvent* event) {
    ScopedAccessibleEvents* self = Current();
    if (!self) return;
    ToldEvent told;
    told.Type = event->type();
    if (QAccessibleInterface* part = event->accessibleInterface(); part && part->isValid()) {
      told.Part = part;
      told.Role = part->role();
      told.Name = part->text(QAccessible::Name).toStdString();
      told.Description = part->text(QAccessible::Description).toStdString();
      told.State = part->state();
    }
    if (told.Type == QAccessible::StateChanged)
      told.Changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
    self->events_.push_back(std::move(told));
  }

  QAccessible::UpdateHandler previous_;
  bool wasActive_ = false;
  std::vector<ToldEvent> events_;
};

}  // namespace tidewell::test
