#pragma once

// Opening the help file at a topic, for the help buttons and menu entries of the windows.

#include <functional>
#include <string>

namespace tidewell {

// Opens the help file with the desktop's viewer, the topic number as the location's fragment ("#42"). When
// there is no help file (PrepareHelpFile in foundation/help_file.h), or no viewer takes it, a box says so and
// names the file looked for.
void ShowHelpContext(int topic);

// The box that says why no help opened; by default a message box over the active window. Tests install their
// own; an empty one puts the default back.
using THelpProblemBox = std::function<void(const std::string& text)>;
void InstallHelpProblemBox(THelpProblemBox box);

}  // namespace tidewell
