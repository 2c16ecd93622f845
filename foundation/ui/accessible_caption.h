#pragma once

// What a screen reader says of a control: the caption a sighted user reads beside it, then its value, then
// what qualifies the value (its unit), as in "Heading, 123.4, °". The texts are the ones the window shows; a
// control whose caption or unit changes is named again from the new text.

#include <QString>

class QWidget;

namespace tidewell {

// Names `control` after `caption` (blanks around it dropped) and describes it with `unit`. A button with a
// text of its own (a check box or radio button of a choice) keeps its text as its name, and the caption it
// belongs to becomes its description.
void NameAfterCaption(QWidget* control, const QString& caption, const QString& unit = {});

// Makes a screen reader say `control` as `name`: its name, or, for a drop-down (which this platform names by its
// choice), a caption of its own that labels it and never shows. Calling it again renames the control.
void SayAs(QWidget* control, const QString& name);

// A caption as it reads on screen, its keyboard mnemonics taken out: "&Options ..." reads "Options ...",
// "Set && Drift" "Set & Drift".
QString WithoutMnemonic(const QString& caption);

}  // namespace tidewell
