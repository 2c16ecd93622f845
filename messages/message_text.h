#pragma once

// Small text helpers shared by the message views.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// printf-style formatting for integers and texts (the program's column and log formats such as "%3u" and
// "%.5X"). Never used for floating-point numbers, which go through foundation/number_text.h.
std::string FormatText(const char* Format, ...) __attribute__((format(printf, 1, 2)));

// Text from a message or a table put into HTML as text, not markup (& < > " escaped).
std::string HtmlText(std::string_view Text);

// Bytes as rows of a hexadecimal dump: two upper-case digits per byte, a blank before every byte at a
// positive multiple of 8, and a new row at every positive multiple of 16 (so a full row that continues ends in
// that blank). No rows for no bytes.
std::vector<std::string> HexDumpRows(std::span<const uint8_t> Bytes);

namespace detail {
// "\tField  0:\t" ... "\tField 99:\t", eleven characters each: the captions of the fields nearly every message
// has, copied from a table. (Put together digit by digit in a local buffer and copied on, they cost a stalled
// load each: the copy reads back bytes that were just stored one at a time.)
inline constexpr size_t FieldCaptionLength = 11;
inline constexpr auto FieldCaptions = [] {
  std::array<char, 100 * FieldCaptionLength> t{};
  for (size_t n = 0; n < 100; ++n) {
    char* c = t.data() + n * FieldCaptionLength;
    const char head[] = "\tField ";
    for (size_t i = 0; i < 7; ++i) c[i] = head[i];
    c[7] = n < 10 ? ' ' : static_cast<char>('0' + n / 10);
    c[8] = static_cast<char>('0' + n % 10);
    c[9] = ':';
    c[10] = '\t';
  }
  return t;
}();
void AppendWideFieldCaption(std::string& Out, int64_t FieldNo);
}  // namespace detail

// The head of a field's first line in the parsed views: a tab, "Field %2d:" and a tab. Written for every
// field of every message shown, so inline.
inline void AppendFieldCaption(std::string& Out, int64_t FieldNo) {
  if (FieldNo >= 0 && FieldNo < 100)
    Out.append(detail::FieldCaptions.data() + static_cast<size_t>(FieldNo) * detail::FieldCaptionLength,
               detail::FieldCaptionLength);
  else
    detail::AppendWideFieldCaption(Out, FieldNo);
}

}  // namespace tidewell
