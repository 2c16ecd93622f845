#pragma once

// The main window's engine on two pseudo-terminals, as the engine tests run it: the NMEA 0183 and NMEA 2000
// ports on their slave ends, the wiring built, a settings sandbox and a temporary folder.

#include <gtest/gtest.h>

#include <string>

#include "foundation/tests/settings_sandbox.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "simulator/form_main_engine.h"
#include "simulator/tests/sim_test_tables.h"
#include "simulator/tests/test_options.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell::test {

class EngineOnPtysTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitSimulatorTestTables(); }
  void SetUp() override {
    ASSERT_TRUE(n2k.Ok() && n0183.Ok());
    options.Ports(n0183.SlavePath(), n2k.SlavePath());
    options.SetText("DualEngineSimulation", "0");
    CreateProtocolHandlers();
  }
  // The output row of that description.
  static TFramePGNOptions* Row(TSimulatorMain& m, const std::string& Description) {
    for (TFramePGNOptions* r : m.Rows())
      if (r->GetDescription() == Description) return r;
    return nullptr;
  }
  SettingsSandbox box;
  PtyPair n2k, n0183;
  TestOptions options;
  TempDir dir;
};

}  // namespace tidewell::test
