/*
 * Checks how a single filter rule is read from XML and JSON, written back, cloned and described,
 * and how a source and MsgID pair is stored as XML. Two facts run through the tests: a time bound
 * counts as wanted only when its flag is set and its time is not zero, and times are held in UTC
 * but described in local time. The time zone test replaces the process clock and the zone, so its
 * results do not depend on the machine or the season.
 */
#include "messages/message_find.h"

#include <nlohmann/json.hpp>

#include "messages/tests/test_messages.h"
#include "testsupport/fake_clock.h"
#include "testsupport/scoped_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace tidewell {
namespace {

using test::kT0;
using test::TTestFind;

TXMLNode ParseElement(pugi::xml_document& doc, const char* xml) {
  // A non-fatal check, because the ASSERT macros need a function returning void. The returned node
  // is only a handle into doc, so the caller must keep the document alive while using it.
  EXPECT_TRUE(doc.load_string(xml)) << xml;
  return doc.document_element();
}

std::string Markup(TXMLNode node) {
  std::ostringstream out;
  // Raw format adds no indentation or line breaks, so the markup can be compared as an exact
  // string.
  node.print(out, "", pugi::format_raw);
  return out.str();
}

TEST(MessageFindXmlTest, ReadingRules) {
  const TDateTime start = kT0;
  const TDateTime end = kT0 + 1;
  struct Case {
    const char* xml;
    bool enabled, useStart, useEnd;
    TDateTime start, end;
    std::vector<uint8_t> data;
  };
  // A missing Enabled means enabled, but a present one must be exactly "1", so "true" disables the
  // rule. An unreadable time becomes 0, which also makes its bound read as not wanted, while a
  // readable time is kept even without its flag. Data must be pairs of upper-case hex digits; an
  // odd length, "0G" or lower-case "ab" gives no data at all.
  const Case cases[] = {
      {R"(<Filter Type="Test"/>)", true, false, false, 0, 0, {}},
      {R"(<Filter Type="Test" Enabled="1"/>)", true, false, false, 0, 0, {}},
      {R"(<Filter Type="Test" Enabled="0"/>)", false, false, false, 0, 0, {}},
      {R"(<Filter Type="Test" Enabled="true"/>)", false, false, false, 0, 0, {}},
      {R"(<Filter Type="Test" UseStartTime="1" StartTime="2024-05-01T12:00:00.000Z" UseEndTime="1" EndTime="2024-05-02T12:00:00.000Z"/>)",
       true,
       true,
       true,
       start,
       end,
       {}},
      {R"(<Filter Type="Test" StartTime="2024-05-01T12:00:00.000Z"/>)", true, false, false, start, 0, {}},
      {R"(<Filter Type="Test" UseStartTime="1" StartTime="yesterday"/>)", true, false, false, 0, 0, {}},
      {R"(<Filter Type="Test" UseEndTime="true" EndTime="2024-05-02T12:00:00.000Z"/>)", true, false, false, 0, end, {}},
      {R"(<Filter Type="Test" Data="00ABFF"/>)", true, false, false, 0, 0, {0x00, 0xAB, 0xFF}},
      {R"(<Filter Type="Test" Data="ABC"/>)", true, false, false, 0, 0, {}},
      {R"(<Filter Type="Test" Data="0G"/>)", true, false, false, 0, 0, {}},
      {R"(<Filter Type="Test" Data="ab"/>)", true, false, false, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    pugi::xml_document doc;
    TTestFind rule(ParseElement(doc, c.xml));
    EXPECT_EQ(rule.GetEnabled(), c.enabled);
    EXPECT_EQ(rule.GetUseStartTime(), c.useStart);
    EXPECT_EQ(rule.GetUseEndTime(), c.useEnd);
    // The tolerance of 1e-9 days is about 0.09 ms, finer than the milliseconds in the text.
    EXPECT_NEAR(rule.GetStartTime(), c.start, 1e-9);
    EXPECT_NEAR(rule.GetEndTime(), c.end, 1e-9);
    EXPECT_EQ(rule.FindData(), c.data);
  }
}

TEST(MessageFindXmlTest, WritingPutsAttributesInOrderAndRemovesUnsetOnes) {
  TTestFind rule(std::vector<uint8_t>{0x01, 0xAB});
  rule.SetEnabled(false);
  rule.SetStartTime(kT0);
  rule.SetUseStartTime(true);
  rule.SetEndTime(kT0 + 0.5);  // end time kept even though the bound is not wanted
  pugi::xml_document doc;
  TXMLNode node = doc.append_child("Filter");
  rule.GetXml(node);
  // EndTime appears without UseEndTime, so an unused bound keeps its time through a save. The half
  // day added to noon on May 1 gives midnight on May 2.
  EXPECT_EQ(Markup(node), R"(<Filter Type="Test" Enabled="0" UseStartTime="1" StartTime="2024-05-01T12:00:00.000Z" )"
                          R"(EndTime="2024-05-02T00:00:00.000Z" Data="01AB"/>)");

  // Written again over the same element after the bounds were dropped: the stale attributes go.
  rule.SetEnabled(true);
  rule.SetUseStartTime(false);
  rule.SetStartTime(0);
  rule.SetEndTime(0);
  rule.GetXml(node);
  EXPECT_EQ(Markup(node), R"(<Filter Type="Test" Enabled="1" Data="01AB"/>)");

  // Start wanted but no start time: neither attribute is written.
  TTestFind plain;
  plain.SetUseStartTime(true);
  TXMLNode fresh = doc.append_child("Filter");
  plain.GetXml(fresh);
  EXPECT_EQ(Markup(fresh), R"(<Filter Type="Test" Enabled="1"/>)");
}

TEST(MessageFindXmlTest, WrittenRuleReadsBackTheSame) {
  TTestFind rule(std::vector<uint8_t>{0x10, 0x20}, "id7");
  rule.SetStartTime(kT0);
  rule.SetUseStartTime(true);
  rule.SetEndTime(kT0 + 0.25);
  rule.SetUseEndTime(true);
  pugi::xml_document doc;
  TXMLNode node = doc.append_child("Filter");
  rule.GetXml(node);
  TTestFind back(node);
  EXPECT_TRUE(back.GetEnabled());
  EXPECT_TRUE(back.GetUseStartTime());
  EXPECT_TRUE(back.GetUseEndTime());
  EXPECT_NEAR(back.GetStartTime(), rule.GetStartTime(), 1e-9);
  EXPECT_NEAR(back.GetEndTime(), rule.GetEndTime(), 1e-9);
  EXPECT_EQ(back.FindData(), rule.FindData());
  EXPECT_EQ(back.MsgID, "id7");
}

TEST(MessageFindJsonTest, ReadingRules) {
  struct Case {
    const char* json;
    bool enabled, useStart;
    TDateTime start;
    std::vector<uint8_t> data;
  };
  // Flags are JSON booleans here instead of the "1" of the XML form; defaults, unreadable times
  // and odd-length data behave the same.
  const Case cases[] = {
      {R"({"Type":"Test"})", true, false, 0, {}},
      {R"({"Type":"Test","Enabled":false})", false, false, 0, {}},
      {R"({"Type":"Test","Enabled":true,"UseStartTime":true,"StartTime":"2024-05-01T12:00:00.000Z"})",
       true,
       true,
       kT0,
       {}},
      {R"({"Type":"Test","UseStartTime":true,"StartTime":"not a time"})", true, false, 0, {}},
      {R"({"Type":"Test","Data":"0102"})", true, false, 0, {1, 2}},
      {R"({"Type":"Test","Data":"012"})", true, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    TTestFind rule(TJSONValue::parse(c.json));
    EXPECT_EQ(rule.GetEnabled(), c.enabled);
    EXPECT_EQ(rule.GetUseStartTime(), c.useStart);
    EXPECT_NEAR(rule.GetStartTime(), c.start, 1e-9);
    EXPECT_EQ(rule.FindData(), c.data);
  }
}

TEST(MessageFindTest, CloneCopiesEveryCriterionAndTheRawFlags) {
  TTestFind rule(std::vector<uint8_t>{5}, "x");
  rule.SetEnabled(false);
  rule.SetUseStartTime(true);  // raw flag set, time 0: reads false but is copied
  rule.SetEndTime(kT0);
  rule.SetUseEndTime(true);
  IRawMessageFindPtr copy = rule.Clone();
  ASSERT_TRUE(copy);
  // The reference cast throws if Clone returned another class, so the copy's type is checked as
  // well.
  auto& c = dynamic_cast<TTestFind&>(*copy);
  EXPECT_FALSE(c.GetEnabled());
  EXPECT_EQ(c.FindData(), std::vector<uint8_t>{5});
  EXPECT_EQ(c.MsgID, "x");
  EXPECT_TRUE(c.GetUseEndTime());
  EXPECT_EQ(c.GetEndTime(), kT0);
  EXPECT_FALSE(c.GetUseStartTime());
  // Giving the copy a time brings out the hidden flag. A clone made through GetUseStartTime would
  // have copied false, and the next check would fail.
  c.SetStartTime(kT0);
  EXPECT_TRUE(c.GetUseStartTime());

  // A class that does not make its own objects gives no copy.
  test::TShadowFind shadow;
  EXPECT_EQ(shadow.Clone(), nullptr);
}

TEST(MessageFindTest, DescriptionShowsTheWantedBoundsInLocalTime) {
  const TFormatSettings fs = UserFormatSettings();
  // Builds the expected text with the user's own formats and zone, so the test holds under any
  // locale.
  auto text = [&](TDateTime utc, bool withTime) {
    const TDateTime local = UtcToLocal(utc);
    std::string s = FormatDateTime(fs.ShortDateFormat, local, fs);
    if (withTime) {
      s += ' ';
      s += FormatDateTime(fs.LongTimeFormat, local, fs);
    }
    return s;
  };
  // Local midnight: the time is left out.
  const TDateTime midnightUtc = LocalToUtc(45413.0);
  const TDateTime noonUtc = kT0;

  TTestFind rule;
  EXPECT_EQ(rule.GetDescription(), "Test");
  rule.SetStartTime(noonUtc);
  EXPECT_EQ(rule.GetDescription(), "Test");  // not wanted
  rule.SetUseStartTime(true);
  // An open end leaves a trailing "-"; an open start, further down, leaves a blank before the "-".
  EXPECT_EQ(rule.GetDescription(), "Test, time:" + text(noonUtc, true) + "-");
  rule.SetEndTime(midnightUtc + 1);
  rule.SetUseEndTime(true);
  EXPECT_EQ(rule.GetDescription(), "Test, time:" + text(noonUtc, true) + "-" + text(midnightUtc + 1, false));
  rule.SetUseStartTime(false);
  EXPECT_EQ(rule.GetDescription(), "Test, time: -" + text(midnightUtc + 1, false));
}

// A message keeps the local time of its own instant, whatever the season now: the time the console shows for
// it and the time a rule made from it describes are one and the same.
TEST(MessageFindTest, MessageTimeAndRuleDescriptionUseTheOffsetAtTheInstant) {
  const TFormatSettings fs = UserFormatSettings();
  const TDateTime summer = 45474.5;  // 2024-07-01 12:00 UTC
  const TDateTime winter = 45306.5;  // 2024-01-15 12:00 UTC
  struct Case {
    const char* zone;
    TDateTime utc;
    const char* clock;  // the local time of day at that instant
    double offsetHours;
  };
  const Case cases[] = {
      {"America/St_Johns", summer, "09:30:00.000", -2.5},
      {"America/St_Johns", winter, "08:30:00.000", -3.5},
      {"Europe/Helsinki", summer, "15:00:00.000", 3},
      {"Europe/Helsinki", winter, "14:00:00.000", 2},
  };
  // Each message is checked with the clock in both seasons. Code that applied the current offset
  // to all times would be an hour off whenever message and clock are in different seasons.
  for (const TDateTime now : {summer, winter}) {
    test::FakeClock clock;
    // 25569 is the day count of 1970-01-01, so the summer value gives 19905.5 days, or 1719835200
    // s. Rounding to whole seconds before scaling to microseconds removes the error of the
    // floating-point day count.
    clock.SetUtcMicroseconds(static_cast<int64_t>(std::llround((now - 25569) * 86400.0)) * 1000000);
    test::ScopedProcessClock useClock(clock);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.zone) + (c.utc == summer ? " summer" : " winter") + " message, " +
                   (now == summer ? "summer" : "winter") + " now");
      test::ScopedTimeZone tz(c.zone);
      test::TTestMessage m("in", c.utc, {});
      // Offsets are turned from hours into days: noon UTC with -2.5 hours is 09:30.
      const TDateTime local = c.utc + c.offsetHours / 24;
      EXPECT_EQ(m.GetLocalTimeString(), c.clock);
      EXPECT_NEAR(m.GetTimeStamp(), local, 1e-9);
      TTestFind rule;
      // The rule takes the UTC stamp, not the local one from GetTimeStamp; the description
      // converts to local time itself, so a local stamp would be shifted twice.
      rule.SetStartTime(m.GetUTCTimeStamp());
      rule.SetUseStartTime(true);
      EXPECT_EQ(rule.GetDescription(), "Test, time:" + FormatDateTime(fs.ShortDateFormat, local, fs) + " " +
                                           FormatDateTime(fs.LongTimeFormat, local, fs) + "-");
    }
  }
}

TEST(MessageMatchTest, XmlFormAndMissingAttributes) {
  TRawMessageMatch match("N2k in", "127250:3");
  pugi::xml_document doc;
  TXMLNode node = doc.append_child("Match");
  match.GetXml(node);
  EXPECT_EQ(Markup(node), R"(<Match Source="N2k in" MsgID="127250:3"/>)");
  TRawMessageMatch back(node);
  EXPECT_EQ(back.GetSource(), "N2k in");
  EXPECT_EQ(back.GetMsgID(), "127250:3");

  pugi::xml_document empty;
  // Missing attributes read as empty strings, not as an error.
  TRawMessageMatch none(ParseElement(empty, "<Match/>"));
  EXPECT_EQ(none.GetSource(), "");
  EXPECT_EQ(none.GetMsgID(), "");
}

}  // namespace
}  // namespace tidewell
