#pragma once

// Whole steps (rows) out of a wheel's turns. A turn of a notch or more (120 a notch) scrolls its own whole steps
// and nothing more, so every notch of a plain wheel scrolls the same. Smaller turns (a touchpad, a
// high-resolution wheel) add up within a notch: when they complete one, they have scrolled exactly what the notch
// at once scrolls, and what is left of the steps starts the next notch afresh. A turn the other way drops what
// was left.

namespace tidewell {

class TWheelSteps {
 public:
  static constexpr int kNotch = 120;
  // perStep: the turn (in eighths of a degree, 120 a notch) that makes one step.
  explicit TWheelSteps(int perStep) : FPerStep(perStep > 0 ? perStep : 1) {}
  // The whole steps this turn completes (positive for a turn away from the user, as the angle).
  int Take(int angle) {
    if ((angle > 0 && FTurned < 0) || (angle < 0 && FTurned > 0) || angle >= kNotch || angle <= -kNotch) Reset();
    if (angle >= kNotch || angle <= -kNotch) return angle / FPerStep;
    FTurned += angle;
    int steps = 0;
    if (FTurned >= kNotch || FTurned <= -kNotch) {
      // The notch is complete: the steps it still owes, and the turn beyond it starts the next one.
      const int sign = FTurned > 0 ? 1 : -1;
      steps = sign * (kNotch / FPerStep) - FDone;
      FTurned -= sign * kNotch;
      FDone = 0;
    }
    const int within = FTurned / FPerStep;
    steps += within - FDone;
    FDone = within;
    return steps;
  }
  void Reset() {
    FTurned = 0;
    FDone = 0;
  }

 private:
  int FPerStep;
  int FTurned = 0;  // the turn within the current notch
  int FDone = 0;    // the steps already given for it
};

}  // namespace tidewell
