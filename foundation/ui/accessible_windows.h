#pragma once

// What a screen reader finds of the program's windows, beyond what each window sets itself: a window that is a
// plain widget reads as a frame named by its caption (not as an unnamed filler), and a drop-down's item chosen
// through the accessibility bus (the list's selection, the item's "Toggle") becomes the drop-down's value as a
// choice made with the keys does: the value changes and the drop-down reports it activated; and a menu command or
// a toolbar's command button pressed through the bus runs once the bus call has returned, so that a command opening
// a modal window does not hold the reader until that window closes.

class QComboBox;

namespace tidewell {

// Installs these rules for every window of the application (needs the application object; more calls change
// nothing).
void InstallAccessibleWindows();

// The drop-down takes a choice made on the bus (InstallAccessibleWindows does this for every drop-down as it
// is first shown).
void FollowChoicesOfTheBus(QComboBox* combo);

}  // namespace tidewell
