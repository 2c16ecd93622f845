#include "platform/unicode_chars.h"

#include "platform/utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace tidewell {

namespace {

struct TFoldRun {
  char32_t First, Last;
  int32_t Offset;
  uint8_t Step;  // 1: every code point of the run; 2: every other one
};

constexpr TFoldRun kFoldRuns[] = {
#include "platform/unicode_case_folding.inc"
};

// The code point at pos (moving pos past it), or the single byte there as it is when it starts no UTF-8.
char32_t NextChar(std::string_view s, size_t& pos) {
  const size_t start = pos;
  char32_t cp = 0;
  if (NextUtf8CodePoint(s, pos, cp)) return cp;
  pos = start + 1;
  // Above every code point: a stray byte matches only the same byte.
  return 0x110000 + static_cast<unsigned char>(s[start]);
}

}  // namespace

char32_t FoldCase(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 0x20 : cp;
  const auto* run = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), cp,
                                     [](char32_t c, const TFoldRun& r) { return c < r.First; });
  if (run == std::begin(kFoldRuns)) return cp;
  --run;
  if (cp > run->Last || (cp - run->First) % run->Step != 0) return cp;
  return static_cast<char32_t>(static_cast<int32_t>(cp) + run->Offset);
}

size_t MatchFoldedPrefix(std::string_view text, size_t pos, std::string_view word) {
  if (pos > text.size()) return std::string_view::npos;
  size_t t = pos, w = 0;
  while (w < word.size()) {
    if (t >= text.size()) return std::string_view::npos;
    if (FoldCase(NextChar(text, t)) != FoldCase(NextChar(word, w))) return std::string_view::npos;
  }
  return t - pos;
}

bool IsUnicodeSpace(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

std::string_view TrimUnicodeSpaces(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t next = start;
    char32_t cp = 0;
    if (!NextUtf8CodePoint(text, next, cp) || !IsUnicodeSpace(cp)) break;
    start = next;
  }
  size_t end = text.size();
  while (end > start) {
    const size_t charStart = Utf8CharStart(text, end - 1);
    size_t next = charStart;
    char32_t cp = 0;
    if (!NextUtf8CodePoint(text, next, cp) || next != end || !IsUnicodeSpace(cp)) break;
    end = charStart;
  }
  return text.substr(start, end - start);
}

}  // namespace tidewell
