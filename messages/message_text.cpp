#include "messages/message_text.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "foundation/number_text.h"

namespace tidewell {

std::string FormatText(const char* Format, ...) {
  char small[128];
  va_list args;
  va_start(args, Format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, Format, args);
  va_end(args);
  std::string text;
  if (n < 0) {
    va_end(again);
    return text;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else {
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

namespace {

// "\tField  1:\t" ... "\tField 99:\t", eleven characters each: the captions of the fields nearly every message
// has, copied from a table. (Put together digit by digit in a local buffer and copied on, they cost a stalled
// load each: the copy reads back bytes that were just stored one at a time.)
constexpr size_t kCaptionLength = 11;
constexpr auto kCaptions = [] {
  std::array<char, 100 * kCaptionLength> t{};
  for (size_t n = 0; n < 100; ++n) {
    char* c = t.data() + n * kCaptionLength;
    const char head[] = "\tField ";
    for (size_t i = 0; i < 7; ++i) c[i] = head[i];
    c[7] = n < 10 ? ' ' : static_cast<char>('0' + n / 10);
    c[8] = static_cast<char>('0' + n % 10);
    c[9] = ':';
    c[10] = '\t';
  }
  return t;
}();

}  // namespace

void AppendFieldCaption(std::string& Out, int64_t FieldNo) {
  if (FieldNo >= 0 && FieldNo < 100) {
    Out.append(kCaptions.data() + static_cast<size_t>(FieldNo) * kCaptionLength, kCaptionLength);
    return;
  }
  // Three digits or more, or a negative number, fill the two places already.
  Out += "\tField ";
  AppendInt(Out, FieldNo);
  Out += ":\t";
}

}  // namespace tidewell
