// Plain kernels: matrix products, triangular products, matrix-vector products, rank updates and the
// Winograd form of Strassen's multiplication.

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "matrix/kernel_addressing.h"
#include "matrix/matrix_errors.h"
#include "matrix/simple_matrix_operations.h"

namespace tidewell::plain {

namespace {

// dest rows y0..y0+rows-1 = mt1 rows times mt2. Every element accumulates its products in ascending inner
// index, starting from 0, exactly like a dot product; four rows share each row of mt2 while it is in cache.
void MultRows(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int inner, int rows,
              int cols, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  // dest must not overlap mt1 or mt2: its rows are cleared before the products are formed, and
  // __restrict lets the compiler assume that writes to dest leave mt2 unchanged.
  int y = 0;
  // Ten rows, for example, run as blocks at y = 0 and y = 4, and rows 8 and 9 are left to the
  // single-row loop below.
  for (; y + 4 <= rows; y += 4) {
    double* __restrict d0 = RowOf(dest, destLineWidth, y);
    double* __restrict d1 = RowOf(dest, destLineWidth, y + 1);
    double* __restrict d2 = RowOf(dest, destLineWidth, y + 2);
    double* __restrict d3 = RowOf(dest, destLineWidth, y + 3);
    const double* a0 = RowOf(mt1, LineWidth1, y);
    const double* a1 = RowOf(mt1, LineWidth1, y + 1);
    const double* a2 = RowOf(mt1, LineWidth1, y + 2);
    const double* a3 = RowOf(mt1, LineWidth1, y + 3);
    // Clearing first makes the kernel overwrite dest instead of adding to it. The Strassen step
    // depends on this when it stores a new product in a block of C that still holds an old one.
    for (int x = 0; x < cols; ++x) d0[x] = d1[x] = d2[x] = d3[x] = 0;
    for (int k = 0; k < inner; ++k) {
      const double* __restrict b = RowOf(mt2, LineWidth2, k);
      // One element of each mt1 row scales the whole of row k of mt2, so the column loop walks
      // contiguous memory and never steps down a column.
      const double c0 = a0[k], c1 = a1[k], c2 = a2[k], c3 = a3[k];
      for (int x = 0; x < cols; ++x) {
        d0[x] += c0 * b[x];
        d1[x] += c1 * b[x];
        d2[x] += c2 * b[x];
        d3[x] += c3 * b[x];
      }
    }
  }
  for (; y < rows; ++y) {
    double* __restrict d = RowOf(dest, destLineWidth, y);
    const double* a = RowOf(mt1, LineWidth1, y);
    for (int x = 0; x < cols; ++x) d[x] = 0;
    for (int k = 0; k < inner; ++k) {
      const double* __restrict b = RowOf(mt2, LineWidth2, k);
      const double c = a[k];
      for (int x = 0; x < cols; ++x) d[x] += c * b[x];
    }
  }
}

// Shared precondition of the direct and the Strassen product: the width of the first matrix must
// match the height of the second.
void CheckMultDirect(TLineWidth destLineWidth, int width1, int height1, int width2, int height2, TLineWidth LineWidth1,
                     TLineWidth LineWidth2) {
  TW_MATRIX_ASSERT(width1 > 0 && height1 > 0 && width1 == height2, "Dimension error");
  // Line widths count bytes, so 100 columns need at least 800. A larger value is allowed and
  // leaves a gap after each row, which is what a block inside a bigger matrix looks like.
  TW_MATRIX_ASSERT(destLineWidth >= 8 * TLineWidth{width2} && LineWidth1 >= 8 * TLineWidth{width1} &&
                       LineWidth2 >= 8 * TLineWidth{width2},
                   "Line widths do not match");
}

// dest(x, y) += X[y] * Y[x]: the product term of the inner index that the Strassen halves leave out.
void StrassenPeelUpdate(double* dest, TLineWidth destLineWidth, const double* X, const double* Y, int width2,
                        int height1, TLineWidth LineWidth1) {
  for (int y = 0; y < height1; ++y) {
    double* d = RowOf(dest, destLineWidth, y);
    // X is read down a column with the stride of its matrix and Y along a contiguous row, so the
    // update is an outer product over all height1 x width2 elements.
    const double xv = *RowOf(X, LineWidth1, y);
    for (int x = 0; x < width2; ++x) d[x] += xv * Y[x];
  }
}

// C = A * B in Winograd's arrangement: seven half-size products and fifteen block additions or
// subtractions, where a plain split needs eight products. The blocks of C double as storage for
// intermediate products, so the steps below depend on their order and C must not overlap A or B.
// mem supplies S, T and the scratch space of the deeper levels.
void StrassenMultStep(double* C, TLineWidth LWC, const double* A, const double* B, int width1, int height1, int width2,
                      int /*height2*/, TLineWidth LWA, TLineWidth LWB, double* mem) {
  // All three dimensions must exceed 32 for a split. Size 32 is multiplied directly, while 33
  // splits into halves of 16 and leaves its odd index to StrassenFinishOdd.
  if (!(width1 > 32 && height1 > 32 && width2 > 32)) {
    MultRows(C, LWC, A, B, width1, height1, width2, LWA, LWB);
    return;
  }
  const int h = width1 / 2;   // inner
  const int o = height1 / 2;  // rows
  const int u = width2 / 2;   // columns
  const double* A11 = A;
  const double* A12 = A + h;
  const double* A21 = RowOf(A, LWA, o);
  const double* A22 = RowOf(A, LWA, o) + h;
  const double* B11 = B;
  const double* B12 = B + u;
  const double* B21 = RowOf(B, LWB, h);
  const double* B22 = RowOf(B, LWB, h) + u;
  double* C11 = C;
  double* C12 = C + u;
  double* C21 = RowOf(C, LWC, o);
  double* C22 = RowOf(C, LWC, o) + u;
  // S first holds o x h sums of A blocks and later the o x u product A11 * B11, so it gets room
  // for the wider of the two; T holds h x u sums of B blocks. The seven products run one after
  // another and can therefore share the memory from next onwards.
  double* S = mem;
  double* T = mem + static_cast<std::ptrdiff_t>(o) * std::max(u, h);
  double* next = T + static_cast<std::ptrdiff_t>(h) * u;
  // The scratch blocks are packed without gaps, so their strides follow from the block widths,
  // whereas the quadrants of A, B and C keep the strides of the matrices they lie in.
  const TLineWidth LWS = 8 * TLineWidth{h};
  const TLineWidth LWT = 8 * TLineWidth{u};
  const TLineWidth LWSq = 8 * TLineWidth{u};  // S when it holds the o x u product A11 * B11

  // Worked example for these steps, with each block taken as one number, A = (1 2; 3 4) and B = (5
  // 6; 7 8): S = 1 - 3 = -2 and T = 8 - 6 = 2, so C21 holds -4 until the products are combined.
  KernelSub(S, LWS, A11, A21, h, o, LWA, LWA);
  KernelSub(T, LWT, B22, B12, u, h, LWB, LWB);
  StrassenMultStep(C21, LWC, S, T, h, o, u, h, LWS, LWT, next);
  // S = 3 + 4 = 7 and T = 6 - 5 = 1, so C22 holds 7.
  KernelAdd(S, LWS, A21, A22, h, o, LWA, LWA);
  KernelSub(T, LWT, B12, B11, u, h, LWB, LWB);
  StrassenMultStep(C22, LWC, S, T, h, o, u, h, LWS, LWT, next);
  // S and T are now built from their previous values, so this group cannot move ahead of the one
  // above: S = 7 - 1 = 6, T = 8 - 1 = 7, and C12 holds 42.
  KernelSub(S, LWS, S, A11, h, o, LWS, LWA);
  KernelSub(T, LWT, B22, T, u, h, LWB, LWT);
  StrassenMultStep(C12, LWC, S, T, h, o, u, h, LWS, LWT, next);
  // S = 2 - 6 = -4 and C11 takes -4 * 8 = -32. That is the last use of S as a sum, which frees it
  // to receive A11 * B11 = 5 in the next product. T is left alone because its 7 is needed again
  // further down.
  KernelSub(S, LWS, A12, S, h, o, LWA, LWS);
  StrassenMultStep(C11, LWC, S, B22, h, o, u, h, LWS, LWB, next);
  StrassenMultStep(S, LWSq, A11, B11, h, o, u, h, LWA, LWB, next);
  // In the example C12 = 5 + 42 = 47, C21 = 47 - 4 = 43, C12 = 47 + 7 = 54, C22 = 43 + 7 = 50 and
  // C12 = 54 - 32 = 22. C21 has to read C12 before C22 is added to it, and C12 has to read C22
  // before that block gets its final value.
  KernelAdd(C12, LWC, S, C12, u, o, LWSq, LWC);
  KernelAdd(C21, LWC, C12, C21, u, o, LWC, LWC);
  KernelAdd(C12, LWC, C12, C22, u, o, LWC, LWC);
  KernelAdd(C22, LWC, C21, C22, u, o, LWC, LWC);
  KernelAdd(C12, LWC, C12, C11, u, o, LWC, LWC);
  // T = 7 - 7 = 0, so C11 = 4 * 0 = 0 and C21 = 43 - 0 = 43. C11 can be overwritten here because
  // its earlier -32 has already gone into C12.
  KernelSub(T, LWT, T, B21, u, h, LWT, LWB);
  StrassenMultStep(C11, LWC, A22, T, h, o, u, h, LWA, LWT, next);
  KernelSub(C21, LWC, C21, C11, u, o, LWC, LWC);
  // C11 = 2 * 7 = 14, and adding the 5 kept in S gives 19, which completes the example as (19 22;
  // 43 50).
  StrassenMultStep(C11, LWC, A12, B21, h, o, u, h, LWA, LWB, next);
  KernelAdd(C11, LWC, S, C11, u, o, LWSq, LWC);

  // The halves were rounded down, so for an odd size the blocks above do not cover the whole
  // product.
  StrassenFinishOdd(C, LWC, A, B, width1, height1, width2, LWA, LWB);
}

}  // namespace

void StrassenFinishOdd(double* C, TLineWidth LWC, const double* A, const double* B, int width1, int height1,
                       int width2, TLineWidth LWA, TLineWidth LWB) {
  const bool oddInner = width1 % 2 != 0;
  const bool oddRows = height1 % 2 != 0;
  const bool oddCols = width2 % 2 != 0;
  if (!oddInner && !oddRows && !oddCols) return;
  // Whatever the halves left out is computed directly, with the even part of the inner index; an odd inner
  // index then adds its last term to every element.
  const int inner = oddInner ? width1 - 1 : width1;
  const int lastRow = height1 - 1;
  const int lastCol = width2 - 1;
  // With an odd height this stops above the last row, because the row step below also computes the
  // corner element. For 33 x 33 by 33, this fills rows 0 to 31 of column 32 and the row step fills
  // columns 0 to 32 of row 32.
  if (oddCols) MultRows(C + lastCol, LWC, A, B + lastCol, inner, oddRows ? lastRow : height1, 1, LWA, LWB);
  if (oddRows) MultRows(RowOf(C, LWC, lastRow), LWC, RowOf(A, LWA, lastRow), B, inner, 1, width2, LWA, LWB);
  // This has to come last: MultRows clears the elements it computes, so a term added earlier would
  // be lost in the odd row and column.
  if (oddInner) StrassenPeelUpdate(C, LWC, A + inner, RowOf(B, LWB, inner), width2, height1, LWA);
}

void KernelMultDirect(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                      int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  CheckMultDirect(destLineWidth, width1, height1, width2, height2, LineWidth1, LineWidth2);
  MultRows(dest, destLineWidth, mt1, mt2, width1, height1, width2, LineWidth1, LineWidth2);
}

void KernelMultStrassen(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                        int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  CheckMultDirect(destLineWidth, width1, height1, width2, height2, LineWidth1, LineWidth2);
  if (!(width1 > 32 && height1 > 32 && height2 > 32)) {
    MultRows(dest, destLineWidth, mt1, mt2, width1, height1, width2, LineWidth1, LineWidth2);
    return;
  }
  // The smallest dimension determines the recursion depth, since StrassenMultStep stops as soon as
  // one dimension is 32 or less.
  std::int64_t d = std::min({height1, width1, width2});
  std::int64_t h = height1, w1 = width1, w2 = width2, total = 0;
  // Adds up the scratch bytes per level, using the sizes before halving, which cover the halved
  // blocks a level stores. For 100 x 100 by 100 the passes add 160000 and 40000 bytes, or 25000
  // doubles, while the two levels store 5000 and 1250 doubles.
  while (d > 32) {
    d /= 2;
    total += 8 * (h * std::max(w2, w1) + w1 * w2);
    w1 /= 2;
    h /= 2;
    w2 /= 2;
  }
  // One allocation serves the whole recursion: each level takes S and T from the front and hands
  // the rest down.
  std::vector<double> mem(static_cast<std::size_t>(total / 8));
  StrassenMultStep(dest, destLineWidth, mt1, mt2, width1, height1, width2, height2, LineWidth1, LineWidth2, mem.data());
}

void KernelMultT2(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1, int height1,
                  int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  TW_MATRIX_ASSERT(width1 > 0 && height1 > 0 && width2 == width1, "Dimension error");
  // dest gets one column per row of mt2, so its stride is checked against height2 and not against
  // width2.
  TW_MATRIX_ASSERT(destLineWidth >= 8 * TLineWidth{height2}, "Destination width error");
  const int n = width1;
  for (int i = 0; i < height1; ++i) {
    const double* a = RowOf(mt1, LineWidth1, i);
    double* d = RowOf(dest, destLineWidth, i);
    int j = 0;
    // Four independent dot products at once; each still sums in ascending index order.
    for (; j + 4 <= height2; j += 4) {
      const double* b0 = RowOf(mt2, LineWidth2, j);
      const double* b1 = RowOf(mt2, LineWidth2, j + 1);
      const double* b2 = RowOf(mt2, LineWidth2, j + 2);
      const double* b3 = RowOf(mt2, LineWidth2, j + 3);
      // The sums stay in locals until the inner loop ends, but row a is read again for the next
      // four columns, so dest must not overlap mt1.
      double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      for (int k = 0; k < n; ++k) {
        s0 += a[k] * b0[k];
        s1 += a[k] * b1[k];
        s2 += a[k] * b2[k];
        s3 += a[k] * b3[k];
      }
      d[j] = s0;
      d[j + 1] = s1;
      d[j + 2] = s2;
      d[j + 3] = s3;
    }
    // Handles the remaining rows of mt2: with height2 = 7, one block of four is followed by three
    // single dot products.
    for (; j < height2; ++j) {
      const double* b = RowOf(mt2, LineWidth2, j);
      double s = 0;
      for (int k = 0; k < n; ++k) s += a[k] * b[k];
      d[j] = s;
    }
  }
}

void KernelTriaMultT1UnitLower(double* dest, TLineWidth destLineWidth, const double* mt1, TLineWidth LineWidth1,
                               const double* mt2, TLineWidth LineWidth2, int width1, int height1, int width2,
                               int height2) {
  TW_MATRIX_ASSERT(width1 > 0 && height1 > 0 && height2 == height1, "Dimension error");
  // dest (width2 x width1) = transpose(mt1) * L, L = mt2 with a unit diagonal and zeros above it.
  for (int i = 0; i < width1; ++i) {
    double* d = RowOf(dest, destLineWidth, i);
    for (int j = 0; j < width2; ++j) {
      // This is the term of the unit diagonal, taken without reading mt2. A column j at or beyond
      // height1 has no diagonal element and no rows below it, so it comes out as 0.
      double v = j < height1 ? RowOf(mt1, LineWidth1, j)[i] : 0.0;
      // Starts below the diagonal because L is zero above it. With column i of mt1 = (1, 2) and
      // mt2 holding 3 at row 1, column 0, the results are 1 + 2 * 3 = 7 and 2.
      for (int k = j + 1; k < height2; ++k) v += RowOf(mt1, LineWidth1, k)[i] * RowOf(mt2, LineWidth2, k)[j];
      d[j] = v;
    }
  }
}

void KernelTriaMultT2UnitUpper(double* dest, TLineWidth destLineWidth, const double* mt1, TLineWidth LineWidth1,
                               const double* mt2, TLineWidth LineWidth2, int width1, int height1, int width2,
                               int height2) {
  TW_MATRIX_ASSERT(width1 > 0 && height1 > 0 && width2 == width1, "Dimension error");
  TW_MATRIX_ASSERT(height2 == width1, "Width1 <> height1");
  // dest (height2 x height1) = mt1 * transpose(U), U = mt2 with a unit diagonal and zeros below it. Columns run
  // in ascending order and each reads only columns at or right of itself, so dest may be mt1.
  for (int i = 0; i < height1; ++i) {
    const double* a = RowOf(mt1, LineWidth1, i);
    double* d = RowOf(dest, destLineWidth, i);
    for (int j = 0; j < height2; ++j) {
      const double* u = RowOf(mt2, LineWidth2, j);
      // Starting from a[j] supplies the diagonal term. The value must be read before d[j] is
      // stored, since both can be the same element.
      double v = a[j];
      for (int k = j + 1; k < width1; ++k) v += a[k] * u[k];
      d[j] = v;
    }
  }
}

void KernelTriaMultT2UpperInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                  int width1, int height1, int width2, int height2) {
  TW_MATRIX_ASSERT(width1 > 0 && height1 > 0 && width2 == width1, "Dimension error");
  TW_MATRIX_ASSERT(height2 == width1, "width1 <> height2");
  for (int i = 0; i < height1; ++i) {
    double* a = RowOf(mt1, LineWidth1, i);
    // Ascending order makes the update in place possible: column j needs a[j] and the elements to
    // its right, which still hold their old values. Row (1, 2) with U = (3 4; 0 5) becomes 1 * 3 +
    // 2 * 4 = 11 and 2 * 5 = 10.
    for (int j = 0; j < width1; ++j) {
      const double* u = RowOf(mt2, LineWidth2, j);
      double v = 0;
      for (int k = j; k < width1; ++k) v += a[k] * u[k];
      a[j] = v;
    }
  }
}

void KernelTriaMultT2UnitLowerInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                      int width1, int height1, int width2, int height2) {
  TW_MATRIX_ASSERT(width1 > 0 && height1 > 0 && height2 == width1, "Dimension error");
  TW_MATRIX_ASSERT(width2 == width1, "Widths need to be the same");
  for (int i = 0; i < height1; ++i) {
    double* a = RowOf(mt1, LineWidth1, i);
    // Column m needs the old values to its left, so the columns run from right to left. Column 0
    // has nothing to its left and a unit diagonal, so it stays as it is and the loop ends at 1.
    for (int m = width1 - 1; m >= 1; --m) {
      const double* l = RowOf(mt2, LineWidth2, m);
      double v = 0;
      for (int k = 0; k < m; ++k) v += a[k] * l[k];
      a[m] += v;
    }
  }
}

void KernelTriaMultUpperInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                int width1, int height1, int width2, int height2) {
  TW_MATRIX_ASSERT(width1 > 0 && height1 > 0 && height2 == width1, "Dimension error");
  TW_MATRIX_ASSERT(width2 == width1, "Widths need to be the same");
  for (int i = 0; i < height1; ++i) {
    double* a = RowOf(mt1, LineWidth1, i);
    // Runs from right to left because column c reads columns 0 to c. Row (1, 2) with U = (3 4; 0
    // 5) gives 1 * 4 + 2 * 5 = 14 and then 1 * 3 = 3; in ascending order the second column would
    // use the new 3 and yield 22.
    for (int c = width2 - 1; c >= 0; --c) {
      double v = 0;
      for (int j = 0; j <= c; ++j) v += a[j] * RowOf(mt2, LineWidth2, j)[c];
      a[c] = v;
    }
  }
}

void KernelTriaMultUnitUpperInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                    int width1, int height1, int width2, int height2) {
  TW_MATRIX_ASSERT(width1 > 0 && height1 > 0 && height2 == width1, "Dimension error");
  TW_MATRIX_ASSERT(width2 == width1, "Widths need to be the same");
  for (int i = 0; i < height1; ++i) {
    double* a = RowOf(mt1, LineWidth1, i);
    // Right to left for the same reason as in KernelTriaMultUpperInPlace. The unit diagonal is
    // covered by adding to a[j] instead of replacing it, so column 0 needs no step.
    for (int j = width2 - 1; j >= 1; --j) {
      double v = 0;
      for (int k = 0; k < j; ++k) v += a[k] * RowOf(mt2, LineWidth2, k)[j];
      a[j] += v;
    }
  }
}

namespace {

// beta * old + alpha * product, where a zero beta does not read the old value (it may be uninitialised
// memory) and a zero alpha does not use the product (so not-a-number values of the matrix cannot leak in).
double Blend(double old, double product, double alpha, double beta) {
  const double scaledOld = beta == 0 ? 0.0 : beta * old;
  if (alpha == 0) return scaledOld;
  // With a zero beta the product is returned without adding 0.0, which would turn a negative zero
  // into a positive one.
  return beta == 0 ? alpha * product : scaledOld + alpha * product;
}

}  // namespace

void KernelMatVecMult(double* dest, TLineWidth destLineWidth, const double* mt1, const double* V,
                      TLineWidth LineWidthMT, TLineWidth LineWidthV, int width, int height, double alpha, double beta) {
  // An empty dimension returns before beta is applied, so dest is then left unscaled. With alpha 0
  // and beta 1 the result would equal the old dest anyway.
  if (width == 0 || height == 0 || (alpha == 0 && beta == 1)) return;
  int y = 0;
  // With alpha 0 the block loop is skipped and y stays 0, so the loop further down handles all
  // rows and applies beta without reading mt1 or V.
  if (alpha != 0) {
    for (; y + 4 <= height; y += 4) {
      const double* a0 = RowOf(mt1, LineWidthMT, y);
      const double* a1 = RowOf(mt1, LineWidthMT, y + 1);
      const double* a2 = RowOf(mt1, LineWidthMT, y + 2);
      const double* a3 = RowOf(mt1, LineWidthMT, y + 3);
      double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      for (int x = 0; x < width; ++x) {
        const double v = *RowOf(V, LineWidthV, x);
        s0 += a0[x] * v;
        s1 += a1[x] * v;
        s2 += a2[x] * v;
        s3 += a3[x] * v;
      }
      // These four results are stored before later rows read V again, so dest must not overlap V.
      double* d = RowOf(dest, destLineWidth, y);
      *d = Blend(*d, s0, alpha, beta);
      d = RowOf(dest, destLineWidth, y + 1);
      *d = Blend(*d, s1, alpha, beta);
      d = RowOf(dest, destLineWidth, y + 2);
      *d = Blend(*d, s2, alpha, beta);
      d = RowOf(dest, destLineWidth, y + 3);
      *d = Blend(*d, s3, alpha, beta);
    }
  }
  for (; y < height; ++y) {
    double s = 0;
    if (alpha != 0) {
      const double* a = RowOf(mt1, LineWidthMT, y);
      for (int x = 0; x < width; ++x) s += a[x] * *RowOf(V, LineWidthV, x);
    }
    double* d = RowOf(dest, destLineWidth, y);
    *d = Blend(*d, s, alpha, beta);
  }
}

void KernelMatVecMultT(double* dest, TLineWidth destLineWidth, const double* mt1, const double* V,
                       TLineWidth LineWidthMT, TLineWidth LineWidthV, int width, int height, double alpha,
                       double beta) {
  if (width == 0 || height == 0 || (alpha == 0 && beta == 1)) return;
  // Row-wise accumulation keeps the walk through mt1 contiguous but leaves each result unfinished
  // until the last row, hence one running sum per column.
  std::vector<double> sums(static_cast<std::size_t>(width), 0.0);
  if (alpha != 0) {
    for (int y = 0; y < height; ++y) {
      const double* a = RowOf(mt1, LineWidthMT, y);
      const double v = *RowOf(V, LineWidthV, y);
      for (int x = 0; x < width; ++x) sums[x] += a[x] * v;
    }
  }
  // dest is first touched here, after the last read of mt1 and V, so unlike in KernelMatVecMult it
  // may share memory with V.
  for (int x = 0; x < width; ++x) {
    double* d = RowOf(dest, destLineWidth, x);
    *d = Blend(*d, sums[x], alpha, beta);
  }
}

void KernelRank1Update(double* A, TLineWidth LineWidthA, int width, int height, const double* X, const double* Y,
                       TLineWidth incX, TLineWidth incY, double alpha) {
  for (int y = 0; y < height; ++y) {
    double* a = RowOf(A, LineWidthA, y);
    // alpha * X[y] is formed once per row and then multiplied by Y: alpha 2, X[y] 3 and Y[x] 4 add
    // 6 * 4 = 24. The steps may skip over memory, so a vector can be a column of a matrix.
    const double f = alpha * *ByteStep(X, y * incX);
    for (int x = 0; x < width; ++x) a[x] += f * *ByteStep(Y, x * incY);
  }
}

void KernelSymRankKUpdate(double* C, TLineWidth LineWidthC, const double* A, TLineWidth LineWidthA, int width,
                          int height, double alpha, double beta) {
  // As in KernelMatVecMult, an empty A returns without applying beta to C.
  if (width <= 0 || height <= 0) return;
  for (int i = 0; i < height; ++i) {
    const double* ai = RowOf(A, LineWidthA, i);
    double* c = RowOf(C, LineWidthC, i);
    // Stops at the diagonal because A * transpose(A) is symmetric: element (j, i) is the dot
    // product of rows i and j, the same as its mirror image.
    for (int j = 0; j <= i; ++j) {
      const double* aj = RowOf(A, LineWidthA, j);
      double s = 0;
      for (int k = 0; k < width; ++k) s += ai[k] * aj[k];
      c[j] = Blend(c[j], s, alpha, beta);
    }
  }
}

void KernelSolveLowerRightT(const double* L, TLineWidth LineWidthL, double* B, TLineWidth LineWidthB, int N,
                            int height) {
  if (N == 0 || height == 0) return;
  // Row by row (each row of B is independent): the same operations in the same order per element as a column
  // sweep, over contiguous memory.
  std::vector<double> recip(static_cast<std::size_t>(N));
  // Each diagonal element is divided once and reused for all rows of B. Multiplying by the
  // reciprocal can differ from a division in the last bit.
  for (int i = 0; i < N; ++i) recip[i] = 1 / RowOf(L, LineWidthL, i)[i];
  for (int y = 0; y < height; ++y) {
    double* b = RowOf(B, LineWidthB, y);
    // Forward substitution: when the loop reaches i, the contributions of all earlier unknowns are
    // already subtracted from b[i]. With L = (2 0; 1 4) and b = (6, 11), b[0] = 6 * 0.5 = 3, b[1]
    // = 11 - 1 * 3 = 8, and then 8 * 0.25 = 2.
    for (int i = 0; i < N; ++i) {
      b[i] *= recip[i];
      const double bi = b[i];
      for (int j = i + 1; j < N; ++j) {
        const double l = RowOf(L, LineWidthL, j)[i];
        // A zero in L leaves b[j] untouched even when bi is infinite or not a number, where the
        // multiplication would produce not-a-number.
        if (l == 0) continue;
        b[j] -= l * bi;
      }
    }
  }
}

}  // namespace tidewell::plain
