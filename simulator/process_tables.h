#pragma once

namespace tidewell {

// Every process-wide table, in the start-up order: settings, message clock, quantity kinds, the sentence table
// and the message creators, log loaders, enumerations, PGN database, data sources, track readers, alert
// descriptions, value frames, receive dispatcher, geodesy, the built-in GPS element sets. Called once, on the
// thread that will be the GUI thread (the node's windows make their value frames through node/ui/ui_services.h).
void InitProcessTables();

}  // namespace tidewell
