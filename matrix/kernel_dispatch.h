#pragma once

// The layer between the kernels and their callers: the table of kernel versions for the processor's best
// instruction level, the checked entry points that call through it, the aligned memory helpers and the
// tuning values of blocked multiplication. Callers use these entry points, never a kernel version directly.

#include <cstdint>
#include <span>
#include <vector>

#include "matrix/kernel_table.h"
#include "matrix/matrix_const.h"

namespace tidewell {

// Instruction levels of the kernels.
enum TKernelLevel : std::uint8_t { klPlain = 0, klSSE2 = 1, klAVX = 2, klFMA = 3 };

struct TCpuFeatures;

// The level a request comes down to on a processor with these features.
TKernelLevel ResolveKernelLevel(TKernelLevel requested, const TCpuFeatures& features);
// Fills every slot of the table with the versions of the requested level, or of the best level below it that
// the processor supports and this build contains. useStrassen puts the Strassen form in slot 0.
void SelectKernelSet(TKernelLevel requested, bool useStrassen);
// The level installed by the last SelectKernelSet (plain until then).
TKernelLevel CurrentKernelLevel();
const TKernelTable& KernelTable();

// Tuning of blocked multiplication: operands from this size on are multiplied in blocks of this edge.
inline constexpr int BlockedMultMinSize = 512;
inline constexpr int BlockedMultBlockSize = 128;
// Work memory in bytes of one blocked product: four BlockSize x BlockSize blocks of doubles.
std::int64_t BlockedMultMemSize(int BlockSize);

// Aligned memory. Blocks come from malloc and are released with std::free (or TMemoryBlock).
void* KernelAllocZeroed(std::int64_t NumBytes);
double* KernelAllocAligned(std::int64_t NumBytes, void*& mem);
double* KernelAllocAlignedZeroed(std::int64_t NumBytes, void*& mem);
double* KernelAllocMatrix(int width, int height, TLineWidth& LineWidth, void*& mem);
void KernelZeroMemory(double* mem, std::int64_t size);

struct TFreeDeleter {
  void operator()(void* p) const noexcept;
};

// Entry points. Arguments in the order of the kernel contracts (simple_matrix_operations.h).
void KernelMult(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1, int height1,
                int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2);
// Whether KernelMult takes the blocked road for operands of these sizes.
bool KernelMultUsesBlocked(int width1, int height1, int width2, int height2);
void KernelMultBlocked(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                       int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                       int BlockSize, TMatrixMultDestOperation op, double* mem);
void KernelMultBlockedT1(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                         int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                         int BlockSize, TMatrixMultDestOperation op, double* mem);
void KernelMultBlockedT2(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                         int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                         int BlockSize, TMatrixMultDestOperation op, double* mem);
void KernelMultT1(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1, int height1,
                  int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2);
void KernelMultT1Dyn(const double* mt1, const double* mt2, int width1, int height1, int width2, int height2,
                     TLineWidth LineWidth1, TLineWidth LineWidth2, std::vector<double>& dest);
void KernelMultT2(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1, int height1,
                  int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2);
// The adding form of the installed KernelMultT2 for the blocked product: dest = (ontoZero ? 0 : dest) + mt1 *
// transpose(mt2), each result computed as the installed KernelMultT2 computes it and then added; inner length
// n >= 3, no checks. nullptr where the installed transposed product has no such form (then the blocked product
// stores the block product and adds it with KernelAdd, which gives the same bits).
using TMatrixMultT2AddFunc = void (*)(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2,
                                      int n, int height1, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                                      bool ontoZero);
TMatrixMultT2AddFunc KernelMultT2AddBody();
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
void KernelTriaMultUpperInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                int width1, int height1, int width2, int height2);
void KernelTriaMultUnitUpperInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                    int width1, int height1, int width2, int height2);
void KernelMatVecMult(double* dest, TLineWidth destLineWidth, const double* mt1, const double* V,
                      TLineWidth LineWidthMT, TLineWidth LineWidthV, int width, int height, double alpha, double beta);
void KernelMatVecMultT(double* dest, TLineWidth destLineWidth, const double* mt1, const double* V,
                       TLineWidth LineWidthMT, TLineWidth LineWidthV, int width, int height, double alpha, double beta);
void KernelRank1Update(double* A, TLineWidth LineWidthA, int width, int height, const double* X, const double* Y,
                       TLineWidth incX, TLineWidth incY, double alpha);
// The lower triangle of C (height x height) := beta * C + alpha * A transpose(A), A height x width.
void KernelSymRankKUpdate(double* C, TLineWidth LineWidthC, const double* A, TLineWidth LineWidthA, int width,
                          int height, double alpha, double beta);
// B (height x N) := B transpose(L)^-1, L lower triangular N x N.
void KernelSolveLowerRightT(const double* L, TLineWidth LineWidthL, double* B, TLineWidth LineWidthB, int N,
                            int height);

void KernelAddValue(double* dest, TLineWidth LineWidth, int width, int height, double Value);
void KernelAdd(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width, int height,
               TLineWidth LineWidth1, TLineWidth LineWidth2);
void KernelSub(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width, int height,
               TLineWidth LineWidth1, TLineWidth LineWidth2);
void KernelSubT(double* A, TLineWidth LineWidthA, const double* B, TLineWidth LineWidthB, int width, int height);
void KernelSubVec(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                  bool RowWise);
void KernelAddVec(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                  bool RowWise);
void KernelElementWiseMult(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                           int height, TLineWidth LineWidth1, TLineWidth LineWidth2);
void KernelElementWiseDiv(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                          int height, TLineWidth LineWidth1, TLineWidth LineWidth2);
void KernelAddAndScale(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale);
void KernelScaleAndAdd(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale);
void KernelSQRT(double* dest, TLineWidth LineWidth, int width, int height);
void KernelAbs(double* dest, TLineWidth LineWidth, int width, int height);
void KernelCopy(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height);
void KernelCopyIndexed(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth,
                       std::span<const int> colIdx, std::span<const int> rowIdx);
void KernelSetValue(double* dest, TLineWidth LineWidth, int width, int height, double Value);
void KernelSwapRows(double* A, double* B, int width);
void KernelElementwiseFunc(double* A, TLineWidth LineWidth, int width, int height, const TMatrixFunc& func);
void KernelElementwiseFunc(double* A, TLineWidth LineWidth, int width, int height, const TMatrixMtxRefFunc& func);

double KernelMax(const double* Src, int width, int height, TLineWidth LineWidth);
double KernelMin(const double* Src, int width, int height, TLineWidth LineWidth);
double KernelElementwiseNorm2(const double* Src, TLineWidth LineWidth, int width, int height, bool DoSqrt);
void KernelTranspose(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                     int height);
void KernelTransposeDyn(const double* Src, TLineWidth LineWidth, int width, int height, std::vector<double>& dest);
void KernelTransposeInPlace(double* A, TLineWidth LineWidth, int N);
void KernelNormalize(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                     int height, bool RowWise);
void KernelMean(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
                bool RowWise);
void KernelMedian(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                  int height, bool RowWise, double* tmp);
void KernelSort(double* A, TLineWidth LineWidth, int width, int height, bool RowWise, double* tmp);
void KernelVariance(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                    int height, bool RowWise, bool Unbiased);
void KernelSum(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
               bool RowWise);
void KernelMeanVariance(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                        int height, bool RowWise, bool Unbiased);
// Each row (RowWise) or column becomes zero mean and unit variance; one without variance becomes all zeros.
void KernelNormZeroMeanVarOne(double* A, TLineWidth LineWidth, int width, int height, bool RowWise);
void KernelCumulativeSum(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                         int height, bool RowWise);
void KernelDiff(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
                bool RowWise);

void KernelApplyPlaneRot(int N, double* X, TLineWidth incX, double* Y, TLineWidth incY, double c, double s);
void KernelRotSeqColumnsBackward(int width, int height, double* A, TLineWidth LineWidth, const double* C,
                                 const double* S);
void KernelRotSeqColumnsForward(int width, int height, double* A, TLineWidth LineWidth, const double* C,
                                const double* S);
void KernelRotSeqRowsBackward(int width, int height, double* A, TLineWidth LineWidth, const double* C, const double* S);
void KernelRotSeqRowsForward(int width, int height, double* A, TLineWidth LineWidth, const double* C, const double* S);

}  // namespace tidewell
