#pragma once

// The static wrapper set over our flat drawing layer: the objects through which the gradient fill, the
// fill-drawn elements, the pictures, the smooth controls and the caption renderer draw. The drawing contexts
// use a second set with the same class names (namespace tidewell::gdiplus, gdiplus_binding.h); the two are
// never mixed.
//
// Conventions: every operation that calls the layer records a failure in the object's status field and
// returns the call's own status; a later success never clears a recorded failure; GetLastStatus returns the
// field and resets it (TGPFont's does not reset). A wrapper passed as nil where allowed becomes a null handle.
// Creating any wrapper starts the layer when it is not running yet (StartStaticGdiplus).
//
// Every wrapper is an object of the persistence (TObject) with the JSON family (ToJSON, FromJSON, SaveToJSONFile,
// ...): its published properties are the values its Get/Set pairs read and write (a pen's colour, width and dash
// style, a solid brush's colour, a matrix's six elements, ...), and a wrapper saved and loaded again compares equal
// property by property. Loading sets a property only where the value differs.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "graphics/gdiplus/flat.h"
#include "graphics/gdiplus/gdiplus_types.h"
#include "graphics/json/vg_rtti.h"
#include "graphics/pictures/platform_helpers.h"
#include "platform/canvas.h"
#include "platform/color.h"

class QImage;

namespace tidewell::static_gdiplus {

using namespace tidewell::gdiplus;  // the records, enumerations and flat functions are shared

// Start-up and shut-down of this set (the program's init and exit call them once each). Starting also registers
// the wrapper classes with the persistence when its class registry is up (InitGraphicsLibrary, before).
void StartStaticGdiplus();
void ShutdownStaticGdiplus();
bool IsVistaOrLater();
// The wrapper classes and their published properties, under their own names ("TGPPen", ...); harmless when done
// before. Nothing without the persistence's root class (before InitGraphicsLibrary).
void RegisterStaticGdiplusClasses();

enum TGPImageFormat : std::int32_t {
  ifUndefined, ifMemoryBMP, ifBMP, ifEMF, ifWMF, ifJPEG, ifPNG, ifGIF, ifTIFF, ifEXIF, ifIcon
};

class TGdiplusBase : public TObject, public TVgJSONFamily {
  TW_VG_CLASS()
 public:
  ~TGdiplusBase() override = default;
  TGdiplusBase(const TGdiplusBase&) = delete;
  TGdiplusBase& operator=(const TGdiplusBase&) = delete;

 protected:
  TGdiplusBase();  // starts the layer when needed
  // The object the JSON family saves and loads (its classes registered first, should the registry have been
  // built again since the layer started).
  TObject* Self() override;
};

class TGPImage;
class TGPBrush;
class TGPPen;
class TGPMatrix;
class TGPRegion;
class TGPGraphicsPath;
class TGPFont;
class TGPFontFamily;
class TGPFontCollection;
class TGPStringFormat;
class TGPImageAttributes;

// The status field and its rules, shared by every class.
class TGPStatusHolder : public TGPStatusField<TGdiplusBase> {};

class TGPMatrix : public TGPStatusHolder {
  TW_VG_CLASS()
 public:
  TGPMatrix();
  TGPMatrix(Single m11, Single m12, Single m21, Single m22, Single dx, Single dy);
  TGPMatrix(const TGPRectF& rect, const TGPPointF* dstplg);
  TGPMatrix(const TGPRect& rect, const TGPPoint* dstplg);
  ~TGPMatrix() override;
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
  Status TransformPoints(TGPPoint* pts, std::int32_t count = 1);
  Status TransformVectors(TGPPointF* pts, std::int32_t count = 1);
  Status TransformVectors(TGPPoint* pts, std::int32_t count = 1);
  bool IsInvertible();
  bool IsIdentity();

 protected:
  explicit TGPMatrix(GpMatrix* handle);
  void SetNativeMatrix(GpMatrix* handle) { nativeMatrix = handle; }
  GpMatrix* nativeMatrix = nullptr;
  friend class TGPGraphics;
  friend class TGPGraphicsPath;
};

class TGPBrush : public TGPStatusHolder {
  TW_VG_CLASS()
 public:
  TGPBrush(GpBrush* handle, Status status);
  ~TGPBrush() override;
  BrushType GetType();

 protected:
  TGPBrush();  // status NotImplemented: a plain brush has nothing to paint with
  void SetNativeBrush(GpBrush* handle) { nativeBrush = handle; }
  GpBrush* nativeBrush = nullptr;
  friend class TGPGraphics;
  friend class TGPPen;
};

class TGPSolidBrush : public TGPBrush {
  TW_VG_CLASS()
 public:
  explicit TGPSolidBrush(ARGB color);
  // Returns the recorded status, not the call's.
  Status GetColor(ARGB& color);
  Status SetColor(ARGB color);
};

class TGPHatchBrush : public TGPBrush {
  TW_VG_CLASS()
 public:
  TGPHatchBrush(HatchStyle style, ARGB foreColor, ARGB backColor = 0xFF000000);
  HatchStyle GetHatchStyle();
  ARGB GetForegroundColor();
  ARGB GetBackgroundColor();

 protected:
  TGPHatchBrush() = default;
  friend class TGPPen;
};

class TGPTextureBrush : public TGPBrush {
  TW_VG_CLASS()
 public:
  explicit TGPTextureBrush(TGPImage* image, WrapMode wrapMode = WrapModeTile);
  TGPTextureBrush(TGPImage* image, WrapMode wrapMode, const TGPRectF& rect);
  TGPTextureBrush(TGPImage* image, WrapMode wrapMode, const TGPRect& rect);
  TGPTextureBrush(TGPImage* image, const TGPRectF& rect, TGPImageAttributes* attributes = nullptr);
  TGPTextureBrush(TGPImage* image, const TGPRect& rect, TGPImageAttributes* attributes = nullptr);
  TGPTextureBrush(TGPImage* image, WrapMode wrapMode, Single x, Single y, Single w, Single h);
  TGPTextureBrush(TGPImage* image, WrapMode wrapMode, std::int32_t x, std::int32_t y, std::int32_t w,
                  std::int32_t h);
  Status ResetTransform();
  Status TranslateTransform(Single dx, Single dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(Single sx, Single sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(Single angle, MatrixOrder order = MatrixOrderPrepend);
  Status SetWrapMode(WrapMode mode);
  WrapMode GetWrapMode();
  TGPImage* GetImage();  // a new image, the caller's

 protected:
  TGPTextureBrush() = default;
  friend class TGPPen;
};

class TGPLinearGradientBrush : public TGPBrush {
  TW_VG_CLASS()
 public:
  TGPLinearGradientBrush(const TGPPointF& p1, const TGPPointF& p2, ARGB color1, ARGB color2);
  TGPLinearGradientBrush(const TGPPoint& p1, const TGPPoint& p2, ARGB color1, ARGB color2);
  TGPLinearGradientBrush(const TGPRectF& rect, ARGB color1, ARGB color2, LinearGradientMode mode);
  TGPLinearGradientBrush(const TGPRect& rect, ARGB color1, ARGB color2, LinearGradientMode mode);
  TGPLinearGradientBrush(const TGPRectF& rect, ARGB color1, ARGB color2, Single angle, bool isAngleScalable = false);
  TGPLinearGradientBrush(const TGPRect& rect, ARGB color1, ARGB color2, Single angle, bool isAngleScalable = false);
  Status SetGammaCorrection(bool useGammaCorrection);
  Status SetInterpolationColors(const ARGB* presetColors, const Single* blendPositions, std::int32_t count);

 protected:
  TGPLinearGradientBrush() = default;
  friend class TGPPen;
};

class TGPPathGradientBrush : public TGPBrush {
  TW_VG_CLASS()
 public:
  explicit TGPPathGradientBrush(TGPGraphicsPath* path);
  ARGB GetCenterColor();
  Status SetCenterColor(ARGB color);
  Status GetCenterPoint(TGPPointF& point);
  Status GetCenterPoint(TGPPoint& point);
  Status SetCenterPoint(const TGPPointF& point);
  Status SetCenterPoint(const TGPPoint& point);
  std::int32_t GetPointCount();
  Status GetSurroundColors(ARGB* colors, std::int32_t& count);
  Status SetSurroundColors(const ARGB* colors, std::int32_t& count);
  Status SetWrapMode(WrapMode mode);
  Status SetGammaCorrection(bool useGammaCorrection);
  Status SetInterpolationColors(const ARGB* presetColors, const Single* blendPositions, std::int32_t count);
};

class TGPPen : public TGPStatusHolder {
  TW_VG_CLASS()
 public:
  explicit TGPPen(ARGB color, Single width = 1.0f);
  explicit TGPPen(TGPBrush* brush, Single width = 1.0f);
  ~TGPPen() override;
  Status SetBrush(TGPBrush* brush);
  TGPBrush* GetBrush();  // a new wrapper by the pen's fill type, the caller's (nil for an unknown type)
  std::int32_t GetPenType();
  Status SetDashStyle(DashStyle style);
  DashStyle GetDashStyle();
  Status SetEndCap(std::int32_t endCap);
  std::int32_t GetEndCap();
  Status SetWidth(Single width);
  Single GetWidth();
  Status SetColor(ARGB color);
  // WrongState (nothing recorded, color untouched) unless the pen is a solid colour; color is set only while no
  // failure is recorded, and the recorded status is returned.
  Status GetColor(ARGB& color);

 protected:
  TGPPen(GpPen* handle, Status status);
  friend struct TStaticGdiplusProperties;  // reads the colour for saving whatever an earlier call did
  void SetNativePen(GpPen* handle) { nativePen = handle; }
  GpPen* nativePen = nullptr;
  friend class TGPGraphics;
  friend class TGPGraphicsPath;
};

class TGPGraphicsPath : public TGPStatusHolder {
  TW_VG_CLASS()
 public:
  explicit TGPGraphicsPath(FillMode fillMode = FillModeAlternate);
  TGPGraphicsPath(const TGPPointF* points, const std::uint8_t* types, std::int32_t count,
                  FillMode fillMode = FillModeAlternate);
  ~TGPGraphicsPath() override;
  Status Reset();
  Status CloseFigure();
  Status AddLine(Single x1, Single y1, Single x2, Single y2);
  Status AddLine(const TGPPointF& p1, const TGPPointF& p2);
  Status AddLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  Status AddLines(const TGPPointF* points, std::int32_t count);
  Status AddLines(const TGPPoint* points, std::int32_t count);
  Status AddRectangle(const TGPRectF& rect);
  Status AddRectangle(const TGPRect& rect);
  Status AddArc(Single x, Single y, Single width, Single height, Single startAngle, Single sweepAngle);
  Status AddArc(const TGPRectF& rect, Single startAngle, Single sweepAngle);
  Status AddEllipse(Single x, Single y, Single width, Single height);
  Status AddEllipse(const TGPRectF& rect);
  Status AddPie(Single x, Single y, Single width, Single height, Single startAngle, Single sweepAngle);
  Status AddPolygon(const TGPPointF* points, std::int32_t count);
  Status AddPolygon(const TGPPoint* points, std::int32_t count);
  Status AddCurve(const TGPPointF* points, std::int32_t count);
  Status AddCurve(const TGPPoint* points, std::int32_t count);
  Status AddCurve(const TGPPoint* points, std::int32_t count, Single tension);
  Status AddBezier(Single x1, Single y1, Single x2, Single y2, Single x3, Single y3, Single x4, Single y4);
  Status AddBezier(const TGPPointF& p1, const TGPPointF& p2, const TGPPointF& p3, const TGPPointF& p4);
  Status AddString(const std::string& text, std::int32_t length, TGPFontFamily* family, std::int32_t style,
                   Single emSize, const TGPRectF& layoutRect, TGPStringFormat* format);
  Status AddString(const std::string& text, std::int32_t length, TGPFontFamily* family, std::int32_t style,
                   Single emSize, const TGPPointF& origin, TGPStringFormat* format);
  std::int32_t GetPointCount();
  Status GetPathPoints(TGPPointF* points, std::int32_t count);
  Status GetPathTypes(std::uint8_t* types, std::int32_t count);
  Status GetBounds(TGPRectF& bounds, TGPMatrix* matrix = nullptr, TGPPen* pen = nullptr);

 protected:
  // Wraps a path the layer made (owned from now on), with the status of the call that made it.
  TGPGraphicsPath(GpPath* handle, Status status);
  void SetNativePath(GpPath* handle) { nativePath = handle; }
  GpPath* nativePath = nullptr;
  friend class TGPGraphics;
  friend class TGPRegion;
  friend class TGPPathGradientBrush;
};

class TGPRegion : public TGPStatusHolder {
  TW_VG_CLASS()
 public:
  explicit TGPRegion(const TGPRectF& rect);
  explicit TGPRegion(TGPGraphicsPath* path);
  ~TGPRegion() override;
  Status Exclude(TGPGraphicsPath* path);
  Status Union(TGPRegion* region);

 protected:
  // Wraps a region the layer made (owned from now on), with the status of the call that made it.
  TGPRegion(GpRegion* handle, Status status);
  void SetNativeRegion(GpRegion* handle) { nativeRegion = handle; }
  GpRegion* nativeRegion = nullptr;
  friend class TGPGraphics;
};

class TGPFontCollection : public TGPStatusHolder {
  TW_VG_CLASS()
 public:
  TGPFontCollection() = default;
  ~TGPFontCollection() override = default;  // owns nothing

 protected:
  Status RecordStatus(Status s) {
    lastResult = s;  // this class always stores
    return s;
  }
  GpFontCollection* nativeFontCollection = nullptr;
  friend class TGPFontFamily;
  friend class TGPFont;
};

class TGPFontFamily : public TGPStatusHolder {
  TW_VG_CLASS()
 public:
  explicit TGPFontFamily(const std::string& name, TGPFontCollection* fontCollection = nullptr);
  TGPFontFamily(GpFontFamily* handle, Status status);
  ~TGPFontFamily() override;
  Status GetFamilyName(std::string& name, LANGID language = 0);
  // One shared family each, created on first use and kept until the layer shuts down; never free them.
  static TGPFontFamily* GenericSansSerif();
  static TGPFontFamily* GenericSerif();
  static TGPFontFamily* GenericMonospace();

 protected:
  TGPFontFamily() = default;
  GpFontFamily* nativeFamily = nullptr;
  friend class TGPFont;
  friend class TGPGraphicsPath;
};

class TGPFont : public TGPStatusHolder {
  TW_VG_CLASS()
 public:
  TGPFont(TGPFontFamily* family, Single emSize, std::int32_t style = FontStyle::Regular, Unit unit = UnitPoint);
  // A font of the named family; when that fails, of the generic sans-serif family.
  TGPFont(const std::string& familyName, Single emSize, std::int32_t style = FontStyle::Regular,
          Unit unit = UnitPoint, TGPFontCollection* fontCollection = nullptr);
  TGPFont(GpFont* handle, Status status);
  ~TGPFont() override;
  std::int32_t GetStyle();
  Single GetSize();
  Status GetFamily(TGPFontFamily* family);
  // The font keeps its failure: reading it does not reset it.
  Status GetLastStatus() const { return lastResult; }

 protected:
  GpFont* nativeFont = nullptr;
  friend class TGPGraphics;
};

class TGPStringFormat : public TGPStatusHolder {
  TW_VG_CLASS()
 public:
  explicit TGPStringFormat(std::int32_t formatFlags = 0, LANGID language = 0);
  explicit TGPStringFormat(TGPStringFormat* format);
  TGPStringFormat(GpStringFormat* handle, Status status);
  ~TGPStringFormat() override;
  Status SetAlignment(StringAlignment align);
  StringAlignment GetAlignment();
  Status SetLineAlignment(StringAlignment align);
  StringAlignment GetLineAlignment();
  Status SetFormatFlags(std::int32_t flags);
  std::int32_t GetFormatFlags();
  Status SetTrimming(StringTrimming trimming);
  StringTrimming GetTrimming();
  Status SetHotkeyPrefix(HotkeyPrefix prefix);
  HotkeyPrefix GetHotkeyPrefix();

 protected:
  GpStringFormat* nativeFormat = nullptr;
  friend class TGPGraphics;
  friend class TGPGraphicsPath;
};

class TGPImage : public TGPStatusHolder {
  TW_VG_CLASS()
 public:
  explicit TGPImage(const std::string& filename, bool useEmbeddedColorManagement = false);
  explicit TGPImage(IStream* stream, bool useEmbeddedColorManagement = false);
  TGPImage(GpImage* handle, Status status);
  ~TGPImage() override;
  std::uint32_t GetWidth();
  std::uint32_t GetHeight();
  PixelFormat GetPixelFormat();
  std::uint32_t GetPixelDepth();
  bool HasAlphaChannel();
  bool HasPalette();
  TGPImageFormat GetFormat();
  TGPImage* GetThumbnailImage(std::uint32_t width, std::uint32_t height);  // the caller's
  Status RotateFlip(RotateFlipType type);
  Status Save(const std::string& filename, const CLSID& clsid, const EncoderParameters* params = nullptr);
  Status Save(IStream* stream, const CLSID& clsid, const EncoderParameters* params = nullptr);
  Status SaveAdd(TGPImage* newImage, const EncoderParameters* params);

 protected:
  TGPImage() = default;
  void SetNativeImage(GpImage* handle) { nativeImage = handle; }
  GpImage* nativeImage = nullptr;
  Status loadStatus = Ok;  // never written
  friend class TGPGraphics;
  friend class TGPTextureBrush;
};

class TGPBitmap : public TGPImage {
  TW_VG_CLASS()
 public:
  explicit TGPBitmap(IStream* stream, bool useEmbeddedColorManagement = false);
  TGPBitmap(std::int32_t width, std::int32_t height, PixelFormat format = PixelFormats::ARGB32);
  explicit TGPBitmap(GpBitmap* handle);
  static TGPBitmap* FromStream(IStream* stream, bool useEmbeddedColorManagement = false);
  Status GetHBITMAP(ARGB colorBackground, HBITMAP& hbmReturn);
  Status GetPixel(std::int32_t x, std::int32_t y, ARGB& color);
  Status SetPixel(std::int32_t x, std::int32_t y, ARGB color);
};

class TGPImageAttributes : public TGPStatusHolder {
  TW_VG_CLASS()
 public:
  TGPImageAttributes();
  ~TGPImageAttributes() override;
  TGPImageAttributes* Clone();
  Status SetToIdentity(ColorAdjustType type = ColorAdjustTypeDefault);
  Status Reset(ColorAdjustType type = ColorAdjustTypeDefault);
  Status SetColorMatrix(const ColorMatrix& matrix, ColorMatrixFlags mode = ColorMatrixFlagsDefault,
                        ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
  Status SetColorMatrices(const ColorMatrix& matrix, const ColorMatrix& grayMatrix,
                          ColorMatrixFlags mode = ColorMatrixFlagsDefault, ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearColorMatrices(ColorAdjustType type = ColorAdjustTypeDefault);
  Status SetThreshold(Single threshold, ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearThreshold(ColorAdjustType type = ColorAdjustTypeDefault);
  Status SetGamma(Single gamma, ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearGamma(ColorAdjustType type = ColorAdjustTypeDefault);
  Status SetNoOp(ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearNoOp(ColorAdjustType type = ColorAdjustTypeDefault);
  Status SetColorKey(ARGB colorLow, ARGB colorHigh, ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearColorKey(ColorAdjustType type = ColorAdjustTypeDefault);
  Status SetOutputChannel(ColorChannelFlags channelFlags, ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearOutputChannel(ColorAdjustType type = ColorAdjustTypeDefault);
  Status SetOutputChannelColorProfile(const std::string& colorProfileFilename,
                                      ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearOutputChannelColorProfile(ColorAdjustType type = ColorAdjustTypeDefault);
  Status SetRemapTable(std::uint32_t mapSize, const ColorMap* map, ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearRemapTable(ColorAdjustType type = ColorAdjustTypeDefault);
  Status SetBrushRemapTable(std::uint32_t mapSize, const ColorMap* map);
  Status ClearBrushRemapTable();
  Status SetWrapMode(WrapMode wrap, ARGB color = 0xFF000000, bool clamp = false);
  Status GetAdjustedPalette(ColorPalette* colorPalette, ColorAdjustType colorAdjustType);

 protected:
  explicit TGPImageAttributes(GpImageAttributes* handle, Status status);
  GpImageAttributes* nativeImageAttr = nullptr;
  friend class TGPGraphics;
  friend class TGPTextureBrush;
};

class TGPGraphics : public TGPStatusHolder {
  TW_VG_CLASS()
 public:
  // On the program's canvas (the device context).
  explicit TGPGraphics(HDC hdc);
  // On an image; a nil image gives an object without a handle.
  explicit TGPGraphics(TGPImage* image);
  static TGPGraphics* FromImage(TGPImage* image);
  ~TGPGraphics() override;

  void Flush(FlushIntention intention = FlushIntentionFlush);
  Status Clear(ARGB color);
  HDC GetHDC();
  void ReleaseHDC(HDC hdc);
  Status SetTextRenderingHint(TextRenderingHint mode);
  TextRenderingHint GetTextRenderingHint();
  Status SetSmoothingMode(std::int32_t mode);
  std::int32_t GetSmoothingMode();
  Status SetCompositingQuality(std::int32_t quality);
  std::int32_t GetCompositingQuality();
  Status SetTransform(TGPMatrix* matrix);
  Status ResetTransform();
  Status MultiplyTransform(TGPMatrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(Single dx, Single dy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(Single angle, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(Single sx, Single sy, MatrixOrder order = MatrixOrderPrepend);

  Status DrawLine(TGPPen* pen, Single x1, Single y1, Single x2, Single y2);
  Status DrawLine(TGPPen* pen, const TGPPointF& p1, const TGPPointF& p2);
  Status DrawRectangle(TGPPen* pen, const TGPRectF& rect);
  Status DrawRectangle(TGPPen* pen, Single x, Single y, Single w, Single h);
  Status DrawRectangle(TGPPen* pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  Status DrawEllipse(TGPPen* pen, const TGPRectF& rect);
  Status DrawEllipse(TGPPen* pen, Single x, Single y, Single w, Single h);
  Status DrawEllipse(TGPPen* pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  Status DrawArc(TGPPen* pen, Single x, Single y, Single w, Single h, Single startAngle, Single sweepAngle);
  Status DrawArc(TGPPen* pen, const TGPRectF& rect, Single startAngle, Single sweepAngle);
  Status DrawBezier(TGPPen* pen, Single x1, Single y1, Single x2, Single y2, Single x3, Single y3, Single x4,
                    Single y4);
  Status DrawBezier(TGPPen* pen, const TGPPointF& p1, const TGPPointF& p2, const TGPPointF& p3, const TGPPointF& p4);
  Status DrawBeziers(TGPPen* pen, const TGPPointF* points, std::int32_t count);
  Status DrawPath(TGPPen* pen, TGPGraphicsPath* path);
  Status FillRectangle(TGPBrush* brush, const TGPRectF& rect);
  Status FillRectangle(TGPBrush* brush, Single x, Single y, Single w, Single h);
  Status FillRectangle(TGPBrush* brush, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  Status FillEllipse(TGPBrush* brush, const TGPRectF& rect);
  Status FillEllipse(TGPBrush* brush, Single x, Single y, Single w, Single h);
  Status FillEllipse(TGPBrush* brush, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  Status FillPolygon(TGPBrush* brush, const TGPPointF* points, std::int32_t count, FillMode mode = FillModeAlternate);
  Status FillPolygon(TGPBrush* brush, const TGPPoint* points, std::int32_t count, FillMode mode = FillModeAlternate);
  Status FillPath(TGPBrush* brush, TGPGraphicsPath* path);
  Status DrawImage(TGPImage* image, std::int32_t x, std::int32_t y);
  Status DrawImage(TGPImage* image, const TGPRectF& rect);
  Status DrawImage(TGPImage* image, const TGPRectF& destRect, Single srcx, Single srcy, Single srcwidth,
                   Single srcheight, Unit srcUnit, TGPImageAttributes* imageAttributes = nullptr);
  Status DrawImageRect(TGPImage* image, Single x, Single y, Single w, Single h);
  Status SetClip(TGPRegion* region, CombineMode mode = CombineModeReplace);
  Status SetClip(TGPGraphicsPath* path, CombineMode mode = CombineModeReplace);
  Status ExcludeClip(const TGPRectF& rect);
  Status ExcludeClip(TGPRegion* region);
  Status ResetClip();

  // Text, in UTF-8; `length` is not used (the whole text goes to the layer).
  Status MeasureString(const std::string& text, std::int32_t length, TGPFont* font, const TGPRectF& layoutRect,
                       TGPStringFormat* stringFormat, TGPRectF& boundingBox, std::int32_t* codepointsFitted = nullptr,
                       std::int32_t* linesFilled = nullptr);
  Status MeasureString(const std::string& text, std::int32_t length, TGPFont* font, const TGPPointF& origin,
                       TGPStringFormat* stringFormat, TGPRectF& boundingBox);
  Status MeasureString(const std::string& text, std::int32_t length, TGPFont* font, const TGPRectF& layoutRect,
                       TGPRectF& boundingBox);
  Status DrawString(const std::string& text, std::int32_t length, TGPFont* font, const TGPRectF& layoutRect,
                    TGPStringFormat* stringFormat, TGPBrush* brush);
  Status DrawString(const std::string& text, std::int32_t length, TGPFont* font, const TGPPointF& origin,
                    TGPBrush* brush);
  Status DrawString(const std::string& text, std::int32_t length, TGPFont* font, const TGPPointF& origin,
                    TGPStringFormat* stringFormat, TGPBrush* brush);
  Status DrawString(const std::string& text, std::int32_t length, TGPFont* font, const TGPRectF& layoutRect,
                    TGPBrush* brush);

  // Text on the model of the Windows text call: with the calculate flag (0x400) or a background colour other
  // than clNone the rectangle is measured (and filled with the background); otherwise the text is drawn at
  // its top-left corner. Returns the rectangle's height.
  static constexpr std::uint32_t DT_CALCRECT = 0x400;
  int DrawText(const std::string& text, std::int32_t length, TColor backgroundColor, std::uint32_t flags,
               const CanvasFont& font, CanvasRect& rect);
  int TextHeight(const std::string& text, const CanvasFont& font);
  int TextWidth(const std::string& text, const CanvasFont& font);
  // A new font from a canvas font (the caller's); an unknown family gives Arial.
  TGPFont* MakeFont(const CanvasFont& font);
  TGPFont* MakeFont(const CanvasFont& font, Single size);
  // The same, kept by the graphics object and reused while size, style and family stay the same.
  TGPFont* MakeFontEx(const CanvasFont& font);
  TGPFont* MakeFontEx(const CanvasFont& font, Single size);

 protected:
  TGPFont* FCachedFont = nullptr;
  GpGraphics* nativeGraphics = nullptr;
};

// Free routines

inline constexpr ARGB MakeARGB(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return NewGPColor(a, r, g, b);
}
// A colour (system colours resolved through the fixed table) packed with an alpha.
inline constexpr ARGB ColorToARGB(std::uint8_t alpha, TColor color) {
  const TColor rgb = ColorToRGB(color);
  return NewGPColor(alpha, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
inline constexpr ARGB ColorToOpaqueARGB(TColor color) { return ColorToARGB(255, color); }
inline constexpr std::uint8_t GetRed(ARGB c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }
inline constexpr std::uint8_t GetGreen(ARGB c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
inline constexpr std::uint8_t GetBlue(ARGB c) { return static_cast<std::uint8_t>(c & 0xFF); }
Single GetDrawScale();

// The encoder for type 0 PNG, 1 BMP, 2 JPEG, 3 TIFF, 4 GIF; false and the zero
// CLSID without one.
bool GetEncoderClsid(int type, CLSID& clsid);

// One quality parameter (0 to 100, clamped) whose value lives inside the block.
struct TQualityParameters {
  TQualityParameters() = default;
  TQualityParameters(const TQualityParameters&) = delete;
  TQualityParameters& operator=(const TQualityParameters&) = delete;
  EncoderParameters Parameters;
  std::uint32_t Value = 0;
};
void MakeQualityParameters(int quality, TQualityParameters& parameters);

// A picture saved as BMP into a new stream (the caller's). Throws "Could not allocate memory for image".
std::iostream* BitmapToStream(const QImage& bitmap);

}  // namespace tidewell::static_gdiplus
