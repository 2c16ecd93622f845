#include "messages/nmea0183_text.h"

#include "messages/message_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tidewell {
namespace {

TEST(NMEA0183Text, ChecksumCoversTheTextBetweenStartCharacterAndStar) {
  struct Case {
    std::string text;
    std::string ended;
  };
  const Case cases[] = {
      {"$abc", "$abc*60"},
      {"$HCHDT,123.4,T", "$HCHDT,123.4,T*2D"},
      {"$GPHDT,123.4,T", "$GPHDT,123.4,T*31"},
      // The start character of an encapsulated sentence is not part of the sum either.
      {"!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0", "!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26"},
      // Blanks in text fields are kept and summed (without the blank the sum would be 16).
      {"$GPTXT,01,01,02,ANTENNA OK", "$GPTXT,01,01,02,ANTENNA OK*36"},
      // Text without a start character is summed whole.
      {"abc", "abc*60"},
      {"", "*00"},
      // The degree sign is one byte (0xB0) on the wire.
      {"$IITXT,5°", "$IITXT,5°*" + ByteToHex2(NMEA0183Checksum("$IITXT,5\xC2\xB0"))},
  };
  for (const Case& c : cases) {
    std::string sentence = c.text;
    AppendNMEA0183Checksum(sentence);
    EXPECT_EQ(sentence, c.ended);
    EXPECT_EQ(CheckNMEA0183Checksum(sentence), TNMEA0183ChecksumState::ncs_Valid) << sentence;
  }
  // The wire byte of the degree sign counts, not the two bytes of its UTF-8 text.
  EXPECT_EQ(NMEA0183Checksum("$IITXT,5\xC2\xB0"), NMEA0183Checksum("$IITXT,5") ^ 0xB0);
  EXPECT_EQ(NMEA0183Checksum("!AIVDM,1*00"), NMEA0183Checksum("$AIVDM,1"));
}

TEST(NMEA0183Text, ReceivedChecksumsAreVerified) {
  struct Case {
    const char* sentence;
    TNMEA0183ChecksumState state;
    const char* received;
  };
  using S = TNMEA0183ChecksumState;
  const Case cases[] = {
      {"$GPHDT,123.4,T*31", S::ncs_Valid, "31"},
      {"$GPHDT,123.4,T*99", S::ncs_Bad, "99"},
      {"$GPHDT,123.4,T*3G", S::ncs_Bad, "3G"},
      {"$GPHDT,123.4,T*3", S::ncs_Missing, ""},
      {"$GPHDT,123.4,T*311", S::ncs_Missing, ""},
      {"$GPHDT,123.4,T", S::ncs_Missing, ""},
      {"$GPHDT,123.4,T*", S::ncs_Missing, ""},
      {"!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26", S::ncs_Valid, "26"},
      // The sum of a '!' sentence taken with its '!' is wrong.
      {"!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*07", S::ncs_Bad, "07"},
      // Lower-case hex digits are read too.
      {"$HCHDT,123.4,T*2d", S::ncs_Valid, "2d"},
      // The last '*' starts the checksum.
      {"$GPTXT,a*b*00", S::ncs_Bad, "00"},
  };
  for (const Case& c : cases) {
    std::string received = "-";
    uint8_t calculated = 0;
    EXPECT_EQ(CheckNMEA0183Checksum(c.sentence, &received, &calculated), c.state) << c.sentence;
    if (c.state != S::ncs_Missing) {
      EXPECT_EQ(received, c.received) << c.sentence;
    }
  }
  uint8_t calculated = 0;
  CheckNMEA0183Checksum("$GPHDT,123.4,T*99", nullptr, &calculated);
  EXPECT_EQ(calculated, 0x31);
}

TEST(NMEA0183Text, PositionsAreWrittenAsDegreesAndMinutes) {
  struct Case {
    bool latitude;
    double value;
    const char* text;
    const char* hemisphere;
  };
  const Case cases[] = {
      {true, -33.5, "3330.00000", "S"},
      {false, 151.25, "15115.00000", "E"},
      {true, 48.1173, "4807.03800", "N"},
      {false, -11.516666666667, "01131.00000", "W"},
      {true, 0, "0000.00000", "N"},
      {true, 1.0 / 60 / 100000 / 2.5, "0000.00000", "N"},
      // Minutes that round to 60 carry into the degrees.
      {true, 59.9999999999, "6000.00000", "N"},
      {true, -12.99999999999, "1300.00000", "S"},
      {false, 179.999999999, "18000.00000", "E"},
      {false, -0.999999999999, "00100.00000", "W"},
      // Just below the carry the minutes stay.
      {true, 12.9999998, "1259.99999", "N"},
  };
  for (const Case& c : cases) {
    std::string text, hemisphere;
    if (c.latitude) {
      FormatNMEA0183Latitude(NMEA0183FormatSettings(), text, hemisphere, c.value);
    } else {
      FormatNMEA0183Longitude(NMEA0183FormatSettings(), text, hemisphere, c.value);
    }
    EXPECT_EQ(text, c.text) << c.value;
    EXPECT_EQ(hemisphere, c.hemisphere) << c.value;
  }

  double degrees = 0, minutes = 0;
  SplitDegreesMinutes(degrees, minutes, -33.5);
  EXPECT_EQ(degrees, 33);
  EXPECT_DOUBLE_EQ(minutes, 30);
}

TEST(NMEA0183Text, WireTextIsIsoLatin1) {
  EXPECT_EQ(NMEA0183TextToWire("$IITXT,5\xC2\xB0"), "$IITXT,5\xB0");
  EXPECT_EQ(NMEA0183TextFromWire("$IITXT,5\xB0"), "$IITXT,5\xC2\xB0");
  // A character the wire cannot carry is sent, and summed, as '?'.
  EXPECT_EQ(NMEA0183TextToWire("$IITXT,\xE2\x82\xAC"), "$IITXT,?");
  EXPECT_EQ(NMEA0183Checksum("$IITXT,\xE2\x82\xAC"), NMEA0183Checksum("$IITXT,?"));
}

// The sums are taken eight bytes at a time; a byte at every place of a word, texts of every length around the
// word size, and bytes above 0x7F anywhere must give what one byte at a time gives.
TEST(NMEA0183Text, SumsAndTheAsciiTestAgreeWithOneByteAtATime) {
  std::mt19937 rng(4711);
  const auto byteSum = [](std::string_view bytes) {
    uint8_t sum = 0;
    for (char c : bytes) sum ^= static_cast<uint8_t>(c);
    return sum;
  };
  for (int round = 0; round < 3000; ++round) {
    const size_t length = static_cast<size_t>(rng() % 40);
    std::string text;
    const bool latin = rng() % 4 == 0;
    for (size_t i = 0; i < length; ++i) {
      const uint32_t r = rng() % 64;
      text += r == 0 ? '*' : static_cast<char>(0x20 + rng() % 0x60);
      if (latin && r == 1) text += "\xC2\xB0";  // the degree sign, 0xB0 on the wire
    }
    if (rng() % 2) text.insert(0, 1, rng() % 2 ? '$' : '!');
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
    const TNMEA0183BytesSummary summary = SummarizeNMEA0183Bytes(text);
    EXPECT_EQ(summary.Ascii, ascii) << text;
    EXPECT_EQ(summary.Xor, byteSum(text)) << text;

    std::string_view body = text;
    if (!body.empty() && (body.front() == '$' || body.front() == '!')) body.remove_prefix(1);
    body = body.substr(0, body.find('*'));
    const uint8_t expected = byteSum(NMEA0183TextToWire(body));
    ASSERT_EQ(NMEA0183Checksum(text), expected) << text;

    // With its checksum appended the text is valid; with one wrong digit it is bad, and says what it got.
    std::string ended = text.substr(0, text.find('*'));
    AppendNMEA0183Checksum(ended);
    ASSERT_EQ(ended.substr(ended.size() - 2), ByteToHex2(NMEA0183Checksum(ended))) << ended;
    EXPECT_EQ(CheckNMEA0183Checksum(ended), TNMEA0183ChecksumState::ncs_Valid) << ended;
    ended.back() = ended.back() == '0' ? '1' : '0';
    std::string received;
    uint8_t calculated = 0;
    EXPECT_EQ(CheckNMEA0183Checksum(ended, &received, &calculated), TNMEA0183ChecksumState::ncs_Bad) << ended;
    EXPECT_EQ(received, ended.substr(ended.size() - 2));
    EXPECT_EQ(calculated, NMEA0183Checksum(ended));

    // Judged from the XOR of all bytes, plain ASCII gets the same state as when the body is read: with the
    // checksum right, wrong, cut short, missing, or with a '*' in the wrong place.
    if (ascii) {
      std::string cut = text.substr(0, text.find('*'));
      AppendNMEA0183Checksum(cut);
      for (const std::string& t :
           {text, ended, cut, cut.substr(0, cut.size() - 1), cut + "*", cut + "0",
            std::string("*") + cut.substr(cut.size() - 2), std::string("$*") + cut.substr(cut.size() - 2)}) {
        ASSERT_EQ(CheckNMEA0183ChecksumOfAscii(t, byteSum(t)), CheckNMEA0183Checksum(t)) << t;
      }
    }
  }
  // A byte above 0x7F in each place of a word, and in the tail after the last whole word.
  for (size_t length = 1; length <= 24; ++length)
    for (size_t at = 0; at < length; ++at) {
      std::string bytes(length, 'A');
      bytes[at] = static_cast<char>(0x80 + at);
      EXPECT_FALSE(SummarizeNMEA0183Bytes(bytes).Ascii) << length << " " << at;
      bytes[at] = 0x7F;
      EXPECT_TRUE(SummarizeNMEA0183Bytes(bytes).Ascii) << length << " " << at;
    }
}

// The parts as one byte at a time finds them: the text between cuts, and whether there was a '*'.
struct TReferenceParts {
  std::vector<std::string_view> Parts;
  bool HasStar = false;
};

TReferenceParts CutOneByteAtATime(std::string_view text) {
  TReferenceParts r;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ',' && text[i] != '*') continue;
    r.Parts.push_back(text.substr(start, i - start));
    r.HasStar = r.HasStar || text[i] == '*';
    start = i + 1;
  }
  r.Parts.push_back(text.substr(start));
  return r;
}

// Every position of the cut text (and those around it) against the reference: fields read as their text
// at their own place in the text, the checksum after a '*' and positions past the end as missing.
void ExpectSameParts(std::string_view text) {
  const TReferenceParts expected = CutOneByteAtATime(text);
  const TNMEA0183SentenceParts parts(text);
  ASSERT_TRUE(parts.IsOf(text));
  const int count = static_cast<int>(expected.Parts.size());
  for (int index = -2; index <= count + 2; ++index) {
    const bool isField = index >= 0 && index < count && !(index == count - 1 && expected.HasStar);
    size_t start = 0, end = 0;
    ASSERT_EQ(parts.Find(index, start, end), isField) << "part " << index << " of \"" << text << "\"";
    const std::string_view field = parts.Field(index, "NA");
    if (!isField) {
      ASSERT_EQ(field, "NA") << "part " << index << " of \"" << text << "\"";
      continue;
    }
    const std::string_view want = expected.Parts[static_cast<size_t>(index)];
    ASSERT_EQ(field, want) << "part " << index << " of \"" << text << "\"";
    ASSERT_EQ(field.data(), want.data()) << "part " << index << " of \"" << text << "\"";
    ASSERT_EQ(start, static_cast<size_t>(want.data() - text.data()));
    ASSERT_EQ(end, start + want.size());
  }
}

TEST(NMEA0183Text, SentencePartsAgreeWithOneByteAtATime) {
  // Table: empty fields, trailing fields, a '*' and checksum in odd places, sentences not yet ended.
  const std::string_view table[] = {"",
                                    ",",
                                    "*",
                                    ",*",
                                    "*,",
                                    "**",
                                    "$GPGGA",
                                    "$GPGGA,",
                                    "$GPGGA,,,",
                                    "$GPGGA*",
                                    "$GPGGA*47",
                                    "$IIHDT,98.3,T*2B",
                                    "$IIHDT,,*2B",
                                    "$IIHDT,98.3,T",
                                    "$A,B*C,D",
                                    "$A*B*C",
                                    "0123456789ABCDE,",
                                    "0123456789ABCDEF,",
                                    "0123456789ABCDEF*",
                                    "0123456789ABCDEF0*",
                                    "0123456789ABCDEF0123456789ABCDE*,",
                                    ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"};
  for (const std::string_view text : table) ExpectSameParts(text);

  // A cut or star at every position of sentences longer than a 16-byte block, at every alignment in memory.
  const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
  for (size_t shift = 0; shift < 16; ++shift) {
    const std::string padded = std::string(shift, 'x') + gga;
    const std::string_view text = std::string_view(padded).substr(shift);
    for (size_t length = 0; length <= text.size(); ++length) ExpectSameParts(text.substr(0, length));
    for (size_t at = 0; at < gga.size(); ++at)
      for (const char mark : {'*', ','}) {
        std::string marked = padded;
        marked[shift + at] = mark;
        ExpectSameParts(std::string_view(marked).substr(shift));
      }
  }

  // Random text: plain characters, cuts, stars, bytes from 0x80 on (some whose low seven bits are a ',' or a
  // '*') and controls; short ones, and long ones with more parts than are kept inline.
  std::mt19937 rng(4711);
  const char specials[] = {',',
                           '*',
                           static_cast<char>(0xAC),
                           static_cast<char>(0xAA),
                           static_cast<char>(0xB0),
                           static_cast<char>(0xFF),
                           '\0',
                           '\r',
                           '\n',
                           '$',
                           '!',
                           ' '};
  for (int round = 0; round < 4000; ++round) {
    const size_t length = static_cast<size_t>(round % 4 == 0 ? rng() % 700 : rng() % 90);
    const uint32_t density = 2 + rng() % 12;  // one in density characters is special
    std::string text;
    for (size_t i = 0; i < length; ++i)
      text += rng() % density == 0 ? specials[rng() % sizeof(specials)] : static_cast<char>(0x21 + rng() % 0x5E);
    ExpectSameParts(text);
  }
}

TEST(NMEA0183Text, SmallHelpers) {
  EXPECT_EQ(ByteToHex2(0x00), "00");
  EXPECT_EQ(ByteToHex2(0x0A), "0A");
  EXPECT_EQ(ByteToHex2(0xF1), "F1");
  EXPECT_EQ(HtmlText("a<b>&\"c\""), "a&lt;b&gt;&amp;&quot;c&quot;");

  const std::string before = NMEA0183MsgTermination();
  SetNMEA0183MsgTermination("\r\n");
  EXPECT_EQ(NMEA0183MsgTermination(), "\r\n");
  SetNMEA0183MsgTermination(before);

  const TFormatSettings& fs = NMEA0183FormatSettings();
  EXPECT_EQ(fs.DecimalSeparator, '.');
  EXPECT_EQ(fs.ShortDateFormat, "ddMMyy");
  EXPECT_EQ(fs.LongTimeFormat, "hhmmss.zz");
  EXPECT_EQ(FormatFloatPattern("000.0", 3.2, fs), "003.2");
}

}  // namespace
}  // namespace tidewell
