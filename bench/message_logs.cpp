// Message logs of a full store: 1,000,000 messages (half NMEA 2000 heading and wind messages decoded through the
// PGN table, half NMEA 0183 sentences) saved as native text lines and as CSV,
// and a 1,000,000-line native log loaded into an empty store, each with a progress interface attached (it
// records the last position under a lock, as the progress window does).
//
// The spreadsheet export of 100,000 of them: the CSV save, then the CSV's conversion into the workbook.
//
// Reported per run: lines per second ("lines/s") and the run's wall time; for the conversion also the size of
// the workbook it made ("workbook bytes").
//
//   build/release/bench/bench_message_logs

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/nmea0183_definitions.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "messages/message_clock.h"
#include "messages/message_logs.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"
#include "messages/raw_messages.h"

namespace tidewell {
namespace {

constexpr int32_t kMessages = 1'000'000;

class TBenchProgress final : public IProgress {
 public:
  void Start(int64_t Count) override {
    std::lock_guard lock(FLock);
    FTotal = Count;
  }
  void SetMaxCount(int64_t AMaxCount) override {
    std::lock_guard lock(FLock);
    FTotal = AMaxCount;
  }
  void SetMsg(const std::string&, bool) override {}
  bool Progress(int64_t Count) override {
    std::lock_guard lock(FLock);
    FPosition = Count;
    return true;
  }
  void ShowCancel(bool) override {}
  void EndProgress(const std::string&, std::chrono::milliseconds, bool) override {}
  bool IsCancelled() override { return false; }

 private:
  std::mutex FLock;
  int64_t FTotal = 0;
  int64_t FPosition = 0;
};

std::filesystem::path Folder() {
  static const std::filesystem::path folder = [] {
    auto p = std::filesystem::temp_directory_path() / ("tidewell-bench-logs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return folder;
}

struct TBenchData {
  std::unique_ptr<TRawMessages> Store;
  std::string NativeLog;
};

TBenchData& Data() {
  static TBenchData data = [] {
    InitMessageClock();
    InitDataTypes(DotFormatSettings());
    BuildNMEA0183Definitions();
    InitNMEA0183Messages();
    FillEnumDescriptions();
    BuildPGNDatabase();
    InitN2kMessages();
    InitN2kMessageDefinitions();
    InitMessageLogs();
    TBenchData d;
    d.Store = std::make_unique<TRawMessages>(kMessages);
    static const char* kSentences[] = {
        "$GPRMC,120000.00,A,6009.6590,N,02458.1234,E,5.2,123.4,010524,7.1,E,A*",
        "$HCHDT,123.4,T*",
        "$IIMWV,045.0,R,12.5,N,A*",
        "$GPGGA,120000.00,6009.6590,N,02458.1234,E,1,08,0.9,12.3,M,18.0,M,,*",
    };
    for (int32_t i = 0; i < kMessages; ++i) {
      const TDateTime time = 45413.5 + i / 86400e3 * 10;
      if (i % 2 == 0) {
        auto msg = std::make_shared<TN2kMessage>("N2k in", TN2kMessage::DefaultCapacity);
        const bool heading = i % 4 == 0;
        msg->StartMsg(10 + i % 3, 255, 2, heading ? 127250 : 130306);
        const uint8_t counter = static_cast<uint8_t>(i);
        const uint8_t data[8] = {counter, 0x10, 0x27, 0xFF,
                                 0x7F,    0xFF, 0x7F, static_cast<uint8_t>(heading ? 0xFC : 0xFA)};
        for (uint8_t b : data) msg->AddByte(b);
        msg->EndMsg();
        msg->SetTimeStamp(time);
        d.Store->AddMessage(msg);
        continue;
      }
      std::string s = kSentences[i % 4];
      s.pop_back();
      // A checksum that does not match is kept and shown as such; it costs the same to save.
      s += "*00";
      d.Store->AddMessage(std::make_shared<TNMEA0183Msg>(
          "NMEA0183 in", time, std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()),
          static_cast<int32_t>(s.size())));
    }
    d.NativeLog = (Folder() / "native.log").string();
    d.Store->SaveMessages(d.NativeLog, tmsf_Simulator, nullptr, false);
    return d;
  }();
  return data;
}

void Save(benchmark::State& state, TSaveMessagesFormat format, const char* name) {
  TBenchData& d = Data();
  const std::string file = (Folder() / name).string();
  for (auto _ : state) d.Store->SaveMessages(file, format, std::make_shared<TBenchProgress>(), false);
  state.counters["lines/s"] = benchmark::Counter(
      static_cast<double>(kMessages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SaveNative(benchmark::State& state) {
  Save(state, tmsf_Simulator, "save.log");
}

void BM_SaveCsv(benchmark::State& state) {
  Save(state, tmsf_CSV, "save.csv");
}

void BM_LoadNative(benchmark::State& state) {
  TBenchData& d = Data();
  int64_t lines = 0;
  for (auto _ : state) {
    TRawMessages store(kMessages);
    const TLogLoadReport report = LoadMessageFile(d.NativeLog, store, std::make_shared<TBenchProgress>());
    lines += report.Added + report.Skipped;
    if (report.Added != kMessages) state.SkipWithError("not every line was read");
    state.PauseTiming();  // freeing a million messages is not part of the load
    store.Clear();
    state.ResumeTiming();
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

// The spreadsheet export of 100,000 messages: the CSV save it starts with, and the conversion of that CSV into
// the workbook (which should run at least at a quarter of the CSV save's rate).
constexpr int32_t kExportMessages = 100'000;

TRawMessages& ExportStore() {
  static const std::unique_ptr<TRawMessages> store = [] {
    auto s = std::make_unique<TRawMessages>(kExportMessages);
    TBenchData& d = Data();
    for (int32_t i = 0; i < kExportMessages; ++i) s->AddMessage(d.Store->GetMessage(i));
    return s;
  }();
  return *store;
}

void BM_ExportCsv100k(benchmark::State& state) {
  TRawMessages& store = ExportStore();
  const std::string file = (Folder() / "export.csv").string();
  for (auto _ : state) store.SaveMessages(file, tmsf_CSV, std::make_shared<TBenchProgress>(), false);
  state.counters["lines/s"] = benchmark::Counter(
      static_cast<double>(kExportMessages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ConvertCsvToWorkbook100k(benchmark::State& state) {
  TRawMessages& store = ExportStore();
  const std::string csv = (Folder() / "export.csv").string();
  const std::string txt = (Folder() / "export.txt").string();
  store.SaveMessages(csv, tmsf_CSV, nullptr, false);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(csv, txt, std::filesystem::copy_options::overwrite_existing);
    state.ResumeTiming();
    ExportTextToExcel(txt);
  }
  state.counters["lines/s"] = benchmark::Counter(
      static_cast<double>(kExportMessages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  std::error_code ec;
  const auto size = std::filesystem::file_size(std::filesystem::path(txt).replace_extension(".xlsx"), ec);
  if (!ec) state.counters["workbook bytes"] = static_cast<double>(size);
}

BENCHMARK(BM_SaveNative)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SaveCsv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LoadNative)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExportCsv100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ConvertCsvToWorkbook100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace tidewell

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(tidewell::Folder(), ec);
  return 0;
}
