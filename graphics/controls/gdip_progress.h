#pragma once

// The appearance of the smooth progress bar: background and progress fills, two fonts and the value text
// settings; it draws a complete bar (background, filled part, edge shadows, value text, glass overlays) into a
// rectangle for a value range. Settings here; drawing with the drawing layer.

#include <functional>
#include <string>

#include "graphics/fill/gdip_fill.h"
#include "platform/canvas.h"

namespace tidewell {

enum TGDIPProgressValueType : std::uint8_t { vtPercentage, vtAbsolute };
enum TGDIPProgressValuePosition : std::uint8_t {
  vpProgressCenter,
  vpProgressRight,
  vpCenter,
  vpLeft,
  vpRight,
  vpCustom
};
enum TGDIPProgressDirection : std::uint8_t { pbdHorizontal, pbdVertical };

// May replace the value text about to be drawn (Sender, ValueFormat, var ValueText).
using TGDIPProgressDrawValueEvent = TVgEvent<const std::string&, std::string&>;

class TGDIPProgress : public TPersistent {
  TW_VG_CLASS()
 public:
  TGDIPProgress();
  TGDIPProgress(const TGDIPProgress&) = delete;
  TGDIPProgress& operator=(const TGDIPProgress&) = delete;

  // Copies the settings of another appearance; the fills and fonts report their own changes.
  void Assign(const TPersistent& Source) override;

  // --- drawing ---
  void Draw(static_gdiplus::TGPGraphics* g, const CanvasRect& r, double min, double max, double position,
            TGDIPProgressDirection Direction, float ADPIScale);
  // The area within the background border.
  CanvasRect GetInsideRect(const CanvasRect& R) const;
  TGPRectF GetInsideRectF(const CanvasRect& R) const;
  // The filled part.
  TGPRectF CalculateProgressRectangle(const CanvasRect& R, double min, double max, double pos,
                                      TGDIPProgressDirection Direction) const;
  // The text drawn for a position (clamped into the range), before OnDrawValue.
  std::string ValueText(double min, double max, double position) const;

  // --- properties ---
  TGDIPFill& BackGroundFill() { return FBackGroundFill; }
  void SetBackGroundFill(const TGDIPFill& V) { FBackGroundFill.Assign(V); }
  TGDIPFill& ProgressFill() { return FProgressFill; }
  void SetProgressFill(const TGDIPFill& V) { FProgressFill.Assign(V); }
  TFont& Font() { return FFont; }
  void SetFont(const TFont& V) { FFont.Assign(V); }
  TFont& ProgressFont() { return FProgressFont; }
  void SetProgressFont(const TFont& V) { FProgressFont.Assign(V); }
  const std::string& ValueFormat() const { return FValueFormat; }
  void SetValueFormat(const std::string& V) { SetValue(FValueFormat, V); }
  TGDIPProgressValueType ValueType() const { return FValueType; }
  void SetValueType(TGDIPProgressValueType V) { SetValue(FValueType, V); }
  std::int32_t ValuePositionTop() const { return FValuePositionTop; }
  void SetValuePositionTop(std::int32_t V) { SetValue(FValuePositionTop, V); }
  std::int32_t ValuePositionLeft() const { return FValuePositionLeft; }
  void SetValuePositionLeft(std::int32_t V) { SetValue(FValuePositionLeft, V); }
  TGDIPProgressValuePosition ValuePosition() const { return FValuePosition; }
  void SetValuePosition(TGDIPProgressValuePosition V) { SetValue(FValuePosition, V); }
  bool ValueVisible() const { return FValueVisible; }
  void SetValueVisible(bool V) { SetValue(FValueVisible, V); }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool V) { SetValue(FTransparent, V); }
  bool Shadows() const { return FShadows; }
  void SetShadows(bool V) { SetValue(FShadows, V); }
  bool Overlays() const { return FOverlays; }
  void SetOverlays(bool V) { SetValue(FOverlays, V); }

  // The published events: OnChange after every change of a setting, a fill or a font; OnDrawValue may replace the
  // value text.
  TNotifyEvent OnChangeEvent;
  TGDIPProgressDrawValueEvent OnDrawValue;
  // The owning bar's own hooks, kept apart from the published events (which loading may replace or clear):
  // TPersistent's OnChange, and this one, asked before OnDrawValue.
  std::function<void(TObject* Sender, const std::string& ValueFormat, std::string& ValueText)> OwnerDrawValue;

  // Where the last value text went and in which font (for callers that need it, and for tests).
  struct TValueDrawn {
    std::string Text;
    float X = 0, Y = 0, Width = 0, Height = 0;
    bool InProgressFont = false;
  };
  const TValueDrawn& LastValue() const { return FLastValue; }

 private:
  template <class T>
  void SetValue(T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Changed();
  }
  // Tells the owner (TPersistent's OnChange), then OnChangeEvent.
  void Changed();
  void DrawShadows(static_gdiplus::TGPGraphics* g, const TGPRectF& R, TGDIPProgressDirection Direction);
  void DrawOverlays(static_gdiplus::TGPGraphics* g, const CanvasRect& R, TGDIPProgressDirection Direction);
  void DrawValue(static_gdiplus::TGPGraphics* g, const CanvasRect& r, double min, double max, double position,
                 TGDIPProgressDirection Direction, float ADPIScale);

  TGDIPFill FBackGroundFill;
  std::string FValueFormat = "%.0f%%";
  TGDIPProgressValueType FValueType = vtAbsolute;
  TGDIPFill FProgressFill;
  std::int32_t FValuePositionTop = 0;
  std::int32_t FValuePositionLeft = 0;
  TFont FFont;
  TGDIPProgressValuePosition FValuePosition = vpCenter;
  bool FValueVisible = false;
  TFont FProgressFont;
  bool FTransparent = false;
  bool FShadows = true;
  bool FOverlays = true;
  TValueDrawn FLastValue;
};

void RegisterProgressClasses();

}  // namespace tidewell
