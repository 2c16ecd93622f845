/*
 * Gives the battery, DC source, charger, AC and tank cells their captions, units, ranges and start
 * values, and keeps a tank's level, percentage and capacity in agreement. The constructors pass
 * the cells through one shared helper; a name set later prefixes the items they are saved under. A
 * tank links its cells only in Init, which derives the level from the percentage. After that,
 * listeners carry a change from one cell to the other, PreventLoop stops the echo, and
 * FSeenPercentage records the percentage already handled so that FollowPercentage can notice one
 * written without listeners.
 */
#include "simulator/equipment_frames.h"

#include <cmath>

#include "definitions/n2k_enum_tables.h"

namespace tidewell {

namespace {

// The tanks' fluid types were once a list of their own that stored "Error" and "NA" as 254 and 255, codes the
// 4-bit field cannot carry.
constexpr TFormerChoiceCode kFormerFluidTypeCodes[] = {{254, 14}, {255, 15}};

// Some arguments have a value that leaves the cell's own default in place: an empty unit or start
// text, a resolution of 0 and a desim of -2. The desim needs -2 for this because 0 is a real
// setting, which the instance cells pass. Start is text, with a comma as the decimal sign
// ("25,4").
void Setup(TFrameSimulatorValue& f, const char* caption, const char* item, TDataTypes type, const char* unit,
           double resolution, int desim, const char* start) {
  f.SetCaption(caption);
  f.SetItem(item);
  // All cells share this one section, so only the prefix added to their items keeps two cells with
  // the same item, such as two voltages, apart.
  f.SetIniSection("Controls");
  f.SetDataType(type);
  if (unit && *unit) f.ViewProperties().SetValueUnit(unit);
  if (resolution > 0) f.ViewProperties().SetResolution(resolution);
  if (desim != -2) f.ViewProperties().SetDesim(desim);
  if (start && *start) f.SetValueAsText(start);
}

void Limits(TFrameSimulatorSliderValue& f, double lower, double upper) {
  f.SetSliderMin(lower);
  f.SetSliderMax(upper);
}

}  // namespace

// ----- battery

TFrameBattery::TFrameBattery() {
  Setup(DataSourceTemperature, "  Temperature", "Temperature", DT_Temperature, "°C", 0.1, -2, "25,4");
  // Limits, like SetOwnChoices further down, runs before Setup, so the range or the choices are in
  // place when Setup writes the start value.
  Limits(DataSourceCurrent, -80, 120);
  Setup(DataSourceCurrent, "  Current", "Current", DT_ElectricCurrent, "A", 0.1, -2, "1,6");
  Limits(DataSourceVoltage, 0, 30);
  Setup(DataSourceVoltage, "  Voltage", "Voltage", DT_ElectricPotential, "V", 0.1, -2, "12,7");
}

void TFrameBattery::SetBattTitle(const std::string& Title) {
  // The 7 is the length of "Battery". Once a title without that word has replaced it, later calls
  // find nothing and leave the caption as it is.
  const size_t pos = LabelBattery.find("Battery");
  if (pos != std::string::npos) LabelBattery.replace(pos, 7, Title);
}

void TFrameBattery::SetName(const std::string& Value) {
  FName = Value;
  PrefixValueFrameSaveNames(Frames(), Value);
}

// ----- DC source

TFrameDC::TFrameDC() {
  Setup(DataSourceInstance, "Instance", "Instance", DT_Number, "", 0, 0, "1");
  DataSourceType.SetOwnChoices("0=Battery;1=Alternator;2=Converter;3=Solar cell;4=Wind generator");
  Setup(DataSourceType, "Power type", "Type", DT_Number, "", 0, -2, "0");
  Setup(DataSourceStateOfCharge, "State of charge", "StateOfCharge", DT_Percentage, "%", 0, 0, "86");
  Setup(DataSourceStateOfHealth, "State of health", "StateOfHealth", DT_Percentage, "%", 0, 0, "74");
  Limits(DataSourceTimeRemaining, 0, 10000);
  Setup(DataSourceTimeRemaining, "Time remaining", "TimeRemaining", DT_Time, "", 1, -2, "6710");
  Limits(DataSourceRippleVoltage, 0, 2);
  Setup(DataSourceRippleVoltage, "Ripple voltage", "RippleVoltage", DT_ElectricPotential, "V", 0.01, -2, "0,04");
}

// ----- charger

TFrameCharger::TFrameCharger() {
  Setup(DataSourceInstance, "Instance", "Instance", DT_Number, "", 0, 0, "1");
  Setup(DataSourceBatteryInstance, "Battery instance", "BatteryInstance", DT_Number, "", 0, 0, "1");
  DataSourceOperatingState.SetOwnChoices(
      "0=Not charging;1=Bulk;2=Absorption;3=Overcharge;4=Equalise;5=Float;6=No Float;7=Constant VI;8=Disabled;"
      "9=Fault");
  Setup(DataSourceOperatingState, "Operating state", "OperatingState", DT_Number, "", 0, -2, "1");
  DataSourceChargeMode.SetOwnChoices("0=Standalone mode;1=Primary mode;2=Secondary mode;3=Echo mode");
  Setup(DataSourceChargeMode, "Charge mode", "ChargeMode", DT_Number, "", 0, -2, "0");
  Setup(DataSourceEnabled, "Enabled", "Enabled", DT_Number, "", 0, -2, "1");
  DataSourceEqualizationPending.SetChoices("0=Off;1=On");
  Setup(DataSourceEqualizationPending, "Eq. pending", "EqualizationPending", DT_Number, "", 0, -2, "");
  Limits(DataSourceEqualizationTimeRemaining, 0, 10000);
  Setup(DataSourceEqualizationTimeRemaining, "Eq. time remaining", "EqualizationTimeRemaining", DT_Time, "", 1, -2,
        "6710");
}

// ----- AC

TFrameACLine::TFrameACLine() {
  Limits(DataSourceVoltage, 0, 400);
  Setup(DataSourceVoltage, "Voltage", "Voltage", DT_ElectricPotential, "V", 1, -2, "220");
  Setup(DataSourceCurrent, "Current", "Current", DT_ElectricCurrent, "A", 0.1, -2, "1,6");
  Setup(DataSourceFrequency, "Frequency", "Frequency", DT_Frequency, "Hz", 0.1, -2, "50");
  Setup(DataSourceBreakerSize, "Breaker size", "BreakerSize", DT_ElectricCurrent, "A", 1, -2, "10");
}

void TFrameACLine::SetLineEnabled(bool Value) {
  FLineEnabled = Value;
  for (TFrameSimulatorValue* f : Frames()) f->SetEnabledExt(Value);
}

TFrameAC::TFrameAC() {
  Setup(DataSourceInstance, "Instance", "Instance", DT_Number, "", 0, 0, "1");
  const char* names[] = {"Line1", "Line2", "Line3"};
  for (int i = 0; i < 3; ++i) {
    // The three lines use the same four items, so each gets its own prefix here, before a SetName
    // on the whole bus can run.
    Lines[i].LineNumber = i;
    PrefixValueFrameSaveNames(Lines[i].Frames(), names[i]);
  }
  // Only the first line starts enabled. The other two hold false in FLineEnabled, but their cells
  // are told so only when Init runs.
  Lines[0].SetLineEnabled(true);
}

// The pointers lead into this object, so the list must not outlive it.
std::vector<TFrameSimulatorValue*> TFrameAC::Frames() {
  std::vector<TFrameSimulatorValue*> all{&DataSourceInstance};
  for (TFrameACLine& line : Lines)
    for (TFrameSimulatorValue* f : line.Frames()) all.push_back(f);
  return all;
}

void TFrameAC::Init() {
  for (TFrameACLine& line : Lines) line.Init();
}

// ----- tank

TFrameTank::TFrameTank() {
  // The level has no start text because Init computes it from the percentage and the capacity.
  Setup(DataSourceLevel, "Tank", "Level", DT_TankCapacity, "l", 0.001, -2, "");
  Setup(DataSourceLevelPercentage, "Level", "LevelPercentage", DT_Percentage, "%", 0, -2, "50");
  Setup(DataSourceCapacity, "capacity", "Capacity", DT_TankCapacity, "l", 0.001, -2, "400");
  // Error and not available are the 4-bit field's codes 14 and 15.
  DataSourceType.SetOwnChoices(
      "0=Fuel;1=Water;2=Gray water;3=Live well;4=Oil;5=Black water;6=Fuel (gasoline);14=Error;15=NA",
      kFormerFluidTypeCodes);
  Setup(DataSourceType, "type", "Type", DT_Number, "", 0, -2, "");
}

void TFrameTank::SetName(const std::string& Value) {
  FName = Value;
  PrefixValueFrameSaveNames(Frames(), Value);
}

// The percentage wins at start: whatever level was loaded is overwritten, so 50 % gives half the
// capacity. The slider limit is set first so that the new level meets the right range. The
// listeners are attached last, so none of them runs for these first writes.
void TFrameTank::Init() {
  const double capacity = DataSourceCapacity.GetValue();
  DataSourceLevel.SetSliderMax(capacity);
  PreventLoop = true;
  DataSourceLevel.SetValue(DataSourceLevelPercentage.GetValue() / 100 * capacity);
  FSeenPercentage = DataSourceLevelPercentage.GetValue();
  PreventLoop = false;
  DataSourceLevel.AddOnChange(this, "LevelChanged", [this](TFrameSimulatorValue*, double) { LevelChanged(); });
  DataSourceCapacity.AddOnChange(this, "CapacityChanged", [this](TFrameSimulatorValue*, double) { CapacityChanged(); });
  DataSourceLevelPercentage.AddOnChange(this, "PercentageChanged",
                                        [this](TFrameSimulatorValue*, double) { PercentageChanged(); });
}

void TFrameTank::PercentageFromLevel() {
  const double capacity = DataSourceCapacity.GetValue();
  // Written as a negation so that a NaN capacity is refused too, not just zero or less. The
  // percentage then keeps its last value.
  if (!(capacity > 0)) return;
  // Writing the percentage triggers PercentageChanged, which would write the level straight back;
  // the flag makes it return at once.
  PreventLoop = true;
  DataSourceLevelPercentage.SetValue(DataSourceLevel.GetValue() / capacity * 100);
  // Read back from the cell, not taken from the formula, so that FollowPercentage later compares
  // against exactly what the cell holds.
  FSeenPercentage = DataSourceLevelPercentage.GetValue();
  PreventLoop = false;
}

void TFrameTank::LevelChanged() {
  // The flag is set here when PercentageChanged is the one moving the level; recomputing the
  // percentage would only echo its own write.
  if (PreventLoop) return;
  PercentageFromLevel();
}

// A new capacity keeps the volume and changes the percentage: a level of 200 in a capacity raised
// from 400 to 800 goes from 50 % to 25 %.
void TFrameTank::CapacityChanged() {
  DataSourceLevel.SetSliderMax(DataSourceCapacity.GetValue());
  PercentageFromLevel();
}

const std::array<TTankRole, 8>& MainTankRoles() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::array<TTankRole, 8> kRoles = {{{"Diesel left", 0},
                                                   {"Diesel right", 0},
                                                   {"Water left", 1},
                                                   {"Water right", 1},
                                                   {"Tank 5", 0},
                                                   {"Tank 6", 0},
                                                   {"Tank 7", 0},
                                                   {"Tank 8", 0}}};
  return kRoles;
}

void TFrameTank::PercentageChanged() {
  if (PreventLoop) return;
  PreventLoop = true;
  const double percentage = DataSourceLevelPercentage.GetValue();
  DataSourceLevel.SetValue(percentage / 100 * DataSourceCapacity.GetValue());
  // Marks this percentage as handled; otherwise the next FollowPercentage would take it for an
  // outside write and move the level again.
  FSeenPercentage = percentage;
  PreventLoop = false;
}

bool TFrameTank::FollowPercentage() {
  const double percentage = DataSourceLevelPercentage.GetValue(), seen = FSeenPercentage;
  // NaN never equals itself, so without the isnan pair a percentage that stays NaN would count as
  // new on every call. While PreventLoop is set another update is under way, and the comparison is
  // left to a later call.
  if (percentage == seen || (std::isnan(percentage) && std::isnan(seen)) || PreventLoop) return false;
  PercentageChanged();
  return true;
}

}  // namespace tidewell
