// The NMEA 2000 sender thread under the program's full load: the 77 rows of the output table with their periods,
// priorities and sources (constant messages, 8 data bytes) and six simulated devices with heartbeats and
// device information, sending through the NMEA 2000 port thread into a pseudo-terminal. Every frame is stamped
// with CLOCK_MONOTONIC as it is read at the master end.
//
// Reported: per-row spacing error (the gap between two frames of a row minus the row's period: p50, p99, max
// of the absolute values), realignments (a gap more than half a period off), the CPU share of the sender thread
// and of the whole process, bytes per second against what 115,200 baud carries, and when the six start-up claims
// arrived.
//
//   build/release/bench/bench_node_sender [seconds, default 60]

#include "bench/gateway_bodies.h"
#include "messages/message_clock.h"
#include "messages/n2k_message.h"
#include "node/io_wiring.h"
#include "node/n2k_message_sender.h"
#include "node/n2k_pgn_options_list.h"
#include "node/n2k_simulator_devices.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tidewell {
namespace {

double Monotonic() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// CPU seconds of the process's threads of that name (from /proc).
double ThreadCpuSeconds(const std::string& name) {
  double total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string n;
    std::getline(comm, n);
    if (n != name) continue;
    std::ifstream stat(task.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::atof(field.c_str());
      if (i == 15) stime = std::atof(field.c_str());
    }
    total += (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return total;
}

struct Row {
  uint32_t pgn;
  double period;
  int priority;
  int source;  // 1 .. 6 -> 100 .. 105
};

// The output table: PGN, period, priority and source of each of its 77 rows.
std::vector<Row> OutputTable() {
  std::vector<Row> t = {
      {126992, 1, 3, 1},    {127250, 0.1, 2, 1}, {127250, 0.1, 2, 1}, {127258, 1, 2, 1},   {129025, 0.1, 2, 1},
      {129026, 0.25, 2, 1}, {129027, 0.1, 2, 1}, {129029, 1, 3, 1},   {129033, 2, 3, 1},   {129284, 1, 3, 1},
      {129291, 0.1, 2, 1},  {129539, 1, 6, 1},   {129540, 1, 6, 1},   {127251, 0.1, 2, 1}, {127252, 0.1, 3, 1},
      {127257, 1, 3, 1},    {128259, 1, 2, 2},   {128267, 1, 3, 2},   {130306, 0.1, 2, 3}, {130306, 0.1, 2, 3},
      {130310, 0.5, 5, 4},  {130311, 0.5, 5, 3}, {130311, 0.5, 5, 4}, {130312, 2, 5, 4},   {130312, 2, 5, 4},
      {130313, 2, 5, 4},    {130314, 2, 5, 4},   {130316, 2, 5, 4},   {130316, 2, 5, 4},   {130316, 2, 5, 4},
      {127488, 0.1, 2, 5},  {127489, 0.5, 2, 5}, {127493, 0.1, 2, 5}, {127488, 0.1, 2, 5}, {127489, 0.5, 2, 5},
      {127493, 0.1, 2, 5},  {127488, 0.1, 2, 5}, {127489, 0.5, 2, 5}, {127488, 0.1, 2, 5}, {127489, 0.5, 2, 5},
      {130312, 2, 5, 5},    {130316, 2, 5, 5},   {127245, 0.1, 2, 5}, {127506, 1.5, 6, 6}, {127507, 1, 6, 6},
  };
  for (int i = 0; i < 8; ++i) t.push_back({127508, 1.5, 6, 6});
  for (int i = 0; i < 8; ++i) t.push_back({127505, 2.5, 6, 6});
  for (uint32_t p : {127744u, 127745u, 127746u, 127747u, 127748u, 127749u, 127503u}) t.push_back({p, 1.5, 6, 4});
  t.push_back({127501, 1, 3, 4});
  t.push_back({127501, 1, 3, 4});
  t.push_back({130576, 0.2, 2, 4});
  t.push_back({128776, 5, 4, 4});
  t.push_back({128777, 5, 4, 4});
  t.push_back({128778, 5, 4, 4});
  t.push_back({128006, 5, 2, 5});
  t.push_back({128007, 10, 7, 5});
  t.push_back({128008, 5, 2, 5});
  return t;
}

struct Frame {
  double at;
  uint32_t pgn;
  int source;
  int first;  // first data byte: the row's number
};

// The frames of the gateway stream: PGN, source and the first data byte (the row's number).
class Reader {
 public:
  void Feed(const uint8_t* p, size_t n, double at, std::vector<Frame>& out) {
    splitter_.Feed(p, n, [&](const std::vector<uint8_t>& body) {
      if (body.size() >= 14) out.push_back({at, bench::GatewayBodyPGN(body), body[7], body[13]});
    });
  }

 private:
  bench::TGatewayBodySplitter splitter_;
};

int Run(double seconds) {
  InitMessageClock();
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::fprintf(stderr, "no pseudo-terminal\n");
    return 1;
  }
  termios raw{};
  tcgetattr(master, &raw);
  cfmakeraw(&raw);
  tcsetattr(master, TCSANOW, &raw);

  CreateProtocolHandlers();
  TComSendThread& port = *ProtocolWiring()->N2kComThread;
  std::string error;
  port.SetPortSettings(ptsname(master), 115200, error);
  if (!port.Initialize(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  N2kMsgCommandByte = ActisenseN2kMsgReceived;

  TN2kSimulatorDevices devices;
  InstallN2kSimulatorDevices(&devices);
  for (int i = 0; i < 6; ++i) {
    auto d = std::make_shared<TN2kSimulatorDevice>();
    d->SetSource(static_cast<uint8_t>(100 + i));
    d->SetUniqueNumber(static_cast<uint32_t>(2097150 - i));
    d->SetUseAddressClaiming(true);
    d->SetRespondToRequests(true);
    d->SetSendDeviceInfo(true);
    d->SetSendHeartbeat(true);
    devices.AddDevice(d);
  }
  TN2kPGNOptionsList rows;
  SetN2kPGNOptionsList(&rows);
  const std::vector<Row> table = OutputTable();
  for (size_t i = 0; i < table.size(); ++i) {
    const Row& r = table[i];
    const uint8_t number = static_cast<uint8_t>(i);
    TFramePGNOptions* row = rows.AddN2kPGNOptions(
        "Row " + std::to_string(i), 99 + r.source, r.priority, r.pgn, r.period,
        [number](TFramePGNOptions&, uint8_t src, IRawMessagePtr& msg, PGN64 pgn, uint8_t pri, uint8_t dst) {
          auto m = std::make_shared<TN2kMessage>();
          m->StartMsg(src, dst, pri, static_cast<int32_t>(pgn));
          m->AddByte(number);
          for (int k = 0; k < 7; ++k) m->AddByte(0xFF);
          m->EndMsg();
          msg = m;
        });
    row->SetPGNEnabled(true);
  }

  std::atomic<bool> stop{false};
  std::vector<Frame> frames;
  size_t bytes = 0;
  std::thread reader([&] {
    Reader r;
    uint8_t buffer[4096];
    pollfd p{master, POLLIN, 0};
    while (!stop) {
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = read(master, buffer, sizeof buffer);
      const double at = Monotonic();
      if (n <= 0) continue;
      bytes += static_cast<size_t>(n);
      r.Feed(buffer, static_cast<size_t>(n), at, frames);
    }
  });

  const double cpu0 = CpuSeconds();
  const double start = Monotonic();
  // What Run does.
  RunActive = true;
  devices.StartAddressClaim(true);
  TNMEA2000MessageSender sender;
  sender.SetSendPaused(false);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double senderCpu = ThreadCpuSeconds("N2kSender");
  sender.SetSendPaused(true);
  const double wall = Monotonic() - start;
  const double cpu = CpuSeconds() - cpu0;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  stop = true;
  reader.join();
  RunActive = false;

  // Claims at the start.
  double lastClaim = 0;
  int claims = 0;
  for (const Frame& f : frames)
    if (f.pgn == 60928 && claims < 6) {
      ++claims;
      lastClaim = f.at - start;
    }
  // Spacing per row, after the first 2 s (start-up: claims settle, the schedule aligns).
  std::map<int, std::vector<double>> byRow;
  for (const Frame& f : frames)
    if (f.pgn != 60928 && f.pgn != 126996 && f.pgn != 126993 && f.at - start > 2 && f.first >= 0 &&
        f.first < static_cast<int>(table.size()))
      byRow[f.first].push_back(f.at);
  std::vector<double> errors;
  int realignments = 0;
  for (auto& [row, times] : byRow) {
    const double period = table[static_cast<size_t>(row)].period;
    for (size_t i = 1; i < times.size(); ++i) {
      const double e = std::fabs(times[i] - times[i - 1] - period);
      errors.push_back(e);
      if (e > period / 2) ++realignments;
      if (std::getenv("TW_BENCH_DETAIL") && e > 0.005)
        std::printf("row %d (%u, %.2f s): gap %.4f at %.4f\n", row, table[static_cast<size_t>(row)].pgn, period,
                    times[i] - times[i - 1], times[i] - start);
    }
  }
  std::sort(errors.begin(), errors.end());
  auto pct = [&](double q) {
    return errors.empty() ? 0.0 : errors[std::min(errors.size() - 1, static_cast<size_t>(q * errors.size()))];
  };
  std::printf("run %.1f s, %zu frames, %zu rows seen of %zu\n", wall, frames.size(), byRow.size(), table.size());
  std::printf("six claims: %d, the last %.1f ms after Run\n", claims, lastClaim * 1000);
  std::printf("spacing error: p50 %.3f ms, p99 %.3f ms, max %.3f ms over %zu gaps; realignments %d\n", pct(0.5) * 1000,
              pct(0.99) * 1000, errors.empty() ? 0.0 : errors.back() * 1000, errors.size(), realignments);
  std::printf("CPU: sender thread %.2f %% of one core; whole process %.2f %% (with the port thread and this reader)\n",
              100 * senderCpu / wall, 100 * cpu / wall);
  std::printf("%.0f bytes/s = %.1f %% of 115,200 baud (11,520 bytes/s)\n", bytes / wall, 100 * bytes / wall / 11520);
  FreeProtocolHandlers();
  InstallN2kSimulatorDevices(nullptr);
  SetN2kPGNOptionsList(nullptr);
  close(master);
  return 0;
}

}  // namespace
}  // namespace tidewell

int main(int argc, char** argv) {
  return tidewell::Run(argc > 1 ? std::atof(argv[1]) : 60.0);
}
