// The message console over large stores (offscreen): the frame time of a wheel step and of a Page down (the
// refresh of the rows on screen and their paint) over stores of 100,000 and 1,000,000 mixed messages, as p50
// and p99 in microseconds (the work is bounded by the rows on screen, so both sizes should be alike); and a
// producer thread adding 50,000 messages a second for 10 s with "Auto scroll" on: the latency of GUI events
// meanwhile and the time of NewMessage on the producer, p50 and p99. BM_RefreshOnly and BM_PaintOnly split a
// wheel step into the store work and the painting of an unchanged screen.
//
//   build/release/bench/bench_console_view

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "console/message_console.h"
#include "messages/raw_messages.h"

namespace tidewell {

struct TStoreConsole;
std::map<int64_t, TStoreConsole>& Fixtures();

namespace {

using Clock = std::chrono::steady_clock;

// Messages of a few kinds and senders with texts of the lengths a bus shows.
class TBenchMessage final : public TRawMessage {
 public:
  TBenchMessage(int kind, int sender, int64_t n)
      : TRawMessage("N2k in", UtcNow(), std::vector<uint8_t>(8, static_cast<uint8_t>(n)), 8),
        FKind(kind),
        FSender(sender),
        FN(n) {}
  std::string GetTitle() const override { return "PGN"; }
  std::string GetMsgType() const override { return "Bench"; }
  std::string GetMsgID() const override { return std::to_string(FKind) + "/" + std::to_string(FSender); }
  std::string GetSender() const override { return std::to_string(FSender); }
  std::string GetDestination() const override { return "255"; }
  std::string GetPriority() const override { return "2"; }
  std::string GetMessage() const override { return std::to_string(FKind); }
  std::string GetDescription() const override { return FKind % 2 ? "Vessel Heading" : "Position, Rapid Update"; }
  std::string GetData() const override { return "01 02 03 04 05 06 07 " + std::to_string(FN % 256); }
  std::string GetRawString() const override { return GetData(); }

 private:
  int FKind, FSender;
  int64_t FN;
};

IRawMessagePtr Mixed(int64_t n) {
  static const int kinds[] = {127250, 129025, 130306, 128267, 127488, 129029};
  return std::make_shared<TBenchMessage>(kinds[n % 6], static_cast<int>(n % 7) + 1, n);
}

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_console_view";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace

struct TStoreConsole {
  std::unique_ptr<TRawMessages> Store;
  std::unique_ptr<TFormMessageConsole> Console;
};

namespace {

}  // namespace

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

void Report(benchmark::State& state, std::vector<double>& us, const char* prefix = "") {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters[std::string(prefix) + "p50_us"] = us[us.size() / 2];
  state.counters[std::string(prefix) + "p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_WheelStep(benchmark::State& state) {
  TStoreConsole& f = Fixture(state.range(0));
  TFormMessageConsole& c = *f.Console;
  c.ExtScroll(static_cast<int>(state.range(0) / 2));  // the middle of the store
  std::vector<double> us;
  int dir = 8;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    c.ExtScroll(dir);
    c.Grid()->repaint();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    dir = -dir;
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

void BM_PageDown(benchmark::State& state) {
  TStoreConsole& f = Fixture(state.range(0));
  TFormMessageConsole& c = *f.Console;
  c.HandleKey(Qt::Key_Home, {});
  c.HandleKey(Qt::Key_Home, {});
  std::vector<double> us;
  for (auto _ : state) {
    if (c.Selection().SelIndex >= f.Store->Total() - c.VisibleLines() - 1) {
      state.PauseTiming();
      c.HandleKey(Qt::Key_Home, {});
      state.ResumeTiming();
    }
    const auto t0 = Clock::now();
    c.HandleKey(Qt::Key_PageDown, {});
    c.Grid()->repaint();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  Report(state, us);
}
BENCHMARK(BM_PageDown)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The windows go before the application object does.
  tidewell::Fixtures().clear();
  return 0;
}
