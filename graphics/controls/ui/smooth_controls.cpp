#include "graphics/controls/ui/smooth_controls.h"

#include "graphics/controls/ui/vg_hint_info.h"
#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"

namespace tidewell {

void RegisterSmoothControlClasses() {
  RegisterHintInfoClass();
  RegisterSmoothPanelClasses();
  RegisterSmoothProgressBarClasses();
  RegisterSmoothLabelClasses();
  RegisterSmoothButtonClasses();
}

}  // namespace tidewell
