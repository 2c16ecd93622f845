#include "testsupport/qt/qt_app.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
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

void ParkPointer() {
  QtTestApp();
  const QPoint nowhere(-100000, -100000);
  if (QCursor::pos() == nowhere) return;
  QCursor::setPos(nowhere);
  QApplication::processEvents();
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
    if (!modal || !modal->isVisible()) {
      // Gone: the same dialog shown again (a window the program keeps and opens once more) is answered again.
      last_ = nullptr;
      return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (modal == last_) {
      if (now - answeredAtMs_ < 10000) return;
      ADD_FAILURE() << "the dialog \"" << modal->windowTitle().toStdString() << "\" (" << modal->metaObject()->className()
                    << ") stayed open after it was answered";
      last_ = nullptr;
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      else modal->close();
      return;
    }
    last_ = modal;
    answeredAtMs_ = now;
    ++answered_;
    act_(modal);
    // Closed by the answer: it may be shown again before this timer sees it gone.
    if (last_ && !last_->isVisible()) last_ = nullptr;
  });
  timer_->start();
}

AnswerModalDialogs::~AnswerModalDialogs() {
  delete timer_;
}

void ChooseFile(QFileDialog* dialog, const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  dialog->setDirectory(info.absolutePath());
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  if (!name) {
    ADD_FAILURE() << "the file dialog has no name box (is it a native dialog?)";
    return;
  }
  name->setText(info.fileName());
  static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept checks the typed name, as it does for a user
}

}  // namespace tidewell::test
