#pragma once

// Dense linear equations on raw storage (row-major doubles, line width in bytes): a recursive, blocked LU
// decomposition with partial pivoting, substitution for one right-hand side, inversion, determinant and a
// solver for several right-hand sides with iterative refinement.
//
// A matrix is reported singular when a pivot is not larger than 2.5 times the smallest normal double (it could
// not be divided by), and when the matrix equilibrated by powers of two (every row's, then every column's largest
// magnitude brought into [0.5, 1)) has a condition number (1-norm) of 1 / (n * machine epsilon) or more: rounding
// leaves the last pivots of a singular matrix at noise level instead of zero, and no digit of a solution would be
// right. The equilibrated condition does not change when rows or columns are scaled, so a badly scaled matrix
// that solves exactly (diag(1, 1e-300)) is not refused. The decomposition and the solver estimate it from the
// factors (as LAPACK's condition estimator does); the inversion computes it from the inverse. The determinant
// alone keeps every pivot that can be divided by.

#include "matrix/matrix_const.h"

namespace tidewell {

// Factorises the n x n matrix in place into a unit lower triangle L (below the diagonal) and an upper triangle U;
// pivots (n entries) receives for each column the row that was exchanged with it.
TLinEquResult LUDecomposeInPlace(double* A, TLineWidth LineWidth, int n, const TLinEquProgress& progress, int* pivots);
// Copies Src into dest and factorises the copy.
TLinEquResult LUDecomposeCopy(const double* Src, TLineWidth srcLineWidth, double* dest, TLineWidth destLineWidth, int n,
                              int* pivots, const TLinEquProgress& progress);
// Solves A x = b in place for one right-hand side given as a vector with a stride in bytes.
void LUSolveVector(const double* LU, TLineWidth LineWidth, int n, const TLinEquProgress& progress, double* b,
                   TLineWidth stride, const int* pivots);
// Replaces the matrix by its inverse; leaves it untouched and returns leSingular when it is singular.
TLinEquResult LUInvertInPlace(double* A, TLineWidth LineWidth, int n, const TLinEquProgress& progress);
// The determinant (0 when a pivot vanishes); the matrix is not modified.
double LUDeterminant(const double* A, TLineWidth LineWidth, int n, const TLinEquProgress& progress);
// Solves A X = B for the m columns of B into X with numRefinements passes of iterative refinement.
TLinEquResult LUSolveSystem(const double* A, TLineWidth LineWidthA, int n, const double* B, TLineWidth LineWidthB,
                            double* X, TLineWidth LineWidthX, int m, int numRefinements,
                            const TLinEquProgress& progress);

// Relays the progress of a solve with refinement: the decomposition covers 0 to 80 percent when refinement
// follows, the refinement 80 to 100.
class TLinearEQProgress {
 public:
  TLinEquProgress refProgress;
  int numRefinenmentSteps = 0;

  void LUDecompSolveProgress(int Progress) const;
  void RefinementProgress(int Progress) const;
};

}  // namespace tidewell
