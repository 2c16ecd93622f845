// The AVX level of the kernels, built with -mavx (see matrix/CMakeLists.txt), so every instruction is VEX-encoded
// and no AVX2 instruction appears: the products shared with the FMA level (matrix_mult_256.inc,
// matrix_products_256.inc, matrix_product_front_ends.inc), here with separate multiplies and adds, and this
// level's own four-lane bodies of the element-wise, move and reduction slots, which the FMA level installs too.
//
// Every body walks a row left to right in steps of 16 elements (four vectors), then of 2 (half vectors), then one
// last element of an odd width, unless its comment says otherwise. Each takes aligned loads and stores when every
// pointer and line width it touches is a multiple of 32 bytes, unaligned ones otherwise; both run the same
// arithmetic. A single contiguous column (width 1, line width 8) is taken as one row of height elements where
// its comment says so.
//
// Orders of summation of the row reductions (the column reductions add each column down the rows in order, as
// the plain kernels do, and equal them bit for bit):
// - sum: two four-lane accumulators A and B, A taking elements 0-3 and 8-11 of each 16-step and B 4-7 and 12-15;
//   then A + B, its upper half added onto the lower one; the 2-steps into that half; the last element into its
//   low lane; then low lane + high lane;
// - squared deviations (variance): one four-lane accumulator over the 16-steps, its upper half added onto the
//   lower one, then the 2-steps, the last element into the low lane, low + high lane;
// - sum of squares (norm, normalisation): one four-lane accumulator over the 16-steps and one half-vector
//   accumulator over the 2-steps and last elements (the last into its low lane), over all rows for the norm and
//   per row for the normalisation; the four-lane one folded (upper half onto lower) and added to the half one,
//   then low + high lane.
//
// The bodies are shared as source and have internal linkage: this file keeps its own copy built with its own
// flags, and uses no inline function or template of a header shared with files built with other flags.

#if defined(__x86_64__) || defined(__i386__)

#include "matrix/avx_matrix_operations.h"

#include <immintrin.h>

#include <cfloat>
#include <cstdint>
#include <cstdlib>

#include "matrix/kernel_addressing.h"
#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_errors.h"
#include "matrix/simple_matrix_operations.h"

namespace tidewell::avx {

namespace {
__m128d MulAdd(__m128d a, __m128d b, __m128d acc) {
  return _mm_add_pd(acc, _mm_mul_pd(a, b));
}
__m256d MulAdd4(__m256d a, __m256d b, __m256d acc) {
  return _mm256_add_pd(acc, _mm256_mul_pd(a, b));
}
}  // namespace

// In this order: each part uses the ones above it.
#include "matrix/matrix_mult_256.inc"

#include "matrix/matrix_products_256.inc"

#include "matrix/matrix_product_front_ends.inc"

namespace {

// ---------------------------------------------------------------------------------------------------------
// Element-wise bodies: every element gets exactly the plain kernel's operation.

struct TAdd4 {
  Vec4 V4(Vec4 a, Vec4 b) const { return _mm256_add_pd(a, b); }
  Vec2 V2(Vec2 a, Vec2 b) const { return _mm_add_pd(a, b); }
  double S(double a, double b) const { return a + b; }
};
struct TSub4 {
  Vec4 V4(Vec4 a, Vec4 b) const { return _mm256_sub_pd(a, b); }
  Vec2 V2(Vec2 a, Vec2 b) const { return _mm_sub_pd(a, b); }
  double S(double a, double b) const { return a - b; }
};
struct TMul4 {
  Vec4 V4(Vec4 a, Vec4 b) const { return _mm256_mul_pd(a, b); }
  Vec2 V2(Vec2 a, Vec2 b) const { return _mm_mul_pd(a, b); }
  double S(double a, double b) const { return a * b; }
};
struct TDiv4 {
  Vec4 V4(Vec4 a, Vec4 b) const { return _mm256_div_pd(a, b); }
  Vec2 V2(Vec2 a, Vec2 b) const { return _mm_div_pd(a, b); }
  double S(double a, double b) const { return a / b; }
};

template <bool Aligned, typename Op>
void BinaryRow4(double* d, const double* a, const double* b, std::int64_t n, Op op) {
  std::int64_t x = 0;
  for (; x + 16 <= n; x += 16) {
    const Vec4 r0 = op.V4(Ld4<Aligned>(a + x), Ld4<Aligned>(b + x));
    const Vec4 r1 = op.V4(Ld4<Aligned>(a + x + 4), Ld4<Aligned>(b + x + 4));
    const Vec4 r2 = op.V4(Ld4<Aligned>(a + x + 8), Ld4<Aligned>(b + x + 8));
    const Vec4 r3 = op.V4(Ld4<Aligned>(a + x + 12), Ld4<Aligned>(b + x + 12));
    St4<Aligned>(d + x, r0);
    St4<Aligned>(d + x + 4, r1);
    St4<Aligned>(d + x + 8, r2);
    St4<Aligned>(d + x + 12, r3);
  }
  for (; x + 2 <= n; x += 2) St2<Aligned>(d + x, op.V2(Ld2<Aligned>(a + x), Ld2<Aligned>(b + x)));
  if (x < n) d[x] = op.S(a[x], b[x]);
}

template <bool Aligned, typename Op>
void BinaryRows4(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, std::int64_t n, int rows,
                 TLineWidth LineWidth1, TLineWidth LineWidth2, Op op) {
  for (int y = 0; y < rows; ++y)
    BinaryRow4<Aligned>(RowOf(dest, destLineWidth, y), RowOf(mt1, LineWidth1, y), RowOf(mt2, LineWidth2, y), n, op);
}

// A single contiguous column (all three line widths 8) is one row of height elements.
template <typename Op>
void BinaryFrontEnd4(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                     int height, TLineWidth LineWidth1, TLineWidth LineWidth2, Op op) {
  if (Empty(width, height)) return;
  std::int64_t n = width;
  int rows = height;
  if (width == 1 && destLineWidth == 8 && LineWidth1 == 8 && LineWidth2 == 8) {
    n = height;
    rows = 1;
  }
  const bool aligned = Aligned32(dest) && Aligned32(mt1) && Aligned32(mt2) &&
                       (rows == 1 || (destLineWidth % 32 == 0 && LineWidth1 % 32 == 0 && LineWidth2 % 32 == 0));
  if (aligned)
    BinaryRows4<true>(dest, destLineWidth, mt1, mt2, n, rows, LineWidth1, LineWidth2, op);
  else
    BinaryRows4<false>(dest, destLineWidth, mt1, mt2, n, rows, LineWidth1, LineWidth2, op);
}

// In-place operations on one operand, with two constants p and q (broadcast once).
struct TAddValue4 {
  Vec4 V4(Vec4 x, Vec4 value, Vec4) const { return _mm256_add_pd(x, value); }
  Vec2 V2(Vec2 x, Vec2 value, Vec2) const { return _mm_add_pd(x, value); }
  double S(double x, double value, double) const { return x + value; }
};
struct TAddAndScale4 {
  Vec4 V4(Vec4 x, Vec4 off, Vec4 scale) const { return _mm256_mul_pd(_mm256_add_pd(x, off), scale); }
  Vec2 V2(Vec2 x, Vec2 off, Vec2 scale) const { return _mm_mul_pd(_mm_add_pd(x, off), scale); }
  double S(double x, double off, double scale) const { return (x + off) * scale; }
};
struct TScaleAndAdd4 {
  Vec4 V4(Vec4 x, Vec4 off, Vec4 scale) const { return _mm256_add_pd(_mm256_mul_pd(x, scale), off); }
  Vec2 V2(Vec2 x, Vec2 off, Vec2 scale) const { return _mm_add_pd(_mm_mul_pd(x, scale), off); }
  double S(double x, double off, double scale) const { return x * scale + off; }
};
struct TSqrt4 {
  Vec4 V4(Vec4 x, Vec4, Vec4) const { return _mm256_sqrt_pd(x); }
  Vec2 V2(Vec2 x, Vec2, Vec2) const { return _mm_sqrt_pd(x); }
  double S(double x, double, double) const { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(x), _mm_set_sd(x))); }
};
// The absolute value clears the sign bit: p is the mask with every other bit set.
struct TAbs4 {
  Vec4 V4(Vec4 x, Vec4 mask, Vec4) const { return _mm256_and_pd(x, mask); }
  Vec2 V2(Vec2 x, Vec2 mask, Vec2) const { return _mm_and_pd(x, mask); }
  double S(double x, double mask, double) const { return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(x), _mm_set_sd(mask))); }
};
double AbsMaskValue() {
  return _mm_cvtsd_f64(_mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll)));
}

// One body: rows of n elements; Odd with the single-element tail (an even width runs the body without it).
template <bool Aligned, bool Odd, typename Op>
void UnaryBody4(double* dest, TLineWidth LineWidth, std::int64_t n, int rows, const Op& op, double p, double q) {
  const Vec4 p4 = _mm256_set1_pd(p), q4 = _mm256_set1_pd(q);
  const Vec2 p2 = _mm_set1_pd(p), q2 = _mm_set1_pd(q);
  for (int y = 0; y < rows; ++y) {
    double* d = RowOf(dest, LineWidth, y);
    std::int64_t x = 0;
    for (; x + 16 <= n; x += 16) {
      const Vec4 r0 = op.V4(Ld4<Aligned>(d + x), p4, q4), r1 = op.V4(Ld4<Aligned>(d + x + 4), p4, q4);
      const Vec4 r2 = op.V4(Ld4<Aligned>(d + x + 8), p4, q4), r3 = op.V4(Ld4<Aligned>(d + x + 12), p4, q4);
      St4<Aligned>(d + x, r0);
      St4<Aligned>(d + x + 4, r1);
      St4<Aligned>(d + x + 8, r2);
      St4<Aligned>(d + x + 12, r3);
    }
    for (; x + 2 <= n; x += 2) St2<Aligned>(d + x, op.V2(Ld2<Aligned>(d + x), p2, q2));
    if constexpr (Odd) {
      if (x < n) d[x] = op.S(d[x], p, q);
    }
  }
}

// Nothing for an empty matrix; a single contiguous column is one row of height elements; then the body by
// alignment and parity.
template <typename Op>
void UnaryFrontEnd4(double* dest, TLineWidth LineWidth, int width, int height, const Op& op, double p, double q) {
  if (Empty(width, height)) return;
  std::int64_t n = width;
  int rows = height;
  if (width == 1 && LineWidth == 8) {
    n = height;
    rows = 1;
  }
  const bool aligned = Aligned32(dest) && (rows == 1 || LineWidth % 32 == 0);
  if (n % 2 == 0) {
    if (aligned)
      UnaryBody4<true, false>(dest, LineWidth, n, rows, op, p, q);
    else
      UnaryBody4<false, false>(dest, LineWidth, n, rows, op, p, q);
  } else {
    if (aligned)
      UnaryBody4<true, true>(dest, LineWidth, n, rows, op, p, q);
    else
      UnaryBody4<false, true>(dest, LineWidth, n, rows, op, p, q);
  }
}

// A vector added to (subtracted from) every row, or each row's element of it to the whole row: 8 elements per
// step, then single ones.
template <bool Aligned, typename Op>
void VecOpBody4(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height, bool RowWise,
                Op op) {
  for (int y = 0; y < height; ++y) {
    double* a = RowOf(A, LineWidthA, y);
    int x = 0;
    if (RowWise && incX == 8) {
      for (; x + 8 <= width; x += 8) {
        const Vec4 r0 = op.V4(Ld4<Aligned>(a + x), Ld4<Aligned>(B + x));
        const Vec4 r1 = op.V4(Ld4<Aligned>(a + x + 4), Ld4<Aligned>(B + x + 4));
        St4<Aligned>(a + x, r0);
        St4<Aligned>(a + x + 4, r1);
      }
      for (; x < width; ++x) a[x] = op.S(a[x], B[x]);
    } else if (RowWise) {
      for (; x < width; ++x) a[x] = op.S(a[x], *ByteStep(B, x * incX));
    } else {
      const double b = *ByteStep(B, y * incX);
      const Vec4 bb = _mm256_set1_pd(b);
      for (; x + 8 <= width; x += 8) {
        const Vec4 r0 = op.V4(Ld4<Aligned>(a + x), bb), r1 = op.V4(Ld4<Aligned>(a + x + 4), bb);
        St4<Aligned>(a + x, r0);
        St4<Aligned>(a + x + 4, r1);
      }
      for (; x < width; ++x) a[x] = op.S(a[x], b);
    }
  }
}

template <typename Op>
void VecOpFrontEnd4(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                    bool RowWise, Op op) {
  if (Empty(width, height)) return;
  if (Aligned32(A) && Aligned32(B) && LineWidthA % 32 == 0)
    VecOpBody4<true>(A, LineWidthA, B, incX, width, height, RowWise, op);
  else
    VecOpBody4<false>(A, LineWidthA, B, incX, width, height, RowWise, op);
}

// ---------------------------------------------------------------------------------------------------------
// Moves

template <bool Aligned>
void SwapBody4(double* A, double* B, int width) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const Vec4 a0 = Ld4<Aligned>(A + x), a1 = Ld4<Aligned>(A + x + 4), a2 = Ld4<Aligned>(A + x + 8),
               a3 = Ld4<Aligned>(A + x + 12);
    const Vec4 b0 = Ld4<Aligned>(B + x), b1 = Ld4<Aligned>(B + x + 4), b2 = Ld4<Aligned>(B + x + 8),
               b3 = Ld4<Aligned>(B + x + 12);
    St4<Aligned>(A + x, b0);
    St4<Aligned>(A + x + 4, b1);
    St4<Aligned>(A + x + 8, b2);
    St4<Aligned>(A + x + 12, b3);
    St4<Aligned>(B + x, a0);
    St4<Aligned>(B + x + 4, a1);
    St4<Aligned>(B + x + 8, a2);
    St4<Aligned>(B + x + 12, a3);
  }
  for (; x + 2 <= width; x += 2) {
    const Vec2 a = Ld2<Aligned>(A + x), b = Ld2<Aligned>(B + x);
    St2<Aligned>(A + x, b);
    St2<Aligned>(B + x, a);
  }
  if (x < width) {
    const double t = A[x];
    A[x] = B[x];
    B[x] = t;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Reductions (orders of summation at the top of the file).

template <bool Aligned>
double RowSum4(const double* s, int n) {
  Vec4 a = _mm256_setzero_pd(), b = a;
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    a = _mm256_add_pd(a, Ld4<Aligned>(s + x));
    b = _mm256_add_pd(b, Ld4<Aligned>(s + x + 4));
    a = _mm256_add_pd(a, Ld4<Aligned>(s + x + 8));
    b = _mm256_add_pd(b, Ld4<Aligned>(s + x + 12));
  }
  Vec2 h = Half(_mm256_add_pd(a, b));
  for (; x + 2 <= n; x += 2) h = _mm_add_pd(h, Ld2<Aligned>(s + x));
  double low = Lo(h);
  if (x < n) low = low + s[x];
  return low + Hi(h);
}

template <bool Aligned>
double RowSquaredDeviations4(const double* s, int n, double center) {
  const Vec4 c4 = _mm256_set1_pd(center);
  Vec4 acc = _mm256_setzero_pd();
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    for (int g = 0; g < 16; g += 4) {
      const Vec4 d = _mm256_sub_pd(Ld4<Aligned>(s + x + g), c4);
      acc = _mm256_add_pd(acc, _mm256_mul_pd(d, d));
    }
  }
  Vec2 h = Half(acc);
  const Vec2 c2 = _mm_set1_pd(center);
  for (; x + 2 <= n; x += 2) {
    const Vec2 d = _mm_sub_pd(Ld2<Aligned>(s + x), c2);
    h = _mm_add_pd(h, _mm_mul_pd(d, d));
  }
  double low = Lo(h);
  if (x < n) {
    const double d = s[x] - center;
    low = low + d * d;
  }
  return low + Hi(h);
}

// Squares of a row added into the four-lane accumulator (16-steps) and the half-vector one (2-steps, last
// element into its low lane).
template <bool Aligned>
void RowSquares4(const double* s, int n, Vec4& acc, Vec2& half) {
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    for (int g = 0; g < 16; g += 4) {
      const Vec4 v = Ld4<Aligned>(s + x + g);
      acc = _mm256_add_pd(acc, _mm256_mul_pd(v, v));
    }
  }
  for (; x + 2 <= n; x += 2) {
    const Vec2 v = Ld2<Aligned>(s + x);
    half = _mm_add_pd(half, _mm_mul_pd(v, v));
  }
  if (x < n) half = _mm_move_sd(half, _mm_set_sd(Lo(half) + s[x] * s[x]));
}
double SquaresTotal(Vec4 acc, Vec2 half) {
  const Vec2 t = _mm_add_pd(Half(acc), half);
  return Lo(t) + Hi(t);
}

double VarianceDivisor(int n, bool Unbiased) {
  if (!Unbiased) return n;
  return n - 1 < 1 ? 1.0 : static_cast<double>(n - 1);
}

void CheckReduction(TLineWidth destLineWidth, TLineWidth LineWidth, int width, bool RowWise, TLineWidth rowDest) {
  TW_MATRIX_ASSERT(LineWidth >= Bytes(width), "Dimension error");
  TW_MATRIX_ASSERT(RowWise ? destLineWidth >= rowDest : destLineWidth >= Bytes(width), "Dimension error");
}

// The operand of a reduction after the single-row form: a column-wise reduction of a single contiguous column is
// a row-wise one over one row of height elements. needsDest8: the form is taken only when destLineWidth is 8 as
// well (the results of the slot lie one destination line apart).
struct TReduction {
  int width, height;
  bool RowWise;
  bool aligned;
};
TReduction ReductionShape(const double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth,
                          int width, int height, bool RowWise, bool needsDest8) {
  TReduction r{width, height, RowWise, false};
  if (width == 1 && LineWidth == 8 && !RowWise && (!needsDest8 || destLineWidth == 8)) {
    r.width = height;
    r.height = 1;
    r.RowWise = true;
    r.aligned = Aligned32(dest) && Aligned32(Src);
    return r;
  }
  r.aligned = Aligned32(dest) && Aligned32(Src) && destLineWidth % 32 == 0 && LineWidth % 32 == 0;
  return r;
}

// A count (or a flag) as a type, for generic lambdas.
template <int N>
struct TCount {
  static constexpr int value = N;
};

// Column reductions add each column down the rows in order, as the plain kernels do, one lane per column. The
// running sums of a block of up to kColumnBlock columns wait in a small buffer while a strip of kColumnStrip rows
// passes, sixteen columns at a time in registers: the strip's rows are read front to back (a walk down single
// columns would meet rows a power of two apart in a few sets of the first-level cache), and the buffer is read
// and written once a strip.
constexpr int kColumnBlock = 256;
constexpr int kColumnStrip = 16;
enum TColumnTerm { ctValue, ctSquare, ctSquaredDeviation };

template <TColumnTerm Term>
Vec4 ColumnTerm4(Vec4 v, const double* center) {
  if constexpr (Term == ctSquaredDeviation) v = _mm256_sub_pd(v, _mm256_load_pd(center));
  if constexpr (Term != ctValue) v = _mm256_mul_pd(v, v);
  return v;
}
template <TColumnTerm Term>
double ColumnTerm(double v, const double* center) {
  if constexpr (Term == ctSquaredDeviation) v = v - *center;
  if constexpr (Term != ctValue) v = v * v;
  return v;
}

// out[c] := the sum down the rows of the term of column x + c, c < count <= kColumnBlock; center (32-byte
// aligned) holds each column's center for ctSquaredDeviation.
template <bool Aligned, TColumnTerm Term>
void ColumnBlockSums(const double* Src, TLineWidth LineWidth, int x, int count, int height, const double* center,
                     double* out) {
  alignas(32) double acc[kColumnBlock];
  for (int c = 0; c < count; ++c) acc[c] = 0;
  const int c4 = count - count % 4;
  for (int y0 = 0; y0 < height; y0 += kColumnStrip) {
    const int rows = height - y0 < kColumnStrip ? height - y0 : kColumnStrip;
    const double* s = RowOf(Src, LineWidth, y0) + x;
    int c = 0;
    for (; c + 16 <= c4; c += 16) {
      Vec4 a0 = _mm256_load_pd(acc + c), a1 = _mm256_load_pd(acc + c + 4), a2 = _mm256_load_pd(acc + c + 8),
           a3 = _mm256_load_pd(acc + c + 12);
      for (int r = 0; r < rows; ++r) {
        const double* row = RowOf(s, LineWidth, r) + c;
        a0 = _mm256_add_pd(a0, ColumnTerm4<Term>(Ld4<Aligned>(row), center + c));
        a1 = _mm256_add_pd(a1, ColumnTerm4<Term>(Ld4<Aligned>(row + 4), center + c + 4));
        a2 = _mm256_add_pd(a2, ColumnTerm4<Term>(Ld4<Aligned>(row + 8), center + c + 8));
        a3 = _mm256_add_pd(a3, ColumnTerm4<Term>(Ld4<Aligned>(row + 12), center + c + 12));
      }
      _mm256_store_pd(acc + c, a0);
      _mm256_store_pd(acc + c + 4, a1);
      _mm256_store_pd(acc + c + 8, a2);
      _mm256_store_pd(acc + c + 12, a3);
    }
    for (; c < c4; c += 4) {
      Vec4 a = _mm256_load_pd(acc + c);
      for (int r = 0; r < rows; ++r)
        a = _mm256_add_pd(a, ColumnTerm4<Term>(Ld4<Aligned>(RowOf(s, LineWidth, r) + c), center + c));
      _mm256_store_pd(acc + c, a);
    }
    for (; c < count; ++c)
      for (int r = 0; r < rows; ++r) acc[c] = acc[c] + ColumnTerm<Term>(RowOf(s, LineWidth, r)[c], center + c);
  }
  for (int c = 0; c < count; ++c) out[c] = acc[c];
}

// Runs body(x, count) over the blocks of columns.
template <typename Body>
void ForColumnBlocks(int width, Body body) {
  for (int x = 0; x < width; x += kColumnBlock) body(x, width - x < kColumnBlock ? width - x : kColumnBlock);
}

// Mean and variance of every row (RowWise) or column, handed to emit(index, mean, variance).
template <bool Aligned, typename Emit>
void MeanVariancePass4(const double* Src, TLineWidth LineWidth, int width, int height, bool RowWise, bool Unbiased,
                       bool wantVariance, Emit emit) {
  if (RowWise) {
    const double divisor = VarianceDivisor(width, Unbiased);
    for (int y = 0; y < height; ++y) {
      const double* s = RowOf(Src, LineWidth, y);
      const double mean = RowSum4<Aligned>(s, width) / width;
      emit(y, mean, wantVariance ? RowSquaredDeviations4<Aligned>(s, width, mean) / divisor : 0.0);
    }
    return;
  }
  const double divisor = VarianceDivisor(height, Unbiased);
  ForColumnBlocks(width, [&](int x, int count) {
    alignas(32) double mean[kColumnBlock], var[kColumnBlock];
    ColumnBlockSums<Aligned, ctValue>(Src, LineWidth, x, count, height, nullptr, mean);
    for (int c = 0; c < count; ++c) mean[c] = mean[c] / height;
    if (wantVariance) ColumnBlockSums<Aligned, ctSquaredDeviation>(Src, LineWidth, x, count, height, mean, var);
    for (int c = 0; c < count; ++c) emit(x + c, mean[c], wantVariance ? var[c] / divisor : 0.0);
  });
}

template <typename Emit>
void MeanVariance4(const TReduction& r, const double* Src, TLineWidth LineWidth, bool Unbiased, bool wantVariance,
                   Emit emit) {
  if (r.aligned)
    MeanVariancePass4<true>(Src, LineWidth, r.width, r.height, r.RowWise, Unbiased, wantVariance, emit);
  else
    MeanVariancePass4<false>(Src, LineWidth, r.width, r.height, r.RowWise, Unbiased, wantVariance, emit);
}

template <bool Aligned>
void SumBody4(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
              bool RowWise) {
  if (RowWise) {
    for (int y = 0; y < height; ++y) *RowOf(dest, destLineWidth, y) = RowSum4<Aligned>(RowOf(Src, LineWidth, y), width);
    return;
  }
  ForColumnBlocks(width, [&](int x, int count) {
    ColumnBlockSums<Aligned, ctValue>(Src, LineWidth, x, count, height, nullptr, dest + x);
  });
}

// MAXPD and MINPD: a > b ? a : b and a < b ? a : b, so with the element first a not-a-number element leaves the
// running value as it is (the plain kernels pass such elements over).
struct TMax4 {
  static constexpr double kStart = -DBL_MAX;
  static Vec4 V4(Vec4 a, Vec4 b) { return _mm256_max_pd(a, b); }
  static Vec2 V2(Vec2 a, Vec2 b) { return _mm_max_pd(a, b); }
  static Vec2 S(Vec2 a, Vec2 b) { return _mm_max_sd(a, b); }
};
struct TMin4 {
  static constexpr double kStart = DBL_MAX;
  static Vec4 V4(Vec4 a, Vec4 b) { return _mm256_min_pd(a, b); }
  static Vec2 V2(Vec2 a, Vec2 b) { return _mm_min_pd(a, b); }
  static Vec2 S(Vec2 a, Vec2 b) { return _mm_min_sd(a, b); }
};

// Two four-lane accumulators fed alternately by the 4-element groups of each 16-step; after each row both folded
// into a half-vector running value (B onto A, then the upper half onto the lower, then onto the running value),
// which the 2-steps and the last element (its low lane) update; finally the high lane onto the low one. Every
// accumulator starts at the most negative (maximum) or largest (minimum) finite double, so elements beyond
// +-1.7e308 are found too.
template <bool Aligned, typename Op>
double ExtremeBody4(const double* Src, int width, int height, TLineWidth LineWidth) {
  Vec4 a = _mm256_set1_pd(Op::kStart), b = a;
  Vec2 run = _mm_set1_pd(Op::kStart);
  for (int y = 0; y < height; ++y) {
    const double* s = RowOf(Src, LineWidth, y);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
      a = Op::V4(Ld4<Aligned>(s + x), a);
      b = Op::V4(Ld4<Aligned>(s + x + 4), b);
      a = Op::V4(Ld4<Aligned>(s + x + 8), a);
      b = Op::V4(Ld4<Aligned>(s + x + 12), b);
    }
    if (width >= 16) {
      const Vec4 ab = Op::V4(b, a);
      run = Op::V2(Op::V2(_mm256_extractf128_pd(ab, 1), _mm256_castpd256_pd128(ab)), run);
    }
    for (; x + 2 <= width; x += 2) run = Op::V2(Ld2<Aligned>(s + x), run);
    if (x < width) run = _mm_move_sd(run, Op::S(_mm_load_sd(s + x), run));
  }
  return Lo(Op::S(_mm_unpackhi_pd(run, run), run));
}

template <typename Op>
double ExtremeFrontEnd4(const double* Src, int width, int height, TLineWidth LineWidth) {
  if (Empty(width, height)) return Op::kStart;
  TW_MATRIX_ASSERT(LineWidth >= Bytes(width), "Dimension error");
  if (Aligned32(Src) && LineWidth % 32 == 0) return ExtremeBody4<true, Op>(Src, width, height, LineWidth);
  return ExtremeBody4<false, Op>(Src, width, height, LineWidth);
}

template <bool Aligned>
double Norm2Body4(const double* Src, TLineWidth LineWidth, int width, int height) {
  Vec4 acc = _mm256_setzero_pd();
  Vec2 half = _mm_setzero_pd();
  for (int y = 0; y < height; ++y) RowSquares4<Aligned>(RowOf(Src, LineWidth, y), width, acc, half);
  return SquaresTotal(acc, half);
}

// d := s * f element by element.
template <bool Aligned>
void ScaleRow4(double* d, const double* s, int n, double f) {
  const Vec4 f4 = _mm256_set1_pd(f);
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    const Vec4 r0 = _mm256_mul_pd(Ld4<Aligned>(s + x), f4), r1 = _mm256_mul_pd(Ld4<Aligned>(s + x + 4), f4);
    const Vec4 r2 = _mm256_mul_pd(Ld4<Aligned>(s + x + 8), f4), r3 = _mm256_mul_pd(Ld4<Aligned>(s + x + 12), f4);
    St4<Aligned>(d + x, r0);
    St4<Aligned>(d + x + 4, r1);
    St4<Aligned>(d + x + 8, r2);
    St4<Aligned>(d + x + 12, r3);
  }
  for (; x + 2 <= n; x += 2) St2<Aligned>(d + x, _mm_mul_pd(Ld2<Aligned>(s + x), _mm256_castpd256_pd128(f4)));
  if (x < n) d[x] = s[x] * f;
}

// 1 / square root of a sum of squares; a row or column of zeros has no direction and gets the factor 0 (it
// stays zero), as at the plain level.
double NormFactor(double sumOfSquares) {
  return sumOfSquares > 0 ? 1 / _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(sumOfSquares), _mm_set_sd(sumOfSquares))) : 0.0;
}

template <bool Aligned>
void NormalizeBody4(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                    int height, bool RowWise) {
  if (RowWise) {
    for (int y = 0; y < height; ++y) {
      const double* s = RowOf(Src, LineWidth, y);
      Vec4 acc = _mm256_setzero_pd();
      Vec2 half = _mm_setzero_pd();
      RowSquares4<Aligned>(s, width, acc, half);
      const double f = NormFactor(SquaresTotal(acc, half));
      ScaleRow4<Aligned>(RowOf(dest, destLineWidth, y), s, width, f);
    }
    return;
  }
  ForColumnBlocks(width, [&](int x, int count) {
    alignas(32) double f[kColumnBlock];
    ColumnBlockSums<Aligned, ctSquare>(Src, LineWidth, x, count, height, nullptr, f);
    // Square roots and reciprocals as vectors (each correctly rounded, as the scalar ones).
    const int c4 = count - count % 4;
    const Vec4 zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    for (int c = 0; c < c4; c += 4) {
      const Vec4 sum = _mm256_load_pd(f + c);
      const Vec4 positive = _mm256_cmp_pd(sum, zero, _CMP_GT_OQ);
      _mm256_store_pd(f + c, _mm256_and_pd(positive, _mm256_div_pd(one, _mm256_sqrt_pd(sum))));
    }
    for (int c = c4; c < count; ++c) f[c] = NormFactor(f[c]);
    for (int y = 0; y < height; ++y) {
      const double* s = RowOf(Src, LineWidth, y) + x;
      double* d = RowOf(dest, destLineWidth, y) + x;
      for (int c = 0; c < c4; c += 4) St4<Aligned>(d + c, _mm256_mul_pd(Ld4<Aligned>(s + c), _mm256_load_pd(f + c)));
      for (int c = c4; c < count; ++c) d[c] = s[c] * f[c];
    }
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Front ends

void KernelAdd(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width, int height,
               TLineWidth LineWidth1, TLineWidth LineWidth2) {
  BinaryFrontEnd4(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2, TAdd4{});
}

void KernelSub(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width, int height,
               TLineWidth LineWidth1, TLineWidth LineWidth2) {
  BinaryFrontEnd4(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2, TSub4{});
}

void KernelElementWiseMult(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                           int height, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  BinaryFrontEnd4(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2, TMul4{});
}

void KernelElementWiseDiv(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                          int height, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  BinaryFrontEnd4(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2, TDiv4{});
}

void KernelAddVec(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                  bool RowWise) {
  VecOpFrontEnd4(A, LineWidthA, B, incX, width, height, RowWise, TAdd4{});
}

void KernelSubVec(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                  bool RowWise) {
  VecOpFrontEnd4(A, LineWidthA, B, incX, width, height, RowWise, TSub4{});
}

void KernelTransposeInPlace(double* A, TLineWidth LineWidth, int N) {
  if (N < 2) return;
  plain::KernelTransposeInPlace(A, LineWidth, N);
}

void KernelAddValue(double* dest, TLineWidth LineWidth, int width, int height, double Value) {
  UnaryFrontEnd4(dest, LineWidth, width, height, TAddValue4{}, Value, 0);
}

void KernelAddAndScale(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale) {
  UnaryFrontEnd4(dest, LineWidth, width, height, TAddAndScale4{}, dOffset, Scale);
}

void KernelScaleAndAdd(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale) {
  UnaryFrontEnd4(dest, LineWidth, width, height, TScaleAndAdd4{}, dOffset, Scale);
}

void KernelSQRT(double* dest, TLineWidth LineWidth, int width, int height) {
  UnaryFrontEnd4(dest, LineWidth, width, height, TSqrt4{}, 0, 0);
}

void KernelAbs(double* dest, TLineWidth LineWidth, int width, int height) {
  UnaryFrontEnd4(dest, LineWidth, width, height, TAbs4{}, AbsMaskValue(), 0);
}

void KernelRank1Update(double* A, TLineWidth LineWidthA, int width, int height, const double* X, const double* Y,
                       TLineWidth incX, TLineWidth incY, double alpha) {
  if (width <= 0 || height <= 0) return;
  if (incY != 8) {
    // The vector body reads Y as contiguous doubles; any other increment is honoured by the plain kernel.
    plain::KernelRank1Update(A, LineWidthA, width, height, X, Y, incX, incY, alpha);
    return;
  }
  // Per row alpha * X[row] broadcast; Y 4, then 2, then 1 at a time; each element a += f * y as the plain kernel.
  const auto body = [&](auto aligned) {
    constexpr bool Aligned = decltype(aligned)::value == 1;
    for (int y = 0; y < height; ++y) {
      double* a = RowOf(A, LineWidthA, y);
      const double fs = alpha * *ByteStep(X, y * incX);
      const Vec4 f4 = _mm256_set1_pd(fs);
      int x = 0;
      for (; x + 4 <= width; x += 4)
        St4<Aligned>(a + x, _mm256_add_pd(Ld4<Aligned>(a + x), _mm256_mul_pd(f4, Ld4<Aligned>(Y + x))));
      for (; x + 2 <= width; x += 2)
        St2<Aligned>(a + x,
                     _mm_add_pd(Ld2<Aligned>(a + x), _mm_mul_pd(_mm256_castpd256_pd128(f4), Ld2<Aligned>(Y + x))));
      if (x < width) a[x] += fs * Y[x];
    }
  };
  if (Aligned32(A) && Aligned32(Y) && LineWidthA % 32 == 0)
    body(TCount<1>{});
  else
    body(TCount<0>{});
}

void KernelCopy(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                int height) {
  if (Empty(width, height)) return;
  // A row is one block move: the C library's memmove takes the widest moves of this processor (256-bit ones
  // here) and tolerates overlap within the row like the plain kernel.
  if (width == 1 && destLineWidth == 8 && LineWidth == 8) {
    __builtin_memmove(dest, Src, 8 * static_cast<std::size_t>(height));
    return;
  }
  for (int y = 0; y < height; ++y)
    __builtin_memmove(RowOf(dest, destLineWidth, y), RowOf(Src, LineWidth, y), 8 * static_cast<std::size_t>(width));
}

void KernelSwapRows(double* A, double* B, int width) {
  if (width <= 0) return;
  if (Aligned32(A) && Aligned32(B))
    SwapBody4<true>(A, B, width);
  else
    SwapBody4<false>(A, B, width);
}

void KernelFillMemory(double* mem, std::int64_t size, double Value) {
  std::int64_t count = size / 8;
  // Aligned stores need a 32-byte aligned start: elements before it are written singly.
  for (; count > 0 && !Aligned32(mem); --count) *mem++ = Value;
  const Vec4 v = _mm256_set1_pd(Value);
  for (; count >= 16; count -= 16, mem += 16) {
    _mm256_store_pd(mem, v);
    _mm256_store_pd(mem + 4, v);
    _mm256_store_pd(mem + 8, v);
    _mm256_store_pd(mem + 12, v);
  }
  for (; count >= 4; count -= 4, mem += 4) _mm256_store_pd(mem, v);
  for (; count > 0; --count) *mem++ = Value;
}

double KernelMax(const double* Src, int width, int height, TLineWidth LineWidth) {
  return ExtremeFrontEnd4<TMax4>(Src, width, height, LineWidth);
}

double KernelMin(const double* Src, int width, int height, TLineWidth LineWidth) {
  return ExtremeFrontEnd4<TMin4>(Src, width, height, LineWidth);
}

double KernelElementwiseNorm2(const double* Src, TLineWidth LineWidth, int width, int height, bool DoSqrt) {
  if (Empty(width, height)) return 0;
  // A single contiguous column is one row of height elements.
  if (width == 1 && LineWidth == 8) {
    width = height;
    height = 1;
  }
  const double sum = Aligned32(Src) && (height == 1 || LineWidth % 32 == 0)
                         ? Norm2Body4<true>(Src, LineWidth, width, height)
                         : Norm2Body4<false>(Src, LineWidth, width, height);
  return DoSqrt ? _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(sum), _mm_set_sd(sum))) : sum;
}

void KernelNormalize(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                     int height, bool RowWise) {
  if (Empty(width, height)) return;
  TW_MATRIX_ASSERT(LineWidth >= Bytes(width) && destLineWidth >= Bytes(width), "Dimension error");
  const TReduction r = ReductionShape(dest, destLineWidth, Src, LineWidth, width, height, RowWise, true);
  if (r.aligned)
    NormalizeBody4<true>(dest, destLineWidth, Src, LineWidth, r.width, r.height, r.RowWise);
  else
    NormalizeBody4<false>(dest, destLineWidth, Src, LineWidth, r.width, r.height, r.RowWise);
}

void KernelSum(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
               bool RowWise) {
  if (Empty(width, height)) return;
  CheckReduction(destLineWidth, LineWidth, width, RowWise, 8);
  const TReduction r = ReductionShape(dest, destLineWidth, Src, LineWidth, width, height, RowWise, false);
  if (r.aligned)
    SumBody4<true>(dest, destLineWidth, Src, LineWidth, r.width, r.height, r.RowWise);
  else
    SumBody4<false>(dest, destLineWidth, Src, LineWidth, r.width, r.height, r.RowWise);
}

// One value a row or column: its mean, or its variance.
void MeanOrVariance(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                    int height, bool RowWise, bool variance, bool Unbiased) {
  if (Empty(width, height)) return;
  CheckReduction(destLineWidth, LineWidth, width, RowWise, 8);
  const TReduction r = ReductionShape(dest, destLineWidth, Src, LineWidth, width, height, RowWise, false);
  MeanVariance4(r, Src, LineWidth, variance && Unbiased, variance, [&](int i, double mean, double var) {
    (r.RowWise ? *RowOf(dest, destLineWidth, i) : dest[i]) = variance ? var : mean;
  });
}

void KernelMean(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
                bool RowWise) {
  MeanOrVariance(dest, destLineWidth, Src, LineWidth, width, height, RowWise, false, false);
}

void KernelVariance(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                    int height, bool RowWise, bool Unbiased) {
  MeanOrVariance(dest, destLineWidth, Src, LineWidth, width, height, RowWise, true, Unbiased);
}

void KernelMeanVariance(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                        int height, bool RowWise, bool Unbiased) {
  if (Empty(width, height)) return;
  CheckReduction(destLineWidth, LineWidth, width, RowWise, 16);
  const TReduction r = ReductionShape(dest, destLineWidth, Src, LineWidth, width, height, RowWise, true);
  MeanVariance4(r, Src, LineWidth, Unbiased, true, [&](int i, double mean, double var) {
    if (r.RowWise) {
      double* d = RowOf(dest, destLineWidth, i);
      d[0] = mean;
      d[1] = var;
    } else {
      dest[i] = mean;
      RowOf(dest, destLineWidth, 1)[i] = var;
    }
  });
}

void KernelCumulativeSum(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                         int height, bool RowWise) {
  if (Empty(width, height)) return;
  CheckReduction(destLineWidth, LineWidth, width, RowWise, 8);
  const TReduction r = ReductionShape(dest, destLineWidth, Src, LineWidth, width, height, RowWise, true);
  if (r.RowWise) {
    // Element by element along the row.
    for (int y = 0; y < r.height; ++y) {
      const double* s = RowOf(Src, LineWidth, y);
      double* d = RowOf(dest, destLineWidth, y);
      double sum = 0;
      for (int x = 0; x < r.width; ++x) {
        sum = sum + s[x];
        d[x] = sum;
      }
    }
    return;
  }
  // Running sums as the column reductions above take their sums, written out row by row.
  ForColumnBlocks(width, [&](int x, int count) {
    alignas(32) double sum[kColumnBlock];
    for (int c = 0; c < count; ++c) sum[c] = 0;
    const int c4 = count - count % 4;
    for (int y0 = 0; y0 < height; y0 += kColumnStrip) {
      const int rows = height - y0 < kColumnStrip ? height - y0 : kColumnStrip;
      const double* s = RowOf(Src, LineWidth, y0) + x;
      double* d = RowOf(dest, destLineWidth, y0) + x;
      int c = 0;
      for (; c + 16 <= c4; c += 16) {
        Vec4 a0 = _mm256_load_pd(sum + c), a1 = _mm256_load_pd(sum + c + 4), a2 = _mm256_load_pd(sum + c + 8),
             a3 = _mm256_load_pd(sum + c + 12);
        for (int r = 0; r < rows; ++r) {
          const double* row = RowOf(s, LineWidth, r) + c;
          double* out = RowOf(d, destLineWidth, r) + c;
          a0 = _mm256_add_pd(a0, _mm256_loadu_pd(row));
          a1 = _mm256_add_pd(a1, _mm256_loadu_pd(row + 4));
          a2 = _mm256_add_pd(a2, _mm256_loadu_pd(row + 8));
          a3 = _mm256_add_pd(a3, _mm256_loadu_pd(row + 12));
          _mm256_storeu_pd(out, a0);
          _mm256_storeu_pd(out + 4, a1);
          _mm256_storeu_pd(out + 8, a2);
          _mm256_storeu_pd(out + 12, a3);
        }
        _mm256_store_pd(sum + c, a0);
        _mm256_store_pd(sum + c + 4, a1);
        _mm256_store_pd(sum + c + 8, a2);
        _mm256_store_pd(sum + c + 12, a3);
      }
      for (; c < c4; c += 4) {
        Vec4 a = _mm256_load_pd(sum + c);
        for (int r = 0; r < rows; ++r) {
          a = _mm256_add_pd(a, _mm256_loadu_pd(RowOf(s, LineWidth, r) + c));
          _mm256_storeu_pd(RowOf(d, destLineWidth, r) + c, a);
        }
        _mm256_store_pd(sum + c, a);
      }
      for (; c < count; ++c)
        for (int r = 0; r < rows; ++r) RowOf(d, destLineWidth, r)[c] = sum[c] = sum[c] + RowOf(s, LineWidth, r)[c];
    }
  });
}

void KernelDiff(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
                bool RowWise) {
  if (Empty(width, height)) return;
  CheckReduction(destLineWidth, LineWidth, width, RowWise, 8);
  const TReduction r = ReductionShape(dest, destLineWidth, Src, LineWidth, width, height, RowWise, true);
  if (r.RowWise) {
    for (int y = 0; y < r.height; ++y) {
      const double* s = RowOf(Src, LineWidth, y);
      double* d = RowOf(dest, destLineWidth, y);
      for (int x = 0; x + 1 < r.width; ++x) d[x] = s[x + 1] - s[x];
    }
    return;
  }
  // Four columns at a time, then single columns.
  for (int y = 0; y + 1 < height; ++y) {
    const double* s0 = RowOf(Src, LineWidth, y);
    const double* s1 = RowOf(Src, LineWidth, y + 1);
    double* d = RowOf(dest, destLineWidth, y);
    int x = 0;
    for (; x + 4 <= width; x += 4)
      _mm256_storeu_pd(d + x, _mm256_sub_pd(_mm256_loadu_pd(s1 + x), _mm256_loadu_pd(s0 + x)));
    for (; x < width; ++x) d[x] = s1[x] - s0[x];
  }
}

}  // namespace tidewell::avx

#endif
