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

// Element-wise kernels and reductions on operands of edge n (n = 32: three operands fill a 32 KiB L1 cache).
struct TOperands {
  explicit TOperands(int n) : n(n), a(TestMatrix(n, 4), n, n), b(TestMatrix(n, 5), n, n), c(n, n) {}
  int n;
  TDoubleMatrix a, b, c;
};

template <typename Body>
void RunElementwise(benchmark::State& state, Body body) {
  if (!UseLevel(state)) return;
  TOperands m(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    body(m);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 8 * m.n * m.n);
  Restore();
}

void BM_LevelAdd(benchmark::State& state) {
  RunElementwise(state, [](TOperands& m) {
    tidewell::KernelAdd(m.c.StartElement(), m.c.LineWidth(), m.a.StartElement(), m.b.StartElement(), m.n, m.n,
                        m.a.LineWidth(), m.b.LineWidth());
  });
}
void BM_LevelElementWiseMult(benchmark::State& state) {
  RunElementwise(state, [](TOperands& m) {
    tidewell::KernelElementWiseMult(m.c.StartElement(), m.c.LineWidth(), m.a.StartElement(), m.b.StartElement(), m.n,
                                    m.n, m.a.LineWidth(), m.b.LineWidth());
  });
}
void BM_LevelScaleAndAdd(benchmark::State& state) {
  RunElementwise(state, [](TOperands& m) {
    tidewell::KernelScaleAndAdd(m.c.StartElement(), m.c.LineWidth(), m.n, m.n, 0.5, 0.999);
  });
}
void BM_LevelAbs(benchmark::State& state) {
  RunElementwise(state, [](TOperands& m) { tidewell::KernelAbs(m.c.StartElement(), m.c.LineWidth(), m.n, m.n); });
}
void BM_LevelCopy(benchmark::State& state) {
  RunElementwise(state, [](TOperands& m) {
    tidewell::KernelCopy(m.c.StartElement(), m.c.LineWidth(), m.a.StartElement(), m.a.LineWidth(), m.n, m.n);
  });
}
void BM_LevelTranspose(benchmark::State& state) {
  RunElementwise(state, [](TOperands& m) {
    tidewell::KernelTranspose(m.c.StartElement(), m.c.LineWidth(), m.a.StartElement(), m.a.LineWidth(), m.n, m.n);
  });
}
void BM_LevelMax(benchmark::State& state) {
  RunElementwise(state, [](TOperands& m) {
    benchmark::DoNotOptimize(tidewell::KernelMax(m.a.StartElement(), m.n, m.n, m.a.LineWidth()));
  });
}
void BM_LevelRowSums(benchmark::State& state) {
  RunElementwise(state, [](TOperands& m) {
    tidewell::KernelSum(m.c.StartElement(), m.c.LineWidth(), m.a.StartElement(), m.a.LineWidth(), m.n, m.n, true);
  });
}
void BM_LevelColumnVariance(benchmark::State& state) {
  RunElementwise(state, [](TOperands& m) {
    tidewell::KernelVariance(m.c.StartElement(), m.c.LineWidth(), m.a.StartElement(), m.a.LineWidth(), m.n, m.n,
                             false, true);
  });
}
void BM_LevelMatVecMult(benchmark::State& state) {
  RunElementwise(state, [](TOperands& m) {
    tidewell::KernelMatVecMult(m.c.StartElement(), m.c.LineWidth(), m.a.StartElement(), m.b.StartElement(),
                               m.a.LineWidth(), 8, m.n, m.n, 1.0, 0.0);
  });
}
void BM_LevelRank1Update(benchmark::State& state) {
  RunElementwise(state, [](TOperands& m) {
    tidewell::KernelRank1Update(m.c.StartElement(), m.c.LineWidth(), m.n, m.n, m.a.StartElement(),
                                m.b.StartElement(), m.a.LineWidth(), 8, 1e-9);
  });
}
void BM_LevelRotSeqRows(benchmark::State& state) {
  std::vector<double> c, s;
  RunElementwise(state, [&](TOperands& m) {
    if (c.empty())
      for (int i = 0; i < m.n; ++i) {
        c.push_back(std::cos(0.01 * i));
        s.push_back(std::sin(0.01 * i));
      }
    tidewell::KernelRotSeqRowsForward(m.n, m.n, m.c.StartElement(), m.c.LineWidth(), c.data(), s.data());
  });
}
void BM_LevelRotSeqColumns(benchmark::State& state) {
  std::vector<double> c, s;
  RunElementwise(state, [&](TOperands& m) {
    if (c.empty())
      for (int i = 0; i < m.n; ++i) {
        c.push_back(std::cos(0.01 * i));
        s.push_back(std::sin(0.01 * i));
      }
    tidewell::KernelRotSeqColumnsForward(m.n, m.n, m.c.StartElement(), m.c.LineWidth(), c.data(), s.data());
  });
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
BENCHMARK(BM_LevelAdd)->Apply(SmallLevels);
BENCHMARK(BM_LevelElementWiseMult)->Apply(SmallLevels);
BENCHMARK(BM_LevelScaleAndAdd)->Apply(SmallLevels);
BENCHMARK(BM_LevelAbs)->Apply(SmallLevels);
BENCHMARK(BM_LevelCopy)->Apply(SmallLevels);
BENCHMARK(BM_LevelTranspose)->Apply(SmallLevels);
BENCHMARK(BM_LevelMax)->Apply(SmallLevels);
BENCHMARK(BM_LevelRowSums)->Apply(SmallLevels);
BENCHMARK(BM_LevelColumnVariance)->Apply(SmallLevels);
BENCHMARK(BM_LevelMatVecMult)->Apply(SmallLevels);
BENCHMARK(BM_LevelRank1Update)->Apply(SmallLevels);
BENCHMARK(BM_LevelRotSeqRows)->Apply(SmallLevels);
BENCHMARK(BM_LevelRotSeqColumns)->Apply(SmallLevels);

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {4, 16, 32, 64, 128, 256, 512, 1024, 2048}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_MultiplyTidewell)->Apply(Sizes);
BENCHMARK(BM_MultiplyOpenBLAS)->Apply(Sizes);
BENCHMARK(BM_InvertTidewell)->Apply(Sizes);
BENCHMARK(BM_InvertOpenBLAS)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  // Everything here is single-threaded: OpenBLAS's idle workers would otherwise wait spinning beside our
  // kernels and take processor time from them.
  openblas_set_num_threads(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
