#pragma once

// The order in which each vector kernel level adds up its reductions and dot products, written out lane by lane in
// scalar code: the SSE2 level's two-lane accumulators (eight partial sums in a row sum), the AVX level's four-lane
// ones, and at the FMA level the same with every vector multiply-add fused (std::fma) and every scalar tail
// multiplied and added in two roundings. kernel_order_test.cpp holds every level's slots to these bit for bit.
// Element-wise operations, moves, running sums and column reductions keep the plain order at every level; the
// plain kernels are their model.
//
// Operands are row-major with line widths in bytes, as the kernels take them. This file is compiled with the
// tests' flags, which never contract a * b + c into a fused multiply-add on x86-64 (no FMA in the baseline).

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_const.h"

namespace tidewell::test::order {

inline const double* Row(const double* p, TLineWidth lw, int y) {
  return reinterpret_cast<const double*>(reinterpret_cast<const char*>(p) + std::ptrdiff_t{y} * lw);
}
inline double* Row(double* p, TLineWidth lw, int y) {
  return reinterpret_cast<double*>(reinterpret_cast<char*>(p) + std::ptrdiff_t{y} * lw);
}
inline bool Wide(TKernelLevel level) {
  return level >= klAVX;
}
// A vector multiply-add of the level: fused at the FMA level.
inline double VecMulAdd(TKernelLevel level, double a, double b, double acc) {
  return level == klFMA ? std::fma(a, b, acc) : acc + a * b;
}
// The four lanes folded: the upper half onto the lower one, then low + high.
inline double Fold(const double l[4]) {
  return (l[0] + l[2]) + (l[1] + l[3]);
}

// Sum of a row of n elements.
inline double RowSum(TKernelLevel level, const double* s, int n) {
  int x = 0;
  if (level == klPlain) {
    double sum = 0;
    for (; x < n; ++x) sum = sum + s[x];
    return sum;
  }
  if (level == klSSE2) {
    // Four two-lane accumulators: element i of a 16-step into partial sum i mod 8, pairs into the first.
    double p[8] = {};
    for (; x + 16 <= n; x += 16)
      for (int i = 0; i < 16; ++i) p[i % 8] = p[i % 8] + s[x + i];
    for (; x + 2 <= n; x += 2) {
      p[0] = p[0] + s[x];
      p[1] = p[1] + s[x + 1];
    }
    double sum = ((p[0] + p[2]) + (p[4] + p[6])) + ((p[1] + p[3]) + (p[5] + p[7]));
    if (x < n) sum = sum + s[x];
    return sum;
  }
  // A takes elements 0-3 and 8-11 of each 16-step, B 4-7 and 12-15; A + B folded into a half; pairs into the
  // half, the last element into its low lane.
  double a[4] = {}, b[4] = {};
  for (; x + 16 <= n; x += 16)
    for (int g = 0; g < 16; g += 4)
      for (int l = 0; l < 4; ++l) {
        double* acc = (g / 4) % 2 == 0 ? a : b;
        acc[l] = acc[l] + s[x + g + l];
      }
  const double ab[4] = {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
  double h0 = ab[0] + ab[2], h1 = ab[1] + ab[3];
  for (; x + 2 <= n; x += 2) {
    h0 = h0 + s[x];
    h1 = h1 + s[x + 1];
  }
  if (x < n) h0 = h0 + s[x];
  return h0 + h1;
}

// Sum of (x - center)^2 along a row (the variance's second pass).
inline double RowSquaredDeviations(TKernelLevel level, const double* s, int n, double center) {
  int x = 0;
  if (level == klPlain) {
    double sum = 0;
    for (; x < n; ++x) sum = sum + (s[x] - center) * (s[x] - center);
    return sum;
  }
  if (level == klSSE2) {
    // Even positions in lane 0, odd ones in lane 1, an odd last one into lane 0.
    double l0 = 0, l1 = 0;
    for (; x + 2 <= n; x += 2) {
      const double d0 = s[x] - center, d1 = s[x + 1] - center;
      l0 = l0 + d0 * d0;
      l1 = l1 + d1 * d1;
    }
    if (x < n) l0 = l0 + (s[x] - center) * (s[x] - center);
    return l0 + l1;
  }
  double acc[4] = {};
  for (; x + 16 <= n; x += 16)
    for (int i = 0; i < 16; ++i) {
      const double d = s[x + i] - center;
      acc[i % 4] = acc[i % 4] + d * d;
    }
  double h0 = acc[0] + acc[2], h1 = acc[1] + acc[3];
  for (; x + 2 <= n; x += 2) {
    const double d0 = s[x] - center, d1 = s[x + 1] - center;
    h0 = h0 + d0 * d0;
    h1 = h1 + d1 * d1;
  }
  if (x < n) h0 = h0 + (s[x] - center) * (s[x] - center);
  return h0 + h1;
}

// Running sums of squares over rows (the norm over a whole matrix, one row at a time for the normalisation).
struct TSquares {
  TKernelLevel level;
  double acc[4] = {};   // AVX: the four-lane accumulator of the 16-steps; SSE2: lanes 0 and 1
  double half[2] = {};  // AVX: the half-vector accumulator of the 2-steps and last elements
  double plain = 0;

  explicit TSquares(TKernelLevel l) : level(l) {}
  void AddRow(const double* s, int n) {
    int x = 0;
    if (level == klPlain) {
      for (; x < n; ++x) plain = plain + s[x] * s[x];
      return;
    }
    if (level == klSSE2) {
      for (; x + 2 <= n; x += 2) {
        acc[0] = acc[0] + s[x] * s[x];
        acc[1] = acc[1] + s[x + 1] * s[x + 1];
      }
      if (x < n) acc[0] = acc[0] + s[x] * s[x];
      return;
    }
    for (; x + 16 <= n; x += 16)
      for (int i = 0; i < 16; ++i) acc[i % 4] = acc[i % 4] + s[x + i] * s[x + i];
    for (; x + 2 <= n; x += 2) {
      half[0] = half[0] + s[x] * s[x];
      half[1] = half[1] + s[x + 1] * s[x + 1];
    }
    if (x < n) half[0] = half[0] + s[x] * s[x];
  }
  double Total() const {
    if (level == klPlain) return plain;
    if (level == klSSE2) return acc[0] + acc[1];
    return ((acc[0] + acc[2]) + half[0]) + ((acc[1] + acc[3]) + half[1]);
  }
};

// The dot product of the transposed, direct and Strassen-leaf products over n positions.
inline double ProductDot(TKernelLevel level, const double* a, const double* b, int n) {
  int k = 0;
  if (level == klPlain) {
    double sum = 0;
    for (; k < n; ++k) sum = sum + a[k] * b[k];
    return sum;
  }
  if (level == klSSE2) {
    double l0 = 0, l1 = 0;
    for (; k + 2 <= n; k += 2) {
      l0 = l0 + a[k] * b[k];
      l1 = l1 + a[k + 1] * b[k + 1];
    }
    if (k < n) l0 = l0 + a[k] * b[k];
    return l0 + l1;
  }
  double lane[4] = {};
  for (; k + 4 <= n; k += 4)
    for (int l = 0; l < 4; ++l) lane[l] = VecMulAdd(level, a[k + l], b[k + l], lane[l]);
  for (; k < n; ++k) lane[0] = lane[0] + a[k] * b[k];
  return Fold(lane);
}

// The dot product of the triangular products 6 to 8 over n positions. SSE2: pairs in two lanes, an odd count
// starting with one scalar term (slots 6, 7); AVX: four lanes over 4-steps folded to a half, a half step, the last
// position into the low lane.
inline double TriaDot(TKernelLevel level, const double* a, const double* b, int n) {
  int k = 0;
  if (level == klSSE2) {
    double l0 = 0, l1 = 0;
    if (n % 2 != 0) {
      l0 = a[0] * b[0];
      k = 1;
    }
    for (; k + 2 <= n; k += 2) {
      l0 = l0 + a[k] * b[k];
      l1 = l1 + a[k + 1] * b[k + 1];
    }
    return l0 + l1;
  }
  double acc[4] = {};
  for (; k + 4 <= n; k += 4)
    for (int l = 0; l < 4; ++l) acc[l] = VecMulAdd(level, a[k + l], b[k + l], acc[l]);
  double h0 = acc[0] + acc[2], h1 = acc[1] + acc[3];
  if (k + 2 <= n) {
    h0 = VecMulAdd(level, a[k], b[k], h0);
    h1 = VecMulAdd(level, a[k + 1], b[k + 1], h1);
    k += 2;
  }
  if (k < n) h0 = h0 + a[k] * b[k];
  return h0 + h1;
}
// Slot 8 at the SSE2 level: pairs of pairs (32 bytes per step) in two two-lane accumulators, then scalars.
inline double TriaDotPairsOfPairs(const double* a, const double* b, int n) {
  double acc0[2] = {}, acc1[2] = {};
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    acc0[0] = acc0[0] + a[k] * b[k];
    acc0[1] = acc0[1] + a[k + 1] * b[k + 1];
    acc1[0] = acc1[0] + a[k + 2] * b[k + 2];
    acc1[1] = acc1[1] + a[k + 3] * b[k + 3];
  }
  double v = (acc0[0] + acc1[0]) + (acc0[1] + acc1[1]);
  for (; k < n; ++k) v = v + a[k] * b[k];
  return v;
}

// beta * old + alpha * product, as every level forms it (a zero beta never reads the old value).
inline double Blend(double old, double product, double alpha, double beta) {
  const double scaledOld = beta == 0 ? 0.0 : beta * old;
  if (alpha == 0) return scaledOld;
  return beta == 0 ? alpha * product : scaledOld + alpha * product;
}

// A row's result of the matrix-vector product (slot 11) from its dot product: Blend, except that the SSE2 level
// forms alpha * sum + beta * old with one HADDPD of the accumulator and (old, 0), which adds 0 to old first (a
// -0 becomes +0 there).
inline double MatVecFinish(TKernelLevel level, double old, double sum, double alpha, double beta) {
  if (level == klSSE2 && alpha != 0 && beta != 0) return alpha * sum + beta * (old + 0.0);
  return Blend(old, sum, alpha, beta);
}

// One row's dot product with V in the matrix-vector product (slot 11).
inline double MatVecDot(TKernelLevel level, const double* a, const double* v, TLineWidth incV, int width) {
  const auto V = [&](int x) { return *Row(v, incV, x); };
  int x = 0;
  if (level == klPlain) {
    double sum = 0;
    for (; x < width; ++x) sum = sum + a[x] * V(x);
    return sum;
  }
  if (level == klSSE2 || incV != 8) {
    // Two lanes; a strided V is unfused at every level.
    const TKernelLevel pairs = incV != 8 ? klSSE2 : level;
    double l0 = 0, l1 = 0;
    for (; x + 2 <= width; x += 2) {
      l0 = VecMulAdd(pairs, a[x], V(x), l0);
      l1 = VecMulAdd(pairs, a[x + 1], V(x + 1), l1);
    }
    if (x < width) l0 = l0 + a[x] * V(x);
    return l0 + l1;
  }
  return ProductDot(level, a, v, width);
}

// Column x's sum of the transposed matrix-vector product (slot 12): down the rows in order; at the AVX and FMA
// levels the columns of whole 16-column groups are vector lanes (fused at the FMA level), the rest scalar.
inline double MatVecTDot(TKernelLevel level, const double* mt1, TLineWidth lw, const double* v, TLineWidth incV,
                         int width, int height, int x) {
  const bool vectorLane = Wide(level) && x < width / 16 * 16;
  double sum = 0;
  for (int y = 0; y < height; ++y) {
    const double a = Row(mt1, lw, y)[x], b = *Row(v, incV, y);
    sum = vectorLane ? VecMulAdd(level, a, b, sum) : sum + a * b;
  }
  return sum;
}

// Slot 5 (dest (width2 x width1) = transpose(mt1) * unit lower mt2): two result columns per step in two lanes
// (the first term of the left column scalar), an odd last column scalar; vector steps fused at the FMA level.
inline double TriaT1UnitLower(TKernelLevel level, const double* mt1, TLineWidth lw1, const double* mt2, TLineWidth lw2,
                              int height1, int width2, int height2, int i, int j) {
  const auto m1 = [&](int x, int y) { return Row(mt1, lw1, y)[x]; };
  const auto m2 = [&](int x, int y) { return Row(mt2, lw2, y)[x]; };
  double v = j < height1 ? m1(i, j) : 0.0;
  const bool pair = level != klPlain && j - j % 2 + 2 <= width2;
  if (!pair) {
    for (int k = j + 1; k < height2; ++k) v = v + m1(i, k) * m2(j, k);
    return v;
  }
  int k = j + 1;
  if (j % 2 == 0) {
    if (k < height2) v = v + m1(i, k) * m2(j, k);
    ++k;
  }
  for (; k < height2; ++k) v = VecMulAdd(level, m1(i, k), m2(j, k), v);
  return v;
}

// The convolution's output i (slot 49).
inline double Convolve(TKernelLevel level, const double* A, const double* B, int i, int filterLen) {
  const double* a = A + (i - filterLen + 1);
  const auto address = reinterpret_cast<std::uintptr_t>(B);
  if (level == klSSE2 && filterLen % 2 == 0 && address % 16 == 0) {
    double l[2] = {};
    for (int j = 0; j < filterLen; ++j) l[j % 2] = l[j % 2] + a[j] * B[j];
    return l[0] + l[1];
  }
  if (Wide(level) && filterLen % 4 == 0 && address % 32 == 0) {
    double l[4] = {};
    for (int j = 0; j < filterLen; ++j) l[j % 4] = VecMulAdd(level, a[j], B[j], l[j % 4]);
    return Fold(l);
  }
  double sum = 0;
  for (int j = 0; j < filterLen; ++j) sum = sum + a[j] * B[j];
  return sum;
}

// The largest (Max) or smallest element as the level's lanes find it; MAXPD and MINPD keep the running value
// unless the element is strictly beyond it (so NaNs are passed over and of two equal zeros the first stays).
inline double Extreme(TKernelLevel level, bool max, const double* Src, int width, int height, TLineWidth lw) {
  const double start = max ? -DBL_MAX : DBL_MAX;
  const auto pick = [max](double e, double run) { return (max ? e > run : e < run) ? e : run; };
  if (level == klPlain) {
    double best = start;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const double e = Row(Src, lw, y)[x];
        if (max ? best <= e : e <= best) best = e;
      }
    return best;
  }
  if (level == klSSE2) {
    double m[8], tail = start;
    for (double& v : m) v = start;
    for (int y = 0; y < height; ++y) {
      const double* s = Row(Src, lw, y);
      int x = 0;
      for (; x + 8 <= width; x += 8)
        for (int i = 0; i < 8; ++i) m[i] = pick(s[x + i], m[i]);
      for (; x + 2 <= width; x += 2) {
        m[0] = pick(s[x], m[0]);
        m[1] = pick(s[x + 1], m[1]);
      }
      if (x < width && (max ? tail <= s[x] : s[x] <= tail)) tail = s[x];
    }
    const double lo = pick(pick(m[0], m[2]), pick(m[4], m[6]));
    const double hi = pick(pick(m[1], m[3]), pick(m[5], m[7]));
    double best = lo;
    if (max ? best <= hi : hi <= best) best = hi;
    if (max ? best <= tail : tail <= best) best = tail;
    return best;
  }
  double a[4], b[4], run[2] = {start, start};
  for (int l = 0; l < 4; ++l) a[l] = b[l] = start;
  for (int y = 0; y < height; ++y) {
    const double* s = Row(Src, lw, y);
    int x = 0;
    for (; x + 16 <= width; x += 16)
      for (int l = 0; l < 4; ++l) {
        a[l] = pick(s[x + l], a[l]);
        b[l] = pick(s[x + 4 + l], b[l]);
        a[l] = pick(s[x + 8 + l], a[l]);
        b[l] = pick(s[x + 12 + l], b[l]);
      }
    if (width >= 16) {
      double ab[4];
      for (int l = 0; l < 4; ++l) ab[l] = pick(b[l], a[l]);
      run[0] = pick(pick(ab[2], ab[0]), run[0]);
      run[1] = pick(pick(ab[3], ab[1]), run[1]);
    }
    for (; x + 2 <= width; x += 2) {
      run[0] = pick(s[x], run[0]);
      run[1] = pick(s[x + 1], run[1]);
    }
    if (x < width) run[0] = pick(s[x], run[0]);
  }
  return pick(run[1], run[0]);
}

}  // namespace tidewell::test::order
