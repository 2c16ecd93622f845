#pragma once

// What the viewer control asks of the document's drawing: painting the visible part and the pixel hit tests
// that need the drawn lines. The control never draws or hit-tests the tree itself; it goes through this
// interface, so the drawing can be exchanged (the document's own, or a stand-in in tests).
//
// Coordinates: the drawing surface's client rectangle is `clip` in surface pixels; document Y = surface Y +
// the document's YOff; X offset is minus the horizontal scroll position.

#include <memory>
#include <string>

#include "htmlview/document/ht_document.h"
#include "platform/canvas.h"

namespace tidewell::htmlview {

// What lies under a point (the document's GetURL result: ThtguResult bits, the link's record, the image
// input, the title).
struct TPointInfo {
  unsigned Result = 0;  // ThtguResult bits
  std::u16string Url;
  std::u16string Target;
  std::u16string Title;
  TUrlTarget Link;
  TSectionBase* FormControl = nullptr;
};

class IDocumentPainter {
 public:
  virtual ~IDocumentPainter() = default;

  // Paints the document into `canvas` for the clip rectangle (surface coordinates; the background is already
  // filled); the document's YOff is set; x is minus the horizontal scroll position.
  virtual void Draw(ThtDocument& doc, ICanvas& canvas, const ThtRect& clip, int x) = 0;

  // The display position under the document point (x, y) (y includes YOff), -1 when none; xr, yr give the
  // caret's place, caretHt its height, inText whether the point lies over text.
  virtual int FindCursor(ThtDocument& doc, int x, int y, int& xr, int& yr, int& caretHt, bool& inText) = 0;

  // A link, image input or title under the surface point (x, y + YOff).
  virtual TPointInfo GetURL(ThtDocument& doc, int x, int y) = 0;
};

// The document's own drawing and hit tests (ThtDocument::Draw and FindCursor).
std::unique_ptr<IDocumentPainter> MakeDocumentPainter();

}  // namespace tidewell::htmlview
