#pragma once

// The equipment the motion pass advances besides the vessel: fuel and water tanks and the start battery (when the
// user asks for time-based values), the anchor windlass and the bow thruster. The windlass and thruster also set
// how often their NMEA 2000 status rows go out: every 0.5 s while they run, every 5 s at rest.
// Works on value cells only; any cell left nullptr leaves its part of a step out.

#include <atomic>
#include <functional>

#include "simulator/simulator_value_frame.h"

namespace tidewell {

// The status rows whose period the equipment sets.
enum class TEquipmentRow {
  WindlassControlStatus,
  WindlassOperatingStatus,
  WindlassMonitoringStatus,
  ThrusterControlStatus,
  ThrusterMotorStatus
};

struct TEquipmentRowHooks {
  // The row's send period in seconds.
  std::function<double(TEquipmentRow Row)> Period;
  // Sets the row's period; SendNow also sends the row at once.
  std::function<void(TEquipmentRow Row, double Period, bool SendNow)> SetPeriod;
};

struct TEquipmentCells {
  // Tanks and the start battery.
  TFrameSimulatorValue *DieselLeft = nullptr, *DieselRight = nullptr, *WaterLeft = nullptr, *WaterRight = nullptr;
  TFrameSimulatorValue* StartBatteryVoltage = nullptr;
  TFrameSimulatorValue* Engine1Speed = nullptr;  // rev/s
  // Windlass.
  TFrameSimulatorValue* WindlassRun = nullptr;  // 0 Stop, 1 Down, 2 Up
  TFrameSimulatorValue* RodeCount = nullptr;    // m
  double RodeMax = 200;                         // the rode slider's maximum, m
  TFrameSimulatorValue* Depth = nullptr;        // m
  // Thruster.
  TFrameSimulatorValue *ThrusterType = nullptr, *ThrusterDirectionControl = nullptr,
                       *ThrusterPowerEnable = nullptr, *ThrusterSpeed = nullptr, *ThrusterPower = nullptr,
                       *ThrusterCurrent = nullptr, *ThrusterTemperature = nullptr, *ThrusterRunTime = nullptr;
};

struct TWindlassSettings {
  bool OpenAnchorSimulation = false;  // "Open at anchor simulation when chain at bottom (m)"
  double ChainOnBottom = 2.5;
  bool StopOnRodeMultipleOfDepth = false;  // "Stop rode run on multiple of depth"
  double RodeDepthMultiple = 2.5;
};

class TEquipmentSimulation {
 public:
  static constexpr double FastPeriod = 0.5;
  static constexpr double SlowPeriod = 5;
  static constexpr double MinThrusterTemperature = 293.15;
  static constexpr double HotThrusterTemperature = 413.15;
  // The start battery charges from this engine speed on (800 rpm, in rev/s). Not 800 rev/s: that is 48,000 rpm,
  // far above any engine's top speed (the engine slider ends at 50 rev/s), and the battery would then drain
  // whenever the engine runs.
  static constexpr double ChargingEngineSpeed = 800.0 / 60.0;

  TEquipmentCells Cells;
  TEquipmentRowHooks Rows;
  TWindlassSettings Windlass;
  bool RunTanksBatteries = false;  // "Tanks and batteries are time based"
  // Total windlass motor run time, s; the sender thread reads it for the monitoring message.
  std::atomic<double> WindlassRunTime{0};
  // Opens the at-anchor simulation; IsAtAnchorShown tells whether it is already shown.
  std::function<bool()> IsAtAnchorShown;
  std::function<void()> OpenAtAnchorSimulation;

  // The three steps in order, as the motion pass runs them.
  void Step(double dt, bool Running) {
    UpdateTanksAndBattery(dt);
    UpdateWindlass(dt, Running);
    UpdateThruster(dt);
  }
  void UpdateTanksAndBattery(double dt);
  void UpdateWindlass(double dt, bool Running);
  void UpdateThruster(double dt);
  // The power-enable cell changed.
  void ThrusterPowerEnableChange();

 private:
  double RowPeriod(TEquipmentRow Row) const { return Rows.Period ? Rows.Period(Row) : SlowPeriod; }
  void SetRowPeriod(TEquipmentRow Row, double Period, bool SendNow) {
    if (Rows.SetPeriod) Rows.SetPeriod(Row, Period, SendNow);
  }
};

}  // namespace tidewell
