/*
 * Accepts drawing calls without effect and answers measuring calls with constants, so layout
 * positions come out the same on any machine. The only state is the font and the window origin,
 * which are handed back as last set; the pen, brush, clip and text settings are forgotten.
 */
#pragma once

// A canvas that draws nothing and measures as the fake fonts do (characters 10 px wide, lines 20 px high):
// a paint with it places the lines for hit tests and walks every drawing path without a window system.

#include <string>
#include <string_view>

#include "platform/canvas.h"

namespace tidewell::htmlview::test {

class NullCanvas : public ICanvas {
 public:
  void SetPen(tidewell::TColor, int, CanvasPenStyle, tidewell::CanvasPenCap) override {}
  void SetBrush(tidewell::TColor, CanvasBrushStyle) override {}
  void SetFont(const CanvasFont& font) override { F = font; }
  const CanvasFont& Font() const override { return F; }
  void TextOut(int, int, const std::string&) override {}
  // Counts bytes, whereas TextExtent counts UTF-16 units, so a character stored in two bytes is 20
  // wide here.
  int TextWidth(const std::string& s) override { return static_cast<int>(s.size()) * 10; }
  int TextHeight(const std::string&) override { return 20; }
  void FillRect(const CanvasRect&) override {}
  void FrameRect(const CanvasRect&) override {}
  void Rectangle(const CanvasRect&) override {}
  void Ellipse(const CanvasRect&) override {}
  void MoveTo(int, int) override {}
  void LineTo(int, int) override {}
  void IntersectClipRect(const CanvasRect&) override {}
  void ResetClip() override {}
  void SetBkColor(tidewell::TColor) override {}
  void SetBkMode(bool) override {}
  void SetTextAlign(CanvasTextAlign) override {}
  void SetTextCharacterExtra(int) override {}
  int ExtTextOut(int, int, const CanvasRect*, std::u16string_view text, const int*) override {
    return static_cast<int>(text.size()) * 10;
  }
  int TextExtent(std::u16string_view text) override { return static_cast<int>(text.size()) * 10; }
  // Matches a 20 pixel face of FakeFontProvider: ascent 20 * 4 / 5 = 16, leaving a descent of 4.
  void TextCell(int& height, int& descent) override {
    height = 20;
    descent = 4;
  }
  void Polygon(const CanvasPoint*, int) override {}
  void Polyline(const CanvasPoint*, int, bool) override {}
  void SetWindowOrg(int x, int y) override { Org = {x, y}; }
  CanvasPoint WindowOrg() const override { return Org; }
  // Returns false and leaves the box unwritten, so callers must not read it.
  bool GetDeviceClipBox(CanvasRect&) const override { return false; }
  void IntersectDeviceClipRect(const CanvasRect&) override {}
  void ExcludeDeviceClipRect(const CanvasRect&) override {}
  // Saves nothing: Restore does not bring back an earlier font or origin.
  int Save() override { return 0; }
  void Restore(int) override {}

  CanvasFont F;
  CanvasPoint Org;
};

}  // namespace tidewell::htmlview::test
