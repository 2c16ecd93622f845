#pragma once

// Drawing of encoded picture bytes on the canvas and through the static wrapper set, for the picture classes.
// The canvas header and the persistence classes name font-style constants alike, so the picture classes
// (persistent objects) reach the canvas and the wrappers only through the routines here, which name neither.

#include <QImage>
#include <cstdint>
#include <functional>
#include <string_view>

#include "graphics/gdiplus/gdiplus_types.h"

class QPainter;

namespace tidewell {

class ICanvas;
namespace static_gdiplus {
class TGPGraphics;
class TGPGraphicsPath;
}  // namespace static_gdiplus

// What decoding the bytes through the drawing layer told.
struct TDecodedImageInfo {
  bool Ok = false;
  bool IsBMP = false;
  int Width = 0, Height = 0;
  uint32_t PixelDepth = 0;
  int32_t PixelFormat = 0;
  bool HasAlpha = false, HasPalette = false;
};

// Decodes the bytes afresh through the drawing layer (a stream over them, then an image).
TDecodedImageInfo DecodeImageInfo(std::string_view ABytes);
// The bytes decoded into a QImage (null when they are no picture Qt reads).
QImage DecodeQImage(std::string_view ABytes);
// The image with every pixel of AKey's colour made transparent (the framework bitmap's transparency).
QImage KeyOutColor(const QImage& AImage, QRgb AKey);

// The painter behind a canvas (nil for a canvas that is not painted by one).
QPainter* CanvasPainter(ICanvas& ACanvas);
// Runs APaint on a canvas over the image (ARGB32 premultiplied).
void PaintOnImage(QImage& AImage, const std::function<void(ICanvas&)>& APaint);

enum class TBmpDrawMode {
  Stretched,                    // every format stretched into the rectangle
  BmpUnscaledAutoTransparent,   // a BMP at the rectangle's top-left, its bottom-left colour transparent
  BmpStretchedAutoTransparent,  // a BMP stretched, its bottom-left colour transparent
};
// Draws the bytes on the canvas through a drawing-layer surface over it; AAngle rotates a stretched image by
// degrees about the centre of its own size placed at the rectangle's corner. Returns what decoding told.
TDecodedImageInfo CanvasDrawBytes(ICanvas& ACanvas, std::string_view ABytes, int ALeft, int ATop, int ARight,
                                  int ABottom, TBmpDrawMode AMode, float AAngle = 0);

// Through a wrapper surface: a BMP with ATransparent keyed from AKeyColor (AAutoKey: its bottom-left pixel)
// into the rectangle; every other image stretched.
TDecodedImageInfo GdipDrawBytes(static_gdiplus::TGPGraphics* AGraphics, std::string_view ABytes,
                                const gdiplus::TGPRectF& ARect, bool ATransparent, bool AAutoKey, uint32_t AKeyColor);
// At its natural size.
TDecodedImageInfo GdipDrawBytesAt(static_gdiplus::TGPGraphics* AGraphics, std::string_view ABytes, int AX, int AY);
// Fills with a texture brush of the image, tiled from the surface's origin.
bool GdipFillPathWithBytes(static_gdiplus::TGPGraphics* AGraphics, std::string_view ABytes,
                           static_gdiplus::TGPGraphicsPath* APath);
bool GdipFillRectWithBytes(static_gdiplus::TGPGraphics* AGraphics, std::string_view ABytes,
                           const gdiplus::TGPRectF& ARect);
// Takes the surface's device context as a canvas for APaint, then releases it.
void WithGraphicsCanvas(static_gdiplus::TGPGraphics* AGraphics, const std::function<void(ICanvas&)>& APaint);
// A wrapper surface over the image, for APaint.
void PaintWithGraphics(QImage& AImage, const std::function<void(static_gdiplus::TGPGraphics&)>& APaint);

}  // namespace tidewell
