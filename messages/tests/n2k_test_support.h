#pragma once

// Helpers of the NMEA 2000 message tests: bytes from hexadecimal text, a received message from such text, and
// the unframing of gateway frames.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/hex_text.h"
#include "messages/data_source.h"
#include "messages/n2k_message.h"
#include "messages/tests/test_messages.h"

namespace tidewell::test {

using Bytes = std::vector<uint8_t>;

// "93 0D 02" (blanks optional) as bytes.
inline Bytes Hex(const std::string& text) {
  std::string compact;
  for (const char c : text)
    if (c != ' ') compact += c;
  Bytes bytes;
  if (!HexToBytes(compact, bytes)) throw std::invalid_argument("bad hex in test: " + text);
  return bytes;
}

// Bytes as "93 0D 02".
inline std::string Spaced(std::span<const uint8_t> bytes) {
  std::string s;
  for (const uint8_t b : bytes) {
    if (!s.empty()) s += ' ';
    s += BytesToHex(std::span<const uint8_t>(&b, 1));
  }
  return s;
}

// A data source with a fixed value.
class TConstTestSource : public TDataSource {
 public:
  explicit TConstTestSource(double value, bool enabled = true) : Value(value), Enabled(enabled) {}
  double GetValue() const override { return Value; }
  bool GetEnabledExt() const override { return Enabled; }
  double Value;
  bool Enabled;
};

// A received body, as the gateway port hands it over, arrived at Arrival.
inline TN2kMessagePtr Received(const Bytes& body, TDateTime arrival = kT0, const std::string& source = "N2k in") {
  TSourceTimeOffset offset;
  return CreateReceivedN2kMessage(source, offset, arrival, body, static_cast<int32_t>(body.size()));
}

// The bodies of the gateway frames in a byte stream (DLE STX ... DLE ETX, doubled DLEs undone), each with
// its checksum byte removed; a frame with a framing error is dropped. Also checks that every body and its
// checksum sum to 0 modulo 256 and counts those that do not in BadChecksums.
inline std::vector<Bytes> Unframe(const Bytes& stream, int* BadChecksums = nullptr) {
  std::vector<Bytes> bodies;
  Bytes frame;
  bool inFrame = false;
  for (size_t i = 0; i < stream.size(); ++i) {
    const uint8_t b = stream[i];
    if (b != 0x10) {
      if (inFrame) frame.push_back(b);
      continue;
    }
    if (i + 1 >= stream.size()) break;
    const uint8_t next = stream[++i];
    if (next == 0x02) {
      inFrame = true;
      frame.clear();
    } else if (next == 0x10 && inFrame) {
      frame.push_back(0x10);
    } else if (next == 0x03 && inFrame) {
      inFrame = false;
      if (frame.empty()) continue;
      uint8_t sum = 0;
      for (const uint8_t x : frame) sum = static_cast<uint8_t>(sum + x);
      if (sum != 0 && BadChecksums) ++*BadChecksums;
      frame.pop_back();
      bodies.push_back(frame);
    } else {
      inFrame = false;
    }
  }
  return bodies;
}

}  // namespace tidewell::test
