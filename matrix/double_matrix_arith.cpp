// Arithmetic of TDoubleMatrix: sums, the three products, element-wise and scalar operations, vector broadcast,
// whole-window reductions and element functions. Each operation checks its arguments in a fixed order with its
// own message, then calls one kernel; the message spellings differ between operations on purpose, because
// callers match on them.

#include <cstdint>
#include <utility>

#include "matrix/double_matrix.h"

namespace tidewell {

// Computes on the window of a matrix, the fSubWidth by fSubHeight part that begins at
// StartElement(), and passes line widths along so that a kernel can step over the storage outside
// it. The in-place forms write into the window itself. The const forms build a new matrix first,
// sized to the window, to the full storage or to the product, and several of them then run the
// in-place form on that copy, so that the kernel call exists once. Vector broadcast also passes a
// stride for reading the vector, and the reductions return a plain number.
void TDoubleMatrix::CheckNotEmpty() const {
  if (fSubWidth <= 0 || fSubHeight <= 0) RaiseMatrixError("No data assigned");
}

// Compares windows, not storage: a 3 by 2 window inside a 10 by 10 matrix matches a full 3 by 2
// matrix. The caller supplies the message because callers outside match on its spelling.
void TDoubleMatrix::CheckSameSize(const TDoubleMatrix& Value, const char* message) const {
  if (fSubWidth != Value.fSubWidth || fSubHeight != Value.fSubHeight) RaiseMatrixError(message);
}

// The result is allocated at exactly the window's size, so its data begins at fData. The const
// forms can then run an in-place method on it and leave the source untouched.
std::unique_ptr<TDoubleMatrix> TDoubleMatrix::WindowCopy() const {
  auto m = ResultClass(fSubWidth, fSubHeight);
  m->Assign(*this, true);
  return m;
}

// Allocates the size of the storage instead of the window: for a 3 by 2 window in a 10 by 10
// matrix this makes 10 by 10, where WindowCopy makes 3 by 2.
std::unique_ptr<TDoubleMatrix> TDoubleMatrix::FullCopy() const {
  auto m = ResultClass(fWidth, fHeight);
  m->Assign(*this, false);
  return m;
}

// Two operands of equal size

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Add(const TDoubleMatrix& Value) const {
  CheckNotEmpty();
  CheckSameSize(Value, "Dimension error");
  // The new matrix has no margin around its data, so the kernel writes from fData, while both
  // sources start at their own window and bring their own line width.
  auto m = ResultClass(fSubWidth, fSubHeight);
  KernelAdd(m->fData, m->fLineWidth, StartElement(), Value.StartElement(), fSubWidth, fSubHeight, fLineWidth,
            Value.fLineWidth);
  return m;
}

void TDoubleMatrix::AddInplace(const TDoubleMatrix& Value) {
  CheckNotEmpty();
  CheckSameSize(Value, "Matrix dimensions do not match");
  // The window is destination and first operand at once, which is why its pointer and line width
  // are passed twice. Each sum depends on one pair of elements, so overwriting the left one loses
  // nothing that is still needed.
  KernelAdd(StartElement(), fLineWidth, StartElement(), Value.StartElement(), fSubWidth, fSubHeight, fLineWidth,
            Value.fLineWidth);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Sub(const TDoubleMatrix& Value) const {
  CheckNotEmpty();
  CheckSameSize(Value, "Dimension error");
  auto m = ResultClass(fSubWidth, fSubHeight);
  KernelSub(m->fData, m->fLineWidth, StartElement(), Value.StartElement(), fSubWidth, fSubHeight, fLineWidth,
            Value.fLineWidth);
  return m;
}

void TDoubleMatrix::SubInPlace(const TDoubleMatrix& Value) {
  CheckSameSize(Value, "Dimension error");
  KernelSub(StartElement(), fLineWidth, StartElement(), Value.StartElement(), fSubWidth, fSubHeight, fLineWidth,
            Value.fLineWidth);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::ElementWiseMult(const TDoubleMatrix& Value) const {
  CheckNotEmpty();
  CheckSameSize(Value, "Dimension error");
  auto m = ResultClass(fSubWidth, fSubHeight);
  KernelElementWiseMult(m->fData, m->fLineWidth, StartElement(), Value.StartElement(), fSubWidth, fSubHeight,
                        fLineWidth, Value.fLineWidth);
  return m;
}

void TDoubleMatrix::ElementWiseMultInPlace(const TDoubleMatrix& Value) {
  CheckNotEmpty();
  CheckSameSize(Value, "Dimension error");
  KernelElementWiseMult(StartElement(), fLineWidth, StartElement(), Value.StartElement(), fSubWidth, fSubHeight,
                        fLineWidth, Value.fLineWidth);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::ElementWiseDiv(const TDoubleMatrix& Value) const {
  CheckNotEmpty();
  CheckSameSize(Value, "Dimension error");
  // The quotient keeps the whole storage around the window, as the element functions' results do.
  auto m = FullCopy();
  // The destination is StartElement(), not fData as in the sums, because this copy also carries
  // the storage outside the window.
  KernelElementWiseDiv(m->StartElement(), m->fLineWidth, StartElement(), Value.StartElement(), fSubWidth, fSubHeight,
                       fLineWidth, Value.fLineWidth);
  return m;
}

void TDoubleMatrix::ElementWiseDivInPlace(const TDoubleMatrix& Value) {
  CheckNotEmpty();
  CheckSameSize(Value, "Dimension error");
  KernelElementWiseDiv(StartElement(), fLineWidth, StartElement(), Value.StartElement(), fSubWidth, fSubHeight,
                       fLineWidth, Value.fLineWidth);
}

// Products with a transposed operand

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::MultT1(const TDoubleMatrix& Value) const {
  CheckNotEmpty();
  // This matrix is the transposed operand, so the heights are the inner lengths that have to
  // agree.
  TW_MATRIX_ASSERT(fSubHeight == Value.fSubHeight, "Dimension error");
  // The result is as wide as Value and as high as this window is wide: 3 wide and 5 high times 2
  // wide and 5 high gives 2 wide and 3 high.
  auto m = ResultClass(Value.fSubWidth, fSubWidth);
  KernelMultT1(m->fData, m->fLineWidth, StartElement(), Value.StartElement(), fSubWidth, fSubHeight, Value.fSubWidth,
               Value.fSubHeight, fLineWidth, Value.fLineWidth);
  return m;
}

void TDoubleMatrix::MultInPlaceT1(const TDoubleMatrix& Value) {
  CheckNotEmpty();
  // The product usually has another shape than this matrix and replaces its storage as a whole,
  // which a window into a larger matrix could not absorb.
  if (!IsFull()) RaiseMatrixError("Operation only allowed on full matrices");
  // The product is finished in separate storage before anything here changes, since each result
  // element reads a whole column of both operands. Value may therefore be this same matrix.
  auto m = MultT1(Value);
  TakeOver(*m);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::MultT2(const TDoubleMatrix& Value) const {
  CheckNotEmpty();
  // Here Value is the transposed operand, so the widths have to agree instead of the heights.
  TW_MATRIX_ASSERT(fSubWidth == Value.fSubWidth, "Dimension error");
  // With 3 wide and 5 high times the transpose of 3 wide and 2 high, the result is 2 wide and 5
  // high.
  auto m = ResultClass(Value.fSubHeight, fSubHeight);
  KernelMultT2(m->fData, m->fLineWidth, StartElement(), Value.StartElement(), fSubWidth, fSubHeight, Value.fSubWidth,
               Value.fSubHeight, fLineWidth, Value.fLineWidth);
  return m;
}

void TDoubleMatrix::MultInPlaceT2(const TDoubleMatrix& Value) {
  CheckNotEmpty();
  if (!IsFull()) RaiseMatrixError("Operation only allowed on full matrices");
  auto m = MultT2(Value);
  TakeOver(*m);
}

// Scalar and unary operations

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Add(double Value) const {
  // Repeats the test of CheckNotEmpty for the sake of the different message.
  if (fSubWidth <= 0 || fSubHeight <= 0) RaiseMatrixError("Dimension Error");
  auto m = WindowCopy();
  KernelAddValue(m->fData, m->fLineWidth, m->fSubWidth, m->fSubHeight, Value);
  return m;
}

void TDoubleMatrix::AddInPlace(double Value) {
  CheckNotEmpty();
  // A factor of 1 turns the combined kernel into a plain addition.
  KernelAddAndScale(StartElement(), fLineWidth, fSubWidth, fSubHeight, Value, 1);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Scale(double Value) const {
  // Has to come before the copy and the in-place call, so that an empty window is reported with
  // this operation's own message.
  if (fSubWidth <= 0 || fSubHeight <= 0) RaiseMatrixError("Dimension Error");
  auto m = WindowCopy();
  m->ScaleInPlace(Value);
  return m;
}

// An offset of 0 reduces the combined kernel to a plain scaling, the counterpart of AddInPlace
// with its factor of 1.
void TDoubleMatrix::ScaleInPlace(double Value) {
  // No check of its own: the kernel refuses an empty window.
  KernelAddAndScale(StartElement(), fLineWidth, fSubWidth, fSubHeight, 0, Value);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::AddAndScale(double Offset, double Scale) const {
  CheckNotEmpty();
  auto m = WindowCopy();
  m->AddAndScaleInPlace(Offset, Scale);
  return m;
}

void TDoubleMatrix::AddAndScaleInPlace(double Offset, double Scale) {
  CheckNotEmpty();
  KernelAddAndScale(StartElement(), fLineWidth, fSubWidth, fSubHeight, Offset, Scale);
}

// Not interchangeable with AddAndScale, because the order of the two steps changes the number: for
// element 2, offset 3 and scale 4, (2 + 3) * 4 is 20 but 2 * 4 + 3 is 11.
std::unique_ptr<TDoubleMatrix> TDoubleMatrix::ScaleAndAdd(double aOffset, double aScale) const {
  CheckNotEmpty();
  auto m = WindowCopy();
  m->ScaleAndAddInPlace(aOffset, aScale);
  return m;
}

void TDoubleMatrix::ScaleAndAddInPlace(double aOffset, double aScale) {
  CheckNotEmpty();
  KernelScaleAndAdd(StartElement(), fLineWidth, fSubWidth, fSubHeight, aOffset, aScale);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Abs() const {
  // Tested here although AbsInPlace tests again, because that one would raise "No data assigned"
  // instead.
  if (fSubWidth <= 0 || fSubHeight <= 0) RaiseMatrixError("Dimension Error");
  auto m = WindowCopy();
  m->AbsInPlace();
  return m;
}

void TDoubleMatrix::AbsInPlace() {
  CheckNotEmpty();
  KernelAbs(StartElement(), fLineWidth, fSubWidth, fSubHeight);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::SQRT() const {
  CheckNotEmpty();
  auto m = WindowCopy();
  m->SQRTInPlace();
  return m;
}

void TDoubleMatrix::SQRTInPlace() {
  CheckNotEmpty();
  KernelSQRT(StartElement(), fLineWidth, fSubWidth, fSubHeight);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::ElementwiseFunc(const TMatrixFunc& func) const {
  CheckNotEmpty();
  // A full copy, so the result has the size of the whole storage, while func is applied to the
  // window alone.
  auto m = FullCopy();
  m->ElementwiseFuncInPlace(func);
  return m;
}

void TDoubleMatrix::ElementwiseFuncInPlace(const TMatrixFunc& func) {
  CheckNotEmpty();
  KernelElementwiseFunc(StartElement(), fLineWidth, fSubWidth, fSubHeight, func);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::ElementwiseFunc(const TMatrixMtxRefFunc& func) const {
  CheckNotEmpty();
  auto m = FullCopy();
  m->ElementwiseFuncInPlace(func);
  return m;
}

void TDoubleMatrix::ElementwiseFuncInPlace(const TMatrixMtxRefFunc& func) {
  CheckNotEmpty();
  KernelElementwiseFunc(StartElement(), fLineWidth, fSubWidth, fSubHeight, func);
}

// Vector broadcast

namespace {

// A one-column vector is read down its column, any other along its row.
TLineWidth VectorStride(const TDoubleMatrix& v) {
  // The 8 is the size of a double in bytes, the distance between neighbours in a row. In a column
  // the next element lies a whole line further on, so the stride is the line width.
  return v.GetWidth() == 1 ? v.LineWidth() : TLineWidth{8};
}

}  // namespace

void TDoubleMatrix::AddVecInPlace(const TDoubleMatrix& Value, bool rowWise) {
  CheckNotEmpty();
  // With rowWise the vector needs one entry for each column, otherwise one for each row: a window
  // 4 wide and 3 high takes 4 entries or 3.
  if (Value.GetVecLen() != (rowWise ? fSubWidth : fSubHeight)) RaiseMatrixError("Arguments dimension error");
  KernelAddVec(StartElement(), fLineWidth, Value.StartElement(), VectorStride(Value), fSubWidth, fSubHeight, rowWise);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::AddVec(const TDoubleMatrix& aVec, bool rowWise) const {
  // The checks are left to the in-place call on the clone, so a wrong length raises after the copy
  // is made and this matrix is unchanged either way.
  auto m = Clone();
  m->AddVecInPlace(aVec, rowWise);
  return m;
}

void TDoubleMatrix::SubVecInPlace(const TDoubleMatrix& Value, bool rowWise) {
  CheckNotEmpty();
  if (Value.GetVecLen() != (rowWise ? fSubWidth : fSubHeight)) RaiseMatrixError("Arguments dimension error");
  KernelSubVec(StartElement(), fLineWidth, Value.StartElement(), VectorStride(Value), fSubWidth, fSubHeight, rowWise);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::SubVec(const TDoubleMatrix& aVec, bool rowWise) const {
  auto m = Clone();
  m->SubVecInPlace(aVec, rowWise);
  return m;
}

// Reductions

double TDoubleMatrix::Max() const {
  // An empty window has no largest element to return, so it raises, whereas ElementwiseNorm2 has a
  // natural answer of 0.
  CheckNotEmpty();
  return KernelMax(StartElement(), fSubWidth, fSubHeight, fLineWidth);
}

double TDoubleMatrix::Min() const {
  CheckNotEmpty();
  return KernelMin(StartElement(), fSubWidth, fSubHeight, fLineWidth);
}

double TDoubleMatrix::ElementwiseNorm2(bool doSqrt) const {
  if (fSubWidth <= 0 || fSubHeight <= 0) return 0;
  return KernelElementwiseNorm2(StartElement(), fLineWidth, fSubWidth, fSubHeight, doSqrt);
}

void TDoubleMatrix::MaskedSetValue(std::span<const bool> Mask, double newVal) {
  // The cast gives both sides a signed type, which avoids a mixed signed and unsigned comparison.
  if (static_cast<std::int64_t>(Mask.size()) != GetVecLen())
    RaiseMatrixError("Error number of mask elements must be the same as the matrix dimension");
  // The mask is read row by row along with the window: in a window 3 wide, the element at x 1, y 2
  // belongs to entry 2 * 3 + 1 = 7. A true entry keeps its element and a false one lets newVal in.
  std::size_t i = 0;
  for (int y = 0; y < fSubHeight; ++y)
    for (int x = 0; x < fSubWidth; ++x, ++i)
      if (!Mask[i]) *Item(x, y) = newVal;
}

}  // namespace tidewell
