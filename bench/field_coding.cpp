// Fields per second through the NMEA 2000 field codecs, and a check that they do not allocate:
// every allocation in the process is counted, and a codec run that allocates is reported as an error.
//   build/release/bench/bench_field_coding

#include "bench/support/allocation_counter.h"
#include "messages/n2k_field_coding.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace tidewell {
namespace {

constexpr size_t kMessageBytes = 223;  // the longest fast-packet message

std::vector<uint8_t> Message() {
  std::vector<uint8_t> m(kMessageBytes);
  for (size_t i = 0; i < m.size(); ++i) m[i] = static_cast<uint8_t>(i * 37 + 11);
  return m;
}

// Runs `field` over every field position of a message per iteration and reports fields per second and
// allocations per field (which must be 0).
template <typename F>
void RunFields(benchmark::State& state, size_t fieldBytes, F field) {
  const size_t fields = kMessageBytes / fieldBytes;
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    for (size_t i = 0; i < fields; ++i) field(static_cast<uint16_t>(i * fieldBytes * 8));
  }
  const uint64_t allocations = bench::AllocationCount() - before;
  const auto total = static_cast<int64_t>(state.iterations() * fields);
  state.SetItemsProcessed(total);
  state.counters["allocs/field"] = static_cast<double>(allocations) / static_cast<double>(total ? total : 1);
  if (allocations != 0) state.SkipWithError("the codec allocated");
}

template <double (*Read)(double, uint16_t, TN2kConstBytes), size_t Bytes>
void BM_ReadScaled(benchmark::State& state) {
  const std::vector<uint8_t> m = Message();
  RunFields(state, Bytes, [&](uint16_t offset) { benchmark::DoNotOptimize(Read(0.01, offset, m)); });
}

template <void (*Write)(double, double, uint16_t, TN2kBytes), size_t Bytes>
void BM_WriteScaled(benchmark::State& state) {
  std::vector<uint8_t> m = Message();
  double v = 0;
  RunFields(state, Bytes, [&](uint16_t offset) {
    Write(v, 0.01, offset, m);
    v += 0.37;
    if (v > 100) v = -100;
  });
  benchmark::DoNotOptimize(m.data());
}

void BM_ReadBitFields(benchmark::State& state) {
  const std::vector<uint8_t> m = Message();
  // A 2-bit, a 6-bit, a 4-bit signed and a 10-bit field in every two bytes.
  RunFields(state, 2, [&](uint16_t offset) {
    benchmark::DoNotOptimize(ReadBufUInt8(offset, m, 2));
    benchmark::DoNotOptimize(ReadBufEnum8(offset + 2, m, 6));
    benchmark::DoNotOptimize(ReadBufInt8(offset + 8, m, 4));
    benchmark::DoNotOptimize(ReadBufUInt16(offset + 4, m, 10));
  });
  state.SetItemsProcessed(state.items_processed() * 4);
}

void BM_WriteBitFields(benchmark::State& state) {
  std::vector<uint8_t> m = Message();
  uint32_t v = 0;
  RunFields(state, 2, [&](uint16_t offset) {
    WriteBufUInt8(v & 3, offset, m, 2);
    WriteBufEnum8(v & 63, offset + 2, m, 6);
    WriteBufInt8(static_cast<int32_t>(v & 7) - 4, offset + 8, m, 4);
    WriteBufUInt16(v & 1023, offset + 4, m, 10);
    ++v;
  });
  state.SetItemsProcessed(state.items_processed() * 4);
  benchmark::DoNotOptimize(m.data());
}

void BM_ReadName64(benchmark::State& state) {
  const std::vector<uint8_t> m = Message();
  RunFields(state, 8, [&](uint16_t offset) { benchmark::DoNotOptimize(ReadBufUInt64(offset, m, 64)); });
}

// Short texts (up to 15 characters) fit in the string itself, so reading them allocates nothing either.
void BM_ReadVarStr(benchmark::State& state) {
  std::vector<uint8_t> m(kMessageBytes);
  for (size_t i = 0; i + 14 <= m.size(); i += 14) {
    m[i] = 14;
    m[i + 1] = 1;
    for (size_t k = 2; k < 14; ++k) m[i + k] = static_cast<uint8_t>('A' + k);
  }
  std::string text;
  text.reserve(32);
  RunFields(state, 14, [&](uint16_t offset) {
    ReadBufVarStrInc(offset, m, text);
    benchmark::DoNotOptimize(text.data());
  });
}

void BM_ReadFixedStr(benchmark::State& state) {
  std::vector<uint8_t> m(kMessageBytes, 'x');
  RunFields(state, 12, [&](uint16_t offset) { benchmark::DoNotOptimize(ReadBufFixedStr(offset, m, 12)); });
}

BENCHMARK(BM_ReadScaled<ReadBufDoubleInt8, 1>)->Name("ReadScaled/Int8");
BENCHMARK(BM_ReadScaled<ReadBufDoubleUInt16, 2>)->Name("ReadScaled/UInt16");
BENCHMARK(BM_ReadScaled<ReadBufDoubleInt24, 3>)->Name("ReadScaled/Int24");
BENCHMARK(BM_ReadScaled<ReadBufDoubleInt32, 4>)->Name("ReadScaled/Int32");
BENCHMARK(BM_ReadScaled<ReadBufDoubleInt64, 8>)->Name("ReadScaled/Int64");
BENCHMARK(BM_WriteScaled<WriteBufDoubleInt8, 1>)->Name("WriteScaled/Int8");
BENCHMARK(BM_WriteScaled<WriteBufDoubleUInt16, 2>)->Name("WriteScaled/UInt16");
BENCHMARK(BM_WriteScaled<WriteBufDoubleInt24, 3>)->Name("WriteScaled/Int24");
BENCHMARK(BM_WriteScaled<WriteBufDoubleInt32, 4>)->Name("WriteScaled/Int32");
BENCHMARK(BM_WriteScaled<WriteBufDoubleInt64, 8>)->Name("WriteScaled/Int64");
BENCHMARK(BM_ReadBitFields);
BENCHMARK(BM_WriteBitFields);
BENCHMARK(BM_ReadName64);
BENCHMARK(BM_ReadVarStr);
BENCHMARK(BM_ReadFixedStr);

}  // namespace
}  // namespace tidewell

BENCHMARK_MAIN();
