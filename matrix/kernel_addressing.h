#pragma once

// Pointer stepping by byte distances for the kernel sources.
//
// Everything here has internal linkage (unnamed namespace): each instruction level is compiled with its own
// flags, and an inline function with external linkage used by two of them would be merged into a single
// copy by the linker, built with only one level's flags. Keep it that way.

#include <cstddef>

#include "matrix/matrix_const.h"

namespace tidewell {
namespace {

inline double* ByteStep(double* p, std::ptrdiff_t bytes) {
  return reinterpret_cast<double*>(reinterpret_cast<char*>(p) + bytes);
}
inline const double* ByteStep(const double* p, std::ptrdiff_t bytes) {
  return reinterpret_cast<const double*>(reinterpret_cast<const char*>(p) + bytes);
}
// Start of row y of a matrix whose rows are lineWidth bytes apart.
inline double* RowOf(double* p, TLineWidth lineWidth, std::ptrdiff_t y) {
  return ByteStep(p, y * lineWidth);
}
inline const double* RowOf(const double* p, TLineWidth lineWidth, std::ptrdiff_t y) {
  return ByteStep(p, y * lineWidth);
}

}  // namespace
}  // namespace tidewell
