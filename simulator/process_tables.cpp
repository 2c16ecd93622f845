/*
 * Fills the program's shared tables by calling one initialiser after another on the calling
 * thread. It keeps no state of its own and hands no result back, so the caller learns nothing from
 * a normal return about single steps.
 */
#include "simulator/process_tables.h"

#include "definitions/alert_enum_tables.h"
#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/nmea0183_definitions.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "foundation/geodesy.h"
#include "foundation/settings.h"
#include "messages/data_source_registry.h"
#include "messages/message_clock.h"
#include "messages/message_logs.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"
#include "node/command_handler.h"
#include "node/ebl_log.h"
#include "node/receive_dispatcher.h"
#include "simulator/satellites.h"
#include "simulator/simulator_value_frame.h"
#include "simulator/track_readers.h"

namespace tidewell {

// The sequence is the contract: put a new table after those its initialiser reads and before those
// that read it. The command timer is set up here as well, between the receive dispatcher and
// geodesy.
void InitProcessTables() {
  CreateGlobalIniReadOrder();
  InitMessageClock();
  InitDataTypes();
  BuildNMEA0183Definitions();
  InitNMEA0183Messages();
  InitN2kMessages();
  InitMessageLogs();
  InitEBLLoader();
  FillEnumDescriptions();
  BuildPGNDatabase();
  InitN2kMessageDefinitions();
  InitDataSources();
  RegisterTrackReaders();
  InitAlertDescriptions();
  InitValueFrames();
  InitReceiveDispatcher();
  InitCommandTimer();
  InitGeodesy();
  // The built-in GPS element sets, found by the satellite model when it starts.
  RegisterSimulatorResources();
}

}  // namespace tidewell
