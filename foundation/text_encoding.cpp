/*
 * Converts between UTF-8 and Latin-1 or UTF-16 little-endian bytes, one character or code unit at
 * a time. NextUtf8CodePoint does the decoding and advances pos, and AppendUtf8 does the encoding.
 * The conversions differ in how they treat what does not fit: one gives up, others put in a
 * replacement. The last two functions only reorder bytes and let unpaired surrogates through.
 */
#include "foundation/text_encoding.h"

#include "platform/utf8.h"

namespace tidewell {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

void AppendLatin1AsUtf8(std::string& out, std::span<const uint8_t> bytes) {
  // Latin-1 codes equal the first 256 Unicode code points, so the byte serves as the code point:
  // 0xE9 becomes C3 A9.
  for (uint8_t b : bytes) AppendUtf8(out, b);
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendLatin1AsUtf8(out, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  return out;
}

bool TryUtf8ToLatin1(std::string_view utf8, std::string& out) {
  out.clear();
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = 0;
    // The range test has to precede the cast, which keeps the low byte only: U+0141 would turn
    // into 'A'.
    if (!NextUtf8CodePoint(utf8, pos, cp) || cp > 0xFF) return false;
    out += static_cast<char>(cp);
  }
  return true;
}

std::string Utf8ToLatin1Replacing(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t start = pos;
    char32_t cp = 0;
    if (NextUtf8CodePoint(utf8, pos, cp)) {
      out += cp > 0xFF ? replacement : static_cast<char>(cp);
    } else {
      // One replacement per byte of the broken sequence, starting again right after its first byte.
      out += replacement;
      pos = start + 1;
    }
  }
  return out;
}

void AppendUtf16LEAsUtf8(std::string& out, std::span<const uint8_t> bytes) {
  const size_t units = bytes.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    const char32_t u = bytes[2 * i] | (bytes[2 * i + 1] << 8);
    // The bound keeps the read of the second unit inside the buffer; a high surrogate at the very
    // end is replaced below.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t lo = bytes[2 * i + 2] | (bytes[2 * i + 3] << 8);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i then
        // skips the low half.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
        continue;
      }
    }
    // Only this unit is replaced; the one after an unpaired high surrogate is read on its own in
    // the next pass.
    AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
  }
}

std::string Utf8ToUtf16LE(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  auto unit = [&out](char32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = 0;
    if (!NextUtf8CodePoint(utf8, pos, cp)) cp = kReplacement;
    if (cp >= 0x10000) {
      // The reverse split: 0x1F600 leaves 0xF600, whose top bits 0x3D give D83D and whose low ten
      // bits 0x200 give DE00.
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

std::string Utf16ToLEBytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

std::u16string Utf16FromLEBytes(std::string_view bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  // Each char passes through uint8_t first; where char is signed, a low byte such as 0xE9 would
  // otherwise fill the high byte with sign bits.
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  return out;
}

}  // namespace tidewell
