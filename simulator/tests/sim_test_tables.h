#pragma once

// The process-wide tables the simulator's engine and window tests need, built once per test program.

#include <mutex>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "foundation/geodesy.h"
#include "foundation/number_text.h"
#include "messages/data_source_registry.h"
#include "messages/message_clock.h"
#include "messages/n2k_message.h"
#include "simulator/simulator_value_frame.h"

namespace tidewell::test {

// The message clock, enumerations, PGN database and definitions, the NMEA 2000 message creators (and their
// filter creators), the data-source registry and the geodesy.
inline void InitSimulatorMessageTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitMessageClock();
    FillEnumDescriptions();
    BuildPGNDatabase();
    InitN2kMessageDefinitions();
    InitN2kMessages();
    InitDataSources();
    InitGeodesy();
  });
}

// The same with the quantity types ('.' as decimal separator) and the value frames, for the engine tests.
inline void InitSimulatorTestTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitDataTypes(DotFormatSettings());
    InitSimulatorMessageTables();
    InitValueFrames();
  });
}

}  // namespace tidewell::test
