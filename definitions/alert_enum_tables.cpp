/*
 * Holds the code-to-text rows for the coded fields of the alert messages and turns them into
 * lookup tables on the heap. FillAlertEnumDescriptions walks kAlertLists, and BuildEnumList makes
 * one table per entry, stores it in that entry's global pointer and registers it under its name.
 * Subsystem texts take a loop of their own, because a subsystem code has a meaning only together
 * with its system code and both go into one key. The global pointers are null until that function
 * has run, so it must come before anything that reads them. Nothing here frees the tables.
 */
#include "definitions/alert_enum_tables.h"

#include <mutex>

#include "definitions/compiled_enums.h"

namespace tidewell {

// These pointers are constant-initialized, so they are null before any run-time initializer
// starts, and a fill made from such an initializer in another file is not reset afterwards. The
// rows of this list show both forms: code 5 stands alone, while {3, 4, "reserved"} gives codes 3
// and 4 one text through AddRange.
TN2kEnumDescriptions* AlertTypes = nullptr;
TN2kEnumDescriptions* AlertCategories = nullptr;
TN2kEnumDescriptions* TemporarySilenceStatuses = nullptr;
TN2kEnumDescriptions* AcknowledgeStatuses = nullptr;
TN2kEnumDescriptions* EscalationStatuses = nullptr;
TN2kEnumDescriptions* AlertSupportFlags = nullptr;
TN2kEnumDescriptions* TriggerConditions = nullptr;
TN2kEnumDescriptions* ThresholdStatuses = nullptr;
// The special codes are 253 to 255 here, the top of an 8-bit value, as in TriggerMethods. Lists
// that end at 15, such as AlertTypes and TriggerConditions, give the same three texts to 13 to 15,
// so such rows can't be copied from one kind to the other without changing the codes.
TN2kEnumDescriptions* AlertStates = nullptr;
TN2kEnumDescriptions* AlertResponseCommands = nullptr;
TN2kEnumDescriptions* UserDefinedAlertAssignments = nullptr;
TN2kEnumDescriptions* TriggerMethods = nullptr;
// The codes of this list are also the system half of the AlertSubsystems key. Each of them has at
// least a row for subsystem 255 in kAlertSubsystems, so a system added here needs its subsystem
// rows there too.
TN2kEnumDescriptions* AlertSystems = nullptr;
// Must be looked up with AlertSubsystemKey, not with the bare subsystem code. Code 0 is "Man
// Overboard" under system 0 (key 0) but "Engine" under system 5 (key 5 * 256 + 0 = 1280).
TN2kEnumDescriptions* AlertSubsystems = nullptr;

namespace {

// One subsystem text with the two codes that select it. Both codes are 8 bits wide, which keeps
// the combined keys distinct: {0, 255} gives 255, {1, 0} gives 256, and the largest pair {255,
// 255} gives 65535.
struct TAlertSubsystemRow {
  uint8_t System;
  uint8_t Subsystem;
  // Points at a string literal, which lives as long as the program, so the pointer stays valid
  // whether or not a table copies the text.
  const char* Text;
};

// Used by "alert type" (PGN 126983, 126984, 126985, 126986, 126987, 126988)
constexpr TEnumRow kAlertTypes[] = {
    {0, "reserved"},    {1, "emergency alarm"}, {2, "alarm"},     {3, 4, "reserved"},        {5, "warning"},
    {6, 7, "reserved"}, {8, "caution"},         {13, "reserved"}, {14, "data out of range"}, {15, "NA"},
};

// Used by "alert category" (PGN 126983, 126984, 126985, 126986, 126987, 126988)
constexpr TEnumRow kAlertCategories[] = {
    {0, "navigational"}, {1, "technical"}, {13, "reserved"}, {14, "data out of range"}, {15, "NA"},
};

// Used by "temporary silence status" (PGN 126983)
constexpr TEnumRow kTemporarySilenceStatuses[] = {
    {0, "not temporary silence"},
    {1, "temporary silence"},
};

// Used by "acknowledge status" (PGN 126983)
constexpr TEnumRow kAcknowledgeStatuses[] = {
    {0, "not acknowledged"},
    {1, "acknowledged"},
};

// Used by "escalation status" (PGN 126983)
constexpr TEnumRow kEscalationStatuses[] = {
    {0, "not escalated"},
    {1, "escalated"},
};

// Used by "temporary silence support" (PGN 126983); "acknowledge support" (PGN 126983); "escalation support" (PGN
// 126983)
constexpr TEnumRow kAlertSupportFlags[] = {
    {0, "not supported"},
    {1, "supported"},
};

// Used by "trigger condition" (PGN 126983)
constexpr TEnumRow kTriggerConditions[] = {
    {0, "manual"}, {1, "auto"}, {2, "test"}, {3, "disabled"}, {13, "reserved"}, {14, "data out of range"}, {15, "NA"},
};

// Used by "threshold status" (PGN 126983)
constexpr TEnumRow kThresholdStatuses[] = {
    {0, "Normal"},
    {1, "Threshold Exceeded"},
    {2, "Extreme Threshold Exceeded"},
    {3, "Low Threshold Exceeded"},
    {4, "Extreme Low Threshold Exceeded"},
    {13, "reserved"},
    {14, "data out of range"},
    {15, "NA"},
};

// Used by "alert state" (PGN 126983)
constexpr TEnumRow kAlertStates[] = {
    {0, "disabled"},     {1, "normal"},
    {2, "active"},       {3, "silenced"},
    {4, "acknowledged"}, {5, "awaiting acknowledge"},
    {253, "reserved"},   {254, "data out of range"},
    {255, "NA"},
};

// Used by "response command" (PGN 126984)
constexpr TEnumRow kAlertResponseCommands[] = {
    {0, "acknowledge"},
    {1, "temporary silence"},
    {2, "test Command off"},
    {3, "test Command on"},
};

// Used by "user defined alert assignment" (PGN 126986)
constexpr TEnumRow kUserDefinedAlertAssignments[] = {
    {0, "instantiate (new) user defined alert"},
    {1, "remove (existing) user defined alert"},
    {2, "null – not applicable"},
};

// Used by "trigger method" (PGN 126987)
constexpr TEnumRow kTriggerMethods[] = {
    {0, "manual"},
    {1, "automatic"},
    {2, "threshold reached ascending"},
    {3, "threshold reached descending"},
    {253, "reserved"},
    {254, "data out of range"},
    {255, "NA"},
};

// Used by "alert system" (PGN 126983, 126984, 126985, 126986, 126987, 126988)
constexpr TEnumRow kAlertSystems[] = {
    {0, "Safety Systems"},
    {1, "Electrical Generation"},
    {2, "Electrical Distribution"},
    {3, "Steering and Control Surfaces"},
    {4, "Propulsion Control"},
    {5, "Propulsion"},
    {6, "Propulsion Diesel Plant"},
    {7, "Propulsion Steam Turbines Plant"},
    {8, "Propulsion Gas Turbine Plant"},
    {9, "Propulsion Electric Plant"},
    {10, "Propulsion Boiler"},
    {11, "Propulsion Auxiliary Boiler"},
    {12, "Propulsion Auxiliary Diesel Engine"},
    {13, "Propulsion Auxiliary Turbine"},
    {14, "Propulsion Auxiliary Gas Turbine"},
    {15, "Sensor"},
    {16, "Electronic Equipment"},
    {17, "Systems"},
    {18, "External Environment"},
    {19, "Internal Environment"},
    {20, "Deck Cargo and Fishing equipment systems"},
    {255, "Device specific"},
};

// Alert subsystems by alert system.
constexpr TAlertSubsystemRow kAlertSubsystems[] = {
    {0, 0, "Man Overboard"},
    {0, 1, "Watertight Door Controller"},
    {0, 2, "Hull (shell) door controller"},
    {0, 3, "Fire door Controller"},
    {0, 4, "Fire Heat detection type"},
    {0, 5, "Fire Smoke detection type"},
    {0, 255, "Device specific"},
    {1, 0, "Electric power generator plant"},
    {1, 1, "Electric power generator plant - Coolant"},
    {1, 2, "Electric power generator plant - Seawater Cooling"},
    {1, 3, "AC Power Source - Bus"},
    {1, 4, "AC Power Source - Generator"},
    {1, 5, "AC Power Source - Utility (Shore Power)"},
    {1, 6, "Battery Monitoring"},
    {1, 255, "Device specific"},
    {2, 0, "Circuit Breaker"},
    {2, 1, "Load Controller"},
    {2, 2, "Command Source"},
    {2, 3, "Event Source"},
    {2, 4, "Chargers / inverter / converters"},
    {2, 255, "Device specific"},
    {3, 0, "Power unit"},
    {3, 1, "Control system (actuator or drive unit for steering signal)"},
    {3, 2, "Trim tabs"},
    {3, 255, "Device specific"},
    {4, 0, "Propulsion control"},
    {4, 1, "Remote control system"},
    {4, 2, "Monitoring system"},
    {4, 3, "Group alarm system"},
    {4, 4, "System power source"},
    {4, 255, "Device specific"},
    {5, 0, "Engine"},
    {5, 1, "Engine Coolant"},
    {5, 2, "Engine Seawater cooling"},
    {5, 3, "Transmission"},
    {5, 4, "Fuel Management"},
    {5, 255, "Device specific"},
    {6, 0, "Fuel oil"},
    {6, 1, "Lubricating oil"},
    {6, 2, "Turbo-charger"},
    {6, 3, "Piston cooling"},
    {6, 4, "Compressed air"},
    {6, 5, "Scavenge air"},
    {6, 6, "Exhaust gas"},
    {6, 7, "Fuel valve coolant"},
    {6, 8, "Engine"},
    {6, 255, "Device specific"},
    {7, 0, "Lubrication oil"},
    {7, 1, "Lubricating oil cooling system"},
    {7, 2, "Seawater"},
    {7, 3, "Steam"},
    {7, 4, "Condensate"},
    {7, 5, "Rotor"},
    {7, 6, "Power"},
    {7, 255, "Device specific"},
    {8, 0, "Fuel oil"},
    {8, 1, "Lubricating oil"},
    {8, 2, "Cooling medium"},
    {8, 3, "Starting"},
    {8, 4, "Combustion"},
    {8, 5, "Exhaust gas"},
    {8, 6, "Turbine"},
    {8, 255, "Device specific"},
    {9, 0, "Propulsion generator"},
    {9, 1, "Propulsion motor – AC"},
    {9, 2, "Propulsion motor – DC"},
    {9, 3, "Propulsion SCR"},
    {9, 4, "Transformer"},
    {9, 255, "Device specific"},
    {10, 0, "Feed water"},
    {10, 1, "Boiler drum"},
    {10, 2, "Steam"},
    {10, 3, "Air"},
    {10, 4, "Fuel oil"},
    {10, 5, "Burner"},
    {10, 6, "Power"},
    {10, 255, "Device specific"},
    {11, 0, "Feed water"},
    {11, 1, "Boiler drum"},
    {11, 2, "Steam"},
    {11, 3, "Air"},
    {11, 4, "Fuel oil"},
    {11, 5, "Burner"},
    {11, 6, "Power"},
    {11, 255, "Device specific"},
    {12, 0, "Fuel oil"},
    {12, 1, "Lubricating oil"},
    {12, 2, "Cooling medium"},
    {12, 3, "Starting medium"},
    {12, 4, "Exhaust gas"},
    {12, 5, "Engine"},
    {12, 255, "Device specific"},
    {13, 0, "Lubrication oil"},
    {13, 1, "Lubricating oil cooling system"},
    {13, 2, "Seawater"},
    {13, 3, "Steam"},
    {13, 4, "Condensate"},
    {13, 5, "Rotor"},
    {13, 255, "Device specific"},
    {14, 0, "Fuel oil"},
    {14, 1, "Lubricating oil"},
    {14, 2, "Cooling medium"},
    {14, 3, "Starting"},
    {14, 4, "Combustion"},
    {14, 5, "Exhaust gas"},
    {14, 6, "Rotor"},
    {14, 255, "Device specific"},
    {15, 0, "Depth"},
    {15, 1, "Wind"},
    {15, 2, "Speed Through Water"},
    {15, 3, "Log"},
    {15, 4, "Trip"},
    {15, 5, "Heading"},
    {15, 6, "Rate of Turn"},
    {15, 7, "Pitch"},
    {15, 8, "Roll"},
    {15, 9, "Variation"},
    {15, 10, "Rudder Angle"},
    {15, 255, "Device specific"},
    {16, 0, "Radar"},
    {16, 1, "GPS"},
    {16, 2, "Multi-Functional Equipment"},
    {16, 3, "AIS"},
    {16, 4, "Fish Finder"},
    {16, 255, "Device specific"},
    {17, 0, "Clock"},
    {17, 255, "Device specific"},
    {18, 0, "Atmospheric"},
    {18, 1, "Aquatic"},
    {18, 255, "Device specific"},
    {19, 0, "HVAC"},
    {19, 1, "Refrigeration Seawater cooling"},
    {19, 2, "Air Conditioning Seawater cooling"},
    {19, 255, "Device specific"},
    {20, 0, "High voltage rotating machine"},
    {20, 1, "Fuel oil system"},
    {20, 2, "Stern tube lub. Oil"},
    {20, 3, "Boiler"},
    {20, 4, "Propulsion machinery space"},
    {20, 5, "Chemical cargo system"},
    {20, 6, "LPG/LNG cargo system"},
    {20, 7, "Inert gas system"},
    {20, 8, "Bilge Maintenance System"},
    {20, 9, "Bathing Platform System"},
    {20, 10, "Shore Water Supply System"},
    {20, 255, "Device specific"},
    {255, 255, "Device specific"},
};

// Ties a registered name to the address of a global pointer and to its rows. The address is stored
// because the pointer itself is still null when this array is formed; BuildEnumList writes the new
// table through it. Names must be unique among all registered tables: a second table under a used
// name would reach its variable but not be found by name. AlertSubsystems is absent because
// AddEnumRows takes rows with a single code or range, not a pair.
constexpr TEnumListSource kAlertLists[] = {
    {"AlertTypes", &AlertTypes, kAlertTypes},
    {"AlertCategories", &AlertCategories, kAlertCategories},
    {"TemporarySilenceStatuses", &TemporarySilenceStatuses, kTemporarySilenceStatuses},
    {"AcknowledgeStatuses", &AcknowledgeStatuses, kAcknowledgeStatuses},
    {"EscalationStatuses", &EscalationStatuses, kEscalationStatuses},
    {"AlertSupportFlags", &AlertSupportFlags, kAlertSupportFlags},
    {"TriggerConditions", &TriggerConditions, kTriggerConditions},
    {"ThresholdStatuses", &ThresholdStatuses, kThresholdStatuses},
    {"AlertStates", &AlertStates, kAlertStates},
    {"AlertResponseCommands", &AlertResponseCommands, kAlertResponseCommands},
    {"UserDefinedAlertAssignments", &UserDefinedAlertAssignments, kUserDefinedAlertAssignments},
    {"TriggerMethods", &TriggerMethods, kTriggerMethods},
    {"AlertSystems", &AlertSystems, kAlertSystems},
};
}  // namespace

// Threads that arrive during the build wait inside call_once, so the pointers are set for every
// caller once this returns. Code that reads the variables without calling it depends on startup
// order instead.
void FillAlertEnumDescriptions() {
  static std::once_flag built;
  // If the body throws, the flag stays unset and the next call starts again from the first list.
  std::call_once(built, [] {
    N2kEnumDescriptionsByName();  // the registry of named tables exists from here on
    for (const TEnumListSource& list : kAlertLists) BuildEnumList(list);
    auto* subsystems = new TN2kEnumDescriptions();
    // The row {16, 3, "AIS"} is stored under 16 * 256 + 3 = 4099, the same value a reader computes
    // from the two codes in a message.
    for (const TAlertSubsystemRow& row : kAlertSubsystems)
      subsystems->Add(AlertSubsystemKey(row.System, row.Subsystem), row.Text);
    // Set after the loop, so the variable does not refer to a half-filled table. This step and the
    // registration repeat by hand what BuildEnumList does for the other lists.
    AlertSubsystems = subsystems;
    RegisterCompiledEnumDescriptions("AlertSubsystems", subsystems);
  });
}

}  // namespace tidewell
