#pragma once

// The process-wide plumbing between the protocol objects and the wires: the three serial port threads, the
// handler sets that decode what they read (and the UDP set), the only two roads by which a message reaches a
// serial port, the recording of sent messages, and the flags and texts the node, the consoles and the main
// window share.

#include "messages/list_messages.h"
#include "messages/n2k_node_services.h"
#include "messages/nmea0183_handler.h"
#include "messages/raw_message.h"
#include "messages/raw_messages.h"
#include "node/com_send_thread.h"
#include "node/command_handler.h"
#include "node/nmea2000_handler.h"
#include "node/protocol_handlers.h"
#include "node/udp_protocol_handlers.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace tidewell {

// A console window that lists recorded messages; told of each message added to its store (the window
// itself posts the notice to its own thread).
class IMessageConsole {
 public:
  virtual ~IMessageConsole() = default;
  virtual void NewMessage(int64_t Index) = 0;
};

// Everything CreateProtocolHandlers builds.
struct TProtocolWiring {
  std::unique_ptr<TComSendThread> TestComThread;      // "Test": probes ports for a simulator box
  std::unique_ptr<TComSendThread> N2kComThread;       // "N2k": the gateway or simulator-box port
  std::unique_ptr<TComSendThread> NMEA0183ComThread;  // "NMEA0183"
  // Where NMEA 0183 output goes: NMEA0183ComThread, or N2kComThread when both ports have the same name.
  std::atomic<TComSendThread*> NMEA0183SendThread{nullptr};

  std::unique_ptr<TCommandHandler> TestCommandHandler;
  std::unique_ptr<TProtocolHandlers> TestPortHandlers;

  std::unique_ptr<TNMEA0183Handler> N2kPortNMEA0183Handler;
  std::unique_ptr<TNMEA2000Handler> N2kPortN2kHandler;  // answering
  std::unique_ptr<TCommandHandler> BoxCommandHandler;
  std::unique_ptr<TProtocolHandlers> N2kPortHandlers;
  TProtocolHandler* N2kPortNMEA0183Protocol = nullptr;
  TProtocolHandler* N2kPortN2kProtocol = nullptr;

  std::unique_ptr<TNMEA0183Handler> NMEA0183PortNMEA0183Handler;
  std::unique_ptr<TNMEA2000Handler> NMEA0183PortN2kHandler;  // listen-only
  std::unique_ptr<TProtocolHandlers> NMEA0183PortHandlers;

  std::unique_ptr<TNMEA0183Handler> UDPNMEA0183Handler;
  std::unique_ptr<TNMEA2000Handler> UDPN2kHandler;  // listen-only, no dispatching
  std::unique_ptr<TUDPProtocolHandlers> UDPPortHandlers;
  TProtocolHandler* UDPNMEA0183Protocol = nullptr;
  TProtocolHandler* UDPN2kProtocol = nullptr;
};

// Builds the wiring once (later calls do nothing): the test set with its thread; the NMEA 2000 port set
// (sentences, NMEA 2000, box replies) with its thread; the NMEA 0183 port set (sentences, listen-only NMEA
// 2000); the UDP set (disabled; sentences, NMEA 2000 without dispatching), whose datagrams are routed through
// UdpExecutor on the owner's thread; the NMEA 0183 port thread. Ports stay closed and threads unstarted. The
// NMEA 2000 send road is installed for SendN2kMessage.
void CreateProtocolHandlers(TUDPProtocolHandlers::TExecutor UdpExecutor = {});
// Ends the port threads and frees the wiring (at shutdown; tests build it again).
void FreeProtocolHandlers();
// The wiring, or nullptr before CreateProtocolHandlers.
TProtocolWiring* ProtocolWiring();

// Flags read by many threads.
extern std::atomic<bool> SendingDisabled;  // the "Disable sending" switch
extern std::atomic<bool> RunActive;        // the simulation runs
extern std::atomic<bool> RecordSentN2k;
extern std::atomic<bool> RecordSentNMEA0183;
extern std::atomic<bool> SimulatorBoxPresent;

// The stores sent messages are recorded in and the windows that list them; set by the main window
// (nullptr while missing). The objects outlive their registration.
extern std::atomic<TRawMessages*> RawMessages;
extern std::atomic<TListMessages*> ListMessages;
extern std::atomic<IMessageConsole*> MessageConsole;
extern std::atomic<IMessageConsole*> MessageListConsole;
// Adds the message to RawMessages (when set) and tells the message console; the message list, when it and its
// window exist, gets it too. Any thread.
void RecordMessage(const IRawMessagePtr& Msg);

// SendN2kMessage (messages/n2k_node_services.h) is the road of every NMEA 2000 message to the wire once the
// wiring exists: it does nothing while sending is disabled, for a missing message or one that is not NMEA
// 2000; it stamps the message with the send time (and tells the NMEA 2000 port's handler), queues its frame
// on the NMEA 2000 port (dropped while that is closed) and records it when recording of sent NMEA 2000 is on.
// The road of every NMEA 0183 sentence: its wire bytes to NMEA0183SendThread, recorded when recording of sent
// NMEA 0183 is on; nothing while sending is disabled or for a message that is not a sentence.
void SendNMEA0183Message(const IRawMessagePtr& Msg);
// An NMEA 2000 message to SendN2kMessage, a sentence to SendNMEA0183Message, anything else ignored.
void SendRawMessage(const IRawMessagePtr& Msg);

// Window captions: the text followed by CaptionOptionsFile, CaptionVersion and CaptionBoxInfo. GUI thread.
extern std::string CaptionOptionsFile;
extern std::string CaptionVersion;
extern std::string CaptionBoxInfo;
std::string MakeCaption(const std::string& Text);

// Less than 200,000,000 bytes of address space left beside the working set. Raises std::runtime_error when
// the working set cannot be read.
bool IsMemoryLow();

// The user-definitions file and the log its loader writes problems to (named after the file at the first line
// of a run: the extension replaced by "_log.txt").
void SetUserDefinitionsFile(std::string FileName);
std::string UserDefinitionsFile();
std::string UserDefinitionsLogFile();
// Appends the text and CR LF to the log, creating it when missing. Raises std::system_error naming the log and
// the reason when it cannot be opened or written; the caller decides what the user sees.
void AppendDefinitionsLog(const std::string& Text);
// Forgets the log's name (as at program start): the next line names it again after the file then set. For a
// process that runs the program more than once (tests).
void ResetUserDefinitionsLog();

}  // namespace tidewell
