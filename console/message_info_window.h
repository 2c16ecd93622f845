#pragma once

// The node's windows show pages (a bus device's information) in the console layer's "Message info" window
// through node/ui/ui_services.h; main installs it at start-up.

namespace tidewell {

void InstallConsoleMessageInfoWindow();

}  // namespace tidewell
