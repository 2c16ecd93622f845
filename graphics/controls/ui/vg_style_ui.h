#pragma once

// The drawing scale of a control, from the widget system's logical resolution.

class QPaintDevice;
class QWidget;

namespace tidewell {

// A control on a form: 1, or the form's logical dpi / 96 when the form scales itself (its dynamic property
// "Scaled" is true); else the canvas's logical dpi / 96; else the primary screen's. Never 0.
float GetControlDPIScale(const QWidget* AControl, const QPaintDevice* ACanvas);

}  // namespace tidewell
