// The AVX rotation kernels: the 128-bit rotation code built with -mavx, so every instruction is VEX-encoded
// (see matrix/CMakeLists.txt). The AVX and FMA levels install them; nothing here runs unless the processor and
// the operating system support AVX.

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "matrix/vector_rotations.h"

namespace tidewell::avx {

#include "matrix/matrix_rotations_128.inc"

}  // namespace tidewell::avx

#endif
