// The SSE2 level of the kernels and its front ends, built with -msse3 (see matrix/CMakeLists.txt).
//
// Everything but the exported front ends sits in an unnamed namespace and this file uses no inline function or
// template of a header shared with files built with other flags: the linker keeps one copy of such code, and
// that copy could be this file's. Hence no <algorithm>, <cmath> or containers here.
//
// Loads and stores are unaligned throughout: processors since about 2008 run an unaligned load of aligned data
// as fast as an aligned one (timed on 1024-element rows: no consistent difference either way), so the aligned
// and unaligned variants share one body. Only the non-temporal fill needs its alignment. Variants that differ only
// in the parity of a width share one body with a scalar tail.

#if defined(__x86_64__) || defined(__i386__)

#include "matrix/sse2_matrix_operations.h"

#include <pmmintrin.h>

#include <cfloat>
#include <cstdint>
#include <cstdlib>

#include "matrix/kernel_addressing.h"
#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_errors.h"
#include "matrix/simple_matrix_operations.h"

namespace tidewell::sse2 {

namespace {

using Vec2 = __m128d;

Vec2 Ld(const double* p) {
  return _mm_loadu_pd(p);
}
void St(double* p, Vec2 v) {
  _mm_storeu_pd(p, v);
}
Vec2 Zero() {
  return _mm_setzero_pd();
}
Vec2 Dup(double v) {
  return _mm_set1_pd(v);
}
double Lo(Vec2 v) {
  return _mm_cvtsd_f64(v);
}
double Hi(Vec2 v) {
  return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}
// Lane 0 plus lane 1 (HADDPD).
double LaneSum(Vec2 v) {
  return _mm_cvtsd_f64(_mm_hadd_pd(v, v));
}
TLineWidth Bytes(int elements) {
  return 8 * TLineWidth{elements};
}
// A count as a type, for generic lambdas that unroll over it.
template <int N>
struct TCount {
  static constexpr int value = N;
};
bool Empty(int width, int height) {
  return width <= 0 || height <= 0;
}
int IntMax(int a, int b) {
  return a > b ? a : b;
}

// ---------------------------------------------------------------------------------------------------------
// Element-wise family: each element gets exactly the operation of the plain kernel, so results are equal bit
// for bit. The row loop takes 16 elements per step while they last, then pairs, then the odd one.

struct TAdd {
  Vec2 Vec(Vec2 a, Vec2 b) const { return _mm_add_pd(a, b); }
  double Sca(double a, double b) const { return a + b; }
};
struct TSub {
  Vec2 Vec(Vec2 a, Vec2 b) const { return _mm_sub_pd(a, b); }
  double Sca(double a, double b) const { return a - b; }
};
struct TMul {
  Vec2 Vec(Vec2 a, Vec2 b) const { return _mm_mul_pd(a, b); }
  double Sca(double a, double b) const { return a * b; }
};
struct TDiv {
  Vec2 Vec(Vec2 a, Vec2 b) const { return _mm_div_pd(a, b); }
  double Sca(double a, double b) const { return a / b; }
};

template <typename Op>
void BinaryRow(double* d, const double* a, const double* b, std::int64_t n, Op op) {
  std::int64_t x = 0;
  for (; x + 16 <= n; x += 16) {
    const Vec2 r0 = op.Vec(Ld(a + x), Ld(b + x)), r1 = op.Vec(Ld(a + x + 2), Ld(b + x + 2));
    const Vec2 r2 = op.Vec(Ld(a + x + 4), Ld(b + x + 4)), r3 = op.Vec(Ld(a + x + 6), Ld(b + x + 6));
    const Vec2 r4 = op.Vec(Ld(a + x + 8), Ld(b + x + 8)), r5 = op.Vec(Ld(a + x + 10), Ld(b + x + 10));
    const Vec2 r6 = op.Vec(Ld(a + x + 12), Ld(b + x + 12)), r7 = op.Vec(Ld(a + x + 14), Ld(b + x + 14));
    St(d + x, r0);
    St(d + x + 2, r1);
    St(d + x + 4, r2);
    St(d + x + 6, r3);
    St(d + x + 8, r4);
    St(d + x + 10, r5);
    St(d + x + 12, r6);
    St(d + x + 14, r7);
  }
  for (; x + 2 <= n; x += 2) St(d + x, op.Vec(Ld(a + x), Ld(b + x)));
  if (x < n) d[x] = op.Sca(a[x], b[x]);
}

template <typename Op>
void BinaryFrontEnd(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                    int height, TLineWidth LineWidth1, TLineWidth LineWidth2, Op op) {
  if (Empty(width, height)) return;
  // A single column without gaps is one row of height elements.
  if (width == 1 && destLineWidth == 8 && LineWidth1 == 8 && LineWidth2 == 8) {
    BinaryRow(dest, mt1, mt2, height, op);
    return;
  }
  for (int y = 0; y < height; ++y)
    BinaryRow(RowOf(dest, destLineWidth, y), RowOf(mt1, LineWidth1, y), RowOf(mt2, LineWidth2, y), width, op);
}

struct TAddAndScale {
  Vec2 off, scale;
  double o, s;
  Vec2 Vec(Vec2 x) const { return _mm_mul_pd(_mm_add_pd(x, off), scale); }
  double Sca(double x) const { return (x + o) * s; }
};
struct TScaleAndAdd {
  Vec2 off, scale;
  double o, s;
  Vec2 Vec(Vec2 x) const { return _mm_add_pd(_mm_mul_pd(x, scale), off); }
  double Sca(double x) const { return x * s + o; }
};
struct TSqrt {
  Vec2 Vec(Vec2 x) const { return _mm_sqrt_pd(x); }
  double Sca(double x) const { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(x), _mm_set_sd(x))); }
};
struct TAbs {
  Vec2 mask;
  Vec2 Vec(Vec2 x) const { return _mm_and_pd(x, mask); }
  double Sca(double x) const { return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(x), mask)); }
};
Vec2 AbsMask() {
  return _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
}

template <typename Op>
void UnaryRow(double* d, std::int64_t n, Op op) {
  std::int64_t x = 0;
  for (; x + 16 <= n; x += 16) {
    const Vec2 r0 = op.Vec(Ld(d + x)), r1 = op.Vec(Ld(d + x + 2)), r2 = op.Vec(Ld(d + x + 4)),
            r3 = op.Vec(Ld(d + x + 6));
    const Vec2 r4 = op.Vec(Ld(d + x + 8)), r5 = op.Vec(Ld(d + x + 10)), r6 = op.Vec(Ld(d + x + 12)),
            r7 = op.Vec(Ld(d + x + 14));
    St(d + x, r0);
    St(d + x + 2, r1);
    St(d + x + 4, r2);
    St(d + x + 6, r3);
    St(d + x + 8, r4);
    St(d + x + 10, r5);
    St(d + x + 12, r6);
    St(d + x + 14, r7);
  }
  for (; x + 2 <= n; x += 2) St(d + x, op.Vec(Ld(d + x)));
  if (x < n) d[x] = op.Sca(d[x]);
}

template <typename Op>
void UnaryFrontEnd(double* dest, TLineWidth LineWidth, int width, int height, Op op) {
  if (Empty(width, height)) return;
  if (width == 1 && LineWidth == 8) {
    UnaryRow(dest, height, op);
    return;
  }
  for (int y = 0; y < height; ++y) UnaryRow(RowOf(dest, LineWidth, y), width, op);
}

template <typename Op>
void VecOpFrontEnd(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                   bool RowWise, Op op) {
  if (Empty(width, height)) return;
  for (int y = 0; y < height; ++y) {
    double* a = RowOf(A, LineWidthA, y);
    int x = 0;
    if (RowWise && incX == 8) {
      for (; x + 8 <= width; x += 8) {
        const Vec2 r0 = op.Vec(Ld(a + x), Ld(B + x)), r1 = op.Vec(Ld(a + x + 2), Ld(B + x + 2));
        const Vec2 r2 = op.Vec(Ld(a + x + 4), Ld(B + x + 4)), r3 = op.Vec(Ld(a + x + 6), Ld(B + x + 6));
        St(a + x, r0);
        St(a + x + 2, r1);
        St(a + x + 4, r2);
        St(a + x + 6, r3);
      }
      for (; x < width; ++x) a[x] = op.Sca(a[x], B[x]);
    } else if (RowWise) {
      for (; x < width; ++x) a[x] = op.Sca(a[x], *ByteStep(B, x * incX));
    } else {
      const double b = *ByteStep(B, y * incX);
      const Vec2 bb = Dup(b);
      for (; x + 8 <= width; x += 8) {
        const Vec2 r0 = op.Vec(Ld(a + x), bb), r1 = op.Vec(Ld(a + x + 2), bb);
        const Vec2 r2 = op.Vec(Ld(a + x + 4), bb), r3 = op.Vec(Ld(a + x + 6), bb);
        St(a + x, r0);
        St(a + x + 2, r1);
        St(a + x + 4, r2);
        St(a + x + 6, r3);
      }
      for (; x < width; ++x) a[x] = op.Sca(a[x], b);
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Moves

// A row is one block move: the C library's memmove picks the widest moves this processor has at run time (it
// is not built with this file's flags), tolerates overlap within the row like the plain kernel, and beat a
// loop of 16-byte moves on small and large rows alike.
void CopyRow(double* d, const double* s, std::int64_t n) {
  __builtin_memmove(d, s, static_cast<std::size_t>(8 * n));
}

void SetRow(double* d, std::int64_t n, Vec2 v, double value) {
  std::int64_t x = 0;
  for (; x + 8 <= n; x += 8) {
    St(d + x, v);
    St(d + x + 2, v);
    St(d + x + 4, v);
    St(d + x + 6, v);
  }
  for (; x + 2 <= n; x += 2) St(d + x, v);
  if (x < n) d[x] = value;
}

// ---------------------------------------------------------------------------------------------------------
// Reductions. Row sums: four two-lane accumulators over the 16-wide steps (element i in partial sum i mod 8),
// pairs into the first, merged as (a0 + a1) + (a2 + a3), then the lanes, then the odd element.

double RowSum(const double* s, int n) {
  Vec2 a0 = Zero(), a1 = Zero(), a2 = Zero(), a3 = Zero();
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    a0 = _mm_add_pd(a0, Ld(s + x));
    a1 = _mm_add_pd(a1, Ld(s + x + 2));
    a2 = _mm_add_pd(a2, Ld(s + x + 4));
    a3 = _mm_add_pd(a3, Ld(s + x + 6));
    a0 = _mm_add_pd(a0, Ld(s + x + 8));
    a1 = _mm_add_pd(a1, Ld(s + x + 10));
    a2 = _mm_add_pd(a2, Ld(s + x + 12));
    a3 = _mm_add_pd(a3, Ld(s + x + 14));
  }
  for (; x + 2 <= n; x += 2) a0 = _mm_add_pd(a0, Ld(s + x));
  double sum = LaneSum(_mm_add_pd(_mm_add_pd(a0, a1), _mm_add_pd(a2, a3)));
  if (x < n) sum += s[x];
  return sum;
}

// Sum of squares of (x - center) along a row into one two-lane accumulator: even-indexed elements in lane 0,
// odd-indexed in lane 1, an odd last element into lane 0.
Vec2 RowSquares(Vec2 acc, const double* s, int n, double center) {
  const Vec2 c = Dup(center);
  int x = 0;
  for (; x + 2 <= n; x += 2) {
    const Vec2 d = _mm_sub_pd(Ld(s + x), c);
    acc = _mm_add_pd(acc, _mm_mul_pd(d, d));
  }
  if (x < n) {
    const Vec2 d = _mm_sub_sd(_mm_load_sd(s + x), c);
    acc = _mm_add_sd(acc, _mm_mul_sd(d, d));
  }
  return acc;
}

// The same without a center (x - 0 is x exactly, but the subtraction is skipped for speed).
Vec2 RowSquaresRaw(Vec2 acc, const double* s, int n) {
  int x = 0;
  for (; x + 2 <= n; x += 2) {
    const Vec2 d = Ld(s + x);
    acc = _mm_add_pd(acc, _mm_mul_pd(d, d));
  }
  if (x < n) {
    const Vec2 d = _mm_load_sd(s + x);
    acc = _mm_add_sd(acc, _mm_mul_sd(d, d));
  }
  return acc;
}

double VarianceDivisor(int n, bool Unbiased) {
  if (!Unbiased) return n;
  return n - 1 < 1 ? 1.0 : static_cast<double>(n - 1);
}

// Column sums of the 2P columns from x on, walking down all rows once: each column summed in row order, as
// the plain kernel sums it; eight columns at a time read whole cache lines of each row.
template <int P>
void ColumnPairsSum(const double* Src, TLineWidth LineWidth, int x, int height, Vec2* out) {
  Vec2 acc[P];
  for (int p = 0; p < P; ++p) acc[p] = Zero();
  for (int y = 0; y < height; ++y) {
    const double* s = RowOf(Src, LineWidth, y) + x;
    for (int p = 0; p < P; ++p) acc[p] = _mm_add_pd(acc[p], Ld(s + 2 * p));
  }
  for (int p = 0; p < P; ++p) out[p] = acc[p];
}
// Sums of (x - center)^2 of the 2P columns from x on, each in row order.
template <int P>
void ColumnPairsSquares(const double* Src, TLineWidth LineWidth, int x, int height, const Vec2* center, Vec2* out) {
  Vec2 acc[P];
  for (int p = 0; p < P; ++p) acc[p] = Zero();
  for (int y = 0; y < height; ++y) {
    const double* s = RowOf(Src, LineWidth, y) + x;
    for (int p = 0; p < P; ++p) {
      const Vec2 d = _mm_sub_pd(Ld(s + 2 * p), center[p]);
      acc[p] = _mm_add_pd(acc[p], _mm_mul_pd(d, d));
    }
  }
  for (int p = 0; p < P; ++p) out[p] = acc[p];
}
double ColumnSum(const double* Src, TLineWidth LineWidth, int x, int height) {
  double acc = 0;
  for (int y = 0; y < height; ++y) acc += RowOf(Src, LineWidth, y)[x];
  return acc;
}
double ColumnSquares(const double* Src, TLineWidth LineWidth, int x, int height, double center) {
  double acc = 0;
  for (int y = 0; y < height; ++y) {
    const double d = RowOf(Src, LineWidth, y)[x] - center;
    acc += d * d;
  }
  return acc;
}

void CheckReduction(TLineWidth destLineWidth, TLineWidth LineWidth, int width, bool RowWise, TLineWidth rowDest) {
  TW_MATRIX_ASSERT(LineWidth >= Bytes(width), "Dimension error");
  TW_MATRIX_ASSERT(RowWise ? destLineWidth >= rowDest : destLineWidth >= Bytes(width), "Dimension error");
}

// Mean and variance by rows or column pairs; emit(index, mean, variance) for each row or column.
template <typename Emit>
void MeanVariancePass(const double* Src, TLineWidth LineWidth, int width, int height, bool RowWise, bool Unbiased,
                      bool wantVariance, Emit emit) {
  if (RowWise) {
    const double divisor = VarianceDivisor(width, Unbiased);
    for (int y = 0; y < height; ++y) {
      const double* s = RowOf(Src, LineWidth, y);
      const double mean = RowSum(s, width) / width;
      const double var = wantVariance ? LaneSum(RowSquares(Zero(), s, width, mean)) / divisor : 0.0;
      emit(y, mean, var);
    }
    return;
  }
  const double divisor = VarianceDivisor(height, Unbiased);
  const Vec2 vh = Dup(static_cast<double>(height)), vdiv = Dup(divisor);
  auto pairs = [&](auto pairCount, int x) {
    constexpr int P = decltype(pairCount)::value;
    Vec2 mean[P], var[P];
    ColumnPairsSum<P>(Src, LineWidth, x, height, mean);
    for (int p = 0; p < P; ++p) mean[p] = _mm_div_pd(mean[p], vh);
    if (wantVariance) ColumnPairsSquares<P>(Src, LineWidth, x, height, mean, var);
    for (int p = 0; p < P; ++p) {
      var[p] = wantVariance ? _mm_div_pd(var[p], vdiv) : Zero();
      emit(x + 2 * p, Lo(mean[p]), Lo(var[p]));
      emit(x + 2 * p + 1, Hi(mean[p]), Hi(var[p]));
    }
  };
  int x = 0;
  for (; x + 8 <= width; x += 8) pairs(TCount<4>{}, x);
  for (; x + 2 <= width; x += 2) pairs(TCount<1>{}, x);
  if (x < width) {
    const double mean = ColumnSum(Src, LineWidth, x, height) / height;
    const double var = wantVariance ? ColumnSquares(Src, LineWidth, x, height, mean) / divisor : 0.0;
    emit(x, mean, var);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Products. Every dot product of the mt1 * transpose(mt2) family keeps one two-lane accumulator per result
// element (even inner indices in lane 0, odd in lane 1, an odd last index added to lane 0) whose lanes are
// added at the end; blocks of 2 x 4 results share their loads.

template <int R, int C>
void DotBlock(double* d0, double* d1, const double* a0, const double* a1, const double* const* b, int n) {
  Vec2 acc[R][C];
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) acc[r][c] = Zero();
  int k = 0;
  for (; k + 2 <= n; k += 2) {
    Vec2 av[R];
    av[0] = Ld(a0 + k);
    if (R > 1) av[R - 1] = Ld(a1 + k);
    for (int c = 0; c < C; ++c) {
      const Vec2 bv = Ld(b[c] + k);
      for (int r = 0; r < R; ++r) acc[r][c] = _mm_add_pd(acc[r][c], _mm_mul_pd(av[r], bv));
    }
  }
  if (k < n) {
    Vec2 av[R];
    av[0] = _mm_load_sd(a0 + k);
    if (R > 1) av[R - 1] = _mm_load_sd(a1 + k);
    for (int c = 0; c < C; ++c) {
      const Vec2 bv = _mm_load_sd(b[c] + k);
      for (int r = 0; r < R; ++r) acc[r][c] = _mm_add_sd(acc[r][c], _mm_mul_sd(av[r], bv));
    }
  }
  for (int r = 0; r < R; ++r) {
    double* d = r == 0 ? d0 : d1;
    int c = 0;
    for (; c + 2 <= C; c += 2) St(d + c, _mm_hadd_pd(acc[r][c], acc[r][c + 1]));
    if (c < C) d[c] = LaneSum(acc[r][c]);
  }
}

// dest columns j0..j1-1 of rows 0..height1-1 (dest (height2 x height1) = mt1 * transpose(mt2)).
void MultT2Panel(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int n, int height1,
                 int j0, int j1, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  int i = 0;
  for (; i + 2 <= height1; i += 2) {
    const double* a0 = RowOf(mt1, LineWidth1, i);
    const double* a1 = RowOf(mt1, LineWidth1, i + 1);
    double* d0 = RowOf(dest, destLineWidth, i);
    double* d1 = RowOf(dest, destLineWidth, i + 1);
    int j = j0;
    for (; j + 4 <= j1; j += 4) {
      const double* b[4] = {RowOf(mt2, LineWidth2, j), RowOf(mt2, LineWidth2, j + 1), RowOf(mt2, LineWidth2, j + 2),
                            RowOf(mt2, LineWidth2, j + 3)};
      DotBlock<2, 4>(d0 + j, d1 + j, a0, a1, b, n);
    }
    for (; j + 2 <= j1; j += 2) {
      const double* b[2] = {RowOf(mt2, LineWidth2, j), RowOf(mt2, LineWidth2, j + 1)};
      DotBlock<2, 2>(d0 + j, d1 + j, a0, a1, b, n);
    }
    if (j < j1) {
      const double* b[1] = {RowOf(mt2, LineWidth2, j)};
      DotBlock<2, 1>(d0 + j, d1 + j, a0, a1, b, n);
    }
  }
  if (i < height1) {
    const double* a0 = RowOf(mt1, LineWidth1, i);
    double* d0 = RowOf(dest, destLineWidth, i);
    int j = j0;
    for (; j + 4 <= j1; j += 4) {
      const double* b[4] = {RowOf(mt2, LineWidth2, j), RowOf(mt2, LineWidth2, j + 1), RowOf(mt2, LineWidth2, j + 2),
                            RowOf(mt2, LineWidth2, j + 3)};
      DotBlock<1, 4>(d0 + j, nullptr, a0, nullptr, b, n);
    }
    for (; j + 2 <= j1; j += 2) {
      const double* b[2] = {RowOf(mt2, LineWidth2, j), RowOf(mt2, LineWidth2, j + 1)};
      DotBlock<1, 2>(d0 + j, nullptr, a0, nullptr, b, n);
    }
    if (j < j1) {
      const double* b[1] = {RowOf(mt2, LineWidth2, j)};
      DotBlock<1, 1>(d0 + j, nullptr, a0, nullptr, b, n);
    }
  }
}

// dest (height2 x height1) = mt1 * transpose(mt2), inner length n; no checks. The rows of mt2 are taken in
// panels of about 256 KiB, which stay in the second-level cache while every row of mt1 passes them; each
// result element is still one dot product computed in one go.
void MultT2Kernel(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int n, int height1,
                  int height2, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  int panel = static_cast<int>(32768 / (n > 0 ? n : 1)) / 4 * 4;
  if (panel < 4) panel = 4;
  for (int j0 = 0; j0 < height2; j0 += panel) {
    const int j1 = height2 - j0 > panel ? j0 + panel : height2;
    MultT2Panel(dest, destLineWidth, mt1, mt2, n, height1, j0, j1, LineWidth1, LineWidth2);
  }
}

// A dot product of n elements in two lanes (even and odd positions after the start); an odd count starts with
// one scalar term, as the triangular products take theirs.
double Dot(const double* a, const double* b, int n) {
  Vec2 acc = Zero();
  int k = 0;
  if (n % 2 != 0) {
    acc = _mm_mul_sd(_mm_load_sd(a), _mm_load_sd(b));
    k = 1;
  }
  for (; k + 2 <= n; k += 2) acc = _mm_add_pd(acc, _mm_mul_pd(Ld(a + k), Ld(b + k)));
  return LaneSum(acc);
}

// Transposes width x height Src into dest (no checks): 2 x 2 blocks, an odd last column and row singly.
void TransposeKernel(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                     int height) {
  int y = 0;
  for (; y + 2 <= height; y += 2) {
    const double* s0 = RowOf(Src, LineWidth, y);
    const double* s1 = RowOf(Src, LineWidth, y + 1);
    int x = 0;
    for (; x + 2 <= width; x += 2) {
      const Vec2 r0 = Ld(s0 + x), r1 = Ld(s1 + x);
      St(RowOf(dest, destLineWidth, x) + y, _mm_unpacklo_pd(r0, r1));
      St(RowOf(dest, destLineWidth, x + 1) + y, _mm_unpackhi_pd(r0, r1));
    }
    if (x < width) {
      double* d = RowOf(dest, destLineWidth, x) + y;
      d[0] = s0[x];
      d[1] = s1[x];
    }
  }
  if (y < height) {
    const double* s = RowOf(Src, LineWidth, y);
    for (int x = 0; x < width; ++x) RowOf(dest, destLineWidth, x)[y] = s[x];
  }
}

// beta * old + alpha * product as the plain kernels form it: a zero beta never reads the old value, a zero
// alpha never uses the product.
double Blend(double old, double product, double alpha, double beta) {
  const double scaledOld = beta == 0 ? 0.0 : beta * old;
  if (alpha == 0) return scaledOld;
  return beta == 0 ? alpha * product : scaledOld + alpha * product;
}

// Dot product of a row with Vec2 in the two-lane shape; Vec2's elements LineWidthV bytes apart.
Vec2 RowDotV(const double* a, const double* v, TLineWidth LineWidthV, int width) {
  Vec2 acc = Zero();
  int x = 0;
  if (LineWidthV == 8) {
    for (; x + 2 <= width; x += 2) acc = _mm_add_pd(acc, _mm_mul_pd(Ld(a + x), Ld(v + x)));
  } else {
    for (; x + 2 <= width; x += 2) {
      const Vec2 vv = _mm_set_pd(*RowOf(v, LineWidthV, x + 1), *RowOf(v, LineWidthV, x));
      acc = _mm_add_pd(acc, _mm_mul_pd(Ld(a + x), vv));
    }
  }
  if (x < width) acc = _mm_add_sd(acc, _mm_mul_sd(_mm_load_sd(a + x), _mm_load_sd(RowOf(v, LineWidthV, x))));
  return acc;
}

// ---------------------------------------------------------------------------------------------------------
// Strassen

// The leaf copy's line width: the rows of the transposed second operand, padded to an even count of doubles
// and to at least 32.
TLineWidth LeafCopyLineWidth(int height2) {
  return Bytes(IntMax(height2 + height2 % 2, 32));
}

// Work memory of the whole recursion: at each level the two temporaries, and at the leaves the transposed
// copy of the leaf's second operand. Every product of one level has the same sizes, so one path covers all.
std::int64_t StrassenMemBytes(int width1, int height1, int width2) {
  std::int64_t total = 0;
  std::int64_t w1 = width1, h = height1, w2 = width2;
  while (w1 > 32 && h > 32 && w2 > 32) {
    const std::int64_t hh = w1 / 2, o = h / 2, u = w2 / 2;
    total += 8 * (o * (u > hh ? u : hh) + hh * u);
    w1 = hh;
    h = o;
    w2 = u;
  }
  total += w2 * LeafCopyLineWidth(static_cast<int>(w1));
  return total;
}

void StrassenLeaf(double* C, TLineWidth LWC, const double* A, const double* B, int width1, int height1, int width2,
                  TLineWidth LWA, TLineWidth LWB, double* mem) {
  const TLineWidth g = LeafCopyLineWidth(width1);
  TransposeKernel(mem, g, B, LWB, width2, width1);
  MultT2Kernel(C, LWC, A, mem, width1, height1, width2, LWA, g);
}

void StrassenStep(double* C, TLineWidth LWC, const double* A, const double* B, int width1, int height1, int width2,
                  TLineWidth LWA, TLineWidth LWB, double* mem) {
  if (!(width1 > 32 && height1 > 32 && width2 > 32)) {
    StrassenLeaf(C, LWC, A, B, width1, height1, width2, LWA, LWB, mem);
    return;
  }
  const int h = width1 / 2;
  const int o = height1 / 2;
  const int u = width2 / 2;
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
  double* S = mem;
  double* T = mem + static_cast<std::ptrdiff_t>(o) * IntMax(u, h);
  double* next = T + static_cast<std::ptrdiff_t>(h) * u;
  const TLineWidth LWS = Bytes(h);
  const TLineWidth LWT = Bytes(u);
  const TLineWidth LWSq = Bytes(u);

  KernelSub(S, LWS, A11, A21, h, o, LWA, LWA);
  KernelSub(T, LWT, B22, B12, u, h, LWB, LWB);
  StrassenStep(C21, LWC, S, T, h, o, u, LWS, LWT, next);
  KernelAdd(S, LWS, A21, A22, h, o, LWA, LWA);
  KernelSub(T, LWT, B12, B11, u, h, LWB, LWB);
  StrassenStep(C22, LWC, S, T, h, o, u, LWS, LWT, next);
  KernelSub(S, LWS, S, A11, h, o, LWS, LWA);
  KernelSub(T, LWT, B22, T, u, h, LWB, LWT);
  StrassenStep(C12, LWC, S, T, h, o, u, LWS, LWT, next);
  KernelSub(S, LWS, A12, S, h, o, LWA, LWS);
  StrassenStep(C11, LWC, S, B22, h, o, u, LWS, LWB, next);
  StrassenStep(S, LWSq, A11, B11, h, o, u, LWA, LWB, next);
  KernelAdd(C12, LWC, S, C12, u, o, LWSq, LWC);
  KernelAdd(C21, LWC, C12, C21, u, o, LWC, LWC);
  KernelAdd(C12, LWC, C12, C22, u, o, LWC, LWC);
  KernelAdd(C22, LWC, C21, C22, u, o, LWC, LWC);
  KernelAdd(C12, LWC, C12, C11, u, o, LWC, LWC);
  KernelSub(T, LWT, T, B21, u, h, LWT, LWB);
  StrassenStep(C11, LWC, A22, T, h, o, u, LWA, LWT, next);
  KernelSub(C21, LWC, C21, C11, u, o, LWC, LWC);
  StrassenStep(C11, LWC, A12, B21, h, o, u, LWA, LWB, next);
  KernelAdd(C11, LWC, S, C11, u, o, LWSq, LWC);

  plain::StrassenFinishOdd(C, LWC, A, B, width1, height1, width2, LWA, LWB);
}

void CheckProduct(TLineWidth destLineWidth, int width1, int width2, int height2, TLineWidth LineWidth1,
                  TLineWidth LineWidth2) {
  TW_MATRIX_ASSERT(height2 == width1, "Dimension error");
  TW_MATRIX_ASSERT(destLineWidth >= Bytes(width2) && LineWidth1 >= Bytes(width1) && LineWidth2 >= Bytes(width2),
                   "Line widths do not match");
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Front ends

void KernelAdd(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width, int height,
               TLineWidth LineWidth1, TLineWidth LineWidth2) {
  BinaryFrontEnd(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2, TAdd{});
}

void KernelSub(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width, int height,
               TLineWidth LineWidth1, TLineWidth LineWidth2) {
  BinaryFrontEnd(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2, TSub{});
}

void KernelElementWiseMult(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                           int height, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  BinaryFrontEnd(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2, TMul{});
}

void KernelElementWiseDiv(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width,
                          int height, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  BinaryFrontEnd(dest, destLineWidth, mt1, mt2, width, height, LineWidth1, LineWidth2, TDiv{});
}

void KernelAddVec(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                  bool RowWise) {
  VecOpFrontEnd(A, LineWidthA, B, incX, width, height, RowWise, TAdd{});
}

void KernelSubVec(double* A, TLineWidth LineWidthA, const double* B, TLineWidth incX, int width, int height,
                  bool RowWise) {
  VecOpFrontEnd(A, LineWidthA, B, incX, width, height, RowWise, TSub{});
}

void KernelAddAndScale(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale) {
  UnaryFrontEnd(dest, LineWidth, width, height, TAddAndScale{Dup(dOffset), Dup(Scale), dOffset, Scale});
}

void KernelScaleAndAdd(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale) {
  UnaryFrontEnd(dest, LineWidth, width, height, TScaleAndAdd{Dup(dOffset), Dup(Scale), dOffset, Scale});
}

void KernelSQRT(double* dest, TLineWidth LineWidth, int width, int height) {
  UnaryFrontEnd(dest, LineWidth, width, height, TSqrt{});
}

void KernelAbs(double* dest, TLineWidth LineWidth, int width, int height) {
  UnaryFrontEnd(dest, LineWidth, width, height, TAbs{AbsMask()});
}

void KernelCopy(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                int height) {
  if (Empty(width, height)) return;
  if (width == 1 && destLineWidth == 8 && LineWidth == 8) {
    CopyRow(dest, Src, height);
    return;
  }
  for (int y = 0; y < height; ++y) CopyRow(RowOf(dest, destLineWidth, y), RowOf(Src, LineWidth, y), width);
}

void KernelSetValue(double* dest, TLineWidth LineWidth, int width, int height, double Value) {
  if (Empty(width, height)) return;
  const Vec2 v = Dup(Value);
  if (LineWidth == Bytes(width)) {
    SetRow(dest, std::int64_t{width} * height, v, Value);
    return;
  }
  for (int y = 0; y < height; ++y) SetRow(RowOf(dest, LineWidth, y), width, v, Value);
}

void KernelSwapRows(double* A, double* B, int width) {
  if (width <= 0) return;
  int x = 0;
  for (; x + 2 <= width; x += 2) {
    const Vec2 a = Ld(A + x), b = Ld(B + x);
    St(A + x, b);
    St(B + x, a);
  }
  if (x < width) {
    const double t = A[x];
    A[x] = B[x];
    B[x] = t;
  }
}

void KernelTranspose(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                     int height) {
  if (Empty(width, height)) return;
  TW_MATRIX_ASSERT(LineWidth >= Bytes(width), "Dimension error");
  if (width < 2 || height < 2) {
    plain::KernelTranspose(dest, destLineWidth, Src, LineWidth, width, height);
    return;
  }
  TransposeKernel(dest, destLineWidth, Src, LineWidth, width, height);
}

void KernelFillMemory(double* mem, std::int64_t size, double Value) {
  std::int64_t count = size / 8;
  if (count <= 0) return;
  // Non-temporal stores need a 16-byte aligned start; a start 8 bytes off takes one element singly first.
  if (reinterpret_cast<std::uintptr_t>(mem) % 16 != 0) {
    *mem++ = Value;
    --count;
  }
  const Vec2 v = Dup(Value);
  bool streamed = false;
  for (; count >= 16; count -= 16, mem += 16) {
    for (int k = 0; k < 16; k += 2) _mm_stream_pd(mem + k, v);
    streamed = true;
  }
  for (std::int64_t k = 0; k < count; ++k) mem[k] = Value;
  // Non-temporal stores are weakly ordered: fence them before anyone else may read the memory.
  if (streamed) _mm_sfence();
}

double KernelMax(const double* Src, int width, int height, TLineWidth LineWidth) {
  if (Empty(width, height)) return -DBL_MAX;
  TW_MATRIX_ASSERT(LineWidth >= Bytes(width), "Dimension error");
  // MAXPD returns its second operand when either is not a number: with the element first, a NaN element
  // leaves the running maximum as it was, as the plain kernel passes it over.
  const Vec2 start = Dup(-DBL_MAX);
  Vec2 m0 = start, m1 = start, m2 = start, m3 = start;
  double tail = -DBL_MAX;
  for (int y = 0; y < height; ++y) {
    const double* s = RowOf(Src, LineWidth, y);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
      m0 = _mm_max_pd(Ld(s + x), m0);
      m1 = _mm_max_pd(Ld(s + x + 2), m1);
      m2 = _mm_max_pd(Ld(s + x + 4), m2);
      m3 = _mm_max_pd(Ld(s + x + 6), m3);
    }
    for (; x + 2 <= width; x += 2) m0 = _mm_max_pd(Ld(s + x), m0);
    if (x < width && tail <= s[x]) tail = s[x];
  }
  const Vec2 m = _mm_max_pd(_mm_max_pd(m0, m1), _mm_max_pd(m2, m3));
  double best = Lo(m);
  if (best <= Hi(m)) best = Hi(m);
  if (best <= tail) best = tail;
  return best;
}

double KernelMin(const double* Src, int width, int height, TLineWidth LineWidth) {
  if (Empty(width, height)) return DBL_MAX;
  TW_MATRIX_ASSERT(LineWidth >= Bytes(width), "Dimension error");
  const Vec2 start = Dup(DBL_MAX);
  Vec2 m0 = start, m1 = start, m2 = start, m3 = start;
  double tail = DBL_MAX;
  for (int y = 0; y < height; ++y) {
    const double* s = RowOf(Src, LineWidth, y);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
      m0 = _mm_min_pd(Ld(s + x), m0);
      m1 = _mm_min_pd(Ld(s + x + 2), m1);
      m2 = _mm_min_pd(Ld(s + x + 4), m2);
      m3 = _mm_min_pd(Ld(s + x + 6), m3);
    }
    for (; x + 2 <= width; x += 2) m0 = _mm_min_pd(Ld(s + x), m0);
    if (x < width && s[x] <= tail) tail = s[x];
  }
  const Vec2 m = _mm_min_pd(_mm_min_pd(m0, m1), _mm_min_pd(m2, m3));
  double best = Lo(m);
  if (Hi(m) <= best) best = Hi(m);
  if (tail <= best) best = tail;
  return best;
}

double KernelElementwiseNorm2(const double* Src, TLineWidth LineWidth, int width, int height, bool DoSqrt) {
  if (Empty(width, height)) return 0;
  Vec2 acc = Zero();
  if (width == 1 && LineWidth == 8) {
    acc = RowSquaresRaw(acc, Src, height);
  } else {
    for (int y = 0; y < height; ++y) acc = RowSquaresRaw(acc, RowOf(Src, LineWidth, y), width);
  }
  const double sum = LaneSum(acc);
  return DoSqrt ? _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(sum), _mm_set_sd(sum))) : sum;
}

void KernelNormalize(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                     int height, bool RowWise) {
  if (Empty(width, height)) return;
  TW_MATRIX_ASSERT(LineWidth >= Bytes(width) && destLineWidth >= Bytes(width), "Dimension error");
  // A row or column of zeros has no direction: it stays zero, as at the plain level.
  const Vec2 zero = Zero(), one = Dup(1.0);
  if (RowWise) {
    for (int y = 0; y < height; ++y) {
      const double* s = RowOf(Src, LineWidth, y);
      const Vec2 sum = _mm_set_sd(LaneSum(RowSquaresRaw(Zero(), s, width)));
      const Vec2 f = _mm_and_pd(_mm_cmpgt_sd(sum, zero), _mm_div_sd(one, _mm_sqrt_sd(sum, sum)));
      const Vec2 ff = _mm_movedup_pd(f);
      double* d = RowOf(dest, destLineWidth, y);
      int x = 0;
      for (; x + 2 <= width; x += 2) St(d + x, _mm_mul_pd(Ld(s + x), ff));
      if (x < width) d[x] = s[x] * Lo(ff);
    }
    return;
  }
  auto pairs = [&](auto pairCount, int x) {
    constexpr int P = decltype(pairCount)::value;
    Vec2 f[P];
    const Vec2 centers[P] = {};
    ColumnPairsSquares<P>(Src, LineWidth, x, height, centers, f);
    for (int p = 0; p < P; ++p) f[p] = _mm_and_pd(_mm_cmpgt_pd(f[p], zero), _mm_div_pd(one, _mm_sqrt_pd(f[p])));
    for (int y = 0; y < height; ++y) {
      const double* s = RowOf(Src, LineWidth, y) + x;
      double* d = RowOf(dest, destLineWidth, y) + x;
      for (int p = 0; p < P; ++p) St(d + 2 * p, _mm_mul_pd(Ld(s + 2 * p), f[p]));
    }
  };
  int x = 0;
  for (; x + 8 <= width; x += 8) pairs(TCount<4>{}, x);
  for (; x + 2 <= width; x += 2) pairs(TCount<1>{}, x);
  if (x < width) {
    const Vec2 sum = _mm_set_sd(ColumnSquares(Src, LineWidth, x, height, 0.0));
    const double f = Lo(_mm_and_pd(_mm_cmpgt_sd(sum, zero), _mm_div_sd(one, _mm_sqrt_sd(sum, sum))));
    for (int y = 0; y < height; ++y) RowOf(dest, destLineWidth, y)[x] = RowOf(Src, LineWidth, y)[x] * f;
  }
}

void KernelSum(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
               bool RowWise) {
  if (Empty(width, height)) return;
  CheckReduction(destLineWidth, LineWidth, width, RowWise, 8);
  if (RowWise) {
    for (int y = 0; y < height; ++y) *RowOf(dest, destLineWidth, y) = RowSum(RowOf(Src, LineWidth, y), width);
    return;
  }
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    Vec2 sums[4];
    ColumnPairsSum<4>(Src, LineWidth, x, height, sums);
    for (int p = 0; p < 4; ++p) St(dest + x + 2 * p, sums[p]);
  }
  for (; x + 2 <= width; x += 2) {
    Vec2 sum[1];
    ColumnPairsSum<1>(Src, LineWidth, x, height, sum);
    St(dest + x, sum[0]);
  }
  if (x < width) dest[x] = ColumnSum(Src, LineWidth, x, height);
}

void KernelMean(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
                bool RowWise) {
  if (Empty(width, height)) return;
  CheckReduction(destLineWidth, LineWidth, width, RowWise, 8);
  MeanVariancePass(Src, LineWidth, width, height, RowWise, false, false, [&](int i, double mean, double) {
    if (RowWise)
      *RowOf(dest, destLineWidth, i) = mean;
    else
      dest[i] = mean;
  });
}

void KernelVariance(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                    int height, bool RowWise, bool Unbiased) {
  if (Empty(width, height)) return;
  CheckReduction(destLineWidth, LineWidth, width, RowWise, 8);
  MeanVariancePass(Src, LineWidth, width, height, RowWise, Unbiased, true, [&](int i, double, double variance) {
    if (RowWise)
      *RowOf(dest, destLineWidth, i) = variance;
    else
      dest[i] = variance;
  });
}

void KernelMeanVariance(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width,
                        int height, bool RowWise, bool Unbiased) {
  if (Empty(width, height)) return;
  CheckReduction(destLineWidth, LineWidth, width, RowWise, 16);
  MeanVariancePass(Src, LineWidth, width, height, RowWise, Unbiased, true, [&](int i, double mean, double var) {
    if (RowWise) {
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
  if (width == 1 && LineWidth == 8 && destLineWidth == 8 && !RowWise) {
    width = height;
    height = 1;
    RowWise = true;
  }
  if (RowWise) {
    for (int y = 0; y < height; ++y) {
      const double* s = RowOf(Src, LineWidth, y);
      double* d = RowOf(dest, destLineWidth, y);
      double sum = 0;
      for (int x = 0; x < width; ++x) {
        sum += s[x];
        d[x] = sum;
      }
    }
    return;
  }
  // Eight columns at a time, each column's running sum down the rows.
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    Vec2 s0 = Zero(), s1 = Zero(), s2 = Zero(), s3 = Zero();
    for (int y = 0; y < height; ++y) {
      const double* s = RowOf(Src, LineWidth, y) + x;
      double* d = RowOf(dest, destLineWidth, y) + x;
      s0 = _mm_add_pd(s0, Ld(s));
      s1 = _mm_add_pd(s1, Ld(s + 2));
      s2 = _mm_add_pd(s2, Ld(s + 4));
      s3 = _mm_add_pd(s3, Ld(s + 6));
      St(d, s0);
      St(d + 2, s1);
      St(d + 4, s2);
      St(d + 6, s3);
    }
  }
  for (; x + 2 <= width; x += 2) {
    Vec2 sum = Zero();
    for (int y = 0; y < height; ++y) {
      sum = _mm_add_pd(sum, Ld(RowOf(Src, LineWidth, y) + x));
      St(RowOf(dest, destLineWidth, y) + x, sum);
    }
  }
  if (x < width) {
    double sum = 0;
    for (int y = 0; y < height; ++y) {
      sum += RowOf(Src, LineWidth, y)[x];
      RowOf(dest, destLineWidth, y)[x] = sum;
    }
  }
}

void KernelDiff(double* dest, TLineWidth destLineWidth, const double* Src, TLineWidth LineWidth, int width, int height,
                bool RowWise) {
  if (Empty(width, height)) return;
  CheckReduction(destLineWidth, LineWidth, width, RowWise, 8);
  if (width == 1 && LineWidth == 8 && destLineWidth == 8 && !RowWise) {
    width = height;
    height = 1;
    RowWise = true;
  }
  if (RowWise) {
    for (int y = 0; y < height; ++y) {
      const double* s = RowOf(Src, LineWidth, y);
      double* d = RowOf(dest, destLineWidth, y);
      for (int x = 0; x + 1 < width; ++x) d[x] = s[x + 1] - s[x];
    }
    return;
  }
  for (int y = 0; y + 1 < height; ++y) {
    const double* s0 = RowOf(Src, LineWidth, y);
    const double* s1 = RowOf(Src, LineWidth, y + 1);
    double* d = RowOf(dest, destLineWidth, y);
    int x = 0;
    for (; x + 2 <= width; x += 2) St(d + x, _mm_sub_pd(Ld(s1 + x), Ld(s0 + x)));
    if (x < width) d[x] = s1[x] - s0[x];
  }
}

void KernelMultT2(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1, int height1,
                  int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  if (width1 == 0 || width2 == 0 || height1 == 0 || height2 == 0) return;
  TW_MATRIX_ASSERT(width2 == width1, "Dimension error");
  TW_MATRIX_ASSERT(destLineWidth >= Bytes(height2) && LineWidth1 >= Bytes(width1) && LineWidth2 >= Bytes(width2),
                   "Line widths do not match");
  if ((width1 < 3 && width2 < 3) || width1 < 2 || width2 < 2) {
    plain::KernelMultT2(dest, destLineWidth, mt1, mt2, width1, height1, width2, height2, LineWidth1, LineWidth2);
    return;
  }
  MultT2Kernel(dest, destLineWidth, mt1, mt2, width1, height1, height2, LineWidth1, LineWidth2);
}

void KernelMultDirect(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                      int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  if (width1 == 0 || width2 == 0 || height1 == 0 || height2 == 0) return;
  CheckProduct(destLineWidth, width1, width2, height2, LineWidth1, LineWidth2);
  if (width1 > 1 && width2 > 1) {
    // Both operands are read row-wise: row j of the copy is column j of mt2.
    const TLineWidth g = Bytes(height2 + height2 % 2);
    void* block = nullptr;
    double* copy = KernelAllocAligned(static_cast<std::int64_t>(width2) * g, block);
    if (copy == nullptr) RaiseMatrixAssertion("Error could not reserve transpose memory");
    TransposeKernel(copy, g, mt2, LineWidth2, width2, height2);
    MultT2Kernel(dest, destLineWidth, mt1, copy, width1, height1, width2, LineWidth1, g);
    std::free(block);
  } else if (width2 == 1) {
    KernelMatVecMult(dest, destLineWidth, mt1, mt2, LineWidth1, LineWidth2, width1, height1, 1.0, 0.0);
  } else {
    plain::KernelMultDirect(dest, destLineWidth, mt1, mt2, width1, height1, width2, height2, LineWidth1, LineWidth2);
  }
}

void KernelMultStrassen(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int width1,
                        int height1, int width2, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2) {
  if (!(width1 > 32 && height1 > 32 && height2 > 32)) {
    KernelMultDirect(dest, destLineWidth, mt1, mt2, width1, height1, width2, height2, LineWidth1, LineWidth2);
    return;
  }
  if (width2 == 0) return;
  CheckProduct(destLineWidth, width1, width2, height2, LineWidth1, LineWidth2);
  void* block = nullptr;
  double* mem = KernelAllocAligned(StrassenMemBytes(width1, height1, width2) + 32, block);
  if (mem == nullptr) RaiseMatrixAssertion("Error could not reserve transpose memory");
  StrassenStep(dest, destLineWidth, mt1, mt2, width1, height1, width2, LineWidth1, LineWidth2, mem);
  std::free(block);
}

void KernelMatVecMult(double* dest, TLineWidth destLineWidth, const double* mt1, const double* Vv,
                      TLineWidth LineWidthMT, TLineWidth LineWidthV, int width, int height, double alpha,
                      double beta) {
  if (width <= 0 || height <= 0 || (alpha == 0 && beta == 1)) return;
  if (alpha == 0) {
    // Nothing of mt1 is used: dest only scales (or becomes zero without being read).
    for (int y = 0; y < height; ++y) {
      double* d = RowOf(dest, destLineWidth, y);
      *d = Blend(*d, 0.0, alpha, beta);
    }
    return;
  }
  const Vec2 ab = _mm_set_pd(beta, alpha);
  // alpha * (lane sum) + beta * dest: HADDPD of the accumulator with (dest, dest), times (alpha, beta), HADDPD.
  // With beta 0 the destination is only written.
  auto finish = [&](double* d, Vec2 acc) {
    if (beta == 0) {
      *d = alpha * LaneSum(acc);
      return;
    }
    *d = LaneSum(_mm_mul_pd(_mm_hadd_pd(acc, _mm_load_sd(d)), ab));
  };
  int y = 0;
  for (; y + 4 <= height; y += 4) {
    const double* a0 = RowOf(mt1, LineWidthMT, y);
    const double* a1 = RowOf(mt1, LineWidthMT, y + 1);
    const double* a2 = RowOf(mt1, LineWidthMT, y + 2);
    const double* a3 = RowOf(mt1, LineWidthMT, y + 3);
    Vec2 s0 = Zero(), s1 = Zero(), s2 = Zero(), s3 = Zero();
    int x = 0;
    if (LineWidthV == 8) {
      for (; x + 2 <= width; x += 2) {
        const Vec2 v = Ld(Vv + x);
        s0 = _mm_add_pd(s0, _mm_mul_pd(Ld(a0 + x), v));
        s1 = _mm_add_pd(s1, _mm_mul_pd(Ld(a1 + x), v));
        s2 = _mm_add_pd(s2, _mm_mul_pd(Ld(a2 + x), v));
        s3 = _mm_add_pd(s3, _mm_mul_pd(Ld(a3 + x), v));
      }
    } else {
      for (; x + 2 <= width; x += 2) {
        const Vec2 v = _mm_set_pd(*RowOf(Vv, LineWidthV, x + 1), *RowOf(Vv, LineWidthV, x));
        s0 = _mm_add_pd(s0, _mm_mul_pd(Ld(a0 + x), v));
        s1 = _mm_add_pd(s1, _mm_mul_pd(Ld(a1 + x), v));
        s2 = _mm_add_pd(s2, _mm_mul_pd(Ld(a2 + x), v));
        s3 = _mm_add_pd(s3, _mm_mul_pd(Ld(a3 + x), v));
      }
    }
    if (x < width) {
      const Vec2 v = _mm_load_sd(RowOf(Vv, LineWidthV, x));
      s0 = _mm_add_sd(s0, _mm_mul_sd(_mm_load_sd(a0 + x), v));
      s1 = _mm_add_sd(s1, _mm_mul_sd(_mm_load_sd(a1 + x), v));
      s2 = _mm_add_sd(s2, _mm_mul_sd(_mm_load_sd(a2 + x), v));
      s3 = _mm_add_sd(s3, _mm_mul_sd(_mm_load_sd(a3 + x), v));
    }
    finish(RowOf(dest, destLineWidth, y), s0);
    finish(RowOf(dest, destLineWidth, y + 1), s1);
    finish(RowOf(dest, destLineWidth, y + 2), s2);
    finish(RowOf(dest, destLineWidth, y + 3), s3);
  }
  for (; y < height; ++y) finish(RowOf(dest, destLineWidth, y), RowDotV(RowOf(mt1, LineWidthMT, y), Vv, LineWidthV, width));
}

void KernelMatVecMultT(double* dest, TLineWidth destLineWidth, const double* mt1, const double* Vv,
                       TLineWidth LineWidthMT, TLineWidth LineWidthV, int width, int height, double alpha,
                       double beta) {
  if (width <= 0 || height <= 0 || (alpha == 0 && beta == 1)) return;
  // Column sums walk down the rows, eight columns at a time, each in row order as at the plain level.
  auto emit = [&](int x, double sum) {
    double* d = RowOf(dest, destLineWidth, x);
    *d = Blend(*d, sum, alpha, beta);
  };
  int x = 0;
  if (alpha != 0) {
    for (; x + 8 <= width; x += 8) {
      Vec2 s0 = Zero(), s1 = Zero(), s2 = Zero(), s3 = Zero();
      for (int y = 0; y < height; ++y) {
        const double* a = RowOf(mt1, LineWidthMT, y) + x;
        const Vec2 v = _mm_load1_pd(RowOf(Vv, LineWidthV, y));
        s0 = _mm_add_pd(s0, _mm_mul_pd(Ld(a), v));
        s1 = _mm_add_pd(s1, _mm_mul_pd(Ld(a + 2), v));
        s2 = _mm_add_pd(s2, _mm_mul_pd(Ld(a + 4), v));
        s3 = _mm_add_pd(s3, _mm_mul_pd(Ld(a + 6), v));
      }
      emit(x, Lo(s0));
      emit(x + 1, Hi(s0));
      emit(x + 2, Lo(s1));
      emit(x + 3, Hi(s1));
      emit(x + 4, Lo(s2));
      emit(x + 5, Hi(s2));
      emit(x + 6, Lo(s3));
      emit(x + 7, Hi(s3));
    }
    for (; x + 2 <= width; x += 2) {
      Vec2 s = Zero();
      for (int y = 0; y < height; ++y)
        s = _mm_add_pd(s, _mm_mul_pd(Ld(RowOf(mt1, LineWidthMT, y) + x), _mm_load1_pd(RowOf(Vv, LineWidthV, y))));
      emit(x, Lo(s));
      emit(x + 1, Hi(s));
    }
    for (; x < width; ++x) {
      double s = 0;
      for (int y = 0; y < height; ++y) s += RowOf(mt1, LineWidthMT, y)[x] * *RowOf(Vv, LineWidthV, y);
      emit(x, s);
    }
  }
  for (; x < width; ++x) emit(x, 0.0);
}

void KernelRank1Update(double* A, TLineWidth LineWidthA, int width, int height, const double* X, const double* Y,
                       TLineWidth incX, TLineWidth incY, double alpha) {
  if (width <= 0 || height <= 0) return;
  if (incY != 8) {
    // The vector body reads Y as contiguous doubles; any other increment is honoured by the plain kernel.
    plain::KernelRank1Update(A, LineWidthA, width, height, X, Y, incX, incY, alpha);
    return;
  }
  for (int y = 0; y < height; ++y) {
    double* a = RowOf(A, LineWidthA, y);
    const double fs = alpha * *ByteStep(X, y * incX);
    const Vec2 f = Dup(fs);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
      St(a + x, _mm_add_pd(Ld(a + x), _mm_mul_pd(f, Ld(Y + x))));
      St(a + x + 2, _mm_add_pd(Ld(a + x + 2), _mm_mul_pd(f, Ld(Y + x + 2))));
      St(a + x + 4, _mm_add_pd(Ld(a + x + 4), _mm_mul_pd(f, Ld(Y + x + 4))));
      St(a + x + 6, _mm_add_pd(Ld(a + x + 6), _mm_mul_pd(f, Ld(Y + x + 6))));
    }
    for (; x + 2 <= width; x += 2) St(a + x, _mm_add_pd(Ld(a + x), _mm_mul_pd(f, Ld(Y + x))));
    if (x < width) a[x] += fs * Y[x];
  }
}

void KernelTriaMultT1UnitLower(double* dest, TLineWidth destLineWidth, const double* mt1, TLineWidth LineWidth1,
                               const double* mt2, TLineWidth LineWidth2, int width1, int height1, int width2,
                               int height2) {
  TW_MATRIX_ASSERT(width1 > 0 && height1 > 0 && height2 == height1, "Dimension error");
  // Two dest columns j, j+1 per step, one lane each; every lane adds its terms in ascending k after the
  // diagonal term, as the plain kernel does, so results are equal to it.
  for (int i = 0; i < width1; ++i) {
    double* d = RowOf(dest, destLineWidth, i);
    int j = 0;
    for (; j + 2 <= width2; j += 2) {
      const double e0 = j < height1 ? RowOf(mt1, LineWidth1, j)[i] : 0.0;
      const double e1 = j + 1 < height1 ? RowOf(mt1, LineWidth1, j + 1)[i] : 0.0;
      double v0 = e0;
      if (j + 1 < height2) v0 += RowOf(mt1, LineWidth1, j + 1)[i] * RowOf(mt2, LineWidth2, j + 1)[j];
      Vec2 acc = _mm_set_pd(e1, v0);
      for (int k = j + 2; k < height2; ++k)
        acc = _mm_add_pd(acc, _mm_mul_pd(_mm_load1_pd(RowOf(mt1, LineWidth1, k) + i), Ld(RowOf(mt2, LineWidth2, k) + j)));
      St(d + j, acc);
    }
    if (j < width2) {
      double v = j < height1 ? RowOf(mt1, LineWidth1, j)[i] : 0.0;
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
  // Columns ascending; each reads only columns at or right of itself, so dest may be mt1.
  for (int i = 0; i < height1; ++i) {
    const double* a = RowOf(mt1, LineWidth1, i);
    double* d = RowOf(dest, destLineWidth, i);
    for (int j = 0; j < height2; ++j) {
      const double* u = RowOf(mt2, LineWidth2, j);
      const double diag = a[j];
      const int count = width1 - j - 1;
      d[j] = count > 0 ? diag + Dot(a + j + 1, u + j + 1, count) : diag;
    }
  }
}

void KernelTriaMultT2UpperInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                  int width1, int height1, int width2, int height2) {
  TW_MATRIX_ASSERT(width1 > 0 && height1 > 0 && width2 == width1, "Dimension error");
  TW_MATRIX_ASSERT(height2 == width1, "width1 <> height2");
  for (int i = 0; i < height1; ++i) {
    double* a = RowOf(mt1, LineWidth1, i);
    for (int j = 0; j < width1; ++j) a[j] = Dot(a + j, RowOf(mt2, LineWidth2, j) + j, width1 - j);
  }
}

void KernelTriaMultT2UnitLowerInPlace(double* mt1, TLineWidth LineWidth1, const double* mt2, TLineWidth LineWidth2,
                                      int width1, int height1, int width2, int height2) {
  TW_MATRIX_ASSERT(width1 > 0 && height1 > 0 && height2 == width1, "Dimension error");
  TW_MATRIX_ASSERT(width2 == width1, "Widths need to be the same");
  for (int i = 0; i < height1; ++i) {
    double* a = RowOf(mt1, LineWidth1, i);
    for (int m = width1 - 1; m >= 1; --m) {
      const double* l = RowOf(mt2, LineWidth2, m);
      // Pairs of pairs (32 bytes per step), then the rest singly.
      Vec2 acc0 = Zero(), acc1 = Zero();
      int k = 0;
      for (; k + 4 <= m; k += 4) {
        acc0 = _mm_add_pd(acc0, _mm_mul_pd(Ld(a + k), Ld(l + k)));
        acc1 = _mm_add_pd(acc1, _mm_mul_pd(Ld(a + k + 2), Ld(l + k + 2)));
      }
      double v = LaneSum(_mm_add_pd(acc0, acc1));
      for (; k < m; ++k) v += a[k] * l[k];
      a[m] += v;
    }
  }
}

}  // namespace tidewell::sse2

#endif
