// The FMA level of the kernels: the four-lane products (matrix_mult_256.inc, matrix_products_256.inc) and the
// product front ends (matrix_product_front_ends.inc) built with -mavx -mfma -ffp-contract=off (see
// matrix/CMakeLists.txt). Each vector multiply-add is one fused instruction (one rounding instead of two); scalar
// tails stay unfused. Only the product slots and the convolution are installed from here; the sums and
// differences of the Strassen form and the transposition are the AVX level's.
//
// The bodies are shared as source and have internal linkage: this file keeps its own copy built with its own
// flags, and uses no inline function or template of a header shared with files built with other flags.

#if defined(__x86_64__) || defined(__i386__)

#include "matrix/fma_matrix_operations.h"

#include <immintrin.h>

#include <cfloat>
#include <cstdint>
#include <cstdlib>

#include "matrix/avx_matrix_operations.h"
#include "matrix/kernel_addressing.h"
#include "matrix/kernel_dispatch.h"
#include "matrix/matrix_errors.h"
#include "matrix/simple_matrix_operations.h"

namespace tidewell::fma {

namespace {
__m128d MulAdd(__m128d a, __m128d b, __m128d acc) {
  return _mm_fmadd_pd(a, b, acc);
}
__m256d MulAdd4(__m256d a, __m256d b, __m256d acc) {
  return _mm256_fmadd_pd(a, b, acc);
}
}  // namespace

using avx::KernelAdd;
using avx::KernelSub;

#include "matrix/matrix_mult_256.inc"
#include "matrix/matrix_products_256.inc"
#define TW_MATRIX_NO_TRANSPOSE_FRONT_END 1
#include "matrix/matrix_product_front_ends.inc"
#undef TW_MATRIX_NO_TRANSPOSE_FRONT_END

}  // namespace tidewell::fma

#endif
