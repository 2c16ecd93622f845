#pragma once
// Inline part of number_text.h.

#include <cmath>
#include <limits>

namespace tidewell {

template <typename T>
T TruncSaturate(double v) {
  static_assert(std::numeric_limits<T>::is_integer);
  if (std::isnan(v)) return 0;
  v = std::trunc(v);
  if (v <= static_cast<double>(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
  // The max of a 64-bit type is not exactly representable; compare with 2^N instead.
  constexpr double kUpper = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
  if (v >= kUpper) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

}  // namespace tidewell
