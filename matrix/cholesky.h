#pragma once

// Cholesky decomposition A = L transpose(L) of a symmetric positive definite matrix on raw row-major storage,
// in place. Only the lower triangle (diagonal included) is read and overwritten; the strict upper triangle is
// left as it was.

#include "matrix/matrix_const.h"

namespace tidewell {

// blockSize 0 means the library's 24; from blockSize >= n on the unblocked form runs.
TCholeskyResult CholeskyInPlace(double* A, TLineWidth LineWidth, int n, const TLinEquProgress& progress, int blockSize);

}  // namespace tidewell
