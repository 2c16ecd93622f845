#pragma once

// The SSE2 level of the kernels (two doubles per instruction, with SSE3's MOVDDUP and HADDPD): the front ends
// that the dispatch table installs at that level. Each takes the arguments of its slot (see
// simple_matrix_operations.h for the contracts), returns at once for an empty operand, checks what its vector
// code relies on, and falls back to the plain kernel where the vector code does not fit.
//
// Results equal the plain level's bit for bit wherever each element is computed with the same operations in
// the same order (element-wise operations, copies, column reductions, rotations, the rank-1 update); row
// sums and dot products accumulate in two-lane (and, for row sums, eight-way) partial sums and agree within
// rounding.
//
// The code lives in sse2_matrix_operations.cpp, built with -msse3; callers only reach it through the table.

#include <cstdint>

#include "matrix/matrix_const.h"

namespace tidewell::sse2 {

#include "matrix/vector_level_operations.inc"
#include "matrix/vector_level_products.inc"

void KernelSetValue(double* dest, TLineWidth LineWidth, int width, int height, double Value);

}  // namespace tidewell::sse2
