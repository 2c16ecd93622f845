#pragma once

// The whole program in a test, as main runs it: started with the arguments main gets (an options file: "-options
// <file>"), through the same start-up steps to the same windows and timers, run by the test's own waits or by the
// program's message loop, and ended as it ends once its windows closed. One test may start it again, on the file
// the program saved. Beside it, what a user does with it: Run clicked, its menus chosen from the keyboard, the
// settings boxes of a start heard as a screen reader hears them, and its windows grabbed to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSize>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/help_file.h"
#include "foundation/ui/yes_no_form.h"
#include "messages/n2k_message.h"
#include "node/send_schedule.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/program.h"
#include "testsupport/loopback_udp.h"
#include "testsupport/qt/accessible_text.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"

namespace tidewell::test {

// Whether a socket of this machine is bound to the UDP port (the program's listener while Run runs), read from
// the kernel's socket table: a probe that bound the port itself would take it from the listener for a moment.
inline bool UdpPortHeld(uint16_t port) {
  char hex[8];
  std::snprintf(hex, sizeof hex, ":%04X", port);
  for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local;
      fields >> slot >> local;
      if (local.size() > 5 && local.compare(local.size() - 5, 5, hex) == 0) return true;
    }
  }
  return false;
}

class ProgramUnderTest {
 public:
  ProgramUnderTest() = default;
  ProgramUnderTest(const ProgramUnderTest&) = delete;
  ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;
  ~ProgramUnderTest() { Stop(); }

  // The steps of main before its windows, with `args` after the program's name: the process's tables and the
  // settings read order, the application (the test binary's, in the test fonts; a process that made its own, a
  // benchmark, keeps it), the libraries.
  void StartLibraries(const std::vector<std::string>& args = {}) {
    std::vector<const char*> argv = {"tidewell"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    FCommandLine = StartProgramProcess(static_cast<int>(argv.size()) - 1, argv.data());
    if (!QCoreApplication::instance()) {
      UseTestFonts();
      QtTestApp();
    }
    InitProgramLibraries();
    FLibraries = true;
  }
  // Then the windows, made and shown as main makes them; no event is handled yet. With closeOnSignals, SIGTERM is
  // the program's close request, as in main.
  void OpenWindows(bool closeOnSignals = false) {
    FWindows = std::make_unique<TProgramWindows>(FCommandLine, closeOnSignals);
  }
  // Both.
  void Launch(const std::vector<std::string>& args = {}, bool closeOnSignals = false) {
    StartLibraries(args);
    OpenWindows(closeOnSignals);
  }
  // Launched on the options file; true once the main window shows.
  bool Start(const std::filesystem::path& optionsFile) {
    Launch({"-options", optionsFile.string()});
    return QTest::qWaitForWindowExposed(&Main());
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

  // A click on Run, as a user makes it; true once Run is on.
  bool ClickRun() {
    QTest::mouseClick(Main().CBRun(), Qt::LeftButton, {}, QPoint(8, Main().CBRun()->height() / 2));
    return WaitUntil([&] { return Main().CBRun()->isChecked(); }, 5000);
  }
  // The main window closed, as a user closes it (the settings saved); true once it is gone from the screen.
  bool CloseMain() {
    Main().close();
    return WaitUntil([&] { return !Main().isVisible(); });
  }

  // The windows go, as they go after main's message loop (a program the test left running has Run turned off
  // first); the libraries stay until Stop.
  void DestroyWindows() {
    if (FWindows && Main().CBRun()->isChecked()) Main().CBRun()->setChecked(false);
    FWindows.reset();
  }
  // The program ends as it ends after its windows closed: the windows gone, the libraries released. What one
  // program of the process keeps for its run is put back, so that it may start again.
  void Stop() {
    DestroyWindows();
    if (FLibraries) FinishProgramLibraries();
    FLibraries = false;
    // The help file's answer is kept for the run of a program: the next program of this process asks anew.
    ResetHelpFile();
    // The rows and devices of a program are staggered 1 ms apart from a counter that starts at 0 with the
    // process: the next program's rows must not start hundreds of rows later (their first sends seconds after
    // Run).
    ResetSendOffsetCounter();
    // The gateway's start byte from the options is the layout every message of the process is built in: the
    // next test builds its messages in the layout a process starts with.
    N2kMsgCommandByte = ActisenseN2kMsgReceived;
  }

  TProgramWindows& Windows() { return *FWindows; }
  TFormMain& Main() { return FWindows->Main(); }

 private:
  TCommandLine FCommandLine;
  std::unique_ptr<TProgramWindows> FWindows;
  bool FLibraries = false;
};

// Where a picture of a journey's window goes: $TW_GRAB_DIR (default: the system temp folder)/journey_<name>.png.
inline std::filesystem::path JourneyGrabPath(const std::string& name) {
  const char* dir = std::getenv("TW_GRAB_DIR");
  return (dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) / ("journey_" + name + ".png");
}
// Writes the window there.
inline void GrabJourney(QWidget* window, const std::string& name) {
  window->grab().save(QString::fromStdString(JourneyGrabPath(name).string()));
}

// The settings boxes of a start as a screen reader has them (the window's name, the texts of the message and the
// buttons it offers, read through the accessibility bus), with the size each showed at; each is grabbed as
// <grabName>_<n> and closed with the bus's Press on OK. Any other window that opens is recorded and closed.
struct SettingsBoxesHeard {
  std::vector<AccessibleReading> YesNo;
  std::vector<QSize> Sizes;
  std::vector<std::string> Others;
  AnswerModalDialogs Answer;
  explicit SettingsBoxesHeard(const std::string& grabName)
      : Answer([this, grabName](QWidget* dialog) {
          if (qobject_cast<TFormYesNo*>(dialog)) {
            YesNo.push_back(ReadAccessibleWindow(dialog));
            Sizes.push_back(dialog->size());
            GrabJourney(dialog, grabName + "_" + std::to_string(YesNo.size()));
            if (PressAccessibleButton(dialog, "OK")) return;
            ADD_FAILURE() << "the box offers no OK on the accessibility bus";
          } else {
            Others.push_back(dialog->metaObject()->className() + std::string(" \"") +
                             dialog->windowTitle().toStdString() + "\"");
          }
          dialog->close();
        }) {}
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
