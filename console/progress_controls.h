#pragma once

// What the progress window needs of its controls: a panel with a four-colour fill and a caption, a label
// with word wrap and auto size, buttons that carry a modal result and a bar with a floating-point maximum
// and position. The window's logic (console/progress_logic.h) talks only to these, so the plain widgets
// that stand in now can give way to the smooth controls without touching it. No Qt here.

#include "graphics/pictures/modal_result.h"
#include "platform/color.h"

#include <string>

namespace tidewell {

// The gradient of a smooth panel: colour to colour-to in the upper half, mirror to mirror-to in the lower.
struct TPanelFill {
  TColor Color = 0;
  TColor ColorTo = 0;
  TColor ColorMirror = 0;
  TColor ColorMirrorTo = 0;
  bool operator==(const TPanelFill&) const = default;
};

class IProgressPanel {
 public:
  virtual ~IProgressPanel() = default;
  virtual void SetFill(const TPanelFill& fill) = 0;
  virtual TPanelFill Fill() const = 0;
  // Caption.Text
  virtual void SetCaptionText(const std::string& text) = 0;
  virtual std::string CaptionText() const = 0;
  virtual int Width() const = 0;
};

class IProgressLabel {
 public:
  virtual ~IProgressLabel() = default;
  // Caption.Text
  virtual void SetCaptionText(const std::string& text) = 0;
  virtual std::string CaptionText() const = 0;
  virtual void SetWordWrap(bool value) = 0;
  virtual bool WordWrap() const = 0;
  // With AutoSize the label takes the size of its text (one line unless WordWrap).
  virtual void SetAutoSize(bool value) = 0;
  virtual bool AutoSize() const = 0;
  virtual void SetBounds(int left, int top, int width, int height) = 0;
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The width the caption needs on one line.
  virtual int TextWidth() const = 0;
};

class IProgressButton {
 public:
  virtual ~IProgressButton() = default;
  virtual int ModalResult() const = 0;
  virtual void SetVisible(bool value) = 0;
  virtual bool Visible() const = 0;
  virtual void SetLeft(int left) = 0;
  virtual int Left() const = 0;
  virtual int Width() const = 0;
};

class IProgressBar {
 public:
  virtual ~IProgressBar() = default;
  virtual void SetMaximum(double value) = 0;
  virtual double Maximum() const = 0;
  // To a new position, gliding there while the bar is in sight.
  virtual void SetPosition(double value) = 0;
  // To a new position at once, without gliding.
  virtual void JumpToPosition(double value) = 0;
  virtual double Position() const = 0;
  virtual void SetVisible(bool value) = 0;
  virtual bool Visible() const = 0;
  virtual int Top() const = 0;
};

// The window around them.
class IProgressWindow {
 public:
  virtual ~IProgressWindow() = default;
  virtual bool Visible() const = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetSize(int width, int height) = 0;
  // Lets the GUI handle what is pending (paints, clicks on Cancel).
  virtual void ProcessMessages() = 0;
};


}  // namespace tidewell
