#pragma once

// What a screen reader finds of the program's windows, beyond what each window sets itself: a window that is a
// plain widget reads as a frame named by its caption (not as an unnamed filler), and a drop-down's item chosen
// through the accessibility bus (the list's selection, the item's "Toggle") becomes the drop-down's value as a
// choice made with the keys does: the value changes and the drop-down reports it activated; a menu command or
// a toolbar's command button pressed through the bus runs once the bus call has returned, so that a command opening
// a modal window does not hold the reader until that window closes; a menu command's own tool tip (why it is
// greyed, say) is its description; and a message box reads as an alert whose description is its message, which a
// reader speaks with the window as it opens, before the button that has the focus.

class QComboBox;
class QKeyEvent;
class QMenu;
class QWidget;

namespace tidewell {

// Installs these rules for every window of the application (needs the application object; more calls change
// nothing).
void InstallAccessibleWindows();

// The drop-down takes a choice made on the bus (InstallAccessibleWindows does this for every drop-down as it
// is first shown).
void FollowChoicesOfTheBus(QComboBox* combo);

// The keys stop on the menu's greyed commands too, so that a keyboard user hears that they exist and, from their
// tool tips, why they are greyed.
void LetKeysReachGreyedCommands(QMenu* menu);

// The menu (just opened) starts on its first command, as a menu opened from the keyboard does: the keys and a
// screen reader start there. With LetKeysReachGreyedCommands a greyed first command is that command.
void StartMenuAtFirstCommand(QMenu* menu);

// Remembers, for the menus `widget` opens, whether the platform's menu event that asked for one came from the
// keyboard (the menu key, Shift+F10) or from the mouse: MenuAskedFromKeyboard tells which, for the last one.
void WatchMenuRequests(QWidget* widget);
bool MenuAskedFromKeyboard(const QWidget* widget);

// The keys that ask for the focused control's menu: the menu key and Shift+F10. The platform may turn the menu key
// into a menu event of its own as well (X11 sends that first, so the key press then finds the menu open).
bool AsksForMenu(const QKeyEvent* event);

}  // namespace tidewell
