#pragma once

// The whole program in a test, as main runs it: started with "-options <file>" (the same start-up steps, the same
// windows and timers), and ended as it ends once its windows closed. One test may start it again, on the file the
// program saved.

#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/help_file.h"
#include "node/send_schedule.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/program.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"

namespace tidewell::test {

class ProgramUnderTest {
 public:
  ~ProgramUnderTest() { Stop(); }

  // The steps of main on the options file; true once the main window shows.
  bool Start(const std::filesystem::path& OptionsFile) {
    UseTestFonts();
    const std::string file = OptionsFile.string();
    const char* argv[] = {"tidewell", "-options", file.c_str(), nullptr};
    const TCommandLine cl = StartProgramProcess(3, argv);
    QtTestApp();
    InitProgramLibraries();
    FLibraries = true;
    FWindows = std::make_unique<TProgramWindows>(cl);
    return QTest::qWaitForWindowExposed(&Main());
  }
  // Run off, the windows gone, the libraries released.
  void Stop() {
    if (FWindows && Main().CBRun()->isChecked()) Main().CBRun()->setChecked(false);
    FWindows.reset();
    if (FLibraries) FinishProgramLibraries();
    FLibraries = false;
    // The help file's answer is kept for the run of a program: the next program of this process asks anew.
    ResetHelpFile();
    // The rows and devices of a program are staggered 1 ms apart from a counter that starts at 0 with the
    // process: the next program's rows must not start hundreds of rows later (their first sends seconds after
    // Run).
    ResetSendOffsetCounter();
  }
  bool Running() const { return FWindows != nullptr; }
  TFormMain& Main() { return FWindows->Main(); }

 private:
  std::unique_ptr<TProgramWindows> FWindows;
  bool FLibraries = false;
};

}  // namespace tidewell::test
