#pragma once

// Value cells shown with a control of their own: a scroll bar between two limits (slider) and a 0/1 check box.

#include "simulator/simulator_value_frame.h"

namespace tidewell {

// A value moved by a scroll bar between SliderMin and SliderMax (the quantity kind's default range when the
// two are equal). The value itself is never clamped to the limits; only the scroll bar's position is.
class TFrameSimulatorSliderValue : public TFrameSimulatorValue {
 public:
  TFrameSimulatorSliderValue();

  double SliderMin() const { return FSliderMin.load(std::memory_order_relaxed); }
  double SliderMax() const { return FSliderMax.load(std::memory_order_relaxed); }
  // Store the limit and show the value again.
  void SetSliderMin(double Value);
  void SetSliderMax(double Value);
  // Not used by the frame's own operations; kept for the forms that set it.
  double Multiplier() const { return FMultiplier; }
  void SetMultiplier(double Value) { FMultiplier = Value; }

  // The effective lower and upper limits.
  void GetLimits(double& Lower, double& Upper) const;
  // The scroll bar position for the value: (v - lower) / (upper - lower) * ScrollMax, clamped to ScrollMin ..
  // ScrollMax, rounded half to even. A value that is not a number, or equal limits, give ScrollMin.
  int PositionForValue(double Value, int ScrollMin, int ScrollMax) const;
  // The value a scroll bar position stands for: lower + (upper - lower) * Position / ScrollMax.
  double ValueForPosition(int Position, int ScrollMax) const;

 private:
  double FMultiplier = 1.0;
  std::atomic<double> FSliderMin{0};
  std::atomic<double> FSliderMax{0};
};

// A 0/1 value shown as a check box; range 0 to 1.
class TFrameSimulatorCheckBoxValue : public TFrameSimulatorValue {
 public:
  TFrameSimulatorCheckBoxValue();
  // Checked for any value above 0, and for a value that is not a number.
  static bool IsChecked(double Value);
};

// The position of the 15 x 15 marker that stands in for the thumb of a disabled scroll bar (integer arithmetic,
// the product before the division): along a horizontal bar `x` is the marker's left edge, along a vertical one
// its top.
int ThumbMarkerOffset(int BarLength, int BarStart, int Position, int ScrollMin, int ScrollMax, int MarkerSize);

}  // namespace tidewell
