// The console windows as plain windows, for the help rules. The console's header and the device list's header
// each define a grid column type of the same name, so the two are never included together: the rules compare
// windows there, the console's pointer becomes a window here.

#include "console/message_console.h"
#include "simulator/ui/tool_windows.h"

namespace tidewell {

QWidget* TToolWindows::ConsoleWindow(TFormMessageConsole* Console) { return Console; }

}  // namespace tidewell
