#include "messages/nmea0183_text.h"

#include <cmath>
#include <cstring>
#include <mutex>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "foundation/text_encoding.h"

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

// The XOR and the OR of all bytes of Text, eight bytes at a time: the XOR (OR) of the bytes of a word is
// the XOR (OR) of its halves folded down to one byte.
void XorAndOrOfBytes(std::string_view Text, uint8_t& Xor, uint8_t& Or) {
  const char* p = Text.data();
  size_t n = Text.size();
  uint64_t x = 0, o = 0;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    x ^= word;
    o |= word;
  }
  for (; n > 0; ++p, --n) {
    x ^= static_cast<uint8_t>(*p);
    o |= static_cast<uint8_t>(*p);
  }
  x ^= x >> 32;
  x ^= x >> 16;
  x ^= x >> 8;
  o |= o >> 32;
  o |= o >> 16;
  o |= o >> 8;
  Xor = static_cast<uint8_t>(x);
  Or = static_cast<uint8_t>(o);
}

// XOR of the wire bytes of Text.
uint8_t XorOfLatin1(std::string_view Text) {
  uint8_t sum = 0, high = 0;
  XorAndOrOfBytes(Text, sum, high);
  // Plain ASCII, as nearly every sentence is, is its own Latin-1: no conversion needed.
  if (high < 0x80) return sum;
  sum = 0;
  for (char c : NMEA0183TextToWire(Text)) sum ^= static_cast<uint8_t>(c);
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
  Text = FormatFloatPattern(DegreePattern, degrees, Fmt);
  Text += minuteText;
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

std::string NMEA0183TextToWire(std::string_view Text) {
  return Utf8ToLatin1Replacing(Text, '?');
}

std::string NMEA0183TextFromWire(std::string_view Bytes) {
  return Latin1ToUtf8(Bytes);
}

TNMEA0183BytesSummary SummarizeNMEA0183Bytes(std::string_view Bytes) {
  uint8_t sum = 0, high = 0;
  XorAndOrOfBytes(Bytes, sum, high);
  return {sum, high < 0x80};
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

namespace {

// The '*' that starts the checksum: the last one, exactly two characters before the end; npos without.
size_t ChecksumStar(std::string_view Sentence) {
  const size_t star = Sentence.rfind('*');
  return star == std::string_view::npos || Sentence.size() - star != 3 ? std::string_view::npos : star;
}

// Whether the two characters after the '*' are the hex digits of Sum.
TNMEA0183ChecksumState JudgeChecksum(std::string_view Sentence, size_t Star, uint8_t Sum) {
  const int high = HexDigitValue(Sentence[Star + 1]);
  const int low = HexDigitValue(Sentence[Star + 2]);
  if (high < 0 || low < 0 || ((high << 4) | low) != Sum) return TNMEA0183ChecksumState::ncs_Bad;
  return TNMEA0183ChecksumState::ncs_Valid;
}

}  // namespace

TNMEA0183ChecksumState CheckNMEA0183Checksum(std::string_view Sentence, std::string* Received, uint8_t* Calculated) {
  const size_t star = ChecksumStar(Sentence);
  if (star == std::string_view::npos) return TNMEA0183ChecksumState::ncs_Missing;
  std::string_view body = Sentence.substr(0, star);
  if (!body.empty() && IsStartCharacter(body.front())) body.remove_prefix(1);
  const uint8_t sum = XorOfLatin1(body);
  if (Received) *Received = std::string(Sentence.substr(star + 1));
  if (Calculated) *Calculated = sum;
  return JudgeChecksum(Sentence, star, sum);
}

TNMEA0183ChecksumState CheckNMEA0183ChecksumOfAscii(std::string_view Sentence, uint8_t AllBytesXor) {
  const size_t star = ChecksumStar(Sentence);
  if (star == std::string_view::npos) return TNMEA0183ChecksumState::ncs_Missing;
  // All bytes but the start character (when the body has one) and the '*' with its two characters.
  uint8_t sum = AllBytesXor;
  if (IsStartCharacter(Sentence.front())) sum ^= static_cast<uint8_t>(Sentence.front());
  for (size_t i = star; i < Sentence.size(); ++i) sum ^= static_cast<uint8_t>(Sentence[i]);
  return JudgeChecksum(Sentence, star, sum);
}

TNMEA0183SentenceParts::TNMEA0183SentenceParts(std::string_view Sentence) : FText(Sentence) {
  const char* p = Sentence.data();
  const size_t n = Sentence.size();
  const auto add = [this](size_t end) {
    if (FCount < kInline)
      FInline[FCount] = static_cast<uint32_t>(end);
    else
      FMore.push_back(static_cast<uint32_t>(end));
    ++FCount;
  };
  size_t i = 0;
#ifdef __SSE2__
  // Sixteen bytes at a time: one bit per ',' or '*' in the block, taken lowest first. Bytes from 0x80 on
  // (text read from ISO-8859-1) are never either, as below.
  const __m128i comma = _mm_set1_epi8(','), star = _mm_set1_epi8('*');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i isStar = _mm_cmpeq_epi8(v, star);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, comma), isStar)));
    if (_mm_movemask_epi8(isStar)) FHasChecksum = true;
    while (mask) {
      add(i + static_cast<size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
#endif
  for (; i < n; ++i) {
    const char c = p[i];
    if (c == ',' || c == '*') {
      add(i);
      FHasChecksum = FHasChecksum || c == '*';
    }
  }
  add(n);
}

namespace detail {
thread_local constinit const TNMEA0183SentenceParts* CurrentNMEA0183Parts = nullptr;
}

TNMEA0183PartsScope::TNMEA0183PartsScope(const TNMEA0183SentenceParts& Parts)
    : FPrevious(detail::CurrentNMEA0183Parts) {
  detail::CurrentNMEA0183Parts = &Parts;
}

TNMEA0183PartsScope::~TNMEA0183PartsScope() {
  detail::CurrentNMEA0183Parts = FPrevious;
}

void SplitDegreesMinutes(double& Degrees, double& Minutes, double Value) {
  const double a = std::fabs(Value);
  Degrees = std::trunc(a);
  Minutes = (a - Degrees) * 60;
}

void FormatNMEA0183Latitude(const TFormatSettings& Fmt, std::string& Text, std::string& Hemisphere, double Latitude) {
  FormatDegreesMinutes(Fmt, Text, Latitude, "00");
  Hemisphere.assign(1, Latitude >= 0 ? 'N' : 'S');
}

void FormatNMEA0183Longitude(const TFormatSettings& Fmt, std::string& Text, std::string& Hemisphere, double Longitude) {
  FormatDegreesMinutes(Fmt, Text, Longitude, "000");
  Hemisphere.assign(1, Longitude >= 0 ? 'E' : 'W');
}

}  // namespace tidewell
