/*
 * Wraps flat GDI+ style calls in C++ classes, so that a wrapper holds one native handle and frees
 * it in its destructor. Constructors put the creation status in lastResult, and later calls mostly
 * pass theirs through RecordStatus, so a failure is found by asking the object rather than by an
 * exception. Wrapper arguments may be null and then go down as null handles. The running layer is
 * shared state: a token, plus three generic font families made on first use and freed at shutdown,
 * and building a wrapper starts the layer if needed. The last part publishes the wrappers'
 * properties to the persistence system, reading and writing through the same getters and setters.
 */
#include "graphics/gdiplus/static_gdiplus.h"

#include <QBuffer>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <sstream>
#include <stdexcept>

namespace tidewell::static_gdiplus {
namespace {

// Zero means the layer is not running. Start and shutdown both test this value first, which makes
// a repeated call to either one harmless.
std::uintptr_t g_token = 0;
GdiplusStartupInput g_input;
GdiplusStartupOutput g_output;
// The three shared families are created by the Generic methods of TGPFontFamily and owned here.
// Callers borrow the pointers and must not delete them, because ShutdownStaticGdiplus does.
TGPFontFamily* g_sansSerif = nullptr;
TGPFontFamily* g_serif = nullptr;
TGPFontFamily* g_monospace = nullptr;

// The arguments are position and size, not two corners. The overloads that take a point use it
// with width and height 0, which in GDI+ layout means no limit in that direction, so the text does
// not wrap.
TGPRectF Rect(Single x, Single y, Single w, Single h) { return {x, y, w, h}; }

}  // namespace

bool IsVistaOrLater() { return true; }  // no notification hook to call on this platform

// Does nothing while a token is held. Otherwise the layer is started before the classes are
// registered, and the same path serves a restart after ShutdownStaticGdiplus has cleared the
// token.
void StartStaticGdiplus() {
  if (g_token != 0) return;
  // Both structures are reset first, so nothing from an earlier run of the layer carries over into
  // a restart.
  g_input = GdiplusStartupInput{};
  g_input.GdiplusVersion = 1;
  // In GDI+ a start without the background thread hands its hook functions back in the output
  // structure, so an output must be supplied and g_output cannot be replaced by a null pointer.
  g_input.SuppressBackgroundThread = true;
  g_input.SuppressExternalCodecs = false;
  g_output = GdiplusStartupOutput{};
  GdiplusStartup(&g_token, &g_input, &g_output);
  // This returns without registering when the persistence system has no TObject yet.
  // TGdiplusBase::Self makes another attempt later, so the layer may be started before the
  // persistence system is ready.
  RegisterStaticGdiplusClasses();
}

// The loop walks the addresses of the family pointers, not their values, so that the globals
// themselves become null. After a restart the Generic methods then build new families instead of
// returning freed ones.
void ShutdownStaticGdiplus() {
  if (g_token == 0) return;
  // The shared families are freed while the layer still runs.
  for (TGPFontFamily** f : {&g_sansSerif, &g_serif, &g_monospace}) {
    // A family that was never asked for is still null here, and deleting null has no effect.
    delete *f;
    *f = nullptr;
  }
  GdiplusShutdown(g_token);
  // Clearing the token is what lets StartStaticGdiplus run again, since it returns at once on a
  // nonzero value.
  g_token = 0;
}

// Base constructors run before the derived constructor's body, so the layer is up by the time a
// wrapper makes its own native create call.
TGdiplusBase::TGdiplusBase() {
  // A wrapper made before the program started the layer starts it, rather than working on nothing.
  if (!GdiplusStarted()) {
    // A token may be left over although the layer reports that it is not running.
    // StartStaticGdiplus would take that value for a running layer and return early, so it is
    // cleared first.
    g_token = 0;
    StartStaticGdiplus();
  }
}

// Gives registration a second chance: if the layer was started before TObject was known to the
// persistence system, the class information is still null here and the classes are registered now.
TObject* TGdiplusBase::Self() {
  if (TGdiplusBase::StaticClassInfo == nullptr) RegisterStaticGdiplusClasses();
  return this;
}

Single GetDrawScale() { return 1.0f; }

// Matrix

TGPMatrix::TGPMatrix() { lastResult = GdipCreateMatrix(&nativeMatrix); }
// The first four numbers are the linear part and the last two the translation: x' = x*m11 + y*m21
// + dx and y' = x*m12 + y*m22 + dy.
TGPMatrix::TGPMatrix(Single m11, Single m12, Single m21, Single m22, Single dx, Single dy) {
  lastResult = GdipCreateMatrix2(m11, m12, m21, m22, dx, dy, &nativeMatrix);
}
// Builds the transform that carries the rectangle onto a parallelogram. dstplg must point at three
// points, in GDI+ order the images of the upper left, upper right and lower left corners; the
// fourth corner follows from them.
TGPMatrix::TGPMatrix(const TGPRectF& rect, const TGPPointF* dstplg) {
  lastResult = GdipCreateMatrix3(&rect, dstplg, &nativeMatrix);
}
TGPMatrix::TGPMatrix(const TGPRect& rect, const TGPPoint* dstplg) {
  lastResult = GdipCreateMatrix3I(&rect, dstplg, &nativeMatrix);
}
// The wrapper takes the handle over and its destructor deletes it, so the same handle must not be
// given to a second wrapper or freed by the caller.
TGPMatrix::TGPMatrix(GpMatrix* handle) { SetNativeMatrix(handle); }
TGPMatrix::~TGPMatrix() { GdipDeleteMatrix(nativeMatrix); }
// Returns a new matrix that the caller must delete, or null on failure, with the status recorded
// on this object. TGPImageAttributes::Clone differs: it hands back a wrapper carrying the failed
// status instead of null.
TGPMatrix* TGPMatrix::Clone() {
  GpMatrix* clone = nullptr;
  if (RecordStatus(GdipCloneMatrix(nativeMatrix, &clone)) != Ok) return nullptr;
  return new TGPMatrix(clone);
}
// The array is filled in the order m11, m12, m21, m22, dx, dy. OffsetX, OffsetY and the published
// matrix elements rely on those positions.
Status TGPMatrix::GetElements(TMatrixArray& m) { return RecordStatus(GdipGetMatrixElements(nativeMatrix, m)); }
Status TGPMatrix::SetElements(Single m11, Single m12, Single m21, Single m22, Single dx, Single dy) {
  return RecordStatus(GdipSetMatrixElements(nativeMatrix, m11, m12, m21, m22, dx, dy));
}
// Reads the whole array and picks element 4, the dx entry. A failed read also gives 0, so a caller
// who must tell that from a true zero offset has to look at the status.
Single TGPMatrix::OffsetX() {
  TMatrixArray m{};
  return GetElements(m) == Ok ? m[4] : 0.0f;
}
Single TGPMatrix::OffsetY() {
  TMatrixArray m{};
  return GetElements(m) == Ok ? m[5] : 0.0f;
}
// Writes the identity elements, which also discards the translation.
Status TGPMatrix::Reset() { return RecordStatus(GdipSetMatrixElements(nativeMatrix, 1, 0, 0, 1, 0, 0)); }
// The order decides which transform a point meets first: with append the given matrix acts after
// the present one, with prepend before it. The other methods here that take an order follow the
// same rule.
Status TGPMatrix::Multiply(TGPMatrix* matrix, MatrixOrder order) {
  return RecordStatus(GdipMultiplyMatrix(nativeMatrix, matrix ? matrix->nativeMatrix : nullptr, order));
}
Status TGPMatrix::Translate(Single dx, Single dy, MatrixOrder order) {
  return RecordStatus(GdipTranslateMatrix(nativeMatrix, dx, dy, order));
}
Status TGPMatrix::Scale(Single sx, Single sy, MatrixOrder order) {
  return RecordStatus(GdipScaleMatrix(nativeMatrix, sx, sy, order));
}
Status TGPMatrix::Rotate(Single angle, MatrixOrder order) {
  return RecordStatus(GdipRotateMatrix(nativeMatrix, angle, order));
}
// Rotates about c by moving c to the origin, rotating, and moving back. For c = (10, 0), 90
// degrees and an identity matrix, the point (11, 0) goes to (1, 0), then (0, 1), then (10, 1),
// while c itself stays where it is.
Status TGPMatrix::RotateAt(Single angle, const TGPPointF& c, MatrixOrder order) {
  if (order == MatrixOrderAppend) {
    RecordStatus(GdipTranslateMatrix(nativeMatrix, -c.X, -c.Y, order));
    RecordStatus(GdipRotateMatrix(nativeMatrix, angle, order));
    return RecordStatus(GdipTranslateMatrix(nativeMatrix, c.X, c.Y, order));
  }
  // With prepend each new step acts before those already in the matrix, so the steps are issued
  // backwards. A point still meets the move by -c first, then the rotation, then the move by +c.
  RecordStatus(GdipTranslateMatrix(nativeMatrix, c.X, c.Y, order));
  RecordStatus(GdipRotateMatrix(nativeMatrix, angle, order));
  return RecordStatus(GdipTranslateMatrix(nativeMatrix, -c.X, -c.Y, order));
}
Status TGPMatrix::Shear(Single shx, Single shy, MatrixOrder order) {
  return RecordStatus(GdipShearMatrix(nativeMatrix, shx, shy, order));
}
Status TGPMatrix::Invert() { return RecordStatus(GdipInvertMatrix(nativeMatrix)); }
// The points are overwritten in place, so a caller that needs the old coordinates must keep a
// copy.
Status TGPMatrix::TransformPoints(TGPPointF* pts, std::int32_t count) {
  return RecordStatus(GdipTransformMatrixPoints(nativeMatrix, pts, count));
}
Status TGPMatrix::TransformPoints(TGPPoint* pts, std::int32_t count) {
  return RecordStatus(GdipTransformMatrixPointsI(nativeMatrix, pts, count));
}
// Vectors have direction and length but no position, so the translation part is left out. With a
// matrix that only moves by dx = 5, the point (1, 0) becomes (6, 0) but the vector (1, 0) stays
// (1, 0).
Status TGPMatrix::TransformVectors(TGPPointF* pts, std::int32_t count) {
  return RecordStatus(GdipVectorTransformMatrixPoints(nativeMatrix, pts, count));
}
Status TGPMatrix::TransformVectors(TGPPoint* pts, std::int32_t count) {
  return RecordStatus(GdipVectorTransformMatrixPointsI(nativeMatrix, pts, count));
}
// The result starts as false, so a call that fails without writing an answer reads as not
// invertible. IsIdentity works the same way.
bool TGPMatrix::IsInvertible() {
  bool r = false;
  RecordStatus(GdipIsMatrixInvertible(nativeMatrix, &r));
  return r;
}
bool TGPMatrix::IsIdentity() {
  bool r = false;
  RecordStatus(GdipIsMatrixIdentity(nativeMatrix, &r));
  return r;
}

// Brushes

TGPBrush::TGPBrush() { lastResult = NotImplemented; }
// Takes over an existing handle together with the status of the call that produced it. The handle
// may be null, as when TGPPen::GetBrush needs an empty wrapper to fill later.
TGPBrush::TGPBrush(GpBrush* handle, Status status) {
  lastResult = status;
  SetNativeBrush(handle);
}
// The derived brushes below put their handles in this same nativeBrush field, so this one
// destructor frees them whichever constructor made them.
TGPBrush::~TGPBrush() { GdipDeleteBrush(nativeBrush); }
// The starting value -1 is no brush type, so a caller can recognise a call that failed without
// writing a type.
BrushType TGPBrush::GetType() {
  BrushType t = static_cast<BrushType>(-1);
  RecordStatus(GdipGetBrushType(nativeBrush, &t));
  return t;
}

TGPSolidBrush::TGPSolidBrush(ARGB color) {
  lastResult = GdipCreateSolidFill(color, &nativeBrush);
}
// The layer writes straight into the caller's variable, but the value returned is the object's
// recorded status. That can be a failure from an earlier call, so a status other than Ok does not
// prove that this read failed.
Status TGPSolidBrush::GetColor(ARGB& color) {
  RecordStatus(GdipGetSolidFillColor(nativeBrush, &color));
  return lastResult;
}
Status TGPSolidBrush::SetColor(ARGB color) {
  return RecordStatus(GdipSetSolidFillColor(nativeBrush, color));
}

TGPHatchBrush::TGPHatchBrush(HatchStyle style, ARGB fore, ARGB back) {
  lastResult = GdipCreateHatchBrush(style, fore, back, &nativeBrush);
}
// On failure the starting value comes back, which is itself a real hatch style. The status, not
// the result, tells the two apart; most of the simple getters below follow this pattern.
HatchStyle TGPHatchBrush::GetHatchStyle() {
  HatchStyle s = HatchStyleHorizontal;
  RecordStatus(GdipGetHatchStyle(nativeBrush, &s));
  return s;
}
// A failed read gives 0, the same value as a fully transparent black.
ARGB TGPHatchBrush::GetForegroundColor() {
  ARGB c = 0;
  RecordStatus(GdipGetHatchForegroundColor(nativeBrush, &c));
  return c;
}
ARGB TGPHatchBrush::GetBackgroundColor() {
  ARGB c = 0;
  RecordStatus(GdipGetHatchBackgroundColor(nativeBrush, &c));
  return c;
}

// A null image is passed on as a null handle instead of being dereferenced, so the answer to it
// comes from the layer and ends up in lastResult.
TGPTextureBrush::TGPTextureBrush(TGPImage* image, WrapMode wrapMode) {
  lastResult = GdipCreateTexture(image ? image->nativeImage : nullptr, wrapMode, &nativeBrush);
}
// The rectangle selects the part of the image that is repeated as the tile.
TGPTextureBrush::TGPTextureBrush(TGPImage* image, WrapMode wrapMode, const TGPRectF& r) {
  lastResult = GdipCreateTexture2(image ? image->nativeImage : nullptr, wrapMode, r.X, r.Y, r.Width, r.Height,
                                  &nativeBrush);
}
TGPTextureBrush::TGPTextureBrush(TGPImage* image, WrapMode wrapMode, const TGPRect& r) {
  lastResult = GdipCreateTexture2I(image ? image->nativeImage : nullptr, wrapMode, r.X, r.Y, r.Width, r.Height,
                                   &nativeBrush);
}
// No wrap mode is passed here. In GDI+ this form of the brush takes it from the image attributes,
// along with the colour adjustments.
TGPTextureBrush::TGPTextureBrush(TGPImage* image, const TGPRectF& r, TGPImageAttributes* attributes) {
  lastResult = GdipCreateTextureIA(image ? image->nativeImage : nullptr,
                                   attributes ? attributes->nativeImageAttr : nullptr, r.X, r.Y, r.Width, r.Height,
                                   &nativeBrush);
}
TGPTextureBrush::TGPTextureBrush(TGPImage* image, const TGPRect& r, TGPImageAttributes* attributes) {
  lastResult = GdipCreateTextureIAI(image ? image->nativeImage : nullptr,
                                    attributes ? attributes->nativeImageAttr : nullptr, r.X, r.Y, r.Width, r.Height,
                                    &nativeBrush);
}
TGPTextureBrush::TGPTextureBrush(TGPImage* image, WrapMode wrapMode, Single x, Single y, Single w, Single h) {
  lastResult = GdipCreateTexture2(image ? image->nativeImage : nullptr, wrapMode, x, y, w, h, &nativeBrush);
}
TGPTextureBrush::TGPTextureBrush(TGPImage* image, WrapMode wrapMode, std::int32_t x, std::int32_t y, std::int32_t w,
                                 std::int32_t h) {
  lastResult = GdipCreateTexture2I(image ? image->nativeImage : nullptr, wrapMode, x, y, w, h, &nativeBrush);
}
Status TGPTextureBrush::ResetTransform() { return RecordStatus(GdipResetTextureTransform(nativeBrush)); }
Status TGPTextureBrush::TranslateTransform(Single dx, Single dy, MatrixOrder order) {
  return RecordStatus(GdipTranslateTextureTransform(nativeBrush, dx, dy, order));
}
Status TGPTextureBrush::ScaleTransform(Single sx, Single sy, MatrixOrder order) {
  return RecordStatus(GdipScaleTextureTransform(nativeBrush, sx, sy, order));
}
Status TGPTextureBrush::RotateTransform(Single angle, MatrixOrder order) {
  return RecordStatus(GdipRotateTextureTransform(nativeBrush, angle, order));
}
Status TGPTextureBrush::SetWrapMode(WrapMode mode) { return RecordStatus(GdipSetTextureWrapMode(nativeBrush, mode)); }
WrapMode TGPTextureBrush::GetWrapMode() {
  WrapMode m = WrapModeTile;
  RecordStatus(GdipGetTextureWrapMode(nativeBrush, &m));
  return m;
}
// Returns a new wrapper even when the call fails; it then carries the failed status and whatever
// handle the call left, null by default. The caller must delete it and check its status, as a null
// test would not reveal the failure.
TGPImage* TGPTextureBrush::GetImage() {
  GpImage* image = nullptr;
  const Status s = RecordStatus(GdipGetTextureImage(nativeBrush, &image));
  return new TGPImage(image, s);
}

// The constructors of this class fix the wrap mode to tiling, so the gradient repeats beyond the
// line or rectangle that defines it.
TGPLinearGradientBrush::TGPLinearGradientBrush(const TGPPointF& p1, const TGPPointF& p2, ARGB c1, ARGB c2) {
  lastResult = GdipCreateLineBrush(&p1, &p2, c1, c2, WrapModeTile, &nativeBrush);
}
TGPLinearGradientBrush::TGPLinearGradientBrush(const TGPPoint& p1, const TGPPoint& p2, ARGB c1, ARGB c2) {
  lastResult = GdipCreateLineBrushI(&p1, &p2, c1, c2, WrapModeTile, &nativeBrush);
}
TGPLinearGradientBrush::TGPLinearGradientBrush(const TGPRectF& r, ARGB c1, ARGB c2, LinearGradientMode mode) {
  lastResult = GdipCreateLineBrushFromRect(&r, c1, c2, mode, WrapModeTile, &nativeBrush);
}
TGPLinearGradientBrush::TGPLinearGradientBrush(const TGPRect& r, ARGB c1, ARGB c2, LinearGradientMode mode) {
  lastResult = GdipCreateLineBrushFromRectI(&r, c1, c2, mode, WrapModeTile, &nativeBrush);
}
// The angle is in degrees, clockwise from the x axis. With scalable set, GDI+ adjusts it to the
// proportions of the rectangle, so the drawn angle can differ from the given one unless the
// rectangle is square.
TGPLinearGradientBrush::TGPLinearGradientBrush(const TGPRectF& r, ARGB c1, ARGB c2, Single angle, bool scalable) {
  lastResult = GdipCreateLineBrushFromRectWithAngle(&r, c1, c2, angle, scalable, WrapModeTile, &nativeBrush);
}
TGPLinearGradientBrush::TGPLinearGradientBrush(const TGPRect& r, ARGB c1, ARGB c2, Single angle, bool scalable) {
  lastResult = GdipCreateLineBrushFromRectWithAngleI(&r, c1, c2, angle, scalable, WrapModeTile, &nativeBrush);
}
Status TGPLinearGradientBrush::SetGammaCorrection(bool use) {
  return RecordStatus(GdipSetLineGammaCorrection(nativeBrush, use));
}
// Both arrays must hold count entries, matched by index. GDI+ expects the positions to rise from 0
// at the first colour to 1 at the last.
Status TGPLinearGradientBrush::SetInterpolationColors(const ARGB* colors, const Single* positions, std::int32_t count) {
  return RecordStatus(GdipSetLinePresetBlend(nativeBrush, colors, positions, count));
}

TGPPathGradientBrush::TGPPathGradientBrush(TGPGraphicsPath* path) {
  lastResult = GdipCreatePathGradientFromPath(path ? path->nativePath : nullptr, &nativeBrush);
}
ARGB TGPPathGradientBrush::GetCenterColor() {
  ARGB c = 0;
  RecordStatus(GdipGetPathGradientCenterColor(nativeBrush, &c));
  return c;
}
Status TGPPathGradientBrush::SetCenterColor(ARGB color) {
  return RecordStatus(GdipSetPathGradientCenterColor(nativeBrush, color));
}
Status TGPPathGradientBrush::GetCenterPoint(TGPPointF& point) {
  return RecordStatus(GdipGetPathGradientCenterPoint(nativeBrush, &point));
}
Status TGPPathGradientBrush::GetCenterPoint(TGPPoint& point) {
  return RecordStatus(GdipGetPathGradientCenterPointI(nativeBrush, &point));
}
Status TGPPathGradientBrush::SetCenterPoint(const TGPPointF& point) {
  return RecordStatus(GdipSetPathGradientCenterPoint(nativeBrush, &point));
}
Status TGPPathGradientBrush::SetCenterPoint(const TGPPoint& point) {
  return RecordStatus(GdipSetPathGradientCenterPointI(nativeBrush, &point));
}
std::int32_t TGPPathGradientBrush::GetPointCount() {
  std::int32_t n = 0;
  RecordStatus(GdipGetPathGradientPointCount(nativeBrush, &n));
  return n;
}
// count is the room in the array on entry and the number of colours on success. With 4 surround
// colours and count = 2 the result is InsufficientBuffer and count stays 2; with count = 10 the
// colours are read and count becomes 4.
Status TGPPathGradientBrush::GetSurroundColors(ARGB* colors, std::int32_t& count) {
  if (colors == nullptr) return RecordStatus(InvalidParameter);
  std::int32_t n = 0;
  const Status s = RecordStatus(GdipGetPathGradientSurroundColorCount(nativeBrush, &n));
  if (s != Ok) return s;
  if (count < n || n <= 0) return RecordStatus(InsufficientBuffer);
  // The layer gets a copy of the number, since it may write to it. The caller's count therefore
  // changes only after a successful read.
  std::int32_t got = n;
  const Status r = RecordStatus(GdipGetPathGradientSurroundColorsWithCount(nativeBrush, colors, &got));
  if (r == Ok) count = n;
  return r;
}
// Accepts from 1 colour up to the number of points in the path: for 4 points, 3 colours go on to
// the layer and 5 are refused here. If the point count cannot be read it stays 0, and then no
// count passes the test.
Status TGPPathGradientBrush::SetSurroundColors(const ARGB* colors, std::int32_t& count) {
  const std::int32_t points = GetPointCount();
  if (colors == nullptr || count <= 0 || count > points) return RecordStatus(InvalidParameter);
  // As in GetSurroundColors, the layer works on a copy, and the number it reports reaches the
  // caller only on success.
  std::int32_t taken = count;
  const Status s = RecordStatus(GdipSetPathGradientSurroundColorsWithCount(nativeBrush, colors, &taken));
  if (s == Ok) count = taken;
  return s;
}
Status TGPPathGradientBrush::SetWrapMode(WrapMode mode) {
  return RecordStatus(GdipSetPathGradientWrapMode(nativeBrush, mode));
}
Status TGPPathGradientBrush::SetGammaCorrection(bool use) {
  return RecordStatus(GdipSetPathGradientGammaCorrection(nativeBrush, use));
}
Status TGPPathGradientBrush::SetInterpolationColors(const ARGB* colors, const Single* positions, std::int32_t count) {
  return RecordStatus(GdipSetPathGradientPresetBlend(nativeBrush, colors, positions, count));
}

// Pen

TGPPen::TGPPen(ARGB color, Single width) { lastResult = GdipCreatePen1(color, width, UnitWorld, &nativePen); }
// UnitWorld makes the width a length in world coordinates, so it is subject to the transform of
// the graphics the pen draws on: a width of 2 under a scale of 3 is drawn 6 wide.
TGPPen::TGPPen(TGPBrush* brush, Single width) {
  lastResult = GdipCreatePen2(brush ? brush->nativeBrush : nullptr, width, UnitWorld, &nativePen);
}
TGPPen::TGPPen(GpPen* handle, Status status) {
  lastResult = status;
  SetNativePen(handle);
}
TGPPen::~TGPPen() { GdipDeletePen(nativePen); }
Status TGPPen::SetBrush(TGPBrush* brush) {
  return RecordStatus(GdipSetPenBrushFill(nativePen, brush ? brush->nativeBrush : nullptr));
}
// Returns a new wrapper, which the caller must delete, whose class matches the pen's fill. The
// wrapper is made first with a provisional brush or none, and then receives the handle fetched
// from the pen.
TGPBrush* TGPPen::GetBrush() {
  TGPBrush* wrapper = nullptr;
  switch (GetPenType()) {
    case PenType::SolidColor: wrapper = new TGPSolidBrush(0); break;
    case PenType::HatchFill: wrapper = new TGPHatchBrush(); break;
    case PenType::TextureFill: wrapper = new TGPTextureBrush(); break;
    case PenType::PathGradient: wrapper = new TGPBrush(nullptr, Ok); break;
    case PenType::LinearGradient: wrapper = new TGPLinearGradientBrush(); break;
    // GetPenType gives Unknown when its read fails, so that case ends here too. Nothing has been
    // allocated yet at this point.
    default: return nullptr;
  }
  GpBrush* handle = nullptr;
  // A failure of this fetch is recorded on the pen, so its status is the one to ask after the
  // call.
  RecordStatus(GdipGetPenBrushFill(nativePen, &handle));
  // The solid wrapper was built around a real native brush of colour 0. That brush must be freed
  // before its handle is overwritten, or it would leak.
  GdipDeleteBrush(wrapper->nativeBrush);
  wrapper->SetNativeBrush(handle);
  // A wrapper made without a native brush may carry the NotImplemented status set by the TGPBrush
  // default constructor. It is cleared because the wrapper now has its handle.
  wrapper->lastResult = Ok;
  return wrapper;
}
std::int32_t TGPPen::GetPenType() {
  std::int32_t t = PenType::Unknown;
  RecordStatus(GdipGetPenFillType(nativePen, &t));
  return t;
}
Status TGPPen::SetDashStyle(DashStyle style) { return RecordStatus(GdipSetPenDashStyle(nativePen, style)); }
DashStyle TGPPen::GetDashStyle() {
  DashStyle s = DashStyleSolid;
  RecordStatus(GdipGetPenDashStyle(nativePen, &s));
  return s;
}
Status TGPPen::SetEndCap(std::int32_t endCap) { return RecordStatus(GdipSetPenEndCap(nativePen, endCap)); }
std::int32_t TGPPen::GetEndCap() {
  std::int32_t cap = 0;
  RecordStatus(GdipGetPenEndCap(nativePen, &cap));
  return cap;
}
Status TGPPen::SetWidth(Single width) {
  return RecordStatus(GdipSetPenWidth(nativePen, width));
}
Single TGPPen::GetWidth() {
  Single width = 0;
  RecordStatus(GdipGetPenWidth(nativePen, &width));
  return width;
}
Status TGPPen::SetColor(ARGB color) {
  return RecordStatus(GdipSetPenColor(nativePen, color));
}
// A pen filled with something other than a plain colour answers WrongState, without recording it
// on the object and without touching color. The caller's variable is written only when the pen
// holds no failure, whether from this read or from an earlier call.
Status TGPPen::GetColor(ARGB& color) {
  if (GetPenType() != PenType::SolidColor) return WrongState;
  ARGB read = 0;
  RecordStatus(GdipGetPenColor(nativePen, &read));
  if (lastResult == Ok) color = read;
  return lastResult;
}

// Path

TGPGraphicsPath::TGPGraphicsPath(FillMode fillMode) { lastResult = GdipCreatePath(fillMode, &nativePath); }
// points and types run in parallel, count entries each: a type byte tells whether its point starts
// a figure, ends a line or belongs to a curve.
TGPGraphicsPath::TGPGraphicsPath(const TGPPointF* points, const std::uint8_t* types, std::int32_t count,
                                 FillMode fillMode) {
  lastResult = GdipCreatePath2(points, types, count, fillMode, &nativePath);
}
TGPGraphicsPath::TGPGraphicsPath(GpPath* handle, Status status) : nativePath(handle) {
  lastResult = status;
}
// Every path the constructors above create or take over ends here, so a handle passed in must not
// be freed elsewhere.
TGPGraphicsPath::~TGPGraphicsPath() { GdipDeletePath(nativePath); }
Status TGPGraphicsPath::Reset() { return RecordStatus(GdipResetPath(nativePath)); }
Status TGPGraphicsPath::CloseFigure() { return RecordStatus(GdipClosePathFigure(nativePath)); }
Status TGPGraphicsPath::AddLine(Single x1, Single y1, Single x2, Single y2) {
  return RecordStatus(GdipAddPathLine(nativePath, x1, y1, x2, y2));
}
// Goes through the overload with four numbers, so that one native call serves both forms. The
// ellipse, arc and Bezier overloads that take structures do the same.
Status TGPGraphicsPath::AddLine(const TGPPointF& p1, const TGPPointF& p2) { return AddLine(p1.X, p1.Y, p2.X, p2.Y); }
// Integer arguments reach the integer entry point of the layer. A call that mixes integers and
// floats matches neither overload better, and the compiler rejects it as ambiguous.
Status TGPGraphicsPath::AddLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  return RecordStatus(GdipAddPathLineI(nativePath, x1, y1, x2, y2));
}
Status TGPGraphicsPath::AddLines(const TGPPointF* points, std::int32_t count) {
  return RecordStatus(GdipAddPathLine2(nativePath, points, count));
}
Status TGPGraphicsPath::AddLines(const TGPPoint* points, std::int32_t count) {
  return RecordStatus(GdipAddPathLine2I(nativePath, points, count));
}
Status TGPGraphicsPath::AddRectangle(const TGPRectF& r) {
  return RecordStatus(GdipAddPathRectangle(nativePath, r.X, r.Y, r.Width, r.Height));
}
Status TGPGraphicsPath::AddRectangle(const TGPRect& r) {
  return RecordStatus(GdipAddPathRectangleI(nativePath, r.X, r.Y, r.Width, r.Height));
}
Status TGPGraphicsPath::AddArc(Single x, Single y, Single w, Single h, Single start, Single sweep) {
  return RecordStatus(GdipAddPathArc(nativePath, x, y, w, h, start, sweep));
}
Status TGPGraphicsPath::AddArc(const TGPRectF& r, Single start, Single sweep) {
  return AddArc(r.X, r.Y, r.Width, r.Height, start, sweep);
}
Status TGPGraphicsPath::AddEllipse(Single x, Single y, Single w, Single h) {
  return RecordStatus(GdipAddPathEllipse(nativePath, x, y, w, h));
}
Status TGPGraphicsPath::AddEllipse(const TGPRectF& r) { return AddEllipse(r.X, r.Y, r.Width, r.Height); }
Status TGPGraphicsPath::AddPie(Single x, Single y, Single w, Single h, Single start, Single sweep) {
  return RecordStatus(GdipAddPathPie(nativePath, x, y, w, h, start, sweep));
}
Status TGPGraphicsPath::AddPolygon(const TGPPointF* points, std::int32_t count) {
  return RecordStatus(GdipAddPathPolygon(nativePath, points, count));
}
Status TGPGraphicsPath::AddPolygon(const TGPPoint* points, std::int32_t count) {
  return RecordStatus(GdipAddPathPolygonI(nativePath, points, count));
}
Status TGPGraphicsPath::AddCurve(const TGPPointF* points, std::int32_t count) {
  return RecordStatus(GdipAddPathCurve(nativePath, points, count));
}
Status TGPGraphicsPath::AddCurve(const TGPPoint* points, std::int32_t count) {
  return RecordStatus(GdipAddPathCurveI(nativePath, points, count));
}
// Tension sets how tightly the curve bends between the points; at 0 it becomes straight lines. The
// overloads without it leave the choice to the layer.
Status TGPGraphicsPath::AddCurve(const TGPPoint* points, std::int32_t count, Single tension) {
  return RecordStatus(GdipAddPathCurve2I(nativePath, points, count, tension));
}
Status TGPGraphicsPath::AddBezier(Single x1, Single y1, Single x2, Single y2, Single x3, Single y3, Single x4,
                                  Single y4) {
  return RecordStatus(GdipAddPathBezier(nativePath, x1, y1, x2, y2, x3, y3, x4, y4));
}
Status TGPGraphicsPath::AddBezier(const TGPPointF& p1, const TGPPointF& p2, const TGPPointF& p3,
                                  const TGPPointF& p4) {
  return AddBezier(p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y);
}
// The length parameter is ignored and the whole text is used. The length passed down is counted
// after conversion, in UTF-16 units, because UTF-8 byte counts differ: an accented e is two bytes
// but one unit.
Status TGPGraphicsPath::AddString(const std::string& text, std::int32_t, TGPFontFamily* family, std::int32_t style,
                                  Single emSize, const TGPRectF& layoutRect, TGPStringFormat* format) {
  const std::u16string w = Utf8ToWide(text);
  return RecordStatus(GdipAddPathString(nativePath, w.c_str(), static_cast<std::int32_t>(w.size()),
                                        family ? family->nativeFamily : nullptr, style, emSize, &layoutRect,
                                        format ? format->nativeFormat : nullptr));
}
Status TGPGraphicsPath::AddString(const std::string& text, std::int32_t length, TGPFontFamily* family,
                                  std::int32_t style, Single emSize, const TGPPointF& origin, TGPStringFormat* format) {
  return AddString(text, length, family, style, emSize, Rect(origin.X, origin.Y, 0, 0), format);
}
// Gives the number of entries the arrays for GetPathPoints and GetPathTypes need, so it is called
// before them.
std::int32_t TGPGraphicsPath::GetPointCount() {
  std::int32_t n = 0;
  RecordStatus(GdipGetPointCount(nativePath, &n));
  return n;
}
Status TGPGraphicsPath::GetPathPoints(TGPPointF* points, std::int32_t count) {
  return RecordStatus(GdipGetPathPoints(nativePath, points, count));
}
Status TGPGraphicsPath::GetPathTypes(std::uint8_t* types, std::int32_t count) {
  return RecordStatus(GdipGetPathTypes(nativePath, types, count));
}
// In GDI+ a null matrix gives the bounds in the path's own coordinates, and a null pen leaves out
// the widening that an outline would add.
Status TGPGraphicsPath::GetBounds(TGPRectF& bounds, TGPMatrix* matrix, TGPPen* pen) {
  return RecordStatus(GdipGetPathWorldBounds(nativePath, &bounds, matrix ? matrix->nativeMatrix : nullptr,
                                             pen ? pen->nativePen : nullptr));
}

// Region

TGPRegion::TGPRegion(const TGPRectF& rect) { lastResult = GdipCreateRegionRect(&rect, &nativeRegion); }
TGPRegion::TGPRegion(TGPGraphicsPath* path) {
  lastResult = GdipCreateRegionPath(path ? path->nativePath : nullptr, &nativeRegion);
}
TGPRegion::TGPRegion(GpRegion* handle, Status status) : nativeRegion(handle) {
  lastResult = status;
}
TGPRegion::~TGPRegion() { GdipDeleteRegion(nativeRegion); }
// Changes this region in place; the path is read and stays the property of the caller.
Status TGPRegion::Exclude(TGPGraphicsPath* path) {
  return RecordStatus(GdipCombineRegionPath(nativeRegion, path ? path->nativePath : nullptr, CombineModeExclude));
}
Status TGPRegion::Union(TGPRegion* region) {
  return RecordStatus(
      GdipCombineRegionRegion(nativeRegion, region ? region->nativeRegion : nullptr, CombineModeUnion));
}

// Font family, font, string format

TGPFontFamily::TGPFontFamily(const std::string& name, TGPFontCollection* fontCollection) {
  // The layer receives a bare pointer to the characters, so the converted string is kept in a
  // local that lives until the call returns. The other methods that pass text do the same.
  const std::u16string w = Utf8ToWide(name);
  lastResult = GdipCreateFontFamilyFromName(
      w.c_str(), fontCollection ? fontCollection->nativeFontCollection : nullptr, &nativeFamily);
}
TGPFontFamily::TGPFontFamily(GpFontFamily* handle, Status status) {
  lastResult = status;
  nativeFamily = handle;
}
TGPFontFamily::~TGPFontFamily() { GdipDeleteFontFamily(nativeFamily); }
Status TGPFontFamily::GetFamilyName(std::string& name, LANGID language) {
  // A name that fills the 32 units has no terminator.
  char16_t buf[32] = {};
  // The buffer starts zeroed, so if the call fails without writing, the search below stops at once
  // and name becomes empty.
  const Status s = RecordStatus(GdipGetFamilyName(nativeFamily, buf, language));
  // The search runs over the array's own bounds. It stops at the first zero unit, or at the end
  // after 32 units, and so never reads past the buffer.
  name = QString::fromUtf16(buf, std::find(std::begin(buf), std::end(buf), u'\0') - std::begin(buf)).toStdString();
  return s;
}
// Created on the first request and shared from then on until shutdown. The wrapper is kept even if
// the lookup failed, so later callers get the same object with its failed status. The serif and
// monospace versions work alike.
TGPFontFamily* TGPFontFamily::GenericSansSerif() {
  if (g_sansSerif == nullptr) {
    auto* f = new TGPFontFamily();
    f->lastResult = GdipGetGenericFontFamilySansSerif(&f->nativeFamily);
    g_sansSerif = f;
  }
  return g_sansSerif;
}
TGPFontFamily* TGPFontFamily::GenericSerif() {
  if (g_serif == nullptr) {
    auto* f = new TGPFontFamily();
    f->lastResult = GdipGetGenericFontFamilySerif(&f->nativeFamily);
    g_serif = f;
  }
  return g_serif;
}
TGPFontFamily* TGPFontFamily::GenericMonospace() {
  if (g_monospace == nullptr) {
    auto* f = new TGPFontFamily();
    f->lastResult = GdipGetGenericFontFamilyMonospace(&f->nativeFamily);
    g_monospace = f;
  }
  return g_monospace;
}

TGPFont::TGPFont(TGPFontFamily* family, Single emSize, std::int32_t style, Unit unit) {
  lastResult = GdipCreateFont(family ? family->nativeFamily : nullptr, emSize, style, unit, &nativeFont);
}
// An unknown family name falls back to the generic sans serif family, and lastResult then
// describes the font made from that. A caller that must know whether the named family exists has
// to create a TGPFontFamily and check its status.
TGPFont::TGPFont(const std::string& familyName, Single emSize, std::int32_t style, Unit unit,
                 TGPFontCollection* fontCollection) {
  const std::u16string w = Utf8ToWide(familyName);
  GpFontFamily* family = nullptr;
  lastResult = GdipCreateFontFamilyFromName(
      w.c_str(), fontCollection ? fontCollection->nativeFontCollection : nullptr, &family);
  if (lastResult != Ok) {
    // The handle comes from the shared family and is not deleted here, unlike the one looked up by
    // name.
    lastResult = GdipCreateFont(TGPFontFamily::GenericSansSerif()->nativeFamily, emSize, style, unit, &nativeFont);
    return;
  }
  lastResult = GdipCreateFont(family, emSize, style, unit, &nativeFont);
  // The family was needed only to make the font. It is released on this path whether or not the
  // font could be created.
  GdipDeleteFontFamily(family);
}
TGPFont::TGPFont(GpFont* handle, Status status) {
  lastResult = status;
  nativeFont = handle;
}
TGPFont::~TGPFont() { GdipDeleteFont(nativeFont); }
std::int32_t TGPFont::GetStyle() {
  std::int32_t s = 0;
  RecordStatus(GdipGetFontStyle(nativeFont, &s));
  return s;
}
Single TGPFont::GetSize() {
  Single s = 0;
  RecordStatus(GdipGetFontSize(nativeFont, &s));
  return s;
}
// Replaces the handle inside a wrapper the caller supplies, freeing the one it held. The status is
// recorded on the font, not on the family, and if the call fails without giving a handle the
// family is left empty.
Status TGPFont::GetFamily(TGPFontFamily* family) {
  if (family == nullptr) return RecordStatus(InvalidParameter);
  GpFontFamily* handle = nullptr;
  const Status s = RecordStatus(GdipGetFamily(nativeFont, &handle));
  GdipDeleteFontFamily(family->nativeFamily);
  family->nativeFamily = handle;
  return s;
}

TGPStringFormat::TGPStringFormat(std::int32_t formatFlags, LANGID language) {
  lastResult = GdipCreateStringFormat(formatFlags, language, &nativeFormat);
}
// Makes an independent copy, so changing this format later does not affect the one it came from.
TGPStringFormat::TGPStringFormat(TGPStringFormat* format) {
  lastResult = GdipCloneStringFormat(format ? format->nativeFormat : nullptr, &nativeFormat);
}
TGPStringFormat::TGPStringFormat(GpStringFormat* handle, Status status) {
  lastResult = status;
  nativeFormat = handle;
}
TGPStringFormat::~TGPStringFormat() { GdipDeleteStringFormat(nativeFormat); }
Status TGPStringFormat::SetAlignment(StringAlignment a) { return RecordStatus(GdipSetStringFormatAlign(nativeFormat, a)); }
StringAlignment TGPStringFormat::GetAlignment() {
  StringAlignment a = StringAlignmentNear;
  RecordStatus(GdipGetStringFormatAlign(nativeFormat, &a));
  return a;
}
Status TGPStringFormat::SetLineAlignment(StringAlignment a) {
  return RecordStatus(GdipSetStringFormatLineAlign(nativeFormat, a));
}
StringAlignment TGPStringFormat::GetLineAlignment() {
  StringAlignment a = StringAlignmentNear;
  RecordStatus(GdipGetStringFormatLineAlign(nativeFormat, &a));
  return a;
}
Status TGPStringFormat::SetFormatFlags(std::int32_t flags) {
  return RecordStatus(GdipSetStringFormatFlags(nativeFormat, flags));
}
std::int32_t TGPStringFormat::GetFormatFlags() {
  std::int32_t f = 0;
  RecordStatus(GdipGetStringFormatFlags(nativeFormat, &f));
  return f;
}
Status TGPStringFormat::SetTrimming(StringTrimming t) {
  return RecordStatus(GdipSetStringFormatTrimming(nativeFormat, t));
}
StringTrimming TGPStringFormat::GetTrimming() {
  StringTrimming t = StringTrimmingNone;
  RecordStatus(GdipGetStringFormatTrimming(nativeFormat, &t));
  return t;
}
Status TGPStringFormat::SetHotkeyPrefix(HotkeyPrefix p) {
  return RecordStatus(GdipSetStringFormatHotkeyPrefix(nativeFormat, p));
}
// The layer writes the prefix through a pointer to a 32-bit integer, so it is read into one and
// converted afterwards instead of passing the address of an enumeration.
HotkeyPrefix TGPStringFormat::GetHotkeyPrefix() {
  std::int32_t p = HotkeyPrefixNone;
  RecordStatus(GdipGetStringFormatHotkeyPrefix(nativeFormat, &p));
  return static_cast<HotkeyPrefix>(p);
}

// Images

TGPImage::TGPImage(const std::string& filename, bool icm) {
  const std::u16string w = Utf8ToWide(filename);
  // The ICM variants differ in that they apply the colour correction embedded in the picture.
  lastResult = icm ? GdipLoadImageFromFileICM(w.c_str(), &nativeImage) : GdipLoadImageFromFile(w.c_str(), &nativeImage);
}
TGPImage::TGPImage(IStream* stream, bool icm) {
  lastResult = icm ? GdipLoadImageFromStreamICM(stream, &nativeImage) : GdipLoadImageFromStream(stream, &nativeImage);
}
TGPImage::TGPImage(GpImage* handle, Status status) {
  lastResult = status;
  SetNativeImage(handle);
}
// Bitmaps use this destructor as well, since the TGPBitmap constructors store their handle in the
// inherited nativeImage.
TGPImage::~TGPImage() { GdipDisposeImage(nativeImage); }
std::uint32_t TGPImage::GetWidth() {
  std::uint32_t w = 0;
  RecordStatus(GdipGetImageWidth(nativeImage, &w));
  return w;
}
std::uint32_t TGPImage::GetHeight() {
  std::uint32_t h = 0;
  RecordStatus(GdipGetImageHeight(nativeImage, &h));
  return h;
}
PixelFormat TGPImage::GetPixelFormat() {
  PixelFormat f = PixelFormats::Undefined;
  RecordStatus(GdipGetImagePixelFormat(nativeImage, &f));
  return f;
}
// A GDI+ pixel format holds the bits per pixel in its second byte. The 32-bit ARGB format is
// 0x26200A: shifted right by 8 it is 0x2620, and the low byte 0x20 is 32.
std::uint32_t TGPImage::GetPixelDepth() { return (static_cast<std::uint32_t>(GetPixelFormat()) >> 8) & 0xFF; }
// Bit 18 is the alpha flag inside the format number: 0x26200A has it set, while the 24-bit RGB
// format 0x21808 does not.
bool TGPImage::HasAlphaChannel() { return (GetPixelFormat() & (1 << 18)) != 0; }
// Bit 16 marks indexed formats, whose pixels are palette positions. The 8-bit indexed format
// 0x30803 has it set.
bool TGPImage::HasPalette() { return (GetPixelFormat() & (1 << 16)) != 0; }
// Translates the format GUID into an enumeration value by comparing it with the known ones in
// turn. A failed read and an unlisted GUID both give ifUndefined, so the recorded status is needed
// to tell them apart.
TGPImageFormat TGPImage::GetFormat() {
  GUID g;
  if (RecordStatus(GdipGetImageRawFormat(nativeImage, &g)) != Ok) return ifUndefined;
  const std::pair<const GUID*, TGPImageFormat> table[] = {
      {&ImageFormatMemoryBMP, ifMemoryBMP}, {&ImageFormatBMP, ifBMP},   {&ImageFormatEMF, ifEMF},
      {&ImageFormatWMF, ifWMF},             {&ImageFormatJPEG, ifJPEG}, {&ImageFormatPNG, ifPNG},
      {&ImageFormatGIF, ifGIF},             {&ImageFormatTIFF, ifTIFF}, {&ImageFormatEXIF, ifEXIF},
      {&ImageFormatIcon, ifIcon},
  };
  for (const auto& [guid, f] : table)
    if (*guid == g) return f;
  return ifUndefined;
}
// The thumbnail is a separate image that the caller must delete. The wrapper is returned on
// failure too, so its status has to be checked.
TGPImage* TGPImage::GetThumbnailImage(std::uint32_t width, std::uint32_t height) {
  GpImage* thumb = nullptr;
  const Status s = RecordStatus(GdipGetImageThumbnail(nativeImage, width, height, &thumb, nullptr, nullptr));
  return new TGPImage(thumb, s);
}
Status TGPImage::RotateFlip(RotateFlipType type) { return RecordStatus(GdipImageRotateFlip(nativeImage, type)); }
// The CLSID chooses the encoder and so the file format; the extension of the name plays no part
// here. GetEncoderClsid finds such a CLSID, and MakeQualityParameters fills parameters of the kind
// params points to.
Status TGPImage::Save(const std::string& filename, const CLSID& clsid, const EncoderParameters* params) {
  const std::u16string w = Utf8ToWide(filename);
  return RecordStatus(GdipSaveImageToFile(nativeImage, w.c_str(), &clsid, params));
}
Status TGPImage::Save(IStream* stream, const CLSID& clsid, const EncoderParameters* params) {
  return RecordStatus(GdipSaveImageToStream(nativeImage, stream, &clsid, params));
}
// Adds a further frame to a file that an earlier Save on this image opened for several frames, so
// that Save has to come first.
Status TGPImage::SaveAdd(TGPImage* newImage, const EncoderParameters* params) {
  return RecordStatus(GdipSaveAddImage(nativeImage, newImage ? newImage->nativeImage : nullptr, params));
}

TGPBitmap::TGPBitmap(IStream* stream, bool icm) {
  lastResult = icm ? GdipCreateBitmapFromStreamICM(stream, &nativeImage) : GdipCreateBitmapFromStream(stream, &nativeImage);
}
TGPBitmap::TGPBitmap(std::int32_t width, std::int32_t height, PixelFormat format) {
  // A stride of 0 with no pixel pointer asks the layer to allocate the pixels itself, so there is
  // no buffer the caller must keep alive.
  lastResult = GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &nativeImage);
}
// Takes over the handle like the TGPImage version but has no status parameter, so a caller with a
// failed creation call must handle that status itself.
TGPBitmap::TGPBitmap(GpBitmap* handle) { SetNativeImage(handle); }
// The result is a new object even if the stream could not be read. Check its status, and delete it
// in either case.
TGPBitmap* TGPBitmap::FromStream(IStream* stream, bool icm) { return new TGPBitmap(stream, icm); }
// In GDI+ the background colour shows through where the bitmap is transparent, and the caller owns
// the resulting HBITMAP and must free it with DeleteObject.
Status TGPBitmap::GetHBITMAP(ARGB background, HBITMAP& hbm) {
  return RecordStatus(GdipCreateHBITMAPFromBitmap(nativeImage, &hbm, background));
}
Status TGPBitmap::GetPixel(std::int32_t x, std::int32_t y, ARGB& color) {
  return RecordStatus(GdipBitmapGetPixel(nativeImage, x, y, &color));
}
Status TGPBitmap::SetPixel(std::int32_t x, std::int32_t y, ARGB color) {
  return RecordStatus(GdipBitmapSetPixel(nativeImage, x, y, color));
}

// Image attributes

TGPImageAttributes::TGPImageAttributes() { lastResult = GdipCreateImageAttributes(&nativeImageAttr); }
TGPImageAttributes::TGPImageAttributes(GpImageAttributes* handle, Status status) {
  lastResult = status;
  nativeImageAttr = handle;
}
TGPImageAttributes::~TGPImageAttributes() { GdipDisposeImageAttributes(nativeImageAttr); }
// The copy belongs to the caller. On failure a wrapper is still returned, holding the failed
// status.
TGPImageAttributes* TGPImageAttributes::Clone() {
  GpImageAttributes* clone = nullptr;
  const Status s = RecordStatus(GdipCloneImageAttributes(nativeImageAttr, &clone));
  return new TGPImageAttributes(clone, s);
}
Status TGPImageAttributes::SetToIdentity(ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesToIdentity(nativeImageAttr, t));
}
Status TGPImageAttributes::Reset(ColorAdjustType t) { return RecordStatus(GdipResetImageAttributes(nativeImageAttr, t)); }
// The flat call takes an enable flag: the Set methods pass true with their values, and the
// matching Clear methods call the same function with false and filler values. Settings are kept
// per adjust type, so clearing must name the type that was set.
Status TGPImageAttributes::SetColorMatrix(const ColorMatrix& m, ColorMatrixFlags mode, ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesColorMatrix(nativeImageAttr, t, true, &m, nullptr, mode));
}
Status TGPImageAttributes::ClearColorMatrix(ColorAdjustType t) {
  return RecordStatus(
      GdipSetImageAttributesColorMatrix(nativeImageAttr, t, false, nullptr, nullptr, ColorMatrixFlagsDefault));
}
// The second matrix is meant for shades of grey, and the mode decides whether it is applied to
// them. SetColorMatrix passes null in its place.
Status TGPImageAttributes::SetColorMatrices(const ColorMatrix& m, const ColorMatrix& gray, ColorMatrixFlags mode,
                                            ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesColorMatrix(nativeImageAttr, t, true, &m, &gray, mode));
}
// Both matrices hang on the same enable flag, so switching that off through ClearColorMatrix
// removes the grey one as well.
Status TGPImageAttributes::ClearColorMatrices(ColorAdjustType t) { return ClearColorMatrix(t); }
Status TGPImageAttributes::SetThreshold(Single threshold, ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesThreshold(nativeImageAttr, t, true, threshold));
}
Status TGPImageAttributes::ClearThreshold(ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesThreshold(nativeImageAttr, t, false, 0));
}
Status TGPImageAttributes::SetGamma(Single gamma, ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesGamma(nativeImageAttr, t, true, gamma));
}
Status TGPImageAttributes::ClearGamma(ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesGamma(nativeImageAttr, t, false, 0));
}
Status TGPImageAttributes::SetNoOp(ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesNoOp(nativeImageAttr, t, true));
}
Status TGPImageAttributes::ClearNoOp(ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesNoOp(nativeImageAttr, t, false));
}
// The two colours are the ends of a range: a pixel whose components all lie between them is drawn
// transparent. Passing the same colour twice keys out exactly that colour.
Status TGPImageAttributes::SetColorKey(ARGB low, ARGB high, ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesColorKeys(nativeImageAttr, t, true, low, high));
}
Status TGPImageAttributes::ClearColorKey(ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesColorKeys(nativeImageAttr, t, false, 0, 0));
}
Status TGPImageAttributes::SetOutputChannel(ColorChannelFlags flags, ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesOutputChannel(nativeImageAttr, t, true, flags));
}
Status TGPImageAttributes::ClearOutputChannel(ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesOutputChannel(nativeImageAttr, t, false, ColorChannelFlagsLast));
}
Status TGPImageAttributes::SetOutputChannelColorProfile(const std::string& file, ColorAdjustType t) {
  const std::u16string w = Utf8ToWide(file);
  return RecordStatus(GdipSetImageAttributesOutputChannelColorProfile(nativeImageAttr, t, true, w.c_str()));
}
Status TGPImageAttributes::ClearOutputChannelColorProfile(ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesOutputChannelColorProfile(nativeImageAttr, t, false, nullptr));
}
// size counts the entries of the map, not bytes. Each entry pairs an old colour with the new one
// that replaces it.
Status TGPImageAttributes::SetRemapTable(std::uint32_t size, const ColorMap* map, ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesRemapTable(nativeImageAttr, t, true, size, map));
}
Status TGPImageAttributes::ClearRemapTable(ColorAdjustType t) {
  return RecordStatus(GdipSetImageAttributesRemapTable(nativeImageAttr, t, false, 0, nullptr));
}
Status TGPImageAttributes::SetBrushRemapTable(std::uint32_t size, const ColorMap* map) {
  return SetRemapTable(size, map, ColorAdjustTypeBrush);
}
Status TGPImageAttributes::ClearBrushRemapTable() { return ClearRemapTable(ColorAdjustTypeBrush); }
// The colour matters for the clamping wrap mode, where it fills the area outside the image.
Status TGPImageAttributes::SetWrapMode(WrapMode wrap, ARGB color, bool clamp) {
  return RecordStatus(GdipSetImageAttributesWrapMode(nativeImageAttr, wrap, color, clamp));
}
// The palette is adjusted in place, so the caller's original colours are overwritten.
Status TGPImageAttributes::GetAdjustedPalette(ColorPalette* palette, ColorAdjustType t) {
  return RecordStatus(GdipGetImageAttributesAdjustedPalette(nativeImageAttr, palette, t));
}

// Graphics

TGPGraphics::TGPGraphics(HDC hdc) { lastResult = GdipCreateFromHDC(hdc, &nativeGraphics); }
// With a null image no native call is made, and the handle and status stay as they were
// initialised.
TGPGraphics::TGPGraphics(TGPImage* image) {
  if (image != nullptr) lastResult = GdipGetImageGraphicsContext(image->nativeImage, &nativeGraphics);
}
TGPGraphics* TGPGraphics::FromImage(TGPImage* image) { return new TGPGraphics(image); }
// The font cached by MakeFontEx belongs to this object, so pointers obtained from that method are
// dead once the graphics is destroyed.
TGPGraphics::~TGPGraphics() {
  delete FCachedFont;
  GdipDeleteGraphics(nativeGraphics);
}
void TGPGraphics::Flush(FlushIntention intention) { GdipFlush(nativeGraphics, intention); }
Status TGPGraphics::Clear(ARGB color) { return RecordStatus(GdipGraphicsClear(nativeGraphics, color)); }
// Must be paired with ReleaseHDC. Between the two calls GDI+ treats the graphics as busy and
// refuses drawing through it. Null comes back if the call fails without supplying a context.
HDC TGPGraphics::GetHDC() {
  HDC hdc = nullptr;
  RecordStatus(GdipGetDC(nativeGraphics, &hdc));
  return hdc;
}
void TGPGraphics::ReleaseHDC(HDC hdc) { RecordStatus(GdipReleaseDC(nativeGraphics, hdc)); }
Status TGPGraphics::SetTextRenderingHint(TextRenderingHint mode) {
  return RecordStatus(GdipSetTextRenderingHint(nativeGraphics, mode));
}
TextRenderingHint TGPGraphics::GetTextRenderingHint() {
  TextRenderingHint h = TextRenderingHintSystemDefault;
  RecordStatus(GdipGetTextRenderingHint(nativeGraphics, &h));
  return h;
}
// Modes travel as plain integers, and GetSmoothingMode starts from Invalid, so a failed read can
// be told from a real mode.
Status TGPGraphics::SetSmoothingMode(std::int32_t mode) { return RecordStatus(GdipSetSmoothingMode(nativeGraphics, mode)); }
std::int32_t TGPGraphics::GetSmoothingMode() {
  std::int32_t m = SmoothingMode::Invalid;
  RecordStatus(GdipGetSmoothingMode(nativeGraphics, &m));
  return m;
}
Status TGPGraphics::SetCompositingQuality(std::int32_t q) {
  return RecordStatus(GdipSetCompositingQuality(nativeGraphics, q));
}
std::int32_t TGPGraphics::GetCompositingQuality() {
  std::int32_t q = CompositingQuality::Invalid;
  RecordStatus(GdipGetCompositingQuality(nativeGraphics, &q));
  return q;
}
Status TGPGraphics::SetTransform(TGPMatrix* matrix) {
  return RecordStatus(GdipSetWorldTransform(nativeGraphics, matrix ? matrix->nativeMatrix : nullptr));
}
Status TGPGraphics::ResetTransform() { return RecordStatus(GdipResetWorldTransform(nativeGraphics)); }
Status TGPGraphics::MultiplyTransform(TGPMatrix* matrix, MatrixOrder order) {
  return RecordStatus(GdipMultiplyWorldTransform(nativeGraphics, matrix ? matrix->nativeMatrix : nullptr, order));
}
Status TGPGraphics::TranslateTransform(Single dx, Single dy, MatrixOrder order) {
  return RecordStatus(GdipTranslateWorldTransform(nativeGraphics, dx, dy, order));
}
Status TGPGraphics::RotateTransform(Single angle, MatrixOrder order) {
  return RecordStatus(GdipRotateWorldTransform(nativeGraphics, angle, order));
}
Status TGPGraphics::ScaleTransform(Single sx, Single sy, MatrixOrder order) {
  return RecordStatus(GdipScaleWorldTransform(nativeGraphics, sx, sy, order));
}

// Turns a possibly null wrapper into its handle or null. The argument is evaluated twice, so pass
// a plain variable and not an expression with side effects such as a call that creates a pen.
#define TW_PEN(pen) ((pen) ? (pen)->nativePen : nullptr)
#define TW_BRUSH(brush) ((brush) ? (brush)->nativeBrush : nullptr)

Status TGPGraphics::DrawLine(TGPPen* pen, Single x1, Single y1, Single x2, Single y2) {
  return RecordStatus(GdipDrawLine(nativeGraphics, TW_PEN(pen), x1, y1, x2, y2));
}
Status TGPGraphics::DrawLine(TGPPen* pen, const TGPPointF& p1, const TGPPointF& p2) {
  return DrawLine(pen, p1.X, p1.Y, p2.X, p2.Y);
}
// The structure overload forwards to the float one. Calls with four integers pick the overload
// below that uses the integer entry point, and the ellipse and fill methods are divided the same
// way.
Status TGPGraphics::DrawRectangle(TGPPen* pen, const TGPRectF& r) { return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height); }
Status TGPGraphics::DrawRectangle(TGPPen* pen, Single x, Single y, Single w, Single h) {
  return RecordStatus(GdipDrawRectangle(nativeGraphics, TW_PEN(pen), x, y, w, h));
}
Status TGPGraphics::DrawRectangle(TGPPen* pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return RecordStatus(GdipDrawRectangleI(nativeGraphics, TW_PEN(pen), x, y, w, h));
}
Status TGPGraphics::DrawEllipse(TGPPen* pen, const TGPRectF& r) { return DrawEllipse(pen, r.X, r.Y, r.Width, r.Height); }
Status TGPGraphics::DrawEllipse(TGPPen* pen, Single x, Single y, Single w, Single h) {
  return RecordStatus(GdipDrawEllipse(nativeGraphics, TW_PEN(pen), x, y, w, h));
}
Status TGPGraphics::DrawEllipse(TGPPen* pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return RecordStatus(GdipDrawEllipseI(nativeGraphics, TW_PEN(pen), x, y, w, h));
}
Status TGPGraphics::DrawArc(TGPPen* pen, Single x, Single y, Single w, Single h, Single start, Single sweep) {
  return RecordStatus(GdipDrawArc(nativeGraphics, TW_PEN(pen), x, y, w, h, start, sweep));
}
Status TGPGraphics::DrawArc(TGPPen* pen, const TGPRectF& r, Single start, Single sweep) {
  return DrawArc(pen, r.X, r.Y, r.Width, r.Height, start, sweep);
}
Status TGPGraphics::DrawBezier(TGPPen* pen, Single x1, Single y1, Single x2, Single y2, Single x3, Single y3,
                               Single x4, Single y4) {
  return RecordStatus(GdipDrawBezier(nativeGraphics, TW_PEN(pen), x1, y1, x2, y2, x3, y3, x4, y4));
}
Status TGPGraphics::DrawBezier(TGPPen* pen, const TGPPointF& p1, const TGPPointF& p2, const TGPPointF& p3,
                               const TGPPointF& p4) {
  return DrawBezier(pen, p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y);
}
// Segments share their end points: the first curve takes 4 points and each further one 3 more, so
// count should be 4, 7, 10 and so on.
Status TGPGraphics::DrawBeziers(TGPPen* pen, const TGPPointF* points, std::int32_t count) {
  return RecordStatus(GdipDrawBeziers(nativeGraphics, TW_PEN(pen), points, count));
}
Status TGPGraphics::DrawPath(TGPPen* pen, TGPGraphicsPath* path) {
  return RecordStatus(GdipDrawPath(nativeGraphics, TW_PEN(pen), path ? path->nativePath : nullptr));
}
Status TGPGraphics::FillRectangle(TGPBrush* brush, const TGPRectF& r) {
  return FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
}
Status TGPGraphics::FillRectangle(TGPBrush* brush, Single x, Single y, Single w, Single h) {
  return RecordStatus(GdipFillRectangle(nativeGraphics, TW_BRUSH(brush), x, y, w, h));
}
Status TGPGraphics::FillRectangle(TGPBrush* brush, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return RecordStatus(GdipFillRectangleI(nativeGraphics, TW_BRUSH(brush), x, y, w, h));
}
Status TGPGraphics::FillEllipse(TGPBrush* brush, const TGPRectF& r) { return FillEllipse(brush, r.X, r.Y, r.Width, r.Height); }
Status TGPGraphics::FillEllipse(TGPBrush* brush, Single x, Single y, Single w, Single h) {
  return RecordStatus(GdipFillEllipse(nativeGraphics, TW_BRUSH(brush), x, y, w, h));
}
Status TGPGraphics::FillEllipse(TGPBrush* brush, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return RecordStatus(GdipFillEllipseI(nativeGraphics, TW_BRUSH(brush), x, y, w, h));
}
Status TGPGraphics::FillPolygon(TGPBrush* brush, const TGPPointF* points, std::int32_t count, FillMode mode) {
  return RecordStatus(GdipFillPolygon(nativeGraphics, TW_BRUSH(brush), points, count, mode));
}
Status TGPGraphics::FillPolygon(TGPBrush* brush, const TGPPoint* points, std::int32_t count, FillMode mode) {
  return RecordStatus(GdipFillPolygonI(nativeGraphics, TW_BRUSH(brush), points, count, mode));
}
Status TGPGraphics::FillPath(TGPBrush* brush, TGPGraphicsPath* path) {
  return RecordStatus(GdipFillPath(nativeGraphics, TW_BRUSH(brush), path ? path->nativePath : nullptr));
}
Status TGPGraphics::DrawImage(TGPImage* image, std::int32_t x, std::int32_t y) {
  return RecordStatus(GdipDrawImageI(nativeGraphics, image ? image->nativeImage : nullptr, x, y));
}
Status TGPGraphics::DrawImage(TGPImage* image, const TGPRectF& r) {
  return RecordStatus(GdipDrawImageRect(nativeGraphics, image ? image->nativeImage : nullptr, r.X, r.Y, r.Width, r.Height));
}
// Takes the part of the image given by sx, sy, sw and sh, measured in srcUnit, and stretches it
// into d. The two nulls at the end are the abort callback and its data, so the drawing cannot be
// interrupted.
Status TGPGraphics::DrawImage(TGPImage* image, const TGPRectF& d, Single sx, Single sy, Single sw, Single sh,
                              Unit srcUnit, TGPImageAttributes* attributes) {
  return RecordStatus(GdipDrawImageRectRect(nativeGraphics, image ? image->nativeImage : nullptr, d.X, d.Y, d.Width,
                                            d.Height, sx, sy, sw, sh, srcUnit,
                                            attributes ? attributes->nativeImageAttr : nullptr, nullptr, nullptr));
}
Status TGPGraphics::DrawImageRect(TGPImage* image, Single x, Single y, Single w, Single h) {
  return RecordStatus(GdipDrawImageRect(nativeGraphics, image ? image->nativeImage : nullptr, x, y, w, h));
}
// The mode tells how the region combines with the present clip: it can replace it, narrow it or
// add to it. The region itself is not changed.
Status TGPGraphics::SetClip(TGPRegion* region, CombineMode mode) {
  return RecordStatus(GdipSetClipRegion(nativeGraphics, region ? region->nativeRegion : nullptr, mode));
}
Status TGPGraphics::SetClip(TGPGraphicsPath* path, CombineMode mode) {
  return RecordStatus(GdipSetClipPath(nativeGraphics, path ? path->nativePath : nullptr, mode));
}
// Cuts the rectangle out of the present clip, so successive calls add up until ResetClip.
Status TGPGraphics::ExcludeClip(const TGPRectF& r) {
  return RecordStatus(GdipSetClipRect(nativeGraphics, r.X, r.Y, r.Width, r.Height, CombineModeExclude));
}
Status TGPGraphics::ExcludeClip(TGPRegion* region) {
  return RecordStatus(GdipSetClipRegion(nativeGraphics, region ? region->nativeRegion : nullptr, CombineModeExclude));
}
Status TGPGraphics::ResetClip() { return RecordStatus(GdipResetClip(nativeGraphics)); }

// The length argument is ignored and the whole text is measured. fitted counts UTF-16 units of the
// converted text, so it is not a byte offset into the UTF-8 string.
Status TGPGraphics::MeasureString(const std::string& text, std::int32_t, TGPFont* font, const TGPRectF& layoutRect,
                                  TGPStringFormat* format, TGPRectF& box, std::int32_t* fitted,
                                  std::int32_t* lines) {
  const std::u16string w = Utf8ToWide(text);
  return RecordStatus(GdipMeasureString(nativeGraphics, w.c_str(), static_cast<std::int32_t>(w.size()),
                                        font ? font->nativeFont : nullptr, &layoutRect,
                                        format ? format->nativeFormat : nullptr, &box, fitted, lines));
}
// The origin becomes a layout rectangle of zero size, which leaves the text unbounded, so lines
// break only where the text itself has line breaks.
Status TGPGraphics::MeasureString(const std::string& text, std::int32_t length, TGPFont* font,
                                  const TGPPointF& origin, TGPStringFormat* format, TGPRectF& box) {
  return MeasureString(text, length, font, Rect(origin.X, origin.Y, 0, 0), format, box);
}
Status TGPGraphics::MeasureString(const std::string& text, std::int32_t length, TGPFont* font,
                                  const TGPRectF& layoutRect, TGPRectF& box) {
  return MeasureString(text, length, font, layoutRect, nullptr, box);
}
Status TGPGraphics::DrawString(const std::string& text, std::int32_t, TGPFont* font, const TGPRectF& layoutRect,
                               TGPStringFormat* format, TGPBrush* brush) {
  // The whole text goes to the layer, whatever the length says.
  const std::u16string w = Utf8ToWide(text);
  // The length is that of the converted string in UTF-16 units. Passing text.size() instead would
  // read past the end for text with characters outside ASCII.
  return RecordStatus(GdipDrawString(nativeGraphics, w.c_str(), static_cast<std::int32_t>(w.size()),
                                     font ? font->nativeFont : nullptr, &layoutRect,
                                     format ? format->nativeFormat : nullptr, TW_BRUSH(brush)));
}
Status TGPGraphics::DrawString(const std::string& text, std::int32_t length, TGPFont* font, const TGPPointF& origin,
                               TGPBrush* brush) {
  return DrawString(text, length, font, Rect(origin.X, origin.Y, 0, 0), nullptr, brush);
}
Status TGPGraphics::DrawString(const std::string& text, std::int32_t length, TGPFont* font, const TGPPointF& origin,
                               TGPStringFormat* format, TGPBrush* brush) {
  return DrawString(text, length, font, Rect(origin.X, origin.Y, 0, 0), format, brush);
}
Status TGPGraphics::DrawString(const std::string& text, std::int32_t length, TGPFont* font,
                               const TGPRectF& layoutRect, TGPBrush* brush) {
  return DrawString(text, length, font, layoutRect, nullptr, brush);
}

TGPFont* TGPGraphics::MakeFont(const CanvasFont& font) { return MakeFont(font, static_cast<Single>(font.Size)); }

// Makes a new font, owned by the caller, with the size in points. If the family or its style is
// not found, Arial takes its place; another kind of failure is not replaced and shows in the
// status of the font.
TGPFont* TGPGraphics::MakeFont(const CanvasFont& font, Single size) {
  auto* family = new TGPFontFamily(font.Name);
  const Status s = family->GetLastStatus();
  if (s == FontFamilyNotFound || s == FontStyleNotFound) {
    delete family;
    family = new TGPFontFamily("Arial");
  }
  // Keeps the four style flags the layer knows and drops other bits that the canvas font may
  // carry.
  const std::int32_t style = font.Style & (FontStyle::Bold | FontStyle::Italic | FontStyle::Underline |
                                           FontStyle::Strikeout);
  auto* result = new TGPFont(family, size, style, UnitPoint);
  // The family is needed only while the font is being made, so it can go before the font is
  // returned.
  delete family;
  return result;
}

TGPFont* TGPGraphics::MakeFontEx(const CanvasFont& font) { return MakeFontEx(font, static_cast<Single>(font.Size)); }

// Keeps one font and reuses it while size, style and family name match. The graphics owns the
// result: callers must not delete it, and must not keep it across another call, which may free it.
// A font that fell back to Arial reports a different name from the one requested, so it does not
// match and is made again.
TGPFont* TGPGraphics::MakeFontEx(const CanvasFont& font, Single size) {
  if (FCachedFont != nullptr) {
    // An empty wrapper with no handle, made for GetFamily to fill. It is a local, so the handle it
    // receives is freed when this block ends.
    TGPFontFamily family(nullptr, Ok);
    FCachedFont->GetFamily(&family);
    std::string name;
    family.GetFamilyName(name);
    // These four low bits are bold, italic, underline and strikeout, the same ones MakeFont keeps.
    // Without the mask, an extra bit in font.Style would make the comparison fail each time.
    const std::int32_t style = font.Style & 0x0F;
    if (FCachedFont->GetSize() == size && FCachedFont->GetStyle() == style && name == font.Name) return FCachedFont;
    delete FCachedFont;
    // Cleared before the new font is made: if MakeFont throws, the destructor then finds null
    // rather than a pointer to the deleted font.
    FCachedFont = nullptr;
  }
  FCachedFont = MakeFont(font, size);
  return FCachedFont;
}

// Measures in a box of 10000 by 10000, large enough that ordinary text does not wrap, and rounds
// to the nearest pixel with halves going up: 12.5 gives 13. The -1 is a formality, as
// MeasureString ignores the length.
int TGPGraphics::TextWidth(const std::string& text, const CanvasFont& font) {
  TGPRectF box;
  MeasureString(text, -1, MakeFontEx(font), Rect(0, 0, 10000, 10000), box);
  return static_cast<int>(std::lround(box.Width));
}

// The same measurement as TextWidth but reading the height, which grows with the line breaks in
// the text. Text wider than 10000 wraps and so counts as more lines.
int TGPGraphics::TextHeight(const std::string& text, const CanvasFont& font) {
  TGPRectF box;
  MeasureString(text, -1, MakeFontEx(font), Rect(0, 0, 10000, 10000), box);
  return static_cast<int>(std::lround(box.Height));
}

// Measures when the calculate flag or a background asks for it, and then moves rect.Right and
// rect.Bottom to fit the text. Without either, rect stays as given and the returned height is
// simply that of the caller's rectangle. The font is borrowed from the MakeFontEx cache and is not
// deleted here.
int TGPGraphics::DrawText(const std::string& text, std::int32_t length, TColor background, std::uint32_t flags,
                          const CanvasFont& font, CanvasRect& rect) {
  TGPFont* gpFont = MakeFontEx(font);
  if ((flags & DT_CALCRECT) != 0 || background != clNone) {
    double p = 2;
    // The measured width includes some padding, and p is the part taken off again. It grows with
    // the font size: 2 below size 9, 3 at size 9 (1 / 1.5 rounds to 1), 4 at size 11 and 5 at size
    // 12 (4 / 1.5 rounds to 3).
    if (font.Size >= 9) p = std::nearbyint((font.Size - 8) / 1.5) + 2;
    std::string measured = text;
    // GDI+ by default leaves trailing spaces out of the measured width, so the last space is
    // measured as a narrow letter: "ab " is measured as "abi". The copy is used for measuring
    // alone, and the drawn text keeps its space. A single space is left as it is.
    if (QString::fromUtf8(text).size() > 1 && !text.empty() && text.back() == ' ') measured.back() = 'i';
    TGPRectF box;
    // The layout is 1000 wider than the rectangle, so text somewhat too long for it is measured on
    // one line: a rectangle 50 wide gives a layout width of 1050. This lets rect.Right move
    // outwards as well as inwards.
    MeasureString(measured, length, gpFont,
                  Rect(Single(rect.Left), Single(rect.Top), Single(rect.Right - rect.Left + 1000),
                       Single(rect.Bottom - rect.Top)),
                  box);
    // With Left = 10, a measured width of 40.6 and p = 3, the 37.6 rounds to 38 and Right becomes
    // 48. nearbyint sends halves to the even number by default, so 14.5 gives 14 here where lround
    // in TextHeight gives 15.
    rect.Right = rect.Left + static_cast<int>(std::nearbyint(box.Width - p));
    rect.Bottom = rect.Top + static_cast<int>(std::nearbyint(box.Height));
    if (background != clNone) {
      TGPSolidBrush fill(ColorToOpaqueARGB(background));
      // Uses the unrounded width and starts one pixel to the right, so its edges need not coincide
      // with rect. It has to come before the text is drawn, or it would cover it.
      FillRectangle(&fill, Rect(Single(rect.Left + 1), Single(rect.Top), Single(box.Width - p + 1), box.Height));
    }
  }
  // A background is filled behind the text, not instead of it: only the calculate flag draws nothing.
  if ((flags & DT_CALCRECT) == 0) {
    TGPSolidBrush ink(ColorToOpaqueARGB(font.Color));
    // Drawing starts from the corner point and not from rect, so the text is neither wrapped nor
    // cut at the right and bottom edges.
    DrawString(text, length, gpFont, TGPPointF{Single(rect.Left), Single(rect.Top)}, &ink);
  }
  return rect.Bottom - rect.Top;
}

// Encoders

bool GetEncoderClsid(int type, CLSID& clsid) {
  // Cleared before the first exit, so a false result leaves a zeroed CLSID rather than an old one.
  clsid = CLSID{};
  const char* mime = "";
  // Maps the caller's format number to a MIME type, the key by which the encoder is looked up.
  // Numbers outside 0 to 4 fail before the layer is asked.
  switch (type) {
    case 0: mime = "image/png"; break;
    case 1: mime = "image/bmp"; break;
    case 2: mime = "image/jpeg"; break;
    case 3: mime = "image/tiff"; break;
    case 4: mime = "image/gif"; break;
    default: return false;
  }
  // The number of encoders has to be known before the list can be allocated, hence two calls: the
  // first gives the sizes and the second fills the list.
  std::uint32_t count = 0, size = 0;
  if (GdipGetImageEncodersSize(&count, &size) != Ok || count == 0) return false;
  std::vector<ImageCodecInfo> list(count);
  if (GdipGetImageEncoders(count, size, list.data()) != Ok) return false;
  for (const ImageCodecInfo& info : list) {
    // Wrapping one side in a string_view makes this a comparison of the characters; two bare
    // character pointers would be compared by address.
    if (std::string_view(info.MimeType) == mime) {
      clsid = info.Clsid;
      return true;
    }
  }
  return false;
}

// Fills a parameter block with one entry, the quality, limited to 0 to 100: 150 becomes 100 and -5
// becomes 0.
void MakeQualityParameters(int quality, TQualityParameters& p) {
  p.Value = static_cast<std::uint32_t>(std::clamp(quality, 0, 100));
  p.Parameters.Count = 1;
  p.Parameters.Parameter[0].Guid = EncoderQuality;
  p.Parameters.Parameter[0].Type = EncoderParameterValueTypeLong;
  p.Parameters.Parameter[0].NumberOfValues = 1;
  // The block points back into p itself. So p must stay alive and in place until the save is done,
  // and a copy of it would still point at the value in the original.
  p.Parameters.Parameter[0].Value = &p.Value;
}

// Encodes the picture as a BMP in memory and returns it as a stream that the caller must delete.
// Running out of memory is reported as a runtime_error, so callers need not catch bad_alloc
// separately.
std::iostream* BitmapToStream(const QImage& bitmap) {
  try {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    bitmap.save(&buf, "BMP");
    // Opened for both directions, since the data is written here and read by the caller. The
    // binary flag keeps the bytes from being treated as text.
    auto* stream = new std::stringstream(std::ios::in | std::ios::out | std::ios::binary);
    stream->write(bytes.constData(), bytes.size());
    // A string stream keeps separate read and write positions. This sets the read position to the
    // first byte, while the write position stays behind the data.
    stream->seekg(0);
    return stream;
  } catch (const std::bad_alloc&) {
    throw std::runtime_error("Could not allocate memory for image");
  }
}

// Published properties

namespace {

// The wrappers' getters record a failure in the object, so they are not const: the persistence reads through
// its const view of the object.
template <class C, class R>
auto Reader(R (C::*get)()) {
  // The getter may write to the object, so c must refer to an object that was not itself declared
  // const.
  return [get](const C& c) { return (const_cast<C&>(c).*get)(); };
}
// An ordinal property's setter: the value in the property's own type, set only where it differs.
template <class C, class V>
auto OrdinalWriter(V (C::*get)(), Status (C::*set)(V)) {
  // V is deduced from both member pointers, so getter and setter must use exactly the same type. A
  // getter that returns its value through a reference parameter does not fit and needs a lambda of
  // its own.
  return [get, set](C& c, std::int64_t v) {
    const V value = static_cast<V>(v);
    if ((c.*get)() != value) (c.*set)(value);
  };
}
template <class C>
auto FloatWriter(Single (C::*get)(), Status (C::*set)(Single)) {
  // The value is narrowed before the comparison. A double 0.1 is not equal to the float 0.1 held
  // by the object, so comparing as doubles would call the setter although nothing had changed.
  return [get, set](C& c, double v) {
    const Single value = static_cast<Single>(v);
    if ((c.*get)() != value) (c.*set)(value);
  };
}
// An ARGB colour: all 32 bits, alpha included, written as the unsigned number (so not as a "#RRGGBB" colour,
// which has no alpha); a number that is no 32-bit colour leaves the property as it was.
template <class C, class G, class S>
void ArgbProperty(TVgClassBuilder<C>& b, const char* name, G get, S set) {
  // A 64-bit kind is used because opaque colours exceed the signed 32-bit range: opaque blue,
  // 0xFF0000FF, is 4278190335.
  b.Ordinal(name, tkInt64, "ARGB", get, [get, set](C& c, std::int64_t v) {
    if (v < 0 || v > 0xFFFFFFFFll) return;
    const ARGB value = static_cast<ARGB>(v);
    if (get(c) != value) set(c, value);
  });
}
template <class C>
void ArgbReadOnly(TVgClassBuilder<C>& b, const char* name, ARGB (C::*get)()) {
  // The null setter makes the property read-only.
  b.Ordinal(name, tkInt64, "ARGB", Reader(get), nullptr);
}

// A matrix element by its index in the element array (m11, m12, m21, m22, dx, dy); 0 when reading fails.
auto MatrixElement(int i) {
  // The index must be from 0 to 5, as it goes into the array unchecked. It is captured by value,
  // so the lambda outlives the loop variable it was made from.
  return [i](const TGPMatrix& m) {
    TMatrixArray e{};
    return const_cast<TGPMatrix&>(m).GetElements(e) == Ok ? e[i] : 0.0f;
  };
}
auto SetMatrixElement(int i) {
  // The layer sets the six elements together, so one is changed by reading them all, replacing it
  // and writing them back. Setting dx to 5 on an identity matrix turns 1, 0, 0, 1, 0, 0 into 1, 0,
  // 0, 1, 5, 0. If the read fails nothing is written, as the other five would be lost.
  return [i](TGPMatrix& m, double v) {
    TMatrixArray e{};
    if (m.GetElements(e) != Ok || e[i] == static_cast<Single>(v)) return;
    e[i] = static_cast<Single>(v);
    m.SetElements(e[0], e[1], e[2], e[3], e[4], e[5]);
  };
}

}  // namespace

// Published values read for saving: a value is the object's own, whatever failure an earlier call recorded.
struct TStaticGdiplusProperties {
  // GetColor keeps the colour from its caller while the pen holds an unread failure; a pen saved after, say, a
  // refused dash style would otherwise be written (and loaded back) transparent. A pen filled with a brush has
  // no colour (0 is read): saved and loaded again it keeps its brush.
  static ARGB PenColor(const TGPPen& p) {
    TGPPen& pen = const_cast<TGPPen&>(p);
    ARGB c = 0;
    // Calls the layer directly instead of using GetColor, whose test of lastResult would hide the
    // colour. A pen with a brush gives 0 here; on loading, ArgbProperty compares that 0 with the
    // stored 0, finds no difference and does not call SetColor, which is how the brush survives.
    if (pen.GetPenType() == PenType::SolidColor) pen.RecordStatus(GdipGetPenColor(pen.nativePen, &c));
    return c;
  }
};

// Can be reached more than once, from a start of the layer and from TGdiplusBase::Self. Parents
// are named by string and registered ahead of their descendants, so a new class belongs after its
// parent.
void RegisterStaticGdiplusClasses() {
  if (FindVgClass("TObject") == nullptr) return;  // no persistence yet
  RegisterVgClass<TGdiplusBase>("TGdiplusBase", "TObject");

  auto matrix = RegisterVgClass<TGPMatrix>("TGPMatrix", "TGdiplusBase");
  // The position of a name is also the index into the element array, so this order must match the
  // one GetElements uses.
  const char* const elements[] = {"m11", "m12", "m21", "m22", "dx", "dy"};
  for (int i = 0; i < 6; ++i) matrix.Float(elements[i], "Single", MatrixElement(i), SetMatrixElement(i));

  RegisterVgClass<TGPBrush>("TGPBrush", "TGdiplusBase");
  auto solid = RegisterVgClass<TGPSolidBrush>("TGPSolidBrush", "TGPBrush");
  // GetColor reports through a reference parameter, so Reader cannot wrap it. Its status is
  // ignored on purpose of reading the colour itself: an older failure on the brush does not hide
  // it, and 0 remains if nothing is written.
  const auto solidColor = [](const TGPSolidBrush& b) {
    ARGB c = 0;
    const_cast<TGPSolidBrush&>(b).GetColor(c);
    return c;
  };
  ArgbProperty(solid, "Color", solidColor, [](TGPSolidBrush& b, ARGB c) { b.SetColor(c); });
  auto hatch = RegisterVgClass<TGPHatchBrush>("TGPHatchBrush", "TGPBrush");
  // The hatch colours and style are fixed when the brush is created, so they are published without
  // setters.
  ArgbReadOnly(hatch, "BackgroundColor", &TGPHatchBrush::GetBackgroundColor);
  ArgbReadOnly(hatch, "ForegroundColor", &TGPHatchBrush::GetForegroundColor);
  hatch.Ordinal("HatchStyle", tkEnumeration, "HatchStyle", Reader(&TGPHatchBrush::GetHatchStyle), nullptr);
  RegisterVgClass<TGPTextureBrush>("TGPTextureBrush", "TGPBrush")
      .Ordinal("WrapMode", tkEnumeration, "WrapMode", Reader(&TGPTextureBrush::GetWrapMode),
               OrdinalWriter(&TGPTextureBrush::GetWrapMode, &TGPTextureBrush::SetWrapMode));
  RegisterVgClass<TGPLinearGradientBrush>("TGPLinearGradientBrush", "TGPBrush");
  auto pathGradient = RegisterVgClass<TGPPathGradientBrush>("TGPPathGradientBrush", "TGPBrush");
  ArgbProperty(pathGradient, "CenterColor", Reader(&TGPPathGradientBrush::GetCenterColor),
               [](TGPPathGradientBrush& b, ARGB c) { b.SetCenterColor(c); });
  pathGradient.Ordinal("PointCount", tkInteger, "Integer", Reader(&TGPPathGradientBrush::GetPointCount), nullptr);

  auto pen = RegisterVgClass<TGPPen>("TGPPen", "TGdiplusBase");
  // The getter is PenColor and not TGPPen::GetColor, so that an earlier failure on the pen does
  // not change the saved colour.
  ArgbProperty(pen, "Color", &TStaticGdiplusProperties::PenColor, [](TGPPen& p, ARGB c) { p.SetColor(c); });
  pen.Ordinal("DashStyle", tkEnumeration, "DashStyle", Reader(&TGPPen::GetDashStyle),
              OrdinalWriter(&TGPPen::GetDashStyle, &TGPPen::SetDashStyle));
  pen.Ordinal("EndCap", tkInteger, "Integer", Reader(&TGPPen::GetEndCap),
              OrdinalWriter(&TGPPen::GetEndCap, &TGPPen::SetEndCap));
  // Read-only because the type follows from the pen's colour or brush and cannot be set by itself.
  pen.Ordinal("PenType", tkInteger, "Integer", Reader(&TGPPen::GetPenType), nullptr);
  pen.Float("Width", "Single", Reader(&TGPPen::GetWidth), FloatWriter(&TGPPen::GetWidth, &TGPPen::SetWidth));

  RegisterVgClass<TGPGraphicsPath>("TGPGraphicsPath", "TGdiplusBase")
      .Ordinal("PointCount", tkInteger, "Integer", Reader(&TGPGraphicsPath::GetPointCount), nullptr);
  RegisterVgClass<TGPRegion>("TGPRegion", "TGdiplusBase");
  RegisterVgClass<TGPFontCollection>("TGPFontCollection", "TGdiplusBase");
  RegisterVgClass<TGPFontFamily>("TGPFontFamily", "TGdiplusBase")
      .String(
          "FamilyName",
          [](const TGPFontFamily& f) {
            // GetFamilyName fills a string passed by reference, so a lambda adapts it. The name is
            // empty if it cannot be read.
            std::string name;
            const_cast<TGPFontFamily&>(f).GetFamilyName(name);
            return name;
          },
          nullptr);
  RegisterVgClass<TGPFont>("TGPFont", "TGdiplusBase")
      .Float("Size", "Single", Reader(&TGPFont::GetSize), nullptr)
      .Ordinal("Style", tkInteger, "Integer", Reader(&TGPFont::GetStyle), nullptr);

  using F = TGPStringFormat;
  // The setters return a status that the writers drop. A refused value therefore does not
  // interrupt loading and shows only in the state of the object.
  RegisterVgClass<F>("TGPStringFormat", "TGdiplusBase")
      .Ordinal("Alignment", tkEnumeration, "StringAlignment", Reader(&F::GetAlignment),
               OrdinalWriter(&F::GetAlignment, &F::SetAlignment))
      .Ordinal("FormatFlags", tkInteger, "Integer", Reader(&F::GetFormatFlags),
               OrdinalWriter(&F::GetFormatFlags, &F::SetFormatFlags))
      .Ordinal("HotkeyPrefix", tkEnumeration, "HotkeyPrefix", Reader(&F::GetHotkeyPrefix),
               OrdinalWriter(&F::GetHotkeyPrefix, &F::SetHotkeyPrefix))
      .Ordinal("LineAlignment", tkEnumeration, "StringAlignment", Reader(&F::GetLineAlignment),
               OrdinalWriter(&F::GetLineAlignment, &F::SetLineAlignment))
      .Ordinal("Trimming", tkEnumeration, "StringTrimming", Reader(&F::GetTrimming),
               OrdinalWriter(&F::GetTrimming, &F::SetTrimming));

  RegisterVgClass<TGPImage>("TGPImage", "TGdiplusBase")
      .Ordinal("Height", tkInteger, "Cardinal", Reader(&TGPImage::GetHeight), nullptr)
      .Ordinal("PixelFormat", tkInteger, "Integer", Reader(&TGPImage::GetPixelFormat), nullptr)
      .Ordinal("Width", tkInteger, "Cardinal", Reader(&TGPImage::GetWidth), nullptr);
  // Adds no properties of its own; naming TGPImage as the parent links it to the height, pixel
  // format and width registered there.
  RegisterVgClass<TGPBitmap>("TGPBitmap", "TGPImage");
  RegisterVgClass<TGPImageAttributes>("TGPImageAttributes", "TGdiplusBase");

  using G = TGPGraphics;
  // These three are drawing settings. The transform and the clip are not published, so they are
  // not part of what is saved.
  RegisterVgClass<G>("TGPGraphics", "TGdiplusBase")
      .Ordinal("CompositingQuality", tkInteger, "Integer", Reader(&G::GetCompositingQuality),
               OrdinalWriter(&G::GetCompositingQuality, &G::SetCompositingQuality))
      .Ordinal("SmoothingMode", tkInteger, "Integer", Reader(&G::GetSmoothingMode),
               OrdinalWriter(&G::GetSmoothingMode, &G::SetSmoothingMode))
      .Ordinal("TextRenderingHint", tkEnumeration, "TextRenderingHint", Reader(&G::GetTextRenderingHint),
               OrdinalWriter(&G::GetTextRenderingHint, &G::SetTextRenderingHint));
}

}  // namespace tidewell::static_gdiplus
