#pragma once

// Eigenvalues and eigenvectors on raw row-major storage: for symmetric matrices Householder tridiagonalisation
// and the QL iteration with implicit shifts; for general real matrices reduction to upper Hessenberg form by
// stabilised elementary similarity transformations and the Francis double-shift QR iteration, with
// back-substitution and back-transformation for the eigenvectors. The values come in the iterations' own
// order; callers that need them sorted sort them. A NaN or an infinity among the entries read gives
// qlMatrixError.

#include "matrix/matrix_const.h"

namespace tidewell {

// Symmetric A (n x n, only the lower triangle read): the eigenvalues into D (n values at stride 8) and the
// eigenvectors into the columns of Z (n x n, line width LineWidthZ), column j belonging to value j.
TEigenvalueConvergence SymEigInPlace(const double* A, TLineWidth LineWidthA, int n, double* D, double* Z,
                                     TLineWidth LineWidthZ);

// General A (n x n): real parts into WR and imaginary parts into WI (n values each). With Z (n x n, may be
// nil for the values only) the eigenvectors: a real value j has its vector in column j; a complex pair
// (j, j+1), value j with the positive imaginary part, has the real and imaginary part of value j's vector in
// columns j and j+1. The zero matrix gives zero values and the identity as vectors.
TEigenvalueConvergence EigInPlace(const double* A, TLineWidth LineWidthA, int n, double* WR, double* WI, double* Z,
                                  TLineWidth LineWidthZ);

// Scales every eigenvector of EigInPlace's result so that its component of largest magnitude (modulus) is 1.
void NormalizeEigVectors(double* Z, TLineWidth LineWidthZ, int n, const double* WI);

}  // namespace tidewell
