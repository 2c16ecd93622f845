/*
 * Converts slider values to scroll bar positions and back, decides when a check box is ticked, and
 * places a marker along a bar. Both slider conversions take their range from GetLimits, so they
 * share its fallback for equal limits.
 */
#include "simulator/simulator_slider_value_frame.h"

#include <cmath>

#include "foundation/number_text.h"

namespace tidewell {

TFrameSimulatorSliderValue::TFrameSimulatorSliderValue() {
  ViewProperties().SetValuePositionType(tvpRight);
  ViewProperties().SetValueXPosition(100);
}

void TFrameSimulatorSliderValue::SetSliderMin(double Value) {
  FSliderMin.store(Value, std::memory_order_relaxed);
  UpdateViewValue(tvvuImmediate);
}

void TFrameSimulatorSliderValue::SetSliderMax(double Value) {
  FSliderMax.store(Value, std::memory_order_relaxed);
  UpdateViewValue(tvvuImmediate);
}

void TFrameSimulatorSliderValue::GetLimits(double& Lower, double& Upper) const {
  Lower = SliderMin();
  Upper = SliderMax();
  if (Lower == Upper) {
    const TDataTypeDefinition* def = DataTypeDefinition();
    Lower = def->GetDefaultMin();
    Upper = def->GetDefaultMax();
  }
}

int TFrameSimulatorSliderValue::PositionForValue(double Value, int ScrollMin, int ScrollMax) const {
  double lower, upper;
  GetLimits(lower, upper);
  if (std::isnan(Value) || upper == lower) return ScrollMin;
  // ScrollMin only bounds the result and is not added as an offset: limits 0 and 50 with ScrollMax
  // 100 put 20 at 40.
  double p = (Value - lower) / (upper - lower) * ScrollMax;
  // Infinity divided by infinity gives NaN, which would pass both clamps below and reach the
  // integer conversion.
  if (std::isnan(p)) return ScrollMin;
  if (p < ScrollMin) p = ScrollMin;
  if (p > ScrollMax) p = ScrollMax;
  return static_cast<int>(RoundToInt64(p));
}

double TFrameSimulatorSliderValue::ValueForPosition(int Position, int ScrollMax) const {
  double lower, upper;
  GetLimits(lower, upper);
  if (ScrollMax == 0) return lower;
  return lower + (upper - lower) * Position / ScrollMax;
}

TFrameSimulatorCheckBoxValue::TFrameSimulatorCheckBoxValue() {
  ViewProperties().SetVisible(false);
  ViewProperties().SetUnitVisible(false);
  SetRangeMax(1.0);
}

bool TFrameSimulatorCheckBoxValue::IsChecked(double Value) {
  // NaN fails the comparison with 0, so it needs its own test.
  return Value > 0 || std::isnan(Value);
}

int ThumbMarkerOffset(int BarLength, int BarStart, int Position, int ScrollMin, int ScrollMax, int MarkerSize) {
  const int span = ScrollMax - ScrollMin;
  // The division truncates; length 256 and position 50 in 0 to 100 give 200 * 50 / 100 = 100.
  const int along = span == 0 ? 0 : (BarLength - 56) * Position / span;
  return along + BarStart - MarkerSize / 2 + 28;
}

}  // namespace tidewell
