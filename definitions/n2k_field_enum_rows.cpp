// The code lists of the PGN fields, in building order. Each list names the fields that show it.

#include "definitions/n2k_enum_rows.h"

#include "definitions/n2k_enum_tables.h"
#include "definitions/satellite_prns.h"

namespace tidewell {
namespace {

// Used by "control byte" (PGN 59392)
constexpr TEnumRow kIsoAcknowledgmentControls[] = {
    {0, "positive acknowledgment"},
    {1, "negative acknowledgment"},
    {2, "PGN supported but access denied"},
};

// Used by "group function code" (PGN 126208)
constexpr TEnumRow kGroupFunctionCodes[] = {
    {0, "request message"},   {1, "command message"}, {2, "acknowledge message"}, {3, "read fields"},
    {4, "read fields reply"}, {5, "write fields"},    {6, "write fields reply"},
};

// Used by "PGN list function code" (PGN 126464)
constexpr TEnumRow kPGNListFunctionCodes[] = {
    {0, "transmit PGN list message"},
    {1, "receive PGN list message"},
};

// Used by "rudder limit exceeded" (PGN 127237); "off-heading limit exceeded" (PGN 127237); "off-track limit exceeded"
// (PGN 127237); "override" (PGN 127237); "enable/disable" (PGN 127509); "supports equalization" (PGN 127513); "power
// enable" (PGN 128006, 128776); "anchor docking control" (PGN 128776); "mechanical lock" (PGN 128776); "deck and anchor
// wash" (PGN 128776); "anchor light" (PGN 128776); "navigation terminated" (PGN 129283); "perpendicular crossed" (PGN
// 129284); "arrival circle entered" (PGN 129284); "supplementary data available" (PGN 129285); "position/velocity
// filter" (PGN 129538); "in play queue" (PGN 130570); "thumbs supported" (PGN 130573); "source connected" (PGN 130573);
// "power" (PGN 130579, 130580); "mute" (PGN 130582); "forget bluetooth device" (PGN 130585); "discovering" (PGN 130585)
constexpr TEnumRow kYesNoValues[] = {
    {0, "no"},
    {1, "yes"},
    {2, "error"},
    {3, "NA"},
};

// Used by "alert control" (PGN 126986)
constexpr TEnumRow kEnableStates[] = {
    {0, "disabled"},
    {1, "enabled"},
    {2, "error"},
    {3, "NA"},
};

// Used by "mode" (PGN 130320, 130321, 130322, 130323); "XTE mode" (PGN 129283); "data mode" (PGN 130577)
constexpr TEnumRow kDataModes[] = {
    {0, "autonomous"}, {1, "differential, enhanced mode"},
    {2, "estimated"},  {3, "simulator"},
    {4, "manual"},     {5, 13, "reserved"},
    {14, "error"},     {15, "NA"},
};

// Used by "direction" (PGN 130320)
constexpr TEnumRow kTideDirections[] = {
    {0, "falling"},
    {1, "rising"},
    {2, "error"},
    {3, "NA"},
};

// Used by "state" (PGN 130322)
constexpr TEnumRow kTidalCurrentStates[] = {
    {0, "flood,"}, {1, "slack,"}, {2, "ebb,"}, {3, 5, "reserved"}, {6, "error"}, {7, "NA"},
};

// Used by "GNSS mode" (PGN 129538); "set mode" (PGN 129539); "op mode" (PGN 129539)
constexpr TEnumRow kGNSSModes[] = {
    {0, "1D"}, {1, "2D"}, {2, "3D"}, {3, "auto"}, {4, 5, "reserved"}, {6, "error"}, {7, "NA"},
};

// Used by "DGNSS mode" (PGN 129538)
constexpr TEnumRow kDGNSSModes[] = {
    {0, "off"},
    {1, "auto"},
    {2, "RTCM SC104 pseudorange corrections"},
    {3, "RTCA SC159 network corrections"},
    {4, "RTK Differential Corrections"},
    {5, "reserved"},
    {6, "error"},
    {7, "NA"},
};

// Used by "source" (PGN 126992)
constexpr TEnumRow kTimeSources[] = {
    {0, "GPS"},
    {1, "GLONASS"},
    {2, "Radio Station"},
    {3, "Local Cesium clock"},
    {4, "Local Rubidium clock"},
    {5, "Local Crystal clock"},
    {14, "reserved"},
    {15, "NA"},
};

// Used by "GNSS method" (PGN 129029)
constexpr TEnumRow kGNSSMethods[] = {
    {0, "no GNSS"},
    {1, "GNSS fix"},
    {2, "DGNSS fix"},
    {3, "precise GNSS"},
    {4, "RTK fixed integer"},
    {5, "RTK float"},
    {6, "estimated (DR) mode"},
    {7, "manual input"},
    {8, "simulate mode"},
    {14, "error"},
    {15, "NA"},
};

// Used by "mode" (PGN 129540)
constexpr TEnumRow kRangeResidualModes[] = {
    {0, "range residuals were used to calculate data"},
    {1, "range residuals were calculated after the position"},
    {2, "error"},
    {3, "NA"},
};

// Used by "COG reference" (PGN 127233); "heading reference" (PGN 127237); "reference" (PGN 127250, 129026);
// "course/bearing Ref." (PGN 129284); "set reference" (PGN 129291); "set/COG/heading ref." (PGN 130577)
constexpr TEnumRow kDirectionReferences[] = {
    {0, "true"},
    {1, "magnetic"},
    {2, "error"},
    {3, "NA"},
};

// Used by "calculation type" (PGN 129284)
constexpr TEnumRow kCalculationTypes[] = {
    {0, "great circle calculations"},
    {1, "rhumb line calculations"},
    {2, "error"},
    {3, "NA"},
};

// Used by "PRN Status" (PGN 129540)
constexpr TEnumRow kSatelliteStatuses[] = {
    {0, "not tracked"},
    {1, "tracked but not used in solution"},
    {2, "used in solution without differential corrections"},
    {3, "differential corrections available"},
    {4, "tracked with differential corrections"},
    {5, "used with differential corrections"},
    {6, 13, "reserved"},
    {14, "error"},
    {15, "NA"},
};

// Used by "commanded rudder direction" (PGN 127237); "direction order" (PGN 127245)
constexpr TEnumRow kDirectionOrders[] = {
    {0, "no order"},
    {1, "move to starboard"},
    {2, "move to port"},
};

// Used by "turn mode" (PGN 127237)
constexpr TEnumRow kTurnModes[] = {
    {0, "rudder limit controlled"},
    {1, "turn rate controlled"},
    {2, "radius controlled"},
};

// Used by "steering mode" (PGN 127237)
constexpr TEnumRow kSteeringModes[] = {
    {0, "main steering"},   {1, "non-follow-up device"}, {2, "follow-up device"}, {3, "heading control standalone"},
    {4, "heading control"}, {5, "Track Control"},
};

// Used by "navigational status" (PGN 129038, 129813)
constexpr TEnumRow kNavigationalStatuses[] = {
    {0, "under way using engine"},
    {1, "at anchor"},
    {2, "not under command"},
    {3, "restricted manoeuvrability"},
    {4, "constrained by her draught"},
    {5, "moored"},
    {6, "aground"},
    {7, "engaged in fishing"},
    {8, "under way sailing"},
    {9, "reserved for ships carrying hazard or pollutant category C"},
    {10, "reserved for ships carrying hazard or pollutant category A"},
    {11, 14, "reserved for future use"},
    {15, "NA"},
};

// Used by "position accuracy" (PGN 129038, 129039, 129040, 129041, 129793, 129798, 129813)
constexpr TEnumRow kPositionAccuracies[] = {
    {0, "low accuracy > 10m"},
    {1, "high accuracy < 10m"},
};

// Used by "repeat indicator" (12 PGN definitions, 129038 ... 129813)
constexpr TEnumRow kRepeatIndicators[] = {
    {0, "default"},
    {1, "first retransmission"},
    {2, "second retransmission"},
    {3, "final retransmission"},
};

// Used by "time stamp" (PGN 129038, 129039, 129040, 129041, 129798)
constexpr TEnumRow kAISTimeStamps[] = {
    {0, 59, "UTC second when the report was generated"},
    {60, "time stamp not available"},
    {61, "positioning system is in manual input mode"},
    {62, "Electronic position fixing system operates in estimated"},
    {63, "positioning system is inoperative"},
};

// Used by "RAIM-flag" (PGN 129038, 129039, 129040, 129041, 129793, 129798, 129813)
constexpr TEnumRow kRAIMFlags[] = {
    {0, "RAIM not in use"},
    {1, "RAIM in use"},
};

// Used by "type of positioning device" (PGN 129040, 129041, 129793, 129794)
constexpr TEnumRow kPositioningDeviceTypes[] = {
    {0, "undefined"},
    {1, "GPS"},
    {2, "GLONASS"},
    {3, "combined GPS/GLONASS"},
    {4, "Loran-C"},
    {5, "Chayka"},
    {6, "integrated navigation system"},
    {7, "surveyed;"},
    {8, "Galilieo"},
    {9, 15, "reserved"},
};

// Used by "ship/cargo type" (PGN 129040)
constexpr TEnumRow kShipCargoTypes[] = {
    {0, "not available or no ship"},
    {1, 99, "see ITU-R M.1371"},
    {100, 199, "reserved for regional, see ITU-R M.1371"},
    {200, 255, "reserved for future"},
};

// Used by "wind reference" (PGN 130306, 130323)
constexpr TEnumRow kWindReferences[] = {
    {0, "true (ref. to north)"}, {1, "magnetic"}, {2, "apparent"}, {3, "true (boat ref.)"},
    {4, "true (water ref.)"},    {5, "reserved"}, {6, "error"},    {7, "NA"},
};

// Used by "status 1" (PGN 127489)
constexpr TEnumRow kEngineStatus1Bits[] = {
    {0, "check engine"},        {1, "over temperature"},   {2, "low oil pressure"},
    {3, "low oil level"},       {4, "low fuel pressure"},  {5, "low system voltage"},
    {6, "low coolant level"},   {7, "water flow"},         {8, "water in fuel"},
    {9, "charge indicator"},    {10, "preheat indicator"}, {11, "high boost pressure"},
    {12, "rev limit exceeded"}, {13, "egr system"},        {14, "throttle position sensor"},
    {15, "emergency stop"},
};

// Used by "GNSS type" (PGN 129029); "reference station type" (PGN 129029, 129549)
constexpr TEnumRow kGNSSTypes[] = {
    {0, "GPS"},    {1, "GLONASS"},    {2, "GPS+GLONASS"}, {3, "GPS+SBAS/WAAS"}, {4, "GPS+SBAS/WAAS+GLONASS"},
    {5, "Chayka"}, {6, "integrated"}, {7, "surveyed"},    {8, "Galileo"},
};

// Used by "fluid type" (PGN 127505)
constexpr TEnumRow kFluidTypes[] = {
    {0, "fuel"},
    {1, "water"},
    {2, "gray water"},
    {3, "live well"},
    {4, "oil"},
    {5, "black water"},
    {6, "fuel (gasoline)"},
    {7, "fuel (diesel)"},
    {8, "liquid petroleum gas (LPG)"},
    {9, "liquid natural gas (LNG)"},
    {10, "hydraulic oil"},
    {11, "raw water"},
    {12, 13, "reserved"},
    {14, "error"},
    {15, "NA"},
};

// Used by "integrity" (PGN 129029, 129545)
constexpr TEnumRow kGNSSIntegrities[] = {
    {0, "no integrity checking"},
    {1, "safe"},
    {2, "caution"},
    {3, "unsafe"},
};

// Used by "station health" (PGN 129549)
constexpr TEnumRow kStationHealths[] = {
    {0, "not working"},
    {1, "unmonitored"},
    {2, "healthy & operational"},
    {3, "healthy & in test mode"},
    {4, "in test mode - DO NOT USE"},
    {5, 15, "reserved"},
};

// Used by "status" (PGN 127493)
constexpr TEnumRow kTransmissionStatusBits[] = {
    {0, "check"}, {1, "over temperature"}, {2, "oil pressure"}, {3, "oil level"}, {4, "sail drive"},
};

// Used by "gear position" (PGN 127493)
constexpr TEnumRow kGearPositions[] = {
    {0, "forward"},
    {1, "neutral"},
    {2, "reverse"},
    {3, "NA"},
};

// Used by "status 2" (PGN 127489)
constexpr TEnumRow kEngineStatus2Bits[] = {
    {0, "warning level 1"},       {1, "warning level 2"},
    {2, "power reduction"},       {3, "maintenance needed"},
    {4, "engine comm error"},     {5, "sub or secondary throttle"},
    {6, "neutral start protect"}, {7, "engine shutting down"},
    {8, "sensor malfunction"},    {9, "aftertreatment system cleaning active"},
};

// Used by "temperature source" (PGN 130311)
constexpr TEnumRow kEnvironmentalTemperatureSources[] = {
    {0, "sea"}, {1, "outside"}, {2, "inside"}, {3, "engine room"}, {4, "main cabin"}, {5, 30, "reserved"}, {31, "NA"},
};

// Used by "source" (PGN 127258)
constexpr TEnumRow kVariationSources[] = {
    {0, "manual"},  {1, "automatic chart"}, {2, "automatic table"}, {3, "automatic calc"},
    {4, "WMM2000"}, {5, "WMM2005"},         {6, "WMM2010"},         {7, "WMM2015"},
    {8, "WMM2020"}, {9, "reserved"},        {14, "reserved"},       {15, "NA"},
};

// Used by "navigation direction in route" (PGN 129285)
constexpr TEnumRow kRouteDirections[] = {
    {0, "forward"}, {1, "reverse,"}, {2, 5, "reserved"}, {6, "error"}, {7, "NA"},
};

// Used by "data terminal equipment (DTE)" (PGN 129040, 129794, 129798)
constexpr TEnumRow kDTEFlags[] = {
    {0, "available"},
    {1, "not available"},
};

// Used by "communication state selector flag" (PGN 129039)
constexpr TEnumRow kCommunicationStateFlags[] = {
    {0, "SOTDMA communication state"},
    {1, "ITDMA communication state follows"},
};

// Used by "transceiver information" (11 PGN definitions, 129038 ... 129810)
constexpr TEnumRow kAISTransceiverInfos[] = {
    {0, "channel A VDL reception"},    {1, "channel B VDL reception"},       {2, "channel A VDL transmission"},
    {3, "channel B VDL transmission"}, {4, "own information not broadcast"},
};

// Used by " acceptability" (PGN 127503)
constexpr TEnumRow kACAcceptabilities[] = {
    {0, "bad level"},
    {1, "bad frequency"},
    {2, "being qualified"},
    {3, "good"},
};

// Used by "operating state" (PGN 127507, 127750)
constexpr TEnumRow kChargerOperatingStates[] = {
    {0, "not charging"},  {1, "bulk"},     {2, "absorption"},  {3, "overcharge"}, {4, "equalise"},
    {5, "float"},         {6, "no float"}, {7, "constant VI"}, {8, "disabled"},   {9, "fault"},
    {10, 13, "reserved"}, {14, "error"},   {15, "NA"},
};

// Used by "charge mode" (PGN 127507, 127510)
constexpr TEnumRow kChargeModes[] = {
    {0, "standalone mode"}, {1, "primary mode"}, {2, "secondary mode"}, {3, "echo mode"}, {4, 13, "reserved"},
    {14, "error"},          {15, "NA"},
};

// Used by "operating state" (PGN 127509)
constexpr TEnumRow kInverterOperatingStates[] = {
    {0, "invert"},   {1, "AC passthru"},  {2, "load sense"}, {3, "fault"},
    {4, "disabled"}, {5, 13, "reserved"}, {14, "error"},     {15, "NA"},
};

// Used by "line" (PGN 127503, 127504)
constexpr TEnumRow kACLines[] = {
    {0, "line 1"},
    {1, "line 2"},
    {2, "line 3"},
    {3, "reserved"},
};

// Used by "charging algorithm" (PGN 127510)
constexpr TEnumRow kChargingAlgorithms[] = {
    {0, "trickle"},
    {1, "CVCC (Constant Voltage Constant Current)"},
    {2, "2 stage (no float)"},
    {3, "3 stage"},
    {4, 13, "reserved"},
    {14, "error"},
    {15, "NA"},
};

// Used by " waveform" (PGN 127504)
constexpr TEnumRow kWaveforms[] = {
    {0, "sine wave"}, {1, "modified sine wave"}, {2, 5, "reserved"}, {6, "error"}, {7, "NA"},
};

// Used by "estimated battery temperature" (PGN 127510)
constexpr TEnumRow kBatteryTemperatures[] = {
    {0, "cold"}, {1, "warm"}, {2, "hot"}, {3, 13, "reserved"}, {14, "error"}, {15, "NA"},
};

// Used by "type" (PGN 127513)
constexpr TEnumRow kBatteryTypes[] = {
    {0, "flooded"}, {1, "GEL"}, {2, "AGM"}, {3, 13, "reserved"}, {14, "error"}, {15, "NA"},
};

// Used by "nominal voltage" (PGN 127513)
constexpr TEnumRow kNominalVoltages[] = {
    {0, "6 Volts"},  {1, "12 Volts"}, {2, "24 Volts"},     {3, "32 Volts"}, {4, "36 Volts"},
    {5, "42 Volts"}, {6, "48 Volts"}, {7, 13, "reserved"}, {14, "error"},   {15, "NA"},
};

// Used by "chemistry" (PGN 127513)
constexpr TEnumRow kBatteryChemistries[] = {
    {0, "lead acid"}, {1, "LiIon"},        {2, "NiCad"},  {3, "ZnO"},
    {4, "NiMH"},      {5, 13, "reserved"}, {14, "error"}, {15, "NA"},
};

// Used by "DC source" (PGN 127506)
constexpr TEnumRow kDCSourceTypes[] = {
    {0, "battery"}, {1, "alternator"}, {2, "converter"}, {3, "solarCell"}, {4, "wind generator"},
};

// Used by "pressure source" (PGN 130314, 130315)
constexpr TEnumRow kPressureSources[] = {
    {0, "atmospheric"},       {1, "water"}, {2, "steam"}, {3, "compressed air"}, {4, "hydraulic"}, {5, "filter"},
    {6, "altimeter setting"}, {7, "oil"},   {8, "fuel"},  {253, "reserved"},     {254, "error"},   {255, "NA"},
};

// Used by "source" (PGN 130312, 130316); "temperature source" (PGN 130823)
constexpr TEnumRow kTemperatureSources[] = {
    {0, "sea"},
    {1, "outside"},
    {2, "inside"},
    {3, "engine room"},
    {4, "main cabin"},
    {5, "live well"},
    {6, "bait well"},
    {7, "refridgeration"},
    {8, "heating system"},
    {9, "dew point"},
    {10, "apparent wind chill"},
    {11, "theoretical wind chill"},
    {12, "heat index"},
    {13, "freezer"},
    {14, "exhaust gas"},
    {15, "shaft seal"},
    {253, "unsupported"},
    {254, "error"},
    {255, "NA"},
};

// Used by "humidity source" (PGN 130311); "source" (PGN 130313)
constexpr TEnumRow kHumiditySources[] = {
    {0, "inside"},
    {1, "outside"},
    {2, "reserved"},
    {3, "NA"},
};

// Used by "water referenced type" (PGN 128259)
constexpr TEnumRow kSpeedSensorTypes[] = {
    {0, "paddle wheel"},     {1, "pitot tube"},    {2, "doppler"}, {3, "ultra sound"},
    {4, "electro magnetic"}, {253, "unsupported"}, {254, "error"}, {255, "NA"},
};

// Used by "class B unit flag" (PGN 129039)
constexpr TEnumRow kClassBUnitFlags[] = {
    {0, "class B SOTDMA unit"},
    {1, "class B “CS” unit"},
};

// Used by "class B display flag" (PGN 129039)
constexpr TEnumRow kClassBDisplayFlags[] = {
    {0, "no display available"},
    {1, "equipped with integrated display"},
};

// Used by "class B DSC flag" (PGN 129039)
constexpr TEnumRow kClassBDSCFlags[] = {
    {0, "not equipped with DSC function"},
    {1, "equipped with DSC function"},
};

// Used by "class B band flag" (PGN 129039)
constexpr TEnumRow kClassBBandFlags[] = {
    {0, "capable of operating over the upper 525 kHz band"},
    {1, "capable of operating over the whole marine band"},
};

// Used by "class B msg 22 flag" (PGN 129039)
constexpr TEnumRow kClassBMsg22Flags[] = {
    {0, "no frequency management via Message 22"},
    {1, "frequency management via Message 22"},
};

// Used by "mode flag" (PGN 129039, 129040)
constexpr TEnumRow kAISModeFlags[] = {
    {0, "station operating in autonomous mode"},
    {1, "station operating in assigned mode"},
};

// Used by "aid to navigation (AtoN) type" (PGN 129041)
constexpr TEnumRow kAtoNTypes[] = {
    {0, "type of AtoN not specified"},
    {1, "reference point"},
    {2, "RACON"},
    {3, "fixed structures off-shore (oil platforms, wind farms,...)"},
    {4, "reserved for future use"},
    {5, "fixed light, without sectors"},
    {6, "fixed light, with sectors"},
    {7, "fixed leading light front"},
    {8, "fixed leading light rear"},
    {9, "fixed beacon, cardinal N"},
    {10, "fixed beacon, cardinal E"},
    {11, "fixed beacon, cardinal S"},
    {12, "fixed beacon, cardinal W"},
    {13, "fixed beacon, port hand"},
    {14, "fixed beacon, starboard hand"},
    {15, "fixed beacon, preferred channel port hand"},
    {16, "fixed beacon, preferred channel starboard hand"},
    {17, "fixed beacon, isolated danger"},
    {18, "fixed beacon, safe water"},
    {19, "fixed beacon, special mark"},
    {20, "floating cardinal mark N"},
    {21, "floating cardinal mark E"},
    {22, "floating cardinal mark S"},
    {23, "floating cardinal mark W"},
    {24, "floating port hand mark"},
    {25, "floating starboard hand Mark"},
    {26, "floating preferred channel port hand"},
    {27, "floating preferred channel starboard hand"},
    {28, "floating isolated danger"},
    {29, "floating safe water"},
    {30, "floating special mark"},
    {31, "floating light vessel/LANBY/rigs"},
};

// Used by "Off Position Indicator" (PGN 129041)
constexpr TEnumRow kOffPositionIndicators[] = {
    {0, "on position"},
    {1, "off position"},
};

// Used by "virtual AtoN flag" (PGN 129041)
constexpr TEnumRow kVirtualAtoNFlags[] = {
    {0, "real AtoN at indicated position"},
    {1, "virtual AtoN, does not physically exist"},
};

// Used by "assigned mode flag" (PGN 129041)
constexpr TEnumRow kAssignedModeFlags[] = {
    {0, "station operating in autonomous and continuous mode"},
    {1, "station operating in assigned mode"},
};

// Used by "temperature state" (PGN 127750)
constexpr TEnumRow kConverterTemperatureStates[] = {
    {0, "ok"},
    {1, "warning"},
    {2, "over Temperature"},
    {3, "NA"},
};

// Used by "overload state" (PGN 127750)
constexpr TEnumRow kOverloadStates[] = {
    {0, "ok"},
    {1, "warning"},
    {2, "overload"},
    {3, "NA"},
};

// Used by "low DC voltage state" (PGN 127750)
constexpr TEnumRow kLowDCVoltageStates[] = {
    {0, "ok"},
    {1, "warning"},
    {2, "DC voltage too low"},
    {3, "NA"},
};

// Used by "ripple state" (PGN 127750)
constexpr TEnumRow kRippleStates[] = {
    {0, "ok"},
    {1, "ripple warning"},
    {2, "ripple too high"},
    {3, "NA"},
};

// Used by "language ID" (PGN 126985)
constexpr TEnumRow kLanguageIDs[] = {
    {0, "English (US)"},
    {1, "English (UK)"},
    {2, "Arabic"},
    {3, "Chinese (simplified)"},
    {4, "Croatian"},
    {5, "Danish"},
    {6, "Dutch"},
    {7, "Finnish"},
    {8, "French"},
    {9, "German"},
    {10, "Greek"},
    {11, "Italian"},
    {12, "Japanese"},
    {13, "Korean"},
    {14, "Norwegian"},
    {15, "Polish"},
    {16, "Portuguese (Brazilian)"},
    {17, "Russian"},
    {18, "Spanish"},
    {19, "Swedish"},
};

// Used by "position source" (PGN 127233)
constexpr TEnumRow kMOBPositionSources[] = {
    {0, "MOB position estimated by the vessel,"},
    {1, "MOB position reported by MOB emitter,"},
    {2, 5, "reserved"},
    {6, "error"},
    {7, "NA"},
};

// Used by "MOB emitter battery status" (PGN 127233)
constexpr TEnumRow kMOBBatteryStatuses[] = {
    {0, "good,"}, {1, "low,"}, {2, 5, "reserved"}, {6, "error"}, {7, "NA"},
};

// Used by "delay source" (PGN 127252)
constexpr TEnumRow kDelaySources[] = {
    {0, "user defined"},
    {1, "minimum supported"},
    {2, "factory default"},
    {3, "maximum supported"},
    {4, 13, "reserved"},
    {14, "data out of range"},
    {15, "NA"},
};

// Used by "class 1 CAN controller state" (PGN 126993); "class 1 second CAN controller state" (PGN 126993)
constexpr TEnumRow kCANControllerStates[] = {
    {0, "error active"},
    {1, "error passive"},
    {2, "bus off"},
    {3, "NA"},
};

// Used by "equipment etatus" (PGN 126993)
constexpr TEnumRow kEquipmentStatuses[] = {
    {0, "operational"},
    {1, "fault"},
    {2, "reserved"},
    {3, "NA"},
};

// Used by "AIS position latency flag" (PGN 129813)
constexpr TEnumRow kAISPositionLatencyFlags[] = {
    {0, "reported position latency is less than 5 seconds"},
    {1, "reported position latency is greater than 5 seconds (default)"},
};

// Used by "audio/video source type" (PGN 130569, 130570, 130571, 130572, 130573)
constexpr TEnumRow kAVSourceTypes[] = {
    {0, "vessel alarm"},
    {1, "AM"},
    {2, "FM"},
    {3, "weather"},
    {4, "DAB"},
    {5, "aux"},
    {6, "USB"},
    {7, "CD"},
    {8, "MP3"},
    {9, "Apple iOS"},
    {10, "Android"},
    {11, "Bluetooth"},
    {12, "Sirius XM"},
    {13, "Pandora"},
    {14, "Spotify"},
    {15, "Slacker"},
    {16, "Songza"},
    {17, "Apple radio"},
    {18, "Last FM"},
    {19, "ethernet"},
    {20, "video MP4"},
    {21, "video DVD"},
    {22, "video BlueRay"},
    {23, "HDMI"},
    {24, "video"},
    {25, 252, "user defined"},
    {253, "reserved"},
    {254, "error"},
    {255, "NA"},
};

// Used by "play status" (PGN 130569)
constexpr TEnumRow kPlayStatuses[] = {
    {0, "play"},
    {1, "pause"},
    {2, "stop"},
    {3, "FF (1x)"},
    {4, "FF (2x)"},
    {5, "FF (3x)"},
    {6, "FF (4x)"},
    {7, "RW (1x)"},
    {8, "RW (2x)"},
    {9, "RW (3x)"},
    {10, "RW (4x)"},
    {11, "skip ahead"},
    {12, "skip back"},
    {13, "jog ahead"},
    {14, "jog back"},
    {15, "seek up"},
    {16, "seek down"},
    {17, "scan up"},
    {18, "scan down"},
    {19, "tune up"},
    {20, "tune down"},
    {21, "slow motion (.75x)"},
    {22, "slow motion (.5x)"},
    {23, "slow motion (.25x)"},
    {24, "slow motion (.125x)"},
    {25, 252, "user defined"},
    {253, "reserved"},
    {254, "error"},
    {255, "NA"},
};

// Used by "repeat status" (PGN 130569)
constexpr TEnumRow kRepeatStatuses[] = {
    {0, "off"}, {1, "one (current file)"}, {2, "all (play queue)"}, {3, 14, "reserved"}, {15, "NA"},
};

// Used by "shuffle status" (PGN 130569)
constexpr TEnumRow kShuffleStatuses[] = {
    {0, "off"}, {1, "play queue"}, {2, "all"}, {3, 14, "reserved"}, {15, "NA"},
};

// Used by "thumbs up/thumbs down" (PGN 130569)
constexpr TEnumRow kThumbsStates[] = {
    {0, "none"}, {1, "thumbs up"}, {2, "thumbs down"}, {3, 253, "reserved"}, {254, "error"}, {255, "NA"},
};

// Used by "library data type" (PGN 130570); "library group type" (PGN 130571); "library group type 1" (PGN 130572);
// "library group type 2" (PGN 130572); "library group type 3" (PGN 130572)
constexpr TEnumRow kLibraryDataTypes[] = {
    {0, "file"},
    {1, "playlist name"},
    {2, "genre name/category name"},
    {3, "album name"},
    {4, "artist name"},
    {5, "track name/song name"},
    {6, "station name/channel name"},
    {7, "station number/channel number"},
    {8, "favorite number"},
    {9, "play queue"},
    {10, "content info"},
    {11, 253, "reserved"},
    {254, "error"},
    {255, "NA"},
};

// Used by "zone number" (PGN 130569, 130574, 130581, 130582, 130586); "play queue zone number" (PGN 130570, 130571)
constexpr TEnumRow kZoneNumbers[] = {
    {0, "all zones"},         {1, "zone 1"},     {2, "zone 2"},  {3, "zone 3"}, {4, "zone 4"},
    {5, 252, "user defined"}, {253, "reserved"}, {254, "error"}, {255, "NA"},
};

// Used by "ID type" (PGN 130571)
constexpr TEnumRow kLibraryIDTypes[] = {
    {0, "group"},
    {1, "file"},
    {2, "encrypted group"},
    {3, "encrypted file"},
    {4, 252, "user defined"},
    {253, "reserved"},
    {254, "error"},
    {255, "NA"},
};

// Used by "default settings" (PGN 130579, 130580)
constexpr TEnumRow kDefaultSettingsCommands[] = {
    {0, "save current settings as user default"},
    {1, "load user default (soft reset)"},
    {2, "load manufacturer default (hard reset)"},
    {3, "NA"},
};

// Used by "tuner regions" (PGN 130579, 130580)
constexpr TEnumRow kTunerRegions[] = {
    {0, "US"},        {1, "Europe"}, {2, "Asia"},  {3, "Middle East"},  {4, "Latin America"},
    {5, "Australia"}, {6, "Russia"}, {7, "Japan"}, {8, 15, "reserved"},
};

// Used by "zone volume - relative" (PGN 130582)
constexpr TEnumRow kVolumeChanges[] = {
    {0, "volume up"},
    {1, "volume down"},
    {2, "reserved"},
    {3, "NA"},
};

// Used by "EQ preset type" (PGN 130581, 130583, 130586)
constexpr TEnumRow kEQPresetTypes[] = {
    {0, "flat"},       {1, "rock"},    {2, "hall"},  {3, "jazz"},   {4, "pop"},     {5, "live"},
    {6, "classic"},    {7, "vocal"},   {8, "arena"}, {9, "cinema"}, {10, "custom"}, {11, 252, "user defined"},
    {253, "reserved"}, {254, "error"}, {255, "NA"},
};

// Used by "audio filter setting" (PGN 130581, 130586)
constexpr TEnumRow kAudioFilterSettings[] = {
    {0, "full range"},   {1, "high pass"},     {2, "low pass"}, {3, "band pass"},
    {4, "notch filter"}, {5, 253, "reserved"}, {254, "error"},  {255, "NA"},
};

// Used by "source capabilities" (PGN 130573)
constexpr TEnumRow kSourceCapabilities[] = {
    {0, "play"},
    {1, "pause"},
    {2, "stop"},
    {3, "FF (1x)"},
    {4, "FF (2x)"},
    {5, "FF (3x)"},
    {6, "FF (4x)"},
    {7, "RW (1x)"},
    {8, "RW (2x)"},
    {9, "RW (3x)"},
    {10, "RW (4x)"},
    {11, "skip ahead"},
    {12, "skip back"},
    {13, "jog ahead"},
    {14, "jog back"},
    {15, "seek up"},
    {16, "seek down"},
    {17, "scan up"},
    {18, "scan down"},
    {19, "tune up"},
    {20, "tune down"},
    {21, "slow motion (.75x)"},
    {22, "slow motion (.5x)"},
    {23, "slow motion (.25x)"},
    {24, "slow motion (.125x)"},
    {25, "source renaming"},
    {26, 31, "reserved"},
};

// Used by "supported browsing methods" (PGN 130573)
constexpr TEnumRow kBrowsingMethods[] = {
    {0, "filename"},        {1, "playlist"},   {2, "genre"},         {3, "album"},
    {4, "artist"},          {5, "track"},      {6, "station name"},  {7, "station number"},
    {8, "favorite number"}, {9, "play queue"}, {10, 15, "reserved"},
};

// Used by "repeat supported" (PGN 130573)
constexpr TEnumRow kRepeatSupports[] = {
    {0, "song"},
    {1, "play queue"},
    {2, 3, "reserved"},
};

// Used by "bluetooth pairing status" (PGN 130585)
constexpr TEnumRow kBluetoothPairingStatuses[] = {
    {0, "reserved"},     {1, "connect"},  {2, "connecting"}, {3, "not connected"},
    {4, 12, "reserved"}, {13, "unknown"}, {14, "error"},     {15, "NA"},
};

// Used by "bluetooth device status" (PGN 130584)
constexpr TEnumRow kBluetoothDeviceStatuses[] = {
    {0, "connected"},
    {1, "not connected (in memory)"},
    {2, "not paired (available)"},
    {3, 253, "reserved"},
    {254, "error"},
    {255, "NA"},
};

// Used by "shuffle supported" (PGN 130573)
constexpr TEnumRow kShuffleSupports[] = {
    {0, "play queue"},
    {1, "all"},
    {2, 3, "reserved"},
};

// Used by "video format" (PGN 130579)
constexpr TEnumRow kVideoFormats[] = {
    {0, "PAL"}, {1, "NTSC"}, {2, 12, "reserved"}, {13, "unknown"}, {14, "error"}, {15, "NA"},
};

// Used by "zone channel" (PGN 130582, 130586)
constexpr TEnumRow kZoneChannels[] = {
    {0, "all channels"},    {1, "stereo full range"},
    {2, "stereo front"},    {3, "stereo back"},
    {4, "stereo surround"}, {5, "center"},
    {6, "subwoofer / LFE"}, {7, "front left"},
    {8, "front right"},     {9, "back left"},
    {10, "back right"},     {11, "surround left"},
    {12, "surround right"}, {13, 253, "reserved"},
    {254, "error"},         {255, "NA"},
};

// Used by "lock status of Sirius XM channel" (PGN 130570)
constexpr TEnumRow kChannelLockStatuses[] = {
    {0, "unlocked/unrestricted"},
    {1, "locked/restricted"},
    {2, "error"},
    {3, "NA"},
};

// Used by "power events" (PGN 128008)
constexpr TEnumRow kThrusterMotorEvents[] = {
    {0, "motor over temperature cutout"},
    {1, "motor over current cutout"},
    {2, "low oil level warning"},
    {3, "oil over temperature warning"},
    {4, "controller under voltage cutout"},
    {5, "manufacturer defined"},
    {6, "reserved"},
    {7, "NA"},
};

// Used by "direction control" (PGN 128006)
constexpr TEnumRow kThrusterDirectionControls[] = {
    {0, "off"}, {1, "thruster ready"}, {2, "thruster to port"}, {3, "Thruster to starboard"}, {4, 15, "reserved"},
};

// Used by "retract control" (PGN 128006)
constexpr TEnumRow kThrusterRetractControls[] = {
    {0, "off"},
    {1, "extend"},
    {2, "retract"},
    {3, "reserved"},
};

// Used by "control events" (PGN 128006)
constexpr TEnumRow kThrusterControlEvents[] = {
    {0, "another device controlling thruster"},
    {1, "boat speed too fast to safely use thruster"},
    {2, 7, "reserved"},
};

// Used by "monitoring events" (PGN 128778)
constexpr TEnumRow kWindlassMonitoringEvents[] = {
    {0, "controller under voltage cut-out"},
    {1, "controller over current cut-out"},
    {2, "controller over temperature cut-out"},
    {3, "manufacturer defined"},
};

// Used by "control events" (PGN 128776)
constexpr TEnumRow kWindlassControlEvents[] = {
    {0, "another device controlling windlass"},
    {1, 3, "reserved"},
};

// Used by "motion status" (PGN 128777)
constexpr TEnumRow kWindlassMotionStatuses[] = {
    {0, "stopped"},
    {1, "deployment"},
    {2, "retrieval"},
    {3, "NA"},
};

// Used by "rode type" (PGN 128777)
constexpr TEnumRow kRodeTypes[] = {
    {0, "chain"},
    {1, "rope"},
    {2, "error"},
    {3, "NA"},
};

// Used by "docking status" (PGN 128777)
constexpr TEnumRow kDockingStatuses[] = {
    {0, "not docked"},
    {1, "docked"},
    {2, "error"},
    {3, "NA"},
};

// Used by "events" (PGN 128777)
constexpr TEnumRow kWindlassOperatingEvents[] = {
    {0, "system error"}, {1, "sensor error"}, {2, "no motion"}, {3, "retrieval docking distance reached"},
    {4, "end of rode"},  {5, "reserved"},
};

// Used by "direction control" (PGN 128776)
constexpr TEnumRow kWindlassDirectionControls[] = {
    {0, "off, status only/can not command"},
    {1, "down"},
    {2, "up"},
    {3, "reserved"},
};

// Used by "motor power type" (PGN 128007)
constexpr TEnumRow kMotorPowerTypes[] = {
    {0, "12 VDC"}, {1, "24 VDC"}, {2, "48 VDC"}, {3, "24 VAC"}, {4, "Hydraulic"}, {5, 15, "reserved"},
};

// Used by "speed control type" (PGN 128776)
constexpr TEnumRow kSpeedControlTypes[] = {
    {0, "single speed"},
    {1, "dual speed"},
    {2, "proportional speed"},
    {3, "NA"},
};

// Used by "connection function code" (PGN 60416)
constexpr TEnumRow kConnectionFunctionCodes[] = {
    {16, "request to send"}, {17, "clear to send"}, {19, "end of message"}, {32, "broadcast"}, {255, "abort"},
};

// Used by "mode" (PGN 65379)
constexpr TEnumRow kPilotModes[] = {
    {0, "stand by"},
    {64, "auto"},
};

// Used by "power factor lagging" (PGN 65006, 65009, 65012, 65015, 65019, 65022, 65025, 65028)
constexpr TEnumRow kPowerFactorStates[] = {
    {0, "leading"},
    {1, "lagging"},
    {2, "error"},
    {3, "NA"},
};

// Used by "PGN error code" (PGN 126208)
constexpr TEnumRow kPGNErrorCodes[] = {
    {0, "no error/acknowledge"},
    {1, "PGN not supported"},
    {2, "PGN temporarily not available"},
    {3, "access denied"},
    {4, "request or command is not supported"},
    {5, "definer tag is not supported"},
    {6, "read or write is not supported"},
};

// Used by "transmission interval / priority error code" (PGN 126208)
constexpr TEnumRow kTransmissionIntervalErrorCodes[] = {
    {0, "no error/acknowledge"},
    {1, "transmit Interval /priority not supported"},
    {2, "transmit interval is less than measurement/calculation interval"},
    {3, "access denied"},
    {4, "request is not supported"},
};

// Used by "parameter error code" (PGN 126208)
constexpr TEnumRow kParameterErrorCodes[] = {
    {0, "no error/acknowledge"},
    {1, "invalid request or command parameter field"},
    {2, "temporarily unable to comply"},
    {3, "request or command parameter out-of-range"},
    {4, "access denied"},
    {5, "request or command is not supported"},
    {6, "read or write is not supported"},
};

constexpr TEnumListSource kFieldLists[] = {
    {"IsoAcknowledgmentControls", &IsoAcknowledgmentControls, kIsoAcknowledgmentControls},
    {"GroupFunctionCodes", &GroupFunctionCodes, kGroupFunctionCodes},
    {"PGNListFunctionCodes", &PGNListFunctionCodes, kPGNListFunctionCodes},
    {"YesNoValues", &YesNoValues, kYesNoValues},
    {"EnableStates", &EnableStates, kEnableStates},
    {"DataModes", &DataModes, kDataModes},
    {"TideDirections", &TideDirections, kTideDirections},
    {"TidalCurrentStates", &TidalCurrentStates, kTidalCurrentStates},
    {"GNSSModes", &GNSSModes, kGNSSModes},
    {"DGNSSModes", &DGNSSModes, kDGNSSModes},
    {"TimeSources", &TimeSources, kTimeSources},
    {"GNSSMethods", &GNSSMethods, kGNSSMethods},
    {"RangeResidualModes", &RangeResidualModes, kRangeResidualModes},
    {"DirectionReferences", &DirectionReferences, kDirectionReferences},
    {"CalculationTypes", &CalculationTypes, kCalculationTypes},
    {"SatelliteStatuses", &SatelliteStatuses, kSatelliteStatuses},
    {"DirectionOrders", &DirectionOrders, kDirectionOrders},
    {"TurnModes", &TurnModes, kTurnModes},
    {"SteeringModes", &SteeringModes, kSteeringModes},
    {"NavigationalStatuses", &NavigationalStatuses, kNavigationalStatuses},
    {"PositionAccuracies", &PositionAccuracies, kPositionAccuracies},
    {"RepeatIndicators", &RepeatIndicators, kRepeatIndicators},
    {"AISTimeStamps", &AISTimeStamps, kAISTimeStamps},
    {"RAIMFlags", &RAIMFlags, kRAIMFlags},
    {"PositioningDeviceTypes", &PositioningDeviceTypes, kPositioningDeviceTypes},
    {"ShipCargoTypes", &ShipCargoTypes, kShipCargoTypes},
    {"WindReferences", &WindReferences, kWindReferences},
    {"EngineStatus1Bits", &EngineStatus1Bits, kEngineStatus1Bits},
    {"GNSSTypes", &GNSSTypes, kGNSSTypes},
    {"FluidTypes", &FluidTypes, kFluidTypes},
    {"GNSSIntegrities", &GNSSIntegrities, kGNSSIntegrities},
    {"StationHealths", &StationHealths, kStationHealths},
    {"TransmissionStatusBits", &TransmissionStatusBits, kTransmissionStatusBits},
    {"GearPositions", &GearPositions, kGearPositions},
    {"EngineStatus2Bits", &EngineStatus2Bits, kEngineStatus2Bits},
    {"EnvironmentalTemperatureSources", &EnvironmentalTemperatureSources, kEnvironmentalTemperatureSources},
    {"VariationSources", &VariationSources, kVariationSources},
    {"RouteDirections", &RouteDirections, kRouteDirections},
    {"DTEFlags", &DTEFlags, kDTEFlags},
    {"CommunicationStateFlags", &CommunicationStateFlags, kCommunicationStateFlags},
    {"AISTransceiverInfos", &AISTransceiverInfos, kAISTransceiverInfos},
    {"ACAcceptabilities", &ACAcceptabilities, kACAcceptabilities},
    {"ChargerOperatingStates", &ChargerOperatingStates, kChargerOperatingStates},
    {"ChargeModes", &ChargeModes, kChargeModes},
    {"InverterOperatingStates", &InverterOperatingStates, kInverterOperatingStates},
    {"ACLines", &ACLines, kACLines},
    {"ChargingAlgorithms", &ChargingAlgorithms, kChargingAlgorithms},
    {"Waveforms", &Waveforms, kWaveforms},
    {"BatteryTemperatures", &BatteryTemperatures, kBatteryTemperatures},
    {"BatteryTypes", &BatteryTypes, kBatteryTypes},
    {"NominalVoltages", &NominalVoltages, kNominalVoltages},
    {"BatteryChemistries", &BatteryChemistries, kBatteryChemistries},
    {"DCSourceTypes", &DCSourceTypes, kDCSourceTypes},
    {"PressureSources", &PressureSources, kPressureSources},
    {"TemperatureSources", &TemperatureSources, kTemperatureSources},
    {"HumiditySources", &HumiditySources, kHumiditySources},
    {"SpeedSensorTypes", &SpeedSensorTypes, kSpeedSensorTypes},
    {"ClassBUnitFlags", &ClassBUnitFlags, kClassBUnitFlags},
    {"ClassBDisplayFlags", &ClassBDisplayFlags, kClassBDisplayFlags},
    {"ClassBDSCFlags", &ClassBDSCFlags, kClassBDSCFlags},
    {"ClassBBandFlags", &ClassBBandFlags, kClassBBandFlags},
    {"ClassBMsg22Flags", &ClassBMsg22Flags, kClassBMsg22Flags},
    {"AISModeFlags", &AISModeFlags, kAISModeFlags},
    {"AtoNTypes", &AtoNTypes, kAtoNTypes},
    {"OffPositionIndicators", &OffPositionIndicators, kOffPositionIndicators},
    {"VirtualAtoNFlags", &VirtualAtoNFlags, kVirtualAtoNFlags},
    {"AssignedModeFlags", &AssignedModeFlags, kAssignedModeFlags},
    // Filled with the names of the loaded satellites while the program runs.
    {"N2kSatellitePRNs", &N2kSatellitePRNs, {}, &NewN2kSatellitePRNDescriptions},
    {"ConverterTemperatureStates", &ConverterTemperatureStates, kConverterTemperatureStates},
    {"OverloadStates", &OverloadStates, kOverloadStates},
    {"LowDCVoltageStates", &LowDCVoltageStates, kLowDCVoltageStates},
    {"RippleStates", &RippleStates, kRippleStates},
    {"LanguageIDs", &LanguageIDs, kLanguageIDs},
    {"MOBPositionSources", &MOBPositionSources, kMOBPositionSources},
    {"MOBBatteryStatuses", &MOBBatteryStatuses, kMOBBatteryStatuses},
    {"DelaySources", &DelaySources, kDelaySources},
    {"CANControllerStates", &CANControllerStates, kCANControllerStates},
    {"EquipmentStatuses", &EquipmentStatuses, kEquipmentStatuses},
    {"AISPositionLatencyFlags", &AISPositionLatencyFlags, kAISPositionLatencyFlags},
    {"AVSourceTypes", &AVSourceTypes, kAVSourceTypes},
    {"PlayStatuses", &PlayStatuses, kPlayStatuses},
    {"RepeatStatuses", &RepeatStatuses, kRepeatStatuses},
    {"ShuffleStatuses", &ShuffleStatuses, kShuffleStatuses},
    {"ThumbsStates", &ThumbsStates, kThumbsStates},
    {"LibraryDataTypes", &LibraryDataTypes, kLibraryDataTypes},
    {"ZoneNumbers", &ZoneNumbers, kZoneNumbers},
    {"LibraryIDTypes", &LibraryIDTypes, kLibraryIDTypes},
    {"DefaultSettingsCommands", &DefaultSettingsCommands, kDefaultSettingsCommands},
    {"TunerRegions", &TunerRegions, kTunerRegions},
    {"VolumeChanges", &VolumeChanges, kVolumeChanges},
    {"EQPresetTypes", &EQPresetTypes, kEQPresetTypes},
    {"AudioFilterSettings", &AudioFilterSettings, kAudioFilterSettings},
    {"SourceCapabilities", &SourceCapabilities, kSourceCapabilities},
    {"BrowsingMethods", &BrowsingMethods, kBrowsingMethods},
    {"RepeatSupports", &RepeatSupports, kRepeatSupports},
    {"BluetoothPairingStatuses", &BluetoothPairingStatuses, kBluetoothPairingStatuses},
    {"BluetoothDeviceStatuses", &BluetoothDeviceStatuses, kBluetoothDeviceStatuses},
    {"ShuffleSupports", &ShuffleSupports, kShuffleSupports},
    {"VideoFormats", &VideoFormats, kVideoFormats},
    {"ZoneChannels", &ZoneChannels, kZoneChannels},
    {"ChannelLockStatuses", &ChannelLockStatuses, kChannelLockStatuses},
    {"ThrusterMotorEvents", &ThrusterMotorEvents, kThrusterMotorEvents},
    {"ThrusterDirectionControls", &ThrusterDirectionControls, kThrusterDirectionControls},
    {"ThrusterRetractControls", &ThrusterRetractControls, kThrusterRetractControls},
    {"ThrusterControlEvents", &ThrusterControlEvents, kThrusterControlEvents},
    {"WindlassMonitoringEvents", &WindlassMonitoringEvents, kWindlassMonitoringEvents},
    {"WindlassControlEvents", &WindlassControlEvents, kWindlassControlEvents},
    {"WindlassMotionStatuses", &WindlassMotionStatuses, kWindlassMotionStatuses},
    {"RodeTypes", &RodeTypes, kRodeTypes},
    {"DockingStatuses", &DockingStatuses, kDockingStatuses},
    {"WindlassOperatingEvents", &WindlassOperatingEvents, kWindlassOperatingEvents},
    {"WindlassDirectionControls", &WindlassDirectionControls, kWindlassDirectionControls},
    {"MotorPowerTypes", &MotorPowerTypes, kMotorPowerTypes},
    {"SpeedControlTypes", &SpeedControlTypes, kSpeedControlTypes},
    {"ConnectionFunctionCodes", &ConnectionFunctionCodes, kConnectionFunctionCodes},
    {"PilotModes", &PilotModes, kPilotModes},
    {"PowerFactorStates", &PowerFactorStates, kPowerFactorStates},
    {"PGNErrorCodes", &PGNErrorCodes, kPGNErrorCodes},
    {"TransmissionIntervalErrorCodes", &TransmissionIntervalErrorCodes, kTransmissionIntervalErrorCodes},
    {"ParameterErrorCodes", &ParameterErrorCodes, kParameterErrorCodes},
};

}  // namespace

std::span<const TEnumListSource> N2kFieldEnumLists() {
  return kFieldLists;
}

}  // namespace tidewell
