#pragma once

// The compiled-in table of NMEA 2000 PGN definitions.
//
// BuildPGNDatabase builds every definition from the rows of definitions/pgn_table_rows.h, enters 181 of them
// in the PGN database, keeps the forms of PGNs 60416 and 126208 for their selectors and the generic
// proprietary definition (ProprietaryPGNHeader), creates the shared "requested field" (RequestedFieldRef) and
// fills PGNDescriptions with the Description of every key of the database. It runs once while the program
// starts, after the enumeration tables (which it builds first when they are not there yet); everything it
// builds lives until the process ends and is read without locks afterwards.

#include <memory>
#include <string>
#include <vector>

#include "definitions/pgn_field.h"

namespace tidewell {

// Builds the table once; later calls do nothing. A row the table cannot build (a field number that is not its
// place, an unknown enumeration table) raises EPGNDefinitionError, which stops the program's start-up.
void BuildPGNDatabase();

// The shared field objects of the table by name ("ManufacturerCode", "IndustryCode", "PGN", "Voltage_0.01",
// "Current_0.1", "Temperature_0.01", "Date", "Time", "LatitudeHighRes", "LongitudeHighRes", "Latitude",
// "Longitude", and the proprietary header's "ProprietaryReserved" and the transport protocol's
// "ConnectionFunctionCode"); nullptr for another name or before the build.
std::shared_ptr<const TN2kPGNField> FindNamedPGNField(const std::string& Name);
std::vector<std::string> NamedPGNFieldNames();

}  // namespace tidewell
