#include <QApplication>

#include "simulator/ui/program.h"

int main(int argc, char** argv) {
  using namespace tidewell;
  const TCommandLine cl = StartProgramProcess(argc, argv);
  QApplication app(argc, argv);
  InitProgramLibraries();
  int code = 0;
  {
    // SIGTERM closes the program as File, Exit does, whatever box is open, from the start on.
    TProgramWindows windows(cl, true);
    code = windows.Exec();
  }
  // Settings the close could not save make the exit a failure, however the program was closed.
  if (!FinishProgramLibraries() && code == 0) code = 1;
  return code;
}
