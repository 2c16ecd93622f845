// The unit sets and the registered quantity definitions: the program's own data, built once at start-up.

#include <initializer_list>
#include <numbers>

#include "foundation/data_type_text.h"
#include "foundation/data_types.h"

namespace tidewell {

namespace {

// One unit of a set: text, SI -> unit, unit -> SI, resolution SI -> unit (null: as the conversion).
struct TUnitRow {
  // The key by which a definition row asks its set for this unit, so the spelling must match the
  // one used there.
  const char* text;
  // Null in rows whose unit is the stored one, such as K, m or Pa, or has the same size, such as
  // °C/s beside K/s.
  TValueConversion conversion = nullptr;
  TValueConversion invConversion = nullptr;
  // Needed where the conversion adds an offset or the unit has several parts. A resolution of 0.1
  // K is 0.1 °C, whereas the Celsius conversion would turn it into -273.05.
  TValueConversion resolutionConversion = nullptr;
  bool hidden = false;
  // Set for hh:mm and hh:mm:ss, whose values stay in seconds.
  bool special = false;
};

// The same unit under another text (a hidden alias, a hemisphere variant).
constexpr TUnitRow As(const char* text, TUnitRow row, bool hidden = false) {
  // row is a copy, so the source row is unchanged. hidden is overwritten, not inherited, while the
  // conversions and special carry over.
  row.text = text;
  row.hidden = hidden;
  return row;
}

// Adds the rows in the order listed. The flags go through the reference that Add returns and are
// set before the next Add, so the reference need not stay valid beyond it.
void Fill(TUnitConversions& set, std::initializer_list<TUnitRow> rows) {
  for (const TUnitRow& row : rows) {
    TUnitConversion& unit = set.Add(row.text, row.conversion, row.invConversion, row.resolutionConversion);
    unit.ShowOnSelection = !row.hidden;
    unit.SpecialUnit = row.special;
  }
}

// Given as a resolution conversion where null would not do: null falls back to the value
// conversion, offset included.
double Same(double x) {
  return x;
}

constexpr TUnitRow kCelsius{"°C", [](double x) { return x - 273.15; }, [](double x) { return x + 273.15; }, Same};
// 293.15 K gives 20 * 1.8 + 32 = 68 °F. A resolution is scaled without the 32, so 0.1 K becomes
// 0.18 °F.
constexpr TUnitRow kFahrenheit{"°F", [](double x) { return (x - 273.15) * 1.8 + 32; },
                               [](double x) { return (x - 32) / 1.8 + 273.15; }, [](double x) { return x * 1.8; }};

// Rates of change carry no 273.15 or 32 offset, because a difference of 1 K is also a difference
// of 1 °C. Only the scale and the time base vary in the rows that follow.
constexpr TUnitRow kPerSecond{"K/s"};
constexpr TUnitRow kPerHour{"°C/h", [](double x) { return x * 3600; }, [](double x) { return x / 3600; }};
constexpr TUnitRow kFahrenheitPerSecond{"°F/s", [](double x) { return x * 1.8; }, [](double x) { return x / 1.8; }};
// 6480 is 3600 * 1.8, so 0.001 K/s reads 6.48 °F/h.
constexpr TUnitRow kFahrenheitPerHour{"°F/h", [](double x) { return x * 6480; }, [](double x) { return x / 6480; }};

constexpr TUnitRow kMetre{"m"};
constexpr TUnitRow kFeet{"ft", [](double x) { return x / 0.3048; }, [](double x) { return x * 0.3048; }};

constexpr TUnitRow kPascal{"Pa"};
constexpr TUnitRow kHectoPascal{"hPa", [](double x) { return x / 100; }, [](double x) { return x * 100; }};
constexpr TUnitRow kKiloPascal{"kPa", [](double x) { return x / 1000; }, [](double x) { return x * 1000; }};
constexpr TUnitRow kMilliBar = As("mBar", kHectoPascal);

constexpr TUnitRow kRadian{"rad"};
// The angle, latitude and rate-of-turn sets all build on this row, so a change here reaches all
// three.
constexpr TUnitRow kDegree{"°", [](double x) { return x * DegreesPerRadian; },
                           [](double x) { return x * RadiansPerDegree; }};
// 180 * 60 / pi, and the next constant is 180 * 3600 / pi. They have to agree with the degree
// constants, because the compound units convert the value with those and the resolution with
// these.
constexpr double kArcMinutesPerRadian = 3437.7467707849;
constexpr double kArcSecondsPerRadian = 206264.806247096355;
constexpr TUnitRow kArcMinute{"'", [](double x) { return x * kArcMinutesPerRadian; },
                              [](double x) { return x / kArcMinutesPerRadian; }};
constexpr TUnitRow kArcSecond{"\"", [](double x) { return x * kArcSecondsPerRadian; },
                              [](double x) { return x / kArcSecondsPerRadian; }};
// Degrees with minutes, and with minutes and seconds: the value converts as degrees, a resolution is
// counted in the smallest part shown.
constexpr TUnitRow kDegreeMinute{"° '", kDegree.conversion, kDegree.invConversion, kArcMinute.conversion};
// A resolution of 4.848e-9 rad comes out as about 0.001 here, in arc seconds, and as about
// 0.0000167 in the unit above, in arc minutes.
constexpr TUnitRow kDegreeMinuteSecond{"° ' \"", kDegree.conversion, kDegree.invConversion, kArcSecond.conversion};

constexpr TUnitRow kWatt{"W"};

}  // namespace

TDataTypeTables::TDataTypeTables(const TFormatSettings& userSettings, double today)
    : DataTypeFormatSettings(userSettings), DataTypeHtmlFormatSettings(userSettings) {
  // Both copies get fixed date and time separators whatever the user's settings say. The decimal
  // separator remains the user's in the first copy and is forced to a point only in the HTML one.
  // This precedes the definitions because they are constructed with these settings.
  DataTypeFormatSettings.DateSeparator = DataTypeHtmlFormatSettings.DateSeparator = '-';
  DataTypeFormatSettings.TimeSeparator = DataTypeHtmlFormatSettings.TimeSeparator = ':';
  DataTypeHtmlFormatSettings.DecimalSeparator = '.';
  BuildUnitSets();
  // Kept apart from FDefinitions and FOrder: it has no unit set and no row in BuildDefinitions, so
  // a walk over either does not meet it.
  FNumberDefinition = std::make_unique<TDataTypeDefinition>(DT_Number, "Number", "Number", "", nullptr, nullptr,
                                                            DataTypeFormatSettings);
  // Has to follow BuildUnitSets, because defaults given in a display unit are converted through
  // the filled sets right away.
  BuildDefinitions(today);

  static constexpr const char* kNames[DT_Dummy] = {"Undefined",
                                                   "OnOff",
                                                   "Distance",
                                                   "Depth",
                                                   "Temperature",
                                                   "EngineSpeed",
                                                   "AtmosphericPressure",
                                                   "Pressure",
                                                   "EnginePower",
                                                   "FlowRate",
                                                   "Humidity",
                                                   "TankCapacity",
                                                   "VesselSpeed",
                                                   "WindSpeed",
                                                   "ElectricPotential",
                                                   "ElectricCurrent",
                                                   "ElectricCapacity",
                                                   "ElectricPower",
                                                   "EApparentPower",
                                                   "EReactivePower",
                                                   "Frequency",
                                                   "Resistant",
                                                   "Angle",
                                                   "Number",
                                                   "Latitude",
                                                   "Longitude",
                                                   "Torque",
                                                   "Time",
                                                   "Date",
                                                   "Percentage",
                                                   "RateOfTurn",
                                                   "Text",
                                                   "TemperatureChange",
                                                   "Energy"};
  // The names are indexed by enumerator value, so a new kind needs its name at the same position
  // in kNames; one left out shifts the later names and leaves a null at the end. These names are
  // separate from those in the definitions: "EApparentPower" here is "ElectricApparentPower"
  // there.
  for (int kind = 0; kind < DT_Dummy; ++kind) FDataTypeNames.emplace(kNames[kind], static_cast<TDataTypes>(kind));
}

void TDataTypeTables::BuildUnitSets() {
  // C and F convert exactly like °C and °F but have ShowOnSelection off.
  Fill(TemperatureUnits, {{"K"}, kCelsius, As("C", kCelsius, true), kFahrenheit, As("F", kFahrenheit, true)});
  // K/s and °C/s share their conversions, as do °C/h and K/h. The four hidden spellings are the
  // ones without the degree sign.
  Fill(TemperatureChangeUnits, {kPerSecond, As("°C/s", kPerSecond), kPerHour, As("K/h", kPerHour), kFahrenheitPerSecond,
                                kFahrenheitPerHour, As("C/s", kPerSecond, true), As("C/h", kPerHour, true),
                                As("F/s", kFahrenheitPerSecond, true), As("F/h", kFahrenheitPerHour, true)});
  Fill(DistanceUnits, {kMetre,
                       kFeet,
                       {"NM", [](double x) { return x / 1852; }, [](double x) { return x * 1852; }},
                       {"km", [](double x) { return x / 1000; }, [](double x) { return x * 1000; }}});
  Fill(DepthUnits, {kMetre, kFeet});
  // 10 m/s reads 36 km/h, about 19.44 kn or about 22.37 mph. Vessel speed and wind speed both use
  // this set and differ only in their default unit, formatter and ranges.
  Fill(SpeedUnits,
       {{"m/s"},
        {"km/h", [](double x) { return x * 3.6; }, [](double x) { return x / 3.6; }},
        {"kn", [](double x) { return x * 1.9438444924406047517; }, [](double x) { return x * 0.51444444444444444443; }},
        {"mph", [](double x) { return x * 2.2369362920544022906; }, [](double x) { return x * 0.44704; }}});
  // 100000 Pa reads 1 Bar, 1000 mBar or about 14.5 PSI.
  Fill(PressureUnits, {kPascal,
                       kHectoPascal,
                       kKiloPascal,
                       {"PSI", [](double x) { return x * 0.000145037738; }, [](double x) { return x * 6894.75729; }},
                       kMilliBar,
                       {"Bar", [](double x) { return x / 100000; }, [](double x) { return x * 100000; }}});
  // A set of its own, with mmHg where the pressure set has PSI and Bar: 101325 Pa reads about 760
  // mmHg.
  Fill(AtmosphericPressureUnits,
       {kPascal,
        kHectoPascal,
        kKiloPascal,
        {"mmHg", [](double x) { return x * 0.0075006157584566; }, [](double x) { return x / 0.0075006157584566; }},
        kMilliBar});
  // Volumes are stored in cubic metres, so a value of 0.5 reads 500 l or about 110 UK gal.
  Fill(VolumeUnits,
       {{"m3"},
        {"l", [](double x) { return x * 1000; }, [](double x) { return x * 0.001; }},
        {"US gal", [](double x) { return x * 264.17203728418465414; }, [](double x) { return x * 0.003785412; }},
        {"UK gal", [](double x) { return x / 0.00454609; }, [](double x) { return x * 0.00454609; }}});
  // Each factor combines volume and time: 1 m3/s is 1000 l times 3600 s, or 3600000 l/h.
  Fill(FlowRateUnits,
       {{"m3/s"},
        {"l/h", [](double x) { return x * 3600000; }, [](double x) { return x * 2.7777777777777777e-7; }},
        {"US gal/h", [](double x) { return x * 951019.38849; }, [](double x) { return x / 951019.38849; }},
        {"UK gal/h", [](double x) { return x * 791889.29388; }, [](double x) { return x / 791889.29388; }}});
  // The entries ending in E\W convert like the plain ones and differ only in their text. Two kinds
  // draw on this set: DT_Angle starts with the plain degree and DT_Longitude with a hemisphere
  // variant, so both forms have to stay.
  Fill(AngleUnits, {kRadian, As("deg", kDegree), kArcMinute, kArcSecond, kDegree, kDegreeMinute, kDegreeMinuteSecond,
                    As("°;E\\W", kDegree), As("° ';E\\W", kDegreeMinute), As("° ' \";E\\W", kDegreeMinuteSecond)});
  // Has N\S variants in place of E\W and does not offer arc minutes or arc seconds on their own.
  Fill(LatitudeUnits, {kRadian, As("deg", kDegree), kDegree, kDegreeMinute, kDegreeMinuteSecond, As("°;N\\S", kDegree),
                       As("° ';N\\S", kDegreeMinute), As("° ' \";N\\S", kDegreeMinuteSecond)});
  // The two clock forms leave the value in seconds. For hh:mm the resolution is counted in
  // minutes, so 60 s becomes 1; hh:mm:ss passes null and thus counts it in seconds, like its
  // value.
  Fill(TimeUnits, {{"s"},
                   {"min", [](double x) { return x / 60; }, [](double x) { return x * 60; }},
                   {"h", [](double x) { return x / 3600; }, [](double x) { return x * 3600; }},
                   {"hh:mm", Same, Same, [](double x) { return x / 60; }, false, true},
                   {"hh:mm:ss", Same, Same, nullptr, false, true}});
  Fill(PercentageUnits, {{"%"}});
  // Engine speed is stored in revolutions per second, so 50 Hz reads 3000 RPM.
  Fill(EngineSpeedUnits, {{"Hz"}, {"RPM", [](double x) { return x * 60; }, [](double x) { return x / 60; }}});
  // 735.49875 W is one metric horsepower, so 75000 W reads about 102 hp.
  Fill(PowerUnits, {kWatt,
                    {"kW", [](double x) { return x / 1000; }, [](double x) { return x * 1000; }},
                    {"hp", [](double x) { return x / 735.49875; }, [](double x) { return x * 735.49875; }}});
  Fill(ApparentPowerUnits, {{"VA"}});
  // Stored in joules: 1 kWh is 1000 W over 3600 s, or 3600000 J.
  Fill(EnergyUnits, {{"J"},
                     {"Wh", [](double x) { return x / 3600; }, [](double x) { return x * 3600; }},
                     {"kWh", [](double x) { return x / 3600000; }, [](double x) { return x * 3600000; }}});
  Fill(ReactivePowerUnits, {{"VAr"}});
  Fill(VoltageUnits, {{"V"}});
  Fill(CurrentUnits, {{"A"}});
  // The stored unit is the coulomb, one ampere for one second, so 1 Ah is 3600 C.
  Fill(ChargeUnits, {{"C"}, {"Ah", [](double x) { return x / 3600; }, [](double x) { return x * 3600; }}});
  // Only the angle changes between rad/s and °/s, so the degree conversions fit without a time
  // factor.
  Fill(RateOfTurnUnits, {{"rad/s"}, As("deg/s", kDegree), As("°/s", kDegree)});
  Fill(FrequencyUnits, {{"Hz"}});
}

namespace {

// A default range or resolution: an SI value, or a value in a display unit of the kind's set.
struct TQuantity {
  double value;
  // Has to be a text of the row's own set, because the result of the lookup is dereferenced.
  const char* unit = nullptr;
};

struct TDefinitionRow {
  TDataTypes kind;
  const char* name;
  const char* label;
  // Null only for DT_Date. A row without a set has to give its quantities without a unit, as there
  // is nothing to convert them with.
  const TUnitConversions* units;
  const char* unit;
  TValueToViewStr formatter;
  // Listed in the order SetDefaults takes them. No row has a minResolution above its resolution,
  // though the two may be equal, as for DT_Date.
  TQuantity min, max, resolution, minResolution;
};

}  // namespace

// The date range is worked out from today when the tables are built and does not move afterwards:
// with today at 20000 it runs from 19980 to 20020.
void TDataTypeTables::BuildDefinitions(double today) {
  // Latitude runs from -pi/2 to pi/2, which is -90° to 90°, and longitude from -pi to pi. These
  // rows give plain radians, so they need no lookup.
  constexpr double pi = std::numbers::pi;
  // One constant for the unit and the quantities of DT_Angle, so they all find the same entry of
  // AngleUnits; 360 is stored as 2 pi.
  constexpr const char* kDegreeSign = "°";
  // DT_Date values count days from 1970-01-01, and so does its default range: start-up day +- 20 days.
  const std::initializer_list<TDefinitionRow> rows = {
      {DT_Distance, "Distance", "Distance", &DistanceUnits, "m", nullptr, {0}, {100}, {0.1}, {0.001}},
      {DT_Depth, "Depth", "Depth", &DepthUnits, "m", nullptr, {0}, {100}, {0.1}, {0.001}},
      {DT_Temperature,
       "Temperature",
       "Temperature",
       &TemperatureUnits,
       "°C",
       TemperatureValueToViewStr,
       {243.15},
       {303.15},
       {0.1},
       {0.01}},
      {DT_TemperatureChange,
       "TemperatureChange",
       "Temperature change",
       &TemperatureChangeUnits,
       "°C/h",
       nullptr,
       {-0.0013888889},
       {0.0013888889},
       {0.1, "°C/h"},
       {0.01, "°C/h"}},
      {DT_RPM,
       "EngineSpeed",
       "Engine speed",
       &EngineSpeedUnits,
       "RPM",
       nullptr,
       {0},
       {4000, "RPM"},
       {1, "RPM"},
       {0.1, "RPM"}},
      {DT_AtmosphericPressure,
       "AtmosphericPressure",
       "Atmospheric pressure",
       &AtmosphericPressureUnits,
       "mBar",
       nullptr,
       {93000},
       {105000},
       {100},
       {10}},
      {DT_Pressure, "Pressure", "Pressure", &PressureUnits, "Bar", nullptr, {0}, {100000}, {100}, {10}},
      {DT_EnginePower, "EnginePower", "Engine power", &PowerUnits, "hp", nullptr, {0}, {75000}, {746}, {74.6}},
      {DT_ElectricPotential,
       "ElectricPotential",
       "Electric potential",
       &VoltageUnits,
       "V",
       nullptr,
       {0},
       {30},
       {0.1},
       {0.001}},
      {DT_ElectricCurrent,
       "ElectricCurrent",
       "Electric current",
       &CurrentUnits,
       "A",
       nullptr,
       {0},
       {40},
       {0.1},
       {0.001}},
      {DT_ElectricCapacity,
       "ElectricCapacity",
       "Electric capacity",
       &ChargeUnits,
       "Ah",
       nullptr,
       {0},
       {400, "Ah"},
       {0.1, "Ah"},
       {0.001, "Ah"}},
      {DT_ElectricPower, "ElectricPower", "Electric power", &PowerUnits, "W", nullptr, {0}, {400}, {0.1}, {0.001}},
      {DT_EReactivePower,
       "ElectricReactivePower",
       "Electric reactive power",
       &ReactivePowerUnits,
       "VAr",
       nullptr,
       {0},
       {400},
       {0.1},
       {0.001}},
      {DT_EApparentPower,
       "ElectricApparentPower",
       "Electric apparent power",
       &ApparentPowerUnits,
       "VA",
       nullptr,
       {0},
       {400},
       {0.1},
       {0.001}},
      {DT_Energy, "Energy", "Energy", &EnergyUnits, "kWh", nullptr, {0}, {400, "kWh"}, {0.001, "kWh"}, {0.0001, "kWh"}},
      {DT_FlowRate,
       "FlowRate",
       "Flow rate",
       &FlowRateUnits,
       "l/h",
       nullptr,
       {0},
       {100, "l/h"},
       {0.1, "l/h"},
       {0.001, "l/h"}},
      {DT_TankCapacity,
       "TankCapacity",
       "Tank capacity",
       &VolumeUnits,
       "l",
       nullptr,
       {0},
       {500, "l"},
       {1, "l"},
       {0.1, "l"}},
      {DT_VesselSpeed,
       "VesselSpeed",
       "Vessel speed",
       &SpeedUnits,
       "kn",
       VesselSpeedValueToViewStr,
       {0},
       {40, "kn"},
       {0.1},
       {0.01}},
      {DT_WindSpeed, "WindSpeed", "Wind speed", &SpeedUnits, "m/s", WindSpeedValueToViewStr, {0}, {40}, {0.1}, {0.001}},
      {DT_Latitude,
       "Latitude",
       "Latitude",
       &LatitudeUnits,
       "° ';N\\S",
       AngleValueToViewStr,
       {-pi / 2},
       {pi / 2},
       {4.848e-9},
       {4.848e-11}},
      {DT_Longitude,
       "Longitude",
       "Longitude",
       &AngleUnits,
       "° ';E\\W",
       AngleValueToViewStr,
       {-pi},
       {pi},
       {4.848e-9},
       {4.848e-11}},
      {DT_Angle,
       "Angle",
       "Angle",
       &AngleUnits,
       kDegreeSign,
       AngleValueToViewStr,
       {0},
       {360, kDegreeSign},
       {0.1, kDegreeSign},
       {0.001, kDegreeSign}},
      {DT_Date, "Date", "Date", nullptr, "", DateValueToViewStr, {today - 20}, {today + 20}, {1}, {1}},
      {DT_Time, "Time", "Time", &TimeUnits, "hh:mm:ss", TimeValueToViewStr, {0}, {3600}, {0.1}, {0.001}},
      {DT_Percentage, "Percentage", "Percentage", &PercentageUnits, "%", nullptr, {0}, {100}, {0.1}, {0.001}},
      {DT_Humidity, "Humidity", "Humidity", &PercentageUnits, "%", nullptr, {0}, {100}, {0.1}, {0.001}},
      {DT_RateOfTurn,
       "RateOfTurn",
       "Rate of turn",
       &RateOfTurnUnits,
       "°/s",
       RateOfTurnValueToViewStr,
       {0},
       {10, "°/s"},
       {0.1, "°/s"},
       {0.01, "°/s"}},
      {DT_Frequency, "Frequency", "Frequency", &FrequencyUnits, "Hz", nullptr, {0}, {100}, {0.1}, {0.001}},
  };
  for (const TDefinitionRow& row : rows) {
    auto definition = std::make_unique<TDataTypeDefinition>(row.kind, row.name, row.label, row.unit, row.units,
                                                            row.formatter, DataTypeFormatSettings);
    // A value given in a display unit is stored so that it reads back exactly in that unit.
    auto si = [&row](TQuantity q) {
      // 4000 RPM is stored as 66.67 Hz and 400 Ah as 1440000 C. Resolutions take this same inverse
      // conversion, so they must not be given in a unit with an offset: 0.1 with "°C" would be
      // stored as 273.25. The temperature row therefore works with plain kelvin values.
      return q.unit ? row.units->GetUnitConversion(q.unit)->InvConversion(q.value) : q.value;
    };
    definition->SetDefaults(si(row.min), si(row.max), si(row.resolution), si(row.minResolution));
    // The pointer is taken before the move, which hands over ownership without moving the object.
    // FOrder keeps the row order and owns nothing. Each kind may have one row only: a second would
    // replace the first definition in FDefinitions and leave its pointer in FOrder dangling.
    FOrder.push_back(definition.get());
    FDefinitions[row.kind] = std::move(definition);
  }
}

}  // namespace tidewell
