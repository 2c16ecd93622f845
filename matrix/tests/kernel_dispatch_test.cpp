// Kernel dispatch: level selection, the checked entry points, the memory helpers and start-up.

#include "matrix/kernel_dispatch.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "matrix/cpu_features.h"
#include "matrix/cpu_info.h"
#include "matrix/matrix_errors.h"
#include "matrix/matrix_library.h"
#include "matrix/avx_matrix_operations.h"
#include "matrix/blocked_matrix_mult.h"
#include "matrix/fma_matrix_operations.h"
#include "matrix/simple_matrix_operations.h"
#include "matrix/sse2_matrix_operations.h"
#include "matrix/vector_rotations.h"
#include "matrix/tests/matrix_oracle.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace kernel_dispatch_test {
namespace {

using test::TTestMatrix;

// Runs f and turns the outcome into a string: the message of an EMatrixAssertionFailed, or
// "(none)" when f returns normally. One EXPECT_EQ can therefore check both whether a call was
// rejected and with which text. Exceptions of other types pass through and fail the test by
// themselves.
std::string AssertionOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EMatrixAssertionFailed& e) {
    return e.what();
  }
  return "(none)";
}

TEST(KernelLevel, ResolvesRequestsByProcessorFeatures) {
  TCpuFeatures none;
  TCpuFeatures sse2Only;  // SSE and SSE2 but no SSE3: the SSE2 level's kernels need SSE3
  sse2Only.SSE = sse2Only.SSE2 = true;
  // SSE3 is the one flag set here, and the table below still expects klSSE2 from it, so that level
  // hangs on SSE3 and not on the SSE or SSE2 flag.
  TCpuFeatures sse3;
  sse3.SSE3 = true;
  TCpuFeatures avxFmaNoAvx2 = sse3;  // AVX and FMA3 with the OS saving YMM, but no AVX2
  avxFmaNoAvx2.AVX = avxFmaNoAvx2.FMA3 = avxFmaNoAvx2.OSSavesYMM = true;
  TCpuFeatures avx2NoFma = sse3;
  avx2NoFma.AVX = avx2NoFma.AVX2 = avx2NoFma.OSSavesYMM = true;
  TCpuFeatures noOsSupport = sse3;  // the OS does not save the YMM state
  noOsSupport.AVX = noOsSupport.AVX2 = noOsSupport.FMA3 = true;
  TCpuFeatures full = avx2NoFma;
  full.FMA3 = true;
  struct Case {
    const char* what;
    // A reference, not a copy: the feature objects declared above must outlive the case table.
    const TCpuFeatures& features;
    TKernelLevel requested, want;
  };
  // The request is an upper limit, and the result is the highest level at or below it that the
  // features allow. The levels are not nested: avxFmaNoAvx2 asked for klFMA gets it, because FMA3
  // and the saved YMM state are enough, but asked for klAVX it drops to klSSE2, because that level
  // needs AVX2.
  const Case cases[] = {
      {"nothing", none, klFMA, klPlain},
      {"sse2 without sse3 asked sse2", sse2Only, klSSE2, klPlain},
      {"sse2 without sse3 asked fma", sse2Only, klFMA, klPlain},
      {"sse3 asked fma", sse3, klFMA, klSSE2},
      {"sse3 asked plain", sse3, klPlain, klPlain},
      {"fma without avx2 keeps fma", avxFmaNoAvx2, klFMA, klFMA},
      {"avx without avx2 falls to sse2", avxFmaNoAvx2, klAVX, klSSE2},
      {"avx2 without fma", avx2NoFma, klFMA, klAVX},
      {"no os support", noOsSupport, klFMA, klSSE2},
      {"full asked avx", full, klAVX, klAVX},
      {"full asked sse2", full, klSSE2, klSSE2},
      {"full asked plain", full, klPlain, klPlain},
      {"full asked fma", full, klFMA, klFMA},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveKernelLevel(c.requested, c.features), c.want) << c.what;
}

TEST(KernelLevel, InstallsTheBuiltLevelAndTheStrassenForm) {
  // Start-up has to run before the first check below, which reads the level it installed without
  // this test having selected one.
  InitMatrixLibrary();
  // The best level this build contains that the processor supports.
  const TKernelLevel best = CpuFMALevelSupported()   ? klFMA
                            : CpuAVXLevelSupported() ? klAVX
                            : CpuSSE3Supported()     ? klSSE2
                                                     : klPlain;
  EXPECT_EQ(CurrentKernelLevel(), best);
  // The second argument picks the Strassen form of the level's direct product. The median slot is
  // checked as well, to show that the rest of the plain column stays as it was.
  SelectKernelSet(klPlain, true);
  EXPECT_EQ(CurrentKernelLevel(), klPlain);
  EXPECT_EQ(KernelTable().KernelMultDirect, &plain::KernelMultStrassen);
  EXPECT_EQ(KernelTable().KernelMedian, &plain::KernelMedian);
  // The form is chosen anew by each call, so passing false brings back the direct product without
  // a change of level.
  SelectKernelSet(klPlain, false);
  EXPECT_EQ(KernelTable().KernelMultDirect, &plain::KernelMultDirect);
  EXPECT_EQ(KernelTable().KernelAdd, &plain::KernelAdd);
  // A request for klFMA resolves down to whatever the processor supports, which makes it the way
  // to restore the best level. The table is shared by the whole process, so tests that select
  // another level finish with this call.
  SelectKernelSet(klFMA, false);
  EXPECT_EQ(CurrentKernelLevel(), best);
}

#if defined(__x86_64__) || defined(__i386__)
TEST(KernelLevel, SSE2LevelInstallsItsColumn) {
  InitMatrixLibrary();
  if (!CpuSSE3Supported()) GTEST_SKIP() << "this processor has no SSE3: only the plain level runs here";
  SelectKernelSet(klSSE2, false);
  // ASSERT rather than EXPECT: if another level was installed, comparing the slots below would
  // only add misleading failures.
  ASSERT_EQ(CurrentKernelLevel(), klSSE2);
  const TKernelTable& t = KernelTable();
  EXPECT_EQ(t.KernelMultDirect, &sse2::KernelMultDirect);
  EXPECT_EQ(t.KernelMultBlocked, &vectorized::KernelMultBlocked);
  EXPECT_EQ(t.KernelMultT2, &sse2::KernelMultT2);
  EXPECT_EQ(t.KernelAdd, &sse2::KernelAdd);
  EXPECT_EQ(t.KernelFillMemory, &sse2::KernelFillMemory);
  EXPECT_EQ(t.KernelRotSeqColumnsForward, &sse2::KernelRotSeqColumnsForward);
  EXPECT_EQ(t.KernelConvolve, &sse2::KernelConvolve);
  // Plain at this level: add value, median, sort.
  EXPECT_EQ(t.KernelAddValue, &plain::KernelAddValue);
  EXPECT_EQ(t.KernelMedian, &plain::KernelMedian);
  EXPECT_EQ(t.KernelSort, &plain::KernelSort);
  // The Strassen form belongs to the level as well: here it must be the SSE2 one, not the plain
  // one that klPlain installs.
  SelectKernelSet(klSSE2, true);
  EXPECT_EQ(KernelTable().KernelMultDirect, &sse2::KernelMultStrassen);
  SelectKernelSet(klFMA, false);
}

TEST(KernelLevel, AVXLevelInstallsItsColumn) {
  InitMatrixLibrary();
  if (!CpuAVXLevelSupported()) GTEST_SKIP() << "this processor (or its OS) has no AVX2 with YMM state: no AVX level";
  SelectKernelSet(klAVX, false);
  ASSERT_EQ(CurrentKernelLevel(), klAVX);
  const TKernelTable& t = KernelTable();
  EXPECT_EQ(t.KernelMultDirect, &avx::KernelMultDirect);
  EXPECT_EQ(t.KernelMultBlocked, &vectorized::KernelMultBlocked);
  EXPECT_EQ(t.KernelMultT2, &avx::KernelMultT2);
  EXPECT_EQ(t.KernelMatVecMult, &avx::KernelMatVecMult);
  EXPECT_EQ(t.KernelMax, &avx::KernelMax);
  EXPECT_EQ(t.KernelRotSeqColumnsForward, &avx::KernelRotSeqColumnsForward);
  EXPECT_EQ(t.KernelApplyPlaneRot, &avx::KernelApplyPlaneRot);
  EXPECT_EQ(t.KernelConvolve, &avx::KernelConvolve);
  // Four-lane bodies of this level's own.
  EXPECT_EQ(t.KernelAddValue, &avx::KernelAddValue);
  EXPECT_EQ(t.KernelAddAndScale, &avx::KernelAddAndScale);
  EXPECT_EQ(t.KernelScaleAndAdd, &avx::KernelScaleAndAdd);
  // Every slot holds a version of this level's own, neither the SSE2 level's nor the plain one, except the seven
  // that have no AVX body: triangular products 9 and 10, subtracting a transpose, setting a value, transposing in
  // place, the median and sorting, which are the plain kernels.
  constexpr int kSlots = sizeof(TKernelTable) / sizeof(void (*)());
  // The slots have different signatures, so their pointers are copied bytewise into arrays of one
  // common function pointer type. These copies are compared and never called. A slot number is the
  // position of the field in TKernelTable, so reordering its fields changes the meaning of the
  // number sets below.
  void (*avxSlots[kSlots])();
  void (*sse2Slots[kSlots])();
  void (*plainSlots[kSlots])();
  // t is a reference, so the AVX column is copied out before the next selection can change what t
  // shows.
  const TKernelTable avxTable = t;
  SelectKernelSet(klSSE2, false);
  const TKernelTable sse2Table = KernelTable();
  SelectKernelSet(klPlain, false);
  const TKernelTable plainTable = KernelTable();
  std::memcpy(avxSlots, &avxTable, sizeof avxSlots);
  std::memcpy(sse2Slots, &sse2Table, sizeof sse2Slots);
  std::memcpy(plainSlots, &plainTable, sizeof plainSlots);
  const std::set<int> plainAtAVX{9, 10, 16, 26, 34, 35};
  // The blocked products are the vector variants of every vector level.
  const std::set<int> sharedWithSSE2{1, 2, 3};
  // A slot that fell back to a lower level would still compute correct results, so comparing
  // addresses is what reveals it. Such a slot must differ from both the SSE2 and the plain column,
  // since matching either would mean that a lower level's code runs there.
  for (int slot = 0; slot < kSlots; ++slot) {
    if (plainAtAVX.contains(slot)) {
      EXPECT_EQ(avxSlots[slot], plainSlots[slot]) << "slot " << slot << " should hold the plain kernel";
    } else if (sharedWithSSE2.contains(slot)) {
      EXPECT_EQ(avxSlots[slot], sse2Slots[slot]) << "slot " << slot;
    } else {
      EXPECT_NE(avxSlots[slot], sse2Slots[slot]) << "slot " << slot << " runs the SSE2 level's code";
      EXPECT_NE(avxSlots[slot], plainSlots[slot]) << "slot " << slot << " runs the plain kernel";
    }
  }
  SelectKernelSet(klAVX, true);
  EXPECT_EQ(KernelTable().KernelMultDirect, &avx::KernelMultStrassen);
  SelectKernelSet(klFMA, false);
}

TEST(KernelLevel, FMALevelFusesExactlyTheProductSlots) {
  InitMatrixLibrary();
  if (!CpuFMALevelSupported()) GTEST_SKIP() << "this processor (or its OS) has no FMA3 with YMM state: no FMA level";
  SelectKernelSet(klAVX, false);
  const TKernelTable avxTable = KernelTable();
  SelectKernelSet(klFMA, false);
  ASSERT_EQ(CurrentKernelLevel(), klFMA);
  const TKernelTable fmaTable = KernelTable();
  // The table is a row of procedure pointers; compare it slot by slot against the AVX level's.
  constexpr int kSlots = sizeof(TKernelTable) / sizeof(void (*)());
  // The slot numbers below are positions, with the convolution last at 49. Adding or removing a
  // slot stops the build here, so that the sets of numbers get updated with it.
  static_assert(kSlots == 50);
  void (*avxSlots[kSlots])();
  void (*fmaSlots[kSlots])();
  std::memcpy(avxSlots, &avxTable, sizeof avxSlots);
  std::memcpy(fmaSlots, &fmaTable, sizeof fmaSlots);
  // The matrix-vector products are slots 11 and 12 and the convolution is 49. Slots 1 to 3 are
  // left out because the blocked products are the same functions at every vector level, so their
  // pointers must be equal in both tables.
  const std::set<int> fused{0, 4, 5, 6, 7, 8, 11, 12, 49};
  // Both directions are checked: a listed slot that still holds the AVX body fails, and so does an
  // unlisted one that has moved away from it.
  for (int slot = 0; slot < kSlots; ++slot) {
    if (fused.contains(slot))
      EXPECT_NE(fmaSlots[slot], avxSlots[slot]) << "slot " << slot << " should hold FMA code";
    else
      EXPECT_EQ(fmaSlots[slot], avxSlots[slot]) << "slot " << slot << " should hold the AVX body";
  }
  EXPECT_EQ(fmaTable.KernelMultDirect, &fma::KernelMultDirect);
  EXPECT_EQ(fmaTable.KernelConvolve, &fma::KernelConvolve);
  SelectKernelSet(klFMA, true);
  EXPECT_EQ(KernelTable().KernelMultDirect, &fma::KernelMultStrassen);
  SelectKernelSet(klFMA, false);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
TEST(CpuFeatures, AgreeWithTheCompilersOwnDetection) {
  // Detection is called directly, so this test depends on no earlier start-up.
  DetectCpuFeatures();
  const TCpuFeatures& f = CpuFeatures();
  __builtin_cpu_init();
  // The builtin returns some nonzero int for a supported feature, not necessarily 1, so it is
  // reduced to a bool before the comparison.
  EXPECT_EQ(f.SSE2, __builtin_cpu_supports("sse2") != 0);
  EXPECT_EQ(f.SSE3, __builtin_cpu_supports("sse3") != 0);
  EXPECT_EQ(f.SSE42, __builtin_cpu_supports("sse4.2") != 0);
  EXPECT_EQ(f.BMI2, __builtin_cpu_supports("bmi2") != 0);
  EXPECT_EQ(f.FMA3, __builtin_cpu_supports("fma") != 0);
  // The compiler's answer for AVX and AVX2 already includes the operating system's support.
  EXPECT_EQ(f.AVX && f.OSSavesYMM, __builtin_cpu_supports("avx") != 0);
  EXPECT_EQ(CpuAVXLevelSupported(), __builtin_cpu_supports("avx2") != 0);
#if defined(__x86_64__)
  // A 64-bit build can only be running on a processor that has long mode, so the flag must be set
  // here.
  EXPECT_TRUE(f.LongMode64);
#endif
}

// The library must not change the x87 control word: long double code elsewhere relies on its 64-bit precision.
TEST(CpuFeatures, StartUpLeavesTheX87PrecisionAlone) {
  // Reads the control word with FNSTCW, which stores 16 bits to memory. The asm is volatile so
  // that the second call really reads the register again instead of reusing the first result.
  auto controlWord = [] {
    std::uint16_t cw = 0;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
  };
  const std::uint16_t before = controlWord();
  InitMatrixLibrary();
  SelectKernelSet(klPlain, false);
  EXPECT_EQ(controlWord(), before);
  // volatile keeps the compiler from folding the sum, so it is computed at run time under the
  // current control word. LDBL_EPSILON is 2^-63: with a 64-bit significand 1 + 2^-63 is exact and
  // the difference gives it back, while with 53 bits the sum would round to 1 and the difference
  // would be 0.
  volatile long double one = 1;
  volatile long double tiny = LDBL_EPSILON;
  EXPECT_EQ((one + tiny) - one, tiny);
  SelectKernelSet(klFMA, false);
}
#endif

TEST(CpuCounts, CountsCoresFromTheTopology) {
  test::TempDir dir;
  // Two cores with two threads each, plus a folder that is not a processor.
  const int cores[] = {0, 1, 0, 1};
  // Builds a small sysfs-like tree below the temporary folder. All four processors are in package
  // 0 and have core ids 0, 1, 0, 1, so the distinct pairs of package and core number two, which is
  // the expected count of physical cores.
  for (int cpu = 0; cpu < 4; ++cpu) {
    const std::string base = "devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
    dir.Write(base + "physical_package_id", "0\n");
    dir.Write(base + "core_id", std::to_string(cores[cpu]) + "\n");
  }
  // This name starts with "cpu" like the processor folders but has no number after it, so a match
  // on the prefix alone would take it for a processor.
  dir.Write("devices/system/cpu/cpufreq/policy0", "x");
  InitCpuCounts(dir.Path().c_str());
  EXPECT_EQ(CpuCounts().PhysicalCores, 2);
  EXPECT_EQ(CpuCounts().CoresUpTo3, 2);
  EXPECT_GE(CpuCounts().LogicalProcessors, 1);
  EXPECT_LE(CpuCounts().LogicalProcessors, 64);

  test::TempDir empty;
  // With no topology to read, the physical count falls back to the number of logical processors,
  // while CoresUpTo3 becomes 0.
  InitCpuCounts(empty.Path().c_str());
  EXPECT_EQ(CpuCounts().PhysicalCores, CpuCounts().LogicalProcessors);
  EXPECT_EQ(CpuCounts().CoresUpTo3, 0);
  // Counts again from the default location, so that later tests do not see the values of the
  // temporary folders.
  InitCpuCounts();

  const std::int64_t t0 = PerfCounterNow();
  EXPECT_GE(PerfCounterNow(), t0);
}

// A block of fewer than two rows has nothing to exchange: at every level the machine has, the entry and the
// vector levels' slot leave it alone (the plain kernel, called directly, still rejects N <= 0); from two rows on
// the block is the mirror image of what it was.
TEST(KernelEntries, TransposeInPlaceOfFewerThanTwoRowsDoesNothing) {
  InitMatrixLibrary();
  struct Level {
    TKernelLevel level;
    bool present;
  };
  const Level levels[] = {
      {klPlain, true}, {klSSE2, CpuSSE3Supported()}, {klAVX, CpuAVXLevelSupported()}, {klFMA, CpuFMALevelSupported()}};
  for (const Level& l : levels) {
    if (!l.present) continue;
    SelectKernelSet(l.level, false);
    // Decides whether the slot itself is also called with n of -1 and 0. At the plain and SSE2
    // levels it is called from n = 1 on.
    const bool vectorSlot = l.level == klAVX || l.level == klFMA;
    for (int n : {-1, 0, 1, 2, 3}) {
      // The buffer is larger than the largest block tried, 3 x 3, so writes outside the block show
      // up in the comparison.
      std::vector<double> a(16);
      for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<double>(i);  // 4 x 4, line width 32
      std::vector<double> want = a;
      // Element (x, y) starts as 4 * y + x, so its mirror image is 4 * x + y. With n = 2 the
      // values 1 and 4 change places and everything else stays. For n of 0 or less the loops do
      // not run and want remains equal to a.
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) want[static_cast<std::size_t>(4 * y + x)] = 4.0 * x + y;
      // The slot gets its own copy, because transposing the same buffer a second time would undo
      // the first call.
      std::vector<double> viaSlot = a;
      const int level = static_cast<int>(l.level);
      EXPECT_EQ(AssertionOf([&] { KernelTransposeInPlace(a.data(), 32, n); }), "(none)")
          << "level " << level << " n " << n;
      EXPECT_EQ(a, want) << "level " << level << " n " << n;
      if (vectorSlot || n >= 1) {
        EXPECT_EQ(AssertionOf([&] { KernelTable().KernelTransposeInPlace(viaSlot.data(), 32, n); }), "(none)")
            << "slot, level " << level << " n " << n;
        EXPECT_EQ(viaSlot, want) << "slot, level " << level << " n " << n;
      }
    }
  }
  SelectKernelSet(klFMA, false);
}

TEST(KernelEntries, CheckTheirArgumentsFirst) {
  // One buffer serves as source and destination of all the calls. That works because each of them
  // must throw before it writes.
  std::vector<double> buf(64, 3.0);
  double* D = buf.data();
  std::vector<double> out;
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  };
  // Line widths are in bytes, so a row of 4 doubles needs 32. Transpose fails because its source
  // line of 16 is too short for width 4, MultT1Dyn because the heights 3 and 2 differ, and
  // "MeanVariance rows" because each row needs room for two results, 16 bytes instead of 8. The
  // texts are compared in full, including "Error" against "error".
  const Case cases[] = {
      {"MultT1 first", [&] { KernelMultT1(D, 64, D, D, 0, 4, 4, 4, 32, 32); }, "Dimension Error"},
      {"MultT1 second", [&] { KernelMultT1(D, 64, D, D, 4, 4, 4, 0, 32, 32); }, "Dimension Error"},
      {"MultT1Dyn", [&] { KernelMultT1Dyn(D, D, 2, 3, 2, 2, 16, 16, out); }, "Dimension error"},
      {"MultT2", [&] { KernelMultT2(D, 64, D, D, 4, 0, 4, 4, 32, 32); }, "Dimension Error"},
      {"Transpose", [&] { KernelTranspose(D, 64, D, 16, 4, 2); }, "Dimension Error"},
      {"TransposeDyn", [&] { KernelTransposeDyn(D, 16, 4, 2, out); }, "Dimension Error"},
      {"Copy", [&] { KernelCopy(D, 8, D, 32, 4, 2); }, "Dimension error"},
      {"SetValue", [&] { KernelSetValue(D, 32, 4, 0, 1); }, "Dimension error"},
      {"SwapRows", [&] { KernelSwapRows(D, D + 4, 0); }, "Dimension error"},
      {"Max", [&] { KernelMax(D, 0, 4, 32); }, "Dimension error"},
      {"Min", [&] { KernelMin(D, 4, 4, 16); }, "Dimension error"},
      {"Normalize", [&] { KernelNormalize(D, 16, D, 32, 4, 2, false); }, "Dimension error"},
      {"Mean columns", [&] { KernelMean(D, 16, D, 24, 3, 2, false); }, "Dimension error"},
      {"Sum rows", [&] { KernelSum(D, 4, D, 24, 3, 2, true); }, "Dimension error"},
      {"Median source", [&] { KernelMedian(D, 8, D, 16, 3, 2, true, nullptr); }, "Dimension error"},
      {"Variance empty", [&] { KernelVariance(D, 8, D, 24, 3, 0, true, false); }, "Dimension error"},
      {"MeanVariance rows", [&] { KernelMeanVariance(D, 8, D, 24, 3, 2, true, false); }, "Dimension error"},
      {"CumulativeSum", [&] { KernelCumulativeSum(D, 24, D, 24, 0, 2, true); }, "Dimension error"},
      {"Diff", [&] { KernelDiff(D, 24, D, 24, 3, 0, true); }, "Dimension error"},
      {"AddValue size", [&] { KernelAddValue(D, 32, 0, 2, 1); }, "Dimension error"},
      {"AddValue line", [&] { KernelAddValue(D, 16, 4, 2, 1); }, "Line width error"},
      {"ScaleAndAdd line", [&] { KernelScaleAndAdd(D, 16, 4, 2, 1, 1); }, "Line width error"},
      {"SQRT line", [&] { KernelSQRT(D, 16, 4, 2); }, "Line width error"},
      {"Norm2 line", [&] { KernelElementwiseNorm2(D, 16, 4, 2, true); }, "Line width error"},
      {"ZeroMemory", [&] { KernelZeroMemory(D, 12); }, "error only multiple of sizeof(double) allowed"},
      {"AllocZeroed", [&] { KernelAllocZeroed(12); }, "Numbytes not multiple of 8"},
  };
  // The whole buffer is checked after each call. The ASSERT ends the test at the first stray
  // write, which would otherwise be blamed on the following cases too.
  for (const Case& c : cases) {
    EXPECT_EQ(AssertionOf(c.call), c.message) << c.what;
    for (double v : buf) ASSERT_EQ(v, 3.0) << c.what << " wrote before failing";
  }
  // Accepted shapes: a per-row mean needs one double per row only; empty rank-1 updates and sorts do nothing.
  const std::vector<double> src = {1, 2, 3, 4, 5, 6};
  // The destination line is 8 bytes, one double per row: (1 + 2 + 3) / 3 = 2 and (4 + 5 + 6) / 3 =
  // 5.
  double mean[2] = {0, 0};
  KernelMean(mean, 8, src.data(), 24, 3, 2, true);
  EXPECT_EQ(mean[0], 2);
  EXPECT_EQ(mean[1], 5);
  KernelRank1Update(D, 32, 0, 4, D, D, 8, 8, 1);
  KernelSort(D, 32, 4, 0, true, nullptr);
  for (double v : buf) EXPECT_EQ(v, 3.0);
}

TEST(KernelEntries, MultiplicationRoadBySize) {
  struct Case {
    int w1, h1, w2, h2;
    bool blocked;
  };
  // In these cases the blocked road goes with an operand of at least 512 * 512 = 262144 elements;
  // the size of the result does not count, as 10 x 600 times 600 x 10 shows. 65536 * 65536 is
  // 2^32, which would wrap to 0 in 32 bits, and the second operand with its 65536 elements is too
  // small to choose the blocked road by itself.
  const Case cases[] = {
      {600, 10, 10, 600, false},
      {10, 600, 600, 10, false},
      {512, 512, 512, 512, true},
      {511, 511, 511, 511, false},
      {511, 600, 511, 511, true},
      {1000, 300, 300, 1000, true},
      // Element counts beyond 32 bits must not wrap around into "small".
      {65536, 65536, 1, 65536, true},
      {4, 4, 4, 4, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KernelMultUsesBlocked(c.w1, c.h1, c.w2, c.h2), c.blocked) << c.w1 << " " << c.h1 << " " << c.w2;
}

TEST(KernelEntries, SingleColumnMaxAndMin) {
  // With a width of 1 each row is nothing but an odd last element, so the result depends entirely
  // on how the kernel treats row tails.
  const std::vector<double> column = {3, -8, 11, 2};
  EXPECT_EQ(KernelMax(column.data(), 1, 4, 8), 11);
  EXPECT_EQ(KernelMin(column.data(), 1, 4, 8), -8);
}

TEST(KernelEntries, DynamicResults) {
  std::mt19937_64 rng(61);
  const TTestMatrix a = test::RandomMatrix(3, 5, rng, 1), b = test::RandomMatrix(4, 5, rng, 2);
  std::vector<double> t;
  // t starts empty: the Dyn entries size the vector themselves. The result is dense, with a line
  // of 5 doubles and no padding, although the source has a line width of its own.
  KernelTransposeDyn(a.Start(), a.LineWidth(), 3, 5, t);
  ASSERT_EQ(t.size(), 15u);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(t[x * 5 + y], a(x, y));
  std::vector<double> p;
  // Width comes before height: transpose(a) times b, from 3 x 5 and 4 x 5, sums over the shared
  // height of 5 and gives a result 4 wide and 3 high, hence 12 elements.
  KernelMultT1Dyn(a.Start(), b.Start(), 3, 5, 4, 5, a.LineWidth(), b.LineWidth(), p);
  ASSERT_EQ(p.size(), 12u);
  TTestMatrix got(4, 3);
  got.data = p;
  test::ExpectProductClose(got, a, true, b, false);
}

TEST(KernelEntries, NormZeroMeanVarOne) {
  std::mt19937_64 rng(67);
  for (bool rowWise : {true, false}) {
    TTestMatrix m = test::RandomMatrix(6, 5, rng, 1, -3, 7);
    // One constant line becomes all zeros.
    for (int i = 0; i < 6; ++i)
      if (rowWise)
        m(i, 2) = 4;
      else if (i < 5)
        m(2, i) = 4;
    KernelNormZeroMeanVarOne(m.Start(), m.LineWidth(), 6, 5, rowWise);
    const int lines = rowWise ? 5 : 6, n = rowWise ? 6 : 5;
    for (int line = 0; line < lines; ++line) {
      double sum = 0, squares = 0;
      for (int i = 0; i < n; ++i) {
        const double v = rowWise ? m(i, line) : m(line, i);
        sum += v;
        squares += v * v;
      }
      // A constant line has zero variance and cannot be scaled to one. The exact comparison with 0
      // also catches a NaN from a division by zero.
      if (line == 2) {
        EXPECT_EQ(squares, 0) << rowWise;
      } else {
        EXPECT_NEAR(sum / n, 0, 1e-14);
        // The divisor n - 1 makes this the sample variance. The mean is already close to 0, so the
        // plain sum of squares can stand for the squared deviations.
        EXPECT_NEAR(squares / (n - 1), 1, 1e-14);
      }
    }
    EXPECT_TRUE(m.PaddingIntact());
  }
}

TEST(MemoryHelpers, SizesAlignmentAndZeroing) {
  TLineWidth lineWidth = 0;
  void* mem = nullptr;
  double* m = KernelAllocMatrix(5, 3, lineWidth, mem);
  ASSERT_NE(m, nullptr);
  // 5 doubles take 40 bytes, and the line is rounded up to 64, a multiple of 32, so that each row
  // starts as aligned as the first one.
  EXPECT_EQ(lineWidth, 64);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m) % 32, 0u);
  // Three lines of 64 bytes are 192, and 32 more leave room to move the start to a 32-byte
  // boundary. The 24 doubles checked next include the padding of each line. The pointer to free is
  // mem, not the aligned m.
  EXPECT_GE(malloc_usable_size(mem), 224u);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(m[i], 0.0);
  std::free(mem);

  void* zeroed = KernelAllocZeroed(40);
  ASSERT_NE(zeroed, nullptr);
  // A request of 40 bytes is rounded up to 64, and the loop checks that the added bytes are zeroed
  // too.
  EXPECT_GE(malloc_usable_size(zeroed), 64u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<double*>(zeroed)[i], 0.0);
  std::free(zeroed);
  EXPECT_EQ(KernelAllocZeroed(0), nullptr);

  double* aligned = KernelAllocAligned(100, mem);
  ASSERT_NE(aligned, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 32, 0u);
  EXPECT_LT(reinterpret_cast<char*>(aligned) - static_cast<char*>(mem), 32);
  std::free(mem);
  // mem still holds the pointer just freed, so the call must overwrite it with null; otherwise a
  // caller could free it twice.
  EXPECT_EQ(KernelAllocAligned(0, mem), nullptr);
  EXPECT_EQ(mem, nullptr);
  aligned = KernelAllocAlignedZeroed(800, mem);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(aligned[i], 0.0);
  std::free(mem);
  // 73728 is 4 * 48 * 48 * 8 bytes.
  EXPECT_EQ(BlockedMultMemSize(48), 73728);
}

TEST(MemoryHelpers, ZeroMemoryFromAnUnalignedStart) {
  alignas(32) double block[24];
  for (double& v : block) v = 1;
  KernelZeroMemory(block + 1, 20 * 8);  // 8 bytes past a 32-byte boundary
  EXPECT_EQ(block[0], 1);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(block[i], 0) << i;
  EXPECT_EQ(block[21], 1);
  // The smallest size, a single double, 16 bytes past a 32-byte boundary. Its neighbours keep
  // their 1, which shows that no wider store was used.
  KernelZeroMemory(block + 22, 8);
  EXPECT_EQ(block[22], 0);
  EXPECT_EQ(block[23], 1);
}

// Rows more than 2 GiB apart: a reserved, mostly untouched mapping holds just the two rows that are used.
class WideMapping {
 public:
  // 3 GiB is 3221225472, more than a signed 32-bit integer holds. The braces make the shift happen
  // in TLineWidth instead of int.
  static constexpr TLineWidth kLineWidth = TLineWidth{3} << 30;
  WideMapping() {
    // One line width reaches the start of row 1, and the extra 4096 bytes hold the elements used
    // there. A third row would lie outside the mapping.
    size_ = static_cast<std::size_t>(kLineWidth) + 4096;
    void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure as MAP_FAILED, not null. Turning it into null lets the destructor and
    // the test check for one value.
    base_ = p == MAP_FAILED ? nullptr : static_cast<double*>(p);
  }
  ~WideMapping() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  double* Base() const { return base_; }
  // kLineWidth makes the product a TLineWidth, so the byte offset of row 1 does not overflow int.
  // y is not checked; 0 and 1 are the rows that exist.
  double* Row(int y) const { return reinterpret_cast<double*>(reinterpret_cast<char*>(base_) + y * kLineWidth); }

 private:
  double* base_ = nullptr;
  std::size_t size_ = 0;
};

TEST(LargeMatrices, RowsBeyondTwoGibibytesAreAddressedCorrectly) {
  WideMapping map;
  if (map.Base() == nullptr) GTEST_SKIP() << "no room for a 3 GiB reservation";
  map.Row(0)[0] = 1;
  map.Row(0)[1] = 2;
  map.Row(1)[0] = 3;
  map.Row(1)[1] = 4;
  double dense[4] = {};
  KernelCopy(dense, 16, map.Base(), WideMapping::kLineWidth, 2, 2);
  EXPECT_EQ(std::vector<double>(dense, dense + 4), (std::vector<double>{1, 2, 3, 4}));
  KernelTranspose(dense, 16, map.Base(), WideMapping::kLineWidth, 2, 2);
  EXPECT_EQ(std::vector<double>(dense, dense + 4), (std::vector<double>{1, 3, 2, 4}));
  // Changes the mapping in place, so the product below works on 11, 12, 13, 14 and not on 1 to 4.
  KernelAddValue(map.Base(), WideMapping::kLineWidth, 2, 2, 10);
  EXPECT_EQ(map.Row(1)[1], 14);
  double product[4] = {};
  // The mapping is both operands, so each of them is addressed across the wide gap. The values are
  // small integers and the products exact, which allows an exact comparison at any kernel level;
  // the first element is 121 + 156 = 277.
  KernelMult(product, 16, map.Base(), map.Base(), 2, 2, 2, 2, WideMapping::kLineWidth, WideMapping::kLineWidth);
  EXPECT_EQ(std::vector<double>(product, product + 4),
            (std::vector<double>{11 * 11 + 12 * 13, 11 * 12 + 12 * 14, 13 * 11 + 14 * 13, 13 * 12 + 14 * 14}));
}

}  // namespace
}  // namespace kernel_dispatch_test
}  // namespace tidewell
