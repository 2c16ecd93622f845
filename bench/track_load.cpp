// Loading a 100,000-point track as GPX and as CSV, against gpsbabel reading the same files (output to
// /dev/null), and the memory a loaded track keeps per point:
//   build/release/bench/bench_track_load
// Targets: GPX at most 1.5x gpsbabel's time, CSV at most gpsbabel's time, under 200 bytes per point.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/date_time.h"
#include "simulator/track_readers.h"

namespace {

// The benchmarks share one pair of generated files holding the same points, written on first use
// and deleted when the program ends. Each load is timed by hand, checked for its point count and
// measured for heap growth. After the loop gpsbabel reads the same file three times, and the
// results leave as counters.
constexpr int kPoints = 100000;

struct Files {
  std::filesystem::path Dir, Gpx, Csv;
  Files() {
    Dir = std::filesystem::temp_directory_path() / ("tw_track_load_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    Gpx = Dir / "track.gpx";
    Csv = Dir / "track.csv";
    // Both streams are local to the constructor, so they are flushed and closed before a reader
    // opens the files.
    std::ofstream gpx(Gpx), csv(Csv);
    gpx << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\">\n<trk><name>Long</name><trkseg>\n";
    csv << "Latitude,Longitude,Speed,UTC Date,UTC Time\n";
    for (int i = 0; i < kPoints; ++i) {
      const double lat = 59.5 + i * 1e-5, lon = 24.5 + i * 2e-5;
      // The time counts in days, so i / 86400.0 puts points one second apart: point 86,400 falls
      // on 2 May.
      const double t = tidewell::EncodeDateTime(2024, 5, 1, 0, 0, 0, 0) + i / 86400.0;
      const std::string iso = tidewell::DateToISO8601(t);
      char line[256];
      std::snprintf(line, sizeof line, "<trkpt lat=\"%.7f\" lon=\"%.7f\"><time>%s</time></trkpt>\n", lat, lon,
                    iso.c_str());
      gpx << line;
      std::snprintf(line, sizeof line, "%.7f,%.7f,%.2f,%s,%s\n", lat, lon, 2.5 + (i % 7) * 0.1,
                    iso.substr(0, 10).c_str(), iso.substr(11, 8).c_str());
      csv << line;
    }
    gpx << "</trkseg></trk>\n</gpx>\n";
  }
  ~Files() { std::filesystem::remove_all(Dir); }
};

// Load calls this ahead of its timed loop, which keeps writing the files out of the measurements.
const Files& TheFiles() {
  static const Files files;
  return files;
}

// Wall time of one run, shell and process start included, or -1 when the command fails.
double GpsbabelSeconds(const char* format, const std::filesystem::path& file) {
  const std::string cmd = std::string("gpsbabel -i ") + format + " -f '" + file.string() + "' -o unicsv -F /dev/null";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(cmd.c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Load(benchmark::State& state, bool gpx) {
  const Files& f = TheFiles();
  const std::string path = (gpx ? f.Gpx : f.Csv).string();
  const std::string name = gpx ? "Long" : path;
  double ours = 0;
  size_t bytesPerPoint = 0;
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    const auto start = std::chrono::steady_clock::now();
    tidewell::ITrackPtr track = gpx ? tidewell::ReadGpxTrack(path, name, nullptr) : tidewell::ReadCsvTrack(path, name, nullptr);
    // The clock stops before the track is released at the end of the iteration, so "ms" covers
    // reading alone.
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A partly read track would look fast, so a wrong count ends the benchmark with an error.
    if (!track || track->GetCount() != kPoints) {
      state.SkipWithError("track not read");
      return;
    }
    bytesPerPoint = (mallinfo2().uordblks - before) / kPoints;
    benchmark::DoNotOptimize(track);
  }
  ours /= static_cast<double>(state.iterations());
  double babel = 0;
  for (int i = 0; i < 3; ++i) babel += GpsbabelSeconds(gpx ? "gpx" : "unicsv", gpx ? f.Gpx : f.Csv) / 3;
  state.counters["ms"] = ours * 1000;
  state.counters["gpsbabel_ms"] = babel * 1000;
  // If all three gpsbabel runs fail, babel is -1 and the ratio is reported as -1.
  state.counters["x_gpsbabel"] = babel > 0 ? ours / babel : -1;
  state.counters["bytes_per_point"] = static_cast<double>(bytesPerPoint);
}

void BM_LoadGpx(benchmark::State& state) { Load(state, true); }
void BM_LoadCsv(benchmark::State& state) { Load(state, false); }

// The fixed count also keeps the library from calling Load repeatedly to find one, with three
// gpsbabel runs each time.
BENCHMARK(BM_LoadGpx)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadCsv)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
