#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tidewell::bench {

// The value at quantile q (0...1) of sorted, non-empty samples: the nearest rank.
inline double Quantile(const std::vector<double>& sorted, double q) {
  const double last = static_cast<double>(sorted.size() - 1);
  return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * last + 0.5))];
}

}  // namespace tidewell::bench
