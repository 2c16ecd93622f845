// Any bytes as "ControlData.txt" beside a running simulator: the file is picked up by the motion pass, its lines
// set the named cells, and the vessel model runs on them for a few seconds of passes. Whatever the lines say,
// the model's heading, position, speed and course stay finite and in range.
//
// One main engine serves every input (making one takes long); every registered cell's value and enabled state
// are put back after each input and Run is restarted, which takes the position from the cells again.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "messages/data_source_registry.h"
#include "node/io_wiring.h"
#include "node/option_set.h"
#include "simulator/form_main_engine.h"
#include "simulator/process_tables.h"

namespace {

using namespace tidewell;

struct TSavedCell {
  IDataSourcePtr Source;
  double Value;
  bool Enabled;
};

struct TEngine {
  TEngine() {
    Folder = std::filesystem::temp_directory_path() / "tw_fuzz_control_data_XXXXXX";
    std::string f = Folder.string();
    if (!mkdtemp(f.data())) std::abort();
    Folder = f;
    static std::filesystem::path made;
    made = Folder;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    // The settings store of this run lives in the folder, never in the user's own.
    setenv("XDG_CONFIG_HOME", (Folder / "user").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (Folder / "machine").c_str(), 1);
    InitProcessTables();
    CreateProtocolHandlers();
    // Run needs one port that opens: the NMEA 0183 port on a pseudo-terminal nobody reads.
    Master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) std::abort();
    Options.SetText("NMEA0183Port", ptsname(Master));
    Options.SetText("NMEA2000Port", "");
    Options.TakePortNames();
    Main = new TSimulatorMain(Options, {}, Folder, false);
    Main->SettingsLoaded();
    Main->ApplyOptions();
    TDataSourceList cells;
    ListDataSources(&cells, DT_Undefined);
    for (const auto& [id, source] : cells) Saved.push_back({source, source->GetValue(), source->GetEnabledExt()});
  }

  void Restore() {
    if (Main->Running()) Main->ActionRunExecute(false, 0);
    // Twice: a cell's change handlers may write other cells, which the second round puts back.
    for (int round = 0; round < 2; ++round)
      for (const TSavedCell& c : Saved) {
        c.Source->SetEnabledExt(c.Enabled);
        c.Source->SetValue(c.Value);
      }
  }

  std::filesystem::path Folder;
  int Master = -1;
  TOptionSet Options;
  TSimulatorMain* Main = nullptr;
  std::vector<TSavedCell> Saved;
};

void Check(bool ok, const char* what, double value) {
  if (ok) return;
  std::fprintf(stderr, "the model's %s is %.17g\n", what, value);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TEngine* e = new TEngine;
  static int generation = 0;
  TSimulatorMain& m = *e->Main;
  if (!m.ActionRunExecute(true, 0)) std::abort();
  const std::filesystem::path file = e->Folder / "ControlData.txt";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  }
  // Each input is a newer file than the last.
  std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() +
                                             std::chrono::hours(1) + std::chrono::seconds(++generation));
  for (int pass = 0; pass < 50; ++pass) {
    m.MotionPass(0.1);
    const TVesselState& s = m.State();
    Check(std::isfinite(s.TrueHeading) && s.TrueHeading >= 0 && s.TrueHeading < 2 * std::numbers::pi, "heading",
          s.TrueHeading);
    Check(std::isfinite(s.Motion.SOG) && s.Motion.SOG >= 0, "SOG", s.Motion.SOG);
    Check(std::isfinite(s.Motion.COG), "COG", s.Motion.COG);
    Check(std::isfinite(m.LatitudeDeg()) && std::fabs(m.LatitudeDeg()) <= 90, "latitude", m.LatitudeDeg());
    Check(std::isfinite(m.LongitudeDeg()) && std::fabs(m.LongitudeDeg()) <= 180, "longitude", m.LongitudeDeg());
  }
  e->Restore();
  return 0;
}
