/*
 * Declares free functions on raw double buffers: a caller describes its operands by pointer, byte
 * stride and size, and results come back through pointers or as a returned scalar. Because the
 * stride is separate from the width, a block inside a larger matrix is an operand in its own
 * right: move the pointer and keep the stride, as the Strassen product does with its quadrants.
 * The position of the line widths among the parameters differs between functions, so check the
 * order at each call.
 */
#pragma once

// The plain kernels: the reference version of every kernel operation and the fall-back of every instruction
// level. A matrix operand is its first element, a line width in bytes and a width and height in elements;
// element (x, y) is column x of row y. Sums and dot products accumulate in ascending element order.
//
// Callers outside the kernels go through the entry points of kernel_dispatch.h instead.

#include <cstdint>
#include <span>

#include "matrix/matrix_const.h"

namespace tidewell::plain {

// Copy, fill and reshuffle
void KernelFillMemory(double* mem, std::int64_t size, double Value);
void KernelCopy(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height);
// The size of the selection comes from the lengths of the two index spans, which is why no width
// and height are passed.
void KernelCopyIndexed(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth,
                       std::span<const int> colIdx, std::span<const int> rowIdx);
void KernelSetValue(double* dest, TLineWidth LineWidth, int width, int height, double Value);
// No line width is passed: both rows are runs of adjacent doubles, so they may also come from
// different matrices.
void KernelSwapRows(double* A, double* B, int width);
void KernelTranspose(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                     int height);
// A single size N serves both dimensions, because a transpose fits the storage and line width it
// came from only when the matrix is square.
void KernelTransposeInPlace(double* A, TLineWidth LineWidth, int N);

// Element-wise operations
void KernelAdd(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width, int height,
               TLineWidth LineWidth1, TLineWidth LineWidth2);
// Computes mt1 - mt2, so the operand order matters. The Strassen step calls it with dest equal to
// mt1 (S = S - A11) and with dest equal to mt2 (T = B22 - T), each time with matching line widths;
// an implementation has to allow both.
void KernelSub(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width, int height,
               TLineWidth LineWidth1, TLineWidth LineWidth2);
void KernelElementWiseMult(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                           int height, TLineWidth LineWidth1, TLineWidth LineWidth2);
void KernelElementWiseDiv(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                          int height, TLineWidth LineWidth1, TLineWidth LineWidth2);
void KernelSubT(double* A, TLineWidth LineWidthA, const double* B, TLineWidth LineWidthB, int width, int height);
void KernelAddValue(double* dest, TLineWidth LineWidth, int width, int height, double Value);
void KernelAddAndScale(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale);
void KernelScaleAndAdd(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale);
void KernelSQRT(double* dest, TLineWidth LineWidth, int width, int height);
void KernelAbs(double* dest, TLineWidth LineWidth, int width, int height);
void KernelAddVec(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                  bool RowWise);
void KernelSubVec(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                  bool RowWise);
void KernelElementwiseFunc(double* A, TLineWidth LineWidth, int width, int height, const TMatrixFunc& func);
void KernelElementwiseFunc(double* A, TLineWidth LineWidth, int width, int height, const TMatrixMtxRefFunc& func);

// Reductions and statistics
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
void KernelMedian(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                  int height, bool RowWise, double* tmp);
void KernelSort(double* A, TLineWidth LineWidth, int width, int height, bool RowWise, double* tmp);
void KernelCumulativeSum(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                         int height, bool RowWise);
void KernelDiff(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
                bool RowWise);

// Products
void KernelMultDirect(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                      int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2);
// Takes the same operands as KernelMultDirect and uses the same row kernel for small sizes. Larger
// products go through sums and differences of blocks, so rounding can differ from the direct
// result, and they need scratch memory that is allocated during the call. dest must not overlap
// mt1 or mt2.
void KernelMultStrassen(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                        int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2);
// The finishing step of one Strassen level: the odd last row, column and inner index that the halves of a
// width1 x height1 by width2 product left out, computed directly into C. Every level's Strassen form uses it.
void StrassenFinishOdd(double* C, TLineWidth LWC, const double* A, const double* B, int width1, int height1,
                       int width2, TLineWidth LWA, TLineWidth LWB);
// dest = mt1 * transpose(mt2), with height1 rows and height2 columns. The caller passes mt2
// untransposed, and width1 must equal width2.
void KernelMultT2(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1, int height1,
                  int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2);
// dest has width1 rows and width2 columns and must not overlap mt1, since each dest row reads a
// whole column of mt1. The diagonal and upper part stored in mt2 are not read, so they may hold
// other data.
void KernelTriaMultT1UnitLower(double* dest, TLineWidth destLineWidth, const double* mt1, TLineWidth LineWidth1,
                               const double* mt2, TLineWidth LineWidth2, int width1, int height1, int width2,
                               int height2);
// The diagonal of mt2 is taken as ones and not read, and neither is anything below it.
void KernelTriaMultT2UnitUpper(double* dest, TLineWidth destLineWidth, const double* mt1, TLineWidth LineWidth1,
                               const double* mt2, TLineWidth LineWidth2, int width1, int height1, int width2,
                               int height2);
// Replaces mt1 by mt1 * transpose(U), where U is the upper triangle of mt2 including its stored
// diagonal. mt2 must be square with side width1 and must not share memory with mt1.
void KernelTriaMultT2UpperInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                  int width1, int height1, int width2, int height2);
// Replaces mt1 by mt1 * transpose(L), where L has ones on its diagonal and takes the elements left
// of it from mt2.
void KernelTriaMultT2UnitLowerInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                      int width1, int height1, int width2, int height2);
// Replaces mt1 by mt1 * U, without a transpose; the stored diagonal of mt2 takes part.
void KernelTriaMultUpperInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                int width1, int height1, int width2, int height2);
// Same product as KernelTriaMultUpperInPlace, but with ones assumed on the diagonal of mt2.
void KernelTriaMultUnitUpperInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                    int width1, int height1, int width2, int height2);
// dest = beta * dest + alpha * mt1 * V, where V has width elements and dest has height elements.
// Both are column vectors: their line width is the byte distance between successive elements, 8
// when they are contiguous.
void KernelMatVecMult(double* dest, TLineWidth destLineWidth, const double* mt1, const double* V,
                      TLineWidth LineWidthMT, TLineWidth LineWidthV, int width, int height, double alpha, double beta);
// Multiplies by transpose(mt1), so the vector lengths swap: V has height elements and dest has
// width elements.
void KernelMatVecMultT(double* dest, TLineWidth destLineWidth, const double* mt1, const double* V,
                       TLineWidth LineWidthMT, TLineWidth LineWidthV, int width, int height, double alpha, double beta);
// Adds alpha * X[y] * Y[x] to element (x, y). incX and incY are steps in bytes, not in elements.
void KernelRank1Update(double* A, TLineWidth LineWidthA, int width, int height, const double* X, const double* Y,
                       TLineWidth incX, TLineWidth incY, double alpha);
// C = beta * C + alpha * A * transpose(A), where C is height x height. Elements above the diagonal
// of C keep their old content, so a caller that needs the full matrix has to mirror the lower
// part.
void KernelSymRankKUpdate(double* C, TLineWidth LineWidthC, const double* A, TLineWidth LineWidthA, int width,
                          int height, double alpha, double beta);
// Solves X * transpose(L) = B and leaves X in B, which has height rows and N columns. L is read on
// and below its diagonal, and the diagonal elements must not be zero because they are inverted.
void KernelSolveLowerRightT(const double* L, TLineWidth LineWidthL, double* B, TLineWidth LineWidthB, int N,
                            int height);
void KernelConvolve(double* dest, const double* A, const double* B, int count, int filterLen);

// Rotations
void KernelApplyPlaneRot(int N, double* X, TLineWidth incX, double* Y, TLineWidth incY, double c, double s);
void KernelRotSeqRowsForward(int width, int height, double* A, TLineWidth LineWidth, const double* C, const double* S);
void KernelRotSeqRowsBackward(int width, int height, double* A, TLineWidth LineWidth, const double* C, const double* S);
void KernelRotSeqColumnsForward(int width, int height, double* A, TLineWidth LineWidth, const double* C,
                                const double* S);
void KernelRotSeqColumnsBackward(int width, int height, double* A, TLineWidth LineWidth, const double* C,
                                 const double* S);

}  // namespace tidewell::plain
