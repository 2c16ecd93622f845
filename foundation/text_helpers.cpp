/*
 * Splits, trims and replaces text, and expands %NAME% macros from the environment. Each character
 * of a delimiter set separates on its own, and the set is not matched as a word. The splitting
 * functions write the pieces to output parameters and return how many pieces there were, and the
 * variants build on SplitAtDelimiter, CutAtDelimiter and TrimText.
 */
#include "foundation/text_helpers.h"

#include <cstdlib>

namespace tidewell {

int CountDelimiters(std::string_view delimiters, std::string_view text) {
  int n = 0;
  for (char c : text) n += delimiters.find(c) != std::string_view::npos ? 1 : 0;
  return n;
}

int FirstDelimiter(std::string_view delimiters, std::string_view text) {
  size_t p = text.find_first_of(delimiters);
  // Positions count from 1 so that 0 can mean "none": '.' in "a.b" gives 2.
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// The count tells "a," from "a": both give first "a" and an empty rest, but the former returns 2.
// text must not be a view of first, which is overwritten before rest is cut from text.
int SplitAtDelimiter(std::string_view text, std::string_view delimiters, std::string& first, std::string& rest) {
  size_t p = delimiters.empty() ? std::string_view::npos : text.find_first_of(delimiters);
  if (p == std::string_view::npos) {
    first = std::string(text);
    rest.clear();
    return 1;
  }
  first = std::string(text.substr(0, p));
  rest = std::string(text.substr(p + 1));
  return 2;
}

// Everything up to the space code goes, control characters included. The unsigned cast keeps UTF-8
// bytes from 0x80 up, which could be negative as char, from being trimmed.
std::string TrimText(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return std::string(text);
}

int SplitAtDelimiterTrimmed(std::string_view text, std::string_view delimiters, std::string& first, std::string& rest) {
  int n = SplitAtDelimiter(text, delimiters, first, rest);
  first = TrimText(first);
  rest = TrimText(rest);
  return n;
}

// Pieces after the third are dropped but still counted: "a,b,c,d" returns 4. Missing ones come
// back empty.
int SplitInThree(std::string_view text, std::string_view delimiters, std::string& a, std::string& b, std::string& c) {
  std::string rest(text);
  CutAtDelimiter(rest, delimiters, a);
  CutAtDelimiter(rest, delimiters, b);
  CutAtDelimiter(rest, delimiters, c);
  return CountDelimiters(delimiters, text) + 1;
}

void CutAtDelimiter(std::string& text, std::string_view delimiters, std::string& piece) {
  size_t p = delimiters.empty() ? std::string::npos : text.find_first_of(delimiters);
  if (p == std::string::npos) {
    piece = std::move(text);
    // A moved-from string has no specified content, so it is emptied explicitly; further cuts then
    // yield empty pieces.
    text.clear();
    return;
  }
  piece = text.substr(0, p);
  text.erase(0, p + 1);
}

// Replaces until no match is left, including matches that a replacement forms: two blanks to one
// shrinks four blanks to one. The search restarts at the front because new text can join with what
// stands before it.
std::string ReplaceAllRepeated(std::string text, std::string_view oldText, std::string_view newText) {
  if (oldText.empty()) return text;
  const bool notShorter = newText.size() >= oldText.size();
  size_t p = text.find(oldText);
  while (p != std::string::npos) {
    text.replace(p, oldText.size(), newText);
    size_t next = text.find(oldText);
    // A match lying wholly inside the text just inserted would come back forever. With "a" to
    // "aa", "ba" becomes "baa", the next match is again at 1, and the loop ends.
    if (notShorter && next != std::string::npos && next >= p && next + oldText.size() <= p + newText.size()) break;
    p = next;
  }
  return text;
}

// Inserted text is not searched again: "aa" to "a" turns "aaa" into "aa", where ReplaceAllRepeated
// would go on to "a".
std::string ReplaceAllText(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  size_t p = text.find(from);
  if (p == std::string::npos) return text;
  // Built anew in one pass: replacing in place moves the tail once per match.
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (; p != std::string::npos; p = text.find(from, start)) {
    out.append(text, start, p - start);
    out.append(to);
    start = p + from.size();
  }
  out.append(text, start);
  return out;
}

std::string GetEnvVar(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  // getenv returns null for an unset variable, and a string built from null is undefined. Callers
  // cannot tell unset from empty.
  return v ? std::string(v) : std::string();
}

std::string ExpandEnvironmentMacros(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    size_t open = text.find('%');
    if (open == std::string_view::npos) break;
    out.append(text.substr(0, open));
    size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) {
      // A '%' without a partner is kept: for "50% off" the "50" is already in out, and "% off" is
      // appended after the loop.
      text.remove_prefix(open);
      break;
    }
    if (close == open + 1)
      out += '%';
    else
      out += GetEnvVar(std::string(text.substr(open + 1, close - open - 1)));
    // Moving past the closing '%' means that an inserted value is not expanded again, even if it
    // contains '%'.
    text.remove_prefix(close + 1);
  }
  out.append(text);
  return out;
}

}  // namespace tidewell
