#pragma once

// Dense linear equations on raw storage (row-major doubles, line width in bytes): a recursive, blocked LU
// decomposition with partial pivoting, substitution for one right-hand side, inversion, determinant and a
// solver for several right-hand sides with iterative refinement.
//
// One criterion decides for the decomposition, the inversion and the solver alike that a matrix is singular: a
// pivot not larger than 2.5 times the smallest normal double (it could not be divided by), or a condition number
// kappa of 1 / (n * machine epsilon) or more, where kappa is the 1-norm condition number of the matrix equilibrated
// by powers of two (every row's, then every column's largest magnitude brought into [0.5, 1)), computed from the
// inverse that the factors give. Scaling rows or columns leaves kappa as it is, so a badly scaled matrix that
// solves exactly (diag(1, 1e-300)) is not refused; rounding leaves the last pivots of a singular matrix at noise
// level instead of zero, and kappa refuses it however it is scaled.
//
// What an accepted matrix is guaranteed: its kappa lies below 1 / (n eps), as far as a computed inverse can tell
// (near the threshold two computations agree to a few percent). The error of a solution, in the unknowns of the
// equilibrated system and relative to the largest of them, is bounded by about kappa n eps times the growth of
// the elimination: that bound promises a correct digit for every factor of ten by which kappa lies below the
// threshold, and none at the threshold itself. Real errors lie well below it: just under the threshold a solution
// keeps about 3 correct digits (2 to 4 in nearly every case measured). The decomposition and the solver build
// that inverse too, about twice the work of the factors themselves: a verdict that rests on an estimate differs
// from the inversion's. The determinant alone keeps every pivot that can be divided by.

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
