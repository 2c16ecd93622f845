#pragma once

// Small string helpers of the settings store, also used elsewhere. Positions count from 1; "delimiters" is a
// set of characters, any of which delimits.

#include <string>
#include <string_view>

namespace tidewell {

// How many characters of the text are delimiters.
int CountDelimiters(std::string_view delimiters, std::string_view text);

// Position of the first delimiter character, 0 when there is none.
int FirstDelimiter(std::string_view delimiters, std::string_view text);

// first = the text before the first delimiter, rest = the text after it; result 2. Without a delimiter
// first = the whole text, rest = empty; result 1.
int SplitAtDelimiter(std::string_view text, std::string_view delimiters, std::string& first, std::string& rest);

// SplitAtDelimiter with both parts trimmed of blanks and control characters; same result.
int SplitAtDelimiterTrimmed(std::string_view text, std::string_view delimiters, std::string& first, std::string& rest);

// a, b and c are the first three delimited fields (c ends at a third delimiter; what follows is dropped).
// Result: the number of delimiters in the text + 1.
int SplitInThree(std::string_view text, std::string_view delimiters, std::string& a, std::string& b, std::string& c);

// piece = the text before the first delimiter, which is removed from the text together with the delimiter.
// Without a delimiter (or with an empty delimiter set) piece = the whole text and the text becomes empty.
void CutAtDelimiter(std::string& text, std::string_view delimiters, std::string& piece);

// Replaces the first occurrence of oldText, again and again from the start, until none is left, so that
// replacing two backslashes by one collapses any run of backslashes to one. When newText is not shorter than
// oldText it stops as soon as the next occurrence lies within the text just put in: a newText that contains
// oldText would otherwise never finish.
std::string ReplaceAllRepeated(std::string text, std::string_view oldText, std::string_view newText);

// Every occurrence of `from` replaced by `to`, left to right, in one pass.
std::string ReplaceAllText(std::string text, std::string_view from, std::string_view to);

// The environment variable's value, empty when it is not set.
std::string GetEnvVar(const std::string& name);

// Every name enclosed in percent signs becomes the value of that environment variable, two adjacent percent
// signs become one, and a percent sign without a closing partner stays.
std::string ExpandEnvironmentMacros(std::string_view text);

// The text without leading and trailing blanks and control characters.
std::string TrimText(std::string_view text);

}  // namespace tidewell
