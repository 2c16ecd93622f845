#include "testsupport/qt/qt_app.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

namespace tidewell::test {

QApplication& QtTestApp() {
  static int argc = 1;
  static char name[] = "tidewell-test";
  static char* argv[] = {name, nullptr};
  // Headless unless the caller chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: widgets of a failed test may outlive it, and the process is about to end anyway.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QtTestApp();
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

AnswerModalDialogs::AnswerModalDialogs(std::function<void(QWidget* dialog)> act)
    : act_(std::move(act)), timer_(new QTimer()) {
  QtTestApp();
  timer_->setInterval(5);
  QObject::connect(timer_, &QTimer::timeout, [this] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == last_) return;
    last_ = modal;
    ++answered_;
    act_(modal);
  });
  timer_->start();
}

AnswerModalDialogs::~AnswerModalDialogs() {
  delete timer_;
}

}  // namespace tidewell::test
