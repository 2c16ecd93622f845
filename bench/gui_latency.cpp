// The main window under load, offscreen: all 77 rows of the NMEA 2000 output table ticked, every NMEA 0183
// sentence on with the heading set every 100 ms (10 Hz), both ports on pseudo-terminals at 115,200 baud (their far
// ends drained), sent messages recorded, and every tool window open (message console, message list, recorded
// console, device list, commands window, at-anchor window).
//
// Reported (after a 2 s warm-up):
//   - GUI event latency: a queued call posted to the GUI thread every 5 ms from another thread, the time until
//     it runs (p50, p99, max); target p99 < 20 ms;
//   - the 10 ms motion timer's interval between the starts of two passes; target p99 < 15 ms (the pass's own
//     time is reported beside it);
//   - the 250 ms display pass's duration; target < 5 ms (p99 and max reported);
//   - the load average while it ran, and beside the motion timer the same timer in an idle event loop of this
//     process (run first, up to 10 s), and a plain thread sleeping 10 ms at a time while the window runs: what the
//     machine alone does to such a wake-up;
//   - where the GUI thread's time went: its busy share and, per receiver (class, object name) and event type, the
//     count, total, mean and longest handling, so a blocked GUI thread can be told from one that wakes late.
//
//   build/release/bench/bench_gui_latency [seconds, default 20]

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMetaEnum>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/quantile.h"
#include "console/console_library.h"
#include "console/doc_viewer_html_view.h"
#include "console/message_info_window.h"
#include "console/small_dialogs.h"
#include "definitions/alert_enum_tables.h"
#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/nmea0183_definitions.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "foundation/geodesy.h"
#include "foundation/settings.h"
#include "foundation/tests/settings_sandbox.h"
#include "graphics/graphics_init.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "htmlview/control/ui/doc_viewer.h"
#include "htmlview/htmlview_library.h"
#include "htmlview/ui/qt_font_provider.h"
#include "messages/data_source_registry.h"
#include "messages/message_clock.h"
#include "messages/message_logs.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"
#include "node/ebl_log.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "node/option_set.h"
#include "node/receive_dispatcher.h"
#include "simulator/form_main_engine.h"
#include "simulator/process_tables.h"
#include "simulator/satellites.h"
#include "simulator/simulator_value_frame.h"
#include "simulator/track_readers.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/frame_unit_string_selection.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "simulator/ui/tool_windows.h"

namespace tidewell {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

int OpenMaster() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  termios raw{};
  tcgetattr(master, &raw);
  cfmakeraw(&raw);
  tcsetattr(master, TCSANOW, &raw);
  return master;
}

struct Series {
  std::mutex lock;
  std::vector<double> values;
  void Add(double v) {
    std::lock_guard g(lock);
    values.push_back(v);
  }
  // target 0: figures only.
  void Print(const char* name, double target, bool p99Target) {
    std::lock_guard g(lock);
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    if (v.empty()) {
      std::printf("%-28s no samples\n", name);
      return;
    }
    const auto at = [&](double q) { return bench::Quantile(v, q); };
    std::printf("%-28s n %6zu  p50 %7.3f ms  p99 %7.3f ms  max %7.3f ms", name, v.size(), at(0.5), at(0.99), v.back());
    const double judged = p99Target ? at(0.99) : v.back();
    if (target > 0)
      std::printf("   target %s < %.0f ms: %s", p99Target ? "p99" : "max", target, judged < target ? "met" : "NOT met");
    std::printf("\n");
  }
};

// Stamps the display timer's event as it arrives; the pass ends when the timer's timeout has run the window's
// handler (connected first) and then ours.
class TimerStart : public QObject {
 public:
  Clock::time_point at;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Timer) at = Clock::now();
    return QObject::eventFilter(o, e);
  }
};

// Times every event the GUI thread handles (the outermost handling only: events sent from inside a handler are
// part of it), summed per receiver and event type. On a virtual machine whose host takes the processor away for
// tens of milliseconds now and then, a single long handling can be such a pause landing in it (the guest charges
// the lost time to the running thread as processor time), so the total and the count tell real work from that.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    if (!FMeasuring || QThread::currentThread() != thread() || FDepth > 0) return QApplication::notify(receiver, event);
    // Read before the handling: a handler may delete both.
    const int type = event->type();
    const QString name = receiver->objectName();
    const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    std::string key = std::string(receiver->metaObject()->className()) +
                      (name.isEmpty() ? std::string() : " '" + name.toStdString() + "'") + ", " +
                      (typeName ? typeName : "event " + std::to_string(type));
    ++FDepth;
    const auto start = Clock::now();
    bool result = false;
    try {
      result = QApplication::notify(receiver, event);
    } catch (...) {
      --FDepth;
      throw;
    }
    const double ms = Ms(Clock::now() - start);
    --FDepth;
    if (!FMeasuring) return result;
    FBusyMs += ms;
    ++FHandled;
    if (ms >= 5) ++FOver5;
    Handling& h = FByReceiver[key];
    ++h.count;
    h.totalMs += ms;
    h.maxMs = std::max(h.maxMs, ms);
    if (ms >= 5) ++h.over5;
    return result;
  }

  void Measure(bool on) {
    if (on && !FMeasuring) FFrom = Clock::now();
    if (!on && FMeasuring) FWallMs = Ms(Clock::now() - FFrom);
    FMeasuring = on;
  }

  void Print() const {
    std::printf("GUI thread: %lld events handled, busy %.1f %% of the time, %lld handlings of 5 ms or more\n", FHandled,
                FWallMs > 0 ? 100 * FBusyMs / FWallMs : 0.0, FOver5);
    std::vector<std::pair<std::string, Handling>> rows(FByReceiver.begin(), FByReceiver.end());
    const auto show = [&](const char* title, auto better) {
      std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return better(a.second, b.second); });
      std::printf("  %s:\n", title);
      for (size_t i = 0; i < rows.size() && i < 8; ++i)
        std::printf("    %6lld x  total %8.1f ms  mean %7.3f ms  max %7.3f ms  %3lld of 5 ms+  %s\n",
                    rows[i].second.count, rows[i].second.totalMs, rows[i].second.totalMs / rows[i].second.count,
                    rows[i].second.maxMs, rows[i].second.over5, rows[i].first.c_str());
    };
    show("most time", [](const Handling& a, const Handling& b) { return a.totalMs > b.totalMs; });
    show("longest single handling", [](const Handling& a, const Handling& b) { return a.maxMs > b.maxMs; });
  }

 private:
  struct Handling {
    long long count = 0, over5 = 0;
    double totalMs = 0, maxMs = 0;
  };
  bool FMeasuring = false;
  int FDepth = 0;
  double FBusyMs = 0, FWallMs = 0;
  long long FHandled = 0, FOver5 = 0;
  Clock::time_point FFrom;
  std::map<std::string, Handling> FByReceiver;
};

std::string LoadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

// The same 10 ms timer (precise, stopped and started again in its handler as the window's is) in an empty event
// loop of this process: what the machine's load alone does to its interval.
void BareTimerBaseline(double seconds, Series& intervals) {
  QTimer timer;
  timer.setInterval(10);
  timer.setTimerType(Qt::PreciseTimer);
  Clock::time_point last{};
  QObject::connect(&timer, &QTimer::timeout, [&] {
    timer.stop();
    const auto now = Clock::now();
    if (last != Clock::time_point{}) intervals.Add(Ms(now - last));
    last = now;
    timer.start();
  });
  timer.start();
  QTimer::singleShot(static_cast<int>(seconds * 1000), qApp, &QCoreApplication::quit);
  QApplication::exec();
}

int Run(TimedApplication& app, double seconds) {
  const int n2kMaster = OpenMaster();
  const int nmeaMaster = OpenMaster();
  if (n2kMaster < 0 || nmeaMaster < 0) {
    std::fprintf(stderr, "no pseudo-terminal\n");
    return 1;
  }
  TOptionSet options;
  options.SetText("NMEA2000Port", ptsname(n2kMaster));
  options.SetText("NMEA0183Port", ptsname(nmeaMaster));
  options.SetText("NMEA2000BaudRate", "115200");
  options.SetText("NMEA0183BaudRate", "115200");
  options.SetText("NMEA0183RapidDelay", "100");
  options.SetText("RecordSentNMEA2000", "1");
  options.SetText("RecordSentNMEA0183", "1");
  for (const char* s :
       {"SendHDG", "SendRMC", "SendVHW", "SendRPM", "SendMWVR", "SendMWV", "SendMWD", "SendGLL", "SendGGA", "SendZDA",
        "SendHDT", "SendVTG", "SendBWR", "SendRSA", "SendMTW", "SendDPT", "SendROT", "SendVWR", "SendVWT"})
    options.SetText(s, "1");
  options.TakePortNames();

  std::atomic<bool> stop{false};
  std::atomic<size_t> bytes{0};
  std::vector<std::thread> readers;
  for (int fd : {n2kMaster, nmeaMaster})
    readers.emplace_back([&, fd] {
      pthread_setname_np(pthread_self(), "reader");
      char buffer[4096];
      pollfd p{fd, POLLIN, 0};
      while (!stop) {
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) bytes += static_cast<size_t>(n);
      }
    });

  Series latency, motion, motionPass, display, bare, sleeps;
  BareTimerBaseline(std::min(seconds, 10.0), bare);
  {
    TFormMain form(options, "", 0, [](const std::string&, const std::string&) {});
    for (TFramePGNOptions* row : form.Engine().Rows()) row->SetPGNEnabled(true);
    form.show();
    // Every tool window open.
    for (const char* name : {"ActionShowMessageConsole", "ActionShowMessageList", "ActionLoadedMessages",
                             "ActionShowDeviceList", "ActionNMEA2000Commands", "ActionAtAnchorSimulation"})
      if (auto* a = form.findChild<QAction*>(name)) a->trigger();
    form.activateWindow();
    // TW_BENCH_NO_RUN: the same windows with Run off, to tell the send road's share from the rest.
    const bool run = !std::getenv("TW_BENCH_NO_RUN");
    form.CBRun()->setChecked(run);
    if (run && !form.CBRun()->isChecked()) {
      std::fprintf(stderr, "Run did not start\n");
      stop = true;
      for (auto& t : readers) t.join();
      return 1;
    }

    const Clock::time_point measureFrom = Clock::now() + std::chrono::seconds(2);
    // The interval is taken between the starts of two passes; the pass's own time is reported beside it.
    Clock::time_point lastMotion{};
    TimerStart motionStart;
    form.TimerMotion().installEventFilter(&motionStart);
    QObject::connect(&form.TimerMotion(), &QTimer::timeout, &form, [&] {
      if (lastMotion != Clock::time_point{} && motionStart.at > measureFrom) {
        motion.Add(Ms(motionStart.at - lastMotion));
        motionPass.Add(Ms(Clock::now() - motionStart.at));
      }
      lastMotion = motionStart.at;
    });
    TimerStart displayStart;
    form.TimerDisplayUpdate().installEventFilter(&displayStart);
    QObject::connect(&form.TimerDisplayUpdate(), &QTimer::timeout, &form, [&] {
      if (Clock::now() > measureFrom) display.Add(Ms(Clock::now() - displayStart.at));
    });
    QObject probe;
    std::atomic<bool> probing{true};
    std::thread prober([&] {
      pthread_setname_np(pthread_self(), "prober");
      while (probing) {
        const auto sent = Clock::now();
        QMetaObject::invokeMethod(
            &probe,
            [&, sent] {
              if (sent > measureFrom && probing) latency.Add(Ms(Clock::now() - sent));
            },
            Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    // The machine's own wake-up lateness at the same moments: a plain thread sleeping 10 ms at a time.
    std::thread sleeper([&] {
      pthread_setname_np(pthread_self(), "sleeper");
      Clock::time_point last{};
      while (probing) {
        const timespec tenMs{0, 10'000'000};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &tenMs, nullptr);
        const auto now = Clock::now();
        if (last != Clock::time_point{} && last > measureFrom && probing) sleeps.Add(Ms(now - last));
        last = now;
      }
    });
    // Calls still queued when the measurement ends are not counted.
    int64_t recorded = 0;
    // Precise: a coarse timer of this length may fire up to 5 % early and shorten the measurement.
    QTimer::singleShot(static_cast<int>((seconds + 2) * 1000), Qt::PreciseTimer, qApp, [&] {
      probing = false;
      app.Measure(false);
      recorded = RawMessages.load() ? RawMessages.load()->CountAll() : 0;
      QCoreApplication::quit();
    });
    const std::string loadBefore = LoadAverage();
    QTimer::singleShot(2000, Qt::PreciseTimer, qApp, [&] { app.Measure(true); });
    QApplication::exec();
    prober.join();
    sleeper.join();
    QCoreApplication::processEvents();
    const std::string loadAfter = LoadAverage();
    form.CBRun()->setChecked(false);
    std::printf("gui_latency: %.0f s measured, %zu bytes sent on the two ports, %lld messages recorded\n", seconds,
                bytes.load(), static_cast<long long>(recorded));
    latency.Print("GUI event latency", 20, true);
    motion.Print("motion timer interval", 15, true);
    motionPass.Print("motion pass", 0, true);
    bare.Print("bare 10 ms timer, idle loop", 0, true);
    sleeps.Print("plain 10 ms sleep, same time", 0, true);
    display.Print("display pass", 5, false);
    app.Print();
    std::printf("load average before %s, after %s; %u processors\n", loadBefore.c_str(), loadAfter.c_str(),
                std::thread::hardware_concurrency());
    form.close();
  }
  stop = true;
  for (auto& t : readers) t.join();
  return 0;
}

}  // namespace
}  // namespace tidewell

int main(int argc, char** argv) {
  using namespace tidewell;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Settings in a folder of their own: nothing of the user's is read or written.
  test::SettingsSandbox sandbox(false);
  InitProcessTables();
  TimedApplication app(argc, argv);
  htmlview::InitHtmlView();
  htmlview::InitHtmlViewUi();
  htmlview::InitDocViewer();
  SetDefaultHtmlViewFactory(MakeDocViewerHtmlView);
  InitGraphicsLibrary();
  InitGraphicsUiLibrary();
  InstallSimulatorValueFrameFactory();
  InstallUnitChoiceFrames();
  InstallSmallDialogs();
  InitConsoleLibrary();
  InstallConsoleMessageInfoWindow();
  const int code = Run(app, seconds);
  FinalizeGraphicsUiLibrary();
  FinalizeGraphicsLibrary();
  htmlview::FinalizeHtmlViewUi();
  htmlview::FinalizeHtmlView();
  FreeGlobalIniReadOrder();
  return code;
}
