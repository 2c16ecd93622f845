#include <cstdio>

#include "simulator/simulator_value_frame.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "version_info.h"

// Until the main window exists the program only says which version it is.
int main() {
  // The GUI thread is this one; the node's windows make their value frames through node/ui/ui_services.h.
  tidewell::InitValueFrames();
  tidewell::InstallSimulatorValueFrameFactory();
  std::printf("%s %s\n", TW_PRODUCT_NAME, TW_VERSION_STRING);
  return 0;
}
