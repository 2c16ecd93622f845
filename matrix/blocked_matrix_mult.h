#pragma once

// Blocked matrix products: dest op= mt1 * mt2 (KernelMultBlocked), transpose(mt1) * mt2 (T1) and
// mt1 * transpose(mt2) (T2), computed block by block in a work area of four BlockSize x BlockSize blocks.
// The plain variants use the plain kernels only; the vector variants call the kernels through the dispatch
// table (and the plain kernels for blocks narrower or shorter than 4). mem is an optional caller-supplied
// work area of at least BlockedMultMemSize(BlockSize) bytes.

#include "matrix/matrix_const.h"

namespace tidewell::plain {

void KernelMultBlocked(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                       int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                       int BlockSize, TMatrixMultDestOperation op, double* mem);
void KernelMultBlockedT1(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                         int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                         int BlockSize, TMatrixMultDestOperation op, double* mem);
void KernelMultBlockedT2(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                         int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                         int BlockSize, TMatrixMultDestOperation op, double* mem);
// The block size the plain KernelMultBlocked picks for a BlockSize of 0 or less.
int PlainBlockedDefaultBlockSize(int width1, int width2);

}  // namespace tidewell::plain

namespace tidewell::vectorized {

void KernelMultBlocked(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                       int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                       int BlockSize, TMatrixMultDestOperation op, double* mem);
void KernelMultBlockedT1(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                         int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                         int BlockSize, TMatrixMultDestOperation op, double* mem);
void KernelMultBlockedT2(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                         int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                         int BlockSize, TMatrixMultDestOperation op, double* mem);

}  // namespace tidewell::vectorized
