// Any bytes as the simulator box's replies on the NMEA 2000 port: cut into objects by the box's command handler
// (fed in reads of a size the first byte chooses) and acted on by the simulator's box logic after every read,
// as the window does when a port thread announces a reply. Every reply handed on is one whole object in valid
// UTF-8; a known box is a present box.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "foundation/data_types.h"
#include "foundation/number_text.h"
#include "foundation/text_encoding.h"
#include "node/command_handler.h"
#include "node/io_wiring.h"
#include "node/nmea2000_handler.h"
#include "node/option_set.h"
#include "node/protocol_handlers.h"
#include "simulator/simulator_box.h"

namespace {

using namespace tidewell;

void CheckReply(const std::string& reply) {
  if (reply.size() < 2 || reply.front() != '{' || reply.back() != '}' || !IsValidUtf8(reply)) {
    std::fprintf(stderr, "reply handed on is not one object of valid text: %s\n", reply.c_str());
    std::abort();
  }
}

// The wiring the program builds at start-up (no port is opened), and a handler set over the box's command
// handler routing bytes as the N2k port's set does.
struct TBoxPort {
  TBoxPort() {
    InitDataTypes(DotFormatSettings());
    CreateProtocolHandlers();
    Wiring = ProtocolWiring();
    Wiring->BoxCommandHandler->SetCommandResponseHandler(CheckReply);
    Set.AddHandler(MakeProtocolHandler(*Wiring->BoxCommandHandler));
  }
  TProtocolWiring* Wiring = nullptr;
  TProtocolHandlers Set{true};
  TOptionSet Options;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TBoxPort* port = new TBoxPort;
  if (Size == 0) return 0;
  const size_t read = Data[0] == 0 ? Size : Data[0];
  ++Data;
  --Size;

  TBoxHooks hooks;
  hooks.SetPortIsNotSimulator = [](const std::string&) {};
  hooks.SetPortSimulatorSno = [](const std::string&, const std::string&) {};
  hooks.UpdateCaption = [] {};
  hooks.TimerTestCom = [](bool) {};
  hooks.IsRunning = [] { return true; };
  hooks.ConfigureBoxDevices = [] {};
  // The window's notice handler marks the firmware offer as made.
  TSimulatorBox* self = nullptr;
  hooks.NewerFirmware = [&self] { self->SetFwUpdateRequested(); };
  TSimulatorBox box(port->Options, hooks);
  self = &box;

  for (size_t at = 0; at < Size; at += read) {
    const size_t n = std::min(read, Size - at);
    int32_t count = 0;
    port->Set.HandleData(std::span(Data + at, n), static_cast<uint32_t>(n), count);
    box.WMCommandResponse();
    if (!box.BoxSno().empty() && !SimulatorBoxPresent) {
      std::fprintf(stderr, "box %s known but not present\n", box.BoxSno().c_str());
      std::abort();
    }
    (void)box.CaptionBoxInfo();
  }

  // Nothing of this input may shape the next: an unfinished reply, replies waiting, the device-time offset
  // a "SetMsgRefTimeOK" reply set, the box's presence.
  port->Set.SetEnabled(false);
  port->Set.SetEnabled(true);
  std::string reply;
  while (port->Wiring->BoxCommandHandler->GetResponse(reply)) {
  }
  port->Wiring->N2kPortN2kHandler->ResetAll();
  SimulatorBoxPresent = false;
  return 0;
}
