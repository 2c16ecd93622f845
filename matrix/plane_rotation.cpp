#include "matrix/plane_rotation.h"

#include <algorithm>
#include <cmath>

namespace tidewell {

namespace {

// The scaling pair of the generator: exact powers of two and exact reciprocals, so scaling down and back up
// returns r with no error of its own (2^-456 and 2^456, about 5.3e-138 and 1.9e+137).
const double cRotSmall = std::ldexp(1.0, -456);
const double cRotLarge = std::ldexp(1.0, 456);

}  // namespace

void GeneratePlaneRot(double& c, double& s, double& r, double f, double g) {
  if (g == 0) {
    c = 1;
    s = 0;
    r = f;
    return;
  }
  if (f == 0) {
    c = 0;
    s = 1;
    r = g;
    return;
  }
  double f1 = f;
  double g1 = g;
  const double scale = std::max(std::fabs(f1), std::fabs(g1));
  if (!std::isfinite(f) || !std::isfinite(g)) {
    // No scaling brings an infinity or a NaN into range (the loop below would never end): the plain formula
    // gives what IEEE arithmetic makes of it, r infinite or NaN and c, s NaN where they are not defined.
    r = std::sqrt(f1 * f1 + g1 * g1);
    c = f1 / r;
    s = g1 / r;
  } else if (scale >= cRotLarge) {
    int count = 0;
    do {
      f1 *= cRotSmall;
      g1 *= cRotSmall;
      ++count;
    } while (std::max(std::fabs(f1), std::fabs(g1)) >= cRotLarge);
    r = std::sqrt(f1 * f1 + g1 * g1);
    c = f1 / r;
    s = g1 / r;
    for (int i = 0; i < count; ++i) r *= cRotLarge;
  } else if (scale <= cRotSmall) {
    int count = 0;
    do {
      f1 *= cRotLarge;
      g1 *= cRotLarge;
      ++count;
    } while (std::max(std::fabs(f1), std::fabs(g1)) <= cRotSmall);
    r = std::sqrt(f1 * f1 + g1 * g1);
    c = f1 / r;
    s = g1 / r;
    for (int i = 0; i < count; ++i) r *= cRotSmall;
  } else {
    r = std::sqrt(f1 * f1 + g1 * g1);
    c = f1 / r;
    s = g1 / r;
  }
  if (std::fabs(f) > std::fabs(g) && c < 0) {
    c = -c;
    s = -s;
    r = -r;
  }
}

}  // namespace tidewell
