// The message store under the load of a busy bus: four producers (receive threads and the sender) add
// 50,000 messages a second in total into a store of 100,000 with 3 accept and 3 dismiss rules, while a
// console reads 50-message views at 60 Hz.
//
// Reported: adds per second, the latency of AddMessage and of a view read under that load (the time a caller
// spends in the call: waiting for the store's lock plus the short work done under it; "add_uncontended"
// gives the same call without other threads, so the difference is the lock wait), and the time to rebuild
// the filtered view of 100,000 messages.
//
//   build/release/bench/bench_message_store

#include "messages/message_registry.h"
#include "messages/raw_messages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace tidewell {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kCapacity = 100'000;
constexpr int kProducers = 4;
constexpr double kTotalRate = 50'000;  // messages per second, all producers together
constexpr double kRunSeconds = 3.0;

// A message shaped like a received NMEA 2000 message: a 13-byte gateway header (PGN bytes 1..3, source
// byte 4) and an 8-byte payload.
class TBenchMessage : public TRawMessage {
 public:
  TBenchMessage(uint32_t pgn, uint8_t source, uint32_t n)
      : TRawMessage("N2k in", 45413.5 + n / 86400e3, MakeBytes(pgn, source, n), 21), Pgn(pgn), Source(source) {
    DataOffset = 13;
  }
  std::string GetTitle() const override { return "PGN " + std::to_string(Pgn); }
  std::string GetMsgType() const override { return "N2k"; }
  std::string GetMsgID() const override { return std::to_string(Pgn) + ":" + std::to_string(Source); }
  std::string GetSender() const override { return std::to_string(Source); }
  std::string GetDestination() const override { return "255"; }
  std::string GetPriority() const override { return "2"; }
  std::string GetMessage() const override { return std::to_string(Pgn); }
  std::string GetData() const override { return {}; }
  std::string GetRawString() const override { return GetLogPrefix() + "; " + GetMsgID(); }

 private:
  static std::vector<uint8_t> MakeBytes(uint32_t pgn, uint8_t source, uint32_t n) {
    std::vector<uint8_t> b(21, 0xFF);
    b[0] = 0x93;
    b[1] = static_cast<uint8_t>(pgn);
    b[2] = static_cast<uint8_t>(pgn >> 8);
    b[3] = static_cast<uint8_t>(pgn >> 16);
    b[4] = source;
    // Payload: the PGN's low byte, the source, a 7-bit counter, then not-available bytes.
    b[13] = static_cast<uint8_t>(pgn);
    b[14] = source;
    b[15] = static_cast<uint8_t>(n & 0x7F);
    return b;
  }
  uint32_t Pgn;
  uint8_t Source;
};

class TBenchFind : public TRawMessageFind {
 public:
  using TRawMessageFind::TRawMessageFind;
  std::string GetFilterType() const override { return "Bench"; }
};

const uint32_t kPgns[] = {127250, 127251, 127257, 128259, 129025, 129026, 130306, 127488};

IRawMessagePtr MakeMessage(uint32_t n) {
  return std::make_shared<TBenchMessage>(kPgns[n % 8], static_cast<uint8_t>(n % 23), n);
}

// Accepts three PGNs by the payload byte that repeats the PGN's low byte; dismisses one source of each.
void SetBenchFilters(TRawMessages& store) {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterMessageFilterCreator([](TXMLNode node) -> std::shared_ptr<TRawMessageFind> {
      if (GetXMLAttr(node, "Type", "") != "Bench") return nullptr;
      return std::make_shared<TBenchFind>(node);
    });
  });
  auto rules = [](std::vector<std::vector<uint8_t>> patterns) {
    TMessageFilters set;
    for (auto& p : patterns) set.Add(std::make_shared<TBenchFind>(std::move(p)));
    return set.GetFilters();
  };
  store.SetMaxFilters(30);
  store.SetAcceptFilters(rules({{static_cast<uint8_t>(127250 & 0xFF)},
                                {static_cast<uint8_t>(129025 & 0xFF)},
                                {static_cast<uint8_t>(130306 & 0xFF)}}));
  store.SetDismissFilters(rules({{static_cast<uint8_t>(127250 & 0xFF), 3},
                                 {static_cast<uint8_t>(129025 & 0xFF), 5},
                                 {static_cast<uint8_t>(130306 & 0xFF), 7}}));
  store.SetFiltering(true);
}

double Percentile(std::vector<int64_t>& ns, double q) {
  if (ns.empty()) return 0;
  const size_t k = std::min(ns.size() - 1, static_cast<size_t>(q * static_cast<double>(ns.size())));
  std::nth_element(ns.begin(), ns.begin() + static_cast<std::ptrdiff_t>(k), ns.end());
  return static_cast<double>(ns[k]) / 1000.0;  // microseconds
}

int64_t Since(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
}

// Four paced producers and a 60 Hz reader for kRunSeconds on a full store.
void BM_ProducersAndConsole(benchmark::State& state) {
  const bool paced = state.range(0) != 0;
  for (auto _ : state) {
    TRawMessages store(kCapacity);
    SetBenchFilters(store);
    for (uint32_t n = 0; n < kCapacity; ++n) store.AddMessage(MakeMessage(n));

    std::vector<std::vector<int64_t>> addNs(kProducers);
    std::vector<int64_t> viewNs;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> added{0};
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(kRunSeconds);

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
      addNs[p].reserve(static_cast<size_t>(kTotalRate * kRunSeconds));
      producers.emplace_back([&, p] {
        const double rate = kTotalRate / kProducers;
        uint32_t n = static_cast<uint32_t>(kCapacity + p);
        int64_t mine = 0;
        while (Clock::now() < end) {
          // Paced: add what is due by now, then sleep a millisecond, like a port thread draining its buffer.
          const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
          const auto due = paced ? static_cast<int64_t>(elapsed * rate) : mine + 64;
          while (mine < due) {
            IRawMessagePtr m = MakeMessage(n);
            n += kProducers;
            const auto t0 = Clock::now();
            store.AddMessage(m);
            addNs[p].push_back(Since(t0));
            ++mine;
          }
          if (paced) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        added += mine;
      });
    }
    std::thread reader([&] {
      auto next = Clock::now();
      std::vector<IRawMessagePtr> view;
      while (!stop) {
        next += std::chrono::microseconds(16'667);
        std::this_thread::sleep_until(next);
        const auto t0 = Clock::now();
        int64_t min = 0, max = 0, all = 0, skipped = 0;
        store.GetViewMinMax(min, max, all);
        int64_t from = max - 50;
        store.GetMessages(from, 50, &view, skipped, nullptr, nullptr, true);
        viewNs.push_back(Since(t0));
        for (const auto& m : view) benchmark::DoNotOptimize(m->GetRawString());
      }
    });
    for (auto& t : producers) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    reader.join();

    std::vector<int64_t> all;
    for (auto& v : addNs) all.insert(all.end(), v.begin(), v.end());
    state.counters["adds_per_s"] = static_cast<double>(added) / seconds;
    state.counters["add_p50_us"] = Percentile(all, 0.50);
    state.counters["add_p99_us"] = Percentile(all, 0.99);
    state.counters["add_p999_us"] = Percentile(all, 0.999);
    state.counters["add_max_us"] = Percentile(all, 1.0);
    state.counters["view_p99_us"] = Percentile(viewNs, 0.99);
    state.counters["views"] = static_cast<double>(viewNs.size());
    state.counters["filtered_count"] = static_cast<double>(store.Count());
  }
}
BENCHMARK(BM_ProducersAndConsole)
    ->ArgName("paced")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same AddMessage alone on a full store: the call's own cost, without waiting for a lock.
void BM_AddUncontended(benchmark::State& state) {
  TRawMessages store(kCapacity);
  SetBenchFilters(store);
  uint32_t n = 0;
  for (; n < kCapacity; ++n) store.AddMessage(MakeMessage(n));
  std::vector<IRawMessagePtr> batch(1024);
  size_t i = batch.size();
  for (auto _ : state) {
    if (i == batch.size()) {
      state.PauseTiming();
      for (auto& m : batch) m = MakeMessage(n++);
      i = 0;
      state.ResumeTiming();
    }
    store.AddMessage(batch[i++]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddUncontended);

// Rebuilding the filtered view of a full store of 100,000 messages with 3 accept and 3 dismiss rules.
void BM_Refilter100k(benchmark::State& state) {
  TRawMessages store(kCapacity);
  SetBenchFilters(store);
  for (uint32_t n = 0; n < kCapacity; ++n) store.AddMessage(MakeMessage(n));
  for (auto _ : state) store.Refilter();
  state.counters["filtered_count"] = static_cast<double>(store.Count());
}
BENCHMARK(BM_Refilter100k)->Unit(benchmark::kMillisecond);

// A search through all 100,000 messages that finds nothing: one lock per step.
void BM_FindThrough100k(benchmark::State& state) {
  TRawMessages store(kCapacity);
  for (uint32_t n = 0; n < kCapacity; ++n) store.AddMessage(MakeMessage(n));
  auto nothing = std::make_shared<TBenchFind>(std::vector<uint8_t>{0x01, 0x02, 0x03});
  for (auto _ : state) {
    int64_t index = -1;
    benchmark::DoNotOptimize(store.Find(IRawMessageFindPtr(nothing), index, true));
  }
}
BENCHMARK(BM_FindThrough100k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell

BENCHMARK_MAIN();
