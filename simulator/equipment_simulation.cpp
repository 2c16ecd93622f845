/*
 * Advances the simulated tanks, start battery, windlass and thruster by one time step. Nearly all
 * state lives in the cells that Cells points to: a step reads the present value, adds dt times a
 * rate and writes it back, so a value edited in between is simply where the next step starts. The
 * windlass and the thruster also switch their output rows between FastPeriod when active and
 * SlowPeriod when idle. ThrusterPowerEnableChange works outside the steps, by putting the
 * direction into a state that UpdateThruster then acts on.
 */
#include "simulator/equipment_simulation.h"

#include <algorithm>
#include <cmath>

namespace tidewell {

namespace {

// A null cell, NaN and infinity all give Default, so the formulas below work with finite numbers.
double ValueOr(const TFrameSimulatorValue* f, double Default) {
  if (!f) return Default;
  const double v = f->GetValue();
  return std::isfinite(v) ? v : Default;
}

// Takes Amount from the cell while it holds more than Threshold; never below the threshold. True when it did.
bool Drain(TFrameSimulatorValue* Tank, double Threshold, double Amount) {
  // A null cell or a NaN level also returns false, which sends the caller on to the other tank.
  if (!Tank || !(Tank->GetValue() > Threshold)) return false;
  Tank->SetValue(std::max(Threshold, Tank->GetValue() - Amount));
  return true;
}

}  // namespace

void TEquipmentSimulation::UpdateTanksAndBattery(double dt) {
  if (!RunTanksBatteries || !(dt > 0)) return;
  auto& c = Cells;
  const double water = dt * 0.005 / 60;
  // The right tank is used only once the left is down to its threshold. A dt of 60 draws 0.005.
  if (!Drain(c.WaterLeft, 0.02, water)) Drain(c.WaterRight, 0.001, water);
  const double speed = ValueOr(c.Engine1Speed, 0);
  const double fuel = std::sqrt(50.0) * dt * speed / 3000 / 60000;
  // At speed 3000 a dt of 60 burns about 0.0071. The fuel > 0 test matters for negative speeds,
  // since draining a negative amount would fill the tank.
  if (fuel > 0 && !Drain(c.DieselRight, 0.015, fuel)) Drain(c.DieselLeft, 0.02, fuel);
  if (c.StartBatteryVoltage) {
    const double rate = speed >= ChargingEngineSpeed ? 0.2 : -0.2;
    const double u = c.StartBatteryVoltage->GetValue();
    // The voltage moves by 0.2 per 60 of dt, so 12.7 becomes 12.9 while charging. Values outside
    // the band are left alone.
    if (u > 8 && u < 14.4) c.StartBatteryVoltage->SetValue(u + dt * rate / 60);
  }
}

void TEquipmentSimulation::UpdateWindlass(double dt, bool Running) {
  auto& c = Cells;
  if (!c.WindlassRun) return;
  if (!Running) {
    c.WindlassRun->SetValue(0);
    return;
  }
  const double run = c.WindlassRun->GetValue();
  constexpr TEquipmentRow rows[] = {TEquipmentRow::WindlassControlStatus, TEquipmentRow::WindlassOperatingStatus,
                                    TEquipmentRow::WindlassMonitoringStatus};
  if (!(run >= 1 && run <= 2)) {
    // The control row's period stands for all three rows. Testing it first avoids setting the
    // periods again on every step, and an idle row already slower than SlowPeriod keeps its
    // period.
    if (RowPeriod(TEquipmentRow::WindlassControlStatus) < SlowPeriod)
      for (TEquipmentRow r : rows) SetRowPeriod(r, SlowPeriod, false);
    c.WindlassRun->SetValue(0);
    return;
  }
  if (RowPeriod(TEquipmentRow::WindlassControlStatus) > FastPeriod)
    for (TEquipmentRow r : rows) SetRowPeriod(r, FastPeriod, true);
  // 1 lets the rode out and 2 takes it in. With dt 0.5 a rode of 10 becomes 10.85 or 9.325.
  const bool down = run < 1.5;
  const double direction = down ? 1 : -1;
  const double lineSpeed = down ? 1.7 : 1.35;
  WindlassRunTime += dt;
  if (!c.RodeCount) return;
  double rode = c.RodeCount->GetValue() + dt * direction * lineSpeed;
  if (rode < 0) {
    rode = 0;
    c.WindlassRun->SetValue(0);
  } else if (rode > c.RodeMax) {
    rode = c.RodeMax;
    c.WindlassRun->SetValue(0);
  }
  c.RodeCount->SetValue(rode);
  if (!down || !c.Depth) return;
  const double depth = c.Depth->GetValue();
  if (Windlass.OpenAnchorSimulation && OpenAtAnchorSimulation && !(IsAtAnchorShown && IsAtAnchorShown()) &&
      rode > Windlass.ChainOnBottom + depth)
    OpenAtAnchorSimulation();
  // With a multiple of 5 and a depth of 4, the windlass stops once more than 20 is out.
  if (Windlass.StopOnRodeMultipleOfDepth && rode > Windlass.RodeDepthMultiple * depth) c.WindlassRun->SetValue(0);
}

void TEquipmentSimulation::UpdateThruster(double dt) {
  auto& c = Cells;
  if (!c.ThrusterDirectionControl || !c.ThrusterSpeed) return;
  const double control = c.ThrusterDirectionControl->GetValue();
  if (control >= 1 && control <= 3) {
    if (RowPeriod(TEquipmentRow::ThrusterControlStatus) > FastPeriod) {
      SetRowPeriod(TEquipmentRow::ThrusterControlStatus, FastPeriod, true);
      SetRowPeriod(TEquipmentRow::ThrusterMotorStatus, FastPeriod, true);
    }
    if (c.ThrusterSpeed->GetValue() > 0 && c.ThrusterRunTime)
      c.ThrusterRunTime->SetValue(c.ThrusterRunTime->GetValue() + dt);
  } else if (control == 0) {
    if (RowPeriod(TEquipmentRow::ThrusterControlStatus) < SlowPeriod) {
      SetRowPeriod(TEquipmentRow::ThrusterControlStatus, SlowPeriod, false);
      SetRowPeriod(TEquipmentRow::ThrusterMotorStatus, SlowPeriod, false);
    }
    c.ThrusterSpeed->SetValue(0);
  }
  // Direction 1 gets the fast rows but still no thrust; only from 2 upwards can the speed be
  // edited.
  if (control < 2) {
    c.ThrusterSpeed->SetValue(0);
    c.ThrusterSpeed->SetReadOnly(true);
  } else {
    c.ThrusterSpeed->SetReadOnly(false);
  }
  const double s = c.ThrusterSpeed->GetValue();
  if (c.ThrusterTemperature) {
    double t = c.ThrusterTemperature->GetValue();
    if (s > 0) {
      // At speed 50 and dt 1 the temperature rises by 1.25 up to HotThrusterTemperature, and by
      // only 0.025 above it.
      const double r = t <= HotThrusterTemperature ? dt * 2.5 : dt / 20;
      t += s * r / 100;
    } else {
      t -= dt / 10;
    }
    c.ThrusterTemperature->SetValue(std::max(MinThrusterTemperature, t));
  }
  if (c.ThrusterCurrent) {
    double u = 0;
    switch (static_cast<int>(ValueOr(c.ThrusterType, -1))) {
      case 0: u = 12; break;
      case 1:
      case 3: u = 24; break;
      case 2: u = 48; break;
      default: break;
    }
    // Power 2400 with type 0 at speed 50 gives 2400 / 12 * 0.5 = 100. An unknown type leaves u at
    // 0, and the test avoids dividing by it.
    c.ThrusterCurrent->SetValue(u > 0 ? ValueOr(c.ThrusterPower, 0) / u * s / 100 : 0);
  }
}

void TEquipmentSimulation::ThrusterPowerEnableChange() {
  auto& c = Cells;
  if (!c.ThrusterPowerEnable) return;
  if (c.ThrusterPowerEnable->GetValue() > 0) {
    if (c.ThrusterDirectionControl) c.ThrusterDirectionControl->SetReadOnly(false);
    return;
  }
  if (c.ThrusterSpeed) {
    c.ThrusterSpeed->SetReadOnly(true);
    c.ThrusterSpeed->SetValue(0);
  }
  if (c.ThrusterDirectionControl) {
    c.ThrusterDirectionControl->SetReadOnly(true);
    // The direction must go to 0 as well, because UpdateThruster would unlock the speed again at
    // its next step if it still found 2 or more.
    c.ThrusterDirectionControl->SetValue(0);
  }
}

}  // namespace tidewell
