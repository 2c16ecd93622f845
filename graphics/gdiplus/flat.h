#pragma once

// Our flat drawing layer: one function per entry point of the Windows drawing API that the wrapper sets call,
// with that entry point's name, arguments and Status results, over handle types of our own that Qt fills
// (QPainter, QImage, QPainterPath, QFont). Callers see opaque handles only; this header includes no Qt.
//
// Every function needs the layer started (GdiplusStartup) and answers GdiplusNotInitialized before that.
// Things that have no meaning on this platform (window and printer handles, HRGN, HBITMAP, HICON, colour
// profiles) answer NotImplemented; of the device-independent bitmaps in memory only the uncompressed 24- and
// 32-bit layouts are built, the others answer NotImplemented too.

#include <cstdint>
#include <iosfwd>

#include "graphics/gdiplus/gdiplus_types.h"

namespace tidewell {
class ICanvas;
}

namespace tidewell::gdiplus {

class TPathData;

struct GpGraphics;
struct GpPath;
struct GpMatrix;
struct GpRegion;
struct GpBrush;
using GpSolidFill = GpBrush;
using GpHatch = GpBrush;
using GpTexture = GpBrush;
using GpLineGradient = GpBrush;
using GpPathGradient = GpBrush;
struct GpPen;
struct GpImage;
using GpBitmap = GpImage;
struct GpImageAttributes;
struct GpFontFamily;
struct GpFont;
struct GpFontCollection;
struct GpStringFormat;
struct GpCachedBitmap;
struct GpPathIterator;
struct GpCustomLineCap;

// The device context: the one canvas of the program (platform/canvas.h, QPainterCanvas in platform/ui).
using HDC = ICanvas*;
// Handles of the windowing system that do not exist here; always NotImplemented.
using HWND = void*;
using HRGN = void*;
using HBITMAP = void*;
using HICON = void*;
using HPALETTE = void*;
// A module: passed through and not needed (the program's resources are one registry).
using HINSTANCE = void*;
// Streams are standard streams of bytes.
using IStream = std::iostream;
using WCHAR = char16_t;
// UTF-8 text as the layer's wide text.
std::u16string Utf8ToWide(const std::string& s);
using HFONT = void*;
// The logical-font records of the windowing system (fonts are made from them and give them back).
struct LOGFONTA {
  std::int32_t lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = 0;
  std::uint8_t lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 0, lfOutPrecision = 0,
               lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
};
struct LOGFONTW {
  std::int32_t lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = 0;
  std::uint8_t lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 0, lfOutPrecision = 0,
               lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
  char16_t lfFaceName[32] = {};
};

struct GdiplusStartupInput {
  std::uint32_t GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  bool SuppressBackgroundThread = false;
  bool SuppressExternalCodecs = false;
};
struct GdiplusStartupOutput {
  void* NotificationHook = nullptr;
  void* NotificationUnhook = nullptr;
};
struct ImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  const char* CodecName = "";
  const char* FormatDescription = "";
  const char* FilenameExtension = "";
  const char* MimeType = "";
};

// Start-up and shut-down: counted, so each layer that starts the layer also shuts it down.
Status GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(std::uintptr_t token);
bool GdiplusStarted();

// Graphics
Status GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
Status GdipCreateFromHDC2(HDC hdc, void* hDevice, GpGraphics** graphics);
Status GdipCreateFromHWND(HWND hwnd, GpGraphics** graphics);
Status GdipCreateFromHWNDICM(HWND hwnd, GpGraphics** graphics);
Status GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
Status GdipDeleteGraphics(GpGraphics* graphics);
Status GdipFlush(GpGraphics* graphics, FlushIntention intention);
Status GdipGetDC(GpGraphics* graphics, HDC* hdc);
Status GdipReleaseDC(GpGraphics* graphics, HDC hdc);
Status GdipGraphicsClear(GpGraphics* graphics, ARGB color);
Status GdipSetCompositingMode(GpGraphics* graphics, CompositingMode mode);
Status GdipGetCompositingMode(GpGraphics* graphics, CompositingMode* mode);
Status GdipSetCompositingQuality(GpGraphics* graphics, std::int32_t quality);
Status GdipGetCompositingQuality(GpGraphics* graphics, std::int32_t* quality);
Status GdipSetSmoothingMode(GpGraphics* graphics, std::int32_t mode);
Status GdipGetSmoothingMode(GpGraphics* graphics, std::int32_t* mode);
Status GdipSetPixelOffsetMode(GpGraphics* graphics, std::int32_t mode);
Status GdipGetPixelOffsetMode(GpGraphics* graphics, std::int32_t* mode);
Status GdipSetTextRenderingHint(GpGraphics* graphics, TextRenderingHint hint);
Status GdipGetTextRenderingHint(GpGraphics* graphics, TextRenderingHint* hint);
Status GdipSetInterpolationMode(GpGraphics* graphics, std::int32_t mode);
Status GdipGetInterpolationMode(GpGraphics* graphics, std::int32_t* mode);
Status GdipSetWorldTransform(GpGraphics* graphics, GpMatrix* matrix);
Status GdipResetWorldTransform(GpGraphics* graphics);
Status GdipMultiplyWorldTransform(GpGraphics* graphics, const GpMatrix* matrix, MatrixOrder order);
Status GdipTranslateWorldTransform(GpGraphics* graphics, Single dx, Single dy, MatrixOrder order);
Status GdipScaleWorldTransform(GpGraphics* graphics, Single sx, Single sy, MatrixOrder order);
Status GdipRotateWorldTransform(GpGraphics* graphics, Single angle, MatrixOrder order);
Status GdipGetWorldTransform(GpGraphics* graphics, GpMatrix* matrix);
Status GdipGetDpiX(GpGraphics* graphics, Single* dpi);
Status GdipGetDpiY(GpGraphics* graphics, Single* dpi);
Status GdipDrawLine(GpGraphics* g, GpPen* pen, Single x1, Single y1, Single x2, Single y2);
Status GdipDrawLineI(GpGraphics* g, GpPen* pen, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
Status GdipDrawLines(GpGraphics* g, GpPen* pen, const TGPPointF* points, std::int32_t count);
Status GdipDrawArc(GpGraphics* g, GpPen* pen, Single x, Single y, Single w, Single h, Single start, Single sweep);
Status GdipDrawBezier(GpGraphics* g, GpPen* pen, Single x1, Single y1, Single x2, Single y2, Single x3, Single y3,
                      Single x4, Single y4);
Status GdipDrawBeziers(GpGraphics* g, GpPen* pen, const TGPPointF* points, std::int32_t count);
Status GdipDrawRectangle(GpGraphics* g, GpPen* pen, Single x, Single y, Single w, Single h);
Status GdipDrawRectangleI(GpGraphics* g, GpPen* pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
Status GdipDrawEllipse(GpGraphics* g, GpPen* pen, Single x, Single y, Single w, Single h);
Status GdipDrawEllipseI(GpGraphics* g, GpPen* pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
Status GdipDrawPie(GpGraphics* g, GpPen* pen, Single x, Single y, Single w, Single h, Single start, Single sweep);
Status GdipDrawPolygon(GpGraphics* g, GpPen* pen, const TGPPointF* points, std::int32_t count);
Status GdipDrawPath(GpGraphics* g, GpPen* pen, GpPath* path);
Status GdipFillRectangle(GpGraphics* g, GpBrush* brush, Single x, Single y, Single w, Single h);
Status GdipFillRectangleI(GpGraphics* g, GpBrush* brush, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
Status GdipFillEllipse(GpGraphics* g, GpBrush* brush, Single x, Single y, Single w, Single h);
Status GdipFillEllipseI(GpGraphics* g, GpBrush* brush, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
Status GdipFillPie(GpGraphics* g, GpBrush* brush, Single x, Single y, Single w, Single h, Single start, Single sweep);
Status GdipFillPolygon(GpGraphics* g, GpBrush* brush, const TGPPointF* points, std::int32_t count, FillMode mode);
Status GdipFillPolygonI(GpGraphics* g, GpBrush* brush, const TGPPoint* points, std::int32_t count, FillMode mode);
Status GdipFillPath(GpGraphics* g, GpBrush* brush, GpPath* path);
Status GdipFillRegion(GpGraphics* g, GpBrush* brush, GpRegion* region);
Status GdipDrawImage(GpGraphics* g, GpImage* image, Single x, Single y);
Status GdipDrawImageI(GpGraphics* g, GpImage* image, std::int32_t x, std::int32_t y);
Status GdipDrawImageRect(GpGraphics* g, GpImage* image, Single x, Single y, Single w, Single h);
Status GdipDrawImageRectI(GpGraphics* g, GpImage* image, std::int32_t x, std::int32_t y, std::int32_t w,
                          std::int32_t h);
Status GdipDrawImageRectRect(GpGraphics* g, GpImage* image, Single dx, Single dy, Single dw, Single dh, Single sx,
                             Single sy, Single sw, Single sh, Unit srcUnit, const GpImageAttributes* attributes,
                             ImageAbort callback, void* callbackData);
// Three points: the image's upper-left, upper-right and lower-left corners (a parallelogram). Four points would
// need a perspective warp, which is not offered (NotImplemented).
Status GdipDrawImagePoints(GpGraphics* g, GpImage* image, const TGPPointF* points, std::int32_t count);
Status GdipDrawImagePointsI(GpGraphics* g, GpImage* image, const TGPPoint* points, std::int32_t count);
Status GdipSetClipGraphics(GpGraphics* g, GpGraphics* src, CombineMode mode);
Status GdipSetClipRect(GpGraphics* g, Single x, Single y, Single w, Single h, CombineMode mode);
Status GdipSetClipRectI(GpGraphics* g, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, CombineMode mode);
Status GdipSetClipPath(GpGraphics* g, GpPath* path, CombineMode mode);
Status GdipSetClipRegion(GpGraphics* g, GpRegion* region, CombineMode mode);
Status GdipSetClipHrgn(GpGraphics* g, HRGN hrgn, CombineMode mode);
Status GdipResetClip(GpGraphics* g);
Status GdipGetClipBounds(GpGraphics* g, TGPRectF* rect);
Status GdipIsClipEmpty(GpGraphics* g, bool* result);
// Whether the point (the rectangle: any part of it) lies in the clip and on the surface.
Status GdipIsVisiblePoint(GpGraphics* g, Single x, Single y, bool* result);
Status GdipIsVisiblePointI(GpGraphics* g, std::int32_t x, std::int32_t y, bool* result);
Status GdipIsVisibleRect(GpGraphics* g, Single x, Single y, Single w, Single h, bool* result);
Status GdipIsVisibleRectI(GpGraphics* g, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, bool* result);
Status GdipSaveGraphics(GpGraphics* g, GraphicsState* state);
Status GdipRestoreGraphics(GpGraphics* g, GraphicsState state);
// Glyph runs: each 16-bit code a glyph index, or with DriverStringOptions::CmapLookup a character; one position
// per glyph (with RealizedAdvance only the first); the matrix, which may be null, acts on the glyphs first.
// Vertical runs turn each glyph a quarter clockwise about its position and advance downwards.
Status GdipDrawDriverString(GpGraphics* g, const std::uint16_t* text, std::int32_t length, const GpFont* font,
                            const GpBrush* brush, const TGPPointF* positions, std::int32_t flags,
                            const GpMatrix* matrix);
Status GdipMeasureDriverString(GpGraphics* g, const std::uint16_t* text, std::int32_t length, const GpFont* font,
                               const TGPPointF* positions, std::int32_t flags, const GpMatrix* matrix,
                               TGPRectF* boundingBox);
// Integer forms, lists of shapes and cardinal splines (the tension 0.5 without one).
Status GdipDrawLinesI(GpGraphics* g, GpPen* pen, const TGPPoint* points, std::int32_t count);
Status GdipDrawArcI(GpGraphics* g, GpPen* pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    Single start, Single sweep);
Status GdipDrawBezierI(GpGraphics* g, GpPen* pen, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                       std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4);
Status GdipDrawBeziersI(GpGraphics* g, GpPen* pen, const TGPPoint* points, std::int32_t count);
Status GdipDrawRectangles(GpGraphics* g, GpPen* pen, const TGPRectF* rects, std::int32_t count);
Status GdipDrawRectanglesI(GpGraphics* g, GpPen* pen, const TGPRect* rects, std::int32_t count);
Status GdipDrawPieI(GpGraphics* g, GpPen* pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    Single start, Single sweep);
Status GdipDrawPolygonI(GpGraphics* g, GpPen* pen, const TGPPoint* points, std::int32_t count);
Status GdipDrawCurve(GpGraphics* g, GpPen* pen, const TGPPointF* points, std::int32_t count);
Status GdipDrawCurveI(GpGraphics* g, GpPen* pen, const TGPPoint* points, std::int32_t count);
Status GdipDrawCurve2(GpGraphics* g, GpPen* pen, const TGPPointF* points, std::int32_t count, Single tension);
Status GdipDrawCurve2I(GpGraphics* g, GpPen* pen, const TGPPoint* points, std::int32_t count, Single tension);
// The numberOfSegments segments from points[offset] on (the others only shape the ends).
Status GdipDrawCurve3(GpGraphics* g, GpPen* pen, const TGPPointF* points, std::int32_t count, std::int32_t offset,
                      std::int32_t numberOfSegments, Single tension);
Status GdipDrawCurve3I(GpGraphics* g, GpPen* pen, const TGPPoint* points, std::int32_t count, std::int32_t offset,
                       std::int32_t numberOfSegments, Single tension);
Status GdipDrawClosedCurve(GpGraphics* g, GpPen* pen, const TGPPointF* points, std::int32_t count);
Status GdipDrawClosedCurveI(GpGraphics* g, GpPen* pen, const TGPPoint* points, std::int32_t count);
Status GdipDrawClosedCurve2(GpGraphics* g, GpPen* pen, const TGPPointF* points, std::int32_t count, Single tension);
Status GdipDrawClosedCurve2I(GpGraphics* g, GpPen* pen, const TGPPoint* points, std::int32_t count, Single tension);
Status GdipFillClosedCurve(GpGraphics* g, GpBrush* brush, const TGPPointF* points, std::int32_t count);
Status GdipFillClosedCurveI(GpGraphics* g, GpBrush* brush, const TGPPoint* points, std::int32_t count);
Status GdipFillClosedCurve2(GpGraphics* g, GpBrush* brush, const TGPPointF* points, std::int32_t count, Single tension,
                            FillMode mode);
Status GdipFillClosedCurve2I(GpGraphics* g, GpBrush* brush, const TGPPoint* points, std::int32_t count, Single tension,
                             FillMode mode);
Status GdipFillRectangles(GpGraphics* g, GpBrush* brush, const TGPRectF* rects, std::int32_t count);
Status GdipFillRectanglesI(GpGraphics* g, GpBrush* brush, const TGPRect* rects, std::int32_t count);
Status GdipFillPieI(GpGraphics* g, GpBrush* brush, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    Single start, Single sweep);
// The page transform (after the world transform): unit (not UnitWorld) and scale (above 0).
Status GdipSetPageUnit(GpGraphics* g, Unit unit);
Status GdipGetPageUnit(GpGraphics* g, Unit* unit);
Status GdipSetPageScale(GpGraphics* g, Single scale);
Status GdipGetPageScale(GpGraphics* g, Single* scale);
Status GdipSetRenderingOrigin(GpGraphics* g, std::int32_t x, std::int32_t y);
Status GdipGetRenderingOrigin(GpGraphics* g, std::int32_t* x, std::int32_t* y);
// 0 to 12.
Status GdipSetTextContrast(GpGraphics* g, std::uint32_t contrast);
Status GdipGetTextContrast(GpGraphics* g, std::uint32_t* contrast);
Status GdipTransformPoints(GpGraphics* g, CoordinateSpace destSpace, CoordinateSpace srcSpace, TGPPointF* points,
                           std::int32_t count);
Status GdipTransformPointsI(GpGraphics* g, CoordinateSpace destSpace, CoordinateSpace srcSpace, TGPPoint* points,
                            std::int32_t count);
Status GdipGetNearestColor(GpGraphics* g, ARGB* color);
Status GdipComment(GpGraphics* g, std::uint32_t sizeData, const std::uint8_t* data);
Status GdipTranslateClip(GpGraphics* g, Single dx, Single dy);
Status GdipTranslateClipI(GpGraphics* g, std::int32_t dx, std::int32_t dy);
// Writes the clip (in world coordinates) into the region.
Status GdipGetClip(GpGraphics* g, GpRegion* region);
Status GdipGetClipBoundsI(GpGraphics* g, TGPRect* rect);
// The clip cut to the surface.
Status GdipGetVisibleClipBounds(GpGraphics* g, TGPRectF* rect);
Status GdipGetVisibleClipBoundsI(GpGraphics* g, TGPRect* rect);
Status GdipIsVisibleClipEmpty(GpGraphics* g, bool* result);
// A container: like a saved state, but inside it the transform starts from identity (BeginContainer: the source
// rectangle in `unit` mapped onto the destination rectangle), the page and quality settings from their defaults
// (display unit, scale 1), and the clip cannot grow beyond the one in force. EndContainer restores the state from before.
Status GdipBeginContainer(GpGraphics* g, const TGPRectF* dstRect, const TGPRectF* srcRect, Unit unit,
                          GraphicsContainer* state);
Status GdipBeginContainerI(GpGraphics* g, const TGPRect* dstRect, const TGPRect* srcRect, Unit unit,
                           GraphicsContainer* state);
Status GdipBeginContainer2(GpGraphics* g, GraphicsContainer* state);
Status GdipEndContainer(GpGraphics* g, GraphicsContainer state);
// Text in a layout rectangle (a zero width or height: no limit that way). With StringFormatFlags::DirectionVertical
// the lines run down, their glyphs turned a quarter clockwise, and follow one another from the rectangle's right
// edge leftwards (with DirectionRightToLeft as well: from the left edge rightwards); the rectangle's height is
// then the lines' length, the alignment applies down a line and the line alignment across the lines.
Status GdipDrawString(GpGraphics* g, const WCHAR* string, std::int32_t length, const GpFont* font,
                      const TGPRectF* layoutRect, const GpStringFormat* format, const GpBrush* brush);
Status GdipMeasureString(GpGraphics* g, const WCHAR* string, std::int32_t length, const GpFont* font,
                         const TGPRectF* layoutRect, const GpStringFormat* format, TGPRectF* boundingBox,
                         std::int32_t* codepointsFitted, std::int32_t* linesFilled);
// One region per measurable range of the format (fewer regions than ranges: InvalidParameter): the boxes of the
// range's characters on each line they fall on.
Status GdipMeasureCharacterRanges(GpGraphics* g, const WCHAR* string, std::int32_t length, const GpFont* font,
                                  const TGPRectF* layoutRect, const GpStringFormat* format, std::int32_t regionCount,
                                  GpRegion** regions);

// Path
Status GdipCreatePath(FillMode mode, GpPath** path);
Status GdipCreatePath2(const TGPPointF* points, const std::uint8_t* types, std::int32_t count, FillMode mode,
                       GpPath** path);
Status GdipClonePath(GpPath* path, GpPath** clone);
Status GdipDeletePath(GpPath* path);
Status GdipResetPath(GpPath* path);
Status GdipGetPointCount(GpPath* path, std::int32_t* count);
Status GdipGetPathTypes(GpPath* path, std::uint8_t* types, std::int32_t count);
Status GdipGetPathPoints(GpPath* path, TGPPointF* points, std::int32_t count);
Status GdipGetPathFillMode(GpPath* path, FillMode* mode);
Status GdipSetPathFillMode(GpPath* path, FillMode mode);
Status GdipStartPathFigure(GpPath* path);
Status GdipClosePathFigure(GpPath* path);
Status GdipClosePathFigures(GpPath* path);
Status GdipGetPathLastPoint(GpPath* path, TGPPointF* point);
Status GdipAddPathLine(GpPath* path, Single x1, Single y1, Single x2, Single y2);
Status GdipAddPathLineI(GpPath* path, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
Status GdipAddPathLine2(GpPath* path, const TGPPointF* points, std::int32_t count);
Status GdipAddPathLine2I(GpPath* path, const TGPPoint* points, std::int32_t count);
Status GdipAddPathArc(GpPath* path, Single x, Single y, Single w, Single h, Single start, Single sweep);
Status GdipAddPathArcI(GpPath* path, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Single start,
                       Single sweep);
Status GdipAddPathBezier(GpPath* path, Single x1, Single y1, Single x2, Single y2, Single x3, Single y3, Single x4,
                         Single y4);
Status GdipAddPathBeziers(GpPath* path, const TGPPointF* points, std::int32_t count);
Status GdipAddPathCurve(GpPath* path, const TGPPointF* points, std::int32_t count);
Status GdipAddPathCurveI(GpPath* path, const TGPPoint* points, std::int32_t count);
Status GdipAddPathCurve2(GpPath* path, const TGPPointF* points, std::int32_t count, Single tension);
Status GdipAddPathCurve2I(GpPath* path, const TGPPoint* points, std::int32_t count, Single tension);
Status GdipAddPathClosedCurve(GpPath* path, const TGPPointF* points, std::int32_t count);
Status GdipAddPathRectangle(GpPath* path, Single x, Single y, Single w, Single h);
Status GdipAddPathRectangleI(GpPath* path, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
Status GdipAddPathEllipse(GpPath* path, Single x, Single y, Single w, Single h);
Status GdipAddPathEllipseI(GpPath* path, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
Status GdipAddPathPie(GpPath* path, Single x, Single y, Single w, Single h, Single start, Single sweep);
Status GdipAddPathPolygon(GpPath* path, const TGPPointF* points, std::int32_t count);
Status GdipAddPathPolygonI(GpPath* path, const TGPPoint* points, std::int32_t count);
Status GdipAddPathPath(GpPath* path, const GpPath* added, bool connect);
Status GdipAddPathString(GpPath* path, const WCHAR* string, std::int32_t length, const GpFontFamily* family,
                         std::int32_t style, Single emSize, const TGPRectF* layoutRect, const GpStringFormat* format);
Status GdipTransformPath(GpPath* path, GpMatrix* matrix);
// The points and types into the data's buffers, which hold `Count` entries (InsufficientBuffer when fewer
// than the path has; larger buffers keep their Count).
Status GdipGetPathData(GpPath* path, TPathData* data);
Status GdipGetPathWorldBounds(GpPath* path, TGPRectF* bounds, const GpMatrix* matrix, const GpPen* pen);
Status GdipIsVisiblePathPoint(GpPath* path, Single x, Single y, GpGraphics* graphics, bool* result);

// Matrix
Status GdipCreateMatrix(GpMatrix** matrix);
Status GdipCreateMatrix2(Single m11, Single m12, Single m21, Single m22, Single dx, Single dy, GpMatrix** matrix);
Status GdipCreateMatrix3(const TGPRectF* rect, const TGPPointF* dstplg, GpMatrix** matrix);
Status GdipCreateMatrix3I(const TGPRect* rect, const TGPPoint* dstplg, GpMatrix** matrix);
Status GdipCloneMatrix(GpMatrix* matrix, GpMatrix** clone);
Status GdipDeleteMatrix(GpMatrix* matrix);
Status GdipSetMatrixElements(GpMatrix* matrix, Single m11, Single m12, Single m21, Single m22, Single dx, Single dy);
Status GdipGetMatrixElements(const GpMatrix* matrix, Single* elements);
Status GdipMultiplyMatrix(GpMatrix* matrix, GpMatrix* other, MatrixOrder order);
Status GdipTranslateMatrix(GpMatrix* matrix, Single dx, Single dy, MatrixOrder order);
Status GdipScaleMatrix(GpMatrix* matrix, Single sx, Single sy, MatrixOrder order);
Status GdipRotateMatrix(GpMatrix* matrix, Single angle, MatrixOrder order);
Status GdipShearMatrix(GpMatrix* matrix, Single shx, Single shy, MatrixOrder order);
Status GdipInvertMatrix(GpMatrix* matrix);
Status GdipTransformMatrixPoints(GpMatrix* matrix, TGPPointF* points, std::int32_t count);
Status GdipTransformMatrixPointsI(GpMatrix* matrix, TGPPoint* points, std::int32_t count);
Status GdipVectorTransformMatrixPoints(GpMatrix* matrix, TGPPointF* points, std::int32_t count);
Status GdipVectorTransformMatrixPointsI(GpMatrix* matrix, TGPPoint* points, std::int32_t count);
Status GdipIsMatrixInvertible(const GpMatrix* matrix, bool* result);
Status GdipIsMatrixIdentity(const GpMatrix* matrix, bool* result);
Status GdipIsMatrixEqual(const GpMatrix* a, const GpMatrix* b, bool* result);

// Region
Status GdipCreateRegion(GpRegion** region);
Status GdipCreateRegionRect(const TGPRectF* rect, GpRegion** region);
Status GdipCreateRegionRectI(const TGPRect* rect, GpRegion** region);
Status GdipCreateRegionPath(GpPath* path, GpRegion** region);
Status GdipCreateRegionRgnData(const std::uint8_t* data, std::int32_t size, GpRegion** region);
Status GdipCreateRegionHrgn(HRGN hrgn, GpRegion** region);
Status GdipCloneRegion(GpRegion* region, GpRegion** clone);
Status GdipDeleteRegion(GpRegion* region);
Status GdipSetInfinite(GpRegion* region);
Status GdipSetEmpty(GpRegion* region);
Status GdipCombineRegionRect(GpRegion* region, const TGPRectF* rect, CombineMode mode);
Status GdipCombineRegionPath(GpRegion* region, GpPath* path, CombineMode mode);
Status GdipCombineRegionRegion(GpRegion* region, GpRegion* other, CombineMode mode);
Status GdipTranslateRegion(GpRegion* region, Single dx, Single dy);
Status GdipGetRegionBounds(GpRegion* region, GpGraphics* graphics, TGPRectF* rect);
Status GdipGetRegionHRgn(GpRegion* region, GpGraphics* graphics, HRGN* hrgn);
Status GdipIsEmptyRegion(GpRegion* region, GpGraphics* graphics, bool* result);
Status GdipIsInfiniteRegion(GpRegion* region, GpGraphics* graphics, bool* result);
Status GdipIsVisibleRegionPoint(GpRegion* region, Single x, Single y, GpGraphics* graphics, bool* result);
Status GdipCombineRegionRectI(GpRegion* region, const TGPRect* rect, CombineMode mode);
Status GdipTranslateRegionI(GpRegion* region, std::int32_t dx, std::int32_t dy);
Status GdipTransformRegion(GpRegion* region, GpMatrix* matrix);
// Whether any part of the rectangle lies in the region.
Status GdipIsVisibleRegionRect(GpRegion* region, Single x, Single y, Single w, Single h, GpGraphics* graphics,
                               bool* result);
Status GdipIsEqualRegion(GpRegion* region, GpRegion* other, GpGraphics* graphics, bool* result);
// The region under the matrix as whole-pixel rectangles, top to bottom (an infinite region: one huge rectangle).
// `rects` receives `*count` of them; a null `rects` only counts.
Status GdipGetRegionScansCount(GpRegion* region, std::uint32_t* count, GpMatrix* matrix);
Status GdipGetRegionScans(GpRegion* region, TGPRectF* rects, std::int32_t* count, GpMatrix* matrix);
Status GdipGetRegionScansI(GpRegion* region, TGPRect* rects, std::int32_t* count, GpMatrix* matrix);

// Brushes
Status GdipCloneBrush(GpBrush* brush, GpBrush** clone);
Status GdipDeleteBrush(GpBrush* brush);
Status GdipGetBrushType(GpBrush* brush, BrushType* type);
Status GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
Status GdipSetSolidFillColor(GpSolidFill* brush, ARGB color);
Status GdipGetSolidFillColor(GpSolidFill* brush, ARGB* color);
Status GdipCreateHatchBrush(HatchStyle style, ARGB fore, ARGB back, GpHatch** brush);
Status GdipGetHatchStyle(GpHatch* brush, HatchStyle* style);
Status GdipGetHatchForegroundColor(GpHatch* brush, ARGB* color);
Status GdipGetHatchBackgroundColor(GpHatch* brush, ARGB* color);
Status GdipCreateTexture(GpImage* image, WrapMode mode, GpTexture** brush);
Status GdipCreateTexture2(GpImage* image, WrapMode mode, Single x, Single y, Single w, Single h, GpTexture** brush);
Status GdipCreateTexture2I(GpImage* image, WrapMode mode, std::int32_t x, std::int32_t y, std::int32_t w,
                           std::int32_t h, GpTexture** brush);
Status GdipCreateTextureIA(GpImage* image, const GpImageAttributes* attributes, Single x, Single y, Single w,
                           Single h, GpTexture** brush);
Status GdipCreateTextureIAI(GpImage* image, const GpImageAttributes* attributes, std::int32_t x, std::int32_t y,
                            std::int32_t w, std::int32_t h, GpTexture** brush);
Status GdipResetTextureTransform(GpTexture* brush);
Status GdipTranslateTextureTransform(GpTexture* brush, Single dx, Single dy, MatrixOrder order);
Status GdipScaleTextureTransform(GpTexture* brush, Single sx, Single sy, MatrixOrder order);
Status GdipRotateTextureTransform(GpTexture* brush, Single angle, MatrixOrder order);
Status GdipSetTextureWrapMode(GpTexture* brush, WrapMode mode);
Status GdipGetTextureWrapMode(GpTexture* brush, WrapMode* mode);
Status GdipGetTextureImage(GpTexture* brush, GpImage** image);
Status GdipCreateLineBrush(const TGPPointF* p1, const TGPPointF* p2, ARGB c1, ARGB c2, WrapMode mode,
                           GpLineGradient** brush);
Status GdipCreateLineBrushI(const TGPPoint* p1, const TGPPoint* p2, ARGB c1, ARGB c2, WrapMode mode,
                            GpLineGradient** brush);
Status GdipCreateLineBrushFromRect(const TGPRectF* rect, ARGB c1, ARGB c2, LinearGradientMode mode, WrapMode wrap,
                                   GpLineGradient** brush);
Status GdipCreateLineBrushFromRectI(const TGPRect* rect, ARGB c1, ARGB c2, LinearGradientMode mode, WrapMode wrap,
                                    GpLineGradient** brush);
Status GdipCreateLineBrushFromRectWithAngle(const TGPRectF* rect, ARGB c1, ARGB c2, Single angle, bool scalable,
                                            WrapMode wrap, GpLineGradient** brush);
Status GdipCreateLineBrushFromRectWithAngleI(const TGPRect* rect, ARGB c1, ARGB c2, Single angle, bool scalable,
                                             WrapMode wrap, GpLineGradient** brush);
Status GdipSetLineGammaCorrection(GpLineGradient* brush, bool use);
Status GdipGetLineGammaCorrection(GpLineGradient* brush, bool* use);
Status GdipSetLinePresetBlend(GpLineGradient* brush, const ARGB* colors, const Single* positions, std::int32_t count);
Status GdipSetLineWrapMode(GpLineGradient* brush, WrapMode mode);
Status GdipGetLinePresetBlendCount(GpLineGradient* brush, std::int32_t* count);
Status GdipGetLinePresetBlend(GpLineGradient* brush, ARGB* colors, Single* positions, std::int32_t count);
Status GdipGetLineTransform(GpLineGradient* brush, GpMatrix* matrix);
Status GdipMultiplyLineTransform(GpLineGradient* brush, const GpMatrix* matrix, MatrixOrder order);
Status GdipCreatePathGradientFromPath(const GpPath* path, GpPathGradient** brush);
Status GdipGetPathGradientCenterColor(GpPathGradient* brush, ARGB* color);
Status GdipSetPathGradientCenterColor(GpPathGradient* brush, ARGB color);
Status GdipGetPathGradientCenterPoint(GpPathGradient* brush, TGPPointF* point);
Status GdipGetPathGradientCenterPointI(GpPathGradient* brush, TGPPoint* point);
Status GdipSetPathGradientCenterPoint(GpPathGradient* brush, const TGPPointF* point);
Status GdipSetPathGradientCenterPointI(GpPathGradient* brush, const TGPPoint* point);
Status GdipGetPathGradientPointCount(GpPathGradient* brush, std::int32_t* count);
Status GdipGetPathGradientSurroundColorCount(GpPathGradient* brush, std::int32_t* count);
Status GdipGetPathGradientSurroundColorsWithCount(GpPathGradient* brush, ARGB* colors, std::int32_t* count);
Status GdipSetPathGradientSurroundColorsWithCount(GpPathGradient* brush, const ARGB* colors, std::int32_t* count);
Status GdipSetPathGradientWrapMode(GpPathGradient* brush, WrapMode mode);
Status GdipSetPathGradientGammaCorrection(GpPathGradient* brush, bool use);
Status GdipSetPathGradientPresetBlend(GpPathGradient* brush, const ARGB* colors, const Single* positions,
                                      std::int32_t count);
Status GdipGetPathGradientPresetBlendCount(GpPathGradient* brush, std::int32_t* count);
Status GdipGetPathGradientPresetBlend(GpPathGradient* brush, ARGB* colors, Single* positions, std::int32_t count);
Status GdipGetPathGradientTransform(GpPathGradient* brush, GpMatrix* matrix);
Status GdipMultiplyPathGradientTransform(GpPathGradient* brush, const GpMatrix* matrix, MatrixOrder order);

// Pen
Status GdipCreatePen1(ARGB color, Single width, Unit unit, GpPen** pen);
Status GdipCreatePen2(GpBrush* brush, Single width, Unit unit, GpPen** pen);
Status GdipClonePen(GpPen* pen, GpPen** clone);
Status GdipDeletePen(GpPen* pen);
Status GdipSetPenWidth(GpPen* pen, Single width);
Status GdipGetPenWidth(GpPen* pen, Single* width);
Status GdipSetPenBrushFill(GpPen* pen, GpBrush* brush);
Status GdipGetPenBrushFill(GpPen* pen, GpBrush** brush);
Status GdipGetPenFillType(GpPen* pen, std::int32_t* type);
Status GdipSetPenColor(GpPen* pen, ARGB color);
Status GdipGetPenColor(GpPen* pen, ARGB* color);
Status GdipSetPenDashStyle(GpPen* pen, DashStyle style);
Status GdipGetPenDashStyle(GpPen* pen, DashStyle* style);
Status GdipSetPenDashArray(GpPen* pen, const Single* dashes, std::int32_t count);
Status GdipSetPenDashOffset(GpPen* pen, Single offset);
Status GdipSetPenStartCap(GpPen* pen, std::int32_t cap);
Status GdipSetPenEndCap(GpPen* pen, std::int32_t cap);
Status GdipGetPenStartCap(GpPen* pen, std::int32_t* cap);
Status GdipGetPenEndCap(GpPen* pen, std::int32_t* cap);
Status GdipSetPenLineCap197819(GpPen* pen, std::int32_t start, std::int32_t end, std::int32_t dash);
Status GdipSetPenDashCap197819(GpPen* pen, std::int32_t dash);
Status GdipGetPenDashCap197819(GpPen* pen, std::int32_t* dash);
// The pen keeps a copy of the cap and draws it at open line ends (its cap becomes LineCap::Custom); reading
// one back gives a new cap handle (the caller's), InvalidParameter when the pen has none.
Status GdipSetPenCustomStartCap(GpPen* pen, GpCustomLineCap* cap);
Status GdipSetPenCustomEndCap(GpPen* pen, GpCustomLineCap* cap);
Status GdipGetPenCustomStartCap(GpPen* pen, GpCustomLineCap** cap);
Status GdipGetPenCustomEndCap(GpPen* pen, GpCustomLineCap** cap);

// Custom line caps: a fill path, a stroke path or both (at least one).
Status GdipCreateCustomLineCap(GpPath* fillPath, GpPath* strokePath, std::int32_t baseCap, Single baseInset,
                               GpCustomLineCap** cap);
Status GdipDeleteCustomLineCap(GpCustomLineCap* cap);
Status GdipCloneCustomLineCap(GpCustomLineCap* cap, GpCustomLineCap** clone);
Status GdipSetCustomLineCapStrokeCaps(GpCustomLineCap* cap, std::int32_t startCap, std::int32_t endCap);
Status GdipGetCustomLineCapStrokeCaps(GpCustomLineCap* cap, std::int32_t* startCap, std::int32_t* endCap);
Status GdipSetCustomLineCapStrokeJoin(GpCustomLineCap* cap, LineJoin join);
Status GdipGetCustomLineCapStrokeJoin(GpCustomLineCap* cap, LineJoin* join);
Status GdipSetCustomLineCapBaseCap(GpCustomLineCap* cap, std::int32_t baseCap);
Status GdipGetCustomLineCapBaseCap(GpCustomLineCap* cap, std::int32_t* baseCap);
Status GdipSetCustomLineCapBaseInset(GpCustomLineCap* cap, Single inset);
Status GdipGetCustomLineCapBaseInset(GpCustomLineCap* cap, Single* inset);
Status GdipSetCustomLineCapWidthScale(GpCustomLineCap* cap, Single widthScale);
Status GdipGetCustomLineCapWidthScale(GpCustomLineCap* cap, Single* widthScale);
Status GdipSetPenLineJoin(GpPen* pen, LineJoin join);
Status GdipGetPenLineJoin(GpPen* pen, LineJoin* join);
Status GdipSetPenMiterLimit(GpPen* pen, Single limit);
Status GdipGetPenMiterLimit(GpPen* pen, Single* limit);
Status GdipSetPenMode(GpPen* pen, PenAlignment mode);
Status GdipGetPenMode(GpPen* pen, PenAlignment* mode);

// Image and bitmap
Status GdipLoadImageFromFile(const WCHAR* filename, GpImage** image);
Status GdipLoadImageFromFileICM(const WCHAR* filename, GpImage** image);
Status GdipLoadImageFromStream(IStream* stream, GpImage** image);
Status GdipLoadImageFromStreamICM(IStream* stream, GpImage** image);
Status GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap);
Status GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap);
Status GdipCreateBitmapFromStreamICM(IStream* stream, GpBitmap** bitmap);
Status GdipCreateBitmapFromScan0(std::int32_t width, std::int32_t height, std::int32_t stride, PixelFormat format,
                                 std::uint8_t* scan0, GpBitmap** bitmap);
Status GdipCreateBitmapFromGraphics(std::int32_t width, std::int32_t height, GpGraphics* graphics, GpBitmap** bitmap);
Status GdipCreateBitmapFromHBITMAP(HBITMAP hbm, HPALETTE pal, GpBitmap** bitmap);
Status GdipCreateHBITMAPFromBitmap(GpBitmap* bitmap, HBITMAP* hbm, ARGB background);
Status GdipCreateBitmapFromHICON(HICON icon, GpBitmap** bitmap);
Status GdipCreateHICONFromBitmap(GpBitmap* bitmap, HICON* icon);
// The compiled-in resource of that name and the type "BITMAP" (a packed bitmap or a bitmap file); no such
// resource: InvalidParameter.
Status GdipCreateBitmapFromResource(HINSTANCE instance, const WCHAR* name, GpBitmap** bitmap);
Status GdipCreateBitmapFromGdiDib(const void* info, void* bits, GpBitmap** bitmap);
Status GdipCloneImage(GpImage* image, GpImage** clone);
Status GdipDisposeImage(GpImage* image);
Status GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* encoder,
                           const EncoderParameters* params);
Status GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder, const EncoderParameters* params);
Status GdipSaveAddImage(GpImage* image, GpImage* newImage, const EncoderParameters* params);
Status GdipGetImageWidth(GpImage* image, std::uint32_t* width);
Status GdipGetImageHeight(GpImage* image, std::uint32_t* height);
// Width and height in pixels, as Single (raster images have no other physical size here).
Status GdipGetImageDimension(GpImage* image, Single* width, Single* height);
// A copy of the part of a bitmap in (x, y, width, height); the part must lie inside the bitmap.
Status GdipCloneBitmapArea(Single x, Single y, Single width, Single height, PixelFormat format, GpBitmap* source,
                           GpBitmap** clone);
Status GdipCloneBitmapAreaI(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            PixelFormat format, GpBitmap* source, GpBitmap** clone);
Status GdipGetImageType(GpImage* image, ImageType* type);
Status GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);
Status GdipGetImageRawFormat(GpImage* image, GUID* format);
Status GdipGetImageHorizontalResolution(GpImage* image, Single* dpi);
Status GdipGetImageVerticalResolution(GpImage* image, Single* dpi);
Status GdipGetImageThumbnail(GpImage* image, std::uint32_t width, std::uint32_t height, GpImage** thumb,
                             ImageAbort callback, void* callbackData);
Status GdipImageRotateFlip(GpImage* image, RotateFlipType type);
Status GdipBitmapGetPixel(GpBitmap* bitmap, std::int32_t x, std::int32_t y, ARGB* color);
Status GdipBitmapSetPixel(GpBitmap* bitmap, std::int32_t x, std::int32_t y, ARGB color);
// A part of the bitmap's pixels in 32 bpp (ARGB, PARGB, RGB) or 24 bpp RGB layout (other formats:
// NotImplemented); with ImageLockMode::UserInputBuffer in the caller's buffer (`data`'s Scan0 and Stride). One
// lock at a time (WrongState); UnlockBits writes the pixels back when the lock was for writing.
Status GdipBitmapLockBits(GpBitmap* bitmap, const TGPRect* rect, std::uint32_t flags, PixelFormat format,
                          BitmapData* data);
Status GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data);
Status GdipBitmapSetResolution(GpBitmap* bitmap, Single dpiX, Single dpiY);
Status GdipGetImageEncodersSize(std::uint32_t* count, std::uint32_t* size);
Status GdipGetImageEncoders(std::uint32_t count, std::uint32_t size, ImageCodecInfo* encoders);
Status GdipCreateMetafileFromFile(const WCHAR* filename, GpImage** metafile);
Status GdipCreateMetafileFromStream(IStream* stream, GpImage** metafile);
Status GdipCreateBitmapFromFileICM(const WCHAR* filename, GpBitmap** bitmap);
// (0, 0, width, height) in pixels.
Status GdipGetImageBounds(GpImage* image, TGPRectF* rect, Unit* unit);
Status GdipGetImageFlags(GpImage* image, std::uint32_t* flags);
// The palette a file came with (none for direct-colour images: a palette of 0 entries). Setting one keeps it
// for the image's readers; the pixels are not changed.
Status GdipGetImagePaletteSize(GpImage* image, std::int32_t* size);
Status GdipGetImagePalette(GpImage* image, ColorPalette* palette, std::int32_t size);
Status GdipSetImagePalette(GpImage* image, const ColorPalette* palette);
// Every image has one frame dimension: time for GIF files, pages for everything else. Selecting a frame decodes
// it from the file in place of the current pixels.
Status GdipImageGetFrameDimensionsCount(GpImage* image, std::uint32_t* count);
Status GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensionIDs, std::uint32_t count);
Status GdipImageGetFrameCount(GpImage* image, const GUID* dimensionID, std::uint32_t* count);
Status GdipImageSelectActiveFrame(GpImage* image, const GUID* dimensionID, std::uint32_t frameIndex);
// Property items: the texts a file carries (description, software, artist, title, copyright), and the frame
// delays and loop count of an animation. A buffer holds the items first, then their values. Saving writes the
// text items back as the file's texts.
Status GdipGetPropertyCount(GpImage* image, std::uint32_t* count);
Status GdipGetPropertyIdList(GpImage* image, std::uint32_t count, std::uint32_t* list);
Status GdipGetPropertyItemSize(GpImage* image, std::uint32_t propId, std::uint32_t* size);
Status GdipGetPropertyItem(GpImage* image, std::uint32_t propId, std::uint32_t size, PropertyItem* buffer);
Status GdipGetPropertySize(GpImage* image, std::uint32_t* totalBufferSize, std::uint32_t* numProperties);
Status GdipGetAllPropertyItems(GpImage* image, std::uint32_t totalBufferSize, std::uint32_t numProperties,
                               PropertyItem* allItems);
Status GdipRemovePropertyItem(GpImage* image, std::uint32_t propId);
Status GdipSetPropertyItem(GpImage* image, const PropertyItem* item);
// The parameters an encoder honours: JPEG its quality (a range 0-100), TIFF its compression (LZW or none);
// the others none. The buffer holds the list, then the values it points at.
Status GdipGetEncoderParameterListSize(GpImage* image, const CLSID* clsidEncoder, std::uint32_t* size);
Status GdipGetEncoderParameterList(GpImage* image, const CLSID* clsidEncoder, std::uint32_t size,
                                   EncoderParameters* buffer);
// Files of several pages: a TIFF saved with the save flag MultiFrame stays open for more pages. GdipSaveAdd with
// the flag FrameDimensionPage adds the image's current frame, GdipSaveAddImage another image; the flag Flush
// closes the file. The file is complete after every call; a stream must live until the flush. Adding without an
// open file: WrongState.
Status GdipSaveAdd(GpImage* image, const EncoderParameters* params);

// Cached bitmaps: a bitmap's pixels drawn 1:1 at a device position (the world transform may only move them).
Status GdipCreateCachedBitmap(GpBitmap* bitmap, GpGraphics* graphics, GpCachedBitmap** cached);
Status GdipDeleteCachedBitmap(GpCachedBitmap* cached);
Status GdipDrawCachedBitmap(GpGraphics* g, GpCachedBitmap* cached, std::int32_t x, std::int32_t y);

// Parts of images, with image attributes (nil: none); the source in pixels or in a unit of length at the image's
// resolution (world and display units have no size on an image: NotImplemented).
Status GdipDrawImagePointRect(GpGraphics* g, GpImage* image, Single x, Single y, Single sx, Single sy, Single sw,
                              Single sh, Unit srcUnit);
Status GdipDrawImagePointRectI(GpGraphics* g, GpImage* image, std::int32_t x, std::int32_t y, std::int32_t sx,
                               std::int32_t sy, std::int32_t sw, std::int32_t sh, Unit srcUnit);
Status GdipDrawImageRectRectI(GpGraphics* g, GpImage* image, std::int32_t dx, std::int32_t dy, std::int32_t dw,
                              std::int32_t dh, std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                              Unit srcUnit, const GpImageAttributes* attributes, ImageAbort callback,
                              void* callbackData);
Status GdipDrawImagePointsRect(GpGraphics* g, GpImage* image, const TGPPointF* points, std::int32_t count, Single sx,
                               Single sy, Single sw, Single sh, Unit srcUnit, const GpImageAttributes* attributes,
                               ImageAbort callback, void* callbackData);
Status GdipDrawImagePointsRectI(GpGraphics* g, GpImage* image, const TGPPoint* points, std::int32_t count,
                                std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh, Unit srcUnit,
                                const GpImageAttributes* attributes, ImageAbort callback, void* callbackData);

// Image attributes, applied when an image is drawn with them: per kind of object, the remap table, the colour
// key (keyed colours become transparent), the colour matrix (grays skipped or given their own matrix as the
// flags say), the gamma and the threshold, in that order; the wrap mode for pixels outside the image. An output
// channel draws one CMYK ink's plate; colour profiles are not offered (NotImplemented).
Status GdipCreateImageAttributes(GpImageAttributes** attributes);
Status GdipCloneImageAttributes(const GpImageAttributes* attributes, GpImageAttributes** clone);
Status GdipDisposeImageAttributes(GpImageAttributes* attributes);
Status GdipSetImageAttributesToIdentity(GpImageAttributes* attributes, ColorAdjustType type);
Status GdipResetImageAttributes(GpImageAttributes* attributes, ColorAdjustType type);
Status GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type, bool enable,
                                         const ColorMatrix* matrix, const ColorMatrix* grayMatrix,
                                         ColorMatrixFlags flags);
Status GdipSetImageAttributesThreshold(GpImageAttributes* attributes, ColorAdjustType type, bool enable,
                                       Single threshold);
Status GdipSetImageAttributesGamma(GpImageAttributes* attributes, ColorAdjustType type, bool enable, Single gamma);
Status GdipSetImageAttributesNoOp(GpImageAttributes* attributes, ColorAdjustType type, bool enable);
Status GdipSetImageAttributesColorKeys(GpImageAttributes* attributes, ColorAdjustType type, bool enable, ARGB low,
                                       ARGB high);
Status GdipSetImageAttributesOutputChannel(GpImageAttributes* attributes, ColorAdjustType type, bool enable,
                                           ColorChannelFlags flags);
Status GdipSetImageAttributesOutputChannelColorProfile(GpImageAttributes* attributes, ColorAdjustType type,
                                                       bool enable, const WCHAR* profile);
Status GdipSetImageAttributesRemapTable(GpImageAttributes* attributes, ColorAdjustType type, bool enable,
                                        std::uint32_t size, const ColorMap* map);
Status GdipSetImageAttributesWrapMode(GpImageAttributes* attributes, WrapMode wrap, ARGB color, bool clamp);
Status GdipGetImageAttributesAdjustedPalette(GpImageAttributes* attributes, ColorPalette* palette,
                                             ColorAdjustType type);

// Fonts and string formats
Status GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection, GpFontFamily** family);
Status GdipDeleteFontFamily(GpFontFamily* family);
Status GdipCloneFontFamily(GpFontFamily* family, GpFontFamily** clone);
Status GdipGetGenericFontFamilySansSerif(GpFontFamily** family);
Status GdipGetGenericFontFamilySerif(GpFontFamily** family);
Status GdipGetGenericFontFamilyMonospace(GpFontFamily** family);
// `name` receives at most 32 units (LF_FACESIZE) with the terminating zero.
Status GdipGetFamilyName(const GpFontFamily* family, WCHAR* name, LANGID language);
Status GdipIsStyleAvailable(const GpFontFamily* family, std::int32_t style, bool* available);
Status GdipCreateFont(const GpFontFamily* family, Single emSize, std::int32_t style, Unit unit, GpFont** font);
Status GdipCreateFontFromDC(HDC hdc, GpFont** font);
Status GdipCreateFontFromLogfontW(HDC hdc, const void* logfont, GpFont** font);
Status GdipCreateFontFromLogfontA(HDC hdc, const void* logfont, GpFont** font);
Status GdipGetLogFontW(GpFont* font, GpGraphics* graphics, void* logfont);
Status GdipCloneFont(GpFont* font, GpFont** clone);
Status GdipDeleteFont(GpFont* font);
Status GdipGetFamily(GpFont* font, GpFontFamily** family);
Status GdipGetFontStyle(GpFont* font, std::int32_t* style);
Status GdipGetFontSize(GpFont* font, Single* size);
Status GdipGetFontUnit(GpFont* font, Unit* unit);
Status GdipGetFontHeight(const GpFont* font, const GpGraphics* graphics, Single* height);
Status GdipGetFontHeightGivenDPI(const GpFont* font, Single dpi, Single* height);
Status GdipGetLogFontA(GpFont* font, GpGraphics* graphics, void* logfont);
// A family's metrics in its design units (the em is the family's units per em).
Status GdipGetEmHeight(const GpFontFamily* family, std::int32_t style, std::uint16_t* emHeight);
Status GdipGetCellAscent(const GpFontFamily* family, std::int32_t style, std::uint16_t* cellAscent);
Status GdipGetCellDescent(const GpFontFamily* family, std::int32_t style, std::uint16_t* cellDescent);
Status GdipGetLineSpacing(const GpFontFamily* family, std::int32_t style, std::uint16_t* lineSpacing);
Status GdipCreateStringFormat(std::int32_t flags, LANGID language, GpStringFormat** format);
Status GdipStringFormatGetGenericDefault(GpStringFormat** format);
Status GdipStringFormatGetGenericTypographic(GpStringFormat** format);
Status GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone);
Status GdipDeleteStringFormat(GpStringFormat* format);
Status GdipSetStringFormatFlags(GpStringFormat* format, std::int32_t flags);
Status GdipGetStringFormatFlags(const GpStringFormat* format, std::int32_t* flags);
Status GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align);
Status GdipGetStringFormatAlign(const GpStringFormat* format, StringAlignment* align);
Status GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align);
Status GdipGetStringFormatLineAlign(const GpStringFormat* format, StringAlignment* align);
Status GdipSetStringFormatTrimming(GpStringFormat* format, StringTrimming trimming);
Status GdipGetStringFormatTrimming(const GpStringFormat* format, StringTrimming* trimming);
Status GdipSetStringFormatHotkeyPrefix(GpStringFormat* format, std::int32_t prefix);
Status GdipGetStringFormatHotkeyPrefix(const GpStringFormat* format, std::int32_t* prefix);
Status GdipSetStringFormatMeasurableCharacterRanges(GpStringFormat* format, std::int32_t rangeCount,
                                                    const TCharacterRange* ranges);
Status GdipGetStringFormatMeasurableCharacterRangeCount(const GpStringFormat* format, std::int32_t* count);
// Tab stops: the first stop lies firstTabOffset + tabStops[0] from the line's start, each further one
// tabStops[i] after the one before; the last distance repeats.
Status GdipSetStringFormatTabStops(GpStringFormat* format, Single firstTabOffset, std::int32_t count,
                                   const Single* tabStops);
Status GdipGetStringFormatTabStopCount(const GpStringFormat* format, std::int32_t* count);
// Copies at most `count` distances; either out pointer may be null when count is 0.
Status GdipGetStringFormatTabStops(const GpStringFormat* format, std::int32_t count, Single* firstTabOffset,
                                   Single* tabStops);
Status GdipSetStringFormatDigitSubstitution(GpStringFormat* format, LANGID language,
                                            StringDigitSubstitute substitute);
// Either out pointer may be null.
Status GdipGetStringFormatDigitSubstitution(const GpStringFormat* format, LANGID* language,
                                            StringDigitSubstitute* substitute);

// Font collections. The installed collection (the families the font database knows) is one shared object.
Status GdipNewInstalledFontCollection(GpFontCollection** collection);
Status GdipGetFontCollectionFamilyCount(GpFontCollection* collection, std::int32_t* count);
// At most `sought` families, each a new family handle (the caller's); `found` how many were written.
Status GdipGetFontCollectionFamilyList(GpFontCollection* collection, std::int32_t sought, GpFontFamily** families,
                                       std::int32_t* found);

// The side padding that MeasureString adds to a line and DrawString leaves before it, in ems per side (the
// generic typographic format and formats cloned from it have none).
inline constexpr Single kStringSidePaddingEm = 1.0f / 6.0f;

// ---- Pen nibs, blends, brush transforms, path reshaping and path walks ----

// Pen transforms shape the nib (a matrix that cannot be inverted: InvalidParameter); compound arrays are an
// even number (2 or more) of fractions from 0 to 1, ascending.
Status GdipSetPenTransform(GpPen* pen, GpMatrix* matrix);
Status GdipGetPenTransform(GpPen* pen, GpMatrix* matrix);
Status GdipResetPenTransform(GpPen* pen);
Status GdipMultiplyPenTransform(GpPen* pen, const GpMatrix* matrix, MatrixOrder order);
Status GdipTranslatePenTransform(GpPen* pen, Single dx, Single dy, MatrixOrder order);
Status GdipScalePenTransform(GpPen* pen, Single sx, Single sy, MatrixOrder order);
Status GdipRotatePenTransform(GpPen* pen, Single angle, MatrixOrder order);
Status GdipGetPenDashOffset(GpPen* pen, Single* offset);
// The pattern of the pen's dash style (a solid pen has none); reading needs room for all of it.
Status GdipGetPenDashCount(GpPen* pen, std::int32_t* count);
Status GdipGetPenDashArray(GpPen* pen, Single* dashes, std::int32_t count);
Status GdipGetPenCompoundCount(GpPen* pen, std::int32_t* count);
Status GdipSetPenCompoundArray(GpPen* pen, const Single* compound, std::int32_t count);
Status GdipGetPenCompoundArray(GpPen* pen, Single* compound, std::int32_t count);

Status GdipSetTextureTransform(GpTexture* brush, const GpMatrix* matrix);
Status GdipGetTextureTransform(GpTexture* brush, GpMatrix* matrix);
Status GdipMultiplyTextureTransform(GpTexture* brush, const GpMatrix* matrix, MatrixOrder order);
Status GdipSetLineTransform(GpLineGradient* brush, const GpMatrix* matrix);
Status GdipResetLineTransform(GpLineGradient* brush);
Status GdipTranslateLineTransform(GpLineGradient* brush, Single dx, Single dy, MatrixOrder order);
Status GdipScaleLineTransform(GpLineGradient* brush, Single sx, Single sy, MatrixOrder order);
Status GdipRotateLineTransform(GpLineGradient* brush, Single angle, MatrixOrder order);
Status GdipSetPathGradientTransform(GpPathGradient* brush, GpMatrix* matrix);
Status GdipResetPathGradientTransform(GpPathGradient* brush);
Status GdipTranslatePathGradientTransform(GpPathGradient* brush, Single dx, Single dy, MatrixOrder order);
Status GdipScalePathGradientTransform(GpPathGradient* brush, Single sx, Single sy, MatrixOrder order);
Status GdipRotatePathGradientTransform(GpPathGradient* brush, Single angle, MatrixOrder order);

Status GdipSetLineColors(GpLineGradient* brush, ARGB color1, ARGB color2);
Status GdipGetLineColors(GpLineGradient* brush, ARGB* colors);
Status GdipGetLineRect(GpLineGradient* brush, TGPRectF* rect);
Status GdipGetLineRectI(GpLineGradient* brush, TGPRect* rect);
Status GdipGetLineWrapMode(GpLineGradient* brush, WrapMode* mode);
// Blends: positions from 0 to 1 (ascending, the first 0 and the last 1), factors the share of the second
// colour (of the centre colour for path gradients, whose positions run from the outline to the centre). A
// brush without a blend reports one entry (factor 1 at 0). The bell shape rises along a normal curve to
// `scale` at `focus` and falls again; the triangular shape does so in straight lines.
Status GdipGetLineBlendCount(GpLineGradient* brush, std::int32_t* count);
Status GdipGetLineBlend(GpLineGradient* brush, Single* factors, Single* positions, std::int32_t count);
Status GdipSetLineBlend(GpLineGradient* brush, const Single* factors, const Single* positions, std::int32_t count);
Status GdipSetLineSigmaBlend(GpLineGradient* brush, Single focus, Single scale);
Status GdipSetLineLinearBlend(GpLineGradient* brush, Single focus, Single scale);
Status GdipGetPathGradientBlendCount(GpPathGradient* brush, std::int32_t* count);
Status GdipGetPathGradientBlend(GpPathGradient* brush, Single* factors, Single* positions, std::int32_t count);
Status GdipSetPathGradientBlend(GpPathGradient* brush, const Single* factors, const Single* positions,
                                std::int32_t count);
Status GdipSetPathGradientSigmaBlend(GpPathGradient* brush, Single focus, Single scale);
Status GdipSetPathGradientLinearBlend(GpPathGradient* brush, Single focus, Single scale);
Status GdipCreatePathGradient(const TGPPointF* points, std::int32_t count, WrapMode wrap, GpPathGradient** brush);
Status GdipCreatePathGradientI(const TGPPoint* points, std::int32_t count, WrapMode wrap, GpPathGradient** brush);
Status GdipGetPathGradientGammaCorrection(GpPathGradient* brush, bool* use);
Status GdipGetPathGradientWrapMode(GpPathGradient* brush, WrapMode* mode);
Status GdipGetPathGradientRect(GpPathGradient* brush, TGPRectF* rect);
Status GdipGetPathGradientRectI(GpPathGradient* brush, TGPRect* rect);
Status GdipGetPathGradientFocusScales(GpPathGradient* brush, Single* xScale, Single* yScale);
Status GdipSetPathGradientFocusScales(GpPathGradient* brush, Single xScale, Single yScale);
// The brush's outline into `path`; setting it replaces the outline (the centre and colours stay).
Status GdipGetPathGradientPath(GpPathGradient* brush, GpPath* path);
Status GdipSetPathGradientPath(GpPathGradient* brush, const GpPath* path);

// A flatness is the largest distance a line may stray from the curve it replaces (at most 1/100 unit is
// taken as 1/100). Widening, outlining and warping leave lines only.
Status GdipFlattenPath(GpPath* path, GpMatrix* matrix, Single flatness);
Status GdipWidenPath(GpPath* path, GpPen* pen, GpMatrix* matrix, Single flatness);
Status GdipWindingModeOutline(GpPath* path, GpMatrix* matrix, Single flatness);
// Onto 3 points (upper-left, upper-right, lower-left: a parallelogram) or 4 (and lower-right) from the source
// rectangle; the matrix applies before the warp.
Status GdipWarpPath(GpPath* path, GpMatrix* matrix, const TGPPointF* points, std::int32_t count, Single srcx,
                    Single srcy, Single srcwidth, Single srcheight, WarpMode warpMode, Single flatness);
Status GdipSetPathMarker(GpPath* path);
Status GdipClearPathMarkers(GpPath* path);
// The figures in reverse order, each walked backwards; closed figures stay closed.
Status GdipReversePath(GpPath* path);
Status GdipCreatePath2I(const TGPPoint* points, const std::uint8_t* types, std::int32_t count, FillMode mode,
                        GpPath** path);
Status GdipGetPathPointsI(GpPath* path, TGPPoint* points, std::int32_t count);
Status GdipGetPathWorldBoundsI(GpPath* path, TGPRect* bounds, const GpMatrix* matrix, const GpPen* pen);
Status GdipIsVisiblePathPointI(GpPath* path, std::int32_t x, std::int32_t y, GpGraphics* graphics, bool* result);
// Whether the point lies under the pen's stroke along the path (a nil pen: a 1-unit pen).
Status GdipIsOutlineVisiblePathPoint(GpPath* path, Single x, Single y, GpPen* pen, GpGraphics* graphics,
                                     bool* result);
Status GdipIsOutlineVisiblePathPointI(GpPath* path, std::int32_t x, std::int32_t y, GpPen* pen,
                                      GpGraphics* graphics, bool* result);
Status GdipAddPathBezierI(GpPath* path, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                          std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4);
Status GdipAddPathBeziersI(GpPath* path, const TGPPoint* points, std::int32_t count);
// The part of the cardinal spline through all the points from `offset` on, `segments` segments long.
Status GdipAddPathCurve3(GpPath* path, const TGPPointF* points, std::int32_t count, std::int32_t offset,
                         std::int32_t segments, Single tension);
Status GdipAddPathCurve3I(GpPath* path, const TGPPoint* points, std::int32_t count, std::int32_t offset,
                          std::int32_t segments, Single tension);
Status GdipAddPathClosedCurveI(GpPath* path, const TGPPoint* points, std::int32_t count);
Status GdipAddPathClosedCurve2(GpPath* path, const TGPPointF* points, std::int32_t count, Single tension);
Status GdipAddPathClosedCurve2I(GpPath* path, const TGPPoint* points, std::int32_t count, Single tension);
Status GdipAddPathRectangles(GpPath* path, const TGPRectF* rects, std::int32_t count);
Status GdipAddPathRectanglesI(GpPath* path, const TGPRect* rects, std::int32_t count);
Status GdipAddPathPieI(GpPath* path, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Single start,
                       Single sweep);
Status GdipAddPathStringI(GpPath* path, const WCHAR* string, std::int32_t length, const GpFontFamily* family,
                          std::int32_t style, Single emSize, const TGPRect* layoutRect, const GpStringFormat* format);

// Region data in our own layout: a header ("TWRG", version 1, flags: 1 infinite, 2 winding fill, the element
// count) and per element its kind (0 move, 1 line, 2 curve, 3 curve data) and x, y as doubles, all little-endian.
// Data of any other layout, or cut short, is InvalidParameter.
Status GdipGetRegionDataSize(GpRegion* region, std::uint32_t* bufferSize);
Status GdipGetRegionData(GpRegion* region, std::uint8_t* buffer, std::uint32_t bufferSize, std::uint32_t* sizeFilled);
Status GdipGetRegionBoundsI(GpRegion* region, GpGraphics* graphics, TGPRect* rect);
Status GdipIsVisibleRegionPointI(GpRegion* region, std::int32_t x, std::int32_t y, GpGraphics* graphics, bool* result);
Status GdipIsVisibleRegionRectI(GpRegion* region, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                GpGraphics* graphics, bool* result);

// Path iterators: a copy of the path taken when made (a null path: an empty walk). Sub-paths are figures;
// NextPathType walks runs of one type within the figure NextSubpath gave last; NextMarker walks the sections
// that markers end. Each answers a count of 0 when there is nothing left.
Status GdipCreatePathIter(GpPathIterator** iterator, GpPath* path);
Status GdipDeletePathIter(GpPathIterator* iterator);
Status GdipPathIterNextSubpath(GpPathIterator* iterator, std::int32_t* resultCount, std::int32_t* startIndex,
                               std::int32_t* endIndex, bool* isClosed);
Status GdipPathIterNextSubpathPath(GpPathIterator* iterator, std::int32_t* resultCount, GpPath* path,
                                   bool* isClosed);
Status GdipPathIterNextPathType(GpPathIterator* iterator, std::int32_t* resultCount, std::uint8_t* pathType,
                                std::int32_t* startIndex, std::int32_t* endIndex);
Status GdipPathIterNextMarker(GpPathIterator* iterator, std::int32_t* resultCount, std::int32_t* startIndex,
                              std::int32_t* endIndex);
Status GdipPathIterNextMarkerPath(GpPathIterator* iterator, std::int32_t* resultCount, GpPath* path);
Status GdipPathIterGetCount(GpPathIterator* iterator, std::int32_t* count);
Status GdipPathIterGetSubpathCount(GpPathIterator* iterator, std::int32_t* count);
Status GdipPathIterIsValid(GpPathIterator* iterator, bool* valid);
Status GdipPathIterHasCurve(GpPathIterator* iterator, bool* hasCurve);
Status GdipPathIterRewind(GpPathIterator* iterator);
// Up to `count` points and types from the first.
Status GdipPathIterEnumerate(GpPathIterator* iterator, std::int32_t* resultCount, TGPPointF* points,
                             std::uint8_t* types, std::int32_t count);
// The points and types from startIndex to endIndex (a range outside the path: InvalidParameter, count 0).
Status GdipPathIterCopyData(GpPathIterator* iterator, std::int32_t* resultCount, TGPPointF* points,
                            std::uint8_t* types, std::int32_t startIndex, std::int32_t endIndex);

}  // namespace tidewell::gdiplus
