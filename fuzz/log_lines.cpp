// Any bytes as a message log: each line as a native and as a tagged line, and the whole as a log file.
// An NMEA 2000 message that loaded must write a log line that loads as the same message again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "messages/message_clock.h"
#include "messages/message_logs.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"
#include "messages/raw_messages.h"

namespace tidewell {
namespace {

bool Init() {
  InitMessageClock();
  InitN2kMessages();
  InitNMEA0183Messages();
  InitMessageLogs();
  return true;
}

void CheckRoundTrip(const TRawMessages& Store) {
  int64_t lo = 0, hi = 0, all = 0;
  Store.GetViewMinMax(lo, hi, all);
  for (int64_t i = lo; i < hi; ++i) {
    auto m = std::dynamic_pointer_cast<TN2kMessage>(Store.GetMessage(i));
    if (!m) continue;
    const std::string line = m->GetRawString();
    const size_t pri = line.find("Pri:");
    if (pri == std::string::npos) continue;
    IRawMessagePtr back = ParseN2kLine("x", 0, line.substr(pri));
    if (!back) std::abort();
    const std::string again = back->GetRawString();
    if (again.substr(again.find("Pri:")) != line.substr(pri)) std::abort();
  }
}

}  // namespace
}  // namespace tidewell

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace tidewell;
  static const bool initialised = Init();
  (void)initialised;
  // The scratch file goes when the run ends.
  static const struct Scratch {
    std::string Name =
        (std::filesystem::temp_directory_path() / ("tw_fuzz_log_" + std::to_string(getpid()) + ".log")).string();
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove(Name, ec);
    }
  } scratch;
  const std::string& file = scratch.Name;
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);

  TRawMessages lines(1000);
  double dayOffset = 0;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(text.substr(start, end - start));
    ParseSemicolonLogLine(line, dayOffset, lines);
    ParseTaggedLogLine(line, lines);
    start = end + 1;
  }
  CheckRoundTrip(lines);

  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  TRawMessages store(1000);
  LoadMessageFile(file, store, nullptr);
  CheckRoundTrip(store);
  return 0;
}
