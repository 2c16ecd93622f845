#include "graphics/controls/ui/smooth_controls.h"

#include "graphics/controls/ui/vg_smooth_panel.h"

namespace tidewell {

void RegisterSmoothControlClasses() { RegisterSmoothPanelClasses(); }

}  // namespace tidewell
