#pragma once

// Gateway log files (".ebl"): the recorded byte stream of an NMEA 2000 gateway, read back into a message
// store through the same decoders as a live port (gateway frames and NMEA 0183 sentences). One process-wide
// log handler set does the decoding; it is made by the first load and serves one load at a time. Each load
// starts the decoders from scratch, so a file that ends in the middle of a frame leaves nothing behind for
// the next one.

#include "messages/message_logs.h"
#include "messages/progress.h"
#include "messages/raw_message.h"
#include "messages/raw_messages.h"

#include <string>

namespace tidewell {

// Adds every message it is handed to a store; it has the form of the decoders' receive callbacks.
class TMessageAdder {
 public:
  explicit TMessageAdder(TRawMessages& AMessages) : FMessages(AMessages) {}
  void AddMessage(const IRawMessagePtr& NewMsg) { FMessages.AddMessage(NewMsg); }

 private:
  TRawMessages& FMessages;
};

// The file is fed to the decoders in blocks of this size, with a progress question before each block but
// the first.
inline constexpr int64_t EBLBlockSize = 100000;

// Loads the file into AMessages. A file that cannot be read raises std::runtime_error naming it, before any
// progress is shown. A cancel ends the load after the block being decoded; what was decoded stays. Every
// decoded message is in the store when the call returns. Frames the decoders had to drop are counted in the
// report's Skipped and told in the last progress message.
TLogLoadReport LoadEBL(const std::string& FileName, TRawMessages& AMessages, const IProgressPtr& Progress);
// The loader form of LoadEBL.
void LoadEBLFile(const std::string& FileName, TRawMessages& AMessages, const IProgressPtr& Progress);

// The last progress message of a load that dropped frames: "3 frames could not be read and were skipped".
std::string SkippedFramesText(int64_t Skipped);

// Registers LoadEBLFile for ".ebl" with the message loaders; later calls do nothing. Part of the start-up
// order, after the message loaders' own init.
void InitEBLLoader();

}  // namespace tidewell
