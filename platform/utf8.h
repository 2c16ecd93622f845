#pragma once

// Well-formed UTF-8, as JSON writers and the program's text demand it: no overlong forms, no surrogates, nothing
// above U+10FFFF.

#include <cstddef>
#include <string>
#include <string_view>

namespace tidewell {

// The code point at pos, moving pos past it; false (pos past the first byte) for an invalid sequence, an overlong
// form, a surrogate or a value above U+10FFFF. pos must be inside the text.
bool NextUtf8CodePoint(std::string_view text, size_t& pos, char32_t& cp);

// The byte position `chars` characters after `from` (a character is a lead byte with the continuation bytes after
// it), or the text's end when it has fewer.
size_t Utf8Advance(std::string_view text, size_t from, size_t chars);

// The start of the character that holds the byte at pos: pos itself unless it is a continuation byte.
size_t Utf8CharStart(std::string_view text, size_t pos);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// What the encoder writes for a surrogate (U+D800 to U+DFFF), which is no character on its own.
enum class TUtf8Surrogates : unsigned char {
  Replace,     // U+FFFD, so that the text stays well-formed
  ThreeBytes,  // its three-byte form, as text made of UTF-16 code units taken one at a time carries it
};

// Appends the UTF-8 form of a code point: U+0000 is one NUL byte, a value above U+10FFFF becomes U+FFFD, and a
// surrogate is written as `surrogates` says.
void AppendUtf8(std::string& out, char32_t cp, TUtf8Surrogates surrogates = TUtf8Surrogates::Replace);

// The UTF-8 form of one code point, as AppendUtf8 writes it.
std::string Utf8Of(char32_t cp);

// Is units[i] the first half of a surrogate pair (one character beyond the basic plane) with its second half
// right after it? Such a pair is one character: measured, drawn and broken as a whole.
inline bool StartsSurrogatePair(std::u16string_view units, size_t i) {
  return i + 1 < units.size() && units[i] >= 0xD800 && units[i] < 0xDC00 && units[i + 1] >= 0xDC00 &&
         units[i + 1] < 0xE000;
}

// Is units[i] the second half of such a pair?
inline bool EndsSurrogatePair(std::u16string_view units, size_t i) {
  return i > 0 && i < units.size() && StartsSurrogatePair(units, i - 1);
}

// UTF-16 text as UTF-8: a surrogate pair gives the four-byte form of its character; a lone surrogate, which
// stands for no character, is written in its three-byte form.
std::string Utf16ToUtf8(std::u16string_view units);

// The bytes as a text that can be shown whatever they hold: well-formed UTF-8 characters stay, control bytes
// (tab included) and the bytes of invalid sequences become "\xNN" (upper-case hex), a backslash stays one. A text
// that would be longer than maxLength bytes is cut before that (never inside a character or a "\xNN") and ends
// in "...".
std::string PrintableBytes(std::string_view bytes, size_t maxLength = std::string::npos);

// How a message names one byte: "a NUL byte (0x00)", "a carriage return (0x0D)", "a line feed (0x0A)",
// otherwise "the byte 0xNN".
std::string ByteName(unsigned char byte);

}  // namespace tidewell
