#pragma once

// The application object the offscreen widget tests need, and waiting on conditions while events run.

#include <QApplication>
#include <QDeadlineTimer>

#include <functional>

namespace tidewell::test {

// Created on first use and kept until the process ends (QT_QPA_PLATFORM=offscreen is set by CTest).
inline QApplication& UiTestApp() {
  static int argc = 1;
  static char name[] = "foundation_ui_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs events until done() or the deadline; returns done().
inline bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace tidewell::test
