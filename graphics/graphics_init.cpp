#include "graphics/graphics_init.h"

#include "graphics/drawing/vg_values.h"

#include "graphics/controls/gdip_button.h"
#include "graphics/controls/gdip_progress.h"
#include "graphics/controls/gdip_status.h"
#include "graphics/drawing/vg_colors.h"
#include "graphics/drawing/vg_glyph_resources.h"
#include "graphics/fill/gdip_fill.h"

#include "graphics/json/vg_persistence.h"
#include "graphics/pictures/platform_helpers.h"
#include "graphics/pictures/scaled_bitmaps.h"
#include "graphics/pictures/svg_picture.h"
#include "graphics/pictures/vg_picture.h"
#include "graphics/svg/svg_import.h"
#include "platform/color.h"

namespace tidewell {

namespace {
int gInitCount = 0;

// System colours are written as the fixed scheme's RGB, never as their index.
TVgColor32 ResolveSystemColor(TVgColor32 AColor) {
  return static_cast<TVgColor32>(ColorToRGB(static_cast<TColor>(AColor)));
}
}  // namespace

// The start-up steps in their order, as the parts that need them arrive; the finaliser undoes them in
// reverse. The JSON reader and writer, the text utilities and the filter conditions keep no process-wide
// state.
void InitGraphicsLibrary() {
  if (gInitCount++ > 0) return;
  // The clipboard format numbers of the toolbox (nothing reads them).
  RegisterVgClipboardFormats();
  // The class registry of the persisted classes, and "$type" as the member that names an object's class.
  InitPersistence();
  TVgPersistence::SetSystemColorResolver(ResolveSystemColor);
  // The colour names of the drawing layer.
  BuildGraphicsColors();
  // The picture model's classes, then the picture format "SVG".
  RegisterPictureClasses();
  RegisterScaledBitmapClasses();
  RegisterSVGPictureFormat();
  // The SVG importer every SVG picture holds.
  InstallSVGImport();
  // The drawing API's fill, stroke, font and saved state.
  RegisterGraphicsValueClasses();
  // The fill's persisted classes and its clipboard format "GDI+ Fill".
  RegisterFillClasses();
  RegisterGDIPFillClipboardFormat();
  // The look objects of the smooth controls.
  RegisterProgressClasses();
  RegisterStatusClasses();
  RegisterButtonClasses();
  // The SVG artwork of the drawing API's glyph buttons.
  RegisterGraphicsGlyphResources();
}

void FinalizeGraphicsLibrary() {
  if (gInitCount == 0 || --gInitCount > 0) return;
  UnregisterGDIPFillClipboardFormat();
  SetSVGImportFactory(nullptr);
  UnregisterSVGPictureFormat();
  ClearGraphicFormats();
  FreeGraphicsColors();
  TVgPersistence::SetSystemColorResolver(nullptr);
  FinalizePersistence();
  ClearClipboardFormats();
}

}  // namespace tidewell
