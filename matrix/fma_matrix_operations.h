#pragma once

// The FMA level of the kernels: the products of the AVX level (matrix_mult_256.inc, matrix_products_256.inc) built
// with -mavx -mfma, each vector multiply-add fused into one instruction. The table installs from here only the
// products (slots 0, 4-8, 11, 12 and the convolution); every other slot of the level is the AVX body. Scalar
// tails stay unfused (-ffp-contract=off), and a matrix-vector product with a strided vector keeps the unfused
// body, bit-identical to the AVX level. The code lives in fma_matrix_operations.cpp.

#include <cstdint>

#include "matrix/matrix_const.h"

namespace tidewell::fma {

#include "matrix/vector_level_products.inc"

// dest += mt1 * transpose(mt2) (onto zeros when ontoZero) with the four-lane body of KernelMultT2, inner length
// n >= 3, no checks: the blocked product adds its block products up with it (see KernelMultT2AddBody).
void KernelMultT2AddTo(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int n,
                       int height1, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2, bool ontoZero);

// Convolution (slot 49), as at the AVX level with fused multiply-adds.
void KernelConvolve(double* dest, const double* A, const double* B, int count, int filterLen);

}  // namespace tidewell::fma
