// C = A·B at n = 2048 cut into T row bands, one task per band on the matrix library's task pool (each band a
// KernelMult at the best instruction level), for T = 1, 2, 4 ... up to the logical processor count, next to
// OpenBLAS with T threads:
//   build/release/bench/bench_matrix_pool
// "speedup" is the time at T = 1 over the time at T; the target is at least 0.75·T up to the physical core
// count, printed as "cores".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <vector>

#include "matrix/cpu_info.h"
#include "matrix/double_matrix.h"
#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_library.h"
#include "matrix/mtx_thread_pool.h"

extern "C" {
void openblas_set_num_threads(int);
// Fortran calling convention: every argument goes by pointer, and the two trailing sizes are the
// lengths of the transa and transb strings.
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc, std::size_t, std::size_t);
}

namespace {

using tidewell::TDoubleMatrix;

constexpr int N = 2048;

// Both benchmarks use seeds 1 and 2, so they start from the same arrays of values in [-1, 1).
std::vector<double> Random(unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> dist(-1, 1);
  std::vector<double> a(static_cast<std::size_t>(N) * N);
  for (double& v : a) v = dist(rng);
  return a;
}

// One task's share: rows first to first + rows - 1 of c and a, with the whole of b. It owns none
// of the matrices. Bands don't overlap in c, so the tasks write without a lock.
struct Band {
  TDoubleMatrix* c;
  const TDoubleMatrix* a;
  const TDoubleMatrix* b;
  int first, rows;
};

void MultiplyBand(void* rec) {
  const Band& band = *static_cast<const Band*>(rec);
  // LineWidth is in bytes, hence the division by 8 to step a double pointer. With 16384-byte
  // lines, row 512 starts 1,048,576 doubles in. b gets no offset, because every row of the product
  // needs all of b.
  tidewell::KernelMult(band.c->StartElement() + static_cast<std::ptrdiff_t>(band.first) * band.c->LineWidth() / 8,
                       band.c->LineWidth(),
                       band.a->StartElement() + static_cast<std::ptrdiff_t>(band.first) * band.a->LineWidth() / 8,
                       band.b->StartElement(), N, band.rows, N, N, band.a->LineWidth(), band.b->LineWidth());
}

// Keeps the T = 1 time between separate runs of BM_PoolBands, which share no other state.
std::map<int, double>& SingleThreadSeconds() {
  static std::map<int, double> seconds;
  return seconds;
}

void BM_PoolBands(benchmark::State& state) {
  tidewell::InitMatrixLibrary();
  const int threads = static_cast<int>(state.range(0));
  const TDoubleMatrix a(Random(1), N, N), b(Random(2), N, N);
  TDoubleMatrix c(N, N);
  auto pool = tidewell::ThreadPoolFactory();
  pool->InitPool(threads);
  std::vector<Band> bands;
  // Rounded up so that the bands cover all rows: T = 3 gives 683, 683 and 682. A large T can give
  // fewer bands than threads, as T = 100 makes 98 bands of at most 21 rows.
  const int rows = (N + threads - 1) / threads;
  for (int first = 0; first < N; first += rows) bands.push_back({&c, &a, &b, first, std::min(rows, N - first)});
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto group = pool->CreateTaskGroup();
    // The tasks get pointers into the vector, so it must not grow or go away before SyncAll.
    for (Band& band : bands) group->AddTaskRec(MultiplyBand, &band);
    group->SyncAll();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(c.StartElement());
  }
  const double perIteration = total / static_cast<double>(state.iterations());
  if (threads == 1) SingleThreadSeconds()[1] = perIteration;
  // The count check leaves the counter out when T = 1 was filtered away; indexing alone would
  // insert a zero time.
  if (SingleThreadSeconds().count(1)) state.counters["speedup"] = SingleThreadSeconds()[1] / perIteration;
  // n³ multiply-add pairs are 2n³ operations, about 17.2·10⁹ here. The leading 2.0 keeps the
  // product in double; 2048³ is 2³³ and would overflow int.
  state.counters["GFLOP/s"] = 2.0 * N * N * N * 1e-9 / perIteration;
  state.counters["cores"] = tidewell::CpuCounts().PhysicalCores;
}

void BM_OpenBLASThreads(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  openblas_set_num_threads(threads);
  const std::vector<double> a = Random(1), b = Random(2);
  std::vector<double> c(static_cast<std::size_t>(N) * N);
  const double one = 1, zero = 0;
  const int n = N;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // A beta of zero makes c pure output, so results don't build up over the iterations.
    dgemm_("N", "N", &n, &n, &n, &one, a.data(), &n, b.data(), &n, &zero, c.data(), &n, 1, 1);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["GFLOP/s"] = 2.0 * N * N * N * 1e-9 / (total / static_cast<double>(state.iterations()));
}

// Powers of two, then the full count if it isn't one itself: 12 gives 1, 2, 4, 8, 12, as 12 & 11
// is 8, while 8 gives 1, 2, 4, 8 without a repeat. T = 1 comes first, as the speedup needs it.
void ThreadCounts(benchmark::internal::Benchmark* b) {
  const int logical = tidewell::AffinityProcessorCount();
  for (int t = 1; t <= logical; t *= 2) b->Arg(t);
  if ((logical & (logical - 1)) != 0) b->Arg(logical);
}

// Wall time is needed because the work runs on other threads, which the calling thread's CPU time
// would miss.
BENCHMARK(BM_PoolBands)->Apply(ThreadCounts)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBLASThreads)->Apply(ThreadCounts)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
