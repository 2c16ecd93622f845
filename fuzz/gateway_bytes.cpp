// Bytes from the gateway's port through the handler set of that port: the NMEA 0183 sentence decoder, the
// NMEA 2000 frame decoder (with fast-packet joining) and the box's command replies. Every message delivered
// must fit the gateway framing and read back from its own log line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <thread>

#include "messages/n2k_message.h"
#include "messages/nmea0183_handler.h"
#include "node/command_handler.h"
#include "node/nmea2000_handler.h"
#include "node/protocol_handlers.h"

namespace tidewell {
namespace {

void CheckN2k(const IRawMessagePtr& Msg) {
  auto m = std::dynamic_pointer_cast<TN2kMessage>(Msg);
  if (!m) return;
  if (m->Body().size() > static_cast<size_t>(TN2kMessage::MaxBodyLen)) std::abort();
  const std::string line = m->GetRawString();
  const size_t pri = line.find("Pri:");
  if (pri == std::string::npos) return;
  auto back = std::dynamic_pointer_cast<TN2kMessage>(ParseN2kLine("x", 0, line.substr(pri)));
  // A message the program delivered must read back from its log line as itself.
  if (!back || back->PGN() != m->PGN() || back->MsgDataLen() != m->MsgDataLen()) {
    std::fprintf(stderr, "log line does not read back: %s\n", line.c_str());
    std::abort();
  }
}

struct PortSet {
  PortSet() {
    N2k.SetReceivedMessageHandlingEnabled(false);  // no dispatcher: it reaches the process-wide devices
    N2k.SetRecordNGT1Messages(true);
    N2k.SetOnReceiveMsg(CheckN2k);
    NMEA0183.SetOnReceiveMsg([](const IRawMessagePtr& m) { (void)m->GetRawString(); });
    Set.AddHandler(MakeProtocolHandler(NMEA0183));
    Set.AddHandler(MakeProtocolHandler(N2k));
    Set.AddHandler(MakeProtocolHandler(Commands));
  }
  TNMEA0183Handler NMEA0183{"N2k"};
  TNMEA2000Handler N2k{"N2k", false};
  TCommandHandler Commands;
  TProtocolHandlers Set{true};
};

}  // namespace
}  // namespace tidewell

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace tidewell;
  // One set for the run (its handler thread starts once); reset after every input below.
  static PortSet* ports = new PortSet;
  int32_t count = 0;
  // In two reads, so that frames also straddle a read.
  const size_t half = Size / 2;
  ports->Set.HandleData(std::span(Data, half), static_cast<uint32_t>(half), count);
  ports->Set.HandleData(std::span(Data + half, Size - half), static_cast<uint32_t>(Size - half), count);
  // Every message is handed over (and checked) before the next input.
  while (ports->N2k.QueuedMessages() > 0) std::this_thread::yield();
  // Nothing of this input may shape the next: unfinished frames, sentences and replies, half-joined fast
  // packets, the device-time offset, replies waiting.
  ports->Set.SetEnabled(false);
  ports->Set.SetEnabled(true);
  ports->N2k.ResetAll();
  std::string reply;
  while (ports->Commands.GetResponse(reply)) {
  }
  return 0;
}
