#pragma once

// Base64 text (RFC 4648 alphabet, "=" padding, no line breaks).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// Writes 4 * ceil(size / 3) characters to out (no terminator) and returns that count.
size_t EncodeBase64Bytes(const uint8_t* in, char* out, size_t size);
std::string EncodeBase64Ansi(std::string_view bytes);
// The UTF-16LE bytes of the text, encoded.
std::u16string EncodeBase64Wide(std::u16string_view text);

// Decodes the complete groups of four characters and returns the number of bytes written (out needs room for
// 3 * (count / 4)). Each group stands alone: a third character "=" ends it after one byte, else a fourth "="
// after two, so padding inside the text is accepted. A trailing incomplete group is ignored. A character
// outside the alphabet counts as the value 0.
size_t DecodeBase64Bytes(const char* in, uint8_t* out, size_t count);
std::string DecodeBase64Ansi(std::string_view text);
// The text's characters taken as 8-bit characters, decoded, and read as UTF-16LE (an odd last byte dropped).
std::u16string DecodeBase64Wide(std::u16string_view text);

}  // namespace tidewell
