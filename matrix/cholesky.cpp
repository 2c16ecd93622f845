/*
 * Factors a matrix in place, either row by row or in block columns. The blocked path is
 * left-looking: each step subtracts what the finished columns to its left contribute, factors the
 * small diagonal block with the row-by-row routine, then solves the panel below it. A failing
 * pivot ends the run with the storage partly overwritten.
 */
#include "matrix/cholesky.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "matrix/householder_qr.h"
#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_errors.h"

namespace tidewell {

namespace {

// LineWidth counts bytes, hence the step through a char pointer; x is the column and y the row.
inline double* At(double* A, TLineWidth LineWidth, int x, int y) {
  return reinterpret_cast<double*>(reinterpret_cast<char*>(A) + y * LineWidth) + x;
}

TCholeskyResult CholeskyUnblocked(double* A, TLineWidth LineWidth, int n, const TLinEquProgress& progress) {
  for (int i = 0; i < n; ++i) {
    double* ri = At(A, LineWidth, 0, i);
    for (int j = 0; j <= i; ++j) {
      const double* rj = At(A, LineWidth, 0, j);
      double c = ri[j];
      for (int k = 0; k < j; ++k) c -= ri[k] * rj[k];
      // rj[j] is the finished pivot of an earlier row. Rows (4, 2) and (2, 5) give 2, then 2 / 2 =
      // 1 and sqrt(5 - 1 * 1) = 2.
      if (j < i) {
        ri[j] = c / rj[j];
      } else if (c > 0 || std::isnan(c)) {
        // A NaN pivot is let through and spreads into the factor with crOk; a zero or negative one
        // fails.
        ri[i] = std::sqrt(c);
      } else {
        return TCholeskyResult::crNoPositiveDefinite;
      }
    }
    if (progress) progress(n == 1 ? 100 : i * 100 / (n - 1));
  }
  return TCholeskyResult::crOk;
}

}  // namespace

TCholeskyResult CholeskyInPlace(double* A, TLineWidth LineWidth, int n, const TLinEquProgress& progress,
                                int blockSize) {
  TW_MATRIX_ASSERT(n > 0 && LineWidth >= 8 * TLineWidth{n}, "Dimension error");
  const int nb = blockSize <= 0 ? QRBlockSize : blockSize;
  if (nb >= n) return CholeskyUnblocked(A, LineWidth, n, progress);

  std::unique_ptr<void, TFreeDeleter> work(KernelAllocZeroed(std::int64_t{nb} * nb * 32));
  double* mem = static_cast<double*>(work.get());
  TCholeskyResult result = TCholeskyResult::crOk;
  for (int d = 0; d < n; d += nb) {
    const int m = std::min(nb, n - d);
    double* diag = At(A, LineWidth, d, d);
    if (d > 0) KernelSymRankKUpdate(diag, LineWidth, At(A, LineWidth, 0, d), LineWidth, d, m, -1, 1);
    // The inner call gets no callback, as its percentages would cover this block only.
    result = CholeskyUnblocked(diag, LineWidth, m, nullptr);
    if (result != TCholeskyResult::crOk) return result;
    if (d + m < n) {
      double* panel = At(A, LineWidth, d, d + m);
      if (d > 0)
        KernelMultBlockedT2(panel, LineWidth, At(A, LineWidth, 0, d + m), At(A, LineWidth, 0, d), d, n - d - m, d, m,
                            LineWidth, LineWidth, m, TMatrixMultDestOperation::doSub, mem);
      KernelSolveLowerRightT(diag, LineWidth, panel, LineWidth, m, n - d - m);
    }
    // With n = 60 and nb = 24 this reports 40, 80 and 100.
    if (progress) progress(std::min(d + nb, n) * 100 / n);
  }
  return result;
}

}  // namespace tidewell
