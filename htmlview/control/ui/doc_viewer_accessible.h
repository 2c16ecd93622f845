#pragma once

// The viewer as a screen reader reads it: a document named by its owner (or by the page's title) whose text is
// the page's text as it shows, line by line, with the caret and the selection in it, and whose links are links
// (their keyboard stops, named by the link's text, pressed to follow them). The text is read from the laid-out
// document once per page and kept until the next one.

#include <QString>

#include <vector>

namespace tidewell::htmlview {

class TDocViewer;

// The text a reader reads of the viewer's page, and the display position of each of its UTF-16 units (-1 for a
// line break that ends a paragraph, a table cell or a forced break, which the page has no character for).
struct TReadableText {
  QString Text;
  std::vector<int> Positions;
  // The text offset of a display position: its unit, or the first unit after it.
  int OffsetOf(int position) const;
  // The offset just after the last character before a display position (where a range that ends there ends).
  int EndOffsetOf(int position) const;
};
TReadableText ReadableText(const TDocViewer& viewer);

// Makes viewers read as documents (the viewer does this as it is made; more calls change nothing).
void InstallDocViewerAccessibility();
// After the viewer showed another page (or none): a reader hears the new text.
void TellReadersOfNewPage(TDocViewer* viewer);

}  // namespace tidewell::htmlview
