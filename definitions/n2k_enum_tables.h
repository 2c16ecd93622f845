#pragma once

// The compiled-in NMEA 2000 enumeration tables: manufacturer codes, industry groups, device classes and
// their device functions, and the code lists of the PGN fields.
//
// Each table is reached through its process-wide variable below (nullptr until FillEnumDescriptions ran)
// or by the same name through FindCompiledEnumDescriptions (definitions/compiled_enums.h). After start-up
// they are read without locks from any thread; the only tables written later are ManufacturerCodes (by the
// user definitions, while the program starts) and N2kSatellitePRNs, which guards itself
// (definitions/satellite_prns.h).

#include <cstdint>
#include <string>
#include <vector>

#include "messages/n2k_enum_descriptions.h"

namespace tidewell {

// Builds every table of this header once; later calls do nothing.
void FillEnumDescriptions();

// The device-function table of a device class, or nullptr for a class without functions (such as 0).
TN2kEnumDescriptions* DeviceFunctionsOfClass(uint8_t DeviceClass);

// Pick lists: each line is the key right-aligned to five places, ", " and the text, in ascending key order.
// Appends the manufacturer codes without clearing Strings; returns the codes in line order.
std::vector<uint64_t> ListManufacturerCodes(std::vector<std::string>& Strings);
// Clears Strings, then lists the device classes.
void ListDeviceClasses(std::vector<std::string>& Strings);
// Clears Strings, then lists the functions of the device class; stays empty for a class without functions.
void ListDeviceFunctions(uint8_t DeviceClass, std::vector<std::string>& Strings);
// Appends the industry groups without clearing Strings.
void ListIndustryGroups(std::vector<std::string>& Strings);

// Bit-set fields have tables keyed by bit number from 0 upward without gaps: EngineStatus1Bits,
// EngineStatus2Bits, TransmissionStatusBits, ThrusterMotorEvents, ThrusterControlEvents,
// WindlassMonitoringEvents, WindlassControlEvents, WindlassOperatingEvents, SourceCapabilities,
// BrowsingMethods, RepeatSupports, ShuffleSupports.

// Network and device lists.
extern TN2kEnumDescriptions* ManufacturerCodes;
extern TN2kEnumDescriptions* IndustryGroups;
extern TN2kEnumDescriptions* DeviceClasses;

// Code lists of the PGN fields.
extern TN2kEnumDescriptions* IsoAcknowledgmentControls;
extern TN2kEnumDescriptions* GroupFunctionCodes;
extern TN2kEnumDescriptions* PGNListFunctionCodes;
extern TN2kEnumDescriptions* YesNoValues;
extern TN2kEnumDescriptions* EnableStates;
extern TN2kEnumDescriptions* DataModes;
extern TN2kEnumDescriptions* TideDirections;
extern TN2kEnumDescriptions* TidalCurrentStates;
extern TN2kEnumDescriptions* GNSSModes;
extern TN2kEnumDescriptions* DGNSSModes;
extern TN2kEnumDescriptions* TimeSources;
extern TN2kEnumDescriptions* GNSSMethods;
extern TN2kEnumDescriptions* RangeResidualModes;
extern TN2kEnumDescriptions* DirectionReferences;
extern TN2kEnumDescriptions* CalculationTypes;
extern TN2kEnumDescriptions* SatelliteStatuses;
extern TN2kEnumDescriptions* DirectionOrders;
extern TN2kEnumDescriptions* TurnModes;
extern TN2kEnumDescriptions* SteeringModes;
extern TN2kEnumDescriptions* NavigationalStatuses;
extern TN2kEnumDescriptions* PositionAccuracies;
extern TN2kEnumDescriptions* RepeatIndicators;
extern TN2kEnumDescriptions* AISTimeStamps;
extern TN2kEnumDescriptions* RAIMFlags;
extern TN2kEnumDescriptions* PositioningDeviceTypes;
extern TN2kEnumDescriptions* ShipCargoTypes;
extern TN2kEnumDescriptions* WindReferences;
extern TN2kEnumDescriptions* EngineStatus1Bits;
extern TN2kEnumDescriptions* GNSSTypes;
extern TN2kEnumDescriptions* FluidTypes;
extern TN2kEnumDescriptions* GNSSIntegrities;
extern TN2kEnumDescriptions* StationHealths;
extern TN2kEnumDescriptions* TransmissionStatusBits;
extern TN2kEnumDescriptions* GearPositions;
extern TN2kEnumDescriptions* EngineStatus2Bits;
extern TN2kEnumDescriptions* EnvironmentalTemperatureSources;
extern TN2kEnumDescriptions* VariationSources;
extern TN2kEnumDescriptions* RouteDirections;
extern TN2kEnumDescriptions* DTEFlags;
extern TN2kEnumDescriptions* CommunicationStateFlags;
extern TN2kEnumDescriptions* AISTransceiverInfos;
extern TN2kEnumDescriptions* ACAcceptabilities;
extern TN2kEnumDescriptions* ChargerOperatingStates;
extern TN2kEnumDescriptions* ChargeModes;
extern TN2kEnumDescriptions* InverterOperatingStates;
extern TN2kEnumDescriptions* ACLines;
extern TN2kEnumDescriptions* ChargingAlgorithms;
extern TN2kEnumDescriptions* Waveforms;
extern TN2kEnumDescriptions* BatteryTemperatures;
extern TN2kEnumDescriptions* BatteryTypes;
extern TN2kEnumDescriptions* NominalVoltages;
extern TN2kEnumDescriptions* BatteryChemistries;
extern TN2kEnumDescriptions* DCSourceTypes;
extern TN2kEnumDescriptions* PressureSources;
extern TN2kEnumDescriptions* TemperatureSources;
extern TN2kEnumDescriptions* HumiditySources;
extern TN2kEnumDescriptions* SpeedSensorTypes;
extern TN2kEnumDescriptions* ClassBUnitFlags;
extern TN2kEnumDescriptions* ClassBDisplayFlags;
extern TN2kEnumDescriptions* ClassBDSCFlags;
extern TN2kEnumDescriptions* ClassBBandFlags;
extern TN2kEnumDescriptions* ClassBMsg22Flags;
extern TN2kEnumDescriptions* AISModeFlags;
extern TN2kEnumDescriptions* AtoNTypes;
extern TN2kEnumDescriptions* OffPositionIndicators;
extern TN2kEnumDescriptions* VirtualAtoNFlags;
extern TN2kEnumDescriptions* AssignedModeFlags;
// Satellite names by PRN (8 bits), added while the program runs; empty when built.
extern TN2kEnumDescriptions* N2kSatellitePRNs;
extern TN2kEnumDescriptions* ConverterTemperatureStates;
extern TN2kEnumDescriptions* OverloadStates;
extern TN2kEnumDescriptions* LowDCVoltageStates;
extern TN2kEnumDescriptions* RippleStates;
extern TN2kEnumDescriptions* LanguageIDs;
extern TN2kEnumDescriptions* MOBPositionSources;
extern TN2kEnumDescriptions* MOBBatteryStatuses;
extern TN2kEnumDescriptions* DelaySources;
extern TN2kEnumDescriptions* CANControllerStates;
extern TN2kEnumDescriptions* EquipmentStatuses;
extern TN2kEnumDescriptions* AISPositionLatencyFlags;
extern TN2kEnumDescriptions* AVSourceTypes;
extern TN2kEnumDescriptions* PlayStatuses;
extern TN2kEnumDescriptions* RepeatStatuses;
extern TN2kEnumDescriptions* ShuffleStatuses;
extern TN2kEnumDescriptions* ThumbsStates;
extern TN2kEnumDescriptions* LibraryDataTypes;
extern TN2kEnumDescriptions* ZoneNumbers;
extern TN2kEnumDescriptions* LibraryIDTypes;
extern TN2kEnumDescriptions* DefaultSettingsCommands;
extern TN2kEnumDescriptions* TunerRegions;
extern TN2kEnumDescriptions* VolumeChanges;
extern TN2kEnumDescriptions* EQPresetTypes;
extern TN2kEnumDescriptions* AudioFilterSettings;
extern TN2kEnumDescriptions* SourceCapabilities;
extern TN2kEnumDescriptions* BrowsingMethods;
extern TN2kEnumDescriptions* RepeatSupports;
extern TN2kEnumDescriptions* BluetoothPairingStatuses;
extern TN2kEnumDescriptions* BluetoothDeviceStatuses;
extern TN2kEnumDescriptions* ShuffleSupports;
extern TN2kEnumDescriptions* VideoFormats;
extern TN2kEnumDescriptions* ZoneChannels;
extern TN2kEnumDescriptions* ChannelLockStatuses;
extern TN2kEnumDescriptions* ThrusterMotorEvents;
extern TN2kEnumDescriptions* ThrusterDirectionControls;
extern TN2kEnumDescriptions* ThrusterRetractControls;
extern TN2kEnumDescriptions* ThrusterControlEvents;
extern TN2kEnumDescriptions* WindlassMonitoringEvents;
extern TN2kEnumDescriptions* WindlassControlEvents;
extern TN2kEnumDescriptions* WindlassMotionStatuses;
extern TN2kEnumDescriptions* RodeTypes;
extern TN2kEnumDescriptions* DockingStatuses;
extern TN2kEnumDescriptions* WindlassOperatingEvents;
extern TN2kEnumDescriptions* WindlassDirectionControls;
extern TN2kEnumDescriptions* MotorPowerTypes;
extern TN2kEnumDescriptions* SpeedControlTypes;
extern TN2kEnumDescriptions* ConnectionFunctionCodes;
extern TN2kEnumDescriptions* PilotModes;
extern TN2kEnumDescriptions* PowerFactorStates;
extern TN2kEnumDescriptions* PGNErrorCodes;
extern TN2kEnumDescriptions* TransmissionIntervalErrorCodes;
extern TN2kEnumDescriptions* ParameterErrorCodes;

}  // namespace tidewell
