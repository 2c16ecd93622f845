// The graphics library's JSON pull reader and writer on a 10 MB and a 20 MB document (nested objects, arrays
// of numbers and strings) in MB/s, next to nlohmann::json parsing and dumping the same text on the same
// machine. The 20 MB run should take twice the time of the 10 MB one (nothing grows quadratically).
//
//   build/release/bench/bench_json_reader_writer

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/json/json_reader.h"
#include "graphics/json/json_writer.h"

namespace {

using tidewell::TVgJSONReader;
using tidewell::TVgJSONWriter;

struct Record {
  int64_t id;
  std::string name;
  std::vector<double> values;
  std::vector<std::string> tags;
  bool active;
  double position[2];
};

// The fixed seed gives the same records on every run. Size is only estimated, at 330 bytes a
// record: 10 MB takes 30304 records, since 30303 reach just 9999990. The rates use the real length
// of the text instead.
std::vector<Record> MakeRecords(size_t megabytes) {
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> value(-1000, 1000);
  // Some words hold a two-byte UTF-8 letter, quotation marks or a tab, so reader and writer also
  // meet text that needs escapes.
  const char* words[] = {"heading", "wind", "depth", "Z\xC3\xBCrich", "engine \"main\"", "tank\t2", "GPS", "AIS"};
  std::vector<Record> out;
  size_t approx = 0;
  while (approx < megabytes * 1000000) {
    Record r;
    r.id = static_cast<int64_t>(out.size()) * 7919;
    r.name = std::string(words[rng() % 8]) + " " + std::to_string(rng() % 100000);
    for (int k = 0; k < 12; ++k) r.values.push_back(value(rng));
    for (int k = 0; k < 3; ++k) r.tags.emplace_back(words[rng() % 8]);
    r.active = rng() % 2 == 0;
    r.position[0] = value(rng) / 20;
    r.position[1] = value(rng) / 10;
    approx += 330;
    out.push_back(std::move(r));
  }
  return out;
}

// Both the fixture's text and the timed writer run come from this function, which is why BM_Writer
// can compare their lengths.
void WriteRecords(const std::vector<Record>& records, TVgJSONWriter& w) {
  w.WriteBeginObject().WriteName("records").WriteBeginArray();
  for (const Record& r : records) {
    w.WriteBeginObject().WriteName("id").WriteInteger(r.id).WriteName("name").WriteString(r.name);
    w.WriteName("values").WriteBeginArray();
    for (double v : r.values) w.WriteDouble(v);
    w.WriteEndArray().WriteName("tags").WriteBeginArray();
    for (const std::string& t : r.tags) w.WriteString(t);
    w.WriteEndArray().WriteName("active").WriteBoolean(r.active).WriteName("at").WriteBeginObject();
    w.WriteName("lat").WriteDouble(r.position[0]).WriteName("lon").WriteDouble(r.position[1]).WriteEndObject();
    w.WriteName("note").WriteNull().WriteEndObject();
  }
  w.WriteEndArray().WriteEndObject();
}

struct Fixture {
  std::vector<Record> records;
  std::string text;
  nlohmann::ordered_json dom;
};

// Builds each size once, on first use, with an empty text marking a fixture not yet built. Any
// size other than 10 lands in the second slot, so a third size would share it with 20 and get
// whichever was built first.
const Fixture& FixtureOf(size_t megabytes) {
  static Fixture ten, twenty;
  Fixture& f = megabytes == 10 ? ten : twenty;
  if (f.text.empty()) {
    f.records = MakeRecords(megabytes);
    std::ostringstream out;
    {
      TVgJSONWriter w(out);
      WriteRecords(f.records, w);
      // The writer is closed and out of scope before the stream's text is taken, so the text is
      // complete.
      w.Close();
    }
    f.text = out.str();
    // The ordered type keeps members in the order of the text; the default json type would sort
    // them by key.
    f.dom = nlohmann::ordered_json::parse(f.text);
  }
  return f;
}

// Reads every value the way a caller does: typed reads, numbers as int64 or double.
void ReadAll(TVgJSONReader& r, int64_t& sink) {
  // Each case consumes the token that Peek announced. One that did not would see the same token
  // again and the loop would never reach the end of the text. The sum gives the values read a use,
  // so the reads cannot be optimised away.
  for (;;) {
    switch (r.Peek()) {
      case TVgJSONReader::jstoBeginObject: r.ReadBeginObject(); break;
      case TVgJSONReader::jstoEndObject: r.ReadEndObject(); break;
      case TVgJSONReader::jstoBeginArray: r.ReadBeginArray(); break;
      case TVgJSONReader::jstoEndArray: r.ReadEndArray(); break;
      case TVgJSONReader::jstoName: sink += static_cast<int64_t>(r.ReadName().size()); break;
      case TVgJSONReader::jstoBoolean: sink += r.ReadBoolean(); break;
      case TVgJSONReader::jstoNull: r.ReadNull(); break;
      case TVgJSONReader::jstoText: sink += static_cast<int64_t>(r.ReadString().size()); break;
      case TVgJSONReader::jstoNumber:
        // The ids are written as integers and take the first branch; a number pending in any other
        // state is read as a double.
        if (r.PendingState() == TVgJSONReader::jstInt64) {
          sink += r.ReadInt64();
        } else {
          sink += static_cast<int64_t>(r.ReadDouble());
        }
        break;
      case TVgJSONReader::jstoEOF: return;
    }
  }
}

void SetBytes(benchmark::State& state, size_t bytes) {
  // The byte count is that of the fixture's text in all four benchmarks, so their rates share one
  // base.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_Reader(benchmark::State& state) {
  const Fixture& f = FixtureOf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    TVgJSONReader r(f.text);
    int64_t sink = 0;
    ReadAll(r, sink);
    benchmark::DoNotOptimize(sink);
  }
  SetBytes(state, f.text.size());
}

void BM_NlohmannParse(benchmark::State& state) {
  const Fixture& f = FixtureOf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // The tree is built and freed within the iteration, so its destruction counts as part of the
    // time.
    auto j = nlohmann::ordered_json::parse(f.text);
    benchmark::DoNotOptimize(j);
  }
  SetBytes(state, f.text.size());
}

// Takes the writer's text and only counts it: the writer builds the whole text in its own buffer, as dump()
// builds its string, so a second copy in a string stream would measure the stream rather than the writer.
struct CountingBuf : std::streambuf {
  size_t count = 0;
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count += static_cast<size_t>(n);
    // Returning n reports the whole block as written; a smaller number would put the stream into a
    // failed state.
    return n;
  }
  // Single characters arrive here, since the buffer has no put area to hold them.
  int overflow(int c) override {
    ++count;
    return c;
  }
};

void BM_Writer(benchmark::State& state) {
  const Fixture& f = FixtureOf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    CountingBuf buf;
    std::ostream out(&buf);
    {
      TVgJSONWriter w(out);
      WriteRecords(f.records, w);
      // Closing comes before the count is compared, so that text still held by the writer is
      // included.
      w.Close();
    }
    // The same records must give a text of the same length as the fixture's, so a run that loses
    // output is reported as an error and not as a fast result.
    if (buf.count != f.text.size()) state.SkipWithError("the writer's text differs in length");
  }
  SetBytes(state, f.text.size());
}

void BM_NlohmannDump(benchmark::State& state) {
  const Fixture& f = FixtureOf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // Without arguments dump() writes compact text with no indentation.
    std::string s = f.dom.dump();
    benchmark::DoNotOptimize(s);
  }
  SetBytes(state, f.text.size());
}

}  // namespace

// The arguments are megabytes and have to be the two sizes that FixtureOf keeps apart.
BENCHMARK(BM_Reader)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Writer)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDump)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
