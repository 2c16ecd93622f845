// The message console over large stores (offscreen, 1600 x 900, the information window docked with the
// program's own viewer as main sets it up): the frame time (the work of the input, then the painting of what
// it left to paint, as the event loop does next) of a wheel step (the wheel turned steadily down)
// and of a Page down (the refresh of the rows on screen and their paint; WithPage adds the selected message's
// page, which the console writes right after the rows are painted) over
// stores of 100,000 and 1,000,000 mixed NMEA 2000 and NMEA 0183 messages, as p50 and p99 in microseconds (the
// work is bounded by the rows on screen, so both sizes should be alike); and a producer thread adding 50,000
// messages a second for 10 s with "Auto scroll" on: the latency of GUI events meanwhile and the time of
// NewMessage on the producer, p50 and p99. BM_RefreshOnly and BM_PaintOnly split a wheel step into the store
// work and the painting of an unchanged screen.
//
//   build/release/bench/bench_console_view

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

#include "console/doc_viewer_html_view.h"
#include "console/message_console.h"
#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/nmea0183_definitions.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "htmlview/control/ui/doc_viewer.h"
#include "htmlview/htmlview_library.h"
#include "htmlview/ui/qt_font_provider.h"
#include "messages/message_clock.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"
#include "messages/raw_messages.h"

namespace tidewell {

struct TStoreConsole;
std::map<int64_t, TStoreConsole>& Fixtures();

namespace {

using Clock = std::chrono::steady_clock;

// Five of six messages are NMEA 2000 of a few kinds and senders, the sixth an NMEA 0183 sentence.
IRawMessagePtr Mixed(int64_t n) {
  struct TKind {
    int32_t PGN, Priority, Bytes;
  };
  static const TKind kinds[] = {{127250, 2, 8}, {129025, 2, 8}, {130306, 2, 6}, {128267, 3, 8}, {127488, 2, 8}};
  static const char* const sentences[] = {"GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W",
                                          "IIMWV,045.0,R,12.5,N,A", "SDDBT,0036.2,f,0011.0,M,0006.0,F"};
  if (n % 6 == 5) {
    return ParseN0183MsgLine("NMEA0183 in", UtcNow(), std::string("$") + sentences[(n / 6) % 3] + "*00");
  }
  const TKind& k = kinds[n % 6];
  auto m = std::make_shared<TN2kMessage>("N2k in", 40);
  m->StartMsg(static_cast<int32_t>(n % 7) + 1, 255, k.Priority, k.PGN);
  for (int32_t i = 0; i < k.Bytes; ++i) m->AddByte(static_cast<uint8_t>((n >> (i % 4)) + i * 17));
  m->EndMsg();
  return m;
}

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_console_view";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto* a = new QApplication(argc, argv);
    // The viewer control shows the information pages, as in the program.
    htmlview::InitHtmlView();
    htmlview::InitHtmlViewUi();
    htmlview::InitDocViewer();
    SetDefaultHtmlViewFactory(MakeDocViewerHtmlView);
    return a;
  }();
  return *app;
}

}  // namespace

struct TStoreConsole {
  std::unique_ptr<TRawMessages> Store;
  std::unique_ptr<TFormMessageConsole> Console;
};

std::map<int64_t, TStoreConsole>& Fixtures() {
  static std::map<int64_t, TStoreConsole> fixtures;
  return fixtures;
}

namespace {

TStoreConsole& Fixture(int64_t size) {
  TStoreConsole& f = Fixtures()[size];
  if (!f.Store) {
    App();
    f.Store = std::make_unique<TRawMessages>(static_cast<int32_t>(size));
    for (int64_t i = 0; i < size; ++i) f.Store->AddMessage(Mixed(i));
    f.Console = std::make_unique<TFormMessageConsole>(f.Store.get(), nullptr, false, "Bench", "Bench console");
    f.Console->ActionAutoScroll()->setChecked(false);
    f.Console->resize(1600, 900);
    f.Console->show();
    QApplication::processEvents();
    f.Console->UpdateCounts(true);
  }
  return f;
}

// Paints what is waiting to be painted, as the event loop does next.
void PaintPending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }

void Report(benchmark::State& state, std::vector<double>& us, const char* prefix = "") {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters[std::string(prefix) + "p50_us"] = us[us.size() / 2];
  state.counters[std::string(prefix) + "p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_WheelStep(benchmark::State& state) {
  TStoreConsole& f = Fixture(state.range(0));
  TFormMessageConsole& c = *f.Console;
  // Turning the wheel steadily down from the middle of the store, back to the middle now and then.
  c.ExtScroll(-static_cast<int>(state.range(0)));
  c.ExtScroll(static_cast<int>(state.range(0) / 2));
  const int64_t middle = c.Scroll().Position();
  std::vector<double> us;
  for (auto _ : state) {
    if (c.Scroll().Position() > middle + 40'000) {
      state.PauseTiming();
      c.ExtScroll(-40'000);
      PaintPending();
      state.ResumeTiming();
    }
    const auto t0 = Clock::now();
    c.ExtScroll(8);
    PaintPending();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  Report(state, us);
}
void BM_RefreshOnly(benchmark::State& state) {
  TStoreConsole& f = Fixture(state.range(0));
  TFormMessageConsole& c = *f.Console;
  int dir = 8;
  for (auto _ : state) {
    c.ExtScroll(dir);
    dir = -dir;
  }
}
BENCHMARK(BM_RefreshOnly)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void BM_PaintOnly(benchmark::State& state) {
  TStoreConsole& f = Fixture(state.range(0));
  TFormMessageConsole& c = *f.Console;
  for (auto _ : state) c.Grid()->repaint();
}
BENCHMARK(BM_PaintOnly)->Arg(100'000)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_WheelStep)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// A Page down: the selection and the rows on screen move by a page, and the rows are painted (the selected
// message's page follows right after them: WithPage adds it, loaded and painted).
void PageDown(benchmark::State& state, bool withPage) {
  TStoreConsole& f = Fixture(state.range(0));
  TFormMessageConsole& c = *f.Console;
  c.HandleKey(Qt::Key_Home, {});
  c.HandleKey(Qt::Key_Home, {});
  QApplication::processEvents();
  std::vector<double> us;
  for (auto _ : state) {
    if (c.Selection().SelIndex >= f.Store->Total() - c.VisibleLines() - 1) {
      state.PauseTiming();
      c.HandleKey(Qt::Key_Home, {});
      QApplication::processEvents();
      state.ResumeTiming();
    }
    const auto t0 = Clock::now();
    c.HandleKey(Qt::Key_PageDown, {});
    PaintPending();
    if (withPage) {
      QApplication::sendPostedEvents(&c);
      PaintPending();
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (!withPage) {
      state.PauseTiming();
      QApplication::sendPostedEvents(&c);
      PaintPending();
      state.ResumeTiming();
    }
  }
  Report(state, us);
}
void BM_PageDown(benchmark::State& state) { PageDown(state, false); }
void BM_PageDownWithPage(benchmark::State& state) { PageDown(state, true); }
BENCHMARK(BM_PageDown)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageDownWithPage)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// A timestamped event: the GUI thread notes how late it sees it.
struct TProbeEvent : QEvent {
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 900);
  explicit TProbeEvent(Clock::time_point t) : QEvent(kType), Posted(t) {}
  Clock::time_point Posted;
};
class TProbe : public QObject {
 public:
  std::vector<double> LatencyUs;
  bool event(QEvent* e) override {
    if (e->type() != TProbeEvent::kType) return QObject::event(e);
    LatencyUs.push_back(
        std::chrono::duration<double, std::micro>(Clock::now() - static_cast<TProbeEvent*>(e)->Posted).count());
    return true;
  }
};

void BM_ProducerAutoScroll(benchmark::State& state) {
  App();
  const int seconds = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TRawMessages store(100'000);
    TFormMessageConsole console(&store, nullptr, false, "Producer", "Producer console");
    console.resize(1600, 900);
    console.show();
    console.ActionAutoScroll()->setChecked(true);
    TProbe probe;
    std::atomic<bool> stop{false};
    std::vector<double> newMessageUs;
    newMessageUs.reserve(static_cast<size_t>(seconds) * 50'000);
    std::thread producer([&] {
      auto next = Clock::now();
      int64_t n = 0;
      while (!stop) {
        for (int i = 0; i < 50; ++i, ++n) {  // 50 every millisecond
          IRawMessagePtr m = Mixed(n);
          const int64_t index = store.AddMessage(m);
          const auto t0 = Clock::now();
          console.NewMessage(m, index);
          newMessageUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
      }
    });
    std::thread prober([&] {
      while (!stop) {
        QCoreApplication::postEvent(&probe, new TProbeEvent(Clock::now()));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    stop = true;
    producer.join();
    prober.join();
    QCoreApplication::processEvents();
    state.counters["messages"] = static_cast<double>(newMessageUs.size());
    state.counters["ticks"] = console.TickCount();
    Report(state, probe.LatencyUs, "gui_");
    Report(state, newMessageUs, "newmessage_");
  }
}
BENCHMARK(BM_ProducerAutoScroll)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tidewell

int main(int argc, char** argv) {
  using namespace tidewell;
  // The windows keep their settings: in a folder of the run's own, never the user's.
  const auto settings = std::filesystem::temp_directory_path() / ("tidewell_bench_console_view_" + std::to_string(getpid()));
  std::filesystem::create_directories(settings);
  setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
  InitMessageClock();
  InitDataTypes();
  BuildNMEA0183Definitions();
  InitNMEA0183Messages();
  InitN2kMessages();
  FillEnumDescriptions();
  BuildPGNDatabase();
  InitN2kMessageDefinitions();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The windows go before the application object does.
  Fixtures().clear();
  std::filesystem::remove_all(settings);
  return 0;
}
