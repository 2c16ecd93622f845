// The value frames under the main window's load: a worker sets 100 frames 100 times a second each while the
// GUI thread's display pass drains the queue of pending view updates every 250 ms, offscreen.
//   build/release/bench/bench_value_frames [seconds, default 10]
// Reports SetValue on the worker (wall time per call) and each drain (GUI-thread CPU time and wall time).
// Targets: SetValue p99 under 5 us, each drain under 20 ms.
//
// Then what a queue that kept one entry per write (instead of one per frame until the drain) would cost the GUI
// thread at the highest rates a worker writes frames: a switch bank's 28 channels set by every bank status
// (PGN 127501) a receive thread hears, every status flipping them, from a gateway at 115200 baud, from a full
// 250 kbit/s NMEA 2000 bus, and from UDP at 20,000 and at 200,000 messages a second (the receive road delivers
// about 1.5 million a second, bench_node_receive). Each such drain shows every entry, the
// same frame again and again with the value it holds then: the work is measured by showing that many entries,
// and compared with the 250 ms between two drains.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#ifdef TW_BENCH_WITH_QT
#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <ctime>

#include "foundation/data_types.h"
#include "simulator/ui/simulator_slider_value_frame_widget.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void Report(const char* what, std::vector<double> v, const char* unit) {
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1)))]; };
  std::printf("%-28s n=%-7zu p50=%9.3f p99=%9.3f max=%9.3f %s\n", what, v.size(), at(0.5), at(0.99), v.back(), unit);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tidewell;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitDataTypes(DotFormatSettings());
  InitValueFrames();

  QWidget window;
  window.setObjectName("FormMain");
  auto* layout = new QVBoxLayout(&window);
  std::vector<TFrameSimulatorSliderValueWidget*> frames;
  for (int i = 0; i < 100; ++i) {
    auto* f = new TFrameSimulatorSliderValueWidget(&window);
    f->setObjectName(QString("DataSource%1").arg(i));
    f->SetDataType(DT_VesselSpeed);
    f->SetResolution(0.01);
    f->SliderCell().SetSliderMax(20);
    f->setFixedSize(400, 23);
    layout->addWidget(f);
    frames.push_back(f);
  }
  ComponentsLoaded(&window);
  window.show();
  SetValueUpdateTarget(&window, WM_VALUEUPDATE);  // the wake-up only; the display pass drains

  std::vector<double> drainCpu, drainWall;
  QTimer display;
  QObject::connect(&display, &QTimer::timeout, [&] {
    const double cpu0 = ThreadCpuMs();
    const auto t0 = Clock::now();
    ProcessValueUpdates();
    drainWall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    drainCpu.push_back(ThreadCpuMs() - cpu0);
  });
  display.start(250);

  std::atomic<bool> stop{false};
  std::vector<double> setUs;
  setUs.reserve(static_cast<size_t>(seconds * 10000 + 1000));
  std::thread worker([&] {
    auto next = Clock::now();
    long n = 0;
    while (!stop) {
      for (size_t i = 0; i < frames.size(); ++i) {
        const auto t0 = Clock::now();
        frames[i]->Cell().SetValue((n % 1000) * 0.01 + 0.001 * static_cast<double>(i));
        setUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      }
      ++n;
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  });
  QTimer::singleShot(static_cast<int>(seconds * 1000), [&] {
    stop = true;
    app.quit();
  });
  app.exec();
  worker.join();
  display.stop();
  SetValueUpdateTarget(static_cast<QObject*>(nullptr));

  std::printf("100 frames x 100 Hz for %.1f s, display pass every 250 ms (offscreen)\n", seconds);
  Report("SetValue on the worker", setUs, "us");
  Report("drain, GUI-thread CPU", drainCpu, "ms");
  Report("drain, wall", drainWall, "ms");

  // One entry per write: a drain shows each entry (RunPendingTask: UpdateViewValue, immediate, on this thread).
  constexpr size_t kChannels = 28;
  struct TRate {
    const char* what;
    double messagesPerSecond;
  };
  // 127501 on the gateway: a 0x93 body of 21 bytes, framed 25 bytes, 10 bits a byte; on the bus: one CAN frame
  // of about 130 bits with its stuffing.
  const TRate rates[] = {{"gateway 115200 baud", 115200.0 / 10 / 25},
                         {"NMEA 2000 bus 250 kbit/s", 250000.0 / 130},
                         {"UDP 20000 msg/s", 20000},
                         {"UDP 200000 msg/s", 200000}};
  std::printf("\nOne queue entry per write, a switch bank's %zu channels flipped by every status heard:\n", kChannels);
  for (const TRate& r : rates) {
    const auto entries = static_cast<size_t>(r.messagesPerSecond * kChannels / 4);  // between two drains
    std::vector<double> wall;
    for (int round = 0; round < 5; ++round) {
      const auto t0 = Clock::now();
      for (size_t i = 0; i < entries; ++i) {
        TFrameSimulatorValue& cell = frames[i % kChannels]->Cell();
        cell.UpdateViewValue(tvvuImmediate);
      }
      wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(wall.begin(), wall.end());
    const double drainMs = wall[wall.size() / 2];
    // An entry is a frame and a task: 16 bytes.
    std::printf("%-26s %6.0f msg/s: %8zu entries a drain (%5.1f MB), drain %7.1f ms of the 250 ms (merged: %zu)%s\n",
                r.what, r.messagesPerSecond, entries, entries * 16 / 1e6, drainMs, kChannels,
                drainMs > 250 ? "; the GUI thread falls behind and the queue grows without end" : "");
  }
  return 0;
}

#else

int main() {
  std::printf("bench_value_frames needs the Qt build (TW_WITH_QT)\n");
  return 0;
}

#endif
