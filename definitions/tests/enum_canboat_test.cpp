// The compiled-in code lists against canboat's lookups (the @canboat/pgns catalogue), an independent list of the
// same NMEA 2000 codes.
//
// Each list of CanboatComparedLists is compared whole with the lookup canboat gives the same fields: every key
// either side names, its text compared without case, blanks or punctuation. A key only we name is no
// difference when its text is one of the placeholders canboat leaves unnamed ("reserved", "NA", "error", ...).
// Differences this program has on purpose are listed key by key in CanboatTextDifferences; lists that say other
// things than canboat's, or word every value their own way, are not compared and are listed with the reason in
// CanboatUncomparedLists.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "definitions/alert_enum_tables.h"
#include "definitions/compiled_enums.h"
#include "definitions/n2k_enum_tables.h"
#include "testsupport/node_peers.h"
#include "testsupport/peer_skip.h"

namespace tidewell {
namespace {

namespace enum_canboat_test {

namespace fs = std::filesystem;
using json = nlohmann::json;

// One of our lists and canboat's lookup of the same fields (a bit lookup for a list keyed by bit number).
struct TListPair {
  // Must be spelled exactly as the list is registered: FindCompiledEnumDescriptions is
  // case-sensitive, and a name it does not know ends the test at that pair.
  const char* Ours;
  // The Name of a lookup in canboat.json. One lookup may serve several of our lists: YES_NO stands
  // beside YesNoValues here and beside many lists of CanboatUncomparedLists.
  const char* Theirs;
  // Picks the map to search: true for lookups read from LookupBitEnumerations, false for those
  // from LookupEnumerations. A name held only by the other map is reported as "canboat has no such
  // lookup".
  bool Bits = false;
};

// A list named here must not also stand in CanboatUncomparedLists, which
// UncomparedListsExistOnBothSides checks. A pair whose list or lookup is missing ends the test, so
// the pairs after it are not compared in that run.
const TListPair CanboatComparedLists[] = {
    {"ACAcceptabilities", "ACCEPTABILITY"},
    {"ACLines", "AC_LINE"},
    {"AISTransceiverInfos", "AIS_TRANSCEIVER"},
    {"AVSourceTypes", "ENTERTAINMENT_SOURCE"},
    {"AlertCategories", "ALERT_CATEGORY"},
    {"AlertResponseCommands", "ALERT_RESPONSE_COMMAND"},
    {"AlertStates", "ALERT_STATE"},
    {"AlertTypes", "ALERT_TYPE"},
    {"AudioFilterSettings", "ENTERTAINMENT_FILTER"},
    {"BatteryTemperatures", "DEVICE_TEMP_STATE"},
    {"BatteryTypes", "BATTERY_TYPE"},
    {"BluetoothDeviceStatuses", "BLUETOOTH_STATUS"},
    {"BluetoothPairingStatuses", "BLUETOOTH_SOURCE_STATUS"},
    {"CANControllerStates", "CONTROLLER_STATE"},
    {"ChargerOperatingStates", "CHARGER_STATE"},
    {"ChargingAlgorithms", "CHARGING_ALGORITHM"},
    {"DCSourceTypes", "DC_SOURCE"},
    {"DTEFlags", "AVAILABLE"},
    {"DataModes", "RESIDUAL_MODE"},
    {"DefaultSettingsCommands", "ENTERTAINMENT_DEFAULT_SETTINGS"},
    {"DeviceClasses", "DEVICE_CLASS"},
    {"DirectionOrders", "DIRECTION_RUDDER"},
    {"DirectionReferences", "DIRECTION_REFERENCE"},
    {"DockingStatuses", "DOCKING_STATUS"},
    {"EQPresetTypes", "ENTERTAINMENT_EQ"},
    {"EngineStatus1Bits", "ENGINE_STATUS_1", true},
    {"EngineStatus2Bits", "ENGINE_STATUS_2", true},
    {"EquipmentStatuses", "EQUIPMENT_STATUS"},
    {"FluidTypes", "TANK_TYPE"},
    {"GNSSIntegrities", "GNS_INTEGRITY"},
    {"GNSSMethods", "GNS_METHOD"},
    {"GNSSModes", "GNSS_MODE"},
    {"GNSSTypes", "GNS"},
    {"GearPositions", "GEAR_STATUS"},
    {"HumiditySources", "HUMIDITY_SOURCE"},
    {"IndustryGroups", "INDUSTRY_CODE"},
    {"InverterOperatingStates", "INVERTER_STATE"},
    {"LanguageIDs", "ALERT_LANGUAGE_ID"},
    {"LibraryDataTypes", "ENTERTAINMENT_TYPE"},
    {"LibraryIDTypes", "ENTERTAINMENT_ID_TYPE"},
    {"MOBBatteryStatuses", "LOW_BATTERY"},
    {"MOBPositionSources", "MOB_POSITION_SOURCE"},
    {"MotorPowerTypes", "THRUSTER_MOTOR_TYPE"},
    {"NavigationalStatuses", "NAV_STATUS"},
    {"PlayStatuses", "ENTERTAINMENT_PLAY_STATUS"},
    {"PositioningDeviceTypes", "POSITION_FIX_DEVICE"},
    {"PowerFactorStates", "POWER_FACTOR"},
    {"PressureSources", "PRESSURE_SOURCE"},
    {"RangeResidualModes", "RANGE_RESIDUAL_MODE"},
    {"RepeatIndicators", "REPEAT_INDICATOR"},
    {"RepeatStatuses", "ENTERTAINMENT_REPEAT_STATUS"},
    {"RepeatSupports", "ENTERTAINMENT_REPEAT_BITFIELD", true},
    {"RouteDirections", "DIRECTION"},
    {"ShuffleStatuses", "ENTERTAINMENT_SHUFFLE_STATUS"},
    {"ShuffleSupports", "ENTERTAINMENT_SHUFFLE_BITFIELD", true},
    {"SourceCapabilities", "ENTERTAINMENT_PLAY_STATUS_BITFIELD", true},
    {"SpeedControlTypes", "SPEED_TYPE"},
    {"SpeedSensorTypes", "WATER_REFERENCE"},
    {"StationHealths", "STATION_HEALTH"},
    {"SteeringModes", "STEERING_MODE"},
    {"ThresholdStatuses", "ALERT_THRESHOLD_STATUS"},
    {"ThrusterControlEvents", "THRUSTER_CONTROL_EVENTS", true},
    {"ThrusterDirectionControls", "THRUSTER_DIRECTION_CONTROL"},
    {"ThrusterMotorEvents", "THRUSTER_MOTOR_EVENTS", true},
    {"ThrusterRetractControls", "THRUSTER_RETRACT_CONTROL"},
    {"ThumbsStates", "ENTERTAINMENT_LIKE_STATUS"},
    {"TidalCurrentStates", "FLOOD_STATE"},
    {"TideDirections", "TIDE"},
    {"TimeSources", "SYSTEM_TIME"},
    {"TriggerConditions", "ALERT_TRIGGER_CONDITION"},
    {"TunerRegions", "ENTERTAINMENT_REGIONS"},
    {"TurnModes", "TURN_MODE"},
    {"VariationSources", "MAGNETIC_VARIATION"},
    {"VideoFormats", "VIDEO_PROTOCOLS"},
    {"Waveforms", "WAVEFORM"},
    {"WindlassControlEvents", "WINDLASS_CONTROL", true},
    {"WindlassDirectionControls", "WINDLASS_DIRECTION"},
    {"WindlassMonitoringEvents", "WINDLASS_MONITORING", true},
    {"WindlassOperatingEvents", "WINDLASS_OPERATION", true},
    {"YesNoValues", "YES_NO"},
    {"ZoneChannels", "ENTERTAINMENT_CHANNEL"},
    {"ZoneNumbers", "ENTERTAINMENT_ZONE"},
};

// Keys of a compared list whose text differs from canboat's on purpose.
struct TTextDifference {
  // Matched by its characters with TListPair::Ours. An entry for a list that is not compared is
  // never used and so fails the closing check.
  const char* List;
  // One value or, for a bit list, one bit number. There are no ranges: FluidTypes 6 to 11 take six
  // entries.
  uint64_t Key;
  const char* Why;
};

// An entry excuses one key of one list, whatever the two texts say. It also covers a key that one
// side lacks, such as AISTransceiverInfos 5 (only canboat's) or DeviceClasses 126 (only ours).
// Each entry must be needed: one whose key now agrees, or passes as a placeholder, fails
// CompiledListsHoldCanboatsKeysAndTexts and has to be removed.
const TTextDifference CanboatTextDifferences[] = {
    {"AISTransceiverInfos", 5, "canboat names the reserved code 5; ours leaves it unnamed"},
    {"AVSourceTypes", 22, "our own spelling of the disc format (\"BlueRay\")"},
    {"BluetoothDeviceStatuses", 1, "ours says where the device is (\"in memory\")"},
    {"BluetoothDeviceStatuses", 2, "ours says where the device is (\"available\")"},
    {"BluetoothPairingStatuses", 1, "\"connect\" here, \"Connected\" in canboat"},
    {"BluetoothPairingStatuses", 13, "ours names 13 \"unknown\"; canboat leaves it unnamed"},
    {"ChargingAlgorithms", 1, "ours gives the abbreviation with its words"},
    {"DCSourceTypes", 2, "\"converter\" here, \"Convertor\" in canboat"},
    {"DataModes", 1, "ours adds \"mode\""},
    {"DefaultSettingsCommands", 1, "ours says which reset it is"},
    {"DefaultSettingsCommands", 2, "ours says which reset it is"},
    {"DeviceClasses", 0, "\"reserved\" here, \"Reserved for 2000 Use\" in canboat"},
    {"DeviceClasses", 25, "ours names inter- and intranetwork devices"},
    {"DeviceClasses", 65, "ours names the AIS class; canboat does not"},
    {"DeviceClasses", 66, "ours names the second AIS class; canboat does not"},
    {"DeviceClasses", 80, "ours marks the class deprecated"},
    {"DeviceClasses", 100, "our wording of the same class"},
    {"DeviceClasses", 110, "\"human interface device\" here, \"Human Interface\" in canboat"},
    {"DeviceClasses", 126, "ours names the lighting class; canboat does not"},
    {"DockingStatuses", 1, "\"docked\" here, \"Fully docked\" in canboat"},
    {"EngineStatus2Bits", 8, "ours names bit 8; canboat does not"},
    {"EngineStatus2Bits", 9, "ours names bit 9; canboat does not"},
    {"FluidTypes", 6, "ours names the later fluid types; canboat does not"},
    {"FluidTypes", 7, "ours names the later fluid types; canboat does not"},
    {"FluidTypes", 8, "ours names the later fluid types; canboat does not"},
    {"FluidTypes", 9, "ours names the later fluid types; canboat does not"},
    {"FluidTypes", 10, "ours names the later fluid types; canboat does not"},
    {"FluidTypes", 11, "ours names the later fluid types; canboat does not"},
    {"IndustryGroups", 1, "the SAE J1939 wording (\"on-highway\")"},
    {"IndustryGroups", 2, "the SAE J1939 wording (\"agricultural and forestry\")"},
    {"IndustryGroups", 5, "the SAE J1939 wording (\"industrial - process\")"},
    {"LanguageIDs", 16, "ours says which Portuguese"},
    {"LibraryDataTypes", 2, "ours gives both names of the group"},
    {"LibraryDataTypes", 5, "ours gives both names of the group"},
    {"LibraryDataTypes", 6, "ours gives both names of the group"},
    {"LibraryDataTypes", 7, "ours gives both names of the group"},
    {"LibraryDataTypes", 8, "\"favorite\" here, \"Favourite\" in canboat"},
    {"MOBPositionSources", 0, "ours begins with \"MOB\""},
    {"MOBPositionSources", 1, "ours begins with \"MOB\""},
    {"NavigationalStatuses", 3, "\"manoeuvrability\" here, \"maneuverability\" in canboat"},
    {"NavigationalStatuses", 9, "ours keeps the older meaning of the code (hazard category C)"},
    {"NavigationalStatuses", 10, "ours keeps the older meaning of the code (hazard category A)"},
    {"NavigationalStatuses", 11, "ours keeps the code reserved; canboat names a later status"},
    {"NavigationalStatuses", 12, "ours keeps the code reserved; canboat names a later status"},
    {"NavigationalStatuses", 14, "ours keeps the code reserved; canboat names a later status (AIS-SART)"},
    {"PositioningDeviceTypes", 0, "\"undefined\" here, \"Default: undefined\" in canboat"},
    {"PositioningDeviceTypes", 8, "the text the program has always shown (\"Galilieo\")"},
    {"RepeatIndicators", 0, "\"default\" here, \"Initial\" in canboat"},
    {"RepeatStatuses", 1, "ours says what is repeated"},
    {"RepeatStatuses", 2, "ours says what is repeated"},
    {"SpeedSensorTypes", 3, "\"ultra sound\" here, \"Correlation (ultra sound)\" in canboat"},
    {"StationHealths", 3, "our wording of the test mode"},
    {"StationHealths", 4, "our wording of the test mode"},
    {"ThresholdStatuses", 4, "ours continues the thresholds (extreme low); canboat has acknowledged"},
    {"ThresholdStatuses", 5, "ours stops at 4; canboat names awaiting acknowledge"},
    {"ThrusterDirectionControls", 1, "ours begins with \"thruster\""},
    {"ThrusterDirectionControls", 2, "ours begins with \"thruster\""},
    {"ThrusterDirectionControls", 3, "ours begins with \"thruster\""},
    {"TunerRegions", 0, "\"US\" here, \"USA\" in canboat"},
    {"VariationSources", 3, "\"automatic calc\" here, \"Automatic Calculation\" in canboat"},
    {"VideoFormats", 13, "ours names 13 \"unknown\"; canboat leaves it unnamed"},
    {"WindlassDirectionControls", 0, "ours says that such a windlass only reports"},
    {"WindlassOperatingEvents", 2, "\"no motion\" here, \"No windlass motion detected\" in canboat"},
    {"WindlassOperatingEvents", 4, "\"end of rode\" here, \"End of rode reached\" in canboat"},
    {"ZoneChannels", 6, "ours adds \"LFE\""},
};

// Lists not compared, with canboat's lookup of the same fields.
struct TUncomparedList {
  const char* Ours;
  // May name a value lookup or a bit lookup. There is no flag for it here, so the tests look in
  // both maps.
  const char* Theirs;
  const char* Why;
  // Both sides name the same keys, only in other words: the keys are compared.
  bool SameKeys = false;
};

// 32 entries set SameKeys, and the last test of the file expects at least that many. For the
// others only the existence of both lists is checked. AISTimeStamps is one of them: our rows for
// the seconds 0 to 59 would show up as keys only ours.
const TUncomparedList CanboatUncomparedLists[] = {
    {"AISModeFlags", "AIS_MODE", "ours words every value out in full", true},
    {"AISTimeStamps", "TIME_STAMP", "ours names the seconds 0 to 59 too"},
    {"AcknowledgeStatuses", "YES_NO", "ours says what yes and no mean for the field", true},
    {"AlertSupportFlags", "YES_NO", "ours says what yes and no mean for the field", true},
    {"AssignedModeFlags", "AIS_ASSIGNED_MODE", "ours words every value out in full", true},
    {"AtoNTypes", "ATON_TYPE", "ours words the marks in full", true},
    {"BatteryChemistries", "BATTERY_CHEMISTRY", "ours names the batteries, canboat the elements", true},
    {"BrowsingMethods", "ENTERTAINMENT_GROUP_BITFIELD", "ours names the methods without \"Name\""},
    {"CalculationTypes", "BEARING_MODE", "ours words every value out in full", true},
    {"ChannelLockStatuses", "YES_NO", "ours says what yes and no mean for the field", true},
    {"ChargeModes", "CHARGER_MODE", "ours adds \"mode\" to every value", true},
    {"ClassBBandFlags", "AIS_BAND", "ours words every value out in full", true},
    {"ClassBDSCFlags", "YES_NO", "ours says what yes and no mean for the field", true},
    {"ClassBDisplayFlags", "YES_NO", "ours says what yes and no mean for the field", true},
    {"ClassBMsg22Flags", "YES_NO", "ours says what yes and no mean for the field", true},
    {"ClassBUnitFlags", "AIS_TYPE", "ours words every value out in full", true},
    {"CommunicationStateFlags", "AIS_COMMUNICATION_STATE", "ours words every value out in full", true},
    {"ConnectionFunctionCodes", "ISO_COMMAND", "ours words the abbreviations out"},
    {"ConverterTemperatureStates", "GOOD_WARNING_ERROR", "ours says what is good or wrong"},
    {"DGNSSModes", "DGNSS_MODE", "ours names the correction sources; canboat's list means other things"},
    {"EnvironmentalTemperatureSources", "TEMPERATURE_SOURCE", "ours names the place without \"Temperature\""},
    {"EscalationStatuses", "YES_NO", "ours says what yes and no mean for the field", true},
    {"GroupFunctionCodes", "GROUP_FUNCTION", "ours adds \"message\" to the first three", true},
    {"IsoAcknowledgmentControls", "ISO_CONTROL", "ours words the abbreviations out"},
    {"LowDCVoltageStates", "GOOD_WARNING_ERROR", "ours says what is good or wrong"},
    {"ManufacturerCodes", "MANUFACTURER_CODE", "ours has the short names the program shows, for fewer makers"},
    {"NominalVoltages", "BATTERY_VOLTAGE", "\"Volts\" here, \"V\" in canboat", true},
    {"OffPositionIndicators", "YES_NO", "ours says what yes and no mean for the field", true},
    {"OverloadStates", "GOOD_WARNING_ERROR", "ours says what is good or wrong"},
    {"PGNErrorCodes", "PGN_ERROR_CODE", "ours words every value out in full", true},
    {"PGNListFunctionCodes", "PGN_LIST_FUNCTION", "ours adds \"message\" to every value", true},
    {"ParameterErrorCodes", "PARAMETER_FIELD", "ours words every value out in full", true},
    {"PositionAccuracies", "POSITION_ACCURACY", "ours gives the limit of each accuracy", true},
    {"RAIMFlags", "RAIM_FLAG", "ours begins every value with \"RAIM\"", true},
    {"RippleStates", "GOOD_WARNING_ERROR", "ours says what is good or wrong"},
    {"RodeTypes", "RODE_TYPE", "ours names the rode without \"presently detected\"", true},
    {"SatelliteStatuses", "SATELLITE_STATUS", "ours words every value out in full", true},
    {"ShipCargoTypes", "SHIP_TYPE", "ours refers the ranges to ITU-R M.1371"},
    {"TemperatureSources", "TEMPERATURE_SOURCE", "ours names the place without \"Temperature\""},
    {"TemporarySilenceStatuses", "YES_NO", "ours says what yes and no mean for the field", true},
    {"TransmissionIntervalErrorCodes", "TRANSMISSION_INTERVAL", "ours words every value out in full", true},
    {"VirtualAtoNFlags", "YES_NO", "ours says what yes and no mean for the field", true},
    {"VolumeChanges", "ENTERTAINMENT_VOLUME_CONTROL", "ours adds \"volume\" to every value", true},
    {"WindReferences", "WIND_REFERENCE", "ours abbreviates the references", true},
    {"WindlassMotionStatuses", "WINDLASS_MOTION", "ours names the motion without \"occurring\"", true},
};

// Lower-case letters and digits only: case, blanks and punctuation are not compared.
std::string Folded(std::string_view text) {
  // "industrial - process" becomes "industrialprocess". "Correlation (ultra sound)" becomes
  // "correlationultrasound", which still differs from "ultrasound", so SpeedSensorTypes 3 needs
  // its entry. The casts to unsigned char are needed because std::isalnum and std::tolower are
  // undefined for a negative char, which a byte of a UTF-8 letter can be.
  std::string out;
  for (const char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)))
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Texts of codes that canboat leaves unnamed.
bool IsPlaceholder(std::string_view text) {
  // Entries have to be written in folded form, as they are looked up with Folded(text): "reserved
  // for SAE" is found as "reservedforsae", whereas an entry with a blank or a capital would match
  // nothing.
  static const std::set<std::string> placeholders = {"reserved",    "reservedforsae", "reservedforfutureuse",
                                                     "na",          "error",          "dataoutofrange",
                                                     "userdefined", "unsupported"};
  // The whole folded text must match, not just its beginning: "reserved for regional, see ITU-R
  // M.1371" is no placeholder, and neither is an empty text.
  return placeholders.count(Folded(text)) > 0;
}

// GoogleTest makes a new object of this class for each test, so the two maps start empty and each
// test loads the catalogue itself. The compiled-in tables are global and are filled once for the
// suite.
class EnumCanboat : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FillEnumDescriptions();
    FillAlertEnumDescriptions();
  }

  // canboat's lookups by name: key (value or bit number) to text.
  using TLookups = std::map<std::string, std::map<uint64_t, std::string>>;

  // False (the test skipped or failed) when the catalogue is not there.
  bool LoadCatalogue() {
    // No module directory and no readable file both give false, which the tests turn into their
    // missing-peer message. A file that opens but is not valid JSON makes json::parse throw, so a
    // damaged catalogue fails the test instead of counting as absent.
    const std::optional<fs::path> modules = test::FindPeerModules();
    if (!modules) return false;
    std::ifstream file(*modules / "@canboat/pgns/canboat.json");
    if (!file) return false;
    const json catalogue = json::parse(file);
    // Each text is filed under lookup name, then value. A lookup enters the map with its first
    // value, so one with no values stays absent and counts as missing. If a value occurred twice
    // in a lookup, the later text would stand.
    for (const json& list : catalogue["LookupEnumerations"])
      for (const json& v : list["EnumValues"]) Values[list["Name"]][v["Value"].get<uint64_t>()] = v["Name"];
    // Bit lookups use other member names (EnumBitValues, Bit) and get a map of their own. The key
    // is the bit number, not the mask: bit 3 is key 3, not 8, as in our bit lists.
    for (const json& list : catalogue["LookupBitEnumerations"])
      for (const json& v : list["EnumBitValues"]) Bits[list["Name"]][v["Bit"].get<uint64_t>()] = v["Name"];
    return true;
  }

  TLookups Values, Bits;
};

// The keys of both sides are joined and each is settled in a fixed order: a key only ours may pass
// as a placeholder, a shared key passes when the folded texts agree, and what remains must be a
// listed difference. ADD_FAILURE lets the loop go on, so one run shows every differing key; a
// missing list or lookup ends the test.
TEST_F(EnumCanboat, CompiledListsHoldCanboatsKeysAndTexts) {
  if (!LoadCatalogue()) TW_PEER_MISSING() << "npm peer @canboat/pgns not installed (scripts/install-test-peers.sh)";

  std::set<const TTextDifference*> seen;
  // Has a side effect: a hit records the entry in seen as needed. It must therefore be asked last,
  // when the placeholder and text checks have not settled the key. Asked earlier, it would also
  // mark entries whose key agrees, and the closing loop could no longer tell that they are out of
  // date.
  const auto known = [&](const char* list, uint64_t key) -> bool {
    for (const TTextDifference& k : CanboatTextDifferences) {
      if (std::string_view(k.List) == list && k.Key == key) {
        seen.insert(&k);
        return true;
      }
    }
    return false;
  };

  for (const TListPair& pair : CanboatComparedLists) {
    SCOPED_TRACE(std::string(pair.Ours) + " / canboat " + pair.Theirs);
    const TN2kEnumDescriptions* ours = FindCompiledEnumDescriptions(pair.Ours);
    // ASSERT, because the pointer is followed below. It leaves the whole test, so the closing loop
    // does not run either.
    ASSERT_NE(ours, nullptr);
    const TLookups& lookups = pair.Bits ? Bits : Values;
    const auto theirsIt = lookups.find(pair.Theirs);
    ASSERT_NE(theirsIt, lookups.end()) << "canboat has no such lookup";
    const std::map<uint64_t, std::string>& theirs = theirsIt->second;

    // The set holds each key once and in rising order. AISTransceiverInfos has 0 to 4 in ours and
    // 5 only in canboat's; a walk over our keys alone would miss key 5.
    std::set<uint64_t> keys;
    for (const uint64_t key : ours->SortedKeys()) keys.insert(key);
    for (const auto& [key, text] : theirs) keys.insert(key);
    for (const uint64_t key : keys) {
      // HasKey is needed because Description gives "unknown" for a key without a row, and that can
      // also be the text of a real row, as at VideoFormats 13.
      const bool oursHas = ours->HasKey(key);
      const std::string text = oursHas ? ours->Description(key) : std::string();
      const auto their = theirs.find(key);
      // The key can only have come from our list, so text is the text of a real row. The
      // placeholder check comes first and || stops there, so an entry for a placeholder key is
      // never marked as needed. DeviceClasses 126, "lighting", is no placeholder and passes
      // through its entry.
      if (their == theirs.end()) {
        if (IsPlaceholder(text) || known(pair.Ours, key)) continue;
        ADD_FAILURE() << "key " << key << ": ours \"" << text << "\", canboat has none";
        continue;
      }
      if (oursHas && Folded(text) == Folded(their->second)) continue;
      if (known(pair.Ours, key)) continue;
      ADD_FAILURE() << "key " << key << ": ours " << (oursHas ? "\"" + text + "\"" : std::string("none"))
                    << ", canboat \"" << their->second << "\"";
    }
  }

  // Has to follow the loop over all pairs, when seen is complete. An entry left over after its key
  // came to agree would otherwise stay and hide a later difference at that key.
  for (const TTextDifference& k : CanboatTextDifferences)
    EXPECT_TRUE(seen.count(&k)) << "a listed difference no longer occurs: " << k.List << " " << k.Key << ": " << k.Why;
}

// The lists left out name lists that exist on both sides, so that the list stays true.
TEST_F(EnumCanboat, UncomparedListsExistOnBothSides) {
  if (!LoadCatalogue()) TW_PEER_MISSING() << "npm peer @canboat/pgns not installed (scripts/install-test-peers.sh)";
  for (const TUncomparedList& u : CanboatUncomparedLists) {
    EXPECT_NE(FindCompiledEnumDescriptions(u.Ours), nullptr) << u.Ours;
    EXPECT_TRUE(Values.count(u.Theirs) || Bits.count(u.Theirs)) << u.Theirs;
    // Only our names must be unique between the two tables; canboat's may occur in both.
    // EXPECT_STRNE compares the characters, where EXPECT_NE would compare addresses.
    for (const TListPair& pair : CanboatComparedLists) EXPECT_STRNE(pair.Ours, u.Ours) << "listed twice";
  }
}

// The lists left out only for their wording name the keys canboat's lookup names, no more and no fewer (codes
// with a placeholder text left out, as canboat leaves them unnamed): a key removed or added on either side shows.
TEST_F(EnumCanboat, UncomparedListsWordedTheirOwnWayHoldCanboatsKeys) {
  if (!LoadCatalogue()) TW_PEER_MISSING() << "npm peer @canboat/pgns not installed (scripts/install-test-peers.sh)";
  // Counts the lists that reach the end of the loop, so that the test cannot pass by skipping
  // entries.
  int compared = 0;
  for (const TUncomparedList& u : CanboatUncomparedLists) {
    if (!u.SameKeys) continue;
    SCOPED_TRACE(std::string(u.Ours) + " / canboat " + u.Theirs);
    const TN2kEnumDescriptions* ours = FindCompiledEnumDescriptions(u.Ours);
    ASSERT_NE(ours, nullptr);
    // A name found among the value lookups is taken from there, any other is sought in Bits. A
    // name in neither map is therefore not found in Bits and is reported by the ASSERT below.
    const TLookups& lookups = Values.count(u.Theirs) ? Values : Bits;
    const auto theirsIt = lookups.find(u.Theirs);
    ASSERT_NE(theirsIt, lookups.end()) << "canboat has no such lookup";
    // Placeholders are dropped from both sides, unlike in the text comparison, where only ours are
    // let through. A code with a real name on one side and a placeholder on the other stays in one
    // set only and fails.
    std::set<uint64_t> ourKeys, theirKeys;
    for (const uint64_t key : ours->SortedKeys())
      if (!IsPlaceholder(ours->Description(key))) ourKeys.insert(key);
    for (const auto& [key, text] : theirsIt->second)
      if (!IsPlaceholder(text)) theirKeys.insert(key);
    // One pass for each direction, so that the message says which side has the extra key. With {0,
    // 1} ours and {0, 1, 2} canboat's, this pass is quiet and the next one reports key 2.
    for (const uint64_t key : ourKeys)
      EXPECT_TRUE(theirKeys.count(key)) << "key " << key << " (\"" << ours->Description(key) << "\") only ours";
    for (const uint64_t key : theirKeys)
      EXPECT_TRUE(ourKeys.count(key)) << "key " << key << " (\"" << theirsIt->second.at(key) << "\") only canboat's";
    ++compared;
  }
  // Clearing SameKeys on one of the 32 marked entries gives 31 and fails here, even if all lists
  // still compared agree. Marking further entries is allowed.
  EXPECT_GE(compared, 32);
}

}  // namespace enum_canboat_test

}  // namespace
}  // namespace tidewell
