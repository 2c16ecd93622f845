#pragma once

// A control whose value the user may not change for now (a value that listens to the bus): it stays enabled, so
// it keeps its place in the Tab order, its focus and the value menu that opens from it, but it looks greyed as a
// disabled one does and no click, key or wheel turn of the user changes it.

#include <QPalette>

class QWidget;

namespace tidewell {

// Colours: the disabled group's colours in the active and inactive groups.
QPalette GreyedPalette(QPalette Colours);

// Refuses the user's gestures on a button, check box or drop-down list while ReadOnly, and shows it greyed (from
// Colours, the control's colours when not read-only) but for the highlight, in which its focus shows. A screen
// reader then hears it as read-only, and its accessible actions neither change it nor open its list.
void ShowControlReadOnly(QWidget* Control, bool ReadOnly, const QPalette& Colours = QPalette());

}  // namespace tidewell
