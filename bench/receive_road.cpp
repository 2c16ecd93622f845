// The receive road at full speed, side by side with independent decoders on the same input.
//
// The program writes a recording of generated port traffic (fixed seed: gateway 0x93 frames of common PGNs,
// joined fast packets, raw fast-packet frames, doubled DLEs; and separately NMEA 0183 sentences of the usual
// navigation talkers) into a temporary folder and then measures whole runs over it:
//   - NMEA 2000 to parsed text: bytes through a handler set into the receive handler, every message written
//     out as its parsed lines; against canboatjs's file reader and analyzer (JSON out; through an
//     intermediate file, since its file reader exits before a piped reader has drained);
//   - NMEA 2000 to values: the same, every field decoded to its value, no text;
//   - NMEA 2000 unframed only: the callback does nothing with the message;
//   - NMEA 0183 to field texts: sentences split, decoded and written as their parsed lines; against gpsdecode
//     (gpsd-clients) on the same file;
//   - the cost per message at 50,000 and at 800,000 messages, and the peak memory taken while 800,000 frames
//     are fed at once into a handler whose callback makes the text (written to /dev/null here).
// Each road reports messages per second and allocations per message. A missing peer is reported and skipped.
// Every road of ours and every peer runs --rounds times (3 by default) and the cheapest round counts, on both
// sides alike: on a shared or virtual machine a single run can lose a large part of its time to the kernel
// (writing a 100 MB text file into fresh page cache) or to neighbours, which says nothing about the decoders.
// The targets are stated for one core: the process pins itself, and so the peers it starts, to the processor it
// starts on. (Spread over two cores, the feeding thread and the handler's thread hand every message's memory from
// one processor's cache to the other's, which costs more than the decoding; --all-cores shows that case.)
//
//   build/release/bench/bench_receive_road [--messages N] [--no-peers] [--no-scale] [--road text|values|unframe|0183]
//                                          [--keep] [--all-cores] [--rounds N]
// (--road runs that one road of ours alone, for a profiler; --keep leaves the recordings and outputs in the
// temporary folder.)
// TW_BENCH_QUEUE=<n> in the environment sets the handlers' queue bound (4,096 by default for a handler fed from
// files, as these are).

#include "bench/support/allocation_counter.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/nmea0183_definitions.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "messages/message_clock.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_handler.h"
#include "messages/nmea0183_msg.h"
#include "node/nmea2000_handler.h"
#include "node/protocol_handlers.h"
#include "testsupport/node_peers.h"
#include "testsupport/receive_mix.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kSeed = 4711;

void Setup() {
  InitMessageClock();
  InitDataTypes();
  BuildPGNDatabase();
  InitN2kMessageDefinitions();
  BuildNMEA0183Definitions();
  InitN2kMessages();
  InitNMEA0183Messages();
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor time of the whole process (all its threads), seconds: steadier than the wall clock on a busy
// machine.
double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The kernel's part of the process's processor time (system calls: the text written to its file, thread
// wake-ups), seconds.
double SystemCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) * 1e-6;
}

// Pins the calling thread (and so every thread and child process started after it) to the processor it runs
// on; returns that processor, -1 when it could not.
int PinToOneCore() {
  const int cpu = sched_getcpu();
  if (cpu < 0) return -1;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
}

// Kilobytes of a line of /proc/self/status ("VmRSS").
int64_t StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::atoll(line.c_str() + n + 1);
  return -1;
}

// The largest resident size seen while it runs, sampled every millisecond.
class PeakSampler {
 public:
  PeakSampler() : base_(StatusKb("VmRSS")), peak_(base_) {
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        const int64_t rss = StatusKb("VmRSS");
        if (rss > peak_.load()) peak_ = rss;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~PeakSampler() { Stop(); }
  // Kilobytes above the size at the start.
  int64_t Stop() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return peak_.load() - base_;
  }

 private:
  int64_t base_;
  std::atomic<int64_t> peak_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Parsed lines written to a file, as a log writer does: the views append message after message into one
// buffer of lines, which goes to the file whenever it passes 1 MiB.
class TextOut {
 public:
  explicit TextOut(const fs::path& p) : f_(std::fopen(p.c_str(), "wb")) { lines_.Text.reserve(2 << 20); }
  ~TextOut() {
    Flush();
    if (f_) std::fclose(f_);
  }
  TParsedLines& Lines() { return lines_; }
  // After each message.
  void MessageDone() {
    if (lines_.Text.size() > (1 << 20)) Flush();
  }
  void Flush() {
    if (f_ && !lines_.Text.empty()) std::fwrite(lines_.Text.data(), 1, lines_.Text.size(), f_);
    lines_.Clear();
  }

 private:
  std::FILE* f_;
  TParsedLines lines_;
};

struct RoadResult {
  double Seconds = 0;
  double Cpu = 0;     // processor seconds of all threads
  double SysCpu = 0;  // the kernel's part of Cpu
  int64_t Messages = 0;
  double AllocsPerMessage = 0;
  int64_t PeakKb = -1;  // memory taken above the start of the run
  double Rate() const { return Seconds > 0 ? static_cast<double>(Messages) / Seconds : 0; }
};

// Feeds the recording in 64 KiB reads (a file loader's reads) into a handler set holding an NMEA 2000 handler
// fed from a file ("EBL": blocks when full) and waits until every message has been delivered.
RoadResult RunN2k(const std::string& bytes, const std::function<void(const TN2kMessage&)>& OnMessage,
                  bool measureMemory = false) {
  RoadResult r;
  std::atomic<int64_t> delivered{0};
  TNMEA2000Handler n2k("EBL", true);
  n2k.SetReceivedMessageHandlingEnabled(false);
  if (const char* q = std::getenv("TW_BENCH_QUEUE")) n2k.SetMaxQueuedMessages(static_cast<size_t>(std::atoll(q)));
  n2k.SetOnReceiveMsg([&](const IRawMessagePtr& m) {
    if (OnMessage) OnMessage(static_cast<const TN2kMessage&>(*m));
    delivered.fetch_add(1, std::memory_order_relaxed);
  });
  TProtocolHandlers set(true);
  set.AddHandler(MakeProtocolHandler(n2k));
  std::optional<PeakSampler> memory;
  if (measureMemory) memory.emplace();
  const uint64_t allocsBefore = bench::AllocationCount();
  const double cpuStart = CpuSeconds(), sysStart = SystemCpuSeconds();
  const auto start = Clock::now();
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t at = 0; at < bytes.size(); at += 65536) {
    const size_t n = std::min<size_t>(65536, bytes.size() - at);
    int32_t count = 0;
    set.HandleData(std::span<const uint8_t>(p + at, n), static_cast<uint32_t>(n), count);
  }
  // The feeding thread waits for the last messages without taking a processor from the handler's thread.
  while (n2k.QueuedMessages() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  r.Seconds = Seconds(start);
  r.Cpu = CpuSeconds() - cpuStart;
  r.SysCpu = SystemCpuSeconds() - sysStart;
  r.Messages = delivered.load();
  r.AllocsPerMessage =
      static_cast<double>(bench::AllocationCount() - allocsBefore) / static_cast<double>(r.Messages ? r.Messages : 1);
  if (memory) r.PeakKb = memory->Stop();
  const TN2kFrameErrors e = n2k.FrameErrors();
  if (e.Total() != 0)
    std::printf("  !! frames rejected or dropped: %llu\n", static_cast<unsigned long long>(e.Total()));
  return r;
}

RoadResult RunSentences(const std::string& bytes, const fs::path& out) {
  RoadResult r;
  TextOut text(out);
  TNMEA0183Handler sentences("EBL");
  sentences.SetOnReceiveMsg([&](const IRawMessagePtr& m) {
    m->AppendParsedLines(text.Lines());
    text.MessageDone();
    ++r.Messages;
  });
  TProtocolHandlers set(true);
  set.AddHandler(MakeProtocolHandler(sentences));
  const uint64_t allocsBefore = bench::AllocationCount();
  const double cpuStart = CpuSeconds(), sysStart = SystemCpuSeconds();
  const auto start = Clock::now();
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t at = 0; at < bytes.size(); at += 65536) {
    const size_t n = std::min<size_t>(65536, bytes.size() - at);
    int32_t count = 0;
    set.HandleData(std::span<const uint8_t>(p + at, n), static_cast<uint32_t>(n), count);
  }
  text.Flush();
  r.Seconds = Seconds(start);
  r.Cpu = CpuSeconds() - cpuStart;
  r.SysCpu = SystemCpuSeconds() - sysStart;
  r.AllocsPerMessage =
      static_cast<double>(bench::AllocationCount() - allocsBefore) / static_cast<double>(r.Messages ? r.Messages : 1);
  return r;
}

double ChildrenCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// A shell command timed as a whole process (wall clock; processor time of it and its children into Cpu);
// negative when it failed.
double TimeCommand(const std::string& command, double& Cpu) {
  const double cpuStart = ChildrenCpuSeconds();
  const auto start = Clock::now();
  const int rc = std::system(command.c_str());
  const double s = Seconds(start);
  Cpu += ChildrenCpuSeconds() - cpuStart;
  return rc == 0 ? s : -1;
}

int64_t CountLines(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  int64_t n = 0;
  std::string line;
  while (std::getline(in, line)) ++n;
  return n;
}

void Print(const char* name, const RoadResult& r) {
  std::printf("  %-34s %9lld msgs %8.3f s (cpu %.3f s, sys %.3f) %10.0f msgs/s %6.2f allocs/msg", name,
              static_cast<long long>(r.Messages), r.Seconds, r.Cpu, r.SysCpu, r.Rate(), r.AllocsPerMessage);
  if (r.PeakKb >= 0) std::printf("  peak +%.1f MB", static_cast<double>(r.PeakKb) / 1024.0);
  std::printf("\n");
}

// How many times faster we are: our rate over theirs, or their processor time over ours (same input).
void PrintRatio(const char* what, double numerator, double denominator, double target) {
  if (denominator <= 0) return;
  std::printf("  %-34s %8.1fx  (target %.0fx)\n", what, numerator / denominator, target);
}

}  // namespace
}  // namespace tidewell

int main(int argc, char** argv) {
  using namespace tidewell;
  int64_t messages = 200000;
  bool peers = true, scale = true, keep = false, oneCore = true;
  int rounds = 3;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--messages") && i + 1 < argc)
      messages = std::atoll(argv[++i]);
    else if (!std::strcmp(argv[i], "--no-peers"))
      peers = false;
    else if (!std::strcmp(argv[i], "--no-scale"))
      scale = false;
    else if (!std::strcmp(argv[i], "--keep"))
      keep = true;
    else if (!std::strcmp(argv[i], "--all-cores"))
      oneCore = false;
    else if (!std::strcmp(argv[i], "--road") && i + 1 < argc)
      only = argv[++i];
    else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
  }
  // Before any thread starts: they inherit the mask.
  if (oneCore) {
    const int cpu = PinToOneCore();
    if (cpu >= 0)
      std::printf("on one core (processor %d), peers too\n", cpu);
    else
      std::printf("could not pin to one core: the threads may spread\n");
  } else {
    std::printf("on all cores the scheduler gives\n");
  }
  Setup();
  const fs::path dir = fs::temp_directory_path() / ("tw_receive_road_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path n2kFile = dir / "n2k.bin", sentenceFile = dir / "sentences.nmea";
  const test::ReceiveMix n2kMix = test::MakeReceiveMix(kSeed, messages, test::ReceiveMixKind::N2kOnly);
  const test::ReceiveMix sentenceMix = test::MakeReceiveMix(kSeed, messages, test::ReceiveMixKind::SentencesOnly);
  std::ofstream(n2kFile, std::ios::binary) << n2kMix.Bytes;
  std::ofstream(sentenceFile, std::ios::binary) << sentenceMix.Bytes;
  std::printf("receive road: %lld gateway frames (%.1f MB), %lld sentences (%.1f MB), seed %u\n",
              static_cast<long long>(n2kMix.N2kFrames), static_cast<double>(n2kMix.Bytes.size()) / 1e6,
              static_cast<long long>(sentenceMix.Sentences), static_cast<double>(sentenceMix.Bytes.size()) / 1e6,
              kSeed);

  // ---- ours
  const auto runs = [&](const char* road) { return only.empty() || only == road; };
  if (!only.empty()) peers = scale = false, rounds = 1;
  std::printf("ours (feeding thread + the handler's thread; the cheapest of %d rounds):\n", rounds);
  RoadResult text, values, unframe, sentences;
  // The round with the least processor time (its wall time with it).
  const auto cheapest = [&](const std::function<RoadResult()>& run) {
    RoadResult best;
    for (int r = 0; r < rounds; ++r) {
      const RoadResult got = run();
      if (r == 0 || got.Cpu < best.Cpu) best = got;
    }
    return best;
  };
  if (runs("text")) {
    text = cheapest([&] {
      TextOut out(dir / "ours_n2k.txt");
      return RunN2k(n2kMix.Bytes, [&](const TN2kMessage& m) {
        m.AppendParsedLines(out.Lines());
        out.MessageDone();
      });
    });
    Print("NMEA 2000 -> parsed text", text);
  }
  double sum = 0;
  if (runs("values")) {
    values = cheapest([&] {
      return RunN2k(n2kMix.Bytes, [&](const TN2kMessage& m) {
        const uint32_t n = m.GetFieldCount();
        for (uint32_t f = 1; f <= n; ++f) sum += m.GetFieldValue(f);
      });
    });
    Print("NMEA 2000 -> values", values);
  }
  if (runs("unframe")) {
    unframe = cheapest([&] { return RunN2k(n2kMix.Bytes, {}); });
    Print("NMEA 2000 unframed only", unframe);
  }
  if (runs("0183")) {
    sentences = cheapest([&] { return RunSentences(sentenceMix.Bytes, dir / "ours_0183.txt"); });
    Print("NMEA 0183 -> field texts", sentences);
  }

  // ---- peers
  double canboatRate = 0, gpsdecodeRate = 0, canboatCpu = 0, gpsdecodeCpu = 0;
  if (peers) {
    std::printf("peers (whole processes; the cheapest of %d rounds):\n", rounds);
    const auto modules = test::FindPeerModules();
    if (!modules || !test::HaveNode()) {
      std::printf("  canboatjs: skipped, not installed (scripts/install-test-peers.sh installs it into build/peers)\n");
    } else {
      const fs::path bin = *modules / "@canboat/canboatjs/dist/bin";
      const std::string node = test::NodeCommand();
      const fs::path mid = dir / "canboat_frames.txt", json = dir / "canboat.json";
      double read = -1, analyze = -1;
      for (int r = 0; r < rounds; ++r) {
        double cpu = 0;
        const double roundRead =
            TimeCommand(node + " " + test::ShellQuoted(bin / "actisense-file.js") + " " + test::ShellQuoted(n2kFile) +
                            " > " + test::ShellQuoted(mid) + " 2>/dev/null",
                        cpu);
        const double roundAnalyze = TimeCommand(node + " " + test::ShellQuoted(bin / "analyzerjs.js") + " < " +
                                                    test::ShellQuoted(mid) + " > " + test::ShellQuoted(json) +
                                                    " 2>/dev/null",
                                                cpu);
        if (roundRead < 0 || roundAnalyze < 0) {
          read = analyze = -1;
          break;
        }
        if (r == 0 || cpu < canboatCpu) read = roundRead, analyze = roundAnalyze, canboatCpu = cpu;
      }
      if (read < 0 || analyze < 0) {
        std::printf("  canboatjs: skipped, it failed to run\n");
      } else {
        const int64_t decoded = CountLines(json);
        canboatRate = static_cast<double>(n2kMix.N2kFrames) / (read + analyze);
        std::printf("  %-34s %9lld msgs %8.3f s (cpu %.3f s) %10.0f frames/s (reader %.2f s + analyzer %.2f s)\n",
                    "canboatjs file reader + analyzer", static_cast<long long>(decoded), read + analyze, canboatCpu,
                    canboatRate, read, analyze);
      }
    }
    if (std::system("command -v gpsdecode > /dev/null 2>&1") != 0) {
      std::printf("  gpsdecode: skipped, not installed (Debian package gpsd-clients)\n");
    } else {
      double s = -1;
      for (int r = 0; r < rounds; ++r) {
        double cpu = 0;
        const double round = TimeCommand("gpsdecode < " + test::ShellQuoted(sentenceFile) + " > " +
                                             test::ShellQuoted(dir / "gpsdecode.txt") + " 2>/dev/null",
                                         cpu);
        if (round < 0) {
          s = -1;
          break;
        }
        if (r == 0 || cpu < gpsdecodeCpu) s = round, gpsdecodeCpu = cpu;
      }
      if (s < 0) {
        std::printf("  gpsdecode: skipped, it failed to run\n");
      } else {
        gpsdecodeRate = static_cast<double>(sentenceMix.Sentences) / s;
        std::printf("  %-34s %9lld msgs %8.3f s (cpu %.3f s) %10.0f sentences/s\n", "gpsdecode",
                    static_cast<long long>(sentenceMix.Sentences), s, gpsdecodeCpu, gpsdecodeRate);
      }
    }
    std::printf("ratios (ours / peer):\n");
    PrintRatio("NMEA 2000 parsed text / canboatjs", static_cast<double>(n2kMix.N2kFrames) / text.Seconds,
               canboatRate, 20);
    PrintRatio("NMEA 2000 values / canboatjs", static_cast<double>(n2kMix.N2kFrames) / values.Seconds, canboatRate,
               50);
    PrintRatio("NMEA 0183 field texts / gpsdecode", sentences.Rate(), gpsdecodeRate, 5);
    // On a machine busy with other work the wall clock says more about the neighbours than about the
    // decoders; processor time per message is the steadier comparison.
    std::printf("ratios by processor time (ours / peer):\n");
    if (canboatCpu > 0) {
      PrintRatio("NMEA 2000 parsed text / canboatjs", canboatCpu, text.Cpu, 20);
      PrintRatio("NMEA 2000 values / canboatjs", canboatCpu, values.Cpu, 50);
    }
    if (gpsdecodeCpu > 0) PrintRatio("NMEA 0183 field texts / gpsdecode", gpsdecodeCpu, sentences.Cpu, 5);
  }

  // ---- scale and memory
  if (scale) {
    std::printf("scale (parsed text road, file-fed handler, 800,000 frames fed at once):\n");
    const test::ReceiveMix smallMix = test::MakeReceiveMix(kSeed + 1, 50000, test::ReceiveMixKind::N2kOnly);
    const test::ReceiveMix largeMix = test::MakeReceiveMix(kSeed + 1, 800000, test::ReceiveMixKind::N2kOnly);
    // The text is made in full but not kept: hundreds of megabytes written to a file would measure the
    // disk's write-back, not whether the road's cost grows with the number of messages.
    TextOut out("/dev/null");
    const auto run = [&](const test::ReceiveMix& mix, bool memory) {
      return RunN2k(
          mix.Bytes,
          [&](const TN2kMessage& m) {
            m.AppendParsedLines(out.Lines());
            out.MessageDone();
          },
          memory);
    };
    // A first run warms the pools and buffers up; then the two sizes take turns, and each keeps its
    // cheapest run: on a shared machine a run can only be made slower by its neighbours, never faster.
    run(smallMix, false);
    RoadResult small, large;
    double smallCpu = 0, largeCpu = 0, smallWall = 0, largeWall = 0;
    for (int round = 0; round < 4; ++round) {
      for (const bool isLarge : {false, true}) {
        if (isLarge && round == 3) continue;
        const RoadResult r = run(isLarge ? largeMix : smallMix, isLarge && round == 0);
        const double cpu = r.Cpu / static_cast<double>(r.Messages), wall = r.Seconds / static_cast<double>(r.Messages);
        RoadResult& keep = isLarge ? large : small;
        double& bestCpu = isLarge ? largeCpu : smallCpu;
        double& bestWall = isLarge ? largeWall : smallWall;
        if (round == 0 || cpu < bestCpu) bestCpu = cpu;
        if (round == 0 || wall < bestWall) bestWall = wall;
        if (round == 0) keep = r;
      }
    }
    Print("50,000 frames (first run)", small);
    Print("800,000 frames (first run)", large);
    std::printf("  cost per message (cheapest of 4 and 3 runs): %.0f ns at 50,000, %.0f ns at 800,000 (%+.1f %%)\n",
                smallWall * 1e9, largeWall * 1e9, (largeWall / smallWall - 1) * 100);
    std::printf("  processor time per message (cheapest): %.0f ns at 50,000, %.0f ns at 800,000 (%+.1f %%)\n",
                smallCpu * 1e9, largeCpu * 1e9, (largeCpu / smallCpu - 1) * 100);
  }
  std::error_code ec;
  if (keep)
    std::printf("files kept in %s\n", dir.c_str());
  else
    fs::remove_all(dir, ec);
  std::printf("(checksum %g)\n", sum);
  return 0;
}
