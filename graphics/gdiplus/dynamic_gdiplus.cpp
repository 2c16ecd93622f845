/*
 * Wraps the flat GDI+ functions in classes that each keep a native handle and a lastResult. A
 * constructor stores the status of its creation call, later methods send the handle and their
 * arguments through CallBound and usually note the outcome with RecordStatus, and the destructors
 * release a handle if there is one. Wrapper arguments are turned into their native handles on the
 * way, and UTF-8 text into UTF-16. Getters start from a default, so a caller who must tell a
 * failure from a real value has to look at the status as well.
 */
#include "graphics/gdiplus/dynamic_gdiplus.h"

#include <QString>

#include <algorithm>
#include <limits>
#include <new>

namespace tidewell::gdiplus {

namespace {
// The caller's length kept inside the text (and its terminator): a negative one stands as it is.
std::int32_t LengthInText(std::int32_t length, const std::u16string& w) {
  // Only the upper side is capped, so that the layer is not told to read beyond the converted
  // text. For a text of 4 units the largest 32-bit integer becomes 4 and 3 stays 3, while -1
  // passes unchanged, which GDI+ takes as zero-terminated text.
  return std::min(length, static_cast<std::int32_t>(w.size()));
}
}  // namespace

// ---- matrix -------------------------------------------------------------------------------------------------------

TGPMatrix::TGPMatrix() { lastResult = CallBound(GdipCreateMatrix, &nativeMatrix); }
// The six numbers are in GDI+ order, rows first and the offset last: a point (x, y) goes to (x*m11
// + y*m21 + dx, x*m12 + y*m22 + dy).
TGPMatrix::TGPMatrix(Single m11, Single m12, Single m21, Single m22, Single dx, Single dy) {
  lastResult = CallBound(GdipCreateMatrix2, m11, m12, m21, m22, dx, dy, &nativeMatrix);
}
TGPMatrix::~TGPMatrix() {
  // The test covers an object whose creation call gave no handle. The same guard stands in the
  // other destructors here.
  if (nativeMatrix) GdipDeleteMatrix(nativeMatrix);
}
TGPMatrix* TGPMatrix::Clone() {
  // A matrix that still carries a failure is not copied at all. Both failing paths answer null,
  // unlike the brushes, whose Clone always answers an object with the status inside. The caller
  // owns the copy.
  if (lastResult != Ok) return nullptr;
  GpMatrix* clone = nullptr;
  if (RecordStatus(CallBound(GdipCloneMatrix, nativeMatrix, &clone)) != Ok) return nullptr;
  return new TGPMatrix(clone);
}
Status TGPMatrix::GetElements(TMatrixArray& m) {
  // The layer gets the address of the first element and writes all six in one run, so TMatrixArray
  // has to hold six Singles side by side.
  return RecordStatus(CallBound(GdipGetMatrixElements, nativeMatrix, &m[0]));
}
Status TGPMatrix::SetElements(Single m11, Single m12, Single m21, Single m22, Single dx, Single dy) {
  return RecordStatus(CallBound(GdipSetMatrixElements, nativeMatrix, m11, m12, m21, m22, dx, dy));
}
Single TGPMatrix::OffsetX() {
  TMatrixArray m{};
  // There is no single call for an offset, so the whole matrix is read and element 4, the dx of
  // the six, is picked. A failed read answers 0, which is also a valid offset.
  return GetElements(m) == Ok ? m[4] : 0;
}
Single TGPMatrix::OffsetY() {
  TMatrixArray m{};
  return GetElements(m) == Ok ? m[5] : 0;
}
// Writes the identity through SetElements, so the handle stays the same and any holder of this
// object sees the reset matrix.
Status TGPMatrix::Reset() { return SetElements(1, 0, 0, 1, 0, 0); }
Status TGPMatrix::Multiply(TGPMatrix* matrix, MatrixOrder order) {
  // A null argument is not refused here but goes on as a null handle, so the caller gets the
  // layer's own status for it.
  return RecordStatus(CallBound(GdipMultiplyMatrix, nativeMatrix, matrix ? matrix->nativeMatrix : nullptr, order));
}
Status TGPMatrix::Translate(Single dx, Single dy, MatrixOrder order) {
  return RecordStatus(CallBound(GdipTranslateMatrix, nativeMatrix, dx, dy, order));
}
Status TGPMatrix::Scale(Single sx, Single sy, MatrixOrder order) {
  return RecordStatus(CallBound(GdipScaleMatrix, nativeMatrix, sx, sy, order));
}
Status TGPMatrix::Rotate(Single angle, MatrixOrder order) {
  return RecordStatus(CallBound(GdipRotateMatrix, nativeMatrix, angle, order));
}
// Three separate calls with no way back: the first two statuses are only recorded, and the
// returned one is that of the last step. If a middle step fails, the matrix keeps what the others
// did.
Status TGPMatrix::RotateAt(Single angle, const TGPPointF& center, MatrixOrder order) {
  // About the centre: move it to the origin, rotate, move it back (in the order's sense).
  if (order == MatrixOrderPrepend) {
    // A prepended step acts on points before the steps already there, so the calls stand in
    // reverse of their effect. On an identity matrix with centre (10, 0) and 90 degrees, (11, 0)
    // is first moved to (1, 0), then turned to (0, 1), then moved back to (10, 1), and the centre
    // itself stays put.
    Translate(center.X, center.Y, order);
    Rotate(angle, order);
    return Translate(-center.X, -center.Y, order);
  }
  // Appended steps act in the order they are called, so here the move to the origin comes first.
  // Swapping the two signs would rotate about the mirrored point (-X, -Y).
  Translate(-center.X, -center.Y, order);
  Rotate(angle, order);
  return Translate(center.X, center.Y, order);
}
Status TGPMatrix::Shear(Single shx, Single shy, MatrixOrder order) {
  return RecordStatus(CallBound(GdipShearMatrix, nativeMatrix, shx, shy, order));
}
Status TGPMatrix::Invert() { return RecordStatus(CallBound(GdipInvertMatrix, nativeMatrix)); }
Status TGPMatrix::TransformPoints(TGPPointF* pts, std::int32_t count) {
  // The points are changed in place, so pts must be writable and hold at least count entries; a
  // caller who needs the originals has to copy them first.
  return RecordStatus(CallBound(GdipTransformMatrixPoints, nativeMatrix, pts, count));
}

// ---- brushes ------------------------------------------------------------------------------------------------------

TGPBrush::~TGPBrush() {
  if (nativeBrush) GdipDeleteBrush(nativeBrush);
}
// Answers a new object even when the copy fails: it then has a null handle and carries this
// brush's lastResult as it stands after the call. The caller deletes it in either case and should
// check its status before drawing.
TGPBrush* TGPBrush::Clone() {
  GpBrush* clone = nullptr;
  RecordStatus(CallBound(GdipCloneBrush, nativeBrush, &clone));
  return new TGPBrush(clone, lastResult);
}
BrushType TGPBrush::GetType() {
  // -1 is no brush kind, so a failed read cannot pass for a real one. The gradient methods compare
  // the answer with BrushTypeLinearGradient, so after a failed read they take the path-gradient
  // function.
  BrushType t = static_cast<BrushType>(-1);
  RecordStatus(CallBound(GdipGetBrushType, nativeBrush, &t));
  return t;
}

// The colour is one 32-bit number with alpha in the top byte, then red, green and blue: 0x80FF0000
// is red at about half opacity.
TGPSolidBrush::TGPSolidBrush(ARGB color) { lastResult = CallBound(GdipCreateSolidFill, color, &nativeBrush); }
Status TGPSolidBrush::GetColor(ARGB& color) {
  // The layer writes straight into the caller's variable, so there is no default here: after a
  // failure the colour may be what the caller had in it.
  RecordStatus(CallBound(GdipGetSolidFillColor, nativeBrush, &color));
  return lastResult;
}
Status TGPSolidBrush::SetColor(ARGB color) {
  return RecordStatus(CallBound(GdipSetSolidFillColor, nativeBrush, color));
}

TGPHatchBrush::TGPHatchBrush(HatchStyle style, ARGB foreColor, ARGB backColor) {
  lastResult = CallBound(GdipCreateHatchBrush, style, foreColor, backColor, &nativeBrush);
}
HatchStyle TGPHatchBrush::GetHatchStyle() {
  // Horizontal is a real style as well as the starting value, so only the status tells a failed
  // read from a brush that is hatched horizontally.
  HatchStyle h = HatchStyleHorizontal;
  RecordStatus(CallBound(GdipGetHatchStyle, nativeBrush, &h));
  return h;
}

TGPTextureBrush::TGPTextureBrush(TGPImage* image, WrapMode wrapMode) {
  // The texture repeats over the filled area as wrapMode says. A missing image goes on as a null
  // handle and the failure, if any, ends up in lastResult of a brush without a handle.
  lastResult = CallBound(GdipCreateTexture, image ? image->nativeImage : nullptr, wrapMode, &nativeBrush);
}

Status TGPGradientBrush::SetInterpolationColors(const ARGB* presetColors, const Single* blendPositions,
                                                std::int32_t count) {
  // The kind is read from the native brush and not from the C++ class, because linear and path
  // gradients have separate flat functions and this base class serves both.
  const bool linear = GetType() == BrushTypeLinearGradient;
  // Null colours are refused here for a path gradient only; for a linear one they go on and the
  // layer's status decides. Colours and positions are read in pairs, for example three colours at
  // 0, 0.5 and 1, so both arrays need count entries.
  if (count <= 0 || (!linear && presetColors == nullptr)) return RecordStatus(InvalidParameter);
  return RecordStatus(linear ? CallBound(GdipSetLinePresetBlend, nativeBrush, presetColors, blendPositions, count)
                             : CallBound(GdipSetPathGradientPresetBlend, nativeBrush, presetColors, blendPositions,
                                         count));
}
// Tells callers how large the arrays for the array form of GetInterpolationColors have to be; the
// vector form below asks it by itself. A failed read gives 0.
std::int32_t TGPGradientBrush::GetInterpolationColorCount() {
  std::int32_t n = 0;
  const bool linear = GetType() == BrushTypeLinearGradient;
  RecordStatus(linear ? CallBound(GdipGetLinePresetBlendCount, nativeBrush, &n)
                      : CallBound(GdipGetPathGradientPresetBlendCount, nativeBrush, &n));
  return n;
}
Status TGPGradientBrush::GetInterpolationColors(std::vector<ARGB>& presetColors,
                                                std::vector<Single>& blendPositions) {
  const std::int32_t n = GetInterpolationColorCount();
  // At least one element is reserved so that data() points at real storage even when the count is
  // 0 or the read of it failed. The layer is still told the true n.
  std::vector<ARGB> colors(static_cast<std::size_t>(std::max(n, 1)));
  std::vector<Single> positions(colors.size());
  const bool linear = GetType() == BrushTypeLinearGradient;
  const Status s = RecordStatus(
      linear ? CallBound(GdipGetLinePresetBlend, nativeBrush, colors.data(), positions.data(), n)
             : CallBound(GdipGetPathGradientPresetBlend, nativeBrush, colors.data(), positions.data(), n));
  // The results are moved out only on success, so on failure the caller's vectors keep their
  // contents and sizes.
  if (s == Ok) {
    presetColors = std::move(colors);
    blendPositions = std::move(positions);
  }
  return s;
}
// Here the caller sizes the arrays, with GetInterpolationColorCount as the measure. A linear brush
// fills both arrays directly and the layer judges the pointers; a path gradient needs a colour
// array and reads the colours by way of a local buffer.
Status TGPGradientBrush::GetInterpolationColors(ARGB* presetColors, Single* blendPositions, std::int32_t count) {
  if (GetType() == BrushTypeLinearGradient) {
    if (count <= 0) return RecordStatus(InvalidParameter);
    return RecordStatus(CallBound(GdipGetLinePresetBlend, nativeBrush, presetColors, blendPositions, count));
  }
  if (count <= 0 || presetColors == nullptr) return RecordStatus(InvalidParameter);
  std::vector<ARGB> colors(static_cast<std::size_t>(count));
  const Status s =
      RecordStatus(CallBound(GdipGetPathGradientPresetBlend, nativeBrush, colors.data(), blendPositions, count));
  // The copy is made whatever the status was. The buffer starts as zeros, so after a failed call
  // the caller's colours are overwritten, with 0 wherever the layer wrote nothing.
  std::copy(colors.begin(), colors.end(), presetColors);
  return s;
}
// The order matters when the brush already has a transform: prepend applies the new matrix before
// it, append after it. A null matrix goes on as a null handle.
Status TGPGradientBrush::MultiplyTransform(TGPMatrix* matrix, MatrixOrder order) {
  GpMatrix* m = matrix ? matrix->nativeMatrix : nullptr;
  const bool linear = GetType() == BrushTypeLinearGradient;
  return RecordStatus(linear ? CallBound(GdipMultiplyLineTransform, nativeBrush, m, order)
                             : CallBound(GdipMultiplyPathGradientTransform, nativeBrush, m, order));
}
Status TGPGradientBrush::GetTransform(TGPMatrix* matrix) {
  // The result is written through the handle inside matrix, so the caller must bring an existing
  // TGPMatrix; a null one would be dereferenced in the calls below.
  if (matrix == nullptr) return RecordStatus(InvalidParameter);
  const bool linear = GetType() == BrushTypeLinearGradient;
  return RecordStatus(linear ? CallBound(GdipGetLineTransform, nativeBrush, matrix->nativeMatrix)
                             : CallBound(GdipGetPathGradientTransform, nativeBrush, matrix->nativeMatrix));
}

TGPLinearGradientBrush::TGPLinearGradientBrush(const TGPRectF& rect, ARGB color1, ARGB color2,
                                               LinearGradientMode mode) {
  // The gradient repeats beyond rect with WrapModeTile, which shows as a hard edge where the
  // second colour meets the first again. SetWrapMode can change this afterwards.
  lastResult = CallBound(GdipCreateLineBrushFromRect, &rect, color1, color2, mode, WrapModeTile, &nativeBrush);
}
TGPLinearGradientBrush::TGPLinearGradientBrush(const TGPRectF& rect, ARGB color1, ARGB color2, Single angle,
                                               bool isAngleScalable) {
  // Same as the form with a mode, but with a free angle in degrees, measured clockwise from the x
  // axis as elsewhere in GDI+: 0 runs left to right and 90 runs top to bottom.
  lastResult = CallBound(GdipCreateLineBrushFromRectWithAngle, &rect, color1, color2, angle, isAngleScalable,
                         WrapModeTile, &nativeBrush);
}

TGPPathGradientBrush::TGPPathGradientBrush(TGPGraphicsPath* path) {
  // The brush takes its outline from the path's points, and their number later limits
  // SetSurroundColors. A null path goes on as a null handle.
  lastResult = CallBound(GdipCreatePathGradientFromPath, path ? path->nativePath : nullptr, &nativeBrush);
}
Status TGPPathGradientBrush::GetCenterColor(ARGB& color) {
  RecordStatus(CallBound(GdipGetPathGradientCenterColor, nativeBrush, &color));
  return lastResult;
}
Status TGPPathGradientBrush::SetCenterColor(ARGB color) {
  RecordStatus(CallBound(GdipSetPathGradientCenterColor, nativeBrush, color));
  return lastResult;
}
std::int32_t TGPPathGradientBrush::GetPointCount() {
  std::int32_t n = 0;
  RecordStatus(CallBound(GdipGetPathGradientPointCount, nativeBrush, &n));
  return n;
}
// count goes in as the number of colours offered and comes out as the number the layer took. The
// brush's boundary points set the limit: with 4 points, 5 colours are refused and 2 are passed on.
Status TGPPathGradientBrush::SetSurroundColors(const ARGB* colors, std::int32_t& count) {
  if (colors == nullptr) return RecordStatus(InvalidParameter);
  const std::int32_t points = GetPointCount();
  // A failed GetPointCount gives 0, so the second half of the test also stops the call when the
  // limit could not be read.
  if (count > points || points <= 0) return RecordStatus(InvalidParameter);
  // The layer writes its count into a local, so the caller's count changes only after success.
  std::int32_t taken = count;
  RecordStatus(CallBound(GdipSetPathGradientSurroundColorsWithCount, nativeBrush, colors, &taken));
  if (lastResult == Ok) count = taken;
  return lastResult;
}
Status TGPPathGradientBrush::GetCenterPoint(TGPPointF& point) {
  return RecordStatus(CallBound(GdipGetPathGradientCenterPoint, nativeBrush, &point));
}
Status TGPPathGradientBrush::SetCenterPoint(const TGPPointF& point) {
  return RecordStatus(CallBound(GdipSetPathGradientCenterPoint, nativeBrush, &point));
}

// ---- pen ----------------------------------------------------------------------------------------------------------

TGPPen::TGPPen(ARGB color, Single width) { lastResult = CallBound(GdipCreatePen1, color, width, UnitWorld, &nativePen); }
TGPPen::TGPPen(TGPBrush* brush, Single width) {
  lastResult = CallBound(GdipCreatePen2, brush ? brush->nativeBrush : nullptr, width, UnitWorld, &nativePen);
}
TGPPen::~TGPPen() {
  if (nativePen) GdipDeletePen(nativePen);
}
// Tells what the pen paints with. GetBrush picks its wrapper class from it and GetColor refuses
// anything but a solid colour, so a failed read, answering Unknown, makes both of them give up
// early.
std::int32_t TGPPen::GetPenType() {
  std::int32_t t = PenType::Unknown;
  RecordStatus(CallBound(GdipGetPenFillType, nativePen, &t));
  return t;
}
// The wrapper's class follows the pen's fill type so that callers can cast it to the matching
// brush. A path gradient comes back as a plain TGPBrush, and an unknown type as null. The object
// is new on each call and belongs to the caller.
TGPBrush* TGPPen::GetBrush() {
  TGPBrush* wrapper = nullptr;
  switch (GetPenType()) {
    case PenType::SolidColor: wrapper = new TGPSolidBrush(); break;
    case PenType::HatchFill: wrapper = new TGPHatchBrush(); break;
    case PenType::TextureFill: wrapper = new TGPTextureBrush(); break;
    case PenType::PathGradient: wrapper = new TGPBrush(); break;
    case PenType::LinearGradient: wrapper = new TGPLinearGradientBrush(); break;
    default: return nullptr;
  }
  // If this read fails, the handle is still null and the caller gets an empty wrapper, not a null
  // pointer. The failure is on the pen, so the pen's status is the one to check.
  GpBrush* handle = nullptr;
  RecordStatus(CallBound(GdipGetPenBrushFill, nativePen, &handle));
  wrapper->SetNativeHandle(handle);
  return wrapper;
}
Status TGPPen::SetWidth(Single width) { return RecordStatus(CallBound(GdipSetPenWidth, nativePen, width)); }
Single TGPPen::GetWidth() {
  Single w = 0;
  RecordStatus(CallBound(GdipGetPenWidth, nativePen, &w));
  return w;
}
Status TGPPen::SetColor(ARGB color) { return RecordStatus(CallBound(GdipSetPenColor, nativePen, color)); }
Status TGPPen::GetColor(ARGB& color) {
  // WrongState is returned without being recorded, so it does not show up in lastResult. A pen
  // with a hatch, texture or gradient has no single colour to report.
  if (GetPenType() != PenType::SolidColor) return WrongState;
  ARGB read = 0;
  RecordStatus(CallBound(GdipGetPenColor, nativePen, &read));
  // Read into a local first, so a failure leaves the caller's colour as it was.
  if (lastResult == Ok) color = read;
  return lastResult;
}
Status TGPPen::SetDashStyle(DashStyle style) { return RecordStatus(CallBound(GdipSetPenDashStyle, nativePen, style)); }
DashStyle TGPPen::GetDashStyle() {
  DashStyle d = DashStyleSolid;
  RecordStatus(CallBound(GdipGetPenDashStyle, nativePen, &d));
  return d;
}
Status TGPPen::SetLineCap(std::int32_t startCap, std::int32_t endCap, std::int32_t dashCap) {
  // One call sets all three caps, in the order start, end, dash. Use SetStartCap, SetEndCap or
  // SetDashCap to change one and keep the others.
  return RecordStatus(CallBound(GdipSetPenLineCap197819, nativePen, startCap, endCap, dashCap));
}
std::int32_t TGPPen::GetStartCap() {
  std::int32_t c = 0;
  RecordStatus(CallBound(GdipGetPenStartCap, nativePen, &c));
  return c;
}
std::int32_t TGPPen::GetEndCap() {
  std::int32_t c = 0;
  RecordStatus(CallBound(GdipGetPenEndCap, nativePen, &c));
  return c;
}
std::int32_t TGPPen::GetDashCap() {
  std::int32_t c = 0;
  RecordStatus(CallBound(GdipGetPenDashCap197819, nativePen, &c));
  return c;
}
Status TGPPen::SetStartCap(std::int32_t startCap) {
  return RecordStatus(CallBound(GdipSetPenStartCap, nativePen, startCap));
}
Status TGPPen::SetEndCap(std::int32_t endCap) { return RecordStatus(CallBound(GdipSetPenEndCap, nativePen, endCap)); }
Status TGPPen::SetDashCap(std::int32_t dashCap) {
  return RecordStatus(CallBound(GdipSetPenDashCap197819, nativePen, dashCap));
}
Status TGPPen::SetCustomStartCap(TGPCustomLineCap* customCap) {
  // A null cap goes on as a null handle. The wrapper stays the caller's: nothing here takes over
  // its handle.
  return RecordStatus(CallBound(GdipSetPenCustomStartCap, nativePen, customCap ? customCap->nativeCap : nullptr));
}
Status TGPPen::SetCustomEndCap(TGPCustomLineCap* customCap) {
  return RecordStatus(CallBound(GdipSetPenCustomEndCap, nativePen, customCap ? customCap->nativeCap : nullptr));
}
namespace {
// Reads one of a pen's custom caps into `customCap`, which gives up the handle it held.
Status FillCap(Status (*get)(GpPen*, GpCustomLineCap**), GpPen* pen, GpCustomLineCap*& target) {
  GpCustomLineCap* handle = nullptr;
  // The new handle is fetched before the old one is touched, so a failed call leaves the caller's
  // cap usable as it was.
  const Status s = CallBound(get, pen, &handle);
  if (s != Ok) return s;
  // The old handle has to go before it is overwritten, as nothing else would point to it any more.
  if (target) GdipDeleteCustomLineCap(target);
  target = handle;
  return s;
}
}  // namespace
Status TGPPen::GetCustomStartCap(TGPCustomLineCap* customCap) {
  if (customCap == nullptr) return RecordStatus(InvalidParameter);
  // nativeCap is passed by reference, so FillCap swaps the handle inside the caller's object; the
  // status is recorded on the pen, not on the cap.
  return RecordStatus(FillCap(GdipGetPenCustomStartCap, nativePen, customCap->nativeCap));
}
Status TGPPen::GetCustomEndCap(TGPCustomLineCap* customCap) {
  if (customCap == nullptr) return RecordStatus(InvalidParameter);
  return RecordStatus(FillCap(GdipGetPenCustomEndCap, nativePen, customCap->nativeCap));
}

// ---- custom line caps ---------------------------------------------------------------------------------------------

TGPCustomLineCap::TGPCustomLineCap(TGPGraphicsPath* fillPath, TGPGraphicsPath* strokePath, std::int32_t baseCap,
                                   Single baseInset) {
  // Either path may be missing and then goes on as a null handle: a cap can be given by a filled
  // shape or by a stroked one. The paths stay with the caller.
  lastResult = CallBound(GdipCreateCustomLineCap, fillPath ? fillPath->nativePath : nullptr,
                         strokePath ? strokePath->nativePath : nullptr, baseCap, baseInset, &nativeCap);
}
TGPCustomLineCap::~TGPCustomLineCap() {
  if (nativeCap) GdipDeleteCustomLineCap(nativeCap);
}
TGPCustomLineCap* TGPCustomLineCap::Clone() {
  GpCustomLineCap* handle = nullptr;
  // Both conditions are needed: the first looks at this call, the second also turns down a cap
  // whose lastResult still shows an earlier failure.
  if (RecordStatus(CallBound(GdipCloneCustomLineCap, nativeCap, &handle)) != Ok || lastResult != Ok) {
    // The copy may have succeeded although lastResult is bad; without this its handle would be
    // lost, since no wrapper is made for it.
    if (handle) GdipDeleteCustomLineCap(handle);
    return nullptr;
  }
  return new TGPCustomLineCap(handle, Ok);
}
Status TGPCustomLineCap::SetStrokeCaps(std::int32_t startCap, std::int32_t endCap) {
  return RecordStatus(CallBound(GdipSetCustomLineCapStrokeCaps, nativeCap, startCap, endCap));
}
Status TGPCustomLineCap::GetStrokeCaps(std::int32_t& startCap, std::int32_t& endCap) {
  // Both are cleared first, so that a failed read does not leave the caller with old values.
  startCap = endCap = 0;
  return RecordStatus(CallBound(GdipGetCustomLineCapStrokeCaps, nativeCap, &startCap, &endCap));
}
Status TGPCustomLineCap::SetStrokeJoin(LineJoin lineJoin) {
  return RecordStatus(CallBound(GdipSetCustomLineCapStrokeJoin, nativeCap, lineJoin));
}
LineJoin TGPCustomLineCap::GetStrokeJoin() {
  // Miter doubles as the answer after a failed read, as in TGPPen::GetLineJoin.
  LineJoin j = LineJoinMiter;
  RecordStatus(CallBound(GdipGetCustomLineCapStrokeJoin, nativeCap, &j));
  return j;
}
Status TGPCustomLineCap::SetBaseCap(std::int32_t baseCap) {
  return RecordStatus(CallBound(GdipSetCustomLineCapBaseCap, nativeCap, baseCap));
}
std::int32_t TGPCustomLineCap::GetBaseCap() {
  std::int32_t c = 0;
  RecordStatus(CallBound(GdipGetCustomLineCapBaseCap, nativeCap, &c));
  return c;
}
Status TGPCustomLineCap::SetBaseInset(Single inset) {
  return RecordStatus(CallBound(GdipSetCustomLineCapBaseInset, nativeCap, inset));
}
Single TGPCustomLineCap::GetBaseInset() {
  // 0 is also a valid inset, so a failed read can only be told from it by the status.
  Single v = 0;
  RecordStatus(CallBound(GdipGetCustomLineCapBaseInset, nativeCap, &v));
  return v;
}
Status TGPCustomLineCap::SetWidthScale(Single widthScale) {
  return RecordStatus(CallBound(GdipSetCustomLineCapWidthScale, nativeCap, widthScale));
}
Single TGPCustomLineCap::GetWidthScale() {
  Single v = 0;
  RecordStatus(CallBound(GdipGetCustomLineCapWidthScale, nativeCap, &v));
  return v;
}

Status TGPPen::SetLineJoin(LineJoin lineJoin) { return RecordStatus(CallBound(GdipSetPenLineJoin, nativePen, lineJoin)); }
LineJoin TGPPen::GetLineJoin() {
  LineJoin j = LineJoinMiter;
  RecordStatus(CallBound(GdipGetPenLineJoin, nativePen, &j));
  return j;
}
Status TGPPen::SetMiterLimit(Single miterLimit) {
  // The limit is a ratio of miter length to pen width: with a limit of 2 and a width of 10, a
  // corner whose point would be longer than 20 is cut short. It matters only for mitered joins.
  return RecordStatus(CallBound(GdipSetPenMiterLimit, nativePen, miterLimit));
}
Single TGPPen::GetMiterLimit() {
  Single m = 0;
  RecordStatus(CallBound(GdipGetPenMiterLimit, nativePen, &m));
  return m;
}

// ---- path ---------------------------------------------------------------------------------------------------------

TGPGraphicsPath::TGPGraphicsPath(FillMode fillMode) { lastResult = CallBound(GdipCreatePath, fillMode, &nativePath); }
TGPGraphicsPath::~TGPGraphicsPath() {
  if (nativePath) GdipDeletePath(nativePath);
}
FillMode TGPGraphicsPath::GetFillMode() {
  FillMode m = FillModeAlternate;
  RecordStatus(CallBound(GdipGetPathFillMode, nativePath, &m));
  return m;
}
// Without a new figure, the next segment is tied to the last point by a straight line. Call it
// between shapes that should stay apart; unlike CloseFigure it leaves the previous figure open.
Status TGPGraphicsPath::StartFigure() { return RecordStatus(CallBound(GdipStartPathFigure, nativePath)); }
Status TGPGraphicsPath::CloseFigure() { return RecordStatus(CallBound(GdipClosePathFigure, nativePath)); }
Status TGPGraphicsPath::AddLine(const TGPPointF& p1, const TGPPointF& p2) {
  return RecordStatus(CallBound(GdipAddPathLine, nativePath, p1.X, p1.Y, p2.X, p2.Y));
}
Status TGPGraphicsPath::AddRectangle(const TGPRectF& r) {
  return RecordStatus(CallBound(GdipAddPathRectangle, nativePath, r.X, r.Y, r.Width, r.Height));
}
Status TGPGraphicsPath::AddArc(const TGPRectF& r, Single startAngle, Single sweepAngle) {
  // r bounds the whole ellipse and the angles are in degrees, clockwise from the x axis. With r at
  // (10, 12), 40 by 40, start 180 and sweep 90, the arc runs from (10, 32) to (30, 12), a rounded
  // top left corner.
  return RecordStatus(CallBound(GdipAddPathArc, nativePath, r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle));
}
Status TGPGraphicsPath::AddEllipse(const TGPRectF& r) {
  return RecordStatus(CallBound(GdipAddPathEllipse, nativePath, r.X, r.Y, r.Width, r.Height));
}
Status TGPGraphicsPath::AddPolygon(const TGPPointF* points, std::int32_t count) {
  // The polygon forms a closed figure, so the first point need not be repeated at the end of the
  // array.
  return RecordStatus(CallBound(GdipAddPathPolygon, nativePath, points, count));
}
std::int32_t TGPGraphicsPath::GetPointCount() {
  std::int32_t n = 0;
  RecordStatus(CallBound(GdipGetPointCount, nativePath, &n));
  return n;
}
// Sizes the vector itself in two steps, count and then read. An empty path answers Ok with an
// empty vector and skips the second call, which would have no buffer to write to.
Status TGPGraphicsPath::GetPathPoints(std::vector<TGPPointF>& points) {
  std::int32_t n = 0;
  const Status counted = RecordStatus(CallBound(GdipGetPointCount, nativePath, &n));
  // A failed count empties the vector and does not keep old points, and a negative count is taken
  // as 0 so that the cast cannot turn it into a huge size.
  points.resize(counted == Ok ? static_cast<std::size_t>(std::max(n, 0)) : 0);
  if (counted != Ok || points.empty()) return counted;
  return RecordStatus(
      CallBound(GdipGetPathPoints, nativePath, points.data(), static_cast<std::int32_t>(points.size())));
}
Status TGPGraphicsPath::GetPathData(TPathData& pathData) {
  const std::int32_t n = GetPointCount();
  // Buffers that are too small, or not wanted because the path has no points, are given back. With
  // n of 7, a Count of 4 is released and made anew, while a Count of 10 is kept and reused.
  if (n <= 0 || (pathData.Count > 0 && pathData.Count < n)) pathData.Release();
  // This covers both an empty path and a failed count; lastResult tells which of the two it was.
  if (n <= 0) return lastResult;
  // This relies on Release setting Count back to 0: otherwise a buffer released above would not be
  // replaced. Points and Types are made together because the layer fills them in parallel.
  if (pathData.Count == 0) {
    pathData.Points = new TGPPointF[static_cast<std::size_t>(n)];
    pathData.Types = new std::uint8_t[static_cast<std::size_t>(n)];
    pathData.Count = n;
  }
  return RecordStatus(CallBound(GdipGetPathData, nativePath, &pathData));
}
Status TGPGraphicsPath::Transform(TGPMatrix* matrix) {
  // A missing matrix counts as the identity: nothing to do and Ok, where the region's Transform
  // refuses it.
  if (matrix == nullptr) return Ok;
  return RecordStatus(CallBound(GdipTransformPath, nativePath, matrix->nativeMatrix));
}
Status TGPGraphicsPath::GetBounds(TGPRectF& bounds, TGPMatrix* matrix) {
  // The last argument is the pen; null means the bounds of the bare outline. The overload with a
  // pen also allows for the width of the line.
  return RecordStatus(CallBound(GdipGetPathWorldBounds, nativePath, &bounds,
                                matrix ? matrix->nativeMatrix : nullptr, nullptr));
}

// ---- fonts and string formats ---------------------------------------------------------------------------------------

TGPFontFamily::TGPFontFamily(const std::string& name, TGPFontCollection* fontCollection) {
  // The converted text is kept in a named local because c_str() must stay valid during the call.
  // The same holds wherever a file name or text is converted in these classes.
  const std::u16string w = Utf8ToWide(name);
  lastResult = CallBound(GdipCreateFontFamilyFromName, w.c_str(),
                         fontCollection ? fontCollection->nativeFontCollection : nullptr, &nativeFamily);
}
TGPFontFamily::~TGPFontFamily() {
  if (nativeFamily) GdipDeleteFontFamily(nativeFamily);
}
Status TGPFontFamily::GetFamilyName(std::string& name, LANGID language) {
  // The layer fills a buffer of 32 units (LF_FACESIZE): the name runs to the first zero or to its end.
  char16_t buffer[32] = {};
  const Status s = RecordStatus(CallBound(GdipGetFamilyName, nativeFamily, buffer, language));
  // The search stops at the end of the array, so a name that fills all 32 units without a zero is
  // not read past. "Arial" stops at unit 5.
  const std::u16string units(buffer, std::find(std::begin(buffer), std::end(buffer), u'\0'));
  // The caller's string is always replaced: a failed read gives an empty name, not the old one.
  name = s == Ok ? QString::fromStdU16String(units).toStdString() : std::string();
  return s;
}

// The shared object of a slot, made from the layer's generic object on first request.
template <class T, class H>
T* MakeGeneric(TGdiplusBase*& slot, Status (*make)(H**)) {
  // The object is made once and stored even if the layer failed, so later calls get the same
  // failed object and do not try again while the slot is filled. Callers share it and must not
  // delete it, as the slot would go on pointing to it.
  if (slot == nullptr) {
    H* handle = nullptr;
    const Status s = CallBound(make, &handle);
    slot = new T(handle, s);
  }
  // The cast holds because each slot is used with one type only: the three family slots with
  // TGPFontFamily, the two format slots with TGPStringFormat.
  return static_cast<T*>(slot);
}

// Shared through the slot in GdiplusGenericObjects, so two calls answer the same pointer. The font
// constructor below uses it as its last resort.
TGPFontFamily* TGPFontFamily::GenericSansSerif() {
  return MakeGeneric<TGPFontFamily>(GdiplusGenericObjects().SansSerif, GdipGetGenericFontFamilySansSerif);
}
TGPFontFamily* TGPFontFamily::GenericSerif() {
  return MakeGeneric<TGPFontFamily>(GdiplusGenericObjects().Serif, GdipGetGenericFontFamilySerif);
}
TGPFontFamily* TGPFontFamily::GenericMonospace() {
  return MakeGeneric<TGPFontFamily>(GdiplusGenericObjects().Monospace, GdipGetGenericFontFamilyMonospace);
}

TGPFont::TGPFont(const std::string& familyName, Single emSize, std::int32_t style, Unit unit,
                 TGPFontCollection* fontCollection) {
  const std::u16string w = Utf8ToWide(familyName);
  GpFontFamily* family = nullptr;
  // A name the layer cannot find is not an error yet: the generic sans-serif family takes its
  // place. The caller sees no sign of the change in lastResult if the font can then be made.
  if (CallBound(GdipCreateFontFamilyFromName, w.c_str(),
                fontCollection ? fontCollection->nativeFontCollection : nullptr, &family) != Ok) {
    family = nullptr;
    lastResult = CallBound(GdipGetGenericFontFamilySansSerif, &family);
    // No family means nothing to make a font from and nothing to release, so leaving before the
    // final delete is right.
    if (lastResult != Ok) return;
  }
  // The family may exist and still lack the wanted style, so this call can fail where the lookup
  // succeeded; that is when the second try below comes in.
  lastResult = CallBound(GdipCreateFont, family, emSize, style, unit, &nativeFont);
  if (lastResult != Ok) {
    // Once more with the generic sans-serif family.
    TGPFontFamily* generic = TGPFontFamily::GenericSansSerif();
    // If the shared family is itself in a failed state there is nothing to retry with, and
    // lastResult keeps the failure of the first try.
    if (generic->lastResult == Ok)
      lastResult = CallBound(GdipCreateFont, generic->nativeFamily, emSize, style, unit, &nativeFont);
  }
  // The family was fetched only to make the font and is released on success and failure alike. The
  // shared generic family is not touched, because it belongs to its slot.
  GdipDeleteFontFamily(family);
}
TGPFont::~TGPFont() {
  if (nativeFont) GdipDeleteFont(nativeFont);
}
// The answer is a sum of style bits: bold is 1 and italic 2, so 3 means both. 0 is the regular
// style as well as the answer after a failed read.
std::int32_t TGPFont::GetStyle() {
  std::int32_t s = 0;
  RecordStatus(CallBound(GdipGetFontStyle, nativeFont, &s));
  return s;
}
// The number is in the font's own unit, so it means little without GetUnit: 12 may be points or
// pixels.
Single TGPFont::GetSize() {
  Single s = 0;
  RecordStatus(CallBound(GdipGetFontSize, nativeFont, &s));
  return s;
}
Status TGPFont::GetFamily(TGPFontFamily* family) {
  if (family == nullptr) return RecordStatus(InvalidParameter);
  GpFontFamily* handle = nullptr;
  const Status s = RecordStatus(CallBound(GdipGetFamily, nativeFont, &handle));
  // The caller's family gives up its old handle even when the read failed, and then holds the null
  // that handle started with. Check the returned status before using the family again.
  if (family->nativeFamily) GdipDeleteFontFamily(family->nativeFamily);
  family->nativeFamily = handle;
  family->RecordStatus(s);  // recorded there too: an earlier failure of the family stays until it is read
  return s;
}

TGPStringFormat::TGPStringFormat(std::int32_t formatFlags, LANGID language) {
  lastResult = CallBound(GdipCreateStringFormat, formatFlags, language, &nativeFormat);
}
TGPStringFormat::TGPStringFormat(TGPStringFormat* format) {
  // A null format gives InvalidParameter without a call, since its handle could not be read. The
  // copy is independent of the format it came from.
  lastResult = format ? CallBound(GdipCloneStringFormat, format->nativeFormat, &nativeFormat) : InvalidParameter;
}
TGPStringFormat* TGPStringFormat::Clone() {
  GpStringFormat* clone = nullptr;
  // The status is assigned and not recorded, so it replaces an earlier failure of this format. A
  // failed copy answers null, unlike the families and fonts, which answer an object carrying the
  // status.
  lastResult = CallBound(GdipCloneStringFormat, nativeFormat, &clone);
  if (lastResult != Ok) return nullptr;
  return new TGPStringFormat(clone, Ok);
}
// The cached formats are made directly (copying a temporary one would leave the temporary behind).
TGPStringFormat* TGPStringFormat::GenericDefault() {
  return MakeGeneric<TGPStringFormat>(GdiplusGenericObjects().Default, GdipStringFormatGetGenericDefault);
}
TGPStringFormat* TGPStringFormat::GenericTypographic() {
  return MakeGeneric<TGPStringFormat>(GdiplusGenericObjects().Typographic, GdipStringFormatGetGenericTypographic);
}
TGPStringFormat::~TGPStringFormat() {
  if (nativeFormat) GdipDeleteStringFormat(nativeFormat);
}
std::int32_t TGPStringFormat::GetFormatFlags() {
  std::int32_t f = 0;
  RecordStatus(CallBound(GdipGetStringFormatFlags, nativeFormat, &f));
  return f;
}
Status TGPStringFormat::SetAlignment(StringAlignment align) {
  // Alignment works along the line of text and SetLineAlignment across the lines, both inside the
  // layout rectangle. Setting both to centre puts the text in the middle of the rectangle.
  return RecordStatus(CallBound(GdipSetStringFormatAlign, nativeFormat, align));
}
StringAlignment TGPStringFormat::GetAlignment() {
  StringAlignment a = StringAlignmentNear;
  RecordStatus(CallBound(GdipGetStringFormatAlign, nativeFormat, &a));
  return a;
}
Status TGPStringFormat::SetLineAlignment(StringAlignment align) {
  return RecordStatus(CallBound(GdipSetStringFormatLineAlign, nativeFormat, align));
}
StringAlignment TGPStringFormat::GetLineAlignment() {
  StringAlignment a = StringAlignmentNear;
  RecordStatus(CallBound(GdipGetStringFormatLineAlign, nativeFormat, &a));
  return a;
}
Status TGPStringFormat::SetTrimming(StringTrimming trimming) {
  return RecordStatus(CallBound(GdipSetStringFormatTrimming, nativeFormat, trimming));
}
StringTrimming TGPStringFormat::GetTrimming() {
  StringTrimming t = StringTrimmingNone;
  RecordStatus(CallBound(GdipGetStringFormatTrimming, nativeFormat, &t));
  return t;
}
Status TGPStringFormat::SetHotkeyPrefix(HotkeyPrefix prefix) {
  // The layer takes the prefix as a plain 32-bit integer, hence the cast here and the cast back in
  // GetHotkeyPrefix, which must read into a variable of that size.
  return RecordStatus(CallBound(GdipSetStringFormatHotkeyPrefix, nativeFormat, static_cast<std::int32_t>(prefix)));
}
HotkeyPrefix TGPStringFormat::GetHotkeyPrefix() {
  std::int32_t p = HotkeyPrefixNone;
  RecordStatus(CallBound(GdipGetStringFormatHotkeyPrefix, nativeFormat, &p));
  return static_cast<HotkeyPrefix>(p);
}
// The ranges set here are what MeasureCharacterRanges of the graphics later measures, one region
// for each range, so its regionCount should match the number of ranges.
Status TGPStringFormat::SetMeasurableCharacterRanges(std::span<const TCharacterRange> ranges) {
  return SetMeasurableCharacterRanges(static_cast<std::int32_t>(ranges.size()), ranges.data());
}
Status TGPStringFormat::SetMeasurableCharacterRanges(std::int32_t rangeCount, const TCharacterRange* ranges) {
  return RecordStatus(CallBound(GdipSetStringFormatMeasurableCharacterRanges, nativeFormat, rangeCount, ranges));
}
std::int32_t TGPStringFormat::GetMeasurableCharacterRangeCount() {
  std::int32_t count = 0;
  // Ask this before MeasureCharacterRanges to know how many regions to bring along.
  RecordStatus(CallBound(GdipGetStringFormatMeasurableCharacterRangeCount, nativeFormat, &count));
  return count;
}

// Family metrics, font copies and forms, string-format tab stops and digits.

std::uint16_t TGPFontFamily::Metric(Status (*f)(const GpFontFamily*, std::int32_t, std::uint16_t*),
                                    std::int32_t style) {
  // The four metric getters differ only in the function they pass, so the handling of status and
  // default sits here once. A failure answers 0.
  std::uint16_t value = 0;
  RecordStatus(CallBound(f, nativeFamily, style, &value));
  return value;
}
// The metrics are in the font's design units and need the em height to be scaled. With an em
// height of 2048 and an ascent of 1536, a font of size 16 has an ascent of 1536 * 16 / 2048 = 12.
// As 0 means a failed read, check before dividing by it.
std::uint16_t TGPFontFamily::GetEmHeight(std::int32_t style) { return Metric(GdipGetEmHeight, style); }
std::uint16_t TGPFontFamily::GetCellAscent(std::int32_t style) { return Metric(GdipGetCellAscent, style); }
std::uint16_t TGPFontFamily::GetCellDescent(std::int32_t style) { return Metric(GdipGetCellDescent, style); }
std::uint16_t TGPFontFamily::GetLineSpacing(std::int32_t style) { return Metric(GdipGetLineSpacing, style); }
bool TGPFontFamily::IsStyleAvailable(std::int32_t style) {
  bool available = false;
  // False means either that the style is missing or that the question failed; lastResult separates
  // the two.
  return RecordStatus(CallBound(GdipIsStyleAvailable, nativeFamily, style, &available)) == Ok && available;
}
TGPFontFamily* TGPFontFamily::Clone() {
  GpFontFamily* clone = nullptr;
  // As with the brushes, the answer is never null: a failed copy is an object with a null handle
  // and the status in it.
  RecordStatus(CallBound(GdipCloneFontFamily, nativeFamily, &clone));
  return new TGPFontFamily(clone, lastResult);
}

TGPFont::TGPFont(TGPFontFamily* family, Single emSize, std::int32_t style, Unit unit) {
  // Unlike the constructor that takes a name, this one has no fallback: if the family lacks the
  // style, the font stays empty and lastResult says why.
  lastResult = CallBound(GdipCreateFont, family ? family->nativeFamily : nullptr, emSize, style, unit, &nativeFont);
}
// Takes the font currently selected into the device context, so the result depends on when it is
// called.
TGPFont::TGPFont(HDC hdc) { lastResult = CallBound(GdipCreateFontFromDC, hdc, &nativeFont); }
TGPFont::TGPFont(HDC hdc, const LOGFONTA* logfont) {
  // Without a logical font the device context's own font is used, so null is a valid argument and
  // not an error. The wide form below works the same way.
  lastResult = logfont ? CallBound(GdipCreateFontFromLogfontA, hdc, logfont, &nativeFont)
                       : CallBound(GdipCreateFontFromDC, hdc, &nativeFont);
}
TGPFont::TGPFont(HDC hdc, const LOGFONTW* logfont) {
  lastResult = logfont ? CallBound(GdipCreateFontFromLogfontW, hdc, logfont, &nativeFont)
                       : CallBound(GdipCreateFontFromDC, hdc, &nativeFont);
}
// No logical font can be read from a font handle here, so every hfont gives the device context's font.
TGPFont::TGPFont(HDC hdc, HFONT) { lastResult = CallBound(GdipCreateFontFromDC, hdc, &nativeFont); }
Status TGPFont::GetLogFontA(TGPGraphics* g, LOGFONTA& logfontA) {
  // The height is cleared first, so that after a failure it reads as 0 and not as an old value.
  // The other fields are left to the layer.
  logfontA.lfHeight = 0;
  return RecordStatus(CallBound(GdipGetLogFontA, nativeFont, g ? g->nativeGraphics : nullptr, &logfontA));
}
Status TGPFont::GetLogFontW(TGPGraphics* g, LOGFONTW& logfontW) {
  logfontW.lfHeight = 0;
  return RecordStatus(CallBound(GdipGetLogFontW, nativeFont, g ? g->nativeGraphics : nullptr, &logfontW));
}
TGPFont* TGPFont::Clone() {
  GpFont* clone = nullptr;
  // Size, style and unit come along with the handle, so nothing needs to be set again on the copy.
  RecordStatus(CallBound(GdipCloneFont, nativeFont, &clone));
  return new TGPFont(clone, lastResult);
}
Unit TGPFont::GetUnit() {
  Unit u = UnitWorld;
  RecordStatus(CallBound(GdipGetFontUnit, nativeFont, &u));
  return u;
}
Single TGPFont::GetHeight(const TGPGraphics* graphics) {
  Single h = 0;
  // The graphics supplies the resolution and unit in which the height is given; a null one goes on
  // as a null handle. Use the form with dpi when there is no graphics at hand.
  RecordStatus(CallBound(GdipGetFontHeight, nativeFont, graphics ? graphics->nativeGraphics : nullptr, &h));
  return h;
}
Single TGPFont::GetHeight(Single dpi) {
  Single h = 0;
  // The resolution matters for fonts sized in physical units: 12 points are 16 pixels at 96 dpi
  // and 24 pixels at 144, and the line height grows with them.
  RecordStatus(CallBound(GdipGetFontHeightGivenDPI, nativeFont, dpi, &h));
  return h;
}

Status TGPStringFormat::SetFormatFlags(std::int32_t flags) {
  // The number replaces all flags at once. To add one, read GetFormatFlags first and combine the
  // bits, or the others are lost.
  return RecordStatus(CallBound(GdipSetStringFormatFlags, nativeFormat, flags));
}
Status TGPStringFormat::SetTabStops(Single firstTabOffset, std::int32_t count, const Single* tabStops) {
  // tabStops must hold count entries. The first offset is a separate value and is not counted
  // among them, neither here nor in GetTabStopCount.
  return RecordStatus(CallBound(GdipSetStringFormatTabStops, nativeFormat, firstTabOffset, count, tabStops));
}
std::int32_t TGPStringFormat::GetTabStopCount() {
  std::int32_t count = 0;
  RecordStatus(CallBound(GdipGetStringFormatTabStopCount, nativeFormat, &count));
  return count;
}
Status TGPStringFormat::GetTabStops(std::int32_t count, Single& firstTabOffset, Single* tabStops) {
  // The caller's array must have room for count stops; GetTabStopCount gives the number. The first
  // offset comes back through its own parameter.
  return RecordStatus(CallBound(GdipGetStringFormatTabStops, nativeFormat, count, &firstTabOffset, tabStops));
}
Status TGPStringFormat::SetDigitSubstitution(LANGID language, StringDigitSubstitute substitute) {
  return RecordStatus(CallBound(GdipSetStringFormatDigitSubstitution, nativeFormat, language, substitute));
}
LANGID TGPStringFormat::GetDigitSubstitutionLanguage() {
  LANGID language = 0;
  // One flat function reports both the language and the method; this getter passes null for the
  // part it does not want, and GetDigitSubstitutionMethod does the reverse.
  RecordStatus(CallBound(GdipGetStringFormatDigitSubstitution, nativeFormat, &language, nullptr));
  return language;
}
StringDigitSubstitute TGPStringFormat::GetDigitSubstitutionMethod() {
  StringDigitSubstitute method = StringDigitSubstituteUser;
  RecordStatus(CallBound(GdipGetStringFormatDigitSubstitution, nativeFormat, nullptr, &method));
  return method;
}

// ---- font collections and regions ---------------------------------------------------------------------------------

std::int32_t TGPFontCollection::GetFamilyCount() {
  std::int32_t count = 0;
  RecordStatus(CallBound(GdipGetFontCollectionFamilyCount, nativeFontCollection, &count));
  return count;
}
Status TGPFontCollection::GetFamilies(std::int32_t numSought, std::span<TGPFontFamily> gpfamilies,
                                      std::int32_t& numFound) {
  // Checked before anything is sized or written: asking for 5 families with room for 3 is refused,
  // and numFound then keeps the caller's value.
  if (numSought < 1 || static_cast<std::size_t>(numSought) > gpfamilies.size()) return RecordStatus(InvalidParameter);
  numFound = 0;
  // The slots start as null so that the clean-up loop can tell a delivered handle from an unused
  // place.
  std::vector<GpFontFamily*> handles(static_cast<std::size_t>(numSought), nullptr);
  const Status s =
      RecordStatus(CallBound(GdipGetFontCollectionFamilyList, nativeFontCollection, numSought, handles.data(), &numFound));
  if (s != Ok) return s;
  // The reported number is brought into the range of the two arrays, since it drives the loop that
  // indexes both.
  numFound = std::clamp(numFound, 0, numSought);
  for (std::int32_t i = 0; i < numFound; ++i) {
    // The list's handles are ours: each family takes one over in place of the handle it held.
    TGPFontFamily& family = gpfamilies[static_cast<std::size_t>(i)];
    // The family gives up the handle it came with, which would otherwise have no owner.
    if (family.nativeFamily) GdipDeleteFontFamily(family.nativeFamily);
    family.nativeFamily = handles[static_cast<std::size_t>(i)];
    // Cleared because the family owns it now; the loop below would otherwise release a handle that
    // is in use.
    handles[static_cast<std::size_t>(i)] = nullptr;
  }
  // Releases whatever was delivered beyond numFound and therefore not taken over by a family.
  for (GpFontFamily* h : handles)
    if (h) GdipDeleteFontFamily(h);
  return s;
}

// In GDI+ a region made without a shape is infinite, not empty: it covers the whole plane until it
// is combined with something or MakeEmpty is called.
TGPRegion::TGPRegion() { lastResult = CallBound(GdipCreateRegion, &nativeRegion); }
TGPRegion::TGPRegion(const TGPRectF& rect) { lastResult = CallBound(GdipCreateRegionRect, &rect, &nativeRegion); }
TGPRegion::~TGPRegion() {
  if (nativeRegion) GdipDeleteRegion(nativeRegion);
}
TGPRegion::TGPRegion(const TGPRect& rect) { lastResult = CallBound(GdipCreateRegionRectI, &rect, &nativeRegion); }
TGPRegion::TGPRegion(TGPGraphicsPath* path) {
  // A null path goes on as a null handle here, whereas Combine with a null path is refused before
  // the call.
  lastResult = CallBound(GdipCreateRegionPath, path ? path->nativePath : nullptr, &nativeRegion);
}
TGPRegion* TGPRegion::FromHRGN(HRGN hRgn) {
  GpRegion* handle = nullptr;
  // A failure answers null and its status is lost with it. The constructor that takes an HRGN
  // keeps the status in the object instead.
  if (CallBound(GdipCreateRegionHrgn, hRgn, &handle) != Ok) return nullptr;
  return new TGPRegion(handle, Ok);
}
TGPRegion* TGPRegion::Clone() {
  GpRegion* handle = nullptr;
  RecordStatus(CallBound(GdipCloneRegion, nativeRegion, &handle));
  // The copy is a new object: this region's failures stay with it, for its own GetLastStatus.
  return new TGPRegion(handle, Ok);
}
Status TGPRegion::MakeInfinite() { return RecordStatus(CallBound(GdipSetInfinite, nativeRegion)); }
Status TGPRegion::MakeEmpty() { return RecordStatus(CallBound(GdipSetEmpty, nativeRegion)); }
Status TGPRegion::Combine(const TGPRectF& rect, CombineMode mode) {
  // This region is the left side of the operation and takes the result. Excluding (5, 0, 10, 10)
  // from (0, 0, 10, 10), both given as x, y, width, height, leaves (0, 0, 5, 10).
  return RecordStatus(CallBound(GdipCombineRegionRect, nativeRegion, &rect, mode));
}
Status TGPRegion::Combine(TGPGraphicsPath* path, CombineMode mode) {
  if (path == nullptr) return RecordStatus(InvalidParameter);
  return RecordStatus(CallBound(GdipCombineRegionPath, nativeRegion, path->nativePath, mode));
}
Status TGPRegion::Combine(TGPRegion* region, CombineMode mode) {
  if (region == nullptr) return RecordStatus(InvalidParameter);
  // Only this region changes; the other one is read and stays the caller's.
  return RecordStatus(CallBound(GdipCombineRegionRegion, nativeRegion, region->nativeRegion, mode));
}
Status TGPRegion::Translate(Single dx, Single dy) {
  return RecordStatus(CallBound(GdipTranslateRegion, nativeRegion, dx, dy));
}
Status TGPRegion::Transform(TGPMatrix* matrix) {
  // Refused here, where TGPGraphicsPath::Transform takes a null matrix as nothing to do and
  // answers Ok.
  if (matrix == nullptr) return RecordStatus(InvalidParameter);
  return RecordStatus(CallBound(GdipTransformRegion, nativeRegion, matrix->nativeMatrix));
}
HRGN TGPRegion::GetHRGN(TGPGraphics* g) {
  HRGN h = nullptr;
  // The graphics gives the device space in which the handle's coordinates are expressed. After a
  // failure the answer is null and the status is recorded.
  RecordStatus(CallBound(GdipGetRegionHRgn, nativeRegion, g ? g->nativeGraphics : nullptr, &h));
  return h;
}
bool TGPRegion::IsEmpty(TGPGraphics* g) {
  // False is also what a failed call answers, so false alone does not prove that the region has
  // any area.
  bool r = false;
  RecordStatus(CallBound(GdipIsEmptyRegion, nativeRegion, g ? g->nativeGraphics : nullptr, &r));
  return r;
}
bool TGPRegion::IsInfinite(TGPGraphics* g) {
  bool r = false;
  RecordStatus(CallBound(GdipIsInfiniteRegion, nativeRegion, g ? g->nativeGraphics : nullptr, &r));
  return r;
}
bool TGPRegion::IsEqual(TGPRegion* region, TGPGraphics* g) {
  bool r = false;
  // The graphics is needed because the comparison takes place in its coordinates: two regions that
  // differ by a tiny amount may cover the same pixels.
  RecordStatus(CallBound(GdipIsEqualRegion, nativeRegion, region ? region->nativeRegion : nullptr,
                         g ? g->nativeGraphics : nullptr, &r));
  return r;
}
bool TGPRegion::IsVisible(const TGPRectF& rect, TGPGraphics* g) {
  bool r = false;
  // True as soon as the rectangle and the region overlap; the rectangle need not lie fully inside.
  // The point form asks about a single position.
  RecordStatus(CallBound(GdipIsVisibleRegionRect, nativeRegion, rect.X, rect.Y, rect.Width, rect.Height,
                         g ? g->nativeGraphics : nullptr, &r));
  return r;
}
// A region can be broken up into plain rectangles, and this is their number once matrix has been
// applied. Use the same matrix for the read that follows, as another one can give another number.
std::uint32_t TGPRegion::GetRegionScansCount(TGPMatrix* matrix) {
  if (matrix == nullptr) {
    RecordStatus(InvalidParameter);
    return 0;
  }
  std::uint32_t count = 0;
  RecordStatus(CallBound(GdipGetRegionScansCount, nativeRegion, &count, matrix->nativeMatrix));
  return count;
}
// The float and the integer form of GetRegionScans share this body; R is the rectangle type and
// read the flat function that fits it. The caller's vector is replaced only after both calls
// succeed.
template <class R, class F>
Status TGPRegion::Scans(TGPMatrix* matrix, std::vector<R>& rects, F read) {
  if (matrix == nullptr) return RecordStatus(InvalidParameter);
  // Counted first so that the layer writes into a buffer of the right size.
  std::uint32_t n = 0;
  Status s = RecordStatus(CallBound(GdipGetRegionScansCount, nativeRegion, &n, matrix->nativeMatrix));
  if (s != Ok) return s;
  std::vector<R> out(n);
  std::int32_t count = 0;
  s = RecordStatus(CallBound(read, nativeRegion, out.data(), &count, matrix->nativeMatrix));
  if (s != Ok) return s;
  // The read may deliver fewer rectangles than were counted but is never trusted beyond the
  // buffer: counted 3 and read 2 gives 2, a reported 5 gives 3.
  out.resize(static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(n))));
  rects = std::move(out);
  return s;
}
Status TGPRegion::GetRegionScans(TGPMatrix* matrix, std::vector<TGPRectF>& rects) {
  return Scans(matrix, rects, GdipGetRegionScans);
}
Status TGPRegion::GetRegionScans(TGPMatrix* matrix, std::vector<TGPRect>& rects) {
  return Scans(matrix, rects, GdipGetRegionScansI);
}
Status TGPRegion::GetRegionScans(TGPMatrix* matrix, TGPRectF* rects, std::int32_t& count) {
  if (matrix == nullptr) return RecordStatus(InvalidParameter);
  // The caller provides the buffer here, so it must have room for GetRegionScansCount with the
  // same matrix. The number written comes back in count; the vector forms do this sizing by
  // themselves.
  return RecordStatus(CallBound(GdipGetRegionScans, nativeRegion, rects, &count, matrix->nativeMatrix));
}
Status TGPRegion::GetRegionScans(TGPMatrix* matrix, TGPRect* rects, std::int32_t& count) {
  if (matrix == nullptr) return RecordStatus(InvalidParameter);
  return RecordStatus(CallBound(GdipGetRegionScansI, nativeRegion, rects, &count, matrix->nativeMatrix));
}
Status TGPRegion::GetBounds(TGPRectF& rect, TGPGraphics* g) {
  // The smallest rectangle around the region in the coordinates of g. The caller's rectangle is
  // passed directly, with no default set for a failure.
  return RecordStatus(CallBound(GdipGetRegionBounds, nativeRegion, g ? g->nativeGraphics : nullptr, &rect));
}
bool TGPRegion::IsVisible(const TGPPointF& point, TGPGraphics* g) {
  bool visible = false;
  RecordStatus(CallBound(GdipIsVisibleRegionPoint, nativeRegion, point.X, point.Y, g ? g->nativeGraphics : nullptr,
                         &visible));
  return visible;
}

// ---- images -------------------------------------------------------------------------------------------------------

TGPImage::TGPImage(const std::string& filename, bool useEmbeddedColorManagement) {
  const std::u16string w = Utf8ToWide(filename);
  // The two functions differ in whether colour correction stored in the file is applied. Either
  // way a missing or unreadable file gives an image with no handle and the reason in lastResult.
  lastResult = useEmbeddedColorManagement ? CallBound(GdipLoadImageFromFileICM, w.c_str(), &nativeImage)
                                          : CallBound(GdipLoadImageFromFile, w.c_str(), &nativeImage);
}
TGPImage::TGPImage(IStream* stream, bool useEmbeddedColorManagement) {
  lastResult = useEmbeddedColorManagement ? CallBound(GdipLoadImageFromStreamICM, stream, &nativeImage)
                                          : CallBound(GdipLoadImageFromStream, stream, &nativeImage);
}
TGPImage::~TGPImage() {
  if (nativeImage) GdipDisposeImage(nativeImage);
}
TGPImage* TGPImage::FromFile(const std::string& filename, bool useEmbeddedColorManagement) {
  // Never null for a bad file: the failure sits inside the returned image, so callers must test
  // its status and still delete it.
  return new TGPImage(filename, useEmbeddedColorManagement);
}
TGPImage* TGPImage::FromStream(IStream* stream, bool useEmbeddedColorManagement) {
  return new TGPImage(stream, useEmbeddedColorManagement);
}
TGPImage* TGPImage::Clone() {
  GpImage* clone = nullptr;
  RecordStatus(CallBound(GdipCloneImage, nativeImage, &clone));
  return new TGPImage(clone, lastResult);
}
Status TGPImage::Save(const std::string& filename, const CLSID& clsidEncoder, const EncoderParameters* encoderParams) {
  const std::u16string w = Utf8ToWide(filename);
  // The encoder's id decides the file format; the extension of the name has no say. encoderParams
  // may be null when the encoder's defaults will do.
  return RecordStatus(CallBound(GdipSaveImageToFile, nativeImage, w.c_str(), &clsidEncoder, encoderParams));
}
Status TGPImage::Save(IStream* stream, const CLSID& clsidEncoder, const EncoderParameters* encoderParams) {
  return RecordStatus(CallBound(GdipSaveImageToStream, nativeImage, stream, &clsidEncoder, encoderParams));
}
Status TGPImage::SaveAdd(const EncoderParameters* encoderParams) {
  // Adds another frame to the file or stream of an earlier Save, as for a TIFF with several pages.
  // This form takes the image's own current frame, the next one a different image.
  return RecordStatus(CallBound(GdipSaveAdd, nativeImage, encoderParams));
}
Status TGPImage::SaveAdd(TGPImage* newImage, const EncoderParameters* encoderParams) {
  if (newImage == nullptr) return RecordStatus(InvalidParameter);
  return RecordStatus(CallBound(GdipSaveAddImage, nativeImage, newImage->nativeImage, encoderParams));
}
// ValueOf serves the getters of images that read one number: the second argument gives the type
// and the value to start from, so it has to match what the flat function writes.
ImageType TGPImage::GetType() { return ValueOf(GdipGetImageType, ImageTypeUnknown); }
Status TGPImage::GetPhysicalDimension(TGPSizeF& size) {
  Single w = 0, h = 0;
  const Status s = RecordStatus(CallBound(GdipGetImageDimension, nativeImage, &w, &h));
  // Assigned on success and failure alike, so a failed read gives 0 by 0 and not the caller's old
  // size.
  size = {w, h};
  return s;
}
Status TGPImage::GetBounds(TGPRectF& srcRect, Unit& srcUnit) {
  // Set beforehand so that the unit is defined even if the call fails; the rectangle has no such
  // default.
  srcUnit = UnitWorld;
  return RecordStatus(CallBound(GdipGetImageBounds, nativeImage, &srcRect, &srcUnit));
}
std::uint32_t TGPImage::GetWidth() { return ValueOf(GdipGetImageWidth, std::uint32_t(0)); }
std::uint32_t TGPImage::GetHeight() { return ValueOf(GdipGetImageHeight, std::uint32_t(0)); }
Single TGPImage::GetHorizontalResolution() { return ValueOf(GdipGetImageHorizontalResolution, Single(0)); }
Single TGPImage::GetVerticalResolution() { return ValueOf(GdipGetImageVerticalResolution, Single(0)); }
std::uint32_t TGPImage::GetFlags() { return ValueOf(GdipGetImageFlags, std::uint32_t(0)); }
Status TGPImage::GetRawFormat(GUID& format) {
  return RecordStatus(CallBound(GdipGetImageRawFormat, nativeImage, &format));
}
PixelFormat TGPImage::GetPixelFormat() { return ValueOf(GdipGetImagePixelFormat, PixelFormat(0)); }
std::int32_t TGPImage::GetPaletteSize() { return ValueOf(GdipGetImagePaletteSize, std::int32_t(0)); }
Status TGPImage::GetPalette(ColorPalette* palette, std::int32_t size) {
  // size is the length of the caller's buffer in bytes, not a number of colours, because the
  // palette is a header followed by a varying number of entries. GetPaletteSize gives it.
  return RecordStatus(CallBound(GdipGetImagePalette, nativeImage, palette, size));
}
Status TGPImage::SetPalette(const ColorPalette* palette) {
  return RecordStatus(CallBound(GdipSetImagePalette, nativeImage, palette));
}
TGPImage* TGPImage::GetThumbnailImage(std::uint32_t thumbWidth, std::uint32_t thumbHeight, ImageAbort callback,
                                      void* callbackData) {
  GpImage* thumb = nullptr;
  // The callback lets the caller stop a long scaling and gets callbackData back unchanged. Both
  // are passed on as they are.
  RecordStatus(CallBound(GdipGetImageThumbnail, nativeImage, thumbWidth, thumbHeight, &thumb, callback, callbackData));
  // A failed call still answers an object (without an image) that carries the failure, as Clone does.
  auto* wrapped = new (std::nothrow) TGPImage(thumb, lastResult);
  // If there is no memory for the wrapper, nobody would own the thumbnail, so it is released here.
  // This is the only case in which the answer is null.
  if (wrapped == nullptr && thumb != nullptr) GdipDisposeImage(thumb);
  return wrapped;
}
std::uint32_t TGPImage::GetFrameDimensionsCount() {
  return ValueOf(GdipImageGetFrameDimensionsCount, std::uint32_t(0));
}
Status TGPImage::GetFrameDimensionsList(GUID* dimensionIDs, std::uint32_t count) {
  return RecordStatus(CallBound(GdipImageGetFrameDimensionsList, nativeImage, dimensionIDs, count));
}
std::uint32_t TGPImage::GetFrameCount(const GUID& dimensionID) {
  std::uint32_t count = 0;
  // Frames are counted along one dimension, such as time in an animation or pages in a TIFF; its
  // id comes from GetFrameDimensionsList.
  RecordStatus(CallBound(GdipImageGetFrameCount, nativeImage, &dimensionID, &count));
  return count;
}
Status TGPImage::SelectActiveFrame(const GUID& dimensionID, std::uint32_t frameIndex) {
  // Frames are numbered from 0, so the last valid index is GetFrameCount - 1. Later drawing,
  // saving and pixel access work on the chosen frame.
  return RecordStatus(CallBound(GdipImageSelectActiveFrame, nativeImage, &dimensionID, frameIndex));
}
Status TGPImage::RotateFlip(RotateFlipType rotateFlipType) {
  // Changes this image itself. After a quarter turn width and height are swapped, so sizes read
  // earlier no longer hold.
  return RecordStatus(CallBound(GdipImageRotateFlip, nativeImage, rotateFlipType));
}
std::uint32_t TGPImage::GetPropertyCount() { return ValueOf(GdipGetPropertyCount, std::uint32_t(0)); }
Status TGPImage::GetPropertyIdList(std::uint32_t numOfProperty, std::uint32_t* list) {
  // The caller's list must hold numOfProperty ids; GetPropertyCount gives that number.
  return RecordStatus(CallBound(GdipGetPropertyIdList, nativeImage, numOfProperty, list));
}
std::uint32_t TGPImage::GetPropertyItemSize(std::uint32_t propId) {
  std::uint32_t size = 0;
  RecordStatus(CallBound(GdipGetPropertyItemSize, nativeImage, propId, &size));
  return size;
}
Status TGPImage::GetPropertyItem(std::uint32_t propId, std::uint32_t propSize, PropertyItem* buffer) {
  // An item is a fixed head followed by its value, so buffer needs the bytes that
  // GetPropertyItemSize reports for the same id; sizeof(PropertyItem) alone is too small.
  return RecordStatus(CallBound(GdipGetPropertyItem, nativeImage, propId, propSize, buffer));
}
Status TGPImage::GetPropertySize(std::uint32_t& totalBufferSize, std::uint32_t& numProperties) {
  totalBufferSize = 0;
  numProperties = 0;
  return RecordStatus(CallBound(GdipGetPropertySize, nativeImage, &totalBufferSize, &numProperties));
}
Status TGPImage::GetAllPropertyItems(std::uint32_t totalBufferSize, std::uint32_t numProperties,
                                     PropertyItem* allItems) {
  // Takes the two numbers from GetPropertySize. totalBufferSize is larger than numProperties
  // heads, because the values lie behind them in the same block.
  return RecordStatus(CallBound(GdipGetAllPropertyItems, nativeImage, totalBufferSize, numProperties, allItems));
}
Status TGPImage::RemovePropertyItem(std::uint32_t propId) {
  return RecordStatus(CallBound(GdipRemovePropertyItem, nativeImage, propId));
}
Status TGPImage::SetPropertyItem(const PropertyItem& item) {
  return RecordStatus(CallBound(GdipSetPropertyItem, nativeImage, &item));
}
std::uint32_t TGPImage::GetEncoderParameterListSize(const CLSID& clsidEncoder) {
  std::uint32_t size = 0;
  // The size is in bytes and belongs to this encoder; pass the same id and this size to
  // GetEncoderParameterList.
  RecordStatus(CallBound(GdipGetEncoderParameterListSize, nativeImage, &clsidEncoder, &size));
  return size;
}
Status TGPImage::GetEncoderParameterList(const CLSID& clsidEncoder, std::uint32_t size, EncoderParameters* buffer) {
  return RecordStatus(CallBound(GdipGetEncoderParameterList, nativeImage, &clsidEncoder, size, buffer));
}

// ---- bitmaps ------------------------------------------------------------------------------------------------------

TGPBitmap::TGPBitmap(const std::string& filename, bool useEmbeddedColorManagement) {
  const std::u16string w = Utf8ToWide(filename);
  // The function wants the address of a GpBitmap pointer, but nativeImage is the base's image
  // pointer, so the handle goes through a local. It is still null after a failure. The other
  // bitmap constructors do the same.
  GpBitmap* b = nullptr;
  lastResult = useEmbeddedColorManagement ? CallBound(GdipCreateBitmapFromFileICM, w.c_str(), &b)
                                          : CallBound(GdipCreateBitmapFromFile, w.c_str(), &b);
  nativeImage = b;
}
TGPBitmap::TGPBitmap(IStream* stream, bool useEmbeddedColorManagement) {
  GpBitmap* b = nullptr;
  lastResult = useEmbeddedColorManagement ? CallBound(GdipCreateBitmapFromStreamICM, stream, &b)
                                          : CallBound(GdipCreateBitmapFromStream, stream, &b);
  nativeImage = b;
}
TGPBitmap* TGPBitmap::FromFile(const std::string& filename, bool useEmbeddedColorManagement) {
  return new TGPBitmap(filename, useEmbeddedColorManagement);
}
TGPBitmap* TGPBitmap::FromStream(IStream* stream, bool useEmbeddedColorManagement) {
  return new TGPBitmap(stream, useEmbeddedColorManagement);
}
TGPBitmap::TGPBitmap(std::int32_t width, std::int32_t height, std::int32_t stride, PixelFormat format,
                     std::uint8_t* scan0) {
  GpBitmap* b = nullptr;
  // stride is the distance in bytes between two rows and a multiple of 4: a row of 5 pixels at 24
  // bits takes 15 bytes and is padded to 16. When scan0 is given, GDI+ works in that memory, so
  // the caller must keep it alive as long as the bitmap.
  lastResult = CallBound(GdipCreateBitmapFromScan0, width, height, stride, format, scan0, &b);
  nativeImage = b;
}
// A stride of 0 and no pixel memory ask the layer to allocate the pixels itself, so there is no
// buffer for the caller to keep.
TGPBitmap::TGPBitmap(std::int32_t width, std::int32_t height, PixelFormat format)
    : TGPBitmap(width, height, 0, format, nullptr) {}
TGPBitmap::TGPBitmap(std::int32_t width, std::int32_t height, TGPGraphics* target) {
  GpBitmap* b = nullptr;
  // The target lends its resolution to the new bitmap, so that drawings keep their physical size;
  // none of its pixels are copied.
  lastResult = CallBound(GdipCreateBitmapFromGraphics, width, height, target ? target->nativeGraphics : nullptr, &b);
  nativeImage = b;
}
TGPBitmap::TGPBitmap(const void* gdiBitmapInfo, void* gdiBitmapData) {
  GpBitmap* b = nullptr;
  lastResult = CallBound(GdipCreateBitmapFromGdiDib, gdiBitmapInfo, gdiBitmapData, &b);
  nativeImage = b;
}
TGPBitmap::TGPBitmap(HBITMAP hbm, HPALETTE hpal) {
  GpBitmap* b = nullptr;
  lastResult = CallBound(GdipCreateBitmapFromHBITMAP, hbm, hpal, &b);
  nativeImage = b;
}
// The unnamed integer has no effect on the bitmap; it only tells this constructor from the others,
// and FromHICON passes 0 for it.
TGPBitmap::TGPBitmap(HICON hicon, std::int32_t) {
  GpBitmap* b = nullptr;
  lastResult = CallBound(GdipCreateBitmapFromHICON, hicon, &b);
  nativeImage = b;
}
TGPBitmap::TGPBitmap(HINSTANCE hInstance, const std::string& bitmapName) {
  const std::u16string w = Utf8ToWide(bitmapName);
  GpBitmap* b = nullptr;
  lastResult = CallBound(GdipCreateBitmapFromResource, hInstance, w.c_str(), &b);
  nativeImage = b;
}
TGPBitmap* TGPBitmap::FromBITMAPINFO(const void* gdiBitmapInfo, void* gdiBitmapData) {
  return new TGPBitmap(gdiBitmapInfo, gdiBitmapData);
}
TGPBitmap* TGPBitmap::FromHBITMAP(HBITMAP hbm, HPALETTE hpal) { return new TGPBitmap(hbm, hpal); }
TGPBitmap* TGPBitmap::FromHICON(HICON hicon) { return new TGPBitmap(hicon, 0); }
TGPBitmap* TGPBitmap::FromResource(HINSTANCE hInstance, const std::string& bitmapName) {
  return new TGPBitmap(hInstance, bitmapName);
}
TGPBitmap* TGPBitmap::Clone(const TGPRect& r, PixelFormat format) {
  return Clone(r.X, r.Y, r.Width, r.Height, format);
}
TGPBitmap* TGPBitmap::Clone(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            PixelFormat format) {
  GpBitmap* clone = nullptr;
  // The status is assigned and not recorded, so it replaces an earlier one. A failure answers
  // null, so callers of this form must test the pointer.
  lastResult = CallBound(GdipCloneBitmapAreaI, x, y, width, height, format, nativeImage, &clone);
  return lastResult == Ok ? new TGPBitmap(clone) : nullptr;
}
TGPBitmap* TGPBitmap::Clone(const TGPRectF& r, PixelFormat format) {
  return Clone(r.X, r.Y, r.Width, r.Height, format);
}
TGPBitmap* TGPBitmap::Clone(Single x, Single y, Single width, Single height, PixelFormat format) {
  GpBitmap* clone = nullptr;
  RecordStatus(CallBound(GdipCloneBitmapArea, x, y, width, height, format, nativeImage, &clone));
  if (lastResult != Ok) {
    // lastResult can be bad although this call delivered a copy, since it may still show an
    // earlier failure; the copy then has no owner and is released.
    if (clone) GdipDisposeImage(clone);
    return nullptr;
  }
  return new TGPBitmap(clone);
}
Status TGPBitmap::LockBits(const TGPRect& rect, std::uint32_t flags, PixelFormat format,
                           BitmapData& lockedBitmapData) {
  // The layer is given the address of a local copy, so nothing it might do can reach the caller's
  // constant rectangle.
  const TGPRect copy = rect;
  return RecordStatus(CallBound(GdipBitmapLockBits, nativeImage, &copy, flags, format, &lockedBitmapData));
}
Status TGPBitmap::UnlockBits(BitmapData& lockedBitmapData) {
  // Must get the same BitmapData that LockBits filled, as it describes the open lock. Pixels
  // changed in a write lock count as part of the image only after this.
  return RecordStatus(CallBound(GdipBitmapUnlockBits, nativeImage, &lockedBitmapData));
}
Status TGPBitmap::GetPixel(std::int32_t x, std::int32_t y, ARGB& color) {
  // A failed read, for example outside the image, answers 0, which is fully transparent black. A
  // real pixel can have that value too, so check the status.
  color = 0;
  // nativeImage has the base's type; the cast back is valid because the constructors of this class
  // store bitmap handles in it.
  return RecordStatus(CallBound(GdipBitmapGetPixel, static_cast<GpBitmap*>(nativeImage), x, y, &color));
}
Status TGPBitmap::SetPixel(std::int32_t x, std::int32_t y, ARGB color) {
  return RecordStatus(CallBound(GdipBitmapSetPixel, static_cast<GpBitmap*>(nativeImage), x, y, color));
}
Status TGPBitmap::SetResolution(Single xdpi, Single ydpi) {
  // The pixels stay as they are; what changes is the physical size they stand for. 300 pixels at
  // 150 dpi make 2 inches, which sets the size when the image is drawn without one.
  return RecordStatus(CallBound(GdipBitmapSetResolution, static_cast<GpBitmap*>(nativeImage), xdpi, ydpi));
}
Status TGPBitmap::GetHBITMAP(ARGB colorBackground, HBITMAP& hbmReturn) {
  // A GDI bitmap is drawn without regard to alpha, so translucent pixels are blended with
  // colorBackground during the conversion.
  return RecordStatus(CallBound(GdipCreateHBITMAPFromBitmap, nativeImage, &hbmReturn, colorBackground));
}
Status TGPBitmap::GetHICON(HICON& hicon) {
  return RecordStatus(CallBound(GdipCreateHICONFromBitmap, nativeImage, &hicon));
}

// ---- cached bitmaps -----------------------------------------------------------------------------------------------

TGPCachedBitmap::TGPCachedBitmap(TGPBitmap* bitmap, TGPGraphics* graphics) {
  // Both objects are needed: the cached form is made for the surface of one graphics, in that
  // surface's pixel format, to be drawn quickly with DrawCachedBitmap. Without either there is no
  // handle to pass and no call is made.
  lastResult = bitmap == nullptr || graphics == nullptr
                   ? InvalidParameter
                   : CallBound(GdipCreateCachedBitmap, bitmap->nativeImage, graphics->nativeGraphics,
                               &nativeCachedBitmap);
}
TGPCachedBitmap::~TGPCachedBitmap() {
  if (nativeCachedBitmap) GdipDeleteCachedBitmap(nativeCachedBitmap);
}

// ---- image attributes ---------------------------------------------------------------------------------------------

TGPImageAttributes::TGPImageAttributes() { lastResult = CallBound(GdipCreateImageAttributes, &nativeImageAttr); }
TGPImageAttributes::~TGPImageAttributes() {
  if (nativeImageAttr) GdipDisposeImageAttributes(nativeImageAttr);
}
TGPImageAttributes* TGPImageAttributes::Clone() {
  GpImageAttributes* clone = nullptr;
  // The copy carries all settings made so far and then lives apart: later changes to one do not
  // show in the other.
  RecordStatus(CallBound(GdipCloneImageAttributes, nativeImageAttr, &clone));
  return new TGPImageAttributes(clone, lastResult);
}
Status TGPImageAttributes::SetToIdentity(ColorAdjustType type_) {
  return RecordStatus(CallBound(GdipSetImageAttributesToIdentity, nativeImageAttr, type_));
}
Status TGPImageAttributes::Reset(ColorAdjustType type_) {
  return RecordStatus(CallBound(GdipResetImageAttributes, nativeImageAttr, type_));
}
Status TGPImageAttributes::SetColorMatrix(const ColorMatrix& colorMatrix, ColorMatrixFlags mode,
                                          ColorAdjustType type_) {
  return RecordStatus(
      CallBound(GdipSetImageAttributesColorMatrix, nativeImageAttr, type_, true, &colorMatrix, nullptr, mode));
}
Status TGPImageAttributes::ClearColorMatrix(ColorAdjustType type_) {
  // Switched off by the flag; the null matrices and the default mode only fill the remaining
  // places.
  return RecordStatus(CallBound(GdipSetImageAttributesColorMatrix, nativeImageAttr, type_, false, nullptr, nullptr,
                                ColorMatrixFlagsDefault));
}
Status TGPImageAttributes::SetColorMatrices(const ColorMatrix& colorMatrix, const ColorMatrix& grayMatrix,
                                            ColorMatrixFlags mode, ColorAdjustType type_) {
  return RecordStatus(
      CallBound(GdipSetImageAttributesColorMatrix, nativeImageAttr, type_, true, &colorMatrix, &grayMatrix, mode));
}
// One flag governs both matrices in the layer, so clearing the colour matrix clears the grey one
// with it.
Status TGPImageAttributes::ClearColorMatrices(ColorAdjustType Type_) { return ClearColorMatrix(Type_); }
Status TGPImageAttributes::SetThreshold(Single threshold, ColorAdjustType type_) {
  // The threshold is a share of the full channel range: at 0.7 the cut lies at about 178 of 255,
  // so a channel of 200 becomes 255 and one of 100 becomes 0.
  return RecordStatus(CallBound(GdipSetImageAttributesThreshold, nativeImageAttr, type_, true, threshold));
}
Status TGPImageAttributes::ClearThreshold(ColorAdjustType type_) {
  return RecordStatus(CallBound(GdipSetImageAttributesThreshold, nativeImageAttr, type_, false, 0.0f));
}
Status TGPImageAttributes::SetGamma(Single gamma, ColorAdjustType type_) {
  return RecordStatus(CallBound(GdipSetImageAttributesGamma, nativeImageAttr, type_, true, gamma));
}
Status TGPImageAttributes::ClearGamma(ColorAdjustType type_) {
  return RecordStatus(CallBound(GdipSetImageAttributesGamma, nativeImageAttr, type_, false, 0.0f));
}
Status TGPImageAttributes::SetNoOp(ColorAdjustType type_) {
  // Suspends the adjustments of this type without deleting them, so ClearNoOp brings back the
  // settings made earlier.
  return RecordStatus(CallBound(GdipSetImageAttributesNoOp, nativeImageAttr, type_, true));
}
Status TGPImageAttributes::ClearNoOp(ColorAdjustType Type_) {
  return RecordStatus(CallBound(GdipSetImageAttributesNoOp, nativeImageAttr, Type_, false));
}
Status TGPImageAttributes::SetColorKey(ARGB colorLow, ARGB colorHigh, ColorAdjustType type_) {
  // A colour becomes transparent when each of its channels lies between those of the two limits:
  // 0xFF000000 to 0xFF202020 removes black and near-black.
  return RecordStatus(CallBound(GdipSetImageAttributesColorKeys, nativeImageAttr, type_, true, colorLow, colorHigh));
}
Status TGPImageAttributes::ClearColorKey(ColorAdjustType type_) {
  return RecordStatus(CallBound(GdipSetImageAttributesColorKeys, nativeImageAttr, type_, false, ARGB(0), ARGB(0)));
}
Status TGPImageAttributes::SetOutputChannel(ColorChannelFlags channelFlags, ColorAdjustType type_) {
  return RecordStatus(CallBound(GdipSetImageAttributesOutputChannel, nativeImageAttr, type_, true, channelFlags));
}
Status TGPImageAttributes::ClearOutputChannel(ColorAdjustType type_) {
  // The channel has no meaning when the flag is false; ColorChannelFlagsLast only fills the place.
  return RecordStatus(
      CallBound(GdipSetImageAttributesOutputChannel, nativeImageAttr, type_, false, ColorChannelFlagsLast));
}
Status TGPImageAttributes::SetOutputChannelColorProfile(const std::string& colorProfileFilename,
                                                        ColorAdjustType type_) {
  const std::u16string w = Utf8ToWide(colorProfileFilename);
  return RecordStatus(
      CallBound(GdipSetImageAttributesOutputChannelColorProfile, nativeImageAttr, type_, true, w.c_str()));
}
Status TGPImageAttributes::ClearOutputChannelColorProfile(ColorAdjustType type_) {
  return RecordStatus(CallBound(GdipSetImageAttributesOutputChannelColorProfile, nativeImageAttr, type_, false,
                                static_cast<const WCHAR*>(nullptr)));
}
Status TGPImageAttributes::SetRemapTable(std::uint32_t mapSize, const ColorMap* map, ColorAdjustType type_) {
  // map holds mapSize pairs of an old and a new colour, so the number counts pairs, not bytes.
  return RecordStatus(CallBound(GdipSetImageAttributesRemapTable, nativeImageAttr, type_, true, mapSize, map));
}
Status TGPImageAttributes::ClearRemapTable(ColorAdjustType type_) {
  return RecordStatus(CallBound(GdipSetImageAttributesRemapTable, nativeImageAttr, type_, false, 0u,
                                static_cast<const ColorMap*>(nullptr)));
}
Status TGPImageAttributes::SetBrushRemapTable(std::uint32_t mapSize, const ColorMap* map) {
  // The general remap table narrowed to brushes: it replaces a table set with SetRemapTable for
  // ColorAdjustTypeBrush, as both write to the same place.
  return SetRemapTable(mapSize, map, ColorAdjustTypeBrush);
}
Status TGPImageAttributes::ClearBrushRemapTable() { return ClearRemapTable(ColorAdjustTypeBrush); }
Status TGPImageAttributes::SetWrapMode(WrapMode wrap, ARGB color, bool clamp) {
  // Decides what shows outside the edges of the source image. The colour is used when wrap is the
  // clamping mode; the tiling modes repeat the image instead.
  return RecordStatus(CallBound(GdipSetImageAttributesWrapMode, nativeImageAttr, wrap, color, clamp));
}
Status TGPImageAttributes::GetAdjustedPalette(ColorPalette* colorPalette, ColorAdjustType colorAdjustType) {
  return RecordStatus(
      CallBound(GdipGetImageAttributesAdjustedPalette, nativeImageAttr, colorPalette, colorAdjustType));
}

// ---- graphics -----------------------------------------------------------------------------------------------------

TGPGraphics::TGPGraphics(HDC hdc) { lastResult = CallBound(GdipCreateFromHDC, hdc, &nativeGraphics); }
// The two integers are ignored; they give FromHDC a constructor that cannot be mixed up with the
// others.
TGPGraphics::TGPGraphics(HDC hdc, std::int32_t, std::int32_t) : TGPGraphics(hdc) {}
TGPGraphics::TGPGraphics(TGPImage* image) {
  // Without an image no call is made, and nativeGraphics and lastResult keep the values the class
  // starts them with. The image has to outlive the graphics that draws on it.
  if (image != nullptr) lastResult = CallBound(GdipGetImageGraphicsContext, image->nativeImage, &nativeGraphics);
}
TGPGraphics::~TGPGraphics() {
  if (nativeGraphics) GdipDeleteGraphics(nativeGraphics);
}
// The only call here whose status goes nowhere: it is neither recorded nor returned.
void TGPGraphics::Flush(FlushIntention intention) { CallBound(GdipFlush, nativeGraphics, intention); }
Status TGPGraphics::Clear(ARGB color) { return RecordStatus(CallBound(GdipGraphicsClear, nativeGraphics, color)); }
// The answer is a token for Restore, which brings back the transform, the clip and the quality
// settings together. Saves nest, so restoring an outer one also drops those made after it. A
// failure gives 0.
GraphicsState TGPGraphics::Save() {
  GraphicsState state = 0;
  RecordStatus(CallBound(GdipSaveGraphics, nativeGraphics, &state));
  return state;
}
Status TGPGraphics::Restore(GraphicsState state) {
  return RecordStatus(CallBound(GdipRestoreGraphics, nativeGraphics, state));
}
Status TGPGraphics::SetSmoothingMode(std::int32_t mode) {
  return RecordStatus(CallBound(GdipSetSmoothingMode, nativeGraphics, mode));
}
std::int32_t TGPGraphics::GetSmoothingMode() {
  std::int32_t mode = -1;
  // -1 is answered for a failure whatever the layer left in mode, and no real mode has that value,
  // so callers can test the result alone.
  if (RecordStatus(CallBound(GdipGetSmoothingMode, nativeGraphics, &mode)) != Ok) return -1;
  return mode;
}
Status TGPGraphics::SetPixelOffsetMode(std::int32_t mode) {
  return RecordStatus(CallBound(GdipSetPixelOffsetMode, nativeGraphics, mode));
}
Status TGPGraphics::SetCompositingQuality(std::int32_t quality) {
  return RecordStatus(CallBound(GdipSetCompositingQuality, nativeGraphics, quality));
}
Status TGPGraphics::SetTextRenderingHint(TextRenderingHint mode) {
  return RecordStatus(CallBound(GdipSetTextRenderingHint, nativeGraphics, mode));
}
TextRenderingHint TGPGraphics::GetTextRenderingHint() {
  TextRenderingHint h = TextRenderingHintSystemDefault;
  RecordStatus(CallBound(GdipGetTextRenderingHint, nativeGraphics, &h));
  return h;
}
Status TGPGraphics::SetTransform(TGPMatrix* matrix) {
  return RecordStatus(CallBound(GdipSetWorldTransform, nativeGraphics, matrix ? matrix->nativeMatrix : nullptr));
}
Status TGPGraphics::GetTransform(TGPMatrix* matrix) {
  // The matrix is filled through its handle, so it must exist beforehand. Later changes to it do
  // not affect the graphics until SetTransform is called with it.
  return RecordStatus(CallBound(GdipGetWorldTransform, nativeGraphics, matrix ? matrix->nativeMatrix : nullptr));
}
Status TGPGraphics::ResetTransform() { return RecordStatus(CallBound(GdipResetWorldTransform, nativeGraphics)); }
Status TGPGraphics::MultiplyTransform(TGPMatrix* matrix, MatrixOrder order) {
  return RecordStatus(
      CallBound(GdipMultiplyWorldTransform, nativeGraphics, matrix ? matrix->nativeMatrix : nullptr, order));
}
Status TGPGraphics::TranslateTransform(Single dx, Single dy, MatrixOrder order) {
  // With a scale of 2 already set, moving by 10 sends x = 1 to (1 + 10) * 2 = 22 when prepended,
  // but to 1 * 2 + 10 = 12 when appended.
  return RecordStatus(CallBound(GdipTranslateWorldTransform, nativeGraphics, dx, dy, order));
}
Status TGPGraphics::RotateTransform(Single angle, MatrixOrder order) {
  return RecordStatus(CallBound(GdipRotateWorldTransform, nativeGraphics, angle, order));
}
Status TGPGraphics::ScaleTransform(Single sx, Single sy, MatrixOrder order) {
  return RecordStatus(CallBound(GdipScaleWorldTransform, nativeGraphics, sx, sy, order));
}
Status TGPGraphics::SetClip(const TGPRectF& r, CombineMode mode) {
  // mode says how the rectangle meets the clip already there: replace drops the old clip,
  // intersect narrows it. IntersectClip and ExcludeClip are this call with the mode fixed.
  return RecordStatus(CallBound(GdipSetClipRect, nativeGraphics, r.X, r.Y, r.Width, r.Height, mode));
}
Status TGPGraphics::SetClip(TGPGraphicsPath* path, CombineMode mode) {
  return RecordStatus(CallBound(GdipSetClipPath, nativeGraphics, path ? path->nativePath : nullptr, mode));
}
// Makes the clip infinite again, so it also drops limits set by others. To take back only one's
// own clip, bracket the work with Save and Restore.
Status TGPGraphics::ResetClip() { return RecordStatus(CallBound(GdipResetClip, nativeGraphics)); }

Status TGPGraphics::DrawLine(TGPPen* pen, const TGPPointF& p1, const TGPPointF& p2) {
  // A null pen goes on as a null handle. The end points are passed as four numbers because the
  // flat function takes no point structures.
  return RecordStatus(CallBound(GdipDrawLine, nativeGraphics, pen ? pen->nativePen : nullptr, p1.X, p1.Y, p2.X, p2.Y));
}
Status TGPGraphics::DrawLines(TGPPen* pen, const TGPPointF* points, std::int32_t count) {
  return RecordStatus(CallBound(GdipDrawLines, nativeGraphics, pen ? pen->nativePen : nullptr, points, count));
}
Status TGPGraphics::DrawPolygon(TGPPen* pen, const TGPPointF* points, std::int32_t count) {
  // Joins the last point to the first, where DrawLines leaves the shape open.
  return RecordStatus(CallBound(GdipDrawPolygon, nativeGraphics, pen ? pen->nativePen : nullptr, points, count));
}
Status TGPGraphics::DrawArc(TGPPen* pen, Single x, Single y, Single w, Single h, Single startAngle,
                            Single sweepAngle) {
  return RecordStatus(
      CallBound(GdipDrawArc, nativeGraphics, pen ? pen->nativePen : nullptr, x, y, w, h, startAngle, sweepAngle));
}
Status TGPGraphics::DrawEllipse(TGPPen* pen, Single x, Single y, Single w, Single h) {
  return RecordStatus(CallBound(GdipDrawEllipse, nativeGraphics, pen ? pen->nativePen : nullptr, x, y, w, h));
}
Status TGPGraphics::DrawPath(TGPPen* pen, TGPGraphicsPath* path) {
  return RecordStatus(
      CallBound(GdipDrawPath, nativeGraphics, pen ? pen->nativePen : nullptr, path ? path->nativePath : nullptr));
}
Status TGPGraphics::FillPath(TGPBrush* brush, TGPGraphicsPath* path) {
  // Open figures are filled as if a straight line closed them, without changing the path. Overlaps
  // follow the fill mode of the path, which is why none is passed.
  return RecordStatus(CallBound(GdipFillPath, nativeGraphics, brush ? brush->nativeBrush : nullptr,
                                path ? path->nativePath : nullptr));
}
Status TGPGraphics::FillPolygon(TGPBrush* brush, const TGPPointF* points, std::int32_t count, FillMode mode) {
  // The mode matters where the outline crosses itself: a five-pointed star drawn in one stroke has
  // a hole in the middle with the alternate mode and is solid with the winding mode.
  return RecordStatus(
      CallBound(GdipFillPolygon, nativeGraphics, brush ? brush->nativeBrush : nullptr, points, count, mode));
}
// Images: a nil image goes on as a null handle, so do nil attributes.
Status TGPGraphics::DrawImage(TGPImage* image, Single x, Single y) {
  // Without a size the image is drawn at its physical size: 300 pixels at 150 dpi are 2 inches, so
  // they cover 192 pixels on a surface of 96 dpi. Pass a width and height to get a fixed size.
  return RecordStatus(CallBound(GdipDrawImage, nativeGraphics, image ? image->nativeImage : nullptr, x, y));
}
Status TGPGraphics::DrawImage(TGPImage* image, const TGPPointF& point) { return DrawImage(image, point.X, point.Y); }
Status TGPGraphics::DrawImage(TGPImage* image, Single x, Single y, Single w, Single h) {
  return RecordStatus(
      CallBound(GdipDrawImageRect, nativeGraphics, image ? image->nativeImage : nullptr, x, y, w, h));
}
Status TGPGraphics::DrawImage(TGPImage* image, const TGPRectF& rect) {
  return DrawImage(image, rect.X, rect.Y, rect.Width, rect.Height);
}
Status TGPGraphics::DrawImage(TGPImage* image, const TGPPointF* destPoints, std::int32_t count) {
  // Three points place the upper left, upper right and lower left corners, and the fourth corner
  // follows from them, so the image can be turned or sheared. Counts other than 3 and 4 stop here;
  // the layer decides about the 4.
  if (destPoints == nullptr || (count != 3 && count != 4)) return RecordStatus(InvalidParameter);
  return RecordStatus(
      CallBound(GdipDrawImagePoints, nativeGraphics, image ? image->nativeImage : nullptr, destPoints, count));
}
Status TGPGraphics::DrawImage(TGPImage* image, Single x, Single y, Single srcx, Single srcy, Single srcwidth,
                              Single srcheight, Unit srcUnit) {
  // Cuts the source part out and places its corner at x, y; srcUnit applies to the source numbers
  // only. As no target size is given, the part is not fitted to a rectangle.
  return RecordStatus(CallBound(GdipDrawImagePointRect, nativeGraphics, image ? image->nativeImage : nullptr, x, y,
                                srcx, srcy, srcwidth, srcheight, srcUnit));
}
Status TGPGraphics::DrawImage(TGPImage* image, const TGPRectF& destRect, Single srcx, Single srcy, Single srcwidth,
                              Single srcheight, Unit srcUnit, TGPImageAttributes* imageAttributes,
                              ImageAbort callback, void* callbackData) {
  // Scales the source part to fill destRect. Attributes apply to this call only, and the callback
  // can stop a long drawing; all three extras may be null.
  return RecordStatus(CallBound(GdipDrawImageRectRect, nativeGraphics, image ? image->nativeImage : nullptr,
                                destRect.X, destRect.Y, destRect.Width, destRect.Height, srcx, srcy, srcwidth,
                                srcheight, srcUnit, imageAttributes ? imageAttributes->nativeImageAttr : nullptr,
                                callback, callbackData));
}
Status TGPGraphics::DrawImage(TGPImage* image, const TGPPointF* destPoints, std::int32_t count, Single srcx,
                              Single srcy, Single srcwidth, Single srcheight, Unit srcUnit,
                              TGPImageAttributes* imageAttributes, ImageAbort callback, void* callbackData) {
  // Joins the two ideas above: a source part drawn into a parallelogram. Here the points and their
  // count go on unchecked and the layer's status decides.
  return RecordStatus(CallBound(GdipDrawImagePointsRect, nativeGraphics, image ? image->nativeImage : nullptr,
                                destPoints, count, srcx, srcy, srcwidth, srcheight, srcUnit,
                                imageAttributes ? imageAttributes->nativeImageAttr : nullptr, callback,
                                callbackData));
}
Status TGPGraphics::DrawImage(TGPImage* image, const TGPPoint& point) {
  return RecordStatus(
      CallBound(GdipDrawImageI, nativeGraphics, image ? image->nativeImage : nullptr, point.X, point.Y));
}
Status TGPGraphics::DrawImage(TGPImage* image, const TGPRect& r) {
  return RecordStatus(CallBound(GdipDrawImageRectI, nativeGraphics, image ? image->nativeImage : nullptr, r.X, r.Y,
                                r.Width, r.Height));
}
Status TGPGraphics::DrawImage(TGPImage* image, const TGPPoint* destPoints, std::int32_t count) {
  // The same limits as in the form with Single points, so both refuse the same calls.
  if (destPoints == nullptr || (count != 3 && count != 4)) return RecordStatus(InvalidParameter);
  return RecordStatus(
      CallBound(GdipDrawImagePointsI, nativeGraphics, image ? image->nativeImage : nullptr, destPoints, count));
}
Status TGPGraphics::DrawImage(TGPImage* image, const TGPRect& destRect, std::int32_t srcx, std::int32_t srcy,
                              std::int32_t srcwidth, std::int32_t srcheight, Unit srcUnit,
                              TGPImageAttributes* imageAttributes, ImageAbort callback, void* callbackData) {
  return RecordStatus(CallBound(GdipDrawImageRectRectI, nativeGraphics, image ? image->nativeImage : nullptr,
                                destRect.X, destRect.Y, destRect.Width, destRect.Height, srcx, srcy, srcwidth,
                                srcheight, srcUnit, imageAttributes ? imageAttributes->nativeImageAttr : nullptr,
                                callback, callbackData));
}
Status TGPGraphics::DrawImage(TGPImage* image, const TGPPoint* destPoints, std::int32_t count, std::int32_t srcx,
                              std::int32_t srcy, std::int32_t srcwidth, std::int32_t srcheight, Unit srcUnit,
                              TGPImageAttributes* imageAttributes, ImageAbort callback, void* callbackData) {
  return RecordStatus(CallBound(GdipDrawImagePointsRectI, nativeGraphics, image ? image->nativeImage : nullptr,
                                destPoints, count, srcx, srcy, srcwidth, srcheight, srcUnit,
                                imageAttributes ? imageAttributes->nativeImageAttr : nullptr, callback,
                                callbackData));
}
Status TGPGraphics::DrawCachedBitmap(TGPCachedBitmap* cb, std::int32_t x, std::int32_t y) {
  // The handle is read from cb, so null has to stop here. The bitmap fits only a surface like the
  // one it was made for; if that has changed, a new one must be made.
  if (cb == nullptr) return RecordStatus(InvalidParameter);
  return RecordStatus(CallBound(GdipDrawCachedBitmap, nativeGraphics, cb->nativeCachedBitmap, x, y));
}
bool TGPGraphics::IsVisible(const TGPPointF& point) {
  bool visible = false;
  RecordStatus(CallBound(GdipIsVisiblePoint, nativeGraphics, point.X, point.Y, &visible));
  return visible;
}
bool TGPGraphics::IsVisible(const TGPRectF& rect) {
  // Starts as true, where the point form starts as false: if the question fails and nothing is
  // written, the rectangle counts as visible, and a caller who skips hidden parts still draws it.
  bool visible = true;
  RecordStatus(CallBound(GdipIsVisibleRect, nativeGraphics, rect.X, rect.Y, rect.Width, rect.Height, &visible));
  return visible;
}
Status TGPGraphics::MeasureCharacterRanges(const std::string& text, TGPFont* font, const TGPRectF& layoutRect,
                                           TGPStringFormat* stringFormat, std::int32_t regionCount,
                                           std::span<TGPRegion* const> regions) {
  // The largest integer stands for the whole text; LengthInText brings it down to the real number
  // of units after the conversion, which is not known yet here.
  return MeasureCharacterRanges(text, std::numeric_limits<std::int32_t>::max(), font, layoutRect, stringFormat,
                                regionCount, regions);
}
Status TGPGraphics::MeasureCharacterRanges(const std::string& text, std::int32_t length, TGPFont* font,
                                           const TGPRectF& layoutRect, TGPStringFormat* stringFormat,
                                           std::int32_t regionCount, std::span<TGPRegion* const> regions) {
  // Returned without being recorded, so lastResult does not show it; the refusals further down are
  // recorded.
  if (regionCount <= 0) return InvalidParameter;
  // Never more regions than the caller handed over, and none of them missing.
  if (static_cast<std::size_t>(regionCount) > regions.size()) return RecordStatus(InvalidParameter);
  // The layer wants one run of native handles, but the caller has pointers to wrappers, so the
  // handles are gathered first. They stay the property of the regions, whose contents the layer
  // replaces with the measured areas.
  std::vector<GpRegion*> handles;
  handles.reserve(static_cast<std::size_t>(regionCount));
  for (std::int32_t i = 0; i < regionCount; ++i) {
    TGPRegion* r = regions[static_cast<std::size_t>(i)];
    // A missing region stops the call before anything is measured, so no region is changed
    // halfway.
    if (r == nullptr) return RecordStatus(InvalidParameter);
    handles.push_back(r->nativeRegion);
  }
  const std::u16string w = Utf8ToWide(text);
  return RecordStatus(CallBound(GdipMeasureCharacterRanges, nativeGraphics, w.c_str(), LengthInText(length, w),
                                font ? font->nativeFont : nullptr, &layoutRect,
                                stringFormat ? stringFormat->nativeFormat : nullptr, regionCount, handles.data()));
}
Status TGPGraphics::MeasureString(const std::string& text, TGPFont* font, const TGPRectF& layoutRect,
                                  TGPStringFormat* stringFormat, TGPRectF& boundingBox) {
  const std::u16string w = Utf8ToWide(text);
  // Measured into a local box, so the caller's rectangle changes only on success. The longer
  // overload with the fitted counts writes into it directly.
  TGPRectF box{};
  const Status s = RecordStatus(CallBound(GdipMeasureString, nativeGraphics, w.c_str(),
                                          static_cast<std::int32_t>(w.size()), font ? font->nativeFont : nullptr,
                                          &layoutRect, stringFormat ? stringFormat->nativeFormat : nullptr, &box,
                                          nullptr, nullptr));
  if (s == Ok) boundingBox = box;
  return s;
}
Status TGPGraphics::DrawString(const std::string& text, TGPFont* font, const TGPRectF& layoutRect,
                               TGPStringFormat* stringFormat, TGPBrush* brush) {
  // The whole text; its UTF-16 length is that of the converted text.
  return DrawString(text, std::numeric_limits<std::int32_t>::max(), font, layoutRect, stringFormat, brush);
}
Status TGPGraphics::DrawString(const std::string& text, std::int32_t length, TGPFont* font, const TGPRectF& layoutRect,
                               TGPStringFormat* stringFormat, TGPBrush* brush) {
  const std::u16string w = Utf8ToWide(text);  // never empty as a buffer: its terminator is the one unit
  return RecordStatus(CallBound(
      GdipDrawString, nativeGraphics, w.c_str(), LengthInText(length, w), font ? font->nativeFont : nullptr,
      &layoutRect, stringFormat ? stringFormat->nativeFormat : nullptr, brush ? brush->nativeBrush : nullptr));
}
Status TGPGraphics::DrawString(const std::string& text, std::int32_t length, TGPFont* font, const TGPPointF& origin,
                               TGPBrush* brush) {
  // A rectangle of zero size stands for a bare point: GDI+ then neither wraps nor cuts the text.
  // The null is the string format, which selects the default layout.
  return DrawString(text, length, font, TGPRectF{origin.X, origin.Y, 0, 0}, nullptr, brush);
}
Status TGPGraphics::DrawString(const std::string& text, std::int32_t length, TGPFont* font, const TGPPointF& origin,
                               TGPStringFormat* stringFormat, TGPBrush* brush) {
  return DrawString(text, length, font, TGPRectF{origin.X, origin.Y, 0, 0}, stringFormat, brush);
}
Status TGPGraphics::MeasureString(const std::string& text, std::int32_t length, TGPFont* font,
                                  const TGPRectF& layoutRect, TGPStringFormat* stringFormat, TGPRectF& boundingBox,
                                  std::int32_t* codepointsFitted, std::int32_t* linesFilled) {
  const std::u16string w = Utf8ToWide(text);
  // codepointsFitted and linesFilled tell how much of the text found room in the rectangle; they
  // go on as they come, so null is passed along when a caller does not need them.
  return RecordStatus(CallBound(
      GdipMeasureString, nativeGraphics, w.c_str(), LengthInText(length, w), font ? font->nativeFont : nullptr,
      &layoutRect, stringFormat ? stringFormat->nativeFormat : nullptr, &boundingBox, codepointsFitted, linesFilled));
}
Status TGPGraphics::MeasureString(const std::string& text, std::int32_t length, TGPFont* font,
                                  const TGPSizeF& layoutRectSize, TGPStringFormat* stringFormat, TGPSizeF& size,
                                  std::int32_t* codepointsFitted, std::int32_t* linesFilled) {
  TGPRectF box{};
  // The text is laid out from the origin because only the extent is wanted. Its left and top,
  // which need not be 0, are dropped, and size changes only on success.
  const Status s = MeasureString(text, length, font, TGPRectF{0, 0, layoutRectSize.Width, layoutRectSize.Height},
                                 stringFormat, box, codepointsFitted, linesFilled);
  if (s == Ok) size = {box.Width, box.Height};
  return s;
}
Status TGPGraphics::MeasureString(const std::string& text, std::int32_t length, TGPFont* font, const TGPPointF& origin,
                                  TGPStringFormat* stringFormat, TGPRectF& boundingBox) {
  // With a point there is no limit to fit into, so the numbers of fitted characters and lines
  // would say nothing and are not offered.
  return MeasureString(text, length, font, TGPRectF{origin.X, origin.Y, 0, 0}, stringFormat, boundingBox);
}
Status TGPGraphics::MeasureString(const std::string& text, std::int32_t length, TGPFont* font,
                                  const TGPRectF& layoutRect, TGPRectF& boundingBox) {
  return MeasureString(text, length, font, layoutRect, nullptr, boundingBox);
}
Status TGPGraphics::MeasureString(const std::string& text, std::int32_t length, TGPFont* font, const TGPPointF& origin,
                                  TGPRectF& boundingBox) {
  return MeasureString(text, length, font, TGPRectF{origin.X, origin.Y, 0, 0}, nullptr, boundingBox);
}

// ---- graphics: other surfaces, page, coordinates, more shapes, clipping, containers ---------------------------

GpPen* TGPGraphics::Native(TGPPen* pen) { return pen ? pen->nativePen : nullptr; }
// Together with the pen overload this keeps the null test out of the shorter methods below: a
// missing pen or brush becomes a null handle and the layer answers for it.
GpBrush* TGPGraphics::Native(TGPBrush* brush) { return brush ? brush->nativeBrush : nullptr; }

TGPGraphics::TGPGraphics(HDC hdc, void* hdevice) {
  lastResult = CallBound(GdipCreateFromHDC2, hdc, hdevice, &nativeGraphics);
}
TGPGraphics::TGPGraphics(HWND hwnd, bool icm) {
  // Both functions have the same signature, so the choice can be made in the argument and one call
  // serves both.
  lastResult = CallBound(icm ? GdipCreateFromHWNDICM : GdipCreateFromHWND, hwnd, &nativeGraphics);
}
TGPGraphics* TGPGraphics::FromHDC(HDC hdc) {
  // Goes through the form with two unused integers, which passes on to the plain HDC constructor.
  // The object is the caller's to delete and carries its own status.
  return new TGPGraphics(hdc, 0, 0);
}
TGPGraphics* TGPGraphics::FromHDC(HDC hdc, void* hdevice) { return new TGPGraphics(hdc, hdevice); }
TGPGraphics* TGPGraphics::FromHWND(HWND hwnd, bool icm) { return new TGPGraphics(hwnd, icm); }
TGPGraphics* TGPGraphics::FromImage(TGPImage* image) { return new TGPGraphics(image); }
// Must be paired with ReleaseHDC: while the device context is out, GDI+ refuses other calls on
// this graphics. ReadValue takes the default first and the function second.
HDC TGPGraphics::GetHDC() { return ReadValue(HDC{nullptr}, GdipGetDC); }
void TGPGraphics::ReleaseHDC(HDC hdc) { Call(GdipReleaseDC, hdc); }
Status TGPGraphics::SetRenderingOrigin(std::int32_t x, std::int32_t y) { return Call(GdipSetRenderingOrigin, x, y); }
Status TGPGraphics::GetRenderingOrigin(std::int32_t& x, std::int32_t& y) {
  // Cleared first so that a failed read gives (0, 0), which is also the normal origin of hatches
  // and dithering.
  x = 0;
  y = 0;
  return Call(GdipGetRenderingOrigin, &x, &y);
}
Status TGPGraphics::SetCompositingMode(CompositingMode mode) { return Call(GdipSetCompositingMode, mode); }
CompositingMode TGPGraphics::GetCompositingMode() {
  return ReadValue(CompositingModeSourceOver, GdipGetCompositingMode);
}
std::int32_t TGPGraphics::GetCompositingQuality() {
  // 0 is a real setting too, so this getter needs the status to show a failure, unlike
  // GetInterpolationMode and GetPixelOffsetMode, whose -1 no valid mode has.
  return ReadValue(std::int32_t{0}, GdipGetCompositingQuality);
}
Status TGPGraphics::SetTextContrast(std::uint32_t contrast) { return Call(GdipSetTextContrast, contrast); }
std::uint32_t TGPGraphics::GetTextContrast() { return ReadValue(std::uint32_t{0}, GdipGetTextContrast); }
Status TGPGraphics::SetInterpolationMode(std::int32_t mode) { return Call(GdipSetInterpolationMode, mode); }
std::int32_t TGPGraphics::GetInterpolationMode() { return ReadValue(std::int32_t{-1}, GdipGetInterpolationMode); }
std::int32_t TGPGraphics::GetPixelOffsetMode() { return ReadValue(std::int32_t{-1}, GdipGetPixelOffsetMode); }
Status TGPGraphics::SetPageUnit(Unit unit) { return Call(GdipSetPageUnit, unit); }
Unit TGPGraphics::GetPageUnit() { return ReadValue(UnitWorld, GdipGetPageUnit); }
// The page unit and scale act after the world transform. With inches as the unit, 96 dpi and a
// scale of 0.5, a length of 1 becomes 48 pixels.
Status TGPGraphics::SetPageScale(Single scale) { return Call(GdipSetPageScale, scale); }
Single TGPGraphics::GetPageScale() { return ReadValue(Single{0}, GdipGetPageScale); }
Single TGPGraphics::GetDpiX() { return ReadValue(Single{0}, GdipGetDpiX); }
Single TGPGraphics::GetDpiY() { return ReadValue(Single{0}, GdipGetDpiY); }
Status TGPGraphics::TransformPoints(CoordinateSpace destSpace, CoordinateSpace srcSpace, TGPPointF* pts,
                                    std::int32_t count) {
  // Converts in place between world, page and device coordinates with the transforms in force now.
  // From device to world the current matrix has to be invertible, for example to find what was
  // clicked.
  return Call(GdipTransformPoints, destSpace, srcSpace, pts, count);
}
Status TGPGraphics::TransformPoints(CoordinateSpace destSpace, CoordinateSpace srcSpace, TGPPoint* pts,
                                    std::int32_t count) {
  return Call(GdipTransformPointsI, destSpace, srcSpace, pts, count);
}
// The colour goes in as the wanted one and comes out as the nearest the surface can show, so keep
// a copy if the wanted one is needed later.
Status TGPGraphics::GetNearestColor(ARGB& color) { return Call(GdipGetNearestColor, &color); }
Status TGPGraphics::AddMetafileComment(const std::uint8_t* data, std::uint32_t sizeData) {
  // The flat function takes the length before the data, the reverse of this method's parameters.
  return Call(GdipComment, sizeData, data);
}

Status TGPGraphics::DrawLine(TGPPen* pen, Single x1, Single y1, Single x2, Single y2) {
  return Call(GdipDrawLine, Native(pen), x1, y1, x2, y2);
}
Status TGPGraphics::DrawLines(TGPPen* pen, const TGPPoint* points, std::int32_t count) {
  return Call(GdipDrawLinesI, Native(pen), points, count);
}
Status TGPGraphics::DrawArc(TGPPen* pen, const TGPRectF& r, Single startAngle, Single sweepAngle) {
  return DrawArc(pen, r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
}
Status TGPGraphics::DrawBezier(TGPPen* pen, Single x1, Single y1, Single x2, Single y2, Single x3, Single y3,
                               Single x4, Single y4) {
  return Call(GdipDrawBezier, Native(pen), x1, y1, x2, y2, x3, y3, x4, y4);
}
Status TGPGraphics::DrawBezier(TGPPen* pen, const TGPPointF& p1, const TGPPointF& p2, const TGPPointF& p3,
                               const TGPPointF& p4) {
  return DrawBezier(pen, p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y);
}
Status TGPGraphics::DrawBeziers(TGPPen* pen, const TGPPointF* points, std::int32_t count) {
  // The curves share their end points, so a valid count is one more than a multiple of 3: 4 points
  // make one curve, 7 make two, 10 make three.
  return Call(GdipDrawBeziers, Native(pen), points, count);
}
Status TGPGraphics::DrawBeziers(TGPPen* pen, const TGPPoint* points, std::int32_t count) {
  return Call(GdipDrawBeziersI, Native(pen), points, count);
}
Status TGPGraphics::DrawRectangle(TGPPen* pen, Single x, Single y, Single w, Single h) {
  return Call(GdipDrawRectangle, Native(pen), x, y, w, h);
}
Status TGPGraphics::DrawRectangle(TGPPen* pen, const TGPRectF& r) {
  return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height);
}
Status TGPGraphics::DrawRectangles(TGPPen* pen, const TGPRectF* rects, std::int32_t count) {
  return Call(GdipDrawRectangles, Native(pen), rects, count);
}
Status TGPGraphics::DrawRectangles(TGPPen* pen, const TGPRect* rects, std::int32_t count) {
  return Call(GdipDrawRectanglesI, Native(pen), rects, count);
}
Status TGPGraphics::DrawEllipse(TGPPen* pen, const TGPRectF& r) {
  return DrawEllipse(pen, r.X, r.Y, r.Width, r.Height);
}
Status TGPGraphics::DrawPie(TGPPen* pen, Single x, Single y, Single w, Single h, Single startAngle, Single sweepAngle) {
  // Outlines the slice with its two straight sides to the centre; DrawArc with the same numbers
  // draws only the curved part.
  return Call(GdipDrawPie, Native(pen), x, y, w, h, startAngle, sweepAngle);
}
Status TGPGraphics::DrawPie(TGPPen* pen, const TGPRectF& r, Single startAngle, Single sweepAngle) {
  return DrawPie(pen, r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
}
Status TGPGraphics::DrawPolygon(TGPPen* pen, const TGPPoint* points, std::int32_t count) {
  return Call(GdipDrawPolygonI, Native(pen), points, count);
}
Status TGPGraphics::DrawCurve(TGPPen* pen, const TGPPointF* points, std::int32_t count) {
  // The curve passes through every given point, unlike a Bezier, whose control points only pull at
  // it. The tension is the default one of 0.5.
  return Call(GdipDrawCurve, Native(pen), points, count);
}
Status TGPGraphics::DrawCurve(TGPPen* pen, const TGPPointF* points, std::int32_t count, Single tension) {
  // A tension of 0 gives straight lines between the points and larger values give rounder bends.
  return Call(GdipDrawCurve2, Native(pen), points, count, tension);
}
Status TGPGraphics::DrawCurve(TGPPen* pen, const TGPPointF* points, std::int32_t count, std::int32_t offset,
                              std::int32_t numberOfSegments, Single tension) {
  // Draws part of the curve while the whole array shapes it. With 5 points, an offset of 1 and 2
  // segments, it runs from the second point to the fourth, with the bends they have in the full
  // curve.
  return Call(GdipDrawCurve3, Native(pen), points, count, offset, numberOfSegments, tension);
}
Status TGPGraphics::DrawCurve(TGPPen* pen, const TGPPoint* points, std::int32_t count) {
  return Call(GdipDrawCurveI, Native(pen), points, count);
}
Status TGPGraphics::DrawCurve(TGPPen* pen, const TGPPoint* points, std::int32_t count, Single tension) {
  return Call(GdipDrawCurve2I, Native(pen), points, count, tension);
}
Status TGPGraphics::DrawCurve(TGPPen* pen, const TGPPoint* points, std::int32_t count, std::int32_t offset,
                              std::int32_t numberOfSegments, Single tension) {
  return Call(GdipDrawCurve3I, Native(pen), points, count, offset, numberOfSegments, tension);
}
Status TGPGraphics::DrawClosedCurve(TGPPen* pen, const TGPPointF* points, std::int32_t count) {
  // Adds the segment from the last point back to the first, so the first point should not be
  // repeated at the end of the array.
  return Call(GdipDrawClosedCurve, Native(pen), points, count);
}
Status TGPGraphics::DrawClosedCurve(TGPPen* pen, const TGPPointF* points, std::int32_t count, Single tension) {
  return Call(GdipDrawClosedCurve2, Native(pen), points, count, tension);
}
Status TGPGraphics::DrawClosedCurve(TGPPen* pen, const TGPPoint* points, std::int32_t count) {
  return Call(GdipDrawClosedCurveI, Native(pen), points, count);
}
Status TGPGraphics::DrawClosedCurve(TGPPen* pen, const TGPPoint* points, std::int32_t count, Single tension) {
  return Call(GdipDrawClosedCurve2I, Native(pen), points, count, tension);
}
Status TGPGraphics::FillRectangle(TGPBrush* brush, Single x, Single y, Single w, Single h) {
  return Call(GdipFillRectangle, Native(brush), x, y, w, h);
}
Status TGPGraphics::FillRectangle(TGPBrush* brush, const TGPRectF& r) {
  return FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
}
Status TGPGraphics::FillRectangles(TGPBrush* brush, const TGPRectF* rects, std::int32_t count) {
  return Call(GdipFillRectangles, Native(brush), rects, count);
}
Status TGPGraphics::FillRectangles(TGPBrush* brush, const TGPRect* rects, std::int32_t count) {
  return Call(GdipFillRectanglesI, Native(brush), rects, count);
}
Status TGPGraphics::FillPolygon(TGPBrush* brush, const TGPPoint* points, std::int32_t count, FillMode mode) {
  return Call(GdipFillPolygonI, Native(brush), points, count, mode);
}
Status TGPGraphics::FillEllipse(TGPBrush* brush, Single x, Single y, Single w, Single h) {
  return Call(GdipFillEllipse, Native(brush), x, y, w, h);
}
Status TGPGraphics::FillEllipse(TGPBrush* brush, const TGPRectF& r) {
  return FillEllipse(brush, r.X, r.Y, r.Width, r.Height);
}
Status TGPGraphics::FillPie(TGPBrush* brush, Single x, Single y, Single w, Single h, Single startAngle,
                            Single sweepAngle) {
  return Call(GdipFillPie, Native(brush), x, y, w, h, startAngle, sweepAngle);
}
Status TGPGraphics::FillPie(TGPBrush* brush, const TGPRectF& r, Single startAngle, Single sweepAngle) {
  // Unpacks the rectangle and uses the form with numbers, so both record their status in the same
  // place.
  return FillPie(brush, r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
}
Status TGPGraphics::FillClosedCurve(TGPBrush* brush, const TGPPointF* points, std::int32_t count) {
  return Call(GdipFillClosedCurve, Native(brush), points, count);
}
// The layer takes the tension before the fill mode.
Status TGPGraphics::FillClosedCurve(TGPBrush* brush, const TGPPointF* points, std::int32_t count, FillMode mode,
                                    Single tension) {
  return Call(GdipFillClosedCurve2, Native(brush), points, count, tension, mode);
}
Status TGPGraphics::FillClosedCurve(TGPBrush* brush, const TGPPoint* points, std::int32_t count) {
  return Call(GdipFillClosedCurveI, Native(brush), points, count);
}
Status TGPGraphics::FillClosedCurve(TGPBrush* brush, const TGPPoint* points, std::int32_t count, FillMode mode,
                                    Single tension) {
  // Here too the tension goes before the mode, the reverse of this method's own parameters.
  return Call(GdipFillClosedCurve2I, Native(brush), points, count, tension, mode);
}
Status TGPGraphics::FillRegion(TGPBrush* brush, TGPRegion* region) {
  // Checked here and not left to the layer, because the handle is read from region without the
  // null test that Native gives pens and brushes.
  if (region == nullptr) return RecordStatus(InvalidParameter);
  return Call(GdipFillRegion, Native(brush), region->nativeRegion);
}
Status TGPGraphics::DrawDriverString(const std::uint16_t* text, std::int32_t length, TGPFont* font, TGPBrush* brush,
                                     const TGPPointF* positions, std::int32_t flags, TGPMatrix* matrix) {
  // The text is already in 16-bit units, so it is neither converted nor capped by LengthInText:
  // length must fit the buffer. A null matrix means that the glyphs are not transformed on their
  // own.
  return Call(GdipDrawDriverString, text, length, font ? font->nativeFont : nullptr, Native(brush), positions, flags,
              matrix ? matrix->nativeMatrix : nullptr);
}
Status TGPGraphics::MeasureDriverString(const std::uint16_t* text, std::int32_t length, TGPFont* font,
                                        const TGPPointF* positions, std::int32_t flags, TGPMatrix* matrix,
                                        TGPRectF& boundingBox) {
  // Takes the same text, positions, flags and matrix as DrawDriverString, so the box fits only if
  // both calls get the same values. No brush is needed to measure.
  return Call(GdipMeasureDriverString, text, length, font ? font->nativeFont : nullptr, positions, flags,
              matrix ? matrix->nativeMatrix : nullptr, &boundingBox);
}

Status TGPGraphics::SetClip(TGPGraphics* g, CombineMode mode) {
  if (g == nullptr) return RecordStatus(InvalidParameter);
  // Takes the clip of another graphics and combines it with this one; g is only read.
  return Call(GdipSetClipGraphics, g->nativeGraphics, mode);
}
Status TGPGraphics::SetClip(TGPRegion* region, CombineMode mode) {
  if (region == nullptr) return RecordStatus(InvalidParameter);
  return Call(GdipSetClipRegion, region->nativeRegion, mode);
}
Status TGPGraphics::SetClip(HRGN hRgn, CombineMode mode) { return Call(GdipSetClipHrgn, hRgn, mode); }
// The clip can only shrink this way: (0, 0, 100, 100) with (50, 50, 100, 100), given as x, y,
// width, height, leaves (50, 50, 50, 50).
Status TGPGraphics::IntersectClip(const TGPRectF& rect) { return SetClip(rect, CombineModeIntersect); }
Status TGPGraphics::IntersectClip(TGPRegion* region) { return SetClip(region, CombineModeIntersect); }
Status TGPGraphics::ExcludeClip(const TGPRectF& rect) { return SetClip(rect, CombineModeExclude); }
Status TGPGraphics::ExcludeClip(TGPRegion* region) { return SetClip(region, CombineModeExclude); }
Status TGPGraphics::TranslateClip(Single dx, Single dy) { return Call(GdipTranslateClip, dx, dy); }
Status TGPGraphics::GetClip(TGPRegion* region) {
  if (region == nullptr) return RecordStatus(InvalidParameter);
  // The clip is copied into the caller's region through its handle, replacing what it held;
  // changing the region later does not move the clip.
  return Call(GdipGetClip, region->nativeRegion);
}
Status TGPGraphics::GetClipBounds(TGPRectF& rect) { return Call(GdipGetClipBounds, &rect); }
Status TGPGraphics::GetClipBounds(TGPRect& rect) { return Call(GdipGetClipBoundsI, &rect); }
// The visible bounds are the clip cut down to the surface. Without any clip GetClipBounds gives a
// huge rectangle, while this one gives the drawing area, which is what repainting code wants.
Status TGPGraphics::GetVisibleClipBounds(TGPRectF& rect) { return Call(GdipGetVisibleClipBounds, &rect); }
Status TGPGraphics::GetVisibleClipBounds(TGPRect& rect) { return Call(GdipGetVisibleClipBoundsI, &rect); }
bool TGPGraphics::IsClipEmpty() { return ReadValue(false, GdipIsClipEmpty); }
bool TGPGraphics::IsVisibleClipEmpty() { return ReadValue(false, GdipIsVisibleClipEmpty); }

// Inside the container srcrect is mapped onto dstrect: a source 100 wide on a target 50 wide draws
// at half size. The extra arguments follow the function because ReadValue passes them on ahead of
// the result.
GraphicsContainer TGPGraphics::BeginContainer(const TGPRectF& dstrect, const TGPRectF& srcrect, Unit unit) {
  return ReadValue(GraphicsContainer{0}, GdipBeginContainer, &dstrect, &srcrect, unit);
}
GraphicsContainer TGPGraphics::BeginContainer() { return ReadValue(GraphicsContainer{0}, GdipBeginContainer2); }
// Takes the number that BeginContainer gave and puts back the state from before it. Nested
// containers have to be closed from the inside out.
Status TGPGraphics::EndContainer(GraphicsContainer state) { return Call(GdipEndContainer, state); }

// ---- nibs, blends, transforms and path reshaping -------------------------------------------------------------------

namespace {
// Declared ahead because the brushes, pens and paths below use it, while its body needs a helper
// type that comes later. A null matrix gives a null handle.
GpMatrix* NativeOf(TGPMatrix* m);
}  // namespace

TGPMatrix::TGPMatrix(const TGPRectF& rect, const TGPPointF* dstplg) {
  // dstplg points at three points, the places where the upper left, upper right and lower left
  // corners of rect should go. (0, 0, 10, 10) sent to (5, 5), (25, 5), (5, 15) gives a scale of 2
  // by 1 and an offset of (5, 5).
  lastResult = CallBound(GdipCreateMatrix3, &rect, dstplg, &nativeMatrix);
}
TGPMatrix::TGPMatrix(const TGPRect& rect, const TGPPoint* dstplg) {
  lastResult = CallBound(GdipCreateMatrix3I, &rect, dstplg, &nativeMatrix);
}
Status TGPMatrix::TransformPoints(TGPPoint* pts, std::int32_t count) {
  return RecordStatus(CallBound(GdipTransformMatrixPointsI, nativeMatrix, pts, count));
}
Status TGPMatrix::TransformVectors(TGPPointF* pts, std::int32_t count) {
  // Vectors are directions, so the offset is left out: a matrix that only moves by (10, 0) leaves
  // (1, 2) unchanged here, while TransformPoints makes it (11, 2).
  return RecordStatus(CallBound(GdipVectorTransformMatrixPoints, nativeMatrix, pts, count));
}
Status TGPMatrix::TransformVectors(TGPPoint* pts, std::int32_t count) {
  return RecordStatus(CallBound(GdipVectorTransformMatrixPointsI, nativeMatrix, pts, count));
}
bool TGPMatrix::IsInvertible() {
  // False for a matrix that flattens the plane, such as a scale of 0, and also after a failed
  // call. Ask before Invert when the elements come from outside.
  bool r = false;
  RecordStatus(CallBound(GdipIsMatrixInvertible, nativeMatrix, &r));
  return r;
}
bool TGPMatrix::IsIdentity() {
  bool r = false;
  RecordStatus(CallBound(GdipIsMatrixIdentity, nativeMatrix, &r));
  return r;
}
bool TGPMatrix::IsEqual(TGPMatrix* matrix) {
  bool r = false;
  // Compares the elements and not the objects, so a fresh Clone is equal to its source.
  RecordStatus(CallBound(GdipIsMatrixEqual, nativeMatrix, matrix ? matrix->nativeMatrix : nullptr, &r));
  return r;
}

Status TGPHatchBrush::GetForegroundColor(ARGB& color) {
  return RecordStatus(CallBound(GdipGetHatchForegroundColor, nativeBrush, &color));
}
Status TGPHatchBrush::GetBackgroundColor(ARGB& color) {
  return RecordStatus(CallBound(GdipGetHatchBackgroundColor, nativeBrush, &color));
}

TGPTextureBrush::TGPTextureBrush(TGPImage* image, WrapMode wrapMode, const TGPRectF& r)
    : TGPTextureBrush(image, wrapMode, r.X, r.Y, r.Width, r.Height) {}
TGPTextureBrush::TGPTextureBrush(TGPImage* image, WrapMode wrapMode, Single x, Single y, Single w, Single h)
    : TGPBrush(Empty{}) {
  // The base is built through the Empty tag, so it has made no brush of its own and this call
  // alone sets the handle. The rectangle picks the part of the image that is repeated.
  lastResult = CallBound(GdipCreateTexture2, image ? image->nativeImage : nullptr, wrapMode, x, y, w, h, &nativeBrush);
}
TGPTextureBrush::TGPTextureBrush(TGPImage* image, WrapMode wrapMode, std::int32_t x, std::int32_t y, std::int32_t w,
                                 std::int32_t h)
    : TGPBrush(Empty{}) {
  lastResult = CallBound(GdipCreateTexture2I, image ? image->nativeImage : nullptr, wrapMode, x, y, w, h, &nativeBrush);
}
TGPTextureBrush::TGPTextureBrush(TGPImage* image, const TGPRectF& r, TGPImageAttributes* imageAttributes)
    : TGPBrush(Empty{}) {
  // There is no wrap mode in this form: it comes from the attributes, as do the colour
  // adjustments. Without attributes a null handle goes on.
  lastResult = CallBound(GdipCreateTextureIA, image ? image->nativeImage : nullptr,
                         imageAttributes ? imageAttributes->nativeImageAttr : nullptr, r.X, r.Y, r.Width, r.Height,
                         &nativeBrush);
}
void TGPTextureBrush::CreateWithAttributes(TGPImage* image, std::int32_t x, std::int32_t y, std::int32_t w,
                                           std::int32_t h, TGPImageAttributes* imageAttributes) {
  // Stores a new handle without releasing an old one, so it must run only on a brush that has none
  // yet, that is, during construction.
  lastResult = CallBound(GdipCreateTextureIAI, image ? image->nativeImage : nullptr,
                         imageAttributes ? imageAttributes->nativeImageAttr : nullptr, x, y, w, h, &nativeBrush);
}
Status TGPTextureBrush::SetTransform(TGPMatrix* matrix) {
  // Replaces the whole transform of the texture, where MultiplyTransform adds to it. It moves the
  // pattern inside the filled shape and leaves the shape alone.
  return RecordStatus(CallBound(GdipSetTextureTransform, nativeBrush, NativeOf(matrix)));
}
Status TGPTextureBrush::GetTransform(TGPMatrix* matrix) {
  return RecordStatus(CallBound(GdipGetTextureTransform, nativeBrush, NativeOf(matrix)));
}
Status TGPTextureBrush::ResetTransform() { return RecordStatus(CallBound(GdipResetTextureTransform, nativeBrush)); }
Status TGPTextureBrush::MultiplyTransform(TGPMatrix* matrix, MatrixOrder order) {
  return RecordStatus(CallBound(GdipMultiplyTextureTransform, nativeBrush, NativeOf(matrix), order));
}
Status TGPTextureBrush::TranslateTransform(Single dx, Single dy, MatrixOrder order) {
  return RecordStatus(CallBound(GdipTranslateTextureTransform, nativeBrush, dx, dy, order));
}
Status TGPTextureBrush::ScaleTransform(Single sx, Single sy, MatrixOrder order) {
  return RecordStatus(CallBound(GdipScaleTextureTransform, nativeBrush, sx, sy, order));
}
Status TGPTextureBrush::RotateTransform(Single angle, MatrixOrder order) {
  return RecordStatus(CallBound(GdipRotateTextureTransform, nativeBrush, angle, order));
}
Status TGPTextureBrush::SetWrapMode(WrapMode wrapMode) {
  return RecordStatus(CallBound(GdipSetTextureWrapMode, nativeBrush, wrapMode));
}
WrapMode TGPTextureBrush::GetWrapMode() {
  WrapMode m = WrapModeTile;
  RecordStatus(CallBound(GdipGetTextureWrapMode, nativeBrush, &m));
  return m;
}
TGPImage* TGPTextureBrush::GetImage() {
  GpImage* image = nullptr;
  RecordStatus(CallBound(GdipGetTextureImage, nativeBrush, &image));
  // A new image on each call, owned by the caller; it exists even after a failure and then carries
  // the status with a null handle.
  return new TGPImage(image, lastResult);
}

// Picks the linear or the path function by the brush's kind at each call. Both must take the same
// arguments after the handle, since both branches are compiled. Arguments are passed by value, so
// results have to come back through pointers, as in GetBlendCount.
template <class L, class P, class... A>
Status TGPGradientBrush::ByKind(L linear, P path, A... args) {
  return RecordStatus(GetType() == BrushTypeLinearGradient ? CallBound(linear, nativeBrush, args...)
                                                           : CallBound(path, nativeBrush, args...));
}
Status TGPGradientBrush::SetTransform(TGPMatrix* matrix) {
  // A null matrix goes on as a null handle, whereas GetTransform refuses it before the call.
  return ByKind(GdipSetLineTransform, GdipSetPathGradientTransform, NativeOf(matrix));
}
Status TGPGradientBrush::ResetTransform() { return ByKind(GdipResetLineTransform, GdipResetPathGradientTransform); }
Status TGPGradientBrush::TranslateTransform(Single dx, Single dy, MatrixOrder order) {
  return ByKind(GdipTranslateLineTransform, GdipTranslatePathGradientTransform, dx, dy, order);
}
Status TGPGradientBrush::ScaleTransform(Single sx, Single sy, MatrixOrder order) {
  return ByKind(GdipScaleLineTransform, GdipScalePathGradientTransform, sx, sy, order);
}
Status TGPGradientBrush::RotateTransform(Single angle, MatrixOrder order) {
  return ByKind(GdipRotateLineTransform, GdipRotatePathGradientTransform, angle, order);
}
std::int32_t TGPGradientBrush::GetBlendCount() {
  std::int32_t n = 0;
  // The status is recorded inside ByKind, so its return value can be dropped here; a failure shows
  // as 0 and in lastResult.
  ByKind(GdipGetLineBlendCount, GdipGetPathGradientBlendCount, &n);
  return n;
}
Status TGPGradientBrush::SetBlend(const Single* blendFactors, const Single* blendPositions, std::int32_t count) {
  // The two arrays are read in pairs. On a linear brush, factors 0, 0.25, 1 at positions 0, 0.5, 1
  // give only a quarter of the second colour halfway along, so the first colour dominates.
  return ByKind(GdipSetLineBlend, GdipSetPathGradientBlend, blendFactors, blendPositions, count);
}
Status TGPGradientBrush::SetBlendBellShape(Single focus, Single scale) {
  // focus is the place of the peak between 0 and 1, and scale says how much of the other colour is
  // reached there. The falloff follows a bell curve; the triangular form uses straight slopes.
  return ByKind(GdipSetLineSigmaBlend, GdipSetPathGradientSigmaBlend, focus, scale);
}
Status TGPGradientBrush::SetBlendTriangularShape(Single focus, Single scale) {
  // With focus 0.5 and scale 1 a linear brush reaches its second colour in the middle and returns
  // to the first at the end. This sets a blend of its own, so it replaces one from SetBlend.
  return ByKind(GdipSetLineLinearBlend, GdipSetPathGradientLinearBlend, focus, scale);
}
Status TGPGradientBrush::SetGammaCorrection(bool useGammaCorrection) {
  return ByKind(GdipSetLineGammaCorrection, GdipSetPathGradientGammaCorrection, useGammaCorrection);
}
bool TGPGradientBrush::GetGammaCorrection() {
  bool use = false;
  ByKind(GdipGetLineGammaCorrection, GdipGetPathGradientGammaCorrection, &use);
  return use;
}
Status TGPGradientBrush::SetWrapMode(WrapMode wrapMode) {
  return ByKind(GdipSetLineWrapMode, GdipSetPathGradientWrapMode, wrapMode);
}
WrapMode TGPGradientBrush::GetWrapMode() {
  WrapMode m = WrapModeTile;
  ByKind(GdipGetLineWrapMode, GdipGetPathGradientWrapMode, &m);
  return m;
}
Status TGPGradientBrush::GetRectangle(TGPRectF& rect) {
  // For a linear gradient this is the rectangle that the colours span, for a path gradient the
  // bounds of its outline. The integer form picks the matching pair of functions.
  return ByKind(GdipGetLineRect, GdipGetPathGradientRect, &rect);
}
Status TGPGradientBrush::GetRectangle(TGPRect& rect) {
  return ByKind(GdipGetLineRectI, GdipGetPathGradientRectI, &rect);
}

TGPLinearGradientBrush::TGPLinearGradientBrush(const TGPPointF& point1, const TGPPointF& point2, ARGB color1,
                                               ARGB color2) {
  // The colours run along the line from point1 to point2, so the points set both the direction and
  // the length of one period, which then repeats.
  lastResult = CallBound(GdipCreateLineBrush, &point1, &point2, color1, color2, WrapModeTile, &nativeBrush);
}
TGPLinearGradientBrush::TGPLinearGradientBrush(Integer, const TGPPoint& point1, const TGPPoint& point2, ARGB color1,
                                               ARGB color2) {
  // The unnamed Integer parameter is a tag: it carries no value and only selects the constructors
  // for whole-number points and rectangles.
  lastResult = CallBound(GdipCreateLineBrushI, &point1, &point2, color1, color2, WrapModeTile, &nativeBrush);
}
TGPLinearGradientBrush::TGPLinearGradientBrush(Integer, const TGPRect& rect, ARGB color1, ARGB color2,
                                               LinearGradientMode mode) {
  lastResult = CallBound(GdipCreateLineBrushFromRectI, &rect, color1, color2, mode, WrapModeTile, &nativeBrush);
}
TGPLinearGradientBrush::TGPLinearGradientBrush(Integer, const TGPRect& rect, ARGB color1, ARGB color2, Single angle,
                                               bool isAngleScalable) {
  lastResult = CallBound(GdipCreateLineBrushFromRectWithAngleI, &rect, color1, color2, angle, isAngleScalable,
                         WrapModeTile, &nativeBrush);
}
Status TGPLinearGradientBrush::SetLinearColors(ARGB color1, ARGB color2) {
  return RecordStatus(CallBound(GdipSetLineColors, nativeBrush, color1, color2));
}
Status TGPLinearGradientBrush::GetLinearColors(ARGB& color1, ARGB& color2) {
  // The layer writes both colours as one array of two, first colour first. They are handed out
  // only on success, so a failure leaves both of the caller's colours alone.
  ARGB both[2] = {0, 0};
  RecordStatus(CallBound(GdipGetLineColors, nativeBrush, both));
  if (lastResult == Ok) {
    color1 = both[0];
    color2 = both[1];
  }
  return lastResult;
}
Status TGPLinearGradientBrush::GetBlend(Single* blendFactors, Single* blendPositions, std::int32_t count) {
  // A positive count and both arrays are demanded here, before the layer sees them; the path
  // gradient's GetBlend leaves these checks to the layer. GetBlendCount gives the size.
  if (count <= 0 || blendFactors == nullptr || blendPositions == nullptr) return RecordStatus(InvalidParameter);
  return RecordStatus(CallBound(GdipGetLineBlend, nativeBrush, blendFactors, blendPositions, count));
}

TGPPathGradientBrush::TGPPathGradientBrush(const TGPPointF* points, std::int32_t count, WrapMode wrapMode) {
  // The points form the outline directly, with no path object needed. Each point can have its own
  // colour through SetSurroundColors.
  lastResult = CallBound(GdipCreatePathGradient, points, count, wrapMode, &nativeBrush);
}
TGPPathGradientBrush::TGPPathGradientBrush(const TGPPoint* points, std::int32_t count, WrapMode wrapMode) {
  lastResult = CallBound(GdipCreatePathGradientI, points, count, wrapMode, &nativeBrush);
}
std::int32_t TGPPathGradientBrush::GetSurroundColorCount() {
  std::int32_t n = 0;
  RecordStatus(CallBound(GdipGetPathGradientSurroundColorCount, nativeBrush, &n));
  return n;
}
Status TGPPathGradientBrush::GetSurroundColors(ARGB* colors, std::int32_t& count) {
  if (colors == nullptr) return RecordStatus(InvalidParameter);
  std::int32_t n = 0;
  RecordStatus(CallBound(GdipGetPathGradientSurroundColorCount, nativeBrush, &n));
  if (lastResult != Ok) return lastResult;
  // count is the room in the caller's array. With 4 colours stored, a count of 2 gives
  // InsufficientBuffer and stays 2, and a count of 6 comes back as 4. A brush that reports no
  // colours is refused too.
  if (count < n || n <= 0) return RecordStatus(InsufficientBuffer);
  // n goes in as the exact number wanted, so the layer writes no more than was checked against the
  // caller's room.
  RecordStatus(CallBound(GdipGetPathGradientSurroundColorsWithCount, nativeBrush, colors, &n));
  if (lastResult == Ok) count = n;
  return lastResult;
}
Status TGPPathGradientBrush::GetGraphicsPath(TGPGraphicsPath* path) {
  if (path == nullptr) return RecordStatus(InvalidParameter);
  // The outline is written into the caller's path, which has to exist already; its earlier
  // contents are not kept.
  return RecordStatus(CallBound(GdipGetPathGradientPath, nativeBrush, path->nativePath));
}
Status TGPPathGradientBrush::SetGraphicsPath(TGPGraphicsPath* path) {
  if (path == nullptr) return RecordStatus(InvalidParameter);
  return RecordStatus(CallBound(GdipSetPathGradientPath, nativeBrush, path->nativePath));
}
Status TGPPathGradientBrush::GetCenterPoint(TGPPoint& point) {
  return RecordStatus(CallBound(GdipGetPathGradientCenterPointI, nativeBrush, &point));
}
Status TGPPathGradientBrush::SetCenterPointI(const TGPPoint& point) {
  const TGPPoint copy = point;
  return RecordStatus(CallBound(GdipSetPathGradientCenterPointI, nativeBrush, &copy));
}
Status TGPPathGradientBrush::GetBlend(Single* blendFactors, Single* blendPositions, std::int32_t count) {
  return RecordStatus(CallBound(GdipGetPathGradientBlend, nativeBrush, blendFactors, blendPositions, count));
}
Status TGPPathGradientBrush::GetFocusScales(Single& xScale, Single& yScale) {
  // Both are cleared first, so a failure reads as scales of 0, the state in which the centre
  // colour is a single point.
  xScale = 0;
  yScale = 0;
  return RecordStatus(CallBound(GdipGetPathGradientFocusScales, nativeBrush, &xScale, &yScale));
}
Status TGPPathGradientBrush::SetFocusScales(Single xScale, Single yScale) {
  // With 0.5 for both, the centre colour fills an inner copy of the outline at half size, and the
  // blend to the edge takes place only outside it.
  return RecordStatus(CallBound(GdipSetPathGradientFocusScales, nativeBrush, xScale, yScale));
}

TGPPen* TGPPen::Clone() {
  GpPen* clone = nullptr;
  // Assigned and not recorded, so it replaces the pen's earlier status and the copy starts with
  // the outcome of this call alone. The copy is never null.
  lastResult = CallBound(GdipClonePen, nativePen, &clone);
  return new TGPPen(clone, lastResult);
}
Status TGPPen::SetBrush(TGPBrush* brush) {
  // Changes what GetPenType reports, and with it whether GetColor works: after a gradient brush it
  // answers WrongState.
  return RecordStatus(CallBound(GdipSetPenBrushFill, nativePen, brush ? brush->nativeBrush : nullptr));
}
Status TGPPen::SetAlignment(PenAlignment penAlignment) {
  // A centred pen lies half on each side of the outline; an inset one stays inside closed shapes,
  // so the shape does not grow with the width.
  return RecordStatus(CallBound(GdipSetPenMode, nativePen, penAlignment));
}
PenAlignment TGPPen::GetAlignment() {
  PenAlignment a = PenAlignmentCenter;
  RecordStatus(CallBound(GdipGetPenMode, nativePen, &a));
  return a;
}
Status TGPPen::SetTransform(TGPMatrix* matrix) {
  // Shapes the nib and not the path: a scale of 2 by 1 makes upright strokes twice as wide as
  // level ones while the line runs where it did.
  return RecordStatus(CallBound(GdipSetPenTransform, nativePen, NativeOf(matrix)));
}
Status TGPPen::GetTransform(TGPMatrix* matrix) {
  return RecordStatus(CallBound(GdipGetPenTransform, nativePen, NativeOf(matrix)));
}
Status TGPPen::ResetTransform() { return RecordStatus(CallBound(GdipResetPenTransform, nativePen)); }
Status TGPPen::MultiplyTransform(TGPMatrix* matrix, MatrixOrder order) {
  return RecordStatus(CallBound(GdipMultiplyPenTransform, nativePen, NativeOf(matrix), order));
}
Status TGPPen::TranslateTransform(Single dx, Single dy, MatrixOrder order) {
  return RecordStatus(CallBound(GdipTranslatePenTransform, nativePen, dx, dy, order));
}
Status TGPPen::ScaleTransform(Single sx, Single sy, MatrixOrder order) {
  return RecordStatus(CallBound(GdipScalePenTransform, nativePen, sx, sy, order));
}
Status TGPPen::RotateTransform(Single angle, MatrixOrder order) {
  return RecordStatus(CallBound(GdipRotatePenTransform, nativePen, angle, order));
}
Single TGPPen::GetDashOffset() {
  Single offset = 0;
  RecordStatus(CallBound(GdipGetPenDashOffset, nativePen, &offset));
  return offset;
}
Status TGPPen::SetDashOffset(Single dashOffset) {
  return RecordStatus(CallBound(GdipSetPenDashOffset, nativePen, dashOffset));
}
Status TGPPen::SetDashPattern(const Single* dashArray, std::int32_t count) {
  // Dashes and gaps alternate and are measured in pen widths: {3, 1} with a width of 2 gives
  // dashes of 6 and gaps of 2. Changing the width therefore stretches the pattern too.
  return RecordStatus(CallBound(GdipSetPenDashArray, nativePen, dashArray, count));
}
std::int32_t TGPPen::GetDashPatternCount() {
  std::int32_t n = 0;
  RecordStatus(CallBound(GdipGetPenDashCount, nativePen, &n));
  return n;
}
Status TGPPen::GetDashPattern(Single* dashArray, std::int32_t count) {
  // The array must have room for count numbers; GetDashPatternCount tells how many there are. No
  // test of count is made here, unlike GetCompoundArray.
  return RecordStatus(CallBound(GdipGetPenDashArray, nativePen, dashArray, count));
}
Status TGPPen::SetCompoundArray(const Single* compoundArray, std::int32_t count) {
  return RecordStatus(CallBound(GdipSetPenCompoundArray, nativePen, compoundArray, count));
}
std::int32_t TGPPen::GetCompoundArrayCount() {
  std::int32_t n = 0;
  RecordStatus(CallBound(GdipGetPenCompoundCount, nativePen, &n));
  return n;
}
Status TGPPen::GetCompoundArray(Single* compoundArray, std::int32_t count) {
  if (count <= 0) return RecordStatus(InvalidParameter);
  return RecordStatus(CallBound(GdipGetPenCompoundArray, nativePen, compoundArray, count));
}

TGPGraphicsPath::TGPGraphicsPath(const TGPPointF* points, const std::uint8_t* types, std::int32_t count,
                                 FillMode fillMode) {
  // points and types run in parallel, count of each. A type says whether its point starts a figure
  // (0), ends a line (1) or belongs to a Bezier (3), so the three points of a curve need three
  // entries.
  lastResult = CallBound(GdipCreatePath2, points, types, count, fillMode, &nativePath);
}
TGPGraphicsPath::TGPGraphicsPath(const TGPPoint* points, const std::uint8_t* types, std::int32_t count,
                                 FillMode fillMode) {
  lastResult = CallBound(GdipCreatePath2I, points, types, count, fillMode, &nativePath);
}
TGPGraphicsPath::TGPGraphicsPath(TGPGraphicsPath* path) {
  // Null gives InvalidParameter without a call. Otherwise the points are copied into a path of its
  // own, and the source can be changed or deleted freely.
  RecordStatus(path ? CallBound(GdipClonePath, path->nativePath, &nativePath) : InvalidParameter);
}
TGPGraphicsPath* TGPGraphicsPath::Clone() {
  GpPath* clone = nullptr;
  RecordStatus(CallBound(GdipClonePath, nativePath, &clone));
  // The status is recorded on this path and not handed to the copy, so after a failure look here:
  // the returned object is not null but has no native path.
  return new TGPGraphicsPath(clone);
}
// Drops all points, and in GDI+ also sets the fill mode back to alternate, so a path made with the
// winding mode needs SetFillMode again.
Status TGPGraphicsPath::Reset() { return RecordStatus(CallBound(GdipResetPath, nativePath)); }
Status TGPGraphicsPath::SetFillMode(FillMode fillmode) {
  return RecordStatus(CallBound(GdipSetPathFillMode, nativePath, fillmode));
}
Status TGPGraphicsPath::CloseAllFigures() { return RecordStatus(CallBound(GdipClosePathFigures, nativePath)); }
// Markers split a path into sections without affecting how it is drawn; they belong to the last
// point added so far.
Status TGPGraphicsPath::SetMarker() { return RecordStatus(CallBound(GdipSetPathMarker, nativePath)); }
Status TGPGraphicsPath::ClearMarkers() { return RecordStatus(CallBound(GdipClearPathMarkers, nativePath)); }
Status TGPGraphicsPath::Reverse() { return RecordStatus(CallBound(GdipReversePath, nativePath)); }
Status TGPGraphicsPath::GetLastPoint(TGPPointF& lastPoint) {
  // The last point is where the next segment will be joined on, unless StartFigure or CloseFigure
  // comes first.
  return RecordStatus(CallBound(GdipGetPathLastPoint, nativePath, &lastPoint));
}
Status TGPGraphicsPath::AddLine(Single x1, Single y1, Single x2, Single y2) {
  return RecordStatus(CallBound(GdipAddPathLine, nativePath, x1, y1, x2, y2));
}
Status TGPGraphicsPath::AddLineI(const TGPPoint& p1, const TGPPoint& p2) {
  return RecordStatus(CallBound(GdipAddPathLineI, nativePath, p1.X, p1.Y, p2.X, p2.Y));
}
Status TGPGraphicsPath::AddLines(const TGPPointF* points, std::int32_t count) {
  // Joins the points in turn and, unlike AddPolygon, leaves the figure open so that more segments
  // can follow.
  return RecordStatus(CallBound(GdipAddPathLine2, nativePath, points, count));
}
Status TGPGraphicsPath::AddLines(const TGPPoint* points, std::int32_t count) {
  return RecordStatus(CallBound(GdipAddPathLine2I, nativePath, points, count));
}
Status TGPGraphicsPath::AddArc(Single x, Single y, Single width, Single height, Single startAngle, Single sweepAngle) {
  return RecordStatus(CallBound(GdipAddPathArc, nativePath, x, y, width, height, startAngle, sweepAngle));
}
Status TGPGraphicsPath::AddArcI(const TGPRect& r, Single startAngle, Single sweepAngle) {
  return RecordStatus(CallBound(GdipAddPathArcI, nativePath, r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle));
}
Status TGPGraphicsPath::AddBezier(const TGPPointF& a, const TGPPointF& b, const TGPPointF& c, const TGPPointF& d) {
  return AddBezier(a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y);
}
Status TGPGraphicsPath::AddBezier(Single x1, Single y1, Single x2, Single y2, Single x3, Single y3, Single x4,
                                  Single y4) {
  // The curve starts at the first point and ends at the fourth; the two between pull at it without
  // lying on it. If the figure is open and ends elsewhere, a line leads to the first point.
  return RecordStatus(CallBound(GdipAddPathBezier, nativePath, x1, y1, x2, y2, x3, y3, x4, y4));
}
Status TGPGraphicsPath::AddBezierI(const TGPPoint& a, const TGPPoint& b, const TGPPoint& c, const TGPPoint& d) {
  return RecordStatus(CallBound(GdipAddPathBezierI, nativePath, a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y));
}
Status TGPGraphicsPath::AddBeziers(const TGPPointF* points, std::int32_t count) {
  return RecordStatus(CallBound(GdipAddPathBeziers, nativePath, points, count));
}
Status TGPGraphicsPath::AddBeziers(const TGPPoint* points, std::int32_t count) {
  return RecordStatus(CallBound(GdipAddPathBeziersI, nativePath, points, count));
}
Status TGPGraphicsPath::AddCurve(const TGPPointF* points, std::int32_t count) {
  return RecordStatus(CallBound(GdipAddPathCurve, nativePath, points, count));
}
Status TGPGraphicsPath::AddCurve(const TGPPointF* points, std::int32_t count, Single tension) {
  return RecordStatus(CallBound(GdipAddPathCurve2, nativePath, points, count, tension));
}
Status TGPGraphicsPath::AddCurve(const TGPPointF* points, std::int32_t count, std::int32_t offset,
                                 std::int32_t numberOfSegments, Single tension) {
  // As in DrawCurve, all points shape the curve but only numberOfSegments of it are added, from
  // points[offset] on. offset plus segments may not go past the last index.
  return RecordStatus(CallBound(GdipAddPathCurve3, nativePath, points, count, offset, numberOfSegments, tension));
}
Status TGPGraphicsPath::AddCurve(const TGPPoint* points, std::int32_t count) {
  return RecordStatus(CallBound(GdipAddPathCurveI, nativePath, points, count));
}
Status TGPGraphicsPath::AddCurve(const TGPPoint* points, std::int32_t count, Single tension) {
  return RecordStatus(CallBound(GdipAddPathCurve2I, nativePath, points, count, tension));
}
Status TGPGraphicsPath::AddCurve(const TGPPoint* points, std::int32_t count, std::int32_t offset,
                                 std::int32_t numberOfSegments, Single tension) {
  return RecordStatus(CallBound(GdipAddPathCurve3I, nativePath, points, count, offset, numberOfSegments, tension));
}
Status TGPGraphicsPath::AddClosedCurve(const TGPPointF* points, std::int32_t count) {
  return RecordStatus(CallBound(GdipAddPathClosedCurve, nativePath, points, count));
}
Status TGPGraphicsPath::AddClosedCurve(const TGPPointF* points, std::int32_t count, Single tension) {
  return RecordStatus(CallBound(GdipAddPathClosedCurve2, nativePath, points, count, tension));
}
Status TGPGraphicsPath::AddClosedCurve(const TGPPoint* points, std::int32_t count) {
  return RecordStatus(CallBound(GdipAddPathClosedCurveI, nativePath, points, count));
}
Status TGPGraphicsPath::AddClosedCurve(const TGPPoint* points, std::int32_t count, Single tension) {
  return RecordStatus(CallBound(GdipAddPathClosedCurve2I, nativePath, points, count, tension));
}
Status TGPGraphicsPath::AddRectangleI(const TGPRect& r) {
  return RecordStatus(CallBound(GdipAddPathRectangleI, nativePath, r.X, r.Y, r.Width, r.Height));
}
Status TGPGraphicsPath::AddRectangles(const TGPRectF* rects, std::int32_t count) {
  // Each rectangle becomes a closed figure of its own. Where they overlap, the alternate fill mode
  // leaves a hole.
  return RecordStatus(CallBound(GdipAddPathRectangles, nativePath, rects, count));
}
Status TGPGraphicsPath::AddRectangles(const TGPRect* rects, std::int32_t count) {
  return RecordStatus(CallBound(GdipAddPathRectanglesI, nativePath, rects, count));
}
Status TGPGraphicsPath::AddEllipse(Single x, Single y, Single width, Single height) {
  return RecordStatus(CallBound(GdipAddPathEllipse, nativePath, x, y, width, height));
}
Status TGPGraphicsPath::AddEllipseI(const TGPRect& r) {
  return RecordStatus(CallBound(GdipAddPathEllipseI, nativePath, r.X, r.Y, r.Width, r.Height));
}
Status TGPGraphicsPath::AddPie(const TGPRectF& r, Single startAngle, Single sweepAngle) {
  return AddPie(r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
}
Status TGPGraphicsPath::AddPie(Single x, Single y, Single width, Single height, Single startAngle, Single sweepAngle) {
  return RecordStatus(CallBound(GdipAddPathPie, nativePath, x, y, width, height, startAngle, sweepAngle));
}
Status TGPGraphicsPath::AddPieI(const TGPRect& r, Single startAngle, Single sweepAngle) {
  return RecordStatus(CallBound(GdipAddPathPieI, nativePath, r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle));
}
Status TGPGraphicsPath::AddPolygon(const TGPPoint* points, std::int32_t count) {
  return RecordStatus(CallBound(GdipAddPathPolygonI, nativePath, points, count));
}
Status TGPGraphicsPath::AddPath(TGPGraphicsPath* addingPath, bool connect) {
  // With connect the first figure of addingPath is joined by a line to the open figure at the end
  // of this one; without it the shapes stay separate. Only this path changes.
  return RecordStatus(CallBound(GdipAddPathPath, nativePath, addingPath ? addingPath->nativePath : nullptr, connect));
}
Status TGPGraphicsPath::AddString(const std::string& string_, TGPFontFamily* family, std::int32_t style, Single emSize,
                                  const TGPPointF& origin, TGPStringFormat* format) {
  // The whole text at a point: the length is cut down to the real one later, and the rectangle of
  // zero size sets no limit for wrapping.
  return AddString(string_, kWholeText, family, style, emSize, TGPRectF{origin.X, origin.Y, 0, 0}, format);
}
Status TGPGraphicsPath::AddString(const std::string& string_, TGPFontFamily* family, std::int32_t style, Single emSize,
                                  const TGPRectF& layoutRect, TGPStringFormat* format) {
  return AddString(string_, kWholeText, family, style, emSize, layoutRect, format);
}
Status TGPGraphicsPath::AddString(const std::string& string_, std::int32_t length, TGPFontFamily* family,
                                  std::int32_t style, Single emSize, const TGPPointF& origin, TGPStringFormat* format) {
  return AddString(string_, length, family, style, emSize, TGPRectF{origin.X, origin.Y, 0, 0}, format);
}
Status TGPGraphicsPath::AddString(const std::string& string_, std::int32_t length, TGPFontFamily* family,
                                  std::int32_t style, Single emSize, const TGPRectF& layoutRect,
                                  TGPStringFormat* format) {
  const std::u16string w = Utf8ToWide(string_);
  // Takes a family, a style and a size in place of a TGPFont, because the letters become outlines
  // in the path's own coordinates, without a resolution or a font unit. Later transforms of the
  // path apply to them.
  return RecordStatus(CallBound(GdipAddPathString, nativePath, w.c_str(), LengthInText(length, w),
                                family ? family->nativeFamily : nullptr, style, emSize, &layoutRect,
                                format ? format->nativeFormat : nullptr));
}
Status TGPGraphicsPath::AddStringI(const std::string& string_, std::int32_t length, TGPFontFamily* family,
                                   std::int32_t style, Single emSize, const TGPRect& layoutRect,
                                   TGPStringFormat* format) {
  const std::u16string w = Utf8ToWide(string_);
  return RecordStatus(CallBound(GdipAddPathStringI, nativePath, w.c_str(), LengthInText(length, w),
                                family ? family->nativeFamily : nullptr, style, emSize, &layoutRect,
                                format ? format->nativeFormat : nullptr));
}
Status TGPGraphicsPath::GetBounds(TGPRectF& bounds, TGPMatrix* matrix, TGPPen* pen) {
  // With a pen the bounds allow for the width of the line and its joins, so they can be larger
  // than the shape. Use this form to find the area to repaint after DrawPath.
  return RecordStatus(
      CallBound(GdipGetPathWorldBounds, nativePath, &bounds, NativeOf(matrix), pen ? pen->nativePen : nullptr));
}
Status TGPGraphicsPath::GetBounds(TGPRect& bounds, TGPMatrix* matrix, TGPPen* pen) {
  return RecordStatus(
      CallBound(GdipGetPathWorldBoundsI, nativePath, &bounds, NativeOf(matrix), pen ? pen->nativePen : nullptr));
}
Status TGPGraphicsPath::Flatten(TGPMatrix* matrix, Single flatness) {
  // Replaces curves by short lines; flatness is the largest distance allowed between the two, so a
  // smaller value gives more points. The matrix is applied to the points first.
  return RecordStatus(CallBound(GdipFlattenPath, nativePath, NativeOf(matrix), flatness));
}
Status TGPGraphicsPath::Widen(TGPPen* pen, TGPMatrix* matrix, Single flatness) {
  // Turns the path into the outline of the stroke that pen would draw, so filling it looks like
  // drawing the old path. The original centre line is gone afterwards; work on a clone to keep it.
  return RecordStatus(
      CallBound(GdipWidenPath, nativePath, pen ? pen->nativePen : nullptr, NativeOf(matrix), flatness));
}
Status TGPGraphicsPath::Outline(TGPMatrix* matrix, Single flatness) {
  return RecordStatus(CallBound(GdipWindingModeOutline, nativePath, NativeOf(matrix), flatness));
}
Status TGPGraphicsPath::Warp(const TGPPointF* destPoints, std::int32_t count, const TGPRectF& srcRect,
                             TGPMatrix* matrix, WarpMode warpMode, Single flatness) {
  // The flat function takes the matrix before the points. srcRect is the frame whose corners are
  // moved to destPoints, and the path is bent along with it.
  return RecordStatus(CallBound(GdipWarpPath, nativePath, NativeOf(matrix), destPoints, count, srcRect.X, srcRect.Y,
                                srcRect.Width, srcRect.Height, warpMode, flatness));
}
Status TGPGraphicsPath::GetPathTypes(std::uint8_t* types, std::int32_t count) {
  // Types lie in the same order as the points, one byte each, so size both arrays by GetPointCount
  // and read them before the path changes.
  return RecordStatus(CallBound(GdipGetPathTypes, nativePath, types, count));
}
Status TGPGraphicsPath::GetPathPoints(TGPPointF* points, std::int32_t count) {
  return RecordStatus(CallBound(GdipGetPathPoints, nativePath, points, count));
}
Status TGPGraphicsPath::GetPathPoints(TGPPoint* points, std::int32_t count) {
  return RecordStatus(CallBound(GdipGetPathPointsI, nativePath, points, count));
}
bool TGPGraphicsPath::IsVisible(const TGPPointF& point, TGPGraphics* g) { return IsVisible(point.X, point.Y, g); }
bool TGPGraphicsPath::IsVisible(Single x, Single y, TGPGraphics* g) {
  bool r = false;
  // Asks about the filled inside, so the path's fill mode counts: a hole made by alternate filling
  // answers false. A failure answers false as well.
  RecordStatus(CallBound(GdipIsVisiblePathPoint, nativePath, x, y, g ? g->nativeGraphics : nullptr, &r));
  return r;
}
bool TGPGraphicsPath::IsVisibleI(const TGPPoint& point, TGPGraphics* g) {
  bool r = false;
  RecordStatus(CallBound(GdipIsVisiblePathPointI, nativePath, point.X, point.Y, g ? g->nativeGraphics : nullptr, &r));
  return r;
}
bool TGPGraphicsPath::IsOutlineVisible(const TGPPointF& point, TGPPen* pen, TGPGraphics* g) {
  return IsOutlineVisible(point.X, point.Y, pen, g);
}
bool TGPGraphicsPath::IsOutlineVisible(Single x, Single y, TGPPen* pen, TGPGraphics* g) {
  bool r = false;
  // Asks about the line and not the inside: true when pen would cover the point, so a wider pen
  // makes a thin line easier to hit with the mouse.
  RecordStatus(CallBound(GdipIsOutlineVisiblePathPoint, nativePath, x, y, pen ? pen->nativePen : nullptr,
                         g ? g->nativeGraphics : nullptr, &r));
  return r;
}
bool TGPGraphicsPath::IsOutlineVisibleI(const TGPPoint& point, TGPPen* pen, TGPGraphics* g) {
  bool r = false;
  RecordStatus(CallBound(GdipIsOutlineVisiblePathPointI, nativePath, point.X, point.Y, pen ? pen->nativePen : nullptr,
                         g ? g->nativeGraphics : nullptr, &r));
  return r;
}

namespace {
struct MatrixHandle : TGPMatrix {
  static GpMatrix* Of(TGPMatrix* m) { return m ? static_cast<MatrixHandle*>(m)->nativeMatrix : nullptr; }
};
GpMatrix* NativeOf(TGPMatrix* m) { return MatrixHandle::Of(m); }
}  // namespace

// ---- region data and integer forms ---------------------------------------------------------------------------------

TGPRegion::TGPRegion(const std::uint8_t* regionData, std::int32_t size) {
  // Rebuilds a region from the bytes that GetData wrote, so size must be the number of bytes
  // filled and not the size of a larger buffer.
  lastResult = CallBound(GdipCreateRegionRgnData, regionData, size, &nativeRegion);
}
// The two unnamed flags are ignored; they only keep this constructor apart from the others. A
// failure stays readable in lastResult, where FromHRGN would answer null.
TGPRegion::TGPRegion(HRGN hRgn, bool, bool) { lastResult = CallBound(GdipCreateRegionHrgn, hRgn, &nativeRegion); }
std::uint32_t TGPRegion::GetDataSize() {
  std::uint32_t n = 0;
  // The size is in bytes and holds for the region as it is now; ask again after any Combine or
  // Translate before calling GetData.
  RecordStatus(CallBound(GdipGetRegionDataSize, nativeRegion, &n));
  return n;
}
Status TGPRegion::GetData(std::uint8_t* buffer, std::uint32_t bufferSize, std::uint32_t* sizeFilled) {
  // sizeFilled gets the number of bytes really written and is passed on as it comes. buffer must
  // have room for bufferSize bytes.
  return RecordStatus(CallBound(GdipGetRegionData, nativeRegion, buffer, bufferSize, sizeFilled));
}
Status TGPRegion::CombineI(const TGPRect& rect, CombineMode mode) {
  return RecordStatus(CallBound(GdipCombineRegionRectI, nativeRegion, &rect, mode));
}
Status TGPRegion::TranslateI(std::int32_t dx, std::int32_t dy) {
  // Moves by whole units; the region stays the same object and keeps its shape. Use Translate for
  // fractions.
  return RecordStatus(CallBound(GdipTranslateRegionI, nativeRegion, dx, dy));
}
Status TGPRegion::GetBounds(TGPRect& rect, TGPGraphics* g) {
  return RecordStatus(CallBound(GdipGetRegionBoundsI, nativeRegion, g ? g->nativeGraphics : nullptr, &rect));
}
bool TGPRegion::IsVisibleI(const TGPPoint& point, TGPGraphics* g) {
  bool visible = false;
  RecordStatus(CallBound(GdipIsVisibleRegionPointI, nativeRegion, point.X, point.Y, g ? g->nativeGraphics : nullptr,
                         &visible));
  return visible;
}
bool TGPRegion::IsVisibleI(const TGPRect& r, TGPGraphics* g) {
  bool visible = false;
  // The integer form of the overlap question, with the same false answer after a failure; the
  // status on this region tells the two apart.
  RecordStatus(CallBound(GdipIsVisibleRegionRectI, nativeRegion, r.X, r.Y, r.Width, r.Height,
                         g ? g->nativeGraphics : nullptr, &visible));
  return visible;
}

}  // namespace tidewell::gdiplus
