#pragma once

// The option set as the simulator tests set it up: port names and the gateway marker set straight into the
// set (port options are written only when settings are saved, so no store is touched), and rows ticked by name.

#include <initializer_list>
#include <string>

#include "node/frame_pgn_options.h"
#include "node/option_set.h"

namespace tidewell::test {

class TestOptions : public TOptionSet {
 public:
  // A gateway's port text names it as the port list shows it.
  void Ports(const std::string& N0183, const std::string& N2k, bool Gateway = false) {
    SetText("NMEA0183Port", N0183);
    SetText("NMEA2000Port", Gateway ? N2k + " - Actisense NGT-1 (Gateway)" : N2k);
    TakePortNames();
  }
  void Port0183(const std::string& N0183) {
    SetText("NMEA0183Port", N0183);
    TakePortNames();
  }
};

template <class Rows>
void TickRows(const Rows& rows, std::initializer_list<const char*> names) {
  for (TFramePGNOptions* row : rows)
    for (const char* n : names)
      if (row->GetDescription() == n) row->SetPGNEnabled(true);
}

}  // namespace tidewell::test
