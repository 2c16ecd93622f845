/*
 * Tests TNMEA0183Msg from both sides: sentences built field by field for sending, and sentences
 * received as wire bytes or read from log lines. Received turns UTF-8 text into ISO-8859-1 bytes
 * and makes a message of them; the tests then read its columns, parsed lines, HTML, checksum
 * state, copies and filter matches. The sentence terminator and the header finder are settings of
 * the whole program, so a test that changes one puts it back. Several expectations rely on no
 * finder being installed.
 */
#include "messages/nmea0183_msg.h"

#include "messages/message_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "messages/message_filters.h"
#include "messages/message_registry.h"
#include "testsupport/comma_locale.h"

namespace tidewell {
namespace {

// Copies byte for byte without decoding, so an ISO-8859-1 byte such as 0xB0 stays a single char in
// the result.
std::string AsText(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Takes UTF-8 text, as the tests write it, and passes on its wire form, so the length given is in
// wire bytes. The time 45413.5 counts days, with the half day being noon: it shows as
// 2024-05-01T12:00:00.000Z. The wire string ends with this function, so the message must not
// depend on it afterwards.
std::shared_ptr<TNMEA0183Msg> Received(const std::string& text, const std::string& source = "NMEA0183 in") {
  const std::string wire = NMEA0183TextToWire(text);
  return std::make_shared<TNMEA0183Msg>(source, 45413.5,
                                        std::span(reinterpret_cast<const uint8_t*>(wire.data()), wire.size()),
                                        static_cast<int32_t>(wire.size()));
}

std::vector<std::string> Parsed(const IRawMessage& msg) {
  std::vector<std::string> lines;
  msg.GetParsedData(&lines);
  return lines;
}

// Compares whole lines, tabs included; a line that merely contains the text does not count.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Restores the terminator of the other tests.
class ScopedTermination {
 public:
  // The old terminator is copied into a string before the new one is set, so the destructor has
  // the former value even though the setting has changed meanwhile.
  explicit ScopedTermination(std::string_view t) : before_(NMEA0183MsgTermination()) { SetNMEA0183MsgTermination(t); }
  ~ScopedTermination() { SetNMEA0183MsgTermination(before_); }

 private:
  std::string before_;
};

TEST(NMEA0183Msg, BuildsASentenceWithChecksumAndTheConfiguredTerminator) {
  TNMEA0183Msg msg("NMEA0183 out");
  msg.StartMsg("HCHDT");
  msg.AddNMEA0183Data("123.4", true, "");
  msg.AddNMEA0183Data("T", true, "");
  EXPECT_EQ(msg.GetMsg(), "$HCHDT,123.4,T");
  // Until EndMsg appends the star and two hex digits, the sentence counts as one without a
  // checksum.
  EXPECT_EQ(msg.GetChecksumState(), TNMEA0183ChecksumState::ncs_Missing);
  msg.EndMsg();
  EXPECT_EQ(msg.GetMsg(), "$HCHDT,123.4,T*2D");
  // 14 characters of text plus "*2D" give 17. Neither the length nor the raw data includes the
  // terminator, which appears in the send data only.
  EXPECT_EQ(msg.GetMsgLen(), 17);
  EXPECT_EQ(std::string(msg.GetRawData().begin(), msg.GetRawData().end()), "$HCHDT,123.4,T*2D");
  EXPECT_EQ(msg.GetChecksumState(), TNMEA0183ChecksumState::ncs_Valid);

  // The same finished message is sent with each terminator in turn, so the terminator has to be
  // looked up when the send data is asked for, not when the message is built.
  for (const char* terminator : {"\r\n", "\r", "\n", ""}) {
    ScopedTermination t(terminator);
    EXPECT_EQ(AsText(msg.GetSendData()), std::string("$HCHDT,123.4,T*2D") + terminator);
  }

  TNMEA0183Msg split("NMEA0183 out");
  split.StartMsg("HC", "HDT");
  EXPECT_EQ(split.GetMsg(), "$HCHDT");
}

TEST(NMEA0183Msg, FieldWriters) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*write)(TNMEA0183Msg&);
    const char* fields;
  };
  // Expected texts begin with the comma each writer puts before its field. A disabled writer puts
  // its replacement text after that comma, so two-field writers are given "," to leave two empty
  // fields: ",,". For a position, -33.5 becomes 33 degrees and 30 minutes, "3330.00000", with the
  // sign turned into "S". At 59.9999999999 the minutes would round to 60, so they carry into the
  // degrees: "6000.00000".
  const Case cases[] = {
      {"enabled", [](TNMEA0183Msg& m) { m.AddNMEA0183Data("1.5", true, "x"); }, ",1.5"},
      {"disabled", [](TNMEA0183Msg& m) { m.AddNMEA0183Data("1.5", false, "x"); }, ",x"},
      {"disabled, empty", [](TNMEA0183Msg& m) { m.AddNMEA0183Data("1.5", false, ""); }, ","},
      {"pair", [](TNMEA0183Msg& m) { m.AddNMEA0183Data2("value", "unit", true, ","); }, ",value,unit"},
      {"pair disabled", [](TNMEA0183Msg& m) { m.AddNMEA0183Data2("value", "unit", false, ","); }, ",,"},
      {"latitude", [](TNMEA0183Msg& m) { m.AddLatitude(-33.5, true, ","); }, ",3330.00000,S"},
      {"longitude", [](TNMEA0183Msg& m) { m.AddLongitude(151.25, true, ","); }, ",15115.00000,E"},
      {"latitude carries", [](TNMEA0183Msg& m) { m.AddLatitude(59.9999999999, true, ","); }, ",6000.00000,N"},
      {"longitude disabled", [](TNMEA0183Msg& m) { m.AddLongitude(151.25, false, ","); }, ",,"},
      {"angle west", [](TNMEA0183Msg& m) { m.AddAngle(-3.2, true, ","); }, ",003.2,W"},
      {"angle zero", [](TNMEA0183Msg& m) { m.AddAngle(0, true, ","); }, ",000.0,E"},
      {"angle east", [](TNMEA0183Msg& m) { m.AddAngle(12.34, true, ","); }, ",012.3,E"},
      {"angle disabled", [](TNMEA0183Msg& m) { m.AddAngle(12.34, false, ","); }, ",,"},
  };
  for (const Case& c : cases) {
    TNMEA0183Msg msg("out");
    msg.StartMsg("IIXXX");
    c.write(msg);
    EXPECT_EQ(msg.GetMsg(), std::string("$IIXXX") + c.fields) << c.name;
    // The sign is expressed by the hemisphere or side letter, so no minus may reach the sentence.
    EXPECT_EQ(msg.GetMsg().find('-'), std::string::npos) << c.name;
  }
}

TEST(NMEA0183Msg, NumbersUseADotWhateverTheLocale) {
  // Built before the switch, as at start-up: glibc keeps its locale search path for good when a locale is
  // looked up while the test's LOCPATH is set.
  NMEA0183FormatSettings();
  test::ScopedCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma on this system";
  TNMEA0183Msg msg("out");
  msg.StartMsg("GPGLL");
  msg.AddLatitude(48.1173, true, ",");
  msg.AddAngle(-3.2, true, ",");
  // 0.1173 degrees times 60 is 7.038 minutes, hence "4807.03800". A decimal comma here would split
  // one field into two for a reader of the sentence.
  EXPECT_EQ(msg.GetMsg(), "$GPGLL,4807.03800,N,003.2,W");
}

TEST(NMEA0183Msg, TextIsKeptAsWrittenAndSentAsIsoLatin1) {
  TNMEA0183Msg msg("out");
  msg.StartMsg("GPTXT");
  msg.AddNMEA0183Data("01");
  msg.AddNMEA0183Data("01");
  msg.AddNMEA0183Data("02");
  msg.AddNMEA0183Data("ANTENNA OK");
  msg.EndMsg();
  EXPECT_EQ(msg.GetMsg(), "$GPTXT,01,01,02,ANTENNA OK*36");

  TNMEA0183Msg degrees("out");
  degrees.StartMsg("IITXT");
  // The degree sign takes two bytes in UTF-8 but one, 0xB0, on the wire. That is why the message
  // length checked below is 12: nine bytes up to the sign, the star and two checksum digits.
  degrees.AddNMEA0183Data("5\xC2\xB0");
  degrees.EndMsg();
  const std::string wire = AsText(degrees.GetSendData());
  EXPECT_EQ(wire.substr(0, 10), "$IITXT,5\xB0*");
  EXPECT_EQ(CheckNMEA0183Checksum(NMEA0183TextFromWire(wire)), TNMEA0183ChecksumState::ncs_Valid);
  EXPECT_EQ(degrees.GetMsgLen(), 12);
}

TEST(NMEA0183Msg, ColumnsOfAReceivedSentence) {
  // The address field "!AIVDM" is split after its third character: start character and talker form
  // the sender, the rest up to the comma the message. The data keeps everything after that comma,
  // checksum included.
  const auto msg = Received("!AIVDM,1,1,,A,x,0*00");
  EXPECT_EQ(msg->GetMsgType(), "NMEA0183");
  EXPECT_EQ(msg->GetTitle(), "NMEA0183 message");
  EXPECT_EQ(msg->GetSender(), "!AI");
  EXPECT_EQ(msg->GetMessage(), "VDM");
  EXPECT_EQ(msg->GetData(), "1,1,,A,x,0*00");
  EXPECT_EQ(msg->GetDestination(), "");
  EXPECT_EQ(msg->GetPriority(), "");
  EXPECT_EQ(msg->GetSource(), "NMEA0183 in");
  EXPECT_EQ(msg->GetUTCTimeStamp(), 45413.5);
  // No sentence table in this program: no description, the MsgID is the source and the address field.
  EXPECT_EQ(msg->GetDescription(), "");
  EXPECT_EQ(msg->GetMsgID(), "NMEA0183 in!AIVDM");
  EXPECT_EQ(msg->GetRawString(), "NMEA0183 in;  2024-05-01T12:00:00.000Z; !AIVDM,1,1,,A,x,0*00");

  std::vector<std::string> fields;
  msg->GetFieldsData(&fields, DotFormatSettings());
  EXPECT_EQ(fields.size(), 7u);
  // The formatter is the sixth of the seven columns; whoever changes the column order has to
  // change this index too.
  EXPECT_EQ(fields[5], "VDM");

  // Short texts give short columns, never a crash.
  const auto tiny = Received("$G");
  EXPECT_EQ(tiny->GetSender(), "$G");
  EXPECT_EQ(tiny->GetMessage(), "");
  EXPECT_EQ(tiny->GetData(), "");
}

// A sentence loaded from a log line may hold characters beyond ASCII (one ISO-8859-1 byte each on the wire,
// two bytes of UTF-8 inside the program): the columns count characters, never cutting one in two.
TEST(NMEA0183Msg, ColumnsCountCharactersBeyondAscii) {
  std::string longData;
  // 250 characters of two bytes each, 500 bytes in all, so that a limit of 200 characters and one
  // of 200 bytes give different results.
  for (int i = 0; i < 250; ++i) longData += "\xC3\xA9";
  struct Case {
    std::string line, sender, message, data;
  };
  // Where the split falls differs between characters and bytes: in the second line the sender is
  // three characters but four bytes, and cutting after three bytes would move the "P" into the
  // message column.
  const Case cases[] = {
      {"$GPHD\xC3\xA9,1*00", "$GP", "HD\xC3\xA9", "1*00"},
      {"$\xC3\xA9PHDT,5\xC2\xB0,T*00", "$\xC3\xA9P", "HDT", "5\xC2\xB0,T*00"},
      {"$GP\xC3\xA9\xC3\xA8\xC3\xA0,x*00", "$GP", "\xC3\xA9\xC3\xA8\xC3\xA0", "x*00"},
      // At most 200 characters of data, here 400 bytes.
      {"$GPTXT," + longData + "*00", "$GP", "TXT", longData.substr(0, 400)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The line goes in as UTF-8 text, as a log holds it, instead of through the wire conversion
    // that Received makes.
    const IRawMessagePtr msg = ParseN0183MsgLine("log", 45413.5, c.line);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->GetSender(), c.sender);
    EXPECT_EQ(msg->GetMessage(), c.message);
    EXPECT_EQ(msg->GetData(), c.data);
    EXPECT_EQ(msg->GetMsgID(), "log" + c.sender + c.message);
  }
  // Formatters that differ only in their last character are not the same type.
  const IRawMessagePtr e = ParseN0183MsgLine("log", 45413.5, "$GPHD\xC3\xA9,1*00");
  const IRawMessagePtr f = ParseN0183MsgLine("log", 45413.5, "$GPHD\xC3\xA8,1*00");
  EXPECT_FALSE(e->IsSameTypeFromSameSender(*f));
  // A different source and different data still make the same type: only the address field
  // decides.
  EXPECT_TRUE(e->IsSameTypeFromSameSender(*ParseN0183MsgLine("other", 45413.5, "$GPHD\xC3\xA9,2*00")));
}

// A definition whose third field cannot be read: its first field runs over two lines, and the third writes
// part of its text before it raises.
class RaisingHeader : public INMEA0183MsgHeader {
 public:
  const std::string& GetMsgFormatter() const override { return formatter_; }
  const std::string& GetDescription() const override { return formatter_; }
  int GetFieldCount(std::string_view) const override { return 4; }
  // The results count from 1 while the indexes passed in count from 0, so index 2, the one that
  // raises, is the third field.
  int GetFieldIndex(int FieldIndex) const override { return FieldIndex + 1; }
  std::string GetFieldParsedData(std::string_view, int FieldIndex, std::string_view NewLine) const override {
    // This text would appear only if the third field were read through this method instead of
    // AppendFieldParsedData, so it must not turn up in the expected lines.
    if (FieldIndex == 2) return "c: never";
    return FieldIndex == 0 ? "a: one" + std::string(NewLine) + "more" : "b: two";
  }
  void AppendFieldParsedData(std::string_view AMsg, int FieldIndex, std::string& Out,
                             std::string_view NewLine) const override {
    if (FieldIndex == 2) {
      // Written before the exception on purpose: the caller has to take this partial text out
      // again before it adds the error line.
      Out += "c: part";
      throw std::runtime_error("bad field");
    }
    // The other fields go through the base class, which gets their text from GetFieldParsedData
    // above.
    INMEA0183MsgHeader::AppendFieldParsedData(AMsg, FieldIndex, Out, NewLine);
  }
  std::string GetFieldParsedAsHtml(std::string_view, int) const override { return {}; }
  std::string GetAsValueStr(std::string_view, int, const TFormatSettings&) const override { return {}; }
  std::string GetIdentifierStr(std::string_view) const override { return {}; }

 private:
  std::string formatter_ = "RAI";
};

const INMEA0183MsgHeader* FindRaising(std::string_view) {
  // Static, so the pointer stays valid after the call returns. The key is ignored: any sentence
  // gets this definition while the finder is installed.
  static const RaisingHeader header;
  return &header;
}

TEST(NMEA0183Msg, AFieldThatCannotBeReadEndsTheFieldLinesWithTheError) {
  SetNMEA0183HeaderFinder(&FindRaising);
  const auto msg = Received("$IIRAI,1,2,3,4*00");
  TParsedLines lines;
  // A finished line already in the buffer shows that the fields are appended and that dropping the
  // partial third field leaves earlier text alone.
  lines.Text = "kept";
  lines.EndLine();
  msg->AppendParsedFields(lines);
  // Removed before the first check, so that later tests find no definition whatever the outcome
  // here.
  SetNMEA0183HeaderFinder(nullptr);
  std::vector<std::string> all;
  lines.AppendTo(all);
  // The line break inside the first field becomes a line of its own, indented below the field
  // text. Nothing follows the error: the fourth field is not tried, although the definition counts
  // four.
  const std::vector<std::string> expected = {
      "kept",
      "",
      "\tField  1:\ta: one",
      "\t\t  more",
      "\tField  2:\tb: two",
      "\terror \"bad field\" on parsing field data.",
  };
  EXPECT_EQ(all, expected);
  EXPECT_EQ(lines.Text,
            "kept\n\n\tField  1:\ta: one\n\t\t  more\n\tField  2:\tb: two\n"
            "\terror \"bad field\" on parsing field data.\n");
}

TEST(NMEA0183Msg, AWrongOrMissingChecksumIsShownInTextAndHtml) {
  struct Case {
    std::string sentence;
    std::string problem;  // empty: valid
  };
  // The two AIVDM sums differ by exactly the start character: 0x26 XOR 0x21 is 0x07. Digits that
  // are not hex, as in "*<>", are still reported as received, which makes the problem text one
  // that needs escaping in HTML.
  const Case cases[] = {
      {"$GPHDT,123.4,T*31", ""},
      {"$GPHDT,123.4,T*99", "bad: received 99, calculated 31"},
      {"!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26", ""},
      // Summed with its '!' the checksum would be 07: that is wrong.
      {"!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*07", "bad: received 07, calculated 26"},
      {"$GPHDT,123.4,T", "missing"},
      {"$GPHDT,123.4,T*<>", "bad: received <>, calculated 31"},
  };
  for (const Case& c : cases) {
    const auto msg = Received(c.sentence);
    EXPECT_EQ(msg->GetChecksumProblem(), c.problem) << c.sentence;
    const std::vector<std::string> lines = Parsed(*msg);
    // Stops the test here if the output is too short, before the first line is read by index.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "NMEA0183 message");
    std::string html;
    msg->GetAsHtml(&html);
    if (c.problem.empty()) {
      // A valid checksum is not mentioned at all, neither as a text line nor as an HTML row.
      EXPECT_EQ(
          std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("\tChecksum"); }),
          0)
          << c.sentence;
      EXPECT_EQ(html.find("Checksum:"), std::string::npos) << c.sentence;
    } else {
      EXPECT_TRUE(Has(lines, "\tChecksum:\t" + c.problem)) << c.sentence;
      EXPECT_NE(html.find("<tr><td class=\"b\">Checksum:</td><td>" + HtmlText(c.problem) + "</td></tr>"),
                std::string::npos)
          << html;
    }
  }
  // The received text stays as it came, wrong checksum included.
  EXPECT_EQ(Received("$GPHDT,123.4,T*99")->GetMsg(), "$GPHDT,123.4,T*99");
  std::string html;
  // Markup characters in received data must come out escaped, or the sentence would alter the page
  // that shows it.
  Received("$GPTXT,<b>*00")->GetAsHtml(&html);
  EXPECT_NE(html.find("<tr><td class=\"b\">Data:</td><td>&lt;b&gt;*00</td></tr>"), std::string::npos) << html;
}

TEST(NMEA0183Msg, CopiesAndSameType) {
  const auto original = Received("$GPHDT,123.4,T*31");
  // Gives the original an ID so that the copy can be seen not to take it over: the copy reports
  // -1, while source and text are carried along.
  original->SetID(7);
  const IRawMessagePtr copy = original->CopyMessage();
  ASSERT_TRUE(copy);
  const auto* sentence = dynamic_cast<const TNMEA0183Msg*>(copy.get());
  ASSERT_NE(sentence, nullptr);
  EXPECT_EQ(sentence->GetMsg(), "$GPHDT,123.4,T*31");
  EXPECT_EQ(copy->GetSource(), "NMEA0183 in");
  EXPECT_EQ(copy->GetID(), -1);
  EXPECT_EQ(sentence->GetMsgLen(), 17);

  // Other data, checksum and source do not matter. The next two pairs differ in one part each,
  // first the talker (GP and HC), then the formatter (HDT and HDM).
  EXPECT_TRUE(original->IsSameTypeFromSameSender(*Received("$GPHDT,200.0,T*00", "other source")));
  EXPECT_FALSE(original->IsSameTypeFromSameSender(*Received("$HCHDT,123.4,T*31")));
  EXPECT_FALSE(original->IsSameTypeFromSameSender(*Received("$GPHDM,123.4,M*31")));
}

// A received sentence of plain ASCII reads its text from its own bytes, one with a byte beyond ASCII keeps
// the UTF-8 text of it; both views, their copies and a sentence built again on top read alike.
TEST(NMEA0183Msg, ReceivedTextFromItsBytesAsciiOrLatin1) {
  const auto ascii = Received("$GPHDT,123.4,T*31");
  EXPECT_EQ(ascii->MsgText(), "$GPHDT,123.4,T*31");
  EXPECT_EQ(ascii->GetRawString().substr(ascii->GetRawString().size() - 17), "$GPHDT,123.4,T*31");
  const auto latin1 = Received("$IITXT,5\xC2\xB0*00");
  EXPECT_EQ(latin1->GetMsgLen(), 12);  // one byte on the wire for the degree sign
  EXPECT_EQ(latin1->GetMsg(), "$IITXT,5\xC2\xB0*00");
  for (const auto& m : {ascii, latin1}) {
    const IRawMessagePtr copy = m->CopyMessage();
    ASSERT_TRUE(copy);
    EXPECT_EQ(static_cast<const TNMEA0183Msg&>(*copy).GetMsg(), m->GetMsg());
    EXPECT_EQ(static_cast<const TNMEA0183Msg&>(*copy).GetChecksumState(), m->GetChecksumState());
    // (A copy carries the time it was made: the lines after the date and time.)
    const std::vector<std::string> copied = Parsed(*copy), original = Parsed(*m);
    // Must come before the comparison: std::equal gets no end for the second range and would read
    // past it if the original had fewer lines.
    ASSERT_EQ(copied.size(), original.size());
    EXPECT_TRUE(std::equal(copied.begin() + 4, copied.end(), original.begin() + 4));
  }
  EXPECT_EQ(ascii->GetChecksumState(), TNMEA0183ChecksumState::ncs_Valid);
  // The "00" in the text does not match the sum, so the state is bad; what matters is that the
  // copy above reports the same state.
  EXPECT_EQ(latin1->GetChecksumState(), TNMEA0183ChecksumState::ncs_Bad);
  // Building on a received sentence starts from its text.
  ascii->StartMsg("GPHDT");
  ascii->AddNMEA0183Data("7.5");
  ascii->AddNMEA0183Data("T");
  ascii->EndMsg();
  EXPECT_EQ(ascii->GetMsg(), "$GPHDT,7.5,T*" + ByteToHex2(NMEA0183Checksum("GPHDT,7.5,T")));
  EXPECT_EQ(AsText(ascii->GetRawData()), ascii->GetMsg());
  EXPECT_EQ(ascii->GetChecksumState(), TNMEA0183ChecksumState::ncs_Valid);
  ascii->StartMsg("GPHDT");
  ascii->AddNMEA0183Data("7.5");
  // The valid state of the previous sentence must not survive the new start, since no checksum has
  // been added yet.
  EXPECT_EQ(ascii->GetChecksumState(), TNMEA0183ChecksumState::ncs_Missing) << "being built again";
}

// Differs from the base class only in the protocol name, so a failed match can be put down to that
// name and not to the bytes.
class OtherFind : public TRawMessageFind {
 public:
  using TRawMessageFind::TRawMessageFind;
  std::string GetFilterType() const override { return "Other"; }
};

TEST(NMEA0183Msg, FindRules) {
  const TNMEA0183MessageFind gga("GGA");
  EXPECT_EQ(gga.GetFilterType(), "NMEA0183");
  EXPECT_EQ(gga.GetDescription(), "NMEA0183, data:GGA");
  EXPECT_TRUE(Received("$GPGGA,1*00")->Match(gga));
  // The rule looks for its text anywhere in the sentence, so "GGA" is found in the data of a GPTXT
  // sentence as well as in an address field.
  EXPECT_TRUE(Received("$GPTXT,GGA*00")->Match(gga));
  EXPECT_FALSE(Received("$GPHDT,1*00")->Match(gga));
  // A rule of another protocol never matches a sentence, even when its bytes would.
  const OtherFind other(std::vector<uint8_t>{'G', 'G', 'A'});
  EXPECT_FALSE(Received("$GPGGA,1*00")->Match(other));

  // Saved as XML and read back by the registered creator.
  pugi::xml_document doc;
  TXMLNode node = doc.append_child("Filter");
  gga.GetXml(node);
  EXPECT_EQ(GetXMLAttr(node, "Type", ""), "NMEA0183");
  const auto back = CreateN0183FindFromXml(node);
  ASSERT_TRUE(back);
  // The cast to a reference throws if the creator made another kind of rule, which fails the test.
  EXPECT_EQ(dynamic_cast<TNMEA0183MessageFind&>(*back).FilterStr(), "GGA");
  EXPECT_TRUE(Received("$GPGGA,1*00")->Match(*back));
  // With the type of another protocol the creator returns null, so it does not claim rules that
  // are not its own.
  node.attribute("Type").set_value("NMEA2000");
  EXPECT_FALSE(CreateN0183FindFromXml(node));

  const IRawMessageFindPtr clone = gga.Clone();
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->GetDescription(), "NMEA0183, data:GGA");
}

TEST(NMEA0183Msg, LogLineCreatorsAreRegistered) {
  InitNMEA0183Messages();
  InitNMEA0183Messages();  // once only
  // Asserted rather than expected because the calls to at() below would throw if a creator were
  // not registered.
  ASSERT_EQ(MessageCreators().count("N0183Msg"), 1u);
  ASSERT_EQ(TextMessageCreators().count("N0183"), 1u);
  EXPECT_FALSE(MessageFilterCreators().empty());

  const IRawMessagePtr fromTagged = MessageCreators().at("N0183Msg")("OpenSkipper", 45413.5, "$GPHDT,1*00");
  ASSERT_TRUE(fromTagged);
  EXPECT_EQ(fromTagged->GetSource(), "OpenSkipper");
  EXPECT_EQ(fromTagged->GetUTCTimeStamp(), 45413.5);
  // A tagged payload without a start character is no sentence, as in a plain line.
  EXPECT_FALSE(MessageCreators().at("N0183Msg")("OpenSkipper", 45413.5, "; $GPHDT,1*00"));
  EXPECT_FALSE(MessageCreators().at("N0183Msg")("OpenSkipper", 45413.5, "GPHDT,1*00"));

  const auto& plain = TextMessageCreators().at("N0183");
  EXPECT_TRUE(plain("log", 45413.5, "$GPHDT,1*00"));
  EXPECT_TRUE(plain("log", 45413.5, "!AIVDM,1*00"));
  EXPECT_FALSE(plain("log", 45413.5, "GPHDT,1*00"));
  // An empty line has no first character to look at and must give null like any other line that is
  // no sentence.
  EXPECT_FALSE(plain("log", 45413.5, ""));

  // A log line without checksum is kept, and shown as such.
  const auto noSum = std::dynamic_pointer_cast<TNMEA0183Msg>(plain("log", 45413.5, "$GPHDT,123.4,T"));
  ASSERT_TRUE(noSum);
  EXPECT_EQ(noSum->GetChecksumProblem(), "missing");
}

}  // namespace
}  // namespace tidewell
