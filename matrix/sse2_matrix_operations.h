#pragma once

// The SSE2 level of the kernels (two doubles per instruction, with SSE3's MOVDDUP and HADDPD): the front ends
// that the dispatch table installs at that level. Each takes the arguments of its slot (see
// simple_matrix_operations.h for the contracts), returns at once for an empty operand, checks what its vector
// code relies on, and falls back to the plain kernel where the vector code does not fit.
//
// Results equal the plain level's bit for bit wherever each element is computed with the same operations in
// the same order (element-wise operations, copies, column reductions, rotations, the rank-1 update); row
// sums and dot products accumulate in two-lane (and, for row sums, eight-way) partial sums and agree within
// rounding.
//
// The code lives in sse2_matrix_operations.cpp, built with -msse3; callers only reach it through the table.

#include <cstdint>

#include "matrix/matrix_const.h"

namespace tidewell::sse2 {

// Products
void KernelMultDirect(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                      int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2);
void KernelMultStrassen(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                        int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2);
void KernelMultT2(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1, int height1,
                  int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2);
void KernelTriaMultT1UnitLower(double* dest, TLineWidth destLineWidth, const double* mt1, TLineWidth LineWidth1,
                               const double* mt2, TLineWidth LineWidth2, int width1, int height1, int width2,
                               int height2);
void KernelTriaMultT2UnitUpper(double* dest, TLineWidth destLineWidth, const double* mt1, TLineWidth LineWidth1,
                               const double* mt2, TLineWidth LineWidth2, int width1, int height1, int width2,
                               int height2);
void KernelTriaMultT2UpperInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                  int width1, int height1, int width2, int height2);
void KernelTriaMultT2UnitLowerInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                      int width1, int height1, int width2, int height2);
void KernelMatVecMult(double* dest, TLineWidth destLineWidth, const double* mt1, const double* V,
                      TLineWidth LineWidthMT, TLineWidth LineWidthV, int width, int height, double alpha, double beta);
void KernelMatVecMultT(double* dest, TLineWidth destLineWidth, const double* mt1, const double* V,
                       TLineWidth LineWidthMT, TLineWidth LineWidthV, int width, int height, double alpha, double beta);
void KernelRank1Update(double* A, TLineWidth LineWidthA, int width, int height, const double* X, const double* Y,
                       TLineWidth incX, TLineWidth incY, double alpha);

// Element-wise operations
void KernelAdd(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width, int height,
               TLineWidth LineWidth1, TLineWidth LineWidth2);
void KernelSub(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width, int height,
               TLineWidth LineWidth1, TLineWidth LineWidth2);
void KernelElementWiseMult(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                           int height, TLineWidth LineWidth1, TLineWidth LineWidth2);
void KernelElementWiseDiv(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                          int height, TLineWidth LineWidth1, TLineWidth LineWidth2);
void KernelAddVec(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                  bool RowWise);
void KernelSubVec(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                  bool RowWise);
void KernelAddAndScale(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale);
void KernelScaleAndAdd(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale);
void KernelSQRT(double* dest, TLineWidth LineWidth, int width, int height);
void KernelAbs(double* dest, TLineWidth LineWidth, int width, int height);

// Copy, fill and reshuffle
void KernelCopy(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height);
void KernelSetValue(double* dest, TLineWidth LineWidth, int width, int height, double Value);
void KernelSwapRows(double* A, double* B, int width);
void KernelTranspose(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                     int height);
// Non-temporal stores in blocks of 128 bytes, fenced before it returns.
void KernelFillMemory(double* mem, std::int64_t size, double Value);

// Reductions
double KernelMax(const double* Src, int width, int height, TLineWidth LineWidth);
double KernelMin(const double* Src, int width, int height, TLineWidth LineWidth);
double KernelElementwiseNorm2(const double* Src, TLineWidth LineWidth, int width, int height, bool DoSqrt);
void KernelNormalize(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                     int height, bool RowWise);
void KernelMean(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
                bool RowWise);
void KernelSum(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
               bool RowWise);
void KernelVariance(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                    int height, bool RowWise, bool Unbiased);
void KernelMeanVariance(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                        int height, bool RowWise, bool Unbiased);
void KernelCumulativeSum(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                         int height, bool RowWise);
void KernelDiff(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
                bool RowWise);

}  // namespace tidewell::sse2
