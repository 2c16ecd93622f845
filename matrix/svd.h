#pragma once

// Singular value decomposition A = U diag(W) V of a real m x n matrix on raw row-major storage, and the
// Moore-Penrose pseudo-inverse built on it. V is returned transposed: its rows are the right singular vectors.
// The matrix is scaled into a safe range, a tall one reduced by QR first, brought to upper bidiagonal form by
// blocked Householder reflectors and diagonalised by the implicit-shift QR iteration with plane rotations.

#include "matrix/matrix_const.h"

namespace tidewell {

// Panel width of the blocked bidiagonalisation.
inline constexpr int SVDPanelSize = 24;

// The singular values ssmin <= ssmax of the upper triangular [f g; 0 h], without overflow.
void SingularValues2x2(double f, double g, double h, double& ssmin, double& ssmax);
// The signed singular values and the rotations with
// [csl snl; -snl csl] [f g; 0 h] [csr -snr; snr csr] = diag(ssmax, ssmin), |ssmax| >= |ssmin|.
void TriangularSVD2x2(double f, double g, double h, double& ssmin, double& ssmax, double& snr, double& csr, double& snl,
                      double& csl);

// Decomposes the height (m) x width (n) matrix A: A is overwritten by U (m x n for m >= n; for m < n the
// m x m U in its first columns, the rest zero), V (line width LineWidthV) receives min(m, n) rows of n values
// and W the min(m, n) singular values in decreasing order. ACopy, when given, is an untouched copy of A that
// spares the routine its own.
TSVDResult SVDDecompose(double* A, TLineWidth LineWidth, int width, const TLinEquProgress& progress, int pnlSize,
                        TLineWidth LineWidthV, double* V, double* W, int height);
TSVDResult SVDDecomposeWithCopy(double* A, TLineWidth LineWidth, const double* ACopy, TLineWidth LineWidthACopy,
                                int width, const TLinEquProgress& progress, int pnlSize, TLineWidth LineWidthV,
                                double* V, double* W, int height);

// dest (m wide, n high) := the pseudo-inverse of the m x n (height m, width n) matrix A, which is not modified.
TSVDResult PseudoInverse(double* dest, TLineWidth destLineWidth, const double* A, const TLinEquProgress& progress,
                         int m, int n, TLineWidth LineWidthA);

// Observation for tests: called with true when a decomposition takes the QR-first path, false for the direct
// one. Not thread-safe; empty in normal use.
void SetSVDPathObserver(void (*observer)(bool qrFirst));

}  // namespace tidewell
