#pragma once

// Small text helpers shared by the message views.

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

// The head of a field's first line in the parsed views: a tab, "Field %2d:" and a tab.
void AppendFieldCaption(std::string& Out, int64_t FieldNo);

}  // namespace tidewell
