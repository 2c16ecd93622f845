/*
 * Builds the PGN database from the constant table sections, once per process. BuildPGNDatabase
 * guards BuildTable, which creates the shared fields, then turns each table entry into a new
 * definition or a copy of an earlier one. Place stores the result and points the transport
 * protocol, group function or proprietary selector at it. The named fields are finally copied out
 * of the temporary builder, so lookups by name work only after the build.
 */
#include "definitions/pgn_table.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "definitions/alert_enum_tables.h"
#include "definitions/n2k_enum_tables.h"
#include "definitions/pgn_database.h"
#include "definitions/pgn_table_rows.h"

namespace tidewell {

namespace {

// Holds the shared fields beyond the life of the builder that made them. As a function static it
// is created on first use, whatever the initialisation order of other files.
std::unordered_map<std::string, std::shared_ptr<const TN2kPGNField>>& NamedFields() {
  static std::unordered_map<std::string, std::shared_ptr<const TN2kPGNField>> fields;
  return fields;
}

// One definition with its fields in order, its group settings and its group sizes fixed.
std::unique_ptr<TPGNHeader> BuildDefinition(TPGNTableBuilder& Builder, const TPGNRow& Row) {
  // Follows the same steps as TPGNTableBuilder::Build, so a change to how definitions are put
  // together has to be considered in both.
  auto header = std::make_unique<TPGNHeader>(Row.PGN, Row.Description, Row.FriendlyName, Row.DefFieldFriendlyName,
                                             Row.Priority, Row.DefaultPeriod, Row.DataLength,
                                             static_cast<uint16_t>(Row.FieldRows.size()), Row.ProprietaryFilter);
  for (const TPGNFieldRow& fieldRow : Row.FieldRows) {
    std::shared_ptr<const TN2kPGNField> field;
    if (fieldRow.SharedName) {
      field = Builder.NamedField(fieldRow.SharedName);
      if (!field)
        throw EPGNDefinitionError(std::string("Unknown shared field \"") + fieldRow.SharedName + "\" for PGN " +
                                  std::to_string(Row.PGN));
    } else {
      field = Builder.CreateField(fieldRow, Row.PGN);
    }
    header->AddField(std::move(field));
  }
  header->RepeatingCountField = Row.RepeatingCountField;
  header->FirstRepeatingField = Row.FirstRepeatingField;
  header->RepeatedFieldCount = Row.RepeatedFieldCount;
  header->HideFromList = Row.HideFromList;
  header->DeriveGroupSizes();
  return header;
}

// Registers or keeps the definition and hands it to its selector.
const TPGNHeader* Place(std::unique_ptr<TPGNHeader> Header, TPGNTableSlot Slot) {
  // The slot alone decides whether the definition is registered or only kept. Either way the
  // pointer stays usable for the selector and as a source for copies.
  const TPGNHeader* h =
      IsRegisteredSlot(Slot) ? RegisterPGNHeader(std::move(Header)) : KeepPGNHeader(std::move(Header));
  TTPConnectionHeaders& tp = TPConnectionHeaders;
  TGroupFunctionHeaders& gf = GroupFunctionHeaders;
  // Each slot other than Database has one selector, and a second entry with the same slot would
  // replace the pointer set by the first.
  switch (Slot) {
    case TPGNTableSlot::Database:
      break;
    case TPGNTableSlot::TPGeneric:
      tp.Generic = h;
      break;
    case TPGNTableSlot::TPRTS:
      tp.RTS = h;
      break;
    case TPGNTableSlot::TPCTS:
      tp.CTS = h;
      break;
    case TPGNTableSlot::TPEOM:
      tp.EOM = h;
      break;
    case TPGNTableSlot::TPBAM:
      tp.BAM = h;
      break;
    case TPGNTableSlot::TPAbort:
      tp.Abort = h;
      break;
    case TPGNTableSlot::GroupFunction:
      gf.Generic = h;
      break;
    case TPGNTableSlot::Request:
      gf.Request = h;
      break;
    case TPGNTableSlot::Command:
      gf.Command = h;
      break;
    case TPGNTableSlot::Acknowledge:
      gf.Acknowledge = h;
      break;
    case TPGNTableSlot::ReadFields:
      gf.ReadFields.Standard = h;
      break;
    case TPGNTableSlot::ReadFieldsReply:
      gf.ReadFieldsReply.Standard = h;
      break;
    case TPGNTableSlot::WriteFields:
      gf.WriteFields.Standard = h;
      break;
    case TPGNTableSlot::WriteFieldsReply:
      gf.WriteFieldsReply.Standard = h;
      break;
    case TPGNTableSlot::ReadFieldsProprietary:
      gf.ReadFields.Proprietary = h;
      break;
    case TPGNTableSlot::ReadFieldsReplyProprietary:
      gf.ReadFieldsReply.Proprietary = h;
      break;
    case TPGNTableSlot::WriteFieldsProprietary:
      gf.WriteFields.Proprietary = h;
      break;
    case TPGNTableSlot::WriteFieldsReplyProprietary:
      gf.WriteFieldsReply.Proprietary = h;
      break;
    case TPGNTableSlot::Proprietary:
      ProprietaryPGNHeader = h;
      break;
  }
  return h;
}

void BuildTable() {
  // The fields point to the enumeration tables, so those come first.
  FillEnumDescriptions();
  FillAlertEnumDescriptions();

  TPGNTableBuilder builder;
  // Each row enters its object in the builder through ShareName, which must not be null because it
  // later becomes a std::string key. Errors in these rows show PGN 0, as they belong to no single
  // definition.
  for (const TPGNFieldRow& row : SharedPGNFieldRows()) builder.CreateField(row, 0);

  // The latest definition that is not itself a copy. With entries A, copy B, copy C, both copies
  // are made from A. It is declared outside the loops, so it carries over from one section to the
  // next.
  const TPGNHeader* source = nullptr;
  for (const std::span<const TPGNTableEntry> section : PGNTableSections()) {
    for (const TPGNTableEntry& entry : section) {
      if (entry.IsCopy) {
        if (!source)
          throw EPGNDefinitionError("Copy without a definition before it: " + std::string(entry.Row.Description));
        // Only the description, friendly name, PGN and proprietary filter are taken from a copy's
        // row; its other columns are not read.
        Place(source->CopyAs(entry.Row.Description, entry.Row.FriendlyName, entry.Row.PGN, entry.Row.ProprietaryFilter),
              entry.Slot);
      } else {
        source = Place(BuildDefinition(builder, entry.Row), entry.Slot);
      }
    }
  }
  // Must be tested before RequestedFieldRef is created below, because that field refers to this
  // definition.
  if (!ProprietaryPGNHeader) throw EPGNDefinitionError("The table has no generic proprietary definition");

  TN2kPGNEnumDescriptions& descriptions = PGNDescriptions();
  // Fields that name "PGNDescriptions" were given the address of this table, so filling it after
  // they are created still reaches them. A description already present for a key is kept.
  for (const auto& [key, header] : PGNDatabase()) descriptions.AddIfMissing(key, header->Description);

  // Uses the overload with explicit data because the field refers to a definition, not to a table
  // that FindTable could look up by name.
  RequestedFieldRef = builder.CreateField(RequestedFieldRow(), 0, TN2kExtData(ProprietaryPGNHeader));

  auto& named = NamedFields();
  // Copies the pointers, not the fields, so a lookup by name returns the same object that the
  // definitions use.
  for (const TPGNFieldRow& row : SharedPGNFieldRows()) named[row.ShareName] = builder.NamedField(row.ShareName);
}

}  // namespace

// The order matters: it is the build order, and a copy at the start of a section would take its
// source from the section before.
std::vector<std::span<const TPGNTableEntry>> PGNTableSections() {
  return {NetworkPGNTable(), ElectricalPGNTable(), NavigationPGNTable(),    MarinePGNTable(),      EnginePGNTable(),
          AISPGNTable(),     GNSSPGNTable(),       EntertainmentPGNTable(), ManufacturerPGNTable()};
}

// Concurrent callers wait until the first has finished. If BuildTable throws, the exception
// reaches the caller and the next call tries again.
void BuildPGNDatabase() {
  static std::once_flag built;
  std::call_once(built, BuildTable);
}

// Neither starts the build nor takes a lock, so BuildPGNDatabase must have returned first; before
// that, every name gives nullptr.
std::shared_ptr<const TN2kPGNField> FindNamedPGNField(const std::string& Name) {
  const auto& named = NamedFields();
  const auto it = named.find(Name);
  return it == named.end() ? nullptr : it->second;
}

// Reads the constant rows rather than the map, so it works before the build and keeps the order of
// the table.
std::vector<std::string> NamedPGNFieldNames() {
  std::vector<std::string> names;
  for (const TPGNFieldRow& row : SharedPGNFieldRows()) names.emplace_back(row.ShareName);
  return names;
}

}  // namespace tidewell
