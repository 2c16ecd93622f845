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
__m128d MulAdd(__m128d a, __m128d b, __m128d acc) {
  return _mm_add_pd(acc, _mm_mul_pd(a, b));
}
}  // namespace

#include "matrix/matrix_operations_128.inc"
#include "matrix/matrix_product_front_ends.inc"

}  // namespace tidewell::sse2

#endif
