#pragma once

// Whole steps (rows) out of a wheel's turns. What is left of a turn counts with the next turn in the same
// direction, as Qt's own views count it, so that a notch scrolls as far whether it comes at once (120) or in the
// small steps of a touchpad or a high-resolution wheel. A turn the other way drops what was left.

namespace tidewell {

class TWheelSteps {
 public:
  // perStep: the turn (in eighths of a degree, 120 a notch) that makes one step.
  explicit TWheelSteps(int perStep) : FPerStep(perStep > 0 ? perStep : 1) {}
  // The whole steps this turn completes (positive for a turn away from the user, as the angle).
  int Take(int angle) {
    if ((angle > 0 && FRest < 0) || (angle < 0 && FRest > 0)) FRest = 0;
    const int turned = FRest + angle;
    const int steps = turned / FPerStep;
    FRest = turned - steps * FPerStep;
    return steps;
  }
  void Reset() { FRest = 0; }

 private:
  int FPerStep;
  int FRest = 0;
};

}  // namespace tidewell
