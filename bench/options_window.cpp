// The options window offscreen: creating it with the 77 rows of the output table and the six built-in devices,
// and the GUI thread applying 10,000 option changes queued by another thread (one posted message each).
//   build/release/bench/bench_options_window [rounds, default 5]
// Reports the creation wall time per round and the GUI-thread CPU time of draining the queue.
// Targets: creation under 300 ms; 10,000 queued changes applied in under one second of GUI-thread time.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef TW_BENCH_WITH_QT
#include <QApplication>
#include <ctime>
#include <filesystem>
#include <thread>

#include "foundation/data_types.h"
#include "foundation/number_text.h"
#include "foundation/settings.h"
#include "node/n2k_pgn_options_list.h"
#include "node/option_set.h"
#include "node/ui/form_options.h"
#include "platform/program_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

const char* const Panels[] = {"ColumnPanelNavigation", "ColumnPanelNavigationRight", "ColumnPanelWindTemp",
                              "ColumnPanelEngine", "ColumnPanelBattery", "ColumnPanelTanks", "ColumnPanelElectricDistribution",
                              "ColumnPanelMisc"};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // A settings store of its own, so the benchmark never touches the user's.
  const auto dir = std::filesystem::temp_directory_path() / ("tw_bench_options_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "prog");
  setenv("XDG_CONFIG_HOME", (dir / "user").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (dir / "machine").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  tidewell::SetProgramFile(dir / "prog" / "Tidewell");
  tidewell::CreateGlobalIniReadOrder();
  tidewell::InitDataTypes(tidewell::DotFormatSettings());
  QApplication app(argc, argv);

  std::vector<double> create;
  double drainCpu = 0, drainWall = 0;
  for (int r = 0; r < rounds; ++r) {
    tidewell::TOptionSet options;
    options.Load();
    tidewell::TN2kPGNOptionsList rows;
    auto devices = tidewell::LoadSimulatorDevices("");
    tidewell::InstallN2kSimulatorDevices(devices.get());
    tidewell::SetN2kPGNOptionsList(&rows);
    const auto t0 = Clock::now();
    {
      tidewell::TFormOptions form(options, rows, *devices);
      for (int i = 0; i < 77; ++i) {
        QWidget* panel = form.findChild<QWidget*>(Panels[i % 8]);
        form.AddN2kPGNOptions("Row " + std::to_string(i), 100 + i % 6, 2, 127000 + i, 1.0, nullptr, panel);
      }
      form.ReloadIni();
      form.show();
      app.processEvents();
      create.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());

      if (r == rounds - 1) {
        tidewell::TFramePGNOptions* row = rows.N2kPGNOptions(0);
        std::thread other([&] {
          for (int i = 0; i < 10000; ++i) rows.QueuePGNOptionChange(*row, tidewell::TPGNOptionChange::PGNoc_Priority);
        });
        other.join();
        const double c0 = ThreadCpuMs();
        const auto w0 = Clock::now();
        while (rows.PendingOptionChanges() > 0) app.processEvents();
        drainCpu = ThreadCpuMs() - c0;
        drainWall = std::chrono::duration<double, std::milli>(Clock::now() - w0).count();
      }
    }
    tidewell::SetN2kPGNOptionsList(nullptr);
    tidewell::InstallN2kSimulatorDevices(nullptr);
  }
  std::sort(create.begin(), create.end());
  std::printf("create window (77 rows, 6 devices): rounds=%zu min=%.1f median=%.1f max=%.1f ms (target < 300)\n",
              create.size(), create.front(), create[create.size() / 2], create.back());
  std::printf("10000 queued option changes: GUI-thread CPU %.1f ms, wall %.1f ms (target < 1000 CPU)\n", drainCpu,
              drainWall);
  tidewell::FreeGlobalIniReadOrder();
  std::filesystem::remove_all(dir);
  return 0;
}
#else
int main() {
  std::puts("bench_options_window needs the Qt build");
  return 0;
}
#endif
