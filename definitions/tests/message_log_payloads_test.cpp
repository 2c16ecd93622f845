// Message logs with the payloads of the real protocols: what a log saves reads back as the same messages.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/nmea0183_definitions.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "messages/message_logs.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"
#include "messages/raw_messages.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using test::TempDir;

// Tests log files in three ways: native logs go from one store into a second one, hand-written
// tagged lines are loaded directly, and CSV files are parsed by Python, so that their reader is
// not our own code. Messages built by N2k() and Sentence() pass through TRawMessages, and Held()
// lists a store's content for comparison by index. The definition tables are set up once and
// shared by the suite, while each test has its own stores and directory.
class LogPayloads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitDataTypes(DotFormatSettings());
    BuildNMEA0183Definitions();
    InitNMEA0183Messages();
    FillEnumDescriptions();
    BuildPGNDatabase();
    InitN2kMessages();
    InitN2kMessageDefinitions();
    InitMessageLogs();
  }

  // Broadcasts (255) at priority 2, the payload added byte by byte between StartMsg and EndMsg.
  // The fixed stamp makes the times in a log independent of when the test runs.
  static IRawMessagePtr N2k(int32_t source, int32_t pgn, const std::vector<uint8_t>& data, TDateTime utc) {
    auto msg = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
    msg->StartMsg(source, 255, 2, pgn);
    for (uint8_t b : data) msg->AddByte(b);
    msg->EndMsg();
    msg->SetTimeStamp(utc);
    return msg;
  }

  static IRawMessagePtr Sentence(const std::string& text, TDateTime utc, const std::string& source = "NMEA0183 in") {
    return std::make_shared<TNMEA0183Msg>(source, utc,
                                          std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                          static_cast<int32_t>(text.size()));
  }

  TempDir dir;
};

// Returns what the script prints when given file as sys.argv[1]. The paths stand in single quotes
// for the shell, so blanks in them are fine but a single quote is not. If popen fails the result
// is empty, and the JSON parser in CsvRows throws on that.
std::string RunPython(const std::string& script, const std::string& file) {
  TempDir scratch;
  const auto path = scratch.Write("read.py", script);
  FILE* pipe = popen(("/usr/bin/python3 '" + path.string() + "' '" + file + "'").c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  // pclose waits for Python and gives its exit status, so a script that raises shows up here.
  // EXPECT is used because gtest's ASSERT macros need a function returning void.
  EXPECT_EQ(pclose(pipe), 0) << out;
  return out;
}

// The rows of a CSV file as Python's csv module reads them.
nlohmann::json CsvRows(const std::string& file) {
  // newline='' leaves line ends to the csv module, which needs them untouched to read line breaks
  // inside quoted cells. Every cell arrives as a string, numbers too.
  return nlohmann::json::parse(RunPython(
      "import csv, json, sys\nprint(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))))\n",
      file));
}

// Every message of the store, oldest first.
std::vector<IRawMessagePtr> Held(const TRawMessages& store) {
  std::vector<IRawMessagePtr> out;
  int64_t lo = 0, hi = 0, all = 0;
  store.GetViewMinMax(lo, hi, all);
  // The range is half open: lo 0 and hi 3 give messages 0, 1 and 2, equal bounds give none.
  for (int64_t i = lo; i < hi; ++i) out.push_back(store.GetMessage(i));
  return out;
}

TEST_F(LogPayloads, NmeaSentencesReadBackFromNativeLogs) {
  TRawMessages store(100);
  const TDateTime t0 = 45413.5;
  store.AddMessage(Sentence("$HCHDT,123.4,T*2F", t0 + 0.001 / 86400));
  store.AddMessage(
      Sentence("$GPRMC,120000.00,A,6009.6590,N,02458.1234,E,5.2,123.4,010524,7.1,E,A*00", t0 + 1.5 / 86400, "N2k in"));
  store.AddMessage(Sentence("!AIVDM,1,1,,A,13aG?P0P00PD;88MD5MTDww@2<0L,0*5C", t0 + 2 / 86400.0));
  const std::string file = (dir / "nmea.log").string();
  store.SaveMessages(file, tmsf_Simulator, nullptr, false);

  TRawMessages loaded(100);
  const TLogLoadReport report = LoadMessageFile(file, loaded, nullptr);
  EXPECT_EQ(report.Skipped, 0);
  const auto a = Held(store), b = Held(loaded);
  ASSERT_EQ(b.size(), a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(b[i]->GetMsgType(), "NMEA0183");
    EXPECT_EQ(b[i]->GetSource(), a[i]->GetSource());
    // Compared as text, to the millisecond, because the last bits of a double need not survive
    // being written out.
    EXPECT_EQ(b[i]->GetUTCTimeString(), a[i]->GetUTCTimeString());
    EXPECT_EQ(b[i]->GetRawString(), a[i]->GetRawString());
  }
}

TEST_F(LogPayloads, TaggedNmeaLines) {
  // The second element has a time but no sentence, and must be counted as skipped, not added as an
  // empty message.
  const std::string file = dir.Write("skipper.xml",
                                     "<N0183Msg TimeStamp=\"2024-05-01T12:00:00.250Z\">$HCHDT,123.4,T*2F</N0183Msg>\r\n"
                                     "<N0183Msg TimeStamp=\"2024-05-01T12:00:01.000Z\"></N0183Msg>\r\n")
                               .string();
  TRawMessages store(100);
  const TLogLoadReport report = LoadMessageFile(file, store, nullptr);
  EXPECT_EQ(report.Added, 1);
  EXPECT_EQ(report.Skipped, 1);
  const auto held = Held(store);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0]->GetSource(), "OpenSkipper");
  EXPECT_EQ(held[0]->GetUTCTimeString(), "2024-05-01T12:00:00.250Z");
  EXPECT_EQ(std::static_pointer_cast<TNMEA0183Msg>(held[0])->GetMsg(), "$HCHDT,123.4,T*2F");
}

TEST_F(LogPayloads, NmeaCsvReadsBackInPython) {
  TRawMessages store(100);
  store.AddMessage(Sentence("$HCHDT,123.4,T*2F", 45413.5));
  store.AddMessage(Sentence("$IIMWV,045.0,R,12.5,N,A*00", 45413.75));
  const std::string file = (dir / "nmea.csv").string();
  store.SaveMessages(file, tmsf_CSV, nullptr, false);
  const auto rows = CsvRows(file);
  ASSERT_EQ(rows.size(), 3u);
  const auto held = Held(store);
  for (size_t i = 0; i < held.size(); ++i) {
    std::vector<std::string> expected;
    held[i]->GetFieldsData(&expected, DotFormatSettings());
    // Row 0 holds the column titles, so message i is row i + 1. Comparing whole vectors also
    // checks the number and order of the cells.
    EXPECT_EQ(rows[i + 1].get<std::vector<std::string>>(), expected);
  }
}

TEST_F(LogPayloads, Nmea2000MessagesReadBackFromNativeLogs) {
  TRawMessages store(100);
  std::vector<uint8_t> longData(200);
  // Gives 200 different byte values, as 7 is odd and the cast keeps the remainder by 256: byte 37
  // is 259 - 256 = 3. A lost or swapped byte therefore shows, and line feed (byte 38) and carriage
  // return (byte 75) are among the values.
  for (size_t i = 0; i < longData.size(); ++i) longData[i] = static_cast<uint8_t>(i * 7);
  store.AddMessage(N2k(10, 127250, {0xFF, 0x10, 0x27, 0xFF, 0x7F, 0xFF, 0x7F, 0xFC}, 45413.5 + 0.001 / 86400));
  store.AddMessage(N2k(22, 126996, longData, 45413.5 + 2.5 / 86400));
  store.AddMessage(Sentence("$HCHDT,123.4,T*2F", 45413.5 + 3 / 86400.0));
  const std::string file = (dir / "mixed.log").string();
  store.SaveMessages(file, tmsf_Simulator, nullptr, false);

  TRawMessages loaded(100);
  const TLogLoadReport report = LoadMessageFile(file, loaded, nullptr);
  EXPECT_EQ(report.Skipped, 0);
  const auto a = Held(store), b = Held(loaded);
  ASSERT_EQ(b.size(), a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(b[i]->GetMsgType(), a[i]->GetMsgType());
    EXPECT_EQ(b[i]->GetSource(), a[i]->GetSource());
    EXPECT_EQ(b[i]->GetUTCTimeString(), a[i]->GetUTCTimeString());
    EXPECT_EQ(b[i]->GetRawString(), a[i]->GetRawString()) << "payloads come back whole, however long";
  }
  const auto heading = std::dynamic_pointer_cast<TN2kMessage>(b[0]);
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->PGN(), 127250u);
  // Payload bytes 0x10 0x27 are little-endian 0x2710 = 10000, and 10000 steps of 1e-4 rad make
  // 1.0.
  EXPECT_NEAR(heading->GetFieldValue(2), 1.0, 1e-9);
}

TEST_F(LogPayloads, TaggedNmea2000Lines) {
  // The first eight digits are the CAN id 0x09F1120A: its lowest byte 0x0A is source 10, the 18
  // bits above are 0x1F112 = 127250, and the three above those are priority 2. The remaining
  // sixteen digits are the payload.
  const std::string file =
      dir.Write("skipper.xml", "<N2kMsg TimeStamp=\"2024-05-01T12:00:00.000Z\">09F1120AFF1027FF7FFF7FFC</N2kMsg>\n")
          .string();
  TRawMessages store(100);
  EXPECT_EQ(LoadMessageFile(file, store, nullptr).Added, 1);
  const auto msg = std::dynamic_pointer_cast<TN2kMessage>(store.GetMessage(0));
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->GetSource(), "OpenSkipper");
  EXPECT_EQ(msg->PGN(), 127250u);
  EXPECT_EQ(msg->Source(), 10);
  EXPECT_NEAR(msg->GetFieldValue(2), 1.0, 1e-9);
}

TEST_F(LogPayloads, Nmea2000CsvReadsBackInPython) {
  TRawMessages store(100);
  store.AddMessage(N2k(10, 127250, {0xFF, 0x10, 0x27, 0xFF, 0x7F, 0xFF, 0x7F, 0xFC}, 45413.5));
  store.AddMessage(N2k(22, 130306, {0x01, 0x10, 0x27, 0x10, 0x27, 0xFA, 0xFF, 0xFF}, 45413.75));
  const std::string file = (dir / "n2k.csv").string();
  store.SaveMessages(file, tmsf_CSV, nullptr, false);
  const auto rows = CsvRows(file);
  ASSERT_EQ(rows.size(), 3u);
  const auto held = Held(store);
  for (size_t i = 0; i < held.size(); ++i) {
    std::vector<std::string> expected;
    held[i]->GetFieldsData(&expected, DotFormatSettings());
    // Without this, the comparison would also pass if both sides lacked the field values.
    EXPECT_GT(expected.size(), 7u) << "the message's field values follow the base entries";
    EXPECT_EQ(rows[i + 1].get<std::vector<std::string>>(), expected);
  }
}

// A raw CAN frame's Message column holds its CAN id as "0x" and eight lower-case hexadecimal digits.
TEST_F(LogPayloads, ARawCANFrameIsWrittenWithItsCANIdAsTheMessage) {
  auto frame = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  // With one argument StartMsg takes the whole CAN id. Its leading zero shows whether the column
  // is padded to eight digits.
  frame->StartMsg(0x09F10D0A);
  frame->AddByte(1);
  frame->EndMsg();
  frame->SetTimeStamp(45413.5);
  ASSERT_TRUE(frame->IsRawCAN());
  TRawMessages store(100);
  store.AddMessage(frame);
  const std::string file = (dir / "can.csv").string();
  store.SaveMessages(file, tmsf_CSV, nullptr, false);
  const auto rows = CsvRows(file);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_GT(rows[1].size(), 5u);
  EXPECT_EQ(rows[0][5], "Message");
  EXPECT_EQ(rows[1][5], "0x09f10d0a");
}

}  // namespace
}  // namespace tidewell
