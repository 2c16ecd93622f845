// The program's whole send road: the main window's engine with all 77 rows of the output table ticked and
// every NMEA 0183 sentence on (the heading set every 100 ms), both ports on pseudo-terminals at 115,200 baud,
// driven as the window's timers drive it (the send pass when its next sentence set or box request is due, the
// 10 ms motion pass writing the frames).
// The far ends are read and every frame and sentence stamped with CLOCK_MONOTONIC as it arrives.
//
// Reported: per-row spacing error (the gap between two frames of a row minus the row's period: p50, p99, max),
// rows seen, CPU per message (the whole process over NMEA 2000 frames plus sentences), the deepest send queues
// (a queue drops items only beyond 500), the HDG mean period; then the same figures of bench_node_sender (the
// sender alone with constant messages) run right after on the same machine, and the targets: p99 within
// 1.2x, CPU per message within 1.5x, no queue drops, HDG period 100.0 +- 0.1 ms.
//
//   build/release/bench/bench_program_output [seconds, default 60] [--no-node-sender]

#include "bench/gateway_bodies.h"
#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "foundation/geodesy.h"
#include "messages/data_source_registry.h"
#include "messages/message_clock.h"
#include "node/com_send_thread.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "node/option_set.h"
#include "simulator/form_main_engine.h"
#include "simulator/n2k_output_table.h"
#include "simulator/satellites.h"
#include "simulator/simulator_value_frame.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <string>
#include <thread>
#include <tuple>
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

// CPU seconds of each of the process's threads by name (from /proc).
std::map<std::string, double> ThreadCpuSeconds() {
  std::map<std::string, double> byName;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    std::ifstream stat(task.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::atof(field.c_str());
      if (i == 15) stime = std::atof(field.c_str());
    }
    byName[name] += (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return byName;
}

void NextMillisecond(timespec& next) {
  next.tv_nsec += 1000000;
  if (next.tv_nsec >= 1000000000) {
    next.tv_nsec -= 1000000000;
    ++next.tv_sec;
  }
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
}

// Sleeps until the monotonic time At (seconds), rounded up to the next whole millisecond as a millisecond timer
// would fire.
void SleepUntil(double At) {
  const double ms = std::ceil(At * 1000);
  timespec t{};
  t.tv_sec = static_cast<time_t>(ms / 1000);
  t.tv_nsec = static_cast<long>((ms - static_cast<double>(t.tv_sec) * 1000) * 1000000);
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
}

double ThreadCpuNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The CPU share of one core that waking every millisecond costs on this machine, doing nothing else: what the
// window's 1 ms timer costs before it does any work.
double BareMillisecondTimerShare(double seconds) {
  const double cpu0 = ThreadCpuNow();
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  const long ticks = static_cast<long>(seconds * 1000);
  for (long i = 0; i < ticks; ++i) NextMillisecond(next);
  return (ThreadCpuNow() - cpu0) / seconds;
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

// A row on the wire: PGN, source and the byte that tells rows of one PGN and source apart (reference of the
// two headings and the two winds, the instance of engines, batteries, tanks, temperatures and banks).
using RowKey = std::tuple<uint32_t, int, int>;

int Discriminator(uint32_t pgn, const std::vector<uint8_t>& d) {
  auto at = [&](size_t i) { return i < d.size() ? d[i] : -1; };
  switch (pgn) {
    case 127250: return at(7) & 0x03;
    case 130306: return at(5) & 0x07;
    case 127488: case 127489: case 127493: case 127508: case 127501: return at(0);
    case 127505: return at(0) & 0x0F;
    case 130312: case 130316: return at(1);
    default: return 0;
  }
}

struct Frame {
  double at;
  RowKey key;
};

// The frames of the port's stream, each with the key of the row that sent it.
class GatewayReader {
 public:
  void Feed(const uint8_t* p, size_t n, double at, std::vector<Frame>& out) {
    splitter_.Feed(p, n, [&](const std::vector<uint8_t>& body) {
      if (body.size() < 13) return;
      const uint32_t pgn = bench::GatewayBodyPGN(body);
      const size_t len = body[12];
      std::vector<uint8_t> data(body.begin() + 13, body.begin() + 13 + std::min(len, body.size() - 13));
      out.push_back({at, {pgn, body[7], Discriminator(pgn, data)}});
    });
  }

 private:
  bench::TGatewayBodySplitter splitter_;
};

struct Figures {
  double p50 = 0, p99 = 0, max = 0;
  double cpuPerMessageUs = 0;
  bool ok = false;
};

// Runs bench_node_sender (beside this program) for the same time and reads its figures.
Figures NodeSenderFigures(double seconds) {
  Figures f;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path other = self.parent_path() / "bench_node_sender";
  if (ec || !std::filesystem::exists(other, ec)) {
    std::printf("bench_node_sender not found beside this program\n");
    return f;
  }
  std::string command(1, '\'');
  command += other.string();
  command += "' ";
  command += std::to_string(seconds);
  FILE* p = popen(command.c_str(), "r");
  if (!p) return f;
  char line[512];
  double wall = 0, processCpu = 0;
  size_t frames = 0;
  while (std::fgets(line, sizeof line, p)) {
    std::printf("  node_sender: %s", line);
    double sender = 0;
    if (std::sscanf(line, "run %lf s, %zu frames", &wall, &frames) == 2) continue;
    if (std::sscanf(line, "spacing error: p50 %lf ms, p99 %lf ms, max %lf ms", &f.p50, &f.p99, &f.max) == 3) continue;
    if (std::sscanf(line, "CPU: sender thread %lf %% of one core; whole process %lf %%", &sender, &processCpu) == 2)
      continue;
  }
  pclose(p);
  if (frames > 0 && wall > 0) {
    f.cpuPerMessageUs = processCpu / 100 * wall / static_cast<double>(frames) * 1e6;
    f.ok = true;
  }
  return f;
}

int Run(double seconds, bool withNodeSender) {
  InitDataTypes(DotFormatSettings());
  InitMessageClock();
  FillEnumDescriptions();
  BuildPGNDatabase();
  InitN2kMessageDefinitions();
  InitDataSources();
  InitGeodesy();
  InitValueFrames();
  RegisterSimulatorResources();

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
  for (const char* s : {"SendHDG", "SendRMC", "SendVHW", "SendRPM", "SendMWVR", "SendMWV", "SendMWD", "SendGLL",
                        "SendGGA", "SendZDA", "SendHDT", "SendVTG", "SendBWR", "SendRSA", "SendMTW", "SendDPT",
                        "SendROT", "SendVWR", "SendVWT"})
    options.SetText(s, "1");
  options.TakePortNames();
  CreateProtocolHandlers();

  int sentences = 0;
  std::vector<double> hdg;
  std::vector<Frame> frames;
  size_t n2kBytes = 0, nmeaBytes = 0;
  std::atomic<bool> stop{false};
  std::thread n2kReader([&] {
    pthread_setname_np(pthread_self(), "reader-n2k");
    GatewayReader r;
    uint8_t buffer[4096];
    pollfd p{n2kMaster, POLLIN, 0};
    while (!stop) {
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = read(n2kMaster, buffer, sizeof buffer);
      const double at = Monotonic();
      if (n <= 0) continue;
      n2kBytes += static_cast<size_t>(n);
      r.Feed(buffer, static_cast<size_t>(n), at, frames);
    }
  });
  std::thread nmeaReader([&] {
    pthread_setname_np(pthread_self(), "reader-0183");
    std::string line;
    char buffer[4096];
    pollfd p{nmeaMaster, POLLIN, 0};
    while (!stop) {
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = read(nmeaMaster, buffer, sizeof buffer);
      const double at = Monotonic();
      if (n <= 0) continue;
      nmeaBytes += static_cast<size_t>(n);
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] != '\n') {
          line += buffer[i];
          continue;
        }
        ++sentences;
        if (line.rfind("$HCHDG", 0) == 0) hdg.push_back(at);
        line.clear();
      }
    }
  });

  double result = 0;
  {
    TSimulatorMain engine(options, {}, std::filesystem::temp_directory_path() / "tw_bench_no_control_data", true);
    engine.ApplyOptions();
    engine.BinaryBank2.DataSourceInstance.SetValue(2);
    // Under way: the motion pass moves the vessel and rewrites the frames every pass.
    engine.Engine1.DataSourceSpeed.SetValue(2000.0 / 60);
    engine.Frames["Rudder"].SetValue(0.05);
    for (TFramePGNOptions* row : engine.Rows()) row->SetPGNEnabled(true);
    // The satellite model prepares 129540 from the built-in element sets, as at the window's first show.
    StartSatellites(false, engine.LongitudeDeg(), engine.LatitudeDeg());
    // Period of each (PGN, source) from the rows; rows of one PGN and source share their period.
    std::map<std::pair<uint32_t, int>, double> periods;
    for (TFramePGNOptions* row : engine.Rows()) periods[{static_cast<uint32_t>(row->GetPGN()), row->Source()}] = row->SendDelay();

    TProtocolWiring* w = ProtocolWiring();
    const double cpu0 = CpuSeconds();
    const double start = Monotonic();
    if (!engine.ActionRunExecute(true, 0)) {
      std::fprintf(stderr, "Run did not start\n");
      return 1;
    }
    // The port threads started with Run carry the program's name; this loop plays the window's timers.
    pthread_setname_np(pthread_self(), "timers");
    int maxN2kQueue = 0, maxNmeaQueue = 0;
    double lastMotion = start, nextSend = start;
    long wakeUps = 0;
    const double timersCpu0 = ThreadCpuNow();
    for (;;) {
      // Like the window's two timers: the motion pass 10 ms after the last one, the send pass when it has work.
      SleepUntil(std::min(lastMotion + 0.01, nextSend));
      ++wakeUps;
      const double now = Monotonic();
      if (now - start >= seconds) break;
      if (now >= nextSend) {
        engine.SendPass(now - start);
        nextSend = start + std::max(engine.NextSendPassDue(), now - start + 0.001);
      }
      if (now - lastMotion >= 0.01) {
        engine.MotionPass(now - lastMotion);
        lastMotion = now;
      }
      maxN2kQueue = std::max(maxN2kQueue, static_cast<int>(w->N2kComThread->BufferedItems()));
      if (TComSendThread* t = w->NMEA0183SendThread.load())
        maxNmeaQueue = std::max(maxNmeaQueue, static_cast<int>(t->BufferedItems()));
    }
    const double wall = Monotonic() - start;
    const double cpu = CpuSeconds() - cpu0;
    const double timersCpu = ThreadCpuNow() - timersCpu0;
    const std::map<std::string, double> threads = ThreadCpuSeconds();
    engine.ActionRunExecute(false, wall);
    StopSatellites();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    n2kReader.join();
    nmeaReader.join();

    // Spacing per row after the first 2 s (claims settle, the schedule aligns).
    std::map<RowKey, std::vector<double>> byRow;
    size_t n2kFrames = 0;
    for (const Frame& f : frames) {
      const auto it = periods.find({std::get<0>(f.key), std::get<1>(f.key)});
      if (it == periods.end()) continue;  // claims, device information, heartbeats
      ++n2kFrames;
      if (f.at - start > 2) byRow[f.key].push_back(f.at);
    }
    std::vector<double> errors;
    int realignments = 0;
    for (auto& [key, times] : byRow) {
      const double period = periods[{std::get<0>(key), std::get<1>(key)}];
      for (size_t i = 1; i < times.size(); ++i) {
        const double e = std::fabs(times[i] - times[i - 1] - period);
        errors.push_back(e);
        if (e > period / 2) ++realignments;
        if (std::getenv("TW_BENCH_DETAIL") && e > 0.005)
          std::printf("row %u/%d/%d (%.2f s): gap %.4f at %.4f\n", std::get<0>(key), std::get<1>(key),
                      std::get<2>(key), period, times[i] - times[i - 1], times[i] - start);
      }
    }
    std::sort(errors.begin(), errors.end());
    auto pct = [&](double q) {
      return errors.empty() ? 0.0 : errors[std::min(errors.size() - 1, static_cast<size_t>(q * errors.size()))];
    };
    const double hdgPeriod = hdg.size() > 1 ? (hdg.back() - hdg.front()) / static_cast<double>(hdg.size() - 1) : 0;
    const size_t messages = frames.size() + static_cast<size_t>(sentences);
    const double cpuPerMessage = messages ? cpu / static_cast<double>(messages) * 1e6 : 0;
    double loads[3] = {0, 0, 0};
    getloadavg(loads, 3);
    std::printf("program output: run %.1f s, load average %.2f %.2f %.2f, %u cores\n", wall, loads[0], loads[1],
                loads[2], std::thread::hardware_concurrency());
    std::printf("NMEA 2000: %zu frames (%zu of rows), %zu row keys seen of %zu rows ticked, %.0f bytes/s = %.1f %% of "
                "115,200 baud\n",
                frames.size(), n2kFrames, byRow.size(), engine.Rows().size(), n2kBytes / wall,
                100 * n2kBytes / wall / 11520);
    std::printf("spacing error: p50 %.3f ms, p99 %.3f ms, max %.3f ms over %zu gaps; realignments %d\n",
                pct(0.5) * 1000, pct(0.99) * 1000, errors.empty() ? 0.0 : errors.back() * 1000, errors.size(),
                realignments);
    std::printf("NMEA 0183: %d sentences, %.0f bytes/s; HDG %zu, mean period %.3f ms\n", sentences, nmeaBytes / wall,
                hdg.size(), hdgPeriod * 1000);
    std::printf("CPU: whole process %.2f %% of one core, %.2f us per message (%zu messages)\n", 100 * cpu / wall,
                cpuPerMessage, messages);
    const double bare = BareMillisecondTimerShare(std::min(5.0, seconds / 4));
    std::printf("the timers' pass: %.2f %% of one core, %.0f wake-ups a second (a bare 1 ms sleep loop here costs "
                "%.2f %%)\n",
                100 * timersCpu / wall, static_cast<double>(wakeUps) / wall, 100 * bare);
    std::printf("CPU by thread (%% of one core, since the process started):");
    for (const auto& [name, seconds] : threads) std::printf(" %s %.2f", name.c_str(), 100 * seconds / wall);
    std::printf("\n");
    std::printf("deepest send queue: NMEA 2000 %d, NMEA 0183 %d items (items are dropped only beyond %d)\n",
                maxN2kQueue, maxNmeaQueue, TDataBuffer::DefaultMaxCount);

    bool pass = maxN2kQueue <= TDataBuffer::DefaultMaxCount && maxNmeaQueue <= TDataBuffer::DefaultMaxCount &&
                std::fabs(hdgPeriod * 1000 - 100) <= 0.1;
    if (withNodeSender) {
      engine.Shutdown();  // our threads stop before the other program runs
      const Figures node = NodeSenderFigures(seconds);
      if (node.ok) {
        std::printf("against node_sender: p99 %.3f / %.3f ms = %.2fx (target <= 1.2x); CPU per message %.2f / %.2f us "
                    "= %.2fx (target <= 1.5x)\n",
                    pct(0.99) * 1000, node.p99, node.p99 > 0 ? pct(0.99) * 1000 / node.p99 : 0, cpuPerMessage,
                    node.cpuPerMessageUs, node.cpuPerMessageUs > 0 ? cpuPerMessage / node.cpuPerMessageUs : 0);
        pass = pass && node.p99 > 0 && pct(0.99) * 1000 <= 1.2 * node.p99 && cpuPerMessage <= 1.5 * node.cpuPerMessageUs;
      } else {
        pass = false;
      }
    }
    std::printf("targets (no drops, HDG 100.0 +- 0.1 ms%s): %s\n", withNodeSender ? ", p99 and CPU against node_sender" : "",
                pass ? "met" : "NOT met");
    result = pass ? 0 : 2;
  }
  FreeProtocolHandlers();
  close(n2kMaster);
  close(nmeaMaster);
  return static_cast<int>(result);
}

}  // namespace
}  // namespace tidewell

int main(int argc, char** argv) {
  double seconds = 60;
  bool node = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-node-sender") == 0) node = false;
    else seconds = std::atof(argv[i]);
  }
  if (!(seconds > 0)) seconds = 60;
  return tidewell::Run(seconds, node);
}
