/*
 * Checks the unit conversion tables and the data type definitions built on them: conversion
 * factors, unit keys, default units and ranges, change notification and the list of kinds offered
 * for selection. Values are held in base units such as K, m/s, rad and s, and a unit's Conversion
 * and InvConversion lead to the shown number and back. Nearly all tests build their own Tables
 * object, so a selection or subscription made in one can't reach another. The exception is the
 * date test, which also calls InitDataTypes and reads the result through the free
 * GetDataTypeDefinition.
 */
#include "foundation/data_types.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <map>
#include <numbers>

namespace tidewell {
namespace data_types_test {
namespace {

using ::testing::ElementsAre;

// A private set of tables: in-use flags, selections and subscribers start fresh in every test.
struct Tables : TDataTypeTables {
  // The second argument is the start-up moment in days from 1970. It is fixed here so that the
  // default date range, which is laid around it, can be compared exactly.
  Tables() : TDataTypeTables(DotFormatSettings(), 19723.5) {}  // 2024-01-01 noon

  // The pointers lead into this object, so they must not outlive it. The list is kept by hand: a
  // set that is not named here is skipped by the loops over all units.
  std::vector<const TUnitConversions*> AllSets() const {
    return {&TemperatureUnits,
            &TemperatureChangeUnits,
            &DistanceUnits,
            &DepthUnits,
            &SpeedUnits,
            &PressureUnits,
            &AtmosphericPressureUnits,
            &VolumeUnits,
            &FlowRateUnits,
            &AngleUnits,
            &LatitudeUnits,
            &TimeUnits,
            &PercentageUnits,
            &EngineSpeedUnits,
            &PowerUnits,
            &ApparentPowerUnits,
            &EnergyUnits,
            &ReactivePowerUnits,
            &VoltageUnits,
            &CurrentUnits,
            &ChargeUnits,
            &RateOfTurnUnits,
            &FrequencyUnits};
  }
  // Dereferencing is fine for kinds without a definition of their own too, since
  // GetDataTypeDefinition then hands out the number definition instead of null.
  TDataTypeDefinition& Def(TDataTypes kind) const { return *GetDataTypeDefinition(kind); }
};

TEST(DataTypeNA, OnlyTheExactValueIsNotAvailable) {
  EXPECT_TRUE(IsDataValueNA(1e-9));
  EXPECT_FALSE(IsDataValueNA(0));
  EXPECT_FALSE(IsDataValueNA(-1e9));
  // The last value is just 1e-16 away from the marker, so a comparison with even a tiny tolerance
  // would wrongly take it for "not available".
  EXPECT_FALSE(IsDataValueNA(1.0000001e-9));
}

TEST(DataTypeNA, EveryConversionPassesItUnchanged) {
  // The comparison has to be exact because the marker is recognised by its exact value. Were 1e-9
  // K converted like a reading, it would come out near -273.15 °C and pass for a real temperature.
  for (auto f :
       {ConvHzToRpm, ConvKelvinToCelsius, ConvMpsToKmh, ConvMpsToKnots, ConvKnotsToMps, ConvDegToRad, ConvRadToDeg})
    EXPECT_EQ(f(DataTypeNAValue), DataTypeNAValue);
  Tables t;
  for (const TUnitConversions* set : t.AllSets())
    for (const auto& unit : set->Conversions()) {
      EXPECT_EQ(unit->Conversion(DataTypeNAValue), DataTypeNAValue) << unit->UnitStr;
      EXPECT_EQ(unit->InvConversion(DataTypeNAValue), DataTypeNAValue) << unit->UnitStr;
      // A resolution goes through its own conversion, so it needs its own check for the marker.
      EXPECT_EQ(unit->ResolutionConversion(DataTypeNAValue), DataTypeNAValue) << unit->UnitStr;
    }
}

// Every unit's inverse undoes its conversion. The "US gal" pair is not an exact inverse (6e-8 apart).
TEST(UnitConversions, EveryInverseUndoesItsConversion) {
  Tables t;
  for (const TUnitConversions* set : t.AllSets())
    for (const auto& unit : set->Conversions())
      for (double si : {-40.0, 0.5, 300.0, 101325.0}) {
        // The samples include a negative value, which a temperature in K never has, because the
        // same four numbers are run through every set regardless of what it measures.
        const double back = unit->InvConversion(unit->Conversion(si));
        // The tolerance grows with the value: 3e-5 at 300 and about 0.01 at 101325. That leaves
        // room for the 6e-8 of the gallon pair. A sample of 0 would have a tolerance of 0 and
        // demand an exact result.
        EXPECT_NEAR(back, si, std::fabs(si) * 1e-7) << unit->UnitStr << " " << si;
      }
}

// Reference values from outside the program, one or more per unit set.
TEST(UnitConversions, MatchPhysicalReferenceValues) {
  Tables t;
  struct Case {
    // The set points into the tables above, si is the stored value and shown the number expected
    // in the unit. The tolerance is absolute, and 0 demands equality.
    const TUnitConversions* set;
    const char* unit;
    double si, shown, tolerance;
  };
  // Two kinds of row need care. "hh:mm" leaves 5400 s as 5400, because a layout splits the seconds
  // up later, while "h" gives 1.5. The flow row for US gallons allows 1e-8, less than the 5.7e-8
  // between the exact gallon and the rounded one of the volume table, so the two units can't share
  // a factor.
  const Case cases[] = {
      {&t.TemperatureUnits, "°C", 273.15, 0, 1e-12},
      {&t.TemperatureUnits, "F", 373.15, 212, 1e-9},
      {&t.TemperatureChangeUnits, "K/h", 1, 3600, 0},
      {&t.TemperatureChangeUnits, "°F/h", 1, 6480, 0},
      {&t.TemperatureChangeUnits, "F/s", 1, 1.8, 0},
      {&t.DistanceUnits, "NM", 1852, 1, 0},
      {&t.DistanceUnits, "km", 2500, 2.5, 0},
      {&t.DepthUnits, "ft", 3.048, 10, 1e-12},
      {&t.SpeedUnits, "kn", 1852.0 / 3600, 1, 1e-12},
      {&t.SpeedUnits, "km/h", 10, 36, 1e-12},
      {&t.SpeedUnits, "mph", 0.44704, 1, 1e-12},
      {&t.PressureUnits, "PSI", 6894.75729, 1, 1e-8},
      {&t.PressureUnits, "Bar", 100000, 1, 0},
      {&t.AtmosphericPressureUnits, "mmHg", 101325, 760, 1e-3},  // the program's factor is 1.4e-7 short
      {&t.AtmosphericPressureUnits, "mBar", 101325, 1013.25, 1e-12},
      {&t.VolumeUnits, "US gal", 0.003785412, 1, 1e-9},  // the program's gallon is 3.785412 l
      {&t.VolumeUnits, "UK gal", 0.00454609, 1, 1e-12},
      {&t.FlowRateUnits, "l/h", 1.0 / 3600, 1000, 1e-9},
      {&t.FlowRateUnits, "US gal/h", 0.003785411784 / 3600, 1, 1e-8},
      {&t.FlowRateUnits, "UK gal/h", 0.00454609 / 3600, 1, 1e-8},
      {&t.AngleUnits, "°", std::numbers::pi, 180, 1e-9},
      {&t.AngleUnits, "'", std::numbers::pi / 180, 60, 1e-9},
      {&t.AngleUnits, "\"", std::numbers::pi / 180, 3600, 1e-7},
      {&t.LatitudeUnits, "° ';N\\S", std::numbers::pi / 2, 90, 1e-9},
      {&t.TimeUnits, "h", 5400, 1.5, 0},
      {&t.TimeUnits, "hh:mm", 5400, 5400, 0},
      {&t.EngineSpeedUnits, "RPM", 25, 1500, 0},
      {&t.PowerUnits, "hp", 735.49875, 1, 1e-15},
      {&t.EnergyUnits, "kWh", 3.6e6, 1, 0},
      {&t.ChargeUnits, "Ah", 3600, 1, 0},
      {&t.RateOfTurnUnits, "deg/s", std::numbers::pi, 180, 1e-9},
  };
  for (const Case& c : cases) {
    const TUnitConversion* unit = c.set->GetUnitConversion(c.unit);
    // ASSERT leaves the test at once, since the next line would dereference null. The rows after a
    // missing unit are then not checked.
    ASSERT_NE(unit, nullptr) << c.unit;
    EXPECT_NEAR(unit->Conversion(c.si), c.shown, c.tolerance) << c.unit;
  }
}

TEST(UnitConversions, KeepTheProgramsOwnFactors) {
  // Stored values depend on these exact products, not on full-precision pi/180 or 1852/3600.
  EXPECT_EQ(ConvRadToDeg(1), 57.295779513082);
  EXPECT_EQ(ConvDegToRad(1), 0.017453292519943);
  // The expected value is written as the same product, so that both sides round alike and can be
  // compared bit for bit.
  EXPECT_EQ(ConvKnotsToMps(40), 40 * 0.51444444444444444443);
  EXPECT_EQ(ConvMpsToKnots(1), 1.9438444924406047517);
  EXPECT_EQ(ConvHzToRpm(2), 120);
  EXPECT_EQ(ConvKelvinToCelsius(273.15), 0);
  EXPECT_EQ(ConvMpsToKmh(10), 36);
}

TEST(UnitConversions, ResolutionOfOffsetAndLayoutUnitsCountsSteps) {
  Tables t;
  // A resolution is a difference, not a reading, so the offset must stay out: 0.1 K is 0.1 °C
  // without the 273.15, and 0.1 × 1.8 = 0.18 °F without the 32.
  EXPECT_EQ(t.TemperatureUnits.GetUnitConversion("°C")->ResolutionConversion(0.1), 0.1);
  EXPECT_NEAR(t.TemperatureUnits.GetUnitConversion("°F")->ResolutionConversion(0.1), 0.18, 1e-15);
  const double arcSecond = std::numbers::pi / 180 / 3600;
  // Layouts count in their smallest part. One arc second is 1/60 of a step where minutes come
  // last, and a whole step where seconds do.
  EXPECT_NEAR(t.LatitudeUnits.GetUnitConversion("° ';N\\S")->ResolutionConversion(arcSecond), 1.0 / 60, 1e-9);
  EXPECT_NEAR(t.AngleUnits.GetUnitConversion("° ' \";E\\W")->ResolutionConversion(arcSecond), 1, 1e-9);
  // Likewise 60 s is one step of "hh:mm" but 60 steps of "hh:mm:ss", although Conversion leaves
  // the seconds as they are for "hh:mm".
  EXPECT_EQ(t.TimeUnits.GetUnitConversion("hh:mm")->ResolutionConversion(60), 1);
  EXPECT_EQ(t.TimeUnits.GetUnitConversion("hh:mm:ss")->ResolutionConversion(60), 60);
}

TEST(UnitConversions, KeysAreCaseSensitiveAndLayoutsAreSpecial) {
  Tables t;
  EXPECT_NE(t.SpeedUnits.GetUnitConversion("kn"), nullptr);
  // A key in the wrong case gives null and not some default unit, so callers have to check the
  // result.
  EXPECT_EQ(t.SpeedUnits.GetUnitConversion("KN"), nullptr);
  EXPECT_EQ(t.PressureUnits.GetUnitConversion("bar"), nullptr);
  EXPECT_TRUE(t.TimeUnits.GetUnitConversion("hh:mm")->SpecialUnit);
  EXPECT_TRUE(t.TimeUnits.GetUnitConversion("hh:mm:ss")->SpecialUnit);
  EXPECT_FALSE(t.TimeUnits.GetUnitConversion("min")->SpecialUnit);
}

TEST(DataTypeDefinition, PossibleUnitsListVisibleUnitsInCreationOrder) {
  Tables t;
  // The old entry shows that the list is emptied before it is filled. The calls below reuse the
  // same vector and depend on that.
  std::vector<std::string> units{"left over"};
  t.Def(DT_Temperature).GetPossibleUnits(&units);
  // "C" and "F" can be looked up as well, but are missing here because they are hidden aliases.
  EXPECT_THAT(units, ElementsAre("K", "°C", "°F"));
  t.Def(DT_TemperatureChange).GetPossibleUnits(&units);
  EXPECT_THAT(units, ElementsAre("K/s", "°C/s", "°C/h", "K/h", "°F/s", "°F/h"));
  t.Def(DT_Longitude).GetPossibleUnits(&units);
  EXPECT_THAT(units, ElementsAre("rad", "deg", "'", "\"", "°", "° '", "° ' \"", "°;E\\W", "° ';E\\W", "° ' \";E\\W"));
  t.Def(DT_Latitude).GetPossibleUnits(&units);
  EXPECT_THAT(units, ElementsAre("rad", "deg", "°", "° '", "° ' \"", "°;N\\S", "° ';N\\S", "° ' \";N\\S"));
  t.Def(DT_Date).GetPossibleUnits(&units);
  // A kind without units still empties the list, which held the latitude units until now.
  EXPECT_TRUE(units.empty());
  t.Def(DT_Date).GetPossibleUnits(nullptr);  // nothing to fill: no effect
}

TEST(DataTypeDefinition, HiddenAliasesAreSelectableButCaseMatters) {
  Tables t;
  EXPECT_TRUE(t.SetDataTypeUnit(DT_Temperature, "C"));
  // The alias is kept as it was given and is not turned into "°C". A refused unit, as in the next
  // call, leaves the selection alone.
  EXPECT_EQ(t.GetDataTypeUnitStr(DT_Temperature), "C");
  EXPECT_FALSE(t.SetDataTypeUnit(DT_Temperature, "°c"));
  EXPECT_EQ(t.GetDataTypeUnitStr(DT_Temperature), "C");
  EXPECT_FALSE(t.SetDataTypeUnit(DT_Date, "d"));
  // Torque is served by the number definition, which has no units to select.
  EXPECT_FALSE(t.SetDataTypeUnit(DT_Torque, "Nm"));
}

TEST(DataTypeDefinition, DefaultUnitsAreSelectedAtStart) {
  Tables t;
  struct Case {
    TDataTypes kind;
    const char* unit;
  };
  for (Case c : {Case{DT_Temperature, "°C"}, Case{DT_TemperatureChange, "°C/h"}, Case{DT_RPM, "RPM"},
                 Case{DT_EnginePower, "hp"}, Case{DT_VesselSpeed, "kn"}, Case{DT_WindSpeed, "m/s"},
                 Case{DT_Latitude, "° ';N\\S"}, Case{DT_Longitude, "° ';E\\W"}, Case{DT_Angle, "°"},
                 Case{DT_Time, "hh:mm:ss"}, Case{DT_Date, ""}, Case{DT_Torque, ""}, Case{DT_Number, ""}})
    EXPECT_EQ(t.GetDataTypeUnitStr(c.kind), c.unit) << int(c.kind);
}

TEST(DataTypeDefinition, SubscribersHearRealChangesInOrder) {
  Tables t;
  TDataTypeDefinition& speed = t.Def(DT_VesselSpeed);
  std::vector<std::string> heard;
  // Only the addresses of a and b matter: they are the keys under which callbacks are registered
  // and removed.
  int a = 0, b = 0;
  // The callback reads the unit back from the definition, which proves that the new selection is
  // in place before subscribers are called.
  speed.RegisterForChange(&a, [&](TDataTypeDefinition* d) { heard.push_back("a1 " + d->GetSelectedUnit()); });
  speed.RegisterForChange(&b, [&](TDataTypeDefinition*) { heard.push_back("b"); });
  // A second registration under the same key is added, not swapped for the first, and keeps its
  // place after b.
  speed.RegisterForChange(&a, [&](TDataTypeDefinition*) { heard.push_back("a2"); });
  // A null key is not registered: "none" appears in no list below.
  speed.RegisterForChange(nullptr, [&](TDataTypeDefinition*) { heard.push_back("none"); });

  // True means that the unit is now selected, not that anything changed.
  EXPECT_TRUE(speed.SetUnit("kn"));  // already selected: nobody is called
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(speed.SetUnit("knots"));
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(speed.SetUnit("km/h"));
  EXPECT_THAT(heard, ElementsAre("a1 km/h", "b", "a2"));

  heard.clear();
  // One call removes both callbacks of a, so only b hears the next change.
  speed.UnRegisterForChange(&a);
  EXPECT_TRUE(speed.SetUnit("mph"));
  EXPECT_THAT(heard, ElementsAre("b"));
}

TEST(DataTypeDefinition, SubscriberMayUnsubscribeWhileBeingCalled) {
  Tables t;
  TDataTypeDefinition& depth = t.Def(DT_Depth);
  int a = 0, b = 0, calls = 0;
  // The first callback removes both subscribers while the round is still running. b must
  // nevertheless be called in that round, giving 2 calls, and neither in the next. Walking the
  // live list directly would break this.
  depth.RegisterForChange(&a, [&](TDataTypeDefinition* d) {
    ++calls;
    d->UnRegisterForChange(&a);
    d->UnRegisterForChange(&b);
  });
  depth.RegisterForChange(&b, [&](TDataTypeDefinition*) { ++calls; });
  EXPECT_TRUE(depth.SetUnit("ft"));
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(depth.SetUnit("m"));
  EXPECT_EQ(calls, 2);
}

TEST(DataTypeDefinition, KindsWithoutDefinitionAreServedByTheNumberDefinition) {
  Tables t;
  for (TDataTypes kind : {DT_Undefined, DT_OnOff, DT_Resistant, DT_Number, DT_Torque, DT_Text, DT_Dummy}) {
    // Get falls back to the number definition, while Find answers null, so Find is the one that
    // tells whether a kind has its own definition.
    EXPECT_EQ(t.GetDataTypeDefinition(kind), &t.NumberDataTypeDefinition()) << int(kind);
    EXPECT_EQ(t.FindDataTypeDefinition(kind), nullptr) << int(kind);
  }
  TDataTypeDefinition& number = t.NumberDataTypeDefinition();
  EXPECT_EQ(number.Name(), "Number");
  EXPECT_EQ(number.GetDefaultMin(), 0);
  EXPECT_EQ(number.GetDefaultMax(), 1.0);
  int subscriber = 0;
  number.RegisterForChange(&subscriber, [](TDataTypeDefinition*) {});
  // Registering marks other definitions as in use, but not this one, which stands in for many
  // kinds.
  EXPECT_FALSE(number.DefinitionInUse());
  EXPECT_EQ(t.Definitions().size(), 28u);
}

TEST(DataTypeDefinition, StrToDataTypeMatchesNamesExactly) {
  Tables t;
  struct Case {
    const char* name;
    TDataTypes kind;
  };
  for (Case c :
       {Case{"EngineSpeed", DT_RPM}, Case{"Undefined", DT_Undefined}, Case{"EReactivePower", DT_EReactivePower},
        Case{"Date", DT_Date}, Case{"TemperatureChange", DT_TemperatureChange}, Case{"Energy", DT_Energy},
        Case{"RPM", DT_Number}, Case{"distance", DT_Number}, Case{"Dummy", DT_Number}, Case{"", DT_Number},
        Case{"ElectricReactivePower", DT_Number}})
    EXPECT_EQ(t.StrToDataType(c.name, DT_Number), c.kind) << c.name;
  // The second argument is what an unknown name yields. "RPM" is unknown because that kind goes by
  // the name "EngineSpeed".
  EXPECT_EQ(t.StrToDataType("RPM", DT_Undefined), DT_Undefined);
}

TEST(DataTypeDefinition, DefaultRangesReadBackInTheirUnits) {
  Tables t;
  // The degree and knot factors are not exact inverses: "back" means to 1e-12.
  auto expectShown = [&](TDataTypes kind, const char* unit, double si, double expected) {
    // The tolerance is a fraction of the expected value, so this helper suits positive
    // expectations only.
    EXPECT_NEAR(t.Def(kind).GetUnitConversion(unit)->Conversion(si), expected, expected * 1e-12) << unit;
  };
  expectShown(DT_RPM, "RPM", t.Def(DT_RPM).GetDefaultMax(), 4000);
  expectShown(DT_RPM, "RPM", t.Def(DT_RPM).DefResolution(), 1);
  expectShown(DT_VesselSpeed, "kn", t.Def(DT_VesselSpeed).GetDefaultMax(), 40);
  EXPECT_EQ(t.Def(DT_VesselSpeed).DefResolution(), 0.1);  // in m/s, not in knots
  expectShown(DT_TemperatureChange, "°C/h", t.Def(DT_TemperatureChange).DefResolution(), 0.1);
  // Compared as stored, because the literal is rounded: times 3600 it is 5 °C/h to within about
  // 1e-8, too coarse for the 1e-12 of the helper.
  EXPECT_EQ(t.Def(DT_TemperatureChange).GetDefaultMax(), 0.0013888889);
  expectShown(DT_Angle, "°", t.Def(DT_Angle).GetDefaultMax(), 360);
  expectShown(DT_Energy, "kWh", t.Def(DT_Energy).DefMinResolution(), 0.0001);
  expectShown(DT_TankCapacity, "l", t.Def(DT_TankCapacity).GetDefaultMax(), 500);
  // This is in W. The "hp" unit counts 735.49875 W, so the step shows as about 1.014 hp and not as
  // 1.
  EXPECT_EQ(t.Def(DT_EnginePower).DefResolution(), 746);
  EXPECT_EQ(t.Def(DT_Latitude).GetDefaultMin(), -std::numbers::pi / 2);
  EXPECT_EQ(t.Def(DT_Longitude).GetDefaultMaxMin(), 2 * std::numbers::pi);
  // 243.15 K is -30 °C.
  EXPECT_EQ(t.Def(DT_Temperature).GetDefaultMin(), 243.15);
}

// Date values count days from 1970; so does the default range (not days from 1899, which would put it
// some 25569 days away from every value).
TEST(DataTypeDefinition, DateRangeIsAroundStartUpInTheValuesEpoch) {
  Tables t;
  EXPECT_EQ(t.Def(DT_Date).GetDefaultMin(), 19723.5 - 20);
  EXPECT_EQ(t.Def(DT_Date).GetDefaultMax(), 19723.5 + 20);

  // Builds the tables behind the free functions, this time from the real clock. They are separate
  // from t.
  InitDataTypes(DotFormatSettings());
  const double today = static_cast<double>(std::time(nullptr)) / 86400;
  const TDataTypeDefinition* date = GetDataTypeDefinition(DT_Date);
  // A day of slack covers the time between the two clock readings and a possible shift between
  // local time and UTC.
  EXPECT_NEAR(date->GetDefaultMin(), today - 20, 1.0);
  EXPECT_NEAR(date->GetDefaultMax(), today + 20, 1.0);
}

TEST(SelectableDefinitions, EmptyUntilSomethingUsesAKind) {
  Tables t;
  EXPECT_TRUE(t.GetSelectableDataTypeDefinitions().empty());
  // Asking whether a unit exists does not count as use.
  EXPECT_TRUE(t.Def(DT_Depth).CheckUnit("ft"));
  // "NM" belongs to the distance units. Neither this question nor fetching the definition through
  // Def marks the kind as used.
  EXPECT_FALSE(t.Def(DT_Depth).CheckUnit("NM"));
  EXPECT_TRUE(t.GetSelectableDataTypeDefinitions().empty());
}

TEST(SelectableDefinitions, UsedKindsWithAChoiceSortedByLabel) {
  Tables t;
  // Five different ways of using a definition follow, each on another kind, so if one stopped
  // counting as use, its label would be missing at the end.
  int frame = 0;
  t.Def(DT_WindSpeed).RegisterForChange(&frame, [](TDataTypeDefinition*) {});
  t.Def(DT_Depth).GetUnitConversion("no such unit");  // asking for a unit is use, even a missing one
  t.Def(DT_RPM).SelectedUnitConversion();
  t.Def(DT_Angle).ValueToViewStr(1.0, 0, -1);
  // Receives the parsed value, which doesn't matter here: the call itself is the use.
  double typed = 0;
  t.Def(DT_TemperatureChange).ViewStrToValue("1", typed);
  // Used, but with one unit or none: never offered.
  for (TDataTypes kind : {DT_Percentage, DT_ElectricPotential, DT_ElectricCurrent, DT_EApparentPower, DT_EReactivePower,
                          DT_Frequency, DT_Date})
    t.Def(kind).SelectedUnitConversion();
  std::vector<std::string> labels;
  for (TDataTypeDefinition* d : t.GetSelectableDataTypeDefinitions()) labels.push_back(d->ViewLabel());
  // The order is that of the labels, not of first use, which began with wind speed.
  EXPECT_THAT(labels, ElementsAre("Angle", "Depth", "Engine speed", "Temperature change", "Wind speed"));
}

}  // namespace
}  // namespace data_types_test
}  // namespace tidewell
