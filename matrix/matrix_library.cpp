/*
 * Sets up the library's process-wide state, from class registry to thread pool factory.
 */
#include "matrix/matrix_library.h"

#include "matrix/cpu_features.h"
#include "matrix/cpu_info.h"
#include "matrix/kernel_dispatch.h"
#include "matrix/math_persistence.h"
#include "matrix/mtx_thread_pool.h"
#include "matrix/stat_test.h"

namespace tidewell {

void InitMatrixLibrary() {
  // Must precede RegisterMatrixPersistenceClasses, whose entries it would otherwise wipe.
  ClearMathPersistenceClasses();
  DetectCpuFeatures();
  InitCpuCounts();
  SelectKernelSet(klFMA, false);
  RegisterMatrixPersistenceClasses();
  ThreadPoolFactory = CreateIOCompletionThrdPool;
}

}  // namespace tidewell
