/*
 * Decodes, checks, steps through and writes UTF-8. NextUtf8CodePoint is the strict decoder behind
 * IsValidUtf8 and PrintableBytes; Utf8Advance and Utf8CharStart look only at continuation bytes
 * and so also work on malformed text. AppendUtf8 is the encoder behind Utf8Of and Utf16ToUtf8.
 */
#include "platform/utf8.h"

namespace tidewell {

// Needs pos below s.size(). On failure pos has already moved by one byte or more, and cp means
// nothing.
bool NextUtf8CodePoint(std::string_view s, size_t& pos, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[pos++]);
  if (b0 < 0x80) {
    cp = b0;
    return true;
  }
  int extra = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return false;
  }
  for (int i = 0; i < extra; ++i) {
    if (pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3F);
  }
  // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80.
  return cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

namespace {
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

// Stops at the end of the text when fewer characters are left.
size_t Utf8Advance(std::string_view text, size_t from, size_t chars) {
  size_t pos = from;
  for (; pos < text.size() && chars > 0; --chars) {
    ++pos;
    while (pos < text.size() && IsContinuationByte(text[pos])) ++pos;
  }
  return pos;
}

// A pos at or past the end comes back unchanged.
size_t Utf8CharStart(std::string_view text, size_t pos) {
  while (pos > 0 && pos < text.size() && IsContinuationByte(text[pos])) --pos;
  return pos;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t pos = 0;
  char32_t cp = 0;
  while (pos < bytes.size())
    if (!NextUtf8CodePoint(bytes, pos, cp)) return false;
  return true;
}

void AppendUtf8(std::string& out, char32_t cp, TUtf8Surrogates surrogates) {
  constexpr char32_t kReplacement = 0xFFFD;
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF && surrogates == TUtf8Surrogates::Replace)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Utf8Of(char32_t cp) {
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment consumes the second
      // unit.
      AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[++i]) - 0xDC00));
    } else {
      // A lone surrogate is kept rather than replaced: D800 becomes ED A0 80, which IsValidUtf8
      // rejects.
      AppendUtf8(out, u, TUtf8Surrogates::ThreeBytes);
    }
  }
  return out;
}

namespace {

std::string HexByte(unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

}  // namespace

std::string PrintableBytes(std::string_view bytes, size_t maxLength) {
  std::string out;
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t start = pos;
    char32_t cp = 0;
    std::string piece;
    if (NextUtf8CodePoint(bytes, pos, cp) && cp >= 0x20 && cp != 0x7F) {
      piece = bytes.substr(start, pos - start);
    } else {
      // Only the first byte is escaped, and decoding resumes right after it: C3 28 gives \xC3 and
      // then an open parenthesis.
      pos = start + 1;
      piece = "\\x" + HexByte(static_cast<unsigned char>(bytes[start]));
    }
    // Cuts between pieces, never inside an escape or character. The dots come on top of maxLength:
    // abcdef with 5 gives abcde and three dots.
    if (maxLength != std::string::npos && out.size() + piece.size() > maxLength) return out + "...";
    out += piece;
  }
  return out;
}

std::string ByteName(unsigned char byte) {
  switch (byte) {
    case 0x00:
      return "a NUL byte (0x00)";
    case 0x0A:
      return "a line feed (0x0A)";
    case 0x0D:
      return "a carriage return (0x0D)";
    default:
      return "the byte 0x" + HexByte(byte);
  }
}

}  // namespace tidewell
