#include "graphics/controls/ui/smooth_controls.h"

#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"

namespace tidewell {

void RegisterSmoothControlClasses() {
  RegisterSmoothPanelClasses();
  RegisterSmoothProgressBarClasses();
  RegisterSmoothLabelClasses();
  RegisterSmoothButtonClasses();
}

}  // namespace tidewell
