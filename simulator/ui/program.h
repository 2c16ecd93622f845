#pragma once

// The program's start-up and shutdown in the order the process needs them, shared by main and by the tests that
// drive the whole program through its windows (they start it exactly as main does, in their own process).
//
//   1. StartProgramProcess: process-wide tables and the settings read order, before any window can exist.
//   2. (the QApplication is created by the caller)
//   3. InitProgramLibraries: the libraries' own tables and what the higher layers put into node/ui/ui_services.h.
//   4. TProgramWindows: the options, the main window and the windows wired to it, shown; then, hidden, "Create
//      alert", "Edit alarm" and the slider settings dialog, in that order; Exec runs the message loop until the
//      program closes; freed in reverse.
//   5. FinishProgramLibraries: the settings the close saved written, the libraries released in reverse.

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
  // With closeOnSignals, SIGTERM (the system's close request: a logout, a service manager, kill) is a
  // RequestClose from before the options load until the windows are gone; the handler the process had comes back
  // at destruction.
  explicit TProgramWindows(const TCommandLine& cl, bool closeOnSignals = false);
  ~TProgramWindows();
  TProgramWindows(const TProgramWindows&) = delete;
  TProgramWindows& operator=(const TProgramWindows&) = delete;

  TFormMain& Main() { return *FMain; }
  TOptionSet& Options() { return *FOptions; }
  TFormCreateAlert& CreateAlert() { return *FCreateAlert; }
  TFormAlarmEdit& AlarmEdit() { return *FAlarmEdit; }

  // The message loop, until the main window closes (File, Exit, its close button, or a close request). Returns
  // the program's exit status.
  int Exec();
  // Closes the program as File, Exit does (Run stopped, settings saved once, ports and threads closed), whatever
  // is open: every menu is closed and every box and dialog answered as its Cancel or "No" (a progress window's
  // Cancel is pressed), one at a time, each once its caller has had it back, also those that open while the
  // program closes. Once none is left the message loop ends and the main window closes. Any time, from the GUI
  // thread, also before Exec or again (nothing more happens).
  void RequestClose();
  bool CloseRequested() const;

 private:
  class TCloser;
  // First: it answers the boxes that the windows open while they close and go.
  std::unique_ptr<TCloser> FCloser;
  std::unique_ptr<TOptionSet> FOptions;
  std::unique_ptr<TFormMain> FMain;
  std::unique_ptr<TFormCreateAlert> FCreateAlert;
  std::unique_ptr<TFormAlarmEdit> FAlarmEdit;
  std::unique_ptr<TAlertWindowsUi> FAlerts;
};

// Step 5. Writes what the close saved; what it could not save is written to stderr, a line per failure ("Cannot
// save the setting(s) ... in <file>: <reason>", the first ten), and the answer is false (main then exits with
// status 1).
bool FinishProgramLibraries();

}  // namespace tidewell
