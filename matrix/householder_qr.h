#pragma once

// Orthogonal factorisation with Householder reflectors on raw row-major storage (line widths in bytes): the
// reflectors themselves, a blocked QR decomposition in place (R on and above the diagonal, the reflector
// vectors below it, their factors tau in a separate vector), the explicit forming of Q and a least-squares
// solver for one right-hand side.
//
// Reflector i is H_i = I - tau_i v_i transpose(v_i) with v_i(i) = 1 implied and v_i(j), j > i, stored in
// column i below the diagonal; Q = H_0 H_1 ... H_{k-1}, k = min(width, height).

#include <functional>

#include "matrix/matrix_const.h"

namespace tidewell {

// Columns per block of the QR decomposition (and of the Cholesky and SVD panels).
inline constexpr int QRBlockSize = 24;
// Block size of the matrix products inside the block updates.
inline constexpr int QRMultBlockSize = 64;

// Builds the reflector that maps (alpha, x) to (beta, 0), x being n - 1 values at the given stride in bytes:
// tau receives its factor, x the vector part and alpha the new leading value beta. An all-zero x leaves alpha
// alone with tau = 0 (the identity is the reflector) and returns false; otherwise returns true.
bool HouseholderGenerate(double* x, TLineWidth incX, int n, double& tau, double& alpha);
// C := (I - tau v transpose(v)) C and C := C (I - tau v transpose(v)); nothing when tau is 0. work holds
// width (left) or height (right) doubles.
void HouseholderApplyLeft(const double* v, TLineWidth incV, double* C, double* work, double tau, int height, int width,
                          TLineWidth LineWidthC);
void HouseholderApplyRight(const double* v, TLineWidth incV, double* C, double* work, double tau, int height, int width,
                           TLineWidth LineWidthC);

// QR decomposition in place of the height x width matrix. Returns true when R has an exactly zero diagonal
// element (reported upward as qrSingular). work: nil or QRWorkMemSize(width, blockSize) zero-filled bytes.
bool QRDecompBlocked(double* A, TLineWidth LineWidth, int width, const TLinEquProgress& progress, int blockSize,
                     double* work, double* tau, int height);
bool QRDecompInPlace(double* A, TLineWidth LineWidth, int width, const TLinEquProgress& progress, double* tau,
                     int height);
// Replaces the reflectors by the first width columns of Q.
void QFromQRBlocked(double* A, TLineWidth LineWidth, int width, const TLinEquProgress& progress, double* work,
                    int blockSize, const double* tau, int height);
void QFromQRInPlace(double* A, TLineWidth LineWidth, int width, const TLinEquProgress& progress, const double* tau,
                    int height);
// The same for reflectors stored in rows (v_i right of (i, i)): A becomes the first height rows of
// H_{k-1} ... H_1 H_0 (the transposed Q of the row reflectors).
void LeftQFromQRBlocked(double* A, TLineWidth LineWidth, int width, const TLinEquProgress& progress, double* work,
                        int blockSize, const double* tau, int height);
// Bytes of work memory of a QR or Q-forming call.
long long QRWorkMemSize(int width, int blockSize);

// Least-squares solution x (n values at x's line width) of A x = b (m >= n); A is overwritten by its QR
// decomposition. qrSingular (x untouched) when R has a zero diagonal element.
TQRResult QRLeastSquares(double* x, TLineWidth LineWidthX, double* A, double* work, int m, int n, TLineWidth LineWidthB,
                         const double* b, TLineWidth LineWidthA);

// The forms of the QR routines, by which a caller (the singular value decomposition) can be handed them.
using TQRDecompFunc = bool (*)(double* A, TLineWidth LineWidth, int width, const TLinEquProgress& progress,
                               int blockSize, double* work, double* tau, int height);
using TQFromQRFunc = void (*)(double* A, TLineWidth LineWidth, int width, const TLinEquProgress& progress, double* work,
                              int blockSize, const double* tau, int height);

// Observation of the blocking for tests: called with (first column, columns, blocked) for every panel that the
// decomposition factorises. Not thread-safe; empty in normal use.
void SetQRPanelObserver(std::function<void(int first, int columns, bool blocked)> observer);

}  // namespace tidewell
