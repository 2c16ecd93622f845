/*
 * Checks a single message from construction through copying, matching and formatting, along with
 * the free byte search and the message clock. The fixture fetches a fake clock by reference and
 * time moves when a test calls Advance, so stamps can be compared for exact equality. Nothing sets
 * that clock back between tests, hence expected times are read from it inside the test instead of
 * being assumed. Tests that format local time first pin the process time zone with a scoped guard,
 * because the expected texts are literals. Tables of cases name the failing row through
 * SCOPED_TRACE.
 */
#include "messages/raw_message.h"

#include "messages/message_clock.h"
#include "messages/message_filters.h"
#include "messages/tests/test_messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace tidewell {
namespace {

using test::kT0;
using test::MakeMsg;
using test::MessageTestClock;
using test::Sec;
using test::TTestFind;
using test::TTestMessage;

// Sets the process time zone for one test and puts the old one back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid once the environment changes.
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    setenv("TZ", tz, 1);
    // The C library keeps its own parsed copy of TZ; tzset makes it read the variable again.
    tzset();
  }
  // Runs on early exits too, such as a failed ASSERT, so a changed zone does not leak into the
  // tests that follow.
  ~ScopedTimeZone() {
    if (hadOld_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  // Tells a TZ that was not set from one set to an empty text, since old_ is empty in both cases
  // and the first must be restored with unsetenv.
  bool hadOld_ = false;
};

class RawMessageTest : public ::testing::Test {
 protected:
  RawMessageTest() : clock(MessageTestClock()) {}
  test::FakeClock& clock;
};

// Capacity and length are separate: 300 zero bytes are reserved while the message length is still
// 0. The clock stands still between reading now and building the message, so the two times must be
// equal, not just close.
TEST_F(RawMessageTest, MessageToBuildStartsEmptyWithTheMessageClockTime) {
  clock.Advance(2.0);
  const TDateTime now = MessageClockNow();
  TTestMessage m("N2k out", 300);
  EXPECT_EQ(m.GetMsgLen(), 0);
  EXPECT_EQ(m.GetDataOffset(), 0);
  EXPECT_EQ(m.GetRawData(), std::vector<uint8_t>(300, 0));
  EXPECT_EQ(m.GetID(), -1);
  EXPECT_EQ(m.GetPeriod(), 0);
  EXPECT_EQ(m.GetUTCTimeStamp(), now);
  EXPECT_EQ(m.GetSource(), "N2k out");
}

TEST_F(RawMessageTest, ReceivedMessageTakesTheGivenBytesAndNeverReadsPastThem) {
  const std::vector<uint8_t> bytes{1, 2, 3, 4, 5};
  struct Case {
    int32_t len;
    std::vector<uint8_t> expected;
  };
  // The length is clamped to what the span holds: 9 asked of 5 bytes gives 5, and -4 gives 0.
  for (const Case& c : {Case{3, {1, 2, 3}}, Case{5, bytes}, Case{9, bytes}, Case{0, {}}, Case{-4, {}}}) {
    SCOPED_TRACE(c.len);
    // TRawMessage is abstract, so this class fills in the text getters with empty results and
    // passes the arguments straight on. The clamping seen here is therefore done by the base
    // constructor.
    class Direct : public TRawMessage {
     public:
      Direct(std::span<const uint8_t> d, int32_t n) : TRawMessage("in", kT0, d, n) {}
      std::string GetTitle() const override { return {}; }
      std::string GetMsgType() const override { return {}; }
      std::string GetMsgID() const override { return {}; }
      std::string GetSender() const override { return {}; }
      std::string GetDestination() const override { return {}; }
      std::string GetPriority() const override { return {}; }
      std::string GetMessage() const override { return {}; }
      std::string GetData() const override { return {}; }
      std::string GetRawString() const override { return {}; }
    };
    Direct m(bytes, c.len);
    EXPECT_EQ(m.GetRawData(), c.expected);
    EXPECT_EQ(m.GetMsgLen(), static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(m.GetUTCTimeStamp(), kT0);
    EXPECT_EQ(m.GetID(), -1);
  }
}

TEST_F(RawMessageTest, CopyIsANewUnnumberedMessageWithTheWholeCapacityAndTheTimeOfCopying) {
  TTestMessage original("N2k out", 8);
  // A length below the capacity shows that copying keeps the two apart: the copy has 8 bytes of
  // data and a length of 2.
  original.SetMsgLen(2);
  original.SetID(41);
  original.SetPeriod(0.5);
  original.F.MsgID = "copied";
  // Without this step the original and the copy would carry the same stamp, and the test could not
  // tell a fresh time from a copied one.
  clock.Advance(3.0);
  const TDateTime copyTime = MessageClockNow();

  IRawMessagePtr copy = original.CopyMessage();
  ASSERT_TRUE(copy);
  // The cast to a reference throws if the copy has another dynamic type, so it also checks that
  // the derived class was copied and not just its base part.
  auto& c = dynamic_cast<TTestMessage&>(*copy);
  EXPECT_EQ(c.GetID(), -1);
  EXPECT_EQ(c.GetPeriod(), 0);
  EXPECT_EQ(c.GetUTCTimeStamp(), copyTime);
  EXPECT_NE(c.GetUTCTimeStamp(), original.GetUTCTimeStamp());
  EXPECT_EQ(c.GetRawData().size(), 8u);
  EXPECT_EQ(c.GetMsgLen(), 2);
  EXPECT_EQ(c.GetSource(), "N2k out");
  EXPECT_EQ(c.GetMsgID(), "copied");
}

TEST_F(RawMessageTest, CopyMessageGivesNullWhenTheClassMakesNoCopyOrCopyingFails) {
  struct NoCopy : TTestMessage {
    NoCopy() : TTestMessage("x", 1) {}
    // Going straight to the base CopyTo leaves the target empty, which CopyMessage passes on as
    // null.
    void CopyTo(std::shared_ptr<TRawMessage>& Target) const override { TRawMessage::CopyTo(Target); }
  };
  struct FailingCopy : TTestMessage {
    FailingCopy() : TTestMessage("x", 1) {}
    // The exception must not leave CopyMessage; callers see null, the same result as for a class
    // without copying.
    void CopyTo(std::shared_ptr<TRawMessage>&) const override { throw std::runtime_error("no memory"); }
  };
  EXPECT_EQ(NoCopy().CopyMessage(), nullptr);
  EXPECT_EQ(FailingCopy().CopyMessage(), nullptr);
}

TEST_F(RawMessageTest, MatchAppliesEnabledFlagTimeWindowAndPatternInThatOrder) {
  // Header 0xAA 0xBB before the payload 01 02 03, then bytes past MsgLen.
  auto msg = std::make_shared<TTestMessage>("in", kT0, std::vector<uint8_t>{0xAA, 0xBB, 1, 2, 3, 0xCC},
                                            test::TTestMessageFields{}, 2);
  // The length counts from the start of the buffer, header included. With a data offset of 2 and a
  // length of 5, the search covers indexes 2 to 4, the values 1, 2 and 3, and 0xCC at index 5
  // stays outside.
  msg->SetMsgLen(5);
  struct Case {
    const char* name;
    bool enabled;
    double start, end;  // 0: bound not used
    std::vector<uint8_t> pattern;
    bool expected;
  };
  // Both time bounds are inclusive: a stamp equal to the bound passes, and one millisecond beyond
  // it fails. A disabled rule rejects even when its pattern would match, so the flag outranks the
  // other criteria.
  const Case cases[] = {
      {"disabled rule without criteria", false, 0, 0, {}, false},
      {"enabled rule without criteria", true, 0, 0, {}, true},
      {"start equals time stamp", true, kT0, 0, {}, true},
      {"start after time stamp", true, kT0 + Sec(0.001), 0, {}, false},
      {"end equals time stamp", true, 0, kT0, {}, true},
      {"end before time stamp", true, 0, kT0 - Sec(0.001), {}, false},
      {"pattern in payload", true, 0, 0, {1, 2}, true},
      {"pattern ending exactly at MsgLen", true, 0, 0, {2, 3}, true},
      {"pattern only in the header", true, 0, 0, {0xAA, 0xBB}, false},
      {"pattern across the header end", true, 0, 0, {0xBB, 1}, false},
      {"pattern only past MsgLen", true, 0, 0, {0xCC}, false},
      {"pattern running past MsgLen", true, 0, 0, {3, 0xCC}, false},
      {"disabled rule with a matching pattern", false, 0, 0, {1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestFind rule(c.pattern);
    rule.SetEnabled(c.enabled);
    rule.SetStartTime(c.start);
    // The flag and the time are separate settings; here the flag follows from the time, so a 0 in
    // the table leaves that bound off.
    rule.SetUseStartTime(c.start > 0);
    rule.SetEndTime(c.end);
    rule.SetUseEndTime(c.end > 0);
    EXPECT_EQ(msg->Match(rule), c.expected);
  }
}

// A time of 0 means no bound even with its flag on. If the end bound of 0 were applied, it would
// lie before the stamp and reject the message.
TEST_F(RawMessageTest, MatchIgnoresATimeBoundThatIsWantedButZero) {
  auto msg = MakeMsg("a");
  TTestFind rule;
  rule.SetUseStartTime(true);  // no start time set
  rule.SetUseEndTime(true);
  EXPECT_TRUE(msg->Match(rule));
}

TEST_F(RawMessageTest, MatchWithAFilterSet) {
  auto msg = MakeMsg("a", kT0, {1, 2});
  // Without a filter set the second argument is the answer. With a set the rules decide, which is
  // why the later calls pass the opposite of the result they expect.
  EXPECT_TRUE(msg->Match(static_cast<const TMessageFilters*>(nullptr), true));
  EXPECT_FALSE(msg->Match(static_cast<const TMessageFilters*>(nullptr), false));
  TMessageFilters set;
  set.Add(std::make_shared<TTestFind>(std::vector<uint8_t>{9}));
  EXPECT_FALSE(msg->Match(&set, true));
  // Rules in a set are alternatives: the first one, looking for 9, still fails, but a match on 2
  // is enough.
  set.Add(std::make_shared<TTestFind>(std::vector<uint8_t>{2}));
  EXPECT_TRUE(msg->Match(&set, false));
}

// The window runs from start up to but not including end, and the result is an index into the
// whole data, not an offset from start. For example, {1, 1, 3} is tried at 0 and 3, where the
// third byte differs, and is found at 4.
TEST(FindBytePatternTest, Cases) {
  const std::vector<uint8_t> data{1, 1, 2, 1, 1, 1, 3};
  struct Case {
    const char* name;
    std::vector<uint8_t> pattern;
    int64_t start, end, expected;
  };
  const Case cases[] = {
      {"empty pattern", {}, 0, 7, -1},
      {"end zero", {1}, 0, 0, -1},
      {"end negative", {1}, 0, -3, -1},
      {"window shorter than pattern", {1, 1, 3}, 5, 7, -1},
      {"first candidate fails, later one matches", {1, 1, 3}, 0, 7, 4},
      {"match at start", {1, 2}, 1, 7, 1},
      {"search begins at start", {1, 1}, 1, 7, 3},
      {"end clipped to the data", {1, 3}, 0, 100, 5},
      {"pattern ending exactly at end", {2}, 0, 3, 2},
      {"pattern ending past end", {2, 1}, 0, 3, -1},
      {"negative start reads nothing before the data", {1, 1}, -5, 7, 0},
      {"no occurrence", {4}, 0, 7, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindBytePattern(c.pattern, data, c.start, c.end), c.expected);
  }
}

// The semicolon counts towards the 14: "N2k out" has 7 characters, the semicolon makes 8, and 6
// spaces follow. Longer sources are not cut and get no space. Width is counted in characters, not
// UTF-8 bytes, so the name with the two-byte letter gets 5 spaces rather than 4.
TEST_F(RawMessageTest, LogPrefixPadsSourceAndSemicolonTo14Characters) {
  const std::string iso = "2024-05-01T12:00:00.000Z";
  struct Case {
    std::string source, expected;
  };
  const Case cases[] = {
      {"N2k out", "N2k out;      " + iso},
      {"", ";             " + iso},
      {"ThirteenChars", "ThirteenChars;" + iso},
      {"A twenty char source", "A twenty char source;" + iso},
      {"Bj\xC3\xB6rk in", "Bj\xC3\xB6rk in;     " + iso},  // 8 characters, 9 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TTestMessage m(c.source, kT0, {}, {});
    EXPECT_EQ(m.GetLogPrefix(), c.expected);
  }
}

TEST_F(RawMessageTest, TimeTextsRoundToTheMillisecond) {
  // 3723.4567 seconds are 1 h 2 min 3.4567 s after noon, and the last part rounds up to 03.457.
  TTestMessage m("in", kT0 + Sec(3723.4567), {}, {});
  ScopedTimeZone utc("UTC0");
  EXPECT_EQ(m.GetUTCTimeString(), "2024-05-01T13:02:03.457Z");
  EXPECT_EQ(m.GetLocalTimeString(), "13:02:03.457");
}

TEST_F(RawMessageTest, TimeStampReadsLocalTimeWhileTheStoredTimeStaysUtc) {
  ScopedTimeZone tz("XST-2");  // two hours east of UTC, no daylight saving
  TTestMessage m("in", 0, {}, {});
  // The setter takes UTC but GetTimeStamp returns local time, so feeding its result back into the
  // setter would shift the message by the zone offset.
  m.SetTimeStamp(kT0);
  EXPECT_EQ(m.GetUTCTimeStamp(), kT0);
  // Times are fractions of a day in a double, so the sum may differ in the last bits; 1e-9 day is
  // about 86 microseconds.
  EXPECT_NEAR(m.GetTimeStamp(), kT0 + 2.0 / 24, 1e-9);
  EXPECT_EQ(m.GetLocalTimeString(), "14:00:00.000");
  EXPECT_EQ(m.GetUTCTimeString(), "2024-05-01T12:00:00.000Z");
}

TEST_F(RawMessageTest, HtmlPageShowsLocalTimeAndParsedDataUtc) {
  ScopedTimeZone tz("XST-13");  // far enough east to change the date
  test::TTestMessageFields f;
  f.MsgID = "a";
  TTestMessage m("N2k in", kT0, {}, f);
  std::string html;
  m.GetAsHtml(&html);
  // Noon UTC plus 13 hours is 01:00 on the next day, so the page shows 2024-05-02 while the parsed
  // lines below keep 2024-05-01.
  EXPECT_EQ(html,
            "<!DOCTYPE HTML><html lang=\"en\"><head><title>Message info</title><style>body { font-size : 80%; }"
            ".hex { font-family: \"Courier New\", Courier, monospace;}.rt {text-align: right;}"
            ".rl {text-align: left;}.pr20 {padding-right:20px;}.pl20 {padding-left:20px;}"
            ".csAll {column-span: all;}.vmt {vertical-align: middle;}.b {font-weight: bold;}"
            "td {vertical-align: text-top;}</style></head><body><h2>Test message a</h2><table>"
            "<tr><td class=\"b\">Source interface:</td><td>N2k in</td></tr>"
            "<tr><td class=\"b\">Message Date:</td><td>2024-05-02</td></tr>"
            "<tr><td class=\"b\">Message Time:</td><td>01:00:00.000</td></tr>"
            "</table></body></html>");

  std::vector<std::string> lines;
  m.GetParsedData(&lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"\tSource interface:\tN2k in", "\tMessage Date:\t2024-05-01",
                                             "\tMessage Time:\t12:00:00.000"}));
  // A null target is accepted by both writers and simply gets nothing.
  m.GetAsHtml(nullptr);
  m.GetParsedData(nullptr);
}

// The date and time lines follow each message's own stamp: messages of one stamp in a row, another stamp,
// the first again, a date written elsewhere between them, and a message of the next millisecond.
TEST_F(RawMessageTest, ParsedDateAndTimeLinesFollowEachStamp) {
  // Builds a new message for each call, so a date or time text left over from an earlier call
  // could only come from state outside the message.
  const auto lines = [](TDateTime t) {
    TTestMessage m("N2k in", t, {}, {});
    std::vector<std::string> out;
    m.GetParsedData(&out);
    return out.size() == 3 ? out[1] + " " + out[2] : std::string("wrong line count");
  };
  // Three and a half days after noon on May 1 is midnight at the start of May 5, so date and time
  // both change, plus a quarter second.
  const TDateTime other = kT0 + 3.5 + Sec(0.25);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(lines(kT0), "\tMessage Date:\t2024-05-01 \tMessage Time:\t12:00:00.000");
  EXPECT_EQ(lines(other), "\tMessage Date:\t2024-05-05 \tMessage Time:\t00:00:00.250");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", kT0 - 400), "2023-03-28");
  EXPECT_EQ(lines(other), "\tMessage Date:\t2024-05-05 \tMessage Time:\t00:00:00.250");
  EXPECT_EQ(lines(kT0), "\tMessage Date:\t2024-05-01 \tMessage Time:\t12:00:00.000");
  EXPECT_EQ(lines(kT0 + Sec(0.001)), "\tMessage Date:\t2024-05-01 \tMessage Time:\t12:00:00.001");
}

// Both writers append, so the second row lands behind the first in the same string. The double
// space before colspan belongs to the expected text.
TEST_F(RawMessageTest, HtmlRowsAndSpanRows) {
  TTestMessage m("in", kT0, {}, {});
  std::string html;
  m.WriteHtmlRow(&html, "PGN:", "</td><td>", "127250");
  WriteHtmlSpanRow(&html, "Unknown PGN");
  EXPECT_EQ(html, "<tr><td class=\"b\">PGN:</td><td>127250</td></tr><tr><td  colspan=\"2\">Unknown PGN</td></tr>");
  m.WriteHtmlRow(nullptr, "", "", "");
  WriteHtmlSpanRow(nullptr, "x");
}

TEST_F(RawMessageTest, FieldsDataGivesSevenTrimmedEntriesWithTheTimeInTheGivenFormat) {
  test::TTestMessageFields f;
  f.Sender = " 12\t";
  // The literal is split because a hex escape takes in as many hex digits as follow; written as
  // one piece, 255 would become part of the escape. Control characters at the ends are trimmed
  // like blanks.
  f.Destination =
      "\x01"
      "255";
  f.Priority = "  3  ";
  f.Message = "127250\r\n";
  f.Description = " Vessel Heading ";
  // The stamp is written as a plain day number, and its decimal sign comes from the settings
  // passed in: 45413.25 becomes 45413,25.
  TTestMessage m("N2k in", 45413.25, {}, f);
  TFormatSettings comma = DotFormatSettings();
  comma.DecimalSeparator = ',';
  std::vector<std::string> row;
  m.GetFieldsData(&row, comma);
  EXPECT_EQ(row, (std::vector<std::string>{"N2k in", "45413,25", "12", "255", "3", "127250", "Vessel Heading"}));
  m.GetFieldsData(nullptr, comma);
}

// The source is ignored, so a match object naming another port still fits. The ID must be equal as
// a whole; the prefix "127250:" is not enough.
TEST_F(RawMessageTest, SameTypeFromSameSenderComparesMsgIDOnly) {
  auto a = MakeMsg("127250:1");
  auto b = MakeMsg("127250:1");
  auto c = MakeMsg("127250:2");
  EXPECT_TRUE(a->IsSameTypeFromSameSender(*b));
  EXPECT_FALSE(a->IsSameTypeFromSameSender(*c));
  EXPECT_TRUE(a->IsSameTypeFromSameSender(TRawMessageMatch("another port", "127250:1")));
  EXPECT_FALSE(a->IsSameTypeFromSameSender(TRawMessageMatch("Test in", "127250:")));

  IRawMessageMatchPtr match = a->GetMatch();
  EXPECT_EQ(match->GetSource(), "Test in");
  EXPECT_EQ(match->GetMsgID(), "127250:1");
}

TEST_F(RawMessageTest, MessageClockIsTheStartTimePlusTheStopwatch) {
  const TDateTime start = MessageClockStart();
  const double e0 = MessageClockElapsed();
  clock.Advance(1.5);
  EXPECT_DOUBLE_EQ(MessageClockElapsed() - e0, 1.5);
  // The stopwatch counts seconds and message times count days, hence the division by 86400.
  EXPECT_DOUBLE_EQ(MessageClockNow(), start + MessageClockElapsed() / 86400.0);
  // Moving the wall clock does not move message time.
  const TDateTime before = MessageClockNow();
  const int64_t utc = clock.UtcMicroseconds();
  clock.SetUtcMicroseconds(0);
  EXPECT_EQ(MessageClockNow(), before);
  // The wall clock is put back because the fake clock lives on after this test.
  clock.SetUtcMicroseconds(utc);
  EXPECT_EQ(MessageClockStart(), start);
}

}  // namespace
}  // namespace tidewell
