#pragma once

// Byte strings: counted sequences of 8-bit bytes with 1-based positions, compared byte by byte with
// folding of a-z only. These helpers serve the string lists and the XML classes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tidewell {

class TXdStrings;

// Plain byte comparison: difference of the first differing bytes (as unsigned), else of the lengths.
int CompareBytes(std::string_view a, std::string_view b);
// a - b, kept within int.
int LengthDifference(size_t a, size_t b);
// The same with a-z compared as A-Z; no other byte is folded.
int CompareBytesFolded(std::string_view a, std::string_view b);
bool SameBytes(std::string_view a, std::string_view b);
bool SameBytesFolded(std::string_view a, std::string_view b);
inline char XdUpCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Position (1-based) of the first `sub` in `s` at or after `offset`; 0 when absent, when either is empty,
// when offset < 1 or when `sub` cannot fit after `offset`.
int PosFrom(std::string_view sub, std::string_view s, int offset);
// At most `count` bytes from `from` (below 1 counts as 1); empty for count <= 0 or `from` past the end.
std::string CopyBytes(std::string_view s, int from, int count);
// Without leading and trailing bytes <= 32 / without the trailing ones.
std::string TrimBytes(std::string_view s);
std::string TrimRightBytes(std::string_view s);
// Position of the first byte at or after `from` that is one of `chars`; 0 when none.
int FirstOf(std::string_view chars, std::string_view s, int from);

// Every `quote` inside doubled, the whole wrapped in `quote`.
std::string QuotedText(std::string_view s, char quote);
// Reads a quoted field starting at the 1-based position `p` of `text` (doubled quotes become one) and
// leaves `p` after the closing quote (at the end + 1 for an unterminated field). Empty, `p` unchanged,
// when `p` does not point at `quote`.
std::string UnquotedText(std::string_view text, int& p, char quote);

// Splits `content` into fields ended by a byte of `separators` outside quotes; bytes of `whiteSpace` are
// skipped before each field; a byte of `quotes` opens a stretch that only the same byte closes. Each field
// is added to `strings`, with its quotes removed when `stripQuotes`, then URL-decoded when `decode`.
void SplitFields(std::string_view separators, std::string_view whiteSpace, std::string_view quotes,
                 std::string_view content, TXdStrings& strings, bool decode, bool stripQuotes);

// "+" becomes a space, "%%" a "%", "%" with two hexadecimal digits that byte; any other "%" stays.
std::string UrlDecode(std::string_view s);

// Code pages (Windows numbering: 65001 UTF-8, 28591 ISO-8859-1, 1252 Western...). 0 stands for the
// default 8-bit code page, which is 1252 here.
constexpr int kCodePageUtf8 = 65001;
constexpr int kDefaultAnsiCodePage = 1252;
// The code page registered for a character-set name (case-insensitive); 0 for an empty or unknown name.
int CodePageOf(std::string_view charsetName);
// `s` read in `codePage` and returned as UTF-8; bytes the code page does not define become U+FFFD.
std::string ToUtf8(std::string_view s, int codePage);
// UTF-8 `s` written in `codePage`; characters the code page cannot hold become "?".
std::string FromUtf8(std::string_view s, int codePage);
bool HasUtf8Bom(const char* buffer, size_t length);

// Leading spaces, an optional sign, then a hexadecimal number after "$", "x", "X", "0x" or "0X", else a
// decimal one. `code` is 0 when everything was used and the value fits 32 signed bits, else the 1-based
// position of the first byte that could not be used.
int32_t ParseInteger(std::string_view s, int& code);
bool TryParseInteger(std::string_view s, int32_t& value);

// Process-wide tables built at library initialisation: a-z to A-Z (other bytes unchanged), and the base64
// alphabet's values (255 for other bytes, 254 for "="). Null before initialisation.
const std::array<uint8_t, 256>* XdUpperCaseTable();
const std::array<uint8_t, 256>* XdBase64DecodeTable();

namespace xd_detail {
void InitByteStringTables();
void FinalizeByteStringTables();
}  // namespace xd_detail

}  // namespace tidewell
