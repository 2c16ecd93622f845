#pragma once

// Bytes as upper-case hexadecimal text (two digits per byte, no separators) and back.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// The byte of a two-character text of the digits 0-9 and A-F (upper case only), high digit first.
// Anything else raises EConvertError "<text> is not a Hexformatstring".
uint8_t HexPairToByte(std::string_view text);

// The first `count` bytes (at most all of them) as hex text.
std::string BytesToHexRange(std::span<const uint8_t> bytes, size_t count);
std::string BytesToHex(std::span<const uint8_t> bytes);

// True and the bytes when the text has an even length and every pair is valid; otherwise false and no
// bytes. An empty text gives true and no bytes.
bool HexToBytes(std::string_view hex, std::vector<uint8_t>& bytes);
// The same into a byte string, which is emptied first and stays empty on failure.
bool HexToStream(std::string_view hex, std::string& stream);

}  // namespace tidewell
