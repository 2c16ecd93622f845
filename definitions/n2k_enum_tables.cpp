/*
 * Defines the table pointers the program reads and fills them all in a single pass at start-up.
 * FillEnumDescriptions takes the constant row lists, has BuildEnumList create the named tables and
 * set their pointers, and creates the device-function tables itself, storing them in an array
 * indexed by device class. The list functions then turn finished tables into text lines for
 * selection. Until the fill has run, pointers and array slots are nullptr, which the list
 * functions treat as an empty list. Nothing here locks on reading, so the fill has to finish
 * before other threads use the tables.
 */
#include "definitions/n2k_enum_tables.h"

#include <array>
#include <mutex>

#include "definitions/compiled_enums.h"
#include "definitions/n2k_enum_rows.h"

namespace tidewell {

// These pointers are initialised with a constant, so they are already nullptr before any
// constructor of a global object runs. No assignment to them appears below: BuildEnumList writes
// them through the addresses kept in the row lists. A variable without an entry in those lists
// would stay nullptr.
TN2kEnumDescriptions* ManufacturerCodes = nullptr;
TN2kEnumDescriptions* IndustryGroups = nullptr;
TN2kEnumDescriptions* DeviceClasses = nullptr;
TN2kEnumDescriptions* IsoAcknowledgmentControls = nullptr;
TN2kEnumDescriptions* GroupFunctionCodes = nullptr;
TN2kEnumDescriptions* PGNListFunctionCodes = nullptr;
TN2kEnumDescriptions* YesNoValues = nullptr;
TN2kEnumDescriptions* EnableStates = nullptr;
TN2kEnumDescriptions* DataModes = nullptr;
TN2kEnumDescriptions* TideDirections = nullptr;
TN2kEnumDescriptions* TidalCurrentStates = nullptr;
TN2kEnumDescriptions* GNSSModes = nullptr;
TN2kEnumDescriptions* DGNSSModes = nullptr;
TN2kEnumDescriptions* TimeSources = nullptr;
TN2kEnumDescriptions* GNSSMethods = nullptr;
TN2kEnumDescriptions* RangeResidualModes = nullptr;
TN2kEnumDescriptions* DirectionReferences = nullptr;
TN2kEnumDescriptions* CalculationTypes = nullptr;
TN2kEnumDescriptions* SatelliteStatuses = nullptr;
TN2kEnumDescriptions* DirectionOrders = nullptr;
TN2kEnumDescriptions* TurnModes = nullptr;
TN2kEnumDescriptions* SteeringModes = nullptr;
TN2kEnumDescriptions* NavigationalStatuses = nullptr;
TN2kEnumDescriptions* PositionAccuracies = nullptr;
TN2kEnumDescriptions* RepeatIndicators = nullptr;
TN2kEnumDescriptions* AISTimeStamps = nullptr;
TN2kEnumDescriptions* RAIMFlags = nullptr;
TN2kEnumDescriptions* PositioningDeviceTypes = nullptr;
TN2kEnumDescriptions* ShipCargoTypes = nullptr;
TN2kEnumDescriptions* WindReferences = nullptr;
TN2kEnumDescriptions* EngineStatus1Bits = nullptr;
TN2kEnumDescriptions* GNSSTypes = nullptr;
TN2kEnumDescriptions* FluidTypes = nullptr;
TN2kEnumDescriptions* GNSSIntegrities = nullptr;
TN2kEnumDescriptions* StationHealths = nullptr;
TN2kEnumDescriptions* TransmissionStatusBits = nullptr;
TN2kEnumDescriptions* GearPositions = nullptr;
TN2kEnumDescriptions* EngineStatus2Bits = nullptr;
TN2kEnumDescriptions* EnvironmentalTemperatureSources = nullptr;
TN2kEnumDescriptions* VariationSources = nullptr;
TN2kEnumDescriptions* RouteDirections = nullptr;
TN2kEnumDescriptions* DTEFlags = nullptr;
TN2kEnumDescriptions* CommunicationStateFlags = nullptr;
TN2kEnumDescriptions* AISTransceiverInfos = nullptr;
TN2kEnumDescriptions* ACAcceptabilities = nullptr;
TN2kEnumDescriptions* ChargerOperatingStates = nullptr;
TN2kEnumDescriptions* ChargeModes = nullptr;
TN2kEnumDescriptions* InverterOperatingStates = nullptr;
TN2kEnumDescriptions* ACLines = nullptr;
TN2kEnumDescriptions* ChargingAlgorithms = nullptr;
TN2kEnumDescriptions* Waveforms = nullptr;
TN2kEnumDescriptions* BatteryTemperatures = nullptr;
TN2kEnumDescriptions* BatteryTypes = nullptr;
TN2kEnumDescriptions* NominalVoltages = nullptr;
TN2kEnumDescriptions* BatteryChemistries = nullptr;
TN2kEnumDescriptions* DCSourceTypes = nullptr;
TN2kEnumDescriptions* PressureSources = nullptr;
TN2kEnumDescriptions* TemperatureSources = nullptr;
TN2kEnumDescriptions* HumiditySources = nullptr;
TN2kEnumDescriptions* SpeedSensorTypes = nullptr;
TN2kEnumDescriptions* ClassBUnitFlags = nullptr;
TN2kEnumDescriptions* ClassBDisplayFlags = nullptr;
TN2kEnumDescriptions* ClassBDSCFlags = nullptr;
TN2kEnumDescriptions* ClassBBandFlags = nullptr;
TN2kEnumDescriptions* ClassBMsg22Flags = nullptr;
TN2kEnumDescriptions* AISModeFlags = nullptr;
TN2kEnumDescriptions* AtoNTypes = nullptr;
TN2kEnumDescriptions* OffPositionIndicators = nullptr;
TN2kEnumDescriptions* VirtualAtoNFlags = nullptr;
TN2kEnumDescriptions* AssignedModeFlags = nullptr;
TN2kEnumDescriptions* N2kSatellitePRNs = nullptr;
TN2kEnumDescriptions* ConverterTemperatureStates = nullptr;
TN2kEnumDescriptions* OverloadStates = nullptr;
TN2kEnumDescriptions* LowDCVoltageStates = nullptr;
TN2kEnumDescriptions* RippleStates = nullptr;
TN2kEnumDescriptions* LanguageIDs = nullptr;
TN2kEnumDescriptions* MOBPositionSources = nullptr;
TN2kEnumDescriptions* MOBBatteryStatuses = nullptr;
TN2kEnumDescriptions* DelaySources = nullptr;
TN2kEnumDescriptions* CANControllerStates = nullptr;
TN2kEnumDescriptions* EquipmentStatuses = nullptr;
TN2kEnumDescriptions* AISPositionLatencyFlags = nullptr;
TN2kEnumDescriptions* AVSourceTypes = nullptr;
TN2kEnumDescriptions* PlayStatuses = nullptr;
TN2kEnumDescriptions* RepeatStatuses = nullptr;
TN2kEnumDescriptions* ShuffleStatuses = nullptr;
TN2kEnumDescriptions* ThumbsStates = nullptr;
TN2kEnumDescriptions* LibraryDataTypes = nullptr;
TN2kEnumDescriptions* ZoneNumbers = nullptr;
TN2kEnumDescriptions* LibraryIDTypes = nullptr;
TN2kEnumDescriptions* DefaultSettingsCommands = nullptr;
TN2kEnumDescriptions* TunerRegions = nullptr;
TN2kEnumDescriptions* VolumeChanges = nullptr;
TN2kEnumDescriptions* EQPresetTypes = nullptr;
TN2kEnumDescriptions* AudioFilterSettings = nullptr;
TN2kEnumDescriptions* SourceCapabilities = nullptr;
TN2kEnumDescriptions* BrowsingMethods = nullptr;
TN2kEnumDescriptions* RepeatSupports = nullptr;
TN2kEnumDescriptions* BluetoothPairingStatuses = nullptr;
TN2kEnumDescriptions* BluetoothDeviceStatuses = nullptr;
TN2kEnumDescriptions* ShuffleSupports = nullptr;
TN2kEnumDescriptions* VideoFormats = nullptr;
TN2kEnumDescriptions* ZoneChannels = nullptr;
TN2kEnumDescriptions* ChannelLockStatuses = nullptr;
TN2kEnumDescriptions* ThrusterMotorEvents = nullptr;
TN2kEnumDescriptions* ThrusterDirectionControls = nullptr;
TN2kEnumDescriptions* ThrusterRetractControls = nullptr;
TN2kEnumDescriptions* ThrusterControlEvents = nullptr;
TN2kEnumDescriptions* WindlassMonitoringEvents = nullptr;
TN2kEnumDescriptions* WindlassControlEvents = nullptr;
TN2kEnumDescriptions* WindlassMotionStatuses = nullptr;
TN2kEnumDescriptions* RodeTypes = nullptr;
TN2kEnumDescriptions* DockingStatuses = nullptr;
TN2kEnumDescriptions* WindlassOperatingEvents = nullptr;
TN2kEnumDescriptions* WindlassDirectionControls = nullptr;
TN2kEnumDescriptions* MotorPowerTypes = nullptr;
TN2kEnumDescriptions* SpeedControlTypes = nullptr;
TN2kEnumDescriptions* ConnectionFunctionCodes = nullptr;
TN2kEnumDescriptions* PilotModes = nullptr;
TN2kEnumDescriptions* PowerFactorStates = nullptr;
TN2kEnumDescriptions* PGNErrorCodes = nullptr;
TN2kEnumDescriptions* TransmissionIntervalErrorCodes = nullptr;
TN2kEnumDescriptions* ParameterErrorCodes = nullptr;

namespace {

// Device-function tables by device class.
std::array<TN2kEnumDescriptions*, 256> DeviceFunctionTables{};

}  // namespace

// The network lists come first, then the first field list, the device functions and the remaining
// field lists. This order also fixes the order of CompiledEnumDescriptionNames, in which the
// device-function tables do not appear because they are never registered.
void FillEnumDescriptions() {
  static std::once_flag built;
  // A second thread that calls while the build is running waits here until it is complete, so a
  // return from this function means the tables are there. If the build throws, the flag stays
  // unset and the next call runs the whole block again.
  std::call_once(built, [] {
    N2kEnumDescriptionsByName();  // the registry of named tables exists from here on
    for (const TEnumListSource& list : N2kNetworkEnumLists()) BuildEnumList(list);
    const auto fieldLists = N2kFieldEnumLists();
    // Taking the front entry relies on the field list not being empty and on
    // IsoAcknowledgmentControls standing first in it. Reordering that list would build another
    // table at this point.
    BuildEnumList(fieldLists.front());  // IsoAcknowledgmentControls serves the network management too
    for (const TDeviceFunctionRows& functions : N2kDeviceFunctionRows()) {
      // The table is never deleted, as callers hold plain pointers to it until the process ends.
      // It bypasses BuildEnumList because it has no name and no variable to set.
      auto* table = new TN2kEnumDescriptions();
      AddEnumRows(*table, functions.Rows);
      DeviceFunctionTables[functions.DeviceClass] = table;
    }
    // Skips the entry already built above. Building it again would point its variable at a second
    // table while the lookup by name kept the first, so the two ways of access would disagree.
    for (const TEnumListSource& list : fieldLists.subspan(1)) BuildEnumList(list);
  });
}

// No range check is needed, since a uint8_t index cannot go past the 256 slots. Slots without a
// table hold nullptr: class 25 gives its table, classes 0 and 26 give nullptr.
TN2kEnumDescriptions* DeviceFunctionsOfClass(uint8_t DeviceClass) {
  return DeviceFunctionTables[DeviceClass];
}

// Lines and codes come from the same call, so they match by position, counted from the first
// appended line. If Strings already holds two lines, the first returned code belongs to
// Strings[2]. Before the tables are built, the result is empty and Strings is left untouched.
std::vector<uint64_t> ListManufacturerCodes(std::vector<std::string>& Strings) {
  if (ManufacturerCodes == nullptr) return {};
  return ManufacturerCodes->GetAsStrings(&Strings, true);
}

void ListDeviceClasses(std::vector<std::string>& Strings) {
  // Clearing comes before the null check, so old lines disappear even when there is no table yet.
  Strings.clear();
  if (DeviceClasses != nullptr) DeviceClasses->GetAsStrings(&Strings, true);
}

void ListDeviceFunctions(uint8_t DeviceClass, std::vector<std::string>& Strings) {
  Strings.clear();
  // The pointer is tested because many class numbers have no table. Class 90 gives the single line
  // "  130, HVAC"; class 0 leaves the list empty.
  if (TN2kEnumDescriptions* functions = DeviceFunctionsOfClass(DeviceClass)) functions->GetAsStrings(&Strings, true);
}

// Unlike the two functions above, this one keeps what Strings already holds, so calling it twice
// with the same vector lists the groups twice.
void ListIndustryGroups(std::vector<std::string>& Strings) {
  if (IndustryGroups != nullptr) IndustryGroups->GetAsStrings(&Strings, true);
}

}  // namespace tidewell
