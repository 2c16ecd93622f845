#pragma once

// The canvas over a QPainter: on an image, a widget (inside its paint event) or a printer, or on a painter that
// someone else already holds (the drawing layer hands its own out this way).

#include <QColor>
#include <QPainter>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/canvas.h"

class QPaintDevice;

namespace tidewell {

QColor ToQColor(TColor c);  // system colours resolved; the top byte otherwise ignored (opaque)

// The whole-pixel advance of every UTF-16 unit of `text` in `font`, `extra` added to each character: a surrogate
// pair (a character beyond the basic plane) is one character, its advance on its first unit and 0 on its
// second. Widths add up character by character, as the canvas draws them.
void CharacterAdvances(const QFont& font, std::u16string_view text, int extra, std::vector<int>& out);

class QPainterCanvas : public ICanvas {
 public:
  // Paints on `device` with a painter of its own, ended when the canvas goes.
  explicit QPainterCanvas(QPaintDevice* device);
  // Paints through `painter`, which stays the caller's.
  explicit QPainterCanvas(QPainter* painter);
  ~QPainterCanvas() override;
  QPainterCanvas(const QPainterCanvas&) = delete;
  QPainterCanvas& operator=(const QPainterCanvas&) = delete;

  QPainter* Painter() const { return painter_; }

  void SetPen(TColor color, int width = 1, CanvasPenStyle style = CanvasPenStyle::Solid,
              CanvasPenCap cap = CanvasPenCap::Flat) override;
  void SetBrush(TColor color, CanvasBrushStyle style = CanvasBrushStyle::Solid) override;
  void SetFont(const CanvasFont& font) override;
  const CanvasFont& Font() const override { return state_.font; }
  void TextOut(int x, int y, const std::string& utf8) override;
  int TextWidth(const std::string& utf8) override;
  int TextHeight(const std::string& utf8) override;
  void FillRect(const CanvasRect& r) override;
  void FrameRect(const CanvasRect& r) override;
  void Rectangle(const CanvasRect& r) override;
  void Ellipse(const CanvasRect& r) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void DrawFocusRect(const CanvasRect& r) override;
  bool Monochrome() const override;
  void IntersectClipRect(const CanvasRect& r) override;
  void ResetClip() override;
  void SetBkColor(TColor color) override { state_.bkColor = color; }
  void SetBkMode(bool opaque) override { state_.bkOpaque = opaque; }
  void SetTextAlign(CanvasTextAlign align) override { state_.textAlign = align; }
  void SetTextCharacterExtra(int pixels) override { state_.charExtra = pixels; }
  int ExtTextOut(int x, int y, const CanvasRect* clip, std::u16string_view text, const int* advances) override;
  int TextExtent(std::u16string_view text) override;
  void TextCell(int& height, int& descent) override;
  void Polygon(const CanvasPoint* points, int count) override;
  void PolyPolygon(const CanvasPoint* points, const int* counts, int figures, bool winding) override;
  void Polyline(const CanvasPoint* points, int count, bool closed) override;
  void DrawBitmap(const CanvasRect& dest, const CanvasBitmap& bitmap, const CanvasRect& src) override;
  void SetWindowOrg(int x, int y) override;
  CanvasPoint WindowOrg() const override { return {state_.orgX, state_.orgY}; }
  bool GetDeviceClipBox(CanvasRect& r) const override;
  void IntersectDeviceClipRect(const CanvasRect& r) override;
  void ExcludeDeviceClipRect(const CanvasRect& r) override;
  int Save() override;
  void Restore(int token) override;
  // The saves not yet restored: as many as the painter holds through this canvas.
  int SaveDepth() const { return static_cast<int>(saved_.size()); }
  // The painter has begun anew (a new document): the canvas forgets the origin, the pen position and the saves of
  // what the painter drew before, which the painter no longer has; its font, pen, brush and text settings are the
  // canvas's own and stay (they are given to the painter at each drawing).
  void StartAfresh() {
    state_.orgX = state_.orgY = 0;
    state_.penX = state_.penY = 0;
    saved_.clear();
  }

 private:
  struct State {
    TColor penColor = clWindowText;
    int penWidth = 1;
    CanvasPenStyle penStyle = CanvasPenStyle::Solid;
    CanvasPenCap penCap = CanvasPenCap::Flat;
    TColor brushColor = clWindow;
    CanvasBrushStyle brushStyle = CanvasBrushStyle::Solid;
    CanvasFont font;
    int penX = 0, penY = 0;
    TColor bkColor = clWindow;
    bool bkOpaque = false;
    CanvasTextAlign textAlign = CanvasTextAlign::Top;
    int charExtra = 0;
    int orgX = 0, orgY = 0;
  };
  // Rounded advance of every unit of `text` in `font` (character extra added), as CharacterAdvances gives them.
  void Advances(const QFont& font, std::u16string_view text, std::vector<int>& out) const;
  void SetClipDevice(const QRegion& region);
  QPen MakePen() const;
  QFont MakeFont() const;

  std::unique_ptr<QPainter> own_;
  QPainter* painter_;
  State state_;
  std::vector<State> saved_;
};

}  // namespace tidewell
