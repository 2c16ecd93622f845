#pragma once

// What a screen reader is told, in the test's own process: Qt sends its accessibility events (focus, state,
// description, alert, ...) only while a reader is listening, which on the offscreen platform no reader ever is.
// A listener switches Qt's accessibility on as a reader's arrival does (through the platform's accessibility
// object, which Qt keeps for the bridges it loads), records every event with what the reader would read of its
// object at that moment, and switches it off again and puts back the previous handler when it goes.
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
  QAccessible::Role Role = QAccessible::NoRole;
  std::string Name, Description;
  QAccessible::State State;
  QObject* Object = nullptr;
};

class AccessibilityListener {
 public:
  AccessibilityListener() {
    Heard().clear();
    FPrevious = QAccessible::installUpdateHandler(&AccessibilityListener::Record);
    SetActive(true);
  }
  ~AccessibilityListener() {
    SetActive(false);
    QAccessible::installUpdateHandler(FPrevious);
    Heard().clear();
  }
  AccessibilityListener(const AccessibilityListener&) = delete;
  AccessibilityListener& operator=(const AccessibilityListener&) = delete;

  // False when Qt could not be switched on (a platform of its own kind): the events then never come.
  bool Active() const { return QAccessible::isActive(); }
  const std::vector<HeardEvent>& Events() const { return Heard(); }
  void Clear() { Heard().clear(); }
  // The events of one type, in order.
  std::vector<HeardEvent> Of(QAccessible::Event type) const {
    std::vector<HeardEvent> of;
    for (const HeardEvent& e : Heard())
      if (e.Type == type) of.push_back(e);
    return of;
  }
  // The last focus event (an empty one when there was none).
  HeardEvent LastFocus() const {
    const std::vector<HeardEvent> focus = Of(QAccessible::Focus);
    return focus.empty() ? HeardEvent{} : focus.back();
  }

 private:
  static std::vector<HeardEvent>& Heard() {
    static std::vector<HeardEvent> heard;
    return heard;
  }
  static void Record(QAccessibleEvent* event) {
    HeardEvent e;
    e.Type = event->type();
    e.Object = event->object();
    if (QAccessibleInterface* a = event->accessibleInterface()) {
      e.Role = a->role();
      e.Name = a->text(QAccessible::Name).toStdString();
      e.Description = a->text(QAccessible::Description).toStdString();
      e.State = a->state();
    }
    Heard().push_back(e);
  }
  // The platform's accessibility object is where Qt keeps whether a reader listens; its class is not among Qt's
  // public headers, so it is reached by its exported names.
  static void SetActive(bool on) {
    using TAccessibility = void* (*)(const void*);
    using TSetActive = void (*)(void*, bool);
    static const auto accessibility =
        reinterpret_cast<TAccessibility>(dlsym(RTLD_DEFAULT, "_ZNK20QPlatformIntegration13accessibilityEv"));
    static const auto setActive =
        reinterpret_cast<TSetActive>(dlsym(RTLD_DEFAULT, "_ZN22QPlatformAccessibility9setActiveEb"));
    if (!accessibility || !setActive) return;
    if (void* platform = accessibility(nullptr)) setActive(platform, on);
  }

  QAccessible::UpdateHandler FPrevious = nullptr;
};

}  // namespace tidewell::test
