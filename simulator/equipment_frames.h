#pragma once

// The value cells of the equipment panels: batteries, a DC source, a charger, a three-phase AC bus and tanks.
// Each composite persists its cells under its own name (Name + "." + item). Only the AC line and the tank carry
// logic of their own; the others group cells.

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "simulator/main_frames.h"
#include "simulator/simulator_choice_value_frame.h"
#include "simulator/simulator_slider_value_frame.h"

namespace tidewell {

class TFrameBattery {
 public:
  TFrameBattery();
  std::string LabelBattery = "Battery";
  TFrameSimulatorSliderValue DataSourceTemperature;
  TFrameSimulatorSliderValue DataSourceCurrent;
  TFrameSimulatorSliderValue DataSourceVoltage;

  std::vector<TFrameSimulatorValue*> Frames() { return {&DataSourceTemperature, &DataSourceCurrent, &DataSourceVoltage}; }
  // Replaces the first "Battery" (case-sensitive) of the caption with Title.
  void SetBattTitle(const std::string& Title);
  const std::string& Name() const { return FName; }
  // Sets the name; every cell then persists as Name + "." + its item.
  void SetName(const std::string& Value);

 private:
  std::string FName;
};

class TFrameDC {
 public:
  TFrameDC();
  TFrameSimulatorValue DataSourceInstance;
  TEnumDropDownValue DataSourceType;
  TFrameSimulatorSliderValue DataSourceStateOfCharge;
  TFrameSimulatorSliderValue DataSourceStateOfHealth;
  TFrameSimulatorSliderValue DataSourceTimeRemaining;
  TFrameSimulatorSliderValue DataSourceRippleVoltage;
  std::vector<TFrameSimulatorValue*> Frames() {
    return {&DataSourceInstance,      &DataSourceType,          &DataSourceStateOfCharge,
            &DataSourceStateOfHealth, &DataSourceTimeRemaining, &DataSourceRippleVoltage};
  }
  void SetName(const std::string& Value) { PrefixValueFrameSaveNames(Frames(), Value); }
};

class TFrameCharger {
 public:
  TFrameCharger();
  TFrameSimulatorValue DataSourceInstance;
  TFrameSimulatorValue DataSourceBatteryInstance;
  TEnumDropDownValue DataSourceOperatingState;
  TEnumDropDownValue DataSourceChargeMode;
  TFrameSimulatorCheckBoxValue DataSourceEnabled;
  TFrameSimulatorRadioButtonValue DataSourceEqualizationPending;
  TFrameSimulatorSliderValue DataSourceEqualizationTimeRemaining;
  std::vector<TFrameSimulatorValue*> Frames() {
    return {&DataSourceInstance,   &DataSourceBatteryInstance,     &DataSourceOperatingState,
            &DataSourceChargeMode, &DataSourceEnabled,             &DataSourceEqualizationPending,
            &DataSourceEqualizationTimeRemaining};
  }
  void SetName(const std::string& Value) { PrefixValueFrameSaveNames(Frames(), Value); }
};

// One phase of the AC bus. An unticked line sends its four values as not available.
class TFrameACLine {
 public:
  TFrameACLine();
  int LineNumber = 0;  // 0, 1, 2 for phases A, B, C
  TFrameSimulatorSliderValue DataSourceVoltage;
  TFrameSimulatorSliderValue DataSourceCurrent;
  TFrameSimulatorSliderValue DataSourceFrequency;
  TFrameSimulatorSliderValue DataSourceBreakerSize;
  std::vector<TFrameSimulatorValue*> Frames() {
    return {&DataSourceVoltage, &DataSourceCurrent, &DataSourceFrequency, &DataSourceBreakerSize};
  }
  bool LineEnabled() const { return FLineEnabled; }
  // The "Line enabled" check box: every value's EnabledExt follows it.
  void SetLineEnabled(bool Value);
  // Applies the enabled state once.
  void Init() { SetLineEnabled(FLineEnabled); }

 private:
  bool FLineEnabled = false;
};

class TFrameAC {
 public:
  TFrameAC();
  TFrameSimulatorValue DataSourceInstance;
  std::array<TFrameACLine, 3> Lines;  // "Phase A", "Phase B", "Phase C"
  std::vector<TFrameSimulatorValue*> Frames();
  void Init();
  void SetName(const std::string& Value) { PrefixValueFrameSaveNames(Frames(), Value); }
};

// A tank: the level (volume) is what the user moves, the percentage follows it, and a percentage written from
// outside moves the level. The level slider's upper limit is the capacity.
class TFrameTank {
 public:
  TFrameTank();
  TFrameTank(const TFrameTank&) = delete;
  TFrameTank& operator=(const TFrameTank&) = delete;
  TFrameSimulatorSliderValue DataSourceLevel;
  TFrameSimulatorValue DataSourceLevelPercentage;
  TFrameSimulatorValue DataSourceCapacity;
  TEnumDropDownValue DataSourceType;
  std::vector<TFrameSimulatorValue*> Frames() {
    return {&DataSourceLevel, &DataSourceLevelPercentage, &DataSourceCapacity, &DataSourceType};
  }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  // Called once after the window is shown (after persisted values are loaded).
  void Init();
  // A percentage written from outside without the cell's listeners (a control-data line, a group-function command
  // through the data source) moves the level as one the user wrote does; run by every motion pass. True when it
  // moved the level.
  bool FollowPercentage();

 private:
  void LevelChanged();
  void CapacityChanged();
  void PercentageChanged();
  // Sets the percentage from the level and capacity under PreventLoop (nothing for a capacity that is not
  // above 0).
  void PercentageFromLevel();

  std::string FName;
  std::atomic<bool> PreventLoop{false};
  // The percentage the level was last set from or set to.
  std::atomic<double> FSeenPercentage{0};
};

// What each of the main window's eight tanks holds: its caption, as its output row names it ("Diesel left" ..
// "Tank 8"), and the fluid type it starts with (PGN 127505's: 0 fuel, 1 water).
struct TTankRole {
  const char* Title;
  int FluidType;
};
const std::array<TTankRole, 8>& MainTankRoles();

}  // namespace tidewell
