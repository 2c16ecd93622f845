// The device list window offscreen under a full bus: a gateway at the far end of a pseudo-terminal plays 250
// devices sending about 1,800 frames a second (what a 250 kbit/s bus carries) through the port, the receive
// handler and the dispatcher into the bus list, which tells the window of every message.
//   build/release/bench/bench_device_list_window [seconds, default 30]
// Reports the GUI thread's share of a core, the most refreshes in any one second, and the time from a new
// device's claim on the wire to its count on screen (a claim every 0.5 s).
// Targets: GUI thread under 10% of a core, at most four refreshes a second, under 300 ms to the screen.

#include <cstdio>

#ifdef TW_BENCH_WITH_QT
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "foundation/number_text.h"
#include "foundation/settings.h"
#include "messages/message_clock.h"
#include "node/io_wiring.h"
#include "node/n2k_devices.h"
#include "node/receive_dispatch.h"
#include "node/receive_dispatcher.h"
#include "node/ui/form_device_list.h"
#include "platform/program_file.h"
#include "testsupport/node_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

std::string Claim(uint64_t name) {
  std::string b(8, '\0');
  for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(name >> (8 * i));
  return b;
}

constexpr uint64_t BaseName = 0x8012345600000000ULL;

}  // namespace

int main(int argc, char** argv) {
  using namespace tidewell;
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 30.0;
  const auto dir = std::filesystem::temp_directory_path() / ("tw_bench_devlist_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "prog");
  setenv("XDG_CONFIG_HOME", (dir / "user").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (dir / "machine").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  SetProgramFile(dir / "prog" / "Tidewell");
  CreateGlobalIniReadOrder();
  InitMessageClock();
  InitDataTypes(DotFormatSettings());
  BuildPGNDatabase();
  InitN2kMessageDefinitions();
  FillEnumDescriptions();
  QApplication app(argc, argv);

  CreateProtocolHandlers();
  N2kMsgCommandByte = ActisenseN2kMsgReceived;
  test::PtyPair pty;
  std::string error;
  TProtocolWiring* w = ProtocolWiring();
  if (!pty.Ok() || !w->N2kComThread->SetPortSettings(pty.SlavePath(), 460800, error) ||
      !w->N2kComThread->Initialize(error)) {
    std::fprintf(stderr, "port: %s %s\n", pty.Error().c_str(), error.c_str());
    return 1;
  }
  TN2kDevices devices;
  devices.SetRequestSource(255);
  InstallN2kDevices(&devices);
  InitReceiveDispatcher();
  devices.SetRunning(true);

  TFormDeviceList form(devices, [] { return 251; }, nullptr);
  form.resize(1027, 400);
  form.show();
  devices.SetOnItemUpdate([&form](const TN2kBusDevicePtr& d, uint32_t i) { form.UpdateDevice(d, i); });
  std::vector<double> refreshTimes;
  auto onRefresh = form.View().OnRefreshPage;
  const auto start = Clock::now();
  auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  form.View().OnRefreshPage = [&] {
    refreshTimes.push_back(since());
    if (onRefresh) onRefresh();
  };

  // The peer: 250 devices claim, then send in turn at the bus rate; a new device claims every 0.5 s.
  std::mutex probeLock;
  std::deque<double> probeSent;  // send times of the probe claims, in order
  std::atomic<bool> stop{false};
  std::atomic<long> frames{0};
  std::thread peer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1700));  // the list's start gate
    test::GatewayPeer g(pty);
    for (int i = 0; i < 250; ++i)
      g.SendFrame(test::GatewayBody93(6, 60928, 255, static_cast<uint8_t>(i), 0, Claim(BaseName + i)));
    const auto t0 = Clock::now();
    long sent = 0;
    int probes = 0;
    double nextProbe = 0.5;
    while (!stop.load()) {
      const double t = std::chrono::duration<double>(Clock::now() - t0).count();
      if (t >= nextProbe) {
        nextProbe += 0.5;
        {
          std::lock_guard g2(probeLock);
          probeSent.push_back(since());
        }
        // A new NAME at an address in turn: a new device at the end of the list.
        g.SendFrame(test::GatewayBody93(6, 60928, 255, static_cast<uint8_t>(probes % 250), 0,
                                        Claim(BaseName + 1000 + probes)));
        ++probes;
      }
      const long due = static_cast<long>(t * 1800);
      for (; sent < due; ++sent)
        g.SendFrame(test::GatewayBody93(2, 127250, 255, static_cast<uint8_t>(sent % 250), 0, std::string(8, '\xFF')));
      frames = sent;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // Drain what the port sends (nothing: requests are off) so the pty never fills.
      g.ReadBytes(1 << 16, std::chrono::milliseconds(0));
    }
  });

  // Latency: a probe counts as on screen when the count label shows its device.
  std::vector<double> latencies;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const long shown = form.LabelTotalItems()->text().toLong();
    std::lock_guard g(probeLock);
    while (!probeSent.empty() && shown >= 250 + static_cast<long>(latencies.size()) + 1) {
      latencies.push_back(since() - probeSent.front());
      probeSent.pop_front();
    }
  });
  watch.start();

  const double cpu0 = ThreadCpuSeconds();
  const auto t0 = Clock::now();
  while (std::chrono::duration<double>(Clock::now() - t0).count() < seconds + 2) {
    app.processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double cpu = ThreadCpuSeconds() - cpu0;
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  stop = true;
  peer.join();
  devices.SetOnItemUpdate({});
  FreeProtocolHandlers();
  SetReceivedN2kMessageDispatcher(nullptr);
  InstallN2kDevices(nullptr);

  int maxPerSecond = 0;
  for (size_t i = 0; i < refreshTimes.size(); ++i) {
    size_t j = i;
    while (j < refreshTimes.size() && refreshTimes[j] < refreshTimes[i] + 1.0) ++j;
    maxPerSecond = std::max(maxPerSecond, static_cast<int>(j - i));
  }
  double maxLatency = 0, sumLatency = 0;
  for (double l : latencies) {
    maxLatency = std::max(maxLatency, l);
    sumLatency += l;
  }
  std::printf("frames sent: %ld in %.1f s (%.0f/s), devices %s\n", frames.load(), seconds, frames.load() / seconds,
              form.LabelTotalItems()->text().toStdString().c_str());
  std::printf("GUI thread: %.2f s CPU in %.1f s wall = %.1f%% of a core (target < 10%%)\n", cpu, wall,
              100 * cpu / wall);
  std::printf("refreshes: %zu, at most %d in any second (target <= 4)\n", refreshTimes.size(), maxPerSecond);
  std::printf("claim to screen: %zu probes, mean %.0f ms, max %.0f ms (target < 300 ms)\n", latencies.size(),
              latencies.empty() ? 0.0 : 1000 * sumLatency / latencies.size(), 1000 * maxLatency);
  std::filesystem::remove_all(dir);
  return 0;
}

#else
int main() {
  std::puts("bench_device_list_window needs the Qt build");
  return 0;
}
#endif
