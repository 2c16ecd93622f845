#include "messages/message_logs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/text_encoding.h"
#include "messages/message_clock.h"
#include "messages/message_registry.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"
#include "messages/tests/recording_progress.h"
#include "messages/tests/test_messages.h"
#include "messages/text_file_reader.h"
#include "testsupport/comma_locale.h"
#include "testsupport/leak_check_pause.h"
#include "testsupport/peer_skip.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using test::kT0;
using test::RecordingProgress;
using test::Sec;
using test::TempDir;

// A message of a made-up protocol whose payload is any text beginning with "P:"; the parts of the payload
// between '|' are its CSV field entries.
class TPayloadMessage : public TRawMessage {
 public:
  TPayloadMessage(std::string source, TDateTime utc, const std::string& payload)
      : TRawMessage(std::move(source), utc, std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()),
                    static_cast<int32_t>(payload.size())) {}

  std::string Payload() const { return std::string(FData.begin(), FData.begin() + MsgLen); }
  std::string GetTitle() const override { return "Payload"; }
  std::string GetMsgType() const override { return "Pay"; }
  std::string GetMsgID() const override { return Payload(); }
  std::string GetSender() const override { return "1"; }
  std::string GetDestination() const override { return "255"; }
  std::string GetPriority() const override { return "2"; }
  std::string GetMessage() const override { return "Pay"; }
  std::string GetDescription() const override { return "a payload"; }
  std::string GetData() const override { return Payload(); }
  std::string GetRawString() const override { return GetLogPrefix() + "; " + Payload(); }
  void GetFieldsData(std::vector<std::string>* FieldsData, const TFormatSettings& Fmt) const override {
    TRawMessage::GetFieldsData(FieldsData, Fmt);
    if (!FieldsData) return;
    std::string rest = Payload().substr(2);
    for (size_t at; (at = rest.find('|')) != std::string::npos; rest.erase(0, at + 1))
      FieldsData->push_back(rest.substr(0, at));
    FieldsData->push_back(rest);
  }
};

// Characters of a UTF-8 text.
size_t Utf8Chars(const std::string& s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

IRawMessagePtr CreatePayload(const std::string& source, TDateTime time, const std::string& data) {
  if (data.rfind("P:", 0) != 0) return nullptr;
  return std::make_shared<TPayloadMessage>(source, time, data);
}

class MessageLogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::MessageTestClock();
    static std::once_flag once;
    std::call_once(once, [] {
      RegisterTextMessageCreator("Pay", CreatePayload);
      RegisterMessageCreator("PayMsg", CreatePayload);
      InitMessageLogs();
      InitMessageLogs();  // a second start-up call changes nothing
    });
  }

  std::string File(const std::string& name) const { return (dir / name).string(); }

  static std::shared_ptr<TPayloadMessage> Msg(const std::string& payload, TDateTime utc = kT0,
                                              const std::string& source = "Pay in") {
    return std::make_shared<TPayloadMessage>(source, utc, payload);
  }

  // The payloads of the store's held messages, oldest first.
  static std::vector<std::string> Payloads(const TRawMessages& store) {
    std::vector<std::string> out;
    int64_t lo = 0, hi = 0, all = 0;
    store.GetViewMinMax(lo, hi, all);
    for (int64_t i = lo; i < hi; ++i)
      out.push_back(std::static_pointer_cast<TPayloadMessage>(store.GetMessage(i))->Payload());
    return out;
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      out.push_back(text.substr(at, end - at));
    EXPECT_EQ(at, text.size()) << "every line, the last included, ends with CR LF";
    return out;
  }

  TempDir dir;
};

std::string RunPython(const std::string& script, const std::string& arg) {
  TempDir scratch;
  const auto file = scratch.Write("check.py", script);
  const std::string command = "/usr/bin/python3 '" + file.string() + "' '" + arg + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(pipe), 0) << out;
  return out;
}

// Reads a CSV file with Python's csv module and gives every row, and for each data row the UTC day count that
// Python's datetime computes from an ISO time given in the last entry (null for a row without one).
nlohmann::json ReadCsvWithPython(const std::string& file, char delimiter) {
  const std::string script = std::string(R"(
import csv, datetime, json, sys
rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), delimiter=')") +
                             delimiter + R"('))
epoch = datetime.datetime(1899, 12, 30)
days = []
for r in rows[1:]:
    try:
        t = datetime.datetime.strptime(r[-1], '%Y-%m-%dT%H:%M:%S.%fZ')
        days.append((t - epoch) / datetime.timedelta(days=1))
    except ValueError:
        days.append(None)
print(json.dumps({'rows': rows, 'days': days}))
)";
  return nlohmann::json::parse(RunPython(script, file));
}

// ---- Saving

TEST_F(MessageLogs, NativeLogReadsBackWithSourcesTimesAndPayloads) {
  TRawMessages store(100);
  // A payload a log line holds whole: as many characters as a line's data may have, "Ä" among them.
  std::string longPayload = "P:";
  while (Utf8Chars(longPayload) < LogLineDataMaxChars - 3) longPayload += Utf8Chars(longPayload) % 7 ? "x" : "\xC3\x84";
  longPayload += "end";
  ASSERT_EQ(Utf8Chars(longPayload), LogLineDataMaxChars);
  store.AddMessage(Msg("P:first", kT0 + Sec(0.001)));
  store.AddMessage(Msg("P:second; with ; semicolons", kT0 + Sec(59.999), "N2k in"));
  store.AddMessage(Msg(longPayload, kT0 + Sec(86400.5), "Ä longer source name"));
  store.AddMessage(Msg("P:ünïcödé", kT0 - Sec(3600.25), "x"));
  const std::string file = File("log.txt");
  store.SaveMessages(file, tmsf_Simulator, nullptr, false);

  const std::vector<std::string> lines = Lines(TempDir::Read(file));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Pay in;       2024-05-01T12:00:00.001Z; P:first");

  TRawMessages loaded(100);
  const TLogLoadReport report = LoadMessageFile(file, loaded, nullptr);
  EXPECT_EQ(report.Added, 4);
  EXPECT_EQ(report.Skipped, 0);
  ASSERT_EQ(loaded.CountAll(), 4);
  for (int64_t i = 0; i < 4; ++i) {
    const auto a = std::static_pointer_cast<TPayloadMessage>(store.GetMessage(i));
    const auto b = std::static_pointer_cast<TPayloadMessage>(loaded.GetMessage(i));
    EXPECT_EQ(b->GetSource(), a->GetSource());
    EXPECT_EQ(b->GetUTCTimeString(), a->GetUTCTimeString());
    EXPECT_NEAR(b->GetUTCTimeStamp(), a->GetUTCTimeStamp(), Sec(0.0005));
    EXPECT_EQ(b->Payload(), a->Payload());
  }
}

// A log line's data holds at most 1000 characters: a longer one (from another program's log) is cut there, a
// character not split, and the blanks the cut leaves at its end go too. What a log read that way holds, a native
// log saved from it holds again: the sentences read from native and from tagged lines, payloads with blanks and
// control characters around them and payloads cut to their first 1000 characters alike.
TEST_F(MessageLogs, PayloadsReadFromAnyLogWriteLinesThatReadBackTheSame) {
  InitNMEA0183Messages();
  std::string sentence = "$GPTXT,01,01,02,";
  while (Utf8Chars(sentence) < 998) sentence += Utf8Chars(sentence) % 5 ? "a" : "\xC3\xA9";
  // Characters 999 and 1000 are a blank and a 'b'; then "Ü" straddles nothing but lies past the cut.
  const std::string cutAfterBlank = sentence + " b\xC3\x9C and more";
  const std::string cutAtBlank = sentence + "x  tail";
  // Bytes that are no UTF-8 (a lone continuation byte, a sequence cut short) are a character each, as the sentence
  // reads them ('?').
  std::string broken = "$GPTXT,01,01,02,";
  while (broken.size() < 1200) broken += broken.size() % 9 ? "a\xBE" : "\xE2\x82";
  std::string brokenText;
  for (size_t i = 0; brokenText.size() < LogLineDataMaxChars; ++i) brokenText += broken[i] & 0x80 ? '?' : broken[i];
  const std::string native = "GPS in; 2024-05-01T12:00:00.000Z;   " + cutAfterBlank + "\r\n" +
                             "GPS in; 2024-05-01T12:00:01.000Z; " + cutAtBlank + "\r\n" +
                             "GPS in; 2024-05-01T12:00:02.000Z; \t$GPHDT,123.4,T*31 \t\r\n" +
                             "GPS in; 2024-05-01T12:00:03.000Z; " + broken + "\r\n";
  const std::string tagged = "<N0183Msg TimeStamp=\"2024-05-01T12:00:00.000Z\"> " + cutAfterBlank + "</N0183Msg>\n" +
                             "<N0183Msg TimeStamp=\"2024-05-01T12:00:01.000Z\">" + cutAtBlank + "</N0183Msg>\n" +
                             "<N0183Msg TimeStamp=\"2024-05-01T12:00:02.000Z\">\t$GPHDT,123.4,T*31 </N0183Msg>\n" +
                             "<N0183Msg TimeStamp=\"2024-05-01T12:00:03.000Z\">  \t </N0183Msg>\n" +
                             "<N0183Msg TimeStamp=\"2024-05-01T12:00:03.000Z\">; $GPHDT,123.4,T*31</N0183Msg>\n" +
                             "<N0183Msg TimeStamp=\"2024-05-01T12:00:03.000Z\">" + broken + "</N0183Msg>\n";
  const std::vector<std::string> texts = {sentence + " b", sentence + "x", "$GPHDT,123.4,T*31", brokenText};
  for (const auto& [name, content] : {std::pair{"native.txt", native}, std::pair{"tagged.xml", tagged}}) {
    SCOPED_TRACE(name);
    TRawMessages read(10);
    const TLogLoadReport report = LoadMessageFile(dir.Write(name, content).string(), read, nullptr);
    ASSERT_EQ(read.CountAll(), 4);
    for (int64_t i = 0; i < 4; ++i) {
      const auto m = std::dynamic_pointer_cast<TNMEA0183Msg>(read.GetMessage(i));
      ASSERT_TRUE(m);
      const std::string& expected = texts[static_cast<size_t>(i)];
      EXPECT_TRUE(m->GetMsg() == expected)
          << Utf8Chars(m->GetMsg()) << " characters ending \""
          << m->GetMsg().substr(m->GetMsg().size() - std::min<size_t>(m->GetMsg().size(), 12)) << "\", not "
          << Utf8Chars(expected) << " ending \""
          << expected.substr(expected.size() - std::min<size_t>(expected.size(), 12)) << "\"";
    }
    EXPECT_EQ(Utf8Chars(std::dynamic_pointer_cast<TNMEA0183Msg>(read.GetMessage(0))->GetMsg()), LogLineDataMaxChars);
    EXPECT_EQ(report.Skipped, std::string(name) == "tagged.xml" ? 2 : 0)
        << "a payload of blanks only is none, and one without a start character is no sentence";

    const std::string saved = File("saved.log");
    read.SaveMessages(saved, tmsf_Simulator, nullptr, false);
    TRawMessages again(10);
    EXPECT_EQ(LoadMessageFile(saved, again, nullptr).Skipped, 0);
    ASSERT_EQ(again.CountAll(), 4);
    for (int64_t i = 0; i < 4; ++i) EXPECT_EQ(again.GetMessage(i)->GetRawString(), read.GetMessage(i)->GetRawString());
  }
}

// Messages of the program's own kinds whose sources (any text but ';' can be one, as the native reader takes
// everything before the first ';') begin or end like something else: saved and loaded again, the log holds the
// same messages, also when such a message comes first in the file.
TEST_F(MessageLogs, SourcesOfAnyShapeReadBackAsSaved) {
  InitN2kMessages();
  InitNMEA0183Messages();
  const auto n2k = [](const std::string& source, TDateTime t) {
    return ParseN2kLine(source, t, "Pri:2; PGN:127250; Source: 10; Dest: 255; Len:  3; Data:1027FF");
  };
  const auto sentence = [](const std::string& source, TDateTime t, const std::string& text) {
    return ParseN0183Line(source, t, text);
  };
  const struct {
    const char* name;
    std::vector<IRawMessagePtr> messages;
    const char* fileStart;  // the first bytes of the saved file
  } cases[] = {
      {"a source holding the payload's first key",
       {n2k("N2k Pri:7 in", kT0), sentence("x Pri:1 y", kT0 + Sec(1), "$GPTXT,01,01,02,Pri:3")},
       "N2k Pri:7 in;"},
      {"a source and a sentence shaped like a tagged line",
       {sentence("<N0183Msg TimeStamp=\"2024-05-01T12:00:00.000Z\">$GPTXT,x</N0183Msg> in", kT0, "$GPTXT,01,01,02,<b>"),
        n2k("<N2kMsg", kT0 + Sec(1))},
       "<N0183Msg TimeStamp="},
      {"a source beginning with the bytes of a UTF-8 byte-order mark",
       {n2k("\xEF\xBB\xBFN2k in", kT0), n2k("\xEF\xBB\xBFN2k in", kT0 + Sec(1))},
       "\xEF\xBB\xBF\xEF\xBB\xBFN2k in;"},
      {"a source beginning with the bytes of a UTF-16 byte-order mark",
       {sentence("\xFF\xFEGPS in", kT0, "$GPTXT,01,01,02,a"), n2k("\xFE\xFFN2k in", kT0 + Sec(1))},
       "\xEF\xBB\xBF\xFF\xFEGPS in;"},
  };
  // One case at a time, so that a case that fails leaves the others to run.
  const auto check = [&](const auto& c) {
    SCOPED_TRACE(c.name);
    TRawMessages store(10);
    for (const IRawMessagePtr& m : c.messages) {
      ASSERT_TRUE(m);
      store.AddMessage(m);
    }
    const std::string file = File("shapes.log");
    store.SaveMessages(file, tmsf_Simulator, nullptr, false);
    EXPECT_EQ(TempDir::Read(file).rfind(c.fileStart, 0), 0u) << TempDir::Read(file);

    TRawMessages loaded(10);
    const TLogLoadReport report = LoadMessageFile(file, loaded, nullptr);
    EXPECT_EQ(report.Skipped, 0);
    ASSERT_EQ(loaded.CountAll(), store.CountAll());
    for (int64_t i = 0; i < store.CountAll(); ++i) {
      EXPECT_EQ(loaded.GetMessage(i)->GetSource(), store.GetMessage(i)->GetSource());
      EXPECT_EQ(loaded.GetMessage(i)->GetMsgType(), store.GetMessage(i)->GetMsgType());
      EXPECT_EQ(loaded.GetMessage(i)->GetRawString(), store.GetMessage(i)->GetRawString());
    }
  };
  for (const auto& c : cases) check(c);
}

TEST_F(MessageLogs, CsvReadsBackInPythonWithTheSameFieldsAndDayCounts) {
  TRawMessages store(100);
  const std::vector<std::string> payloads = {
      "P:plain|1.5|two words",
      "P:comma, inside|say \"hi\"|semi;colon",
      "P:|tab\there|ünïcödé|line\nbreak",
      "P:",
  };
  for (size_t i = 0; i < payloads.size(); ++i) store.AddMessage(Msg(payloads[i], kT0 + Sec(1.25 * i + 0.001)));
  const std::string file = File("log.csv");
  store.SaveMessages(file, tmsf_CSV, nullptr, false);

  const std::string text = TempDir::Read(file);
  EXPECT_EQ(text.substr(0, text.find("\r\n")),
            "Interface,\"Timestamp (UTC)\",Source,Destination,Priority,Message,Description,\"Field 1\",\"Field 2\","
            "\"Field 3\",\"Field 4\",\"Field 5\"");
  EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";
  Lines(text);

  // Python reads the rows; the ISO time is appended as an extra entry for its day count.
  TRawMessages withTime(100);
  for (size_t i = 0; i < payloads.size(); ++i) {
    const auto m = std::static_pointer_cast<TPayloadMessage>(store.GetMessage(static_cast<int64_t>(i)));
    withTime.AddMessage(Msg(m->Payload() + "|" + m->GetUTCTimeString(), m->GetUTCTimeStamp()));
  }
  const std::string timed = File("timed.csv");
  withTime.SaveMessages(timed, tmsf_CSV, nullptr, false);
  const nlohmann::json py = ReadCsvWithPython(timed, ',');
  const auto& rows = py["rows"];
  ASSERT_EQ(rows.size(), payloads.size() + 1);
  EXPECT_EQ(rows[0].size(), 12u);
  for (size_t i = 0; i < payloads.size(); ++i) {
    std::vector<std::string> expected;
    const auto m = withTime.GetMessage(static_cast<int64_t>(i));
    m->GetFieldsData(&expected, DotFormatSettings());
    EXPECT_EQ(rows[i + 1].get<std::vector<std::string>>(), expected) << payloads[i];
    EXPECT_NEAR(std::stod(rows[i + 1][1].get<std::string>()), py["days"][i].get<double>(), 1e-9);
    EXPECT_NEAR(m->GetUTCTimeStamp(), py["days"][i].get<double>(), 1e-9);
  }
  EXPECT_DOUBLE_EQ(py["days"][0].get<double>(), 45413.5 + Sec(0.001));
}

TEST_F(MessageLogs, LocaleCsvUsesTheLocalesSeparators) {
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  comma.ListSeparator = ';';
  const std::string file = File("locale.csv");
  {
    TMessageStreamCSVSaver saver(file, comma);
    saver.AddMessage(Msg("P:a;b|1,5|plain", kT0 + Sec(0.5)));
    saver.Save();
  }
  const std::vector<std::string> lines = Lines(TempDir::Read(file));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "Interface;\"Timestamp (UTC)\";Source;Destination;Priority;Message;Description;\"Field 1\";\"Field 2\";"
            "\"Field 3\";\"Field 4\";\"Field 5\"");
  EXPECT_EQ(lines[1], "\"Pay in\";45413,500005787;1;255;2;Pay;\"a payload\";\"a;b\";1,5;plain");
  const nlohmann::json rows = ReadCsvWithPython(file, ';')["rows"];
  EXPECT_EQ(rows[1][7], "a;b");
  EXPECT_EQ(rows[1][1], "45413,500005787");
}

TEST_F(MessageLogs, LocaleCsvTakesTheUsersLocale) {
  test::ScopedCommaLocale generated;
  if (!generated.Active()) GTEST_SKIP() << "no German locale on this system";
  test::ScopedEnv lcAll("LC_ALL", "de_DE.UTF-8");
  [[maybe_unused]] test::LeakCheckPause pause;
  TRawMessages store(10);
  store.AddMessage(Msg("P:x", kT0 + Sec(0.5)));
  const std::string file = File("user.csv");
  store.SaveMessages(file, tmsf_CSVLocale, nullptr, false);
  const std::vector<std::string> lines = Lines(TempDir::Read(file));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "\"Pay in\";45413,500005787;1;255;2;Pay;\"a payload\";x");
  // The plain CSV keeps ',' and '.' whatever the locale.
  store.SaveMessages(file, tmsf_CSV, nullptr, false);
  EXPECT_EQ(Lines(TempDir::Read(file))[1], "\"Pay in\",45413.500005787,1,255,2,Pay,\"a payload\",x");
}

TEST_F(MessageLogs, JoiningQuotesOnlyWhereNeeded) {
  struct Case {
    std::vector<std::string> entries;
    char delimiter;
    const char* expected;
  };
  const Case cases[] = {
      {{""}, ',', "\"\""},
      {{"", ""}, ',', ","},
      {{"a", "b c", "d"}, ',', "a,\"b c\",d"},
      {{"say \"hi\""}, ',', "\"say \"\"hi\"\"\""},
      {{"x\"y"}, ',', "\"x\"\"y\""},
      {{"a;b", "c,d"}, ';', "\"a;b\";c,d"},
      {{"tab\t", "é"}, ',', "\"tab\t\",é"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinCsvRow(c.entries, c.delimiter), c.expected) << c.expected;
}

// Rows of random entries as a plain reading of the rule writes them: entries of every length around the word sizes
// the row writer reads, with blanks, controls, quotes, both delimiters, bytes from 0x80 on and letters, more entries
// than the writer keeps in place, and rows appended after text already there.
TEST_F(MessageLogs, RowsQuoteAsThePlainRuleSays) {
  const auto plainRow = [](const std::vector<std::string>& entries, char delimiter) {
    if (entries.size() == 1 && entries[0].empty()) return std::string("\"\"");
    std::string row;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i > 0) row += delimiter;
      bool quote = false;
      for (const char c : entries[i])
        quote = quote || static_cast<unsigned char>(c) <= ' ' || c == '"' || c == delimiter;
      if (!quote) {
        row += entries[i];
        continue;
      }
      row += '"';
      for (const char c : entries[i]) {
        if (c == '"') row += '"';
        row += c;
      }
      row += '"';
    }
    return row;
  };
  const std::string bytes = std::string("\0\t\x1f !\"\x7f\x80\xa0\xe9\xff,;", 13) + "abcxyzABC0123456789.-";
  uint64_t x = 0x2545F4914F6CDD1Dull;
  const auto next = [&x](uint64_t n) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return x % n;
  };
  for (int row = 0; row < 4000; ++row) {
    std::vector<std::string> entries(next(4) == 0 ? next(40) : 1 + next(20));
    for (std::string& e : entries) {
      const uint64_t length = next(3) == 0 ? next(40) : next(18);
      const bool plain = next(2) == 0;  // often only letters and digits, so that most entries are not quoted
      for (uint64_t i = 0; i < length; ++i) e += plain ? bytes[bytes.size() - 1 - next(21)] : bytes[next(bytes.size())];
    }
    for (const char delimiter : {',', ';'}) {
      ASSERT_EQ(JoinCsvRow(entries, delimiter), plainRow(entries, delimiter)) << row;
      std::string appended = "before\r\n";
      AppendCsvRow(appended, entries, delimiter);
      ASSERT_EQ(appended, "before\r\n" + plainRow(entries, delimiter)) << row;
    }
  }
}

TEST_F(MessageLogs, SavingReportsProgressPerChunkOf500) {
  TRawMessages store(2000);
  for (int i = 0; i < 1200; ++i) store.AddMessage(Msg("P:" + std::to_string(i)));
  auto progress = std::make_shared<RecordingProgress>();
  const std::string file = File("progress.txt");
  store.SaveMessages(file, tmsf_Simulator, progress, false);
  EXPECT_EQ(progress->Calls(),
            (std::vector<std::string>{"Start(1200)", "SetMsg(Saving messages,false)", "Progress(500)", "Progress(1000)",
                                      "Progress(1200)", "EndProgress(,0,false)"}));
  EXPECT_EQ(Lines(TempDir::Read(file)).size(), 1200u);

  auto cancel = std::make_shared<RecordingProgress>(1);
  store.SaveMessages(file, tmsf_CSV, cancel, false);
  EXPECT_EQ(cancel->Calls().back(), "EndProgress(Saving cancelled,500,false)");
  EXPECT_EQ(Lines(TempDir::Read(file)).size(), 501u) << "the header and the first chunk";
}

TEST_F(MessageLogs, SavingOnlyFilteredTakesTheFilteredListWhenThereIsOne) {
  test::RegisterTestFilterCreators();
  TRawMessages store(100);
  for (int i = 0; i < 10; ++i) store.AddMessage(Msg("P:" + std::to_string(i % 2)));
  const std::string file = File("filtered.txt");
  store.SaveMessages(file, tmsf_Simulator, nullptr, true);
  EXPECT_EQ(Lines(TempDir::Read(file)).size(), 10u) << "no filtered list yet: everything";

  store.SetDismissFilters(test::FilterText({std::make_shared<test::TTestFind>(std::vector<uint8_t>{'1'})}));
  store.SetFiltering(true);
  ASSERT_EQ(store.Count(), 5);
  store.SaveMessages(file, tmsf_Simulator, nullptr, true);
  std::vector<std::string> lines = Lines(TempDir::Read(file));
  ASSERT_EQ(lines.size(), 5u);
  for (const auto& l : lines) EXPECT_EQ(l.substr(l.size() - 3), "P:0");
  // With filtering switched off the list still exists and is what SaveOnlyFiltered saves.
  store.SetFiltering(false);
  store.SaveMessages(file, tmsf_Simulator, nullptr, true);
  EXPECT_EQ(Lines(TempDir::Read(file)).size(), 5u);
  store.SaveMessages(file, tmsf_Simulator, nullptr, false);
  EXPECT_EQ(Lines(TempDir::Read(file)).size(), 10u);
}

// A progress interface whose Progress lets messages in, as the recording threads do while a save runs.
class SaveArrivalsProgress final : public IProgress {
 public:
  explicit SaveArrivalsProgress(std::function<void()> arrive) : FArrive(std::move(arrive)) {}
  void Start(int64_t) override {}
  void SetMaxCount(int64_t) override {}
  void SetMsg(const std::string&, bool) override {}
  bool Progress(int64_t) override {
    FArrive();
    return true;
  }
  void ShowCancel(bool) override {}
  void EndProgress(const std::string&, std::chrono::milliseconds, bool) override {}
  bool IsCancelled() override { return false; }

 private:
  std::function<void()> FArrive;
};

// The numbers of the payloads "P:<n>" of a native log's lines, in file order.
std::vector<int> SavedNumbers(const std::string& text) {
  std::vector<int> out;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const std::string line = text.substr(at, end - at);
    out.push_back(std::stoi(line.substr(line.rfind("P:") + 2)));
  }
  return out;
}

std::vector<int> NumbersFrom(int first, int last) {
  std::vector<int> out;
  for (int i = first; i <= last; ++i) out.push_back(i);
  return out;
}

// A store that is not full when the save starts: what arrives during the save is written after what it held, in
// order, without gaps or repeats, until the file holds as many messages as the store can; a store that is cleared
// meanwhile ends the file with what was written. Messages arrive at the save's progress reports, a burst at each.
TEST_F(MessageLogs, WhatArrivesDuringASaveOfAStoreNotFullIsWrittenInOrderUpToItsCapacity) {
  const struct {
    const char* what;
    int capacity, before;
    bool filtered;
    int bursts, burst;  // messages added at each of the first `bursts` reports
    bool clear;         // the store is cleared at the first report, before the burst
    int first, last;    // the payload numbers the file holds
  } cases[] = {
      {"what arrives is written", 100000, 1200, false, 4, 7, false, 0, 1227},
      {"what arrives is written, the filtered list", 100000, 1200, true, 4, 7, false, 0, 1227},
      {"the store fills during the save", 1500, 1200, false, 3, 200, false, 0, 1499},
      {"the filtered list fills during the save", 1500, 1200, true, 3, 200, false, 0, 1499},
      {"cleared during the save", 100000, 1200, false, 1, 3000, true, 0, 1199},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TRawMessages store(c.capacity);
    int next = 0;
    for (; next < c.before; ++next) store.AddMessage(Msg("P:" + std::to_string(next)));
    if (c.filtered) store.SetFiltering(true);  // no rules: the filtered list holds the same messages
    int reports = 0;
    const std::string file = File("arriving.txt");
    store.SaveMessages(file, tmsf_Simulator, std::make_shared<SaveArrivalsProgress>([&] {
                         if (reports++ >= c.bursts) return;
                         if (c.clear && reports == 1) store.Clear();
                         for (int i = 0; i < c.burst; ++i, ++next) store.AddMessage(Msg("P:" + std::to_string(next)));
                       }),
                       c.filtered);
    EXPECT_EQ(SavedNumbers(TempDir::Read(file)), NumbersFrom(c.first, c.last));
  }
}

// A generator thread adds messages to a store that is not full while it is saved (the first progress report
// waits until thousands more have come in): the file, read with Python's csv module, holds every message from
// the first on in the order they came, also those that came during the save.
TEST_F(MessageLogs, ASaveWhileAGeneratorAddsHoldsWhatArrivedInOrder) {
  if (std::system("/usr/bin/python3 -c 'import csv' >/dev/null 2>&1") != 0)
    TW_PEER_MISSING() << "no Python with its csv module";
  constexpr int kBefore = 20000, kDuring = 5000, kMost = 150000;
  TRawMessages store(1'000'000);
  for (int i = 0; i < kBefore; ++i) store.AddMessage(Msg("P:" + std::to_string(i)));
  std::atomic<bool> stop{false};
  std::thread generator([&] {
    for (int i = kBefore; !stop && i < kMost; ++i) store.AddMessage(Msg("P:" + std::to_string(i)));
  });
  bool waited = false;
  const std::string file = File("busy.csv");
  store.SaveMessages(file, tmsf_CSV, std::make_shared<SaveArrivalsProgress>([&] {
                       if (waited) return;
                       waited = true;
                       const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                       while (store.Total() < kBefore + kDuring && std::chrono::steady_clock::now() < deadline)
                         std::this_thread::yield();
                     }),
                     false);
  stop = true;
  generator.join();
  ASSERT_GE(store.Total(), kBefore + kDuring);
  // The first field entry of each row, as a user's spreadsheet tool reads the file.
  const std::string out = RunPython(R"(
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))
print(rows[0][7])
for r in rows[1:]:
    print(r[7])
)",
                                    file);
  std::istringstream lines(out);
  std::string header;
  std::getline(lines, header);
  EXPECT_EQ(header, "Field 1");
  int expected = 0;
  for (std::string entry; std::getline(lines, entry); ++expected) ASSERT_EQ(entry, std::to_string(expected));
  EXPECT_GE(expected, kBefore + kDuring) << "what came during the save is in the file";
  EXPECT_LE(expected, store.Total());
}

// A full store that keeps recording while it is saved ("Max saved messages" 10,000 and traffic going on): the
// file holds no more than the store does, its newest messages at the start of the save, in order. Each chunk's
// progress report lets a burst of messages in, as the recording threads do.
TEST_F(MessageLogs, ASaveOfAFullStoreThatKeepsRecordingHoldsNoMoreThanTheStore) {
  TRawMessages store(10000);
  int next = 0;
  for (; next < 10000; ++next) store.AddMessage(Msg("P:" + std::to_string(next)));
  for (const bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "filtered list" : "whole store");
    if (filtered) store.SetFiltering(true);  // no rules: the filtered list holds the same messages
    int64_t lo = 0, hi = 0, all = 0;
    store.GetViewMinMax(lo, hi, all);
    const std::string first = std::static_pointer_cast<TPayloadMessage>(store.GetMessage(lo))->Payload();
    const std::string last = std::static_pointer_cast<TPayloadMessage>(store.GetMessage(hi - 1))->Payload();
    const std::string file = File(filtered ? "filtered_full.txt" : "full.txt");
    store.SaveMessages(file, tmsf_Simulator, std::make_shared<SaveArrivalsProgress>([&] {
                         for (int i = 0; i < 2; ++i, ++next) store.AddMessage(Msg("P:" + std::to_string(next)));
                       }),
                       filtered);
    const std::vector<std::string> lines = Lines(TempDir::Read(file));
    ASSERT_EQ(lines.size(), 10000u);
    EXPECT_EQ(lines.front().substr(lines.front().rfind("P:")), first);
    EXPECT_EQ(lines.back().substr(lines.back().rfind("P:")), last);
    for (size_t i = 1; i < lines.size(); ++i)
      ASSERT_EQ(std::stoi(lines[i].substr(lines[i].rfind("P:") + 2)),
                std::stoi(lines[i - 1].substr(lines[i - 1].rfind("P:") + 2)) + 1)
          << "line " << i;
    EXPECT_EQ(store.Count(), 10000);
  }
}

// The same with a thread recording all the time, as the port threads do: a message may arrive at any moment of
// the save, also between the moment the save sees the store and the moment it takes the messages. Each file holds
// as many messages as the store, consecutive.
TEST_F(MessageLogs, ASaveOfAFullStoreWhileAThreadRecordsHoldsAllTheStoreHeld) {
  TRawMessages store(1000);
  for (int i = 0; i < 1000; ++i) store.AddMessage(Msg("P:" + std::to_string(i)));
  std::atomic<bool> stop{false};
  std::thread producer([&] {
    for (int i = 1000; !stop; ++i) store.AddMessage(Msg("P:" + std::to_string(i)));
  });
  const std::string file = File("busy_full.txt");
  int wrong = 0;
  std::string first;
  for (int save = 0; save < 200 && wrong == 0; ++save) {
    store.SaveMessages(file, tmsf_Simulator, nullptr, false);
    const std::vector<std::string> lines = Lines(TempDir::Read(file));
    if (lines.size() != 1000u) {
      ++wrong;
      first = "save " + std::to_string(save) + " wrote " + std::to_string(lines.size()) + " lines";
    }
    for (size_t i = 1; i < lines.size() && wrong == 0; ++i)
      if (std::stoi(lines[i].substr(lines[i].rfind("P:") + 2)) !=
          std::stoi(lines[i - 1].substr(lines[i - 1].rfind("P:") + 2)) + 1) {
        ++wrong;
        first = "save " + std::to_string(save) + ", line " + std::to_string(i) + " does not follow the one before";
      }
  }
  stop = true;
  producer.join();
  EXPECT_EQ(wrong, 0) << first;
}

TEST_F(MessageLogs, AFailedSaveIsReported) {
  TRawMessages store(10);
  store.AddMessage(Msg("P:x"));
  // The old "file" cannot be removed: a folder with something in it.
  const std::string folder = File("taken");
  dir.Write("taken/inside.txt", "keep");
  auto progress = std::make_shared<RecordingProgress>();
  EXPECT_THROW(store.SaveMessages(folder, tmsf_Simulator, progress, false), EMessageLogError);
  EXPECT_EQ(TempDir::Read(dir / "taken/inside.txt"), "keep");
  EXPECT_TRUE(progress->Calls().empty());
  // The new file cannot be created.
  try {
    store.SaveMessages(File("missing/log.txt"), tmsf_CSV, nullptr, false);
    ADD_FAILURE() << "no error";
  } catch (const EMessageLogError& e) {
    EXPECT_NE(std::string(e.what()).find("missing/log.txt"), std::string::npos) << e.what();
  }
}

TEST_F(MessageLogs, AWriteErrorInTheMiddleOfASaveIsReported) {
  TRawMessages store(5000);
  for (int i = 0; i < 3000; ++i) store.AddMessage(Msg("P:" + std::string(40, 'x')));
  // A file size limit makes the writes fail part way, as a full disk does.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 50000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto progress = std::make_shared<RecordingProgress>();
  bool thrown = false;
  try {
    store.SaveMessages(File("full.txt"), tmsf_Simulator, progress, false);
  } catch (const EMessageLogError&) {
    thrown = true;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(thrown);
  EXPECT_EQ(progress->Calls().back(), "EndProgress(Saving failed,0,false)");
}

// ---- The spreadsheet export, read back by openpyxl

// Reads a workbook with openpyxl: sheet names, every cell (value and type), column widths, the number format of
// every cell and the bold flag of the header cells.
nlohmann::json ReadWorkbookWithPython(const std::string& file) {
  const std::string script = R"(
import json, sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
rows = []
for row in ws.iter_rows():
    rows.append([{'v': c.value if not hasattr(c.value, 'isoformat') else c.value.isoformat(),
                  't': type(c.value).__name__, 'fmt': c.number_format, 'bold': bool(c.font.b)} for c in row])
widths = {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}
print(json.dumps({'sheets': wb.sheetnames, 'active': ws.title, 'rows': rows, 'widths': widths}))
)";
  return nlohmann::json::parse(RunPython(script, file));
}

bool HaveOpenpyxl() {
  return std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") == 0;
}

TEST_F(MessageLogs, SpreadsheetExportMakesTheWorkbookOpenpyxlReads) {
  if (!HaveOpenpyxl()) TW_PEER_MISSING() << "python3-openpyxl is needed to read the workbook";
  ASSERT_TRUE(IsExcelAvailable());
  TRawMessages store(100);
  store.AddMessage(Msg("P:12|-3.5|some text|TRUE|=1+2|\"quoted\", with comma|1e3"));
  store.AddMessage(Msg("P:0012|12345678901234567890|x|||é ü|"));
  const std::string book = File("book.xlsx");
  dir.Write("book.xlsx", "old workbook");
  auto progress = std::make_shared<RecordingProgress>();
  store.SaveMessages(book, tmsf_Excel, progress, false);

  EXPECT_FALSE(std::filesystem::exists(dir / "book.txt")) << "the CSV is deleted once the workbook is made";
  const std::vector<std::string> calls = progress->Calls();
  EXPECT_EQ(calls.front(), "Start(2)") << "two messages and a tenth of them";
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetMsg(Converting data to Excel.\r\nEstimated time: 4 s. Wait...,true)"),
            calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ShowCancel(false)"), calls.end());
  EXPECT_EQ(calls.back(), "EndProgress(,0,false)");

  const nlohmann::json wb = ReadWorkbookWithPython(book);
  EXPECT_EQ(wb["sheets"], nlohmann::json::array({"Messages"}));
  const auto& rows = wb["rows"];
  ASSERT_EQ(rows.size(), 3u);
  // The header row: the CSV's texts, bold, in every column the template names.
  for (size_t c = 0; c < CsvHeaderEntries().size(); ++c) {
    EXPECT_EQ(rows[0][c]["v"], CsvHeaderEntries()[c]) << c;
    EXPECT_TRUE(rows[0][c]["bold"].get<bool>()) << c;
  }
  // The template's widths in characters (A, B, C, D, E, G); F and H onwards keep the sheet's default. A workbook
  // stores a width of n characters as the pixels they take at the default font (7 each, rounded, plus 5 of
  // padding) in 1/256 of a character.
  const nlohmann::json widths = {{"A", 11.33203125}, {"B", 23.77734375}, {"C", 6.6640625},
                                 {"D", 6.6640625},   {"E", 5.0},         {"G", 27.77734375}};
  for (const auto& [col, w] : widths.items()) {
    ASSERT_TRUE(wb["widths"].contains(col)) << col;
    const double pixels = std::floor(w.get<double>() * 7 + 0.5) + 5;
    EXPECT_DOUBLE_EQ(wb["widths"][col].get<double>(), std::floor(pixels / 7 * 256) / 256) << col;
  }
  EXPECT_FALSE(wb["widths"].contains("F"));
  EXPECT_FALSE(wb["widths"].contains("H"));

  // The time stamp is the day count shown with the template's format: openpyxl reads it as a date and time.
  const auto& first = rows[1];
  EXPECT_EQ(first[1]["t"], "datetime");
  EXPECT_EQ(first[1]["fmt"], "yyyy\\-mm\\-dd\\ hh:mm:ss.000");
  EXPECT_EQ(first[0]["v"], "Pay in");
  EXPECT_EQ(first[2]["t"], "int") << "the source address is a number";
  // The field entries: numbers as numbers, TRUE as a truth value, a formula as text, quotes kept.
  const std::vector<nlohmann::json> fields = {12, -3.5, "some text", true, "=1+2", "\"quoted\", with comma", 1000};
  for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(first[7 + i]["v"], fields[i]) << "field " << i + 1;
  EXPECT_EQ(first[7 + 4]["t"], "str") << "a log's text is never evaluated";
  const auto& second = rows[2];
  EXPECT_EQ(second[7]["v"], 12) << "leading zeros go, as the text import drops them";
  EXPECT_EQ(second[8]["t"], "float") << "a long digit string is a number (of 15 significant digits)";
  EXPECT_EQ(second[9]["v"], "x");
  EXPECT_TRUE(second[10]["v"].is_null());
  EXPECT_EQ(second[12]["v"], "é ü");
}

TEST_F(MessageLogs, SpreadsheetConversionReadsNumbersAsTheTextImportDoes) {
  if (!HaveOpenpyxl()) TW_PEER_MISSING() << "python3-openpyxl is needed to read the workbook";
  // Each entry from column C on, with the value and type the workbook must hold.
  struct TCase {
    std::string Entry;
    nlohmann::json Value;
    const char* Type;
  };
  const std::vector<TCase> cases = {
      {"+5", 5, "int"},
      {"-0", 0, "int"},
      {"\" 7 \"", 7, "int"},
      {".5", 0.5, "float"},
      {"2.", 2, "int"},
      {"-1.25E+2", -125, "int"},
      {"1e-400", 0, "int"},  // below the smallest number: zero
      {"1e400", "1e400", "str"},
      {"0x10", "0x10", "str"},
      {"inf", "inf", "str"},
      {"nan", "nan", "str"},
      {"1e", "1e", "str"},
      {"+", "+", "str"},
      {"1 2", "1 2", "str"},
      {"FALSE", false, "bool"},
      {"true", true, "bool"},
  };
  std::string csv = "Interface,\"Timestamp (UTC)\"\r\nx,1";
  for (const TCase& c : cases) csv += "," + c.Entry;
  csv += "\r\n";
  const std::string txt = dir.Write("numbers.txt", csv).string();
  ExportTextToExcel(txt);
  const nlohmann::json wb = ReadWorkbookWithPython(File("numbers.xlsx"));
  const auto& row = wb["rows"][1];
  ASSERT_EQ(row.size(), 2 + cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(row[2 + i]["v"], cases[i].Value) << cases[i].Entry;
    EXPECT_EQ(row[2 + i]["t"], cases[i].Type) << cases[i].Entry;
  }
}

TEST_F(MessageLogs, SpreadsheetConversionReadsEntriesThatStraddleTheReadersBlocks) {
  if (!HaveOpenpyxl()) TW_PEER_MISSING() << "python3-openpyxl is needed to read the workbook";
  // The CSV is read in blocks of 64 KiB. Before each boundary, rows of filler make the boundary fall at a chosen
  // byte of a record: inside a doubled quote, after a closing or opening quote, between CR and LF, inside a
  // number, inside a quoted comma and line end.
  struct TCase {
    std::string Record;
    size_t Split;  // bytes of the record before the boundary
    nlohmann::json Text;
    int Number;
  };
  const std::vector<TCase> cases = {
      {"\"ab\"\"cd\",,1\r\n", 4, "ab\"cd", 1},
      {"\"ab\",,2\r\n", 4, "ab", 2},
      {"x,,3\r\n", 5, "x", 3},
      {"\"one, two\nthree\",,4\r\n", 5, "one, two\nthree", 4},
      {"\"q r\",,5\r\n", 1, "q r", 5},
      {"12345,,6\r\n", 2, 12345, 6},
  };
  constexpr size_t kBlock = size_t{1} << 16;
  std::string csv;
  std::vector<nlohmann::json> expected;  // column A of every row; B (empty) and C of the chosen records
  const auto fillTo = [&](size_t end) {
    while (csv.size() < end) {
      size_t n = std::min<size_t>(end - csv.size(), 30002);
      if (end - csv.size() - n < 3 && end - csv.size() != n) n = end - csv.size() - 3;  // leave room for one more row
      const std::string filler(n - 2, 'x');
      csv += filler + "\r\n";
      expected.push_back({filler});
    }
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    fillTo((i + 1) * kBlock - cases[i].Split);
    csv += cases[i].Record;
    expected.push_back({cases[i].Text, nullptr, cases[i].Number});
  }
  csv += "last,,7";  // no line end after the last record
  expected.push_back({"last", nullptr, 7});
  const std::string txt = dir.Write("blocks.txt", csv).string();

  ExportTextToExcel(txt);
  const nlohmann::json wb = ReadWorkbookWithPython(File("blocks.xlsx"));
  const auto& rows = wb["rows"];
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < expected[r].size(); ++c) {
      ASSERT_EQ(rows[r][c]["v"], expected[r][c]) << "row " << r + 1 << " column " << c + 1;
    }
  }
}

TEST_F(MessageLogs, SpreadsheetConversionFailureKeepsTheTextAndLeavesNoWorkbook) {
  // The workbook's name is taken by a folder: the conversion fails, says why, and keeps the CSV.
  const std::string txt = dir.Write("data.txt", "Interface,Source\r\nA,1\r\n").string();
  std::filesystem::create_directory(dir / "data.xlsx");
  try {
    ExportTextToExcel(txt);
    ADD_FAILURE() << "a workbook over a folder was reported as written";
  } catch (const EMessageLogError& e) {
    EXPECT_NE(std::string(e.what()).find(txt), std::string::npos) << e.what();
  }
  EXPECT_TRUE(std::filesystem::exists(txt));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "data.xlsx"));

  // A missing CSV names itself.
  const std::string missing = File("missing.txt");
  try {
    ExportTextToExcel(missing);
    ADD_FAILURE() << "a missing file was converted";
  } catch (const EMessageLogError& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.xlsx"));

  // Through the save: the progress window ends as failed.
  TRawMessages store(10);
  store.AddMessage(Msg("P:1"));
  std::filesystem::create_directory(dir / "out.xlsx");  // chosen name "out.csv": workbook "out.xlsx" is a folder
  auto progress = std::make_shared<RecordingProgress>();
  EXPECT_THROW(store.SaveMessages(File("out.csv"), tmsf_Excel, progress, false), EMessageLogError);
  EXPECT_EQ(progress->Calls().back(), "EndProgress(Saving failed,0,false)");
  EXPECT_TRUE(std::filesystem::exists(dir / "out.txt"));
}

TEST_F(MessageLogs, SpreadsheetConversionReportsAReadErrorAndLeavesNoWorkbook) {
  // A folder opens for reading but cannot be read: the error names the file and the system's reason.
  const std::filesystem::path txt = dir / "folder.txt";
  std::filesystem::create_directory(txt);
  try {
    ExportTextToExcel(txt.string());
    ADD_FAILURE() << "an unreadable file was converted";
  } catch (const EMessageLogError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(txt.string()), std::string::npos) << what;
    EXPECT_NE(what.find(std::strerror(EISDIR)), std::string::npos) << what;
  }
  EXPECT_TRUE(std::filesystem::is_directory(txt));
  EXPECT_FALSE(std::filesystem::exists(dir / "folder.xlsx"));
}

TEST_F(MessageLogs, CancelledSpreadsheetSaveKeepsTheTextAndMakesNoWorkbook) {
  TRawMessages store(2000);
  for (int i = 0; i < 1200; ++i) store.AddMessage(Msg("P:" + std::to_string(i)));
  auto cancel = std::make_shared<RecordingProgress>(1);
  store.SaveMessages(File("book.xlsx"), tmsf_Excel, cancel, false);
  EXPECT_EQ(cancel->Calls().back(), "EndProgress(Saving cancelled,500,false)");
  EXPECT_TRUE(std::filesystem::exists(dir / "book.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "book.xlsx"));
}

// ---- Loading

TEST_F(MessageLogs, UnreadableLinesAreSkippedCountedAndReported) {
  const std::string file = dir.Write("mixed.log",
                                     "Pay in; 2024-05-01T12:00:00.000Z; P:1\r\n"
                                     "only one; semicolon\r\n"
                                     "\r\n"
                                     "   \t\r\n"
                                     "Pay in; not a time; P:2\r\n"
                                     "Pay in; 2024-05-01T12:00:01.000Z; not ours\r\n"
                                     "Pay in; 2024-05-01T12:00:02.000Z; P:3\r\n"
                                     "Pay in; 2024-13-01T12:00:02.000Z; P:4\r\n"
                                     "Pay in; 2024-05-01T12:00:03.000Z;   P:5   \r\n")
                               .string();
  TRawMessages store(100);
  auto progress = std::make_shared<RecordingProgress>();
  const TLogLoadReport report = LoadMessageFile(file, store, progress);
  EXPECT_EQ(Payloads(store), (std::vector<std::string>{"P:1", "P:3", "P:5"}))
      << "a bad time stamp does not end the load or change how later lines read";
  EXPECT_EQ(report.Added, 3);
  EXPECT_EQ(report.Skipped, 4);
  EXPECT_EQ(report.SkippedLines, (std::vector<int64_t>{2, 5, 6, 8}));
  EXPECT_EQ(report.Lines, 9);
  EXPECT_FALSE(report.Cancelled);
  EXPECT_EQ(progress->Calls().back(), "EndProgress(4 lines could not be read and were skipped,5000,true)");
  EXPECT_EQ(progress->Calls().front(), "Start(" + std::to_string(GetLogFileSize(file)) + ")");
  EXPECT_EQ(SkippedLinesText(1), "1 line could not be read and was skipped");
}

TEST_F(MessageLogs, NativeN2kLinesOutOfRangeAreSkippedByLineNumber) {
  InitN2kMessages();
  const std::string file =
      dir.Write("n2k.log",
                "N2k in; 2024-05-01T12:00:00.000Z; Pri:2; PGN:127250; Source: 10; Dest: 255; Len:  2; Data:1027\r\n"
                "N2k in; 2024-05-01T12:00:00.100Z; Pri:2; PGN:16904466; Source: 10; Dest: 255; Len:  2; Data:1027\r\n"
                "N2k in; 2024-05-01T12:00:00.200Z; Pri:2; PGN:127250; Source: 300; Dest: 255; Len:  2; Data:1027\r\n"
                "\r\n"
                "N2k in; 2024-05-01T12:00:00.300Z; Pri:34; PGN:653578; Source:  0; Dest:   9; Len:  2; Data:1027\r\n"
                "N2k in; 2024-05-01T12:00:00.400Z; Pri:2; PGN:127250; Source: 10; Dest:  -1; Len:  2; Data:1027\r\n"
                "N2k in; 2024-05-01T12:00:00.500Z; Pri:2; PGN:127250; Source: 10; Dest: 255; Len:  5; Data:1027\r\n"
                "N2k in; 2024-05-01T12:00:00.600Z; Pri:99; PGN:127250; Source: 10; Dest: 255; Len:  2; Data:1027\r\n")
          .string();
  TRawMessages store(100);
  const TLogLoadReport report = LoadMessageFile(file, store, nullptr);
  // The line whose Len: differs from its data loads: the data makes the message.
  EXPECT_EQ(report.Added, 3);
  EXPECT_EQ(report.Skipped, 4);
  EXPECT_EQ(report.SkippedLines, (std::vector<int64_t>{2, 3, 6, 8}));
  ASSERT_EQ(store.Count(), 3);
  // The raw CAN frame (flags in its priority, the identifier's top byte as destination) reads back as itself.
  auto raw = std::dynamic_pointer_cast<TN2kMessage>(store.GetMessage(1));
  ASSERT_TRUE(raw);
  EXPECT_TRUE(raw->IsRawCAN());
  EXPECT_EQ(raw->CANId(), 0x0909F90Au);
  const std::string line = raw->GetRawString();
  EXPECT_EQ(line.substr(line.find("Pri:")), "Pri:34; PGN:653578; Source:  0; Dest:   9; Len:  2; Data:1027");
}

TEST_F(MessageLogs, TimesWithoutADateLandOnTheMessageClocksDay) {
  const std::string file = dir.Write("times.log",
                                     "Pay in; 12:00:00.000; P:1\n"
                                     "Pay in; 13:30:00.250; P:2\n"
                                     "Pay in; 2024-05-01T14:00:00.000Z; P:3\n")
                               .string();
  TRawMessages store(100);
  const TLogLoadReport report = LoadTextLog(file, store, nullptr);
  const double day = std::floor(MessageClockNow());
  ASSERT_EQ(store.CountAll(), 2);
  EXPECT_NEAR(store.GetMessage(0)->GetUTCTimeStamp(), day + 0.5, Sec(0.0005));
  EXPECT_NEAR(store.GetMessage(1)->GetUTCTimeStamp(), day + Sec(13 * 3600 + 1800.25), Sec(0.0005));
  EXPECT_EQ(report.Skipped, 1) << "an ISO stamp after the pass went over to times of day";
}

// A time of day without a date lands on today's UTC day of the message clock, in the afternoon as in the
// morning: never on tomorrow.
TEST_F(MessageLogs, TimesWithoutADateLandOnTodayAtAnyTimeOfDay) {
  test::FakeClock& clock = test::MessageTestClock();
  // Puts the shared clock back where the suite had it, however the test ends.
  struct TRestoreClock {
    test::FakeClock& clock;
    const int64_t counter = clock.Counter();
    const int64_t utc = clock.UtcMicroseconds();
    ~TRestoreClock() {
      clock.SetCounter(counter);
      clock.SetUtcMicroseconds(utc);
    }
  } restore{clock};
  struct Case {
    int hour, minute;
  };
  for (const Case c : {Case{11, 59}, Case{12, 1}, Case{13, 50}, Case{23, 59}}) {
    // Move the message clock on to that time of the next day.
    const TDateTime now = MessageClockNow();
    const TDateTime target = std::floor(now) + 1 + (c.hour * 60 + c.minute) / 1440.0;
    clock.Advance((target - now) * 86400);
    const TDateTime today = std::floor(MessageClockNow());
    SCOPED_TRACE(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", MessageClockNow()));
    double offset = 0;
    EXPECT_NEAR(ParseLogTimeStamp("12:00:00.000", offset), today + 0.5, 1e-9);
    EXPECT_EQ(offset, today);
    const std::string file = dir.Write("today.log", "Pay in; 12:00:00.000; P:1\nPay in; 00:00:00.000; P:2\n").string();
    TRawMessages store(10);
    LoadTextLog(file, store, nullptr);
    ASSERT_EQ(store.CountAll(), 2);
    EXPECT_NEAR(store.GetMessage(0)->GetUTCTimeStamp(), today + 0.5, Sec(0.0005));
    EXPECT_NEAR(store.GetMessage(1)->GetUTCTimeStamp(), today, Sec(0.0005));
  }
}

TEST_F(MessageLogs, LogTimeStampsReadIsoThenLocaleTimes) {
  double offset = 0;
  EXPECT_NEAR(ParseLogTimeStamp("2024-05-01T12:00:00.000Z", offset), kT0, 1e-12);
  EXPECT_EQ(offset, 0);
  EXPECT_THROW(ParseLogTimeStamp("garbage", offset), ELogTimeStampError);
  EXPECT_EQ(offset, 0) << "a text that does not read fixes no day";
  // A date written the locale's way keeps its own date rather than getting the day count added.
  const char sep = LogFormatSettings().DateSeparator;
  const std::string dated = std::string("2023") + sep + "07" + sep + "15 06:30:00";
  EXPECT_NEAR(ParseLogTimeStamp(dated, offset), EncodeDateTime(2023, 7, 15, 6, 30, 0, 0), 1e-9) << dated;
  EXPECT_NE(offset, 0);
  const double fixed = offset;
  EXPECT_NEAR(ParseLogTimeStamp("01:00", offset), fixed + 1.0 / 24, 1e-12);
  EXPECT_EQ(offset, fixed);
  EXPECT_THROW(ParseLogTimeStamp("2024-05-01T12:00:00.000Z", offset), ELogTimeStampError);
}

// A time stamp no log line can hold (before the year 1 or, rounded to the millisecond, after 9999) is unreadable,
// in native and in tagged lines alike: a message with it would write a line that does not load again.
TEST_F(MessageLogs, TimesOutsideTheCalendarAreUnreadable) {
  const char* const stamps[] = {"0001-01-01T00:00:00.000+01:00", "9999-12-31T23:59:59.9999Z",
                                "0001-01-01T00:00:00.000Z", "9999-12-31T23:59:59.999Z"};
  std::string native, tagged;
  for (int i = 0; i < 4; ++i) {
    native += std::string("Pay in; ") + stamps[i] + "; P:" + std::to_string(i) + "\r\n";
    tagged += std::string("<PayMsg TimeStamp=\"") + stamps[i] + "\">P:" + std::to_string(i) + "</PayMsg>\r\n";
  }
  for (const auto& [name, text] : {std::pair{"times.log", native}, std::pair{"times.xml", tagged}}) {
    SCOPED_TRACE(name);
    TRawMessages store(10);
    const TLogLoadReport report = LoadMessageFile(dir.Write(name, text).string(), store, nullptr);
    EXPECT_EQ(report.SkippedLines, (std::vector<int64_t>{1, 2}));
    ASSERT_EQ(Payloads(store), (std::vector<std::string>{"P:2", "P:3"}));
    EXPECT_EQ(store.GetMessage(0)->GetUTCTimeString(), "0001-01-01T00:00:00.000Z");
    EXPECT_EQ(store.GetMessage(1)->GetUTCTimeString(), "9999-12-31T23:59:59.999Z");
    const std::string saved = File("saved.log");
    store.SaveMessages(saved, tmsf_Simulator, nullptr, false);
    TRawMessages again(10);
    EXPECT_EQ(LoadMessageFile(saved, again, nullptr).Added, 2);
  }
  double offset = 0;
  EXPECT_THROW(ParseLogTimeStamp(stamps[0], offset), ELogTimeStampError);
  EXPECT_EQ(offset, 0);
}

TEST_F(MessageLogs, TaggedLines) {
  const std::string file = dir.Write("tagged.xml",
                                     "<PayMsg TimeStamp=\"2024-05-01T12:00:00.000Z\">P:1</PayMsg>\n"
                                     "   <PayMsg TimeStamp=\"2024-05-01T12:00:01.500Z\">P:2</PayMsg>\n"
                                     "<PayMsg TimeStamp=\"2024-05-01T12:00:02.000Z\">P:3</PayMsg> \n"
                                     "<Unknown TimeStamp=\"2024-05-01T12:00:03.000Z\">P:4</Unknown>\n"
                                     "<PayMsg TimeStamp=\"2024-05-01T12:00:04.000Z\"></PayMsg>\n"
                                     "<PayMsg TimeStamp=\"yesterday\">P:5</PayMsg>\n"
                                     "<PayMsg>P:6</PayMsg>\n"
                                     "<PayMsg Other=\"1\" TimeStamp=\"2024-05-01T12:00:07.000Z\">P:7</PayMsg>\n")
                               .string();
  TRawMessages store(100);
  const TLogLoadReport report = LoadMessageFile(file, store, nullptr);
  EXPECT_EQ(Payloads(store), (std::vector<std::string>{"P:1", "P:2", "P:7"}));
  EXPECT_EQ(report.Skipped, 5);
  EXPECT_EQ(store.GetMessage(1)->GetSource(), "OpenSkipper");
  EXPECT_NEAR(store.GetMessage(1)->GetUTCTimeStamp(), kT0 + Sec(1.5), 1e-12);
  // The file's first line decides, whatever its extension.
  const std::string txt =
      dir.Write("tagged.txt", "\n\n  <PayMsg TimeStamp=\"2024-05-01T12:00:00.000Z\">P:8</PayMsg>\n").string();
  LoadMessageFile(txt, store, nullptr);
  EXPECT_EQ(Payloads(store).back(), "P:8");
}

TEST_F(MessageLogs, ACapacityBoundStoreKeepsTheLastLinesOfEitherFormat) {
  std::string native, tagged;
  for (int i = 1; i <= 25; ++i) {
    native += "Pay in; 2024-05-01T12:00:" + FormatInt(i, 2) + ".000Z; P:" + std::to_string(i) + "\r\n";
    tagged +=
        "<PayMsg TimeStamp=\"2024-05-01T12:00:" + FormatInt(i, 2) + ".000Z\">P:" + std::to_string(i) + "</PayMsg>\r\n";
  }
  std::vector<std::string> first10, last10;
  for (int i = 1; i <= 10; ++i) first10.push_back("P:" + std::to_string(i));
  for (int i = 16; i <= 25; ++i) last10.push_back("P:" + std::to_string(i));

  TRawMessages a(10);
  auto progress = std::make_shared<RecordingProgress>();
  LoadMessageFile(dir.Write("n.log", native).string(), a, progress);
  EXPECT_EQ(Payloads(a), last10);
  int starts = 0;
  for (const auto& c : progress->Calls()) starts += c.rfind("Start(", 0) == 0;
  EXPECT_GT(starts, 1) << "several passes, each with its own progress run";

  // A tagged log keeps its newest messages too, and the store counts every message read.
  TRawMessages b(10);
  const TLogLoadReport report = LoadMessageFile(dir.Write("t.xml", tagged).string(), b, nullptr);
  EXPECT_EQ(Payloads(b), last10);
  EXPECT_EQ(report.Added, 25);
  EXPECT_EQ(b.TotalAll(), 25);
  EXPECT_EQ(b.CountAll(), 10);
  EXPECT_EQ(LoadKeptText(25, 10, 0), "25 messages read; the newest 10 kept (the most this store holds)");
  EXPECT_EQ(LoadKeptText(25, 10, 2),
            "25 messages read; the newest 10 kept (the most this store holds); "
            "2 lines could not be read and were skipped");
}

TEST_F(MessageLogs, LoadingReportsProgressAndCanBeCancelled) {
  const std::string file = dir.Write("p.log",
                                     "Pay in; 2024-05-01T12:00:00.000Z; P:1\r\n"
                                     "Pay in; 2024-05-01T12:00:01.000Z; P:ü\r\n"
                                     "Pay in; 2024-05-01T12:00:02.000Z; P:3\r\n")
                               .string();
  TRawMessages store(100);
  auto progress = std::make_shared<RecordingProgress>();
  LoadMessageFile(file, store, progress);
  // Positions count the characters of the lines after the first, without line ends.
  EXPECT_EQ(progress->Calls(), (std::vector<std::string>{"Start(" + std::to_string(GetLogFileSize(file)) + ")",
                                                         "SetMsg(Loading messages,false)", "Progress(37)",
                                                         "Progress(74)", "EndProgress(,0,false)"}));

  TRawMessages cancelled(100);
  auto cancel = std::make_shared<RecordingProgress>(1);
  const TLogLoadReport report = LoadMessageFile(file, cancelled, cancel);
  EXPECT_TRUE(report.Cancelled);
  EXPECT_EQ(cancelled.CountAll(), 2);
  EXPECT_EQ(cancel->Calls().back(), "EndProgress(Loading cancelled,1000,false)");
}

TEST_F(MessageLogs, BlankFilesLoadNothing) {
  TRawMessages store(10);
  auto progress = std::make_shared<RecordingProgress>();
  const TLogLoadReport report = LoadMessageFile(dir.Write("blank.log", "\r\n  \r\n\t\n").string(), store, progress);
  EXPECT_EQ(store.CountAll(), 0);
  EXPECT_EQ(report.Skipped, 0);
  EXPECT_TRUE(progress->Calls().empty());
  LoadMessageFile(dir.Write("empty.log", "").string(), store, progress);
  EXPECT_EQ(store.CountAll(), 0);
  EXPECT_THROW(LoadMessageFile(File("absent.log"), store, nullptr), ETextFileError);
  EXPECT_EQ(GetLogFileSize(File("absent.log")), -1);
}

TEST_F(MessageLogs, AByteOrderMarkChoosesTheEncoding) {
  const std::string text = "Pay in; 2024-05-01T12:00:00.000Z; P:Grüße\r\nPay in; 2024-05-01T12:00:01.000Z; P:2\r\n";
  std::string le = "\xFF\xFE" + Utf8ToUtf16LE(text);
  std::string be = le;
  be[0] = '\xFE';
  be[1] = '\xFF';
  for (size_t i = 2; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
  const std::pair<const char*, std::string> files[] = {
      {"plain.log", text}, {"utf8bom.log", "\xEF\xBB\xBF" + text}, {"le.log", le}, {"be.log", be}};
  for (const auto& [name, bytes] : files) {
    TRawMessages store(10);
    LoadMessageFile(dir.Write(name, bytes).string(), store, nullptr);
    EXPECT_EQ(Payloads(store), (std::vector<std::string>{"P:Grüße", "P:2"})) << name;
  }
}

TEST_F(MessageLogs, LoadersAreChosenByExtension) {
  static std::vector<std::string> calls;
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterMessageLoader(".tst", [](const std::string& FileName, TRawMessages&, const IProgressPtr& Progress) {
      calls.push_back(FileName + (Progress ? " with progress" : ""));
    });
  });
  calls.clear();
  TRawMessages store(10);
  const std::string upper = dir.Write("LOG.TST", "whatever").string();
  LoadMessageFile(upper, store, std::make_shared<RecordingProgress>());
  EXPECT_EQ(calls, std::vector<std::string>{upper + " with progress"});
  EXPECT_EQ(MessageLoaders().count(".xml"), 1u);
}

TEST_F(MessageLogs, LoadingRebuildsTheFilteredViewWhenFilteringIsOn) {
  test::RegisterTestFilterCreators();
  TRawMessages store(100);
  store.SetDismissFilters(test::FilterText({std::make_shared<test::TTestFind>(std::vector<uint8_t>{'2'})}));
  store.SetFiltering(true);
  LoadMessageFile(dir.Write("f.log",
                            "Pay in; 2024-05-01T12:00:00.000Z; P:1\n"
                            "Pay in; 2024-05-01T12:00:01.000Z; P:2\n")
                      .string(),
                  store, nullptr);
  EXPECT_EQ(store.Count(), 1);
  int64_t lo = 0, hi = 0, all = 0;
  store.GetViewMinMax(lo, hi, all);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(all, 2);
}

// ---- Reading text files

TEST(TextFileReader, LineEndsOfEveryKindAlsoAcrossBlocks) {
  TempDir dir;
  // A CR LF pair split by the reader's 1 MiB block boundary is still one line end.
  std::string big(1 << 20, 'a');
  big[(1 << 20) - 1] = '\r';
  const std::string bytes = "one\r\ntwo\nthree\rfour\r\n\r\n" + big + "\nlast";
  TTextFileReader reader(dir.Write("ends.txt", bytes));
  std::vector<std::string> lines;
  for (std::string line; reader.ReadLine(line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "two");
  EXPECT_EQ(lines[2], "three");
  EXPECT_EQ(lines[3], "four");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], std::string((1 << 20) - 1, 'a'));
  EXPECT_EQ(lines[6], "last");
  EXPECT_FALSE(reader.HasMore());
}

TEST(TextFileReader, DecodesByByteOrderMark) {
  size_t mark = 9;
  EXPECT_EQ(DetectByteOrderMark("abc", mark), TTextEncoding::Utf8);
  EXPECT_EQ(mark, 0u);
  EXPECT_EQ(DetectByteOrderMark("\xFE\xFF", mark), TTextEncoding::Utf16BE);
  EXPECT_EQ(mark, 2u);
  EXPECT_EQ(DecodeTextBytes("\xEF\xBB\xBFok"), "ok");
  EXPECT_EQ(DecodeTextBytes(std::string("\xFF\xFEo\0k\0", 6)), "ok");
  EXPECT_EQ(DecodeTextBytes(std::string("\xFE\xFF\0o\0k", 6)), "ok");
  EXPECT_EQ(DecodeTextBytes(""), "");
}

}  // namespace
}  // namespace tidewell
