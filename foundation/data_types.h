#pragma once

// Quantity kinds and display units.
//
// Every physical value of the program is a double in SI units tagged with a quantity kind (TDataTypes). The
// kind's definition (TDataTypeDefinition) says which display units exist for it, which one is selected, the
// default range and resolution of value controls, and how values are written as text and read back (the
// text side is in foundation/data_type_text.h).
//
// The tables are built once by InitDataTypes() at start-up, before any thread exists, and read without locks
// afterwards. Only three things change later, all on the user-interface thread: a definition's selected unit,
// its subscriber list and its in-use flag. The selected unit and the in-use flag are atomics so that other
// threads (field texts of received messages) may read them while the user picks a unit. Besides, a definition
// remembers the decimals of the last unit it wrote a value in, in one atomic word that any thread may replace.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/number_text.h"

namespace tidewell {

// The quantity kinds, held in one byte. The order is part of stored data: do not reorder.
enum TDataTypes : uint8_t {
  DT_Undefined,
  DT_OnOff,
  DT_Distance,
  DT_Depth,
  DT_Temperature,
  DT_RPM,
  DT_AtmosphericPressure,
  DT_Pressure,
  DT_EnginePower,
  DT_FlowRate,
  DT_Humidity,
  DT_TankCapacity,
  DT_VesselSpeed,
  DT_WindSpeed,
  DT_ElectricPotential,
  DT_ElectricCurrent,
  DT_ElectricCapacity,
  DT_ElectricPower,
  DT_EApparentPower,
  DT_EReactivePower,
  DT_Frequency,
  DT_Resistant,
  DT_Angle,
  DT_Number,
  DT_Latitude,
  DT_Longitude,
  DT_Torque,
  DT_Time,
  DT_Date,  // days since 1970-01-01
  DT_Percentage,
  DT_RateOfTurn,
  DT_Text,
  DT_TemperatureChange,
  DT_Energy,
  DT_Dummy  // end marker
};
inline constexpr int DataTypeCount = DT_Dummy + 1;

// "Not available" for quantity values shown as text: +1e-9 (not the -1e9 of NMEA 2000 fields). Compared
// exactly; every unit conversion passes it unchanged and every formatter writes "NA".
inline constexpr double DataTypeNAValue = 1e-9;
inline bool IsDataValueNA(double value) {
  return value == DataTypeNAValue;
}

// The program's degree factors (not full-precision 180/pi and pi/180: stored values depend on them).
inline constexpr double DegreesPerRadian = 57.295779513082;
inline constexpr double RadiansPerDegree = 0.017453292519943;

// A conversion of one value, without the not-available test (TUnitConversion adds it).
using TValueConversion = double (*)(double);

// Conversions other parts of the program call directly. Each passes DataTypeNAValue unchanged.
double ConvHzToRpm(double x);
double ConvKelvinToCelsius(double x);
double ConvMpsToKmh(double x);
double ConvMpsToKnots(double x);
double ConvKnotsToMps(double x);
double ConvDegToRad(double x);
double ConvRadToDeg(double x);

// One display unit: its text (also its key, case-sensitive), SI -> unit, unit -> SI, and the conversion of a
// step size (resolution), which differs from the value conversion for offset units ("°C") and for the
// degree-minute layouts (a resolution counted in arc minutes or seconds).
class TUnitConversion {
 public:
  // A missing conversion or inverse is the identity; a missing resolution conversion is the conversion.
  TUnitConversion(std::string unitStr, TValueConversion conversion = nullptr, TValueConversion invConversion = nullptr,
                  TValueConversion resolutionConversion = nullptr);

  const std::string UnitStr;
  bool SpecialUnit = false;     // not a plain number: "hh:mm", "hh:mm:ss"
  bool ShowOnSelection = true;  // false for aliases accepted in typed text but not offered in lists

  double Conversion(double si) const;            // SI -> unit
  double InvConversion(double unitValue) const;  // unit -> SI
  double ResolutionConversion(double si) const;  // step size SI -> unit

  // When desim is negative and the resolution positive: the decimals that show that resolution in this unit.
  void CalcDesim(double resolution, int& desim) const;

 private:
  TValueConversion FConversion;
  TValueConversion FInvConversion;
  TValueConversion FResolutionConversion;
};

// The units offered for one or more kinds, in creation order. Lives as long as the tables.
class TUnitConversions {
 public:
  TUnitConversion& Add(std::string unitStr, TValueConversion conversion = nullptr,
                       TValueConversion invConversion = nullptr, TValueConversion resolutionConversion = nullptr);
  // The unit of exactly that text (case matters), or nullptr.
  const TUnitConversion* GetUnitConversion(std::string_view unitStr) const;
  const std::vector<std::unique_ptr<TUnitConversion>>& Conversions() const { return FConversions; }
  size_t Count() const { return FConversions.size(); }

 private:
  std::vector<std::unique_ptr<TUnitConversion>> FConversions;
};

// Text callbacks of a definition (implemented in data_type_text.cpp).
//
// Formatter: appends an SI value in `unit` (or in the kind's SI layout when unit is null) to Out. `desim` >= 0
// is the number of decimals; -1 derives them from a positive resolution; -2 does the same but first replaces
// a resolution that is not positive by the formatter's default. The formatter writes the text of the unit it
// used into `unitText`, or clears it when the unit is already part of the result.
using TValueToViewStr = void (*)(std::string& Out, double value, const TUnitConversion* unit, const TFormatSettings& fs,
                                 double resolution, int desim, std::string& unitText);
// Parser: reads typed text (UTF-8) into an SI value; false when the text is not understood.
using TViewStrToValue = bool (*)(std::string_view text, const TUnitConversions* units, const TUnitConversion* unit,
                                 const TFormatSettings& fs, double& value);
// Key filter: whether a typed character may go into an edit of the kind. A character is one Unicode code
// point held in a char32_t (the degree sign is U'\u00B0', never its two UTF-8 bytes); a Qt edit passes
// QChar::unicode() or the code point of the key's text. Backspace is U'\b'.
using TViewStrCheckKeyPress = bool (*)(bool onlyInteger, bool onlyPositive, char32_t key);

class TDataTypeDefinition;
struct TValueFormatter;  // the prepared form of a formatter (data_type_text.cpp)
using TDataTypeDefinitionChanged = std::function<void(TDataTypeDefinition* definition)>;

// One subscriber to unit changes; the object is only its identity for removal.
struct TDataTypeDefinitionChangeHandler {
  const void* FObject = nullptr;
  TDataTypeDefinitionChanged FCallBack;
};

// How one kind is shown and typed in.
class TDataTypeDefinition {
 public:
  // A null formatter is the default formatter; the parser and key filter follow from the kind.
  TDataTypeDefinition(TDataTypes dataType, std::string name, std::string viewLabel, std::string_view selectedUnit,
                      const TUnitConversions* possibleUnits, TValueToViewStr valueToViewStr,
                      const TFormatSettings& formatSettings);
  TDataTypeDefinition(const TDataTypeDefinition&) = delete;
  TDataTypeDefinition& operator=(const TDataTypeDefinition&) = delete;

  TDataTypes DataType() const { return FDataType; }
  const std::string& Name() const { return FName; }  // no blanks; the settings key is "UnitString" + Name()
  const std::string& ViewLabel() const { return FViewLabel; }
  const TUnitConversions* PossibleUnits() const { return FPossibleUnits; }
  const TFormatSettings& FormatSettings() const { return FFormatSettings; }
  TValueToViewStr ValueToViewStrFunction() const { return FnValueToViewStr; }

  // The selected unit; marks the definition in use.
  const TUnitConversion* SelectedUnitConversion();
  // The selected unit's text, empty when none; does not mark the definition in use.
  std::string GetSelectedUnit() const;
  // Selects the unit of that text (hidden aliases included). False, selection unchanged, when the definition
  // has no unit set or no unit of that text. Subscribers are called, in order, when the unit really changed.
  bool SetUnit(std::string_view unitStr);
  // The unit of that text in the definition's set, or nullptr; with a set this marks the definition in use.
  const TUnitConversion* GetUnitConversion(std::string_view unitStr);
  // True when the set holds that text; does not mark the definition in use.
  bool CheckUnit(std::string_view unitStr) const;
  // Clears the list and adds every unit offered for selection, in creation order. Nothing for a null list.
  void GetPossibleUnits(std::vector<std::string>* list) const;

  // Subscribes to unit changes and marks the definition in use; nothing for a null object or for the
  // number definition. An object may subscribe more than once; each subscription is called.
  void RegisterForChange(const void* object, TDataTypeDefinitionChanged callBack);
  // Removes every subscription of the object.
  void UnRegisterForChange(const void* object);
  bool DefinitionInUse() const { return FDefinitionInUse.load(std::memory_order_relaxed); }

  double GetDefaultMin() const { return FDefaultMin; }
  double GetDefaultMax() const { return FDefaultMax; }
  double GetDefaultMaxMin() const { return FDefaultMax - FDefaultMin; }
  double DefResolution() const { return FDefResolution; }
  double DefMinResolution() const { return FDefMinResolution; }
  void SetDefaults(double min, double max, double resolution, double minResolution);

  // Text side (data_type_text.cpp).
  //
  // Formats in the unit `unitText` names when it is one of the kind's (a text naming none is cleared), else
  // in `unit`, else in the selected unit; `unitText` comes back as the formatter left it.
  std::string ValueToViewStr(double value, std::string& unitText, double resolution, int desim,
                             const TUnitConversion* unit = nullptr);
  // The first form appended to Out, with the unit that `preferredUnit` names (else the selected one); the
  // unit text the formatter leaves is not kept.
  void AppendValueText(std::string& Out, double value, std::string_view preferredUnit, double resolution, int desim);
  // Formats in `unit` (else the selected unit) and appends a blank and the unit text when the formatter
  // leaves one.
  std::string ValueToViewStr(double value, double resolution, int desim, const TUnitConversion* unit = nullptr);
  // Reads typed text in the selected unit with the definition's format settings.
  bool ViewStrToValue(std::string_view text, double& value);
  // Reads typed text with the given settings in `unit` (else the selected unit).
  bool ViewStrToValue(std::string_view text, const TFormatSettings& fs, double& value,
                      const TUnitConversion* unit = nullptr);
  // Two HTML table cells: a right-aligned value and its unit, or one cell spanning both.
  std::string GetViewValueAsHtml(double value, double resolution, std::string_view preferredUnitText);
  bool CheckEditKeyPress(bool onlyInteger, bool onlyPositive, char32_t key) const;

 private:
  // Read first: text is written on several threads at once, and a store on every value would move the
  // definition's memory from one processor's cache to the other's each time.
  void MarkInUse() {
    if (!FDefinitionInUse.load(std::memory_order_relaxed)) FDefinitionInUse.store(true, std::memory_order_relaxed);
  }
  const TUnitConversion* Selected() const { return FSelectedUnit.load(std::memory_order_acquire); }
  // The decimals of a value written in `unit` when no resolution is given (desim -2): the same for every value,
  // so they are worked out once per unit (data_type_text.cpp).
  int DefaultDesim(const TUnitConversion* unit) const {
    const uint64_t known = FDefaultDesim.load(std::memory_order_relaxed);
    if ((known & 0x8000) != 0 && known >> 16 == reinterpret_cast<uintptr_t>(unit))
      return static_cast<int>(known & 0x7FFF) - 2;
    return LearnDefaultDesim(unit);
  }
  int LearnDefaultDesim(const TUnitConversion* unit) const;

  TDataTypes FDataType;
  std::string FName;
  std::string FViewLabel;
  std::atomic<const TUnitConversion*> FSelectedUnit{nullptr};
  const TUnitConversions* FPossibleUnits;
  TValueToViewStr FnValueToViewStr;
  const TValueFormatter* FFormatter;  // FnValueToViewStr prepared; null for a formatter of another kind
  // The last unit DefaultDesim answered for and its answer in one word, so that threads reading it at once
  // always see a pair that belongs together: unit address << 16 | 0x8000 | (decimals + 2); 0 before the first.
  mutable std::atomic<uint64_t> FDefaultDesim{0};
  TViewStrToValue FnViewStrToValue;
  TViewStrCheckKeyPress FnViewStrCheckKeyPress;
  TFormatSettings FFormatSettings;
  TFormatSettings FHtmlFormatSettings;  // FFormatSettings with "." as decimal separator
  double FDefaultMin = 0;
  double FDefaultMax = 1.0;
  double FDefResolution = 0;
  double FDefMinResolution = 0;
  std::unique_ptr<std::vector<TDataTypeDefinitionChangeHandler>> FDataTypeDefinitionChangeHandlers;
  std::atomic<bool> FDefinitionInUse{false};
};

// Where the selected unit of each kind is kept between runs (the options window's unit frames keep it): section
// "Units", item "UnitString" followed by the definition's name, value the unit text.
inline constexpr const char* UnitSettingsSection = "Units";
inline constexpr const char* UnitSettingsItemPrefix = "UnitString";

// Every process-wide object of the quantity kinds: format records, the 23 unit sets, the number definition,
// the 28 registered definitions and the name dictionary. The program has one (InitDataTypes); tests may
// build their own.
class TDataTypeTables {
 public:
  // `userSettings` is the user's locale record; `today` the local date and time at start-up as days since
  // 1970-01-01 (the default range of DT_Date).
  TDataTypeTables(const TFormatSettings& userSettings, double today);
  TDataTypeTables(const TDataTypeTables&) = delete;
  TDataTypeTables& operator=(const TDataTypeTables&) = delete;

  TFormatSettings DataTypeFormatSettings;      // locale decimal separator, "-" and ":" for dates and times
  TFormatSettings DataTypeHtmlFormatSettings;  // the same with "." as decimal separator (HTML output)

  TUnitConversions TemperatureUnits, TemperatureChangeUnits, DistanceUnits, DepthUnits, SpeedUnits, PressureUnits,
      AtmosphericPressureUnits, VolumeUnits, FlowRateUnits, AngleUnits, LatitudeUnits, TimeUnits, PercentageUnits,
      EngineSpeedUnits, PowerUnits, ApparentPowerUnits, EnergyUnits, ReactivePowerUnits, VoltageUnits, CurrentUnits,
      ChargeUnits, RateOfTurnUnits, FrequencyUnits;

  // The registered definition of the kind, else the number definition. Never null.
  TDataTypeDefinition* GetDataTypeDefinition(TDataTypes kind) const;
  // The registered definition of the kind or nullptr.
  TDataTypeDefinition* FindDataTypeDefinition(TDataTypes kind) const {
    return kind < DataTypeCount ? FDefinitions[kind].get() : nullptr;
  }
  TDataTypeDefinition& NumberDataTypeDefinition() const { return *FNumberDefinition; }
  // The registered definitions in creation order.
  const std::vector<TDataTypeDefinition*>& Definitions() const { return FOrder; }
  // Definitions a user may choose a unit for: in use, with a set of more than one unit, not undefined or
  // number; sorted by label ignoring case, one per label.
  std::vector<TDataTypeDefinition*> GetSelectableDataTypeDefinitions() const;
  std::string GetDataTypeUnitStr(TDataTypes kind) const;
  bool SetDataTypeUnit(TDataTypes kind, std::string_view unitStr) const;
  // The kind whose name text is exactly `name`, else `defaultKind`.
  TDataTypes StrToDataType(std::string_view name, TDataTypes defaultKind) const;

 private:
  void BuildUnitSets();
  void BuildDefinitions(double today);

  std::unique_ptr<TDataTypeDefinition> FNumberDefinition;
  std::array<std::unique_ptr<TDataTypeDefinition>, DataTypeCount> FDefinitions;
  std::vector<TDataTypeDefinition*> FOrder;
  std::map<std::string, TDataTypes, std::less<>> FDataTypeNames;
};

// Builds the process-wide tables from the user's locale and the local date; later calls do nothing.
void InitDataTypes();
// The same with an explicit format record (tests use the "." record).
void InitDataTypes(const TFormatSettings& userSettings);
namespace detail {
// The tables InitDataTypes built (null before): read inline, as every value text asks for them.
extern TDataTypeTables* ProcessDataTypeTables;
[[noreturn]] void ThrowDataTypesNotBuilt();
}  // namespace detail

// The process-wide tables; throws std::logic_error before InitDataTypes.
inline TDataTypeTables& DataTypeTables() {
  if (!detail::ProcessDataTypeTables) detail::ThrowDataTypesNotBuilt();
  return *detail::ProcessDataTypeTables;
}

// Shortcuts on the process-wide tables.
TDataTypeDefinition* GetDataTypeDefinition(TDataTypes kind);
std::vector<TDataTypeDefinition*> GetSelectableDataTypeDefinitions();
std::string GetDataTypeUnitStr(TDataTypes kind);
bool SetDataTypeUnit(TDataTypes kind, std::string_view unitStr);
TDataTypes StrToDataType(std::string_view name, TDataTypes defaultKind);
const TFormatSettings& DataTypeFormatSettings();

}  // namespace tidewell
