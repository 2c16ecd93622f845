/*
 * Turns text into a name without troublesome characters by replacing or removing them one
 * character at a time. Text and character lists are decoded from UTF-8 first, so a multi-byte
 * letter counts as one character, and bytes that are not valid UTF-8 pass through unchanged.
 * MakeSafeName chains such replacements, and their order matters.
 */
#include "messages/safe_names.h"

#include <vector>

#include "platform/utf8.h"

namespace tidewell {

namespace {

// A character of a text: a Unicode code point, or a byte that is not part of valid UTF-8 (kept as it is).
struct TChar {
  char32_t Code = 0;
  bool RawByte = false;
  // RawByte takes part in the comparison, so a stray byte 0xE9 does not match the letter with code
  // point 0xE9.
  friend bool operator==(const TChar&, const TChar&) = default;
};

std::vector<TChar> Decode(std::string_view s) {
  std::vector<TChar> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int n = 0;
    char32_t c = 0;
    if (b < 0x80) {
      n = 1;
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      n = 2;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      n = 3;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      n = 4;
      c = b & 0x07;
    }
    bool valid = n > 0 && i + static_cast<size_t>(n) <= s.size();
    for (int k = 1; valid && k < n; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cb & 0xC0) != 0x80) valid = false;
      // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 0xE9.
      c = (c << 6) | (cb & 0x3F);
    }
    // Overlong forms and values outside Unicode are not characters either.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid && (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
    if (!valid) {
      out.push_back({b, true});
      // Only one byte is skipped, so a valid character right after a broken lead byte is still
      // recognised.
      ++i;
    } else {
      out.push_back({c, false});
      i += static_cast<size_t>(n);
    }
  }
  return out;
}

void Encode(const TChar& ch, std::string& out) {
  if (ch.RawByte)
    out += static_cast<char>(ch.Code);
  else
    AppendUtf8(out, ch.Code);
}

// Characters pair up by position; a shorter list repeats its last character, and an empty one
// deletes. Pairs run in turn over the whole text, so a later pair also sees earlier results.
void ReplaceInPlace(std::vector<TChar>& text, const std::vector<TChar>& from, const std::vector<TChar>& to) {
  for (size_t k = 0; k < from.size(); ++k) {
    const TChar what = from[k];
    if (to.empty()) {
      std::erase(text, what);
      continue;
    }
    const TChar with = k < to.size() ? to[k] : to.back();
    for (TChar& c : text)
      if (c == what) c = with;
  }
}

}  // namespace

std::string ReplaceChars(std::string_view Text, std::string_view FromChars, std::string_view ToChars) {
  std::vector<TChar> text = Decode(Text);
  ReplaceInPlace(text, Decode(FromChars), Decode(ToChars));
  std::string out;
  out.reserve(Text.size());
  for (const TChar& c : text) Encode(c, out);
  return out;
}

std::string MakeSafeName(std::string_view Text, uint8_t Flags) {
  std::string s = ReplaceChars(Text, ":\\/|*<>\"?%!", "_");
  if (Flags & SafeNameBlanks) s = ReplaceChars(s, " ", "_");
  if (Flags & SafeNameAccents) s = ReplaceChars(s, "ÅÄÖÜåäöüÉéÁá", "AAOUaaouEeAa");
  if (Flags & SafeNameBrackets) s = ReplaceChars(s, "&()[]{}", "_");
  if (Flags & SafeNameNoDots) s = ReplaceChars(s, ".", "");
  // Being last, this also removes underscores put in above: "a:b" becomes "a_b", then "ab".
  if (Flags & SafeNameNoUnderline) s = ReplaceChars(s, "_", "");
  return s;
}

}  // namespace tidewell
