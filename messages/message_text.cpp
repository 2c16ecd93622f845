/*
 * Builds text for the message views: printf-style formatting, HTML escaping, hexadecimal dump rows
 * and the captions of field numbers outside the inline table.
 */
#include "messages/message_text.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/number_text.h"

namespace tidewell {

std::string FormatText(const char* Format, ...) {
  char small[128];
  va_list args;
  va_start(args, Format);
  va_list again;
  // The first vsnprintf uses up args, so a second pass over the same arguments needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, Format, args);
  va_end(args);
  std::string text;
  if (n < 0) {
    va_end(again);
    return text;
  }
  // n leaves out the terminating zero: 127 characters still fit in the buffer, 128 take the second
  // pass.
  if (static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else {
    // The extra place is for the terminating zero vsnprintf writes; the last resize drops it.
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), Format, again);
    text.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return text;
}

std::string HtmlText(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (const char c : Text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::vector<std::string> HexDumpRows(std::span<const uint8_t> Bytes) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::vector<std::string> rows;
  std::string row;
  for (size_t i = 0; i < Bytes.size(); ++i) {
    if (i > 0 && i % 8 == 0) row += ' ';
    // A row is closed only when another byte follows, so 16 bytes give one row and 17 give two,
    // the second holding two digits.
    if (i > 0 && i % 16 == 0) {
      rows.push_back(std::move(row));
      row.clear();
    }
    row += Digits[Bytes[i] >> 4];
    row += Digits[Bytes[i] & 0xF];
  }
  if (!row.empty()) rows.push_back(std::move(row));
  return rows;
}

namespace detail {

void AppendWideFieldCaption(std::string& Out, int64_t FieldNo) {
  // Three digits or more, or a negative number, fill the two places already.
  Out += "\tField ";
  AppendInt(Out, FieldNo);
  Out += ":\t";
}

}  // namespace detail

}  // namespace tidewell
