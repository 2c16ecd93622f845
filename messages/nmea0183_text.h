#pragma once

// NMEA 0183 text rules shared by the sentence message, the splitter and the sentence table: the wire's
// ISO-8859-1 bytes, the checksum, how numbers and positions are written into a sentence, and the
// terminator added when a sentence is sent.
//
// Sentence text inside the program is UTF-8; on the wire it is ISO-8859-1, one byte per character.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/number_text.h"

namespace tidewell {

// Characters after the checksum when a sentence is sent: CR LF, CR, LF or nothing (empty at start). The
// simulator sets it from its terminator option before every send pass.
std::string NMEA0183MsgTermination();
void SetNMEA0183MsgTermination(std::string_view Termination);

// The user's locale record with '.' as decimal separator, dates "ddMMyy", short time "hhmmss" and long time
// "hhmmss.zz": every number written into a sentence is formatted with it.
const TFormatSettings& NMEA0183FormatSettings();

// The ISO-8859-1 bytes of sentence text: a character the wire cannot carry becomes '?'.
std::string NMEA0183TextToWire(std::string_view Text);
// Sentence text of the bytes read from the wire.
std::string NMEA0183TextFromWire(std::string_view Bytes);
// One pass over bytes: the XOR of them all, and whether every one is below 0x80 (plain ASCII, which is its
// own sentence text).
struct TNMEA0183BytesSummary {
  uint8_t Xor = 0;
  bool Ascii = true;
};
TNMEA0183BytesSummary SummarizeNMEA0183Bytes(std::string_view Bytes);

// Two characters of "0123456789ABCDEF", the high nibble first.
std::string ByteToHex2(uint8_t Value);

// The XOR of the wire bytes between the start character ('$' or '!') and the '*' (or the end), both
// excluded. Text that does not begin with '$' or '!' is taken whole.
uint8_t NMEA0183Checksum(std::string_view Sentence);

// Appends "*" and the two hex digits of the checksum. The text is kept as written (blanks in text fields
// too). "$abc" becomes "$abc*60".
void AppendNMEA0183Checksum(std::string& Sentence);

// What the end of a sentence says about its checksum.
enum class TNMEA0183ChecksumState : uint8_t {
  ncs_Valid,    // '*' and two hex digits that equal the checksum
  ncs_Bad,      // '*' and two characters that are not the checksum (or not hex digits)
  ncs_Missing,  // no '*' followed by exactly two characters at the end
};

// Checks the checksum at the end of a sentence; the last '*' starts it. When the state is not ncs_Missing,
// Received holds the two characters after the '*' and Calculated the checksum of the text before it.
TNMEA0183ChecksumState CheckNMEA0183Checksum(std::string_view Sentence, std::string* Received = nullptr,
                                             uint8_t* Calculated = nullptr);

// The same for plain ASCII text whose bytes XOR to AllBytesXor (SummarizeNMEA0183Bytes): the checksum of the
// body follows from that and the few bytes around the body, which is not read again.
TNMEA0183ChecksumState CheckNMEA0183ChecksumOfAscii(std::string_view Sentence, uint8_t AllBytesXor);

// The parts of one sentence, cut at every ',' and '*' in one pass: part 0 is the address field; when the
// sentence has a '*', the part after the last one is the checksum, never a field.
class TNMEA0183SentenceParts {
 public:
  explicit TNMEA0183SentenceParts(std::string_view Sentence);
  std::string_view Text() const { return FText; }
  // Whether these are the parts of Text: the very same bytes at the same place, not merely equal ones.
  bool IsOf(std::string_view Text) const { return FText.data() == Text.data() && FText.size() == Text.size(); }
  // Start and end of the part at position AIndex; false past the last field.
  bool Find(int AIndex, size_t& Start, size_t& End) const {
    if (AIndex < 0) return false;
    const size_t index = static_cast<size_t>(AIndex);
    if (index >= FCount) return false;
    Start = index == 0 ? 0 : EndOf(index - 1) + 1;
    End = EndOf(index);
    return !(index + 1 == FCount && FHasChecksum);
  }
  // The text of the field at position AIndex, Missing past the last field.
  std::string_view Field(int AIndex, std::string_view Missing) const {
    size_t start = 0, end = 0;
    return Find(AIndex, start, end) ? FText.substr(start, end - start) : Missing;
  }

 private:
  static constexpr size_t kInline = 64;
  std::string_view FText;
  size_t FCount = 0;  // parts
  uint32_t FInline[kInline];
  std::vector<uint32_t> FMore;  // the ends after the first kInline
  bool FHasChecksum = false;
  uint32_t EndOf(size_t Part) const { return Part < kInline ? FInline[Part] : FMore[Part - kInline]; }
};

// While alive, this thread's field look-ups into the very same text (the same bytes at the same place) read
// Parts instead of cutting the sentence again; the text must not change meanwhile.
class TNMEA0183PartsScope {
 public:
  explicit TNMEA0183PartsScope(const TNMEA0183SentenceParts& Parts);
  ~TNMEA0183PartsScope();
  TNMEA0183PartsScope(const TNMEA0183PartsScope&) = delete;
  TNMEA0183PartsScope& operator=(const TNMEA0183PartsScope&) = delete;

 private:
  const TNMEA0183SentenceParts* FPrevious;
};
namespace detail {
// constinit: no dynamic initialisation, so a read needs no check for it.
extern thread_local constinit const TNMEA0183SentenceParts* CurrentNMEA0183Parts;
}
// The parts of the innermost scope of this thread, nullptr outside any.
inline const TNMEA0183SentenceParts* CurrentNMEA0183Parts() {
  return detail::CurrentNMEA0183Parts;
}

// Degrees := whole part of |Value|; Minutes := (|Value| - Degrees) * 60.
void SplitDegreesMinutes(double& Degrees, double& Minutes, double Value);

// ddmm.mmmmm and "N" or "S". Minutes that would read 60.00000 carry into the degrees.
void FormatNMEA0183Latitude(const TFormatSettings& Fmt, std::string& Text, std::string& Hemisphere, double Latitude);
// dddmm.mmmmm and "E" or "W", with the same carry.
void FormatNMEA0183Longitude(const TFormatSettings& Fmt, std::string& Text, std::string& Hemisphere, double Longitude);

}  // namespace tidewell
