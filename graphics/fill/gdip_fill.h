#pragma once

// The gradient fill: the persistent description of how a rectangle is painted (shadow, main gradient split
// into an upper part and a mirrored lower part, background picture, border, glow, focus outline, foreground
// picture) and the painter that does it. Every smooth control owns one or more and calls Fill from its paint
// routine.
//
// The settings, their persistence (published properties, INI sections, the clipboard payload) are plain C++;
// the painting (Fill and the free painters below) draws through the static wrapper set and is built with the
// drawing layer.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/gdiplus/gdiplus_types.h"
#include "graphics/json/vg_classes.h"
#include "platform/color.h"

namespace tidewell {

namespace static_gdiplus {
class TGPGraphics;
class TGPGraphicsPath;
}  // namespace static_gdiplus

using gdiplus::DashStyle;
using gdiplus::HatchStyle;
using gdiplus::TGPRectF;
using gdiplus::TGPSizeF;

enum TVgGradientType : std::uint8_t {
  gtSolid,
  gtRadial,
  gtVertical,
  gtHorizontal,
  gtForwardDiagonal,
  gtBackwardDiagonal,
  gtAngle,
  gtHatch,
  gtPath,
  gtTexture,
  gtNone
};
enum TGlowMode : std::uint8_t { gmNone, gmGradient, gmRadial, gmRadialGradient };
enum TFillRoundingType : std::uint8_t { rtNone, rtTop, rtBottom, rtBoth, rtLeft, rtRight };
enum TShadowType : std::uint8_t { stRightBottom, stBottom, stSurround };
enum TFillPicturePosition : std::uint8_t {
  ppTopLeft,
  ppTopCenter,
  ppTopRight,
  ppBottomLeft,
  ppBottomCenter,
  ppBottomRight,
  ppTiled,
  ppStretched,
  ppCenterLeft,
  ppCenterCenter,
  ppCenterRight,
  ppCustom
};
enum TFillPictureSize : std::uint8_t { psOriginal, psCustom };
enum TFillPictureMode : std::uint8_t { pmInsideFill, pmOutsideFill };
enum TPictureMode : std::uint8_t { pmStretch, pmNormal };

// What the fill needs of a picture: its bytes (for the INI section and the streams), whether it holds a
// graphic, its pixel size, and drawing it stretched into a rectangle or tiled over a shape. The picture
// classes of the library implement it; Object() is the picture as the persistence sees it (its published
// properties, or its hex text when it is registered as a picture).
class IGDIPFillPicture : public IVgStreamablePicture {
 public:
  virtual TPersistent* Object() = 0;
  virtual bool Empty() const = 0;
  virtual int PixelWidth() const = 0;
  virtual int PixelHeight() const = 0;
  // Copies the graphic of another picture (nothing happens when it is this one).
  virtual void AssignPicture(const IGDIPFillPicture& Source) = 0;
  // Called after the graphic changed.
  virtual void SetOnPictureChange(std::function<void()> AHandler) = 0;
  // Stretched into R.
  virtual void GDIPDraw(static_gdiplus::TGPGraphics* Graphics, const TGPRectF& R) = 0;
  // Tiled over the path (when given) or the rectangle, starting at the surface's origin.
  virtual void GDIPFillTiled(static_gdiplus::TGPGraphics* Graphics, static_gdiplus::TGPGraphicsPath* Path,
                             const TGPRectF& R) = 0;

  bool IsEmptyPicture() const override { return Empty(); }
};

// Makes the pictures a new fill owns. Until the picture classes install theirs, a fill's pictures only keep
// their bytes (they travel through the INI section) and draw nothing.
using TGDIPFillPictureFactory = std::function<std::unique_ptr<IGDIPFillPicture>()>;
void SetGDIPFillPictureFactory(TGDIPFillPictureFactory AFactory);
std::unique_ptr<IGDIPFillPicture> NewGDIPFillPicture();

// The parameters of PaintGradient, filled field by field by its callers.
struct TGradientParams {
  static_gdiplus::TGPGraphics* Graphics = nullptr;
  static_gdiplus::TGPGraphicsPath* Path = nullptr;
  bool UsePath = false;
  TGPRectF Rect;
  TVgGradientType Kind = gtSolid;
  TColor Color = clNone;
  TColor ColorTo = clNone;
  std::uint8_t Opacity = 255;
  std::uint8_t OpacityTo = 255;
  HatchStyle Hatch = gdiplus::HatchStyleHorizontal;
  std::int32_t Angle = 0;
  IGDIPFillPicture* Picture = nullptr;
  TColor BorderColor = clNone;
  std::int32_t BorderWidth = 0;
  DashStyle BorderDashStyle = gdiplus::DashStyleSolid;
  bool Mirror = false;
};

class TGDIPFill : public TPersistent {
  TW_VG_CLASS()
 public:
  TGDIPFill();
  ~TGDIPFill() override;
  TGDIPFill(const TGDIPFill&) = delete;
  TGDIPFill& operator=(const TGDIPFill&) = delete;

  // Copies every published setting (pictures by their own copy) from another fill, then reports a change.
  // Focus, FocusColor and OnChange stay.
  void Assign(const TPersistent& Source) override;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
  }
  int UpdateCount() const { return FUpdateCount; }

  // --- painting (built with the drawing layer) ---
  // Paints the whole fill into R and returns the content rectangle (R less the shadow). An opacity below 255
  // replaces the matching property for this call.
  TGPRectF Fill(static_gdiplus::TGPGraphics* Graphics, TGPRectF R, std::uint8_t ABorderOpacity = 255,
                std::uint8_t AOpacity = 255, std::uint8_t AOpacityTo = 255, std::uint8_t AOpacityMirror = 255,
                std::uint8_t AOpacityMirrorTo = 255);
  void DrawGradientBackGround(static_gdiplus::TGPGraphics* Graphics, const TGPRectF& R, bool Mirror, std::uint8_t oc,
                              std::uint8_t octo, std::uint8_t ocmr, std::uint8_t ocmrto);
  void DrawGlow(static_gdiplus::TGPGraphics* Graphics, const TGPRectF& R);

  // --- persistence ---
  void SaveToFile(const std::filesystem::path& FileName, const std::string& Section);
  void LoadFromFile(const std::filesystem::path& FileName, const std::string& Section);
  // The clipboard, under the format "GDI+ Fill" (built with the drawing layer).
  void SaveToClipBoard();
  void LoadFromClipBoard();

  // --- properties ---
  TColor Color() const { return FColor; }
  void SetColor(TColor V) { SetValue(FColor, V); }
  TColor ColorTo() const { return FColorTo; }
  void SetColorTo(TColor V) { SetValue(FColorTo, V); }
  TColor ColorMirror() const { return FColorMirror; }
  void SetColorMirror(TColor V) { SetValue(FColorMirror, V); }
  TColor ColorMirrorTo() const { return FColorMirrorTo; }
  void SetColorMirrorTo(TColor V) { SetValue(FColorMirrorTo, V); }
  TVgGradientType GradientType() const { return FGradientType; }
  void SetGradientType(TVgGradientType V) { SetValue(FGradientType, V); }
  TVgGradientType GradientMirrorType() const { return FGradientMirrorType; }
  void SetGradientMirrorType(TVgGradientType V) { SetValue(FGradientMirrorType, V); }
  HatchStyle GetHatchStyle() const { return FHatchStyle; }
  void SetHatchStyle(HatchStyle V) { SetValue(FHatchStyle, V); }
  HatchStyle HatchStyleMirror() const { return FHatchStyleMirror; }
  void SetHatchStyleMirror(HatchStyle V) { SetValue(FHatchStyleMirror, V); }
  std::uint8_t Opacity() const { return FOpacity; }
  void SetOpacity(std::uint8_t V) { SetValue(FOpacity, V); }
  std::uint8_t OpacityTo() const { return FOpacityTo; }
  void SetOpacityTo(std::uint8_t V) { SetValue(FOpacityTo, V); }
  std::uint8_t OpacityMirror() const { return FOpacityMirror; }
  void SetOpacityMirror(std::uint8_t V) { SetValue(FOpacityMirror, V); }
  std::uint8_t OpacityMirrorTo() const { return FOpacityMirrorTo; }
  void SetOpacityMirrorTo(std::uint8_t V) { SetValue(FOpacityMirrorTo, V); }
  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor V) { SetValue(FBorderColor, V); }
  std::uint8_t BorderOpacity() const { return FBorderOpacity; }
  void SetBorderOpacity(std::uint8_t V) { SetValue(FBorderOpacity, V); }
  std::int32_t BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(std::int32_t V) { SetValue(FBorderWidth, V); }
  std::int32_t Rounding() const { return FRounding; }
  void SetRounding(std::int32_t V) { SetValue(FRounding, V); }
  TFillRoundingType RoundingType() const { return FRoundingType; }
  void SetRoundingType(TFillRoundingType V) { SetValue(FRoundingType, V); }
  TColor ShadowColor() const { return FShadowColor; }
  void SetShadowColor(TColor V) { SetValue(FShadowColor, V); }
  std::int32_t ShadowOffset() const { return FShadowOffset; }
  void SetShadowOffset(std::int32_t V) { SetValue(FShadowOffset, V); }
  TShadowType ShadowType() const { return FShadowType; }
  void SetShadowType(TShadowType V) { SetValue(FShadowType, V); }
  std::int32_t Angle() const { return FAngle; }
  void SetAngle(std::int32_t V) { SetValue(FAngle, V); }
  TGlowMode Glow() const { return FGlow; }
  void SetGlow(TGlowMode V) { SetValue(FGlow, V); }
  TColor GlowGradientColor() const { return FGlowGradientColor; }
  void SetGlowGradientColor(TColor V) { SetValue(FGlowGradientColor, V); }
  TColor GlowRadialColor() const { return FGlowRadialColor; }
  void SetGlowRadialColor(TColor V) { SetValue(FGlowRadialColor, V); }

  IGDIPFillPicture& Picture() const { return *FPicture; }
  // Copies the given picture's graphic into the owned one.
  void SetPicture(const IGDIPFillPicture& V);
  TFillPicturePosition PicturePosition() const { return FPicturePosition; }
  void SetPicturePosition(TFillPicturePosition V) { SetValue(FPicturePosition, V); }
  std::int32_t PictureLeft() const { return FPictureLeft; }
  void SetPictureLeft(std::int32_t V) { SetValue(FPictureLeft, V); }
  std::int32_t PictureTop() const { return FPictureTop; }
  void SetPictureTop(std::int32_t V) { SetValue(FPictureTop, V); }
  TFillPictureSize PictureSize() const { return FPictureSize; }
  void SetPictureSize(TFillPictureSize V) { SetValue(FPictureSize, V); }
  std::int32_t PictureWidth() const { return FPictureWidth; }
  void SetPictureWidth(std::int32_t V) { SetValue(FPictureWidth, V); }
  std::int32_t PictureHeight() const { return FPictureHeight; }
  void SetPictureHeight(std::int32_t V) { SetValue(FPictureHeight, V); }
  bool PictureAspectRatio() const { return FPictureAspectRatio; }
  void SetPictureAspectRatio(bool V) { SetValue(FPictureAspectRatio, V); }
  TPictureMode PictureAspectMode() const { return FPictureAspectMode; }
  void SetPictureAspectMode(TPictureMode V) { SetValue(FPictureAspectMode, V); }

  IGDIPFillPicture& BackGroundPicture() const { return *FBackGroundPicture; }
  void SetBackGroundPicture(const IGDIPFillPicture& V);
  TFillPicturePosition BackGroundPicturePosition() const { return FBackGroundPicturePosition; }
  void SetBackGroundPicturePosition(TFillPicturePosition V) { SetValue(FBackGroundPicturePosition, V); }
  std::int32_t BackGroundPictureLeft() const { return FBackGroundPictureLeft; }
  void SetBackGroundPictureLeft(std::int32_t V) { SetValue(FBackGroundPictureLeft, V); }
  std::int32_t BackGroundPictureTop() const { return FBackGroundPictureTop; }
  void SetBackGroundPictureTop(std::int32_t V) { SetValue(FBackGroundPictureTop, V); }
  TFillPictureMode BackGroundPictureMode() const { return FBackGroundPictureMode; }
  void SetBackGroundPictureMode(TFillPictureMode V) { SetValue(FBackGroundPictureMode, V); }
  bool BackGroundPictureAspectRatio() const { return FBackGroundPictureAspectRatio; }
  void SetBackGroundPictureAspectRatio(bool V) { SetValue(FBackGroundPictureAspectRatio, V); }
  TPictureMode BackGroundPictureAspectMode() const { return FBackGroundPictureAspectMode; }
  void SetBackGroundPictureAspectMode(TPictureMode V) { SetValue(FBackGroundPictureAspectMode, V); }

  bool Focus() const { return FFocus; }
  void SetFocus(bool V) { SetValue(FFocus, V); }
  TColor FocusColor() const { return FFocusColor; }
  void SetFocusColor(TColor V) { SetValue(FFocusColor, V); }
  const TGPRectF& FocusRect() const { return FFocusRect; }

  // Reports a change unless updates are suspended: to the owner (TPersistent's OnChange), then OnChangeEvent.
  void Changed();
  // Published as OnChange. The owner's own hook is TPersistent's OnChange, kept apart so that loading a fill
  // (which may replace or clear its published event) never cuts it off from its owner.
  TNotifyEvent OnChangeEvent;

 private:
  template <class T>
  void SetValue(T& AField, T AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Changed();
  }

  TColor FColor = 0xC0C0C0;
  TColor FColorTo = 0x808080;
  TColor FColorMirror = clNone;
  TColor FColorMirrorTo = clNone;
  TVgGradientType FGradientType = gtVertical;
  TVgGradientType FGradientMirrorType = gtSolid;
  HatchStyle FHatchStyle = gdiplus::HatchStyleHorizontal;
  HatchStyle FHatchStyleMirror = gdiplus::HatchStyleHorizontal;
  std::uint8_t FOpacity = 255;
  std::uint8_t FOpacityTo = 255;
  std::uint8_t FOpacityMirror = 255;
  std::uint8_t FOpacityMirrorTo = 255;
  TColor FBorderColor = clNone;
  std::uint8_t FBorderOpacity = 255;
  std::int32_t FBorderWidth = 1;
  std::int32_t FRounding = 0;
  TFillRoundingType FRoundingType = rtBoth;
  TColor FShadowColor = 0x808080;
  std::int32_t FShadowOffset = 0;
  TShadowType FShadowType = stRightBottom;
  std::int32_t FAngle = 0;
  TGlowMode FGlow = gmNone;
  TColor FGlowGradientColor = 0xFFFFFF;
  TColor FGlowRadialColor = 0xFFFFFF;
  std::unique_ptr<IGDIPFillPicture> FPicture;
  TFillPicturePosition FPicturePosition = ppTopLeft;
  std::int32_t FPictureLeft = 0;
  std::int32_t FPictureTop = 0;
  TFillPictureSize FPictureSize = psOriginal;
  std::int32_t FPictureWidth = 50;
  std::int32_t FPictureHeight = 50;
  bool FPictureAspectRatio = false;
  TPictureMode FPictureAspectMode = pmStretch;
  std::unique_ptr<IGDIPFillPicture> FBackGroundPicture;
  TFillPicturePosition FBackGroundPicturePosition = ppTopLeft;
  std::int32_t FBackGroundPictureLeft = 0;
  std::int32_t FBackGroundPictureTop = 0;
  TFillPictureMode FBackGroundPictureMode = pmOutsideFill;
  bool FBackGroundPictureAspectRatio = false;
  TPictureMode FBackGroundPictureAspectMode = pmStretch;
  bool FFocus = false;
  TColor FFocusColor = 0;
  TGPRectF FFocusRect;
  int FUpdateCount = 0;
};

// The holder that carries a fill through component streaming: its one published property SaveObject.
class TSaver : public TComponent {
  TW_VG_CLASS()
 public:
  TSaver() = default;
  TPersistent* SaveObject() const { return FSaveObject; }
  void SetSaveObject(TPersistent* AValue) { FSaveObject = AValue; }

 private:
  TPersistent* FSaveObject = nullptr;
};

// A picture's size fitted into a target: (0, 0) when any size is not above 0; a smaller picture keeps its
// size with pmNormal; else the largest size of the picture's shape inside the target.
struct TFitSize {
  double Width = 0, Height = 0;
};
TFitSize FitPictureSize(double tw, double th, double pw, double ph, TPictureMode Mode);

// --- persistence helpers ---
// Every byte as two upper-case hexadecimal digits.
std::string StreamToHexText(const std::string& Bytes);
// Pairs of hexadecimal digits (either case) to bytes; an odd last digit is ignored. Raises
// EGDIPFillConvertError "No Hex-Number" on any other character.
std::string HexTextToStream(const std::string& Text);
std::uint8_t HexPairToByte(char High, char Low);

class EGDIPFillConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A self-describing stream of a TSaver whose SaveObject is the given object (JSON through the persistence).
void SaveFillToStream(std::ostream& AStream, TPersistent* AObject);
// Reads such a stream back into the given object (which must not be nil).
void LoadPersistentFromStream(std::istream& AStream, TPersistent* AObject);

// The clipboard format of a fill: registered by name "GDI+ Fill" at start-up. The empty text before that.
void RegisterGDIPFillClipboardFormat();
void UnregisterGDIPFillClipboardFormat();
const std::string& GDIPFillClipboardFormat();
// The MIME type the format travels under on this platform.
std::string GDIPFillClipboardMimeType();

// An integer value of an INI section as the Windows profile functions read and write it: the stored decimal
// number taken as 32 bits, or ADefault when the key is missing or holds no number. Writing raises EVgFileError
// when the file cannot be written.
std::int64_t ReadProfileInteger(const std::filesystem::path& File, const std::string& Section, const char* Key,
                                std::int64_t ADefault);
void WriteProfileInteger(const std::filesystem::path& File, const std::string& Section, const char* Key,
                         std::int64_t AValue);

// The persisted classes of the fill (TGDIPFill, TSaver); called by the graphics library's init function.
void RegisterFillClasses();

// --- registering the properties of the fill and of the controls painted with it ---
// A colour as the persistence streams it: clNone as no colour (-1), any other value as its 32 bits; and back.
std::int64_t ToVgColor(TColor c);
TColor FromVgColor(std::uint32_t c);
// The getter and setter that register a TColor property of class C (RegisterVgClass's Color).
template <class C>
auto VgColorGetter(TColor (C::*AGet)() const) {
  return [AGet](const C& o) { return ToVgColor((o.*AGet)()); };
}
template <class C>
auto VgColorSetter(void (C::*ASet)(TColor)) {
  return [ASet](C& o, std::uint32_t v) { (o.*ASet)(FromVgColor(v)); };
}
// The members of TVgGradientType, by ordinal.
const std::vector<std::string>& GradientTypeNames();

}  // namespace tidewell
