// NMEA 2000 messages per second through the compiled-in PGN table, and allocations per message:
//   - a realistic mix of 1,000,000 recorded 0x93 gateway bodies (heading, rapid position, wind, engine
//     dynamics, GNSS position with reference stations, alert texts, group-function requests with pairs, product
//     information) received and decoded to field values, and to the fields of a CSV row;
//   - the 64 rows of an output table built from their data sources and framed for the gateway.
// Every allocation in the process is counted.
//   build/release/bench/bench_n2k_message

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "messages/message_clock.h"
#include "messages/n2k_message.h"

namespace tidewell {
namespace {

// It sets the size of the recording, the index at which RunRecording wraps, and the fixed
// iteration count of both decode benchmarks. Keeping one constant for all three means a run visits
// each body exactly once, so the per-message averages cover the whole mix.
constexpr size_t kRecordedBodies = 1'000'000;
// TDateTime counts days, so the fraction .5 is noon, and kMs below is one millisecond as a
// fraction of a day.
constexpr TDateTime kStart = 45413.5;
constexpr TDateTime kMs = 1.0 / 86400000.0;

// The local static runs the initialisers once however many benchmarks ask, so each benchmark also
// works when a filter selects it alone.
void Setup() {
  static const bool done = [] {
    InitMessageClock();
    InitDataTypes();
    BuildPGNDatabase();
    InitN2kMessageDefinitions();
    return true;
  }();
  (void)done;
}

// ---------------------------------------------------------------------------------------------------------
// The recording: bodies as a gateway on a boat under way delivers them, in the proportions of their rates.

struct TRecording {
  std::vector<uint8_t> Bytes;
  // Holds one entry more than there are bodies; the last is the end of Bytes, so Start[i + 1] is
  // valid for the final body too. Offsets are 32-bit, which limits Bytes to under 4 GiB.
  std::vector<uint32_t> Start;  // body i is Bytes[Start[i] .. Start[i + 1])
};

using TWriter = void (*)(TN2kMessage& m, std::mt19937& rng);

// Draws come from the shared generator, so adding, removing or reordering a call in a writer
// changes every value recorded after it.
double Uniform(std::mt19937& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

struct TKind {
  uint32_t PGN;
  uint8_t Priority;
  uint8_t Source;
  int Weight;  // messages per 10 s
  // Appends the data fields only; Recording calls StartMsg before it and EndMsg after it. The
  // lambdas below capture nothing, which is what lets them convert to this plain function pointer.
  TWriter Write;
};

// The weights add up to 354, so in a million bodies a kind of weight 100 appears about 282,000
// times and one of weight 1 about 2,800 times.
const TKind Kinds[] = {
    {127250, 2, 10, 100,
     [](TN2kMessage& m, std::mt19937& rng) {
       m.AddByte(static_cast<uint8_t>(rng() & 0xFF));
       m.Add2ByteUDouble(Uniform(rng, 0, 6.28), 1e-4);
       m.Add2ByteDouble(0, 1e-4, false);
       m.Add2ByteDouble(Uniform(rng, -0.2, 0.2), 1e-4);
       m.AddByte(0xFD);
     }},
    {129025, 2, 20, 100,
     [](TN2kMessage& m, std::mt19937& rng) {
       m.Add4ByteDouble(Uniform(rng, 59, 61), 1e-7);
       m.Add4ByteDouble(Uniform(rng, 23, 25), 1e-7);
     }},
    {130306, 2, 30, 100,
     [](TN2kMessage& m, std::mt19937& rng) {
       m.AddByte(0);
       m.Add2ByteUDouble(Uniform(rng, 0, 20), 0.01);
       m.Add2ByteUDouble(Uniform(rng, 0, 6.28), 1e-4);
       m.AddByte(0xFA);
       m.Add2ByteUInt(0xFFFF);
     }},
    {127489, 2, 40, 40,
     [](TN2kMessage& m, std::mt19937& rng) {
       m.AddByte(static_cast<uint8_t>(rng() & 1));
       m.Add2ByteUDouble(Uniform(rng, 2e5, 4e5), 100);
       m.Add2ByteUDouble(Uniform(rng, 340, 370), 0.1);
       m.Add2ByteUDouble(Uniform(rng, 340, 360), 0.01);
       m.Add2ByteDouble(Uniform(rng, 12, 14.4), 0.01);
       m.Add2ByteDouble(Uniform(rng, 2, 30), 0.1);
       m.Add4ByteUInt(static_cast<uint32_t>(Uniform(rng, 0, 1e7)));
       m.Add2ByteUDouble(Uniform(rng, 5e4, 2e5), 100);
       m.Add2ByteUDouble(Uniform(rng, 2e5, 3e5), 1000);
       m.AddByte(0xFF);
       m.Add2ByteUInt(0);
       m.Add2ByteUInt(0);
       m.Add1ByteInt(static_cast<int16_t>(Uniform(rng, 0, 100)));
       m.Add1ByteInt(static_cast<int16_t>(Uniform(rng, 0, 100)));
     }},
    {129029, 3, 20, 10,
     [](TN2kMessage& m, std::mt19937& rng) {
       m.AddByte(static_cast<uint8_t>(rng() & 0xFF));
       m.Add2ByteUInt(19844);
       m.Add4ByteUDouble(Uniform(rng, 0, 86400), 1e-4);
       m.Add8ByteDouble(Uniform(rng, 59, 61), 1e-16);
       m.Add8ByteDouble(Uniform(rng, 23, 25), 1e-16);
       m.Add8ByteDouble(Uniform(rng, 0, 30), 1e-6);
       m.AddByte(0x23);
       m.AddByte(0xFD);
       m.AddByte(12);
       m.Add2ByteDouble(0.8, 0.01);
       m.Add2ByteDouble(1.5, 0.01);
       m.Add4ByteDouble(18.25, 0.01);
       // The count must match the groups written after it: two stations, each a packed 16-bit word
       // and a 16-bit age. The word holds the type in its low 4 bits and the station number above
       // them, so 0 | (101 << 4) is 1616 and 1 | (202 << 4) is 3233.
       m.AddByte(2);
       m.Add2ByteUInt(0 | (101 << 4));
       m.Add2ByteUDouble(2.5, 0.01);
       m.Add2ByteUInt(1 | (202 << 4));
       m.Add2ByteUDouble(4, 0.01);
     }},
    {126985, 2, 50, 2,
     [](TN2kMessage& m, std::mt19937& rng) {
       m.AddByte(0x12);
       m.AddByte(1);
       m.AddByte(0);
       m.Add2ByteUInt(static_cast<uint16_t>(rng() % 100));
       m.Add8ByteUInt(0x1234567890ABCDEFull);
       m.AddByte(0);
       m.AddByte(0);
       m.AddByte(3);
       m.AddByte(0);
       // Variable-length text: where the second string starts depends on the length of the first,
       // so a decoder cannot use a fixed offset for it.
       m.AddVarStr("Low oil pressure", 64);
       m.AddVarStr("Engine room", 64);
     }},
    {126208, 3, 60, 1,
     [](TN2kMessage& m, std::mt19937&) {
       m.AddByte(0);
       m.Add3ByteUInt(127250);
       m.Add4ByteUInt(1000);
       m.Add2ByteUInt(0xFFFF);
       // The number of pairs that follow, (5, 1) and (1, 7): a field number of the requested PGN
       // 127250, then the value for that field. Change it together with the pairs.
       m.AddByte(2);
       m.AddByte(5);
       m.AddByte(1);
       m.AddByte(1);
       m.AddByte(7);
     }},
    {126996, 6, 70, 1,
     [](TN2kMessage& m, std::mt19937&) {
       m.Add2ByteUDouble(2.1, 0.001);
       m.Add2ByteUInt(1234);
       // Each of the four texts takes a fixed 32 bytes whatever its length, which makes this the
       // longest data in the mix: 2 + 2 + 4 * 32 + 2 = 134 bytes.
       m.AddStr("Tidewell simulator", 32);
       m.AddStr("1.2.3", 32);
       m.AddStr("A1", 32);
       m.AddStr("SN-0001", 32);
       m.AddByte(1);
       m.AddByte(2);
     }},
};

// Built on the first call and then shared read-only by the decode benchmarks. The fixed seed gives
// them the same bodies, so their figures can be compared.
const TRecording& Recording() {
  static const TRecording recording = [] {
    Setup();
    TRecording r;
    std::mt19937 rng(2024);
    std::vector<const TKind*> schedule;
    for (const TKind& k : Kinds)
      for (int i = 0; i < k.Weight; ++i) schedule.push_back(&k);
    // Shuffled once and then repeated every 354 messages: the order of kinds is periodic, while
    // the field values keep changing because the generator runs on.
    std::shuffle(schedule.begin(), schedule.end(), rng);
    r.Start.reserve(kRecordedBodies + 1);
    r.Bytes.reserve(kRecordedBodies * 32);
    uint32_t deviceMs = 0;
    for (size_t i = 0; i < kRecordedBodies; ++i) {
      const TKind& k = *schedule[i % schedule.size()];
      TN2kMessage m;
      m.StartMsg(k.Source, 255, k.Priority, static_cast<int32_t>(k.PGN));
      k.Write(m, rng);
      m.EndMsg();
      std::vector<uint8_t> body(m.Body().begin(), m.Body().end());
      // The device's own clock, about 3 ms per message.
      deviceMs += 3;
      // Overwrites the four time bytes of the 0x93 body, low byte first. For the hundredth body
      // deviceMs is 300, or 0x12C, stored as 2C 01 00 00.
      for (int b = 0; b < 4; ++b) body[static_cast<size_t>(8 + b)] = static_cast<uint8_t>(deviceMs >> (8 * b));
      r.Start.push_back(static_cast<uint32_t>(r.Bytes.size()));
      r.Bytes.insert(r.Bytes.end(), body.begin(), body.end());
    }
    r.Start.push_back(static_cast<uint32_t>(r.Bytes.size()));
    return r;
  }();
  return recording;
}

// Runs Decode on every recorded body, once per iteration; reports messages per second and allocations per
// message.
template <typename F>
void RunRecording(benchmark::State& state, F Decode) {
  // Fetched before the counter is read, so that building the recording on first use is neither
  // timed nor counted.
  const TRecording& r = Recording();
  TSourceTimeOffset offset;
  size_t i = 0;
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    const uint8_t* body = r.Bytes.data() + r.Start[i];
    const auto len = static_cast<int32_t>(r.Start[i + 1] - r.Start[i]);
    // The arrival time advances 3 ms per body, in step with the device time inside it: body 1000
    // arrives 3.000 s after kStart and carries 3003 ms. Changing one step without the other would
    // make the two clocks drift apart. Creating and releasing the message are part of the measured
    // time.
    const TN2kMessagePtr m = CreateReceivedN2kMessage("N2k in", offset, kStart + static_cast<double>(i) * 3 * kMs,
                                                      std::span<const uint8_t>(body, static_cast<size_t>(len)), len);
    Decode(*m);
    if (++i == kRecordedBodies) i = 0;
  }
  const uint64_t allocations = bench::AllocationCount() - before;
  state.SetItemsProcessed(state.iterations());
  state.counters["allocs/msg"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() ? state.iterations() : 1);
}

void BM_DecodeToValues(benchmark::State& state) {
  // The sum is only a sink that keeps the compiler from dropping the reads; its value means
  // nothing.
  double sum = 0;
  uint64_t fields = 0;
  RunRecording(state, [&](const TN2kMessage& m) {
    const uint32_t n = m.GetFieldCount();
    // Field numbers start at 1, so the loop includes n.
    for (uint32_t f = 1; f <= n; ++f) sum += m.GetFieldValue(f);
    fields += n;
  });
  benchmark::DoNotOptimize(sum);
  state.counters["fields/msg"] = static_cast<double>(fields) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecodeToValues)->Iterations(kRecordedBodies)->Unit(benchmark::kNanosecond);

void BM_DecodeToCsv(benchmark::State& state) {
  // Both buffers live outside the lambda to reuse their capacity from message to message. Clearing
  // the vector still destroys its strings, so a text too long for a string's internal buffer
  // allocates again each time.
  std::vector<std::string> fields;
  std::string line;
  size_t total = 0;
  RunRecording(state, [&](const TN2kMessage& m) {
    fields.clear();
    m.GetFieldsData(&fields, DotFormatSettings());
    line.clear();
    for (const std::string& f : fields) {
      line += f;
      line += ',';
    }
    total += line.size();
  });
  benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_DecodeToCsv)->Iterations(kRecordedBodies)->Unit(benchmark::kNanosecond);

// ---------------------------------------------------------------------------------------------------------
// The output table: 64 rows, each a PGN definition with a data source per field.

class TRowSource : public TDataSource {
 public:
  explicit TRowSource(double v) : FValue(v) {}
  // Returns a stored constant, so the output benchmark measures building and framing rather than
  // the computing of values.
  double GetValue() const override { return FValue; }

 private:
  double FValue;
};

struct TOutputRow {
  // Not owned: it points at the definition FindPGNHeader returned, which has to outlive the row.
  const TPGNHeader* Header;
  uint8_t Source;
  // One source per header field, in the same order, because SetMsgData is handed the two lists
  // side by side.
  std::vector<IDataSourcePtr> Sources;
};

std::vector<TOutputRow> OutputTable() {
  Setup();
  // The PGNs a simulated boat sends, some once per instance (engines, batteries, tanks, temperatures).
  const uint32_t pgns[] = {127250, 127251, 127257, 127258, 129025, 129026, 129029, 129283, 129284, 129539, 130306,
                           130306, 128259, 128267, 128275, 130310, 130311, 130312, 130314, 130316, 127245, 127488,
                           127488, 127489, 127489, 127493, 127493, 127505, 127505, 127505, 127506, 127508, 127508,
                           127508, 127513, 127501, 127502, 126992, 129033, 129038, 129039, 129540, 130576, 127497,
                           127496, 127498, 129291, 128006, 128007, 128008, 130313, 130315, 127750, 127751, 127507,
                           127509, 127504, 127503, 126996, 126998, 126993, 60928,  129044, 130323};
  std::mt19937 rng(64);
  std::vector<TOutputRow> rows;
  for (const uint32_t pgn : pgns) {
    const TPGNHeader* h = FindPGNHeader(pgn, 0);
    // Stops rather than skipping the row, since a shorter table would quietly change what a pass
    // measures.
    if (!h) throw std::runtime_error("no definition of PGN " + std::to_string(pgn));
    // Source addresses cycle through 100 to 103 by row: the sixth row has rows.size() 5 and gets
    // 101.
    TOutputRow row{h, static_cast<uint8_t>(100 + rows.size() % 4), {}};
    for (size_t f = 0; f < h->Fields().size(); ++f) {
      double lo = 0, hi = 0;
      const TN2kPGNField& field = *h->Fields()[f].Field;
      field.GetRange(lo, hi);
      // Picks a value between 10% and 90% of the field's range, clear of both ends: a range of 0
      // to 50 gives 5 to 45. An infinite, NaN or empty range, including lo and hi left at 0, falls
      // back to 1.0 without drawing from the generator.
      row.Sources.push_back(std::make_shared<TRowSource>(
          std::isfinite(hi - lo) && hi > lo ? lo + (hi - lo) * Uniform(rng, 0.1, 0.9) : 1.0));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void BM_BuildAndFrameOutputTable(benchmark::State& state) {
  const std::vector<TOutputRow> rows = OutputTable();
  size_t bytes = 0;
  const uint64_t before = bench::AllocationCount();
  for (auto _ : state) {
    for (const TOutputRow& row : rows) {
      // A new shared message for every row, so at least one allocation per message is inherent in
      // the figure.
      const auto m = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
      m->StartMsg(row.Source, 255, row.Header->Priority, static_cast<int32_t>(row.Header->PGN));
      SetMsgData(*m, row.Header, row.Header->Fields(), row.Sources);
      m->EndMsg();
      bytes += m->GetAsActisense().size();
    }
  }
  benchmark::DoNotOptimize(bytes);
  const uint64_t allocations = bench::AllocationCount() - before;
  // One iteration sends the whole table, so 1,000 iterations are 64,000 messages. The reported
  // time is per table, while the item rate and allocs/msg are per message.
  const auto messages = static_cast<double>(state.iterations()) * static_cast<double>(rows.size());
  state.SetItemsProcessed(static_cast<int64_t>(messages));
  state.counters["rows"] = static_cast<double>(rows.size());
  state.counters["allocs/msg"] = static_cast<double>(allocations) / (messages > 0 ? messages : 1);
}
BENCHMARK(BM_BuildAndFrameOutputTable)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tidewell

BENCHMARK_MAIN();
