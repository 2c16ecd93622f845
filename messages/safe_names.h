#pragma once

// Turning a free text (a PGN row's description, an option's caption, a page title) into a name that is safe as
// a component name or a file name. Texts are UTF-8 and are worked on character by character, so "Ä" is one
// character; bytes that are not valid UTF-8 pass through unchanged.

#include <cstdint>
#include <string>
#include <string_view>

namespace tidewell {

// The flags of MakeSafeName; each chooses one step.
inline constexpr uint8_t SafeNameBlanks = 2;        // ' ' becomes '_'
inline constexpr uint8_t SafeNameAccents = 1;       // "ÅÄÖÜåäöüÉéÁá" become "AAOUaaouEeAa"
inline constexpr uint8_t SafeNameBrackets = 4;      // & ( ) [ ] { } become '_'
inline constexpr uint8_t SafeNameNoDots = 8;        // '.' removed
inline constexpr uint8_t SafeNameNoUnderline = 16;  // '_' removed, also those made by the steps before
inline constexpr uint8_t SafeNameAll = 31;

// Text with every occurrence of each character of FromChars replaced by the character at the same place of
// ToChars (by the last character of ToChars where it is shorter; removed when ToChars is empty). The pairs are
// applied one after the other to the whole text, so "abc" with "ab" -> "ba" gives "aac".
std::string ReplaceChars(std::string_view Text, std::string_view FromChars, std::string_view ToChars);

// Always: each of : \ / | * < > " ? % ! becomes '_'; then the steps the flags choose, in the order of the flags'
// comments above: blanks, accents, brackets, dots, underlines. "Heading rapid" gives "Headingrapid" with
// SafeNameAll and "Heading_rapid" with 7.
std::string MakeSafeName(std::string_view Text, uint8_t Flags);

}  // namespace tidewell
