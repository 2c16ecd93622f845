#pragma once

// Opening the help file at a topic, for the help buttons and menu entries of the windows.

namespace tidewell {

// Opens the help file with the desktop's viewer, the topic number as the location's fragment ("#42"). Does
// nothing when there is no help file (PrepareHelpFile in foundation/help_file.h).
void ShowHelpContext(int topic);

}  // namespace tidewell
