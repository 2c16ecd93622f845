#pragma once

// The rows of the compiled-in PGN table: one entry per definition the table creates, with the fields of the
// definition (definitions/pgn_rows.h gives the row types), and the few settings a row adds to them: whether
// the definition is entered in the database or kept for a selector (the forms of PGNs 60416 and 126208, the
// generic proprietary definition), and whether it is a copy of the definition before it.
//
// The rows live in the pgn_table_*.cpp files, grouped by subject; each group lists its definitions in the
// order the table creates them. A copy always follows the definition it copies (the last entry before it that
// has fields of its own).

#include <cstdint>
#include <span>
#include <vector>

#include "definitions/pgn_rows.h"

namespace tidewell {

// Where a definition goes once it is built.
enum class TPGNTableSlot : uint8_t {
  // Entered in the PGN database under its PGN and proprietary filter.
  Database,
  // PGN 60416: the generic definition (also entered in the database) and the forms chosen by the control byte.
  TPGeneric,
  TPRTS,
  TPCTS,
  TPEOM,
  TPBAM,
  TPAbort,
  // PGN 126208: the generic definition (also entered in the database) and the forms chosen by the function
  // code; the read and write forms exist without and with the manufacturer fields (Proprietary).
  GroupFunction,
  Request,
  Command,
  Acknowledge,
  ReadFields,
  ReadFieldsReply,
  WriteFields,
  WriteFieldsReply,
  ReadFieldsProprietary,
  ReadFieldsReplyProprietary,
  WriteFieldsProprietary,
  WriteFieldsReplyProprietary,
  // The generic proprietary definition of manufacturers without one of their own.
  Proprietary,
};

// True for the slots whose definition is entered in the database.
constexpr bool IsRegisteredSlot(TPGNTableSlot Slot) {
  return Slot == TPGNTableSlot::Database || Slot == TPGNTableSlot::TPGeneric || Slot == TPGNTableSlot::GroupFunction;
}

struct TPGNTableEntry {
  // For a copy only PGN, Description, FriendlyName and ProprietaryFilter are used; the rest comes from the
  // definition it copies.
  TPGNRow Row;
  TPGNTableSlot Slot = TPGNTableSlot::Database;
  bool IsCopy = false;
};

constexpr TPGNTableEntry Def(const TPGNRow& Row, TPGNTableSlot Slot = TPGNTableSlot::Database) {
  return TPGNTableEntry{Row, Slot, false};
}

// A copy of the previous definition with its fields and settings under another PGN, Description, FriendlyName
// and filter (a filter of 0 keeps the source's).
constexpr TPGNTableEntry CopyOfPrevious(uint32_t PGN, const char* Description, const char* FriendlyName = "",
                                        uint16_t ProprietaryFilter = 0, TPGNTableSlot Slot = TPGNTableSlot::Database) {
  TPGNRow row;
  row.PGN = PGN;
  row.Description = Description;
  row.FriendlyName = FriendlyName;
  row.ProprietaryFilter = ProprietaryFilter;
  return TPGNTableEntry{row, Slot, true};
}

inline constexpr uint32_t kNoPeriod = N2kUInt32NA;

// Short names for the kind column of the field rows.
namespace pgn_columns {
inline constexpr uint8_t kScaled = N2kKindScaled;
inline constexpr uint8_t kEnum = N2kKindEnum;
inline constexpr uint8_t kNumber = N2kKindNumber;
inline constexpr uint8_t kBits = N2kKindBitField;
inline constexpr uint8_t kFixedText = N2kKindFixedText;
inline constexpr uint8_t kVarText = N2kKindVarText;
inline constexpr uint8_t kDeviceFunction = N2kKindDeviceFunction;
inline constexpr uint8_t kFieldRef = N2kKindFieldRef;
inline constexpr uint8_t kAlertSubsystem = N2kKindAlertSubsystem;
inline constexpr uint8_t kAlertID = N2kKindAlertID;
inline constexpr uint8_t kInstance = N2kKindInstance;
inline constexpr uint8_t kSID = N2kKindSID;
inline constexpr uint8_t kReserved = N2kKindReserved;
}  // namespace pgn_columns

// The shared field objects, created before the first definition; each row enters its object under its name.
std::span<const TPGNFieldRow> SharedPGNFieldRows();
// The template of the "requested field" of the group-function pairs (its ExtData is set when it is built).
const TPGNFieldRow& RequestedFieldRow();

// The groups of definitions below, in the order the table builds them.
std::vector<std::span<const TPGNTableEntry>> PGNTableSections();
std::span<const TPGNTableEntry> NetworkPGNTable();        // network management, group functions
std::span<const TPGNTableEntry> ElectricalPGNTable();     // AC (SAE J1939), fuel, chargers, inverters, DC
std::span<const TPGNTableEntry> NavigationPGNTable();     // alerts, heading, speed, position, GNSS, wind, trim
std::span<const TPGNTableEntry> MarinePGNTable();         // MOB, steering, log, datum, route, stations
std::span<const TPGNTableEntry> EnginePGNTable();         // engine, tanks, batteries, AC, thrusters, windlass
std::span<const TPGNTableEntry> AISPGNTable();            // AIS reports
std::span<const TPGNTableEntry> GNSSPGNTable();           // GNSS control, almanac, statistics, corrections
std::span<const TPGNTableEntry> EntertainmentPGNTable();  // entertainment systems
std::span<const TPGNTableEntry> ManufacturerPGNTable();   // proprietary definitions, then the generic one

}  // namespace tidewell
