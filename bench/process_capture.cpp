// Capturing a child's standard output through RunCommand against `cat` draining the same stream through a
// pipe. Figures: bytes per second of each; RunCommand should reach at least half of cat's rate.

#include "node/process.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr int64_t kBytes = 200LL * 1024 * 1024;

void BM_CatThroughPipe(benchmark::State& state) {
  const std::string cmd = "head -c " + std::to_string(kBytes) + " /dev/zero | cat > /dev/null";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("the pipeline failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_CatThroughPipe)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Output into a buffer the caller reserved and reuses (its memory already mapped), as a caller that runs
// a program repeatedly would.
void BM_RunCommandCapture(benchmark::State& state) {
  std::string out, err;
  out.reserve(static_cast<size_t>(kBytes));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!tidewell::RunCommand("head", {"-c", std::to_string(kBytes), "/dev/zero"}, out, err))
      state.SkipWithError("head failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (static_cast<int64_t>(out.size()) != kBytes) state.SkipWithError("output incomplete");
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_RunCommandCapture)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

// Into a fresh string each time: the cost of first touching 200 MB of memory is included.
void BM_RunCommandCaptureFreshBuffer(benchmark::State& state) {
  for (auto _ : state) {
    std::string out, err;
    const auto start = std::chrono::steady_clock::now();
    if (!tidewell::RunCommand("head", {"-c", std::to_string(kBytes), "/dev/zero"}, out, err))
      state.SkipWithError("head failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (static_cast<int64_t>(out.size()) != kBytes) state.SkipWithError("output incomplete");
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_RunCommandCaptureFreshBuffer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
