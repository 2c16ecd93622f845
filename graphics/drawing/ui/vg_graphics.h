#pragma once

// The device-independent drawing API. A caller creates it on a canvas (or on a bitmap of its own), sets a fill,
// a stroke and a font, and draws lines, polygons, paths, arcs, rectangles with chosen sides, rectangles with
// chosen rounded corners, ellipses, text and pictures. Every primitive goes to one drawing context: the native
// one when the object is created native and a native context maker is installed, the canvas context otherwise.
//
// The API keeps its fill, stroke and font in step with the context: a change made through a setter of the API
// or directly on one of its objects (Fill().SetColor(...)) reaches the context once; a guard keeps the
// assignment inside a setter from coming back through the object's change event.
//
// Fills are painted before strokes. A fill paints when its colour is not -1 and its kind is not gfkNone, a
// stroke when its colour is not -1 and its kind is not gskNone. Texture fills are drawn here (not by the
// context) into the shape's bounding rectangle, without clipping to the shape.

#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/drawing/vg_colors.h"
#include "graphics/drawing/vg_context.h"
#include "graphics/drawing/vg_path.h"
#include "graphics/drawing/vg_placement.h"
#include "graphics/drawing/vg_values.h"
#include "graphics/pictures/svg_picture.h"
#include "platform/canvas.h"

namespace tidewell {

class QPainterCanvas;
class TVgImageList;
class TVgScaledBitmaps;
namespace picture_container {
class TPictureContainer;
}

class TVgGraphics;

// Makes the native (anti-aliased) context of an API object: NativeGraphicsContextClass() unless replaced; without one,
// objects created native draw through the canvas context.
using TVgNativeContextFactory = std::function<std::unique_ptr<TVgGraphicsContext>(TVgGraphics& AGraphics)>;
void SetNativeContextFactory(TVgNativeContextFactory AFactory);

// Placement flags of the picture operations.
struct TVgBitmapFlags {
  bool AspectRatio = false;
  bool Stretch = false;
  bool Center = false;
  bool Cropping = false;
};

class TVgGraphics : public TObject, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  // On a canvas the caller keeps (the canvas must outlive the object).
  explicit TVgGraphics(ICanvas& ACanvas, bool ANative = false);
  static std::unique_ptr<TVgGraphics> CreateNative(ICanvas& ACanvas);
  // On a bitmap of its own, AWidth x AHeight, transparent at first. AHighDPI has no effect.
  static std::unique_ptr<TVgGraphics> CreateBitmapCanvas(int AWidth, int AHeight, bool ANative = false,
                                                         bool AHighDPI = false);
  static std::unique_ptr<TVgGraphics> CreateNativeBitmapCanvas(int AWidth, int AHeight);
  ~TVgGraphics() override;
  TVgGraphics(const TVgGraphics&) = delete;
  TVgGraphics& operator=(const TVgGraphics&) = delete;

  ICanvas& Canvas() const { return *FActiveCanvas; }
  bool Native() const { return FNative; }
  TVgGraphicsContext& Context() const { return *(FContextNative ? FContextNative : FContextGeneral); }
  // The own bitmap of a bitmap-backed object; nullptr for one created on a canvas. Its pixels are current
  // between drawing calls.
  const QImage* Bitmap() const;
  // A copy of the own bitmap as a picture (PNG, alpha kept); nullptr for an object created on a canvas.
  std::unique_ptr<TVgBitmap> BitmapPicture() const;

  TVgGraphicsFill& Fill() { return FFill; }
  TVgGraphicsStroke& Stroke() { return FStroke; }
  TVgGraphicsFont& Font() { return FFont; }

  TColor HighlightColor() const { return FHighlightColor; }
  void SetHighlightColor(TColor AValue) { FHighlightColor = AValue; }
  TColor HighlightTextColor() const { return FHighlightTextColor; }
  void SetHighlightTextColor(TColor AValue) { FHighlightTextColor = AValue; }
  TFontStyles HighlightFontStyle() const { return FHighlightFontStyles; }
  void SetHighlightFontStyle(TFontStyles AValue) { FHighlightFontStyles = AValue; }
  bool OptimizedHTMLDrawing() const { return FOptimizedHTMLDrawing; }
  void SetOptimizedHTMLDrawing(bool AValue) { FOptimizedHTMLDrawing = AValue; }
  bool URLUnderline() const { return FURLUnderline; }
  void SetURLUnderline(bool AValue) { FURLUnderline = AValue; }
  TColor URLColor() const { return FURLColor; }
  void SetURLColor(TColor AValue) { FURLColor = AValue; }
  picture_container::TPictureContainer* PictureContainer() const { return FPictureContainer; }
  void SetPictureContainer(picture_container::TPictureContainer* AValue) { FPictureContainer = AValue; }
  const TVgImageList* ImageList() const { return FImageList; }
  void SetImageList(const TVgImageList* AValue) { FImageList = AValue; }

  // ---- state ----------------------------------------------------------------------------------------------------
  // Fill, stroke and font of another object, each inside its own update (one notice each); nil is ignored.
  virtual void Assign(const TVgGraphics* Source);
  virtual void SetFill(const TVgGraphicsFill& AFill);
  virtual void SetFillKind(TVgGraphicsFillKind AKind);
  virtual void SetFillColor(TColor AColor);
  virtual void SetStroke(const TVgGraphicsStroke& AStroke);
  virtual void SetStrokeKind(TVgGraphicsStrokeKind AKind);
  virtual void SetStrokeColor(TColor AColor);
  virtual void SetStrokeWidth(float AWidth);
  virtual void SetFont(const TVgGraphicsFont& AFont);
  virtual void SetFontColor(TColor AColor);
  virtual void SetFontName(const std::string& AName);
  virtual void SetFontSize(int ASize);
  virtual void SetFontStyles(TFontStyles AStyles);

  virtual TVgGraphicsMatrix GetMatrix() { return Context().GetMatrix(); }
  virtual void SetMatrix(const TVgGraphicsMatrix& AMatrix) { Context().SetMatrix(AMatrix); }
  virtual void BeginScene() { Context().BeginScene(); }
  virtual void EndScene() { Context().EndScene(); }
  virtual void BeginPrinting() { Context().BeginPrinting(); }
  virtual void EndPrinting() { Context().EndPrinting(); }
  void StartSpecialPen() { Context().StartSpecialPen(); }
  void StopSpecialPen() { Context().StopSpecialPen(); }
  virtual void ClipRect(const TRectF& ARect) { Context().ClipRect(ARect); }
  void ClipRect(const TRect& ARect) { ClipRect(RectToRectF(ARect)); }

  // A new state holding copies of fill, stroke and font (unless ACanvasOnly) and the context's own state; the
  // caller hands it back to RestoreState, which frees it.
  virtual std::unique_ptr<TVgGraphicsSaveState> SaveState(bool ACanvasOnly = false);
  virtual void RestoreState(std::unique_ptr<TVgGraphicsSaveState> AState, bool ACanvasOnly = false);

  // ---- shapes ---------------------------------------------------------------------------------------------------
  virtual void DrawLine(const TPointF& AFromPoint, const TPointF& AToPoint,
                        TVgGraphicsModifyPointMode AModifyPointModeFrom = gcpmNone,
                        TVgGraphicsModifyPointMode AModifyPointModeTo = gcpmNone);
  void DrawLine(const TPoint& AFromPoint, const TPoint& AToPoint, TVgGraphicsModifyPointMode AFrom = gcpmNone,
                TVgGraphicsModifyPointMode ATo = gcpmNone);
  virtual void DrawPolygon(const TVgGraphicsPathPolygon& APolygon);
  virtual void DrawPolyline(const TVgGraphicsPathPolygon& APolyline);
  virtual void DrawPath(const TVgGraphicsPath& APath, TVgGraphicsPathDrawMode APathMode = pdmPath);
  // Angles in degrees, screen angles (clockwise, y down).
  virtual void DrawArc(const TPointF& ACenter, const TPointF& ARadius, float AStartAngle, float ASweepAngle);
  void DrawArc(const TPoint& ACenter, const TPoint& ARadius, int AStartAngle, int ASweepAngle);
  virtual void DrawRectangle(double ALeft, double ATop, double ARight, double ABottom, TVgGraphicsSides ASides,
                             TVgGraphicsModifyRectMode AModifyRectMode = gcrmNone);
  void DrawRectangle(double ALeft, double ATop, double ARight, double ABottom,
                     TVgGraphicsModifyRectMode AModifyRectMode = gcrmNone);
  void DrawRectangle(const TRectF& ARect, TVgGraphicsModifyRectMode AModifyRectMode = gcrmNone);
  void DrawRectangle(const TRectF& ARect, TVgGraphicsSides ASides, TVgGraphicsModifyRectMode AMode = gcrmNone);
  void DrawRectangle(int ALeft, int ATop, int ARight, int ABottom, TVgGraphicsModifyRectMode AMode = gcrmNone);
  void DrawRectangle(int ALeft, int ATop, int ARight, int ABottom, TVgGraphicsSides ASides,
                     TVgGraphicsModifyRectMode AMode = gcrmNone);
  void DrawRectangle(const TRect& ARect, TVgGraphicsModifyRectMode AMode = gcrmNone);
  void DrawRectangle(const TRect& ARect, TVgGraphicsSides ASides, TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawRoundRectangle(double ALeft, double ATop, double ARight, double ABottom, float ARounding,
                                  TVgGraphicsCorners ACorners, TVgGraphicsModifyRectMode AMode = gcrmNone);
  void DrawRoundRectangle(const TRectF& ARect, float ARounding, TVgGraphicsCorners ACorners,
                          TVgGraphicsModifyRectMode AMode = gcrmNone);
  void DrawRoundRectangle(int ALeft, int ATop, int ARight, int ABottom, int ARounding, TVgGraphicsCorners ACorners,
                          TVgGraphicsModifyRectMode AMode = gcrmNone);
  void DrawRoundRectangle(const TRect& ARect, int ARounding, TVgGraphicsCorners ACorners,
                          TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawEllipse(double ALeft, double ATop, double ARight, double ABottom,
                           TVgGraphicsModifyRectMode AMode = gcrmNone);
  void DrawEllipse(const TRectF& ARect, TVgGraphicsModifyRectMode AMode = gcrmNone);
  void DrawEllipse(int ALeft, int ATop, int ARight, int ABottom, TVgGraphicsModifyRectMode AMode = gcrmNone);
  void DrawEllipse(const TRect& ARect, TVgGraphicsModifyRectMode AMode = gcrmNone);
  // Dotted focus outlines in AColor with the current stroke.
  virtual void DrawFocusRectangle(double ALeft, double ATop, double ARight, double ABottom, TColor AColor,
                                  TVgGraphicsModifyRectMode AMode = gcrmNone);
  void DrawFocusRectangle(const TRectF& ARect, TColor AColor, TVgGraphicsModifyRectMode AMode = gcrmNone);
  void DrawFocusRectangle(const TRect& ARect, TColor AColor, TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawFocusPath(const TVgGraphicsPath& APath, TColor AColor);

  // ---- plain text ---------------------------------------------------------------------------------------------
  // Text in the font's colour (the context's fill colour is set to it for the call and given back), laid out by
  // the context: wrapping, alignments, trimming, rotation by AAngle degrees. Markup text comes with the markup
  // renderer.
  virtual void DrawText(const TRectF& ARect, const std::string& AText, bool AWordWrapping = false,
                        TVgGraphicsTextAlign AHorizontalAlign = gtaLeading,
                        TVgGraphicsTextAlign AVerticalAlign = gtaLeading, TVgGraphicsTextTrimming ATrimming = gttNone,
                        float AAngle = 0);
  // The rectangle the text needs inside ARect, top-left at ARect's (one pixel taller than the context says);
  // an empty text or a rectangle without width gives no height.
  virtual TRectF CalculateText(const std::string& AText, const TRectF& ARect, bool AWordWrapping = false);

  // ---- pictures -------------------------------------------------------------------------------------------------
  // Whether the picture is an SVG document with elements (drawn as vectors, never as a raster image).
  static bool HasSVGElements(const TPicture* APicture);
  // Draws an SVG picture into R through its importer; false (nothing drawn) for any other picture.
  bool DrawSVG(const TPicture* APicture, const TRectF& R);
  virtual void DrawBitmap(const TRectF& ARect, const TPicture* ABitmap, TVgBitmapFlags AFlags = {});
  void DrawBitmap(double ALeft, double ATop, double ARight, double ABottom, const TPicture* ABitmap,
                  TVgBitmapFlags AFlags = {});
  void DrawBitmap(const TRect& ARect, const TPicture* ABitmap, TVgBitmapFlags AFlags = {});
  // At the picture's natural size with its top-left at the point.
  void DrawBitmap(float ALeft, float ATop, const TPicture* ABitmap);
  void DrawBitmap(int ALeft, int ATop, const TPicture* ABitmap);
  // The source part of the picture into the destination (through a bitmap of the source's size); an SVG
  // picture goes whole into the destination.
  virtual void DrawBitmapPart(const TRectF& ASource, const TRectF& ADestination, const TPicture* ABitmap,
                              TVgBitmapFlags AFlags = {});
  void DrawBitmapPart(const TRect& ASource, const TRect& ADestination, const TPicture* ABitmap,
                      TVgBitmapFlags AFlags = {});
  // The source part as a new bitmap owned by the caller; nullptr when either rectangle is empty or the picture
  // is SVG (the destination only takes part in the emptiness test).
  std::unique_ptr<TVgBitmap> DrawBitmapPartSync(const TRectF& ASource, const TRectF& ADestination,
                                                const TPicture* ABitmap, TVgBitmapFlags AFlags = {});
  // The container's picture of that name (with AApplyScale the "name_scale" entry first); nothing when none.
  virtual void DrawBitmapWithName(const TRectF& ARect, const std::string& ABitmapName, bool AApplyScale = false,
                                  float AScale = 0, TVgBitmapFlags AFlags = {});
  void DrawBitmapWithName(const TRect& ARect, const std::string& ABitmapName, bool AApplyScale = false,
                          float AScale = 0, TVgBitmapFlags AFlags = {});
  virtual void DrawScaledBitmap(const TRectF& ARect, const TVgScaledBitmaps* ABitmaps, float AScale = 0,
                                TVgBitmapFlags AFlags = {});
  void DrawScaledBitmap(const TRect& ARect, const TVgScaledBitmaps* ABitmaps, float AScale = 0,
                        TVgBitmapFlags AFlags = {});
  // The texture laid out in R by its mode (original, fit, stretch, centre, tile).
  void DrawTexture(const TRectF& R, const TPicture* ATexture, TVgGraphicsTextureMode AMode);

  // ---- class operations -----------------------------------------------------------------------------------------
  static TRectF GetBitmapDrawRectangle(const TRectF& ARect, const TPicture* ABitmap, TVgBitmapFlags AFlags);
  static TRect GetBitmapDrawRectangle(const TRect& ARect, const TPicture* ABitmap, TVgBitmapFlags AFlags);
  static void GetAspectSize(float& AWidth, float& AHeight, float AOriginalWidth, float AOriginalHeight, float ANewWidth,
                            float ANewHeight, bool AAspectRatio, bool AStretch, bool ACropping) {
    tidewell::GetAspectSize(AWidth, AHeight, AOriginalWidth, AOriginalHeight, ANewWidth, ANewHeight, AAspectRatio,
                            AStretch, ACropping);
  }
  // The container's picture (owned by the container): with AApplyScale first "name_scale" (the scale written
  // with a point whatever the locale; AScale, or the screen scale when not above 0), then the plain name.
  static TPicture* GetBitmapFromPictureContainer(picture_container::TPictureContainer* APictureContainer,
                                                 const std::string& AName, bool AApplyScale = false, float AScale = 0);
  // The picture of the set for the scale: the item's own bitmap, else the container's by the item's name.
  static const TPicture* GetScaledBitmap(const TVgScaledBitmaps* ABitmaps, float AScale,
                                         picture_container::TPictureContainer* APictureContainer);
  static bool PointInCircle(const TPointF& APoint, const TPointF& ACenter, float ARadius) {
    return tidewell::PointInCircle(APoint, ACenter, ARadius);
  }
  static bool PointInPath(const TPointF& APoint, const TVgGraphicsPath& APath) { return APath.IsPointVisible(APoint); }
  static bool PointInPath(const TPoint& APoint, const TVgGraphicsPath& APath);
  static bool PointInPolygon(const TPointF& APoint, const TVgGraphicsPathPolygon& APolygon) {
    return PointInPolygonF(APoint, APolygon);
  }
  static bool PointInPolygon(const TPoint& APoint, const TVgGraphicsPathPolygon& APolygon);
  static bool PointInRect(const TPointF& APoint, const TRectF& ARect) { return tidewell::PointInRect(APoint, ARect); }
  static bool PointInRect(const TPoint& APoint, const TRect& ARect);
  static uint8_t GetColorRed(TColor AColor) { return static_cast<uint8_t>(ColorToRGB(AColor)); }
  static uint8_t GetColorGreen(TColor AColor) { return static_cast<uint8_t>(ColorToRGB(AColor) >> 8); }
  static uint8_t GetColorBlue(TColor AColor) { return static_cast<uint8_t>(ColorToRGB(AColor) >> 16); }
  static std::string ColorToHTML(TColor AColor) { return tidewell::ColorToHTML(AColor); }
  static TColor HTMLToColor(std::string_view AHTML) { return tidewell::HTMLToColor(AHTML); }
  static TColor TextToColor(std::string_view AText) { return tidewell::TextToColor(AText); }

 private:
  struct OwnBitmap;
  struct BitmapTag {};
  TVgGraphics(BitmapTag, int AWidth, int AHeight, bool ANative);
  void CreateContext();
  void ApplyDefaults();
  void FillChanged() { SetFill(FFill); }
  void StrokeChanged() { SetStroke(FStroke); }
  void FontChanged() { SetFont(FFont); }
  bool FillPaints() const { return FFill.Color() != clNullColor && FFill.Kind() != gfkNone; }
  bool StrokePaints() const { return FStroke.Color() != clNullColor && FStroke.Kind() != gskNone; }
  void DrawFillTexture(const TRectF& R) { DrawTexture(R, &FFill.Texture(), FFill.TextureMode()); }
  // The picture drawn at its natural size at (-S.Left, -S.Top) on a bitmap of S's size.
  std::unique_ptr<TVgBitmap> CreateBitmapPart(const TRectF& S, const TPicture& ABitmap);
  // Runs AChange on the context and the API's own object unless a setter is already at work.
  template <class F>
  void Guarded(F&& AChange);

  ICanvas* FActiveCanvas = nullptr;
  int FBlockUpdate = 0;
  bool FNative = false;
  std::unique_ptr<OwnBitmap> FBitmap;
  std::unique_ptr<TVgGraphicsContext> FContextNative;
  std::unique_ptr<TVgGraphicsContext> FContextGeneral;
  TVgGraphicsFill FFill{gfkSolid, 0xFFFFFF, 0x808080, clNullColor, clNullColor};
  TVgGraphicsStroke FStroke{gskSolid, 0xC0C0C0};
  TVgGraphicsFont FFont;
  TColor FHighlightColor = 0xFF0000;
  bool FOptimizedHTMLDrawing = false;
  TColor FHighlightTextColor = 0xFFFFFF;
  TFontStyles FHighlightFontStyles = 0;
  bool FURLUnderline = true;
  TColor FURLColor = 0xFF0000;
  picture_container::TPictureContainer* FPictureContainer = nullptr;
  const TVgImageList* FImageList = nullptr;
};

// Registers the drawing API and the canvas context with the persistence (the drawing layer's init).
void RegisterDrawingApiClasses();

}  // namespace tidewell
