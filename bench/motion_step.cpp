// One pass of the vessel model as the 10 ms motion timer runs it: the model step, the heading turned by the
// rate of turn, the position moved along the course and the apparent wind; then the main window engine's whole
// motion pass over its cells (engines, model, cells written, position deltas, the altitude climbing with the
// elevator, "ControlData.txt" looked at on every pass), stopped and running.
// Reports time per pass and allocations per pass. Targets: under 2 us for the model and the cells, plus the one
// look at the control file's time every pass takes (a stat of the file, about 2 us on a virtual machine); zero
// allocations.
//   build/release/bench/bench_motion_step

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "bench/support/allocation_counter.h"
#include "foundation/geodesy.h"
#include "simulator/vessel_model.h"

#ifdef TW_BENCH_WITH_SIMULATOR
#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "messages/data_source_registry.h"
#include "messages/message_clock.h"
#include "node/io_wiring.h"
#include "node/option_set.h"
#include "simulator/form_main_engine.h"
#include "simulator/simulator_value_frame.h"
#endif

namespace {

using namespace tidewell;

void BM_ModelStep(benchmark::State& state) {
  TVesselModelInput in;
  in.TrueHeading = 0.5;
  in.PowerEngine1 = 0.8;
  in.VesselMaxSpeed = 5;
  in.Rudder = 0.1;
  in.CurrentSpeed = 0.5;
  in.CurrentDirection = 1.0;
  in.WindSpeed = 8;
  in.WindDirection = 2.0;
  in.DriftCoefficient = 10;
  double lat = 60.5, lon = 24.9;
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    const TVesselMotion m = UpdateSpeedAndCourse(in);
    in.TrueHeading = WrapTo2Pi(in.TrueHeading + 0.01 * m.ROT);
    double la = 0, lo = 0;
    DestinationPoint(lat, lon, m.COG, 0.01 * m.SOG, la, lo);
    lat = la;
    lon = lo;
    TApparentWind aw;
    ApparentWind(in.WindSpeed, in.WindDirection, m.SOG, m.COG, in.TrueHeading, aw);
    benchmark::DoNotOptimize(aw);
  }
  const uint64_t allocations = bench::AllocationCount() - before;
  state.counters["allocs/pass"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() ? state.iterations() : 1);
  if (allocations != 0) state.SkipWithError("the model step allocated");
}
BENCHMARK(BM_ModelStep);

#ifdef TW_BENCH_WITH_SIMULATOR
void BM_MotionPass(benchmark::State& state) {
  static TOptionSet options;
  static TSimulatorMain* engine = [] {
    InitDataTypes(DotFormatSettings());
    InitMessageClock();
    FillEnumDescriptions();
    BuildPGNDatabase();
    InitN2kMessageDefinitions();
    InitDataSources();
    InitGeodesy();
    InitValueFrames();
    CreateProtocolHandlers();
    // A pseudo-terminal as the port, so that Run can start; nothing reads it (the sender is not started).
    static int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 && ptsname(master)) {
      options.SetText("NMEA0183Port", ptsname(master));
      options.SetText("NMEA2000Port", ptsname(master));
      options.TakePortNames();
    }
    auto* e = new TSimulatorMain(options, {}, std::filesystem::temp_directory_path() / "tw_no_control_data", false);
    e->Engine1.SetAutoGear(true);
    e->Engine1.SetSignedEngineSpeed(40);
    e->Frames["Rudder"].SetValue(0.1);
    // Climbing: the altitude step writes its cell every pass.
    e->Helm.SetElevatorPosition(-5);
    return e;
  }();
  // Running (the vessel moves) or not (the model is recomputed, position and heading stay).
  const bool run = state.range(0) != 0;
  if (run != engine->Running()) engine->ActionRunExecute(run, 0);
  if (run && !engine->Running()) {
    state.SkipWithError("Run did not start");
    return;
  }
  engine->MotionPass(0.01);
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) engine->MotionPass(0.01);
  const uint64_t allocations = bench::AllocationCount() - before;
  state.counters["allocs/pass"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() ? state.iterations() : 1);
  if (allocations != 0) state.SkipWithError("the motion pass allocated");
}
BENCHMARK(BM_MotionPass)->ArgName("running")->Arg(0)->Arg(1);
#endif

}  // namespace

BENCHMARK_MAIN();
