// Any bytes as a message log: each line as a native and as a tagged line, and the whole as a log file.
// A message that loaded must write a log line that loads as the same message again, alone and in a saved log.
//
// Memory: the bytes of messages that end are kept for reuse by later messages, up to a bound
// (foundation/block_pool.h), so some inputs allocate more than they free; libFuzzer then runs one of them again
// under LeakSanitizer, finds no leak and stops checking each input (LeakSanitizer still checks at exit). The
// resident size levels off at about 450 MB: the address sanitizer's quarantine of freed memory (256 MB), not the
// program's.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "messages/message_clock.h"
#include "messages/message_logs.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"
#include "messages/raw_messages.h"

namespace tidewell {
namespace {

bool Init() {
  // The user's locale is the C locale, whatever the machine's: an input that fails replays the same anywhere, and
  // a save (two an input) does not load the locale's files from disk again, which took most of the time of a run.
  setenv("LC_ALL", "C", 1);
  InitMessageClock();
  InitN2kMessages();
  InitNMEA0183Messages();
  InitMessageLogs();
  return true;
}

// The native lines of the store's messages, in order; a message without one (a body of another layout) is left
// out, as the saver writes it as an empty line that the loader skips.
std::vector<std::string> NativeLines(const TRawMessages& Store) {
  std::vector<std::string> lines;
  int64_t lo = 0, hi = 0, all = 0;
  Store.GetViewMinMax(lo, hi, all);
  for (int64_t i = lo; i < hi; ++i) {
    const IRawMessagePtr m = Store.GetMessage(i);
    if (!m) continue;
    std::string line = m->GetRawString();
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// Every message that loaded writes a native line that loads again as a message writing the very same line:
// source, time stamp and payload. The same holds for the store saved to a file and loaded from it.
void CheckRoundTrip(TRawMessages& Store, const std::string& File) {
  const std::vector<std::string> lines = NativeLines(Store);
  for (const std::string& line : lines) {
    TRawMessages back(10);
    double dayOffset = 0;
    if (!ParseSemicolonLogLine(line, dayOffset, back)) std::abort();
    const std::vector<std::string> again = NativeLines(back);
    if (again.size() != 1 || again[0] != line) std::abort();
  }
  Store.SaveMessages(File, tmsf_Simulator, nullptr, false);
  TRawMessages loaded(Store.GetMaxMessages());
  const TLogLoadReport report = LoadMessageFile(File, loaded, nullptr);
  if (report.Skipped != 0 || NativeLines(loaded) != lines) std::abort();
}

}  // namespace
}  // namespace tidewell

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace tidewell;
  static const bool initialised = Init();
  (void)initialised;
  // The scratch files go when the run ends.
  static const struct Scratch {
    std::string Name =
        (std::filesystem::temp_directory_path() / ("tw_fuzz_log_" + std::to_string(getpid()) + ".log")).string();
    std::string Saved =
        (std::filesystem::temp_directory_path() / ("tw_fuzz_log_" + std::to_string(getpid()) + "_saved.log")).string();
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove(Name, ec);
      std::filesystem::remove(Saved, ec);
    }
  } scratch;
  const std::string& file = scratch.Name;
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);

  TRawMessages lines(1000);
  double dayOffset = 0;
  for (size_t start = 0; start <= text.size();) {
    // Lines end where the log reader ends them: at CR LF, LF or a lone CR.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(text.substr(start, end - start));
    ParseSemicolonLogLine(line, dayOffset, lines);
    ParseTaggedLogLine(line, lines);
    start = end + 1;
  }
  CheckRoundTrip(lines, scratch.Saved);

  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  TRawMessages store(1000);
  LoadMessageFile(file, store, nullptr);
  CheckRoundTrip(store, scratch.Saved);
  return 0;
}
