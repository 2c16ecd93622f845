#include "messages/nmea0183_text.h"

#include <cmath>
#include <mutex>

namespace tidewell {

namespace {

std::mutex& TerminationLock() {
  static std::mutex lock;
  return lock;
}

std::string& TerminationText() {
  static std::string text;
  return text;
}

bool IsStartCharacter(char c) {
  return c == '$' || c == '!';
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// XOR of the wire bytes of Text.
uint8_t XorOfLatin1(std::string_view Text) {
  uint8_t sum = 0;
  for (char c : Utf8ToLatin1(Text)) sum ^= static_cast<uint8_t>(c);
  return sum;
}

// Degrees and minutes with the given degree digits; minutes that would be written as 60 carry.
void FormatDegreesMinutes(const TFormatSettings& Fmt, std::string& Text, double Value, std::string_view DegreePattern) {
  double degrees = 0, minutes = 0;
  SplitDegreesMinutes(degrees, minutes, Value);
  std::string minuteText = FormatFloatPattern("00.00000", minutes, Fmt);
  if (minuteText.starts_with("60")) {
    degrees += 1;
    minuteText = FormatFloatPattern("00.00000", 0.0, Fmt);
  }
  Text = FormatFloatPattern(DegreePattern, degrees, Fmt) + minuteText;
}

}  // namespace

std::string NMEA0183MsgTermination() {
  std::lock_guard lock(TerminationLock());
  return TerminationText();
}

void SetNMEA0183MsgTermination(std::string_view Termination) {
  std::lock_guard lock(TerminationLock());
  TerminationText() = Termination;
}

const TFormatSettings& NMEA0183FormatSettings() {
  static const TFormatSettings settings = [] {
    TFormatSettings fs = UserFormatSettings();
    fs.DecimalSeparator = '.';
    fs.ShortDateFormat = "ddMMyy";
    fs.LongDateFormat = "ddMMyy";
    fs.ShortTimeFormat = "hhmmss";
    fs.LongTimeFormat = "hhmmss.zz";
    return fs;
  }();
  return settings;
}

std::string Utf8ToLatin1(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  size_t i = 0;
  while (i < Text.size()) {
    const auto b = static_cast<uint8_t>(Text[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // Length of the sequence from its lead byte; continuation bytes must follow.
    size_t len = 0;
    uint32_t cp = 0;
    if ((b & 0xE0) == 0xC0) {
      len = 2;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
      cp = b & 0x07;
    }
    bool ok = len > 0 && i + len <= Text.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const auto c = static_cast<uint8_t>(Text[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back('?');
      ++i;
      continue;
    }
    // Overlong forms of ASCII are broken text too.
    out.push_back(cp >= 0x80 && cp <= 0xFF && len == 2 ? static_cast<char>(cp) : '?');
    i += len;
  }
  return out;
}

std::string Latin1ToUtf8(std::string_view Bytes) {
  std::string out;
  out.reserve(Bytes.size());
  for (char ch : Bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

std::string NMEA0183HtmlEscape(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string ByteToHex2(uint8_t Value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[Value >> 4], kDigits[Value & 0x0F]};
}

uint8_t NMEA0183Checksum(std::string_view Sentence) {
  if (!Sentence.empty() && IsStartCharacter(Sentence.front())) Sentence.remove_prefix(1);
  const size_t star = Sentence.find('*');
  if (star != std::string_view::npos) Sentence = Sentence.substr(0, star);
  return XorOfLatin1(Sentence);
}

void AppendNMEA0183Checksum(std::string& Sentence) {
  std::string_view body = Sentence;
  if (!body.empty() && IsStartCharacter(body.front())) body.remove_prefix(1);
  const uint8_t sum = XorOfLatin1(body);
  Sentence += '*';
  Sentence += ByteToHex2(sum);
}

TNMEA0183ChecksumState CheckNMEA0183Checksum(std::string_view Sentence, std::string* Received, uint8_t* Calculated) {
  const size_t star = Sentence.rfind('*');
  if (star == std::string_view::npos || Sentence.size() - star != 3) return TNMEA0183ChecksumState::ncs_Missing;
  std::string_view body = Sentence.substr(0, star);
  if (!body.empty() && IsStartCharacter(body.front())) body.remove_prefix(1);
  const uint8_t sum = XorOfLatin1(body);
  if (Received) *Received = std::string(Sentence.substr(star + 1));
  if (Calculated) *Calculated = sum;
  const int high = HexDigitValue(Sentence[star + 1]);
  const int low = HexDigitValue(Sentence[star + 2]);
  if (high < 0 || low < 0 || ((high << 4) | low) != sum) return TNMEA0183ChecksumState::ncs_Bad;
  return TNMEA0183ChecksumState::ncs_Valid;
}

void SplitDegreesMinutes(double& Degrees, double& Minutes, double Value) {
  const double a = std::fabs(Value);
  Degrees = std::trunc(a);
  Minutes = (a - Degrees) * 60;
}

void FormatNMEA0183Latitude(const TFormatSettings& Fmt, std::string& Text, std::string& Hemisphere, double Latitude) {
  FormatDegreesMinutes(Fmt, Text, Latitude, "00");
  Hemisphere = Latitude >= 0 ? "N" : "S";
}

void FormatNMEA0183Longitude(const TFormatSettings& Fmt, std::string& Text, std::string& Hemisphere, double Longitude) {
  FormatDegreesMinutes(Fmt, Text, Longitude, "000");
  Hemisphere = Longitude >= 0 ? "E" : "W";
}

}  // namespace tidewell
