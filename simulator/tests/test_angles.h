#pragma once

// The engine works in radians; the tests write their angles in degrees.

#include <numbers>

namespace tidewell::test {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kDeg = kPi / 180;

}  // namespace tidewell::test
