/*
 * Defines the function pointer types of the matrix kernels and the struct that holds one pointer
 * of the fitting type for each dispatched operation. SelectKernelSet fills the whole struct for
 * one instruction level, and a call then goes from the checked entry point through the pointer to
 * the installed version. Because the signature is fixed by the type, the versions of different
 * levels can replace each other without a change at the call sites. Operands travel as raw
 * pointers with a line width in bytes, so a kernel can work on a rectangle inside a larger matrix.
 */
#pragma once

// The dispatch table: one typed procedure pointer per kernel operation. Every instruction level (plain, SSE2,
// AVX, FMA) fills it with its own versions; the public entry points (kernel_dispatch.h) call through it.
// The comment before each member gives its slot number.

#include <cstdint>

#include "matrix/matrix_const.h"

namespace tidewell {

using TMatrixMultFunc = void (*)(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2,
                                 int width1, int height1, int width2, int height2, TLineWidth LineWidth1,
                                 TLineWidth LineWidth2);
using TMatrixBlockedMultFunc = void (*)(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2,
                                        int width1, int height1, int width2, int height2, TLineWidth LineWidth1,
                                        TLineWidth LineWidth2, int BlockSize, TMatrixMultDestOperation op, double* mem);
using TMatrixTriaMultFunc = void (*)(double* dest, TLineWidth destLineWidth, const double* mt1, TLineWidth LineWidth1,
                                     const double* mt2, TLineWidth LineWidth2, int width1, int height1, int width2,
                                     int height2);
using TMatrixTriaMultInPlaceFunc = void (*)(double* mt1, TLineWidth LineWidth1, const double* mt2,
                                            TLineWidth LineWidth2, int width1, int height1, int width2, int height2);
using TMatrixVecMultFunc = void (*)(double* dest, TLineWidth destLineWidth, const double* mt1, const double* V,
                                    TLineWidth LineWidthMT, TLineWidth LineWidthV, int width, int height, double alpha,
                                    double beta);
using TMatrixValueFunc = void (*)(double* dest, TLineWidth LineWidth, int width, int height, double Value);
using TMatrixBinaryFunc = void (*)(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2,
                                   int width, int height, TLineWidth LineWidth1, TLineWidth LineWidth2);
using TMatrixSubTFunc = void (*)(double* A, TLineWidth LineWidthA, const double* B, TLineWidth LineWidthB, int width,
                                 int height);
using TMatrixVecOpFunc = void (*)(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width,
                                  int height, bool RowWise);
using TMatrixOffsetScaleFunc = void (*)(double* dest, TLineWidth LineWidth, int width, int height, double dOffset,
                                        double Scale);
using TMatrixUnaryFunc = void (*)(double* dest, TLineWidth LineWidth, int width, int height);
using TMatrixCopyFunc = void (*)(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth,
                                 int width, int height);
using TMatrixMinMaxFunc = double (*)(const double* Src, int width, int height, TLineWidth LineWidth);
using TMatrixNorm2Func = double (*)(const double* Src, TLineWidth LineWidth, int width, int height, bool DoSqrt);
using TMatrixTransposeInPlaceFunc = void (*)(double* A, TLineWidth LineWidth, int N);
using TMatrixReduceFunc = void (*)(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth,
                                   int width, int height, bool RowWise);
using TMatrixMedianFunc = void (*)(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth,
                                   int width, int height, bool RowWise, double* tmp);
using TMatrixSortFunc = void (*)(double* A, TLineWidth LineWidth, int width, int height, bool RowWise, double* tmp);
using TMatrixVarianceFunc = void (*)(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth,
                                     int width, int height, bool RowWise, bool Unbiased);
using TMatrixSwapRowsFunc = void (*)(double* A, double* B, int width);
using TMatrixRank1UpdateFunc = void (*)(double* A, TLineWidth LineWidthA, int width, int height, const double* X,
                                        const double* Y, TLineWidth incX, TLineWidth incY, double alpha);
using TApplyPlaneRotFunc = void (*)(int N, double* X, TLineWidth incX, double* Y, TLineWidth incY, double c, double s);
using TMatrixRotSeqFunc = void (*)(int width, int height, double* A, TLineWidth LineWidth, const double* C,
                                   const double* S);
using TFillMemoryFunc = void (*)(double* mem, std::int64_t size, double Value);
using TConvolveFunc = void (*)(double* dest, const double* A, const double* B, int count, int filterLen);

// Many members share a pointer type, for example slots 1 to 3 or 44 to 47, so two of them
// exchanged while filling the table still compile and show only as wrong results. A new member
// needs a version for the plain level too, since that is the level in force before any selection.
struct TKernelTable {
  // Besides the level, the useStrassen argument of SelectKernelSet decides what stands here. Line
  // widths may exceed the row length: the LU code pads its product rows to an even count, so 5
  // columns give 6 doubles or 48 bytes.
  TMatrixMultFunc KernelMultDirect;                             // 0
  // The result has height1 rows and width2 columns, and width1 equals height2. With op doSub the
  // product is taken off dest, which is how the LU code updates its trailing block; there dest,
  // mt1 and mt2 are separate rectangles of one matrix, so writing beyond width2 columns would
  // damage neighbouring data. The caller provides mem: block size 48 needs 4 * 48 * 48 * 8 = 73728
  // bytes.
  TMatrixBlockedMultFunc KernelMultBlocked;                     // 1
  TMatrixBlockedMultFunc KernelMultBlockedT1;                   // 2
  TMatrixBlockedMultFunc KernelMultBlockedT2;                   // 3
  // KernelMultT2AddBody has to match the version installed here, because the blocked product
  // relies on both giving the same bits. A version without an adding form requires nullptr there.
  TMatrixMultFunc KernelMultT2;                                 // 4
  // In the triangular products each line width directly follows its matrix, unlike the general
  // products above, where both come last.
  TMatrixTriaMultFunc KernelTriaMultT1UnitLower;                // 5
  TMatrixTriaMultFunc KernelTriaMultT2UnitUpper;                // 6
  // For slots 7 to 10 there is no dest: mt1 is both the left operand and the result, while mt2 is
  // only read.
  TMatrixTriaMultInPlaceFunc KernelTriaMultT2UpperInPlace;      // 7
  TMatrixTriaMultInPlaceFunc KernelTriaMultT2UnitLowerInPlace;  // 8
  TMatrixTriaMultInPlaceFunc KernelTriaMultUpperInPlace;        // 9
  TMatrixTriaMultInPlaceFunc KernelTriaMultUnitUpperInPlace;    // 10
  TMatrixVecMultFunc KernelMatVecMult;                          // 11
  TMatrixVecMultFunc KernelMatVecMultT;                         // 12
  TMatrixValueFunc KernelAddValue;                              // 13
  TMatrixBinaryFunc KernelAdd;                                  // 14
  // dest may be the same memory as mt1: the LU code subtracts its work block from the trailing
  // block in place. Every version has to keep this working.
  TMatrixBinaryFunc KernelSub;                                  // 15
  TMatrixSubTFunc KernelSubT;                                   // 16
  TMatrixVecOpFunc KernelSubVec;                                // 17
  TMatrixVecOpFunc KernelAddVec;                                // 18
  TMatrixBinaryFunc KernelElementWiseMult;                      // 19
  TMatrixBinaryFunc KernelElementWiseDiv;                       // 20
  TMatrixOffsetScaleFunc KernelAddAndScale;                     // 21
  // The offset comes before the factor in the argument list. The LU code divides a pivot column by
  // passing 0 and 1 / pivot with width 1, so a single column must work as well as wide rows.
  TMatrixOffsetScaleFunc KernelScaleAndAdd;                     // 22
  TMatrixUnaryFunc KernelSQRT;                                  // 23
  TMatrixUnaryFunc KernelAbs;                                   // 24
  TMatrixCopyFunc KernelCopy;                                   // 25
  TMatrixValueFunc KernelSetValue;                              // 26
  // Here the line width is the last argument, whereas the norm in slot 29 takes it right after
  // Src.
  TMatrixMinMaxFunc KernelMax;                                  // 27
  TMatrixMinMaxFunc KernelMin;                                  // 28
  TMatrixNorm2Func KernelElementwiseNorm2;                      // 29
  TMatrixCopyFunc KernelTranspose;                              // 30
  TMatrixTransposeInPlaceFunc KernelTransposeInPlace;           // 31
  TMatrixReduceFunc KernelNormalize;                            // 32
  TMatrixReduceFunc KernelMean;                                 // 33
  TMatrixMedianFunc KernelMedian;                               // 34
  TMatrixSortFunc KernelSort;                                   // 35
  TMatrixVarianceFunc KernelVariance;                           // 36
  TMatrixReduceFunc KernelSum;                                  // 37
  TMatrixVarianceFunc KernelMeanVariance;                       // 38
  TMatrixReduceFunc KernelCumulativeSum;                        // 39
  TMatrixReduceFunc KernelDiff;                                 // 40
  // The pointers need not be row starts. For a 3 x 3 matrix the LU code first splits off one
  // column and swaps the remaining two from element 1 on, 8 bytes into each row, so no version may
  // count on wider alignment.
  TMatrixSwapRowsFunc KernelSwapRows;                           // 41
  TMatrixRank1UpdateFunc KernelRank1Update;                     // 42
  TApplyPlaneRotFunc KernelApplyPlaneRot;                       // 43
  TMatrixRotSeqFunc KernelRotSeqColumnsBackward;                // 44
  TMatrixRotSeqFunc KernelRotSeqColumnsForward;                 // 45
  TMatrixRotSeqFunc KernelRotSeqRowsBackward;                   // 46
  TMatrixRotSeqFunc KernelRotSeqRowsForward;                    // 47
  // The entry points offer only KernelZeroMemory, without a value; this pointer takes the value as
  // its last argument.
  TFillMemoryFunc KernelFillMemory;                             // 48
  // No entry point of this name is declared in kernel_dispatch.h; the pointer can be reached
  // through KernelTable().
  TConvolveFunc KernelConvolve;                                 // 49
};

}  // namespace tidewell
