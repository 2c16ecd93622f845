#pragma once

// The selection as "HTML Format" clipboard data: the source text cut after the selection, the fragment
// markers, the default style, and the header of ten-digit byte offsets that lets a reader slice the HTML and
// the fragment out of the bytes.

#include <string>
#include <string_view>

namespace tidewell::htmlview {

inline constexpr char kHtmlFormatName[] = "HTML Format";
inline constexpr char16_t kStartFragment[] = u"<!--StartFragment-->";
inline constexpr char16_t kEndFragment[] = u"<!--EndFragment-->";

// Character indices (1-based A, B one past the selection's end + 1) of a selection whose ends have the source
// positions srcA and srcB (byte offsets; srcB < 0: the selection has no end position and takes the rest of
// the text). UTF-16 sources (code page 1200 or 1201) count two bytes a character; the byte-order mark is
// taken off first.
void FragmentIndices(int srcA, int srcB, int bomLength, int codePage, int textLength, int& a, int& b);

// The HTML text of the fragment: the source up to the selection's end with trailing markup trimmed, the
// fragment markers around the selection, meta and doctype tags removed, page breaks disabled, the default
// font as a style (inside the document's head when it has one), and the doctype line in front.
std::u16string MakeHtmlFragment(std::u16string t, int a, int b, int defFontSize, std::u16string_view defFontName);

// The clipboard bytes: the UTF-8 header (Version, StartHTML, EndHTML, StartFragment, EndFragment, SourceURL)
// followed by the UTF-8 HTML. The source URL is "unsaved:///TDocViewer.htm" without a current file, the file
// itself when it holds "://", else "file://" and the file.
std::string BuildHtmlClipboardData(std::u16string_view html, std::u16string_view currentFile);

// Letters and digits of ASCII, and every character above U+00BF: what a double click selects.
inline bool IsWordChar(char16_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c > 0xBF;
}

}  // namespace tidewell::htmlview
