#include <benchmark/benchmark.h>

#include <string>

// Keeps the benchmark wiring honest until the first real benchmark lands.
static void BM_StringAppend(benchmark::State& state) {
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < 64; ++i) s += 'x';
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_StringAppend);

BENCHMARK_MAIN();
