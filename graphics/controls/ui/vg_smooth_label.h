#pragma once

// The smooth label: a caption whose letters are painted with a solid, gradient or hatch brush, an optional
// second caption as a drop shadow and an optional fill behind. A child widget without a window of its own;
// it never fills its background. It can size itself to its caption.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "graphics/controls/ui/vg_control_common.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/fill/gdip_fill.h"
#include "graphics/json/vg_classes.h"

namespace tidewell {

namespace static_gdiplus {
class TGPGraphics;
}

using TVgSmoothLabelLocation = TVgSmoothPanelLocation;
enum TTextRenderingHint : std::uint8_t { tlAntiAlias, tlClearType };

class TVgSmoothLabelCaption : public TPersistent {
  TW_VG_CLASS()
 public:
  TVgSmoothLabelCaption();
  TVgSmoothLabelCaption(const TVgSmoothLabelCaption&) = delete;
  TVgSmoothLabelCaption& operator=(const TVgSmoothLabelCaption&) = delete;
  // From another caption: everything but the font.
  void Assign(const TPersistent& Source) override;

  const std::string& Text() const { return FText; }
  void SetText(const std::string& V);
  TVgSmoothLabelLocation Location() const { return FLocation; }
  void SetLocation(TVgSmoothLabelLocation V) { SetValue(FLocation, V); }
  std::int32_t Left() const { return FLeft; }
  void SetLeft(std::int32_t V) { SetValue(FLeft, V); }
  std::int32_t Top() const { return FTop; }
  void SetTop(std::int32_t V) { SetValue(FTop, V); }
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& V) { FFont.Assign(V); }
  // The texture of a gtTexture caption.
  TVgGDIPPicture& Picture() { return FPicture; }
  void SetPicture(const TVgGDIPPicture& V) { FPicture.Assign(V); }
  TColor ColorStart() const { return FStartColor; }
  void SetColorStart(TColor V) { SetValue(FStartColor, V); }
  TColor ColorEnd() const { return FEndColor; }
  void SetColorEnd(TColor V) { SetValue(FEndColor, V); }
  std::uint8_t OpacityStart() const { return FStartOpacity; }
  void SetOpacityStart(std::uint8_t V) { SetValue(FStartOpacity, V); }
  std::uint8_t OpacityEnd() const { return FEndOpacity; }
  void SetOpacityEnd(std::uint8_t V) { SetValue(FEndOpacity, V); }
  TVgGradientType GradientType() const { return FGradientType; }
  void SetGradientType(TVgGradientType V) { SetValue(FGradientType, V); }
  HatchStyle GetHatchStyle() const { return FHatchStyle; }
  void SetHatchStyle(HatchStyle V) { SetValue(FHatchStyle, V); }

  // Set by the owning label: told of a new text before the change is handled.
  std::function<void(const std::string&)> OnTextChanged;
  // Published as OnChange and kept, never raised: the caption's changes reach its label through TPersistent's
  // OnChange, which is the label's own.
  TNotifyEvent OnChangeEvent;

 private:
  template <class T>
  void SetValue(T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Changed();
  }
  TVgGradientType FGradientType = gtVertical;
  TVgSmoothLabelLocation FLocation = plCenterCenter;
  TVgGDIPPicture FPicture;
  TColor FEndColor = 0x754F00;
  HatchStyle FHatchStyle = gdiplus::HatchStyleHorizontal;
  TFont FFont;
  std::uint8_t FStartOpacity = 255;
  std::string FText;
  std::int32_t FTop = 0;
  std::int32_t FLeft = 0;
  std::uint8_t FEndOpacity = 255;
  TColor FStartColor = 0xFFE09F;
};

class TVgSmoothLabel : public QWidget, public TComponent, public IVgStyle, public IVgScalable {
  TW_VG_CLASS()
 public:
  // Placement, hints, tab and drag settings and the common event handlers, kept for the window description.
  TVgControlCommon ControlCommon;
  explicit TVgSmoothLabel(QWidget* AParent = nullptr);
  ~TVgSmoothLabel() override;

  // On a change of display density both captions' font sizes times M / D, rounded half away from zero.
  void ChangeScale(int M, int D, bool AIsDpiChange) override;

  void Assign(const TPersistent& Source) override;

  TVgSmoothLabelCaption& Caption() { return FCaption; }
  void SetCaption(const TVgSmoothLabelCaption& V) { FCaption.Assign(V); }
  TVgSmoothLabelCaption& CaptionShadow() { return FCaptionShadow; }
  void SetCaptionShadow(const TVgSmoothLabelCaption& V) { FCaptionShadow.Assign(V); }
  TGDIPFill& Fill() { return FFill; }
  void SetFill(const TGDIPFill& V) { FFill.Assign(V); }
  // While on, the label is held at its caption's size (within its Constraints): a size given in code does not
  // take, shown or hidden. Switching it either way fits the label once. Off, however it went off (switched,
  // assigned, loaded, or by a handler while the label was being fitted), any size takes again.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool V);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V) { SetValue(FWordWrap, V); }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool V) { SetValue(FTransparent, V); }
  bool AutoShadowCaption() const { return FAutoShadowCaption; }
  void SetAutoShadowCaption(bool V) { SetValue(FAutoShadowCaption, V); }
  bool CaptionShadowVisible() const { return FCaptionShadowVisible; }
  void SetCaptionShadowVisible(bool V) { SetValue(FCaptionShadowVisible, V); }
  std::int32_t CaptionShadowOffsetLeft() const { return FCaptionShadowOffsetLeft; }
  void SetCaptionShadowOffsetLeft(std::int32_t V) { SetValue(FCaptionShadowOffsetLeft, V); }
  std::int32_t CaptionShadowOffsetTop() const { return FCaptionShadowOffsetTop; }
  void SetCaptionShadowOffsetTop(std::int32_t V) { SetValue(FCaptionShadowOffsetTop, V); }
  TTextRenderingHint TextRendering() const { return FTextRendering; }
  void SetTextRendering(TTextRenderingHint V) { SetValue(FTextRendering, V); }
  int GetVersionNr() const { return 0x01060102; }
  std::string Version() const { return VersionText(GetVersionNr()); }
  void SetVersion(const std::string&) {}

  // Takes styles only so that stylers can offer them; the label keeps its own look.
  void SetComponentStyle(TVgStyle) override {}
  // The class name. A theme file holds nothing of the label: saving and loading leave file and label alone.
  std::string GetThemeID() const { return ClassName(); }
  void SaveToTheme(const std::filesystem::path&) {}
  void LoadFromTheme(const std::filesystem::path&) {}

  // Fits the label to its caption (round(w + 2) x round(h + 2)).
  void UpdateSize();
  void DrawLabel(static_gdiplus::TGPGraphics& G);
  // The caption's one-line width as the label measures it.
  int TextWidth();
  // Draws the label at its own size, stretches it to ImageWidth x ImageHeight and saves it with the encoder of
  // ImageType (0 PNG, 1 BMP, 2 JPEG, 3 TIFF, 4 GIF) at the given quality. The drawing layer's status of the
  // save comes back as it is.
  int SaveToImage(const std::string& FileName, int ImageWidth, int ImageHeight, int ImageType,
                  int ImageQualityPercentage);

  // After every change of a setting, a caption or the fill (once the size is fitted and a repaint asked).
  TNotifyEvent OnChange;

  // The end of loading (a window description being read): the label fits itself to its caption when AutoSize.
  void Loaded();

 protected:
  // Raises the bound common events around the control's own handling.
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void DrawCaption(TVgSmoothLabelCaption& C, static_gdiplus::TGPGraphics& G, int ox, int oy, const TGPRectF& r);
  void HandleChange();

 private:
  template <class T>
  void SetValue(T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    HandleChange();
  }
  bool FAutoSizing = false;
  bool FRefitPending = false;  // asked to fit while fitting: once more when this fit is done
  TVgSmoothLabelCaption FCaption;
  bool FTransparent = true;
  TGDIPFill FFill;
  bool FWordWrap = false;
  TTextRenderingHint FTextRendering = tlAntiAlias;
  TVgSmoothLabelCaption FCaptionShadow;
  bool FCaptionShadowVisible = false;
  std::int32_t FCaptionShadowOffsetTop = 1;
  std::int32_t FCaptionShadowOffsetLeft = 1;
  bool FAutoSize = false;
  bool FAutoShadowCaption = true;
};

void RegisterSmoothLabelClasses();

}  // namespace tidewell
