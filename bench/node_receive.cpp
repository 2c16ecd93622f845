// The receive road of a port: bytes as a busy gateway port carries them (mostly 0x93 frames, some with
// doubled DLEs, some fast-packet frames, and NMEA 0183 sentences in between) through the byte router and
// the NMEA 2000 receive handler to the receive callback.
//
// Reported:
//   BM_RouteAndDeliver   messages per second from bytes handed to the router (2,000-byte reads, as the port
//                        thread makes them) until the callback has seen every message of the batch.
//   BM_PtyLatency        the delay from a frame written into the far end of a pseudo-terminal until the
//                        callback gets its message: the port thread's read, the routing and decoding, the
//                        hand-over to the handler's thread (median and 99th percentile, microseconds).
//
//   build/release/bench/bench_node_receive

#include "messages/n2k_message.h"
#include "messages/nmea0183_handler.h"
#include "node/com_send_thread.h"
#include "node/nmea2000_handler.h"
#include "node/protocol_handlers.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tidewell {
namespace {

using Clock = std::chrono::steady_clock;

// A received 0x93 body framed for the wire.
std::vector<uint8_t> Frame(uint8_t priority, uint32_t pgn, uint8_t source, uint32_t ms,
                           const std::vector<uint8_t>& data) {
  std::vector<uint8_t> body = {0x93,
                               static_cast<uint8_t>(11 + data.size()),
                               priority,
                               static_cast<uint8_t>(pgn),
                               static_cast<uint8_t>(pgn >> 8),
                               static_cast<uint8_t>(pgn >> 16),
                               0xFF,
                               source};
  for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(ms >> (8 * i)));
  body.push_back(static_cast<uint8_t>(data.size()));
  body.insert(body.end(), data.begin(), data.end());
  TSourceTimeOffset offset;
  TN2kMessage m("bench", offset, 0, body, static_cast<int32_t>(body.size()));
  return m.GetAsActisense();
}

struct Batch {
  std::string bytes;
  int messages = 0;  // messages the callbacks will see
};

// 1,000 messages: 70 % single-frame PGNs (every tenth with a 0x10 in its data), 20 % sentences, 10 % raw
// frames of three-frame fast packets (each packet gives a fourth, joined message).
Batch MakeBatch() {
  Batch b;
  uint32_t ms = 0;
  auto add = [&](const std::vector<uint8_t>& v) { b.bytes.append(v.begin(), v.end()); };
  const char* sentences[] = {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n",
                             "$HCHDT,123.4,T*2D\r\n", "$IIMWV,045.0,R,10.5,N,A*3B\r\n",
                             "!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26\r\n"};
  for (int i = 0; i < 100; ++i) {
    for (int k = 0; k < 7; ++k) {
      std::vector<uint8_t> data = {static_cast<uint8_t>(i), 0x39, 0x30, 0xFF, 0x7F, 0x0C, 0xFE, 0xFC};
      if (k == 3) data[2] = 0x10;
      add(Frame(2, k % 2 ? 127250 : 130306, static_cast<uint8_t>(30 + k), ms++, data));
      ++b.messages;
    }
    for (int k = 0; k < 2; ++k) {
      b.bytes += sentences[(i + k) % 4];
      ++b.messages;
    }
    if (i % 3 == 0) {
      // 129029 from source 40 in three raw frames.
      const uint32_t canId = (3u << 26) | (129029u << 8) | 40;
      const uint8_t seq = static_cast<uint8_t>((i / 3) % 8) << 5;
      std::vector<std::vector<uint8_t>> frames = {{seq, 20, 1, 2, 3, 4, 5, 6},
                                                  {static_cast<uint8_t>(seq | 1), 7, 8, 9, 10, 11, 12, 13},
                                                  {static_cast<uint8_t>(seq | 2), 14, 15, 16, 17, 18, 19, 20}};
      for (auto& f : frames) {
        std::vector<uint8_t> body = {0x93, 19, 0x20};
        for (int s = 0; s < 4; ++s) body.push_back(static_cast<uint8_t>(canId >> (8 * s)));
        body.push_back(0);
        for (int s = 0; s < 4; ++s) body.push_back(static_cast<uint8_t>(ms >> (8 * s)));
        ++ms;
        body.push_back(8);
        body.insert(body.end(), f.begin(), f.end());
        TSourceTimeOffset offset;
        TN2kMessage m("bench", offset, 0, body, static_cast<int32_t>(body.size()));
        add(m.GetAsActisense());
        ++b.messages;
      }
      ++b.messages;  // the joined packet
    }
  }
  return b;
}

void BM_RouteAndDeliver(benchmark::State& state) {
  const Batch batch = MakeBatch();
  std::atomic<int64_t> delivered{0};
  TNMEA2000Handler n2k("N2k", true);
  n2k.SetReceivedMessageHandlingEnabled(false);
  n2k.SetOnReceiveMsg([&](const IRawMessagePtr&) { delivered.fetch_add(1, std::memory_order_relaxed); });
  TNMEA0183Handler sentences("N2k");
  sentences.SetOnReceiveMsg([&](const IRawMessagePtr&) { delivered.fetch_add(1, std::memory_order_relaxed); });
  TProtocolHandlers set(true);
  set.AddHandler(MakeProtocolHandler(sentences));
  set.AddHandler(MakeProtocolHandler(n2k));
  const auto* bytes = reinterpret_cast<const uint8_t*>(batch.bytes.data());
  int64_t expected = 0;
  for (auto _ : state) {
    for (size_t at = 0; at < batch.bytes.size(); at += 2000) {
      const size_t n = std::min<size_t>(2000, batch.bytes.size() - at);
      int32_t count = 0;
      set.HandleData(std::span<const uint8_t>(bytes + at, n), static_cast<uint32_t>(n), count);
    }
    expected += batch.messages;
    while (delivered.load(std::memory_order_relaxed) < expected) std::this_thread::yield();
  }
  state.SetItemsProcessed(expected);
  state.counters["bytes_per_message"] = static_cast<double>(batch.bytes.size()) / batch.messages;
  const TN2kFrameErrors e = n2k.FrameErrors();
  if (e.BadChecksum + e.BadLength + e.BadFraming != 0) state.SkipWithError("frames were rejected");
}
BENCHMARK(BM_RouteAndDeliver)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PtyLatency(benchmark::State& state) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  const std::string slave = ptsname(master);
  std::atomic<int64_t> delivered{0};
  std::atomic<int64_t> deliveredAt{0};
  TNMEA2000Handler n2k("N2k", false);
  n2k.SetReceivedMessageHandlingEnabled(false);
  n2k.SetOnReceiveMsg([&](const IRawMessagePtr&) {
    deliveredAt.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    delivered.fetch_add(1, std::memory_order_release);
  });
  TProtocolHandlers set(true);
  set.AddHandler(MakeProtocolHandler(n2k));
  TComSendThread port;
  port.SetOnReceive([&](std::span<const uint8_t> b, uint32_t n, int32_t& count) { set.HandleData(b, n, count); });
  std::string error;
  port.SetPortSettings(slave, 115200, error);
  if (!port.Initialize(error)) {
    state.SkipWithError(error.c_str());
    close(master);
    return;
  }
  const std::vector<uint8_t> frame = Frame(2, 127250, 35, 0, {1, 0x39, 0x30, 0xFF, 0x7F, 0x0C, 0xFE, 0xFC});
  std::vector<double> micros;
  int64_t n = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (write(master, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
      state.SkipWithError("write failed");
      break;
    }
    ++n;
    const auto deadline = start + std::chrono::seconds(2);
    while (delivered.load(std::memory_order_acquire) < n && Clock::now() < deadline) std::this_thread::yield();
    if (delivered.load() < n) {
      state.SkipWithError("a frame was not delivered");
      break;
    }
    const auto end = Clock::time_point(Clock::duration(deliveredAt.load(std::memory_order_relaxed)));
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  port.Release();
  port.TerminateAndWaitEnd();
  close(master);
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
BENCHMARK(BM_PtyLatency)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tidewell

BENCHMARK_MAIN();
