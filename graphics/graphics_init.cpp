#include "graphics/graphics_init.h"

namespace tidewell {

namespace {
int gInitCount = 0;
}

// The start-up steps are added here in their order as the parts that need them arrive; the JSON reader and
// writer, the text utilities and the filter conditions keep no process-wide state.
void InitGraphicsLibrary() {
  if (gInitCount++ > 0) return;
}

void FinalizeGraphicsLibrary() {
  if (gInitCount == 0 || --gInitCount > 0) return;
}

}  // namespace tidewell
