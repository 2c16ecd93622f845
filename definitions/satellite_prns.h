#pragma once

// Satellite names by PRN. The satellite thread adds a row for each satellite it loads while receive and
// GUI threads show PRN fields through the same table, so this table, unlike the other enumeration
// tables, takes a lock on every access. A row once added is never changed or removed: a view of its text
// stays valid after the lock is given back.

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

#include "messages/n2k_enum_descriptions.h"

namespace tidewell {

class TN2kSatellitePRNDescriptions final : public TN2kEnumDescriptions {
 public:
  void Add(uint64_t AEnumValue, std::string ADescription) override;
  bool AddIfMissing(uint64_t AEnumValue, std::string ADescription) override;
  std::string_view DescriptionView(uint64_t AEnumKey) const override;
  bool HasKey(uint64_t AEnumKey) const override;
  size_t Count() const override;
  std::vector<uint64_t> SortedKeys() const override;
  std::vector<uint64_t> GetAsStrings(std::vector<std::string>* Strings, bool AddKey) const override;

 private:
  mutable std::shared_mutex FLock;
};

// Creates the empty table that N2kSatellitePRNs (definitions/n2k_enum_tables.h) holds.
TN2kEnumDescriptions* NewN2kSatellitePRNDescriptions();

// Adds the satellite's name under its PRN taken to eight bits, unless that PRN has a row already (the
// first name stays). True when a row was added; false as well before the tables are built.
bool AddN2kSatellitePRN(uint32_t PRN, const std::string& Name);

}  // namespace tidewell
