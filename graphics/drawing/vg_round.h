#pragma once

// Real numbers become whole numbers to the nearest, halves to even, everywhere the drawing layer and its controls
// round a measure (the default rounding mode, which nothing here changes).

#include <cmath>

namespace tidewell {

inline int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace tidewell
