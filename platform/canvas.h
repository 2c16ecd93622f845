#pragma once

// The one canvas every subsystem draws on: pen, brush, font, text out, rectangles, clip and save/restore, in
// device pixels. It stands in for the framework canvas and its device context; the QPainter implementation
// lives in platform/ui (on an image, a widget or a printer). Engine code only sees this interface.

#include <string>

#include "platform/color.h"

namespace tidewell {

struct CanvasRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

enum class CanvasPenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear };
enum class CanvasBrushStyle { Solid, Clear };

// Font style bits, the same as the drawing layer's: bold 1, italic 2, underline 4, strike-out 8.
enum CanvasFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct CanvasFont {
  std::string Name = "Tahoma";  // resolved through the font-alias table
  double Size = 8;              // points (96 dpi)
  int Style = 0;                // CanvasFontStyle bits
  TColor Color = clWindowText;
  bool operator==(const CanvasFont&) const = default;
};

class ICanvas {
 public:
  virtual ~ICanvas() = default;

  virtual void SetPen(TColor color, int width = 1, CanvasPenStyle style = CanvasPenStyle::Solid) = 0;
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
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;

  // The clip: narrowed to a rectangle, or opened to the whole surface.
  virtual void IntersectClipRect(const CanvasRect& r) = 0;
  virtual void ResetClip() = 0;

  // Save returns a token; Restore(token) brings back pen, brush, font, clip and pen position as they were then
  // (later saves are dropped too).
  virtual int Save() = 0;
  virtual void Restore(int token) = 0;
};

}  // namespace tidewell
