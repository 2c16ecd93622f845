#pragma once

// The look of a smooth button and the painter of its face: shadow, flat or two-part glass body with a bright
// lower glow, bevel ring, a picture (from a picture, a picture container or an image list) and the caption.
// The owning control supplies the state of each paint. Settings and colour helpers here; drawing with the
// drawing layer.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/fill/gdip_fill.h"

namespace tidewell {

class TVgImageList;

enum TGDIPButtonLayout : std::uint8_t { blPictureLeft, blPictureRight, blPictureBottom, blPictureTop, blNone };
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
// The members of TAlignment, by ordinal.
const std::vector<std::string>& AlignmentNames();

// Named pictures, as a picture container offers them (implemented by the container component).
class IGDIPPictureContainer {
 public:
  virtual ~IGDIPPictureContainer() = default;
  // The picture of that name (compared without regard to case), or nullptr.
  virtual IGDIPFillPicture* FindPicture(const std::string& AName) = 0;
};

class EColorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The colour resolved to RGB with n added to each of red, green and blue, each clamped to 0...255.
TColor BrightenColor(TColor AColor, int n);
// Hue in degrees (NaN for a grey), saturation and value as fractions.
struct THSV {
  double H = 0, S = 0, V = 0;
};
THSV RGBToHSV(TColor AColor);
// Raises EColorError "HSVtoRGB: S = 0 and H has a value" for a grey with a hue; a hue of 360 counts as 0.
TColor HSVToRGB(const THSV& AHSV);

// Asked whether the font is streamed (Sender, var IsStored).
using TFontStoredEvent = TVgEvent<bool&>;

class TGDIPButton : public TPersistent {
  TW_VG_CLASS()
 public:
  TGDIPButton();
  TGDIPButton(const TGDIPButton&) = delete;
  TGDIPButton& operator=(const TGDIPButton&) = delete;

  void Assign(const TPersistent& Source) override;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
  }
  virtual void Changed();
  // A removed picture container or image list is forgotten (unless the owner itself is going).
  void DoNotification(TComponent* AOwner, TComponent* AComponent, TOperation AOperation, bool AOwnerDestroying = false);

  struct TDrawArgs {
    std::string Caption;
    int x = 0, y = 0, Width = 0, Height = 0, VerticalSpacing = 0, HorizontalSpacing = 0;
    TColor Color = 0xC0C0C0, ColorDown = clNone, BevelColor = 0x808080, TextColor = 0;
    bool Shadow = false, Down = false, Bevel = false, VerticalText = false, RightToLeft = false;
    TFillRoundingType RoundingType = rtBoth;
    IGDIPFillPicture* APicture = nullptr;
    int TextW = 0, TextH = 0;
    bool WW = true;
    int AImageIndex = -1;
    std::string APictureName;
    gdiplus::TextRenderingHint ATextRendering = gdiplus::TextRenderingHintAntiAlias;
    float ADPIScale = 1;
  };
  void Draw(static_gdiplus::TGPGraphics* g, const TDrawArgs& A);

  // What the last Draw decided (for the owning control, and for tests).
  struct TDrawn {
    TColor Face = clNone;
    TGDIPButtonLayout Layout = blNone;
    TGPRectF LayoutRect;  // where the caption was measured
    TGPRectF TextRect;    // where it was drawn
    std::optional<TGPRectF> PictureRect;
    int PictureWidth = 0, PictureHeight = 0;
  };
  const TDrawn& LastDrawn() const { return FLastDrawn; }

  // --- properties ---
  TFont& Font() { return FFont; }
  void SetFont(const TFont& V) { FFont.Assign(V); }
  TGDIPButtonLayout Layout() const { return FLayout; }
  void SetLayout(TGDIPButtonLayout V) { SetValue(FLayout, V); }
  std::int32_t Spacing() const { return FSpacing; }
  void SetSpacing(std::int32_t V) { SetValue(FSpacing, V); }
  std::int32_t ShiftDown() const { return FShiftDown; }
  void SetShiftDown(std::int32_t V) { SetValue(FShiftDown, V); }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment V) { SetValue(FAlignment, V); }
  TColor FocusColor() const { return FFocusColor; }
  void SetFocusColor(TColor V) { SetValue(FFocusColor, V); }
  TAlignment PictureAlignment() const { return FPictureAlignment; }
  void SetPictureAlignment(TAlignment V) { SetValue(FPictureAlignment, V); }
  bool SimpleLayout() const { return FSimpleLayout; }
  void SetSimpleLayout(bool V) { SetValue(FSimpleLayout, V); }
  TComponent* PictureContainer() const { return FPictureContainer; }
  void SetPictureContainer(TComponent* V) { SetValue(FPictureContainer, V); }
  TVgImageList* ImageList() const { return FImageList; }
  void SetImageList(TVgImageList* V) { SetValue(FImageList, V); }
  const std::string& PictureName() const { return FPictureName; }
  void SetPictureName(const std::string& V) { SetValue(FPictureName, V); }
  std::int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(std::int32_t V) { SetValue(FImageIndex, V); }
  std::int32_t DisabledImageIndex() const { return FDisabledImageIndex; }
  void SetDisabledImageIndex(std::int32_t V) { SetValue(FDisabledImageIndex, V); }
  const std::string& DisabledPictureName() const { return FDisabledPictureName; }
  void SetDisabledPictureName(const std::string& V) { SetValue(FDisabledPictureName, V); }
  std::int32_t GlowPercentage() const { return FGlowPercentage; }
  void SetGlowPercentage(std::int32_t V) { SetValue(FGlowPercentage, V); }
  std::int32_t Rounding() const { return FRounding; }
  void SetRounding(std::int32_t V) { SetValue(FRounding, V); }
  bool PictureStretch() const { return FPictureStretch; }
  void SetPictureStretch(bool V) { SetValue(FPictureStretch, V); }
  TPictureMode PictureStretchMode() const { return FPictureStretchMode; }
  void SetPictureStretchMode(TPictureMode V) { SetValue(FPictureStretchMode, V); }
  bool WordWrapping() const { return FWordWrapping; }
  void SetWordWrapping(bool V) { SetValue(FWordWrapping, V); }
  bool SimpleLayoutBorder() const { return FSimpleLayoutBorder; }
  void SetSimpleLayoutBorder(bool V) { SetValue(FSimpleLayoutBorder, V); }
  // Whether the font is streamed: asked from the owner's hook, then OnIsFontStored (yes without either).
  bool IsFontStored();

  // The published events: OnChange after every change (with updates not suspended), OnFontChange after a change
  // of the font, OnIsFontStored when the font's streaming is asked.
  TNotifyEvent OnChangeEvent;
  TNotifyEvent OnFontChange;
  TFontStoredEvent OnIsFontStored;
  // The owning control's own hooks, kept apart from the published events (which loading may replace or clear):
  // TPersistent's OnChange, and these two, each called before its published event.
  std::function<void(TObject*)> OwnerFontChange;
  std::function<void(TObject*, bool&)> OwnerIsFontStored;

 private:
  template <class T>
  void SetValue(T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Changed();
  }

  int FUpdateCount = 0;
  TFont FFont;
  TGDIPButtonLayout FLayout = blPictureLeft;
  std::int32_t FSpacing = 3;
  std::int32_t FShiftDown = 1;
  TAlignment FAlignment = taCenter;
  TColor FFocusColor = 0;
  TAlignment FPictureAlignment = taRightJustify;
  bool FSimpleLayout = false;
  TComponent* FPictureContainer = nullptr;
  TVgImageList* FImageList = nullptr;
  std::string FPictureName;
  std::int32_t FImageIndex = -1;
  std::int32_t FDisabledImageIndex = -1;
  std::string FDisabledPictureName;
  std::int32_t FGlowPercentage = 100;
  std::int32_t FRounding = 8;
  bool FPictureStretch = false;
  TPictureMode FPictureStretchMode = pmNormal;
  bool FWordWrapping = true;
  bool FSimpleLayoutBorder = false;
  TDrawn FLastDrawn;
};

void RegisterButtonClasses();

}  // namespace tidewell
