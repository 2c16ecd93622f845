// Plain kernels: copy, fill, element-wise operations, rotations and convolution.

#include "matrix/simple_matrix_operations.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "matrix/kernel_addressing.h"
#include "matrix/matrix_errors.h"

namespace tidewell::plain {

// size counts bytes: 20 fills two values and leaves the last 4 bytes alone. A size below 8 writes
// nothing.
void KernelFillMemory(double* mem, std::int64_t size, double Value) {
  const std::int64_t count = size / 8;
  for (std::int64_t i = 0; i < count; ++i) mem[i] = Value;
}

void KernelCopy(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                int height) {
  // Line widths are in bytes and may exceed the row, so padding or neighbouring columns of a
  // larger matrix lie between the rows and stay untouched.
  TW_MATRIX_ASSERT(
      width >= 1 && height >= 1 && destLineWidth >= 8 * TLineWidth{width} && LineWidth >= 8 * TLineWidth{width},
      "Dimension error");
  const std::size_t rowBytes = 8 * static_cast<std::size_t>(width);
  // memmove lets a row overlap its own destination. Rows go from top to bottom, so a destination
  // row must not cover a source row that is still to be copied.
  for (int y = 0; y < height; ++y) std::memmove(RowOf(dest, destLineWidth, y), RowOf(Src, LineWidth, y), rowBytes);
}

void KernelCopyIndexed(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth,
                       std::span<const int> colIdx, std::span<const int> rowIdx) {
  // The result has rowIdx.size() rows and colIdx.size() columns. Indices may repeat and come in
  // any order: columns {2, 0} of the row 10, 11, 12 give 12, 10. The caller keeps them inside the
  // source and dest apart from it; an empty list writes nothing.
  for (std::size_t i = 0; i < rowIdx.size(); ++i) {
    double* d = RowOf(dest, destLineWidth, static_cast<std::ptrdiff_t>(i));
    const double* s = RowOf(Src, LineWidth, rowIdx[i]);
    for (std::size_t k = 0; k < colIdx.size(); ++k) d[k] = s[colIdx[k]];
  }
}

void KernelSetValue(double* dest, TLineWidth LineWidth, int width, int height, double Value) {
  // The line width is checked against the row length because a shorter one would make the rows
  // overlap.
  TW_MATRIX_ASSERT(width > 0 && height > 0 && LineWidth >= 8 * TLineWidth{width}, "Dimension error");
  for (int y = 0; y < height; ++y) {
    double* d = RowOf(dest, LineWidth, y);
    // Unrolled so that the compiler's vector stores come four to a loop pass (the AVX and FMA levels run this).
#pragma GCC unroll 4
    for (int x = 0; x < width; ++x) d[x] = Value;
  }
}

void KernelSwapRows(double* A, double* B, int width) {
  // Both rows are contiguous runs of width values. Passing the same row twice leaves it unchanged.
  for (int x = 0; x < width; ++x) std::swap(A[x], B[x]);
}

void KernelTranspose(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                     int height) {
  TW_MATRIX_ASSERT(width > 0 && height > 0, "Dimension Error");
  // dest has height columns and width rows, so its line must hold height values: a source 3 wide
  // and 2 high needs destination lines of at least 16 bytes.
  TW_MATRIX_ASSERT(destLineWidth >= 8 * TLineWidth{height}, "Line width does not match");
  for (int y = 0; y < height; ++y) {
    const double* s = RowOf(Src, LineWidth, y);
    // Source rows are read in order and written down the columns of dest. dest must not share
    // memory with Src, or values would be overwritten before they are read; KernelTransposeInPlace
    // serves the square case in place.
    for (int x = 0; x < width; ++x) RowOf(dest, destLineWidth, x)[y] = s[x];
  }
}

void KernelTransposeInPlace(double* A, TLineWidth LineWidth, int N) {
  TW_MATRIX_ASSERT(N > 0, "Dimension Error");
  for (int y = 0; y < N; ++y) {
    double* row = RowOf(A, LineWidth, y);
    // Starts right of the diagonal, so each pair is swapped once. Starting at 0 would swap every
    // pair twice and restore the matrix.
    for (int x = y + 1; x < N; ++x) std::swap(row[x], RowOf(A, LineWidth, x)[y]);
  }
}

namespace {

// One element-wise pass over two operands; op decides what dest gets.
template <typename Op>
void BinaryPass(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width, int height,
                TLineWidth LineWidth1, TLineWidth LineWidth2, Op op) {
  for (int y = 0; y < height; ++y) {
    double* d = RowOf(dest, destLineWidth, y);
    const double* a = RowOf(mt1, LineWidth1, y);
    const double* b = RowOf(mt2, LineWidth2, y);
    // Both operands are read before the element is written, so dest may be mt1 or mt2 itself if it
    // has the same line width.
    for (int x = 0; x < width; ++x) d[x] = op(a[x], b[x]);
  }
}

template <typename Op>
void UnaryPass(double* dest, TLineWidth LineWidth, int width, int height, Op op) {
  // Works in place, and op sees one element at a time, so the order of the elements does not
  // affect the result.
  for (int y = 0; y < height; ++y) {
    double* d = RowOf(dest, LineWidth, y);
    for (int x = 0; x < width; ++x) d[x] = op(d[x]);
  }
}

bool LineWidthsFit(TLineWidth destLineWidth, TLineWidth LineWidth1, TLineWidth LineWidth2, int width) {
  // The bytes one row of doubles takes; a line width may be larger but not smaller.
  const TLineWidth need = 8 * TLineWidth{width};
  return LineWidth1 >= need && LineWidth2 >= need && destLineWidth >= need;
}

template <typename Op>
void VecPass(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height, bool RowWise,
             Op op) {
  // Row-wise, B holds width values and is applied to every row; otherwise it holds height values,
  // one for each row. Adding B = 10, 20 to the rows (1, 2) and (3, 4) gives (11, 22) and (13, 24)
  // row-wise, and (11, 12) and (23, 24) otherwise.
  for (int y = 0; y < height; ++y) {
    double* a = RowOf(A, LineWidthA, y);
    if (RowWise) {
      // B is read again for each row, so it must not be a row of A: the first pass over it would
      // change what later rows get.
      for (int x = 0; x < width; ++x) a[x] = op(a[x], *ByteStep(B, x * incX));
    } else {
      // Read once before the row is written, so B may be a column of A and the whole row still
      // gets the old value.
      const double v = *ByteStep(B, y * incX);
      for (int x = 0; x < width; ++x) a[x] = op(a[x], v);
    }
  }
}

}  // namespace

void KernelAdd(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width, int height,
               TLineWidth LineWidth1, TLineWidth LineWidth2) {
  // Checks the dimensions alone; the caller provides line widths that hold width values.
  TW_MATRIX_ASSERT(width > 0 && height > 0, "Dimension error");
  BinaryPass(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2,
             [](double a, double b) { return a + b; });
}

void KernelSub(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width, int height,
               TLineWidth LineWidth1, TLineWidth LineWidth2) {
  TW_MATRIX_ASSERT(width > 0 && height > 0, "Dimension error");
  BinaryPass(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2,
             [](double a, double b) { return a - b; });
}

void KernelElementWiseMult(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                           int height, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  TW_MATRIX_ASSERT(width > 0 && height > 0 && LineWidthsFit(destLineWidth, LineWidth1, LineWidth2, width),
                   "Dimension error");
  BinaryPass(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2,
             [](double a, double b) { return a * b; });
}

void KernelElementWiseDiv(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                          int height, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  TW_MATRIX_ASSERT(width > 0 && height > 0 && LineWidthsFit(destLineWidth, LineWidth1, LineWidth2, width),
                   "Dimension error");
  // Division follows IEEE rules: a zero divisor gives an infinity, or NaN for 0 / 0, and raises no
  // error.
  BinaryPass(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2,
             [](double a, double b) { return a / b; });
}

void KernelSubT(double* A, TLineWidth LineWidthA, const double* B, TLineWidth LineWidthB, int width, int height) {
  // Subtracts the transpose of B, so B has height columns and width rows. B must not overlap A,
  // because elements already reduced would be read again as input. A width or height of 0 does
  // nothing.
  for (int y = 0; y < height; ++y) {
    double* a = RowOf(A, LineWidthA, y);
    for (int x = 0; x < width; ++x) a[x] -= RowOf(B, LineWidthB, x)[y];
  }
}

void KernelAddValue(double* dest, TLineWidth LineWidth, int width, int height, double Value) {
  TW_MATRIX_ASSERT(width > 0 && height > 0 && LineWidth >= 8 * TLineWidth{width}, "Dimension error");
  UnaryPass(dest, LineWidth, width, height, [Value](double v) { return v + Value; });
}

void KernelAddAndScale(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale) {
  TW_MATRIX_ASSERT(width > 0 && height > 0 && LineWidth >= 8 * TLineWidth{width}, "Dimension error");
  // The offset comes first and is scaled too: 3 with offset 1 and scale 2 gives 8, where
  // KernelScaleAndAdd gives 7.
  UnaryPass(dest, LineWidth, width, height, [dOffset, Scale](double v) { return (v + dOffset) * Scale; });
}

void KernelScaleAndAdd(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale) {
  TW_MATRIX_ASSERT(width > 0 && height > 0 && LineWidth >= 8 * TLineWidth{width}, "Dimension error");
  // The offset is added after scaling and is not scaled itself.
  UnaryPass(dest, LineWidth, width, height, [dOffset, Scale](double v) { return v * Scale + dOffset; });
}

void KernelSQRT(double* dest, TLineWidth LineWidth, int width, int height) {
  TW_MATRIX_ASSERT(width > 0 && height > 0, "Dimension Error");
  TW_MATRIX_ASSERT(LineWidth >= 8 * TLineWidth{width}, "Dimension Error");
  // A negative element becomes NaN; no error is raised.
  UnaryPass(dest, LineWidth, width, height, [](double v) { return std::sqrt(v); });
}

void KernelAbs(double* dest, TLineWidth LineWidth, int width, int height) {
  TW_MATRIX_ASSERT(width > 0 && height > 0, "Dimension Error");
  TW_MATRIX_ASSERT(LineWidth >= 8 * TLineWidth{width}, "Dimension Error");
  UnaryPass(dest, LineWidth, width, height, [](double v) { return std::fabs(v); });
}

void KernelAddVec(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                  bool RowWise) {
  TW_MATRIX_ASSERT(width > 0 && height > 0, "Dimension Error");
  // B is not checked: the caller provides width values for RowWise and height values otherwise,
  // spaced by incX.
  VecPass(A, LineWidthA, B, incX, width, height, RowWise, [](double a, double b) { return a + b; });
}

void KernelSubVec(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                  bool RowWise) {
  TW_MATRIX_ASSERT(width > 0 && height > 0, "Dimension Error");
  VecPass(A, LineWidthA, B, incX, width, height, RowWise, [](double a, double b) { return a - b; });
}

void KernelElementwiseFunc(double* A, TLineWidth LineWidth, int width, int height, const TMatrixFunc& func) {
  TW_MATRIX_ASSERT(width > 0 && height > 0, "Dimension Error");
  TW_MATRIX_ASSERT(LineWidth >= 8 * TLineWidth{width}, "Dimension Error");
  for (int y = 0; y < height; ++y) {
    double* a = RowOf(A, LineWidth, y);
    // The return value is not used, so func changes the element through its argument. Calls run
    // left to right and top to bottom, which matters to a func that keeps state.
    for (int x = 0; x < width; ++x) func(a[x]);
  }
}

void KernelElementwiseFunc(double* A, TLineWidth LineWidth, int width, int height, const TMatrixMtxRefFunc& func) {
  TW_MATRIX_ASSERT(width > 0 && height > 0, "Dimension Error");
  TW_MATRIX_ASSERT(LineWidth >= 8 * TLineWidth{width}, "Dimension Error");
  for (int y = 0; y < height; ++y) {
    double* a = RowOf(A, LineWidth, y);
    // func also gets the matrix and the position, x being the column and y the row. If it reads
    // other elements, those earlier in row order have already been through func.
    for (int x = 0; x < width; ++x) func(a[x], A, LineWidth, x, y);
  }
}

void KernelConvolve(double* dest, const double* A, const double* B, int count, int filterLen) {
  for (int i = 0; i < count; ++i) {
    // The window ends at A[i], so the first output reads filterLen - 1 values in front of A, which
    // the caller must provide. B runs in the same direction as the data, its last weight meeting
    // A[i]: weights 1, 2, 3 over 4, 5, 6 give 4 + 10 + 18 = 32.
    const double* a = A + (i - filterLen + 1);
    double sum = 0;
    for (int j = 0; j < filterLen; ++j) sum += a[j] * B[j];
    // Written while later windows are still to be read, so dest must not overlap the input.
    dest[i] = sum;
  }
}

void KernelApplyPlaneRot(int N, double* X, TLineWidth incX, double* Y, TLineWidth incY, double c, double s) {
  for (int i = 0; i < N; ++i) {
    double& x = *ByteStep(X, i * incX);
    double& y = *ByteStep(Y, i * incY);
    // Both old values are kept because each result needs both. With c = 0.6 and s = 0.8 the pair
    // (3, 4) becomes (5, 0), the form GeneratePlaneRot aims for.
    const double ox = x;
    const double oy = y;
    x = c * ox + s * oy;
    y = c * oy - s * ox;
  }
}

namespace {

// Rotation of rows i and i+1 of every column; skipped where (C, S) is the identity (1, 0).
void RotateRowPair(int width, double* A, TLineWidth LineWidth, int i, double c, double s) {
  // Besides saving work, this leaves rows with infinities as they are; computing them would give 0
  // * infinity, a NaN.
  if (c == 1 && s == 0) return;
  double* upper = RowOf(A, LineWidth, i);
  double* lower = RowOf(A, LineWidth, i + 1);
  for (int x = 0; x < width; ++x) {
    const double t = lower[x];
    const double u = upper[x];
    // The lower row is written first, which is harmless because t and u hold the old values.
    lower[x] = c * t - s * u;
    upper[x] = s * t + c * u;
  }
}

// Rotation of columns i and i+1 of one row; never skipped.
void RotateColumnPair(double* row, int i, double c, double s) {
  // Same formulas as RotateRowPair, with column i in the place of the upper row.
  const double e = row[i + 1];
  const double d = row[i];
  row[i + 1] = c * e - s * d;
  row[i] = s * e + c * d;
}

}  // namespace

void KernelRotSeqRowsForward(int width, int height, double* A, TLineWidth LineWidth, const double* C, const double* S) {
  // Needs height - 1 pairs in C and S; a single row is left alone. Rotation i changes row i + 1,
  // which rotation i + 1 then takes as input, so the order matters. With c = 0 and s = 1
  // throughout, the column 1, 2, 3 becomes 2, -1, 3 and then 2, 3, 1.
  for (int i = 0; i < height - 1; ++i) RotateRowPair(width, A, LineWidth, i, C[i], S[i]);
}

void KernelRotSeqRowsBackward(int width, int height, double* A, TLineWidth LineWidth, const double* C,
                              const double* S) {
  // The same pairs from the bottom up. The column 1, 2, 3 with c = 0 and s = 1 becomes 1, 3, -2
  // and then 3, -1, -2, unlike the forward result.
  for (int i = height - 2; i >= 0; --i) RotateRowPair(width, A, LineWidth, i, C[i], S[i]);
}

void KernelRotSeqColumnsForward(int width, int height, double* A, TLineWidth LineWidth, const double* C,
                                const double* S) {
  // A column rotation combines values of one row only, so each row can run through the whole
  // sequence before the next. C and S hold width - 1 pairs.
  for (int y = 0; y < height; ++y) {
    double* row = RowOf(A, LineWidth, y);
    for (int i = 0; i < width - 1; ++i) RotateColumnPair(row, i, C[i], S[i]);
  }
}

void KernelRotSeqColumnsBackward(int width, int height, double* A, TLineWidth LineWidth, const double* C,
                                 const double* S) {
  for (int y = 0; y < height; ++y) {
    double* row = RowOf(A, LineWidth, y);
    // Goes from the last column pair to the first; as in the row version, reversing the order
    // gives a different result.
    for (int i = width - 2; i >= 0; --i) RotateColumnPair(row, i, C[i], S[i]);
  }
}

}  // namespace tidewell::plain
