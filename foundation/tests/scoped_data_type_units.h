#pragma once

// The selected display unit of every quantity kind, put back when the object ends: the units are the process's,
// and a test that chooses one (a unit frame, the options window's "Units" page) must not leave it to the tests
// after it. Nothing happens before InitDataTypes.

#include <string>
#include <utility>
#include <vector>

#include "foundation/data_types.h"

namespace tidewell::test {

class ScopedDataTypeUnits {
 public:
  ScopedDataTypeUnits() {
    if (!detail::ProcessDataTypeTables) return;
    TDataTypeTables& tables = DataTypeTables();
    for (TDataTypeDefinition* d : tables.Definitions()) units_.emplace_back(d, d->GetSelectedUnit());
    units_.emplace_back(&tables.NumberDataTypeDefinition(), tables.NumberDataTypeDefinition().GetSelectedUnit());
  }
  ~ScopedDataTypeUnits() {
    for (const auto& [definition, unit] : units_)
      if (definition->GetSelectedUnit() != unit) definition->SetUnit(unit);
  }
  ScopedDataTypeUnits(const ScopedDataTypeUnits&) = delete;
  ScopedDataTypeUnits& operator=(const ScopedDataTypeUnits&) = delete;

 private:
  std::vector<std::pair<TDataTypeDefinition*, std::string>> units_;
};

}  // namespace tidewell::test
