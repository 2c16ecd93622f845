#pragma once

// The drawing context over the plain canvas: whole pixels, no alpha, no anti-aliasing, no transforms, gradients
// as bands of solid rectangles. Coordinates are rounded to the nearest pixel (halves to even) before they reach
// the canvas; arcs round down. Arcs, rounded corners and the dotted focus pen are walked here as polylines and
// single pixels, so the canvas needs no more than lines, polygons, rectangles and ellipses. Figures of flattened
// paths are thinned to the points a straight segment cannot stand in for (within 0.35 px) before they reach the
// canvas. Turned text goes out through the canvas font's orientation.
//
// The canvas cannot report its pen and brush, so the context keeps the pen and brush it last set; operations
// that change the pen or brush for their own purpose bracket the change with the canvas's Save/Restore.

#include <string>
#include <vector>

#include "graphics/drawing/vg_context.h"
#include "platform/canvas.h"

namespace tidewell {

class TVgGraphicsContextGeneral : public TVgGraphicsContext {
  TW_VG_CLASS()
 public:
  TVgGraphicsContextGeneral(TVgGraphics* AGraphics, ICanvas& ACanvas);

  void* GetNativeCanvas() override { return &FCanvas; }
  void* CreatePath() override { return nullptr; }
  TColor GetFillColor() override { return FBrushColor; }
  TRectF CalculateText(const std::string&, const TRectF& ARect, bool) override;
  TRectF SetTextAngle(const TRectF& ARect, float) override { return ARect; }
  TVgGraphicsMatrix GetMatrix() override { return TVgGraphicsMatrix::Identity(); }
  void Render() override {}
  void PathOpen(void*) override {}
  void PathMoveTo(void*, const TPointF& P) override;
  void PathLineTo(void*, const TPointF& P) override;
  void SetScale(float) override {}
  void PathClose(void*) override;
  void ResetClip() override {}
  void ResetTransform() override {}
  void ScaleTransform(float, float) override {}
  void RotateTransform(float) override {}
  void TranslateTransform(float, float) override {}
  void SetTextQuality(TVgGraphicsTextQuality) override {}
  void SetAntiAliasing(bool) override {}
  void SetShowAcceleratorChar(bool AValue) override { FShowAcceleratorChar = AValue; }
  void SetSize(float, float) override {}
  void ResetTextAngle(float) override {}
  void BeginScene() override {}
  void EndScene() override {}
  void BeginPrinting() override { FPrinting = true; }
  void EndPrinting() override { FPrinting = false; }
  void StartSpecialPen() override;
  void StopSpecialPen() override;
  void RestoreState(TVgGraphicsSaveState& AState) override;
  void SaveState(TVgGraphicsSaveState& AState) override;
  void SetFontSize(int AValue) override;
  void SetFontColor(TColor AValue) override;
  void SetFontName(const std::string& AValue) override;
  void SetFont(const TVgGraphicsFont& AFont) override;
  void SetFontStyles(TFontStyles AValue) override;
  void SetMatrix(const TVgGraphicsMatrix&) override {}
  void SetFill(const TVgGraphicsFill& AFill) override;
  void SetFillKind(TVgGraphicsFillKind AValue) override;
  void SetFillColor(TColor AValue) override;
  void SetStroke(const TVgGraphicsStroke& AStroke) override;
  void SetStrokeKind(TVgGraphicsStrokeKind AValue) override;
  void SetStrokeColor(TColor AValue) override;
  void SetStrokeWidth(float AValue) override;
  void DrawLine(const TVgGraphicsStroke&, const TPointF& AFrom, const TPointF& ATo, TVgGraphicsModifyPointMode,
                TVgGraphicsModifyPointMode) override;
  void DrawPolygon(const TVgGraphicsStroke&, const TVgGraphicsPathPolygon& APolygon) override;
  void FillPolygon(const TVgGraphicsFill&, const TVgGraphicsPathPolygon& APolygon) override;
  void DrawPolyline(const TVgGraphicsStroke&, const TVgGraphicsPathPolygon& APolygon) override;
  void FillPolyline(const TVgGraphicsFill&, const TVgGraphicsPathPolygon& APolygon) override;
  void FillArc(const TVgGraphicsFill&, const TPointF& ACenter, const TPointF& ARadius, float AStartAngle,
               float ASweepAngle) override;
  void DrawArc(const TVgGraphicsStroke&, const TPointF& ACenter, const TPointF& ARadius, float AStartAngle,
               float ASweepAngle) override;
  void FillRect(const TVgGraphicsFill& AFill, const TRectF& ARect, TVgGraphicsModifyRectMode AMode) override;
  void DrawRect(const TVgGraphicsStroke& AStroke, const TRectF& ARect, TVgGraphicsSides ASides,
                TVgGraphicsModifyRectMode AMode) override;
  void FillRoundRect(const TVgGraphicsFill& AFill, const TRectF& ARect, float ARounding, TVgGraphicsCorners ACorners,
                     TVgGraphicsModifyRectMode AMode) override;
  void DrawRoundRect(const TVgGraphicsStroke& AStroke, const TRectF& ARect, float ARounding,
                     TVgGraphicsCorners ACorners, TVgGraphicsModifyRectMode AMode) override;
  void FillEllipse(const TVgGraphicsFill&, const TRectF& ARect, TVgGraphicsModifyRectMode AMode) override;
  void DrawEllipse(const TVgGraphicsStroke&, const TRectF& ARect, TVgGraphicsModifyRectMode AMode) override;
  // The whole graphic stretched into the destination (its rounded corner, rounded size); source rectangle and
  // opacity are not the canvas's to honour.
  void DrawBitmap(const TGraphic& ABitmap, const TRectF&, const TRectF& ADstRect, float) override;
  void ClipRect(const TRectF& ARect) override;
  void ClipPath(void* APath) override;
  void DrawFocusPath(const TVgGraphicsStroke& AStroke, void* APath, TColor AColor) override;
  void DrawFocusRectangle(const TVgGraphicsStroke& AStroke, const TRectF& ARect, TColor AColor,
                          TVgGraphicsModifyRectMode AMode) override;
  void DrawText(const std::string& AText, const TRectF& ARect, bool AWordWrapping,
                TVgGraphicsTextAlign AHorizontalAlign, TVgGraphicsTextAlign AVerticalAlign,
                TVgGraphicsTextTrimming ATrimming, float AAngle) override;
  // APath is a TVgGraphicsPath (this context has no native paths).
  void DrawPath(const TVgGraphicsStroke& AStroke, void* APath, TVgGraphicsPathDrawMode AMode) override;
  void FillPath(const TVgGraphicsFill& AFill, void* APath, TVgGraphicsPathDrawMode AMode) override;

  bool Printing() const { return FPrinting; }
  bool SpecialPen() const { return FSpecialPen; }

 private:
  struct Figure {
    std::vector<CanvasPoint> Points;
    bool Closed = false;
  };

  // The lines of a text in the current font: the whole text, or word-wrapped to AWidth.
  std::vector<std::string> TextLines(const std::string& AText, int AWidth, bool AWordWrapping);
  // A line cut to AWidth with an ellipsis at a character or word boundary (unchanged when it fits).
  std::string Trimmed(const std::string& ALine, int AWidth, TVgGraphicsTextTrimming ATrimming);
  std::string Shown(const std::string& AText, std::vector<size_t>* AMarks = nullptr) const;
  int ShownWidth(const std::string& AText);
  void UnderlineMarks(const std::string& ALine, const std::vector<size_t>& AMarks, int x, int y);
  void DrawRotatedText(const std::string& AText, const CanvasRect& r, TVgGraphicsTextAlign AHorizontalAlign,
                       TVgGraphicsTextAlign AVerticalAlign, float AAngle);
  void ApplyPen();
  void ApplyBrush();
  // A line or polyline with the current pen; with the special pen every other pixel.
  void StrokePoints(const std::vector<CanvasPoint>& APoints, bool AClosed);
  void DottedLine(CanvasPoint A, CanvasPoint B);
  // A filled polygon with the current brush (no outline).
  void FillPoints(std::vector<CanvasPoint> APoints);
  void RecordFigures(const TVgGraphicsPath& APath);
  std::vector<CanvasPoint> Rounded(const TVgGraphicsPathPolygon& APolygon) const;
  // The points of a canvas arc in the box (floored), counter-clockwise from the radial point of AFrom to that of
  // ATo (screen angles in degrees, clockwise, y down).
  void ArcPoints(const TPointF& ACenter, const TPointF& ARadius, float AStartAngle, float ASweepAngle,
                 std::vector<CanvasPoint>& AOut) const;

  ICanvas& FCanvas;
  bool FPrinting = false;
  bool FShowAcceleratorChar = false;
  bool FSpecialPen = false;
  int FSpecialParity = 0;
  CanvasPenStyle FOldPenStyle = CanvasPenStyle::Solid;
  int FOldPenWidth = 1;
  // The pen and brush as this context last set them (the canvas's own defaults at first).
  TColor FPenColor = clWindowText;
  int FPenWidth = 1;
  CanvasPenStyle FPenStyle = CanvasPenStyle::Solid;
  TColor FBrushColor = clWindow;
  CanvasBrushStyle FBrushStyle = CanvasBrushStyle::Solid;
  // The figures of a path emitted through ConvertToPath, while one is being recorded.
  std::vector<Figure>* FRecording = nullptr;
  std::vector<Figure> FFigures;
  // The figures of the last path recorded, and that path's entries.
  TVgGraphicsPathPoints FLastPath;
  std::vector<Figure> FLastFigures;
  bool FHaveLastFigures = false;
  CanvasPoint FPenPos;
};

}  // namespace tidewell
