#pragma once

// The AVX level of the kernels: the 128-bit bodies of the SSE2 level, VEX-encoded (built with -mavx only, never
// AVX2, as the FMA level installs these bodies too and its gate does not promise AVX2). Results equal the SSE2
// level's bit for bit. The code lives in avx_matrix_operations.cpp; callers only reach it through the table.

#include <cstdint>

#include "matrix/matrix_const.h"

namespace tidewell::avx {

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

// Convolution (slot 49): each output the filter's dot product with its input window.
void KernelConvolve(double* dest, const double* A, const double* B, int count, int filterLen);

}  // namespace tidewell::avx
