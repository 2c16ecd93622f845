// The AVX level of the kernels and its front ends: the 128-bit bodies built with -mavx (see
// matrix/CMakeLists.txt), so every instruction is VEX-encoded and no AVX2 instruction appears, and the four-lane
// transposed product (matrix_mult_256.inc) under the transposed, direct and Strassen products. The products
// multiply and add separately, as at the SSE2 level.
//
// The bodies are shared as source (matrix_operations_128.inc) and have internal linkage: this file keeps its own
// copy built with its own flags, and uses no inline function or template of a header shared with files built
// with other flags.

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

#include "matrix/matrix_mult_256.inc"
#define TW_MATRIX_UNARY_256 1
#include "matrix/matrix_operations_128.inc"

// ---------------------------------------------------------------------------------------------------------
// Four-lane element-wise bodies with shapes of their own: add a value, add and scale, scale and add. Each row
// is taken 16 elements per step (four vectors), then 2 at a time (half vectors), then the last element of an
// odd width; an even width runs a body without that tail. Aligned loads and stores when the row start and the
// line width are multiples of 32 bytes. Every element gets exactly the plain kernel's operation.

namespace {

struct TAddValue4 {
  double v;
  __m256d Vec4(__m256d x, __m256d value, __m256d) const { return _mm256_add_pd(x, value); }
  __m128d Vec2(__m128d x, __m128d value, __m128d) const { return _mm_add_pd(x, value); }
  double Sca(double x) const { return x + v; }
};
struct TAddAndScale4 {
  double o, s;
  __m256d Vec4(__m256d x, __m256d off, __m256d scale) const { return _mm256_mul_pd(_mm256_add_pd(x, off), scale); }
  __m128d Vec2(__m128d x, __m128d off, __m128d scale) const { return _mm_mul_pd(_mm_add_pd(x, off), scale); }
  double Sca(double x) const { return (x + o) * s; }
};
struct TScaleAndAdd4 {
  double o, s;
  __m256d Vec4(__m256d x, __m256d off, __m256d scale) const { return _mm256_add_pd(_mm256_mul_pd(x, scale), off); }
  __m128d Vec2(__m128d x, __m128d off, __m128d scale) const { return _mm_add_pd(_mm_mul_pd(x, scale), off); }
  double Sca(double x) const { return x * s + o; }
};

template <bool Aligned>
__m256d Load4(const double* p) {
  if constexpr (Aligned)
    return _mm256_load_pd(p);
  else
    return _mm256_loadu_pd(p);
}
template <bool Aligned>
void Store4(double* p, __m256d v) {
  if constexpr (Aligned)
    _mm256_store_pd(p, v);
  else
    _mm256_storeu_pd(p, v);
}
template <bool Aligned>
__m128d Load2(const double* p) {
  if constexpr (Aligned)
    return _mm_load_pd(p);
  else
    return _mm_loadu_pd(p);
}
template <bool Aligned>
void Store2(double* p, __m128d v) {
  if constexpr (Aligned)
    _mm_store_pd(p, v);
  else
    _mm_storeu_pd(p, v);
}

// One body: rows of n elements, Aligned loads and stores, Odd with the single-element tail.
template <bool Aligned, bool Odd, typename Op>
void UnaryBody256(double* dest, TLineWidth LineWidth, std::int64_t n, int rows, const Op& op, double p, double q) {
  const __m256d p4 = _mm256_set1_pd(p), q4 = _mm256_set1_pd(q);
  const __m128d p2 = _mm_set1_pd(p), q2 = _mm_set1_pd(q);
  for (int y = 0; y < rows; ++y) {
    double* d = RowOf(dest, LineWidth, y);
    std::int64_t x = 0;
    for (; x + 16 <= n; x += 16) {
      const __m256d r0 = op.Vec4(Load4<Aligned>(d + x), p4, q4), r1 = op.Vec4(Load4<Aligned>(d + x + 4), p4, q4);
      const __m256d r2 = op.Vec4(Load4<Aligned>(d + x + 8), p4, q4), r3 = op.Vec4(Load4<Aligned>(d + x + 12), p4, q4);
      Store4<Aligned>(d + x, r0);
      Store4<Aligned>(d + x + 4, r1);
      Store4<Aligned>(d + x + 8, r2);
      Store4<Aligned>(d + x + 12, r3);
    }
    for (; x + 2 <= n; x += 2) Store2<Aligned>(d + x, op.Vec2(Load2<Aligned>(d + x), p2, q2));
    if constexpr (Odd) {
      if (x < n) d[x] = op.Sca(d[x]);
    }
  }
}

// The front end: nothing for an empty matrix; a single contiguous column is one row of height elements, its
// line width for the alignment test 8 x (height - height mod 4) + 32; then the body by alignment and parity.
template <typename Op>
void UnaryFrontEnd256(double* dest, TLineWidth LineWidth, int width, int height, const Op& op, double p, double q) {
  if (width <= 0 || height <= 0) return;
  std::int64_t n = width;
  int rows = height;
  TLineWidth lineWidth = LineWidth;
  if (width == 1 && LineWidth == 8) {
    n = height;
    rows = 1;
    lineWidth = 8 * (TLineWidth{height} - height % 4) + 32;
  }
  const bool aligned = Aligned32(dest) && lineWidth % 32 == 0;
  if (n % 2 == 0) {
    if (aligned)
      UnaryBody256<true, false>(dest, lineWidth, n, rows, op, p, q);
    else
      UnaryBody256<false, false>(dest, lineWidth, n, rows, op, p, q);
  } else {
    if (aligned)
      UnaryBody256<true, true>(dest, lineWidth, n, rows, op, p, q);
    else
      UnaryBody256<false, true>(dest, lineWidth, n, rows, op, p, q);
  }
}

}  // namespace

void KernelAddValue(double* dest, TLineWidth LineWidth, int width, int height, double Value) {
  UnaryFrontEnd256(dest, LineWidth, width, height, TAddValue4{Value}, Value, 0);
}

void KernelAddAndScale(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale) {
  UnaryFrontEnd256(dest, LineWidth, width, height, TAddAndScale4{dOffset, Scale}, dOffset, Scale);
}

void KernelScaleAndAdd(double* dest, TLineWidth LineWidth, int width, int height, double dOffset, double Scale) {
  UnaryFrontEnd256(dest, LineWidth, width, height, TScaleAndAdd4{dOffset, Scale}, dOffset, Scale);
}

void KernelConvolve(double* dest, const double* A, const double* B, int count, int filterLen) {
  if (filterLen % 2 != 0 || reinterpret_cast<std::uintptr_t>(B) % 16 != 0) {
    plain::KernelConvolve(dest, A, B, count, filterLen);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const double* a = A + (i - filterLen + 1);
    __m128d acc = _mm_setzero_pd();
    int j = 0;
    for (; j + 8 <= filterLen; j += 8) {
      acc = _mm_add_pd(acc, _mm_mul_pd(_mm_loadu_pd(a + j), _mm_load_pd(B + j)));
      acc = _mm_add_pd(acc, _mm_mul_pd(_mm_loadu_pd(a + j + 2), _mm_load_pd(B + j + 2)));
      acc = _mm_add_pd(acc, _mm_mul_pd(_mm_loadu_pd(a + j + 4), _mm_load_pd(B + j + 4)));
      acc = _mm_add_pd(acc, _mm_mul_pd(_mm_loadu_pd(a + j + 6), _mm_load_pd(B + j + 6)));
    }
    for (; j < filterLen; j += 2) acc = _mm_add_pd(acc, _mm_mul_pd(_mm_loadu_pd(a + j), _mm_load_pd(B + j)));
    dest[i] = _mm_cvtsd_f64(_mm_hadd_pd(acc, acc));
  }
}

}  // namespace tidewell::avx

#endif
