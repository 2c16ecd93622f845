// A recorded mix of port traffic (gateway frames with joined and raw fast packets and doubled DLEs, NMEA 0183
// sentences between them) goes through a handler set, as a port thread feeds it, into the NMEA 2000 and
// NMEA 0183 receive handlers; every message that reaches a callback is written out through its text views
// (columns, times, parsed lines, CSV fields, every 25th as HTML) and compared with the expected text checked
// in beside the recording. Any change of a single character in the views fails here.
//
// The recording and its expected text were written once by this test:
//   TW_REWRITE_RECORDING=1 build/release/node/node_tests --gtest_filter='ReceiveRoadRegression.*'
// and must not be rewritten to make a change pass; a deliberate change of a view updates the expected text
// and says why in its commit.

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
#include "testsupport/build_paths.h"
#include "testsupport/fake_clock.h"
#include "testsupport/node_harness.h"
#include "testsupport/receive_mix.h"
#include "testsupport/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tidewell {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSeed = 20240501;
constexpr int64_t kItems = 3000;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Every view of one message, in a fixed layout. The parsed lines are also appended to Buffer, which the
// caller keeps for all messages as the text views do, and must be the same lines.
void WriteViews(const IRawMessage& m, int64_t n, std::string& out, TParsedLines& Buffer) {
  out += "#" + std::to_string(n) + " " + m.GetMsgType() + "\n";
  out += "id=" + m.GetMsgID() + "|sender=" + m.GetSender() + "|dest=" + m.GetDestination() +
         "|prio=" + m.GetPriority() + "|msg=" + m.GetMessage() + "|desc=" + m.GetDescription() + "\n";
  out += "data=" + m.GetData() + "\n";
  out += "raw=" + m.GetRawString() + "\n";
  out += "time=" + m.GetLocalTimeString() + "|utc=" + m.GetUTCTimeString() + "\n";
  std::vector<std::string> lines;
  m.GetParsedData(&lines);
  for (const auto& l : lines) out += "P " + l + "\n";
  const size_t first = Buffer.Count();
  m.AppendParsedLines(Buffer);
  std::vector<std::string> appended;
  Buffer.AppendTo(appended, first);
  if (appended != lines) out += "!! appended parsed lines differ\n";
  std::vector<std::string> fields;
  m.GetFieldsData(&fields, TFormatSettings{});
  out += "F";
  for (const auto& f : fields) out += "|" + f;
  out += "\n";
  if (n % 25 == 0) {
    std::string html;
    m.GetAsHtml(&html);
    out += "H " + html + "\n";
  }
}

class ReceiveRoadRegression : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    zone.emplace("UTC");
    InitMessageClock();
    InitDataTypes();
    BuildPGNDatabase();
    InitN2kMessageDefinitions();
    BuildNMEA0183Definitions();
    InitN2kMessages();
    InitNMEA0183Messages();
  }
  // The texts are written in UTC; the suites after this one get the process's own zone back.
  static void TearDownTestSuite() { zone.reset(); }
  static inline std::optional<test::ScopedTimeZone> zone;
};

TEST_F(ReceiveRoadRegression, RecordedMixGivesTheExpectedTexts) {
  const fs::path recording = test::TestDataDir() / "receive_mix.bin";
  const fs::path expectedFile = test::TestDataDir() / "receive_mix.expected.txt";
  const bool rewrite = std::getenv("TW_REWRITE_RECORDING") != nullptr;
  if (rewrite) WriteFile(recording, test::MakeReceiveMix(kSeed, kItems).Bytes);
  const std::string bytes = ReadFile(recording);
  ASSERT_GT(bytes.size(), 10000u) << recording;

  test::FakeClock clock;
  test::ScopedProcessClock useClock(clock);
  std::mutex lock;
  std::vector<IRawMessagePtr> got;
  int64_t counted = 0;
  {
    TNMEA2000Handler n2k("N2k", true);
    n2k.SetReceivedMessageHandlingEnabled(false);
    TNMEA0183Handler sentences("N2k");
    TProtocolHandlers set(true);
    set.AddHandler(MakeProtocolHandler(sentences));
    set.AddHandler(MakeProtocolHandler(n2k));
    // Sentences are delivered on the feeding thread and frames on the handler's: each kind keeps its own
    // order, so they are written out in two runs.
    std::vector<IRawMessagePtr> n2kGot, sentenceGot;
    n2k.SetOnReceiveMsg([&](const IRawMessagePtr& m) {
      std::lock_guard g(lock);
      n2kGot.push_back(m);
    });
    sentences.SetOnReceiveMsg([&](const IRawMessagePtr& m) { sentenceGot.push_back(m); });
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // Reads of 2,000 bytes, as a port thread makes them; frames and sentences cross the read boundaries.
    for (size_t at = 0; at < bytes.size(); at += 2000) {
      const size_t n = std::min<size_t>(2000, bytes.size() - at);
      // Time moves between reads (on the feeding thread, which takes every arrival time).
      clock.AdvanceNs(17'345'678);
      int32_t count = 0;
      set.HandleData(std::span<const uint8_t>(p + at, n), static_cast<uint32_t>(n), count);
      counted += count;
    }
    const test::GatewayFrames frames = test::ParseGatewayFrames(bytes);
    const TN2kFrameErrors e = n2k.FrameErrors();
    EXPECT_EQ(e.BadChecksum + e.BadLength + e.BadFraming, 0u);
    const int64_t expectedN2k = static_cast<int64_t>(frames.Bodies.size());
    EXPECT_EQ(counted, expectedN2k + static_cast<int64_t>(sentenceGot.size()));
    // Every frame, and the joined packets and gap reports on top.
    ASSERT_TRUE(test::WaitUntil([&] {
      std::lock_guard g(lock);
      return static_cast<int64_t>(n2kGot.size()) >= expectedN2k;
    }));
    // The joined packets and gap reports come with the frame that ends them: once the count stands still
    // for a while, the handler's queue is empty.
    auto count = [&] {
      std::lock_guard g(lock);
      return n2kGot.size();
    };
    ASSERT_TRUE(test::WaitUntil([&] {
      const size_t before = count();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return count() == before;
    }));
    std::lock_guard g(lock);
    got = n2kGot;
    got.insert(got.end(), sentenceGot.begin(), sentenceGot.end());
  }

  std::string text;
  int64_t n = 0;
  TParsedLines buffer;
  for (const auto& m : got) WriteViews(*m, ++n, text, buffer);
  if (rewrite) WriteFile(expectedFile, text);
  const std::string expected = ReadFile(expectedFile);
  ASSERT_FALSE(expected.empty()) << expectedFile;
  if (text == expected) return;
  // Show the first line that differs rather than megabytes of text.
  std::istringstream a(text), b(expected);
  std::string la, lb;
  int line = 0;
  while (true) {
    const bool ha = static_cast<bool>(std::getline(a, la));
    const bool hb = static_cast<bool>(std::getline(b, lb));
    ++line;
    if (!ha && !hb) break;
    if (!ha || !hb || la != lb) {
      ADD_FAILURE() << "first difference at line " << line << "\n got:      " << (ha ? la : "<end>")
                    << "\n expected: " << (hb ? lb : "<end>");
      return;
    }
  }
}

}  // namespace
}  // namespace tidewell
