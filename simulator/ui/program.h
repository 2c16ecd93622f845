#pragma once

// The program's start-up and shutdown in the order the process needs them, shared by main and by the tests that
// drive the whole program through its windows (they start it exactly as main does, in their own process).
//
//   1. StartProgramProcess: process-wide tables and the settings read order, before any window can exist.
//   2. (the QApplication is created by the caller)
//   3. InitProgramLibraries: the libraries' own tables and what the higher layers put into node/ui/ui_services.h.
//   4. TProgramWindows: the options, the main window and the windows wired to it, shown; then, hidden, "Create
//      alert", "Edit alarm" and the slider settings dialog, in that order; freed in reverse.
//   5. FinishProgramLibraries: the libraries released in reverse.

#include <memory>

#include "simulator/program_options.h"

namespace tidewell {

class TFormMain;
class TOptionSet;
class TAlertWindowsUi;
class TFormCreateAlert;
class TFormAlarmEdit;

// Step 1: the process tables, the command line's read order and the process priority. Returns the command line.
TCommandLine StartProgramProcess(int argc, const char* const* argv);

// Step 3 (needs the QApplication).
void InitProgramLibraries();

// Step 4: the program's windows. Construction creates and shows them; destruction takes them down in the order
// the program's shutdown needs (the alert windows before the main window).
class TProgramWindows {
 public:
  explicit TProgramWindows(const TCommandLine& cl);
  ~TProgramWindows();
  TProgramWindows(const TProgramWindows&) = delete;
  TProgramWindows& operator=(const TProgramWindows&) = delete;

  TFormMain& Main() { return *FMain; }
  TOptionSet& Options() { return *FOptions; }
  TFormCreateAlert& CreateAlert() { return *FCreateAlert; }
  TFormAlarmEdit& AlarmEdit() { return *FAlarmEdit; }

 private:
  std::unique_ptr<TOptionSet> FOptions;
  std::unique_ptr<TFormMain> FMain;
  std::unique_ptr<TFormCreateAlert> FCreateAlert;
  std::unique_ptr<TFormAlarmEdit> FAlarmEdit;
  std::unique_ptr<TAlertWindowsUi> FAlerts;
};

// Step 5.
void FinishProgramLibraries();

}  // namespace tidewell
