/*
 * Builds the rose once in model units with north up; afterwards a new heading changes only the
 * stored sine and cosine, and a resize only the centre and scale. CardToScreen applies rotation
 * and scale, FixedToScreen the scale alone. Resize has to come before drawing, as the initial
 * scale of 0 puts every point on the centre.
 */
#include "simulator/compass_rose_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tidewell {

namespace {

// Turns clockwise, with y pointing north: 90 degrees take (0, 1) to (1, 0).
TRosePoint Turn(TRosePoint p, double degrees) {
  const double a = degrees * std::numbers::pi / 180.0;
  return {std::cos(a) * p.X + std::sin(a) * p.Y, -std::sin(a) * p.X + std::cos(a) * p.Y};
}

// Halves to even, as the card's rounding is specified.
int RoundEven(double v) {
  return static_cast<int>(std::nearbyint(v));
}

}  // namespace

TCompassRoseGeometry::TCompassRoseGeometry() {
  FHeadingMark = {TRosePoint{0, 105}, TRosePoint{-5, 115}, TRosePoint{5, 115}};
  constexpr double d = RS;
  const TTrianglePoints black[2] = {{TRosePoint{0, 0}, TRosePoint{0, 28 * d}, TRosePoint{4 * d, 8 * d}},
                                    {TRosePoint{0, 0}, TRosePoint{14 * d, 14 * d}, TRosePoint{8 * d, 4 * d}}};
  const TTrianglePoints white[2] = {{TRosePoint{0, 0}, TRosePoint{0, 28 * d}, TRosePoint{-4 * d, 8 * d}},
                                    {TRosePoint{0, 0}, TRosePoint{14 * d, 14 * d}, TRosePoint{4 * d, 8 * d}}};
  // Black is the clockwise side of each arm, white the other. Quarter turns of the north and
  // north-east arms fill the eight slots.
  for (int q = 0; q < 4; ++q) {
    for (int t = 0; t < 2; ++t) {
      for (int k = 0; k < 3; ++k) {
        FRoseBlack[static_cast<size_t>(q * 2 + t)][static_cast<size_t>(k)] = Turn(black[t][k], 90.0 * q);
        FRoseWhite[static_cast<size_t>(q * 2 + t)][static_cast<size_t>(k)] = Turn(white[t][k], 90.0 * q);
      }
    }
  }
}

void TCompassRoseGeometry::Resize(int Width, int Height) {
  FCenterX = Width / 2.0;
  FCenterY = Height / 2.0;
  // A 200 by 300 control gives 0.9, so radius 100 becomes 90 pixels.
  FScale = std::min(Width / 2.0, Height / 2.0) / 100.0 * 0.9;
}

bool TCompassRoseGeometry::SetRotation(double Heading) {
  if (!std::isfinite(Heading)) return false;
  const double r = std::nearbyint(Heading);
  if (r == FRotation) return false;
  FRotation = r;
  // The card turns against the heading: at 90, sine -1 and cosine 0 bring east (100, 0) to (0,
  // 100), under the mark.
  const double a = (360.0 - r) * std::numbers::pi / 180.0;
  sinRot = std::sin(a);
  cosRot = std::cos(a);
  return true;
}

TScreenPoint TCompassRoseGeometry::CardToScreen(TRosePoint P) const {
  return {RoundEven(FCenterX + FScale * (cosRot * P.X + sinRot * P.Y)),
          RoundEven(FCenterY - FScale * (-sinRot * P.X + cosRot * P.Y))};
}

TScreenPoint TCompassRoseGeometry::FixedToScreen(TRosePoint P) const {
  return {RoundEven(FCenterX + FScale * P.X), RoundEven(FCenterY - FScale * P.Y)};
}

}  // namespace tidewell
