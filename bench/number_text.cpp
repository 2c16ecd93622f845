// The user's number format record, asked for by every save of a setting and every description of a find rule:
// read from the locale once and kept while the locale variables stay as they are, next to the cost of reading it
// anew (the locale variables changed before every call).
//
//   build/release/bench/bench_number_text

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "foundation/number_text.h"

namespace {

using namespace tidewell;

void BM_UserFormatSettingsKept(benchmark::State& state) {
  for (auto _ : state) {
    TFormatSettings fs = UserFormatSettings();
    benchmark::DoNotOptimize(fs);
  }
}
BENCHMARK(BM_UserFormatSettingsKept);

void BM_UserFormatSettingsReadAnew(benchmark::State& state) {
  const char* saved = std::getenv("LC_TIME");
  const std::string restore = saved ? saved : "";
  bool flip = false;
  for (auto _ : state) {
    setenv("LC_TIME", (flip = !flip) ? "C" : "POSIX", 1);
    TFormatSettings fs = UserFormatSettings();
    benchmark::DoNotOptimize(fs);
  }
  if (saved)
    setenv("LC_TIME", restore.c_str(), 1);
  else
    unsetenv("LC_TIME");
}
BENCHMARK(BM_UserFormatSettingsReadAnew);

}  // namespace

BENCHMARK_MAIN();
