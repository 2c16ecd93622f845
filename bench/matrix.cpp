// Matrix multiplication and LU inversion, single-threaded, in GFLOP/s next to OpenBLAS on the same machine:
//   build/release/bench/bench_matrix
// Multiplication counts 2 n^3 operations, inversion (decomposition and inverse) 2 n^3.

#include <benchmark/benchmark.h>

#include <random>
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

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {4, 32, 128, 512, 1024}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_MultiplyTidewell)->Apply(Sizes);
BENCHMARK(BM_MultiplyOpenBLAS)->Apply(Sizes);
BENCHMARK(BM_InvertTidewell)->Apply(Sizes);
BENCHMARK(BM_InvertOpenBLAS)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
