#pragma once

// A checkable button (check box, radio button) tells of every change of its state, however the user made it.
// Its `clicked` signal misses some: an accessibility action ("Toggle", as a screen reader offers it) sets the
// state without a click. `toggled` follows every change; in an exclusive group (auto-exclusive buttons, or an
// exclusive QButtonGroup) one change unchecks a button and checks another, and only the button that became
// checked tells it, so that one change is one call.
//
// `toggled` follows the program's own setChecked as well: code that sets the button itself (loading, showing
// a value) keeps its handler out of it (a QSignalBlocker, or a flag the handler looks at).

#include <functional>

class QAbstractButton;
class QObject;

namespace tidewell {

// `OnChange` runs with the new state until `Context` or the button ends.
void ConnectCheckedChange(QAbstractButton* Button, QObject* Context, std::function<void(bool Checked)> OnChange);

}  // namespace tidewell
