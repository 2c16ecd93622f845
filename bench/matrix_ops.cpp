// Element-wise arithmetic, medians and random numbers of the matrix library next to the plain C++ baselines on
// the same machine, at the plain kernel level:
//   build/release/bench/bench_matrix_ops
// Add and ScaleAndAddInPlace report the bytes they move (read and written) per second beside memcpy of the same
// bytes; Median of rows of 10^6 values beside std::nth_element; the Mersenne Twister's Random beside std::mt19937
// with std::generate_canonical.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "matrix/double_matrix.h"
#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_library.h"
#include "matrix/random_generator.h"

namespace {

using tidewell::TDoubleMatrix;

// Matrices of 2048 · 2048 doubles take 32 MiB each, so one BM_Add iteration moves 96 MiB.
// BM_Memcpy uses the same element count, which keeps the byte rates comparable.
constexpr int kSide = 2048;

// The static's initializer makes both calls once per process, at the first benchmark that gets
// here; later calls find it done.
void PlainLevel() {
  static bool once = [] {
    tidewell::InitMatrixLibrary();
    tidewell::SelectKernelSet(tidewell::klPlain, false);
    return true;
  }();
  (void)once;
}

// The fixed seed gives each run the same values; the caller owns the matrix.
std::unique_ptr<TDoubleMatrix> Filled(int w, int h, unsigned seed) {
  return TDoubleMatrix::CreateRand(w, h, tidewell::TRandomAlgorithm::raMersenneTwister, seed);
}

// Takes the bytes of one iteration, so it belongs after the loop, when the iteration count is
// final.
void SetBytes(benchmark::State& state, double bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

void BM_Add(benchmark::State& state) {
  PlainLevel();
  auto a = Filled(kSide, kSide, 1), b = Filled(kSide, kSide, 2);
  for (auto _ : state) benchmark::DoNotOptimize(a->Add(*b));
  SetBytes(state, 3.0 * 8 * kSide * kSide);  // two read, one written
}
BENCHMARK(BM_Add)->Unit(benchmark::kMillisecond);

void BM_ScaleAndAddInPlace(benchmark::State& state) {
  PlainLevel();
  auto a = Filled(kSide, kSide, 1);
  for (auto _ : state) {
    a->ScaleAndAddInPlace(0.5, 1.0);
    // Makes the compiler treat memory as read here, so the stores can't be dropped.
    benchmark::ClobberMemory();
  }
  SetBytes(state, 2.0 * 8 * kSide * kSide);
}
BENCHMARK(BM_ScaleAndAddInPlace)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
  // Filling both vectors here touches their pages before the timed loop starts.
  std::vector<double> src(static_cast<std::size_t>(kSide) * kSide, 1.0), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * sizeof(double));
    benchmark::ClobberMemory();
  }
  SetBytes(state, 2.0 * 8 * kSide * kSide);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_MedianOfRows(benchmark::State& state) {
  PlainLevel();
  auto a = Filled(1'000'000, 4, 3);
  for (auto _ : state) benchmark::DoNotOptimize(a->Median(true));
  state.SetItemsProcessed(state.iterations() * 4'000'000);
}
BENCHMARK(BM_MedianOfRows)->Unit(benchmark::kMillisecond);

// With an even count the median is the mean of the two middle values. For {4, 1, 3, 2},
// nth_element at index 2 puts 3 there with {1, 2} in some order before it; their maximum is 2, so
// the median is 2.5.
void BM_NthElement(benchmark::State& state) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> dist;
  std::vector<double> data(4'000'000);
  for (double& v : data) v = dist(rng);
  std::vector<double> work(1'000'000);
  for (auto _ : state) {
    for (int r = 0; r < 4; ++r) {
      // nth_element reorders its input, so each pass works on a fresh copy; otherwise later
      // iterations would start from partly ordered rows. The copy is part of the measured time.
      std::copy_n(data.begin() + r * 1'000'000, 1'000'000, work.begin());
      std::nth_element(work.begin(), work.begin() + 500'000, work.end());
      const double upper = work[500'000];
      const double lower = *std::max_element(work.begin(), work.begin() + 500'000);
      benchmark::DoNotOptimize(0.5 * (upper + lower));
    }
  }
  state.SetItemsProcessed(state.iterations() * 4'000'000);
}
BENCHMARK(BM_NthElement)->Unit(benchmark::kMillisecond);

void BM_MersenneRandom(benchmark::State& state) {
  tidewell::TRandomGenerator g(tidewell::TRandomAlgorithm::raMersenneTwister);
  g.Init(5489);
  for (auto _ : state) benchmark::DoNotOptimize(g.Random());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MersenneRandom);

void BM_StdMt19937Canonical(benchmark::State& state) {
  std::mt19937 rng(5489);
  // Filling 53 bits takes two 32-bit draws, so an item here is one finished double, not one engine
  // step.
  for (auto _ : state) benchmark::DoNotOptimize(std::generate_canonical<double, 53>(rng));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdMt19937Canonical);

}  // namespace

BENCHMARK_MAIN();
