#pragma once

// The two windows the program builds from the smooth controls: the progress window (a panel with a caption,
// a word-wrapping label, a bar and OK/Cancel) and the yes/no message box. The builders lay the controls out
// on a given form; the consoles' windows add their own logic on top.

#include <QWidget>

namespace tidewell {

class TVgSmoothPanel;
class TVgSmoothLabel;
class TVgSmoothButton;
class TVgSmoothProgressBar;

struct TSmoothProgressWindow {
  TVgSmoothPanel* Panel = nullptr;
  TVgSmoothLabel* Label = nullptr;
  TVgSmoothProgressBar* Bar = nullptr;
  TVgSmoothButton* OK = nullptr;
  TVgSmoothButton* Cancel = nullptr;
};

struct TSmoothMessageBox {
  TVgSmoothPanel* Panel = nullptr;
  TVgSmoothLabel* Label = nullptr;
  TVgSmoothButton* Yes = nullptr;
  TVgSmoothButton* No = nullptr;
};

// 635 x 335: panel over the whole form (caption "Progress"), label 620 x 193, bar 544 x 33 (0..100, no value
// text), OK (result 1) and Cancel (result 2) 96 x 28.
TSmoothProgressWindow BuildSmoothProgressWindow(QWidget* AForm);
// 640 x 330: panel (caption "Message", rounding 10, shadow 10), label 609 x 161, Yes (6) and No (7) 153 x 57.
TSmoothMessageBox BuildSmoothMessageBox(QWidget* AForm);

}  // namespace tidewell
