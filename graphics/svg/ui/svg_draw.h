#pragma once

// Imported SVG pictures drawn through the drawing API: the canvas form and the drawing-API form of Draw, and
// GenerateBitmap. Installed as the importer's drawing by the graphics UI library's init, so every SVG picture
// (TVgBitmap, the picture classes, the drawing API's picture operations) draws its vectors.

#include <memory>

#include "graphics/drawing/ui/vg_graphics.h"
#include "graphics/svg/svg_import.h"

namespace tidewell {

// Into AGraphics, or with ARecreateGraphics into a new API object on its canvas (native as ANative) that keeps
// AGraphics' clip. With both flags the caller's transform applies on top of the picture's.
void SvgDraw(TVgGraphicsSVGImport& AImport, TVgGraphics& AGraphics, const TRectF& ARect, bool ANative,
             bool ARecreateGraphics);
// Into the canvas through a new API object (native as ANative); the target's origin is taken in whole picture
// units, rounded down.
void SvgDraw(TVgGraphicsSVGImport& AImport, ICanvas& ACanvas, const TRectF& ARect, bool ANative);
// The picture drawn on a bitmap through the canvas context: into (0, 0, AWidth, AHeight) when both are above
// -1, else into the view rectangle, on a bitmap as wide and high as the target's right and bottom. nullptr for
// an importer without elements; an empty picture for a view without area or a bitmap beyond 2^26 pixels.
std::unique_ptr<TVgBitmap> SvgGenerateBitmap(TVgGraphicsSVGImport& AImport, float AWidth, float AHeight);

void InstallSVGRenderer();
void RemoveSVGRenderer();

}  // namespace tidewell
