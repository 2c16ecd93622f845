#pragma once

// Start-up of the matrix library: reads the processor's features and counts and installs the kernels of the
// best instruction level. Called once from the program's start-up, before anything uses a matrix; calling it
// again does no harm.

namespace tidewell {

void InitMatrixLibrary();

}  // namespace tidewell
