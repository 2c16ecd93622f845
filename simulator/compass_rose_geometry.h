#pragma once

// The compass card's geometry: a card of radius 100 model units that turns with the heading under a fixed
// lubber mark, mapped to pixels so that the outer circle fills 90 % of the control's smaller half-size.
// Card points are x east, y north.

#include <array>

namespace tidewell {

struct TRosePoint {
  double X = 0, Y = 0;
};
struct TScreenPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TScreenPoint&, const TScreenPoint&) = default;
};

using TTrianglePoints = std::array<TRosePoint, 3>;
// One group: two triangles per quadrant, north, east, south, west.
using TRoseElements = std::array<TTrianglePoints, 8>;

class TCompassRoseGeometry {
 public:
  // The rose's unit in model units: the card keeps its proportions at every size.
  static constexpr double RS = 1.8;

  TCompassRoseGeometry();

  // The control's client size in pixels.
  void Resize(int Width, int Height);
  // Shows the heading rounded to whole degrees (halves to even); false when that is the one shown already
  // (nothing to redraw). Non-finite headings are refused (false).
  bool SetRotation(double Heading);

  // A point of the turning card, and a fixed point (lubber mark, circles), in pixels.
  TScreenPoint CardToScreen(TRosePoint P) const;
  TScreenPoint FixedToScreen(TRosePoint P) const;

  double CenterX() const { return FCenterX; }
  double CenterY() const { return FCenterY; }
  double Scale() const { return FScale; }
  // Whole degrees shown; -1 before the first heading.
  double Rotation() const { return FRotation; }

  // The first group is drawn filled dark (the arms' left halves), the second light.
  const TRoseElements& RoseBlack() const { return FRoseBlack; }
  const TRoseElements& RoseWhite() const { return FRoseWhite; }
  const TTrianglePoints& HeadingMark() const { return FHeadingMark; }

 private:
  double FCenterX = 0, FCenterY = 0;
  double FScale = 0;
  double FRotation = -1;
  double sinRot = 0, cosRot = 1;
  TRoseElements FRoseBlack{}, FRoseWhite{};
  TTrianglePoints FHeadingMark{};
};

}  // namespace tidewell
