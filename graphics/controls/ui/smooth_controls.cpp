#include "graphics/controls/ui/smooth_controls.h"

#include "graphics/controls/ui/vg_hint_info.h"
#include "graphics/controls/ui/vg_image_list.h"
#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"
#include "graphics/json/vg_rtti.h"

namespace tidewell {

void RegisterSmoothControlClasses() {
  RegisterHintInfoClass();
  // The class of the panel's Images references (found by name among the root object's components).
  RegisterVgClass<TVgImageList>("TVgImageList", "TComponent");
  RegisterSmoothPanelClasses();
  RegisterSmoothProgressBarClasses();
  RegisterSmoothLabelClasses();
  RegisterSmoothButtonClasses();
}

}  // namespace tidewell
