// Sentence messages shown field by field through the sentence table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "definitions/nmea0183_definitions.h"
#include "foundation/data_types.h"
#include "messages/nmea0183_msg.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace nmea0183_msg_views_test {
namespace {

// Builds the same tables as the program's sentence views need, once for the suite; each test then
// makes its own messages from text and looks at what they show.
class NMEA0183MsgViews : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitDataTypes(DotFormatSettings());
    BuildNMEA0183Definitions();
  }

  // Turns the text into wire bytes and hands them over with their count. The source name becomes
  // the start of the MsgID, so a test that compares senders passes a different one.
  static std::shared_ptr<TNMEA0183Msg> Received(const std::string& text, const std::string& source = "N2k in") {
    const std::string wire = NMEA0183TextToWire(text);
    return std::make_shared<TNMEA0183Msg>(source, 45413.5,
                                          std::span(reinterpret_cast<const uint8_t*>(wire.data()), wire.size()),
                                          static_cast<int32_t>(wire.size()));
  }
};

const std::string kGGA = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Moves on by one character after each hit and counts every place where the text occurs,
  // overlapping ones too.
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

TEST_F(NMEA0183MsgViews, DescriptionAndIdentity) {
  const auto gga = Received(kGGA);
  EXPECT_EQ(gga->GetDescription(), "Global positioning system fix data");
  EXPECT_EQ(gga->GetHeader(), FindNMEA0183Header("GGA"));
  // With a definition the MsgID is source, address, comma and identity text; GGA has no identity
  // field, so it ends at the comma. A sentence without a definition, as XYZ below, ends at the
  // address.
  EXPECT_EQ(gga->GetMsgID(), "N2k in$GPGGA,");
  EXPECT_EQ(Received("$IIRPM,E,1,2418.2,10.5,A*5F")->GetMsgID(), "N2k in$IIRPM,E;1");
  EXPECT_EQ(Received("$IIXYZ,1*00")->GetMsgID(), "N2k in$IIXYZ");
  EXPECT_EQ(Received("$IIXYZ,1*00")->GetDescription(), "");

  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Only the address and the identity fields decide. Other readings may differ, as speed 2418.2
  // and 900, while engine 1 and 2, or wind reference R and T, are separate messages.
  const Case cases[] = {
      {"$IIRPM,E,1,2418.2,10.5,A*5F", "$IIRPM,E,1,900,0,A*00", true},
      {"$IIRPM,E,1,2418.2,10.5,A*5F", "$IIRPM,E,2,2418.2,10.5,A*5F", false},
      {"$IIRPM,E,1,2418.2,10.5,A*5F", "$IIRPM,S,1,2418.2,10.5,A*5F", false},
      {"$IIMWV,214.8,R,0.1,K,A*36", "$IIMWV,214.8,T,0.1,K,A*36", false},
      {"$IIMWV,214.8,R,0.1,K,A*36", "$IIMWV,10.0,R,5.1,N,A*00", true},
      {"$IIMWV,214.8,R,0.1,K,A*36", "$WIMWV,214.8,R,0.1,K,A*36", false},
      // Without a definition the address field decides.
      {"$IIXYZ,1*00", "$IIXYZ,2*00", true},
  };
  for (const Case& c : cases) {
    // The second message comes from "other" and still matches, so the source plays no part in this
    // comparison. It does in the MsgID, which is why both messages below have the same source.
    EXPECT_EQ(Received(c.a)->IsSameTypeFromSameSender(*Received(c.b, "other")), c.same) << c.a << " / " << c.b;
    // The store's match by MsgID agrees where the sources are the same.
    EXPECT_EQ(Received(c.a)->GetMsgID() == Received(c.b)->GetMsgID(), c.same) << c.a << " / " << c.b;
  }
}

TEST_F(NMEA0183MsgViews, ParsedTextLines) {
  std::vector<std::string> lines;
  Received(kGGA)->GetParsedData(&lines);
  // Ten of the 19 lines are the fields of GGA; the rest are the heading, the general lines and the
  // empty line.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[0], "NMEA0183 message");
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("\tMessage:\tGGA"));
  EXPECT_TRUE(has("\tDescription:\tGlobal positioning system fix data"));
  EXPECT_TRUE(has("\tSource:\t$GP"));
  EXPECT_TRUE(has("\tField  1:\ttime: 12:35:19.000"));
  EXPECT_TRUE(has("\tField  6:\tGPS quality indicator: (1) GPS fix"));
  EXPECT_TRUE(has("\tField  9:\tantenna altitude: 545.4 meters"));
  EXPECT_TRUE(has("\tField 13:\tage of differential GPS data: NA"));
  EXPECT_FALSE(has("\tChecksum:\tmissing"));
  // An empty line before the fields.
  const auto first = std::find(lines.begin(), lines.end(), "\tField  1:\ttime: 12:35:19.000");
  // Guards the step back below, which is undefined from the first line.
  ASSERT_NE(first, lines.begin());
  EXPECT_EQ(*(first - 1), "");

  // A sentence without fields in the table ends after its data line.
  std::vector<std::string> aam;
  Received("$GPAAM,A,A,0.10,N,WPTNME*32")->GetParsedData(&aam);
  // The data line holds everything after the address, with the checksum still on it.
  EXPECT_EQ(aam.back(), "\tData:\tA,A,0.10,N,WPTNME*32");
}

TEST_F(NMEA0183MsgViews, HtmlPageIsWellFormedAndShowsFieldsAndBadChecksums) {
  std::string html;
  // The sample sentence with its checksum changed from 47 to 00: the page must name both numbers
  // and still show the fields.
  Received("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00")->GetAsHtml(&html);
  EXPECT_NE(html.find("<tr><td class=\"b\">Checksum:</td><td>bad: received 00, calculated 47</td></tr>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr><td class=\"b\">Fields:</td><td><table>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td class=\"rt b\">6:</td><td>GPS quality indicator</td><td>&nbsp;=&nbsp;</td>"
                      "<td colspan=2>(1) GPS fix</td></tr>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr><td class=\"rt b\">9:</td><td>antenna altitude</td><td>&nbsp;=&nbsp;</td>"
                      "<td class=\"rt\">545.4</td><td>meters</td></tr>"),
            std::string::npos)
      << html;
  // Every row and cell that opens also closes.
  EXPECT_EQ(Count(html, "<tr>"), Count(html, "</tr>"));
  // Searched without the closing bracket, so that cells with a class or a colspan count as well.
  EXPECT_EQ(Count(html, "<td"), Count(html, "</td>"));
  EXPECT_EQ(Count(html, "<table"), Count(html, "</table>"));
  EXPECT_TRUE(html.ends_with("</table></body></html>"));
}

TEST_F(NMEA0183MsgViews, FieldColumnsForExport) {
  TFormatSettings comma = DotFormatSettings();
  comma.DecimalSeparator = ',';
  std::vector<std::string> columns;
  Received(kGGA)->GetFieldsData(&columns, comma);
  // Seven general columns come before the ten fields, so list position i is column 7 + i: the
  // altitude at list position 6 is column 13.
  ASSERT_EQ(columns.size(), 7u + 10u);
  EXPECT_EQ(columns[7], "123519");    // time, as a number
  // Export keeps the digits as received, degrees and minutes in one number, and changes only the
  // decimal separator.
  EXPECT_EQ(columns[8], "4807,038");  // latitude
  EXPECT_EQ(columns[10], "1");        // quality code
  EXPECT_EQ(columns[13], "545,4");    // altitude
  EXPECT_EQ(columns[15], "");         // empty age of differential data
}

// A log of sentences and, beside it, the text the program shows for each: description, checksum problem and
// the fields. Run with TW_WRITE_EXPECTED=1 to write the expected file from the current output (then read it).
TEST_F(NMEA0183MsgViews, SentenceLogReadsAsExpected) {
  const std::filesystem::path data = test::TestDataDir();
  std::ifstream in(data / "nmea0183_sentences.txt");
  ASSERT_TRUE(in) << data;
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const auto msg = Received(line);
    std::vector<std::string> lines = {"> " + msg->GetMsg(), "\tDescription:\t" + msg->GetDescription()};
    // The line appears only when there is a problem, so sentences with a good checksum have no
    // such line in the expected file.
    if (const std::string problem = msg->GetChecksumProblem(); !problem.empty())
      lines.push_back("\tChecksum:\t" + problem);
    msg->AddParsedFields(&lines);
    for (const std::string& l : lines) out += l + "\n";
    out += "\n";
  }
  const std::filesystem::path expectedFile = data / "nmea0183_sentences_expected.txt";
  // Any value of the variable counts, even 0. The temporary stream closes at the end of this
  // statement, so the comparison below reads a complete file and passes whatever the output was.
  // Binary mode keeps the line ends as written.
  if (std::getenv("TW_WRITE_EXPECTED")) std::ofstream(expectedFile, std::ios::binary) << out;
  EXPECT_EQ(out, test::TempDir::Read(expectedFile));
}

}  // namespace
}  // namespace nmea0183_msg_views_test
}  // namespace tidewell
