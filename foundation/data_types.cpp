/*
 * Converts quantity values between SI and display units, and keeps for each kind a definition that
 * ties a unit set to a formatter, a parser and a key filter. A table object maps kinds and names
 * to definitions, and one process-wide instance, built by InitDataTypes, serves the free functions
 * at the end. Definitions point at units owned by their unit set, and the selected unit is such a
 * pointer, swapped atomically by SetUnit, which then tells the subscribers. Looking up a unit
 * through a definition, or subscribing to it, marks it as in use, and the list of selectable kinds
 * leaves out definitions that are not.
 */
#include "foundation/data_types.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include "foundation/data_type_text.h"

namespace tidewell {

namespace {

double Identity(double x) {
  return x;
}

// Returns NA unconverted, so it is still recognised as NA afterwards; a conversion passed as `f`
// therefore needs no test of its own.
double PassNA(TValueConversion f, double x) {
  return IsDataValueNA(x) ? x : f(x);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters: tolower is undefined for negative values, which bytes of UTF-8 text above
  // 127 become where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The owner lives in a function-local static, so it is constructed on first use and does not
// depend on the initialisation order of other source files. It stays null until InitDataTypes
// fills it.
std::unique_ptr<TDataTypeTables>& GlobalTables() {
  static std::unique_ptr<TDataTypeTables> tables;
  return tables;
}

// The local date and time now as days since 1970-01-01.
double LocalDaysSince1970() {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC and is added before dividing, so the day changes at local
  // midnight. At 82800 s (23:00 UTC) with an offset of 7200 s the result is 90000 / 86400 = 1.04,
  // already the next day.
  return (static_cast<double>(now) + static_cast<double>(local.tm_gmtoff)) / 86400.0;
}

}  // namespace

double ConvHzToRpm(double x) {
  return IsDataValueNA(x) ? x : x * 60;
}
double ConvKelvinToCelsius(double x) {
  return IsDataValueNA(x) ? x : x - 273.15;
}
double ConvMpsToKmh(double x) {
  return IsDataValueNA(x) ? x : x * 3.6;
}
// A knot is 1852 m per 3600 s; this factor is 3600 / 1852 and the one in ConvKnotsToMps its
// reciprocal, so change them only together. 10 knots are about 5.144 m/s.
double ConvMpsToKnots(double x) {
  return IsDataValueNA(x) ? x : x * 1.9438444924406047517;
}
double ConvKnotsToMps(double x) {
  return IsDataValueNA(x) ? x : x * 0.51444444444444444443;
}
double ConvDegToRad(double x) {
  return IsDataValueNA(x) ? x : x * RadiansPerDegree;
}
double ConvRadToDeg(double x) {
  return IsDataValueNA(x) ? x : x * DegreesPerRadian;
}

// ---------------------------------------------------------------------------------------------------------------
// Units

TUnitConversion::TUnitConversion(std::string unitStr, TValueConversion conversion, TValueConversion invConversion,
                                 TValueConversion resolutionConversion)
    : UnitStr(std::move(unitStr)),
      FConversion(conversion ? conversion : Identity),
      FInvConversion(invConversion ? invConversion : Identity),
      FResolutionConversion(resolutionConversion ? resolutionConversion : FConversion) {}

double TUnitConversion::Conversion(double si) const {
  return PassNA(FConversion, si);
}
double TUnitConversion::InvConversion(double unitValue) const {
  return PassNA(FInvConversion, unitValue);
}
// Converts a step, not a reading. Without a conversion of its own a unit uses the value
// conversion, which suits pure factors only: with an offset, as in ConvKelvinToCelsius, a step of
// 0.1 would become -273.05.
double TUnitConversion::ResolutionConversion(double si) const {
  return PassNA(FResolutionConversion, si);
}

// Leaves a `desim` of zero or more as the caller's choice. Otherwise the step is first brought to
// the display unit: 0.001 rad shown in degrees is about 0.0573, which gives 2 decimals.
void TUnitConversion::CalcDesim(double resolution, int& desim) const {
  if (desim < 0 && resolution > 0) DesimFromResolution(ResolutionConversion(resolution), desim);
}

TUnitConversion& TUnitConversions::Add(std::string unitStr, TValueConversion conversion, TValueConversion invConversion,
                                       TValueConversion resolutionConversion) {
  // Each unit is allocated separately, so pointers and references to it stay valid as further
  // units are added.
  FConversions.push_back(
      std::make_unique<TUnitConversion>(std::move(unitStr), conversion, invConversion, resolutionConversion));
  return *FConversions.back();
}

// The match is exact, including case. If two units carry the same text, the one added first is
// found.
const TUnitConversion* TUnitConversions::GetUnitConversion(std::string_view unitStr) const {
  for (const auto& unit : FConversions)
    if (unit->UnitStr == unitStr) return unit.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Definitions

TDataTypeDefinition::TDataTypeDefinition(TDataTypes dataType, std::string name, std::string viewLabel,
                                         std::string_view selectedUnit, const TUnitConversions* possibleUnits,
                                         TValueToViewStr valueToViewStr, const TFormatSettings& formatSettings)
    : FDataType(dataType),
      FName(std::move(name)),
      FViewLabel(std::move(viewLabel)),
      FPossibleUnits(possibleUnits),
      FnValueToViewStr(valueToViewStr ? valueToViewStr : DefaultValueToViewStr),
      FFormatter(PreparedValueFormatter(FnValueToViewStr)),
      FnViewStrToValue(DefaultViewStrToValue),
      FnViewStrCheckKeyPress(NumberKeyFilter),
      FFormatSettings(formatSettings),
      FHtmlFormatSettings(formatSettings) {
  FHtmlFormatSettings.DecimalSeparator = '.';
  // An unknown `selectedUnit` leaves the selection null, which GetSelectedUnit reports as an empty
  // string. The unit set is not copied, so it must outlive the definition.
  if (FPossibleUnits) FSelectedUnit.store(FPossibleUnits->GetUnitConversion(selectedUnit));
  switch (dataType) {
    // Plain angles share the longitude parser; only latitude needs a different one.
    case DT_Angle:
    case DT_Longitude:
      FnViewStrToValue = LongitudeViewStrToValue;
      break;
    case DT_Latitude:
      FnViewStrToValue = LatitudeViewStrToValue;
      break;
    case DT_Time:
      FnViewStrToValue = TimeViewStrToValue;
      break;
    default:
      break;
  }
  if (dataType == DT_Angle || dataType == DT_Latitude || dataType == DT_Longitude)
    FnViewStrCheckKeyPress = AngleKeyFilter;
}

const TUnitConversion* TDataTypeDefinition::SelectedUnitConversion() {
  MarkInUse();
  return Selected();
}

std::string TDataTypeDefinition::GetSelectedUnit() const {
  const TUnitConversion* unit = Selected();
  return unit ? unit->UnitStr : std::string();
}

// True means the unit is known, even if it was already selected; on false the selection is
// unchanged.
bool TDataTypeDefinition::SetUnit(std::string_view unitStr) {
  if (!FPossibleUnits) return false;
  const TUnitConversion* unit = FPossibleUnits->GetUnitConversion(unitStr);
  if (!unit) return false;
  // The exchange comes before the callbacks, so a subscriber that asks for the unit already gets
  // the new one. The old pointer it returns keeps subscribers from being called when nothing
  // changed.
  const TUnitConversion* old = FSelectedUnit.exchange(unit, std::memory_order_acq_rel);
  if (old != unit && FDataTypeDefinitionChangeHandlers) {
    // A subscriber may unsubscribe (or subscribe) from its callback: call a snapshot of the list.
    const std::vector<TDataTypeDefinitionChangeHandler> handlers = *FDataTypeDefinitionChangeHandlers;
    for (const auto& handler : handlers)
      if (handler.FCallBack) handler.FCallBack(this);
  }
  return true;
}

const TUnitConversion* TDataTypeDefinition::GetUnitConversion(std::string_view unitStr) {
  if (!FPossibleUnits) return nullptr;
  MarkInUse();
  return FPossibleUnits->GetUnitConversion(unitStr);
}

// Unlike GetUnitConversion, asks without marking the definition as in use.
bool TDataTypeDefinition::CheckUnit(std::string_view unitStr) const {
  return FPossibleUnits && FPossibleUnits->GetUnitConversion(unitStr);
}

// The list is cleared before the check for a unit set, so a kind without units yields an empty
// list, not stale entries. Units with ShowOnSelection off are left out here but SetUnit still
// accepts them.
void TDataTypeDefinition::GetPossibleUnits(std::vector<std::string>* list) const {
  if (!list) return;
  list->clear();
  if (!FPossibleUnits) return;
  for (const auto& unit : FPossibleUnits->Conversions())
    if (unit->ShowOnSelection) list->push_back(unit->UnitStr);
}

void TDataTypeDefinition::RegisterForChange(const void* object, TDataTypeDefinitionChanged callBack) {
  // `object` is the key for unsubscribing, so a null one is refused.
  if (!object || FDataType == DT_Number) return;
  if (!FDataTypeDefinitionChangeHandlers)
    FDataTypeDefinitionChangeHandlers = std::make_unique<std::vector<TDataTypeDefinitionChangeHandler>>();
  FDataTypeDefinitionChangeHandlers->push_back({object, std::move(callBack)});
  MarkInUse();
}

// Removes every entry of `object`, which may have registered more than once.
void TDataTypeDefinition::UnRegisterForChange(const void* object) {
  if (!object || !FDataTypeDefinitionChangeHandlers) return;
  std::erase_if(*FDataTypeDefinitionChangeHandlers,
                [object](const TDataTypeDefinitionChangeHandler& h) { return h.FObject == object; });
}

void TDataTypeDefinition::SetDefaults(double min, double max, double resolution, double minResolution) {
  FDefaultMin = min;
  FDefaultMax = max;
  FDefResolution = resolution;
  FDefMinResolution = minResolution;
}

bool TDataTypeDefinition::CheckEditKeyPress(bool onlyInteger, bool onlyPositive, char32_t key) const {
  return FnViewStrCheckKeyPress ? FnViewStrCheckKeyPress(onlyInteger, onlyPositive, key) : true;
}

// ---------------------------------------------------------------------------------------------------------------
// Tables

TDataTypeDefinition* TDataTypeTables::GetDataTypeDefinition(TDataTypes kind) const {
  // Falls back to the number definition for a kind without its own. The unit functions below use
  // the plain lookup instead, so for such a kind they return an empty text or false.
  TDataTypeDefinition* definition = FindDataTypeDefinition(kind);
  return definition ? definition : FNumberDefinition.get();
}

std::vector<TDataTypeDefinition*> TDataTypeTables::GetSelectableDataTypeDefinitions() const {
  std::vector<TDataTypeDefinition*> out;
  std::vector<std::string> labels;
  for (TDataTypeDefinition* definition : FOrder) {
    // A kind is offered only if it is in use and has at least two units, since with one there is
    // nothing to choose.
    if (!definition->DefinitionInUse() || definition->DataType() == DT_Undefined ||
        definition->DataType() == DT_Number || !definition->PossibleUnits() ||
        definition->PossibleUnits()->Count() <= 1)
      continue;
    // Labels are compared in lower case and the first definition in FOrder wins: with "Speed" and
    // "speed" only the earlier one is listed.
    std::string label = Lower(definition->ViewLabel());
    if (std::find(labels.begin(), labels.end(), label) != labels.end()) continue;
    labels.push_back(std::move(label));
    out.push_back(definition);
  }
  std::stable_sort(out.begin(), out.end(), [](const TDataTypeDefinition* a, const TDataTypeDefinition* b) {
    return Lower(a->ViewLabel()) < Lower(b->ViewLabel());
  });
  return out;
}

std::string TDataTypeTables::GetDataTypeUnitStr(TDataTypes kind) const {
  const TDataTypeDefinition* definition = FindDataTypeDefinition(kind);
  return definition ? definition->GetSelectedUnit() : std::string();
}

bool TDataTypeTables::SetDataTypeUnit(TDataTypes kind, std::string_view unitStr) const {
  TDataTypeDefinition* definition = FindDataTypeDefinition(kind);
  return definition && definition->SetUnit(unitStr);
}

TDataTypes TDataTypeTables::StrToDataType(std::string_view name, TDataTypes defaultKind) const {
  auto it = FDataTypeNames.find(name);
  return it == FDataTypeNames.end() ? defaultKind : it->second;
}

// ---------------------------------------------------------------------------------------------------------------
// Process-wide tables

void InitDataTypes() {
  // Testing here first avoids fetching the user's format settings when the tables already exist.
  if (!GlobalTables()) InitDataTypes(UserFormatSettings());
}

void InitDataTypes(const TFormatSettings& userSettings) {
  // The first call wins; settings passed by later calls are ignored.
  if (GlobalTables()) return;
  GlobalTables() = std::make_unique<TDataTypeTables>(userSettings, LocalDaysSince1970());
  // Set only once the tables are fully constructed; if the constructor throws, both pointers stay
  // null and a later call can try again.
  detail::ProcessDataTypeTables = GlobalTables().get();
}

namespace detail {

// Does not own the tables; GlobalTables does. Being constant-initialised, it already reads null
// while other static objects are being constructed.
TDataTypeTables* ProcessDataTypeTables = nullptr;

void ThrowDataTypesNotBuilt() {
  throw std::logic_error("Quantity kinds used before InitDataTypes");
}

}  // namespace detail

TDataTypeDefinition* GetDataTypeDefinition(TDataTypes kind) {
  return DataTypeTables().GetDataTypeDefinition(kind);
}
std::vector<TDataTypeDefinition*> GetSelectableDataTypeDefinitions() {
  return DataTypeTables().GetSelectableDataTypeDefinitions();
}
std::string GetDataTypeUnitStr(TDataTypes kind) {
  return DataTypeTables().GetDataTypeUnitStr(kind);
}
bool SetDataTypeUnit(TDataTypes kind, std::string_view unitStr) {
  return DataTypeTables().SetDataTypeUnit(kind, unitStr);
}
TDataTypes StrToDataType(std::string_view name, TDataTypes defaultKind) {
  return DataTypeTables().StrToDataType(name, defaultKind);
}
const TFormatSettings& DataTypeFormatSettings() {
  return DataTypeTables().DataTypeFormatSettings;
}

}  // namespace tidewell
