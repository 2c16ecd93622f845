#pragma once

// The drawing API's value objects: how a shape is filled (TVgGraphicsFill, with its gradient stops and texture),
// how its outline is drawn (TVgGraphicsStroke) and which font its text uses (TVgGraphicsFont), a saved drawing
// state holding one of each, and the banded two-colour gradient the canvas context paints on a raster canvas.
//
// Every setter that changes a value fires OnChanged, unless the object is inside BeginUpdate/EndUpdate (EndUpdate
// fires once). The colour setters of fill and stroke never store the framework's none and default colours: none
// becomes the null colour -1 (nothing painted), default the system button-face colour.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/drawing/vg_path.h"
#include "graphics/json/vg_classes.h"
#include "graphics/pictures/svg_picture.h"
#include "graphics/pictures/vg_rect.h"
#include "platform/canvas.h"
#include "platform/color.h"

namespace tidewell {

enum TVgGraphicsFillKind : uint8_t { gfkNone, gfkSolid, gfkGradient, gfkTexture };
enum TVgGraphicsFillOrientation : uint8_t { gfoHorizontal, gfoVertical, gfoCustom };
enum TVgGraphicsTextureMode : uint8_t { gtmOriginal, gtmFit, gtmStretch, gtmCenter, gtmTile };
enum TVgGraphicsFillGradientMode : uint8_t { gfgmDefault, gfgmCollection };
enum TVgGraphicsFillGradientType : uint8_t { gfgtLinear, gfgtRadial };
enum TVgGraphicsStrokeKind : uint8_t { gskNone, gskSolid, gskDash, gskDot, gskDashDot, gskDashDotDot };
enum TVgGraphicsCorner : uint8_t { gcTopLeft, gcTopRight, gcBottomLeft, gcBottomRight };
using TVgGraphicsCorners = uint8_t;  // bit n: corner of ordinal n
enum TVgGraphicsSide : uint8_t { gsLeft, gsTop, gsRight, gsBottom };
using TVgGraphicsSides = uint8_t;  // bit n: side of ordinal n
enum TVgGraphicsModifyRectMode : uint8_t {
  gcrmNone,
  gcrmExpandAll,
  gcrmShrinkAll,
  gcrmShiftRightAndExpandHeight,
  gcrmShiftDownAndExpandWidth,
  gcrmShiftRightAndShrinkHeight,
  gcrmShiftRightDown,
  gcrmShiftRightUp,
  gcrmShiftLeftUp,
  gcrmShiftLeftDown,
  gcrmShiftUpAndExpandWidth,
  gcrmShiftLeftAndExpandHeight
};
enum TVgGraphicsModifyPointMode : uint8_t { gcpmNone, gcpmLeftUp, gcpmRightDown, gcpmLeftDown, gcpmRightUp };

constexpr TVgGraphicsCorners CornerBit(TVgGraphicsCorner c) { return static_cast<TVgGraphicsCorners>(1u << c); }
constexpr TVgGraphicsSides SideBit(TVgGraphicsSide s) { return static_cast<TVgGraphicsSides>(1u << s); }

using TVgNotifyEvent = std::function<void(TObject* Sender)>;

class TVgGraphicsFill;
class TVgGraphicsFillGradientItems;

// One stop of a gradient: colour, position 0..1 along it, opacity.
class TVgGraphicsFillGradientItem : public TCollectionItem {
  TW_VG_CLASS()
 public:
  TVgGraphicsFillGradientItem() = default;
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue);
  float Position() const { return FPosition; }
  void SetPosition(float AValue);
  float Opacity() const { return FOpacity; }
  void SetOpacity(float AValue);
  // From another stop: its colour, opacity and position; anything else raises the assignment error.
  void Assign(const TPersistent& Source) override;

 private:
  friend class TVgGraphicsFillGradientItems;
  void ItemChanged();

  TColor FColor = 0xFFFFFF;
  float FPosition = 0;
  float FOpacity = 1.0f;
};

// The stops of a fill, a collection (saved as an array of stops); a stop's change reaches the owning fill.
// Adding, removing and assigning do not.
class TVgGraphicsFillGradientItems : public TCollection {
  TW_VG_CLASS()
 public:
  explicit TVgGraphicsFillGradientItems(TVgGraphicsFill* AOwner = nullptr) : FOwner(AOwner) {}
  const TVgClassInfo* ItemClass() const override { return TVgGraphicsFillGradientItem::StaticClassInfo; }
  TVgGraphicsFillGradientItem* Add() { return Insert(Count()); }
  // Index is clamped to 0 ... Count.
  TVgGraphicsFillGradientItem* Insert(int Index);
  // An index outside the stops does nothing.
  void Delete(int Index);
  TVgGraphicsFillGradientItem* Items(int Index) const {
    return static_cast<TVgGraphicsFillGradientItem*>(TCollection::Items(Index));
  }
  void Assign(const TPersistent& Source) override;

 protected:
  std::unique_ptr<TCollectionItem> NewItem() const override;

 private:
  friend class TVgGraphicsFillGradientItem;
  void ItemChanged();

  TVgGraphicsFill* FOwner;
};

class TVgGraphicsStroke;

class TVgGraphicsFill : public TPersistent {
  TW_VG_CLASS()
 public:
  TVgGraphicsFill(TVgGraphicsFillKind AKind = gfkSolid, TColor AColor = 0xFFFFFF, TColor AColorTo = 0xC0C0C0,
                  TColor AColorMirror = clNullColor, TColor AColorMirrorTo = clNullColor);
  ~TVgGraphicsFill() override;
  TVgGraphicsFill(const TVgGraphicsFill&) = delete;
  TVgGraphicsFill& operator=(const TVgGraphicsFill&) = delete;

  // From a fill: every value but the defaults, the gradient matrix and the event; from a stroke: its colour as
  // a solid fill. Always one change at the end.
  void Assign(const TPersistent& Source) override;
  virtual void BeginUpdate() { ++FUpdateCount; }
  virtual void EndUpdate();
  virtual void ClearGradientItems() { FGradientItems.Clear(); }
  virtual TVgGraphicsFillGradientItem* AddGradientItem(TColor AColor, float APosition, float AOpacity);

  // Published: the persistence writes it (null when no published method is bound).
  TNotifyEvent OnChanged;

  TVgGraphicsFillKind Kind() const { return FKind; }
  void SetKind(TVgGraphicsFillKind AValue);
  TVgGraphicsFillKind DefaultKind() const { return FDefaultKind; }
  TVgGraphicsFillOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TVgGraphicsFillOrientation AValue);
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue);
  TColor ColorTo() const { return FColorTo; }
  void SetColorTo(TColor AValue);
  TColor ColorMirror() const { return FColorMirror; }
  void SetColorMirror(TColor AValue);
  TColor ColorMirrorTo() const { return FColorMirrorTo; }
  void SetColorMirrorTo(TColor AValue);
  TColor DefaultColor() const { return FDefaultColor; }
  TColor DefaultColorTo() const { return FDefaultColorTo; }
  TColor DefaultColorMirror() const { return FDefaultColorMirror; }
  TColor DefaultColorMirrorTo() const { return FDefaultColorMirrorTo; }
  float Opacity() const { return FOpacity; }
  void SetOpacity(float AValue);
  TVgBitmap& Texture() const { return *FTexture; }
  void SetTexture(const TVgBitmap& AValue);
  TVgGraphicsTextureMode TextureMode() const { return FTextureMode; }
  void SetTextureMode(TVgGraphicsTextureMode AValue);
  TVgGraphicsFillGradientMode GradientMode() const { return FGradientMode; }
  void SetGradientMode(TVgGraphicsFillGradientMode AValue);
  TVgGraphicsFillGradientItems& GradientItems() { return FGradientItems; }
  const TVgGraphicsFillGradientItems& GradientItems() const { return FGradientItems; }
  void SetGradientItems(const TVgGraphicsFillGradientItems& AValue) { FGradientItems.Assign(AValue); }
  TVgGraphicsFillGradientType GradientType() const { return FGradientType; }
  void SetGradientType(TVgGraphicsFillGradientType AValue);
  float GradientAngle() const { return FGradientAngle; }
  void SetGradientAngle(float AValue);
  TPointF GradientCenterPoint() const { return FGradientCenterPoint; }
  void SetGradientCenterPoint(TPointF AValue);
  TColor GradientCenterColor() const { return FGradientCenterColor; }
  void SetGradientCenterColor(TColor AValue);
  const TVgGraphicsMatrix& GradientMatrix() const { return FGradientMatrix; }
  void SetGradientMatrix(const TVgGraphicsMatrix& AValue);
  TVgGraphicsFillOrientation GradientOrientation() const { return FOrientation; }
  void SetGradientOrientation(TVgGraphicsFillOrientation AValue) { SetOrientation(AValue); }

  // Fires OnChanged unless inside an update.
  void Changed();

 private:
  void SetColorField(TColor& AField, TColor AValue);

  int FUpdateCount = 0;
  TVgGraphicsFillOrientation FOrientation = gfoVertical;
  TVgGraphicsFillKind FKind;
  TVgGraphicsFillKind FDefaultKind;
  TColor FColor, FDefaultColor;
  TColor FColorTo, FColorMirror, FColorMirrorTo;
  TColor FDefaultColorTo, FDefaultColorMirror, FDefaultColorMirrorTo;
  float FOpacity = 1.0f;
  std::unique_ptr<TVgBitmap> FTexture;
  TVgGraphicsTextureMode FTextureMode = gtmStretch;
  TVgGraphicsFillGradientMode FGradientMode = gfgmDefault;
  TVgGraphicsFillGradientItems FGradientItems{this};
  TVgGraphicsFillGradientType FGradientType = gfgtLinear;
  float FGradientAngle = 0;
  TPointF FGradientCenterPoint{0, 0};
  TColor FGradientCenterColor = clNullColor;
  TVgGraphicsMatrix FGradientMatrix = TVgGraphicsMatrix::Identity();
};

class TVgGraphicsStroke : public TPersistent {
  TW_VG_CLASS()
 public:
  TVgGraphicsStroke(TVgGraphicsStrokeKind AKind = gskSolid, TColor AColor = 0xC0C0C0);
  // From a stroke: colour, kind, opacity and width; from a fill: its colour, solid, opacity 1, width 1.
  void Assign(const TPersistent& Source) override;
  virtual void BeginUpdate() { ++FUpdateCount; }
  virtual void EndUpdate();
  void Changed();

  // Published, as the fill's.
  TNotifyEvent OnChanged;

  TVgGraphicsStrokeKind Kind() const { return FKind; }
  void SetKind(TVgGraphicsStrokeKind AValue);
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue);
  float Width() const { return FWidth; }
  void SetWidth(float AValue);
  float Opacity() const { return FOpacity; }
  void SetOpacity(float AValue);
  TVgGraphicsStrokeKind DefaultKind() const { return FDefaultKind; }
  TColor DefaultColor() const { return FDefaultColor; }

 private:
  int FUpdateCount = 0;
  TVgGraphicsStrokeKind FKind;
  TColor FColor;
  float FWidth = 1.0f;
  float FOpacity = 1.0f;
  TVgGraphicsStrokeKind FDefaultKind;
  TColor FDefaultColor;
};

// The framework font with an update count and its own change event; height -11 (8 points at 96 dpi).
class TVgGraphicsFont : public TFont {
  TW_VG_CLASS()
 public:
  TVgGraphicsFont();
  void Assign(const TPersistent& Source) override;
  virtual void AssignSource(const TPersistent& Source) { Assign(Source); }
  virtual void BeginUpdate() { ++FUpdateCount; }
  virtual void EndUpdate();
  void Changed();

  TVgNotifyEvent OnChanged;

 private:
  int FUpdateCount = 0;
};

// One saved drawing state: a context's save index and token, and copies of fill, stroke and font.
class TVgGraphicsSaveState : public TPersistent {
  TW_VG_CLASS()
 public:
  TVgGraphicsSaveState();
  int SaveDC() const { return FSaveDC; }
  void SetSaveDC(int AValue) { FSaveDC = AValue; }
  uintptr_t CustomSaveDC() const { return FCustomSaveDC; }
  void SetCustomSaveDC(uintptr_t AValue) { FCustomSaveDC = AValue; }
  TVgGraphicsFill& Fill() { return FFill; }
  void SetFill(const TVgGraphicsFill& AValue) { FFill.Assign(AValue); }
  TVgGraphicsStroke& Stroke() { return FStroke; }
  void SetStroke(const TVgGraphicsStroke& AValue) { FStroke.Assign(AValue); }
  TVgGraphicsFont& Font() { return FFont; }
  void SetFont(const TVgGraphicsFont& AValue) { FFont.Assign(AValue); }

 private:
  int FSaveDC = 0;
  TVgGraphicsFont FFont;
  TVgGraphicsStroke FStroke{gskSolid, 0xC0C0C0};
  TVgGraphicsFill FFill{gfkSolid, 0xFFFFFF, 0x808080, clNullColor, clNullColor};
  uintptr_t FCustomSaveDC = 0;
};

// The canvas context's rectangle-modify step: the rectangle as it is, for every mode.
inline TRectF ModifyRect(const TRectF& ARect, TVgGraphicsModifyRectMode) { return ARect; }

// The banded two-colour gradient on a raster canvas: N bands (N the width when horizontal, else the height; at
// least 1) from AColor towards AColorTo (the end colour itself is never painted), corners rounded by ARounding.
// A reversed rectangle paints nothing. More than 65,536 bands, or a band offset beyond 16 bits, raises
// ERangeError. Pen and brush are restored.
void DrawGradient(ICanvas& ACanvas, TColor AColor, TColor AColorTo, const CanvasRect& ARect, float ARounding,
                  TVgGraphicsCorners ACorners, bool AHorizontal);

// The classes above with the persistence (the graphics library's init).
void RegisterGraphicsValueClasses();

}  // namespace tidewell
