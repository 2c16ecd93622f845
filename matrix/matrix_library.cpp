#include "matrix/matrix_library.h"

#include "matrix/cpu_features.h"
#include "matrix/cpu_info.h"
#include "matrix/kernel_dispatch.h"

namespace tidewell {

void InitMatrixLibrary() {
  DetectCpuFeatures();
  InitCpuCounts();
  SelectKernelSet(klFMA, false);
}

}  // namespace tidewell
