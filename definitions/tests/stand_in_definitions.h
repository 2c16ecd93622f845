#pragma once

// Hand-made definitions that stand for the program's table in a suite that does not build it. Each is
// registered unless its key already is (a suite before it in the process built the program's table, which then
// serves), and those it registered go again when the suite ends, so that the program's table can still be built
// by a suite after it.

#include <initializer_list>
#include <vector>

#include "definitions/pgn_database.h"
#include "definitions/pgn_rows.h"

namespace tidewell::test {

class StandInDefinitions {
 public:
  void Register(std::initializer_list<TPGNRow> rows) {
    TPGNTableBuilder builder;
    for (const TPGNRow& row : rows) {
      const PGN64 key = row.PGN | (PGN64{row.ProprietaryFilter} << 32);
      if (FindRegisteredPGNHeader(key)) continue;
      builder.Register(row);
      registered_.push_back(key);
    }
  }
  void Unregister() {
    for (const PGN64 key : registered_) UnregisterPGNHeader(key);
    registered_.clear();
  }

 private:
  std::vector<PGN64> registered_;
};

}  // namespace tidewell::test
