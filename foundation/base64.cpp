/*
 * Converts between bytes and Base64 text by running OpenSSL's block functions over fixed stack
 * buffers. The string versions size their result and hand the work to the two byte routines; the
 * wide versions go through the narrow ones, with UTF-16LE bytes as the payload. No state is kept
 * between calls.
 */
#include "foundation/base64.h"
#include "foundation/text_encoding.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace tidewell {

namespace {

// OpenSSL takes int sizes and writes a terminator; work through a buffer in pieces of whole groups.
constexpr size_t kChunkGroups = 4096;

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

// Each piece but the last is a multiple of three bytes, so padding can appear only at the very end
// and the pieces join into one valid text.
size_t EncodeBase64Bytes(const uint8_t* in, char* out, size_t size) {
  std::array<unsigned char, kChunkGroups * 4 + 1> buf;
  size_t written = 0;
  for (size_t pos = 0; pos < size; pos += kChunkGroups * 3) {
    size_t n = std::min(kChunkGroups * 3, size - pos);
    int len = EVP_EncodeBlock(buf.data(), in + pos, static_cast<int>(n));
    std::copy_n(buf.data(), len, out + written);
    written += static_cast<size_t>(len);
  }
  return written;
}

std::string EncodeBase64Ansi(std::string_view bytes) {
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  std::string out((bytes.size() + 2) / 3 * 4, '\0');
  EncodeBase64Bytes(reinterpret_cast<const uint8_t*>(bytes.data()), out.data(), bytes.size());
  return out;
}

std::u16string EncodeBase64Wide(std::u16string_view text) {
  std::string enc = EncodeBase64Ansi(Utf16ToLEBytes(text));
  return std::u16string(enc.begin(), enc.end());
}

size_t DecodeBase64Bytes(const char* in, uint8_t* out, size_t count) {
  size_t groups = count / 4;
  std::array<unsigned char, kChunkGroups * 4> text;
  std::array<unsigned char, kChunkGroups * 3 + 1> bytes;
  size_t written = 0;
  for (size_t g0 = 0; g0 < groups; g0 += kChunkGroups) {
    size_t ng = std::min(kChunkGroups, groups - g0);
    const char* src = in + g0 * 4;
    // Padding and characters outside the alphabet become 'A' (value 0) so that OpenSSL decodes every group
    // whole; how many bytes each group gives is decided by its own padding below.
    for (size_t i = 0; i < ng * 4; ++i) text[i] = IsBase64Char(src[i]) ? src[i] : 'A';
    EVP_DecodeBlock(bytes.data(), text.data(), static_cast<int>(ng * 4));
    for (size_t g = 0; g < ng; ++g) {
      // "QQ==" is decoded as "QQAA" to 41 00 00 (hex), and only the first byte is kept.
      size_t keep = src[g * 4 + 2] == '=' ? 1 : src[g * 4 + 3] == '=' ? 2 : 3;
      std::copy_n(bytes.data() + g * 3, keep, out + written);
      written += keep;
    }
  }
  return written;
}

std::string DecodeBase64Ansi(std::string_view text) {
  std::string out(text.size() / 4 * 3, '\0');
  // The buffer is sized for unpadded groups, then cut to the count really written: "QQ==" reserves
  // 3 bytes and ends with 1.
  out.resize(DecodeBase64Bytes(text.data(), reinterpret_cast<uint8_t*>(out.data()), text.size()));
  return out;
}

std::u16string DecodeBase64Wide(std::u16string_view text) {
  std::string narrow(text.size(), '\0');
  // One character in, one out, so the groups stay aligned; '?' is outside the alphabet and
  // therefore decodes as 0.
  std::transform(text.begin(), text.end(), narrow.begin(),
                 [](char16_t c) { return c > 0xFF ? '?' : static_cast<char>(c); });
  std::string bytes = DecodeBase64Ansi(narrow);
  std::u16string out(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i) {
    // Without the uint8_t casts, a byte from 0x80 up could be sign-extended and overwrite the
    // other half.
    out[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return out;
}

}  // namespace tidewell
