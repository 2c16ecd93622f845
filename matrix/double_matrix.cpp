/*
 * Implements a dense row-major matrix whose operations act on a window into its storage. fWidth
 * and fHeight describe the storage; fSubWidth, fSubHeight and the offsets describe the window.
 * ReserveMem allocates zeroed storage and opens the window fully, while TakeOver moves another
 * matrix's block in. Products, inverses and solutions are computed by kernels into a fresh matrix,
 * which is then returned or taken over, so the old storage is released only once the new values
 * exist.
 */
#include "matrix/double_matrix.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <utility>

#include "matrix/kernel_addressing.h"
#include "matrix/linear_equations.h"

namespace tidewell {

namespace {

// Rounds up to a multiple of 32: 0x1010 becomes 0x1020, and an aligned address stays as it is. At
// most 31 bytes are skipped, which the 32 spare bytes of the column allocation cover.
double* AlignMatrixUp32(void* p) {
  const auto v = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<double*>((v + 31) & ~std::uintptr_t{31});
}

}  // namespace

TDoubleMatrix::TDoubleMatrix() {
  ReserveMem(1, 1);
}

TDoubleMatrix::TDoubleMatrix(int aWidth, int aHeight, double initVal) {
  ReserveMem(aWidth, aHeight);
  // ReserveMem delivers zeros, so only another value has to be written. NaN compares unequal to 0
  // and is therefore written too.
  if (initVal != 0) KernelSetValue(fData, fLineWidth, fWidth, fHeight, initVal);
}

TDoubleMatrix::TDoubleMatrix(double* data, TLineWidth aLineWidth, int aWidth, int aHeight) {
  // Ownership is taken before the checks: if they throw, the member fMemory is already constructed
  // and its destructor frees the block.
  fMemory.reset(data);
  if (aWidth <= 0 || aHeight <= 0 || aLineWidth < 8 * TLineWidth{aWidth}) RaiseMatrixError("Dimension error");
  fData = data;
  fLineWidth = aLineWidth;
  fWidth = fSubWidth = aWidth;
  fHeight = fSubHeight = aHeight;
}

TDoubleMatrix::TDoubleMatrix(std::span<const double> Mtx, int W, int H) {
  // The signs are tested first because a negative int would become a huge unsigned number. The
  // product of two positive ints always fits in 64 bits.
  if (W <= 0 || H <= 0 || static_cast<std::uint64_t>(W) * static_cast<std::uint64_t>(H) != Mtx.size())
    RaiseMatrixError("Dimension error");
  ReserveMem(W, H);
  KernelCopy(fData, fLineWidth, Mtx.data(), 8 * TLineWidth{W}, W, H);
}

TDoubleMatrix::TDoubleMatrix(std::initializer_list<double> Mtx, int W, int H)
    : TDoubleMatrix(std::span<const double>(Mtx.begin(), Mtx.size()), W, H) {}

TDoubleMatrix::~TDoubleMatrix() = default;

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::CreateDyn(std::span<const double> Data, int aWidth, int aHeight) {
  return CreateDyn(Data, 0, aWidth, aHeight);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::CreateDyn(std::span<const double> Data, std::int64_t fromDataIdx,
                                                        int aWidth, int aHeight) {
  const std::int64_t count = std::int64_t{aWidth} * aHeight;
  // Data may hold more than is needed; only the end of the copied range has to fit. From 10
  // values, a 2 x 3 matrix can start at index 4 at the latest.
  if (aWidth <= 0 || aHeight <= 0 || fromDataIdx < 0 || static_cast<std::uint64_t>(fromDataIdx + count) > Data.size())
    RaiseMatrixError("Dimension error");
  auto m = std::make_unique<TDoubleMatrix>(aWidth, aHeight);
  KernelCopy(m->fData, m->fLineWidth, Data.data() + fromDataIdx, 8 * TLineWidth{aWidth}, aWidth, aHeight);
  return m;
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::CreateEye(int aWidth) {
  auto m = std::make_unique<TDoubleMatrix>(aWidth, aWidth);
  for (int i = 0; i < aWidth; ++i) *m->Item(i, i) = 1;
  return m;
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::CreateRand(int aWidth, int aHeight) {
  auto m = std::make_unique<TDoubleMatrix>(aWidth, aHeight);
  std::mt19937_64 engine{std::random_device{}()};
  // The shift keeps 53 random bits, as many as a double's precision holds. The largest result is 1
  // - 2^-53, so 1 itself is never produced.
  for (int y = 0; y < aHeight; ++y)
    for (int x = 0; x < aWidth; ++x) *m->Item(x, y) = static_cast<double>(engine() >> 11) * 0x1.0p-53;
  return m;
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::CreateRand(int aWidth, int aHeight, TRandomAlgorithm method,
                                                         std::uint32_t seed) {
  auto m = std::make_unique<TDoubleMatrix>(aWidth, aHeight);
  TRandomGenerator generator(method);
  generator.Init(seed);
  // The fill order is part of the result: swapping the loops would place the same random sequence
  // differently.
  for (int y = 0; y < aHeight; ++y)
    for (int x = 0; x < aWidth; ++x) *m->Item(x, y) = generator.Random();
  return m;
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::CreateLinSpace(int aVecLen, double StartVal, double EndVal) {
  TW_MATRIX_ASSERT(aVecLen >= 0, "Error: initialized by negative len");
  auto m = std::make_unique<TDoubleMatrix>(1, aVecLen);
  // n points have n - 1 gaps, so 5 values from 0 to 1 are 0.25 apart. The max avoids a division by
  // zero for a single element, which then holds StartVal.
  const double step = (EndVal - StartVal) / std::max(1, aVecLen - 1);
  double v = StartVal;
  for (int k = 0; k < aVecLen; ++k) {
    *m->Item(0, k) = v;
    v += step;
  }
  // Repeated addition gathers rounding errors, so the last element is set to EndVal exactly.
  if (aVecLen > 1) *m->Item(0, aVecLen - 1) = EndVal;
  return m;
}

// Callers write straight to the result's fData, so an override has to return a matrix of exactly
// this size with its window fully open.
std::unique_ptr<TDoubleMatrix> TDoubleMatrix::ResultClass(int aWidth, int aHeight) const {
  return std::make_unique<TDoubleMatrix>(aWidth, aHeight);
}

// The members change only after the allocation has succeeded, so a failure leaves the old matrix
// intact. Old values are not carried over.
void TDoubleMatrix::ReserveMem(int aWidth, int aHeight) {
  if (aWidth <= 0 || aHeight <= 0) RaiseMatrixError("Dimension error");
  void* block = nullptr;
  double* data = nullptr;
  TLineWidth lineWidth = 8;
  if (aWidth == 1) {
    // A column vector is stored densely so that vector operations walk contiguous memory.
    block = KernelAllocZeroed(8 * std::int64_t{aHeight} + 32);
    data = block == nullptr ? nullptr : AlignMatrixUp32(block);
  } else {
    data = KernelAllocMatrix(aWidth, aHeight, lineWidth, block);
  }
  if (data == nullptr) {
    std::free(block);
    throw std::bad_alloc();
  }
  // block is the address that must be freed, while data is the aligned start of the elements and
  // may lie further in.
  fMemory.reset(block);
  fData = data;
  fLineWidth = lineWidth;
  fWidth = fSubWidth = aWidth;
  fHeight = fSubHeight = aHeight;
  fOffsetX = fOffsetY = 0;
}

// Turns window coordinates into an address without a range check; the public accessors check
// first. With offsets (2, 1), Item(0, 0) is column 2 of row 1 of the storage.
double* TDoubleMatrix::Item(int x, int y) const {
  return RowOf(fData, fLineWidth, y + fOffsetY) + x + fOffsetX;
}

double* TDoubleMatrix::StartElement() const {
  // This tests the storage, not the window: an empty window in a filled matrix still yields a
  // pointer, so callers check the window size themselves.
  if (fWidth == 0 || fHeight == 0) return nullptr;
  return Item(0, 0);
}

void TDoubleMatrix::SetWidth(int aWidth) {
  SetWidthHeight(aWidth, fHeight);
}
void TDoubleMatrix::SetHeight(int aHeight) {
  SetWidthHeight(fWidth, aHeight);
}

// The comparison is with the storage size, not the window. An equal size keeps the values and just
// opens the window; a different one brings new, zeroed storage.
void TDoubleMatrix::SetWidthHeight(int aWidth, int aHeight) {
  if (aWidth <= 0 || aHeight <= 0) RaiseMatrixError("Dimension error");
  if (aWidth == fWidth && aHeight == fHeight && fData != nullptr) {
    UseFullMatrix();
    return;
  }
  ReserveMem(aWidth, aHeight);
}

// Keeps the top left part of the window that fits, zeroes the added cells and drops whatever lay
// outside the window. Resizing a window 4 wide and 2 high to 3 x 5 keeps 3 columns of 2 rows.
void TDoubleMatrix::Resize(int aNewWidth, int aNewHeight) {
  if (aNewWidth <= 0 || aNewHeight <= 0) RaiseMatrixError("Width and height need to be greater than 0");
  TDoubleMatrix resized(aNewWidth, aNewHeight);
  const int w = std::min(fSubWidth, aNewWidth);
  const int h = std::min(fSubHeight, aNewHeight);
  if (w > 0 && h > 0) KernelCopy(resized.fData, resized.fLineWidth, StartElement(), fLineWidth, w, h);
  TakeOver(resized);
}

// The name and the progress callback survive; only storage, sizes and window are reset.
void TDoubleMatrix::Clear() {
  fMemory.reset();
  fData = nullptr;
  fLineWidth = 0;
  fWidth = fHeight = fSubWidth = fSubHeight = 0;
  fOffsetX = fOffsetY = 0;
}

// x and y count from the corner of the storage, not from the current window, so windows do not
// nest. A size of 0 is accepted, and the 64-bit sums keep large arguments from overflowing.
void TDoubleMatrix::SetSubMatrix(int x, int y, int Subwidth, int Subheight) {
  if (x < 0 || Subwidth < 0 || std::int64_t{x} + Subwidth > fWidth) RaiseMatrixError("Dimension x error");
  if (y < 0 || Subheight < 0 || std::int64_t{y} + Subheight > fHeight) RaiseMatrixError("Dimension y error");
  fOffsetX = x;
  fOffsetY = y;
  fSubWidth = Subwidth;
  fSubHeight = Subheight;
}

void TDoubleMatrix::UseFullMatrix() {
  fOffsetX = fOffsetY = 0;
  fSubWidth = fWidth;
  fSubHeight = fHeight;
}

// The values come out without the padding that storage rows may have.
std::vector<double> TDoubleMatrix::SubMatrix() const {
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(GetVecLen()));
  for (int y = 0; y < fSubHeight; ++y)
    for (int x = 0; x < fSubWidth; ++x) values.push_back(*Item(x, y));
  return values;
}

void TDoubleMatrix::CheckItem(int x, int y) const {
  if (x < 0 || x >= fSubWidth || y < 0 || y >= fSubHeight) RaiseMatrixError("Dimension error");
}

double TDoubleMatrix::GetItems(int x, int y) const {
  CheckItem(x, y);
  return *Item(x, y);
}

void TDoubleMatrix::SetItems(int x, int y, double Value) {
  CheckItem(x, y);
  *Item(x, y) = Value;
}

double TDoubleMatrix::GetVecItem(std::int64_t idx) const {
  // For an empty window GetVecLen is 0, so this check also keeps the division below from dividing
  // by zero. In a window 3 wide, index 7 is column 1 of row 2.
  if (idx < 0 || idx >= GetVecLen()) RaiseMatrixError("Dimension error");
  return *Item(static_cast<int>(idx % fSubWidth), static_cast<int>(idx / fSubWidth));
}

void TDoubleMatrix::SetVecItem(std::int64_t idx, double Value) {
  if (idx < 0 || idx >= GetVecLen()) RaiseMatrixError("Dimension error");
  *Item(static_cast<int>(idx % fSubWidth), static_cast<int>(idx / fSubWidth)) = Value;
}

// With OnlySubElements the result is just the window of Value; otherwise the whole storage is
// copied and the same window set on it. The name is copied either way, the progress callback is
// not. An empty source clears this matrix.
void TDoubleMatrix::Assign(const TDoubleMatrix& Value, bool OnlySubElements) {
  fName = Value.fName;
  // A whole copy onto itself changes nothing. With the flag set the code goes on and crops the
  // storage to the window.
  if (&Value == this && !OnlySubElements) return;
  const int w = OnlySubElements ? Value.fSubWidth : Value.fWidth;
  const int h = OnlySubElements ? Value.fSubHeight : Value.fHeight;
  if (w <= 0 || h <= 0) {
    Clear();
    return;
  }
  // The copy is filled before TakeOver releases the old storage, which is what lets Value be this
  // matrix.
  TDoubleMatrix copy(w, h);
  const double* src = OnlySubElements ? Value.StartElement() : Value.fData;
  KernelCopy(copy.fData, copy.fLineWidth, src, Value.fLineWidth, w, h);
  if (!OnlySubElements) copy.SetSubMatrix(Value.fOffsetX, Value.fOffsetY, Value.fSubWidth, Value.fSubHeight);
  TakeOver(copy);
}

void TDoubleMatrix::Assign(std::span<const double> Mtx, int W, int H) {
  if (W <= 0 || H <= 0 || static_cast<std::uint64_t>(W) * static_cast<std::uint64_t>(H) != Mtx.size())
    RaiseMatrixError("Dimension error");
  // Even when the size stays the same, this opens the window, so the copy below covers the full
  // storage. A change of size frees the old block, so Mtx must not point into it.
  SetWidthHeight(W, H);
  KernelCopy(fData, fLineWidth, Mtx.data(), 8 * TLineWidth{W}, W, H);
}

void TDoubleMatrix::AssignDyn(std::span<const double> Value, int W, int H) {
  Assign(Value, W, H);
}

// The target is this matrix's window, and Value's window has to fit in it whole; nothing is
// clipped. In a window 5 wide, a Value 2 wide fits up to X = 3.
void TDoubleMatrix::AssignSubMatrix(const TDoubleMatrix& Value, int X, int Y) {
  if (X < 0 || Y < 0 || std::int64_t{X} + Value.fSubWidth > fSubWidth ||
      std::int64_t{Y} + Value.fSubHeight > fSubHeight)
    RaiseMatrixError("Dimension error");
  if (Value.fSubWidth <= 0 || Value.fSubHeight <= 0) return;
  KernelCopy(Item(X, Y), fLineWidth, Value.StartElement(), Value.fLineWidth, Value.fSubWidth, Value.fSubHeight);
}

void TDoubleMatrix::Append(const TDoubleMatrix& Value, bool appendColumns) {
  if (appendColumns && Value.fSubHeight != fSubHeight) RaiseMatrixError("Dimension error, number of rows are not equal");
  if (!appendColumns && Value.fSubWidth != fSubWidth) RaiseMatrixError("Dimension error, number of columns are not equal");
  // Appending a matrix to itself: its window must outlive the resize.
  std::unique_ptr<TDoubleMatrix> own;
  const TDoubleMatrix* source = &Value;
  if (source == this) {
    own = Clone();
    source = own.get();
  }
  // Resize changes the window size, so the old extents, which mark where the new part goes, are
  // saved first. Appending 2 columns to 3 gives a width of 5, with the new ones starting at column
  // 3.
  const int oldWidth = fSubWidth;
  const int oldHeight = fSubHeight;
  if (appendColumns)
    Resize(oldWidth + source->fSubWidth, oldHeight);
  else
    Resize(oldWidth, oldHeight + source->fSubHeight);
  AssignSubMatrix(*source, appendColumns ? oldWidth : 0, appendColumns ? 0 : oldHeight);
}

// Moves storage, sizes and window, leaving Value as empty as after Clear. Name and progress
// callback stay behind, so in-place operations built on this keep the ones this matrix had.
void TDoubleMatrix::TakeOver(TDoubleMatrix& Value) {
  if (&Value == this) return;
  fMemory = std::move(Value.fMemory);
  fData = std::exchange(Value.fData, nullptr);
  fLineWidth = std::exchange(Value.fLineWidth, 0);
  fWidth = std::exchange(Value.fWidth, 0);
  fHeight = std::exchange(Value.fHeight, 0);
  fSubWidth = std::exchange(Value.fSubWidth, 0);
  fSubHeight = std::exchange(Value.fSubHeight, 0);
  fOffsetX = std::exchange(Value.fOffsetX, 0);
  fOffsetY = std::exchange(Value.fOffsetY, 0);
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Clone() const {
  // Storage of size 0 cannot be reserved, so an empty window asks for at least 1 in each direction
  // and the result is cleared afterwards.
  auto m = ResultClass(std::max(fSubWidth, 1), std::max(fSubHeight, 1));
  if (fSubWidth <= 0 || fSubHeight <= 0) {
    m->Clear();
  } else {
    KernelCopy(m->fData, m->fLineWidth, StartElement(), fLineWidth, fSubWidth, fSubHeight);
  }
  m->fName = fName;
  return m;
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Transpose() const {
  if (fSubWidth <= 0 || fSubHeight <= 0) RaiseMatrixError("No data assigned");
  auto m = ResultClass(fSubHeight, fSubWidth);
  KernelTranspose(m->fData, m->fLineWidth, StartElement(), fLineWidth, fSubWidth, fSubHeight);
  return m;
}

void TDoubleMatrix::TransposeInPlace() {
  if (fSubWidth <= 0 || fSubHeight <= 0) RaiseMatrixError("No data assigned");
  // The branches below relabel or replace the entire storage, so elements outside a smaller window
  // would be lost or mixed in.
  if (fSubWidth != fWidth || fSubHeight != fHeight) RaiseMatrixError("Operation only allowed on full matrices");
  // A column 5 high becomes one row with a line width of 40 bytes. A taller column adopted with
  // wider lines is not contiguous and goes through Transpose.
  if (fWidth == 1 && fLineWidth == 8) {
    // A dense column becomes a row without moving data.
    fLineWidth = 8 * TLineWidth{fHeight};
    std::swap(fWidth, fHeight);
    UseFullMatrix();
  } else if (fHeight == 1) {
    // A single row is contiguous, so 8-byte lines read it as a column; padding behind the row is
    // just left unused.
    fLineWidth = 8;
    std::swap(fWidth, fHeight);
    UseFullMatrix();
  } else {
    auto t = Transpose();
    TakeOver(*t);
  }
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Mult(const TDoubleMatrix& Value) const {
  if (fSubWidth <= 0 || fSubHeight <= 0 || Value.fSubWidth <= 0 || Value.fSubHeight <= 0) RaiseMatrixError("No data assigned");
  // Operands that do not fit are the product kernel's precondition (as in MultT1 and MultT2), checked before the
  // result is made.
  TW_MATRIX_ASSERT(fSubWidth == Value.fSubHeight, "Dimension error");
  // The result is as wide as Value and as high as this window: 3 wide and 2 high times 4 wide and
  // 3 high gives 4 wide and 2 high.
  auto m = ResultClass(Value.fSubWidth, fSubHeight);
  KernelMult(m->fData, m->fLineWidth, StartElement(), Value.StartElement(), fSubWidth, fSubHeight, Value.fSubWidth,
             Value.fSubHeight, fLineWidth, Value.fLineWidth);
  return m;
}

void TDoubleMatrix::MultInPlace(const TDoubleMatrix& Value) {
  if (fSubWidth <= 0 || fSubHeight <= 0) RaiseMatrixError("No data assigned");
  if (fSubWidth != fWidth || fSubHeight != fHeight) RaiseMatrixError("Operation only allowed on full matrices");
  if (fSubWidth != Value.fSubHeight) RaiseMatrixError("Dimension error");
  // The product is complete before the old storage goes, so Value may be this matrix. Mult is
  // virtual, so a derived class's product is used here too.
  auto product = Mult(Value);
  TakeOver(*product);
}

void TDoubleMatrix::CheckSquareNonEmpty() const {
  if (fSubWidth < 1 || fSubHeight < 1) RaiseMatrixError("No data assigned");
  if (fSubWidth != fSubHeight) RaiseMatrixError("Operation only allowed on square matrices");
}

// The inversion runs on a copy of the window, so any result other than leOk leaves this matrix
// unchanged. On success the storage becomes as small as the window was.
TLinEquResult TDoubleMatrix::InvertInPlace() {
  CheckSquareNonEmpty();
  auto work = ResultClass(fSubWidth, fSubHeight);
  work->Assign(*this, true);
  const TLinEquResult result = LUInvertInPlace(work->fData, work->fLineWidth, fSubWidth, fLinEQProgress);
  if (result == TLinEquResult::leOk) TakeOver(*work);
  return result;
}

TLinEquResult TDoubleMatrix::Invert(std::unique_ptr<TDoubleMatrix>& InvMtx) const {
  CheckSquareNonEmpty();
  // The output is emptied first and set only on leOk, so an inverse from an earlier call cannot be
  // mistaken for a new one.
  InvMtx.reset();
  auto work = ResultClass(fSubWidth, fSubHeight);
  work->Assign(*this, true);
  const TLinEquResult result = LUInvertInPlace(work->fData, work->fLineWidth, fSubWidth, fLinEQProgress);
  if (result == TLinEquResult::leOk) InvMtx = std::move(work);
  return result;
}

// Turns the result code of the other overload into an exception, so the returned pointer comes
// from a successful inversion.
std::unique_ptr<TDoubleMatrix> TDoubleMatrix::Invert() const {
  std::unique_ptr<TDoubleMatrix> inverse;
  if (Invert(inverse) != TLinEquResult::leOk) throw ELinEQSingularException("Singular matrix");
  return inverse;
}

double TDoubleMatrix::Determinant() const {
  if (fSubWidth < 1 || fSubHeight < 1) RaiseMatrixError("No data assigned");
  if (fSubWidth != fSubHeight) RaiseMatrixError("Determinant only allowed on square matrices");
  // The empty last argument stands in for the progress callback: fLinEQProgress is not passed on
  // here, unlike in inversion and solving.
  return LUDeterminant(StartElement(), fLineWidth, fSubWidth, {});
}

std::unique_ptr<TDoubleMatrix> TDoubleMatrix::SolveLinEQ(const TDoubleMatrix& Value, int numRefinements) const {
  if (fSubWidth < 1 || fSubHeight < 1 || Value.fSubWidth < 1 || Value.fSubHeight < 1) RaiseMatrixError("No data assigned");
  if (fSubWidth != fSubHeight || Value.fSubHeight != fSubHeight) RaiseMatrixError("Dimension error");
  // Each column of Value is a right-hand side of its own and gets its solution in the same column
  // of x.
  auto x = ResultClass(Value.fSubWidth, fSubHeight);
  if (LUSolveSystem(StartElement(), fLineWidth, fSubWidth, Value.StartElement(), Value.fLineWidth, x->fData,
                    x->fLineWidth, Value.fSubWidth, numRefinements, fLinEQProgress) == TLinEquResult::leSingular)
    throw ELinEQSingularException("Matrix is singular");
  return x;
}

// The solution replaces the coefficients, so this matrix ends up with the size of Value's window
// and cannot serve for a second solve of the same system.
void TDoubleMatrix::SolveLinEQInPlace(const TDoubleMatrix& Value, int numRefinements) {
  auto x = SolveLinEQ(Value, numRefinements);
  TakeOver(*x);
}

}  // namespace tidewell
