#pragma once

// What a screen reader is told, heard inside the test process. Qt sends its accessibility events (focus, state,
// description, alert, table changes, ...) only while a reader listens, which on the offscreen platform none ever
// does. While a listener lives, Qt's accessibility is switched on as a reader's arrival does, every event comes to
// the listener instead of to a bridge, read as a bridge reads it when it comes (the part's role, name,
// description and state then), and when it goes the switch and the previous handler are put back.
//
//   test::AccessibilityListener listener;
//   ASSERT_TRUE(listener.Active());
//   ... keys ...
//   EXPECT_EQ(listener.LastFocus().Name, "Edit PGN");

#include <dlfcn.h>

#include <QAccessible>
#include <QString>

#include <string>
#include <vector>

namespace tidewell::test {

struct HeardEvent {
  QAccessible::Event Type = QAccessible::InvalidEvent;
  const QAccessibleInterface* Part = nullptr;  // compare only: the part may be gone later
  QObject* Object = nullptr;                   // compare only, likewise
  QAccessible::Role Role = QAccessible::NoRole;
  std::string Name, Description;
  QAccessible::State State;    // the part's state when it was told
  QAccessible::State Changed;  // a state change: the states that changed
};

class AccessibilityListener {
 public:
  AccessibilityListener() : FPrevious(QAccessible::installUpdateHandler(&AccessibilityListener::Record)) {
    Current() = this;
    FWasActive = QAccessible::isActive();
    SetActive(true);
  }
  ~AccessibilityListener() {
    SetActive(FWasActive);
    QAccessible::installUpdateHandler(FPrevious);
    Current() = nullptr;
  }
  AccessibilityListener(const AccessibilityListener&) = delete;
  AccessibilityListener& operator=(const AccessibilityListener&) = delete;

  // False when Qt could not be switched on (a platform of its own kind): the events then never come.
  bool Active() const { return QAccessible::isActive(); }
  const std::vector<HeardEvent>& Events() const { return FHeard; }
  void Clear() { FHeard.clear(); }
  // The events of one type, in order.
  std::vector<HeardEvent> Of(QAccessible::Event type) const {
    std::vector<HeardEvent> of;
    for (const HeardEvent& e : FHeard)
      if (e.Type == type) of.push_back(e);
    return of;
  }
  // The last focus event (an empty one when there was none).
  HeardEvent LastFocus() const {
    const std::vector<HeardEvent> focus = Of(QAccessible::Focus);
    return focus.empty() ? HeardEvent{} : focus.back();
  }

 private:
  static AccessibilityListener*& Current() {
    static AccessibilityListener* current = nullptr;
    return current;
  }
  static void Record(QAccessibleEvent* event) {
    AccessibilityListener* self = Current();
    if (!self) return;
    HeardEvent e;
    e.Type = event->type();
    e.Object = event->object();
    if (QAccessibleInterface* a = event->accessibleInterface(); a && a->isValid()) {
      e.Part = a;
      e.Role = a->role();
      e.Name = a->text(QAccessible::Name).toStdString();
      e.Description = a->text(QAccessible::Description).toStdString();
      e.State = a->state();
    }
    if (e.Type == QAccessible::StateChanged)
      e.Changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
    self->FHeard.push_back(std::move(e));
  }
  // Whether a reader listens is kept by the platform's accessibility object, which Qt's bridges switch; its class
  // and the application's platform integration are not among Qt's public headers, so they are reached by the
  // names QtGui exports.
  static void SetActive(bool on) {
    using TAccessibility = void* (*)(const void*);
    using TSetActive = void (*)(void*, bool);
    static void* const* integration =
        static_cast<void* const*>(dlsym(RTLD_DEFAULT, "_ZN22QGuiApplicationPrivate20platform_integrationE"));
    static const auto accessibility =
        reinterpret_cast<TAccessibility>(dlsym(RTLD_DEFAULT, "_ZNK20QPlatformIntegration13accessibilityEv"));
    static const auto setActive =
        reinterpret_cast<TSetActive>(dlsym(RTLD_DEFAULT, "_ZN22QPlatformAccessibility9setActiveEb"));
    if (!integration || !*integration || !accessibility || !setActive) return;
    if (void* platform = accessibility(*integration)) setActive(platform, on);
  }

  QAccessible::UpdateHandler FPrevious = nullptr;
  bool FWasActive = false;
  std::vector<HeardEvent> FHeard;
};

}  // namespace tidewell::test
