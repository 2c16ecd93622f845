#pragma once

// The wrapper set the drawing contexts draw through: the same class names as the static set (static_gdiplus.h),
// in this namespace, over the same flat layer, reached through the binding (gdiplus_binding.h): while the layer
// is not bound every call records GdiplusNotInitialized instead of running. The two sets are never mixed.
//
// Status conventions as in the static set: a constructor that creates a handle stores the creating call's
// status; every other call records a failure, which GetLastStatus returns once (TGPFont's keeps it); an
// operation returning a status returns its own call's; one returning a value starts from 0 (or the value
// named below) and returns it whether or not the call succeeded.
//
// This is the part of the set the GDI+ drawing context needs: graphics, pens, solid and gradient brushes,
// paths, matrices, fonts, string formats, images, bitmaps, cached bitmaps and image attributes.

#include <concepts>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "graphics/gdiplus/flat.h"
#include "graphics/gdiplus/gdiplus_binding.h"
#include "graphics/gdiplus/gdiplus_types.h"

namespace tidewell::gdiplus {

using TGPWrapper = TGPStatusField<TGdiplusBase>;

// Integer forms of the shape operations are templates on this, so that a braced list picks the Single form.
template <class T, class U>
concept Exactly = std::same_as<T, U>;

class TGPMatrix : public TGPWrapper {
 public:
  TGPMatrix();
  TGPMatrix(Single m11, Single m12, Single m21, Single m22, Single dx, Single dy);
  ~TGPMatrix() override;
  // A copy; nil while an earlier failure is unread (nothing is called then).
  TGPMatrix* Clone();
  Status GetElements(TMatrixArray& m);
  Status SetElements(Single m11, Single m12, Single m21, Single m22, Single dx, Single dy);
  Single OffsetX();
  Single OffsetY();
  Status Reset();
  Status Multiply(TGPMatrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status Translate(Single dx, Single dy, MatrixOrder order = MatrixOrderPrepend);
  Status Scale(Single sx, Single sy, MatrixOrder order = MatrixOrderPrepend);
  Status Rotate(Single angle, MatrixOrder order = MatrixOrderPrepend);
  Status RotateAt(Single angle, const TGPPointF& center, MatrixOrder order = MatrixOrderPrepend);
  Status Shear(Single shx, Single shy, MatrixOrder order = MatrixOrderPrepend);
  Status Invert();
  Status TransformPoints(TGPPointF* pts, std::int32_t count = 1);
  // The matrix that maps the rectangle onto the parallelogram of dstplg[0..2] (upper-left, upper-right,
  // lower-left).
  TGPMatrix(const TGPRectF& rect, const TGPPointF* dstplg);
  TGPMatrix(const TGPRect& rect, const TGPPoint* dstplg);
  Status TransformPoints(TGPPoint* pts, std::int32_t count = 1);
  Status TransformVectors(TGPPointF* pts, std::int32_t count = 1);
  Status TransformVectors(TGPPoint* pts, std::int32_t count = 1);
  bool IsInvertible();
  bool IsIdentity();
  bool IsEqual(TGPMatrix* matrix);

 protected:
  explicit TGPMatrix(GpMatrix* handle) : nativeMatrix(handle) {}
  // Stores the handle without touching the status.
  void SetNativeHandle(GpMatrix* handle) { nativeMatrix = handle; }
  GpMatrix* nativeMatrix = nullptr;
  friend class TGPGraphics;
  friend class TGPGradientBrush;
  friend class TGPGraphicsPath;
  friend class TGPRegion;
  friend class TGPPen;
  friend class TGPTextureBrush;
};

class TGPImage;
class TGPImageAttributes;

class TGPBrush : public TGPWrapper {
 public:
  // A brush without a handle: it has nothing to paint with (NotImplemented recorded).
  TGPBrush() { lastResult = NotImplemented; }
  ~TGPBrush() override;
  // A plain brush on a copy of the handle, carrying this brush's status; nil when nothing could be copied.
  virtual TGPBrush* Clone();
  BrushType GetType();

 protected:
  TGPBrush(GpBrush* handle, Status status) : nativeBrush(handle) { lastResult = status; }
  struct Empty {};
  explicit TGPBrush(Empty) {}  // an empty object of a brush kind: null handle, Ok
  // Stores the handle without touching the status.
  void SetNativeHandle(GpBrush* handle) { nativeBrush = handle; }
  GpBrush* nativeBrush = nullptr;
  friend class TGPGraphics;
  friend class TGPPen;
};

class TGPSolidBrush : public TGPBrush {
 public:
  explicit TGPSolidBrush(ARGB color);
  // Returns the recorded status, not the call's.
  Status GetColor(ARGB& color);
  Status SetColor(ARGB color);

 protected:
  TGPSolidBrush() : TGPBrush(Empty{}) {}
  friend class TGPPen;
};

class TGPHatchBrush : public TGPBrush {
 public:
  TGPHatchBrush(HatchStyle style, ARGB foreColor, ARGB backColor = 0xFF000000);
  HatchStyle GetHatchStyle();
  Status GetForegroundColor(ARGB& color);
  Status GetBackgroundColor(ARGB& color);

 protected:
  TGPHatchBrush() : TGPBrush(Empty{}) {}
  friend class TGPPen;
};

class TGPTextureBrush : public TGPBrush {
 public:
  explicit TGPTextureBrush(TGPImage* image, WrapMode wrapMode = WrapModeTile);
  // A part of the image (the rectangle must lie inside it).
  TGPTextureBrush(TGPImage* image, WrapMode wrapMode, const TGPRectF& dstRect);
  TGPTextureBrush(TGPImage* image, WrapMode wrapMode, Single dstX, Single dstY, Single dstWidth, Single dstHeight);
  template <Exactly<TGPRect> R>
  TGPTextureBrush(TGPImage* image, WrapMode wrapMode, const R& dstRect)
      : TGPTextureBrush(image, wrapMode, dstRect.X, dstRect.Y, dstRect.Width, dstRect.Height) {}
  TGPTextureBrush(TGPImage* image, WrapMode wrapMode, std::int32_t dstX, std::int32_t dstY, std::int32_t dstWidth,
                  std::int32_t dstHeight);
  // A part of the image adjusted by the attributes (nil: as it is); the wrap mode is the attributes'.
  TGPTextureBrush(TGPImage* image, const TGPRectF& dstRect, TGPImageAttributes* imageAttributes = nullptr);
  template <Exactly<TGPRect> R>
  TGPTextureBrush(TGPImage* image, const R& dstRect, TGPImageAttributes* imageAttributes = nullptr)
      : TGPBrush(Empty{}) {
    CreateWithAttributes(image, dstRect.X, dstRect.Y, dstRect.Width, dstRect.Height, imageAttributes);
  }
  Status SetTransform(TGPMatrix* matrix);
  Status GetTransform(TGPMatrix* matrix);
  Status ResetTransform();
  Status MultiplyTransform(TGPMatrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(Single dx, Single dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(Single sx, Single sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(Single angle, MatrixOrder order = MatrixOrderPrepend);
  Status SetWrapMode(WrapMode wrapMode);
  WrapMode GetWrapMode();
  // A new image of the brush's picture (the caller's), carrying this brush's status after recording.
  TGPImage* GetImage();

 protected:
  TGPTextureBrush() : TGPBrush(Empty{}) {}
  void CreateWithAttributes(TGPImage* image, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                            TGPImageAttributes* imageAttributes);
  friend class TGPPen;
};

// The interpolation colours and the transform of the two gradient kinds.
class TGPGradientBrush : public TGPBrush {
 public:
  TGPGradientBrush() : TGPBrush(Empty{}) {}
  // Only the two arrays' common length is read or written; a count beyond it is InvalidParameter.
  Status SetInterpolationColors(const ARGB* presetColors, const Single* blendPositions, std::int32_t count);
  std::int32_t GetInterpolationColorCount();
  // The caller's arrays are written only when the call succeeds.
  Status GetInterpolationColors(std::vector<ARGB>& presetColors, std::vector<Single>& blendPositions);
  // Into the caller's arrays of `count` entries. count <= 0: InvalidParameter without a call. A linear
  // gradient's layer writes them itself; a path gradient's colours go through a copy that is handed over
  // whatever the call answers (without colours: InvalidParameter).
  Status GetInterpolationColors(ARGB* presetColors, Single* blendPositions, std::int32_t count);
  Status MultiplyTransform(TGPMatrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status GetTransform(TGPMatrix* matrix);
  Status SetTransform(TGPMatrix* matrix);
  Status ResetTransform();
  Status TranslateTransform(Single dx, Single dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(Single sx, Single sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(Single angle, MatrixOrder order = MatrixOrderPrepend);
  // Blends: factors (share of the second or centre colour) at positions from 0 to 1.
  std::int32_t GetBlendCount();
  Status SetBlend(const Single* blendFactors, const Single* blendPositions, std::int32_t count);
  Status SetBlendBellShape(Single focus, Single scale = 1.0f);
  Status SetBlendTriangularShape(Single focus, Single scale = 1.0f);
  Status SetGammaCorrection(bool useGammaCorrection);
  bool GetGammaCorrection();
  Status SetWrapMode(WrapMode wrapMode);
  WrapMode GetWrapMode();
  Status GetRectangle(TGPRectF& rect);
  Status GetRectangle(TGPRect& rect);

 protected:
  // The call of the brush's own kind: the linear entry point or the path-gradient one.
  template <class L, class P, class... A>
  Status ByKind(L linear, P path, A... args);
};

class TGPLinearGradientBrush : public TGPGradientBrush {
 public:
  TGPLinearGradientBrush(const TGPRectF& rect, ARGB color1, ARGB color2, LinearGradientMode mode);
  TGPLinearGradientBrush(const TGPRectF& rect, ARGB color1, ARGB color2, Single angle, bool isAngleScalable = false);
  TGPLinearGradientBrush(const TGPPointF& point1, const TGPPointF& point2, ARGB color1, ARGB color2);
  template <Exactly<TGPPoint> P>
  TGPLinearGradientBrush(const P& point1, const P& point2, ARGB color1, ARGB color2)
      : TGPLinearGradientBrush(Integer{}, point1, point2, color1, color2) {}
  template <Exactly<TGPRect> R>
  TGPLinearGradientBrush(const R& rect, ARGB color1, ARGB color2, LinearGradientMode mode)
      : TGPLinearGradientBrush(Integer{}, rect, color1, color2, mode) {}
  template <Exactly<TGPRect> R>
  TGPLinearGradientBrush(const R& rect, ARGB color1, ARGB color2, Single angle, bool isAngleScalable = false)
      : TGPLinearGradientBrush(Integer{}, rect, color1, color2, angle, isAngleScalable) {}
  Status SetLinearColors(ARGB color1, ARGB color2);
  // The recorded status; the colours are written only when it is Ok.
  Status GetLinearColors(ARGB& color1, ARGB& color2);
  // count <= 0 or an array missing: InvalidParameter without a call.
  Status GetBlend(Single* blendFactors, Single* blendPositions, std::int32_t count);

 protected:
  struct Integer {};
  TGPLinearGradientBrush(Integer, const TGPPoint& point1, const TGPPoint& point2, ARGB color1, ARGB color2);
  TGPLinearGradientBrush(Integer, const TGPRect& rect, ARGB color1, ARGB color2, LinearGradientMode mode);
  TGPLinearGradientBrush(Integer, const TGPRect& rect, ARGB color1, ARGB color2, Single angle, bool isAngleScalable);
  TGPLinearGradientBrush() = default;
  friend class TGPPen;
};

class TGPGraphicsPath;

class TGPPathGradientBrush : public TGPGradientBrush {
 public:
  explicit TGPPathGradientBrush(TGPGraphicsPath* path);
  TGPPathGradientBrush(const TGPPointF* points, std::int32_t count, WrapMode wrapMode = WrapModeClamp);
  TGPPathGradientBrush(const TGPPoint* points, std::int32_t count, WrapMode wrapMode = WrapModeClamp);
  std::int32_t GetSurroundColorCount();
  // colors missing: InvalidParameter; fewer places than surround colours: InsufficientBuffer; on success count
  // is the number written.
  Status GetSurroundColors(ARGB* colors, std::int32_t& count);
  // nil: InvalidParameter without a call; the getter writes into the given path.
  Status GetGraphicsPath(TGPGraphicsPath* path);
  Status SetGraphicsPath(TGPGraphicsPath* path);
  Status GetCenterPoint(TGPPoint& point);
  template <Exactly<TGPPoint> P>
  Status SetCenterPoint(const P& point) { return SetCenterPointI(point); }
  Status GetBlend(Single* blendFactors, Single* blendPositions, std::int32_t count);
  // Both zeroed first.
  Status GetFocusScales(Single& xScale, Single& yScale);
  Status SetFocusScales(Single xScale, Single yScale);
  // Both return the recorded status.
  Status GetCenterColor(ARGB& color);
  Status SetCenterColor(ARGB color);
  std::int32_t GetPointCount();
  // At most one colour per point: a longer list is InvalidParameter and count stays; on success count is
  // what the layer took.
  Status SetSurroundColors(const ARGB* colors, std::int32_t& count);
  Status GetCenterPoint(TGPPointF& point);
  Status SetCenterPoint(const TGPPointF& point);

 protected:
  Status SetCenterPointI(const TGPPoint& point);
};

class TGPGraphicsPath;
class TGPFontFamily;
class TGPStringFormat;
class TGPGraphics;

// A shape a pen draws at a line end (GdipCreateCustomLineCap); either path may be nil, not both.
class TGPCustomLineCap : public TGPWrapper {
 public:
  TGPCustomLineCap(TGPGraphicsPath* fillPath, TGPGraphicsPath* strokePath, std::int32_t baseCap = LineCap::Flat,
                   Single baseInset = 0);
  // An empty cap (no handle, Ok), to be filled by a pen's GetCustomStartCap/GetCustomEndCap.
  TGPCustomLineCap() = default;
  ~TGPCustomLineCap() override;
  // A copy (the caller's); nil when this cap holds an unread failure after the call.
  TGPCustomLineCap* Clone();
  Status SetStrokeCap(std::int32_t strokeCap) { return SetStrokeCaps(strokeCap, strokeCap); }
  Status SetStrokeCaps(std::int32_t startCap, std::int32_t endCap);
  Status GetStrokeCaps(std::int32_t& startCap, std::int32_t& endCap);
  Status SetStrokeJoin(LineJoin lineJoin);
  LineJoin GetStrokeJoin();
  Status SetBaseCap(std::int32_t baseCap);
  std::int32_t GetBaseCap();
  Status SetBaseInset(Single inset);
  Single GetBaseInset();
  Status SetWidthScale(Single widthScale);
  Single GetWidthScale();

 protected:
  TGPCustomLineCap(GpCustomLineCap* handle, Status status) : nativeCap(handle) { lastResult = status; }
  void SetNativeHandle(GpCustomLineCap* handle) { nativeCap = handle; }
  GpCustomLineCap* nativeCap = nullptr;
  friend class TGPPen;
};

class TGPPen : public TGPWrapper {
 public:
  explicit TGPPen(ARGB color, Single width = 1.0f);
  TGPPen(TGPBrush* brush, Single width = 1.0f);
  ~TGPPen() override;
  std::int32_t GetPenType();
  // A new wrapper of the pen's fill kind on a copy of its brush (the caller's); nil for an unknown kind. A
  // path-gradient fill comes back as a plain brush (NotImplemented recorded in it).
  TGPBrush* GetBrush();
  Status SetWidth(Single width);
  Single GetWidth();
  Status SetColor(ARGB color);
  // WrongState (nothing recorded, color untouched) unless the pen paints one colour; otherwise the recorded
  // status, and color only when that is Ok.
  Status GetColor(ARGB& color);
  Status SetDashStyle(DashStyle style);
  DashStyle GetDashStyle();
  Status SetLineCap(std::int32_t startCap, std::int32_t endCap, std::int32_t dashCap);
  std::int32_t GetStartCap();
  std::int32_t GetEndCap();
  std::int32_t GetDashCap();
  Status SetStartCap(std::int32_t startCap);
  Status SetEndCap(std::int32_t endCap);
  Status SetDashCap(std::int32_t dashCap);
  // A nil cap is passed on as a null handle.
  Status SetCustomStartCap(TGPCustomLineCap* customCap);
  Status SetCustomEndCap(TGPCustomLineCap* customCap);
  // Fills `customCap` with a copy of the pen's cap, releasing the handle it held; nil: InvalidParameter.
  Status GetCustomStartCap(TGPCustomLineCap* customCap);
  Status GetCustomEndCap(TGPCustomLineCap* customCap);
  Status SetLineJoin(LineJoin lineJoin);
  LineJoin GetLineJoin();
  Status SetMiterLimit(Single miterLimit);
  Single GetMiterLimit();
  // A copy (the caller's) carrying the copying call's status, which is also stored here.
  TGPPen* Clone();
  Status SetBrush(TGPBrush* brush);
  Status SetAlignment(PenAlignment penAlignment);
  PenAlignment GetAlignment();
  // The nib's transform: a pen scaled across a line draws it wider (one that cannot be inverted:
  // InvalidParameter).
  Status SetTransform(TGPMatrix* matrix);
  Status GetTransform(TGPMatrix* matrix);
  Status ResetTransform();
  Status MultiplyTransform(TGPMatrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(Single dx, Single dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(Single sx, Single sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(Single angle, MatrixOrder order = MatrixOrderPrepend);
  Single GetDashOffset();
  Status SetDashOffset(Single dashOffset);
  Status SetDashPattern(const Single* dashArray, std::int32_t count);
  std::int32_t GetDashPatternCount();
  Status GetDashPattern(Single* dashArray, std::int32_t count);
  // Pairs of fractions of the width, each pair a band that is painted.
  Status SetCompoundArray(const Single* compoundArray, std::int32_t count);
  std::int32_t GetCompoundArrayCount();
  // count <= 0: InvalidParameter without a call.
  Status GetCompoundArray(Single* compoundArray, std::int32_t count);

 protected:
  TGPPen(GpPen* handle, Status status) : nativePen(handle) { lastResult = status; }
  void SetNativeHandle(GpPen* handle) { nativePen = handle; }
  GpPen* nativePen = nullptr;
  friend class TGPGraphics;
  friend class TGPGraphicsPath;
};

class TGPGraphicsPath : public TGPWrapper {
 public:
  explicit TGPGraphicsPath(FillMode fillMode = FillModeAlternate);
  ~TGPGraphicsPath() override;
  FillMode GetFillMode();
  Status StartFigure();
  Status CloseFigure();
  Status AddLine(const TGPPointF& p1, const TGPPointF& p2);
  Status AddRectangle(const TGPRectF& rect);
  Status AddArc(const TGPRectF& rect, Single startAngle, Single sweepAngle);
  Status AddEllipse(const TGPRectF& rect);
  Status AddPolygon(const TGPPointF* points, std::int32_t count);
  std::int32_t GetPointCount();
  Status GetPathPoints(std::vector<TGPPointF>& points);
  // Into the data's buffers: an empty path leaves none (Count 0); buffers for fewer points are replaced,
  // larger ones kept with their Count.
  Status GetPathData(TPathData& pathData);
  // A nil matrix changes nothing and calls nothing.
  Status Transform(TGPMatrix* matrix);
  Status GetBounds(TGPRectF& bounds, TGPMatrix* matrix = nullptr);

  TGPGraphicsPath(const TGPPointF* points, const std::uint8_t* types, std::int32_t count,
                  FillMode fillMode = FillModeAlternate);
  TGPGraphicsPath(const TGPPoint* points, const std::uint8_t* types, std::int32_t count,
                  FillMode fillMode = FillModeAlternate);
  // A copy of `path` (nil: InvalidParameter recorded, no handle).
  explicit TGPGraphicsPath(TGPGraphicsPath* path);
  // A copy (the caller's), status Ok.
  TGPGraphicsPath* Clone();
  Status Reset();
  Status SetFillMode(FillMode fillmode);
  Status CloseAllFigures();
  // Ends a marked section at the last point.
  Status SetMarker();
  Status ClearMarkers();
  Status Reverse();
  Status GetLastPoint(TGPPointF& lastPoint);
  Status AddLine(Single x1, Single y1, Single x2, Single y2);
  template <Exactly<TGPPoint> P>
  Status AddLine(const P& p1, const P& p2) { return AddLineI(p1, p2); }
  // The integer forms with separate coordinates (templates, so that mixed numbers take the Single form).
  template <Exactly<std::int32_t> I>
  Status AddLine(I x1, I y1, I x2, I y2) {
    return AddLineI(TGPPoint{x1, y1}, TGPPoint{x2, y2});
  }
  Status AddLines(const TGPPointF* points, std::int32_t count);
  Status AddLines(const TGPPoint* points, std::int32_t count);
  Status AddArc(Single x, Single y, Single width, Single height, Single startAngle, Single sweepAngle);
  template <Exactly<TGPRect> R>
  Status AddArc(const R& rect, Single startAngle, Single sweepAngle) { return AddArcI(rect, startAngle, sweepAngle); }
  template <Exactly<std::int32_t> I>
  Status AddArc(I x, I y, I width, I height, Single startAngle, Single sweepAngle) {
    return AddArcI(TGPRect{x, y, width, height}, startAngle, sweepAngle);
  }
  Status AddBezier(const TGPPointF& pt1, const TGPPointF& pt2, const TGPPointF& pt3, const TGPPointF& pt4);
  Status AddBezier(Single x1, Single y1, Single x2, Single y2, Single x3, Single y3, Single x4, Single y4);
  template <Exactly<TGPPoint> P>
  Status AddBezier(const P& pt1, const P& pt2, const P& pt3, const P& pt4) { return AddBezierI(pt1, pt2, pt3, pt4); }
  template <Exactly<std::int32_t> I>
  Status AddBezier(I x1, I y1, I x2, I y2, I x3, I y3, I x4, I y4) {
    return AddBezierI(TGPPoint{x1, y1}, TGPPoint{x2, y2}, TGPPoint{x3, y3}, TGPPoint{x4, y4});
  }
  Status AddBeziers(const TGPPointF* points, std::int32_t count);
  Status AddBeziers(const TGPPoint* points, std::int32_t count);
  Status AddCurve(const TGPPointF* points, std::int32_t count);
  Status AddCurve(const TGPPointF* points, std::int32_t count, Single tension);
  Status AddCurve(const TGPPointF* points, std::int32_t count, std::int32_t offset, std::int32_t numberOfSegments,
                  Single tension);
  Status AddCurve(const TGPPoint* points, std::int32_t count);
  Status AddCurve(const TGPPoint* points, std::int32_t count, Single tension);
  Status AddCurve(const TGPPoint* points, std::int32_t count, std::int32_t offset, std::int32_t numberOfSegments,
                  Single tension);
  Status AddClosedCurve(const TGPPointF* points, std::int32_t count);
  Status AddClosedCurve(const TGPPointF* points, std::int32_t count, Single tension);
  Status AddClosedCurve(const TGPPoint* points, std::int32_t count);
  Status AddClosedCurve(const TGPPoint* points, std::int32_t count, Single tension);
  template <Exactly<TGPRect> R>
  Status AddRectangle(const R& rect) { return AddRectangleI(rect); }
  Status AddRectangles(const TGPRectF* rects, std::int32_t count);
  Status AddRectangles(const TGPRect* rects, std::int32_t count);
  Status AddEllipse(Single x, Single y, Single width, Single height);
  template <Exactly<TGPRect> R>
  Status AddEllipse(const R& rect) { return AddEllipseI(rect); }
  template <Exactly<std::int32_t> I>
  Status AddEllipse(I x, I y, I width, I height) {
    return AddEllipseI(TGPRect{x, y, width, height});
  }
  Status AddPie(const TGPRectF& rect, Single startAngle, Single sweepAngle);
  Status AddPie(Single x, Single y, Single width, Single height, Single startAngle, Single sweepAngle);
  template <Exactly<TGPRect> R>
  Status AddPie(const R& rect, Single startAngle, Single sweepAngle) { return AddPieI(rect, startAngle, sweepAngle); }
  template <Exactly<std::int32_t> I>
  Status AddPie(I x, I y, I width, I height, Single startAngle, Single sweepAngle) {
    return AddPieI(TGPRect{x, y, width, height}, startAngle, sweepAngle);
  }
  Status AddPolygon(const TGPPoint* points, std::int32_t count);
  // A nil path is passed on as a null handle.
  Status AddPath(TGPGraphicsPath* addingPath, bool connect);
  // Text outlines (UTF-8); family and format may be nil.
  Status AddString(const std::string& string_, TGPFontFamily* family, std::int32_t style, Single emSize,
                   const TGPPointF& origin, TGPStringFormat* format);
  Status AddString(const std::string& string_, TGPFontFamily* family, std::int32_t style, Single emSize,
                   const TGPRectF& layoutRect, TGPStringFormat* format);
  template <Exactly<TGPPoint> P>
  Status AddString(const std::string& string_, TGPFontFamily* family, std::int32_t style, Single emSize,
                   const P& origin, TGPStringFormat* format) {
    return AddStringI(string_, kWholeText, family, style, emSize, TGPRect{origin.X, origin.Y, 0, 0}, format);
  }
  template <Exactly<TGPRect> R>
  Status AddString(const std::string& string_, TGPFontFamily* family, std::int32_t style, Single emSize,
                   const R& layoutRect, TGPStringFormat* format) {
    return AddStringI(string_, kWholeText, family, style, emSize, layoutRect, format);
  }
  // The first `length` UTF-16 units of the text (-1: the whole text; a length beyond it is cut to it).
  Status AddString(const std::string& string_, std::int32_t length, TGPFontFamily* family, std::int32_t style,
                   Single emSize, const TGPPointF& origin, TGPStringFormat* format);
  Status AddString(const std::string& string_, std::int32_t length, TGPFontFamily* family, std::int32_t style,
                   Single emSize, const TGPRectF& layoutRect, TGPStringFormat* format);
  template <Exactly<TGPPoint> P>
  Status AddString(const std::string& string_, std::int32_t length, TGPFontFamily* family, std::int32_t style,
                   Single emSize, const P& origin, TGPStringFormat* format) {
    return AddStringI(string_, length, family, style, emSize, TGPRect{origin.X, origin.Y, 0, 0}, format);
  }
  template <Exactly<TGPRect> R>
  Status AddString(const std::string& string_, std::int32_t length, TGPFontFamily* family, std::int32_t style,
                   Single emSize, const R& layoutRect, TGPStringFormat* format) {
    return AddStringI(string_, length, family, style, emSize, layoutRect, format);
  }
  Status GetBounds(TGPRectF& bounds, TGPMatrix* matrix, TGPPen* pen);
  Status GetBounds(TGPRect& bounds, TGPMatrix* matrix = nullptr, TGPPen* pen = nullptr);
  // Curves become lines no further than `flatness` from them; the matrix (may be nil) applies first.
  Status Flatten(TGPMatrix* matrix = nullptr, Single flatness = kFlatnessDefault);
  // The outline of what the pen covers (pen must be given; matrix may be nil).
  Status Widen(TGPPen* pen, TGPMatrix* matrix = nullptr, Single flatness = kFlatnessDefault);
  // The outline of the area the path covers under winding fill.
  Status Outline(TGPMatrix* matrix = nullptr, Single flatness = kFlatnessDefault);
  // Onto 3 or 4 destination points from srcRect (matrix may be nil).
  Status Warp(const TGPPointF* destPoints, std::int32_t count, const TGPRectF& srcRect, TGPMatrix* matrix = nullptr,
              WarpMode warpMode = WarpModePerspective, Single flatness = kFlatnessDefault);
  Status GetPathTypes(std::uint8_t* types, std::int32_t count);
  Status GetPathPoints(TGPPointF* points, std::int32_t count);
  Status GetPathPoints(TGPPoint* points, std::int32_t count);
  // False when the call fails; g may be nil.
  bool IsVisible(const TGPPointF& point, TGPGraphics* g = nullptr);
  bool IsVisible(Single x, Single y, TGPGraphics* g = nullptr);
  template <Exactly<TGPPoint> P>
  bool IsVisible(const P& point, TGPGraphics* g = nullptr) { return IsVisibleI(point, g); }
  template <Exactly<std::int32_t> I>
  bool IsVisible(I x, I y, TGPGraphics* g = nullptr) {
    return IsVisibleI(TGPPoint{x, y}, g);
  }
  // Under the pen's stroke; pen and g may be nil.
  bool IsOutlineVisible(const TGPPointF& point, TGPPen* pen, TGPGraphics* g = nullptr);
  bool IsOutlineVisible(Single x, Single y, TGPPen* pen, TGPGraphics* g = nullptr);
  template <Exactly<TGPPoint> P>
  bool IsOutlineVisible(const P& point, TGPPen* pen, TGPGraphics* g = nullptr) { return IsOutlineVisibleI(point, pen, g); }
  template <Exactly<std::int32_t> I>
  bool IsOutlineVisible(I x, I y, TGPPen* pen, TGPGraphics* g = nullptr) {
    return IsOutlineVisibleI(TGPPoint{x, y}, pen, g);
  }

  static constexpr Single kFlatnessDefault = 0.25f;
  // A length that stands for the whole text, however long.
  static constexpr std::int32_t kWholeText = std::numeric_limits<std::int32_t>::max();

 protected:
  // The integer forms (templates above, so that a braced list means the Single form).
  Status AddLineI(const TGPPoint& p1, const TGPPoint& p2);
  Status AddArcI(const TGPRect& rect, Single startAngle, Single sweepAngle);
  Status AddBezierI(const TGPPoint& pt1, const TGPPoint& pt2, const TGPPoint& pt3, const TGPPoint& pt4);
  Status AddRectangleI(const TGPRect& rect);
  Status AddEllipseI(const TGPRect& rect);
  Status AddPieI(const TGPRect& rect, Single startAngle, Single sweepAngle);
  bool IsVisibleI(const TGPPoint& point, TGPGraphics* g);
  bool IsOutlineVisibleI(const TGPPoint& point, TGPPen* pen, TGPGraphics* g);
  Status AddStringI(const std::string& string_, std::int32_t length, TGPFontFamily* family, std::int32_t style,
                    Single emSize, const TGPRect& layoutRect, TGPStringFormat* format);
  explicit TGPGraphicsPath(GpPath* handle) : nativePath(handle) {}
  void SetNativeHandle(GpPath* handle) { nativePath = handle; }
  GpPath* nativePath = nullptr;
  friend class TGPGraphics;
  friend class TGPPathGradientBrush;
  friend class TGPCustomLineCap;
  friend class TGPRegion;
  friend class TGPGradientBrush;
};

class TGPGraphics;

// An area: infinite when made without a shape.
class TGPRegion : public TGPWrapper {
 public:
  TGPRegion();
  explicit TGPRegion(const TGPRectF& rect);
  explicit TGPRegion(const TGPRect& rect);
  explicit TGPRegion(TGPGraphicsPath* path);
  ~TGPRegion() override;
  // A region of a Windows region handle: there are none here, so nil and nothing recorded.
  static TGPRegion* FromHRGN(HRGN hRgn);
  // A copy (the caller's) with status Ok; the clone call's status is recorded in this region.
  TGPRegion* Clone();
  Status MakeInfinite();
  Status MakeEmpty();
  // Xor is the union less the intersection; Complement is the shape less this region (empty while this region
  // is infinite).
  Status Intersect(const TGPRectF& rect) { return Combine(rect, CombineModeIntersect); }
  Status Union(const TGPRectF& rect) { return Combine(rect, CombineModeUnion); }
  Status Xor_(const TGPRectF& rect) { return Combine(rect, CombineModeXor); }
  Status Exclude(const TGPRectF& rect) { return Combine(rect, CombineModeExclude); }
  Status Complement(const TGPRectF& rect) { return Combine(rect, CombineModeComplement); }
  Status Intersect(TGPGraphicsPath* path) { return Combine(path, CombineModeIntersect); }
  Status Union(TGPGraphicsPath* path) { return Combine(path, CombineModeUnion); }
  Status Xor_(TGPGraphicsPath* path) { return Combine(path, CombineModeXor); }
  Status Exclude(TGPGraphicsPath* path) { return Combine(path, CombineModeExclude); }
  Status Complement(TGPGraphicsPath* path) { return Combine(path, CombineModeComplement); }
  Status Intersect(TGPRegion* region) { return Combine(region, CombineModeIntersect); }
  Status Union(TGPRegion* region) { return Combine(region, CombineModeUnion); }
  Status Xor_(TGPRegion* region) { return Combine(region, CombineModeXor); }
  Status Exclude(TGPRegion* region) { return Combine(region, CombineModeExclude); }
  Status Complement(TGPRegion* region) { return Combine(region, CombineModeComplement); }
  Status Translate(Single dx, Single dy);
  // A nil matrix is InvalidParameter without a call.
  Status Transform(TGPMatrix* matrix);
  Status GetBounds(TGPRectF& rect, TGPGraphics* g);
  // Windows region handles are not offered: NotImplemented.
  HRGN GetHRGN(TGPGraphics* g);
  // False when the call fails.
  bool IsEmpty(TGPGraphics* g);
  bool IsInfinite(TGPGraphics* g);
  bool IsEqual(TGPRegion* region, TGPGraphics* g);
  // False when the call fails.
  bool IsVisible(const TGPPointF& point, TGPGraphics* g = nullptr);
  bool IsVisible(const TGPRectF& rect, TGPGraphics* g = nullptr);
  // The region under the matrix as whole-pixel rectangles; a nil matrix is InvalidParameter without a call.
  std::uint32_t GetRegionScansCount(TGPMatrix* matrix);
  Status GetRegionScans(TGPMatrix* matrix, std::vector<TGPRectF>& rects);
  // Into the caller's array, which must hold GetRegionScansCount rectangles (nil: the count only); count is
  // the number the region has. A nil matrix is InvalidParameter without a call.
  Status GetRegionScans(TGPMatrix* matrix, TGPRectF* rects, std::int32_t& count);
  Status GetRegionScans(TGPMatrix* matrix, TGPRect* rects, std::int32_t& count);

  // From data GetData wrote (anything else: InvalidParameter, no handle).
  TGPRegion(const std::uint8_t* regionData, std::int32_t size);
  // Windows region handles do not exist here: no handle, NotImplemented. The flags only tell the forms apart.
  TGPRegion(HRGN hRgn, bool Dummy1, bool Dummy2);
  std::uint32_t GetDataSize();
  // At least GetDataSize bytes (fewer: InsufficientBuffer); sizeFilled may be nil.
  Status GetData(std::uint8_t* buffer, std::uint32_t bufferSize, std::uint32_t* sizeFilled = nullptr);
  template <Exactly<TGPRect> R>
  Status Intersect(const R& rect) { return CombineI(rect, CombineModeIntersect); }
  template <Exactly<TGPRect> R>
  Status Union(const R& rect) { return CombineI(rect, CombineModeUnion); }
  template <Exactly<TGPRect> R>
  Status Xor_(const R& rect) { return CombineI(rect, CombineModeXor); }
  template <Exactly<TGPRect> R>
  Status Exclude(const R& rect) { return CombineI(rect, CombineModeExclude); }
  template <Exactly<TGPRect> R>
  Status Complement(const R& rect) { return CombineI(rect, CombineModeComplement); }
  template <std::same_as<std::int32_t> I>
  Status Translate(I dx, I dy) { return TranslateI(dx, dy); }
  Status GetBounds(TGPRect& rect, TGPGraphics* g);
  bool IsVisible(Single x, Single y, TGPGraphics* g = nullptr) { return IsVisible(TGPPointF{x, y}, g); }
  bool IsVisible(Single x, Single y, Single width, Single height, TGPGraphics* g = nullptr) {
    return IsVisible(TGPRectF{x, y, width, height}, g);
  }
  template <Exactly<TGPPoint> P>
  bool IsVisible(const P& point, TGPGraphics* g = nullptr) { return IsVisibleI(point, g); }
  template <Exactly<TGPRect> R>
  bool IsVisible(const R& rect, TGPGraphics* g = nullptr) { return IsVisibleI(rect, g); }
  template <Exactly<std::int32_t> I>
  bool IsVisible(I x, I y, TGPGraphics* g = nullptr) {
    return IsVisibleI(TGPPoint{x, y}, g);
  }
  template <Exactly<std::int32_t> I>
  bool IsVisible(I x, I y, I width, I height, TGPGraphics* g = nullptr) {
    return IsVisibleI(TGPRect{x, y, width, height}, g);
  }
  Status GetRegionScans(TGPMatrix* matrix, std::vector<TGPRect>& rects);

 protected:
  TGPRegion(GpRegion* handle, Status status) : nativeRegion(handle) { lastResult = status; }
  void SetNativeHandle(GpRegion* handle) { nativeRegion = handle; }
  Status Combine(const TGPRectF& rect, CombineMode mode);
  Status Combine(TGPGraphicsPath* path, CombineMode mode);
  Status Combine(TGPRegion* region, CombineMode mode);
  Status CombineI(const TGPRect& rect, CombineMode mode);
  Status TranslateI(std::int32_t dx, std::int32_t dy);
  bool IsVisibleI(const TGPPoint& point, TGPGraphics* g);
  bool IsVisibleI(const TGPRect& rect, TGPGraphics* g);
  // The scans counted, then read into a buffer of that size by `read`.
  template <class R, class F>
  Status Scans(TGPMatrix* matrix, std::vector<R>& rects, F read);
  GpRegion* nativeRegion = nullptr;
  friend class TGPGraphics;
};

class TGPFontCollection;

class TGPFontFamily : public TGPWrapper {
 public:
  // fontCollection may be nil (the installed families).
  explicit TGPFontFamily(const std::string& name, TGPFontCollection* fontCollection = nullptr);
  TGPFontFamily() = default;
  ~TGPFontFamily() override;
  // The name as the layer hands it over in a buffer of 32 UTF-16 units: a longer one comes back cut to 32.
  Status GetFamilyName(std::string& name, LANGID language = 0);
  // Whether the object holds a family (no call).
  bool IsAvailable() const { return nativeFamily != nullptr; }
  // One shared family each, made on first request and freed at shut-down (never free them).
  static TGPFontFamily* GenericSansSerif();
  static TGPFontFamily* GenericSerif();
  static TGPFontFamily* GenericMonospace();

  // Metrics and copies. The metrics are in the family's design units (0 after a failure); a style the
  // family cannot give, or a failed call, is not available. Clone always makes a new family (the
  // caller's), carrying this family's status after the copying call.
  std::uint16_t GetEmHeight(std::int32_t style);
  std::uint16_t GetCellAscent(std::int32_t style);
  std::uint16_t GetCellDescent(std::int32_t style);
  std::uint16_t GetLineSpacing(std::int32_t style);
  bool IsStyleAvailable(std::int32_t style);
  TGPFontFamily* Clone();

 protected:
  TGPFontFamily(GpFontFamily* handle, Status status) : nativeFamily(handle) { lastResult = status; }
  std::uint16_t Metric(Status (*f)(const GpFontFamily*, std::int32_t, std::uint16_t*), std::int32_t style);

 protected:
  GpFontFamily* nativeFamily = nullptr;
  friend class TGPGraphicsPath;
  friend class TGPFont;
  friend class TGPFontCollection;
  template <class T, class H>
  friend T* MakeGeneric(TGdiplusBase*& slot, Status (*make)(H**));
};

class TGPFont : public TGPWrapper {
 public:
  // A font of the named family; an unknown family gives the generic sans-serif one.
  TGPFont(const std::string& familyName, Single emSize, std::int32_t style = FontStyle::Regular,
          Unit unit = UnitPoint, TGPFontCollection* fontCollection = nullptr);
  ~TGPFont() override;
  std::int32_t GetStyle();
  Single GetSize();

  // A font of `family` (nil: a null handle, so InvalidParameter).
  TGPFont(TGPFontFamily* family, Single emSize, std::int32_t style = FontStyle::Regular, Unit unit = UnitPoint);
  // The font of a device context (a canvas here) or of a logical font record (em in pixels, world unit). A
  // null logfont, and any hfont (no font handle can be read here), asks for the device context's font.
  explicit TGPFont(HDC hdc);
  TGPFont(HDC hdc, const LOGFONTA* logfont);
  TGPFont(HDC hdc, const LOGFONTW* logfont);
  TGPFont(HDC hdc, HFONT hfont);
  // The record's lfHeight is zeroed first; g may be nil (InvalidParameter: the em is given in its pixels).
  Status GetLogFontA(TGPGraphics* g, LOGFONTA& logfontA);
  Status GetLogFontW(TGPGraphics* g, LOGFONTW& logfontW);
  // Always a new font (the caller's), carrying this font's status after the copying call.
  TGPFont* Clone();
  bool IsAvailable() const { return nativeFont != nullptr; }
  Unit GetUnit();
  // The line spacing in the graphics' page units (g may be nil: pixels at 96 dpi), or in pixels at `dpi`.
  Single GetHeight(const TGPGraphics* graphics);
  Single GetHeight(Single dpi);

  // Fills `family`, releasing the handle it held.
  Status GetFamily(TGPFontFamily* family);
  // The font keeps its failure: reading it does not reset it.
  Status GetLastStatus() const { return lastResult; }

 protected:
  TGPFont(GpFont* handle, Status status) : nativeFont(handle) { lastResult = status; }
  void SetNativeHandle(GpFont* handle) { nativeFont = handle; }
  GpFont* nativeFont = nullptr;
  friend class TGPGraphics;
};

// A set of families. Nothing in this set hands out a collection handle, so a plain collection has none and its
// calls fail; the status field stores every status, Ok included, and reading it does not reset it.
class TGPFontCollection : public TGdiplusBase {
 public:
  TGPFontCollection() = default;
  ~TGPFontCollection() override = default;  // owns nothing
  std::int32_t GetFamilyCount();
  // Fills the first numFound of `gpfamilies` (each releasing the handle it held). numSought below 1 or beyond
  // the span is InvalidParameter.
  Status GetFamilies(std::int32_t numSought, std::span<TGPFontFamily> gpfamilies, std::int32_t& numFound);
  Status GetLastStatus() const { return lastResult; }

 protected:
  Status RecordStatus(Status s) { return lastResult = s; }
  GpFontCollection* nativeFontCollection = nullptr;
  friend class TGPFontFamily;
  friend class TGPFont;
  Status lastResult = Ok;
};

class TGPStringFormat : public TGPWrapper {
 public:
  explicit TGPStringFormat(std::int32_t formatFlags = 0, LANGID language = 0);
  // A copy of `format` (nil: InvalidParameter recorded, no handle).
  explicit TGPStringFormat(TGPStringFormat* format);
  ~TGPStringFormat() override;
  // A copy (the caller's); nil when the copy fails. The copying call's status replaces the recorded one.
  TGPStringFormat* Clone();
  // One shared format each, made on first request and freed at shut-down (never free them).
  static TGPStringFormat* GenericDefault();
  static TGPStringFormat* GenericTypographic();
  std::int32_t GetFormatFlags();
  Status SetAlignment(StringAlignment align);
  StringAlignment GetAlignment();
  Status SetLineAlignment(StringAlignment align);
  StringAlignment GetLineAlignment();
  Status SetTrimming(StringTrimming trimming);
  StringTrimming GetTrimming();
  Status SetHotkeyPrefix(HotkeyPrefix prefix);
  HotkeyPrefix GetHotkeyPrefix();
  Status SetMeasurableCharacterRanges(std::span<const TCharacterRange> ranges);
  // rangeCount ranges from `ranges`.
  Status SetMeasurableCharacterRanges(std::int32_t rangeCount, const TCharacterRange* ranges);
  std::int32_t GetMeasurableCharacterRangeCount();

  Status SetFormatFlags(std::int32_t flags);
  // The first stop lies firstTabOffset + tabStops[0] from the line's start, each further one its distance
  // after the one before; the last distance repeats.
  Status SetTabStops(Single firstTabOffset, std::int32_t count, const Single* tabStops);
  std::int32_t GetTabStopCount();
  // Fills at most `count` distances and the first offset.
  Status GetTabStops(std::int32_t count, Single& firstTabOffset, Single* tabStops);
  Status SetDigitSubstitution(LANGID language, StringDigitSubstitute substitute);
  LANGID GetDigitSubstitutionLanguage();
  StringDigitSubstitute GetDigitSubstitutionMethod();

 protected:
  TGPStringFormat(GpStringFormat* handle, Status status) : nativeFormat(handle) { lastResult = status; }
  GpStringFormat* nativeFormat = nullptr;
  friend class TGPGraphics;
  friend class TGPGraphicsPath;
  template <class T, class H>
  friend T* MakeGeneric(TGdiplusBase*& slot, Status (*make)(H**));
};

// ---- images, bitmaps, cached bitmaps, image attributes ------------------------------------------------------------

class TGPImage : public TGPWrapper {
 public:
  // A missing or unreadable file leaves a null handle and the failure recorded.
  explicit TGPImage(const std::string& filename, bool useEmbeddedColorManagement = false);
  explicit TGPImage(IStream* stream, bool useEmbeddedColorManagement = false);
  ~TGPImage() override;
  // New images (the caller's) from the matching constructor.
  static TGPImage* FromFile(const std::string& filename, bool useEmbeddedColorManagement = false);
  static TGPImage* FromStream(IStream* stream, bool useEmbeddedColorManagement = false);
  // A new image on a copy of the handle, carrying this image's status after recording (the caller's).
  TGPImage* Clone();
  // encoderParams may be nil.
  Status Save(const std::string& filename, const CLSID& clsidEncoder, const EncoderParameters* encoderParams = nullptr);
  Status Save(IStream* stream, const CLSID& clsidEncoder, const EncoderParameters* encoderParams = nullptr);
  Status SaveAdd(const EncoderParameters* encoderParams);
  // A nil image is InvalidParameter without a call.
  Status SaveAdd(TGPImage* newImage, const EncoderParameters* encoderParams);
  ImageType GetType();
  // (0, 0) when the call fails.
  Status GetPhysicalDimension(TGPSizeF& size);
  // srcUnit is zeroed first.
  Status GetBounds(TGPRectF& srcRect, Unit& srcUnit);
  std::uint32_t GetWidth();
  std::uint32_t GetHeight();
  Single GetHorizontalResolution();
  Single GetVerticalResolution();
  std::uint32_t GetFlags();
  Status GetRawFormat(GUID& format);
  PixelFormat GetPixelFormat();
  std::int32_t GetPaletteSize();
  Status GetPalette(ColorPalette* palette, std::int32_t size);
  Status SetPalette(const ColorPalette* palette);
  // A new image (the caller's) carrying this image's status after recording; nil when the call made none.
  TGPImage* GetThumbnailImage(std::uint32_t thumbWidth, std::uint32_t thumbHeight, ImageAbort callback = nullptr,
                              void* callbackData = nullptr);
  std::uint32_t GetFrameDimensionsCount();
  Status GetFrameDimensionsList(GUID* dimensionIDs, std::uint32_t count);
  std::uint32_t GetFrameCount(const GUID& dimensionID);
  Status SelectActiveFrame(const GUID& dimensionID, std::uint32_t frameIndex);
  Status RotateFlip(RotateFlipType rotateFlipType);
  std::uint32_t GetPropertyCount();
  Status GetPropertyIdList(std::uint32_t numOfProperty, std::uint32_t* list);
  std::uint32_t GetPropertyItemSize(std::uint32_t propId);
  Status GetPropertyItem(std::uint32_t propId, std::uint32_t propSize, PropertyItem* buffer);
  // Both zeroed first.
  Status GetPropertySize(std::uint32_t& totalBufferSize, std::uint32_t& numProperties);
  Status GetAllPropertyItems(std::uint32_t totalBufferSize, std::uint32_t numProperties, PropertyItem* allItems);
  Status RemovePropertyItem(std::uint32_t propId);
  Status SetPropertyItem(const PropertyItem& item);
  std::uint32_t GetEncoderParameterListSize(const CLSID& clsidEncoder);
  Status GetEncoderParameterList(const CLSID& clsidEncoder, std::uint32_t size, EncoderParameters* buffer);

 protected:
  TGPImage() = default;
  TGPImage(GpImage* handle, Status status) : nativeImage(handle) { lastResult = status; }
  void SetNativeHandle(GpImage* handle) { nativeImage = handle; }
  // A value read from the image: starts as `value`, the layer writes it, the status is recorded.
  template <class T, class Get>
  T ValueOf(Get get, T value) {
    RecordStatus(CallBound(get, nativeImage, &value));
    return value;
  }
  GpImage* nativeImage = nullptr;
  Status loadStatus = Ok;  // never written
  friend class TGPGraphics;
  friend class TGPTextureBrush;
  friend class TGPCachedBitmap;
};

class TGPBitmap : public TGPImage {
 public:
  explicit TGPBitmap(const std::string& filename, bool useEmbeddedColorManagement = false);
  explicit TGPBitmap(IStream* stream, bool useEmbeddedColorManagement = false);
  static TGPBitmap* FromFile(const std::string& filename, bool useEmbeddedColorManagement = false);
  static TGPBitmap* FromStream(IStream* stream, bool useEmbeddedColorManagement = false);
  // On the caller's pixels (stride bytes a row). 32-bit ARGB and PARGB pixels are shared: the bitmap reads and
  // writes the caller's buffer, which must outlive the bitmap. Pixels of the other formats are copied in.
  TGPBitmap(std::int32_t width, std::int32_t height, std::int32_t stride, PixelFormat format, std::uint8_t* scan0);
  TGPBitmap(std::int32_t width, std::int32_t height, PixelFormat format = PixelFormats::ARGB32);
  // target must be given.
  TGPBitmap(std::int32_t width, std::int32_t height, TGPGraphics* target);
  // A device-independent bitmap in memory (info header, pixels apart): the uncompressed 24- and 32-bit layouts
  // are copied in; other layouts answer NotImplemented with a null handle.
  TGPBitmap(const void* gdiBitmapInfo, void* gdiBitmapData);
  // Windows bitmaps and icons do not exist here: NotImplemented, null handle.
  TGPBitmap(HBITMAP hbm, HPALETTE hpal);
  TGPBitmap(HICON hicon, std::int32_t dummy1);
  // A compiled-in bitmap resource (see GdipCreateBitmapFromResource); the module handle is not needed.
  TGPBitmap(HINSTANCE hInstance, const std::string& bitmapName);
  static TGPBitmap* FromBITMAPINFO(const void* gdiBitmapInfo, void* gdiBitmapData);
  static TGPBitmap* FromHBITMAP(HBITMAP hbm, HPALETTE hpal);
  static TGPBitmap* FromHICON(HICON hicon);
  static TGPBitmap* FromResource(HINSTANCE hInstance, const std::string& bitmapName);
  // A part as a new bitmap (the caller's); nil on failure. The integer forms store their own status (a success
  // clears an earlier failure); the Single forms record it and refuse while any failure is unread.
  TGPBitmap* Clone(const TGPRect& rect, PixelFormat format);
  TGPBitmap* Clone(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, PixelFormat format);
  TGPBitmap* Clone(const TGPRectF& rect, PixelFormat format);
  TGPBitmap* Clone(Single x, Single y, Single width, Single height, PixelFormat format);
  using TGPImage::Clone;
  // color is zeroed first.
  Status GetPixel(std::int32_t x, std::int32_t y, ARGB& color);
  Status SetPixel(std::int32_t x, std::int32_t y, ARGB color);
  Status SetResolution(Single xdpi, Single ydpi);
  // The part's pixels in `format` until UnlockBits (see GdipBitmapLockBits).
  Status LockBits(const TGPRect& rect, std::uint32_t flags, PixelFormat format, BitmapData& lockedBitmapData);
  Status UnlockBits(BitmapData& lockedBitmapData);
  Status GetHBITMAP(ARGB colorBackground, HBITMAP& hbmReturn);
  Status GetHICON(HICON& hicon);

 protected:
  explicit TGPBitmap(GpBitmap* handle) : TGPImage(handle, Ok) {}
};

class TGPGraphics;

// A bitmap prepared for drawing on one graphics object (TGPGraphics::DrawCachedBitmap).
class TGPCachedBitmap : public TGPWrapper {
 public:
  // Both must be given (InvalidParameter, no call).
  TGPCachedBitmap(TGPBitmap* bitmap, TGPGraphics* graphics);
  ~TGPCachedBitmap() override;

 protected:
  GpCachedBitmap* nativeCachedBitmap = nullptr;
  friend class TGPGraphics;
};

// Colour adjustments for drawing images; each applies to one kind of object (ColorAdjustType). Every operation
// records its status and returns it.
class TGPImageAttributes : public TGPWrapper {
 public:
  TGPImageAttributes();
  ~TGPImageAttributes() override;
  // A new object (the caller's) carrying this object's status after recording.
  TGPImageAttributes* Clone();
  Status SetToIdentity(ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status Reset(ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status SetColorMatrix(const ColorMatrix& colorMatrix, ColorMatrixFlags mode = ColorMatrixFlagsDefault,
                        ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status ClearColorMatrix(ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status SetColorMatrices(const ColorMatrix& colorMatrix, const ColorMatrix& grayMatrix,
                          ColorMatrixFlags mode = ColorMatrixFlagsDefault,
                          ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status ClearColorMatrices(ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status SetThreshold(Single threshold, ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status ClearThreshold(ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status SetGamma(Single gamma, ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status ClearGamma(ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status SetNoOp(ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status ClearNoOp(ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status SetColorKey(ARGB colorLow, ARGB colorHigh, ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status ClearColorKey(ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status SetOutputChannel(ColorChannelFlags channelFlags, ColorAdjustType type_ = ColorAdjustTypeDefault);
  // Passes ColorChannelFlagsLast with the flag off.
  Status ClearOutputChannel(ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status SetOutputChannelColorProfile(const std::string& colorProfileFilename,
                                      ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status ClearOutputChannelColorProfile(ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status SetRemapTable(std::uint32_t mapSize, const ColorMap* map, ColorAdjustType type_ = ColorAdjustTypeDefault);
  Status ClearRemapTable(ColorAdjustType type_ = ColorAdjustTypeDefault);
  // The remap table of brushes.
  Status SetBrushRemapTable(std::uint32_t mapSize, const ColorMap* map);
  Status ClearBrushRemapTable();
  Status SetWrapMode(WrapMode wrap, ARGB color = 0xFF000000, bool clamp = false);
  Status GetAdjustedPalette(ColorPalette* colorPalette, ColorAdjustType colorAdjustType);

 protected:
  TGPImageAttributes(GpImageAttributes* imageAttr, Status status) : nativeImageAttr(imageAttr) { lastResult = status; }
  void SetNativeHandle(GpImageAttributes* imageAttr) { nativeImageAttr = imageAttr; }
  GpImageAttributes* nativeImageAttr = nullptr;
  friend class TGPGraphics;
  friend class TGPTextureBrush;
};

class TGPGraphics : public TGPWrapper {
 public:
  // On the program's canvas (the device context).
  explicit TGPGraphics(HDC hdc);
  // The same; the two numbers only tell this form from the others and are ignored.
  TGPGraphics(HDC hdc, std::int32_t Dummy1, std::int32_t Dummy2);
  // On an image; a nil image gives a null handle and Ok.
  explicit TGPGraphics(TGPImage* image);
  ~TGPGraphics() override;

  // Leaves the status field alone.
  void Flush(FlushIntention intention = FlushIntentionFlush);
  Status Clear(ARGB color);
  GraphicsState Save();
  Status Restore(GraphicsState state);
  Status SetSmoothingMode(std::int32_t mode);
  // -1 when the call fails.
  std::int32_t GetSmoothingMode();
  Status SetPixelOffsetMode(std::int32_t mode);
  Status SetCompositingQuality(std::int32_t quality);
  Status SetTextRenderingHint(TextRenderingHint mode);
  TextRenderingHint GetTextRenderingHint();
  Status SetTransform(TGPMatrix* matrix);
  Status GetTransform(TGPMatrix* matrix);
  Status ResetTransform();
  Status MultiplyTransform(TGPMatrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(Single dx, Single dy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(Single angle, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(Single sx, Single sy, MatrixOrder order = MatrixOrderPrepend);
  Status SetClip(const TGPRectF& rect, CombineMode mode = CombineModeReplace);
  Status SetClip(TGPGraphicsPath* path, CombineMode mode = CombineModeReplace);
  Status ResetClip();

  Status DrawLine(TGPPen* pen, const TGPPointF& p1, const TGPPointF& p2);
  Status DrawLines(TGPPen* pen, const TGPPointF* points, std::int32_t count);
  Status DrawPolygon(TGPPen* pen, const TGPPointF* points, std::int32_t count);
  Status DrawArc(TGPPen* pen, Single x, Single y, Single w, Single h, Single startAngle, Single sweepAngle);
  Status DrawEllipse(TGPPen* pen, Single x, Single y, Single w, Single h);
  Status DrawPath(TGPPen* pen, TGPGraphicsPath* path);
  Status FillPath(TGPBrush* brush, TGPGraphicsPath* path);
  // Without a fill mode: alternate.
  Status FillPolygon(TGPBrush* brush, const TGPPointF* points, std::int32_t count, FillMode mode = FillModeAlternate);
  // ---- images: the image may be nil (a null handle), so may the attributes; the callback is passed through.
  Status DrawImage(TGPImage* image, Single x, Single y);
  Status DrawImage(TGPImage* image, const TGPPointF& point);
  Status DrawImage(TGPImage* image, Single x, Single y, Single w, Single h);
  Status DrawImage(TGPImage* image, const TGPRectF& rect);
  // Onto three (upper-left, upper-right, lower-left) or four destination points; any other count or no points
  // is InvalidParameter without a call.
  Status DrawImage(TGPImage* image, const TGPPointF* destPoints, std::int32_t count);
  Status DrawImage(TGPImage* image, Single x, Single y, Single srcx, Single srcy, Single srcwidth, Single srcheight,
                   Unit srcUnit);
  Status DrawImage(TGPImage* image, const TGPRectF& destRect, Single srcx, Single srcy, Single srcwidth,
                   Single srcheight, Unit srcUnit, TGPImageAttributes* imageAttributes = nullptr,
                   ImageAbort callback = nullptr, void* callbackData = nullptr);
  // No check of the count here.
  Status DrawImage(TGPImage* image, const TGPPointF* destPoints, std::int32_t count, Single srcx, Single srcy,
                   Single srcwidth, Single srcheight, Unit srcUnit, TGPImageAttributes* imageAttributes = nullptr,
                   ImageAbort callback = nullptr, void* callbackData = nullptr);
  // Integer forms: on integer points and rectangles, and with separate integer coordinates (templates, so that
  // a call with mixed numbers takes the Single form).
  template <Exactly<std::int32_t> I>
  Status DrawImage(TGPImage* image, I x, I y) {
    return Call(GdipDrawImageI, NativeImage(image), x, y);
  }
  template <Exactly<std::int32_t> I>
  Status DrawImage(TGPImage* image, I x, I y, I w, I h) {
    return Call(GdipDrawImageRectI, NativeImage(image), x, y, w, h);
  }
  template <Exactly<std::int32_t> I>
  Status DrawImage(TGPImage* image, I x, I y, I srcx, I srcy, I srcwidth, I srcheight, Unit srcUnit) {
    return Call(GdipDrawImagePointRectI, NativeImage(image), x, y, srcx, srcy, srcwidth, srcheight, srcUnit);
  }
  Status DrawImage(TGPImage* image, const TGPPoint& point);
  Status DrawImage(TGPImage* image, const TGPRect& rect);
  Status DrawImage(TGPImage* image, const TGPPoint* destPoints, std::int32_t count);
  Status DrawImage(TGPImage* image, const TGPRect& destRect, std::int32_t srcx, std::int32_t srcy,
                   std::int32_t srcwidth, std::int32_t srcheight, Unit srcUnit,
                   TGPImageAttributes* imageAttributes = nullptr, ImageAbort callback = nullptr,
                   void* callbackData = nullptr);
  Status DrawImage(TGPImage* image, const TGPPoint* destPoints, std::int32_t count, std::int32_t srcx,
                   std::int32_t srcy, std::int32_t srcwidth, std::int32_t srcheight, Unit srcUnit,
                   TGPImageAttributes* imageAttributes = nullptr, ImageAbort callback = nullptr,
                   void* callbackData = nullptr);
  // cb must be given (InvalidParameter, recorded, no call).
  Status DrawCachedBitmap(TGPCachedBitmap* cb, std::int32_t x, std::int32_t y);

  // Whether the point or any part of the rectangle lies in the visible clip; a failed call reads false for a
  // point and true for a rectangle.
  bool IsVisible(const TGPPointF& point);
  bool IsVisible(const TGPRectF& rect);

  // Text in UTF-8. On failure the caller's box is left as it was.
  Status MeasureString(const std::string& text, TGPFont* font, const TGPRectF& layoutRect,
                       TGPStringFormat* stringFormat, TGPRectF& boundingBox);
  // Fills the first regionCount regions with the areas of the format's measurable ranges. regionCount <= 0:
  // InvalidParameter, not recorded; beyond the span or a nil region among them: InvalidParameter.
  Status MeasureCharacterRanges(const std::string& text, TGPFont* font, const TGPRectF& layoutRect,
                                TGPStringFormat* stringFormat, std::int32_t regionCount,
                                std::span<TGPRegion* const> regions);
  // The same over the first `length` UTF-16 units of the text (-1: the whole text; a length beyond the text is
  // cut to it): the ranges are placed as that prefix is laid out alone, and one reaching past it is refused.
  Status MeasureCharacterRanges(const std::string& text, std::int32_t length, TGPFont* font, const TGPRectF& layoutRect,
                                TGPStringFormat* stringFormat, std::int32_t regionCount,
                                std::span<TGPRegion* const> regions);
  // An empty text passes length 0 and a one-unit buffer.
  Status DrawString(const std::string& text, TGPFont* font, const TGPRectF& layoutRect, TGPStringFormat* stringFormat,
                    TGPBrush* brush);
  // Forms with the caller's length, in UTF-16 units of the text (-1: the whole text, as the layer reads a
  // terminated one); a length beyond the text is cut to the text, never read past it.
  Status DrawString(const std::string& text, std::int32_t length, TGPFont* font, const TGPRectF& layoutRect,
                    TGPStringFormat* stringFormat, TGPBrush* brush);
  // At an origin: the layout rectangle (origin.X, origin.Y, 0, 0); without a format, none.
  Status DrawString(const std::string& text, std::int32_t length, TGPFont* font, const TGPPointF& origin,
                    TGPBrush* brush);
  Status DrawString(const std::string& text, std::int32_t length, TGPFont* font, const TGPPointF& origin,
                    TGPStringFormat* stringFormat, TGPBrush* brush);
  // Everything passed through; either counter may be nullptr.
  Status MeasureString(const std::string& text, std::int32_t length, TGPFont* font, const TGPRectF& layoutRect,
                       TGPStringFormat* stringFormat, TGPRectF& boundingBox, std::int32_t* codepointsFitted = nullptr,
                       std::int32_t* linesFilled = nullptr);
  // In (0, 0, layoutRectSize): the box's width and height into size, on Ok only (a failure leaves it).
  Status MeasureString(const std::string& text, std::int32_t length, TGPFont* font, const TGPSizeF& layoutRectSize,
                       TGPStringFormat* stringFormat, TGPSizeF& size, std::int32_t* codepointsFitted = nullptr,
                       std::int32_t* linesFilled = nullptr);
  Status MeasureString(const std::string& text, std::int32_t length, TGPFont* font, const TGPPointF& origin,
                       TGPStringFormat* stringFormat, TGPRectF& boundingBox);
  Status MeasureString(const std::string& text, std::int32_t length, TGPFont* font, const TGPRectF& layoutRect,
                       TGPRectF& boundingBox);
  Status MeasureString(const std::string& text, std::int32_t length, TGPFont* font, const TGPPointF& origin,
                       TGPRectF& boundingBox);

  // ---- construction on other surfaces, device contexts, page, coordinates ----
  // On a device context with an output device's handle: without one (nil) as on the device context alone; a
  // printer's device does not exist here (NotImplemented, null handle).
  TGPGraphics(HDC hdc, void* hdevice);
  // Window handles do not exist here: a null handle and NotImplemented.
  TGPGraphics(HWND hwnd, bool icm);
  // New objects (the caller's) from the matching constructors.
  static TGPGraphics* FromHDC(HDC hdc);
  static TGPGraphics* FromHDC(HDC hdc, void* hdevice);
  static TGPGraphics* FromHWND(HWND hwnd, bool icm = false);
  static TGPGraphics* FromImage(TGPImage* image);
  // Null when the call fails.
  HDC GetHDC();
  // The status is recorded, not returned.
  void ReleaseHDC(HDC hdc);
  Status SetRenderingOrigin(std::int32_t x, std::int32_t y);
  // Both zeroed first.
  Status GetRenderingOrigin(std::int32_t& x, std::int32_t& y);
  Status SetCompositingMode(CompositingMode mode);
  CompositingMode GetCompositingMode();
  std::int32_t GetCompositingQuality();  // 0 when the call fails
  Status SetTextContrast(std::uint32_t contrast);
  std::uint32_t GetTextContrast();  // 0 when the call fails
  Status SetInterpolationMode(std::int32_t mode);
  std::int32_t GetInterpolationMode();  // -1 when the call fails
  std::int32_t GetPixelOffsetMode();    // -1 when the call fails
  Status SetPageUnit(Unit unit);
  Unit GetPageUnit();  // UnitWorld when the call fails
  Status SetPageScale(Single scale);
  Single GetPageScale();
  Single GetDpiX();
  Single GetDpiY();
  // In place, from one coordinate space to another.
  Status TransformPoints(CoordinateSpace destSpace, CoordinateSpace srcSpace, TGPPointF* pts, std::int32_t count);
  Status TransformPoints(CoordinateSpace destSpace, CoordinateSpace srcSpace, TGPPoint* pts, std::int32_t count);
  // In place.
  Status GetNearestColor(ARGB& color);
  Status AddMetafileComment(const std::uint8_t* data, std::uint32_t sizeData);

  // ---- more outlines and fills; the pen or brush must be given ----
  Status DrawLine(TGPPen* pen, Single x1, Single y1, Single x2, Single y2);
  // The integer forms with separate coordinates (templates, so that a call with mixed numbers takes the
  // Single form).
  template <Exactly<std::int32_t> I>
  Status DrawLine(TGPPen* pen, I x1, I y1, I x2, I y2) {
    return Call(GdipDrawLineI, Native(pen), x1, y1, x2, y2);
  }
  template <Exactly<TGPPoint> P>
  Status DrawLine(TGPPen* pen, const P& p1, const P& p2) {
    return Call(GdipDrawLineI, Native(pen), p1.X, p1.Y, p2.X, p2.Y);
  }
  Status DrawLines(TGPPen* pen, const TGPPoint* points, std::int32_t count);
  Status DrawArc(TGPPen* pen, const TGPRectF& rect, Single startAngle, Single sweepAngle);
  template <Exactly<TGPRect> R>
  Status DrawArc(TGPPen* pen, const R& r, Single startAngle, Single sweepAngle) {
    return Call(GdipDrawArcI, Native(pen), r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
  }
  template <Exactly<std::int32_t> I>
  Status DrawArc(TGPPen* pen, I x, I y, I w, I h, Single startAngle, Single sweepAngle) {
    return Call(GdipDrawArcI, Native(pen), x, y, w, h, startAngle, sweepAngle);
  }
  Status DrawBezier(TGPPen* pen, Single x1, Single y1, Single x2, Single y2, Single x3, Single y3, Single x4,
                    Single y4);
  Status DrawBezier(TGPPen* pen, const TGPPointF& p1, const TGPPointF& p2, const TGPPointF& p3, const TGPPointF& p4);
  template <Exactly<TGPPoint> P>
  Status DrawBezier(TGPPen* pen, const P& p1, const P& p2, const P& p3, const P& p4) {
    return Call(GdipDrawBezierI, Native(pen), p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y);
  }
  template <Exactly<std::int32_t> I>
  Status DrawBezier(TGPPen* pen, I x1, I y1, I x2, I y2, I x3, I y3, I x4, I y4) {
    return Call(GdipDrawBezierI, Native(pen), x1, y1, x2, y2, x3, y3, x4, y4);
  }
  Status DrawBeziers(TGPPen* pen, const TGPPointF* points, std::int32_t count);
  Status DrawBeziers(TGPPen* pen, const TGPPoint* points, std::int32_t count);
  Status DrawRectangle(TGPPen* pen, Single x, Single y, Single w, Single h);
  Status DrawRectangle(TGPPen* pen, const TGPRectF& rect);
  template <Exactly<TGPRect> R>
  Status DrawRectangle(TGPPen* pen, const R& r) {
    return Call(GdipDrawRectangleI, Native(pen), r.X, r.Y, r.Width, r.Height);
  }
  template <Exactly<std::int32_t> I>
  Status DrawRectangle(TGPPen* pen, I x, I y, I w, I h) {
    return Call(GdipDrawRectangleI, Native(pen), x, y, w, h);
  }
  Status DrawRectangles(TGPPen* pen, const TGPRectF* rects, std::int32_t count);
  Status DrawRectangles(TGPPen* pen, const TGPRect* rects, std::int32_t count);
  Status DrawEllipse(TGPPen* pen, const TGPRectF& rect);
  template <Exactly<TGPRect> R>
  Status DrawEllipse(TGPPen* pen, const R& r) {
    return Call(GdipDrawEllipseI, Native(pen), r.X, r.Y, r.Width, r.Height);
  }
  template <Exactly<std::int32_t> I>
  Status DrawEllipse(TGPPen* pen, I x, I y, I w, I h) {
    return Call(GdipDrawEllipseI, Native(pen), x, y, w, h);
  }
  Status DrawPie(TGPPen* pen, Single x, Single y, Single w, Single h, Single startAngle, Single sweepAngle);
  Status DrawPie(TGPPen* pen, const TGPRectF& rect, Single startAngle, Single sweepAngle);
  template <Exactly<TGPRect> R>
  Status DrawPie(TGPPen* pen, const R& r, Single startAngle, Single sweepAngle) {
    return Call(GdipDrawPieI, Native(pen), r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
  }
  template <Exactly<std::int32_t> I>
  Status DrawPie(TGPPen* pen, I x, I y, I w, I h, Single startAngle, Single sweepAngle) {
    return Call(GdipDrawPieI, Native(pen), x, y, w, h, startAngle, sweepAngle);
  }
  Status DrawPolygon(TGPPen* pen, const TGPPoint* points, std::int32_t count);
  // Cardinal splines; without a tension 0.5.
  Status DrawCurve(TGPPen* pen, const TGPPointF* points, std::int32_t count);
  Status DrawCurve(TGPPen* pen, const TGPPointF* points, std::int32_t count, Single tension);
  Status DrawCurve(TGPPen* pen, const TGPPointF* points, std::int32_t count, std::int32_t offset,
                   std::int32_t numberOfSegments, Single tension = 0.5f);
  Status DrawCurve(TGPPen* pen, const TGPPoint* points, std::int32_t count);
  Status DrawCurve(TGPPen* pen, const TGPPoint* points, std::int32_t count, Single tension);
  Status DrawCurve(TGPPen* pen, const TGPPoint* points, std::int32_t count, std::int32_t offset,
                   std::int32_t numberOfSegments, Single tension = 0.5f);
  Status DrawClosedCurve(TGPPen* pen, const TGPPointF* points, std::int32_t count);
  Status DrawClosedCurve(TGPPen* pen, const TGPPointF* points, std::int32_t count, Single tension);
  Status DrawClosedCurve(TGPPen* pen, const TGPPoint* points, std::int32_t count);
  Status DrawClosedCurve(TGPPen* pen, const TGPPoint* points, std::int32_t count, Single tension);
  Status FillRectangle(TGPBrush* brush, Single x, Single y, Single w, Single h);
  Status FillRectangle(TGPBrush* brush, const TGPRectF& rect);
  template <Exactly<TGPRect> R>
  Status FillRectangle(TGPBrush* brush, const R& r) {
    return Call(GdipFillRectangleI, Native(brush), r.X, r.Y, r.Width, r.Height);
  }
  template <Exactly<std::int32_t> I>
  Status FillRectangle(TGPBrush* brush, I x, I y, I w, I h) {
    return Call(GdipFillRectangleI, Native(brush), x, y, w, h);
  }
  Status FillRectangles(TGPBrush* brush, const TGPRectF* rects, std::int32_t count);
  Status FillRectangles(TGPBrush* brush, const TGPRect* rects, std::int32_t count);
  Status FillPolygon(TGPBrush* brush, const TGPPoint* points, std::int32_t count, FillMode mode = FillModeAlternate);
  Status FillEllipse(TGPBrush* brush, Single x, Single y, Single w, Single h);
  Status FillEllipse(TGPBrush* brush, const TGPRectF& rect);
  template <Exactly<TGPRect> R>
  Status FillEllipse(TGPBrush* brush, const R& r) {
    return Call(GdipFillEllipseI, Native(brush), r.X, r.Y, r.Width, r.Height);
  }
  template <Exactly<std::int32_t> I>
  Status FillEllipse(TGPBrush* brush, I x, I y, I w, I h) {
    return Call(GdipFillEllipseI, Native(brush), x, y, w, h);
  }
  Status FillPie(TGPBrush* brush, Single x, Single y, Single w, Single h, Single startAngle, Single sweepAngle);
  Status FillPie(TGPBrush* brush, const TGPRectF& rect, Single startAngle, Single sweepAngle);
  template <Exactly<TGPRect> R>
  Status FillPie(TGPBrush* brush, const R& r, Single startAngle, Single sweepAngle) {
    return Call(GdipFillPieI, Native(brush), r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
  }
  template <Exactly<std::int32_t> I>
  Status FillPie(TGPBrush* brush, I x, I y, I w, I h, Single startAngle, Single sweepAngle) {
    return Call(GdipFillPieI, Native(brush), x, y, w, h, startAngle, sweepAngle);
  }
  // Without a fill mode and tension: alternate, 0.5.
  Status FillClosedCurve(TGPBrush* brush, const TGPPointF* points, std::int32_t count);
  Status FillClosedCurve(TGPBrush* brush, const TGPPointF* points, std::int32_t count, FillMode mode,
                         Single tension = 0.5f);
  Status FillClosedCurve(TGPBrush* brush, const TGPPoint* points, std::int32_t count);
  Status FillClosedCurve(TGPBrush* brush, const TGPPoint* points, std::int32_t count, FillMode mode,
                         Single tension = 0.5f);
  // The region must be given (InvalidParameter, recorded, no call).
  Status FillRegion(TGPBrush* brush, TGPRegion* region);

  // Glyph runs at given positions (see GdipDrawDriverString); font, brush and matrix may be nil (null handles).
  Status DrawDriverString(const std::uint16_t* text, std::int32_t length, TGPFont* font, TGPBrush* brush,
                          const TGPPointF* positions, std::int32_t flags, TGPMatrix* matrix);
  Status MeasureDriverString(const std::uint16_t* text, std::int32_t length, TGPFont* font,
                             const TGPPointF* positions, std::int32_t flags, TGPMatrix* matrix,
                             TGPRectF& boundingBox);

  // ---- clipping; a nil region, graphics object or path is InvalidParameter (recorded, no call) ----
  Status SetClip(TGPGraphics* g, CombineMode mode = CombineModeReplace);
  Status SetClip(TGPRegion* region, CombineMode mode = CombineModeReplace);
  template <Exactly<TGPRect> R>
  Status SetClip(const R& r, CombineMode mode = CombineModeReplace) {
    return Call(GdipSetClipRectI, r.X, r.Y, r.Width, r.Height, mode);
  }
  // A GDI region handle: NotImplemented here.
  Status SetClip(HRGN hRgn, CombineMode mode = CombineModeReplace);
  Status IntersectClip(const TGPRectF& rect);
  Status IntersectClip(TGPRegion* region);
  template <Exactly<TGPRect> R>
  Status IntersectClip(const R& r) { return SetClip(r, CombineModeIntersect); }
  Status ExcludeClip(const TGPRectF& rect);
  Status ExcludeClip(TGPRegion* region);
  template <Exactly<TGPRect> R>
  Status ExcludeClip(const R& r) { return SetClip(r, CombineModeExclude); }
  Status TranslateClip(Single dx, Single dy);
  template <Exactly<std::int32_t> I>
  Status TranslateClip(I dx, I dy) { return Call(GdipTranslateClipI, dx, dy); }
  // Into the given region (which must be given).
  Status GetClip(TGPRegion* region);
  Status GetClipBounds(TGPRectF& rect);
  Status GetClipBounds(TGPRect& rect);
  Status GetVisibleClipBounds(TGPRectF& rect);
  Status GetVisibleClipBounds(TGPRect& rect);
  bool IsClipEmpty();         // false when the call fails
  bool IsVisibleClipEmpty();  // false when the call fails
  bool IsVisible(Single x, Single y) { return IsVisible(TGPPointF{x, y}); }
  bool IsVisible(Single x, Single y, Single w, Single h) { return IsVisible(TGPRectF{x, y, w, h}); }
  template <Exactly<TGPPoint> P>
  bool IsVisible(const P& p) { return ReadValue(false, GdipIsVisiblePointI, p.X, p.Y); }
  template <Exactly<std::int32_t> I>
  bool IsVisible(I x, I y) {
    return ReadValue(false, GdipIsVisiblePointI, x, y);
  }
  template <Exactly<std::int32_t> I>
  bool IsVisible(I x, I y, I w, I h) {
    return ReadValue(true, GdipIsVisibleRectI, x, y, w, h);
  }
  template <Exactly<TGPRect> R>
  bool IsVisible(const R& r) { return ReadValue(true, GdipIsVisibleRectI, r.X, r.Y, r.Width, r.Height); }

  // ---- containers: 0 when the call fails ----
  GraphicsContainer BeginContainer(const TGPRectF& dstrect, const TGPRectF& srcrect, Unit unit);
  template <Exactly<TGPRect> R>
  GraphicsContainer BeginContainer(const R& dstrect, const R& srcrect, Unit unit) {
    return ReadValue(GraphicsContainer{0}, GdipBeginContainerI, &dstrect, &srcrect, unit);
  }
  GraphicsContainer BeginContainer();
  Status EndContainer(GraphicsContainer state);

 protected:
  // One call on this object's handle, its status recorded and returned.
  template <class F, class... A>
  Status Call(F f, A... args) {
    return RecordStatus(CallBound(f, nativeGraphics, args...));
  }
  // A value the layer writes through the last argument: `initial` unless it does; the status is recorded.
  template <class T, class F, class... A>
  T ReadValue(T initial, F f, A... args) {
    T value = initial;
    RecordStatus(CallBound(f, nativeGraphics, args..., &value));
    return value;
  }
  static GpPen* Native(TGPPen* pen);
  static GpBrush* Native(TGPBrush* brush);
  static GpImage* NativeImage(TGPImage* image) { return image ? image->nativeImage : nullptr; }
  void SetNativeHandle(GpGraphics* handle) { nativeGraphics = handle; }
  GpGraphics* nativeGraphics = nullptr;
  friend class TGPRegion;
  friend class TGPGraphicsPath;
  friend class TGPBitmap;
  friend class TGPCachedBitmap;
  friend class TGPFont;
};

}  // namespace tidewell::gdiplus
