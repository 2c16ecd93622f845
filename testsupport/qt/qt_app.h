#pragma once

// Qt support for tests: one application object per test binary, waits on conditions, answers to modal dialogs.
// Link tw_testsupport_qt (it brings Qt Test along).

#include <gtest/gtest.h>

#include <QPointer>
#include <functional>

class QApplication;
class QFileDialog;
class QTimer;
class QWidget;

namespace tidewell::test {

// The test binary's application object, created on first use (tests run with QT_QPA_PLATFORM=offscreen) and
// kept until the process ends.
QApplication& QtTestApp();

// Moves the mouse pointer outside every window and screen, where it is in a fresh process: a window shown
// next does not find it resting over one of its widgets, left there by a click of an earlier test.
void ParkPointer();

// Base of Qt test fixtures: the application exists before the fixture's own members (widgets) are built, and
// the pointer rests where no window is.
class QtTestCase : public ::testing::Test {
 protected:
  QtTestCase() {
    QtTestApp();
    ParkPointer();
  }
};

// Processes events until `done()` is true or `timeoutMs` has passed; returns done().
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// While it lives, runs `act` on every modal dialog as soon as it is shown (from inside the dialog's event loop),
// for instance to click one of its buttons:
//   AnswerModalDialogs yes([](QWidget* d) { d->findChild<QPushButton*>("ButtonYes")->click(); });
//   EXPECT_EQ(YesNoMessageBox(...), 14);
// A dialog still showing 10 s after it was answered fails the test and is rejected, so a dialog that refused
// the answer (for instance a file dialog that found no file) shows as a failure instead of a hang. A dialog that
// closed and is shown again is answered again.
class AnswerModalDialogs {
 public:
  explicit AnswerModalDialogs(std::function<void(QWidget* dialog)> act);
  ~AnswerModalDialogs();
  AnswerModalDialogs(const AnswerModalDialogs&) = delete;
  AnswerModalDialogs& operator=(const AnswerModalDialogs&) = delete;
  // How many dialogs were answered.
  int Answered() const { return answered_; }

 private:
  std::function<void(QWidget*)> act_;
  QTimer* timer_;
  QPointer<QWidget> last_;
  qint64 answeredAtMs_ = 0;
  int answered_ = 0;
};

// Chooses `path` in a file dialog the way a user does, by typing its name into the name box, and accepts.
// (QFileDialog::selectFile leaves the name box alone while it has the keyboard focus, which the dialog
// gets whenever its window is activated before the answer comes: the dialog would then stay open.)
void ChooseFile(QFileDialog* dialog, const std::string& path);

}  // namespace tidewell::test
