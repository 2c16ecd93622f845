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
#include <utility>
#include <vector>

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

enum TVgGraphicsExpanderState { gesCollapsed, gesExpanded };
enum TVgGraphicsCompactState { gcsCollapsed, gcsExpanded };

// The colours of the adapt-to-style glyphs, shared by every API object; all 0 until SetDefaultGraphicColors.
struct TVgGraphicColorDefaults {
  TColor GlyphColor = 0;
  TColor FocusedStroke = 0, FocusedFill = 0;
  TColor DisabledStroke = 0, DisabledFill = 0;
  TColor NormalStroke = 0, NormalFill = 0;
};
TVgGraphicColorDefaults& GraphicColorDefaults();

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
  virtual void ClipRect(const TRect& ARect) { ClipRect(RectToRectF(ARect)); }

  // A new state holding copies of fill, stroke and font (unless ACanvasOnly) and the context's own state; the
  // caller hands it back to RestoreState, which frees it.
  virtual std::unique_ptr<TVgGraphicsSaveState> SaveState(bool ACanvasOnly = false);
  virtual void RestoreState(std::unique_ptr<TVgGraphicsSaveState> AState, bool ACanvasOnly = false);

  // ---- shapes ---------------------------------------------------------------------------------------------------
  virtual void DrawLine(const TPointF& AFromPoint, const TPointF& AToPoint,
                        TVgGraphicsModifyPointMode AModifyPointModeFrom = gcpmNone,
                        TVgGraphicsModifyPointMode AModifyPointModeTo = gcpmNone);
  virtual void DrawLine(const TPoint& AFromPoint, const TPoint& AToPoint, TVgGraphicsModifyPointMode AFrom = gcpmNone,
                        TVgGraphicsModifyPointMode ATo = gcpmNone);
  virtual void DrawPolygon(const TVgGraphicsPathPolygon& APolygon);
  virtual void DrawPolyline(const TVgGraphicsPathPolygon& APolyline);
  virtual void DrawPath(const TVgGraphicsPath& APath, TVgGraphicsPathDrawMode APathMode = pdmPath);
  // Angles in degrees, screen angles (clockwise, y down).
  virtual void DrawArc(const TPointF& ACenter, const TPointF& ARadius, float AStartAngle, float ASweepAngle);
  virtual void DrawArc(const TPoint& ACenter, const TPoint& ARadius, int AStartAngle, int ASweepAngle);
  virtual void DrawRectangle(double ALeft, double ATop, double ARight, double ABottom, TVgGraphicsSides ASides,
                             TVgGraphicsModifyRectMode AModifyRectMode = gcrmNone);
  virtual void DrawRectangle(double ALeft, double ATop, double ARight, double ABottom,
                             TVgGraphicsModifyRectMode AModifyRectMode = gcrmNone);
  virtual void DrawRectangle(const TRectF& ARect, TVgGraphicsModifyRectMode AModifyRectMode = gcrmNone);
  virtual void DrawRectangle(const TRectF& ARect, TVgGraphicsSides ASides, TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawRectangle(int ALeft, int ATop, int ARight, int ABottom, TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawRectangle(int ALeft, int ATop, int ARight, int ABottom, TVgGraphicsSides ASides,
                             TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawRectangle(const TRect& ARect, TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawRectangle(const TRect& ARect, TVgGraphicsSides ASides, TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawRoundRectangle(double ALeft, double ATop, double ARight, double ABottom, float ARounding,
                                  TVgGraphicsCorners ACorners, TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawRoundRectangle(const TRectF& ARect, float ARounding, TVgGraphicsCorners ACorners,
                                  TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawRoundRectangle(int ALeft, int ATop, int ARight, int ABottom, int ARounding,
                                  TVgGraphicsCorners ACorners, TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawRoundRectangle(const TRect& ARect, int ARounding, TVgGraphicsCorners ACorners,
                                  TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawEllipse(double ALeft, double ATop, double ARight, double ABottom,
                           TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawEllipse(const TRectF& ARect, TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawEllipse(int ALeft, int ATop, int ARight, int ABottom, TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawEllipse(const TRect& ARect, TVgGraphicsModifyRectMode AMode = gcrmNone);
  // Dotted focus outlines in AColor with the current stroke.
  virtual void DrawFocusRectangle(double ALeft, double ATop, double ARight, double ABottom, TColor AColor,
                                  TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawFocusRectangle(const TRectF& ARect, TColor AColor, TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawFocusRectangle(const TRect& ARect, TColor AColor, TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawFocusRectangle(int ALeft, int ATop, int ARight, int ABottom, TColor AColor,
                                  TVgGraphicsModifyRectMode AMode = gcrmNone);
  virtual void DrawFocusPath(const TVgGraphicsPath& APath, TColor AColor);

  // ---- text ---------------------------------------------------------------------------------------------------
  // Text in the font's colour (the context's fill colour is set to it for the call and given back). A text
  // holding "</", "/>" or "<BR>" (any case) is markup when ASupportHTML is set: the markup renderer lays it
  // out (a one-line block is placed by the alignments at its measured size + 1) and reports the anchor under
  // (AX, AY) and the form control there. Other text is laid out by the context: wrapping, alignments,
  // trimming, rotation by AAngle degrees. With ATestAnchor nothing plain is drawn and the result is the anchor
  // target under the point (else ""). AMinWidth/AMinHeight above -1 grow the rectangle right and down.
  // With OptimizedHTMLDrawing a markup text holding "<BR/>" is measured and drawn one line at a time.
  virtual std::string DrawText(const TRectF& ARect, const std::string& AText, std::string& AControlID,
                               std::string& AControlValue, std::string& AControlType, bool AWordWrapping = false,
                               TVgGraphicsTextAlign AHorizontalAlign = gtaLeading,
                               TVgGraphicsTextAlign AVerticalAlign = gtaLeading,
                               TVgGraphicsTextTrimming ATrimming = gttNone, float AAngle = 0, float AMinWidth = -1,
                               float AMinHeight = -1, bool ASupportHTML = true, bool ATestAnchor = false,
                               float AX = -1, float AY = -1);
  virtual std::string DrawText(const TRectF& ARect, const std::string& AText, bool AWordWrapping = false,
                               TVgGraphicsTextAlign AHorizontalAlign = gtaLeading,
                               TVgGraphicsTextAlign AVerticalAlign = gtaLeading,
                               TVgGraphicsTextTrimming ATrimming = gttNone, float AAngle = 0, float AMinWidth = -1,
                               float AMinHeight = -1, bool ASupportHTML = true, bool ATestAnchor = false, float AX = -1,
                               float AY = -1);
  virtual std::string DrawText(const TRect& ARect, const std::string& AText, bool AWordWrapping = false,
                               TVgGraphicsTextAlign AHorizontalAlign = gtaLeading,
                               TVgGraphicsTextAlign AVerticalAlign = gtaLeading,
                               TVgGraphicsTextTrimming ATrimming = gttNone, float AAngle = 0, float AMinWidth = -1,
                               float AMinHeight = -1, bool ASupportHTML = true, bool ATestAnchor = false, float AX = -1,
                               float AY = -1);
  virtual std::string DrawText(double ALeft, double ATop, double ARight, double ABottom, const std::string& AText,
                               bool AWordWrapping = false, TVgGraphicsTextAlign AHorizontalAlign = gtaLeading,
                               TVgGraphicsTextAlign AVerticalAlign = gtaLeading,
                               TVgGraphicsTextTrimming ATrimming = gttNone, float AAngle = 0, float AMinWidth = -1,
                               float AMinHeight = -1, bool ASupportHTML = true, bool ATestAnchor = false, float AX = -1,
                               float AY = -1);
  virtual std::string DrawText(int ALeft, int ATop, int ARight, int ABottom, const std::string& AText,
                               bool AWordWrapping = false, TVgGraphicsTextAlign AHorizontalAlign = gtaLeading,
                               TVgGraphicsTextAlign AVerticalAlign = gtaLeading,
                               TVgGraphicsTextTrimming ATrimming = gttNone, float AAngle = 0, float AMinWidth = -1,
                               float AMinHeight = -1, bool ASupportHTML = true, bool ATestAnchor = false, float AX = -1,
                               float AY = -1);
  // The control outputs of the other rectangle forms.
  virtual std::string DrawText(const TRect& ARect, const std::string& AText, std::string& AControlID,
                               std::string& AControlValue, std::string& AControlType, bool AWordWrapping = false,
                               TVgGraphicsTextAlign AHorizontalAlign = gtaLeading,
                               TVgGraphicsTextAlign AVerticalAlign = gtaLeading,
                               TVgGraphicsTextTrimming ATrimming = gttNone, float AAngle = 0, float AMinWidth = -1,
                               float AMinHeight = -1, bool ASupportHTML = true, bool ATestAnchor = false, float AX = -1,
                               float AY = -1);
  virtual std::string DrawText(double ALeft, double ATop, double ARight, double ABottom, const std::string& AText,
                               std::string& AControlID, std::string& AControlValue, std::string& AControlType,
                               bool AWordWrapping = false, TVgGraphicsTextAlign AHorizontalAlign = gtaLeading,
                               TVgGraphicsTextAlign AVerticalAlign = gtaLeading,
                               TVgGraphicsTextTrimming ATrimming = gttNone, float AAngle = 0, float AMinWidth = -1,
                               float AMinHeight = -1, bool ASupportHTML = true, bool ATestAnchor = false, float AX = -1,
                               float AY = -1);
  virtual std::string DrawText(int ALeft, int ATop, int ARight, int ABottom, const std::string& AText,
                               std::string& AControlID, std::string& AControlValue, std::string& AControlType,
                               bool AWordWrapping = false, TVgGraphicsTextAlign AHorizontalAlign = gtaLeading,
                               TVgGraphicsTextAlign AVerticalAlign = gtaLeading,
                               TVgGraphicsTextTrimming ATrimming = gttNone, float AAngle = 0, float AMinWidth = -1,
                               float AMinHeight = -1, bool ASupportHTML = true, bool ATestAnchor = false, float AX = -1,
                               float AY = -1);
  // At a point: the rectangle (X, Y, X + 10000, Y + 10000), no wrapping, leading alignments.
  virtual std::string DrawText(const TPointF& APoint, const std::string& AText, float AAngle = 0,
                               bool ASupportHTML = true, bool ATestAnchor = false, float AX = -1, float AY = -1);
  // The rectangle the text needs inside ARect, top-left at ARect's (plain text one pixel taller than the
  // context says, markup one pixel taller than the renderer's height); an empty text or a rectangle without
  // width gives no height. Without a rectangle: (0, 0, 10000, 10000), no wrapping, markup allowed.
  virtual TRectF CalculateText(const std::string& AText, const TRectF& ARect, bool AWordWrapping = false,
                               bool ASupportHTML = true);
  virtual TRectF CalculateText(const std::string& AText);
  virtual TRect CalculateText(const std::string& AText, const TRect& ARect, bool AWordWrapping = false,
                              bool ASupportHTML = true);
  virtual TSizeF CalculateTextSize(const std::string& AText, const TRectF& ARect, bool AWordWrapping = false,
                                   bool ASupportHTML = true);
  virtual TSizeF CalculateTextSize(const std::string& AText);
  virtual float CalculateTextWidth(const std::string& AText, const TRectF& ARect, bool AWordWrapping = false,
                                   bool ASupportHTML = true);
  virtual float CalculateTextWidth(const std::string& AText);
  virtual float CalculateTextHeight(const std::string& AText, const TRectF& ARect, bool AWordWrapping = false,
                                    bool ASupportHTML = true);
  virtual float CalculateTextHeight(const std::string& AText);
  // In a TRect: the results rounded to whole pixels.
  virtual TSize CalculateTextSize(const std::string& AText, const TRect& ARect, bool AWordWrapping = false,
                                  bool ASupportHTML = true);
  virtual int CalculateTextWidth(const std::string& AText, const TRect& ARect, bool AWordWrapping = false,
                                 bool ASupportHTML = true);
  virtual int CalculateTextHeight(const std::string& AText, const TRect& ARect, bool AWordWrapping = false,
                                  bool ASupportHTML = true);
  virtual TRect CalculateTextInt(const std::string& AText);
  virtual TSize CalculateTextSizeInt(const std::string& AText);
  virtual int CalculateTextWidthInt(const std::string& AText);
  virtual int CalculateTextHeightInt(const std::string& AText);
  // AText with the occurrences of AHilight marked by ATag (case-sensitive when ADoCase).
  static std::string ApplyHilight(const std::string& AText, const std::string& AHilight, const std::string& ATag,
                                  bool ADoCase);

  // ---- control glyphs -------------------------------------------------------------------------------------------
  // Standard control faces drawn with the API's own primitives; they leave fill and stroke changed (the
  // progress bar gives the fill colour back). With AAdaptToStyle the colours come from the default palette
  // (all black until SetDefaultGraphicColors) and glyphs are drawn as vectors; otherwise fixed colours and the
  // SVG glyph resources.
  virtual void DrawButton(const TRectF& ARect, bool ADown = false, bool AFocused = false, bool AEnabled = true,
                          bool AAdaptToStyle = true, float AScaleFactor = 1);
  virtual void DrawButton(const TRect& ARect, bool ADown = false, bool AFocused = false, bool AEnabled = true,
                          bool AAdaptToStyle = true, float AScaleFactor = 1);
  virtual void DrawCheckBox(const TRectF& ARect, bool AChecked, bool AFocused = false, bool AEnabled = true,
                            float AScaleFactor = 1);
  virtual void DrawCheckBox(const TRect& ARect, bool AChecked, bool AFocused = false, bool AEnabled = true,
                            float AScaleFactor = 1);
  virtual void DrawRadioButton(const TRectF& ARect, bool AChecked, bool AFocused = false, bool AEnabled = true,
                               float AScaleFactor = 1);
  virtual void DrawRadioButton(const TRect& ARect, bool AChecked, bool AFocused = false, bool AEnabled = true,
                               float AScaleFactor = 1);
  // AFormat takes one floating-point argument, the percentage (printf style, such as "%.0f%%").
  virtual void DrawProgressBar(const TRectF& ARect, float AValue, const std::string& AFormat = "%.0f%%",
                               float AMax = 100, TColor AColor = 0x00D000, TColor ATextColor = 0,
                               bool AShowText = true, bool AEnabled = true, float AScaleFactor = 1);
  virtual void DrawProgressBar(const TRect& ARect, float AValue, const std::string& AFormat = "%.0f%%",
                               float AMax = 100, TColor AColor = 0x00D000, TColor ATextColor = 0, bool AShowText = true,
                               bool AEnabled = true, float AScaleFactor = 1);
  virtual void DrawCloseButton(const TRectF& ARect, bool ADown = false, bool AFocused = false, bool AEnabled = true,
                               bool AAdaptToStyle = true, float AScaleFactor = 1);
  virtual void DrawCloseButton(const TRect& ARect, bool ADown = false, bool AFocused = false, bool AEnabled = true,
                               bool AAdaptToStyle = true, float AScaleFactor = 1);
  virtual void DrawExpanderButton(const TRectF& ARect, TVgGraphicsExpanderState AState, bool ADown = false,
                                  bool AFocused = false, bool AEnabled = true, bool AAdaptToStyle = true,
                                  float AScaleFactor = 1);
  virtual void DrawExpanderButton(const TRect& ARect, TVgGraphicsExpanderState AState, bool ADown = false,
                                  bool AFocused = false, bool AEnabled = true, bool AAdaptToStyle = true,
                                  float AScaleFactor = 1);
  virtual void DrawCompactButton(const TRectF& ARect, TVgGraphicsCompactState AState, bool ADown = false,
                                 bool AFocused = false, bool AEnabled = true, bool AAdaptToStyle = true,
                                 float AScaleFactor = 1);
  virtual void DrawCompactButton(const TRect& ARect, TVgGraphicsCompactState AState, bool ADown = false,
                                 bool AFocused = false, bool AEnabled = true, bool AAdaptToStyle = true,
                                 float AScaleFactor = 1);
  virtual void DrawDropDownButton(const TRectF& ARect, bool ADown = false, bool AFocused = false,
                                  bool AEnabled = true, bool ACenter = false, bool AAdaptToStyle = true,
                                  float AScaleFactor = 1);
  virtual void DrawDropDownButton(const TRect& ARect, bool ADown = false, bool AFocused = false, bool AEnabled = true,
                                  bool ACenter = false, bool AAdaptToStyle = true, float AScaleFactor = 1);
  // A preview of a gradient fill, a stroke and a white "Sample" on ACanvas.
  static void DrawSample(ICanvas& ACanvas, const TRectF& ARect);
  // Fills the default palette of the adapt-to-style glyphs (black glyphs, grey and blue buttons).
  static void SetDefaultGraphicColors();

  // ---- pictures -------------------------------------------------------------------------------------------------
  // Whether the picture is an SVG document with elements (drawn as vectors, never as a raster image).
  static bool HasSVGElements(const TPicture* APicture);
  // Draws an SVG picture into R through its importer, into this object: under its transform and inside its
  // clip, the origin as given. False (nothing drawn) for any other picture.
  bool DrawSVG(const TPicture* APicture, const TRectF& R);
  virtual void DrawBitmap(const TRectF& ARect, const TPicture* ABitmap, TVgBitmapFlags AFlags = {});
  virtual void DrawBitmap(double ALeft, double ATop, double ARight, double ABottom, const TPicture* ABitmap,
                          TVgBitmapFlags AFlags = {});
  virtual void DrawBitmap(const TRect& ARect, const TPicture* ABitmap, TVgBitmapFlags AFlags = {});
  virtual void DrawBitmap(int ALeft, int ATop, int ARight, int ABottom, const TPicture* ABitmap,
                          TVgBitmapFlags AFlags = {});
  // At the picture's natural size with its top-left at the point.
  virtual void DrawBitmap(float ALeft, float ATop, const TPicture* ABitmap);
  virtual void DrawBitmap(int ALeft, int ATop, const TPicture* ABitmap);
  // The source part of the picture into the destination (through a bitmap of the source's size); an SVG
  // picture goes whole into the destination.
  virtual void DrawBitmapPart(const TRectF& ASource, const TRectF& ADestination, const TPicture* ABitmap,
                              TVgBitmapFlags AFlags = {});
  virtual void DrawBitmapPart(const TRect& ASource, const TRect& ADestination, const TPicture* ABitmap,
                              TVgBitmapFlags AFlags = {});
  // The source (ASourceLeft ... ASourceBottom), then the destination.
  virtual void DrawBitmapPart(double ASourceLeft, double ASourceTop, double ASourceRight, double ASourceBottom,
                              double ALeft, double ATop, double ARight, double ABottom, const TPicture* ABitmap,
                              TVgBitmapFlags AFlags = {});
  virtual void DrawBitmapPart(int ASourceLeft, int ASourceTop, int ASourceRight, int ASourceBottom, int ALeft, int ATop,
                              int ARight, int ABottom, const TPicture* ABitmap, TVgBitmapFlags AFlags = {});
  // The source part as a new bitmap owned by the caller; nullptr when either rectangle is empty or the picture
  // is SVG (the destination only takes part in the emptiness test).
  virtual std::unique_ptr<TVgBitmap> DrawBitmapPartSync(const TRectF& ASource, const TRectF& ADestination,
                                                        const TPicture* ABitmap, TVgBitmapFlags AFlags = {});
  // The container's picture of that name (with AApplyScale the "name_scale" entry first); nothing when none.
  virtual void DrawBitmapWithName(const TRectF& ARect, const std::string& ABitmapName, bool AApplyScale = false,
                                  float AScale = 0, TVgBitmapFlags AFlags = {});
  virtual void DrawBitmapWithName(const TRect& ARect, const std::string& ABitmapName, bool AApplyScale = false,
                                  float AScale = 0, TVgBitmapFlags AFlags = {});
  virtual void DrawBitmapWithName(double ALeft, double ATop, double ARight, double ABottom,
                                  const std::string& ABitmapName, bool AApplyScale = false, float AScale = 0,
                                  TVgBitmapFlags AFlags = {});
  virtual void DrawBitmapWithName(int ALeft, int ATop, int ARight, int ABottom, const std::string& ABitmapName,
                                  bool AApplyScale = false, float AScale = 0, TVgBitmapFlags AFlags = {});
  virtual void DrawScaledBitmap(const TRectF& ARect, const TVgScaledBitmaps* ABitmaps, float AScale = 0,
                                TVgBitmapFlags AFlags = {});
  virtual void DrawScaledBitmap(const TRect& ARect, const TVgScaledBitmaps* ABitmaps, float AScale = 0,
                                TVgBitmapFlags AFlags = {});
  virtual void DrawScaledBitmap(double ALeft, double ATop, double ARight, double ABottom,
                                const TVgScaledBitmaps* ABitmaps, float AScale = 0, TVgBitmapFlags AFlags = {});
  virtual void DrawScaledBitmap(int ALeft, int ATop, int ARight, int ABottom, const TVgScaledBitmaps* ABitmaps,
                                float AScale = 0, TVgBitmapFlags AFlags = {});
  // The texture laid out in R by its mode (original, fit, stretch, centre, tile).
  void DrawTexture(const TRectF& R, const TPicture* ATexture, TVgGraphicsTextureMode AMode);

  // ---- class operations -----------------------------------------------------------------------------------------
  virtual TRectF GetBitmapDrawRectangle(const TRectF& ARect, const TPicture* ABitmap, TVgBitmapFlags AFlags);
  virtual TRect GetBitmapDrawRectangle(const TRect& ARect, const TPicture* ABitmap, TVgBitmapFlags AFlags);
  virtual TRectF GetBitmapDrawRectangle(double ALeft, double ATop, double ARight, double ABottom,
                                        const TPicture* ABitmap, TVgBitmapFlags AFlags);
  // Rounded to whole pixels.
  virtual TRect GetBitmapDrawRectangle(int ALeft, int ATop, int ARight, int ABottom, const TPicture* ABitmap,
                                       TVgBitmapFlags AFlags);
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

 protected:
  // One text (one line of the per-line path) drawn, or measured, in the rectangle as given.
  virtual std::string InternalDrawText(TRectF ARect, const std::string& AText, std::string& AControlID,
                                       std::string& AControlValue, std::string& AControlType, bool AWordWrapping,
                                       TVgGraphicsTextAlign AHorizontalAlign, TVgGraphicsTextAlign AVerticalAlign,
                                       TVgGraphicsTextTrimming ATrimming, float AAngle, float AMinWidth,
                                       float AMinHeight, bool ASupportHTML, bool ATestAnchor, float AX, float AY);
  virtual TRectF InternalCalculateText(const std::string& AText, const TRectF& ARect, bool AWordWrapping,
                                       bool ASupportHTML);

 private:
  struct OwnBitmap;
  struct BitmapTag {};
  TVgGraphics(BitmapTag, int AWidth, int AHeight, bool ANative);
  void CreateContext();
  // A vector glyph: lines in the palette's glyph colour on a white-keyed bitmap, drawn centred in ARect.
  void DrawVectorGlyph(const TRectF& ARect, int ASize, float AWidth,
                       const std::vector<std::pair<TPointF, TPointF>>& ALines);
  // The SVG glyph resource of that name centred in ARect; nothing when it is missing.
  void DrawGlyphResource(const TRectF& ARect, const char* AName);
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
