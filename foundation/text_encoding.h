#pragma once

// Conversions between the program's UTF-8 text and the single-byte (ISO-8859-1) and UTF-16 little-endian
// byte forms that devices and files use.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/utf8.h"  // IsValidUtf8

namespace tidewell {

// Each byte as the character of that code (ISO-8859-1), appended as UTF-8.
void AppendLatin1AsUtf8(std::string& out, std::span<const uint8_t> bytes);
std::string Latin1ToUtf8(std::string_view bytes);
// The ISO-8859-1 bytes of a UTF-8 text; false when the text is not valid UTF-8 or holds a character above
// U+00FF (out is then unspecified).
bool TryUtf8ToLatin1(std::string_view utf8, std::string& out);
// The same for text bound for a single-byte line: a character above U+00FF, and each byte of an invalid
// sequence, becomes `replacement`.
std::string Utf8ToLatin1Replacing(std::string_view utf8, char replacement = '?');

// UTF-16 little-endian code units appended as UTF-8; a lone surrogate becomes U+FFFD and an odd last byte is
// dropped.
void AppendUtf16LEAsUtf8(std::string& out, std::span<const uint8_t> bytes);
// UTF-8 as UTF-16 little-endian bytes; an invalid UTF-8 sequence becomes U+FFFD.
std::string Utf8ToUtf16LE(std::string_view utf8);

// The code units of a UTF-16 text as little-endian bytes, and back (an odd last byte is dropped).
std::string Utf16ToLEBytes(std::u16string_view text);
std::u16string Utf16FromLEBytes(std::string_view bytes);

}  // namespace tidewell
