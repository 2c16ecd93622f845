// Matrix multiplication and LU inversion, single-threaded, in GFLOP/s next to OpenBLAS on the same machine:
//   build/release/bench/bench_matrix
// Multiplication counts 2 n^3 operations, inversion (decomposition and inverse) 2 n^3.
//
// The kernel levels side by side: every BM_Level... benchmark runs once per instruction level (the first
// argument, 0 plain, 1 SSE2, ...; a level this processor or build lacks is reported as skipped), so a level's
// speed-up is read off neighbouring rows of the same run:
//   build/release/bench/bench_matrix --benchmark_filter=Level
// scripts/bench-matrix.sh runs it as the comparison with OpenBLAS is meant: medians of several runs, OpenBLAS
// held to 256-bit vectors where the processor has AVX2 and FMA.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "matrix/double_matrix.h"
#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_library.h"

extern "C" {
void openblas_set_num_threads(int);
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc, std::size_t, std::size_t);
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork, int* info);
}

namespace {

using tidewell::TDoubleMatrix;

// A random matrix with a strong diagonal: well conditioned, so inverting it back and forth stays bounded.
std::vector<double> TestMatrix(int n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> dist(-1, 1);
  std::vector<double> a(static_cast<std::size_t>(n) * n);
  for (double& v : a) v = dist(rng);
  for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i) * n + i] += n;
  return a;
}

void SetFlops(benchmark::State& state, double perIteration) {
  state.counters["GFLOP/s"] = benchmark::Counter(perIteration * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MultiplyTidewell(benchmark::State& state) {
  tidewell::InitMatrixLibrary();
  const int n = static_cast<int>(state.range(0));
  const TDoubleMatrix a(TestMatrix(n, 1), n, n), b(TestMatrix(n, 2), n, n);
  TDoubleMatrix c(n, n);
  for (auto _ : state) {
    tidewell::KernelMult(c.StartElement(), c.LineWidth(), a.StartElement(), b.StartElement(), n, n, n, n, a.LineWidth(),
                         b.LineWidth());
    benchmark::DoNotOptimize(c.StartElement());
    benchmark::ClobberMemory();
  }
  SetFlops(state, 2.0 * n * n * n);
}

void BM_MultiplyOpenBLAS(benchmark::State& state) {
  openblas_set_num_threads(1);
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> a = TestMatrix(n, 1), b = TestMatrix(n, 2);
  std::vector<double> c(static_cast<std::size_t>(n) * n);
  const double one = 1, zero = 0;
  for (auto _ : state) {
    dgemm_("N", "N", &n, &n, &n, &one, b.data(), &n, a.data(), &n, &zero, c.data(), &n, 1, 1);
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  SetFlops(state, 2.0 * n * n * n);
}

// The matrix type's product through its shared interface (IMatrix), as callers hold matrices: the function form
// (a new result each time) and the in-place form of the satellite model (the 4 x n by n x 4 product, n = 12).
void BM_MultiplyThroughIMatrix(benchmark::State& state) {
  tidewell::InitMatrixLibrary();
  const int n = static_cast<int>(state.range(0));
  const tidewell::IMatrix a = std::make_shared<TDoubleMatrix>(TestMatrix(n, 1), n, n);
  const tidewell::IMatrix b = std::make_shared<TDoubleMatrix>(TestMatrix(n, 2), n, n);
  for (auto _ : state) benchmark::DoNotOptimize(a->Mult(*b));
  SetFlops(state, 2.0 * n * n * n);
}

void BM_MultInPlaceSatelliteShape(benchmark::State& state) {
  tidewell::InitMatrixLibrary();
  constexpr int n = 12;
  std::vector<double> rows = TestMatrix(n, 7);
  rows.resize(4 * n);
  const tidewell::IMatrix lineOfSight = std::make_shared<TDoubleMatrix>(std::span<const double>(rows), 4, n);
  const tidewell::IMatrix transposed = lineOfSight->Transpose();
  for (auto _ : state) {
    const tidewell::IMatrix product = transposed->Clone();
    product->MultInPlace(*lineOfSight);
    benchmark::DoNotOptimize(product->StartElement());
  }
  SetFlops(state, 2.0 * 4 * 4 * n);
}

// The matrix type's own inversion, as the satellite model calls it (work copy included).
void BM_InvertTidewell(benchmark::State& state) {
  tidewell::InitMatrixLibrary();
  const int n = static_cast<int>(state.range(0));
  TDoubleMatrix m(TestMatrix(n, 3), n, n);
  for (auto _ : state) {
    if (m.InvertInPlace() != tidewell::TLinEquResult::leOk) state.SkipWithError("singular");
    benchmark::DoNotOptimize(m.StartElement());
  }
  SetFlops(state, 2.0 * n * n * n);
}

void BM_InvertOpenBLAS(benchmark::State& state) {
  openblas_set_num_threads(1);
  const int n = static_cast<int>(state.range(0));
  std::vector<double> m = TestMatrix(n, 3);
  std::vector<int> ipiv(static_cast<std::size_t>(n));
  const int lwork = 64 * n;
  std::vector<double> work(static_cast<std::size_t>(lwork));
  for (auto _ : state) {
    int info = 0;
    dgetrf_(&n, &n, m.data(), &n, ipiv.data(), &info);
    dgetri_(&n, m.data(), &n, ipiv.data(), work.data(), &lwork, &info);
    if (info != 0) state.SkipWithError("singular");
    benchmark::DoNotOptimize(m.data());
  }
  SetFlops(state, 2.0 * n * n * n);
}

// ---------------------------------------------------------------------------------------------------------
// Kernel levels

// Installs the level of the benchmark's first argument; false (and the benchmark skipped) when it is not there.
bool UseLevel(benchmark::State& state, bool strassen = false) {
  tidewell::InitMatrixLibrary();
  const auto level = static_cast<tidewell::TKernelLevel>(state.range(0));
  tidewell::SelectKernelSet(level, strassen);
  if (tidewell::CurrentKernelLevel() != level) {
    state.SkipWithError("level not available here");
    return false;
  }
  state.SetLabel(std::string(level == tidewell::klPlain ? "plain" : level == tidewell::klSSE2 ? "SSE2"
                                                                  : level == tidewell::klAVX  ? "AVX"
                                                                                              : "FMA") +
                 (strassen ? " Strassen" : ""));
  return true;
}

void Restore() {
  tidewell::SelectKernelSet(tidewell::klFMA, false);
}

// KernelMult at each level: slot 0 (the direct product) below 512, the blocked product (block size 128, its
// partial products through KernelMultT2, at AVX and FMA through its adding form straight into the result) from
// 512 on, whichever form slot 0 holds - so it never reaches the
// Strassen form at those sizes, which BM_LevelSlot0Strassen calls directly (and which does 7 of 8 block
// products per level of recursion: its GFLOP/s counts the 2 n^3 of the direct product it replaces).
void BM_LevelMult(benchmark::State& state) {
  if (!UseLevel(state)) return;
  const int n = static_cast<int>(state.range(1));
  const TDoubleMatrix a(TestMatrix(n, 1), n, n), b(TestMatrix(n, 2), n, n);
  TDoubleMatrix c(n, n);
  for (auto _ : state) {
    tidewell::KernelMult(c.StartElement(), c.LineWidth(), a.StartElement(), b.StartElement(), n, n, n, n, a.LineWidth(),
                         b.LineWidth());
    benchmark::ClobberMemory();
  }
  SetFlops(state, 2.0 * n * n * n);
  Restore();
}

// The blocked product's partial product on its own: KernelMultT2 of two 128 x 128 blocks (the block size of
// KernelMult) held in cache, 32-byte aligned as the blocked product's work area is.
void BM_LevelMultT2Block(benchmark::State& state) {
  if (!UseLevel(state)) return;
  const int n = static_cast<int>(state.range(1));
  const TDoubleMatrix a(TestMatrix(n, 1), n, n), b(TestMatrix(n, 2), n, n);
  TDoubleMatrix c(n, n);
  for (auto _ : state) {
    tidewell::KernelMultT2(c.StartElement(), c.LineWidth(), a.StartElement(), b.StartElement(), n, n, n, n,
                           a.LineWidth(), b.LineWidth());
    benchmark::ClobberMemory();
  }
  SetFlops(state, 2.0 * n * n * n);
  Restore();
}

// Slot 0 itself, direct or Strassen form, at sizes where KernelMult would block.
void RunSlot0(benchmark::State& state, bool strassen) {
  if (!UseLevel(state, strassen)) return;
  const int n = static_cast<int>(state.range(1));
  const TDoubleMatrix a(TestMatrix(n, 1), n, n), b(TestMatrix(n, 2), n, n);
  TDoubleMatrix c(n, n);
  const auto slot0 = tidewell::KernelTable().KernelMultDirect;
  for (auto _ : state) {
    slot0(c.StartElement(), c.LineWidth(), a.StartElement(), b.StartElement(), n, n, n, n, a.LineWidth(),
          b.LineWidth());
    benchmark::ClobberMemory();
  }
  SetFlops(state, 2.0 * n * n * n);
  Restore();
}
void BM_LevelSlot0Direct(benchmark::State& state) {
  RunSlot0(state, false);
}
void BM_LevelSlot0Strassen(benchmark::State& state) {
  RunSlot0(state, true);
}

// Every other slot of the table at each level, on square operands of edge n (n = 32: three operands fill a 32 KiB
// first-level cache; n = 256: half a MiB each). Each reports the elements of one operand it passes per second
// (items_per_second; for the convolution the outputs, for the products the elements of the result).
using tidewell::TLineWidth;
struct TOperands {
  explicit TOperands(int n) : n(n), a(TestMatrix(n, 4), n, n), b(TestMatrix(n, 5), n, n), c(n, n) {
    for (int i = 0; i < n; ++i) {
      v.push_back(1.0 / (i + 1));
      cs.push_back(std::cos(0.01 * i));
      sn.push_back(std::sin(0.01 * i));
    }
  }
  int n;
  TDoubleMatrix a, b, c;
  std::vector<double> v, cs, sn;
  double* A() { return a.StartElement(); }
  double* B() { return b.StartElement(); }
  double* C() { return c.StartElement(); }
  TLineWidth LW() const { return a.LineWidth(); }
};

struct TSlotCase {
  const char* name;
  void (*run)(TOperands& m);
};

// One entry per slot (the products with their own benchmarks above excepted), in slot order; each calls the entry
// point (the slot through its checks) the way the library's callers do.
namespace k = tidewell;
const TSlotCase kSlotCases[] = {
    {"05_TriaMultT1UnitLower",
     [](TOperands& m) {
       k::KernelTriaMultT1UnitLower(m.C(), m.LW(), m.A(), m.LW(), m.B(), m.LW(), m.n, m.n, m.n, m.n);
     }},
    {"06_TriaMultT2UnitUpper",
     [](TOperands& m) {
       k::KernelTriaMultT2UnitUpper(m.C(), m.LW(), m.A(), m.LW(), m.B(), m.LW(), m.n, m.n, m.n, m.n);
     }},
    {"07_TriaMultT2UpperInPlace",
     [](TOperands& m) { k::KernelTriaMultT2UpperInPlace(m.C(), m.LW(), m.B(), m.LW(), m.n, m.n, m.n, m.n); }},
    {"08_TriaMultT2UnitLowerInPlace",
     [](TOperands& m) { k::KernelTriaMultT2UnitLowerInPlace(m.C(), m.LW(), m.B(), m.LW(), m.n, m.n, m.n, m.n); }},
    {"09_TriaMultUpperInPlace",
     [](TOperands& m) { k::KernelTriaMultUpperInPlace(m.C(), m.LW(), m.B(), m.LW(), m.n, m.n, m.n, m.n); }},
    {"10_TriaMultUnitUpperInPlace",
     [](TOperands& m) { k::KernelTriaMultUnitUpperInPlace(m.C(), m.LW(), m.B(), m.LW(), m.n, m.n, m.n, m.n); }},
    {"11_MatVecMult",
     [](TOperands& m) { k::KernelMatVecMult(m.C(), m.LW(), m.A(), m.B(), m.LW(), 8, m.n, m.n, 1.0, 0.0); }},
    {"12_MatVecMultT",
     [](TOperands& m) { k::KernelMatVecMultT(m.C(), 8, m.A(), m.v.data(), m.LW(), 8, m.n, m.n, 1.0, 0.0); }},
    {"13_AddValue", [](TOperands& m) { k::KernelAddValue(m.C(), m.LW(), m.n, m.n, 1e-9); }},
    {"14_Add", [](TOperands& m) { k::KernelAdd(m.C(), m.LW(), m.A(), m.B(), m.n, m.n, m.LW(), m.LW()); }},
    {"15_Sub", [](TOperands& m) { k::KernelSub(m.C(), m.LW(), m.A(), m.B(), m.n, m.n, m.LW(), m.LW()); }},
    {"16_SubT", [](TOperands& m) { k::KernelSubT(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n); }},
    {"17_SubVec", [](TOperands& m) { k::KernelSubVec(m.C(), m.LW(), m.B(), 8, m.n, m.n, true); }},
    {"18_AddVec", [](TOperands& m) { k::KernelAddVec(m.C(), m.LW(), m.B(), 8, m.n, m.n, false); }},
    {"19_ElementWiseMult",
     [](TOperands& m) { k::KernelElementWiseMult(m.C(), m.LW(), m.A(), m.B(), m.n, m.n, m.LW(), m.LW()); }},
    {"20_ElementWiseDiv",
     [](TOperands& m) { k::KernelElementWiseDiv(m.C(), m.LW(), m.A(), m.B(), m.n, m.n, m.LW(), m.LW()); }},
    {"21_AddAndScale", [](TOperands& m) { k::KernelAddAndScale(m.C(), m.LW(), m.n, m.n, 1e-9, 0.999); }},
    {"22_ScaleAndAdd", [](TOperands& m) { k::KernelScaleAndAdd(m.C(), m.LW(), m.n, m.n, 1e-9, 0.999); }},
    {"23_SQRT", [](TOperands& m) { k::KernelSQRT(m.C(), m.LW(), m.n, m.n); }},
    {"24_Abs", [](TOperands& m) { k::KernelAbs(m.C(), m.LW(), m.n, m.n); }},
    {"25_Copy", [](TOperands& m) { k::KernelCopy(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n); }},
    {"26_SetValue", [](TOperands& m) { k::KernelSetValue(m.C(), m.LW(), m.n, m.n, 0.5); }},
    {"27_Max", [](TOperands& m) { benchmark::DoNotOptimize(k::KernelMax(m.A(), m.n, m.n, m.LW())); }},
    {"28_Min", [](TOperands& m) { benchmark::DoNotOptimize(k::KernelMin(m.A(), m.n, m.n, m.LW())); }},
    {"29_ElementwiseNorm2 (sum of squares)",
     [](TOperands& m) { benchmark::DoNotOptimize(k::KernelElementwiseNorm2(m.A(), m.LW(), m.n, m.n, false)); }},
    {"30_Transpose", [](TOperands& m) { k::KernelTranspose(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n); }},
    {"31_TransposeInPlace", [](TOperands& m) { k::KernelTransposeInPlace(m.C(), m.LW(), m.n); }},
    {"32_Normalize rows", [](TOperands& m) { k::KernelNormalize(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n, true); }},
    {"32_Normalize columns", [](TOperands& m) { k::KernelNormalize(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n, false); }},
    {"33_Mean rows", [](TOperands& m) { k::KernelMean(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n, true); }},
    {"34_Median rows", [](TOperands& m) { k::KernelMedian(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n, true, m.B()); }},
    {"35_Sort rows",
     [](TOperands& m) {
       k::KernelCopy(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n);
       k::KernelSort(m.C(), m.LW(), m.n, m.n, true, nullptr);
     }},
    {"36_Variance rows", [](TOperands& m) { k::KernelVariance(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n, true, true); }},
    {"36_Variance columns",
     [](TOperands& m) { k::KernelVariance(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n, false, true); }},
    {"37_Sum rows", [](TOperands& m) { k::KernelSum(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n, true); }},
    {"37_Sum columns", [](TOperands& m) { k::KernelSum(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n, false); }},
    {"38_MeanVariance rows",
     [](TOperands& m) { k::KernelMeanVariance(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n, true, true); }},
    {"39_CumulativeSum rows",
     [](TOperands& m) { k::KernelCumulativeSum(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n, true); }},
    {"39_CumulativeSum columns",
     [](TOperands& m) { k::KernelCumulativeSum(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n, false); }},
    {"40_Diff columns", [](TOperands& m) { k::KernelDiff(m.C(), m.LW(), m.A(), m.LW(), m.n, m.n, false); }},
    {"41_SwapRows",
     [](TOperands& m) {
       for (int y = 0; y < m.n; ++y)
         k::KernelSwapRows(m.c.StartElement() + y * (m.LW() / 8), m.B() + y * (m.LW() / 8), m.n);
     }},
    {"42_Rank1Update",
     [](TOperands& m) { k::KernelRank1Update(m.C(), m.LW(), m.n, m.n, m.A(), m.B(), m.LW(), 8, 1e-12); }},
    {"43_ApplyPlaneRot rows",
     [](TOperands& m) {
       for (int y = 0; y + 1 < m.n; y += 2)
         k::KernelApplyPlaneRot(m.n, m.C() + y * (m.LW() / 8), 8, m.C() + (y + 1) * (m.LW() / 8), 8, m.cs[1], m.sn[1]);
     }},
    {"44_RotSeqColumnsBackward",
     [](TOperands& m) { k::KernelRotSeqColumnsBackward(m.n, m.n, m.C(), m.LW(), m.cs.data(), m.sn.data()); }},
    {"45_RotSeqColumnsForward",
     [](TOperands& m) { k::KernelRotSeqColumnsForward(m.n, m.n, m.C(), m.LW(), m.cs.data(), m.sn.data()); }},
    {"46_RotSeqRowsBackward",
     [](TOperands& m) { k::KernelRotSeqRowsBackward(m.n, m.n, m.C(), m.LW(), m.cs.data(), m.sn.data()); }},
    {"47_RotSeqRowsForward",
     [](TOperands& m) { k::KernelRotSeqRowsForward(m.n, m.n, m.C(), m.LW(), m.cs.data(), m.sn.data()); }},
    {"48_FillMemory (zero)", [](TOperands& m) { k::KernelZeroMemory(m.C(), m.LW() * m.n); }},
    {"49_Convolve (filter 16)",
     [](TOperands& m) {
       // n * n - 16 outputs over the rows of a, read as one array, with the first 16 of b as the filter.
       k::KernelTable().KernelConvolve(m.C(), m.A() + 15, m.B(), m.n * (m.LW() / 8) - 16, 16);
     }},
};

void RunSlotCase(benchmark::State& state, const TSlotCase& slot) {
  if (!UseLevel(state)) return;
  TOperands m(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    slot.run(m);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * m.n * m.n);
  Restore();
}

void LevelsBy(benchmark::internal::Benchmark* b, std::initializer_list<int> sizes) {
  for (int n : sizes)
    for (int level = tidewell::klPlain; level <= tidewell::klFMA; ++level) b->Args({level, n});
  b->ArgNames({"level", "n"});
  b->Unit(benchmark::kMicrosecond);
}
void MultLevels(benchmark::internal::Benchmark* b) {
  LevelsBy(b, {4, 16, 32, 64, 128, 256, 512, 1024, 2048});
}
// The Strassen form takes over above 32 (its leaves are products of 32 or less).
void Slot0Levels(benchmark::internal::Benchmark* b) {
  LevelsBy(b, {64, 128, 256, 512, 1024, 2048});
}
void SmallLevels(benchmark::internal::Benchmark* b) {
  LevelsBy(b, {32, 256});
}

BENCHMARK(BM_LevelMult)->Apply(MultLevels);
BENCHMARK(BM_LevelMultT2Block)->Apply([](benchmark::internal::Benchmark* b) { LevelsBy(b, {32, 64, 128, 256}); });
BENCHMARK(BM_LevelSlot0Direct)->Apply(Slot0Levels);
BENCHMARK(BM_LevelSlot0Strassen)->Apply(Slot0Levels);

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {4, 16, 32, 64, 128, 256, 512, 1024, 2048}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_MultiplyTidewell)->Apply(Sizes);
BENCHMARK(BM_MultiplyOpenBLAS)->Apply(Sizes);
BENCHMARK(BM_InvertTidewell)->Apply(Sizes);
BENCHMARK(BM_MultiplyThroughIMatrix)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MultInPlaceSatelliteShape)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InvertOpenBLAS)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  // Everything here is single-threaded: OpenBLAS's idle workers would otherwise wait spinning beside our
  // kernels and take processor time from them.
  openblas_set_num_threads(1);
  for (const TSlotCase& slot : kSlotCases)
    benchmark::RegisterBenchmark((std::string("BM_LevelSlot/") + slot.name).c_str(), [&slot](benchmark::State& state) {
      RunSlotCase(state, slot);
    })->Apply(SmallLevels);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
