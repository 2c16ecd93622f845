#pragma once

// The one canvas every subsystem draws on: pen, brush, font, text out, rectangles, clip and save/restore, in
// device pixels. It stands in for the framework canvas and its device context; the QPainter implementation
// lives in platform/ui (on an image, a widget or a printer). Engine code only sees this interface.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/color.h"

namespace tidewell {

struct CanvasRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

struct CanvasPoint {
  int X = 0, Y = 0;
};

// A block of pixels to draw: 0xAARRGGBB, not premultiplied, rows top first, `Stride` pixels apart.
struct CanvasBitmap {
  const uint32_t* Pixels = nullptr;
  int Width = 0, Height = 0;
  int Stride = 0;
};

// Where the y of a text output lies: the top of the text cell, or the baseline.
enum class CanvasTextAlign { Top, Baseline };

enum class CanvasPenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear };
// How a wide pen ends each line and each dash or dot of its pattern: cut off at the end point, rounded, or
// squared half the pen's width past it.
enum class CanvasPenCap { Flat, Round, Square };
enum class CanvasBrushStyle { Solid, Clear };

// Font style bits, the same as the drawing layer's: bold 1, italic 2, underline 4, strike-out 8.
enum CanvasFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct CanvasFont {
  std::string Name = "Tahoma";  // resolved through the font-alias table
  double Size = 8;              // points (96 dpi)
  int Style = 0;                // CanvasFontStyle bits
  TColor Color = clWindowText;
  // When above 0: the em height in pixels, Size ignored; the face is then used without kerning or shaping, so
  // that widths add up character by character (the HTML viewer measures this way).
  int PixelHeight = 0;
  // Angle of TextOut's baseline in tenths of a degree, counter-clockwise (-900 reads downward); the text turns
  // about the top-left corner of its cell.
  int Orientation = 0;
  bool operator==(const CanvasFont&) const = default;
};

class ICanvas {
 public:
  virtual ~ICanvas() = default;

  virtual void SetPen(TColor color, int width = 1, CanvasPenStyle style = CanvasPenStyle::Solid,
                      CanvasPenCap cap = CanvasPenCap::Flat) = 0;
  virtual void SetBrush(TColor color, CanvasBrushStyle style = CanvasBrushStyle::Solid) = 0;
  virtual void SetFont(const CanvasFont& font) = 0;
  virtual const CanvasFont& Font() const = 0;

  // Text in the font's colour with its top-left corner at (x, y); transparent background.
  virtual void TextOut(int x, int y, const std::string& utf8) = 0;
  virtual int TextWidth(const std::string& utf8) = 0;
  virtual int TextHeight(const std::string& utf8) = 0;

  // FillRect paints with the brush only; FrameRect outlines with the brush colour; Rectangle fills with the
  // brush and outlines with the pen. Rectangles exclude their right and bottom edges.
  virtual void FillRect(const CanvasRect& r) = 0;
  virtual void FrameRect(const CanvasRect& r) = 0;
  virtual void Rectangle(const CanvasRect& r) = 0;
  // An ellipse inside the rectangle, filled with the brush and outlined with the pen.
  virtual void Ellipse(const CanvasRect& r) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  // The focus rectangle of the window system: every other pixel of the rectangle's outline inverted (drawn
  // twice it is gone), the right and bottom edges excluded as for the other rectangles. A canvas that cannot
  // invert what it has painted draws those pixels black.
  virtual void DrawFocusRect(const CanvasRect& r) {
    const int token = Save();
    SetBrush(clBlack);
    for (int x = r.Left; x < r.Right; ++x)
      for (int y : {r.Top, r.Bottom - 1})
        if (((x + y) & 1) == 0) FillRect({x, y, x + 1, y + 1});
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
      for (int x : {r.Left, r.Right - 1})
        if (((x + y) & 1) == 0) FillRect({x, y, x + 1, y + 1});
    Restore(token);
  }

  // The clip: narrowed to a rectangle, or opened to the whole surface.
  virtual void IntersectClipRect(const CanvasRect& r) = 0;
  virtual void ResetClip() = 0;

  // Text output in the manner of a device context: text colour is the font's, the background colour and mode
  // (opaque fills the text cell first), the alignment of y, extra pixels after every character.
  virtual void SetBkColor(TColor color) = 0;
  virtual void SetBkMode(bool opaque) = 0;
  virtual void SetTextAlign(CanvasTextAlign align) = 0;
  virtual void SetTextCharacterExtra(int pixels) = 0;
  // Draws UTF-16 text from (x, y), each character at its own whole-pixel position: advances[i] when given,
  // else the character's rounded advance plus the character extra. With `clip` the painting is limited to it.
  // Returns the total advance.
  virtual int ExtTextOut(int x, int y, const CanvasRect* clip, std::u16string_view text, const int* advances) = 0;
  // The total advance ExtTextOut would give without advances; the cell height (ascent + descent, each rounded)
  // and the descent of the current font.
  virtual int TextExtent(std::u16string_view text) = 0;
  virtual void TextCell(int& height, int& descent) = 0;

  // Filled polygon (brush only, no outline) and a polyline stroked with the pen (the pen's caps, mitre joins;
  // `closed` joins the last point to the first).
  virtual void Polygon(const CanvasPoint* points, int count) = 0;
  virtual void Polyline(const CanvasPoint* points, int count, bool closed) = 0;
  // Several figures filled together with the brush (no outline): `counts[i]` points each, one after another
  // in `points`. Where figures overlap the rule decides: alternate (`winding` false) leaves a point open when
  // an even number of outlines surround it, so a ring keeps its hole; winding fills every point the outlines
  // wind around. A canvas without its own fills each figure alone (holes are lost).
  virtual void PolyPolygon(const CanvasPoint* points, const int* counts, int figures, bool winding) {
    (void)winding;
    for (int i = 0; i < figures; points += counts[i], ++i) Polygon(points, counts[i]);
  }

  // Draws the `src` part of a bitmap stretched into `dest` (logical units), blending by its alpha. A canvas
  // without pixel output (a measuring one) draws nothing.
  virtual void DrawBitmap(const CanvasRect& dest, const CanvasBitmap& bitmap, const CanvasRect& src) {
    (void)dest, (void)bitmap, (void)src;
  }

  // The device shows two colours only (one bit a pixel: a black-and-white printer or bitmap).
  virtual bool Monochrome() const { return false; }

  // The window origin: logical (x, y) appears at device (0, 0).
  virtual void SetWindowOrg(int x, int y) = 0;
  virtual CanvasPoint WindowOrg() const = 0;
  // The clip in device units (whatever the origin): its bounding box (false when nothing clips), narrowing it
  // to a rectangle, and taking a rectangle out of it.
  virtual bool GetDeviceClipBox(CanvasRect& r) const = 0;
  virtual void IntersectDeviceClipRect(const CanvasRect& r) = 0;
  virtual void ExcludeDeviceClipRect(const CanvasRect& r) = 0;

  // Save returns a token; Restore(token) brings back pen, brush, font, text settings, origin, clip and pen position as they were then
  // (later saves are dropped too).
  virtual int Save() = 0;
  virtual void Restore(int token) = 0;
};

}  // namespace tidewell
