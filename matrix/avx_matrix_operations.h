#pragma once

// The AVX level of the kernels (built with -mavx only, never AVX2: the FMA level installs these bodies too and its
// gate does not promise AVX2): four-lane bodies for every slot of the level, each in the order of summation its
// comment gives, and the 128-bit rotations (vector_rotations.h). Element-wise results, moves, column reductions and
// running sums equal the plain level's bit for bit; row reductions and dot products accumulate in four lanes. The
// code lives in avx_matrix_operations.cpp (with the products shared with the FMA level in matrix_products_256.inc);
// callers only reach it through the table.

#include <cstdint>

#include "matrix/matrix_const.h"

namespace tidewell::avx {

#include "matrix/vector_level_operations.inc"
#include "matrix/vector_level_products.inc"

// Adds Value to every element (slot 13); like KernelAddAndScale and KernelScaleAndAdd a four-lane body of this
// level with aligned and unaligned, even and odd width forms.
void KernelAddValue(double* dest, TLineWidth LineWidth, int width, int height, double Value);

// dest += mt1 * transpose(mt2) (onto zeros when ontoZero) with the four-lane body of KernelMultT2, inner length
// n >= 3, no checks: the blocked product adds its block products up with it (see KernelMultT2AddBody).
void KernelMultT2AddTo(double* dest, TLineWidth destLineWidth, const double* mt1, const double* mt2, int n,
                       int height1, int height2, TLineWidth LineWidth1, TLineWidth LineWidth2, bool ontoZero);

// Transposes the N x N block in place (slot 31) with the plain kernel's scalar swaps; N below 2 does nothing.
void KernelTransposeInPlace(double* A, TLineWidth LineWidth, int N);

// Convolution (slot 49): each output the filter's dot product with its input window; the four-lane body needs a
// filter length that is a multiple of 4 and the filter on a 32-byte boundary, other calls run the plain kernel.
void KernelConvolve(double* dest, const double* A, const double* B, int count, int filterLen);

}  // namespace tidewell::avx
