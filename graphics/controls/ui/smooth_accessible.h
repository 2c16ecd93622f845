#pragma once

// The smooth controls on the accessibility bus, each named by the caption it shows at the moment it is asked:
// a button is a push button that a screen reader can press (as a click does), a label is static text, a panel
// a pane named by its caption, a progress bar a progress bar whose value and description ("40%") are what it
// shows. InitGraphicsUiLibrary installs them; a test may install them alone.

namespace tidewell {

void InstallSmoothControlsAccessibility();
void RemoveSmoothControlsAccessibility();

}  // namespace tidewell
