#include "graphics/controls/ui/smooth_controls.h"

#include "graphics/controls/gdip_button.h"
#include "graphics/controls/ui/vg_hint_info.h"
#include "graphics/controls/ui/vg_image_list.h"
#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"
#include "graphics/controls/ui/vg_stylers.h"
#include "graphics/json/vg_rtti.h"

namespace tidewell {

void RegisterSmoothControlClasses() {
  RegisterHintInfoClass();
  // The class of the panel's Images references (found by name among the root object's components).
  RegisterVgClass<TVgImageList>("TVgImageList", "TComponent");
  // The glass painter's image list reference, which only this side knows the class of: added to its class
  // (registered by the library's own init) once.
  if (TGDIPButton::StaticClassInfo != nullptr && TGDIPButton::StaticClassInfo->FindProperty("ImageList") == nullptr) {
    TVgClassBuilder<TGDIPButton>(const_cast<TVgClassInfo&>(*TGDIPButton::StaticClassInfo), true)
        .Object(
            "ImageList", "TVgImageList", [](const TGDIPButton& b) -> TObject* { return b.ImageList(); },
            [](TGDIPButton& b, TObject* v) { b.SetImageList(dynamic_cast<TVgImageList*>(v)); });
  }
  RegisterSmoothPanelClasses();
  RegisterSmoothProgressBarClasses();
  RegisterSmoothLabelClasses();
  RegisterSmoothButtonClasses();
  RegisterStylerClasses();
}

}  // namespace tidewell
