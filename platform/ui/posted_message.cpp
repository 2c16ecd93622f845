/*
 * Wraps a message number and two parameters in a Qt event of its own type and puts it in Qt's
 * event queue.
 */
#include "platform/ui/posted_message.h"

#include <QCoreApplication>

namespace tidewell {

TPostedMessageEvent::TPostedMessageEvent(unsigned msg, intptr_t wParam, intptr_t lParam)
    : QEvent(EventType()), Msg(msg), WParam(wParam), LParam(lParam) {}

QEvent::Type TPostedMessageEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

bool PostMessage(QObject* target, unsigned msg, intptr_t wParam, intptr_t lParam) {
  if (!target) return false;
  // The queue takes ownership and deletes the event, so it must be on the heap.
  QCoreApplication::postEvent(target, new TPostedMessageEvent(msg, wParam, lParam));
  return true;
}

}  // namespace tidewell
