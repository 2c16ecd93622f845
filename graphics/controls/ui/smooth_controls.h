#pragma once

// Registers the smooth controls and their owned settings with the persistence (called by the graphics
// library's window-side start-up).

namespace tidewell {

void RegisterSmoothControlClasses();

}  // namespace tidewell
