// The console's tools over a large store (offscreen), each against the store's own work measured in the same
// run:
//   - "Filters enabled" with three accept and three dismiss rules over 100,000 mixed messages, from the click to
//     the repainted view, against the store's refilter alone (target: at most 2x);
//   - "Find again" across the whole store with no hit, against the store's Find alone (target: at most 1.2x);
//   - loading a 1,000,000-line log in the recorded console with its progress window, against LoadMessageFile
//     without a progress window (target: at most 1.1x).
// Medians of a few runs, in milliseconds (the loads also print every run).
//
//   build/release/bench/bench_console_filters

#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QTimer>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "console/form_find_message.h"
#include "foundation/ui/ini_controls.h"
#include "console/message_console.h"
#include "messages/message_logs.h"
#include "messages/nmea0183_msg.h"

namespace tidewell {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(const std::function<void()>& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The calling thread's processor time: what a load costs apart from waiting for the processor on a busy
// machine.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

const char* const kTalkers[] = {"GPGGA", "GPRMC", "GPVTG", "HCHDT", "IIMWV", "SDDBT", "GPGSV", "IIVHW"};

IRawMessagePtr Mixed(int64_t n) {
  const std::string text = std::string("$") + kTalkers[n % 8] + "," + std::to_string(n) + ",A,1.5*00";
  return ParseN0183MsgLine("NMEA0183 in", 45413.5 + n / 86400000.0, text);
}

std::string FilterSet(const std::vector<std::string>& texts) {
  TMessageFilters f;
  for (const std::string& t : texts) f.Add(std::make_shared<TNMEA0183MessageFind>(t));
  return f.GetFilters();
}

void Runs(const char* what, const std::vector<double>& v) {
  std::printf("  %s runs:", what);
  for (double x : v) std::printf(" %.1f", x);
  std::printf(" ms\n");
}

void PrintLoadAverage(const char* when) {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

void Report(const char* what, double ours, double base, double limit) {
  std::printf("%-34s %9.2f ms   store alone %9.2f ms   ratio %5.2f (target <= %.1f)\n", what, ours, base,
              ours / base, limit);
}

}  // namespace
}  // namespace tidewell

namespace tidewell {
namespace {

// One load in this process: "store" (the console's store alone) or "console" (the console's load with its
// progress window); prints the milliseconds it took and the messages loaded.
int LoadOnce(const std::string& mode, const std::string& file, const std::string& warmUp) {
  TFormMessageConsole recorded(nullptr, nullptr, false, "Loaded", "Recorded message console");
  recorded.SetMaxMessages(1100000);
  recorded.resize(900, 463);
  recorded.show();
  QApplication::processEvents();
  // Both start where a user who loaded before stands: a short log loaded through the console (its progress
  // window made and used) and cleared again.
  recorded.LoadFile(warmUp);
  QApplication::processEvents();
  recorded.ClearMessages();
  QApplication::processEvents();
  const double cpu0 = ThreadCpuMs();
  const double ms = Ms([&] {
    if (mode == "console")
      recorded.LoadFile(file);
    else
      LoadMessageFile(file, *recorded.Messages(), nullptr);
  });
  const double cpu = ThreadCpuMs() - cpu0;
  std::printf("%.2f %.2f %lld\n", ms, cpu, static_cast<long long>(recorded.Messages()->CountAll()));
  return 0;
}

}  // namespace
}  // namespace tidewell

int main(int argc, char** argv) {
  using namespace tidewell;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The windows keep their settings: in a folder of the run's own (shared with the runs it starts), never the
  // user's.
  std::filesystem::path settings;
  if (!std::getenv("TW_BENCH_SETTINGS")) {
    settings = std::filesystem::temp_directory_path() / ("tidewell_bench_console_filters_" + std::to_string(getpid()));
    std::filesystem::create_directories(settings);
    setenv("TW_BENCH_SETTINGS", settings.c_str(), 1);
    setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
  }
  QApplication app(argc, argv);
  InitNMEA0183Messages();
  InitMessageLogs();
  if (argc == 5 && std::string(argv[1]) == "--load-once") return LoadOnce(argv[2], argv[3], argv[4]);

  PrintLoadAverage("before");

  // ---- filters enabled ----
  TRawMessages store(200000);
  for (int64_t i = 0; i < 100000; ++i) store.AddMessage(Mixed(i));
  store.SetAcceptFilters(FilterSet({"GGA", "RMC", "VTG"}));
  store.SetDismissFilters(FilterSet({",7", ",13", ",21"}));
  TFormMessageConsole console(&store, nullptr, false, "", "");
  console.resize(900, 463);
  console.show();
  QApplication::processEvents();
  console.ActionAutoScroll()->setChecked(false);
  std::vector<double> click, refilter;
  QAction* filters = console.ActionByName("ActionFiltersEnabled");
  for (int run = 0; run < 5; ++run) {
    if (filters->isChecked()) filters->trigger();  // off again
    QApplication::processEvents();
    click.push_back(Ms([&] {
      filters->trigger();
      console.Grid()->repaint();
    }));
    refilter.push_back(Ms([&] { store.Refilter(); }));
  }
  Report("Filters enabled, click to repaint", Median(click), Median(refilter), 2.0);
  if (filters->isChecked()) filters->trigger();

  // ---- find again, no hit ----
  {
    TFormFindMessage* dialog = nullptr;
    // The shared dialog is made by the first Find; a rule that never matches.
    auto rule = std::make_shared<TNMEA0183MessageFind>("NOSUCHTEXT");
    std::vector<double> ours, base;
    for (int run = 0; run < 5; ++run) {
      if (!dialog) {
        QTimer::singleShot(0, [&] {
          dialog = TFormMessageConsole::FormFindMessage();
          dialog->RBNMEA0183->setChecked(true);
          dialog->EditNMEA0183FindText->setText("NOSUCHTEXT");
          dialog->reject();
        });
        console.Find();
        dialog = TFormMessageConsole::FormFindMessage();
      }
      ours.push_back(Ms([&] { console.FindAgain(); }));
      base.push_back(Ms([&] {
        int64_t index = -1;
        store.Find(rule, index, true);
      }));
    }
    Report("Find again, no hit", Median(ours), Median(base), 1.2);
  }

  // ---- load with the progress window ----
  // How fast a load goes depends much on what ran in the process before it (the first load into fresh memory
  // goes otherwise than one after the allocator has served and taken back a million messages, by more than
  // the window costs). So each load runs in a fresh process of this program, from the same start: the recorded
  // console shown and used for a short load, cleared again; then either the store's load alone or the
  // console's load with its progress window. They take turns, so that a busy spell of the machine falls on
  // both alike.
  {
    const auto file = std::filesystem::temp_directory_path() /
                      ("tidewell_bench_console_load_" + std::to_string(getpid()) + ".txt");
    const auto warmUp = std::filesystem::temp_directory_path() /
                        ("tidewell_bench_console_load_" + std::to_string(getpid()) + "_short.txt");
    {
      std::ofstream out(file, std::ios::binary);
      std::ofstream shortLog(warmUp, std::ios::binary);
      for (int64_t i = 0; i < 1000000; ++i) {
        const std::string line = Mixed(i)->GetRawString();
        out << line << "\r\n";
        if (i < 20000) shortLog << line << "\r\n";
      }
    }
    std::vector<double> ours, base, oursCpu, baseCpu;
    auto once = [&](const char* mode, std::vector<double>& wall, std::vector<double>& cpu) {
      const std::string cmd =
          std::string(argv[0]) + " --load-once " + mode + " " + file.string() + " " + warmUp.string();
      double ms = 0, cpuMs = 0;
      long long count = 0;
      if (FILE* p = popen(cmd.c_str(), "r")) {
        if (std::fscanf(p, "%lf %lf %lld", &ms, &cpuMs, &count) != 3 || count != 1000000) ms = cpuMs = 0;
        pclose(p);
      }
      wall.push_back(ms);
      cpu.push_back(cpuMs);
    };
    for (int run = 0; run < 7; ++run) {
      once("store", base, baseCpu);
      once("console", ours, oursCpu);
    }
    Runs("the store's load alone", base);
    Runs("the console's load with its progress window", ours);
    Report("Load 1,000,000 lines with progress", Median(ours), Median(base), 1.1);
    Report("  the same in processor time", Median(oursCpu), Median(baseCpu), 1.1);
    // On a busy machine a spell of contention lands on single runs; the fastest runs of each show the cost
    // with the least of it.
    Report("  fastest against fastest", *std::min_element(ours.begin(), ours.end()),
           *std::min_element(base.begin(), base.end()), 1.1);
    std::filesystem::remove(file);
    std::filesystem::remove(warmUp);
  }
  PrintLoadAverage("after");
  if (!settings.empty()) std::filesystem::remove_all(settings);
  return 0;
}
