/*
 * Sends matrix operations on doubles to one of several implementations, chosen at run time to suit
 * the processor. Each instruction level has a constant table of function pointers; SelectKernelSet
 * lowers the requested level to one that the processor and the build support, then copies the
 * matching table into gKernels. The public functions check some of their arguments and call
 * through gKernels, while a few operations without a slot go straight to the plain code. The
 * selection is process-wide and has no lock, so it has to be made before other threads use the
 * kernels. Line widths are distances between rows in bytes, not elements.
 */
#include "matrix/kernel_dispatch.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "matrix/avx_matrix_operations.h"
#include "matrix/blocked_matrix_mult.h"
#include "matrix/cpu_features.h"
#include "matrix/fma_matrix_operations.h"
#include "matrix/kernel_addressing.h"
#include "matrix/matrix_errors.h"
#include "matrix/simple_matrix_operations.h"
#include "matrix/sse2_matrix_operations.h"
#include "matrix/vector_rotations.h"

namespace tidewell {

namespace {

// Entries are positional, so their order must follow the members of TKernelTable, and the four
// tables must stay in step. Slots 14 and 15, for example, are called with the same argument list,
// so a swapped pair would compile and silently compute the wrong operation. A new kernel needs an
// entry at the same position in each table.
constexpr TKernelTable kPlainKernels{
    plain::KernelMultDirect,                  // 0
    plain::KernelMultBlocked,                 // 1
    plain::KernelMultBlockedT1,               // 2
    plain::KernelMultBlockedT2,               // 3
    plain::KernelMultT2,                      // 4
    plain::KernelTriaMultT1UnitLower,         // 5
    plain::KernelTriaMultT2UnitUpper,         // 6
    plain::KernelTriaMultT2UpperInPlace,      // 7
    plain::KernelTriaMultT2UnitLowerInPlace,  // 8
    plain::KernelTriaMultUpperInPlace,        // 9
    plain::KernelTriaMultUnitUpperInPlace,    // 10
    plain::KernelMatVecMult,                  // 11
    plain::KernelMatVecMultT,                 // 12
    plain::KernelAddValue,                    // 13
    plain::KernelAdd,                         // 14
    plain::KernelSub,                         // 15
    plain::KernelSubT,                        // 16
    plain::KernelSubVec,                      // 17
    plain::KernelAddVec,                      // 18
    plain::KernelElementWiseMult,             // 19
    plain::KernelElementWiseDiv,              // 20
    plain::KernelAddAndScale,                 // 21
    plain::KernelScaleAndAdd,                 // 22
    plain::KernelSQRT,                        // 23
    plain::KernelAbs,                         // 24
    plain::KernelCopy,                        // 25
    plain::KernelSetValue,                    // 26
    plain::KernelMax,                         // 27
    plain::KernelMin,                         // 28
    plain::KernelElementwiseNorm2,            // 29
    plain::KernelTranspose,                   // 30
    plain::KernelTransposeInPlace,            // 31
    plain::KernelNormalize,                   // 32
    plain::KernelMean,                        // 33
    plain::KernelMedian,                      // 34
    plain::KernelSort,                        // 35
    plain::KernelVariance,                    // 36
    plain::KernelSum,                         // 37
    plain::KernelMeanVariance,                // 38
    plain::KernelCumulativeSum,               // 39
    plain::KernelDiff,                        // 40
    plain::KernelSwapRows,                    // 41
    plain::KernelRank1Update,                 // 42
    plain::KernelApplyPlaneRot,               // 43
    plain::KernelRotSeqColumnsBackward,       // 44
    plain::KernelRotSeqColumnsForward,        // 45
    plain::KernelRotSeqRowsBackward,          // 46
    plain::KernelRotSeqRowsForward,           // 47
    plain::KernelFillMemory,                  // 48
    plain::KernelConvolve,                    // 49
};

#if defined(__x86_64__) || defined(__i386__)
// Defined for x86 targets only, where the three vector tables exist. LevelBuilt, SelectKernelSet
// and KernelMultT2AddBody test it, which keeps references to the vector functions out of builds
// for other processors.
#define TW_MATRIX_SSE2_LEVEL 1

// Level 1. The triangular products 9 and 10, KernelSubT and KernelTransposeInPlace have no vector form at this
// level (one element at a time in the plain order): the plain kernels are those. KernelAddValue, KernelMedian
// and KernelSort stay plain.
constexpr TKernelTable kSSE2Kernels{
    sse2::KernelMultDirect,                  // 0
    vectorized::KernelMultBlocked,           // 1
    vectorized::KernelMultBlockedT1,         // 2
    vectorized::KernelMultBlockedT2,         // 3
    sse2::KernelMultT2,                      // 4
    sse2::KernelTriaMultT1UnitLower,         // 5
    sse2::KernelTriaMultT2UnitUpper,         // 6
    sse2::KernelTriaMultT2UpperInPlace,      // 7
    sse2::KernelTriaMultT2UnitLowerInPlace,  // 8
    plain::KernelTriaMultUpperInPlace,       // 9
    plain::KernelTriaMultUnitUpperInPlace,   // 10
    sse2::KernelMatVecMult,                  // 11
    sse2::KernelMatVecMultT,                 // 12
    plain::KernelAddValue,                   // 13
    sse2::KernelAdd,                         // 14
    sse2::KernelSub,                         // 15
    plain::KernelSubT,                       // 16
    sse2::KernelSubVec,                      // 17
    sse2::KernelAddVec,                      // 18
    sse2::KernelElementWiseMult,             // 19
    sse2::KernelElementWiseDiv,              // 20
    sse2::KernelAddAndScale,                 // 21
    sse2::KernelScaleAndAdd,                 // 22
    sse2::KernelSQRT,                        // 23
    sse2::KernelAbs,                         // 24
    sse2::KernelCopy,                        // 25
    sse2::KernelSetValue,                    // 26
    sse2::KernelMax,                         // 27
    sse2::KernelMin,                         // 28
    sse2::KernelElementwiseNorm2,            // 29
    sse2::KernelTranspose,                   // 30
    plain::KernelTransposeInPlace,           // 31
    sse2::KernelNormalize,                   // 32
    sse2::KernelMean,                        // 33
    plain::KernelMedian,                     // 34
    plain::KernelSort,                       // 35
    sse2::KernelVariance,                    // 36
    sse2::KernelSum,                         // 37
    sse2::KernelMeanVariance,                // 38
    sse2::KernelCumulativeSum,               // 39
    sse2::KernelDiff,                        // 40
    sse2::KernelSwapRows,                    // 41
    sse2::KernelRank1Update,                 // 42
    sse2::KernelApplyPlaneRot,               // 43
    sse2::KernelRotSeqColumnsBackward,       // 44
    sse2::KernelRotSeqColumnsForward,        // 45
    sse2::KernelRotSeqRowsBackward,          // 46
    sse2::KernelRotSeqRowsForward,           // 47
    sse2::KernelFillMemory,                  // 48
    sse2::KernelConvolve,                    // 49
};

// Level 2. Four-lane bodies for every slot but these: the triangular products 9 and 10 and KernelSubT work one
// element at a time in the plain order (the plain kernels are those), KernelTransposeInPlace is this level's
// scalar body (the plain swaps; fewer than two rows do nothing), setting a value, the median and sorting are
// plain, and the rotations are the 128-bit code built for AVX.
constexpr TKernelTable kAVXKernels{
    avx::KernelMultDirect,                  // 0
    vectorized::KernelMultBlocked,          // 1
    vectorized::KernelMultBlockedT1,        // 2
    vectorized::KernelMultBlockedT2,        // 3
    avx::KernelMultT2,                      // 4
    avx::KernelTriaMultT1UnitLower,         // 5
    avx::KernelTriaMultT2UnitUpper,         // 6
    avx::KernelTriaMultT2UpperInPlace,      // 7
    avx::KernelTriaMultT2UnitLowerInPlace,  // 8
    plain::KernelTriaMultUpperInPlace,      // 9
    plain::KernelTriaMultUnitUpperInPlace,  // 10
    avx::KernelMatVecMult,                  // 11
    avx::KernelMatVecMultT,                 // 12
    avx::KernelAddValue,                    // 13
    avx::KernelAdd,                         // 14
    avx::KernelSub,                         // 15
    plain::KernelSubT,                      // 16
    avx::KernelSubVec,                      // 17
    avx::KernelAddVec,                      // 18
    avx::KernelElementWiseMult,             // 19
    avx::KernelElementWiseDiv,              // 20
    avx::KernelAddAndScale,                 // 21
    avx::KernelScaleAndAdd,                 // 22
    avx::KernelSQRT,                        // 23
    avx::KernelAbs,                         // 24
    avx::KernelCopy,                        // 25
    plain::KernelSetValue,                  // 26
    avx::KernelMax,                         // 27
    avx::KernelMin,                         // 28
    avx::KernelElementwiseNorm2,            // 29
    avx::KernelTranspose,                   // 30
    avx::KernelTransposeInPlace,            // 31
    avx::KernelNormalize,                   // 32
    avx::KernelMean,                        // 33
    plain::KernelMedian,                    // 34
    plain::KernelSort,                      // 35
    avx::KernelVariance,                    // 36
    avx::KernelSum,                         // 37
    avx::KernelMeanVariance,                // 38
    avx::KernelCumulativeSum,               // 39
    avx::KernelDiff,                        // 40
    avx::KernelSwapRows,                    // 41
    avx::KernelRank1Update,                 // 42
    avx::KernelApplyPlaneRot,               // 43
    avx::KernelRotSeqColumnsBackward,       // 44
    avx::KernelRotSeqColumnsForward,        // 45
    avx::KernelRotSeqRowsBackward,          // 46
    avx::KernelRotSeqRowsForward,           // 47
    avx::KernelFillMemory,                  // 48
    avx::KernelConvolve,                    // 49
};

// Level 3. Only the products and the convolution fuse their multiply-adds; every other slot is the AVX body.
constexpr TKernelTable kFMAKernels{
    fma::KernelMultDirect,                  // 0
    vectorized::KernelMultBlocked,          // 1
    vectorized::KernelMultBlockedT1,        // 2
    vectorized::KernelMultBlockedT2,        // 3
    fma::KernelMultT2,                      // 4
    fma::KernelTriaMultT1UnitLower,         // 5
    fma::KernelTriaMultT2UnitUpper,         // 6
    fma::KernelTriaMultT2UpperInPlace,      // 7
    fma::KernelTriaMultT2UnitLowerInPlace,  // 8
    plain::KernelTriaMultUpperInPlace,      // 9
    plain::KernelTriaMultUnitUpperInPlace,  // 10
    fma::KernelMatVecMult,                  // 11
    fma::KernelMatVecMultT,                 // 12
    avx::KernelAddValue,                    // 13
    avx::KernelAdd,                         // 14
    avx::KernelSub,                         // 15
    plain::KernelSubT,                      // 16
    avx::KernelSubVec,                      // 17
    avx::KernelAddVec,                      // 18
    avx::KernelElementWiseMult,             // 19
    avx::KernelElementWiseDiv,              // 20
    avx::KernelAddAndScale,                 // 21
    avx::KernelScaleAndAdd,                 // 22
    avx::KernelSQRT,                        // 23
    avx::KernelAbs,                         // 24
    avx::KernelCopy,                        // 25
    plain::KernelSetValue,                  // 26
    avx::KernelMax,                         // 27
    avx::KernelMin,                         // 28
    avx::KernelElementwiseNorm2,            // 29
    avx::KernelTranspose,                   // 30
    avx::KernelTransposeInPlace,            // 31
    avx::KernelNormalize,                   // 32
    avx::KernelMean,                        // 33
    plain::KernelMedian,                    // 34
    plain::KernelSort,                      // 35
    avx::KernelVariance,                    // 36
    avx::KernelSum,                         // 37
    avx::KernelMeanVariance,                // 38
    avx::KernelCumulativeSum,               // 39
    avx::KernelDiff,                        // 40
    avx::KernelSwapRows,                    // 41
    avx::KernelRank1Update,                 // 42
    avx::KernelApplyPlaneRot,               // 43
    avx::KernelRotSeqColumnsBackward,       // 44
    avx::KernelRotSeqColumnsForward,        // 45
    avx::KernelRotSeqRowsBackward,          // 46
    avx::KernelRotSeqRowsForward,           // 47
    avx::KernelFillMemory,                  // 48
    fma::KernelConvolve,                    // 49
};
#endif

// Usable before start-up selects a level: the plain kernels run on every processor.
constinit TKernelTable gKernels = kPlainKernels;
// Changes together with gKernels in SelectKernelSet, so the reported level describes the installed
// table. With constinit the compiler rejects an initial value that would need code at start-up, so
// static constructors in other source files can already call kernels, whatever order they run in.
constinit TKernelLevel gLevel = klPlain;

// The instruction levels this build contains. A vector level is added as its own source files, compiled with
// that level's flags, and installed by SelectKernelSet over the plain table.
bool LevelBuilt(TKernelLevel level) {
#ifdef TW_MATRIX_SSE2_LEVEL
  // The three vector levels are built together or not at all, so on x86 this turns none of them
  // down.
  if (level == klSSE2 || level == klAVX || level == klFMA) return true;
#endif
  // klPlain is accepted in every build, and that is what ends the downward loop in
  // SelectKernelSet.
  return level == klPlain;
}

// Converts a count of doubles to a line width in bytes: 5 elements give 40. The count is converted
// before the multiplication, so the product is formed in TLineWidth and not in int.
TLineWidth Bytes(int elements) {
  return 8 * TLineWidth{elements};
}

// Rounds a non-negative byte count up to a multiple of 32: 33 gives 64 / 32 * 32 = 64, 32 gives 63
// / 32 * 32 = 32, and 0 stays 0.
std::int64_t RoundUp32(std::int64_t n) {
  return (n + 31) / 32 * 32;
}

// Moves an address forward by 0 to 31 bytes to a multiple of 32: 0x1010 plus 31 is 0x102F, and
// clearing the low five bits leaves 0x1020. The block needs at least 31 spare bytes for this. The
// result may differ from what the allocator returned, so it must not be passed to free.
double* AlignUp32(void* p) {
  const auto v = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<double*>((v + 31) & ~std::uintptr_t{31});
}

// Shared precondition of the mean, median, variance and sum entries. An empty matrix is rejected,
// not treated as a no-op.
void CheckStatisticsEntry(int width, int height, TLineWidth LineWidth, TLineWidth destLineWidth, bool RowWise) {
  TW_MATRIX_ASSERT(width > 0 && height > 0 && LineWidth >= Bytes(width), "Dimension error");
  // Row-wise statistics write one double per source row, so the destination rows need only 8 bytes
  // each. Column-wise statistics write a single row with one value per column: a source 3 wide
  // needs 24 bytes.
  TW_MATRIX_ASSERT(RowWise ? destLineWidth >= 8 : destLineWidth >= Bytes(width), "Dimension error");
}

// Precondition of operations that work on a single matrix. Rows may be padded but not overlap: a
// width of 3 needs a line width of at least 24 bytes, and zero or negative line widths fail
// because the width is positive.
void CheckInPlaceEntry(int width, int height, TLineWidth LineWidth) {
  TW_MATRIX_ASSERT(width > 0 && height > 0, "Dimension error");
  TW_MATRIX_ASSERT(LineWidth >= Bytes(width), "Line width error");
}

}  // namespace

// Lowers a request to what the processor can run and never raises it. Asking for klFMA gives klAVX
// on a processor with AVX but no FMA support, klSSE2 on one that passes only the SSE3 check, and
// klPlain on one that passes none of the checks. It looks only at the features it is given;
// whether the level was built is settled later in SelectKernelSet.
TKernelLevel ResolveKernelLevel(TKernelLevel requested, const TCpuFeatures& features) {
  TKernelLevel level = requested;
  // The order matters: FMA is tested before AVX so that one request can fall through both steps.
  // In the opposite order an unsupported klFMA would become klAVX without the AVX check having
  // lowered it.
  if (level == klFMA && !CpuFMALevelSupported(features)) level = klAVX;
  if (level == klAVX && !CpuAVXLevelSupported(features)) level = klSSE2;
  // A vector level is returned only when its own feature check passes, independently of how the
  // steps above arrived at it.
  if ((CpuAVXLevelSupported(features) && level == klAVX) || (CpuFMALevelSupported(features) && level == klFMA))
    return level;
  // The klSSE2 level is granted on the SSE3 check, so a processor that has SSE2 but not SSE3 ends
  // up with the plain kernels.
  if (CpuSSE3Supported(features) && level == klSSE2) return klSSE2;
  // Reached for a klPlain request as well as for a processor that passes none of the checks.
  return klPlain;
}

// Installs the kernels for the whole process. The processor limits the level first, then the
// build, and the table is put together in a local copy before it replaces gKernels. Each call
// starts again from the constant tables, so nothing carries over: calling it later with
// useStrassen false brings the ordinary direct product back. It must not overlap with running
// kernel calls, since the table is assigned without synchronisation.
void SelectKernelSet(TKernelLevel requested, bool useStrassen) {
  // The loop after this steps down one level at a time, so it relies on the enumerators being
  // consecutive with klPlain lowest. In a build without the vector tables, klAVX steps to klSSE2
  // and then to klPlain.
  TKernelLevel level = ResolveKernelLevel(requested, CpuFeatures());
  while (!LevelBuilt(level)) level = static_cast<TKernelLevel>(level - 1);
  TKernelTable table = kPlainKernels;
  // Strassen replaces only the direct product. KernelMult therefore reaches it just for the sizes
  // that KernelMultUsesBlocked turns down; larger products still use the blocked slot.
  if (useStrassen) table.KernelMultDirect = plain::KernelMultStrassen;
#ifdef TW_MATRIX_SSE2_LEVEL
  if (level == klSSE2) {
    // The assignment overwrites the whole table, including a Strassen entry set above, so each
    // level has to put in its own Strassen version after the copy and not before it.
    table = kSSE2Kernels;
    if (useStrassen) table.KernelMultDirect = sse2::KernelMultStrassen;
  } else if (level == klAVX) {
    table = kAVXKernels;
    if (useStrassen) table.KernelMultDirect = avx::KernelMultStrassen;
  } else if (level == klFMA) {
    table = kFMAKernels;
    if (useStrassen) table.KernelMultDirect = fma::KernelMultStrassen;
  }
#endif
  // The x87 precision control is deliberately left alone: it is process-wide state that every long double
  // computation of the program depends on, and the kernels compute in SSE registers, where it has no effect.
  gKernels = table;
  // Stores the level after both reductions, so it can be lower than the one requested.
  gLevel = level;
}

// Reports the installed level, not the requested one; before the first SelectKernelSet call it is
// klPlain.
TKernelLevel CurrentKernelLevel() {
  return gLevel;
}
// Returns a reference to the live table, so a caller that keeps it sees the effect of a later
// SelectKernelSet, while a copied function pointer stays with the old level. Calls made through it
// skip the argument checks and special cases of the wrapper functions below.
const TKernelTable& KernelTable() {
  return gKernels;
}

// The size in bytes equals four BlockSize by BlockSize matrices of doubles: a block size of 64
// gives 32 * 64 * 64 = 131072. The conversion to 64 bits comes before both multiplications, so the
// product is not limited to the range of int.
std::int64_t BlockedMultMemSize(int BlockSize) {
  return 32 * std::int64_t{BlockSize} * BlockSize;
}

// Lets a smart pointer own memory from the allocators below, which use malloc and calloc, so
// delete would be wrong. It must be given the raw block returned in mem, not the aligned pointer.
// A null pointer is fine, since free ignores it.
void TFreeDeleter::operator()(void* p) const noexcept {
  std::free(p);
}

// Returns zeroed memory that the caller releases with free. The size is rounded up, so 40 bytes
// give a block of 64 with the tail also zero. Unlike KernelAllocAligned, the returned address is
// the allocator's own and is not moved to a 32-byte boundary.
void* KernelAllocZeroed(std::int64_t NumBytes) {
  TW_MATRIX_ASSERT(NumBytes % 8 == 0, "Numbytes not multiple of 8");
  // A size of zero or less yields nullptr, the same value as a failed allocation, so the caller
  // cannot tell the two apart from the result alone.
  if (NumBytes <= 0) return nullptr;
  return std::calloc(static_cast<std::size_t>(RoundUp32(NumBytes)), 1);
}

// Returns an uninitialised 32-byte aligned pointer for use and hands back the raw block in mem for
// freeing. Both are null on a size of zero or less and on failure, so mem can be passed to free in
// every case.
double* KernelAllocAligned(std::int64_t NumBytes, void*& mem) {
  mem = nullptr;
  if (NumBytes <= 0) return nullptr;
  // The 64 extra bytes cover the alignment shift of at most 31 and leave some space behind the
  // data: a request of 100 becomes 164, rounded up to 192, of which at least 161 remain after the
  // shift.
  mem = std::malloc(static_cast<std::size_t>(RoundUp32(NumBytes + 64)));
  return mem == nullptr ? nullptr : AlignUp32(mem);
}

// Same ownership as KernelAllocAligned: use the result, free mem. The size must also be a multiple
// of 8 here.
double* KernelAllocAlignedZeroed(std::int64_t NumBytes, void*& mem) {
  TW_MATRIX_ASSERT(NumBytes % 8 == 0, "Numbytes not multiple of 8");
  double* p = KernelAllocAligned(NumBytes, mem);
  // Clears only the requested bytes; the slack around them keeps whatever malloc left there. The
  // null test covers both an empty request and a failed allocation.
  if (p != nullptr) std::memset(p, 0, static_cast<std::size_t>(NumBytes));
  return p;
}

// Allocates a zeroed matrix and reports the distance between its rows in LineWidth. As with
// KernelAllocAligned, mem owns the memory and the result points into it. LineWidth is written even
// when nullptr is returned, so the result has to be tested and not the line width.
double* KernelAllocMatrix(int width, int height, TLineWidth& LineWidth, void*& mem) {
  // Pads each row to a multiple of four doubles: a width of 5 becomes 8, or 64 bytes. With the
  // first row on a 32-byte boundary, every later row then starts on one too.
  LineWidth = Bytes((width + 3) / 4 * 4);
  mem = nullptr;
  std::int64_t bytes = 0;
  // The multiplication is checked because LineWidth * height can exceed 64 bits. The limit on
  // bytes leaves space for the 32 added in the allocation, so that sum cannot overflow either.
  if (width <= 0 || height <= 0 || __builtin_mul_overflow(LineWidth, std::int64_t{height}, &bytes) ||
      bytes > PTRDIFF_MAX - 32)
    return nullptr;
  // calloc hands out fresh zero pages for big blocks without touching them.
  mem = std::calloc(static_cast<std::size_t>(bytes + 32), 1);
  // The 32 extra bytes absorb the shift of at most 31, so the last row still fits. The padding at
  // the end of each row is zero as well, since calloc cleared the whole block.
  return mem == nullptr ? nullptr : AlignUp32(mem);
}

// Clears size bytes, not elements. The installed fill kernel gets only what remains after single
// writes have brought the pointer to a 32-byte boundary, and a size of zero or less writes
// nothing.
void KernelZeroMemory(double* mem, std::int64_t size) {
  TW_MATRIX_ASSERT(size % 8 == 0, "error only multiple of sizeof(double) allowed");
  // With mem 16 bytes past a boundary and a size of 48, this loop writes two doubles and leaves 32
  // bytes for the fill kernel. The size test comes first so that a short buffer ends before the
  // boundary is reached.
  while (size > 0 && reinterpret_cast<std::uintptr_t>(mem) % 32 != 0) {
    *mem++ = 0;
    size -= 8;
  }
  // Skipped when the loop has already used up the whole size. The fill kernel also takes its
  // length in bytes.
  if (size > 0) gKernels.KernelFillMemory(mem, size, 0.0);
}

// Decides between the direct and the blocked product. The direct one is used only if at least one
// of width1, height1 and height2 is below T and both matrices have fewer than T * T elements. A
// first matrix T / 2 wide and 2 * T high is narrow but reaches T * T elements, so it goes to the
// blocked kernel.
bool KernelMultUsesBlocked(int width1, int height1, int width2, int height2) {
  // T is 64 bits wide so that T * T is formed in 64 bits, like the element counts it is compared
  // with.
  constexpr std::int64_t T = BlockedMultMinSize;
  const bool small = width1 < T || height1 < T || height2 < T;
  return !(small && std::int64_t{width1} * height1 < T * T && std::int64_t{width2} * height2 < T * T);
}

// Multiplies mt1 by mt2 into dest and picks the algorithm from the sizes. The blocked path uses
// the default block size, asks for no extra operation on the destination and passes no work
// memory. It does not test the dimensions itself, unlike KernelMultT1.
void KernelMult(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1, int height1,
                int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  if (!KernelMultUsesBlocked(width1, height1, width2, height2))
    gKernels.KernelMultDirect(dest, destLineWidth, mt1, mt2, width1, height1, width2, height2, LineWidth1, LineWidth2);
  else
    gKernels.KernelMultBlocked(dest, destLineWidth, mt1, mt2, width1, height1, width2, height2, LineWidth1, LineWidth2,
                               BlockedMultBlockSize, TMatrixMultDestOperation::doNone, nullptr);
}

// For callers that choose the block size, the destination operation and the work memory
// themselves; no size test diverts small products to the direct kernel. The three vector tables
// hold the same function in this slot.
void KernelMultBlocked(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                       int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                       int BlockSize, TMatrixMultDestOperation op, double* mem) {
  gKernels.KernelMultBlocked(dest, destLineWidth, mt1, mt2, width1, height1, width2, height2, LineWidth1, LineWidth2,
                             BlockSize, op, mem);
}

void KernelMultBlockedT1(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                         int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                         int BlockSize, TMatrixMultDestOperation op, double* mem) {
  gKernels.KernelMultBlockedT1(dest, destLineWidth, mt1, mt2, width1, height1, width2, height2, LineWidth1, LineWidth2,
                               BlockSize, op, mem);
}

void KernelMultBlockedT2(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                         int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2,
                         int BlockSize, TMatrixMultDestOperation op, double* mem) {
  gKernels.KernelMultBlockedT2(dest, destLineWidth, mt1, mt2, width1, height1, width2, height2, LineWidth1, LineWidth2,
                               BlockSize, op, mem);
}

// Multiplies the transpose of mt1 by mt2, so both must have the same height and dest receives
// width1 rows of width2 values. The table has no direct version of this product, so even small
// sizes go through the blocked kernel.
void KernelMultT1(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1, int height1,
                  int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  TW_MATRIX_ASSERT(width1 >= 1 && height1 >= 1, "Dimension Error");
  TW_MATRIX_ASSERT(width2 >= 1 && height2 >= 1, "Dimension Error");
  gKernels.KernelMultBlockedT1(dest, destLineWidth, mt1, mt2, width1, height1, width2, height2, LineWidth1, LineWidth2,
                               BlockedMultBlockSize, TMatrixMultDestOperation::doNone, nullptr);
}

// Sizes dest itself and packs its rows without padding: width1 = 3 and width2 = 4 give 12 elements
// and a line width of 32 bytes. Neither source may point into dest, because the vector is
// overwritten before the product reads them.
void KernelMultT1Dyn(const double* mt1, const double* mt2, int width1, int height1, int width2, int height2,
                     TLineWidth LineWidth1, TLineWidth LineWidth2, std::vector<double>& dest) {
  TW_MATRIX_ASSERT(width1 > 0 && height1 > 0 && height2 == height1, "Dimension error");
  // A width2 of zero or less counts as 0, since a negative value converted to size_t would ask for
  // a huge vector. Such a width is then rejected by the assertion in KernelMultT1, after dest has
  // been emptied.
  dest.assign(static_cast<std::size_t>(width1) * static_cast<std::size_t>(width2 > 0 ? width2 : 0), 0.0);
  KernelMultT1(dest.data(), Bytes(width2), mt1, mt2, width1, height1, width2, height2, LineWidth1, LineWidth2);
}

// Always takes the one transposed kernel of the installed table; unlike KernelMult, it never
// switches to the blocked version by size.
void KernelMultT2(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1, int height1,
                  int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  TW_MATRIX_ASSERT(width1 >= 1 && height1 >= 1, "Dimension Error");
  TW_MATRIX_ASSERT(width2 >= 1 && height2 >= 1, "Dimension Error");
  gKernels.KernelMultT2(dest, destLineWidth, mt1, mt2, width1, height1, width2, height2, LineWidth1, LineWidth2);
}

// Finds the function that belongs with the installed KernelMultT2 by comparing pointers. The
// answer holds only until the next SelectKernelSet, so it should be asked for again after a change
// of level.
TMatrixMultT2AddFunc KernelMultT2AddBody() {
#ifdef TW_MATRIX_SSE2_LEVEL
  // Matched on the installed slot, not on the level: a table with another transposed product gets none.
  if (gKernels.KernelMultT2 == avx::KernelMultT2) return avx::KernelMultT2AddTo;
  if (gKernels.KernelMultT2 == fma::KernelMultT2) return fma::KernelMultT2AddTo;
#endif
  // The plain and SSE2 tables end here, so callers have to be ready for nullptr.
  return nullptr;
}

void KernelTriaMultT1UnitLower(double* dest, TLineWidth destLineWidth, const double* mt1, TLineWidth LineWidth1,
                               const double* mt2, TLineWidth LineWidth2, int width1, int height1, int width2,
                               int height2) {
  gKernels.KernelTriaMultT1UnitLower(dest, destLineWidth, mt1, LineWidth1, mt2, LineWidth2, width1, height1, width2,
                                     height2);
}

void KernelTriaMultT2UnitUpper(double* dest, TLineWidth destLineWidth, const double* mt1, TLineWidth LineWidth1,
                               const double* mt2, TLineWidth LineWidth2, int width1, int height1, int width2,
                               int height2) {
  gKernels.KernelTriaMultT2UnitUpper(dest, destLineWidth, mt1, LineWidth1, mt2, LineWidth2, width1, height1, width2,
                                     height2);
}

// The InPlace variants have no destination argument: mt1 is both input and result, and mt2 is only
// read.
void KernelTriaMultT2UpperInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                  int width1, int height1, int width2, int height2) {
  gKernels.KernelTriaMultT2UpperInPlace(mt1, LineWidth1, mt2, LineWidth2, width1, height1, width2, height2);
}

void KernelTriaMultT2UnitLowerInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                      int width1, int height1, int width2, int height2) {
  gKernels.KernelTriaMultT2UnitLowerInPlace(mt1, LineWidth1, mt2, LineWidth2, width1, height1, width2, height2);
}

// This slot and the unit-upper one below hold the plain kernel in all four tables, so selecting a
// higher level does not change how they compute.
void KernelTriaMultUpperInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                int width1, int height1, int width2, int height2) {
  gKernels.KernelTriaMultUpperInPlace(mt1, LineWidth1, mt2, LineWidth2, width1, height1, width2, height2);
}

void KernelTriaMultUnitUpperInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                    int width1, int height1, int width2, int height2) {
  gKernels.KernelTriaMultUnitUpperInPlace(mt1, LineWidth1, mt2, LineWidth2, width1, height1, width2, height2);
}

void KernelMatVecMult(double* dest, TLineWidth destLineWidth, const double* mt1, const double* V,
                      TLineWidth LineWidthMT, TLineWidth LineWidthV, int width, int height, double alpha, double beta) {
  gKernels.KernelMatVecMult(dest, destLineWidth, mt1, V, LineWidthMT, LineWidthV, width, height, alpha, beta);
}

void KernelMatVecMultT(double* dest, TLineWidth destLineWidth, const double* mt1, const double* V,
                       TLineWidth LineWidthMT, TLineWidth LineWidthV, int width, int height, double alpha,
                       double beta) {
  gKernels.KernelMatVecMultT(dest, destLineWidth, mt1, V, LineWidthMT, LineWidthV, width, height, alpha, beta);
}

void KernelRank1Update(double* A, TLineWidth LineWidthA, int width, int height, const double* X, const double* Y,
                       TLineWidth incX, TLineWidth incY, double alpha) {
  // An empty update returns before the kernel is called, so X and Y are not read and may be null
  // in that case.
  if (width <= 0 || height <= 0) return;
  gKernels.KernelRank1Update(A, LineWidthA, width, height, X, Y, incX, incY, alpha);
}

// These two have no slot in the table yet: every level runs the plain version.
void KernelSymRankKUpdate(double* C, TLineWidth LineWidthC, const double* A, TLineWidth LineWidthA, int width,
                          int height, double alpha, double beta) {
  plain::KernelSymRankKUpdate(C, LineWidthC, A, LineWidthA, width, height, alpha, beta);
}

void KernelSolveLowerRightT(const double* L, TLineWidth LineWidthL, double* B, TLineWidth LineWidthB, int N,
                            int height) {
  plain::KernelSolveLowerRightT(L, LineWidthL, B, LineWidthB, N, height);
}

void KernelAddValue(double* dest, TLineWidth LineWidth, int width, int height, double Value) {
  // An empty matrix is an error here, in contrast to KernelRank1Update and KernelSort, which
  // return quietly.
  CheckInPlaceEntry(width, height, LineWidth);
  gKernels.KernelAddValue(dest, LineWidth, width, height, Value);
}

void KernelAdd(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width, int height,
               TLineWidth LineWidth1, TLineWidth LineWidth2) {
  gKernels.KernelAdd(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2);
}

void KernelSub(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width, int height,
               TLineWidth LineWidth1, TLineWidth LineWidth2) {
  gKernels.KernelSub(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2);
}

// Runs the plain kernel at every level, since all four tables hold it in this slot.
void KernelSubT(double* A, TLineWidth LineWidthA, const double* B, TLineWidth LineWidthB, int width, int height) {
  gKernels.KernelSubT(A, LineWidthA, B, LineWidthB, width, height);
}

void KernelSubVec(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                  bool RowWise) {
  gKernels.KernelSubVec(A, LineWidthA, B, incX, width, height, RowWise);
}

void KernelAddVec(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                  bool RowWise) {
  gKernels.KernelAddVec(A, LineWidthA, B, incX, width, height, RowWise);
}

void KernelElementWiseMult(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                           int height, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  gKernels.KernelElementWiseMult(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2);
}

void KernelElementWiseDiv(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                          int height, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  gKernels.KernelElementWiseDiv(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2);
}

// KernelNormZeroMeanVarOne relies on the offset being applied before the scale: with an offset of
// -3 and a scale of 0.5, the value 5 becomes (5 - 3) * 0.5 = 1. KernelScaleAndAdd takes the same
// argument list, so exchanging the two compiles but changes results.
void KernelAddAndScale(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale) {
  CheckInPlaceEntry(width, height, LineWidth);
  gKernels.KernelAddAndScale(dest, LineWidth, width, height, dOffset, Scale);
}

void KernelScaleAndAdd(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale) {
  CheckInPlaceEntry(width, height, LineWidth);
  gKernels.KernelScaleAndAdd(dest, LineWidth, width, height, dOffset, Scale);
}

void KernelSQRT(double* dest, TLineWidth LineWidth, int width, int height) {
  CheckInPlaceEntry(width, height, LineWidth);
  gKernels.KernelSQRT(dest, LineWidth, width, height);
}

void KernelAbs(double* dest, TLineWidth LineWidth, int width, int height) {
  CheckInPlaceEntry(width, height, LineWidth);
  gKernels.KernelAbs(dest, LineWidth, width, height);
}

void KernelCopy(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                int height) {
  TW_MATRIX_ASSERT(width > 0 && height > 0 && destLineWidth >= Bytes(width) && LineWidth >= Bytes(width),
                   "Dimension error");
  gKernels.KernelCopy(dest, destLineWidth, Src, LineWidth, width, height);
}

// Has no table slot, so the plain code runs whatever level is installed. The same holds for both
// KernelElementwiseFunc overloads, which differ only in the type of function they accept.
void KernelCopyIndexed(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth,
                       std::span<const int> colIdx, std::span<const int> rowIdx) {
  plain::KernelCopyIndexed(dest, destLineWidth, Src, LineWidth, colIdx, rowIdx);
}

void KernelSetValue(double* dest, TLineWidth LineWidth, int width, int height, double Value) {
  TW_MATRIX_ASSERT(width > 0 && height > 0 && LineWidth >= Bytes(width), "Dimension error");
  gKernels.KernelSetValue(dest, LineWidth, width, height, Value);
}

void KernelSwapRows(double* A, double* B, int width) {
  TW_MATRIX_ASSERT(width > 0, "Dimension error");
  gKernels.KernelSwapRows(A, B, width);
}

void KernelElementwiseFunc(double* A, TLineWidth LineWidth, int width, int height, const TMatrixFunc& func) {
  plain::KernelElementwiseFunc(A, LineWidth, width, height, func);
}

void KernelElementwiseFunc(double* A, TLineWidth LineWidth, int width, int height, const TMatrixMtxRefFunc& func) {
  plain::KernelElementwiseFunc(A, LineWidth, width, height, func);
}

double KernelMax(const double* Src, int width, int height, TLineWidth LineWidth) {
  TW_MATRIX_ASSERT(width >= 1 && height >= 1 && LineWidth >= Bytes(width), "Dimension error");
  // A single column bypasses the table and uses the plain kernel at every level; only wider
  // matrices reach the installed one. KernelMin does the same, and code calling the slot through
  // KernelTable() does not get this detour.
  if (width == 1) return plain::KernelMax(Src, width, height, LineWidth);
  return gKernels.KernelMax(Src, width, height, LineWidth);
}

double KernelMin(const double* Src, int width, int height, TLineWidth LineWidth) {
  TW_MATRIX_ASSERT(width >= 1 && height >= 1 && LineWidth >= Bytes(width), "Dimension error");
  if (width == 1) return plain::KernelMin(Src, width, height, LineWidth);
  return gKernels.KernelMin(Src, width, height, LineWidth);
}

double KernelElementwiseNorm2(const double* Src, TLineWidth LineWidth, int width, int height, bool DoSqrt) {
  CheckInPlaceEntry(width, height, LineWidth);
  return gKernels.KernelElementwiseNorm2(Src, LineWidth, width, height, DoSqrt);
}

// The destination has one row per source column, so its line width is measured against height: a
// source 3 wide and 2 high needs destination rows of at least 16 bytes.
void KernelTranspose(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                     int height) {
  TW_MATRIX_ASSERT(width > 0 && height > 0 && LineWidth >= Bytes(width) && destLineWidth >= Bytes(height),
                   "Dimension Error");
  gKernels.KernelTranspose(dest, destLineWidth, Src, LineWidth, width, height);
}

void KernelTransposeDyn(const double* Src, TLineWidth LineWidth, int width, int height, std::vector<double>& dest) {
  TW_MATRIX_ASSERT(width > 0 && height > 0 && LineWidth >= Bytes(width), "Dimension Error");
  // The result is packed without padding, so its line width is exactly Bytes(height). Src must not
  // point into dest, because this assignment overwrites the vector before the kernel reads the
  // source.
  dest.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0);
  gKernels.KernelTranspose(dest.data(), Bytes(height), Src, LineWidth, width, height);
}

void KernelTransposeInPlace(double* A, TLineWidth LineWidth, int N) {
  // Fewer than two rows have nothing to exchange, whatever the level (the plain kernel rejects N <= 0).
  if (N < 2) return;
  gKernels.KernelTransposeInPlace(A, LineWidth, N);
}

void KernelNormalize(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                     int height, bool RowWise) {
  TW_MATRIX_ASSERT(width > 0 && height > 0 && LineWidth >= Bytes(width) && destLineWidth >= Bytes(width),
                   "Dimension error");
  gKernels.KernelNormalize(dest, destLineWidth, Src, LineWidth, width, height, RowWise);
}

void KernelMean(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
                bool RowWise) {
  CheckStatisticsEntry(width, height, LineWidth, destLineWidth, RowWise);
  gKernels.KernelMean(dest, destLineWidth, Src, LineWidth, width, height, RowWise);
}

// The median is plain in all four tables, so its result does not depend on the selected level. The
// tmp pointer is passed on unchanged and stays the caller's.
void KernelMedian(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                  int height, bool RowWise, double* tmp) {
  CheckStatisticsEntry(width, height, LineWidth, destLineWidth, RowWise);
  gKernels.KernelMedian(dest, destLineWidth, Src, LineWidth, width, height, RowWise, tmp);
}

void KernelSort(double* A, TLineWidth LineWidth, int width, int height, bool RowWise, double* tmp) {
  // Nothing to sort is accepted silently, whereas KernelMedian rejects an empty matrix.
  if (width <= 0 || height <= 0) return;
  gKernels.KernelSort(A, LineWidth, width, height, RowWise, tmp);
}

void KernelVariance(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                    int height, bool RowWise, bool Unbiased) {
  CheckStatisticsEntry(width, height, LineWidth, destLineWidth, RowWise);
  gKernels.KernelVariance(dest, destLineWidth, Src, LineWidth, width, height, RowWise, Unbiased);
}

void KernelSum(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
               bool RowWise) {
  CheckStatisticsEntry(width, height, LineWidth, destLineWidth, RowWise);
  gKernels.KernelSum(dest, destLineWidth, Src, LineWidth, width, height, RowWise);
}

// Writes two results per row or column. Row-wise, each destination row holds the mean followed by
// the variance; column-wise, the first destination row holds the means and the second the
// variances, so dest needs two rows.
void KernelMeanVariance(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                        int height, bool RowWise, bool Unbiased) {
  // Two doubles per row make the row-wise minimum 16 bytes. Only the destination line width is
  // tested here, so the source dimensions and line width remain the caller's responsibility.
  TW_MATRIX_ASSERT(RowWise ? destLineWidth >= 16 : destLineWidth >= Bytes(width), "Dimension error");
  gKernels.KernelMeanVariance(dest, destLineWidth, Src, LineWidth, width, height, RowWise, Unbiased);
}

// Shifts and scales each row, or each column, in place to mean 0 and variance 1. All statistics
// are gathered in one pass before the first element changes, then each row or column is rewritten
// through KernelAddAndScale.
void KernelNormZeroMeanVarOne(double* A, TLineWidth LineWidth, int width, int height, bool RowWise) {
  const int count = RowWise ? height : width;
  // Two values for each row or column. A negative count is treated as 0, since converting it to
  // size_t would request an enormous vector.
  std::vector<double> stats(2 * static_cast<std::size_t>(count > 0 ? count : 0));
  const TLineWidth statsLineWidth = RowWise ? 16 : Bytes(width);
  KernelMeanVariance(stats.data(), statsLineWidth, A, LineWidth, width, height, RowWise, true);
  for (int i = 0; i < count; ++i) {
    // The position depends on the layout KernelMeanVariance used. With a count of 3 and i = 1, the
    // row-wise mean and variance are stats[2] and stats[3], while the column-wise ones are
    // stats[1] and stats[4].
    const double mean = RowWise ? stats[2 * i] : stats[i];
    const double variance = RowWise ? stats[2 * i + 1] : stats[count + i];
    double factor = 0;
    // A variance of 4 gives a factor of 0.5. For constant data the variance is 0 and the factor
    // stays 0, so finite values become 0 and no division by zero takes place. NaN fails the
    // comparison and is let through explicitly, so that it spreads to the result and is not hidden
    // behind zeros.
    if (variance > 1e-300 || std::isnan(variance)) factor = 1 / std::sqrt(variance);
    // A row is passed as a matrix one row high, a column as a matrix one element wide starting at
    // A + i. Both keep the full LineWidth, which is what carries the column case from one row to
    // the next.
    if (RowWise)
      KernelAddAndScale(RowOf(A, LineWidth, i), LineWidth, width, 1, -mean, factor);
    else
      KernelAddAndScale(A + i, LineWidth, 1, height, -mean, factor);
  }
}

void KernelCumulativeSum(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                         int height, bool RowWise) {
  // Only the dimensions are tested here and in KernelDiff; both line widths go to the kernel as
  // given, so the caller must supply ones that fit.
  TW_MATRIX_ASSERT(width > 0 && height > 0, "Dimension error");
  gKernels.KernelCumulativeSum(dest, destLineWidth, Src, LineWidth, width, height, RowWise);
}

void KernelDiff(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
                bool RowWise) {
  TW_MATRIX_ASSERT(width > 0 && height > 0, "Dimension error");
  gKernels.KernelDiff(dest, destLineWidth, Src, LineWidth, width, height, RowWise);
}

void KernelApplyPlaneRot(int N, double* X, TLineWidth incX, double* Y, TLineWidth incY, double c, double s) {
  gKernels.KernelApplyPlaneRot(N, X, incX, Y, incY, c, s);
}

// The four rotation sequences share this argument list. C and S have the same type, so a swapped
// pair compiles unnoticed. The AVX and FMA tables hold the same functions for them, so moving
// between those two levels changes nothing here.
void KernelRotSeqColumnsBackward(int width, int height, double* A, TLineWidth LineWidth, const double* C,
                                 const double* S) {
  gKernels.KernelRotSeqColumnsBackward(width, height, A, LineWidth, C, S);
}

void KernelRotSeqColumnsForward(int width, int height, double* A, TLineWidth LineWidth, const double* C,
                                const double* S) {
  gKernels.KernelRotSeqColumnsForward(width, height, A, LineWidth, C, S);
}

void KernelRotSeqRowsBackward(int width, int height, double* A, TLineWidth LineWidth, const double* C,
                              const double* S) {
  gKernels.KernelRotSeqRowsBackward(width, height, A, LineWidth, C, S);
}

void KernelRotSeqRowsForward(int width, int height, double* A, TLineWidth LineWidth, const double* C, const double* S) {
  gKernels.KernelRotSeqRowsForward(width, height, A, LineWidth, C, S);
}

}  // namespace tidewell
