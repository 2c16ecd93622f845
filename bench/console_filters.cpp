// The console's tools over a large store (offscreen), each against the store's own work measured in the same
// run:
//   - "Filters enabled" with three accept and three dismiss rules over 100,000 mixed messages, from the click to
//     the repainted view, against the store's refilter alone (target: at most 2x);
//   - "Find again" across the whole store with no hit, against the store's Find alone (target: at most 1.2x);
//   - loading a 1,000,000-line log in the recorded console with its progress window, against LoadMessageFile
//     without a progress window (target: at most 1.1x).
// Medians of a few runs, in milliseconds (the loads also print every run and the fastest, the steadiest figure
// on a busy machine).
//
//   build/release/bench/bench_console_filters

#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QTimer>

#include <malloc.h>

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

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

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

void Report(const char* what, double ours, double base, double limit) {
  std::printf("%-34s %9.2f ms   store alone %9.2f ms   ratio %5.2f (target <= %.1f)\n", what, ours, base,
              ours / base, limit);
}

}  // namespace
}  // namespace tidewell

int main(int argc, char** argv) {
  using namespace tidewell;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitNMEA0183Messages();
  InitMessageLogs();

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
  {
    const auto file = std::filesystem::temp_directory_path() / "tidewell_bench_console_load.txt";
    {
      std::ofstream out(file, std::ios::binary);
      for (int64_t i = 0; i < 1000000; ++i) out << Mixed(i)->GetRawString() << "\r\n";
    }
    TFormMessageConsole recorded(nullptr, nullptr, false, "Loaded", "Recorded message console");
    recorded.SetMaxMessages(1100000);
    recorded.resize(900, 463);
    recorded.show();
    QApplication::processEvents();
    // Both loads go into the console's own store, emptied and with the heap settled before each, so the
    // difference is what the console and its progress window add (a fresh store would sit on fresh memory,
    // and freeing a million messages leaves work behind for the next allocation).
    auto settle = [&] {
      recorded.ClearMessages();
      QApplication::processEvents();
      malloc_trim(0);
    };
    // Interleaved runs, so that a busy spell of the machine falls on both alike.
    std::vector<double> ours, base;
    int64_t loaded = 0, plainLoaded = 0;
    for (int run = 0; run < 9; ++run) {
      settle();
      base.push_back(Ms([&] { LoadMessageFile(file.string(), *recorded.Messages(), nullptr); }));
      plainLoaded = recorded.Messages()->CountAll();
      settle();
      ours.push_back(Ms([&] { recorded.LoadFile(file.string()); }));
      loaded = recorded.Messages()->CountAll();
    }
    Runs("the store's load alone", base);
    Runs("the console's load with its progress window", ours);
    std::printf("fastest runs: store alone %.1f ms, console %.1f ms (ratio %.2f)\n", Min(base), Min(ours),
                Min(ours) / Min(base));
    std::printf("messages loaded: %lld with the window, %lld without\n", static_cast<long long>(loaded),
                static_cast<long long>(plainLoaded));
    Report("Load 1,000,000 lines with progress", Median(ours), Median(base), 1.1);
    std::filesystem::remove(file);
  }
  return 0;
}
