// The SSE2 rotation kernels and the SSE2 convolution, built with -msse3 (see matrix/CMakeLists.txt).

#if defined(__x86_64__) || defined(__i386__)

#include <pmmintrin.h>

#include <cstdint>

#include "matrix/simple_matrix_operations.h"
#include "matrix/vector_rotations.h"

namespace tidewell::sse2 {

#include "matrix/matrix_rotations_128.inc"

void KernelConvolve(double* dest, const double* A, const double* B, int count, int filterLen) {
  if (filterLen % 2 != 0 || reinterpret_cast<std::uintptr_t>(B) % 16 != 0) {
    plain::KernelConvolve(dest, A, B, count, filterLen);
    return;
  }
  // Each output is the filter's dot product with its input window: eight elements per step into one
  // two-lane accumulator, then pairs, then the lanes added.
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

}  // namespace tidewell::sse2

#endif
