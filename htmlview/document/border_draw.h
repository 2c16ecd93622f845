#pragma once

// Border painting shared by blocks, inline boxes (and later table cells and images): the four sides between
// an outer and an inner rectangle in any of the CSS border styles, plus the 3-D shading of inset, outset,
// groove and ridge sides.

#include <vector>

#include "htmlview/css/css_keywords.h"
#include "htmlview/css/css_value.h"
#include "htmlview/document/html_node.h"

namespace tidewell::htmlview {

// A document colour as RGB for painting: system colours resolved, NoColor passed unchanged.
TColor ThemedColorToRGB(TColor c);
// The 3-D shades of one colour channel: lighter 128 + c / 2, darker c * 160 / 255 rounded (halves up).
int LighterChannel(int c);
int DarkerChannel(int c);
TColor LighterColor(TColor rgb);
TColor DarkerColor(TColor rgb);

// Draws the border between oRect and iRect (canvas coordinates). Colors and styles are given left, top, right,
// bottom; bgColor (NoColor for none) shows between dashes, dots and double lines. The side widths come from the
// real rectangles; the drawing is limited vertically to 200 pixels around clipTop..clipBottom, so a box much
// taller than the canvas never makes huge paths.
void DrawBorder(ICanvas* canvas, const ThtRect& oRect, const ThtRect& iRect, const TColor colors[4],
                const ThtBorderStyle styles[4], TColor bgColor, int clipTop, int clipBottom);

class ThtDocument;

// DrawBorder with the colours and styles of a margin array: the four colours, and bgColor, in the document's
// visual style (doc may be null: the fixed scheme), as blocks, cells and inline boxes all draw theirs.
void DrawMarginBorder(ICanvas* canvas, const ThtDocument* doc, const ThtMarginArray& m, const ThtRect& oRect,
                      const ThtRect& iRect, TColor bgColor, int clipTop, int clipBottom);

// A rectangle of the canvas's logical coordinates in its device coordinates (moved by minus the window origin),
// for the device clip operations.
tidewell::CanvasRect DeviceRect(const ICanvas* canvas, const ThtRect& r);

// The border box of an inline element on one line.
struct ThtBorderRec {
  int BStart = 0, BEnd = 0;
  bool OpenStart = false, OpenEnd = false;
  ThtRect BRect;
  ThtMarginArray MargArray;
  bool Measured = false;  // BRect was set by a measuring pass
};

// Draws one inline box moved by (xOffset, -yOffset): the background over the box, then its border around it;
// a box continued from the line before has no left border, one continued on the next line no right border.
// System colours take the document's visual style (doc may be null: the fixed scheme), as for blocks and cells.
// `parts` picks what is drawn: a line paints the backgrounds of all its boxes before any of their borders (a
// box's border stands inside the box around it), and draws the borders again over a selection's highlight.
enum class InlineBoxParts { All, Background, Border };
void DrawInlineBorder(ThtBorderRec& rec, const ThtDocument* doc, ICanvas* canvas, int xOffset, int yOffset, int clipTop,
                      int clipBottom, InlineBoxParts parts = InlineBoxParts::All);

}  // namespace tidewell::htmlview
