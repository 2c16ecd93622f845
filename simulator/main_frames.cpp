/*
 * Builds the main window's value frames from one table and keeps stored drop-down choices readable
 * after a list of codes was renumbered. The TMainFrames constructor walks MainFrameRows, creates
 * the widget each row asks for, configures it and files it under its link ID, for Find and
 * operator[] to look up. Drop-downs backed by an enum table get their list from EnumChoicesText.
 * TEnumDropDownValue writes a Choice entry when an old code could be mistaken for a current one,
 * and on loading translates a value that lacks it.
 */
#include "simulator/main_frames.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "definitions/n2k_enum_tables.h"
#include "foundation/number_text.h"
#include "messages/data_source_registry.h"
#include "simulator/simulator_slider_value_frame.h"

namespace tidewell {

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;
using W = TMainFrameWidget;

// The external temperatures' sources were once a list of their own that numbered heating system .. exhaust gas
// 6 .. 12, two below the codes of the field; a value stored then is the source the user picked.
constexpr TFormerChoiceCode kFormerTemperatureSourceCodes[] = {{6, 8},   {7, 9},   {8, 10}, {9, 11},
                                                               {10, 12}, {11, 13}, {12, 14}};

}  // namespace

// Produces the list text SetChoices takes, code=name entries parted by semicolons. A table with 0
// = A, 1 = reserved and 3 = B gives "0=A;3=B", so an entry's place in the list need not equal its
// code. Last is included.
std::string EnumChoicesText(const TEnumChoices& Choices) {
  // Table is the address of a table pointer, read only at this moment; a pointer that is still
  // null here gives an empty list.
  const TN2kEnumDescriptions* table = Choices.Table ? *Choices.Table : nullptr;
  std::string text;
  if (!table) return text;
  for (uint64_t code = Choices.First; code <= Choices.Last; ++code) {
    if (!table->HasKey(code)) continue;
    const std::string_view name = table->DescriptionView(code);
    if (name == "reserved") continue;
    if (!text.empty()) text += ';';
    text += std::to_string(code) + "=" + std::string(name);
  }
  return text;
}

void TEnumDropDownValue::SetEnumChoices(const TEnumChoices& Choices) {
  FEnumChoices = Choices;
  SetChoices(EnumChoicesText(Choices));
}

// For a list with texts of its own: an earlier enum table is dropped, and only the former codes
// are kept. They are held as a span, so the array behind them has to outlive this object.
void TEnumDropDownValue::SetOwnChoices(const std::string& Choices, std::span<const TFormerChoiceCode> FormerCodes) {
  FEnumChoices = {};
  FEnumChoices.FormerCodes = FormerCodes;
  SetChoices(Choices);
}

// True when some former number is also a code in the current list, so that a bare number could
// mean two things. With the temperature sources, 8 is the former code of what is now 10 and also
// the current code that replaced 6.
bool TEnumDropDownValue::FormerCodesAreChoices() const {
  for (const TFormerChoiceCode& former : FEnumChoices.FormerCodes)
    if (IndexForValue(static_cast<double>(former.Stored)) >= 0) return true;
  return false;
}

// Translates in a single step: 6 becomes 8 and is not looked up again, though 8 is itself listed
// as becoming 10. Numbers outside the list, such as 3 or 13, come back unchanged.
double TEnumDropDownValue::TodaysCode(double Stored) const {
  for (const TFormerChoiceCode& former : FEnumChoices.FormerCodes)
    if (Stored == static_cast<double>(former.Stored)) return static_cast<double>(former.Code);
  return Stored;
}

std::string TEnumDropDownValue::AsString() const {
  // SetAsString reads a bare number as a former code: a current 8 saved as "8" would return as 10.
  // Where the codes overlap, the text is therefore the JSON object, whose Choice entry prevents
  // that.
  if (!FormerCodesAreChoices()) return TFrameSimulatorDropDownValue::AsString();
  TJSONValue obj = TJSONValue::object();
  SaveToJson(obj);
  return obj.dump();
}

void TEnumDropDownValue::SaveToJson(TJSONValue& Obj) const {
  TFrameSimulatorDropDownValue::SaveToJson(Obj);
  if (!FormerCodesAreChoices()) return;
  const int index = IndexForValue(GetValue());
  // The entry is written even when the value matches no choice, with an empty text, because
  // LoadFromJson goes by the presence of the key to tell current codes from former ones.
  Obj["Choice"] = index >= 0 ? Items()[static_cast<size_t>(index)].Text : std::string();
}

void TEnumDropDownValue::SetAsString(const std::string& Value) {
  double stored;
  // A plain number carries no Choice entry and is taken as an earlier value. With no former codes
  // set, TodaysCode returns it as it is.
  if (TryStrToFloat(Value, stored, DotFormatSettings())) {
    SetValue(TodaysCode(stored));
    return;
  }
  TFrameSimulatorDropDownValue::SetAsString(Value);  // the object form, through LoadFromJson
}

void TEnumDropDownValue::LoadFromJson(const TJSONValue& Value) {
  // An object with Choice was saved with current codes, so translating it would shift the value a
  // second time.
  if (!Value.is_object() || Value.contains("Choice")) {
    TFrameSimulatorDropDownValue::LoadFromJson(Value);
    return;
  }
  // The translation works on a copy, as the argument is const. Only a numeric Value is replaced:
  // {"Value": 12} is loaded as 14, while a missing or non-numeric one goes to the base class
  // untouched.
  TJSONValue earlier = Value;
  auto v = earlier.find("Value");
  if (v != earlier.end() && v->is_number()) *v = TodaysCode(v->get<double>());
  TFrameSimulatorDropDownValue::LoadFromJson(earlier);
}

// Row order is the order of FOrdered. Min and Max are in the internal unit while the start text is
// in the shown one: current speed ends at 5.144444 m/s, which is 10 kn, and atmospheric pressure
// runs from 90000 to 110000 Pa but starts at "1013" mBar. Angle limits become radians through
// kDeg, and start texts use a decimal comma.
const std::vector<TMainFrameRow>& MainFrameRows() {
  // Built on first use (not in a static initialiser); the table itself is plain data.
  static const std::vector<TMainFrameRow> rows = {
      // Heading and compass
      {"DataSourceTrueHeading", "True heading", W::Slider, DT_Angle, "°", 0, 360 * kDeg, "0", "", ""},
      {"DataSourceCompassHeading", "Compass heading", W::Value, DT_Angle, "°", 0, 0, "0", "", ""},
      {"DataSourceDeviation", "Deviation", W::Value, DT_Angle, "°", 0, 0, "0", "", ""},
      {"DataSourceVariation", "Variation", W::Value, DT_Angle, "°", 0, 0, "7,1", "", ""},
      {"DataSourceVariationDate", "Variation date", W::Value, DT_Date, "", 0, 0, "", "", ""},
      // Speed and course
      {"DataSourceSOW", "SOW", W::Value, DT_VesselSpeed, "kn", 0, 0, "0", "", ""},
      {"DataSourceSOG", "SOG", W::Value, DT_VesselSpeed, "kn", 0, 0, "0", "", ""},
      {"DataSourceCOG", "COG", W::Value, DT_Angle, "°", 0, 0, "0", "", ""},
      {"DataSourceROT", "ROT", W::Value, DT_RateOfTurn, "", 0, 0, "0", "", ""},
      {"DataSourceRudder", "Rudder", W::Slider, DT_Angle, "°", -45 * kDeg, 45 * kDeg, "0", "", ""},
      {"DataSourceYaw", "Yaw", W::Value, DT_Angle, "°", 0, 0, "0", "", ""},
      // Current and wind
      {"DataSourceCurrentDirection", "Current direction", W::Slider, DT_Angle, "°", 0, 360 * kDeg, "0", "", ""},
      {"DataSourceCurrentSpeed", "Current speed", W::Slider, DT_VesselSpeed, "kn", 0, 5.144444, "0", "", ""},
      {"DataSourceWindSpeed", "Wind speed", W::Slider, DT_WindSpeed, "m/s", 0, 50, "5", "", ""},
      {"DataSourceWindDirection", "Wind direction", W::Slider, DT_Angle, "°", 0, 360 * kDeg, "0", "", ""},
      {"DataSourceAWS", "AWS", W::Value, DT_WindSpeed, "m/s", 0, 0, "0", "", ""},
      {"DataSourceAWA", "AWA", W::Value, DT_Angle, "°", 0, 0, "0", "", ""},
      // Position
      {"DataSourceLatitude", "Latitude", W::Value, DT_Latitude, "", 0, 0, "60,5", "", ""},
      {"DataSourceLongitude", "Longitude", W::Value, DT_Longitude, "", 0, 0, "24,9", "", ""},
      {"DataSourceLatitudeDelta", "Latitude delta", W::Value, DT_Number, "", 0, 0, "0", "", ""},
      {"DataSourceLongitudeDelta", "Longitude delta", W::Value, DT_Number, "", 0, 0, "0", "", ""},
      {"DataSourceLatLonTimeDelta", "Lat/Lon time delta", W::Value, DT_Number, "", 0, 0, "0", "", ""},
      {"DataSourceAltitude", "Altitude", W::Value, DT_Distance, "m", 0, 0, "0", "", ""},
      {"DataSourceDepth", "Depth", W::Slider, DT_Depth, "m", 0, 120, "10", "", ""},
      {"DataSourceWPLatitude", "WP latitude", W::Value, DT_Latitude, "", 0, 0, "60,6", "", ""},
      {"DataSourceWPLongitude", "WP longitude", W::Value, DT_Longitude, "", 0, 0, "25", "", ""},
      // GNSS
      {"DataSourceGPSSystemType",
       "GNSS type",
       W::DropDown,
       DT_Number,
       "",
       0,
       0,
       "0",
       "",
       "TabSheetGPS",
       {&GNSSTypes, 0, 8}},
      {"DataSourceGNSSMethod",
       "GNSS method",
       W::DropDown,
       DT_Number,
       "",
       0,
       0,
       "1",
       "",
       "TabSheetGPS",
       {&GNSSMethods, 0, 8}},
      {"DataSourceNumberOfSatellites", "Satellites", W::Value, DT_Number, "", 0, 0, "8", "", "TabSheetGPS"},
      {"DataSourceGPSHDOP", "HDOP", W::Value, DT_Number, "", 0, 0, "1,2", "", "TabSheetGPS"},
      {"DataSourceGPSPDOP", "PDOP", W::Value, DT_Number, "", 0, 0, "1,5", "", "TabSheetGPS"},
      {"DataSourceGPSVDOP", "VDOP", W::Value, DT_Number, "", 0, 0, "1,1", "", "TabSheetGPS"},
      {"DataSourceGPSTDOP", "TDOP", W::Value, DT_Number, "", 0, 0, "1", "", "TabSheetGPS"},
      {"DataSourceGPSGDOP", "GDOP", W::Value, DT_Number, "", 0, 0, "1,8", "", "TabSheetGPS"},
      // Attitude
      {"DataSourceHeave", "Heave", W::Slider, DT_Distance, "m", -5, 5, "0", "", "TabSheetBoat"},
      {"DataSourcePitch", "Pitch", W::Slider, DT_Angle, "°", -45 * kDeg, 45 * kDeg, "0", "", "TabSheetBoat"},
      {"DataSourceRoll", "Roll", W::Slider, DT_Angle, "°", -45 * kDeg, 45 * kDeg, "0", "", "TabSheetBoat"},
      // Environment
      {"DataSourceWaterTemperature", "Water temperature", W::Slider, DT_Temperature, "°C", 263.15, 313.15, "12,5", "",
       "TabSheetEnvironmental"},
      {"DataSourceOutsideTemperature", "Outside temperature", W::Slider, DT_Temperature, "°C", 233.15, 333.15, "18", "",
       "TabSheetEnvironmental"},
      {"DataSourceAtmosphericPressure", "Atmospheric pressure", W::Slider, DT_AtmosphericPressure, "mBar", 90000,
       110000, "1013", "", "TabSheetEnvironmental"},
      {"DataSourceOutsideHumidity", "Outside humidity", W::Slider, DT_Humidity, "%", 0, 100, "60", "",
       "TabSheetEnvironmental"},
      {"DataSourceCabinTemperature", "Cabin temperature", W::Slider, DT_Temperature, "°C", 263.15, 313.15, "21", "",
       "TabSheetEnvironmental"},
      {"DataSourceCabinSetTemperature", "Cabin set temperature", W::Slider, DT_Temperature, "°C", 263.15, 313.15, "22",
       "", "TabSheetEnvironmental"},
      // Heating system.
      {"DataSourceExtTemperature1Source",
       "Ext. temp. 1 source",
       W::DropDown,
       DT_Number,
       "",
       0,
       0,
       "8",
       "",
       "TabSheetEnvironmental",
       {&TemperatureSources, 0, 15, kFormerTemperatureSourceCodes}},
      {"DataSourceExtTemperature1", "Ext. temperature 1", W::Slider, DT_Temperature, "°C", 233.15, 573.15, "45", "",
       "TabSheetEnvironmental"},
      // Freezer.
      {"DataSourceExtTemperature2Source",
       "Ext. temp. 2 source",
       W::DropDown,
       DT_Number,
       "",
       0,
       0,
       "13",
       "",
       "TabSheetEnvironmental",
       {&TemperatureSources, 0, 15, kFormerTemperatureSourceCodes}},
      {"DataSourceExtTemperature2", "Ext. temperature 2", W::Slider, DT_Temperature, "°C", 233.15, 573.15, "-18", "",
       "TabSheetEnvironmental"},
      // Trim tabs
      {"DataSourcePortTrimTab", "Port trim tab", W::Slider, DT_Percentage, "%", 0, 100, "0", "", "TabSheetBoat"},
      {"DataSourceStbdTrimTab", "Stbd trim tab", W::Slider, DT_Percentage, "%", 0, 100, "0", "", "TabSheetBoat"},
      // Thruster
      {"DataSourceThruster1Instance", "Thruster instance", W::Value, DT_Number, "", 0, 0, "0", "", "TabSheetThruster"},
      {"DataSourceThruster1DirectionControl",
       "Thruster direction",
       W::DropDown,
       DT_Number,
       "",
       0,
       0,
       "0",
       "",
       "TabSheetThruster",
       {&ThrusterDirectionControls, 0, 3}},
      {"DataSourceThruster1PowerEnable", "Thruster power", W::CheckBox, DT_Number, "", 0, 0, "0", "",
       "TabSheetThruster"},
      {"DataSourceThruster1Speed", "Thruster speed", W::Slider, DT_Percentage, "%", 0, 100, "0", "",
       "TabSheetThruster"},
      {"DataSourceThruster1Type",
       "Thruster type",
       W::DropDown,
       DT_Number,
       "",
       0,
       0,
       "1",
       "",
       "TabSheetThruster",
       {&MotorPowerTypes, 0, 4}},
      {"DataSourceThruster1Power", "Thruster power rating", W::Value, DT_EnginePower, "kW", 0, 0, "6", "",
       "TabSheetThruster"},
      {"DataSourceThruster1MaxSpeed", "Thruster max. speed", W::Value, DT_RPM, "RPM", 0, 0, "3000", "",
       "TabSheetThruster"},
      {"DataSourceThruster1Current", "Thruster current", W::Value, DT_ElectricCurrent, "A", 0, 0, "0", "",
       "TabSheetThruster"},
      {"DataSourceThruster1Temperature", "Thruster temperature", W::Value, DT_Temperature, "°C", 0, 0, "20", "",
       "TabSheetThruster"},
      {"DataSourceThruster1RunTime", "Thruster run time", W::Value, DT_Time, "", 0, 0, "0", "", "TabSheetThruster"},
      // Windlass
      {"DataSourceWindlass1Instance", "Windlass instance", W::Value, DT_Number, "", 0, 0, "0", "", "TabSheetWindlass"},
      // The run state in words of its own: it goes into two fields of two tables, the direction control of 128776
      // and the motion status of 128777, whose texts ("off, status only/can not command", "stopped") do not say
      // "Stop"; its codes are those of both.
      {"DataSourceWindlass1Run", "Windlass run", W::DropDown, DT_Number, "", 0, 0, "0", "0=Stop;1=Down;2=Up",
       "TabSheetWindlass"},
      {"DataSourceWindlass1RodeCount", "Rode", W::Slider, DT_Distance, "m", 0, 200, "0", "", "TabSheetWindlass"},
  };
  return rows;
}

// DataSourceSOW becomes SOW. The prefix is removed only at the very start, and a name without it
// is returned whole.
std::string MainFrameLinkID(const char* Component) {
  std::string s(Component);
  constexpr std::string_view prefix = "DataSource";
  if (s.rfind(prefix, 0) == 0) s.erase(0, prefix.size());
  return s;
}

TMainFrames::TMainFrames() {
  for (const TMainFrameRow& r : MainFrameRows()) {
    std::unique_ptr<TFrameSimulatorValue> f;
    // A new widget kind needs its own case: f starts out null and is used after the switch without
    // a test.
    switch (r.Widget) {
      case W::Slider: {
        auto s = std::make_unique<TFrameSimulatorSliderValue>();
        if (r.Min != r.Max) {
          s->SetSliderMin(r.Min);
          s->SetSliderMax(r.Max);
        }
        f = std::move(s);
        break;
      }
      case W::DropDown: {
        // Only a row with an enum table gets the class that translates former codes; the windlass
        // run state, with its texts in Choices, gets the plain drop-down.
        if (r.Enum.Table) {
          auto d = std::make_unique<TEnumDropDownValue>();
          d->SetEnumChoices(r.Enum);
          f = std::move(d);
        } else {
          auto d = std::make_unique<TFrameSimulatorDropDownValue>();
          d->SetChoices(r.Choices);
          f = std::move(d);
        }
        break;
      }
      case W::CheckBox:
        f = std::make_unique<TFrameSimulatorCheckBoxValue>();
        break;
      case W::Value:
        f = std::make_unique<TFrameSimulatorValue>();
        break;
    }
    const std::string link = MainFrameLinkID(r.Component);
    f->SetCaption(r.Caption);
    f->SetItem(link);
    f->SetIniSection("Controls");
    f->SetDataType(r.DataType);
    // Type and unit go in ahead of the start text, which is written in that unit. Variation date
    // has neither unit nor start text, so its frame keeps what it has.
    if (*r.Unit) f->ViewProperties().SetValueUnit(r.Unit);
    if (*r.Start) f->SetValueAsText(r.Start);
    DataSourceForValueFrame(f.get());
    // FFrames owns the frame and FOrdered only points at it; moving the unique_ptr leaves the
    // frame in place. Each link must occur once in the table, because emplace keeps the first
    // entry of a repeated key and FOrdered would point at a destroyed frame.
    FOrdered.emplace_back(link, f.get());
    FFrames.emplace(link, std::move(f));
  }
}

// Takes the link ID without the DataSource prefix, such as "SOW"; null when there is none. The
// frame still belongs to this object.
TFrameSimulatorValue* TMainFrames::Find(std::string_view LinkID) const {
  auto it = FFrames.find(LinkID);
  return it == FFrames.end() ? nullptr : it->second.get();
}

// For links the caller knows to exist: an unknown one throws and, unlike with a map, is not added.
TFrameSimulatorValue& TMainFrames::operator[](std::string_view LinkID) const {
  TFrameSimulatorValue* f = Find(LinkID);
  if (!f) throw std::out_of_range("No frame " + std::string(LinkID));
  return *f;
}

}  // namespace tidewell
