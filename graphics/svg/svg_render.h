#pragma once

// Drawing an imported SVG picture: the transform from the picture's view rectangle to a target rectangle, the
// walk over the element tree, and each element's paint (fill, stroke, width, opacity, gradients) resolved
// with inheritance and the importer's colour overrides. Plain C++: the walk draws on IVgSVGCanvas, which the
// drawing API implements in the program and a recorder implements in tests.

#include <string>

#include "graphics/drawing/vg_path.h"
#include "graphics/drawing/vg_values.h"
#include "graphics/svg/svg_import.h"

namespace tidewell {

// What the walk draws on. Fill and stroke are set before each shape; SaveState/RestoreState bracket every
// element (they nest).
class IVgSVGCanvas {
 public:
  virtual ~IVgSVGCanvas() = default;
  virtual void SaveState() = 0;
  virtual void RestoreState() = 0;
  virtual void SetFill(const TVgGraphicsFill& AFill) = 0;
  virtual void SetStroke(const TVgGraphicsStroke& AStroke) = 0;
  // Clips what follows to the path (in device units).
  virtual void ClipPath(const TVgGraphicsPath& APath) = 0;
  // Fills the path (in device units) with the current fill, then strokes it with the current stroke.
  virtual void DrawPath(const TVgGraphicsPath& APath) = 0;
  // The picture into ARect (picture units) under AMatrix: stretched, or with its aspect ratio kept and centred.
  virtual void DrawBitmap(const TRectF& ARect, const TVgBitmap& ABitmap, bool AStretch,
                          const TVgGraphicsMatrix& AMatrix) = 0;
  // Text in the font, the bottom left of its line at APoint (picture units) under AMatrix, AOpacity (0 to 1) of
  // its colour showing. Returns its advance in picture units: how far along the line the text that follows it
  // starts (also for text that does not show).
  virtual float DrawText(const TPointF& APoint, const std::string& AText, const std::string& AFontName, float AFontSize,
                         TFontStyles AStyles, TColor AColor, float AOpacity, const TVgGraphicsMatrix& AMatrix) = 0;
};

// The transform from picture to device units for drawing the view rectangle into ARect: the picture turned by
// ARotation degrees (clockwise on the screen) about the view's centre, moved to the origin and stretched onto
// ARect. ARoundOrigin rounds ARect's origin in picture units down to whole numbers. False (nothing to draw)
// for a view or target without area. ASx, ASy: the two scales.
bool SvgViewMatrix(const TRectF& AView, float ARotation, const TRectF& ARect, bool ARoundOrigin,
                   TVgGraphicsMatrix& AMatrix, float& ASx, float& ASy);

// Grey of a colour, round(0.3 red + 0.6 green + 0.1 blue) half to even in all three channels; the tint product,
// each channel c1 x c2 div 255.
TColor SvgGrayColor(TColor AColor);
TColor SvgTintColor(TColor AColor, TColor ATint);

// The path of a basic shape (rect, line, circle, ellipse) or of a path element (its paths joined), in picture
// units before any transform; empty for other elements.
TVgGraphicsPath SvgShapePath(TVgGraphicsSVGElement& AElement);

// Resolves the paint of element E (style source S, element-to-device transform M) into the fill and the stroke:
// gradients, inheritance up the parents, "none", the defaults (black fill, no stroke) and the importer's
// overrides; stroke width scaled by ASx. A class rule S decides each property it gives; the others come from E
// itself or its parents, each parent's class rule before its own attributes.
void SvgResolvePaint(const TVgGraphicsSVGImport& AImport, TVgGraphicsSVGElement& E, const TVgGraphicsSVGElement& S,
                     const TVgGraphicsMatrix& M, float ASx, TVgGraphicsFill& AFill, TVgGraphicsStroke& AStroke);

// Draws the importer's elements with the picture-to-device transform AMatrix (the importer keeps it) and the
// scales of SvgViewMatrix.
void SvgRenderElements(TVgGraphicsSVGImport& AImport, IVgSVGCanvas& ACanvas, const TVgGraphicsMatrix& AMatrix,
                       float ASx);

}  // namespace tidewell
