#pragma once

// The native drawing context: anti-aliased, alpha-blended drawing with gradient brushes, real transforms and
// clip paths through the context wrapper set (graphics/gdiplus/dynamic_gdiplus.h). The drawing API creates it
// for objects made native (NativeGraphicsContextClass, installed as the API's native context maker).
//
// It draws with its own pen (rebuilt when the stroke changes) and a brush rebuilt for every gradient fill from
// the filled shape's bounds (a solid brush only when its colour changes), never with the stroke and fill
// arguments of the drawing calls: the API pushes its state in with SetStroke, SetFill and SetFont first.
// Curves reach the drawing layer as curves rather than as the quarter-pixel polylines ConvertToPath gives. Without a surface (before SetSize, after the first
// Render or EndScene) every drawing and state call does nothing.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/drawing/ui/vg_graphics.h"
#include "graphics/drawing/vg_context.h"
#include "graphics/gdiplus/dynamic_gdiplus.h"

namespace tidewell {

// The ARGB value of a colour at an opacity (alpha = round(opacity x 255)); the null colour is fully transparent.
gdiplus::ARGB ToGPColor(TColor AColor, float AOpacity);

// The colour stops a gradient fill gives its brush, in the fill's order (position, ARGB).
std::vector<std::pair<float, gdiplus::ARGB>> GradientStops(const TVgGraphicsFill& AFill);

class TVgGraphicsContextWin : public TVgGraphicsContext {
  TW_VG_CLASS()
 public:
  explicit TVgGraphicsContextWin(TVgGraphics* AGraphics);
  ~TVgGraphicsContextWin() override;

  void* GetNativeCanvas() override { return FGPGraphics.get(); }
  void* CreatePath() override { return new gdiplus::TGPGraphicsPath(gdiplus::FillModeAlternate); }
  TColor GetFillColor() override;
  TRectF CalculateText(const std::string& AText, const TRectF& ARect, bool AWordWrapping) override;
  TRectF SetTextAngle(const TRectF& ARect, float AAngle) override;
  TVgGraphicsMatrix GetMatrix() override;
  void Render() override;
  void PathOpen(void* APath) override;
  void PathMoveTo(void*, const TPointF& APoint) override { FMovePoint = APoint; }
  void PathLineTo(void* APath, const TPointF& APoint) override;
  void SetScale(float AScale) override { FScale = AScale; }
  void PathClose(void* APath) override;
  void ResetClip() override;
  void ResetTransform() override;
  void ScaleTransform(float AX, float AY) override;
  void RotateTransform(float AAngle) override;
  void TranslateTransform(float AX, float AY) override;
  void SetTextQuality(TVgGraphicsTextQuality ATextQuality) override;
  void SetAntiAliasing(bool AAntiAliasing) override;
  void SetShowAcceleratorChar(bool AValue) override { FShowAcceleratorChar = AValue; }
  void SetSize(float AWidth, float AHeight) override;
  void ResetTextAngle(float AAngle) override;
  void BeginScene() override {}
  void EndScene() override;
  void BeginPrinting() override {}
  void EndPrinting() override {}
  void StartSpecialPen() override {}
  void StopSpecialPen() override {}
  void RestoreState(TVgGraphicsSaveState& AState) override;
  void SaveState(TVgGraphicsSaveState& AState) override;
  void SetFontSize(int AValue) override { FFont.SetSize(AValue); }
  void SetFontColor(TColor AValue) override { FFont.SetColor(AValue); }
  void SetFontName(const std::string& AValue) override { FFont.SetName(AValue); }
  void SetFont(const TVgGraphicsFont& AFont) override { FFont.Assign(AFont); }
  void SetFontStyles(TFontStyles AValue) override { FFont.SetStyle(AValue); }
  void SetMatrix(const TVgGraphicsMatrix& AMatrix) override;
  void SetFill(const TVgGraphicsFill& AFill) override { FFill.Assign(AFill); }
  void SetFillKind(TVgGraphicsFillKind AValue) override { FFill.SetKind(AValue); }
  void SetFillColor(TColor AValue) override { FFill.SetColor(AValue); }
  void SetStroke(const TVgGraphicsStroke& AStroke) override { FStroke.Assign(AStroke); }
  void SetStrokeKind(TVgGraphicsStrokeKind AValue) override { FStroke.SetKind(AValue); }
  void SetStrokeColor(TColor AValue) override { FStroke.SetColor(AValue); }
  void SetStrokeWidth(float AValue) override { FStroke.SetWidth(AValue); }
  void DrawLine(const TVgGraphicsStroke&, const TPointF& AFrom, const TPointF& ATo, TVgGraphicsModifyPointMode,
                TVgGraphicsModifyPointMode) override;
  void DrawPolygon(const TVgGraphicsStroke&, const TVgGraphicsPathPolygon& APolygon) override;
  void FillPolygon(const TVgGraphicsFill&, const TVgGraphicsPathPolygon& APolygon) override;
  void DrawPolyline(const TVgGraphicsStroke&, const TVgGraphicsPathPolygon& APolygon) override;
  void FillPolyline(const TVgGraphicsFill& AFill, const TVgGraphicsPathPolygon& APolygon) override {
    FillPolygon(AFill, APolygon);
  }
  void FillArc(const TVgGraphicsFill&, const TPointF& ACenter, const TPointF& ARadius, float AStartAngle,
               float ASweepAngle) override;
  void DrawArc(const TVgGraphicsStroke&, const TPointF& ACenter, const TPointF& ARadius, float AStartAngle,
               float ASweepAngle) override;
  void FillRect(const TVgGraphicsFill&, const TRectF& ARect, TVgGraphicsModifyRectMode) override;
  void DrawRect(const TVgGraphicsStroke&, const TRectF& ARect, TVgGraphicsSides ASides,
                TVgGraphicsModifyRectMode) override;
  void FillRoundRect(const TVgGraphicsFill&, const TRectF& ARect, float ARounding, TVgGraphicsCorners ACorners,
                     TVgGraphicsModifyRectMode) override;
  void DrawRoundRect(const TVgGraphicsStroke&, const TRectF& ARect, float ARounding, TVgGraphicsCorners ACorners,
                     TVgGraphicsModifyRectMode) override;
  void FillEllipse(const TVgGraphicsFill&, const TRectF& ARect, TVgGraphicsModifyRectMode) override;
  void DrawEllipse(const TVgGraphicsStroke&, const TRectF& ARect, TVgGraphicsModifyRectMode) override;
  void DrawBitmap(const TGraphic& ABitmap, const TRectF&, const TRectF& ADstRect, float) override;
  void ClipRect(const TRectF& ARect) override;
  void ClipPath(void* APath) override;
  void DrawFocusPath(const TVgGraphicsStroke&, void* APath, TColor AColor) override;
  void DrawFocusRectangle(const TVgGraphicsStroke&, const TRectF& ARect, TColor AColor,
                          TVgGraphicsModifyRectMode) override;
  void DrawText(const std::string& AText, const TRectF& ARect, bool AWordWrapping,
                TVgGraphicsTextAlign AHorizontalAlign, TVgGraphicsTextAlign AVerticalAlign,
                TVgGraphicsTextTrimming ATrimming, float) override;
  void DrawPath(const TVgGraphicsStroke&, void* APath, TVgGraphicsPathDrawMode AMode) override;
  void FillPath(const TVgGraphicsFill&, void* APath, TVgGraphicsPathDrawMode AMode) override;

  // What the context draws with (for inspection).
  gdiplus::TGPGraphics* GPGraphics() const { return FGPGraphics.get(); }
  gdiplus::TGPPen* GPPen() const { return FGPPen.get(); }
  gdiplus::TGPBrush* GPBrush() const { return FGPBrush.get(); }
  gdiplus::TGPFont* GPFont() const { return FGPFont.get(); }
  // The context's own fill (SetFill copies every value but the gradient matrix into it).
  TVgGraphicsFill& OwnFill() { return FFill; }
  // The string format a text call builds (the caller's).
  std::unique_ptr<gdiplus::TGPStringFormat> CreateGPStringFormat(bool AWordWrapping,
                                                                 TVgGraphicsTextAlign AHorizontalAlign,
                                                                 TVgGraphicsTextAlign AVerticalAlign,
                                                                 TVgGraphicsTextTrimming ATrimming) const;
  // Rebuilds the brush from the fill for the path's bounds, inflated by one pixel.
  void CreateGPBrushFromFill(gdiplus::TGPGraphicsPath& APath);
  float Scale() const { return FScale; }

 private:
  void CreateGPPenFromStroke();
  void CreateGPFontFromFont();
  void FillChanged();
  void ReleaseSurface();
  // Runs AChange on the base state: back to it, change, record the new base.
  template <class F>
  void OnBaseState(F&& AChange);
  // A stroke call without anti-aliasing when the pen is dashed.
  template <class F>
  void Stroke(F&& ADraw);
  void FillGPPath(gdiplus::TGPGraphicsPath& APath);
  // The native path of a vector path with its curves kept as curves (the flat layer's rasteriser subdivides
  // them finer than a pixel can show), each figure closed when AClose. The last one made is kept and handed
  // out again while the vector path has the same entries: a shape's fill and outline convert it once.
  gdiplus::TGPGraphicsPath& CurvedGPPath(const TVgGraphicsPath& APath, bool AClose);
  // True when the path is one figure, closed at most at its end: its polygon (all figures joined, a close
  // adding the figure's start) is then that figure closed.
  static bool IsOneFigure(const TVgGraphicsPath& APath);
  // Runs ADraw with the dotted one-pixel focus pen in AColor, without anti-aliasing; then puts all back.
  template <class F>
  void WithFocusPen(TColor AColor, F&& ADraw);
  void RoundRectPath(TVgGraphicsPath& APath, const TRectF& R, float ARounding, TVgGraphicsCorners ACorners) const;

  bool FShowAcceleratorChar = false;
  std::unique_ptr<gdiplus::TGPMatrix> FTextMatrix;
  std::int32_t FSmoothingMode = 0;
  gdiplus::GraphicsState FSaveGP = 0;
  float FScale = 1;
  TPointF FMovePoint{0, 0};
  bool FNeedsRendering = true;
  TVgGraphicsFont FFont;
  TVgGraphicsFill FFill{gfkSolid, 0xFFFFFF, 0x808080, clNullColor, clNullColor};
  TVgGraphicsStroke FStroke{gskSolid, 0xC0C0C0};
  std::unique_ptr<gdiplus::TGPFont> FGPFont;
  float FContextWidth = 0, FContextHeight = 0;
  std::unique_ptr<gdiplus::TGPStringFormat> FGPStringFormat;
  std::unique_ptr<gdiplus::TGPBrush> FGPBrush;
  std::unique_ptr<gdiplus::TGPPen> FGPPen;
  std::unique_ptr<gdiplus::TGPGraphics> FGPGraphics;
  std::unique_ptr<gdiplus::TGPBitmap> FGPBitmap;
  // The colour of FGPBrush while it is a solid brush built from a solid (or unpainted) fill: a fill of that
  // colour needs no new brush.
  std::optional<gdiplus::ARGB> FSolidBrushColor;
  // The last vector path converted by CurvedGPPath, its closing flag and its native path.
  TVgGraphicsPathPoints FCachedPoints;
  bool FCachedClosed = false;
  std::unique_ptr<gdiplus::TGPGraphicsPath> FCachedGPPath;
  // Scratch path of the rounded rectangles (its entries' room kept between calls).
  TVgGraphicsPath FRoundRect;
};

// The maker of the native context the drawing API installs: nothing (the API then uses its canvas context)
// while the drawing layer is not bound or the canvas has no painter to draw on.
TVgNativeContextFactory NativeGraphicsContextClass();

}  // namespace tidewell
