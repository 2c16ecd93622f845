/*
 * Simulates one engine's gauges, with a model that derives pressures, load and temperatures from
 * the speed. The speed cell holds a magnitude, and FSignedSpeed adds the direction taken from
 * FGear. While the dependence on speed is on, UpdateEngine overwrites the derived cells, and
 * ValueSaves keeps their earlier values for the way back. SetEngineSettings comes first, then the
 * loading of persisted values, then Init, which brings the cached gear and signed speed in line
 * with the cells.
 */
#include "simulator/engine_frame.h"

#include <cmath>

#include "foundation/number_text.h"

namespace tidewell {

namespace {

// The unit goes in before the start text, because that text is in the shown unit with a decimal
// comma, while slider limits and model values are in base units: oil pressure starts at 3,5 bar
// under a limit of 1000000 pascal, which is 10 bar.
void SetupEngineValue(TFrameSimulatorValue& f, const char* caption, const char* item, TDataTypes type, const char* unit,
           const char* start) {
  f.SetCaption(caption);
  f.SetItem(item);
  f.SetIniSection("Controls");
  f.SetDataType(type);
  if (unit && *unit) f.ViewProperties().SetValueUnit(unit);
  if (start && *start) f.SetValueAsText(start);
}

void SetupSlider(TFrameSimulatorSliderValue& f, const char* caption, const char* item, TDataTypes type,
                 const char* unit, double lower, double upper, const char* start) {
  f.SetSliderMin(lower);
  f.SetSliderMax(upper);
  SetupEngineValue(f, caption, item, type, unit, start);
}

// Sixteen captions without codes, unlike the gear's choices, so their order alone ties each to its
// place; inserting one moves all that follow.
const char* const kDiscreteStatus1 =
    "Check engine;Over temperature;Low oil pressure;Low oil level;Low fuel press;Low system voltage;Low coolant "
    "level;Water flow;Water in fuel;Charge indicator;Preheat indicator;High boost pressure;Rev limit exceeded;Egr "
    "system;TPS;Emergency stop mode";
const char* const kDiscreteStatus2 =
    "Warning 1;Warning 2;Power reduction;Maintenance needed;Engine comm error;Sub throttle;Neutral start "
    "protect;Engine shutting down; Sensor malfunction; Aftertreatment system cleaning active; Reserved; Reserved; "
    "Reserved; Reserved; Reserved; Reserved";

// The search resumes behind the inserted text, so a replacement that contains the search text, as
// instance 255 gives, does not loop for ever. The search text must not be empty.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

}  // namespace

TFrameEngine::TFrameEngine() {
  // Three radio buttons side by side, captioned with a letter each; the codes are the gear position's (2 reverse,
  // 1 neutral, 0 forward).
  DataSourceGear.SetChoices("2=R;1=N;0=F");
  SetupEngineValue(DataSourceGear, "Value", "Gear", DT_Number, "", "1");
  DataSourceGear.SetExtendedData(EngineGearExtendedData);
  SetupSlider(DataSourceSpeed, "Speed", "Speed", DT_RPM, "RPM", 0, 50, "");
  DataSourceSpeed.SetExtendedData(EngineSpeedExtendedData);
  SetupSlider(DataSourceTrim, "Tilt/trim (%)", "Trim", DT_Percentage, "%", -100, 100, "0");
  SetupSlider(DataSourceBoostPressure, "Boost pressure", "BoostPressure", DT_Pressure, "Bar", -1, 500000, "");
  SetupSlider(DataSourceOilPressure, "Oil pressure", "OilPressure", DT_Pressure, "Bar", -1, 1000000, "3,5");
  SetupSlider(DataSourceOilTemperature, "Oil temperature", "OilTemperature", DT_Temperature, "°C", 263.15, 393.15,
              "25,4");
  SetupSlider(DataSourceTemperature, "Temperature", "Temperature", DT_Temperature, "°C", 263.15, 393.15, "25,4");
  SetupSlider(DataSourceAlternatorVoltage, "Alternator voltage", "AlternatorVoltage", DT_ElectricPotential, "V", 0,
              30, "12,9");
  SetupSlider(DataSourceCoolantPressure, "Coolant pressure", "CoolantPressure", DT_Pressure, "Bar", -1, 250000,
              "0,48");
  SetupSlider(DataSourceFuelPressure, "Fuel pressure", "FuelPressure", DT_Pressure, "Bar", -1, 650000, "0,219");
  SetupSlider(DataSourceLoad, "Load", "Load", DT_Percentage, "%", 0, 100, "80");
  SetupSlider(DataSourceTorque, "Torque", "Torque", DT_Percentage, "%", 0, 100, "75");
  SetupSlider(DataSourceRoomTemperature, "Room temperature", "RoomTemperature", DT_Temperature, "°C", 263.15, 393.15,
              "25,4");
  SetupSlider(DataSourceTotalHours, "Total hours", "TotalHours", DT_Time, "", 0, 18000000, "");
  SetupSlider(DataSourceFuelRate, "Fuel rate", "FuelRate", DT_FlowRate, "l/h", 0, 2.7777777777778e-05, "10,5");
  DataSourceDiscreteStatus1.SetChoices(kDiscreteStatus1);
  SetupEngineValue(DataSourceDiscreteStatus1, "Discrete status 1", "DiscreteStatus1", DT_Number, "", "");
  DataSourceDiscreteStatus2.SetChoices(kDiscreteStatus2);
  SetupEngineValue(DataSourceDiscreteStatus2, "Discrete status 2", "DiscreteStatus2", DT_Number, "", "");
  SetupSlider(DataSourceGearOilTemperature, "Gear oil temp.", "GearOilTemperature", DT_Temperature, "°C", 263.15,
              393.15, "88");
  SetupSlider(DataSourceGearOilPressure, "Gear oil pressure", "GearOilPressure", DT_Pressure, "Bar", -1, 1000000,
              "3,5");
  DataSourceTransmissionDiscreteStatus.SetChoices("Check;Over temperature;Oil pressure;Oil level;Sail drive");
  SetupEngineValue(DataSourceTransmissionDiscreteStatus, "Discrete status", "TransmissionDiscreteStatus", DT_Number, "", "");
  FGear = static_cast<tN2kTransmissionGear>(DataSourceGear.AsInteger());
}

// SetEngineSettings prefixes the save names of exactly these cells, so a cell left out would keep
// a name without the engine's prefix.
std::vector<TFrameSimulatorValue*> TFrameEngine::Frames() {
  return {&DataSourceGear,
          &DataSourceSpeed,
          &DataSourceTrim,
          &DataSourceBoostPressure,
          &DataSourceOilPressure,
          &DataSourceOilTemperature,
          &DataSourceTemperature,
          &DataSourceAlternatorVoltage,
          &DataSourceCoolantPressure,
          &DataSourceFuelPressure,
          &DataSourceLoad,
          &DataSourceTorque,
          &DataSourceRoomTemperature,
          &DataSourceTotalHours,
          &DataSourceFuelRate,
          &DataSourceDiscreteStatus1,
          &DataSourceDiscreteStatus2,
          &DataSourceGearOilTemperature,
          &DataSourceGearOilPressure,
          &DataSourceTransmissionDiscreteStatus};
}

// The cells whose values ValueSaves keeps while the model overwrites them. Total hours also grows
// in UpdateEngine but is absent here, so the run time survives switching the dependence off.
std::vector<TFrameSimulatorValue*> TFrameEngine::DerivedFrames() {
  return {&DataSourceBoostPressure, &DataSourceOilPressure,      &DataSourceAlternatorVoltage,
          &DataSourceFuelRate,      &DataSourceCoolantPressure,  &DataSourceFuelPressure,
          &DataSourceLoad,          &DataSourceTorque,           &DataSourceOilTemperature,
          &DataSourceTemperature,   &DataSourceRoomTemperature,  &DataSourceGearOilTemperature,
          &DataSourceGearOilPressure};
}

// The derived cells without the four temperatures. These nine follow the speed directly and drop
// to 0 at standstill, while a temperature drifts on from whatever its cell holds.
std::vector<TFrameSimulatorValue*> TFrameEngine::ReadOnlyDerivedFrames() {
  return {&DataSourceBoostPressure, &DataSourceOilPressure,     &DataSourceAlternatorVoltage,
          &DataSourceFuelRate,      &DataSourceCoolantPressure, &DataSourceFuelPressure,
          &DataSourceLoad,          &DataSourceTorque,          &DataSourceGearOilPressure};
}

// Each pair gives the value just above FRPMMin and the value at the slider's maximum, in base
// units such as pascal and kelvin. For temperatures the pair bounds the target, and
// FMinTemperature, below every pair's minimum, is the floor where cooling stops.
void TFrameEngine::SetModelConstants() {
  FRPMMin = 10.0;
  FRunTimeCoefficient = 30.0;
  FBoostPressureMin = 96000, FBoostPressureMax = 150000;
  FOilPressureMin = 270000, FOilPressureMax = 370000;
  FCoolantPressureMin = 82000, FCoolantPressureMax = 130000;
  FFuelPressureMin = 275000, FFuelPressureMax = 276000;
  FGearOilPressureMin = 270000, FGearOilPressureMax = 370000;
  FAlternatorMin = 12.5, FAlternatorMax = 15.0;
  FFuelRateMin = 5.5e-07, FFuelRateMax = 4.17e-06;
  FMinTemperature = 292.15;
  FOilTemperatureMin = 293.15, FOilTemperatureMax = 374.15;
  FOilTemperatureCoolSpeed = 0.0027, FOilTemperatureHeatSpeed = 0.1;
  FTemperatureMin = 293.15, FTemperatureMax = 374.15;
  FTemperatureCoolSpeed = 0.0027, FTemperatureHeatSpeed = 0.15;
  FRoomTemperatureMin = 333.15, FRoomTemperatureMax = 363.15;
  FRoomTemperatureCoolSpeed = 0.0032, FRoomTemperatureHeatSpeed = 0.0083;
  FGearOilTemperatureMin = 293.15, FGearOilTemperatureMax = 374.15;
  FGearOilTemperatureCoolSpeed = 0.0027, FGearOilTemperatureHeatSpeed = 0.1;
}

void TFrameEngine::Init(bool DependOnRPM) {
  // Persisted values were loaded without their listeners: the gear and the signed speed follow the cells now.
  FGear = static_cast<tN2kTransmissionGear>(DataSourceGear.AsInteger());
  FSignedSpeed = DataSourceSpeed.GetValue() * SignFromGear();
  ValueSaves.clear();
  for (TFrameSimulatorValue* f : DerivedFrames()) ValueSaves.push_back({f, f->GetValue()});
  SetModelConstants();
  FDependOnRPM = !DependOnRPM;  // so that the mode is applied whatever it was
  SetDependOnRPM(DependOnRPM);
}

// Switching on stores the present cell values and locks the nine cells; switching off unlocks them
// and writes the stored values back, temperatures included. A repeated call returns early,
// otherwise a second true would replace the stored values with the model's.
void TFrameEngine::SetDependOnRPM(bool Value) {
  if (Value == FDependOnRPM) return;
  FDependOnRPM = Value;
  for (TFrameSimulatorValue* f : ReadOnlyDerivedFrames()) f->SetReadOnly(Value);
  if (Value) {
    for (TSimulatorValueSave& s : ValueSaves) s.Value = s.Frame->GetValue();
  } else {
    for (TSimulatorValueSave& s : ValueSaves) s.Frame->CheckSetValue(s.Value);
  }
  if (OnDependOnRPMChange) OnDependOnRPMChange(Value);
}

// Puts the stored values back while the dependence stays on, and the next UpdateEngine carries on
// from there. With it off nothing is done, since the stored values may be older than what the user
// has entered since.
void TFrameEngine::RestoreValues() {
  if (!FDependOnRPM) return;
  for (TSimulatorValueSave& s : ValueSaves) s.Frame->CheckSetValue(s.Value);
}

// SetHasTransmission belongs before this, as the flag decides whether the gear's text gets the
// instance. Init has to follow, because the signed speed is set to 0 here.
void TFrameEngine::SetEngineSettings(const std::string& SaveName, int Instance) {
  FTag = Instance;
  PrefixValueFrameSaveNames(Frames(), SaveName);
  // 255 is the placeholder in the stored text: instance 1 turns "ID":255 into "ID":1.
  const std::string from = "\"ID\":255";
  const std::string to = "\"ID\":" + std::to_string(Instance);
  std::string speed = DataSourceSpeed.ExtendedData();
  ReplaceAll(speed, from, to);
  DataSourceSpeed.SetExtendedData(speed);
  if (FHasTransmission) {
    std::string gear = DataSourceGear.ExtendedData();
    ReplaceAll(gear, from, to);
    DataSourceGear.SetExtendedData(gear);
  }
  FSignedSpeed = 0;
  DataSourceSpeed.AddOnChange(this, "DataSourceSpeedChange",
                              [this](TFrameSimulatorValue* s, double old) { DataSourceSpeedChange(s, old); });
  DataSourceGear.AddOnChange(this, "DataSourceGearChange",
                             [this](TFrameSimulatorValue* s, double old) { DataSourceGearChange(s, old); });
}

void TFrameEngine::SetHasTransmission(bool Value) {
  FHasTransmission = Value;
  for (TFrameSimulatorValue* f : std::vector<TFrameSimulatorValue*>{
           &DataSourceGearOilTemperature, &DataSourceGearOilPressure, &DataSourceTransmissionDiscreteStatus,
           &DataSourceGear, &DataSourceTrim})
    f->SetIniName(Value ? "" : "-");
  DataSourceTrim.SetEnabledExt(Value);
}

void TFrameEngine::SetAutoGear(bool Value) {
  FAutoGear = Value;
  DataSourceGear.SetReadOnly(Value);
}

// Any gear but forward and reverse keeps the sign of the last signed speed, with 0 counted as
// positive, so a pass through neutral does not lose the direction.
double TFrameEngine::SignFromGear() const {
  if (FGear == N2kTG_Forward) return 1;
  if (FGear == N2kTG_Reverse) return -1;
  return FSignedSpeed >= 0 ? 1 : -1;
}

// Takes a magnitude from the speed cell but a signed speed from any other sender. For the cell the
// gear supplies the sign: 30 in reverse becomes -30.
void TFrameEngine::SetSignedEngineSpeed(const void* Sender, double Speed) {
  bool changed;
  if (Sender == &DataSourceSpeed) {
    FSignedSpeed = Speed * SignFromGear();
    changed = true;
  } else {
    changed = Speed != FSignedSpeed;
    FSignedSpeed = Speed;
  }
  DataSourceSpeed.SetValue(std::fabs(Speed));
  if (FAutoGear) {
    // Neutral includes both limits: 10 is neutral, 10.5 forward and -10.5 reverse.
    DataSourceGear.SetValue(FSignedSpeed < -10 ? N2kTG_Reverse : FSignedSpeed <= 10 ? N2kTG_Neutral : N2kTG_Forward);
    FGear = static_cast<tN2kTransmissionGear>(DataSourceGear.AsInteger());
  }
  if (changed && OnEngineSpeedChange) OnEngineSpeedChange(Sender);
}

void TFrameEngine::DataSourceSpeedChange(TFrameSimulatorValue*, double) {
  SetSignedEngineSpeed(&DataSourceSpeed, DataSourceSpeed.GetValue());
}

// Only a gear that contradicts the sign changes it: with 30 in the cell, going from forward to
// reverse gives -30, going to neutral leaves 30. The speed cell is untouched and no speed event is
// raised here.
void TFrameEngine::DataSourceGearChange(TFrameSimulatorValue*, double) {
  FGear = static_cast<tN2kTransmissionGear>(DataSourceGear.AsInteger());
  if ((FGear == N2kTG_Reverse && FSignedSpeed > 0) || (FGear == N2kTG_Forward && FSignedSpeed < 0))
    FSignedSpeed = DataSourceSpeed.GetValue() * SignFromGear();
}

// The speed as a share of the slider's maximum, negative in reverse: 25 of 50 gives -0.5 there.
// Neutral gives 0, and so does a maximum of 0, which could not be divided by.
double TFrameEngine::Power() const {
  // The gear the cell shows: a value set through a data source ("ControlData.txt", a listening control) stores
  // the cell without its listeners, so the cached gear may lag behind it.
  const auto gear = static_cast<tN2kTransmissionGear>(DataSourceGear.AsInteger());
  if (gear == N2kTG_Neutral) return 0;
  const double max = DataSourceSpeed.SliderMax();
  if (max == 0) return 0;
  const double p = DataSourceSpeed.GetValue() / max;
  return gear == N2kTG_Reverse ? -p : p;
}

void TFrameEngine::UpdateEngine(double Elapsed) {
  if (!FDependOnRPM) return;
  // Model time runs 30 times faster: an elapsed time of 0.5 counts as 15.
  const double dt = Elapsed * FRunTimeCoefficient;
  const double s = DataSourceSpeed.GetValue();
  double a = 0;
  bool running = false;
  // At or below FRPMMin the engine stands: a stays 0 and running false, so the temperatures
  // further down can only cool.
  if (s <= FRPMMin) {
    for (TFrameSimulatorValue* f : ReadOnlyDerivedFrames()) f->SetValue(0);
  } else {
    const double span = DataSourceSpeed.SliderMax() - FRPMMin;
    // The place between FRPMMin and the maximum: speed 30 of 50 gives (30 - 10) / 40 = 0.5, hence
    // a boost pressure of 123000. A maximum not above FRPMMin gives 0.
    a = span > 0 ? (s - FRPMMin) / span : 0;
    auto lin = [a](double mn, double mx) { return mn + (mx - mn) * a; };
    DataSourceBoostPressure.SetValue(lin(FBoostPressureMin, FBoostPressureMax));
    DataSourceOilPressure.SetValue(lin(FOilPressureMin, FOilPressureMax));
    DataSourceAlternatorVoltage.SetValue(lin(FAlternatorMin, FAlternatorMax));
    DataSourceFuelRate.SetValue(lin(FFuelRateMin, FFuelRateMax));
    DataSourceCoolantPressure.SetValue(lin(FCoolantPressureMin, FCoolantPressureMax));
    DataSourceFuelPressure.SetValue(lin(FFuelPressureMin, FFuelPressureMax));
    DataSourceGearOilPressure.SetValue(lin(FGearOilPressureMin, FGearOilPressureMax));
    // At a = 0.5 the load is 6 and the torque 3 in neutral, against 57.5 and 55 in gear.
    if (FGear == N2kTG_Neutral) {
      DataSourceLoad.SetValue(2 + 8 * a);
      DataSourceTorque.SetValue(1 + 4 * a);
    } else {
      DataSourceLoad.SetValue(15 + 85 * a);
      DataSourceTorque.SetValue(10 + 90 * a);
    }
    DataSourceTotalHours.SetValue(DataSourceTotalHours.GetValue() + dt);
    running = true;
  }
  struct TTemp {
    TFrameSimulatorValue* f;
    double mn, mx, cool, heat;
  };
  const TTemp temps[] = {
      {&DataSourceOilTemperature, FOilTemperatureMin, FOilTemperatureMax, FOilTemperatureCoolSpeed,
       FOilTemperatureHeatSpeed},
      {&DataSourceTemperature, FTemperatureMin, FTemperatureMax, FTemperatureCoolSpeed, FTemperatureHeatSpeed},
      {&DataSourceRoomTemperature, FRoomTemperatureMin, FRoomTemperatureMax, FRoomTemperatureCoolSpeed,
       FRoomTemperatureHeatSpeed},
      {&DataSourceGearOilTemperature, FGearOilTemperatureMin, FGearOilTemperatureMax, FGearOilTemperatureCoolSpeed,
       FGearOilTemperatureHeatSpeed},
  };
  for (const TTemp& t : temps) {
    const double v = t.f->GetValue();
    const double target = t.mn + (t.mx - t.mn) * a;
    // Heats only while running and below the target, otherwise cools down to the floor, so a warm
    // running engine swings around its target. With dt 15 the oil rises by 1.5 or falls by 0.0405
    // in a pass.
    if (running && target > v)
      t.f->SetValue(v + dt * t.heat);
    else if (v > FMinTemperature)
      t.f->SetValue(v - dt * t.cool);
  }
}

}  // namespace tidewell
