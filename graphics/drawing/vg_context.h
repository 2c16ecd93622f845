#pragma once

// The back end of the drawing API: one drawing context per API object turns its calls into pixels on one kind of
// surface (the canvas context over the platform canvas, the GDI+ context over the wrapper set). This is the
// interface, in the order the API relies on, and the one algorithm every context shares: turning a vector path
// into the context's own path.
//
// The API keeps the calling contract: fill operations only for a fill whose colour is not -1 and whose kind is
// not gfkNone (textures of closed shapes it draws itself through DrawBitmap), stroke operations only for a
// visible stroke, SaveState/RestoreState with a state object it creates and frees.

#include <string>

#include "graphics/drawing/vg_path.h"
#include "graphics/drawing/vg_values.h"
#include "graphics/pictures/platform_helpers.h"
#include "graphics/pictures/vg_picture.h"
#include "graphics/pictures/vg_rect.h"

namespace tidewell {

class TVgGraphics;

enum TVgGraphicsTextAlign : uint8_t { gtaCenter, gtaLeading, gtaTrailing };
enum TVgGraphicsTextTrimming : uint8_t { gttNone, gttCharacter, gttWord };
enum TVgGraphicsTextQuality : uint8_t { gtqDefault, gtqAntiAliasing, gtqClearType };
enum TVgGraphicsPathDrawMode : uint8_t { pdmPolygon, pdmPolyline, pdmPath };

// An operation the base leaves to its implementations was called on the base.
class EVgAbstractError : public EVgException {
 public:
  EVgAbstractError() : EVgException("Abstract Error") {}
};

class TVgGraphicsContext : public TObject, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  explicit TVgGraphicsContext(TVgGraphics* AGraphics) : FGraphics(AGraphics) {}
  ~TVgGraphicsContext() override = default;
  TVgGraphicsContext(const TVgGraphicsContext&) = delete;
  TVgGraphicsContext& operator=(const TVgGraphicsContext&) = delete;

  TVgGraphics* Graphics() const { return FGraphics; }
  // The graphics object's canvas; nullptr without a graphics object.
  ICanvas* Canvas() const;
  void* NativeCanvas() { return GetNativeCanvas(); }

  // The implementation's surface.
  virtual void* GetNativeCanvas() { Abstract(); }
  // A new, empty native path (owned by the caller), or nullptr for a context without native paths.
  virtual void* CreatePath() { Abstract(); }
  virtual TColor GetFillColor() { Abstract(); }
  // The rectangle the plain text needs inside ARect with the current font, top-left at ARect's.
  virtual TRectF CalculateText(const std::string&, const TRectF&, bool) { Abstract(); }
  // Prepares rotated text and gives the rectangle to lay the text out in.
  virtual TRectF SetTextAngle(const TRectF&, float) { Abstract(); }
  virtual TVgGraphicsMatrix GetMatrix() { Abstract(); }
  virtual void Render() { Abstract(); }
  virtual void PathOpen(void*) { Abstract(); }
  virtual void PathMoveTo(void*, const TPointF&) { Abstract(); }
  virtual void PathLineTo(void*, const TPointF&) { Abstract(); }
  virtual void SetScale(float) { Abstract(); }
  virtual void PathClose(void*) { Abstract(); }
  virtual void ResetClip() { Abstract(); }
  virtual void ResetTransform() { Abstract(); }
  virtual void ScaleTransform(float, float) { Abstract(); }
  virtual void RotateTransform(float) { Abstract(); }
  virtual void TranslateTransform(float, float) { Abstract(); }
  virtual void SetTextQuality(TVgGraphicsTextQuality) { Abstract(); }
  virtual void SetAntiAliasing(bool) { Abstract(); }
  virtual void SetShowAcceleratorChar(bool) { Abstract(); }
  // Called once after creation: 1 x 1 for a canvas-bound API object, the bitmap's size for a bitmap-backed one.
  virtual void SetSize(float, float) { Abstract(); }
  virtual void ResetTextAngle(float) { Abstract(); }
  virtual void BeginScene() { Abstract(); }
  virtual void EndScene() { Abstract(); }
  virtual void BeginPrinting() { Abstract(); }
  virtual void EndPrinting() { Abstract(); }
  virtual void StartSpecialPen() { Abstract(); }
  virtual void StopSpecialPen() { Abstract(); }
  virtual void RestoreState(TVgGraphicsSaveState&) { Abstract(); }
  virtual void SaveState(TVgGraphicsSaveState&) { Abstract(); }
  virtual void SetFontSize(int) { Abstract(); }
  virtual void SetFontColor(TColor) { Abstract(); }
  virtual void SetFontName(const std::string&) { Abstract(); }
  virtual void SetFont(const TVgGraphicsFont&) { Abstract(); }
  virtual void SetFontStyles(TFontStyles) { Abstract(); }
  virtual void SetMatrix(const TVgGraphicsMatrix&) { Abstract(); }
  virtual void SetFill(const TVgGraphicsFill&) { Abstract(); }
  virtual void SetFillKind(TVgGraphicsFillKind) { Abstract(); }
  virtual void SetFillColor(TColor) { Abstract(); }
  virtual void SetStroke(const TVgGraphicsStroke&) { Abstract(); }
  virtual void SetStrokeKind(TVgGraphicsStrokeKind) { Abstract(); }
  virtual void SetStrokeColor(TColor) { Abstract(); }
  virtual void SetStrokeWidth(float) { Abstract(); }
  virtual void DrawLine(const TVgGraphicsStroke&, const TPointF&, const TPointF&, TVgGraphicsModifyPointMode,
                        TVgGraphicsModifyPointMode) {
    Abstract();
  }
  virtual void DrawPolygon(const TVgGraphicsStroke&, const TVgGraphicsPathPolygon&) { Abstract(); }
  virtual void FillPolygon(const TVgGraphicsFill&, const TVgGraphicsPathPolygon&) { Abstract(); }
  virtual void DrawPolyline(const TVgGraphicsStroke&, const TVgGraphicsPathPolygon&) { Abstract(); }
  virtual void FillPolyline(const TVgGraphicsFill&, const TVgGraphicsPathPolygon&) { Abstract(); }
  virtual void FillArc(const TVgGraphicsFill&, const TPointF&, const TPointF&, float, float) { Abstract(); }
  virtual void DrawArc(const TVgGraphicsStroke&, const TPointF&, const TPointF&, float, float) { Abstract(); }
  virtual void FillRect(const TVgGraphicsFill&, const TRectF&, TVgGraphicsModifyRectMode) { Abstract(); }
  virtual void DrawRect(const TVgGraphicsStroke&, const TRectF&, TVgGraphicsSides, TVgGraphicsModifyRectMode) {
    Abstract();
  }
  virtual void FillRoundRect(const TVgGraphicsFill&, const TRectF&, float, TVgGraphicsCorners,
                             TVgGraphicsModifyRectMode) {
    Abstract();
  }
  virtual void DrawRoundRect(const TVgGraphicsStroke&, const TRectF&, float, TVgGraphicsCorners,
                             TVgGraphicsModifyRectMode) {
    Abstract();
  }
  virtual void FillEllipse(const TVgGraphicsFill&, const TRectF&, TVgGraphicsModifyRectMode) { Abstract(); }
  virtual void DrawEllipse(const TVgGraphicsStroke&, const TRectF&, TVgGraphicsModifyRectMode) { Abstract(); }
  virtual void DrawBitmap(const TGraphic&, const TRectF&, const TRectF&, float) { Abstract(); }
  virtual void ClipRect(const TRectF&) { Abstract(); }
  virtual void ClipPath(void*) { Abstract(); }
  virtual void DrawFocusPath(const TVgGraphicsStroke&, void*, TColor) { Abstract(); }
  virtual void DrawFocusRectangle(const TVgGraphicsStroke&, const TRectF&, TColor, TVgGraphicsModifyRectMode) {
    Abstract();
  }
  virtual void DrawText(const std::string&, const TRectF&, bool, TVgGraphicsTextAlign, TVgGraphicsTextAlign,
                        TVgGraphicsTextTrimming, float) {
    Abstract();
  }
  virtual void DrawPath(const TVgGraphicsStroke&, void*, TVgGraphicsPathDrawMode) { Abstract(); }
  virtual void FillPath(const TVgGraphicsFill&, void*, TVgGraphicsPathDrawMode) { Abstract(); }

  // The native path of a vector path (owned by the caller; nothing added for an empty path): a figure opens at
  // each move, curves become their flattened points (their end point alone when they need at most one).
  // A curve entry not followed by two more raises std::out_of_range.
  void* ConvertToPath(const TVgGraphicsPath& APath, float Flatness);

 private:
  [[noreturn]] static void Abstract() { throw EVgAbstractError(); }

  TVgGraphics* FGraphics;
};

}  // namespace tidewell
