#pragma once

// The texts behind the fields of the NMEA 2000 alert PGNs (126983 to 126988): the small code lists, the
// alert subsystems and the texts of the known alerts. Built once while the program starts and read
// without locks afterwards; reached through the variables below or FindCompiledEnumDescriptions.

#include <cstdint>
#include <span>

#include "messages/n2k_enum_descriptions.h"

namespace tidewell {

// Builds the code lists and AlertSubsystems once; later calls do nothing.
void FillAlertEnumDescriptions();
// Builds AlertIDDescriptions once; later calls do nothing. Runs last while the program starts.
void InitAlertDescriptions();

// Key of AlertSubsystems: the alert system and subsystem codes.
constexpr uint64_t AlertSubsystemKey(uint8_t System, uint8_t Subsystem) {
  return uint64_t{System} * 256 + Subsystem;
}

// Key of AlertIDDescriptions: alert category (0 navigational, 1 technical), system, subsystem and the
// 16-bit alert number.
constexpr uint64_t AlertIDKey(uint8_t Category, uint8_t System, uint8_t Subsystem, uint16_t AlertID) {
  return (uint64_t{Category} << 32) | (uint64_t{System} << 24) | (uint64_t{Subsystem} << 16) | AlertID;
}

// The alerts that exist: each entry one run of alert numbers of a (category, system, subsystem) group.
// Only some of them have a text in AlertIDDescriptions; the others read "unknown".
struct TAlertIDGroup {
  uint8_t Category;
  uint8_t System;
  uint8_t Subsystem;
  uint16_t FirstAlertID;
  uint16_t LastAlertID;
};
std::span<const TAlertIDGroup> AlertIDGroups();

extern TN2kEnumDescriptions* AlertTypes;
extern TN2kEnumDescriptions* AlertCategories;
extern TN2kEnumDescriptions* TemporarySilenceStatuses;
extern TN2kEnumDescriptions* AcknowledgeStatuses;
extern TN2kEnumDescriptions* EscalationStatuses;
extern TN2kEnumDescriptions* AlertSupportFlags;
extern TN2kEnumDescriptions* TriggerConditions;
extern TN2kEnumDescriptions* ThresholdStatuses;
extern TN2kEnumDescriptions* AlertStates;
extern TN2kEnumDescriptions* AlertResponseCommands;
extern TN2kEnumDescriptions* UserDefinedAlertAssignments;
extern TN2kEnumDescriptions* TriggerMethods;
extern TN2kEnumDescriptions* AlertSystems;
// Keyed by AlertSubsystemKey.
extern TN2kEnumDescriptions* AlertSubsystems;
// Keyed by AlertIDKey.
extern TN2kEnumDescriptions* AlertIDDescriptions;

}  // namespace tidewell
