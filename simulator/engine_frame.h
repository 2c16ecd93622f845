#pragma once

// One simulated engine with its transmission: the value cells of the engine panel, the signed engine speed
// that follows the throttle and the gear (optionally with an automatic gear), and, while "Engine values depend
// on RPM" is on, pressures, voltage, fuel rate, load, torque, hours and temperatures derived from the speed on
// every step of the motion timer.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simulator/simulator_choice_value_frame.h"
#include "simulator/simulator_slider_value_frame.h"

namespace tidewell {

enum tN2kTransmissionGear { N2kTG_Forward = 0, N2kTG_Neutral = 1, N2kTG_Reverse = 2 };

// A value cell and the user's own value, kept while derived values overwrite it.
struct TSimulatorValueSave {
  TFrameSimulatorValue* Frame = nullptr;
  double Value = 0;
};

class TFrameEngine {
 public:
  TFrameEngine();
  TFrameEngine(const TFrameEngine&) = delete;
  TFrameEngine& operator=(const TFrameEngine&) = delete;

  // Page "Main".
  TFrameSimulatorRadioButtonValue DataSourceGear;
  TFrameSimulatorSliderValue DataSourceSpeed;
  TFrameSimulatorSliderValue DataSourceTrim;
  TFrameSimulatorSliderValue DataSourceBoostPressure;
  TFrameSimulatorSliderValue DataSourceOilPressure;
  TFrameSimulatorSliderValue DataSourceOilTemperature;
  TFrameSimulatorSliderValue DataSourceTemperature;
  TFrameSimulatorSliderValue DataSourceAlternatorVoltage;
  TFrameSimulatorSliderValue DataSourceCoolantPressure;
  TFrameSimulatorSliderValue DataSourceFuelPressure;
  TFrameSimulatorSliderValue DataSourceLoad;
  TFrameSimulatorSliderValue DataSourceTorque;
  TFrameSimulatorSliderValue DataSourceRoomTemperature;
  TFrameSimulatorSliderValue DataSourceTotalHours;
  TFrameSimulatorSliderValue DataSourceFuelRate;
  // Page "Status".
  TFrameSimulatorMultiCheckBoxValue DataSourceDiscreteStatus1;
  TFrameSimulatorMultiCheckBoxValue DataSourceDiscreteStatus2;
  // Page "Transmission".
  TFrameSimulatorSliderValue DataSourceGearOilTemperature;
  TFrameSimulatorSliderValue DataSourceGearOilPressure;
  TFrameSimulatorMultiCheckBoxValue DataSourceTransmissionDiscreteStatus;

  // Every value cell, in form order.
  std::vector<TFrameSimulatorValue*> Frames();
  // The cells whose values are derived from the speed, in the order their user values are kept.
  std::vector<TFrameSimulatorValue*> DerivedFrames();
  // The nine of them that become read-only while derived (the temperatures stay editable).
  std::vector<TFrameSimulatorValue*> ReadOnlyDerivedFrames();

  // Called once after the window is shown: keeps the derived cells' values, sets the model constants and
  // applies the derived mode as given.
  void Init(bool DependOnRPM);
  // The "Engine values depend on RPM" switch.
  bool DependOnRPM() const { return FDependOnRPM; }
  void SetDependOnRPM(bool Value);
  // Raised after the derived mode changed (the widget colours its bottom panel).
  std::function<void(bool DependOnRPM)> OnDependOnRPMChange;

  // Tag := Instance; every cell persists as SaveName + "." + its item; the received-value bindings select
  // the instance; the speed and gear listeners are attached.
  void SetEngineSettings(const std::string& SaveName, int Instance);
  int Tag() const { return FTag; }
  // Without a transmission the transmission cells are not persisted and the trim is sent as not available.
  void SetHasTransmission(bool Value);
  bool HasTransmission() const { return FHasTransmission; }
  void SetMaxEngineSpeed(double Value) { DataSourceSpeed.SetSliderMax(Value); }
  // With automatic gear the gear follows the signed speed and cannot be edited.
  void SetAutoGear(bool Value);
  bool AutoGear() const { return FAutoGear; }

  // The throttle (Sender other than the speed cell, or none) or the speed cell's own change.
  void SetSignedEngineSpeed(const void* Sender, double Speed);
  void SetSignedEngineSpeed(double Speed) { SetSignedEngineSpeed(nullptr, Speed); }
  double EngineSignedSpeed() const { return FSignedSpeed; }
  double EngineSpeed() const { return DataSourceSpeed.GetValue(); }
  tN2kTransmissionGear Gear() const { return FGear; }
  // The share of full speed that drives the boat: 0 in neutral, negative in reverse.
  double Power() const;
  // Raised when the signed speed changed, with the sender given.
  std::function<void(const void* Sender)> OnEngineSpeedChange;

  // One step of the derived values (only while derived): Elapsed seconds of real time.
  void UpdateEngine(double Elapsed);
  // While derived, puts the user's own values back (before settings are saved at close).
  void RestoreValues();

  // The model constants (SI units).
  double FRPMMin = 0, FRunTimeCoefficient = 0;
  double FBoostPressureMin = 0, FBoostPressureMax = 0, FOilPressureMin = 0, FOilPressureMax = 0;
  double FCoolantPressureMin = 0, FCoolantPressureMax = 0, FFuelPressureMin = 0, FFuelPressureMax = 0;
  double FGearOilPressureMin = 0, FGearOilPressureMax = 0, FAlternatorMin = 0, FAlternatorMax = 0;
  double FFuelRateMin = 0, FFuelRateMax = 0, FMinTemperature = 0;
  double FOilTemperatureMin = 0, FOilTemperatureMax = 0, FOilTemperatureCoolSpeed = 0, FOilTemperatureHeatSpeed = 0;
  double FTemperatureMin = 0, FTemperatureMax = 0, FTemperatureCoolSpeed = 0, FTemperatureHeatSpeed = 0;
  double FRoomTemperatureMin = 0, FRoomTemperatureMax = 0, FRoomTemperatureCoolSpeed = 0,
         FRoomTemperatureHeatSpeed = 0;
  double FGearOilTemperatureMin = 0, FGearOilTemperatureMax = 0, FGearOilTemperatureCoolSpeed = 0,
         FGearOilTemperatureHeatSpeed = 0;

 private:
  void SetModelConstants();
  void DataSourceSpeedChange(TFrameSimulatorValue* Sender, double OldValue);
  void DataSourceGearChange(TFrameSimulatorValue* Sender, double OldValue);
  double SignFromGear() const;

  tN2kTransmissionGear FGear = N2kTG_Neutral;
  double FSignedSpeed = 0;
  bool FAutoGear = false;
  bool FHasTransmission = true;
  bool FDependOnRPM = false;
  int FTag = 0;
  std::vector<TSimulatorValueSave> ValueSaves;
};

// The start text of the received-value bindings: "ID":255 selects any instance until SetEngineSettings.
inline constexpr const char* EngineSpeedExtendedData =
    "{\"NMEA2000in\":{\"Field\":2,\"Filter\":{\"Type\":\"NMEA2000\", \"PGN\":\"127488\", \"ID\":255}}}";
inline constexpr const char* EngineGearExtendedData =
    "{\"NMEA2000in\":{\"Field\":2,\"Filter\":{\"Type\":\"NMEA2000\", \"PGN\":\"127493\", \"ID\":255}}}";

}  // namespace tidewell
