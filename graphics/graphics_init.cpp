#include "graphics/graphics_init.h"

#include "graphics/json/vg_persistence.h"

namespace tidewell {

namespace {
int gInitCount = 0;
}

// The start-up steps in their order, as the parts that need them arrive; the finaliser undoes them in
// reverse. The JSON reader and writer, the text utilities and the filter conditions keep no process-wide
// state.
void InitGraphicsLibrary() {
  if (gInitCount++ > 0) return;
  // The class registry of the persisted classes, and "$type" as the member that names an object's class.
  InitPersistence();
}

void FinalizeGraphicsLibrary() {
  if (gInitCount == 0 || --gInitCount > 0) return;
  FinalizePersistence();
}

}  // namespace tidewell
