/*
 * Converts bytes to upper-case hex text and back. HexToBytes and HexToStream share the DecodeHex
 * loop and differ in the container their sink fills; they report bad text with false and an empty
 * result, while HexPairToByte throws.
 */
#include "foundation/hex_text.h"

#include "foundation/convert_error.h"

#include <algorithm>

namespace tidewell {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Lower-case letters give -1 as well, so "ff" is rejected.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a hex text through a sink; false at the first bad pair or an odd length.
template <typename Sink>
bool DecodeHex(std::string_view hex, Sink&& sink) {
  if (hex.size() % 2 != 0) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    sink(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

}  // namespace

uint8_t HexPairToByte(std::string_view text) {
  // The length is tested before indexing, so a text of the wrong size ends in the same exception
  // as a bad digit.
  const int hi = text.size() == 2 ? HexDigit(text[0]) : -1;
  const int lo = text.size() == 2 ? HexDigit(text[1]) : -1;
  if (hi < 0 || lo < 0) throw EConvertError(std::string(text) + " is not a Hexformatstring");
  return static_cast<uint8_t>(hi * 16 + lo);
}

std::string BytesToHexRange(std::span<const uint8_t> bytes, size_t count) {
  count = std::min(count, bytes.size());
  std::string out(count * 2, '0');
  for (size_t i = 0; i < count; ++i) {
    // High half first: 0x3C gives '3', then index 12, 'C'.
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

std::string BytesToHex(std::span<const uint8_t> bytes) {
  return BytesToHexRange(bytes, bytes.size());
}

bool HexToBytes(std::string_view hex, std::vector<uint8_t>& bytes) {
  bytes.clear();
  bytes.reserve(hex.size() / 2);
  if (DecodeHex(hex, [&](uint8_t b) { bytes.push_back(b); })) return true;
  // Pairs before the bad one have already reached the sink: "41ZZ" would leave 0x41 behind.
  bytes.clear();
  return false;
}

bool HexToStream(std::string_view hex, std::string& stream) {
  stream.clear();
  stream.reserve(hex.size() / 2);
  if (DecodeHex(hex, [&](uint8_t b) { stream.push_back(static_cast<char>(b)); })) return true;
  stream.clear();
  return false;
}

}  // namespace tidewell
