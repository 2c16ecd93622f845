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
#include "matrix/matrix_operations_128.inc"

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
