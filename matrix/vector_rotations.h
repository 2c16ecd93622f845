#pragma once

// The vector plane-rotation kernels (slots 43 to 47) and the SSE2 convolution (slot 49). The SSE2 and AVX
// rotations are the same 128-bit code, built once with -msse3 and once with -mavx (VEX encoding); both compute
// every element with the plain kernel's formulas, so results equal the plain level bit for bit.

#include "matrix/matrix_const.h"

namespace tidewell::sse2 {

void KernelApplyPlaneRot(int N, double* X, TLineWidth incX, double* Y, TLineWidth incY, double c, double s);
void KernelRotSeqRowsForward(int width, int height, double* A, TLineWidth LineWidth, const double* C, const double* S);
void KernelRotSeqRowsBackward(int width, int height, double* A, TLineWidth LineWidth, const double* C, const double* S);
void KernelRotSeqColumnsForward(int width, int height, double* A, TLineWidth LineWidth, const double* C,
                                const double* S);
void KernelRotSeqColumnsBackward(int width, int height, double* A, TLineWidth LineWidth, const double* C,
                                 const double* S);
// The vector body needs an even filterLen and B on a 16-byte boundary; other calls run the plain kernel.
void KernelConvolve(double* dest, const double* A, const double* B, int count, int filterLen);

}  // namespace tidewell::sse2

namespace tidewell::avx {

void KernelApplyPlaneRot(int N, double* X, TLineWidth incX, double* Y, TLineWidth incY, double c, double s);
void KernelRotSeqRowsForward(int width, int height, double* A, TLineWidth LineWidth, const double* C, const double* S);
void KernelRotSeqRowsBackward(int width, int height, double* A, TLineWidth LineWidth, const double* C, const double* S);
void KernelRotSeqColumnsForward(int width, int height, double* A, TLineWidth LineWidth, const double* C,
                                const double* S);
void KernelRotSeqColumnsBackward(int width, int height, double* A, TLineWidth LineWidth, const double* C,
                                 const double* S);

}  // namespace tidewell::avx
