// The receive dispatcher, the bus device list, playback and the gateway log loader.
//
// Reported:
//   BM_IsoRequestAnswer  a far end writes 1,000 ISO requests a second for 10 s into a pseudo-terminal; the
//                        gateway port's receive road, the dispatcher and a stand-in for the simulated devices
//                        (it answers each request with one acknowledgement through the send road) answer them:
//                        answered, and the request-to-answer delay at the far end (median, p99, µs).
//   BM_DispatchAndList   the dispatcher and the device list taking in one second of a full 250 kbit/s bus
//                        (1,800 messages from 30 devices): the share of one core it costs.
//   BM_Playback          playback of a log of 1,000 messages a second (60 s by default, the argument): the
//                        error of each send against its recorded offset from the first (p99 and the last, µs).
//   BM_LoadEBL           loading a 50 MB ".ebl" file: MB/s, peak resident memory, and the ratio to canboatjs's
//                        rate on the same file when the npm peers are installed (build/peers).
//
//   build/release/bench/bench_node_dispatch

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "foundation/number_text.h"
#include "messages/message_clock.h"
#include "messages/n2k_message.h"
#include "messages/n2k_node_services.h"
#include "node/ebl_log.h"
#include "node/io_wiring.h"
#include "node/n2k_devices.h"
#include "node/n2k_simulator_network.h"
#include "node/playback.h"
#include "node/receive_dispatch.h"
#include "node/receive_dispatcher.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tidewell {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The static local runs the lambda on the first call and never again, so each benchmark can call
// this at its start, even when the library enters a benchmark function several times.
void InitTables() {
  static const bool done = [] {
    InitMessageClock();
    InitDataTypes(DotFormatSettings());
    FillEnumDescriptions();
    BuildPGNDatabase();
    InitN2kMessageDefinitions();
    return true;
  }();
  (void)done;
}

// Takes the value at index size * p, cut down to a whole number: five values with p = 0.5 give
// index 2, the middle one. The index is capped at the last element, and an empty list gives 0. The
// vector is passed by value, so sorting leaves the caller's order alone; BM_Playback relies on
// that when it reads errors.back() afterwards.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * p))];
}

// A received 0x93 body framed for the wire.
std::string Frame(uint8_t priority, uint32_t pgn, uint8_t destination, uint8_t source, uint32_t ms,
                  const std::vector<uint8_t>& data) {
  // The second byte counts what follows it: 11 fixed bytes (priority 1, PGN 3, destination 1,
  // source 1, time 4, data length 1) plus the data, so 8 data bytes give 19. It is one byte wide,
  // which limits the data to 244 bytes. The PGN goes low byte first: 127250 is 0x1F112 and is
  // stored as 12 F1 01.
  std::vector<uint8_t> body = {0x93,
                               static_cast<uint8_t>(11 + data.size()),
                               priority,
                               static_cast<uint8_t>(pgn),
                               static_cast<uint8_t>(pgn >> 8),
                               static_cast<uint8_t>(pgn >> 16),
                               destination,
                               source};
  for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(ms >> (8 * i)));
  body.push_back(static_cast<uint8_t>(data.size()));
  body.insert(body.end(), data.begin(), data.end());
  TSourceTimeOffset offset;
  TN2kMessage m("bench", offset, 0, body, static_cast<int32_t>(body.size()));
  const auto bytes = m.GetAsActisense();
  return {bytes.begin(), bytes.end()};
}

// Answers every ISO request with a negative acknowledgement from 100, through the send road.
class AnsweringNetwork : public IN2kSimulatorNetwork {
 public:
  // Builds an 8-byte reply from address 100 to whoever asked: the control byte, four filler bytes
  // and the PGN copied from the request. For the benchmark's request, data 14 F0 01, that PGN is
  // 0x1F014, or 126996. Sending exactly one reply per request is what lets the far end pair
  // answers with requests by position.
  void HandleIsoRequest(const TN2kMessage& Msg) override {
    auto ack = std::make_shared<TN2kMessage>();
    ack->StartMsg(100, Msg.Source(), 6, 59392);
    ack->AddByte(1);
    ack->AddByte(0xFF);
    ack->AddByte(0xFF);
    ack->AddByte(0xFF);
    ack->AddByte(0xFF);
    ack->Add3ByteUInt(Msg.Get3ByteUInt(0));
    ack->EndMsg();
    SendN2kMessage(ack);
  }
  void HandleIsoAddressClaim(const TN2kMessage&) override {}
  void HandleCommandedAddress(const TN2kMessage&) override {}
  void HandleGroupFunction(const TN2kMessage&) override {}
  bool IsDeviceReady(uint8_t) const override { return true; }
};

// Counts whole frames (DLE STX ... DLE ETX) in a byte stream fed piece by piece.
struct FrameCounter {
  int64_t frames = 0;
  bool escape = false;
  // The escape flag outlives the call, because a read may end between a DLE and the byte after it.
  // A DLE pair clears the flag, so 10 10 03 is data and counts nothing, while 10 03 ends a frame
  // and counts one. DLE STX only clears the flag.
  void Feed(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (escape) {
        escape = false;
        if (p[i] == 0x03) ++frames;
      } else if (p[i] == 0x10) {
        escape = true;
      }
    }
  }
};

// This thread writes requests into the master side on a fixed schedule while a second thread reads
// the answers from the same side. The k-th finished frame is taken as the answer to the k-th
// request, so the delays mean something only while each request brings back one frame, in order,
// and nothing else is sent on the port.
void BM_IsoRequestAnswer(benchmark::State& state) {
  InitTables();
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  // The slave side can be opened only after grantpt and unlockpt have succeeded, so both come
  // before the port is given its name.
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  CreateProtocolHandlers();
  TProtocolWiring* w = ProtocolWiring();
  N2kMsgCommandByte = ActisenseN2kMsgReceived;
  std::string error;
  // The port opens the slave side by name, and the benchmark keeps the master as the far end. A
  // pseudo-terminal does not pace bytes by baud rate, so the speed given here adds no line delay.
  w->N2kComThread->SetPortSettings(ptsname(master), 230400, error);
  if (!w->N2kComThread->Initialize(error)) {
    state.SkipWithError(error.c_str());
    close(master);
    return;
  }
  AnsweringNetwork network;
  SetN2kSimulatorNetwork(&network);
  TN2kDevices devices;
  devices.SetRequestSource(255);
  InstallN2kDevices(&devices);
  InitReceiveDispatcher();

  const int perSecond = 1000, seconds = static_cast<int>(state.range(0));
  const int total = perSecond * seconds;
  const std::string request = Frame(6, 59904, 100, 35, 0, {0x14, 0xF0, 0x01});
  // Both lists get their full size up front: the writer fills one and the reader the other, with
  // no reallocation and no lock. They are compared only after the join.
  std::vector<Clock::time_point> sent(static_cast<size_t>(total)), answered(static_cast<size_t>(total));
  std::atomic<int> written{0};
  int64_t answers = 0;
  for (auto _ : state) {
    std::thread reader([&] {
      FrameCounter counter;
      uint8_t buf[4096];
      // Five seconds beyond the planned sending time, so that missing answers end the run instead
      // of hanging it. The 50 ms poll timeout below lets the loop check this deadline even when
      // nothing arrives.
      const auto deadline = Clock::now() + std::chrono::seconds(seconds + 5);
      while (counter.frames < total && Clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) continue;
        const auto now = Clock::now();
        const int64_t before = counter.frames;
        counter.Feed(buf, static_cast<size_t>(n));
        // All frames completed by one read share its time. The check against total keeps surplus
        // frames from writing past the end of the list.
        for (int64_t k = before; k < counter.frames && k < total; ++k) answered[static_cast<size_t>(k)] = now;
      }
      answers = counter.frames;
    });
    const auto start = Clock::now();
    for (int k = 0; k < total; ++k) {
      // Each send time is worked out from the start, not from the previous send, so a late wake-up
      // does not push back the rest: request 2,500 is due at 2.5 s. The LL constant makes the
      // product 64-bit, since k * 1,000,000 passes the 32-bit range from k = 2,148.
      std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * k / perSecond));
      // Stamped before the write, so the cost of the write is part of the measured delay.
      sent[static_cast<size_t>(k)] = Clock::now();
      if (write(master, request.data(), request.size()) != static_cast<ssize_t>(request.size())) break;
      written = k + 1;
    }
    reader.join();
  }
  std::vector<double> micros;
  // Only positions with both times are compared; the count of answers may exceed total.
  for (int64_t k = 0; k < std::min<int64_t>(answers, total); ++k)
    micros.push_back(
        std::chrono::duration<double, std::micro>(answered[static_cast<size_t>(k)] - sent[static_cast<size_t>(k)])
            .count());
  state.counters["requests"] = written.load();
  state.counters["answered"] = static_cast<double>(answers);
  state.counters["median_us"] = Percentile(micros, 0.5);
  state.counters["p99_us"] = Percentile(micros, 0.99);
  // The dispatcher, network and device list were registered by pointer, and the last two are
  // locals here, so they must be unregistered before this function returns.
  SetReceivedN2kMessageDispatcher(nullptr);
  SetN2kSimulatorNetwork(nullptr);
  InstallN2kDevices(nullptr);
  FreeProtocolHandlers();
  close(master);
}
// One iteration is the whole run of Arg seconds. Real time is used because the work happens on
// other threads and this one mostly sleeps.
BENCHMARK(BM_IsoRequestAnswer)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DispatchAndList(benchmark::State& state) {
  InitTables();
  TN2kDevices devices;
  InstallN2kDevices(&devices);
  devices.SetRunning(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  // 30 devices that claimed, then one second of their traffic: 8-byte messages of several PGNs.
  std::vector<IRawMessagePtr> claims, second;
  for (int s = 0; s < 30; ++s) {
    auto m = std::make_shared<TN2kMessage>("N2k in");
    m->StartMsg(s + 10, 255, 6, 60928);
    // The low bits differ for each s, so the 30 claims carry 30 distinct names and do not look
    // like one device at several addresses.
    m->Add8ByteUInt(0x8000000000000000ULL + static_cast<uint64_t>(s));
    m->EndMsg();
    claims.push_back(m);
  }
  const uint32_t pgns[] = {127250, 127251, 128259, 129025, 130306, 127488, 127489, 127508};
  for (int i = 0; i < 1800; ++i) {
    auto m = std::make_shared<TN2kMessage>("N2k in");
    // Each of the 30 addresses sends 60 of the 1,800 messages. Address 10 has i = 0, 30, 60, 90
    // and so on, which picks 127250, 127489, 130306 and 128259 in turn, so a device sends four of
    // the eight PGNs.
    m->StartMsg(10 + i % 30, 255, 2, static_cast<int32_t>(pgns[i % 8]));
    for (int b = 0; b < 8; ++b) m->AddByte(static_cast<uint8_t>(i + b));
    m->EndMsg();
    second.push_back(m);
  }
  for (const auto& c : claims) DispatchReceivedN2kMessage(c, false);
  InitReceiveDispatcher();
  for (const auto& c : claims) DispatchReceivedN2kMessage(c, false);
  double cpu = 0;
  int64_t seconds = 0;
  for (auto _ : state) {
    timespec a{}, b{};
    // The thread's own CPU clock leaves out time spent waiting, and also any work done on other
    // threads.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    for (const auto& m : second) DispatchReceivedN2kMessage(m, false);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    // The nanosecond difference may be negative, and the sum is still right: from 1.9 s to 2.1 s
    // is 1 - 0.8 = 0.2 s.
    cpu += static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9;
    ++seconds;
  }
  // Each pass handles one second of bus traffic, so CPU seconds per pass are the share of a core:
  // 0.005 s is 0.5 %.
  state.counters["core_percent"] = cpu / static_cast<double>(seconds) * 100;
  state.counters["devices"] = static_cast<double>(devices.GetDeviceCount(0, 1000));
  SetReceivedN2kMessageDispatcher(nullptr);
  InstallN2kDevices(nullptr);
}
BENCHMARK(BM_DispatchAndList)->Unit(benchmark::kMicrosecond);

// Records the steady-clock time of each message sent.
class TimingSender : public IN2kMessageSender {
 public:
  void SendN2kMessage(const IRawMessagePtr&) override { times.push_back(Clock::now()); }
  std::vector<Clock::time_point> times;
};

void BM_Playback(benchmark::State& state) {
  InitTables();
  const int64_t count = 1000 * state.range(0);
  TRawMessages store(static_cast<int32_t>(count + 10));
  for (int64_t i = 0; i < count; ++i) {
    auto m = std::make_shared<TN2kMessage>("N2k in");
    m->StartMsg(35, 255, 2, 127250);
    for (int b = 0; b < 8; ++b) m->AddByte(0xFF);
    m->EndMsg();
    // Time stamps are in days, and a day has 86,400,000 ms, so messages lie 1 ms apart. Near 45413
    // a double resolves about 0.6 µs, which bounds how finely the recorded offsets can be kept.
    m->SetTimeStamp(45413.5 + static_cast<double>(i) / 86400e3);
    store.AddMessage(m);
  }
  TimingSender sender;
  // Reserved so that no send is delayed by the list growing while it is being timed.
  sender.times.reserve(static_cast<size_t>(count));
  SetN2kMessageSender(&sender);
  RunActive = true;
  for (auto _ : state) {
    TPlayback playback;
    playback.SetMessages(&store);
    playback.Play();
    // Waits until playback has stopped and its next message is -1; either one alone keeps the loop
    // going. The 20 ms step lengthens the run but not the errors, which come from the times taken
    // at each send.
    while (playback.Playing() || playback.NextMessage() != -1)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    playback.Stop();
    playback.SetMessages(nullptr);
  }
  RunActive = false;
  SetN2kMessageSender(nullptr);
  std::vector<double> errors;
  // Message i is due i * 1000 µs after the first, so message 2,500 is compared with 2,500,000 µs.
  // Early and late sends count alike, and the first error is zero by definition. The index stands
  // for the recorded position, so this needs every message sent once and in order, in a single
  // iteration.
  for (size_t i = 0; i < sender.times.size(); ++i)
    errors.push_back(std::abs(std::chrono::duration<double, std::micro>(sender.times[i] - sender.times[0]).count() -
                              static_cast<double>(i) * 1000.0));
  state.counters["sent"] = static_cast<double>(sender.times.size());
  state.counters["p99_error_us"] = Percentile(errors, 0.99);
  state.counters["last_error_us"] = errors.empty() ? 0 : errors.back();
}
BENCHMARK(BM_Playback)->Arg(60)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

std::string MakeEblFile(size_t Size) {
  std::string log;
  log.reserve(Size + 1000);
  // The loop counter is also the time stamp, so each pass moves the log on by 1 ms. Every 15
  // passes give 15 + 5 + 3 = 23 frames. The size is checked between passes, so the result can
  // overshoot by up to three frames, which the extra 1,000 reserved bytes cover.
  for (uint32_t i = 0; log.size() < Size; ++i) {
    const uint8_t s = static_cast<uint8_t>(i % 40);
    log += Frame(2, 127250, 255, s, i, {static_cast<uint8_t>(i % 250), 0x39, 0x30, 0xFF, 0x7F, 0x0C, 0xFE, 0xFC});
    if (i % 3 == 0) log += Frame(2, 129025, 255, s, i, {0x10, 0x20, 0x30, 0x24, 0x10, 0x10, 0x33, 0xF1});
    if (i % 5 == 0)
      log += Frame(2, 130306, 255, s, i, {static_cast<uint8_t>(i % 250), 0x10, 0x02, 0x20, 0x30, 0xFA, 0xFF, 0xFF});
  }
  return log;
}

void BM_LoadEBL(benchmark::State& state) {
  InitTables();
  // The process id keeps benchmarks running at the same time from sharing a file.
  const fs::path file = fs::temp_directory_path() / ("tidewell_bench_" + std::to_string(getpid()) + ".ebl");
  {
    // The inner block closes the file, which flushes it, and frees the log text before the size is
    // read and the load is timed.
    std::ofstream out(file, std::ios::binary);
    const std::string log = MakeEblFile(50u * 1000 * 1000);
    out.write(log.data(), static_cast<std::streamsize>(log.size()));
  }
  const double megabytes = static_cast<double>(fs::file_size(file)) / 1e6;
  int64_t loaded = 0;
  double seconds = 0;
  for (auto _ : state) {
    TRawMessages store(100000);
    const auto start = Clock::now();
    loaded = LoadEBL(file.string(), store, nullptr).Added;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["messages"] = static_cast<double>(loaded);
  state.counters["MB_per_s"] = megabytes / seconds;
  // Linux reports ru_maxrss in KiB, hence the division. It is the high-water mark of the whole
  // process so far, not of the load alone.
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  // canboatjs on the same file, when the peers are installed beside the build.
  // The source folder: TW_SOURCE_DIR, else three levels above this program (build/<preset>/bench).
  const char* env = std::getenv("TW_SOURCE_DIR");
  const fs::path source = env ? fs::path(env) : fs::read_symlink("/proc/self/exe").parent_path() / "../../..";
  const fs::path peers = source / "build/peers";
  if (fs::exists(peers / "node_modules/@canboat/canboatjs")) {
    // A bare "node" is found through PATH, because popen runs the command in a shell.
    const fs::path node = fs::exists(peers / "bin/node") ? peers / "bin/node" : fs::path("node");
    std::string command;
    for (const fs::path& word : {node, source / "bench/node_dispatch_canboat_count.js", peers / "node_modules", file}) {
      // Quoting keeps a path with spaces as one argument. The script receives the module folder
      // first and the log file second.
      command += command.empty() ? "'" : " '";
      command += word.string();
      command += '\'';
    }
    if (FILE* p = popen(command.c_str(), "r")) {
      char line[256] = {};
      const bool got = fgets(line, sizeof line, p) != nullptr;
      pclose(p);
      double theirSeconds = 0;
      long long theirCount = 0;
      // Both numbers must parse and the time must be positive; otherwise the two comparison
      // counters are left out.
      if (got && std::sscanf(line, "{\"count\":%lld,\"seconds\":%lf}", &theirCount, &theirSeconds) == 2 &&
          theirSeconds > 0) {
        state.counters["canboatjs_messages"] = static_cast<double>(theirCount);
        // Both programs load the same file, so the ratio of rates is the inverse ratio of times: 5
        // s there against 0.5 s here gives 10.
        state.counters["times_canboatjs_rate"] = theirSeconds / seconds;
      }
    }
  }
  fs::remove(file);
}
BENCHMARK(BM_LoadEBL)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell

BENCHMARK_MAIN();
