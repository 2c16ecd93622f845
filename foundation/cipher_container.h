#pragma once

// Cipher containers: data encrypted with AES-128 in CBC mode under a key made from a key text.
//
// Layout: 2 bytes not read, 1 byte P (bytes to drop from the end of the plain data), a 16-byte IV, then the
// ciphertext (any length of 16 or more, or none). The hex form, as files hold it, is two upper-case hex
// digits per byte without separators.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tidewell {

// 32 upper-case hex digits are the key's bytes; any other text is a pass phrase: taken as ISO-8859-1
// (characters outside it become '?'), filled up with '#' to 16 bytes or cut to 16.
std::array<uint8_t, 16> KeyFromText(std::string_view key);

// The plain data of a container; empty when the container is too short or its length is impossible. No check
// of the key is made: a wrong key gives wrong bytes.
void DecryptContainer(std::string_view key, std::span<const uint8_t> container, std::vector<uint8_t>& plain);
// The same from the hex form; empty when the text is not valid hex.
void DecryptHexContainer(std::string_view key, std::string_view hex, std::vector<uint8_t>& plain);

}  // namespace tidewell
