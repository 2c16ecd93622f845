#pragma once

// What Unicode says of a character that text typed by a user is compared by: its case folding and whether it is
// a space. Words a locale gives (the halves of the day in Greek, Fula or Cherokee) are read in either case.

#include <cstddef>
#include <string_view>

namespace tidewell {

// Unicode's simple case folding: the one code point a character compares as whatever its case ('A' and 'a' give
// 'a'; 'Σ', 'σ' and 'ς' give 'σ'; 'Ɗ' gives 'ɗ'; Cherokee small letters give the capitals). Characters without
// case are their own.
char32_t FoldCase(char32_t cp);

// When the text from pos starts with word, compared character by character after FoldCase, the number of bytes
// of the text that match it; otherwise npos. Bytes that are no UTF-8 compare as they are.
size_t MatchFoldedPrefix(std::string_view text, size_t pos, std::string_view word);

// A space of any kind (what the user sees as blank): tab, line breaks, the space, the no-break space and the
// other Unicode spaces (U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000), U+0085.
bool IsUnicodeSpace(char32_t cp);

// The text without the spaces (IsUnicodeSpace) at its start and end.
std::string_view TrimUnicodeSpaces(std::string_view text);

}  // namespace tidewell
