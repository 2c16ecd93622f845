/*
 * Turns an encrypted container back into plain bytes, with the AES class doing the block work. The
 * hex entry point decodes its text and hands the bytes to the binary one, which cuts out the IV,
 * derives a 16-byte key from the key text and decrypts in one CBC pass. Malformed input shows only
 * as an empty result, which a container without data gives too.
 */
#include "foundation/cipher_container.h"

#include "foundation/cipher.h"
#include "foundation/hex_text.h"

#include <openssl/crypto.h>

#include <string>

namespace tidewell {

namespace {

constexpr size_t kHeader = 19;

// UTF-8 to ISO-8859-1; what it cannot hold, and bytes that are not UTF-8, become '?'.
std::string ToLatin1(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<uint8_t>(text[i]);
    int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len > 0 && i + len <= text.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<uint8_t>(text[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = cp << 6 | (c & 0x3F);
    }
    // A bad sequence costs one '?' for its first byte, and decoding resumes at the next byte. C3
    // A9 is good and gives E9; E2 82 AC is good too, but its value 20AC does not fit.
    if (!ok) {
      out.push_back('?');
      ++i;
      continue;
    }
    out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
    i += len;
  }
  return out;
}

}  // namespace

std::array<uint8_t, 16> KeyFromText(std::string_view key) {
  std::array<uint8_t, 16> result{};
  std::vector<uint8_t> bytes;
  if (key.size() == 32 && HexToBytes(key, bytes)) {
    std::copy(bytes.begin(), bytes.end(), result.begin());
    return result;
  }
  // Also reached by 32 characters that are not valid hex, of which the first 16 then count. "abc"
  // grows from 3 to 9, 15 and 21 characters and is cut to 16.
  std::string phrase = ToLatin1(key);
  while (phrase.size() < result.size()) phrase += "######";
  std::copy_n(phrase.begin(), result.size(), result.begin());
  OPENSSL_cleanse(phrase.data(), phrase.size());
  return result;
}

void DecryptContainer(std::string_view key, std::span<const uint8_t> container, std::vector<uint8_t>& plain) {
  // Cleared before container is read, so container must not be a view into plain.
  plain.clear();
  if (container.size() < kHeader) return;
  size_t pad = container[2];
  std::span<const uint8_t> iv = container.subspan(3, 16);
  size_t n = container.size() - kHeader;
  // Stops 1 to 15 bytes of ciphertext. 0 passes, and so does 20, whose last 4 bytes DecryptCBC
  // handles as a tail.
  if (n < 16 && n % 16 != 0) return;
  plain.resize(n);
  TDCP_rijndael aes;
  auto k = KeyFromText(key);
  aes.Init(k, 128, iv);
  OPENSSL_cleanse(k.data(), k.size());
  aes.DecryptCBC(container.data() + kHeader, plain.data(), n);
  // A 51-byte container holds 32 bytes of ciphertext, and with P = 5 leaves 27. A P of n or more
  // gives an empty result instead of wrapping below zero.
  plain.resize(n > pad ? n - pad : 0);
}

void DecryptHexContainer(std::string_view key, std::string_view hex, std::vector<uint8_t>& plain) {
  plain.clear();
  std::vector<uint8_t> container;
  if (HexToBytes(hex, container)) DecryptContainer(key, container, plain);
}

}  // namespace tidewell
