#pragma once

// The whole program in a test's hands, started in the test's process exactly as main starts it and run by its
// own message loop (TProgramWindows::Exec), and what a keyboard user does with its menus.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "foundation/help_file.h"
#include "node/send_schedule.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/program.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"

namespace tidewell::test {

// A UDP port that nobody on this machine listens on at this moment (the test support's, declared here: its header
// brings a second WaitUntil whose calls the Qt one's would make ambiguous).
uint16_t FreeUdpPort();

class ProgramAtHand {
 public:
  ProgramAtHand() = default;
  ProgramAtHand(const ProgramAtHand&) = delete;
  ProgramAtHand& operator=(const ProgramAtHand&) = delete;
  ~ProgramAtHand() { Stop(); }

  // Started on the settings file `ini` ("-options"); with closeOnSignals, SIGTERM is the program's close
  // request, as in main.
  void Start(const std::filesystem::path& ini, bool closeOnSignals = false) {
    UseTestFonts();
    const std::string file = ini.string();
    const char* argv[] = {"tidewell", "-options", file.c_str(), nullptr};
    const TCommandLine cl = StartProgramProcess(3, argv);
    QtTestApp();
    InitProgramLibraries();
    FLibraries = true;
    FWindows = std::make_unique<TProgramWindows>(cl, closeOnSignals);
  }

  // The program's message loop, as main runs it, with `inLoop` run from it first; until the program closes, or
  // a failure after `deadlineMs`. The exit status.
  int Exec(const std::function<void()>& inLoop = {}, int deadlineMs = 60000) {
    // A step that failed closes the program: the test ends there instead of at the deadline.
    if (inLoop)
      QTimer::singleShot(0, &Main(), [this, inLoop] {
        inLoop();
        if (::testing::Test::HasFailure()) FWindows->RequestClose();
      });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [deadlineMs] {
      ADD_FAILURE() << "the program was still running " << deadlineMs << " ms after its loop started";
      QCoreApplication::exit(99);
    });
    deadline.start(deadlineMs);
    return FWindows->Exec();
  }

  // The program ends as it does after its windows closed; it may start again.
  void Stop() {
    FWindows.reset();
    if (FLibraries) FinishProgramLibraries();
    FLibraries = false;
    // What one program of the process keeps for its run: the next one starts anew.
    ResetHelpFile();
    ResetSendOffsetCounter();
  }

  TProgramWindows& Windows() { return *FWindows; }
  TFormMain& Main() { return FWindows->Main(); }

 private:
  std::unique_ptr<TProgramWindows> FWindows;
  bool FLibraries = false;
};

// The letter a caption marks with '&' ("E&xit": X), upper case; 0 without one.
inline int MarkedKey(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i)
    if (caption[i] == '&') {
      if (caption[i + 1] != '&') return caption[i + 1].toUpper().unicode();
      ++i;
    }
  return 0;
}

// A caption without its '&' marks.
inline std::string Unmarked(QString caption) { return caption.remove('&').toStdString(); }

// A menu of the window's menu bar and one of its entries chosen as a keyboard user does: Alt and the menu's
// marked letter, then the entry's marked letter. An entry that opens a modal window returns once it closed.
inline void ChooseByKeys(QMainWindow& window, const std::string& menu, const std::string& entry) {
  QAction* menuAction = nullptr;
  for (QAction* a : window.menuBar()->actions())
    if (Unmarked(a->text()) == menu) menuAction = a;
  ASSERT_NE(menuAction, nullptr) << "no menu \"" << menu << "\"";
  ASSERT_NE(MarkedKey(menuAction->text()), 0) << "the menu \"" << menu << "\" has no key";
  window.activateWindow();
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &window; })) << "the window is not active";
  QTest::keyClick(&window, static_cast<Qt::Key>(MarkedKey(menuAction->text())), Qt::AltModifier);
  QMenu* popup = menuAction->menu();
  ASSERT_TRUE(WaitUntil([&] { return popup->isVisible(); })) << "Alt+key did not open the menu \"" << menu << "\"";
  QAction* entryAction = nullptr;
  for (QAction* a : popup->actions())
    if (Unmarked(a->text()) == entry) entryAction = a;
  ASSERT_NE(entryAction, nullptr) << "no entry \"" << entry << "\" in the menu \"" << menu << "\"";
  ASSERT_TRUE(entryAction->isEnabled()) << "\"" << entry << "\" is disabled";
  ASSERT_NE(MarkedKey(entryAction->text()), 0) << "the entry \"" << entry << "\" has no key";
  QTest::keyClick(popup, static_cast<Qt::Key>(MarkedKey(entryAction->text())));
}

// The modal window of type T on top, or null.
template <typename T>
T* ModalOnTop() {
  QWidget* modal = QApplication::activeModalWidget();
  return modal && modal->isVisible() ? qobject_cast<T*>(modal) : nullptr;
}

// Runs `act` once, from the event loop, as soon as `ready` holds (checked every 10 ms while `this` lives).
class WhenReady {
 public:
  WhenReady(std::function<bool()> ready, std::function<void()> act)
      : FReady(std::move(ready)), FAct(std::move(act)) {
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (FDone || !FReady()) return;
      FDone = true;
      FTimer.stop();
      FAct();
    });
    FTimer.start(10);
  }
  bool Done() const { return FDone; }

 private:
  std::function<bool()> FReady;
  std::function<void()> FAct;
  QTimer FTimer;
  bool FDone = false;
};

}  // namespace tidewell::test
