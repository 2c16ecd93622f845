#pragma once

// Small text routines shared by the text sections, form controls, inline images and the parser: searching in
// wide-character text, measuring and fitting text in a font, and the width specifications of table cells.
//
// Measuring goes through the viewer's font provider one character at a time (a character beyond the basic
// plane, two UTF-16 units, is one) and keeps every advance it learned per face, so a layout asks the font system once per distinct character and face, and fitting a run
// is a walk over cumulative advances. Widths add up character by character (no kerning), as the line
// breaking assumes.

#include <string>
#include <string_view>

#include "htmlview/text/font_cache.h"
#include "platform/canvas.h"

namespace tidewell::htmlview {

class ThtDocument;

struct ThtSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const ThtSize&) const = default;
};

// Zero-terminated text searches; nullptr for none.
const char16_t* FindSubText(const char16_t* text, const char16_t* sub);
const char16_t* FindChar(const char16_t* text, char16_t ch);
const char16_t* FindLastChar(const char16_t* text, char16_t ch);
// 1-based index of Sub in S; 0 when Sub is empty or absent.
int PosInText(std::u16string_view sub, std::u16string_view s);

// The advance of one character in a font (letter spacing included), from the advance cache.
int CharAdvance(const ThtFont& font, char16_t ch);
// The advance given to the UTF-16 unit text[i] in a font (letter spacing included): a character beyond the basic
// plane (a surrogate pair) is one glyph, whose whole advance goes to its first unit and 0 to its second; a lone
// half, or any other unit, has its own advance.
int UnitAdvance(const ThtFont& font, std::u16string_view text, size_t i);
// Width and height of the first Count units: width is the sum of the advances of their characters (a surrogate
// pair within them measured whole), height the font's cell height.
void GetTextExtent(const ThtFont& font, const char16_t* text, int count, ThtSize& size);
// How many of the first Count units fit in MaxExtent pixels, never counting half of a surrogate pair; Size is the extent of the characters
// measured by the last step (0 by 0 when nothing was measured).
int FitTextCount(const ThtFont& font, const char16_t* text, int count, ThtSize& size, int maxExtent);
// Forgets every learned advance (the font provider changed, or a new document was loaded).
void ResetTextMeasureCache();
// Number of advances asked of the font provider since the last reset (a benchmark counter).
long TextMeasureProviderCalls();

enum TWidthType { wtNone, wtAbsolute, wtPercent, wtRelative };
struct TSpecWidth {
  int Value = 0;
  TWidthType VType = wtNone;
  bool operator==(const TSpecWidth&) const = default;
};
TSpecWidth MakeSpecWidth(int value, TWidthType vType);
TSpecWidth ParseSpecWidth(int value, std::u16string_view text);

// The platform's MulDiv: a * b / c rounded half away from zero, -1 for c = 0 or a result beyond 32 bits.
int MulDiv(int a, int b, int c);

// Drawing helpers of pictures, form controls and embedded controls.
// Text broken at spaces into lines no wider than the rectangle, and at its line ends, written from its top in the
// canvas's font and clipped to it (the alternative text of a picture).
void DrawWrappedText(ICanvas& canvas, int left, int top, int right, int bottom, std::u16string_view text);
// The rectangle filled with a solid brush of `color`; the canvas's brush is put back.
void FillRectColor(ICanvas& canvas, int left, int top, int right, int bottom, TColor color);
// A form control's box as a picture: filled with `color` (button face when disabled) with a two-pixel sunken
// edge inside it (raised: the other way round), colours translated through the document's visual style. While
// printing on a black-and-white device (one bit a pixel) the edge is one pixel, black at the left and top and
// silver at the right and bottom, and the box keeps `color` as given, so that what is written in it stays
// readable (a black box would hide it).
void DrawFormControlFrame(ICanvas& canvas, int left, int top, int right, int bottom, TColor color, bool disabled,
                          bool printing, bool raised, const ThtDocument* document);

}  // namespace tidewell::htmlview
