#include "console/console_library.h"

namespace tidewell {

void RegisterConsoleResources();  // generated from console/CMakeLists.txt

void InitConsoleLibrary() { RegisterConsoleResources(); }

}  // namespace tidewell
