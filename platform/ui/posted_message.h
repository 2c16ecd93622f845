#pragma once

// Posted window messages: a message number with two parameters delivered to a QObject on its own thread, in
// the order posted. Any thread may post; the receiver handles a TPostedMessageEvent in its event() override.

#include <QEvent>
#include <cstdint>

class QObject;

namespace tidewell {

class TPostedMessageEvent : public QEvent {
 public:
  TPostedMessageEvent(unsigned msg, intptr_t wParam, intptr_t lParam);
  // The event type of every posted message (registered with Qt on first use).
  static QEvent::Type EventType();

  const unsigned Msg;
  const intptr_t WParam;
  const intptr_t LParam;
};

// Queues the message to the target's thread; false for a null target. The target must outlive the call.
bool PostMessage(QObject* target, unsigned msg, intptr_t wParam = 0, intptr_t lParam = 0);

}  // namespace tidewell
