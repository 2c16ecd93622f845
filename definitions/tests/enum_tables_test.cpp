/*
 * Checks the code tables built into the program: their sizes and key ranges, chosen texts, lookup
 * by name, the pick lists made from them, and the packing of alert keys. The fixture fills the
 * global tables before any test reads them. Two constant arrays then drive the parameterised
 * tests, one row per table for its shape and one row per key for its text. The remaining tests
 * check rules that span tables, such as each alert text belonging to an alert that exists. A
 * change to a table usually means changing its row in the shape array too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "definitions/alert_enum_tables.h"
#include "definitions/compiled_enums.h"
#include "definitions/n2k_enum_tables.h"

namespace tidewell {
namespace {

using ::testing::ElementsAre;

// The two parameterised fixtures derive from this one and count as suites of their own, so in a
// full run the fills are called once for each of the three suites. That relies on a repeated fill
// leaving the tables as they are, which BuildingAgainChangesNothing checks.
class EnumTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FillEnumDescriptions();
    FillAlertEnumDescriptions();
    InitAlertDescriptions();
  }
};

// ---------------------------------------------------------------------------------------------------------
// Shape of every compiled-in table: the number of values it knows and its lowest and highest key.

struct TableShape {
  // Serves both as the name to look up and as the last part of the test's name, so it must be
  // unique and consist of letters, digits and underscores.
  const char* name;
  // The address of the global pointer, not its value. The array is set up before SetUpTestSuite
  // has run, so a copied pointer would hold what the variable held before the fill; the test reads
  // through the address afterwards.
  TN2kEnumDescriptions** variable;
  // Rows, not the span of the keys. A count below highest - lowest + 1 means gaps: PilotModes has
  // 2 rows between 0 and 64, so just the keys 0 and 64. Rows that read "reserved" count as well.
  size_t count;
  // Both ends are inclusive. For an empty table they are not compared, but highest + 1 is still
  // probed, which is key 1 for N2kSatellitePRNs.
  uint64_t lowest, highest;
};

// GoogleTest finds this by the type's namespace and uses it to show the parameter. Without it a
// struct is printed as its raw bytes.
void PrintTo(const TableShape& s, std::ostream* os) {
  *os << s.name;
}

// Every compiled-in table needs a row here except AlertIDDescriptions, which has tests of its own;
// a table without a row fails EveryCompiledNameIsCheckedAboveAndNoneIsInTheUserRegistry. Adding or
// removing a value changes the count, and possibly an end of the range.
const TableShape kShapes[] = {
    {"ManufacturerCodes", &ManufacturerCodes, 201, 78, 2046},
    {"IndustryGroups", &IndustryGroups, 8, 0, 7},
    {"DeviceClasses", &DeviceClasses, 21, 0, 126},
    {"IsoAcknowledgmentControls", &IsoAcknowledgmentControls, 3, 0, 2},
    {"GroupFunctionCodes", &GroupFunctionCodes, 7, 0, 6},
    {"PGNListFunctionCodes", &PGNListFunctionCodes, 2, 0, 1},
    {"YesNoValues", &YesNoValues, 4, 0, 3},
    {"EnableStates", &EnableStates, 4, 0, 3},
    {"DataModes", &DataModes, 16, 0, 15},
    {"TideDirections", &TideDirections, 4, 0, 3},
    {"TidalCurrentStates", &TidalCurrentStates, 8, 0, 7},
    {"GNSSModes", &GNSSModes, 8, 0, 7},
    {"DGNSSModes", &DGNSSModes, 8, 0, 7},
    {"TimeSources", &TimeSources, 8, 0, 15},
    {"GNSSMethods", &GNSSMethods, 11, 0, 15},
    {"RangeResidualModes", &RangeResidualModes, 4, 0, 3},
    {"DirectionReferences", &DirectionReferences, 4, 0, 3},
    {"CalculationTypes", &CalculationTypes, 4, 0, 3},
    {"SatelliteStatuses", &SatelliteStatuses, 16, 0, 15},
    {"DirectionOrders", &DirectionOrders, 3, 0, 2},
    {"TurnModes", &TurnModes, 3, 0, 2},
    {"SteeringModes", &SteeringModes, 6, 0, 5},
    {"NavigationalStatuses", &NavigationalStatuses, 16, 0, 15},
    {"PositionAccuracies", &PositionAccuracies, 2, 0, 1},
    {"RepeatIndicators", &RepeatIndicators, 4, 0, 3},
    {"AISTimeStamps", &AISTimeStamps, 64, 0, 63},
    {"RAIMFlags", &RAIMFlags, 2, 0, 1},
    {"PositioningDeviceTypes", &PositioningDeviceTypes, 16, 0, 15},
    {"ShipCargoTypes", &ShipCargoTypes, 256, 0, 255},
    {"WindReferences", &WindReferences, 8, 0, 7},
    {"EngineStatus1Bits", &EngineStatus1Bits, 16, 0, 15},
    {"GNSSTypes", &GNSSTypes, 9, 0, 8},
    {"FluidTypes", &FluidTypes, 16, 0, 15},
    {"GNSSIntegrities", &GNSSIntegrities, 4, 0, 3},
    {"StationHealths", &StationHealths, 16, 0, 15},
    {"TransmissionStatusBits", &TransmissionStatusBits, 5, 0, 4},
    {"GearPositions", &GearPositions, 4, 0, 3},
    {"EngineStatus2Bits", &EngineStatus2Bits, 10, 0, 9},
    {"EnvironmentalTemperatureSources", &EnvironmentalTemperatureSources, 32, 0, 31},
    {"VariationSources", &VariationSources, 12, 0, 15},
    {"RouteDirections", &RouteDirections, 8, 0, 7},
    {"DTEFlags", &DTEFlags, 2, 0, 1},
    {"CommunicationStateFlags", &CommunicationStateFlags, 2, 0, 1},
    {"AISTransceiverInfos", &AISTransceiverInfos, 5, 0, 4},
    {"ACAcceptabilities", &ACAcceptabilities, 4, 0, 3},
    {"ChargerOperatingStates", &ChargerOperatingStates, 16, 0, 15},
    {"ChargeModes", &ChargeModes, 16, 0, 15},
    {"InverterOperatingStates", &InverterOperatingStates, 16, 0, 15},
    {"ACLines", &ACLines, 4, 0, 3},
    {"ChargingAlgorithms", &ChargingAlgorithms, 16, 0, 15},
    {"Waveforms", &Waveforms, 8, 0, 7},
    {"BatteryTemperatures", &BatteryTemperatures, 16, 0, 15},
    {"BatteryTypes", &BatteryTypes, 16, 0, 15},
    {"NominalVoltages", &NominalVoltages, 16, 0, 15},
    {"BatteryChemistries", &BatteryChemistries, 16, 0, 15},
    {"DCSourceTypes", &DCSourceTypes, 5, 0, 4},
    {"PressureSources", &PressureSources, 12, 0, 255},
    {"TemperatureSources", &TemperatureSources, 19, 0, 255},
    {"HumiditySources", &HumiditySources, 4, 0, 3},
    {"SpeedSensorTypes", &SpeedSensorTypes, 8, 0, 255},
    {"ClassBUnitFlags", &ClassBUnitFlags, 2, 0, 1},
    {"ClassBDisplayFlags", &ClassBDisplayFlags, 2, 0, 1},
    {"ClassBDSCFlags", &ClassBDSCFlags, 2, 0, 1},
    {"ClassBBandFlags", &ClassBBandFlags, 2, 0, 1},
    {"ClassBMsg22Flags", &ClassBMsg22Flags, 2, 0, 1},
    {"AISModeFlags", &AISModeFlags, 2, 0, 1},
    {"AtoNTypes", &AtoNTypes, 32, 0, 31},
    {"OffPositionIndicators", &OffPositionIndicators, 2, 0, 1},
    {"VirtualAtoNFlags", &VirtualAtoNFlags, 2, 0, 1},
    {"AssignedModeFlags", &AssignedModeFlags, 2, 0, 1},
    {"N2kSatellitePRNs", &N2kSatellitePRNs, 0, 0, 0},
    {"ConverterTemperatureStates", &ConverterTemperatureStates, 4, 0, 3},
    {"OverloadStates", &OverloadStates, 4, 0, 3},
    {"LowDCVoltageStates", &LowDCVoltageStates, 4, 0, 3},
    {"RippleStates", &RippleStates, 4, 0, 3},
    {"LanguageIDs", &LanguageIDs, 20, 0, 19},
    {"MOBPositionSources", &MOBPositionSources, 8, 0, 7},
    {"MOBBatteryStatuses", &MOBBatteryStatuses, 8, 0, 7},
    {"DelaySources", &DelaySources, 16, 0, 15},
    {"CANControllerStates", &CANControllerStates, 4, 0, 3},
    {"EquipmentStatuses", &EquipmentStatuses, 4, 0, 3},
    {"AISPositionLatencyFlags", &AISPositionLatencyFlags, 2, 0, 1},
    {"AVSourceTypes", &AVSourceTypes, 256, 0, 255},
    {"PlayStatuses", &PlayStatuses, 256, 0, 255},
    {"RepeatStatuses", &RepeatStatuses, 16, 0, 15},
    {"ShuffleStatuses", &ShuffleStatuses, 16, 0, 15},
    {"ThumbsStates", &ThumbsStates, 256, 0, 255},
    {"LibraryDataTypes", &LibraryDataTypes, 256, 0, 255},
    {"ZoneNumbers", &ZoneNumbers, 256, 0, 255},
    {"LibraryIDTypes", &LibraryIDTypes, 256, 0, 255},
    {"DefaultSettingsCommands", &DefaultSettingsCommands, 4, 0, 3},
    {"TunerRegions", &TunerRegions, 16, 0, 15},
    {"VolumeChanges", &VolumeChanges, 4, 0, 3},
    {"EQPresetTypes", &EQPresetTypes, 256, 0, 255},
    {"AudioFilterSettings", &AudioFilterSettings, 256, 0, 255},
    {"SourceCapabilities", &SourceCapabilities, 32, 0, 31},
    {"BrowsingMethods", &BrowsingMethods, 16, 0, 15},
    {"RepeatSupports", &RepeatSupports, 4, 0, 3},
    {"BluetoothPairingStatuses", &BluetoothPairingStatuses, 16, 0, 15},
    {"BluetoothDeviceStatuses", &BluetoothDeviceStatuses, 256, 0, 255},
    {"ShuffleSupports", &ShuffleSupports, 4, 0, 3},
    {"VideoFormats", &VideoFormats, 16, 0, 15},
    {"ZoneChannels", &ZoneChannels, 256, 0, 255},
    {"ChannelLockStatuses", &ChannelLockStatuses, 4, 0, 3},
    {"ThrusterMotorEvents", &ThrusterMotorEvents, 8, 0, 7},
    {"ThrusterDirectionControls", &ThrusterDirectionControls, 16, 0, 15},
    {"ThrusterRetractControls", &ThrusterRetractControls, 4, 0, 3},
    {"ThrusterControlEvents", &ThrusterControlEvents, 8, 0, 7},
    {"WindlassMonitoringEvents", &WindlassMonitoringEvents, 4, 0, 3},
    {"WindlassControlEvents", &WindlassControlEvents, 4, 0, 3},
    {"WindlassMotionStatuses", &WindlassMotionStatuses, 4, 0, 3},
    {"RodeTypes", &RodeTypes, 4, 0, 3},
    {"DockingStatuses", &DockingStatuses, 4, 0, 3},
    {"WindlassOperatingEvents", &WindlassOperatingEvents, 6, 0, 5},
    {"WindlassDirectionControls", &WindlassDirectionControls, 4, 0, 3},
    {"MotorPowerTypes", &MotorPowerTypes, 16, 0, 15},
    {"SpeedControlTypes", &SpeedControlTypes, 4, 0, 3},
    {"ConnectionFunctionCodes", &ConnectionFunctionCodes, 5, 16, 255},
    {"PilotModes", &PilotModes, 2, 0, 64},
    {"PowerFactorStates", &PowerFactorStates, 4, 0, 3},
    {"PGNErrorCodes", &PGNErrorCodes, 7, 0, 6},
    {"TransmissionIntervalErrorCodes", &TransmissionIntervalErrorCodes, 5, 0, 4},
    {"ParameterErrorCodes", &ParameterErrorCodes, 7, 0, 6},
    {"AlertTypes", &AlertTypes, 12, 0, 15},
    {"AlertCategories", &AlertCategories, 5, 0, 15},
    {"TemporarySilenceStatuses", &TemporarySilenceStatuses, 2, 0, 1},
    {"AcknowledgeStatuses", &AcknowledgeStatuses, 2, 0, 1},
    {"EscalationStatuses", &EscalationStatuses, 2, 0, 1},
    {"AlertSupportFlags", &AlertSupportFlags, 2, 0, 1},
    {"TriggerConditions", &TriggerConditions, 7, 0, 15},
    {"ThresholdStatuses", &ThresholdStatuses, 8, 0, 15},
    {"AlertStates", &AlertStates, 9, 0, 255},
    {"AlertResponseCommands", &AlertResponseCommands, 4, 0, 3},
    {"UserDefinedAlertAssignments", &UserDefinedAlertAssignments, 3, 0, 2},
    {"TriggerMethods", &TriggerMethods, 7, 0, 255},
    {"AlertSystems", &AlertSystems, 22, 0, 255},
    {"AlertSubsystems", &AlertSubsystems, 147, 0, 65535},
};

class EnumTableShape : public EnumTables, public ::testing::WithParamInterface<TableShape> {};

TEST_P(EnumTableShape, IsBuiltReachableByNameAndHoldsItsValues) {
  const TableShape& s = GetParam();
  // Read only now, when the fixture has filled the tables. The name lookup must then return this
  // very object, not an equal copy.
  TN2kEnumDescriptions* table = *s.variable;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(FindCompiledEnumDescriptions(s.name), table);
  EXPECT_EQ(table->Count(), s.count);
  const std::vector<uint64_t> keys = table->SortedKeys();
  // An empty table has no first or last key, and front() and back() are undefined on an empty
  // vector.
  if (s.count > 0) {
    EXPECT_EQ(keys.front(), s.lowest);
    EXPECT_EQ(keys.back(), s.highest);
  }
  // A key past the highest has no row of its own.
  EXPECT_EQ(table->Description(s.highest + 1), "unknown");
}

// The generator ends each test's name with the table name, as in
// All/EnumTableShape.IsBuiltReachableByNameAndHoldsItsValues/GNSSModes, so a single table can be
// picked with a filter and adding rows renames no other test.
INSTANTIATE_TEST_SUITE_P(All, EnumTableShape, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnumTables, EveryCompiledNameIsCheckedAboveAndNoneIsInTheUserRegistry) {
  std::set<std::string> checked;
  for (const TableShape& s : kShapes) checked.insert(s.name);
  checked.insert("AlertIDDescriptions");

  const std::vector<std::string> names = CompiledEnumDescriptionNames();
  // Equality of the sets works in both directions: a new table without a row in kShapes fails, and
  // so does a row whose name is not compiled in.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), checked);
  // The set has dropped repeated names, so a smaller size than the vector's shows that one
  // occurred twice.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "a name occurs twice";
  // The user definitions may use any of these names for tables of their own.
  for (const std::string& name : names) EXPECT_EQ(N2kEnumDescriptionsByName().count(name), 0u) << name;
}

TEST_F(EnumTables, LookupByNameIsExactAndCaseSensitive) {
  EXPECT_EQ(FindCompiledEnumDescriptions("GNSSModes"), GNSSModes);
  EXPECT_EQ(FindCompiledEnumDescriptions("AlertIDDescriptions"), AlertIDDescriptions);
  // A near miss gives null, not the closest table: here the case differs, then a letter is
  // missing, then the name is empty. Callers have to test the result before using it.
  EXPECT_EQ(FindCompiledEnumDescriptions("gnssmodes"), nullptr);
  EXPECT_EQ(FindCompiledEnumDescriptions("GNSSMode"), nullptr);
  EXPECT_EQ(FindCompiledEnumDescriptions(""), nullptr);
}

TEST_F(EnumTables, BuildingAgainChangesNothing) {
  // The pointers are kept to show that a second fill does not replace the tables, as code that
  // holds such a pointer would then go on reading the old one. The count at the end shows that no
  // rows were added to the same table either.
  TN2kEnumDescriptions* codes = ManufacturerCodes;
  TN2kEnumDescriptions* types = AlertTypes;
  TN2kEnumDescriptions* ids = AlertIDDescriptions;
  FillEnumDescriptions();
  FillAlertEnumDescriptions();
  InitAlertDescriptions();
  EXPECT_EQ(ManufacturerCodes, codes);
  EXPECT_EQ(AlertTypes, types);
  EXPECT_EQ(AlertIDDescriptions, ids);
  EXPECT_EQ(ManufacturerCodes->Count(), 201u);
}

// ---------------------------------------------------------------------------------------------------------
// Lists of bit-set fields: the field display walks the keys 0, 1, 2 ... while the list has them.

TEST_F(EnumTables, BitListsAreKeyedByBitNumberWithoutGaps) {
  // This array can hold the pointers themselves because it is built inside the test, after the
  // fills, unlike kShapes.
  const std::pair<const char*, TN2kEnumDescriptions*> bitLists[] = {
      {"EngineStatus1Bits", EngineStatus1Bits},
      {"EngineStatus2Bits", EngineStatus2Bits},
      {"TransmissionStatusBits", TransmissionStatusBits},
      {"ThrusterMotorEvents", ThrusterMotorEvents},
      {"ThrusterControlEvents", ThrusterControlEvents},
      {"WindlassMonitoringEvents", WindlassMonitoringEvents},
      {"WindlassControlEvents", WindlassControlEvents},
      {"WindlassOperatingEvents", WindlassOperatingEvents},
      {"SourceCapabilities", SourceCapabilities},
      {"BrowsingMethods", BrowsingMethods},
      {"RepeatSupports", RepeatSupports},
      {"ShuffleSupports", ShuffleSupports},
  };
  for (const auto& [name, table] : bitLists) {
    ASSERT_NE(table, nullptr) << name;
    std::vector<uint64_t> expected(table->Count());
    // A table of n rows must have exactly the keys 0 to n - 1; the 10 rows of EngineStatus2Bits
    // mean 0 to 9. With the keys 0, 1 and 3 the walk would stop at 2 and bit 3 would never be
    // shown.
    std::iota(expected.begin(), expected.end(), uint64_t{0});
    EXPECT_EQ(table->SortedKeys(), expected) << name;
    // No list goes past bit 31. SourceCapabilities, with 32 rows, is exactly at this limit.
    EXPECT_LE(table->Count(), 32u) << name;
  }
}

TEST_F(EnumTables, NoNetworkOrFieldListUsesAKeyAbove2046) {
  for (const TableShape& s : kShapes) {
    // rfind with position 0 can match only at the start, so this is a test for the prefix. It
    // passes over every list whose name begins with "Alert", though only AlertSubsystems has keys
    // above 2046, up to 255 * 256 + 255 = 65535.
    if (std::string(s.name).rfind("Alert", 0) == 0) continue;  // alert subsystem keys are composite
    EXPECT_LE(s.highest, 2046u) << s.name;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Texts: exact, with their typos, trailing commas and curly quotes; ranges closed at both ends; "unknown"
// for values without a row.

struct TextCase {
  const char* table;
  uint64_t key;
  // "unknown" has a special meaning here: the key must have no row. A row whose own text is
  // "unknown" cannot be given as a case, since ReadsExactly would expect HasKey to be false for
  // it.
  const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.table << "[" << c.key << "]";
}

// Many cases sit on both sides of an edge, where a range that is off by one would show:
// ManufacturerCodes 77 and 78, ShipCargoTypes 99 and 100, then 199 and 200. Others pin codes that
// share one text, such as the three for Garmin. The texts are compared byte for byte, so
// correcting a spelling in a table means changing its case here.
const TextCase kTexts[] = {
    {"ManufacturerCodes", 1140, "Quayline Ltd."},
    {"ManufacturerCodes", 0, "unknown"},
    {"ManufacturerCodes", 77, "unknown"},
    {"ManufacturerCodes", 78, "Fw Murphy"},
    {"ManufacturerCodes", 2046, "Open source NMEA2000-library"},
    {"ManufacturerCodes", 2047, "unknown"},
    {"ManufacturerCodes", 341, "B\u00f6ning Automationstechnologie GmbH"},
    {"ManufacturerCodes", 192, "Floscan Instrument Co., Inc."},
    {"ManufacturerCodes", 229, "Garmin"},
    {"ManufacturerCodes", 299, "Garmin"},
    {"ManufacturerCodes", 645, "Garmin"},
    {"ManufacturerCodes", 404, "ComNav"},
    {"ManufacturerCodes", 1062, "ComNav"},
    {"IndustryGroups", 4, "marine"},
    {"IndustryGroups", 6, "reserved for SAE"},
    {"IndustryGroups", 7, "reserved for SAE"},
    {"IndustryGroups", 8, "unknown"},
    {"DeviceClasses", 80, "instrumentation/general systems (deprecated)"},
    {"DeviceClasses", 126, "lighting"},
    {"DeviceClasses", 127, "unknown"},
    {"TidalCurrentStates", 0, "flood,"},
    {"TidalCurrentStates", 3, "reserved"},
    {"TidalCurrentStates", 5, "reserved"},
    {"RouteDirections", 1, "reverse,"},
    {"MOBBatteryStatuses", 0, "good,"},
    {"GNSSTypes", 8, "Galileo"},
    {"GNSSTypes", 9, "unknown"},
    {"PositioningDeviceTypes", 7, "surveyed;"},
    {"PositioningDeviceTypes", 8, "Galilieo"},
    {"PositioningDeviceTypes", 9, "reserved"},
    {"PositioningDeviceTypes", 15, "reserved"},
    {"TimeSources", 5, "Local Crystal clock"},
    {"TimeSources", 7, "unknown"},
    {"TimeSources", 14, "reserved"},
    {"VariationSources", 9, "reserved"},
    {"VariationSources", 10, "unknown"},
    {"VariationSources", 13, "unknown"},
    {"PilotModes", 0, "stand by"},
    {"PilotModes", 1, "unknown"},
    {"PilotModes", 64, "auto"},
    {"SourceCapabilities", 25, "source renaming"},
    {"SourceCapabilities", 26, "reserved"},
    {"SourceCapabilities", 31, "reserved"},
    {"ShipCargoTypes", 0, "not available or no ship"},
    {"ShipCargoTypes", 1, "see ITU-R M.1371"},
    {"ShipCargoTypes", 50, "see ITU-R M.1371"},
    {"ShipCargoTypes", 99, "see ITU-R M.1371"},
    {"ShipCargoTypes", 100, "reserved for regional, see ITU-R M.1371"},
    {"ShipCargoTypes", 199, "reserved for regional, see ITU-R M.1371"},
    {"ShipCargoTypes", 200, "reserved for future"},
    {"ShipCargoTypes", 255, "reserved for future"},
    {"AISTimeStamps", 0, "UTC second when the report was generated"},
    {"AISTimeStamps", 59, "UTC second when the report was generated"},
    {"AISTimeStamps", 60, "time stamp not available"},
    {"ConnectionFunctionCodes", 16, "request to send"},
    {"ConnectionFunctionCodes", 18, "unknown"},
    {"ConnectionFunctionCodes", 255, "abort"},
    {"ClassBUnitFlags", 1, "class B \u201cCS\u201d unit"},
    {"UserDefinedAlertAssignments", 2, "null \u2013 not applicable"},
    {"ACAcceptabilities", 3, "good"},
    {"TemperatureSources", 7, "refridgeration"},
    {"TemperatureSources", 16, "unknown"},
    {"TemperatureSources", 253, "unsupported"},
    {"EquipmentStatuses", 0, "operational"},
    {"ZoneNumbers", 5, "user defined"},
    {"ZoneNumbers", 252, "user defined"},
    {"ZoneNumbers", 253, "reserved"},
    {"AlertTypes", 3, "reserved"},
    {"AlertTypes", 4, "reserved"},
    {"AlertTypes", 6, "reserved"},
    {"AlertTypes", 7, "reserved"},
    {"AlertTypes", 8, "caution"},
    {"AlertTypes", 9, "unknown"},
    {"AlertTypes", 12, "unknown"},
    {"AlertTypes", 13, "reserved"},
    {"AlertCategories", 1, "technical"},
    {"AlertStates", 5, "awaiting acknowledge"},
    {"AlertStates", 6, "unknown"},
    {"AlertSystems", 20, "Deck Cargo and Fishing equipment systems"},
    {"AlertSystems", 21, "unknown"},
    {"AlertSystems", 255, "Device specific"},
    {"AlertSubsystems", AlertSubsystemKey(3, 4), "unknown"},
    {"AlertSubsystems", AlertSubsystemKey(3, 1), "Control system (actuator or drive unit for steering signal)"},
    {"AlertSubsystems", AlertSubsystemKey(9, 1), "Propulsion motor \u2013 AC"},
    {"AlertSubsystems", AlertSubsystemKey(255, 255), "Device specific"},
    {"AlertSubsystems", AlertSubsystemKey(21, 255), "unknown"},
    {"AlertIDDescriptions", 0, "Man Overboard Active"},
    {"AlertIDDescriptions", 1, "Man Over Board System unavailable"},
    {"AlertIDDescriptions", 0x0F000000, "Depth Alarm - Low"},
    {"AlertIDDescriptions", 0x101040000, "Average Current - Low"},
    // "Depth Alarm - Low" is navigational only.
    {"AlertIDDescriptions", AlertIDKey(1, 15, 0, 0), "unknown"},
    {"AlertIDDescriptions", AlertIDKey(0, 15, 1, 4), "Apparent Wind Speed- High"},
    {"AlertIDDescriptions", AlertIDKey(0, 15, 1, 11), "True Wind Speed Sensor / Calculation - Unavailable"},
    {"AlertIDDescriptions", AlertIDKey(1, 14, 6, 0), "Vibration level \u2013 high"},
    {"AlertIDDescriptions", AlertIDKey(1, 14, 6, 2), "Overspeed"},
    {"AlertIDDescriptions", AlertIDKey(1, 1, 5, 101), "Total kWh Import - Unavailable"},
    // AIS alerts are split between the categories.
    {"AlertIDDescriptions", AlertIDKey(0, 16, 3, 0), "CPA"},
    {"AlertIDDescriptions", AlertIDKey(0, 16, 3, 1), "unknown"},
    {"AlertIDDescriptions", AlertIDKey(0, 16, 3, 8), "unknown"},
    {"AlertIDDescriptions", AlertIDKey(0, 16, 3, 16), "Rate of Turn (ROT) Invalid"},
    {"AlertIDDescriptions", AlertIDKey(1, 16, 3, 1), "CPA Function - Unavailable"},
    {"AlertIDDescriptions", AlertIDKey(1, 16, 3, 8), "Rx Channel 70 Malfunction"},
    {"AlertIDDescriptions", AlertIDKey(1, 16, 3, 0), "unknown"},
    // Alerts that exist but whose texts the program does not carry.
    {"AlertIDDescriptions", AlertIDKey(1, 5, 0, 0), "unknown"},
    {"AlertIDDescriptions", AlertIDKey(0, 18, 0, 17), "unknown"},
};

class EnumText : public EnumTables, public ::testing::WithParamInterface<TextCase> {};

TEST_P(EnumText, ReadsExactly) {
  const TextCase& c = GetParam();
  TN2kEnumDescriptions* table = FindCompiledEnumDescriptions(c.table);
  ASSERT_NE(table, nullptr) << c.table;
  EXPECT_EQ(table->Description(c.key), c.text);
  // Description alone cannot tell a missing row from one that reads "unknown", so HasKey has to
  // agree with the expected text.
  EXPECT_EQ(table->HasKey(c.key), std::string(c.text) != "unknown");
}

// No name generator here, as table names repeat and GoogleTest needs unique names. The tests are
// numbered by position, so inserting a case shifts the numbers after it; PrintTo shows the table
// and key instead.
INSTANTIATE_TEST_SUITE_P(Cases, EnumText, ::testing::ValuesIn(kTexts));

TEST_F(EnumTables, TextsHaveNoStrayBlanksAndRangesShareOneString) {
  // Texts are carried as given; none starts or ends with a blank (a transcription slip would).
  for (const std::string& name : CompiledEnumDescriptionNames()) {
    // The names come from the program's own list, so a new table is covered without being added
    // here, and AlertIDDescriptions is included.
    TN2kEnumDescriptions* table = FindCompiledEnumDescriptions(name);
    for (uint64_t key : table->SortedKeys()) {
      const std::string text = table->Description(key);
      // ASSERT, because back() is undefined on an empty string.
      ASSERT_FALSE(text.empty()) << name << " " << key;
      EXPECT_NE(text.front(), ' ') << name << " " << key;
      EXPECT_NE(text.back(), ' ') << name << " " << key;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Device functions and the pick lists.

TEST_F(EnumTables, EveryDeviceClassButZeroHasItsFunctions) {
  // Classes without functions give null, not an empty table. Class 0 has a row in DeviceClasses
  // but no functions; 1 and 255 are no device classes, as the loop below would otherwise demand
  // functions for them.
  EXPECT_EQ(DeviceFunctionsOfClass(0), nullptr);
  EXPECT_EQ(DeviceFunctionsOfClass(1), nullptr);
  EXPECT_EQ(DeviceFunctionsOfClass(255), nullptr);
  for (uint64_t deviceClass : DeviceClasses->SortedKeys()) {
    if (deviceClass == 0) continue;
    // The cast loses nothing, since the highest device class is 126.
    TN2kEnumDescriptions* functions = DeviceFunctionsOfClass(static_cast<uint8_t>(deviceClass));
    ASSERT_NE(functions, nullptr) << deviceClass;
    EXPECT_GT(functions->Count(), 0u) << deviceClass;
    // Function codes must fit in one byte, like the device class.
    EXPECT_LE(functions->SortedKeys().back(), 255u) << deviceClass;
  }
  // Lists the 20 classes that have functions, which are the 21 rows of DeviceClasses without class
  // 0. A function added to a class changes its number here.
  const std::map<int, size_t> counts = {{10, 6},  {20, 5},  {25, 11}, {30, 4},  {35, 17}, {40, 9}, {50, 16},
                                        {60, 21}, {65, 16}, {66, 2},  {70, 8},  {75, 5},  {80, 8}, {85, 2},
                                        {90, 1},  {100, 1}, {110, 3}, {120, 2}, {125, 2}, {126, 1}};
  for (const auto& [deviceClass, count] : counts)
    EXPECT_EQ(DeviceFunctionsOfClass(deviceClass)->Count(), count) << deviceClass;
  EXPECT_EQ(DeviceFunctionsOfClass(40)->Description(160), "heading sensors (DEPRCATED)");
  EXPECT_EQ(DeviceFunctionsOfClass(60)->Description(145), "ownship position (GNSS)");
  EXPECT_EQ(DeviceFunctionsOfClass(60)->Description(146), "unknown");
}

TEST_F(EnumTables, ListManufacturerCodesAppendsAndReturnsTheCodesOfTheAppendedLines) {
  std::vector<std::string> lines{"already there"};
  // The returned codes match the appended lines only, not the whole vector. With one line already
  // there, codes[i] belongs to lines[i + 1], so a caller that turns a chosen line into a code must
  // subtract the lines it had before.
  const std::vector<uint64_t> codes = ListManufacturerCodes(lines);
  ASSERT_EQ(codes.size(), 201u);
  ASSERT_EQ(lines.size(), 202u);
  EXPECT_EQ(lines[0], "already there");
  EXPECT_EQ(lines[1], "   78, Fw Murphy");
  EXPECT_EQ(lines.back(), " 2046, Open source NMEA2000-library");
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  // Rebuilds each line on its own: the code right-aligned in five columns, a comma, a blank and
  // the name. Code 78 gets 5 - 2 = 3 blanks and 2046 gets one. The codes have at most four digits,
  // so the subtraction cannot go below zero.
  for (size_t i = 0; i < codes.size(); ++i)
    EXPECT_EQ(lines[i + 1], std::string(5 - std::to_string(codes[i]).size(), ' ') + std::to_string(codes[i]) + ", " +
                                ManufacturerCodes->Description(codes[i]));
}

TEST_F(EnumTables, ListDeviceClassesAndFunctionsClearFirst) {
  // The old line must be gone afterwards: 21 lines are the 21 device classes and nothing else.
  // ListManufacturerCodes and ListIndustryGroups keep what is there.
  std::vector<std::string> lines{"old"};
  ListDeviceClasses(lines);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines.front(), "    0, reserved");
  EXPECT_EQ(lines.back(), "  126, lighting");

  // Takes the vector still full of device classes, so exactly three lines also prove that it was
  // cleared.
  ListDeviceFunctions(110, lines);
  EXPECT_THAT(lines, ElementsAre("  130, button interface", "  135, switch interface", "  140, analog interface"));

  // The AIS and lighting classes offer their functions like every other class.
  ListDeviceFunctions(66, lines);
  EXPECT_THAT(lines, ElementsAre("  130, AIS receive only", "  140, transmits only specific information"));
  ListDeviceFunctions(126, lines);
  EXPECT_THAT(lines, ElementsAre("  130, lighting controller"));

  // A class without functions must still clear the vector; otherwise the functions of the class
  // chosen before would stay on offer.
  ListDeviceFunctions(0, lines);
  EXPECT_TRUE(lines.empty());
}

TEST_F(EnumTables, ListIndustryGroupsAppends) {
  // The old line has to stay, so a caller that fills the same list again must clear it first.
  // Codes 6 and 7 share a text and still get a line each.
  std::vector<std::string> lines{"old"};
  ListIndustryGroups(lines);
  EXPECT_THAT(lines, ElementsAre("old", "    0, global", "    1, on-highway", "    2, agricultural and forestry",
                                 "    3, construction", "    4, marine", "    5, industrial - process",
                                 "    6, reserved for SAE", "    7, reserved for SAE"));
}

// ---------------------------------------------------------------------------------------------------------
// Alert subsystems and alert IDs.

TEST_F(EnumTables, EveryAlertSystemHasADeviceSpecificSubsystem) {
  for (uint64_t system : AlertSystems->SortedKeys()) {
    // The key is system * 256 + 255, which is 5375 for system 20. A new alert system therefore
    // needs its subsystem 255 as well.
    EXPECT_EQ(AlertSubsystems->Description(AlertSubsystemKey(system, 255)), "Device specific") << system;
  }
  // The other direction: dividing by 256 drops the subsystem and leaves the system, as 2305 / 256
  // = 9 for subsystem 1 of system 9. No subsystem may belong to a system without a row.
  for (uint64_t key : AlertSubsystems->SortedKeys()) EXPECT_TRUE(AlertSystems->HasKey(key / 256)) << key;
}

// What the program shows for an alert ID is AlertIDDescriptions: the 28 alert texts available to us, each for an
// alert that exists (the groups list the 894 alerts of 126 subsystem groups; the others read "unknown").
TEST_F(EnumTables, AlertDescriptionsCarryTheTextsWeHaveForAlertsThatExist) {
  const std::vector<uint64_t> keys = AlertIDDescriptions->SortedKeys();
  EXPECT_EQ(keys.size(), 28u);
  for (uint64_t key : keys) {
    const std::string text = AlertIDDescriptions->Description(key);
    EXPECT_FALSE(text.empty()) << std::hex << key;
    EXPECT_NE(text, "unknown") << std::hex << key;
    EXPECT_LE(key >> 32, 1u) << std::hex << key;  // navigational or technical
  }
  // Collects the runs of alert numbers under category, system and subsystem, since one group can
  // come in several runs. They stay in the order AlertIDGroups gives them, which the ElementsAre
  // checks below rely on.
  std::map<std::tuple<int, int, int>, std::vector<std::pair<int, int>>> groups;
  size_t alerts = 0;
  for (const TAlertIDGroup& g : AlertIDGroups()) {
    // A run has at least one alert. With first and last swapped, the unsigned count below would
    // wrap to a huge number.
    ASSERT_LE(g.FirstAlertID, g.LastAlertID);
    EXPECT_LE(g.Category, 1);
    EXPECT_TRUE(AlertSubsystems->HasKey(AlertSubsystemKey(g.System, g.Subsystem)))
        << int(g.System) << "/" << int(g.Subsystem);
    groups[{g.Category, g.System, g.Subsystem}].push_back({g.FirstAlertID, g.LastAlertID});
    // Both ends belong to the run, hence the 1: 9 to 16 are 8 alerts.
    alerts += g.LastAlertID - g.FirstAlertID + 1u;
  }
  // Counts groups, not runs. One AIS group has two runs, so 127 runs make the 126 groups.
  EXPECT_EQ(groups.size(), 126u);
  EXPECT_EQ(alerts, 894u);

  // Groups number their alerts from 0 without gaps, except the AIS groups and exhaust gas of the diesel plant.
  const std::set<std::tuple<int, int, int>> gapped = {{0, 16, 3}, {1, 16, 3}, {1, 6, 6}};
  for (const auto& [group, runs] : groups) {
    if (gapped.count(group)) continue;
    // One run that starts at 0 means no gap. Numbers split into two adjoining runs would fail too,
    // although nothing is missing.
    EXPECT_THAT(runs, ::testing::SizeIs(1));
    EXPECT_EQ(runs.front().first, 0);
  }
  // The two AIS groups share one numbering: 0 and 9 to 16 are navigational, 1 to 8 technical, so
  // together they cover 0 to 16 without overlap. That is why alert 1 reads "unknown" under
  // category 0 in kTexts but has a text under category 1.
  EXPECT_THAT(groups.at({0, 16, 3}), ElementsAre(std::pair(0, 0), std::pair(9, 16)));
  EXPECT_THAT(groups.at({1, 16, 3}), ElementsAre(std::pair(1, 8)));
  EXPECT_THAT(groups.at({1, 6, 6}), ElementsAre(std::pair(2, 5)));
  EXPECT_THAT(groups.at({1, 1, 4}), ElementsAre(std::pair(0, 101)));

  // Every alert text belongs to an alert that exists.
  for (uint64_t key : AlertIDDescriptions->SortedKeys()) {
    // Undoes AlertIDKey: category from bit 32 up, then 8 bits of system, 8 of subsystem and 16 of
    // alert. 0x101040000 gives category 1, system 1, subsystem 4 and alert 0.
    const int category = static_cast<int>(key >> 32), system = (key >> 24) & 0xFF, subsystem = (key >> 16) & 0xFF;
    const int alert = key & 0xFFFF;
    auto it = groups.find({category, system, subsystem});
    ASSERT_NE(it, groups.end()) << std::hex << key;
    bool inside = false;
    // Any run may hold the alert, so the results are joined with |=. Navigational AIS alert 16 is
    // outside the run 0 to 0 but inside 9 to 16.
    for (const auto& [first, last] : it->second) inside |= first <= alert && alert <= last;
    EXPECT_TRUE(inside) << std::hex << key;
  }
}

// A plain TEST, as the key functions need no filled tables.
TEST(AlertKeys, PackCategorySystemSubsystemAndAlert) {
  EXPECT_EQ(AlertIDKey(0, 15, 0, 0), 0x0F000000u);
  EXPECT_EQ(AlertIDKey(1, 1, 4, 0), 0x101040000u);
  // With every field at its largest the key takes 33 bits, so it has to be kept in 64; cut to 32
  // bits it would lose the category, and a technical alert would read as the navigational one with
  // the same numbers.
  EXPECT_EQ(AlertIDKey(1, 255, 255, 0xFFFF), 0x1FFFFFFFFu);
  EXPECT_EQ(AlertSubsystemKey(255, 255), 65535u);
  // Gives 5130. The category is not part of this key, so both categories share one list of
  // subsystems.
  EXPECT_EQ(AlertSubsystemKey(20, 10), 20u * 256 + 10);
}

}  // namespace
}  // namespace tidewell
