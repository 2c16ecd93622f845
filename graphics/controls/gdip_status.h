#pragma once

// The status badge: a small pill with a caption (a count shown on a smooth button), its corner radius half its
// height, with an optional white gloss over its upper half. Settings here; measuring and drawing with the
// drawing layer.

#include <string>

#include "graphics/fill/gdip_fill.h"

namespace tidewell {

class TGDIPStatus : public TPersistent {
  TW_VG_CLASS()
 public:
  TGDIPStatus();
  TGDIPStatus(const TGDIPStatus&) = delete;
  TGDIPStatus& operator=(const TGDIPStatus&) = delete;

  // Copies Fill, Font, Glow and Spacing from another badge, then reports a change.
  void Assign(const TPersistent& Source) override;

  // The natural size for the caption (an empty caption keeps the last size), at least the fill picture's.
  void CalculateSize(static_gdiplus::TGPGraphics* g, const std::string& Caption, float ADPIScale);
  int GetWidth() const { return FWidth; }
  int GetHeight() const { return FHeight; }
  // Draws the badge at (x, y): its calculated size with AutoSize, else Width x Height.
  void Draw(static_gdiplus::TGPGraphics* g, int x, int y, int Width, int Height, bool AutoSize,
            const std::string& Caption, float ADPIScale);
  // The caption's size as the badge measures it.
  TGPSizeF MeasureCaption(static_gdiplus::TGPGraphics* g, const std::string& Caption, float ADPIScale);

  TGDIPFill& Fill() { return FFill; }
  void SetFill(const TGDIPFill& V) {
    FFill.Assign(V);
    Changed();
  }
  TFont& Font() { return FFont; }
  void SetFont(const TFont& V) {
    FFont.Assign(V);
    Changed();
  }
  std::int32_t Spacing() const { return FSpacing; }
  void SetSpacing(std::int32_t V) {
    if (V == FSpacing) return;
    FSpacing = V;
    Changed();
  }
  bool Glow() const { return FGlow; }
  void SetGlow(bool V) {
    if (V == FGlow) return;
    FGlow = V;
    Changed();
  }

  // Published as OnChange: raised after every change, after the owner's own (TPersistent's OnChange).
  TNotifyEvent OnChangeEvent;

 private:
  void Changed();
  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
  TGDIPFill FFill;
  TFont FFont;
  bool FAutoSize = true;
  std::int32_t FSpacing = 0;
  bool FGlow = true;
};

void RegisterStatusClasses();

}  // namespace tidewell
