// The alert windows under load, offscreen: 200 distinct alerts sent at 100 a second from a receive thread through
// the receive dispatcher, each message a new state of its alert, with every alert's window open.
//   build/release/bench/bench_alert_dispatch [seconds, default 60]
// Reports the receive thread's time per dispatch (p50, p99, max) and how long each window takes to show the
// state last sent for its alert (p50, p99, max; measured by a 5 ms GUI-thread probe, so up to 5 ms high).
// Targets: dispatch p99 under 1 ms (no GUI work on the receive thread); every window current within 250 ms.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef TW_BENCH_WITH_QT
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <mutex>
#include <thread>

#include "definitions/alert_enum_tables.h"
#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "messages/message_clock.h"
#include "node/receive_dispatcher.h"
#include "node/ui/form_alert.h"

namespace {

using namespace tidewell;
using Clock = std::chrono::steady_clock;

constexpr int kAlerts = 200;

class BenchNode : public IAlertHandlerNode {
 public:
  uint8_t HandlerSource() const override { return 50; }
  bool IsDeviceEnabled(uint8_t) const override { return true; }
  uint64_t DeviceName(uint8_t) const override { return 0x1234; }
  bool DeviceMaySend(uint8_t) const override { return true; }
  void Send(const TN2kMessagePtr&) override { sent.fetch_add(1, std::memory_order_relaxed); }
  std::atomic<long> sent{0};
};

// Alert number `id` in state `state` (0..3, shown as the state field).
TN2kMessagePtr Alert(int id, uint8_t state) {
  auto m = std::make_shared<TN2kMessage>("bench", 300);
  m->StartMsg(35, 255, 2, 126983);
  m->AddByte(0x12);
  m->AddByte(5);
  m->AddByte(6);
  m->Add2ByteUInt(static_cast<uint16_t>(id));
  m->Add8ByteUInt(0x0102030405060708ull);
  m->AddByte(3);
  m->AddByte(4);
  m->AddByte(7);
  m->AddByte(0x18);
  m->Add8ByteUInt(~0ull);
  m->AddByte(0x21);
  m->AddByte(9);
  m->AddByte(state);
  m->EndMsg();
  return m;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 60.0;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  InitMessageClock();
  InitDataTypes();
  BuildPGNDatabase();
  InitN2kMessageDefinitions();
  FillEnumDescriptions();
  InitAlertDescriptions();

  BenchNode node;
  const auto start = Clock::now();
  TAlertWindowsUi ui(node, nullptr, [start] { return std::chrono::duration<double>(Clock::now() - start).count(); });
  ui.Install();

  // What the sender last sent per alert, and when.
  std::mutex lock;
  std::vector<int> lastState(kAlerts, -1);
  std::vector<Clock::time_point> sentAt(kAlerts);
  std::vector<bool> seen(kAlerts, true);
  std::vector<double> dispatchUs, latencyMs, firstMs;
  std::vector<bool> opened(kAlerts, false);
  std::atomic<bool> stop{false};

  std::thread sender([&] {
    auto next = Clock::now();
    long n = 0;
    while (!stop.load()) {
      const int id = static_cast<int>(n % kAlerts);
      // States 2 and 3 keep the windows for 40 s between messages of an alert (one every 2 s here).
      const auto state = static_cast<uint8_t>(2 + (n / kAlerts) % 2);
      const TN2kMessagePtr m = Alert(id, state);
      {
        std::lock_guard g(lock);
        lastState[static_cast<size_t>(id)] = state;
        sentAt[static_cast<size_t>(id)] = Clock::now();
        seen[static_cast<size_t>(id)] = false;
      }
      const auto t0 = Clock::now();
      HandleReceivedN2kMessage(m, false);
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      {
        std::lock_guard g(lock);
        dispatchUs.push_back(us);
      }
      ++n;
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  });

  // The probe: a window is current when its state row shows the state last sent for its alert.
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    for (TFormAlert* w : ui.Windows()) {
      const TN2kMessagePtr a = w->State().Alert();
      if (!a) continue;
      const int id = static_cast<int>(a->GetFieldAsMaskedUint(5, 0));
      if (id < 0 || id >= kAlerts) continue;
      std::lock_guard g(lock);
      const auto i = static_cast<size_t>(id);
      if (seen[i] || lastState[i] < 0) continue;
      if (w->LabelState->text().startsWith(QStringLiteral("(%1)").arg(lastState[i]))) {
        seen[i] = true;
        const double ms = std::chrono::duration<double, std::milli>(now - sentAt[i]).count();
        // The first message of an alert also makes its window; later ones only update it.
        (opened[i] ? latencyMs : firstMs).push_back(ms);
        opened[i] = true;
      }
    }
  });
  probe.start(5);
  QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [&] {
    stop = true;
    app.quit();
  });
  app.exec();
  sender.join();

  std::lock_guard g(lock);
  std::printf("alerts %d, messages %zu over %.0f s, windows %zu, text requests %ld\n", kAlerts, dispatchUs.size(),
              seconds, ui.Windows().size(), node.sent.load());
  std::printf("receive-thread dispatch: p50 %.1f us, p99 %.1f us, max %.1f us (target p99 < 1000 us)\n",
              Percentile(dispatchUs, 0.5), Percentile(dispatchUs, 0.99),
              dispatchUs.empty() ? 0 : *std::max_element(dispatchUs.begin(), dispatchUs.end()));
  std::printf("window shows the latest state after: p50 %.1f ms, p99 %.1f ms, max %.1f ms over %zu updates "
              "of open windows (target < 250 ms)\n",
              Percentile(latencyMs, 0.5), Percentile(latencyMs, 0.99),
              latencyMs.empty() ? 0 : *std::max_element(latencyMs.begin(), latencyMs.end()), latencyMs.size());
  std::printf("window made and shown for a new alert after: p50 %.1f ms, p99 %.1f ms, max %.1f ms over %zu alerts\n",
              Percentile(firstMs, 0.5), Percentile(firstMs, 0.99),
              firstMs.empty() ? 0 : *std::max_element(firstMs.begin(), firstMs.end()), firstMs.size());
  return 0;
}

#else
int main() {
  std::puts("bench_alert_dispatch needs the Qt build");
  return 0;
}
#endif
