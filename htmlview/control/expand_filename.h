#pragma once

// Expanding a name that a page links to (a link, a picture, a style sheet) into the file name or URL the
// viewer loads: URLs of a page read from the network are combined with its base URL; names of a local page
// become absolute POSIX paths against its folder (or the document's base), "file:" URLs become paths, and with
// a server root a rooted name ("/x" or "\x") resolves under that root.

#include <string>
#include <string_view>

namespace tidewell::htmlview {

struct TExpandContext {
  std::u16string CurrentFile;  // the shown document's reference
  std::u16string ServerRoot;   // trimmed, without a trailing delimiter
  std::u16string Base;         // the document's base; "DosPath" leaves relative names relative
};

// `currentFilename` empty: the context's current file is the page the name came from.
std::u16string ExpandHtmlFilename(std::u16string_view filename, std::u16string_view currentFilename,
                                  const TExpandContext& context);

// A "file:" URL or a local name as a POSIX path: "file://" (and a third slash's doubling) removed, %xx
// escapes decoded, backslashes turned into slashes.
std::u16string FileUrlToPath(std::u16string_view url);

}  // namespace tidewell::htmlview
