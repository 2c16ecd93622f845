#pragma once

#include <optional>

#include "graphics/controls/vg_style.h"

// The drawing scale of a control, from the widget system's logical resolution.

class QPaintDevice;
class QWidget;

namespace tidewell {

// A smooth control that rescales its own measures (font heights, rounding) when its form is rescaled by M/D;
// AIsDpiChange tells a change of display density from other rescaling.
class IVgScalable {
 public:
  virtual ~IVgScalable() = default;
  virtual void ChangeScale(int M, int D, bool AIsDpiChange) = 0;
};

// Rescales every smooth control inside AForm by M/D, children before their parents. The widget system scales
// by device pixels itself; this is for a form that changes its own logical scale.
void ScaleSmoothControls(QWidget* AForm, int M, int D, bool AIsDpiChange);

// A control on a form (the window of a control that has a parent): 1, or the form's logical dpi / 96 when the
// form scales itself (its dynamic property "Scaled" is true). Any other control (one without a parent, or
// none): the canvas's logical dpi / 96; else the primary screen's. Never 0.
float GetControlDPIScale(const QWidget* AControl, const QPaintDevice* ACanvas);

// The application's widget style as a visual style. The look the application started with is the platform's
// own, which the controls leave alone: it is named "Windows" (as the platform's own look is where visual
// styles began). A widget style other than that one, or a palette the application set, is a visual style of
// its own: named as the style list spells the style ("Fusion"; Qt's classic "Windows" style keeps that name).
// Its colours: button, window and selection colours from the application palette, and the disabled button
// face and text from the palette's disabled group; the palette has no pressed or hot button colours. Nothing
// without a widget application.
std::optional<TVgVisualStyle> ApplicationVisualStyle();
// Takes the application's present widget style as the one it started with (the graphics library's init step
// does; until then the first look asked for counts).
void RememberStartupWidgetStyle();

}  // namespace tidewell
