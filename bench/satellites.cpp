// One full update of the GPS satellite model over the 31 built-in element sets, as the updater thread runs
// it: each set initialised afresh and propagated, look angles, DOPs and the 129540 message.
//   build/release/bench/bench_satellites
// Reports the allocations per update after the first one. BM_TenThousandUpdates times 10,000 updates in one
// go.
#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "definitions/n2k_enum_tables.h"
#include "definitions/nmea0183_definitions.h"
#include "matrix/matrix_library.h"
#include "simulator/satellites.h"

namespace {

using namespace tidewell;

std::unique_ptr<TSatelliteModel> Model() {
  static bool once = [] {
    InitMatrixLibrary();
    BuildNMEA0183Definitions();
    FillEnumDescriptions();
    RegisterSimulatorResources();
    return true;
  }();
  (void)once;
  TSatelliteSources none;
  none.CacheFile = "/nonexistent/gps-ops.txt";
  auto m = std::make_unique<TSatelliteModel>(none);
  m->LoadTLEFromResource();
  m->SetSatelliteObserver(24.9, 60.2);
  m->SetSatelliteElevationMask(0.1);
  return m;
}

void BM_FullUpdate(benchmark::State& state) {
  auto m = Model();
  double t = 46362.5;
  m->UpdateSatellitePositions(t);
  m->BuildSatsInViewMessage();
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    t += 1.0 / 86400;
    m->UpdateSatellitePositions(t);
    m->BuildSatsInViewMessage();
  }
  state.counters["allocs/update"] =
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations());
  state.counters["used"] = m->GetSatellitesUsedCount();
}
BENCHMARK(BM_FullUpdate)->Unit(benchmark::kMicrosecond);

void BM_TenThousandUpdates(benchmark::State& state) {
  auto m = Model();
  for (auto _ : state) {
    double t = 46362.5;
    for (int i = 0; i < 10000; ++i) {
      t += 1.0 / 86400;
      m->UpdateSatellitePositions(t);
      m->BuildSatsInViewMessage();
    }
  }
}
BENCHMARK(BM_TenThousandUpdates)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
